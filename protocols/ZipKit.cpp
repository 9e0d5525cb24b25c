#include "protocols/ZipKit.h"
#include "protocols/ZipLimits.h"

#include "runtime/CallOut.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/FileReplace.h"
#include "runtime/Paths.h"
#include "runtime/RegionalTexts.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <limits>
#include <malloc.h>
#include "protocols/ZipLibrary.h"

namespace controls {

namespace {

QString libzipText(int code);

// Opens `name` (in the folder `dirFd`) for reading only when it is a regular file, looked at on
// the descriptor opened: a pipe or a device put under the name is never waited on in open()
// or read for ever. -1 with errno set; ENXIO for what is not a regular file.
int openRegularAt(int dirFd, const char* name)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Why a file is not archived, in the user's words.
QString passedOverText(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return vrt::translated(QStringLiteral("Nema dozvole za čitanje."));
    case ENXIO:
    case ELOOP:
        return vrt::translated(QStringLiteral("Nije obična datoteka (cijev, utičnica ili uređaj)."));
    default:
        return vrt::translated(QStringLiteral("Greška pri čitanju (%1).")).arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

// libzip opens an archive with a blocking open(): a pipe or a device under its name would hold
// the caller there, so only a regular file (or no file, to be made) is handed to it.
zip_t* openArchive(const QString& path, int flags, QString* why)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *why = path + QStringLiteral(": ") + passedOverText(ENXIO);
        return nullptr;
    }
    int err = 0;
    zip_t* za = controls::libzip::api().zip_open(native.constData(), flags, &err);
    if (!za)
        *why = path + QStringLiteral(": ") + libzipText(err);
    return za;
}

// A file to append to is a regular file or none: opening a pipe to write waits for a reader.
bool appendable(const QString& path)
{
    return !QFileInfo(path).exists() || vrt::isRegularFile(path);
}

QString notUtf8Text() { return vrt::translated(QStringLiteral("Ime nije zapisano u UTF-8.")); }

QString linkText() { return vrt::translated(QStringLiteral("Simbolička veza (ne arhivira se ono na što vodi).")); }

QString unsafeNameText() { return vrt::translated(QStringLiteral("Ime se ne može spremiti u arhivu.")); }

} // namespace

// A file of the archive, opened only while libzip reads it (a folder of many files never
// holds more than one open), and only when it is a regular file then. A file that cannot be
// read is told to the component, which writes the archive again without it; a request to stop
// is answered between the pieces read.
struct ZipFileSource {
    ZipKit* kit;
    QString path;
    int fd = -1;
    zip_error_t error;

    static zip_int64_t call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<ZipFileSource*>(state);
        const auto& zip = controls::libzip::api();
        switch (command) {
        case ZIP_SOURCE_OPEN:
            self->fd = openRegularAt(AT_FDCWD, QFile::encodeName(self->path).constData());
            return self->fd < 0 ? self->failed(ZIP_ER_OPEN, errno) : 0;
        case ZIP_SOURCE_READ: {
            if (self->kit->abortRequested())
                return self->failed(ZIP_ER_CANCELLED, 0);
            ssize_t n;
            do
                n = ::read(self->fd, data, std::min<zip_uint64_t>(length, 1 << 20));
            while (n < 0 && errno == EINTR);
            return n < 0 ? self->failed(ZIP_ER_READ, errno) : zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            if (self->fd >= 0)
                ::close(self->fd);
            self->fd = -1;
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip.zip_stat_init(st);
            struct stat info {};
            const int got = self->fd >= 0 ? ::fstat(self->fd, &info) : ::lstat(QFile::encodeName(self->path).constData(), &info);
            if (got != 0)
                return self->failed(ZIP_ER_READ, errno);
            if (!S_ISREG(info.st_mode))
                return self->failed(ZIP_ER_OPEN, ENXIO);
            st->size = zip_uint64_t(info.st_size);
            st->mtime = info.st_mtime;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip.zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_FREE:
            if (self->fd >= 0)
                ::close(self->fd);
            zip.zip_error_fini(&self->error);
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip.zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip.zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    zip_int64_t failed(int zipCode, int systemCode)
    {
        controls::libzip::api().zip_error_set(&error, zipCode, systemCode);
        // Gone is told as vanished, by the save that looks again.
        if (zipCode != ZIP_ER_CANCELLED && systemCode != ENOENT && systemCode != ENOTDIR)
            kit->m_unreadable.emplace(path, passedOverText(systemCode));
        return -1;
    }

    static zip_source_t* make(zip_t* za, ZipKit* kit, const QString& path)
    {
        auto* self = new ZipFileSource{kit, path, -1, {}};
        controls::libzip::api().zip_error_init_with_code(&self->error, ZIP_ER_OK);
        zip_source_t* src = controls::libzip::api().zip_source_function(za, &ZipFileSource::call, self);
        if (!src) {
            controls::libzip::api().zip_error_fini(&self->error);
            delete self;
        }
        return src;
    }
};

struct ZipKitCallbacks {
    // A sink's wish to stop, or its letting go of the kit, is kept in the kit (held until the
    // save returns) and stops libzip at its next question, below.
    static void progress(zip_t*, double fraction, void* self)
    {
        if (!static_cast<ZipKit*>(self)->raiseProgress(fraction))
            static_cast<ZipKit*>(self)->m_abort = true;
    }
    static int cancel(zip_t*, void* self) { return static_cast<ZipKit*>(self)->abortRequested() ? 1 : 0; }
};

namespace {

const QString kAll = QStringLiteral("*");

// "*.*" means every file in the old platform's wildcards, with or without a dot.
QString wildcardOf(const QString& w)
{
    return (w.isEmpty() || w == QLatin1String("*.*")) ? kAll : w;
}

bool matchesWildcard(const QString& wildcard, const QString& name)
{
    if (wildcard == kAll)
        return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(wildcard),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QString libzipText(int code)
{
    zip_error_t e;
    controls::libzip::api().zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(controls::libzip::api().zip_error_strerror(&e));
    controls::libzip::api().zip_error_fini(&e);
    return text;
}

// Creates root/relative folder by folder, refusing to pass through a link or a file: a link
// planted inside the target could otherwise lead the write elsewhere.
bool makeFolderInside(const QString& root, const QString& relative)
{
    QString path = root;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QFileInfo fi(path);
        if (fi.isSymLink())
            return false;
        if (!fi.exists()) {
            if (!QDir().mkdir(path))
                return false;
        } else if (!fi.isDir()) {
            return false;
        }
    }
    return true;
}

// `path` is `folder` or lies below it (both absolute and clean).
bool inside(const QString& path, const QString& folder)
{
    if (!path.startsWith(folder))
        return false;
    return path.size() == folder.size() || folder.endsWith(QLatin1Char('/')) || path[folder.size()] == QLatin1Char('/');
}

// While an archive is written, libzip makes a deflate state for every entry and frees it
// after: about 400 KB in pieces of up to 128 KB. By default pieces that large are mapped
// fresh and unmapped again, and the heap gives freed pages back, so each entry paid for
// zeroed pages and page faults costing more than compressing a small mail. Meanwhile the
// heap serves them and keeps them, and gives back what is left over at the end.
class HeapKeptWhileWriting {
public:
    HeapKeptWhileWriting()
    {
        mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    }
    ~HeapKeptWhileWriting()
    {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
    }
    HeapKeptWhileWriting(const HeapKeptWhileWriting&) = delete;
    HeapKeptWhileWriting& operator=(const HeapKeptWhileWriting&) = delete;
};

} // namespace

bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        return false; // a drive letter
    QStringList parts = name.split(QLatin1Char('/'));
    if (name.endsWith(QLatin1Char('/')))
        parts.removeLast(); // a folder entry
    // A backslash is part of a name here ("a\\b.txt" is one file), but a tool that takes it for
    // a separator must not be led out of the target either.
    for (const QString& p : parts) {
        if (p.isEmpty())
            return false;
        for (const QStringView piece : QStringView(p).split(QLatin1Char('\\')))
            if (piece == QLatin1String(".") || piece == QLatin1String(".."))
                return false;
    }
    return true;
}

QString ZipKit::progId() { return QStringLiteral("Velmora.ZipKit.1"); }

void ZipKit::registerComponent()
{
    vrt::ComponentRegistry::instance().registerFactory(progId(), [](QWidget*) -> QObject* {
        return new ZipKit;
    });
}

QString ZipKit::serverFile()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ZipKit::serverFile), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
    return {};
}

