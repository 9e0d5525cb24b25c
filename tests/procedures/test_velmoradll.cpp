/*
 * Tests the library's entry points. INIT passes its error and settings objects to the dictionary's
 * init entry only once. KILL calls the dictionary's kill entry once. InitDllGlobals reads
 * UseLanguage from Standard.ini in the working folder to set the regional texts and the
 * application font. TagSetClass behaves as a set of texts. Spy is installed as the dictionary's
 * entries and counts calls while keeping the last pointers it was given.
 */
#include "data/Globals.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/IniFile.h"
#include "runtime/RegionalTexts.h"
#include "tests/support/ProgramLanguage.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QWidget>
#include <gtest/gtest.h>

using testsupport::CwdGuard;
using testsupport::TempFolder;

namespace {
struct Spy {
    static inline int inits = 0, kills = 0;
    // These start non-null so a recorded nullptr proves INIT passed a null on; reset() clears them
    // to nullptr.
    static inline vrt::ErrorClass* errors = reinterpret_cast<vrt::ErrorClass*>(1);
    static inline vrt::IniClass* settings = reinterpret_cast<vrt::IniClass*>(1);
    static void init(vrt::ErrorClass* e, vrt::IniClass* s) { ++inits; errors = e; settings = s; }
    static void kill() { ++kills; }
    static void reset() { inits = kills = 0; errors = nullptr; settings = nullptr; }
};

class VelmoraDllInit : public ::testing::Test {
protected:
    // Loading the library sets the program's language for the whole process.
    testsupport::ScopedProgramLanguage m_language;
    void SetUp() override
    {
        VelmoraDll::load();
        VelmoraDll::setDictionaryEntries({&Spy::init, &Spy::kill});
        // The entries are installed before the library state is reset. Spy is reset last, so calls
        // made while loading or resetting are not counted.
        VelmoraDll::resetForTest();
        Spy::reset();
    }
    void TearDown() override { VelmoraDll::resetForTest(); }
};
} // namespace

TEST_F(VelmoraDllInit, SecondInitChangesNothing)
{
    vrt::ErrorClass a, b;
    vrt::IniClass sa, sb;
    VelmoraDll::INIT(&a, &sa);
    // The second INIT is ignored: the first objects stay and Spy still counts one init.
    VelmoraDll::INIT(&b, &sb);
    EXPECT_EQ(VelmoraDll::LibraryErrors(), &a);
    EXPECT_EQ(VelmoraDll::LibrarySettings(), &sa);
    EXPECT_EQ(Spy::inits, 1);
    EXPECT_EQ(Spy::errors, &a);
    EXPECT_EQ(Spy::settings, &sa);
}

TEST_F(VelmoraDllInit, NullArgumentsKeepOwnObjectsAndPassNullsOn)
{
    // The library's own objects are read before INIT, so the test can check that null arguments
    // leave them in place.
    vrt::ErrorClass* own = VelmoraDll::LibraryErrors();
    vrt::IniClass* ownSettings = VelmoraDll::LibrarySettings();
    // Preset to non-null so the later nullptr check shows INIT really forwarded the null.
    Spy::errors = reinterpret_cast<vrt::ErrorClass*>(1);
    VelmoraDll::INIT(nullptr, nullptr);
    EXPECT_EQ(VelmoraDll::LibraryErrors(), own);
    EXPECT_EQ(VelmoraDll::LibrarySettings(), ownSettings);
    EXPECT_EQ(Spy::inits, 1);
    EXPECT_EQ(Spy::errors, nullptr);
    EXPECT_EQ(Spy::settings, nullptr);
}

TEST_F(VelmoraDllInit, KillWithoutInitCallsDictionaryKillOnce)
{
    VelmoraDll::KILL();
    // Repeated KILL calls reach the dictionary's kill entry only the first time, even without
    // INIT.
    VelmoraDll::KILL();
    EXPECT_EQ(Spy::kills, 1);
    EXPECT_EQ(Spy::inits, 0);
}

