/*
 * Builds a tabbed command ribbon: a tab bar over a stack of fixed-height pages, each page a row of
 * captioned groups of large tool buttons, plus a quick-access toolbar made on demand. Controls are
 * QActions; popup and split controls get a QMenu-based command bar whose executed(id) is forwarded
 * to the group and then to the ribbon, so commands at any depth reach RibbonBar::executed. A tab
 * may be given a filler that runs once, cleared before it runs, when the tab is shown, selected or
 * its groups are asked for. Icons live in an id-keyed store that controls read when made and that
 * setIcon pushes to tabs already built.
 */
#include "controls/RibbonBar.h"
#include "runtime/CallOut.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace controls {
namespace {

// Icon edge of every group button, and the base of the pages' fixed height: 32 + 64 gives 96
// pixels.
constexpr int kLargeIcon = 32;

// Namespaced classes are matched as "controls--Name", the style-sheet form of "controls::Name".
// The popupMode values 1 and 2 are QToolButton::MenuButtonPopup and InstantPopup, which need room
// for their arrow. The object names are the ones set on widgets below.
const char* kRibbonStyle = R"(
controls--RibbonBar { background: #dbe6f4; }
QTabBar::tab { background: transparent; border: 1px solid transparent; padding: 4px 14px;
               margin-right: 2px; color: #15428b; }
QTabBar::tab:selected { background: #f5f9fd; border: 1px solid #8db2e3; border-bottom: none;
                        border-top-left-radius: 3px; border-top-right-radius: 3px; }
QTabBar::tab:hover:!selected { background: #e8f0fa; border: 1px solid #b7cde9; }
QStackedWidget#ribbonPages { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                             stop:0 #f5f9fd, stop:1 #dfe9f5); border: 1px solid #8db2e3; }
controls--RibbonGroup { background: transparent; border: 1px solid #c5d5ea; border-radius: 3px;
                        margin: 2px; }
QLabel#groupCaption { color: #3e6aaa; padding: 1px 4px; }
QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 2px; color: #1e395b; }
QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffbe2,
                    stop:1 #ffe28b); border: 1px solid #f1c43f; }
QToolButton:pressed { background: #fdc76a; border: 1px solid #c29b29; }
QToolButton[popupMode="1"] { padding-right: 14px; }
QToolButton[popupMode="2"] { padding-right: 10px; }
QFrame#groupSeparator { color: #c5d5ea; }
)";

// A vertical plain line named groupSeparator, so its colour comes from the sheet; the group given
// as parent owns it.
QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("groupSeparator"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

// The icon is read from the store once, by id; with no store or no icon registered, the action has
// none until RibbonBar::setIcon pushes one.
RibbonControl::RibbonControl(Type type, int id, const QString& caption, const RibbonBar* store,
                             QObject* parent)
    : QAction(caption, parent), m_id(id), m_type(type), m_store(store)
{
    const QIcon image = store ? store->icon(id) : QIcon();
    if (!image.isNull())
        setIcon(image);
}

// Made on first call; setMenu attaches the bar so a tool button showing this action can open it.
RibbonCommandBar* RibbonControl::commandBar()
{
    if (!m_bar) {
        // No parent widget, so Qt parenting does not delete it; the destroyed connection below
        // deletes it instead.
        m_bar = new RibbonCommandBar(m_store);
        setMenu(m_bar);
        // The bar lives as long as its control.
        connect(this, &QObject::destroyed, m_bar, &QObject::deleteLater);
    }
    return m_bar;
}

RibbonCommandBar::RibbonCommandBar(const RibbonBar* store, QWidget* parent) : QMenu(parent), m_store(store) {}

// Controls added here belong to this menu. A nested bar's executed is chained to this bar's
// executed, so ids rise through any depth of popups.
RibbonControl* RibbonCommandBar::add(RibbonControl::Type type, int id, const QString& caption, bool beginGroup)
{
    if (beginGroup)
        addSeparator();
    auto* control = new RibbonControl(type, id, caption, m_store, this);
    control->m_beginGroup = beginGroup;
    if (type != RibbonControl::Button) {
        RibbonCommandBar* bar = control->commandBar();
        connect(bar, &RibbonCommandBar::executed, this, &RibbonCommandBar::executed);
    }
    connect(control, &QAction::triggered, this, [this, id] { emit executed(id); });
    addAction(control);
    return control;
}

// Only RibbonControl entries, in the order added; separators and other actions are skipped.
QList<RibbonControl*> RibbonCommandBar::controls() const
{
    QList<RibbonControl*> out;
    for (QAction* a : actions())
        if (auto* c = qobject_cast<RibbonControl*>(a))
            out << c;
    return out;
}

// Only an enabled split-button entry is handled here; any other release, or a disabled entry, goes
// to QMenu's default handling.
void RibbonCommandBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A menu opens a sub-bar instead of triggering its entry; the main part of a split button
    // is a command of its own.
    auto* control = qobject_cast<RibbonControl*>(actionAt(event->position().toPoint()));
    if (control && control->type() == RibbonControl::SplitButton && control->isEnabled()) {
        QWidget* top = this;
        // Climbs while the parent is a QMenu, reaching the outermost menu of the chain.
        while (auto* parentMenu = qobject_cast<QMenu*>(top->parentWidget()))
            top = parentMenu;
        // A menu's hide handlers may end the bar, its entry or the ribbon holding them.
        if (!CallOut(this, control).survives([&] { top->close(); }) || !CallOut(this, control).survives([&] { close(); }))
            return;
        // Runs only after both menus closed and CallOut reported true both times, so the command
        // starts with no menu open.
        control->trigger();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}

// Button row above a centred caption. The row takes all extra height (stretch 1), and the zero
// bottom margin puts the caption on the frame's lower edge.
RibbonGroup::RibbonGroup(int id, const QString& caption, const RibbonBar* store, QWidget* parent)
    : QFrame(parent), m_id(id), m_store(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 0);
    column->setSpacing(0);
    m_buttons = new QHBoxLayout();
    m_buttons->setSpacing(1);
    column->addLayout(m_buttons, 1);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("groupCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    column->addWidget(m_caption);
}

QString RibbonGroup::caption() const
{
    return m_caption->text();
}

void RibbonGroup::setCaption(const QString& caption)
{
    m_caption->setText(caption);
}

// Each control gets a QToolButton with its text under a 32-pixel icon, named after the id (id 7
// gives "ribbonButton7"). Popup uses InstantPopup, so the whole button opens the bar; SplitButton
// uses MenuButtonPopup, so the arrow opens it and the main part triggers the action.
RibbonControl* RibbonGroup::add(RibbonControl::Type type, int id, const QString& caption, bool beginGroup)
{
    if (beginGroup)
        m_buttons->addWidget(separator(this));
    auto* control = new RibbonControl(type, id, caption, m_store, this);
    control->m_beginGroup = beginGroup;
    auto* button = new QToolButton(this);
    button->setDefaultAction(control);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(kLargeIcon, kLargeIcon));
    button->setAutoRaise(true);
    button->setObjectName(QStringLiteral("ribbonButton%1").arg(id));
    if (type != RibbonControl::Button) {
        RibbonCommandBar* bar = control->commandBar();
        connect(bar, &RibbonCommandBar::executed, this, &RibbonGroup::executed);
        button->setPopupMode(type == RibbonControl::Popup ? QToolButton::InstantPopup
                                                          : QToolButton::MenuButtonPopup);
        if (type == RibbonControl::Popup) {
            // Opening a popup executes it, as a button would.
            connect(bar, &QMenu::aboutToShow, this, [this, id] { emit executed(id); });
        }
    }
    connect(control, &QAction::triggered, this, [this, id] { emit executed(id); });
    m_buttons->addWidget(button);
    // Holds only top-level controls, in order; controls inside bars are reached through their
    // commandBar.
    m_controls << control;
    return control;
}

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent)
{
    // Without this attribute a plain QWidget subclass does not paint the sheet's background rule.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kRibbonStyle));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setIconSize(QSize(16, 16));
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("ribbonPages"));
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Fixed at 96 pixels, so the ribbon's height does not follow its contents.
    m_pages->setFixedHeight(kLargeIcon + 64);
    m_layout->addWidget(m_tabs);
    m_layout->addWidget(m_pages);
    // The tab is filled before its page is shown; when fill returns false the handler stops
    // without touching members. m_selecting keeps changes made from code out of tabSelected, and
    // index -1 (no tabs) is never reported.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!fill(index))
            return;
        m_pages->setCurrentIndex(index);
        if (!m_selecting && index >= 0)
            emit tabSelected(m_tabIds.value(index));
    });
    // Only the pages fold; the tab bar stays so the user can double-click again to unfold them.
    connect(m_tabs, &QTabBar::tabBarDoubleClicked, this, [this](int) {
        if (m_allowMinimize)
            m_pages->setVisible(!m_pages->isVisible());
    });
}

