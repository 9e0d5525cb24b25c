/*
 * Holds a context menu as a flat list of items, each naming its parent by id, with the actions
 * kept apart in a map keyed by id. ask gets an id from the test runner, else from the installed
 * display, else from a plain QMenu made by buildMenu. It hands that id to choose, which applies
 * the enabled, submenu and tick rules whatever showed the menu. Both runners are file-wide, shared
 * by every PopupMenu. Ids rise from 1 and are reused only after clear.
 */
#include "runtime/PopupMenu.h"

#include <QAction>
#include <QMenu>
#include <map>
#include <memory>

#include "runtime/WindowManager.h"

namespace vrt {

namespace {
// Installed through setRunner and setDisplay; each is empty until set.
PopupMenu::Runner g_runner;
PopupMenu::Runner g_display;

int execMenu(const PopupMenu& popup, QPoint pos, QWidget* parent)
{
    // The built menu is owned here and deleted on return. The chosen action's data holds the item
    // id, and a menu closed without a choice answers 0.
    std::unique_ptr<QMenu> menu(popup.buildMenu(parent));
    ModalScope scope; // a menu runs a loop of its own; guarded timers wait for it
    QAction* chosen = menu->exec(pos);
    return chosen ? chosen->data().toInt() : 0;
}
} // namespace

int PopupMenu::addItem(const QString& text, const QString& name, std::function<void()> action,
                       int parent)
{
    Item item;
    item.id = m_nextId++;
    // Without a name the text becomes the handle, so idOf finds the item by its text as added;
    // translate later changes only the text. An empty action is not stored, which leaves the
    // caller to act on the answered id.
    item.name = name.isEmpty() ? text : name;
    item.text = text;
    item.parent = parent;
    const int id = item.id;
    m_items.push_back(std::move(item));
    if (action)
        m_actions[id] = std::move(action);
    return id;
}

int PopupMenu::addSeparator(int parent)
{
    Item item;
    item.id = m_nextId++;
    item.separator = true;
    item.parent = parent;
    m_items.push_back(std::move(item));
    return m_items.back().id;
}

// A submenu is an ordinary item; it opens as a submenu only once some item names its id as parent.
int PopupMenu::addSubmenu(const QString& text, const QString& name) { return addItem(text, name); }

int PopupMenu::idOf(const QString& name) const
{
    // When names repeat, the earliest non-separator item wins; 0 can mean "none" because ids start
    // at 1.
    for (const auto& i : m_items)
        if (!i.separator && i.name == name)
            return i.id;
    return 0;
}

PopupMenu::Item* PopupMenu::item(int id)
{
    for (auto& i : m_items)
        if (i.id == id)
            return &i;
    return nullptr;
}

const PopupMenu::Item* PopupMenu::item(int id) const
{
    // Reuses the non-const search, which changes nothing.
    return const_cast<PopupMenu*>(this)->item(id);
}

void PopupMenu::setEnabled(int id, bool enabled)
{
    if (auto* i = item(id))
        i->enabled = enabled;
}

void PopupMenu::setChecked(int id, bool checked)
{
    if (auto* i = item(id)) {
        // Setting a check state also makes the item checkable.
        i->checkable = true;
        i->checked = checked;
    }
}

void PopupMenu::setText(int id, const QString& text)
{
    if (auto* i = item(id))
        i->text = text;
}

void PopupMenu::setIcon(int id, const QIcon& icon)
{
    if (auto* i = item(id))
        i->icon = icon;
}

QIcon PopupMenu::shownIcon(int id) const
{
    const Item* i = item(id);
    if (!i)
        return {};
    // The tick icon replaces the item's own icon only while the item is checkable, checked and a
    // tick icon is set.
    return i->checkable && i->checked && !m_tickIcon.isNull() ? m_tickIcon : i->icon;
}

void PopupMenu::setAction(int id, std::function<void()> action)
{
    if (!item(id))
        return;
    // An empty function removes the action; an unknown id changes nothing.
    if (action)
        m_actions[id] = std::move(action);
    else
        m_actions.erase(id);
}

bool PopupMenu::remove(int id)
{
    if (!item(id))
        return false;
    // Collects the item and all its descendants breadth-first. It indexes rather than iterates
    // because push_back may grow the vector being walked.
    std::vector<int> doomed{id};
    for (size_t k = 0; k < doomed.size(); ++k)
        for (const auto& i : m_items)
            if (i.parent == doomed[k])
                doomed.push_back(i.id);
    std::erase_if(m_items, [&](const Item& i) {
        return std::find(doomed.begin(), doomed.end(), i.id) != doomed.end();
    });
    for (int gone : doomed)
        m_actions.erase(gone);
    return true;
}

void PopupMenu::clear()
{
    m_items.clear();
    m_actions.clear();
    // Ids restart at 1, so an id kept from before clear may name a new item.
    m_nextId = 1;
}

void PopupMenu::translate(const std::function<QString(const QString&)>& fn)
{
    for (auto& i : m_items)
        if (!i.separator)
            i.text = fn(i.text);
}

int PopupMenu::choose(int id)
{
    const Item* i = item(id);
    if (!i || i->separator || !i->enabled)
        return 0;
    // An item under a disabled submenu, at any depth, is refused as well.
    for (const Item* up = item(i->parent); up; up = item(up->parent))
        if (!up->enabled)
            return 0;
    if (std::any_of(m_items.begin(), m_items.end(), [&](const Item& c) { return c.parent == id; }))
        return 0; // a submenu opens; it is not a choice
    // The tick flips before the action runs, so the action sees the new state.
    if (auto* chosen = item(id); chosen->checkable)
        chosen->checked = !chosen->checked;
    // The action is copied out because running it may erase or replace its own map entry. That
    // would destroy the function while it runs.
    if (auto a = m_actions.find(id); a != m_actions.end()) {
        auto action = a->second; // the action may change the menu
        action();
    }
    return id;
}

int PopupMenu::ask(QPoint globalPos, QWidget* parent)
{
    // The id answered by either runner still passes through choose, so a disabled, separator or
    // submenu id gives 0.
    const int id = g_runner    ? g_runner(*this, globalPos, parent)
                   : g_display ? g_display(*this, globalPos, parent)
                               : execMenu(*this, globalPos, parent);
    return id ? choose(id) : 0;
}

QMenu* PopupMenu::buildMenu(QWidget* parent) const
{
    auto* top = new QMenu(parent);
    // Maps item ids to the QMenu that their children go into, with 0 for the top. Items are placed
    // in vector order. An item whose parent got no menu (an unknown id, a separator, or a parent
    // itself left out) is skipped along with its subtree.
    std::map<int, QMenu*> menus{{0, top}};
    for (const auto& i : m_items) {
        auto owner = menus.find(i.parent);
        if (owner == menus.end())
            continue;
        QMenu* into = owner->second;
        const bool hasChildren =
            std::any_of(m_items.begin(), m_items.end(), [&](const Item& c) { return c.parent == i.id; });
        if (i.separator) {
            into->addSeparator();
        } else if (hasChildren) {
            QMenu* sub = into->addMenu(i.icon, i.text);
            // A disabled submenu disables everything under it in the widget form.
            sub->setEnabled(i.enabled);
            menus[i.id] = sub;
        } else {
            QAction* a = into->addAction(shownIcon(i.id), i.text);
            a->setData(i.id);
            a->setEnabled(i.enabled);
            // With a tick icon the icon shows the state; Qt's own check box would show it twice.
            a->setCheckable(i.checkable && m_tickIcon.isNull());
            a->setChecked(i.checked);
        }
    }
    // With no parent the caller must delete the top menu; each submenu is a child of the menu it
    // sits in.
    return top;
}

PopupMenu::Runner PopupMenu::setDisplay(Runner display)
{
    // Answers the display it replaces, so a caller can put it back.
    Runner old = std::move(g_display);
    g_display = std::move(display);
    return old;
}

PopupMenu::Runner PopupMenu::setRunner(Runner runner)
{
    Runner old = std::move(g_runner);
    g_runner = std::move(runner);
    return old;
}

} // namespace vrt
