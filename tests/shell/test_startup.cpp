#include "corvalde/Corvalde.h"
#include "corvalde/MemoryLimits.h"
#include "data/Globals.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"
#include "services/Quilvo.h"
#include "runtime/Termination.h"
#include "shell/FrameWindow.h"
#include "shell/Startup.h"
#include "tests/support/AddressLimit.h"
#include "tests/support/FileModes.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Watchdog.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::CwdGuard;
using testsupport::TempFolder;

namespace {

struct Recording : shell::LibraryEntries {
    QStringList calls;
    bool hooksBeforeInit = true;
    std::function<void()> inFrame;

    void init(const char* name, vrt::ErrorClass* errors, vrt::IniClass* settings)
    {
        calls << QString("%1:init").arg(name);
        EXPECT_EQ(errors, &shell::program().errors);
        EXPECT_EQ(settings, &shell::program().settings);
        for (int n = 1; n <= 7; ++n)
            hooksBeforeInit = hooksBeforeInit && std::visit([](const auto& f) { return bool(f); }, vrt::currentHook(n));
    }
    void corvaldeInit(vrt::ErrorClass* e, vrt::IniClass* s) override { init("C", e, s); }
    void dllInit(vrt::ErrorClass* e, vrt::IniClass* s) override { init("D", e, s); }
    void utilsInit(vrt::ErrorClass* e, vrt::IniClass* s) override { init("U", e, s); }
    void corvaldeKill() override { calls << "C:kill"; }
    void dllKill() override { calls << "D:kill"; }
    void utilsKill() override { calls << "U:kill"; }
    int runFrame() override
    {
        calls << "frame";
        if (inFrame)
            inFrame();
        return 0;
    }
};

// Starts the real program in `folder`, its output merged.
bool startProgram(QProcess& p, const QString& folder)
{
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(testsupport::binDir() + "/velmora", {});
    return p.waitForStarted(10000);
}

// Its output until the frame is open or the program has ended.
QByteArray untilFrameOpen(QProcess& p)
{
    QByteArray out;
    while (!out.contains("frame open") && p.state() == QProcess::Running && p.waitForReadyRead(30000))
        out += p.readAll();
    return out + p.readAll();
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        vrt::resetHooks();
        testsupport::presenter().clear();
    }
    void TearDown() override { vrt::resetHooks(); }
};

} // namespace

TEST_F(Startup, InitialisesAndShutsDownInOrder)
{
    TempFolder dir;
    CwdGuard cwd(dir.path());
    Recording r;
    EXPECT_EQ(shell::VelmoraMain(r), 0);
    EXPECT_EQ(r.calls, (QStringList{"C:init", "D:init", "U:init", "frame", "C:kill", "D:kill", "U:kill"}));
    EXPECT_TRUE(r.hooksBeforeInit);
    EXPECT_EQ(shell::program().language, corvalde::DefaultLanguage); // no setting yet
    EXPECT_EQ(shell::program().translationFile, "Velmora.qvl");
    EXPECT_EQ(shell::program().translator->EXTRACTTEXT(), "WINDOWS");
}

TEST_F(Startup, OutOfRangeLanguageReachesTheTranslatorUnchanged)
{
    for (int lang : {0, 29, 5}) {
        TempFolder dir;
        dir.write("Standard.ini", QString("[QuilvoLang]\nUseLanguage=%1\n").arg(lang).toUtf8());
        CwdGuard cwd(dir.path());
        Recording r;
        int translang = -1;
        r.inFrame = [&] { translang = shell::program().translator->TRANSLANG(); };
        shell::VelmoraMain(r);
        EXPECT_EQ(shell::program().language, lang);
        EXPECT_EQ(translang, lang == 5 ? 5 : 1);
    }
}

