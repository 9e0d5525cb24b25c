#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

#include "runtime/FileStamp.h"

class QFile;

// Replacing a file whole or not at all. The new contents go to a temporary file beside the
// target; every write, the sync and the close are checked, and only then is the temporary file
// renamed over the target. A full disk, a quota or a failing device leaves the old file as it
// was and says so; nothing half-written ever takes the target's name. A link under the
// target's name is replaced, never followed.
namespace vrt {

// What a replacement of a file someone may have written holds to: every file written over
// goes through FileReplacer, and these are asked when it opens and again as the last step
// before the new file takes the target's name. A refusal leaves the target's bytes and mode
// as they were; its reason is in errorString(), in the program's language.
struct ReplaceRules {
    // The file as its caller read it: one changed, deleted or replaced since is refused.
    std::optional<FileStamp> readAs;
    // A file no one may write (its owner's read-only mark, root or not) is refused.
    bool refuseReadOnly = true;
    // Missing folders on the way are made 0700; a folder that is there keeps its mode.
    bool makeFolders = false;
    // The caller's own check (another open that denies writing): false with the reason.
    std::function<bool(QString* why)> mayReplace;
};

// Whether `path` may be replaced under `rules` now; false with the reason in `why`. For a
// writer that stages its file itself (the binary file class), at its open and its rename.
bool mayReplace(const QString& path, const ReplaceRules& rules, QString* why);

class FileReplacer {
public:
    explicit FileReplacer(QString path);
    ~FileReplacer(); // without commit() the temporary file is removed and the target kept
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;

    // `mode` is the new file's permission when there is no file yet (the umask applies);
    // an existing file's permission is kept, less the group's and others' reading and writing
    // that `mode` does not give: a private file replaces a readable one privately. The mode is
    // the temporary file's before anything is written into it.
    bool open(mode_t mode = 0666);
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    bool commit();
    void discard();
    // Many files written together (a receive's mail) reach the disk together: commit() then
    // renames without syncing, and `syncFiles` syncs the lot before anything refers to them.
    void setSyncLater(bool later) { m_syncLater = later; }
    void setRules(ReplaceRules rules) { m_rules = std::move(rules); }

    const QString& path() const { return m_path; }
    // The reason in the user's words (Croatian, for the translator), without file names.
    QString errorString() const { return m_error; }
    int errorCode() const { return m_errno; }

private:
    bool fail(int code);
    bool refuse(const QString& why);
    bool mayReplace();

    QString m_path;
    QString m_temp;
    int m_fd = -1;
    int m_errno = 0;
    QString m_error;
    bool m_syncLater = false;
    ReplaceRules m_rules;
};

// Syncs each file of `paths` (missing ones are passed over) and their folders: afterwards they
// survive a crash or power cut. 0, or the errno of the first failure.
int syncFiles(const QStringList& paths);

// The whole of `data` as `path`; false with the reason in `error` and the old file untouched.
bool replaceFile(const QString& path, const QByteArray& data, QString* error = nullptr, mode_t mode = 0666);
bool replaceFile(const QString& path, const QByteArray& data, ReplaceRules rules, QString* error = nullptr, mode_t mode = 0666);

// Whether `path` names a regular file (a link to one included). Every file a start reads (the
// skin, the settings files, the translation tables, images) is read only when it is one: a
// FIFO or a device there would hold the program in open() or read() for ever.
bool isRegularFile(const QString& path);

// Opens `file` (its name set) for reading when it names a regular file, a link to one
// included; a FIFO, a device or a socket under that name is never opened, so nothing can hold
// the caller in open() or read(). False when it is not opened.
bool openRegularFile(QFile& file);

// `to` replaced by a copy of `from`, whole or not at all; `from` is read only when it is a
// regular file.
bool replaceWithCopy(const QString& from, const QString& to, QString* error = nullptr, mode_t mode = 0666,
                     ReplaceRules rules = {});

// `to` replaced, whole or not at all, by what `write` writes into the new file it is given, of
// its own in a private temporary folder: for a library that writes only to a file it names
// itself (a PDF, a printer's file, a database). False with the reason in `error`, `to` kept.
bool replaceThroughFile(const QString& to, const std::function<bool(const QString& staged)>& write, QString* error = nullptr,
                        mode_t mode = 0666, ReplaceRules rules = {});

// `from` takes the name `to` only when nothing has that name: never replaces. False with errno
// set (EEXIST when the name is taken).
bool renameNoReplace(const QString& from, const QString& to);

// Appends the whole of `data` at the end of the open file `fd`, or nothing: a write that runs
// out of room takes back what it had written, so no torn piece is left to be read later.
// False with the reason in `error`.
bool appendWhole(int fd, const QByteArray& data, QString* error = nullptr);
// A folder of many files (the mail store) keeps the temporary files of its replacements in a
// folder of its own within it, on the same file system: the start-up then looks for what a
// killed writer left in that small folder alone, never through the whole store. A replacement
// into `folder` writes its temporary file into `folder`/.partial when that is a folder (made
// by the start-up), otherwise beside the target.
extern const QLatin1String StagingFolderName;
QString stagingFolder(const QString& folder);
// Whether `name` (no folder) is one of the temporary files a replacement writes, and of which
// file (`target`, no folder).
bool isReplacingTempName(const QString& name, QString* target = nullptr);
// Removes such a temporary file when no running process is writing it (its writer holds it
// locked until it takes the target's name); false when it was left.
bool removeAbandonedTemp(const QString& path);

// The reason a file operation failed with `code` (an errno), in the user's words and language.
QString fileErrorText(int code);

// "<file> nije spremljena: <reason>" in the program's language, the message shown when a file
// could not be replaced.
QString notSavedText(const QString& path, const QString& reason);

// The write underneath every replacement and append, for tests that make a disk fail where none can be
// filled. Returns what was there; pass the result back to put it back.
using FileWriteCall = std::function<ssize_t(int fd, const void* data, size_t size)>;
FileWriteCall setFileWriteCall(FileWriteCall call);
// The file system sync of `syncFiles` (0 or an errno), for tests that make a device fail.
using FileSyncCall = std::function<int(int fd)>;
FileSyncCall setFileSyncCall(FileSyncCall call);

} // namespace vrt
