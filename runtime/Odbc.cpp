/*
 * Wraps the ODBC driver manager for SQLite databases: one shared environment, connections with
 * nested transactions and savepoints, and statements that bind parameters, retry lock waits and
 * fetch rows in blocks. A failure seen by any statement passes through `Connection::noteFailure`,
 * which records damage and detects a transaction SQLite has already ended. Damaged databases are
 * tracked process-wide under `g_damageLock`, with a marker file beside each so other processes
 * learn of it when `open` runs `checkNotedDamage`. Lock waits are retried only as the busy policy
 * allows, under `g_busyLock`. Every write is counted per table under `g_writesMutex` for
 * `writesTo`.
 */
#include "runtime/Odbc.h"
#include "runtime/OdbcSettings.h"

#include "runtime/DatabaseHealth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <map>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace vrt::odbc {
namespace {

// One environment for the process; the driver manager makes it safe to share across threads.
// None while a settings file it would read cannot be read without waiting.
SQLHENV environment()
{
    // Checked at every call, not only the first, so a settings file that later turns into a pipe
    // or device still stops new connections.
    if (!unusableSettingsFile().empty())
        return SQL_NULL_HENV;
    // Made once by the language's thread-safe static initialisation; a failed allocation leaves
    // SQL_NULL_HENV in place for the rest of the process.
    static SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e) != SQL_SUCCESS)
            return SQLHENV(SQL_NULL_HENV);
        // ODBC 3 behaviour is set before any connection handle is allocated from this environment,
        // as the driver manager requires the version first.
        SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env;
}

// SQL_NO_DATA is not success here; callers that accept it test for it themselves.
bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

} // namespace

std::string unusableText(const std::string& file)
{
    return file + ": not a regular file (a pipe, a socket or a device); the ODBC driver manager cannot read its settings";
}

// Checks four files in order: the drivers file and sources file under ODBCSYSINI (default /etc),
// the user's drivers file in HOME, and the user's sources file (ODBCINI or ~/.odbc.ini). A missing
// file passes; the first that exists but is not regular is returned, otherwise an empty string.
std::string unusableSettingsFile()
{
    const auto variable = [](const char* name) {
        const char* value = ::getenv(name);
        return std::string(value ? value : "");
    };
    std::string system = variable("ODBCSYSINI");
    if (system.empty())
        system = "/etc";
    std::string home = variable("HOME");
    // An empty HOME falls back to Qt's home folder, encoded as file names are.
    if (home.empty())
        home = QFile::encodeName(QDir::homePath()).toStdString();
    const std::string driversName = variable("ODBCINSTINI");
    const std::string sources = variable("ODBCINI");
    const std::string files[] = {system + "/" + (driversName.empty() ? "odbcinst.ini" : driversName), system + "/odbc.ini",
                                 home + "/.odbcinst.ini", sources.empty() ? home + "/.odbc.ini" : sources};
    for (const std::string& file : files) {
        struct stat st {};
        // stat follows links: a link to a regular file passes, and a dangling one counts as
        // missing.
        if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return file;
    }
    return {};
}

// Joins every diagnostic record of the handle, numbered from 1 until SQLGetDiagRec stops
// succeeding; state and native code come from the first record, texts from all, one per line. With
// no record the state is HY000, native 0, text empty.
Error diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    Error e;
    for (SQLSMALLINT i = 1;; ++i) {
        // Five SQLSTATE characters and the terminator.
        SQLCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {0};
        SQLSMALLINT len = 0;
        if (!succeeded(SQLGetDiagRec(handleType, handle, i, state, &native, text, sizeof text, &len)))
            break;
        if (i == 1) {
            e.state = reinterpret_cast<char*>(state);
            e.native = native;
        }
        if (!e.text.empty())
            e.text += '\n';
        e.text += reinterpret_cast<char*>(text);
    }
    if (e.state.empty())
        e.state = "HY000";
    return e;
}

// --- Case folding ---

std::string caseFoldingExtension()
{
    // The module sits beside this library (and the programs) wherever they were put.
    static const std::string path = [] {
        // dladdr on one of this library's own functions gives the shared object it was loaded
        // from, so the module is looked for in that object's folder.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&caseFoldingExtension), &info) == 0 || !info.dli_fname)
            return std::string();
        const QString folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        const std::string p = (folder + QStringLiteral("/libvelmorafold.so")).toStdString();
        // The path is appended to a connection string as is, where ';', '{' or '}' would split or
        // brace the attribute; such a path gives no extension.
        return p.find_first_of(";{}") == std::string::npos ? p : std::string();
    }();
    return path;
}

