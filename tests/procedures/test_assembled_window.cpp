// The organiser window as velmora opens it: W_First over a small sample database, in the frame,
// with only the message presenter replaced, driven as a user would. Each menu entry and ribbon command
// either does its work in the database or answers the one "not available" message.
#include <gtest/gtest.h>

#include "controls/Controls.h"
#include "protocols/MailNames.h"
#include "protocols/MimeMessage.h"
#include "controls/OrganiserControls.h"
#include "chrome/WindowPainter.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/finance/FinanceExports.h"
#include "procedures/common/Tornavellic.h"
#include "procedures/common/TranslationRefresh.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/TreeQueueModel.h"
#include "procedures/contacts/Accounts.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/mail/MailPane.h"
#include "procedures/assembly/OrganiserAssembly.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/panes/TaskPanelWidget.h"
#include "procedures/organiser/window/EventChecks.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "runtime/IniFile.h"
#include "runtime/Odbc.h"
#include "runtime/PopupMenu.h"
#include "runtime/Termination.h"
#include "runtime/Notify.h"
#include "runtime/Report.h"
#include "runtime/UpdateDialog.h"
#include "services/Quilvo.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/support/FakePop3.h"
#include "tests/support/LockHolder.h"
#include "tests/support/ProgressWatch.h"
#include "tests/support/SilentServer.h"
#include "tests/support/MailSamples.h"
#include "tests/support/ProgramLanguage.h"
#include "tests/support/ShippedTranslations.h"
#include "tests/support/LanguageChange.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextInk.h"
#include "tests/support/WaitFor.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>
#include <QApplication>
#include <QListWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <QDir>
#include <QDeadlineTimer>
#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QDialog>
#include <QDrag>
#include <QMimeData>
#include <QFontMetrics>
#include <QContextMenuEvent>
#include <QStackedWidget>
#include <QPushButton>
#include <QScrollBar>
#include "runtime/WindowManager.h"
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>

using namespace organiser;
using testsupport::presenter;

namespace {

using testsupport::waitFor;

const QString NotAvailable = QStringLiteral("Ovaj dio programa još nije dostupan.");

class AssembledWindow : public AssembledOrganiserTest {
protected:
    void SetUp() override
    {
        AssembledOrganiserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Some unread mail in the inbox the mail page opens on.
        query("UPDATE EMAIL SET READ = 0 WHERE INBOXID = " + std::to_string(sample.inboxId) + " AND ID % 3 = 0");
    }
    void open()
    {
        openWindow();
        presenter().clear();
    }
    // A ribbon command, as the window takes the frame's notification: it is pending until
    // the dispatcher has run it.
    void command(int code)
    {
        window->manager().takeNotify(1, code);
        ASSERT_EQ(window->pendingCommand(), code);
        ASSERT_TRUE(waitFor([&] { return window->pendingCommand() == 0; }));
        QApplication::processEvents();
    }
    void clickRow(int control, int row)
    {
        OrganiserListView* view = panes->view(control);
        view->scrollTo(view->model()->index(row, 3));
        const QRect cell = view->visualRect(view->model()->index(row, 3));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Pressed on a row of a list and moved further than a click with the button held, as a
    // user drags it: the data the list's drag carries, copied.
    bool dragRow(int control, int r, QMimeData& carried)
    {
        OrganiserListView* view = panes->view(control);
        int shown = 0; // the first column shown
        while (shown + 1 < view->model()->columnCount() && view->horizontalHeader()->sectionSize(shown) == 0)
            ++shown;
        view->scrollTo(view->model()->index(r, shown));
        const QPoint from = view->visualRect(view->model()->index(r, shown)).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        for (int step : {1, 3}) { // the view drags from its second move
            const QPoint to = from + QPoint(0, step * QApplication::startDragDistance());
            QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(view->viewport(), &move);
        }
        const QDrag* drag = view->findChild<QDrag*>();
        if (drag && drag->mimeData())
            for (const QString& format : drag->mimeData()->formats())
                carried.setData(format, drag->mimeData()->data(format));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from);
        return drag != nullptr;
    }
    // The drag enters the tree and is dropped on the row `at`.
    void dropOnTreeRow(QTreeView* tree, const QModelIndex& at, QMimeData& carried)
    {
        tree->scrollTo(at);
        const QPoint point = tree->visualRect(at).center();
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &carried, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &carried, Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &drop);
    }
    int row(OrganiserList& l, const char* field, const QString& value)
    {
        for (int r = 0; r < l.rowCount(); ++r)
            if (l.cell(field, r) == value)
                return r;
        return -1;
    }
    std::string one(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? std::string() : r[0];
    }
    // The window open on the mail page, the sample account's POP3 server on loopback at
    // `port`: the account, its Deleted folder and that folder's row in the folder tree (0: not
    // shown, or the mail list stayed empty).
    struct ServerAccount {
        std::string account, deleted;
        int deletedRow = 0;
    };
    ServerAccount openOnServer(quint16 port)
    {
        ServerAccount a;
        open();
        showPage(2);
        if (!waitFor([&] { return list(ctl::Email).rowCount() > 0; }))
            return a;
        a.account = one("SELECT ACCOUNTID FROM Inbox WHERE ID = " + std::to_string(sample.inboxId));
        a.deleted = one("SELECT ID FROM Inbox WHERE ENNAZIV = 'xDeleted_1' AND ACCOUNTID = " + a.account);
        query("UPDATE Accounts SET POPHOSTNAME = '127.0.0.1', POPPORT = '" + std::to_string(port)
              + "', POPUSERNAME = 'ana', POPPASSWORD = 'x', POPSSL = '0' WHERE ID = " + a.account);
        const VelmoraDll::TreeQueue& folders = VelmoraDll::InboxQ();
        for (size_t p = 0; p < folders.size() && a.deletedRow == 0; ++p)
            if (std::to_string(folders[p].ID) == a.deleted)
                a.deletedRow = int(p) + 1;
        return a;
    }
    QStringList messages()
    {
        QStringList out;
        for (const auto& c : presenter().calls())
            out << c.text;
        return out;
    }
    void expectMissingTextSaid();
};

} // namespace

// Every routine and form the window can call has a feature behind it: a name listed here
// would tell the user "not available" for a part that exists (a debug build stops at start).
TEST_F(AssembledWindow, EveryRoutineAndFormNameHasSomethingAttached)
{
    open();
    ASSERT_NE(window->routineTable(), nullptr);
    ASSERT_NE(window->formTable(), nullptr);
    EXPECT_EQ(unattachedNames(*window->routineTable(), *window->formTable()), QStringList());
}

// The names the menus and buttons give as text are the table's, and no two names collide.
TEST(ProcedureNames, EveryNameResolvesToItself)
{
    for (int i = 0; i < routineCount; ++i)
        EXPECT_EQ(routineNamed(nameOf(Routine(i))), std::optional<Routine>(Routine(i))) << nameOf(Routine(i)).toStdString();
    for (int i = 0; i < formCount; ++i)
        EXPECT_EQ(formNamed(nameOf(Form(i))), std::optional<Form>(Form(i))) << nameOf(Form(i)).toStdString();
    EXPECT_EQ(routineNamed(u"MoveUpVrX"), std::nullopt);
    EXPECT_EQ(formNamed(u"F_Kontakt"), std::nullopt);
}

TEST_F(AssembledWindow, ASelectedMailIsInTheBufferAndReadAfterTheDelay)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 0; }));
    const int unread = row(mails, "EM:READ", "0");
    ASSERT_GE(unread, 0);
    const QString id = mails.cell("EM:ID", unread);
    EXPECT_TRUE(mails.model().data(mails.model().index(unread, 3), Qt::FontRole).value<QFont>().bold()) << "unread is bold";

    clickRow(ctl::Email, unread);
    EXPECT_EQ(QString::number(EM().ID), id) << "a left click loads the mail";
    EXPECT_EQ(one("SELECT READ FROM EMAIL WHERE ID = " + id.toStdString()), "0") << "not at once";
    ASSERT_TRUE(waitFor([&] { return one("SELECT READ FROM EMAIL WHERE ID = " + id.toStdString()) == "1"; }))
        << "read after the delay";
    ASSERT_TRUE(waitFor([&] {
        const int r = row(mails, "EM:ID", id);
        return r >= 0 && !mails.model().data(mails.model().index(r, 3), Qt::FontRole).value<QFont>().bold();
    })) << "and no longer bold";
}

TEST_F(AssembledWindow, AMailMarkedUnreadStaysUnreadWhileItIsShown)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 1; }));
    const int readRow = row(mails, "EM:READ", "1");
    ASSERT_GE(readRow, 0);
    clickRow(ctl::Email, readRow);
    const std::string id = mails.cell("EM:ID").toStdString();
    const auto readMark = [&] { return one("SELECT READ FROM EMAIL WHERE ID = " + id); };
    ASSERT_TRUE(chooseEntry(panes->menus().menu(Popup::Mail), QStringLiteral("Označi kao nepročitano")));
    ASSERT_EQ(readMark(), "0");
    // Several read-mark cycles pass (counted out here; the window's timer adds its own).
    window->heartbeat().advance(3 * Heartbeat::ReadMarkCycle);
    QApplication::processEvents();
    EXPECT_EQ(readMark(), "0") << "the read mark gives the user's choice back";
    ASSERT_TRUE(waitFor([&] {
        const int r = row(mails, "EM:ID", QString::fromStdString(id));
        return r >= 0 && mails.model().data(mails.model().index(r, 3), Qt::FontRole).value<QFont>().bold();
    })) << "and the row is bold again";
    // Shown again after another mail, it is read after the delay as any other.
    clickRow(ctl::Email, readRow == 0 ? 1 : 0);
    clickRow(ctl::Email, row(mails, "EM:ID", QString::fromStdString(id)));
    EXPECT_TRUE(waitFor([&] { return readMark() == "1"; }));
}

// The mail list keeps its sort from one run to the next. A restart opens it at the first mail
// of that order, selected and at the top, never at the lowest id of the key order somewhere in
// the middle; a mail selected far down stays in view when the list is read again.
TEST_F(AssembledWindow, AfterARestartTheMailListOpensOnTheFirstMailOfItsSortInView)
{
    OrganiserList* mails = nullptr;
    OrganiserListView* view = nullptr;
    const auto openOnMail = [&] {
        open();
        showPage(2);
        mails = &list(ctl::Email);
        view = panes->view(ctl::Email);
    };
    // Read in full and shown: no read waiting, no ids still coming.
    const auto settled = [&] {
        return !mails->browse().readPending() && !mails->browse().idsLoading() && vrt::Browse::pendingReads() == 0
               && view->currentIndex().isValid();
    };
    // The selected row is the view's current one and lies whole inside the viewport.
    const auto selectionInView = [&] {
        const QModelIndex current = view->currentIndex();
        const QRect cell = view->visualRect(current);
        return current.isValid() && current.row() == mails->selected() && cell.top() >= 0
               && cell.bottom() < view->viewport()->height();
    };
    openOnMail();
    ASSERT_TRUE(waitFor(settled));
    ASSERT_GT(view->model()->rowCount(), int(vrt::Browse::kFirstIds)) << "more mails than a read shows at first";
    // Newest first: two clicks on "Vrijeme".
    QHeaderView* header = view->horizontalHeader();
    const int time = mails->def().columnOf(QStringLiteral("LC:VRIJEME"));
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(time) + 4, header->height() / 2));
        ASSERT_TRUE(waitFor(settled));
    }
    const QString order = mails->source().orderText();
    ASSERT_TRUE(order.startsWith(u'-')) << order.toStdString();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return mails->selected() == view->model()->rowCount() - 1 && selectionInView(); }));

    window.reset();
    clearTreeQueues();
    openOnMail();
    ASSERT_TRUE(waitFor(settled));
    EXPECT_EQ(mails->source().orderText(), order) << "the sort is kept";
    EXPECT_EQ(mails->selected(), 0) << "the first mail of that order";
    EXPECT_TRUE(waitFor([&] { return selectionInView() && view->verticalScrollBar()->value() == 0; }))
        << "selected row " << view->currentIndex().row() << ", scrolled to " << view->verticalScrollBar()->value();
    EXPECT_EQ(view->rowAt(0), 0);
    EXPECT_GE(mails->cell("EM:DATUM", 0), mails->cell("EM:DATUM", 1)) << "newest first";

    // A mail far down, then new mail read into the list: the selected mail stays, in view.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return mails->selected() == view->model()->rowCount() - 1; }));
    const QVariant far = mails->selectedId();
    query("INSERT INTO EMAIL (INBOXID, SUBJECT, DATUM, VRIJEME, READ, MESSAGEID) VALUES (" + std::to_string(sample.inboxId)
          + ", 'Nova pošta', '2027-01-05', '10:00:00', 0, 'new-1')");
    mails->reset();
    ASSERT_TRUE(waitFor(settled));
    EXPECT_EQ(mails->selectedId(), far);
    EXPECT_TRUE(waitFor(selectionInView)) << "selected row " << view->currentIndex().row() << ", scrolled to "
                                          << view->verticalScrollBar()->value();
}

