#include "runtime/SqliteDialect.h"

#include "runtime/DatabaseHealth.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>

#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>

namespace vrt::dialect {
namespace {

bool setError(odbc::Error* out, const odbc::Error& e)
{
    if (out)
        *out = e;
    return false;
}

// A look that finds the file locked waits as a statement would: the busy policy decides, and
// is asked often enough that a session end stops the wait at once.
struct LookWait {
    std::string database;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
};

int lookBusy(void* context, int)
{
    const auto* wait = static_cast<const LookWait*>(context);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wait->began);
    if (!odbc::waitsOnLock(wait->database, waited))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 1;
}

std::string upper(std::string s)
{
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    return s;
}

} // namespace

void prepareSqliteForThreads()
{
    // Refused (harmlessly) once SQLite is running: then the counting simply stays on.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

void warmUpSqlite()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK)
        sqlite3_exec(db,
                     "CREATE TABLE t(k INTEGER PRIMARY KEY, a TEXT NOT NULL UNIQUE, b TEXT NOT NULL DEFAULT '');"
                     "CREATE INDEX t_b ON t(b);"
                     "SELECT k, a FROM t WHERE a = 'x' ORDER BY b LIMIT 1;",
                     nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

bool databaseFileReadable(const std::string& path, std::string* why)
{
    DatabaseLook look;
    return look.readable(path, why);
}

void DatabaseLook::release()
{
    sqlite3_close(m_db);
    m_db = nullptr;
}

bool DatabaseLook::readable(const std::string& path, std::string* why)
{
    release();
    // Without a log beside it nobody has the file open: read as it lies, so that not even a
    // log or a shared-memory file is made beside it. With one, SQLite has to read the log too.
    // A journal left by a cut transaction is rolled back by the first writer; read before
    // that, the file may look damaged when it is not.
    struct stat st {};
    if (::stat((path + "-journal").c_str(), &st) == 0)
        return true;
    std::string name = path;
    int flags = SQLITE_OPEN_READONLY;
    const bool logBeside = ::stat((path + "-wal").c_str(), &st) == 0;
    if (!logBeside) {
        static const char hex[] = "0123456789ABCDEF";
        name = "file:";
        for (unsigned char ch : path) {
            if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
                name += char(ch);
            } else {
                name += '%';
                name += hex[ch >> 4];
                name += hex[ch & 15];
            }
        }
        name += "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    LookWait wait{path};
    if (rc == SQLITE_OK) {
        // The header and the catalogue are read here; a file that is not a database stops it.
        sqlite3_busy_handler(db, lookBusy, &wait);
        rc = sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_busy_handler(db, nullptr, nullptr);
    }
    // Only what the file holds makes it damaged: busy or locked says that another program is at
    // work on it, and a failing disk (full, gone, unreadable) is the disk's fault, which the
    // real opening names.
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const bool readable = rc == SQLITE_OK ||
                          ((code & 0xFF) != SQLITE_NOTADB && (code & 0xFF) != SQLITE_CORRUPT && code != SQLITE_IOERR_SHORT_READ);
    if (!readable && why)
        *why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (logBeside && rc == SQLITE_OK)
        m_db = db;
    else
        sqlite3_close(db);
    return readable;
}

bool databaseHeld(const std::string& path)
{
    sqlite3* db = nullptr;
    bool held = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // No wait: a write begun and taken back at once tells whether another holds the file.
        const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        held = (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
        if (rc == SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return held;
}

bool snapshotInto(odbc::Connection& c, const std::string& path, odbc::Error* error)
{
    odbc::Statement s(c);
    s.bindText(1, path);
    if (!s.execDirect("VACUUM INTO ?"))
        return setError(error, s.error());
    return true;
}

bool tableColumns(odbc::Connection& c, const std::string& table, std::vector<ColumnInfo>& out,
                  odbc::Error* error)
{
    out.clear();
    odbc::Statement s(c);
    std::string quoted = "\"";
    for (char ch : table) {
        if (ch == '"')
            quoted += '"';
        quoted += ch;
    }
    quoted += '"';
    if (!s.execDirect("PRAGMA table_info(" + quoted + ")"))
        return setError(error, s.error());
    while (s.fetch())
        out.push_back({s.text(2).value_or(""), s.text(3).value_or("")});
    if (!s.error().ok())
        return setError(error, s.error());
    return true;
}

bool hasHighWaterMark(odbc::Connection& c, const std::string& table)
{
    TableInfo info;
    return describeTable(c, table, info, nullptr) && info.highWaterMark;
}

namespace {
std::atomic<unsigned long long> g_described{0};
}

unsigned long long tablesDescribed() { return g_described.load(std::memory_order_relaxed); }

bool describeTable(odbc::Connection& c, const std::string& table, TableInfo& out, odbc::Error* error)
{
    g_described.fetch_add(1, std::memory_order_relaxed);
    out = TableInfo{};
    odbc::Statement s(c);
    s.bindText(1, table);
    if (!s.execDirect("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE"))
        return setError(error, s.error());
    while (s.fetch()) {
        const std::string type = s.text(1).value_or("");
        std::optional<std::string> sql = s.text(3);
        if (type == "table" && strcasecmp(s.text(2).value_or("").c_str(), table.c_str()) == 0) {
            out.exists = true;
            out.highWaterMark = upper(sql.value_or("")).find("AUTOINCREMENT") != std::string::npos;
        } else if (type == "index" && sql) {
            out.indexes.push_back({s.text(2).value_or(""), *sql});
        }
    }
    if (!s.error().ok())
        return setError(error, s.error());
    return true;
}

bool sameIndex(const std::string& storedSql, const std::string& wantedSql)
{
    const auto squeezed = [](const std::string& sql) {
        std::string out;
        for (char ch : sql)
            if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n')
                out += ch;
        return upper(out);
    };
    return squeezed(storedSql) == squeezed(wantedSql);
}

bool queryPlan(odbc::Connection& c, const std::string& sql, std::vector<std::string>& steps, odbc::Error* error)
{
    steps.clear();
    odbc::Statement s(c);
    // The statements of the data layer hold no literal with a question mark in it.
    int params = 0;
    for (char ch : sql)
        params += ch == '?';
    for (int i = 1; i <= params; ++i)
        s.bindNull(i);
    if (!s.execDirect("EXPLAIN QUERY PLAN " + sql))
        return setError(error, s.error());
    while (s.fetch())
        steps.push_back(s.text(4).value_or(""));
    if (!s.error().ok())
        return setError(error, s.error());
    return true;
}

bool scansTable(const std::vector<std::string>& steps)
{
    for (const std::string& step : steps)
        if (step.rfind("SCAN ", 0) == 0)
            return true;
    return false;
}

std::string highWaterPrimaryKey(const std::string& quotedColumn)
{
    return quotedColumn + " INTEGER PRIMARY KEY AUTOINCREMENT";
}

const char* noCase() { return " COLLATE CASELESS"; }
const char* alphabetical() { return " COLLATE CROATIAN"; }
std::string datePart(const std::string& quotedColumn) { return "substr(" + quotedColumn + ", 1, 10)"; }
const char* firstRowOnly() { return " LIMIT 1"; }
const char* lastInsertedRow() { return "rowid = last_insert_rowid()"; }

bool takeWriteLock(odbc::Connection& c, const std::string& table, odbc::Error* error)
{
    // A write statement takes the lock even when it changes nothing; as the transaction's
    // first statement it waits for other writers instead of failing on a stale snapshot.
    odbc::Statement s(c);
    if (!s.execDirect("UPDATE \"" + table + "\" SET rowid = rowid WHERE 0"))
        return setError(error, s.error());
    return true;
}

bool nextPrimaryNumber(odbc::Connection& c, const std::string& table, const std::string& column, bool highWater,
                       int64_t& out, odbc::Error* error)
{
    odbc::Statement s(c);
    std::string sql = "SELECT COALESCE(MAX(\"" + column + "\"), 0) AS n FROM \"" + table + "\"";
    if (highWater) {
        s.bindText(1, table);
        sql = "SELECT MAX(n) FROM (" + sql + " UNION ALL SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE)";
    }
    if (!s.execDirect(sql) || !s.fetch())
        return setError(error, s.error());
    out = s.integer(1).value_or(0) + 1;
    return true;
}

std::vector<std::string> uniqueViolationColumns(const std::string& errorText)
{
    std::vector<std::string> cols;
    const std::string marker = "UNIQUE constraint failed: ";
    size_t pos = errorText.find(marker);
    if (pos == std::string::npos)
        return cols;
    pos += marker.size();
    const size_t end = errorText.find_first_of("\n(", pos);
    const std::string list = errorText.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    size_t start = 0;
    while (start < list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        std::string item = list.substr(start, comma - start);
        start = comma + 1;
        while (!item.empty() && item.front() == ' ')
            item.erase(0, 1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\r'))
            item.pop_back();
        const size_t dot = item.rfind('.');
        cols.push_back(dot == std::string::npos ? item : item.substr(dot + 1));
    }
    return cols;
}

bool isConstraintViolation(const odbc::Error& e)
{
    return e.native == 19 || e.state.rfind("23", 0) == 0 ||
           e.text.find("constraint failed") != std::string::npos;
}

bool isBusy(const odbc::Error& e)
{
    return e.native == 5 || e.native == 6 || e.text.find("database is locked") != std::string::npos;
}

bool checkpointLessOften(odbc::Connection& c)
{
    // Each checkpoint syncs the log and the database and copies again the index pages that
    // every commit touches; at the default 1000 pages a receive checkpoints every few dozen
    // messages. The log then grows to about 20 MB. Commits stay as safe: a killed process
    // loses none, and a power loss may drop those after the last checkpoint, which a receive
    // fetches again.
    return c.exec("PRAGMA wal_autocheckpoint = " + std::to_string(ManyCommitsCheckpointPages));
}

bool checkpointAlongside(odbc::Connection& c)
{
    // The checkpoint runs as its one row is read.
    odbc::Statement s(c);
    return s.execDirect("PRAGMA wal_checkpoint(PASSIVE)") && s.fetch();
}

} // namespace vrt::dialect
