#include "chrome/TaskPanelView.h"
#include "chrome/ScrollCodes.h"
#include "chrome/GdiClass.h"
#include "runtime/CallOut.h"
#include "runtime/FileReplace.h"
#include <QFileInfo>

#include <QAbstractButton>
#include <QPaintEvent>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <QApplication>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

using namespace ptp;

namespace {

QColor colour(COLORREF c)
{
    const unsigned long v = resolveColour((unsigned long)c);
    return QColor(pxp::redOf(v), pxp::greenOf(v), pxp::blueOf(v));
}

const QColor White(255, 255, 255);

} // namespace

TaskPanelView::TaskPanelView(POTASKPANELCLASS& panel, QWidget* parent) : QAbstractScrollArea(parent), m_panel(panel)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Every step of the bar goes through the panel's own scrolling rules.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) { scrollAction(action); });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this](int v) {
        if (!m_panelGone && v != m_panel.SCROLLPOS) {
            m_panel.SCROLLPOS = v;
            if (makeExact()) // the rows scrolled to are measured
                viewport()->update();
        }
    });
    m_exact = new QTimer(this);
    m_exact->setSingleShot(true);
    m_exact->setInterval(250);
    connect(m_exact, &QTimer::timeout, this, [this] {
        if (makeExact())
            viewport()->update();
    });
    m_panel.INIT(this);
}

TaskPanelView::~TaskPanelView()
{
    if (!m_panelGone)
        m_panel.KILL();
}

void TaskPanelView::panelGone()
{
    m_panelGone = true;
    m_exact->stop();
    m_balloon.reset();
    m_balloonTools.clear();
    m_mirrors.unwatchAll();
    // The bar is the view's own, yet anyone may listen to it, and a listener may end the view.
    if (!CallOut(this).survives([&] { verticalScrollBar()->setRange(0, 0); }))
        return;
    viewport()->update();
}

QFont TaskPanelView::headerFont() const
{
    QFont f(m_panel.FONTNAME);
    f.setPixelSize(15);
    f.setWeight(QFont::Bold);
    return f;
}

QFont TaskPanelView::taskFont(bool bold, bool hovered) const
{
    QFont f(m_panel.FONTNAME);
    f.setPixelSize(15);
    // The light weight asked for falls back to the face's regular one, as it does with Tahoma.
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setUnderline(hovered);
    return f;
}

// The window's own icons when it gave some, else the module APPNAME names (the program's own
// without one), else the name as an icon file.
QIcon TaskPanelView::icon(const QString& name, int size) const
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {};
    if (m_icons)
        if (QIcon own = m_icons->iconOf(n); !own.isNull())
            return own;
    // Painting asks again at every hover; what was found holds until the model changes.
    const auto key = std::pair(n, size);
    if (const auto it = m_found.find(key); it != m_found.end())
        return it->second;
    QIcon found;
    // A named module's icons only, else the program's; the lookup the other chrome classes use.
    const QString resource = POTASKPANELCLASS::GETICONNAME(n);
    if (const QImage image = IconRegistry::hasModule(m_panel.APPNAME)
                                 ? IconRegistry::findInModule(m_panel.APPNAME, resource, size, size)
                                 : IconRegistry::find(QString(), resource, size, size);
        !image.isNull())
        found = QIcon(QPixmap::fromImage(image));
    else if (vrt::isRegularFile(n))
        if (const QPixmap file = QIcon(n).pixmap(size, size); !file.isNull())
            found = QIcon(file);
    m_found.emplace(key, found);
    return found;
}

// ---- the model's calls ------------------------------------------------------------------------

void TaskPanelView::refresh()
{
    m_found.clear();
    if (!relayout() || m_panelGone)
        return;
    // A heading that changed (a new language) may want a wider panel.
    if (const int w = headingsWidth(); w != m_headingsWidth) {
        m_headingsWidth = w;
        updateGeometry();
    }
    viewport()->update();
}

QRect TaskPanelView::titleRect(const HEADERQ& h, const QRect& band) const
{
    const int L = band.left(), R = band.left() + band.width();
    const int left = h.ICONNAME.trimmed().isEmpty() ? L + 6 : L + 37;
    return QRect(left, band.top(), R - 25 - left, 27);
}

