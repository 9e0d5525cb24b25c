#include "chrome/AlertKeys.h"
#include "runtime/CallOut.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <functional>

namespace cfckeys {

namespace {

// The key of the main block a key code names by where it sits (xkb key codes, the same on
// every Linux keyboard): the digit row and the punctuation keys, whatever they print.
int32_t positionCode(quint32 scanCode)
{
    if (scanCode >= 10 && scanCode <= 18)
        return 49 + int32_t(scanCode - 10); // 1..9
    switch (scanCode) {
    case 19: return 48; // 0
    case 20: return 189;
    case 21: return 187;
    case 34: return 219;
    case 35: return 221;
    case 47: return 186;
    case 48: return 222;
    case 49: return 192;
    case 51: return 220;
    case 59: return 188;
    case 60: return 190;
    case 61: return 191;
    default: return 0;
    }
}

// Without a key position, a shifted character names the key it is on in the usual layout.
int32_t shiftedCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Exclam: return 49;
    case Qt::Key_At: return 50;
    case Qt::Key_NumberSign: return 51;
    case Qt::Key_Dollar: return 52;
    case Qt::Key_Percent: return 53;
    case Qt::Key_AsciiCircum: return 54;
    case Qt::Key_Ampersand: return 55;
    case Qt::Key_Asterisk: return 56;
    case Qt::Key_ParenLeft: return 57;
    case Qt::Key_ParenRight: return 48;
    case Qt::Key_Underscore: return 189;
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Colon: return 186;
    case Qt::Key_QuoteDbl: return 222;
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_Bar: return 220;
    case Qt::Key_Less: return 188;
    case Qt::Key_Greater: return 190;
    case Qt::Key_Question: return 191;
    default: return 0;
    }
}

} // namespace

int32_t keyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode)
{
    int32_t code = 0;
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        code = qtKey; // Qt's letters are the upper-case codes
    else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        code = keypad ? 96 + (qtKey - Qt::Key_0) : qtKey;
    else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        code = 112 + (qtKey - Qt::Key_F1);
    else {
        switch (qtKey) {
        case Qt::Key_Plus: code = keypad ? 107 : 187; break;
        case Qt::Key_Minus: code = keypad ? 109 : 189; break;
        case Qt::Key_Asterisk: code = keypad ? 106 : 0; break;
        case Qt::Key_Slash: code = keypad ? 111 : 191; break;
        case Qt::Key_Backspace: code = 8; break;
        case Qt::Key_Tab: code = 9; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: code = 13; break;
        case Qt::Key_Escape: code = 27; break;
        case Qt::Key_Space: code = 32; break;
        case Qt::Key_PageUp: code = 33; break;
        case Qt::Key_PageDown: code = 34; break;
        case Qt::Key_End: code = 35; break;
        case Qt::Key_Home: code = 36; break;
        case Qt::Key_Left: code = 37; break;
        case Qt::Key_Up: code = 38; break;
        case Qt::Key_Right: code = 39; break;
        case Qt::Key_Down: code = 40; break;
        case Qt::Key_Insert: code = 45; break;
        case Qt::Key_Delete: code = 46; break;
        case Qt::Key_Clear: code = 12; break;
        case Qt::Key_Pause: code = 19; break;
        case Qt::Key_CapsLock: code = 20; break;
        case Qt::Key_Print: code = 44; break;
        case Qt::Key_Menu: code = 93; break;
        case Qt::Key_NumLock: code = 144; break;
        case Qt::Key_ScrollLock: code = 145; break;
        case Qt::Key_Period: code = keypad ? 110 : 190; break;
        case Qt::Key_Comma: code = keypad ? 110 : 188; break;
        case Qt::Key_Equal: code = 187; break;
        case Qt::Key_Semicolon: code = 186; break;
        case Qt::Key_QuoteLeft: code = 192; break;
        case Qt::Key_BracketLeft: code = 219; break;
        case Qt::Key_Backslash: code = 220; break;
        case Qt::Key_BracketRight: code = 221; break;
        case Qt::Key_Apostrophe: code = 222; break;
        // The Croatian letters sit on the keys a US keyboard has for ; [ \ ] and '.
        case 0x10C: code = 186; break; // Č
        case 0x160: code = 219; break; // Š
        case 0x17D: code = 220; break; // Ž
        case 0x110: code = 221; break; // Đ
        case 0x106: code = 222; break; // Ć
        default: break;
        }
    }
    // A key whose character has no code of its own (a shifted digit or punctuation mark) is
    // the key it is on.
    const bool ownCode = code != 0;
    if (code == 0 && !keypad)
        code = positionCode(scanCode);
    if (code == 0 && !keypad && (modifiers & Qt::ShiftModifier))
        code = shiftedCode(qtKey);
    if (code == 0)
        return 0;
    // A shifted plus or minus is the key itself on keyboards that need Shift to reach it.
    if ((modifiers & Qt::ShiftModifier) && (!ownCode || (code != 107 && code != 109 && code != 187)))
        code |= ShiftBit;
    if (modifiers & Qt::ControlModifier)
        code |= CtrlBit;
    if (modifiers & Qt::AltModifier)
        code |= AltBit;
    return code;
}

} // namespace cfckeys

