// Every place the chrome calls out to the program's code (a signal, a virtual, a hook) with a
// handler that deletes what called it: its object, its window, its manager or a sibling. Each
// site is driven by real input through Qt's event handling (a click or key on the widget), and
// afterwards what is left goes on working and what went is gone.
#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSessionManager>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "chrome/AlertKeys.h"
#include "chrome/ChromeGlobals.h"
#include "chrome/MenuManager.h"
#include "chrome/Menus.h"
#include "chrome/OutlookBar.h"
#include "chrome/OutlookBarWidget.h"
#include "chrome/ResizeWidgets.h"
#include "chrome/TaskPanel.h"
#include "chrome/TaskPanelView.h"
#include "chrome/Toolbar.h"
#include "chrome/TooltipControl.h"
#include "chrome/WindowExtender.h"
#include "chrome/WndProc.h"
#include "controls/CalendarControl.h"
#include "controls/GanttEvents.h"
#include "controls/GanttView.h"
#include "controls/RibbonBar.h"
#include "controls/TrayIcon.h"
#include "runtime/BrowseLocatorView.h"
#include "runtime/WindowManager.h"
#include "tests/chrome/ToolbarWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenOpen.h"
#include "tests/support/WindowPartsFakes.h"

namespace {

enum class Goes { Object, Window, Manager, Sibling, Nothing };

const char* nameOf(Goes goes)
{
    switch (goes) {
    case Goes::Object: return "its object";
    case Goes::Window: return "its window";
    case Goes::Manager: return "its manager";
    case Goes::Sibling: return "a sibling";
    case Goes::Nothing: return "nothing";
    }
    return "";
}

using testsupport::whenOpen;

QWidget* openPopup() { return QApplication::activePopupWidget(); }
QWidget* openModal() { return QApplication::activeModalWidget(); }

// Deleted later objects go, and nothing is left queued for the next case.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- the Qt toolbar --------------------------------------------------------------------------

struct DropButton : CFCTBRBUTTON {
    std::function<void(QMenu&)> onDrop;
    int commands = 0;
    void ONDROPDOWN(QMenu& menu) override { onDrop(menu); }
    void ONCOMMAND() override { ++commands; }
};

// A window with a toolbar on it, both on the heap for a handler to delete; what is left goes
// with this.
struct OnWindow {
    QPointer<QWidget> window = new QWidget;
    QPointer<CFCTOOLBAR> toolbar = new CFCTOOLBAR;
    CFCCOMMANDCNT counter;
    OnWindow()
    {
        window->resize(400, 80);
        counter.INIT(16000);
        toolbar->SETCOMMANDCNT(counter);
        toolbar->CREATETOOLBAR(window);
    }
    ~OnWindow()
    {
        delete toolbar.data();
        delete window.data();
    }
};

// A real click on a drop-down button (the whole button, or the arrow of a split one) whose
// ONDROPDOWN deletes the button, the toolbar or the window; or, with `entry`, a click on the
// entry ONDROPDOWN put in the menu, whose command deletes the button.
void toolbarDropDown(Goes goes, bool whole, bool entry)
{
    OnWindow on;
    QPointer<QWidget>& window = on.window;
    QPointer<CFCTOOLBAR>& toolbar = on.toolbar;
    DropButton first;
    first.onDrop = [](QMenu&) {};
    auto middle = std::make_unique<DropButton>();
    int ran = 0;
    const auto act = [&] {
        ++ran;
        switch (goes) {
        case Goes::Object: middle.reset(); break;
        case Goes::Window: delete window.data(); break;
        case Goes::Manager: delete toolbar.data(); break;
        case Goes::Sibling: break;
        case Goes::Nothing: break;
        }
    };
    middle->onDrop = [&](QMenu& menu) {
        if (!entry)
            return act();
        menu.clear();
        QObject::connect(menu.addAction(QStringLiteral("Briši")), &QAction::triggered, act);
    };
    toolbar->ADDBUTTON(first, QStringLiteral("Prvi"));
    const long id = whole ? toolbar->ADDWHOLEDROPDOWNBUTTON(*middle, QStringLiteral("Srednji"))
                          : toolbar->ADDDROPDOWNBUTTON(*middle, QStringLiteral("Srednji"));
    window->show();
    const QPointer<QToolButton> tool = toolbar->toolOf(id);
    WAIT_TRUE(tool && tool->isVisible() && !tool->rect().isEmpty());
    // The entry is clicked in the menu; a menu that opens on what its ONDROPDOWN deleted is
    // closed (and the case fails on what is left).
    const QPointer<QTimer> watch = whenOpen(openPopup, [entry](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        if (entry && menu && !menu->actions().isEmpty())
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().value(0)).center());
        else
            popup->close();
    });
    QTest::mouseClick(tool, Qt::LeftButton, {}, whole ? tool->rect().center() : QPoint(tool->width() - 3, tool->height() / 2));
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(bool(window), goes != Goes::Window);
    EXPECT_EQ(bool(toolbar), goes != Goes::Manager);
    if (toolbar && window) {
        EXPECT_EQ(toolbar->BUTTONCOUNT(), goes == Goes::Object ? 1 : 2);
        QTest::mouseClick(toolbar->toolOf(first.BUTTONID), Qt::LeftButton);
        WAIT_EQ(first.commands, 1);
    } else {
        EXPECT_EQ(first.TOOLBAR, toolbar.data());
    }
    delete watch.data();
}

// The program checks a check button between two others; a handler of its action's toggling
// (the action is anyone's to connect to) deletes the toolbar or the window while the buttons are
// laid out afresh.
void toolbarChecked(Goes goes)
{
    OnWindow on;
    DropButton first, check, last;
    on.toolbar->ADDBUTTON(first, QStringLiteral("Prvi"));
    const long id = on.toolbar->ADDCHECKBUTTON(check, QStringLiteral("Podebljano"));
    on.toolbar->ADDBUTTON(last, QStringLiteral("Zadnji"));
    on.window->show();
    WAIT_TRUE(on.toolbar->toolOf(last.BUTTONID) && on.toolbar->toolOf(last.BUTTONID)->isVisible());
    int ran = 0;
    QObject::connect(on.toolbar->actionOf(id), &QAction::toggled, [&] {
        if (ran++ == 0)
            goes == Goes::Window ? delete on.window.data() : delete on.toolbar.data();
    });
    check.CHECKBUTTON(true);
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(on.window), goes != Goes::Window);
    EXPECT_EQ(bool(on.toolbar), goes != Goes::Manager);
    if (on.toolbar) { // the toolbar without its window takes its buttons' changes
        EXPECT_TRUE(check.ISCHECKED());
        EXPECT_EQ(check.CHECKBUTTON(false), 1);
        EXPECT_EQ(on.toolbar->BUTTONCOUNT(), 3);
    } else { // the buttons know they have no toolbar
        EXPECT_EQ(first.TOOLBAR, nullptr);
    }
}

// The toolbar's customize dialog open, and its window deleted meanwhile (by the program's own
// timer, as a mail check might).
void toolbarCustomize(Goes goes)
{
    OnWindow on;
    QPointer<QWidget>& window = on.window;
    QPointer<CFCTOOLBAR>& toolbar = on.toolbar;
    DropButton first;
    toolbar->ADDBUTTON(first, QStringLiteral("Prvi"));
    window->show();
    const testsupport::ScopedDialogRunner running([](QDialog& d) { return d.exec(); });
    const QPointer<QTimer> watch = whenOpen(openModal, [&](QWidget*) { goes == Goes::Window ? delete window.data() : delete toolbar.data(); });
    EXPECT_FALSE(toolbar->CUSTOMIZEDIALOG());
    delete watch.data();
    settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(bool(window), goes != Goes::Window);
}

