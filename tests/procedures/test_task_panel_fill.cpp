// W_First.FillTaskPanel on a real database: the open tasks as lines, the demonstration tasks
// around today, the notes' tags, the backup on start and the order of the window's steps.
#include "procedures/organiser/panes/TaskPanelFill.h"
#include "procedures/mail/MailActions.h"
#include "tests/procedures/ProcedureRecorders.h"
#include "procedures/organiser/panes/TaskPanelWidget.h"
#include "runtime/DateTime.h"
#include "runtime/IniFile.h"
#include "runtime/Paths.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/support/ShippedTranslations.h"

#include <QLocale>

using namespace organiser;
using panes::TaskPanelFill;

namespace {

// One calendar row for add(): status 2 is a done task, which the panel never lists, and start is
// parsed by vrt::dateTimeFromText into the separate date and time fields. Subject, body and label
// default so most tests give only id, status, start and location.
struct Event {
    int id;
    int status;
    const char* start; // "YYYY-MM-DD HH:MM:SS"
    const char* location;
    const char* subject = "Zadatak";
    const char* body = "";
    int label = 0;
};

// Fixture over a real organiser database. RecordingSide reads and writes the fixture's flags and
// appends each step to the shared log, so a test sets placed or the hidden flags, runs a
// TaskPanelFill and compares log.take() with the expected order of steps.
class TaskPanelFillTest : public OrganiserListsTest {
protected:
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        // The list set is built only after the base fixture has opened its database and only when
        // that fixture does not skip the test.
        if (!IsSkipped())
            lists.emplace();
    }
    void TearDown() override
    {
        // Torn down before the base, in the reverse order of SetUp, so the lists go before what
        // the base closes.
        lists.reset();
        OrganiserListsTest::TearDown();
    }
    void add(const Event& e)
    {
        // Clearing the buffer first keeps fields from the previous add out of this row.
        Access(Tbl::CAL_CalendarEvents).clearBuffer();
        CAL().EVENTID = e.id;
        CAL().STATUS = e.status;
        // The partner is derived from the id, so event 5 stores partner 45, which is the third
        // argument later seen in F_Zadaci(5,0,45,3,"").
        CAL().PARTNERID = 40 + e.id;
        CAL().LABELID = e.label;
        const auto [day, time] = vrt::dateTimeFromText(QString::fromLatin1(e.start));
        CAL().STARTDATETIME_DATE = CAL().ENDDATETIME_DATE = day;
        CAL().STARTDATETIME_TIME = time;
        // Ends on the start's day, 360000 time units later; the demonstration test reads this back
        // as one hour (09:15 to 10:15).
        CAL().ENDDATETIME_TIME = time + 360000;
        CAL().SUBJECT = e.subject;
        CAL().LOCATION = e.location;
        CAL().BODY = e.body;
        ASSERT_EQ(Access(Tbl::CAL_CalendarEvents).Insert(), 0);
    }
    std::string stored(int id, const char* column)
    {
        // Returns the stored text of one column of the event, or "none" when no row has that
        // EVENTID.
        const auto r = query(std::string("SELECT ") + column + " FROM CAL_CalendarEvents WHERE EVENTID = " + std::to_string(id));
        return r.empty() ? "none" : r[0];
    }
    void setIni(const char* key, const char* value)
    {
        // Writes into the Backup section of Standard.ini in the fixture's folder, which the backup
        // test deletes before each case.
        vrt::IniFile(m_folder->file("Standard.ini")).put("Backup", key, value);
    }

