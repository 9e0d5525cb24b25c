#include "procedures/organiser/window/EventChecks.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/mail/MailActions.h"
#include "procedures/organiser/window/OrganiserData.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "tests/procedures/StandInServices.h"
#include "runtime/DateTime.h"
#include "tests/procedures/OrganiserFixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include "tests/support/WaitFor.h"

using namespace organiser;

TEST_F(OrganiserListsTest, ViewsSortSelectOpenMenusAndDropMails)
{
    const SampleResult data = fill();
    ListSet lists;
    lists.setMailFolder(data.inboxId);
    OrganiserList& mail = lists.list(ctl::Email);
    OrganiserListView view(mail);
    view.resize(800, 400);
    view.show();

    // Header clicks sort through the list's SQL; the hidden columns stay out of reach.
    QHeaderView* header = view.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(3) + 5, 5));
    EXPECT_EQ(mail.source().orderText(), "+EM:SUBJECT,+EM:ID");
    EXPECT_EQ(header->model()->headerData(3, Qt::Horizontal).toString(), "Naslov[+]");
    EXPECT_EQ(header->sectionSize(6), 0);

    // The right button selects the row under it; the menu comes with the release, and
    // Shift+F10 asks for the same menu.
    QSignalSpy menus(&view, &OrganiserListView::menuRequested), pressed(&view, &OrganiserListView::rightPressed);
    const QRect third = view.visualRect(mail.model().index(2, 1));
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, third.center());
    EXPECT_EQ(mail.selected(), 2);
    EXPECT_EQ(pressed.count(), 1);
    QContextMenuEvent release(QContextMenuEvent::Mouse, third.center(), view.viewport()->mapToGlobal(third.center()));
    QCoreApplication::sendEvent(view.viewport(), &release);
    QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menus.count(), 2);
    // Selecting with the keyboard moves the list's selection.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(mail.selected(), 3);

    // A mail dropped on a folder row moves there; on the account's root row nothing moves.
    QStandardItemModel folders;
    for (long id : {data.accountRootId, data.inboxId + 1}) {
        auto* item = new QStandardItem(QString::number(id));
        item->setData(qlonglong(id));
        folders.appendRow(item);
    }
    QTreeView tree;
    tree.setModel(&folders);
    tree.resize(200, 200);
    tree.show();
    int movedTotal = 0;
    MailDropTarget target(&tree, [&](const QModelIndex& i) { return long(i.data(Qt::UserRole + 1).toLongLong()); },
                          [&](int moved) { movedTotal += moved; });
    const std::string id = mail.cell("EM:ID").toStdString();
    for (int row : {0, 1}) {
        std::unique_ptr<QMimeData> mime(emailDragData({long(std::stol(id))}));
        const QPoint at = tree.visualRect(folders.index(row, 0)).center();
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree.viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree.viewport(), &drop);
        EXPECT_EQ(query("SELECT INBOXID FROM EMAIL WHERE ID = " + id)[0],
                  std::to_string(row == 0 ? data.inboxId : data.inboxId + 1));
    }
    EXPECT_EQ(movedTotal, 1);
}


// Enter and F2 open the selected row of a list that is not edited in place (the address
// book's contacts among them); F2 on the mail list opens nothing.
TEST_F(OrganiserListsTest, EnterAndF2OpenTheSelectedRow)
{
    const SampleResult data = fill();
    ListSet lists;
    lists.setMailFolder(data.inboxId);
    lists.setContactGroup(data.firstGroupId);
    const struct {
        int control;
        Qt::Key key;
        int opened;
    } cases[] = {{ctl::Kontakti, Qt::Key_F2, 1}, {ctl::Kontakti, Qt::Key_Return, 1}, {ctl::Email, Qt::Key_F2, 0},
                 {ctl::Email, Qt::Key_Return, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + " " + std::to_string(c.key));
        OrganiserList& list = lists.list(c.control);
        OrganiserListView view(list);
        view.resize(800, 400);
        view.show();
        ASSERT_GT(list.rowCount(), 1);
        list.select(1);
        view.syncSelection();
        QSignalSpy opened(&view, &OrganiserListView::rowActivated);
        QTest::keyClick(&view, c.key);
        EXPECT_EQ(opened.count(), c.opened);
    }
}

