/*
 * Holds the bar's groups and tasks in the inherited header/task queue and changes them through
 * id-based setters, most of which do nothing when an id is not found. Changes that affect the view
 * end in REFRESH, which reaches a widget only when one is attached. Pointer, click and scroll
 * events arrive in bar pixels and are matched against the MOUSERECTs that layoutBar writes, so a
 * layout must have run before hits can land. Calls to the host or to EXECUTEACTION go through
 * CallOut, and a method returns at once when the bar did not survive them.
 */
#include "chrome/OutlookBar.h"

#include <algorithm>

#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"

using namespace pob;

namespace {

// A value with any of its top four bits set names a system colour by its low byte, so 0x1000000F
// becomes sysColor(15); any other value is used as the colour itself.
pxp::COLORREF resolved(unsigned long c)
{
    return (c & 0xF0000000UL) ? pxp::sysColor(long(c & 0xFF)) : pxp::COLORREF(c);
}

// The INI section under which SAVEEXPANDED and LOADEXPANDED keep the open group's title.
const QString Section = QStringLiteral("OutlookBar");

} // namespace

POOUTLOOKBARCLASS::POOUTLOOKBARCLASS()
{
    // Sets every colour the widget paints with before INIT runs, so a bar that never picks a
    // scheme still has them.
    SETCOLORSCHEME(1);
}

void POOUTLOOKBARCLASS::INIT(int style, bool innerBorder, bool outerBorder)
{
    STYLE = style;
    INNERBORDER = innerBorder;
    OUTERBORDER = outerBorder;
    // Scroll positions are 1-based: 1 shows the open group from its first task row.
    SCROLLPOS = 1;
    ROWSPACING = 5;
    SCROLLACTIVE = false;
    NEWSELECTION = false;
    // Reaches the widget only when one is attached; before that the values are just stored.
    REFRESH();
}

POOUTLOOKBARCLASS::~POOUTLOOKBARCLASS() { KILL(); }

void POOUTLOOKBARCLASS::KILL()
{
    // The host is cleared before it is told, so a second KILL, the destructor's among them, finds
    // none and does nothing.
    if (pob::OutlookBarHost* host = m_host) {
        m_host = nullptr;
        host->barKilled();
    }
}

void POOUTLOOKBARCLASS::ADDITEMMIMIC(long headerId, long taskId, long control)
{
    // Null when either the group or the task id is unknown.
    TASKQ* t = task(headerId, taskId);
    if (!t)
        return;
    // Set before the host hears of it, so the refresh that attaching triggers already sees this
    // task as mirroring the control.
    t->MIMICBUTTON = true;
    t->LEFTACTIONFEQ = control;
    // The host's mirroring may end the bar; a host that goes lets go of the bar itself.
    if (m_host && !CallOut(*this).survives([&] { m_host->attachMimic(control); }))
        return;
    REFRESH();
}

int POOUTLOOKBARCLASS::EXECUTEACTION(long, long, long, long)
{
    // The default only shows a message and returns its result; clicks on groups and tasks arrive
    // here with their ids and button 1.
    return vrt::message(QStringLiteral("You should override the ExecuteAction-method of the POOutlookBarClass"));
}

long POOUTLOOKBARCLASS::ADDHEADER(const QString& title, const QString& icon, int alignment, int rowSpacing, int iconSize)
{
    HEADERQ h;
    // Titles and icon names are cut to 254 characters, here and in the setters below.
    h.TITLE = title.left(254);
    h.ICONNAME = icon.left(254);
    h.ALIGNMENT = alignment;
    // A negative spacing takes the bar's ROWSPACING at the time of the call.
    h.ROWSPACING = rowSpacing < 0 ? ROWSPACING : rowSpacing;
    h.ICONSIZE = iconSize;
    // Only the first group added starts open.
    h.ISEXPANDED = HEADERS.empty();
    return appendHeader(std::move(h));
}

