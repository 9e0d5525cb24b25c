// Every file a start or a restore reads is opened through the one opener (vrt::openRegularFile)
// or looked at first (vrt::isRegularFile): a FIFO or a device under its name would hold the
// program for ever, past every signal. This reads the sources and finds every read-open of a
// file; each must be on that path (the call, or the look in the lines just before it) or stand
// in the table below with the reason. The table in docs/architecture.md is this table.
#include "tests/support/SourceSites.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Row = testsupport::SiteRow;

// The read-opens off the opener's path, each with its reason.
const Row kReadSites[] = {
    {"runtime/FileReplace.cpp", "O_RDONLY | O_DIRECTORY", "a folder opened to sync it: `O_DIRECTORY` opens nothing else"},
    {"runtime/FileReplace.cpp", "O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK",
     "an abandoned temporary file: opened without waiting, used only when `fstat` finds a regular file"},
    {"runtime/ProcessFiles.cpp", "O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK",
     "a process lock in a read-only folder: opened without waiting, its content never read"},
    {"runtime/ProcessFiles.cpp", "cmdline.open(QIODevice::ReadOnly)", "a process's command line under `/proc`, the kernel's own"},
    {"services/DosFile.cpp", "O_RDONLY | O_NONBLOCK | O_NOCTTY", "another open's sharing looked at: opened without waiting, never read"},
    {"extensions/LineFile.cpp", "return QIODevice::ReadOnly", "the file a script opens by name, never one a start reads"},
    {"extensions/RtfControl.cpp", "in.open(QIODevice::ReadOnly)",
     "the file the user or a script loads into the editor, refused first unless `QFileInfo::isFile` (a regular file)"},
    {"services/DocxWordObject.cpp", "file.open(QIODevice::ReadOnly)", "a picture a script inserts into a document"},
    {"services/QuilvoImport.cpp", "in.open(QIODevice::ReadOnly)", "the table the translation import is given on its command line"},
    {"mailtransfer/EmailWindow.cpp", "!info.isFile() || info.size()", "a mail's text: refused first unless `QFileInfo::isFile` (a regular file)"},
    {"mailtransfer/Receive.cpp", "QLockFile lock(path)",
     "the receive's lock (`Korbelsteen.receive.lock`): looked at with `vrt::isRegularFile` by the receive's own change", true},
    {"mailtransfer/Receive.cpp", "QLockFile guard(path + QStringLiteral(\".rmlock\"))",
     "the receive lock's removal guard, made only while the receive's lock is held", true},
    {"runtime/FileReplace.cpp", "file.open(fd, QIODevice::ReadOnly", "the opener itself: the descriptor is used only when `fstat` finds a regular file"},
    {"runtime/ProcessFiles.cpp", "O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW",
     "a process lock: reading and writing, which never waits on a FIFO, its content never read"},
    {"runtime/SqliteDialect.cpp", "sqlite3_open_v2(\":memory:\"", "a database in memory: no file"},
    {"runtime/SqliteDialect.cpp", "sqlite3_open_v2(name.c_str(), &db, flags, nullptr)",
     "the database's look, asked only of a regular file (`refusalOf` looks first)"},
    {"runtime/SqliteDialect.cpp", "sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE",
     "the database the start has opened already, a regular file (`refusalOf`)"},
    {"services/DosFile.cpp", "O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW",
     "the sharing lock file in the user's 0700 folder: reading and writing never waits on a FIFO, its content never read"},
    {"services/DosFile.cpp", "O_RDWR | O_CLOEXEC | O_NOFOLLOW", "the sharing lock file, as above"},
    {"services/DosFile.cpp", "O_PATH | O_CLOEXEC", "`O_PATH` reads nothing: only the file's device and inode are asked"},
    {"services/DosFile.cpp", "flags | O_NONBLOCK | O_NOCTTY",
     "the binary file class's open: looked at with `stat` first, opened without waiting, used only when `fstat` finds a regular file (a missing one is made)"},
    {"services/DosFile.cpp", "flags |= O_", "the open mode's access, which `openRegularOrNew` opens with"},
    {"services/QuilvoTables.cpp", "SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)", "a new translation table: made only where nothing has the name"},
    {"services/QuilvoTables.cpp", "sqlite3_open_v2(\":memory:\"", "an empty table in memory for one that is missing where nothing may be written: no file"},
    {"services/QuilvoTables.cpp", "sqlite3_open_v2(name.constData(), &m_db, flags, nullptr)",
     "a translation table looked at with `vrt::isRegularFile` when it is there (one made just before otherwise)"},
    {"extensions/LineFile.cpp", "QIODevice::ReadWrite;", "the file a script opens by name, never one a start reads"},
    {"extensions/QuickFilterStore.cpp", "sqlite3_open_v2(file.toUtf8()", "the saved filters' own database in the data folder"},
    {"extensions/DragLink.cpp", "QPixmap dropCursor(DROPCURSOR)", "the cursor pictures a script names for a drag"},
    {"procedures/backup/BackupRun.cpp", "sqlite3_open_v2(QFile::encodeName(target)", "the snapshot, a new file in the backup's private work folder"},
    {"protocols/ZipKit.cpp", "O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY",
     "a file of a listed folder: opened without waiting, used only when `fstat` finds a regular file"},
    {"protocols/ZipKit.cpp", "built.open(QIODevice::ReadOnly) && out.open()", "the archive this save has just written in its private work folder"},
    {"protocols/ZipKit.cpp", "O_RDONLY | O_DIRECTORY", "a folder opened to lock it: `O_DIRECTORY` opens nothing else"},
    {"protocols/MailHtml.cpp", "O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY",
     "a picture a mail's page names: opened without waiting, used only when `fstat` finds a regular file"},
    {"protocols/MailManager.cpp", "buffer.open(QIODevice::ReadOnly)", "a message in memory: no file"},
    {"protocols/MailManager.cpp", "built.open(QIODevice::ReadOnly)", "the message file this send has just written (a temporary file of its own)"},
    {"controls/SkinFramework.cpp", "builtIn.open(QIODevice::ReadOnly)", "the skin built into the program (`:/`)"},
    {"controls/GanttModel.cpp", "file.open(QIODevice::ReadOnly)", "a plan the user opens (its FIFO is mended by the plan's own change)", true},
    // Pictures that are no file: drawn here, made of another picture, or built into the program.
    {"chrome/GdiClass.cpp", "QIcon(path).pixmap(width, height)", "a picture built into the program (a `:/` resource)"},
    {"chrome/GdiClass.cpp", "imageOf(QIcon(file), width, height)", "a picture of the program's module icons (`folderIcon` of a `:/` folder)"},
    {"chrome/Toolbar.cpp", "QIcon(icon.pixmap(width, height))", "an icon made of a picture already made"},
    {"extensions/RtfControl.cpp", "QIcon(swatch)", "a colour swatch drawn here"},
    {"extensions/QbeWindows.cpp", "QIcon(pm)", "a picture drawn here"},
    {"procedures/calendar/CalendarForms.cpp", "QPixmap p(size)", "a colour swatch drawn here"},
    {"procedures/calendar/CalendarForms.cpp", "QIcon icon(picture)", "an icon of the swatch drawn here"},
    {"controls/TrayIcon.cpp", "QIcon(blank)", "a blank picture drawn here"},
    {"controls/Images.cpp", "QIcon(new DrawingEngine(drawn))", "a drawing built into the program (`drawingFile`)"},
};

