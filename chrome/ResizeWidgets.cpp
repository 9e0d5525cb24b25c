/*
 * Binds the resize arithmetic to live Qt widgets. WidgetResizeAccess answers the resizer's
 * questions about one window and its numbered controls, converting each control's rectangle
 * between the window's coordinates and its parent's. It also passes the window's resize,
 * activation and focus-in events to whichever resizer last called listen. FrameTracker keeps a
 * RESIZEFRAMECLASS told of the frame window's size and minimised state through an event filter.
 * SplitterBar turns presses, drags and releases into SPLITWINDOWCLASS calls, reducing each point
 * to the one coordinate along its orientation.
 */
#include "chrome/ResizeWidgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

namespace MH {

// ---- a window's controls ------------------------------------------------------------------

WidgetResizeAccess::WidgetResizeAccess(QWidget* window) : QObject(window), m_window(window)
{
    // The filter is the only path by which resize, activate and focus-in events reach the resizer;
    // the object is parented to the window, so it ends with it.
    window->installEventFilter(this);
}

// A second call with the same number replaces the widget; through the QPointer a deleted widget
// reads as absent.
void WidgetResizeAccess::setControl(int number, QWidget* widget) { m_controls[number] = widget; }

QWidget* WidgetResizeAccess::widget(int number) const
{
    const auto it = m_controls.find(number);
    return it == m_controls.end() ? nullptr : it->second.data();
}

QRect WidgetResizeAccess::windowRect() const { return m_window->geometry(); }

void WidgetResizeAccess::setWindowRect(const QRect& r) { m_window->setGeometry(r); }

bool WidgetResizeAccess::isMaximized() const { return m_window->isWindow() && m_window->isMaximized(); }

void WidgetResizeAccess::maximize()
{
    // A window inside the frame already takes the frame's whole client area.
    if (m_window->isWindow())
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
}

bool WidgetResizeAccess::isActive() const { return m_window->isActiveWindow(); }

bool WidgetResizeAccess::focusInside() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_window || m_window->isAncestorOf(focus));
}

std::optional<QRect> WidgetResizeAccess::control(int number) const
{
    const QWidget* w = widget(number);
    if (!w)
        return std::nullopt;
    // The widget's top-left is mapped through any parents between it and the window: a control at
    // (5,5) in a group box sitting at (10,20) reads as (15,25).
    const QRect at(w->mapTo(m_window, QPoint(0, 0)), w->size());
    // A remembered negative request is returned only while the widget still sits exactly where
    // that request, clamped to zero size, put it; once anything else places the widget, its real
    // geometry wins.
    if (const auto asked = m_asked.find(number); asked != m_asked.end()) {
        const QRect& r = asked->second;
        if (at == QRect(r.topLeft(), r.size().expandedTo(QSize(0, 0))))
            return r;
    }
    return at;
}

void WidgetResizeAccess::setControl(int number, const QRect& r)
{
    QWidget* w = widget(number);
    if (!w)
        return;
    // Negative sizes are remembered so the next control() call returns them; a request with a
    // valid size drops any earlier one.
    if (r.width() < 0 || r.height() < 0)
        m_asked[number] = r;
    else
        m_asked.erase(number);
    QWidget* parent = w->parentWidget();
    // origin is the window's top-left in the parent's coordinates, so adding it converts window
    // coordinates to the parent's: a parent at (10,20) gives (-10,-20), and a request at (15,25)
    // lands at (5,5).
    const QPoint origin = parent && parent != m_window ? parent->mapFrom(m_window, QPoint(0, 0)) : QPoint(0, 0);
    w->setGeometry(QRect(r.topLeft(), r.size().expandedTo(QSize(0, 0))).translated(origin));
}

int WidgetResizeAccess::rowCount(int number) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(widget(number));
    if (!view || !view->isVisible())
        return 0;
    // Visible rows are the viewport height divided by row 0's height, or by the font height when
    // the view gives no row hint: a 200-pixel viewport with 20-pixel rows gives 10. Hidden views
    // and widgets that are not item views count 0.
    const int row = view->sizeHintForRow(0) > 0 ? view->sizeHintForRow(0) : view->fontMetrics().height();
    return row > 0 ? view->viewport()->height() / row : 0;
}

void WidgetResizeAccess::beginBatch()
{
    // Only what this batch turned off is turned on again: updates that are off because a
    // parent has them off must stay the parent's to turn on.
    m_batchHeld = m_window->updatesEnabled();
    if (m_batchHeld)
        m_window->setUpdatesEnabled(false);
}

void WidgetResizeAccess::endBatch()
{
    if (m_batchHeld)
        m_window->setUpdatesEnabled(true);
    m_batchHeld = false;
}