long POOUTLOOKBARCLASS::ADDTASK(long headerId, const QString& title, long control, bool mimic, const QString& icon,
                                bool dontMimicIcon, unsigned long userData)
{
    // A task for a group that is not there is refused rather than put in another's list.
    HEADERQ* h = header(headerId);
    if (!h)
        return 0;
    TASKQ t;
    t.TITLE = title.left(254);
    t.ICONNAME = icon.left(254);
    t.LEFTACTIONFEQ = control;
    t.MIMICBUTTON = mimic;
    t.DONTMIMICICON = dontMimicIcon;
    t.USERDATA = userData;
    return appendTask(*h, std::move(t));
}

void POOUTLOOKBARCLASS::DELETETASK(long headerId, long taskId)
{
    if (HEADERQ* h = header(headerId))
        std::erase_if(h->TASKQUEUE, [taskId](const TASKQ& t) { return t.ID == taskId; });
    // Called even when the group was not found or held no such task.
    taskGone(headerId, taskId);
}

void POOUTLOOKBARCLASS::DELETEHEADER(long headerId)
{
    // Removes every group carrying that id, together with its tasks.
    std::erase_if(HEADERS, [headerId](const HEADERQ& h) { return h.ID == headerId; });
    headerGone(headerId);
}

void POOUTLOOKBARCLASS::SETEXPANDED(long headerId, bool value)
{
    // Hover is cleared as well, so no group stays highlighted from its old state; with value false
    // every group ends closed.
    for (HEADERQ& h : HEADERS)
        h.ISEXPANDED = h.ISHOVERED = false;
    if (HEADERQ* h = header(headerId))
        h->ISEXPANDED = value;
}

bool POOUTLOOKBARCLASS::GETEXPANDED(long id) const { const HEADERQ* h = header(id); return h && h->ISEXPANDED; }
void POOUTLOOKBARCLASS::SETVISIBLE(long id, bool v) { if (HEADERQ* h = header(id)) h->ISVISIBLE = v; }
void POOUTLOOKBARCLASS::SETVISIBLE(long h, long t, bool v) { if (TASKQ* x = task(h, t)) x->ISVISIBLE = v; }

void POOUTLOOKBARCLASS::SETVISIBLE(bool value)
{
    // NCURRTASK above 0 means a task was added last, so that task is hidden or shown; otherwise
    // the current group is.
    if (NCURRTASK > 0)
        SETVISIBLE(currentHeader(), NCURRTASK, value);
    else
        SETVISIBLE(NCURRHEADER, value);
}

bool POOUTLOOKBARCLASS::GETWIZARDMODE(long id) const { const HEADERQ* h = header(id); return h && h->ISWIZARD; }
void POOUTLOOKBARCLASS::SETWIZARDMODE(long id, bool v) { if (HEADERQ* h = header(id)) h->ISWIZARD = v; }

void POOUTLOOKBARCLASS::SETACTIVEWIZARDTASK(long headerId, long taskId)
{
    HEADERQ* h = header(headerId);
    if (!h)
        return;
    // WIZARDLASTTASKID 0 means no task was made active yet.
    if (h->WIZARDLASTTASKID)
        if (TASKQ* last = task(headerId, h->WIZARDLASTTASKID))
            last->ISBOLD = false;
    // With an unknown task the previous one loses its bold face but stays recorded as the last
    // active one.
    if (TASKQ* t = task(headerId, taskId)) {
        h->WIZARDLASTTASKID = taskId;
        t->ISBOLD = true;
    }
}