const char* const kFolders[] = {"runtime", "chrome", "extensions", "services", "procedures", "mailtransfer", "shell",
                                "controls", "protocols", "tools", "data"};

// Every statement that opens a file to read it, or has a library do so.
std::vector<testsupport::SourceSite> readOpens(const QString& root)
{
    static const std::vector<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral(R"(\b(QIODevice|QIODeviceBase|QFile|QFileDevice)::(ReadOnly|ReadWrite)\b)")),
        QRegularExpression(QStringLiteral(R"(\bstd::(ifstream|fstream|basic_ifstream)\b)")),
        QRegularExpression(QStringLiteral(R"(\b(fopen|freopen)\s*\([^;]*"r)")),
        // Any call given a reading access mode, whoever opens with it (a library's own open too).
        QRegularExpression(QStringLiteral(R"(\bO_(RDONLY|RDWR)\b)")),
        // The system's open with its flags held elsewhere (a variable): reading unless they are
        // plainly write-only.
        QRegularExpression(QStringLiteral(R"(((?<!\w)::(open|open64|openat)|(?<![\w.>:])(open64|openat))\s*\((?![^;]*\bO_WRONLY\b))")),
        // A settings file on a path (an in-memory one, with no name, reads nothing).
        QRegularExpression(QStringLiteral(R"(\bQSettings\b(?!>\(QString\(\))[^;]*\b(NativeFormat|IniFormat)\b)")),
        QRegularExpression(QStringLiteral(R"(\bQLockFile\s*(\w+\s*)?\()")),
        QRegularExpression(QStringLiteral(R"(\bzip_open\s*\([^;]*ZIP_RDONLY)")),
        QRegularExpression(QStringLiteral(R"(\bzip_source_file\s*\()")),
        QRegularExpression(QStringLiteral(R"(\bsqlite3_open(_v2)?\s*\()")),
        QRegularExpression(QStringLiteral(R"(\bload_file\s*\()")),
        // A picture made from a file: anything but an empty one, a size, another picture or a
        // resource of the program's own (":/...").
        QRegularExpression(QStringLiteral(
            R"(\b(QImage|QPixmap|QIcon|QImageReader|QMovie)\b\s*(\w+\s*)?[({]\s*(?![)}]|\d|-|const\b|int\b|bool\b|QSize\b|std::max|QPixmap::fromImage\(|(QStringLiteral|QLatin1String)\(\s*":/|":/|[\w:<>]+\s*[&*]+\s*\w|[^;]*\bFormat_))")),
    };
    return testsupport::sourceSites(root, {std::begin(kFolders), std::end(kFolders)}, patterns, 8);
}

