/*
 * Keeps menu entries and their QActions in step: an entry's fields (text, state, icons) are the
 * source, and syncAction copies them onto the action held by its menu's widget. The action and the
 * widget carry a property holding the address of their entry or menu, so fromAction and fromWidget
 * lead back from Qt objects. Menus list their entries in MIQ and the entries using them as
 * sub-menus in m_attachedTo, and the destructor on either side clears the other's pointer. Widgets
 * and actions that Qt may still be handling are deleted later rather than at once, and popup
 * opening hooks are queued for the same reason. An entry needs a counter before it can be
 * inserted, and its menu needs a widget from CREATEMENU.
 */
#include "chrome/Menus.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QVariant>
#include <algorithm>

#include "chrome/MenuLookStyle.h"
#include "chrome/MenuManager.h"
#include "chrome/MenuManager.h"
#include "chrome/MenuWidgets.h"
#include "runtime/CallOut.h"
#include "runtime/WindowManager.h"

namespace {
// Property names under which the action and the widget keep their entry's or menu's address as a
// quintptr; forget and KILL clear them.
constexpr const char* ItemProperty = "cfcMenuItem";
constexpr const char* MenuProperty = "cfcMenu";

// Only trailing spaces go, so the keys "File " and "File" match but " File" and "File" do not.
QString rtrim(QString s)
{
    while (!s.isEmpty() && s.back() == u' ')
        s.chop(1);
    return s;
}
} // namespace

// ---- entries ------------------------------------------------------------------------------

CFCMENUITEM::~CFCMENUITEM()
{
    // The entry is removed by address from both lists it may appear in, so neither its menu nor
    // its sub-menu keeps a pointer to it.
    if (MENU)
        std::erase(MENU->MIQ, this);
    if (SUBMENU)
        std::erase(SUBMENU->m_attachedTo, this);
    forget();
}

CFCMENUITEM* CFCMENUITEM::fromAction(const QAction* action)
{
    // An action without the property gives an empty QVariant, which converts to 0 and so to
    // nullptr.
    return action ? reinterpret_cast<CFCMENUITEM*>(action->property(ItemProperty).value<quintptr>()) : nullptr;
}

long CFCMENUITEM::ADDMENUITEM(CFCMENUBASE& menu, const QString& text, CFCCOMMANDCNT& counter,
                              std::optional<int> topLevel, std::optional<QString> key)
{
    // The counter must be set here, because insert answers -1 without it.
    CNT = &counter;
    if (topLevel)
        FLAGTOPLEVEL = true; // passing it at all is what counts
    if (key)
        STRID = *key;
    return INSERTMENUITEM(menu, text);
}

long CFCMENUITEM::ADDSEPARATOR(CFCMENUBASE& menu, CFCCOMMANDCNT& counter, std::optional<QString> key)
{
    CNT = &counter;
    if (key)
        STRID = *key;
    return INSERTSEPARATOR(menu);
}

long CFCMENUITEM::INSERTMENUITEM(CFCMENUBASE& menu, const QString& text)
{
    // A position at or past the widget's action count makes insert append, so this always adds at
    // the end.
    return INSERTMENUITEMBYPOS(menu, text, int(menu.MIQ.size()));
}

long CFCMENUITEM::INSERTMENUITEMBYPOS(CFCMENUBASE& menu, const QString& text, int position)
{
    return insert(menu, text, position, false);
}

long CFCMENUITEM::INSERTSEPARATOR(CFCMENUBASE& menu) { return INSERTSEPARATORBYPOS(menu, int(menu.MIQ.size())); }

long CFCMENUITEM::INSERTSEPARATORBYPOS(CFCMENUBASE& menu, int position)
{
    return insert(menu, QStringLiteral("-"), position, true);
}

void CFCMENUITEM::forget()
{
    // Qt may be about to activate the action (the item chosen with Return, deleted by the
    // menu's closing hook): it leaves its menus now, no longer names this item, and goes once
    // that handling is over.
    if (QAction* action = m_action.data()) {
        // The property is cleared at once, so a pending activation of this action finds no entry
        // through fromAction.
        action->setProperty(ItemProperty, QVariant());
        action->disconnect();
        // The action is taken off every widget that shows it, not only the widget of MENU.
        for (QObject* holder : action->associatedObjects())
            if (auto* widget = qobject_cast<QWidget*>(holder))
                widget->removeAction(action);
        action->deleteLater();
    }
    m_action = nullptr;
    // With MENU null the entry can be inserted again, and DELETEMENUITEM then answers 0 for it.
    MENU = nullptr;
}