// A drop-down button's menu open (a click on its arrow), and the program's own timer deleting
// the toolbar or its window meanwhile: the menu closes with them.
void toolbarMenuOpenWhileDeleted(Goes goes)
{
    OnWindow on;
    DropButton drop;
    drop.onDrop = [](QMenu& menu) {
        if (menu.isEmpty())
            menu.addAction(QStringLiteral("Prva stavka"));
    };
    const long id = on.toolbar->ADDDROPDOWNBUTTON(drop, QStringLiteral("Padajući"));
    on.window->show();
    const QPointer<QToolButton> tool = on.toolbar->toolOf(id);
    WAIT_TRUE(tool && tool->isVisible() && !tool->rect().isEmpty());
    int ran = 0;
    const QPointer<QTimer> watch = whenOpen(openPopup, [&](QWidget*) {
        QTimer::singleShot(0, [&] {
            ++ran;
            goes == Goes::Window ? delete on.window.data() : delete on.toolbar.data();
        });
    });
    QTest::mouseClick(tool, Qt::LeftButton, {}, QPoint(tool->width() - 3, tool->height() / 2));
    WAIT_EQ(ran, 1);
    WAIT_TRUE(QApplication::activePopupWidget() == nullptr);
    settle();
    EXPECT_FALSE(drop.menu() && drop.menu()->isVisible());
    EXPECT_EQ(bool(on.window), goes != Goes::Window);
    delete watch.data();
}

// ---- the self-drawn toolbar --------------------------------------------------------------------

void selfDrawnCustomize(Goes goes)
{
    QPointer<QWidget> window = new QWidget;
    auto* host = new QWidget(window);
    (new QVBoxLayout(window))->addWidget(host);
    window->resize(400, 200);
    QPointer<VOROVEVEVCLASS> tb = hostedToolbar(host, window, [](long, long, long, long) {});
    tb->INIT();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QPointer<QTimer> watch = whenOpen(openModal, [&](QWidget*) { goes == Goes::Window ? delete window.data() : delete tb.data(); });
    tb->CUSTOMIZEDIALOG();
    delete watch.data();
    settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(tb);
    EXPECT_EQ(bool(window), goes != Goes::Window);
    delete window.data();
}

// An edited entry field (or combo box) on the self-drawn toolbar whose focus-leaving event
// deletes the field, the next field, the toolbar or the window, while the focus goes to the
// field below by a click or on by Tab.
void selfDrawnFieldLeft(Goes goes, bool byTab, bool combo)
{
    QPointer<QWidget> window = new QWidget;
    auto* host = new QWidget(window);
    const QPointer<QLineEdit> below = new QLineEdit(window);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(host);
    layout->addWidget(below);
    window->resize(400, 200);
    QPointer<VOROVEVEVCLASS> tb;
    int left = 0;
    tb = hostedToolbar(host, window, [&](long e, long, long id, long) {
        if (e != 1 || id != 41)
            return;
        ++left;
        switch (goes) {
        case Goes::Object: tb->DELETECONTROL(41); break;
        case Goes::Window: delete window.data(); break;
        case Goes::Manager: delete tb.data(); break;
        case Goes::Sibling: tb->DELETECONTROL(42); break;
        case Goes::Nothing: break;
        }
    });
    tb->ADDBAND(1, 0, QStringLiteral("Traži"));
    if (combo)
        tb->ADDCOMBO(1, 41, QStringLiteral("početak"));
    else
        tb->ADDENTRY(1, 41, QStringLiteral("početak"));
    tb->ADDENTRY(1, 42, QStringLiteral("drugi"));
    tb->INIT();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QPointer<QLineEdit> entry;
    for (QLineEdit* e : tb->findChildren<QLineEdit*>())
        if (e->text() == QStringLiteral("početak"))
            entry = e;
    ASSERT_TRUE(entry);
    QTest::mouseClick(entry, Qt::LeftButton);
    WAIT_TRUE(entry && entry->hasFocus());
    QTest::keyClicks(entry, QStringLiteral("x"));
    if (byTab)
        QTest::keyClick(entry, Qt::Key_Tab); // on to the next field, which the sibling case deletes
    else
        QTest::mouseClick(below, Qt::LeftButton);
    WAIT_EQ(left, 1);
    settle();
    EXPECT_TRUE(entry.isNull() || goes == Goes::Sibling);
    EXPECT_EQ(bool(window), goes != Goes::Window);
    EXPECT_EQ(bool(tb), goes == Goes::Object || goes == Goes::Sibling);
    if (window) {
        // What is left goes on: the focus is where it went, and keys reach it.
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now && window->isAncestorOf(now));
        QTest::keyClicks(now, QStringLiteral("ok"));
        if (auto* field = qobject_cast<QLineEdit*>(now)) {
            EXPECT_TRUE(field->text().endsWith(QStringLiteral("ok")));
        }
        window->repaint();
        if (tb) {
            EXPECT_EQ(tb->GETCONTROL(41) == nullptr, goes == Goes::Object);
        }
    }
    delete window.data();
    settle();
}

// ---- menus and the menu manager ----------------------------------------------------------------

struct Entry : CFCMENUITEM {
    std::function<void()> onClick, onDrawTop;
    void ONCLICK() override
    {
        if (onClick)
            onClick();
    }
    void DRAWTOPLEVELITEM() override
    {
        if (onDrawTop)
            std::exchange(onDrawTop, nullptr)();
        else
            CFCMENUITEM::DRAWTOPLEVELITEM();
    }
};

struct HookedPopup : CFCPOPUPMENU {
    std::function<void()> onInit, onUninit;
    void ONINITMENUPOPUP() override
    {
        if (onInit)
            onInit();
    }
    void ONUNINITMENUPOPUP() override
    {
        if (onUninit)
            onUninit();
    }
};

enum class MenuHook { Click, Close, Open };

// A popup registered with a manager beside another menu; its entry's ONCLICK (a real click),
// its closing hook (Esc) or its opening hook deletes the popup, the other menu or the manager.
void menuHook(Goes goes, MenuHook hook)
{
    CFCCOMMANDCNT counter;
    counter.INIT(16000);
    QPointer<CFCMENUMANAGER> manager = new CFCMENUMANAGER;
    auto popup = std::make_unique<HookedPopup>();
    auto other = std::make_unique<HookedPopup>();
    popup->CREATEMENU();
    other->CREATEMENU();
    Entry entry, elsewhere;
    entry.ADDMENUITEM(*popup, "Briši", counter);
    elsewhere.ADDMENUITEM(*other, "Drugdje", counter);
    manager->ADDMENU(*popup);
    manager->ADDMENU(*other);
    int ran = 0;
    const std::function<void()> act = [&] {
        ++ran;
        switch (goes) {
        case Goes::Object: popup.reset(); break;
        case Goes::Sibling: other.reset(); break;
        case Goes::Manager: delete manager.data(); break;
        case Goes::Window: break;
        case Goes::Nothing: break;
        }
    };
    if (hook == MenuHook::Click)
        entry.onClick = act;
    else if (hook == MenuHook::Close)
        popup->onUninit = act;
    else
        popup->onInit = act;
    const QPointer<QMenu> shown = qobject_cast<QMenu*>(popup->HMENU());
    shown->popup(QPoint(20, 20));
    if (hook == MenuHook::Click) {
        WAIT_TRUE(shown && shown->isVisible());
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(shown->actions().value(0)).center());
    } else if (hook == MenuHook::Close) {
        WAIT_TRUE(shown && shown->isVisible());
        QTest::keyClick(shown, Qt::Key_Escape);
    }
    WAIT_EQ(ran, 1);
    if (shown)
        shown->hide();
    settle();
    EXPECT_EQ(bool(shown), goes != Goes::Object);
    if (manager) {
        // What is left is listed, and a popup of the manager opens and closes as before.
        EXPECT_EQ(manager->MQ.size(), size_t(popup && other ? 2 : 1));
        CFCPOPUPMENU* left = other ? static_cast<CFCPOPUPMENU*>(other.get()) : popup.get();
        auto* menu = qobject_cast<QMenu*>(left->HMENU());
        menu->popup(QPoint(20, 20));
        WAIT_TRUE(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_Escape);
        WAIT_TRUE(!menu->isVisible());
    }
    popup.reset();
    other.reset();
    delete manager.data();
    settle();
}

