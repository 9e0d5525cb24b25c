/*
 * Carries the frame's side of the exchange with the organiser window: free functions map module
 * and page numbers to a caption and to address-group visibility, OrganiserLink queues outgoing
 * code and number pairs until a receiver is known, and NotificationHandler applies incoming codes
 * to a FrameView. The three watch classes turn repeated state reports into single change events,
 * each remembering only the last value it saw.
 */
#include "shell/FrameProtocol.h"

#include "data/Globals.h"
#include "runtime/Notify.h"
#include "runtime/Text.h"
#include "shell/RibbonModel.h"

namespace shell {

std::optional<QString> moduleCaption(int module, const QString& companyName, const Translate& translate)
{
    // Module 1 shows the company name cut to 255 characters, falling back to the translated
    // description when it is blank or spaces only; the other captions are translated and
    // upper-cased, and 6 and 101 share one text.
    if (module == 1) {
        const QString name = vrt::clip(companyName, 255);
        if (!name.trimmed().isEmpty())
            return name;
        return translate(QStringLiteral("Osobni organizator i poslovna evidencija")).toUpper();
    }
    const char* text = nullptr;
    switch (module) {
    case 2: text = "EMAIL poruke"; break;
    case 3: text = "LISTA zadataka"; break;
    case 4: text = "KALENDAR"; break;
    case 5: text = "PROJEKTI - Gantt"; break;
    case 6:
    case 101: text = "PRIHODI/TROŠKOVI"; break;
    case 7: text = "PASSWORDI"; break;
    case 8: text = "KONTAKTI i adresar"; break;
    case 102: text = "ULAZNI dokumenti - trošak"; break;
    case 103: text = "IZLAZNI dokumenti - prihod"; break;
    case 104: text = "STANJE - prihod/trošak"; break;
    default: return std::nullopt;
    }
    return translate(QString::fromUtf8(text)).toUpper();
}

QString busyCaption(const Translate& translate)
{
    return translate(QStringLiteral("SLANJE/PRIMANJE U TOKU ... MOLIMO PRIČEKAJTE ...")).toUpper();
}

std::optional<std::array<bool, 3>> addressGroupsVisible(int page)
{
    switch (page) {
    case 1: return std::array<bool, 3>{false, false, false};
    case 2: return std::array<bool, 3>{true, false, false};
    case 3: return std::array<bool, 3>{false, true, false};
    case 4: return std::array<bool, 3>{false, false, true};
    default: return std::nullopt;
    }
}

OrganiserLink::OrganiserLink(std::function<int()> receiverId, Sender sender)
    : m_receiverId(std::move(receiverId)), m_sender(std::move(sender))
{
}

// The receiver id is read from the global on every flush, so an organiser window that registers
// after construction is still reached.
OrganiserLink::OrganiserLink()
    : OrganiserLink([] { return GLO::W_FIRST.load(); },
                    [](int receiver, int code, int number) { return vrt::notify(receiver, code, number); })
{
}

void OrganiserLink::send(int code, int number)
{
    // Queues first and then tries to deliver, so a new pair never overtakes older ones still
    // waiting.
    m_waiting.emplace_back(code, number);
    flush();
}

void OrganiserLink::flush()
{
    while (!m_waiting.empty()) {
        const int receiver = m_receiverId();
        // Stops at the first refusal or while no receiver is registered, leaving that pair at the
        // front for the next send or flush.
        if (receiver == 0 || !m_sender(receiver, m_waiting.front().first, m_waiting.front().second))
            return;
        m_waiting.pop_front();
    }
}

void CommandForwarder::executed(int id)
{
    // Ids from kFirstReservedId upward are not forwarded.
    if (id < kFirstReservedId)
        m_link.send(kCommand, id);
}

void CommandForwarder::tabChosen(int tabId)
{
    // The result is both stored and sent, so lastTab always matches the tab last sent.
    m_lastTab = tabNumberForId(tabId, m_lastTab);
    m_link.send(kTabChosen, m_lastTab);
}

bool WidthWatch::changed(int width)
{
    // Before opened, or after opened(0), nothing is reported: opened(800), then changed(800)
    // false, changed(900) true, changed(900) false.
    if (m_last == 0 || width == m_last)
        return false;
    m_last = width;
    return true;
}

NotificationHandler::NotificationHandler(FrameView& view, Translate translate,
                                         std::function<QString()> companyName)
    : m_view(view), m_translate(std::move(translate)), m_companyName(std::move(companyName))
{
}

void NotificationHandler::take(int code, int number)
{
    switch (code) {
    case kModuleShown:
        // The caption changes only for modules that have one, while m_module follows every number
        // and the ribbon tab every number in 1..kTabCount.
        if (auto caption = captionOf(number)) {
            m_view.setCaption(*caption);
            m_captionModule = number;
        }
        m_module = number;
        if (number >= 1 && number <= kTabCount)
            m_view.selectRibbonTab(number);
        break;
    case kCloseDown:
        m_view.closeDown();
        break;
    case kAddressGroups:
        if (auto visible = addressGroupsVisible(number))
            m_view.setAddressGroups(*visible);
        break;
    default:
        break;
    }
}

std::optional<QString> NotificationHandler::caption() const
{
    // Rebuilt on each call, so a changed language or company name shows.
    return m_captionModule == 0 ? std::nullopt : captionOf(m_captionModule);
}

std::optional<QString> NotificationHandler::captionOf(int module) const
{
    return moduleCaption(module, module == 1 ? m_companyName() : QString(), m_translate);
}

WindowStateWatch::Change WindowStateWatch::update(Qt::WindowStates now)
{
    // Only the minimised, maximised and full-screen bits count, so a change in the active state
    // alone is no change: maximised to minimised gives Minimised, minimised to maximised gives
    // None, maximised to normal gives Restored.
    now &= Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    const Qt::WindowStates last = std::exchange(m_last, now);
    if (now == last)
        return Change::None;
    if (now & Qt::WindowMinimized)
        return last & Qt::WindowMinimized ? Change::None : Change::Minimised;
    if (now & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return Change::None;
    // Normal now: back from minimised, or un-maximised; a window that was normal and stays
    // normal has nothing to restore.
    return last & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen) ? Change::Restored : Change::None;
}

TransferWatch::Change TransferWatch::update(long long start)
{
    // Reports 1, 1, 0 give Began, None, Ended; from idle, a 2 gives Ended once and a second 2
    // gives None.
    const bool busy = start == 1;
    // A receive refused at its start goes to 2 without ever showing 1: it has ended as well.
    const bool endedUnseen = !busy && !m_busy && start == 2 && m_last != 2;
    m_last = start;
    if (endedUnseen)
        return Change::Ended;
    if (busy == m_busy)
        return Change::None;
    m_busy = busy;
    return busy ? Change::Began : Change::Ended;
}

} // namespace shell
