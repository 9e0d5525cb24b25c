#pragma once
#include <QString>

namespace vrt {

// True the first time in this process that a failed save into the settings file `path` is
// to be told: the frame, the driver's set-up and the organiser each write the data folder's
// Standard.ini at start, and a file that cannot be written is told to the user once.
bool firstSettingsFailure(const QString& path);

} // namespace vrt
