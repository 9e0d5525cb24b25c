#pragma once
#include <QString>

#include "mailtransfer/ReceiveController.h"

namespace korbelsteen {

// What a receive exits with: 0 only when every account's mail was received (or when another
// receive of the data folder runs and it left the work to it), else what kept it from that.
// When several things went wrong, the first of them in this order: a damaged database, a held
// one, a full disk, a refused login, a failed server, mail left, a cancel.
enum ReceiveExit : int {
    Received = 0,
    // A server could not be reached, did not greet, fell silent or dropped the connection.
    ServerFailed = 1,
    LoginRefused = 2,
    // 3: the data folder or its database cannot be used at all (`DataRefused`).
    DatabaseHeld = 4,    // another program held the database past the receive's wait
    DatabaseDamaged = 5, // the database is damaged: nothing is written into it
    DiskFull = 6,
    // Messages left on the server for their own sake (above a bound, an id given twice) or
    // not stored for a failed write.
    MailLeft = 7,
    Cancelled = 8,
};

// The exit code of a receive that ended with `outcome`.
ReceiveExit exitCodeOf(const ReceiveController::Outcome& outcome);

// Receives the mail of every account with its (hidden) window, unless another receive of the
// same data folder is running: the organiser starts one on every interval, and two would
// fetch the same messages. Returns its `ReceiveExit`; a receive whose lock file cannot be
// written says why in a message and returns DiskFull or, for any other cause, 3.
int receiveOnce(ReceiveController::Options options);

// The job of "/SR": the same over the data folder's database. A database found damaged (at
// the opening or before) is told in the receive's notice and nothing is received.
int receiveIntoDatabase(const QString& dataFolder);

// A receive whose opening of the data folder failed: says why in the receive's self-closing
// notice and returns DatabaseDamaged, DatabaseHeld, DiskFull or 3.
int tellOpeningRefused(const QString& dataFolder, int tickMs = ReceiveController::Options().tickMs);

} // namespace korbelsteen