// A mail that leaves the list (Delete, "Označi kao smeće", "Premjesti u direktorij") hands the
// selection to the mail that followed it, though the read that drops it also brings in another
// program's newer mail above it (received before, or while the folder picker is open): never
// to its old row number, where that read put another mail.
TEST_F(AssembledWindow, AMailLeavingTheListHandsTheSelectionToTheMailAfterIt)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    OrganiserListView* view = panes->view(ctl::Email);
    const auto settled = [&] {
        return !mails.browse().readPending() && !mails.browse().idsLoading() && vrt::Browse::pendingReads() == 0
               && view->currentIndex().isValid();
    };
    ASSERT_TRUE(waitFor(settled));
    // Newest first: two clicks on "Vrijeme".
    QHeaderView* header = view->horizontalHeader();
    const int time = mails.def().columnOf(QStringLiteral("LC:VRIJEME"));
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(time) + 4, header->height() / 2));
        ASSERT_TRUE(waitFor(settled));
    }
    const struct {
        const char* what;
        organiser::Routine routine;
    } cases[] = {{"Delete", organiser::Routine::DeleteEmail},
                 {"Označi kao smeće", organiser::Routine::MoveMailToJunk},
                 {"Premjesti u direktorij", organiser::Routine::MoveMailToFolder}};
    int received = 0;
    const auto receive = [&] {
        ++received;
        ASSERT_EQ(otherProgramRuns("INSERT INTO EMAIL (INBOXID, SUBJECT, DATUM, VRIJEME, READ, MESSAGEID) VALUES (" +
                                   std::to_string(sample.inboxId) + ", 'Primljena', '2099-01-0" + std::to_string(received) +
                                   "', '10:00:00', 0, 'received-" + std::to_string(received) + "')"),
                  "");
        mails.reset(); // as the receive asks, read at the next turn of the loop
    };
    bool picked = false;
    testsupport::ScopedDialogRunner picker([&](QDialog& d) -> int {
        if (d.objectName() != QLatin1String("MoveMailToFolder"))
            return QDialog::Rejected;
        picked = true;
        receive();
        if (auto* ok = d.findChild<QAbstractButton*>(QStringLiteral("?OK")))
            ok->click();
        return d.result();
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(waitFor(settled));
        ASSERT_GT(mails.rowCount(), 3);
        clickRow(ctl::Email, 1);
        WAIT_EQ(mails.selected(), 1);
        const QVariant leaving = mails.selectedId(), next = mails.browse().model().idAt(2);
        if (c.routine == organiser::Routine::MoveMailToFolder) {
            window->routineTable()->run(c.routine); // receives under the picker
            EXPECT_TRUE(picked);
        } else {
            receive();
            window->routineTable()->run(c.routine);
        }
        ASSERT_TRUE(waitFor([&] { return settled() && mails.browse().model().rowOf(leaving) < 0; }));
        EXPECT_EQ(mails.browse().model().idAt(0).isValid() ? mails.cell("EM:SUBJECT", 0) : QString(), QStringLiteral("Primljena"))
            << "the received mail is listed above";
        EXPECT_EQ(mails.selectedId(), next);
        EXPECT_EQ(view->currentIndex().row(), mails.selected()) << "and the view shows it";
    }
    // A row chosen while the receive's read still waits is the mail shown there.
    ASSERT_TRUE(waitFor(settled));
    const QVariant shown = mails.browse().model().idAt(2);
    receive();
    ASSERT_TRUE(mails.browse().readPending());
    EXPECT_TRUE(mails.select(2));
    EXPECT_EQ(mails.selectedId(), shown);
}

// The tree read again with rows added or gone above the selected folder (a folder made and the
// tree numbered again, an account deleted) keeps that folder selected, and the mail list on it.
TEST_F(AssembledWindow, TheFolderTreeReadAgainKeepsTheSelectedFolderWhereverItMoved)
{
    open();
    showPage(2);
    QTreeView* folders = panes->tree(tree::MailFolders);
    auto* model = qobject_cast<VelmoraDll::TreeQueueModel*>(folders->model());
    ASSERT_NE(model, nullptr);
    const auto positionOf = [&](long id) {
        for (size_t p = 0; p < model->queue().size(); ++p)
            if (model->queue()[p].ID == id)
                return int(p);
        return -1;
    };
    const auto shownFolder = [&] { return long(folders->currentIndex().data(VelmoraDll::TreeQueueModel::IdRole).toLongLong()); };
    const long drafts = std::stol(one("SELECT ID FROM Inbox WHERE ENNAZIV = 'xDraft_1' AND ACCOUNTID <> "
                                      "(SELECT ACCOUNTID FROM Inbox WHERE ID = " + std::to_string(sample.inboxId) + ")"));
    panes->selectTreeRow(tree::MailFolders, positionOf(drafts) + 1);
    ASSERT_TRUE(waitFor([&] { return shownFolder() == drafts; }));
    OrganiserList& mails = list(ctl::Email);
    const struct {
        const char* refill;
        std::function<void()> run;
    } cases[] = {
        {"a folder made above, the tree numbered again",
         [&] {
             query("INSERT INTO Inbox (ACCOUNTID, TATAID, NAZIV, ENNAZIV, REDOSLIJED) SELECT ACCOUNTID, ID, 'Projekti', '', 0 "
                   "FROM Inbox WHERE ID = " + std::to_string(sample.inboxId));
             EXPECT_EQ(window->routineTable()->run(Routine::RenumberMailFolderTree), 0);
         }},
        {"the account above deleted, the tree shown again as after the accounts form",
         [&] {
             const std::string account = one("SELECT ACCOUNTID FROM Inbox WHERE ID = " + std::to_string(sample.inboxId));
             query("DELETE FROM Inbox WHERE ACCOUNTID = " + account);
             query("DELETE FROM Accounts WHERE ID = " + account);
             VelmoraDll::S_FillInboxTree(*window->mailFolders());
             panes->selectTreeRow(tree::MailFolders, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refill);
        const int before = positionOf(drafts);
        c.run();
        ASSERT_NE(positionOf(drafts), before) << "rows above the folder came or went";
        EXPECT_TRUE(waitFor([&] { return shownFolder() == drafts; })) << "shown: " << shownFolder();
        EXPECT_TRUE(waitFor([&] { return mails.range().toLongLong() == drafts; })) << mails.range().toLongLong();
    }

    // The folder queue read again while the tree still shows its rows (the accounts form as a
    // picker does so): a click on Sent shows the recipients of the folder clicked.
    const long sent = std::stol(one("SELECT ID FROM Inbox WHERE ENNAZIV = 'xSent_1'"));
    query("INSERT INTO Inbox (ACCOUNTID, TATAID, NAZIV, ENNAZIV, REDOSLIJED) SELECT ACCOUNTID, TATAID, 'Arhiva', '', 0 "
          "FROM Inbox WHERE ID = " + std::to_string(sent));
    VelmoraDll::S_FillInboxTree(*window->mailFolders());
    const QModelIndex at = model->indexOfPosition(positionOf(sent));
    folders->scrollTo(at);
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualRect(at).center());
    ASSERT_TRUE(waitFor([&] { return shownFolder() == sent; }));
    QHeaderView* columns = panes->view(ctl::Email)->horizontalHeader();
    EXPECT_TRUE(waitFor([&] { return columns->sectionSize(1) == 0 && columns->sectionSize(2) > 0; })) << "the recipients";
}

// The folder tree's labels as the window shows them and as the database says they should be.
struct FolderLabels {
    OrganiserPanes* panes;
    std::function<std::string(const std::string&)> one;
    QString shown(long id) const
    {
        auto* model = qobject_cast<VelmoraDll::TreeQueueModel*>(panes->tree(tree::MailFolders)->model());
        for (int p = 0; p < int(model->queue().size()); ++p)
            if (model->queue()[size_t(p)].ID == id)
                return model->data(model->indexOfPosition(p)).toString();
        return {};
    }
    QString expected(long id) const
    {
        const std::string folder = std::to_string(id);
        const QString name = QString::fromStdString(one("SELECT NAZIV FROM Inbox WHERE ID = " + folder));
        const std::string unread = one("SELECT COUNT(*) FROM EMAIL WHERE READ = 0 AND INBOXID = " + folder);
        return unread == "0" ? name : name + " (" + QString::fromStdString(unread) + ")";
    }
};

TEST_F(AssembledWindow, TheMailPageShowsCountsHeaderAttachmentsAndTheBodyAndTheCountDropsAfterReading)
{
    // An unread mail of the inbox with an attachment, a body file and no text body yet.
    const std::string inbox = std::to_string(sample.inboxId);
    const std::string mail = one("SELECT MIN(ID) FROM EMAIL WHERE READ = 0 AND INBOXID = " + inbox);
    query("UPDATE EMAIL SET BODY = '', TOO = 'ivan@primjer.hr', CC = 'marko@primjer.hr', BCC = 'tajni@primjer.hr', "
          "SENDER = 'Ana Anić', REPLYTO = 'prodaja@primjer.hr' WHERE ID = " + mail);
    const QString data = m_folder->path();
    const QString files = data + "/Email/Files";
    ASSERT_TRUE(QDir().mkpath(files));
    QFile body(controls::bodyFilePath(data, QString::fromStdString(one("SELECT MESSAGEID FROM EMAIL WHERE ID = " + mail))));
    ASSERT_TRUE(body.open(QIODevice::WriteOnly));
    // The receive notes the sender's own address in the file's first line.
    body.write((controls::htmlMetaLine(QString()) + controls::htmlFromMeta(QStringLiteral("ana@primjer.hr")) + QStringLiteral("\r\n"))
                   .toUtf8());
    body.write("<html><body><p>Dobar dan,</p><p>ponuda je u prilogu.</p></body></html>");
    body.close();
    const QString attachment = QStringLiteral("Ponuda (1).pdf");
    query("INSERT INTO EMAILATTACH (IDEMAIL, NAZIV) VALUES (" + mail + ", 'Ponuda (1).pdf')");
    const QString file = controls::attachmentFile(files, std::stol(mail), attachment);
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.close();

    open();
    showPage(2);
    const FolderLabels labels{panes, [this](const std::string& sql) { return one(sql); }};
    const QString unread = labels.expected(sample.inboxId);
    ASSERT_TRUE(unread.startsWith(QStringLiteral("Ulazna pošta ("))) << unread.toStdString();
    ASSERT_TRUE(waitFor([&] { return labels.shown(sample.inboxId) == unread; })) << labels.shown(sample.inboxId).toStdString();
    auto* tree = qobject_cast<VelmoraDll::TreeQueueModel*>(panes->tree(tree::MailFolders)->model());
    for (int p = 0; p < int(tree->queue().size()); ++p) {
        const VelmoraDll::TreeRow& r = tree->queue()[size_t(p)];
        EXPECT_EQ(labels.shown(r.ID), labels.expected(r.ID)) << "every folder";
        EXPECT_FALSE(tree->data(tree->indexOfPosition(p), Qt::DecorationRole).value<QIcon>().isNull()) << "icon of " << r.ENNAZIV.toStdString();
    }

    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return row(mails, "EM:ID", QString::fromStdString(mail)) >= 0; }));
    clickRow(ctl::Email, row(mails, "EM:ID", QString::fromStdString(mail)));
    auto* header = qobject_cast<controls::MessageHeaderPanel*>(window->hosted().headerPanel);
    ASSERT_NE(header, nullptr);
    const auto caption = [&](int item) { return qobject_cast<QLabel*>(header->item(item))->text(); };
    ASSERT_TRUE(waitFor([&] { return caption(1) == QString::fromStdString(one("SELECT SUBJECT FROM EMAIL WHERE ID = " + mail)); }));
    EXPECT_EQ(caption(2), QStringLiteral("From :Ana Anić <ana@primjer.hr>"));
    EXPECT_EQ(caption(6), QStringLiteral("Reply-To :prodaja@primjer.hr"));
    EXPECT_TRUE(caption(3).startsWith(QStringLiteral("Sent :"))) << caption(3).toStdString();
    EXPECT_EQ(caption(4), QStringLiteral("To :ivan@primjer.hr"));
    EXPECT_EQ(caption(7), QStringLiteral("Cc :marko@primjer.hr"));
    EXPECT_FALSE(header->item(8)->isVisible()) << "blind copies are shown of the user's own mail only";
    // Each line whole in its own font, the attachment strip too, and the preview right below.
    QWidget* headerBox = window->manager().control(ctl::HeaderPanel);
    QWidget* previewBox = window->manager().control(ctl::Preview);
    ASSERT_TRUE(waitFor([&] { return headerBox->height() == header->neededHeight(); }))
        << headerBox->height() << " for " << header->neededHeight();
    EXPECT_EQ(previewBox->y(), headerBox->y() + headerBox->height());
    for (int item : {1, 2, 6, 4, 7, 3}) {
        QWidget* line = header->item(item);
        EXPECT_TRUE(line->isVisible()) << item;
        EXPECT_GE(line->height(), QFontMetrics(line->font()).height()) << "line " << item << " keeps its descenders";
        EXPECT_LE(line->y() + line->height(), header->height()) << item;
    }
    EXPECT_LT(header->item(3)->y(), header->item(4)->y()) << "the sent date above the recipients";
    // The strip lists the attachment; its link opens the stored file.
    EXPECT_TRUE(QFileInfo::exists(files + "/Image_" + QString::fromStdString(mail) + ".html"));
    auto* strip = qobject_cast<controls::PreviewBrowser*>(window->hosted().attachments);
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(header->item(5)->isVisible());
    EXPECT_LE(header->item(5)->y() + header->item(5)->height(), header->height());
    EXPECT_GE(strip->viewport()->height(), int(strip->document()->size().height())) << "the strip's links whole";
    QTextCursor at = strip->document()->find(attachment);
    ASSERT_FALSE(at.isNull()) << strip->toPlainText().toStdString();
    at.setPosition(at.selectionStart() + 3);
    presenter().clear();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->cursorRect(at).center());
    EXPECT_EQ(presenter().opened(), QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_TRUE(messages().isEmpty());
    // A file gone since is not handed on; the user learns why.
    QFile::remove(file);
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->cursorRect(at).center());
    EXPECT_EQ(presenter().opened().size(), 1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Privitak nije pronađen.\n") + file});
    presenter().clear();
    // The empty text body is filled from the preview.
    EXPECT_EQ(one("SELECT BODY FROM EMAIL WHERE ID = " + mail), "Dobar dan,\nponuda je u prilogu.");

    // Read after the delay: the inbox's count drops by one.
    ASSERT_TRUE(waitFor([&] { return one("SELECT READ FROM EMAIL WHERE ID = " + mail) == "1"; }));
    EXPECT_NE(labels.expected(sample.inboxId), unread);
    EXPECT_TRUE(waitFor([&] { return labels.shown(sample.inboxId) == labels.expected(sample.inboxId); }))
        << labels.shown(sample.inboxId).toStdString();
}

// A mail whose body file is not on the disk (moved away with the Email folder, say) says so
// in the preview, in the program's language; the line never becomes the mail's text body.
void AssembledWindow::expectMissingTextSaid()
{
    const std::string mail = one("SELECT MIN(ID) FROM EMAIL WHERE INBOXID = " + std::to_string(sample.inboxId));
    query("UPDATE EMAIL SET BODY = '' WHERE ID = " + mail);
    const QString body = controls::bodyFilePath(m_folder->path(), QString::fromStdString(one("SELECT MESSAGEID FROM EMAIL WHERE ID = " + mail)));
    QFile::remove(body);
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return row(mails, "EM:ID", QString::fromStdString(mail)) >= 0; }));
    clickRow(ctl::Email, row(mails, "EM:ID", QString::fromStdString(mail)));
    auto* preview = qobject_cast<controls::PreviewBrowser*>(window->hosted().preview);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(waitFor([&] { return preview->location() == body; })) << preview->location().toStdString();
    EXPECT_EQ(preview->toPlainText(),
              VelmoraDll::translator().QVSTR(
                  QStringLiteral("Tekst ove poruke nije na disku; ako je poruka još na poslužitelju, vraća se sljedećim primanjem pošte.")));
    EXPECT_EQ(one("SELECT BODY FROM EMAIL WHERE ID = " + mail), "");
}

