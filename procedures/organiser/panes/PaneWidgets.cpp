#include "procedures/organiser/panes/PaneWidgets.h"

#include <algorithm>
#include <cmath>
#include <QEvent>
#include <QTabWidget>
#include <QWidget>

#include "chrome/ResizeWidgets.h"
#include "procedures/organiser/window/ControlNumbers.h"
#include "procedures/organiser/window/SettingsWrites.h"
#include "runtime/IniFile.h"

namespace organiser {

QRect rectIn(const QWidget* window, const QWidget* w)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

namespace {

// The size a pane beside a bar first has, where the design size has no room for it and no
// saved size says otherwise. A pane that `fits` its content is as wide as it asks to be (the
// task panel, for its heading) until the user places the bar; then only as wide as it must.
struct FirstSize {
    int bar;
    int pane;
    int size;
    bool fits = false;
};
constexpr FirstSize firstSizes[] = {{31, 24, 220}, {22, 21, 640}, {9, 8, 280, true}, {41, 36, 240},
                                    {62, 53, 260}, {66, 64, 260}, {86, 74, 260},  {87, 82, 220},
                                    {112, 113, 260}, {132, 119, 260}, {151, 133, 260}};

const FirstSize* firstSizeOf(int bar)
{
    for (const FirstSize& first : firstSizes)
        if (first.bar == bar)
            return &first;
    return nullptr;
}

// The mail list keeps its width while the window grows, the preview taking the growth; in a
// narrower window than the one the list was placed in, list and preview give way in
// proportion, so the preview is not squeezed to a strip.
struct SharedBar {
    int bar;
    int before;
    int after;
};
constexpr SharedBar sharedBars[] = {{22, 21, 23}};

const SharedBar* sharedBarOf(int bar)
{
    for (const SharedBar& s : sharedBars)
        if (s.bar == bar)
            return &s;
    return nullptr;
}

// The settings' section that keeps a mail page control's place; none for other controls.
const char* sectionOf(int control)
{
    for (const SavedPane& p : savedPanes())
        if (p.control == control)
            return p.section;
    return nullptr;
}

// A saved place or size beyond what any window can be (the window system's coordinates end
// at 32767) was never shown: a settings file edited or damaged. It is not taken.
bool plausible(long long v) { return v > 0 && v <= 32767; }

// The place the settings keep for a bar of the mail page.
std::optional<int> savedPlace(const vrt::IniFile& ini, int bar)
{
    if (const char* section = sectionOf(bar))
        if (const long long x = ini.getInt(QLatin1String(section), QStringLiteral("X"), -1); plausible(x))
            return int(x);
    return std::nullopt;
}

// The room the two panes of a shared bar had when the settings were saved.
std::optional<int> savedRoom(const vrt::IniFile& ini, const SharedBar& s, int barWidth)
{
    const char* before = sectionOf(s.before);
    const char* after = sectionOf(s.after);
    if (!before || !after)
        return std::nullopt;
    const long long left = ini.getInt(QLatin1String(before), QStringLiteral("X"), -1);
    const long long x = ini.getInt(QLatin1String(after), QStringLiteral("X"), -1);
    const long long w = ini.getInt(QLatin1String(after), QStringLiteral("W"), -1);
    if (left < 0 || x <= left || w <= 0 || !plausible(x + w))
        return std::nullopt;
    // The bar stood within the room it shared; a room that would not hold it was never shown.
    const std::optional<int> place = savedPlace(ini, s.bar);
    if (place && (*place < left || *place > x))
        return std::nullopt;
    return int(x + w - left - barWidth);
}

// The bars a bar pushes along as it moves, keeping the pane between them as it is.
std::vector<int> pushedBy(int bar)
{
    std::vector<int> out;
    for (const BarSide& s : barSides())
        if (s.bar == bar && s.side == 2 && s.move && !s.resize && splitterDef(s.control))
            out.push_back(s.control);
    return out;
}

const BarSide* sideOf(int bar, int control)
{
    for (const BarSide& s : barSides())
        if (s.bar == bar && s.control == control)
            return &s;
    return nullptr;
}

} // namespace

// Bars that a resize left outside their limits come back inside them.
class PageSplitters::Resizer : public MH::RESIZEWINDOWCLASS {
public:
    explicit Resizer(PageSplitters& s) : m_s(s) {}
    void AFTERRESIZE() override { m_s.holdBars(); }

private:
    PageSplitters& m_s;
};

PageSplitters::PageSplitters(QWidget* window, QString iniPath)
    : QObject(window), m_window(window), m_access(new MH::WidgetResizeAccess(window)),
      m_resizer(std::make_unique<Resizer>(*this)), m_iniPath(std::move(iniPath))
{
    // One resizer for the window; its design size is the smallest it becomes, so the panes'
    // buttons keep their captions; the window takes the frame's whole area.
    const QSize design = designSize();
    m_resizer->INIT(MH::mhResizeFrame(), *m_access, design.width(), design.height(), true, true, true, false);
    m_resizer->INITIALRESIZE(false, true, QStringLiteral("Full"), QStringLiteral("Full"), 0, 0, true);
}

PageSplitters::~PageSplitters()
{
    for (const auto& [n, bar] : m_bars)
        if (MH::SplitterBar* w = barWidget(n))
            w->setBar(nullptr, nullptr);
    m_resizer->KILL();
}

MH::RESIZEWINDOWCLASS& PageSplitters::resizer() { return *m_resizer; }

int PageSplitters::resizeControls() { return m_resizer->RESIZECONTROLS(false); }

void PageSplitters::addPage(const std::vector<Placed>& controls)
{
    // Every control stands at its design place when registered: that is what the resizer
    // lays out from. The controls of the table go first, as the others take their factors.
    for (const Placed& p : controls) {
        m_controls[p.control] = p.widget;
        m_design[p.control] = p.design;
        m_access->setControl(p.control, p.widget);
        m_access->setControl(p.control, p.design);
    }
    for (const Placed& p : controls)
        if (const AnchorRow* row = anchorRow(p.control)) {
            const MH::ResizeControl r = anchorRecord(*row);
            m_resizer->ADDCONTROL(p.control, r.fx, r.fy, r.fw, r.fh);
        }
    for (const Placed& p : controls)
        if (!anchorRow(p.control)) {
            if (p.relative == ctl::MainSheet)
                m_resizer->ADDCONTROL(p.control, p.relative); // fills the page as the sheet does
            else
                m_resizer->ADDCONTROL(p.control, p.relative, 0.0, 0.0);
        }
    m_resizer->RESIZECONTROLS(true);

    // The bars, once the controls stand where they are shown: a bar's limits count from them.
    std::vector<int> bars;
    for (const Placed& p : controls) {
        const SplitterDef* def = splitterDef(p.control);
        auto* widget = qobject_cast<MH::SplitterBar*>(p.widget);
        if (!def || !widget)
            continue;
        auto& bar = m_bars[def->bar];
        bar = std::make_unique<MH::SPLITWINDOWCLASS>();
        bar->INIT(m_resizer.get(), *m_access, def->direction, def->bar, def->minimum, def->maximum);
        for (const BarSide& s : barSides())
            if (s.bar == def->bar && m_resizer->record(s.control)) {
                bar->ADDCONTROL(s.control, s.side, s.move, s.resize);
                // What stands by a control that moves (its buttons) moves with it.
                if (s.side == 2 && s.move)
                    for (const Placed& other : controls)
                        if (other.relative == s.control && !anchorRow(other.control))
                            bar->ADDCONTROL(other.control, 2, true, false);
            }
        widget->setBar(bar.get(), m_window);
        bars.push_back(def->bar);
        for (const FirstSize& first : firstSizes)
            if (first.bar == def->bar)
                if (QWidget* pane = m_controls[first.pane]; pane && pane->parentWidget())
                    pane->parentWidget()->installEventFilter(this);
    }
    restoreBars(bars);
}

bool PageSplitters::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        holdBars();
    return QObject::eventFilter(watched, event);
}

