/*
 * Mounts a tmpfs of the given size, and an optional file bound, inside a temporary folder. If the
 * mount fails, the folder is still used, so ok() depends only on the folder. fill() then either
 * writes a filler file until the disk is full and shortens it by `leave`, or, unmounted, puts a
 * write call in the file replacing routine's seam that counts bytes against a shared budget.
 * release() and the destructor put the previous write call back and remove the fillers.
 */
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

SmallDisk::SmallDisk(int kilobytes, int inodes)
{
    if (!m_dir.isValid())
        return;
    const QString mountPoint = m_dir.filePath(QStringLiteral("disk"));
    if (!QDir().mkpath(mountPoint))
        return;
    QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    if (inodes > 0)
        options += ",nr_inodes=" + QByteArray::number(inodes);
    // Mounting needs privilege; on failure m_mounted stays false and the unmounted folder becomes
    // the path.
    m_mounted = ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.constData()) == 0;
    m_path = mountPoint;
}

SmallDisk::~SmallDisk()
{
    if (m_hooked)
        vrt::setFileWriteCall(std::move(m_previous));
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

QString SmallDisk::file(const QString& name) const { return QDir(m_path).filePath(name); }

bool SmallDisk::fill(qint64 leave)
{
    if (!ok())
        return false;
    if (!m_mounted) {
        // No disk to fill: the routine's writes get `leave` bytes in all, then no room.
        m_room = std::make_shared<std::atomic<qint64>>(leave);
        // The lambda keeps its own reference to the budget, so the counter stays valid as long as
        // the installed call does.
        auto room = m_room;
        m_previous = vrt::setFileWriteCall([room](int fd, const void* data, size_t size) -> ssize_t {
            const qint64 left = room->load();
            if (left <= 0) {
                errno = ENOSPC;
                return -1;
            }
            // A write larger than the budget is cut short: with 4096 left, a 10000-byte write
            // writes at most 4096, and the next one fails with ENOSPC.
            const size_t n = std::min<size_t>(size, size_t(left));
            const ssize_t written = ::write(fd, data, n);
            if (written > 0)
                room->fetch_sub(written);
            return written;
        });
        m_hooked = true;
        return true;
    }
    QFile filler(file(QStringLiteral(".filler")));
    // Unbuffered, so a full disk shows as a short write at once.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    // Stops at the first failed or short write, that is, when the tmpfs is full.
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    // Room for `leave` bytes again: the last pages of the filler go.
    const qint64 size = QFileInfo(filler).size();
    // For a filler of 500000 bytes and `leave` 4096, the file is cut to 495904 bytes, freeing
    // 4096.
    if (!QFile::resize(filler.fileName(), std::max<qint64>(0, size - leave)))
        return false;
    return true;
}

bool SmallDisk::fillFiles()
{
    if (!m_mounted || !QDir().mkpath(file(QStringLiteral(".files"))))
        return false;
    for (int n = 0;; ++n) {
        const int fd = ::open(QFile::encodeName(file(QStringLiteral(".files/%1").arg(n))).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Running out of files gives ENOSPC, the expected end; any other error counts as failure.
        if (fd < 0)
            return errno == ENOSPC;
        ::close(fd);
    }
}

void SmallDisk::release()
{
    if (m_hooked) {
        // Cleared so the destructor does not put the previous call back a second time.
        vrt::setFileWriteCall(std::move(m_previous));
        m_hooked = false;
    }
    if (m_mounted) {
        QFile::remove(file(QStringLiteral(".filler")));
        QDir(file(QStringLiteral(".files"))).removeRecursively();
    }
}

} // namespace testsupport
