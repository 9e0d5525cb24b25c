#include "controls/Controls.h"
#include "procedures/assembly/OrganiserAssembly.h"
#include "procedures/backup/BackupRun.h"
#include "procedures/backup/BackupWindow.h"
#include "procedures/common/OpenFiles.h"
#include "procedures/common/TranslationRefresh.h"
#include "procedures/common/VelmoraDll.h"
#include "data/Globals.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"
#include "runtime/MessageBox.h"
#include "runtime/Odbc.h"
#include "runtime/Notify.h"
#include "runtime/UpdateDialog.h"
#include "procedures/organiser/window/Commands.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/procedures/RibbonClicks.h"
#include "tests/support/AddressLimit.h"
#include "tests/support/FileModes.h"
#include "tests/support/LanguageChange.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QLockFile>

#include <optional>
#include <set>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace notespass;

namespace {

// The run's side in a test: what the case does on progress and at the snapshot, the
// database's own snapshot otherwise.
struct ScriptedSide : DatabaseSide {
    std::function<void(int)> onProgress;
    std::function<bool(const QString&, QString*)> onSnapshot;
    void progress(int percent) override
    {
        if (onProgress)
            onProgress(percent);
    }
    bool snapshot(const QString& target, QString* error) override
    {
        return onSnapshot ? onSnapshot(target, error) : DatabaseSide::snapshot(target, error);
    }
};

struct ProcessRun {
    int code = -1;
    QString out;
};

ProcessRun run(const QString& program, const QStringList& args, const QString& cwd = {})
{
    QProcess p;
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

QStringList entries(const QString& archive)
{
    return run("unzip", {"-Z1", archive}).out.split('\n', Qt::SkipEmptyParts);
}

// Everything a folder holds, by relative path, with the files' contents.
std::map<QString, QByteArray> filesUnder(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out[QDir(folder).relativeFilePath(path)] = f.readAll();
    }
    return out;
}

// SQLite's own check of a database file, with the case-folding module its indexes are sorted
// by. Read in this process: a build under the sanitizers makes a module no outside tool loads.
QString integrityOf(const QString& database)
{
    vrt::odbc::Connection c;
    if (!c.open("Driver=SQLite3 ODBC Driver;Database=" + database.toStdString()))
        return QString::fromStdString(c.error().text);
    vrt::odbc::Statement s(c);
    if (!s.execDirect("PRAGMA integrity_check") || !s.fetch())
        return QStringLiteral("no answer");
    return QString::fromStdString(s.text(1).value_or(std::string()));
}

QStringList leftIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The window tests open the organiser inside the frame, as velmora does; the data stays the
// test's own (no sample), as the archives' contents are counted.
class Backup : public AssembledOrganiserTest {
protected:
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        clearTreeQueues();
        controls::registerBuiltInControls(); // the frame does this at start
        dataFolder = m_folder->path();
        ASSERT_TRUE(QFileInfo::exists(dataFolder + "/Files/Database.db"));
    }
    // Mail bodies and attachments as the program keeps them, `n` mails of them.
    void writeMailFiles(int n)
    {
        for (int i = 1; i <= n; ++i) {
            const QString folder = QStringLiteral("%1/Email/%2").arg(dataFolder).arg(i);
            QDir().mkpath(folder);
            m_folder->write(QStringLiteral("Email/%1/body.html").arg(i), QStringLiteral("<p>Pošta %1</p>").arg(i).toUtf8());
            if (i % 50 == 0) {
                QByteArray attachment(200 * 1024, 0);
                for (char& c : attachment)
                    c = char(QRandomGenerator::global()->generate());
                m_folder->write(QStringLiteral("Email/%1/račun %1.pdf").arg(i), attachment);
            }
        }
    }
    // "Arhiviranje" clicked on the ribbon; back when the window it opens has closed (the
    // frame passes the command on through the event loop).
    void archiveCommand()
    {
        const vrt::DialogRunner inner = vrt::setDialogRunner({});
        vrt::setDialogRunner(inner);
        bool closed = false;
        const testsupport::ScopedDialogRunner watch([&](QDialog& d) {
            const int result = inner ? inner(d) : d.exec();
            closed = closed || d.objectName() == "W_Backup";
            return result;
        });
        ASSERT_TRUE(testsupport::clickRibbon(*frame, organiser::cmd::Archive));
        ASSERT_TRUE(testsupport::waitFor([&] { return closed && window->pendingCommand() == 0; }));
    }
    BackupPlan plan(const QString& destination)
    {
        BackupPlan p;
        p.folders = {dataFolder};
        p.destination = destination;
        p.dataFolder = dataFolder;
        p.at = QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7));
        return p;
    }
    QString dataFolder;
    testsupport::TempFolder target;
};

} // namespace

TEST(BackupNames, ArchiveNameAndStoredPaths)
{
    const std::pair<QDateTime, const char*> names[] = {
        {QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7)), "Velmora_5-1-2024 9-3-7"},
        {QDateTime(QDate(2011, 11, 15), QTime(17, 45, 30)), "Velmora_15-11-2011 17-45-30"},
        {QDateTime(QDate(2030, 12, 31), QTime(0, 0, 0)), "Velmora_31-12-2030 0-0-0"},
    };
    for (const auto& [at, name] : names)
        EXPECT_EQ(archiveBaseName(at), name);
    const std::pair<const char*, const char*> paths[] = {
        {"/home/ana/Velmora/", "/home/ana/Velmora"}, {"/home/ana/Velmora", "/home/ana/Velmora"},
        {"/", "/"}, {"C:\\Velmora\\", "C:\\Velmora"}, {"  ", ""}, {"/a//", "/a/"},
    };
    for (const auto& [typed, stored] : paths)
        EXPECT_EQ(storedBackupPath(typed), stored) << typed;
}