ZipKit::ZipKit(QObject* parent) : QObject(parent) {}

ZipKit::~ZipKit()
{
    for (auto& [cookie, sink] : m_sinks)
        if (auto* unknown = dynamic_cast<ComUnknown*>(sink))
            unknown->Release();
}

int32_t ZipKit::AddRef() { return ++m_ref; }

int32_t ZipKit::Release()
{
    const int32_t n = --m_ref;
    if (n == 0)
        delete this;
    return n;
}

bool ZipKit::begin()
{
    m_error.clear();
    m_systemErrno = 0;
    m_cancelled = false;
    return true;
}

bool ZipKit::fail(const QString& description, bool cancelled)
{
    m_error = description;
    m_cancelled = cancelled;
    return false;
}

QString ZipKit::resolved(const QString& path) const
{
    const QString p = vrt::normalizePath(path.trimmed());
    if (p.isEmpty() || m_baseDirectory.isEmpty() || QDir::isAbsolutePath(p))
        return p;
    return QDir(m_baseDirectory).filePath(p);
}

bool ZipKit::add(const QString& fileSpec, const QString& exclude, const QString& folderAs)
{
    begin();
    std::vector<Pending> found;
    if (!scan(fileSpec, exclude, found, folderAs))
        return false;
    return queue(std::move(found));
}

bool ZipKit::queue(std::vector<Pending> found)
{
    for (Pending& p : found)
        m_pending[p.entryName] = std::move(p);
    return m_autoSave ? save() : true;
}

