#pragma once
#include <QString>

#include "mailtransfer/ReceiveController.h"

namespace korbelsteen {

// Receives the mail of every account with its (hidden) window, unless another receive of the
// same data folder is running: the organiser starts one on every interval, and two would
// fetch the same messages. Returns 0, also when it left the receive to the other run; 1 when
// an account could not be reached or refused the login, and when the receive's lock file could
// not be written (a full disk), which a message says.
int receiveOnce(ReceiveController::Options options);

// The exit code of a receive refused because the database is damaged, as found at the start
// (by this program or the organiser before it) or during the run: nothing is written into it.
constexpr int ReceiveRefusedDamaged = 5;

// The job of "/SR": the same over the data folder's database.
int receiveIntoDatabase(const QString& dataFolder);

} // namespace korbelsteen