// A mail with Croatian capitals, its page made at the start (the page a restart opens on) or
// made when the user first goes to it (a new data folder opens on the overview): the header
// keeps the fonts the window gave it, the same both times, and shows every mark above a
// capital and every descender.
TEST_F(AssembledWindow, TheMailHeaderKeepsItsFontsAndShowsTheMarksAboveCapitalsOnEitherStart)
{
    const std::string mail = one("SELECT MIN(ID) FROM EMAIL WHERE INBOXID = " + std::to_string(sample.inboxId));
    const QString subject = QStringLiteral("Žurno: Čakovec, Željko Šarić");
    query("UPDATE EMAIL SET SUBJECT = '" + subject.toStdString() + "', SENDER = 'Željko Šarić <zeljko@primjer.hr>' WHERE ID = " + mail);
    std::map<int, QString> fontsAtFirst;
    for (const bool mailPageFirst : {false, true}) {
        SCOPED_TRACE(mailPageFirst ? "opened on the mail page" : "the mail page made later");
        QFile ini(m_folder->file("Standard.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(mailPageFirst ? "[LastTab]\r\nLast=2\r\n" : "");
        ini.close();
        open();
        if (mailPageFirst)
            ASSERT_EQ(window->shownPage(), 2);
        else
            ASSERT_NE(window->shownPage(), 2);
        showPage(2);
        OrganiserList& mails = list(ctl::Email);
        ASSERT_TRUE(waitFor([&] { return row(mails, "EM:ID", QString::fromStdString(mail)) >= 0; }));
        clickRow(ctl::Email, row(mails, "EM:ID", QString::fromStdString(mail)));
        auto* header = qobject_cast<controls::MessageHeaderPanel*>(window->hosted().headerPanel);
        ASSERT_NE(header, nullptr);
        const auto line = [&](int item) { return qobject_cast<QLabel*>(header->item(item)); };
        QWidget* headerBox = window->manager().control(ctl::HeaderPanel);
        ASSERT_TRUE(waitFor([&] { return line(1)->text() == subject && headerBox->height() == header->neededHeight(); }));
        EXPECT_EQ(line(1)->font().family(), QStringLiteral("Segoe UI"));
        EXPECT_EQ(line(1)->font().pointSize(), 12);
        EXPECT_TRUE(line(1)->font().bold());
        EXPECT_EQ(line(2)->font().family(), QStringLiteral("Segoe UI"));
        const QImage shown = testsupport::paintedInk(*header);
        for (int item : {1, 2, 4, 3}) {
            QLabel* l = line(item);
            ASSERT_TRUE(l->isVisible()) << item;
            if (mailPageFirst)
                EXPECT_EQ(l->font().toString(), fontsAtFirst[item]) << "line " << item;
            else
                fontsAtFirst[item] = l->font().toString();
            EXPECT_EQ(testsupport::inkRows(shown, l->y(), l->y() + l->height()).count(),
                      testsupport::openInk(l->font(), l->text()).count())
                << "line " << item << ", " << l->text().toStdString() << ", in " << l->font().toString().toStdString();
        }
        // Lines given a face whose marks rise higher once the mail is shown: the header box
        // grows with them and the preview moves down.
        const int before = headerBox->height();
        for (int item : {1, 2, 4, 3}) {
            QFont retyped = line(item)->font();
            retyped.setFamily(QStringLiteral("Tahoma"));
            line(item)->setFont(retyped);
        }
        QWidget* previewBox = window->manager().control(ctl::Preview);
        ASSERT_TRUE(waitFor([&] { return headerBox->height() == header->neededHeight(); }))
            << headerBox->height() << " for " << header->neededHeight() << ", " << before << " before";
        EXPECT_EQ(previewBox->y(), headerBox->y() + headerBox->height());
        window.reset();
        clearTreeQueues(); // as a new start of the program finds them
    }
}

TEST_F(AssembledWindow, AMailWhoseTextIsNotOnTheDiskSaysSoInThePreview) { expectMissingTextSaid(); }

TEST_F(AssembledWindow, AMailWhoseTextIsNotOnTheDiskSaysSoInThePreviewInEnglish)
{
    const testsupport::ScopedEnglish inEnglish;
    expectMissingTextSaid();
}

TEST_F(AssembledWindow, TheSentFolderShowsItsRecipientsAndCountsFollowMailThatMoves)
{
    const std::string account = "(SELECT ACCOUNTID FROM Inbox WHERE ID = " + std::to_string(sample.inboxId) + ")";
    const long sent = std::stol(one("SELECT ID FROM Inbox WHERE ENNAZIV = 'xSent_1' AND ACCOUNTID = " + account));
    const long junk = std::stol(one("SELECT ID FROM Inbox WHERE ENNAZIV = 'xJunk_1' AND ACCOUNTID = " + account));
    query("INSERT INTO EMAIL (INBOXID, SUBJECT, TOO, CC, BCC, READ, MESSAGEID) VALUES (" + std::to_string(sent)
          + ", 'Poslana ponuda', 'a@primjer.hr', 'b@primjer.hr', 'c@primjer.hr', 1, 'sent-1')");
    open();
    showPage(2);
    const FolderLabels labels{panes, [this](const std::string& sql) { return one(sql); }};
    const auto select = [&](long folder) {
        const VelmoraDll::TreeQueue& q = VelmoraDll::InboxQ();
        for (size_t p = 0; p < q.size(); ++p)
            if (q[p].ID == folder)
                panes->selectTreeRow(tree::MailFolders, int(p) + 1);
    };
    OrganiserList& mails = list(ctl::Email);
    select(sent);
    ASSERT_TRUE(waitFor([&] { return row(mails, "EM:SUBJECT", QStringLiteral("Poslana ponuda")) >= 0; }));
    QHeaderView* columns = panes->view(ctl::Email)->horizontalHeader();
    EXPECT_EQ(columns->sectionSize(1), 0) << "no sender column in Sent";
    EXPECT_GT(columns->sectionSize(2), 0) << "the recipients instead";
    clickRow(ctl::Email, row(mails, "EM:SUBJECT", QStringLiteral("Poslana ponuda")));
    auto* header = qobject_cast<controls::MessageHeaderPanel*>(window->hosted().headerPanel);
    const auto caption = [&](int item) { return qobject_cast<QLabel*>(header->item(item))->text(); };
    EXPECT_TRUE(waitFor([&] { return caption(4) == QStringLiteral("To :a@primjer.hr"); })) << caption(4).toStdString();
    EXPECT_EQ(caption(7), QStringLiteral("Cc :b@primjer.hr"));
    EXPECT_EQ(caption(8), QStringLiteral("Bcc :c@primjer.hr"));
    EXPECT_FALSE(header->item(5)->isVisible()) << "no attachments, no strip";

    // An unread mail marked as junk takes its count along.
    select(sample.inboxId);
    ASSERT_TRUE(waitFor([&] { return row(mails, "EM:READ", "0") >= 0; }));
    EXPECT_GT(columns->sectionSize(1), 0) << "the sender column is back";
    clickRow(ctl::Email, row(mails, "EM:READ", "0"));
    const QString inboxBefore = labels.expected(sample.inboxId), junkBefore = labels.expected(junk);
    ASSERT_TRUE(chooseEntry(panes->menus().menu(Popup::Mail), QStringLiteral("Označi kao smeće")));
    EXPECT_NE(labels.expected(junk), junkBefore);
    EXPECT_TRUE(waitFor([&] {
        return labels.shown(junk) == labels.expected(junk) && labels.shown(sample.inboxId) == labels.expected(sample.inboxId);
    })) << labels.shown(junk).toStdString() << " / " << labels.shown(sample.inboxId).toStdString();
    EXPECT_NE(labels.shown(sample.inboxId), inboxBefore);
}

// A mail dragged from the list onto a folder of the tree moves there: the list starts the drag
// from the row under the mouse, and the tree takes the data that drag carries. A mail in
// Deleted goes back to the inbox so.
TEST_F(AssembledWindow, AMailDraggedOntoAFolderMovesThere)
{
    const std::string account = "(SELECT ACCOUNTID FROM Inbox WHERE ID = " + std::to_string(sample.inboxId) + ")";
    const long deleted = std::stol(one("SELECT ID FROM Inbox WHERE ENNAZIV = 'xDeleted_1' AND ACCOUNTID = " + account));
    query("INSERT INTO EMAIL (INBOXID, SUBJECT, READ, MESSAGEID) VALUES (" + std::to_string(deleted) + ", 'Tjedni bilten', 1, 'bilten-1')");
    const std::string mail = one("SELECT ID FROM EMAIL WHERE MESSAGEID = 'bilten-1'");
    open();
    showPage(2);
    const VelmoraDll::TreeQueue& folders = VelmoraDll::InboxQ();
    const auto position = [&](long folder) {
        for (size_t p = 0; p < folders.size(); ++p)
            if (folders[p].ID == folder)
                return int(p);
        return -1;
    };
    QTreeView* tree = panes->tree(tree::MailFolders);
    auto* model = qobject_cast<VelmoraDll::TreeQueueModel*>(tree->model());
    panes->selectTreeRow(tree::MailFolders, position(deleted) + 1);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return row(mails, "EM:SUBJECT", QStringLiteral("Tjedni bilten")) >= 0; }));

    // Pressed on the row and moved further than a click: the list starts a drag of that mail.
    QMimeData carried;
    ASSERT_TRUE(dragRow(ctl::Email, row(mails, "EM:SUBJECT", QStringLiteral("Tjedni bilten")), carried));
    EXPECT_EQ(draggedEmails(&carried), QList<long>{std::stol(mail)});
    const auto dropOn = [&](long folder) { dropOnTreeRow(tree, model->indexOfPosition(position(folder)), carried); };
    // The account's own row holds no mail.
    dropOn(sample.accountRootId);
    EXPECT_EQ(one("SELECT INBOXID FROM EMAIL WHERE ID = " + mail), std::to_string(deleted));
    dropOn(sample.inboxId);
    EXPECT_EQ(one("SELECT INBOXID FROM EMAIL WHERE ID = " + mail), std::to_string(sample.inboxId));
    EXPECT_TRUE(waitFor([&] { return row(mails, "EM:SUBJECT", QStringLiteral("Tjedni bilten")) < 0; })) << "still listed in Deleted";
    EXPECT_EQ(panes->treeRowId(tree::MailFolders), deleted) << "the tree stays on the folder the mail left";
    EXPECT_TRUE(presenter().calls().empty());
}

// A mail another program deleted while the mouse was over it, and the selection moved on as
// the press chooses it (as a read of the list that no longer holds it moves it): the drag that
// follows carries no mail, least of all the one the selection moved to.
TEST_F(AssembledWindow, AMailGoneUnderThePressIsNotDraggedNorAnotherInItsPlace)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 2; }));
    clickRow(ctl::Email, 0);
    ASSERT_TRUE(waitFor([&] { return mails.selected() == 0; }));
    const QString gone = mails.selectedId().isValid() ? mails.browse().model().idAt(1).toString() : QString();
    ASSERT_FALSE(gone.isEmpty());
    ASSERT_EQ(otherProgramRuns("DELETE FROM EMAIL WHERE ID = " + gone.toStdString()), "");
    QMetaObject::Connection reread;
    reread = QObject::connect(panes->view(ctl::Email)->selectionModel(), &QItemSelectionModel::currentRowChanged, [&] {
        QObject::disconnect(reread);
        mails.select(2);
    });
    QMimeData carried;
    dragRow(ctl::Email, 1, carried);
    QObject::disconnect(reread);
    EXPECT_NE(mails.selectedId().toString(), gone) << "the selection moved on under the press";
    EXPECT_EQ(draggedEmails(&carried), QList<long>{});
}

// By the keyboard alone: Delete (or the keypad's) on a mail moves it to Deleted, and there
// Shift+F10's "Premjesti u direktorij..." offers the account's other folders, the inbox
// chosen first, and Return takes the mail back.
TEST_F(AssembledWindow, AMailIsDeletedAndRestoredByTheKeyboard)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    OrganiserListView* view = panes->view(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 2; }));
    const std::string inbox = std::to_string(sample.inboxId);
    const std::string deleted = one("SELECT ID FROM Inbox WHERE ENNAZIV = 'xDeleted_1' AND ACCOUNTID = "
                                    "(SELECT ACCOUNTID FROM Inbox WHERE ID = " + inbox + ")");
    std::vector<std::string> gone;
    for (const Qt::KeyboardModifiers keypad : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
        clickRow(ctl::Email, 1);
        ASSERT_TRUE(waitFor([&] { return mails.selected() == 1; }));
        gone.push_back(mails.cell("EM:ID").toStdString());
        QTest::keyClick(view, Qt::Key_Delete, keypad);
        EXPECT_TRUE(waitFor([&] { return one("SELECT INBOXID FROM EMAIL WHERE ID = " + gone.back()) == deleted; }));
        EXPECT_TRUE(waitFor([&] { return row(mails, "EM:ID", QString::fromStdString(gone.back())) < 0; }));
    }
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();

    const VelmoraDll::TreeQueue& folders = VelmoraDll::InboxQ();
    for (size_t p = 0; p < folders.size(); ++p)
        if (std::to_string(folders[p].ID) == deleted)
            panes->selectTreeRow(tree::MailFolders, int(p) + 1);
    ASSERT_TRUE(waitFor([&] { return row(mails, "EM:ID", QString::fromStdString(gone[0])) >= 0; }));
    clickRow(ctl::Email, row(mails, "EM:ID", QString::fromStdString(gone[0])));
    ASSERT_TRUE(waitFor([&] { return mails.cell("EM:ID").toStdString() == gone[0]; }));
    QStringList offered;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto* list = d.findChild<QListWidget*>(QStringLiteral("?FOLDERS"));
        EXPECT_NE(list, nullptr);
        if (!list || !list->currentItem())
            return int(QDialog::Rejected);
        for (int r = 0; r < list->count(); ++r)
            offered << list->item(r)->text().trimmed();
        EXPECT_EQ(std::to_string(list->currentItem()->data(Qt::UserRole).toLongLong()), inbox) << "the inbox first";
        d.show();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return !d.isVisible(); }));
        return d.result();
    });
    struct Menus {
        explicit Menus(vrt::PopupMenu::Runner r) : old(vrt::PopupMenu::setRunner(std::move(r))) {}
        ~Menus() { vrt::PopupMenu::setRunner(old); }
        vrt::PopupMenu::Runner old;
    } menus([](const vrt::PopupMenu& menu, QPoint, QWidget*) {
        for (const vrt::PopupMenu::Item& item : menu.items())
            if (item.text == QStringLiteral("Premjesti u direktorij..."))
                return item.id;
        return 0;
    });
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return one("SELECT INBOXID FROM EMAIL WHERE ID = " + gone[0]) == inbox; }));
    EXPECT_TRUE(waitFor([&] { return row(mails, "EM:ID", QString::fromStdString(gone[0])) < 0; })) << "still listed in Deleted";
    EXPECT_EQ(one("SELECT INBOXID FROM EMAIL WHERE ID = " + gone[1]), deleted) << "only the mail chosen";
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_FALSE(offered.contains(QStringLiteral("Obrisano"))) << "not the folder it is in";
}