    // Every step writes its name to the log; the chart and the window start hidden.
    struct RecordingSide : panes::TaskPanelSide {
        explicit RecordingSide(TaskPanelFillTest& t) : test(t) {}
        TaskPanelFillTest& test;
        // The "T:" prefix shows which texts went through translation; the heading is expected as
        // "T:" + kTaskPanelHeading.
        QString translate(const QString& t) override { return "T:" + t; }
        // A fixed today makes the demonstration tasks land on 2026-12-09, 12-10 and 12-11.
        QDate today() override { return QDate(2026, 12, 10); }
        void showPanel() override { test.log.add("showPanel"); }
        void refreshPanel() override { test.log.add("refreshPanel"); }
        bool panelPlaced() override { return test.placed; }
        int noteRows() override { return test.lists->list(ctl::Notes).rowCount(); }
        QString noteCell(const QString& f, int r) override { return test.lists->list(ctl::Notes).cell(f, r); }
        void resetNotes() override
        {
            test.log.add("resetNotes");
            test.lists->list(ctl::Notes).reset();
        }
        // The comma operator logs the step and returns 0 as the chart's result.
        int drawFinanceChart() override { return test.log.add("DrawFinanceChart"), 0; }
        bool chartHidden() override { return test.chartHidden; }
        void showChart() override
        {
            test.log.add("showChart");
            test.chartHidden = false;
        }
        // Routed to the recorded forms, which log it into the same CallLog, so a backup shows up
        // between the chart and showChart as W_Backup("/backup").
        void backup(const QString& dest) override { test.forms.W_Backup(dest); }
        // Once the panel is connected, the tab's switch asks for a refill while the fill runs.
        int tabChanged() override
        {
            test.log.add("TabChanged");
            // Only ever turns placed on, and only when placedByTab is set; a panel that is already
            // placed stays placed.
            test.placed = test.placed || test.placedByTab;
            if (TaskEditor* editor = test.panel.editor())
                editor->refill();
            return 0;
        }
        bool windowHidden() override { return test.windowHidden; }
        void showWindow() override
        {
            test.log.add("showWindow");
            test.windowHidden = false;
        }
    };

    TaskPanelModel panel;
    std::optional<ListSet> lists;
    TagSetClass tags;
    CallLog log;
    // Built from log, so log must stay declared before forms.
    RecordedForms forms{log};
    // Both start hidden so the first run shows them; once shown, a later run in the same test logs
    // neither showChart nor showWindow.
    bool chartHidden = true, windowHidden = true;
    bool placed = true, placedByTab = false;
    // Declared last so every member it refers to through the test is already built.
    RecordingSide side{*this};
};

} // namespace

