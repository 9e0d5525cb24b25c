#pragma once
#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

namespace vrt {

// A file dialog of the program: Qt's own, with the files' dates in the program's language
// (the default locale) rather than the system's, like every other date the program shows.
// `directory` may name a file, which the dialog then selects; `filter` is in Qt's ";;" form.
std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, const QString& title, const QString& directory,
                                            const QString& filter = {});
// The runtime's file dialog (`fileDialog`) shown and waited for: true with the file (or files)
// chosen; false when cancelled, also by a session end.
struct FileDialogArgs;
bool runFileDialog(FileDialogArgs& args);

} // namespace vrt