// A contact dragged in the address book onto another group moves into it; the groups take no
// mail.
TEST_F(AssembledWindow, AContactDraggedOntoAGroupMovesIntoIt)
{
    open();
    showPage(8);
    QTreeView* groups = panes->tree(tree::ContactGroups);
    ASSERT_TRUE(waitFor([&] { return groups->currentIndex().isValid() && list(ctl::Kontakti).rowCount() > 0; }));
    OrganiserList& contacts = list(ctl::Kontakti);
    QMimeData carried;
    ASSERT_TRUE(dragRow(ctl::Kontakti, 0, carried)) << "no drag started";
    const QList<long> dragged = draggedContacts(&carried);
    ASSERT_EQ(dragged.size(), 1);
    EXPECT_TRUE(draggedEmails(&carried).isEmpty());
    const std::string id = std::to_string(dragged[0]);
    const std::string before = one("SELECT GRUPAID FROM CON_Contacts WHERE ID = " + id);
    QModelIndex other;
    for (int r = 0; r < groups->model()->rowCount() && !other.isValid(); ++r)
        if (const QModelIndex i = groups->model()->index(r, 0); std::to_string(i.data(VelmoraDll::TreeQueueModel::IdRole).toLongLong()) != before)
            other = i;
    ASSERT_TRUE(other.isValid());
    dropOnTreeRow(groups, other, carried);
    EXPECT_EQ(one("SELECT GRUPAID FROM CON_Contacts WHERE ID = " + id),
              std::to_string(other.data(VelmoraDll::TreeQueueModel::IdRole).toLongLong()));
    EXPECT_TRUE(waitFor([&] { return row(contacts, "CON:ID", QString::fromStdString(id)) < 0; })) << "still listed in its old group";
    // The groups take no mail.
    QMimeData mail;
    mail.setData(QLatin1String(kEmailDragFormat), "1");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mail, Qt::LeftButton, {});
    QCoreApplication::sendEvent(groups->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_TRUE(presenter().calls().empty());
}

// A right click on a mail shows that mail before its menu opens: the menu's entries act on it,
// and nothing else runs while the menu is up.
TEST_F(AssembledWindow, ARightClickShowsTheMailItChoosesBeforeItsMenuOpens)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 2; }));
    auto* preview = qobject_cast<controls::PreviewBrowser*>(window->hosted().preview);
    auto* header = qobject_cast<controls::MessageHeaderPanel*>(window->hosted().headerPanel);
    ASSERT_TRUE(preview && header);
    const auto shownFor = [&](int row) { return EventPump::previewPath(m_folder->path(), mails.cell("EM:MESSAGEID", row)); };
    clickRow(ctl::Email, 0);
    ASSERT_TRUE(waitFor([&] { return preview->location() == shownFor(0); }));
    struct Shown {
        QString preview, subject;
    };
    std::vector<Shown> withMenu;
    struct Runner {
        explicit Runner(vrt::PopupMenu::Runner r) : old(vrt::PopupMenu::setRunner(std::move(r))) {}
        ~Runner() { vrt::PopupMenu::setRunner(old); }
        vrt::PopupMenu::Runner old;
    } runner([&](const vrt::PopupMenu&, QPoint, QWidget*) {
        withMenu.push_back({preview->location(), qobject_cast<QLabel*>(header->item(1))->text()});
        return 0;
    });
    OrganiserListView* view = panes->view(ctl::Email);
    const QPoint at = view->visualRect(view->model()->index(2, 3)).center();
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &menu);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
    ASSERT_EQ(withMenu.size(), 1u);
    EXPECT_EQ(mails.selected(), 2);
    EXPECT_EQ(withMenu[0].preview, shownFor(2));
    EXPECT_EQ(withMenu[0].subject, mails.cell("EM:SUBJECT", 2));
}

TEST_F(AssembledWindow, MailTheMailProgramAddsAppearsInTheList)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 0; }));
    // As korbelsteen writes it: its own connection, its own insert.
    vrt::odbc::Connection other;
    ASSERT_TRUE(other.open(GLO::OWNER));
    vrt::odbc::Statement s(other);
    ASSERT_TRUE(s.execDirect("INSERT INTO EMAIL (INBOXID, SUBJECT, MESSAGEID, READ, DATUM, VRIJEME) "
                             "SELECT INBOXID, 'Stigla nova pošta', 'new@korbelsteen', 0, DATUM, VRIJEME "
                             "FROM EMAIL WHERE INBOXID = " + std::to_string(sample.inboxId) + " LIMIT 1"))
        << s.error().text;
    EXPECT_TRUE(waitFor([&] { return row(mails, "EM:SUBJECT", QStringLiteral("Stigla nova pošta")) >= 0; }));
}

TEST_F(AssembledWindow, EveryMenuEntryAndCommandDoesItsWorkOrSaysItIsNotThere)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 0; }));
    const auto unreadInInbox = [&] {
        return one("SELECT COUNT(*) FROM EMAIL WHERE INBOXID = " + std::to_string(sample.inboxId) + " AND READ = 0");
    };
    const int readRow = row(mails, "EM:READ", "1");
    ASSERT_GE(readRow, 0);
    clickRow(ctl::Email, readRow);
    const std::string selected = mails.cell("EM:ID").toStdString();
    const int contacts = count("CON_Contacts"), tasks = count("CAL_CalendarEvents"), folders = count("Inbox");
    QStringList printed;
    const testsupport::ScopedHook<vrt::Report::PreviewRunner> preview(&vrt::Report::setPreviewRunner, [&printed](vrt::Report& r) {
        printed = r.pageTexts(0);
        return false;
    });
    const std::string account = "(SELECT ACCOUNTID FROM Inbox WHERE ID = " + std::to_string(sample.inboxId) + ")";
    const auto folder = [&](const char* system) {
        return one("SELECT ID FROM Inbox WHERE ACCOUNTID = " + account + " AND ENNAZIV = '" + system + "'");
    };
    const auto inDeleted = [&] { return std::stoi(one("SELECT COUNT(*) FROM EMAIL WHERE INBOXID = " + folder("xDeleted_1"))); };
    int deleted = inDeleted();
    // Each delete moves one more mail, the one selected then, into the Deleted folder.
    const auto oneMoreDeleted = [&] {
        const int now = inDeleted();
        return now == std::exchange(deleted, now) + 1;
    };

    struct Case {
        Popup menu;       // entries of a context menu...
        const char* entry;
        int code;         // ...or a ribbon command (menu ignored)
        std::function<bool()> done; // its effect; none: the "not available" message
    };
    const auto entry = [](Popup p, const char* text, std::function<bool()> done = {}) { return Case{p, text, 0, std::move(done)}; };
    const auto ribbon = [](int code, std::function<bool()> done = {}) { return Case{Popup::Mail, nullptr, code, std::move(done)}; };
    // A built form or routine opens (the test's dialog runner closes it) and says nothing.
    const auto built = [] { return true; };
    const auto refused = [&] {
        const bool said = messages() == QStringList{QStringLiteral("Standardni direktorij se ne može mijenjati ili brisati!")};
        presenter().clear();
        return said;
    };
    const std::vector<Case> cases = {
        entry(Popup::Mail, "Označi kao nepročitano",
              [&] { return one("SELECT READ FROM EMAIL WHERE ID = " + selected) == "0"; }),
        entry(Popup::MailFolders, "Označi sve pročitano", [&] { return unreadInInbox() == "0"; }),
        entry(Popup::Mail, "Dodaj u kontakte", built),
        entry(Popup::Mail, "Dodaj u zadatke", built),
        ribbon(2007, [&] { // the e-mail report of the selected mail
            return printed.contains(QStringLiteral("Naslov:")) && printed.contains(mails.cell("EM:SUBJECT"));
        }),
        entry(Popup::Mail, "Označi kao smeće", [&] {
            return one("SELECT INBOXID FROM EMAIL WHERE ID = " + selected) == folder("xJunk_1")
                && one("SELECT JUNKDOMAIN = REPLYTO FROM EMAIL WHERE ID = " + selected) == "1";
        }),
        entry(Popup::Mail, "Obriši email", oneMoreDeleted),
        // The folder form opens; the test's runner cancels it and no folder is left.
        entry(Popup::MailFolders, "Novi poddirektorij",
              [&] { return count("Inbox") == folders && testsupport::modalLog().contains("vrt::UpdateDialog"); }),
        // The inbox the tree shows is a standard folder.
        entry(Popup::MailFolders, "Izmjena", [&] { return refused(); }),
        entry(Popup::MailFolders, "Brisanje", [&] { return refused(); }),
        entry(Popup::FinanceCategories, "Unos poddirektorija", built),
        entry(Popup::Calendar, "Unos novog zadatka", built),
        entry(Popup::Calendar, "Ispis", built),
        entry(Popup::Calendar, "Osvježi", built),
        ribbon(1003, built), // new task
        ribbon(1010, built), // settings
        ribbon(1011, built), // accounts
        ribbon(1015, built), // new contact
        ribbon(2006, oneMoreDeleted), // delete mail
        // The inbox the tree shows: all its mail goes to Deleted.
        entry(Popup::MailFolders, "Isprazni direktorij", [&] {
            return one("SELECT COUNT(*) FROM EMAIL WHERE INBOXID = " + std::to_string(sample.inboxId)) == "0"
                && inDeleted() == deleted + sample.inboxMails - 3;
        }),
        ribbon(4004, built), // calendar refresh
        ribbon(4005, built), // calendar print
        ribbon(6005, built), // the state chart
        ribbon(6999, built), // print of the finance page shown
        ribbon(6998, [&] { return !QDir(m_folder->file("Excel")).entryList({"*.xlsx"}).isEmpty(); }), // its Excel export
        // The export says where the file went (the word taken here, so the run's check below holds).
        ribbon(5013, [&] {
            const QStringList said = messages();
            presenter().clear();
            return QFileInfo::exists(m_folder->file("MyXml.xml")) && said.size() == 1
                && said[0].startsWith("Plan je izvezen u datoteku") && said[0].contains("MyXml.xml");
        }),
        ribbon(1014, [] { return true; }), // the task panel fills again
    };
    // A written workbook is handed to the desktop (here the scripted presenter keeps it).
    QList<QUrl> opened;
    for (const Case& c : cases) {
        const QString what = c.entry ? QString::fromUtf8(c.entry) : QString::number(c.code);
        SCOPED_TRACE(what.toStdString());
        opened += presenter().opened();
        presenter().clear();
        testsupport::clearModalLog();
        if (c.entry) {
            ASSERT_TRUE(chooseEntry(panes->menus().menu(c.menu), what));
        } else {
            command(c.code);
        }
        QApplication::processEvents();
        if (c.done) {
            EXPECT_TRUE(c.done());
            EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
        } else {
            EXPECT_EQ(messages(), QStringList{NotAvailable});
        }
    }
    opened += presenter().opened();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(count("CON_Contacts"), contacts) << "no blank contact is left behind";
    EXPECT_EQ(count("CAL_CalendarEvents"), tasks);
}

TEST_F(AssembledWindow, DeleteInTheDeletedFolderAsksThenDeletesForGoodAndEmptyingDeletesAll)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 0; }));
    const std::string inbox = std::to_string(sample.inboxId);
    const std::string deleted = one("SELECT ID FROM Inbox WHERE ENNAZIV = 'xDeleted_1' AND ACCOUNTID = "
                                    "(SELECT ACCOUNTID FROM Inbox WHERE ID = " + inbox + ")");
    const auto inDeleted = [&] { return std::stoi(one("SELECT COUNT(*) FROM EMAIL WHERE INBOXID = " + deleted)); };
    query("UPDATE EMAIL SET INBOXID = " + deleted + " WHERE ID IN (SELECT ID FROM EMAIL WHERE INBOXID = " + inbox + " LIMIT 3)");
    const int there = inDeleted();
    ASSERT_GE(there, 3);
    const VelmoraDll::TreeQueue& folders = VelmoraDll::InboxQ();
    int position = 0;
    while (position < int(folders.size()) && std::to_string(folders[size_t(position)].ID) != deleted)
        ++position;
    ASSERT_LT(position, int(folders.size()));
    panes->selectTreeRow(tree::MailFolders, position + 1);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() == there; }));

    const QString question = QStringLiteral("Želite li nepovratno obrisati email?");
    for (const int answer : {vrt::BUTTON_NO, vrt::BUTTON_YES}) {
        SCOPED_TRACE(answer);
        clickRow(ctl::Email, 0);
        const std::string id = mails.cell("EM:ID").toStdString();
        presenter().clear();
        presenter().queueButton(answer);
        command(2006);
        EXPECT_EQ(messages(), QStringList{question});
        EXPECT_EQ(one("SELECT COUNT(*) FROM EMAIL WHERE ID = " + id), answer == vrt::BUTTON_YES ? "0" : "1");
    }
    EXPECT_EQ(inDeleted(), there - 1);

    presenter().clear();
    ASSERT_TRUE(chooseEntry(panes->menus().menu(Popup::MailFolders), QStringLiteral("Isprazni direktorij")));
    EXPECT_TRUE(messages().isEmpty()) << "emptying asks nothing";
    EXPECT_EQ(inDeleted(), 0);
    EXPECT_TRUE(waitFor([&] { return mails.rowCount() == 0; }));
}

