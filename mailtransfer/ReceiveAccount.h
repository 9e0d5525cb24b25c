#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

#include "protocols/MailManager.h"
#include "protocols/MimeMessage.h"
#include "mailtransfer/MailStore.h"

namespace controls { class MailManager; }

namespace korbelsteen {

inline constexpr const char* InboxFolder = "xInbox_1";
inline constexpr const char* JunkFolder = "xJunk_1";

// What a receive tells the one who started it, from the thread that receives.
class ReceiveSide {
public:
    virtual ~ReceiveSide() = default;
    // Shows a stop message and returns once it has been seen to.
    virtual void stop(const QString& text) = 0;
    // The receive is at its own work (looking up what is stored), not waiting on a server.
    virtual void working() = 0;
};

struct ReceiveContext {
    QString dataFolder;
    // Set by Prekid or a No to the connect question; looked at between messages.
    const std::atomic<bool>* cancel = nullptr;
    // Without one, stop messages go to the runtime's stop window.
    ReceiveSide* side = nullptr;
    // Messages are committed in batches while the data folder's disk has this much room left
    // (0: always), each on its own below it.
    qint64 batchRoom = qint64(64) << 20;
    // Set once a statement gave up on a database another program holds: from then on the
    // receive writes nothing.
    const std::atomic<bool>* databaseHeld = nullptr;
};

struct ReceiveResult {
    int onServer = 0;
    int stored = 0;
    int skipped = 0; // already stored
    int failed = 0;  // not stored; fetched again next time
    // Of the failed: messages above the size cap or with a line above the line cap; they stay
    // on the server and the receive goes on with the next.
    int tooLarge = 0;
    int lineTooLong = 0;
    // Of the stored: messages beyond the MIME reader's bounds (nested too deep, too many
    // parts, a header block too large), kept with their headers and their text as it came.
    int tooDeep = 0;
    int tooManyParts = 0;
    int headerTooLarge = 0;
    // Of the stored: messages whose text was longer than a body file keeps; the file ends
    // with a line saying the rest was left out.
    int bodyCut = 0;
    // The server went silent (for `stalledSeconds`): the rest of the account waits for the
    // next receive.
    bool stalled = false;
    int stalledSeconds = 0;
    // The disk had no room for a message: the receive stopped there, and what was not stored
    // whole waits on the server.
    bool diskFull = false;
    // The same when another program held the database past the wait, or the database was
    // found damaged.
    bool databaseHeld = false;
    bool databaseDamaged = false;
    // No thread or memory for the receive's stages: it stopped before storing anything more,
    // and what was not stored waits on the server.
    bool outOfMemory = false;
    // The account was deleted while it was received: its mail stopped being stored there, and
    // what was not stored stays on the server.
    bool accountGone = false;
    // Messages the server gave the id of an earlier message: they cannot be fetched by it.
    struct Unfetchable {
        int number = 0; // on the server
        QString subject;
        QString sender;
    };
    std::vector<Unfetchable> repeatedIds;
    // Stored messages whose body file was missing and that got their text back from the
    // server, each in the row it had.
    int refilled = 0;
    // Stored messages whose body file is missing still after this receive; their rows stay as
    // they are. The server no longer has them (`gone`), or they could not be fetched or stored
    // (`unrefilled`). The first few of each are named. The same for messages whose text is
    // there and an attachment file is not (`goneAttachments`, `unrefilledAttachments`).
    struct WithoutText {
        int count = 0;
        std::vector<StoredMail> named;
    };
    WithoutText gone;
    WithoutText unrefilled;
    WithoutText goneAttachments;
    WithoutText unrefilledAttachments;
    // Nothing was received: the server could not be reached (Unreachable), refused the login
    // (LoginRefused) or failed otherwise (Other, with the mail component's text); None when
    // the account's mail could be listed.
    controls::MailManager::Failure notListed = controls::MailManager::Failure::None;
    QString notListedText;
    // A message could not be fetched (the connection was lost, the server failed) other than
    // by a silence: the rest of the account waits for the next receive.
    controls::MailManager::Failure broken = controls::MailManager::Failure::None;
    QString brokenText;
    bool complete = false;
};

// Fetches every message of the account that is not stored yet and stores it with its body
// file, inline parts and attachments, in its inbox or junk folder. A stored message whose body
// file or an attachment file is missing is fetched too and mended in its row
// (`MailStore::refillMessage`). The mail manager must already carry the account's server and
// login.
ReceiveResult ReceiveAccountMail(controls::MailManager& mail, MailStore& store, const Account& account,
                                 const ReceiveContext& context);

// The EMAIL row of a received message, without its id, folder and size.
EmailRow emailRowOf(const controls::MimeMessage& message, const QString& messageId);

// The most characters of a message's text that its body file keeps.
inline constexpr int MaxBodyChars = 900000;

// The body file of a message that has no HTML body: a charset line, then each line of the
// plain text escaped for HTML, every line ending in "<br/>" and CR LF. The first line keeps
// the message's Message-ID and sender's address when given. A text above MaxBodyChars keeps
// its beginning and ends with a line saying the rest was left out (`cut`).
QByteArray plainBodyHtml(const QString& plainText, const QString& messageId = {}, const QString& fromAddress = {},
                         bool* cut = nullptr);

// How writing a body file went, besides the error text.
struct BodyWritten {
    qint64 size = 0;
    bool cut = false;   // the text was longer than the file keeps
    int errorCode = 0;  // the system's error number when the write failed
};
// `syncLater`: the caller syncs the file (`vrt::syncFiles`) before anything refers to it.
bool WriteBodyHtml(const QString& path, const QString& plainText, QString* error, BodyWritten* written = nullptr,
                   const QString& messageId = {}, const QString& fromAddress = {}, bool syncLater = false);

// Whether a file write's error number means the disk (or the user's quota) has no room.
bool isNoRoom(int errorCode);

// Junk when the reply-to address (or the sender's, when there is none) is marked as junk;
// a message without any address is never junk.
bool isJunk(MailStore& store, const controls::MimeMessage& message);

} // namespace korbelsteen
