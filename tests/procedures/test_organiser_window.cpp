#include "data/Globals.h"
#include "procedures/common/TreeLists.h"
#include "procedures/organiser/window/KorbelsteenStart.h"
#include "procedures/organiser/window/ControlNumbers.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "tests/procedures/StandInServices.h"
#include "tests/procedures/TreeQueuesGuard.h"
#include "runtime/IniFile.h"
#include "runtime/Notify.h"
#include "tests/support/ProgramLanguage.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QTest>
#include <gtest/gtest.h>

using namespace organiser;
using testsupport::presenter;

namespace {

// The frame as the organiser sees it: a receiver of notifications.
class FrameSpy : public QObject {
public:
    std::vector<std::pair<int, int>> notes;
    int id = vrt::registerReceiver(this);
    ~FrameSpy() override { vrt::unregisterReceiver(id); }
    bool event(QEvent* e) override
    {
        if (e->type() != vrt::NotifyEvent::type())
            return QObject::event(e);
        auto* n = static_cast<vrt::NotifyEvent*>(e);
        notes.emplace_back(n->code(), n->number());
        return true;
    }
};

struct Launches : ProcessLauncher {
    QStringList started;
    bool running = false;
    bool startDetached(const QString&, const QStringList& args) override
    {
        started << args.join(' ');
        return true;
    }
    bool lastStillRunning() override { return running; }
};

struct Rig {
    TreeQueuesGuard treeQueues; // first made, last gone
    testsupport::ScopedProgramLanguage language;
    testsupport::TempFolder data;
    FrameSpy frame;
    NotifyFrameLink link{frame.id};
    Launches launcher;
    StandInServices standIns;
    HandClock clock;
    long long& now = clock.now;
    std::unique_ptr<OrganiserWindow> window;

    // `folder`: the data folder elsewhere than `data` (on a disk of its own).
    explicit Rig(const QByteArray& ini = {}, WindowFiles* files = nullptr, const QString& folder = {})
    {
        if (!ini.isEmpty())
            data.write("Standard.ini", ini);
        OrganiserDeps deps;
        deps.dataFolder = folder.isEmpty() ? data.path() : folder;
        deps.frame = &link;
        deps.launcher = &launcher;
        deps.clock = &clock;
        deps.locale = QLocale(QLocale::Croatian, QLocale::Croatia);
        deps.files = files;
        window = std::make_unique<OrganiserWindow>(standIns.fill(deps));
    }
    // Posted events may post more (a notification posts its accepted event).
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    QString ini(const QString& section, const QString& key) const
    {
        return vrt::IniFile(data.file("Standard.ini")).get(section, key);
    }
};

} // namespace

TEST(OrganiserWindow, OpensOnTheLastTab)
{
    // A stored page the sheet does not have leaves the sheet on the page it opens with.
    struct Case {
        QByteArray ini;
        int sel, page;
    };
    for (const auto& c : {Case{"[LastTab]\r\nLast=7\r\n", 7, 7}, Case{"[LastTab]\r\nLast=9\r\n", 9, 1},
                          Case{"[LastTab]\r\nLast=0\r\n", 0, 1}, Case{{}, 1, 1}}) {
        Rig rig(c.ini);
        ASSERT_TRUE(rig.window->open());
        rig.settle();
        EXPECT_EQ(rig.window->shownPage(), c.sel) << c.ini.toStdString();
        auto* pages = qobject_cast<QStackedWidget*>(rig.window->manager().control(6));
        EXPECT_EQ(pages->currentWidget()->objectName(), OrganiserWindow::PageCaptions[c.page - 1]);
        // The frame learns which module is shown.
        ASSERT_FALSE(rig.frame.notes.empty());
        EXPECT_EQ(rig.frame.notes.back(), std::make_pair(1, c.sel));
        EXPECT_EQ(rig.ini("LastTab", "Last"), QString::number(c.sel));
    }
    Rig rig;
    ASSERT_TRUE(rig.window->open());
    EXPECT_EQ(GLO::W_FIRST, rig.window->receiverId());
    EXPECT_EQ(rig.window->moneyPicture(), "@N-14.`2b");
    EXPECT_EQ(GC::DECIMAL, "`");
    EXPECT_EQ(GC::THOUSAND, ".");
    EXPECT_TRUE(QDir(rig.data.file("Documents/Signature")).exists());
    EXPECT_EQ(rig.ini("QuilvoLang", "Cancel"), "&Prekid");
}

