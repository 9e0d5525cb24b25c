// The frame window as the user and the organiser window meet it.
#include <gtest/gtest.h>

#include "controls/Controls.h"
#include "controls/RibbonBar.h"
#include "controls/ShortcutCaption.h"
#include "controls/TrayIcon.h"
#include "data/Globals.h"
#include "runtime/WindowManager.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/IniClass.h"
#include "runtime/IniFile.h"
#include "runtime/Notify.h"
#include "shell/FrameWindow.h"
#include "shell/OrganiserStandIn.h"
#include "shell/Startup.h"
#include "tests/support/ProgramLanguage.h"
#include "tests/support/SmallDisk.h"
#include "runtime/Termination.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <memory>
#include <set>

using namespace shell;
using Received = OrganiserStandIn::Received;

namespace {

// Answers post further notifications; a few rounds deliver a whole conversation.
void settle()
{
    // Six rounds of processEvents. An answer posted while one round handles a notification is
    // handled in a later round, so a short exchange completes within the six.
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// Counts every add and remove, and writes "add" and "remove" into the fixture's shared log, where
// their order relative to "closed" is checked.
class FakeTray : public controls::TrayIcon {
public:
    FakeTray(QObject* parent, std::vector<QString>& log) : TrayIcon(parent), m_log(log) {}
    bool add() override
    {
        // The count includes failed attempts, so with no tray area adds still rises while nothing
        // is shown or logged.
        ++adds;
        if (!available)
            return false;
        shown = true;
        m_log.push_back(QStringLiteral("add"));
        return true;
    }
    bool remove() override
    {
        ++removes;
        shown = false;
        m_log.push_back(QStringLiteral("remove"));
        return true;
    }
    bool isShown() const override { return shown; }
    bool available = true;
    bool shown = false;
    int adds = 0, removes = 0;

private:
    std::vector<QString>& m_log;
};

// Each test gets an empty data folder, a cleared record of shown messages and settings under its
// own name; TearDown destroys the frame first.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::presenter().clear();
        settings.init(QStringLiteral("VelmoraFrameTest"));
    }
    // Resetting here ends the frame while the fixture, its host and its log are still alive.
    void TearDown() override { frame.reset(); }

    FrameOptions options()
    {
        FrameOptions o;
        o.dataFolder = data.path();
        o.settings = &settings;
        return o;
    }
    // Any earlier frame is replaced. The closed signal appends "closed" to the same log the tray
    // writes to.
    void make(FrameOptions o)
    {
        frame = std::make_unique<FrameWindow>(std::move(o), host);
        QObject::connect(frame.get(), &FrameWindow::closed, [this] { log.push_back(QStringLiteral("closed")); });
    }
    // Opening must start the organiser through the host, so organiser is set once open and settle
    // are done. Its record is then cleared, so each test sees only its own traffic. An ASSERT in
    // this helper returns only from the helper, not from the test.
    void makeAndOpen()
    {
        make(options());
        frame->open();
        settle();
        ASSERT_NE(organiser, nullptr);
        organiser->clear();
    }
    QString caption() const { return frame->captionStrip()->caption(); }
    // Counts the received notifications with the given code, for example kRestored in the
    // un-maximising test.
    int count(int code) const
    {
        int n = 0;
        for (const Received& r : organiser->received())
            n += r.code == code;
        return n;
    }
    // Ribbon buttons are named "ribbonButton" plus the id. Global ids such as 1013 have a button
    // on every tab, so the visible one, on the current tab, is the one clicked.
    QToolButton* button(int id) const
    {
        for (auto* b : frame->ribbon()->findChildren<QToolButton*>(QStringLiteral("ribbonButton%1").arg(id)))
            if (b->isVisible())
                return b;
        return nullptr;
    }
    // The frame reads the SR/START flag and the company name from this file in the data folder.
    QString standardIni() const { return data.file(QStringLiteral("Standard.ini")); }