bool ZipKit::scan(const QString& fileSpec, const QString& exclude, std::vector<Pending>& found, const QString& folderAs)
{
    const QString pattern = resolved(fileSpec);
    if (pattern.isEmpty())
        return fail(QStringLiteral("No file pattern"));

    const QFileInfo patternInfo(pattern);
    const bool wholeFolder = patternInfo.isDir();
    const QString folder = QDir(wholeFolder ? pattern : patternInfo.path()).absolutePath();
    const QString wildcard = wholeFolder ? kAll : wildcardOf(patternInfo.fileName());
    if (!QFileInfo(folder).isDir())
        return fail(folder + QStringLiteral(": No such folder"));
    const bool literalFile = !wildcard.contains(QLatin1Char('*')) && !wildcard.contains(QLatin1Char('?'));
    if (literalFile && !patternInfo.isFile())
        return fail(pattern + QStringLiteral(": No such file"));

    // Names are relative to the listed folder, or to its parent so they carry its name.
    QDir base(folder);
    if ((m_storeOptions & StoreFolderName) && !base.isRoot() && folderAs.isEmpty())
        base.cdUp();
    if (!folderAs.isEmpty() && (!isSafeEntryName(folderAs) || folderAs.endsWith(QLatin1Char('/'))))
        return fail(folderAs + QStringLiteral(": Name outside the archive's root"));
    const bool recurse = (m_storeOptions & StoreRecurse) && !literalFile;

    // The walk descends into no linked folder and takes no linked file, so below the folder
    // every path is already its own canonical one: the folder is resolved once, not each file.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const auto canonicalOf = [&](const QString& path) {
        if (canonicalFolder.isEmpty() || !inside(path, folder))
            return QFileInfo(path).canonicalFilePath();
        QString rest = path.mid(folder.size());
        while (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
        if (rest.isEmpty())
            return canonicalFolder;
        return canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder + rest : canonicalFolder + QLatin1Char('/') + rest;
    };
    const auto excluded = [&](const QString& path) {
        if (m_excluded.isEmpty() && m_excludedNames.empty())
            return false;
        const QString canonical = canonicalOf(path);
        for (const QString& e : m_excluded)
            if (canonical == e || canonical.startsWith(e + QLatin1Char('/')))
                return true;
        for (const auto& [in, names] : m_excludedNames)
            if (canonical.startsWith(in) && canonical.size() > in.size() && canonical[in.size()] == QLatin1Char('/')
                && names.match(canonical.mid(in.size() + 1).section(QLatin1Char('/'), 0, 0)).hasMatch())
                return true;
        return false;
    };
    const QRegularExpression namesWanted(QRegularExpression::wildcardToRegularExpression(wildcard),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression namesLeftOut(QRegularExpression::wildcardToRegularExpression(exclude.isEmpty() ? kAll : exclude),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto wanted = [&](const QString& fileName) {
        return (wildcard == kAll || namesWanted.match(fileName).hasMatch())
               && (exclude.isEmpty() || !namesLeftOut.match(fileName).hasMatch());
    };
    const QString basePath = base.absolutePath();
    const QString basePrefix = basePath.endsWith(QLatin1Char('/')) ? basePath : basePath + QLatin1Char('/');

    // Walked by the names' own bytes: a name that is not UTF-8 has no text that names it again
    // (Qt's would name another file), so it is told, never left out unseen. Only regular files
    // are taken; links are left out (one inside a listed folder could lead the archive to any
    // file) and named, as is what else is there.
    std::vector<QString> folders{folder};
    while (!folders.empty()) {
        const QString at = folders.back();
        folders.pop_back();
        DIR* dir = ::opendir(QFile::encodeName(at).constData());
        if (!dir) {
            if (errno != ENOENT)
                passOver(at, passedOverText(errno));
            continue;
        }
        const QString prefix = at.endsWith(QLatin1Char('/')) ? at : at + QLatin1Char('/');
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray raw(entry->d_name);
            if (raw == "." || raw == "..")
                continue;
            const QString fileName = QString::fromUtf8(raw);
            const QString path = prefix + fileName;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(::dirfd(dir), raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone meanwhile
                type = IFTODT(st.st_mode);
            }
            // A link is taken as what it leads to would be, and then named as left out.
            const bool link = type == DT_LNK;
            bool toFolder = type == DT_DIR;
            if (link) {
                struct stat target {};
                toFolder = ::fstatat(::dirfd(dir), raw.constData(), &target, 0) == 0 && S_ISDIR(target.st_mode);
            }
            if ((toFolder && !recurse) || (!toFolder && !wanted(fileName)) || excluded(path))
                continue;
            if (fileName.toUtf8() != raw) {
                passOver(path, notUtf8Text());
                continue;
            }
            if (link) {
                passOver(path, linkText());
                continue;
            }
            if (type == DT_DIR) {
                folders.push_back(path);
                continue;
            }
            if (type != DT_REG) {
                passOver(path, passedOverText(ENXIO));
                continue;
            }
            const QString relative = path.mid(basePrefix.size());
            const QString name = folderAs.isEmpty() ? relative : folderAs + QLatin1Char('/') + relative;
            if (!isSafeEntryName(name)) {
                passOver(path, unsafeNameText());
                continue;
            }
            // Looked at once here, so that one the user may not read costs the archive nothing;
            // the save opens it again.
            const int fd = openRegularAt(::dirfd(dir), raw.constData());
            if (fd < 0) {
                if (errno != ENOENT)
                    passOver(path, passedOverText(errno));
                continue;
            }
            ::close(fd);
            found.push_back({path, name, false, std::nullopt});
        }
        ::closedir(dir);
    }
    return true;
}

void ZipKit::passOver(const QString& path, const QString& reason)
{
    m_passedOver.push_back({path, reason});
}

void ZipKit::setExcludedPaths(const QStringList& paths)
{
    m_excluded.clear();
    m_excludedNames.clear();
    for (const QString& p : paths)
        if (!p.trimmed().isEmpty()) {
            const QFileInfo fi(vrt::normalizePath(p));
            if (fi.fileName().contains(QLatin1Char('*')) || fi.fileName().contains(QLatin1Char('?'))) {
                const QString in = QFileInfo(fi.path()).canonicalFilePath();
                if (!in.isEmpty())
                    m_excludedNames.emplace_back(in, QRegularExpression(QRegularExpression::wildcardToRegularExpression(fi.fileName())));
                continue;
            }
            const QString canonical = fi.canonicalFilePath();
            m_excluded << (canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical);
        }
}

bool ZipKit::addFileAs(const QString& file, const QString& entryName)
{
    begin();
    const QFileInfo fi(vrt::normalizePath(file));
    if (!fi.isFile() || fi.isSymLink())
        return fail(file + QStringLiteral(": No such file"));
    if (!isSafeEntryName(entryName) || entryName.endsWith(QLatin1Char('/')))
        return fail(entryName + QStringLiteral(": Name outside the archive's root"));
    m_pending[entryName] = {fi.absoluteFilePath(), entryName, true, std::nullopt};
    return m_autoSave ? save() : true;
}

void ZipKit::setFileName(const QString& value)
{
    m_fileName = vrt::normalizePath(value.trimmed());
    m_pending.clear();
    m_vanished.clear();
    m_passedOver.clear();
    m_excluded.clear();
    m_excludedNames.clear();
    m_tags.clear();
    m_comment.reset();
}

std::optional<int> ZipKit::count()
{
    begin();
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return 0;
    QString why;
    zip_t* za = openArchive(m_fileName, ZIP_RDONLY, &why);
    if (!za) {
        fail(why);
        return std::nullopt;
    }
    const int n = static_cast<int>(controls::libzip::api().zip_get_num_entries(za, 0));
    controls::libzip::api().zip_discard(za);
    return n;
}

// The sinks are told over a copy, each only while it is still connected: a sink may disconnect
// or delete itself or another. A sink may also let go of the kit's last reference besides the
// holds of the work under way: the work then stops, and no sink is told any more.
template <class Tell>
bool ZipKit::tellSinks(Tell&& tell)
{
    const auto sinks = m_sinks;
    for (const auto& [cookie, copied] : sinks) {
        if (abandoned()) {
            m_abort = true;
            return false;
        }
        const auto it = m_sinks.find(cookie);
        if (it == m_sinks.end() || it->second != copied)
            continue;
        ZipKitSink* sink = it->second;
        if (!CallOut(this).survives([&] { tell(*sink); }))
            return false;
    }
    if (abandoned())
        m_abort = true;
    return !abandoned();
}

bool ZipKit::abortRequested()
{
    bool stop = false;
    if (!m_abort && (!tellSinks([&](ZipKitSink& sink) { stop = sink.abortRequested() || stop; }) || stop))
        m_abort = true;
    return m_abort;
}

bool ZipKit::raiseProgress(double fraction)
{
    const int percent = std::clamp(static_cast<int>(fraction * 100.0), 0, 100);
    if (percent <= m_lastPercent || m_abort)
        return !m_abort;
    m_lastPercent = percent;
    bool abort = false;
    if (!tellSinks([&](ZipKitSink& sink) {
            bool mine = false;
            sink.archiveProgress(percent, mine);
            abort = abort || mine;
        }) || abort)
        m_abort = true;
    return !m_abort;
}

bool ZipKit::confirmOverwrite(const QString& name)
{
    bool confirm = false;
    // An answer given while the kit was let go replaces nothing.
    return tellSinks([&](ZipKitSink& sink) { confirm = sink.confirmOverwrite(name) || confirm; }) && confirm;
}

bool ZipKit::save()
{
    const Hold hold(*this);
    begin();
    m_vanished.clear();
    if (m_fileName.isEmpty())
        return fail(QStringLiteral("No archive file name"));
    // A file found by a pattern that is gone by the time it is read is left out and named in
    // vanished(), one that cannot be read then in passedOver(); the archive is written again
    // without it rather than not at all.
    while (hasPending()) {
        m_unreadable.clear();
        if (writePending())
            return true;
        if (m_cancelled || !dropUnreadable())
            return false;
        begin();
    }
    return true;
}

bool ZipKit::dropUnreadable()
{
    bool dropped = false;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const Pending& p = it->second;
        const auto unreadable = p.data ? m_unreadable.end() : m_unreadable.find(p.source);
        const bool gone = !p.data && unreadable == m_unreadable.end() && !QFileInfo::exists(p.source);
        if (p.required || (!gone && unreadable == m_unreadable.end())) {
            ++it;
            continue;
        }
        if (gone)
            m_vanished << p.source;
        else
            passOver(p.source, unreadable->second);
        it = m_pending.erase(it);
        dropped = true;
    }
    return dropped;
}

