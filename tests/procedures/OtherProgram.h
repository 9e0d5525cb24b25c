#pragma once
// Another program writing to the database the window has open: a connection of its own,
// straight through SQLite, as a second copy of the program or a database tool would have.
#include <sqlite3.h>

#include <string>

#include "data/Globals.h"
#include "runtime/Odbc.h"

// Runs `sql` on a connection of its own to `database` and closes it; empty when it ran, else
// the reason. In-process, the case folding loads as this build made it (a separate `sqlite3`
// could not load an instrumented one).
inline std::string otherProgramRuns(const std::string& database, const std::string& sql)
{
    sqlite3* c = nullptr;
    if (sqlite3_open_v2(database.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string why = c ? sqlite3_errmsg(c) : "no connection";
        sqlite3_close(c);
        return why;
    }
    sqlite3_busy_timeout(c, 10000); // the window may be writing at that moment
    char* error = nullptr;
    std::string why;
    // The program's case folding, which the tables' collations name, as every copy loads it.
    sqlite3_enable_load_extension(c, 1);
    if (sqlite3_load_extension(c, vrt::odbc::caseFoldingExtension().c_str(), nullptr, &error) != SQLITE_OK)
        why = error ? error : "no case folding";
    else if (sqlite3_exec(c, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        why = error ? error : "failed";
    else if (sqlite3_changes(c) == 0)
        why = "nothing changed";
    sqlite3_free(error);
    sqlite3_close(c);
    return why;
}

// The same on the database the test's data layer has open.
inline std::string otherProgramRuns(const std::string& sql) { return otherProgramRuns(vrt::odbc::databaseOf(GLO::OWNER), sql); }
