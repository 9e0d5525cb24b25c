/*
 * Shows tips over the tools of a parent widget, where each tool is a rectangle of the parent or
 * the whole parent, with its own text or one asked of a TooltipTexts answerer when shown. The
 * control filters the parent's events: a hover or mouse move picks a tool with toolAt and starts
 * the single-shot wait timer, whose timeout calls show, which fills and places the TipWindow and
 * starts the autopop timer; leaving, clicking or hiding pops it through hideTip. INIT must come
 * before CREATETOOLTIP, and tools can be added only once the tip window exists. Signals, the text
 * answerer and the handlers may delete this control, so each such call goes through CallOut and
 * HWNDTT or the filtered window is checked again after it.
 */
#include "chrome/TooltipControl.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "chrome/ChromeGlobals.h"
#include "runtime/CallOut.h"

namespace cfctip {

// The pxp helpers split the COLORREF into red, green and blue; the QColor is opaque.
QColor colourOf(pxp::COLORREF c) { return QColor(pxp::redOf(c), pxp::greenOf(c), pxp::blueOf(c)); }

// The tip itself: an optional icon and bold title over the text, in a plain box or a balloon
// whose tail points at the tool.
class TipWindow : public QWidget {
public:
    // Tail is both the height of the balloon's tail and the width of its base; Radius rounds the
    // body's corners.
    static constexpr int Tail = 12;
    static constexpr int Radius = 8;

    // Qt::ToolTip makes this a top-level tip window, and WA_ShowWithoutActivating leaves focus
    // where it was; the layout is a row of icon and title (the title takes the spare width) above
    // the plain-text label.
    TipWindow(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("CfcTooltip"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        auto* box = new QVBoxLayout(this);
        box->setSpacing(2);
        auto* head = new QHBoxLayout;
        head->setSpacing(4);
        icon = new QLabel(this);
        title = new QLabel(this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        head->addWidget(icon);
        head->addWidget(title, 1);
        box->addLayout(head);
        text = new QLabel(this);
        text->setTextFormat(Qt::PlainText);
        box->addWidget(text);
    }

    void setLook(bool balloonLook, const QColor& back, const QColor& fore, const QMargins& margins)
    {
        balloon = balloonLook;
        background = back;
        QPalette p = palette();
        p.setColor(QPalette::WindowText, fore);
        // Only the labels get the text colour; the background is painted by paintEvent from
        // `background`.
        for (QLabel* l : {title, text})
            l->setPalette(p);
        // The balloon's tail sits above its body.
        const QMargins m = balloon ? margins + QMargins(Radius / 2, Radius / 2 + Tail, Radius / 2, Radius / 2) : margins;
        // With margins (4, 2, 4, 2) a balloon gets (8, 18, 8, 6): half the radius all round keeps
        // the text off the rounded corners, and the top also clears the 12-pixel tail.
        layout()->setContentsMargins(m);
    }

    // Where the tip goes for a point of interest: below it, the tail (when a balloon) pointing
    // up at it, kept on the screen.
    void placeAt(const QPoint& globalPos)
    {
        // The size must fit the current text before placing, since the screen clamp and tailX use
        // width() and height().
        adjustSize();
        // A balloon's tail has its tip at y 0, so its top sits at the point and its left edge 16
        // pixels left of it; a plain box goes 2 right and 20 down, off the cursor.
        QPoint topLeft = balloon ? globalPos - QPoint(Radius * 2, 0) : globalPos + QPoint(2, 20);
        if (QScreen* screen = QGuiApplication::screenAt(globalPos)) {
            const QRect area = screen->availableGeometry();
            // The std::max keeps clamp's lower bound below its upper one when the tip is wider
            // than the screen, leaving it at the left edge; on a screen 1920 wide, a 300-wide tip
            // asked at x 1800 moves to 1619.
            topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
            topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height())));
        }
        move(topLeft);
        // The tail's x, relative to the tip, stays at least Radius + Tail (20) from either side so
        // its base stays off the corners; a balloon placed for x 500 starts at 484, giving 16,
        // clamped to 20.
        tailX = std::clamp(globalPos.x() - topLeft.x(), Radius + Tail, std::max(Radius + Tail, width() - Radius - Tail));
        // The mask limits the window to the balloon's outline, so the corners and the space beside
        // the tail show what is below.
        if (balloon)
            setMask(QRegion(shape().toFillPolygon().toPolygon()));
        else
            clearMask();
    }

