#pragma once
// Ribbon commands chosen as a user chooses them in the assembled window: the tab clicked, the
// button clicked, a popup's entry clicked in the bar the button opened.
#include "controls/RibbonBar.h"
#include "shell/FrameWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace testsupport {

// The shown button of the ribbon's command `id` on the selected tab, or none.
inline QToolButton* ribbonButton(shell::FrameWindow& frame, int id)
{
    controls::RibbonBar* ribbon = frame.ribbon();
    if (!ribbon)
        return nullptr;
    controls::RibbonControl* control = ribbon->findControl(ribbon->selectedTab(), id);
    if (!control)
        return nullptr;
    for (QObject* o : control->associatedObjects())
        if (auto* b = qobject_cast<QToolButton*>(o); b && b->isVisible() && b->window() == &frame)
            return b;
    return nullptr;
}

// Clicks the ribbon button `id`; for a popup, `entry` is then clicked in the bar it opens
// (the bar runs its own loop, so the entry's click waits for it to show). True once the
// window has taken the command.
inline bool clickRibbon(shell::FrameWindow& frame, int id, int entry = 0)
{
    QToolButton* button = ribbonButton(frame, id);
    if (!button)
        return false;
    bool chosen = entry == 0;
    int tries = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* bar = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* action = nullptr;
        if (bar && bar->isVisible())
            for (QAction* a : bar->actions())
                if (auto* c = qobject_cast<controls::RibbonControl*>(a); c && c->id() == entry)
                    action = a;
        if (action) {
            poll.stop();
            chosen = true;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
        } else if (++tries > 1000) {
            poll.stop();
            if (bar)
                bar->close();
        }
    });
    if (entry != 0)
        poll.start();
    QTest::mouseClick(button, Qt::LeftButton);
    if (!testsupport::waitFor([&] { return chosen && !QApplication::activePopupWidget(); }))
        return false;
    // The frame posts the command to the window: once a call posted after it has run, the
    // window has taken it and shows it pending until it has run.
    bool taken = false;
    QMetaObject::invokeMethod(qApp, [&taken] { taken = true; }, Qt::QueuedConnection);
    return testsupport::waitFor([&] { return taken; });
}

// Selects the ribbon's tab of organiser page `page` with the mouse.
inline bool clickRibbonTab(shell::FrameWindow& frame, int page)
{
    controls::RibbonBar* ribbon = frame.ribbon();
    auto* tabs = ribbon ? ribbon->findChild<QTabBar*>() : nullptr;
    const int index = ribbon ? ribbon->tabIndexOfId(page * 100000) : -1;
    if (!tabs || index < 0)
        return false;
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    return testsupport::waitFor([&] { return ribbon->selectedTab() == index; });
}

} // namespace testsupport