TEST_F(Startup, MessageHookTrimsAndCuts)
{
    TempFolder dir;
    dir.write("Standard.ini", "[QuilvoLang]\nUseLanguage=1\n"); // the captions as they are written
    CwdGuard cwd(dir.path());
    Recording r;
    r.inFrame = [] {
        vrt::message("  abc  ", "Naslov");
        vrt::message(QString(300, 'x'));
    };
    shell::VelmoraMain(r);
    const auto calls = testsupport::presenter().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "abc");
    EXPECT_EQ(calls[0].caption, "Naslov");
    EXPECT_EQ(calls[1].text, QString(255, 'x'));
}

TEST(Program, StartsInAnEmptyFolderAndEndsInOrderOnSessionEnd)
{
    for (const QByteArray& ini : {QByteArray("[QuilvoLang]\r\nUseLanguage=1\r\n"), QByteArray("[Other]\r\nx=1\r\n")}) {
        TempFolder dir;
        dir.write("Standard.ini", ini);
        QProcess p;
        ASSERT_TRUE(startProgram(p, dir.path()));
        const QByteArray out = untilFrameOpen(p);
        ASSERT_TRUE(out.contains("frame open")) << out.constData();
        p.terminate(); // SIGTERM, as a session end sends it
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << out.constData();
        // The library's start-up wrote the language when the key was missing.
        const QByteArray after = dir.read("Standard.ini");
        EXPECT_TRUE(after.contains(ini.contains("UseLanguage=1") ? "UseLanguage=1" : "UseLanguage=2")) << after.constData();
    }
}

// A second organiser on the same data folder is refused with one message while the first
// keeps running; after the first ends (even killed) the folder opens again.
TEST(Program, ASecondOrganiserOnOneDataFolderIsRefusedAndTheFirstRunsOn)
{
    TempFolder dir;
    dir.write("Standard.ini", "[QuilvoLang]\r\nUseLanguage=2\r\n");
    QProcess first;
    ASSERT_TRUE(startProgram(first, dir.path()));
    ASSERT_TRUE(untilFrameOpen(first).contains("frame open"));

    QProcess second;
    ASSERT_TRUE(startProgram(second, dir.path()));
    ASSERT_TRUE(second.waitForFinished(30000));
    const QString said = QString::fromUtf8(second.readAll());
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_EQ(said.count("Velmora is already running with this data folder."), 1) << said.toStdString();
    EXPECT_FALSE(said.contains("frame open")) << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // A killed organiser leaves no lock that holds the folder, even where nothing can be
    // cleared away (here something already stands where a clearing would need a new file);
    // and the organiser that starts then holds the folder as the first one did.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(20000));
    ASSERT_TRUE(QDir(dir.path()).mkdir(".velmora.lock.rmlock"));
    QProcess third;
    ASSERT_TRUE(startProgram(third, dir.path()));
    EXPECT_TRUE(untilFrameOpen(third).contains("frame open"));
    QProcess fourth;
    ASSERT_TRUE(startProgram(fourth, dir.path()));
    ASSERT_TRUE(fourth.waitForFinished(30000));
    const QString fourthSaid = QString::fromUtf8(fourth.readAll());
    EXPECT_NE(fourth.exitCode(), 0);
    EXPECT_EQ(fourthSaid.count("Velmora is already running with this data folder."), 1) << fourthSaid.toStdString();
    third.terminate();
    ASSERT_TRUE(third.waitForFinished(20000));
    EXPECT_EQ(third.exitCode(), 0);
}