// Emptying Deleted where the server refuses two of three mails: each refused mail gets its own
// box naming it and the server's reason, and stays; the one the server took is gone.
TEST_F(AssembledWindow, EmptyingDeletedTellsEachMailTheServerRefusedAndKeepsIt)
{
    testsupport::FakePop3 server;
    ASSERT_TRUE(server.start());
    const ServerAccount on = openOnServer(server.port());
    ASSERT_GT(on.deletedRow, 0) << "the mail page shows its list, the tree Deleted";
    OrganiserList& mails = list(ctl::Email);
    const std::string inbox = std::to_string(sample.inboxId);
    const std::string &account = on.account, &deleted = on.deleted;

    struct Mail {
        const char* uidl;
        const char* sender;
        const char* subject;
        const char* refusal; // the server's answer to DELE; none: it deletes
    };
    struct Case {
        bool english;
        QString heading, from, subject;
        std::vector<Mail> mails;
    };
    const std::vector<Case> cases = {
        {false, QStringLiteral("Ovaj email nije obrisan:"), QStringLiteral("Šalje"), QStringLiteral("Naslov"),
         {{"hr-1", "Ana Ćosić <ana@primjer.hr>", "Ponuda za čaj", nullptr},
          {"hr-2", "Đuro Šimić <djuro@primjer.hr>", "Račun br. 7 – žurno", "message locked by another session"},
          {"hr-3", "Žana Čolić <zana@primjer.hr>", "ŠALJEMO ČAJ", "mailbox is read-only"}}},
        {true, QStringLiteral("This e-mail was not deleted:"), QStringLiteral("From"), QStringLiteral("Subject"),
         {{"en-1", "Ivo <ivo@primjer.hr>", "Invoice 8", "message in use"},
          {"en-2", "Ema <ema@primjer.hr>", "Meeting", nullptr},
          {"en-3", "Lea <lea@primjer.hr>", "Prices", "permission denied"}}},
    };
    QStringList held; // on the server after each round
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Croatian");
        std::optional<testsupport::ScopedEnglish> english;
        if (c.english) {
            english.emplace();
            VelmoraDll::refreshTranslationIfChanged(); // as the window's check does after a change of language
        }
        // Only these three mails are in Deleted.
        query("UPDATE EMAIL SET INBOXID = " + inbox + " WHERE INBOXID = " + deleted);
        const std::vector<std::string> ids = query("SELECT ID FROM EMAIL WHERE INBOXID = " + inbox + " ORDER BY ID LIMIT 3");
        ASSERT_EQ(ids.size(), 3u);
        QStringList expected, reasons, kept;
        for (size_t i = 0; i < ids.size(); ++i) {
            const Mail& m = c.mails[i];
            server.addMessage(QString::fromLatin1(m.uidl), mailsamples::plainUtf8());
            if (m.refusal)
                server.refuseDelete(QString::fromLatin1(m.uidl), m.refusal);
            query("UPDATE EMAIL SET INBOXID = " + deleted + ", MESSAGEID = '"
                  + controls::storedMessageId(std::stoi(account), QString::fromLatin1(m.uidl)).toStdString() + "', SENDER = '"
                  + m.sender + "', SUBJECT = '" + m.subject + "' WHERE ID = " + ids[i]);
            if (m.refusal) {
                expected << c.heading + QLatin1Char('\n') + c.from + QStringLiteral(": ") + QString::fromUtf8(m.sender)
                                + QLatin1Char('\n') + c.subject + QStringLiteral(": ") + QString::fromUtf8(m.subject)
                                + QStringLiteral("\n\n");
                reasons << QString::fromLatin1(m.refusal);
                kept << QString::fromLatin1(m.uidl);
            }
        }
        panes->selectTreeRow(tree::MailFolders, on.deletedRow);
        ASSERT_TRUE(waitFor([&] { return mails.rowCount() == 3; }));

        presenter().clear();
        ASSERT_TRUE(chooseEntry(panes->menus().menu(Popup::MailFolders), QStringLiteral("Isprazni direktorij")));
        const std::vector<testsupport::ScriptedPresenter::Call> boxes = presenter().calls();
        ASSERT_EQ(boxes.size(), 2u) << messages().join(QStringLiteral(" | ")).toStdString();
        for (qsizetype b = 0; b < qsizetype(boxes.size()); ++b) {
            const QString& text = boxes[size_t(b)].text;
            EXPECT_TRUE(text.startsWith(expected[b])) << text.toStdString();
            EXPECT_TRUE(text.endsWith(reasons[b])) << text.toStdString();
        }
        held += kept;
        EXPECT_EQ(server.held(), held) << server.commands().join(QLatin1Char('|')).toStdString();
        QStringList left;
        for (const std::string& id : query("SELECT MESSAGEID FROM EMAIL WHERE INBOXID = " + deleted + " ORDER BY ID"))
            left << controls::uidlOfStoredId(QString::fromStdString(id));
        EXPECT_EQ(left, kept) << "the refused mails stay whole, the one deleted is gone";
        EXPECT_TRUE(waitFor([&] { return mails.rowCount() == 2; }));
    }
}

// Deleting for good takes only what is still in Deleted: a mail another program moved out
// while the question was open, or while the server was asked, stays whole with its body file,
// and its server copy while nothing was deleted there yet.
TEST_F(AssembledWindow, DeletingForGoodLeavesAMailAnotherProgramMovedOutOfDeleted)
{
    // Another program's move while the question is open; then the answer.
    const auto asked = std::make_shared<testsupport::MeanwhilePresenter>();
    vrt::setPresenter(asked);
    const auto restore = qScopeGuard([] { testsupport::installScriptedPresenter(); });
    testsupport::FakePop3 server;
    ASSERT_TRUE(server.start());
    const ServerAccount on = openOnServer(server.port());
    ASSERT_GT(on.deletedRow, 0);
    OrganiserList& mails = list(ctl::Email);
    const std::string inbox = std::to_string(sample.inboxId);

    struct Case {
        const char* route;
        const char* when; // "question", or the server command another program moves the mail on
        bool serverCopyStays;
    };
    const Case cases[] = {
        {"Obriši", "question", true},
        {"Obriši", "UIDL", true},
        {"Isprazni direktorij", "UIDL", true},
        {"Isprazni direktorij", "DELE", false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " / " + c.when);
        ++round;
        query("UPDATE EMAIL SET INBOXID = " + inbox + " WHERE INBOXID = " + on.deleted);
        const std::vector<std::string> ids = query("SELECT ID FROM EMAIL WHERE INBOXID = " + inbox + " ORDER BY ID LIMIT 3");
        ASSERT_EQ(ids.size(), 3u);
        std::map<std::string, QString> uidl, body;
        for (const std::string& id : ids) {
            uidl[id] = QStringLiteral("r%1-%2").arg(round).arg(QString::fromStdString(id));
            const QString stored = controls::storedMessageId(std::stoi(on.account), uidl[id]);
            server.addMessage(uidl[id], mailsamples::plainUtf8());
            query("UPDATE EMAIL SET INBOXID = " + on.deleted + ", MESSAGEID = '" + stored.toStdString() + "' WHERE ID = " + id);
            body[id] = controls::bodyFilePath(m_folder->path(), stored);
            m_folder->write(QDir(m_folder->path()).relativeFilePath(body[id]), "body");
        }
        panes->selectTreeRow(tree::MailFolders, on.deletedRow);
        ASSERT_TRUE(waitFor([&] { return mails.rowCount() == 3; }));
        const bool one = QLatin1String(c.route) == QLatin1String("Obriši");
        if (one)
            clickRow(ctl::Email, 1);
        const std::string moved = one ? mails.cell("EM:ID").toStdString() : ids[1];
        const auto moveOut = [&, moved] {
            EXPECT_EQ(otherProgramRuns("UPDATE EMAIL SET INBOXID = " + inbox + " WHERE ID = " + moved), "");
        };
        if (QLatin1String(c.when) == QLatin1String("question"))
            asked->meanwhile = moveOut;
        else
            server.beforeAnswering(QString::fromLatin1(c.when), moveOut);
        asked->clear();
        if (one) {
            asked->queueButton(vrt::BUTTON_YES);
            command(2006);
        } else {
            ASSERT_TRUE(chooseEntry(panes->menus().menu(Popup::MailFolders), QStringLiteral("Isprazni direktorij")));
        }
        EXPECT_EQ(query("SELECT INBOXID FROM EMAIL WHERE ID = " + moved), std::vector<std::string>{inbox});
        EXPECT_TRUE(QFile::exists(body[moved]));
        EXPECT_EQ(server.held().contains(uidl[moved]), c.serverCopyStays) << server.commands().join('|').toStdString();
        for (const std::string& id : ids) {
            if (id == moved)
                continue;
            // The others go when they were chosen: all of them when the folder is emptied.
            EXPECT_EQ(query("SELECT COUNT(*) FROM EMAIL WHERE ID = " + id)[0], one ? "1" : "0") << id;
            EXPECT_EQ(QFile::exists(body[id]), one) << id;
            EXPECT_EQ(server.held().contains(uidl[id]), one) << id;
        }
        EXPECT_TRUE(waitFor([&] { return mails.rowCount() == (one ? 2 : 0); }));
    }
}

// Back on the tasks page with nothing changed, the window commits nothing: while another
// program holds a write on the database the switch neither waits for it nor asks about it.
TEST_F(AssembledWindow, ThePageOfTasksWithNothingChangedWritesNothing)
{
    open();
    showPage(3);
    OrganiserList& categories = list(ctl::TaskCategory);
    ASSERT_TRUE(waitFor([&] { return categories.rowCount() > 1; }));
    showPage(2);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "another program holds a write" : "nothing else");
        std::optional<testsupport::LockHolder> holder;
        if (held) {
            holder.emplace(QString::fromStdString(vrt::odbc::databaseOf(GLO::OWNER)), m_folder->file(QStringLiteral("release")));
            ASSERT_TRUE(holder->ready());
        }
        const std::string changes = one("SELECT total_changes()");
        presenter().clear();
        showPage(3);
        showPage(2);
        holder.reset();
        EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
        EXPECT_EQ(one("SELECT total_changes()"), changes) << "nothing written";
    }
}

// Deleting for good on a server that takes the connection and never answers: the window
// keeps turning its loop while the server is asked, a progress lets the user cancel, a session
// end ends the exchange at once, and a server silent past the bound is told in the user's
// language. A cancel or a session end deletes nothing and says nothing.
TEST_F(AssembledWindow, DeletingForGoodOnASilentServerKeepsTheWindowAndCanBeCancelled)
{
    testsupport::SilentServer server;
    ASSERT_NE(server.port(), 0);
    const ServerAccount on = openOnServer(server.port());
    ASSERT_GT(on.deletedRow, 0) << "the mail page shows its list, the tree Deleted";
    OrganiserList& mails = list(ctl::Email);
    const std::string inbox = std::to_string(sample.inboxId);
    const std::string &account = on.account, &deleted = on.deleted;
    // Only these two mails are in Deleted.
    query("UPDATE EMAIL SET INBOXID = " + inbox + " WHERE INBOXID = " + deleted);
    const std::vector<std::string> ids = query("SELECT ID FROM EMAIL WHERE INBOXID = " + inbox + " ORDER BY ID LIMIT 2");
    ASSERT_EQ(ids.size(), 2u);
    for (size_t i = 0; i < ids.size(); ++i)
        query("UPDATE EMAIL SET INBOXID = " + deleted + ", MESSAGEID = '"
              + controls::storedMessageId(std::stoi(account), QStringLiteral("tihi-%1").arg(i)).toStdString() + "' WHERE ID = " + ids[i]);
    const auto inDeleted = [&] { return std::stoi(one("SELECT COUNT(*) FROM EMAIL WHERE INBOXID = " + deleted)); };
    panes->selectTreeRow(tree::MailFolders, on.deletedRow);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() == 2; }));
    vrt::IniFile ini(m_folder->file(QStringLiteral("Standard.ini")));
    const auto restoreStall = qScopeGuard([&] { ini.put(QStringLiteral("Email"), QStringLiteral("Stall"), QString()); });
    // A session end reaches the frame as velmora's run of it routes it.
    vrt::installTerminationHandler([this] {
        if (frame)
            frame->endSession();
    });
    const auto uninstall = qScopeGuard([] { vrt::installTerminationHandler({}); });

    enum class End { Silence, Cancel, SessionEnd };
    struct Case {
        const char* name;
        End end;
        bool english;
        const char* said; // the reason under each mail kept; none: nothing said
    };
    const Case cases[] = {
        {"silent past the bound", End::Silence, false, "Poslužitelj 1 s nije ništa poslao."},
        {"silent past the bound, in English", End::Silence, true, "The server sent nothing for 1 s."},
        {"cancelled", End::Cancel, false, nullptr},
        {"a session end", End::SessionEnd, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testsupport::ScopedEnglish> english;
        if (c.english) {
            english.emplace();
            VelmoraDll::refreshTranslationIfChanged();
        }
        // A silence past a second ends the exchange by itself; otherwise the user or the session does.
        ASSERT_TRUE(ini.put(QStringLiteral("Email"), QStringLiteral("Stall"), c.end == End::Silence ? QStringLiteral("1") : QStringLiteral("60")));
        const int connectionsBefore = server.connections();
        const QString title = VelmoraDll::translator().QVSTR(QStringLiteral("Progress..."));
        testsupport::ProgressWatch progress(title, VelmoraDll::translator().QVSTR(QStringLiteral("Cancel")), c.end == End::Cancel);
        // The window's own loop turns while the server is asked.
        int turns = 0;
        bool signalled = false;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            ++turns;
            if (c.end == End::SessionEnd && !signalled && progress.visibleNow() && server.connections() > connectionsBefore) {
                signalled = true;
                ::raise(SIGTERM);
            }
        });
        beat.start(10);
        presenter().clear();
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(chooseEntry(panes->menus().menu(Popup::MailFolders), QStringLiteral("Isprazni direktorij")));
        beat.stop();
        if (c.end == End::SessionEnd) {
            EXPECT_TRUE(signalled);
            EXPECT_TRUE(vrt::terminationRequested());
        }
        EXPECT_GT(server.connections(), connectionsBefore) << "the server was asked";
        EXPECT_GT(turns, 10) << "the window's loop turned while the server was asked";
        EXPECT_LT(took.elapsed(), 20000) << "a cancel or a session end does not wait out the server";
        EXPECT_TRUE(progress.shown) << "a progress with its cancel button";
        EXPECT_FALSE(progress.visibleNow()) << "the progress goes with the exchange";
        EXPECT_EQ(inDeleted(), 2) << "nothing deleted";
        const QStringList said = messages();
        if (!c.said) {
            EXPECT_TRUE(said.isEmpty()) << said.join(QStringLiteral(" | ")).toStdString();
            continue;
        }
        // Both mails were kept for the one reason: one box names them.
        ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
        for (const QString& text : said) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.said))) << text.toStdString();
            EXPECT_EQ(text.contains(QStringLiteral("The server was silent")), false) << text.toStdString();
        }
    }
}

