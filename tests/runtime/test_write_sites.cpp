// Every file the program writes goes through the one writer (vrt::FileReplacer and its
// rules: the caller's stamp, a read-only file refused, folder modes kept, new folders
// private, the reason in the user's language). This reads the sources and finds every open of
// a file for writing; each must be the writer's own or stand in the table below with the
// reason it is not one. The table in docs/architecture.md is this table.
#include "tests/support/SourceSites.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using Row = testsupport::SiteRow;

// The sites that open a file for writing and are not FileReplacer, each with its reason.
const Row kWriteSites[] = {
    {"runtime/FileReplace.cpp", "O_WRONLY | O_CREAT | O_EXCL", "the writer itself: its temporary file, new and exclusive"},
    {"extensions/LineFile.cpp", "return QIODevice::ReadWrite",
     "the line file's own handle: WRITE appends under the file's lock (`appendWhole`), REPLACE goes through the writer"},
    {"extensions/LineFile.cpp", "fresh.open(QIODevice::WriteOnly | QIODevice::Truncate)",
     "CREATEFILE: a new empty file asked for in place of the one just removed"},
    {"extensions/Security.cpp", "f.open(QIODevice::WriteOnly)",
     "a new empty log-on hand-over made only where none is (settings written through `IniFile`)"},
    {"protocols/OutgoingMessage.cpp", "g_mime_stream_fs_open", "into the caller's own new temporary file (`QTemporaryFile`)"},
    {"protocols/OutgoingMessage.cpp", "ZIP_CREATE | ZIP_TRUNCATE", "the attachments' zip, in a temporary folder of its own"},
    {"protocols/ZipKit.cpp", "zip_open(native.constData(), flags",
     "the one archive opener: a new archive in a work file, then copied over the target by the writer; an archive changed "
     "in place, where the archive library writes a temporary file and renames it, the writer's rules asked first"},
    {"protocols/ZipKit.cpp", "QIODevice::Append | QIODevice::Text", "the zip log: lines appended, nothing written over"},
    {"services/DosFile.cpp", "O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600", "the sharing lock file in the user's private folder"},
    {"services/DosFile.cpp", "O_RDWR | O_CLOEXEC | O_NOFOLLOW)", "the sharing lock file, looked at for a deny-write"},
    {"services/DosFile.cpp", "FILENAME.isEmpty() ? -1 : ::mkostemp",
     "DOSOPENREPLACE's staged file: the writer's rules (`vrt::mayReplace`) at its open and again at DOSCOMMIT's rename"},
    {"services/DosFile.cpp", "const int fd = ::mkostemp",
     "DOSCREATETEMP: a new file with a name of its own"},
    {"services/OfficePackage.cpp", "ZIP_CREATE | ZIP_EXCL",
     "a package built in a new file, then copied over the target by the writer with the caller's stamp"},
    {"services/OutlookMailObject.cpp", "copy.open(QIODevice::WriteOnly)", "a draft's attachment in a temporary folder of its own"},
    {"runtime/Odbc.cpp", "damageMark(database)", "the damaged database's mark: a new file, its content never read"},
    {"runtime/ProcessFiles.cpp", "O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600", "a process lock file, held by `flock`, no content"},
    {"procedures/mail/MailPaneAttach.cpp", "buffer.open(QIODevice::WriteOnly)", "a buffer in memory"},
    {"procedures/common/OpenFiles.cpp", "O_WRONLY | O_CREAT | O_EXCL", "a new empty database, never one that is there"},
};

const char* const kFolders[] = {"chrome", "controls", "extensions", "protocols", "services", "runtime", "procedures"};

// Every statement that opens a file for writing.
std::vector<testsupport::SourceSite> writeOpens(const QString& root)
{
    static const std::vector<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral(R"(\b(QIODevice|QFile|QFileDevice)::(WriteOnly|ReadWrite|Append)\b)")),
        QRegularExpression(QStringLiteral(R"(\bQSaveFile\b)")),
        QRegularExpression(QStringLiteral(R"(\bstd::(ofstream|fstream|basic_ofstream)\b)")),
        QRegularExpression(QStringLiteral(R"(\b(fopen|freopen|fdopen)\s*\([^;]*"[^"]*[wa+])")),
        QRegularExpression(QStringLiteral(R"((::open|\bopen64|\bopenat|\bcreat)\s*\([^;]*\b(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)\b)")),
        QRegularExpression(QStringLiteral(R"(\bg_mime_stream_fs_open\s*\([^;]*\b(O_WRONLY|O_RDWR|O_CREAT)\b)")),
        QRegularExpression(QStringLiteral(R"(\bzip_open\s*\((?![^;]*ZIP_RDONLY))")),
        QRegularExpression(QStringLiteral(R"(\bmk(o|s|os)?temps?\s*\()")),
    };
    return testsupport::sourceSites(root, {std::begin(kFolders), std::end(kFolders)}, patterns);
}

QString markdownTable()
{
    return testsupport::markdownTable(QStringLiteral("| file | opened for writing | why not through the writer |"), kWriteSites);
}

} // namespace

TEST(WriteSites, EveryWriteOpenIsTheWritersOrListed)
{
    const QString root = testsupport::sourceDir();
    ASSERT_TRUE(QFileInfo(root + QStringLiteral("/runtime/FileReplace.cpp")).isFile()) << root.toStdString();
    const std::vector<testsupport::SourceSite> sites = writeOpens(root);
    testsupport::expectSitesListed(sites, kWriteSites, {}, "opens a file for writing off the writer");

    // The architecture notes show this table as it is here.
    const QString text = testsupport::architectureNotes(root);
    EXPECT_TRUE(text.contains(markdownTable())) << "docs/architecture.md should hold the table of write sites:\n"
                                                << markdownTable().toStdString();
}
