#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace testsupport {

// Runs `step` once `open` answers a shown widget (a popup or modal window that the code under
// test is running in its own loop); after a bound it closes whatever popup or modal window is
// left. A test whose step may never come deletes the watch it returns when it ends.
inline QPointer<QTimer> whenOpen(std::function<QWidget*()> open, std::function<void(QWidget*)> step)
{
    auto* timer = new QTimer;
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [timer, waited, open, step] {
        if (QWidget* w = open(); w && w->isVisible()) {
            timer->deleteLater();
            step(w);
        } else if (waited->elapsed() > 30000) {
            timer->deleteLater();
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start(10);
    return timer;
}

} // namespace testsupport
