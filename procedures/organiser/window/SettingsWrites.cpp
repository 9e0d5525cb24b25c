/*
 * Writes keys to an IniFile and, when a write fails, logs the reason under velmora.settings. It
 * shows a message box only when vrt::firstSettingsFailure answers true for that file's path. Both
 * put helpers return the put's own result, or false from the report.
 */
#include "procedures/organiser/window/SettingsWrites.h"

#include "procedures/common/VelmoraDll.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"
#include "runtime/SettingsTold.h"
#include "services/Quilvo.h"

#include <QLoggingCategory>

namespace organiser {

namespace {
Q_LOGGING_CATEGORY(lcSettings, "velmora.settings")
} // namespace

bool reportSettingsNotSaved(const vrt::IniFile& ini) { return reportSettingsNotSaved(ini.path(), ini.errorString()); }

bool reportSettingsNotSaved(const QString& path, const QString& error)
{
    // An empty error string leaves nothing to explain, so the file's path stands as the reason in
    // both the log and the box.
    const QString why = error.isEmpty() ? path : error;
    qCWarning(lcSettings).noquote() << "settings not saved:" << why;
    if (vrt::firstSettingsFailure(path))
        vrt::message(VelmoraDll::translator().QVSTR(QStringLiteral("Postavke se ne mogu spremiti")) + QLatin1Char('|') + why,
                     QStringLiteral("Velmora"), vrt::Icon::Exclamation, vrt::BUTTON_OK);
    return false;
}

bool putSetting(vrt::IniFile& ini, const QString& section, const QString& key, const QString& value)
{
    // The || short-circuits: the report runs only when put fails, and its false becomes the
    // result.
    return ini.put(section, key, value) || reportSettingsNotSaved(ini);
}

bool putSettings(vrt::IniFile& ini, const QString& section, const std::vector<std::pair<QString, QString>>& entries)
{
    return ini.put(section, entries) || reportSettingsNotSaved(ini);
}

} // namespace organiser
