// Every file the program writes goes through the one writer (vrt::FileReplacer and its
// rules: the caller's stamp, a read-only file refused, folder modes kept, new folders
// private, the reason in the user's language). This reads the sources of every product folder
// and finds every write the program does another way: a file opened for writing, a rename, a
// copy or a link over a name, a settings store, a database opened to write, a printer's or an
// image's file, a print dialog or preview (which writes a file the user names in it) and a
// printer painted on; every folder made; and every call of the writer that passes no stamp of what
// its caller read. Each must be on the writer's path or stand in its table below with the
// reason and the number of sites it covers. The tables in docs/architecture.md are these.
#include "tests/support/SourceSites.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using testsupport::SourceSite;

// A site off the writer's path: a piece of its statement, how many sites the row covers, why.
struct Row {
    // Path relative to the product root; expectListed compares it for exact equality with the
    // site's file, so a row never covers a file of the same name in another folder.
    const char* file;
    // Matched with contains against the site's whole statement, so a short fragment can cover more
    // sites than intended; the row's count is what catches that.
    const char* fragment;
    // Must equal exactly the number of off-path sites in the file whose statement holds the
    // fragment, so one site too many or too few fails the row.
    int sites;
    // Passed on to the shared listing check and printed as the last column of the architecture
    // table.
    const char* why;
};

