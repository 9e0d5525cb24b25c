// The toolbar and the sheet painter call the program's code (a handler of a window's events),
// which may delete the toolbar or painter that called it, or their window. Each case is driven
// by real input (a click on the toolbar's band, the pointer moving inside an open popup) or the
// real call; afterwards what went is gone, nothing of it was touched, and what is left goes on
// working.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <utility>

#include "chrome/PxpSheet.h"
#include "chrome/VorovevevClass.h"
#include "tests/chrome/MenuBandWindow.h"
#include "tests/support/HandlerEnds.h"
#include "tests/support/WaitFor.h"

using ptb::Rect;
using testsupport::waitFor;

namespace {

using testsupport::Goes;
using testsupport::nameOf;
using testsupport::settle;

// The program's handler of one kind of event on one object: the first time it comes, it runs
// `end`, whose answer says whether the event was taken.
class EndOn : public QObject {
public:
    EndOn(QObject* watched, QEvent::Type type, std::function<bool()> end)
        : m_type(type)
        , m_end(std::move(end))
    {
        watched->installEventFilter(this);
    }
    int ran = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != m_type || !m_end)
            return false;
        ++ran;
        return std::exchange(m_end, nullptr)();
    }

private:
    QEvent::Type m_type;
    std::function<bool()> m_end;
};

// The menu band's close button over a maximised MDI child: the child's close handler deletes
// the toolbar, or the whole window and the toolbar with it.
void mdiClose(Goes goes)
{
    QPointer<QMainWindow> window = new QMainWindow;
    window->menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Open"));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* host = new QWidget;
    auto* area = new QMdiArea;
    layout->addWidget(host);
    layout->addWidget(area, 1);
    window->setCentralWidget(central);
    window->resize(500, 300);
    const QPointer<QMdiSubWindow> child = area->addSubWindow(new QLabel(QStringLiteral("Račun")));
    const QPointer<VOROVEVEVCLASS> tb = new VOROVEVEVCLASS;
    tb->INITCONTROL(host, true);
    tb->ADDMENU(100);
    tb->INIT();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    child->showMaximized();
    ASSERT_TRUE(waitFor([&] { return tb->BMDIVISIBLE && tb->GETCONTROL(-3)->RAREA.width() > 0 && !tb->MENUISCLOSING; }));

    EndOn end(child, QEvent::Close, [&] {
        if (goes == Goes::Object) {
            delete tb.data();
            return false; // the child closes as it would
        }
        delete window.data();
        return true;
    });
    const Rect r = tb->GETCONTROL(-3)->RAREA;
    const QPoint at(int(r.left + 4), int(r.top + 4));
    QTest::mouseMove(tb, at);
    QTest::mousePress(tb, Qt::LeftButton, {}, at);
    if (tb)
        QTest::mouseRelease(tb, Qt::LeftButton, {}, at);
    EXPECT_EQ(end.ran, 1);
    settle();
    EXPECT_FALSE(tb);
    EXPECT_EQ(bool(window), goes == Goes::Object);
    if (window) { // the window goes on without its toolbar: the child closed, the host is back
        EXPECT_TRUE(waitFor([&] { return !child || child->isHidden(); }));
        EXPECT_TRUE(waitFor([&] { return host->isVisible(); }));
        window->repaint();
    }
    delete window.data();
}

// The pointer sweeping from an open title's popup to the next title of the menu band closes
// that popup (Qt's own loop runs it): the window's handler of its hiding deletes the toolbar.
void sweepToNextTitle(Goes goes)
{
    QPointer<QMainWindow> window = new QMainWindow;
    QMenu* file = window->menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open"));
    window->menuBar()->addMenu(QStringLiteral("&Edit"))->addAction(QStringLiteral("&Copy"));
    const QPointer<VOROVEVEVCLASS> tb = addMenuBand(*window);
    // Qt goes on with the popup inside its own hiding: a handler there ends the window with
    // deleteLater.
    EndOn end(file, QEvent::Hide, [&] {
        goes == Goes::Object ? delete tb.data() : window->deleteLater();
        return false;
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(waitFor([&] { return tb->GETCONTROL(101)->RAREA.width() > 0; }));
    const Rect edit = tb->GETCONTROL(101)->RAREA;
    const QPoint over = tb->mapToGlobal(QPoint(int(edit.left + 5), int(edit.top + 5)));
    QTimer sweep;
    sweep.setInterval(5);
    QObject::connect(&sweep, &QTimer::timeout, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup && popup != file)
            popup->close(); // the next title's popup, opened once the window lets the toolbar go on
        if (popup != file)
            return;
        QMouseEvent move(QEvent::MouseMove, popup->mapFromGlobal(over), over, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &move);
    });
    sweep.start();
    const Rect r = tb->GETCONTROL(100)->RAREA;
    const QPoint at(int(r.left + 5), int(r.top + 5));
    QTest::mouseMove(tb, at);
    QTest::mousePress(tb, Qt::LeftButton, {}, at); // the popup's loop runs inside the press
    if (tb)
        QTest::mouseRelease(tb, Qt::LeftButton, {}, at);
    EXPECT_TRUE(waitFor([&] { return end.ran == 1 && !tb; }));
    sweep.stop();
    if (QWidget* open = QApplication::activePopupWidget())
        open->close();
    settle();
    EXPECT_EQ(bool(window), goes == Goes::Object);
    if (window) { // the window goes on with its own menu bar
        EXPECT_TRUE(waitFor([&] { return window->menuBar()->isVisible(); }));
        window->repaint();
    }
    delete window.data();
}

// The sheet painter's wizard mode lays the sheet's pages out again: a handler of that resize
// deletes the painter, or the window holding the sheet.
void sheetWizard(Goes goes)
{
    QPointer<QWidget> window = new QWidget;
    const QPointer<QTabWidget> sheet = new QTabWidget(window);
    for (const char* name : {"Osoba", "Tvrtka", "Šifre"})
        sheet->addTab(new QWidget, QString::fromUtf8(name));
    sheet->resize(300, 150);
    QPointer<PXPSHEETCLASS> painter = new PXPSHEETCLASS;
    ASSERT_TRUE(painter->INIT(sheet));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    EndOn end(sheet, QEvent::Resize, [&] {
        if (goes == Goes::Object) {
            delete painter.data();
            return false;
        }
        delete window.data();
        return true;
    });
    painter->SETWIZARD(true);
    EXPECT_EQ(end.ran, 1);
    settle();
    EXPECT_FALSE(painter && goes == Goes::Object);
    EXPECT_EQ(bool(window), goes == Goes::Object);
    if (window) { // the sheet has its own tabs again, and they work
        EXPECT_FALSE(sheet->tabBar()->isHidden());
        sheet->setCurrentIndex(2);
        EXPECT_EQ(sheet->currentIndex(), 2);
    }
    delete painter.data();
    delete window.data();
}

} // namespace

TEST(HandlersEndTheirCallers, PaintedWindowsHandlersMayDeleteTheToolbarPainterOrWindow)
{
    const struct {
        const char* what;
        void (*run)(Goes);
    } cases[] = {
        {"the menu band's close button over an MDI child", mdiClose},
        {"the sheet painter's wizard mode", sheetWizard},
        {"the pointer sweeping from an open popup to the next title", sweepToNextTitle},
    };
    for (const auto& c : cases)
        for (const Goes goes : {Goes::Object, Goes::Window}) {
            SCOPED_TRACE(testing::Message() << c.what << ", a handler deleting " << nameOf(goes));
            c.run(goes);
        }
}
