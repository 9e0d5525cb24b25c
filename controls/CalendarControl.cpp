/*
 * Shows a calendar: a caption bar with navigation, "today" and view-type buttons sits above a
 * canvas that draws a day, week or month grid of the events in a store. The geometry object
 * decides the shown days, where each event piece goes (m_placed) and how many events a day could
 * not show (m_more); relayout recomputes these and repaints, and paintView draws them on the
 * screen or on a printer. The canvas turns mouse, wheel and key input into selections and into
 * moves and resizes of events in the store. The host hears of these by named events through raise,
 * which reports whether the control survived the host's handler.
 */
#include "controls/CalendarControl.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include "runtime/Report.h"
#include <QPrinter>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "controls/OrganiserControls.h"
#include "runtime/CallOut.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/RegionalTexts.h"
#include "runtime/WindowManager.h"

namespace controls {

// The locale's long date without its weekday and year ("d. MMMM" in Croatian, "MMMM d" in
// American English), for the headers of days.
QString dayMonthFormat(const QLocale& locale)
{
    // American "dddd, MMMM d, yyyy" loses "dddd, " and then ", yyyy", leaving "MMMM d"; Croatian
    // "dddd, d. MMMM yyyy." loses "dddd, " and " yyyy.", leaving "d. MMMM".
    QString f = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*")), year(QStringLiteral("[,\\s]*y+\\.?"));
    f.remove(weekday).remove(year);
    f = f.trimmed();
    // Commas left at the end once the year has been cut are removed.
    while (f.endsWith(QLatin1Char(',')))
        f.chop(1);
    // Falls back to "d MMMM" when the cutting left no day or no month.
    return f.contains(QLatin1Char('d')) && f.contains(QLatin1Char('M')) ? f : QStringLiteral("d MMMM");
}

QString monthTitle(const QLocale& locale, const QDate& month, const QStringList& names)
{
    // "MMMM" is the form a date takes, the genitive in Croatian ("prosinca"); the year keeps
    // the mark the locale's long date gives it ("2026." in Croatian).
    const bool yearDot = locale.dateFormat(QLocale::LongFormat).contains(QRegularExpression(QStringLiteral("y+\\.")));
    // The given names are used only when there are exactly twelve and the month's entry is not
    // empty; otherwise the locale's standalone name is taken.
    const QString name = names.size() == 12 && !names[month.month() - 1].isEmpty()
                             ? names[month.month() - 1]
                             : locale.standaloneMonthName(month.month(), QLocale::LongFormat);
    // The month name, a blank and the year, with a dot after the year when the locale's long date
    // puts one there.
    return name + QLatin1Char(' ') + QString::number(month.year())
           + (yearDot ? QStringLiteral(".") : QString());
}

// The same with a four-digit year, where the locale puts it.
QString dayMonthYearFormat(const QLocale& locale)
{
    QString f = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    f.remove(weekday);
    // A two-digit year is widened: "d.M.yy" becomes "d.M.yyyy". A format that already has "yyyy"
    // is left as it is.
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f.trimmed();
}

// ---- canvas --------------------------------------------------------------------------------

class CalendarCanvas : public QWidget {
public:
    // Strong focus is needed for Delete and typing; mouse tracking brings move events without a
    // button, for the resize cursor; the opaque flag holds because paintView fills the whole area.
    explicit CalendarCanvas(CalendarControl& control) : QWidget(&control), m_c(control)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_c.paintView(p, rect());
    }
    // A new size needs a new placement of every piece, so the layout is redone, not only the
    // painting.
    void resizeEvent(QResizeEvent*) override { m_c.relayout(); }

