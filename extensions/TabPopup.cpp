#include "extensions/TabPopup.h"

#include <QAction>
#include <QContextMenuEvent>
#include <algorithm>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include "runtime/CallOut.h"
#include "runtime/HeldWindow.h"

namespace SBRW {

namespace {
constexpr int kMaxItems = 250;
constexpr int kRightButton = 2;

// The single-row style in which tabs that do not fit scroll.
bool scrolls(const QTabBar& bar)
{
    return bar.usesScrollButtons() && !bar.expanding();
}

// The strip the tabs stand in, in the sheet's coordinates: the tab bar's rows across the
// whole sheet (its column down the sheet for tabs at a side), the empty part beside the last
// tab included.
QRect stripOf(const QTabWidget& sheet)
{
    const QRect bar = sheet.tabBar()->geometry();
    if (sheet.tabPosition() == QTabWidget::West || sheet.tabPosition() == QTabWidget::East)
        return QRect(bar.left(), 0, bar.width(), sheet.height());
    return QRect(0, bar.top(), sheet.width(), bar.height());
}
} // namespace

std::vector<TabMenuItem> tabMenuItems(const QTabWidget& sheet)
{
    std::vector<TabMenuItem> items;
    for (int i = 0; i < sheet.count() && int(items.size()) < kMaxItems; ++i) {
        if (!sheet.isTabVisible(i))
            continue;
        items.push_back({i, sheet.tabText(i), sheet.isTabEnabled(i), i == sheet.currentIndex()});
    }
    return items;
}

TABPOPUP* tabMenu(QObject* window, const std::vector<QTabWidget*>& sheets)
{
    auto* popup = new TABPOPUP(window);
    popup->INIT();
    for (QTabWidget* sheet : sheets)
        popup->ADDSHEET(sheet);
    popup->PREPAREWINDOW(1);
    return popup;
}

void TABPOPUP::KILL()
{
    for (Sheet& s : m_sheets)
        if (s.control) {
            s.control->tabBar()->disconnect(this);
            s.control->removeEventFilter(this);
        }
    m_sheets.clear();
}

void TABPOPUP::ADDSHEET(QTabWidget* sheet, int tabWidth)
{
    if (!sheet)
        return;
    m_sheets.push_back({sheet, tabWidth});
    QTabBar* bar = sheet->tabBar();
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<QTabWidget> guard(sheet);
    connect(bar, &QWidget::customContextMenuRequested, this, [this, guard, bar](const QPoint& pos) {
        if (guard)
            showMenu(guard, bar->mapToGlobal(pos));
    });
    // The tab bar is only as wide as its tabs: the sheet has the rest of the strip.
    sheet->installEventFilter(this);
}

bool TABPOPUP::eventFilter(QObject* watched, QEvent* event)
{
    auto* sheet = qobject_cast<QTabWidget*>(watched);
    if (event->type() != QEvent::ContextMenu || !sheet || !offersMenu(sheet))
        return QObject::eventFilter(watched, event);
    auto* e = static_cast<QContextMenuEvent*>(event);
    if (!stripOf(*sheet).contains(e->pos()))
        return QObject::eventFilter(watched, event);
    showMenu(sheet, e->globalPos());
    return true;
}

bool TABPOPUP::offersMenu(QTabWidget* sheet) const
{
    const bool registered = std::any_of(m_sheets.begin(), m_sheets.end(), [&](const Sheet& s) { return s.control == sheet; });
    // A sheet whose tabs are not shown is a wizard: its pages are not the user's to pick. Where
    // every tab is in sight, the tabs themselves are the menu.
    return registered && sheet->tabBar()->isVisibleTo(sheet) && (AnySheet || scrolls(*sheet->tabBar()));
}

void TABPOPUP::PREPAREWINDOW(int style, bool force)
{
    if (style != 1 && style != 2)
        return;
    for (Sheet& s : m_sheets) {
        if (!s.control || !s.control->tabBar()->isVisibleTo(s.control))
            continue;
        QTabBar* bar = s.control->tabBar();
        if (!force && scrolls(*bar))
            continue;
        bar->setUsesScrollButtons(true);
        bar->setExpanding(false);
    }
}

int TABPOPUP::TAKEBROWSENEWSELECTION(int keyCode)
{
    // The flag stands for the one click that opened the menu: it is spent on it.
    const bool swallow = IGNOREMOUSERIGHT && keyCode == kRightButton;
    IGNOREMOUSERIGHT = false;
    return swallow ? 0 : keyCode;
}

int TABPOPUP::choose(QMenu& menu, const QPoint& globalPos)
{
    const QAction* a = menu.exec(globalPos);
    return a ? a->data().toInt() : -1;
}

bool TABPOPUP::showMenu(QTabWidget* sheet, const QPoint& globalPos)
{
    if (!offersMenu(sheet))
        return false;
    // The window, and the menu with it, may go while it is open.
    const vrt::HeldWindow<QMenu> menu(sheet);
    for (const TabMenuItem& item : tabMenuItems(*sheet)) {
        QAction* a = menu->addAction(sheet->tabIcon(item.tab), item.text);
        a->setData(item.tab);
        a->setEnabled(item.enabled);
        a->setCheckable(true);
        a->setChecked(item.current);
    }
    int picked = -1;
    if (!CallOut(this, sheet, menu.get()).survives([&] { picked = choose(*menu, globalPos); }))
        return false;
    if (picked < 0 || picked >= sheet->count() || !sheet->isTabEnabled(picked) || picked == sheet->currentIndex())
        return false;
    // The sheet's tab-change handlers run at once and may end this popup or its window.
    if (!CallOut(this).survives([&] { sheet->setCurrentIndex(picked); }))
        return true;
    IGNOREMOUSERIGHT = true;
    return true;
}

} // namespace SBRW