TEST(OrganiserWindow, SettingsThatCannotBeSavedAreSaidOnce)
{
    Rig rig;
    // A settings file that cannot be read (here a folder of that name) is never replaced.
    ASSERT_TRUE(QDir(rig.data.path()).mkdir(QStringLiteral("Standard.ini")));
    presenter().clear();
    ASSERT_TRUE(rig.window->open());
    rig.settle();
    // Every change of page writes the last page again.
    for (int page : {2, 3}) {
        vrt::notify(rig.window->receiverId(), 2, page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->shownPage() == page; }, 5000)) << page;
    }
    QStringList said;
    for (const auto& call : presenter().calls(QStringLiteral("message")))
        said << call.text;
    ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Postavke se ne mogu spremiti|"))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(rig.data.file("Standard.ini"))) << said[0].toStdString();
    EXPECT_TRUE(QFileInfo(rig.data.file("Standard.ini")).isDir());
}

TEST(OrganiserWindow, NotificationBeforeTheOpeningIsKept)
{
    Rig rig;
    // The frame may send as soon as it knows the receiver, before the window has opened.
    ASSERT_NE(GLO::W_FIRST, 0);
    vrt::notify(GLO::W_FIRST, 2, 4);
    ASSERT_TRUE(rig.window->open());
    rig.settle();
    EXPECT_EQ(rig.window->shownPage(), 4);
    EXPECT_TRUE(standInLog(*rig.window).calls().contains("PopulateCalendar"));
}

TEST(OrganiserWindow, TablesAreClosedOnlyWhenOpened)
{
    for (int openResult : {1, 0}) {
        struct Files : WindowFiles {
            int result = 0, closes = 0;
            int open() override { return result; }
            void close() override { ++closes; }
        } files;
        files.result = openResult;
        int saves = 0;
        Rig rig({}, &files);
        rig.standIns.parts.onSaveMainLayout = [&] { ++saves; };
        EXPECT_EQ(rig.window->open(), openResult == 0);
        EXPECT_EQ(rig.window->isVisible(), openResult == 0);
        EXPECT_EQ(rig.window->filesOpened(), openResult == 0);
        rig.window->shutDown();
        rig.window.reset();
        EXPECT_EQ(files.closes, openResult == 0 ? 1 : 0) << openResult;
        EXPECT_EQ(saves, 1) << openResult; // the layout is saved after a failed opening too
    }
}