// Writes off the writer.
const Row kWriteSites[] = {
    {"runtime/FileReplace.cpp", "O_WRONLY | O_CREAT | O_EXCL", 1, "the writer itself: its temporary file, new and exclusive"},
    {"runtime/FileReplace.cpp", "::rename(native(m_temp)", 1, "the writer itself: its whole temporary file takes the target's name"},
    {"runtime/FileReplace.cpp", "RENAME_NOREPLACE", 1, "`renameNoReplace`: a new name that never replaces (`RENAME_NOREPLACE`)"},
    {"runtime/FileReplace.cpp", "::link(a.constData()", 1, "the same where the file system has no `RENAME_NOREPLACE`: a link never replaces"},
    {"extensions/LineFile.cpp", "return QIODevice::ReadWrite", 1,
     "the line file's own handle: WRITE appends under the file's lock (`appendWhole`), REPLACE goes through the writer"},
    {"extensions/LineFile.cpp", "fresh.open(QIODevice::WriteOnly | QIODevice::Truncate)", 1,
     "CREATEFILE: a new empty file asked for in place of the one just removed"},
    {"extensions/Security.cpp", "f.open(QIODevice::WriteOnly)", 1,
     "a new empty log-on hand-over made only where none is (settings written through `IniFile`)"},
    {"extensions/QuickFilterStore.cpp", "sqlite3_open_v2", 1,
     "the saved filters' own database in the user's private folder, written by SQLite under its lock"},
    {"extensions/RtfControl.cpp", "printer.setOutputFileName(", 1,
     "the editor's PDF print into a new file of its own beside the target, which then takes the target's name through the writer"},
    {"protocols/OutgoingMessage.cpp", "g_mime_stream_fs_open", 1, "into the caller's own new temporary file (`QTemporaryFile`)"},
    {"protocols/OutgoingMessage.cpp", "ZIP_CREATE | ZIP_TRUNCATE", 1, "the attachments' zip, in a temporary folder of its own"},
    {"protocols/ZipKit.cpp", "zip_open(native.constData(), flags", 1,
     "the one archive opener: a new archive in a work file, then copied over the target by the writer; an archive changed "
     "in place, where the archive library writes a temporary file and renames it, the writer's rules asked first"},
    {"protocols/ZipKit.cpp", "QIODevice::Append | QIODevice::Text", 2, "the zip log: lines appended, nothing written over"},
    {"protocols/ZipKit.cpp", "::linkat(AT_FDCWD", 1, "a second name for a file the archive library replaces, new and exclusive (`linkat` never replaces)"},
    {"protocols/ZipKit.cpp", "::rename(kept.constData(), file.constData())", 2,
     "an archive the library failed to write put back under its own name from the second name kept just before"},
    {"protocols/ZipKit.cpp", "::rename(QFile::encodeName(it->second)", 1,
     "the archives of one update put back from their kept second names when a later one failed"},
    {"services/DosFile.cpp", "O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600", 1, "the sharing lock file in the user's private folder"},
    {"services/DosFile.cpp", "O_RDWR | O_CLOEXEC | O_NOFOLLOW)", 1, "the sharing lock file, looked at for a deny-write"},
    {"services/DosFile.cpp", "FILENAME.isEmpty() ? -1 : ::mkostemp", 1,
     "DOSOPENREPLACE's staged file: the writer's rules (`vrt::mayReplace`) at its open and again at DOSCOMMIT's rename"},
    {"services/DosFile.cpp", "::rename(native(m_staging)", 1, "DOSCOMMIT: the staged file takes its name after the writer's rules were asked again"},
    {"services/DosFile.cpp", "const int fd = ::mkostemp", 1, "DOSCREATETEMP: a new file with a name of its own"},
    {"services/OfficePackage.cpp", "ZIP_CREATE | ZIP_EXCL", 1,
     "a package built in a new file, then copied over the target by the writer with the caller's stamp"},
    {"services/OfficePackage.cpp", "doc.save(w,", 1, "an XML part into a string in memory"},
    {"services/OutlookMailObject.cpp", "copy.open(QIODevice::WriteOnly)", 1, "a draft's attachment in a temporary folder of its own"},
    {"services/QuilvoTables.cpp", "sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE", 2,
     "a translation table built in a new work file, which then takes the table's name through the writer"},
    {"services/QuilvoTables.cpp", "sqlite3_open_v2(name.constData(), &m_db, flags", 1,
     "a translation table opened to read, or to change in place by the import's own work file"},
    {"runtime/Odbc.cpp", "damageMark(database)", 1, "the damaged database's mark: a new file, its content never read"},
    {"runtime/ProcessFiles.cpp", "O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600", 1, "a process lock file, held by `flock`, no content"},
    {"runtime/IniClass.cpp", "O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600", 1,
     "the user's settings store made empty and private before QSettings first saves into it"},
    {"runtime/SqliteDialect.cpp", "sqlite3_open_v2(\":memory:\"", 1, "a database in memory"},
    {"services/QuilvoTables.cpp", "sqlite3_open_v2(\":memory:\"", 1, "an empty translation table in memory, where nothing may be written"},
    {"runtime/SqliteDialect.cpp", "sqlite3_open_v2(name.c_str(), &db, flags", 1,
     "the user's database, written by SQLite under its locks and journal"},
    {"runtime/SqliteDialect.cpp", "sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE", 1,
     "the user's database looked at for its health, written by SQLite under its locks and journal"},
    {"runtime/IniClass.cpp", "make_unique<QSettings>", 2,
     "the per-user settings store, written by `QSettings` whole, under its own lock, in the user's configuration folder"},
    {"runtime/IniClass.cpp", "m_settings->", 4, "the same store's values set, removed and written out"},
    {"runtime/Report.cpp", "QPdfWriter writer(", 1,
     "a report into a new file of its own beside the target, which then takes the target's name through the writer"},
    {"runtime/Report.cpp", "printer.setOutputFileName(", 2,
     "`printOnto`: a PDF the print dialog named, printed into a new file of its own that takes the name through the writer, then the name set back"},
    {"runtime/Report.cpp", "HeldWindow<QPrintPreviewDialog> held(", 1, "`printPreview`, the one print preview: its print goes through `printOnto`"},
    {"runtime/Report.cpp", "&QPrintPreviewDialog::paintRequested", 1, "the same preview's pages and print, a print through `printOnto`"},
    {"runtime/Report.cpp", "QPrinter printer(", 1, "a report's printer, printed through `printPreview`"},
    {"controls/CalendarControl.cpp", "QPrinter printer(", 1, "the calendar's printer, printed through `vrt::printPreview`"},
    {"extensions/RtfControl.cpp", "QPrinter printer(", 1,
     "the editor's print: to the printer the system names, or to a PDF as above, never through a dialog"},
    {"runtime/QtPresenter.cpp", "QPrintDialog d(", 2, "PRINTERDIALOG and its printer: a printer chosen, nothing printed on it"},
    {"procedures/common/HeaderSort.cpp", "settings->setValue", 1, "a list's sort order in the per-user settings store"},
    {"procedures/backup/BackupRun.cpp", "sqlite3_open_v2(QFile::encodeName(source)", 1,
     "the database backed up, opened by SQLite's own backup under its locks"},
    {"procedures/backup/BackupRun.cpp", "sqlite3_open_v2(QFile::encodeName(target)", 1, "the backup's copy of the database in its private work folder"},
    {"procedures/mail/MailPaneAttach.cpp", "buffer.open(QIODevice::WriteOnly)", 1, "a buffer in memory"},
    {"procedures/common/OpenFiles.cpp", "O_WRONLY | O_CREAT | O_EXCL", 1, "a new empty database, never one that is there"},
    {"procedures/plan/GanttRoutines.cpp", "v->model().save(path, error)", 1, "the plan's save, through the writer with the plan's stamp"},
    {"controls/GanttModel.cpp", "doc.save(os,", 1, "the plan's XML into a string in memory"},
    {"controls/HtmlEditor.cpp", "QFile::copy(info.absoluteFilePath(), file)", 1,
     "a picture inserted into the editor, copied under a new name of its own in the private images folder (`QFile::copy` never replaces)"},
    {"services/XmlDom.cpp", "m_doc->save(out", 1, "the XML object's text into a string in memory"},
    {"tools/sampledata/SampleData.cpp", "f.open(QIODevice::WriteOnly | QIODevice::Truncate)", 1,
     "the sample data tool writes a new folder of its own, never a user's"},
};

