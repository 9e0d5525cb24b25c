// The planning page as the program builds it: the organiser window made by W_First with the
// hosted Gantt chart, driven through its ribbon commands, the chart's mouse and keys, the
// link menu and the link delay window. With VELMORA_SCREENSHOT_DIR set, the page's picture
// is written there as planning.png.
#include <gtest/gtest.h>

#include "controls/Controls.h"
#include "controls/GanttView.h"
#include "procedures/common/OpenFiles.h"
#include "procedures/assembly/OrganiserAssembly.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/plan/GanttLinkDelay.h"
#include "procedures/plan/GanttRoutines.h"
#include "runtime/IniFile.h"
#include "runtime/Notify.h"
#include "runtime/PopupMenu.h"
#include "runtime/Termination.h"
#include "runtime/WindowManager.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/FrameRun.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/ShippedTranslations.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QSplitter>
#include <QProcess>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <pugixml.hpp>
#include <csignal>
#include <optional>
#include <set>
#include <sys/stat.h>

using namespace organiser;
using controls::GanttModel;
using controls::GanttView;

namespace {

using testsupport::waitFor;

// The planning page in the window as velmora assembles it: the organiser inside the frame,
// its ribbon's tab chosen with the mouse.
class PlanningPage : public AssembledOrganiserTest {
protected:
    void SetUp() override
    {
        AssembledOrganiserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Saturdays and Sundays off, as the settings window writes them.
        vrt::IniFile ini(m_folder->file("Standard.ini"));
        ini.put("Gantt", "NonWorking6", "64");
        ini.put("Gantt", "NonWorking7", "1");
        openWindow(true);
    }
    // `fresh`: the last page shown was not the plan's, so the chart is not made yet.
    void openWindow(bool fresh = false)
    {
        AssembledOrganiserTest::openWindow();
        if (HasFatalFailure())
            return;
        if (fresh) {
            EXPECT_EQ(window->hosted().gantt, nullptr) << "the chart comes with its page";
        }
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        showPage(5);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([this] { return window->hosted().gantt != nullptr; }));
        view = qobject_cast<GanttView*>(window->hosted().gantt);
        ASSERT_NE(view, nullptr) << "the chart, not a stand-in";
        ASSERT_TRUE(waitFor([this] { return view->isVisible(); }));
        QApplication::processEvents();
        testsupport::presenter().clear();
    }
    // What the event loop has to do now is done, as it is before the user's next key.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The ribbon's button, clicked.
    void clickRibbon(int code)
    {
        auto* b = frame->ribbon()->findChild<QToolButton*>(QStringLiteral("ribbonButton%1").arg(code));
        ASSERT_NE(b, nullptr) << code;
        ASSERT_TRUE(b->isVisible()) << code;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    GanttModel& plan() { return view->model(); }
    // The ribbon's command, as the frame posts it.
    void command(int code) { window->dispatcher().dispatch(code); }
    long add(bool wbs, const QString& name)
    {
        command(wbs ? 5004 : 5009);
        view->EditClose();
        const long item = plan().FocusItem();
        plan().setCellValue(item, controls::CellName, name);
        return item;
    }
    void select(std::initializer_list<long> items)
    {
        plan().UnselectAll();
        for (long h : items)
            plan().SelectItem(h);
        view->refresh();
    }
    // Drags from the middle of one bar to the row of another, as the user draws a link.
    void drawLink(long from, long to)
    {
        controls::GanttChartPane* chart = view->chart();
        view->EnsureVisibleItem(from);
        chart->setFirstVisibleDate(plan().bar(from).start.addDays(-3));
        QApplication::processEvents();
        const QPoint a = chart->barRect(from).center();
        const QPoint b(a.x() + 10, chart->barRect(to).center().y());
        QTest::mousePress(chart, Qt::LeftButton, {}, a);
        QTest::mouseMove(chart, QPoint(a.x() + 3, (a.y() + b.y()) / 2));
        QTest::mouseMove(chart, b);
        QTest::mouseRelease(chart, Qt::LeftButton, {}, b);
    }
    GanttView* view = nullptr;
};

using testsupport::MenuChoice;

// A chart of its own for the pane routines, which writes down every text it is asked to
// translate.
struct OwnChart : panes::GanttSide {
    GanttView chart;
    std::set<QString> asked;
    GanttView* view() override { return &chart; }
    QString translate(const QString& t) override
    {
        asked.insert(t);
        return t;
    }
    QDate today() override { return QDate::currentDate(); }
    bool busy() override { return false; }
    void showLinkMenu(long, int, int) override {}
    void keyAction(const QString&) override {}
    std::optional<int> askDelay(int delay) override { return delay; }
    // The chart as a run starting in `folder` sets it up, shown where it has room for every
    // column; false when it was never shown.
    bool shownSetUp(const QString& folder)
    {
        panes::GanttRoutines(*this, folder).SetupGantt();
        chart.resize(1200, 500);
        chart.show();
        const bool shown = waitFor([this] { return chart.isVisible(); });
        QApplication::processEvents();
        return shown;
    }
};

} // namespace

// The chart's headings, month names and zoom units, and the names of new activities, read in
// English in an English run.
TEST(PlanningTexts, EveryTextOfTheChartHasAnEnglishRow)
{
    OwnChart side;
    panes::GanttRoutines(side, QString()).SetupGantt();
    std::set<QString>& asked = side.asked;
    ASSERT_GE(asked.size(), 9u);
    asked.insert(QStringLiteral("Nova aktivnost"));
    asked.insert(QStringLiteral("Novi WBS"));
    testsupport::expectEnglishRows(asked);
}

