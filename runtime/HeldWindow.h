#pragma once
#include <QDialog>
#include <QPointer>

#include <utility>

namespace vrt {

// A dialog, menu or drag the library runs over a window while the program's code runs (its timers,
// a mail check, a handler of the dialog's own): that code may delete the window, and with it
// whatever is the window's child. So it is made on the heap, goes with its parent, and is
// deleted at the end of the scope only if it is still there. Run it through CallOut, watching
// get(), and touch nothing of it once the guard says it went.
template <class Window = QDialog>
class HeldWindow {
public:
    template <class... Args>
    explicit HeldWindow(Args&&... args) : m_window(new Window(std::forward<Args>(args)...))
    {
    }
    ~HeldWindow() { delete m_window.data(); }
    HeldWindow(const HeldWindow&) = delete;
    HeldWindow& operator=(const HeldWindow&) = delete;

    Window& operator*() const { return *m_window; }
    Window* operator->() const { return m_window.data(); }
    Window* get() const { return m_window.data(); }

private:
    QPointer<Window> m_window;
};

} // namespace vrt