// ---- menu bars and chosen entries ---------------------------------------------------------------

// A click on a menu-bar entry opens its sub-menu, whose ONINITMENUPOPUP deletes the window (with
// its bar), the sub-menu or the manager; or, `drawn`, the entry's drawing as its sub-menu opens
// deletes the window or the manager (Qt goes on with the bar's entry while its sub-menu is open:
// the entry is not deleted there). The sub-menu left open without its window closes.
void menuBarSubMenu(Goes goes, bool drawn)
{
    CFCCOMMANDCNT counter;
    counter.INIT(16000);
    QPointer<QWidget> window = new QWidget;
    window->resize(300, 120);
    auto layout = new QVBoxLayout(window);
    layout->addStretch();
    QPointer<CFCMENUMANAGER> manager = new CFCMENUMANAGER;
    CFCMENU bar;
    bar.CREATEMENU();
    auto sub = std::make_unique<HookedPopup>();
    sub->CREATEMENU();
    Entry top, inside;
    top.ADDMENUITEM(bar, "Datoteka", counter, 1);
    inside.ADDMENUITEM(*sub, "Otvori", counter);
    ASSERT_EQ(top.ATTACHSUBMENU(*sub), 0);
    manager->ADDMENU(bar);
    manager->ADDMENU(*sub);
    bar.SETMENUTOWND(window);
    int ran = 0;
    const QPointer<QMenu> shown = sub->menu();
    (drawn ? top.onDrawTop : sub->onInit) = [&] {
        ++ran;
        switch (goes) {
        case Goes::Window: delete window.data(); break;
        case Goes::Object: sub.reset(); break;
        case Goes::Manager: delete manager.data(); break;
        default: break;
        }
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QMenuBar* menuBar = bar.bar();
    QAction* action = menuBar->actions().value(0);
    ASSERT_TRUE(action);
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(action).center());
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    if (goes != Goes::Object) {
        // Its window gone, the menu is closed; else it is open and Esc closes it.
        WAIT_TRUE(!shown || shown->isVisible() == bool(window));
        if (shown && shown->isVisible())
            QTest::keyClick(shown, Qt::Key_Escape);
        WAIT_TRUE(!shown || !shown->isVisible());
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    if (window) // the bar goes on taking clicks
        QTest::mouseClick(menuBar, Qt::LeftButton, {}, QPoint(2, 2));
    if (QWidget* open = QApplication::activePopupWidget())
        open->close();
    sub.reset();
    delete manager.data();
    delete window.data();
    settle();
}

// An entry chosen with Return, whose menu's ONUNINITMENUPOPUP takes the menu off the manager
// and deletes the entry and the menu: Qt goes on to activate the chosen entry's action.
void chosenEntryDeletedOnClose(Goes goes)
{
    CFCCOMMANDCNT counter;
    counter.INIT(16000);
    QPointer<CFCMENUMANAGER> manager = new CFCMENUMANAGER;
    auto popup = std::make_unique<HookedPopup>();
    popup->CREATEMENU();
    auto entry = std::make_unique<Entry>();
    Entry other;
    entry->ADDMENUITEM(*popup, "Briši", counter);
    other.ADDMENUITEM(*popup, "Ostavi", counter);
    manager->ADDMENU(*popup);
    int ran = 0, clicked = 0;
    entry->onClick = [&] { ++clicked; };
    popup->onUninit = [&] {
        ++ran;
        manager->DELETEMENU(*popup);
        entry.reset();
        if (goes == Goes::Object)
            popup.reset();
    };
    const QPointer<QMenu> shown = popup->menu();
    shown->popup(QPoint(20, 20));
    WAIT_TRUE(shown && shown->isVisible());
    QTest::keyClick(shown, Qt::Key_Down);
    WAIT_TRUE(shown->activeAction() != nullptr);
    shown->setActiveAction(shown->actions().value(0));
    QTest::keyClick(shown, Qt::Key_Return);
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(clicked, 0); // its entry went before it could run
    EXPECT_EQ(bool(shown), goes != Goes::Object);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    if (shown) { // the menu is left with the other entry, and opens as before
        EXPECT_EQ(shown->actions().size(), 1);
        shown->popup(QPoint(20, 20));
        WAIT_TRUE(shown->isVisible());
        QTest::keyClick(shown, Qt::Key_Escape);
        WAIT_TRUE(!shown->isVisible());
    }
    popup.reset();
    delete manager.data();
    settle();
}

// ---- the resizer and splitter bars --------------------------------------------------------------

struct HookedResizer : MH::RESIZEWINDOWCLASS {
    std::function<void()> before, after;
    void BEFORERESIZE() override
    {
        if (before)
            std::exchange(before, nullptr)();
    }
    void AFTERRESIZE() override
    {
        if (after)
            std::exchange(after, nullptr)();
    }
};

// A window whose pane follows its size through a resizer on the heap; with `split`, a splitter
// bar at 200 beside the pane, its bar object on the heap too.
struct ResizedWindow {
    QPointer<QWidget> window = new QWidget;
    QPointer<QWidget> pane = new QWidget(window);
    QPointer<MH::SplitterBar> handle = new MH::SplitterBar(Qt::Horizontal, window);
    MH::WidgetResizeAccess* access = new MH::WidgetResizeAccess(window);
    MH::RESIZEFRAMECLASS frame;
    std::unique_ptr<HookedResizer> resizer = std::make_unique<HookedResizer>();
    std::unique_ptr<MH::SPLITWINDOWCLASS> bar = std::make_unique<MH::SPLITWINDOWCLASS>();
    ResizedWindow()
    {
        window->resize(600, 300);
        pane->setGeometry(0, 0, 200, 300);
        handle->setGeometry(200, 0, 4, 300);
        access->setControl(1, pane);
        access->setControl(9, handle);
        resizer->INIT(frame, *access, 600, 300, true, true, false, false);
        resizer->ADDCONTROL(1, 0, 0, 0, 1);
        resizer->ADDCONTROL(9, 0, 0, 0, 1);
        bar->INIT(resizer.get(), *access, 1, 9, 100, 100);
        bar->ADDCONTROL(1, 1, false, true);
        handle->setBar(bar.get(), window);
    }
    ~ResizedWindow()
    {
        bar.reset();
        resizer.reset();
        delete window.data();
    }
    void goes(Goes goes)
    {
        switch (goes) {
        case Goes::Object: bar.reset(); break;
        case Goes::Manager: resizer.reset(); break;
        case Goes::Window: delete window.data(); break;
        default: break;
        }
    }
};

// The window resized (by the window system), its resizer's BEFORERESIZE or AFTERRESIZE deleting
// the resizer or the window.
void resizerHook(Goes goes, bool before)
{
    ResizedWindow on;
    on.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(on.window));
    int ran = 0;
    (before ? on.resizer->before : on.resizer->after) = [&] {
        ++ran;
        on.goes(goes);
    };
    // By the window system, as the user's drag of its border would.
    on.window->windowHandle()->resize(700, 320);
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(on.window), goes != Goes::Window);
    if (on.window) { // what is left goes on: the window takes its sizes, the bar its drags
        on.window->resize(650, 330);
        WAIT_TRUE(on.window->height() == 330);
        QTest::mousePress(on.handle, Qt::LeftButton, {}, QPoint(2, 10));
        QTest::mouseRelease(on.handle, Qt::LeftButton, {}, QPoint(2, 10));
    }
}

// A real drag of the splitter bar, whose resizer's AFTERRESIZE deletes the bar object, the
// resizer or the window when the bar is let go.
void splitterDrag(Goes goes)
{
    ResizedWindow on;
    on.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(on.window));
    int ran = 0;
    on.resizer->after = [&] {
        ++ran;
        on.goes(goes);
    };
    const QPointer<MH::SplitterBar> handle = on.handle;
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 10));
    ASSERT_TRUE(handle->filled());
    QTest::mouseMove(handle, QPoint(52, 10));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(52, 10));
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(on.window), goes != Goes::Window);
    if (handle) { // the bar is let go, and shows what lies behind it
        EXPECT_FALSE(handle->filled());
        EXPECT_EQ(on.pane->width(), 250);
    }
}

