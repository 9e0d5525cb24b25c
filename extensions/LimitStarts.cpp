/*
 * Lets one thread at a time hold a window procedure and sends refused starts to the running
 * window. CHECKIN tests and claims ACTIVETHREAD in one hold of SYNC. A refused start posts the
 * come-forward event to the window set by SETWINDOW, or marks it wanted until that window is set.
 * The Watcher, a child of the window, passes the window's events to TAKEEVENT, which restores and
 * activates the window. CHECKOUT clears the claim and drops the watcher, and a Ticket runs that
 * check-out when its scope ends.
 */
#include "extensions/LimitStarts.h"

#include <QCoreApplication>

namespace SSTF {

// Hands every event of the running window to TAKEEVENT.
class LIMITSTARTSCLASS::Watcher : public QObject {
public:
    Watcher(LIMITSTARTSCLASS& limit, QWidget* window) : QObject(window), m_limit(limit) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the window's own events go on. Returning false lets the window still handle every
        // event itself.
        if (watched == parent())
            m_limit.TAKEEVENT(static_cast<QWidget*>(watched), event);
        return false;
    }

private:
    LIMITSTARTSCLASS& m_limit;
};

QEvent::Type LIMITSTARTSCLASS::comeForwardEvent()
{
    // Registered once on the first call, so every sender and TAKEEVENT compare the same type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

LIMITSTARTSCLASS::LIMITSTARTSCLASS() = default;

LIMITSTARTSCLASS::~LIMITSTARTSCLASS()
{
    ST::CRITICALPROCEDURE held(&SYNC);
    // The QPointer is null if the window already destroyed its child watcher, and then nothing is
    // deleted.
    delete m_watcher.data();
}

LIMITSTARTSCLASS::Result LIMITSTARTSCLASS::CHECKIN(bool& allowed, uint8_t& request)
{
    allowed = false;
    // The request passes without touching the state, and allowed stays false, so no check-out
    // follows.
    if (request == 4)
        return NotLimited;
    ST::CRITICALPROCEDURE held(&SYNC);
    if (ACTIVETHREAD != std::thread::id()) {
        request = 0;
        // Sent while the section is held, so the running window cannot check out between.
        if (m_window)
            sendForward(m_window);
        else
            m_forwardWanted = true;
        return Refused;
    }
    ACTIVETHREAD = std::this_thread::get_id();
    // Cleared so a refused start never reaches the previous holder's window.
    m_window = nullptr;
    m_forwardWanted = false;
    allowed = true;
    return CheckedIn;
}

bool LIMITSTARTSCLASS::CHECKOUT(bool& allowed)
{
    if (!allowed)
        return false;
    ST::CRITICALPROCEDURE held(&SYNC);
    ACTIVETHREAD = std::thread::id();
    m_window = nullptr;
    m_forwardWanted = false;
    delete m_watcher.data();
    return true;
}

void LIMITSTARTSCLASS::TAKEEVENT(QWidget* window, QEvent* event)
{
    if (!window || event->type() != comeForwardEvent())
        return;
    // Back to the state it had before it was minimised: a maximised window stays maximised.
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    }
    window->raise();
    window->activateWindow();
}

void LIMITSTARTSCLASS::SETWINDOW(QWidget* window)
{
    ST::CRITICALPROCEDURE held(&SYNC);
    // Only the checked-in thread sets the window; any other caller is ignored.
    if (ACTIVETHREAD != std::this_thread::get_id())
        return;
    delete m_watcher.data();
    m_window = window;
    if (!window)
        return;
    m_watcher = new Watcher(*this, window);
    // Answers a start that was refused before the window existed.
    if (m_forwardWanted)
        sendForward(window);
    m_forwardWanted = false;
}

bool LIMITSTARTSCLASS::running() const
{
    ST::CRITICALPROCEDURE held(&SYNC);
    return ACTIVETHREAD != std::thread::id();
}

void LIMITSTARTSCLASS::sendForward(QWidget* window)
{
    // The window lives on its own thread; the event is handled there.
    QCoreApplication::postEvent(window, new QEvent(comeForwardEvent()));
}

LIMITSTARTSCLASS::Ticket LIMITSTARTSCLASS::checkIn(uint8_t& request)
{
    Ticket t;
    t.m_result = CHECKIN(t.m_allowed, request);
    // Only an allowed start keeps m_limit, so only its destructor checks out.
    if (t.m_allowed)
        t.m_limit = this;
    return t;
}

LIMITSTARTSCLASS::Ticket::Ticket(Ticket&& other) noexcept
    : m_limit(other.m_limit), m_allowed(other.m_allowed), m_result(other.m_result)
{
    // The moved-from ticket no longer checks out; only the new one does.
    other.m_limit = nullptr;
    other.m_allowed = false;
}

LIMITSTARTSCLASS::Ticket::~Ticket()
{
    if (m_limit)
        m_limit->CHECKOUT(m_allowed);
}

void LIMITSTARTSCLASS::Ticket::setWindow(QWidget* window)
{
    if (m_limit)
        m_limit->SETWINDOW(window);
}

} // namespace SSTF
