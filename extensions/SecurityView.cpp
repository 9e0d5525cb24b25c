/*
 * Puts a window into read-only view mode and wires the run-time security trigger to it.
 * PREPAREVIEWWINDOW walks every descendant widget once: it makes entries read-only and shades them
 * like the button face, disables check boxes, drop lists and the other buttons, and leaves a combo
 * box's inner pieces to the combo itself. PREPARERUNTIMEWINDOW attaches either a window shortcut
 * (invocation 1) or an event filter (invocation 2), and both end in TAKERUNTIMEEVENT;
 * POSTRUNTIMEEVENT serves invocation 2 by posting the configured event type to the active window.
 * Application hooks run inside CallOut, and when survives answers false the remaining steps are
 * skipped.
 */
#include "extensions/Security.h"
#include "runtime/CallOut.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QShortcut>
#include <QTextEdit>

#include "runtime/Dialogs.h"

namespace HBGT {

namespace {

// Skipped by Tab and shown on the button face: it shows, it takes nothing.
void viewedOnly(QWidget* w)
{
    // ClickFocus keeps Tab from stopping here, while a click can still focus the widget so its
    // text can be selected and copied.
    w->setFocusPolicy(Qt::ClickFocus);
    QPalette p = w->palette();
    // Painting Base with the Button colour makes the field look like a button face, not like a
    // place to type.
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    w->setPalette(p);
}

// A template because QLineEdit, QAbstractSpinBox, QPlainTextEdit and QTextEdit each have
// setReadOnly(bool) but share no base class that declares it.
template <class W>
void readOnlyEntry(W* w)
{
    w->setReadOnly(true);
    viewedOnly(w);
}

// An editable combo box shows its text to be read and copied, but its list does not open
// and no key or wheel picks another entry.
class ReadOnlyCombo : public QObject {
public:
    using QObject::QObject;

protected:
    // Answering true swallows the event: presses, double clicks, wheel steps and the keys that
    // step through or open the list. Any other key passes on to the combo, so selecting and
    // copying still work.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_F4:
            case Qt::Key_Space:
                return true;
            default:
                break;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }
};

// Looks at the ancestors only, not at w itself, up to the top level. For example, the line edit
// inside an editable combo box answers true, but the combo box itself answers false.
bool insideCombo(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p))
            return true;
    return false;
}

} // namespace

// Does nothing when viewOnly is false or window is null. findChildren is recursive, so nested
// widgets are handled too. QCheckBox is tested before QAbstractButton, so a check box is disabled
// even when it is keepButton. A list view only gets the focus and colour change.
void SECURITYCLASS::PREPAREVIEWWINDOW(QWidget* window, bool viewOnly, QWidget* keepButton)
{
    if (!viewOnly || !window)
        return;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (insideCombo(w))
            continue; // the combo box's own entry and list go with it
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            readOnlyEntry(e);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // A drop list is disabled; a combo box keeps its text readable.
            if (c->isEditable()) {
                readOnlyEntry(c->lineEdit());
                // The filter is parented to the combo box, so it is deleted with it.
                c->installEventFilter(new ReadOnlyCombo(c));
            } else {
                // A non-editable drop list has no text to copy, so disabling it loses nothing
                // readable.
                c->setEnabled(false);
            }
            viewedOnly(c);
        } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
            viewedOnly(v);
        } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
            readOnlyEntry(s);
        } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
            readOnlyEntry(t);
        } else if (auto* t2 = qobject_cast<QTextEdit*>(w)) {
            readOnlyEntry(t2);
        } else if (qobject_cast<QCheckBox*>(w)) {
            w->setEnabled(false);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // Only keepButton stays enabled; with a null keepButton every button is disabled.
            if (w != keepButton)
                b->setEnabled(false);
        }
    }
    // The filter is parented to the window, so it goes when the window does.
    window->installEventFilter(new ViewWindowFilter(keepButton, window));
}