// The program's filter on the pane the resizer and the bar place: the pane's resize, as the
// window is resized by the window system or the bar is dragged, deletes the bar object or the
// resizer. Qt goes on with the pane itself, which stays.
struct OnResize : QObject {
    std::function<void()> act;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize && act)
            std::exchange(act, nullptr)();
        return false;
    }
};

void paneResized(Goes goes, bool dragged)
{
    ResizedWindow on;
    on.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(on.window));
    int ran = 0;
    OnResize filter;
    filter.act = [&] {
        ++ran;
        on.goes(goes);
    };
    on.pane->installEventFilter(&filter);
    const QPointer<MH::SplitterBar> handle = on.handle;
    if (dragged) {
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 10));
        QTest::mouseMove(handle, QPoint(52, 10));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(52, 10));
    } else {
        on.window->windowHandle()->resize(700, 320);
    }
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(on.bar), goes != Goes::Object);
    EXPECT_EQ(bool(on.resizer), goes != Goes::Manager);
    // What is left goes on: the window takes its sizes, the bar its drags.
    on.window->resize(650, 330);
    WAIT_TRUE(on.window->height() == 330);
    if (on.bar) {
        const int before = on.handle->x();
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 10));
        QTest::mouseMove(handle, QPoint(-18, 10));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(-18, 10));
        EXPECT_FALSE(handle->filled());
        EXPECT_EQ(on.handle->x(), before - 20);
    }
}

// ---- the task panel and the Outlook bar ----------------------------------------------------------

template <class Base>
struct Acting : Base {
    std::function<void()> act;
    int EXECUTEACTION(long, long, long, long) override
    {
        act();
        return 0;
    }
};

// A click on a task whose action closes the window or deletes the panel (or bar); `fill` adds
// the task and answers where it will lie once laid out, `surface` is where the view takes the
// mouse.
template <class Model, class View>
void taskAction(Goes goes, std::function<std::function<QPoint()>(Model&)> fill, std::function<QWidget*(View&)> surface)
{
    QPointer<QWidget> window = new QWidget;
    auto model = std::make_unique<Acting<Model>>();
    int ran = 0;
    model->act = [&] {
        ++ran;
        goes == Goes::Window ? delete window.data() : model.reset();
    };
    const auto task = fill(*model);
    const QPointer<View> view = new View(*model, window);
    view->setGeometry(0, 0, 200, 260);
    window->resize(300, 300);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    view->refresh();
    QTest::mouseClick(surface(*view), Qt::LeftButton, {}, task());
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    EXPECT_EQ(bool(model), goes == Goes::Window);
    if (view) // a view without its model still takes the mouse
        QTest::mouseClick(surface(*view), Qt::LeftButton, {}, QPoint(20, 20));
    model.reset();
    delete window.data();
}

void taskPanelAction(Goes goes)
{
    taskAction<POTASKPANELCLASS, TaskPanelView>(
        goes,
        [](POTASKPANELCLASS& panel) -> std::function<QPoint()> {
            const long h = panel.ADDHEADER("Zadaci", 0);
            const long t = panel.ADDTASK(h, "Briši", 1);
            return [&panel, h, t] { return panel.task(h, t)->MOUSERECT.rect().translated(0, -panel.SCROLLPOS).center(); };
        },
        [](TaskPanelView& view) { return view.viewport(); });
}

void outlookBarAction(Goes goes)
{
    taskAction<POOUTLOOKBARCLASS, OutlookBarWidget>(
        goes,
        [](POOUTLOOKBARCLASS& bar) -> std::function<QPoint()> {
            bar.INIT(1);
            const long g = bar.ADDHEADER("Pošta");
            const long t = bar.ADDTASK(g, "Briši", 1);
            return [&bar, g, t] { return bar.task(g, t)->MOUSERECT.center(); };
        },
        [](OutlookBarWidget& widget) { return &widget; });
}

// ---- the tooltip control ------------------------------------------------------------------------

enum class TipSignal { Shown, Popped };

// A slot of `shown` or `popped` deletes the control, or its window; the tip is asked for by the
// help event the window system's hover sends, and popped by a press on the window.
void tooltipSignal(Goes goes, TipSignal signal)
{
    QPointer<QWidget> window = new QWidget;
    window->resize(200, 100);
    QPointer<CFCTOOLTIPSCLASS> tips = new CFCTOOLTIPSCLASS;
    tips->INIT(window);
    tips->CREATETOOLTIP();
    tips->ADDTOOL(QStringLiteral("Savjet"), QRect(0, 0, 50, 50));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    int ran = 0;
    const auto act = [&] {
        ++ran;
        goes == Goes::Window ? delete window.data() : delete tips.data();
    };
    if (signal == TipSignal::Shown)
        QObject::connect(tips.data(), &CFCTOOLTIPSCLASS::shown, act);
    else
        QObject::connect(tips.data(), &CFCTOOLTIPSCLASS::popped, act);
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window, &help);
    if (signal == TipSignal::Popped && window && tips) {
        ASSERT_TRUE(tips->ISTOOLVISIBLE());
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
        if (window) // the press ended it
            QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(10, 10));
    }
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    if (window) { // the window goes on taking the mouse without its tips
        QApplication::sendEvent(window, &help);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
    }
    delete tips.data();
    delete window.data();
}

// The tip's text asked of the program (a tool without a text of its own), whose answer deletes
// the control or its window; answering nothing else, it is asked once for the tip shown.
struct AnsweringTexts : TooltipTexts {
    std::function<void()> act;
    int asked = 0;
    QString needText(long) override
    {
        ++asked;
        if (act)
            act();
        return QStringLiteral("Savjet iz programa");
    }
};

void tooltipAnswer(Goes goes)
{
    QPointer<QWidget> window = new QWidget;
    window->resize(200, 100);
    QPointer<CFCTOOLTIPSCLASS> tips = new CFCTOOLTIPSCLASS;
    tips->INIT(window);
    tips->CREATETOOLTIP();
    AnsweringTexts texts;
    tips->setTexts(&texts);
    tips->ADDTOOL(QRect(0, 0, 50, 50));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    int shown = 0;
    QObject::connect(tips.data(), &CFCTOOLTIPSCLASS::shown, [&] { ++shown; });
    if (goes != Goes::Nothing)
        texts.act = [&] { goes == Goes::Window ? delete window.data() : delete tips.data(); };
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window, &help);
    // Shown at once (a window manager may pop it again as soon as the pointer's events come).
    if (tips) {
        EXPECT_EQ(tips->ISTOOLVISIBLE(), goes == Goes::Nothing);
    }
    settle();
    EXPECT_EQ(texts.asked, 1);
    EXPECT_EQ(shown, goes == Goes::Nothing ? 1 : 0);
    EXPECT_EQ(bool(window), goes != Goes::Window);
    EXPECT_EQ(bool(tips), goes != Goes::Object);
    if (tips)
        tips->POPTOOLTIP();
    if (window) { // the window goes on taking the mouse and its help events
        QApplication::sendEvent(window, &help);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 10));
    }
    delete tips.data();
    delete window.data();
}

// ---- alerted keys -------------------------------------------------------------------------------

struct ActingKeys : CFCALERTKEYSCLASS {
    std::function<void()> act;
    void PROCESSALERTKEYS(int32_t) override { act(); }
};

// A key of the set pressed in the window; its PROCESSALERTKEYS deletes the set or the window.
void alertKey(Goes goes)
{
    QPointer<QWidget> window = new QWidget;
    auto* entry = new QLineEdit(window);
    auto keys = std::make_unique<ActingKeys>();
    int ran = 0;
    keys->act = [&] {
        ++ran;
        goes == Goes::Window ? delete window.data() : keys.reset();
    };
    keys->ADDKEY(cfckeys::keyCode(Qt::Key_F2, Qt::NoModifier));
    keys->SETKEYS(entry);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::keyClick(entry, Qt::Key_F2);
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    if (window) { // the field takes its keys again
        QTest::keyClick(entry, Qt::Key_A);
        EXPECT_EQ(entry->text(), QStringLiteral("a"));
    }
    keys.reset();
    delete window.data();
}