// Emptying Deleted of an account another program deleted meanwhile: every mail stays, and the
// reason is told once, in a sentence of the user's language, not once for each mail.
TEST_F(AssembledWindow, EmptyingDeletedOfAnAccountDeletedMeanwhileTellsItOnce)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 0; }));
    const std::string inbox = std::to_string(sample.inboxId);
    const std::string account = one("SELECT ACCOUNTID FROM Inbox WHERE ID = " + inbox);
    const std::string deleted = one("SELECT ID FROM Inbox WHERE ENNAZIV = 'xDeleted_1' AND ACCOUNTID = " + account);
    query("UPDATE EMAIL SET INBOXID = " + inbox + " WHERE INBOXID = " + deleted);
    const std::vector<std::string> ids = query("SELECT ID FROM EMAIL WHERE INBOXID = " + inbox + " ORDER BY ID LIMIT 3");
    ASSERT_EQ(ids.size(), 3u);
    for (size_t i = 0; i < ids.size(); ++i)
        query("UPDATE EMAIL SET INBOXID = " + deleted + ", MESSAGEID = '"
              + controls::storedMessageId(std::stoi(account), QStringLiteral("gone-%1").arg(i)).toStdString() + "' WHERE ID = " + ids[i]);
    const VelmoraDll::TreeQueue& folders = VelmoraDll::InboxQ();
    int position = 0;
    while (position < int(folders.size()) && std::to_string(folders[size_t(position)].ID) != deleted)
        ++position;
    ASSERT_LT(position, int(folders.size()));
    panes->selectTreeRow(tree::MailFolders, position + 1);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() == 3; }));
    EXPECT_EQ(otherProgramRuns("DELETE FROM Accounts WHERE ID = " + account), "");

    presenter().clear();
    ASSERT_TRUE(chooseEntry(panes->menus().menu(Popup::MailFolders), QStringLiteral("Isprazni direktorij")));
    EXPECT_EQ(presenter().texts(),
              QStringList{QString::fromUtf8("Emailovi koji nisu obrisani: 3\n\nDrugi program ili korisnik je u međuvremenu obrisao ovaj zapis.")});
    EXPECT_EQ(one("SELECT COUNT(*) FROM EMAIL WHERE INBOXID = " + deleted), "3") << "every mail stays";
}

TEST_F(AssembledWindow, TheFolderMenuMakesRenamesAndDeletesTheUsersOwnFolder)
{
    open();
    showPage(2);
    OrganiserList& mails = list(ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 0; }));
    QTreeView* tree = panes->tree(tree::MailFolders);
    const auto shownFolder = [&] { return panes->treeRowId(tree::MailFolders); };
    const auto shownName = [&] { return tree->currentIndex().data().toString(); };
    const auto menuEntry = [&](const char* text) {
        presenter().clear();
        EXPECT_TRUE(chooseEntry(panes->menus().menu(Popup::MailFolders), QString::fromUtf8(text))) << text;
        QApplication::processEvents();
    };
    // The form answers as the user does.
    QString name;
    testsupport::ScopedDialogRunner runner([&name](QDialog& d) {
        if (auto* u = qobject_cast<vrt::UpdateDialog*>(&d)) {
            if (!name.isNull())
                u->entry("NAZIV")->setText(name);
            // With VELMORA_SCREENSHOT_DIR set, the form is pictured as the user sees it.
            if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR"); !out.isEmpty()) {
                u->show();
                QApplication::processEvents();
                u->grab().save(out + QStringLiteral("/mail-folder-form-%1.png").arg(u->titleLabel()->text().section(' ', 0, 0)));
            }
            u->okButton()->click();
        }
        return d.result();
    });
    ASSERT_EQ(shownFolder(), sample.inboxId) << "the mail page opens on the inbox";

    name = QStringLiteral("Projekti");
    menuEntry("Novi poddirektorij");
    const long made = std::stol(one("SELECT MAX(ID) FROM Inbox"));
    EXPECT_EQ(one("SELECT TATAID || '|' || COALESCE(ENNAZIV, '') FROM Inbox WHERE ID = " + std::to_string(made)),
              std::to_string(sample.inboxId) + "|");
    EXPECT_EQ(shownFolder(), made) << "the tree shows the new folder";
    EXPECT_EQ(shownName(), QStringLiteral("Projekti"));
    EXPECT_TRUE(waitFor([&] { return mails.rowCount() == 0; }));

    name = QStringLiteral("Posao");
    menuEntry("Izmjena");
    EXPECT_EQ(one("SELECT NAZIV FROM Inbox WHERE ID = " + std::to_string(made)), "Posao");
    EXPECT_EQ(shownFolder(), made);
    EXPECT_EQ(shownName(), QStringLiteral("Posao"));

    // Sent copies moved in: no server to ask.
    query("UPDATE EMAIL SET INBOXID = " + std::to_string(made) + " WHERE ID IN (SELECT ID FROM EMAIL WHERE INBOXID = "
          + std::to_string(sample.inboxId) + " LIMIT 2)");
    query("UPDATE EMAIL SET MESSAGEID = '2026121103' || ID WHERE INBOXID = " + std::to_string(made));
    const int before = count("EMAIL");
    name = QString();
    menuEntry("Brisanje");
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(one("SELECT COUNT(*) FROM Inbox WHERE ID = " + std::to_string(made)), "0");
    EXPECT_EQ(count("EMAIL"), before - 2);
    EXPECT_EQ(shownFolder(), sample.inboxId) << "back on the folder it hung from";
    EXPECT_TRUE(waitFor([&] { return mails.rowCount() > 0; }));
}

TEST_F(AssembledWindow, TheTaskPrintGetsTheSelectedTaskAndTheCategoryFiltersTheTasks)
{
    open();
    showPage(3);
    OrganiserList& categories = list(ctl::TaskCategory);
    OrganiserList& tasks = list(ctl::Zadaci);
    ASSERT_TRUE(waitFor([&] { return categories.rowCount() > 1; }));
    bool sawAll = false;
    for (int r = 0; r < categories.rowCount(); ++r) {
        categories.select(r);
        const QString id = categories.cell("CALC:ID");
        // "*** Sve kategorije ***" stands for every category.
        const bool all = categories.cell("CALC:ORDER") == QStringLiteral("999999");
        sawAll = sawAll || all;
        const std::string expected = one("SELECT COUNT(*) FROM CAL_CalendarEvents"
                                         + (all ? std::string() : " WHERE LABELID = " + id.toStdString()));
        ASSERT_TRUE(waitFor([&] { return std::to_string(tasks.rowCount()) == expected; })) << "category " << id.toStdString();
        for (int t = 0; t < tasks.rowCount() && !all; ++t)
            EXPECT_EQ(tasks.cell("CAL:LABELID", t), id);
    }
    EXPECT_TRUE(sawAll);
    // Done tasks are struck through.
    for (int r = 0; r < categories.rowCount() && tasks.rowCount() == 0; ++r)
        categories.select(r);
    ASSERT_GT(tasks.rowCount(), 0);
    const int done = row(tasks, "CAL:STATUS", "2");
    if (done >= 0) {
        EXPECT_TRUE(tasks.model().data(tasks.model().index(done, 6), Qt::FontRole).value<QFont>().strikeOut());
    }

    // Print: with a task selected its report is made.
    tasks.select(0);
    presenter().clear();
    command(3007);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
}

// A drag from the very border of "Šalje" widens "Šalje": the hidden "Prima" after it (the
// sent folder's column) is never opened by it, and after a restart neither column has the
// other's width.
TEST_F(AssembledWindow, ADragOnAColumnsBorderNeverOpensTheHiddenColumnBehindIt)
{
    const auto openMail = [&] {
        open();
        showPage(2);
        ASSERT_TRUE(waitFor([&] { return list(ctl::Email).rowCount() > 0; }));
    };
    openMail();
    const int sender = list(ctl::Email).def().columnOf("EM:SENDER");
    const int to = list(ctl::Email).def().columnOf("EM:TOO");
    ASSERT_EQ(to, sender + 1);
    QHeaderView* header = panes->view(ctl::Email)->horizontalHeader();
    ASSERT_TRUE(header->isSectionHidden(to));
    const int before = header->sectionSize(sender);
    const int border = header->sectionViewportPosition(sender) + before;
    const auto mouse = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPoint at(x, header->height() / 2);
        QMouseEvent e(type, at, header->viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &e);
    };
    mouse(QEvent::MouseMove, border, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, border, Qt::LeftButton);
    mouse(QEvent::MouseMove, border + 20, Qt::LeftButton);
    mouse(QEvent::MouseMove, border + 40, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, border + 40, Qt::NoButton);
    EXPECT_EQ(header->sectionSize(sender), before + 40);
    EXPECT_TRUE(header->isSectionHidden(to));
    EXPECT_EQ(header->sectionSize(to), 0);

    window.reset();
    clearTreeQueues();
    openMail();
    header = panes->view(ctl::Email)->horizontalHeader();
    EXPECT_EQ(header->sectionSize(sender), before + 40);
    EXPECT_TRUE(header->isSectionHidden(to));
}

// The mail list sorted by its sender column shows the mark of it after another folder is
// chosen and after a restart, as the list stays sorted by it.
TEST_F(AssembledWindow, TheSenderColumnsSortMarkStaysWithItsSort)
{
    const auto openOnMail = [&] {
        open();
        showPage(2);
        ASSERT_TRUE(waitFor([&] { return list(ctl::Email).rowCount() > 0; }));
    };
    openOnMail();
    const int sender = list(ctl::Email).def().columnOf("EM:SENDER");
    const auto heading = [&] { return panes->view(ctl::Email)->horizontalHeader()->model()->headerData(sender, Qt::Horizontal).toString(); };
    QHeaderView* header = panes->view(ctl::Email)->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(sender) + 5, 5));
    WAIT_TRUE(heading().endsWith(QLatin1String("[+]"))) << heading().toStdString();
    const QString order = list(ctl::Email).source().orderText();
    const auto folders = static_cast<VelmoraDll::TreeQueueModel*>(panes->tree(organiser::tree::MailFolders)->model())->queue();
    const qlonglong inbox = panes->treeRowId(organiser::tree::MailFolders);
    for (size_t i = 0; i < folders.size(); ++i)
        if (folders[i].ID != inbox) {
            panes->selectTreeRow(organiser::tree::MailFolders, int(i) + 1);
            break;
        }
    WAIT_TRUE(panes->treeRowId(organiser::tree::MailFolders) != inbox);
    EXPECT_EQ(list(ctl::Email).source().orderText(), order);
    EXPECT_TRUE(heading().endsWith(QLatin1String("[+]"))) << "another folder: " << heading().toStdString();
    window.reset();
    clearTreeQueues();
    openOnMail();
    EXPECT_EQ(list(ctl::Email).source().orderText(), order) << "the sort is kept";
    EXPECT_TRUE(waitFor([&] { return heading().endsWith(QLatin1String("[+]")); })) << "after a restart: " << heading().toStdString();
}

// A screen reader reads a sorted column's heading as its text: the header draws the sort
// mark as an arrow, and "[-]" is no word.
TEST_F(AssembledWindow, ASortedColumnsAccessibleNameIsItsHeadingAlone)
{
    open();
    showPage(2);
    ASSERT_TRUE(waitFor([&] { return list(ctl::Email).rowCount() > 0; }));
    OrganiserListView* mailView = panes->view(ctl::Email);
    QHeaderView* header = mailView->horizontalHeader();
    const int subject = list(ctl::Email).def().columnOf("EM:SUBJECT");
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(mailView);
    ASSERT_NE(table, nullptr);
    // The column headers' names, as a screen reader walks the table's first children.
    const auto headerNames = [&] {
        QStringList names;
        for (int i = 0; i <= header->count() + 1 && i < table->childCount(); ++i)
            if (QAccessibleInterface* child = table->child(i); child && child->role() == QAccessible::ColumnHeader)
                names << child->text(QAccessible::Name);
        return names;
    };
    for (const char* mark : {"[+]", "[-]"}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(subject) + 5, 5));
        WAIT_TRUE(header->model()->headerData(subject, Qt::Horizontal).toString().endsWith(QLatin1String(mark)))
            << header->model()->headerData(subject, Qt::Horizontal).toString().toStdString();
        const QString heading = header->model()->headerData(subject, Qt::Horizontal).toString().chopped(3);
        const QStringList names = headerNames();
        EXPECT_TRUE(names.contains(heading)) << mark << ": " << names.join('|').toStdString();
        EXPECT_FALSE(names.join('|').contains(QLatin1Char('['))) << mark << ": " << names.join('|').toStdString();
    }
}

TEST_F(AssembledWindow, InEnglishNoCroatianTextInMenusAndHeaders)
{
    const testsupport::ScopedEnglish inEnglish;
    open();
    // Every page, so the pages composed after the start are checked too.
    for (int page : {1, 3, 4, 5, 6, 7, 8, 2})
        showPage(page);
    ASSERT_TRUE(waitFor([&] { return list(ctl::Email).rowCount() > 0; }));
    // Sorted by a header click, the header keeps its language.
    OrganiserListView* mailView = panes->view(ctl::Email);
    QTest::mouseClick(mailView->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(mailView->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
    QApplication::processEvents();

    const std::map<QString, QString> english = testsupport::shippedEnglish();
    const auto croatian = [&](QString text) {
        text.remove(QStringLiteral("[+]")).remove(QStringLiteral("[-]")).remove(u'&');
        text = text.trimmed();
        if (text.isEmpty())
            return false;
        static const QString letters = QStringLiteral("čćžšđČĆŽŠĐ");
        for (QChar c : text)
            if (letters.contains(c))
                return true;
        const auto it = english.find(text.toUpper());
        return it != english.end() && it->second.compare(text, Qt::CaseInsensitive) != 0;
    };
    QStringList found;
    for (Popup p : {Popup::ContactGroups, Popup::Mail, Popup::MailFolders, Popup::Calendar, Popup::FinanceCategories,
                    Popup::GanttLinks})
        for (const auto& i : panes->menus().menu(p).items())
            if (!i.separator && croatian(i.text))
                found << "menu: " + i.text;
    for (const ListDef& def : organiserLists()) {
        OrganiserList& l = list(def.control);
        for (int c = 0; c < l.model().columnCount(); ++c) {
            const QString h = l.model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            if (croatian(h))
                found << QStringLiteral("header %1: ").arg(def.control) + h;
        }
        for (const auto& i : l.browse().popup().items())
            if (!i.separator && croatian(i.text))
                found << QStringLiteral("list menu %1: ").arg(def.control) + i.text;
    }
    // What the window shows of its own: captions, buttons, tabs, the empty mail header.
    auto* mailHeader = qobject_cast<QWidget*>(window->hosted().headerPanel); // shows the mail's own words
    for (QLabel* l : window->findChildren<QLabel*>())
        if (!(mailHeader && mailHeader->isAncestorOf(l)) && croatian(l->text()))
            found << "label " + l->objectName() + ": " + l->text();
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (croatian(b->text()))
            found << "button " + b->objectName() + ": " + b->text();
        if (croatian(b->accessibleName()))
            found << "button " + b->objectName() + " named: " + b->accessibleName();
    }
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        if (croatian(g->title()))
            found << "group: " + g->title();
    for (QTabBar* t : window->findChildren<QTabBar*>())
        for (int i = 0; i < t->count(); ++i)
            if (croatian(t->tabText(i)))
                found << "tab: " + t->tabText(i);
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
    for (QLabel* l : window->findChildren<QLabel*>())
        EXPECT_FALSE(l->text().contains(QLatin1String("SenderNameAndAddress")) || l->text().contains(QLatin1String("Codejock")))
            << "no internal name: " << l->text().toStdString();
}

// The tree arrows show only their pictures: they say what they do to a screen reader and under
// the pointer, in the program's language.
TEST_F(AssembledWindow, TheTreeArrowsAreNamedInTheProgramsLanguage)
{
    struct Case {
        bool english;
        QStringList names;
    };
    const Case cases[] = {{false, {"Gore", "Dolje", "Lijevo", "Desno"}}, {true, {"Up", "Down", "Left", "Right"}}};
    QStringList held; // on the server after each round
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english ? "English" : "Croatian");
        std::optional<testsupport::ScopedEnglish> language;
        if (c.english)
            language.emplace();
        open();
        for (int page : {2, 6, 8})
            showPage(page);
        for (int first : {ctl::MailFolderArrows, ctl::CategoryArrows, ctl::ContactGroupArrows})
            for (int i = 0; i < 4; ++i) {
                auto* arrow = qobject_cast<QAbstractButton*>(window->manager().control(first + i));
                ASSERT_NE(arrow, nullptr) << first + i;
                EXPECT_TRUE(arrow->text().isEmpty());
                EXPECT_EQ(arrow->accessibleName(), c.names[i]) << first + i;
                EXPECT_EQ(arrow->toolTip(), c.names[i]) << first + i;
            }
        window.reset();
        clearTreeQueues();
    }
}