TEST_F(Backup, TheDataFolderIsOnTheListExactlyOnce)
{
    auto rows = [this] {
        QStringList out;
        for (const auto& r : query("SELECT PUTANJA FROM Backup ORDER BY ID"))
            out << QString::fromStdString(r);
        return out;
    };
    ASSERT_TRUE(ensureDataFolderRow(dataFolder));
    ASSERT_TRUE(ensureDataFolderRow(dataFolder));
    EXPECT_EQ(rows(), QStringList{dataFolder}) << "kept as it is, found again";
    // Another letter case is another folder on Linux.
    query("DELETE FROM Backup");
    Access(Tbl::Backup).clearBuffer();
    BKP().PUTANJA = dataFolder.toUpper().toStdString();
    ASSERT_EQ(Access(Tbl::Backup).Insert(), 0);
    ASSERT_TRUE(ensureDataFolderRow(dataFolder + "/"));
    EXPECT_EQ(rows(), QStringList({dataFolder.toUpper(), dataFolder}));
}

TEST_F(Backup, RoundTripThroughTheWindowKeepsEveryRecordAndFile)
{
    organiser::SampleSizes n;
    n.mails = 10000;
    n.contacts = 100;
    n.tasks = 100;
    const organiser::SampleResult sample = organiser::generateSampleData(n);
    ASSERT_TRUE(sample.error.isEmpty()) << sample.error.toStdString();
    writeMailFiles(400);
    QFile::link("/etc/hostname", dataFolder + "/outside-link"); // never followed
    vrt::IniFile(dataFolder + "/Standard.ini").put("Backup", "Destination", target.path());
    vrt::IniFile(dataFolder + "/Standard.ini").put("Backup", "OnStart", "1");

    testsupport::presenter().clear();
    int lastProgress = -1;
    bool closed = false;
    {
        testsupport::ScopedDialogRunner r([&](QDialog& d) {
            auto* bar = d.findChild<QProgressBar*>("?MN:PROGRESS");
            QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { lastProgress = v; });
            d.show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return d.result() != 0 || !testsupport::presenter().calls("message").empty(); }, 240000));
            closed = d.result() == QDialog::Accepted;
            return d.result();
        });
        // The start-up hand-off: the first fill of the task panel runs the backup at once.
        openWindow(240000);
    }
    {
        testsupport::ScopedDialogRunner again([&](QDialog& d) {
            ADD_FAILURE() << "a refill backs up no more: " << d.objectName().toStdString();
            d.reject();
            return d.result();
        });
        ASSERT_TRUE(testsupport::clickRibbonTab(*frame, 1));
        ASSERT_TRUE(testsupport::clickRibbon(*frame, organiser::cmd::Refresh)); // "Osvježi prikaz"
        ASSERT_TRUE(testsupport::waitFor([&] { return window->pendingCommand() == 0; }));
    }
    EXPECT_TRUE(closed);
    // A backup at start closes with one box only for what it left out: the link, never followed.
    const auto said = testsupport::presenter().calls("message");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].text.split('\n').contains(dataFolder + "/outside-link")) << said[0].text.toStdString();
    EXPECT_EQ(lastProgress, 100);
    const QStringList written = leftIn(target.path());
    ASSERT_EQ(written.size(), 1) << written.join(",").toStdString();
    ASSERT_TRUE(written[0].startsWith("Velmora_") && written[0].endsWith(".zip"));
    const QString zip = target.file(written[0]);
    EXPECT_EQ(QFileInfo(zip).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0) << "private to the user";
    const ProcessRun test = run("unzip", {"-t", zip});
    EXPECT_EQ(test.code, 0) << test.out.toStdString();

    const QString name = QFileInfo(dataFolder).fileName();
    const QStringList names = entries(zip);
    EXPECT_TRUE(names.contains(name + "/Files/Database.db"));
    for (const QString& e : names) {
        EXPECT_FALSE(e.contains("-wal") || e.contains("-shm") || e.contains("-journal")) << e.toStdString();
        EXPECT_FALSE(e.contains("outside-link")) << e.toStdString();
        EXPECT_TRUE(e.startsWith(name + "/")) << e.toStdString();
    }

    // Unpacked into an empty folder, the copy holds everything the data folder held.
    testsupport::TempFolder restored;
    ASSERT_EQ(run("unzip", {"-q", zip, "-d", restored.path()}).code, 0);
    const QString copy = restored.path() + "/" + name;
    EXPECT_EQ(integrityOf(copy + "/Files/Database.db"), "ok");
    auto mailFiles = [](const QString& folder) { return filesUnder(folder + "/Email"); };
    const auto source = mailFiles(dataFolder), restoredMail = mailFiles(copy);
    EXPECT_EQ(source.size(), 400u + 8u);
    EXPECT_TRUE(source == restoredMail);
    std::map<std::string, int> before;
    for (const auto& t : query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))
        before[t] = count(t);
    closeWindow();

    // The program's data layer opens the copy and finds every record.
    THISPCPATH = copy.toStdString();
    ASSERT_EQ(W_First::OpenFilez(), 0);
    EXPECT_EQ(count("EMAIL"), 10000);
    for (const auto& [table, rows] : before)
        EXPECT_EQ(count(table), rows) << table;
}