TEST_F(PlanningPage, SetUpReadsTheNonWorkingDaysAndShowsTheColumns)
{
    EXPECT_EQ(plan().NonworkingDays(), 65);
    QTreeView* rows = view->tree();
    QStringList shown;
    for (int v = 0; v < 7; ++v)
        shown << rows->model()->headerData(rows->header()->logicalIndex(v), Qt::Horizontal).toString();
    EXPECT_EQ(shown, QStringList({"Rbr", "Oznaka", "Razina", "Aktivnosti", "Početak", "Završetak", "Trajanje"}));
    // A first plan's activity pane is 333 wide: its first columns show, the rest scroll in.
    OwnChart side;
    ASSERT_TRUE(side.shownSetUp(m_folder->path()));
    EXPECT_EQ(side.chart.PaneWidth(0), 333);
    QTreeView* own = side.chart.tree();
    for (int v = 0; v < 3; ++v)
        EXPECT_LE(own->header()->sectionViewportPosition(own->header()->logicalIndex(v))
                      + own->header()->sectionSize(own->header()->logicalIndex(v)),
                  own->viewport()->width())
            << shown[v].toStdString();

    // The zoom strip: day, week, month.
    auto* week = view->chart()->findChild<QToolButton*>(QStringLiteral("ZoomTjedan"));
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->text(), "Tjedan");
    const double dayWide = view->chart()->dayWidth();
    week->click();
    EXPECT_EQ(view->zoom(), GanttView::Zoom::Week);
    EXPECT_LT(view->chart()->dayWidth(), dayWide);
    EXPECT_TRUE(week->isChecked());
}

// The bar between the activities and the chart stays where the user left it, run after run,
// and through a new project.
TEST_F(PlanningPage, TheActivityPaneKeepsItsWidthBetweenRuns)
{
    view->setPaneWidth(0, 410);
    command(5001); // a new project
    EXPECT_EQ(view->PaneWidth(0), 410);
    window->shutDown();
    window.reset();
    EXPECT_EQ(vrt::IniFile(m_folder->file("Standard.ini")).get("Gantt", "PaneWidth"), "410");

    // The next run's chart starts at that width, whatever room its page then gets.
    OwnChart side;
    ASSERT_TRUE(side.shownSetUp(m_folder->path()));
    EXPECT_EQ(side.chart.PaneWidth(0), 410);
    side.chart.resize(900, 500);
    QApplication::processEvents();
    EXPECT_EQ(side.chart.PaneWidth(0), 410) << "the chart gives way, not the activities";
}

// Dragged by the user in the assembled window, the width is the one the next run shows and
// keeps, the plan's page being the one shown when the program ends.
TEST_F(PlanningPage, TheWidthTheUserDraggedIsShownAndKeptAfterARestart)
{
    QSplitterHandle* handle = view->splitter()->handle(1);
    ASSERT_NE(handle, nullptr);
    const QPoint grip = handle->rect().center();
    const QPoint to = grip + QPoint(444 - view->PaneWidth(0), 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    WAIT_EQ(view->PaneWidth(0), 444);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        window->shutDown();
        window.reset();
        EXPECT_EQ(vrt::IniFile(m_folder->file("Standard.ini")).get("Gantt", "PaneWidth"), "444");
        openWindow();
        QApplication::processEvents();
        EXPECT_EQ(view->PaneWidth(0), 444);
        EXPECT_EQ(view->splitter()->sizes().value(0), 444);
    }
}

