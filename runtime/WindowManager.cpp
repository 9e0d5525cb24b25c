#include "runtime/WindowManager.h"

#include <QAbstractItemView>
#include <algorithm>
#include <optional>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QApplication>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QValidator>
#include <QWindow>
#include <QGuiApplication>

#include "runtime/CallOut.h"
#include "runtime/Notify.h"
#include "runtime/RegionalTexts.h"
#include "runtime/Termination.h"

namespace vrt {

bool isHistoryKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_H && key->modifiers() == Qt::ControlModifier;
}

namespace {
int g_modalDepth = 0;
DialogRunner g_dialogRunner;

struct Waiting {
    int depth;
    QPointer<QObject> context;
    std::function<void()> fn;
};
std::vector<Waiting> g_waiting;

class AcceptedEvent : public QEvent {
public:
    explicit AcceptedEvent(int control) : QEvent(type()), control(control) {}
    static QEvent::Type type()
    {
        static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    int control;
};
} // namespace

int modalDepth() { return g_modalDepth; }

ModalScope::ModalScope() { ++g_modalDepth; }

ModalScope::~ModalScope()
{
    --g_modalDepth;
    // Released in the order they arrived, behind what the closing loop left queued.
    std::vector<Waiting> ready;
    std::erase_if(g_waiting, [&](Waiting& w) {
        if (w.depth < g_modalDepth)
            return false;
        ready.push_back(std::move(w));
        return true;
    });
    for (auto& w : ready)
        if (w.context)
            QMetaObject::invokeMethod(w.context.data(), std::move(w.fn), Qt::QueuedConnection);
}

void whenModalDepthAtMost(int depth, QObject* context, std::function<void()> fn)
{
    if (g_modalDepth <= depth) {
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
        return;
    }
    g_waiting.push_back({depth, context, std::move(fn)});
}

namespace {
// A window that runs a loop of its own until it is answered: a modal window, or a popup menu.
bool holdsALoop(const QWidget* w)
{
    return w && w->isWindow() && w->isVisible()
           && (w->isModal() || w->testAttribute(Qt::WA_ShowModal) || w->windowType() == Qt::Popup);
}

void endWindow(QWidget* w, bool insist)
{
    if (!holdsALoop(w))
        return;
    auto* dialog = qobject_cast<QDialog*>(w);
    if (!dialog)
        w->close();
    else if (insist)
        dialog->done(QDialog::Rejected); // past a cancel that asks again
    else
        dialog->reject(); // the form's own cancel, which puts back what it primed
}

void endOpenWindows(bool insist)
{
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (holdsALoop(w))
            open << w;
    for (const QPointer<QWidget>& w : open)
        endWindow(w, insist);
}

QElapsedTimer g_sessionEnd;
constexpr int kAskingWindowMs = 1000; // after this a window's cancel is not asked any more

bool insisting() { return g_sessionEnd.isValid() && g_sessionEnd.elapsed() >= kAskingWindowMs; }

// Windows that open while the session ends are ended as soon as their loop runs.
class SessionEndWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && terminationRequested() && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow())
                QMetaObject::invokeMethod(w, [w] { endWindow(w, insisting()); }, Qt::QueuedConnection);
        }
        return false;
    }
};
} // namespace

void endModalWindows()
{
    static QPointer<SessionEndWatch> watch;
    if (!watch) {
        watch = new SessionEndWatch(qApp);
        qApp->installEventFilter(watch);
    }
    g_sessionEnd.start();
    endOpenWindows(false);
    QTimer::singleShot(kAskingWindowMs, qApp, [] {
        if (terminationRequested())
            endOpenWindows(true);
    });
}

DialogRunner setDialogRunner(DialogRunner runner)
{
    DialogRunner old = std::move(g_dialogRunner);
    g_dialogRunner = std::move(runner);
    return old;
}

