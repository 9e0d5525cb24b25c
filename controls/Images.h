#pragma once
#include <QIcon>
#include <QString>

namespace controls {

// The icon of an image file the program names ("printer.ico"): a full path that exists as it
// stands, else the data folder's own `Images/<file>`, else the built-in drawing of the same
// base name, else none. "~printer.ico" names the built-in drawing only.
QIcon imageIcon(const QString& dataFolder, const QString& file);

// Reads every built-in drawing ahead of its first use, and draws it at the sizes lists and
// the ribbon ask for, on the calling thread (any thread once the application object exists):
// the start draws dozens of them, and what is done here is not done again when a drawing is
// first drawn. One asked for before it is read here is read where it is asked for.
void prepareDrawings();

} // namespace controls