    testsupport::TempFolder data;
    vrt::IniClass settings;
    // The fixture's tray icon and organiser stand-in.
    struct Host : FrameHost {
        explicit Host(FrameTest& t) : test(t) {}
        void prepare() override {}
        controls::TrayIcon* makeTray(QObject* parent) override
        {
            // trayAvailable is read when the frame asks for its tray, so a test must set it before
            // make.
            test.tray = new FakeTray(parent, test.log);
            test.tray->available = test.trayAvailable;
            return test.tray;
        }
        QWidget* startOrganiser(int frameId, QWidget* parent) override
        {
            // The organiser is created with the frame's receiver id and the given parent;
            // returning nullptr hands the frame no widget.
            test.organiser = new OrganiserStandIn(frameId, parent);
            return nullptr;
        }
        FrameTest& test;
    };
    Host host{*this};
    std::unique_ptr<FrameWindow> frame;
    FakeTray* tray = nullptr;
    bool trayAvailable = true;
    OrganiserStandIn* organiser = nullptr;
    std::vector<QString> log;
};

} // namespace

// A START of 1 left in the file is reset to 0 on opening, and a stored LastTab of 3 becomes the
// selected index 2.
TEST_F(FrameTest, OpensWithRibbonCaptionWaitingTextAndDateAndResetsTheTransferFlag)
{
    vrt::IniFile ini(standardIni());
    ini.put(QStringLiteral("SR"), QStringLiteral("START"), QStringLiteral("1"));
    ini.put(QStringLiteral("LastTab"), QStringLiteral("Last"), QStringLiteral("3"));
    makeAndOpen();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Velmora"));
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(ini.get(QStringLiteral("SR"), QStringLiteral("START")), QStringLiteral("0"));
    EXPECT_FALSE(frame->transferBusy());
    ASSERT_NE(frame->ribbon(), nullptr);
    EXPECT_EQ(frame->ribbon()->tabCount(), 8);
    EXPECT_EQ(frame->ribbon()->selectedTab(), 2);
    EXPECT_EQ(caption(), QStringLiteral("Tavrimo danas"));
    ASSERT_NE(frame->painter().text(QStringLiteral("naslov")), nullptr);
    EXPECT_EQ(frame->painter().text(QStringLiteral("naslov"))->text, QStringLiteral("Molimo pričekajte ..."));
    // In the program's language, which the start made the default locale.
    EXPECT_EQ(frame->dateZone()->text(), QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
    // Nothing was shown through the presenter: an ordinary start reports no message.
    EXPECT_TRUE(testsupport::presenter().calls().empty());
}

TEST_F(FrameTest, RibbonActionsReachTheOrganiserAndItsAnswersComeBack)
{
    makeAndOpen();
    // The user picks the e-mail tab; the organiser answers with the module it shows.
    frame->ribbon()->findChild<QTabBar*>()->setCurrentIndex(1);
    settle();
    EXPECT_EQ(caption(), QStringLiteral("EMAIL PORUKE"));
    EXPECT_EQ(frame->module(), 2);
    // This click sends {1, 2002}. The 1013 click sends {1, 1013}, and the organiser's answer to it
    // closes the frame, which is logged as "closed".
    QTest::mouseClick(button(2002), Qt::LeftButton);
    settle();
    // Leaving through the global group: the organiser asks the frame to close.
    QTest::mouseClick(button(1013), Qt::LeftButton);
    settle();
    EXPECT_EQ(organiser ? organiser->received() : std::vector<Received>{},
              (std::vector<Received>{{2, 2}, {1, 2002}, {1, 1013}}));
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("closed")});
}

TEST_F(FrameTest, ProgrammaticTabSelectionIsNotReportedBack)
{
    makeAndOpen();
    // The organiser's module 6 selects index 5, but the selection is not sent back as a tab
    // choice. Sending it would answer the organiser with the tab it had just named.
    vrt::notify(frame->receiverId(), kModuleShown, 6);
    settle();
    EXPECT_EQ(frame->ribbon()->selectedTab(), 5);
    EXPECT_TRUE(organiser->received().empty());
}

