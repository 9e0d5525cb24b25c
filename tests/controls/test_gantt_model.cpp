/*
 * Exercises GanttModel and the export built by buildProjectXmlLines: working-day arithmetic under
 * a mask of days off, scheduling across link types, the rules for links, undo, outline editing and
 * numbering, the plan's own XML file, and the project XML export read back with pugixml. Small
 * helpers build the plans: task inserts a dated row, Plan builds a tree from slash paths and keeps
 * each row's handle by name, and outline flattens a tree into "name:code:level" strings so that a
 * whole tree is compared in one expectation. Every test and every table case builds its own model,
 * so no state passes from one to the next.
 */
#include <gtest/gtest.h>

#include "controls/GanttModel.h"
#include "controls/GanttProjectXml.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <functional>
#include <set>

using namespace controls;

namespace {

// Bits 1 and 64 of the mask of days off. The export calendar test shows that bit 1 turns off the
// first of the seven WeekDay entries and bit 64 the last, which leaves five working days.
constexpr int SatSun = 64 | 1;
const QDate Mon(2026, 1, 5); // a Monday

// Inserts a row under parent (0 puts it at the top level) and gives it a start and a length in
// working days; the model derives the end from these. Returns the row's handle, which every other
// model call takes.
long task(GanttModel& m, const QString& name, const QDate& start, int days, long parent = 0)
{
    const long h = m.InsertItem(parent, name);
    m.setCellValue(h, CellStart, start);
    m.setCellValue(h, CellDuration, days);
    return h;
}

// December is put in the year before, so a table can give dates on both sides of the new year with
// two numbers: D(12, 29) falls a week before D(1, 5).
QDate D(int m, int d) { return QDate(m == 12 ? 2025 : 2026, m, d); }

} // namespace

// ---- calendar and scheduling ----------------------------------------------------------------

TEST(GanttCalendar, DurationsCountWorkingDaysOnly)
{
    GanttModel m;
    m.setNonworkingDays(SatSun);
    EXPECT_TRUE(m.IsNonworkingDate(QDate(2026, 1, 10)));
    EXPECT_FALSE(m.IsNonworkingDate(Mon));
    const long a = task(m, "A", QDate(2026, 1, 8), 3); // Thu, Fri, (weekend), Mon
    // The end is the day after the last working day: Thursday 8th, Friday 9th and Monday 12th make
    // three days, so the end is Tuesday 13th.
    EXPECT_EQ(m.bar(a).end, QDate(2026, 1, 13));
    EXPECT_EQ(m.CellValue(a, CellDuration).toInt(), 3);
    // Setting the end recomputes the duration. Up to Tuesday 20th (the day after the last one),
    // the working days are the 8th, the 9th, the five days of the next week and Monday 19th, eight
    // in all.
    m.setCellValue(a, CellEnd, QDate(2026, 1, 20));
    EXPECT_EQ(m.duration(a), 8);
    // Every weekday off: days count as they come instead of never ending.
    m.setNonworkingDays(127);
    // With all seven bits set, two days from Monday end on Wednesday.
    EXPECT_EQ(m.endForDuration(Mon, 2), Mon.addDays(2));
    // 128 lies above the seven day bits, yet Monday reads as a day off under it, and adding three
    // working days again counts plain days.
    m.setNonworkingDays(128);
    EXPECT_TRUE(m.IsNonworkingDate(Mon));
    EXPECT_EQ(m.addWorkingDays(Mon, 3), Mon.addDays(3));
}

TEST(GanttSchedule, EachLinkTypeWithDelaysAndWeekends)
{
    // startPos and endPos are 0 for a bar's start and 2 for its end, on the predecessor and on the
    // successor: {2, 0} ties the predecessor's end to the successor's start, and the links test
    // shows that {0, 2} is start-to-finish. With weekends off and a delay of 2, the successor
    // starts two working days after Thursday 8th, which is Monday 12th, and its two days end on
    // Wednesday 14th.
    struct Case {
        int mask, startPos, endPos, delay;
        QDate start, end;
    };
    // The predecessor works Mon 5 to Wed 7 January; the successor first sits on 29-30 December.
    const Case cases[] = {
        {SatSun, 2, 0, 0, D(1, 8), D(1, 10)},  {SatSun, 2, 0, 2, D(1, 12), D(1, 14)}, {SatSun, 2, 0, -1, D(1, 7), D(1, 9)},
        {SatSun, 0, 0, 0, D(1, 5), D(1, 7)},   {SatSun, 0, 0, 2, D(1, 7), D(1, 9)},   {SatSun, 0, 0, -1, D(1, 2), D(1, 6)},
        {SatSun, 2, 2, 0, D(1, 6), D(1, 8)},   {SatSun, 2, 2, 2, D(1, 8), D(1, 10)},  {SatSun, 2, 2, -1, D(1, 5), D(1, 7)},
        {SatSun, 0, 2, 0, D(1, 1), D(1, 3)},   {SatSun, 0, 2, 2, D(1, 5), D(1, 7)},   {SatSun, 0, 2, -1, D(12, 31), D(1, 2)},
        {0, 2, 0, 0, D(1, 8), D(1, 10)},       {0, 2, 0, 2, D(1, 10), D(1, 12)},      {0, 2, 0, -1, D(1, 7), D(1, 9)},
        {0, 0, 0, 0, D(1, 5), D(1, 7)},        {0, 0, 0, 2, D(1, 7), D(1, 9)},        {0, 0, 0, -1, D(1, 4), D(1, 6)},
        {0, 2, 2, 0, D(1, 6), D(1, 8)},        {0, 2, 2, 2, D(1, 8), D(1, 10)},       {0, 2, 2, -1, D(1, 5), D(1, 7)},
        {0, 0, 2, 0, D(1, 3), D(1, 5)},        {0, 0, 2, 2, D(1, 5), D(1, 7)},        {0, 0, 2, -1, D(1, 2), D(1, 4)},
    };
    // For start-to-finish, the successor's end meets Monday 5th, so its two days are Thursday 1st
    // and Friday 2nd and its end is Saturday 3rd: the day after its last working day, not the next
    // working day.
    for (const Case& c : cases) {
        GanttModel m;
        m.setNonworkingDays(c.mask);
        // Under either mask the predecessor works Monday 5th to Wednesday 7th, with its end on
        // Thursday 8th.
        const long p = task(m, "P", Mon, 3);
        // The successor starts before every expected date, so each case checks that the link pulls
        // it forward.
        const long s = task(m, "S", D(12, 29), 2);
        m.AddLink(p, s, c.startPos, c.endPos, c.delay);
        const QString what = QStringLiteral("mask %1 link %2-%3 delay %4").arg(c.mask).arg(c.startPos).arg(c.endPos).arg(c.delay);
        // SchedulePDM returns a count of moved rows, or a negative value when it cannot schedule,
        // as the cycle test shows; only the sign is checked here.
        EXPECT_GE(m.SchedulePDM(p), 0) << what.toStdString();
        EXPECT_EQ(m.bar(s).start, c.start) << what.toStdString();
        EXPECT_EQ(m.bar(s).end, c.end) << what.toStdString();
        // Scheduling moves the successors of the row it starts from, never that row itself.
        EXPECT_EQ(m.bar(p).start, Mon) << "the predecessor stays";
    }
}

