#pragma once
// A user at a real window system, for tests of where keys and clicks go: keys go to the window
// that has the keyboard, and a click on a window that does not have it hands it the keyboard
// first, as X11 does.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <deque>
#include <functional>

namespace testsupport {

// A user who waits for what they see and then presses keys, one at each turn of the event
// loop, into whatever window has the keyboard. Steps run in order; a run that gets stuck ends
// after a bound with every modal window closed, so the test fails instead of hanging.
class User : public QObject {
public:
    User()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { turn(); });
    }
    void waitUntil(std::function<bool()> seen) { m_steps.push_back({std::move(seen), {}}); }
    void act(std::function<void()> action) { m_steps.push_back({{}, std::move(action)}); }
    void type(const QString& text)
    {
        for (const QChar c : text)
            act([c] { key(c.toUpper().unicode(), QString(c)); });
    }
    void press(Qt::Key k) { act([k] { key(k, {}); }); }
    void start()
    {
        m_clock.start();
        m_timer.start();
    }
    bool stuck() const { return m_stuck; }
    bool done() const { return m_steps.empty(); }

    // As the window system delivers a key: to the window that has the keyboard.
    static void key(int k, const QString& text)
    {
        QWindow* to = QGuiApplication::focusWindow();
        if (!to)
            return;
        for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
            qt_handleKeyEvent(to, t, k, Qt::NoModifier, text);
    }

private:
    struct Step {
        std::function<bool()> seen;
        std::function<void()> action;
    };
    void turn()
    {
        if (m_steps.empty()) {
            m_timer.stop();
            return;
        }
        if (m_clock.elapsed() > 10000) {
            m_stuck = true;
            m_steps.clear();
            // Hidden ones too: a form hidden before its loop ran would wait for ever.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
            return;
        }
        Step& s = m_steps.front();
        if (s.seen && !s.seen())
            return;
        if (s.action)
            s.action();
        m_steps.pop_front();
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::deque<Step> m_steps;
    bool m_stuck = false;
};

// A click as X11 delivers it: the window clicked gets the keyboard when it has not.
inline void clickAsTheWindowSystem(QWidget* button)
{
    QWindow* window = button->window()->windowHandle();
    if (QGuiApplication::focusWindow() != window)
        button->window()->activateWindow();
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapTo(button->window(), button->rect().center()));
}

} // namespace testsupport