namespace {
// The window system hands a new window the keyboard some time after it shows: keys typed
// meanwhile still go to the window below, and Qt drops every key of a window that a modal
// one blocks, so the first letters typed into a form that is opening were lost. A modal
// window therefore opens blocking nothing, takes over the keys meant for the windows that
// were there before it (and swallows their clicks) until it has the keyboard, and blocks
// them from then on. Windows that open after it (a message box, a picker) keep their own
// keys and clicks.
//
// While it is the topmost modal window, a window below that takes the keyboard (a second
// click on the button that opened it, a window system that focuses a form after the picker
// it opened) gives it back at once: a blocked window that holds the keyboard would drop
// every key until the user clicked the modal one.
class OpeningModal : public QObject {
public:
    explicit OpeningModal(QDialog& dialog);
    ~OpeningModal() override;
    // From now on the window blocks the others as a modal window does.
    void settle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isBelow(const QWindow* window) const;
    // The keyboard is on a window below while this one is the modal window on top.
    void takeBackKeyboard();

    // The dialog may end while it runs (its parent window deleted meanwhile).
    QPointer<QDialog> m_dialog;
    QPointer<QWindow> m_parent;
    Qt::WindowModality m_modality;
    bool m_explicitModality;
    bool m_showModal;
    bool m_opening = true;
    QPointer<OpeningModal> m_outer;
    std::vector<QPointer<QWindow>> m_below; // the windows shown when it opened
};

QPointer<OpeningModal> g_opening;
// A window the window system never activates blocks the others all the same after this.
constexpr int kLongestOpeningMs = 2000;

OpeningModal::OpeningModal(QDialog& dialog)
    : m_dialog(&dialog), m_modality(dialog.windowModality()), m_explicitModality(dialog.testAttribute(Qt::WA_SetWindowModality)),
      m_showModal(dialog.testAttribute(Qt::WA_ShowModal))
{
    // A window opened over one still opening: the one below is settled first.
    m_outer = std::exchange(g_opening, this);
    if (m_outer)
        m_outer->settle();
    // Modal to no window at first: nothing is blocked while the keyboard is on its way.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.winId();
    if (QWindow* window = dialog.windowHandle()) {
        m_parent = window->transientParent();
        window->setTransientParent(nullptr);
    }
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w != dialog.windowHandle())
            m_below.emplace_back(w);
    QCoreApplication::instance()->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus && m_dialog && focus == m_dialog->windowHandle())
            settle();
        else if (isBelow(focus))
            takeBackKeyboard();
    });
    QTimer::singleShot(kLongestOpeningMs, this, [this] { settle(); });
    // Asked for at once (a window system may leave a new window without the keyboard).
    QMetaObject::invokeMethod(
        this, [this] {
            if (m_opening && m_dialog && m_dialog->isVisible())
                m_dialog->activateWindow();
        },
        Qt::QueuedConnection);
}

OpeningModal::~OpeningModal()
{
    settle();
    // As the window was before it ran: a later show() is no more modal than it was.
    if (m_dialog) {
        m_dialog->setWindowModality(m_modality);
        m_dialog->setAttribute(Qt::WA_SetWindowModality, m_explicitModality);
        m_dialog->setAttribute(Qt::WA_ShowModal, m_showModal);
    }
    if (g_opening == this)
        g_opening = m_outer;
}

bool OpeningModal::isBelow(const QWindow* window) const
{
    return window && std::any_of(m_below.begin(), m_below.end(), [window](const QPointer<QWindow>& w) { return w == window; });
}

void OpeningModal::takeBackKeyboard()
{
    if (m_dialog && m_dialog->isVisible() && QGuiApplication::modalWindow() == m_dialog->windowHandle())
        m_dialog->activateWindow();
}

void OpeningModal::settle()
{
    if (!m_opening)
        return;
    m_opening = false;
    QCoreApplication::instance()->removeEventFilter(this);
    QWindow* const own = m_dialog ? m_dialog->windowHandle() : nullptr;
    if (QWindow* window = own) {
        window->setTransientParent(m_parent);
        window->setModality(m_modality == Qt::NonModal ? Qt::ApplicationModal : m_modality);
    }
    // Each other window takes its blocked state again (setting its transient parent does).
    for (QWindow* other : QGuiApplication::topLevelWindows())
        if (other != own)
            other->setTransientParent(other->transientParent());
    // The keyboard stayed below (the window system never handed it over): from now on that
    // window would drop every key.
    if (isBelow(QGuiApplication::focusWindow()))
        takeBackKeyboard();
}