TEST(GanttSchedule, SuccessorsMoveOnlyForwardAndSummariesFollow)
{
    GanttModel m;
    m.setNonworkingDays(SatSun);
    const long wbs = m.InsertItem(0, "WBS");
    const long p = task(m, "P", Mon, 2, wbs);
    const long late = task(m, "late", QDate(2026, 2, 2), 1, wbs);
    m.AddLink(p, late);
    // DefineSummaryBars is called once, before any scheduling; by the end the summary's dates
    // still follow the moved rows without a second call.
    m.DefineSummaryBars();
    // late starts after the earliest date the link allows, so no row moves and the count is 0.
    EXPECT_EQ(m.SchedulePDM(p), 0);
    EXPECT_EQ(m.bar(late).start, QDate(2026, 2, 2)) << "a start later than the link needs is kept";
    m.moveBar(p, QDate(2026, 2, 5)); // Thu, Fri -> the successor goes to Monday 9th
    // Now one row moves. late's single day, Monday 9th, ends on the 10th, so the summary spans
    // from P's Thursday 5th to the 10th.
    EXPECT_EQ(m.SchedulePDM(p), 1);
    EXPECT_EQ(m.bar(late).start, QDate(2026, 2, 9));
    EXPECT_EQ(m.ItemBar(wbs), "Summary");
    EXPECT_EQ(m.bar(wbs).start, QDate(2026, 2, 5));
    EXPECT_EQ(m.bar(wbs).end, QDate(2026, 2, 10));
}

TEST(GanttSchedule, ChainOfAHundredAndACycle)
{
    GanttModel m;
    m.setNonworkingDays(SatSun);
    std::vector<long> chain;
    for (int i = 0; i < 100; ++i) {
        // All hundred rows start on the same Monday with one day each, and each link to the row
        // before pushes a row one working day later.
        chain.push_back(task(m, QString::number(i), Mon, 1));
        if (i > 0)
            m.AddLink(chain[size_t(i - 1)], chain.back());
    }
    // Every row but the first moves, so the count is 99.
    EXPECT_EQ(m.SchedulePDM(chain.front()), 99);
    // 99 working days after Monday: 19 weeks and 4 days.
    EXPECT_EQ(m.bar(chain.back()).start, Mon.addDays(19 * 7 + 4));

    // A link back to the start would close the chain: refused, and a plan that holds one
    // (read from a file) schedules nothing.
    EXPECT_FALSE(m.AllowLink(chain.back(), chain.front()));
    // Allowed, because no direct link joins the first row to the last, and this one points the
    // same way as the chain.
    EXPECT_TRUE(m.AllowLink(chain.front(), chain.back()));
    const QByteArray before = m.toXml();
    // AddLink still adds the closing link, as a plan read from a file could hold one; AllowLink is
    // the check that refuses it.
    m.AddLink(chain.back(), chain.front());
    // A start from the first row and SchedulePDM(0) both report the cycle with a negative value.
    EXPECT_LT(m.SchedulePDM(chain.front()), 0);
    EXPECT_LT(m.SchedulePDM(0), 0);
    // The closing link is the last in links(), so removing it by its key brings the plan back to
    // what toXml gave before.
    m.RemoveLink(m.links().back().key);
    EXPECT_EQ(m.toXml(), before) << "a cycle changes no date";
}