// Only a string that starts with the SQLite3 driver (any case) and has no LoadExt of its own gets
// one; other strings, or no module found, come back unchanged. Example: "Driver=SQLite3 ODBC
// Driver;Database=/d/a.db" gains ";LoadExt=<folder>/libvelmorafold.so".
std::string withCaseFolding(const std::string& connectionString)
{
    static const std::string driver = "Driver=SQLite3 ODBC Driver;";
    if (connectionString.size() < driver.size() ||
        strncasecmp(connectionString.c_str(), driver.c_str(), driver.size()) != 0)
        return connectionString;
    std::string lower = connectionString;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.find(";loadext=") != std::string::npos)
        return connectionString;
    const std::string extension = caseFoldingExtension();
    if (extension.empty())
        return connectionString;
    return connectionString + ";LoadExt=" + extension;
}

bool foldsEveryLetter(Connection& connection)
{
    Statement s(connection);
    // One row tests three things: UPPER on lowercase letters, LIKE across case and equality under
    // the CASELESS collation; any of them failing to run, for example with no such collation,
    // gives false.
    if (!s.execDirect("SELECT UPPER('čćđšžǆ') || ('Ž' LIKE 'ž') || ('čaj' = 'ČAJ' COLLATE CASELESS)") || !s.fetch())
        return false;
    // The row must read as the upper-cased letters followed by 1 and 1; a NULL reads as empty and
    // fails.
    return s.text(1).value_or(std::string()) == "ČĆĐŠŽǄ11";
}

// --- Damaged databases ---

namespace {

// Guards `damaged()`, `damageHandler()` and `refusedWriteHandler()`.
std::mutex g_damageLock;
// The file as it was when found damaged: one written since (restored) is looked at again.
struct FileState {
    // A file restored by rename gets a new inode, one rewritten in place a new size or time; any
    // of these makes the states differ.
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileState& o) const
    {
        return inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};
FileState stateOf(const std::string& path)
{
    struct stat st {};
    // A file that cannot be stat'ed gives the default state.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_ino, st.st_size, st.st_mtim};
}
std::map<std::string, FileState>& damaged()
{
    // Keyed by the database path as its connection string gives it, with the file's state when the
    // damage was found.
    static std::map<std::string, FileState> files;
    return files;
}
DamageHandler& damageHandler()
{
    static DamageHandler handler;
    return handler;
}
RefusedWriteHandler& refusedWriteHandler()
{
    static RefusedWriteHandler handler;
    return handler;
}

void tellRefusedWrite(const std::string& database)
{
    // Copied under the lock and called outside it, so the handler may itself set handlers or ask
    // about damage without deadlocking on `g_damageLock`.
    RefusedWriteHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_damageLock);
        handler = refusedWriteHandler();
    }
    if (handler)
        handler(database);
}

std::string damageMark(const std::string& database) { return database + ".damaged"; }

// Carries SQLITE_CORRUPT as its native code and SQLite's own text, so `isDamage` recognises a
// refused write as damage too.
Error damageError() { return {SQLITE_CORRUPT, "HY000", "database disk image is malformed"}; }

void noteDamage(const std::string& database)
{
    // A connection string with no Database= gives an empty name, which is never recorded.
    if (database.empty())
        return;
    DamageHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_damageLock);
        // A database already recorded returns here, so the marker is written and the handler
        // called once per finding, not at each failing statement.
        if (!damaged().emplace(database, stateOf(database)).second)
            return;
        handler = damageHandler();
    }
    // The other processes on this file learn of it at their next connection.
    const int fd = ::open(damageMark(database).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
    if (handler)
        handler(database);
}

void forgetDamage(const std::string& database)
{
    std::lock_guard<std::mutex> lock(g_damageLock);
    damaged().erase(database);
}

} // namespace

bool isDamage(const Error& e)
{
    // Where the native code is a SQLite result code, its low byte is the primary code, so extended
    // codes of the same kind count too; the text covers a driver that gives none.
    const int code = e.native & 0xFF;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || isDamageText(e.text);
}

bool isDamageText(const std::string& text)
{
    return text.find("disk image is malformed") != std::string::npos || text.find("file is not a database") != std::string::npos;
}

bool anyDamaged()
{
    std::lock_guard<std::mutex> lock(g_damageLock);
    return !damaged().empty();
}

// The previous handler is returned, so a caller can put it back; `setDamageHandler` and
// `setBusyPolicy` work the same way.
RefusedWriteHandler setRefusedWriteHandler(RefusedWriteHandler handler)
{
    std::lock_guard<std::mutex> lock(g_damageLock);
    std::swap(refusedWriteHandler(), handler);
    return handler;
}

DamageHandler setDamageHandler(DamageHandler handler)
{
    std::lock_guard<std::mutex> lock(g_damageLock);
    std::swap(damageHandler(), handler);
    return handler;
}

bool isDamaged(const std::string& database)
{
    std::lock_guard<std::mutex> lock(g_damageLock);
    return damaged().count(database) > 0;
}

