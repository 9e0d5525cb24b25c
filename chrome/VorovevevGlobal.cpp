/*
 * Gives code on any thread one process-wide entry point for reading and changing the toolbar, and
 * binds window buttons to toolbar items. Reads take the facade's lock, then call the toolbar
 * directly; changes are posted as queued calls to the toolbar's thread, each guarded by a QPointer
 * so a toolbar that went away drops them. Bindings sit in m_mimics sorted by item id. A
 * VOROVEVEVMIMICPARENT owns one window's bindings, and each VOROVEVEVMIMICCLASS registers with the
 * facade in INIT and unregisters in KILL, which also runs when its button is destroyed.
 */
#include "chrome/VorovevevGlobal.h"

#include "chrome/VorovevevClass.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTime>

#include <algorithm>

VOROVEVEVGLOBALCLASS AppToolbar;

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

std::function<QWidget*()>& activeHook()
{
    // A function-local static exists on first use, whatever order the files' statics are built in;
    // it stays empty until setActiveContextHook fills it.
    static std::function<QWidget*()> hook;
    return hook;
}
} // namespace

VOROVEVEVGLOBALCLASS::~VOROVEVEVGLOBALCLASS()
{
    // The toolbar must not call back into a facade that is gone.
    Lock lock(m_crit);
    if (m_toolbar)
        m_toolbar->SETGLOBAL(nullptr);
}

// A window's buttons belong to the MDI child that holds them, else to their window.
QWidget* VOROVEVEVGLOBALCLASS::contextOf(QWidget* widget)
{
    // Searching upwards, an MDI sub-window is found before the top-level window that holds it; a
    // widget without a parent is always a window, so null comes back only for a null widget.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
        if (w->isWindow())
            return w;
    }
    return nullptr;
}

QWidget* VOROVEVEVGLOBALCLASS::activeContext()
{
    // A set hook replaces the whole lookup, even when it answers null.
    if (activeHook())
        return activeHook()();
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return nullptr;
    // In a window of MDI children, the active child; the MDI area the focus is in, if any.
    const QList<QMdiArea*> areas = window->findChildren<QMdiArea*>();
    QMdiArea* area = nullptr;
    // The loop does not stop at the first match, so when several areas contain the focus widget
    // the last one listed wins.
    for (QMdiArea* a : areas)
        if (QWidget* f = QApplication::focusWidget(); f && a->isAncestorOf(f))
            area = a;
    // With the focus in no area, the first visible area that has an active child is taken.
    if (!area)
        for (QMdiArea* a : areas)
            if (a->activeSubWindow() && a->isVisible()) {
                area = a;
                break;
            }
    // An area that has no active child falls back to the window itself.
    if (area && area->activeSubWindow())
        return area->activeSubWindow();
    return window;
}

void VOROVEVEVGLOBALCLASS::setActiveContextHook(std::function<QWidget*()> hook) { activeHook() = std::move(hook); }

void VOROVEVEVGLOBALCLASS::INIT(VOROVEVEVCLASS* toolbar)
{
    Lock lock(m_crit);
    // The old toolbar drops its pointer to this facade before the new one is bound; binding the
    // same toolbar again only repeats SETGLOBAL.
    if (m_toolbar && m_toolbar != toolbar)
        m_toolbar->SETGLOBAL(nullptr);
    m_toolbar = toolbar;
    if (toolbar)
        toolbar->SETGLOBAL(this);
}

void VOROVEVEVGLOBALCLASS::toolbarGone(ptb::Model* toolbar)
{
    Lock lock(m_crit);
    // Compared through the Model base, since that is the pointer the toolbar hands in; a call from
    // any other toolbar leaves the binding alone.
    if (m_toolbar && static_cast<ptb::Model*>(m_toolbar.data()) == toolbar)
        m_toolbar = nullptr;
}

bool VOROVEVEVGLOBALCLASS::bound() const
{
    Lock lock(m_crit);
    return !m_toolbar.isNull();
}

// The change runs on the toolbar's thread, after the changes asked for before it.
template <class F> void VOROVEVEVGLOBALCLASS::post(F&& change)
{
    // Posting under the lock makes the order of changes from different threads follow the order
    // they took the lock.
    Lock lock(m_crit);
    if (!m_toolbar)
        return;
    // The lambda holds its own guard, so a toolbar deleted before the queued call runs turns the
    // call into nothing.
    QPointer<VOROVEVEVCLASS> tb = m_toolbar;
    QMetaObject::invokeMethod(
        m_toolbar.data(),
        [tb, change = std::forward<F>(change)] {
            if (tb)
                change(*tb);
        },
        Qt::QueuedConnection);
}