bool OpeningModal::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    const bool pointer = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick
                         || type == QEvent::Wheel || type == QEvent::ContextMenu;
    if (!key && !pointer)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only what is meant for the windows below: the window's own, its popups and pickers,
    // and windows opened over it keep their events.
    if (!widget || !isBelow(widget->window()->windowHandle()))
        return false;
    if (pointer)
        return true; // the windows below take no clicks while a modal window is opening
    if (type == QEvent::ShortcutOverride) {
        event->accept(); // no shortcut of the window below runs: the key comes as a key press
        return true;
    }
    const auto* k = static_cast<QKeyEvent*>(event);
    QKeyEvent handed(type, k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(), k->nativeModifiers(), k->text(),
                     k->isAutoRepeat(), quint16(k->count()));
    if (!m_dialog)
        return false;
    QWidget* target = m_dialog->focusWidget() ? m_dialog->focusWidget() : m_dialog.data();
    QCoreApplication::sendEvent(target, &handed);
    return true;
}
} // namespace

int runModal(QDialog& dialog)
{
    ModalScope scope;
    FormKeys keys(dialog);
    if (g_dialogRunner)
        return g_dialogRunner(dialog);
    const KeyboardReturns back(&dialog);
    OpeningModal opening(dialog);
    return dialog.exec();
}

KeyboardReturns::KeyboardReturns(QWidget* window)
    : m_window(window), m_below(QApplication::activeWindow()), m_focus(QApplication::focusWidget())
{
    if (!m_below && window && window->parentWidget())
        m_below = window->parentWidget()->window();
}

KeyboardReturns::~KeyboardReturns()
{
    // To the modal window it opened over (a form under its picker), else to the window below.
    QWidget* back = QApplication::activeModalWidget();
    if (!back || back == m_window || !back->isVisible())
        back = m_below;
    if (!back || !back->isVisible() || back == m_window)
        return;
    back->activateWindow();
    // And to the control that had it there: a window given the keyboard with no control
    // remembered puts it on its first one (the frame's ribbon tabs).
    if (m_focus && m_focus != m_window && m_focus->window() == back && m_focus->isVisible() && m_focus->isEnabled())
        m_focus->setFocus(Qt::ActiveWindowFocusReason);
}

namespace {
bool isOkText(const QString& text)
{
    QString t = text;
    return t.remove(QLatin1Char('&')).compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0;
}

// What the user fills in, as opposed to the buttons and tab strips around it.
bool isField(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QTabBar*>(w))
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(w))
        return !rich->isReadOnly();
    return true;
}

// The first field Tab would reach from the window's start.
QWidget* firstField(QDialog& dialog)
{
    for (QWidget* w = dialog.nextInFocusChain(); w && w != &dialog; w = w->nextInFocusChain())
        if (w->window() == &dialog && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&dialog)
            && !w->focusProxy() && isField(w))
            return w;
    return nullptr;
}

// The tab widget that shows `page` as one of its enabled pages.
QTabWidget* tabsShowing(const QWidget* page)
{
    QWidget* stack = page->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!tabs)
        return nullptr;
    const int index = tabs->indexOf(const_cast<QWidget*>(page));
    return index >= 0 && tabs->isTabEnabled(index) ? tabs : nullptr;
}

// Shown, or shown once the tab pages it lies on are.
bool shownOnItsPage(const QWidget* w, const QDialog& dialog)
{
    for (const QWidget* p = w; p && p != &dialog; p = p->parentWidget())
        if (p->isHidden() && !tabsShowing(p))
            return false;
    return true;
}