void PageSplitters::addTab(QTabWidget* tabs, int index, const std::vector<QWidget*>& controls)
{
    auto& pages = m_tabs[tabs];
    if (pages.empty())
        connect(tabs, &QTabWidget::currentChanged, this, [this, tabs] { showTab(tabs); });
    auto& list = pages[index];
    for (QWidget* w : controls)
        list.push_back(w);
    showTab(tabs);
}

void PageSplitters::showTab(QTabWidget* tabs)
{
    for (const auto& [index, controls] : m_tabs[tabs])
        for (const QPointer<QWidget>& w : controls)
            if (w)
                w->setVisible(index == tabs->currentIndex());
}

MH::SPLITWINDOWCLASS* PageSplitters::bar(int bar) const
{
    const auto it = m_bars.find(bar);
    return it == m_bars.end() ? nullptr : it->second.get();
}

MH::SplitterBar* PageSplitters::barWidget(int bar) const
{
    const auto it = m_controls.find(bar);
    return it == m_controls.end() ? nullptr : qobject_cast<MH::SplitterBar*>(it->second.data());
}

std::optional<QRect> PageSplitters::geometry(int control) const
{
    const auto it = m_controls.find(control);
    if (it == m_controls.end() || !it->second)
        return std::nullopt;
    return rectIn(m_window, it->second);
}