int TaskPanelView::headingsWidth() const
{
    // Bounded, so a heading of any length cannot push the rest of the window away.
    constexpr int Most = 640;
    const QFontMetrics fm(headerFont());
    int widest = 0;
    for (const HEADERQ& h : m_panel.headers())
        if (h.ISVISIBLE && !h.ISBOXED && !h.TITLE.isEmpty()) {
            const QRect band(m_panel.NLEFTMARGIN, 0, 1000, 30);
            const int chrome = band.width() - titleRect(h, band).width();
            widest = std::max(widest, fm.horizontalAdvance(h.TITLE) + 1 + chrome);
        }
    return widest ? std::min(int(m_panel.NLEFTMARGIN + widest + m_panel.NRIGHTMARGIN), Most) : 0;
}

QSize TaskPanelView::sizeHint() const
{
    QSize s = QAbstractScrollArea::sizeHint();
    if (const int w = headingsWidth()) {
        const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width();
        s.setWidth(std::max(s.width(), w + 2 * frameWidth() + bar));
    }
    return s;
}

QString TaskPanelView::shownTitle(const HEADERQ& h, const QRect& band) const
{
    return QFontMetrics(headerFont()).elidedText(h.TITLE, Qt::ElideRight, std::max(0, titleRect(h, band).width()));
}

void TaskPanelView::attachMimic(long control) { m_mirrors.watch(control); }
void TaskPanelView::detachMimic(long control) { m_mirrors.unwatch(control); }
void TaskPanelView::postAccepted(long control) { m_mirrors.clickLater(control); }

bool TaskPanelView::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::EnabledChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::DynamicPropertyChange:
    case QEvent::FontChange:
        if (qobject_cast<QAbstractButton*>(watched))
            QMetaObject::invokeMethod(this, &TaskPanelView::refresh, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return false;
}

void TaskPanelView::readMimics()
{
    for (const auto& [control, button] : m_mirrors.watched())
        if (button)
            m_panel.CHECKMIMICS(control, button->text(), button->property("iconName").toString(), !button->isHidden());
}

// ---- layout and scrolling ------------------------------------------------------------------------

void TaskPanelView::scrolled()
{
    // A step of the wheel or the bar moves what is shown; the layout stays as it is.
    if (m_panelGone)
        return;
    if (m_layout.estimated)
        return refresh();
    const int page = viewport()->height();
    m_panel.SCROLLPOS = m_layout.height > page ? std::clamp(m_panel.SCROLLPOS, 0, m_layout.height - page) : 0;
    // The bar is anyone's to connect to: a handler of its value may end this view.
    if (!CallOut(this).survives([&] { verticalScrollBar()->setValue(m_panel.SCROLLPOS); }) || m_panelGone)
        return;
    viewport()->update();
    if (m_balloon)
        syncBalloonTools();
}

bool TaskPanelView::makeExact() { return !m_layout.estimated || relayout(true); }

bool TaskPanelView::relayout(bool exact)
{
    if (m_panelGone || m_laying)
        return true;
    m_laying = true;
    readMimics();
    // The metrics are made once for all the lines measured.
    const QFontMetrics plain(taskFont(false, false)), bold(taskFont(true, false));
    const auto measure = [&plain, &bold](const QString& title, bool isBold, int width, bool wrap) {
        const QFontMetrics& fm = isBold ? bold : plain;
        if (!wrap || width <= 0)
            return fm.height();
        return fm.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, title).height();
    };
    // The part in view and the next page now; the rest shortly after, or when the panel
    // scrolls (a panel of a thousand tasks shows a few dozen).
    const int page = viewport()->height();
    const int until = exact || m_scrolling ? std::numeric_limits<int>::max() : m_panel.SCROLLPOS + 2 * std::max(page, 1);
    m_layout = layoutPanel(m_panel, viewport()->width(), measure, until);
    if (m_layout.estimated)
        m_exact->start();
    QScrollBar* bar = verticalScrollBar();
    if (m_layout.height > page) {
        // The content painted is the content scrolled: the bar never goes past its bottom.
        m_panel.SCROLLPOS = std::clamp(m_panel.SCROLLPOS, 0, m_layout.height - page);
        // The bar is anyone's to connect to: a handler of its value (a range that moves it
        // too) may end this view or the panel.
        const int most = m_layout.height - page;
        if (!CallOut(this).survives([&] { bar->setRange(0, most); }))
            return false;
        if (m_panelGone) {
            m_laying = false;
            return true;
        }
        bar->setPageStep(page);
        // One line is a task row: the wheel moves the desktop's wheel lines of rows a notch.
        bar->setSingleStep(lineStep());
        if (!CallOut(this).survives([&] { bar->setValue(m_panel.SCROLLPOS); }))
            return false;
    } else {
        m_panel.SCROLLPOS = 0;
        if (!CallOut(this).survives([&] { bar->setRange(0, 0); }))
            return false;
    }
    m_laying = false;
    if (!m_panelGone && m_balloon)
        syncBalloonTools();
    return true;
}

