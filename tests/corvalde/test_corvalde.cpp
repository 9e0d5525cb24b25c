/*
 * Tests corvalde's startup. readLanguageSettings reads Standard.ini from the working folder into
 * G::QVLang and G::QVFile, and the first INIT's error object is handed to later threads. The
 * placeholder procedure shows its message and sets GLOBALRESPONSE, and loading writes nothing into
 * the working folder, which is checked in a child process running the disabled test. The tests
 * share global state, so resetInitForTest brackets the INIT test.
 */
#include "corvalde/Corvalde.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "runtime/Threads.h"
#include "services/Quilvo.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

using testsupport::CwdGuard;
using testsupport::TempFolder;

TEST(Corvalde, LanguageSettingsFromTheWorkingFolder)
{
    struct Case { const char* ini; int lang; QString file; };
    // 300 characters, more than the 254 passed to readLanguageSettings, to show the file name is
    // cut.
    const QString longName = QString(300, 'q');
    // With no ini file or an empty UseLanguage the defaults hold; a number sets the language, and
    // lowercase section and key names still read, with UseFile naming the table file.
    const Case cases[] = {
        {"", corvalde::DefaultLanguage, "Velmora.qvl"}, // what the library's start writes there
        {"[QuilvoLang]\nUseLanguage=\n", corvalde::DefaultLanguage, "Velmora.qvl"},
        {"[QuilvoLang]\nUseLanguage=3\n", 3, "Velmora.qvl"},
        {"[quilvolang]\nuselanguage=2\n[QuilvoFile]\nUseFile=Moj.qvl\n", 2, "Moj.qvl"},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        // An empty ini string means no Standard.ini is written at all.
        if (*c.ini)
            dir.write("Standard.ini", c.ini);
        // Each case runs in its own temporary working folder, which is where readLanguageSettings
        // looks.
        CwdGuard cwd(dir.path());
        corvalde::readLanguageSettings(254);
        EXPECT_EQ(G::QVLang, c.lang) << c.ini;
        EXPECT_EQ(QString::fromStdString(G::QVFile), c.file) << c.ini;
    }
    TempFolder dir;
    dir.write("Standard.ini", ("[QuilvoFile]\nUseFile=" + longName + "\n").toUtf8());
    CwdGuard cwd(dir.path());
    corvalde::readLanguageSettings(254);
    // The 300-character name is stored cut to 254 characters.
    EXPECT_EQ(G::QVFile.size(), 254u);
}

namespace {
struct RecordingErrors : vrt::ErrorClass {
    QList<int> raised;
    // Records each raised id, then leaves the answer to the base class.
    int throwMessage(int id, const QString& message) override
    {
        raised << id;
        return vrt::ErrorClass::throwMessage(id, message);
    }
};
} // namespace

TEST(Corvalde, FirstInitWinsAndLaterThreadsReportThroughIt)
{
    corvalde::load();
    // Reset so an earlier INIT in this process does not decide which object wins.
    corvalde::resetInitForTest();
    RecordingErrors a, b;
    CORVALDE::INIT(&a, nullptr);
    // The second INIT is ignored: both getters still return a.
    CORVALDE::INIT(&b, nullptr);
    EXPECT_EQ(corvalde::DictionaryErrors(), &a);
    EXPECT_EQ(corvalde::ThreadManagersErrors(), &a);
    vrt::ErrorClass* onThread = nullptr;
    // A thread started through vrt::startThread sees the same object as the first INIT.
    vrt::startThread([&] { onThread = corvalde::ThreadManagersErrors(); }).join();
    EXPECT_EQ(onThread, &a);

    corvalde::resetInitForTest();
    vrt::ErrorClass* own = corvalde::DictionaryErrors();
    // After a reset, INIT with null keeps the library's own error object.
    CORVALDE::INIT(nullptr, nullptr);
    EXPECT_EQ(corvalde::DictionaryErrors(), own);
    EXPECT_EQ(corvalde::ThreadManagersErrors(), own);
    CORVALDE::KILL();
    EXPECT_TRUE(CORVALDE::killed());
    // Reset again so later tests start without this INIT.
    corvalde::resetInitForTest();
}

TEST(Corvalde, PlaceholderProcedureAnswersCancelled)
{
    corvalde::load();
    testsupport::presenter().clear();
    // Zeroed first so RequestCancelled can only come from the call.
    GLOBALRESPONSE = 0;
    corvalde::ProcedureNotDefined();
    EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
    const auto calls = testsupport::presenter().calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().caption, "Procedure not defined");
    EXPECT_EQ(calls.back().text, "The Procedure ProcedureNotDefined has not been defined.");
}

// The second process of the test below: Corvalde loaded first thing in the folder it is given.
TEST(CorvaldeLoad, DISABLED_LoadInFolder)
{
    // The parent sets VELMORA_LOAD_IN; the DISABLED_ prefix keeps this test out of normal runs.
    ASSERT_TRUE(QDir::setCurrent(qEnvironmentVariable("VELMORA_LOAD_IN")));
    corvalde::load();
    EXPECT_TRUE(corvalde::loaded());
    EXPECT_FALSE(corvalde::translator().QVSTR(QStringLiteral("Zatvori")).isEmpty()); // a lookup reads the tables
}

// A program that only loads the library in the data folder writes nothing there: a translation
// table made there would stand in front of the shipped one at velmora's next start.
TEST(CorvaldeLoad, LoadingWritesNothingInTheWorkingFolder)
{
    TempFolder dir;
    // A table of the user's naming that is not shipped beside the programs.
    const QByteArray settings = "[QuilvoLang]\r\nUseLanguage=2\r\n[QuilvoFile]\r\nUseFile=Moj.qvl\r\n";
    dir.write("Standard.ini", settings);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These variables are removed so the child neither repeats, shuffles nor shards away its
    // single test.
    for (const char* name : {"GTEST_REPEAT", "GTEST_SHUFFLE", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("VELMORA_LOAD_IN"), dir.path());
    child.setProcessEnvironment(env);
    // The child is this same test binary, filtered to the disabled test and told to run it.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CorvaldeLoad.DISABLED_LoadInFolder"), QStringLiteral("--gtest_also_run_disabled_tests")});
    // Waits up to 60000 ms.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString said = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
    // Hidden and system entries are listed too, so any file load leaves behind shows up beside
    // Standard.ini.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Standard.ini")});
    EXPECT_EQ(dir.read("Standard.ini"), settings);
}