TEST_F(FrameTest, NotificationsArriveInOrderOnlyAfterTheSenderReturns)
{
    makeAndOpen();
    const int id = frame->receiverId();
    // Notifications from the organiser and sends to it all wait: until settle runs, neither the
    // caption nor the organiser's record changes.
    vrt::notify(id, kModuleShown, 4);
    vrt::notify(id, kAddressGroups, 2);
    vrt::notify(id, kModuleShown, 101);
    frame->organiserLink().send(kCommand, 1);
    frame->organiserLink().send(kCommand, 2);
    frame->organiserLink().send(kCommand, 3);
    EXPECT_EQ(caption(), QStringLiteral("Tavrimo danas"));
    EXPECT_TRUE(organiser->received().empty());
    settle();
    // They are processed in order. Module 4 selects index 3, then page 2 shows group 80 only, then
    // module 101 sets its caption and selects no tab, so index 3 stays.
    EXPECT_EQ(caption(), QStringLiteral("PRIHODI/TROŠKOVI"));
    EXPECT_EQ(frame->ribbon()->selectedTab(), 3);
    const int adresar = frame->ribbon()->tabIndexOfId(800000);
    EXPECT_FALSE(frame->ribbon()->group(adresar, 80)->isHidden());
    EXPECT_TRUE(frame->ribbon()->group(adresar, 81)->isHidden());
    EXPECT_TRUE(frame->ribbon()->group(adresar, 82)->isHidden());
    EXPECT_EQ(organiser->received(), (std::vector<Received>{{1, 1}, {1, 2}, {1, 3}}));
}

TEST_F(FrameTest, NotificationsSentBeforeTheOrganiserRegistersAreDeliveredWhenItDoes)
{
    make(options());
    // Before opening no organiser is registered (W_FIRST is 0), so the kMinimising send waits in
    // the link's queue.
    ASSERT_EQ(GLO::W_FIRST.load(), 0);
    frame->organiserLink().send(kMinimising, 1);
    EXPECT_EQ(frame->organiserLink().pending(), 1u);
    frame->open();
    settle();
    ASSERT_NE(organiser, nullptr);
    ASSERT_FALSE(organiser->received().empty());
    // The queued pair arrives first, once the organiser registers during open.
    EXPECT_EQ(organiser->received().front(), (Received{4, 1}));
}

TEST_F(FrameTest, TheFirstModuleShowsTheStoredCompanyNameOrTheDefault)
{
    makeAndOpen();
    // The company name is read from the file when each notification arrives, so a change between
    // two notifications shows at once. An empty name falls back to the description.
    vrt::IniFile ini(standardIni());
    ini.put(QStringLiteral("License"), QStringLiteral("CompanyName"), QStringLiteral("Obrt Šimić"));
    vrt::notify(frame->receiverId(), kModuleShown, 1);
    settle();
    EXPECT_EQ(caption(), QStringLiteral("Obrt Šimić"));
    ini.put(QStringLiteral("License"), QStringLiteral("CompanyName"), QString());
    vrt::notify(frame->receiverId(), kModuleShown, 1);
    settle();
    EXPECT_EQ(caption(), QStringLiteral("OSOBNI ORGANIZATOR I POSLOVNA EVIDENCIJA"));
}

TEST_F(FrameTest, WidthChangesAreReportedOncePerChangeAndNotBeforeOpening)
{
    make(options());
    // A resize before open queues nothing, not even for later delivery.
    frame->resize(700, 500);
    settle();
    EXPECT_EQ(frame->organiserLink().pending(), 0u);
    frame->open();
    settle();
    frame->showNormal();
    settle();
    organiser->clear();
    // Two resizes to the same size send a single {3, 0}, because the second changes no width.
    frame->resize(640, 480);
    settle();
    frame->resize(640, 480);
    settle();
    EXPECT_EQ(organiser->received(), (std::vector<Received>{{3, 0}}));
}

TEST_F(FrameTest, MinimisingHidesToTheTrayAndADoubleClickRestoresOnce)
{
    makeAndOpen();
    // Minimising hides the frame, adds one tray icon and sends {4, 1}. The double click shows the
    // frame again and sends {5, 1}.
    frame->showMinimized();
    settle();
    EXPECT_TRUE(frame->inTray());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(tray->adds, 1);
    emit tray->doubleClicked();
    settle();
    EXPECT_FALSE(frame->inTray());
    EXPECT_TRUE(frame->isVisible());
    // Maximised once the desktop has shown it again.
    WAIT_TRUE(frame->isMaximized());
    settle();
    // A second double click, after the frame has left the tray, removes nothing more and sends
    // nothing.
    emit tray->doubleClicked();
    settle();
    EXPECT_EQ(tray->removes, 1);
    EXPECT_EQ(organiser->received(), (std::vector<Received>{{4, 1}, {5, 1}}));
}

