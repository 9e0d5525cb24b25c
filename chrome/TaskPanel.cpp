/*
 * Keeps a task panel's groups (headers) of tasks, lets tasks mirror buttons through a
 * TaskPanelHost, and turns mouse and scroll input into actions and redraws. layoutPanel stacks the
 * visible rows top to bottom and stores each header's and task's MOUSERECT in unscrolled panel
 * coordinates; the mouse handlers add SCROLLPOS to the pointer's y before testing against those
 * rectangles, so layout must run before hit tests mean anything. Each call into the host or into
 * EXECUTEACTION is wrapped in CallOut(...).survives, which yields false once the panel was ended
 * during the call, and the code then stops at once. INIT attaches the mirrored buttons and KILL
 * detaches them and lets go of the host.
 */
#include "chrome/TaskPanel.h"

#include "runtime/CallOut.h"

#include <algorithm>

#include "runtime/Dialogs.h"

using namespace ptp;

namespace ptp {

// A colour with any of its top four bits set names a system colour by its low byte, which
// pxp::sysColor turns into a real one; any other value passes through unchanged.
unsigned long resolveColour(unsigned long colour)
{
    return (colour & 0xF0000000UL) ? (unsigned long)pxp::sysColor(long(colour & 0xFF)) : colour;
}

} // namespace ptp

// Sets the default face and the colours of all four groups; groups 1 and 4 pass 0 where their
// setter ignores the value or sets a text colour of 0.
POTASKPANELCLASS::POTASKPANELCLASS()
{
    FONTNAME = QStringLiteral("Tahoma");
    SETCOLORGRP(1, 0xE6A07A, 0xE6A07A, 0xD67563, 0, 0);
    SETCOLORGRP(2, 0xB24D07, 0xB24D07, 0xC75C22, 0xFFFFFF, 0xFF8E42);
    SETCOLORGRP(3, 0xFFFFFF, 0xFFFFFF, 0xF9D5C7, 0xC75C22, 0xFF8E42);
    SETCOLORGRP(4, 0xF9E7E0, 0, 0, 0xBC3139, 0);
}

POTASKPANELCLASS::~POTASKPANELCLASS() { POTASKPANELCLASS::KILL(); }

// SCROLLPOS and INITED are set before any host call, so a host that reads the panel while
// attaching sees it as ready and at the top.
void POTASKPANELCLASS::INIT(TaskPanelHost* host)
{
    m_host = host;
    SCROLLPOS = 0;
    INITED = true;
    // The host may end the panel while it mirrors a button: nothing is touched once it went.
    for (const long control : mimicControls())
        if (m_host && !CallOut(*this).survives([&] { m_host->attachMimic(control); }))
            return;
    // Reached only when every mirrored button was attached without the panel being ended; a
    // control mirrored by several tasks is attached once per task.
    REFRESH();
}

// Does nothing without a host, so a second KILL, including the one the destructor makes, is
// harmless.
void POTASKPANELCLASS::KILL()
{
    TaskPanelHost* host = m_host;
    if (!host)
        return;
    for (const long control : mimicControls())
        if (!CallOut(*this).survives([&] { host->detachMimic(control); }))
            return;
    // Cleared only after every detach succeeded; if the panel ends midway, panelGone is never sent
    // from here.
    m_host = nullptr;
    // The widget is told, as it stops driving the panel: the panel may go before it.
    host->panelGone();
}

// Gathers the control of every mirroring task in header and task order, keeping duplicates when
// two tasks mirror the same control.
std::vector<long> POTASKPANELCLASS::mimicControls() const
{
    std::vector<long> controls;
    for (const HEADERQ& h : HEADERS)
        for (const TASKQ& t : h.TASKQUEUE)
            if (t.MIMICBUTTON)
                controls.push_back(t.LEFTACTIONFEQ);
    return controls;
}

// Base behaviour only shows a message and returns its result; a derived panel is expected to act
// on the header id, task id, the value 1 and either the expanded flag or the task's control.
int POTASKPANELCLASS::EXECUTEACTION(long, long, long, long)
{
    return vrt::message(QStringLiteral("You should override the ExecuteAction-method of POTaskPanelClass"));
}

void POTASKPANELCLASS::REFRESH()
{
    if (m_host)
        m_host->refresh();
}

// ---- titles and mirrored buttons ---------------------------------------------------------------