// Stored first so controls made later pick it up. Controls are updated only on filled tabs, and
// the callback returns false so the walk visits every control. Every tab carrying this id gets the
// icon, duplicates included.
void RibbonBar::setIcon(int id, const QIcon& icon)
{
    m_icons[id] = icon;
    // A tab filled later takes its icons from the store.
    for (int t = 0; t < tabCount(); ++t)
        if (tabFilled(t))
            forEachControl(t, [&](RibbonControl* c) {
                if (c->id() == id)
                    c->setIcon(icon);
                return false;
            });
    for (int i = 0; i < m_tabIds.size(); ++i)
        if (m_tabIds[i] == id)
            m_tabs->setTabIcon(i, icon);
}

QIcon RibbonBar::icon(int id) const
{
    auto it = m_icons.find(id);
    // Unknown id gives a null QIcon.
    return it == m_icons.end() ? QIcon() : it->second;
}

int RibbonBar::insertTab(int position, const QString& caption, int id)
{
    // Clamped: with 3 tabs, position 10 becomes 3 (appended) and -2 becomes 0.
    position = qBound(0, position, int(m_tabIds.size()));
    // Inserting the first tab makes the tab bar emit currentChanged; this flag keeps that from
    // being reported as the user's choice.
    m_selecting = true;
    auto* page = new QWidget(m_pages);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // The closing stretch keeps groups packed to the left; addGroup inserts in front of it.
    row->addStretch(1);
    // The page goes in before the tab, so a currentChanged fired by the tab bar finds the page at
    // that index.
    m_pages->insertWidget(position, page);
    const int index = m_tabs->insertTab(position, icon(id), caption);
    m_tabIds.insert(position, id);
    m_fillers.insert(position, {});
    // Realigns the visible page with the tab bar's current tab after both insertions.
    m_pages->setCurrentIndex(m_tabs->currentIndex());
    m_selecting = false;
    return index;
}