TEST_F(TaskPanelFillTest, OpenTasksAreListedLatestFirstWithTheirStatusIcon)
{
    // A body longer than a read block holds is listed as a whole one is (three bytes a letter:
    // the block's part is shorter than the line the panel shows).
    std::string longBody;
    // Three UTF-8 bytes per letter: the loop stops at exactly 1500 bytes, which is 500 letters.
    while (longBody.size() < 1500)
        longBody += "文";
    const Event events[] = {
        {1, 0, "2026-12-01 08:00:00", "Ured"},
        {2, 2, "2026-12-20 08:00:00", "Ured", "Gotovo"}, // done: never listed
        {3, 1, "2026-12-15 09:05:00", "Ured"},
        {4, 0, "2026-12-09 14:30:00", "Zagreb", "Sastanak", "Ponijeti ugovor"},
        {5, 0, "2026-11-30 10:00:00", "Split", "Dugi opis", longBody.c_str()},
    };
    for (const Event& e : events)
        add(e);
    // A leftover heading with one line, which the fill must remove together with its line.
    panel.ADDTASK(panel.ADDHEADER("Stari", 0, false), "stara linija", 0, false, {}, false, 99);

    TaskPanelFill fill(panel, m_folder->path(), side, &tags);
    EXPECT_EQ(fill.run(), 0);

    ASSERT_EQ(panel.headers().size(), 1u) << "the previous heading goes with its lines";
    const ptp::HEADERQ& h = panel.headers()[0];
    EXPECT_EQ(h.TITLE, "T:" + panes::kTaskPanelHeading);
    EXPECT_EQ(h.ICONNAME, "hand_paper.ico");
    EXPECT_TRUE(h.ISEXPANDED);
    EXPECT_TRUE(h.ISALWAYSEXPANDED);

    const QString images = vrt::joinPath(m_folder->path(), "Images");
    // Latest start first, and the done task 2 is missing although it starts latest: status 1 takes
    // smiley3.ico, status 0 takes smiley2.ico, both under the folder's Images.
    const std::pair<long, QString> expected[] = {
        {3, vrt::joinPath(images, "smiley3.ico")},
        {4, vrt::joinPath(images, "smiley2.ico")},
        {1, vrt::joinPath(images, "smiley2.ico")},
        {5, vrt::joinPath(images, "smiley2.ico")}};
    ASSERT_EQ(h.TASKQUEUE.size(), std::size(expected));
    for (size_t i = 0; i < h.TASKQUEUE.size(); ++i) {
        EXPECT_EQ(long(h.TASKQUEUE[i].USERDATA), expected[i].first) << i;
        EXPECT_EQ(h.TASKQUEUE[i].ICONNAME, expected[i].second) << i;
    }
    // A line is the short local date, the time to the minute, then subject, location and body,
    // joined by ", ".
    EXPECT_EQ(h.TASKQUEUE[1].TITLE, QLocale().toString(QDate(2026, 12, 9), QLocale::ShortFormat) +
                                      " 14:30, Sastanak, Zagreb, Ponijeti ugovor");
    TaskPanelModel whole;
    // The expected line is built by lineText on a separate model, so the comparison holds whatever
    // length lineText cuts to.
    whole.ADDTASK(whole.ADDHEADER("Cijeli", 0, false),
                  TaskPanelFill::lineText("2026-11-30 10:00:00", "Dugi opis", "Split", QString::fromStdString(longBody)), 0,
                  false, {}, false, 5);
    EXPECT_EQ(h.TASKQUEUE[3].TITLE, whole.headers()[0].TASKQUEUE[0].TITLE);
    EXPECT_TRUE(m_errors.raised.empty());
}

TEST(TaskPanelLine, IsCutToItsCapacityOnACharacterBoundary)
{
    // Each emoji is a surrogate pair, so any cut either keeps both halves or splits one.
    const QString body = QString::fromUtf8("😀").repeated(9000);
    const QString line = TaskPanelFill::lineText("2026-12-09 14:30:00", "S", "L", body);
    EXPECT_EQ(line.toUcs4().size(), 7999);
    // Ending on a low surrogate shows that the last pair was kept whole.
    EXPECT_TRUE(line.back().isLowSurrogate());
    // A done task (status 2) gets no icon.
    EXPECT_EQ(TaskPanelFill::statusIcon("/d", 2), QString());
    testsupport::expectEnglishRows({panes::kTaskPanelHeading});
}

TEST(TaskPanelLine, AnEmptyPartKeepsItsPlaceBetweenTheSeparators)
{
    const QString when = QLocale().toString(QDate(2026, 12, 9), QLocale::ShortFormat) + " 14:30";
    const struct {
        const char* subject;
        const char* location;
        const char* body;
        QString line;
    } cases[] = {
        {"Sastanak", "", "Ponijeti ugovor", when + ", Sastanak, , Ponijeti ugovor"},
        {"Sastanak", "Čakovec", "", when + ", Sastanak, Čakovec, "},
        {"", "", "", when + ", , , "},
    };
    // An empty subject, location or body still gets its ", " on both sides, so each part keeps its
    // position in the line.
    for (const auto& c : cases)
        EXPECT_EQ(TaskPanelFill::lineText("2026-12-09 14:30:00", QString::fromUtf8(c.subject), QString::fromUtf8(c.location),
                                          QString::fromUtf8(c.body)),
                  c.line);
}

