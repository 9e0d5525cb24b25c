#pragma once
#include "extensions/CriticalSection.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <thread>

namespace SSTF {

// Keeps a window procedure from running twice at once in this process. A start checks in;
// while another thread runs the procedure the start is refused and the running window is
// sent the "come forward" event, on which it is activated and restored when minimised. A
// select request (4) is never limited. Any thread may check in: the test and the change of
// the running thread are one hold of SYNC.
class LIMITSTARTSCLASS {
public:
    enum Result : uint8_t { NotLimited = 0, Refused = 1, CheckedIn = 2 };

    LIMITSTARTSCLASS();
    ~LIMITSTARTSCLASS();
    LIMITSTARTSCLASS(const LIMITSTARTSCLASS&) = delete;
    LIMITSTARTSCLASS& operator=(const LIMITSTARTSCLASS&) = delete;

    // `request` is the thread's request code; a refused start sets it to 0. `allowed` says
    // whether this start must check out.
    Result CHECKIN(bool& allowed, uint8_t& request);
    // True when it cleared the running thread; nothing when `allowed` is false.
    bool CHECKOUT(bool& allowed);
    // Every event of the running window passes here; the "come forward" event brings it to
    // the front.
    void TAKEEVENT(QWidget* window, QEvent* event);
    // The running window: later starts send their event to it (also one that was refused
    // before the window existed). Its events reach TAKEEVENT from now on.
    void SETWINDOW(QWidget* window);
    bool running() const;

    // The event a refused start sends to the running window.
    static QEvent::Type comeForwardEvent();

    // A start held for a scope: it checks out when it ends, also by an exception.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket();
        Result result() const { return m_result; }
        void setWindow(QWidget* window);

    private:
        friend class LIMITSTARTSCLASS;
        LIMITSTARTSCLASS* m_limit = nullptr;
        bool m_allowed = false;
        Result m_result = NotLimited;
    };
    Ticket checkIn(uint8_t& request);

private:
    class Watcher;
    void sendForward(QWidget* window);

    mutable ST::CRITICALSECTION SYNC;
    std::thread::id ACTIVETHREAD;
    QPointer<QWidget> m_window;
    QPointer<Watcher> m_watcher;
    bool m_forwardWanted = false;
};

} // namespace SSTF