TEST_F(PlanningPage, APlanIsBuiltLinkedScheduledSavedExportedAndOpenedAgain)
{
    const long wbs = add(true, "Temelji");
    const long dig = add(false, "Iskop");
    const long pour = add(false, "Betoniranje");
    const long dry = add(false, "Sušenje");
    EXPECT_FALSE(plan().IsNonworkingDate(plan().bar(dig).start)) << "new activities start on a working day";

    // The activities go under the WBS element.
    select({dig, pour, dry});
    command(5005);
    EXPECT_EQ(plan().children(wbs), (std::vector<long>{dig, pour, dry}));
    EXPECT_EQ(plan().cellText(dry, controls::CellWbs), "1.3");
    EXPECT_EQ(plan().cellText(dry, controls::CellLevel), "1");
    EXPECT_EQ(plan().ItemBar(wbs), "Summary");

    // A link drawn between two activities opens the link menu; "FF" is chosen.
    {
        MenuChoice ff("FF");
        drawLink(dig, pour);
        ASSERT_TRUE(waitFor([&] { return ff.shown > 0; })) << "the link menu";
    }
    ASSERT_EQ(plan().linkCount(), 1);
    const QString key = plan().links()[0].key;
    EXPECT_EQ(plan().links()[0].startPos, 2);
    EXPECT_EQ(plan().links()[0].endPos, 2);

    // "Odgoda" asks for the delay; 3 working days.
    {
        const testsupport::ScopedDialogRunner runner([](QDialog& d) {
            auto* entry = d.findChild<QLineEdit*>(QStringLiteral("MN:ODGODA"));
            entry->selectAll();
            QTest::keyClicks(entry, "3");
            return int(QDialog::Accepted);
        });
        MenuChoice delay("Odgoda");
        drawLink(pour, dry); // FS, then the delay
        ASSERT_TRUE(waitFor([&] { return delay.shown > 0; }));
    }
    ASSERT_EQ(plan().linkCount(), 2);
    EXPECT_EQ(plan().links()[1].delay, 3);
    EXPECT_EQ(plan().bar(dry).start, plan().addWorkingDays(plan().bar(pour).end, 3));
    // "Prekid" after typing another delay: the link and the plan stay as they were.
    {
        const QByteArray before = plan().toXml();
        const testsupport::ScopedDialogRunner runner([](QDialog& d) {
            auto* entry = d.findChild<QLineEdit*>(QStringLiteral("MN:ODGODA"));
            entry->selectAll();
            QTest::keyClicks(entry, "9");
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text() == "Prekid")
                    QTest::mouseClick(b, Qt::LeftButton);
            return d.result();
        });
        MenuChoice delay("Odgoda");
        view->raise("DblClick", {plan().links()[1].key});
        ASSERT_TRUE(waitFor([&] { return delay.shown > 0; }));
        EXPECT_EQ(plan().links()[1].delay, 3);
        EXPECT_EQ(plan().toXml(), before);
    }

    // A link back to the start of the chain is refused.
    drawLink(dry, dig);
    EXPECT_EQ(plan().linkCount(), 2);
    // And one to the WBS element.
    drawLink(dig, wbs);
    EXPECT_EQ(plan().linkCount(), 2);

    // Lengthening the first activity in its cell moves the others after it.
    const QDate pourBefore = plan().bar(pour).start;
    view->tree()->model()->setData(static_cast<controls::GanttTreeModel*>(view->tree()->model())->indexOf(dig, controls::CellDuration), 5);
    EXPECT_GT(plan().bar(pour).start, pourBefore);
    EXPECT_EQ(plan().bar(wbs).end, plan().bar(dry).end) << "the WBS element spans its activities";

    // Saved, exported, then a new plan (the changes were saved, so no question).
    // A name typed without its extension is saved as an XML file.
    const QString file = m_folder->file("plan.xml");
    testsupport::presenter().queueFile(m_folder->file("plan"));
    command(5003);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(m_folder->file("plan")));
    EXPECT_FALSE(plan().isModified());
    testsupport::presenter().clear();
    // The export opens every row, the one the user closed too.
    auto* rows = static_cast<controls::GanttTreeModel*>(view->tree()->model());
    plan().setFocusItem(wbs); // a row under the focused one would be shown, its parent opened
    plan().setExpandItem(wbs, false);
    ASSERT_FALSE(view->tree()->isExpanded(rows->indexOf(wbs)));
    clickRibbon(5013);
    const QString exported = m_folder->file("MyXml.xml");
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(exported); }));
    EXPECT_TRUE(plan().ExpandItem(wbs));
    EXPECT_TRUE(view->tree()->isExpanded(rows->indexOf(wbs)));
    // Done, the export says where the file is; the project is named as the plan's file.
    const auto told = testsupport::presenter().calls("message");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, "Plan je izvezen u datoteku " + exported + ".");
    const QByteArray bytes = m_folder->read("MyXml.xml");
    EXPECT_TRUE(bytes.contains("\r\n<Name>plan</Name>\r\n<Title>plan</Title>\r\n<Author>"));
    EXPECT_FALSE(bytes.contains("Windows User"));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Project xmlns="));
    EXPECT_TRUE(bytes.contains("\r\n<Task>\r\n<UID>1</UID>\r\n<ID>1</ID>\r\n<Name>Temelji</Name>\r\n"));
    EXPECT_TRUE(bytes.endsWith("</Project>\r\n"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(exported.toUtf8().constData()));
    int tasks = 0;
    for (auto t : doc.child("Project").child("Tasks").children("Task")) {
        ++tasks;
        if (std::string(t.child_value("Name")) == "Sušenje") {
            EXPECT_STREQ(t.child("PredecessorLink").child_value("PredecessorUID"), "3");
            EXPECT_STREQ(t.child("PredecessorLink").child_value("LinkLag"), "14400");
        }
    }
    EXPECT_EQ(tasks, 4);
    if (const QString lint = QStandardPaths::findExecutable("xmllint"); !lint.isEmpty()) {
        EXPECT_EQ(QProcess::execute(lint, {"--noout", exported}), 0);
    }

    const QByteArray saved = plan().toXml();
    command(5001);
    EXPECT_EQ(plan().ItemCount(), 0);
    testsupport::presenter().queueFile(file);
    command(5002);
    EXPECT_EQ(plan().toXml(), saved);
}

TEST_F(PlanningPage, UnsavedChangesAreNotLostWithoutAsking)
{
    add(false, "A");
    ASSERT_TRUE(plan().isModified());
    testsupport::presenter().queueButton(vrt::BUTTON_CANCEL);
    command(5001);
    EXPECT_EQ(plan().ItemCount(), 1) << "cancelled: the plan stays";
    testsupport::presenter().queueButton(vrt::BUTTON_CANCEL);
    command(5002);
    EXPECT_EQ(plan().ItemCount(), 1);
    EXPECT_TRUE(testsupport::presenter().calls("file").empty()) << "no file is asked for";
    // Closing the program asks too; cancelled, the window stays.
    testsupport::presenter().queueButton(vrt::BUTTON_CANCEL);
    QCloseEvent close;
    QApplication::sendEvent(window->window(), &close);
    EXPECT_FALSE(close.isAccepted());
    // "No" to the held-database question ends the program at once: it asks first as well, and
    // cancelled, the program waits on.
    const W_First::LeavingCheck leaving = W_First::setLeavingCheck({});
    W_First::setLeavingCheck(leaving);
    ASSERT_TRUE(leaving);
    testsupport::presenter().queueButton(vrt::BUTTON_CANCEL);
    EXPECT_FALSE(leaving());
    testsupport::presenter().queueButton(vrt::BUTTON_NO);
    command(5001);
    EXPECT_EQ(plan().ItemCount(), 0) << "let go";
    const auto asked = testsupport::presenter().calls("message");
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_TRUE(asked[0].text.contains("spremiti promjene")) << asked[0].text.toStdString();
    // Nothing unsaved: no question.
    EXPECT_TRUE(window->dispatcher().unsavedPlanHandled());
}

