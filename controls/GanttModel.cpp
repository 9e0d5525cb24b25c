/*
 * Holds a Gantt plan as a tree of items keyed by long handles, each with text cells, one dated bar
 * and directed links to other items, plus the working-day calendar that turns bar dates into
 * durations. Edits run inside beginChange/endChange pairs: the outermost begin snapshots the whole
 * state for undo, nested begins join it, and the outermost end fires the change callback once. Bar
 * ends are exclusive, the day after the last working day, so workingDaysBetween, endForDuration
 * and startForDuration agree on counts. Scheduling walks links in topological order and only
 * pushes successors later, then rebuilds summary spans bottom-up. Plans go to and from XML; a load
 * is built in a separate model and swapped in only when it succeeds.
 */
#include "controls/GanttModel.h"
#include "runtime/FileReplace.h"
#include "runtime/RegionalTexts.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <sstream>
#include <unordered_set>

#include <pugixml.hpp>

namespace controls {

namespace {

// Undo history keeps at most this many snapshots; beginChange drops the oldest when a new one
// would exceed it.
constexpr size_t kUndoDepth = 50;
// Files larger than this are refused by load, checked both by reported size and by how many bytes
// a read actually returns.
constexpr qint64 kMaxPlanFile = 64 * 1024 * 1024;
constexpr int kMaxDuration = 36600; // a century of days: more is a typing slip, not a plan
constexpr int kMaxDepth = GanttModel::MaxLevels; // WBS codes grow with depth; a deeper file is not a plan

// Maps a cell id to its slot in an item's text array (name, row number, WBS code, level); any
// other cell gives -1, which callers treat as not a text cell.
int textIndex(int cell)
{
    switch (cell) {
    case CellName: return 0;
    case CellRow: return 1;
    case CellWbs: return 2;
    case CellLevel: return 3;
    default: return -1;
    }
}

// QDate and QDateTime variants pass through; text is tried as ISO, then "d.M.yyyy", then the same
// with a trailing dot. An unparsable value gives an invalid date, which every caller ignores
// instead of changing the bar.
QDate dateOf(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime)
        return v.toDate();
    const QString text = v.toString().trimmed();
    QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("d.M.yyyy."));
    return d;
}

} // namespace

// The modulo folds Sunday's 7 to 0, so the seven weekdays use bits 0 through 6 and bit 7 is never
// produced here.
int weekdayBit(const QDate& day)
{
    // Qt: Monday 1 ... Sunday 7; the settings: Sunday 1, Monday 2 ... Saturday 64.
    return 1 << (day.dayOfWeek() % 7);
}

// Increments the last dot-separated part numerically: "2.9" gives "2.10", "7" gives "8". A
// non-numeric last part converts to 0 and so becomes 1.
QString NextWbsCode(const QString& code)
{
    const int dot = code.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString::number(code.toLongLong() + 1);
    return code.left(dot + 1) + QString::number(code.mid(dot + 1).toLongLong() + 1);
}

// A full copy of everything undo restores; the calendar mask and the file name are not part of it,
// so undo leaves them alone.
struct GanttModel::State {
    std::unordered_map<long, GanttItem> items;
    std::vector<long> order, roots, selection;
    std::vector<GanttLink> links;
    long focus = 0, nextHandle = 1, nextLink = 1;
};

// The callback may be empty; it fires after outermost changes and after calendar edits, undo,
// redo, clearing and loading.
GanttModel::GanttModel(std::function<void()> changed) : m_changed(std::move(changed)) {}
GanttModel::~GanttModel() = default;

// ---- calendar -------------------------------------------------------------------------------

void GanttModel::setNonworkingDays(int mask)
{
    // Keeps only the low eight bits: bits 0 to 6 are weekdays as weekdayBit numbers them, and the
    // whole value is also compared with 128. Calendar edits open no undo step and do not mark the
    // plan modified.
    m_mask = mask & 0xFF;
    if (m_changed)
        m_changed();
}

// Invalid dates are never non-working. A mask of exactly 128 makes every day non-working;
// otherwise the weekday's own bit decides.
bool GanttModel::IsNonworkingDate(const QDate& day) const
{
    if (!day.isValid())
        return false;
    if (m_mask == 128)
        return true;
    return (m_mask & weekdayBit(day)) != 0;
}

namespace {
// With every weekday marked non-working there is nothing to skip to: count calendar days.
bool skips(const GanttModel& m, const QDate& d)
{
    // Without this guard the calendar walks below could never reach a working day and would step
    // until the date turned invalid.
    const int mask = m.NonworkingDays();
    if (mask == 128 || (mask & 0x7F) == 0x7F)
        return false;
    return m.IsNonworkingDate(d);
}
} // namespace

// Returns the day itself when it is a working day, else the first working day after it; an invalid
// input comes back unchanged.
QDate GanttModel::nextWorkingDay(const QDate& day) const
{
    QDate d = day;
    while (d.isValid() && skips(*this, d))
        d = d.addDays(1);
    return d;
}

// Snaps to a working day first, then takes abs(days) steps, each landing on a working day in the
// direction of the sign. With weekends off, Friday plus 1 gives Monday, Saturday plus 0 gives
// Monday, and Monday minus 1 gives Friday.
QDate GanttModel::addWorkingDays(const QDate& day, int days) const
{
    QDate d = nextWorkingDay(day);
    const int step = days < 0 ? -1 : 1;
    for (int i = 0; i < std::abs(days) && d.isValid(); ++i) {
        d = d.addDays(step);
        while (skips(*this, d))
            d = d.addDays(step);
    }
    return d;
}

// Counts the given number of working days forward from start and returns the day after the last
// one counted, the exclusive end every bar uses. With weekends off, Friday for 2 days counts
// Friday and Monday and returns Tuesday; 0 days returns start itself.
QDate GanttModel::endForDuration(const QDate& start, int days) const
{
    QDate d = start;
    for (int counted = 0; counted < days && d.isValid(); d = d.addDays(1))
        if (!skips(*this, d))
            ++counted;
    return d;
}