    // The outline used both to paint and to mask; rectangles are cut by one pixel so the pen's
    // line falls inside the widget.
    QPainterPath shape() const
    {
        QPainterPath path;
        if (!balloon) {
            path.addRect(QRectF(rect()).adjusted(0, 0, -1, -1));
            return path;
        }
        const QRectF body = QRectF(rect()).adjusted(0, Tail, -1, -1);
        path.addRoundedRect(body, Radius, Radius);
        QPainterPath tail;
        // The tail's base starts one pixel inside the body so that the union leaves no seam
        // between them.
        tail.moveTo(tailX - Tail / 2.0, body.top() + 1);
        tail.lineTo(tailX, 0);
        tail.lineTo(tailX + Tail / 2.0, body.top() + 1);
        tail.closeSubpath();
        return path.united(tail);
    }

    QLabel* icon = nullptr;
    QLabel* title = nullptr;
    QLabel* text = nullptr;
    bool balloon = false;
    QColor background;
    int tailX = Radius + Tail;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Antialiasing is only needed for the balloon's curves and slanted tail; the plain box
        // keeps sharp edges.
        p.setRenderHint(QPainter::Antialiasing, balloon);
        p.setBrush(background);
        // The outline is drawn in the text colour, the inside filled with the background.
        p.setPen(palette().color(QPalette::WindowText));
        p.drawPath(shape());
    }
};

} // namespace cfctip

using cfctip::TipWindow;

// Both timers fire once; the wait timer shows the tool still current at the position stored when
// the wait began, after finding it again since it may have been deleted in the meantime, and
// autopop leaves a tracked tip up.
CFCTOOLTIPSCLASS::CFCTOOLTIPSCLASS(QObject* parent)
    : QObject(parent), m_back(pxp::sysColor(24)), m_textColour(pxp::sysColor(23))
{
    m_wait.setSingleShot(true);
    m_autopopTimer.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        if (const Tool* tool = m_hasCurrent ? find(m_current) : nullptr)
            show(*tool, m_pendingPos);
    });
    connect(&m_autopopTimer, &QTimer::timeout, this, [this] {
        if (!m_tracking)
            POPTOOLTIP();
    });
}

CFCTOOLTIPSCLASS::~CFCTOOLTIPSCLASS() { KILL(); }

void CFCTOOLTIPSCLASS::INIT(QWidget* parent) { PARENTHWND = parent; }

// KILL first, so a second call replaces the old window, filter and registration instead of
// doubling them; the tools are kept. WA_Hover makes the parent send HoverMove without mouse
// tracking.
QWidget* CFCTOOLTIPSCLASS::CREATETOOLTIP(long style)
{
    if (!PARENTHWND)
        return nullptr;
    KILL();
    m_style = style;
    HWNDTT = new TipWindow(PARENTHWND);
    // A clicked link first goes out as linkActivated, then as ONLINKCLICK, either directly or
    // through the manager.
    connect(HWNDTT->text, &QLabel::linkActivated, this, [this](const QString& link) {
        // A slot may delete this control (its tip window with it).
        if (!CallOut(this).survives([&] { emit linkActivated(link); }) || !HWNDTT)
            return;
        CallOut(this).survives([&] {
            notifiesItself ? ONLINKCLICK(OnLinkClick) : CFCTOOLTIPMANAGERCLASS::instance().ONLINKCLICK(HWNDTT);
        });
    });
    if (!notifiesItself)
        CFCTOOLTIPMANAGERCLASS::instance().ADDTOOLTIP(this);
    applyLook();
    PARENTHWND->installEventFilter(this);
    PARENTHWND->setAttribute(Qt::WA_Hover);
    return HWNDTT;
}

