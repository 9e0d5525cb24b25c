// The toolbar as a widget on offscreen windows: taking a host's place and giving it back,
// clicks, the menu band, the band menu and the customize dialog, combo boxes and entry fields,
// mirrored window buttons, and the facade that other threads use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "tests/chrome/MenuBandWindow.h"
#include "chrome/VorovevevClass.h"
#include "chrome/PxpGlobal.h"
#include "chrome/ThemeLibrary.h"
#include "chrome/VorovevevGlobal.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Watchdog.h"

#include <thread>

using namespace ptb;
using testsupport::waitFor;

namespace {

using Window = ToolbarWindow;

// A toolbar with one band holding a Save button, item 10.
struct SaveBar : ToolbarWindow {
    // Adds band 1 and button 10 before the test calls showAndInit, so each facade test starts from
    // an item 10 labelled "Save".
    SaveBar()
    {
        tb->ADDBAND(1, 0, QStringLiteral("A"));
        tb->ADDBUTTON(1, 10, QStringLiteral("Save"));
    }
};

// Installs the toolbar's static popup hook for one scope and removes it in the destructor. This
// keeps a hook from outliving its test, including when an ASSERT returns early.
struct PopupHook {
    explicit PopupHook(std::function<long(const QStringList&)> hook) { VOROVEVEVCLASS::setPopupHook(std::move(hook)); }
    ~PopupHook() { VOROVEVEVCLASS::setPopupHook({}); }
};

} // namespace

TEST(ToolbarWidget, TakesTheHostsPlaceAndGivesItBack)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // A QPointer, so the test can tell whether the toolbar deleted the host or only hid it.
    QPointer<QWidget> host = new QWidget(&window);
    auto* hosted = new QLineEdit(&window);
    layout->addWidget(host);
    layout->addWidget(hosted);
    window.resize(300, 120);
    auto* tb = new VOROVEVEVCLASS;
    // The toolbar takes host's index 0 in the layout, and host is hidden rather than removed.
    tb->INITCONTROL(host, true);
    EXPECT_EQ(layout->indexOf(tb), 0);
    EXPECT_TRUE(host->isHidden());
    tb->ADDBAND(1, 0, QStringLiteral("A"));
    // PTB_SEPBEFORE adds a separator before the hosted control. After INIT the line edit belongs
    // to the toolbar and is gone from the window's layout.
    tb->ADDNORVECCONTROL(1, 5, hosted, QStringLiteral("Find:"), PTB_SEPBEFORE);
    tb->INIT();
    EXPECT_EQ(hosted->parentWidget(), tb);
    EXPECT_EQ(layout->indexOf(hosted), -1);
    // The separator gets id 4, one below the control's id 5.
    EXPECT_EQ(tb->GETCONTROL(4)->NTYPE, KIND_SEPARATOR);
    EXPECT_GT(tb->GETPROMPTWIDTH(5), 0);
    EXPECT_EQ(tb->height(), 27);

    // Deleting the toolbar undoes the hosting: host is shown again, and the line edit returns to
    // the window at layout index 1.
    delete tb;
    ASSERT_TRUE(host);
    EXPECT_FALSE(host->isHidden());
    EXPECT_EQ(hosted->parentWidget(), &window);
    EXPECT_EQ(layout->indexOf(hosted), 1);
    // Nothing of the toolbar is left watching the window.
    QResizeEvent resize(QSize(310, 130), window.size());
    // No assertion follows; the test relies on this resize completing without anything reaching
    // the deleted toolbar.
    QApplication::sendEvent(&window, &resize);
}

TEST(ToolbarWidget, OwnsAMainWindowsToolbarStrip)
{
    {
        QMainWindow main;
        QPointer<QLabel> contents = new QLabel(QStringLiteral("contents"));
        main.setCentralWidget(contents);
        auto* tb = new VOROVEVEVCLASS;
        // Given a QMainWindow, the toolbar sets ISTOOLBAR and replaces the central widget. The old
        // contents stay in the same window, below the toolbar.
        tb->INITCONTROL(&main, true);
        EXPECT_TRUE(tb->ISTOOLBAR);
        EXPECT_NE(main.centralWidget(), contents.data());
        EXPECT_EQ(tb->window(), &main);
        EXPECT_EQ(contents->window(), &main);
        tb->ADDBAND(1, 0, QStringLiteral("A"));
        tb->ADDBUTTON(1, 10, QStringLiteral("x"));
        tb->INIT();
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        EXPECT_LT(tb->mapTo(&main, QPoint(0, 0)).y(), contents->mapTo(&main, QPoint(0, 0)).y());
        // Deleting the toolbar puts the original central widget back, still alive.
        delete tb;
        ASSERT_TRUE(contents);
        EXPECT_EQ(main.centralWidget(), contents.data());
    }
    // The window going first takes the toolbar with it.
    auto* main = new QMainWindow;
    main->setCentralWidget(new QLabel(QStringLiteral("contents")));
    QPointer<VOROVEVEVCLASS> tb = new VOROVEVEVCLASS;
    tb->INITCONTROL(main, true);
    tb->INIT();
    // The toolbar is inside main, so deleting main destroys the toolbar too, and the QPointer
    // becomes null.
    delete main;
    EXPECT_TRUE(tb.isNull());
}

TEST(ToolbarWidget, ClicksHoverAndDragOff)
{
    Window w;
    w.tb->ADDBAND(1, 0, QStringLiteral("Main"));
    w.tb->ADDBUTTON(1, 10, QStringLiteral("&Go"));
    w.tb->ADDBUTTON(1, 11, QStringLiteral("Bold"), {}, PTB_TOGGLE);
    ASSERT_TRUE(w.showAndInit());
    ASSERT_TRUE(waitFor([&] { return w.tb->GETCONTROL(10)->RAREA.width() > 0; }));

    // The move comes first so the item is hovered before the press. A release after dragging to
    // the far edge gives no event.
    QTest::mouseMove(w.tb, w.centre(10));
    QTest::mousePress(w.tb, Qt::LeftButton, {}, w.centre(10));
    QTest::mouseMove(w.tb, QPoint(w.tb->width() - 5, 5));
    QTest::mouseRelease(w.tb, Qt::LeftButton, {}, QPoint(w.tb->width() - 5, 5));
    EXPECT_TRUE(w.events.empty());

    QTest::mouseMove(w.tb, w.centre(10));
    // A press and release on the same item report one event, carrying the item id and band 1.
    QTest::mouseClick(w.tb, Qt::LeftButton, {}, w.centre(10));
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0].id, 10);
    EXPECT_EQ(w.events[0].band, 1);

    QTest::mouseMove(w.tb, w.centre(11));
    QTest::mouseClick(w.tb, Qt::LeftButton, {}, w.centre(11));
    // PTB_TOGGLE flips the checked state on each click.
    EXPECT_TRUE(w.tb->GETCHECKED(11));
    QTest::mouseClick(w.tb, Qt::LeftButton, {}, w.centre(11));
    EXPECT_FALSE(w.tb->GETCHECKED(11));

    // Alt+G runs the item through its hot key.
    w.window.activateWindow();
    // "&Go" makes Alt+G its hot key. The count of 4 is one click on 10, two clicks on 11 (toggles
    // report too), then this key.
    QTest::keyClick(&w.window, Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return w.events.size() == 4; }));
    EXPECT_EQ(w.events.back().id, 10);
}

