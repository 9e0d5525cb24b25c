#pragma once
#include <QStringList>
#include <vector>
#include <QString>
#include <array>

#include "procedures/common/MailSettings.h"
#include "runtime/Odbc.h"

// Mail accounts apart from their windows: the folder tree every account gets, the one default
// account, and the signature files.
namespace mailpeople {

using mailpeople::standardFolders;

// T_Accounti.ProvjeriInbox: gives every account what it misses of its root and standard
// folders, each looked up by its system name, so running it again adds nothing. A failed
// insert stops the program with "T_Accounti ProvjeriInbox Insert(n) :"; answers false then.
bool ProvjeriInbox();

// After account `keep` was written as the default: every other account loses the flag.
// Tells nothing, as it runs inside the caller's transaction: a failed write answers false
// with the database's words in `why`, for the caller to tell once the transaction is over.
bool clearOtherDefaults(long keep, QString& why);

enum class Signature { NewEmail, ReplyEmail };
// <data>/Documents/Signature/<id>_NewEmail.html or _ReplyEmail.html.
QString signaturePath(const QString& dataFolder, long accountId, Signature kind);
// A deleted account's signatures go with it, so an id given out again starts without them.
void removeSignatures(const QString& dataFolder, long accountId);

// The files an account's mail keeps in the data folder (bodies, attachments), read while its
// rows are still there.
struct AccountMail {
    long id = 0;
    QString messageId;
    QStringList files;
};
// Read on connection `c` inside the account's delete, where no mail can be added; false, with
// the driver's error, when a read failed.
bool accountMailFiles(vrt::odbc::Connection& c, long accountId, const QString& dataFolder, std::vector<AccountMail>& out,
                      vrt::odbc::Error* error);
// After the account's rows are gone: the files (and attachment rows) of each of those mails
// whose row is gone too. A mail whose row is still there, or whose id another row now has,
// keeps its files.
void removeMailFilesLeft(const std::vector<AccountMail>& mails);

} // namespace mailpeople