// The first layout (splitters, the task panel's fill, the overview's chart) follows the first
// display itself, not the window's clock or whichever list event comes first.
TEST_F(AssembledWindow, TheFirstLayoutFollowsTheFirstDisplay)
{
    open();
    QCoreApplication::sendPostedEvents(); // what the display posted, and no timer
    EXPECT_EQ(panes->pump().LayoutState, 2);
}

TEST_F(AssembledWindow, ThePasswordLocationIsALink)
{
    open();
    ASSERT_NE(panes->links(), nullptr);
    // The list is made when first asked for, as its page asks; the link comes with it.
    OrganiserListView* passwords = panes->view(ctl::Pass);
    const auto& items = panes->links()->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].CONTROL, passwords);
    EXPECT_EQ(items[0].COLUMN, list(ctl::Pass).def().columnOf("PAS:LOKACIJA") + 1);
    EXPECT_TRUE(items[0].HANDCURSOR);

    // The link is the selected row's location, while the mouse is over the location column.
    showPage(7);
    OrganiserList& pass = list(ctl::Pass);
    ASSERT_TRUE(waitFor([&] { return pass.rowCount() > 1; }));
    ASSERT_TRUE(pass.select(1));
    const QString location = pass.cell("PAS:LOKACIJA").trimmed();
    ASSERT_FALSE(location.isEmpty());
    const int column = items[0].COLUMN;
    const auto moveTo = [&](int row, int col) {
        const QModelIndex cell = passwords->model()->index(row, col);
        passwords->scrollTo(cell);
        QTest::mouseMove(passwords->viewport(), passwords->visualRect(cell).center());
    };
    moveTo(1, column - 1);
    EXPECT_EQ(panes->links()->GetURL(passwords, column, 2), location);
    EXPECT_EQ(passwords->viewport()->cursor().shape(), Qt::PointingHandCursor);
    moveTo(1, 0);
    EXPECT_EQ(panes->links()->GetURL(passwords, column, 2), QString()) << "not over the location column";
    EXPECT_EQ(panes->links()->GetURL(window->manager().control(ctl::Notes), column, 2), QString());
}

TEST_F(AssembledWindow, ContactGroupsHaveTheirFoldersAndTheContactMenuWrites)
{
    open();
    showPage(8);
    QTreeView* groups = panes->tree(tree::ContactGroups);
    ASSERT_TRUE(waitFor([&] { return groups->model()->rowCount() > 0; }));
    EXPECT_FALSE(groups->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QStringList entries;
    for (const auto& i : list(ctl::Kontakti).browse().popup().items())
        entries << (i.separator ? QStringLiteral("-") : i.text);
    EXPECT_EQ(entries, QStringList({"Unos", "Izmjena", "Brisanje", "-", "Email"}));
}

// A tree read again with nothing chosen (its first group or account was just made) shows a
// group or the first inbox, so a contact stored or mail received meanwhile is listed at once.
TEST_F(AssembledWindow, TreesReadAgainWithNothingChosenShowAGroupAndAnInbox)
{
    open();
    showPage(8);
    QTreeView* groups = panes->tree(tree::ContactGroups);
    ASSERT_TRUE(waitFor([&] { return groups->currentIndex().isValid(); }));
    groups->setCurrentIndex(QModelIndex());
    VelmoraDll::S_FillContactGroupTree(*window->contactGroups());
    panes->selectTreeRow(tree::ContactGroups, 0); // as the group commands show the tree again
    ASSERT_TRUE(waitFor([&] { return groups->currentIndex().row() == 0; }));
    const qlonglong first = groups->model()->index(0, 0).data(VelmoraDll::TreeQueueModel::IdRole).toLongLong();
    EXPECT_TRUE(waitFor([&] { return list(ctl::Kontakti).browse().query().rangeValue.toLongLong() == first; }));

    showPage(2);
    QTreeView* folders = panes->tree(tree::MailFolders);
    ASSERT_TRUE(waitFor([&] { return folders->currentIndex().isValid(); }));
    folders->setCurrentIndex(QModelIndex());
    VelmoraDll::S_FillInboxTree(*window->mailFolders());
    panes->selectTreeRow(tree::MailFolders, 0);
    ASSERT_TRUE(waitFor([&] { return folders->currentIndex().isValid(); }));
    auto* model = qobject_cast<VelmoraDll::TreeQueueModel*>(folders->model());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->queue()[size_t(model->position(folders->currentIndex()))].ENNAZIV, "xInbox_1");
    EXPECT_TRUE(waitFor([&] { return list(ctl::Email).rowCount() > 0; }));
}

// The mail page and the address book each choose a row of their tree the first time they are
// shown (the folders' second, the first group) and read the list beside it; shown again, they
// keep the row the user chose, read its list again and give the keyboard to the mail list and
// to the group tree.
TEST_F(AssembledWindow, TheMailAndAddressPagesChooseTheirRowOnceAndThenTakeTheKeyboard)
{
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Case {
        int page, tree, firstRow, keyboard, list, elsewhere;
    };
    for (const Case& c : {Case{2, tree::MailFolders, 2, ctl::Email, ctl::Email, tree::MailFolders},
                          Case{8, tree::ContactGroups, 1, ctl::ContactGroupTree, ctl::Kontakti, ctl::Kontakti}}) {
        SCOPED_TRACE(c.page);
        QTreeView* view = panes->tree(c.tree);
        auto* model = qobject_cast<VelmoraDll::TreeQueueModel*>(view->model());
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->rowCount(), 0) << "filled before its page was shown";
        const auto current = [&] { return view->currentIndex().isValid() ? model->position(view->currentIndex()) + 1 : 0; };
        const auto idAt = [&](int row) {
            return model->indexOfPosition(row - 1).data(VelmoraDll::TreeQueueModel::IdRole).toLongLong();
        };
        showPage(c.page);
        WAIT_EQ(current(), c.firstRow);
        WAIT_EQ(list(c.list).range().toLongLong(), idAt(c.firstRow));
        const int chosen = int(model->queue().size());
        ASSERT_NE(chosen, c.firstRow);
        view->setCurrentIndex(model->indexOfPosition(chosen - 1));
        WAIT_EQ(list(c.list).range().toLongLong(), idAt(chosen));
        // The page would give the keyboard back to where it last was.
        window->manager().control(c.elsewhere)->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(window->manager().control(c.elsewhere)->hasFocus());
        showPage(1);
        ASSERT_NE(QApplication::focusWidget(), window->manager().control(c.keyboard));
        showPage(c.page);
        WAIT_TRUE(QApplication::focusWidget() == window->manager().control(c.keyboard))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        EXPECT_EQ(current(), chosen);
        EXPECT_EQ(list(c.list).range().toLongLong(), idAt(chosen));
        WAIT_TRUE(list(c.list).rowCount() > 0);
    }
}

// A data folder whose Standard.ini cannot be written (a folder of that name) is told so once
// in the session: by the first start's work, the frame and the organiser's page writes alike.
TEST_F(AssembledWindow, SettingsThatCannotBeSavedAreToldOnce)
{
    const QString ini = m_folder->file("Standard.ini");
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkpath(ini));
    const testsupport::OnScopeExit back([&] { QDir(ini).removeRecursively(); });
    presenter().clear();
    openWindow();
    for (int page : {2, 6, 1})
        showPage(page);
    std::vector<QString> told;
    for (const auto& call : presenter().calls(QStringLiteral("message")))
        if (call.text.contains(ini))
            told.push_back(call.text);
    ASSERT_EQ(told.size(), 1u) << (told.empty() ? std::string() : told.back().toStdString());
}

// A finance command of the ribbon gives the keyboard to the list of the finance page it shows
// (or shows still, for Print and Excel): Down moves that list's row, as on the other pages.
TEST_F(AssembledWindow, AFinanceCommandGivesTheKeyboardToItsList)
{
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    showPage(6);
    struct Case {
        int command, list;
    };
    for (const Case& c : {Case{6003, ctl::UD}, Case{6004, ctl::ID}, Case{6001, ctl::Pr}, Case{6999, ctl::Pr}}) {
        SCOPED_TRACE(c.command);
        auto* tabs = frame->ribbon()->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        tabs->setFocus(Qt::MouseFocusReason); // where the click on the page's tab left it
        auto* button = frame->ribbon()->findChild<QToolButton*>(QStringLiteral("ribbonButton%1").arg(c.command));
        ASSERT_NE(button, nullptr);
        if (c.command == 6999)
            testsupport::presenter().clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget* list = window->manager().control(c.list);
        WAIT_TRUE(QApplication::focusWidget() == list)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        if (this->list(c.list).rowCount() < 2)
            continue;
        const int before = this->list(c.list).selected();
        QTest::keyClick(QApplication::focusWidget(), before + 1 < this->list(c.list).rowCount() ? Qt::Key_Down : Qt::Key_Up);
        WAIT_TRUE(this->list(c.list).selected() != before);
    }
}

// On a folder without groups the first contact's group is made in the contact form's group
// picker: the address book shows that group and the contact as soon as the form is saved,
// whether the form came from the address book's list or from a command.
TEST_F(AssembledWindow, AGroupMadeWhileStoringAContactShowsInTheAddressBook)
{
    open();
    showPage(8);
    QTreeView* groups = panes->tree(tree::ContactGroups);
    const auto type = [](QDialog& d, const QString& field, const QString& text) {
        for (auto* e : d.findChildren<QLineEdit*>())
            if (e->objectName().endsWith(field) && e->isVisibleTo(&d)) {
                e->setText(text);
                return true;
            }
        return false;
    };
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        d.show();
        QApplication::processEvents();
        if (d.objectName() == QLatin1String("F_Contact")) {
            EXPECT_TRUE(type(d, QStringLiteral("PREZIME"), QStringLiteral("Šimić")));
            vrt::FormKeys::okButton(d)->click();
        } else if (d.objectName() == QLatin1String("T_GrupaKontakti")) {
            d.findChild<QPushButton*>(QStringLiteral("?INSG"))->click();
            d.findChild<QPushButton*>(QStringLiteral("?OK"))->click();
        } else if (d.objectName() == QLatin1String("F_Grupa_Kontakti")) {
            EXPECT_TRUE(type(d, QStringLiteral("NAZIV"), QStringLiteral("Obitelj Đurić")));
            vrt::FormKeys::okButton(d)->click();
        }
        if (d.isVisible()) {
            ADD_FAILURE() << "still open: " << d.objectName().toStdString();
            d.reject();
        }
        return d.result();
    });
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the list's insert", [this] { panes->lists().ask(ctl::Kontakti, vrt::INSERT_RECORD); }},
        {"the command", [this] { window->dispatcher().InsertContact(); }},
    };
    for (const auto& [way, insert] : ways) {
        SCOPED_TRACE(way);
        query("DELETE FROM CON_Contacts");
        query("DELETE FROM CON_Group");
        VelmoraDll::S_FillContactGroupTree(*window->contactGroups());
        panes->selectTreeRow(tree::ContactGroups, 0);
        panes->lists().setContactGroup(0); // as on a folder that never had a group
        ASSERT_EQ(groups->model()->rowCount(), 0);
        insert();
        ASSERT_EQ(one("SELECT COUNT(*) FROM CON_Contacts WHERE PREZIME = 'Šimić'"), "1");
        EXPECT_TRUE(waitFor([&] { return groups->model()->rowCount() == 1 && groups->currentIndex().isValid(); }));
        EXPECT_EQ(groups->model()->index(0, 0).data().toString(), "Obitelj Đurić");
        OrganiserList& contacts = list(ctl::Kontakti);
        EXPECT_TRUE(waitFor([&] { return contacts.rowCount() == 1; }));
        EXPECT_EQ(contacts.cell("CON:PREZIME"), "Šimić");
    }
}

