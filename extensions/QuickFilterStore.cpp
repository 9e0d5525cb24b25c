/*
 * Keeps the saved quick filters and each procedure's default filter in two SQLite files in one
 * folder, opened lazily. Every query or write first calls open, which makes the folder and runs
 * openOne on each file: openOne creates the schema in a new file and sets aside a file of another
 * layout under a timestamped backup name. Failures leave a message in m_error and give false or an
 * empty result. Set-aside files wait in m_setAside until takeNotice turns them into text for the
 * user. Stmt holds one prepared statement for the length of a call and binds by 1-based index.
 */
#include "extensions/QuickFilterStore.h"

#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <sqlite3.h>

#include "runtime/FileReplace.h"
#include "runtime/PrivateFiles.h"

namespace ext {

namespace {

// ID is the only UNIQUE column, so a clashing random id in add shows up as a constraint failure;
// the index serves list's lookup by procedure and instance.
const char* const kFiltersSchema =
    "CREATE TABLE Filters (ID TEXT NOT NULL UNIQUE, PROCEDURENAME TEXT NOT NULL, NAME TEXT NOT NULL,"
    " FILTER TEXT NOT NULL, INSTANCE INTEGER NOT NULL);"
    "CREATE INDEX KeySort ON Filters (PROCEDURENAME, INSTANCE, NAME);";
// The unique index allows at most one default per procedure and instance; setDefault deletes
// before it inserts so it never trips it.
const char* const kOptionsSchema =
    "CREATE TABLE FilterOpt (ID TEXT NOT NULL, PROCEDURENAME TEXT NOT NULL, INSTANCE INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX KeySort ON FilterOpt (PROCEDURENAME, INSTANCE);";

// One prepared statement, finalised on scope exit.
class Stmt {
public:
    // When prepare fails m_s stays null: ok() reports it, and step answers SQLITE_ERROR instead of
    // stepping a null statement.
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_s, nullptr); }
    // Finalising a null statement is a no-op in SQLite, so a failed prepare needs no special case
    // here.
    ~Stmt() { sqlite3_finalize(m_s); }
    bool ok() const { return m_s != nullptr; }
    Stmt& text(int i, const QString& v)
    {
        const QByteArray b = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed
        // when text returns.
        sqlite3_bind_text(m_s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& number(int i, int v)
    {
        sqlite3_bind_int(m_s, i, v);
        return *this;
    }
    int step() { return m_s ? sqlite3_step(m_s) : SQLITE_ERROR; }
    QString column(int i) const { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_s, i))); }
    int integer(int i) const { return sqlite3_column_int(m_s, i); }

private:
    sqlite3_stmt* m_s = nullptr;
};

} // namespace

QuickFilterStore::QuickFilterStore(QString folder) : m_folder(std::move(folder)) {}

QuickFilterStore::~QuickFilterStore()
{
    close();
}

QString QuickFilterStore::filtersFile() const
{
    return QDir(m_folder).filePath(QStringLiteral("!Filters"));
}

QString QuickFilterStore::optionsFile() const
{
    return QDir(m_folder).filePath(QStringLiteral("!FilterOpt"));
}

void QuickFilterStore::close()
{
    // sqlite3_close takes a null handle, so close can run before open or twice; the nulling lets a
    // later open reopen both files.
    sqlite3_close(m_filters);
    sqlite3_close(m_options);
    m_filters = m_options = nullptr;
}

bool QuickFilterStore::fail(sqlite3* db, const QString& what)
{
    // When there is a handle, SQLite's last message for it is appended after a colon.
    m_error = what + (db ? QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)) : QString());
    return false;
}

bool QuickFilterStore::exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    // sqlite3_exec runs each statement of a semicolon-separated script in turn; SQLite allocates
    // the message, and sqlite3_free must release it.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    m_error = QString::fromUtf8(message ? message : "SQLite error");
    sqlite3_free(message);
    return false;
}