bool hasPages(const QDialog& dialog)
{
    for (const QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
        if (tabs->count() > 1 && shownOnItsPage(tabs, dialog))
            return true;
    return false;
}

// The strip of page tabs of a tab widget.
bool isPageStrip(const QWidget* w)
{
    return qobject_cast<const QTabBar*>(w) && qobject_cast<const QTabWidget*>(w->parentWidget());
}

// Every control Tab stops at, in the window's focus order, those on hidden tab pages too. The
// page tabs are not among them: typing on from field to field must not land on a strip that
// takes no text (Ctrl+Tab, Ctrl+PgDn and the mouse choose a page).
QList<QWidget*> tabStops(QDialog& dialog)
{
    QList<QWidget*> out;
    for (QWidget* w = dialog.nextInFocusChain(); w && w != &dialog; w = w->nextInFocusChain())
        if (w->window() == &dialog && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled()
            && !w->focusProxy() && !isPageStrip(w) && shownOnItsPage(w, dialog) && !out.contains(w))
            out << w;
    return out;
}

// The tab widget whose pages hold `w` (or whose page tabs it is), nearest first; none outside
// pages.
QTabWidget* pagesAround(QWidget* w, const QDialog& dialog)
{
    for (QWidget* p = w->parentWidget(); p && p != &dialog; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p))
            return tabs;
    return nullptr;
}

// Ctrl+PgDn / Ctrl+PgUp bring the next or previous enabled page of `tabs` to the front, as
// Ctrl+Tab does; the keyboard goes with it to that page.
void turnPage(QTabWidget& tabs, bool back)
{
    const int n = tabs.count();
    for (int step = 1; step < n; ++step) {
        const int page = (tabs.currentIndex() + (back ? n - step : step)) % n;
        if (tabs.isTabEnabled(page)) {
            tabs.setCurrentIndex(page);
            return;
        }
    }
}

// Takes an Enter meant for `button`: the shortcut check lets the key through, so that it comes
// back as a key press, and the key press presses the button as Space does: a button with a
// menu opens it, any other clicks once, and a key held down does not click again.
bool pressWithEnter(QAbstractButton* button, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (!button->isEnabled() || static_cast<QKeyEvent*>(event)->isAutoRepeat())
        return true;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // The press may run a menu that closes the window, with the button.
    if (CallOut(button).survives([&] { QCoreApplication::sendEvent(button, &press); })) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
        CallOut(button).survives([&] { QCoreApplication::sendEvent(button, &release); });
    }
    return true;
}

// Return or keypad Enter on a focused push or tool button presses it; true when the key was
// taken. Check boxes and options keep the form's Enter.
bool enterPressesButton(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))
        || button->property(kEnterMovesOn).toBool())
        return false;
    return pressWithEnter(button, event);
}

// Home and End in a table that chooses whole rows go to its first and last row, as Ctrl+Home
// and Ctrl+End do: Qt's go to the row's first and last column, which leaves the row chosen as
// it was, and a Delete meant for the last row would take the first.
bool homeEndMovesRows(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Home && key->key() != Qt::Key_End)
        || (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != Qt::NoModifier)
        return false;
    auto* table = qobject_cast<QTableView*>(watched);
    if (!table || table->selectionBehavior() != QAbstractItemView::SelectRows)
        return false;
    QKeyEvent toRow(QEvent::KeyPress, key->key(), key->modifiers() | Qt::ControlModifier, key->text(), key->isAutoRepeat(),
                    quint16(key->count()));
    QCoreApplication::sendEvent(table, &toRow);
    return true;
}

class ButtonKeys : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return enterPressesButton(watched, event) || homeEndMovesRows(watched, event);
    }
};

} // namespace

namespace {
QPointer<ButtonKeys> g_buttonKeys;
}

void installButtonKeys()
{
    if (g_buttonKeys || !QCoreApplication::instance())
        return;
    g_buttonKeys = new ButtonKeys;
    g_buttonKeys->setObjectName(QStringLiteral("vrtButtonKeys")); // a test that installed them removes them by it
    g_buttonKeys->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_buttonKeys);
}

bool FormKeys::tabToNext(QWidget* from, bool back)
{
    // In a list's cell editor Tab belongs to the list.
    for (QWidget* p = from->parentWidget(); p && p != &m_dialog; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p))
            return false;
    const QList<QWidget*> stops = tabStops(m_dialog);
    const qsizetype at = stops.indexOf(from);
    if (at < 0 || stops.size() < 2)
        return false;
    QWidget* to = stops[(at + (back ? stops.size() - 1 : 1)) % stops.size()];
    // Tab goes on past a tab page's last field to the next page, which comes to the front.
    // A page's change runs the program's handlers, which may end the form or the field.
    for (QWidget* p = to; p && p != &m_dialog; p = p->parentWidget())
        if (QTabWidget* tabs = p->isHidden() ? tabsShowing(p) : nullptr)
            if (!CallOut(this, &m_dialog, to, p).survives([&] { tabs->setCurrentWidget(p); }))
                return true;
    to->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