// Stops both timers so nothing shows after the kill, and unregisters from the manager so queued
// notices are dropped; the list of tools is left as it is.
void CFCTOOLTIPSCLASS::KILL()
{
    m_wait.stop();
    m_autopopTimer.stop();
    if (PARENTHWND)
        PARENTHWND->removeEventFilter(this);
    CFCTOOLTIPMANAGERCLASS::instance().REMOVETOOLTIP(this);
    // Killed from a slot of its own tip (a link clicked in it): the tip goes once the click's
    // handling is over.
    if (HWNDTT) {
        HWNDTT->hide();
        HWNDTT->deleteLater();
        HWNDTT = nullptr;
    }
}

// Answers the tool's id, or -1 without a tip window or parent.
long CFCTOOLTIPSCLASS::addTool(std::optional<QString> text, std::optional<QRect> rect, long flags)
{
    if (!HWNDTT || !PARENTHWND)
        return -1;
    Tool tool;
    tool.flags = flags;
    // Every tool takes an id from the counter; a whole-window tool is then known by its window.
    tool.id = CNT ? long(CNT->GETNEXTID()) : long(GLO::CFC_Cnt.GETNEXTID());
    if (rect) {
        tool.rect = *rect;
    } else {
        // A whole-window tool is marked TTF_IDISHWND and its id becomes the parent's handle.
        tool.flags |= TTF_IDISHWND;
        tool.id = handleOf(PARENTHWND);
        tool.wholeWindow = true;
    }
    if (text) {
        QString t = *text;
        // Trailing spaces are dropped; a text given empty is stored as such and shows no tip,
        // whereas no text at all makes the tool ask the answerer.
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        tool.text = t;
    }
    // A second whole-window tool takes the place of the first: both would have one id.
    if (Tool* same = find(tool.id))
        *same = tool;
    else
        TTQ.push_back(tool);
    return tool.id;
}

long CFCTOOLTIPSCLASS::ADDTOOL(std::optional<QRect> rect, long flags) { return addTool(std::nullopt, rect, flags); }

long CFCTOOLTIPSCLASS::ADDTOOL(const QString& text, std::optional<QRect> rect, long flags)
{
    return addTool(text, rect, flags);
}

// The current tool's tip is popped before its entry goes; answers 0 when found, -1 otherwise.
long CFCTOOLTIPSCLASS::DELTOOL(long id)
{
    for (auto it = TTQ.begin(); it != TTQ.end(); ++it)
        if (it->id == id) {
            if (m_hasCurrent && m_current == id)
                POPTOOLTIP();
            TTQ.erase(it);
            return 0;
        }
    return -1;
}

// Only a tool with a text of its own takes the new one; a tool whose text is asked keeps asking,
// though 0 is still answered.
long CFCTOOLTIPSCLASS::SETTOOLTEXT(long id, const QString& text)
{
    Tool* tool = find(id);
    if (!tool || !HWNDTT)
        return -1;
    if (tool->text) {
        tool->text = text;
        if (m_hasCurrent && m_current == id)
            UPDATE();
    }
    return 0;
}

QString CFCTOOLTIPSCLASS::GETTOOLTEXT(long id) const
{
    const Tool* tool = find(id);
    return tool && tool->text ? *tool->text : QString();
}

// Counted without trailing spaces; a tool whose text is asked counts 0.
long CFCTOOLTIPSCLASS::GETTOOLTEXTLEN(long id) const
{
    QString t = GETTOOLTEXT(id);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return long(t.size());
}

// The title and icon are kept even without a window (answering -1); CREATETOOLTIP applies them
// later through applyLook.
long CFCTOOLTIPSCLASS::SETTITLE(const QString& title, unsigned long icon)
{
    TOOLTITLE = title.left(TitleLength);
    TITLEICONID = icon;
    if (!HWNDTT)
        return -1;
    applyLook();
    return 0;
}

// While inactive, show and the event filter do nothing, and turning it off pops any tip.
void CFCTOOLTIPSCLASS::ACTIVATE(bool on)
{
    m_active = on;
    if (!on)
        POPTOOLTIP();
}

