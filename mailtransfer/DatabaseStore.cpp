#include "mailtransfer/DatabaseStore.h"

#include "data/Dictionary.h"
#include "data/TableManagers.h"
#include "runtime/Threads.h"
#include "runtime/Odbc.h"
#include "protocols/MailNames.h"
#include "runtime/Paths.h"
#include "runtime/SqlFilter.h"
#include "runtime/SqliteDialect.h"

#include <QSet>
#include <QStringList>

namespace korbelsteen {
namespace {

std::string utf8(const QString& s) { return s.toStdString(); }
QString text(const std::string& s) { return QString::fromStdString(s); }

void toRecord(const EmailRow& r, EMAIL_Rec& e)
{
    e.ID = r.id;
    e.SUBJECT = utf8(r.subject);
    e.INBOXID = r.inboxId;
    e.BODY = utf8(r.body);
    e.SENDER = utf8(r.sender);
    e.TOO = utf8(r.too);
    e.TOADDR = utf8(r.toAddr);
    e.TONAME = utf8(r.toName);
    e.CC = utf8(r.cc);
    e.CCADDR = utf8(r.ccAddr);
    e.CCNAME = utf8(r.ccName);
    e.BCC = utf8(r.bcc);
    e.BCCADDR = utf8(r.bccAddr);
    e.BCCNAME = utf8(r.bccName);
    e.REPLYTO = utf8(r.replyTo);
    e.DATUM = r.datum;
    e.VRIJEME = r.vrijeme;
    e.READCONFIRMATION = uint8_t(r.readConfirmation);
    e.MESSAGEID = utf8(r.messageId);
    e.PRIORITYLEVEL = r.priorityLevel;
    e.SIZE_DECIMAL = utf8(r.sizeDecimal.isEmpty() ? QStringLiteral("0") : r.sizeDecimal);
    e.CHARSET = utf8(r.charset);
    e.READ = uint8_t(r.read);
    e.JUNKDOMAIN = utf8(r.junkDomain);
}

// Messages committed in batches after which the log is checkpointed alongside: a few
// megabytes of log, far below the size at which the committing connection would stop to
// checkpoint it itself.
constexpr int CheckpointMessages = 512;

bool failed(vrt::FileManager& f, StoreError::Step step, StoreError* error)
{
    *error = {step, f.ErrorCode(), f.ErrorText()};
    return false;
}

bool failedWith(const vrt::odbc::Error& e, StoreError::Step step, StoreError* error)
{
    *error = {step, int(vrt::DriverError), QString::fromStdString(e.text)};
    return false;
}

bool driverFailed(const vrt::odbc::Connection& c, StoreError* error)
{
    return failedWith(c.error(), StoreError::EmailInsert, error);
}

bool noConnection(StoreError* error)
{
    *error = {StoreError::EmailInsert, int(vrt::DriverError), QStringLiteral("no connection")};
    return false;
}

// Everything one message writes is kept together or not at all; the managers' own writes
// nest in it. Inside a batch it is a part of the batch's transaction, committed with it.
class MessageWrites {
public:
    MessageWrites(vrt::odbc::Connection& c, bool inBatch)
    {
        if (inBatch)
            m_part.emplace(c);
        else
            m_tx.emplace(c);
    }
    bool started() const { return m_part ? m_part->started() : m_tx->started(); }
    bool keep() { return m_part ? m_part->keep() : m_tx->commit(); }

private:
    std::optional<vrt::odbc::Transaction> m_tx;
    std::optional<vrt::odbc::TransactionPart> m_part;
};

// SQLite's result code and text for a database that could not grow.
constexpr int SqliteFull = 13;

// Whether the database ran out of room: by the driver's code where it reached us, else by
// SQLite's own words, which the managers pass on as they are.
bool noRoom(const StoreError& error, const vrt::odbc::Connection* c)
{
    return (c && (c->error().native & 0xff) == SqliteFull)
           || error.text.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive);
}

// Whether the database of the connection was found damaged.
bool damaged(const vrt::odbc::Connection* c) { return c && vrt::odbc::isDamaged(c->database()); }

// A store that failed says whether the disk was full or the database damaged.
bool stored(bool ok, StoreError* error)
{
    if (!ok) {
        const vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
        error->diskFull = error->diskFull || noRoom(*error, c);
        error->damaged = damaged(c);
    }
    return ok;
}

// Whether the folder `inboxId` is there; false with `error` set when the lookup failed.
bool folderStands(vrt::odbc::Connection& c, int inboxId, vrt::odbc::Error* error)
{
    vrt::odbc::Statement s(c);
    s.bindInt(1, inboxId);
    if (!s.execDirect("SELECT 1 FROM " + vrt::quoteName(Access(Tbl::AInbox).SqlName()) + " WHERE \"ID\" = ?")) {
        *error = s.error();
        return false;
    }
    const bool there = s.fetch();
    if (!s.error().ok())
        *error = s.error();
    return there;
}

} // namespace