bool ZipKit::writePending()
{
    if (m_tempDirectory.isEmpty())
        return writeArchive(m_fileName);
    // Built in the temporary folder from a copy of the archive, then copied into place whole.
    QTemporaryFile work(QDir(m_tempDirectory).filePath(QStringLiteral("velmora-zip-XXXXXX.zip")));
    if (!work.open())
        return fail(m_tempDirectory + QStringLiteral(": ") + work.errorString());
    const QString workPath = work.fileName();
    QFile old(m_fileName);
    if (old.exists()) {
        if (!vrt::openRegularFile(old))
            return fail(m_fileName + QStringLiteral(": ") + (old.error() == QFileDevice::NoError ? passedOverText(ENXIO) : old.errorString()));
        while (!old.atEnd()) {
            const QByteArray piece = old.read(1 << 20);
            if (piece.isEmpty() || work.write(piece) != piece.size())
                return fail(workPath + QStringLiteral(": ") + work.errorString());
        }
        work.close();
    } else {
        work.close();
        QFile::remove(workPath); // libzip makes the new archive itself
    }
    if (!writeArchive(workPath))
        return false;
    QFile built(workPath);
    vrt::FileReplacer out(m_fileName);
    bool copied = built.open(QIODevice::ReadOnly) && out.open();
    while (copied && !built.atEnd()) {
        const QByteArray piece = built.read(1 << 20);
        copied = !piece.isEmpty() && out.write(piece);
    }
    if (!copied || !out.commit())
        return fail(vrt::notSavedText(m_fileName, out.errorString()));
    return true;
}