TEST(OrganiserWindow, FrameNotificationsInOrder)
{
    QStringList done; // outlives the window, whose closing still saves
    Rig rig;
    rig.standIns.parts.onSaveMainLayout = [&] { done << "SaveMainLayout"; };
    rig.standIns.parts.onSetupSplitters = [&] { done << "SetupSplitters"; };
    rig.standIns.parts.onResizeControls = [&] { done << "ResizeControls"; return 0; };
    ASSERT_TRUE(rig.window->open());
    rig.settle();
    EXPECT_TRUE(done.isEmpty()); // the first resize, the window's own showing, is skipped
    rig.window->resize(1000, 700);  // later ones lay the window out
    rig.settle();
    EXPECT_EQ(done, QStringList{"ResizeControls"});
    done.clear();
    standInLog(*rig.window).take();
    rig.frame.notes.clear();

    const int id = rig.window->receiverId();
    vrt::notify(id, 4, 1);
    vrt::notify(id, 2, 6);     // finance
    vrt::notify(id, 1, 6004);  // outgoing documents
    vrt::notify(id, 5, 1);
    vrt::notify(id, 3, 0);
    vrt::notify(id, 1, 1015);  // new contact
    vrt::notify(id, 9, 9);     // not a code: ignored
    rig.settle();
    EXPECT_EQ(done, QStringList({"SaveMainLayout", "SetupSplitters", "ResizeControls"}));
    EXPECT_EQ(rig.window->shownPage(), 6);
    EXPECT_EQ(rig.window->financePage(), 3);
    EXPECT_EQ(rig.window->dispatcher().financeTab(), 3);
    EXPECT_EQ(rig.window->pendingCommand(), 0);
    EXPECT_EQ(rig.frame.notes, (std::vector<std::pair<int, int>>{{1, 101}, {1, 6}, {1, 103}}));
    EXPECT_EQ(standInLog(*rig.window).take(),
              QStringList({"FillFinanceCategoryTree", "Prime(CON_Contacts)", "F_Contact()", "Release(CON_Contacts)"}));
    EXPECT_EQ(rig.ini("LastTab", "Last"), "6");

    // Exit from the ribbon asks the frame to close.
    vrt::notify(id, 1, 1013);
    rig.settle();
    ASSERT_FALSE(rig.frame.notes.empty());
    EXPECT_EQ(rig.frame.notes.back(), std::make_pair(2, 2));
}

TEST(OrganiserWindow, CommandsWaitForAnOpenForm)
{
    Rig rig;
    ASSERT_TRUE(rig.window->open());
    rig.settle();
    standInLog(*rig.window).take();
    const int id = rig.window->receiverId();
    {
        vrt::ModalScope form; // say, the contact form opened by an earlier command
        vrt::notify(id, 1, 1015);
        vrt::notify(id, 2, 7);
        rig.settle();
        EXPECT_TRUE(standInLog(*rig.window).calls().isEmpty());
        EXPECT_EQ(rig.window->shownPage(), 1);
    }
    rig.settle();
    EXPECT_EQ(standInLog(*rig.window).take(), QStringList({"Prime(CON_Contacts)", "F_Contact()", "Release(CON_Contacts)"}));
    EXPECT_EQ(rig.window->shownPage(), 7);
}

TEST(OrganiserWindow, ListLayoutsComeBackAndAreSaved)
{
    Rig rig;
    testsupport::CwdGuard cwd(rig.data.path()); // the layouts live in the working folder
    // The language too: a library loaded here would otherwise take the default, English, for the whole process.
    rig.data.write("Standard.ini", "[QuilvoLang]\r\nUseLanguage=1\r\n[W_First]\r\n?L:Email=001200003400056\r\n?L:Pass=00077\r\n");
    QStandardItemModel mails(2, 3), passwords(2, 2);
    auto* mailList = new QTableView(rig.window.get());
    auto* passwordList = new QTreeView(rig.window.get());
    mailList->setModel(&mails);
    passwordList->setModel(&passwords);
    rig.window->setList(21, mailList);
    rig.window->setList(117, passwordList);
    ASSERT_TRUE(rig.window->open());
    EXPECT_EQ(mailList->horizontalHeader()->sectionSize(1), 34);
    EXPECT_EQ(passwordList->header()->sectionSize(0), 77);
    mailList->horizontalHeader()->resizeSection(2, 99);
    rig.window->shutDown();
    EXPECT_EQ(rig.ini("W_First", "?L:Email"), "001200003400099");
    EXPECT_EQ(rig.ini("W_First", "?L:Pass").left(5), "00077");
    EXPECT_EQ(OrganiserWindow::ListKeys.size(), 21u);
}