// ---- the window extender -------------------------------------------------------------------------

class FakeTray : public controls::TrayIcon {
public:
    bool shown = false;
    bool add() override { return shown = true; }
    void setIcon(const QIcon&) override {}
    bool remove() override
    {
        shown = false;
        return true;
    }
    bool isShown() const override { return shown; }
    void setToolTip(const QString&) override {}
};

struct ClickedExtender : WINDOWEXTENDERCLASS {
    std::function<void()> act;
    void TRAYICONMOUSELEFT() override { act(); }
};

// A click on the tray icon whose handler deletes the window (the icon leaves the tray), or a
// session end whose closingDown handler deletes the extender (the window closes all the same).
void windowExtender(Goes goes)
{
    QPointer<QWidget> window = new QWidget;
    window->show();
    FakeTray tray;
    QPointer<ClickedExtender> ext = new ClickedExtender;
    ext->setTray(&tray);
    ext->INIT(window, true, true, "Tray");
    int ran = 0;
    ext->act = [&] {
        ++ran;
        delete window.data();
    };
    QObject::connect(ext.data(), &WINDOWEXTENDERCLASS::closingDown, [&] {
        ++ran;
        delete ext.data();
    });
    ASSERT_TRUE(ext->SENDTOTRAY());
    if (goes == Goes::Window)
        emit tray.leftClicked();
    else
        ext->ENDSESSION();
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_FALSE(tray.shown);
    EXPECT_EQ(bool(window), goes != Goes::Window);
    EXPECT_EQ(bool(ext), goes != Goes::Object);
    if (window) {
        EXPECT_FALSE(window->isVisible());
    }
    delete ext.data();
    delete window.data();
}

struct ShutdownExtender : WINDOWEXTENDERCLASS {
    std::function<void()> act;
    int PROCESSSHUTDOWN() override
    {
        if (act)
            std::exchange(act, nullptr)();
        return 1;
    }
};

// The session ending (the session manager asking the program to commit its data), the
// extender's PROCESSSHUTDOWN deleting the extender or the window: the session goes on, and
// a window whose extender is left closes down.
void sessionEnd(Goes goes)
{
    QPointer<QWidget> window = new QWidget;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QPointer<ShutdownExtender> ext = new ShutdownExtender;
    ext->INIT(window, true, false, "Tray");
    int ran = 0;
    ext->act = [&] {
        ++ran;
        goes == Goes::Window ? delete window.data() : delete ext.data();
    };
    auto* session = qApp->findChild<QSessionManager*>();
    ASSERT_TRUE(session);
    emit qApp->commitDataRequest(*session);
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(ext), goes != Goes::Object);
    EXPECT_EQ(bool(window), goes != Goes::Window);
    if (window) {
        EXPECT_TRUE(window->isVisible()); // no extender is left to close it down
    }
    delete ext.data();
    delete window.data();
}

// ---- the type-ahead locator -------------------------------------------------------------------

// A letter typed in a list finds its row; a slot of the list's currentChanged (or, with
// `ownSearch`, the locator's own search function) deletes the locator or the window.
void locator(Goes goes, bool ownSearch)
{
    QPointer<QWidget> window = new QWidget;
    auto* list = new QListView(window);
    auto* model = new QStringListModel({QStringLiteral("Ana"), QStringLiteral("Branka"), QStringLiteral("Čedo")}, list);
    list->setModel(model);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(window))->addWidget(list);
    QPointer<CFCQUEUELOCATORCLASS> locator = new CFCQUEUELOCATORCLASS;
    int ran = 0;
    const auto act = [&] {
        ++ran;
        goes == Goes::Window ? delete window.data() : delete locator.data();
    };
    if (ownSearch)
        locator->INIT(list, [act](const QString&) { act(); });
    else
        locator->INIT(list);
    locator->SETACTIVELOCATOR(0);
    bool typed = false; // the list's own focus handling makes a row current first
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, list, [&] {
        if (!ownSearch && typed && ran == 0)
            act();
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    list->setFocus();
    WAIT_TRUE(list->hasFocus());
    typed = true;
    QTest::keyClick(list, Qt::Key_B);
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    EXPECT_EQ(bool(locator), goes == Goes::Window);
    if (window) { // the list takes its keys on its own again
        QTest::keyClick(list, Qt::Key_Home);
        EXPECT_EQ(list->currentIndex().row(), 0);
    }
    delete locator.data();
    delete window.data();
}

// ---- a window-subclass watcher ------------------------------------------------------------------

// Deletes on a press (a click, or Space with the keyboard) and then lets the base see the event,
// as a program's watcher does.
struct DeletingWatcher : CFCWNDPROC {
    std::function<void()> act;
    bool CALLBACKPROC(QObject* window, QEvent* event) override
    {
        if (act && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
            const QPointer<DeletingWatcher> self(this);
            std::exchange(act, nullptr)();
            if (!self)
                return false; // it deleted itself: the base's answer, with nothing of its own touched
        }
        return CFCWNDPROC::CALLBACKPROC(window, event);
    }
};