// Looks for "database=" in any case, only at the start or just after a ';', so a key such as
// "xdatabase=" is skipped; the value keeps its case and runs to the next ';' or the end. Example:
// "Driver=X;DATABASE=/d/a.db;Timeout=5" gives "/d/a.db"; no such key gives an empty string.
std::string databaseOf(const std::string& connectionString)
{
    std::string lower = connectionString;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string key = "database=";
    size_t at = lower.find(key);
    while (at != std::string::npos && at > 0 && lower[at - 1] != ';')
        at = lower.find(key, at + 1);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size();
    return connectionString.substr(start, connectionString.find(';', start) - start);
}

// --- Locked databases ---

namespace {

std::mutex g_busyLock;
BusyPolicy& busyPolicy()
{
    static BusyPolicy policy;
    return policy;
}

} // namespace

bool waitsOnLock(const std::string& database, std::chrono::milliseconds waited)
{
    // With no policy set, a lock wait is never retried. The policy is copied under `g_busyLock`
    // and called outside it, so its call, however long, holds no lock.
    BusyPolicy policy;
    {
        std::lock_guard<std::mutex> lock(g_busyLock);
        policy = busyPolicy();
    }
    return policy && policy(database, waited);
}

bool isLockWait(const Error& e)
{
    const int code = e.native & 0xFF;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED || e.text.find("database is locked") != std::string::npos;
}

BusyPolicy setBusyPolicy(BusyPolicy policy)
{
    std::lock_guard<std::mutex> lock(g_busyLock);
    std::swap(busyPolicy(), policy);
    return policy;
}

// Reached from every failed check of this connection and of its statements. `control` runs outside
// `Statement`, so the probe below neither comes back here nor waits on a lock; a transaction
// already known lost is not probed again.
void Connection::noteFailure(const Error& e)
{
    if (isDamage(e))
        noteDamage(m_database);
    // SQLite ends the whole transaction under some failures (a full disk, an I/O error, memory,
    // a trigger's RAISE(ROLLBACK)) and the driver does not say so: a BEGIN that goes through
    // tells it. The rest of the step is then refused, not committed statement by statement.
    if (m_depth > 0 && !m_lost && control("BEGIN")) {
        // The probing BEGIN opened a new transaction; it is taken back at once, so nothing runs
        // outside the failed step.
        control("ROLLBACK");
        noteTransactionEnded(e);
    }
}

// Run by `open` once connected: the marker file beside the database is how other processes'
// findings reach this one.
void Connection::checkNotedDamage()
{
    struct stat st {};
    if (m_database.empty() || ::stat(damageMark(m_database).c_str(), &st) != 0)
        return;
    // Known here already and not written since: not looked at again for every connection a
    // list opens.
    {
        std::lock_guard<std::mutex> lock(g_damageLock);
        const auto known = damaged().find(m_database);
        if (known != damaged().end() && known->second == stateOf(m_database))
            return;
    }
    // Seen damaged by some process: looked at whole once, which only such a file costs.
    Statement s(*this);
    // quick_check(1) stops at the first problem and returns "ok" only for a sound file; a check
    // that cannot run counts as damage.
    const bool sound = s.execDirect("PRAGMA quick_check(1)") && s.fetch() && s.text(1).value_or("") == "ok";
    if (sound) {
        // Forgotten here and the marker removed, so other processes stop looking at the file too.
        forgetDamage(m_database);
        ::unlink(damageMark(m_database).c_str());
    } else {
        noteDamage(m_database);
    }
}

// Checks one table, or the whole file when `table` is empty, unless it is already known damaged.
// The name is quoted with each '"' doubled: a"b becomes "a""b". True when the database is not
// known damaged afterwards.
bool lookForDamage(Connection& connection, const std::string& table)
{
    const std::string& database = connection.database();
    if (isDamaged(database))
        return false;
    std::string sql = "PRAGMA quick_check";
    if (!table.empty()) {
        sql += "(\"";
        for (char ch : table)
            sql += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        sql += "\")";
    }
    Statement s(connection);
    if (!s.execDirect(sql) || !s.fetch())
        return !isDamaged(database); // a failure that is no damage (a lock, a full disk) says nothing
    // Any first row other than "ok" is the check's report of a problem.
    if (s.text(1).value_or("") != "ok")
        noteDamage(database);
    return !isDamaged(database);
}

// --- Connection ---

Connection::Connection() = default;

Connection::~Connection() { close(); }

bool Connection::check(SQLRETURN rc)
{
    if (succeeded(rc))
        return true;
    // Diagnostics come from the connection handle, since the failing call was made on it.
    m_error = diagnostics(SQL_HANDLE_DBC, m_dbc);
    noteFailure(m_error);
    return false;
}

