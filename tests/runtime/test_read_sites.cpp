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
};

const char* const kFolders[] = {"runtime", "chrome", "extensions", "services", "procedures", "mailtransfer", "shell"};

// Every statement that opens a file to read it, or has a library do so.
std::vector<testsupport::SourceSite> readOpens(const QString& root)
{
    static const std::vector<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral(R"(\b(QIODevice|QIODeviceBase|QFile|QFileDevice)::ReadOnly\b)")),
        QRegularExpression(QStringLiteral(R"(\bstd::(ifstream|fstream|basic_ifstream)\b)")),
        QRegularExpression(QStringLiteral(R"(\b(fopen|freopen)\s*\([^;]*"r)")),
        QRegularExpression(QStringLiteral(R"((::open|\bopen64|\bopenat)\s*\([^;]*\bO_RDONLY\b)")),
        // A settings file on a path (an in-memory one, with no name, reads nothing).
        QRegularExpression(QStringLiteral(R"(\bQSettings\b(?!>\(QString\(\))[^;]*\b(NativeFormat|IniFormat)\b)")),
        QRegularExpression(QStringLiteral(R"(\bQLockFile\s*(\w+\s*)?\()")),
        QRegularExpression(QStringLiteral(R"(\bzip_open\s*\([^;]*ZIP_RDONLY)")),
        QRegularExpression(QStringLiteral(R"(\bload_file\s*\()")),
    };
    return testsupport::sourceSites(root, {std::begin(kFolders), std::end(kFolders)}, patterns, 8);
}

// Through the opener, or after the look that passes over anything but a regular file.
bool onTheOpenersPath(const testsupport::SourceSite& s)
{
    // The receive's lock is looked at through `receiveLockUsable`: a regular file or none.
    for (const char* call : {"openRegularFile(", "isRegularFile(", "receiveLockUsable("})
        if (s.statement.contains(QLatin1String(call)) || s.before.contains(QLatin1String(call)))
            return true;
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
