/*
 * Opens, checks, queries and creates the SQLite files behind the translator's tables. open()
 * checks the path and looks in the thread's t_shared list for a connection to the same file with
 * the same kind and flags; on a miss it opens the file, runs checkFormat and then registers the
 * connection. close() drops this object's use, and the last user of a shared connection closes it.
 * Lookups reuse one prepared statement per column, and wholeColumn stores its result on the shared
 * entry. create() builds a new file in one transaction through fillNew and deletes the file when
 * any row fails.
 */
#include "services/QuilvoTables.h"

#include <QFile>
#include <QFileInfo>

#include "runtime/FileReplace.h"
#include "runtime/Text.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <map>

namespace quilvo {
namespace {

// The program and its libraries each keep a translator, and all of them read the same table
// files: on one thread a file is opened and checked once, and its connection is shared for as
// long as the file on disk is the same one (a file replaced or changed since is opened anew).
struct SharedTable {
    sqlite3* db = nullptr;
    TableKind kind = TableKind::Translation;
    QByteArray name;
    int flags = 0;
    // The stat taken when the connection was opened; sameFile compares it with a fresh stat on
    // each later open.
    struct stat identity {};
    // The number of TableFile objects holding db; releaseShared closes the connection when it
    // falls to zero.
    int users = 0;
    // Links the entries into a singly linked list whose head is t_shared.
    SharedTable* next = nullptr;
    // Whole columns read so far (none when the table was too large): the tables are never
    // written while open, so what was read stays right for as long as the file is shared.
    std::map<std::pair<int, int>, std::optional<WholeColumn>> columns;
};

// Plain pointers, without a destructor: the tables are closed by their last user, whichever
// of the thread's objects goes last.
thread_local SharedTable* t_shared = nullptr;

// Compares device, inode, size and nanosecond modification time, so neither a file replaced by
// rename (new inode) nor one rewritten in place (new size or time) matches the entry.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Flags are part of the match: a connection opened read-only for a freshly created file is not
// handed to a read-write open of the same path. A hit counts one more user.
sqlite3* takeShared(TableKind kind, const QByteArray& name, int flags, const struct stat& identity)
{
    for (SharedTable* t = t_shared; t; t = t->next)
        if (t->kind == kind && t->flags == flags && t->name == name && sameFile(t->identity, identity)) {
            ++t->users;
            return t->db;
        }
    return nullptr;
}

void addShared(sqlite3* db, TableKind kind, const QByteArray& name, int flags, const struct stat& identity)
{
    // Pushed at the head with one user and no columns read yet.
    auto* t = new SharedTable{db, kind, name, flags, identity, 1, t_shared, {}};
    t_shared = t;
}

SharedTable* sharedEntry(sqlite3* db)
{
    for (SharedTable* t = t_shared; t; t = t->next)
        if (t->db == db)
            return t;
    return nullptr;
}

// A connection that is not in the list (an in-memory table, or a file whose stat failed) is closed
// at once. For two objects sharing one file, the first release takes users from 2 to 1 and
// returns; the second takes it to 0, unlinks and frees the entry, then closes.
void releaseShared(sqlite3* db)
{
    for (SharedTable** at = &t_shared; *at; at = &(*at)->next)
        if ((*at)->db == db) {
            if (--(*at)->users > 0)
                return;
            SharedTable* gone = *at;
            *at = gone->next;
            delete gone;
            break;
        }
    sqlite3_close(db);
}

// The tag stored in meta, which is also the data table's name.
const char* kindName(TableKind kind) { return kind == TableKind::Translation ? "QUI" : "QVS"; }

QString columnName(int column)
{
    // Column 1 is the source text; any other number n names LANGn, e.g. 5 gives LANG5.
    return column == 1 ? QStringLiteral("DEFLANG") : QStringLiteral("LANG%1").arg(column);
}

QString schema(TableKind kind)
{
    QString sql = QStringLiteral("CREATE TABLE meta(format TEXT NOT NULL, version INTEGER NOT NULL);"
                                 "INSERT INTO meta VALUES('%1', %2);")
                      .arg(QLatin1String(kindName(kind)))
                      .arg(kFormatVersion);
    // The translation table gets LANG2..LANG28, 27 language columns after DEFLANG. KEY is UNIQUE
    // in both kinds, and that constraint is what fillNew reports as a duplicate.
    if (kind == TableKind::Translation) {
        sql += QStringLiteral("CREATE TABLE QUI(rowno INTEGER PRIMARY KEY, KEY TEXT NOT NULL UNIQUE,"
                              " DEFLANG TEXT NOT NULL, SRCOFTEXT TEXT NOT NULL DEFAULT ''");
        for (int n = 2; n <= kLanguages; ++n)
            sql += QStringLiteral(", LANG%1 TEXT NOT NULL DEFAULT ''").arg(n);
        sql += QStringLiteral(");CREATE INDEX QUI_KEY_SRCOFTEXT ON QUI(SRCOFTEXT);");
    } else {
        sql += QStringLiteral("CREATE TABLE QVS(rowno INTEGER PRIMARY KEY, KEY TEXT NOT NULL UNIQUE,"
                              " DEFTEXT TEXT NOT NULL, SUBTEXT TEXT NOT NULL DEFAULT '');");
    }
    return sql;
}

QString text16(sqlite3_stmt* s, int col)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    // A NULL column gives a null QString. The byte count is read after the text pointer, so the
    // length applies to the UTF-8 form.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, col)) : QString();
}

void bindText(sqlite3_stmt* s, int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this function
    // returns.
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// db is null only when sqlite3_open_v2 could not allocate a handle.
QString dbError(sqlite3* db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }

QString foreign(TableKind kind)
{
    return QStringLiteral("not a %1 table of this program")
        .arg(kind == TableKind::Translation ? QStringLiteral("translation") : QStringLiteral("substitution"));
}

// Counts code points, so a surrogate pair counts once: "a" followed by an emoji is 3 UTF-16 units
// but 2 characters.
int charCount(const QString& s) { return int(s.toUcs4().size()); }

// The rows of a new table in one transaction; `bindRow` binds one row and says why it cannot.
template <class Row>
bool fillNew(const QString& path, TableKind kind, const std::vector<Row>& rows, const char* insert,
             const std::function<QString(sqlite3_stmt*, const Row&)>& bindRow, QString* error)
{
    auto failWith = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Refuses an existing path, so an existing file is never overwritten.
    if (QFileInfo::exists(path))
        return failWith(QStringLiteral("%1 already exists").arg(path));
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const QString why = dbError(db);
        // The handle may exist even when the open failed, and it must still be closed.
        sqlite3_close(db);
        return failWith(QStringLiteral("%1: %2").arg(path, why));
    }
    QString why;
    sqlite3_stmt* st = nullptr;
    // BEGIN comes before the schema, so the tables and every row are written in one transaction.
    const QByteArray ddl = (QStringLiteral("BEGIN;") + schema(kind)).toUtf8();
    if (sqlite3_exec(db, ddl.constData(), nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, insert, -1, &st, nullptr) != SQLITE_OK) {
        why = dbError(db);
    } else {
        // The loop stops at the first row that fails.
        for (size_t i = 0; i < rows.size() && why.isEmpty(); ++i) {
            sqlite3_reset(st);
            // Resetting and clearing stop one row's values from carrying into the next row.
            sqlite3_clear_bindings(st);
            why = bindRow(st, rows[i]);
            if (why.isEmpty() && sqlite3_step(st) != SQLITE_DONE) {
                // Keys are upper-cased by keyOf, so two texts that differ only in letter case
                // collide on KEY.
                why = sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_UNIQUE
                          ? QStringLiteral("the text is listed twice (letter case does not count)")
                          : dbError(db);
            }
            // The index is shown 1-based, e.g. "row 3: ...".
            if (!why.isEmpty())
                why = QStringLiteral("row %1: %2").arg(i + 1).arg(why);
        }
    }
    sqlite3_finalize(st);
    if (why.isEmpty() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        why = dbError(db);
    // After an error COMMIT is skipped, and closing with the transaction still open rolls it back.
    sqlite3_close(db);
    if (!why.isEmpty()) {
        // Removes the partly made file, so a failed create leaves nothing at path.
        QFile::remove(path);
        return failWith(why);
    }
    return true;
}

QString checkedText(const QString& label, const QString& value, int maxChars)
{
    // Returns an empty string when the text fits; otherwise the message gives the actual count and
    // the limit.
    if (charCount(value) > maxChars)
        return QStringLiteral("%1 has %2 characters, more than %3").arg(label).arg(charCount(value)).arg(maxChars);
    return {};
}

} // namespace

// The key text of a new row, left-aligned and clipped; why it cannot be one, or empty.
static QString checkedKey(const QString& label, const QString& raw, int maxChars, QString* source)
{
    *source = vrt::clipTrailing(leftAligned(raw));
    // A text made only of blanks is refused. *source holds the cleaned text even when the check
    // fails.
    if (source->isEmpty())
        return label + QStringLiteral(" is empty");
    return checkedText(label, *source, maxChars);
}

QString leftAligned(const QString& text)
{
    int i = 0;
    // Only U+0020 counts as a blank; tabs stay.
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

QString keyOf(const QString& text, int maxChars)
{
    QString k = leftAligned(text);
    int n = k.size();
    // Example: "  ab  " becomes "ab" and then "AB".
    while (n > 0 && k[n - 1] == QLatin1Char(' '))
        --n;
    k.truncate(n);
    // Each UTF-16 unit is upper-cased alone, so surrogate halves come through unchanged.
    for (QChar& c : k)
        c = c.toUpper();
    // cut on a character boundary
    int chars = 0;
    for (int i = 0; i < k.size(); ++i) {
        if (k[i].isLowSurrogate())
            continue;
        // Low surrogates are skipped, so the cut falls before a character and never between the
        // halves of a pair. With maxChars 2, "ABC" returns "AB" at i = 2.
        if (chars++ == maxChars)
            return k.left(i);
    }
    return k;
}

TableFile::TableFile(TableKind kind) : m_kind(kind) {}

TableFile::~TableFile() { close(); }

void TableFile::close()
{
    // The statement is finalized before the connection is released, because SQLite does not close
    // a connection while statements are still unfinalized.
    sqlite3_finalize(m_find);
    m_find = nullptr;
    m_findColumn = 0;
    if (m_db)
        releaseShared(m_db);
    m_db = nullptr;
}

int TableFile::fail(int error, const QString& detail)
{
    // Stores the reason and then closes, so a failed open leaves no connection behind and isOpen()
    // is false.
    m_detail = detail;
    close();
    return error;
}

int TableFile::open(const QString& path, bool createMissing)
{
    close();
    m_path = path;
    m_detail.clear();
    const QByteArray name = QFile::encodeName(path);
    const QFileInfo info(path);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    // Without createMissing, an in-memory database with the schema stands in for the missing file:
    // lookups find nothing and nothing is written. That connection is never shared.
    if (!info.exists() && !createMissing) {
        if (sqlite3_open_v2(":memory:", &m_db, flags | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK
            || sqlite3_exec(m_db, schema(m_kind).toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(ErrFileSystem, dbError(m_db));
        return ErrNone;
    }
    if (!info.exists()) {
        sqlite3* db = nullptr;
        // The file and its schema are made on a separate connection, which is closed again before
        // the shared open below.
        int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, schema(m_kind).toUtf8().constData(), nullptr, nullptr, nullptr);
        const QString why = dbError(db);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            return fail(rc == SQLITE_CANTOPEN || rc == SQLITE_PERM ? ErrAccessDenied : ErrFileSystem, why);
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    } else if (!vrt::isRegularFile(path)) {
        return fail(ErrFileSystem, QStringLiteral("not a regular file"));
    } else if (!info.isReadable()) {
        return fail(ErrAccessDenied, QStringLiteral("permission denied"));
    }
    struct stat identity {};
    // When stat fails the connection is opened alone and never shared.
    const bool known = ::stat(name.constData(), &identity) == 0;
    // A shared hit skips checkFormat, because that connection passed it when it was added.
    if (known && (m_db = takeShared(m_kind, name, flags, identity)))
        return ErrNone;
    if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK)
        return fail(ErrFileSystem, dbError(m_db));
    if (const int error = checkFormat())
        return fail(error, m_detail);
    // Registered only after the format check has passed.
    if (known)
        addShared(m_db, m_kind, name, flags, identity);
    return ErrNone;
}

int TableFile::checkFormat()
{
    // A damaged file or one that is no database at all fails the first read; a database
    // without our meta row is another program's file.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type='table' AND name='meta'",
                                -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // A file that is not a database, e.g. one giving SQLITE_NOTADB, ends here as a file-system
    // error.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        m_detail = dbError(m_db);
        return ErrFileSystem;
    }
    if (rc == SQLITE_DONE) {
        m_detail = foreign(m_kind);
        return ErrBadFormat;
    }
    rc = sqlite3_prepare_v2(m_db, "SELECT format, version FROM meta", -1, &st, nullptr);
    // The meta row must carry this kind's tag and kFormatVersion.
    bool ours = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW
                && text16(st, 0) == QLatin1String(kindName(m_kind))
                && sqlite3_column_int(st, 1) == kFormatVersion;
    sqlite3_finalize(st);
    if (ours) {
        // The columns must be there too; a damaged schema is caught now, not at the first lookup.
        const char* probe = m_kind == TableKind::Translation
                                ? "SELECT rowno, KEY, DEFLANG, SRCOFTEXT, LANG28 FROM QUI LIMIT 0"
                                : "SELECT rowno, KEY, DEFTEXT, SUBTEXT FROM QVS LIMIT 0";
        // LIMIT 0 means the probe is only prepared, and preparing fails if a named column or the
        // table is missing; LANG28 is the last column of the translation table.
        ours = sqlite3_prepare_v2(m_db, probe, -1, &st, nullptr) == SQLITE_OK;
        sqlite3_finalize(st);
    }
    if (!ours) {
        m_detail = foreign(m_kind);
        return ErrBadFormat;
    }
    return ErrNone;
}

bool TableFile::findTranslation(const QString& text, int column, QString* value, long long* rowno)
{
    if (rowno)
        *rowno = 0;
    // Outside 1..kLanguages, or on a substitution table, nothing is looked up.
    if (!m_db || m_kind != TableKind::Translation || column < 1 || column > kLanguages)
        return false;
    // The statement is kept while the same column is asked for; a change of column prepares a new
    // one.
    if (!m_find || m_findColumn != column) {
        sqlite3_finalize(m_find);
        m_find = nullptr;
        const QByteArray sql = QStringLiteral("SELECT rowno, %1 FROM QUI WHERE KEY = ?").arg(columnName(column)).toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &m_find, nullptr) != SQLITE_OK)
            return false;
        m_findColumn = column;
    }
    sqlite3_reset(m_find);
    // The key is built with the same rule and limit that create used to store it.
    bindText(m_find, 1, keyOf(text, kTranslationKeyChars));
    if (sqlite3_step(m_find) != SQLITE_ROW)
        return false;
    if (rowno)
        *rowno = sqlite3_column_int64(m_find, 0);
    if (value)
        *value = text16(m_find, 1);
    // Reset after reading so the statement does not keep its read open between lookups.
    sqlite3_reset(m_find);
    return true;
}

