#include "mailtransfer/ReceiveAccount.h"

#include "runtime/Termination.h"
#include "runtime/Threads.h"

#include "protocols/MailManager.h"
#include "protocols/MailNames.h"
#include "mailtransfer/BoundedQueue.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/FileReplace.h"
#include "runtime/Paths.h"
#include "runtime/RegionalTexts.h"
#include "runtime/Text.h"
#include "runtime/PrivateFiles.h"
#include "runtime/ProcessFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <malloc.h>
#include <sys/statvfs.h>
#include <chrono>
#include <thread>

namespace korbelsteen {
namespace {

constexpr int MaxLineChars = 19999;
constexpr int MaxListChars = 254;

// Most texts are far below their capacity; counting characters is only needed above it.
QString clipped(const QString& text, int maxChars)
{
    return text.size() <= maxChars ? text : vrt::clip(text, maxChars);
}

// The index of the first unit from `from` on that passes the test, or the text's size when
// none does. Read in runs of a fixed length, which the compiler turns into vector code: most
// bodies hold none of what is looked for.
template <class Test>
qsizetype firstUnit(QStringView text, qsizetype from, Test test)
{
    constexpr qsizetype Run = 64;
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from;
    for (; i + Run <= size; i += Run) {
        unsigned short found = 0;
        for (qsizetype k = 0; k < Run; ++k)
            found |= (unsigned short)test(units[i + k]);
        if (found)
            break;
    }
    for (; i < size; ++i)
        if (test(units[i]))
            return i;
    return size;
}

// Whether any unit of the text passes the test.
template <class Test>
bool anyUnit(QStringView text, Test test)
{
    return firstUnit(text, 0, test) < text.size();
}

// &, <, > and ", which HTML escapes. Function objects, so that each test is compiled into
// the runs that use it.
constexpr auto isHtmlSpecial = [](char16_t c) { return (c == u'&') | (c == u'<') | (c == u'>') | (c == u'"'); };
constexpr auto isSurrogate = [](char16_t c) { return (c & 0xF800) == 0xD800; };

// Text written as UTF-8 piece by piece, with the bytes one conversion of the whole would give.
class Utf8Out {
public:
    explicit Utf8Out(qsizetype expected) { m_out.resize(expected); }

    // Text without surrogates: no piece can split a pair, and none is invalid.
    void appendPlain(QStringView text)
    {
        char* at = room(m_encoder.requiredSpace(text.size()));
        m_used = m_encoder.appendToBuffer(at, text) - m_out.constData();
    }

    void appendBytes(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return; // an empty view may have no data to copy from
        char* at = room(bytes.size());
        std::memcpy(at, bytes.data(), size_t(bytes.size()));
        m_used += bytes.size();
    }

