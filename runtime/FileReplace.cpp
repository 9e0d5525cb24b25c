#include "runtime/FileReplace.h"

#include <algorithm>
#include <vector>
#include "runtime/PrivateFiles.h"
#include "runtime/RegionalTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrt {

namespace {

std::mutex g_callLock;
FileWriteCall& writeCall()
{
    static FileWriteCall call;
    return call;
}

ssize_t writeSome(int fd, const void* data, size_t size)
{
    FileWriteCall call;
    {
        std::lock_guard<std::mutex> lock(g_callLock);
        call = writeCall();
    }
    return call ? call(fd, data, size) : ::write(fd, data, size);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

FileSyncCall& syncCall()
{
    static FileSyncCall call;
    return call;
}

int syncFileSystem(int fd)
{
    FileSyncCall call;
    {
        std::lock_guard<std::mutex> lock(g_callLock);
        call = syncCall();
    }
    if (call)
        return call(fd);
    return ::syncfs(fd) != 0 ? errno : 0;
}

// The part of a target's name its temporary file carries: the temporary name adds 13 bytes at
// most ("." "." 7 digits ".tmp"), so a long name is cut, at a whole character, to keep the
// temporary name within a file name's limit.
QString tempNamePart(const QString& fileName)
{
    constexpr qsizetype kAdded = 13;
    QString name = fileName;
    while (!name.isEmpty() && native(name).size() + kAdded > NAME_MAX)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    return name;
}

} // namespace

FileWriteCall setFileWriteCall(FileWriteCall call)
{
    std::lock_guard<std::mutex> lock(g_callLock);
    std::swap(writeCall(), call);
    return call;
}

FileSyncCall setFileSyncCall(FileSyncCall call)
{
    std::lock_guard<std::mutex> lock(g_callLock);
    std::swap(syncCall(), call);
    return call;
}

QString fileErrorText(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return translated(QStringLiteral("Na disku nema dovoljno mjesta."));
    case EACCES:
    case EPERM:
        return translated(QStringLiteral("Nema dozvole za pisanje."));
    case EROFS:
        return translated(QStringLiteral("Disk je samo za čitanje."));
    case EFBIG:
        return translated(QStringLiteral("Datoteka je prevelika."));
    case ENOENT:
    case ENOTDIR:
        return translated(QStringLiteral("Mapa ne postoji."));
    case EISDIR:
        return translated(QStringLiteral("Pod tim imenom je mapa."));
    case EIO:
        return translated(QStringLiteral("Greška uređaja pri pisanju."));
    default:
        return translated(QStringLiteral("Greška pri pisanju (%1).")).arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

QString notSavedText(const QString& path, const QString& reason)
{
    return translated(QStringLiteral("Datoteka %1 nije spremljena: %2")).arg(QFileInfo(path).fileName(), reason);
}

const QLatin1String StagingFolderName(".partial");

QString stagingFolder(const QString& folder)
{
    const QString staging = folder + QLatin1Char('/') + StagingFolderName;
    struct stat st {};
    // A link is not followed: the temporary file has to lie on the target's own file system.
    return ::lstat(native(staging).constData(), &st) == 0 && S_ISDIR(st.st_mode) ? staging : folder;
}

FileReplacer::FileReplacer(QString path) : m_path(std::move(path)) {}

FileReplacer::~FileReplacer() { discard(); }

bool FileReplacer::fail(int code)
{
    m_errno = code ? code : EIO;
    m_error = fileErrorText(m_errno);
    discard();
    return false;
}

bool FileReplacer::refuse(const QString& why)
{
    discard();
    m_errno = EACCES;
    m_error = why;
    return false;
}

bool mayReplace(const QString& path, const ReplaceRules& rules, QString* why)
{
    if (rules.refuseReadOnly && isMarkedReadOnly(path, why))
        return false;
    if (rules.readAs && !rules.readAs->unchanged(path, why))
        return false;
    return !rules.mayReplace || rules.mayReplace(why);
}

bool FileReplacer::mayReplace()
{
    QString why;
    return vrt::mayReplace(m_path, m_rules, &why) || refuse(why);
}

bool FileReplacer::open(mode_t mode)
{
    discard();
    m_errno = 0;
    m_error.clear();
    const QFileInfo info(m_path);
    if (info.isDir() && !info.isSymLink())
        return fail(EISDIR);
    if (!mayReplace())
        return false;
    if (m_rules.makeFolders && !makeMissingPrivateFolders(info.absolutePath()))
        return fail(errno);
    // The existing file's permission carries over, never wider than asked; a link's target is
    // not ours to copy.
    struct stat st {};
    if (::lstat(native(m_path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777 & ~(0066 & ~mode);
    else
        mode &= 0666;
    // The shared generator: a random device opened for each file costs more than the write.
    QRandomGenerator& random = *QRandomGenerator::global();
    const QString stem = stagingFolder(info.absolutePath()) + QStringLiteral("/.") + tempNamePart(info.fileName()) + QStringLiteral(".");
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_temp = stem + QString::number(random.generate(), 36) + QStringLiteral(".tmp");
        m_fd = ::open(native(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (m_fd >= 0)
            break;
        if (errno != EEXIST) {
            m_temp.clear();
            return fail(errno);
        }
    }
    if (m_fd < 0) {
        m_temp.clear();
        return fail(EEXIST);
    }
    // Held until the temporary file has its final name: a start-up that finds such a file
    // unheld knows that the process writing it is gone.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    // The umask applies to a new file only; an existing file's mode is kept exactly.
    if (S_ISREG(st.st_mode))
        ::fchmod(m_fd, mode);
    return true;
}

bool FileReplacer::write(const char* data, qint64 size)
{
    if (m_fd < 0)
        return m_errno ? false : fail(EBADF);
    while (size > 0) {
        const ssize_t n = writeSome(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

bool FileReplacer::commit()
{
    if (m_fd < 0)
        return m_errno ? false : fail(EBADF);
    // A delayed write error shows at the sync or the close, never later.
    if (!m_syncLater && ::fsync(m_fd) != 0 && errno != EINVAL)
        return fail(errno);
    // Written out from now on, so that the later sync finds little left to wait for.
    if (m_syncLater)
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    // The lock stays with a second descriptor until the rename, past the checked close.
    struct Held {
        int fd;
        ~Held()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } held{::fcntl(m_fd, F_DUPFD_CLOEXEC, 0)};
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        m_fd = -1;
        return fail(errno);
    }
    // Asked again as the last step: another program may have written the file meanwhile.
    if (!mayReplace())
        return false;
    if (::rename(native(m_temp).constData(), native(m_path).constData()) != 0)
        return fail(errno);
    m_temp.clear();
    // The rename itself is kept across a power cut only once the folder is synced.
    if (!m_syncLater)
        if (const int dir = ::open(native(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    return true;
}

int syncFiles(const QStringList& paths)
{
    // One sync of each file system they lie on writes them all out with their folders, far
    // cheaper than a sync of each file.
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    std::vector<dev_t> synced;
    for (const QString& folder : folders) {
        const int dir = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return errno;
        struct stat st {};
        int failed = ::fstat(dir, &st) != 0 ? errno : 0;
        if (!failed && std::find(synced.begin(), synced.end(), st.st_dev) == synced.end()) {
            failed = syncFileSystem(dir);
            synced.push_back(st.st_dev);
        }
        ::close(dir);
        if (failed)
            return failed;
    }
    return 0;
}

void FileReplacer::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(native(m_temp).constData());
        m_temp.clear();
    }
}

bool isReplacingTempName(const QString& name, QString* target)
{
    // "." + the target's name + "." + a number in base 36 + ".tmp", as open() makes them.
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".tmp")))
        return false;
    const QString middle = name.mid(1, name.size() - 5);
    const qsizetype dot = middle.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == middle.size() - 1)
        return false;
    const QStringView number = QStringView(middle).mid(dot + 1);
    for (const QChar c : number)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return false;
    // The number is a 32-bit one.
    if (number.size() > 7 || number.toULongLong(nullptr, 36) > 0xFFFFFFFFull)
        return false;
    if (target)
        *target = middle.left(dot);
    return true;
}

bool removeAbandonedTemp(const QString& path)
{
    const QByteArray name = native(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat held {}, named {};
    // Unheld, a regular file, and still the one under that name.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)
        && ::lstat(name.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

bool replaceFile(const QString& path, const QByteArray& data, QString* error, mode_t mode)
{
    return replaceFile(path, data, ReplaceRules{}, error, mode);
}

bool replaceFile(const QString& path, const QByteArray& data, ReplaceRules rules, QString* error, mode_t mode)
{
    FileReplacer out(path);
    out.setRules(std::move(rules));
    if (out.open(mode) && out.write(data) && out.commit())
        return true;
    if (error)
        *error = out.errorString();
    return false;
}

bool appendWhole(int fd, const QByteArray& data, QString* error)
{
    const off_t start = ::lseek(fd, 0, SEEK_END);
    int code = start < 0 ? errno : 0;
    const char* at = data.constData();
    qint64 left = data.size();
    while (code == 0 && left > 0) {
        const ssize_t n = writeSome(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            code = n < 0 ? errno : ENOSPC;
            break;
        }
        at += n;
        left -= n;
    }
    if (code == 0)
        return true;
    if (start >= 0) {
        // What did fit goes again: the file ends where it ended.
        while (::ftruncate(fd, start) != 0 && errno == EINTR) {
        }
        ::lseek(fd, start, SEEK_SET);
    }
    if (error)
        *error = fileErrorText(code);
    return false;
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool openRegularFile(QFile& file)
{
    const QByteArray name = native(file.fileName());
    struct stat st {};
    // Looked at before it is opened: opening a FIFO, even without waiting, shows its writer a
    // reader.
    if (!isRegularFile(file.fileName()))
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Swapped for something else since the look: still never read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool replaceWithCopy(const QString& from, const QString& to, QString* error, mode_t mode, ReplaceRules rules)
{
    QFile in(from);
    if (!openRegularFile(in)) {
        if (error)
            *error = translated(QStringLiteral("Datoteka se ne može pročitati."));
        return false;
    }
    FileReplacer out(to);
    out.setRules(std::move(rules));
    if (!out.open(mode)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0) {
            if (error)
                *error = translated(QStringLiteral("Datoteka se ne može pročitati."));
            return false;
        }
        if (n == 0)
            break;
        if (!out.write(chunk.constData(), n)) {
            if (error)
                *error = out.errorString();
            return false;
        }
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

bool replaceThroughFile(const QString& to, const std::function<bool(const QString& staged)>& write, QString* error, mode_t mode,
                        ReplaceRules rules)
{
    const QTemporaryDir folder; // 0700
    const QString staged = folder.filePath(QStringLiteral("staged"));
    if (!folder.isValid() || !write(staged) || !isRegularFile(staged)) {
        if (error)
            *error = fileErrorText(folder.isValid() ? EIO : errno);
        return false;
    }
    return replaceWithCopy(staged, to, error, mode, std::move(rules));
}

bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray a = native(from), b = native(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // File systems without the flag: a hard link refuses an existing name just the same, and
    // the old name is let go only once the new one stands.
    if (::link(a.constData(), b.constData()) != 0)
        return false;
    if (::unlink(a.constData()) != 0) {
        const int error = errno;
        ::unlink(b.constData());
        errno = error;
        return false;
    }
    return true;
}

} // namespace vrt
