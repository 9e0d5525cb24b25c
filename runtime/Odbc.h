#pragma once
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A thin RAII layer over the unixODBC C API. Text goes in and out as UTF-8 (SQL_C_CHAR);
// every failure carries the driver's diagnostics as text and native code.
namespace vrt::odbc {

struct Error {
    int native = 0;      // the driver's own code (SQLite's result code for our driver)
    std::string state;   // SQLSTATE, "" when the call did not get that far
    std::string text;    // diagnostics, one record per line
    bool ok() const { return state.empty() && text.empty() && native == 0; }
};

class Connection;

// One prepared or directly executed statement. Parameters are bound by position from 1;
// the bound values are copied and kept until the next bind or execute.
class Statement {
public:
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepare(const std::string& sql);
    bool execDirect(const std::string& sql);
    bool execute();

    void clearParams();
    void bindText(int position, std::string value);
    void bindInt(int position, int64_t value);
    void bindNull(int position);

    // Next row of the result; false at the end or on an error (error() tells them apart).
    bool fetch();
    // Ends the current result set so the statement can run again.
    void closeCursor();

    int columnCount();
    std::string columnName(int column);
    // Column value of the current row, streamed in pieces; nullopt for SQL NULL.
    std::optional<std::string> text(int column);
    std::optional<int64_t> integer(int column);
    int64_t rowCount();
    // The rest of the result's first column as integers, appended to `out`, read a block of
    // rows at a time into a bound array (NULL reads as 0). Stops after `max` rows, or between
    // blocks once `stop` is set. False on an error.
    bool fetchIntegers(std::vector<long long>& out, size_t max = SIZE_MAX, const std::atomic<bool>* stop = nullptr);
    // The rest of the result a block of rows at a time, every column read as text into a
    // bound buffer of `width` bytes: `row` gets each row's values (nullopt for SQL NULL),
    // valid during the call, and whether a value was cut at `width` - 1 bytes. For many short
    // rows; a cut value is read again by whoever needs it whole. False on an error.
    using TextRow = std::function<void(const std::vector<std::optional<std::string_view>>& values, bool cut)>;
    bool fetchTextRows(size_t width, const TextRow& row);

    const Error& error() const { return m_error; }
    SQLHSTMT handle() const { return m_stmt; }

private:
    bool check(SQLRETURN rc);
    bool bindAll();
    bool run(const std::function<SQLRETURN()>& call);

    Connection& m_connection;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    struct Param {
        enum Kind { Text, Int, Null } kind = Null;
        std::string text;
        int64_t number = 0;
        SQLLEN indicator = 0;
    };
    std::vector<Param> m_params;
    std::string m_buffer;
    Error m_error;
    std::string m_writes; // the table the prepared statement writes; "" when none
};

// Writes made through this layer, counted per table (lower-case name, no quotes) for the whole
// process, so a list can tell whether its rows may have changed since it read them. A write
// whose table cannot be told counts for every table.
uint64_t writesTo(const std::string& table);
// Counts a write to `table` ("" for one whose table is not known), e.g. one another program
// made that was noticed here.
void noteWrite(const std::string& table);
// The table a statement writes (INSERT, REPLACE, UPDATE, DELETE), "" for one that only reads,
// "*" for one that may write somewhere not told.
std::string writtenTable(const std::string& sql);

// One connection to a data source. Transactions nest: the outermost begin takes the database's
// write lock before anything is read (BEGIN IMMEDIATE, waiting for another writer as a statement
// waits for a lock), the matching end commits or rolls back, and an inner failure makes the outer
// end roll back. The driver's auto-commit stays on: with it off the driver begins a deferred
// transaction of its own, which a second writer's commit leaves unable to write, and whose end
// it no longer tracks once SQLite has ended it (a full disk).
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open(const std::string& connectionString);
    void close();
    bool isOpen() const { return m_dbc != SQL_NULL_HDBC && m_connected; }
    const std::string& connectionString() const { return m_connectionString; }
    const std::string& database() const { return m_database; }

    // Runs a statement that returns no rows.
    bool exec(const std::string& sql);

    // Opens one level. A begin that fails opens the level all the same, refusing every statement
    // until its end with the reason it failed, so nothing of the step is written outside a
    // transaction; false then, and error() tells why.
    bool begin();
    // Ends one level; the outermost commits when every level succeeded, otherwise rolls back.
    bool end(bool success);
    int transactionDepth() const { return m_depth; }
    // Whether the open transaction can no longer keep anything: its begin failed, or SQLite
    // ended it under a failed statement (a full disk, an I/O error, memory). Every statement of
    // it is refused with that reason until its outermost end, which rolls back.
    bool transactionLost() const { return m_lost; }
    // A part of the open transaction that can be undone alone: `endPart(false)` takes back
    // what was written since `beginPart`, failures of nested levels included, and the
    // transaction goes on as it was. Parts nest.
    bool beginPart();
    bool endPart(bool keep);

