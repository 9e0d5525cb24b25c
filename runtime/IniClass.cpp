#include "runtime/IniClass.h"
#include "runtime/FileReplace.h"
#include "runtime/PrivateFiles.h"
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vrt {

void makeSettingsStorePrivate(const QSettings& settings)
{
    const QString store = settings.fileName();
    if (!store.startsWith(QLatin1Char('/')))
        return; // the empty store that is never written
    const QString folder = QFileInfo(store).path();
    if (!makePrivateFolder(folder))
        return;
    const int fd = ::open(QFile::encodeName(store).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    else if (errno == EEXIST)
        keepFromOthers(store); // a link is left as it is
}

std::unique_ptr<QSettings> userSettings(const QString& application)
{
    const QString organisation = QStringLiteral("Velmora");
    // The store names the user's accounts and folders: one an earlier run left open to others
    // is closed to them as it is opened, though nothing is made until a value is written.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + organisation;
    const QString store = folder + QLatin1Char('/') + application + QStringLiteral(".conf");
    if (folder.startsWith(QLatin1Char('/')) && QFileInfo(folder).isDir() && makePrivateFolder(folder) && QFileInfo(store).isFile())
        keepFromOthers(store);
    // QSettings opens its files, the shared ones after the user's, with a blocking open as it
    // is made: a FIFO or a device under any of those names would hold the program for ever.
    // Then none is read; the settings start empty and are not written.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        for (const QString& file : {dir + QLatin1Char('/') + organisation + QLatin1Char('/') + application + QStringLiteral(".conf"),
                                    dir + QLatin1Char('/') + organisation + QStringLiteral(".conf")})
            if ((QFileInfo::exists(file) || QFileInfo(file).isSymLink()) && !isRegularFile(file))
                return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
}

void IniClass::init(const QString& name, int)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_name = name;
    m_settings = userSettings(name);
    m_private = false;
}

void IniClass::kill()
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (m_settings)
        m_settings->sync();
    m_settings.reset();
}

bool IniClass::isInitialised() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_settings != nullptr;
}

void IniClass::beforeWrite()
{
    if (!m_private)
        makeSettingsStorePrivate(*m_settings);
    m_private = true;
}

static QString keyOf(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

QString IniClass::fetch(const QString& section, const QString& key, const QString& def) const
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (!m_settings)
        return def;
    return m_settings->value(keyOf(section, key), def).toString();
}

long long IniClass::fetchInt(const QString& section, const QString& key, long long def) const
{
    bool ok = false;
    const long long v = fetch(section, key).toLongLong(&ok);
    return ok ? v : def;
}

void IniClass::update(const QString& section, const QString& key, const QVariant& value)
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (!m_settings)
        return;
    beforeWrite();
    m_settings->setValue(keyOf(section, key), value);
}

void IniClass::update()
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (m_settings)
        m_settings->sync();
}

void IniClass::remove(const QString& section, const QString& key)
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (!m_settings)
        return;
    beforeWrite();
    m_settings->remove(keyOf(section, key));
}

} // namespace vrt