std::optional<int> PageSplitters::savedBar(const vrt::IniFile& ini, int bar) const
{
    // The mail page keeps its bars' own places.
    if (const std::optional<int> place = savedPlace(ini, bar))
        return place;
    const SplitterDef* def = splitterDef(bar);
    for (const FirstSize& first : firstSizes) {
        if (first.bar != bar)
            continue;
        const int size = savedSize(ini, bar).value_or(first.size);
        const std::optional<QRect> pane = geometry(first.pane);
        const std::optional<QRect> at = geometry(bar);
        const BarSide* side = sideOf(bar, first.pane);
        if (!pane || !at || !side)
            return std::nullopt;
        const bool across = def->direction == 1;
        const int now = across ? pane->width() : pane->height();
        const int pos = across ? at->x() : at->y();
        // A pane before the bar grows as the bar moves on, one after it shrinks.
        return side->side == 1 ? pos + size - now : pos + now - size;
    }
    return std::nullopt;
}

std::optional<int> PageSplitters::savedSize(const vrt::IniFile& ini, int bar) const
{
    const SplitterDef* def = splitterDef(bar);
    const FirstSize* first = firstSizeOf(bar);
    if (!def || !first)
        return std::nullopt;
    for (const SplitterPane& saved : splitterPanes())
        if (saved.control == first->pane && saved.bar == bar) {
            const QString key = def->direction == 1 ? QStringLiteral("W") : QStringLiteral("H");
            if (const long long v = ini.getInt(QLatin1String(saved.section), key, -1); plausible(v))
                return int(v);
        }
    return std::nullopt;
}

void PageSplitters::restoreBars(const std::vector<int>& bars)
{
    // A bar that moves another goes first.
    static const int order[] = {31, 22, 9, 41, 62, 66, 86, 87, 112, 132, 151};
    const vrt::IniFile ini(m_iniPath);
    m_holding = true;
    for (int n : order)
        if (std::find(bars.begin(), bars.end(), n) != bars.end())
            if (MH::SPLITWINDOWCLASS* b = bar(n))
                if (const std::optional<int> to = savedBar(ini, n)) {
                    b->MOVETO(*to);
                    noteReferences();
                    // Where the window has no room for it yet, the bar gets there as it grows.
                    Hold& h = m_hold[n];
                    h.wanted = wantedAt(n, *to);
                    h.known = true;
                    h.userPlaced = h.userPlaced || savedSize(ini, n).has_value();
                    if (const SharedBar* shared = sharedBarOf(n)) {
                        const int barWidth = geometry(n).value_or(QRect()).width();
                        if (savedPlace(ini, n))
                            h.placedRoom = savedRoom(ini, *shared, barWidth).value_or(0);
                        else if (const FirstSize* first = firstSizeOf(n))
                            h.placedRoom = firstRoom(n, first->size);
                    }
                }
    m_holding = false;
    holdBars();
}

int PageSplitters::wantedAt(int n, int position) const
{
    // The reference that lays the bar out at `position` at the window's current size.
    const MH::ResizeControl* rec = m_resizer->record(n);
    const MH::SPLITWINDOWCLASS* b = bar(n);
    if (!rec || !b)
        return position;
    const QSize size = m_resizer->layoutSize();
    const bool across = b->DIRECTION == 1;
    const int d = across ? size.width() - m_resizer->ORIGWINW : size.height() - m_resizer->ORIGWINH;
    return position - int(d * (across ? rec->fx : rec->fy));
}

