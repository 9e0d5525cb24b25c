#pragma once
#include <QByteArray>
#include <QString>

// What a file was when its caller read it, so that a save can tell whether another object or
// program changed it since: a copy saved over such a file would undo that change unseen. The
// workbook, the document, the line file and the mail draft all keep one of these for the file
// they write back, and check it as the last step before their new file takes its place.
namespace vrt {

class FileStamp {
public:
    FileStamp() = default;

    // The file at `path` as it stands now. With `contents` (the bytes the caller read or wrote)
    // a change that leaves the size and time alone is seen too, and a file rewritten with the
    // same bytes counts as unchanged; without, only the file's identity, size and times count.
    static FileStamp of(const QString& path, const QByteArray* contents = nullptr);
    // The same, hashing the file's bytes as they are now (read a piece at a time).
    static FileStamp ofContents(const QString& path);

    // The bytes read after the stamp was taken: what the caller holds is what counts, even if
    // the file changed while it was being read.
    void setContents(const QByteArray& bytes);

    bool isSet() const { return m_set; }
    void clear() { *this = FileStamp(); }
    // Whether `path` is still the file stamped; when not, `why` says what became of it, in the
    // user's language and without the file's name (the caller's message names it).
    bool unchanged(const QString& path, QString* why) const;

private:
    bool sameStat(const FileStamp& now) const;

    bool m_set = false;
    bool m_existed = false;
    qint64 m_size = 0;
    qint64 m_modified = 0; // nanoseconds
    qint64 m_changed = 0;
    quint64 m_device = 0, m_inode = 0;
    QByteArray m_hash; // of the contents, when they were given
};

// Whether the file at `path` is one its owner has marked read-only (no one may write it): a
// save refuses it, with the reason in `why` (as above), rather than replace it behind that
// mark. A missing file is not read-only.
bool isMarkedReadOnly(const QString& path, QString* why);

} // namespace vrt