bool ZipKit::writeArchive(const QString& path)
{
    QString why;
    zip_t* za = openArchive(path, ZIP_CREATE, &why);
    if (!za)
        return fail(why.replace(path, m_fileName));
    if (m_comment) {
        const QByteArray c = m_comment->toUtf8();
        controls::libzip::api().zip_set_archive_comment(za, c.constData(), zip_uint16_t(std::min<qsizetype>(c.size(), 65535)));
    }
    const bool makePrivate = m_storeOptions & StorePrivate;
    if (makePrivate) {
        // Every folder on the way gets an entry of its own: without one an unpacking tool makes
        // it by its umask, readable by all.
        std::set<QString> folders;
        for (const auto& [name, p] : m_pending)
            for (qsizetype slash = name.indexOf(QLatin1Char('/')); slash > 0; slash = name.indexOf(QLatin1Char('/'), slash + 1))
                folders.insert(name.left(slash));
        for (const QString& folder : folders) {
            const QByteArray utf8 = (folder + QLatin1Char('/')).toUtf8();
            if (controls::libzip::api().zip_name_locate(za, utf8.constData(), ZIP_FL_ENC_UTF_8) >= 0)
                continue;
            const zip_int64_t idx = controls::libzip::api().zip_dir_add(za, utf8.constData(), ZIP_FL_ENC_UTF_8);
            if (idx < 0 || controls::libzip::api().zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                                                                    zip_uint32_t(S_IFDIR | 0700) << 16) < 0) {
                const QString d = folder + QStringLiteral(": ") + QString::fromUtf8(controls::libzip::api().zip_strerror(za));
                controls::libzip::api().zip_discard(za);
                return fail(d);
            }
        }
    }
    for (const auto& [name, p] : m_pending) {
        zip_source_t* src = p.data ? controls::libzip::api().zip_source_buffer(za, p.data->constData(), zip_uint64_t(p.data->size()), 0)
                                   : ZipFileSource::make(za, this, p.source);
        if (!src) {
            const QString d = p.source + QStringLiteral(": ") + QString::fromUtf8(controls::libzip::api().zip_strerror(za));
            controls::libzip::api().zip_discard(za);
            return fail(d);
        }
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t idx = controls::libzip::api().zip_file_add(za, utf8.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            controls::libzip::api().zip_source_free(src);
            const QString d = name + QStringLiteral(": ") + QString::fromUtf8(controls::libzip::api().zip_strerror(za));
            controls::libzip::api().zip_discard(za);
            return fail(d);
        }
        // libzip's default is zlib's best (level 9): much slower for little gain. Level 6 is
        // what zip and zlib themselves default to.
        controls::libzip::api().zip_set_file_compression(za, static_cast<zip_uint64_t>(idx),
                                                         m_method == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                                         m_method == 0 ? 0 : zip_uint32_t(m_level ? m_level : 6));
        controls::libzip::api().zip_file_set_mtime(
            za, static_cast<zip_uint64_t>(idx),
            p.data ? QDateTime::currentSecsSinceEpoch() : QFileInfo(p.source).lastModified().toSecsSinceEpoch(), 0);
        if (makePrivate)
            controls::libzip::api().zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                                                     zip_uint32_t(S_IFREG | 0600) << 16);
        if (!m_password.isEmpty()) {
            const QByteArray pw = m_password.toUtf8();
            if (controls::libzip::api().zip_file_set_encryption(za, static_cast<zip_uint64_t>(idx), ZIP_EM_AES_256, pw.constData()) < 0) {
                const QString d = name + QStringLiteral(": ") + QString::fromUtf8(controls::libzip::api().zip_strerror(za));
                controls::libzip::api().zip_discard(za);
                return fail(d);
            }
        }
    }

    m_lastPercent = -1;
    m_abort = false;
    controls::libzip::api().zip_register_progress_callback_with_state(za, 0.01, &ZipKitCallbacks::progress, nullptr, this);
    controls::libzip::api().zip_register_cancel_callback_with_state(za, &ZipKitCallbacks::cancel, nullptr, this);
    // libzip writes a temporary file and renames it at the end: a failed or cancelled save
    // leaves neither a partial archive nor a damaged old one.
    int closed = 0;
    {
        const HeapKeptWhileWriting kept;
        closed = controls::libzip::api().zip_close(za);
    }
    if (closed < 0) {
        zip_error_t* error = controls::libzip::api().zip_get_error(za);
        const bool cancelled = controls::libzip::api().zip_error_code_zip(error) == ZIP_ER_CANCELLED;
        if (controls::libzip::api().zip_error_system_type(error) == ZIP_ET_SYS)
            m_systemErrno = controls::libzip::api().zip_error_code_system(error);
        QString d = m_fileName + QStringLiteral(": ") + QString::fromUtf8(controls::libzip::api().zip_strerror(za));
        // libzip does not say which file failed; the sources told, or one that is gone.
        if (!m_unreadable.empty()) {
            d = m_unreadable.begin()->first + QStringLiteral(": ") + m_unreadable.begin()->second;
        } else {
            for (const auto& [name, p] : m_pending)
                if (!p.data && !QFileInfo::exists(p.source)) {
                    d = p.source + QStringLiteral(": No such file");
                    break;
                }
        }
        controls::libzip::api().zip_discard(za);
        return fail(d, cancelled);
    }
    raiseProgress(1.0);
    m_pending.clear();
    m_comment.reset();
    return true;
}

namespace {

// The room left for this user on the disk of `folder`; unbounded when it cannot be told.
qint64 freeRoom(const QString& folder)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return std::numeric_limits<qint64>::max();
    return qint64(fs.f_bavail) * qint64(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
}

// The unpacked size the archive states for an entry, counted in whole blocks as the disk
// stores it; 0 when it states none.
qint64 statedSize(zip_t* za, zip_uint64_t index)
{
    zip_stat_t st {};
    if (controls::libzip::api().zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return 0;
    constexpr qint64 Block = 4096;
    const qint64 size = qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(1) << 50));
    return (size + Block - 1) / Block * Block;
}

// A second name beside `file` for what it holds now (a file or a link, never followed), so that
// it can be put back after `file` is replaced; empty with errno set when none can be made.
QString keepAside(const QString& file)
{
    const QFileInfo info(file);
    const QByteArray from = QFile::encodeName(file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString kept = info.dir().filePath(QStringLiteral(".%1.kept-%2").arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const QByteArray to = QFile::encodeName(kept);
        if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0)
            return kept;
        if (errno == EEXIST)
            continue;
        // A file system without links: a copy, of a regular file only.
        if ((errno == EPERM || errno == EOPNOTSUPP) && !info.isSymLink() && vrt::replaceWithCopy(file, kept, nullptr, 0600))
            return kept;
        return {};
    }
    errno = EEXIST;
    return {};
}

// The second names keepAside gives: ".name.kept-1a2b3c4d".
const QRegularExpression& keptName()
{
    static const QRegularExpression re(QStringLiteral(R"(^\.(.+)\.kept-[0-9a-f]{8}$)"), QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// An extraction holds its target folder's lock while it writes, so the next one can tell
// second names still in use from those one that was killed left behind.
struct TargetLock {
    int fd = -1;
    bool held = false;
    explicit TargetLock(const QString& folder)
        : fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC))
    {
        held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~TargetLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;
};

// Puts right what an extraction killed part way left in `folder`, as it would have on a
// failure: beside each file it replaced, a second name holds the user's old file. The same
// file under both names: the second goes. Another file, the one the killed extraction wrote
// and not changed since the old one was kept: the old one comes back. One changed since is
// the user's: both stay. The file gone: the old one comes back.
void settleKept(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral(".*.kept-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const auto match = keptName().match(name);
        if (!match.hasMatch())
            continue;
        const QByteArray kept = QFile::encodeName(dir.filePath(name));
        const QByteArray file = QFile::encodeName(dir.filePath(match.captured(1)));
        struct stat k {}, f {};
        if (::lstat(kept.constData(), &k) != 0)
            continue;
        if (::lstat(file.constData(), &f) != 0) {
            if (errno == ENOENT)
                ::rename(kept.constData(), file.constData());
            continue;
        }
        if (f.st_dev == k.st_dev && f.st_ino == k.st_ino) {
            ::unlink(kept.constData());
            continue;
        }
        const bool unchanged = f.st_mtim.tv_sec < k.st_ctim.tv_sec
                               || (f.st_mtim.tv_sec == k.st_ctim.tv_sec && f.st_mtim.tv_nsec <= k.st_ctim.tv_nsec);
        if (!S_ISDIR(f.st_mode) && unchanged)
            ::rename(kept.constData(), file.constData());
    }
}

QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1); }