    void mousePressEvent(QMouseEvent* e) override
    {
        setFocus();
        // HitTest reads m_lastPoint rather than taking a point, so each handler stores the
        // position before testing.
        m_c.m_lastPoint = e->position();
        // Only the left button starts a drag or a selection; other buttons just leave the point
        // for the context menu.
        if (e->button() != Qt::LeftButton)
            return;
        const CalendarHit hit = m_c.HitTest();
        m_press = e->position();
        m_dragging = false;
        m_drag = hit.kind;
        m_pressSlot = hit.time;
        // The event is selected and a copy of it is kept. The copy is the base of every drag step
        // and of the comparison at release. m_inStrip is set when a day or week view is pressed
        // above the first day column's top (the strip over the hours), and Ctrl at the press makes
        // the drag a copy.
        if (hit.kind == CalendarHit::Event || hit.kind == CalendarHit::EventTop || hit.kind == CalendarHit::EventBottom) {
            m_c.m_selectedEvent = hit.eventId;
            if (const CalendarEvent* ev = m_c.m_store.GetEvent(hit.eventId))
                m_original = *ev;
            m_inStrip = !m_c.geometry().isMonth() && e->position().y() < m_c.geometry().dayColumn(m_c.geometry().firstDay()).top();
            m_copy = e->modifiers() & Qt::ControlModifier;
        } else if (hit.kind == CalendarHit::FreeSpace) {
            m_c.m_selectedEvent = 0;
            m_c.m_selBegin = hit.time;
            m_c.m_selEnd = slotEnd(hit.time);
        }
        update();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        m_c.m_lastPoint = e->position();
        // Without the left button a move only sets the cursor: a vertical resize cursor over an
        // event's top or bottom edge.
        if (!(e->buttons() & Qt::LeftButton)) {
            const CalendarHit hit = m_c.HitTest();
            setCursor(hit.kind == CalendarHit::EventTop || hit.kind == CalendarHit::EventBottom ? Qt::SizeVerCursor : Qt::ArrowCursor);
            return;
        }
        // The pointer must go 4 pixels (Manhattan distance) before a drag starts, so a plain click
        // never moves an event.
        if (!m_dragging && (e->position() - m_press).manhattanLength() < 4)
            return;
        m_dragging = true;
        // Outside the grid slotAt gives an invalid time, and the move is ignored.
        const QDateTime slot = m_c.geometry().slotAt(e->position());
        if (!slot.isValid() || !m_pressSlot.isValid())
            return;
        if (m_drag == CalendarHit::FreeSpace) {
            // Each move works from the pressed slot, so the selection always covers it. Dragging
            // before it stores the hovered slot in m_selEnd and the pressed slot's end in
            // m_selBegin.
            m_c.m_selEnd = slot >= m_c.m_selBegin ? slotEnd(slot) : slot;
            if (slot < m_c.m_selBegin)
                m_c.m_selBegin = slotEnd(m_pressSlot);
            else
                m_c.m_selBegin = m_pressSlot;
            update();
            return;
        }
        CalendarEvent* ev = m_c.m_store.GetEvent(m_original.id);
        if (!ev || m_drag == CalendarHit::Nothing)
            return;
        CalendarEvent moved = m_original;
        // The delta runs from the pressed slot to the hovered one and is applied to the original,
        // so steps do not add up. Pressing 10:00 and hovering 11:30 gives 5400 s, and an event
        // from 9:15 moves to start at 10:45.
        qint64 delta = m_pressSlot.secsTo(slot);
        // An event in the strip over the hours moves by whole days, keeping its times.
        if (m_inStrip)
            delta = qint64(m_pressSlot.date().daysTo(slot.date())) * 24 * 3600;
        if (m_drag == CalendarHit::Event)
            CalendarGeometry::moveTo(moved, m_original.start.addSecs(delta));
        else if (m_drag == CalendarHit::EventTop)
            CalendarGeometry::resizeStart(moved, m_original.start.addSecs(delta));
        else
            CalendarGeometry::resizeEnd(moved, m_original.end.addSecs(delta));
        *ev = moved;
        m_c.relayout();
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_c.m_lastPoint = e->position();
        if (e->button() != Qt::LeftButton)
            return;
        // m_drag is cleared before anything is raised, so a later release or move sees no drag.
        const int drag = m_drag;
        m_drag = CalendarHit::Nothing;
        if (drag == CalendarHit::FreeSpace) {
            // A click or a drag on free space reports the selection in both cases.
            m_c.raise(QStringLiteral("SelectionChanged"));
            return;
        }
        CalendarEvent* ev = m_c.m_store.GetEvent(m_original.id);
        // A press that never passed the drag threshold changes nothing.
        if (!m_dragging || !ev || drag == CalendarHit::Nothing)
            return;
        m_dragging = false;
        // A drag that ended where it began raises nothing.
        if (ev->start == m_original.start && ev->end == m_original.end)
            return;
        // A copy puts the dragged event back to its old times and adds the moved state under a new
        // id.
        if (m_copy) {
            CalendarEvent copy = *ev;
            *ev = m_original;
            copy.id = m_c.m_store.newUserId();
            m_c.m_store.AddEvent(copy);
            m_c.relayout();
            // raise returns false when the control did not survive the host's handler, and then
            // nothing more of it is touched.
            if (!m_c.raise(QStringLiteral("EventAddedEx"), copy.id))
                return;
        } else if (!m_c.raise(QStringLiteral("EventChangedEx"), ev->id)) {
            return;
        }
        m_c.relayout();
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        m_c.m_lastPoint = e->position();
        // Clearing the drag makes the release that follows the double click do nothing.
        m_drag = CalendarHit::Nothing;
        m_c.raise(QStringLiteral("DblClick"));
    }

