// The resizer and a splitter bar on real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "chrome/ResizeWidgets.h"
#include "tests/support/TestSupport.h"

using namespace MH;

TEST(ResizeWidgets, ControlsFollowTheWindowAndUpdatesComeBack)
{
    QWidget outer;
    auto* window = new QWidget(&outer);
    window->setGeometry(0, 0, 300, 200);
    auto* list = new QWidget(window);
    list->setGeometry(10, 10, 100, 50);
    auto* access = new WidgetResizeAccess(window);
    access->setControl(1, list);
    RESIZEFRAMECLASS frame;
    RESIZEWINDOWCLASS resizer;
    resizer.INIT(frame, *access, 300, 200, true, true, false, false);
    resizer.ADDCONTROL(1, 0, 0, 1, 1);
    outer.resize(400, 300);
    outer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));

    window->resize(350, 230);
    EXPECT_EQ(list->geometry(), QRect(10, 10, 150, 80));

    // A resize while the parent holds its updates off leaves them the parent's to turn on.
    outer.setUpdatesEnabled(false);
    window->resize(360, 240);
    outer.setUpdatesEnabled(true);
    EXPECT_TRUE(window->updatesEnabled());
    EXPECT_EQ(list->geometry(), QRect(10, 10, 160, 90));
    resizer.KILL();
}

// A control asked to be narrower than nothing shows empty, and the arithmetic reading it back
// goes on from what was asked until it is placed anew.
TEST(ResizeWidgets, AControlAskedSmallerThanNothingReadsBackAsAsked)
{
    QWidget window;
    window.resize(300, 200);
    auto* panel = new QWidget(&window);
    panel->setGeometry(10, 10, 100, 50);
    WidgetResizeAccess access(&window);
    access.setControl(1, panel);
    const struct {
        QRect asked, shown;
    } cases[] = {
        {{10, 10, -30, 50}, {10, 10, 0, 50}},
        {{20, 10, 40, -5}, {20, 10, 40, 0}},
        {{20, 10, 40, 60}, {20, 10, 40, 60}},
    };
    for (const auto& c : cases) {
        access.setControl(1, c.asked);
        EXPECT_EQ(panel->geometry(), c.shown);
        EXPECT_EQ(access.control(1), c.asked);
    }
    // Placed by someone else, the control reads as it stands.
    access.setControl(1, QRect(10, 10, -30, 50));
    panel->setGeometry(5, 5, 70, 70);
    EXPECT_EQ(access.control(1), QRect(5, 5, 70, 70));
}

namespace {
// A 600 by 300 window with a pane left of a splitter bar at 200, both numbered (1 and 9).
struct SplitWindow {
    QWidget window;
    QWidget* left = new QWidget(&window);
    SplitterBar* handle = new SplitterBar(Qt::Horizontal, &window);
    WidgetResizeAccess* access = new WidgetResizeAccess(&window);
    SplitWindow()
    {
        window.resize(600, 300);
        left->setGeometry(0, 0, 200, 300);
        handle->setGeometry(200, 0, 4, 300);
        access->setControl(1, left);
        access->setControl(9, handle);
    }
};
} // namespace