int RibbonBar::tabCount() const { return m_tabs->count(); }
// -1 for an index out of range.
int RibbonBar::tabId(int index) const { return m_tabIds.value(index, -1); }
QString RibbonBar::tabCaption(int index) const { return m_tabs->tabText(index); }
void RibbonBar::setTabCaption(int index, const QString& caption) { m_tabs->setTabText(index, caption); }
int RibbonBar::tabIndexOfId(int id) const { return m_tabIds.indexOf(id); }

// An index out of range is no change and counts as success. The tab is filled before the switch,
// so the currentChanged handler finds nothing left to fill.
bool RibbonBar::selectTab(int index)
{
    if (index < 0 || index >= m_tabs->count())
        return true;
    if (!fill(index))
        return false;
    m_selecting = true;
    // When CallOut reports false, returns at once without touching members.
    if (!CallOut(this).survives([&] { m_tabs->setCurrentIndex(index); }))
        return false;
    m_selecting = false;
    return true;
}

void RibbonBar::setTabFiller(int tabIndex, std::function<void()> fill)
{
    // Indices out of range are ignored; a filler still waiting is replaced.
    if (tabIndex < 0 || tabIndex >= m_fillers.size())
        return;
    m_fillers[tabIndex] = std::move(fill);
    // The current tab of a visible ribbon gets no further show or change event, so its filler runs
    // now; any other tab waits.
    if (tabIndex == m_tabs->currentIndex() && isVisible())
        this->fill(tabIndex);
}

bool RibbonBar::tabFilled(int tabIndex) const
{
    // True for an in-range tab whose slot is empty: given no filler, or already filled.
    return tabIndex >= 0 && tabIndex < m_fillers.size() && !m_fillers[tabIndex];
}

// Const so that const groups() can fill; m_fillers is mutable for this.
bool RibbonBar::fill(int tabIndex) const
{
    // No filler, or an index out of range, needs no work and counts as success.
    if (tabIndex < 0 || tabIndex >= m_fillers.size() || !m_fillers[tabIndex])
        return true;
    // Taken out first, so that the filler's own calls to groups() do not run it again.
    const std::function<void()> filler = std::exchange(m_fillers[tabIndex], {});
    if (!CallOut(this).survives([&] { filler(); }))
        return false;
    // Reported only after the filler returned and CallOut reported true.
    emit const_cast<RibbonBar*>(this)->tabFilledNow(tabIndex);
    return true;
}

void RibbonBar::showEvent(QShowEvent* event)
{
    // Makes the quick bar now if it is meant to be visible, since it is only made on demand.
    if (m_quickVisible)
        quickBar();
    // The current tab is filled before the base handler; when fill returns false the base handler
    // is skipped.
    if (fill(m_tabs->currentIndex()))
        QWidget::showEvent(event);
}