namespace {
// The key code of a key press (or its shortcut override) in a window when the set alerts it;
// 0 otherwise.
int32_t alertedKey(const CFCALERTKEYSCLASS& set, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return 0;
    auto* key = static_cast<QKeyEvent*>(event);
    const int32_t code = cfckeys::keyCode(key->key(), key->modifiers(), key->nativeScanCode());
    return code != 0 && set.ISKEYEXISTS(code) ? code : 0;
}

// Takes an alerted key from a window: its shortcut override is accepted, so the key stays
// the window's rather than a shortcut's, and the press is handed to `translate`.
template <typename Translate>
bool takeAlertedKey(const CFCALERTKEYSCLASS& set, QEvent* event, Translate translate)
{
    const int32_t code = alertedKey(set, event);
    if (code == 0)
        return false;
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    else
        translate(code);
    return true;
}

// A key pressed in `target`: the target itself, or, for a window, any control on it (the
// focused control receives the key, not the window). A dialog of its own is not part of it.
bool pressedIn(QObject* target, QObject* receiver)
{
    if (receiver == target)
        return true;
    auto* window = qobject_cast<QWidget*>(target);
    auto* widget = qobject_cast<QWidget*>(receiver);
    return window && widget && window->isWindow() && window->isAncestorOf(widget);
}

// Watches the keys of a window or a control. A window's keys go to its focused control, so a
// window is watched where every key passes: at the application, before any control sees it.
class KeyWatch : public QObject {
public:
    KeyWatch(QObject* target, std::function<void(QObject*, int32_t)> take, std::function<const CFCALERTKEYSCLASS*()> set)
        : m_target(target), m_take(std::move(take)), m_set(std::move(set))
    {
        auto* window = qobject_cast<QWidget*>(target);
        m_watched = window && window->isWindow() && QCoreApplication::instance() ? QCoreApplication::instance() : target;
        m_watched->installEventFilter(this);
        // The watch goes with its target.
        connect(target, &QObject::destroyed, this, [this] { deleteLater(); });
    }
    ~KeyWatch() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const CFCALERTKEYSCLASS* set = m_set();
        if (!set || !m_target || !pressedIn(m_target, watched))
            return false;
        // The handler may delete the set, this watch with it, or the window: it runs from a
        // copy, and nothing of the watch is touched after it.
        const auto take = m_take;
        return takeAlertedKey(*set, event, [&](int32_t code) { take(watched, code); });
    }

private:
    QPointer<QObject> m_target;
    QPointer<QObject> m_watched;
    std::function<void(QObject*, int32_t)> m_take;
    std::function<const CFCALERTKEYSCLASS*()> m_set;
};

// The window the program works in now: alerting without a window alerts on it.
QObject* currentWindow()
{
    if (QWidget* w = QApplication::activeWindow())
        return w;
    if (QWidget* f = QApplication::focusWidget())
        return f->window();
    return nullptr;
}
} // namespace

CFCALERTKEYSCLASS::~CFCALERTKEYSCLASS()
{
    for (const QPointer<QObject>& filter : m_filters)
        delete filter.data();
}

void CFCALERTKEYSCLASS::SETKEYS(QObject* window)
{
    if (!window)
        window = currentWindow();
    if (!window)
        return;
    auto* watch = new KeyWatch(
        window, [this](QObject* control, int32_t code) { TAKEALERT(control, code); }, [this] { return this; });
    m_filters.emplace_back(watch);
}

void CFCALERTKEYSCLASS::TAKEALERT(QObject* control, int32_t key)
{
    // PROCESSALERTKEYS may delete this set.
    const auto life = m_life.lifeToken();
    m_control = control;
    TRANSLATEALERT(cfckeys::AlertKeyEvent, key);
    if (!life.expired())
        m_control = nullptr;
}

void CFCALERTKEYSCLASS::TRANSLATEALERT(int event, int32_t key)
{
    if (event == cfckeys::AlertKeyEvent && ISKEYEXISTS(key))
        CallOut(m_life).survives([&] { PROCESSALERTKEYS(key); });
}

void CFCALERTKEYSWINDOWCLASS::INIT(CFCALERTKEYSCLASS* set, QObject* window)
{
    delete m_watch.data();
    m_set = set;
    m_window = window ? window : currentWindow();
    if (m_set && m_window)
        m_watch = new KeyWatch(
            m_window, [this](QObject* control, int32_t code) { if (m_set) m_set->TAKEALERT(control, code); },
            [this] { return m_set; });
}

CFCALERTKEYSWINDOWCLASS::~CFCALERTKEYSWINDOWCLASS() { delete m_watch.data(); }

void CFCALERTKEYSWINDOWCLASS::TRANSLATEALERT(int event, int32_t key)
{
    if (m_set)
        m_set->TRANSLATEALERT(event, key);
}