FormKeys::FormKeys(QDialog& dialog) : m_dialog(dialog)
{
    // A form's own set-up has run by now: its multi-line fields and lists are there. Their
    // Tab would insert a tab or step through the rows (changing what is chosen), and the
    // buttons behind them could never be reached.
    for (auto* text : dialog.findChildren<QPlainTextEdit*>())
        text->setTabChangesFocus(true);
    for (auto* text : dialog.findChildren<QTextEdit*>())
        text->setTabChangesFocus(true);
    for (auto* list : dialog.findChildren<QAbstractItemView*>())
        list->setTabKeyNavigation(false);
    // A field that takes only some keys (a number) refuses the others with a beep and a word at the
    // field: nothing typed goes without a sign.
    for (auto* field : dialog.findChildren<QLineEdit*>())
        if (field->validator())
            connect(field, &QLineEdit::inputRejected, this, [this, field] { refuse(field); });
    if (!dialog.focusWidget())
        if (QWidget* first = firstField(dialog))
            first->setFocus(Qt::OtherFocusReason);
    QCoreApplication::instance()->installEventFilter(this);
    installButtonKeys();
}

FormKeys::~FormKeys() { QCoreApplication::instance()->removeEventFilter(this); }

QAbstractButton* FormKeys::okButton(QDialog& dialog)
{
    for (auto* box : dialog.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isVisibleTo(&dialog))
                return b;
    for (auto* b : dialog.findChildren<QPushButton*>())
        if (b->isVisibleTo(&dialog) && (isOkText(b->text()) || b->objectName() == QLatin1String("OK") || b->objectName() == QLatin1String("?OK")))
            return b;
    return nullptr;
}

void FormKeys::refuse(QWidget* at)
{
    QApplication::beep();
    if (!m_sign) {
        m_sign = new QLabel(&m_dialog, Qt::ToolTip);
        m_sign->setObjectName(QStringLiteral("?REFUSED"));
        m_sign->setForegroundRole(QPalette::ToolTipText);
        m_sign->setBackgroundRole(QPalette::ToolTipBase);
        m_sign->setAutoFillBackground(true);
        m_sign->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_sign->setMargin(2);
        m_signTimer = new QTimer(m_sign);
        m_signTimer->setSingleShot(true);
        connect(m_signTimer, &QTimer::timeout, m_sign, &QWidget::hide);
    }
    m_sign->setText(translated(QStringLiteral("Taj se znak ovdje ne može upisati.")));
    m_sign->adjustSize();
    // Beside the field, so that it covers none of the fields below; to its left where the
    // screen ends on its right.
    QPoint place = at->mapToGlobal(QPoint(at->width() + 4, (at->height() - m_sign->height()) / 2));
    if (const QScreen* screen = at->screen(); screen && place.x() + m_sign->width() > screen->geometry().right())
        place.setX(at->mapToGlobal(QPoint(0, 0)).x() - 4 - m_sign->width());
    m_sign->move(place);
    m_sign->show();
    m_sign->raise();
    m_signTimer->start(2000);
}

namespace {

// The date or time `typed` says in the order and widths of `field`'s parts, once every part
// is there and the last one is whole; nothing before.
std::optional<QDateTime> typedDateTime(const QDateTimeEdit& field, const QString& typed)
{
    static const QRegularExpression figures(QStringLiteral("\\d+"));
    QStringList parts;
    for (auto it = figures.globalMatch(typed); it.hasNext();)
        parts << it.next().captured();
    const int count = field.sectionCount();
    if (parts.size() != count || count == 0)
        return std::nullopt;
    const QDateTimeEdit::Section last = field.sectionAt(count - 1);
    if (parts.back().size() < (last == QDateTimeEdit::YearSection ? 4 : 2) && !typed.back().isPunct() && !typed.back().isSpace())
        return std::nullopt;
    QDate date = field.date();
    QTime time = field.time();
    int day = date.day(), month = date.month(), year = date.year(), hour = time.hour(), minute = time.minute(), second = time.second();
    for (int i = 0; i < count; ++i) {
        const int v = parts[i].toInt();
        switch (field.sectionAt(i)) {
        case QDateTimeEdit::DaySection: day = v; break;
        case QDateTimeEdit::MonthSection: month = v; break;
        case QDateTimeEdit::YearSection: year = parts[i].size() <= 2 ? 2000 + v : v; break;
        case QDateTimeEdit::HourSection: hour = v; break;
        case QDateTimeEdit::MinuteSection: minute = v; break;
        case QDateTimeEdit::SecondSection: second = v; break;
        default: return std::nullopt;
        }
    }
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t);
}

} // namespace