// Un-maximised by the desktop, the frame maximises again and tells the organiser once, however
// often or late the desktop reports it; a restore that leaves it maximised says nothing.
TEST_F(FrameTest, UnMaximisingMaximisesAgainAndTellsTheOrganiserOnce)
{
    makeAndOpen();
    WAIT_TRUE(frame->isMaximized());
    // In each round the desktop un-maximises the frame twice. The frame must maximise again, send
    // one kRestored, and stretch the caption strip to its own width.
    for (int time = 1; time <= 2; ++time) {
        frame->showNormal();
        frame->setWindowState(Qt::WindowNoState); // the same change reported again
        WAIT_TRUE(count(kRestored) == time && frame->isMaximized());
        WAIT_EQ(frame->captionStrip()->width(), frame->width());
        settle();
        EXPECT_EQ(count(kRestored), time);
        // A stale report in between, while the desktop catches up with the frame's own
        // maximising, is no change.
        frame->setWindowState(Qt::WindowNoState);
        frame->setWindowState(Qt::WindowMaximized);
        frame->showMaximized();
        settle();
        EXPECT_TRUE(frame->isMaximized());
        EXPECT_EQ(count(kRestored), time);
    }
    // Two rounds, one {5, 1} each, and nothing else.
    EXPECT_EQ(organiser->received(), (std::vector<Received>{{5, 1}, {5, 1}}));
}

TEST_F(FrameTest, WithoutANotificationAreaTheFrameStaysMinimisedAndARestoreToMaximisedSendsNothing)
{
    // The fake tray's add now fails, so minimising leaves the frame minimised and visible on the
    // task bar; {4, 1} is sent all the same.
    trayAvailable = false;
    makeAndOpen();
    frame->showMinimized();
    settle();
    EXPECT_FALSE(frame->inTray());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMinimized());
    // No {5, 1} follows, because the window is back in the state it was left in.
    frame->setWindowState(Qt::WindowMaximized); // back as it was: nothing to restore
    settle();
    EXPECT_EQ(organiser->received(), (std::vector<Received>{{4, 1}}));
}

TEST_F(FrameTest, ASecondMinimiseWhileInTheTrayAddsNoSecondIcon)
{
    makeAndOpen();
    frame->showMinimized();
    settle();
    // The desktop, not the icon, shows the frame again. The next minimise leaves adds at 1 and the
    // frame in the tray.
    frame->setWindowState(Qt::WindowNoState); // shown again by the desktop, not by the icon
    settle();
    frame->showMinimized();
    settle();
    EXPECT_EQ(tray->adds, 1);
    EXPECT_TRUE(frame->inTray());
}

TEST_F(FrameTest, StartsAtItsSavedPositionOrFillingItsScreenBeforeMaximising)
{
    // Without a window manager the maximise request does nothing: this is what stays.
    const QString section = QStringLiteral("W_Frame");
    for (bool saved : {false, true}) {
        SCOPED_TRACE(saved);
        // Removing W alone is enough for the frame to treat the position as unsaved, even with X,
        // Y and H left from the previous round. The geometry is then the screen's available area.
        settings.remove(section, QStringLiteral("W"));
        if (saved) {
            settings.update(section, QStringLiteral("X"), 30);
            settings.update(section, QStringLiteral("Y"), 40);
            settings.update(section, QStringLiteral("W"), 600);
            settings.update(section, QStringLiteral("H"), 400);
        }
        make(options());
        // Checked right after construction, before any open.
        EXPECT_EQ(frame->geometry(), saved ? QRect(30, 40, 600, 400) : frame->screen()->availableGeometry());
        frame.reset();
    }
}

TEST_F(FrameTest, EveryWayOutClosesInOrderAndSavesThePosition)
{
    // Three ways out: the organiser's kCloseDown, the tray's close item and the session end. Each
    // must give the same closing sequence.
    const char* paths[] = {"organiser", "tray", "session"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        log.clear();
        // W is removed first, so a positive W afterwards proves the close saved the position.
        settings.remove(QStringLiteral("W_Frame"), QStringLiteral("W"));
        makeAndOpen();
        const int id = frame->receiverId();
        if (QString::fromLatin1(path) == QLatin1String("organiser")) {
            vrt::notify(id, kCloseDown, 7);
        } else if (QString::fromLatin1(path) == QLatin1String("tray")) {
            frame->showMinimized();
            settle();
            // Clears the "add" the minimise logged, so the tray path expects exactly "remove" and
            // then "closed".
            log.clear();
            emit tray->closeChosen();
        } else {
            frame->endSession();
        }
        // The close is posted: directly after the trigger, "closed" is not yet the last entry.
        EXPECT_TRUE(log.empty() || log.back() != QStringLiteral("closed")); // posted, not done at once
        settle();
        const std::vector<QString> expected =
            QString::fromLatin1(path) == QLatin1String("tray")
                ? std::vector<QString>{QStringLiteral("remove"), QStringLiteral("closed")}
                : std::vector<QString>{QStringLiteral("closed")};
        EXPECT_EQ(log, expected);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_GT(settings.fetchInt(QStringLiteral("W_Frame"), QStringLiteral("W"), 0), 0);
        // The receiver id is unregistered, so a later notify to it finds no receiver.
        EXPECT_EQ(vrt::receiver(id), nullptr);
        frame.reset();
        // Cleared together with the frame, so the next round uses only the organiser its own open
        // creates.
        organiser = nullptr;
    }
}

