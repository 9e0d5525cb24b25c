/*
 * Draws a WindowPainterClass's items over a dark fill and turns button presses and releases on its
 * areas into PainterEvents posted to the target object. Mouse moves decide whether the pointer is
 * over an area; while it is, the area cursor is set and the mouse is grabbed. letGo undoes both,
 * and is called on leaving an area, on hide, on destruction, and when the cursor name is cleared.
 */
#include "shell/PainterOverlay.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include "controls/Images.h"

namespace shell {

namespace {
// Only these two buttons take part in clicks; other buttons reach QWidget alone.
constexpr Qt::MouseButtons kClickButtons = Qt::LeftButton | Qt::RightButton;
} // namespace

QEvent::Type PainterEvent::type()
{
    // Registered once on first use, so every PainterEvent carries the same type for receivers to
    // compare against.
    static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
}

PainterOverlay::PainterOverlay(WindowPainterClass& painter, QObject* target, QWidget* parent)
    : QWidget(parent), m_painter(painter), m_target(target)
{
    // Every pixel is painted here: the window need not fill the area underneath first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateMouseHandling();
}

PainterOverlay::~PainterOverlay()
{
    letGo();
}

void PainterOverlay::updateMouseHandling()
{
    // Without click areas, clicks pass through to the widgets beneath; tracking delivers moves
    // with no button held, and is needed only when an area cursor exists.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_painter.hasClickAreas());
    setMouseTracking(!m_painter.cursorName().isEmpty());
    if (m_painter.cursorName().isEmpty())
        letGo();
}

QCursor PainterOverlay::areaCursor(const QString& cursorName)
{
    const QIcon drawing = controls::imageIcon(QString(), u'~' + cursorName);
    if (!drawing.isNull()) {
        // The hotspot is the top-left corner of a 32 by 32 image; a null icon or image falls back
        // to the pointing hand.
        const QPixmap image = drawing.pixmap(32, 32);
        if (!image.isNull())
            return QCursor(image, 0, 0);
    }
    return Qt::PointingHandCursor;
}

void PainterOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // WA_OpaquePaintEvent leaves the old content in place, so the whole rect is filled before the
    // items are drawn.
    p.fillRect(rect(), palette().color(QPalette::Dark));
    m_painter.drawAll(p, rect(), logicalDpiY());
}

void PainterOverlay::mousePressEvent(QMouseEvent* event)
{
    if (kClickButtons.testFlag(event->button()))
        m_painter.press(event->position().toPoint(), (event->buttons() & ~event->button() & kClickButtons) != 0);
    QWidget::mousePressEvent(event);
}

void PainterOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (kClickButtons.testFlag(event->button())) {
        const int key = event->button() == Qt::LeftButton ? PainterEvent::MouseLeft : PainterEvent::MouseRight;
        // Each area id that release reports gets its own event, delivered later through the event
        // loop, which takes ownership of it.
        for (int id : m_painter.release(event->position().toPoint()))
            QCoreApplication::postEvent(m_target, new PainterEvent(id, key));
    }
    QWidget::mouseReleaseEvent(event);
}

void PainterOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const bool overArea = m_painter.move(event->position().toPoint());
    if (overArea && !m_holding) {
        setCursor(areaCursor(m_painter.cursorName()));
        grabMouse();
        m_holding = true;
    } else if (!overArea && m_holding) {
        letGo();
    }
    QWidget::mouseMoveEvent(event);
}

void PainterOverlay::hideEvent(QHideEvent* event)
{
    // Covered by the window it waited for: the next time it shows, areas are entered anew.
    letGo();
    QWidget::hideEvent(event);
}

void PainterOverlay::letGo()
{
    if (!m_holding)
        return;
    m_holding = false;
    unsetCursor();
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

} // namespace shell