// Folders made off the rule for new folders (`vrt::makePrivateFolder`, 0700 whatever the umask).
const Row kFolderSites[] = {
    {"runtime/PrivateFiles.cpp", "QDir().mkdir(path)", 1, "the rule itself: the new folder made private before anything goes into it"},
    {"runtime/PrivateFiles.cpp", "::mkdir(QFile::encodeName(path).constData(), 0700)", 1, "the rule itself, for missing folders"},
    {"services/DosFile.cpp", "::mkdir(folder.constData(), 0700)", 1, "the sharing locks' folder, 0700, then refused unless the user's own and private"},
    {"services/KnownFolders.cpp", "::mkdir(native.constData(), 0700)", 1, "CREATEDIR: the folder a script asks for, 0700"},
    {"protocols/ZipKit.cpp", "QDir().mkdir(path)", 1, "a folder an archive holds, made inside the target folder the user chose"},
    {"protocols/ZipKit.cpp", "QDir().mkpath(target)", 1, "the target folder the user chose for an archive's files"},
    {"tools/sampledata/SampleDataMain.cpp", "QDir().mkpath(args[0])", 1, "the sample data tool's own new folder"},
};

// Calls of the writer that pass no stamp of what their caller read, each with its reason.
const Row kUnstampedSaves[] = {
    {"runtime/IniFile.cpp", "replaceFile(path, l.bytes()", 1,
     "the settings files: read again and changed under their lock in the same step"},
    {"chrome/ToolbarState.cpp", "vrt::replaceFile(file, encode(buttons)", 1, "the toolbar's own private file"},
    {"protocols/MimeMessage.cpp", "vrt::FileReplacer out(path)", 1, "a mail's body or part in the mail store under a new name of its own"},
    {"protocols/ZipKit.cpp", "vrt::FileReplacer out(m_fileName)", 1, "an archive written whole after the user chose it, its changes asked of the user"},
    {"protocols/ZipKit.cpp", "vrt::replaceWithCopy(file, kept", 1, "a new second name of a file, new and exclusive"},
    {"protocols/ZipKit.cpp", "vrt::FileReplacer out(dest)", 1, "a file an archive holds, over one the user let be replaced"},
    {"procedures/mail/MailPane.cpp", "vrt::replaceFile(path, html.toUtf8()", 1, "the attachments page, the program's own private file"},
    {"procedures/organiser/window/KorbelsteenStart.cpp", "vrt::replaceWithCopy(from, to", 1, "a mail body's private copy for a reply"},
    {"mailtransfer/ReceiveAccount.cpp", "vrt::FileReplacer out(path)", 1, "a received body under a new name of its own"},
    {"mailtransfer/Receive.cpp", "vrt::FileReplacer probe(path)", 1, "a probe of the lock's folder, never committed"},
    {"mailtransfer/SendMail.cpp", "vrt::replaceWithCopy(from, to", 1, "a Sent copy's file under a new name of its own"},
    {"extensions/LineFile.cpp", "vrt::FileReplacer out(FILENAME)", 1, "REPLACE: its rules, with the stamp of the copy's read, are set on it just after"},
    {"extensions/RtfControl.cpp", "vrt::replaceThroughFile(pdfFile", 1, "a new PDF over the file the user or the script chose to print to"},
    {"runtime/Report.cpp", "replaceThroughFile(to", 1, "a new PDF over the file the user chose, saved or named in a print dialog"},
    {"services/QuilvoImport.cpp", "vrt::replaceThroughFile(output", 1, "a new translation table over the one the import was told to write"},
};