long CFCMENUITEM::insert(CFCMENUBASE& menu, const QString& text, int position, bool separator)
{
    // Without a counter no id is drawn and the entry stays wherever it already was.
    if (!CNT)
        return -1;
    // An entry lives in one menu at a time: inserting it again first takes it out of its old menu,
    // so moving it within the same menu also works.
    if (MENU)
        DELETEMENUITEM();
    // The id is drawn before the widget check, so a failed insert still uses an id and leaves the
    // entry in no menu.
    ID = CNT->GETNEXTID();
    QWidget* widget = menu.HMENU();
    if (!widget)
        return CFC_ERROR_INVALID_MENU_HANDLE; // not kept in the menu's list: it is not in the menu
    TEXT = separator ? QStringLiteral("-") : text;
    FLAGSEPARATOR = separator;
    MENU = &menu;
    menu.MIQ.push_back(this);
    auto* action = new QAction(widget);
    // Both the address and the id go on the action: fromAction reads the first and GETMENUITEMPOS
    // matches the second.
    action->setProperty(ItemProperty, QVariant::fromValue(quintptr(this)));
    action->setProperty("cfcId", QVariant::fromValue(qlonglong(ID)));
    action->setSeparator(separator);
    const QList<QAction*> actions = widget->actions();
    // With 3 actions, position 1 inserts before the second action, while position 5 or -1 appends.
    widget->insertAction(position >= 0 && position < actions.size() ? actions[position] : nullptr, action);
    m_action = action;
    syncAction();
    return 0;
}

long CFCMENUITEM::DELETEMENUITEM()
{
    // An entry that was never inserted, or was already removed, answers 0.
    if (!MENU || !m_action)
        return 0;
    const auto it = std::find_if(MENU->MIQ.begin(), MENU->MIQ.end(), [this](CFCMENUITEM* i) { return i->ID == ID; });
    if (it != MENU->MIQ.end())
        MENU->MIQ.erase(it);
    forget();
    return 1;
}

long CFCMENUITEM::SETMENUITEMTEXT(const QString& text)
{
    // Only an inserted entry can be renamed; otherwise TEXT keeps its old value.
    if (!m_action)
        return CFC_ERROR_MENU_ITEM_NOT_FOUND;
    TEXT = text;
    syncAction();
    return 0;
}

long CFCMENUITEM::setIconImage(const QImage& icon, const QString& name)
{
    // Both forms go together, so a disabled entry never shows an earlier picture.
    ICONNAME = name;
    // The stored icon is either null or ARGB32, and the greyed form is always rebuilt from it.
    HICON = icon.isNull() ? QImage() : icon.convertToFormat(QImage::Format_ARGB32);
    HICONDISABLED = CFCGDICLASS::CREATEDISABLEDICON(HICON);
    syncAction();
    if (HICON.isNull())
        return -1;
    // CALLBACKBITMAP is set only when an icon was loaded, and is not cleared here.
    CALLBACKBITMAP = true;
    return 0;
}

long CFCMENUITEM::setCheckedIconImage(const QImage& icon, const QString& name)
{
    CHECKEDICONNAME = name;
    HCHECKEDICON = icon.isNull() ? QImage() : icon.convertToFormat(QImage::Format_ARGB32);
    HCHECKEDICONDISABLED = CFCGDICLASS::CREATEDISABLEDICON(HCHECKEDICON);
    syncAction();
    return HCHECKEDICON.isNull() ? -1 : 0;
}

long CFCMENUITEM::SETICON(const QString& iconFile, const QString& module, int width, int height)
{
    // Sizes of 0 or below fall back to 16 and are kept in ICONWIDTH and ICONHEIGHT; SETCHECKEDICON
    // does not keep its sizes.
    ICONWIDTH = width > 0 ? width : 16;
    ICONHEIGHT = height > 0 ? height : 16;
    const CFCGDICLASS gdi;
    // When the entry is in a menu, that menu's GDI loads the icon; otherwise a temporary default
    // one does.
    return setIconImage((MENU ? MENU->GDI : gdi).LOADICONFROMDLL(iconFile, module, ICONWIDTH, ICONHEIGHT), iconFile);
}