TEST(ToolbarWidget, ChangesRelayOutAndRepaintAtOnce)
{
    Window w;
    w.tb->ADDBAND(1, 0, QStringLiteral("Main"));
    w.tb->ADDBUTTON(1, 10, QStringLiteral("Caption"));
    w.tb->ADDBUTTON(1, 11, QStringLiteral("Next"));
    ASSERT_TRUE(w.showAndInit());
    // repaint() runs painting and layout synchronously before grab(), so the RAREA values read
    // afterwards are current.
    auto grabbed = [&] {
        w.tb->repaint();
        return w.tb->grab().toImage();
    };
    const QImage before = grabbed();
    const long width = w.tb->GETCONTROL(10)->RAREA.width();
    const long next = w.tb->GETCONTROL(11)->RAREA.left;

    // A longer caption widens item 10 and pushes item 11 to the right.
    w.tb->SETTEXT(10, QStringLiteral("A much longer caption"));
    grabbed();
    EXPECT_GT(w.tb->GETCONTROL(10)->RAREA.width(), width);
    EXPECT_GT(w.tb->GETCONTROL(11)->RAREA.left, next);

    // A hidden item takes no room: item 11 moves left of where it started.
    w.tb->SETVISIBLE(10, false);
    grabbed();
    EXPECT_LT(w.tb->GETCONTROL(11)->RAREA.left, next);
    w.tb->SETVISIBLE(10, true);

    const long longer = w.tb->GETCONTROL(10)->RAREA.width();
    // A larger font widens the caption again, compared with the longer-caption width.
    w.tb->SETFONT(QStringLiteral("Tahoma"), 14);
    grabbed();
    EXPECT_GT(w.tb->GETCONTROL(10)->RAREA.width(), longer);

    // After SETSTYLE(0), the pixel three in from the top-right corner changes and equals
    // GETCOLOR(7).
    w.tb->SETSTYLE(0);
    const QImage classic = grabbed();
    const QPoint probe(w.tb->width() - 3, 3);
    EXPECT_NE(before.pixelColor(probe), classic.pixelColor(probe));
    EXPECT_EQ(classic.pixelColor(probe), toQColor(w.tb->GETCOLOR(7)));
}

TEST(ToolbarWidget, BandMenuAndCustomizeDialog)
{
    Window w;
    w.tb->ADDBAND(1, 0, QStringLiteral("Standard"));
    w.tb->ADDBUTTON(1, 10, QStringLiteral("a"));
    // BAND_NOTLISTED keeps band 2 out of both the right-click list and the dialog's list.
    w.tb->ADDBAND(2, BAND_NOTLISTED, QStringLiteral("Hidden from the menu"));
    w.tb->ADDBUTTON(2, 20, QStringLiteral("b"));
    w.tb->ADDBAND(3, 0, QStringLiteral("Format"));
    w.tb->ADDBUTTON(3, 30, QStringLiteral("c"));
    ASSERT_TRUE(w.showAndInit());
    QStringList offered;
    // The hook returns this value as the chosen entry: with the list below, 2 hides Format, and 3
    // later opens Customize.
    long answer = 2;
    PopupHook hook([&](const QStringList& texts) {
        offered = texts;
        return answer;
    });
    // A right click offers the bands and never runs the item under it.
    QTest::mouseClick(w.tb, Qt::RightButton, {}, w.centre(10));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Standard"), QStringLiteral("Format"), QStringLiteral("-"),
                                    QStringLiteral("Customize")}));
    EXPECT_TRUE(w.tb->GETBAND(3)->BUSERHIDDEN);
    EXPECT_TRUE(w.events.empty());
    // Passes once band 3 is laid out empty or no recalculation is pending.
    EXPECT_TRUE(waitFor([&] { return w.tb->GETBAND(3)->RAREA.isEmpty() || !w.tb->RECALCULATE; }));

    // The dialog: the first band cannot move up, the last cannot move down; Up moves a band.
    bool checked = false;
    // The zero-delay timer fires inside the dialog's own modal loop, started by the second
    // right-click, so the dialog can be found as the active modal widget. If no dialog exists it
    // returns, and checked stays false.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("LIST1"));
        auto* up = dialog->findChild<QPushButton*>(QStringLiteral("MOVEUP"));
        auto* down = dialog->findChild<QPushButton*>(QStringLiteral("MOVEDOWN"));
        auto* hideShow = dialog->findChild<QPushButton*>(QStringLiteral("HIDESHOW"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Customize"));
        // Two rows, because the not-listed band 2 is absent.
        EXPECT_EQ(list->count(), 2);
        // The icon follows the user's choice: Format is off.
        EXPECT_FALSE(list->item(1)->data(Qt::UserRole + 1).toBool());
        list->setCurrentRow(0);
        EXPECT_FALSE(up->isEnabled());
        EXPECT_TRUE(down->isEnabled());
        list->setCurrentRow(1);
        EXPECT_TRUE(up->isEnabled());
        EXPECT_FALSE(down->isEnabled());
        hideShow->click(); // Format shown again
        EXPECT_TRUE(list->item(1)->data(Qt::UserRole + 1).toBool());
        // Moving Format up puts it at row 0, and the current row follows it.
        up->click();
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(1);
        // After the move, row 1 is Standard, so this hides Standard.
        hideShow->click(); // Standard hidden
        checked = true;
        // CLOSE ends the modal loop, which lets the right-click call return.
        dialog->findChild<QPushButton*>(QStringLiteral("CLOSE"))->click();
    });
    answer = 3;
    QTest::mouseClick(w.tb, Qt::RightButton, {}, w.centre(10));
    EXPECT_TRUE(checked);
    // BANDQ order follows the dialog: Format first.
    EXPECT_EQ(w.tb->BANDQ[0].ID, 3); // Format before Standard now
    EXPECT_FALSE(w.tb->GETBAND(3)->BUSERHIDDEN);
    EXPECT_TRUE(w.tb->GETBAND(1)->BUSERHIDDEN);
    // Shown bands are prefixed "+" and hidden ones "-", then a "-" separator and Customize, all
    // joined by "|"; band 2 is left out.
    EXPECT_EQ(customizeMenuText(w.tb->BANDQ), QStringLiteral("+Format|-Standard|-|Customize"));
    // Hidden, Standard drops out of the next layout.
    w.tb->repaint();
    // A hidden band either gives its item no positive left edge or reports itself not shown.
    EXPECT_FALSE(w.tb->GETCONTROL(10)->RAREA.left > 0 && w.tb->GETBAND(1)->shown());
}