    void contextMenuEvent(QContextMenuEvent* e) override
    {
        m_c.m_lastPoint = e->pos();
        const CalendarHit hit = m_c.HitTest();
        // A right click on free space outside the current selection selects that slot first;
        // inside the selection it keeps the selection for the menu.
        if (hit.kind == CalendarHit::FreeSpace && !(m_c.selectionValid() && hit.time >= m_c.selectionBegin() && hit.time < m_c.selectionEnd())) {
            m_c.m_selBegin = hit.time;
            m_c.m_selEnd = slotEnd(hit.time);
            if (!m_c.raise(QStringLiteral("SelectionChanged")))
                return;
        }
        // The event under the pointer becomes the selected one, or none on free space.
        m_c.m_selectedEvent = hit.kind == CalendarHit::FreeSpace ? 0 : hit.eventId;
        update();
        m_c.raise(QStringLiteral("ContextMenu"));
    }

    void wheelEvent(QWheelEvent* e) override
    {
        // In the month view a wheel turn up goes back a month and down goes forward; other views
        // scroll the hours by one.
        if (m_c.geometry().isMonth()) {
            m_c.step(e->angleDelta().y() > 0 ? -1 : 1);
            return;
        }
        m_c.geometry().setFirstHour(m_c.geometry().firstHour() + (e->angleDelta().y() > 0 ? -1 : 1));
        m_c.relayout();
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        // Delete asks the host to delete the selected event (the component removes nothing).
        if (e->key() == Qt::Key_Delete && m_c.m_selectedEvent != 0) {
            m_c.raise(QStringLiteral("DeleteRequested"), m_c.m_selectedEvent);
            return;
        }
        // Typing on a selected time starts a new event with that subject.
        const QString text = e->text();
        // Typing counts only when a time is selected, no event is selected, the first character is
        // printable and neither Ctrl nor Alt is held, so that shortcuts pass through.
        if (m_c.selectionValid() && m_c.m_selectedEvent == 0 && !text.isEmpty() && text.at(0).isPrint()
            && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // With in-place creation the entry opens with the typed text. Otherwise the host reads
            // it from m_typed during NewEventTyped, and it is cleared after the call when the
            // control survived.
            if (m_c.m_inPlaceCreate)
                m_c.openSubjectEditor(text);
            else {
                m_c.m_typed = text;
                if (m_c.raise(QStringLiteral("NewEventTyped")))
                    m_c.m_typed.clear();
            }
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    QDateTime slotEnd(const QDateTime& slot) const
    {
        // One slot is a whole day in the month view and kSlotMinutes otherwise.
        return m_c.geometry().isMonth() ? slot.addDays(1) : slot.addSecs(CalendarGeometry::kSlotMinutes * 60);
    }

    CalendarControl& m_c;
    QPointF m_press;
    bool m_dragging = false;
    bool m_copy = false;
    bool m_inStrip = false;
    int m_drag = CalendarHit::Nothing;
    QDateTime m_pressSlot;
    CalendarEvent m_original;
};

// ---- control -------------------------------------------------------------------------------

CalendarControl::CalendarControl(QWidget* parent) : QWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("CalendarCaptionBar"));
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    // The bar has a fixed light-blue fill of its own, set through its palette.
    pal.setColor(QPalette::Window, QColor(0xDD, 0xE7, 0xF3));
    bar->setPalette(pal);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 3, 6, 3);
    auto tool = [bar](const QString& text) {
        auto* b = new QToolButton(bar);
        b->setText(text);
        b->setAutoRaise(true);
        return b;
    };
    // The texts are Croatian; translate replaces them through the host's function.
    m_prev = tool(QStringLiteral("◀"));
    m_next = tool(QStringLiteral("▶"));
    m_today = tool(QStringLiteral("Danas"));
    m_caption = new QLabel(bar);
    QFont f = m_caption->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    m_caption->setFont(f);
    row->addWidget(m_prev);
    row->addWidget(m_next);
    row->addWidget(m_today);
    row->addSpacing(8);
    row->addWidget(m_caption, 1);
    // Four checkable view buttons, each named "View" plus its type number, are kept in
    // m_viewButtons for their checked state and for translation.
    for (auto [type, text] : std::initializer_list<std::pair<int, const char*>>{
             {DayView, "Dan"}, {WorkWeekView, "Radni tjedan"}, {FullWeekView, "Tjedan"}, {MonthView, "Mjesec"}}) {
        QToolButton* b = tool(QString::fromUtf8(text));
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("View%1").arg(type));
        // The type is copied into the lambda, so each button switches to its own view.
        connect(b, &QToolButton::clicked, this, [this, type = type] { setViewType(type); });
        row->addWidget(b);
        m_viewButtons.push_back({type, b});
    }
    connect(m_prev, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_today, &QToolButton::clicked, this, [this] { goToDate(QDate::currentDate()); });
    box->addWidget(bar);
    m_canvas = new CalendarCanvas(*this);
    box->addWidget(m_canvas, 1);
    // The control starts with the full week around today, and the caption and buttons are set to
    // match.
    m_geometry.setView(FullWeekView, QDate::currentDate());
    updateCaption();
}