// Every row of a two-column query, in record order.
static bool eachPair(sqlite3* db, const QByteArray& sql,
                     const std::function<void(const QString&, const QString&)>& fn)
{
    sqlite3_stmt* st = nullptr;
    // Returns false when the query cannot be prepared or a step fails; fn may already have run for
    // earlier rows.
    if (!db || sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        fn(text16(st, 0), text16(st, 1));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

std::optional<WholeColumn> TableFile::wholeColumn(int column, int maxRows)
{
    if (!m_db || m_kind != TableKind::Translation || column < 1 || column > kLanguages || maxRows < 0)
        return std::nullopt;
    SharedTable* shared = sharedEntry(m_db);
    // The cache is keyed by (column, maxRows), and a stored nullopt is returned as well.
    if (shared)
        if (auto it = shared->columns.find({column, maxRows}); it != shared->columns.end())
            return it->second;
    std::optional<WholeColumn> whole;
    const QByteArray sql = QStringLiteral("SELECT KEY, rowno, %1 FROM QUI ORDER BY rowno LIMIT %2")
                               .arg(columnName(column))
                               .arg(qint64(maxRows) + 1)
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        WholeColumn rows;
        // Capped at 4096, so a large maxRows does not reserve memory up front.
        rows.reserve(qMin(maxRows, 4096));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW && rows.size() < maxRows)
            rows.insert(text16(st, 0), ColumnRow{text16(st, 2), sqlite3_column_int64(st, 1)});
        if (rc == SQLITE_DONE)
            whole = std::move(rows);
    }
    sqlite3_finalize(st);
    // Failures are stored too. Only shared connections cache; an in-memory table reads again on
    // each call.
    if (shared)
        shared->columns.emplace(std::make_pair(column, maxRows), whole);
    return whole;
}

