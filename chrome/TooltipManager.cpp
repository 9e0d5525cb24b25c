/*
 * Keeps the application's registry of tooltips, hands their show, pop and link notices back to
 * them as queued calls, and turns menu animation off while menus are open. A pop notice reaches
 * every registered tooltip with a window: the one whose window popped gets OnPop, the others
 * OnUpdate. The manager is made on first use and, once an application object exists, becomes its
 * child and filters every event in it to watch menus. The menus counted in m_popups drive
 * popupsChanged, which saves the animation and fade settings as the first menu opens and restores
 * them when the last one closes.
 */
#include "chrome/TooltipManager.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <algorithm>

CFCTOOLTIPMANAGERCLASS& CFCTOOLTIPMANAGERCLASS::instance()
{
    // A QPointer, so a manager deleted with the application is made anew at the next call.
    static QPointer<CFCTOOLTIPMANAGERCLASS> manager;
    if (!manager)
        manager = new CFCTOOLTIPMANAGERCLASS;
    // Asked for before the application existed, it starts watching at the next call after.
    // A program without widgets (sampledata) has a core application only.
    QCoreApplication* app = QCoreApplication::instance();
    // Having a parent marks the filter as installed, so it is installed once.
    if (app && !manager->parent()) {
        manager->setParent(app); // goes with the application
        app->installEventFilter(manager);
    }
    return *manager;
}

CFCTOOLTIPMANAGERCLASS::CFCTOOLTIPMANAGERCLASS(QObject* parent) : QObject(parent) {}

CFCTOOLTIPMANAGERCLASS::~CFCTOOLTIPMANAGERCLASS()
{
    // Menus still counted as open would otherwise leave the effects off.
    if (m_openPopups > 0) {
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, MENUANIMATION);
        QApplication::setEffectEnabled(Qt::UI_FadeMenu, MENUFADE);
    }
}

void CFCTOOLTIPMANAGERCLASS::ADDTOOLTIP(CfcTooltipClient* tooltip)
{
    // Null and an already registered tooltip are ignored.
    if (tooltip && std::find(TTQ.begin(), TTQ.end(), tooltip) == TTQ.end())
        TTQ.push_back(tooltip);
}

void CFCTOOLTIPMANAGERCLASS::REMOVETOOLTIP(CfcTooltipClient* tooltip) { std::erase(TTQ, tooltip); }

// The notice runs later from the event loop, after the current handling is over; a tooltip without
// a window gets nothing.
void CFCTOOLTIPMANAGERCLASS::post(CfcTooltipClient* tooltip, long code)
{
    QObject* window = tooltip->tooltipWindow();
    if (!window)
        return;
    QPointer<CFCTOOLTIPMANAGERCLASS> self(this);
    QMetaObject::invokeMethod(
        window,
        [self, tooltip, code] {
            // The tooltip may have gone between the notice and its delivery.
            if (self && std::find(self->TTQ.begin(), self->TTQ.end(), tooltip) != self->TTQ.end())
                tooltip->tooltipNotify(code);
        },
        Qt::QueuedConnection);
}

// Only tooltips whose window is the given one are told; a null window matches none.
void CFCTOOLTIPMANAGERCLASS::ONSHOW(QObject* tooltipWindow)
{
    for (CfcTooltipClient* t : std::vector(TTQ))
        if (tooltipWindow && t->tooltipWindow() == tooltipWindow)
            post(t, CfcTooltipClient::OnShow);
}

void CFCTOOLTIPMANAGERCLASS::ONLINKCLICK(QObject* tooltipWindow)
{
    for (CfcTooltipClient* t : std::vector(TTQ))
        if (tooltipWindow && t->tooltipWindow() == tooltipWindow)
            post(t, CfcTooltipClient::OnLinkClick);
}

void CFCTOOLTIPMANAGERCLASS::ONPOP(QObject* tooltipWindow)
{
    // Every tooltip with a window hears of a pop, so the others can update theirs.
    for (CfcTooltipClient* t : std::vector(TTQ))
        if (t->tooltipWindow())
            post(t, t->tooltipWindow() == tooltipWindow ? CfcTooltipClient::OnPop : CfcTooltipClient::OnUpdate);
}

bool CFCTOOLTIPMANAGERCLASS::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Every event of the application passes here, so anything other than these four types leaves
    // at once.
    if (type != QEvent::Polish && type != QEvent::Show && type != QEvent::Hide && type != QEvent::Destroy)
        return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu)
        return false;
    if (type == QEvent::Polish) {
        // A menu decides on its animation after aboutToShow and before it is shown, so the
        // effects go off there; the show below catches a menu polished before this manager.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuOpening(menu); });
    } else if (type == QEvent::Show) {
        menuOpening(menu);
    } else {
        // A menu that hides or goes is dropped, together with any entries already deleted.
        std::erase_if(m_popups, [watched](const QPointer<QObject>& p) { return p.isNull() || p == watched; });
        popupsChanged();
    }
    return false;
}

void CFCTOOLTIPMANAGERCLASS::menuOpening(QMenu* menu)
{
    // Deleted menus are pruned, and a menu is added once, so aboutToShow followed by Show counts
    // it a single time.
    std::erase_if(m_popups, [](const QPointer<QObject>& p) { return p.isNull(); });
    if (std::find(m_popups.begin(), m_popups.end(), menu) == m_popups.end())
        m_popups.emplace_back(menu);
    popupsChanged();
}

void CFCTOOLTIPMANAGERCLASS::popupsChanged()
{
    const int open = int(m_popups.size());
    // Only the change from no menus to some, or back, touches the effects, so the saved settings
    // are the ones from before the first menu.
    if (m_openPopups == 0 && open > 0) {
        MENUANIMATION = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
        MENUFADE = QApplication::isEffectEnabled(Qt::UI_FadeMenu);
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
        QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
    } else if (m_openPopups > 0 && open == 0) {
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, MENUANIMATION);
        QApplication::setEffectEnabled(Qt::UI_FadeMenu, MENUFADE);
    }
    m_openPopups = open;
}