DatabaseStore::DatabaseStore()
{
    for (Tbl t : {Tbl::AAccounts, Tbl::AEMAIL, Tbl::AEMAILATTACH, Tbl::AInbox})
        if (!Access(t).Opened())
            Access(t).Open();
    // Many commits in one receive.
    if (vrt::odbc::Connection* c = corvalde::ThreadSession().connection())
        vrt::dialect::checkpointLessOften(*c);
}

DatabaseStore::~DatabaseStore() { m_checkpoints.finish(); }

void DatabaseStore::Checkpoints::request()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_requested = true;
        m_finishing = false;
    }
    // Without a thread to spare the log waits for a later request or for the connection's
    // close, where SQLite checkpoints it: nothing is lost, the log only grows meanwhile.
    if (!m_thread.joinable())
        m_thread = vrt::startPlainThread([this] { run(); });
    m_wake.notify_one();
}

void DatabaseStore::Checkpoints::finish()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void DatabaseStore::Checkpoints::run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> l(m_mutex);
            m_wake.wait(l, [this] { return m_requested || m_finishing; });
            if (m_finishing)
                break;
            m_requested = false;
        }
        if (vrt::odbc::Connection* c = corvalde::ThreadSession().connection())
            vrt::dialect::checkpointAlongside(*c);
    }
    // This thread's connection closes with its managers.
    corvalde::KILLTABLEMANAGERS();
}

void DatabaseStore::settle() { m_checkpoints.finish(); }

std::vector<Account> DatabaseStore::accounts()
{
    std::vector<Account> out;
    vrt::FileManager& f = Access(Tbl::AAccounts);
    if (f.Set(AACC.IDKey) != 0)
        return out;
    while (f.Next() == 0) {
        const Accounts_Rec& a = AACC();
        out.push_back({a.ID, text(a.NAZIV), text(a.POPHOSTNAME), text(a.POPUSERNAME), text(a.POPPASSWORD),
                       text(a.POPPORT).trimmed().toInt(), text(a.POPSSL).trimmed().toInt()});
    }
    f.EndSequence();
    return out;
}

bool DatabaseStore::hasMessage(const QString& messageId)
{
    EMA().MESSAGEID = utf8(messageId);
    return Access(Tbl::AEMAIL).TryFetch(EMA.MessageIDKey) == 0;
}

bool DatabaseStore::isJunkAddress(const QString& address)
{
    if (address.trimmed().isEmpty())
        return false;
    EMA().JUNKDOMAIN = utf8(address);
    return Access(Tbl::AEMAIL).TryFetch(EMA.JunkDomainKey) == 0;
}

std::optional<int> DatabaseStore::folderOf(int accountId, const QString& systemName, StoreError* error)
{
    INBA().ACCOUNTID = accountId;
    INBA().ENNAZIV = utf8(systemName);
    vrt::FileManager& f = Access(Tbl::AInbox);
    if (const int rc = f.TryFetch(INBA.AccNameKey); rc != 0) {
        *error = {StoreError::EmailInsert, f.ErrorCode() ? f.ErrorCode() : int(vrt::RecordNotFound), f.ErrorText()};
        // An account's folders go only with the account.
        error->folderGone = rc == int(vrt::RecordNotFound);
        return std::nullopt;
    }
    return INBA().ID;
}

bool DatabaseStore::storeMessage(EmailRow& email, const Prepare& prepare, StoreError* error)
{
    return stored(storeOne(email, prepare, error), error);
}