// A lock file the user may not open on a writable folder (one a run as another user left)
// refuses the start with the file and the cause named: without the lock a second organiser
// would run on the first one's folder. A file system mounted read-only still starts.
TEST(Program, TheStartsLockHoldsForEveryCauseButAReadOnlyFileSystem)
{
    TempFolder dir;
    dir.write("Standard.ini", "[QuilvoLang]\r\nUseLanguage=2\r\n");
    const QString lockFile = dir.file(".velmora.lock");
    dir.write(".velmora.lock", "");
    QProcess p;
    // Root opens any file: the program then runs as a user of its own, the folder its and the
    // lock file another one's, left 0600.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        const uid_t user = 40123, other = 40124;
        for (const QString& path : {dir.path(), dir.file("Standard.ini")})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, user), 0);
        ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), other, other), 0);
        p.setChildProcessModifier([user] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(99);
        });
    }
    ASSERT_TRUE(QFile::setPermissions(lockFile, QFile::ReadOwner | QFile::WriteOwner));
    if (!asRoot) {
        ASSERT_TRUE(QFile::setPermissions(lockFile, {}));
    }
    ASSERT_TRUE(startProgram(p, dir.path()));
    const QString said = QString::fromUtf8(untilFrameOpen(p));
    if (p.state() == QProcess::Running) {
        p.terminate();
        p.waitForFinished(20000);
    }
    EXPECT_FALSE(said.contains("frame open")) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("Velmora cannot start with this data folder: the file %1 cannot be opened. "
                                        "There is no permission to write.")
                             .arg(lockFile)),
              1)
        << said.toStdString();
    EXPECT_EQ(p.exitCode(), 1);

    // The same folder on a file system mounted read-only: nothing to lock, nothing to spoil.
    TempFolder mountPoint;
    if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "no file system can be mounted here";
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mountPoint.path())};
    mountPoint.write("Standard.ini", "[QuilvoLang]\r\nUseLanguage=2\r\n");
    ASSERT_EQ(::mount(nullptr, unmount.path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    QProcess readOnly;
    ASSERT_TRUE(startProgram(readOnly, mountPoint.path()));
    const QString readOnlySaid = QString::fromUtf8(untilFrameOpen(readOnly));
    if (readOnly.state() == QProcess::Running) {
        readOnly.terminate();
        readOnly.waitForFinished(20000);
    }
    EXPECT_FALSE(readOnlySaid.contains("cannot start with this data folder")) << readOnlySaid.toStdString();
    EXPECT_FALSE(readOnlySaid.contains("already running")) << readOnlySaid.toStdString();
}

// A database another program holds (a transaction left open in a database tool, which had
// put it back to a rollback journal, where a writer shuts out every reader): the start says
// so after a short wait instead of freezing, and a session end ends it while it waits.
TEST(Program, ADatabaseHeldByAnotherProgramIsToldAndASessionEndEndsTheWait)
{
    TempFolder dir;
    dir.write("Standard.ini", "[QuilvoLang]\r\nUseLanguage=2\r\n");
    {
        QProcess first;
        ASSERT_TRUE(startProgram(first, dir.path()));
        ASSERT_TRUE(untilFrameOpen(first).contains("frame open"));
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(20000));
    }
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start("/usr/bin/python3", {"-c",
                                      "import sqlite3, sys\n"
                                      "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                      "c.execute('PRAGMA journal_mode=DELETE')\n"
                                      "c.execute('BEGIN EXCLUSIVE')\n"
                                      "print('ready', flush=True)\n"
                                      "sys.stdin.read()\n",
                                      dir.file("Files/Database.db")});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_TRUE(holder.readAll().contains("ready"));

    QProcess p;
    ASSERT_TRUE(startProgram(p, dir.path()));
    QByteArray out;
    const QByteArray asked = "is in use by another program. Wait until it lets go? No: quit the program.";
    while (!out.contains(asked) && p.state() == QProcess::Running && p.waitForReadyRead(30000))
        out += p.readAll();
    EXPECT_TRUE(out.contains(asked)) << out.constData();
    EXPECT_TRUE(out.contains(dir.file("Files/Database.db").toUtf8())) << out.constData();
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(20000));
    holder.closeWriteChannel();
    holder.waitForFinished(20000);
    EXPECT_EQ(p.state(), QProcess::NotRunning);
}

