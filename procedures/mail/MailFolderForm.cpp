#include "procedures/mail/MailFolderForm.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "controls/Images.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/TreeTableSources.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/common/Shorthand.h"
#include "procedures/mail/MailDelete.h"
#include "procedures/mail/MailFolderTree.h"
#include "procedures/mail/MailReport.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/window/ProcedureTables.h"
#include "runtime/Dialogs.h"
#include "runtime/ErrorClass.h"
#include "runtime/Odbc.h"
#include "runtime/SqlFilter.h"
#include "runtime/StepFault.h"
#include "runtime/UpdateDialog.h"
#include "runtime/UpdateForm.h"
#include "services/Quilvo.h"
#include "chrome/WindowPainter.h"

namespace organiser {

namespace {

using shorthand::tx;
using shorthand::q;
using shorthand::table;
using shorthand::connection;

const QString kStandard = QStringLiteral("Standardni direktorij se ne može mijenjati ili brisati!");
const QString kHasSubfolders = QStringLiteral("Direktorij ima poddirektorije i ne može biti obrisan!");

// Whether a row of `t` hangs from folder `id` by `column`; unknown counts as yes, which keeps the folder.
bool anyIn(Tbl t, const char* column, long id)
{
    vrt::odbc::Statement s(connection());
    if (!s.prepare("SELECT 1 FROM " + table(t) + " WHERE \"" + column + "\" = ? LIMIT 1"))
        return true;
    s.bindInt(1, id);
    return !s.execute() || s.fetch();
}

bool hasSubfolders(long id) { return anyIn(Tbl::Inbox, "TATAID", id); }

// The form edits the Inbox buffer; its delete takes the folder's mail along for good.
class FolderTarget : public vrt::FormTarget {
public:
    FolderTarget(vrt::FileManager& file, QString dataFolder) : m_file(file), m_dataFolder(std::move(dataFolder)) {}
    bool primed() const override { return m_file.HasReservedRow(); }
    vrt::FileManager* rowFile() const override { return &m_file; }
    bool prime() override { return m_file.PrimeRecord() == 0; }
    bool save() override
    {
        // A folder without a name would show as a blank line in the tree.
        if (q(INB().NAZIV).trimmed().isEmpty()) {
            vrt::message(tx(QStringLiteral("Upišite naziv direktorija!")), QStringLiteral("Info"), vrt::Icon::Exclamation);
            return refusedItself();
        }
        return written(m_file.TryUpdate()); // a refusal the form tells
    }
    bool remove() override
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QStringList why = deleteMailFolder(INB().ID, m_dataFolder, &m_shown);
        QApplication::restoreOverrideCursor();
        for (const QString& text : why)
            vrt::message(text, QStringLiteral("Info"), vrt::Icon::Exclamation);
        // A subfolder or a mail added meanwhile ends the form, as any guarded delete does;
        // every refusal was told above.
        const bool added = why.size() == 1 && (why[0] == tx(kHasSubfolders) || why[0] == tx(vrt::recordsAddedText()));
        return written(why.isEmpty() ? vrt::NoError : added ? vrt::DeleteGuardedError : vrt::DriverError, true);
    }
    bool cancelAutoInc() override { return m_file.CancelAutoInc(&Relate(Tbl::Inbox)) == 0; }
    QString lastError() const override { return m_file.ErrorText(); }
    QString fileName() const override { return QString::fromStdString(m_file.FILENAMEVALUE); }
    // The mails the delete form counts: only these go with the folder.
    void show(std::vector<long> mails) { m_shown = std::move(mails); }
    std::size_t shown() const { return m_shown.size(); }

private:
    vrt::FileManager& m_file;
    QString m_dataFolder;
    std::vector<long> m_shown;
};

} // namespace

