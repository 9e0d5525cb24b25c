#pragma once
#include <chrono>
#include <string>

// Looks at the database beside the driver's statements: whether another program holds it, and
// whether a read that came back short met a damaged page.
namespace vrt::odbc {

class Connection;

// The busy policy's answer for a wait on a lock outside this layer (a look at the file through
// SQLite itself), asked as often as the waiter likes; false without a policy.
bool waitsOnLock(const std::string& database, std::chrono::milliseconds waited);

// SQLite reads some damaged pages without an error: a row looked up by its number on such a
// page is simply not found. A read that missed rows it was sure of calls this: SQLite's quick
// check of `table` (of the whole file when empty) on the connection, and damage found is noted
// as a failed statement's would be (the handler told once, no writes any more). False when
// the database is damaged.
bool lookForDamage(Connection& connection, const std::string& table = {});

} // namespace vrt::odbc

namespace vrt::dialect {

// Whether another connection holds the database so that a write cannot begin now; asks
// without waiting and writes nothing. False for a file that cannot be opened.
bool databaseHeld(const std::string& path);

} // namespace vrt::dialect