// The tray's "&Close" while a form is open over the frame (it may hold typed data) ends
// nothing, as the frame's own close does not: the frame comes back from the tray with the
// form; once the form is done, the tray's "&Close" closes.
TEST_F(FrameTest, TheTraysCloseWaitsForAnOpenForm)
{
    makeAndOpen();
    frame->showMinimized();
    settle();
    ASSERT_TRUE(frame->inTray());
    log.clear();
    {
        // While this scope lives, a form counts as open. The tray's close then only removes the
        // icon and shows the frame.
        vrt::ModalScope form;
        emit tray->closeChosen();
        settle();
        EXPECT_EQ(log, std::vector<QString>{QStringLiteral("remove")});
        EXPECT_FALSE(frame->inTray());
        EXPECT_TRUE(frame->isVisible());
    }
    frame->showMinimized();
    settle();
    log.clear();
    emit tray->closeChosen();
    settle();
    // With no form open, the same close removes the icon and then closes.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("remove"), QStringLiteral("closed")}));
    EXPECT_FALSE(frame->isVisible());
}

// Minimised while a form is open above it (which blocks the tray icon's window as it blocks the
// frame), the frame stays on the task bar, where it can be brought back; it goes to the tray
// once the form is done, unless it was brought back meanwhile.
TEST_F(FrameTest, MinimisingWithAFormOpenWaitsForTheFormBeforeTheTray)
{
    makeAndOpen();
    // Both rounds share one frame. The first round goes to the tray once the form ends; the second
    // is shown again inside the form and never reaches the tray, so adds ends at 1.
    for (const bool restoredMeanwhile : {false, true}) {
        SCOPED_TRACE(restoredMeanwhile ? "restored meanwhile" : "left minimised");
        {
            vrt::ModalScope form;
            frame->showMinimized();
            settle();
            EXPECT_FALSE(frame->inTray());
            EXPECT_TRUE(frame->isVisible());
            if (restoredMeanwhile) {
                frame->showNormal();
                WAIT_TRUE(!frame->isMinimized());
            }
        }
        settle();
        EXPECT_EQ(frame->inTray(), !restoredMeanwhile);
        EXPECT_EQ(frame->isVisible(), restoredMeanwhile);
        if (!restoredMeanwhile) {
            emit tray->doubleClicked();
            WAIT_TRUE(frame->isVisible() && !frame->inTray());
        }
        // Each round waits for the frame to be maximised again before the next one starts.
        WAIT_TRUE(frame->isMaximized());
        settle();
    }
    EXPECT_EQ(tray->adds, 1);
}

TEST_F(FrameTest, TransferFlagShowsTheBusyCaptionAndCursorAndRestoresBoth)
{
    FrameOptions o = options();
    // The translator lower-cases, yet the busy caption shown is upper case.
    o.translate = [](const QString& s) { return s.toLower(); };
    make(std::move(o));
    frame->open();
    settle();
    const QString before = caption();
    vrt::IniFile ini(standardIni());
    ini.put(QStringLiteral("SR"), QStringLiteral("START"), QStringLiteral("1"));
    frame->poll();
    // A second poll with START still at 1 is no change, so the wait cursor is pushed only once. A
    // second push would leave a cursor behind after the single restore below.
    frame->poll();
    EXPECT_EQ(caption(), QStringLiteral("SLANJE/PRIMANJE U TOKU ... MOLIMO PRIČEKAJTE ..."));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ini.put(QStringLiteral("SR"), QStringLiteral("START"), QStringLiteral("2"));
    // START 2 ends the transfer: the cursor is restored and the caption returns to what it was
    // before.
    frame->poll();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // set once, restored once
    EXPECT_EQ(caption(), before);

    // A page chosen while the transfer runs is the one named when it ends.
    vrt::notify(frame->receiverId(), kModuleShown, 2);
    settle();
    ini.put(QStringLiteral("SR"), QStringLiteral("START"), QStringLiteral("1"));
    frame->poll();
    // Module 5 arrives while the transfer is busy, so the busy caption stays. When START becomes
    // 2, module 5's caption shows, not module 2's.
    vrt::notify(frame->receiverId(), kModuleShown, 5);
    settle();
    frame->poll();
    EXPECT_EQ(caption(), QStringLiteral("SLANJE/PRIMANJE U TOKU ... MOLIMO PRIČEKAJTE ..."));
    ini.put(QStringLiteral("SR"), QStringLiteral("START"), QStringLiteral("2"));
    frame->poll();
    EXPECT_EQ(caption(), QStringLiteral("PROJEKTI - GANTT"));
}