QWidget* CalendarControl::canvas() const { return m_canvas; }

void CalendarControl::Populate()
{
    // A selected event that the store no longer holds is forgotten before the new layout.
    if (m_selectedEvent != 0 && !m_store.GetEvent(m_selectedEvent))
        m_selectedEvent = 0;
    relayout();
    emit populated();
}

void CalendarControl::setViewType(int type)
{
    // A click on the checked button unchecks it; updateCaption checks it again, so choosing the
    // same view only restores the buttons.
    if (type == m_geometry.viewType()) {
        updateCaption();
        return;
    }
    // The anchor date is kept, so the new view shows the same day.
    m_geometry.setView(type, m_geometry.anchor());
    relayout();
    updateCaption();
    // ViewChanged is raised only on a real change; a change of date emits shownPeriodChanged
    // instead.
    raise(QStringLiteral("ViewChanged"));
}

void CalendarControl::goToDate(const QDate& day)
{
    if (!day.isValid())
        return;
    m_geometry.setView(m_geometry.viewType(), day);
    relayout();
    updateCaption();
    emit shownPeriodChanged();
}

// stepped gives the anchor one view-length back or forward, and goToDate moves there.
void CalendarControl::step(int direction) { goToDate(m_geometry.stepped(direction)); }

void CalendarControl::setSelection(const QDateTime& begin, const QDateTime& end)
{
    m_selBegin = asWallTime(begin);
    m_selEnd = asWallTime(end);
    m_canvas->update();
}

CalendarHit CalendarControl::HitTest() const { return m_geometry.hitTest(m_lastPoint, m_placed); }

bool CalendarControl::raise(const QString& name, long eventId)
{
    // With no host attached this is true; otherwise it is true only when the control survived the
    // handler.
    return !m_events || CallOut(this).survives([&] { m_events->calendarEvent(name, eventId); });
}

void CalendarControl::relayout()
{
    // The size is set first because the placement depends on it, and m_more is emptied for place
    // to fill.
    m_geometry.setSize(m_canvas->size());
    m_more.clear();
    m_placed = m_geometry.place(m_store, &m_more);
    m_canvas->update();
}

