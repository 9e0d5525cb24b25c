/*
 * Tests how korbelsteen starts. This covers splitting and dispatching command lines, reading the
 * arguments the organiser writes, the receive lock in the data folder, the translator and skin it
 * installs, and two runs of the built program as a separate process. The receive tests give
 * receiveOnce a makeStore that returns a MemoryStore over one MemoryDb and records the call, so a
 * made store shows a receive actually ran. Afterwards the SR/START value in Standard.ini is read
 * back. Process tests skip when the program is not built or the ODBC driver cannot be registered.
 */
#include <gtest/gtest.h>

#include "controls/SkinFramework.h"
#include "corvalde/Corvalde.h"
#include "mailtransfer/EmailWindow.h"
#include "mailtransfer/Korbelsteen.h"
#include "procedures/organiser/window/KorbelsteenStart.h"
#include "services/Quilvo.h"
#include "mailtransfer/Receive.h"
#include "runtime/IniFile.h"
#include "tests/mailtransfer/MemoryStore.h"
#include "tests/mailtransfer/ReceiveFakes.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStyle>
#include <QFile>
#include <QLockFile>

using namespace korbelsteen;

// The quotes around a stretch are dropped but the slash before them stays, so /"/data/My
// Mail/1:abc.html" becomes one argument starting with two slashes. Runs of blanks separate
// arguments, and a blank line gives none.
TEST(CommandLine, SplitsAtBlanksAndKeepsQuotedStretchesWhole)
{
    const struct {
        const char* line;
        QStringList args;
    } cases[] = {
        {"/SR", {"/SR"}},
        {"/ /1 /0 /", {"/", "/1", "/0", "/"}},
        {"/\"/data/My Mail/1:abc.html\" /2 /17 /", {"//data/My Mail/1:abc.html", "/2", "/17", "/"}},
        {"/0 /0 /0 /ana@primjer.hr", {"/0", "/0", "/0", "/ana@primjer.hr"}},
        {"  /a   /b  ", {"/a", "/b"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(QString::fromUtf8(c.line)), c.args) << c.line;
}

// Only an empty argument list is refused with a message. Unknown arguments, or only three editor
// arguments, run nothing and say nothing. "/SR" ahead of or after other arguments still starts the
// receive.
TEST(CommandLine, RunsAtMostOneJobInOrder)
{
    const struct {
        QStringList args;
        QString ran; // "" nothing, "R" receive, "E:<four>" editor
        bool refused;
    } cases[] = {
        {{}, "", true},
        {{"/SR"}, "R", false},
        {{"/x", "/SR"}, "R", false},
        {{"/", "/1", "/0", "/"}, "E:/,/1,/0,/", false},
        {{"/0", "/0", "/0", "/a@x"}, "E:/0,/0,/0,/a@x", false},
        // Matches both editor forms when the address is empty: the editor opens once.
        {{"/0", "/0", "/0", "/"}, "E:/0,/0,/0,/", false},
        {{"//data/My Mail/x.html", "/2", "/17", "/"}, "E://data/My Mail/x.html,/2,/17,/", false},
        {{"/a", "/b"}, "", false},
        {{"/0", "/0", "/0"}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Cleared for each case so the count below holds only this case's messages.
        testsupport::presenter().clear();
        struct Recorder : Jobs {
            // The comma operator records the job and then returns 0 as the job's result.
            int receive() override { return ran += QStringLiteral("R"), 0; }
            int editor(const QStringList& four) override { return ran += QStringLiteral("E:") + four.join(QLatin1Char(',')), 0; }
            QString ran;
        } jobs;
        dispatch(c.args, jobs);
        EXPECT_EQ(jobs.ran, c.ran);
        const auto calls = testsupport::presenter().calls();
        EXPECT_EQ(calls.size(), c.refused ? 1u : 0u);
        if (c.refused && !calls.empty()) {
            EXPECT_EQ(calls[0].text, corvalde::translator().QVSTR(QStringLiteral("Ovaj program se ne može koristiti na ovaj način!")));
        }
    }
}

// Every command line the organiser writes names, to korbelsteen, the job and editor mode it
// was written for.
TEST(CommandLine, ReadsEveryCommandTheOrganiserWrites)
{
    namespace start = organiser::korbelsteen;
    // Every case builds its arguments with the organiser's own functions, so a change there that
    // korbelsteen cannot read fails here.
    EXPECT_EQ(modeOf(start::receiveArgs()), Mode::Receive);
    const struct {
        QStringList args;
        start::Mode mode;
        bool answers;
    } cases[] = {
        {start::newMessageArgs(), start::NewMessage, false},
        {start::toAddressArgs(QStringLiteral("a@b.hr")), start::NewToAddress, false},
        {start::replyArgs(QStringLiteral("/data/7.html"), start::Reply, 7), start::Reply, true},
        {start::replyArgs(QStringLiteral("/data/7.html"), start::ReplyAll, 7), start::ReplyAll, true},
        {start::replyArgs(QStringLiteral("/data/7.html"), start::Forward, 7), start::Forward, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(modeOf(c.args), Mode::Editor);
        const EditorArgs read = editorArgs(c.args);
        EXPECT_EQ(read.mode, mailtransfer::modeArgument(c.mode));
        EXPECT_EQ(mailtransfer::answersMessage(read.mode), c.answers);
    }
}

// The first block holds the data folder's receive lock while receiveOnce runs. The second runs
// after the lock is released at the end of the first block.
TEST(CommandLine, ASecondReceiveOfTheSameFolderLeavesItToTheFirst)
{
    testsupport::TempFolder data;
    auto db = std::make_shared<MemoryDb>();
    bool storeMade = false;
    ReceiveController::Options o;
    o.dataFolder = data.path();
    o.tickMs = 5;
    o.makeStore = [&] {
        storeMade = true;
        return std::make_unique<MemoryStore>(db);
    };
    {
        QLockFile running(data.file(QStringLiteral("Korbelsteen.receive.lock")));
        // A timeout of 0 takes the lock at once or fails without waiting.
        ASSERT_TRUE(running.tryLock(0));
        EXPECT_EQ(receiveOnce(o), 0);
        EXPECT_FALSE(storeMade);
        // A run that left the folder to a running receive makes no store and writes no SR START
        // value.
        EXPECT_FALSE(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).value(QStringLiteral("SR"), QStringLiteral("START")));
    }
    {
        testsupport::CwdGuard inData(data.path());
        vrt::IniFile(data.file(QStringLiteral("Standard.ini")))
            .put(QStringLiteral("W_Korbelsteen"), QStringLiteral("?L:AccountsQ"), QStringLiteral("0000000400"));
        // The lock is free here, so this run makes its store and leaves START at 2. The list
        // layout put just before must survive its window opening and closing.
        EXPECT_EQ(receiveOnce(o), 0);
    }
    EXPECT_TRUE(storeMade);
    EXPECT_TRUE(vrt::IniFile(data.file(QStringLiteral("Standard.ini")))
                    .get(QStringLiteral("W_Korbelsteen"), QStringLiteral("?L:AccountsQ"))
                    .startsWith(QStringLiteral("0000000400")))
        << "the list's layout is read when the window opens and saved when it closes";
    EXPECT_EQ(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("START")), QStringLiteral("2"));
}

TEST(CommandLine, ALockFileCutShortLongAgoDoesNotStopEveryReceive)
{
    testsupport::TempFolder data;
    auto db = std::make_shared<MemoryDb>();
    int storesMade = 0;
    ReceiveController::Options o;
    o.dataFolder = data.path();
    o.tickMs = 5;
    o.makeStore = [&] {
        ++storesMade;
        return std::make_unique<MemoryStore>(db);
    };
    const QString lock = data.file(QStringLiteral("Korbelsteen.receive.lock"));
    // An empty lock file with a fresh modification time: receiveOnce returns 0 without making a
    // store.
    data.write(QStringLiteral("Korbelsteen.receive.lock"), "");
    EXPECT_EQ(receiveOnce(o), 0);
    EXPECT_EQ(storesMade, 0) << "a lock being written this moment is left to its writer";

    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Backdated by 60 seconds, the same file is taken over. The run makes one store, writes START
    // 2 and deletes the lock when it ends.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(receiveOnce(o), 0);
    EXPECT_EQ(storesMade, 1);
    EXPECT_EQ(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("START")), QStringLiteral("2"));
    EXPECT_FALSE(QFile::exists(lock)) << "released at the end";
}

// With no room left on the data folder's disk the receive's lock file cannot be written: no
// mail can be received, and the notice says why (a real box that closes itself, so a receive
// the organiser's timer started still ends) and the run ends as failed. With room again the
// receive runs.
TEST(CommandLine, AReceiveWhoseLockCannotBeWrittenOnAFullDiskSaysSoAndFails)
{
    testsupport::SmallDisk disk(1024);
    ASSERT_TRUE(disk.ok());
    // Without a real small disk the lock file could still be written, so the test has nothing to
    // show.
    if (!disk.real())
        GTEST_SKIP() << "no disk of its own can be mounted here";
    auto db = std::make_shared<MemoryDb>();
    bool storeMade = false;
    ReceiveController::Options o;
    o.dataFolder = disk.path();
    o.tickMs = 5;
    o.makeStore = [&] {
        storeMade = true;
        return std::make_unique<MemoryStore>(db);
    };
    // Fills the disk before the run so the lock file cannot be written.
    ASSERT_TRUE(disk.fill(0));
    auto boxes = std::make_shared<UnansweredBoxes>();
    {
        // Messages go to boxes nobody answers while the guard lives. The scripted presenter
        // returns when the block ends.
        PresenterGuard guard(boxes);
        EXPECT_EQ(receiveOnce(o), DiskFull);
    }
    EXPECT_FALSE(storeMade);
    const auto told = boxes->calls(QStringLiteral("message"));
    // Exactly one message: the translated sentence, a newline, then the data folder path.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, corvalde::translator().QVSTR(QStringLiteral("Na disku nema mjesta: pošta nije primljena."))
                                + QLatin1Char('\n') + disk.path());
    // The filler is the only file, so the failed run leaves no lock or other file behind.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".filler")}) << "nothing left behind";

    disk.release();
    // Once the disk has room again, the same options receive normally and make the store.
    EXPECT_EQ(receiveOnce(o), Received);
    EXPECT_TRUE(storeMade);
}