int TaskPanelView::lineStep() const
{
    // The row height of the first shown header's tasks (the icon size + 1, at least 20).
    for (const HEADERQ& h : m_panel.headers())
        if (h.ISVISIBLE)
            return std::max(h.ICONSIZES + 1, 20);
    return 20;
}

void TaskPanelView::tooltipModeChanged()
{
    // A change of mode makes the tip control anew, its tools added again.
    m_balloon.reset();
    m_balloonTools.clear();
    syncBalloonTools();
}

void TaskPanelView::syncBalloonTools()
{
    if (m_panelGone || m_panel.TOOLTIPMODE != 2) {
        m_balloon.reset();
        m_balloonTools.clear();
        return;
    }
    if (!m_balloon) {
        m_balloon = std::make_unique<CFCTOOLTIPSCLASS>();
        m_balloon->INIT(viewport());
        m_balloon->CREATETOOLTIP(CFCTOOLTIPSCLASS::TTS_ALWAYSTIP | CFCTOOLTIPSCLASS::TTS_BALLOON);
    }
    m_balloon->SETMAXTIPWIDTH(m_panel.TOOLTIPMAXWIDTH);
    // One tool per shown task with a tip, over its row in the viewport.
    std::map<std::pair<long, long>, std::pair<QRect, QString>> wanted;
    for (const HEADERQ& h : m_panel.headers())
        if (h.ISVISIBLE && h.ISEXPANDED)
            for (const TASKQ& t : h.TASKQUEUE)
                if (t.ISVISIBLE && !t.TOOLTIP.isEmpty() && !t.MOUSERECT.rect().isEmpty())
                    wanted[{h.ID, t.ID}] = {t.MOUSERECT.rect().translated(0, -m_panel.SCROLLPOS), t.TOOLTIP};
    for (auto it = m_balloonTools.begin(); it != m_balloonTools.end();) {
        if (const auto w = wanted.find(it->first); w != wanted.end()) {
            m_balloon->SETNEWTOOLRECT(it->second, w->second.first);
            if (m_balloon->GETTOOLTEXT(it->second) != w->second.second)
                m_balloon->SETTOOLTEXT(it->second, w->second.second);
            wanted.erase(w);
            ++it;
        } else {
            m_balloon->DELTOOL(it->second);
            it = m_balloonTools.erase(it);
        }
    }
    for (const auto& [key, tool] : wanted)
        if (const long id = m_balloon->ADDTOOL(tool.second, tool.first); id >= 0)
            m_balloonTools[key] = id;
}

void TaskPanelView::scrollAction(int action)
{
    if (m_panelGone)
        return;
    const int code = chrome::scrollCode(action);
    if (code < 0)
        return;
    // A panel that scrolls is measured whole: its bar keeps the size it shows.
    // The position the bar is going to is read before the measuring resets the bar.
    QScrollBar* bar = verticalScrollBar();
    const int track = bar->sliderPosition();
    m_scrolling = true;
    if (!makeExact())
        return;
    if (m_panelGone) { // a handler of the measuring's scroll bar ended the panel
        m_scrolling = false;
        return;
    }
    // The panel tells its host, which a descendant may have made end this view or the panel.
    const int step = bar->singleStep(), page = viewport()->height();
    if (!CallOut(this).survives([&] { m_panel.TAKESCROLLEVENT(code, step, page, m_layout.height, track); }))
        return;
    m_scrolling = false;
    if (m_panelGone)
        return;
    bar->setSliderPosition(std::min(m_panel.SCROLLPOS, bar->maximum()));
    if (m_balloon)
        syncBalloonTools();
}

