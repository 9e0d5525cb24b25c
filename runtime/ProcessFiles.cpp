#include "runtime/ProcessFiles.h"

#include "runtime/FileReplace.h"
#include "runtime/IniFile.h"
#include "runtime/Paths.h"
#include "runtime/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vrt {

bool processRuns(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

ProcessLock::ProcessLock(QString path) : m_path(std::move(path)) {}

ProcessLock::~ProcessLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ProcessLock::Outcome ProcessLock::take()
{
    if (m_fd >= 0)
        return Outcome::Taken;
    const QByteArray name = QFile::encodeName(m_path);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_errno = errno;
        // A folder that takes no writing still locks a file that is there; without one the
        // reason stays that the folder cannot be written.
        if (m_errno == EACCES || m_errno == EROFS || m_errno == EPERM)
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); // a FIFO never holds it
        if (fd < 0) {
            // Only a file system mounted read-only is passed: a file or folder the user may
            // not write on a writable one (a lock file another user left) would let a second
            // organiser in.
            struct statvfs fs {};
            const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
            if (m_errno == EROFS || (::statvfs(folder.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY)))
                return Outcome::ReadOnlyFileSystem;
            return Outcome::NotPossible;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_errno = errno;
        ::close(fd);
        return m_errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::NotPossible;
    }
    m_fd = fd;
    m_errno = 0;
    return Outcome::Taken;
}

namespace {

// Whether a running process of ours has `path` among its arguments (the mail editor is
// handed the body copy as "/" + path).
bool namedOnACommandLine(const QString& path)
{
    const QByteArray plain = QFile::encodeName(path);
    const QByteArray slashed = '/' + plain;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(proc.filePath(entry) + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& arg : cmdline.readAll().split('\0'))
            if (arg == plain || arg == slashed)
                return true;
    }
    return false;
}

FolderListedCall& folderListed()
{
    static FolderListedCall call;
    return call;
}

QStringList listed(const QDir& dir, const QString& pattern, QDir::Filters filters)
{
    if (const FolderListedCall& call = folderListed())
        call(dir.path());
    return dir.entryList({pattern}, filters);
}

void removeAbandonedTemps(const QString& folder, const std::function<bool(const QString&)>& ours)
{
    const QDir dir(folder);
    for (const QString& name : listed(dir, QStringLiteral(".*.tmp"), QDir::Files | QDir::Hidden | QDir::System)) {
        QString target;
        if (isReplacingTempName(name, &target) && ours(target))
            removeAbandonedTemp(dir.filePath(name));
    }
}

// The editor's document: HtmlFile_<process id>.html.
qint64 documentOwner(const QString& name)
{
    const QString prefix = QStringLiteral("HtmlFile_"), suffix = QStringLiteral(".html");
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return 0;
    bool ok = false;
    const qint64 pid = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toLongLong(&ok);
    return ok ? pid : 0;
}

// Whether `name` is one the mail store gives its own files: a body is named after its stored
// id (a received one's "<account>_<encoded id>", a sent copy's digits, or "~" and a hash) with
// ".html"; a part or attachment after its row, "<row>_<name>".
bool isMailStoreName(const QString& name, bool parts)
{
    static const QRegularExpression body(QStringLiteral("^(\\d+(_[A-Za-z0-9._%-]*)?|~[0-9a-f]{40})\\.html$"));
    static const QRegularExpression part(QStringLiteral("^\\d+_."));
    return (parts ? part : body).match(name).hasMatch();
}

} // namespace

bool prepareMailStore(const QString& email)
{
    for (const bool parts : {false, true}) {
        // A store that is there keeps its mode here: making an older one private, with all it
        // holds, is the start's own step.
        const QString store = parts ? joinPath(email, QStringLiteral("Files")) : email;
        if (!QFileInfo(store).isDir() && !makePrivateFolder(store))
            return false;
        const QString staging = joinPath(store, StagingFolderName);
        if (stagingFolder(store) == staging)
            continue;
        // Written by a build that put the temporary files beside the mail (or by nothing yet):
        // the folder holds the user's mail and perhaps files of the user's own, so only the
        // exact names a replacement of ours made go.
        removeAbandonedTemps(store, [parts](const QString& target) { return isMailStoreName(target, parts); });
        if (!makePrivateFolder(staging))
            return false;
    }
    return true;
}

FolderListedCall setFolderListedCall(FolderListedCall call)
{
    std::swap(folderListed(), call);
    return call;
}

void clearLeftovers(const QString& dataFolder)
{
    const QDir root(dataFolder);
    const QString email = joinPath(dataFolder, QStringLiteral("Email"));
    // A copy of a body stands in the root under the name its original has in Email/.
    const auto isBodyCopy = [&](const QString& name) {
        return name.endsWith(QLatin1String(".html")) && documentOwner(name) == 0
               && QFileInfo(joinPath(email, name)).isFile();
    };

    IniFile::clearDeadLock(joinPath(dataFolder, QStringLiteral("Standard.ini")));
    // The root is the user's folder as well: only the temporary files of our own files go.
    removeAbandonedTemps(dataFolder, [&](const QString& target) {
        return target == QLatin1String("Standard.ini") || documentOwner(target) > 0 || isBodyCopy(target);
    });
    const auto all = [](const QString&) { return true; };
    if (QFileInfo(email).isDir()) {
        prepareMailStore(email);
        for (const QString& store : {email, joinPath(email, QStringLiteral("Files"))})
            removeAbandonedTemps(joinPath(store, StagingFolderName), all);
    }

    for (const QString& name : listed(root, QStringLiteral("*.html"), QDir::Files | QDir::NoSymLinks)) {
        const QString path = root.filePath(name);
        if (const qint64 owner = documentOwner(name)) {
            if (!processRuns(owner))
                QFile::remove(path);
        } else if (isBodyCopy(name) && !namedOnACommandLine(path)) {
            QFile::remove(path);
        }
    }
}

} // namespace vrt