TEST_F(Backup, AFailedBackupLeavesNoArchiveAndSaysWhy)
{
    writeMailFiles(120);
    struct Case {
        const char* name;
        std::function<void(ScriptedSide&, BackupRun&, BackupPlan&)> arrange;
        const char* says; // part of the reason
    };
    const QString missing = dataFolder + "/nema";
    const Case cases[] = {
        {"destination cannot be written", [](ScriptedSide&, BackupRun&, BackupPlan& p) { p.destination = "/proc"; }, "/proc"},
        {"no listed folder is there", [&](ScriptedSide&, BackupRun&, BackupPlan& p) { p.folders = {missing}; }, "nema"},
        {"snapshot fails",
         [](ScriptedSide& s, BackupRun&, BackupPlan&) {
             s.onSnapshot = [](const QString&, QString* why) {
                 *why = "disk I/O error";
                 return false;
             };
         },
         "disk I/O error"},
        {"cancelled", [](ScriptedSide& s, BackupRun& r, BackupPlan&) { s.onProgress = [&r](int percent) { r.cancel = percent >= 0; }; }, "Prekinuto"},
    };
    for (const Case& c : cases) {
        ScriptedSide side;
        BackupRun r(side);
        BackupPlan p = plan(target.path());
        c.arrange(side, r, p);
        const BackupResult result = r.run(p);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.error.contains(c.says)) << c.name << ": " << result.error.toStdString();
        EXPECT_TRUE(leftIn(target.path()).isEmpty()) << c.name << ": " << leftIn(target.path()).join(",").toStdString();
    }
}

// A destination without room for the backup is named, with its full disk, whichever write
// runs out: the database's copy or the archive. The database is not the cause and is not
// named; nothing is left in the destination.
TEST_F(Backup, AFullDestinationIsNamedWithItsFullDisk)
{
    writeMailFiles(120); // two attachments of 200 KB that do not pack
    // What the database's copy takes.
    testsupport::TempFolder elsewhere;
    QString why;
    ASSERT_TRUE(DatabaseSide().snapshot(elsewhere.file("copy.db"), &why)) << why.toStdString();
    const qint64 database = QFileInfo(elsewhere.file("copy.db")).size();
    struct Case {
        const char* what;
        qint64 room; // bytes left on the destination's disk
    };
    const Case cases[] = {
        {"the database's copy does not fit", 4096},
        {"the archive does not fit", database * 2 + 64 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SmallDisk disk(int((database * 2 + 512 * 1024) / 1024));
        ASSERT_TRUE(disk.ok());
        if (!disk.real())
            GTEST_SKIP() << "no small disk can be mounted here; the database and the archive are not written through the seam";
        ASSERT_TRUE(disk.fill(c.room));
        ScriptedSide side;
        BackupRun r(side);
        const BackupResult result = r.run(plan(disk.path()));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.reason, QStringLiteral("U odredišni direktorij nije moguće pisati:")) << result.error.toStdString();
        EXPECT_TRUE(result.detail.startsWith(disk.path() + QStringLiteral(": "))) << result.error.toStdString();
        EXPECT_TRUE(result.detail.contains(QStringLiteral("Na disku nema dovoljno mjesta."))) << result.error.toStdString();
        EXPECT_FALSE(result.error.contains(QStringLiteral("Database.db"))) << result.error.toStdString();
        QStringList left = leftIn(disk.path());
        left.removeAll(QStringLiteral(".filler"));
        EXPECT_EQ(left, QStringList());
    }
}

// A stale row or a file removed while the archive is written costs only that folder or file:
// everything else is archived, the database snapshot always, and the result names what was
// missing. Checked by unpacking the archive.
TEST_F(Backup, AMissingFolderOrAVanishedFileIsNamedAndEverythingElseIsArchived)
{
    writeMailFiles(120);
    const QString gone = dataFolder + "/Email/99/body.html";
    const QString stale = dataFolder + "/nema";
    ScriptedSide side;
    BackupRun r(side);
    BackupPlan p = plan(target.path());
    p.folders = QStringList{stale} + p.folders;
    bool removed = false;
    side.onProgress = [&](int percent) {
        if (percent >= 0 && !removed)
            removed = QFile::remove(gone);
    };
    const auto before = filesUnder(dataFolder + "/Email");
    const BackupResult result = r.run(p);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_TRUE(removed);
    EXPECT_EQ(result.missing, (QStringList{stale, gone}));

    testsupport::TempFolder restored;
    ASSERT_EQ(run("unzip", {"-q", result.archive, "-d", restored.path()}).code, 0);
    const QString copy = restored.path() + "/" + QFileInfo(dataFolder).fileName();
    EXPECT_EQ(integrityOf(copy + "/Files/Database.db"), "ok");
    auto expected = before;
    expected.erase("99/body.html");
    EXPECT_EQ(filesUnder(copy + "/Email").size(), expected.size());
    EXPECT_TRUE(filesUnder(copy + "/Email") == expected);
}