// The contact's own tasks and documents open their forms for the contact selected.
TEST_F(AssembledWindow, TheContactsFormsGetTheSelectedContact)
{
    open();
    std::vector<std::pair<QString, long>> opened;
    for (const char* form : {"F_Zadaci", "F_UD_Dokumenti", "F_ID_Dokumenti"})
        window->formTable()->attach(*formNamed(QString::fromLatin1(form)), [&opened, form](const FormArgs& a) {
            opened.emplace_back(QString::fromLatin1(form), a.contactId ? *a.contactId : a.partnerId);
        });
    showPage(8);
    OrganiserList& contacts = list(ctl::Kontakti);
    ASSERT_TRUE(waitFor([&] { return contacts.rowCount() > 1; }));
    ASSERT_TRUE(contacts.select(1));
    const long contact = contacts.cell("CON:ID").toLong();
    ASSERT_GT(contact, 0);
    for (int l : {ctl::PZadaci, ctl::PUD, ctl::PID})
        panes->lists().ask(l, vrt::INSERT_RECORD);
    EXPECT_EQ(opened, (std::vector<std::pair<QString, long>>{
                          {"F_Zadaci", contact}, {"F_UD_Dokumenti", contact}, {"F_ID_Dokumenti", contact}}));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(AssembledWindow, TheExcelCommandExportsTheDocumentSelectedOnItsSubTab)
{
    open();
    struct Case {
        int tab, categories, documents;
        const char* categoryName;
        QString prefix;
    };
    for (const Case& c : {Case{6004, ctl::IDK, ctl::ID, "IDK:NAZIV", {}}, Case{6003, ctl::UDK, ctl::UD, nullptr, "Ulazni_dokument_"}}) {
        SCOPED_TRACE(c.tab);
        OrganiserList& categories = list(c.categories);
        categories.reset();
        ASSERT_TRUE(categories.select(0));
        OrganiserList& documents = list(c.documents);
        ASSERT_TRUE(waitFor([&] { return documents.rowCount() > 0; }));
        presenter().clear();
        command(c.tab);
        command(6998);
        const QList<QUrl> opened = presenter().opened();
        ASSERT_EQ(opened.size(), 1) << messages().join('|').toStdString();
        EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
        const QString prefix = c.categoryName ? categories.cell(c.categoryName) + "_" : c.prefix;
        EXPECT_TRUE(opened[0].fileName().startsWith(prefix)) << opened[0].toString().toStdString();
    }
}

// The arrows beside each tree move the selected node in the database; the tree shows it in
// its new place, still selected, and so does the next start.
TEST_F(AssembledWindow, TheTreeArrowsMoveTheSelectedNodeAndTheOrderStays)
{
    const std::string root = std::to_string(sample.accountRootId);
    query("INSERT INTO Inbox (ACCOUNTID, NAZIV, ENNAZIV, TATAID, REDOSLIJED) SELECT ACCOUNTID, 'Projekti', '', ID, "
          "(SELECT MAX(REDOSLIJED) + 1 FROM Inbox) FROM Inbox WHERE ID = " + root);
    const auto idOf = [&](const char* table, const char* name) {
        return std::stol(one(std::string("SELECT ID FROM ") + table + " WHERE NAZIV = '" + name + "'"));
    };
    const auto queueOf = [&](int control) {
        return static_cast<VelmoraDll::TreeQueueModel*>(panes->tree(control)->model())->queue();
    };
    const auto positionOf = [&](int control, long id) {
        const VelmoraDll::TreeQueue q = queueOf(control);
        for (size_t i = 0; i < q.size(); ++i)
            if (q[i].ID == id)
                return int(i);
        return -1;
    };
    const auto children = [&](int control, long parent) {
        QList<long> out;
        for (const VelmoraDll::TreeRow& r : queueOf(control))
            if (r.RODITELJ == parent)
                out << r.ID;
        return out;
    };
    const auto press = [&](int control, long node, int button) {
        panes->selectTreeRow(control, positionOf(control, node) + 1);
        presenter().clear();
        auto* arrow = window->findChild<QAbstractButton*>(QStringLiteral("Button%1").arg(button));
        ASSERT_NE(arrow, nullptr);
        // A drawing the program does not have would leave the button blank.
        EXPECT_FALSE(arrow->icon().pixmap(16, 16).isNull()) << button;
        arrow->click();
    };
    const auto shownSelected = [&](int control, long node) {
        return waitFor([&] { return panes->treeRowId(control) == node; });
    };
    const long g1 = idOf("CON_Group", "Grupa 1"), g5 = idOf("CON_Group", "Grupa 5"), g7 = idOf("CON_Group", "Grupa 7");
    const QList<long> before = [&] {
        QList<long> out;
        for (const char* g : {"Grupa 3", "Grupa 5", "Grupa 7", "Grupa 9"})
            out << idOf("CON_Group", g);
        return out;
    }();
    open();

    // Contact groups: down, then in under the group above.
    showPage(8);
    ASSERT_EQ(children(tree::ContactGroups, g1), before);
    press(tree::ContactGroups, g5, 129);
    ASSERT_TRUE(waitFor([&] { return children(tree::ContactGroups, g1) == QList<long>{before[0], g7, g5, before[3]}; }));
    EXPECT_TRUE(shownSelected(tree::ContactGroups, g5));
    press(tree::ContactGroups, g5, 131);
    ASSERT_TRUE(waitFor([&] { return children(tree::ContactGroups, g7) == QList<long>{g5}; }));
    EXPECT_TRUE(shownSelected(tree::ContactGroups, g5));
    EXPECT_EQ(one("SELECT TATAID FROM CON_Group WHERE ID = " + std::to_string(g5)), std::to_string(g7));
    if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR"); !out.isEmpty()) {
        QApplication::processEvents();
        window->grab().save(out + QStringLiteral("/tree-move-contact-groups.png"));
    }

    // Mail folders: a folder of the user's own goes up, a standard folder goes down like any
    // other; none leaves its account.
    showPage(2);
    const long projects = idOf("Inbox", "Projekti");
    const QList<long> folders = children(tree::MailFolders, sample.accountRootId);
    ASSERT_EQ(folders.last(), projects);
    press(tree::MailFolders, projects, 27);
    QList<long> expected = folders;
    expected.swapItemsAt(expected.size() - 1, expected.size() - 2);
    ASSERT_TRUE(waitFor([&] { return children(tree::MailFolders, sample.accountRootId) == expected; }));
    EXPECT_TRUE(shownSelected(tree::MailFolders, projects));
    ASSERT_EQ(expected.first(), sample.inboxId);
    press(tree::MailFolders, sample.inboxId, 28);
    expected.swapItemsAt(0, 1);
    ASSERT_TRUE(waitFor([&] { return children(tree::MailFolders, sample.accountRootId) == expected; }));
    EXPECT_TRUE(shownSelected(tree::MailFolders, sample.inboxId));
    EXPECT_TRUE(messages().isEmpty());
    press(tree::MailFolders, sample.inboxId, 29);
    ASSERT_TRUE(waitFor([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Direktorij ne može izaći iz svog računa!")});
    EXPECT_EQ(children(tree::MailFolders, sample.accountRootId), expected);

    // Finance categories: a category goes down; the balance row stays.
    showPage(6);
    const long income = sample.incomeRootId, second = idOf("PrihodiRashodiKategorija", "Prihod 2"),
               third = idOf("PrihodiRashodiKategorija", "Prihod 3");
    ASSERT_TRUE(waitFor([&] { return children(tree::Categories, income).size() == 3; }));
    press(tree::Categories, second, 55);
    ASSERT_TRUE(waitFor([&] { return children(tree::Categories, income).mid(1) == QList<long>{third, second}; }));
    EXPECT_TRUE(shownSelected(tree::Categories, second));
    press(tree::Categories, queueOf(tree::Categories).back().ID, 54);
    ASSERT_TRUE(waitFor([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Ova kategorija se ne može pomicati !")});

    // The next start shows the same order.
    window.reset();
    clearTreeQueues();
    open();
    showPage(8);
    ASSERT_TRUE(waitFor([&] { return !queueOf(tree::ContactGroups).empty(); }));
    EXPECT_EQ(children(tree::ContactGroups, g1), (QList<long>{before[0], g7, before[3]}));
    EXPECT_EQ(children(tree::ContactGroups, g7), QList<long>{g5});
    showPage(2);
    ASSERT_TRUE(waitFor([&] { return !queueOf(tree::MailFolders).empty(); }));
    EXPECT_EQ(children(tree::MailFolders, sample.accountRootId), expected);
}

TEST_F(AssembledWindow, TheTreeArrowsRefuseInEnglish)
{
    const testsupport::ScopedEnglish inEnglish;
    open();
    showPage(6);
    QTreeView* categories = panes->tree(tree::Categories);
    ASSERT_TRUE(waitFor([&] { return categories->model()->rowCount() > 0; }));
    panes->selectTreeRow(tree::Categories, 1);
    ASSERT_EQ(panes->treeRowId(tree::Categories), sample.incomeRootId);
    presenter().clear();
    window->findChild<QAbstractButton*>(QStringLiteral("Button54"))->click();
    ASSERT_TRUE(waitFor([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("This category cannot be moved !")});
    if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR"); !out.isEmpty()) {
        panes->selectTreeRow(tree::Categories, 3);
        window->findChild<QAbstractButton*>(QStringLiteral("Button54"))->click();
        waitFor([&] { return panes->treeRowId(tree::Categories) != 0 && messages().size() == 1; });
        QApplication::processEvents();
        window->grab().save(out + QStringLiteral("/tree-move-finance-english.png"));
    }
}

// A tree arrow's box runs the program's timers and other windows, which may end the organiser
// window and its arrows' mover with it: nothing of either is touched after the box.
TEST_F(AssembledWindow, ATreeArrowsBoxThatEndsItsWindowTouchesNothingOfIt)
{
    const auto boxes = std::make_shared<testsupport::MeanwhilePresenter>();
    vrt::setPresenter(boxes);
    const auto restore = qScopeGuard([this] {
        query("DROP TRIGGER IF EXISTS categories_locked");
        testsupport::installScriptedPresenter();
    });
    const struct {
        const char* box;
        const char* row; // the category selected; empty: the income root
        bool locked;     // the table refuses every change
    } cases[] = {
        {"a fixed row's refusal", "", false},
        {"a failed move", "Prihod 2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        clearTreeQueues(); // as a new start of the program finds them
        openWindow();
        showPage(6);
        QTreeView* categories = panes->tree(tree::Categories);
        ASSERT_TRUE(waitFor([&] { return categories->model()->rowCount() > 0; }));
        panes->selectTreeRow(tree::Categories, *c.row ? 3 : 1);
        ASSERT_EQ(panes->treeRowId(tree::Categories),
                  *c.row ? std::stol(one(std::string("SELECT ID FROM PrihodiRashodiKategorija WHERE NAZIV = '") + c.row + "'"))
                         : sample.incomeRootId);
        if (c.locked)
            query("CREATE TRIGGER categories_locked BEFORE UPDATE ON PrihodiRashodiKategorija "
                  "BEGIN SELECT RAISE(ABORT, 'locked'); END");
        const std::vector<std::string> before = query("SELECT ID, TATAID, REDOSLIJED FROM PrihodiRashodiKategorija ORDER BY ID");
        boxes->meanwhile = [this] {
            panes = nullptr;
            window.reset();
        };
        window->findChild<QAbstractButton*>(QStringLiteral("Button54"))->click();
        ASSERT_TRUE(waitFor([&] { return !window; }));
        EXPECT_EQ(boxes->calls().size(), 1u);
        boxes->clear();
        EXPECT_EQ(query("SELECT ID, TATAID, REDOSLIJED FROM PrihodiRashodiKategorija ORDER BY ID"), before);
        query("DROP TRIGGER IF EXISTS categories_locked");
        closeWindow();
    }
}

namespace {

QColor colourAt(QWidget* top, QWidget* inside, QPoint at)
{
    const QImage shot = top->grab().toImage();
    return QColor(shot.pixel(inside->mapTo(top, at)));
}

} // namespace

// Under the skin the frame puts over the whole application, the organiser window in the frame
// and a form built on a dialog both show the theme's window colour, not the skin's.
TEST_F(AssembledWindow, UnderTheSkinTheWindowsShowTheThemesWindowColour)
{
    openWindow();
    const QColor themed(212, 208, 200), skins(0xe9, 0xee, 0xf5);
    auto* pages = qobject_cast<QStackedWidget*>(window->manager().control(ctl::MainSheet));
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(waitFor([&] { return pages->currentWidget() && pages->currentWidget()->isVisible(); }));
    QApplication::processEvents();
    // The page's margin shows what lies beneath it: the window's own fill.
    EXPECT_EQ(colourAt(frame.get(), pages->currentWidget(), QPoint(1, 1)), themed);
    EXPECT_NE(themed, skins);

    QDialog form;
    form.resize(300, 200);
    auto* entry = new QLineEdit(&form);
    entry->setGeometry(50, 50, 100, 24);
    pxp::themeLibraryWindow(&form);
    EXPECT_EQ(colourAt(&form, &form, QPoint(5, 5)), themed);
}

// The three trees give their rows one height, never below their text; the finance categories
// show their pictures whatever the data folder holds.
TEST_F(AssembledWindow, EveryTreeRowIsAsHighAsTheOthersAndItsText)
{
    open();
    struct Case {
        int page, control;
        const char* name;
    };
    const Case cases[] = {{2, tree::MailFolders, "mail folders"},
                          {6, tree::Categories, "finance categories"},
                          {8, tree::ContactGroups, "contact groups"}};
    std::set<int> heights;
    for (const Case& c : cases) {
        showPage(c.page);
        QTreeView* view = panes->tree(c.control);
        ASSERT_TRUE(waitFor([&] { return view->isVisible() && view->model()->rowCount() > 1; })) << c.name;
        view->expandAll();
        const int text = QFontMetrics(view->font()).height();
        std::vector<QModelIndex> rows;
        for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = view->indexBelow(i))
            rows.push_back(i);
        ASSERT_GT(rows.size(), 2u) << c.name;
        for (const QModelIndex& i : rows) {
            const int height = view->visualRect(i).height();
            EXPECT_GE(height, text + 2) << c.name << ": " << i.data().toString().toStdString();
            heights.insert(height);
        }
        if (c.control == tree::Categories) {
            for (size_t r = 0; r + 1 < rows.size(); ++r) { // the balance row has no picture
                EXPECT_FALSE(rows[r].data(Qt::DecorationRole).value<QIcon>().isNull()) << rows[r].data().toString().toStdString();
            }
        }
    }
    EXPECT_EQ(heights.size(), 1u) << "rows of " << heights.size() << " heights";
}

// The overview's task panel shows its heading whole in either language at the window's
// default size: the panel takes the width its heading needs.
TEST_F(AssembledWindow, TheTaskPanelHeadingIsWholeInEitherLanguage)
{
    const int language = G::QVLang;
    const std::string file = G::QVFile;
    struct Restore {
        int language;
        std::string file;
        ~Restore()
        {
            G::QVLang = language;
            G::QVFile = file;
            VelmoraDll::refreshTranslationIfChanged();
        }
    } restore{language, file};
    G::QVFile = (testsupport::binDir() + QStringLiteral("/Velmora.qvl")).toStdString();
    struct Case {
        int language;
        const char* heading;
    };
    const Case cases[] = {{1, "Zadaci - nezavršeni i u toku"}, {2, "Tasks - not done and in progress"}};
    for (const Case& c : cases) {
        G::QVLang = c.language;
        VelmoraDll::refreshTranslationIfChanged();
        open();
        showPage(1);
        auto* panel = window->findChild<organiser::TaskPanelWidget*>();
        ASSERT_NE(panel, nullptr);
        const auto headingShown = [&] {
            return !panel->panel().headers().empty() && panel->panel().headers()[0].TITLE == QString::fromUtf8(c.heading);
        };
        ASSERT_TRUE(waitFor(headingShown)) << c.heading;
        // The layout the panel paints, once the splitter has given it its width.
        ASSERT_TRUE(waitFor([&] {
            panel->refresh();
            for (const ptp::TaskPanelLayout::Row& row : panel->layout().rows)
                if (row.task == 0) {
                    const ptp::HEADERQ* h = panel->panel().header(row.header);
                    return h && QFontMetrics(panel->headerFont()).horizontalAdvance(h->TITLE) <=
                                    panel->titleRect(*h, row.rect).width();
                }
            return false;
        })) << c.heading << " cut at a panel " << panel->width() << " wide";
        window.reset();
    }
}
