#include "procedures/backup/BackupRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "data/TableManagers.h"
#include "procedures/common/ZipKitClient.h"
#include "runtime/FileReplace.h"
#include "runtime/Paths.h"
#include "runtime/PrivateFiles.h"
#include "runtime/SqliteDialect.h"

namespace notespass {

QString archiveBaseName(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    return QStringLiteral("Velmora_%1-%2-%3 %4-%5-%6")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

namespace {

// Passes the component's progress on and answers its Abort.
class ProgressSink : public VelmoraDll::IZipKitEvents {
public:
    ProgressSink(BackupRun& run, BackupSide& side) : m_run(run), m_side(side) {}
    void OnArchiveProgress(uint8_t percent, int16_t& abort) override
    {
        m_side.progress(percent);
        if (m_run.cancel)
            abort = 1;
    }
    bool abortRequested() override { return m_run.cancel; }

private:
    BackupRun& m_run;
    BackupSide& m_side;
};

QString describe(VelmoraDll::IZipKitClass& zip, const QString& fallback)
{
    QString text;
    return zip.GetErrorDescription(text) && !text.isEmpty() ? text : fallback;
}

BackupResult& failed(BackupResult& r, const QString& reason, const QString& detail = {})
{
    r.reason = reason;
    r.detail = detail;
    r.error = detail.isEmpty() ? reason : reason + QLatin1Char(' ') + detail;
    return r;
}

// Whether the disk under `folder` has less than `needed` bytes left.
bool lacksRoom(const QString& folder, qint64 needed)
{
    struct statvfs fs {};
    return ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && qint64(fs.f_bavail) * qint64(fs.f_frsize) < needed;
}

// A destination that ran out of room is named with its full disk: the file being copied
// into it is not the cause.
BackupResult& destinationFull(BackupResult& r, const QString& destination, int code = ENOSPC)
{
    return failed(r, QStringLiteral("U odredišni direktorij nije moguće pisati:"), destination + QStringLiteral(": ") + vrt::fileErrorText(code));
}

bool noRoomErrno(int code) { return code == ENOSPC || code == EDQUOT; }

const QString kWorkPrefix = QStringLiteral(".Velmora_backup-");
const QString kWorkLockName = QStringLiteral(".lock");
// Held while work folders are cleaned or made, so a cleaning never meets a half-made one.
const QString kGuardName = QStringLiteral(".Velmora_backup.lock");
constexpr int kGuardWaitMs = 10000;

// Runs `work` under the destination's guard; false when the guard cannot be had.
template <class Work>
bool guarded(const QString& destination, Work&& work)
{
    // QLockFile reads a lock it finds with a blocking open: anything but a regular file under
    // the name is taken for a guard held.
    const QString guardPath = QDir(destination).absoluteFilePath(kGuardName);
    if (QFileInfo(guardPath).exists() && !vrt::isRegularFile(guardPath))
        return false;
    QLockFile guard(guardPath);
    guard.setStaleLockTime(0);
    if (!guard.tryLock(kGuardWaitMs))
        return false;
    work();
    return true;
}

// The work folders of backups that did not finish: their process was killed or crashed (its
// lock is stale) or they come from a build that did not lock them. One a running backup
// holds stays. The caller holds the destination's guard.
void removeStaleWorkLocked(const QString& destination)
{
    const QDir dir(destination);
    for (const QString& name : dir.entryList({kWorkPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        const QString folder = dir.absoluteFilePath(name);
        const QString lockPath = QDir(folder).filePath(kWorkLockName);
        if (QFileInfo(lockPath).exists() && !vrt::isRegularFile(lockPath))
            continue; // no backup's lock: the folder is left as it is
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue; // a live backup's
        lock.unlock();
        QDir(folder).removeRecursively();
    }
}

// What backups write into the destination, by name, so that one made while this one walks is
// left out too: their archives ("Velmora_15-11-2011 17-45-30.zip", "... (2).zip"), their work
// folders and the guard. A destination inside a listed folder would otherwise pack every
// earlier archive, and another backup's work, into the next. The rest of the folder is the
// user's and is archived as any other.
const QStringList kBackupNames{kGuardName, kWorkPrefix + QLatin1Char('*'),
                               QStringLiteral("Velmora_[0-9]*-[0-9]*-[0-9]* [0-9]*-[0-9]*-[0-9]*.zip")};

QStringList backupFilesIn(const QString& destination)
{
    QStringList out;
    for (const QString& name : kBackupNames)
        out << QDir(destination).absoluteFilePath(name);
    return out;
}

bool inside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Whether the canonical `path` is one of the backups' own in the canonical `destination`.
bool backupsOwn(const QString& path, const QString& destination)
{
    if (destination.isEmpty() || path.size() <= destination.size() || !inside(path, destination))
        return false;
    static const std::vector<QRegularExpression> names = [] {
        std::vector<QRegularExpression> out;
        for (const QString& name : kBackupNames)
            out.emplace_back(QRegularExpression::wildcardToRegularExpression(name));
        return out;
    }();
    const QString first = path.mid(destination.size()).section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    return std::any_of(names.begin(), names.end(), [&](const QRegularExpression& re) { return re.match(first).hasMatch(); });
}


// A listed folder and the name its files are stored under in the archive.
struct Listed {
    QString path;      // as listed, absolute
    QString canonical; // links resolved
    QString name;      // first part of its entries' names; empty for the root, whose entries start below it
};

QString entryName(const Listed& l, const QString& relative)
{
    return l.name.isEmpty() ? relative : l.name + QLatin1Char('/') + relative;
}

// Each listed folder under a name of its own, so that two folders of one last name are not
// merged into one: the plain last name when it is free, otherwise with " (2)", " (3)" ... in
// the order of the list. The data folder comes first and keeps its plain name, as a restore
// looks for it. A folder listed twice is archived once. Names differing only in case count as
// the same: the archive may be unpacked where case is not told apart.
std::vector<Listed> namesInArchive(const QStringList& folders, const QString& dataFolder)
{
    std::vector<Listed> out;
    std::set<QString> canonicals;
    for (const QString& f : folders) {
        const QString canonical = QFileInfo(f).canonicalFilePath();
        if (canonicals.insert(canonical).second)
            out.push_back({f, canonical, {}});
    }
    std::stable_partition(out.begin(), out.end(), [&](const Listed& l) { return l.canonical == dataFolder; });
    std::set<QString> taken;
    for (Listed& l : out) {
        const QString last = QDir(l.path).isRoot() ? QString() : QFileInfo(l.path).fileName();
        if (last.isEmpty())
            continue;
        QString name = last;
        for (int n = 2; !taken.insert(name.toCaseFolded()).second; ++n)
            name = QStringLiteral("%1 (%2)").arg(last).arg(n);
        l.name = name;
    }
    // Back to the order of the list, which is the order the archive is written in.
    std::stable_sort(out.begin(), out.end(), [&](const Listed& a, const Listed& b) {
        return folders.indexOf(a.path) < folders.indexOf(b.path);
    });
    return out;
}

// An SQLite database file in a listed folder and the names it is stored under.
struct FoundDatabase {
    QString path; // canonical
    QStringList entries;
};

bool isSqliteFile(const QString& path)
{
    static const QByteArray magic("SQLite format 3\0", 16);
    QFile f(path);
    return f.size() >= 512 && vrt::openRegularFile(f) && f.read(16) == magic;
}

// The SQLite databases the listed folders hold besides the data folder's own one, with every
// name each gets in the archive; the work folder is passed over.
std::vector<FoundDatabase> otherDatabases(const std::vector<Listed>& listed, const QString& destination, const QString& database)
{
    std::vector<FoundDatabase> out;
    std::map<QString, size_t> at;
    // The program's own database and its logs are never opened here, under any name: closing
    // any descriptor of a file drops every lock this process's SQLite connections hold on it,
    // and another program could then check the log away under them.
    const auto identity = [](const QString& path) -> std::optional<std::pair<dev_t, ino_t>> {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return std::nullopt;
        return std::make_pair(st.st_dev, st.st_ino);
    };
    std::set<std::pair<dev_t, ino_t>> own;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (const auto id = identity(database + QLatin1String(suffix)))
            own.insert(*id);
    for (const Listed& l : listed) {
        QDirIterator it(l.path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileInfo().isSymLink())
                continue;
            const auto id = identity(path);
            if (!id || own.count(*id) || !isSqliteFile(path))
                continue;
            const QString canonical = it.fileInfo().canonicalFilePath();
            if (canonical.isEmpty() || canonical == database || backupsOwn(canonical, destination))
                continue;
            const auto [found, added] = at.emplace(canonical, out.size());
            if (added)
                out.push_back({canonical, {}});
            out[found->second].entries << entryName(l, QDir(l.path).relativeFilePath(path));
        }
    }
    return out;
}

// A consistent copy of the SQLite file `source`, made through SQLite's backup, into the new
// file `target`. Another program's transaction is waited for a bounded time, and not at all
// once the run is cancelled.
bool snapshotSqliteFile(const QString& source, const QString& target, const std::atomic<bool>& cancel, QString* why)
{
    // SQLite opens its logs blocking: a pipe or a device under a log's name would hold the run.
    for (const char* suffix : {"-wal", "-journal"}) {
        const QString log = source + QLatin1String(suffix);
        if (QFileInfo(log).exists() && !vrt::isRegularFile(log)) {
            if (why)
                *why = log;
            return false;
        }
    }
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_handler(from, [](void* stop, int tries) {
            constexpr int kStepMs = 20, kWaitMs = 10000;
            if (static_cast<const std::atomic<bool>*>(stop)->load() || tries * kStepMs >= kWaitMs)
                return 0;
            ::usleep(kStepMs * 1000);
            return 1;
        }, const_cast<std::atomic<bool>*>(&cancel));
        rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
        if (!b) {
            rc = sqlite3_errcode(to);
        } else {
            rc = sqlite3_backup_step(b, -1);
            const int finished = sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    if (rc != SQLITE_OK && why)
        *why = QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(to);
    sqlite3_close(from);
    return rc == SQLITE_OK && vrt::makePrivate(target);
}
} // namespace

void removeStaleWork(const QString& destination)
{
    const QString folder = vrt::normalizePath(destination.trimmed());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    guarded(folder, [&] { removeStaleWorkLocked(folder); });
}

bool DatabaseSide::snapshot(const QString& target, QString* error)
{
    vrt::odbc::Error e;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection(&e);
    if (c && vrt::dialect::snapshotInto(*c, QFile::encodeName(target).toStdString(), &e))
        return true;
    if (error)
        *error = QString::fromStdString(e.text);
    return false;
}

BackupResult BackupRun::run(const BackupPlan& plan)
{
    BackupResult r;
    const QString destination = vrt::normalizePath(plan.destination.trimmed());
    const QFileInfo destInfo(destination);
    if (destination.isEmpty() || !destInfo.isDir()) {
        return failed(r, QStringLiteral("Odredišni direktorij ne postoji:"), destination);
    }
    // A listed folder that is gone is named in the result; the others are still archived.
    QStringList folders;
    for (const QString& f : plan.folders) {
        const QString folder = vrt::normalizePath(f.trimmed());
        if (folder.isEmpty())
            continue; // an empty row would otherwise name the root
        if (!QFileInfo(folder).isDir())
            r.missing << folder;
        else
            folders << QDir(folder).absolutePath();
    }
    if (folders.isEmpty()) {
        return failed(r, QStringLiteral("Nema direktorija za arhiviranje."), r.missing.join(QLatin1Char('\n')));
    }

    // Private to the user: the archive holds the whole database. The work folder is made and
    // locked while no other backup cleans the destination, so a cleaning never takes it.
    std::optional<QTemporaryDir> work;
    std::optional<QLockFile> workLock;
    const bool made = guarded(destination, [&] {
        removeStaleWorkLocked(destination);
        work.emplace(QDir(destination).absoluteFilePath(kWorkPrefix + QStringLiteral("XXXXXX")));
        if (!work->isValid())
            return;
        workLock.emplace(work->filePath(kWorkLockName));
        workLock->setStaleLockTime(0);
        workLock->tryLock(0);
    });
    if ((!made || !work->isValid()) && lacksRoom(destination, 4096))
        return destinationFull(r, destination);
    if (!made || !work->isValid())
        return failed(r, QStringLiteral("U odredišni direktorij nije moguće pisati:"),
                      made ? destination + QStringLiteral(": ") + work->errorString() : destination);
    const QString partial = work->filePath(QStringLiteral("archive.zip"));

    const QString database = vrt::joinPath(vrt::normalizePath(plan.dataFolder), QStringLiteral("Files/Database.db"));
    const QString databaseCanonical = QFileInfo(database).canonicalFilePath();
    const std::vector<Listed> listed = namesInArchive(folders, QFileInfo(vrt::normalizePath(plan.dataFolder)).canonicalFilePath());
    // The database goes in as a snapshot wherever a listed folder holds it.
    QStringList databaseEntries;
    for (const Listed& l : listed)
        if (!databaseCanonical.isEmpty() && inside(databaseCanonical, l.canonical))
            databaseEntries << entryName(l, QDir(l.canonical).relativeFilePath(databaseCanonical));
    QStringList excluded{work->path(), database + QStringLiteral("-journal"), database + QStringLiteral("-wal"),
                         database + QStringLiteral("-shm"), database,
                         // the running organiser's lock: it means nothing in a copy
                         vrt::joinPath(vrt::normalizePath(plan.dataFolder), QStringLiteral(".velmora.lock"))};
    excluded << backupFilesIn(destination);
    const std::vector<FoundDatabase> others = otherDatabases(listed, QFileInfo(destination).canonicalFilePath(), databaseCanonical);
    if (!databaseEntries.isEmpty() || !others.empty())
        m_side.progress(-1);
    QString snapshotFile;
    if (!databaseEntries.isEmpty()) {
        snapshotFile = work->filePath(QStringLiteral("Database.db"));
        QString why;
        if (!m_side.snapshot(snapshotFile, &why)) {
            // The copy is written into the destination: one that did not fit there is the
            // destination's failure.
            const qint64 size = QFileInfo(database).size() + QFileInfo(database + QStringLiteral("-wal")).size();
            if (lacksRoom(work->path(), std::max<qint64>(size, 1)))
                return destinationFull(r, destination);
            return failed(r, QStringLiteral("Kopiju baze podataka nije moguće napraviti:"), database + QStringLiteral(": ") + why);
        }
    }
    // Other databases in the listed folders: each a snapshot of its own, as one read sees it;
    // one that cannot be read so goes in with its logs as they lie, never without them.
    std::vector<std::pair<QString, QString>> snapshots; // file in the work folder, entry name
    for (size_t i = 0; i < others.size() && !cancel; ++i) {
        const FoundDatabase& found = others[i];
        const QString copy = work->filePath(QStringLiteral("db-%1").arg(i));
        QString why;
        if (snapshotSqliteFile(found.path, copy, cancel, &why)) {
            for (const QString& entry : found.entries)
                snapshots.emplace_back(copy, entry);
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                excluded << found.path + QLatin1String(suffix);
        } else {
            QFile::remove(copy);
            if (lacksRoom(work->path(), std::max<qint64>(QFileInfo(found.path).size(), 1)))
                return destinationFull(r, destination);
            excluded << found.path + QStringLiteral("-shm"); // rebuilt from the log when opened
        }
    }
    if (cancel) {
        r.cancelled = true;
        return failed(r, QStringLiteral("Prekinuto."));
    }

    VelmoraDll::IZipKitClass zip;
    zip.DEBUG = 0; // failures are reported once, at the end
    if (zip.Init() < 0) {
        return failed(r, QStringLiteral("Zip komponenta nije dostupna."), describe(zip, QString()));
    }
    ProgressSink sink(*this, m_side);
    sink.Connect(zip.GetInterface());
    // Subfolders too, each listed folder under its own name in the archive, every entry the
    // user's alone when unpacked. Extract options do not matter to writing; they are set as
    // every caller sets them.
    bool ok = zip.SetFileName(partial) >= 0 && zip.SetAutoSave(0) >= 0
              && zip.SetStoreOptions(controls::ZipKit::StoreRecurse | controls::ZipKit::StoreFolderName |
                                     controls::ZipKit::StorePrivate) >= 0
              && zip.SetExtractOptions(controls::ZipKit::ExtractOverwrite) >= 0 && zip.SetExcludedPaths(excluded) >= 0;
    for (size_t i = 0; ok && i < listed.size(); ++i)
        ok = (listed[i].name.isEmpty() ? zip.ADD_COM(listed[i].path + QStringLiteral("/*.*"), QString(), 0)
                                       : zip.AddFolderAs(listed[i].path, listed[i].name)) >= 0;
    for (int i = 0; ok && i < databaseEntries.size(); ++i)
        ok = zip.AddFileAs(snapshotFile, databaseEntries[i]) >= 0;
    for (size_t i = 0; ok && i < snapshots.size(); ++i)
        ok = zip.AddFileAs(snapshots[i].first, snapshots[i].second) >= 0;
    controls::HRESULT saved = controls::E_FAIL;
    if (ok)
        saved = zip.Save();
    if (!ok || saved < 0) {
        r.cancelled = saved == controls::E_ABORT || cancel;
        if (r.cancelled)
            failed(r, QStringLiteral("Prekinuto."));
        else if (zip.IZIPKITOBJ && noRoomErrno(zip.IZIPKITOBJ->systemErrno()))
            destinationFull(r, destination, zip.IZIPKITOBJ->systemErrno());
        else
            failed(r, QStringLiteral("Arhiva nije zapisana:"), describe(zip, QString()));
    } else if (saved == controls::S_FALSE || !QFileInfo(partial).isFile()) {
        failed(r, QStringLiteral("Nema datoteka za arhiviranje."));
    }
    if (zip.IZIPKITOBJ) {
        r.missing << zip.IZIPKITOBJ->vanished();
        r.passedOver = zip.IZIPKITOBJ->passedOver();
    }
    sink.Disconnect(zip.GetInterface());
    zip.Detach();
    if (!r.error.isEmpty())
        return r;

    vrt::makePrivate(partial);
    // Two runs in the same second: the later one takes the next free name.
    const QString base = QDir(destination).absoluteFilePath(archiveBaseName(plan.at));
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base + QStringLiteral(".zip") : base + QStringLiteral(" (%1).zip").arg(n);
        if (vrt::renameNoReplace(partial, name)) {
            r.ok = true;
            r.archive = name;
            m_side.progress(100);
            return r;
        }
        if (errno != EEXIST) {
            return failed(r, QStringLiteral("Arhiva nije zapisana:"), name + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    return failed(r, QStringLiteral("Arhiva nije zapisana:"), base + QStringLiteral(".zip: ") + QString::fromLocal8Bit(std::strerror(EEXIST)));
}

} // namespace notespass