bool TableFile::forEachTranslation(int column,
                                   const std::function<void(const QString&, const QString&)>& fn)
{
    if (m_kind != TableKind::Translation || column < 1 || column > kLanguages)
        return false;
    // With column 1, fn receives DEFLANG as both arguments. eachPair handles a closed table by
    // returning false.
    return eachPair(m_db, QStringLiteral("SELECT DEFLANG, %1 FROM QUI ORDER BY rowno").arg(columnName(column)).toUtf8(), fn);
}

bool TableFile::forEachSubstitution(const std::function<void(const QString&, const QString&)>& fn)
{
    return m_kind == TableKind::Substitution
           && eachPair(m_db, QByteArrayLiteral("SELECT DEFTEXT, SUBTEXT FROM QVS ORDER BY rowno"), fn);
}

bool TableFile::create(const QString& path, const std::vector<TranslationRow>& rows, QString* error)
{
    QString insert = QStringLiteral("INSERT INTO QUI(KEY, DEFLANG, SRCOFTEXT");
    QString values = QStringLiteral("?,?,?");
    // KEY, DEFLANG and SRCOFTEXT plus LANG2..LANG28 make 30 placeholders.
    for (int n = 2; n <= kLanguages; ++n) {
        insert += QStringLiteral(", LANG%1").arg(n);
        values += QStringLiteral(",?");
    }
    const QByteArray sql = (insert + QStringLiteral(") VALUES(") + values + QStringLiteral(")")).toUtf8();
    return fillNew<TranslationRow>(path, TableKind::Translation, rows, sql.constData(),
        [](sqlite3_stmt* st, const TranslationRow& r) -> QString {
            QString source;
            QString why = checkedKey(QStringLiteral("the source text"), r.deflang, kTranslationKeyChars, &source);
            if (why.isEmpty())
                why = checkedText(QStringLiteral("SRCOFTEXT"), r.srcoftext, kTranslationTextChars);
            for (int n = 2; n <= kLanguages && why.isEmpty(); ++n)
                why = checkedText(QStringLiteral("LANG%1").arg(n), r.lang[n], kTranslationTextChars);
            if (!why.isEmpty())
                return why;
            // KEY is the keyOf form of the cleaned source, and DEFLANG keeps the source's letter
            // case.
            bindText(st, 1, keyOf(source, kTranslationKeyChars));
            bindText(st, 2, source);
            bindText(st, 3, r.srcoftext);
            for (int n = 2; n <= kLanguages; ++n)
                bindText(st, n + 2, r.lang[n]);
            return {};
        }, error);
}

bool TableFile::create(const QString& path, const std::vector<SubstitutionRow>& rows, QString* error)
{
    return fillNew<SubstitutionRow>(path, TableKind::Substitution, rows,
        "INSERT INTO QVS(KEY, DEFTEXT, SUBTEXT) VALUES(?,?,?)",
        [](sqlite3_stmt* st, const SubstitutionRow& r) -> QString {
            QString source;
            QString why = checkedKey(QStringLiteral("the text to replace"), r.deftext, kSubstitutionKeyChars, &source);
            if (why.isEmpty())
                why = checkedText(QStringLiteral("SUBTEXT"), r.subtext, kSubstitutionTextChars);
            if (!why.isEmpty())
                return why;
            // The same pattern as the translation table: KEY is the keyOf form and DEFTEXT keeps
            // the cleaned text as given.
            bindText(st, 1, keyOf(source, kSubstitutionKeyChars));
            bindText(st, 2, source);
            bindText(st, 3, r.subtext);
            return {};
        }, error);
}

} // namespace quilvo