// The writer's own files: its definitions and declarations.
const char* const kWriterFiles[] = {"runtime/FileReplace.cpp", "runtime/FileReplace.h"};

// Every product folder.
const char* const kFolders[] = {"chrome",    "controls", "corvalde",   "data",     "extensions", "keyshook",   "mailtransfer", "procedures",
                                "protocols", "runtime",  "services",   "shell",    "sqlitefold", "tools",      "velmorautils"};

// Default options, so every pattern is case-sensitive; `QFile::copy` matches but `qfile::copy`
// does not.
QRegularExpression re(const char* pattern) { return QRegularExpression(QString::fromUtf8(pattern)); }

// linesBefore defaults to zero, so only writerCalls asks for the text ahead of each site.
std::vector<SourceSite> sitesOf(const QString& root, const std::vector<QRegularExpression>& patterns, int linesBefore = 0)
{
    // The fixed folder list is copied into the container the scanner takes, so a product folder
    // missing from kFolders is never scanned at all.
    return testsupport::sourceSites(root, {std::begin(kFolders), std::end(kFolders)}, patterns, linesBefore);
}

// Every statement that writes a file other than through the writer.
std::vector<SourceSite> writes(const QString& root)
{
    // Static, so the patterns are compiled once and shared by the product tests and
    // EachSpellingIsFound. The lookaheads on `zip_open` and `sqlite3_open` let a call pass only
    // when its own statement names the read-only flag; a flags variable therefore counts as a
    // write, as the `sqlite3_open_v2(p, &db, flags, nullptr)` spelling expects.
    static const std::vector<QRegularExpression> patterns = {
        re(R"(\b(QIODevice|QIODeviceBase|QFile|QFileDevice)::(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b)"),
        re(R"(\bQSaveFile\b)"),
        re(R"(\bstd::(ofstream|fstream|basic_ofstream|basic_fstream)\b)"),
        re(R"(\b(fopen|freopen|fdopen)\s*\([^;]*"[^"]*[wa+])"),
        re(R"((::open|\bopen64|\bopenat2?|\bcreat)\s*\([^;]*\b(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)\b)"),
        re(R"(\bg_mime_stream_fs_open\s*\([^;]*\b(O_WRONLY|O_RDWR|O_CREAT)\b)"),
        re(R"(\bzip_open\s*\((?![^;]*ZIP_RDONLY))"),
        re(R"(\bmk(o|s|os)?temps?\s*\()"),
        // A name given to a file: renamed, copied or linked over whatever has that name.
        re(R"((\.|->|::|\b)(rename|renameat2?|linkat|symlink|symlinkat)\s*\()"),
        re(R"((?<!\w)(::|std::)link\s*\()"),
        re(R"(\bQFile::(copy|rename|link)\b)"),
        re(R"(\b(std::filesystem|fs)::(rename|copy|copy_file|copy_symlink|create_symlink|create_hard_link|create_directory_symlink)\b)"),
        // A settings store, and its values written.
        re(R"(\bmake_(unique|shared)<QSettings>|\bnew\s+QSettings\b|\bQSettings\s+\w+\s*[({])"),
        re(R"((\b\w*[sS]ettings\(\)|\bm_settings|\bsettings)\s*(->|\.)\s*(setValue|remove|clear|sync)\s*\()"),
        // A database opened to be written.
        re(R"(\bsqlite3_open(_v2)?\s*\((?![^;]*SQLITE_OPEN_READONLY\s*,))"),
        // A printer's, a PDF's, a document's or an image's file.
        re(R"(\bsetOutputFileName\s*\(|\b(QPdfWriter|QImageWriter|QTextDocumentWriter)\s*(\w+\s*)?[({])"),
        // A print dialog or preview, which writes the file the user names in it, what it paints
        // with, and a printer that is painted on.
        re(R"(\b(QPrintDialog|QPrintPreviewDialog|QPrintPreviewWidget)\s*>?\s+\w+\s*[({]|\bnew\s+(QPrintDialog|QPrintPreviewDialog|QPrintPreviewWidget|QPrinter)\b)"),
        re(R"(\bpaintRequested\b)"),
        re(R"(\bQPrinter\s+\w+\s*[({;])"),
        re(R"((\.|->)save\s*\(\s*[\w"])"),
    };
    // No lines before are asked for: a write is judged by its statement alone.
    return sitesOf(root, patterns);
}