long CFCMENUITEM::SETCHECKEDICON(const QString& iconFile, const QString& module, int width, int height)
{
    const CFCGDICLASS gdi;
    return setCheckedIconImage(
        (MENU ? MENU->GDI : gdi).LOADICONFROMDLL(iconFile, module, width > 0 ? width : 16, height > 0 ? height : 16),
        iconFile);
}

long CFCMENUITEM::ISMENUITEMDISABLED() const
{
    // The error is negated here, so for an inserted entry only 1 and 0 are ever answered.
    if (!m_action)
        return -CFC_ERROR_MENU_ITEM_NOT_FOUND;
    // Both bits of MFS_DISABLED_GRAYED must be set: a STATE holding only one of them reads as
    // enabled here.
    return (STATE & MFS_DISABLED_GRAYED) == MFS_DISABLED_GRAYED ? 1 : 0;
}

long CFCMENUITEM::SETMENUITEMENABLED()
{
    if (!m_action)
        return CFC_ERROR_MENU_ITEM_NOT_FOUND;
    if ((STATE & MFS_DISABLED_GRAYED) == MFS_DISABLED_GRAYED) {
        // Subtracting clears exactly the two bits, since both were just checked to be set.
        STATE -= MFS_DISABLED_GRAYED;
        syncAction();
    }
    return 0;
}

long CFCMENUITEM::SETMENUITEMDISABLED()
{
    if (!m_action)
        return CFC_ERROR_MENU_ITEM_NOT_FOUND;
    STATE |= MFS_DISABLED_GRAYED;
    syncAction();
    return 0;
}

long CFCMENUITEM::ISMENUITEMCHECKED() const
{
    if (!m_action)
        return -CFC_ERROR_MENU_ITEM_NOT_FOUND;
    return (STATE & MFS_CHECKED) ? 1 : 0;
}

long CFCMENUITEM::SETMENUITEMUNCHECKED()
{
    if (!m_action)
        return CFC_ERROR_MENU_ITEM_NOT_FOUND;
    if (STATE & MFS_CHECKED) {
        STATE -= MFS_CHECKED;
        syncAction();
    }
    return 0;
}

long CFCMENUITEM::SETMENUITEMCHECKED()
{
    if (!m_action)
        return CFC_ERROR_MENU_ITEM_NOT_FOUND;
    STATE |= MFS_CHECKED;
    syncAction();
    return 0;
}

long CFCMENUITEM::ATTACHSUBMENU(CFCMENUBASE& submenu)
{
    // The sub-menu must be a popup: a menu bar's widget is not a QMenu and is refused.
    auto* popup = qobject_cast<QMenu*>(submenu.HMENU());
    if (!m_action || !popup)
        return CFC_ERROR_INVALID_MENU_HANDLE;
    // For example, attaching File to an entry inside one of File's own sub-menus would make File
    // hold itself.
    if (MENU && submenu.holds(*MENU))
        return CFC_ERROR_INVALID_PARAMETER;
    m_action->setMenu(popup);
    // The old sub-menu stops listing this entry, so its destructor no longer clears SUBMENU here.
    if (SUBMENU)
        std::erase(SUBMENU->m_attachedTo, this);
    SUBMENU = &submenu;
    submenu.m_attachedTo.push_back(this);
    return 0;
}

long CFCMENUITEM::DETACHSUBMENU()
{
    if (!m_action)
        return CFC_ERROR_MENU_ITEM_NOT_FOUND;
    // The cast selects the QMenu overload of setMenu for the null pointer.
    m_action->setMenu(static_cast<QMenu*>(nullptr));
    if (SUBMENU)
        std::erase(SUBMENU->m_attachedTo, this);
    SUBMENU = nullptr;
    return 0;
}

void CFCMENUITEM::SETDRAWINGCLASS(CFCMENUITEMDRAWCLASS& painter)
{
    DRAWINGCLASS = &painter;
    // Each step may be a descendant's, which may end the entry: the rest is left then.
    CallOut life(*this);
    // Owner drawing is removed and then set again, so the new painter's setup replaces the old
    // one's before the entry is updated.
    if (life.survives([&] { REMOVEOWNERDRAW(); }) && life.survives([&] { SETOWNERDRAW(); }))
        life.survives([&] { UPDATEMENUITEM(); });
}

QSize CFCMENUITEM::ONMEASUREITEM(const QFont& menuFont)
{
    // Without a painter the size is an invalid QSize, and the drawing hooks below do nothing.
    return DRAWINGCLASS ? DRAWINGCLASS->ONMEASUREITEM(*this, menuFont) : QSize();
}