TEST_F(FrameTest, ClosingWhileBusyRestoresTheCursor)
{
    makeAndOpen();
    vrt::IniFile(standardIni()).put(QStringLiteral("SR"), QStringLiteral("START"), QStringLiteral("1"));
    frame->poll();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    // Closing pops the wait cursor even though START never left 1.
    frame->close();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FrameTest, TheSettingsFileIsWatchedSoNoFastPollIsNeeded)
{
    FrameOptions o = options();
    // An hour between polls, so the change must be found by watching the file; qWaitFor allows up
    // to ten seconds each way.
    o.pollMilliseconds = 3600 * 1000;
    make(std::move(o));
    frame->open();
    settle();
    vrt::IniFile(standardIni()).put(QStringLiteral("SR"), QStringLiteral("START"), QStringLiteral("1"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return frame->transferBusy(); }, 10000));
    vrt::IniFile(standardIni()).put(QStringLiteral("SR"), QStringLiteral("START"), QStringLiteral("0"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !frame->transferBusy(); }, 10000));
}

namespace {

// Component source whose listed program identifiers fail a given number of times.
struct FailingSource : ComponentSource {
    // Remaining failures per program id. Each failed create uses one up; ids not listed, or whose
    // failures are used up, go to the shared registry.
    std::map<QString, int> failures;
    std::vector<QString> registered;
    QObject* create(const QString& progId, QWidget* parent) override
    {
        auto it = failures.find(progId);
        if (it != failures.end() && it->second > 0) {
            --it->second;
            return nullptr;
        }
        return ComponentSource::registry().create(progId, parent);
    }
    // Records the library named and reports failure every time.
    bool registerServer(const QString& library) override
    {
        registered.push_back(library);
        return false;
    }
};

// Turns each shown message into its kind and text. A message that carries a caption fails the test
// here.
std::vector<QString> messages()
{
    std::vector<QString> out;
    for (const auto& c : testsupport::presenter().calls()) {
        EXPECT_TRUE(c.caption.isEmpty()) << c.caption.toStdString();
        out.push_back(c.kind + QLatin1Char(' ') + c.text);
    }
    return out;
}

} // namespace

TEST_F(FrameTest, MissingComponentsAreReportedOnceAndTheFrameStillComesUp)
{
    // One component that fails a given number of times, the messages expected, and the libraries
    // the frame is expected to ask to register.
    struct Case {
        const char* progId;
        int failures;
        std::vector<QString> messages;
        std::vector<QString> registered;
    };
    // A skin failing once is registered and created again with no message. A skin failing twice
    // gives a message after the same single registration. Ribbon and shortcut-caption failures
    // give a message and no registration.
    const Case cases[] = {
        {controls::kSkinProgId, 1, {}, {QStringLiteral("x_Skin")}},
        {controls::kSkinProgId, 2, {QStringLiteral("message x_Skin Please login as admin !")}, {QStringLiteral("x_Skin")}},
        {controls::kRibbonProgId, 1, {QStringLiteral("message Control is not registered :Ribbon !")}, {}},
        {controls::kShortcutCaptionProgId, 1,
         {QStringLiteral("message Control is not registered :ShortCutBarCaption !")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.progId) + " x" + std::to_string(c.failures));
        testsupport::presenter().clear();
        FailingSource failing;
        failing.failures[QString::fromLatin1(c.progId)] = c.failures;
        FrameOptions o = options();
        o.components = &failing;
        make(std::move(o));
        frame->open();
        settle();
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(failing.registered, c.registered);
        const bool ribbonMissing = QString::fromLatin1(c.progId) == QLatin1String(controls::kRibbonProgId);
        // Only a missing ribbon leaves ribbon() null; the frame comes up in every case.
        EXPECT_EQ(frame->ribbon() == nullptr, ribbonMissing);
        // The organiser's notifications find no missing control to trip over.
        vrt::notify(frame->receiverId(), kModuleShown, 3);
        vrt::notify(frame->receiverId(), kAddressGroups, 4);
        settle();
        // The notifications are still taken, so the module is 3 even without a ribbon.
        EXPECT_EQ(frame->module(), 3);
        frame.reset();
        organiser = nullptr;
    }
}

