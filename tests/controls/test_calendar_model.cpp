// The calendar component's logic: side by side layout of overlapping events, the views' days,
// hit testing, the mouse's move and resize rules, and the widget driven by the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "controls/CalendarControl.h"
#include "controls/CalendarModel.h"

using namespace controls;

namespace {

// A subject left empty becomes "E" followed by the id, so each event has a distinct subject; the
// end is start plus the given minutes.
CalendarEvent ev(long id, const QDateTime& start, int minutes, const QString& subject = {})
{
    CalendarEvent e;
    e.id = id;
    e.start = start;
    e.end = start.addSecs(minutes * 60);
    e.subject = subject.isEmpty() ? QStringLiteral("E%1").arg(id) : subject;
    return e;
}

const QDate kMonday(2026, 3, 9);
// kMonday is Monday 9 March 2026, and at(day, h, m) is a wall time that many days later, so at(2,
// 10) is Wednesday 10:00.
QDateTime at(int day, int h, int m = 0) { return wallTime(kMonday.addDays(day), QTime(h, m)); }

} // namespace

TEST(CalendarDayLayout, OverlappingEventsShareTheWidth)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QTime, int>> events; // start, minutes
        // columns is shared by the whole connected overlapping group and is not counted per pair,
        // as "three in a chain" shows: 2 for all three, though no more than two ever overlap at
        // once.
        std::vector<std::pair<int, int>> expected; // column, columns per event (by id 1..n)
    };
    const Case cases[] = {
        {"one", {{QTime(9, 0), 60}}, {{0, 1}}},
        {"two overlapping", {{QTime(9, 0), 60}, {QTime(9, 30), 60}}, {{0, 2}, {1, 2}}},
        {"two touching do not overlap", {{QTime(9, 0), 60}, {QTime(10, 0), 60}}, {{0, 1}, {0, 1}}},
        {"three at once", {{QTime(9, 0), 60}, {QTime(9, 0), 60}, {QTime(9, 0), 60}}, {{0, 3}, {1, 3}, {2, 3}}},
        // A chain: 1 overlaps 2, 2 overlaps 3, 1 and 3 do not: the third reuses column 0.
        {"three in a chain", {{QTime(9, 0), 60}, {QTime(9, 30), 60}, {QTime(10, 0), 60}}, {{0, 2}, {1, 2}, {0, 2}}},
        {"five overlapping",
         {{QTime(8, 0), 240}, {QTime(8, 30), 60}, {QTime(9, 0), 60}, {QTime(9, 15), 30}, {QTime(9, 20), 30}},
         {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
        {"a later group starts afresh",
         {{QTime(8, 0), 60}, {QTime(8, 0), 60}, {QTime(13, 0), 30}},
         {{0, 2}, {1, 2}, {0, 1}}},
    };
    // Ids run from 1 in list order, and expected is indexed by id - 1.
    for (const Case& c : cases) {
        std::vector<CalendarEvent> events;
        long id = 1;
        for (const auto& [start, minutes] : c.events)
            events.push_back(ev(id++, wallTime(kMonday, start), minutes));
        // The pointers are taken only after events is filled, so later growth of the vector cannot
        // leave them dangling.
        std::vector<const CalendarEvent*> ptrs;
        for (const auto& e : events)
            ptrs.push_back(&e);
        const std::vector<DayPlacement> out = layoutDay(ptrs);
        ASSERT_EQ(out.size(), c.expected.size()) << c.name;
        for (const DayPlacement& p : out) {
            // No order of layoutDay's output is assumed; each placement is matched to its
            // expectation by id.
            const auto [column, columns] = c.expected[size_t(p.id - 1)];
            EXPECT_EQ(p.column, column) << c.name << " event " << p.id;
            EXPECT_EQ(p.columns, columns) << c.name << " event " << p.id;
        }
    }
}

TEST(CalendarGeometryViews, DaysOfEachViewAndTheirSteps)
{
    struct Case {
        int view;
        QDate anchor, first, last, next;
    };
    const QDate wednesday(2026, 3, 11);
    // The day view steps one day, the week views seven days from the anchor, and the month view
    // one month, from 11 March to 11 April; the month grid from 23 February to 5 April is 42 days.
    const Case cases[] = {
        {DayView, wednesday, wednesday, wednesday, wednesday.addDays(1)},
        {WorkWeekView, wednesday, kMonday, kMonday.addDays(4), wednesday.addDays(7)},
        {FullWeekView, wednesday, kMonday, kMonday.addDays(6), wednesday.addDays(7)},
        // March 2026 starts on a Sunday: the grid starts on Monday 23 February, six weeks.
        {MonthView, wednesday, QDate(2026, 2, 23), QDate(2026, 4, 5), QDate(2026, 4, 11)},
    };
    for (const Case& c : cases) {
        CalendarGeometry g;
        g.setView(c.view, c.anchor);
        EXPECT_EQ(g.firstDay(), c.first) << c.view;
        EXPECT_EQ(g.lastDay(), c.last) << c.view;
        EXPECT_EQ(g.stepped(1), c.next) << c.view;
    }
}

TEST(CalendarGeometryHits, EventsEdgesAndFreeSpace)
{
    CalendarStore store;
    store.AddEvent(ev(7, at(2, 10), 90));
    CalendarGeometry g;
    g.setView(FullWeekView, kMonday);
    // Seven days of 100 px leave 52 px of the 752 for the time column.
    g.setSize({752, 600}); // 100 px per day after the time column
    g.setFirstHour(8);
    const auto placed = g.place(store);
    ASSERT_EQ(placed.size(), 1u);
    const QRectF r = placed[0].rect;
    EXPECT_NEAR(r.top(), g.yOf(QTime(10, 0)), 0.01);
    // 90 minutes is three slot heights, so one slot is 30 minutes.
    EXPECT_NEAR(r.height(), 3 * CalendarGeometry::kSlotHeight, 0.01);

    struct Case {
        QPointF point;
        CalendarHit::Kind kind;
        long id;
        QDateTime time;
    };
    // The centre of 10:00–11:30 lies at 10:45 but hits 10:30, so a hit's time is the start of the
    // slot under the point. One pixel above the bottom gives 11:00 for the same reason. One
    // hundred pixels right is Thursday at the same time.
    const Case cases[] = {
        {r.center(), CalendarHit::Event, 7, at(2, 10, 30)},
        {QPointF(r.center().x(), r.top() + 1), CalendarHit::EventTop, 7, at(2, 10)},
        {QPointF(r.center().x(), r.bottom() - 1), CalendarHit::EventBottom, 7, at(2, 11)},
        {QPointF(r.center().x() + 100, r.center().y()), CalendarHit::FreeSpace, 0, at(3, 10, 30)},
        {QPointF(10, r.center().y()), CalendarHit::Nothing, 0, QDateTime()}, // the time column
    };
    for (const Case& c : cases) {
        const CalendarHit hit = g.hitTest(c.point, placed);
        EXPECT_EQ(hit.kind, c.kind) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(hit.eventId, c.id);
        EXPECT_EQ(hit.time, c.time);
    }
}

TEST(CalendarGeometryHits, MonthCellsListTheirEventsAndCountTheRest)
{
    CalendarStore store;
    for (int i = 1; i <= 12; ++i)
        store.AddEvent(ev(i, at(2, 8 + i % 10), 30));
    // Three days from Friday 9:00 end Monday 9:00, so the event touches four days and is placed
    // once in each day's cell.
    store.AddEvent(ev(50, at(4, 9), 3 * 24 * 60)); // over four days
    CalendarGeometry g;
    g.setView(MonthView, kMonday);
    g.setSize({700, 622}); // cells 100 px high: five lines of events
    std::map<QDate, int> more;
    const auto placed = g.place(store, &more);
    int onWednesday = 0, longOne = 0;
    for (const auto& p : placed) {
        onWednesday += p.day == kMonday.addDays(2);
        longOne += p.id == 50;
    }
    // Four events are drawn in Wednesday's cell and the other eight are counted in more,
    // accounting for all twelve.
    EXPECT_EQ(onWednesday, 4);
    EXPECT_EQ(more[kMonday.addDays(2)], 8);
    EXPECT_EQ(longOne, 4);
    // A point 20 px above the centre of Saturday's cell hits that day, with the time at the start
    // of the date.
    const CalendarHit hit = g.hitTest(g.monthCell(kMonday.addDays(5)).center() + QPointF(0, -20), placed);
    EXPECT_EQ(hit.time, wallTime(kMonday.addDays(5)));
}

// Six two-day events from Tuesday 8:00 to Thursday 8:00 overlap in the strip above the hours. The
// strip places four, and the other two are counted in more for each day they cover; Monday, which
// none touch, gets no entry at all.
TEST(CalendarGeometryHits, TheStripOfLongEventsCountsWhatItLeavesOut)
{
    CalendarStore store;
    for (int i = 1; i <= 6; ++i)
        store.AddEvent(ev(i, at(1, 8), 2 * 24 * 60)); // Tuesday to Thursday, six at once
    CalendarGeometry g;
    g.setView(FullWeekView, kMonday);
    g.setSize({752, 600});
    std::map<QDate, int> more;
    const auto placed = g.place(store, &more);
    EXPECT_EQ(placed.size(), 4u);
    EXPECT_EQ(more[kMonday.addDays(1)], 2);
    EXPECT_EQ(more[kMonday.addDays(3)], 2);
    EXPECT_EQ(more.count(kMonday), 0u);
}

TEST(CalendarDaysWithEvents, MarksEveryDayAnEventTouchesAndNoOther)
{
    CalendarStore store;
    store.AddEvent(ev(1, at(0, 23, 30), 60));      // Monday night into Tuesday
    store.AddEvent(ev(2, at(3, 0), 24 * 60));      // Thursday, ending at midnight
    CalendarEvent noEnd = ev(3, at(5, 10), 0);     // Saturday, no length: one slot
    noEnd.end = QDateTime();
    store.AddEvent(noEnd);
    CalendarEvent undated = ev(4, QDateTime(), 30); // never shown
    store.AddEvent(undated);
    // Sunday to the following Monday is nine days. Event 1 marks Monday and Tuesday. Event 2,
    // ending exactly at Friday 0:00, marks Thursday only. The event with no end marks Saturday,
    // and the undated one marks nothing.
    const std::vector<bool> days = store.daysWithEvents(kMonday.addDays(-1), kMonday.addDays(7));
    EXPECT_EQ(days, (std::vector<bool>{false, true, true, false, true, false, true, false, false}));
}

TEST(CalendarGeometryMoves, MoveKeepsTheLengthAndResizeKeepsOneSlot)
{
    CalendarEvent e = ev(1, at(0, 9), 60);
    // Moving keeps the 60 minute length, so 14:30 gives an end of 15:30.
    CalendarGeometry::moveTo(e, at(1, 14, 30));
    EXPECT_EQ(e.start, at(1, 14, 30));
    EXPECT_EQ(e.end, at(1, 15, 30));
    // An end of 14:00, before the 14:30 start, is clamped to one 30 minute slot after the start.
    CalendarGeometry::resizeEnd(e, at(1, 14));
    EXPECT_EQ(e.end, at(1, 15)); // never shorter than one slot
    CalendarGeometry::resizeEnd(e, at(1, 17));
    EXPECT_EQ(e.end, at(1, 17));
    // A start of 18:00, after the 17:00 end, is clamped to one slot before the end.
    CalendarGeometry::resizeStart(e, at(1, 18));
    EXPECT_EQ(e.start, at(1, 16, 30));
}

TEST(CalendarWallTime, LocalTimesKeepTheirClockTime)
{
    const QDateTime local(QDate(2026, 3, 29), QTime(2, 30)); // a clock change night in much of Europe
    const QDateTime wall = asWallTime(QDateTime(QDate(2026, 3, 10), QTime(9, 15)));
    EXPECT_EQ(wall.date(), QDate(2026, 3, 10));
    EXPECT_EQ(wall.time(), QTime(9, 15));
    // wallTime keeps 2:30 on a night when local clocks may skip that hour, and adding an hour to
    // 1:30 lands on 2:30, so stepping through the grid never jumps an hour.
    EXPECT_EQ(wallTime(QDate(2026, 3, 29), QTime(2, 30)).time(), QTime(2, 30)) << "no hour is missing from the grid";
    EXPECT_EQ(wallTime(QDate(2026, 3, 29), QTime(1, 30)).addSecs(3600).time(), QTime(2, 30));
    (void)local;
    CalendarStore store;
    CalendarEvent e = ev(1, QDateTime(QDate(2026, 3, 10), QTime(9, 0)), 60);
    store.AddEvent(e);
    // AddEvent stores the start as a wall time: a plain local start comes back equal to wallTime
    // of the same date and clock time.
    EXPECT_EQ(store.GetEvent(1)->start, wallTime(QDate(2026, 3, 10), QTime(9, 0)));
}

TEST(CalendarHeaders, DayAndMonthInTheLocalesOrderWithFourDigitYears)
{
    struct Case {
        QLocale locale;
        const char* dayMonth;
    };
    const Case cases[] = {{QLocale(QLocale::Croatian, QLocale::Croatia), "7. prosinca"},
                          {QLocale(QLocale::English, QLocale::UnitedStates), "December 7"},
                          {QLocale(QLocale::German, QLocale::Germany), "7. Dezember"},
                          {QLocale::c(), "7 December"}};
    const QDate day(2026, 12, 7);
    for (const Case& c : cases) {
        // dayMonthFormat puts day and month in each locale's own order, with its own punctuation
        // and no year.
        EXPECT_EQ(c.locale.toString(day, dayMonthFormat(c.locale)), QString::fromUtf8(c.dayMonth)) << c.dayMonth;
        EXPECT_TRUE(c.locale.toString(day, dayMonthYearFormat(c.locale)).contains(QStringLiteral("2026"))) << c.dayMonth;
        // No "26" guards against a two-digit year slipping into the day-and-month header.
        EXPECT_FALSE(c.locale.toString(day, dayMonthFormat(c.locale)).contains(QStringLiteral("26"))) << c.dayMonth;
    }
}

TEST(CalendarHeaders, TheMonthViewsTitleNamesTheMonthStandingAlone)
{
    const QDate december(2026, 12, 7);
    // The month title uses the standalone month name, "prosinac", where the day header uses
    // "prosinca", and keeps Croatian's trailing dot after the year.
    EXPECT_EQ(monthTitle(QLocale(QLocale::Croatian, QLocale::Croatia), december), QStringLiteral("prosinac 2026."));
    EXPECT_EQ(monthTitle(QLocale(QLocale::Croatian, QLocale::Croatia), QDate(2027, 1, 1)), QStringLiteral("siječanj 2027."));
    EXPECT_EQ(monthTitle(QLocale(QLocale::English, QLocale::UnitedStates), december), QStringLiteral("December 2026"));
    CalendarControl c;
    c.setLocale(QLocale(QLocale::Croatian, QLocale::Croatia));
    c.setViewType(MonthView);
    c.goToDate(december);
    // periodText of a control in month view gives the same title for its locale.
    EXPECT_EQ(c.periodText(), QStringLiteral("prosinac 2026."));
}

TEST(CalendarColours, WindowsRgbValuesRoundTrip)
{
    // A value holds red in its low byte: 255 is pure red, and 16744448, which is 0xFF8000, is red
    // 0, green 128, blue 255.
    EXPECT_EQ(colourFromRgbValue(255), QColor(255, 0, 0));
    EXPECT_EQ(colourFromRgbValue(16744448), QColor(0, 128, 255));
    for (long v : {0L, 8421631L, 58880L, 16777215L, 253436L})
        EXPECT_EQ(rgbValueFromColour(colourFromRgbValue(v)), v);
}

// The widget under the mouse: a drag moves an event and reports it changed, a drag of its
// lower edge resizes it, Ctrl+drag copies it as an added event, typing on a selection adds one.
TEST(CalendarControlMouse, MovesResizesCopiesAndAdds)
{
    CalendarControl c;
    c.resize(900, 700);
    c.show();
    c.setViewType(FullWeekView);
    c.goToDate(kMonday);
    c.geometry().setFirstHour(8);
    c.DataProvider().AddEvent(ev(3, at(1, 9), 60));
    // Recorder keeps each name and id the control raises, so each step can check what was reported
    // last.
    struct Recorder : CalendarEvents {
        std::vector<std::pair<QString, long>> raised;
        int calendarEvent(const QString& name, long id) override
        {
            raised.push_back({name, id});
            return 0;
        }
    } recorder;
    auto& raised = recorder.raised;
    c.setEventHandler(&recorder);
    c.Populate();
    QWidget* canvas = c.canvas();
    // The mouse steps and the day width below use the canvas's real size, which it only has once
    // the window is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    auto rectOf = [&](long id) {
        for (const auto& p : c.placed())
            if (p.id == id)
                return p.rect;
        return QRectF();
    };
    const double slot = CalendarGeometry::kSlotHeight;
    // One day column is the canvas width after the time column, divided by seven.
    const double day = (canvas->width() - CalendarGeometry::kTimeColumn) / 7;

    // Move one day on and one hour down.
    QRectF r = rectOf(3);
    QPoint from = r.center().toPoint();
    // One day to the right and two 30 minute slots down move the event from Tuesday 9:00 to
    // Wednesday 10:00, keeping its hour.
    QPoint to = from + QPoint(int(day), int(2 * slot));
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, from + QPoint(5, 5));
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.back(), std::make_pair(QStringLiteral("EventChangedEx"), 3L));
    EXPECT_EQ(c.DataProvider().GetEvent(3)->start, at(2, 10));
    EXPECT_EQ(c.DataProvider().GetEvent(3)->end, at(2, 11));

    // Stretch the lower edge by one hour.
    r = rectOf(3);
    // Pressing one pixel above the lower edge hits EventBottom, so the drag resizes instead of
    // moving; the start stays and the end goes from 11:00 to 12:00.
    from = QPoint(int(r.center().x()), int(r.bottom()) - 1);
    to = from + QPoint(0, int(2 * slot));
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, from + QPoint(0, 5));
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    EXPECT_EQ(c.DataProvider().GetEvent(3)->start, at(2, 10));
    EXPECT_EQ(c.DataProvider().GetEvent(3)->end, at(2, 12));

    // Ctrl+drag: the dragged event stays, a copy is reported added with an identifier below 1.
    raised.clear();
    r = rectOf(3);
    from = r.center().toPoint();
    to = from + QPoint(int(day), 0);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ControlModifier, from);
    QTest::mouseMove(canvas, from + QPoint(5, 0));
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ControlModifier, to);
    // The drag raises only EventAddedEx, for a copy with an id of zero or less, and no change to
    // event 3. The copy lands a day later, on Thursday at 10:00.
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].first, QStringLiteral("EventAddedEx"));
    EXPECT_LE(raised[0].second, 0);
    EXPECT_EQ(c.DataProvider().GetEvent(3)->start, at(2, 10));
    EXPECT_EQ(c.DataProvider().GetEvent(raised[0].second)->start, at(3, 10));

    // Select free time, type a subject, Enter: a new event over the selection.
    raised.clear();
    // Four and a half days past the time column is the middle of Friday, and 14:10 lies in the
    // 14:00 slot, so the click selects 14:00 to 14:30.
    const QPoint free(int(CalendarGeometry::kTimeColumn + day * 4.5), int(c.geometry().yOf(QTime(14, 10))));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, free);
    ASSERT_TRUE(c.selectionValid());
    EXPECT_EQ(c.selectionBegin(), at(4, 14));
    // Typing on the canvas opens the subject editor with the typed letter as its first character,
    // and the rest typed into the editor makes "Sastanak".
    QTest::keyClicks(canvas, QStringLiteral("S"));
    ASSERT_TRUE(c.subjectEditor());
    QTest::keyClicks(c.subjectEditor(), QStringLiteral("astanak"));
    QTest::keyClick(c.subjectEditor(), Qt::Key_Return);
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.back().first, QStringLiteral("EventAddedEx"));
    const CalendarEvent* added = c.DataProvider().GetEvent(raised.back().second);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->subject, QStringLiteral("Sastanak"));
    EXPECT_EQ(added->start, at(4, 14));
    EXPECT_EQ(added->end, at(4, 14, 30));

    // An event over several days moves in the strip above the hours by whole days.
    c.DataProvider().AddEvent(ev(9, at(0, 10), 2 * 24 * 60));
    c.Populate();
    r = rectOf(9);
    // An event over several days is placed above Monday's hour column, in the strip.
    ASSERT_LT(r.top(), c.geometry().dayColumn(kMonday).top());
    from = QPoint(int(r.left() + day / 2), int(r.center().y()));
    // The extra 3 px down do not change the time; the drag moves the event by one whole day, from
    // Monday–Wednesday 10:00 to Tuesday–Thursday 10:00.
    to = from + QPoint(int(day), 3);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, from + QPoint(5, 0));
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    EXPECT_EQ(c.DataProvider().GetEvent(9)->start, at(1, 10));
    EXPECT_EQ(c.DataProvider().GetEvent(9)->end, at(3, 10));

    // Double-click and right-click report what is under the mouse through the hit test.
    raised.clear();
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, rectOf(3).center().toPoint());
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.back().first, QStringLiteral("DblClick"));
    // After the double-click, HitTest still reports the event under the mouse.
    EXPECT_EQ(c.HitTest().eventId, 3);
}
