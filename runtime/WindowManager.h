#pragma once
#include <QObject>
#include <QPointer>
#include <memory>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "runtime/ErrorClass.h"
#include "runtime/RequestCodes.h"

class QAbstractButton;
class QDateTimeEdit;
class QKeyEvent;
class QEvent;
class QDialog;
class QLabel;
class QTimer;

namespace vrt {

class NotifyEvent;

// ---- modal loops ------------------------------------------------------------------------

// How many modal loops are open on the GUI thread right now.
int modalDepth();

// Counts one modal loop for as long as it lives.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// A session end: every modal window and popup menu open now is cancelled as Esc would cancel
// it (a question answers as nobody pressing would answer it), and so is each one that opens
// while the end lasts, so that no window's loop holds the program up. A window that will not
// go (its cancel asks again) is closed without asking a moment later.
void endModalWindows();

// Ctrl+H, which puts back the value a form's field had in the last record the form saved.
bool isHistoryKey(const QEvent* event);

// Runs `fn` (queued on `context`) once no more than `depth` modal loops are open: what a
// window receives while a modal window runs above it waits until that one has closed.
void whenModalDepthAtMost(int depth, QObject* context, std::function<void()> fn);

// Runs a modal dialog and answers its result. The default is QDialog::exec(); tests install
// one that drives the dialog and returns, so nothing ever blocks.
using DialogRunner = std::function<int(QDialog& dialog)>;
DialogRunner setDialogRunner(DialogRunner runner); // returns the previous one (empty = exec)
// Every modal window runs with the keys of formKeys while it is open.
int runModal(QDialog& dialog);

// While it lives, a window of its own (a form, a message box, a file dialog) runs over the
// others; when it ends, the keyboard goes back to the window below and to the control that had
// it there: a window system that does not hand it over by itself (none at all, without a
// window manager) would leave the keys going nowhere.
class KeyboardReturns {
public:
    explicit KeyboardReturns(QWidget* window);
    ~KeyboardReturns();
    KeyboardReturns(const KeyboardReturns&) = delete;
    KeyboardReturns& operator=(const KeyboardReturns&) = delete;

private:
    QWidget* m_window;
    QPointer<QWidget> m_below;
    QPointer<QWidget> m_focus;
};

// Return and keypad Enter press a focused push or tool button as Space does, in every window of
// the program: the frame's ribbon, the organiser, the forms, the mail program's windows. A
// button whose Enter moves the focus on instead carries the property kEnterMovesOn. Home and
// End in a table that chooses whole rows go to its first and last row, as Ctrl+Home and
// Ctrl+End do. Installed once for the application; later calls do nothing.
void installButtonKeys();
inline constexpr char kEnterMovesOn[] = "vrtEnterMovesOn";

// The keys every modal window answers alike, so a form can be filled and saved without the
// mouse: Tab and Shift+Tab walk every field and button (a multi-line field or a list passes
// Tab on instead of keeping it; the page tabs are left to Ctrl+Tab), a window that gave no
// field the focus opens on its first field, Ctrl+Enter presses OK from any field, and a typed
// character no control takes beeps with a word beside the focus; Esc cancels as the dialog's
// own key.
// Set up once per window; the OK key holds while `keys` (owned by the caller) lives.
class FormKeys : public QObject {
public:
    explicit FormKeys(QDialog& dialog);
    ~FormKeys() override;
    // The button Ctrl+Enter presses: the accepting button of the window's button box, else
    // one named or labelled "OK"; none for a window without one.
    static QAbstractButton* okButton(QDialog& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the focus on from `from` as Tab (or Shift+Tab) does, through hidden tab pages too;
    // false where Qt's own step is left to do it.
    bool tabToNext(QWidget* from, bool back);
    // A beep and, for about two seconds, a word beside `at` that the key was not taken.
    void refuse(QWidget* at);
    // A key typed into the date or time field the keyboard has just reached: true when taken.
    bool typedIntoDate(QKeyEvent* key);
    QDialog& m_dialog;
    QPointer<QLabel> m_sign; // the window's, made at the first refusal
    QTimer* m_signTimer = nullptr;
    // The date or time field reached by a click or Tab, and what was typed into it since.
    QPointer<QDateTimeEdit> m_dateField;
    QString m_typedDate;
    bool m_dateTaken = false;
};

// A periodic handler (a window's timer, its event pump) runs only at the modal depth its
// window lives at and never inside itself: a form opened from the handler, or any other
// modal loop above the window, would otherwise deliver the next ticks into the middle of
// the handler's own work.
class ReentryGuard {
public:
    ReentryGuard();
    void rebase(int deeper = 0); // the window lives at the current depth (+ deeper)
    bool mayRun() const;
    int home() const { return m_home; }
    // Runs `body` when allowed; false when it was skipped.
    bool run(const std::function<void()>& body);

private:
    int m_home;
    // Shared with a running body, which may delete the guard's owner.
    std::shared_ptr<bool> m_busy = std::make_shared<bool>(false);
};

// ---- window manager ---------------------------------------------------------------------

// The life of a window: init builds it and opens what it needs, the event family answers
// what happens to it, kill releases everything, and run drives the three. Control numbers
// name widgets and logical targets (hidden buttons, entries) alike, so a posted "accepted"
// reaches either.
class WindowManager : public QObject {
    Q_OBJECT
public:
    explicit WindowManager(QObject* parent = nullptr);
    ~WindowManager() override;

