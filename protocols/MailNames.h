#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// How received mail is named in the database and on disk. Every place that turns a message
// id or an attachment name into a file name goes through here, so that text from a mail
// server never picks a path.
namespace controls {

struct MailAddress;

// The stored id of a received message (EMAIL.MESSAGEID): the account's id, '_' and the
// server's UIDL. Two servers may hand out the same UIDL, so the UIDL alone does not say
// which mailbox a message came from. ('_' keeps ordinary ids file-name safe as they are.)
QString storedMessageId(int accountId, const QString& uidl);
// The server's UIDL inside a stored id (for deleting on the server); the id itself when it
// carries no account (a sent copy's number).
QString uidlOfStoredId(const QString& messageId);

// File name (no folder) of a message's HTML body: an injective encoding of the id that keeps
// letters, digits, '-', '_' and inner '.', percent-encodes the rest, and ends in ".html".
// Very long ids fall back to a hash so the name stays within file-system limits.
QString bodyFileName(const QString& messageId);
// The body file of a message in a data folder: "Email/" + bodyFileName. The receive writes
// it there and the preview and the reply read it there.
QString bodyFilePath(const QString& dataFolder, const QString& messageId);

// Name (no folder) under "Email/Files" of a received message's attachment or inline part:
// the message's row id, '_' and the part's name (unique within its message). The attachment
// row keeps the part's own name; this gives its file.
QString storedPartPrefix(qint64 emailId);
QString storedPartName(qint64 emailId, const QString& partName);
// The file of an attachment row (message row id, name column) in `filesFolder`. Rows written
// before the name column held the attachment's own name hold the stored name itself; those
// still find their file. Empty when the name would leave the folder.
QString attachmentFile(const QString& filesFolder, qint64 emailId, const QString& storedName);

// A name from a message (attachment, inline part) reduced to a safe base name: no folders,
// no separators or control characters, not only dots, at most `maxChars` characters with
// the extension kept. `fallback` when nothing usable is left.
QString safeAttachmentName(const QString& name, const QString& fallback, int maxChars = 120);

// Recipient entries joined by ";" as far as whole ones fit a column of `maxChars`
// characters: a cut address would be written to. An entry longer than the column on its own
// is passed over, never cut.
QString joinWholeEntries(const QStringList& entries, int maxChars);

// The three list columns of one kind of recipient (To, Cc or Bcc): as written, the addresses
// alone and the names alone, each joined by joinWholeEntries. An entry whose name makes it too
// long for the column is shown by its address. The receive, the Sent copy and a draft store
// their lists this way, so a reply to all reads whole addresses from every one of them.
struct RecipientColumns {
    QString full, addresses, names;
};
RecipientColumns recipientColumns(const std::vector<MailAddress>& recipients, int maxChars);

// "a.pdf" -> "a(2).pdf".
QString numberedName(const QString& name, int n);

// The names of one message's parts, as the receive, the Sent copy and a draft store them:
// a name already handed out (in any case) comes back numbered, "a.txt", "a(2).txt", so one
// part's file never takes another's place.
class PartNames {
public:
    QString take(const QString& name);

private:
    QSet<QString> m_taken; // lower case
};

} // namespace controls