// Tracking shows at the last SETTRACKPOS point, so that should come first; while tracking, moves
// are ignored and no autopop runs. Turning off acts only for the tool being tracked.
long CFCTOOLTIPSCLASS::ACTIVATETRACK(long id, bool on)
{
    const Tool* tool = find(id);
    if (!tool)
        return -1;
    if (on) {
        m_tracking = true;
        m_tracked = id;
        show(*tool, m_trackPos);
    } else if (m_tracking && m_tracked == id) {
        m_tracking = false;
        POPTOOLTIP();
    }
    return 0;
}

// The tip moves only while a tracked tip shows; otherwise the point waits for ACTIVATETRACK.
void CFCTOOLTIPSCLASS::SETTRACKPOS(short x, short y)
{
    m_trackPos = QPoint(x, y);
    if (m_tracking && HWNDTT && HWNDTT->isVisible())
        HWNDTT->placeAt(m_trackPos);
}

CFCTOOLTIPSCLASS::ToolInfo CFCTOOLTIPSCLASS::infoOf(const Tool& tool)
{
    // A tool whose text is asked reports an empty text.
    return ToolInfo{tool.flags, tool.id, tool.rect, tool.text.value_or(QString()), tool.wholeWindow};
}

long CFCTOOLTIPSCLASS::GETTOOLINFOBYID(long id, ToolInfo& info) const
{
    const Tool* tool = find(id);
    if (!tool)
        return -1;
    info = infoOf(*tool);
    return 0;
}

// The index is the position in the list, in the order of adding; deleting a tool shifts those
// after it down by one.
long CFCTOOLTIPSCLASS::GETTOOLINFOBYIDX(long index, ToolInfo& info) const
{
    if (index < 0 || size_t(index) >= TTQ.size())
        return -1;
    info = infoOf(TTQ[size_t(index)]);
    return 0;
}

long CFCTOOLTIPSCLASS::GETCURRENTTOOLINFO(ToolInfo& info) const
{
    // m_hasCurrent is also true while waiting, so only a tool whose tip is visible counts.
    const Tool* tool = ISTOOLVISIBLE() ? find(m_current) : nullptr;
    if (!tool)
        return -1;
    info = infoOf(*tool);
    return 0;
}

bool CFCTOOLTIPSCLASS::ISTOOLVISIBLE() const { return HWNDTT && HWNDTT->isVisible() && m_hasCurrent; }

// Measures by putting the tool's text into the label and reading the window's size hint, then
// putting back the shown tool's text; asking the answerer may delete this control, hence the
// checks after each textOf.
long CFCTOOLTIPSCLASS::GETBUBBLESIZE(long id, long& width, long& height) const
{
    width = 0;
    height = 0;
    const Tool* tool = find(id);
    if (!tool || !HWNDTT)
        return 0;
    const std::optional<QString> text = textOf(*tool);
    if (!text || !HWNDTT)
        return 0;
    if (text->isEmpty())
        return -1;
    HWNDTT->text->setText(*text);
    const QSize size = HWNDTT->sizeHint();
    if (m_hasCurrent && HWNDTT->isVisible())
        if (const Tool* current = find(m_current)) {
            const std::optional<QString> shown = textOf(*current);
            if (!shown || !HWNDTT)
                return 0;
            HWNDTT->text->setText(*shown);
        }
    width = size.width();
    height = size.height();
    // Width in the low 16 bits, height above: 200 by 40 answers 200 | 40 << 16 = 2621640.
    return long(width | (height << 16));
}

void CFCTOOLTIPSCLASS::SETNEWTOOLRECT(long id, const QRect& rect)
{
    if (Tool* tool = find(id))
        tool->rect = rect;
}

long CFCTOOLTIPSCLASS::SETDELAYTIME(long which, long time)
{
    switch (which) {
    // From 500 ms, reshow becomes 100 and autopop 5000; a negative time sets all three back to -1,
    // the desktop's.
    case TTDT_AUTOMATIC: // the others follow the initial time
        m_initial = time;
        m_reshow = time < 0 ? -1 : time / 5;
        m_autopop = time < 0 ? -1 : time * 10;
        break;
    case TTDT_INITIAL: m_initial = time; break;
    case TTDT_RESHOW: m_reshow = time; break;
    case TTDT_AUTOPOP: m_autopop = time; break;
    default: return -1;
    }
    return 0;
}