// Mirror of endForDuration: steps back from the exclusive end until enough working days are
// counted and returns the first of them. With weekends off, an end of Monday for 1 day gives
// Friday, so Friday to Monday spans one working day.
QDate GanttModel::startForDuration(const QDate& end, int days) const
{
    QDate d = end;
    for (int counted = 0; counted < days && d.isValid();) {
        d = d.addDays(-1);
        if (!skips(*this, d))
            ++counted;
    }
    return d;
}

// Counts working days in [start, end): each whole week adds 7 minus the off days, and the
// remaining days are checked one by one. With weekends off, Monday to the Wednesday 16 days later
// gives 2 times 5 plus Monday and Tuesday, 12. An empty or reversed range gives 0.
int GanttModel::workingDaysBetween(const QDate& start, const QDate& end) const
{
    if (!start.isValid() || !end.isValid() || end <= start)
        return 0;
    const qint64 span = start.daysTo(end);
    const qint64 weeks = span / 7;
    int offPerWeek = 0;
    for (int bit = 0; bit < 7; ++bit)
        if (m_mask & (1 << bit))
            ++offPerWeek;
    // Matches skips: when nothing is skipped, every calendar day counts.
    if (m_mask == 128 || offPerWeek == 7)
        offPerWeek = 0;
    qint64 n = weeks * (7 - offPerWeek);
    for (QDate d = start.addDays(weeks * 7); d < end; d = d.addDays(1))
        if (!skips(*this, d))
            ++n;
    return int(n);
}

// ---- items ----------------------------------------------------------------------------------

void GanttModel::touched()
{
    // Inside an open change the notification is left to the outermost endChange, so a compound
    // edit notifies once.
    m_modified = true;
    if (m_changeDepth == 0 && m_changed)
        m_changed();
}

// Throws std::out_of_range for an unknown handle, so callers check exists first or use handles
// just read from the tree.
GanttItem& GanttModel::at(long item) { return m_items.at(item); }

const GanttItem* GanttModel::item(long handle) const
{
    const auto it = m_items.find(handle);
    return it == m_items.end() ? nullptr : &it->second;
}

// Handle 0 stands for the invisible root, whose child list is m_roots.
std::vector<long>& GanttModel::siblings(long parent) { return parent ? at(parent).children : m_roots; }

// Read-only counterpart; an unknown handle gets a shared empty list instead of throwing.
const std::vector<long>& GanttModel::children(long item) const
{
    static const std::vector<long> none;
    if (item == 0)
        return m_roots;
    const GanttItem* i = this->item(item);
    return i ? i->children : none;
}

// An unknown parent silently becomes the root. Handles come from a counter that only grows, so a
// removed handle is not reused until RemoveAllItems resets it. The item goes to the end of both
// the insertion order and its parent's children.
long GanttModel::InsertItem(long parent, const QString& name)
{
    if (parent && !exists(parent))
        parent = 0;
    beginChange();
    GanttItem i;
    i.handle = m_nextHandle++;
    i.parent = parent;
    i.text[0] = name;
    m_items.emplace(i.handle, i);
    m_order.push_back(i.handle);
    siblings(parent).push_back(i.handle);
    endChange();
    return i.handle;
}

// Only unlinks the item from its parent's child list; its parent field and its own children stay,
// so the caller must reinsert or erase it.
void GanttModel::detach(long item)
{
    auto& list = siblings(at(item).parent);
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

void GanttModel::RemoveItem(long item)
{
    if (!exists(item))
        return;
    beginChange();
    detach(item);
    // Breadth-first gathering of the whole subtree; the list grows while it is walked, and
    // children are read before any item is erased.
    std::vector<long> gone{item};
    for (size_t i = 0; i < gone.size(); ++i)
        for (long c : at(gone[i]).children)
            gone.push_back(c);
    // Links touching any removed item, along with order, selection and focus entries, are dropped
    // so no reference to a gone handle survives.
    const std::unordered_set<long> set(gone.begin(), gone.end());
    auto in = [&set](long h) { return set.count(h) > 0; };
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(), [&](const GanttLink& l) { return in(l.start) || in(l.end); }),
                  m_links.end());
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(), in), m_order.end());
    m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(), in), m_selection.end());
    if (in(m_focus))
        m_focus = 0;
    for (long h : gone)
        m_items.erase(h);
    touched();
    endChange();
}

// Resets everything including the handle and link counters, undo and redo history and the file
// identity; this is not itself undoable.
void GanttModel::RemoveAllItems()
{
    m_items.clear();
    m_order.clear();
    m_roots.clear();
    m_links.clear();
    m_selection.clear();
    m_focus = 0;
    m_nextHandle = 1;
    m_nextLink = 1;
    m_undo.clear();
    m_redo.clear();
    m_modified = false;
    m_fileName.clear();
    m_readAs.clear();
    if (m_changed)
        m_changed();
}

// Indexes insertion order, not tree order; out of range gives 0.
long GanttModel::ItemByIndex(int index) const
{
    return index >= 0 && size_t(index) < m_order.size() ? m_order[size_t(index)] : 0;
}

long GanttModel::RootItem(int index) const
{
    return index >= 0 && size_t(index) < m_roots.size() ? m_roots[size_t(index)] : 0;
}

long GanttModel::ItemParent(long item) const
{
    const GanttItem* i = this->item(item);
    return i ? i->parent : 0;
}

long GanttModel::ItemChild(long item) const
{
    const GanttItem* i = this->item(item);
    return i && !i->children.empty() ? i->children.front() : 0;
}