bool FormKeys::typedIntoDate(QKeyEvent* key)
{
    QDateTimeEdit& field = *m_dateField;
    auto* line = field.findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly); // not the calendar popup's
    // What is typed shows as typed: neither the field nor its check of each key sees it.
    const auto show = [line](const QString& shown) {
        const QSignalBlocker quiet(line);
        const QValidator* check = line->validator();
        line->setValidator(nullptr);
        line->setText(shown);
        line->setCursorPosition(int(shown.size()));
        line->setValidator(check);
    };
    const QString text = key->text();
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool figureOrMark = plain && text.size() == 1 && (text[0].isDigit() || text[0].isPunct() || text[0] == QLatin1Char(' '));
    if (m_dateTaken) {
        // The separators typed after the last part ("2026." in Croatian) belong to the date.
        if (figureOrMark && !text[0].isDigit())
            return true;
        m_dateField = nullptr;
        return false;
    }
    if (!line)
        return false;
    if (key->key() == Qt::Key_Backspace && !m_typedDate.isEmpty()) {
        m_typedDate.chop(1);
        show(m_typedDate);
        return true;
    }
    if (!figureOrMark) {
        // Anything else ends the typing; a date left half typed shows the field's own again.
        if (!m_typedDate.isEmpty())
            show(field.locale().toString(field.dateTime(), field.displayFormat()));
        m_dateField = nullptr;
        return false;
    }
    if (m_typedDate.isEmpty() && !text[0].isDigit())
        return false;
    m_typedDate += text;
    show(m_typedDate);
    if (const std::optional<QDateTime> whole = typedDateTime(field, m_typedDate)) {
        if (!whole->isValid() || *whole < field.minimumDateTime() || *whole > field.maximumDateTime()) {
            refuse(&field);
            return true;
        }
        field.setDateTime(*whole);
        show(field.locale().toString(field.dateTime(), field.displayFormat())); // the same value sets no text
        m_typedDate.clear();
        m_dateTaken = true;
    }
    return true;
}