QString POTASKPANELCLASS::titleText(const QString& s, int max)
{
    // Only trailing spaces are removed, then the text is cut to max characters, so "Open   " with
    // max 254 becomes "Open".
    QString t = s;
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t.left(max);
}

// Finds the first task still mirroring control, or nullptr; deleteTask uses it to decide whether a
// button is still mirrored elsewhere.
const TASKQ* POTASKPANELCLASS::mimicTask(long control) const
{
    for (const HEADERQ& h : HEADERS)
        for (const TASKQ& t : h.TASKQUEUE)
            if (t.MIMICBUTTON && t.LEFTACTIONFEQ == control)
                return &t;
    return nullptr;
}

// ---- building -----------------------------------------------------------------------------

long POTASKPANELCLASS::ADDHEADER(const QString& title, int style, bool expanded, const QString& icon, int iconSize)
{
    // Title and icon name are held to 254 characters, the title after its trailing spaces are
    // dropped.
    HEADERQ h;
    h.TITLE = titleText(title, 254);
    h.STYLE = style;
    h.ISEXPANDED = expanded;
    h.ICONNAME = icon.left(254);
    h.ICONSIZES = iconSize;
    return appendHeader(std::move(h));
}

long POTASKPANELCLASS::ADDTASK(long headerId, const QString& title, long control, bool mimic, const QString& icon,
                               bool dontMimicIcon, unsigned long userData)
{
    // A task for a header that is not there is refused rather than put in another's list.
    HEADERQ* h = header(headerId);
    if (!h)
        return 0;
    TASKQ t;
    t.TITLE = titleText(title, 254);
    // A leading '~' on the icon name is dropped before the 254-character cut, so "~save" is stored
    // as "save".
    t.ICONNAME = (icon.startsWith(QLatin1Char('~')) ? icon.mid(1) : icon).left(254);
    t.LEFTACTIONFEQ = control;
    t.MIMICBUTTON = mimic;
    t.MIMICICON = !dontMimicIcon;
    t.USERDATA = userData;
    // The task is stored before the host is asked to mirror the button, so ADDITEMMIMIC finds it
    // by id.
    const long id = appendTask(*h, std::move(t));
    if (mimic)
        ADDITEMMIMIC(headerId, id, control);
    return id;
}

long POTASKPANELCLASS::ADDTASK(const QString& title, long control, bool mimic, const QString& icon, bool dontMimicIcon,
                               const QString& tooltip)
{
    // The panel is checked for life before the tooltip is set, because attaching the mirror in the
    // inner ADDTASK may end it.
    const CallOut life(*this); // mirroring the button may end the panel
    const long id = ADDTASK(NCURRHEADER, title, control, mimic, icon, dontMimicIcon);
    // A tooltip made only of spaces counts as empty and is not stored.
    if (id && life.alive() && !titleText(tooltip, 511).isEmpty())
        SETTASKTOOLTIP(NCURRHEADER, id, tooltip);
    return id;
}

void POTASKPANELCLASS::ADDITEMMIMIC(long headerId, long taskId, long control)
{
    // The attach is asked for only when the task exists and a host is present; whether the panel
    // survived is not reported to the caller.
    if (task(headerId, taskId) && m_host)
        CallOut(*this).survives([&] { m_host->attachMimic(control); });
}

void POTASKPANELCLASS::DELETETASK(long headerId, long taskId) { deleteTask(headerId, taskId); }

// Returns false only when the host ended the panel while detaching; a missing header or task
// counts as done and returns true.
bool POTASKPANELCLASS::deleteTask(long headerId, long taskId)
{
    HEADERQ* h = header(headerId);
    if (!h)
        return true;
    const auto it = std::find_if(h->TASKQUEUE.begin(), h->TASKQUEUE.end(), [taskId](const TASKQ& t) { return t.ID == taskId; });
    if (it == h->TASKQUEUE.end())
        return true;
    // The mirror flag and control are copied before erase, because the erase invalidates the
    // iterator.
    const bool mimic = it->MIMICBUTTON;
    const long control = it->LEFTACTIONFEQ;
    h->TASKQUEUE.erase(it);
    // The button goes back to working on its own once no task mirrors it. The host may end
    // the panel there.
    if (mimic && m_host && !mimicTask(control) && !CallOut(*this).survives([&] { m_host->detachMimic(control); }))
        return false;
    // Reached only while the panel lives, so the removal is reported only for a panel that still
    // exists.
    taskGone(headerId, taskId);
    return true;
}