// Closes any earlier connection first. On failure m_error says why and the handle is freed, so the
// object stays closed. The string given, not the one with LoadExt added, is kept and parsed for
// the database.
bool Connection::open(const std::string& connectionString)
{
    close();
    m_error = {};
    SQLHENV env = environment();
    if (env == SQL_NULL_HENV) {
        const std::string unusable = unusableSettingsFile();
        m_error = unusable.empty() ? Error{0, "HY001", "The ODBC environment could not be created."}
                                   : Error{0, "HY000", unusableText(unusable)};
        return false;
    }
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env, &m_dbc))) {
        m_error = diagnostics(SQL_HANDLE_ENV, env);
        m_dbc = SQL_NULL_HDBC;
        return false;
    }
    // Receives the completed connection string, which is not used beyond the call.
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const std::string driverString = withCaseFolding(connectionString);
    const SQLRETURN rc = SQLDriverConnect(
        m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(driverString.c_str())),
        SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
    if (!check(rc)) {
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = SQL_NULL_HDBC;
        return false;
    }
    m_connected = true;
    m_connectionString = connectionString;
    m_database = databaseOf(connectionString);
    // After m_database is set, which the check reads.
    checkNotedDamage();
    return true;
}

// Rolls back an open transaction at any depth before disconnecting, and resets the transaction
// state so the object can be opened again.
void Connection::close()
{
    if (m_dbc == SQL_NULL_HDBC)
        return;
    if (m_connected) {
        if (m_depth > 0)
            control("ROLLBACK");
        SQLDisconnect(m_dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    m_dbc = SQL_NULL_HDBC;
    m_connected = false;
    m_depth = 0;
    m_failed = false;
    m_lost = false;
}

bool Connection::exec(const std::string& sql)
{
    Statement s(*this);
    if (s.execDirect(sql))
        return true;
    m_error = s.error();
    return false;
}

// Runs transaction control without `Statement`: no lock-wait retry, no write counting, no damage
// refusal and no `noteFailure`, so it works inside `noteFailure` and on a lost transaction.
// SQL_NO_DATA counts as success; the error is filled only when asked for.
bool Connection::control(const char* sql, Error* error)
{
    SQLHSTMT s = SQL_NULL_HSTMT;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &s)))
        return false;
    const SQLRETURN rc = SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    const bool ok = succeeded(rc) || rc == SQL_NO_DATA;
    if (!ok && error)
        *error = diagnostics(SQL_HANDLE_STMT, s);
    SQLFreeHandle(SQL_HANDLE_STMT, s);
    return ok;
}

// While m_lost is set every statement of this connection fails with `cause`, until the outermost
// `end` rolls back.
void Connection::noteTransactionEnded(const Error& cause)
{
    m_lost = true;
    m_failed = true;
    m_lostBecause = cause;
}

bool Connection::begin()
{
    if (!isOpen()) {
        m_error = {0, "08003", "The connection is not open."};
        return false;
    }
    // A nested begin only counts depth; only the outermost starts a transaction.
    if (m_depth > 0) {
        ++m_depth;
        return true;
    }
    m_failed = false;
    m_lost = false;
    // The write lock before the first read: a transaction that read first cannot become a
    // writer once another writer committed after its read (a WAL snapshot does not move), and is
    // refused at once instead of waiting. A database known damaged refuses every write anyway,
    // and its pages may not read for the lock.
    const char* const sql = isDamaged(m_database) ? "BEGIN" : "BEGIN IMMEDIATE";
    Statement s(*this);
    bool ok = s.execDirect(sql);
    if (!ok && s.error().text.find("within a transaction") != std::string::npos) {
        // Left open by a statement run past this layer: it is no step's, and is taken back.
        control("ROLLBACK");
        ok = s.execDirect(sql);
    }
    // Depth is 1 even when BEGIN failed, so the caller's matching `end` balances it; the step is
    // marked lost and ends in a rollback with this error.
    m_depth = 1;
    if (ok)
        return true;
    m_error = s.error();
    noteTransactionEnded(m_error);
    return false;
}

// Each `begin` is matched by one `end`. Any level ending with false fails the whole transaction;
// only the outermost commits, or rolls back when a level failed or SQLite ended it. Example:
// begin, begin, end(false), end(true): the inner end returns false with depth 1, the outer one
// rolls back and returns false.
bool Connection::end(bool success)
{
    if (m_depth == 0)
        return false;
    if (!success)
        m_failed = true;
    if (--m_depth > 0)
        return success;
    const bool lost = m_lost;
    m_lost = false;
    if (m_failed) {
        // The cause SQLite's own ending gave is preferred: later statements failed only with a
        // copy of it.
        const Error cause = lost ? m_lostBecause : m_error;
        control("ROLLBACK"); // none is open when SQLite ended it already
        m_error = cause;
        m_failed = false;
        return false;
    }
    Statement commit(*this);
    if (commit.execDirect("COMMIT"))
        return true;
    // A refused commit may leave the transaction open (a full disk): taken back whole, so the
    // next step begins a transaction of its own.
    const Error cause = commit.error();
    control("ROLLBACK");
    m_error = cause;
    return false;
}