void TaskPanelView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    relayout();
}

// ---- mouse --------------------------------------------------------------------------------------

void TaskPanelView::mouseMoveEvent(QMouseEvent* e)
{
    if (m_panelGone)
        return;
    const QPoint p = e->position().toPoint();
    // The panel's refresh goes to its host, which a descendant may have made end this view.
    bool hot = false;
    if (!CallOut(this).survives([&] { hot = m_panel.TAKEMOUSEMOVEEVENT(p.x(), p.y()); }) || m_panelGone)
        return;
    if (!m_panel.NOGRADIENT)
        viewport()->setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TaskPanelView::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_panelGone)
        return;
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    // The action may close the window, this view with it, or delete the panel.
    const QPointer<TaskPanelView> alive(this);
    const bool hit = m_panel.TAKEMOUSEBUTTONEVENT(1, p.x(), p.y());
    if (!alive || m_panelGone)
        return;
    if (!m_panel.NOGRADIENT)
        viewport()->setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TaskPanelView::leaveEvent(QEvent* e)
{
    QAbstractScrollArea::leaveEvent(e);
    if (!m_panelGone)
        m_panel.TAKELEAVEEVENT();
}

bool TaskPanelView::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip && !m_panelGone) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int x = help->pos().x(), y = help->pos().y() + m_panel.SCROLLPOS;
        if (m_panel.TOOLTIPMODE == 2) {
            // Balloons come from the tip control, which watches the viewport itself; an event
            // that reaches here found its tools not made yet.
            const bool had = bool(m_balloon);
            syncBalloonTools();
            QToolTip::hideText();
            if (!had && m_balloon)
                QCoreApplication::sendEvent(viewport(), e);
            return true;
        }
        if (m_panel.TOOLTIPMODE != 0)
            for (const HEADERQ& h : m_panel.headers())
                if (h.ISVISIBLE && h.ISEXPANDED)
                    for (const TASKQ& t : h.TASKQUEUE)
                        if (t.ISVISIBLE && !t.TOOLTIP.isEmpty() && t.MOUSERECT.contains(x, y)) {
                            QString text = t.TOOLTIP.toHtmlEscaped();
                            text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
                            // Wider tips wrap at the panel's maximum width.
                            const bool wide = fontMetrics().horizontalAdvance(t.TOOLTIP) > m_panel.TOOLTIPMAXWIDTH;
                            const QString html = wide ? QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>")
                                                            .arg(m_panel.TOOLTIPMAXWIDTH)
                                                            .arg(text)
                                                      : text;
                            QToolTip::showText(help->globalPos(), html, viewport(),
                                               t.MOUSERECT.rect().translated(0, -m_panel.SCROLLPOS));
                            return true;
                        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

// ---- painting -----------------------------------------------------------------------------------

void TaskPanelView::paintEvent(QPaintEvent* event)
{
    if (m_panelGone)
        return;
    QPainter p(viewport());
    const int W = viewport()->width(), H = viewport()->height();
    const int B = std::max(m_layout.height, H);
    p.translate(0, -m_panel.SCROLLPOS);
    const COLORGROUP& panel = m_panel.COLORSCHEMA.PANEL;
    if (m_panel.NOGRADIENT) {
        p.fillRect(QRect(0, 0, W, B), colour(panel.BACKGROUND));
    } else {
        QLinearGradient g(0, 0, 0, B);
        g.setColorAt(0, colour(panel.GRADIENTFROM));
        g.setColorAt(1, colour(panel.GRADIENTTO));
        p.fillRect(QRect(0, 0, W, B), g);
    }
    const COLORGROUP& tasks = m_panel.COLORSCHEMA.TASKS;
    for (const TaskPanelLayout::Block& b : m_layout.blocks) {
        p.fillRect(QRect(QPoint(b.left, b.top), QPoint(b.right - 2, b.bottom - 1)), colour(tasks.BACKGROUND));
        p.setPen(White);
        p.drawLine(b.left, b.top, b.left, b.bottom - 1);
        p.drawLine(b.left, b.bottom - 1, b.right - 1, b.bottom - 1);
        p.drawLine(b.right - 2, b.top, b.right - 2, b.bottom - 1);
    }
    // Only the rows in the part being painted (with the few pixels a header draws above its
    // band): a panel of a thousand tasks shows a few dozen.
    const QRect painted = event->rect().translated(0, m_panel.SCROLLPOS).adjusted(0, -8, 0, 8);
    // The rows lie top to bottom: the first one reaching the painted part is searched for.
    const auto first = std::partition_point(m_layout.rows.begin(), m_layout.rows.end(), [&](const TaskPanelLayout::Row& row) {
        return row.rect.bottom() < painted.top();
    });
    const auto& headers = m_panel.headers();
    for (auto it = first; it != m_layout.rows.end() && it->rect.top() <= painted.bottom(); ++it) {
        const TaskPanelLayout::Row& row = *it;
        const HEADERQ* h = row.headerAt < headers.size() && headers[row.headerAt].ID == row.header
                               ? &headers[row.headerAt]
                               : m_panel.header(row.header);
        if (!h)
            continue;
        if (row.task == 0) {
            drawHeader(p, *h, row.rect);
            continue;
        }
        const TASKQ* t = row.taskAt < h->TASKQUEUE.size() && h->TASKQUEUE[row.taskAt].ID == row.task
                             ? &h->TASKQUEUE[row.taskAt]
                             : m_panel.peekTask(row.header, row.task);
        if (t)
            drawTask(p, *h, *t, row);
    }
}

void TaskPanelView::drawHeader(QPainter& p, const HEADERQ& h, const QRect& band)
{
    const int L = band.left(), T = band.top(), R = band.left() + band.width();
    if (h.ISBOXED) {
        p.setPen(White);
        p.drawLine(L, T - 5, R - 1, T - 5);
        return;
    }
    const COLORGROUP& g = h.STYLE == 1 ? m_panel.COLORSCHEMA.HEADERS2 : m_panel.COLORSCHEMA.HEADERS;
    const QRectF bar(L, T, R - L - 1, 25);
    // The title bar's upper corners are rounded; the lower ones meet the task block.
    QPainterPath path;
    path.moveTo(bar.bottomLeft());
    path.lineTo(bar.left(), bar.top() + 2);
    path.quadTo(bar.topLeft(), QPointF(bar.left() + 2, bar.top()));
    path.lineTo(bar.right() - 2, bar.top());
    path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + 2));
    path.lineTo(bar.bottomRight());
    path.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (m_panel.NOGRADIENT) {
        p.fillPath(path, colour(g.BACKGROUND));
    } else {
        QLinearGradient grad(bar.topLeft(), bar.topRight());
        grad.setColorAt(0, colour(g.GRADIENTFROM));
        grad.setColorAt(1, colour(g.GRADIENTTO));
        p.fillPath(path, grad);
    }
    p.restore();
    if (!h.ISALWAYSEXPANDED)
        drawArrow(p, QRect(R - 24, T + 4, 24, 24), h);
    const QIcon headerIcon = icon(h.ICONNAME, 32);
    if (!h.ICONNAME.trimmed().isEmpty() && !headerIcon.isNull())
        headerIcon.paint(&p, QRect(L, T - 8, 32, 32));
    const QRect title = titleRect(h, band);
    p.setFont(headerFont());
    p.setPen(colour(h.ISHOVERED ? g.HOVERED : g.TEXT));
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, shownTitle(h, band));
}