std::optional<int> PageSplitters::sharedRoom(int bar) const
{
    const SharedBar* s = sharedBarOf(bar);
    if (!s)
        return std::nullopt;
    const std::optional<QRect> before = geometry(s->before), after = geometry(s->after), at = geometry(bar);
    if (!before || !after || !at)
        return std::nullopt;
    return after->x() + after->width() - before->x() - at->width();
}

int PageSplitters::firstRoom(int bar, int firstSize) const
{
    const SharedBar* s = sharedBarOf(bar);
    const auto before = m_design.find(s ? s->before : 0), after = m_design.find(s ? s->after : 0),
               at = m_design.find(bar);
    if (!s || before == m_design.end() || after == m_design.end() || at == m_design.end() ||
        before->second.width() <= 0)
        return 0;
    const int room = after->second.x() + after->second.width() - before->second.x() - at->second.width();
    return int(std::lround(double(firstSize) * room / before->second.width()));
}

std::optional<int> PageSplitters::pushedRoom(int bar, int pushed, int extent) const
{
    const MH::SPLITWINDOWCLASS* other = this->bar(pushed);
    const FirstSize* first = firstSizeOf(pushed);
    const BarSide* side = first ? sideOf(pushed, first->pane) : nullptr;
    const auto pane = m_controls.find(first ? first->pane : 0);
    const std::optional<QRect> at = geometry(bar), otherAt = geometry(pushed), paneAt = first ? geometry(first->pane) : std::nullopt;
    if (!other || !side || side->side != 1 || pane == m_controls.end() || !pane->second || !at || !otherAt || !paneAt)
        return std::nullopt;
    const int otherMost = other->limits(extent, otherAt->width()).second;
    return otherMost - pane->second->minimumSizeHint().width() - (paneAt->x() - at->x());
}

void PageSplitters::noteReferences()
{
    for (const auto& [n, b] : m_bars)
        if (const MH::ResizeControl* rec = m_resizer->record(n))
            m_hold[n].lastRef = rec->ref;
}

void PageSplitters::holdBars()
{
    // A bar's move runs the resizer's after-layout step too.
    if (m_holding)
        return;
    m_holding = true;
    const QSize size = m_resizer->layoutSize();
    // A bar whose reference changed was put there by the user: that is where it is wanted.
    for (const auto& [n, b] : m_bars)
        if (const MH::ResizeControl* rec = m_resizer->record(n)) {
            Hold& h = m_hold[n];
            if (!h.known || rec->ref != h.lastRef) {
                h.userPlaced = h.userPlaced || h.known;
                if (h.known)
                    h.placedRoom = sharedRoom(n).value_or(0);
                h.wanted = b->DIRECTION == 1 ? rec->ref.x() : rec->ref.y();
                h.known = true;
                h.lastRef = rec->ref;
            }
        }
    // Each bar as near where it is wanted as its limits let it be; twice, as holding one bar
    // may move another beside it.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& [n, b] : m_bars) {
            const std::optional<QRect> at = geometry(n);
            const MH::ResizeControl* rec = m_resizer->record(n);
            if (!at || !rec)
                continue;
            const bool across = b->DIRECTION == 1;
            const int d = across ? size.width() - m_resizer->ORIGWINW : size.height() - m_resizer->ORIGWINH;
            int want = m_hold[n].wanted + int(d * (across ? rec->fx : rec->fy));
            if (const std::optional<int> room = sharedRoom(n); room && *room < m_hold[n].placedRoom)
                if (const std::optional<QRect> first = geometry(sharedBarOf(n)->before))
                    want = first->x() + int(std::lround(double(want - first->x()) * std::max(0, *room) /
                                                        m_hold[n].placedRoom));
            const auto [lo, hi] = b->limits(across ? size.width() : size.height(), across ? at->width() : at->height());
            int target = want;
            // A pane beside the bar keeps the width it needs to show its content whole.
            if (across)
                for (const FirstSize& first : firstSizes)
                    if (first.bar == n)
                        if (const auto it = m_controls.find(first.pane); it != m_controls.end() && it->second)
                            if (const BarSide* side = sideOf(n, first.pane))
                                if (const std::optional<QRect> pane = geometry(first.pane)) {
                                    int need = it->second->minimumSizeHint().width();
                                    if (first.fits && !m_hold[n].userPlaced)
                                        need = std::max(need, it->second->sizeHint().width());
                                    if (side->side == 1)
                                        target = std::max(target, pane->x() + need);
                                    else
                                        target = std::min(target, pane->x() + pane->width() - need - at->width());
                                }
            // A bar that pushes another along (the folder tree's pushes the mail list's) stops
            // where the pane between them still has the width it needs with the other bar
            // within its own limits, so a place saved in a larger window leaves the panes after
            // it shown.
            if (across)
                for (const int pushed : pushedBy(n))
                    if (const std::optional<int> most = pushedRoom(n, pushed, size.width()))
                        target = std::min(target, *most);
            target = std::clamp(target, lo, std::max(lo, hi));
            if ((across ? at->x() : at->y()) != target) {
                // The pane between gives way first: a bar moves no farther than the panes it
                // squeezes reach, so the other bar would be pushed past its limits.
                if (across && target > at->x())
                    for (const int pushed : pushedBy(n))
                        if (MH::SPLITWINDOWCLASS* other = bar(pushed))
                            if (const std::optional<QRect> otherAt = geometry(pushed))
                                if (const int over = otherAt->x() + target - at->x() -
                                                     other->limits(size.width(), otherAt->width()).second;
                                    over > 0) {
                                    other->MOVETO(otherAt->x() - over);
                                    noteReferences();
                                }
                b->MOVETO(target);
                noteReferences();
            }
        }
    m_holding = false;
}

