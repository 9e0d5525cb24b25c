#pragma once
#include <QIcon>
#include <QString>

namespace controls {

// The icon of an image file the program names ("printer.ico"): a full path that exists as it
// stands, else the data folder's own `Images/<file>`, else the built-in drawing of the same
// base name, else none. "~printer.ico" names the built-in drawing only.
QIcon imageIcon(const QString& dataFolder, const QString& file);

// Reads every built-in drawing ahead of its first use, on the calling thread (any thread
// once the application object exists): the start draws dozens of them, and a drawing read
// here is not read again when it is first drawn. One asked for before it is read here is
// read where it is asked for.
void prepareDrawings();

} // namespace controls