// Started under a real limit on its memory (prlimit), the organiser either opens and ends in
// order on a session end, or says that memory is short and ends by itself, writing nothing:
// never an abort or a hang.
TEST(Program, UnderAMemoryLimitItOpensOrSaysSoAndEndsCleanly)
{
    if (!testsupport::addressLimitWorks())
        GTEST_SKIP() << "the sanitizers do not run under an address-space limit";
    const struct {
        const char* limit;
        bool opens;
    } cases[] = {{"--as=300000000", false}, {"--as=400000000", false}, {"--data=30000000", false},
                 {"--data=90000000", false}, {"--data=200000000", true}, {"--as=4000000000", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        TempFolder dir;
        dir.write("Standard.ini", "[QuilvoLang]\r\nUseLanguage=2\r\n");
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("prlimit"), {QString::fromLatin1(c.limit), testsupport::binDir() + "/velmora"});
        ASSERT_TRUE(p.waitForStarted(10000));
        const QByteArray out = untilFrameOpen(p);
        if (c.opens) {
            ASSERT_TRUE(out.contains("frame open")) << out.constData();
            p.terminate();
            ASSERT_TRUE(p.waitForFinished(20000)) << "a session end did not end it";
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.constData();
            EXPECT_EQ(p.exitCode(), 0) << out.constData();
        } else {
            ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(20000)) << "neither open nor ended: " << out.constData();
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.constData();
            EXPECT_EQ(p.exitCode(), 1) << out.constData();
            EXPECT_TRUE(out.contains("velmora: Not enough memory")) << out.constData();
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Standard.ini"});
        }
    }
}

namespace {

struct LimitCase {
    QString limit; // prlimit's option
    bool starts;
};

// Starts velmora under each limit, `folders.size()` at a time (one data folder each), until
// its first idle moment after the first paint, and checks each start: it shows its window
// with every letter drawn, or says that memory is short; never an abort, a crash or a hang.
void startUnderEachLimit(const std::vector<LimitCase>& cases, const std::vector<QString>& folders, const QString& display)
{
    for (size_t first = 0; first < cases.size(); first += folders.size()) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (size_t i = first; i < std::min(cases.size(), first + folders.size()); ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("VELMORA_STARTUP_PROBE"), QStringLiteral("1"));
            p->setProcessEnvironment(env);
            p->setWorkingDirectory(folders[i - first]);
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->start(QStringLiteral("prlimit"), {cases[i].limit, testsupport::binDir() + "/velmora"});
            running.push_back(std::move(p));
        }
        for (size_t k = 0; k < running.size(); ++k) {
            QProcess& p = *running[k];
            const LimitCase& c = cases[first + k];
            const bool ended = p.waitForFinished(120000);
            if (!ended) {
                p.kill();
                p.waitForFinished(10000);
            }
            const QByteArray out = p.readAll();
            SCOPED_TRACE(c.limit.toStdString() + ": " + out.toStdString());
            ASSERT_TRUE(ended) << "neither started nor ended";
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            if (c.starts) {
                EXPECT_EQ(p.exitCode(), 0);
                EXPECT_TRUE(out.contains("letters drawn"));
            } else {
                EXPECT_EQ(p.exitCode(), 1);
                EXPECT_TRUE(out.contains("velmora: Not enough memory"));
            }
        }
    }
}

} // namespace