// Savepoints are named by nesting level: the first part is vrt_part0, one opened inside it
// vrt_part1. The stack keeps m_failed as it was when each part began.
bool Connection::beginPart()
{
    if (m_depth == 0) {
        m_error = {0, "25000", "A part needs an open transaction."};
        return false;
    }
    if (!exec("SAVEPOINT vrt_part" + std::to_string(m_partFailed.size())))
        return false;
    m_partFailed.push_back(m_failed);
    return true;
}

// True only when the part was kept and released. A part undone restores the failed flag from
// before it, so the enclosing transaction can still commit; the part's error stays in m_error.
bool Connection::endPart(bool keep)
{
    if (m_partFailed.empty())
        return false;
    const std::string name = "vrt_part" + std::to_string(m_partFailed.size() - 1);
    const bool failedBefore = m_partFailed.back();
    m_partFailed.pop_back();
    // A part whose nested writes failed is not kept, whatever its owner asked.
    if (keep && m_failed == failedBefore)
        return exec("RELEASE " + name);
    const Error cause = m_error;
    // Undone and forgotten; when SQLite has already ended the whole transaction (a full disk,
    // an I/O error) this fails and the transaction stays failed.
    if (exec("ROLLBACK TO " + name) && exec("RELEASE " + name))
        m_failed = failedBefore;
    else
        m_failed = true;
    m_error = cause;
    return false;
}

// --- Statement ---

Statement::Statement(Connection& connection) : m_connection(connection)
{
    // A statement on a closed connection keeps a null handle, and each later call returns false
    // with this error.
    if (!connection.isOpen()) {
        m_error = {0, "08003", "The connection is not open."};
        return;
    }
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &m_stmt))) {
        m_error = diagnostics(SQL_HANDLE_DBC, connection.handle());
        m_stmt = SQL_NULL_HSTMT;
    }
}

Statement::~Statement()
{
    if (m_stmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
}

bool Statement::check(SQLRETURN rc)
{
    // SQL_NO_DATA is success here: an UPDATE or DELETE that matches no row returns it.
    if (succeeded(rc) || rc == SQL_NO_DATA)
        return true;
    m_error = diagnostics(SQL_HANDLE_STMT, m_stmt);
    m_connection.noteFailure(m_error);
    return false;
}

bool Statement::prepare(const std::string& sql)
{
    if (m_stmt == SQL_NULL_HSTMT)
        return false;
    m_error = {};
    // Recorded at prepare so each `execute` counts and refuses the write as `execDirect` does.
    m_writes = writtenTable(sql);
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    return check(SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                            SQLINTEGER(sql.size())));
}

bool Statement::execDirect(const std::string& sql)
{
    m_writes = writtenTable(sql);
    return run([&] {
        return SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                             SQLINTEGER(sql.size()));
    });
}

bool Statement::execute()
{
    return run([&] { return SQLExecute(m_stmt); });
}

// The order matters: close the cursor, refuse on a lost transaction, refuse writes to a damaged
// database, bind, then try. A lock wait is tried again while the failed try itself lasted at least
// 200 ms and the busy policy agrees, asked with the time since the first try: tries of 5000 ms
// each ask it with 5000, then 10000.
bool Statement::run(const std::function<SQLRETURN()>& call)
{
    if (m_stmt == SQL_NULL_HSTMT)
        return false;
    m_error = {};
    // Only a statement with result columns can have a cursor open. Closing one without makes
    // some drivers (SQLite's among them) prepare it again at every execute.
    SQLSMALLINT columns = 0;
    if (!succeeded(SQLNumResultCols(m_stmt, &columns)) || columns > 0)
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    if (m_connection.m_lost) {
        m_error = m_connection.m_lostBecause;
        return false;
    }
    // Only writes are refused; reads of a damaged database still run.
    if (!m_writes.empty() && isDamaged(m_connection.database())) {
        m_error = damageError();
        tellRefusedWrite(m_connection.database());
        return false;
    }
    if (!bindAll())
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    bool ok = false;
    for (;;) {
        const Clock::time_point tried = Clock::now();
        ok = check(call());
        if (ok || !isLockWait(m_error))
            break;
        const Clock::time_point now = Clock::now();
        // Refused at once, no lock was waited for (a transaction's view of the file went stale
        // under a write of another): running it again cannot help.
        if (now - tried < std::chrono::milliseconds(200))
            break;
        if (!waitsOnLock(m_connection.database(), std::chrono::duration_cast<std::chrono::milliseconds>(now - began)))
            break;
        // The cursor is closed before the next try; bound parameters stay.
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }
    // Counted even when it failed: a statement may have written some rows before it did.
    if (!m_writes.empty())
        noteWrite(m_writes == "*" ? std::string() : m_writes);
    return ok;
}

