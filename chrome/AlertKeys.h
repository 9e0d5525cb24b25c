#pragma once
#include "runtime/LifeToken.h"
#include <QObject>
#include <QPointer>
#include <Qt>

#include <cstdint>
#include <set>
#include <vector>

// Key codes as windows and their handlers see them: the virtual key (letters 65..90, digits
// 48..57, keypad plus 107 and minus 109, F1 112 ...) plus 0x100 for Shift, 0x200 for Ctrl and
// 0x400 for Alt; punctuation keys as Windows names them (186..192, 219..222). 0 for a key that
// has no code.
namespace cfckeys {
inline constexpr int32_t ShiftBit = 0x100;
inline constexpr int32_t CtrlBit = 0x200;
inline constexpr int32_t AltBit = 0x400;
// The alert-key event a window receives for an alerted key.
inline constexpr int AlertKeyEvent = 15;
// `scanCode` is the key's position (QKeyEvent::nativeScanCode, 0 unknown): a key whose
// character has no code, such as a shifted digit, takes the code of the key it is on.
int32_t keyCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode = 0);
} // namespace cfckeys

// A set of key codes a window alerts: pressing one of them in the window is handed to
// PROCESSALERTKEYS instead of the focused control.
class CFCALERTKEYSCLASS {
public:
    CFCALERTKEYSCLASS() = default;
    CFCALERTKEYSCLASS(const CFCALERTKEYSCLASS&) = delete;
    CFCALERTKEYSCLASS& operator=(const CFCALERTKEYSCLASS&) = delete;
    virtual ~CFCALERTKEYSCLASS();
    void ADDKEY(int32_t key) { m_keys.insert(key); }
    void DELETEKEY(int32_t key) { m_keys.erase(key); }
    bool ISKEYEXISTS(int32_t key) const { return m_keys.count(key) != 0; }
    const std::set<int32_t>& keys() const { return m_keys; }
    // Alerts every key of the set on `window`, a window or one control (none: the active
    // window): keys of the set pressed in it, or in any control of a window, reach
    // PROCESSALERTKEYS instead of the control.
    void SETKEYS(QObject* window = nullptr);
    // The window or control the alert key being processed was pressed in.
    QObject* ALERTCONTROL() const { return m_control; }
    // An alert key pressed in `control`.
    void TAKEALERT(QObject* control, int32_t key);
    // An event the window received: an alert-key event for a key of the set is processed.
    void TRANSLATEALERT(int event, int32_t key);
    virtual void PROCESSALERTKEYS(int32_t key) { (void)key; }

private:
    std::set<int32_t> m_keys;
    std::vector<QPointer<QObject>> m_filters; // removed with the set
    QPointer<QObject> m_control;
    LifeToken m_life;
};

// Attaches a key set to a window: the keys of the set pressed anywhere in the window reach
// the set's handler.
class CFCALERTKEYSWINDOWCLASS : public QObject {
public:
    CFCALERTKEYSWINDOWCLASS() = default;
    ~CFCALERTKEYSWINDOWCLASS() override;
    // `set` may be null (nothing is alerted); it must outlive this object or be detached.
    // Without a window the active window is the one.
    void INIT(CFCALERTKEYSCLASS* set, QObject* window = nullptr);
    void TRANSLATEALERT(int event, int32_t key);
    CFCALERTKEYSCLASS* set() const { return m_set; }
    QObject* window() const { return m_window; }

private:
    CFCALERTKEYSCLASS* m_set = nullptr;
    QPointer<QObject> m_window;
    QPointer<QObject> m_watch;
};