QString noRoomText(qint64 needed, qint64 room)
{
    return vrt::translated(QStringLiteral("Na disku nema dovoljno mjesta: arhiva se raspakira u više od %1 MB, a slobodno je %2 MB."))
        .arg(megabytes(needed), megabytes(room));
}

} // namespace

bool ZipKit::extract(const QString& pattern, const QString& targetFolder)
{
    begin();
    const QString wildcard = wildcardOf(pattern.trimmed());
    return extractEntries([&](int, const QString& name) {
        return matchesWildcard(wildcard, name.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty));
    }, targetFolder);
}

bool ZipKit::extractEntries(const std::function<bool(int, const QString&)>& chosen, const QString& targetFolder)
{
    const Hold hold(*this);
    if (m_fileName.isEmpty())
        return fail(QStringLiteral("No archive file name"));
    const QString target = QDir(resolved(targetFolder)).absolutePath();
    if (targetFolder.trimmed().isEmpty() || !QDir().mkpath(target))
        return fail(target + QStringLiteral(": Cannot create the folder"));

    zip_t* za = openRead();
    if (!za)
        return false;
    // Files this extraction made, and those it replaced with a second name holding what was
    // there: a failure takes them back, so nothing is left as if the archive had been
    // extracted whole, and no file keeps contents it did not have before.
    QStringList made;
    std::vector<std::pair<QString, QString>> replaced; // the file, its old contents kept
    const auto failClosed = [&](const QString& d, bool cancelled = false) {
        controls::libzip::api().zip_discard(za);
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
            ::rename(QFile::encodeName(it->second).constData(), QFile::encodeName(it->first).constData());
        for (const QString& file : made)
            QFile::remove(file);
        return fail(d, cancelled);
    };

    // Every name and the count are checked before anything is written, so a hostile archive
    // writes nothing; sizes are checked while inflating.
    CappedZipReader reader(za, m_extractCaps);
    const qint64 n = reader.checkEntries();
    if (n < 0)
        return failClosed(reader.error());
    std::vector<std::pair<zip_uint64_t, QString>> entries;
    std::set<QString> folders{target};
    for (qint64 i = 0; i < n; ++i) {
        const QString name = reader.name(zip_uint64_t(i));
        if (chosen(int(i), name)) {
            entries.emplace_back(static_cast<zip_uint64_t>(i), name);
            folders.insert(target + QLatin1Char('/') + name.section(QLatin1Char('/'), 0, -2));
        }
    }
    // Unless another extraction is writing here now, what a killed one left in the folders
    // this one writes into is put right first.
    const TargetLock lock(target);
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    if (lock.held)
        for (const QString& folder : folders) {
            // Never through a link out of the target.
            const QString canonical = QFileInfo(folder).canonicalFilePath();
            if (!canonical.isEmpty() && (canonical == canonicalTarget || canonical.startsWith(canonicalTarget + QLatin1Char('/'))))
                settleKept(folder);
        }

    // The disk's free room bounds what is written: the sizes the archive states are weighed
    // against it before anything is written, and as they are not trusted, the inflating stops
    // at that room too.
    const qint64 room = freeRoom(target);
    qint64 stated = 0, unpacked = 0;
    for (const auto& [index, name] : entries)
        stated += statedSize(za, index);
    if (stated > room)
        return failClosed(noRoomText(stated, room));

    m_lastPercent = -1;
    m_abort = false;
    raiseProgress(0.0);
    for (size_t k = 0; k < entries.size(); ++k) {
        const auto& [index, name] = entries[k];
        const bool folderEntry = name.endsWith(QLatin1Char('/'));
        const QString folder = folderEntry ? name : name.section(QLatin1Char('/'), 0, -2);
        if (!makeFolderInside(target, folder))
            return failClosed(QStringLiteral("Unsafe name in archive: ") + name);
        if (!folderEntry) {
            const QString dest = target + QLatin1Char('/') + name;
            const QFileInfo destInfo(dest);
            const bool existed = destInfo.exists() || destInfo.isSymLink();
            if (existed && !(m_extractOptions & ExtractOverwrite) && !confirmOverwrite(name))
                continue;
            if (destInfo.isDir())
                return failClosed(dest + QStringLiteral(": A folder has this name"));
            // A link under the name is replaced, not followed; a file there stays until the
            // new one is whole.
            vrt::FileReplacer out(dest);
            if (!out.open())
                return failClosed(vrt::notSavedText(dest, out.errorString()));
            bool written = true, roomLeft = true;
            const bool read = reader.read(index, [&](const char* data, qint64 size) {
                if ((unpacked += size) > room)
                    return roomLeft = false;
                return written = out.write(data, size);
            });
            if (!read)
                return failClosed(!roomLeft ? noRoomText(unpacked, room)
                                  : written ? reader.error()
                                            : vrt::notSavedText(dest, out.errorString()));
            if (existed) {
                const QString kept = keepAside(dest);
                if (kept.isEmpty())
                    return failClosed(vrt::notSavedText(dest, vrt::fileErrorText(errno)));
                replaced.emplace_back(dest, kept);
            }
            if (!out.commit())
                return failClosed(vrt::notSavedText(dest, out.errorString()));
            if (!existed)
                made << dest;
        }
        if (!raiseProgress(static_cast<double>(k + 1) / static_cast<double>(entries.size())))
            return failClosed(libzipText(ZIP_ER_CANCELLED), true);
    }
    controls::libzip::api().zip_discard(za);
    for (const auto& [file, kept] : replaced)
        QFile::remove(kept);
    raiseProgress(1.0);
    return true;
}

uint32_t ZipKit::advise(ZipKitSink* sink)
{
    if (!sink)
        return 0;
    if (auto* unknown = dynamic_cast<ComUnknown*>(sink))
        unknown->AddRef();
    const uint32_t cookie = m_nextCookie++;
    m_sinks[cookie] = sink;
    return cookie;
}

bool ZipKit::unadvise(uint32_t cookie)
{
    const auto it = m_sinks.find(cookie);
    if (it == m_sinks.end())
        return false;
    ZipKitSink* sink = it->second;
    m_sinks.erase(it);
    if (auto* unknown = dynamic_cast<ComUnknown*>(sink))
        unknown->Release();
    return true;
}