TEST(ToolbarWidget, MenuBandOpensPopupsByClickAndAltKey)
{
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
    int opened = 0;
    QObject::connect(file->addAction(QStringLiteral("&Open")), &QAction::triggered, [&] { ++opened; });
    file->addAction(QStringLiteral("&Save"));
    QMenu* edit = main.menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("&Copy"));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* host = new QWidget;
    layout->addWidget(host);
    layout->addStretch();
    main.setCentralWidget(central);
    main.resize(500, 300);
    auto* tb = new VOROVEVEVCLASS;
    tb->INITCONTROL(host, true);
    // Builds a band from the window's menu bar. ids 100 and 101 are File and Edit; -1, -2 and -3
    // are the window buttons used by MdiWindow::press; -4 also belongs to the band.
    tb->ADDMENU(100);
    // Only the first menu band is kept, so GETBAND(200) is null.
    tb->ADDMENU(200); // a second menu band is ignored
    std::vector<long> ids;
    for (const Item& i : tb->GETBAND(100)->CONTROLQ)
        ids.push_back(i.ID);
    EXPECT_EQ(ids, (std::vector<long>{100, 101, -4, -1, -2, -3}));
    EXPECT_EQ(tb->GETBAND(200), nullptr);
    // The window's own menu bar is hidden while the band exists; it comes back once the toolbar is
    // deleted.
    EXPECT_TRUE(main.menuBar()->isHidden());
    // The entries follow the window menu's enabled and shown states.
    edit->menuAction()->setEnabled(false);
    EXPECT_FALSE(tb->GETENABLED(101));
    edit->menuAction()->setEnabled(true);
    EXPECT_TRUE(tb->GETENABLED(101));
    edit->menuAction()->setVisible(false);
    EXPECT_FALSE(tb->GETVISIBLE(101));
    edit->menuAction()->setVisible(true);
    tb->INIT();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(waitFor([&] { return tb->GETCONTROL(100)->RAREA.width() > 0; }));

    QStringList shown;
    // Returning 1 chooses the first shown entry, "&Open", which makes opened reach 1.
    PopupHook hook([&](const QStringList& texts) {
        shown = texts;
        return 1;
    });
    const Rect r = tb->GETCONTROL(100)->RAREA;
    QTest::mouseMove(tb, QPoint(int(r.left + 5), int(r.top + 5)));
    QTest::mouseClick(tb, Qt::LeftButton, {}, QPoint(int(r.left + 5), int(r.top + 5)));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("&Open"), QStringLiteral("&Save")}));
    EXPECT_TRUE(waitFor([&] { return opened == 1; }));
    // Once the chosen command has run, the band is out of tracking mode.
    EXPECT_FALSE(tb->NTRACKINGMODE);

    // Alt+E opens Edit from the hover timer.
    shown.clear();
    main.activateWindow();
    // Alt+E is sent only after the previous popup has finished closing.
    ASSERT_TRUE(waitFor([&] { return !tb->MENUISCLOSING; }));
    // "&Edit" gives Alt+E, which opens Edit, and the hook sees its single entry.
    QTest::keyClick(&main, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return shown == QStringList{QStringLiteral("&Copy")}; }));

    // The window's menu bar comes back with the toolbar gone.
    delete tb;
    EXPECT_FALSE(main.menuBar()->isHidden());
}

// A popup command runs once its popup has closed and the menu band is done with it, so a
// command that takes the toolbar away (a rebuild, the window closing) finds nothing of it in use.
TEST(ToolbarWidget, APopupCommandMayTakeTheToolbarAway)
{
    struct Case {
        const char* what;
        bool wholeWindow;
    };
    for (const Case& c : {Case{"the toolbar is rebuilt", false}, Case{"the window closes", true}}) {
        // The window is allocated with new and watched by a QPointer, so the slot can delete it
        // and the test still sees that it is gone.
        auto* main = new QMainWindow;
        QPointer<QMainWindow> window = main;
        QMenu* file = main->menuBar()->addMenu(QStringLiteral("&File"));
        QAction* close = file->addAction(QStringLiteral("&Close"));
        QPointer<VOROVEVEVCLASS> tb = addMenuBand(*main);
        int ran = 0;
        // The slot deletes the toolbar or the whole window from inside the triggered signal;
        // either way the toolbar ends up deleted.
        QObject::connect(close, &QAction::triggered, [&] {
            ++ran;
            if (c.wholeWindow)
                delete window.data();
            else
                delete tb.data();
        });
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        ASSERT_TRUE(waitFor([&] { return tb->GETCONTROL(100)->RAREA.width() > 0; }));
        PopupHook hook([](const QStringList&) { return 1; });
        const Rect r = tb->GETCONTROL(100)->RAREA;
        QTest::mouseMove(tb, QPoint(int(r.left + 5), int(r.top + 5)));
        QTest::mouseClick(tb, Qt::LeftButton, {}, QPoint(int(r.left + 5), int(r.top + 5)));
        // The wait passes only when the command has run and the toolbar is gone, for both cases.
        EXPECT_TRUE(waitFor([&] { return ran == 1 && !tb; })) << c.what;
        // Flushes deferred work, so a second run or a late touch of the deleted toolbar would show
        // before ran is checked again.
        QApplication::processEvents();
        EXPECT_EQ(ran, 1) << c.what;
        // The window is usually gone already; in that case data() is null and the delete does
        // nothing.
        delete window.data();
    }
}