bool QuickFilterStore::openOne(const QString& file, const char* schema, sqlite3*& db)
{
    if (db)
        return true;
    // At most two passes: the second opens the empty file that takes the place of one the first
    // pass renamed aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            fail(db, QStringLiteral("Cannot open %1").arg(QDir::toNativeSeparators(file)));
            sqlite3_close(db);
            db = nullptr;
            return false;
        }
        // Waits up to 5000 ms for another connection's lock before a step reports busy.
        sqlite3_busy_timeout(db, 5000);
        int version = -1;
        int tables = -1;
        // Both reads are tried even if the first fails, but the first code that gave no row is the
        // one kept for the decision below.
        int answer = SQLITE_OK; // the first step that gave no row
        {
            Stmt v(db, "PRAGMA user_version");
            const int read = v.ok() ? v.step() : sqlite3_errcode(db);
            if (read == SQLITE_ROW)
                version = v.integer(0);
            else
                answer = read;
            // A new file counts 0 schema entries, which tells it apart from a foreign database
            // that also reads user_version 0.
            Stmt t(db, "SELECT count(*) FROM sqlite_master");
            const int counted = t.ok() ? t.step() : sqlite3_errcode(db);
            if (counted == SQLITE_ROW)
                tables = t.integer(0);
            else if (answer == SQLITE_OK)
                answer = counted;
        }
        // Held by another program beyond the wait, or unreadable for a passing reason: the
        // file is the user's filters all the same, and is never set aside for it. Only a file
        // read whole as another layout, or one that is no database at all, is.
        const int primary = answer & 0xff;
        if (answer != SQLITE_OK && primary != SQLITE_NOTADB && primary != SQLITE_CORRUPT) {
            fail(db, primary == SQLITE_BUSY || primary == SQLITE_LOCKED
                         ? QStringLiteral("%1 is in use by another program").arg(QDir::toNativeSeparators(file))
                         : QStringLiteral("Cannot read %1").arg(QDir::toNativeSeparators(file)));
            sqlite3_close(db);
            db = nullptr;
            return false;
        }
        // A file already carrying kVersion is taken as it is, without checking its tables.
        if (version == kVersion)
            return true;
        // Only a file with version 0 and no schema entries is initialised. The schema and the
        // version are written in one transaction, so a failure leaves neither of them.
        if (version == 0 && tables == 0) {
            const QString create = QStringLiteral("BEGIN IMMEDIATE;%1PRAGMA user_version = %2;COMMIT;")
                                       .arg(QString::fromLatin1(schema))
                                       .arg(kVersion);
            if (exec(db, create.toUtf8().constData()))
                return true;
            // The rollback may overwrite m_error, and fail then replaces that with the
            // open-specific message.
            exec(db, "ROLLBACK");
            fail(db, QStringLiteral("Cannot create %1").arg(QDir::toNativeSeparators(file)));
            sqlite3_close(db);
            db = nullptr;
            return false;
        }
        // Another layout (or not a database at all): kept aside, a new file takes its place;
        // never one its owner marked read-only, and the name set aside is never one that is
        // taken.
        sqlite3_close(db);
        db = nullptr;
        // The backup name is the file name plus ".backup-" and the local time down to
        // milliseconds.
        const QString backup = file + QStringLiteral(".backup-") +
                               QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
        // A foreign file marked read-only is neither renamed nor replaced; open fails with a
        // message instead.
        if (QString why; vrt::isMarkedReadOnly(file, &why)) {
            m_error = QStringLiteral("%1 has another layout and is read-only: it is left as it is.").arg(QDir::toNativeSeparators(file));
            return false;
        }
        if (!vrt::renameNoReplace(file, backup)) {
            m_error = QStringLiteral("%1 has another layout and cannot be set aside.").arg(QDir::toNativeSeparators(file));
            return false;
        }
        // Recorded for takeNotice. The loop's next pass then opens a new file at the same path.
        m_setAside.emplace_back(file, backup);
    }
    // Reached only after both passes set a file aside; db is null then.
    return db != nullptr;
}

QString QuickFilterStore::takeNotice(const std::function<QString(const QString&)>& translate)
{
    const QString english = QStringLiteral("The saved filters in %1 were written in another layout. They are kept in %2, "
                                           "and a new, empty file is used from now on.");
    const QString text = translate ? translate(english) : english;
    QStringList lines;
    // std::exchange empties m_setAside, so each set-aside file is reported once. The template is
    // translated before %1 and %2 are filled, and each file gives one line.
    for (const auto& [file, backup] : std::exchange(m_setAside, {}))
        lines << QString(text).arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(backup));
    return lines.join(QLatin1Char('\n'));
}