// Every statement that makes a folder.
std::vector<SourceSite> folderMakes(const QString& root)
{
    // makePrivateFolder and makeMissingPrivateFolders are matched on purpose, so calls of the rule
    // are found and then excused by byTheFolderRule rather than never seen.
    static const std::vector<QRegularExpression> patterns = {
        re(R"((\.|->|::|\b)(mkdir|mkdirat|mkpath)\s*\()"),
        re(R"(\b(std::filesystem|fs)::create_director(y|ies)\b|\bmkdtemp\s*\()"),
        re(R"(\b(makePrivateFolder|makeMissingPrivateFolders)\s*\()"),
    };
    // Folder sites, like writes, carry no lines before.
    return sitesOf(root, patterns);
}

// Every call of the writer, with the lines before it (where its rules are set).
std::vector<SourceSite> writerCalls(const QString& root)
{
    // The four entry functions and a FileReplacer declared as a named variable; a FileReplacer
    // made as a temporary or through new is not matched.
    static const std::vector<QRegularExpression> patterns = {
        re(R"(\b(replaceFile|replaceWithCopy|replaceThroughFile|writePackage)\s*\()"),
        re(R"(\bFileReplacer\s+\w+\s*[({])"),
    };
    // Twelve lines before each call are kept so that a `readAs` set on the writer just ahead of
    // the call still counts as its stamp.
    return sitesOf(root, patterns, 12);
}

// The writer's own sources are on its path for stamps; only
// EverySaveThroughTheWriterPassesItsStampOrIsListed uses this, through stamped.
bool inWriter(const SourceSite& s)
{
    // Exact comparison with each of the two writer files, so a header or source elsewhere that
    // happens to share a base name is not excused.
    return std::any_of(std::begin(kWriterFiles), std::end(kWriterFiles), [&](const char* f) { return s.file == QLatin1String(f); });
}