void TaskPanelView::drawArrow(QPainter& p, const QRect& r, const HEADERQ& h)
{
    const QIcon art = icon(POTASKPANELCLASS::arrowIconName(h.ISEXPANDED, h.ISHOVERED, h.STYLE), 24);
    if (!art.isNull()) {
        art.paint(&p, r);
        return;
    }
    // Velmora's own arrows: a round button with a double chevron, up to fold, down to unfold.
    const COLORGROUP& g = h.STYLE == 1 ? m_panel.COLORSCHEMA.HEADERS2 : m_panel.COLORSCHEMA.HEADERS;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(r).adjusted(4, 2, -4, -6);
    p.setPen(QPen(colour(h.ISHOVERED ? g.HOVERED : g.TEXT), 1));
    p.setBrush(h.STYLE == 1 ? QColor(255, 255, 255, 200) : QColor(255, 255, 255, 60));
    p.drawEllipse(circle);
    const QPointF c = circle.center();
    const qreal tip = h.ISEXPANDED ? -1.75 : 1.75; // up to fold, down to unfold
    p.setPen(QPen(colour(h.ISHOVERED ? g.HOVERED : g.TEXT), 1.6));
    for (const qreal off : {-2.0, 2.0}) {
        const QPointF mid(c.x(), c.y() + off + tip);
        p.drawLine(QPointF(c.x() - 3.5, c.y() + off - tip), mid);
        p.drawLine(mid, QPointF(c.x() + 3.5, c.y() + off - tip));
    }
    p.restore();
}

