#include "procedures/assembly/OrganiserAssembly.h"
#include "procedures/organiser/window/OrganiserData.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/RibbonClicks.h"
#include "procedures/organiser/window/Commands.h"
#include "tests/procedures/StandInServices.h"
#include "tests/procedures/TreeQueuesGuard.h"
#include "runtime/Notify.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QScopeGuard>

using namespace organiser;

namespace {

struct SilentFrame : FrameLink {
    void notify(int, int) override {}
};

class OrganiserOnData : public DataTest {
    TreeQueuesGuard m_treeQueues; // first made, last gone

protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        OrganiserDeps deps;
        deps.dataFolder = m_folder->path();
        deps.frame = &frame;
        deps.clock = &clock;
        useDataLayer(deps);
        window = std::make_unique<OrganiserWindow>(standIns.fill(deps));
        ASSERT_TRUE(window->open());
        ASSERT_TRUE(window->filesOpened());
    }
    void TearDown() override
    {
        window.reset();
        DataTest::TearDown();
    }
    int addMail(const char* messageId, int read)
    {
        Access(Tbl::AEMAIL).clearBuffer();
        EMA().MESSAGEID = messageId;
        EMA().READ = uint8_t(read);
        EXPECT_EQ(Access(Tbl::AEMAIL).Insert(), 0);
        return EMA().ID;
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            now += 10;
            window->manager().tick();
        }
    }
    SilentFrame frame;
    StandInServices standIns;
    HandClock clock;
    long long& now = clock.now;
    std::unique_ptr<OrganiserWindow> window;
};

} // namespace

TEST_F(OrganiserOnData, ANewRecordWhoseFormIsCancelledLeavesNoRow)
{
    window->dispatcher().dispatch(1015);
    EXPECT_EQ(standInLog(*window).take(), QStringList{"F_Contact()"});
    EXPECT_EQ(count("CON_Contacts"), 0);
    window->dispatcher().dispatch(1101);
    EXPECT_EQ(count("PrihodiRashodi"), 0);
}

TEST_F(OrganiserOnData, TheShownMailIsMarkedReadAndNewMailNoticed)
{
    const int id = addMail("a@x", 0);
    EM().ID = id; // the mail the preview shows
    EM().READ = 0;
    ticks(1); // the window's clock starts
    ticks(19); // 190 hundredths: not yet
    EXPECT_EQ(query("SELECT READ FROM EMAIL WHERE ID = " + std::to_string(id)), std::vector<std::string>{"0"});
    ticks(1);
    EXPECT_EQ(query("SELECT READ FROM EMAIL WHERE ID = " + std::to_string(id)), std::vector<std::string>{"1"});
    EXPECT_EQ(window->heartbeat().emailRowCount(), 1); // the mail that came after the opening
    addMail("b@x", 0);
    ticks(20);
    EXPECT_EQ(window->heartbeat().emailRowCount(), 2);
}

// The shown mail's read mark refused (a full disk, a trigger): said once, not tried again by
// the timer while the mail stays shown, and the box's open time is no time of the cycle's.
TEST_F(OrganiserOnData, ARefusedReadMarkIsToldOnceAndTriedAgainWhenAnotherMailWasShown)
{
    // The user reads the box for three seconds.
    struct SlowReader : testsupport::ScriptedPresenter {
        long long* now = nullptr;
        int message(const vrt::MessageArgs& a) override
        {
            *now += 300;
            return ScriptedPresenter::message(a);
        }
    };
    auto reader = std::make_shared<SlowReader>();
    reader->now = &now;
    vrt::setPresenter(reader);
    const auto restore = qScopeGuard([] { testsupport::installScriptedPresenter(); });
    const int id = addMail("a@x", 0), other = addMail("b@x", 0);
    const auto read = [&](int mail) { return query("SELECT READ FROM EMAIL WHERE ID = " + std::to_string(mail)).at(0); };
    query("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON EMAIL BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EM().ID = id;
    EM().READ = 0;
    window->heartbeat().shownMailChanged(id);
    ticks(1);
    ticks(20);
    ASSERT_EQ(reader->calls(QStringLiteral("message")).size(), 1u);
    ticks(1);
    EXPECT_EQ(window->heartbeat().readMarkTicks(), 10) << "the cycle counts from the box's end";
    ticks(100); // ten seconds more with the same mail shown, the list choosing it again
    window->heartbeat().shownMailChanged(id);
    ticks(100);
    EXPECT_EQ(reader->calls(QStringLiteral("message")).size(), 1u) << "told once";
    EXPECT_EQ(read(id), "0");
    // Once another mail was shown, the mark is tried again and, the fault gone, written.
    query("DROP TRIGGER refuse");
    window->heartbeat().shownMailChanged(other);
    window->heartbeat().shownMailChanged(id);
    EM().ID = id;
    EM().READ = 0;
    ticks(20);
    EXPECT_EQ(read(id), "1");
    EXPECT_EQ(reader->calls(QStringLiteral("message")).size(), 1u);
}

TEST_F(OrganiserOnData, TheMailTableIsCountedOnlyWhenItMayHaveChanged)
{
    const auto start = emailChangeStamp();
    ASSERT_TRUE(start);
    EXPECT_EQ(emailChangeStamp(), start) << "nothing written: the stamp stays";
    // This program's own write to the mail table moves it (another program's commit moves
    // the database's part: the WAL test's receiving thread is noticed through it).
    addMail("d@x", 0);
    const auto own = emailChangeStamp();
    ASSERT_TRUE(own);
    EXPECT_NE(own, start);

    // The window's heartbeat counts on its first cycle; a cycle with nothing written keeps the
    // count it has, a mail written since is counted.
    ticks(1);
    ticks(20);
    EXPECT_EQ(window->heartbeat().emailRowCount(), 1);
    ticks(20);
    EXPECT_EQ(window->heartbeat().emailRowCount(), 1);
    addMail("e@x", 1);
    ticks(20);
    EXPECT_EQ(window->heartbeat().emailRowCount(), 2);
}

// The window as velmora assembles it, inside the frame: the command is the ribbon's button,
// clicked on its tab.
class OrganiserProgram : public AssembledOrganiserTest {};

TEST_F(OrganiserProgram, CommandsWhoseFormsAreNotBuiltTellTheUser)
{
    openWindow();
    showPage(2);
    testsupport::presenter().clear();
    // Every command's form is built by now: one taken away stands for the next one missing.
    window->formTable()->attach(Form::R_Email, {});
    ASSERT_TRUE(testsupport::clickRibbon(*frame, cmd::MailPrint)); // the e-mail report
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::presenter().calls("message").empty() && window->pendingCommand() == 0; }));
    const auto shown = testsupport::presenter().calls("message");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Ovaj dio programa još nije dostupan.") << "no internal name reaches the user";
}