TEST(OrganiserWindow, SentFolderShowsTheRecipientColumn)
{
    Rig rig;
    QStandardItemModel mails(0, 4), folders(3, 1);
    auto* mailList = new QTableView(rig.window.get());
    auto* folderTree = new QTreeView(rig.window.get());
    mailList->setModel(&mails);
    folderTree->setModel(&folders);
    rig.window->setList(21, mailList);
    rig.window->setList(24, folderTree);
    auto& queue = VelmoraDll::InboxQ();
    queue.clear();
    for (const char* system : {"xInbox", "xInbox_1", "xSent_1"}) {
        VelmoraDll::TreeRow row;
        row.ENNAZIV = system;
        queue.push_back(row);
    }
    ASSERT_TRUE(rig.window->open());
    mailList->horizontalHeader()->resizeSection(1, 140);
    mailList->horizontalHeader()->resizeSection(2, 0);
    standInLog(*rig.window).take();
    struct Case {
        int row;
        QString header;
        int sender, recipient;
    };
    for (auto c : {Case{2, "Prima", 0, 140}, Case{1, "Šalje", 140, 0}}) {
        folderTree->setCurrentIndex(folders.index(c.row, 0));
        rig.window->manager().takeNewSelection(ctl::MailFolderTree);
        EXPECT_EQ(mails.headerData(1, Qt::Horizontal).toString(), c.header);
        EXPECT_EQ(mailList->horizontalHeader()->sectionSize(1), c.sender);
        EXPECT_EQ(mailList->horizontalHeader()->sectionSize(2), c.recipient);
        // The other one hidden, so a drag on the border of the one shown never opens it.
        EXPECT_EQ(mailList->horizontalHeader()->isSectionHidden(1), c.sender == 0);
        EXPECT_EQ(mailList->horizontalHeader()->isSectionHidden(2), c.recipient == 0);
    }
    EXPECT_EQ(standInLog(*rig.window).take(), QStringList({"InboxSelected", "InboxSelected"}));
    // The list sorted by the name column stays so, and its header keeps the mark of it, in
    // whichever folder.
    mails.setHeaderData(1, Qt::Horizontal, QStringLiteral("Šalje[-]"));
    for (auto c : {Case{2, "Prima[-]", 0, 140}, Case{1, "Šalje[-]", 140, 0}}) {
        folderTree->setCurrentIndex(folders.index(c.row, 0));
        rig.window->manager().takeNewSelection(ctl::MailFolderTree);
        EXPECT_EQ(mails.headerData(1, Qt::Horizontal).toString(), c.header);
    }
    queue.clear();
}

TEST(OrganiserWindow, StaysOpenUntilTheProgramEnds)
{
    int saves = 0;
    Rig rig;
    rig.standIns.parts.onSaveMainLayout = [&] { ++saves; };
    ASSERT_TRUE(rig.window->open());
    rig.settle();
    presenter().clear();
    rig.window->close(); // the user's close request
    // Esc and Shift+Esc each go on to the window as Ctrl+Alt+A.
    struct KeySpy : QObject {
        int ctrlAltA = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress) {
                const auto* k = static_cast<QKeyEvent*>(e);
                ctrlAltA += k->key() == Qt::Key_A && k->modifiers() == (Qt::ControlModifier | Qt::AltModifier);
            }
            return false;
        }
    } keys;
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus(); // with no control focused the window takes the keystroke
    rig.window->installEventFilter(&keys);
    QTest::keyClick(rig.window.get(), Qt::Key_Escape);
    QTest::keyClick(rig.window.get(), Qt::Key_Escape, Qt::ShiftModifier);
    WAIT_EQ(keys.ctrlAltA, 2);
    rig.window->removeEventFilter(&keys);
    EXPECT_TRUE(rig.window->isVisible());
    // Minimised on its own, the window saves its layout and says so; the frame's minimise
    // (notification 4) saves it without a word.
    rig.window->setWindowState(Qt::WindowMinimized);
    rig.settle();
    EXPECT_EQ(saves, 1);
    WAIT_EQ(presenter().texts(), QStringList{"saved"});
    presenter().clear();
    rig.window->setWindowState(Qt::WindowNoState);
    vrt::notify(rig.window->receiverId(), 4, 1);
    rig.settle();
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(presenter().calls().empty());
    rig.window->shutDown();
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_EQ(saves, 3);
}