bool DatabaseStore::storeOne(EmailRow& email, const Prepare& prepare, StoreError* error)
{
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (!c)
        return noConnection(error);
    MessageWrites writes(*c, m_batch.has_value());
    if (!writes.started())
        return driverFailed(*c, error);
    vrt::FileManager& mail = Access(Tbl::AEMAIL);
    // The row's number is drawn under the write lock, so the files named after it are written
    // before the row, and the row is written once, complete.
    const std::string table = mail.SqlName();
    vrt::odbc::Error driverError;
    int64_t next = 0;
    // A batch holds the lock from its first message on, so the number after the last stored
    // one is free; a message that failed gave its number back.
    if (m_batch && m_batchLast > 0) {
        next = m_batchLast + 1;
    } else {
        // The lock comes before any read: a transaction that has read is refused the lock at
        // once while another program writes, and for good once that write is committed (its
        // view of the file is then out of date), where one that has not waits for it.
        if (!vrt::dialect::takeWriteLock(*c, table, &driverError))
            return failedWith(driverError, StoreError::EmailInsert, error);
        if (!m_highWaterKnown) {
            m_highWater = vrt::dialect::hasHighWaterMark(*c, table);
            m_highWaterKnown = true;
        }
        if (!vrt::dialect::nextPrimaryNumber(*c, table, "ID", m_highWater, next, &driverError))
            return failedWith(driverError, StoreError::EmailInsert, error);
    }
    email.id = int(next);
    // The folder was looked up before this message came; under the write lock it can no longer
    // go, so a message stored here is one a window shows.
    if (!folderStands(*c, email.inboxId, &driverError)) {
        if (!driverError.ok())
            return failedWith(driverError, StoreError::EmailInsert, error);
        *error = {StoreError::EmailInsert, int(vrt::RecordNotFound), QString()};
        error->folderGone = true;
        return false;
    }

    std::vector<AttachRow> attachments;
    if (!prepare(email, attachments, error))
        return false;
    mail.clearBuffer();
    toRecord(email, EMA());
    if (mail.TryInsert() != 0)
        return failed(mail, StoreError::EmailInsert, error);
    if (!insertAttachments(email.id, attachments, error))
        return false;
    if (!writes.keep())
        return driverFailed(*c, error);
    if (m_batch) {
        m_batchLast = next;
        ++m_sinceCheckpoint;
    }
    return true;
}

bool DatabaseStore::insertAttachments(int emailId, std::vector<AttachRow>& attachments, StoreError* error)
{
    vrt::FileManager& attach = Access(Tbl::AEMAILATTACH);
    for (AttachRow& a : attachments) {
        attach.clearBuffer();
        ATTA().IDEMAIL = emailId;
        ATTA().NAZIV = utf8(a.naziv);
        ATTA().VELICINA_DECIMAL = utf8(a.velicinaDecimal.isEmpty() ? QStringLiteral("0") : a.velicinaDecimal);
        ATTA().CONTENTID = utf8(a.contentId);
        if (attach.TryInsert() != 0)
            return failed(attach, StoreError::AttachInsert, error);
        a.id = ATTA().ID;
    }
    return true;
}

bool DatabaseStore::refillMessage(EmailRow& email, const Prepare& prepare, StoreError* error)
{
    return stored(refillOne(email, prepare, error), error);
}

bool DatabaseStore::refillOne(EmailRow& email, const Prepare& prepare, StoreError* error)
{
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (!c)
        return noConnection(error);
    MessageWrites writes(*c, m_batch.has_value());
    if (!writes.started())
        return driverFailed(*c, error);
    const std::string table = Access(Tbl::AEMAIL).SqlName();
    const std::string mailTable = vrt::quoteName(table);
    const std::string attachTable = vrt::quoteName(Access(Tbl::AEMAILATTACH).SqlName());
    vrt::odbc::Error driverError;
    // Under the write lock the row cannot go between its lookup and its update. Only the size
    // column is written: the read mark or folder the user changes meanwhile stays.
    if (!vrt::dialect::takeWriteLock(*c, table, &driverError))
        return failedWith(driverError, StoreError::EmailPut, error);
    vrt::odbc::Statement row(*c), names(*c), size(*c);
    if (!row.prepare("SELECT \"ID\" FROM " + mailTable + " WHERE \"MESSAGEID\" = ?")
        || !names.prepare("SELECT \"NAZIV\" FROM " + attachTable + " WHERE \"IDEMAIL\" = ?")
        || !size.prepare("UPDATE " + mailTable + " SET \"SIZE_DECIMAL\" = ? WHERE \"ID\" = ?"))
        return driverFailed(*c, error);
    row.bindText(1, utf8(email.messageId));
    if (!row.execute())
        return failedWith(row.error(), StoreError::EmailPut, error);
    if (!row.fetch()) {
        if (!row.error().ok())
            return failedWith(row.error(), StoreError::EmailPut, error);
        *error = {StoreError::EmailPut, int(vrt::RecordNotFound), QString()};
        error->gone = true;
        return false;
    }
    email.id = int(row.integer(1).value_or(0));
    row.closeCursor();

    std::vector<AttachRow> attachments;
    if (!prepare(email, attachments, error))
        return false;
    size.bindText(1, utf8(email.sizeDecimal.isEmpty() ? QStringLiteral("0") : email.sizeDecimal));
    size.bindInt(2, email.id);
    if (!size.execute())
        return failedWith(size.error(), StoreError::EmailPut, error);
    // The attachment rows the message has keep their ids; those it lacks are added.
    names.bindInt(1, email.id);
    if (!names.execute())
        return failedWith(names.error(), StoreError::AttachInsert, error);
    QSet<QString> had;
    while (names.fetch())
        had.insert(text(names.text(1).value_or(std::string())));
    names.closeCursor();
    std::vector<AttachRow> lacking;
    for (const AttachRow& a : attachments)
        if (!had.contains(a.naziv))
            lacking.push_back(a);
    if (!insertAttachments(email.id, lacking, error))
        return false;
    if (!writes.keep())
        return driverFailed(*c, error);
    return true;
}

