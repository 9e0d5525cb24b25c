/*
 * Finds a MIME type's default program by reading the XDG association files directly, with nothing
 * cached between calls. desktopDefaultProgram orders the mimeapps.list paths and asks
 * firstInstalled for each in turn, then each mimeinfo.cache; desktopOpensFile asks it for a file's
 * type and every type that type inherits from.
 */
#include "runtime/DesktopHandlers.h"

#include "runtime/FileReplace.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStringList>

namespace vrt {

namespace {

// Reads an INI-style association file and returns the first program listed for `mimeType` under
// `group` whose desktop file is installed, else empty.
QString firstInstalled(const QString& path, const QString& group, const QString& mimeType)
{
    // A FIFO or a device under that name is never opened: it would hold the caller for ever.
    QFile file(path);
    if (!openRegularFile(file))
        return {};
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each header line switches the section, so the same type listed under another section is
        // ignored.
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == group;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || eq < 0 || line.left(eq).trimmed() != mimeType)
            continue;
        // With "a.desktop;b.desktop" and only b installed, the answer is "b.desktop".
        for (const QString& app : line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, app.trimmed()).isEmpty())
                return app.trimmed();
    }
    return {};
}

} // namespace

QString desktopDefaultProgram(const QString& mimeType)
{
    QStringList lists;
    QStringList desktops;
    // With XDG_CURRENT_DESKTOP "X:Y", the names tried are x-mimeapps.list, y-mimeapps.list, then
    // mimeapps.list.
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << d.toLower() + QStringLiteral("-mimeapps.list");
    desktops << QStringLiteral("mimeapps.list");
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)
                             + QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // Directories stay outermost, so every name in an earlier directory is tried before any file
    // in a later one.
    for (const QString& dir : dirs)
        for (const QString& name : desktops)
            lists << dir + QLatin1Char('/') + name;
    for (const QString& list : lists)
        if (const QString found = firstInstalled(list, QStringLiteral("[Default Applications]"), mimeType); !found.isEmpty())
            return found;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        if (const QString found = firstInstalled(dir + QStringLiteral("/mimeinfo.cache"), QStringLiteral("[MIME Cache]"), mimeType);
            !found.isEmpty())
            return found;
    return {};
}

bool desktopOpensFile(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList types{type.name()};
    types << type.allAncestors();
    for (const QString& t : types)
        if (!desktopDefaultProgram(t).isEmpty())
            return true;
    return false;
}

} // namespace vrt