// The real popup: QMenu's own loop, keys sent to the popup Qt shows. The chosen entry runs once,
// after the popup has closed and the menu band has left menu mode, whatever it takes away.
TEST(ToolbarWidget, AnEntryChosenInTheRealPopupRunsOnceAfterItCloses)
{
    struct Case {
        const char* what;
        int takesAway; // 0 nothing, 1 the toolbar, 2 the window
        bool check;
        bool inSubmenu;
    };
    const Case cases[] = {
        {"a command", 0, false, false},
        {"a check entry", 0, true, false},
        {"a submenu's command", 0, false, true},
        {"a command that takes the toolbar away", 1, false, false},
        {"a command that closes the window", 2, false, false},
    };
    for (const Case& c : cases) {
        // The watchdog bounds each case at 60 seconds, so a popup stuck in its own loop fails
        // under the case's name instead of hanging.
        testsupport::Watchdog watchdog(std::chrono::seconds(60), c.what);
        auto* main = new QMainWindow;
        QPointer<QMainWindow> window = main;
        QMenu* file = main->menuBar()->addMenu(QStringLiteral("&File"));
        // holder is the submenu "&More" or the File menu itself; the entry under test goes into
        // holder.
        QMenu* holder = c.inSubmenu ? file->addMenu(QStringLiteral("&More")) : file;
        QAction* entry = holder->addAction(QStringLiteral("&Close"));
        entry->setCheckable(c.check);
        // In the submenu case File holds More, then Other, so Down selects More and Right opens
        // it. Otherwise Down selects Close.
        file->addAction(QStringLiteral("&Other"));
        QPointer<VOROVEVEVCLASS> tb = addMenuBand(*main);
        int ran = 0, menuSaw = 0, barSaw = 0;
        bool afterwards = true;
        // menuSaw and barSaw count the entry arriving through QMenu::triggered and
        // QMenuBar::triggered, the normal Qt signal path.
        QObject::connect(holder, &QMenu::triggered, [&](QAction* a) { menuSaw += a == entry; });
        QObject::connect(main->menuBar(), &QMenuBar::triggered, [&](QAction* a) { barSaw += a == entry; });
        QObject::connect(entry, &QAction::triggered, [&] {
            ++ran;
            // Each condition must hold when the command runs: no popup active, toolbar alive, out
            // of tracking mode, no open menu, and OPENMENUID zero.
            afterwards = afterwards && !QApplication::activePopupWidget() && tb && !tb->NTRACKINGMODE &&
                         !tb->HASOPENMENU && !tb->OPENMENUID;
            if (c.takesAway == 1)
                delete tb.data();
            else if (c.takesAway == 2)
                delete window.data();
        });
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        ASSERT_TRUE(waitFor([&] { return tb->GETCONTROL(100)->RAREA.width() > 0; }));
        // Down and Return (and Right into the submenu) reach the popup as soon as it is shown.
        QTimer keys;
        QStringList route;
        keys.setInterval(5);
        QObject::connect(&keys, &QTimer::timeout, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup)
                return;
            if (popup == file && !route.contains(QStringLiteral("file"))) {
                route << QStringLiteral("file");
                QTest::keyClick(popup, Qt::Key_Down);
                QTest::keyClick(popup, c.inSubmenu ? Qt::Key_Right : Qt::Key_Return);
            } else if (popup == holder && popup != file && !route.contains(QStringLiteral("sub"))) {
                route << QStringLiteral("sub");
                QTest::keyClick(popup, Qt::Key_Down);
                QTest::keyClick(popup, Qt::Key_Return);
            }
        });
        keys.start();
        const Rect r = tb->GETCONTROL(100)->RAREA;
        QTest::mouseMove(tb, QPoint(int(r.left + 5), int(r.top + 5)));
        QTest::mouseClick(tb, Qt::LeftButton, {}, QPoint(int(r.left + 5), int(r.top + 5)));
        EXPECT_TRUE(waitFor([&] { return ran == 1; })) << c.what;
        // Stopped before processEvents, so no further keys reach a popup that opens later.
        keys.stop();
        QApplication::processEvents();
        EXPECT_EQ(ran, 1) << c.what;
        EXPECT_TRUE(afterwards) << c.what;
        if (c.takesAway == 0) {
            EXPECT_EQ(menuSaw, 1) << c.what;
            EXPECT_EQ(barSaw, 1) << c.what;
            // A check entry is toggled exactly once, so its checked state equals c.check.
            EXPECT_EQ(entry->isChecked(), c.check) << c.what;
            // Neither the menu nor the entry is left with its signals blocked.
            EXPECT_FALSE(file->signalsBlocked()) << c.what;
            EXPECT_FALSE(entry->signalsBlocked()) << c.what;
        }
        // The toolbar is null exactly in the cases that take something away.
        EXPECT_EQ(c.takesAway != 0, tb.isNull()) << c.what;
        delete window.data();
    }
}

TEST(ToolbarWidget, RightKeyInAnOpenPopupMovesToTheNextTitle)
{
    QMainWindow main;
    QMenu* file = main.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"));
    QMenu* edit = main.menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("&Copy"));
    auto* tb = addMenuBand(main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(waitFor([&] { return tb->GETCONTROL(101)->RAREA.width() > 0; }));

    bool editOpened = false;
    // Records that Edit opened, then closes it on the next event-loop pass so the test can finish.
    QObject::connect(edit, &QMenu::aboutToShow, [&] {
        editOpened = true;
        QTimer::singleShot(0, edit, [edit] { edit->close(); });
    });
    // Fifty milliseconds after File shows, Right is sent to the File popup, which moves to the
    // next title.
    QObject::connect(file, &QMenu::aboutToShow, [file] {
        QTimer::singleShot(50, file, [file] { QTest::keyClick(file, Qt::Key_Right); });
    });
    const Rect r = tb->GETCONTROL(100)->RAREA;
    QTest::mouseMove(tb, QPoint(int(r.left + 5), int(r.top + 5)));
    QTest::mouseClick(tb, Qt::LeftButton, {}, QPoint(int(r.left + 5), int(r.top + 5)));
    EXPECT_TRUE(waitFor([&] { return editOpened; }));
    // Once Edit has closed, the band reports no open menu.
    EXPECT_TRUE(waitFor([&] { return !tb->HASOPENMENU; }));
}

