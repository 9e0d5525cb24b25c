#pragma once
#include <string>

// The driver manager's own settings files, looked at before any ODBC call.
namespace vrt::odbc {

// The first of the driver manager's settings files (odbcinst.ini and odbc.ini, the system's
// and the user's) that is there but is not a regular file: the driver manager reads them with
// a blocking open, so a FIFO or a device there would hold the caller for ever, past every
// signal. Empty when they can all be read (or are not there). No ODBC call is made while one
// is named here.
std::string unusableSettingsFile();
// Why the driver manager is not used for that file, in a sentence naming it.
std::string unusableText(const std::string& file);

} // namespace vrt::odbc