void POTASKPANELCLASS::DELETEHEADER(long headerId) { deleteHeader(headerId); }

bool POTASKPANELCLASS::deleteHeader(long headerId)
{
    // Looked up afresh after each task: the host's answer may change the groups.
    for (HEADERQ* h = header(headerId); h && !h->TASKQUEUE.empty(); h = header(headerId))
        if (!deleteTask(headerId, h->TASKQUEUE.front().ID))
            return false;
    // The header is looked up once more because the host calls above may already have removed it.
    HEADERQ* h = header(headerId);
    if (!h)
        return true;
    // The index is found from the pointer's distance to the start of HEADERS, which relies on the
    // headers lying in one contiguous block.
    HEADERS.erase(HEADERS.begin() + (h - HEADERS.data()));
    headerGone(headerId);
    return true;
}

void POTASKPANELCLASS::CLEAR()
{
    // Always removes the current first header, so the loop ends when the list is empty or the
    // panel was ended during a removal.
    while (!HEADERS.empty())
        if (!deleteHeader(HEADERS.front().ID))
            return;
}

// ---- header settings --------------------------------------------------------------------------

bool POTASKPANELCLASS::GETEXPANDED(long id) const { const HEADERQ* h = header(id); return h && h->ISEXPANDED; }
void POTASKPANELCLASS::SETEXPANDED(long id, bool v) { if (HEADERQ* h = header(id)) h->ISEXPANDED = v; }
void POTASKPANELCLASS::SETALWAYSEXPANDED(long id, bool v) { if (HEADERQ* h = header(id)) h->ISALWAYSEXPANDED = v; }
bool POTASKPANELCLASS::GETHEADERBOXED(long id) const { const HEADERQ* h = header(id); return h && h->ISBOXED; }
void POTASKPANELCLASS::SETHEADERBOXED(long id, bool v) { if (HEADERQ* h = header(id)) h->ISBOXED = v; }
bool POTASKPANELCLASS::GETHEADERWORDWRAP(long id) const { const HEADERQ* h = header(id); return h && h->WORDWRAP; }
void POTASKPANELCLASS::SETHEADERWORDWRAP(long id, bool v) { if (HEADERQ* h = header(id)) h->WORDWRAP = v; }
bool POTASKPANELCLASS::GETDISABLEWIZARD(long id) const { const HEADERQ* h = header(id); return h && h->DONTWIZARD; }
void POTASKPANELCLASS::SETDISABLEWIZARD(long id, bool v) { if (HEADERQ* h = header(id)) h->DONTWIZARD = v; }
bool POTASKPANELCLASS::GETVISIBLE(long id) const { const HEADERQ* h = header(id); return h && h->ISVISIBLE; }
void POTASKPANELCLASS::SETVISIBLE(long id, bool v) { if (HEADERQ* h = header(id)) h->ISVISIBLE = v; }

// Headers that are always expanded or boxed, and the one with exceptId, keep their state; passing
// an id no header has changes all others.
void POTASKPANELCLASS::EXPANDALL(long exceptId)
{
    for (HEADERQ& h : HEADERS)
        if (!h.ISALWAYSEXPANDED && !h.ISBOXED && h.ID != exceptId)
            h.ISEXPANDED = true;
    REFRESH();
}

void POTASKPANELCLASS::CONTRACTALL(long exceptId)
{
    for (HEADERQ& h : HEADERS)
        if (!h.ISALWAYSEXPANDED && !h.ISBOXED && h.ID != exceptId)
            h.ISEXPANDED = false;
    REFRESH();
}

// ---- task settings ------------------------------------------------------------------------------

bool POTASKPANELCLASS::GETVISIBLE(long h, long t) const { const TASKQ* x = task(h, t); return x && x->ISVISIBLE; }
void POTASKPANELCLASS::SETVISIBLE(long h, long t, bool v) { if (TASKQ* x = task(h, t)) x->ISVISIBLE = v; }

// A positive NCURRTASK selects that task within the current header; otherwise the whole header
// NCURRHEADER is shown or hidden.
void POTASKPANELCLASS::SETVISIBLE(bool value)
{
    if (NCURRTASK > 0)
        SETVISIBLE(currentHeader(), NCURRTASK, value);
    else
        SETVISIBLE(NCURRHEADER, value);
}