TEST_F(OrganiserListsTest, TheWindowShowsTheListsUnderTheirNumbers)
{
    fill();
    struct SilentFrame : FrameLink {
        void notify(int, int) override {}
    } frame;
    OrganiserDeps deps;
    deps.dataFolder = m_folder->path();
    deps.frame = &frame;
    useDataLayer(deps);
    StandInServices standIns;
    OrganiserWindow window(standIns.fill(deps));
    OrganiserPanes* panes = attachPanes(window);
    EXPECT_EQ(attachPanes(window), panes);
    ASSERT_TRUE(window.open());
    panes->lists().resetAll();
    for (const ListDef& def : organiserLists()) {
        auto* view = qobject_cast<OrganiserListView*>(window.manager().control(def.control));
        ASSERT_NE(view, nullptr) << def.control;
        EXPECT_EQ(&view->list(), &panes->lists().list(def.control));
        EXPECT_NE(view->parentWidget(), &window) << def.control << " is placed in a page";
    }
    EXPECT_EQ(panes->lists().list(ctl::Notes).rowCount(), 12);
    window.shutDown();
}

// The window's widgets go after its child objects: the views of its lists, placed in a page
// or still waiting for one, must not outlive the lists they show (the sanitizer run reads
// what they touch on their way out).
TEST_F(OrganiserListsTest, TheWindowGoesWithTheViewsOfItsLists)
{
    struct SilentFrame : FrameLink {
        void notify(int, int) override {}
    } frame;
    OrganiserDeps deps;
    deps.dataFolder = m_folder->path();
    deps.frame = &frame;
    useDataLayer(deps);
    StandInServices standIns;
    std::vector<QPointer<OrganiserListView>> views;
    {
        OrganiserWindow window(standIns.fill(deps));
        OrganiserPanes* panes = attachPanes(window);
        ASSERT_TRUE(window.open());
        for (const ListDef& def : organiserLists())
            views.emplace_back(panes->view(def.control));
        window.shutDown();
    }
    for (const QPointer<OrganiserListView>& view : views)
        EXPECT_TRUE(view.isNull());
}