// Index among the item's siblings, or -1 for an unknown handle.
int GanttModel::ItemPosition(long item) const
{
    if (!exists(item))
        return -1;
    const auto& list = children(ItemParent(item));
    return int(std::find(list.begin(), list.end(), item) - list.begin());
}

long GanttModel::PrevSiblingItem(long item) const
{
    const int p = ItemPosition(item);
    return p > 0 ? children(ItemParent(item))[size_t(p - 1)] : 0;
}

long GanttModel::NextSiblingItem(long item) const
{
    const int p = ItemPosition(item);
    const auto& list = children(ItemParent(item));
    return p >= 0 && size_t(p + 1) < list.size() ? list[size_t(p + 1)] : 0;
}

void GanttModel::SetItemPosition(long item, int position)
{
    if (!exists(item))
        return;
    SetParent(item, ItemParent(item), position);
}

bool GanttModel::isAncestor(long ancestor, long item) const
{
    for (long p = ItemParent(item); p; p = ItemParent(p))
        if (p == ancestor)
            return true;
    return false;
}

int GanttModel::depth(long item) const
{
    int d = 0;
    for (long p = ItemParent(item); p; p = ItemParent(p))
        ++d;
    return d;
}

// Refuses unknown items or parents and any move under the item itself or one of its descendants. A
// negative position, or one past the end, appends; the position counts siblings after the item is
// detached. A negative position under the same parent returns true with no change.
bool GanttModel::SetParent(long item, long parent, int position)
{
    if (!exists(item) || (parent && !exists(parent)) || parent == item || (parent && isAncestor(item, parent)))
        return false;
    if (position < 0 && at(item).parent == parent)
        return true; // already there: it keeps its place
    beginChange();
    detach(item);
    auto& list = siblings(parent);
    if (position < 0 || size_t(position) > list.size())
        position = int(list.size());
    list.insert(list.begin() + position, item);
    at(item).parent = parent;
    touched();
    endChange();
    return true;
}

bool GanttModel::ExpandItem(long item) const
{
    const GanttItem* i = this->item(item);
    return i && i->expanded;
}

// Expansion opens no undo step and does not mark the plan modified; it notifies only when no
// change is open.
void GanttModel::setExpandItem(long item, bool expanded)
{
    if (exists(item) && at(item).expanded != expanded) {
        at(item).expanded = expanded;
        if (m_changed && m_changeDepth == 0)
            m_changed();
    }
}

// Iterative depth-first preorder; children are pushed in reverse so the first child is popped
// first. With visibleOnly the children of collapsed items are left out, while roots always appear.
std::vector<long> GanttModel::treeOrder(bool visibleOnly) const
{
    std::vector<long> out;
    out.reserve(m_items.size());
    std::vector<long> stack(m_roots.rbegin(), m_roots.rend());
    while (!stack.empty()) {
        const long h = stack.back();
        stack.pop_back();
        out.push_back(h);
        const GanttItem& i = m_items.at(h);
        if (!visibleOnly || i.expanded)
            stack.insert(stack.end(), i.children.rbegin(), i.children.rend());
    }
    return out;
}

long GanttModel::FirstVisibleItem() const { return RootItem(0); }

// Steps through visible rows: an expanded item's first child, otherwise the next sibling of the
// item or of its nearest ancestor that has one; 0 after the last row.
long GanttModel::NextVisibleItem(long item) const
{
    const GanttItem* i = this->item(item);
    if (!i)
        return 0;
    if (i->expanded && !i->children.empty())
        return i->children.front();
    for (long h = item; h; h = ItemParent(h))
        if (const long next = NextSiblingItem(h))
            return next;
    return 0;
}

// ---- cells and bars -------------------------------------------------------------------------

QVariant GanttModel::CellValue(long item, int cell) const
{
    // Start and end return the stored dates, duration is computed in working days from them, and
    // text cells come from the text slots; unknown items or cells give an empty variant.
    const GanttItem* i = this->item(item);
    if (!i)
        return {};
    switch (cell) {
    case CellStart: return i->bar.start;
    case CellEnd: return i->bar.end;
    case CellDuration: return duration(item);
    default: {
        const int t = textIndex(cell);
        return t < 0 ? QVariant() : QVariant(i->text[size_t(t)]);
    }
    }
}

QString GanttModel::cellText(long item, int cell) const
{
    // Dates render as ISO text and an unset date as an empty string, not through the variant's own
    // conversion.
    const QVariant v = CellValue(item, cell);
    if (cell == CellStart || cell == CellEnd) {
        const QDate d = v.toDate();
        return d.isValid() ? d.toString(Qt::ISODate) : QString();
    }
    return v.toString();
}

void GanttModel::setCellValue(long item, int cell, const QVariant& value)
{
    if (!exists(item))
        return;
    beginChange();
    GanttBar& b = at(item).bar;
    switch (cell) {
    case CellStart:
        if (const QDate d = dateOf(value); d.isValid()) {
            // A bar lacking either date starts as one working day long; otherwise moving the start
            // keeps the working-day duration.
            const int days = b.start.isValid() && b.end.isValid() ? duration(item) : 1;
            b.start = d;
            b.end = endForDuration(d, days);
        }
        break;
    case CellEnd:
        if (const QDate d = dateOf(value); d.isValid()) {
            // An end before the start, or with no start, pulls the start back to the last working
            // day before that end, giving a one-day bar.
            if (!b.start.isValid() || d < b.start)
                b.start = startForDuration(d, 1);
            b.end = std::max(d, b.start);
        }
        break;
    case CellDuration: {
        bool ok = false;
        const int days = value.toInt(&ok);
        // Rejects non-numbers, negatives and anything over the century limit; 0 makes the end
        // equal the start.
        if (ok && days >= 0 && days <= kMaxDuration) {
            // A duration needs an anchor, so a bar with no start is started today.
            if (!b.start.isValid())
                b.start = QDate::currentDate();
            b.end = endForDuration(b.start, days);
        }
        break;
    }
    default:
        if (const int t = textIndex(cell); t >= 0)
            at(item).text[size_t(t)] = value.toString();
        break;
    }
    touched();
    endChange();
}