namespace {

// A pattern with a folder in it names whole entry names, one without names their last part.
bool entryMatches(const QString& pattern, const QString& name)
{
    const QString wildcard = wildcardOf(pattern.trimmed());
    if (wildcard.contains(QLatin1Char('/')))
        return matchesWildcard(wildcard, name);
    return matchesWildcard(wildcard, name.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty));
}

} // namespace

zip_t* ZipKit::openRead()
{
    if (m_fileName.isEmpty()) {
        fail(QStringLiteral("No archive file name"));
        return nullptr;
    }
    QString why;
    zip_t* za = openArchive(m_fileName, ZIP_RDONLY, &why);
    if (!za) {
        fail(why);
        return nullptr;
    }
    if (!m_password.isEmpty())
        controls::libzip::api().zip_set_default_password(za, m_password.toUtf8().constData());
    return za;
}

bool ZipKit::rewrite(const std::function<bool(zip_t*)>& change)
{
    if (m_fileName.isEmpty())
        return fail(QStringLiteral("No archive file name"));
    // The archive library renames its new file over the old one itself: the writer's rules
    // (a file marked read-only is refused) are asked first.
    QString why;
    if (!vrt::mayReplace(m_fileName, {}, &why))
        return fail(vrt::notSavedText(m_fileName, why));
    zip_t* za = openArchive(m_fileName, 0, &why);
    if (!za)
        return fail(why);
    if (!change(za)) {
        controls::libzip::api().zip_discard(za);
        return false;
    }
    // Written to a temporary file and renamed: the archive is changed whole or not at all.
    if (controls::libzip::api().zip_close(za) < 0) {
        const QString d = m_fileName + QStringLiteral(": ") + QString::fromUtf8(controls::libzip::api().zip_strerror(za));
        controls::libzip::api().zip_discard(za);
        return fail(d);
    }
    return true;
}

bool ZipKit::addData(const QString& entryName, const QByteArray& data)
{
    begin();
    if (!isSafeEntryName(entryName) || entryName.endsWith(QLatin1Char('/')))
        return fail(entryName + QStringLiteral(": Name outside the archive's root"));
    m_pending[entryName] = {QString(), entryName, true, data};
    return m_autoSave ? save() : true;
}

bool ZipKit::freshen(const QString& fileSpec, const QString& exclude)
{
    begin();
    const auto held = items();
    if (!held)
        return false;
    std::vector<Pending> found;
    if (!scan(fileSpec, exclude, found))
        return false;
    std::vector<Pending> newer;
    for (Pending& p : found)
        for (const ZipItem& i : *held)
            if (i.name == p.entryName && QFileInfo(p.source).lastModified().toSecsSinceEpoch() > i.modified.toSecsSinceEpoch())
                newer.push_back(std::move(p));
    return queue(std::move(newer));
}

std::optional<std::vector<ZipItem>> ZipKit::items()
{
    begin();
    std::vector<ZipItem> out;
    if (!m_fileName.isEmpty() && !QFileInfo::exists(m_fileName))
        return out;
    zip_t* za = openRead();
    if (!za)
        return std::nullopt;
    const zip_int64_t n = controls::libzip::api().zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (controls::libzip::api().zip_stat_index(za, zip_uint64_t(i), 0, &st) < 0)
            continue;
        ZipItem item;
        item.index = int(i);
        item.name = QString::fromUtf8(st.name);
        item.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        item.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
        if (st.valid & ZIP_STAT_MTIME)
            item.modified = QDateTime::fromSecsSinceEpoch(st.mtime);
        item.tagged = m_tags.count(item.name) > 0;
        out.push_back(std::move(item));
    }
    controls::libzip::api().zip_discard(za);
    return out;
}

std::optional<ZipItem> ZipKit::item(int index)
{
    const auto all = items();
    if (!all)
        return std::nullopt;
    if (index < 0 || size_t(index) >= all->size()) {
        fail(QStringLiteral("No entry at %1").arg(index));
        return std::nullopt;
    }
    return (*all)[size_t(index)];
}

std::optional<int> ZipKit::find(const QString& name)
{
    const auto all = items();
    if (!all)
        return std::nullopt;
    for (const ZipItem& i : *all)
        if (i.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i.index;
    return -1;
}

bool ZipKit::remove(const QString& pattern, const QString& exclude)
{
    begin();
    int removed = 0;
    const bool ok = rewrite([&](zip_t* za) {
        const zip_int64_t n = controls::libzip::api().zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char* raw = controls::libzip::api().zip_get_name(za, zip_uint64_t(i), 0);
            const QString name = raw ? QString::fromUtf8(raw) : QString();
            if (!raw || !entryMatches(pattern, name) || (!exclude.trimmed().isEmpty() && entryMatches(exclude, name)))
                continue;
            controls::libzip::api().zip_delete(za, zip_uint64_t(i));
            m_tags.erase(name);
            ++removed;
        }
        return removed > 0 || fail(pattern + QStringLiteral(": No such entry"));
    });
    return ok;
}

bool ZipKit::removeAt(int index)
{
    begin();
    return rewrite([&](zip_t* za) {
        if (index < 0 || index >= controls::libzip::api().zip_get_num_entries(za, 0))
            return fail(QStringLiteral("No entry at %1").arg(index));
        if (const char* raw = controls::libzip::api().zip_get_name(za, zip_uint64_t(index), 0))
            m_tags.erase(QString::fromUtf8(raw));
        return controls::libzip::api().zip_delete(za, zip_uint64_t(index)) == 0
               || fail(QString::fromUtf8(controls::libzip::api().zip_strerror(za)));
    });
}

bool ZipKit::extractAt(int index, const QString& targetFolder)
{
    begin();
    const auto count = this->count();
    if (!count)
        return false;
    if (index < 0 || index >= *count)
        return fail(QStringLiteral("No entry at %1").arg(index));
    return extractEntries([index](int i, const QString&) { return i == index; }, targetFolder);
}

std::optional<QByteArray> ZipKit::extractToBytes(const QString& name)
{
    const auto index = find(name);
    if (!index)
        return std::nullopt;
    if (*index < 0) {
        fail(name + QStringLiteral(": No such entry"));
        return std::nullopt;
    }
    zip_t* za = openRead();
    if (!za)
        return std::nullopt;
    CappedZipReader reader(za, m_extractCaps);
    QByteArray out;
    const bool read = reader.checkEntries() >= 0 && reader.readAll(zip_uint64_t(*index), &out);
    const QString error = reader.error();
    controls::libzip::api().zip_discard(za);
    if (!read) {
        fail(error);
        return std::nullopt;
    }
    return out;
}