TEST(FrameProgram, SigtermClosesTheFrameInOrderAndTheProgramEndsNormally)
{
    // Runs the whole program entry W_Frame in a temporary working folder, then ends it with
    // SIGTERM.
    testsupport::TempFolder data;
    testsupport::CwdGuard cwd(data.path());
    const testsupport::ScopedValue<std::string> folder(THISPCPATH, data.path().toStdString());
    // The program's run installs its translator's hooks and sets its language; the tests after
    // this one start without.
    const testsupport::OnScopeExit hooks(&vrt::resetHooks);
    const testsupport::ScopedProgramLanguage programLanguage;
    // The session end it sends stays requested for the process: none before it, none after.
    vrt::installTerminationHandler({});
    const testsupport::OnScopeExit noSessionEnd([] { vrt::installTerminationHandler({}); });
    vrt::IniClass& settings = program().settings;
    // The program's settings may already have been initialised by an earlier test in the process,
    // so they are initialised only if they were not.
    if (!settings.isInitialised())
        settings.init(QStringLiteral("Velmora"));
    // W is removed and START is set to 1, so the checks below prove that the end saved the
    // position and reset the flag.
    settings.remove(QStringLiteral("W_Frame"), QStringLiteral("W"));
    vrt::IniFile(data.file(QStringLiteral("Standard.ini")))
        .put(QStringLiteral("SR"), QStringLiteral("START"), QStringLiteral("1"));
    // A zero-delay single shot runs once the event loop inside W_Frame is turning, so the signal
    // arrives while the frame is up.
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    const int code = W_Frame();
    EXPECT_EQ(code, 0);
    EXPECT_GT(settings.fetchInt(QStringLiteral("W_Frame"), QStringLiteral("W"), 0), 0);
    EXPECT_EQ(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("START")),
              QStringLiteral("0"));
}

// Settings that cannot be written (a full disk) are told once at the frame's start: by the
// first-start work when it found them so, otherwise by the frame.
TEST(FrameStart, UnwritableSettingsAreToldOnce)
{
    for (const bool toldByHost : {false, true}) {
        SCOPED_TRACE(toldByHost ? "told by the first-start work" : "told by the frame");
        // The host shows the message in prepare only when told is set, and settingsTold reports
        // whether it did, so the frame does not tell it a second time.
        struct TellingHost : FrameHost {
            explicit TellingHost(bool told) : told(told) {}
            controls::TrayIcon* makeTray(QObject*) override { return nullptr; }
            QWidget* startOrganiser(int, QWidget*) override { return nullptr; }
            void prepare() override
            {
                if (told)
                    vrt::message(QStringLiteral("Postavke se ne mogu spremiti"));
            }
            bool settingsTold() const override { return told; }
            bool told;
        } host(toldByHost);
        // The settings file is written while space remains, then the disk is filled so that any
        // later write fails.
        testsupport::SmallDisk disk(256);
        ASSERT_TRUE(disk.ok());
        vrt::IniFile ini(disk.file(QStringLiteral("Standard.ini")));
        ASSERT_TRUE(ini.put(QStringLiteral("QuilvoLang"), QStringLiteral("UseLanguage"), QStringLiteral("1")));
        ASSERT_TRUE(disk.fill(0));
        testsupport::presenter().clear();
        FrameOptions options;
        options.dataFolder = disk.path();
        // Constructing the frame, without opening it, is enough for exactly one message in either
        // case.
        FrameWindow frame(options, host);
        const auto told = testsupport::presenter().calls(QStringLiteral("message"));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].text.startsWith(QStringLiteral("Postavke se ne mogu spremiti"))) << told[0].text.toStdString();
    }
}