void WidgetResizeAccess::setSizeLimits(int minW, int minH, int maxW, int maxH)
{
    // A negative value leaves that limit as it is.
    if (minW >= 0)
        m_window->setMinimumWidth(minW);
    if (minH >= 0)
        m_window->setMinimumHeight(minH);
    if (maxW >= 0)
        m_window->setMaximumWidth(maxW);
    if (maxH >= 0)
        m_window->setMaximumHeight(maxH);
}

void WidgetResizeAccess::beep() { QApplication::beep(); }

void WidgetResizeAccess::setFill(int number, bool shown)
{
    QWidget* w = widget(number);
    // Splitter bars keep their own fill flag and paint it themselves; any other control uses the
    // widget's background auto-fill.
    if (auto* bar = qobject_cast<SplitterBar*>(w))
        bar->setFilled(shown);
    else if (w) {
        w->setAutoFillBackground(shown);
        w->update();
    }
}

void WidgetResizeAccess::refresh(int number)
{
    if (QWidget* w = widget(number))
        w->update();
}

bool WidgetResizeAccess::eventFilter(QObject* watched, QEvent* event)
{
    // Qt must still see the resize itself, so the resizer's answer never swallows it.
    // A resizer hook that deleted the window leaves the event taken: Qt would hand it to the
    // window next.
    if (watched == m_window && m_resizer)
        switch (event->type()) {
        // Only these three events reach the resizer; the value TAKERESIZEEVENT returns is not used
        // here.
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::FocusIn: {
            const QPointer<QObject> target(watched);
            m_resizer->TAKERESIZEEVENT();
            if (!target)
                return true;
            break;
        }
        default:
            break;
        }
    return false;
}

// ---- the frame window -----------------------------------------------------------------------

FrameTracker::FrameTracker(RESIZEFRAMECLASS& frame, QWidget* frameWindow) : QObject(frameWindow), m_frame(frame)
{
    frameWindow->installEventFilter(this);
    // The frame's state is read at once, so the frame area holds the right values even before any
    // event arrives; a hidden frame's size is not measured.
    m_frame.SETMINIMIZED(frameWindow->isMinimized());
    if (frameWindow->isVisible())
        m_frame.MEASURE(frameWindow->width(), frameWindow->height());
}

bool FrameTracker::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed only on the frame window in the constructor, so the cast holds.
    auto* frame = static_cast<QWidget*>(watched);
    // A minimised frame's size is not measured, so the last real size stays.
    if (event->type() == QEvent::WindowStateChange)
        m_frame.SETMINIMIZED(frame->isMinimized());
    else if (event->type() == QEvent::Resize && !frame->isMinimized())
        m_frame.MEASURE(frame->width(), frame->height());
    return false;
}

// ---- splitter bars ----------------------------------------------------------------------------

SplitterBar::SplitterBar(Qt::Orientation o, QWidget* parent) : QWidget(parent), m_orientation(o)
{
    setCursor(o == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void SplitterBar::setBar(SPLITWINDOWCLASS* bar, QWidget* window)
{
    m_bar = bar;
    m_barLife = bar ? bar->lifeToken() : std::weak_ptr<const void>();
    m_window = window;
}

void SplitterBar::setFilled(bool on)
{
    m_filled = on;
    update();
}

void SplitterBar::mousePressEvent(QMouseEvent* e)
{
    if (!bar() || !m_window || e->button() != Qt::LeftButton)
        return;
    // The bar keeps the point it was taken by under the mouse.
    m_grab = along(e->position().toPoint());
    m_bar->TAKEMOUSEDOWN();
}

void SplitterBar::mouseMoveEvent(QMouseEvent* e)
{
    // Sends the bar's new leading edge in window coordinates: grabbed 3 pixels inside the bar,
    // with the mouse at window x 120, the bar is asked to move to 117.
    if (bar() && m_window && m_bar->dragging())
        m_bar->TAKEMOUSEMOVE(along(mapTo(m_window, e->position().toPoint())) - m_grab);
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (bar() && m_window && e->button() == Qt::LeftButton)
        m_bar->TAKEMOUSEUP();
}

// Idle, the bar shows what lies behind it; dragged, its fill colour.
void SplitterBar::paintEvent(QPaintEvent*)
{
    if (!m_filled)
        return;
    QPainter p(this);
    p.fillRect(rect(), fillColor());
}

QColor SplitterBar::fillColor() const { return m_fill.isValid() ? m_fill : palette().color(QPalette::Window); }

void SplitterBar::setFillColor(const QColor& colour)
{
    m_fill = colour;
    update();
}

} // namespace MH