void POOUTLOOKBARCLASS::SETENABLED(long h, long t, bool v) { if (TASKQ* x = task(h, t)) x->ISENABLED = v; }
void POOUTLOOKBARCLASS::SETTASKFONTWEIGHT(long h, long t, bool v) { if (TASKQ* x = task(h, t)) x->ISBOLD = v; }
QString POOUTLOOKBARCLASS::GETTASKTITLE(long h, long t) const { const TASKQ* x = task(h, t); return x ? x->TITLE : QString(); }
void POOUTLOOKBARCLASS::SETTASKTITLE(long h, long t, const QString& v) { if (TASKQ* x = task(h, t)) x->TITLE = v.left(254); }
unsigned long POOUTLOOKBARCLASS::GETTASKUSERDATA(long h, long t) const { const TASKQ* x = task(h, t); return x ? x->USERDATA : 0; }
void POOUTLOOKBARCLASS::SETTASKUSERDATA(long h, long t, unsigned long v) { if (TASKQ* x = task(h, t)) x->USERDATA = v; }

void POOUTLOOKBARCLASS::SETICON(long headerId, long taskId, const QString& icon, const QString& disabledIcon)
{
    TASKQ* t = task(headerId, taskId);
    if (!t)
        return;
    if (!icon.isEmpty())
        t->ICONNAME = icon.left(254);
    if (!disabledIcon.isEmpty())
        t->DISABLEDICONNAME = disabledIcon.left(254);
    // The view is refreshed only when at least one name was given.
    if (!icon.isEmpty() || !disabledIcon.isEmpty())
        REFRESH();
}

// The bar's information carries the id; its titles keep their trailing spaces.
TASKINFO POOUTLOOKBARCLASS::GETTASKINFO(long headerId, long taskId) const
{
    // infoOf fills the common fields; the two callbacks add only the ID, from the group entry or
    // from the task entry.
    return infoOf<TASKINFO>(
        headerId, taskId, [](TASKINFO& info, const HEADERQ& h) { info.ID = h.ID; },
        [](TASKINFO& info, const TASKQ& t) { info.ID = t.ID; });
}

void POOUTLOOKBARCLASS::SETTASKINFO(long headerId, long taskId, const TASKINFO& info)
{
    // The title is cut to 254 characters before storeInfo writes the rest.
    storeInfo(headerId, taskId, info, info.TITLE.left(254));
}

void POOUTLOOKBARCLASS::SETAPPNAME(const QString& name)
{
    QString n = name;
    // Trailing spaces go before the 255-character cut, so " app  " is stored as " app".
    while (n.endsWith(QLatin1Char(' ')))
        n.chop(1);
    APPNAME = n.left(255);
}

// ---- colours ------------------------------------------------------------------------------

void POOUTLOOKBARCLASS::SETBACKGROUNDCOLORS(unsigned long background, unsigned long from, unsigned long to)
{
    CPANEL.BACKGROUND = resolved(background);
    CPANEL.GRADIENTFROM = resolved(from);
    CPANEL.GRADIENTTO = resolved(to);
}

void POOUTLOOKBARCLASS::SETHEADERCOLORS(unsigned long background, unsigned long from, unsigned long to,
                                        unsigned long text, unsigned long border)
{
    // HOVEREDTEXT and DISABLEDTEXT keep their old values; the other five fields are replaced in
    // field order.
    CHEADERS = {resolved(background), resolved(from), resolved(to), resolved(text), CHEADERS.HOVEREDTEXT,
                CHEADERS.DISABLEDTEXT, resolved(border)};
}

void POOUTLOOKBARCLASS::SETHOVEREDHEADERCOLORS(unsigned long background, unsigned long from, unsigned long to,
                                               unsigned long text, unsigned long border)
{
    CHEADERSHOVERED = {resolved(background), resolved(from), resolved(to), resolved(text), CHEADERSHOVERED.HOVEREDTEXT,
                       CHEADERSHOVERED.DISABLEDTEXT, resolved(border)};
}

void POOUTLOOKBARCLASS::SETHEADERBORDERCOLORS(unsigned long light, unsigned long outerDark, unsigned long innerDark,
                                              unsigned long hoverLine)
{
    // The field names are reused: drawHeader, in styles other than 1, draws the top and left edges
    // in GRADIENTFROM, the inner shadow in GRADIENTTO, the outer bottom and right in BACKGROUND
    // and the hover line in TEXT.
    CHEADERBORDERS.GRADIENTFROM = resolved(light);
    CHEADERBORDERS.BACKGROUND = resolved(outerDark);
    CHEADERBORDERS.GRADIENTTO = resolved(innerDark);
    CHEADERBORDERS.TEXT = resolved(hoverLine);
}