bool POTASKPANELCLASS::GETDISABLED(long h, long t) const { const TASKQ* x = task(h, t); return x && x->ISDISABLED; }
void POTASKPANELCLASS::SETDISABLED(long h, long t, bool v) { if (TASKQ* x = task(h, t)) x->ISDISABLED = v; }
void POTASKPANELCLASS::SETTASKFONTWEIGHT(long h, long t, bool v) { if (TASKQ* x = task(h, t)) x->ISBOLD = v; }
void POTASKPANELCLASS::SETJUSTIFICATION(long h, long t, int v) { if (TASKQ* x = task(h, t)) x->JUSTIFICATION = v; }
QString POTASKPANELCLASS::GETTASKTITLE(long h, long t) const { const TASKQ* x = task(h, t); return x ? x->TITLE : QString(); }
void POTASKPANELCLASS::SETTASKTITLE(long h, long t, const QString& v) { if (TASKQ* x = task(h, t)) x->TITLE = titleText(v, 254); }
QString POTASKPANELCLASS::GETTASKICON(long h, long t) const { const TASKQ* x = task(h, t); return x ? x->ICONNAME : QString(); }
void POTASKPANELCLASS::SETTASKICON(long h, long t, const QString& v) { if (TASKQ* x = task(h, t)) x->ICONNAME = v.left(254); }
unsigned long POTASKPANELCLASS::GETTASKUSERDATA(long h, long t) const { const TASKQ* x = task(h, t); return x ? x->USERDATA : 0; }
void POTASKPANELCLASS::SETTASKUSERDATA(long h, long t, unsigned long v) { if (TASKQ* x = task(h, t)) x->USERDATA = v; }
bool POTASKPANELCLASS::GETTASKMIMICICON(long h, long t) const { const TASKQ* x = task(h, t); return x && x->MIMICICON; }
void POTASKPANELCLASS::SETTASKMIMICICON(long h, long t, bool v) { if (TASKQ* x = task(h, t)) x->MIMICICON = v; }
bool POTASKPANELCLASS::GETTASKMIMICTEXT(long h, long t) const { const TASKQ* x = task(h, t); return x && x->MIMICTEXT; }
void POTASKPANELCLASS::SETTASKMIMICTEXT(long h, long t, bool v) { if (TASKQ* x = task(h, t)) x->MIMICTEXT = v; }
QString POTASKPANELCLASS::GETTASKTOOLTIP(long h, long t) const { const TASKQ* x = task(h, t); return x ? x->TOOLTIP : QString(); }

void POTASKPANELCLASS::SETTASKTOOLTIP(long h, long t, const QString& text)
{
    // Tooltips are looked up by position when asked for, so nothing else needs telling.
    if (TASKQ* x = task(h, t))
        x->TOOLTIP = titleText(text, 511);
}

// The panel's information leaves the id out.
TASKINFO POTASKPANELCLASS::GETTASKINFO(long headerId, long taskId) const
{
    return infoOf<TASKINFO>(
        headerId, taskId, [](TASKINFO& info, const HEADERQ& h) { info.ISEXPANDED = h.ISEXPANDED; },
        [](TASKINFO& info, const TASKQ& t) {
            info.JUSTIFICATION = t.JUSTIFICATION;
            info.ISDISABLED = t.ISDISABLED;
            info.ISBOLD = t.ISBOLD;
        });
}

// storeInfo is given the title already cut to 254 characters and returns the task or nullptr; only
// a found task gets its justification, disabled and bold flags.
void POTASKPANELCLASS::SETTASKINFO(long headerId, long taskId, const TASKINFO& info)
{
    if (TASKQ* t = storeInfo(headerId, taskId, info, titleText(info.TITLE, 254))) {
        t->JUSTIFICATION = info.JUSTIFICATION;
        t->ISDISABLED = info.ISDISABLED;
        t->ISBOLD = info.ISBOLD;
    }
}

// ---- panel settings ---------------------------------------------------------------------------

void POTASKPANELCLASS::SETCOLORGRP(int group, unsigned long background, unsigned long gradientFrom,
                                   unsigned long gradientTo, unsigned long text, unsigned long hovered)
{
    // Without a separate value, the disabled text colour is the same as the normal text colour.
    SETCOLORGRP(group, background, gradientFrom, gradientTo, text, hovered, text);
}

