/*
 * Routes the style calls of a chrome menu's widgets either to a look's painter object or to the
 * base proxy style. A look counts as flat when `m_painter` is set and its panelWidth is 0 or more.
 * Flat looks are measured through the painter's measure and framed with its flatFrame ops. Any
 * entry whose item is owner-drawn and has a DRAWINGCLASS is drawn by that item. Other popup
 * entries fall to the system style, which is given the menu's own colour and the item's checked
 * state. A menu colour of 0 means the menu has none of its own.
 */
#include "chrome/MenuLookStyle.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include "chrome/Menus.h"

namespace {

// The bar adds room around its entries' text as the system does around owner-drawn ones.
constexpr int BarItemPadding = 12;

// Qt's selected state becomes ODS_HOTLIGHT for a bar entry and ODS_SELECTED for a popup entry. A
// grayed or disabled item, or a disabled option, sets both ODS_GRAYED and ODS_DISABLED.
unsigned stateOf(const QStyleOption& option, const CFCMENUITEM& item)
{
    unsigned s = 0;
    if (option.state & QStyle::State_Selected)
        s |= item.FLAGTOPLEVEL ? ODS_HOTLIGHT : ODS_SELECTED;
    if ((item.STATE & CFCMENUITEM::MFS_DISABLED_GRAYED) || !(option.state & QStyle::State_Enabled))
        s |= ODS_GRAYED | ODS_DISABLED;
    if (item.STATE & CFCMENUITEM::MFS_CHECKED)
        s |= ODS_CHECKED;
    return s;
}

// The menu's own background colour (set with SETBACKGROUND), 0 when it has none.
pxp::COLORREF menuColour(const QWidget* widget)
{
    const CFCMENUBASE* menu = CFCMENUBASE::fromWidget(widget);
    return menu ? menu->BKRCOLOR : 0;
}

// Whether the system entry points given to the widget's menu include the gradient fill.
bool gradientFill(const QWidget* widget)
{
    const CFCMENUBASE* menu = CFCMENUBASE::fromWidget(widget);
    // Gradients are allowed when there is no menu or no COMCTRL; only a false _CFC_GRADIENTFILL_
    // turns them off.
    return !menu || !menu->COMCTRL || menu->COMCTRL->_CFC_GRADIENTFILL_;
}

// The bar's own colour when its menu has one, else the system's.
pxp::COLORREF barColour(const QWidget* bar)
{
    const pxp::COLORREF own = menuColour(bar);
    return own ? own : CFCMENUITEMDRAWCLASS::systemMenuColour();
}

} // namespace

MenuLookStyle::MenuLookStyle(CFCMENUITEMDRAWCLASS* painter) : m_painter(painter) {}

// The base class returns -1, so with XP's 3 the XP-derived looks are flat and the classic look is
// not.
bool MenuLookStyle::flat() const { return m_painter && m_painter->panelWidth() >= 0; }

// Entries are found by exact equality of the option's rectangle with an action's geometry; the
// first match wins, and null comes back for other widget types or no match.
CFCMENUITEM* MenuLookStyle::itemAt(const QWidget* widget, const QRect& rect)
{
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
        for (QAction* a : menu->actions())
            if (menu->actionGeometry(a) == rect)
                return CFCMENUITEM::fromAction(a);
    } else if (const auto* bar = qobject_cast<const QMenuBar*>(widget)) {
        for (QAction* a : bar->actions())
            if (bar->actionGeometry(a) == rect)
                return CFCMENUITEM::fromAction(a);
    }
    return nullptr;
}

int MenuLookStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Flat looks zero the margins so that the painter's frame and icon bar reach the widget's
    // edges.
    if (flat()) {
        switch (metric) {
        case PM_MenuPanelWidth:
            return m_painter->panelWidth();
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuBarPanelWidth:
            return 0;
        case PM_MenuBarItemSpacing:
            return 2; // room for the shadow of an opened entry
        default:
            break;
        }
    }
    // Popup icons are 16 pixels whichever look is active.
    if (metric == PM_SmallIconSize && qobject_cast<const QMenu*>(widget))
        return 16;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int MenuLookStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    // A flat menu highlights a disabled entry under the mouse too, in its disabled colours.
    if (flat() && hint == SH_Menu_AllowActiveAndDisabled)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize MenuLookStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Only flat looks measure menu and bar items themselves; every other request goes to the base
    // style.
    if (!flat() || !mi || (type != CT_MenuItem && type != CT_MenuBarItem))
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    CfcMeasureRequest r;
    r.separator = mi->menuItemType == QStyleOptionMenuItem::Separator;
    r.topLevel = type == CT_MenuBarItem;
    const QFontMetrics fm(mi->font);
    const CfcItemText parts = splitMenuItemText(mi->text);
    // The menu adds the widest shortcut itself; the label runs to the next tab stop before it.
    r.textWidth = fm.horizontalAdvance(QString(parts.label).remove(u'&'));
    if (!parts.shortcut.isEmpty()) {
        const int stop = 8 * fm.averageCharWidth();
        r.textWidth = (r.textWidth / stop + 1) * stop;
    }
    // True as soon as any action of the popup has a sub-menu.
    if (const auto* menu = qobject_cast<const QMenu*>(widget))
        for (const QAction* a : menu->actions())
            r.menuHasSubmenus = r.menuHasSubmenus || a->menu();
    QSize s = m_painter->measure(r);
    // An invalid size, as the base measure returns, hands the measuring back to the system style.
    if (!s.isValid())
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    if (r.separator)
        s.setWidth(1); // an empty size would take no room at all
    // A measured bar entry 40 wide takes 52 after the padding.
    if (r.topLevel)
        s.rwidth() += BarItemPadding;
    return s;
}

// Only XP-derived looks paint a panel. The strip beside the icons is the panel width plus
// ICONBARWIDTH wide, 3 + 20 = 23 with the XP defaults.
void MenuLookStyle::paintPanel(QPainter* p, const QRect& rect, const QWidget* widget) const
{
    auto* xp = dynamic_cast<CFCMENUITEMDRAWCLASS_XP*>(m_painter);
    if (!xp)
        return;
    const pxp::COLORREF own = menuColour(widget);
    p->fillRect(rect, CFCGDICLASS::toQColor(own ? own : xp->COLOR_ITEMBACKGROUND));
    const pxp::COLORREF bar = CFCMENUITEMDRAWCLASS::systemMenuColour();
    const int fw = xp->panelWidth();
    p->fillRect(QRect(rect.left(), rect.top(), fw + int(xp->ICONBARWIDTH), rect.height()), CFCGDICLASS::toQColor(bar));
    // The 2003 gradient covers the icon bar after the frame width, and only when both the look and
    // the menu's system allow gradients.
    if (auto* o3 = dynamic_cast<CFCMENUITEMDRAWCLASS_2003*>(xp); o3 && o3->gradients && gradientFill(widget)) {
        QLinearGradient g(QPointF(rect.left() + fw, 0), QPointF(rect.left() + fw + o3->ICONBARWIDTH, 0));
        g.setColorAt(0, CFCGDICLASS::toQColor(o3->COLOR_ICONBARGRADIENTFROM));
        g.setColorAt(1, CFCGDICLASS::toQColor(o3->COLOR_ICONBARGRADIENTTO));
        p->fillRect(QRect(rect.left() + fw, rect.top(), int(o3->ICONBARWIDTH), rect.height()), g);
    }
}

void MenuLookStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (flat()) {
        if (element == PE_PanelMenu) {
            paintPanel(painter, option->rect, widget);
            return;
        }
        if (element == PE_FrameMenu) {
            // Frame ops use coordinates from the frame's top-left corner, so the painter is
            // shifted to the option's rectangle; save and restore keep the shift from reaching
            // later drawing.
            painter->save();
            painter->translate(option->rect.topLeft());
            paintFrameOps(*painter, m_painter->flatFrame(option->rect.width(), option->rect.height(), gradientFill(widget)));
            painter->restore();
            return;
        }
        if (element == PE_PanelMenuBar) {
            painter->fillRect(option->rect, CFCGDICLASS::toQColor(barColour(widget)));
            return;
        }
    } else if (element == PE_PanelMenu && menuColour(widget)) {
        // The system draws the entries over the menu's own colour.
        painter->fillRect(option->rect, CFCGDICLASS::toQColor(menuColour(widget)));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void MenuLookStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (mi && (element == CE_MenuItem || element == CE_MenuBarItem)) {
        CFCMENUITEM* item = itemAt(widget, option->rect);
        // The item's own DRAWINGCLASS draws here, which need not be `m_painter`.
        if (item && item->DRAWINGCLASS && item->OWNERDRAW) {
            unsigned state = stateOf(*option, *item);
            // A sunken bar entry or one whose sub-menu is open draws as hot, even when the mouse
            // has left it.
            if (element == CE_MenuBarItem && ((option->state & State_Sunken) || item->FLAGSUBMENUISOPENED))
                state |= ODS_HOTLIGHT; // the entry whose menu is open
            painter->save();
            painter->setFont(mi->font);
            item->ONDRAWITEM(*painter, option->rect, state);
            painter->restore();
            // The painter draws no sub-menu arrow, so a 9 by 9 one is placed 16 pixels from the
            // right edge and centred. A 22-high entry puts it 6 below the top.
            if (element == CE_MenuItem && mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
                QStyleOption arrow(*option);
                arrow.rect = QRect(option->rect.right() - 16, option->rect.top() + (option->rect.height() - 9) / 2, 9, 9);
                arrow.palette.setColor(QPalette::ButtonText, (state & ODS_GRAYED) ? CFCGDICLASS::toQColor(0x808080) : QColor(Qt::black));
                // Clearing the selection makes the arrow take ButtonText, black or gray for a
                // grayed entry.
                arrow.state &= ~State_Selected;
                QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
            }
            return;
        }
        // Bar entries without an owner-drawn item fall through to the base drawing unchanged.
        if (item && element == CE_MenuItem) {
            // The system draws the entry; the item's state and icons are what it shows.
            QStyleOptionMenuItem own(*mi);
            if (const pxp::COLORREF colour = menuColour(widget)) {
                own.palette.setColor(QPalette::Window, CFCGDICLASS::toQColor(colour));
                own.palette.setColor(QPalette::Base, CFCGDICLASS::toQColor(colour));
                own.palette.setColor(QPalette::Button, CFCGDICLASS::toQColor(colour));
            }
            if (item->STATE & CFCMENUITEM::MFS_CHECKED) {
                own.checkType = QStyleOptionMenuItem::NonExclusive;
                own.checked = true;
            }
            QProxyStyle::drawControl(element, &own, painter, widget);
            return;
        }
    }
    // Unused popup area gets the same panel as the entries, so the icon bar runs unbroken.
    if (flat() && element == CE_MenuEmptyArea) {
        paintPanel(painter, option->rect, widget);
        return;
    }
    if (element == CE_MenuEmptyArea && menuColour(widget)) {
        painter->fillRect(option->rect, CFCGDICLASS::toQColor(menuColour(widget)));
        return;
    }
    // The shadow of an opened bar entry falls outside the entry, so it is drawn here over the
    // bar's empty area after the fill.
    if (flat() && element == CE_MenuBarEmptyArea) {
        painter->fillRect(option->rect, CFCGDICLASS::toQColor(barColour(widget)));
        // An opened entry's shadow falls beside it, outside the entry itself.
        if (const auto* bar = qobject_cast<const QMenuBar*>(widget))
            for (QAction* a : bar->actions())
                if (CFCMENUITEM* item = CFCMENUITEM::fromAction(a); item && item->FLAGSUBMENUISOPENED)
                    if (auto* xp = dynamic_cast<CFCMENUITEMDRAWCLASS_XP*>(item->DRAWINGCLASS))
                        xp->DRAWSHADOW(bar->actionGeometry(a), *painter);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