// The path a look is given (the text between its parentheses), for each look in `text`.
QStringList lookedAt(const QString& text, const QString& call)
{
    QStringList paths;
    for (qsizetype at = text.indexOf(call); at >= 0; at = text.indexOf(call, at + 1)) {
        qsizetype i = at + call.size(), depth = 1;
        for (; i < text.size() && depth > 0; ++i)
            depth += text[i] == QLatin1Char('(') ? 1 : text[i] == QLatin1Char(')') ? -1 : 0;
        paths << text.mid(at + call.size(), i - 1 - at - call.size()).trimmed();
    }
    return paths;
}

// Through the opener, or after the look that passes over anything but a regular file, of the
// path that is opened: the look's path is named again beside it, in the statement that opens
// or in the lines before (the file object made of it).
bool onTheOpenersPath(const testsupport::SourceSite& s)
{
    if (s.statement.contains(QLatin1String("openRegularFile(")))
        return true;
    const QString text = s.before + s.statement;
    // The receive's lock is looked at through `receiveLockUsable`: a regular file or none.
    for (const char* call : {"isRegularFile(", "receiveLockUsable("}) {
        const QString name = QLatin1String(call);
        for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
            const QString path = lookedAt(text.mid(at), name).value(0);
            if (path.isEmpty())
                continue;
            const QString rest = text.left(at) + text.mid(at + name.size() + path.size());
            // Named as a value: a parameter of that name (after "&") is no file made of it.
            const QRegularExpression named(QStringLiteral("(?<![\\w.>&])(?<!&\\s)") + QRegularExpression::escape(path) + QStringLiteral("(?!\\w)"));
            if (rest.contains(named))
                return true;
        }
    }
    return false;
}

QString markdownTable()
{
    return testsupport::markdownTable(QStringLiteral("| file | opened for reading | why not through the opener |"), kReadSites);
}

} // namespace