void POTASKPANELCLASS::SETCOLORGRP(int group, unsigned long background, unsigned long gradientFrom,
                                   unsigned long gradientTo, unsigned long text, unsigned long hovered,
                                   unsigned long disabled)
{
    // Only groups 1 to 4 map to a part of the scheme; any other number is ignored.
    COLORGROUP* g = group == 1 ? &COLORSCHEMA.PANEL
                    : group == 2 ? &COLORSCHEMA.HEADERS
                    : group == 3 ? &COLORSCHEMA.HEADERS2
                    : group == 4 ? &COLORSCHEMA.TASKS
                                 : nullptr;
    if (!g)
        return;
    g->BACKGROUND = COLORREF(resolveColour(background));
    g->GRADIENTFROM = COLORREF(resolveColour(gradientFrom));
    g->GRADIENTTO = COLORREF(resolveColour(gradientTo));
    // The panel group takes only background and gradient; groups 2 and 3 also take text and hover
    // colours, and only group 4 takes the disabled colour.
    if (group == 1)
        return;
    g->TEXT = COLORREF(resolveColour(text));
    g->HOVERED = COLORREF(resolveColour(hovered));
    if (group == 4)
        g->DISABLED = COLORREF(resolveColour(disabled));
}

void POTASKPANELCLASS::SETFONT(const QString& face)
{
    FONTNAME = face;
    REFRESH();
}

void POTASKPANELCLASS::SETAPPNAME(const QString& name) { APPNAME = titleText(name, 255); }

// With two values the right margin equals the left one; the bottom margin keeps its earlier value
// in the two- and three-value forms.
void POTASKPANELCLASS::SETMARGINS(int left, int top) { SETMARGINS(left, top, left); }

void POTASKPANELCLASS::SETMARGINS(int left, int top, int right)
{
    NLEFTMARGIN = left;
    NTOPMARGIN = top;
    NRIGHTMARGIN = right;
}

void POTASKPANELCLASS::SETMARGINS(int left, int top, int right, int bottom)
{
    SETMARGINS(left, top, right);
    NBOTTOMMARGIN = bottom;
}

// The task marked before loses its bold face first, even when the new task is not found; a zero
// header or task id means no task was marked.
void POTASKPANELCLASS::SETACTIVEWIZARDTASK(long headerId, long taskId)
{
    if (WIZARDLASTHEADERID && WIZARDLASTTASKID)
        SETTASKFONTWEIGHT(WIZARDLASTHEADERID, WIZARDLASTTASKID, false);
    // The new task is recorded and made bold only when it exists.
    if (TASKQ* t = task(headerId, taskId)) {
        WIZARDLASTHEADERID = headerId;
        WIZARDLASTTASKID = taskId;
        t->ISBOLD = true;
    }
}

void POTASKPANELCLASS::SETTOOLTIPMAXWIDTH(int width)
{
    TOOLTIPMAXWIDTH = width;
    if (m_host)
        m_host->tooltipModeChanged();
}

void POTASKPANELCLASS::SETTOOLTIPMODE(int mode)
{
    // Any mode but 1 or 2 becomes 0, so the host is always told of one of three modes.
    TOOLTIPMODE = mode == 1 || mode == 2 ? mode : 0;
    if (m_host)
        m_host->tooltipModeChanged();
}

// ---- mouse and scrolling ------------------------------------------------------------------------

bool POTASKPANELCLASS::TAKEMOUSEMOVEEVENT(int x, int y)
{
    // Turns the pointer's window y into panel y, the coordinates layoutPanel wrote into MOUSERECT;
    // at SCROLLPOS 40, a pointer at y 10 tests against panel y 50.
    y += SCROLLPOS;
    bool hot = false;
    for (HEADERQ& h : HEADERS) {
        if (!h.ISVISIBLE)
            continue;
        // The hover flag is cleared before the test, so only headers under the pointer end up lit.
        h.ISHOVERED = false;
        if (h.MOUSERECT.contains(x, y)) {
            // An always-expanded header under the pointer stays unlit, and this pass goes to the
            // next header without updating its tasks.
            if (h.ISALWAYSEXPANDED)
                continue;
            h.ISHOVERED = true;
            hot = true;
        }
        if (h.ISEXPANDED)
            for (TASKQ& t : h.TASKQUEUE) {
                // Task hover is updated only under expanded headers; a disabled task never lights
                // up, even under the pointer.
                t.ISHOVERED = t.MOUSERECT.contains(x, y) && !t.ISDISABLED;
                hot = hot || t.ISHOVERED;
            }
    }
    REFRESH();
    return hot;
}

