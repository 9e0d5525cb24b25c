#include "services/DosFile.h"

#include "runtime/CallOut.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/FileReplace.h"
#include "runtime/FileStamp.h"
#include "runtime/RegionalTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// How an open shares its file with the other opens, in this process and in others of the
// user: each open holds a shared lock on a byte of the file's lock file for each access it has
// and each it denies, and is refused while another open denies its access or has what it
// denies. The bytes are checked and taken under a short exclusive lock of a gate byte, so two
// opens never both pass. The lock file (the file itself may be open for reading or writing
// only, which takes only one kind of lock) is named by the file's device and inode in one
// folder of the user's, whatever runtime or temporary folder a process is given, and the last
// open to let go removes it.
namespace share {

constexpr off_t Gate = 0, Reading = 1, Writing = 2, DenyRead = 3, DenyWrite = 4;
constexpr off_t Places[] = {Reading, Writing, DenyRead, DenyWrite};

// The lock file's name for the file open on `fd`; empty with errno set.
QByteArray nameOf(int fd)
{
    struct stat file{};
    if (::fstat(fd, &file) != 0)
        return {};
    const QByteArray folder = "/tmp/velmora-share-" + QByteArray::number(::getuid());
    ::mkdir(folder.constData(), 0700);
    struct stat held{};
    if (::lstat(folder.constData(), &held) != 0 || !S_ISDIR(held.st_mode) || held.st_uid != ::getuid() ||
        (held.st_mode & 077) != 0) {
        errno = EACCES;
        return {};
    }
    return folder + '/' + QByteArray::number(quint64(file.st_dev)) + '-' + QByteArray::number(quint64(file.st_ino));
}

bool lockByte(int fd, off_t at, short type)
{
    struct flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// Another open holds a lock on the byte.
bool held(int fd, off_t at)
{
    struct flock l{};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

// The gate is held only while the bytes are looked at (a process that dies lets it go): it
// is waited for a second at most.
bool takeGate(int fd)
{
    for (int tries = 0; !lockByte(fd, Gate, F_WRLCK); ++tries) {
        if (tries == 1000 || (errno != EAGAIN && errno != EACCES))
            return false;
        ::usleep(1000);
    }
    return true;
}

// The name still stands for the lock file open on `fd` (a last open may have removed it).
bool named(int fd, const QByteArray& name)
{
    struct stat open{}, now{};
    return ::fstat(fd, &open) == 0 && ::lstat(name.constData(), &now) == 0 && open.st_dev == now.st_dev && open.st_ino == now.st_ino;
}

// The lock file `name`, opened (made when missing) with the gate held: its descriptor, or -1
// with errno set.
int openThroughGate(const QByteArray& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return -1;
        if (!takeGate(fd)) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (named(fd, name))
            return fd;
        ::close(fd); // removed meanwhile: the next open makes it anew
    }
    errno = EAGAIN;
    return -1;
}

// Takes the open's place beside the others: the lock file's descriptor, which holds it, or -1
// (errno EACCES when they exclude it).
int take(const QByteArray& name, bool read, bool write, bool denyRead, bool denyWrite)
{
    const int fd = openThroughGate(name);
    if (fd < 0)
        return -1;
    const bool refused = (read && held(fd, DenyRead)) || (write && held(fd, DenyWrite)) ||
                         (denyRead && held(fd, Reading)) || (denyWrite && held(fd, Writing));
    bool ok = !refused;
    const std::pair<bool, off_t> bytes[] = {{read, Reading}, {write, Writing}, {denyRead, DenyRead}, {denyWrite, DenyWrite}};
    for (const auto& [wanted, at] : bytes)
        ok = ok && (!wanted || lockByte(fd, at, F_RDLCK));
    const int error = errno;
    lockByte(fd, Gate, F_UNLCK);
    if (!ok) {
        ::close(fd);
        errno = refused ? EACCES : error;
        return -1;
    }
    return fd;
}

// Another open of the file at `path` shares it with no writer: it may not be replaced either.
bool deniesWriting(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray name = nameOf(fd);
    ::close(fd);
    const int lock = name.isEmpty() ? -1 : ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (lock < 0)
        return false;
    const bool denied = held(lock, DenyWrite);
    ::close(lock);
    return denied;
}

// Runs `step` (a rename or removal of the file at `path`, which answers 0 or an errno) unless
// an open of this class holds the file: no open shares its file with a rename or a removal.
// The look and the step are one, under the gate every open passes; an open that had the file
// before the step looks again once it is through the gate (`DOSOPEN`). A missing file is left
// to the step, which says so.
int unlessHeld(const QByteArray& path, const std::function<int()>& step)
{
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return step();
    const QByteArray name = nameOf(fd);
    const int nameError = errno;
    ::close(fd);
    if (name.isEmpty())
        return nameError;
    const int lock = openThroughGate(name);
    if (lock < 0)
        return errno;
    bool used = false;
    for (const off_t at : Places)
        used = used || held(lock, at);
    const int result = used ? EBUSY : step();
    // The lock file was made for the look alone when no open holds it.
    if (!used)
        ::unlink(name.constData());
    ::close(lock);
    return result;
}

// Lets go of the open's place; the last open removes the lock file.
void release(int fd, const QByteArray& name)
{
    for (const off_t at : Places)
        lockByte(fd, at, F_UNLCK);
    if (takeGate(fd)) {
        bool used = false;
        for (const off_t at : Places)
            used = used || held(fd, at);
        if (!used && named(fd, name))
            ::unlink(name.constData());
    }
    ::close(fd);
}

} // namespace share

QString assertCaption() { return QStringLiteral("Assert DOSFM"); }

// A runtime date and time pair to seconds and nanoseconds since the epoch, local time.
std::optional<timespec> toTimespec(const DOSFMTYPE::DateTime& dt)
{
    const QDate date = vrt::dateFromDay(dt.date);
    if (!date.isValid())
        return std::nullopt;
    const std::int64_t hundredths = dt.time > 0 ? dt.time - 1 : 0;
    if (hundredths >= 8640000)
        return std::nullopt;
    const QDateTime local(date, QTime(0, 0), Qt::LocalTime);
    timespec ts{};
    ts.tv_sec = local.toSecsSinceEpoch() + hundredths / 100;
    ts.tv_nsec = long(hundredths % 100) * 10000000L;
    return ts;
}

DOSFMTYPE::DateTime fromTimespec(std::int64_t seconds, long nanoseconds)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    DOSFMTYPE::DateTime dt;
    dt.date = vrt::dayFromDate(local.date());
    const QTime t = local.time();
    dt.time = ((t.hour() * 60 + t.minute()) * 60 + t.second()) * 100 + int(nanoseconds / 10000000L) + 1;
    return dt;
}