// A watcher on a button whose CALLBACKPROC deletes the button, the window or itself on a press
// that comes through the window system: what is left takes its clicks.
void subclassWatcher(Goes goes, bool key)
{
    QPointer<QWidget> window = new QWidget;
    QPointer<QPushButton> button = new QPushButton(QStringLiteral("Spremi"), window);
    auto* other = new QPushButton(QStringLiteral("Odustani"), window);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(button);
    layout->addWidget(other);
    QPointer<DeletingWatcher> watcher = new DeletingWatcher;
    ASSERT_TRUE(watcher->SETCALLBACK(button, 7));
    int ran = 0, clicks = 0, otherClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    watcher->act = [&] {
        ++ran;
        switch (goes) {
        case Goes::Object: delete button.data(); break;
        case Goes::Window: delete window.data(); break;
        case Goes::Manager: delete watcher.data(); break;
        case Goes::Sibling: break;
        case Goes::Nothing: break;
        }
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWindow* const handle = window->windowHandle();
    const QPoint at = button->mapTo(window, button->rect().center());
    if (key) {
        button->setFocus();
        WAIT_TRUE(button->hasFocus());
        QTest::keyPress(handle, Qt::Key_Space);
        if (window)
            QTest::keyRelease(handle, Qt::Key_Space);
    } else {
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        if (window) {
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        } else { // the button comes up elsewhere, so the next press is one of its own
            QWidget elsewhere;
            elsewhere.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
            QTest::mouseRelease(elsewhere.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        }
    }
    WAIT_EQ(ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    EXPECT_EQ(bool(button), goes == Goes::Manager);
    EXPECT_EQ(bool(watcher), goes != Goes::Manager);
    // A watcher that went leaves the button its own press; a button that went took it along.
    EXPECT_EQ(clicks, goes == Goes::Manager ? 1 : 0);
    if (window) {
        QTest::mouseClick(handle, Qt::LeftButton, {}, other->mapTo(window, other->rect().center()));
        WAIT_EQ(otherClicks, 1);
    }
    delete watcher.data();
    delete window.data();
}

// ---- the organiser's controls ---------------------------------------------------------------

// Croatian letters typed as key events (QTest's own typing takes ASCII only).
void typeLetters(QWidget* into, const QString& letters)
{
    for (const QChar letter : letters)
        QTest::sendKeyEvent(QTest::Click, into, Qt::Key_unknown, QString(letter), Qt::NoModifier);
}

// A control on a window, both on the heap; its event procedure deletes the control or the
// window once, on the event named.
template <class Control>
struct ControlOnWindow {
    QPointer<QWidget> window = new QWidget;
    QPointer<Control> control = new Control(window);
    QString deleteOn;
    Goes goes = Goes::Nothing;
    int ran = 0;
    ControlOnWindow()
    {
        window->resize(700, 500);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(control);
    }
    ~ControlOnWindow() { delete window.data(); }
    void told(const QString& name)
    {
        if (name != deleteOn || ran++)
            return;
        if (goes == Goes::Window)
            delete window.data();
        else
            delete control.data();
    }
    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }
    // What is left of the window takes input again.
    void leftGoesOn()
    {
        EXPECT_EQ(ran, 1);
        settle();
        EXPECT_FALSE(control);
        EXPECT_EQ(bool(window), goes != Goes::Window);
        if (window) {
            auto* edit = new QLineEdit(window);
            window->layout()->addWidget(edit);
            edit->setFocus();
            typeLetters(edit, QStringLiteral("čšž"));
            EXPECT_EQ(edit->text(), QStringLiteral("čšž"));
        }
    }
};

struct CalendarOnWindow : ControlOnWindow<controls::CalendarControl>, controls::CalendarEvents {
    CalendarOnWindow() { control->setEventHandler(this); }
    int calendarEvent(const QString& name, long) override
    {
        told(name);
        return 0;
    }
};

enum class CalendarInput { RightClickOnTime, TypedOnSelection, SubjectReturned };

// A calendar whose host deletes it, or its window, on the event the input raises: a right-click
// on free time ("SelectionChanged"), a key typed on the selected time ("NewEventTyped"), or a
// subject typed in place and ended with Return ("EventAddedEx").
void calendarEvent(Goes goes, CalendarInput input)
{
    CalendarOnWindow c;
    c.goes = goes;
    c.deleteOn = input == CalendarInput::RightClickOnTime ? QStringLiteral("SelectionChanged")
                 : input == CalendarInput::TypedOnSelection ? QStringLiteral("NewEventTyped")
                                                             : QStringLiteral("EventAddedEx");
    c.control->setViewType(0);
    ASSERT_TRUE(c.show());
    QWidget* canvas = c.control->canvas();
    const QDateTime nine(c.control->shownDate(), QTime(9, 0));
    c.control->setSelection(nine, nine.addSecs(1800));
    c.control->EnableInPlaceCreateEvent(input == CalendarInput::SubjectReturned);
    canvas->setFocus();
    WAIT_TRUE(canvas->hasFocus());
    QWindow* const handle = c.window->windowHandle();
    if (input == CalendarInput::RightClickOnTime) {
        const QPoint at = canvas->mapTo(c.window, QPoint(canvas->width() - 20, canvas->height() - 20));
        QTest::mouseClick(handle, Qt::RightButton, {}, at);
        if (!c.ran) { // the window system's context-menu event follows the click
            QContextMenuEvent menu(QContextMenuEvent::Mouse, canvas->mapFrom(c.window, at), canvas->mapToGlobal(canvas->mapFrom(c.window, at)));
            QApplication::sendEvent(canvas, &menu);
        }
    } else {
        QTest::keyClick(handle, Qt::Key_A);
        if (input == CalendarInput::SubjectReturned) {
            WAIT_TRUE(c.control->subjectEditor());
            typeLetters(c.control->subjectEditor(), QStringLiteral("ć"));
            QTest::keyClick(handle, Qt::Key_Return);
        }
    }
    WAIT_EQ(c.ran, 1);
    c.leftGoesOn();
}

struct GanttOnWindow : ControlOnWindow<controls::GanttView>, controls::GanttEvents {
    GanttOnWindow() { control->setEventHandler(this); }
    int ganttEvent(const QString& name, QVariantList&) override
    {
        told(name);
        return 0;
    }
};

// A plan whose host deletes it, or its window, on a press on its rows or its chart
// ("MouseDown"), or on Escape in its rows ("KeyPress").
void ganttEvent(Goes goes, const char* where)
{
    GanttOnWindow g;
    g.goes = goes;
    g.deleteOn = QString::fromLatin1(where) == QLatin1String("Escape") ? QStringLiteral("KeyPress") : QStringLiteral("MouseDown");
    ASSERT_TRUE(g.show());
    QWindow* const handle = g.window->windowHandle();
    if (g.deleteOn == QLatin1String("KeyPress")) {
        auto* rows = g.control->findChild<QWidget*>(QStringLiteral("GanttRows"));
        rows->setFocus();
        WAIT_TRUE(rows->hasFocus());
        QTest::keyClick(handle, Qt::Key_Escape);
    } else {
        auto* pane = g.control->findChild<QWidget*>(QString::fromLatin1(where));
        if (auto* view = qobject_cast<QAbstractScrollArea*>(pane))
            pane = view->viewport();
        const QPoint at = pane->mapTo(g.window, pane->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        if (g.window) {
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        } else { // the button comes up elsewhere
            QWidget elsewhere;
            elsewhere.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
            QTest::mouseRelease(elsewhere.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        }
    }
    WAIT_EQ(g.ran, 1);
    g.leftGoesOn();
}

// A tab's filler that deletes the ribbon or its window, run when the program asks for the
// tab's groups: the ribbon answers none, and the window goes on.
void ribbonFiller(Goes goes)
{
    ControlOnWindow<controls::RibbonBar> r;
    r.goes = goes;
    r.deleteOn = QStringLiteral("filled");
    r.control->insertTab(0, QStringLiteral("Prvi"), 100);
    const int second = r.control->insertTab(1, QStringLiteral("Drugi"), 200);
    ASSERT_TRUE(r.show());
    r.control->setTabFiller(second, [&r] { r.told(QStringLiteral("filled")); });
    EXPECT_TRUE(r.control->groups(second).isEmpty());
    r.leftGoesOn();
}

// A window's own step (a key press on it, its timer) whose program deletes the window or its
// manager: what is left takes input.
struct SteppedManager : vrt::WindowManager {
    std::function<void()> onKey, onTick;
    int takeWindowEvent(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && onKey)
            std::exchange(onKey, nullptr)();
        return vrt::LEVEL_BENIGN;
    }
    int takeTimer() override
    {
        if (onTick)
            std::exchange(onTick, nullptr)();
        return vrt::LEVEL_BENIGN;
    }
};

void windowManagerStep(Goes goes, bool timer)
{
    ControlOnWindow<QLineEdit> w;
    QPointer<SteppedManager> manager = new SteppedManager;
    w.goes = goes;
    w.deleteOn = QStringLiteral("step");
    w.ran = 0;
    const auto step = [&] {
        ++w.ran;
        if (goes == Goes::Window)
            delete w.window.data();
        else
            delete manager.data();
    };
    (timer ? manager->onTick : manager->onKey) = step;
    manager->setWindow(w.window);
    if (timer)
        manager->setTimer(1);
    ASSERT_TRUE(manager->open());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window));
    if (!timer) {
        w.control->setFocus();
        WAIT_TRUE(w.control->hasFocus());
        QTest::keyClick(w.window->windowHandle(), Qt::Key_F5); // the entry passes it on to its window
    }
    WAIT_EQ(w.ran, 1);
    settle();
    EXPECT_EQ(bool(manager), goes != Goes::Manager);
    EXPECT_EQ(bool(w.window), goes != Goes::Window);
    if (w.window) { // the window's entry takes its keys again
        w.control->setFocus();
        typeLetters(w.control, QStringLiteral("đ"));
        EXPECT_TRUE(w.control->text().endsWith(QStringLiteral("đ")));
    }
    delete manager.data();
}

// ---- what the task panel, the Outlook bar and the window extender hand over ----------------------

// The case's deletion, run the first time it is reached; true when it ran then.
struct Ender {
    std::function<void()> end;
    int ran = 0;
    bool fire() { return end && (++ran, std::exchange(end, nullptr)(), true); }
};

// A descendant of the view whose answer to a mirrored task's click may end something.
template <class View>
struct AcceptingView : View {
    using View::View;
    Ender* ender = nullptr;
    void postAccepted(long control) override
    {
        if (!ender->fire())
            View::postAccepted(control);
    }
};

// The panel or the bar, its view in a window, and a button of the window its task 44 mirrors.
template <class Model, class View>
struct Shown {
    using ModelType = Model;
    QPointer<QWidget> window = new QWidget;
    QPointer<QPushButton> button = new QPushButton(QStringLiteral("Ispis"), window);
    std::unique_ptr<Acting<Model>> model = std::make_unique<Acting<Model>>();
    QPointer<AcceptingView<View>> view;
    Ender ender;
    int actions = 0;

    // `fill` adds the groups and tasks once the view is there, as a window's setup does.
    explicit Shown(const std::function<void(Model&)>& fill)
    {
        model->act = [this] { ++actions; };
        if constexpr (std::is_same_v<Model, POOUTLOOKBARCLASS>)
            model->INIT(1);
        view = new AcceptingView<View>(*model, window);
        view->ender = &ender;
        view->setButtons(std::make_unique<testsupport::OneButton>(button, 44));
        fill(*model);
        view->setGeometry(0, 0, 200, 240);
        window->resize(300, 300);
    }
    ~Shown()
    {
        model.reset();
        delete window.data();
    }
    bool show()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        view->refresh();
        return true;
    }
    void ending(Goes goes, bool objectIsView)
    {
        ender.end = [this, goes, objectIsView] {
            if (goes == Goes::Window)
                delete window.data();
            else if (objectIsView)
                delete view.data();
            else
                model.reset();
        };
    }
    QWidget* surface() const
    {
        if constexpr (std::is_same_v<View, TaskPanelView>)
            return view->viewport();
        else
            return view.data();
    }
    QScrollBar* scrollBar() const
    {
        if constexpr (std::is_same_v<View, TaskPanelView>)
            return view->verticalScrollBar();
        else
            return view->scrollBar();
    }
};