void POOUTLOOKBARCLASS::SETTASKCOLORS(unsigned long text, unsigned long hovered, unsigned long disabled,
                                      unsigned long highlight, unsigned long highlightFrame)
{
    // drawTask fills a hovered task's box with BACKGROUND and frames it with GRADIENTFROM.
    CTASKS.TEXT = resolved(text);
    CTASKS.HOVEREDTEXT = resolved(hovered);
    CTASKS.DISABLEDTEXT = resolved(disabled);
    CTASKS.BACKGROUND = resolved(highlight);
    CTASKS.GRADIENTFROM = resolved(highlightFrame);
}

void POOUTLOOKBARCLASS::SETBORDERCOLORS(unsigned long light, unsigned long dark, unsigned long frame)
{
    // Used by paintBar: GRADIENTFROM for the top and left of the outer border and the bottom and
    // right of the inner one, GRADIENTTO for the other sides, BACKGROUND for the fill when both
    // borders are on.
    CBORDERS.GRADIENTFROM = pxp::COLORREF(light);
    CBORDERS.GRADIENTTO = pxp::COLORREF(dark);
    CBORDERS.BACKGROUND = pxp::COLORREF(frame);
}

void POOUTLOOKBARCLASS::SETCOLORSCHEME(int scheme)
{
    if (scheme != 1 && scheme != 2)
        return;
    // System colours are read once per call, so a scheme takes the values current at that moment.
    const auto sys = [](long index) { return (unsigned long)pxp::sysColor(index); };
    const auto rgb = [](int r, int g, int b) { return (unsigned long)pxp::rgb(r, g, b); };
    const unsigned long face = sys(15), window = sys(5), workspace = sys(12), border = sys(10), windowText = sys(8);
    if (scheme == 1) {
        SETHEADERCOLORS(face, rgb(255, 255, 255), rgb(204, 204, 204), rgb(0, 0, 0), rgb(129, 128, 124));
        SETHOVEREDHEADERCOLORS(rgb(184, 189, 211), rgb(184, 189, 211), rgb(185, 188, 207), rgb(0, 0, 0), rgb(129, 128, 124));
        SETHEADERBORDERCOLORS(window, workspace, border, windowText);
        SETBACKGROUNDCOLORS(face, rgb(255, 255, 255), rgb(204, 204, 204));
    } else {
        SETHEADERCOLORS(rgb(134, 172, 228), rgb(204, 228, 252), rgb(134, 172, 228), rgb(0, 0, 0), rgb(26, 76, 167));
        SETHOVEREDHEADERCOLORS(rgb(251, 179, 90), rgb(251, 244, 146), rgb(251, 179, 90), rgb(0, 0, 0), rgb(26, 76, 167));
        SETHEADERBORDERCOLORS(rgb(221, 221, 255), rgb(70, 108, 164), rgb(110, 148, 202), rgb(0, 0, 0));
        SETBACKGROUNDCOLORS(face, rgb(204, 228, 252), rgb(134, 172, 228));
    }
    // The last task colour is given as 0x08000000, which is no system colour: black.
    SETTASKCOLORS(rgb(0, 0, 0), rgb(0, 0, 0), rgb(136, 136, 136), rgb(191, 191, 223), rgb(0, 0, 0));
    // Both schemes share the task and border colours.
    SETBORDERCOLORS(window, workspace, face);
}

// ---- the open group in an INI file ----------------------------------------------------------