void POTASKPANELCLASS::TAKELEAVEEVENT()
{
    clearHover();
    REFRESH();
}

// Only button 1 is handled; any other button is reported as not taken.
bool POTASKPANELCLASS::TAKEMOUSEBUTTONEVENT(int button, int x, int y)
{
    if (button != 1)
        return false;
    y += SCROLLPOS;
    for (const HEADERQ& h : HEADERS) {
        if (!h.ISVISIBLE)
            continue;
        if (h.MOUSERECT.contains(x, y)) {
            if (h.ISALWAYSEXPANDED)
                continue;
            // The action may change the headers, or delete the panel: nothing of them is used
            // after it.
            const long id = h.ID;
            const bool expanded = h.ISEXPANDED;
            // A header click calls the action with task id 0 and passes the header's expanded
            // state as the last value; the refresh happens only if the panel survived.
            if (CallOut(*this).survives([&] { EXECUTEACTION(id, 0, 1, expanded); }))
                REFRESH();
            return true;
        }
        if (!h.ISEXPANDED)
            continue;
        for (const TASKQ& t : h.TASKQUEUE)
            if (t.ISVISIBLE && !t.ISDISABLED && t.MOUSERECT.contains(x, y)) {
                // Ids, control and wizard choice are copied now, because the calls below may
                // change or delete the task and header.
                const long headerId = h.ID, taskId = t.ID, control = t.LEFTACTIONFEQ;
                const bool wizard = WIZARDMODE && !h.DONTWIZARD;
                // A mirroring task first hands the click to its button through the host; if that
                // ends the panel, the click still counts as taken.
                if (t.MIMICBUTTON && m_host && !CallOut(*this).survives([&] { m_host->postAccepted(control); }))
                    return true;
                if (!CallOut(*this).survives([&] { EXECUTEACTION(headerId, taskId, 1, control); }))
                    return true;
                // The task becomes the bold wizard task only when wizard mode is on and its header
                // does not opt out.
                if (wizard)
                    SETACTIVEWIZARDTASK(headerId, taskId);
                REFRESH();
                return true;
            }
    }
    return false;
}

void POTASKPANELCLASS::TAKESCROLLEVENT(int code, int step, int page, int maximum, int track)
{
    int pos = SCROLLPOS;
    // Codes 0 and 1 move a step, 2 and 3 a page, 5 takes the tracked position, 6 goes to the top
    // and 7 to maximum; any other code keeps the position and only clamps it.
    switch (code) {
    case 0: pos -= step; break;
    case 1: pos += step; break;
    case 2: pos -= page; break;
    case 3: pos += page; break;
    case 5: pos = track; break;
    case 6: pos = 0; break;
    case 7: pos = maximum; break;
    default: break;
    }
    // The top is clamped to maximum - page + 1, then to 0: with maximum 200 and page 50, code 7
    // gives 151, and a page longer than the range gives 0.
    pos = std::min(pos, maximum - page + 1);
    SCROLLPOS = std::max(pos, 0);
    if (m_host)
        m_host->scrolled();
}

void POTASKPANELCLASS::CHECKMIMICS(long control, const QString& text, const QString& icon, bool visible)
{
    for (HEADERQ& h : HEADERS)
        for (TASKQ& t : h.TASKQUEUE)
            if (t.MIMICBUTTON && t.LEFTACTIONFEQ == control) {
                // The button's icon replaces the task's only when one is given and the task
                // follows icons; a leading '~' is dropped as in ADDTASK.
                if (!icon.isEmpty() && t.MIMICICON)
                    t.ICONNAME = icon.startsWith(QLatin1Char('~')) ? icon.mid(1) : icon;
                if (t.MIMICTEXT)
                    t.TITLE = titleText(text, 254);
                // Visibility is copied from the button whatever the task's text and icon settings
                // are.
                t.ISVISIBLE = visible;
            }
}