    QByteArray take()
    {
        m_out.truncate(m_used);
        return std::move(m_out);
    }

private:
    char* room(qsizetype bytes)
    {
        if (m_used + bytes > m_out.size())
            m_out.resize(std::max(m_used + bytes, 2 * m_out.size()));
        return m_out.data() + m_used;
    }

    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray m_out;
    qsizetype m_used = 0;
};

// A line of the body file: at most MaxLineChars characters (a surrogate pair is one), without
// its trailing blanks. A view into the body, so no line is copied on its own.
QStringView bodyLine(QStringView line)
{
    line = line.first(vrt::clipLength(line, MaxLineChars));
    while (!line.isEmpty() && line.back() == QLatin1Char(' '))
        line.chop(1);
    return line;
}

using Getter = QString (controls::MimeMessage::*)(int) const;

// The recipients of one kind joined by ";", as stored in the three list columns.
void joinRecipients(const controls::MimeMessage& m, int count, Getter full, Getter addr, Getter name,
                    QString& fullOut, QString& addrOut, QString& nameOut)
{
    std::vector<controls::MailAddress> list;
    for (int i = 0; i < count; ++i)
        list.push_back({(m.*name)(i), (m.*addr)(i), (m.*full)(i)});
    controls::RecipientColumns c = controls::recipientColumns(list, MaxListChars);
    fullOut = std::move(c.full);
    addrOut = std::move(c.addresses);
    nameOut = std::move(c.names);
}

QString stopText(const QString& head, const StoreError& e)
{
    // A file that could not be written has the component's text first, then the code.
    if (e.step == StoreError::AttachSave)
        return head + e.text + QStringLiteral(" : ") + QString::number(e.code) + QStringLiteral(" : ");
    return head + QString::number(e.code) + QStringLiteral(" : ") + e.text;
}

QString stepText(StoreError::Step step)
{
    switch (step) {
    case StoreError::EmailInsert: return QStringLiteral("W_Korbelsteen EmailInsert :");
    case StoreError::EmailPut: return QStringLiteral("W_Korbelsteen PUT AEMAIL :");
    case StoreError::AttachInsert: return QStringLiteral("W_Korbelsteen AttachInsert :");
    case StoreError::AttachSave: return QStringLiteral("W_Korbelsteen AttachSave :");
    }
    return {};
}

} // namespace

EmailRow emailRowOf(const controls::MimeMessage& m, const QString& messageId)
{
    EmailRow r;
    r.subject = clipped(m.subject(), 254);
    r.body = clipped(m.GetPlainTextBody(), 7999);
    r.sender = clipped(m.FromName().isEmpty() ? m.FromAddress() : m.FromName(), 254);
    joinRecipients(m, m.NumTo(), &controls::MimeMessage::GetTo, &controls::MimeMessage::GetToAddr,
                   &controls::MimeMessage::GetToName, r.too, r.toAddr, r.toName);
    joinRecipients(m, m.NumCc(), &controls::MimeMessage::GetCc, &controls::MimeMessage::GetCcAddr,
                   &controls::MimeMessage::GetCcName, r.cc, r.ccAddr, r.ccName);
    joinRecipients(m, m.NumBCc(), &controls::MimeMessage::GetBCc, &controls::MimeMessage::GetBCcAddr,
                   &controls::MimeMessage::GetBCcName, r.bcc, r.bccAddr, r.bccName);
    r.replyTo = clipped(m.ReplyTo().isEmpty() ? m.FromAddress() : m.ReplyTo(), 99);
    const QDateTime when = m.emailDateTime();
    // A date the columns cannot hold (the year 10000 once moved into this zone) is no date:
    // its time alone would show as a date that is not there.
    if (when.isValid() && vrt::dayFromDate(when.date()) != vrt::NoDate) {
        r.datum = vrt::dayFromDate(when.date());
        r.vrijeme = vrt::timeFromQTime(when.time());
    }
    r.messageId = clipped(messageId, 99);
    r.charset = clipped(m.Charset(), 49);
    return r;
}

QByteArray plainBodyHtml(const QString& plainText, const QString& messageId, const QString& fromAddress, bool* cut)
{
    const QString kept = clipped(plainText, MaxBodyChars);
    const bool shortened = kept.size() < plainText.size();
    if (cut)
        *cut = shortened;
    const QString body = vrt::clipTrailing(kept);
    // Written as UTF-8 as it is made, not gathered as text first; most of it is ASCII.
    Utf8Out out(body.size() + body.size() / 4 + 128);
    // The file is written in UTF-8 whatever the message's charset was, so it says so.
    out.appendPlain(controls::htmlMetaLine(QString()));
    if (!messageId.isEmpty())
        out.appendBytes(controls::htmlMessageIdMeta(messageId).toUtf8());
    out.appendBytes(controls::htmlFromMeta(fromAddress).toUtf8());
    // No piece ends inside a pair, so the line ends go in as they are.
    const QByteArrayView lineEnd("<br/>\r\n");
    out.appendBytes(lineEnd);
    const bool markup = anyUnit(body, isHtmlSpecial);
    // A line with a surrogate is converted on its own, so a half pair becomes a "?" as ever.
    const bool surrogates = anyUnit(body, isSurrogate);
    const auto append = [&](QStringView line) {
        if (surrogates && anyUnit(line, isSurrogate))
            out.appendBytes(line.toUtf8());
        else
            out.appendPlain(line);
    };
    // Lines end at CR LF, LF or CR; a break at the very end starts no further line. The next
    // LF and the next CR are each searched for once, so every character is read once.
    const QStringView text(body);
    const qsizetype size = text.size();
    qsizetype nextLf = -1, nextCr = -1;
    const auto nextOf = [&](auto isBreak, qsizetype& at, qsizetype from) {
        if (at < from)
            at = firstUnit(text, from, isBreak);
        return at;
    };
    constexpr auto isLf = [](char16_t c) { return c == u'\n'; };
    constexpr auto isCr = [](char16_t c) { return c == u'\r'; };
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = std::min(nextOf(isLf, nextLf, start), nextOf(isCr, nextCr, start));
        const QStringView line = bodyLine(text.sliced(start, end - start));
        if (markup && anyUnit(line, isHtmlSpecial))
            append(line.toString().toHtmlEscaped());
        else
            append(line);
        out.appendBytes(lineEnd);
        if (end + 1 < size && text[end] == QLatin1Char('\r') && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    if (shortened) {
        // The reader learns that the message goes on, on a line of its own.
        out.appendBytes(lineEnd);
        out.appendBytes(QStringLiteral("[%1]")
                            .arg(vrt::translated(QStringLiteral("Ostatak poruke nije spremljen: poruka je dulja od %1 znakova."))
                                     .arg(MaxBodyChars))
                            .toHtmlEscaped()
                            .toUtf8());
        out.appendBytes(lineEnd);
    }
    return out.take();
}

bool WriteBodyHtml(const QString& path, const QString& plainText, QString* error, BodyWritten* written,
                   const QString& messageId, const QString& fromAddress, bool syncLater)
{
    // Whole or not at all, and the user's alone from the first byte: until its row is
    // committed nothing refers to the file, and a run that dies here writes it again.
    bool cut = false;
    const QByteArray html = plainBodyHtml(plainText, messageId, fromAddress, &cut);
    vrt::FileReplacer out(path);
    out.setSyncLater(syncLater);
    if (!(out.open(0600) && out.write(html) && out.commit())) {
        *error = QStringLiteral("W_First Korbelsteen ADD(fHtml 1) :") + out.errorString();
        if (written)
            written->errorCode = out.errorCode();
        return false;
    }
    vrt::makePrivate(path);
    if (written) {
        written->size = html.size();
        written->cut = cut;
        written->errorCode = 0;
    }
    return true;
}

bool isNoRoom(int errorCode) { return errorCode == ENOSPC || errorCode == EDQUOT; }

bool isJunk(MailStore& store, const controls::MimeMessage& m)
{
    const QString address = (m.ReplyTo().isEmpty() ? m.FromAddress() : m.ReplyTo()).trimmed();
    return !address.isEmpty() && store.isJunkAddress(clipped(address, 99));
}

namespace {

// A message the fetching stage is to fetch: new, or stored already with its body file missing.
struct Wanted {
    QString uidl;
    bool refill = false;
    bool bodyThere = false; // a message to mend that lacks an attachment only
};

// A message as it travels from the fetching stage through the parsing and body ones to the store.
struct InFlight {
    QString uidl;
    bool refill = false;
    // The body file of a message to mend is there: it is kept as it is, never written again.
    bool bodyThere = false;
    QByteArray raw;
    std::optional<controls::MimeMessage> message;
    EmailRow row;
    // Written already by the body stage when it does not name the row's number.
    QString bodyPath;
    bool bodyWritten = false;
    bool bodyCut = false;
    QString bodyError;
    int bodyErrorCode = 0;
};

// A body file written before its message was stored: nothing will refer to it.
void discardBody(const InFlight& m)
{
    if (m.bodyWritten)
        QFile::remove(m.bodyPath);
}

bool isSet(const std::atomic<bool>* flag)
{
    return flag && flag->load();
}

bool isCancelled(const std::atomic<bool>* cancel) { return isSet(cancel); }

// Where the body files go, and the inline parts and attachments beside them.
struct ReceiveFolders {
    QString email;
    QString files;
};

// Deep enough that the fetching stage never waits while a batch commits or a thread is held
// up for a moment; a few large messages fill the byte budget first.
constexpr size_t QueueDepth = 64;
constexpr size_t QueueBytes = size_t(16) << 20;

// Each message's text, parsed parts and body are freed as the next arrives. With the default
// trim threshold every thread's heap gives those pages back and faults them in again for each
// message, and the shootdowns of the give-backs cost more than the parsing; during a receive
// the heap keeps them, and returns what is left over at the end.
class HeapKept {
public:
    HeapKept() { mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024); }
    ~HeapKept()
    {
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
    }
    HeapKept(const HeapKept&) = delete;
    HeapKept& operator=(const HeapKept&) = delete;
};

// Stored messages are committed together: at most this many, or as old as this, or when no
// message has come for this long (a slow server), and always before the receive ends.
constexpr int BatchMessages = 512;
constexpr auto BatchAge = std::chrono::milliseconds(250);
constexpr auto BatchWait = std::chrono::milliseconds(50);

// The stored id of a server's message.
QString storedIdOf(int accountId, const QString& uidl) { return clipped(controls::storedMessageId(accountId, uidl), 99); }

// What of the account's stored mail is missing from the disk.
class MissingFiles {
public:
    MissingFiles(MailStore& store, int accountId, const QString& dataFolder) : m_dataFolder(dataFolder)
    {
        const QString files = vrt::joinPath(dataFolder, QStringLiteral("Email/Files"));
        for (const StoredAttachment& a : store.receivedAttachments(accountId))
            if (!m_attachments.contains(a.messageId))
                if (const QString file = controls::attachmentFile(files, a.emailId, a.name);
                    !file.isEmpty() && !QFileInfo::exists(file))
                    m_attachments.insert(a.messageId);
    }
    bool body(const QString& id) const { return !QFileInfo::exists(controls::bodyFilePath(m_dataFolder, id)); }
    // An attachment file, as it was when the receive began.
    bool attachment(const QString& id) const { return m_attachments.contains(id); }

private:
    const QString m_dataFolder;
    QSet<QString> m_attachments;
};

// Looks each id up in the store and hands the ones not stored yet to the fetching stage, in
// server order; the first are fetched while the rest are still being looked up. A stored
// message whose body file or an attachment file is missing (a full disk met by an earlier
// version, the Email folder moved away, a file deleted) is handed on to be mended, and its id
// added to `refills`. Returns how many were handed on.
size_t queueWanted(const ReceiveContext& context, MailStore& store, int accountId, const MissingFiles& missing,
                   const QStringList& uidls, BoundedQueue<Wanted>& toFetch, QStringList& refills, ReceiveResult& result)
{
    size_t wanted = 0;
    for (const QString& uidl : uidls) {
        // Time spent here is the database's, not a silent server's.
        if (context.side)
            context.side->working();
        const QString id = storedIdOf(accountId, uidl);
        const bool stored = !uidl.isEmpty() && store.hasMessage(id);
        // A lookup that gave up on a held database says nothing of the message.
        if (isSet(context.databaseHeld)) {
            result.databaseHeld = true;
            break;
        }
        const bool refill = stored && (missing.body(id) || missing.attachment(id));
        if (uidl.isEmpty() || (stored && !refill)) {
            ++result.skipped;
            continue;
        }
        if (refill)
            refills << id;
        ++wanted;
        toFetch.push({uidl, refill, refill && !missing.body(id)});
    }
    toFetch.close();
    return wanted;
}

// The first few of `ids` with their subject and sender, and how many there are.
ReceiveResult::WithoutText named(MailStore& store, const QStringList& ids)
{
    constexpr size_t Named = 3;
    ReceiveResult::WithoutText out;
    out.count = int(ids.size());
    for (const QString& id : ids) {
        if (out.named.size() == Named)
            break;
        out.named.push_back(store.storedMail(id).value_or(StoredMail{id, {}, {}}));
    }
    return out;
}

// The account's stored messages that the server no longer lists and whose body file
// (`withoutText`) or an attachment file (`withoutAttachment`) is missing: nothing can bring
// them back.
void goneWithoutFiles(MailStore& store, int accountId, const MissingFiles& missing, const QStringList& uidls,
                      QStringList& withoutText, QStringList& withoutAttachment)
{
    QSet<QString> listed;
    listed.reserve(uidls.size());
    for (const QString& uidl : uidls)
        listed.insert(storedIdOf(accountId, uidl));
    for (const QString& id : store.receivedIds(accountId)) {
        if (listed.contains(id))
            continue;
        if (missing.body(id))
            withoutText << id;
        else if (missing.attachment(id))
            withoutAttachment << id;
    }
}

// The first stage, on a thread of its own: fetches the wanted messages from the server in
// order. A message above a cap is counted and left on the server; any other failure ends
// the stage.
class FetchStage {
public:
    FetchStage(controls::MailManager& mail, const std::atomic<bool>* cancel, BoundedQueue<Wanted>& wanted,
               BoundedQueue<InFlight>& fetched)
        : m_mail(mail), m_cancel(cancel), m_wanted(wanted), m_fetched(fetched)
    {
    }

    void run()
    {
        using Failure = controls::MailManager::Failure;
        while (std::optional<Wanted> wanted = m_wanted.pop()) {
            if (isCancelled(m_cancel))
                break;
            std::optional<QByteArray> raw = m_mail.fetchRaw(wanted->uidl);
            if (!raw && m_mail.LastFailure() == Failure::TooLarge) {
                ++m_tooLarge;
                continue;
            }
            if (!raw && m_mail.LastFailure() == Failure::LineTooLong) {
                ++m_lineTooLong;
                continue;
            }
            if (!raw) {
                m_stalled = m_mail.LastFailure() == Failure::Stalled;
                m_failure = m_mail.LastFailure();
                m_failureText = m_mail.LastErrorText();
                m_failed = true;
                break;
            }
            InFlight m;
            m.uidl = wanted->uidl;
            m.refill = wanted->refill;
            m.bodyThere = wanted->bodyThere;
            m.raw = std::move(*raw);
            const size_t bytes = size_t(m.raw.size());
            if (!m_fetched.push(std::move(m), bytes))
                break;
        }
        m_fetched.close();
    }

    // Read once the stage's thread has been joined.
    int tooLarge() const { return m_tooLarge; }
    int lineTooLong() const { return m_lineTooLong; }
    bool stalled() const { return m_stalled; }
    bool failed() const { return m_failed; }
    controls::MailManager::Failure failure() const { return m_failure; }
    const QString& failureText() const { return m_failureText; }

private:
    controls::MailManager& m_mail;
    const std::atomic<bool>* const m_cancel;
    BoundedQueue<Wanted>& m_wanted;
    BoundedQueue<InFlight>& m_fetched;
    int m_tooLarge = 0;
    int m_lineTooLong = 0;
    bool m_stalled = false;
    controls::MailManager::Failure m_failure = controls::MailManager::Failure::None;
    QString m_failureText;
    std::atomic<bool> m_failed{false};
};

// The second stage, on a thread of its own: parses each message and makes its row.
class ParseStage {
public:
    ParseStage(int accountId, const ReceiveFolders& folders, BoundedQueue<InFlight>& fetched,
               BoundedQueue<InFlight>& parsed)
        : m_accountId(accountId), m_folders(folders), m_fetched(fetched), m_parsed(parsed)
    {
    }

    void run()
    {
        while (std::optional<InFlight> m = m_fetched.pop()) {
            m->message.emplace(controls::MimeMessage::fromBytes(m->raw));
            // The store syncs a message's files before the row that names them is committed.
            m->message->setSyncLater(true);
            m->raw = QByteArray();
            m->row = emailRowOf(*m->message, controls::storedMessageId(m_accountId, m->uidl));
            m->bodyPath = vrt::joinPath(m_folders.email, controls::bodyFileName(m->row.messageId));
            const size_t bytes = size_t(m->message->rawSize());
            if (!m_parsed.push(std::move(*m), bytes))
                break;
        }
        m_parsed.close();
    }

private:
    const int m_accountId;
    const ReceiveFolders& m_folders;
    BoundedQueue<InFlight>& m_fetched;
    BoundedQueue<InFlight>& m_parsed;
};

// The third stage, on a thread of its own: writes the body files that do not depend on the
// row's number. Creating a file costs as much as parsing its message, so the two run side
// by side.
class BodyStage {
public:
    BodyStage(const ReceiveFolders& folders, BoundedQueue<InFlight>& parsed, BoundedQueue<InFlight>& written)
        : m_folders(folders), m_parsed(parsed), m_written(written)
    {
    }

    void run()
    {
        while (std::optional<InFlight> m = m_parsed.pop()) {
            writeBodyEarly(*m);
            const QString written = m->bodyWritten ? m->bodyPath : QString();
            const size_t bytes = size_t(m->message->rawSize());
            if (!m_written.push(std::move(*m), bytes)) {
                // The store has stopped: nothing will refer to this file.
                if (!written.isEmpty())
                    QFile::remove(written);
                break;
            }
        }
        m_written.close();
    }

private:
    // Writes the body file of a message without inline parts (the only body that names the
    // row's number is one whose inline parts are files named after it).
    void writeBodyEarly(InFlight& m) const
    {
        controls::MimeMessage& message = *m.message;
        if (m.bodyThere || !message.relatedParts().empty())
            return;
        const int unpacked = message.UnpackHtml(m_folders.email, m.bodyPath, m_folders.files);
        if (unpacked < 0) {
            m.bodyError = message.LastErrorText();
            m.bodyErrorCode = message.LastErrorCode();
            return;
        }
        if (unpacked == 0) {
            BodyWritten plain;
            if (!WriteBodyHtml(m.bodyPath, message.GetPlainTextBody(), &m.bodyError, &plain, message.messageIdHeader(),
                               message.FromAddress(), true)) {
                m.bodyErrorCode = plain.errorCode;
                return;
            }
            m.bodyCut = plain.cut;
        }
        m.bodyWritten = true;
    }

    const ReceiveFolders& m_folders;
    BoundedQueue<InFlight>& m_parsed;
    BoundedQueue<InFlight>& m_written;
};

// The last stage, on the receiving thread (the only one using the store): settles each
// message's folder, writes the files that carry the row's number and stores the rows,
// committed in batches.
class StoreStage {
public:
    using Stop = std::function<void(const QString&)>;

    StoreStage(MailStore& store, const Account& account, const ReceiveFolders& folders, const Stop& stop,
               const ReceiveContext& context, ReceiveResult& result)
        : m_store(store), m_account(account), m_folders(folders), m_stop(stop), m_context(context),
          m_batchRoom(context.batchRoom), m_result(result)
    {
    }

    // The next parsed message; the open batch is committed when none comes for a while.
    std::optional<InFlight> next(BoundedQueue<InFlight>& parsed)
    {
        if (m_batch.open) {
            bool timedOut = false;
            std::optional<InFlight> m = parsed.popWithin(BatchWait, timedOut);
            if (m || !timedOut)
                return m;
            commitBatch();
        }
        return parsed.pop();
    }

    void store(InFlight& m)
    {
        EmailRow& row = m.row;
        // A message to mend keeps the folder it has. A new one's folder is settled before
        // anything is written, so a message never lands without one.
        if (!m.refill) {
            const bool junk = junkFor(*m.message);
            StoreError folderError;
            const std::optional<int> folder = folderFor(junk, &folderError);
            if (!folder) {
                discardBody(m);
                commitBatch();
                countFailed();
                if (isSet(m_context.databaseHeld)) {
                    m_result.databaseHeld = m_halted = true;
                    return;
                }
                if (folderError.folderGone) {
                    m_result.accountGone = m_halted = true;
                    return;
                }
                m_stop((junk ? QStringLiteral("W_Korbelsteen Get Junk :") : QStringLiteral("W_Korbelsteen Get Ainbox :"))
                       + QString::number(m_account.id) + QStringLiteral(" : ") + QString::number(folderError.code)
                       + QStringLiteral(" : ") + folderError.text);
                return;
            }
            row.inboxId = *folder;
        }

        QStringList written;
        if (m.bodyWritten)
            written << m.bodyPath;
        const auto prepare = [&](EmailRow& email, std::vector<AttachRow>& attachments, StoreError* error) {
            return writeFiles(m, email, attachments, written, error);
        };
        openBatch();
        StoreError error;
        if (!(m.refill ? m_store.refillMessage(row, prepare, &error) : m_store.storeMessage(row, prepare, &error))) {
            for (const QString& path : written)
                QFile::remove(path);
            // A message deleted while it was being mended is fetched as a new one by the
            // next receive, like any other the store does not hold. A batch it was the first
            // of holds no lock yet: it ends, so that no read comes before the next one's lock.
            if (error.gone) {
                if (m_batch.kept.empty())
                    commitBatch();
                return;
            }
            // A message to mend that stays without its text is named at the end.
            if (!m.refill)
                countFailed();
            // What the batch holds is committed before the user is told: the write lock is
            // not held while a message waits for an answer.
            commitBatch();
            haltOrStop(error);
            return;
        }
        if (m.refill) {
            ++m_result.refilled;
            m_refilled.insert(row.messageId);
        } else {
            ++m_result.stored;
        }
        if (m.bodyCut)
            ++m_result.bodyCut;
        switch (m.message->boundMet()) {
        case controls::MimeBound::Depth: ++m_result.tooDeep; break;
        case controls::MimeBound::Parts: ++m_result.tooManyParts; break;
        case controls::MimeBound::Header: ++m_result.headerTooLarge; break;
        case controls::MimeBound::None: break;
        }
        keepInBatch({row.messageId, written, m.bodyCut, m.refill});
    }

    void commitBatch()
    {
        if (!m_batch.open)
            return;
        m_batch.open = false;
        m_junk.clear();
        StoreError error;
        // The files reach the disk before the rows that name them: a batch whose files cannot
        // be synced is not kept, and waits on the server.
        QStringList files;
        for (const Kept& k : m_batch.kept)
            files << k.files;
        if (const int failed = vrt::syncFiles(files)) {
            m_store.abandonBatch();
            error = {StoreError::AttachSave, 0, vrt::fileErrorText(failed), isNoRoom(failed)};
        } else if (m_store.commitBatch(&error)) {
            m_batch.kept.clear();
            return;
        }
        // The database says which of the batch it kept (a failure that ended its transaction
        // early may have left some rows written): those keep their files, the others lose
        // theirs and wait on the server.
        // A mended message's row was there before and stays; the files it got lose theirs
        // again and are written anew by the next receive.
        for (const Kept& k : m_batch.kept) {
            if (!k.refill && m_store.hasMessage(k.messageId))
                continue;
            for (const QString& path : k.files)
                QFile::remove(path);
            if (k.refill) {
                --m_result.refilled;
                m_refilled.remove(k.messageId);
            } else {
                --m_result.stored;
                countFailed();
            }
            if (k.cut)
                --m_result.bodyCut;
        }
        m_batch.kept.clear();
        haltOrStop(error);
    }

    // Set once the disk had no room: nothing more is stored in this receive.
    bool halted() const { return m_halted; }
    // The stored ids of the messages mended and committed.
    const QSet<QString>& refilled() const { return m_refilled; }

private:
    // Mail comes in runs from the same senders: within a batch each sender is looked up once.
    // An address the user marks as junk meanwhile counts from the next batch on.
    bool junkFor(const controls::MimeMessage& message)
    {
        if (!m_batch.open)
            return isJunk(m_store, message);
        const QString sender = message.ReplyTo().isEmpty() ? message.FromAddress() : message.ReplyTo();
        const auto known = m_junk.constFind(sender);
        if (known != m_junk.cend())
            return *known;
        const bool junk = isJunk(m_store, message);
        m_junk.insert(sender, junk);
        return junk;
    }

    // The account's two folders, looked up once they are first needed.
    std::optional<int> folderFor(bool junk, StoreError* error)
    {
        std::optional<int>& known = junk ? m_junkFolder : m_inboxFolder;
        if (!known)
            known = m_store.folderOf(m_account.id, QLatin1String(junk ? JunkFolder : InboxFolder), error);
        return known;
    }

    // Runs inside the row's insert: the body (when it names the row's number), its inline
    // parts and the attachments. Every file written is added to `written`.
    bool writeFiles(InFlight& m, EmailRow& email, std::vector<AttachRow>& attachments, QStringList& written,
                    StoreError* error) const
    {
        controls::MimeMessage& message = *m.message;
        const auto fileFailed = [error](const QString& text, int code) {
            *error = {StoreError::AttachSave, 0, text, isNoRoom(code)};
            return false;
        };
        if (!m.bodyError.isEmpty())
            return fileFailed(m.bodyError, m.bodyErrorCode);
        // Inline parts and attachments carry the row's id: one shared folder, no clashes. A
        // message being mended keeps the ones still there whole, and only those it writes are
        // taken away again when it fails.
        const QString prefix = controls::storedPartPrefix(email.id);
        message.setKeepWholeParts(m.refill);
        if (!m.bodyThere && !m.bodyWritten) {
            written << m.bodyPath;
            for (const controls::MailPart& p : message.relatedParts())
                if (const QString path = vrt::joinPath(m_folders.files, prefix + p.filename);
                    !(m.refill && controls::isWholeFile(path, p.data.size())))
                    written << path;
            QString bodyError;
            const int unpacked = message.UnpackHtml(m_folders.email, m.bodyPath, m_folders.files, prefix);
            if (unpacked < 0)
                return fileFailed(message.LastErrorText(), message.LastErrorCode());
            BodyWritten plain;
            if (unpacked == 0 && !WriteBodyHtml(m.bodyPath, message.GetPlainTextBody(), &bodyError, &plain,
                                                message.messageIdHeader(), message.FromAddress(), true))
                return fileFailed(bodyError, plain.errorCode);
            m.bodyCut = plain.cut;
        }
        // The size shown is the mail's as it came, attachments and all, not its body file's;
        // a mended mail is given it again, as it comes again.
        email.sizeDecimal = QString::number(message.rawSize());
        for (int a = 0; a < message.NumAttachments(); ++a) {
            // The row keeps the attachment's own name; its file is derived from it.
            const QString name = clipped(message.GetAttachmentFilename(a), 254);
            const QString path = vrt::joinPath(m_folders.files, controls::storedPartName(email.id, name));
            if (!vrt::isInsideFolder(m_folders.files, path))
                return fileFailed(message.LastErrorText(), 0);
            if (!(m.refill && controls::isWholeFile(path, message.GetAttachmentSize(a)))) {
                if (!message.SaveAttachment(a, path))
                    return fileFailed(message.LastErrorText(), message.LastErrorCode());
                written << path;
            }
            attachments.push_back({0, email.id, name, QString::number(message.GetAttachmentSize(a)), QString()});
        }
        // A message committed on its own has its files on the disk first; a batch's are
        // synced together before the batch is committed.
        if (!m_batch.open)
            if (const int failed = vrt::syncFiles(written))
                return fileFailed(vrt::notSavedText(m.bodyPath, vrt::fileErrorText(failed)), failed);
        return true;
    }

    // A disk with little room left gets each message committed on its own: a full disk then
    // costs the one message it met, not the batch before it.
    bool roomForBatch() const
    {
        if (m_batchRoom <= 0)
            return true;
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(m_folders.email).constData(), &disk) != 0)
            return true;
        return qint64(disk.f_bavail) * qint64(disk.f_frsize) >= m_batchRoom;
    }