TEST_F(TaskPanelFillTest, DemonstrationTasksMoveAroundToday)
{
    // Test3, Test2 and Test1 are the demonstration locations; their 2020 dates are moved around
    // the fixed today.
    add({1, 0, "2020-01-05 09:15:00", "Test3"});
    add({2, 0, "2020-01-05 10:00:00", "Test2"});
    add({3, 0, "2020-01-05 11:30:00", "Test1"});
    TaskPanelFill(panel, m_folder->path(), side, &tags).run();
    // Test3 goes to the day before today, Test2 to today and Test1 to the day after; each keeps
    // its time of day and its one-hour length.
    const char* const expected[][2] = {{"2026-12-09 09:15:00", "2026-12-09 10:15:00"},
                                       {"2026-12-10 10:00:00", "2026-12-10 11:00:00"},
                                       {"2026-12-11 11:30:00", "2026-12-11 12:30:00"}};
    for (int id = 1; id <= 3; ++id) {
        EXPECT_EQ(stored(id, "STARTDATETIME"), expected[id - 1][0]) << id;
        EXPECT_EQ(stored(id, "ENDDATETIME"), expected[id - 1][1]) << id;
    }
}

// Moved already, they are not written again; a refused write ("Osvježi prikaz" on a full disk)
// is told once, not once per task.
TEST_F(TaskPanelFillTest, DemonstrationTasksAroundTodayAreNotWrittenAgainAndARefusalIsToldOnce)
{
    add({1, 0, "2020-01-05 09:15:00", "Test3"});
    add({2, 0, "2020-01-05 10:00:00", "Test2"});
    add({3, 0, "2020-01-05 11:30:00", "Test1"});
    TaskPanelFill(panel, m_folder->path(), side, &tags).run();
    // total_changes() counts the connection's writes, so an equal count after the second run means
    // nothing was rewritten.
    const std::string before = query("SELECT total_changes()")[0];
    TaskPanelFill(panel, m_folder->path(), side, &tags).run();
    EXPECT_EQ(query("SELECT total_changes()")[0], before) << "around today already";

    // Puts the samples back in 2020 so the next run tries to move all three again.
    query("UPDATE CAL_CalendarEvents SET STARTDATETIME = '2020-01-05 09:15:00', ENDDATETIME = '2020-01-05 10:15:00'");
    // Aborts every update of the table, making each of the three writes fail.
    query("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON CAL_CalendarEvents BEGIN SELECT RAISE(ABORT, 'refused'); END");
    m_errors.raised.clear();
    TaskPanelFill(panel, m_folder->path(), side, &tags).run();
    // Dropped before the assertions, so a failed assertion cannot leave the trigger to later
    // statements.
    query("DROP TRIGGER refuse");
    ASSERT_EQ(m_errors.raised.size(), 1u) << "the table's box, once";
    EXPECT_EQ(m_errors.raised[0].first, vrt::Msg_PutFailed);
}