namespace {

// Takes the run-time event of one window.
class RuntimeEventFilter : public QObject {
public:
    RuntimeEventFilter(SECURITYCLASS& s, QString name, QString description, bool notAvailable, QObject* parent)
        : QObject(parent), m_s(s), m_name(std::move(name)), m_description(std::move(description)), m_notAvailable(notAvailable)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only events sent to the filter's parent window count. A RUNTIMEEVENT of 0 disables the
        // check, because type 0 is QEvent::None. The event is consumed, so it goes no further.
        if (watched == parent() && m_s.RUNTIMEEVENT != 0 && int(event->type()) == m_s.RUNTIMEEVENT) {
            m_s.TAKERUNTIMEEVENT(m_name, m_description, m_notAvailable);
            return true;
        }
        return false;
    }

private:
    SECURITYCLASS& m_s;
    QString m_name, m_description;
    bool m_notAvailable;
};

} // namespace

void SECURITYCLASS::PREPARERUNTIMEWINDOW(QWidget* window, const QString& name, const QString& description,
                                         bool notAvailable)
{
    if (!window)
        return;
    // Invocation 1 needs a nonzero hot key. Any invocation other than 1 or 2 attaches nothing.
    if (RUNTIMEINVOCATION == 1 && RUNTIMEHOTKEY != 0) {
        auto* key = new QShortcut(QKeySequence(RUNTIMEHOTKEY), window);
        // WindowShortcut fires only while this window is active, so each prepared window answers
        // with its own name and description.
        key->setContext(Qt::WindowShortcut);
        // The window is the connection's context, so the connection ends with the window. The
        // lambda keeps its own copies of name, description and notAvailable.
        QObject::connect(key, &QShortcut::activated, window,
                         [this, name, description, notAvailable] { TAKERUNTIMEEVENT(name, description, notAvailable); });
    } else if (RUNTIMEINVOCATION == 2) {
        window->installEventFilter(new RuntimeEventFilter(*this, name, description, notAvailable, window));
    }
}

void SECURITYCLASS::PREPARERUNTIMEBUTTON(QWidget* button)
{
    // The access check is the program's: it may end the button's window, or this object.
    bool granted = false;
    // granted starts false, so a button is hidden when the check denies access. Its visibility is
    // left alone when the check ends the button or this object.
    if (button && CallOut(button, m_life).survives([&] { granted = CHECKACCESS(RUNTIMEDOOR); }))
        button->setVisible(granted);
}

void SECURITYCLASS::TAKERUNTIMEEVENT(const QString& name, const QString& description, bool notAvailable, bool flag)
{
    // The two texts and the message are each guarded: TRANSLATE is a hook, and a failed step skips
    // the rest. The return keeps UPDATERUNTIME from running for such a window.
    if (notAvailable) {
        QString text, title;
        CallOut life(m_life);
        if (life.survives([&] { text = TRANSLATE(QStringLiteral("HBGT::NoRuntimeHere:Message")); })
            && life.survives([&] { title = TRANSLATE(QStringLiteral("HBGT::NoRuntimeHere:Title")); }))
            life.survives([&] { vrt::message(text, title, vrt::Icon::Information, vrt::BUTTON_OK); });
        return;
    }
    // Only the first flag is passed on; UPDATERUNTIME's second flag stays false.
    UPDATERUNTIME(name, description, flag);
}

void SECURITYCLASS::POSTRUNTIMEEVENT()
{
    // Posts nothing unless invocation 2 is chosen with a nonzero event type, or when no window is
    // active.
    if (RUNTIMEINVOCATION != 2 || RUNTIMEEVENT == 0)
        return;
    if (QWidget* w = QApplication::activeWindow())
        QCoreApplication::postEvent(w, new QEvent(QEvent::Type(RUNTIMEEVENT)));
}

bool ViewWindowFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Enter would press the window's default button: nothing but the kept button acts.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A Return or Enter key press is swallowed unless it comes to the kept button itself;
        // every other event passes on.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched != m_keep)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace HBGT