    void openBatch()
    {
        if (!m_batch.open && roomForBatch() && m_store.beginBatch()) {
            m_batch.open = true;
            m_batch.began = std::chrono::steady_clock::now();
        }
    }

    // A message stored (or mended) in the open batch, with the files it wrote.
    struct Kept {
        QString messageId;
        QStringList files;
        bool cut = false;
        bool refill = false;
    };

    void keepInBatch(Kept kept)
    {
        if (!m_batch.open)
            return;
        m_batch.kept.push_back(std::move(kept));
        if (int(m_batch.kept.size()) >= BatchMessages || std::chrono::steady_clock::now() - m_batch.began >= BatchAge)
            commitBatch();
    }

    // A full disk, a damaged database or one another program holds would meet every later
    // message as well (and a database that ran out of room may have ended its transaction by
    // itself): the receive writes nothing more, and says so once at its end. Any other failed
    // write is told at once.
    void haltOrStop(const StoreError& error)
    {
        if (error.diskFull)
            m_result.diskFull = true;
        else if (error.folderGone)
            m_result.accountGone = m_halted = true;
        else if (error.damaged)
            m_result.databaseDamaged = true;
        else if (isSet(m_context.databaseHeld))
            m_result.databaseHeld = true;
        else if (!m_halted && !stopping())
            m_stop(stopText(stepText(error.step), error));
        if (m_result.diskFull || m_result.databaseDamaged || m_result.databaseHeld)
            m_halted = true;
    }