QString CalendarControl::periodText() const
{
    const QLocale locale = this->locale(); // the program's language, not the system's
    const QDate first = m_geometry.firstDay(), last = m_geometry.lastDay();
    switch (m_geometry.viewType()) {
    case DayView: return locale.toString(first, QLocale::LongFormat);
    // The month by the runtime's stock names, which follow a change of language at once.
    case MonthView: return monthTitle(locale, m_geometry.anchor(), vrt::regionalTexts().monthNames);
    // Weeks and work weeks show "first – last", both with a four-digit year.
    default:
        return locale.toString(first, dayMonthYearFormat(locale)) + QStringLiteral(" – ")
               + locale.toString(last, dayMonthYearFormat(locale));
    }
}

void CalendarControl::updateCaption()
{
    m_caption->setText(periodText());
    // A plain week view has no button of its own, so the full-week button shows checked for it
    // too.
    for (auto& [type, b] : m_viewButtons)
        b->setChecked(type == m_geometry.viewType() || (type == FullWeekView && m_geometry.viewType() == WeekView));
}

void CalendarControl::translate(const std::function<QString(const QString&)>& tr)
{
    // Without a function the texts stay as they are.
    if (!tr)
        return;
    m_today->setText(tr(QStringLiteral("Danas")));
    for (auto& [type, b] : m_viewButtons) {
        // The source texts match those of the constructor; at would throw for a type missing from
        // the map, but the buttons hold only these four.
        static const std::map<int, const char*> texts = {
            {DayView, "Dan"}, {WorkWeekView, "Radni tjedan"}, {FullWeekView, "Tjedan"}, {MonthView, "Mjesec"}};
        b->setText(tr(QString::fromUtf8(texts.at(type))));
    }
    updateCaption();
}

void CalendarControl::openSubjectEditor(const QString& text)
{
    // Only one entry can be open; typing while it is open adds nothing.
    if (m_editor)
        return;
    const QDateTime begin = selectionBegin();
    QRectF area;
    // In the month view the entry lies in the day's cell below its date line; otherwise it covers
    // the first selected slot in its day column.
    if (m_geometry.isMonth()) {
        const QRectF cell = m_geometry.monthCell(begin.date());
        area = QRectF(cell.left() + 2, cell.top() + CalendarGeometry::kMonthLine, cell.width() - 4, CalendarGeometry::kMonthLine + 4);
    } else {
        const QRectF column = m_geometry.dayColumn(begin.date());
        area = QRectF(column.left() + 1, m_geometry.yOf(begin.time()), column.width() - 2, CalendarGeometry::kSlotHeight + 2);
    }
    m_editor = new QLineEdit(m_canvas);
    m_editor->setObjectName(QStringLiteral("CalendarSubjectEditor"));
    m_editor->setGeometry(area.toRect());
    m_editor->setText(text);
    m_editor->show();
    m_editor->setFocus();
    // Return commits the entry and Escape is caught in eventFilter. The entry is deleted when
    // editing finishes while it no longer has focus.
    connect(m_editor, &QLineEdit::returnPressed, this, &CalendarControl::commitSubject);
    m_editor->installEventFilter(this);
    // Escape, or leaving the entry empty, adds nothing.
    connect(m_editor, &QLineEdit::editingFinished, this, [this] {
        if (m_editor && !m_editor->hasFocus())
            m_editor->deleteLater();
    });
}

