#include "runtime/SettingsTold.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <set>

namespace vrt {

bool firstSettingsFailure(const QString& path)
{
    static std::mutex mutex;
    static std::set<QString> told;
    // One file named two ways ("./Standard.ini", "dir//Standard.ini") is one file.
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::lock_guard<std::mutex> lock(mutex);
    return told.insert(key).second;
}

} // namespace vrt
