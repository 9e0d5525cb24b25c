#pragma once
// Another program writing to the database the window has open: a connection of its own,
// straight through SQLite, as a second copy of the program or a database tool would have.
#include <sqlite3.h>

#include <string>
#include <utility>

#include "runtime/Dialogs.h"
#include "tests/support/TestSupport.h"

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

// The window's boxes as the test's presenter answers them, with another program's write made
// while the first of them is open.
class WriteWhileAsked : public vrt::Presenter {
public:
    explicit WriteWhileAsked(std::string sql) : m_sql(std::move(sql)) {}
    int message(const vrt::MessageArgs& args) override
    {
        if (!m_sql.empty())
            why = otherProgramRuns(std::exchange(m_sql, {}));
        return testsupport::presenter().message(args);
    }
    bool stop(const QString& text) override { return testsupport::presenter().stop(text); }
    void halt(int code, const QString& text) override { testsupport::presenter().halt(code, text); }
    bool colorDialog(const QString& t, QColor& c) override { return testsupport::presenter().colorDialog(t, c); }
    bool fileDialog(vrt::FileDialogArgs& a) override { return testsupport::presenter().fileDialog(a); }
    bool fontDialog(const QString& t, QFont& f) override { return testsupport::presenter().fontDialog(t, f); }
    bool printerDialog(const QString& t) override { return testsupport::presenter().printerDialog(t); }
    bool openUrl(const QUrl& u) override { return testsupport::presenter().openUrl(u); }
    std::string why = "not asked";

private:
    std::string m_sql;
};