// The statement alone, without what follows it on its line.
QString statementOnly(const SourceSite& s)
{
    // Cuts at the first `;` or `{`, so text after the statement on its line, such as a trailing
    // comment or a second statement, cannot excuse it. For "vrt::replaceFile(p, bytes, &why); //
    // readAs" the result is "vrt::replaceFile(p, bytes, &why);", which is not stamped.
    const qsizetype end = s.statement.indexOf(QRegularExpression(QStringLiteral("[;{]")));
    // With neither character the whole statement is kept; the found character itself stays in the
    // result. A braced initializer ends the statement early: "vrt::FileReplacer out{p}" gives
    // "vrt::FileReplacer out{".
    return end < 0 ? s.statement : s.statement.left(end + 1);
}

// Folders made by the rule, which is the writer's for new folders.
bool byTheFolderRule(const SourceSite& s)
{
    // The rule's call must be in the statement itself, not after it on the line, for the site to
    // be excused.
    const QString statement = statementOnly(s);
    // Only a call with its opening parenthesis counts; a mention of the rule's name elsewhere in
    // the statement does not excuse the site.
    return statement.contains(QLatin1String("makePrivateFolder(")) || statement.contains(QLatin1String("makeMissingPrivateFolders("));
}

// The caller's stamp of the file as read (`readAs`) goes with the call.
bool stamped(const SourceSite& s)
{
    // Three ways onto the path: a site in the writer's own files, `readAs` in the statement, or
    // `readAs` anywhere in the lines kept before it. The lines before are searched whole, not cut
    // the way statementOnly cuts the statement.
    return inWriter(s) || statementOnly(s).contains(QLatin1String("readAs")) || s.before.contains(QLatin1String("readAs"));
}

// N is deduced from the row array, so each table is passed without a separate count.
template <size_t N>
void expectListed(const std::vector<SourceSite>& sites, const Row (&rows)[N], const std::function<bool(const SourceSite&)>& onPath,
                  const char* offPath)
{
    // The shared check takes file, fragment and reason only; the per-row count is checked below.
    std::vector<testsupport::SiteRow> plain;
    for (const Row& r : rows)
        plain.push_back({r.file, r.fragment, r.why});
    // The sites, rows, path test and off-path message all go to the shared check; sites the path
    // test accepts are exempt there as here.
    testsupport::expectSitesListed(sites, plain, onPath, offPath);
    // Runs for every row after the shared check, so a row can also fail for its count alone.
    for (const Row& r : rows) {
        // Counts with the full statement, not statementOnly, so a fragment may match text after
        // the statement on its line.
        const auto n = std::count_if(sites.begin(), sites.end(), [&](const SourceSite& s) {
            // `onPath &&` guards the empty function the write test passes; calling an empty
            // std::function would throw bad_function_call. The ZipKit row "QIODevice::Append |
            // QIODevice::Text" with 2 sites needs exactly two such off-path statements in
            // protocols/ZipKit.cpp.
            return !(onPath && onPath(s)) && s.file == QLatin1String(r.file) && s.statement.contains(QString::fromUtf8(r.fragment));
        });
        // Streamed into the failure message, naming the row so it can be found in its table.
        EXPECT_EQ(n, r.sites) << "the row covers another number of sites: " << r.file << " " << r.fragment;
    }
}

