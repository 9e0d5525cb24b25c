/*
 * Moves, deletes and marks mail and mail folders for the organiser window, and wires these actions
 * to its routines and to drag and drop on the mail folder tree. Single records go through the
 * table managers' shared buffers (clear, set the key, fetch, change, update). Counts and the bulk
 * folder move use ODBC statements on the thread's session. A move to a system folder finds that
 * folder by the mail's account and the folder's system name, and a drop or a picked folder only
 * takes mail within one account. Failures are told through stepFailed and answered as Failed, -1
 * or 1. mailDesk hands a few of these functions to other code through one stateless object.
 */
#include "procedures/mail/MailActions.h"

#include <QApplication>
#include <algorithm>
#include <QAbstractItemView>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "runtime/Dialogs.h"
#include "runtime/Odbc.h"
#include "runtime/SqlFilter.h"
#include "runtime/StepFault.h"
#include "runtime/WindowManager.h"
#include "services/Quilvo.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/TreeQueueModel.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/mail/MailDelete.h"
#include "procedures/mail/MailFolderForm.h"
#include "procedures/organiser/lists/OrganiserLists.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/window/ProcedureTables.h"

namespace organiser {

namespace {

// Reads a folder record by primary key from the given alias and answers its account, or nullopt
// when the fetch fails. When `root` is given, it is set true for a folder with no parent, which is
// an account's own row. The buffer is read as Inbox_Rec; here the function is used with the Inbox
// and AInbox aliases.
std::optional<long> folderAccount(Tbl alias, long folderId, bool* root = nullptr)
{
    vrt::FileManager& f = Access(alias);
    f.clearBuffer();
    auto& rec = *static_cast<Inbox_Rec*>(f.BUFFER);
    rec.ID = int32_t(folderId);
    if (f.TryFetch(f.FILE->primaryKey()) != 0)
        return std::nullopt;
    if (root)
        *root = rec.TATAID == 0;
    return rec.ACCOUNTID;
}

} // namespace

// Moves a mail to its account's Junk or Deleted system folder in four steps: fetch the mail, fetch
// its current folder, look up the account's folder with the system name through AccNameKey, then
// rewrite INBOXID. `account` and `folder` receive the mail's current account and folder before any
// move, so a caller can still act on them when the mail already sits in Deleted.
MailMove moveMail(long emailId, MailTarget target, long* account, long* folder)
{
    if (emailId == 0)
        return MailMove::Nothing;
    const bool junk = target == MailTarget::Junk;
    // `n` adds an "x" to the step texts on the junk path, so failure messages from the two paths
    // can be told apart.
    const QString n = junk ? QStringLiteral("x") : QString();
    vrt::FileManager& f = Access(Tbl::AEMAIL);
    f.clearBuffer();
    EMA().ID = int32_t(emailId);
    if (const int rc = f.TryFetch(EMA.IDKey)) {
        vrt::stepFailed(QStringLiteral("W_First Fetcht Email (1%1):").arg(n) + QString::number(emailId), rc, f.ErrorText());
        return MailMove::Failed;
    }
    vrt::FileManager& folders = Access(Tbl::AInbox);
    folders.clearBuffer();
    INBA().ID = EMA().INBOXID;
    if (const int rc = folders.TryFetch(INBA.IDKey)) {
        vrt::stepFailed(QStringLiteral("W_First Get Ainbox (1%1):").arg(n) + QString::number(EMA().INBOXID), rc, folders.ErrorText());
        return MailMove::Failed;
    }
    const char* system = junk ? "xJunk_1" : "xDeleted_1";
    if (account)
        *account = INBA().ACCOUNTID;
    if (folder)
        *folder = INBA().ID;
    // A mail already in the target folder gives Nothing for Junk, and AlreadyThere for Deleted,
    // which DeleteEmail takes as the cue to offer deletion for good.
    if (INBA().ENNAZIV == system)
        return junk ? MailMove::Nothing : MailMove::AlreadyThere;
    const int32_t owner = INBA().ACCOUNTID;
    // The buffer is cleared and refilled with only the account and the system name, so the key
    // fetch looks up by those two. After the fetch, the buffer holds the target folder rather than
    // the current one.
    folders.clearBuffer();
    INBA().ACCOUNTID = owner;
    INBA().ENNAZIV = system;
    if (const int rc = folders.TryFetch(INBA.AccNameKey)) {
        // At this point EMA().INBOXID is still the old folder's id, so that is the id the message
        // names.
        vrt::stepFailed(QStringLiteral("W_First Get Ainbox (2%1):").arg(n) + QString::number(EMA().INBOXID), rc, folders.ErrorText());
        return MailMove::Failed;
    }
    const long to = INBA().ID;
    EMA().INBOXID = int32_t(to);
    // Only the first 254 characters of the reply address are kept.
    if (junk) // later mail from this address is filed as junk when it arrives
        EMA().JUNKDOMAIN = EMA().REPLYTO.substr(0, 254);
    if (const int rc = f.TryUpdate()) {
        vrt::stepFailed(QStringLiteral("W_First Mail PUT(1%1) :").arg(n) + QString::number(emailId), rc, f.ErrorText());
        return MailMove::Failed;
    }
    return MailMove::Moved;
}

// Moves every mail of `folderId` into `deletedFolderId` with one UPDATE. It answers the number a
// separate COUNT found before the update, or -1 when the update cannot be prepared or run. If the
// COUNT fails, the move still happens and 0 is answered.
int emptyFolderToDeleted(long folderId, long deletedFolderId)
{
    vrt::odbc::Statement s(*corvalde::ThreadSession().connection());
    const std::string email = vrt::quoteName(Access(Tbl::EMAIL).SqlName());
    int64_t moved = 0;
    if (s.prepare("SELECT COUNT(*) FROM " + email + " WHERE \"INBOXID\" = ?")) {
        s.bindInt(1, folderId);
        if (s.execute() && s.fetch())
            moved = s.integer(1).value_or(0);
        s.closeCursor();
    }
    vrt::odbc::Statement u(*corvalde::ThreadSession().connection());
    if (!u.prepare("UPDATE " + email + " SET \"INBOXID\" = ? WHERE \"INBOXID\" = ?")) {
        vrt::stepFailed(QStringLiteral("W_First Mail PUT(1) :"), vrt::DriverError, QString::fromStdString(u.error().text));
        return -1;
    }
    u.bindInt(1, deletedFolderId);
    u.bindInt(2, folderId);
    if (!u.execute()) {
        vrt::stepFailed(QStringLiteral("W_First Mail PUT(1) :") + QString::number(folderId), vrt::DriverError,
                        QString::fromStdString(u.error().text));
        return -1;
    }
    return int(moved);
}

namespace {

// A server that would not delete keeps its mails here too; the user learns, for each mail
// that stayed, which one it is and why. Mails kept for one reason (an account gone, a server
// that refused them all) are told once, with how many stayed.
void tellKept(const ForGood& done)
{
    // Collects the distinct reasons in first-seen order, so messages come in the order the mails
    // were kept.
    std::vector<QString> reasons;
    for (const KeptMail& mail : done.kept)
        if (std::find(reasons.begin(), reasons.end(), mail.why) == reasons.end())
            reasons.push_back(mail.why);
    for (const QString& why : reasons) {
        const auto alike = std::count_if(done.kept.begin(), done.kept.end(), [&](const KeptMail& m) { return m.why == why; });
        const auto first = std::find_if(done.kept.begin(), done.kept.end(), [&](const KeptMail& m) { return m.why == why; });
        // A reason shared by one mail names that mail through keptMailText. A reason shared by
        // several gives their count with the reason below it: three mails kept for an account gone
        // give one message ending in 3, then that reason.
        vrt::message(alike == 1 ? keptMailText(*first)
                                : VelmoraDll::translator().QVSTR(QStringLiteral("Emailovi koji nisu obrisani: %1")).arg(alike)
                                      + QStringLiteral("\n\n") + why,
                     QStringLiteral("Info"), vrt::Icon::Exclamation);
    }
}

// A folder row as readFolder gives it: parent 0 marks an account's own row, and `system` holds
// ENNAZIV.
struct Folder {
    long id = 0, account = 0, parent = 0;
    std::string system;
};

std::optional<Folder> readFolder(long id)
{
    vrt::FileManager& f = Access(Tbl::AInbox);
    f.clearBuffer();
    INBA().ID = int32_t(id);
    if (const int rc = f.TryFetch(INBA.IDKey)) {
        vrt::stepFailed(QStringLiteral("W_First Get Ainbox (3):") + QString::number(id), rc, f.ErrorText());
        return std::nullopt;
    }
    return Folder{INBA().ID, INBA().ACCOUNTID, INBA().TATAID, INBA().ENNAZIV};
}

} // namespace

void attachMailActions(FeatureHost& host)
{
    OrganiserWindow& window = host.window;
    OrganiserPanes& panes = host.panes;
    // The list is reloaded only when the mail actually moved. Failed answers 1; no mail, or a mail
    // already in Junk, answers 0.
    host.routines.attach(Routine::MoveMailToJunk, [&panes] {
        OrganiserList& mails = panes.lists().list(ctl::Email);
        const MailMove done = moveMail(long(mails.selectedId().toLongLong()), MailTarget::Junk);
        if (done == MailMove::Moved)
            mails.reset();
        return done == MailMove::Failed ? 1 : 0;
    });
    host.routines.attach(Routine::MoveMailToFolder, [&window, &panes] {
        OrganiserList& mails = panes.lists().list(ctl::Email);
        const long id = long(mails.selectedId().toLongLong());
        if (id == 0)
            return 0;
        // The dialog offers only other non-root folders of the mail's own account; a cancel or no
        // choice ends without a move.
        const std::optional<long> folder = pickMailFolder(&window, id);
        if (!folder)
            return 0;
        // A -1 from dropEmails becomes the routine's 1. When nothing moved, the list is left as it
        // is.
        const int moved = dropEmails({id}, *folder);
        if (moved > 0)
            mails.reset();
        return moved < 0 ? 1 : 0;
    });
    host.routines.attach(Routine::DeleteEmail, [&window, &panes] {
        OrganiserList& mails = panes.lists().list(ctl::Email);
        const long id = long(mails.selectedId().toLongLong());
        long account = 0, folder = 0;
        // The first delete moves the mail to Deleted. Deleting a mail already in Deleted asks,
        // with No as the default, and only Yes removes it for good, using the account and folder
        // moveMail reported.
        const MailMove done = moveMail(id, MailTarget::Deleted, &account, &folder);
        if (done == MailMove::AlreadyThere
            && vrt::message(VelmoraDll::translator().QVSTR(QStringLiteral("Želite li nepovratno obrisati email?")),
                            QStringLiteral("Info"), vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_NO)
                == vrt::BUTTON_YES) {
            // The server is asked behind a progress the user can cancel: no wait cursor.
            const ForGood gone = deleteMailsForGood(account, folder, {id}, window.dataFolder());
            tellKept(gone);
        }
        // The list is reloaded whatever happened, even when nothing moved or the move failed.
        mails.reset();
        return done == MailMove::Failed ? 1 : 0;
    });
    host.routines.attach(Routine::EmptyMailFolder, [&window, &panes] {
        const long id = panes.treeRowId(tree::MailFolders);
        // An id of 0 ends the routine without action.
        if (id == 0)
            return 0;
        const std::optional<Folder> folder = readFolder(id);
        if (!folder)
            return 1;
        if (folder->parent == 0) // an account's own row holds no mail
            return 0;
        int rc = 0;
        // Emptying the Deleted folder deletes all its mails for good. Any other folder has its
        // mails moved into its account's Deleted folder with one update.
        if (folder->system == "xDeleted_1") {
            const ForGood gone = deleteMailsForGood(folder->account, id, mailsOfFolder(id), window.dataFolder());
            tellKept(gone);
        } else {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            vrt::FileManager& f = Access(Tbl::AInbox);
            f.clearBuffer();
            INBA().ACCOUNTID = int32_t(folder->account);
            INBA().ENNAZIV = "xDeleted_1";
            rc = f.TryFetch(INBA.AccNameKey);
            if (rc)
                vrt::stepFailed(QStringLiteral("W_First Get Ainbox (2):") + QString::number(id), rc, f.ErrorText());
            else if (emptyFolderToDeleted(id, INBA().ID) < 0)
                rc = 1;
            // The restore follows both outcomes of the lookup and the move, so the wait cursor
            // never stays set.
            QApplication::restoreOverrideCursor();
        }
        panes.lists().list(ctl::Email).reset();
        return rc ? 1 : 0;
    });
    // A mail dragged from the list onto a folder moves there; the list shows the folder it
    // was in without it, and the tree has the focus.
    if (QTreeView* folders = panes.tree(tree::MailFolders))
        new MailDropTarget(
            folders, [](const QModelIndex& at) { return long(at.data(VelmoraDll::TreeQueueModel::IdRole).toLongLong()); },
            [&window, &panes, folders](int moved) {
                // A refused drop (a folder or mail gone meanwhile) shows both as stored now.
                if (moved < 0)
                    showMailFoldersAgain(window, panes);
                // The list is reset and the tree gets the focus back, and the folder tree's
                // current row is then taken again as a new selection.
                panes.lists().list(ctl::Email).reset();
                folders->setFocus();
                window.manager().takeNewSelection(tree::MailFolders);
            });
}

// Looks up the contact by EMAIL first, then by TEMAIL. A blank address, or one that matches
// neither, gives 0.
long contactByAddress(const QString& address)
{
    if (address.trimmed().isEmpty())
        return 0;
    vrt::FileManager& f = Access(Tbl::CON_Contacts);
    f.clearBuffer();
    CON().EMAIL = address.toStdString();
    if (f.TryFetch(CON.EmailKey) == 0)
        return CON().ID;
    f.clearBuffer();
    CON().TEMAIL = address.toStdString();
    return f.TryFetch(CON.EmalTvrtkaKey) == 0 ? CON().ID : 0;
}

// Opens the task form for an existing calendar event with GLOBALREQUEST set to 2. It answers
// nullopt when the event cannot be read, otherwise whatever the form left in GLOBALRESPONSE.
std::optional<int> editTask(FormLauncher& forms, long eventId)
{
    vrt::FileManager& f = Access(Tbl::CAL_CalendarEvents);
    f.clearBuffer();
    CAL().EVENTID = int32_t(eventId);
    if (const int rc = f.TryFetch(CAL.PK_CalendarEvents)) {
        vrt::stepFailed(QStringLiteral("editTask fetch :") + QString::number(eventId), rc, f.ErrorText(), vrt::StepKind::Read);
        return std::nullopt;
    }
    GLOBALREQUEST = 2;
    GLOBALRESPONSE = 2; // a form that never answers has completed nothing
    forms.F_Zadaci(eventId, 0, CAL().PARTNERID, CAL().LABELID, QString());
    return GLOBALRESPONSE;
}

long addMailToTasks(FormLauncher& forms, const QString& text, const QString& replyTo)
{
    // A message shown empty still makes its task, once the user has been told that it brings
    // no text along. A sender who is no contact gives the task no partner (0).
    if (text.trimmed().isEmpty())
        vrt::message(VelmoraDll::translator().QVSTR(QStringLiteral("Poruka nema teksta koji bi prešao u zadatak.")), {},
                     vrt::Icon::Question);
    // A sender that matches no contact gives partner 0; that partner is also what the function
    // returns.
    const long partner = contactByAddress(replyTo);
    // Event id 0 with GLOBALREQUEST 1 opens the form for a new task that carries the text.
    GLOBALREQUEST = 1;
    forms.F_Zadaci(0, 0, partner, 0, text);
    return partner;
}

bool markMailUnread(long emailId)
{
    vrt::FileManager& f = Access(Tbl::EMAIL);
    f.clearBuffer();
    EM().ID = int32_t(emailId);
    // The id is written to the buffer before this check, but an id of 0 returns false without any
    // fetch.
    if (emailId == 0)
        return false;
    if (const int rc = f.TryFetch(EM.IDKey)) {
        vrt::stepFailed(QStringLiteral("W_First Mail GET Unread :") + QString::number(emailId), rc, f.ErrorText());
        return false;
    }
    // READ 0 marks the mail unread. markFolderRead writes 1 and treats NULL, or any value other
    // than 1, as unread.
    EM().READ = 0;
    if (const int rc = f.TryUpdate()) {
        vrt::stepFailed(QStringLiteral("W_First Mail PUT Readed :"), rc, f.ErrorText());
        return false;
    }
    return true;
}

// Counts attachments by IDEMAIL. A zero id, or a failing prepare, execute or fetch, gives 0, the
// same as no attachments.
int mailAttachmentCount(long emailId)
{
    if (emailId == 0)
        return 0;
    vrt::odbc::Statement s(*corvalde::ThreadSession().connection());
    if (!s.prepare("SELECT COUNT(*) FROM " + vrt::quoteName(Access(Tbl::EMAILATTACH).SqlName())
                   + " WHERE \"IDEMAIL\" = ?"))
        return 0;
    s.bindInt(1, emailId);
    return s.execute() && s.fetch() ? int(s.integer(1).value_or(0)) : 0;
}

// Collects the unread ids first, in a block that closes the statement before any record update
// starts, then fetches and updates each mail through AEMAIL. It stops at the first failure with
// -1, leaving mails already updated as read. Otherwise it answers how many it marked; 0 for a zero
// folder id.
int markFolderRead(long folderId)
{
    if (folderId == 0)
        return 0;
    std::vector<long> unread;
    {
        vrt::odbc::Statement s(*corvalde::ThreadSession().connection());
        if (!s.prepare("SELECT \"ID\" FROM " + vrt::quoteName(Access(Tbl::EMAIL).SqlName())
                       + " WHERE \"INBOXID\" = ? AND (\"READ\" IS NULL OR \"READ\" <> 1) ORDER BY \"ID\""))
            return -1;
        s.bindInt(1, folderId);
        if (!s.execute())
            return -1;
        while (s.fetch())
            unread.push_back(long(s.integer(1).value_or(0)));
    }
    vrt::FileManager& f = Access(Tbl::AEMAIL);
    for (long id : unread) {
        f.clearBuffer();
        EMA().ID = int32_t(id);
        int rc = f.TryFetch(EMA.IDKey);
        if (rc == 0) {
            EMA().READ = 1;
            rc = f.TryUpdate();
        }
        if (rc) {
            vrt::stepFailed(QStringLiteral("W_First Make All Read :") + QString::number(id), rc, f.ErrorText());
            return -1;
        }
    }
    return int(unread.size());
}

// Moves mails into `folderId`, but only into a non-root folder and only mails whose current folder
// belongs to the same account. It answers the number moved, 0 for an account's own row, or -1 at
// the first failing read or write; mails moved before the failure stay moved.
int dropEmails(const QList<long>& ids, long folderId)
{
    bool root = true;
    // `root` is only read after the account was found, and it was set by that same successful
    // fetch.
    const std::optional<long> account = folderAccount(Tbl::Inbox, folderId, &root);
    if (!account) {
        const vrt::FileManager& folders = Access(Tbl::Inbox);
        vrt::stepFailed(QStringLiteral("Drop Email folder :") + QString::number(folderId), folders.ErrorCode(),
                        folders.ErrorText());
        return -1;
    }
    if (root)
        return 0;
    vrt::FileManager& f = Access(Tbl::AEMAIL);
    int moved = 0;
    for (long id : ids) {
        f.clearBuffer();
        EMA().ID = int32_t(id);
        if (const int rc = f.TryFetch(EMA.IDKey)) {
            vrt::stepFailed(QStringLiteral("Drop Email :") + QString::number(id), rc, f.ErrorText());
            return -1;
        }
        // A mail stays with its own account: its folder must be of the same one.
        if (EMA().INBOXID == folderId || folderAccount(Tbl::AInbox, EMA().INBOXID) != account)
            continue;
        EMA().INBOXID = int32_t(folderId);
        if (const int rc = f.TryUpdate()) {
            vrt::stepFailed(QStringLiteral("Drop Email PUT :") + QString::number(id), rc, f.ErrorText());
            return -1;
        }
        ++moved;
    }
    return moved;
}

std::optional<long> pickMailFolder(QWidget* parent, long emailId)
{
    vrt::FileManager& f = Access(Tbl::AEMAIL);
    f.clearBuffer();
    EMA().ID = int32_t(emailId);
    if (emailId == 0 || f.TryFetch(EMA.IDKey) != 0)
        return std::nullopt;
    const long current = EMA().INBOXID;
    const std::optional<long> account = folderAccount(Tbl::AInbox, current);
    if (!account)
        return std::nullopt;
    const auto tr = [](const char* text) { return VelmoraDll::translator().QVSTR(QString::fromUtf8(text)); };
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("MoveMailToFolder"));
    dialog.setWindowTitle(tr("Premjesti u direktorij"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* folders = new QListWidget(&dialog);
    folders->setObjectName(QStringLiteral("?FOLDERS"));
    // In the tree's order and indentation, by the names the tree shows.
    for (const VelmoraDll::TreeRow& row : VelmoraDll::InboxQ()) {
        bool root = true;
        if (row.ID == current || folderAccount(Tbl::AInbox, row.ID, &root) != account || root)
            continue;
        // LEVEL 1 and 2 get no indent, and each further level adds four spaces: LEVEL 4 gives
        // eight.
        auto* item = new QListWidgetItem(QString(std::max(0, row.LEVEL - 2) * 4, QLatin1Char(' ')) + row.NAZIV.trimmed(), folders);
        item->setData(Qt::UserRole, qlonglong(row.ID));
        // The first listed folder is preselected, and the account's inbox replaces it whenever the
        // inbox is listed.
        if (row.ENNAZIV == QLatin1String("xInbox_1") || folders->count() == 1)
            folders->setCurrentItem(item);
    }
    // With no other folder to offer, nullopt is answered without showing the dialog.
    if (folders->count() == 0)
        return std::nullopt;
    layout->addWidget(folders);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("?OK"));
    buttons->addButton(tr("Prekid"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("?CANCEL"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating an item (double-click or Enter) accepts the dialog just as OK does.
    QObject::connect(folders, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    folders->setFocus();
    // An accepted dialog with no current item also answers nullopt.
    if (vrt::runModal(dialog) != QDialog::Accepted || !folders->currentItem())
        return std::nullopt;
    return long(folders->currentItem()->data(Qt::UserRole).toLongLong());
}

MailDropTarget::MailDropTarget(QAbstractItemView* tree, std::function<long(const QModelIndex&)> folderAt,
                               std::function<void(int)> dropped)
    : TreeDropTarget(tree, draggedEmails, [folderAt = std::move(folderAt), dropped = std::move(dropped)](const QList<long>& ids, const QModelIndex& at) {
          // An invalid index or folder id 0 does nothing. `dropped` is called only for a non-zero
          // answer, so it sees either a positive count or -1.
          const long folder = at.isValid() ? folderAt(at) : 0;
          const int moved = folder ? dropEmails(ids, folder) : 0;
          if (moved != 0 && dropped)
              dropped(moved);
      })
{
}

namespace {

class FeatureMailDesk final : public MailDesk {
public:
    long contactByAddress(const QString& address) override { return organiser::contactByAddress(address); }
    std::optional<int> editTask(FormLauncher& forms, long eventId) override { return organiser::editTask(forms, eventId); }
    long addMailToTasks(FormLauncher& forms, const QString& text, const QString& replyTo) override
    {
        return organiser::addMailToTasks(forms, text, replyTo);
    }
    bool markMailUnread(long emailId) override { return organiser::markMailUnread(emailId); }
    int markFolderRead(long folderId) override { return organiser::markFolderRead(folderId); }
    int mailAttachmentCount(long emailId) override { return organiser::mailAttachmentCount(emailId); }
};

} // namespace

MailDesk& mailDesk()
{
    // One instance serves every caller; each of its methods forwards to the free function of the
    // same name.
    static FeatureMailDesk desk; // no state of its own
    return desk;
}

} // namespace organiser