// A main window whose menu band stands over an MDI area, with one child, made first.
struct MdiWindow {
    QMainWindow main;
    // Once set as the central widget's child, the area, host and toolbar all belong to main's
    // widget tree.
    QMdiArea* area = new QMdiArea;
    QPointer<QMdiSubWindow> first;
    VOROVEVEVCLASS* tb = new VOROVEVEVCLASS;
    MdiWindow()
    {
        main.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Open\tCtrl+O"));
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        auto* host = new QWidget;
        layout->addWidget(host);
        layout->addWidget(area, 1);
        main.setCentralWidget(central);
        main.resize(500, 300);
        // The first child is added before the toolbar is bound, hence "made first".
        first = area->addSubWindow(new QLabel(QStringLiteral("first")));
        tb->INITCONTROL(host, true);
        tb->ADDMENU(100);
        tb->INIT();
    }
    // Clicks one of the band's window buttons (-1 minimise, -2 restore, -3 close) as the user
    // does, once it is laid out and no menu is closing.
    bool press(long button)
    {
        // waitFor returns false on timeout; press passes that on so the caller's ASSERT fails
        // instead of clicking an unlaid button.
        if (!waitFor([&] { return tb->GETCONTROL(button)->RAREA.width() > 0 && !tb->MENUISCLOSING; }))
            return false;
        const Rect r = tb->GETCONTROL(button)->RAREA;
        // Four pixels inside the button, in toolbar coordinates.
        const QPoint p(int(r.left + 4), int(r.top + 4));
        QTest::mouseMove(tb, p);
        QTest::mouseClick(tb, Qt::LeftButton, {}, p);
        return true;
    }
};

TEST(ToolbarWidget, WindowButtonsOfAMaximisedChildAndThePopupsLook)
{
    MdiWindow w;
    VOROVEVEVCLASS* tb = w.tb;
    QPointer<QMdiSubWindow>& child = w.first;
    w.main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.main));
    // Shown normally, the child gives no window buttons; they appear only after it is maximised.
    child->showNormal();
    tb->repaint();
    EXPECT_FALSE(tb->BMDIVISIBLE);
    child->showMaximized();
    EXPECT_TRUE(waitFor([&] { return tb->BMDIVISIBLE; }));

    // The popups take the look the styler gives them only while a menu style is set.
    int styled = 0;
    // The styler counts its calls. A PopupHook returning 0 keeps the popups from running while
    // they are counted.
    VOROVEVEVCLASS::setPopupStyler([&](QMenu&, const VOROVEVEVCLASS&) { ++styled; });
    testsupport::OnScopeExit noStyler([] { VOROVEVEVCLASS::setPopupStyler({}); });
    PopupHook hook([](const QStringList&) { return 0; });
    tb->OPENMENU(100);
    EXPECT_EQ(styled, 0);
    tb->SETMENUSTYLE(2);
    // Cleared by hand instead of waiting, as the popup test does, so the second OPENMENU follows
    // the first at once.
    tb->MENUISCLOSING = false;
    tb->OPENMENU(100);
    EXPECT_EQ(styled, 1);
    // The File menu has one tab entry, "&Open\tCtrl+O", so the column is the width of "Ctrl+O"
    // plus 10.
    EXPECT_EQ(tb->CALCULATEMENUHOTKEYX(*tb->menuAction(100)->menu()),
              tb->measurer().textWidth(QStringLiteral("Ctrl+O")) + 10);

    // The close button closes the maximised child.
    ASSERT_TRUE(w.press(-3));
    EXPECT_TRUE(waitFor([&] { return !child || child->isHidden(); }));

    // ISCLOSING turns true only once the main window is closing.
    EXPECT_FALSE(tb->ISCLOSING());
    w.main.close();
    EXPECT_TRUE(tb->ISCLOSING());
}

// Two real children: the menu band's window buttons show for the active child and act on it,
// whichever child was made first.
TEST(ToolbarWidget, WindowButtonsFollowTheActiveChild)
{
    MdiWindow w;
    QMdiArea* area = w.area;
    VOROVEVEVCLASS* tb = w.tb;
    QPointer<QMdiSubWindow>& first = w.first;
    w.main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.main));
    first->showNormal();

    struct Case {
        long button;
        const char* what;
        std::function<bool(QMdiSubWindow*)> done;
    };
    // Each case pairs a window button with the state it leaves the child in. Closing accepts a
    // deleted or hidden child.
    const Case cases[] = {
        {-1, "minimise", [](QMdiSubWindow* c) { return c && c->isMinimized(); }},
        {-2, "restore", [](QMdiSubWindow* c) { return c && !c->isMaximized() && !c->isMinimized(); }},
        {-3, "close", [](QMdiSubWindow* c) { return !c || c->isHidden(); }},
    };
    for (const Case& c : cases) {
        // A fresh second child is made active and maximised for each case, so every button acts on
        // a child other than the first.
        QPointer<QMdiSubWindow> second = area->addSubWindow(new QLabel(QStringLiteral("second")));
        second->show();
        area->setActiveSubWindow(second);
        second->showMaximized();
        EXPECT_TRUE(waitFor([&] { return tb->BMDIVISIBLE; })) << c.what;
        ASSERT_TRUE(w.press(c.button)) << c.what;
        EXPECT_TRUE(waitFor([&] { return c.done(second); })) << c.what;
        // The first child, made first, is untouched whatever the button does.
        EXPECT_TRUE(first && first->isVisible() && !first->isMinimized()) << c.what;
        // The buttons stand for the child now on top (the first, once the second is closed),
        // shown only while it is maximised.
        QMdiSubWindow* top = area->currentSubWindow();
        // The buttons are visible exactly while the top child is maximised; after restore or
        // minimise they hide.
        EXPECT_TRUE(waitFor([&] { return tb->BMDIVISIBLE == (top && top->isMaximized()); })) << c.what;
        // After close the first child is on top; otherwise the second still is.
        EXPECT_EQ(top == second, c.button != -3) << c.what;
        // Removes the second child so the next case starts with only the first.
        if (second) {
            area->removeSubWindow(second);
            delete second;
        }
    }
}