void Statement::clearParams()
{
    m_params.clear();
    if (m_stmt != SQL_NULL_HSTMT)
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
}

// Positions start at 1; a position past the end grows the list with default-made entries. The
// value is kept by the statement and bound at the next run, as are `bindInt` and `bindNull`.
void Statement::bindText(int position, std::string value)
{
    if (int(m_params.size()) < position)
        m_params.resize(position);
    Param& p = m_params[position - 1];
    p.kind = Param::Text;
    p.text = std::move(value);
}

void Statement::bindInt(int position, int64_t value)
{
    if (int(m_params.size()) < position)
        m_params.resize(position);
    Param& p = m_params[position - 1];
    p.kind = Param::Int;
    p.number = value;
}

void Statement::bindNull(int position)
{
    if (int(m_params.size()) < position)
        m_params.resize(position);
    m_params[position - 1].kind = Param::Null;
}

bool Statement::bindAll()
{
    // Bound after every change of value: the driver reads the buffers at execute time, and
    // the vector may have moved them.
    for (size_t i = 0; i < m_params.size(); ++i) {
        Param& p = m_params[i];
        const auto n = SQLUSMALLINT(i + 1);
        SQLRETURN rc;
        switch (p.kind) {
        case Param::Text:
            p.indicator = SQLLEN(p.text.size());
            // The column size is at least 1; the indicator still gives an empty text length 0.
            rc = SQLBindParameter(m_stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  SQLULEN(std::max<size_t>(p.text.size(), 1)), 0,
                                  p.text.data(), SQLLEN(p.text.size()), &p.indicator);
            break;
        case Param::Int:
            p.indicator = 0;
            rc = SQLBindParameter(m_stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &p.number, 0, &p.indicator);
            break;
        default:
            // NULL is sent by the indicator alone, with no buffer.
            p.indicator = SQL_NULL_DATA;
            rc = SQLBindParameter(m_stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                                  nullptr, 0, &p.indicator);
            break;
        }
        if (!check(rc))
            return false;
    }
    return true;
}

bool Statement::fetch()
{
    if (m_stmt == SQL_NULL_HSTMT)
        return false;
    const SQLRETURN rc = SQLFetch(m_stmt);
    // False at the end with m_error cleared, so a caller tells the end from a failure by
    // `error()`.
    if (rc == SQL_NO_DATA) {
        m_error = {};
        return false;
    }
    return check(rc) && succeeded(rc);
}

void Statement::closeCursor()
{
    if (m_stmt != SQL_NULL_HSTMT)
        SQLFreeStmt(m_stmt, SQL_CLOSE);
}

int Statement::columnCount()
{
    SQLSMALLINT n = 0;
    if (m_stmt == SQL_NULL_HSTMT || !check(SQLNumResultCols(m_stmt, &n)))
        return 0;
    return n;
}

std::string Statement::columnName(int column)
{
    SQLCHAR name[256] = {0};
    SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!check(SQLDescribeCol(m_stmt, SQLUSMALLINT(column), name, sizeof name, &len, &type,
                              &size, &digits, &nullable)))
        return {};
    return reinterpret_cast<char*>(name);
}

// Reads the column in 4096-byte pieces until the driver reports the whole value given. Example: a
// 10,000-byte value arrives as 4095, 4095 and 1810 bytes. NULL and failure both give nullopt, the
// failure recorded by `check`.
std::optional<std::string> Statement::text(int column)
{
    std::string out;
    char chunk[4096];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, SQLUSMALLINT(column), SQL_C_CHAR, chunk,
                                        sizeof chunk, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!succeeded(rc)) {
            check(rc);
            return std::nullopt;
        }
        if (ind == SQL_NULL_DATA)
            return std::nullopt;
        // A piece that did not fit ends one byte early for the terminator.
        const size_t got = (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof chunk))
                               ? sizeof chunk - 1 : size_t(ind);
        out.append(chunk, got);
        if (rc == SQL_SUCCESS)
            break;
    }
    return out;
}

std::optional<int64_t> Statement::integer(int column)
{
    SQLBIGINT value = 0;
    SQLLEN ind = 0;
    // NULL and failure both give nullopt; a failure is recorded by `check`.
    const SQLRETURN rc = SQLGetData(m_stmt, SQLUSMALLINT(column), SQL_C_SBIGINT, &value, 0, &ind);
    if (!succeeded(rc)) {
        check(rc);
        return std::nullopt;
    }
    if (ind == SQL_NULL_DATA)
        return std::nullopt;
    return int64_t(value);
}