TEST(GanttLinks, RefusedForSummariesSelfAndDuplicates)
{
    GanttModel m;
    const long wbs = m.InsertItem(0, "WBS");
    const long a = task(m, "a", Mon, 1, wbs);
    const long b = task(m, "b", Mon, 1, wbs);
    m.DefineSummaryBars();
    // A summary at either end of a link is refused, and so is a row linked with itself.
    EXPECT_FALSE(m.AllowLink(a, wbs));
    EXPECT_FALSE(m.AllowLink(wbs, b));
    EXPECT_FALSE(m.AllowLink(a, a));
    EXPECT_TRUE(m.AllowLink(a, b));
    const QString key = m.AddLink(a, b);
    // Once a link from a to b exists, the same pair is refused as a duplicate.
    EXPECT_FALSE(m.AllowLink(a, b));
    // Positions 0 and 2 make a start-to-finish link, which linkType maps to GanttLinkType::SF. The
    // delay is a signed count of days.
    m.setLinkType(key, 0, 2);
    m.setLink(key, LinkDelay, -3);
    EXPECT_EQ(m.Link(key, LinkStartItem).toLongLong(), a);
    EXPECT_EQ(m.Link(key, LinkEndItem).toLongLong(), b);
    EXPECT_EQ(GanttModel::linkType(m.Link(key, LinkStartPos).toInt(), m.Link(key, LinkEndPos).toInt()), GanttLinkType::SF);
    EXPECT_EQ(m.Link(key, LinkDelay).toInt(), -3);
    // Removing b also drops every link that names it.
    m.RemoveItem(b);
    EXPECT_EQ(m.linkCount(), 0) << "a removed row takes its links";
}

TEST(GanttUndo, StepsBackAndForward)
{
    GanttModel m;
    const long a = task(m, "a", Mon, 2);
    m.setCellValue(a, CellName, "renamed");
    m.moveBar(a, Mon.addDays(7));
    // Undo takes back only the move, which was the last step; the rename stays.
    EXPECT_TRUE(m.Undo());
    EXPECT_EQ(m.bar(a).start, Mon);
    EXPECT_EQ(m.cellText(a, CellName), "renamed");
    EXPECT_TRUE(m.Redo());
    EXPECT_EQ(m.bar(a).start, Mon.addDays(7));
    // Between beginChange and endChange the two edits form one undo step, so one Undo restores
    // both the name and the duration.
    m.beginChange();
    m.setCellValue(a, CellName, "x");
    m.setCellValue(a, CellDuration, 5);
    m.endChange();
    EXPECT_TRUE(m.Undo()) << "one change, one step";
    EXPECT_EQ(m.cellText(a, CellName), "renamed");
    EXPECT_EQ(m.duration(a), 2);
}

// ---- outline --------------------------------------------------------------------------------

namespace {

// Rows in tree order as "name:code:level".
QStringList outline(const GanttModel& m)
{
    QStringList out;
    for (long h : m.treeOrder())
        out << m.cellText(h, CellName) + ':' + m.cellText(h, CellWbs) + ':' + m.cellText(h, CellLevel);
    return out;
}

// Rows are keyed by the last segment of their path, so names in a plan must be unique. A parent
// must come before its children, because h.at throws for a name it lacks.
struct Plan {
    GanttModel m;
    std::map<QString, long> h;
    // "A", "A/A1" ...: each row under the row named before its last slash.
    explicit Plan(std::initializer_list<const char*> rows)
    {
        for (const char* r : rows) {
            const QString path = QString::fromUtf8(r);
            const QString name = path.section('/', -1);
            const long parent = path.contains('/') ? h.at(path.section('/', -2, -2)) : 0;
            h[name] = task(m, name, Mon, 1, parent);
        }
        // Summaries and codes are set once all rows exist, so each test starts from a numbered
        // tree with its summary bars.
        m.DefineSummaryBars();
        m.RenumberWbs();
    }
    // Clears the selection first, so each call sets the whole selection in the order given.
    void select(std::initializer_list<const char*> names)
    {
        m.UnselectAll();
        for (const char* n : names)
            m.SelectItem(h.at(QString::fromUtf8(n)));
    }
};

} // namespace

// "A2/A2a" puts A2a under A2, which gives it the code 1.2.1 at level 2.
TEST(GanttOutline, RenumberingGivesRowsCodesAndLevels)
{
    Plan p{"A", "A/A1", "A/A2", "A2/A2a", "B"};
    EXPECT_EQ(outline(p.m), QStringList({"A:1:", "A1:1.1:1", "A2:1.2:1", "A2a:1.2.1:2", "B:2:"}));
    QStringList rows;
    for (long h : p.m.treeOrder())
        rows << p.m.cellText(h, CellRow);
    // CellRow numbers the rows from 1 in tree order.
    EXPECT_EQ(rows, QStringList({"1", "2", "3", "4", "5"}));
    // Eight more children under A make ten in all. The last one gets "1.10", because each level
    // counts as a number and not as text.
    for (int i = 3; i <= 10; ++i)
        task(p.m, QStringLiteral("A%1").arg(i), Mon, 1, p.h["A"]);
    p.m.RenumberWbs();
    EXPECT_EQ(p.m.cellText(p.m.children(p.h["A"]).back(), CellWbs), "1.10");

    // Renumbering a plan with no rows leaves it empty and does not fail.
    GanttModel empty;
    empty.RenumberWbs();
    EXPECT_EQ(empty.ItemCount(), 0);
}

