/*
 * Keeps folders and files under the user's data away from other users by means of POSIX calls.
 * Folders are set to 0700 and regular files to 0600, and folders are made parent first. A folder
 * that already exists is accepted only when it is a folder owned by the effective user and not
 * writable by others. A refusal gives a translated sentence naming the folder and sets errno.
 */
#include "runtime/PrivateFiles.h"

#include "runtime/Paths.h"
#include "runtime/RegionalTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vrt {

namespace {

// 0700 for a folder, 0600 for a regular file; links and anything else are left alone.
bool setPrivateMode(const QString& path)
{
    // lstat judges a link as itself, so chmod is called only on a real folder or regular file. A
    // link counts as done; a FIFO or device counts as failure. chmod runs only when the permission
    // bits differ: a folder at 0755 becomes 0700, and one at 0700 is left alone.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return false;
    mode_t mode = 0;
    if (S_ISDIR(st.st_mode))
        mode = 0700;
    else if (S_ISREG(st.st_mode))
        mode = 0600;
    else
        return S_ISLNK(st.st_mode);
    return (st.st_mode & 07777) == mode || ::chmod(name.constData(), mode) == 0;
}

bool isPrivateFolder(const QString& path)
{
    struct stat st {};
    // True only for a real folder, not a link to one, with no group or other bits.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0;
}

QString folderRefusal(const QString& folder, const char* text)
{
    return translated(QString::fromUtf8(text)).arg(QDir::toNativeSeparators(folder));
}

} // namespace

bool othersFolder(const QString& folder, QString* why)
{
    struct stat st {};
    // stat follows links, so a link to another user's folder counts as theirs. A path that cannot
    // be stat'ed answers false.
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || st.st_uid == ::geteuid())
        return false;
    if (why)
        *why = folderRefusal(folder, "Mapa %1 pripada drugom korisniku.");
    return true;
}

bool ownFolder(const QString& folder, QString* why)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    const auto refuse = [&](const char* text, int code) {
        if (why)
            *why = folderRefusal(folder, text);
        // errno is set after the text is built, so calls made while translating cannot overwrite
        // it.
        errno = code;
        return false;
    };
    // A missing folder passes because it can still be made. Any other stat failure fails and keeps
    // stat's errno.
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return refuse("Pod imenom %1 nije mapa.", ENOTDIR);
    // Another user's folder under the user's data: what it holds is theirs to plant or take.
    if (othersFolder(folder))
        return refuse("Mapa %1 pripada drugom korisniku.", EPERM);
    // Group and other write bits are removed and the rest kept, so 0777 becomes 0755.
    if ((st.st_mode & 022) != 0 && ::chmod(name.constData(), st.st_mode & 07755) != 0)
        return refuse("U mapu %1 mogu pisati i drugi korisnici.", EPERM);
    return true;
}

bool makePrivateFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir())
        return ownFolder(path) && (isPrivateFolder(path) || setPrivateMode(path));
    // Each folder made here is private from its first moment that counts: before anything
    // is written into it.
    const QString parent = QFileInfo(path).path();
    // Missing parents are made first, each one private. The parent equals the path only at the
    // root, which ends the recursion. Parents that already exist are not checked.
    if (parent != path && !QFileInfo(parent).isDir() && !makePrivateFolder(parent))
        return false;
    // When mkdir fails but a folder is there, it must pass ownFolder before it is made private.
    return (QDir().mkdir(path) || (QFileInfo(path).isDir() && ownFolder(path))) && setPrivateMode(path);
}

bool makeMissingPrivateFolders(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // Folders that already exist are left as they are; only folders made here are set.
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makeMissingPrivateFolders(parent))
        return false;
    // Made 0700 from its first moment, whatever the umask.
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 ? setPrivateMode(path) : (errno == EEXIST && QFileInfo(path).isDir());
}

bool makePrivate(const QString& path) { return setPrivateMode(path); }

bool keepFromOthers(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0)
        return true;
    // Group and other bits are cleared while owner and special bits are kept, so 0644 becomes
    // 0600.
    return ::chmod(name.constData(), st.st_mode & 07700) == 0;
}

void makePrivateTree(const QString& folder)
{
    // A link to a folder is not walked. The iterator is given no FollowSymlinks, so it does not
    // descend through links inside either, and setPrivateMode leaves links alone.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return;
    setPrivateMode(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        setPrivateMode(it.next());
}

void makeDataFolderPrivate(const QString& dataFolder)
{
    for (const char* name : {"Email", "Excel"}) {
        const QString folder = joinPath(dataFolder, QString::fromLatin1(name));
        // Only a subfolder whose top is not already private is walked, so a private top with open
        // contents stays as it is.
        if (QFileInfo(folder).isDir() && !isPrivateFolder(folder))
            makePrivateTree(folder);
    }
    // Covers the HtmlFile_*.html files lying directly in the data folder, hidden ones included.
    for (const QString& temp : QDir(dataFolder).entryList({QStringLiteral("HtmlFile_*.html")}, QDir::Files | QDir::Hidden))
        setPrivateMode(joinPath(dataFolder, temp));
}

} // namespace vrt