QString VOROVEVEVGLOBALCLASS::GETTEXT(long id)
{
    Lock lock(m_crit);
    if (!m_toolbar)
        return {};
    // The toolbar's own lock is taken after the facade's, and the qualified call reads the model's
    // text rather than the widget's override.
    std::lock_guard<std::recursive_mutex> tbLock(m_toolbar->CRIT());
    return m_toolbar->ptb::Model::GETTEXT(id);
}

void VOROVEVEVGLOBALCLASS::SETTEXT(long id, const QString& text)
{
    Lock lock(m_crit);
    if (!m_toolbar)
        return;
    // The text waits in the toolbar's string queue under the clock's hundredths; two texts of
    // the same tick are taken in the order they came.
    const long key = QTime::currentTime().msecsSinceStartOfDay() / 10;
    // The text is parked in the toolbar now, so the queued change carries only the id and the key
    // and fetches the text on the toolbar's thread.
    m_toolbar->PUSHSTRING(key, text, 0);
    post([id, key](VOROVEVEVCLASS& tb) { tb.SETTEXT(id, tb.POPSTRING(key)); });
}

bool VOROVEVEVGLOBALCLASS::GETCHECKED(long id)
{
    Lock lock(m_crit);
    // An unbound facade answers false without touching the toolbar.
    return m_toolbar && m_toolbar->GETCHECKED(id);
}

bool VOROVEVEVGLOBALCLASS::GETVISIBLE(long id)
{
    Lock lock(m_crit);
    return m_toolbar && m_toolbar->GETVISIBLE(id);
}

bool VOROVEVEVGLOBALCLASS::GETENABLED(long id)
{
    Lock lock(m_crit);
    return m_toolbar && m_toolbar->GETENABLED(id);
}

bool VOROVEVEVGLOBALCLASS::GETBANDVISIBLE(long band)
{
    Lock lock(m_crit);
    return m_toolbar && m_toolbar->GETBANDVISIBLE(band);
}

void VOROVEVEVGLOBALCLASS::SETCHECKED(long id, bool on)
{
    // The setters return before the change is made, so a read right after may still see the old
    // value; an unbound facade drops them.
    post([id, on](VOROVEVEVCLASS& tb) { tb.SETCHECKED(id, on); });
}

void VOROVEVEVGLOBALCLASS::SETVISIBLE(long id, bool on)
{
    post([id, on](VOROVEVEVCLASS& tb) { tb.SETVISIBLE(id, on); });
}

void VOROVEVEVGLOBALCLASS::SETENABLED(long id, bool on)
{
    post([id, on](VOROVEVEVCLASS& tb) { tb.SETENABLED(id, on); });
}

void VOROVEVEVGLOBALCLASS::SETBANDVISIBLE(long band, bool on)
{
    post([band, on](VOROVEVEVCLASS& tb) { tb.SETBANDVISIBLE(band, on); });
}

void VOROVEVEVGLOBALCLASS::SETBANDCONTROLSENABLED(long band, bool on)
{
    post([band, on](VOROVEVEVCLASS& tb) { tb.SETBANDCONTROLSENABLED(band, on); });
}

void VOROVEVEVGLOBALCLASS::ADDMIMICCLASS(long id, VOROVEVEVMIMICCLASS* mimic)
{
    Lock lock(m_crit);
    // upper_bound puts a new binding after those with the same id, so equal ids keep their
    // registration order, which the first-match search in TRYEXECUTEMIMIC follows.
    auto at = std::upper_bound(m_mimics.begin(), m_mimics.end(), id,
                               [](long v, const Binding& b) { return v < b.CONTROLID; });
    m_mimics.insert(at, Binding{id, mimic->context, mimic->NMODE, mimic});
}

void VOROVEVEVGLOBALCLASS::DELETEMIMICCLASS(VOROVEVEVMIMICCLASS* mimic)
{
    Lock lock(m_crit);
    // Searching from the back removes the latest registration of that mimic, and only that one;
    // std::next(it).base() is the forward iterator of the same element.
    for (auto it = m_mimics.rbegin(); it != m_mimics.rend(); ++it)
        if (it->PCLASS == mimic) {
            m_mimics.erase(std::next(it).base());
            return;
        }
}

void VOROVEVEVGLOBALCLASS::TRYEXECUTEMIMIC(long id)
{
    Lock lock(m_crit);
    QWidget* active = activeContext();
    VOROVEVEVMIMICCLASS* chosen = nullptr;
    for (const Binding& b : m_mimics)
        if (b.CONTROLID == id && b.MODE == 0 && b.PCLASS->currentContext() && b.PCLASS->currentContext() == active) {
            chosen = b.PCLASS;
            break;
        }
    if (!chosen)
        for (const Binding& b : m_mimics)
            if (b.CONTROLID == id && b.MODE == 1) {
                chosen = b.PCLASS;
                break;
            }
    if (chosen)
        chosen->EXECUTEMIMIC();
}