    // A session end cuts the store's wait on the database short before the receive has seen
    // it: what that left unstored stays on the server for the stop, no failed write.
    bool stopping() const { return isCancelled(m_context.cancel) || vrt::terminationRequested(); }
    void countFailed()
    {
        if (!stopping())
            ++m_result.failed;
    }

    struct Batch {
        bool open = false;
        std::vector<Kept> kept;
        std::chrono::steady_clock::time_point began;
    };

    MailStore& m_store;
    const Account& m_account;
    const ReceiveFolders& m_folders;
    const Stop& m_stop;
    const ReceiveContext& m_context;
    const qint64 m_batchRoom;
    ReceiveResult& m_result;
    Batch m_batch;
    bool m_halted = false;
    QHash<QString, bool> m_junk; // sender -> junk, for the open batch
    std::optional<int> m_inboxFolder, m_junkFolder;
    QSet<QString> m_refilled;
};

// The messages the server listed under an earlier message's id, named by their headers
// where the server gives them; past the first few, by their number alone.
std::vector<ReceiveResult::Unfetchable> repeatedIds(controls::MailManager& mail, const std::atomic<bool>* cancel)
{
    constexpr size_t Named = 3;
    const QList<int> numbers = mail.RepeatedUidlNumbers();
    std::vector<ReceiveResult::Unfetchable> out;
    bool asking = true; // a server that does not give headers is not asked again
    for (int number : numbers) {
        ReceiveResult::Unfetchable u;
        u.number = number;
        if (asking && out.size() < Named && !isCancelled(cancel)) {
            const std::optional<QByteArray> head = mail.fetchHeaders(number);
            asking = head.has_value();
            if (head) {
                const controls::MimeMessage m = controls::MimeMessage::fromBytes(*head);
                u.subject = m.subject();
                u.sender = m.FromName().isEmpty() ? m.FromAddress() : m.FromName();
            }
        }
        out.push_back(u);
    }
    return out;
}

} // namespace