// Builds the same Markdown table the architecture notes must hold, row by row in table order.
template <size_t N>
QString markdownTable(const char* header, const Row (&rows)[N])
{
    // Four columns to match the four row fields; the header text comes from each test.
    QString table = QString::fromUtf8(header) + QStringLiteral("\n|---|---|---|---|\n");
    for (const Row& r : rows) {
        // simplified() collapses runs of whitespace inside the fragment and trims its ends, so the
        // table cell fits on one Markdown line.
        QString fragment = QString::fromUtf8(r.fragment).simplified();
        // Escaped so a flag list does not split the cell: "O_WRONLY | O_CREAT" becomes "O_WRONLY
        // \| O_CREAT".
        fragment.replace(QLatin1Char('|'), QStringLiteral("\\|"));
        // The first arg fills %1 and %2 with file and fragment, the next fills the lowest
        // remaining marker %3 with the count, the last %4 with the reason; the Odbc row gives "|
        // `runtime/Odbc.cpp` | `damageMark(database)` | 1 | the damaged database's mark: a new
        // file, its content never read |".
        table += QStringLiteral("| `%1` | `%2` | %3 | %4 |\n").arg(QString::fromUtf8(r.file), fragment).arg(r.sites).arg(QString::fromUtf8(r.why));
    }
    // Each row ends with a newline, so the notes must hold the whole table as one block, in the
    // same order.
    return table;
}

// Checks the notes for the exact text, so any change to a row, its order or its reason must be
// made in the notes too.
void expectInNotes(const QString& root, const QString& table)
{
    // On failure the expected table is printed whole, ready to paste in.
    EXPECT_TRUE(testsupport::architectureNotes(root).contains(table)) << "docs/architecture.md should hold this table:\n"
                                                                      << table.toStdString();
}

// The root every product test scans.
QString productRoot()
{
    // Where the sources are is left to the support code; nothing here searches for them.
    const QString root = testsupport::sourceDir();
    // Checks the writer's source is there so a wrong root fails visibly rather than finding no
    // sites at all.
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/runtime/FileReplace.cpp")).isFile()) << root.toStdString();
    // EXPECT, not ASSERT, so the root is returned even when wrong and the row checks that follow
    // fail as well.
    return root;
}

} // namespace

// The write patterns also match the writer's own code.
TEST(WriteSites, EveryWriteIsTheWritersOrListed)
{
    // Each test asks for the root again; each one prints its own failure if it is wrong.
    const QString root = productRoot();
    // No path test is passed, so even the writer's own writes must be rows, which is why
    // FileReplace.cpp stands in kWriteSites.
    expectListed(writes(root), kWriteSites, {}, "writes a file off the writer");
    // The header's last column names what the reason explains.
    expectInNotes(root, markdownTable("| file | written | sites | why not through the writer |", kWriteSites));
}

// Folder sites.
TEST(WriteSites, EveryFolderMadeIsPrivateOrListed)
{
    // As above.
    const QString root = productRoot();
    // Calls of the folder rule are excused, but the rule's own mkdir calls in PrivateFiles.cpp
    // must still be rows.
    expectListed(folderMakes(root), kFolderSites, byTheFolderRule, "makes a folder off the rule for new folders");
    // As above, with the folder table's header.
    expectInNotes(root, markdownTable("| file | folder made | sites | why not by the rule for new folders |", kFolderSites));
}

// Writer calls.
TEST(WriteSites, EverySaveThroughTheWriterPassesItsStampOrIsListed)
{
    // As above.
    const QString root = productRoot();
    // A call is excused by being in the writer's own files or by `readAs` in its statement or the
    // lines before it; every other call needs a row.
    expectListed(writerCalls(root), kUnstampedSaves, stamped, "saves through the writer without the caller's stamp");
    // As above, with the unstamped table's header.
    expectInNotes(root, markdownTable("| file | saved | sites | why no stamp |", kUnstampedSaves));
}