bool QuickFilterStore::open()
{
    // Every public call runs open, so this check repeats each time; openOne returns at once for a
    // file already open.
    if (!vrt::makeMissingPrivateFolders(m_folder)) {
        m_error = QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    // The && stops at the first failure: the options file is not opened when the filters file
    // fails, and an open filters handle stays open.
    return openOne(filtersFile(), kFiltersSchema, m_filters) && openOne(optionsFile(), kOptionsSchema, m_options);
}

std::vector<QuickFilterStore::Saved> QuickFilterStore::list(const QString& procedure, int instance)
{
    std::vector<Saved> out;
    if (!open())
        return out;
    // ID breaks ties between equal names, so the order is stable.
    Stmt s(m_filters, "SELECT ID, NAME, FILTER FROM Filters WHERE PROCEDURENAME = ? AND INSTANCE = ? ORDER BY NAME, ID");
    s.text(1, procedure).number(2, instance);
    while (s.step() == SQLITE_ROW)
        out.push_back({s.column(0), procedure, s.column(1), s.column(2), instance});
    return out;
}

std::optional<QuickFilterStore::Saved> QuickFilterStore::find(const QString& id)
{
    if (!open())
        return std::nullopt;
    Stmt s(m_filters, "SELECT PROCEDURENAME, NAME, FILTER, INSTANCE FROM Filters WHERE ID = ?");
    s.text(1, id);
    // An unknown id sets m_error, unlike defaultId, which answers nullopt silently when no row
    // matches.
    if (s.step() != SQLITE_ROW) {
        m_error = QStringLiteral("The saved filter is not there any more.");
        return std::nullopt;
    }
    return Saved{id, s.column(0), s.column(1), s.column(2), s.integer(3)};
}

std::optional<QString> QuickFilterStore::defaultId(const QString& procedure, int instance)
{
    if (!open())
        return std::nullopt;
    Stmt s(m_options, "SELECT ID FROM FilterOpt WHERE PROCEDURENAME = ? AND INSTANCE = ?");
    s.text(1, procedure).number(2, instance);
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return s.column(0);
}

bool QuickFilterStore::add(Saved& s)
{
    if (!open())
        return false;
    // Up to five fresh ids are tried. Only a constraint failure, which here means an id already
    // taken, retries; any other step result stops at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        s.id = randomId();
        Stmt insert(m_filters, "INSERT INTO Filters (ID, PROCEDURENAME, NAME, FILTER, INSTANCE) VALUES (?, ?, ?, ?, ?)");
        insert.text(1, s.id).text(2, s.procedure).text(3, s.name).text(4, s.filter).number(5, s.instance);
        const int rc = insert.step();
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_CONSTRAINT)
            break;
    }
    // Reached after five clashes or on the first other error; s.id keeps the last id tried.
    return fail(m_filters, QStringLiteral("The filter could not be saved"));
}

bool QuickFilterStore::setDefault(const QString& procedure, int instance, const QString& id)
{
    if (!open())
        return false;
    // BEGIN IMMEDIATE takes the write lock up front, so the delete and the insert land together or
    // not at all.
    if (!exec(m_options, "BEGIN IMMEDIATE"))
        return false;
    Stmt del(m_options, "DELETE FROM FilterOpt WHERE PROCEDURENAME = ? AND INSTANCE = ?");
    del.text(1, procedure).number(2, instance);
    bool ok = del.step() == SQLITE_DONE;
    // With an empty id only the delete runs, and no default remains.
    if (ok && !id.isEmpty()) {
        Stmt insert(m_options, "INSERT INTO FilterOpt (ID, PROCEDURENAME, INSTANCE) VALUES (?, ?, ?)");
        insert.text(1, id).text(2, procedure).number(3, instance);
        ok = insert.step() == SQLITE_DONE;
    }
    if (!ok) {
        fail(m_options, QStringLiteral("The default filter could not be written"));
        // fail runs first so it reads the failed statement's error before the rollback can replace
        // it.
        exec(m_options, "ROLLBACK");
        return false;
    }
    return exec(m_options, "COMMIT");
}

bool QuickFilterStore::remove(const QString& id)
{
    if (!open())
        return false;
    // The two deletes are separate statements in separate files: if the second fails, the filter
    // stays deleted and the call returns false.
    Stmt del(m_filters, "DELETE FROM Filters WHERE ID = ?");
    del.text(1, id);
    // Deleting an id that is not there also ends in SQLITE_DONE, so that case counts as success.
    if (del.step() != SQLITE_DONE)
        return fail(m_filters, QStringLiteral("The filter could not be deleted"));
    Stmt opt(m_options, "DELETE FROM FilterOpt WHERE ID = ?");
    opt.text(1, id);
    if (opt.step() != SQLITE_DONE)
        return fail(m_options, QStringLiteral("The default filter could not be removed"));
    return true;
}

QString QuickFilterStore::randomId()
{
    QString id;
    auto* random = QRandomGenerator::global();
    // Each of the 20 characters first picks its kind, then a character of that kind: for example,
    // bounded(3) giving 1 and bounded(26) giving 2 yields 'C'.
    for (int i = 0; i < 20; ++i) {
        switch (random->bounded(3)) {
        case 0: id += QChar(u'0' + random->bounded(10)); break;
        case 1: id += QChar(u'A' + random->bounded(26)); break;
        default: id += QChar(u'a' + random->bounded(26)); break;
        }
    }
    return id;
}

} // namespace ext