bool CalendarControl::eventFilter(QObject* watched, QEvent* event)
{
    // Escape is consumed here so that it never reaches the entry.
    if (watched == m_editor && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_editor->deleteLater();
        // The pointer is cleared at once so that a new entry can open before the old one is
        // deleted.
        m_editor = nullptr;
        m_canvas->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CalendarControl::commitSubject()
{
    if (!m_editor)
        return;
    // The text is trimmed, so an entry of blanks alone adds nothing.
    const QString subject = m_editor->text().trimmed();
    QLineEdit* editor = m_editor;
    m_editor = nullptr;
    // Off the canvas before the host is told: a host that deletes the control leaves Qt's
    // handling of the entry's Return its entry.
    editor->hide();
    editor->setParent(nullptr);
    editor->deleteLater();
    m_canvas->setFocus();
    if (subject.isEmpty() || !selectionValid())
        return;
    // The new event takes the selected span; made in the month view, it is an all-day event.
    CalendarEvent e = m_store.CreateEventEx(m_store.newUserId());
    e.subject = subject;
    e.start = selectionBegin();
    e.end = selectionEnd();
    e.allDay = m_geometry.isMonth();
    m_store.AddEvent(e);
    relayout();
    // The layout is redone after the host's handler, which may have changed the store, but only if
    // the control survived.
    if (raise(QStringLiteral("EventAddedEx"), e.id))
        relayout();
}

// ---- painting ------------------------------------------------------------------------------

namespace {
QColor fillOf(const CalendarStore& store, const CalendarEvent& e)
{
    // Without a label or a valid colour the event takes a light-blue default; a label's colour is
    // lightened by 15%.
    const CalendarLabel* l = store.label(e.label);
    return l && l->colour.isValid() ? l->colour.lighter(115) : QColor(0xE3, 0xEC, 0xF8);
}

// White on dark fills, by perceived brightness (a pure blue is dark, a pure green is not).
QColor textOn(const QColor& fill)
{
    // Pure blue (0, 0, 255) weighs 0.114 × 255 ≈ 29, under 140, so it gets white text; pure green
    // weighs 0.587 × 255 ≈ 150 and gets black.
    return 0.299 * fill.red() + 0.587 * fill.green() + 0.114 * fill.blue() < 140 ? Qt::white : Qt::black;
}
} // namespace

void CalendarControl::paintView(QPainter& p, const QRectF& area)
{
    p.save();
    p.translate(area.topLeft());
    const QSizeF size = area.size();
    // Painting at a size other than the last layout's, as printing does, lays the events out again
    // for that size first.
    if (m_geometry.size() != size) {
        m_geometry.setSize(size);
        m_more.clear();
        m_placed = m_geometry.place(m_store, &m_more);
    }
    const QLocale locale = this->locale();
    const QDate today = QDate::currentDate();
    const QColor grid(0xC5, 0xD2, 0xE3), header(0xEE, 0xF2, 0xF8), select(0xBF, 0xD8, 0xF5);
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    QFont small = p.font();
    small.setPixelSize(11);
    QFont bold = small;
    bold.setBold(true);
    p.setFont(small);
    const double H = CalendarGeometry::kDayHeader;

    if (m_geometry.isMonth()) {
        // Seven equal columns; Qt's day 1 is Monday, so the weeks run Monday to Sunday.
        const double width = size.width() / 7;
        for (int d = 0; d < 7; ++d) {
            const QRectF h(width * d, 0, width, H);
            p.fillRect(h, header);
            p.setPen(Qt::black);
            p.drawText(h, Qt::AlignCenter, locale.dayName(d + 1, QLocale::LongFormat));
        }
        for (QDate day = m_geometry.firstDay(); day <= m_geometry.lastDay(); day = day.addDays(1)) {
            const QRectF cell = m_geometry.monthCell(day);
            // Days of the neighbouring months are shown in grey.
            const bool inMonth = day.month() == m_geometry.anchor().month();
            p.fillRect(cell, inMonth ? Qt::white : QColor(0xF4, 0xF4, 0xF4));
            // A day counts as selected when its midnight lies in the selection, end excluded.
            if (selectionValid() && wallTime(day) >= selectionBegin() && wallTime(day) < selectionEnd())
                p.fillRect(cell, select);
            p.setPen(grid);
            p.drawRect(cell);
            const QRectF line(cell.left() + 3, cell.top(), cell.width() - 6, CalendarGeometry::kMonthLine);
            if (day == today)
                p.fillRect(line, QColor(0xFF, 0xE0, 0x9A));
            p.setPen(inMonth ? Qt::black : Qt::gray);
            p.setFont(day == today ? bold : small);
            // The first day of a month shows its short month name: American "MMMM d" becomes "MMM
            // d".
            p.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                       day.day() == 1 ? locale.toString(day, dayMonthFormat(locale).replace(QLatin1String("MMMM"), QLatin1String("MMM"))) : QString::number(day.day()));
            p.setFont(small);
            // m_more holds how many of the day's events did not fit; the count is shown as "+n".
            if (const auto it = m_more.find(day); it != m_more.end()) {
                p.setPen(Qt::darkBlue);
                p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+%1").arg(it->second));
            }
        }
    } else {
        const QDate first = m_geometry.firstDay();
        const int days = m_geometry.dayCount();
        const QRectF firstColumn = m_geometry.dayColumn(first);
        const double top = firstColumn.top();
        for (int d = 0; d < days; ++d) {
            const QDate day = first.addDays(d);
            const QRectF column = m_geometry.dayColumn(day);
            const QRectF h(column.left(), 0, column.width(), H);
            p.fillRect(h, day == today ? QColor(0xFF, 0xE0, 0x9A) : header);
            // The band between the header and the grid's top is the strip for all-day events.
            p.fillRect(QRectF(column.left(), H, column.width(), top - H), QColor(0xF7, 0xF9, 0xFC));
            p.setPen(Qt::black);
            p.setFont(day == today ? bold : small);
            const auto more = m_more.find(day);
            // Room on the right for the count of what the strip leaves out.
            p.drawText(more == m_more.end() ? h : h.adjusted(0, 0, -28, 0), Qt::AlignCenter, locale.toString(day, QStringLiteral("ddd ") + dayMonthFormat(locale)));
            p.setFont(small);
            if (more != m_more.end()) {
                p.setPen(Qt::darkBlue);
                p.drawText(h.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("+%1").arg(more->second));
            }
            // Working hours a shade lighter than the rest of the day.
            const double y8 = m_geometry.yOf(QTime(8, 0)), y17 = m_geometry.yOf(QTime(17, 0));
            p.fillRect(QRectF(column.left(), top, column.width(), size.height() - top), QColor(0xF3, 0xF6, 0xFA));
            // Days one to five, Monday to Friday, are white from 8:00 to 17:00; Saturday and
            // Sunday stay shaded all day.
            if (day.dayOfWeek() < 6)
                p.fillRect(QRectF(column.left(), std::max(top, y8), column.width(), std::max(0.0, y17 - std::max(top, y8))), Qt::white);
            if (selectionValid()) {
                // The selection is cut to this day; when it runs past midnight the fill goes to
                // the end of the day.
                const QDateTime from = std::max(selectionBegin(), wallTime(day));
                const QDateTime to = std::min(selectionEnd(), wallTime(day.addDays(1)));
                if (from < to) {
                    const double y1 = m_geometry.yOf(from.time());
                    const double y2 = to.date() > day ? m_geometry.yOf(QTime(23, 59, 59)) : m_geometry.yOf(to.time());
                    p.fillRect(QRectF(column.left(), std::max(top, y1), column.width(), y2 - std::max(top, y1)), select);
                }
            }
        }
        // Forty-eight lines a day, one per half hour, from the first shown hour. Odd ones are
        // dotted and start right of the time column, even ones carry the hour, and drawing stops
        // below the canvas.
        for (int slot = m_geometry.firstHour() * 2; slot <= 48; ++slot) {
            const double y = top + (slot - m_geometry.firstHour() * 2) * CalendarGeometry::kSlotHeight;
            if (y > size.height())
                break;
            p.setPen(slot % 2 ? QPen(grid, 1, Qt::DotLine) : QPen(grid));
            p.drawLine(QPointF(slot % 2 ? CalendarGeometry::kTimeColumn : 0, y), QPointF(size.width(), y));
            if (slot % 2 == 0 && slot < 48) {
                p.setPen(Qt::darkGray);
                p.drawText(QRectF(0, y, CalendarGeometry::kTimeColumn - 6, CalendarGeometry::kSlotHeight), Qt::AlignRight | Qt::AlignVCenter,
                           QTime(slot / 2, 0).toString(QStringLiteral("HH:mm")));
            }
        }
        p.setPen(grid);
        for (int d = 0; d <= days; ++d) {
            // Every day column is taken to be as wide as the first.
            const double x = CalendarGeometry::kTimeColumn + firstColumn.width() * d;
            p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
        }
        p.drawLine(QPointF(0, top), QPointF(size.width(), top));
        // The hours above the first shown one are clipped away.
        p.setClipRect(QRectF(0, 0, size.width(), size.height()));
    }

    for (const CalendarGeometry::Placed& piece : m_placed) {
        const CalendarEvent* e = m_store.GetEvent(piece.id);
        if (!e)
            continue;
        QRectF r = piece.rect;
        // Month pieces and pieces no taller than a month line are drawn as a single line cut with
        // an ellipsis.
        const bool band = m_geometry.isMonth() || r.height() <= CalendarGeometry::kMonthLine;
        if (!band) {
            const double top = m_geometry.dayColumn(piece.day).top();
            // Pieces wholly above the grid's top (in hours scrolled away) are skipped, and those
            // partly above are cut at the top.
            if (r.bottom() <= top)
                continue;
            r.setTop(std::max(r.top(), top));
        }
        const QColor fill = fillOf(m_store, *e);
        QPainterPath path;
        path.addRoundedRect(r, 3, 3);
        p.fillPath(path, fill);
        // The selected event gets a black outline 2 pixels wide; others get a darker shade of
        // their fill.
        p.setPen(QPen(piece.id == m_selectedEvent ? Qt::black : fill.darker(150), piece.id == m_selectedEvent ? 2 : 1));
        p.drawPath(path);
        p.setPen(textOn(fill));
        const QRectF text = r.adjusted(4, 1, -3, -1);
        if (band) {
            QString line = e->subject;
            // In the month view a timed event shows its start time only on the day it starts.
            if (m_geometry.isMonth() && !e->allDay && e->start.date() == piece.day)
                line = e->start.time().toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + line;
            p.setFont(small);
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(line, Qt::ElideRight, int(text.width())));
        } else {
            p.setFont(bold);
            QString body = e->subject;
            p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, body);
            // The location is drawn only in pieces taller than two slots.
            if (!e->location.isEmpty() && r.height() > 2 * CalendarGeometry::kSlotHeight) {
                p.setFont(small);
                p.drawText(text.adjusted(0, CalendarGeometry::kSlotHeight * 0.8, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                           QStringLiteral("(%1)").arg(e->location));
            }
        }
    }
    p.restore();
}