void CFCMENUITEM::ONDRAWITEM(QPainter& painter, const QRect& rect, unsigned state)
{
    if (DRAWINGCLASS)
        DRAWINGCLASS->ONDRAWITEM(*this, painter, rect, state);
}

void CFCMENUITEM::SETOWNERDRAW()
{
    if (DRAWINGCLASS)
        DRAWINGCLASS->SETOWNERDRAW(*this);
}

void CFCMENUITEM::REMOVEOWNERDRAW()
{
    if (DRAWINGCLASS)
        DRAWINGCLASS->REMOVEOWNERDRAW(*this);
}

void CFCMENUITEM::DRAWTOPLEVELITEM()
{
    if (DRAWINGCLASS)
        DRAWINGCLASS->DRAWTOPLEVELITEM(*this);
}

void CFCMENUITEM::DRAWMENUBAR1PX()
{
    if (DRAWINGCLASS)
        DRAWINGCLASS->DRAWMENUBAR1PX(*this);
}

void CFCMENUITEM::UPDATEMENUITEM()
{
    if (DRAWINGCLASS)
        DRAWINGCLASS->UPDATEMENUITEM(*this);
}

void CFCMENUITEM::syncAction()
{
    if (!m_action)
        return;
    // A separator's action is never given TEXT.
    if (!FLAGSEPARATOR)
        m_action->setText(TEXT);
    // Either of the two bits disables the action, while ISMENUITEMDISABLED reports disabled only
    // when both are set.
    m_action->setEnabled((STATE & MFS_DISABLED_GRAYED) == 0);
    // The checked icons are the flat looks' own; the system style shows a tick instead.
    QIcon icon;
    // A null HICON leaves the QIcon empty, which removes any earlier icon from the action.
    if (!HICON.isNull()) {
        icon.addPixmap(QPixmap::fromImage(HICON), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(HICONDISABLED), QIcon::Disabled);
    }
    m_action->setIcon(icon);
    // The whole menu widget is repainted, not just this entry.
    if (MENU && MENU->HMENU())
        MENU->HMENU()->update();
}

// ---- menus --------------------------------------------------------------------------------

CFCMENUBASE::CFCMENUBASE() = default;

CFCMENUBASE::~CFCMENUBASE()
{
    // Each entry leaves the widget and gets a null MENU; the entries themselves are not deleted.
    for (CFCMENUITEM* item : std::vector(MIQ))
        item->forget();
    MIQ.clear();
    // Entries using this menu as their sub-menu lose it here; ATTACHSUBMENU keeps m_attachedTo for
    // this.
    for (CFCMENUITEM* item : m_attachedTo)
        item->SUBMENU = nullptr;
    m_attachedTo.clear();
    // Managers drop this menu before its widget is killed.
    CFCMENUMANAGER::menuGone(*this);
    KILL();
}

// Number of live InHandling guards across all menus; KILL defers deletion while it is above zero.
int CFCMENUBASE::s_callOuts = 0;

CFCMENUBASE* CFCMENUBASE::fromWidget(const QWidget* widget)
{
    // A widget without the property gives 0 and so nullptr.
    return widget ? reinterpret_cast<CFCMENUBASE*>(widget->property(MenuProperty).value<quintptr>()) : nullptr;
}

void CFCMENUBASE::adopt(QWidget* widget)
{
    // An earlier widget is killed first, so calling CREATEMENU twice replaces the widget.
    KILL();
    m_widget = widget;
    widget->setProperty(MenuProperty, QVariant::fromValue(quintptr(this)));
    // Each menu has its own style, bound to the current painter, which may still be null.
    m_style = std::make_unique<MenuLookStyle>(m_painter);
    widget->setStyle(m_style.get());
    if (auto* popup = qobject_cast<QMenu*>(widget)) {
        // Opening goes through the possibly queued path in opening, while closing reaches the
        // managers at once.
        QObject::connect(popup, &QMenu::aboutToShow, popup, [popup] { opening(popup); });
        QObject::connect(popup, &QMenu::aboutToHide, popup, [popup] { CFCMENUMANAGER::popupClosed(popup); });
    }
}