namespace {

// A block cursor on a statement while it lives, where the driver has one (one row a fetch
// otherwise); the statement reads row by row again afterwards.
class BlockCursor {
public:
    // Binds by column with an array of rows; a driver refusing either attribute gives one row a
    // fetch. The fetched-count pointer points into this object, which must therefore outlive the
    // fetches, and is cleared by the destructor.
    BlockCursor(SQLHSTMT stmt, SQLULEN rows) : m_stmt(stmt), m_rows(rows)
    {
        if (!succeeded(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0))
            || !succeeded(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0)))
            m_rows = 1;
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
    }
    ~BlockCursor()
    {
        // Unbinds the columns, whose buffers the caller frees after this object.
        SQLFreeStmt(m_stmt, SQL_UNBIND);
        SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        if (m_rows != 1)
            SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    }
    BlockCursor(const BlockCursor&) = delete;
    BlockCursor& operator=(const BlockCursor&) = delete;

    // The next block: SQL_NO_DATA at the end.
    SQLRETURN fetch()
    {
        m_fetched = 0;
        return SQLFetch(m_stmt);
    }
    // Rows the last fetch brought.
    SQLULEN fetched() const { return m_rows == 1 ? 1 : std::min(m_fetched, m_rows); }

private:
    SQLHSTMT m_stmt;
    SQLULEN m_rows;
    SQLULEN m_fetched = 0;
};

// Hands each block of `cursor` to `take` (the rows it brought) until the end or until `take`
// says enough; false when a fetch failed, `check` having recorded why.
template <typename Check, typename Take>
bool eachBlock(BlockCursor& cursor, Check check, Take take)
{
    for (;;) {
        const SQLRETURN rc = cursor.fetch();
        if (rc == SQL_NO_DATA)
            return true;
        if (!check(rc) || !succeeded(rc))
            return false;
        if (!take(cursor.fetched()))
            return true;
    }
}

} // namespace

// Appends column 1 of up to `max` rows to `out`, NULL read as 0. The block is `max` rows, at least
// 1 and at most 4096: max 10 gives blocks of 10. The stop flag is read between blocks. With max 0
// nothing is fetched and the result is true.
bool Statement::fetchIntegers(std::vector<long long>& out, size_t max, const std::atomic<bool>* stop)
{
    if (m_stmt == SQL_NULL_HSTMT)
        return false;
    const SQLULEN kBlock = SQLULEN(std::min<size_t>(4096, std::max<size_t>(max, 1)));
    std::vector<SQLBIGINT> values(kBlock);
    std::vector<SQLLEN> indicators(kBlock);
    // Declared after the buffers so it is destroyed, and the columns unbound, before they are
    // freed.
    BlockCursor cursor(m_stmt, kBlock);
    bool ok = check(SQLBindCol(m_stmt, 1, SQL_C_SBIGINT, values.data(), sizeof(SQLBIGINT), indicators.data()));
    size_t taken = 0;
    const auto more = [&] { return taken < max && !(stop && stop->load(std::memory_order_relaxed)); };
    if (ok && more())
        ok = eachBlock(cursor, [this](SQLRETURN rc) { return check(rc); }, [&](SQLULEN fetched) {
            const SQLULEN n = std::min<SQLULEN>(fetched, SQLULEN(max - taken));
            // A block at a time: one growth check, not one a row.
            const size_t at = out.size();
            out.resize(at + n);
            long long* to = out.data() + at;
            for (SQLULEN i = 0; i < n; ++i)
                to[i] = indicators[i] == SQL_NULL_DATA ? 0 : (long long)values[i];
            taken += n;
            return more();
        });
    if (ok)
        m_error = {};
    return ok;
}

