#pragma once
#include "runtime/Odbc.h"

#include <string>
#include <vector>

struct sqlite3;

// Every piece of SQL that only SQLite understands: its catalogue, its numbering, its
// collation name and its error texts. The rest of the data layer writes plain SQL with bound
// values, so another database's driver needs only a counterpart of this file.
namespace vrt::dialect {

struct ColumnInfo {
    std::string name;
    std::string type;
};

// Table names compare case-insensitively. Returns false (and fills *error) on a driver error.
bool tableColumns(odbc::Connection& c, const std::string& table, std::vector<ColumnInfo>& out,
                  odbc::Error* error);
// Whether the table's primary key keeps a high-water mark (never hands out a number twice).
bool hasHighWaterMark(odbc::Connection& c, const std::string& table);

struct IndexInfo {
    std::string name;
    std::string sql; // the statement that made it
};
// What opening a table asks of the catalogue, in one read: whether it exists, whether its key
// keeps a high-water mark, and its named indexes (not those SQLite makes for its own
// constraints).
struct TableInfo {
    bool exists = false;
    bool highWaterMark = false;
    std::vector<IndexInfo> indexes;
};
bool describeTable(odbc::Connection& c, const std::string& table, TableInfo& out, odbc::Error* error);
// How many times this process has described a table, for measuring what an opening costs.
unsigned long long tablesDescribed();
// Whether two index statements make the same index (they differ at most in white space).
bool sameIndex(const std::string& storedSql, const std::string& wantedSql);

// The steps SQLite plans for a statement ("SEARCH EMAIL USING INDEX ..."), each parameter
// bound as NULL. Returns false (and fills *error) on a driver error.
bool queryPlan(odbc::Connection& c, const std::string& sql, std::vector<std::string>& steps, odbc::Error* error);
// Whether a plan reads some table whole to find its rows.
bool scansTable(const std::vector<std::string>& steps);

// Column definition of an auto-numbered primary key that keeps a high-water mark.
std::string highWaterPrimaryKey(const std::string& quotedColumn);
// Collation clause of a case-insensitive key component: every letter by its upper case
// (the project's SQLite module gives it).
const char* noCase();
// Collation clause that orders text by the Croatian alphabet (č after c, lj after l), case
// only breaking ties: every text a list sorts by.
const char* alphabetical();
// The date half ("YYYY-MM-DD") of a date-time column.
std::string datePart(const std::string& quotedColumn);
// Clause that ends a SELECT after its first row.
const char* firstRowOnly();
// WHERE condition selecting the row the last insert on this connection added.
const char* lastInsertedRow();

// Inside a transaction: takes the database's write lock now (waiting for other writers), so
// what the transaction reads next stays true until its commit.
bool takeWriteLock(odbc::Connection& c, const std::string& table, odbc::Error* error);
// The number the table's auto-numbered primary key `column` would give the next row: past
// its high-water mark when it keeps one, else past the largest number. Read it under the
// write lock and insert with it before the commit.
bool nextPrimaryNumber(odbc::Connection& c, const std::string& table, const std::string& column, bool highWater,
                       int64_t& out, odbc::Error* error);

// Writes a consistent copy of the whole database, as one read transaction sees it, into the
// new file `path` (which must not exist). Safe while other connections write.
bool snapshotInto(odbc::Connection& c, const std::string& path, odbc::Error* error);

// Columns a unique-constraint failure names ("UNIQUE constraint failed: T.A, T.B").
std::vector<std::string> uniqueViolationColumns(const std::string& errorText);
bool isConstraintViolation(const odbc::Error& e);
bool isBusy(const odbc::Error& e);

// Called first thing in a program, before anything uses SQLite. SQLite counts every
// allocation under one process-wide lock for statistics the program never asks for: with a
// list read on a thread of its own beside the window's reads, each allocation of either
// waited for the other. Without the counting they run side by side.
void prepareSqliteForThreads();

// SQLite's first statement in a process pays for reading its code in; made on a thread of
// its own at the start, that happens beside the program's own start. Any thread.
void warmUpSqlite();

// One look at a database file through a read-only open, before any connection may change it
// (a connection switches the journal mode, which writes): false, with SQLite's reason, when
// the file is not a database it can read. An empty file is a new database.
bool databaseFileReadable(const std::string& path, std::string* why);

// The same look, kept open while a log lies beside the file until the driver's first
// connection to it is open (`release`, or the end of the object): the first opening of a file
// in a process reads its whole log again, which a connection opened beside one already open
// does not, so the log is read once at the start instead of twice.
class DatabaseLook {
public:
    DatabaseLook() = default;
    DatabaseLook(const DatabaseLook&) = delete;
    DatabaseLook& operator=(const DatabaseLook&) = delete;
    ~DatabaseLook() { release(); }
    bool readable(const std::string& path, std::string* why);
    void release();

private:
    ::sqlite3* m_db = nullptr;
};

// For a connection that commits many small transactions in a row: its commits checkpoint the
// log less often. Only speed depends on it; false on a driver error.
bool checkpointLessOften(odbc::Connection& c);
// Log pages after which such a connection checkpoints.
constexpr int ManyCommitsCheckpointPages = 5000;
// Copies what the log holds into the database without waiting for a reader or the writer,
// who go on meanwhile; on another connection than the one that commits. Only speed depends
// on it; false on a driver error.
bool checkpointAlongside(odbc::Connection& c);

} // namespace vrt::dialect