TEST_F(PlanningPage, KeysAndLinkClicksGoThroughTheWindow)
{
    // Insert in the rows adds an activity; Delete removes the focused one.
    view->tree()->setFocus();
    QTest::keyClick(view->tree(), Qt::Key_Insert);
    ASSERT_TRUE(waitFor([&] { return plan().ItemCount() == 1; })) << plan().ItemCount();
    view->EditClose();
    const long a = plan().FocusItem();
    QTest::keyClick(view->tree(), Qt::Key_Insert);
    ASSERT_TRUE(waitFor([&] { return plan().ItemCount() == 2; }));
    view->EditClose();
    const long b = plan().FocusItem();
    const QString key = plan().AddLink(a, b);
    view->refresh();
    view->chart()->setFirstVisibleDate(plan().bar(a).start.addDays(-3));
    QApplication::processEvents();

    // A right-click on the link asks before it goes.
    QPolygon path;
    const QRect from = view->chart()->barRect(a);
    const QPoint onLink(from.right() + 6, (from.center().y() + view->chart()->barRect(b).center().y()) / 2);
    ASSERT_EQ(view->chart()->linkAt(onLink), key);
    testsupport::presenter().queueButton(vrt::BUTTON_NO);
    QTest::mousePress(view->chart(), Qt::RightButton, {}, onLink);
    EXPECT_EQ(plan().linkCount(), 1);
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    QTest::mousePress(view->chart(), Qt::RightButton, {}, onLink);
    EXPECT_EQ(plan().linkCount(), 0);
    EXPECT_EQ(testsupport::presenter().calls("message").back().text, "Želite li obrisati link?");

    plan().setFocusItem(b);
    view->refresh();
    QTest::keyClick(view->tree(), Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return plan().ItemCount() == 1; }));
}

// The rows' keys and double clicks: a double click beside a link edits only once the run
// has added an activity; Enter, Tab and the arrows open the focused cell's editor; Enter in an
// editor keeps what was typed and goes on to the next row's; Esc ends editing.
TEST_F(PlanningPage, KeysAndDoubleClicksOpenTheCellEditors)
{
    const long first = plan().InsertItem(0, "Prva");
    const long second = plan().InsertItem(0, "Druga");
    view->refresh();
    auto* rows = static_cast<controls::GanttTreeModel*>(view->tree()->model());
    const auto focus = [&](long item) {
        view->tree()->setFocus();
        view->tree()->setCurrentIndex(rows->indexOf(item, controls::CellName));
    };
    const auto doubleClick = [&](long item) {
        QTest::mouseDClick(view->tree()->viewport(), Qt::LeftButton, {},
                           view->tree()->visualRect(rows->indexOf(item, controls::CellName)).center());
    };
    focus(first);
    doubleClick(first);
    QApplication::processEvents();
    EXPECT_FALSE(view->editing()) << "no activity added in this run yet";

    add(false, "Treća");
    focus(first);
    doubleClick(first);
    WAIT_TRUE(view->editing());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Iskop");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(plan().cellText(first, controls::CellName), "Iskop");
    WAIT_TRUE(view->editing());
    EXPECT_EQ(plan().FocusItem(), second) << "the next row's editor";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    WAIT_TRUE(!view->editing());
    EXPECT_EQ(plan().cellText(second, controls::CellName), "Druga");

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Down}) {
        SCOPED_TRACE(int(key));
        focus(first);
        QTest::keyClick(view->tree(), key);
        WAIT_TRUE(view->editing());
        view->EditClose();
        WAIT_TRUE(!view->editing());
    }
    EXPECT_EQ(plan().FocusItem(), second) << "the arrow moved before the editor opened";
}

TEST_F(PlanningPage, ACycleReadFromAFileIsRefusedAndThePlanKept)
{
    const QString file = m_folder->file("cycle.xml");
    m_folder->write("cycle.xml", R"(<VelmoraPlan>
<Item id="1" name="a" start="2026-01-05" end="2026-01-06"/>
<Item id="2" name="b" start="2026-01-05" end="2026-01-06"/>
<Link from="1" to="2"/><Link from="2" to="1"/></VelmoraPlan>)");
    testsupport::presenter().queueFile(file);
    command(5002);
    ASSERT_EQ(plan().ItemCount(), 2);
    const QByteArray before = plan().toXml();
    const long a = plan().ItemByIndex(0);
    plan().beginChange();
    plan().moveBar(a, QDate(2026, 1, 12));
    plan().endChange();
    view->raise("BarResize", {qlonglong(a)});
    const auto shown = testsupport::presenter().calls("message");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "Ciklički linkovi! Promjena je poništena.");
    EXPECT_EQ(plan().toXml(), before) << "the change that met the cycle is taken back";
}