void GanttModel::AddBar(long item, const QString& name, const QDate& start, const QDate& end)
{
    if (!exists(item))
        return;
    beginChange();
    GanttBar& b = at(item).bar;
    b.name = name;
    // Invalid dates leave the existing ones; a valid end is never stored before the start.
    if (start.isValid())
        b.start = start;
    if (end.isValid())
        b.end = std::max(end, b.start);
    touched();
    endChange();
}

QString GanttModel::ItemBar(long item) const
{
    const GanttItem* i = this->item(item);
    return i ? i->bar.name : QString();
}

const GanttBar& GanttModel::bar(long item) const
{
    static const GanttBar none;
    const GanttItem* i = this->item(item);
    return i ? i->bar : none;
}

bool GanttModel::isSummary(long item) const
{
    const QString name = ItemBar(item);
    // Summary rows are recognized purely by bar name; either name counts.
    return name == QLatin1String("Summary") || name == QLatin1String("Project Summary");
}

void GanttModel::moveBar(long item, const QDate& start)
{
    if (!exists(item) || !start.isValid())
        return;
    beginChange();
    GanttBar& b = at(item).bar;
    // The working-day duration is read before the start changes, then the end is rebuilt from the
    // new start.
    const int days = duration(item);
    b.start = start;
    b.end = endForDuration(start, days);
    touched();
    endChange();
}

void GanttModel::setBarDates(long item, const QDate& start, const QDate& end)
{
    if (!exists(item) || !start.isValid() || !end.isValid())
        return;
    beginChange();
    GanttBar& b = at(item).bar;
    b.start = start;
    b.end = std::max(start, end);
    touched();
    endChange();
}

int GanttModel::duration(long item) const
{
    const GanttBar& b = bar(item);
    return workingDaysBetween(b.start, b.end);
}

// Spans a parent's bar from the earliest child start to the latest child end, ignoring undated
// children; with no dated child the parent keeps its own dates. It neither notifies nor opens an
// undo step, so callers wrap it.
void GanttModel::spanSummary(long item)
{
    GanttItem& i = at(item);
    QDate start, end;
    for (long c : i.children) {
        const GanttBar& b = at(c).bar;
        if (b.start.isValid() && (!start.isValid() || b.start < start))
            start = b.start;
        if (b.end.isValid() && (!end.isValid() || b.end > end))
            end = b.end;
    }
    i.bar.name = QStringLiteral("Summary");
    if (start.isValid())
        i.bar.start = start;
    if (end.isValid())
        i.bar.end = std::max(end, i.bar.start);
}

void GanttModel::DefineSummaryBars()
{
    // Reverse preorder visits every child before its parent, so a nested summary is already
    // widened when its parent reads it.
    const std::vector<long> order = treeOrder();
    bool any = false;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (!at(*it).children.empty()) {
            spanSummary(*it);
            any = true;
        }
    if (any)
        touched();
}

// ---- links ----------------------------------------------------------------------------------

GanttLinkType GanttModel::linkType(int startPos, int endPos)
{
    // Position 0 means a bar's start and anything else its end: (0,0) is SS, (0,2) SF, (2,0) FS,
    // (2,2) FF.
    if (startPos == 0)
        return endPos == 0 ? GanttLinkType::SS : GanttLinkType::SF;
    return endPos == 0 ? GanttLinkType::FS : GanttLinkType::FF;
}

bool GanttModel::AllowLink(long start, long end) const
{
    // Refuses unknown or identical items, summary rows and a link already present in the same
    // direction; a reverse link is left to the cycle check below.
    if (!exists(start) || !exists(end) || start == end || isSummary(start) || isSummary(end))
        return false;
    for (const GanttLink& l : m_links)
        if (l.start == start && l.end == end)
            return false;
    // A path from the successor back to the predecessor would close a cycle.
    std::unordered_map<long, std::vector<long>> out;
    for (const GanttLink& l : m_links)
        out[l.start].push_back(l.end);
    // Depth-first search over existing links from the proposed successor; reaching the proposed
    // predecessor means the new link would close a loop.
    std::unordered_set<long> seen{end};
    std::vector<long> stack{end};
    while (!stack.empty()) {
        const long h = stack.back();
        stack.pop_back();
        if (h == start)
            return false;
        if (const auto it = out.find(h); it != out.end())
            for (long n : it->second)
                if (seen.insert(n).second)
                    stack.push_back(n);
    }
    return true;
}

QString GanttModel::AddLink(long start, long end, int startPos, int endPos, int delay, QString key)
{
    if (!exists(start) || !exists(end))
        return {};
    // An empty or already used key is replaced by "L" plus the next counter value, advancing until
    // a free key is found; the caller learns the chosen key from the return value.
    if (key.isEmpty() || link(key))
        do
            key = QStringLiteral("L%1").arg(m_nextLink++);
        while (link(key));
    beginChange();
    // Positions are normalized to 0 or 2, the two values linkType and the scheduler distinguish.
    // AddLink does not run AllowLink, so callers needing those checks call it first.
    m_links.push_back({key, start, end, startPos == 0 ? 0 : 2, endPos == 0 ? 0 : 2, delay});
    touched();
    endChange();
    return key;
}

const GanttLink* GanttModel::link(const QString& key) const
{
    for (const GanttLink& l : m_links)
        if (l.key == key)
            return &l;
    return nullptr;
}

QVariant GanttModel::Link(const QString& key, int property) const
{
    // Handles come back as qlonglong; an unknown key or property gives an empty variant.
    const GanttLink* l = link(key);
    if (!l)
        return {};
    switch (property) {
    case LinkStartItem: return qlonglong(l->start);
    case LinkEndItem: return qlonglong(l->end);
    case LinkStartPos: return l->startPos;
    case LinkEndPos: return l->endPos;
    case LinkDelay: return l->delay;
    default: return {};
    }
}