// Writes all of `count` bytes, going on after short writes; the bytes written in `done`.
bool writeAll(int fd, const char* data, std::int64_t count, std::int64_t& done)
{
    done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, data + done, std::size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

bool readAll(int fd, char* data, std::int64_t count, std::int64_t& done)
{
    done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, data + done, std::size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        done += n;
    }
    return true;
}

// Opens `path` with `flags` (O_CREAT among them) when it names a regular file or nothing: a
// FIFO, a device or a socket under the name is never opened, so nothing holds the caller in
// open() or read(). -1 with errno; `notAFile` set when something else has the name.
int openRegularOrNew(const QByteArray& path, int flags, bool* notAFile)
{
    const auto refuse = [&](int fd, mode_t mode) {
        if (fd >= 0)
            ::close(fd);
        *notAFile = !S_ISDIR(mode);
        errno = S_ISDIR(mode) ? EISDIR : ENXIO;
        return -1;
    };
    struct stat st{};
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return refuse(-1, st.st_mode);
    // Without waiting, and looked at again: something else may have taken the name since.
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse(fd, st.st_mode);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

void DOSFMTYPE::INIT()
{
    if (isOpen())
        DOSCLOSE();
    FILENAME.clear();
    EXISTS = 0;
    FILESIZE = 0;
    BYTESREMAIN = 0;
    HGLOBAL.reset();
    BUFSIZE = 0;
    ERRORSTR.clear();
    APIERRORCODE = 0;
    DEBUG = 1;
    OPENMODE = 66;
}

void DOSFMTYPE::KILL() { DOSCLOSE(); }

void DOSFMTYPE::TAKEERROR(const QString& message, int error)
{
    QString text = message;
    if (error != 0) {
        QString system;
        FORMATERRMSG(system, error, 80);
        text += QLatin1Char(' ') + system;
    }
    ERRORSTR = text.left(256);
    // The last step: a caller that goes on after it checks this object's life itself.
    if (DEBUG)
        CallOut(m_life).survives([&] { vrt::message(message, QStringLiteral("File Error"), vrt::Icon::Information, vrt::BUTTON_OK); });
}

std::uint8_t DOSFMTYPE::unopened(const QString& text)
{
    if (DEBUG)
        CallOut(m_life).survives([&] { vrt::message(text, assertCaption()); });
    return 1;
}

std::uint8_t DOSFMTYPE::ioFailed(int error)
{
    APIERRORCODE = error;
    TAKEERROR(QStringLiteral("Error reading file: ") + FILENAME, error);
    return 1;
}

std::uint8_t DOSFMTYPE::FORMATERRMSG(QString& out, int error, int size)
{
    char buffer[256] = {};
    const char* text = strerror_r(error, buffer, sizeof buffer);
    out = QString::fromLocal8Bit(text).left(std::max(size, 0));
    return out.isEmpty() ? 3 : 0;
}

std::uint8_t DOSFMTYPE::SETDOSFILENAME(const QString& name)
{
    QString clipped = name;
    while (clipped.endsWith(QLatin1Char(' ')))
        clipped.chop(1);
    if (!clipped.isEmpty() && !clipped.contains(QLatin1Char('/')) && !clipped.contains(QLatin1Char('\\'))
        && !clipped.contains(QLatin1Char(':')))
        clipped = QDir::currentPath() + QLatin1Char('/') + clipped;
    FILENAME = clipped;
    HFILE = -1;
    EXISTS = (!clipped.isEmpty() && QFileInfo::exists(clipped)) ? 1 : 0;
    return EXISTS;
}

std::uint8_t DOSFMTYPE::DOSOPEN(std::uint8_t randomAccess, std::uint8_t, std::uint8_t)
{
    // Temporary and hidden attributes have no counterpart here and are ignored.
    int flags = O_CREAT | O_CLOEXEC;
    switch (OPENMODE & 3) {
    case 1: flags |= O_WRONLY; break;
    case 2: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    // Sharing codes 0x00 and 0x40 share all, 0x20 lets others read only, 0x30 lets others
    // write only; every other code (0x10, 0x50, 0x60, 0x70) shares nothing, and holds the
    // whole-file lock besides for tools that look for that.
    const int sharing = OPENMODE & 0x70;
    const bool shareAll = sharing == 0x00 || sharing == 0x40;
    const bool exclusive = !shareAll && sharing != 0x20 && sharing != 0x30;
    const bool reads = (OPENMODE & 3) != 1, writes = (OPENMODE & 3) == 1 || (OPENMODE & 3) == 2;
    const QByteArray path = native(FILENAME);
    int fd = -1, shareLock = -1, error = FILENAME.isEmpty() ? ENOENT : 0;
    QByteArray shareName;
    bool notAFile = false;
    // A file renamed or removed while this open waited at the sharing gate is let go and the
    // name opened again: the open holds what the name stands for once it is through.
    for (int attempt = 0; error == 0 && shareLock < 0; ++attempt) {
        if (attempt == 100) {
            error = EAGAIN;
            break;
        }
        fd = openRegularOrNew(path, flags, &notAFile);
        if (fd < 0) {
            error = errno;
            break;
        }
        if (exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            ::close(std::exchange(fd, -1));
            break;
        }
        shareName = share::nameOf(fd);
        shareLock = shareName.isEmpty() ? -1
                                         : share::take(shareName, reads, writes, !shareAll && sharing != 0x20, !shareAll && sharing != 0x30);
        if (shareLock < 0) {
            error = errno;
            ::close(std::exchange(fd, -1));
            break;
        }
        struct stat open{}, now{};
        if (::fstat(fd, &open) != 0 || ::stat(path.constData(), &now) != 0 || open.st_dev != now.st_dev || open.st_ino != now.st_ino) {
            share::release(std::exchange(shareLock, -1), shareName);
            ::close(std::exchange(fd, -1));
        }
    }
    if (error != 0) {
        APIERRORCODE = error;
        HFILE = -1;
        FILESIZE = 0;
        BYTESREMAIN = 0;
        const QString message = QStringLiteral("Error Opening File: ") + FILENAME;
        if (notAFile) {
            CallOut life(m_life);
            TAKEERROR(message, 0);
            if (life.alive())
                ERRORSTR = (message + QLatin1Char(' ') + vrt::translated(QStringLiteral("Nije obična datoteka (cijev, utičnica ili uređaj)."))).left(256);
        } else {
            TAKEERROR(message, error);
        }
        return 1;
    }
    HFILE = fd;
    if (m_shareLock >= 0)
        share::release(m_shareLock, m_shareName);
    m_shareLock = shareLock;
    m_shareName = shareName;
    ::posix_fadvise(fd, 0, 0, randomAccess ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    DOSFILESIZE();
    return 0;
}

// What a replacement of FILENAME keeps to, at its open and again at its rename: never a file
// marked read-only (this class's DOSSETREADONLY included), nor one another open holds
// without sharing it with writers.
vrt::ReplaceRules DOSFMTYPE::replaceRules() const
{
    vrt::ReplaceRules rules;
    const QByteArray name = native(FILENAME);
    rules.mayReplace = [name](QString* why) {
        if (!share::deniesWriting(name))
            return true;
        *why = vrt::translated(QStringLiteral("Datoteku drži drugi program."));
        return false;
    };
    return rules;
}

bool DOSFMTYPE::mayReplaceFile(const QString& message)
{
    QString why;
    if (vrt::mayReplace(FILENAME, replaceRules(), &why))
        return true;
    APIERRORCODE = EACCES;
    TAKEERROR(message + FILENAME + QStringLiteral(": ") + why, EACCES);
    return false;
}

std::uint8_t DOSFMTYPE::DOSOPENREPLACE()
{
    DOSCLOSE();
    if (!FILENAME.isEmpty() && !mayReplaceFile(QStringLiteral("Error Opening File: ")))
        return 1;
    const QFileInfo target(FILENAME);
    QByteArray pattern = native(target.absolutePath() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    const int fd = FILENAME.isEmpty() ? -1 : ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        APIERRORCODE = FILENAME.isEmpty() ? ENOENT : errno;
        TAKEERROR(QStringLiteral("Error Opening File: ") + FILENAME, APIERRORCODE);
        return 1;
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat old{};
    if (::stat(native(FILENAME).constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    HFILE = fd;
    m_staging = QFile::decodeName(pattern);
    FILESIZE = 0;
    BYTESREMAIN = 0;
    return 0;
}

std::uint8_t DOSFMTYPE::DOSCOMMIT()
{
    if (!isOpen() || m_staging.isEmpty())
        return unopened(QStringLiteral("Attempt to Write an unopened file."));
    int error = 0;
    if (::fsync(HFILE) != 0)
        error = errno;
    if (::close(HFILE) != 0 && error == 0)
        error = errno;
    HFILE = -1;
    // Asked again at the last step: the file may have been marked or opened meanwhile.
    // The refusal's box may end this object: the half-written file is removed all the same.
    if (const QString staging = m_staging; error == 0) {
        CallOut life(m_life);
        if (!mayReplaceFile(QStringLiteral("Error writing file: "))) {
            ::unlink(native(staging).constData());
            if (life.alive())
                m_staging.clear();
            return 1;
        }
    }
    if (error == 0 && ::rename(native(m_staging).constData(), native(FILENAME).constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(native(m_staging).constData());
    m_staging.clear();
    if (error != 0)
        return ioFailed(error);
    EXISTS = 1;
    return 0;
}

void DOSFMTYPE::closeDescriptor()
{
    APIERRORCODE = 0;
    if (isOpen() && ::close(HFILE) != 0)
        APIERRORCODE = errno;
    HFILE = -1;
    if (m_shareLock >= 0)
        share::release(std::exchange(m_shareLock, -1), m_shareName);
}

void DOSFMTYPE::DOSCLOSE()
{
    closeDescriptor();
    if (!m_staging.isEmpty()) {
        ::unlink(native(m_staging).constData());
        m_staging.clear();
    }
}

std::int64_t DOSFMTYPE::DOSFILESIZE()
{
    struct stat st{};
    FILESIZE = (isOpen() && ::fstat(HFILE, &st) == 0) ? std::int64_t(st.st_size) : 0;
    const auto pos = isOpen() ? position() : std::nullopt;
    BYTESREMAIN = std::max<std::int64_t>(FILESIZE - pos.value_or(0), 0);
    return FILESIZE;
}

std::optional<std::int64_t> DOSFMTYPE::position()
{
    const off_t p = ::lseek(HFILE, 0, SEEK_CUR);
    if (p < 0)
        return std::nullopt;
    return std::int64_t(p);
}

std::uint8_t DOSFMTYPE::DOSWRITE(const void* buffer, std::int64_t count, std::uint64_t* written)
{
    if (written)
        *written = 0;
    if (!isOpen())
        return unopened(QStringLiteral("Attempt to Write an unopened file."));
    if (count < 0 || (count > 0 && !buffer))
        return ioFailed(EINVAL);
    std::int64_t done = 0;
    const bool ok = writeAll(HFILE, static_cast<const char*>(buffer), count, done);
    const int error = errno;
    if (written)
        *written = std::uint64_t(done);
    if (const auto p = position(); p && *p > FILESIZE)
        FILESIZE = *p;
    if (const auto p = position())
        BYTESREMAIN = std::max<std::int64_t>(FILESIZE - *p, 0);
    return ok ? 0 : ioFailed(error);
}

std::uint8_t DOSFMTYPE::DOSREAD(void* buffer, std::int64_t count, std::uint64_t* read)
{
    if (read)
        *read = 0;
    if (!isOpen())
        return unopened(QStringLiteral("Attempt to read unopened file."));
    count = std::clamp<std::int64_t>(count, 0, BYTESREMAIN);
    if (count > 0 && !buffer)
        return ioFailed(EINVAL);
    std::int64_t done = 0;
    const bool ok = readAll(HFILE, static_cast<char*>(buffer), count, done);
    const int error = errno;
    BYTESREMAIN -= done;
    if (read)
        *read = std::uint64_t(done);
    return ok ? 0 : ioFailed(error);
}

std::uint8_t DOSFMTYPE::seekTo(std::int64_t target)
{
    target = std::clamp<std::int64_t>(target, 0, FILESIZE);
    if (::lseek(HFILE, off_t(target), SEEK_SET) < 0)
        return ioFailed(errno);
    BYTESREMAIN = FILESIZE - target;
    return 0;
}

std::uint8_t DOSFMTYPE::DOSSEEKFROMSTART(std::int64_t offset)
{
    if (!isOpen())
        return unopened(QStringLiteral("Attempt to Seek unopened file."));
    return seekTo(offset);
}

std::uint8_t DOSFMTYPE::DOSSEEKFROMSTARTEX(std::uint64_t offset)
{
    return DOSSEEKFROMSTART(std::int64_t(std::min<std::uint64_t>(offset, std::uint64_t(INT64_MAX))));
}

std::uint8_t DOSFMTYPE::DOSSEEKFROMCURRENTPOS(std::int64_t distance)
{
    if (!isOpen())
        return unopened(QStringLiteral("Attempt to Seek unopened file."));
    const auto p = position();
    if (!p)
        return ioFailed(errno);
    // Never past either end, so the bytes remaining stay within the file.
    return seekTo(*p + distance);
}

std::uint8_t DOSFMTYPE::DOSSEEKFROMEND(std::int64_t distance)
{
    if (!isOpen())
        return unopened(QStringLiteral("Attempt to Seek unopened file."));
    return seekTo(FILESIZE - std::max<std::int64_t>(distance, 0));
}

std::uint8_t DOSFMTYPE::GETFILEPOSITION(std::int64_t& out)
{
    if (!isOpen())
        return unopened(QStringLiteral("Attempt to Seek unopened file."));
    const auto p = position();
    if (!p)
        return ioFailed(errno);
    out = *p;
    return 0;
}

std::uint8_t DOSFMTYPE::SETENDOFFILE()
{
    std::int64_t p = 0;
    if (GETFILEPOSITION(p) != 0)
        return 1;
    if (::ftruncate(HFILE, off_t(p)) != 0)
        return ioFailed(errno);
    FILESIZE = p;
    BYTESREMAIN = 0;
    return 0;
}

std::uint8_t DOSFMTYPE::TRUNCATEBEFORE(std::int64_t blockSize)
{
    if (!isOpen())
        return unopened(QStringLiteral("Attempt to Seek unopened file."));
    blockSize = std::clamp<std::int64_t>(blockSize, 512, std::int64_t(1) << 24);
    std::vector<char> block;
    try {
        block.resize(std::size_t(blockSize));
    } catch (const std::bad_alloc&) {
        TAKEERROR(QStringLiteral("out of memory"), ENOMEM);
        return 1;
    }
    const auto p = position();
    if (!p) {
        APIERRORCODE = errno;
        TAKEERROR(QStringLiteral("Error reading the file position."), APIERRORCODE);
        return 1;
    }
    if (*p == 0)
        return 0;
    std::int64_t kept = 0;
    if (*p < FILESIZE) {
        for (std::int64_t from = *p; from < FILESIZE;) {
            const std::int64_t want = std::min(blockSize, FILESIZE - from);
            const ssize_t got = ::pread(HFILE, block.data(), std::size_t(want), off_t(from));
            if (got <= 0)
                return ioFailed(got < 0 ? errno : EIO);
            if (::pwrite(HFILE, block.data(), std::size_t(got), off_t(kept)) != got)
                return ioFailed(errno);
            from += got;
            kept += got;
        }
    }
    if (::ftruncate(HFILE, off_t(kept)) != 0) {
        APIERRORCODE = errno;
        TAKEERROR(*p < FILESIZE ? QStringLiteral("Error truncating the file after copying.")
                                : QStringLiteral("Error truncating the file."),
                  APIERRORCODE);
        return 1;
    }
    FILESIZE = kept;
    return seekTo(0);
}

std::uint8_t DOSFMTYPE::FINDINFILEFROMEND(const QByteArray& key, std::int64_t span, std::int64_t blockSize)
{
    if (!isOpen())
        return unopened(QStringLiteral("Attempt to Seek unopened file."));
    const auto fail = [&](const QString& text, int error = 0) {
        APIERRORCODE = error;
        TAKEERROR(text, error);
        return std::uint8_t(1);
    };
    if (span > FILESIZE || span < 0)
        return fail(QStringLiteral("Seek from end is greater then filesize or negative."));
    if (key.size() > FILESIZE || key.size() > span)
        return fail(QStringLiteral("Search key is longer than the portion of the file to search."));
    if (key.isEmpty())
        return fail(QStringLiteral("Search key cannot be zero length."));
    // Consecutive blocks overlap by the key's length less one, so a key across a block
    // boundary is found too.
    const std::int64_t step = std::clamp<std::int64_t>(blockSize, 1, std::int64_t(1) << 24);
    const std::int64_t window = step + key.size() - 1;
    QByteArray block;
    try {
        block.resize(window);
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("Out of memory allocating search buffer."), ENOMEM);
    }
    const std::int64_t start = FILESIZE - span;
    if (::lseek(HFILE, off_t(start), SEEK_SET) < 0)
        return fail(QStringLiteral("Error moving file point to search start location."), errno);
    for (std::int64_t at = start; at + key.size() <= FILESIZE; at += step) {
        const std::int64_t want = std::min(window, FILESIZE - at);
        const ssize_t got = ::pread(HFILE, block.data(), std::size_t(want), off_t(at));
        if (got < 0)
            return ioFailed(errno);
        const qsizetype found = QByteArrayView(block.constData(), got).indexOf(key);
        if (found >= 0) {
            if (::lseek(HFILE, off_t(at + found), SEEK_SET) < 0)
                return fail(QStringLiteral("Error setting file pointer for file truncation"), errno);
            BYTESREMAIN = FILESIZE - (at + found);
            return 0;
        }
    }
    seekTo(FILESIZE);
    return fail(QStringLiteral("Search key not found."));
}

// Neither a file marked read-only nor one another open holds is removed.
std::uint8_t DOSFMTYPE::DOSREMOVE()
{
    if (FILENAME.isEmpty())
        return unopened(QStringLiteral("Attempt to Remove unnamed file."));
    DOSCLOSE();
    const QByteArray name = native(FILENAME);
    QString why;
    const int error = share::unlessHeld(name, [&] {
        if (vrt::isMarkedReadOnly(FILENAME, &why))
            return EACCES;
        return ::unlink(name.constData()) == 0 ? 0 : errno;
    });
    struct stat st{};
    EXISTS = ::lstat(name.constData(), &st) == 0 ? 1 : 0;
    if (error != 0) {
        APIERRORCODE = error;
        if (why.isEmpty())
            FORMATERRMSG(why, error);
        ERRORSTR = (FILENAME + QStringLiteral(": ") + why).left(256);
        return 1;
    }
    return 0;
}

// A file that is there under the new name is never replaced, and a file another open holds
// keeps its name.
std::uint8_t DOSFMTYPE::DOSRENAME(const QString& newName)
{
    QString clipped = newName;
    while (clipped.endsWith(QLatin1Char(' ')))
        clipped.chop(1);
    if (isOpen() || clipped.isEmpty() || FILENAME.isEmpty()) {
        TAKEERROR(QStringLiteral("File Not open. Rename failed."), 0);
        return 1;
    }
    if (const int error = share::unlessHeld(native(FILENAME), [&] { return vrt::renameNoReplace(FILENAME, clipped) ? 0 : errno; }); error != 0)
        return ioFailed(error);
    FILENAME = clipped;
    return 0;
}

std::uint8_t DOSFMTYPE::setReadOnly(bool readOnly, const QString& unnamedText)
{
    if (FILENAME.isEmpty())
        return unopened(unnamedText);
    DOSCLOSE();
    struct stat st{};
    if (::stat(native(FILENAME).constData(), &st) != 0)
        return ioFailed(errno);
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    if (::chmod(native(FILENAME).constData(), mode & 07777) != 0)
        return ioFailed(errno);
    return 0;
}

std::uint8_t DOSFMTYPE::DOSSETREADONLY() { return setReadOnly(true, QStringLiteral("Attempt to set R/O unnamed file.")); }

std::uint8_t DOSFMTYPE::DOSSETREADWRITE() { return setReadOnly(false, QStringLiteral("Attempt to set R/w unnamed file.")); }

std::uint8_t DOSFMTYPE::DOSGETFILETIME(DateTime& created, DateTime* written, DateTime* accessed,
                                       const std::optional<QString>& file)
{
    if (file) {
        INIT();
        DEBUG = 0;
        OPENMODE = 64; // read, shared
        if (!SETDOSFILENAME(*file) || DOSOPEN() != 0)
            return 3;
    }
    if (!isOpen())
        return 3;
    struct statx sx{};
    if (::statx(HFILE, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        APIERRORCODE = errno;
        created = {};
        if (file)
            DOSCLOSE();
        return 1;
    }
    created = (sx.stx_mask & STATX_BTIME) ? fromTimespec(sx.stx_btime.tv_sec, long(sx.stx_btime.tv_nsec)) : DateTime{};
    if (written)
        *written = fromTimespec(sx.stx_mtime.tv_sec, long(sx.stx_mtime.tv_nsec));
    if (accessed)
        *accessed = fromTimespec(sx.stx_atime.tv_sec, long(sx.stx_atime.tv_nsec));
    if (file)
        DOSCLOSE();
    return 0;
}

std::uint8_t DOSFMTYPE::DOSSETFILETIME(std::optional<DateTime> created, std::optional<DateTime> written,
                                       std::optional<DateTime> accessed, const std::optional<QString>& file)
{
    if (file) {
        INIT();
        DEBUG = 0;
        if (!SETDOSFILENAME(*file) || DOSOPEN() != 0)
            return 3;
    }
    if (!isOpen())
        return 3;
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    std::uint8_t result = 0;
    // The file systems here keep a birth time that no call can change: asking for it fails
    // (the other times are still set) rather than pretending it was set.
    const bool creationAsked = created && created->date != 0;
    for (auto [pair, slot] : {std::pair{&accessed, 0}, std::pair{&written, 1}}) {
        if (!*pair || (*pair)->date == 0)
            continue;
        const auto ts = toTimespec(**pair);
        if (!ts)
            result = 3;
        else
            times[slot] = *ts;
    }
    if (result == 0 && ::futimens(HFILE, times) != 0) {
        APIERRORCODE = errno;
        result = 3;
    }
    if (result == 0 && creationAsked) {
        CallOut life(m_life);
        TAKEERROR(QStringLiteral("The creation time of a file cannot be set on this system."), 0);
        if (!life.alive())
            return 3;
        result = 3;
    }
    if (file)
        DOSCLOSE();
    return result;
}

std::uint8_t DOSFMTYPE::GETTEMPPATH(QString& out)
{
    std::error_code ec;
    const auto path = std::filesystem::temp_directory_path(ec);
    if (ec)
        return 3;
    out = QString::fromStdString(path.string());
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return 0;
}

std::uint8_t DOSFMTYPE::GETTEMPFILE(QString* out)
{
    QString folder;
    if (GETTEMPPATH(folder) != 0)
        return 1;
    QString name;
    const std::int32_t mode = OPENMODE;
    const std::uint8_t result = CREATETEMPFILEINFOLDER(folder, name, 0);
    OPENMODE = mode;
    if (out)
        *out = name;
    return result;
}

std::uint8_t DOSFMTYPE::CREATETEMPFILEINFOLDER(const QString& folder, QString& out, std::int32_t openMode)
{
    DOSCLOSE();
    QString dir = folder;
    while (dir.endsWith(QLatin1Char(' ')))
        dir.chop(1);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    QByteArray pattern = native(dir) + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        APIERRORCODE = errno;
        TAKEERROR(QStringLiteral("Error creating temporary file."), APIERRORCODE);
        return 1;
    }
    ::close(fd);
    out = QFile::decodeName(pattern);
    FILENAME = out;
    EXISTS = 1;
    if (openMode != 0) {
        OPENMODE = openMode;
        return DOSOPEN();
    }
    return 0;
}

std::uint8_t DOSFMTYPE::ALLOCHGLOBAL(std::int64_t size)
{
    if (size <= 0)
        return 3;
    try {
        HGLOBAL = std::make_unique<std::vector<std::uint8_t>>(std::size_t(size));
    } catch (const std::bad_alloc&) {
        HGLOBAL.reset();
        BUFSIZE = 0;
        DOSCLOSE();
        return 3;
    }
    BUFSIZE = size;
    return 0;
}

void DOSFMTYPE::FREEHGLOBAL()
{
    HGLOBAL.reset();
    BUFSIZE = 0;
}

void DOSFMTYPE::reportHglobal(const QString& message)
{
    ERRORSTR = message.left(256);
    if (DEBUG)
        CallOut(m_life).survives([&] { vrt::message(message); });
}

std::uint8_t DOSFMTYPE::ATTACHHGLOBAL(std::unique_ptr<std::vector<std::uint8_t>> block, std::int64_t size)
{
    FREEHGLOBAL();
    if (!block) {
        reportHglobal(QStringLiteral("Attach hglobal called with a 0 hglobal"));
        return 3;
    }
    if (size == 0)
        size = std::int64_t(block->size());
    if (size == 0) {
        reportHglobal(QStringLiteral("could not get size of the hglobal with global size"));
        return 3;
    }
    // A size larger than the block would let reads run past it.
    BUFSIZE = std::min<std::int64_t>(size, std::int64_t(block->size()));
    HGLOBAL = std::move(block);
    return 0;
}

std::uint8_t DOSFMTYPE::FILETOHGLOBAL(const QString& file, std::uint8_t keepOpen)
{
    if (isOpen())
        return 3;
    if (!SETDOSFILENAME(file) || DOSOPEN() != 0)
        return 3;
    if (FILESIZE == 0) {
        DOSCLOSE();
        return 5;
    }
    if (!HGLOBAL || std::int64_t(HGLOBAL->size()) < FILESIZE) {
        if (ALLOCHGLOBAL(FILESIZE) != 0)
            return 3;
    }
    BUFSIZE = FILESIZE;
    std::uint64_t read = 0;
    CallOut life(m_life); // a failed read may have been told in a box
    if (seekTo(0) != 0 || DOSREAD(HGLOBAL->data(), FILESIZE, &read) != 0 || std::int64_t(read) != FILESIZE) {
        if (life.alive())
            DOSCLOSE();
        return 3;
    }
    if (!keepOpen)
        DOSCLOSE();
    return 0;
}

std::uint8_t DOSFMTYPE::HGLOBALTOFILE(const QString& file, std::uint8_t overwrite, std::uint8_t freeAfter)
{
    DOSCLOSE();
    if (!HGLOBAL) {
        reportHglobal(QStringLiteral("no hglobal in hglobal to file."));
        return 3;
    }
    const std::int64_t size = BUFSIZE > 0 ? BUFSIZE : std::int64_t(HGLOBAL->size());
    if (size <= 0) {
        reportHglobal(QStringLiteral("could not get size of hglobal."));
        return 3;
    }
    if (SETDOSFILENAME(file) && !overwrite) {
        reportHglobal(QStringLiteral("parameter to overwrite is false and file exists."));
        return 3;
    }
    // The old file is replaced only once the new one is complete. A failed step may have been
    // told in a box already, whose time may have ended this object.
    CallOut life(m_life);
    if (DOSOPENREPLACE() != 0) {
        if (life.alive())
            reportHglobal(QStringLiteral("could not create the file: ") + FILENAME);
        return 3;
    }
    if (DOSWRITE(HGLOBAL->data(), size) != 0 || DOSCOMMIT() != 0) {
        if (!life.alive())
            return 3;
        DOSCLOSE();
        reportHglobal(QStringLiteral("doswrite failed."));
        return 3;
    }
    if (freeAfter)
        FREEHGLOBAL();
    return 0;
}

std::uint8_t DOSFMTYPE::WRITETOBLOB(const QByteArray& blob)
{
    if (!isOpen() || FILENAME.isEmpty())
        return unopened(QStringLiteral("Attempt to Write unopened or unnamed file."));
    if (blob.isEmpty())
        return 1;
    return DOSWRITE(blob.constData(), blob.size());
}

std::uint8_t DOSFMTYPE::READTOBLOB(QByteArray& blob)
{
    if (!isOpen() || FILENAME.isEmpty())
        return unopened(QStringLiteral("Attempt to Read unopened or unnamed file."));
    blob.clear();
    DOSFILESIZE();
    if (FILESIZE == 0)
        return 0;
    try {
        blob.resize(FILESIZE);
    } catch (const std::bad_alloc&) {
        blob.clear();
        return 1;
    }
    std::uint64_t read = 0;
    if (seekTo(0) != 0 || DOSREAD(blob.data(), FILESIZE, &read) != 0 || std::int64_t(read) != FILESIZE) {
        blob.resize(qsizetype(read));
        return 1;
    }
    return 0;
}

void DOSFMTYPE::DFM_MEMCPY(void* destination, const void* source, std::int64_t count)
{
    if (destination && source && count > 0)
        std::memmove(destination, source, std::size_t(count));
}

// ---------------------------------------------------------------------------------------

QString HEXDECTYPE::HEXCHR(int digit)
{
    static const char digits[] = "0123456789ABCDEF";
    return QString(QLatin1Char(digits[digit & 15]));
}

QString HEXDECTYPE::IDECTOHEX(std::uint32_t value) { return QString::number(value, 16).toUpper(); }

QString HEXDECTYPE::DECTOHEX(std::uint32_t value, int width)
{
    const QString digits = IDECTOHEX(value);
    return width == 0 ? digits : digits.rightJustified(width, QLatin1Char('0')) + QLatin1Char('H');
}

std::uint8_t HEXDECTYPE::ISHEX(const QString& text)
{
    QString clipped = text;
    while (clipped.endsWith(QLatin1Char(' ')))
        clipped.chop(1);
    for (const QChar c : clipped) {
        const bool digit = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!digit && c != QLatin1Char('H'))
            return 0;
    }
    return 1;
}

std::int32_t HEXDECTYPE::HEXTODEC(const QString& text)
{
    const QString upper = text.trimmed().toUpper();
    std::uint32_t value = 0;
    for (const QChar c : upper) {
        if (c == QLatin1Char('H'))
            continue;
        const int d = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0'
                      : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
                                                                         : -1;
        if (d < 0)
            return 0;
        // More than 32 bits does not fit the result: not a value, like any other bad text.
        if (value > 0x0FFFFFFFu)
            return 0;
        value = value * 16 + std::uint32_t(d);
    }
    return std::int32_t(value);
}

QString HEXDECTYPE::BINARYTOHEX(const void* data, std::int64_t count, std::uint8_t lines)
{
    QString out;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::int64_t i = 0; bytes && i < count; ++i) {
        out += HEXCHR(bytes[i] >> 4) + HEXCHR(bytes[i]) + QLatin1Char(' ');
        if (lines && ((i + 1) % 16 == 0 || i + 1 == count))
            out += QStringLiteral("\r\n");
    }
    return out;
}