namespace {

// Runs `sql` over the stored ids of the messages received into the account, which it names by
// two parameters: they run from "<id>_" up to "<id>`" ('`' follows '_'), a range of the key.
bool selectReceived(vrt::odbc::Statement& s, const std::string& sql, int accountId)
{
    const QString from = controls::storedMessageId(accountId, QString());
    QString to = from;
    to.back() = QChar(from.back().unicode() + 1);
    if (!s.prepare(sql))
        return false;
    s.bindText(1, utf8(from));
    s.bindText(2, utf8(to));
    return s.execute();
}

} // namespace

QStringList DatabaseStore::receivedIds(int accountId)
{
    QStringList ids;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (!c)
        return ids;
    vrt::odbc::Statement s(*c);
    if (!selectReceived(s, "SELECT \"MESSAGEID\" FROM " + vrt::quoteName(Access(Tbl::AEMAIL).SqlName())
                               + " WHERE \"MESSAGEID\" >= ? AND \"MESSAGEID\" < ?",
                        accountId))
        return ids;
    // An id is at most 99 characters.
    s.fetchTextRows(400, [&ids](const std::vector<std::optional<std::string_view>>& values, bool) {
        if (!values.empty() && values[0])
            ids << QString::fromUtf8(values[0]->data(), qsizetype(values[0]->size()));
    });
    return ids;
}

std::vector<StoredAttachment> DatabaseStore::receivedAttachments(int accountId)
{
    std::vector<StoredAttachment> out;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (!c)
        return out;
    vrt::odbc::Statement s(*c);
    if (!selectReceived(s, "SELECT E.\"MESSAGEID\", A.\"IDEMAIL\", A.\"NAZIV\" FROM " + vrt::quoteName(Access(Tbl::AEMAIL).SqlName())
                               + " E JOIN " + vrt::quoteName(Access(Tbl::AEMAILATTACH).SqlName())
                               + " A ON A.\"IDEMAIL\" = E.\"ID\" WHERE E.\"MESSAGEID\" >= ? AND E.\"MESSAGEID\" < ?",
                        accountId))
        return out;
    while (s.fetch())
        out.push_back({text(s.text(1).value_or(std::string())), s.integer(2).value_or(0), text(s.text(3).value_or(std::string()))});
    return out;
}

std::optional<StoredMail> DatabaseStore::storedMail(const QString& messageId)
{
    vrt::FileManager& mail = Access(Tbl::AEMAIL);
    EMA().MESSAGEID = utf8(messageId);
    if (mail.TryFetch(EMA.MessageIDKey) != 0)
        return std::nullopt;
    return StoredMail{messageId, text(EMA().SUBJECT), text(EMA().SENDER)};
}

bool DatabaseStore::beginBatch()
{
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (m_batch || !c)
        return false;
    m_batch.emplace(*c);
    m_batchLast = 0;
    if (!m_batch->started()) {
        m_batch.reset();
        return false;
    }
    return true;
}

bool DatabaseStore::commitBatch(StoreError* error)
{
    if (!m_batch)
        return true;
    const bool ok = m_batch->commit();
    m_batch.reset();
    if (ok && m_sinceCheckpoint >= CheckpointMessages) {
        m_sinceCheckpoint = 0;
        m_checkpoints.request();
    }
    if (!ok) {
        vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
        *error = {StoreError::EmailInsert, int(vrt::DriverError),
                  c ? QString::fromStdString(c->error().text) : QStringLiteral("no connection")};
        error->diskFull = noRoom(*error, c);
        error->damaged = damaged(c);
    }
    return ok;
}

void DatabaseStore::abandonBatch()
{
    m_batch.reset(); // rolled back
    m_batchLast = 0;
}

} // namespace korbelsteen