TEST(VelmoraDllLanguage, SetUpByTheWorkingFolderValue)
{
    const testsupport::ScopedProgramLanguage programLanguage;
    VelmoraDll::load();
    struct Case { const char* value; bool written; int charset; bool croatian; };
    // A charset of -1 means "left unset", matching the -1 written into the regional texts before
    // each case.
    const Case cases[] = {
        {"1", false, 238, true},
        {"2", false, 0, false},
        {"3", false, 204, false},
        {"7", false, -1, false},   // sets nothing
        {nullptr, true, 0, false}, // missing: 2 is written and used
    };
    const testsupport::OnScopeExit restore([saved = vrt::regionalTexts()] { vrt::setRegionalTexts(saved); });
    const testsupport::OnScopeExit restoreFont([saved = QApplication::font()] { QApplication::setFont(saved); });
    const QFont other(QStringLiteral("DejaVu Serif"), 7);
    for (const auto& c : cases) {
        vrt::RegionalTexts before;
        // With -1 stored first, a value like "7" that sets nothing leaves charset at -1.
        before.charset = -1;
        vrt::setRegionalTexts(before);
        // A distinctive font is set first so an unknown language can be shown to leave it
        // untouched.
        QApplication::setFont(other);
        TempFolder dir;
        if (c.value)
            dir.write("Standard.ini", QByteArray("[QuilvoLang]\r\nUseLanguage=") + c.value + "\r\n");
        // InitDllGlobals reads Standard.ini from the working folder, so it runs inside the
        // temporary folder.
        CwdGuard cwd(dir.path());
        VelmoraDll::InitDllGlobals();
        const vrt::IniFile ini(dir.file("Standard.ini"));
        // When the file is missing, the value 2 is written, so reading it back gives "2".
        EXPECT_EQ(ini.get("QuilvoLang", "UseLanguage"), c.value ? QString(c.value) : QString("2"));
        const vrt::RegionalTexts t = vrt::regionalTexts();
        EXPECT_EQ(t.charset, c.charset) << (c.value ? c.value : "missing");
        EXPECT_EQ(t.monthNames.value(2) == QStringLiteral("Ožujak"), c.croatian);
        // Every language gives the windows Arial 10 (through a face with its metrics); an
        // unknown one leaves the font alone.
        QWidget window;
        if (c.charset >= 0) {
            EXPECT_EQ(window.font().family(), "Arial") << (c.value ? c.value : "missing");
            EXPECT_EQ(window.font().pointSize(), 10);
            EXPECT_TRUE(QStringList({"Arial", "Liberation Sans", "Arimo"}).contains(QFontInfo(window.font()).family()))
                << QFontInfo(window.font()).family().toStdString();
        } else {
            EXPECT_EQ(window.font(), other);
        }
        if (c.croatian) {
            EXPECT_EQ(t.buttonCaptions, QStringLiteral("OK,&Da,&Ne,&Prekini,Probaj &opet,&Zanemari,&Prekid,&Upute").split(','));
            EXPECT_EQ(t.shortMonthNames.size(), 12);
            EXPECT_LT(t.compare("Čaša", "Dan"), 0);  // Č sorts before D
            EXPECT_LT(t.compare("Cvijet", "Čaša"), 0);
        }
        // The data folder keeps its real case and full length.
        EXPECT_EQ(QString::fromStdString(THISPCPATH), QFileInfo(dir.path()).canonicalFilePath());
    }
    EXPECT_EQ(VelmoraDll::AlternateRowColor, "16774378");
}

TEST(TagSet, BehavesAsASetOfTexts)
{
    TagSetClass tags;
    tags.Init();
    tags.Add("17");
    tags.Add("17");
    EXPECT_EQ(tags.size(), 1u);
    // Toggling twice adds and then removes "5", so the size stays at the single "17".
    tags.Toggle("5");
    tags.Toggle("5");
    EXPECT_FALSE(tags.IsTagged("5"));
    EXPECT_EQ(tags.size(), 1u);
    // Removing an absent tag changes nothing.
    tags.Remove("not there");
    EXPECT_TRUE(tags.IsTagged("17"));
    const QString longA = QString(1024, 'x') + "A", longB = QString(1024, 'x') + "B";
    tags.Add(longA);
    EXPECT_TRUE(tags.IsTagged(longB)); // equal in their first 1024 characters
    tags.Kill();
    EXPECT_EQ(tags.size(), 0u);
}