void CFCMENUBASE::opening(QMenu* popup)
{
    // Opened by a menu bar or a parent menu from its own handling (a click, a key), Qt goes on
    // with that widget after the opening hook, which may delete the window holding it: the
    // hook runs once that handling is over, and a menu whose opener went with it closes.
    QPointer<QWidget> opener;
    // The opener is the bar or parent menu whose active action opens this popup, not just any
    // holder that shows its menu action.
    for (QObject* holder : popup->menuAction()->associatedObjects()) {
        QAction* active = nullptr;
        if (auto* bar = qobject_cast<QMenuBar*>(holder))
            active = bar->activeAction();
        else if (auto* parent = qobject_cast<QMenu*>(holder); parent && parent != popup)
            active = parent->activeAction();
        if (active && active->menu() == popup)
            opener = static_cast<QWidget*>(holder);
    }
    // With no opener found, the hook runs at once.
    if (!opener)
        return CFCMENUMANAGER::popupOpening(popup);
    QMetaObject::invokeMethod(
        popup,
        [popup, opener] {
            // A popup that closed before the queued call ran gets no opening hook.
            if (!popup->isVisible())
                return;
            // If the hook deleted the popup, nothing touches it afterwards.
            if (!CallOut(popup).survives([&] { CFCMENUMANAGER::popupOpening(popup); }))
                return;
            if (!opener && popup->isVisible())
                popup->hide();
        },
        Qt::QueuedConnection);
}

long CFCMENUBASE::KILL()
{
    // Answers 0 when there is no widget, 1 when one was released.
    if (!m_widget)
        return 0;
    QWidget* widget = m_widget;
    // m_widget and the property are cleared before any deletion, so neither this menu nor
    // fromWidget reaches the widget meanwhile.
    m_widget = nullptr;
    widget->setProperty(MenuProperty, QVariant());
    if (widget->parent()) {
        widget->setStyle(nullptr); // the window keeps its bar; the look goes with this menu
        widget->deleteLater();
    } else if (widget->isVisible() || s_callOuts > 0) {
        // Killed from its own ONCLICK or hooks, or while shown: Qt's handling of the menu goes
        // on using it, so it goes (with its look) once that is over.
        widget->hide();
        // The style becomes a child of the widget so that it is destroyed with it, after the
        // deferred deletion; release keeps the reset below from deleting it earlier.
        if (m_style)
            m_style.release()->setParent(widget);
        widget->deleteLater();
    } else {
        // A hidden, parentless widget with no handling under way is deleted at once.
        delete widget;
    }
    m_style.reset();
    return 1;
}

long CFCMENUBASE::SETBACKGROUND(pxp::COLORREF colour)
{
    BKRCOLOR = colour;
    // Without COMCTRL, or with _CFC_SETMENUINFO_ false or null, the colour is still stored, but -1
    // is answered and nothing repaints.
    if (!COMCTRL || !COMCTRL->_CFC_SETMENUINFO_)
        return -1;
    if (m_widget)
        m_widget->update();
    return 0;
}

void CFCMENUBASE::SETDRAWINGCLASS(CFCMENUITEMDRAWCLASS& painter, bool thisMenuOnly)
{
    SETDRAWINGCLASS(painter, thisMenuOnly, *this);
}

void CFCMENUBASE::SETDRAWINGCLASS(CFCMENUITEMDRAWCLASS& painter, bool thisMenuOnly, CFCMENUBASE& walk)
{
    // The static form starts the walk at `walk`; with thisMenuOnly the walk is that menu alone.
    for (CFCMENUBASE* menu : walk.withSubMenus(thisMenuOnly))
        paint(painter, *menu);
}

void CFCMENUBASE::paint(CFCMENUITEMDRAWCLASS& painter, CFCMENUBASE& menu)
{
    menu.m_painter = &painter;
    if (menu.m_style)
        menu.m_style->setPainter(&painter);
    // A copy of MIQ is walked because an entry's painter hooks may end entries, which removes them
    // from the list.
    for (CFCMENUITEM* item : std::vector(menu.MIQ))
        item->SETDRAWINGCLASS(painter);
    if (menu.m_widget) {
        // Sizes depend on the look: the widget measures afresh.
        menu.m_widget->setStyle(nullptr);
        menu.m_widget->setStyle(menu.m_style.get());
    }
}

std::vector<CFCMENUBASE*> CFCMENUBASE::withSubMenus(bool thisMenuOnly)
{
    // Breadth first with a list of the menus seen, so that no arrangement of sub-menus
    // makes the walk endless.
    std::vector<CFCMENUBASE*> seen{this};
    // For menus A and B whose entries lead to each other, A is seen, B is added, and B's entry
    // back to A is skipped, giving {A, B}.
    for (size_t i = 0; i < seen.size() && !thisMenuOnly; ++i)
        for (const CFCMENUITEM* item : seen[i]->MIQ)
            if (item->SUBMENU && std::find(seen.begin(), seen.end(), item->SUBMENU) == seen.end())
                seen.push_back(item->SUBMENU);
    return seen;
}