using PanelShown = Shown<POTASKPANELCLASS, TaskPanelView>;
using BarShown = Shown<POOUTLOOKBARCLASS, OutlookBarWidget>;

void panelTasks(POTASKPANELCLASS& panel)
{
    const long h = panel.ADDHEADER("Zadaci", 0);
    panel.ADDTASK(h, "Ispis", 44, true);
    for (int i = 0; i < 20; ++i)
        panel.ADDTASK(h, QStringLiteral("Zadatak %1").arg(i), 100 + i);
}

void barTasks(POOUTLOOKBARCLASS& bar)
{
    const long g = bar.ADDHEADER("Pošta");
    bar.ADDTASK(g, "Ispis", 44, true);
    for (int i = 0; i < 30; ++i)
        bar.ADDTASK(g, QStringLiteral("Zadatak %1").arg(i), 100 + i);
}

// Where the mirrored task lies on the view's surface.
QPoint mirroredTask(const POTASKPANELCLASS& panel)
{
    const ptp::TASKQ* t = panel.mimicTask(44);
    return t ? t->MOUSERECT.rect().translated(0, -panel.SCROLLPOS).center() : QPoint();
}
QPoint mirroredTask(const POOUTLOOKBARCLASS& bar)
{
    for (const auto& h : bar.headers())
        for (const auto& t : h.TASKQUEUE)
            if (t.MIMICBUTTON)
                return t.MOUSERECT.center();
    return {};
}

// A click on the mirrored task; the view's answer to it ends the panel (or bar) or the window.
template <class S>
void mirroredClick(Goes goes, void (*fill)(typename S::ModelType&))
{
    S on(fill);
    ASSERT_TRUE(on.show());
    const QPoint at = mirroredTask(*on.model);
    ASSERT_FALSE(at.isNull());
    on.ending(goes, false);
    QTest::mouseClick(on.surface(), Qt::LeftButton, {}, at);
    WAIT_EQ(on.ender.ran, 1);
    settle();
    EXPECT_EQ(bool(on.window), goes != Goes::Window);
    EXPECT_EQ(bool(on.model), goes != Goes::Object);
    if (on.model) { // the click's own action still runs for the panel that stayed
        EXPECT_EQ(on.actions, 1);
    }
    if (on.view) // a view without its model still takes the mouse
        QTest::mouseClick(on.surface(), Qt::LeftButton, {}, at);
}

// The program moves the panel (or bar) and has it laid out again; a handler of the public
// scroll bar's value ends the view or the window.
template <class S>
void scrollHandler(Goes goes, void (*fill)(typename S::ModelType&), void (*program)(typename S::ModelType&))
{
    S on(fill);
    ASSERT_TRUE(on.show());
    const QPointer<QScrollBar> bar = on.scrollBar();
    ASSERT_TRUE(bar && bar->maximum() > bar->minimum() + 2);
    on.ending(goes, true);
    QObject::connect(bar.data(), &QScrollBar::valueChanged, [&on] { on.ender.fire(); });
    program(*on.model);
    WAIT_EQ(on.ender.ran, 1);
    settle();
    EXPECT_EQ(bool(on.window), goes != Goes::Window);
    EXPECT_FALSE(on.view);
    if (on.window) { // the model goes on without its view, and the window takes the mouse
        program(*on.model);
        QTest::mouseClick(on.window, Qt::LeftButton, {}, QPoint(250, 250));
    }
}

// A tray component of the caller's whose step ends the extender or its window.
class EndingTray : public controls::TrayIcon {
public:
    const char* at = "";
    Ender* ender = nullptr;
    bool shown = false;
    bool add() override
    {
        shown = true;
        step("add");
        return true;
    }
    bool remove() override
    {
        shown = false;
        return true;
    }
    bool isShown() const override { return shown; }
    void setIcon(const QIcon&) override { step("setIcon"); }
    void setToolTip(const QString&) override { step("setToolTip"); }

private:
    void step(const char* name)
    {
        if (QLatin1String(at) == QLatin1String(name))
            ender->fire();
    }
};

// The window minimised by the user goes to the tray; a step of the tray ends the extender or the
// window.
void trayStep(const char* step, Goes goes)
{
    QPointer<QWidget> window = new QWidget;
    window->resize(200, 100);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EndingTray tray;
    Ender ender;
    tray.at = step;
    tray.ender = &ender;
    QPointer<WINDOWEXTENDERCLASS> extender = new WINDOWEXTENDERCLASS;
    extender->setTray(&tray);
    extender->INIT(window, false, true, "Tray", "Velmora");
    ender.end = [&] { goes == Goes::Window ? delete window.data() : delete extender.data(); };
    window->showMinimized();
    WAIT_EQ(ender.ran, 1);
    settle();
    EXPECT_EQ(bool(window), goes != Goes::Window);
    EXPECT_EQ(bool(extender), goes != Goes::Object);
    if (extender) { // no icon stays for a window that went, and the extender goes on
        EXPECT_FALSE(extender->GETONTRAY());
        EXPECT_FALSE(tray.shown);
        extender->TAKEEVENT(547);
    }
    if (window) { // the window comes back as a plain window
        window->showNormal();
        WAIT_TRUE(!window->isMinimized());
    }
    delete extender.data();
    delete window.data();
}

void panelScrolledTo(POTASKPANELCLASS& panel)
{
    panel.SCROLLPOS = 40;
    panel.EXPANDALL();
}

void barScrolledTo(POOUTLOOKBARCLASS& bar)
{
    bar.SCROLLPOS = 3;
    bar.SETSTYLE(0);
}

struct Site {
    const char* name;
    std::vector<Goes> goes;
    std::function<void(Goes)> run;
};

} // namespace

