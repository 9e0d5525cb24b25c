#include "runtime/FileStamp.h"
#include "runtime/FileReplace.h"

#include "runtime/RegionalTexts.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vrt {

namespace {

QByteArray hashOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// The file's bytes hashed a piece at a time; empty when it cannot be read.
QByteArray hashOfFile(const QString& path)
{
    QFile file(path);
    if (!openRegularFile(file))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) ? hash.result() : QByteArray();
}

qint64 nanoseconds(const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

} // namespace

FileStamp FileStamp::of(const QString& path, const QByteArray* contents)
{
    FileStamp s;
    s.m_set = true;
    struct stat st {};
    // The file the caller reads, a link's target included.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.m_existed = true;
        s.m_size = st.st_size;
        s.m_modified = nanoseconds(st.st_mtim);
        s.m_changed = nanoseconds(st.st_ctim);
        s.m_device = st.st_dev;
        s.m_inode = st.st_ino;
    }
    if (contents)
        s.m_hash = hashOf(*contents);
    return s;
}

FileStamp FileStamp::ofContents(const QString& path)
{
    FileStamp s = of(path);
    if (s.m_existed)
        s.m_hash = hashOfFile(path);
    return s;
}

void FileStamp::setContents(const QByteArray& bytes) { m_hash = hashOf(bytes); }

bool FileStamp::sameStat(const FileStamp& now) const
{
    return m_existed == now.m_existed && m_size == now.m_size && m_modified == now.m_modified && m_changed == now.m_changed
           && m_device == now.m_device && m_inode == now.m_inode;
}

bool FileStamp::unchanged(const QString& path, QString* why) const
{
    if (!m_set)
        return true;
    const FileStamp now = of(path);
    if (sameStat(now))
        return true;
    if (m_existed && !now.m_existed) {
        *why = translated(QStringLiteral("U međuvremenu ju je obrisao drugi program ili prozor."));
        return false;
    }
    // Written anew with the same bytes (a copy put back, a program that saves unchanged files):
    // nothing would be lost.
    if (m_existed && !m_hash.isEmpty() && now.m_size == m_size && hashOfFile(path) == m_hash)
        return true;
    *why = translated(QStringLiteral("U međuvremenu ju je promijenio drugi program ili prozor; otvorite je ponovo i ponovite promjene."));
    return false;
}

bool isMarkedReadOnly(const QString& path, QString* why)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // No write permission for anyone is the owner's mark, whoever runs the program (root's
    // access() would pass it); otherwise the system's own answer for this user.
    const bool marked = (st.st_mode & 0222) == 0 || (::access(QFile::encodeName(path).constData(), W_OK) != 0 && errno == EACCES);
    if (marked)
        *why = translated(QStringLiteral("Datoteka je samo za čitanje."));
    return marked;
}

} // namespace vrt