bool POOUTLOOKBARCLASS::SAVEEXPANDED(const QString& entry, const QString& iniFile) const
{
    // The first open group counts; SETEXPANDED keeps at most one open.
    const auto open = std::find_if(HEADERS.begin(), HEADERS.end(), [](const HEADERQ& h) { return h.ISEXPANDED; });
    vrt::IniFile ini(iniFile);
    // Returns whatever the INI write reports.
    return ini.put(Section, entry, open == HEADERS.end() ? QStringLiteral("0") : open->TITLE);
}

void POOUTLOOKBARCLASS::LOADEXPANDED(const QString& entry, const QString& iniFile)
{
    const QString title = vrt::IniFile(iniFile).get(Section, entry);
    // Only the first group of that title opens: one group is open at a time.
    const auto it = std::find_if(HEADERS.begin(), HEADERS.end(), [&title](const HEADERQ& h) { return h.TITLE == title; });
    // A missing entry or a title no group carries leaves the groups as they are; the view is
    // refreshed in any case.
    if (it != HEADERS.end())
        SETEXPANDED(it->ID, true);
    REFRESH();
}

// ---- pointer, clicks and scrolling ------------------------------------------------------------

bool POOUTLOOKBARCLASS::TAKEMOUSEMOVEEVENT(int x, int y)
{
    const QPoint p(x, y);
    bool hot = false;
    for (HEADERQ& h : HEADERS) {
        // Hidden groups are skipped and keep whatever hover state they had.
        if (!h.ISVISIBLE)
            continue;
        h.ISHOVERED = h.MOUSERECT.contains(p);
        hot = hot || h.ISHOVERED;
        // Only tasks of open groups that are both visible and enabled can turn hovered.
        if (h.ISEXPANDED)
            for (TASKQ& t : h.TASKQUEUE)
                if (t.ISVISIBLE && t.ISENABLED) {
                    t.ISHOVERED = t.MOUSERECT.contains(p);
                    hot = hot || t.ISHOVERED;
                }
    }
    // Every move refreshes, so the widget relays out and repaints on each pointer event.
    REFRESH();
    return hot;
}

void POOUTLOOKBARCLASS::TAKELEAVEEVENT()
{
    clearHover();
    REFRESH();
}

bool POOUTLOOKBARCLASS::TAKEMOUSEBUTTONEVENT(int button, int x, int y)
{
    // Only button 1 is handled; the widget sends left clicks as 1.
    if (button != 1)
        return false;
    const QPoint p(x, y);
    for (const HEADERQ& h : HEADERS) {
        if (!h.ISVISIBLE)
            continue;
        if (h.MOUSERECT.contains(p)) {
            // The action may change the groups, or delete the bar: nothing of them is used after it.
            const long id = h.ID;
            // The group's open state is passed as the action's value; the click itself opens or
            // closes nothing.
            const bool open = h.ISEXPANDED;
            if (!CallOut(*this).survives([&] { EXECUTEACTION(id, 0, 1, open); }))
                return true;
            // Reached only when the bar outlived the action: the open group's rows start again
            // from the first.
            SCROLLPOS = 1;
            REFRESH();
            // The loop is left right after a hit, so the range over HEADERS never advances after
            // the action may have changed it.
            return true;
        }
        if (!h.ISEXPANDED)
            continue;
        for (const TASKQ& t : h.TASKQUEUE)
            if (t.ISVISIBLE && t.ISENABLED && t.MOUSERECT.contains(p)) {
                // Ids and control are copied before any call out, since the task may not exist
                // afterwards.
                const long headerId = h.ID, taskId = t.ID, control = t.LEFTACTIONFEQ;
                const bool wizard = h.ISWIZARD;
                // A mirrored task first queues a click on its button; when the bar does not
                // survive that, nothing else runs.
                if (t.MIMICBUTTON && m_host && !CallOut(*this).survives([&] { m_host->postAccepted(control); }))
                    return true;
                // The groups are looked up afresh: the host's answer may have changed them.
                if (wizard)
                    SETACTIVEWIZARDTASK(headerId, taskId);
                // The control number goes to the action as its value.
                if (CallOut(*this).survives([&] { EXECUTEACTION(headerId, taskId, 1, control); }))
                    REFRESH();
                return true;
            }
    }
    return false;
}