// A panel not on its page yet is left as it is while the fill does all else; it is filled when
// placed: by the tab the fill shows, or later, once.
TEST_F(TaskPanelFillTest, APanelNotYetPlacedIsFilledOnceItIsPlaced)
{
    add({1, 0, "2020-01-05 09:15:00", "Test3"});
    add({4, 0, "2026-12-09 14:30:00", "Zagreb", "Sastanak"});
    const auto lines = [this] {
        return panel.headers().size() == 1 ? panel.headers()[0].TASKQUEUE.size() : size_t(0);
    };
    {
        SCOPED_TRACE("placed later");
        // Not placed: the fill still moves the samples and runs every other step, but it logs no
        // showPanel or refreshPanel and leaves the headings empty.
        placed = false;
        TaskPanelFill fill(panel, m_folder->path(), side, &tags);
        fill.run();
        EXPECT_TRUE(panel.headers().empty());
        EXPECT_EQ(stored(1, "STARTDATETIME"), "2026-12-09 09:15:00") << "the demonstration task moved all the same";
        EXPECT_EQ(log.take(), (QStringList{"resetNotes", "DrawFinanceChart", "showChart", "TabChanged", "showWindow"}));
        // Still not placed, so the pending fill waits.
        fill.fillPanelIfPending();
        EXPECT_TRUE(panel.headers().empty()) << "still not placed";
        placed = true;
        fill.fillPanelIfPending();
        EXPECT_EQ(lines(), 2u);
        EXPECT_EQ(log.take(), (QStringList{"showPanel", "refreshPanel"}));
        // A third call after the pending fill has run logs nothing.
        fill.fillPanelIfPending();
        EXPECT_TRUE(log.take().isEmpty()) << "filled once";
    }
    {
        SCOPED_TRACE("placed by the tab the fill shows");
        // Starts the second case from an empty model; the window and the chart were already shown
        // by the first case's run.
        panel.CLEAR();
        placed = false;
        placedByTab = true;
        TaskPanelFill fill(panel, m_folder->path(), side, &tags);
        fill.run();
        EXPECT_EQ(lines(), 2u);
        // TabChanged marks the panel placed, so the panel's two steps follow it inside the same
        // run, and no showChart or showWindow is logged because both were shown before.
        EXPECT_EQ(log.take(), (QStringList{"resetNotes", "DrawFinanceChart", "TabChanged", "showPanel", "refreshPanel"}));
    }
}

TEST_F(TaskPanelFillTest, OtherTasksAreNotWritten)
{
    // Row 1 with another sample's location, row 2 elsewhere, row 3 missing.
    add({1, 0, "2020-01-05 09:15:00", "Test1"});
    add({2, 0, "2020-01-05 10:00:00", "Ured"});
    add({4, 0, "2020-01-05 11:30:00", "Test1"});
    // The test's statements run on the thread's connection, so its count of changes sees every write.
    const std::string before = query("SELECT total_changes()")[0];
    TaskPanelFill(panel, m_folder->path(), side, &tags).run();
    EXPECT_EQ(query("SELECT total_changes()")[0], before);
    EXPECT_EQ(stored(1, "STARTDATETIME"), "2020-01-05 09:15:00");
    EXPECT_TRUE(m_errors.raised.empty());
}

TEST_F(TaskPanelFillTest, BackupRunsOnceAtStartWhenSetUpWithADestination)
{
    struct Case {
        const char* what;
        const char* onStart;     // nullptr: not written
        const char* destination; // nullptr: not written
        QStringList backups;
    };
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, {}},
        {"on, no destination", "1", nullptr, {}},
        {"on, a blank destination", "1", "   ", {}},
        {"off", "0", "/backup", {}},
        {"on with a destination", "1", "/backup  ", {"W_Backup(\"/backup\")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no backup settings at all.
        QFile::remove(m_folder->file("Standard.ini"));
        if (c.onStart)
            setIni("OnStart", c.onStart);
        if (c.destination)
            setIni("Destination", c.destination);
        // Hides the chart and the window again so that each case runs as a program start.
        chartHidden = windowHidden = true;
        TaskPanelFill fill(panel, m_folder->path(), side, &tags);
        fill.run();
        QStringList expected = {"showPanel", "refreshPanel", "resetNotes", "DrawFinanceChart"};
        expected << c.backups << "showChart" << "TabChanged" << "showWindow";
        EXPECT_EQ(log.take(), expected);

        // A refill finds the chart and the window shown: no second backup.
        fill.run();
        EXPECT_EQ(log.take(), (QStringList{"showPanel", "refreshPanel", "resetNotes", "DrawFinanceChart", "TabChanged"}));
    }
}