int RibbonBar::selectedTab() const { return m_tabs->currentIndex(); }

// An index out of range gives nullptr. This does not fill the tab, so a filler can call it.
RibbonGroup* RibbonBar::addGroup(int tabIndex, const QString& caption, int id)
{
    QWidget* page = m_pages->widget(tabIndex);
    if (!page)
        return nullptr;
    auto* group = new RibbonGroup(id, caption, this, page);
    auto* row = static_cast<QHBoxLayout*>(page->layout());
    // A page holding two groups and the stretch has count 3, so the group goes in at 2.
    row->insertWidget(row->count() - 1, group); // before the closing stretch
    connect(group, &RibbonGroup::executed, this, &RibbonBar::executed);
    return group;
}

QList<RibbonGroup*> RibbonBar::groups(int tabIndex) const
{
    // Empty list when fill returns false.
    if (!fill(tabIndex))
        return {};
    return builtGroups(tabIndex);
}

// Reads the page as it is, without running its filler; the stretch item has no widget and is
// skipped.
QList<RibbonGroup*> RibbonBar::builtGroups(int tabIndex) const
{
    QList<RibbonGroup*> out;
    QWidget* page = m_pages->widget(tabIndex);
    if (!page)
        return out;
    QLayout* row = page->layout();
    for (int i = 0; i < row->count(); ++i)
        if (auto* g = qobject_cast<RibbonGroup*>(row->itemAt(i)->widget()))
            out << g;
    return out;
}

// First group with a matching id; nullptr when none matches or the tab is out of range.
RibbonGroup* RibbonBar::group(int tabIndex, int groupId) const
{
    for (RibbonGroup* g : groups(tabIndex))
        if (g->id() == groupId)
            return g;
    return nullptr;
}

// Depth first: each control, then its bar's controls, before the next sibling. existingCommandBar
// is used so the walk never creates a bar.
RibbonControl* RibbonBar::forEachControl(int tabIndex, const std::function<bool(RibbonControl*)>& fn) const
{
    // Popups' bars are menus outside the widget tree, so the walk follows the controls.
    std::function<RibbonControl*(const QList<RibbonControl*>&)> walk =
        [&](const QList<RibbonControl*>& list) -> RibbonControl* {
        for (RibbonControl* c : list) {
            if (fn(c))
                return c;
            if (c->existingCommandBar())
                if (RibbonControl* found = walk(c->existingCommandBar()->controls()))
                    return found;
        }
        return nullptr;
    };
    for (RibbonGroup* g : groups(tabIndex))
        if (RibbonControl* c = walk(g->controls()))
            return c;
    return nullptr;
}

RibbonControl* RibbonBar::findControl(int tabIndex, int id) const
{
    // The first match in walk order, so among duplicate ids the outer or earlier control wins.
    return forEachControl(tabIndex, [id](RibbonControl* c) { return c->id() == id; });
}

QToolBar* RibbonBar::quickBar()
{
    // Made when first shown or given a control: a ribbon whose bar stays hidden never makes it.
    if (!m_quick) {
        m_quick = new QToolBar(this);
        m_quick->setIconSize(QSize(16, 16));
        placeQuickAccess();
    }
    return m_quick;
}

void RibbonBar::addQuickAccess(RibbonControl* control)
{
    // The same action object appears in both places, so its icon, text and enabled state are
    // shared. Adding creates the bar.
    quickBar()->addAction(control);
}

void RibbonBar::setQuickAccessVisible(bool visible)
{
    // Remembered even before the bar exists; a hidden ribbon builds it later in showEvent.
    m_quickVisible = visible;
    if (m_quick)
        m_quick->setVisible(visible);
    else if (visible && isVisible())
        quickBar();
}

void RibbonBar::setQuickAccessBelow(bool below)
{
    m_quickBelow = below;
    if (m_quick)
        placeQuickAccess();
}

void RibbonBar::placeQuickAccess()
{
    // Removing a widget not yet in the layout does nothing, so this also serves the first
    // placement.
    m_layout->removeWidget(m_quick);
    // Index 0 puts it above the tabs; count after removal puts it last. With tabs and pages left,
    // count is 2, so it goes in at 2, below the pages.
    m_layout->insertWidget(m_quickBelow ? m_layout->count() : 0, m_quick);
    m_quick->setVisible(m_quickVisible);
}

} // namespace controls