TEST_F(PlanningPage, TheWholePlanOnScreen)
{
    // Three WBS elements of four activities each, links of every kind, one with a delay.
    std::vector<long> acts;
    for (int w = 0; w < 3; ++w) {
        const long wbs = add(true, QStringLiteral("Faza %1").arg(w + 1));
        std::vector<long> mine;
        for (int i = 0; i < 4; ++i)
            mine.push_back(add(false, QStringLiteral("Aktivnost %1.%2").arg(w + 1).arg(i + 1)));
        plan().UnselectAll();
        for (long h : mine)
            plan().SelectItem(h);
        command(5005);
        EXPECT_EQ(plan().children(wbs).size(), 4u);
        acts.insert(acts.end(), mine.begin(), mine.end());
    }
    const std::pair<int, int> kinds[] = {{2, 0}, {0, 0}, {2, 2}, {0, 2}};
    for (size_t i = 0; i + 1 < acts.size(); ++i) {
        ASSERT_TRUE(plan().AllowLink(acts[i], acts[i + 1]));
        plan().AddLink(acts[i], acts[i + 1], kinds[i % 4].first, kinds[i % 4].second, i == 4 ? 2 : 0);
        plan().setCellValue(acts[i], controls::CellDuration, 2 + int(i % 3));
    }
    EXPECT_GE(plan().SchedulePDM(), 0);
    EXPECT_FALSE(plan().AllowLink(acts.back(), acts.front())) << "the cycle is refused";
    view->refresh();
    view->chart()->setFirstVisibleDate(plan().bar(acts.front()).start.addDays(-2));
    view->setScrollPos(0);
    view->tree()->horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
    if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR"); !out.isEmpty()) {
        QDir().mkpath(out);
        shot.save(out + "/planning.png");
    }
}

TEST(LinkDelayWindow, AnswersWhatWasTypedWithOkAndNothingWithPrekid)
{
    struct Case {
        int in;
        const char* typed; // nullptr: nothing typed
        bool ok;
        std::optional<int> out;
    };
    const Case cases[] = {{3, nullptr, true, 3}, {3, "-12", true, -12}, {0, "12345", true, 1234},
                          {5, "7", false, std::nullopt}, {4, "x", true, 4}}; // letters are refused
    for (const Case& c : cases) {
        const testsupport::ScopedDialogRunner runner([&c](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Link odgoda");
            auto* entry = d.findChild<QLineEdit*>(QStringLiteral("MN:ODGODA"));
            if (c.typed) {
                entry->selectAll();
                QTest::keyClicks(entry, c.typed);
            }
            return int(c.ok ? QDialog::Accepted : QDialog::Rejected);
        });
        EXPECT_EQ(panes::F_LinkOdgoda(c.in, nullptr), c.out) << c.in << " " << (c.typed ? c.typed : "-");
    }
}

TEST(GanttSettings, NonWorkingDaysFromTheSettingsFile)
{
    const std::pair<const char*, int> cases[] = {
        {"", 1}, {"[Gantt]\r\nNonWorking6=64\r\n", 65}, {"[Gantt]\r\nNonWorking7=0\r\n", 0},
        {"[Gantt]\r\nNonWorking1=2\r\nNonWorking2=4\r\nNonWorking7=0\r\n", 6}, {"[Gantt]\r\nNonWorking1=255\r\nNonWorking2=2\r\n", 2},
        // Present but empty: 0, as the settings window shows it (Sunday a working day).
        {"[Gantt]\r\nNonWorking7=\r\n", 0}, {"[Gantt]\r\nNonWorking6=64\r\nNonWorking7=\r\n", 64}};
    for (const auto& [ini, mask] : cases) {
        testsupport::TempFolder data;
        data.write("Standard.ini", ini);
        EXPECT_EQ(panes::GanttRoutines::readNonworkingMask(data.path()), mask) << ini;
    }
}

TEST_F(PlanningPage, ANewActivityIsOneStepToTakeBack)
{
    const long first = add(false, "A");
    QApplication::processEvents();
    command(5009);
    view->EditClose();
    QApplication::processEvents();
    ASSERT_EQ(plan().ItemCount(), 2);
    ASSERT_TRUE(plan().Undo());
    EXPECT_EQ(plan().ItemCount(), 1);
    EXPECT_TRUE(plan().exists(first));
    EXPECT_EQ(plan().cellText(first, controls::CellName), "A") << "the row before keeps its values";
}

// "Spremi kao..." over a file the user already has: the plan on screen replaces it whole, and
// a save that is cancelled leaves it as it was.
TEST_F(PlanningPage, SaveAsWritesThePlanOnScreenOverTheUsersFile)
{
    add(false, "Iskop");
    add(false, "Betoniranje");
    const QString file = m_folder->file("mine.xml");
    m_folder->write("mine.xml", "<Project><Name>older plan</Name></Project>");

    command(5011); // cancelled in the dialog
    EXPECT_EQ(m_folder->read("mine.xml"), QByteArray("<Project><Name>older plan</Name></Project>"));

    testsupport::presenter().queueFile(file);
    command(5011);
    const QByteArray written = m_folder->read("mine.xml");
    EXPECT_EQ(written, plan().toXml());
    EXPECT_TRUE(written.contains("Iskop")) << written.constData();
    EXPECT_TRUE(written.contains("Betoniranje"));
    EXPECT_FALSE(plan().isModified());
    EXPECT_EQ(window->dispatcher().projectFileName(), file);
    EXPECT_TRUE(testsupport::presenter().calls("message").empty()) << "no failure reported";

    // Read back into a fresh plan, it is the same plan.
    const QByteArray saved = plan().toXml();
    command(5001);
    testsupport::presenter().queueFile(file);
    command(5002);
    EXPECT_EQ(plan().toXml(), saved);
    EXPECT_EQ(plan().cellText(plan().ItemByIndex(0), controls::CellName), "Iskop");
}