TEST_F(TaskPanelFillTest, NotesStoredAsTaggedAreTagged)
{
    // Inserted in order, these get ids 1, 2 and 3, and only statuses of 1 are expected to be
    // tagged.
    for (int status : {1, 0, 1}) {
        Access(Tbl::Notes).clearBuffer();
        NOTE().NASLOV = "Bilješka";
        NOTE().STATUS = uint8_t(status);
        ASSERT_EQ(Access(Tbl::Notes).Insert(), 0);
    }
    // Reset so the notes list reads the three new rows before the fill tags them.
    lists->list(ctl::Notes).reset();
    TaskPanelFill(panel, m_folder->path(), side, &tags).run();
    EXPECT_EQ(tags.size(), 2u);
    EXPECT_TRUE(tags.IsTagged("1"));
    EXPECT_FALSE(tags.IsTagged("2"));
    EXPECT_TRUE(tags.IsTagged("3"));
}

TEST_F(TaskPanelFillTest, AClickedLineOpensItsTaskFormAndACompletedFormFillsAgain)
{
    // The label 3 and partner 45 show up in the form call as F_Zadaci(5,0,45,3,"").
    add({5, 0, "2026-12-09 14:30:00", "Ured", "Zadatak", "", 3});
    add({6, 1, "2026-12-08 14:30:00", "Ured", "Zadatak", "", 0});
    TaskPanelFill fill(panel, m_folder->path(), side, &tags);
    // Connects the panel so that a click on a line opens the task's form through the recorded
    // forms.
    fill.connectPanel(forms, &organiser::mailDesk());
    fill.run();
    // Drops the fill's own steps so that each later take() holds only what a click caused.
    log.take();

    // Maps a 1-based position in the list to the line's ID; task 5 (12-09) comes before task 6
    // (12-08).
    const auto line = [this](int n) { return panel.headers()[0].TASKQUEUE[size_t(n - 1)].ID; };
    const long heading = panel.headers()[0].ID;
    TaskPanelWidget widget(panel);
    widget.resize(300, 300);
    // Sized and refreshed so that the heading has an on-screen rectangle to click before MOUSERECT
    // is read.
    widget.refresh();
    // The heading's title bar takes no click: it stays open.
    const QPoint title = panel.header(heading)->MOUSERECT.rect().center();
    EXPECT_FALSE(panel.TAKEMOUSEBUTTONEVENT(1, title.x(), title.y())) << "the heading does not fold";
    EXPECT_TRUE(panel.GETEXPANDED(heading));

    // Cancelled (or ended on another program's change, which the form said), completed, or the
    // task gone before its form (said here): the panel is filled again as stored.
    const QStringList filled = {"showPanel", "refreshPanel", "resetNotes", "DrawFinanceChart", "TabChanged"};
    // The recorded form answers 2, which is expected back in GLOBALREQUEST, and the panel is still
    // filled again.
    forms.response = 2;
    panel.EXECUTEACTION(heading, line(1), 1, 0);
    EXPECT_EQ(GLOBALREQUEST, 2);
    EXPECT_EQ(log.take(), QStringList{"F_Zadaci(5,0,45,3,\"\")"} + filled);

    forms.response = 1;
    panel.EXECUTEACTION(panel.headers()[0].ID, line(2), 1, 0);
    EXPECT_EQ(log.take(), QStringList{"F_Zadaci(6,0,46,0,\"\")"} + filled);

    // Deleted behind the panel's back, so the next click finds no row: no form is opened, the
    // message is shown and the refill drops the line.
    query("DELETE FROM CAL_CalendarEvents WHERE EVENTID = 5");
    testsupport::presenter().clear();
    panel.EXECUTEACTION(panel.headers()[0].ID, line(1), 1, 0);
    EXPECT_EQ(log.take(), filled) << "no form, the panel filled again";
    EXPECT_EQ(testsupport::presenter().texts(),
              QStringList{QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis.")});
    EXPECT_EQ(panel.headers()[0].TASKQUEUE.size(), 1u) << "the task gone is no longer listed";

    // On screen the heading has its (bundled) icon, and no arrow: it never folds.
    EXPECT_FALSE(TaskPanelWidget::iconOf(panel.headers()[0].ICONNAME).isNull());
    EXPECT_TRUE(panel.headers()[0].ISALWAYSEXPANDED);
}