TEST(OrganiserWindow, TimerRunsTheHeartbeatOnItsClock)
{
    Rig rig("[Email]\r\nCheck=100\r\n[SR]\r\nSTART=0\r\n");
    ASSERT_TRUE(rig.window->open());
    rig.settle();
    rig.frame.notes.clear();
    auto& manager = rig.window->manager();
    manager.tick(); // the clock starts
    for (int i = 0; i < 60; ++i) {
        rig.now += 100; // one second per timer event: a busy machine
        ASSERT_TRUE(manager.tick());
    }
    EXPECT_EQ(rig.launcher.started, QStringList{"/SR"});

    // A modal form open above the window holds its timer.
    {
        vrt::ModalScope form;
        rig.now += 6000;
        EXPECT_FALSE(manager.tick());
    }
    // The mail program says it is done: the flag is cleared, the cursor is normal again. The
    // frame's ribbon and caption follow the page shown: with the mail page shown it hears of
    // it once, with another page shown the ribbon stays with that page.
    for (int page : {2, 3}) {
        vrt::notify(rig.window->receiverId(), 2, page);
        rig.settle();
        ASSERT_EQ(rig.window->shownPage(), page);
        rig.frame.notes.clear();
        vrt::IniFile(rig.data.file("Standard.ini")).put("SR", "START", "2");
        rig.now += 1;
        EXPECT_TRUE(manager.tick());
        EXPECT_TRUE(manager.tick());
        rig.settle();
        if (page == 2)
            EXPECT_EQ(rig.frame.notes, (std::vector<std::pair<int, int>>{{1, 2}}));
        else
            EXPECT_TRUE(rig.frame.notes.empty());
        EXPECT_EQ(rig.ini("SR", "START"), "0");
    }

    // A receive under way (flag 1, its lock held) is not doubled by the timer or by the ribbon.
    QLockFile receiving(korbelsteen::receiveLockPath(rig.data.path()));
    ASSERT_TRUE(receiving.tryLock(0));
    vrt::IniFile(rig.data.file("Standard.ini")).put("SR", "START", "1");
    rig.launcher.started.clear();
    rig.now += 200;
    manager.tick();
    rig.window->dispatcher().dispatch(2005);
    for (int i = 0; i < 70; ++i) {
        rig.now += 100;
        manager.tick();
    }
    EXPECT_TRUE(rig.launcher.started.isEmpty());
    vrt::IniFile(rig.data.file("Standard.ini")).put("SR", "START", "0");
    rig.now += 101;
    manager.tick();
    rig.window->dispatcher().dispatch(2005);
    EXPECT_EQ(rig.launcher.started, QStringList{"/SR"});
}

// The mail program's "finished" flag on a full disk: the end is announced and the refused
// clearing told once, not tried again at every timer event; with room again the next
// receive's flag is cleared.
TEST(OrganiserWindow, AFinishedFlagOnAFullDiskIsToldOnce)
{
    testsupport::SmallDisk disk(1024);
    ASSERT_TRUE(disk.ok());
    const QString ini = disk.file(QStringLiteral("Standard.ini"));
    ASSERT_TRUE(vrt::IniFile(ini).put("SR", "START", "0"));
    Rig rig({}, nullptr, disk.path());
    ASSERT_TRUE(rig.window->open());
    rig.settle();
    vrt::notify(rig.window->receiverId(), 2, 2); // the mail page is shown
    rig.settle();
    auto& manager = rig.window->manager();
    manager.tick();
    ASSERT_TRUE(vrt::IniFile(ini).put("SR", "START", "2"));
    ASSERT_TRUE(disk.fill(0));
    presenter().clear();
    rig.frame.notes.clear();
    for (int i = 0; i < 300; ++i) {
        rig.now += 1 + (i % 101 == 0 ? 100 : 0); // the flag read again past its second too
        manager.tick();
    }
    rig.settle();
    disk.release();
    EXPECT_EQ(rig.frame.notes, (std::vector<std::pair<int, int>>{{1, 2}}));
    ASSERT_EQ(presenter().texts().size(), 1) << presenter().texts().join('\n').toStdString();
    EXPECT_TRUE(presenter().texts()[0].startsWith("Postavke se ne mogu spremiti"));
    EXPECT_EQ(vrt::IniFile(ini).get("SR", "START"), "2");
    // Room again: the next receive's 1 (under its lock) and 2 are followed, and the flag is
    // cleared.
    {
        QLockFile receiving(korbelsteen::receiveLockPath(disk.path()));
        ASSERT_TRUE(receiving.tryLock(0));
        ASSERT_TRUE(vrt::IniFile(ini).put("SR", "START", "1"));
        rig.now += 101;
        manager.tick();
    }
    ASSERT_TRUE(vrt::IniFile(ini).put("SR", "START", "2"));
    rig.now += 101;
    manager.tick();
    manager.tick();
    rig.settle();
    EXPECT_EQ(vrt::IniFile(ini).get("SR", "START"), "0");
    EXPECT_EQ(presenter().texts().size(), 1);
}