size_t VOROVEVEVGLOBALCLASS::bindingCount() const
{
    Lock lock(m_crit);
    return m_mimics.size();
}

// ---------------------------------------------------------------- one bound button

VOROVEVEVMIMICCLASS::~VOROVEVEVMIMICCLASS()
{
    // Only a registered mimic is killed, so one whose INIT stopped early leaves the item's state
    // alone.
    if (m_registered)
        KILL();
}

void VOROVEVEVMIMICCLASS::INIT(long id, QAbstractButton* b, long mode, VOROVEVEVGLOBALCLASS* global,
                               VOROVEVEVMIMICPARENT*)
{
    NCONTROLID = id;
    NMODE = mode;
    button = b;
    // The context is taken now; currentContext looks it up again later.
    context = VOROVEVEVGLOBALCLASS::contextOf(b);
    m_global = global;
    // Without a facade or a button the fields stay set but no filter is installed and nothing is
    // registered, so m_registered stays false.
    if (!global || !b)
        return;
    b->installEventFilter(this);
    // The window closing takes the binding with it.
    connect(b, &QObject::destroyed, this, [this] {
        button.clear(); // what is being destroyed is no longer a button: never looked at as one
        KILL();
    });
    global->ADDMIMICCLASS(id, this);
    m_registered = true;
}

QWidget* VOROVEVEVMIMICCLASS::currentContext()
{
    // The button may have moved into an MDI child since it was bound.
    if (button)
        context = VOROVEVEVGLOBALCLASS::contextOf(button);
    // Once the button is gone, the last context found is kept.
    return context;
}

bool VOROVEVEVMIMICCLASS::eventFilter(QObject* watched, QEvent* e)
{
    // isEnabled is the effective state, so disabling a parent also reaches the item; false lets
    // the button handle the event itself.
    if (e->type() == QEvent::EnabledChange && watched == button)
        TAKEENABLED(button->isEnabled());
    return false;
}

void VOROVEVEVMIMICCLASS::TAKEENABLED(bool enabled)
{
    if (!m_global)
        return;
    // A mode-0 button only speaks for the item while its window is the active context, so a button
    // in another window cannot change the item the active window uses.
    if (NMODE == 1 || (currentContext() && currentContext() == VOROVEVEVGLOBALCLASS::activeContext()))
        m_global->SETENABLED(NCONTROLID, enabled);
}

void VOROVEVEVMIMICCLASS::TAKEFOCUS(bool focused)
{
    if (!m_global || NMODE != 0)
        return;
    // Gaining focus enables the item only if the button is enabled as well; losing focus disables
    // it.
    m_global->SETENABLED(NCONTROLID, focused && button && button->isEnabled());
}

void VOROVEVEVMIMICCLASS::EXECUTEMIMIC()
{
    if (button)
        QMetaObject::invokeMethod(button.data(), "click", Qt::QueuedConnection);
}

void VOROVEVEVMIMICCLASS::KILL()
{
    // The item is disabled first; only a registered mimic is taken out of the facade, and the
    // filter is removed only while the button still exists.
    if (m_global)
        m_global->SETENABLED(NCONTROLID, false);
    if (m_registered && m_global)
        m_global->DELETEMIMICCLASS(this);
    m_registered = false;
    if (button)
        button->removeEventFilter(this);
}

// ---------------------------------------------------------------- a window's bindings

VOROVEVEVMIMICPARENT::~VOROVEVEVMIMICPARENT() { KILL(); }

void VOROVEVEVMIMICPARENT::ADDMIMIC(long id, QAbstractButton* button, long mode)
{
    Lock lock(m_crit);
    // Without INIT(global) nothing is bound.
    if (!m_global)
        return;
    auto mimic = std::make_unique<VOROVEVEVMIMICCLASS>();
    mimic->INIT(id, button, mode, m_global, this);
    m_mimics.push_back(std::move(mimic));
}

void VOROVEVEVMIMICPARENT::TAKEFOCUS(bool focused)
{
    Lock lock(m_crit);
    for (auto& m : m_mimics)
        if (m)
            m->TAKEFOCUS(focused);
}

void VOROVEVEVMIMICPARENT::KILL()
{
    Lock lock(m_crit);
    // The list is moved out under the lock; clear() makes the moved-from vector definitely empty,
    // and the mimics are freed at the end of the function, their destructors skipping KILL because
    // m_registered is false by then.
    std::vector<std::unique_ptr<VOROVEVEVMIMICCLASS>> mimics = std::move(m_mimics);
    m_mimics.clear();
    for (auto& m : mimics)
        if (m)
            m->KILL();
}

size_t VOROVEVEVMIMICPARENT::count() const
{
    Lock lock(m_crit);
    return m_mimics.size();
}
