#pragma once
#include <QString>
#include <functional>
#include <vector>

namespace controls {
class MailManager;
}

// Deleting mail for good: on the account's POP3 server first, then in the database, then on
// disk. A received mail the server still holds but would not delete stays, so that the next
// receive does not bring it back unseen.
namespace organiser {

// A mail that stayed, as the user knows it (its sender and subject), and why it stayed.
struct KeptMail {
    long id = 0;
    QString sender, subject;
    QString why;
};

struct ForGood {
    int deleted = 0;             // rows gone with their attachments and files
    std::vector<KeptMail> kept;  // each mail that stayed, with its own reason
    QString why;                 // the first reason one was kept or the database refused; empty when none
    bool cancelled = false;      // the user cancelled the exchange with the server, or the session ended: nothing deleted
};

// A last write that belongs with the deletion (the folder the mails were in): it runs in the
// same transaction, and only when every mail could go. False, with a reason, rolls all back.
using AfterMails = std::function<bool(QString* why)>;

// Deletes the mails `ids` of account `accountId` that are still in folder `folderId`, where the
// user chose them; one moved elsewhere meanwhile stays whole. Sent copies (no UIDL of this account) are
// deleted here only; received mails the server no longer holds are deleted here too. Rows
// and attachment rows go in one transaction; files are removed after its commit. On the
// window's thread the server is asked from a thread of its own behind a progress the user can
// cancel.
ForGood deleteMailsForGood(long accountId, long folderId, const std::vector<long>& ids, const QString& dataFolder,
                           const AfterMails& last = {});

// What the user is told of a mail that stayed: that it was not deleted, its sender, its
// subject and the reason, in the program's language.
QString keptMailText(const KeptMail& mail);

// The mails of a folder, oldest row first.
std::vector<long> mailsOfFolder(long folderId);

} // namespace organiser
