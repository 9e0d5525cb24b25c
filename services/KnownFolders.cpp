/*
 * Maps the runtime's CSIDL folder codes to places given by Qt's standard locations, with the
 * templates folder read from the user's user-dirs.dirs, and creates folders under those places or
 * under the current directory. Each CSIDLFOLDER call stores its result in LASTRESULT.
 * SPECIALFOLDER forwards every call to an ISYSTEMFOLDER, which is its own CSIDLFOLDER unless a
 * caller supplies another. DLLLOADCLASS first collects procedure variables sorted by name. LOADDLL
 * then opens a shared library, trying the given name and .so variants, and fills every variable
 * from the library's symbols, or fills none and unloads.
 */
#include "services/KnownFolders.h"
#include "runtime/CallOut.h"
#include "runtime/FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace ourcom {

namespace {

QString templatesFolder()
{
    // XDG_TEMPLATES_DIR lives in user-dirs.dirs; without it, ~/Templates.
    const QString home = QDir::homePath();
    QFile dirs(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/user-dirs.dirs"));
    // A missing file has size 0, so it passes the size test; files of 64 KiB or more are not read,
    // and the fallback below is used.
    if (dirs.size() < 64 * 1024 && vrt::openRegularFile(dirs)) {
        while (!dirs.atEnd()) {
            // Each read takes at most 4095 bytes, so a longer line arrives in pieces and only a
            // piece that starts with the key is considered.
            const QString line = QString::fromUtf8(dirs.readLine(4096)).trimmed();
            if (!line.startsWith(QLatin1String("XDG_TEMPLATES_DIR=")))
                continue;
            // 18 is the length of "XDG_TEMPLATES_DIR=". Example:
            // XDG_TEMPLATES_DIR="$HOME/Vorlagen" with home /home/u becomes /home/u/Vorlagen.
            QString value = line.mid(18);
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            value.replace(QLatin1String("$HOME"), home);
            // A value that is still relative after $HOME is replaced is skipped and the search
            // goes on, so the first absolute entry wins.
            if (value.startsWith(QLatin1Char('/')))
                return QDir::cleanPath(value);
        }
    }
    return home + QStringLiteral("/Templates");
}

// Gives false only for codes with no mapping; a mapped code can still yield an empty path when Qt
// knows no such location, and folderPath treats that as a failure too.
bool placeOf(std::int32_t csidl, QString& path)
{
    auto at = [](QStandardPaths::StandardLocation l) { return QStandardPaths::writableLocation(l); };
    switch (csidl) {
    case CSIDL_PERSONAL: path = at(QStandardPaths::DocumentsLocation); return true;
    case CSIDL_MYMUSIC: path = at(QStandardPaths::MusicLocation); return true;
    case CSIDL_MYVIDEO: path = at(QStandardPaths::MoviesLocation); return true;
    case CSIDL_DESKTOPDIRECTORY: path = at(QStandardPaths::DesktopLocation); return true;
    case CSIDL_TEMPLATES: path = templatesFolder(); return true;
    case CSIDL_APPDATA: path = at(QStandardPaths::GenericConfigLocation); return true;
    case CSIDL_LOCAL_APPDATA: path = at(QStandardPaths::GenericDataLocation); return true;
    case CSIDL_INTERNET_CACHE: path = at(QStandardPaths::GenericCacheLocation); return true;
    case CSIDL_MYPICTURES: path = at(QStandardPaths::PicturesLocation); return true;
    case CSIDL_PROFILE: path = at(QStandardPaths::HomeLocation); return true;
    default: return false;
    }
}

QString slashes(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// Makes every missing folder of `path` (mode 0700); 0, ERROR_ALREADY_EXISTS or an errno code.
std::int32_t makeFolders(const QString& path)
{
    if (path.isEmpty() || path.size() >= kMaxFolderPath)
        return kFolderInvalidArg;
    const QString clean = QDir::cleanPath(path);
    QFileInfo info(clean);
    // An existing folder is not an error to callers that accept ERROR_ALREADY_EXISTS; an existing
    // non-folder gives the EEXIST errno inside the same 0x80070000 form used below.
    if (info.exists())
        return info.isDir() ? ERROR_ALREADY_EXISTS : static_cast<std::int32_t>(0x80070000u | EEXIST);
    QStringList missing;
    QString at = clean;
    // Walks up to the nearest existing ancestor, prepending each missing level, so the folders are
    // created from the outermost down. Example: with /a present, /a/b/c gives [/a/b, /a/b/c]. The
    // walk stops at the root, where path() returns the path itself.
    while (!at.isEmpty() && !QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& folder : missing) {
        const QByteArray native = QFile::encodeName(folder);
        // EEXIST is tolerated because another process may create a level between the check and
        // mkdir.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return static_cast<std::int32_t>(0x80070000u | static_cast<std::uint32_t>(errno));
    }
    return 0;
}

} // namespace

QString CSIDLFOLDER::folderPath(std::int32_t csidl)
{
    QString path;
    LASTRESULT = placeOf(csidl, path) && !path.isEmpty() ? 0 : kFolderInvalidArg;
    return LASTRESULT == 0 ? path : QString();
}

std::int32_t CSIDLFOLDER::createIn(std::int32_t csidl, const QString& subPath)
{
    QString folder;
    // folderPath runs through CallOut on m_life; when that reports false, the method returns at
    // once without reading LASTRESULT.
    if (!CallOut(m_life).survives([&] { folder = folderPath(csidl); }))
        return kFolderInvalidArg;
    if (LASTRESULT != 0)
        return LASTRESULT;
    QString sub = slashes(subPath);
    // Leading slashes are stripped and any ".." segment is refused, so the result stays under the
    // folder. Example: "\x\..\y" becomes "x/../y" and is refused.
    while (sub.startsWith(QLatin1Char('/')))
        sub.remove(0, 1);
    if (sub.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return LASTRESULT = kFolderInvalidArg;
    LASTRESULT = makeFolders(folder + QLatin1Char('/') + sub);
    return LASTRESULT;
}

std::int32_t CSIDLFOLDER::create(const QString& path)
{
    // A relative path is resolved against the current directory, which SETPROPDATAPATH can change.
    const QString absolute = QDir::current().absoluteFilePath(slashes(path));
    LASTRESULT = makeFolders(absolute);
    return LASTRESULT;
}

// m_default is owned here; m_folder points either to it or to a caller's ISYSTEMFOLDER, which this
// class does not own.
SPECIALFOLDER::SPECIALFOLDER() : m_default(std::make_unique<CSIDLFOLDER>()), m_folder(m_default.get()) {}

void SPECIALFOLDER::SETISYSTEMFOLDER(ISYSTEMFOLDER* folder) { m_folder = folder ? folder : m_default.get(); }

QString SPECIALFOLDER::GETDIR(std::int32_t csidl) { return m_folder->folderPath(csidl); }

QString SPECIALFOLDER::GETDIR(std::int32_t csidl, const QString& subPath)
{
    const QString folder = GETDIR(csidl);
    // A folder with no place here has no sub-folder either: a path under the root would
    // name somewhere else entirely.
    if (folder.isEmpty())
        return {};
    const QString sub = slashes(subPath.trimmed());
    // Example: folder /home/u/Documents with sub "a\b" gives /home/u/Documents/a/b; with sub "/a"
    // it gives /home/u/Documents/a.
    return sub.startsWith(QLatin1Char('/')) ? folder + sub : folder + QLatin1Char('/') + sub;
}

// Handed on whole: a path longer than a folder's may be is refused, never cut to a folder of
// its first characters, which would be another folder than the one asked for.
std::int32_t SPECIALFOLDER::CREATEDIRIN(std::int32_t csidl, const QString& subPath) { return m_folder->createIn(csidl, subPath); }

std::int32_t SPECIALFOLDER::CREATEDIR(const QString& path) { return m_folder->create(path); }

std::int32_t SPECIALFOLDER::GETERROR() const { return m_folder->lastResult(); }

bool SPECIALFOLDER::SETPROPDATAPATH(const QString& path)
{
    const QString folder = slashes(path.trimmed());
    // The current directory changes only when the path names an existing folder; otherwise false
    // is returned and the directory stays as it was.
    return !folder.isEmpty() && QFileInfo(folder).isDir() && QDir::setCurrent(folder);
}

// ---- the library loader ------------------------------------------------------------------

DLLLOADCLASS::~DLLLOADCLASS() { UNLOADDLL(); }

bool DLLLOADCLASS::INITIALIZED() const { return !m_name.isEmpty(); }

void DLLLOADCLASS::SETDLL(const QString& name)
{
    // The name cannot change while a library is loaded.
    if (!m_loaded)
        m_name = name.trimmed();
}

void DLLLOADCLASS::ADDPROCEDUREADDRESS(Procedure& variable, const QString& name)
{
    if (m_loaded)
        return;
    Entry e{name.trimmed(), &variable};
    // upper_bound keeps the entries sorted by name, and a repeated name lands after the earlier
    // ones, so both variables are filled from the same symbol.
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), e,
                               [](const Entry& a, const Entry& b) { return a.name < b.name; });
    m_entries.insert(at, e);
}

bool DLLLOADCLASS::LOADDLL()
{
    if (m_loaded)
        return true;
    m_error.clear();
    bool named = false;
    if (!CallOut(m_life).survives([&] { named = INITIALIZED(); }))
        return false;
    if (!named) {
        m_error = QStringLiteral("No library name is set.");
        return false;
    }
    // Example: "foo.dll" gives foo.dll, libfoo.so and foo.so; "libbar.so" gives only itself; "bar"
    // gives bar, libbar.so and bar.so.
    QStringList candidates{m_name};
    QString base = m_name;
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    if (base != m_name || !m_name.contains(QLatin1String(".so"))) {
        candidates << QStringLiteral("lib") + base + QStringLiteral(".so") << base + QStringLiteral(".so");
    }
    // A library that is there but cannot be loaded (damaged, for another machine, missing
    // what it needs) is told as such, with the loader's reason, not as one not found.
    const QString notThere = QString::fromLocal8Bit(std::strerror(ENOENT));
    QString cannotLoad;
    for (const QString& c : candidates) {
        m_handle = ::dlopen(QFile::encodeName(c).constData(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle)
            break;
        const char* why = ::dlerror();
        const QString reason = why ? QString::fromLocal8Bit(why) : QString();
        // Only the first loader reason that is not the not-found text is kept. It separates a
        // library that exists but fails to load from one that is absent.
        if (cannotLoad.isEmpty() && !reason.isEmpty() && !reason.contains(notThere))
            cannotLoad = reason;
    }
    if (!m_handle) {
        m_error = cannotLoad.isEmpty() ? QStringLiteral("The library %1 was not found.").arg(m_name)
                                       : QStringLiteral("The library %1 cannot be loaded: %2").arg(m_name, cannotLoad);
        return false;
    }
    std::vector<Procedure*> filled;
    for (const Entry& e : m_entries) {
        if (!e.variable)
            continue;
        void* address = ::dlsym(m_handle, e.name.toUtf8().constData());
        if (!address)
            address = ::dlsym(m_handle, (e.name + QLatin1Char('A')).toUtf8().constData());
        if (!address) {
            // Nothing may point into a library that is about to go.
            for (Procedure* v : filled)
                *v = nullptr;
            m_error = QStringLiteral("The library %1 has no procedure %2.").arg(m_name, e.name);
            UNLOADDLL();
            return false;
        }
        *e.variable = reinterpret_cast<Procedure>(address);
        filled.push_back(e.variable);
    }
    // From here on, SETDLL and ADDPROCEDUREADDRESS are ignored and LOADDLL returns true at once,
    // until UNLOADDLL.
    m_loaded = true;
    return true;
}

void DLLLOADCLASS::UNLOADDLL()
{
    if (m_handle)
        ::dlclose(m_handle);
    // The handle is cleared, so repeated calls and the destructor's call close nothing twice.
    m_handle = nullptr;
    m_loaded = false;
}

} // namespace ourcom