TEST(ReadSites, EveryReadOpenIsTheOpenersOrListed)
{
    const QString root = testsupport::sourceDir();
    ASSERT_TRUE(QFileInfo(root + QStringLiteral("/runtime/FileReplace.cpp")).isFile()) << root.toStdString();
    const std::vector<testsupport::SourceSite> sites = readOpens(root);
    // The pattern finds the sites it was made for: the opener's own open, the settings lock.
    const auto found = [&](const char* file, const char* piece) {
        return std::any_of(sites.begin(), sites.end(), [&](const testsupport::SourceSite& s) {
            return s.file == QLatin1String(file) && s.statement.contains(QLatin1String(piece));
        });
    };
    EXPECT_TRUE(found("runtime/FileReplace.cpp", "O_RDONLY | O_NONBLOCK | O_NOCTTY"));
    EXPECT_TRUE(found("runtime/IniFile.cpp", "QLockFile lock(lockPath(path))"));
    EXPECT_TRUE(found("runtime/IniClass.cpp", "NativeFormat"));
    testsupport::expectSitesListed(sites, kReadSites, onTheOpenersPath, "reads a file off the opener");

    // The architecture notes show this table as it is here.
    EXPECT_TRUE(testsupport::architectureNotes(root).contains(markdownTable()))
        << "docs/architecture.md should hold the table of read sites:\n"
        << markdownTable().toStdString();
}

// Each way of reading a file the sites are looked for in is found, in every folder, and is off
// the opener's path unless the path it opens was looked at: a source tree of such sites alone.
TEST(ReadSites, EverySpellingAndFolderIsFound)
{
    const struct {
        const char* file;
        const char* code;
        bool onPath;
    } cases[] = {
        {"controls/A.cpp", "void a(const QString& path) { QFile f(path); f.open(QIODevice::ReadOnly); }", false},
        {"protocols/A.cpp", "void a(const QString& path) { QFile f(path); f.open(QIODeviceBase::ReadWrite); }", false},
        {"tools/A.cpp", "int a(const QByteArray& p, int flags) { return ::open(p.constData(), flags); }", false},
        {"data/A.cpp", "void a(sqlite3** db, const char* p) { sqlite3_open_v2(p, db, SQLITE_OPEN_READONLY, nullptr); }", false},
        {"runtime/A.cpp", "QImage a(const QString& path) { QImage image(path); return image; }", false},
        {"chrome/A.cpp", "QPixmap a(const QString& path) { return QPixmap(path); }", false},
        {"shell/A.cpp", "QSize a(const QString& path) { QImageReader reader(path); return reader.size(); }", false},
        {"services/A.cpp", "void* a(const char* p) { return g_mime_stream_fs_open(p, O_RDONLY, 0644, nullptr); }", false},
        {"mailtransfer/A.cpp", "void a(zip_t* z, const char* p) { zip_source_file(z, p, 0, -1); }", false},
        // A look at another path than the one opened leaves the open off the path.
        {"extensions/A.cpp",
         "void a(const QString& other, const QString& path) {\n if (!vrt::isRegularFile(other)) return;\n QFile f(path);\n f.open(QIODevice::ReadOnly);\n}",
         false},
        {"procedures/A.cpp",
         "void a(const QString& path) {\n if (!vrt::isRegularFile(path)) return;\n QFile f(path);\n f.open(QIODevice::ReadOnly);\n}", true},
        {"procedures/B.cpp", "void a(QFile& f) { vrt::openRegularFile(f); }", true},
        {"controls/B.cpp", "QIcon a() { return QIcon(QStringLiteral(\":/icons/x.ico\")); }", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::TempFolder tree;
        tree.write(QString::fromLatin1(c.file), c.code);
        const std::vector<testsupport::SourceSite> sites = readOpens(tree.path());
        if (c.onPath) {
            EXPECT_TRUE(std::all_of(sites.begin(), sites.end(), onTheOpenersPath)) << c.code;
            continue;
        }
        ASSERT_EQ(sites.size(), 1u) << c.code;
        EXPECT_FALSE(onTheOpenersPath(sites[0])) << c.code;
    }
}