bool FormKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A date or time field reached by a click or Tab takes a value typed whole: its own
    // editing takes digits only where its cursor and chosen part let them fit, and refused
    // the rest of "15.03.2026" typed after a click.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (auto* field = qobject_cast<QDateTimeEdit*>(watched); field && field->window() == &m_dialog) {
            const bool reached = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
            m_dateField = reached ? field : nullptr;
            m_typedDate.clear();
            m_dateTaken = false;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress && m_dateField && watched == m_dateField.data() && typedIntoDate(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A typed character no control of the window took has come up to the window itself: it
    // would be lost without a sign.
    if (event->type() == QEvent::KeyPress && watched == &m_dialog && !key->text().isEmpty() && key->text().at(0).isPrint()
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (QWidget* at = QApplication::focusWidget(); at && at->window() == &m_dialog)
            refuse(at);
        else
            QApplication::beep();
        return false;
    }
    if (event->type() == QEvent::KeyPress && (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QTabWidget* tabs = widget && widget == QApplication::focusWidget() && widget->window() == &m_dialog
                               ? pagesAround(widget, m_dialog)
                               : nullptr;
        if (!tabs || tabs->count() < 2)
            return false;
        turnPage(*tabs, key->key() == Qt::Key_PageUp);
        return true;
    }
    // A form on tab pages: Tab walks on through every page's fields, not only the shown one's.
    if (event->type() == QEvent::KeyPress && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget == QApplication::focusWidget() && widget->window() == &m_dialog && hasPages(m_dialog))
            return tabToNext(widget, key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
        return false;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_dialog)
        return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (enterPressesButton(watched, event))
        return true;
    // Ctrl+Enter saves from any field, a multi-line one too, where Enter alone adds a line.
    if (modifiers != Qt::ControlModifier)
        return false;
    QAbstractButton* ok = okButton(m_dialog);
    return ok && pressWithEnter(ok, event);
}

ReentryGuard::ReentryGuard() : m_home(g_modalDepth) {}

void ReentryGuard::rebase(int deeper) { m_home = g_modalDepth + deeper; }

bool ReentryGuard::mayRun() const { return !*m_busy && g_modalDepth == m_home; }

bool ReentryGuard::run(const std::function<void()>& body)
{
    if (!mayRun())
        return false;
    *m_busy = true;
    struct Clear {
        std::shared_ptr<bool> flag;
        ~Clear() { *flag = false; }
    } clear{m_busy};
    body();
    return true;
}

WindowManager::WindowManager(QObject* parent) : QObject(parent) {}

WindowManager::~WindowManager()
{
    if (!m_killed)
        kill();
}

void WindowManager::setWindow(QWidget* window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    installButtonKeys();
}

int WindowManager::init()
{
    m_killed = false;
    m_timerGuard.rebase();
    startTimer();
    return LEVEL_BENIGN;
}

int WindowManager::kill()
{
    if (m_killed)
        return LEVEL_NOTIFY;
    m_killed = true;
    if (m_timer)
        m_timer->stop();
    m_open = false;
    return LEVEL_BENIGN;
}

int WindowManager::run()
{
    CallOut call(this);
    int opened = LEVEL_BENIGN;
    if (!call.survives([&] { opened = init(); }))
        return REQUEST_CANCELLED;
    if (opened != LEVEL_BENIGN) {
        if (!call.survives([&] { kill(); }))
            return REQUEST_CANCELLED;
        if (m_response == RESPONSE_NONE)
            m_response = REQUEST_CANCELLED;
        return m_response;
    }
    if (auto* dialog = qobject_cast<QDialog*>(m_window.data())) {
        m_open = true;
        // The dialog's own timer ticks inside the dialog's loop, one level deeper.
        m_timerGuard.rebase(1);
        const int result = runModal(*dialog);
        if (m_response == RESPONSE_NONE)
            m_response = result == QDialog::Accepted ? REQUEST_COMPLETED : REQUEST_CANCELLED;
    }
    return finishRun();
}

int WindowManager::finishRun()
{
    const int response = m_response;
    return CallOut(this).survives([&] { kill(); }) ? m_response : response;
}

int WindowManager::run(int number, int request)
{
    return REQUEST_CANCELLED;
}

bool WindowManager::open()
{
    CallOut call(this);
    int opened = LEVEL_BENIGN;
    if (!call.survives([&] { opened = init(); }))
        return false;
    if (opened != LEVEL_BENIGN) {
        call.survives([&] { kill(); });
        return false;
    }
    m_open = true;
    if (m_window)
        m_window->show();
    return true;
}

void WindowManager::close()
{
    if (m_window) {
        m_closingByProgram = true;
        // The window's handlers may end this manager as it closes.
        if (!CallOut(this).survives([&] { m_window->close(); }))
            return;
        m_closingByProgram = false;
    }
    if (!m_killed)
        CallOut(this).survives([&] { kill(); });
}

void WindowManager::addResettable(ResetFn fn) { m_resettables.push_back(std::move(fn)); }

void WindowManager::reset(bool force)
{
    // Over a copy: a part reset may add another, or delete the manager.
    const std::vector<ResetFn> resettables = m_resettables;
    CallOut call(this);
    for (const ResetFn& fn : resettables)
        if (!call.survives([&] { fn(force); }))
            return;
}

void WindowManager::setControl(int number, QWidget* widget)
{
    m_makers.erase(number);
    m_controls[number] = widget;
}

void WindowManager::setControlMaker(int number, std::function<QWidget*()> make)
{
    m_controls.erase(number);
    m_makers[number] = std::move(make);
}

void WindowManager::setTarget(int number, std::function<void()> action)
{
    m_targets[number] = std::move(action);
}

QWidget* WindowManager::control(int number) const
{
    if (auto maker = m_makers.find(number); maker != m_makers.end()) {
        // Taken out first: the maker may ask for its own control again.
        const std::function<QWidget*()> make = std::move(maker->second);
        m_makers.erase(maker);
        QWidget* made = nullptr;
        if (!CallOut(this).survives([&] { made = make(); }))
            return nullptr;
        m_controls[number] = made;
    }
    return madeControl(number);
}

QWidget* WindowManager::madeControl(int number) const
{
    auto it = m_controls.find(number);
    return it == m_controls.end() ? nullptr : it->second.data();
}

bool WindowManager::hasControl(int number) const
{
    return m_targets.count(number) || m_makers.count(number) || madeControl(number);
}

void WindowManager::postAccepted(int number)
{
    QCoreApplication::postEvent(this, new AcceptedEvent(number));
}

int WindowManager::accept(int number)
{
    auto it = m_targets.find(number);
    if (it != m_targets.end() && it->second) {
        it->second();
        return LEVEL_BENIGN;
    }
    return takeAccepted(number);
}

void WindowManager::setTimer(int hundredths)
{
    m_timerHundredths = hundredths;
    if (!m_killed)
        startTimer();
}

void WindowManager::startTimer()
{
    if (m_timerHundredths <= 0) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    m_timer->start(m_timerHundredths * 10);
}

bool WindowManager::tick()
{
    return m_timerGuard.run([this] { takeTimer(); });
}

int WindowManager::takeEvent(QEvent*) { return LEVEL_BENIGN; }
int WindowManager::takeAccepted(int) { return LEVEL_BENIGN; }
int WindowManager::takeNewSelection(int) { return LEVEL_BENIGN; }
int WindowManager::takeWindowEvent(QEvent*) { return LEVEL_BENIGN; }
int WindowManager::takeCloseEvent() { return LEVEL_BENIGN; }
int WindowManager::takeNotify(int, int) { return LEVEL_BENIGN; }
int WindowManager::takeTimer() { return LEVEL_BENIGN; }

void WindowManager::setErrors(ErrorClass* errors, const QString& procedure)
{
    m_errors = errors;
    m_procedure = procedure;
    if (m_errors)
        m_errors->setProcedure(procedure);
}

bool WindowManager::deferWhileModal(std::function<void()> fn)
{
    if (modalDepth() <= m_timerGuard.home())
        return false;
    whenModalDepthAtMost(m_timerGuard.home(), this, std::move(fn));
    return true;
}

void WindowManager::receiveNotify(const NotifyEvent& n)
{
    const int code = n.code(), number = n.number();
    if (!deferWhileModal([this, code, number] { takeNotify(code, number); }))
        takeNotify(code, number);
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    if (event->type() == NotifyEvent::type()) {
        receiveNotify(*static_cast<NotifyEvent*>(event));
        return true;
    }
    // A step that ended this manager or its window takes the event.
    if (CallOut(this, watched).answerOr(int(LEVEL_NOTIFY), [&] { return takeEvent(event); }) == LEVEL_NOTIFY)
        return true;
    switch (event->type()) {
    case QEvent::Close:
        if (!m_closingByProgram) {
            // Qt hands the event to the window next: a step that deleted it takes the event.
            CallOut call(watched);
            if (call.answerOr(int(LEVEL_CANCEL), [&] { return takeCloseEvent(); }) == LEVEL_CANCEL) {
                if (call.alive())
                    event->ignore();
                return true;
            }
        }
        return false;
    case QEvent::WindowStateChange:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::KeyPress:
        return CallOut(watched).answerOr(int(LEVEL_NOTIFY), [&] { return takeWindowEvent(event); }) == LEVEL_NOTIFY;
    default:
        return false;
    }
}

bool WindowManager::event(QEvent* event)
{
    if (event->type() == AcceptedEvent::type()) {
        const int control = static_cast<AcceptedEvent*>(event)->control;
        if (!deferWhileModal([this, control] { accept(control); }))
            accept(control);
        return true;
    }
    if (event->type() == NotifyEvent::type()) {
        receiveNotify(*static_cast<NotifyEvent*>(event));
        return true;
    }
    return QObject::event(event);
}

} // namespace vrt