// A start given the whole command line as one argument reads it as the organiser wrote it;
// arguments already apart stay as they are.
TEST(CommandLine, AWholeCommandLineGivenAsOneArgumentIsSplit)
{
    // A single argument holding blanks is split as splitCommandLine would split it. Arguments
    // already given separately, even one containing a blank in a path, pass through unchanged.
    const struct {
        QStringList given;
        QStringList read;
    } cases[] = {
        {{"/ /1 /0 /"}, {"/", "/1", "/0", "/"}},
        {{"/\"/data/My Mail/1.html\" /2 /17 /"}, {"//data/My Mail/1.html", "/2", "/17", "/"}},
        {{"/SR"}, {"/SR"}},
        {{"//data/My Mail/1.html", "/2", "/17", "/"}, {"//data/My Mail/1.html", "/2", "/17", "/"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandArguments(c.given), c.read) << c.given.join(QLatin1Char('|')).toStdString();
}

// Korbelsteen's windows read and look like velmora's: a translator of its own over the data
// folder's language settings, and velmora's skin over the whole process.
TEST(Korbelsteen, StartsWithATranslatorOfItsOwnAndTheSkin)
{
    testsupport::TempFolder data;
    vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).put(QStringLiteral("QuilvoFile"), QStringLiteral("UseFile"), QStringLiteral("Drugi.qvl"));
    const testsupport::CwdGuard inData(data.path());
    // ProgramLook changes the whole process's style sheet and style, so both are saved here and
    // restored on scope exit to keep later tests unaffected. When the style's name is empty, its
    // objectName is used instead.
    const QString sheetBefore = qApp->styleSheet();
    const QString styleBefore = QApplication::style()->name().isEmpty() ? QApplication::style()->objectName()
                                                                          : QApplication::style()->name();
    const testsupport::OnScopeExit restore([&] {
        qApp->setStyleSheet(sheetBefore);
        QApplication::setStyle(styleBefore);
    });
    {
        ProgramLook look(data.path());
        EXPECT_TRUE(look.translator().isStarted());
        EXPECT_TRUE(look.translator().translationFile().endsWith(QStringLiteral("Drugi.qvl")))
            << look.translator().translationFile().toStdString();
        // A separate translator object from the global one, which is still the object that reads
        // Drugi.qvl from the data folder's Standard.ini.
        EXPECT_NE(&look.translator(), &corvalde::translator());
        auto* skin = qobject_cast<controls::SkinFramework*>(look.skin());
        ASSERT_NE(skin, nullptr);
        EXPECT_FALSE(skin->styleSheet().isEmpty());
        // The skin's style sheet is what the application now uses.
        EXPECT_EQ(qApp->styleSheet(), skin->styleSheet());
    }
}

// A data folder with no settings: the mail program speaks one language from its first text to
// its last, the one its start writes into Standard.ini, and so does every later start.
TEST(Korbelsteen, ANewDataFolderHasOneLanguageFromTheFirstText)
{
    const QString program = testsupport::binDir() + QStringLiteral("/korbelsteen");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "korbelsteen is not built";
    QString why;
    if (!testsupport::registerOdbcDriver(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TempFolder data;
    // The second start reads the Standard.ini the first one wrote and must keep the same language.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        QProcess p;
        p.setWorkingDirectory(data.path());
        // With no arguments the program only writes its refusal to standard error. The refusal
        // must be translated and never the source text.
        p.start(program, {}); // without a job: it says so and ends
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("korbelsteen: This program cannot be used this way!"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Ovaj program"))) << said.toStdString();
        EXPECT_EQ(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).get(QStringLiteral("QuilvoLang"), QStringLiteral("UseLanguage")),
                  QString::number(corvalde::DefaultLanguage));
    }
}

// Reply on a mail another program deleted after the list showed it: the mail program says so in
// one sentence of the user's language and opens no editor; no internal name is shown.
TEST(Korbelsteen, AReplyToAMailAnotherProgramDeletedSaysSoAndOpensNoEditor)
{
    const QString program = testsupport::binDir() + QStringLiteral("/korbelsteen");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "korbelsteen is not built";
    QString why;
    if (!testsupport::registerOdbcDriver(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TempFolder data;
    QProcess fill;
    // sampledata fills the empty data folder with a database, given up to two minutes.
    fill.start(testsupport::binDir() + QStringLiteral("/sampledata"), {data.path()});
    ASSERT_TRUE(fill.waitForFinished(120000));
    ASSERT_EQ(fill.exitCode(), 0) << fill.readAllStandardError().toStdString();
    ASSERT_TRUE(vrt::IniFile(data.file(QStringLiteral("Standard.ini")))
                    .put(QStringLiteral("QuilvoLang"), QStringLiteral("UseLanguage"), QStringLiteral("2")));
    // Another program deletes row 1 behind korbelsteen's back. An empty result is expected here.
    ASSERT_EQ(otherProgramRuns(data.file(QStringLiteral("Files/Database.db")).toStdString(), "DELETE FROM EMAIL WHERE ID = 1"), "");

    QProcess p;
    p.setWorkingDirectory(data.path());
    // Editor arguments of the same four-part form as in the dispatch cases above, started after
    // row 1 is gone.
    p.start(program, {QStringLiteral("/"), QStringLiteral("/2"), QStringLiteral("/1"), QStringLiteral("/")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("korbelsteen: Another program or user deleted this record meanwhile."))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("korbelsteen: W_"))) << "no stop, no internal name: " << said.toStdString();
    // Besides the one translated sentence on standard error, the program ends with exit code 1.
    EXPECT_EQ(p.exitCode(), 1);
}