TEST(ToolbarWidget, ComboAndEntryReportTheirEvents)
{
    Window w;
    w.tb->ADDBAND(1, 0, QStringLiteral("Find"));
    w.tb->ADDCOMBO(1, 40, {}, QStringLiteral("Go to:"));
    for (int i = 1; i <= 30; ++i)
        w.tb->ADDCOMBOITEM(40, QStringLiteral("row %1").arg(i), 1000 + i);
    w.tb->SETMAXCOMBOITEMS(40, 8);
    w.tb->ADDENTRY(1, 41, QStringLiteral("start"), QStringLiteral("Find:"));
    ASSERT_TRUE(w.showAndInit());
    auto* combo = w.tb->findChild<QComboBox*>();
    // Direct children only, so a line edit inside the combo box is not picked up in place of the
    // entry.
    auto* entry = w.tb->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(combo && entry);
    EXPECT_EQ(combo->maxVisibleItems(), 8);
    EXPECT_EQ(w.tb->GETTEXT(41), QStringLiteral("start"));
    // 100 + the measured prompt + padding, unless a width is fixed.
    const FontMeasurer m = w.tb->measurer();
    // Worked width: 100 for the field, plus the measured "Find:", plus 3 and 6 of padding.
    EXPECT_EQ(w.tb->GETCONTROL(41)->RAREA.width(), 100 + m.textWidth(QStringLiteral("Find:")) + 3 + 6);

    // Row 2 is the third row, whose value is 1003; a combo choice reports as event 1.
    combo->activated(2);
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0].event, 1);
    EXPECT_EQ(w.events[0].value, 1003);

    w.window.activateWindow();
    entry->setFocus();
    ASSERT_TRUE(waitFor([&] { return entry->hasFocus(); }));
    entry->selectAll();
    // Each typed character reports once as event 2, so "ab" gives two.
    QTest::keyClicks(entry, QStringLiteral("ab"));
    ASSERT_EQ(w.events.size(), 3u);
    EXPECT_EQ(w.events[1].event, 2);
    EXPECT_EQ(w.events[2].event, 2);
    // Losing focus reports event 1 for item 41, and the item now holds "ab".
    w.below->setFocus();
    EXPECT_TRUE(waitFor([&] { return w.events.size() == 4; }));
    EXPECT_EQ(w.events[3].event, 1);
    EXPECT_EQ(w.events[3].id, 41);
    EXPECT_EQ(w.tb->GETTEXT(41), QStringLiteral("ab"));

    // The item's enabled state passes to the QLineEdit; hiding band 1 hides the combo.
    w.tb->SETENABLED(41, false);
    EXPECT_FALSE(entry->isEnabled());
    w.tb->SETBANDVISIBLE(1, false);
    EXPECT_TRUE(combo->isHidden());
}

TEST(ToolbarWidget, MirroredButtonFollowsTheWindowButton)
{
    Window w;
    auto* save = new QPushButton(QStringLiteral("Save"), &w.window);
    save->setToolTip(QStringLiteral("Save the record"));
    w.tb->ADDBAND(1, 0, QStringLiteral("A"));
    // The flags have the toolbar mirror the button's text, icon, tooltip, enabled state and
    // visibility.
    w.tb->ADDMIMICBUTTON(1, 60, save, PTB_MIMICTEXT | PTB_MIMICICON | PTB_MIMICTOOLTIP | PTB_MIMICENABLE | PTB_MIMICSHOW);
    ASSERT_TRUE(w.showAndInit());
    EXPECT_EQ(w.tb->GETTEXT(60), QStringLiteral("Save"));
    EXPECT_EQ(w.tb->GETTOOLTIP(60), QStringLiteral("Save the record"));
    save->setEnabled(false);
    EXPECT_TRUE(waitFor([&] { return !w.tb->GETENABLED(60); }));
    save->setEnabled(true);
    EXPECT_TRUE(waitFor([&] { return w.tb->GETENABLED(60); }));
    save->hide();
    EXPECT_TRUE(waitFor([&] { return !w.tb->GETVISIBLE(60); }));
    save->show();
    save->setText(QStringLiteral("Store"));
    EXPECT_TRUE(waitFor([&] { return w.tb->GETTEXT(60) == QStringLiteral("Store"); }));
    // The button's icon name is the program's "iconName" property.
    save->setProperty("iconName", QStringLiteral("Save.ico"));
    // The icon is read from the dynamic "iconName" property and ends up in SZICON.
    EXPECT_TRUE(waitFor([&] { return w.tb->GETCONTROL(60)->SZICON == QStringLiteral("Save.ico"); }));
    // The button is deleted first; the repaint must still find item 60 usable.
    delete save;
    w.tb->repaint(); // the item outlives its button
}

// Binding a toolbar checks its style and menu style against the desktop again; captions are
// as wide as they are drawn (the "&" of a mnemonic takes no room); combo lists have rows 7
// pixels lower than the field, 15 on a band of full height.
TEST(ToolbarWidget, BindingCaptionsAndComboRows)
{
    // A palette size of 256 makes binding drop styles 2, so STYLE and MENUSTYLE change when the
    // Window binds the toolbar.
    setDesktopPaletteSizeHook([] { return 256L; }); // no gradients on this desktop
    testsupport::OnScopeExit colours([] { setDesktopPaletteSizeHook({}); });
    auto* toolbar = new VOROVEVEVCLASS;
    toolbar->STYLE = 2;
    toolbar->MENUSTYLE = 2;
    Window w(toolbar);
    EXPECT_NE(w.tb->STYLE, 2);
    EXPECT_NE(w.tb->MENUSTYLE, 2);

    w.tb->ADDBAND(1, 0, QStringLiteral("A"));
    w.tb->ADDBUTTON(1, 10, QStringLiteral("&File"));
    w.tb->ADDBUTTON(1, 11, QStringLiteral("File"));
    w.tb->ADDBUTTON(1, 12, QStringLiteral("A&&B"));
    w.tb->ADDBUTTON(1, 13, QStringLiteral("A&B"));
    w.tb->ADDCOMBO(1, 40, {});
    for (int i = 1; i <= 30; ++i)
        w.tb->ADDCOMBOITEM(40, QStringLiteral("red %1").arg(i), i);
    w.tb->SETMAXCOMBOITEMS(40, 8);
    ASSERT_TRUE(w.showAndInit());
    ASSERT_TRUE(waitFor([&] { return w.tb->GETCONTROL(10)->RAREA.width() > 0; }));
    // "&File" measures the same as "File", because the mnemonic "&" is not drawn.
    EXPECT_EQ(w.tb->GETCONTROL(10)->RAREA.width(), w.tb->GETCONTROL(11)->RAREA.width());
    // "A&&B" draws one "&" that "A&B" does not, so the two widths differ by what textWidth gives
    // for "&&".
    EXPECT_EQ(w.tb->GETCONTROL(12)->RAREA.width(), w.tb->GETCONTROL(13)->RAREA.width() +
                                                       w.tb->measurer().textWidth(QStringLiteral("&&")));

    auto* combo = w.tb->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    QWidget* list = combo->view()->window();
    EXPECT_TRUE(waitFor([&] { return list->isVisible(); }));
    // Rows are 15 pixels high, and eight rows plus 1 give the list height, following
    // SETMAXCOMBOITEMS.
    EXPECT_EQ(combo->view()->visualRect(combo->model()->index(1, 0)).height(), 15);
    EXPECT_EQ(list->height(), 8 * 15 + 1);
    combo->hidePopup();

    // On a band lower than a full field the rows are 7 pixels lower than the field.
    w.tb->SETFIXEDHEIGHT(1, 18);
    w.tb->REFRESH(true);
    ASSERT_TRUE(waitFor([&] { return combo->height() < 22; })) << combo->height();
    combo->showPopup();
    EXPECT_TRUE(waitFor([&] { return list->isVisible(); }));
    EXPECT_EQ(combo->view()->visualRect(combo->model()->index(1, 0)).height(), combo->height() - 7);
    combo->hidePopup();
}