// Binds every column as text of `width` bytes, terminator included, 64 rows a block, and calls
// `row` for each row with views into the block buffers, valid only during that call. NULL is an
// empty optional; `cut` marks a row with any value shortened to width - 1 bytes. A width below 2
// is refused.
bool Statement::fetchTextRows(size_t width, const TextRow& row)
{
    const int columns = m_stmt == SQL_NULL_HSTMT ? 0 : columnCount();
    if (columns <= 0 || width < 2)
        return false;
    const SQLULEN kBlock = 64;
    std::vector<char> data(size_t(columns) * kBlock * width);
    std::vector<SQLLEN> lengths(size_t(columns) * kBlock);
    BlockCursor cursor(m_stmt, kBlock);
    bool ok = true;
    for (int c = 0; ok && c < columns; ++c)
        ok = check(SQLBindCol(m_stmt, SQLUSMALLINT(c + 1), SQL_C_CHAR, data.data() + size_t(c) * kBlock * width,
                              SQLLEN(width), lengths.data() + size_t(c) * kBlock));
    std::vector<std::optional<std::string_view>> values(static_cast<size_t>(columns));
    if (ok)
        ok = eachBlock(cursor, [this](SQLRETURN rc) { return check(rc); }, [&](SQLULEN fetched) {
            for (SQLULEN r = 0; r < fetched; ++r) {
                bool cut = false;
                for (int c = 0; c < columns; ++c) {
                    // Column-major layout: row r of column c sits at (c * 64 + r) * width; with
                    // width 8, row 2 of column 1 starts at byte 528.
                    const size_t at = size_t(c) * kBlock + r;
                    const SQLLEN length = lengths[at];
                    if (length == SQL_NULL_DATA) {
                        values[size_t(c)].reset();
                        continue;
                    }
                    // A value that did not fit ends one byte early for the terminator.
                    const bool whole = length != SQL_NO_TOTAL && length < SQLLEN(width);
                    cut = cut || !whole;
                    values[size_t(c)] = std::string_view(data.data() + at * width, whole ? size_t(length) : width - 1);
                }
                row(values, cut);
            }
            return true;
        });
    if (ok)
        m_error = {};
    return ok;
}

int64_t Statement::rowCount()
{
    SQLLEN n = 0;
    // -1 when the count cannot be had.
    if (m_stmt == SQL_NULL_HSTMT || !check(SQLRowCount(m_stmt, &n)))
        return -1;
    return n;
}

} // namespace vrt::odbc

namespace vrt::odbc {

namespace {
std::mutex g_writesMutex;
// Writes per lower-case table name and writes to an unknown table, for the whole process, guarded
// by `g_writesMutex`.
std::unordered_map<std::string, uint64_t> g_writes;
uint64_t g_unknownWrites = 0;

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
} // namespace

// Tells the table a statement writes from its first words: INSERT or REPLACE up to INTO, UPDATE
// with an optional OR clause, DELETE FROM. A name may be quoted with "", [] or ``; a schema before
// it is dropped and the result lower-cased. "*" when it writes but the table cannot be told; empty
// for a statement that writes nothing. Example: update or replace Main."Mail Box" set ... gives
// "mail box".
std::string writtenTable(const std::string& sql)
{
    size_t at = 0;
    const auto skipSpace = [&] {
        while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at])))
            ++at;
    };
    const auto word = [&] {
        skipSpace();
        std::string w;
        while (at < sql.size() && isWordChar(sql[at]))
            w += char(std::toupper(static_cast<unsigned char>(sql[at++])));
        return w;
    };
    const auto name = [&] {
        skipSpace();
        std::string n;
        for (;;) {
            std::string part;
            if (at < sql.size() && (sql[at] == '"' || sql[at] == '[' || sql[at] == '`')) {
                const char close = sql[at] == '[' ? ']' : sql[at];
                for (++at; at < sql.size(); ++at) {
                    if (sql[at] == close) {
                        // A doubled '"' inside a double-quoted name stands for one '"'.
                        if (close == '"' && at + 1 < sql.size() && sql[at + 1] == '"') {
                            part += '"';
                            ++at;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    part += sql[at];
                }
            } else {
                while (at < sql.size() && isWordChar(sql[at]))
                    part += sql[at++];
            }
            n = part;
            if (at < sql.size() && sql[at] == '.') { // a schema before the table
                ++at;
                continue;
            }
            break;
        }
        for (char& c : n)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return n.empty() ? std::string("*") : n;
    };
    std::string w = word();
    if (w == "INSERT" || w == "REPLACE") {
        // Skips words such as OR REPLACE up to INTO; an empty word (punctuation or the end) ends
        // the search with "*".
        while (!(w = word()).empty() && w != "INTO") {}
        return w == "INTO" ? name() : std::string("*");
    }
    if (w == "UPDATE") {
        const size_t back = at;
        if (word() == "OR")
            word(); // the conflict clause
        else
            at = back;
        return name();
    }
    if (w == "DELETE")
        return word() == "FROM" ? name() : std::string("*");
    if (w == "WITH" || w == "DROP" || w == "ALTER")
        return "*";
    return {};
}

void noteWrite(const std::string& table)
{
    std::lock_guard lock(g_writesMutex);
    if (table.empty())
        ++g_unknownWrites;
    else
        ++g_writes[table];
}

// Unknown writes are added to every table's count, so a change in the result shows any write that
// could have touched the table.
uint64_t writesTo(const std::string& table)
{
    std::string key = table;
    for (char& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard lock(g_writesMutex);
    const auto it = g_writes.find(key);
    return g_unknownWrites + (it == g_writes.end() ? 0 : it->second);
}

} // namespace vrt::odbc