// Every limit on the address space from the floor up to 1 GiB, and on the data from its floor
// up, leaves room for a start that shows the window whole on a filled data folder; one below
// a floor is refused with its message.
TEST(Program, FromTheMemoryFloorUpItStartsWithEveryLetterDrawn)
{
    if (!testsupport::addressLimitWorks())
        GTEST_SKIP() << "the sanitizers do not run under an address-space limit";
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb";
    const testsupport::OwnDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    std::vector<TempFolder> dirs(4);
    std::vector<QString> folders;
    for (TempFolder& dir : dirs) {
        QProcess fill;
        fill.start(testsupport::binDir() + "/sampledata",
                   {dir.path(), "--mails", "2000", "--contacts", "100", "--tasks", "100"});
        ASSERT_TRUE(fill.waitForFinished(120000) && fill.exitCode() == 0) << fill.readAllStandardError().constData();
        ASSERT_TRUE(vrt::IniFile(dir.file("Standard.ini")).put("QuilvoLang", "UseLanguage", "2"));
        folders.push_back(dir.path());
    }
    const auto mib = [](rlim_t bytes) { return qulonglong(bytes >> 20); };
    const auto as = [](qulonglong m) { return QStringLiteral("--as=%1").arg(m << 20); };
    const auto data = [](qulonglong m) { return QStringLiteral("--data=%1").arg(m << 20); };
    std::vector<LimitCase> cases{{as(300), false}, {as(mib(corvalde::AddressSpaceFloor) - 10), false},
                                 {data(mib(corvalde::DataFloor) - 10), false}};
    for (qulonglong m = mib(corvalde::AddressSpaceFloor); m <= 1024; m += 10)
        cases.push_back({as(m), true});
    for (qulonglong m = mib(corvalde::DataFloor); m <= mib(corvalde::DataFloor) + 120; m += 20)
        cases.push_back({data(m), true});
    startUnderEachLimit(cases, folders, display.name());
}

// Mail, exports and settings an older build left open to every local user are made the user's
// alone at start; a link is not followed out of the folder, and other folders keep their modes.
// The session ends while the start-up backup packs a large file, beside it nothing else, a
// pipe no one writes or a device node that never runs dry: the program stops the backup
// instead of finishing it (neither waits on the pipe nor reads the device), and leaves
// neither an archive nor its work folder behind.
TEST(Program, ASessionEndDuringTheStartUpBackupStopsItAndLeavesNoArchive)
{
    struct Case {
        const char* what;
        std::function<bool(const QByteArray& path)> make; // the entry beside the large file
    };
    const Case cases[] = {
        {"nothing else", [](const QByteArray&) { return true; }},
        {"a pipe", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600) == 0; }},
        {"a device node", [](const QByteArray& path) { return ::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir, dest;
        dir.write("Standard.ini", QStringLiteral("[QuilvoLang]\r\nUseLanguage=2\r\n[Backup]\r\nOnStart=1\r\nDestination=%1\r\n")
                                      .arg(dest.path())
                                      .toUtf8());
        QDir().mkpath(dir.file("Documents"));
        // Named to be reached before the large file.
        if (!c.make(QFile::encodeName(dir.file("Documents/a-entry")))) {
            std::fprintf(stderr, "%s cannot be made here; the case is passed over\n", c.what);
            continue;
        }
        {
            // Data that does not compress: packing it takes seconds.
            QFile big(dir.file("Documents/velika.bin"));
            ASSERT_TRUE(big.open(QIODevice::WriteOnly));
            QByteArray block(1 << 20, 0);
            for (int mb = 0; mb < 150; ++mb) {
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
                ASSERT_EQ(big.write(block), block.size());
            }
        }
        const auto left = [&] {
            return QDir(dest.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .filter(QRegularExpression(QStringLiteral("^Velmora_.*\\.zip$|^\\.Velmora_backup-")));
        };
        // The archive being written: its entries are read.
        const auto writing = [&] {
            for (const QString& work : QDir(dest.path()).entryList({".Velmora_backup-*"}, QDir::Dirs | QDir::Hidden))
                if (!QDir(dest.file(work)).entryList({"archive.zip.*"}, QDir::Files | QDir::Hidden).isEmpty())
                    return true;
            return false;
        };
        QProcess p;
        ASSERT_TRUE(startProgram(p, dir.path()));
        ASSERT_TRUE(testsupport::waitFor([&] { return writing() || p.state() != QProcess::Running; }, 60000));
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAll().constData();
        p.terminate();
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(10000);
            ADD_FAILURE() << "a session end did not end the program";
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(left(), QStringList()) << p.readAll().constData();
    }
}

TEST(Program, AnOlderDataFolderIsMadePrivateAtStart)
{
    TempFolder dir, outside;
    testsupport::ScopedUmask openToAll(022);
    dir.write("Standard.ini", "[QuilvoLang]\r\nUseLanguage=2\r\n");
    // The editor's document of a process that still runs (this one) stays, and is made private.
    const QString document = QStringLiteral("HtmlFile_%1.html").arg(QCoreApplication::applicationPid());
    for (const QString& file : {QStringLiteral("Email/1_a.html"), QStringLiteral("Email/Files/1_racun.pdf"),
                                QStringLiteral("Email/Files/parts/1_logo.png"), QStringLiteral("Excel/State_1.xlsx"), document,
                                QStringLiteral("Images/logo.png"), QStringLiteral("Documents/Signature/1_NewEmail.html")}) {
        QDir().mkpath(QFileInfo(dir.file(file)).path());
        dir.write(file, "x");
    }
    outside.write("tuđe.txt", "x");
    ASSERT_TRUE(QFile::link(outside.file("tuđe.txt"), dir.file("Email/Files/link")));
    ASSERT_FALSE(testsupport::notPrivate(dir.file("Email")).isEmpty());

    QProcess p;
    ASSERT_TRUE(startProgram(p, dir.path()));
    const QByteArray out = untilFrameOpen(p);
    ASSERT_TRUE(out.contains("frame open")) << out.constData();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(20000));

    EXPECT_EQ(testsupport::notPrivate(dir.file("Email")), QStringList());
    EXPECT_EQ(testsupport::notPrivate(dir.file("Excel")), QStringList());
    EXPECT_EQ(testsupport::notPrivate(dir.file("Documents/Signature")), QStringList());
    EXPECT_EQ(QFileInfo(dir.file("Documents")).permissions() & QFile::ReadOther, QFile::ReadOther) << "the user's documents keep their mode";
    ASSERT_TRUE(QFileInfo::exists(dir.file(document)));
    EXPECT_EQ(QFileInfo(dir.file(document)).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(dir.file("Standard.ini")).permissions() & 0x0077, 0) << "the settings name mail and accounts";
    EXPECT_EQ(QFileInfo(outside.file("tuđe.txt")).permissions() & QFile::ReadOther, QFile::ReadOther);
    EXPECT_EQ(QFileInfo(dir.file("Images/logo.png")).permissions() & QFile::ReadOther, QFile::ReadOther);
}

