/*
 * Keeps an account's rows and files in step. ProvjeriInbox gives each account its standard folder
 * tree, clearOtherDefaults leaves a single default account, and the rest name, list and remove an
 * account's signature and mail files. Folder and account work goes through the AAccounts and
 * AInbox table handles, opened on demand by openAliases, while the mail file work runs SQL on a
 * given connection or the thread's. accountMailFiles collects the files before the rows are
 * deleted; removeMailFilesLeft removes them afterwards, only for mail whose rows are gone.
 */
#include "procedures/contacts/Accounts.h"

#include <QDir>
#include <QFile>
#include <vector>

#include "data/Dictionary.h"
#include "data/TableManagers.h"
#include "procedures/common/TreeTableSources.h"
#include "procedures/common/Shorthand.h"
#include "procedures/contacts/MailPeople.h"
#include "protocols/MailNames.h"
#include "runtime/Dialogs.h"
#include "runtime/Odbc.h"
#include "runtime/Paths.h"
#include "runtime/SqlFilter.h"
#include "runtime/StepFault.h"

namespace mailpeople {

namespace {

// Each handle is opened only when it is not open yet, so repeated calls are cheap.
void openAliases()
{
    for (Tbl t : {Tbl::AAccounts, Tbl::AInbox})
        if (!Access(t).Opened())
            Access(t).Open();
}

struct AccountRow {
    int32_t id;
    std::string name;
};

// Every account's id and name, in IDKey order; empty when the sequence cannot start.
std::vector<AccountRow> allAccounts()
{
    std::vector<AccountRow> out;
    vrt::FileManager& f = Access(Tbl::AAccounts);
    if (f.Set(AACC.IDKey) != 0)
        return out;
    while (f.Next() == 0)
        out.push_back({AACC().ID, AACC().NAZIV});
    f.EndSequence();
    return out;
}

// The folder of `account` with system name `system`; 0 when there is none.
int32_t folderOf(int32_t account, const char* system)
{
    // The buffer is cleared first, so only the account and the system name form the lookup key.
    vrt::FileManager& f = Access(Tbl::AInbox);
    f.clearBuffer();
    INBA().ACCOUNTID = account;
    INBA().ENNAZIV = system;
    return f.TryFetch(INBA.AccNameKey) == 0 ? INBA().ID : 0;
}
} // namespace

// For each account, creates only the standard folders it lacks. folders[0] is the root, named
// after the account with no parent; every other folder hangs under it. The root comes first so its
// new ID is known to its children, and standardFolders() must not be empty.
bool ProvjeriInbox()
{
    openAliases();
    const auto& folders = standardFolders();
    for (const AccountRow& account : allAccounts()) {
        int32_t root = folderOf(account.id, folders[0].system);
        for (size_t i = 0; i < folders.size(); ++i) {
            if (i > 0 && folderOf(account.id, folders[i].system) != 0)
                continue;
            if (i == 0 && root != 0)
                continue;
            vrt::FileManager& f = Access(Tbl::AInbox);
            f.clearBuffer();
            INBA().ACCOUNTID = account.id;
            // The base name, which the folder pane shows in the language in use.
            INBA().NAZIV = i == 0 ? account.name : std::string(folders[i].name);
            INBA().ENNAZIV = folders[i].system;
            INBA().TATAID = i == 0 ? 0 : root;
            if (f.TryInsert() != 0) {
                // The reported step is 1 for both the root and folder 1, then the index: folder 3
                // reports Insert(3).
                const int step = i == 0 ? 1 : int(i);
                vrt::stepFailed(QStringLiteral("T_Accounti ProvjeriInbox Insert(%1) :").arg(step), f.ErrorCode(), f.ErrorText());
                return false;
            }
            if (i == 0)
                root = INBA().ID;
        }
    }
    // The inbox tree is refilled only after every account succeeded; an insert failure returns
    // false before this.
    VelmoraDll::InboxFolderSource source;
    VelmoraDll::S_FillInboxTree(source);
    return true;
}

// Ids are gathered first and updated only after the scan ends. Any nonzero DEFAULT other than
// keep's is set to 0; the first failure stops with its text in why, and earlier updates are not
// undone here.
bool clearOtherDefaults(long keep, QString& why)
{
    openAliases();
    std::vector<int32_t> others;
    vrt::FileManager& f = Access(Tbl::AAccounts);
    if (f.Set(AACC.IDKey) == 0) {
        while (f.Next() == 0)
            if (AACC().ID != keep && AACC().DEFAULT != 0)
                others.push_back(AACC().ID);
        f.EndSequence();
    }
    for (int32_t id : others) {
        f.clearBuffer();
        AACC().ID = id;
        if (f.TryFetch(AACC.IDKey) != 0 || (AACC().DEFAULT = 0, f.TryUpdate()) != 0) {
            why = f.ErrorText();
            return false;
        }
    }
    return true;
}

QString signaturePath(const QString& dataFolder, long accountId, Signature kind)
{
    // For example, account 12 and the reply kind give
    // <dataFolder>/Documents/Signature/12_ReplyEmail.html.
    return QDir(dataFolder).filePath(QStringLiteral("Documents/Signature/%1_%2").arg(accountId)
                                         .arg(kind == Signature::NewEmail ? QStringLiteral("NewEmail.html") : QStringLiteral("ReplyEmail.html")));
}

void removeSignatures(const QString& dataFolder, long accountId)
{
    // A missing file is passed over; QFile::remove's result is not checked.
    for (Signature s : {Signature::NewEmail, Signature::ReplyEmail})
        QFile::remove(signaturePath(dataFolder, accountId, s));
}

namespace {
using shorthand::table;
} // namespace

// Lists each mail in the account's inbox folders with its files: the body file when the mail has a
// message id, plus its attachment files by name. An attachment name that yields no path is left
// out. On a failure the statement's error goes to error when one is given, and out may hold part
// of the list.
bool accountMailFiles(vrt::odbc::Connection& c, long accountId, const QString& dataFolder, std::vector<AccountMail>& out,
                      vrt::odbc::Error* error)
{
    out.clear();
    vrt::odbc::Statement mails(c), names(c);
    const auto failed = [error](const vrt::odbc::Statement& s) {
        if (error)
            *error = s.error();
        return false;
    };
    if (!mails.prepare("SELECT e.\"ID\", e.\"MESSAGEID\" FROM " + table(Tbl::EMAIL) + " e JOIN " + table(Tbl::Inbox)
                       + " i ON i.\"ID\" = e.\"INBOXID\" WHERE i.\"ACCOUNTID\" = ?"))
        return failed(mails);
    if (!names.prepare("SELECT \"NAZIV\" FROM " + table(Tbl::EMAILATTACH) + " WHERE \"IDEMAIL\" = ?"))
        return failed(names);
    mails.bindInt(1, accountId);
    if (!mails.execute())
        return failed(mails);
    while (mails.fetch())
        out.push_back({long(mails.integer(1).value_or(0)), QString::fromStdString(mails.text(2).value_or(std::string())), {}});
    mails.closeCursor();
    const QString files = vrt::joinPath(dataFolder, QStringLiteral("Email/Files"));
    for (AccountMail& m : out) {
        if (!m.messageId.isEmpty())
            m.files << controls::bodyFilePath(dataFolder, m.messageId);
        names.bindInt(1, m.id);
        if (!names.execute())
            return failed(names);
        while (names.fetch())
            if (const QString file = controls::attachmentFile(files, m.id, QString::fromStdString(names.text(1).value_or(std::string())));
                !file.isEmpty())
                m.files << file;
        names.closeCursor();
    }
    return true;
}

void removeMailFilesLeft(const std::vector<AccountMail>& mails)
{
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    // Does nothing without a thread connection or without mail.
    if (!c || mails.empty())
        return;
    vrt::odbc::Transaction t(*c);
    vrt::odbc::Statement still(*c), attachments(*c);
    if (!t.started()
        || !still.prepare("SELECT COUNT(*) FROM " + table(Tbl::EMAIL) + " WHERE \"ID\" = ? OR \"MESSAGEID\" = ?")
        || !attachments.prepare("DELETE FROM " + table(Tbl::EMAILATTACH) + " WHERE \"IDEMAIL\" = ?"))
        return;
    QStringList doomed;
    for (const AccountMail& m : mails) {
        still.bindInt(1, m.id);
        still.bindText(2, m.messageId.toStdString());
        if (!still.execute() || !still.fetch())
            return;
        // A mail counts as kept while any row still has its id or its message id, and a null count
        // counts as kept too, so its files stay.
        const bool kept = still.integer(1).value_or(1) != 0;
        still.closeCursor();
        if (kept)
            continue;
        attachments.bindInt(1, m.id);
        if (!attachments.execute())
            return;
        doomed << m.files;
    }
    // Files are removed only after every mail was checked and the commit was made; any failure
    // before that returns with no commit and no file removed.
    t.commit();
    for (const QString& file : doomed)
        QFile::remove(file);
}

} // namespace mailpeople
