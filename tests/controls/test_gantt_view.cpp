#include <gtest/gtest.h>

#include "controls/GanttView.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace controls;

namespace {

struct ShownChart {
    GanttView view;
    long wbs = 0, a = 0, b = 0;
    const QDate mon{2026, 1, 5};
    ShownChart()
    {
        GanttModel& m = view.model();
        m.setNonworkingDays(65);
        wbs = m.InsertItem(0, "W");
        a = m.InsertItem(wbs, "a");
        b = m.InsertItem(wbs, "b");
        for (long h : {a, b}) {
            m.setCellValue(h, CellStart, mon);
            m.setCellValue(h, CellDuration, 2);
        }
        m.DefineSummaryBars();
        m.RenumberWbs();
        view.resize(1100, 500);
        view.show();
        view.setFirstVisibleDate(mon.addDays(-3));
        QApplication::processEvents();
    }
    GanttChartPane* chart() { return view.chart(); }
};

} // namespace

TEST(GanttView, BarsMoveAndResizeWithTheMouseAndSayWhich)
{
    ShownChart c;
    QSignalSpy events(&c.view, &GanttView::ganttEvent);
    const double day = c.chart()->dayWidth();
    const QRect r = c.chart()->barRect(c.a);
    ASSERT_FALSE(r.isNull());
    // Moved right by three days, keeping two working days.
    QTest::mousePress(c.chart(), Qt::LeftButton, {}, r.center());
    QTest::mouseMove(c.chart(), r.center() + QPoint(int(3 * day), 0));
    QTest::mouseRelease(c.chart(), Qt::LeftButton, {}, r.center() + QPoint(int(3 * day), 0));
    EXPECT_EQ(c.view.model().bar(c.a).start, c.mon.addDays(3));
    EXPECT_EQ(c.view.model().duration(c.a), 2);
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().at(0).toString(), "BarResize");
    EXPECT_EQ(events.last().at(1).toList().value(0).toLongLong(), c.a);

    // The right end of the other bar dragged two days on.
    const QRect rb = c.chart()->barRect(c.b);
    const QPoint end(rb.right(), rb.center().y());
    QTest::mousePress(c.chart(), Qt::LeftButton, {}, end);
    QTest::mouseMove(c.chart(), end + QPoint(int(2 * day), 0));
    QTest::mouseRelease(c.chart(), Qt::LeftButton, {}, end + QPoint(int(2 * day), 0));
    EXPECT_EQ(c.view.model().bar(c.b).start, c.mon);
    EXPECT_EQ(c.view.model().bar(c.b).end, c.mon.addDays(4));

    // Ctrl+Z in the rows takes the last change back.
    QTest::keyClick(c.view.tree(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(c.view.model().bar(c.b).end, c.mon.addDays(2));

    // A WBS element's bar does not move: it follows its activities.
    const QRect rw = c.chart()->barRect(c.wbs);
    const QDate before = c.view.model().bar(c.wbs).start;
    QTest::mousePress(c.chart(), Qt::LeftButton, {}, rw.center());
    QTest::mouseMove(c.chart(), rw.center() + QPoint(int(5 * day), 0));
    QTest::mouseRelease(c.chart(), Qt::LeftButton, {}, rw.center() + QPoint(int(5 * day), 0));
    EXPECT_EQ(c.view.model().bar(c.wbs).start, before);
}

TEST(GanttView, ClosedRowsLeaveTheChartAndTheRowsStayInStep)
{
    ShownChart c;
    c.view.model().AddLink(c.a, c.b);
    c.view.refresh();
    QApplication::processEvents();
    const int bTop = c.chart()->barRect(c.b).top();
    EXPECT_EQ(c.chart()->barRect(c.b).top() - c.chart()->barRect(c.a).top(),
              c.view.tree()->visualRect(c.view.tree()->model()->index(1, 0, c.view.tree()->model()->index(0, 0))).top()
                  - c.view.tree()->visualRect(c.view.tree()->model()->index(0, 0, c.view.tree()->model()->index(0, 0))).top());
    c.view.tree()->collapse(c.view.tree()->model()->index(0, 0));
    QApplication::processEvents();
    EXPECT_TRUE(c.chart()->barRect(c.b).isNull());
    EXPECT_FALSE(c.view.model().ExpandItem(c.wbs));
    c.view.tree()->expand(c.view.tree()->model()->index(0, 0));
    QApplication::processEvents();
    EXPECT_EQ(c.chart()->barRect(c.b).top(), bTop);
    const QRect ra = c.chart()->barRect(c.a), rb = c.chart()->barRect(c.b);
    EXPECT_FALSE(c.chart()->linkAt(QPoint(ra.right() + 6, (ra.center().y() + rb.center().y()) / 2)).isEmpty());
}

TEST(GanttView, TheEventProcedureMayRefuseALink)
{
    for (bool refuse : {true, false}) {
        ShownChart c;
        struct Refuser : GanttEvents {
            bool refuse = false;
            QStringList seen;
            int ganttEvent(const QString& name, QVariantList& params) override
            {
                seen << name;
                if (name == "AllowLink" && refuse)
                    params[5] = 1;
                return 1;
            }
        } events;
        events.refuse = refuse;
        QStringList& seen = events.seen;
        c.view.setEventHandler(&events);
        const QPoint from = c.chart()->barRect(c.a).center();
        const QPoint to(from.x() + 10, c.chart()->barRect(c.b).center().y());
        QTest::mousePress(c.chart(), Qt::LeftButton, {}, from);
        QTest::mouseMove(c.chart(), QPoint(from.x() + 3, (from.y() + to.y()) / 2));
        QTest::mouseMove(c.chart(), to);
        QTest::mouseRelease(c.chart(), Qt::LeftButton, {}, to);
        EXPECT_EQ(c.view.model().linkCount(), refuse ? 0 : 1) << refuse;
        EXPECT_EQ(seen.contains("AddLink"), !refuse) << seen.join(' ').toStdString();
        EXPECT_TRUE(seen.contains("AllowLink"));
    }
}

// A month's label on the scale stays inside its month, the first month on screen (only part
// of it shown) too: no label runs into the next one's.
TEST(GanttView, TheScalesLabelsStayWithinTheirMonths)
{
    ShownChart c;
    c.chart()->setMonthNames({"Siječanj", "Veljača", "Ožujak", "Travanj", "Svibanj", "Lipanj", "Srpanj", "Kolovoz",
                              "Rujan", "Listopad", "Studeni", "Prosinac"});
    for (const GanttView::Zoom zoom : {GanttView::Zoom::Month, GanttView::Zoom::Week, GanttView::Zoom::Day}) {
        c.chart()->setZoom(zoom);
        c.chart()->setFirstVisibleDate(QDate(2026, 1, 27)); // five days of January shown
        const QImage image = c.chart()->grab().toImage();
        const QColor text = c.chart()->palette().color(QPalette::ButtonText);
        const int half = c.chart()->headerHeight() / 2;
        int labels = 0;
        for (QDate month(2026, 2, 1); c.chart()->xOf(month) < image.width() - 2; month = month.addMonths(1)) {
            const int edge = c.chart()->xOf(month);
            // The two columns before a month's line are the gap that ends the label before it.
            for (int x = edge - 2; x < edge; ++x)
                for (int y = 1; y < half - 1; ++y)
                    EXPECT_NE(image.pixelColor(x, y), text) << "zoom " << int(zoom) << ", a label runs into " << month.toString().toStdString();
            ++labels;
        }
        EXPECT_GT(labels, 0);
    }
}

// The last month (and day) on screen has only the room left to the chart's edge: a shorter
// label, or none, never one cut by the edge ("Ve" of "Veljača"). A month that starts within a week ends
// its line above the weeks' numbers.
TEST(GanttView, TheLastMonthsLabelIsNotCutAndWeeksKeepTheirNumbers)
{
    ShownChart c;
    c.chart()->setMonthNames({"Siječanj", "Veljača", "Ožujak", "Travanj", "Svibanj", "Lipanj", "Srpanj", "Kolovoz",
                              "Rujan", "Listopad", "Studeni", "Prosinac"});
    const QColor text = c.chart()->palette().color(QPalette::ButtonText);
    const int half = c.chart()->headerHeight() / 2;
    const int head = c.chart()->headerHeight();
    c.chart()->setZoom(GanttView::Zoom::Day);
    for (int room : {12, 25, 40}) {
        SCOPED_TRACE(room);
        // February starts `room` pixels before the right edge.
        const int width = c.chart()->width();
        QDate first(2026, 1, 1);
        while (c.chart()->setFirstVisibleDate(first), c.chart()->xOf(QDate(2026, 2, 1)) > width - room)
            first = first.addDays(1);
        const QImage image = c.chart()->grab().toImage();
        for (int x = width - 3; x < width; ++x)
            for (int y = 1; y < head - 1; ++y)
                ASSERT_NE(image.pixelColor(x, y), text) << "a label cut at the edge, column " << x << ", row " << y;
    }
    c.chart()->setZoom(GanttView::Zoom::Week);
    c.chart()->setFirstVisibleDate(QDate(2026, 11, 20));
    const QImage image = c.chart()->grab().toImage();
    int months = 0;
    for (QDate month(2026, 12, 1); c.chart()->xOf(month) < image.width() - 2; month = month.addMonths(1)) {
        if (month.dayOfWeek() == 1)
            continue;
        const int x = c.chart()->xOf(month);
        // The month's line in the months' row, drawn over the header's background.
        const QColor line = image.pixelColor(x, half / 2);
        ASSERT_NE(line, image.pixelColor(x - 1, half / 2)) << month.toString().toStdString();
        for (int y = half + 2; y < head - 2; ++y)
            EXPECT_NE(image.pixelColor(x, y), line) << month.toString().toStdString() << " runs through the weeks at " << y;
        ++months;
    }
    EXPECT_GT(months, 1); // December and January: week 53 of 2026 lies across the two
}