// The patterns find each spelling of a write, a folder made and an unstamped save, in every
// product folder, as a new source would write them.
TEST(WriteSites, EachSpellingIsFound)
{
    // A fresh root of its own, removed when the test ends, so only the spelt sites are found.
    QTemporaryDir dir;
    // Without the folder nothing below can be written.
    ASSERT_TRUE(dir.isValid());
    // Each entry is one statement the write patterns must find as one site; none of them is on any
    // row.
    const char* const writesSpelt[] = {
        "f.open(QIODeviceBase::WriteOnly);",
        "QFile::rename(a, b);",
        "f.rename(b);",
        "QFile::copy(a, b);",
        "std::rename(a, b);",
        "::renameat2(AT_FDCWD, a, AT_FDCWD, b, 0);",
        "::link(a, b);",
        "std::filesystem::rename(a, b);",
        "std::filesystem::copy_file(a, b);",
        "QSettings s(path, QSettings::IniFormat);",
        "userSettings()->setValue(k, v);",
        "sqlite3_open_v2(p, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);",
        "sqlite3_open_v2(p, &db, flags, nullptr);",
        "printer.setOutputFileName(p);",
        "QPrintPreviewDialog d(&printer);",
        "auto* d = new QPrintDialog(&printer, this);",
        "const vrt::HeldWindow<QPrintPreviewDialog> held(&printer, parent);",
        "connect(view, &QPrintPreviewWidget::paintRequested, this, paint);",
        "QPrinter printer;",
        "QPdfWriter w(p);",
        "image.save(p);",
        "pixmap->save(QStringLiteral(\"x.png\"));",
    };
    // None calls the folder rule, so byTheFolderRule excuses none of them.
    const char* const foldersSpelt[] = {"QDir().mkpath(p);", "QDir(p).mkdir(q);", "::mkdir(p, 0777);", "std::filesystem::create_directories(p);"};
    // None carries `readAs`, and the lines around them do not either, so none is stamped.
    const char* const savesSpelt[] = {"vrt::replaceFile(p, bytes, &why);", "vrt::replaceWithCopy(a, b);", "vrt::FileReplacer out(p);"};
    // n runs across all three calls, giving every file a unique name and spreading them over the
    // folders in turn.
    int n = 0;
    // An ASSERT inside this lambda returns only from the lambda, so the test goes on to its counts
    // after a failed write.
    const auto write = [&](const char* const* lines, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            // File n goes into kFolders[n % 15]: the 22 writes take n 0 to 21, the four folder
            // spellings n 22 to 25 go to procedures, protocols, runtime and services, and the
            // saves n 26 to 28 to shell, sqlitefold and tools.
            const QString folder = QString::fromUtf8(kFolders[size_t(n) % std::size(kFolders)]);
            // mkpath succeeds when the folder already exists, so folders reused after the first
            // pass are fine.
            ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
            // The site number in the name keeps each spelling in a file of its own.
            QFile f(dir.filePath(folder + QStringLiteral("/site%1.cpp").arg(n++)));
            // QIODevice::WriteOnly here is test code in a temporary folder, outside every scanned
            // product root.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Each line is wrapped in a function body like product code; the wrapper lines
            // themselves must match no pattern.
            f.write(QByteArray("void f()\n{\n    ") + lines[i] + "\n}\n");
        }
    };
    // Writes are written first, then folders, then saves, which fixes the folder each lands in.
    write(writesSpelt, std::size(writesSpelt));
    // Continues the numbering from 22.
    write(foldersSpelt, std::size(foldersSpelt));
    // Continues the numbering from 26.
    write(savesSpelt, std::size(savesSpelt));
    // Equality, so a spelling no pattern finds, or a wrapper line that some pattern matches, fails
    // the count.
    EXPECT_EQ(writes(dir.path()).size(), std::size(writesSpelt));
    // All folder sites in the temporary root.
    const auto folders = folderMakes(dir.path());
    // None of the spelt folders is by the rule, so every one of them should count.
    EXPECT_EQ(std::count_if(folders.begin(), folders.end(), [](const SourceSite& s) { return !byTheFolderRule(s); }),
              qsizetype(std::size(foldersSpelt)));
    // Writer calls, with their lines before.
    const auto saves = writerCalls(dir.path());
    // None is in the writer's files or stamped, so all three must be found and counted.
    EXPECT_EQ(std::count_if(saves.begin(), saves.end(), [](const SourceSite& s) { return !stamped(s); }), qsizetype(std::size(savesSpelt)));
}
