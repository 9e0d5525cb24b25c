/*
 * Shows a POOUTLOOKBARCLASS in a Qt widget that attaches itself as the bar's host. The bar's
 * refresh runs relayout, which keeps mirrored buttons watched, copies their state into the bar,
 * stores a layoutBar result and sizes the scroll bar; painting draws only from that stored layout.
 * Mouse, leave and scroll events go to the bar's TAKE methods, which refresh again. Once barKilled
 * sets m_barGone every handler returns early and the bar is no longer read, and a false CallOut
 * result means this widget is gone and must not be touched.
 */
#include "chrome/OutlookBarWidget.h"
#include "chrome/ScrollCodes.h"
#include "chrome/GdiClass.h"
#include "runtime/CallOut.h"

#include <QAbstractButton>
#include <QCursor>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <vector>

using namespace pob;

namespace {

QColor colour(pxp::COLORREF c) { return QColor(pxp::redOf(c), pxp::greenOf(c), pxp::blueOf(c)); }

// A line from its first point up to, not including, its last (across or down only).
void lineTo(QPainter& p, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2)
        return;
    // The end point is pulled back one pixel toward the start, so lineTo(p, 0, 0, 10, 0) covers x
    // 0 to 9, matching the edge-exclusive rects; a zero-length call draws nothing.
    p.drawLine(x1, y1, x2 - (x2 > x1) + (x2 < x1), y2 - (y2 > y1) + (y2 < y1));
}

} // namespace

OutlookBarWidget::OutlookBarWidget(POOUTLOOKBARCLASS& bar, QWidget* parent)
    : QWidget(parent), m_bar(bar), m_scroll(new QScrollBar(Qt::Vertical, this))
{
    // Tracking gives move events without a pressed button, which hover needs.
    setMouseTracking(true);
    // paintBar covers the whole widget in each border case, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scroll->hide();
    // Each slider action goes to scrollAction, which lets the bar decide the new position.
    connect(m_scroll, &QAbstractSlider::actionTriggered, this, [this](int action) { scrollAction(action); });
    // Attached last, so a refresh from the bar finds the scroll bar already built.
    m_bar.setHost(this);
}

OutlookBarWidget::~OutlookBarWidget()
{
    // The host is detached only when the bar still exists and still points here.
    if (!m_barGone && m_bar.host() == this)
        m_bar.setHost(nullptr);
}

void OutlookBarWidget::barKilled()
{
    // The bar may be going: nothing of it is read from here on.
    m_barGone = true;
    // Filters come off the buttons and the hidden scroll bar sends no more actions; the queued
    // paint draws nothing, as paintEvent returns early.
    m_mirrors.unwatchAll();
    m_scroll->hide();
    update();
}

void OutlookBarWidget::postAccepted(long control) { m_mirrors.clickLater(control); }

void OutlookBarWidget::refresh()
{
    // A false relayout means this widget is gone, so update is skipped.
    if (relayout())
        update();
}

void OutlookBarWidget::attachMimic(long control)
{
    // refresh runs only for a newly watched button, so the new task picks up its state.
    if (!m_barGone && m_mirrors.watch(control))
        refresh();
}

bool OutlookBarWidget::eventFilter(QObject* watched, QEvent* e)
{
    // Enabled changes, and dynamic property changes where relayout reads "iconName", trigger a
    // queued refresh, so it runs after the button has handled the event.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::DynamicPropertyChange)
        if (qobject_cast<QAbstractButton*>(watched))
            QMetaObject::invokeMethod(this, &OutlookBarWidget::refresh, Qt::QueuedConnection);
    // The event always goes on to the button.
    return false;
}