TEST(ResizeWidgets, SplitterBarDragsByTheBarsRulesAndMovesItsPanes)
{
    SplitWindow split;
    QWidget& window = split.window;
    QWidget* left = split.left;
    SplitterBar* handle = split.handle;
    auto* right = new QWidget(&window);
    right->setGeometry(204, 0, 396, 300);
    WidgetResizeAccess* access = split.access;
    access->setControl(2, right);
    RESIZEFRAMECLASS frame;
    RESIZEWINDOWCLASS resizer;
    resizer.INIT(frame, *access, 600, 300, true, true, true, false);
    resizer.ADDCONTROL(1, 0, 0, 0, 1);
    resizer.ADDCONTROL(9, 0, 0, 0, 1);
    resizer.ADDCONTROL(2, 0, 0, 1, 1);
    SPLITWINDOWCLASS bar;
    bar.INIT(&resizer, *access, 1, 9, 100, 100);
    bar.ADDCONTROL(1, 1, false, true);
    bar.ADDCONTROL(2, 2, true, true);
    handle->setBar(&bar, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto send = [handle](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPoint at(x, 10);
        QMouseEvent e(type, QPointF(at), QPointF(handle->mapToGlobal(at)), Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(handle, &e);
    };
    // Idle the bar shows what lies behind it; pressed, its own fill colour.
    handle->setFillColor(Qt::red);
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(QColor(10, 200, 30)));
    EXPECT_EQ(window.grab().toImage().pixelColor(handle->geometry().center()), QColor(10, 200, 30));
    send(QEvent::MouseButtonPress, 2, Qt::LeftButton);
    EXPECT_TRUE(handle->filled());
    EXPECT_EQ(window.grab().toImage().pixelColor(handle->geometry().center()), QColor(Qt::red));
    send(QEvent::MouseMove, 52, Qt::LeftButton);
    EXPECT_EQ(handle->x(), 250);
    send(QEvent::MouseButtonRelease, 52, Qt::NoButton);
    EXPECT_FALSE(handle->filled());
    EXPECT_EQ(left->geometry(), QRect(0, 0, 250, 300));
    EXPECT_EQ(right->geometry(), QRect(254, 0, 346, 300));

    // The panes keep the border where it was put when the window grows.
    window.resize(700, 320);
    ASSERT_TRUE(testsupport::waitFor([&] { return window.width() == 700; }));
    EXPECT_EQ(left->geometry(), QRect(0, 0, 250, 320));
    EXPECT_EQ(handle->geometry(), QRect(250, 0, 4, 320));
    EXPECT_EQ(right->geometry(), QRect(254, 0, 446, 320));

    // Past the far limit the drag stops there at once.
    send(QEvent::MouseButtonPress, 2, Qt::LeftButton);
    send(QEvent::MouseMove, 500, Qt::LeftButton);
    EXPECT_FALSE(bar.dragging());
    EXPECT_EQ(handle->x(), 700 - 100 - 4);
    EXPECT_EQ(right->geometry(), QRect(600, 0, 100, 320));
    resizer.KILL();
}

// The frame area follows its frame window: its size on every resize (not while minimised),
// and whether it is minimised; a layout of a window in a minimised frame waits.
TEST(ResizeWidgets, FrameTrackerFollowsTheFrameWindow)
{
    MH::RESIZEFRAMECLASS frame; // its own, not the process-wide one
    QWidget frameWindow;
    frameWindow.resize(900, 600);
    frameWindow.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return frameWindow.isVisible(); }));
    MH::FrameTracker tracker(frame, &frameWindow);
    EXPECT_EQ(frame.GETW(), 900);
    EXPECT_EQ(frame.GETH(), 600);
    EXPECT_FALSE(frame.MINIMIZED());

    frameWindow.resize(1000, 700);
    ASSERT_TRUE(testsupport::waitFor([&] { return frame.GETW() == 1000; }));
    EXPECT_EQ(frame.GETH(), 700);

    // A window laid out by a resizer in this frame is left alone while the frame is minimised.
    QWidget window;
    window.resize(300, 200);
    auto* child = new QWidget(&window);
    child->setGeometry(10, 10, 100, 50);
    MH::WidgetResizeAccess access(&window);
    access.setControl(1, child);
    MH::RESIZEWINDOWCLASS resizer;
    resizer.INIT(frame, access, 300, 200, true, true, false, false);
    resizer.ADDCONTROL(1, 0, 0, 1, 1);

    frameWindow.showMinimized();
    ASSERT_TRUE(testsupport::waitFor([&] { return frame.MINIMIZED(); }));
    window.resize(350, 230);
    EXPECT_EQ(resizer.RESIZECONTROLS(), 0);
    EXPECT_EQ(child->geometry(), QRect(10, 10, 100, 50));
    frameWindow.showNormal();
    ASSERT_TRUE(testsupport::waitFor([&] { return !frame.MINIMIZED(); }));
    EXPECT_EQ(resizer.RESIZECONTROLS(), 1);
    EXPECT_EQ(child->geometry(), QRect(10, 10, 150, 80));
    resizer.KILL();
}

// A bar object killed mid-drag leaves its bar uncoloured, and one that ended before its widget
// leaves the widget taking the mouse for nothing.
TEST(ResizeWidgets, ASplitterBarOutlivesItsBarObject)
{
    SplitWindow split;
    QWidget& window = split.window;
    SplitterBar* handle = split.handle;
    auto bar = std::make_unique<SPLITWINDOWCLASS>();
    bar->INIT(nullptr, *split.access, 1, 9, 100, 100);
    bar->ADDCONTROL(1, 1, false, true);
    handle->setBar(bar.get(), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 10));
    ASSERT_TRUE(handle->filled());
    bar->KILL();
    EXPECT_FALSE(handle->filled());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 10));
    bar.reset();
    EXPECT_EQ(handle->bar(), nullptr);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 10));
    QTest::mouseMove(handle, QPoint(30, 10));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(handle->filled());
    EXPECT_EQ(handle->x(), 200);
}