QString POTASKPANELCLASS::arrowIconName(bool expanded, bool hovered, int style)
{
    // The name grows from the expanded state, hover and style 1: expanded, hovered, style 1 gives
    // "TASKXPCSW_ICO"; collapsed, not hovered, style 0 gives "TASKXPE_ICO".
    QString name = expanded ? QStringLiteral("taskxpc") : QStringLiteral("taskxpe");
    if (hovered)
        name += QLatin1Char('s');
    if (style == 1)
        name += QLatin1Char('w');
    return (name + QStringLiteral("_ico")).toUpper();
}

QString POTASKPANELCLASS::GETICONNAME(const QString& name)
{
    // Dots become underscores and the result is cut to 79 characters, so "logo.png" becomes
    // "logo_png".
    QString r = name;
    r.replace(QLatin1Char('.'), QLatin1Char('_'));
    return r.left(79);
}

// ---- layout -------------------------------------------------------------------------------------

namespace ptp {

TaskPanelLayout layoutPanel(POTASKPANELCLASS& panel, int width, const MeasureText& measure, int measureUntil)
{
    TaskPanelLayout out;
    // Rows run from the left margin to width less the right margin; y starts at the top margin and
    // grows down in unscrolled panel coordinates.
    const int L = panel.NLEFTMARGIN, R = width - panel.NRIGHTMARGIN;
    int y = panel.NTOPMARGIN;
    for (size_t hi = 0; hi < panel.headers().size(); ++hi) {
        HEADERQ& h = panel.headers()[hi];
        if (!h.ISVISIBLE)
            continue;
        // A boxed header takes a row 1 high; any other header takes 30, with a mouse area that
        // starts at the same y.
        if (h.ISBOXED) {
            h.MOUSERECT = {L, y, R, y};
            out.rows.push_back({h.ID, 0, QRect(L, y, R - L, 1), 0, false, hi, 0});
            y += 1;
        } else {
            h.MOUSERECT = {L, y, R, y + 25};
            out.rows.push_back({h.ID, 0, QRect(L, y, R - L, 30), 0, false, hi, 0});
            y += 30;
        }
        // A collapsed or empty header pulls y up by 10, so the next header sits closer.
        if (!h.ISEXPANDED || h.TASKQUEUE.empty()) {
            y -= 10;
        } else {
            // A task row is at least 20 high, or one more than the header's icon size: 16 gives
            // 20, 32 gives 33.
            const int rh = std::max(h.ICONSIZES + 1, 20);
            const int first = y;
            bool any = false;
            for (size_t ti = 0; ti < h.TASKQUEUE.size(); ++ti) {
                TASKQ& t = h.TASKQUEUE[ti];
                if (!t.ISVISIBLE)
                    continue;
                any = true;
                // A row gets an icon column rh wide, plus 10 of reserved width, when it has a
                // non-blank icon name or justification 0.
                const bool column = !t.ICONNAME.trimmed().isEmpty() || t.JUSTIFICATION == 0;
                const int extra = column ? rh + 10 : 0;
                // Text is measured only while the row starts above measureUntil; later rows take
                // rh, and the layout is marked estimated.
                const bool measuring = y < measureUntil;
                out.estimated = out.estimated || !measuring;
                // The width left for text: with width 200 and margins of 10, R - L is 180, and a
                // column row with rh 20 leaves 180 - 10 - 30 - 6 = 134; with measure unset,
                // measured is 0.
                const int measured = measure && measuring ? measure(t.TITLE, t.ISBOLD, (R - L) - 10 - extra - 6, panel.WORDWRAP) : 0;
                // A row grows to fit its text only when the text is taller than rh and both the
                // header and the panel allow word wrap; it then takes the measured height plus 6.
                const bool wrapped = measured > rh && h.WORDWRAP && panel.WORDWRAP;
                const int rowHeight = wrapped ? measured + 6 : rh;
                t.MOUSERECT = {L, y, R, y + rowHeight};
                out.rows.push_back({h.ID, t.ID, QRect(L, y, R - L, rowHeight), column ? rh : 0, wrapped, hi, ti});
                y += rowHeight;
            }
            // A block reaches 5 above the first visible task and 5 below the last; with no visible
            // task, y is pulled up by 10 as for a collapsed header.
            if (any)
                out.blocks.push_back({first - 5, y + 5, L, R});
            else
                y -= 10;
        }
        // Each visible header ends with the bottom margin plus 5 before the next one.
        y += panel.NBOTTOMMARGIN + 5;
    }
    // The height is where the next row would start, bottom margin of the last header included.
    out.height = y;
    return out;
}

} // namespace ptp