bool OutlookBarWidget::relayout()
{
    // A refresh raised while relayout runs, as attachMimic raises one, returns at once instead of
    // nesting; true still lets the caller update.
    if (m_laying || m_barGone)
        return true;
    m_laying = true;
    // Mirroring may run a descendant's code, which may end this widget: the controls are
    // gathered first, and nothing is touched once it went.
    std::vector<long> unwatched;
    // Controls are collected first because attachMimic can change the bar's groups during the
    // loop.
    for (const HEADERQ& h : m_bar.headers())
        for (const TASKQ& t : h.TASKQUEUE)
            if (t.MIMICBUTTON && !m_mirrors.watches(t.LEFTACTIONFEQ))
                unwatched.push_back(t.LEFTACTIONFEQ);
    for (const long control : unwatched)
        if (!CallOut(this).survives([&] { attachMimic(control); }))
            return false;
    if (m_barGone) {
        m_laying = false;
        return true;
    }
    // Buttons destroyed since watching are null and skipped; their tasks keep the state copied
    // last.
    for (const auto& [control, button] : m_mirrors.watched())
        if (button)
            m_bar.CHECKMIMICS(control, button->isEnabled(), button->property("iconName").toString());
    // Kept for painting and scrolling until the next relayout.
    m_layout = layoutBar(m_bar, size());
    if (m_layout.scroll) {
        m_bar.SCROLLACTIVE = true;
        m_scroll->setGeometry(m_layout.scrollRect);
        // The bar's own scroll bar is public: a handler of its value (a range that moves it
        // too) may end this widget or the bar.
        const int most = std::max(1, m_layout.total - m_layout.visible + 1);
        // The range starts at 1 to match SCROLLPOS; with total 10 and visible 6 it is 1..5.
        if (!CallOut(this).survives([&] { m_scroll->setRange(1, most); }))
            return false;
        if (m_barGone) {
            m_laying = false;
            return true;
        }
        // The page step matches the rows on view, the page TAKESCROLLEVENT moves by.
        m_scroll->setPageStep(std::max(1, m_layout.visible));
        if (!CallOut(this).survives([&] { m_scroll->setValue(m_bar.SCROLLPOS); }))
            return false;
        if (m_barGone) {
            m_laying = false;
            return true;
        }
        m_scroll->show();
    } else {
        m_scroll->hide();
    }
    m_laying = false;
    return true;
}

void OutlookBarWidget::scrollAction(int action)
{
    if (m_barGone)
        return;
    // Slider actions with no bar code, given as negative, are ignored.
    const int code = chrome::scrollCode(action);
    if (code < 0)
        return;
    // The bar clamps with the visible rows as page and the total rows as maximum; the slider
    // position is the target of a drag.
    m_bar.TAKESCROLLEVENT(code, std::max(1, m_layout.visible), m_layout.total, m_scroll->sliderPosition());
    // The slider is put back on the bar's clamped position.
    m_scroll->setSliderPosition(m_bar.SCROLLPOS);
}

void OutlookBarWidget::resizeEvent(QResizeEvent*)
{
    if (m_barGone)
        return;
    // The layout is redone at the new size; Qt repaints after a resize.
    m_bar.SCROLLACTIVE = false;
    relayout();
}

void OutlookBarWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (m_barGone)
        return;
    const bool hot = m_bar.TAKEMOUSEMOVEEVENT(e->position().toPoint().x(), e->position().toPoint().y());
    setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void OutlookBarWidget::mouseReleaseEvent(QMouseEvent* e)
{
    // Clicks act on release of the left button only.
    if (m_barGone || e->button() != Qt::LeftButton)
        return;
    m_bar.SCROLLACTIVE = false;
    m_bar.TAKEMOUSEBUTTONEVENT(1, e->position().toPoint().x(), e->position().toPoint().y());
}

void OutlookBarWidget::leaveEvent(QEvent*)
{
    if (m_barGone)
        return;
    setCursor(Qt::ArrowCursor);
    m_bar.TAKELEAVEEVENT();
}

// ---- painting -----------------------------------------------------------------------------------

// The module APPNAME names when there is one (its icons only), else the window's own icons
// when it gave some, else the program's.
QIcon OutlookBarWidget::iconOf(const QString& name, QSize size) const
{
    // Names with dots are looked up with underscores.
    const QString resource = POOUTLOOKBARCLASS::GETICONNAME(name);
    const auto toIcon = [](const QImage& image) { return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)); };
    // A module named by APPNAME is the only source tried, even when it lacks the icon.
    if (IconRegistry::hasModule(m_bar.APPNAME))
        return toIcon(IconRegistry::findInModule(m_bar.APPNAME, resource, size.width(), size.height()));
    if (m_icons)
        if (QIcon icon = m_icons->iconOf(resource); !icon.isNull())
            return icon;
    return toIcon(IconRegistry::find(QString(), resource, size.width(), size.height()));
}

