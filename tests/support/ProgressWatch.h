#pragma once

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace testsupport {

// While it lives, looks for the progress window on every turn of Qt's event loop (the window
// keeps the loop turning while a report lays out its rows): notes that it showed, with its
// cancel button and how far its bar had come, and, when asked, clicks that button as a user
// would.
class ProgressWatch {
public:
    ProgressWatch(QString title, QString cancelText, bool clickCancel)
        : m_title(std::move(title)), m_cancelText(std::move(cancelText)), m_click(clickCancel)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(0);
    }

    bool shown = false;      // the window was on the screen with its cancel button
    bool clicked = false;
    int percentAtClick = -1;

    // Whether a window with the title is on the screen now.
    bool visibleNow() const { return window() != nullptr; }

private:
    QWidget* window() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == m_title)
                return w;
        return nullptr;
    }

    void look()
    {
        QWidget* w = window();
        if (!w || clicked)
            return;
        QPushButton* cancel = nullptr;
        for (auto* b : w->findChildren<QPushButton*>())
            if (b->text() == m_cancelText && b->isVisible())
                cancel = b;
        if (!cancel)
            return;
        shown = true;
        if (!m_click)
            return;
        if (auto* bar = w->findChild<QProgressBar*>())
            percentAtClick = bar->value();
        clicked = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
    }

    QString m_title, m_cancelText;
    bool m_click;
    QTimer m_timer;
};

} // namespace testsupport
