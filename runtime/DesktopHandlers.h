#pragma once
#include <QString>

// The programs the desktop opens files and links with, as its association lists name them.
namespace vrt {

// The default program (its desktop file's name) for a MIME type or an "x-scheme-handler/..."
// type: the first installed one of a mimeapps.list's defaults (the user's lists first, the
// current desktop's before the common ones), else the first installed one the desktop files
// declare (mimeinfo.cache). The lists are read directly: no process runs. Empty: none.
QString desktopDefaultProgram(const QString& mimeType);

// Whether the desktop names a program for the file's type or a type it is a kind of: a file
// no program takes is handed to no opener, which would answer that it opened it.
bool desktopOpensFile(const QString& path);

} // namespace vrt