void OutlookBarWidget::paintEvent(QPaintEvent*)
{
    if (m_barGone)
        return;
    paintBar();
    // After a scroll the rows moved under a pointer that did not: what it is over now is
    // hovered, without waiting for the mouse to move.
    if (m_bar.NEWSELECTION) {
        // Cleared before TAKEMOUSEMOVEEVENT, whose refresh queues another paint, so the check runs
        // once per scroll.
        m_bar.NEWSELECTION = false;
        const QPoint at = mapFromGlobal(QCursor::pos());
        const bool hot = m_bar.TAKEMOUSEMOVEEVENT(at.x(), at.y());
        // The cursor is set only while the pointer is inside the widget.
        if (rect().contains(at))
            setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

void OutlookBarWidget::paintBar()
{
    QPainter p(this);
    const int W = width(), H = height();
    if (m_bar.OUTERBORDER && m_bar.INNERBORDER)
        p.fillRect(rect(), colour(m_bar.CBORDERS.BACKGROUND));
    QRect inner = m_layout.inner;
    // m_layout.inner lies inside the inner border; widening it by one lets the fill reach under
    // that border's lines.
    if (m_bar.INNERBORDER)
        inner.adjust(-1, -1, 1, 1);
    // Style 1 panels run from GRADIENTTO at the top to GRADIENTFROM at the bottom.
    if (m_bar.STYLE == 1 && m_bar.USEGRADIENT) {
        QLinearGradient g(inner.topLeft(), inner.bottomLeft());
        g.setColorAt(0, colour(m_bar.CPANEL.GRADIENTTO));
        g.setColorAt(1, colour(m_bar.CPANEL.GRADIENTFROM));
        p.fillRect(inner, g);
    } else {
        p.fillRect(inner, colour(m_bar.CPANEL.BACKGROUND));
    }
    if (m_bar.OUTERBORDER) {
        p.setPen(colour(m_bar.CBORDERS.GRADIENTFROM));
        lineTo(p, 0, 0, W, 0);
        lineTo(p, 0, 0, 0, H - 1);
        p.setPen(colour(m_bar.CBORDERS.GRADIENTTO));
        lineTo(p, 0, H - 1, W, H - 1);
        lineTo(p, W - 1, 0, W - 1, H - 1);
    }
    if (m_bar.INNERBORDER) {
        const int l = inner.left(), t = inner.top(), r = inner.right() + 1, b = inner.bottom() + 1;
        p.setPen(colour(m_bar.CBORDERS.GRADIENTTO));
        lineTo(p, l, t, r, t);
        lineTo(p, l, t, l, b - 1);
        p.setPen(colour(m_bar.CBORDERS.GRADIENTFROM));
        lineTo(p, l, b - 1, r, b - 1);
        lineTo(p, r - 1, t, r - 1, b - 1);
    }
    // Rows are clipped to the area inside the borders.
    p.setClipRect(m_layout.inner);
    // The stored layout may be older than the groups: rows whose group or task went are skipped.
    for (const BarLayout::Row& row : m_layout.rows)
        if (const HEADERQ* h = m_bar.header(row.header))
            if (const TASKQ* t = m_bar.peekTask(row.header, row.task))
                drawTask(p, *h, *t, row);
    // Bands are drawn after rows, so a button covers any row under it.
    for (const BarLayout::Band& band : m_layout.bands)
        if (const HEADERQ* h = m_bar.header(band.header))
            drawHeader(p, *h, band);
}

void OutlookBarWidget::drawHeader(QPainter& p, const HEADERQ& h, const BarLayout::Band& band)
{
    const QRect b = band.rect;
    const int L = b.left(), T = b.top(), R = b.right() + 1, B = b.bottom() + 1;
    QRect title = b.adjusted(5, 0, -5, 0);
    QFont font(m_bar.FONTNAME);
    font.setPixelSize(m_bar.FONTSIZE);
    font.setBold(true);
    if (m_bar.STYLE == 1) {
        // The hovered colour set applies in style 1; other styles show hover only by a line.
        const COLORS& g = h.ISHOVERED ? m_bar.CHEADERSHOVERED : m_bar.CHEADERS;
        QLinearGradient grad(b.topLeft(), b.bottomLeft());
        grad.setColorAt(0, colour(g.GRADIENTFROM));
        grad.setColorAt(1, colour(g.GRADIENTTO));
        p.fillRect(b, grad);
        p.setPen(colour(g.BORDER));
        lineTo(p, L, T, R - 1, T);
        lineTo(p, L, T, L, B - 1);
        lineTo(p, R - 1, T, R - 1, B - 1);
        lineTo(p, L, B - 1, R, B - 1);
        if (!h.ICONNAME.isEmpty()) {
            // A 16-pixel icon, centred vertically, pushes the title 20 pixels right.
            iconOf(h.ICONNAME, QSize(16, 16)).paint(&p, QRect(L + 3, T + (B - T) / 2 - 8, 16, 16));
            title.setLeft(title.left() + 20);
        }
    } else {
        p.fillRect(b, colour(m_bar.CHEADERS.BACKGROUND));
        p.setPen(colour(m_bar.CHEADERBORDERS.GRADIENTFROM));
        lineTo(p, L, T, R, T);
        lineTo(p, L, T, L, B - 1);
        p.setPen(colour(m_bar.CHEADERBORDERS.GRADIENTTO));
        lineTo(p, L + 1, B - 2, R - 1, B - 2);
        lineTo(p, R - 2, T + 1, R - 2, B - 2);
        p.setPen(colour(m_bar.CHEADERBORDERS.BACKGROUND));
        lineTo(p, L, B - 1, R, B - 1);
        lineTo(p, R - 1, T, R - 1, B - 1);
        if (h.ISHOVERED) {
            // The hover line sits on the last pixel row when the group is open or last, else one
            // above it, clear of the line the next band shares.
            const int g = h.ISEXPANDED || band.last ? B - 1 : B - 2;
            p.setPen(colour(m_bar.CHEADERBORDERS.TEXT));
            lineTo(p, L + 1, g, R - 1, g);
            lineTo(p, R - 1, T + 1, R - 1, B - 1);
        }
    }
    p.setFont(font);
    p.setPen(colour(m_bar.CHEADERS.TEXT));
    // Titles too wide for the band are cut with a trailing ellipsis.
    const QString text = QFontMetrics(font).elidedText(h.TITLE, Qt::ElideRight, std::max(0, title.width()));
    if (m_bar.STYLE == 1 || m_bar.ALIGNWITHWIDESTHDR) {
        if (m_bar.STYLE != 1) {
            // Every title starts where the widest one, centred, would.
            int widest = 0;
            for (const HEADERQ& other : m_bar.headers())
                widest = std::max(widest, QFontMetrics(font).horizontalAdvance(other.TITLE));
            // With an inner width of 188 and a widest title of 80 the text starts at 94 - 40 = 54,
            // never left of the inner area.
            title.setLeft(std::max(m_layout.inner.left(), m_layout.inner.width() / 2 - widest / 2));
        }
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
        p.drawText(title, Qt::AlignHCenter | Qt::AlignVCenter, text);
    }
}

void OutlookBarWidget::drawTask(QPainter& p, const HEADERQ& h, const TASKQ& t, const BarLayout::Row& row)
{
    if (t.ISHOVERED) {
        // A frame without its corner pixels around the filled box.
        const QRect box = row.highlight;
        const int l = box.left(), top = box.top(), r = box.right() + 1, b = box.bottom() + 1;
        p.fillRect(box.adjusted(1, 1, -1, -1), colour(m_bar.CTASKS.BACKGROUND));
        p.setPen(colour(m_bar.CTASKS.GRADIENTFROM));
        lineTo(p, l, top + 1, l, b - 1);
        lineTo(p, l + 1, top, r - 1, top);
        lineTo(p, l + 1, b - 1, r - 1, b - 1);
        lineTo(p, r - 1, top + 1, r - 1, b - 1);
    }
    if (!t.ICONNAME.isEmpty()) {
        // The separate disabled icon is used only when the task is disabled and has one.
        const bool own = !t.ISENABLED && !t.DISABLEDICONNAME.isEmpty();
        const QIcon icon = iconOf(own ? t.DISABLEDICONNAME : t.ICONNAME, row.icon.size());
        // A disabled task without its own icon shows the normal one greyed.
        const QIcon::Mode mode = !t.ISENABLED && !own ? QIcon::Disabled : QIcon::Normal;
        p.drawPixmap(row.icon.topLeft(), icon.pixmap(row.icon.size(), mode));
    }
    QFont font(m_bar.FONTNAME);
    font.setPixelSize(13);
    font.setBold(t.ISBOLD);
    p.setFont(font);
    // Hovered wins over disabled, and disabled over normal.
    p.setPen(colour(t.ISHOVERED ? m_bar.CTASKS.HOVEREDTEXT : !t.ISENABLED ? m_bar.CTASKS.DISABLEDTEXT : m_bar.CTASKS.TEXT));
    const Qt::Alignment align = h.ALIGNMENT == 1 ? Qt::AlignLeft : Qt::AlignHCenter;
    p.drawText(row.caption, int(align | Qt::AlignVCenter),
               QFontMetrics(font).elidedText(t.TITLE, Qt::ElideRight, std::max(0, row.caption.width())));
}
