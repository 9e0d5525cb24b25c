#pragma once
#include <QString>

#include <utility>
#include <vector>

namespace vrt { class IniFile; }

namespace organiser {

// Says that a write of the window's own settings (last page, pane positions, the translated
// button texts, list layouts) failed, with the file and the reason. Once per file in a session:
// every change of page writes, and a box at each would only bury the user; later ones go to
// the log. Returns false, so a caller can pass its result on.
bool reportSettingsNotSaved(const vrt::IniFile& ini);
// The same for a write of the file at `path` that failed with `error`.
bool reportSettingsNotSaved(const QString& path, const QString& error);

// IniFile::put, reported when it fails.
bool putSetting(vrt::IniFile& ini, const QString& section, const QString& key, const QString& value);
// Several keys of one section in one write, reported when it fails.
bool putSettings(vrt::IniFile& ini, const QString& section, const std::vector<std::pair<QString, QString>>& entries);

} // namespace organiser