int F_Inbox(long parent, std::optional<long> account, const QString& dataFolder, QWidget* owner)
{
    const int request = GLOBALREQUEST;
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    vrt::FileManager& f = Access(Tbl::Inbox);
    if (!f.Opened())
        f.Open();
    if (request == vrt::INSERT_RECORD) {
        INB().TATAID = int32_t(parent);
        if (account)
            INB().ACCOUNTID = int32_t(*account);
        INB().ENNAZIV.clear(); // a folder made here is always the user's own
    }
    FolderTarget target(f, dataFolder);
    vrt::UpdateFormController controller(target, request, QStringLiteral("F_Inbox"), tx);
    controller.setErrors(corvalde::ThreadManagersErrors());
    controller.setFields({{QStringLiteral("NAZIV"), tx(QStringLiteral("Naziv:")), [] { return q(INB().NAZIV); },
                           [](const QString& v) { INB().NAZIV = v.left(254).toStdString(); }},
                          {QStringLiteral("NAPOMENA"), tx(QStringLiteral("Napomena:")), [] { return q(INB().NAPOMENA); },
                           [](const QString& v) { INB().NAPOMENA = v.left(7999).toStdString(); }}});
    vrt::UpdateDialog dialog(controller, tx(QStringLiteral("Inbox")), owner);
    dialog.setObjectName(QStringLiteral("F_Inbox"));
    dialog.setWindowIcon(controls::imageIcon(dataFolder, QStringLiteral("dudes.ico")));
    dialog.setCancelText(tx(QStringLiteral("Prekid")));
    dialog.entry(QStringLiteral("NAZIV"))->setMaxLength(254);
    dialog.entry(QStringLiteral("NAPOMENA"))->setMaxLength(7999);
    // The delete window is the confirmation: it says what goes with the folder.
    if (request == vrt::DELETE_RECORD) {
        target.show(mailsOfFolder(INB().ID));
        dialog.actionLabel()->setText(tx(QStringLiteral("S direktorijem se nepovratno brišu i njegovi emailovi:"))
                                      + QLatin1Char(' ') + QString::number(target.shown()));
    } else
        dialog.actionLabel()->hide(); // the title says what the form does
    pxp::themeLibraryWindow(&dialog);
    const int response = dialog.run();
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

QStringList deleteMailFolder(long id, const QString& dataFolder, const std::vector<long>* shown)
{
    vrt::FileManager& f = Access(Tbl::AInbox);
    f.clearBuffer();
    INBA().ID = int32_t(id);
    if (const int rc = f.TryFetch(INBA.IDKey))
        return {QStringLiteral("W_First Get Ainbox (3):") + QString::number(id) + QStringLiteral(" : ") + QString::number(rc)
                + QStringLiteral(" : ") + f.ErrorText()};
    if (!q(INBA().ENNAZIV).trimmed().isEmpty())
        return {tx(kStandard)};
    if (hasSubfolders(id))
        return {tx(kHasSubfolders)};
    const long account = INBA().ACCOUNTID;
    std::vector<long> mails = mailsOfFolder(id);
    if (shown) {
        // Stored by another program since the user was told what goes: the server is not
        // asked, nothing goes.
        std::vector<long> told = *shown;
        std::sort(told.begin(), told.end());
        for (long mail : mails)
            if (!std::binary_search(told.begin(), told.end(), mail))
                return {tx(vrt::recordsAddedText())};
    }
    bool subfolders = false;
    bool added = false;
    // The row goes only when neither a subfolder nor a mail hangs from it any more; looked at
    // again under the delete's write lock, as a mail stored after the list above stays.
    const ForGood gone = deleteMailsForGood(account, id, mails, dataFolder, [id, &subfolders, &added](QString* why) {
        vrt::odbc::Statement s(connection());
        const std::string inbox = table(Tbl::Inbox);
        if (!s.prepare("DELETE FROM " + inbox + " WHERE \"ID\" = ? AND NOT EXISTS (SELECT 1 FROM " + inbox
                       + " WHERE \"TATAID\" = ?) AND NOT EXISTS (SELECT 1 FROM " + table(Tbl::EMAIL) + " WHERE \"INBOXID\" = ?)")) {
            *why = QString::fromStdString(s.error().text);
            return false;
        }
        for (int p = 1; p <= 3; ++p)
            s.bindInt(p, id);
        if (!s.execute()) {
            *why = QString::fromStdString(s.error().text);
            return false;
        }
        if (s.rowCount() != 1) {
            // Neither a subfolder nor a mail: the folder itself went meanwhile, with its mail.
            subfolders = hasSubfolders(id);
            added = !subfolders && anyIn(Tbl::EMAIL, "INBOXID", id);
            return !subfolders && !added;
        }
        return true;
    });
    if (subfolders)
        return {tx(kHasSubfolders)};
    if (added)
        return {tx(vrt::recordsAddedText())};
    if (!gone.kept.empty()) {
        QStringList each;
        for (const KeptMail& mail : gone.kept)
            each << keptMailText(mail);
        return each;
    }
    if (!gone.why.isEmpty())
        return {tx(QStringLiteral("Direktorij nije obrisan:")) + QLatin1Char('\n') + gone.why};
    return {};
}

bool renumberMailFolderTree()
{
    const bool ok = VelmoraDll::TreeMover(mailFolderTree()).renumber();
    VelmoraDll::InboxFolderSource source;
    VelmoraDll::S_FillInboxTree(source);
    return ok;
}

int MailFolderCommands::run(Command command)
{
    const long id = m_side.selected();
    if (id == 0)
        return 0;
    vrt::FileManager& f = Access(Tbl::Inbox);
    if (!f.Opened())
        f.Open();
    f.clearBuffer();
    INB().ID = int32_t(id);
    if (const int rc = f.TryFetch(INB.IDKey)) {
        // Gone meanwhile: said, and the tree no longer shows it.
        vrt::stepFailed(QStringLiteral("F_Inbox folder :") + QString::number(id), rc, f.ErrorText());
        m_side.readAgain(0);
        return 0;
    }
    const long parent = INB().TATAID;
    const long account = INB().ACCOUNTID;
    const auto refuse = [](const QString& text) {
        vrt::message(tx(text), QStringLiteral("Info"), vrt::Icon::Hand);
        return 0;
    };
    if (command != Insert && !q(INB().ENNAZIV).trimmed().isEmpty())
        return refuse(kStandard);
    const uint8_t saved = GLOBALREQUEST;
    int response = 0;
    long show = id;
    switch (command) {
    case Insert:
        // The new row is numbered and stored at once, already in its place.
        f.clearBuffer();
        INB().TATAID = int32_t(id);
        INB().ACCOUNTID = int32_t(account);
        if (f.PrimeRecord(true) != 0)
            return 0;
        show = INB().ID;
        GLOBALREQUEST = vrt::INSERT_RECORD;
        response = m_side.form(id, account);
        // A form that did not complete leaves no empty folder behind.
        if (response != vrt::REQUEST_COMPLETED && f.HasReservedRow())
            f.CancelAutoInc(&Relate(Tbl::Inbox));
        break;
    case Change:
        GLOBALREQUEST = vrt::CHANGE_RECORD;
        response = m_side.form(parent, std::nullopt);
        break;
    case Delete:
        // Subfolders would be left hanging from nothing, out of the tree with their mail.
        if (hasSubfolders(id))
            return refuse(kHasSubfolders);
        GLOBALREQUEST = vrt::DELETE_RECORD;
        response = m_side.form(parent, std::nullopt);
        show = parent;
        break;
    }
    GLOBALREQUEST = saved;
    if (response == vrt::REQUEST_COMPLETED)
        m_side.changed(show);
    else
        m_side.readAgain(id); // a form ended on a change or delete by another shows it now
    return response;
}

namespace {
// The tree as its queue stands, on folder `show` (0: the row chosen before).
void showFolder(OrganiserWindow& window, OrganiserPanes& panes, long show)
{
    window.paneRoutines().SetMailFolderIcons();
    const VelmoraDll::TreeQueue& folders = VelmoraDll::InboxQ();
    int row = 0;
    for (size_t i = 0; i < folders.size() && row == 0 && show != 0; ++i)
        if (folders[i].ID == show)
            row = int(i) + 1;
    panes.selectTreeRow(tree::MailFolders, row);
}
} // namespace

void showMailFoldersAgain(OrganiserWindow& window, OrganiserPanes& panes, long show)
{
    VelmoraDll::InboxFolderSource source;
    VelmoraDll::S_FillInboxTree(source);
    showFolder(window, panes, show);
}

namespace {
// The window's mail folder tree, with the commands over it.
class FolderTree : public MailFolderCommands::Side {
public:
    FolderTree(OrganiserWindow& window, OrganiserPanes& panes) : m_window(window), m_panes(panes) {}

    long selected() override { return m_panes.treeRowId(tree::MailFolders); }
    int form(long parent, std::optional<long> account) override
    {
        return F_Inbox(parent, account, m_window.dataFolder(), &m_window);
    }
    void changed(long show) override
    {
        renumberMailFolderTree();
        showFolder(m_window, m_panes, show);
    }
    void readAgain(long show) override { showMailFoldersAgain(m_window, m_panes, show); }

    MailFolderCommands commands{*this};

private:
    OrganiserWindow& m_window;
    OrganiserPanes& m_panes;
};
} // namespace

void attachMailFolders(FeatureHost& host)
{
    OrganiserWindow& window = host.window;
    OrganiserPanes& panes = host.panes;
    auto tree = std::make_shared<FolderTree>(window, panes);
    const auto command = [tree](MailFolderCommands::Command c) {
        return [tree, c] {
            tree->commands.run(c);
            return 0;
        };
    };
    host.routines.attach(Routine::InsertMailFolder, command(MailFolderCommands::Insert));
    host.routines.attach(Routine::ChangeMailFolder, command(MailFolderCommands::Change));
    host.routines.attach(Routine::DeleteMailFolder, command(MailFolderCommands::Delete));
    attachMailReport(host);
}

} // namespace organiser
