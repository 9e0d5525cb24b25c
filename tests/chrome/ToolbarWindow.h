#pragma once
// Offscreen windows that hold the self-drawn toolbar, for the toolbar's tests.
#include "chrome/VorovevevClass.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <vector>

// A toolbar that takes `host`'s place, with `onItem` (event, band, id, value) connected
// before INITCONTROL, so that no item event of the set-up goes unseen. `context` ends the
// connection when it goes.
inline VOROVEVEVCLASS* hostedToolbar(QWidget* host, const QObject* context, std::function<void(long, long, long, long)> onItem,
                                     bool autoResize = true, VOROVEVEVCLASS* tb = new VOROVEVEVCLASS)
{
    QObject::connect(tb, &VOROVEVEVCLASS::itemEvent, context,
                     [onItem = std::move(onItem)](long e, long band, long id, long value, int) { onItem(e, band, id, value); });
    tb->INITCONTROL(host, autoResize);
    return tb;
}

// The host of a toolbar inside a main window's central widget (400 by 200).
inline QWidget* mainWindowHost(QMainWindow& main)
{
    auto* host = new QWidget;
    auto* central = new QWidget;
    (new QVBoxLayout(central))->addWidget(host);
    main.setCentralWidget(central);
    main.resize(400, 200);
    return host;
}

struct ToolbarEvent {
    long event, band, id, value;
};

// A window with a host control in a layout, a field below it and a toolbar taking the host's
// place; the toolbar's item events are kept in `events`.
struct ToolbarWindow {
    // Before the window: closing the window still reports the focus leaving a field.
    std::vector<ToolbarEvent> events;
    QWidget window;
    QWidget* host = new QWidget(&window);
    QLineEdit* below = new QLineEdit(&window);
    QPointer<VOROVEVEVCLASS> tb;

    explicit ToolbarWindow(VOROVEVEVCLASS* toolbar = new VOROVEVEVCLASS, bool autoResize = true, int hostHeight = 0)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        if (hostHeight)
            host->setFixedHeight(hostHeight);
        layout->addWidget(host);
        layout->addWidget(below);
        layout->addStretch();
        window.resize(400, 200);
        tb = hostedToolbar(
            host, &window, [this](long e, long band, long id, long value) { events.push_back({e, band, id, value}); }, autoResize,
            toolbar);
    }
    bool showAndInit()
    {
        tb->INIT();
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // The middle of item `id`, in the toolbar's coordinates.
    QPoint centre(long id) const
    {
        const ptb::Rect r = tb->GETCONTROL(id)->RAREA;
        return QPoint(int(r.left + r.width() / 2), int(r.top + r.height() / 2));
    }
};