// Two listed folders of one last name, and an older data folder of the data folder's own name
// whose database another program has open with its log not yet written back: each folder is
// unpacked under a name of its own, the data folder under its plain name, and each database
// as a whole one (never a file beside another database's log). Every file and folder unpacks
// as the user's alone, whatever the umask.
TEST_F(Backup, FoldersOfOneNameAndTheirDatabasesComeBackEachWhole)
{
    const QString name = QFileInfo(dataFolder).fileName();
    testsupport::TempFolder others;
    for (const char* side : {"a", "b"}) {
        QDir().mkpath(others.file(QStringLiteral("%1/Docs/sub").arg(side)));
        others.write(QStringLiteral("%1/Docs/racun.txt").arg(side), QByteArray("račun iz ") + side);
        others.write(QStringLiteral("%1/Docs/sub/popis.txt").arg(side), side);
    }
    const QString old = others.file("stari/" + name);
    QDir().mkpath(old + "/Files");
    others.write("stari/" + name + "/Standard.ini", "stari");
    sqlite3* live = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(old + "/Files/Database.db").constData(), &live), SQLITE_OK);
    const testsupport::OnScopeExit closeLive([&] { sqlite3_close(live); });
    ASSERT_EQ(sqlite3_exec(live,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE T(X TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                           "INSERT INTO T SELECT printf('red %d', i) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFileInfo(old + "/Files/Database.db-wal").size() > 0) << "the rows are in the log only";

    BackupPlan p = plan(target.path());
    p.folders = {old, others.file("a/Docs"), others.file("b/Docs"), dataFolder, others.file("a/Docs/")};
    DatabaseSide plain;
    const BackupResult result = BackupRun(plain).run(p);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    for (const QString& e : entries(result.archive))
        EXPECT_FALSE(e.endsWith("-wal") || e.endsWith("-shm") || e.endsWith("-journal")) << e.toStdString();

    testsupport::TempFolder restored;
    {
        const testsupport::ScopedUmask openToAll(022);
        ASSERT_EQ(run("unzip", {"-q", result.archive, "-d", restored.path()}).code, 0);
    }
    QStringList tops = leftIn(restored.path()), expected{"Docs", "Docs (2)", name, name + " (2)"};
    tops.sort();
    expected.sort();
    EXPECT_EQ(tops, expected);
    EXPECT_EQ(restored.read("Docs/racun.txt"), QByteArray("račun iz a"));
    EXPECT_EQ(restored.read("Docs (2)/racun.txt"), QByteArray("račun iz b"));
    EXPECT_EQ(restored.read("Docs (2)/sub/popis.txt"), QByteArray("b"));
    EXPECT_EQ(integrityOf(restored.file(name + "/Files/Database.db")), "ok");
    EXPECT_EQ(restored.read(name + " (2)/Standard.ini"), QByteArray("stari"));
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(restored.file(name + " (2)/Files/Database.db")).constData(), &copy,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    int rows = -1;
    if (sqlite3_prepare_v2(copy, "SELECT COUNT(*) FROM T", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        rows = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(copy);
    EXPECT_EQ(rows, 500);
    for (const QString& top : leftIn(restored.path()))
        EXPECT_EQ(testsupport::notPrivate(restored.file(top)), QStringList()) << top.toStdString();
}

// The backup opens none of the program's own database files outside SQLite: closing such a
// descriptor would drop the locks of the program's connections, and another program that
// reads the database and ends would then check the log away from under them.
TEST_F(Backup, TheProgramsOwnDatabaseKeepsItsLocksThroughABackup)
{
    const QString database = dataFolder + "/Files/Database.db";
    sqlite3* own = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &own), SQLITE_OK);
    const testsupport::OnScopeExit closeOwn([&] { sqlite3_close(own); });
    ASSERT_EQ(sqlite3_exec(own,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE LOCKPROBE(X TEXT);"
                           "INSERT INTO LOCKPROBE VALUES('u logu');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_GT(QFileInfo(database + "-wal").size(), 0);

    DatabaseSide plain;
    const BackupResult result = BackupRun(plain).run(plan(target.path()));
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    const ProcessRun other = run("sqlite3", {database, "SELECT COUNT(*) FROM LOCKPROBE;"});
    ASSERT_EQ(other.code, 0) << other.out.toStdString();
    EXPECT_EQ(other.out.trimmed(), "1");
    EXPECT_TRUE(QFileInfo::exists(database + "-wal")) << "the other program took the log of a live connection";
}

// A backup killed while it writes leaves its work folder (a database copy, a partial
// archive); the next backup or start removes it, and never the one a running backup holds.
TEST_F(Backup, WorkFoldersOfInterruptedBackupsAreRemovedAndALiveOneStays)
{
    const auto leftover = [&](const QString& name) {
        const QString folder = target.file(name);
        QDir().mkpath(folder);
        QFile f(folder + "/Database.db");
        f.open(QIODevice::WriteOnly);
        f.write("copy");
        return folder;
    };
    // One from a build that did not lock it, one whose process died holding its lock.
    leftover(".Velmora_backup-Ab12Cd");
    const QString crashed = leftover(".Velmora_backup-Ef34Gh");
    if (const pid_t child = fork(); child == 0) {
        QLockFile lock(crashed + "/.lock");
        lock.tryLock(0);
        _exit(0); // dies holding it
    } else {
        ASSERT_GT(child, 0);
        int status = 0;
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(QFileInfo::exists(crashed + "/.lock"));
    const QString live = leftover(".Velmora_backup-Ij56Kl");
    QLockFile liveLock(live + "/.lock");
    ASSERT_TRUE(liveLock.tryLock(0));

    DatabaseSide plain;
    const BackupResult result = BackupRun(plain).run(plan(target.path()));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(leftIn(target.path()), (QStringList{".Velmora_backup-Ij56Kl", QFileInfo(result.archive).fileName()}));
    for (const QString& e : entries(result.archive))
        EXPECT_FALSE(e.contains(".Velmora_backup")) << e.toStdString();

    // At start: the stored destination is cleaned whether or not a backup runs then.
    leftover(".Velmora_backup-Mn78Op");
    vrt::IniFile(dataFolder + "/Standard.ini").put("Backup", "Destination", target.path());
    vrt::IniFile(dataFolder + "/Standard.ini").put("Backup", "OnStart", "0");
    openWindow(); // its first fill of the task panel cleans
    EXPECT_EQ(leftIn(target.path()), (QStringList{".Velmora_backup-Ij56Kl", QFileInfo(result.archive).fileName()}));
}

// The data folder as users have it: a pipe, a socket and a device node are passed over and
// named (never opened to wait on or read), so is a name that is not UTF-8; a backslash is part
// of a name. The database snapshot and every other file are archived, read back alike by
// unzip and Python's zipfile.
TEST_F(Backup, FoldersAsUsersHaveThemAreArchivedAndWhatIsLeftOutIsNamed)
{
    const testsupport::Watchdog guard(std::chrono::seconds(240), "a backup of a folder with a pipe or a device");
    m_folder->write("Dokumenti/a\\b.txt", "backslash");
    m_folder->write("Dokumenti/račun.txt", "račun");
    const QByteArray native = QFile::encodeName(dataFolder);
    ASSERT_EQ(::mkfifo((native + "/Dokumenti/cijev").constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = native + "/s";
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(sock);
    const bool device = ::mknod((native + "/Dokumenti/nula").constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    const int old = ::open((native + "/ra\xe8un.txt").constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(old, 0);
    ::close(old);
    // A link to a file and one to a folder: neither is followed, both are named.
    ASSERT_TRUE(QFile::link(dataFolder + QString::fromUtf8("/Dokumenti/račun.txt"), dataFolder + "/Dokumenti/veza.txt"));
    ASSERT_TRUE(QFile::link(target.path(), dataFolder + "/Dokumenti/vezamapa"));

    DatabaseSide plain;
    BackupRun r(plain);
    const BackupResult result = r.run(plan(target.path()));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    QStringList named;
    for (const controls::ZipPassedOver& p : result.passedOver)
        named << QDir(dataFolder).relativeFilePath(p.path) + ": " + p.reason;
    named.sort();
    const QString notAFile = QString::fromUtf8("Nije obična datoteka (cijev, utičnica ili uređaj).");
    const QString link = QString::fromUtf8("Simbolička veza (ne arhivira se ono na što vodi).");
    QStringList expected{"Dokumenti/cijev: " + notAFile, "s: " + notAFile,
                         QString::fromUtf8("ra\uFFFDun.txt: Ime nije zapisano u UTF-8."), "Dokumenti/veza.txt: " + link,
                         "Dokumenti/vezamapa: " + link};
    if (device)
        expected << "Dokumenti/nula: " + notAFile;
    expected.sort();
    EXPECT_EQ(named, expected);

    const QString root = QFileInfo(dataFolder).fileName();
    for (const QStringList& names : {entries(result.archive),
                                     run("python3", {"-c", "import sys,zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)",
                                                     result.archive}).out.split('\n', Qt::SkipEmptyParts)}) {
        EXPECT_TRUE(names.contains(root + "/Files/Database.db")) << names.join(' ').toStdString();
        EXPECT_TRUE(names.contains(root + "/Dokumenti/a\\b.txt")) << names.join(' ').toStdString();
        EXPECT_TRUE(names.contains(root + QString::fromUtf8("/Dokumenti/račun.txt"))) << names.join(' ').toStdString();
    }
    testsupport::TempFolder restored;
    ASSERT_EQ(run("unzip", {"-q", result.archive, "-d", restored.path()}).code, 0);
    EXPECT_EQ(restored.read(root + "/Dokumenti/a\\b.txt"), QByteArray("backslash"));
    EXPECT_EQ(integrityOf(restored.file(root + "/Files/Database.db")), "ok");
}

// Two backups into one destination inside the data folder, each starting while the other
// works: the one in a second process makes its work folder after the first has looked at the
// destination, and finishes after the first's archive is there. Neither packs the other's
// work or archive.
TEST_F(Backup, TwoBackupsAtOnceNeverPackEachOthersWork)
{
    const QString destination = dataFolder + "/Backups";
    QDir().mkpath(destination);
    m_folder->write("note.txt", "note");
    const QString waiting = target.file("second-waiting"), firstDone = target.file("first-done");
    pid_t second = -1;
    ScriptedSide side;
    side.onSnapshot = [&](const QString& into, QString* why) {
        second = ::fork();
        if (second == 0) {
            // The second backup: it waits in its snapshot, its work folder made, until the
            // first is done.
            ScriptedSide its;
            its.onSnapshot = [&](const QString& copyInto, QString*) {
                QFile(waiting).open(QIODevice::WriteOnly);
                for (int i = 0; i < 6000 && !QFileInfo::exists(firstDone); ++i)
                    ::usleep(10000);
                return QFile::copy(dataFolder + "/Files/Database.db", copyInto);
            };
            BackupRun run(its);
            const BackupResult r = run.run(plan(destination));
            ::_exit(r.ok ? 0 : 1);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(waiting); }, 60000));
        return DatabaseSide().snapshot(into, why);
    };
    BackupRun first(side);
    const BackupResult a = first.run(plan(destination));
    QFile(firstDone).open(QIODevice::WriteOnly);
    ASSERT_GT(second, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QStringList archives = QDir(destination).entryList({"*.zip"}, QDir::Files);
    ASSERT_EQ(archives, (QStringList{"Velmora_5-1-2024 9-3-7 (2).zip", "Velmora_5-1-2024 9-3-7.zip"}));
    for (const QString& archive : archives) {
        SCOPED_TRACE(archive.toStdString());
        const QStringList names = entries(QDir(destination).filePath(archive));
        EXPECT_TRUE(names.contains(QFileInfo(dataFolder).fileName() + "/note.txt"));
        EXPECT_EQ(names.filter("Backups/").filter(QRegularExpression("[^/]$")), QStringList()) << names.join(' ').toStdString();
    }
    EXPECT_EQ(leftIn(destination).size(), 2); // the two archives
}

// Every place the backup and the zip component open a file to read it, found in their
// sources by the calls that open one: each is an opener that never waits on a pipe or reads a
// device (open non-blocking and look at the descriptor, or look before handing a name to a
// library that opens blocking), or is in this table with the reason it cannot meet one. A site
// added elsewhere fails here; a row whose site is gone fails too. The architecture notes'
// table of these sites is this one.
TEST(BackupSites, EveryFileTheBackupOpensIsOneThatCannotHoldIt)
{
    struct Site {
        const char* file;
        const char* call; // a piece of the line
        const char* why;
    };
    const Site sites[] = {
        {"protocols/ZipKit.cpp", "::openat(dirFd, name, O_RDONLY | O_NONBLOCK",
         "openRegularAt: every file the walk and the save read; non-blocking, fstat on the descriptor"},
        {"protocols/ZipKit.cpp", "zip_open(native.constData(), flags, &err)",
         "openArchive: the archive, handed to libzip only when a regular file or none"},
        {"protocols/ZipKit.cpp", "built.open(QIODevice::ReadOnly)", "the archive the save has just built in its own temporary file"},
        {"protocols/ZipKit.cpp", "O_RDONLY | O_DIRECTORY | O_NONBLOCK",
         "TargetLock: an extraction's target folder, locked while it writes; O_DIRECTORY opens a folder only"},
        {"protocols/ZipKit.cpp", "entryList({QStringLiteral(\".*.kept-*\")}",
         "settleKept: lists second names a killed extraction left (a link to a link that points nowhere too); opens none"},
        {"protocols/ZipKit.cpp", "!f.open(QIODevice::Append | QIODevice::Text))\n",
         "the log file, appended to: opened only when a regular file or none (appendable); a backup logs nothing"},
        {"procedures/backup/BackupRun.cpp", "sqlite3_open_v2(QFile::encodeName(source)",
         "another database: a regular SQLite file (isSqliteFile), its logs looked at first"},
        {"procedures/backup/BackupRun.cpp", "sqlite3_open_v2(QFile::encodeName(target)", "the new copy in the run's own work folder"},
    };
    static const QRegularExpression opens(QStringLiteral(
        R"(zip_open\(|zip_source_file\(|::open\(|::openat\(|[^a-zA-Z_]open\(QIODevice::|fopen\(|sqlite3_open|QDir::System|QFile::copy\()"));
    std::set<const Site*> met;
    for (const char* file : {"protocols/ZipKit.cpp", "protocols/ZipLimits.cpp", "procedures/backup/BackupRun.cpp",
                             "procedures/backup/BackupWindow.cpp", "procedures/common/ZipKitClient.cpp"}) {
        QString why;
        const QString path = testsupport::sourceFile(QString::fromLatin1(file), &why);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
        int number = 0;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine());
            ++number;
            if (line.trimmed().startsWith(QLatin1String("//")) || !opens.match(line).hasMatch())
                continue;
            const Site* site = nullptr;
            for (const Site& s : sites)
                if (QLatin1String(s.file) == QLatin1String(file) && line.contains(QLatin1String(s.call)))
                    site = &s;
            EXPECT_NE(site, nullptr) << file << ":" << number << " opens a file neither through an opener nor in the table: "
                                     << line.trimmed().toStdString();
            met.insert(site);
        }
    }
    for (const Site& s : sites)
        EXPECT_TRUE(met.count(&s)) << s.file << ": no site \"" << s.call << "\" any more";
}

TEST_F(Backup, TwoRunsInOneSecondKeepBothArchives)
{
    const BackupPlan p = plan(target.path());
    DatabaseSide plain;
    BackupRun first(plain), second(plain);
    const BackupResult a = first.run(p), b = second.run(p);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_EQ(QFileInfo(a.archive).fileName(), "Velmora_5-1-2024 9-3-7.zip");
    EXPECT_EQ(QFileInfo(b.archive).fileName(), "Velmora_5-1-2024 9-3-7 (2).zip");
    for (const QString& z : {a.archive, b.archive})
        EXPECT_EQ(run("unzip", {"-t", z}).code, 0);
}

TEST_F(Backup, ADestinationInsideTheListedFolderIsNotArchivedIntoItself)
{
    writeMailFiles(20);
    const QString inside = dataFolder + "/Backups";
    QDir().mkpath(inside);
    QDir().mkpath(dataFolder + "/linked");
    QFile::link(target.path(), dataFolder + "/linked/elsewhere"); // a folder link out of the data folder
    target.write("secret.txt", "not for the archive");
    DatabaseSide plain;
    BackupRun r(plain);
    const BackupResult result = r.run(plan(inside));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    for (const QString& e : entries(result.archive)) {
        EXPECT_FALSE(e.contains(".Velmora_backup")) << e.toStdString();
        EXPECT_FALSE(e.contains("secret") || e.contains("elsewhere")) << e.toStdString();
    }
    EXPECT_EQ(leftIn(inside), QStringList{QFileInfo(result.archive).fileName()});

    // Later runs into the same folder pack none of the archives before them, one of the same
    // second included; what else the user keeps there is archived as anywhere.
    m_folder->write("Backups/plan.txt", "plan");
    const auto files = [](const QString& archive) {
        return entries(archive).filter(QRegularExpression(QStringLiteral("[^/]$")));
    };
    const QStringList before = files(result.archive);
    QStringList archives{result.archive};
    for (const QTime at : {QTime(9, 3, 7), QTime(10, 0, 0), QTime(23, 59, 59)}) {
        SCOPED_TRACE(at.toString().toStdString());
        BackupPlan later = plan(inside);
        later.at.setTime(at);
        BackupRun again(plain);
        const BackupResult next = again.run(later);
        ASSERT_TRUE(next.ok) << next.error.toStdString();
        archives << next.archive;
        QStringList got = files(next.archive);
        EXPECT_TRUE(got.removeOne(QFileInfo(dataFolder).fileName() + "/Backups/plan.txt"))
            << got.join(' ').toStdString();
        EXPECT_EQ(got, before);
    }
    QStringList names;
    for (const QString& a : archives)
        names << QFileInfo(a).fileName();
    EXPECT_EQ(names, (QStringList{"Velmora_5-1-2024 9-3-7.zip", "Velmora_5-1-2024 9-3-7 (2).zip", "Velmora_5-1-2024 10-0-0.zip",
                                  "Velmora_5-1-2024 23-59-59.zip"}));
}

TEST_F(Backup, WindowMessagesAndSettings)
{
    openWindow();
    testsupport::presenter().clear();
    // Empty destination: "Backup sada" and OK both say so; the window stays.
    {
        testsupport::ScopedDialogRunner r([&](QDialog& d) {
            QTest::mouseClick(d.findChild<QPushButton*>("?ZIP"), Qt::LeftButton);
            QTest::mouseClick(d.findChild<QPushButton*>("?OK"), Qt::LeftButton);
            EXPECT_EQ(d.result(), 0);
            d.findChild<QLineEdit*>("?BACKUPTODIR")->setText(target.path());
            d.findChild<QCheckBox*>("?BACKUPONSTART")->setChecked(true);
            // With VELMORA_SCREENSHOT_DIR set, the window is drawn there (docs/screenshots keeps it).
            if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR"); !out.isEmpty()) {
                d.show();
                QCoreApplication::processEvents();
                d.grab().save(out + "/backup-window.png");
            }
            QTest::mouseClick(d.findChild<QPushButton*>("?OK"), Qt::LeftButton);
            return d.result();
        });
        archiveCommand();
    }
    const auto said = testsupport::presenter().calls("message");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].text, "Odaberite odredišni direktorij !");
    EXPECT_EQ(said[1].text, "Odredišni direktorij nije odabran !");
    vrt::IniFile ini(dataFolder + "/Standard.ini");
    EXPECT_EQ(ini.get("Backup", "Destination"), target.path());
    EXPECT_EQ(ini.get("Backup", "OnStart"), "1");
    EXPECT_EQ(query("SELECT PUTANJA FROM Backup")[0], dataFolder.toStdString());
    EXPECT_TRUE(leftIn(target.path()).isEmpty()) << "nothing was written";

    // A folder added through its form loses one trailing separator; an empty one is refused.
    testsupport::presenter().clear();
    testsupport::presenter().queueFile(""); // the picker on insert, cancelled
    {
        testsupport::ScopedDialogRunner r([&](QDialog& d) {
            if (d.objectName() == "W_Backup") {
                QTest::mouseClick(d.findChild<QPushButton*>("?INSERT"), Qt::LeftButton);
                d.reject();
                return d.result();
            }
            auto& form = dynamic_cast<vrt::UpdateDialog&>(d);
            QTest::qWait(0); // the picker the insert opens by itself
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
            EXPECT_EQ(d.result(), 0) << "an empty path names no folder";
            form.entry("BKP:PUTANJA")->setText(target.path() + "/");
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
            return d.result();
        });
        archiveCommand();
    }
    EXPECT_EQ(query("SELECT PUTANJA FROM Backup ORDER BY ID")[1], target.path().toStdString());
    EXPECT_EQ(testsupport::presenter().calls("message").back().text, "Putanja nije upisana !");
}

// A data folder row that cannot be stored (the database's disk full: the refusal in SQLite's
// words) is told in the one sentence, and "Arhiviranje" opens its window all the same.
TEST_F(Backup, TheWindowOpensWhenTheDataFolderRowCannotBeStored)
{
    query("DELETE FROM Backup");
    query("CREATE TRIGGER FullDisk BEFORE INSERT ON Backup BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    const auto dropTrigger = qScopeGuard([this] { query("DROP TRIGGER IF EXISTS FullDisk"); });
    openWindow();
    testsupport::presenter().clear();
    bool opened = false;
    {
        testsupport::ScopedDialogRunner r([&](QDialog& d) {
            opened = opened || d.objectName() == "W_Backup";
            d.reject();
            return d.result();
        });
        archiveCommand();
    }
    EXPECT_TRUE(opened);
    EXPECT_EQ(testsupport::presenter().texts(), QStringList{"Na disku nema mjesta: promjena nije spremljena."});
    EXPECT_EQ(query("SELECT COUNT(*) FROM Backup")[0], "0");
}

TEST_F(Backup, AFailureIsNamedAndTheWindowStaysOpen)
{
    ASSERT_TRUE(ensureDataFolderRow(dataFolder));
    Access(Tbl::Backup).clearBuffer();
    BKP().PUTANJA = (dataFolder + "/uklonjeno").toStdString(); // a listed folder that is gone
    ASSERT_EQ(Access(Tbl::Backup).Insert(), 0);
    openWindow();
    // Presses "Backup sada" once; true when the window stayed open after the message.
    const auto backUp = [&](const QString& destination, bool threadToSpare = true) {
        vrt::IniFile(dataFolder + "/Standard.ini").put("Backup", "Destination", destination);
        testsupport::presenter().clear();
        bool stayedOpen = false;
        testsupport::ScopedDialogRunner r([&](QDialog& d) {
            d.show();
            {
                std::optional<testsupport::ScopedAddressRoom> noThread;
                if (!threadToSpare) {
                    EXPECT_TRUE(noThread.emplace(4 << 20).set());
                }
                QTest::mouseClick(d.findChild<QPushButton*>("?ZIP"), Qt::LeftButton);
            }
            EXPECT_TRUE(QTest::qWaitFor([] { return !testsupport::presenter().calls("message").empty(); }, 60000));
            EXPECT_TRUE(QTest::qWaitFor([&] { return d.result() != 0 || d.findChild<QPushButton*>("?ZIP")->isEnabled(); }, 60000));
            stayedOpen = d.isVisible() && d.result() == 0;
            if (stayedOpen)
                d.reject();
            return d.result();
        });
        archiveCommand();
        const auto said = testsupport::presenter().calls("message");
        EXPECT_EQ(said.size(), 1u);
        return std::make_pair(stayedOpen, said.empty() ? QString() : said[0].text);
    };
    // The gone folder is named, and a pipe in the data folder with its reason; everything else
    // is archived. The pipe's name holds a '|', shown as a character of the name, not a break.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dataFolder + "/ci|jev").constData(), 0600), 0);
    QStringList shown;
    ASSERT_TRUE(vrt::installHook(vrt::HOOK_MESSAGE, vrt::MessageFn([&](const vrt::MessageArgs& a) {
        shown << vrt::messageLines(a);
        return vrt::builtin::message(a);
    })));
    const auto [doneOpen, done] = backUp(target.path());
    vrt::resetHooks();
    EXPECT_FALSE(doneOpen);
    EXPECT_TRUE(done.startsWith("Backup je spremljen:")) << done.toStdString();
    EXPECT_TRUE(done.contains(QString::fromUtf8("Nije pronađeno i nije arhivirano:\n") + dataFolder + "/uklonjeno"))
        << done.toStdString();
    EXPECT_TRUE(done.contains(QString::fromUtf8("Nije moguće pročitati i nije arhivirano:\n"
                                                "Nije obična datoteka (cijev, utičnica ili uređaj).\n")
                              + dataFolder + "/ci|jev"))
        << done.toStdString();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].split(QLatin1Char('\n')).contains(dataFolder + "/ci|jev")) << shown[0].toStdString();
    EXPECT_EQ(leftIn(target.path()).size(), 1);
    QFile::remove(dataFolder + "/ci|jev");
    // A destination that cannot be written fails, says why, and the window stays.
    const auto [failOpen, failure] = backUp("/proc");
    EXPECT_TRUE(failOpen);
    EXPECT_TRUE(failure.startsWith("Backup nije uspio:")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("/proc")) << failure.toStdString();
    // Without a thread to spare (a real limit on the address space) nothing is written, the
    // cause is named and the window stays.
    if (testsupport::addressLimitWorks()) {
        const auto [noMemoryOpen, noMemory] = backUp(target.path(), false);
        EXPECT_TRUE(noMemoryOpen);
        EXPECT_EQ(noMemory, QStringLiteral("Backup nije uspio:\nNema dovoljno memorije")) << noMemory.toStdString();
        EXPECT_EQ(leftIn(target.path()).size(), 1);
    }
}

// "Backup sada" to a one-off folder: the archive goes there, nothing is stored, Prekid cannot
// stop the run, no box says it went well, and the next start still offers the stored folder.
TEST_F(Backup, BackupSadaStoresNothingAndOnlyOkStores)
{
    testsupport::TempFolder stick;
    vrt::IniFile(dataFolder + "/Standard.ini").put("Backup", "Destination", target.path());
    vrt::IniFile(dataFolder + "/Standard.ini").put("Backup", "OnStart", "1");
    openWindow();
    testsupport::presenter().clear();
    bool cancelDisabled = false;
    {
        testsupport::ScopedDialogRunner r([&](QDialog& d) {
            d.show();
            d.findChild<QLineEdit*>("?BACKUPTODIR")->setText(stick.path());
            d.findChild<QCheckBox*>("?BACKUPONSTART")->setChecked(false);
            QTest::mouseClick(d.findChild<QPushButton*>("?ZIP"), Qt::LeftButton);
            cancelDisabled = !d.findChild<QPushButton*>("?CANCEL")->isEnabled();
            QTest::keyClick(&d, Qt::Key_Escape); // nor does Esc stop it
            EXPECT_TRUE(QTest::qWaitFor([&] { return d.result() != 0; }, 60000));
            return d.result();
        });
        archiveCommand();
    }
    EXPECT_TRUE(cancelDisabled);
    ASSERT_EQ(leftIn(stick.path()).size(), 1) << "the run was not stopped";
    EXPECT_TRUE(testsupport::presenter().calls("message").empty()) << "a backup that went well closes without a box";
    {
        vrt::IniFile ini(dataFolder + "/Standard.ini");
        EXPECT_EQ(ini.get("Backup", "Destination"), target.path());
        EXPECT_EQ(ini.get("Backup", "OnStart"), "1");
    }
    // Opened again: the stored folder is offered; OK stores both settings, Prekid neither.
    for (const bool ok : {false, true}) {
        QString shown;
        testsupport::ScopedDialogRunner r([&](QDialog& d) {
            shown = d.findChild<QLineEdit*>("?BACKUPTODIR")->text();
            d.findChild<QLineEdit*>("?BACKUPTODIR")->setText(stick.path());
            d.findChild<QCheckBox*>("?BACKUPONSTART")->setChecked(false);
            QTest::mouseClick(d.findChild<QPushButton*>(ok ? "?OK" : "?CANCEL"), Qt::LeftButton);
            return d.result();
        });
        archiveCommand();
        EXPECT_EQ(shown, target.path());
        vrt::IniFile ini(dataFolder + "/Standard.ini");
        EXPECT_EQ(ini.get("Backup", "Destination"), ok ? stick.path() : target.path());
        EXPECT_EQ(ini.get("Backup", "OnStart"), ok ? "0" : "1");
    }
}

// The row form's picker, cancelled, leaves the path empty rather than keeping the old one.
TEST_F(Backup, ACancelledRowPickerKeepsNoPath)
{
    ASSERT_TRUE(ensureDataFolderRow(dataFolder));
    openWindow();
    testsupport::presenter().clear();
    testsupport::presenter().queueFile("");
    QString after = "unset";
    testsupport::ScopedDialogRunner r([&](QDialog& d) {
        if (d.objectName() == "W_Backup") {
            QTest::mouseClick(d.findChild<QPushButton*>("?CHANGE"), Qt::LeftButton);
            d.reject();
            return d.result();
        }
        auto& form = dynamic_cast<vrt::UpdateDialog&>(d);
        EXPECT_EQ(form.entry("BKP:PUTANJA")->text(), dataFolder);
        QTest::mouseClick(d.findChild<QToolButton*>("?LOOKUPFILE"), Qt::LeftButton);
        after = form.entry("BKP:PUTANJA")->text();
        d.reject();
        return d.result();
    });
    archiveCommand();
    EXPECT_EQ(after, "");
    EXPECT_EQ(query("SELECT PUTANJA FROM Backup")[0], dataFolder.toStdString()) << "Prekid stores nothing";
}

// A library window opened after the language changed brings the library's texts up to it as
// it opens, not only the organiser window.
TEST_F(Backup, AWindowOpenedAfterALanguageChangeRefreshesTheLibrarysTexts)
{
    openWindow();
    const testsupport::ScopedLanguageChange changed;
    int seen = 0;
    testsupport::ScopedDialogRunner r([&](QDialog& d) {
        seen = VelmoraDll::LoadedLanguage;
        d.reject();
        return d.result();
    });
    archiveCommand();
    EXPECT_EQ(seen, G::QVLang);
    EXPECT_EQ(VelmoraDll::LoadedTranslationFile.toStdString(), G::QVFile);
}