TEST_F(OrganiserListsTest, NotesAreEditedInTheList)
{
    fill();
    ListSet lists;
    OrganiserList& notes = lists.list(ctl::Notes);
    notes.reset();
    OrganiserListView view(notes);
    bindNotesView(lists, view);
    view.resize(800, 300);
    view.show();
    const int before = notes.rowCount();

    // Insert: a new note of today and now, its title in an editor.
    QTest::keyClick(&view, Qt::Key_Insert);
    ASSERT_EQ(notes.rowCount(), before + 1);
    const std::string id = notes.cell("NOTE:ID").toStdString();
    EXPECT_EQ(query("SELECT DATUM FROM Notes WHERE ID = " + id)[0], vrt::dayToText(vrt::today()).toStdString());
    EXPECT_NE(query("SELECT VRIJEME FROM Notes WHERE ID = " + id)[0], "NULL");

    // Title, description and remark take an editor; tag, date and time do not.
    const int title = notes.def().columnOf("NOTE:NASLOV");
    struct Case {
        const char* field;
        bool editable;
    };
    for (const Case& c : {Case{"TAGMARK", false}, Case{"NOTE:DATUM", false}, Case{"NOTE:VRIJEME", false},
                          Case{"NOTE:NASLOV", true}, Case{"NOTE:OPIS", true}, Case{"NOTE:NAPOMENA", true}}) {
        const QModelIndex i = notes.model().index(notes.selected(), notes.def().columnOf(c.field));
        EXPECT_EQ(bool(notes.model().flags(i) & Qt::ItemIsEditable), c.editable) << c.field;
    }
    ASSERT_TRUE(notes.model().setData(notes.model().index(notes.selected(), title), "Nazvati banku"));
    EXPECT_EQ(query("SELECT NASLOV FROM Notes WHERE ID = " + id)[0], "Nazvati banku");
    EXPECT_EQ(notes.cell("NOTE:ID").toStdString(), id) << "the edited note stays selected";

    // Typing: Tab after the title goes on to the description, and what is typed there is kept.
    const int description = notes.def().columnOf("NOTE:OPIS");
    auto openEditor = [&view]() -> QLineEdit* {
        for (QLineEdit* e : view.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    const QPoint titleCell = view.visualRect(notes.model().index(notes.selected(), title)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, titleCell);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, titleCell);
    WAIT_TRUE(openEditor());
    QLineEdit* editor = openEditor();
    editor->selectAll();
    QTest::keyClicks(editor, "Banka");
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    WAIT_EQ(view.currentIndex().column(), description);
    WAIT_TRUE(openEditor() && openEditor() != editor);
    editor = openEditor();
    QTest::keyClicks(editor, "prije podne");
    QTest::keyClick(editor, Qt::Key_Return);
    WAIT_EQ(query("SELECT OPIS FROM Notes WHERE ID = " + id)[0], "prije podne");
    EXPECT_EQ(query("SELECT NASLOV FROM Notes WHERE ID = " + id)[0], "Banka");
    EXPECT_EQ(notes.cell("NOTE:OPIS").toStdString(), "prije podne") << "the list shows what was typed";
    EXPECT_EQ(notes.cell("NOTE:ID").toStdString(), id);

    // Delete asks first: No keeps the note, Yes deletes it.
    testsupport::presenter().clear();
    testsupport::presenter().queueButton(vrt::BUTTON_NO);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(notes.rowCount(), before + 1);
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(notes.rowCount(), before);
    EXPECT_EQ(query("SELECT COUNT(*) FROM Notes WHERE ID = " + id)[0], "0");
    EXPECT_EQ(testsupport::presenter().calls().size(), 2u);
    testsupport::presenter().clear();

    // The password list links only its location column.
    OrganiserList& pass = lists.list(ctl::Pass);
    lists.list(ctl::PKat).reset();
    ASSERT_TRUE(lists.list(ctl::PKat).select(0));
    ASSERT_TRUE(pass.select(0));
    const int location = pass.def().columnOf("PAS:LOKACIJA");
    EXPECT_EQ(lists.passwordLink(location), pass.cell("PAS:LOKACIJA"));
    EXPECT_TRUE(lists.passwordLink(location).startsWith("https://"));
    EXPECT_TRUE(lists.passwordLink(0).isEmpty());
}

// Every header stands over the start of its column's texts (the end, for a right-aligned
// one): the outgoing documents' "Napomena", 1020 pixels wide, shows its header where the
// column begins, not centred out of sight.
TEST_F(OrganiserListsTest, HeadersStandWhereTheirColumnsTextsBegin)
{
    fill();
    ListSet lists;
    for (const ListDef& def : organiserLists())
        for (size_t c = 0; c < def.columns.size(); ++c) {
            SCOPED_TRACE(std::to_string(def.control) + " column " + std::to_string(c));
            const int expected = def.columns[c].right ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
            EXPECT_EQ(lists.list(def.control).model().headerData(int(c), Qt::Horizontal, Qt::TextAlignmentRole).toInt(), expected);
        }
}

// A column the list keeps at its width does not follow a drag of its header's edge; its
// neighbours do.
TEST_F(OrganiserListsTest, ColumnsKeptAtTheirWidthDoNotFollowADrag)
{
    fill();
    ListSet lists;
    struct Case {
        int control;
        const char* field;
        bool resizable;
    };
    for (const Case& c : {Case{ctl::Pr, "PR:NAPOMENA", false}, Case{ctl::Pr, "PR:NAZIV", true},
                          Case{ctl::Kontakti, "CON:NAPOMENA", false}, Case{ctl::Kontakti, "CON:EMAIL", true},
                          Case{ctl::Zadaci, "CAL:STARTDATETIME_DATE", false}, Case{ctl::Zadaci, "CAL:SUBJECT", true},
                          Case{ctl::PZadaci, "CAL:IMPORTANCELEVEL", false}, Case{ctl::ID, "CON:ID", false},
                          Case{ctl::UDK, "UDK:NAZIV", false}, Case{ctl::PKat, "PASK:NAZIV", false},
                          Case{ctl::PID, "ID:NAPOMENA", false}, Case{ctl::PID, "ID:BROJDOKUMENTA", true}}) {
        SCOPED_TRACE(std::string(c.field) + " of list " + std::to_string(c.control));
        OrganiserListView view(lists.list(c.control));
        view.resize(3000, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QHeaderView* header = view.horizontalHeader();
        const int column = view.list().def().columnOf(QLatin1String(c.field));
        ASSERT_GE(column, 0);
        header->setStretchLastSection(false);
        const int before = header->sectionSize(column);
        const int edge = header->sectionViewportPosition(column) + before - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(header->viewport(), QPoint(edge + 10 * step, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
        if (c.resizable)
            EXPECT_GT(header->sectionSize(column), before);
        else
            EXPECT_EQ(header->sectionSize(column), before);
    }
}

// The mail list as wide as its pane on a 1600-pixel screen, and wider: every column's header
// and the whole date and time and size of each mail show, in the bold of unread mail too; the subject
// gives way where the room is short and has its own width back where it is not.
TEST_F(OrganiserListsTest, TheMailListShowsEveryHeaderAndWholeTimesAtItsPanesWidth)
{
    const SampleResult data = fill();
    ListSet lists;
    lists.setMailFolder(data.inboxId);
    OrganiserList& mail = lists.list(ctl::Email);
    OrganiserListView view(mail);
    view.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return mail.rowCount() > 0; }));
    QHeaderView* header = view.horizontalHeader();
    const int subject = mail.def().columnOf("EM:SUBJECT"), time = mail.def().columnOf("LC:VRIJEME"),
              size = mail.def().columnOf("EM:SIZE_DECIMAL");
    ASSERT_GE(subject, 0);
    ASSERT_GE(time, 0);
    ASSERT_GE(size, 0);
    const int ownSubject = VelmoraDll::dialogUnitsToPixels(header, mail.def().columns[size_t(subject)].width);
    for (const int width : {627, 1000}) {
        SCOPED_TRACE(width);
        view.resize(width, 400);
        ASSERT_TRUE(testsupport::waitFor([&] { return view.width() == width && header->width() < width; }));
        QApplication::processEvents();
        int shown = 0;
        for (int s = 0; s < header->count(); ++s) {
            if (header->isSectionHidden(s) || header->sectionSize(s) == 0)
                continue;
            ++shown;
            const QString caption = header->model()->headerData(s, Qt::Horizontal).toString();
            SCOPED_TRACE(caption.toStdString());
            EXPECT_GE(header->sectionViewportPosition(s), 0);
            EXPECT_LE(header->sectionViewportPosition(s) + header->sectionSize(s), header->width()) << "out of view";
            EXPECT_LE(header->fontMetrics().horizontalAdvance(caption), header->sectionSize(s)) << "the header is cut";
        }
        EXPECT_EQ(shown, 4);
        EXPECT_EQ(header->sectionSize(subject) == ownSubject, width == 1000) << header->sectionSize(subject);
        for (int r = 0; r < std::min(30, view.model()->rowCount()); ++r)
            for (const int column : {time, size}) {
                const QModelIndex cell = view.model()->index(r, column);
                const QVariant font = cell.data(Qt::FontRole);
                QFont bold = font.isValid() ? font.value<QFont>() : view.font();
                bold.setBold(true);
                const QString text = cell.data().toString();
                EXPECT_LE(QFontMetrics(bold).horizontalAdvance(text) + 8, header->sectionSize(column)) << text.toStdString();
            }
    }
}
