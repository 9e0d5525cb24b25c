#pragma once
#include "runtime/FileReplace.h"

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace testsupport {

// A folder on a small disk that the test can fill: a tmpfs of its own, mounted for the life of
// the object. Where mounting is not permitted, the folder is an ordinary one and the file
// replacing routine's writes are made to run out of room instead (through its seam), so the
// same test runs either way; real() says which.
class SmallDisk {
public:
    // `inodes`, when given, bounds the files the disk can hold (a real disk only).
    explicit SmallDisk(int kilobytes = 512, int inodes = 0);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return !m_path.isEmpty(); }
    bool real() const { return m_mounted; }
    QString path() const { return m_path; }
    QString file(const QString& name) const;
    // Fills the disk until at most `leave` bytes are free; files written after this run out.
    bool fill(qint64 leave = 4096);
    // Takes every file the disk can still hold, leaving its blocks free: a file made after
    // this finds no room though the blocks say there is. A real disk only.
    bool fillFiles();
    // Gives the room that fill() took back.
    void release();

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    vrt::FileWriteCall m_previous;
    bool m_hooked = false;
    std::shared_ptr<std::atomic<qint64>> m_room;
};

} // namespace testsupport