// The child of the test below, which runs it by name: holds the receive lock of a data folder
// until it is killed, as a receiving korbelsteen does.
TEST(ReceiveLock, DISABLED_Holder)
{
    QLockFile lock(korbelsteen::receiveLockPath(qEnvironmentVariable("VELMORA_LOCK_FOLDER")));
    lock.setStaleLockTime(0);
    ASSERT_TRUE(lock.tryLock(0));
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    QThread::sleep(120);
}

TEST(OrganiserWindow, AReceiveKilledMidwayIsClearedAndAnotherCanStart)
{
    Rig rig("[Email]\r\nCheck=100\r\n[SR]\r\nSTART=0\r\n");
    ASSERT_TRUE(rig.window->open());
    rig.settle();
    auto& manager = rig.window->manager();
    manager.tick();

    // A receive writes its flag under its lock, then is killed: the flag and the lock file stay.
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_LOCK_FOLDER"), rig.data.path());
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ReceiveLock.DISABLED_Holder"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(holder.waitForStarted());
    while (!holder.readAllStandardOutput().contains("locked"))
        ASSERT_TRUE(holder.waitForReadyRead(20000)) << "the holder did not take the lock";
    vrt::IniFile(rig.data.file("Standard.ini")).put("SR", "START", "1");
    EXPECT_TRUE(korbelsteen::receiveHolderAlive(rig.data.path()));
    rig.now += 101;
    manager.tick();
    rig.launcher.started.clear();
    rig.window->dispatcher().dispatch(2005);
    EXPECT_TRUE(rig.launcher.started.isEmpty()) << "busy while the receive lives";

    vrt::notify(rig.window->receiverId(), 2, 2); // the mail page is shown
    rig.settle();
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    ASSERT_TRUE(QFileInfo::exists(korbelsteen::receiveLockPath(rig.data.path())));
    EXPECT_FALSE(korbelsteen::receiveHolderAlive(rig.data.path()));
    rig.frame.notes.clear();
    rig.now += 101; // the flag is looked at again
    manager.tick();
    manager.tick();
    rig.settle();
    EXPECT_EQ(rig.ini("SR", "START"), "0");
    EXPECT_EQ(rig.frame.notes, (std::vector<std::pair<int, int>>{{1, 2}})) << "the frame hears the receive ended";
    rig.window->dispatcher().dispatch(2005);
    EXPECT_EQ(rig.launcher.started, QStringList{"/SR"});
}

TEST(ReceiveLock, WithoutItsFileOrWithAnUnreadableOldOneNoReceiveRuns)
{
    testsupport::TempFolder data;
    EXPECT_FALSE(korbelsteen::receiveHolderAlive(data.path()));
    const QString lock = korbelsteen::receiveLockPath(data.path());
    data.write(QFileInfo(lock).fileName(), "");
    EXPECT_TRUE(korbelsteen::receiveHolderAlive(data.path())) << "being written";
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_FALSE(korbelsteen::receiveHolderAlive(data.path()));
}