void GanttModel::setLink(const QString& key, int property, int value)
{
    // link returns a pointer into m_links, which this non-const method may change.
    auto* l = const_cast<GanttLink*>(link(key));
    if (!l)
        return;
    beginChange();
    switch (property) {
    case LinkStartPos: l->startPos = value == 0 ? 0 : 2; break;
    case LinkEndPos: l->endPos = value == 0 ? 0 : 2; break;
    // Delay stays within plus or minus 9999 working days, the same range fromXml applies.
    case LinkDelay: l->delay = std::clamp(value, -9999, 9999); break;
    default: break;
    }
    touched();
    endChange();
}

void GanttModel::setLinkType(const QString& key, int startPos, int endPos)
{
    // The outer change makes both position edits one undo step and one notification.
    beginChange();
    setLink(key, LinkStartPos, startPos);
    setLink(key, LinkEndPos, endPos);
    endChange();
}

QString GanttModel::FirstLink() const { return m_links.empty() ? QString() : m_links.front().key; }

QString GanttModel::NextLink(const QString& key) const
{
    // Links are walked in stored order; the last key or an unknown key gives an empty string.
    for (size_t i = 0; i + 1 < m_links.size(); ++i)
        if (m_links[i].key == key)
            return m_links[i + 1].key;
    return {};
}

void GanttModel::RemoveLink(const QString& key)
{
    const auto it = std::find_if(m_links.begin(), m_links.end(), [&](const GanttLink& l) { return l.key == key; });
    if (it == m_links.end())
        return;
    beginChange();
    m_links.erase(it);
    touched();
    endChange();
}

void GanttModel::RemoveLinksOf(long item)
{
    // A no-op when nothing matches, so callers such as IndentSelection and RebuildSummaryBars may
    // call it on any row.
    const auto it = std::remove_if(m_links.begin(), m_links.end(), [&](const GanttLink& l) { return l.start == item || l.end == item; });
    if (it == m_links.end())
        return;
    beginChange();
    m_links.erase(it, m_links.end());
    touched();
    endChange();
}

int GanttModel::SchedulePDM(long from)
{
    // Only links whose two ends still exist take part.
    std::unordered_map<long, std::vector<const GanttLink*>> out;
    for (const GanttLink& l : m_links)
        if (exists(l.start) && exists(l.end))
            out[l.start].push_back(&l);

    // The part of the plan the change can reach.
    std::vector<long> reach;
    // With a starting item only it and the successors reachable from it, found breadth-first along
    // links, are rescheduled; 0 means every item in insertion order. An unknown start returns 0
    // without changes.
    if (from) {
        if (!exists(from))
            return 0;
        std::unordered_set<long> seen{from};
        reach.push_back(from);
        for (size_t i = 0; i < reach.size(); ++i)
            if (const auto it = out.find(reach[i]); it != out.end())
                for (const GanttLink* l : it->second)
                    if (seen.insert(l->end).second)
                        reach.push_back(l->end);
    } else {
        reach = m_order;
    }

    // Topological order; what is left over sits on a cycle.
    std::unordered_map<long, int> indegree;
    // Every reached item gets an entry, even without incoming links, so the zero check below sees
    // it.
    for (long h : reach)
        indegree[h];
    for (long h : reach)
        if (const auto it = out.find(h); it != out.end())
            for (const GanttLink* l : it->second)
                ++indegree[l->end];
    // Kahn's algorithm: items with no pending predecessor are released in turn, and each release
    // lowers its successors' counts.
    std::deque<long> ready;
    for (long h : reach)
        if (indegree[h] == 0)
            ready.push_back(h);
    std::vector<long> order;
    order.reserve(reach.size());
    while (!ready.empty()) {
        const long h = ready.front();
        ready.pop_front();
        order.push_back(h);
        if (const auto it = out.find(h); it != out.end())
            for (const GanttLink* l : it->second)
                if (--indegree[l->end] == 0)
                    ready.push_back(l->end);
    }
    // A cycle among the reached items leaves some never released; the plan is then left as it was
    // and -1 returned before any undo step opens.
    if (order.size() != reach.size())
        return -1;

    beginChange();
    int moved = 0;
    // Predecessors come before their successors, so a successor's bar is final before it pushes
    // its own successors.
    for (long h : order) {
        const auto it = out.find(h);
        if (it == out.end())
            continue;
        // Undated predecessors and successors impose nothing.
        const GanttBar p = at(h).bar;
        if (!p.start.isValid() || !p.end.isValid())
            continue;
        for (const GanttLink* l : it->second) {
            GanttBar& s = at(l->end).bar;
            if (!s.start.isValid() || !s.end.isValid())
                continue;
            // The successor keeps its working-day length wherever it moves.
            const int days = workingDaysBetween(s.start, s.end);
            const QDate anchor = l->startPos == 0 ? p.start : p.end;
            QDate start;
            // Start-side successor: its start must be at least delay working days after the
            // anchor. With weekends off, a predecessor whose last day is Friday has end Saturday;
            // delay 0 then gives Monday and delay 1 gives Tuesday.
            if (l->endPos == 0) {
                const QDate wanted = addWorkingDays(anchor, l->delay);
                // Successors are only pushed later, never pulled earlier.
                if (wanted > s.start)
                    start = wanted;
            } else {
                // An end is the day after the bar's last day: shift that last working day.
                QDate wanted = anchor;
                // Example: a Monday finish has end Tuesday; with delay 2, Monday plus 2 is
                // Wednesday, so the required end is Thursday.
                if (l->delay != 0)
                    wanted = addWorkingDays(startForDuration(anchor, 1), l->delay).addDays(1);
                // Only an end that must move later moves the bar, and its start is derived
                // backwards so its length holds.
                if (wanted > s.end)
                    start = startForDuration(wanted, days);
                // A derived start that would not move the bar later is dropped.
                if (start.isValid() && start <= s.start)
                    start = QDate();
            }
            if (start.isValid()) {
                // The start is snapped to a working day and the end rebuilt from it.
                s.start = nextWorkingDay(start);
                s.end = endForDuration(s.start, days);
                ++moved;
            }
        }
    }
    // Summary spans follow their moved children; this runs even when nothing moved.
    DefineSummaryBars();
    if (moved)
        touched();
    endChange();
    // Counts link applications, so an item pushed by two predecessors counts twice.
    return moved;
}