    // The window the manager looks after; its events come to the take-event family.
    void setWindow(QWidget* window);
    QWidget* window() const { return m_window; }

    // LEVEL_BENIGN when the window may be shown; anything else ends the run at once.
    virtual int init();
    virtual int kill();

    // Modal run of a dialog window (init, runModal, kill); answers response().
    int run();
    // The update procedure of a list: `number` picks the form, `request` says what it does.
    // Unknown numbers answer cancelled: a caller must never take nothing for a completion.
    virtual int run(int number, int request);

    // Non-modal run: init, show. Kill follows close() or the window's destruction.
    bool open();
    void close();
    bool isOpen() const { return m_open; }

    int response() const { return m_response; }
    void setResponse(int response) { m_response = response; }
    int request() const { return m_request; }
    void setRequest(int request) { m_request = request; }

    // Something the manager resets after a change (a browse, a display).
    using ResetFn = std::function<void(bool force)>;
    void addResettable(ResetFn fn);
    virtual void reset(bool force = false);

    // Controls by number.
    void setControl(int number, QWidget* widget);
    // A control made when it is first asked for: the window's start makes only what it shows.
    void setControlMaker(int number, std::function<QWidget*()> make);
    void setTarget(int number, std::function<void()> action);
    QWidget* control(int number) const;
    // The control if it has been made; never makes it.
    QWidget* madeControl(int number) const;
    bool hasControl(int number) const;
    // Queued: the control's target or takeAccepted runs after the current event.
    void postAccepted(int number);
    // Now: runs the control's target, else takeAccepted.
    int accept(int number);

    // The window's timer in hundredths of a second (0 stops it); its ticks are guarded.
    void setTimer(int hundredths);
    int timerHundredths() const { return m_timerHundredths; }
    // One tick as the timer delivers it; false when the guard skipped it.
    bool tick();
    const ReentryGuard& timerGuard() const { return m_timerGuard; }

    // The event family. Each returns LEVEL_BENIGN to go on; a manager that consumed an
    // event returns LEVEL_NOTIFY and nothing else sees it.
    virtual int takeEvent(QEvent* event);
    virtual int takeAccepted(int control);
    virtual int takeNewSelection(int control);
    virtual int takeWindowEvent(QEvent* event);
    virtual int takeCloseEvent(); // LEVEL_CANCEL refuses the close
    virtual int takeNotify(int code, int number);
    virtual int takeTimer();

    // The error manager forms and lists report through, under this window's procedure name.
    void setErrors(ErrorClass* errors, const QString& procedure);
    ErrorClass* errors() const { return m_errors; }
    QString procedure() const { return m_procedure; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void startTimer();
    int finishRun();
    // True when the event was put off until the modal windows above this one have closed.
    bool deferWhileModal(std::function<void()> fn);
    void receiveNotify(const NotifyEvent& n);

    QPointer<QWidget> m_window;
    mutable std::map<int, QPointer<QWidget>> m_controls;
    mutable std::map<int, std::function<QWidget*()>> m_makers;
    std::map<int, std::function<void()>> m_targets;
    std::vector<ResetFn> m_resettables;
    QTimer* m_timer = nullptr;
    int m_timerHundredths = 0;
    ReentryGuard m_timerGuard;
    bool m_open = false;
    bool m_killed = true;
    bool m_closingByProgram = false;
    int m_response = RESPONSE_NONE;
    int m_request = REQUEST_NONE;
    ErrorClass* m_errors = nullptr;
    QString m_procedure;
};

} // namespace vrt