namespace {

// Left and right of a task's title in its row: past the icon's column, clear of the edge.
std::pair<int, int> taskTextSpan(const HEADERQ& h, const TASKQ& t, const QRect& row)
{
    const int column = std::max(h.ICONSIZES + 1, 20);
    const bool iconColumn = !t.ICONNAME.trimmed().isEmpty() || t.JUSTIFICATION == 0;
    return {row.left() + (iconColumn ? column : 0) + 6, row.left() + row.width() - 11};
}

} // namespace

QString TaskPanelView::shownTaskTitle(const HEADERQ& h, const TASKQ& t, const TaskPanelLayout::Row& row) const
{
    const auto [tl, tr] = taskTextSpan(h, t, row.rect);
    const int width = std::max(0, tr - tl);
    const QFont font = taskFont(t.ISBOLD, t.ISHOVERED);
    const QFontMetrics fm(font);
    if (!row.wrapped)
        return fm.elidedText(t.TITLE, Qt::ElideRight, width);
    // Wrapped at spaces only, a word wider than the row would run past its edge.
    QTextLayout layout(t.TITLE, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << fm.elidedText(t.TITLE.mid(line.textStart(), line.textLength()).trimmed(), Qt::ElideRight, width);
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

void TaskPanelView::drawTask(QPainter& p, const HEADERQ& h, const TASKQ& t, const TaskPanelLayout::Row& row)
{
    const int L = row.rect.left(), y = row.rect.top(), R = row.rect.left() + row.rect.width(), rh = row.rect.height();
    const COLORGROUP& tasks = m_panel.COLORSCHEMA.TASKS;
    p.fillRect(QRect(QPoint(L, y), QPoint(R - 2, y + rh)), colour(tasks.BACKGROUND));
    p.setPen(White);
    p.drawLine(L, y, L, y + rh);
    p.drawLine(R - 2, y, R - 2, y + rh);
    if (!t.ICONNAME.trimmed().isEmpty()) {
        const QIcon taskIcon = icon(t.ICONNAME, h.ICONSIZES);
        if (!taskIcon.isNull())
            taskIcon.paint(&p, QRect(L + 5, y + 1, h.ICONSIZES, h.ICONSIZES));
    }
    const auto [tl, tr] = taskTextSpan(h, t, row.rect);
    const Qt::Alignment align = t.JUSTIFICATION == 2 ? Qt::AlignRight : t.JUSTIFICATION == 3 ? Qt::AlignHCenter : Qt::AlignLeft;
    p.setFont(taskFont(t.ISBOLD, t.ISHOVERED));
    p.setPen(colour(t.ISDISABLED ? tasks.DISABLED : tasks.TEXT));
    const QRect text = row.wrapped ? QRect(tl, y + 2, tr - tl, rh - 2) : QRect(tl, y, tr - tl, rh);
    p.drawText(text, int(align | Qt::AlignVCenter), shownTaskTitle(h, t, row));
}