long CFCTOOLTIPSCLASS::GETDELAYTIME(long which) const
{
    // A delay not set keeps the desktop's: setting one of them leaves the others as they were.
    const long desktop = long(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
    switch (which) {
    case TTDT_INITIAL: return m_initial >= 0 ? m_initial : desktop;
    case TTDT_RESHOW: return m_reshow >= 0 ? m_reshow : desktop / 5;
    case TTDT_AUTOPOP: return m_autopop >= 0 ? m_autopop : desktop * 10;
    default: return -1;
    }
}

// These setters store their value even without a window, since applyLook only works on an existing
// one and CREATETOOLTIP calls it.
long CFCTOOLTIPSCLASS::SETTIPBKCOLOR(pxp::COLORREF colour)
{
    m_back = colour;
    applyLook();
    return 0;
}

long CFCTOOLTIPSCLASS::SETTIPTEXTCOLOR(pxp::COLORREF colour)
{
    m_textColour = colour;
    applyLook();
    return 0;
}

long CFCTOOLTIPSCLASS::SETMAXTIPWIDTH(long width)
{
    const long before = m_maxWidth;
    m_maxWidth = width;
    applyLook();
    return before;
}

void CFCTOOLTIPSCLASS::SETMARGIN(const QMargins& margin)
{
    m_margin = margin;
    applyLook();
}

// Both timers stop so a pending wait cannot bring the tip back after the pop.
void CFCTOOLTIPSCLASS::POPTOOLTIP()
{
    m_wait.stop();
    m_autopopTimer.stop();
    hideTip();
}

void CFCTOOLTIPSCLASS::UPDATE()
{
    if (!HWNDTT || !HWNDTT->isVisible() || !m_hasCurrent)
        return;
    // Asks the text again, which may delete this control, so HWNDTT is checked before use.
    if (const Tool* tool = find(m_current)) {
        const std::optional<QString> text = textOf(*tool);
        if (!text || !HWNDTT)
            return;
        HWNDTT->text->setText(*text);
        HWNDTT->placeAt(HWNDTT->balloon ? m_pendingPos : m_pendingPos - QPoint(2, 20));
    }
}

// The cursor is mapped into the parent to find a tool; show still needs the control active and a
// non-empty text.
void CFCTOOLTIPSCLASS::POPUPTOOLTIP()
{
    if (!PARENTHWND)
        return;
    const QPoint global = QCursor::pos();
    if (const Tool* tool = toolAt(PARENTHWND->mapFromGlobal(global)))
        show(*tool, global);
}

void CFCTOOLTIPSCLASS::ONUPDATE(long)
{
    // Deactivating pops this tip, emitting popped if it showed, before the control is active
    // again.
    ACTIVATE(false);
    UPDATE();
    ACTIVATE(true);
}

QWidget* CFCTOOLTIPSCLASS::tooltipWindow() const { return HWNDTT; }

// Each handler runs through CallOut, so an override that deletes this control ends the call
// cleanly; other codes are ignored.
void CFCTOOLTIPSCLASS::tooltipNotify(long code)
{
    switch (code) {
    case OnPop: CallOut(this).survives([&] { ONPOP(code); }); break;
    case OnShow: CallOut(this).survives([&] { ONSHOW(code); }); break;
    case OnLinkClick: CallOut(this).survives([&] { ONLINKCLICK(code); }); break;
    case OnUpdate: CallOut(this).survives([&] { ONUPDATE(code); }); break;
    default: break;
    }
}

// A linear search by id; the pointer is only good until the list grows or shrinks.
const CFCTOOLTIPSCLASS::Tool* CFCTOOLTIPSCLASS::find(long id) const
{
    for (const Tool& t : TTQ)
        if (t.id == id)
            return &t;
    return nullptr;
}

CFCTOOLTIPSCLASS::Tool* CFCTOOLTIPSCLASS::find(long id)
{
    return const_cast<Tool*>(std::as_const(*this).find(id));
}

const CFCTOOLTIPSCLASS::Tool* CFCTOOLTIPSCLASS::toolAt(const QPoint& pos) const
{
    // A rectangle wins over the whole window; tracked tools show only when asked.
    const Tool* whole = nullptr;
    // The first rectangle holding the point, in the order of adding, wins; otherwise the first
    // whole-window tool.
    for (const Tool& t : TTQ) {
        if (t.flags & TTF_TRACK)
            continue;
        if (t.wholeWindow)
            whole = whole ? whole : &t;
        else if (t.rect.contains(pos))
            return &t;
    }
    return whole;
}

std::optional<QString> CFCTOOLTIPSCLASS::textOf(const Tool& tool) const
{
    // A tool's own text is returned even when empty; without an answerer the empty string makes
    // callers show nothing.
    if (tool.text)
        return *tool.text;
    if (!m_texts)
        return QString();
    // The program's answer may delete this control.
    const long id = tool.id;
    QString text;
    if (!CallOut(this).survives([&] { text = m_texts->needText(id); }))
        return std::nullopt;
    return text;
}

void CFCTOOLTIPSCLASS::show(const Tool& shownTool, const QPoint& globalPos, std::optional<QString> asked)
{
    if (!HWNDTT || !m_active)
        return;
    const Tool tool = shownTool; // the answer for its text may change the list of tools
    // A text the caller already asked is used as it is, so the answerer is asked once per showing.
    const std::optional<QString> text = asked ? asked : textOf(tool);
    if (!text || text->isEmpty() || !HWNDTT)
        return;
    const bool links = tool.flags & TTF_PARSELINKS;
    // Link tools get rich text with mouse-clickable links that Qt does not open; a click reaches
    // the linkActivated connection made in CREATETOOLTIP.
    HWNDTT->text->setTextFormat(links ? Qt::RichText : Qt::PlainText);
    HWNDTT->text->setOpenExternalLinks(false);
    HWNDTT->text->setTextInteractionFlags(links ? Qt::LinksAccessibleByMouse : Qt::NoTextInteraction);
    HWNDTT->text->setText(*text);
    m_current = tool.id;
    m_hasCurrent = true;
    m_pendingPos = globalPos;
    QPoint at = globalPos;
    // TTF_CENTERTIP places the tip at the bottom centre of the tool's rectangle, in parent
    // coordinates mapped to the screen, instead of at the cursor.
    if ((tool.flags & TTF_CENTERTIP) && PARENTHWND && !tool.wholeWindow)
        at = PARENTHWND->mapToGlobal(QPoint(tool.rect.center().x(), tool.rect.bottom()));
    HWNDTT->placeAt(at);
    // shown and ONSHOW go out only when the tip appears, not when a visible tip changes text or
    // place.
    const bool wasVisible = HWNDTT->isVisible();
    HWNDTT->show();
    HWNDTT->raise();
    // Autopop starts again with each show.
    if (!m_tracking)
        m_autopopTimer.start(int(GETAUTOPOPTIME()));
    if (!wasVisible) {
        if (!CallOut(this).survives([&] { emit shown(tool.id); }) || !HWNDTT)
            return;
        CallOut(this).survives([&] { notifiesItself ? ONSHOW(OnShow) : CFCTOOLTIPMANAGERCLASS::instance().ONSHOW(HWNDTT); });
    }
}

// The current tool is cleared even when nothing showed; popped and ONPOP go out only if the tip
// was visible.
void CFCTOOLTIPSCLASS::hideTip()
{
    const bool wasVisible = HWNDTT && HWNDTT->isVisible();
    if (HWNDTT)
        HWNDTT->hide();
    m_hasCurrent = false;
    if (wasVisible) {
        if (!CallOut(this).survives([&] { emit popped(); }) || !HWNDTT)
            return;
        CallOut(this).survives([&] { notifiesItself ? ONPOP(OnPop) : CFCTOOLTIPMANAGERCLASS::instance().ONPOP(HWNDTT); });
    }
}

void CFCTOOLTIPSCLASS::applyLook()
{
    if (!HWNDTT)
        return;
    HWNDTT->setLook(m_style & TTS_BALLOON, cfctip::colourOf(m_back), cfctip::colourOf(m_textColour), m_margin);
    HWNDTT->title->setText(TOOLTITLE);
    HWNDTT->title->setVisible(!TOOLTITLE.isEmpty());
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
    if (TITLEICONID == TTI_WARNING)
        pixmap = QStyle::SP_MessageBoxWarning;
    else if (TITLEICONID == TTI_ERROR)
        pixmap = QStyle::SP_MessageBoxCritical;
    // The icon shows only with a non-empty title and an icon id from TTI_INFO to TTI_ERROR; info
    // is the fallback pixmap.
    const bool icon = !TOOLTITLE.isEmpty() && TITLEICONID >= TTI_INFO && TITLEICONID <= TTI_ERROR;
    HWNDTT->icon->setPixmap(icon ? HWNDTT->style()->standardIcon(pixmap).pixmap(16, 16) : QPixmap());
    HWNDTT->icon->setVisible(icon);
    // A positive largest width wraps the text at that width; otherwise the label may grow without
    // limit.
    HWNDTT->text->setWordWrap(m_maxWidth > 0);
    HWNDTT->text->setMaximumWidth(m_maxWidth > 0 ? int(m_maxWidth) : QWIDGETSIZE_MAX);
}

bool CFCTOOLTIPSCLASS::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != PARENTHWND || !HWNDTT)
        return QObject::eventFilter(watched, event);
    // A slot of `shown` or `popped` may delete this control or the window: an event whose
    // window went is taken here, since Qt would hand it on to the window next.
    const QPointer<QObject> target(watched);
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        // Qt sends ToolTip to the parent once the pointer has rested; the tip then shows at once
        // and the wait is dropped.
        const Tool* tool = m_active ? toolAt(help->pos()) : nullptr;
        if (!tool)
            break;
        // Asked once per tip shown; an answer that deleted this control leaves the event to
        // the window, if that is still there.
        const long id = tool->id;
        const std::optional<QString> text = textOf(*tool);
        if (!target)
            return true;
        if (!text)
            return false;
        // The answer may have changed the list of tools, so the tool is found again by id.
        tool = find(id);
        if (!tool || text->isEmpty() || !HWNDTT)
            break;
        m_wait.stop();
        show(*tool, help->globalPos(), text);
        return true; // the parent's own tooltip would cover this one
    }
    case QEvent::HoverMove:
    case QEvent::MouseMove: {
        if (!m_active || m_tracking)
            break;
        QPoint pos;
        // HoverMove comes from WA_Hover; MouseMove arrives without mouse tracking only while a
        // button is held.
        if (event->type() == QEvent::HoverMove)
            pos = static_cast<QHoverEvent*>(event)->position().toPoint();
        else
            pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const Tool* tool = toolAt(pos);
        const bool visible = HWNDTT->isVisible();
        if (!tool) {
            POPTOOLTIP();
            if (!target)
                return true;
            break;
        }
        // Moving within the tool that already shows or waits leaves it alone, so the delay is not
        // started again.
        if (m_hasCurrent && m_current == tool->id && (visible || m_wait.isActive()))
            break;
        // Moving onto another tool hides the tip and waits the shorter reshow time, since the tip
        // was just showing.
        if (visible) {
            // A slot of `popped` may delete this control.
            const QPointer<CFCTOOLTIPSCLASS> alive(this);
            hideTip();
            if (!target)
                return true;
            if (!alive)
                return false;
        }
        m_current = tool->id;
        m_hasCurrent = true;
        m_pendingPos = PARENTHWND->mapToGlobal(pos);
        // With the desktop delays taken from a 700 ms wake-up, this waits 140 ms after a visible
        // tip and 700 ms otherwise.
        m_wait.start(int(visible ? GETRESHOWTIME() : GETINITIALTIME()));
        break;
    }
    case QEvent::HoverLeave:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        // A tracked tip stays through leaves, clicks and hides.
        if (!m_tracking)
            POPTOOLTIP();
        if (!target)
            return true;
        break;
    default:
        break;
    }
    return false; // the window goes on with the event (this control may be gone by now)
}