// "Dodaj WBS" moves the list down to the new row, never sideways: however narrow the list and
// wherever the new row lands, the rows' first column stays in view, also after an activity's
// name was typed out at the far right.
TEST_F(PlanningPage, ANewWbsRowScrollsDownNeverSideways)
{
    QTreeView* tree = view->tree();
    auto* rows = static_cast<controls::GanttTreeModel*>(tree->model());
    const int first = tree->header()->logicalIndex(0);
    ASSERT_GT(tree->header()->length(), tree->viewport()->width()) << "the columns are wider than the list";
    for (int i = 0; i < 40; ++i) {
        if (i % 10 == 9) {
            command(5009); // an activity typed in: the list shows the cell edited
            view->EditClose();
        }
        command(5004);
        QApplication::processEvents();
        const long item = plan().FocusItem();
        ASSERT_NE(item, 0);
        EXPECT_EQ(tree->horizontalScrollBar()->value(), 0) << i;
        EXPECT_EQ(tree->header()->sectionViewportPosition(first), 0) << i;
        const QRect row = tree->visualRect(rows->indexOf(item, first));
        EXPECT_TRUE(tree->viewport()->rect().contains(row.center())) << i << ": the new row is in view";
    }
    EXPECT_GT(tree->verticalScrollBar()->value(), 0) << "the list did scroll down";
}

// An added activity's name is typed at once; an editor the user leaves by clicking another row
// is closed for the plan too: Delete deletes again and Return opens the focused cell's editor
// without stepping down first. Typing opens an editor only while the chart edits automatically:
// after a click it does not.
TEST_F(PlanningPage, AnAddedActivityTakesItsNameAtOnceAndLeavingItsEditorByClickKeepsTheKeys)
{
    view->tree()->setFocus();
    QTest::keyClick(view->tree(), Qt::Key_Insert);
    WAIT_TRUE(view->editing());
    settle(); // the window's own work after the add, before the user types
    const long first = plan().FocusItem();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Iskop"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(plan().cellText(first, controls::CellName), "Iskop") << "the typed name, not \"Nova aktivnost\"";
    WAIT_TRUE(view->editing()); // the last row's editor again: there is none below
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    WAIT_TRUE(!view->editing());
    settle(); // Esc's own work is done before the next key

    view->tree()->setFocus();
    QTest::keyClick(view->tree(), Qt::Key_Insert);
    WAIT_TRUE(view->editing());
    settle(); // the window's own work after the add, before the user types
    const long second = plan().FocusItem();
    ASSERT_NE(second, first);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Temelji"));
    // A click on the other row: Qt keeps what was typed and closes the editor itself.
    auto* rows = static_cast<controls::GanttTreeModel*>(view->tree()->model());
    const auto rowAt = [&](long item) { return view->tree()->visualRect(rows->indexOf(item, controls::CellName)).center(); };
    QTest::mouseClick(view->tree()->viewport(), Qt::LeftButton, {}, rowAt(first));
    WAIT_TRUE(!view->editing());
    EXPECT_EQ(plan().FocusItem(), first);
    EXPECT_EQ(plan().cellText(second, controls::CellName), "Temelji");
    // Typing after a click opens no editor.
    QTest::keyClick(view->tree(), Qt::Key_X);
    QApplication::processEvents();
    EXPECT_FALSE(view->editing());

    // Return with no editor open edits the focused row, not the one below.
    QTest::keyClick(view->tree(), Qt::Key_Return);
    WAIT_TRUE(view->editing());
    EXPECT_EQ(plan().FocusItem(), first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    WAIT_TRUE(!view->editing());

    // Delete removes the focused activity again, the keypad's too.
    QTest::keyClick(view->tree(), Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return plan().ItemCount() == 1; }));
    EXPECT_EQ(plan().cellText(plan().ItemByIndex(0), controls::CellName), "Temelji");
    QTest::mouseClick(view->tree()->viewport(), Qt::LeftButton, {}, rowAt(second));
    WAIT_EQ(plan().FocusItem(), second);
    QTest::keyClick(view->tree(), Qt::Key_Delete, Qt::KeypadModifier);
    ASSERT_TRUE(waitFor([&] { return plan().ItemCount() == 0; }));
}

// "Dodaj aktivnost" on the ribbon and Insert in the rows open the new activity's name with
// the keyboard in it, and it stays open while the window goes on: what is typed is the name.
// Delete then deletes the chosen activity, the keypad's too; with a cell editor open it
// deletes a letter, not the activity.
TEST_F(PlanningPage, AnAddedActivityIsNamedAsTypedAndDeleteDeletesOnlyWithNoEditorOpen)
{
    auto* rows = static_cast<controls::GanttTreeModel*>(view->tree()->model());
    const auto nameTyped = [&](const char* name) {
        ASSERT_TRUE(waitFor([&] { return view->editing(); })) << "the new activity's name editor";
        settle();
        ASSERT_TRUE(view->editing()) << "the editor stays open";
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the keyboard is on "
                                   << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        EXPECT_EQ(editor->text(), "Nova aktivnost");
        // Letter by letter, as the keyboard gives them, Croatian letters too.
        for (const QChar c : QString::fromUtf8(name)) {
            QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        ASSERT_TRUE(view->editing()) << "Return goes on editing the last row";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !view->editing(); }));
        settle();
    };
    clickRibbon(5009);
    nameTyped("Akt1");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(plan().ItemCount(), 1);
    const long first = plan().ItemByIndex(0);
    EXPECT_EQ(plan().cellText(first, controls::CellName), "Akt1");

    ASSERT_EQ(QApplication::focusWidget(), view->tree()) << "Esc leaves the keyboard in the rows";
    QTest::keyClick(view->tree(), Qt::Key_Insert);
    nameTyped("Čvrsta Žica");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(plan().ItemCount(), 2);
    const long second = plan().ItemByIndex(1);
    EXPECT_EQ(plan().cellText(second, controls::CellName), "Čvrsta Žica");

    const auto clickRow = [&](long item) {
        QTest::mouseClick(view->tree()->viewport(), Qt::LeftButton, {},
                          view->tree()->visualRect(rows->indexOf(item, controls::CellName)).center());
        settle();
        ASSERT_EQ(plan().FocusItem(), item);
    };
    // Delete in an open editor takes a letter.
    clickRow(second);
    QTest::keyClick(view->tree(), Qt::Key_F2);
    ASSERT_TRUE(waitFor([&] { return view->editing(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::KeypadModifier);
    settle();
    EXPECT_EQ(plan().ItemCount(), 2) << "nothing deleted while editing";
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), "rsta Žica");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !view->editing(); }));
    settle();
    EXPECT_EQ(plan().cellText(second, controls::CellName), "Čvrsta Žica") << "Esc keeps the name as it was";

    // With no editor open, Delete deletes the row clicked.
    clickRow(first);
    QTest::keyClick(view->tree(), Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return plan().ItemCount() == 1; }));
    EXPECT_EQ(plan().cellText(plan().ItemByIndex(0), controls::CellName), "Čvrsta Žica");
    settle();
    clickRow(second);
    QTest::keyClick(view->tree(), Qt::Key_Delete, Qt::KeypadModifier);
    ASSERT_TRUE(waitFor([&] { return plan().ItemCount() == 0; }));
}