// ---- selection ------------------------------------------------------------------------------

long GanttModel::SelectedItem(int index) const
{
    return index >= 0 && size_t(index) < m_selection.size() ? m_selection[size_t(index)] : 0;
}

bool GanttModel::isSelected(long item) const
{
    return std::find(m_selection.begin(), m_selection.end(), item) != m_selection.end();
}

void GanttModel::SelectItem(long item, bool selected)
{
    if (!exists(item))
        return;
    const bool was = isSelected(item);
    // Selection keeps the order items were selected in; selecting also moves focus, deselecting
    // does not. Neither notifies nor opens an undo step.
    if (selected && !was)
        m_selection.push_back(item);
    else if (!selected && was)
        m_selection.erase(std::find(m_selection.begin(), m_selection.end(), item));
    if (selected)
        m_focus = item;
}

void GanttModel::UnselectAll() { m_selection.clear(); }

// An unknown handle clears focus.
void GanttModel::setFocusItem(long item) { m_focus = exists(item) ? item : 0; }

// ---- outline --------------------------------------------------------------------------------

void GanttModel::IndentSelection()
{
    // Works on a copy so the filtering below leaves m_selection intact for isSelected and the
    // final pick.
    std::vector<long> picked = m_selection;
    if (picked.empty())
        return;
    beginChange();
    // Takes the row just above the first selected visible row that is not the top row as the new
    // parent; if none exists nothing moves, but selection, summaries and numbering are still
    // rebuilt.
    const std::vector<long> visible = treeOrder(true);
    long parent = 0;
    for (size_t i = 0; i + 1 < visible.size(); ++i)
        if (isSelected(visible[i + 1])) {
            parent = visible[i];
            break;
        }
    if (parent) {
        // A row never goes under itself or under its own descendant.
        picked.erase(std::remove_if(picked.begin(), picked.end(),
                                    [&](long h) { return h == parent || isAncestor(h, parent); }),
                     picked.end());
        for (long h : picked)
            SetParent(h, parent);
        if (!picked.empty()) {
            // The new parent becomes a summary row, which may not carry links, and is expanded so
            // its new children stay visible.
            RemoveLinksOf(parent);
            at(parent).expanded = true;
        }
    }
    // Collapses the selection to one item: the last picked, or the last selected when filtering
    // left none.
    const long last = picked.empty() ? m_selection.back() : picked.back();
    UnselectAll();
    SelectItem(last);
    DefineSummaryBars();
    RenumberWbs();
    // Moves, summaries and numbering share one change, so one undo step reverses the whole indent.
    endChange();
}

void GanttModel::OutdentSelection()
{
    if (m_selection.empty())
        return;
    beginChange();
    // Tree order, handled from the last: each lands right after its former parent, so
    // outdented siblings keep their order.
    std::vector<long> picked;
    for (long h : treeOrder())
        if (isSelected(h))
            picked.push_back(h);
    // Example: P with selected children A then B: B lands right after P, then A lands right after
    // P and before B, giving P, A, B.
    for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
        const long p = ItemParent(*it);
        if (!p)
            continue;
        SetParent(*it, ItemParent(p), ItemPosition(p) + 1);
    }
    UnselectAll();
    SelectItem(picked.back());
    // Renames every bar by whether it has children, so a parent left empty becomes a Task again
    // and each parent becomes a summary without links.
    RebuildSummaryBars();
    RenumberWbs();
    endChange();
}

void GanttModel::MoveFocusUp()
{
    // With several items selected, the first selected leaves the selection before the focus row
    // moves; focus itself does not change.
    if (SelectCount() > 1)
        SelectItem(m_selection.front(), false);
    if (const long sibling = PrevSiblingItem(m_focus)) {
        beginChange();
        // The sibling's index is read before SetParent detaches the focus row, so inserting there
        // puts the focus row in front of the sibling.
        SetItemPosition(m_focus, ItemPosition(sibling));
        RenumberWbs();
        endChange();
    }
}

void GanttModel::MoveFocusDown()
{
    if (SelectCount() > 1)
        SelectItem(m_selection.front(), false);
    if (const long sibling = NextSiblingItem(m_focus)) {
        beginChange();
        // After detaching, the next sibling slides into the focus row's old index, so inserting at
        // the sibling's former index puts the focus row just after it.
        SetItemPosition(m_focus, ItemPosition(sibling));
        RenumberWbs();
        endChange();
    }
}

void GanttModel::RebuildSummaryBars()
{
    beginChange();
    // Bar names follow the tree: leaves become Task, parents Summary, and parents lose all their
    // links.
    for (long h : m_order) {
        if (at(h).children.empty()) {
            at(h).bar.name = QStringLiteral("Task");
        } else {
            at(h).bar.name = QStringLiteral("Summary");
            RemoveLinksOf(h);
        }
    }
    DefineSummaryBars();
    touched();
    endChange();
}

