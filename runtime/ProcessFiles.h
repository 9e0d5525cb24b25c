#pragma once
#include <QString>

#include <functional>

// Files that belong to a running process: the lock that keeps one organiser to a data folder,
// and what a process that died left behind in it.
namespace vrt {

// Whether a process with this id runs on this machine.
bool processRuns(qint64 pid);

// An advisory lock (flock) on a file, held by this process while the object lives. The kernel
// drops it when the process ends, however it ends, so a dead process never holds it and the
// file left behind means nothing; nothing ever has to be cleared away for the next start.
class ProcessLock {
public:
    // ReadOnlyFileSystem: the file cannot be made or opened because the file system takes no
    // writing at all, where nothing can be written that a second organiser could spoil.
    enum class Outcome { Taken, HeldElsewhere, NotPossible, ReadOnlyFileSystem };

    explicit ProcessLock(QString path);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    Outcome take();
    // Why the file could not be opened or locked (an errno) after NotPossible.
    int errorCode() const { return m_errno; }

private:
    QString m_path;
    int m_fd = -1;
    int m_errno = 0;
};

// Clears from the data folder what processes that no longer run left there: the temporary
// files of an interrupted replacement (the settings; the mail store's, looked for in its
// folders for them, so the time taken does not grow with the mail kept), the settings' lock
// file, the mail editor's document (HtmlFile_<process id>.html) and a copy of a message's body
// handed to a mail editor (a file of the root named like one in Email/) that no running
// process has on its command line. A file of a running process stays.
void clearLeftovers(const QString& dataFolder);
// Makes the mail store (`email`, the bodies, with Files/ for the parts and attachments) private
// with a staging folder in each, so that every replacement into it writes its temporary file
// there from the first write on. A store an older build wrote, with the temporary files beside
// the mail, is looked through once before: of what lies there only an abandoned temporary file
// of a name the store gives its own files goes. False when the folders cannot be made.
bool prepareMailStore(const QString& email);
// Called with each folder clearLeftovers lists, for tests that count what the start looks at.
// Returns what was there; pass the result back to put it back.
using FolderListedCall = std::function<void(const QString& folder)>;
FolderListedCall setFolderListedCall(FolderListedCall call);

} // namespace vrt