// Insert while a name is being edited adds an activity all the same: the name being typed is
// kept for its own row, after Return reopened the editor and before it, and the new row opens
// its own editor.
TEST_F(PlanningPage, InsertWhileANameIsEditedKeepsTheNameAndAddsAnActivity)
{
    const auto typeInto = [&](const QString& text) {
        ASSERT_TRUE(waitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }))
            << "the keyboard is in a name editor";
        settle();
        QTest::keyClicks(QApplication::focusWidget(), text);
    };
    clickRibbon(5009);
    WAIT_TRUE(view->editing());
    typeInto(QStringLiteral("Akt1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    WAIT_TRUE(view->editing()); // Return reopens the last row's name, its text chosen
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    WAIT_EQ(plan().ItemCount(), 2);
    WAIT_TRUE(view->editing());
    EXPECT_EQ(plan().FocusItem(), plan().ItemByIndex(1)) << "the new row is the one edited";
    typeInto(QStringLiteral("Akt2"));
    // Insert again before Return: what was typed stays on the second row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    WAIT_EQ(plan().ItemCount(), 3);
    WAIT_TRUE(view->editing());
    typeInto(QStringLiteral("Akt3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_EQ(plan().ItemCount(), 3);
    EXPECT_EQ(plan().cellText(plan().ItemByIndex(0), controls::CellName), "Akt1");
    EXPECT_EQ(plan().cellText(plan().ItemByIndex(1), controls::CellName), "Akt2");
    EXPECT_EQ(plan().cellText(plan().ItemByIndex(2), controls::CellName), "Akt3");
}

namespace {

// The program's frame run as velmora runs it, its own loop and session-end handling
// included, with the user's steps done from that loop once the organiser shows: the planning
// tab, "Dodaj aktivnost", then what `ended` does with the unsaved plan. Answers the frame's
// exit code, or none when the program was still running a minute on.
struct ProgramRun {
    QPointer<shell::FrameWindow> frame;
    QPointer<OrganiserWindow> organiser;
    int step = 0;
    std::optional<int> run(const shell::FrameOptions& options, shell::FrameHost& host, const std::function<void(ProgramRun&)>& ended)
    {
        QTimer user;
        user.setInterval(20);
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<shell::FrameWindow*>(w))
                    frame = f;
            organiser = frame ? frame->findChild<OrganiserWindow*>() : nullptr;
            if (!organiser || frame->centralPage() != organiser || !organiser->isVisible())
                return;
            auto* gantt = qobject_cast<GanttView*>(organiser->hosted().gantt);
            if (step == 0) {
                auto* tabs = frame->ribbon()->findChild<QTabBar*>();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(frame->ribbon()->tabIndexOfId(500000)).center());
                step = 1;
            } else if (step == 1 && organiser->shownPage() == 5 && gantt && gantt->isVisible()) {
                QTest::mouseClick(frame->ribbon()->findChild<QToolButton*>(QStringLiteral("ribbonButton5009")), Qt::LeftButton);
                step = 2;
            } else if (step == 2 && gantt && gantt->model().isModified() && gantt->editing()) {
                step = 3;
                user.stop();
                ended(*this);
            }
        });
        user.start();
        return testsupport::runFrameBounded(options, host);
    }
};

} // namespace

// A session end (SIGTERM) with an unsaved plan and its name editor open ends the program in
// a few seconds, asking nothing.
TEST_F(AssembledOrganiserTest, ASessionEndWithAnUnsavedPlanEndsTheProgram)
{
    frameOptions = shell::FrameOptions::standard();
    frameOptions.dataFolder = m_folder->path();
    frameOptions.settings = nullptr;
    frameHost = shell::programHost(frameOptions);
    testsupport::presenter().clear();
    QElapsedTimer sinceEnd;
    ProgramRun program;
    const std::optional<int> code = program.run(frameOptions, *frameHost, [&](ProgramRun&) {
        sinceEnd.start();
        ::raise(SIGTERM);
    });
    ASSERT_TRUE(code.has_value()) << "still running a minute after the session end, at step " << program.step;
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(program.step, 3);
    EXPECT_LT(sinceEnd.elapsed(), 4000);
    EXPECT_TRUE(testsupport::presenter().calls("message").empty()) << "nobody is asked";
}