TEST(ToolbarFacade, UnboundAndFromAnotherThread)
{
    VOROVEVEVGLOBALCLASS facade;
    // Unbound, the facade ignores the set; GETTEXT gives an empty string and GETENABLED false.
    facade.SETTEXT(10, QStringLiteral("x"));
    EXPECT_EQ(facade.GETTEXT(10), QString());
    EXPECT_FALSE(facade.GETENABLED(10));

    Window w;
    w.tb->ADDBAND(1, 0, QStringLiteral("A"));
    w.tb->ADDBUTTON(1, 10, QStringLiteral("x"));
    ASSERT_TRUE(w.showAndInit());
    facade.INIT(w.tb);
    // Calls from the worker thread reach the toolbar later, which is why the checks after join use
    // waitFor.
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            facade.SETENABLED(10, i % 2 == 1);
        facade.SETTEXT(10, QStringLiteral("one"));
        facade.SETTEXT(10, QStringLiteral("two"));
        facade.SETBANDVISIBLE(1, false);
    });
    worker.join();
    EXPECT_TRUE(waitFor([&] { return !w.tb->GETBANDVISIBLE(1); }));
    // The final loop pass is i = 99, which is odd, so the last call enabled item 10.
    EXPECT_TRUE(w.tb->GETENABLED(10)); // the last call was "enabled"
    EXPECT_EQ(facade.GETTEXT(10), QStringLiteral("two"));

    // A toolbar that goes unbinds itself.
    delete w.tb.data();
    EXPECT_FALSE(facade.bound());
    facade.SETENABLED(10, false);
    QCoreApplication::processEvents();
}

TEST(ToolbarFacade, BoundButtonsOfSeveralWindows)
{
    SaveBar w;
    ASSERT_TRUE(w.showAndInit());
    VOROVEVEVGLOBALCLASS facade;
    facade.INIT(w.tb);

    QWidget first, second, third;
    auto* saveFirst = new QPushButton(QStringLiteral("Save"), &first);
    auto* saveSecond = new QPushButton(QStringLiteral("Save"), &second);
    auto* saveAlways = new QPushButton(QStringLiteral("Save"), &third);
    int clicks[3] = {0, 0, 0};
    QObject::connect(saveFirst, &QPushButton::clicked, [&] { ++clicks[0]; });
    QObject::connect(saveSecond, &QPushButton::clicked, [&] { ++clicks[1]; });
    QObject::connect(saveAlways, &QPushButton::clicked, [&] { ++clicks[2]; });
    QWidget* active = &second;
    // The hook decides which window counts as active; active starts as second.
    VOROVEVEVGLOBALCLASS::setActiveContextHook([&] { return active; });
    testsupport::OnScopeExit reset([] { VOROVEVEVGLOBALCLASS::setActiveContextHook({}); });

    VOROVEVEVMIMICPARENT p1, p2, p3;
    p1.INIT(&facade);
    p2.INIT(&facade);
    p3.INIT(&facade);
    p1.ADDMIMIC(10, saveFirst, 0);
    p2.ADDMIMIC(10, saveSecond, 0);
    // saveAlways is bound in mode 1; the other two are bound in mode 0.
    p3.ADDMIMIC(10, saveAlways, 1);
    EXPECT_EQ(facade.bindingCount(), 3u);

    // The active window's button is pressed; mode 1 only when no active-window binding exists.
    w.tb->EXECUTECONTROL(10);
    EXPECT_TRUE(waitFor([&] { return clicks[1] == 1; }));
    // With no active window there is no mode-0 match, so the mode-1 binding's button is pressed.
    active = nullptr;
    w.tb->EXECUTECONTROL(10);
    EXPECT_TRUE(waitFor([&] { return clicks[2] == 1; }));
    EXPECT_EQ(clicks[0], 0);

    // An inactive window's button: mode 0 leaves the item alone, mode 1 follows.
    active = &second;
    // first is inactive and bound in mode 0, so disabling its button leaves item 10 enabled.
    saveFirst->setEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.tb->GETENABLED(10));
    saveAlways->setEnabled(false);
    EXPECT_TRUE(waitFor([&] { return !w.tb->GETENABLED(10); }));
    saveAlways->setEnabled(true);
    EXPECT_TRUE(waitFor([&] { return w.tb->GETENABLED(10); }));

    // Closing a window disables its items; killing twice, or focusing afterwards, is harmless.
    p2.KILL();
    EXPECT_TRUE(waitFor([&] { return !w.tb->GETENABLED(10); }));
    EXPECT_EQ(p2.count(), 0u);
    p2.TAKEFOCUS(true);
    p2.KILL();
    EXPECT_EQ(facade.bindingCount(), 2u);
    // Deleting a bound button removes its binding, from 2 to 1.
    delete saveFirst; // a destroyed button takes its binding with it
    EXPECT_EQ(facade.bindingCount(), 1u);
}