ReceiveResult ReceiveAccountMail(controls::MailManager& mail, MailStore& store, const Account& account,
                                 const ReceiveContext& context)
{
    ReceiveResult result;
    const StoreStage::Stop stop = [&](const QString& text) {
        if (context.side)
            context.side->stop(text);
        else
            vrt::stop(text);
    };
    const std::optional<QStringList> uidls = mail.GetUidls();
    if (!uidls) {
        result.stalled = mail.LastFailure() == controls::MailManager::Failure::Stalled;
        result.stalledSeconds = mail.LastWaitedSeconds();
        if (!result.stalled) {
            result.notListed = mail.LastFailure() == controls::MailManager::Failure::None ? controls::MailManager::Failure::Other
                                                                                          : mail.LastFailure();
            result.notListedText = mail.LastErrorText();
        }
        mail.Pop3EndSession();
        return result;
    }
    result.onServer = int(uidls->size());
    const HeapKept heapKept; // declared before the threads: they are joined before it goes
    ReceiveFolders folders;
    folders.email = vrt::joinPath(context.dataFolder, QStringLiteral("Email"));
    folders.files = vrt::joinPath(folders.email, QStringLiteral("Files"));
    if (!vrt::prepareMailStore(folders.email)) {
        stop(QStringLiteral("W_Korbelsteen AttachSave :") + folders.files);
        return result;
    }

    // Four stages for the whole account, with bounded queues between them: one thread fetches
    // in server order, one parses, one writes the body files that do not depend on the row,
    // and this one looks the ids up, then stores. Each queue keeps the order, so rows are
    // numbered in server order.
    BoundedQueue<Wanted> toFetch(size_t(uidls->size()) + 1);
    BoundedQueue<InFlight> fetched(QueueDepth, QueueBytes), parsed(QueueDepth, QueueBytes),
        written(QueueDepth, QueueBytes);
    FetchStage fetching(mail, context.cancel, toFetch, fetched);
    ParseStage parsing(account.id, folders, fetched, parsed);
    BodyStage writing(folders, parsed, written);
    StoreStage storing(store, account, folders, stop, context, result);
    std::thread fetcher = vrt::startPlainThread([&] { fetching.run(); });
    std::thread parser = vrt::startPlainThread([&] { parsing.run(); });
    std::thread writer = vrt::startPlainThread([&] { writing.run(); });
    const auto finish = [&] {
        // Whatever was fetched or parsed but not stored is dropped with its body file; the
        // next receive fetches it again.
        toFetch.abort();
        fetched.abort();
        parsed.abort();
        for (const InFlight& m : written.abort())
            discardBody(m);
        for (std::thread* t : {&fetcher, &parser, &writer})
            if (t->joinable())
                t->join();
    };
    if (!fetcher.joinable() || !parser.joinable() || !writer.joinable()) {
        // The stages need one another: without all of them nothing is fetched, and every
        // message stays on the server for the next receive.
        finish();
        result.outOfMemory = true;
        mail.Pop3EndSession();
        return result;
    }

    QStringList refills;
    const MissingFiles missing(store, account.id, context.dataFolder);
    const size_t wanted = queueWanted(context, store, account.id, missing, *uidls, toFetch, refills, result);
    if (!isCancelled(context.cancel) && !result.databaseHeld) {
        QStringList withoutText, withoutAttachment;
        goneWithoutFiles(store, account.id, missing, *uidls, withoutText, withoutAttachment);
        result.gone = named(store, withoutText);
        result.goneAttachments = named(store, withoutAttachment);
    }
    // Every message to mend that was not mended stays without what it lacked, whatever stopped it.
    const auto noteUnrefilled = [&] {
        QStringList withoutText, withoutAttachment;
        for (const QString& id : refills)
            if (!storing.refilled().contains(id))
                (missing.body(id) ? withoutText : withoutAttachment) << id;
        result.unrefilled = named(store, withoutText);
        result.unrefilledAttachments = named(store, withoutAttachment);
    };
    size_t taken = 0;
    while (std::optional<InFlight> next = storing.next(written)) {
        ++taken;
        if (storing.halted() || result.databaseHeld) {
            // Fetched ahead of a full disk or a held database: fetched again by the next receive.
            discardBody(*next);
            break;
        }
        if (isCancelled(context.cancel)) {
            discardBody(*next);
            storing.commitBatch();
            finish();
            store.settle();
            noteUnrefilled();
            return result;
        }
        storing.store(*next);
    }
    storing.commitBatch();
    finish();
    store.settle();
    noteUnrefilled();
    if (!isCancelled(context.cancel))
        result.repeatedIds = repeatedIds(mail, context.cancel);
    const int tooLarge = fetching.tooLarge(), lineTooLong = fetching.lineTooLong();
    result.tooLarge = tooLarge;
    result.lineTooLong = lineTooLong;
    result.stalled = fetching.stalled();
    result.stalledSeconds = mail.LastWaitedSeconds();
    result.failed += tooLarge + lineTooLong;
    if (taken + size_t(tooLarge + lineTooLong) < wanted) {
        // A message could not be fetched (or the receive was cancelled): the rest waits for
        // the next receive.
        mail.Pop3EndSession();
        // A transfer the user stopped is no mail that failed.
        if (fetching.failed() && !isCancelled(context.cancel)) {
            ++result.failed;
            if (!result.stalled && !isCancelled(context.cancel)) {
                result.broken = fetching.failure() == controls::MailManager::Failure::None ? controls::MailManager::Failure::Other
                                                                                            : fetching.failure();
                result.brokenText = fetching.failureText();
            }
        }
        return result;
    }
    result.complete = tooLarge + lineTooLong == 0 && !result.diskFull && !result.databaseHeld && !result.databaseDamaged;
    return result;
}

} // namespace korbelsteen