void POOUTLOOKBARCLASS::TAKESCROLLEVENT(int code, int page, int maximum, int track)
{
    int pos = SCROLLPOS;
    switch (code) {
    case 0: pos -= 1; break;
    case 1: pos += 1; break;
    case 2: pos -= page; break;
    case 3: pos += page; break;
    case 5: pos = track; break;
    case 6: pos = 1; break;
    case 7: pos = maximum; break;
    default: break;
    }
    // Clamped into 1..maximum-page+1: with maximum 10 and page 6, page down from 1 gives 7, cut to
    // 5; when page exceeds maximum the lower bound wins and the position is 1.
    pos = std::min(pos, maximum - page + 1);
    SCROLLPOS = std::max(pos, 1);
    // Tells the next paint to re-check hover under a pointer that stayed put while the rows moved.
    NEWSELECTION = true;
    REFRESH();
}

void POOUTLOOKBARCLASS::CHECKMIMICS(long control, bool enabled, const QString& icon)
{
    for (HEADERQ& h : HEADERS)
        for (TASKQ& t : h.TASKQUEUE)
            if (t.MIMICBUTTON && t.LEFTACTIONFEQ == control) {
                t.ISENABLED = enabled;
                // An empty icon name or DONTMIMICICON leaves the task's own icon.
                if (!icon.isEmpty() && !t.DONTMIMICICON)
                    t.ICONNAME = icon.left(254);
            }
}

QString POOUTLOOKBARCLASS::GETICONNAME(const QString& name)
{
    QString r = name;
    // "logo.small.ico" becomes "logo_small_ico".
    return r.replace(QLatin1Char('.'), QLatin1Char('_'));
}

// ---- layout -------------------------------------------------------------------------------------