// Real MDI children of one window: mode-0 bindings follow the active child.
TEST(ToolbarFacade, BindingsFollowTheActiveMdiChild)
{
    SaveBar w;
    ASSERT_TRUE(w.showAndInit());
    VOROVEVEVGLOBALCLASS facade;
    facade.INIT(w.tb);

    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(600, 400);
    QPushButton* saves[2];
    QMdiSubWindow* children[2];
    int clicks[2] = {0, 0};
    VOROVEVEVMIMICPARENT parents[2];
    for (int i = 0; i < 2; ++i) {
        auto* form = new QWidget;
        saves[i] = new QPushButton(QStringLiteral("Save"), form);
        // i is captured by value, so each slot counts its own child even after the loop ends.
        QObject::connect(saves[i], &QPushButton::clicked, [&clicks, i] { ++clicks[i]; });
        children[i] = area->addSubWindow(form);
        parents[i].INIT(&facade);
        parents[i].ADDMIMIC(10, saves[i], 0);
    }
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // Child 1 is activated first, then child 0, and each run presses only the active child's Save.
    for (int active : {1, 0}) {
        area->setActiveSubWindow(children[active]);
        ASSERT_TRUE(waitFor([&] { return area->activeSubWindow() == children[active]; }));
        const int before = clicks[active];
        w.tb->EXECUTECONTROL(10);
        EXPECT_TRUE(waitFor([&] { return clicks[active] == before + 1; })) << active;
        // On the second pass child 1 already has its click from the first pass, hence 1.
        EXPECT_EQ(clicks[1 - active], active == 1 ? 0 : 1) << active;
    }
    // Child 0 is active: the inactive child's Save leaves the item alone, the active one's moves it.
    saves[1]->setEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.tb->GETENABLED(10));
    saves[0]->setEnabled(false);
    EXPECT_TRUE(waitFor([&] { return !w.tb->GETENABLED(10); }));
    saves[0]->setEnabled(true);
    EXPECT_TRUE(waitFor([&] { return w.tb->GETENABLED(10); }));
    // Each binding is killed before the parents and the main window are destroyed.
    for (auto& p : parents)
        p.KILL();
}

TEST(ToolbarWidget, FieldsAndHostedControlsGetTheirFrames)
{
    {
        // Without themes the toolbar draws a grey frame one pixel inside a hosted control.
        Window w;
        auto* label = new QLabel(QStringLiteral("hosted"), &w.window);
        label->resize(80, 20);
        // With no theme service set, the toolbar draws its own grey frame.
        w.tb->SETPXP(nullptr);
        w.tb->ADDBAND(1, 0, QStringLiteral("Main"));
        w.tb->ADDNORVECCONTROL(1, 50, label);
        ASSERT_TRUE(w.showAndInit());
        const QImage image = label->grab().toImage();
        // The grey 136 sits one pixel in, at x=1; x=0 is not that grey.
        EXPECT_EQ(image.pixelColor(1, image.height() / 2), QColor(136, 136, 136));
        EXPECT_NE(image.pixelColor(0, image.height() / 2), QColor(136, 136, 136));
    }
    // With themes, a style-2 entry field's frame is lit while it has the focus.
    pxp::ScopedThemeLoader loader(pxp::loadThemeRenderer);
    PXPGLOBALCLASS service;
    ASSERT_TRUE(service.ISTHEMEACTIVE());
    Window w;
    w.tb->SETPXP(&service);
    w.tb->SETSTYLE(2);
    w.tb->ADDBAND(1, 0, QStringLiteral("Find"));
    w.tb->ADDENTRY(1, 41, QStringLiteral("start"));
    ASSERT_TRUE(w.showAndInit());
    auto* entry = w.tb->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(entry, nullptr);
    // Colour 39 is the frame's lit edge while focused; without focus the edge is white.
    const QColor lit = toQColor(COLORREF(w.tb->GETCOLOR(39)));
    auto edge = [entry] { return entry->grab().toImage().pixelColor(0, entry->height() / 2); };
    w.window.activateWindow();
    entry->setFocus();
    ASSERT_TRUE(waitFor([&] { return entry->hasFocus(); }));
    EXPECT_TRUE(waitFor([&] { return edge() == lit; }));
    w.below->setFocus();
    EXPECT_TRUE(waitFor([&] { return edge() == QColor(Qt::white); }));
}

// A timer of the program deleting the toolbar while its menu band's popup is open: the popup
// closes with its toolbar, and the window's own menu bar, back in its place, runs its entries
// from the keyboard.
TEST(ToolbarWidget, AnOpenPopupClosesWithItsToolbar)
{
    testsupport::Watchdog watchdog(std::chrono::seconds(60), "a popup left open by its toolbar");
    auto* main = new QMainWindow;
    QPointer<QMainWindow> window = main;
    QMenu* file = main->menuBar()->addMenu(QStringLiteral("&File"));
    QAction* entry = file->addAction(QStringLiteral("&Close"));
    int ran = 0;
    QObject::connect(entry, &QAction::triggered, [&] { ++ran; });
    QPointer<VOROVEVEVCLASS> tb = addMenuBand(*main);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    ASSERT_TRUE(waitFor([&] { return tb->GETCONTROL(100)->RAREA.width() > 0; }));
    QTimer timer;
    timer.setInterval(5);
    // The timer deletes the toolbar once the File popup is active. This can happen inside
    // mousePress's nested loop, which is why the release is sent only if the toolbar still exists.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tb && QApplication::activePopupWidget() == file)
            delete tb.data();
    });
    timer.start();
    const Rect r = tb->GETCONTROL(100)->RAREA;
    const QPoint at(int(r.left + 5), int(r.top + 5));
    QTest::mouseMove(tb, at);
    QTest::mousePress(tb, Qt::LeftButton, {}, at);
    if (tb)
        QTest::mouseRelease(tb, Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitFor([&] { return !tb; }));
    timer.stop();
    // Without the toolbar the popup must close by itself, and no entry may run.
    EXPECT_TRUE(waitFor([&] { return !QApplication::activePopupWidget(); })) << "the popup stays open without its toolbar";
    EXPECT_EQ(ran, 0);

    // The window's menu bar is back, and setActiveAction opens File through Qt's own menu bar.
    ASSERT_TRUE(main->menuBar()->isVisible());
    main->menuBar()->setActiveAction(file->menuAction());
    ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() == file; }));
    QTest::keyClick(file, Qt::Key_Down);
    QTest::keyClick(file, Qt::Key_Return);
    // Down and Return in the menu bar's popup run the entry once.
    EXPECT_TRUE(waitFor([&] { return ran == 1; }));
    delete window.data();
}