// A session end while a message of the frame's start waits for an answer (the settings could
// not be written) closes the message and ends the program instead of showing the frame.
TEST_F(Startup, ASessionEndWhileAStartMessageIsShownEndsTheProgram)
{
    struct MessageHost : shell::FrameHost {
        bool shown = false;
        bool answered = false;
        void prepare() override
        {
            // What the program's presenter does where a screen is: a modal box.
            QMessageBox box(QMessageBox::Critical, QString(), QStringLiteral("Postavke se ne mogu spremiti"));
            QTimer::singleShot(0, &box, [&] {
                shown = box.isVisible();
                ::raise(SIGTERM);
            });
            box.exec();
            answered = true;
        }
        controls::TrayIcon* makeTray(QObject*) override { return nullptr; }
        QWidget* startOrganiser(int, QWidget*) override { return nullptr; }
    } host;
    TempFolder dir;
    shell::FrameOptions options;
    options.dataFolder = dir.path();
    vrt::installTerminationHandler(shell::endSessionBeforeFrame);
    int code = -1;
    {
        testsupport::Watchdog watchdog(std::chrono::seconds(120), "the frame ran on after the session ended");
        code = shell::runFrame(options, host);
    }
    EXPECT_TRUE(host.shown);
    EXPECT_TRUE(host.answered);
    EXPECT_TRUE(vrt::terminationRequested());
    EXPECT_EQ(code, 0);
    vrt::installTerminationHandler({});
}