TEST(GanttOutline, NextWbsCode)
{
    // Only the last segment goes up, counted as a number: "9" becomes "10" and "1.99" becomes
    // "1.100". The segments before it are kept at any depth.
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.9", "1.2.10"}, {"3", "4"}, {"9", "10"}, {"1.99", "1.100"}, {"10.1", "10.2"}, {"1.2.3.4.5.6.7.8.9.10.11", "1.2.3.4.5.6.7.8.9.10.12"}};
    for (auto [in, out] : cases)
        EXPECT_EQ(NextWbsCode(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(GanttOutline, IndentOutdentAndMoveAtTheEdges)
{
    struct Case {
        const char* what;
        std::function<void(Plan&)> act;
        QStringList after;
    };
    // A has A1 and A2, A2a sits under A2, and B, C and D are top-level rows.
    const std::initializer_list<const char*> rows = {"A", "A/A1", "A/A2", "A2/A2a", "B", "C", "D"};
    const Case cases[] = {
        {"indent of the top row alone changes nothing", [](Plan& p) { p.select({"A"}); p.m.IndentSelection(); },
         {"A:1:", "A1:1.1:1", "A2:1.2:1", "A2a:1.2.1:2", "B:2:", "C:3:", "D:4:"}},
        {"two rows apart go under the row above the first, whatever its level",
         [](Plan& p) { p.select({"B", "D"}); p.m.IndentSelection(); },
         {"A:1:", "A1:1.1:1", "A2:1.2:1", "A2a:1.2.1:2", "B:1.2.1.1:3", "D:1.2.1.2:3", "C:2:"}},
        {"a row already under the chosen parent keeps its place", [](Plan& p) { p.select({"C", "A1"}); p.m.IndentSelection(); },
         {"A:1:", "A1:1.1:1", "A2:1.2:1", "A2a:1.2.1:2", "C:1.3:1", "B:2:", "D:3:"}},
        {"outdent of a root stays", [](Plan& p) { p.select({"B"}); p.m.OutdentSelection(); },
         {"A:1:", "A1:1.1:1", "A2:1.2:1", "A2a:1.2.1:2", "B:2:", "C:3:", "D:4:"}},
        {"outdent of a child of a root lands right after its parent", [](Plan& p) { p.select({"A1"}); p.m.OutdentSelection(); },
         {"A:1:", "A2:1.1:1", "A2a:1.1.1:2", "A1:2:", "B:3:", "C:4:", "D:5:"}},
        {"outdent of a deeper row goes under the grandparent", [](Plan& p) { p.select({"A2a"}); p.m.OutdentSelection(); },
         {"A:1:", "A1:1.1:1", "A2:1.2:1", "A2a:1.3:1", "B:2:", "C:3:", "D:4:"}},
        {"outdent of siblings keeps their order", [](Plan& p) { p.select({"A2", "A1"}); p.m.OutdentSelection(); },
         {"A:1:", "A1:2:", "A2:3:", "A2a:3.1:1", "B:4:", "C:5:", "D:6:"}},
        {"move up of a first child does nothing", [](Plan& p) { p.select({"A1"}); p.m.MoveFocusUp(); },
         {"A:1:", "A1:1.1:1", "A2:1.2:1", "A2a:1.2.1:2", "B:2:", "C:3:", "D:4:"}},
        {"move down of a last child does nothing", [](Plan& p) { p.select({"A2"}); p.m.MoveFocusDown(); },
         {"A:1:", "A1:1.1:1", "A2:1.2:1", "A2a:1.2.1:2", "B:2:", "C:3:", "D:4:"}},
        {"move up swaps with the previous sibling", [](Plan& p) { p.select({"A2"}); p.m.MoveFocusUp(); },
         {"A:1:", "A2:1.1:1", "A2a:1.1.1:2", "A1:1.2:1", "B:2:", "C:3:", "D:4:"}},
        {"move down of a root with its children", [](Plan& p) { p.select({"A"}); p.m.MoveFocusDown(); },
         {"B:1:", "A:2:", "A1:2.1:1", "A2:2.2:1", "A2a:2.2.1:2", "C:3:", "D:4:"}},
        {"with several selected a move unselects the first and moves the focused",
         [](Plan& p) { p.select({"C", "D"}); p.m.MoveFocusUp(); },
         {"A:1:", "A1:1.1:1", "A2:1.2:1", "A2a:1.2.1:2", "B:2:", "D:3:", "C:4:"}},
        {"a parent in the selection never goes under itself",
         [](Plan& p) { p.select({"A", "A1", "B"}); p.m.IndentSelection(); },
         {"A:1:", "A1:1.1:1", "A2:1.2:1", "A2a:1.2.1:2", "B:1.3:1", "C:2:", "D:3:"}},
    };
    // Each case gets a fresh Plan, so no case's edits reach the next one.
    for (const Case& c : cases) {
        Plan p(rows);
        c.act(p);
        EXPECT_EQ(outline(p.m), c.after) << c.what;
    }
}

TEST(GanttOutline, SummaryBarsFollowChildren)
{
    Plan p{"A", "A/A1", "B"};
    const QString key = p.m.AddLink(p.h["A1"], p.h["B"]);
    ASSERT_FALSE(key.isEmpty());
    p.select({"B"});
    p.m.IndentSelection(); // "B" under "A1": "A1" becomes a WBS element and loses its link
    EXPECT_EQ(p.m.ItemBar(p.h["A1"]), "Summary");
    // A1 became a summary, so the A1 to B link, which a summary may not hold, is gone.
    EXPECT_EQ(p.m.linkCount(), 0);
    p.select({"B"});
    // Outdenting takes B from under A1 to A, its grandparent. That leaves A1 without children, so
    // A1 turns back into a task while A stays a summary.
    p.m.OutdentSelection();
    EXPECT_EQ(p.m.ItemBar(p.h["A1"]), "Task") << "a former WBS element without children";
    EXPECT_EQ(p.m.ItemBar(p.h["A"]), "Summary");
    p.m.moveBar(p.h["B"], Mon.addDays(30));
    // The summaries are recomputed after the move, so A must end with B, which is now its latest
    // child.
    p.m.DefineSummaryBars();
    EXPECT_EQ(p.m.bar(p.h["A"]).end, p.m.bar(p.h["B"]).end);
}

// ---- files ----------------------------------------------------------------------------------

TEST(GanttFile, SaveThenOpenKeepsEveryField)
{
    QTemporaryDir dir;
    // The names carry XML's special characters and a non-ASCII letter, so the save must escape and
    // encode them and the load must give them back.
    Plan p{"A & <B>", "A & <B>/x\"y", "A & <B>/Ž", "Ž/deep", "C"};
    // A collapsed row checks that the expand state is saved. Ž is third in tree order, which is
    // why treeOrder()[2] is read back below.
    p.m.setExpandItem(p.h["Ž"], false);
    // Two links with different positions and a negative and a positive delay.
    p.m.AddLink(p.h["x\"y"], p.h["deep"], 0, 2, -4);
    p.m.AddLink(p.h["deep"], p.h["C"], 2, 2, 7);
    const QString path = dir.filePath("plan.xml");
    ASSERT_TRUE(p.m.save(path));
    GanttModel back;
    ASSERT_TRUE(back.load(path));
    // Equal toXml output means every saved field came back.
    EXPECT_EQ(back.toXml(), p.m.toXml());
    EXPECT_EQ(outline(back), outline(p.m));
    EXPECT_FALSE(back.ExpandItem(back.treeOrder()[2]));
    ASSERT_EQ(back.linkCount(), 2);
    EXPECT_EQ(back.links()[0].delay, -4);
    EXPECT_EQ(back.links()[0].startPos, 0);
    EXPECT_EQ(back.links()[1].endPos, 2);
    // A plan that has just been loaded is not marked as modified.
    EXPECT_FALSE(back.isModified());

    // A file that is not a plan leaves the plan shown as it was.
    for (const char* bad : {"<VelmoraPlan><Item", "<other/>", "", "\x01\x02"}) {
        // Each bad content overwrites the same file: a plan cut short, a wrong root element, an
        // empty file, and raw control bytes.
        QFile f(dir.filePath("bad.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad);
        f.close();
        EXPECT_FALSE(back.load(f.fileName())) << bad;
        // back still matches p.m: a failed load leaves the model it was called on unchanged.
        EXPECT_EQ(back.toXml(), p.m.toXml());
    }
    // Links to rows that are not there, and a row's end before its start, are not taken.
    ASSERT_TRUE(back.fromXml(R"(<VelmoraPlan><Item id="1" name="a" start="2026-01-05" end="2026-01-01"/>)"
                             R"(<Link from="1" to="9"/><Link from="1" to="1"/></VelmoraPlan>)"));
    // fromXml still succeeds, but both links are dropped: one names a row id the document lacks,
    // and the other joins row 1 with itself.
    EXPECT_EQ(back.linkCount(), 0);
    // An end earlier than the start is not taken; the row's end reads as its start, Monday 5th.
    EXPECT_EQ(back.bar(back.ItemByIndex(0)).end, Mon);
    // A tree deeper than any plan is refused before its codes grow without bound.
    QByteArray deep = "<VelmoraPlan>";
    // 5000 Item elements, each nested in the one before.
    for (int i = 0; i < 5000; ++i)
        deep += "<Item name=\"x\">";
    deep += QByteArray("</Item>").repeated(5000) + "</VelmoraPlan>";
    EXPECT_FALSE(back.fromXml(deep));
    // The refused document leaves the one-row plan from the last successful fromXml.
    EXPECT_EQ(back.ItemCount(), 1);
    // A failed save keeps the file there was.
    EXPECT_FALSE(p.m.save(dir.filePath("missing/plan.xml")));
    GanttModel again;
    EXPECT_TRUE(again.load(path));
}

// As deep as a plan file may be, a plan saves and opens again; one level more is refused at the
// save with the reason, so no saved plan is one that cannot be opened.
TEST(GanttFile, OneBoundOfLevelsForTheSaveAndTheOpen)
{
    QTemporaryDir dir;
    GanttModel m;
    long parent = 0;
    // MaxLevels rows, each under the one before, make a plan exactly as deep as the bound.
    for (int level = 0; level < GanttModel::MaxLevels; ++level)
        parent = m.InsertItem(parent, QStringLiteral("r%1").arg(level));
    const QString path = dir.filePath("deep.xml");
    ASSERT_TRUE(m.save(path));
    GanttModel back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.ItemCount(), GanttModel::MaxLevels);

    // One more row makes the tree one level deeper than the bound.
    m.InsertItem(parent, QStringLiteral("one too deep"));
    // The saved file's bytes are read before the refused save, to show that the refusal leaves
    // them as they were.
    const QByteArray kept = [&] { QFile f(path); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }();
    QString why;
    // The second argument of save receives the reason, which names the bound.
    EXPECT_FALSE(m.save(path, &why));
    EXPECT_EQ(why, QStringLiteral("Plan ima više od %1 razina.").arg(GanttModel::MaxLevels));
    // Without a pointer for the reason, the save still fails and creates no file.
    EXPECT_FALSE(m.save(dir.filePath("new.xml")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("new.xml")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kept);
    // The same plan written by another program is refused at the open with the same reason.
    QFile raw(dir.filePath("raw.xml"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    // toXml still writes the tree that is too deep; the bound is enforced by save and load.
    raw.write(m.toXml());
    raw.close();
    why.clear();
    // load refuses the file with the same text that save gives.
    EXPECT_FALSE(back.load(raw.fileName(), &why));
    EXPECT_EQ(why, QStringLiteral("Plan ima više od %1 razina.").arg(GanttModel::MaxLevels));
}

// ---- MS Project export ----------------------------------------------------------------------

namespace {

// Joins the export's lines with CRLF, ends the last line too, and encodes the result as UTF-8,
// giving the bytes a file would hold.
QByteArray joined(const QStringList& lines) { return lines.join("\r\n").toUtf8() + "\r\n"; }

} // namespace

// The chart keeps a bar's end as the day after it; the file gives the day the work ends.
TEST(GanttExport, EveryFinishIsTheCloseOfTheLastWorkingDay)
{
    GanttModel m;
    m.setNonworkingDays(SatSun);
    task(m, "one day", Mon, 1);
    task(m, "over the weekend", QDate(2026, 1, 8), 3); // Thu, Fri, (weekend), Mon
    task(m, "to a Friday", QDate(2026, 1, 14), 3);      // Wed, Thu, Fri
    m.RenumberWbs();
    // The export takes the model, the creation date and its own mask of days off, which here
    // matches the model's mask.
    const QByteArray xml = joined(buildProjectXmlLines(m, QDate(2026, 3, 1), SatSun));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node project = doc.child("Project");
    const struct {
        const char* start;
        const char* finish;
        const char* duration;
    } wanted[] = {
        {"2026-01-05T08:00:00", "2026-01-05T17:00:00", "PT8H0M0S"},
        {"2026-01-08T08:00:00", "2026-01-12T17:00:00", "PT24H0M0S"},
        {"2026-01-14T08:00:00", "2026-01-16T17:00:00", "PT24H0M0S"},
    };
    // wanted holds one entry per task in row order: Start is 08:00 on the first day, Finish is
    // 17:00 on the last working day, and Duration counts eight hours per working day. The bar
    // whose end is Tuesday 13th finishes on Monday 12th, and its three days give 24 hours.
    size_t i = 0;
    for (const pugi::xml_node t : project.child("Tasks").children("Task")) {
        // The loop fails on an extra task, and the check after it fails when a task is missing.
        ASSERT_LT(i, std::size(wanted));
        SCOPED_TRACE(t.child_value("Name"));
        EXPECT_STREQ(t.child_value("Start"), wanted[i].start);
        EXPECT_STREQ(t.child_value("Finish"), wanted[i].finish);
        EXPECT_STREQ(t.child_value("EarlyFinish"), wanted[i].finish);
        EXPECT_STREQ(t.child_value("Duration"), wanted[i].duration);
        ++i;
    }
    EXPECT_EQ(i, std::size(wanted));
    // The project and its one assignment finish with the latest task, the one ending on Friday
    // 16th.
    EXPECT_STREQ(project.child_value("FinishDate"), "2026-01-16T17:00:00");
    EXPECT_STREQ(project.child("Assignments").child("Assignment").child_value("Finish"), "2026-01-16T17:00:00");
}

TEST(GanttExport, TasksLinksAndLagReadBack)
{
    Plan p{"A & B <x>", "A & B <x>/A1", "A & B <x>/A2", "B"};
    p.m.AddLink(p.h["A1"], p.h["A2"], 2, 0, 2);  // FS + 2 days from row 3? row 2: "A1"
    p.m.AddLink(p.h["A1"], p.h["B"], 2, 2, -1);  // FF, negative delay
    // \x07 is a control character that XML 1.0 does not allow; the export below must give the name
    // as "bellok".
    p.m.setCellValue(p.h["A1"], CellName, QString("bell\x07") + "ok");
    // With no argument, SchedulePDM schedules the whole plan, so A2 and B take their links' dates
    // before the export.
    p.m.SchedulePDM();
    p.m.RenumberWbs();
    const QStringList lines = buildProjectXmlLines(p.m, QDate(2026, 3, 1), SatSun);
    // Every line starts in the first column.
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(' ')) << "no indentation";

    pugi::xml_document doc;
    const QByteArray xml = joined(lines);
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    pugi::xml_node project = doc.child("Project");
    EXPECT_STREQ(project.attribute("xmlns").value(), kProjectNamespace);
    EXPECT_STREQ(project.child_value("CreationDate"), "2026-03-01T00:00:00");
    EXPECT_STREQ(project.child_value("StartDate"), "2026-01-05T08:00:00");
    // 2400 is five working days of 8 hours of 60 minutes each under SatSun, and 20 is five days
    // times four weeks.
    EXPECT_STREQ(project.child_value("MinutesPerWeek"), "2400");
    EXPECT_STREQ(project.child_value("DaysPerMonth"), "20");

    std::vector<pugi::xml_node> tasks;
    for (auto t : project.child("Tasks").children("Task"))
        tasks.push_back(t);
    ASSERT_EQ(tasks.size(), 4u);
    const char* names[] = {"A & B <x>", "bellok", "A2", "B"};
    const char* wbs[] = {"1", "1.1", "1.2", "2"};
    const char* levels[] = {"1", "2", "2", "1"};
    for (size_t i = 0; i < tasks.size(); ++i) {
        // UIDs run from 1 in row order, so A1, the second row, has UID 2, the PredecessorUID that
        // both links carry.
        EXPECT_EQ(tasks[i].child("UID").text().as_int(), int(i + 1));
        EXPECT_STREQ(tasks[i].child_value("Name"), names[i]);
        EXPECT_STREQ(tasks[i].child_value("OutlineNumber"), wbs[i]);
        EXPECT_STREQ(tasks[i].child_value("OutlineLevel"), levels[i]);
    }
    EXPECT_STREQ(tasks[0].child_value("Summary"), "1");
    EXPECT_STREQ(tasks[1].child_value("Summary"), "0");
    EXPECT_STREQ(tasks[1].child_value("Duration"), "PT8H0M0S");
    // A link is written on its successor's Task as a PredecessorLink.
    auto fs = tasks[2].child("PredecessorLink");
    EXPECT_STREQ(fs.child_value("PredecessorUID"), "2");
    EXPECT_STREQ(fs.child_value("Type"), "1");
    // A delay of 2 gives 9600 and a delay of -1 gives -4800, that is 4800 per working day, or 8 ×
    // 60 × 10. Type 1 marks the FS link and 0 the FF link.
    EXPECT_STREQ(fs.child_value("LinkLag"), "9600");
    EXPECT_STREQ(fs.child_value("LagFormat"), "7");
    auto ff = tasks[3].child("PredecessorLink");
    EXPECT_STREQ(ff.child_value("Type"), "0");
    EXPECT_STREQ(ff.child_value("LinkLag"), "-4800");
    EXPECT_STREQ(tasks[2].child_value("Start"), "2026-01-08T08:00:00") << "A1 on Tuesday 6th, two working days on";

    // The raw line carries the escapes, while the parsed name compared above is unescaped.
    EXPECT_TRUE(lines.contains("<Name>A &amp; B &lt;x&gt;</Name>"));
    // The fixed resource and assignment blocks close the project.
    const auto resource = project.child("Resources").child("Resource");
    EXPECT_STREQ(resource.child_value("UID"), "0");
    EXPECT_STREQ(resource.child_value("CalendarUID"), "1") << "the calendar the file defines";
    EXPECT_STREQ(resource.child_value("IsBudget"), "0");
    const auto assignment = project.child("Assignments").child("Assignment");
    EXPECT_STREQ(assignment.child_value("ResourceUID"), "0") << "the resource the file defines";
    EXPECT_STREQ(assignment.child_value("Work"), "PT0H0M0S");
    EXPECT_STREQ(assignment.child_value("Start"), project.child_value("StartDate"));
    EXPECT_STREQ(assignment.child_value("Finish"), project.child_value("FinishDate"));
    EXPECT_STREQ(assignment.child_value("BudgetWork"), "PT0H0M0S");
    EXPECT_EQ(lines.last(), QStringLiteral("</Project>"));
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("</Assignments>"));

    // When xmllint is found, it must parse the written file without errors; when it is not, the
    // rest of the test is skipped, and the expectations above still count.
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty()) {
        GTEST_SKIP() << "xmllint is not installed";
    }
    QTemporaryDir dir;
    QFile f(dir.filePath("MyXml.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();
    QProcess lint;
    lint.start(xmllint, {"--noout", f.fileName()});
    // The check waits at most 30 seconds for xmllint to finish.
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

// Other programs read the file against the format's schema: every number and date must have
// its XML Schema form.
TEST(GanttExport, ValuesHaveTheirSchemaTypes)
{
    Plan p{"Gradnja", "Gradnja/Temelji", "Useljenje"};
    // Krov is inserted after Plan's constructor has run, so it has no start or duration, and the
    // export must leave its date elements out.
    p.m.InsertItem(p.h["Gradnja"], "Krov"); // a row without dates
    p.m.RenumberWbs();
    const QStringList lines = buildProjectXmlLines(p.m, QDate(2026, 3, 1), SatSun);
    const QByteArray xml = joined(lines);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    const QRegularExpression dateTime(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}$)");
    const QRegularExpression decimal(R"(^-?\d+(\.\d+)?$)");
    const QRegularExpression duration(R"(^PT\d+H\d+M\d+S$)");
    const std::set<std::string> dates{"CreationDate", "LastSaved", "StartDate", "FinishDate", "CurrentDate", "CreateDate",
                                      "Start", "Finish", "EarlyStart", "EarlyFinish", "ExtendedCreationDate"};
    const std::set<std::string> decimals{"WorkVariance", "ACWP", "CV", "SV", "BCWS", "BCWP", "VAC", "MaxUnits", "PeakUnits"};
    int checked = 0;
    // Walks every element in the document. Dates and decimals are checked against their patterns
    // and counted; durations (a Duration element, or a name containing "Work" with a value
    // starting with PT) are checked but not counted.
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node n) {
        for (pugi::xml_node c : n.children()) {
            if (c.type() != pugi::node_element)
                continue;
            const std::string name = c.name();
            const QString v = QString::fromUtf8(c.child_value());
            if (dates.count(name)) {
                EXPECT_TRUE(dateTime.match(v).hasMatch()) << name << " = " << v.toStdString();
                ++checked;
            } else if (decimals.count(name)) {
                EXPECT_TRUE(decimal.match(v).hasMatch()) << name << " = " << v.toStdString();
                ++checked;
            } else if (name == "Duration" || (name.find("Work") != std::string::npos && v.startsWith("PT"))) {
                EXPECT_TRUE(duration.match(v).hasMatch()) << name << " = " << v.toStdString();
            }
            walk(c);
        }
    };
    walk(doc);
    // More than 40 checked values shows that the walk reached the dates and numbers throughout the
    // file.
    EXPECT_GT(checked, 40);
    EXPECT_FALSE(xml.contains("2880000"));
    const pugi::xml_node project = doc.child("Project");
    // A plan never saved has no name, and no author was given: neither is written, nor any
    // placeholder. The resource block's dates are the file's own.
    EXPECT_FALSE(project.child("Name"));
    EXPECT_FALSE(project.child("Title"));
    EXPECT_FALSE(project.child("Author"));
    EXPECT_FALSE(xml.contains("ProjectName") || xml.contains("ProjectTitle") || xml.contains("Windows User"));
    EXPECT_STREQ(project.child("Resources").child("Resource").child_value("CreationDate"), "2011-07-28T13:03:00");
    EXPECT_STREQ(project.child("Assignments").child("Assignment").child_value("CreationDate"), "2011-07-28T13:15:00");
    // Krov is found by its name rather than by its position.
    pugi::xml_node roof;
    for (pugi::xml_node t : project.child("Tasks").children("Task"))
        if (std::string(t.child_value("Name")) == "Krov")
            roof = t;
    ASSERT_TRUE(roof);
    EXPECT_FALSE(roof.child("Start")) << "a missing date is left out, not written empty";
    EXPECT_FALSE(roof.child("LateStart"));

    // A saved plan is named by its file, and the author is the one given, escaped.
    QTemporaryDir dir;
    // Saving names the plan after its file; the export below takes the file's base name without
    // the .xml ending.
    ASSERT_TRUE(p.m.save(dir.filePath("Kuća na moru.xml")));
    // The fourth argument is the author, which is written escaped.
    const QStringList named = buildProjectXmlLines(p.m, QDate(2026, 3, 1), SatSun, "Ćiro & Šime");
    EXPECT_TRUE(named.contains("<Name>Kuća na moru</Name>"));
    EXPECT_TRUE(named.contains("<Title>Kuća na moru</Title>"));
    EXPECT_TRUE(named.contains("<Author>Ćiro &amp; Šime</Author>"));
    // The name and the author add exactly three lines: Name, Title and Author.
    EXPECT_EQ(named.size(), lines.size() + 3);
    // The creation date is written into the file, so a different date changes the lines.
    EXPECT_NE(buildProjectXmlLines(p.m, QDate(2026, 3, 2), SatSun), lines) << "today's date is the file's";
    GanttModel loaded;
    ASSERT_TRUE(loaded.load(dir.filePath("Kuća na moru.xml")));
    EXPECT_EQ(loaded.fileName(), dir.filePath("Kuća na moru.xml"));
    // RemoveAllItems starts a new plan and forgets the file name.
    loaded.RemoveAllItems();
    EXPECT_TRUE(loaded.fileName().isEmpty()) << "a new plan has no file";
}

TEST(GanttExport, CalendarFromTheMaskAndAnEmptyPlan)
{
    struct Case {
        int mask, minutes, days;
        std::array<const char*, 7> working;
    };
    // minutes is 480 per working day and days is four per working day, so mask 0, with seven
    // working days, gives 3360 and 28. -1 sets every bit, so all seven days are off.
    const Case cases[] = {
        {0, 3360, 28, {"1", "1", "1", "1", "1", "1", "1"}},
        {1, 2880, 24, {"0", "1", "1", "1", "1", "1", "1"}},
        {65, 2400, 20, {"0", "1", "1", "1", "1", "1", "0"}},
        {128, 0, 0, {"0", "0", "0", "0", "0", "0", "0"}},
        {129, 2880, 24, {"0", "1", "1", "1", "1", "1", "1"}}, // bits above Saturday are ignored
        {-1, 0, 0, {"0", "0", "0", "0", "0", "0", "0"}},
    };
    // One empty model serves every case; the mask goes only to the export and is never set on the
    // model.
    GanttModel empty;
    for (const Case& c : cases) {
        const QStringList lines = buildProjectXmlLines(empty, QDate(2026, 3, 1), c.mask);
        pugi::xml_document doc;
        const QByteArray xml = joined(lines);
        ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size()))) << c.mask;
        pugi::xml_node project = doc.child("Project");
        EXPECT_EQ(project.child("MinutesPerWeek").text().as_int(), c.minutes) << c.mask;
        EXPECT_EQ(project.child("DaysPerMonth").text().as_int(), c.days) << c.mask;
        int d = 0;
        // d counts the WeekDay entries, which must be exactly seven.
        for (auto day : project.child("Calendars").child("Calendar").child("WeekDays").children("WeekDay"))
            EXPECT_STREQ(day.child_value("DayWorking"), c.working[size_t(d++)]) << c.mask << " day " << d;
        EXPECT_EQ(d, 7);
        // An empty plan writes <Tasks> directly followed by </Tasks>.
        const int tasks = int(lines.indexOf("<Tasks>"));
        ASSERT_GE(tasks, 0);
        EXPECT_EQ(lines.value(tasks + 1), "</Tasks>");
        EXPECT_EQ(lines.first(), R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
        EXPECT_EQ(lines.last(), "</Project>");
        // A plan without rows writes no project start and no start for the assignment.
        EXPECT_FALSE(project.child("StartDate")) << "no rows, no project dates";
        EXPECT_FALSE(project.child("Assignments").child("Assignment").child("Start"));
    }
}