// Refused by a window that would not close, the session end is over: the program goes on as
// before, and its own close asks about the plan again.
TEST_F(AssembledOrganiserTest, ARefusedSessionEndLeavesTheProgramAsItWas)
{
    frameOptions = shell::FrameOptions::standard();
    frameOptions.dataFolder = m_folder->path();
    frameOptions.settings = nullptr;
    frameHost = shell::programHost(frameOptions);
    testsupport::presenter().clear();
    // Refuses the first close it sees.
    struct Refusal : QObject {
        bool refused = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::Close || refused)
                return false;
            refused = true;
            e->ignore();
            return true;
        }
    } refusal;
    bool goneOn = false;
    ProgramRun program;
    const std::optional<int> code = program.run(frameOptions, *frameHost, [&](ProgramRun& p) {
        p.frame->installEventFilter(&refusal);
        ::raise(SIGTERM);
        ASSERT_TRUE(waitFor([&] { return refusal.refused; }));
        QApplication::processEvents();
        goneOn = p.frame && p.frame->isVisible() && !vrt::terminationRequested();
        // The user's own close: "Ne" to the question about the plan, and the program ends.
        testsupport::presenter().queueButton(vrt::BUTTON_NO);
        p.frame->close();
    });
    ASSERT_TRUE(code.has_value()) << "still running at step " << program.step;
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(goneOn) << "the frame went on after the refused end";
    const auto asked = testsupport::presenter().calls("message");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.contains("spremiti promjene")) << asked[0].text.toStdString();
}

// A plan saved over its file replaces only what it read or last wrote there: another
// program's change since is refused with the writer's reason and the file kept; read again,
// the plan saves as before. A FIFO under a plan's name is refused, never waited on, and a plan
// the opening had to tidy leaves its file alone until the user changes something.
TEST_F(PlanningPage, ASaveKeepsAPlanAnotherProgramChangedAndAnOpenReadsOnlyAPlanFile)
{
    add(true, "Temelji");
    const QString file = m_folder->file("plan1.xml");
    testsupport::presenter().queueFile(file);
    command(5011);
    ASSERT_EQ(m_folder->read("plan1.xml"), plan().toXml());
    testsupport::presenter().clear();

    // Another program adds a row, writing the file in place.
    QByteArray theirs = m_folder->read("plan1.xml");
    theirs.replace("</VelmoraPlan>", "  <Item id=\"77\" name=\"Drugi program\"/>\n</VelmoraPlan>");
    const auto otherProgram = [&](const QByteArray& bytes) {
        QProcess sh;
        sh.start("sh", {"-c", "cat > \"$1\"", "sh", file});
        ASSERT_TRUE(sh.waitForStarted());
        sh.write(bytes);
        sh.closeWriteChannel();
        ASSERT_TRUE(sh.waitForFinished());
        ASSERT_EQ(sh.exitCode(), 0);
    };
    otherProgram(theirs);
    add(false, "Iskop");
    command(5003);
    auto shown = testsupport::presenter().calls("message");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("Plan nije spremljen: " + file)) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains("promijenio drugi program")) << shown[0].text.toStdString();
    EXPECT_EQ(m_folder->read("plan1.xml"), theirs) << "the other program's row is kept";
    EXPECT_TRUE(plan().isModified()) << "the plan on screen is still unsaved";

    // Opened again, their row is there, and the plan saves over what it read, twice over.
    testsupport::presenter().clear();
    testsupport::presenter().queueButton(vrt::BUTTON_NO);
    testsupport::presenter().queueFile(file);
    command(5002);
    ASSERT_EQ(plan().ItemCount(), 2);
    for (const char* name : {"Betoniranje", "Sušenje"}) {
        add(false, QString::fromUtf8(name));
        command(5003);
        EXPECT_EQ(m_folder->read("plan1.xml"), plan().toXml()) << name;
        EXPECT_FALSE(plan().isModified());
    }
    EXPECT_EQ(testsupport::presenter().calls("message").size(), 1u) << "only the question before the open";

    // A FIFO named as a plan: refused at once, the plan shown kept.
    const QString fifo = m_folder->file("cijev.xml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray before = plan().toXml();
    testsupport::presenter().clear();
    testsupport::presenter().queueFile(fifo);
    command(5002);
    shown = testsupport::presenter().calls("message");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Plan nije otvoren: " + fifo + "|Pod tim imenom nije obična datoteka.");
    EXPECT_EQ(plan().toXml(), before);

    // A plan with no row numbers or codes and a row that ends before it starts: shown tidied,
    // and the next command asks nothing and writes nothing.
    const QByteArray untidy = R"(<VelmoraPlan><Item id="1" name="a" start="2026-01-05" end="2026-01-01"/>)"
                              R"(<Item id="2" name="b" start="2026-01-05" end="2026-01-07"/></VelmoraPlan>)";
    m_folder->write("untidy.xml", untidy);
    testsupport::presenter().clear();
    testsupport::presenter().queueFile(m_folder->file("untidy.xml"));
    command(5002);
    ASSERT_EQ(plan().ItemCount(), 2);
    EXPECT_EQ(plan().cellText(plan().ItemByIndex(1), controls::CellWbs), "2") << "numbered on screen";
    EXPECT_FALSE(plan().isModified());
    command(5001);
    EXPECT_EQ(plan().ItemCount(), 0);
    EXPECT_TRUE(testsupport::presenter().calls("message").empty()) << "nothing asked";
    EXPECT_EQ(m_folder->read("untidy.xml"), untidy);
}
