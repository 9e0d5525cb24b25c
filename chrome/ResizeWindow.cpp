/*
 * Holds the arithmetic and state behind window resizing, reaching the screen only through a
 * ResizeAccess. RESIZEFRAMECLASS keeps the frame's measured size, median and options under a
 * critical section, and mhResizeFrame gives the one shared instance. RESIZEWINDOWCLASS remembers
 * each control's reference rectangle and growth factors and, whenever the window's size differs
 * from the last one laid out, recomputes every control from the difference to the design size.
 * SPLITWINDOWCLASS drags a bar control within limits, then moves and resizes its neighbouring
 * controls and rebases them in the resizer so later resizes keep the new split. Calls that may run
 * program code are wrapped in CallOut, and work stops once the object or window has gone.
 */
#include "chrome/ResizeWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "extensions/CriticalSection.h"
#include "runtime/CallOut.h"

namespace MH {

// ---- frame area ---------------------------------------------------------------------------

RESIZEFRAMECLASS::RESIZEFRAMECLASS() : m_sync(std::make_unique<ST::CRITICALSECTION>()) {}
RESIZEFRAMECLASS::~RESIZEFRAMECLASS() = default;

// Every setter takes the lock, as the getters read these fields through the same critical section.
void RESIZEFRAMECLASS::INIT(int median, bool preventUnfocusedReset)
{
    const ST::CRITICALPROCEDURE hold(m_sync.get());
    m_median = median;
    m_preventUnfocusedReset = preventUnfocusedReset;
}

void RESIZEFRAMECLASS::SETADJUST(int width, int height)
{
    const ST::CRITICALPROCEDURE hold(m_sync.get());
    m_adjW = width;
    m_adjH = height;
}

void RESIZEFRAMECLASS::MEASURE(int widthPx, int heightPx, int widthUnits, int heightUnits)
{
    const ST::CRITICALPROCEDURE hold(m_sync.get());
    // A minimised frame reports no size: what it measured before stays.
    if (widthPx <= 0 || heightPx <= 0)
        return;
    // The adjustment is scaled from units to pixels by pixels/units and then removed: 1000 pixels
    // over 500 units with an adjustment of 50 leaves 900. With no units, the pixel size is kept as
    // it is.
    m_origW = widthUnits > 0 ? widthPx - int(double(m_adjW) * widthPx / widthUnits) : widthPx;
    m_origH = heightUnits > 0 ? heightPx - int(double(m_adjH) * heightPx / heightUnits) : heightPx;
}

int RESIZEFRAMECLASS::GETW() const { return m_sync->GET_HID(m_origW); }
int RESIZEFRAMECLASS::GETH() const { return m_sync->GET_HID(m_origH); }
int RESIZEFRAMECLASS::MEDIAN() const { return m_sync->GET_HID(m_median); }
bool RESIZEFRAMECLASS::PREVENTUNFOCUSEDRESET() const { return m_sync->GET_HID(m_preventUnfocusedReset); }
bool RESIZEFRAMECLASS::MINIMIZED() const { return m_sync->GET_HID(m_minimized); }
void RESIZEFRAMECLASS::SETMINIMIZED(bool on) { m_sync->SET_HID(m_minimized, on); }

RESIZEFRAMECLASS& mhResizeFrame()
{
    // A function-local static, built on first use and shared by every caller.
    static RESIZEFRAMECLASS frame;
    return frame;
}

// ---- layout arithmetic --------------------------------------------------------------------

namespace {

// Truncation goes toward zero, so negative growth rounds up: 100 + (-3 × 0.5) = 98.5 gives 98.
int grown(int ref, int d, double factor) { return int(std::trunc(ref + d * factor)); }

} // namespace

QRect layoutControl(const ResizeControl& c, const QRect& current, int dx, int dy)
{
    // A zero factor leaves that component where the control now is; a non-zero one always
    // recomputes it from the reference: ref x 100, window 40 wider, fx 0.5 gives x 120.
    const int x = c.fx != 0 ? grown(c.ref.x(), dx, c.fx) : current.x();
    const int y = c.fy != 0 ? grown(c.ref.y(), dy, c.fy) : current.y();
    const int w = c.fw != 0 ? grown(c.ref.width(), dx, c.fw) : current.width();
    const int h = c.fh != 0 ? grown(c.ref.height(), dy, c.fh) : current.height();
    return {x, y, w, h};
}

QRect placeWindow(QRect orig, QPoint now, int fw, int fh, int median, const QString& hMode, const QString& vMode,
                  int hM, int vM)
{
    int X = orig.x(), Y = orig.y(), W = orig.width(), H = orig.height();
    const int OW = orig.width(), OH = orig.height();
    // A frame width of 0 or less leaves x and width as designed. full is half the room left beside
    // the window and margin: fw 1000, hM 0, OW 400 give 300, so Full spans 1000 and shifts 300
    // left, Left shifts 300 left and Right 300 right; an unknown mode changes nothing.
    if (fw > 0) {
        const int full = (fw - hM - OW) / 2;
        // half is what a half mode adds to the width, and at zero or less the half modes fall back
        // to plain Left or Right: fw 1000, OW 300, hM 0, median 10 give 190, a window 490 wide.
        // Half modes place from the current position, not the design origin.
        const int half = fw / 2 - OW - hM - median;
        if (hMode == QLatin1String("Full")) {
            W += 2 * full;
            X -= full;
        } else if (hMode == QLatin1String("Left") || (hMode == QLatin1String("Left-Half") && half <= 0)) {
            X -= full;
        } else if (hMode == QLatin1String("Right") || (hMode == QLatin1String("Right-Half") && half <= 0)) {
            X += full;
        } else if (hMode == QLatin1String("Left-Half")) {
            W += half;
            X = now.x() - ((fw - OW) / 2 - hM);
        } else if (hMode == QLatin1String("Right-Half")) {
            W += half;
            X = now.x() + (OW / 2 - hM + median);
        }
    }
    if (fh > 0) {
        const int full = (fh - vM - OH) / 2;
        // The vertical arithmetic matches the horizontal, with 5 more pixels taken between the top
        // and bottom halves.
        const int half = fh / 2 - OH - vM - median - 5;
        if (vMode == QLatin1String("Full")) {
            H += 2 * full;
            Y -= full;
        } else if (vMode == QLatin1String("Top") || (vMode == QLatin1String("Top-Half") && half <= 0)) {
            Y -= full;
        } else if (vMode == QLatin1String("Bottom") || (vMode == QLatin1String("Bottom-Half") && half <= 0)) {
            Y += full;
        } else if (vMode == QLatin1String("Top-Half")) {
            H += half;
            Y = now.y() - ((fh - OH) / 2 - vM);
        } else if (vMode == QLatin1String("Bottom-Half")) {
            H += half;
            Y = now.y() + (OH / 2 - vM + median) + 5;
        }
    }
    return {X, Y, W, H};
}

// ---- the resizer --------------------------------------------------------------------------

RESIZEWINDOWCLASS::~RESIZEWINDOWCLASS()
{
    // The window may have gone first (a hook deleted it), its controls' access with it.
    if (m_window && !m_windowLife.expired())
        m_window->listen(nullptr);
}

// The origin is the window's current place, but the size is the design size. LASTWIN starts at the
// design size, so a layout at the design size does nothing unless forced; re-initialising drops
// every registered control.
void RESIZEWINDOWCLASS::INIT(RESIZEFRAMECLASS& frame, ResizeAccess& window, int designW, int designH, bool resizeW,
                             bool resizeH, bool origIsMin, bool borderBeyondMin)
{
    m_frame = &frame;
    m_window = &window;
    m_windowLife = window.lifeToken();
    const QRect now = window.windowRect();
    ORIGWINX = now.x();
    ORIGWINY = now.y();
    ORIGWINW = LASTWINW = designW;
    ORIGWINH = LASTWINH = designH;
    RESIZEW = resizeW;
    RESIZEH = resizeH;
    ORIGISMIN = origIsMin;
    BORDERBEYONDMIN = borderBeyondMin;
    m_controls.clear();
    // Listening comes last, so events reach this resizer only once its fields are set.
    window.listen(this);
}

ResizeControl* RESIZEWINDOWCLASS::find(int control)
{
    // A linear search; m_controls stays sorted by number, but find does not rely on that.
    const auto it = std::find_if(m_controls.begin(), m_controls.end(), [control](const ResizeControl& c) { return c.control == control; });
    return it == m_controls.end() ? nullptr : &*it;
}

const ResizeControl* RESIZEWINDOWCLASS::record(int control) const
{
    return const_cast<RESIZEWINDOWCLASS*>(this)->find(control);
}

void RESIZEWINDOWCLASS::ADDCONTROL(int control, double fx, double fy, double fw, double fh)
{
    // A control already registered, or one the window cannot find, is ignored; the reference is
    // the control's rectangle at registration.
    if (!m_window || find(control))
        return;
    const std::optional<QRect> at = m_window->control(control);
    if (!at)
        return;
    const ResizeControl rec{control, *at, fx, fy, fw, fh};
    // Inserted in number order, so RESIZECONTROLS lays the controls out by ascending number.
    const auto it = std::lower_bound(m_controls.begin(), m_controls.end(), control,
                                     [](const ResizeControl& c, int n) { return c.control < n; });
    m_controls.insert(it, rec);
}

void RESIZEWINDOWCLASS::ADDCONTROL(int control, int relative, std::optional<double> fw, std::optional<double> fh)
{
    if (!m_window || find(control))
        return;
    const ResizeControl* r = find(relative);
    const std::optional<QRect> mine = m_window->control(control);
    const std::optional<QRect> theirs = m_window->control(relative);
    // Without a registered relative, or without either rectangle, the control keeps its place and
    // takes only the size factors given.
    if (!r || !mine || !theirs) {
        ADDCONTROL(control, 0, 0, fw.value_or(0), fh.value_or(0));
        return;
    }
    // A control wholly right of (below) its relative follows the relative's far edge (fx + fw) and
    // keeps its width; otherwise it copies the relative's position and size factors. A relative
    // with fx 0 and fw 1 gives a right-hand control fx 1 and fw 0. Explicit size factors override
    // either.
    const bool right = mine->x() > theirs->x() + theirs->width();
    const bool below = mine->y() > theirs->y() + theirs->height();
    const double x = r->fx + (right ? r->fw : 0);
    const double y = r->fy + (below ? r->fh : 0);
    const double w = fw ? *fw : right ? 0 : r->fw;
    const double h = fh ? *fh : below ? 0 : r->fh;
    ADDCONTROL(control, x, y, w, h);
}

void RESIZEWINDOWCLASS::UPDATECONTROL(int control, const QString& components)
{
    ResizeControl* rec = find(control);
    if (!rec)
        return;
    const std::optional<QRect> now = m_window->control(control);
    if (!now)
        return;
    const QSize size = layoutSize();
    // Letters are matched in either case; components not named keep their reference.
    const QString which = components.toUpper();
    // The place the control was put at becomes its reference for the window's current size,
    // its factors staying as they are: it keeps following the window as before, so controls
    // side by side keep meeting where the user put the border between them.
    const auto update = [](int current, int& ref, double factor, int window, int design) {
        // ref = current − trunc((window − design) × factor): a width of 250 now, a window of 900
        // against a design of 800, and fw 0.5 give a reference of 200, so layoutControl gives back
        // 250 at this size.
        ref = current - int(std::trunc((window - design) * factor));
    };
    int x = rec->ref.x(), y = rec->ref.y(), w = rec->ref.width(), h = rec->ref.height();
    if (which.contains(QLatin1Char('X')))
        update(now->x(), x, rec->fx, size.width(), ORIGWINW);
    if (which.contains(QLatin1Char('Y')))
        update(now->y(), y, rec->fy, size.height(), ORIGWINH);
    if (which.contains(QLatin1Char('W')))
        update(now->width(), w, rec->fw, size.width(), ORIGWINW);
    if (which.contains(QLatin1Char('H')))
        update(now->height(), h, rec->fh, size.height(), ORIGWINH);
    rec->ref = QRect(x, y, w, h);
}

QSize RESIZEWINDOWCLASS::layoutSize() const
{
    QSize size = m_window->windowRect().size();
    // With the design size as a minimum, a window smaller than its design lays out as if at design
    // size, so no control shrinks below its reference.
    if (ORIGISMIN)
        size = size.expandedTo(QSize(ORIGWINW, ORIGWINH));
    return size;
}

int RESIZEWINDOWCLASS::rowSum() const
{
    int sum = 0;
    // Counts the visible rows of every registered item view; a change across a layout makes
    // RESIZECONTROLS return 2.
    for (const ResizeControl& c : m_controls)
        sum += m_window->rowCount(c.control);
    return sum;
}

// Returns 0 when nothing was laid out or a hook ended the resizer or the window, 1 after a layout,
// and 2 after a layout that changed how many list rows show.
int RESIZEWINDOWCLASS::RESIZECONTROLS(bool force)
{
    if (!m_window || m_windowLife.expired() || !m_frame || m_frame->MINIMIZED())
        return 0;
    const QSize size = layoutSize();
    const int w = size.width(), h = size.height();
    // An unchanged size is skipped unless forced; a minimised frame never lays out.
    if (w == LASTWINW && h == LASTWINH && !force)
        return 0;
    // The hooks may delete this resizer or its window: nothing done, as far as the caller
    // goes, once either went.
    if (!CallOut(this, m_window).survives([&] { BEFORERESIZE(); }))
        return 0;
    // The offsets are measured from the design size, not from the last size, so every layout
    // starts from the references and rounding does not accumulate.
    const int dx = w - ORIGWINW, dy = h - ORIGWINH;
    const int before = rowSum();
    // A control's move may run its own resize handling, which may end this resizer or the
    // window: the controls are walked from a copy, and the batch is ended on a window that
    // stays even when the resizer went.
    CallOut life(this, m_windowLife);
    if (!life.survives([&] { m_window->beginBatch(); }))
        return 0;
    ResizeAccess* const window = m_window;
    const std::weak_ptr<const void> windowLife = m_windowLife;
    // Each control is laid out from its current rectangle, so zero-factor components stay where
    // they are.
    for (const ResizeControl& c : std::vector<ResizeControl>(m_controls))
        if (const std::optional<QRect> now = m_window->control(c.control))
            if (!life.survives([&] { m_window->setControl(c.control, layoutControl(c, *now, dx, dy)); })) {
                // endBatch still runs on a window that survived, so its updates are not left off.
                if (!windowLife.expired())
                    CallOut(windowLife).survives([&] { window->endBatch(); });
                return 0;
            }
    if (!life.survives([&] { m_window->endBatch(); }))
        return 0;
    const int result = rowSum() != before ? 2 : 1;
    // The new size is recorded only after a completed layout, so an interrupted one is tried again
    // on the next event.
    LASTWINW = w;
    LASTWINH = h;
    if (!CallOut(this, m_window).survives([&] { AFTERRESIZE(); }))
        return 0;
    return result;
}

int RESIZEWINDOWCLASS::TAKERESIZEEVENT()
{
    if (!m_window || m_windowLife.expired() || !m_frame)
        return 0;
    // The window's beep and the resets may end this resizer: each is the last step here.
    if (IGNOREEVENTS) {
        CallOut(this).survives([&] { m_window->beep(); });
        // While events are ignored, the window only beeps and the answer is 5.
        return 5;
    }
    // A reset held back while the window was inactive runs once the window is active with the
    // focus inside it. The flag is cleared first, so the forced reset runs only once.
    if (PENDINGRESET && m_window->isActive() && m_window->focusInside()) {
        PENDINGRESET = false;
        CallOut(this).survives([&] { forcedReset(); });
        return 0;
    }
    if (m_frame->PREVENTUNFOCUSEDRESET() && !m_window->isActive()) {
        // With unfocused resets prevented and the window inactive, the layout still happens; a
        // change in the row count only sets PENDINGRESET for later.
        if (RESIZECONTROLS(false) == 2) {
            PENDINGRESET = true;
            return 5;
        }
        return 0;
    }
    // Otherwise a change in the row count calls reset() at once.
    if (RESIZECONTROLS(false) == 2)
        CallOut(this).survives([&] { reset(); });
    return 0;
}

void RESIZEWINDOWCLASS::INITIALRESIZE(bool keepPosition, bool maximise, const QString& hMode, const QString& vMode,
                                      int hMargin, int vMargin, bool makeResizable)
{
    if (!m_window || m_windowLife.expired() || !m_frame)
        return;
    // Each change of the window may run its handlers (a resize reaches this resizer's hooks),
    // which may end the resizer or the window: nothing goes on once either went.
    CallOut life(this, m_windowLife);
    if (!life.survives([&] { BEFORERESIZE(); }))
        return;
    if (makeResizable && !life.survives([&] { m_window->setResizable(); }))
        return;
    int minW = -1, maxW = -1, minH = -1, maxH = -1;
    // On a fixed axis the minimum and maximum are both pinned to the design size. On a resizable
    // axis with the design as minimum and no border beyond it, only the minimum is set. -1 leaves
    // a limit alone.
    if (!RESIZEW)
        minW = maxW = ORIGWINW;
    else if (ORIGISMIN && !BORDERBEYONDMIN)
        minW = ORIGWINW;
    if (!RESIZEH)
        minH = maxH = ORIGWINH;
    else if (ORIGISMIN && !BORDERBEYONDMIN)
        minH = ORIGWINH;
    if (!life.survives([&] { m_window->setSizeLimits(minW, minH, maxW, maxH); }))
        return;

    const QRect now = m_window->windowRect();
    const QRect orig(ORIGWINX, ORIGWINY, ORIGWINW, ORIGWINH);
    QRect target;
    bool layoutOnly = true;
    // keepPosition and maximise only lay the controls out; only the placement branch moves the
    // window. With maximise the target is the design rectangle, so no layout happens here.
    if (keepPosition) {
        target = now;
    } else if (maximise || m_window->isMaximized()) {
        target = orig;
        if (!m_window->isMaximized() && !life.survives([&] { m_window->maximize(); }))
            return;
    } else {
        target = placeWindow(orig, now.topLeft(), m_frame->GETW(), m_frame->GETH(), m_frame->MEDIAN(), hMode, vMode,
                             hMargin, vMargin);
        layoutOnly = false;
    }
    if (layoutOnly) {
        // A window still at its design size needs no layout.
        if (target.width() != ORIGWINW || target.height() != ORIGWINH)
            RESIZECONTROLS(false);
    } else if (target != now) {
        // The size is compared before the move, since setWindowRect may run handlers.
        const bool sized = target.size() != now.size();
        if (!life.survives([&] { m_window->setWindowRect(target); }))
            return;
        // Only a change of size needs a layout; a plain move does not.
        if (sized)
            RESIZECONTROLS(false);
    }
    if (life.alive())
        life.survives([&] { AFTERRESIZE(); });
}

void RESIZEWINDOWCLASS::KILL()
{
    m_controls.clear();
    // Told last: nothing of the resizer is touched after the window's access hears it.
    if (m_window && !m_windowLife.expired())
        m_window->listen(nullptr);
}

// ---- splitter bar -------------------------------------------------------------------------

void SPLITWINDOWCLASS::INIT(RESIZEWINDOWCLASS* resizer, ResizeAccess& window, int direction, int bar, int minimum,
                            int maximum)
{
    // DIRECTION 1 moves the bar along x and any other value along y. MINIMUM and MAXIMUM are the
    // least distances the bar keeps from the window's start and end.
    m_resize = resizer;
    m_resizeLife = resizer ? resizer->lifeToken() : std::weak_ptr<const void>();
    m_window = &window;
    DIRECTION = direction;
    REGIONCONTROL = bar;
    MINIMUM = minimum;
    MAXIMUM = maximum;
    LASTPOS = 0;
    m_dragging = false;
    m_controls.clear();
    // Told last, through the guard: showing the bar afresh may run the program's code.
    CallOut(this).survives([&] { window.setFill(bar, false); });
}

void SPLITWINDOWCLASS::ADDCONTROL(int control, int side, bool move, bool resize)
{
    if (!m_window)
        return;
    const std::optional<QRect> r = m_window->control(control);
    if (!r)
        return;
    // The position recorded here decides the order in which APPLYMOVE handles the controls.
    m_controls.push_back({control, side, move, resize, pos(*r)});
    if (!resize)
        return;
    // A control the bar resizes on side 1 keeps the bar from passing back over its start. On side
    // 2, MAXIMUM grows to the room after the control's end, so the bar stops before crossing it.
    if (side == 1)
        MINIMUM = std::max(MINIMUM, pos(*r));
    else if (side == 2)
        MAXIMUM = std::max(MAXIMUM, size(m_window->windowRect()) - (pos(*r) + size(*r)));
}

void SPLITWINDOWCLASS::KILL()
{
    // Ended mid-drag: the bar shows what lies behind it again.
    if (m_dragging && m_window && !CallOut(this).survives([&] { m_window->setFill(REGIONCONTROL, false); }))
        return;
    m_controls.clear();
    m_dragging = false;
    LASTPOS = 0;
}

std::pair<int, int> SPLITWINDOWCLASS::limits(int extent, int thickness) const
{
    // lo is MINIMUM from the start; hi puts the bar's far edge MAXIMUM from the end: an extent of
    // 800, MAXIMUM 100 and a thickness of 5 give 695.
    return {MINIMUM, extent - MAXIMUM - thickness};
}

void SPLITWINDOWCLASS::TAKEMOUSEDOWN()
{
    if (!m_window)
        return;
    const std::optional<QRect> bar = m_window->control(REGIONCONTROL);
    if (!bar)
        return;
    if (!CallOut(this, m_window).survives([&] { m_window->setFill(REGIONCONTROL, true); }))
        return;
    // The start position, from which APPLYMOVE measures the move.
    LASTPOS = pos(*bar);
    m_lastMouse.reset();
    // Its own flag: a bar lying at position 0 can be dragged too.
    m_dragging = true;
}

void SPLITWINDOWCLASS::TAKEMOUSEMOVE(int p)
{
    if (!m_dragging)
        return;
    std::optional<QRect> bar = m_window->control(REGIONCONTROL);
    if (!bar)
        return;
    // Every move is held within the limits, the first one too: from where the bar started.
    const int previous = m_lastMouse.value_or(LASTPOS);
    const auto [lo, hi] = limits(size(m_window->windowRect()), size(*bar));
    bool limit = false;
    // A limit holds only when the mouse goes further past it: with lo 50, a move from 60 to 40
    // puts the bar at 50 and ends the drag, applying the move. A move back from beyond a limit
    // passes through, and a held move does not update the last position.
    if (p <= lo && previous > p) {
        p = lo;
        limit = true;
    } else if (p > hi && previous < p) {
        p = hi;
        limit = true;
    } else {
        m_lastMouse = p;
    }
    if (DIRECTION == 1)
        bar->moveLeft(p);
    else
        bar->moveTop(p);
    // A control's move may run the program's code, which may end this bar or the window.
    if (!CallOut(this, m_window).survives([&] { m_window->setControl(REGIONCONTROL, *bar); }))
        return;
    if (limit)
        TAKEMOUSEUP();
}

void SPLITWINDOWCLASS::MOVETO(int p)
{
    // Ignored mid-drag, so a programmatic move cannot cut into a drag by the user.
    if (!m_window || m_dragging)
        return;
    std::optional<QRect> bar = m_window->control(REGIONCONTROL);
    if (!bar)
        return;
    const RESIZEWINDOWCLASS* const resize = resizer();
    // The extent is the resizer's layout size when there is a resizer, so a window below its
    // design size still bounds the bar by the design.
    const int extent = resize ? (DIRECTION == 1 ? resize->layoutSize().width() : resize->layoutSize().height())
                              : size(m_window->windowRect());
    const auto [lo, hi] = limits(extent, size(*bar));
    // The bar's current place becomes the start that APPLYMOVE measures from.
    LASTPOS = pos(*bar);
    // When hi is below lo, because the window is too small for both limits, the bar goes to lo.
    p = std::clamp(p, lo, std::max(lo, hi));
    if (DIRECTION == 1)
        bar->moveLeft(p);
    else
        bar->moveTop(p);
    if (!CallOut(this, m_window).survives([&] { m_window->setControl(REGIONCONTROL, *bar); }))
        return;
    APPLYMOVE();
}

void SPLITWINDOWCLASS::TAKEMOUSEUP()
{
    if (!m_dragging)
        return;
    // Un-filled first: the move ends in the resizer's hook, which may delete this bar object
    // or the window.
    if (!CallOut(this, m_window).survives([&] { m_window->setFill(REGIONCONTROL, false); }))
        return;
    APPLYMOVE();
}

void SPLITWINDOWCLASS::APPLYMOVE()
{
    // Each control moved may run the program's code, which may end this bar or the window
    // (and, once the bar moved, its resizer): the move stops once any went.
    CallOut kept(this, m_window);
    const std::optional<QRect> bar = m_window->control(REGIONCONTROL);
    // The drag state is cleared before any call-out, so a move that ends early or runs again never
    // finds a half-finished drag.
    const int s = LASTPOS;
    LASTPOS = 0;
    m_dragging = false;
    if (!bar)
        return;
    int p = pos(*bar);
    // No control the bar resizes becomes smaller than nothing: a bar that pushes others
    // along before it could otherwise turn a pane's size negative.
    int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // A side-1 control grows by the move, so the bar may go back from the start by no more than
    // its size; a side-2 control shrinks by the move, so the bar may go forward by no more than
    // its size. With a side-1 pane 120 wide and a start of 300, lo is 180, and a drop at 150 is
    // held at 180.
    for (const Control& c : m_controls)
        if (c.resize)
            if (const std::optional<QRect> r = m_window->control(c.control)) {
                if (c.side == 1)
                    lo = std::max(lo, s - size(*r));
                else
                    hi = std::min(hi, s + size(*r));
            }
    if (const int held = std::clamp(p, lo, std::max(lo, hi)); held != p) {
        p = held;
        QRect at = *bar;
        if (DIRECTION == 1)
            at.moveLeft(p);
        else
            at.moveTop(p);
        if (!kept.survives([&] { m_window->setControl(REGIONCONTROL, at); }))
            return;
    }
    // With no net movement there is nothing to move, resize or rebase.
    if (p == s)
        return;
    RESIZEWINDOWCLASS* const resize = resizer();
    CallOut life(this, m_window, resize);
    const QString along = DIRECTION == 1 ? QStringLiteral("X") : QStringLiteral("Y");
    const QString across = DIRECTION == 1 ? QStringLiteral("W") : QStringLiteral("H");
    // Rebasing the bar along its direction makes later window resizes keep it where it was
    // dropped.
    if (resize)
        resize->UPDATECONTROL(REGIONCONTROL, along);
    const int d = p - s;
    // The control lying farthest in the direction of the move goes first.
    std::vector<Control> order = m_controls;
    // Sorted on the positions recorded at ADDCONTROL: moving right, the rightmost control is
    // shifted first and the others follow in order; equal positions keep their registration order.
    std::stable_sort(order.begin(), order.end(), [d](const Control& a, const Control& b) {
        return d > 0 ? a.position > b.position : a.position < b.position;
    });
    for (const Control& c : order) {
        if (c.move)
            if (std::optional<QRect> r = m_window->control(c.control)) {
                if (DIRECTION == 1)
                    r->moveLeft(r->x() + d);
                else
                    r->moveTop(r->y() + d);
                if (!life.survives([&] { m_window->setControl(c.control, *r); }))
                    return;
                if (resize)
                    resize->UPDATECONTROL(c.control, along);
            }
        if (c.resize)
            if (std::optional<QRect> r = m_window->control(c.control)) {
                // Side 1 changes by d and side 2 by −d: a bar moved 20 to the right widens a
                // side-1 pane by 20 and narrows a side-2 pane by 20.
                const int by = c.side == 1 ? d : -d;
                if (DIRECTION == 1)
                    r->setWidth(r->width() + by);
                else
                    r->setHeight(r->height() + by);
                if (!life.survives([&] { m_window->setControl(c.control, *r); }))
                    return;
                if (resize)
                    resize->UPDATECONTROL(c.control, across);
            }
        // Each control is refreshed, even one that neither moves nor resizes.
        if (!life.survives([&] { m_window->refresh(c.control); }))
            return;
    }
    // AFTERRESIZE runs once on the resizer, after every control has been handled.
    if (resize)
        life.survives([&] { resize->AFTERRESIZE(); });
}

} // namespace MH
