// Every file the program writes goes through the one writer (vrt::FileReplacer and its
// rules: the caller's stamp, a read-only file refused, folder modes kept, new folders
// private, the reason in the user's language). This reads the sources and finds every open of
// a file for writing; each must be the writer's own or stand in the table below with the
// reason it is not one. The table in docs/architecture.md is this table.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Row {
    const char* file;
    const char* fragment; // a piece of the statement that opens the file
    const char* why;
};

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

// The source with its comments blanked and its line breaks kept.
QString withoutComments(const QString& src)
{
    QString out = src;
    QChar quote;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A digit separator (1'000) is not a quote.
            if (c == QLatin1Char('\'') && i > 0 && out[i - 1].isLetterOrNumber() && i + 1 < out.size() && out[i + 1].isDigit())
                continue;
            quote = c;
        } else if (out.mid(i, 2) == QLatin1String("//")) {
            for (; i < out.size() && out[i] != QLatin1Char('\n'); ++i)
                out[i] = QLatin1Char(' ');
        } else if (out.mid(i, 2) == QLatin1String("/*")) {
            for (; i < out.size() && out.mid(i, 2) != QLatin1String("*/"); ++i)
                if (out[i] != QLatin1Char('\n'))
                    out[i] = QLatin1Char(' ');
            if (i < out.size())
                out[i] = out[i + 1] = QLatin1Char(' ');
            ++i;
        }
    }
    return out;
}

struct Site {
    QString file;
    int line;
    QString statement;
};

// Every statement that opens a file for writing.
std::vector<Site> writeOpens(const QString& root)
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral(R"(\b(QIODevice|QFile|QFileDevice)::(WriteOnly|ReadWrite|Append)\b)")),
        QRegularExpression(QStringLiteral(R"(\bQSaveFile\b)")),
        QRegularExpression(QStringLiteral(R"(\bstd::(ofstream|fstream|basic_ofstream)\b)")),
        QRegularExpression(QStringLiteral(R"(\b(fopen|freopen|fdopen)\s*\([^;]*"[^"]*[wa+])")),
        QRegularExpression(QStringLiteral(R"((::open|\bopen64|\bopenat|\bcreat)\s*\([^;]*\b(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)\b)")),
        QRegularExpression(QStringLiteral(R"(\bg_mime_stream_fs_open\s*\([^;]*\b(O_WRONLY|O_RDWR|O_CREAT)\b)")),
        QRegularExpression(QStringLiteral(R"(\bzip_open\s*\((?![^;]*ZIP_RDONLY))")),
        QRegularExpression(QStringLiteral(R"(\bmk(o|s|os)?temps?\s*\()")),
    };
    std::vector<Site> sites;
    for (const char* folder : kFolders) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString src = withoutComments(QString::fromUtf8(f.readAll()));
            qsizetype start = 0;
            for (qsizetype i = 0; i < src.size(); ++i) {
                const QChar c = src[i];
                if (c != QLatin1Char(';') && c != QLatin1Char('{') && c != QLatin1Char('}'))
                    continue;
                // A statement, with what follows on its line (the check of its result).
                const qsizetype lineEnd = src.indexOf(QLatin1Char('\n'), i);
                const QString statement = src.mid(start, i + 1 - start);
                for (const QRegularExpression& p : patterns)
                    if (p.match(statement).hasMatch()) {
                        const qsizetype first = start + (statement.size() - statement.trimmed().size() > 0
                                                             ? statement.indexOf(statement.trimmed().front())
                                                             : 0);
                        const qsizetype after = src.indexOf(QLatin1Char(';'), lineEnd < 0 ? src.size() : lineEnd);
                        sites.push_back({QDir(root).relativeFilePath(path), int(src.left(first).count(QLatin1Char('\n'))) + 1,
                                         src.mid(first, (after < 0 ? src.size() : after) - first)});
                        break;
                    }
                start = i + 1;
            }
        }
    }
    return sites;
}

QString markdownTable()
{
    QString table = QStringLiteral("| file | opened for writing | why not through the writer |\n|---|---|---|\n");
    for (const Row& r : kWriteSites) {
        QString fragment = QString::fromUtf8(r.fragment).simplified();
        fragment.replace(QLatin1Char('|'), QStringLiteral("\\|"));
        table += QStringLiteral("| `%1` | `%2` | %3 |\n").arg(QString::fromUtf8(r.file), fragment, QString::fromUtf8(r.why));
    }
    return table;
}

} // namespace

TEST(WriteSites, EveryWriteOpenIsTheWritersOrListed)
{
    const QString root = testsupport::sourceDir();
    ASSERT_TRUE(QFileInfo(root + QStringLiteral("/runtime/FileReplace.cpp")).isFile()) << root.toStdString();
    const std::vector<Site> sites = writeOpens(root);
    std::vector<int> used(std::size(kWriteSites), 0);
    for (const Site& s : sites) {
        int matched = 0;
        for (size_t r = 0; r < std::size(kWriteSites); ++r)
            if (s.file == QLatin1String(kWriteSites[r].file) && s.statement.contains(QString::fromUtf8(kWriteSites[r].fragment))) {
                ++used[r];
                ++matched;
            }
        EXPECT_EQ(matched, 1) << s.file.toStdString() << ":" << s.line << " opens a file for writing off the writer "
                              << "(or matches more than one row): " << s.statement.simplified().left(200).toStdString();
    }
    for (size_t r = 0; r < std::size(kWriteSites); ++r)
        EXPECT_GT(used[r], 0) << "no such site any more: " << kWriteSites[r].file << " " << kWriteSites[r].fragment;

    // The architecture notes show this table as it is here.
    QFile doc(root + QStringLiteral("/docs/architecture.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    // Its lines as they stand in a list item, indented.
    QStringList lines = QString::fromUtf8(doc.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    const QString text = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(markdownTable())) << "docs/architecture.md should hold the table of write sites:\n"
                                                << markdownTable().toStdString();
}