int ZipKit::tag(const QString& pattern)
{
    const auto all = items();
    int named = 0;
    for (const ZipItem& i : all.value_or(std::vector<ZipItem>{}))
        if (entryMatches(pattern, i.name)) {
            m_tags.insert(i.name);
            ++named;
        }
    if (all && named == 0)
        fail(pattern + QStringLiteral(": No such entry"));
    return named;
}

int ZipKit::untag(const QString& pattern)
{
    begin();
    int named = 0;
    for (auto it = m_tags.begin(); it != m_tags.end();)
        if (entryMatches(pattern, *it)) {
            it = m_tags.erase(it);
            ++named;
        } else {
            ++it;
        }
    if (named == 0)
        fail(pattern + QStringLiteral(": No tagged entry"));
    return named;
}

bool ZipKit::removeTagged()
{
    begin();
    if (m_tags.empty())
        return fail(QStringLiteral("No entry is tagged"));
    const std::set<QString> tagged = m_tags;
    return rewrite([&](zip_t* za) {
        const zip_int64_t n = controls::libzip::api().zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < n; ++i)
            if (const char* raw = controls::libzip::api().zip_get_name(za, zip_uint64_t(i), 0); raw && tagged.count(QString::fromUtf8(raw)))
                controls::libzip::api().zip_delete(za, zip_uint64_t(i));
        m_tags.clear();
        return true;
    });
}

bool ZipKit::extractTagged()
{
    begin();
    if (m_tags.empty())
        return fail(QStringLiteral("No entry is tagged"));
    if (m_baseDirectory.isEmpty())
        return fail(QStringLiteral("No base folder to extract into"));
    return extractEntries([this](int, const QString& name) { return m_tags.count(name) > 0; }, m_baseDirectory);
}

bool ZipKit::freshenTagged()
{
    begin();
    if (m_tags.empty())
        return fail(QStringLiteral("No entry is tagged"));
    if (m_baseDirectory.isEmpty())
        return fail(QStringLiteral("No base folder to take the files from"));
    const auto held = items();
    if (!held)
        return false;
    std::vector<Pending> newer;
    for (const ZipItem& i : *held) {
        if (!i.tagged || i.name.endsWith(QLatin1Char('/')))
            continue;
        const QFileInfo source(QDir(m_baseDirectory).filePath(i.name));
        if (source.isFile() && !source.isSymLink() && source.lastModified().toSecsSinceEpoch() > i.modified.toSecsSinceEpoch())
            newer.push_back({source.absoluteFilePath(), i.name, true, std::nullopt});
    }
    return queue(std::move(newer));
}

bool ZipKit::testTagged()
{
    begin();
    if (m_tags.empty())
        return fail(QStringLiteral("No entry is tagged"));
    zip_t* za = openRead();
    if (!za)
        return false;
    CappedZipReader reader(za, m_extractCaps);
    const qint64 n = reader.checkEntries();
    bool ok = n >= 0;
    QString error = reader.error();
    for (qint64 i = 0; ok && i < n; ++i) {
        const QString name = reader.name(zip_uint64_t(i));
        if (m_tags.count(name) && !name.endsWith(QLatin1Char('/'))) {
            ok = reader.read(zip_uint64_t(i), [](const char*, qint64) { return true; });
            if (!ok)
                error = name + QStringLiteral(": ") + reader.error();
        }
    }
    controls::libzip::api().zip_discard(za);
    return ok || fail(error);
}

void ZipKit::setBaseDirectory(const QString& value)
{
    const QString p = vrt::normalizePath(value.trimmed());
    m_baseDirectory = p.isEmpty() ? QString() : QDir(p).absolutePath();
}

bool ZipKit::setTempDirectory(const QString& value)
{
    begin();
    const QString p = vrt::normalizePath(value.trimmed());
    if (!p.isEmpty() && !QFileInfo(p).isDir())
        return fail(p + QStringLiteral(": No such folder"));
    m_tempDirectory = p.isEmpty() ? QString() : QDir(p).absolutePath();
    return true;
}

bool ZipKit::setCompressionMethod(int32_t value)
{
    begin();
    if (value != 0 && value != 8)
        return fail(QStringLiteral("Unsupported compression method: %1").arg(value));
    m_method = value;
    return true;
}

bool ZipKit::setDeflateLevel(int32_t value)
{
    begin();
    if (value < 0 || value > 9)
        return fail(QStringLiteral("Unsupported deflate level: %1").arg(value));
    m_level = value;
    return true;
}

std::optional<QString> ZipKit::comment()
{
    begin();
    if (m_comment)
        return m_comment;
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return QString();
    zip_t* za = openRead();
    if (!za)
        return std::nullopt;
    int length = 0;
    const char* c = controls::libzip::api().zip_get_archive_comment(za, &length, 0);
    const QString text = c ? QString::fromUtf8(c, length) : QString();
    controls::libzip::api().zip_discard(za);
    return text;
}

bool ZipKit::setLogging(bool value)
{
    begin();
    if (value) {
        QFile f(m_logFile);
        if (m_logFile.trimmed().isEmpty())
            return fail(QStringLiteral("No log file"));
        if (!appendable(m_logFile))
            return fail(m_logFile + QStringLiteral(": ") + passedOverText(ENXIO));
        if (!f.open(QIODevice::Append | QIODevice::Text))
            return fail(m_logFile + QStringLiteral(": ") + f.errorString());
    }
    m_logging = value;
    return true;
}

void ZipKit::log(const QString& operation, bool ok, const QString& reason)
{
    if (!m_logging || m_logFile.isEmpty())
        return;
    QFile f(m_logFile);
    if (!appendable(m_logFile) || !f.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&f);
    out << QDateTime::currentDateTime().toString(Qt::ISODate) << '\t' << operation << '\t'
        << (ok ? QStringLiteral("OK") : QStringLiteral("failed: ") + (reason.isEmpty() ? m_error : reason)) << '\n';
}

} // namespace controls