void GanttModel::RenumberWbs()
{
    if (m_items.empty())
        return;
    int n = 0;
    bool any = false;
    const auto put = [&any](QString& cell, const QString& value) {
        if (cell != value) {
            cell = value;
            any = true;
        }
    };
    // Tree order guarantees a parent and a previous sibling are numbered before the row that reads
    // them. Every row is also expanded.
    for (long h : treeOrder()) {
        GanttItem& i = at(h);
        if (!i.expanded) {
            i.expanded = true;
            any = true;
        }
        // Row numbers run 1, 2, 3 through the whole tree in preorder.
        put(i.text[1], QString::number(++n));
        if (const long prev = PrevSiblingItem(h))
            put(i.text[2], NextWbsCode(at(prev).text[2]));
        else
            put(i.text[2], i.parent ? at(i.parent).text[2] + QStringLiteral(".1") : QStringLiteral("1"));
        // Roots get an empty level, which converts to 0, so their children get 1 and each deeper
        // level one more.
        put(i.text[3], i.parent ? QString::number(at(i.parent).text[3].toInt() + 1) : QString());
    }
    // Notifies only when some cell or expansion actually changed.
    if (any)
        touched();
}

// ---- undo -----------------------------------------------------------------------------------

std::unique_ptr<GanttModel::State> GanttModel::snapshot() const
{
    // Copies whole containers, so each undo step costs a full copy of the plan.
    auto s = std::make_unique<State>();
    s->items = m_items;
    s->order = m_order;
    s->roots = m_roots;
    s->selection = m_selection;
    s->links = m_links;
    s->focus = m_focus;
    s->nextHandle = m_nextHandle;
    s->nextLink = m_nextLink;
    return s;
}

void GanttModel::restore(const State& s)
{
    m_items = s.items;
    m_order = s.order;
    m_roots = s.roots;
    m_selection = s.selection;
    m_links = s.links;
    m_focus = s.focus;
    m_nextHandle = s.nextHandle;
    m_nextLink = s.nextLink;
}

void GanttModel::beginChange(bool joinLast)
{
    // Only the outermost begin records a snapshot; with joinLast and an existing step, the edit
    // merges into that step instead. A new step drops the oldest past the depth limit and clears
    // redo, since those states no longer follow from here.
    if (m_changeDepth++ == 0 && !(joinLast && !m_undo.empty())) {
        m_undo.push_back(snapshot());
        if (m_undo.size() > kUndoDepth)
            m_undo.erase(m_undo.begin());
        m_redo.clear();
    }
}

void GanttModel::endChange()
{
    // Extra ends are ignored; the outermost end notifies even when touched was never called.
    if (m_changeDepth > 0 && --m_changeDepth == 0 && m_changed)
        m_changed();
}

bool GanttModel::Undo()
{
    // Refused while a change is open, so a half-done edit cannot be unwound under itself.
    if (m_undo.empty() || m_changeDepth)
        return false;
    // The current state goes onto the other stack first so the step can be reversed again. The
    // plan counts as modified even if this returns to the saved state.
    m_redo.push_back(snapshot());
    restore(*m_undo.back());
    m_undo.pop_back();
    m_modified = true;
    if (m_changed)
        m_changed();
    return true;
}

bool GanttModel::Redo()
{
    if (m_redo.empty() || m_changeDepth)
        return false;
    m_undo.push_back(snapshot());
    restore(*m_redo.back());
    m_redo.pop_back();
    m_modified = true;
    if (m_changed)
        m_changed();
    return true;
}

// ---- files ----------------------------------------------------------------------------------

QByteArray GanttModel::toXml() const
{
    // Items are written in tree order and nested as XML children, so a parent's element always
    // exists before a child looks it up in nodes. Invalid dates become empty strings; handles are
    // written as ids for links to refer to.
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto plan = doc.append_child("VelmoraPlan");
    plan.append_attribute("version") = 1;
    std::unordered_map<long, pugi::xml_node> nodes;
    const auto utf8 = [](const QString& s) { return s.toUtf8(); };
    for (long h : treeOrder()) {
        const GanttItem& i = m_items.at(h);
        pugi::xml_node node = (i.parent ? nodes[i.parent] : plan).append_child("Item");
        nodes[h] = node;
        node.append_attribute("id") = static_cast<long long>(h);
        node.append_attribute("name") = utf8(i.text[0]).constData();
        node.append_attribute("bar") = utf8(i.bar.name).constData();
        node.append_attribute("start") = utf8(i.bar.start.toString(Qt::ISODate)).constData();
        node.append_attribute("end") = utf8(i.bar.end.toString(Qt::ISODate)).constData();
        node.append_attribute("row") = utf8(i.text[1]).constData();
        node.append_attribute("wbs") = utf8(i.text[2]).constData();
        node.append_attribute("level") = utf8(i.text[3]).constData();
        node.append_attribute("expanded") = i.expanded ? 1 : 0;
    }
    // Links follow all items and refer to them by handle.
    for (const GanttLink& l : m_links) {
        auto node = plan.append_child("Link");
        node.append_attribute("key") = utf8(l.key).constData();
        node.append_attribute("from") = static_cast<long long>(l.start);
        node.append_attribute("to") = static_cast<long long>(l.end);
        node.append_attribute("startPos") = l.startPos;
        node.append_attribute("endPos") = l.endPos;
        node.append_attribute("delay") = l.delay;
    }
    std::ostringstream os;
    doc.save(os, "  ", pugi::format_default, pugi::encoding_utf8);
    return QByteArray::fromStdString(os.str());
}

QString GanttModel::tooDeepText()
{
    return vrt::translated(QStringLiteral("Plan ima više od %1 razina.")).arg(kMaxDepth);
}

