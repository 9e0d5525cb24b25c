#pragma once
#include <QString>

#include <chrono>
#include <functional>
#include <string>

// The organiser window's first contact with the data: the connection string, the opening (and
// creation) of every table, and the rebuild of an EMAIL table of the older layout.
namespace W_First {

// Sets GLO::OWNER for the data folder THISPCPATH, opens the 22 tables in their fixed order,
// creates the missing ones and rebuilds an outdated EMAIL. Returns 0 (non-zero would end the
// window's opening).
int OpenFilez();

// An opening nobody watches (a receive, started by the organiser's timer or by a click, with
// no one to answer a box) never waits on one: what it finds is kept for the caller's own
// self-closing notice. A database another program holds is waited for as long as a receive
// waits (BackgroundLockWait) from the first statement on, whatever lock the other program
// has; then every later wait gives up at once. The damage it finds is not shown either. Set
// before OpenFilez; it also clears what the last opening kept.
void setUnattended(bool unattended);
enum class Refusal { None, Held, DiskFull, Other };
// Why the last unattended OpenFilez refused the data, with the words it would have shown and
// how long it waited for a held database (-1 when it did not give up on one).
Refusal lastRefusal(QString* text = nullptr, long long* heldMs = nullptr);
// The words that tell the user that `database` is damaged and what to do.
QString damageText(const std::string& database);

// Asked before "no" to the held-database question ends the program (it ends at once, so no
// window's own closing question comes): whatever is unsaved outside the database (the project
// plan) is offered for saving; false keeps the program waiting on. Returns the check that was
// set; an empty one asks nothing.
using LeavingCheck = std::function<bool()>;
LeavingCheck setLeavingCheck(LeavingCheck check);

// Copies EMAIL into the current layout inside one transaction and swaps it in only after a
// clean copy; on any failure the old table stays as it was. Returns 0.
int UpgradeEmailTable();

// "Driver=SQLite3 ODBC Driver;Database=<folder>/Files/Database.db" and the driver options.
// Empty, with *why set, for a folder the string cannot carry.
std::string connectionString(const QString& dataFolder, QString* why = nullptr);

// How long work of a thread of its own (a receive) waits for a database another program
// holds before it gives up.
inline constexpr std::chrono::milliseconds BackgroundLockWait{15000};

// Test hook: called before each row of the rebuild is added (1 for the first); returning false
// makes that add fail.
extern std::function<bool(int row)> beforeCopyRow;

} // namespace W_First