bool CalendarControl::printTo(QPagedPaintDevice& device, const QString& title)
{
    // The orientation is set before the painter begins, while the page can still change.
    device.setPageOrientation(QPageLayout::Landscape);
    QPainter p;
    if (!p.begin(&device))
        return false;
    const QRectF page = p.viewport();
    // The view is drawn at the screen's size and scaled to the page, so it looks as it does
    // on screen; the title line carries the shown period.
    const QSizeF screen = m_canvas->size().width() > 200 ? QSizeF(m_canvas->size()) : QSizeF(1100, 700);
    const double titleHeight = page.height() * 0.06;
    QFont f = p.font();
    f.setPixelSize(int(titleHeight * 0.6));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               (title.isEmpty() ? QString() : title + QStringLiteral(" – ")) + periodText());
    // One scale for both axes, so the view keeps its shape: a 3000 × 2000 page with a 120-pixel
    // title and a 1100 × 700 view gives min(2.727, 2.686) = 2.686.
    const double scale = std::min(page.width() / screen.width(), (page.height() - titleHeight) / screen.height());
    p.translate(0, titleHeight);
    p.scale(scale, scale);
    const int firstHour = m_geometry.firstHour();
    // A time grid prints from the morning, whatever hour the screen is scrolled to.
    if (!m_geometry.isMonth())
        m_geometry.setFirstHour(7);
    // The empty size differs from any real one, so paintView lays the events out at the printed
    // size.
    m_geometry.setSize({}); // forces a layout at the printed size
    paintView(p, QRectF(QPointF(0, 0), screen));
    m_geometry.setFirstHour(firstHour);
    const bool ok = p.end();
    // Printing left a layout made for the page in m_placed and m_more; this rebuilds them for the
    // screen.
    relayout();
    return ok;
}

bool CalendarControl::printPreview(const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    // The preview calls the lambda with its own printer, and the view is printed onto it.
    return vrt::printPreview(printer, title, 0, [&](QPrinter& target) { return printTo(target, title); }, this);
}

void registerCalendarControl()
{
    // The factory creates the control under the given parent when kCalendarProgId is asked for.
    vrt::ComponentRegistry::instance().registerFactory(QString::fromLatin1(kCalendarProgId),
                                                       [](QWidget* p) { return new CalendarControl(p); });
}

} // namespace controls