bool CFCMENUBASE::holds(const CFCMENUBASE& menu) const
{
    // withSubMenus only reads the menus; the cast exists because it is not declared const.
    const std::vector<CFCMENUBASE*> all = const_cast<CFCMENUBASE*>(this)->withSubMenus(false);
    return std::find(all.begin(), all.end(), &menu) != all.end();
}

bool CFCMENUBASE::ISSUBMENUSEXISTS() const
{
    // Only the first GETMENUITEMCOUNT entries of MIQ are checked; without a widget the count is
    // -1, clamped to 0, so the answer is false.
    const size_t n = std::min(MIQ.size(), size_t(std::max<long>(0, GETMENUITEMCOUNT())));
    return std::any_of(MIQ.begin(), MIQ.begin() + long(n), [](const CFCMENUITEM* i) { return i->SUBMENU; });
}

long CFCMENUBASE::GETMENUITEMCOUNT() const { return m_widget ? long(m_widget->actions().size()) : -1; }

long CFCMENUBASE::GETMENUITEMPOS(const CFCMENUITEM& item) const
{
    if (!m_widget)
        return -1;
    const QList<QAction*> actions = m_widget->actions();
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (actions[i]->property("cfcId").toLongLong() == item.ID)
            return long(i);
    return -1;
}

CFCMENUITEM* CFCMENUBASE::GETMENUITEMBYID(long id) const
{
    // The first entry in MIQ with that ID is answered.
    const auto it = std::find_if(MIQ.begin(), MIQ.end(), [id](const CFCMENUITEM* i) { return i->ID == id; });
    return it == MIQ.end() ? nullptr : *it;
}

CFCMENUITEM* CFCMENUBASE::GETMENUITEMBYSTRID(const QString& key) const
{
    // Both sides are compared after their trailing spaces are removed.
    const QString wanted = rtrim(key);
    const auto it = std::find_if(MIQ.begin(), MIQ.end(), [&](const CFCMENUITEM* i) { return rtrim(i->STRID) == wanted; });
    return it == MIQ.end() ? nullptr : *it;
}

long CFCPOPUPMENU::CREATEMENU()
{
    // The widget has no parent, so KILL deletes it at once unless it is shown or some handling is
    // under way.
    adopt(new CfcMenuWidget);
    return 0;
}

QMenu* CFCPOPUPMENU::menu() const { return qobject_cast<QMenu*>(HMENU()); }

long CFCPOPUPMENU::RUN(QWidget* window, std::optional<int> x, std::optional<int> y)
{
    QMenu* popup = menu();
    if (!popup)
        return 0;
    HWND = window;
    QPoint pos = QCursor::pos();
    if (x)
        pos.setX(*x);
    if (y)
        pos.setY(*y);
    vrt::ModalScope scope; // the menu runs a loop of its own; guarded timers wait for it
    // exec blocks until the menu closes and answers the triggered action, or null when none was
    // chosen.
    QAction* chosen = popup->exec(pos);
    // An action that is not an entry's, or no action at all, answers 0.
    const CFCMENUITEM* item = CFCMENUITEM::fromAction(chosen);
    return item ? item->ID : 0;
}

long CFCMENU::CREATEMENU()
{
    adopt(new CfcMenuBarWidget);
    return 0;
}

QMenuBar* CFCMENU::bar() const { return qobject_cast<QMenuBar*>(HMENU()); }

void CFCMENU::SETMENUTOWND(QWidget* window)
{
    // HWND is recorded even when the window or the bar is null.
    HWND = window;
    QMenuBar* menuBar = bar();
    if (!window || !menuBar)
        return;
    // A QMainWindow takes the bar through setMenuBar, and a window with a layout puts it above the
    // layout's contents; any other window only becomes its parent, which leaves the bar at its
    // default place.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        main->setMenuBar(menuBar);
    else if (window->layout())
        window->layout()->setMenuBar(menuBar);
    else
        menuBar->setParent(window);
    menuBar->show();
}

void CFCMENU::UPDATE()
{
    if (HMENU())
        HMENU()->update();
}