    const Error& error() const { return m_error; }
    void setError(Error error) { m_error = std::move(error); }
    SQLHDBC handle() const { return m_dbc; }

private:
    bool check(SQLRETURN rc);
    void checkNotedDamage();
    // Runs a transaction control statement directly; its failure stays out of error().
    bool control(const char* sql, Error* error = nullptr);
    void noteTransactionEnded(const Error& cause);

    friend class Statement;
    // Called with every failure of this connection's statements.
    void noteFailure(const Error& e);

    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
    std::string m_connectionString;
    std::string m_database;
    int m_depth = 0;
    bool m_failed = false;
    bool m_lost = false;
    Error m_lostBecause;
    std::vector<bool> m_partFailed; // the failed flag as each open part found it
    Error m_error;
};

// The SQLite extension that makes UPPER, LOWER and LIKE fold the case of every letter (SQLite's
// own fold A-Z only): its path beside the programs and libraries, "" when a connection string
// could not carry it (';', '{' or '}' in the path).
std::string caseFoldingExtension();
// `connectionString` with the extension added for the SQLite3 ODBC driver when it is not named
// yet; any other string as it is. Every connection opened here goes through it.
std::string withCaseFolding(const std::string& connectionString);
// Whether UPPER, LIKE and the keys' collation of the connection treat every letter without regard
// to case.
bool foldsEveryLetter(Connection& connection);

// A database SQLite found damaged (a page that does not read as one): a write into it would
// build on what is broken, so once any statement of this process reports the damage, no
// statement writes into that file any more, and the handler is told of it once (the file's
// path). A file beside the database (`<database>.damaged`) tells the other processes: a
// connection opened while it is there checks the file first, and forgets the damage when the
// check finds none (the file was restored from a backup).
bool isDamage(const Error& e);
using DamageHandler = std::function<void(const std::string& database)>;
// Returns the handler that was set.
DamageHandler setDamageHandler(DamageHandler handler);
bool isDamaged(const std::string& database);
// Whether any database of this process is known damaged, and whether a text is the words a
// refused or failed statement gives for such a file: what the program says of a failed save
// once the damage has been told.
bool anyDamaged();
bool isDamageText(const std::string& text);
// Told (on the statement's thread) of each write refused because its database is damaged; the
// damage itself was told once by the damage handler. Returns the handler that was set.
using RefusedWriteHandler = std::function<void(const std::string& database)>;
RefusedWriteHandler setRefusedWriteHandler(RefusedWriteHandler handler);
// The database file a connection string names ("" for none).
std::string databaseOf(const std::string& connectionString);

// Whether the statement failed because another connection holds the database's lock.
bool isLockWait(const Error& e);
// A statement that finds the database locked by another connection waits while the driver's
// own timeout lasts, then asks the policy whether to wait on (`waited` since the statement
// began); without a policy the driver's timeout is the whole wait. The policy runs on the
// statement's thread. Returns the policy that was set.
using BusyPolicy = std::function<bool(const std::string& database, std::chrono::milliseconds waited)>;
BusyPolicy setBusyPolicy(BusyPolicy policy);

// Diagnostics of a handle as one Error.
Error diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// One transaction level, rolled back unless committed. One whose begin failed still holds its
// level (see Connection::begin) until it ends.
class Transaction {
public:
    explicit Transaction(Connection& c)
        : m_connection(c), m_started(c.begin()), m_open(m_started || c.transactionDepth() > 0)
    {
    }
    ~Transaction() { if (m_open) m_connection.end(false); }
    bool started() const { return m_started; }
    bool commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        return m_connection.end(m_started);
    }

private:
    Connection& m_connection;
    bool m_started;
    bool m_open;
};

// One part of an open transaction (see Connection::beginPart); undone unless kept.
class TransactionPart {
public:
    explicit TransactionPart(Connection& c) : m_connection(c), m_open(c.beginPart()) {}
    ~TransactionPart() { if (m_open) m_connection.endPart(false); }
    bool started() const { return m_open; }
    bool keep()
    {
        if (!m_open)
            return false;
        m_open = false;
        return m_connection.endPart(true);
    }

private:
    Connection& m_connection;
    bool m_open;
};

} // namespace vrt::odbc