namespace pob {

namespace {

// A rectangle by its edges, right and bottom outside it.
QRect edges(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

} // namespace

// Works down the visible groups from the inner area's top, giving each a button band of bh pixels.
// A closed group only moves y past its band, while the open group lays out its task rows in the
// room left after reserving a band for each later visible group.
BarLayout layoutBar(POOUTLOOKBARCLASS& bar, QSize size)
{
    BarLayout out;
    int l = 0, t = 0, r = size.width(), b = size.height();
    // Outer border width is 5 with both borders, 1 with the outer one alone, 0 without it; the
    // inner border takes one pixel more, so a 200 by 300 area with both gives edges 6, 6, 194,
    // 294.
    const int outer = bar.OUTERBORDER ? (bar.INNERBORDER ? 5 : 1) : 0;
    l += outer, t += outer, r -= outer, b -= outer;
    if (bar.INNERBORDER)
        l += 1, t += 1, r -= 1, b -= 1;
    out.inner = edges(l, t, r, b);
    // Without their buttons the groups take no room.
    const int bh = !bar.SHOWHEADERS ? 0 : bar.STYLE == 1 ? 30 : 20;
    std::vector<HEADERQ*> shown;
    for (HEADERQ& h : bar.headers())
        if (h.ISVISIBLE)
            shown.push_back(&h);
    const int n = int(shown.size());
    int y = t;
    for (int a = 1; a <= n; ++a) {
        HEADERQ& h = *shown[size_t(a - 1)];
        // Rows of this group are reset to null first, so tasks of closed groups end up hitting
        // nothing.
        for (TASKQ& task : h.TASKQUEUE)
            task.MOUSERECT = QRect();
        // Row height: small icons of 16 with spacing 5 give 16 + 5 + 5 = 26; large ones add
        // FONTSIZE for the caption below.
        const int rh = h.ALIGNMENT == 1 ? h.ICONSIZE + 5 + h.ROWSPACING : h.ICONSIZE + bar.FONTSIZE + 5 + h.ROWSPACING;
        const QRect band = edges(l, y, r, y + bh);
        if (bar.SHOWHEADERS) {
            // The hit area starts one pixel below the band and, for a closed group, ends one pixel
            // short of it.
            h.MOUSERECT = edges(l, y + 1, r, y + bh - (h.ISEXPANDED ? 0 : 1));
            out.bands.push_back({h.ID, band, a == n});
        } else {
            // An empty rect, so without buttons no group takes a click.
            h.MOUSERECT = edges(l, -1, r, -1);
        }
        // Room kept for the groups after this one (hidden ones take none).
        const int after = n - a;
        const int below = bh * after;
        int ty = y + bh;
        if (!h.ISEXPANDED) {
            // The next band starts on this band's last pixel, so closed neighbours share a line.
            y = y + bh - 1;
            continue;
        }
        int ar = r;
        // Row spacing counts again between rows: 26 + 5 gives a stride of 31.
        const int stride = rh + h.ROWSPACING;
        const int need = int(h.TASKQUEUE.size()) * stride;
        // Room for rows runs from below this group's button to the inner bottom, less the bands
        // still to come; for the first of three groups at t 6 with bh 30 that is 294 - 36 - 60 =
        // 198.
        const int avail = b - ty - below;
        // The bottom limit of the open group's rows: the room below its button, counted from
        // the inner area's top.
        const int limit = ty - t + avail;
        // With 10 rows of stride 31 (need 310) and avail 198, the bar scrolls with total 10 and
        // visible 6, and the rows narrow by the 20-pixel scroll strip.
        if (avail <= need && stride > 0) {
            out.scroll = true;
            out.total = need / stride;
            out.visible = std::max(0, avail / stride);
            // When the rows fit exactly, total is raised by one so the scroll range still has two
            // positions.
            if (out.total == out.visible)
                ++out.total;
            out.scrollRect = QRect(r - 20, ty + 1, 20, std::max(0, avail - 1));
            ar -= 20;
        }
        // Three pixels of margin above the first row, only when there are rows.
        if (!h.TASKQUEUE.empty())
            ty += 3;
        for (size_t k = 0; k < h.TASKQUEUE.size(); ++k) {
            TASKQ& task = h.TASKQUEUE[k];
            if (!task.ISVISIBLE)
                continue;
            // k counts hidden tasks too, so SCROLLPOS 3 skips the first two tasks whether shown or
            // not; rows past limit are also marked scrolled out.
            if (int(k) + 1 < bar.SCROLLPOS || ty > limit) {
                task.MOUSERECT = edges(-1, -1, -1, -1); // scrolled out
                continue;
            }
            // The hit area is cut at limit, so a partly shown last row takes clicks only in its
            // visible part.
            task.MOUSERECT = edges(l, ty, ar - 1, std::min(ty + rh - 1, limit));
            const int c = h.ICONSIZE;
            // Horizontal centre of the row: with l 6 and ar 174 it is 89, so a 32-pixel icon
            // starts at 73.
            const int mid = (ar - 1 - l) / 2 + l;
            const int ix = h.ALIGNMENT == 1 ? l + 3 : mid - c / 2;
            const bool icon = !task.ICONNAME.isEmpty();
            int hr = ix + c + 2;
            // Small-icon rows without an icon stretch the highlight across the row.
            if (h.ALIGNMENT == 1 && !icon)
                hr = ar - 3;
            const QRect highlight = edges(ix - 2, ty, hr, ty + c + 4);
            const QRect caption = h.ALIGNMENT == 1 ? edges(icon ? hr + 2 : ix, ty, ar - 1, ty + rh)
                                                   : edges(l, ty + c + 4 + 1, ar - 1, ty + rh);
            out.rows.push_back({h.ID, task.ID, QRect(ix, ty + 2, c, c), highlight, caption});
            ty += stride;
        }
        // Later groups are laid out from the bottom: with b 294 and two bands of 30 below, y
        // becomes 294 - 60 + 2 - 1 = 235, the shared lines included.
        y = b - below + after - 1;
    }
    return out;
}

} // namespace pob