bool PageSplitters::saveSplitterPanes(vrt::IniFile& ini)
{
    // Only panes laid out this run: another page's saved sizes stay as they are.
    bool ok = true;
    for (const SplitterPane& saved : splitterPanes()) {
        const std::optional<QRect> g = geometry(saved.control);
        const SplitterDef* def = splitterDef(saved.bar);
        if (!g || !def || !bar(saved.bar))
            continue;
        // A pane that fits its content keeps no size the user did not choose.
        if (const FirstSize* first = firstSizeOf(saved.bar); first && first->fits && first->pane == saved.control) {
            const auto h = m_hold.find(saved.bar);
            if (h == m_hold.end() || !h->second.userPlaced)
                continue;
        }
        const bool across = def->direction == 1;
        const int size = across ? g->width() : g->height();
        if (size > 0)
            ok = ini.put(QLatin1String(saved.section), across ? QStringLiteral("W") : QStringLiteral("H"),
                         QString::number(size)) && ok;
    }
    return ok;
}

bool PageSplitters::saveMainLayout()
{
    {
        vrt::IniFile ini(m_iniPath);
        if (!saveSplitterPanes(ini))
            return reportSettingsNotSaved(ini);
    }
    for (const SavedPane& saved : savedPanes())
        if (!geometry(saved.control))
            return true;
    vrt::IniFile ini(m_iniPath);
    return organiser::saveMainLayout(ini, [this](int c) { return geometry(c); }) || reportSettingsNotSaved(ini);
}

void PageSplitters::stackHeight(int upper, int lower, int height, int keep)
{
    const std::optional<QRect> up = geometry(upper), low = geometry(lower);
    if (!up || !low || !m_resizer->record(upper) || !m_resizer->record(lower))
        return;
    const int bottom = low->y() + low->height();
    height = std::clamp(height, 0, std::max(0, bottom - up->y() - keep));
    if (up->height() == height && low->y() == up->y() + height)
        return;
    m_access->beginBatch();
    m_access->setControl(upper, QRect(up->x(), up->y(), up->width(), height));
    m_access->setControl(lower, QRect(low->x(), up->y() + height, low->width(), bottom - up->y() - height));
    m_access->endBatch();
    m_resizer->UPDATECONTROL(upper, QStringLiteral("H"));
    m_resizer->UPDATECONTROL(lower, QStringLiteral("YH"));
}

void PageSplitters::setupSplitters()
{
    // A page not yet composed brings its bars back when it is.
    std::vector<int> bars;
    for (const auto& [n, b] : m_bars)
        bars.push_back(n);
    restoreBars(bars);
}

} // namespace organiser