TEST(CallOuts, EveryHandlerMayDeleteWhatCalledIt)
{
    const Site sites[] = {
        {"toolbar: whole drop-down button's ONDROPDOWN", {Goes::Object, Goes::Manager, Goes::Window},
         [](Goes g) { toolbarDropDown(g, true, false); }},
        {"toolbar: split drop-down arrow's ONDROPDOWN", {Goes::Object, Goes::Manager, Goes::Window},
         [](Goes g) { toolbarDropDown(g, false, false); }},
        {"toolbar: drop-down menu entry's command", {Goes::Object, Goes::Manager, Goes::Window},
         [](Goes g) { toolbarDropDown(g, false, true); }},
        {"toolbar: customize dialog open", {Goes::Manager, Goes::Window}, toolbarCustomize},
        {"toolbar: a check button's action toggled, the program checking it", {Goes::Manager, Goes::Window}, toolbarChecked},
        {"toolbar: drop-down menu open while a timer deletes", {Goes::Manager, Goes::Window}, toolbarMenuOpenWhileDeleted},
        {"self-drawn toolbar: customize dialog open", {Goes::Object, Goes::Window}, selfDrawnCustomize},
        {"self-drawn toolbar: entry field's focus leaving, by a click", {Goes::Object, Goes::Sibling, Goes::Manager, Goes::Window},
         [](Goes g) { selfDrawnFieldLeft(g, false, false); }},
        {"self-drawn toolbar: entry field's focus leaving, by Tab", {Goes::Object, Goes::Sibling, Goes::Manager, Goes::Window},
         [](Goes g) { selfDrawnFieldLeft(g, true, false); }},
        {"self-drawn toolbar: combo box's focus leaving, by a click", {Goes::Object, Goes::Manager, Goes::Window},
         [](Goes g) { selfDrawnFieldLeft(g, false, true); }},
        {"menu manager: entry's ONCLICK", {Goes::Object, Goes::Sibling, Goes::Manager},
         [](Goes g) { menuHook(g, MenuHook::Click); }},
        {"menu: ONUNINITMENUPOPUP", {Goes::Object, Goes::Sibling, Goes::Manager},
         [](Goes g) { menuHook(g, MenuHook::Close); }},
        {"menu: ONINITMENUPOPUP", {Goes::Object, Goes::Sibling, Goes::Manager},
         [](Goes g) { menuHook(g, MenuHook::Open); }},
        {"task panel: EXECUTEACTION", {Goes::Object, Goes::Window}, taskPanelAction},
        {"Outlook bar: EXECUTEACTION", {Goes::Object, Goes::Window}, outlookBarAction},
        {"task panel: a descendant view's postAccepted, a mirrored task clicked", {Goes::Object, Goes::Window},
         [](Goes g) { mirroredClick<PanelShown>(g, panelTasks); }},
        {"Outlook bar: a descendant widget's postAccepted, a mirrored task clicked", {Goes::Object, Goes::Window},
         [](Goes g) { mirroredClick<BarShown>(g, barTasks); }},
        {"task panel: its scroll bar's valueChanged (Object: the view), the program's refresh", {Goes::Object, Goes::Window},
         [](Goes g) { scrollHandler<PanelShown>(g, panelTasks, panelScrolledTo); }},
        {"Outlook bar: its scroll bar's valueChanged (Object: the widget), the program's refresh", {Goes::Object, Goes::Window},
         [](Goes g) { scrollHandler<BarShown>(g, barTasks, barScrolledTo); }},
        {"window extender: the tray's setIcon, the window minimised", {Goes::Object, Goes::Window},
         [](Goes g) { trayStep("setIcon", g); }},
        {"window extender: the tray's setToolTip, the window minimised", {Goes::Object, Goes::Window},
         [](Goes g) { trayStep("setToolTip", g); }},
        {"window extender: the tray's add, the window minimised", {Goes::Object, Goes::Window},
         [](Goes g) { trayStep("add", g); }},
        {"tooltip control: shown", {Goes::Object, Goes::Window}, [](Goes g) { tooltipSignal(g, TipSignal::Shown); }},
        {"tooltip control: popped", {Goes::Object, Goes::Window}, [](Goes g) { tooltipSignal(g, TipSignal::Popped); }},
        {"alerted keys: PROCESSALERTKEYS", {Goes::Object, Goes::Window}, alertKey},
        {"type-ahead locator: currentChanged slot", {Goes::Object}, [](Goes g) { locator(g, false); }},
        {"type-ahead locator: its own search", {Goes::Object, Goes::Window}, [](Goes g) { locator(g, true); }},
        {"window extender: closingDown (Object), tray click (Window)", {Goes::Object, Goes::Window}, windowExtender},
        {"menu bar: sub-menu's ONINITMENUPOPUP, by a click on the bar", {Goes::Window, Goes::Object, Goes::Manager},
         [](Goes g) { menuBarSubMenu(g, false); }},
        {"menu bar: the entry's DRAWTOPLEVELITEM as its sub-menu opens, by a click on the bar",
         {Goes::Window, Goes::Manager}, [](Goes g) { menuBarSubMenu(g, true); }},
        {"menu: ONUNINITMENUPOPUP deleting the entry chosen with Return", {Goes::Sibling, Goes::Object},
         chosenEntryDeletedOnClose},
        {"resizer: BEFORERESIZE, the window resized", {Goes::Manager}, [](Goes g) { resizerHook(g, true); }},
        {"resizer: AFTERRESIZE, the window resized", {Goes::Manager}, [](Goes g) { resizerHook(g, false); }},
        {"splitter bar: AFTERRESIZE, the bar dragged", {Goes::Object, Goes::Manager, Goes::Window}, splitterDrag},
        {"resizer: a pane's resize it makes, the window resized", {Goes::Manager}, [](Goes g) { paneResized(g, false); }},
        {"splitter bar: a pane's resize it makes, the bar dragged", {Goes::Object, Goes::Manager},
         [](Goes g) { paneResized(g, true); }},
        {"tooltip control: needText", {Goes::Nothing, Goes::Object, Goes::Window}, tooltipAnswer},
        {"window extender: PROCESSSHUTDOWN at the session's end", {Goes::Object, Goes::Window}, sessionEnd},
        {"window subclass: CALLBACKPROC on a click", {Goes::Object, Goes::Window, Goes::Manager},
         [](Goes g) { subclassWatcher(g, false); }},
        {"window subclass: CALLBACKPROC on a key", {Goes::Object, Goes::Window, Goes::Manager},
         [](Goes g) { subclassWatcher(g, true); }},
        {"calendar: a right-click on free time, SelectionChanged", {Goes::Object, Goes::Window},
         [](Goes g) { calendarEvent(g, CalendarInput::RightClickOnTime); }},
        {"calendar: a key typed on the selected time, NewEventTyped", {Goes::Object, Goes::Window},
         [](Goes g) { calendarEvent(g, CalendarInput::TypedOnSelection); }},
        {"calendar: a subject typed in place and Return, EventAddedEx", {Goes::Object, Goes::Window},
         [](Goes g) { calendarEvent(g, CalendarInput::SubjectReturned); }},
        {"Gantt chart: a press on the rows, MouseDown", {Goes::Object, Goes::Window}, [](Goes g) { ganttEvent(g, "GanttRows"); }},
        {"Gantt chart: a press on the chart, MouseDown", {Goes::Object, Goes::Window}, [](Goes g) { ganttEvent(g, "GanttChart"); }},
        {"Gantt chart: Escape in the rows, KeyPress", {Goes::Object, Goes::Window}, [](Goes g) { ganttEvent(g, "Escape"); }},
        {"ribbon: a tab's filler, run for its groups", {Goes::Object, Goes::Window}, ribbonFiller},
        {"window manager: takeWindowEvent on a key", {Goes::Manager, Goes::Window}, [](Goes g) { windowManagerStep(g, false); }},
        {"window manager: takeTimer", {Goes::Manager, Goes::Window}, [](Goes g) { windowManagerStep(g, true); }},
    };
    // VELMORA_CALLOUT_SITE runs only the rows whose name holds it (to follow one under a debugger).
    const QString only = qEnvironmentVariable("VELMORA_CALLOUT_SITE");
    for (const Site& site : sites)
        for (const Goes goes : site.goes) {
            if (!QString::fromUtf8(site.name).contains(only))
                continue;
            SCOPED_TRACE(testing::Message() << site.name << " deleting " << nameOf(goes));
            site.run(goes);
        }
}