bool GanttModel::save(const QString& path, QString* error) const
{
    // A root has depth 0, so this refuses any item at level kMaxDepth or deeper, the same limit
    // fromXml enforces, so a saved plan can be loaded again.
    for (long h : m_order)
        if (depth(h) >= kMaxDepth) {
            if (error)
                *error = tooDeepText();
            return false;
        }
    const QByteArray bytes = toXml();
    vrt::ReplaceRules rules;
    // Over its own file the plan replaces only what it read or wrote there; another file the
    // user chose to write over in the save dialog.
    if (m_readAs.isSet() && QFileInfo(path).absoluteFilePath() == QFileInfo(m_fileName).absoluteFilePath())
        rules.readAs = m_readAs;
    if (!vrt::replaceFile(path, bytes, std::move(rules), error))
        return false;
    // After a successful write the model remembers this path and a stamp of the bytes just
    // written, which later saves to the same path pass as readAs.
    m_fileName = path;
    m_readAs = vrt::FileStamp::of(path, &bytes);
    return true;
}

bool GanttModel::load(const QString& path, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A FIFO or a device under a plan's name would hold the window in open() or read().
    if (QFileInfo(path).exists() && !vrt::isRegularFile(path))
        return fail(vrt::translated(QStringLiteral("Pod tim imenom nije obična datoteka.")));
    // The stamp is taken before reading and gets the contents only after they parse, so a failed
    // load keeps the previous file identity.
    vrt::FileStamp readAs = vrt::FileStamp::of(path);
    QFile file(path);
    if (!vrt::openRegularFile(file))
        return fail(vrt::translated(QStringLiteral("Datoteka se ne može pročitati.")));
    // The size check catches large files before reading; reading one byte past the limit catches a
    // file that grew or reports no size.
    if (file.size() > kMaxPlanFile)
        return fail(vrt::fileErrorText(EFBIG));
    const QByteArray bytes = file.read(kMaxPlanFile + 1);
    if (bytes.size() > kMaxPlanFile)
        return fail(vrt::fileErrorText(EFBIG));
    if (!fromXml(bytes, error))
        return false;
    readAs.setContents(bytes);
    m_fileName = path;
    m_readAs = readAs;
    return true;
}

bool GanttModel::fromXml(const QByteArray& xml, QString* error)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.constData(), size_t(xml.size()));
    pugi::xml_node plan = doc.child("VelmoraPlan");
    if (!parsed || !plan) {
        if (error)
            *error = vrt::translated(QStringLiteral("Datoteka nije plan."));
        return false;
    }
    // Built aside and swapped in whole, so a bad file leaves the shown plan alone.
    GanttModel fresh;
    fresh.m_mask = m_mask;
    fresh.m_changeDepth = 1; // no undo steps while loading
    // Maps ids from the file to new handles; a repeated id keeps its first mapping, since emplace
    // does not overwrite.
    std::unordered_map<long long, long> ids;
    struct Pending {
        pugi::xml_node node;
        long parent;
        int depth;
    };
    // An explicit stack instead of recursion; children are pushed last-first so they pop in
    // document order, and InsertItem appends, keeping sibling order.
    std::vector<Pending> stack;
    for (auto n = plan.last_child(); n; n = n.previous_sibling())
        if (std::strcmp(n.name(), "Item") == 0)
            stack.push_back({n, 0, 0});
    while (!stack.empty()) {
        const auto [node, parent, depth] = stack.back();
        stack.pop_back();
        // Depth is checked before the item is inserted; failing here returns with this model
        // untouched.
        if (depth >= kMaxDepth) {
            if (error)
                *error = tooDeepText();
            return false;
        }
        const long h = fresh.InsertItem(parent, QString::fromUtf8(node.attribute("name").value()));
        GanttItem& i = fresh.at(h);
        ids.emplace(node.attribute("id").as_llong(), h);
        // A missing bar attribute makes the row a Task.
        i.bar.name = QString::fromUtf8(node.attribute("bar").as_string("Task"));
        i.bar.start = QDate::fromString(QString::fromUtf8(node.attribute("start").value()), Qt::ISODate);
        i.bar.end = QDate::fromString(QString::fromUtf8(node.attribute("end").value()), Qt::ISODate);
        // A reversed pair is clamped as AddBar would; a lone date stays as read.
        if (i.bar.start.isValid() && i.bar.end.isValid() && i.bar.end < i.bar.start)
            i.bar.end = i.bar.start;
        i.text[1] = QString::fromUtf8(node.attribute("row").value());
        i.text[2] = QString::fromUtf8(node.attribute("wbs").value());
        i.text[3] = QString::fromUtf8(node.attribute("level").value());
        // Rows without the attribute load expanded.
        i.expanded = node.attribute("expanded").as_bool(true);
        for (auto c = node.last_child(); c; c = c.previous_sibling())
            if (std::strcmp(c.name(), "Item") == 0)
                stack.push_back({c, h, depth + 1});
    }
    for (auto n : plan.children("Link")) {
        const auto from = ids.find(n.attribute("from").as_llong());
        const auto to = ids.find(n.attribute("to").as_llong());
        // Links to unknown ids or from an item to itself are dropped without error.
        if (from == ids.end() || to == ids.end() || from->second == to->second)
            continue;
        // Missing positions default to finish-to-start (2 then 0); a missing or clashing key gets
        // one generated by AddLink.
        fresh.AddLink(from->second, to->second, n.attribute("startPos").as_int(2), n.attribute("endPos").as_int(0),
                      std::clamp(n.attribute("delay").as_int(0), -9999, 9999), QString::fromUtf8(n.attribute("key").value()));
    }
    // Only now is the current plan replaced; selection, focus and history are reset since they
    // refer to old handles, and the loaded plan counts as unmodified.
    m_items = std::move(fresh.m_items);
    m_order = std::move(fresh.m_order);
    m_roots = std::move(fresh.m_roots);
    m_links = std::move(fresh.m_links);
    m_selection.clear();
    m_focus = 0;
    m_nextHandle = fresh.m_nextHandle;
    m_nextLink = fresh.m_nextLink;
    m_undo.clear();
    m_redo.clear();
    m_modified = false;
    if (m_changed)
        m_changed();
    return true;
}

} // namespace controls
