// The calendar's routines and forms over a real database: loading the component, the events
// the component reports written back, the standard categories and their protection, the task
// form's times and its save, and the task report's PDF.
#include <gtest/gtest.h>

#include <QScopeGuard>

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>

#include "controls/CalendarControl.h"
#include "procedures/calendar/CalendarForms.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "procedures/calendar/TaskRules.h"
#include "procedures/calendar/CalendarRoutines.h"
#include "runtime/DateTime.h"
#include "runtime/ErrorClass.h"
#include "runtime/Report.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/support/PreviewZoom.h"
#include "tests/support/PdfWords.h"
#include "tests/support/ProgressWatch.h"
#include "tests/support/ShippedTranslations.h"
#include "tests/support/TimeZone.h"
#include "tests/support/WaitFor.h"

using controls::CalendarControl;
using controls::CalendarEvent;
using namespace panes;

namespace {

// A fixed day lets the expected texts be written out literally: kDay at 9:00 is stored as
// "2026-03-10 09:00", and kDay.addDays(1) at 14:30 as "2026-03-11 14:30".
const QDate kDay(2026, 3, 10);

// Fixture for the calendar tests. On top of the organiser's database it builds a CalendarControl
// and a CalendarRoutines whose side and dependencies point back at fields of this fixture. Each
// test then reads what the routines did through pending, menuMode, deleteFlag and posted, and
// steers the partner picker through picked.
class CalendarData : public OrganiserListsTest {
protected:
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        // When the base setup skipped the test or failed fatally, nothing of the calendar is
        // built; TearDown still runs, and resetting the empty pointers does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        // calendarSelection() is shared by the routines, the task form and every test; clearing it
        // keeps a selection left by an earlier test out of this one's new tasks.
        calendarSelection().clear();
        // The control is made before the routines, so that Side::control() returns it whenever the
        // routines ask.
        control = std::make_unique<CalendarControl>();
        // A fixed size, so the layout the click test measures does not depend on a default window
        // size.
        control->resize(900, 600);
        // The routines write their results through these pointers into the fixture's own fields,
        // which the tests reset and read directly.
        CalendarRoutineDeps d;
        d.pendingCommand = &pending;
        d.menuMode = &menuMode;
        d.deleteFlag = &deleteFlag;
        d.askPartnerLater = false;
        // The routines keep the side, which is a member of this fixture, so they must not outlive
        // it.
        routines = std::make_unique<CalendarRoutines>(side, d);
    }
    void TearDown() override
    {
        // The routines go first: they reach the control through the side, so the control is
        // released only once nothing can call into it.
        routines.reset();
        control.reset();
        OrganiserListsTest::TearDown();
    }

    // Inserts one category row through the table's buffer. The buffer is cleared first so no
    // column from an earlier fetch or insert is carried into the new row. The insert must answer
    // 0, and the id returned is the one given, read back from the buffer.
    long addCategory(long id, const char* name, long colour, long order = 0)
    {
        Access(Tbl::CAL_EventCategories).clearBuffer();
        CALC().ID = int32_t(id);
        CALC().CATEGORIENAME = name;
        CALC().CATEGORIECOLOR = int32_t(colour);
        CALC().ORDER = int32_t(order);
        EXPECT_EQ(Access(Tbl::CAL_EventCategories).TryInsert(), 0);
        return CALC().ID;
    }
    // Inserts a contact with only the name parts and the company filled. The ID is not set here;
    // it is read back from the buffer after the insert, and that number is what the tests then use
    // as a partner.
    long addContact(const char* surname, const char* name, const char* company, const char* middle = "")
    {
        Access(Tbl::CON_Contacts).clearBuffer();
        CON().PREZIME = surname;
        CON().SREDNJEIME = middle;
        CON().IME = name;
        CON().TVRTKA = company;
        EXPECT_EQ(Access(Tbl::CON_Contacts).TryInsert(), 0);
        return CON().ID;
    }
    // Inserts one appointment with location "Ured", status 1, importance 2, busy status 2, not
    // all-day, and partner 0 unless one is given. Start and end are each split into a day column
    // and a time column, and the end is the start plus the minutes. For example, kDay 9:00 with 60
    // minutes gives kDay 10:00 in both halves of the end.
    long addEvent(const char* subject, const char* body, long label, QDateTime start, int minutes, long partner = 0)
    {
        vrt::FileManager& f = Access(Tbl::CAL_CalendarEvents);
        f.clearBuffer();
        CAL().SUBJECT = subject;
        CAL().BODY = body;
        CAL().LOCATION = "Ured";
        CAL().LABELID = int32_t(label);
        CAL().PARTNERID = int32_t(partner);
        CAL().STATUS = 1;
        CAL().IMPORTANCELEVEL = 2;
        CAL().BUSYSTATUS = 2;
        CAL().ISALLDAYEVENT = 0;
        CAL().STARTDATETIME_DATE = vrt::dayFromDate(start.date());
        CAL().STARTDATETIME_TIME = vrt::timeFromQTime(start.time());
        // The end is worked out as a whole date-time before it is split. An appointment that runs
        // past midnight therefore gets the next day in ENDDATETIME_DATE, not only a wrapped time.
        const QDateTime end = start.addSecs(minutes * 60);
        CAL().ENDDATETIME_DATE = vrt::dayFromDate(end.date());
        CAL().ENDDATETIME_TIME = vrt::timeFromQTime(end.time());
        EXPECT_EQ(f.TryInsert(), 0);
        // EVENTID is read from the buffer after the insert, where it holds the number the table
        // gave the row.
        return CAL().EVENTID;
    }
    // One row as "column=value" texts, for comparing before and after.
    std::map<std::string, std::string> row(long id)
    {
        // Each column is read with its own query on the table, not through the buffer, so the map
        // shows what is stored even while the buffer holds something else.
        std::map<std::string, std::string> out;
        for (const char* c : {"PARTNERID", "STATUS", "STARTDATETIME", "ENDDATETIME", "SUBJECT", "LOCATION", "BODY", "BUSYSTATUS",
                              "IMPORTANCELEVEL", "LABELID", "SCHEDULEID", "RECURRENCEPATTERNID", "ISALLDAYEVENT", "ISREMINDER",
                              "REMINDERMINUTESBEFORESTART"}) {
            const auto v = query(std::string("SELECT \"") + c + "\" FROM \"CAL_CalendarEvents\" WHERE \"EVENTID\" = " + std::to_string(id));
            out[c] = v.empty() ? "<none>" : v[0];
        }
        return out;
    }

    // The routines' window: the fixture's component, the partner it is told to pick, the
    // controls posted to.
    struct Side : CalendarSide {
        // The CalendarSide the routines see, answering from the fixture's fields.
        explicit Side(CalendarData& f) : f(f) {}
        CalendarData& f;
        CalendarControl* control() override { return f.control.get(); }
        // Texts pass through untranslated, which is why the tests compare messages with the
        // Croatian sentences themselves.
        QString translate(const QString& text) override { return text; }
        // Returns whatever the test put in picked at the moment the routine asks. As the add
        // test's cases use it, nullopt stands for a cancelled picker and 0 for a picker closed
        // with nobody chosen.
        std::optional<long> pickPartner() override { return f.picked; }
        // Every code the routines post is appended. The click test clears the list before each
        // click and expects exactly one code.
        void postAccepted(int c) override { f.posted.push_back(c); }
    };

    std::unique_ptr<CalendarControl> control;
    // Declared after control and before routines. It only keeps a reference to the fixture, so it
    // can be built before SetUp runs.
    Side side{*this};
    std::unique_ptr<CalendarRoutines> routines;
    // Empty by default, so a routine that asks for a partner when no test has set one sees a
    // cancelled picker.
    std::optional<long> picked;
    std::vector<int> posted;
    // Start values for the routines to overwrite. The click test sets deleteFlag back to 7 before
    // each click and checks that it comes back as 0.
    long pending = 0;
    int menuMode = 1, deleteFlag = 7;
};

} // namespace

// Four rows are loaded, one of them under label 77, which has no category row; the load must still
// show all four and must not stop. The test also checks that each fill saves the store once and
// that PopulateCalendar clears the shared selection start.
TEST_F(CalendarData, LoadShowsEveryRowWithItsLabelAndKeepsGoingPastAMissingCategory)
{
    const long work = addCategory(13, "Posao", 255);
    const long plain = addEvent("Sastanak", "Dnevni red", work, QDateTime(kDay, QTime(9, 0)), 60);
    const long noBody = addEvent("Bez opisa", "", work, QDateTime(kDay, QTime(11, 0)), 30);
    const long noSubject = addEvent("", "Samo opis", work, QDateTime(kDay, QTime(12, 0)), 30);
    const long lostCategory = addEvent("Izgubljena kategorija", "x", 77, QDateTime(kDay, QTime(13, 0)), 30);
    // A selection start is set beforehand, so the check after the load can see that filling the
    // calendar empties it.
    calendarSelection().start = QDateTime(kDay, QTime(8, 0));

    EXPECT_EQ(routines->PopulateCalendar(), 0);
    const controls::CalendarStore& store = control->DataProvider();
    // Four events: the row whose category does not exist is neither dropped nor ends the load.
    EXPECT_EQ(store.count(), 4);
    for (long id : {plain, noBody, noSubject, lostCategory})
        EXPECT_TRUE(store.GetEvent(id)) << id;
    const CalendarEvent* e = store.GetEvent(plain);
    EXPECT_EQ(e->subject, "Sastanak");
    EXPECT_EQ(e->body, "Dnevni red");
    EXPECT_EQ(e->location, "Ured"); // a reload keeps what the form showed
    // The stored day and time columns come back as wall-clock times: a 9:00 start with 60 minutes
    // gives a 10:00 end.
    EXPECT_EQ(e->start, controls::wallTime(kDay, QTime(9, 0)));
    EXPECT_EQ(e->end, controls::wallTime(kDay, QTime(10, 0)));
    ASSERT_TRUE(store.label(work));
    // 255 shows as pure red here, and 65280 as pure green below, so the stored colour number
    // carries red in its lowest byte and green in the next.
    EXPECT_EQ(store.label(work)->colour, QColor(255, 0, 0));
    EXPECT_EQ(store.label(work)->name, "Posao");
    // No label is made for category 77, whose row does not exist.
    EXPECT_FALSE(store.Find(77));
    EXPECT_TRUE(testsupport::presenter().calls("stop").empty());
    // One save after the first fill; after the second and third fills the count must be 3, one
    // save per fill.
    EXPECT_EQ(store.saves(), 1);
    EXPECT_FALSE(calendarSelection().start.isValid());

    // A category given another colour shows it at the next fill.
    ASSERT_EQ(Access(Tbl::CAL_EventCategories).ExecSql("UPDATE \"CAL_EventCategories\" SET \"CATEGORIECOLOR\" = 65280 WHERE \"ID\" = 13"), 0);
    EXPECT_EQ(routines->PopulateCalendar(), 0);
    EXPECT_EQ(store.label(work)->colour, QColor(0, 255, 0));

    // An empty table: an empty calendar, still shown and saved.
    ASSERT_EQ(Access(Tbl::CAL_CalendarEvents).ExecSql("DELETE FROM \"CAL_CalendarEvents\""), 0);
    // With no rows at all, the fill still returns 0 and the store is saved: the third save
    // overall.
    EXPECT_EQ(routines->PopulateCalendar(), 0);
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.saves(), 3);
}

// An event the user made in the component: stored with the chosen partner under a number the
// table gives (never one used before), or dropped when no partner is chosen.
TEST_F(CalendarData, AddedEventIsStoredWithItsPartnerOrDropped)
{
    // The partner that every storing case expects in PARTNERID.
    const long partner = addContact("Horvat", "Ana", "Velmora d.o.o.");
    struct Case {
        const char* name;
        int rowsBefore;         // rows added first
        bool deleteLast;        // and the last of them deleted again
        std::optional<long> pick;
        bool stored;
    };
    // Each case starts from an emptied table. rowsBefore and deleteLast shape the number counter
    // before the add, and pick is what the partner picker answers.
    const Case cases[] = {
        {"empty table", 0, false, partner, true},
        {"after two rows", 2, false, partner, true},
        {"after the last row was deleted", 2, true, partner, true},
        {"picker cancelled", 1, false, std::nullopt, false},
        {"nobody picked", 1, false, 0L, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Access(Tbl::CAL_CalendarEvents).ExecSql("DELETE FROM \"CAL_CalendarEvents\""), 0);
        // SQLite's sqlite_sequence keeps the highest AUTOINCREMENT number given out, even after
        // those rows are deleted; COALESCE gives 0 when the table has never had a row. The stored
        // case expects the new row's number to follow this value.
        long highest = std::stol(query("SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence WHERE name = 'CAL_CalendarEvents'").at(0));
        for (int i = 0; i < c.rowsBefore; ++i)
            highest = addEvent("Postojeći", "x", 0, QDateTime(kDay, QTime(8, 0)), 30);
        if (c.deleteLast) {
            // Deleting the row with the highest number leaves the counter where it was, so the
            // stored case expects highest + 1, not the deleted number given out again.
            ASSERT_EQ(Access(Tbl::CAL_CalendarEvents).ExecSql("DELETE FROM \"CAL_CalendarEvents\" WHERE \"EVENTID\" = " + std::to_string(highest)), 0);
        }
        // The calendar is refilled so the component holds exactly the table's rows before the
        // user's event is added.
        routines->PopulateCalendar();
        const int rows = count("CAL_CalendarEvents");
        // Messages from the fill are cleared, so only what the add says is counted.
        testsupport::presenter().clear();

        // The event gets the number the store hands to user-made events; the routine is then told
        // of it by that number.
        CalendarEvent e = control->DataProvider().CreateEventEx(control->DataProvider().newUserId());
        e.subject = "Novi";
        e.body = "Opis";
        e.location = "Zagreb";
        e.start = QDateTime(kDay, QTime(15, 0));
        e.end = QDateTime(kDay, QTime(16, 30));
        e.label = 3;
        e.importance = 2;
        e.allDay = false;
        // The reminder is set on the component's copy, yet the stored row is expected to have
        // ISREMINDER 0 and STATUS 0.
        e.reminder = true;
        control->DataProvider().AddEvent(e);
        // Set just before the routine runs, since the side reads it only when the routine asks for
        // a partner.
        picked = c.pick;
        const int result = routines->S_CalendarEvents("EventAddedEx", e.id);

        // The user-made copy under its own number goes whether the row is stored or refused. A
        // stored event comes back under its table number, checked below.
        EXPECT_FALSE(control->DataProvider().GetEvent(e.id)) << "the component's own copy goes either way";
        if (c.stored) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(count("CAL_CalendarEvents"), rows + 1);
            const long id = std::stol(query("SELECT MAX(\"EVENTID\") FROM \"CAL_CalendarEvents\"").at(0));
            // For example, with two rows numbered n+1 and n+2 and the second one deleted, highest
            // is n+2 and the new row must get n+3.
            EXPECT_EQ(id, highest + 1) << "a deleted row's number is never given again";
            const auto r = row(id);
            EXPECT_EQ(r.at("SUBJECT"), "Novi");
            EXPECT_EQ(r.at("LOCATION"), "Zagreb");
            EXPECT_EQ(r.at("PARTNERID"), std::to_string(partner));
            EXPECT_EQ(r.at("LABELID"), "3");
            EXPECT_EQ(r.at("IMPORTANCELEVEL"), "2");
            EXPECT_EQ(r.at("STATUS"), "0");
            EXPECT_EQ(r.at("ISREMINDER"), "0");
            ASSERT_TRUE(control->DataProvider().GetEvent(id));
            // Under its new number, the store shows the times the user set, as wall-clock values.
            EXPECT_EQ(control->DataProvider().GetEvent(id)->start, controls::asWallTime(e.start));
            EXPECT_EQ(control->DataProvider().GetEvent(id)->end, controls::asWallTime(e.end));
        } else {
            // Result 1 and no new row: the refusal is told once, under the error caption.
            EXPECT_EQ(result, 1);
            EXPECT_EQ(count("CAL_CalendarEvents"), rows);
            const auto messages = testsupport::presenter().calls("message");
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, "Task nema dodjeljenog partnera!");
            EXPECT_EQ(messages[0].caption, "Greška");
        }
    }
    // An event the component reports with a positive identifier already has its row.
    const int rows = count("CAL_CalendarEvents");
    // A positive number stands for a row the table already has. Adding it to the store and
    // reporting it must not insert a second row.
    CalendarEvent known = control->DataProvider().CreateEventEx(4242);
    control->DataProvider().AddEvent(known);
    EXPECT_EQ(routines->S_CalendarEvents("EventAddedEx", 4242), 0);
    EXPECT_EQ(count("CAL_CalendarEvents"), rows);
}

// A drag in the component writes back the event's new times over the row as the calendar
// read it; every other column stays as stored, whatever the component's copy holds.
TEST_F(CalendarData, ChangedEventWritesBackOnlyItsTimes)
{
    const long partner = addContact("Kovač", "Ivo", "");
    const long id = addEvent("Staro", "Stari opis", 2, QDateTime(kDay, QTime(9, 0)), 60, partner);
    routines->PopulateCalendar();
    // The row as the fill read it; every column except the two times must end up equal to this.
    const auto before = row(id);
    CalendarEvent* e = control->DataProvider().GetEvent(id);
    ASSERT_TRUE(e);
    // The times and every other field are changed on the component's copy; only the times may
    // reach the row.
    e->start = QDateTime(kDay.addDays(1), QTime(14, 30));
    e->end = QDateTime(kDay.addDays(2), QTime(0, 15)); // over midnight: the end on the next day
    e->subject = "Novo";
    e->location = "Split";
    e->body = "Novi opis";
    e->reminder = true;
    e->reminderMinutes = 15;
    e->label = 9;
    e->importance = 0;
    e->busyStatus = 0;
    e->allDay = true;
    // The routine is told only the event number and takes the new times from the store's copy.
    routines->S_CalendarEvents("EventChangedEx", id);
    const auto after = row(id);
    const std::set<std::string> changed = {"STARTDATETIME", "ENDDATETIME"};
    // Every column in the before-map is checked: the two times must differ and all the others must
    // match, so a column written back by mistake is named in the failure.
    for (const auto& [column, value] : before) {
        if (changed.count(column))
            EXPECT_NE(after.at(column), value) << column;
        else
            EXPECT_EQ(after.at(column), value) << column;
    }
    // The first 16 characters are "YYYY-MM-DD HH:MM", so seconds are left out of the comparison.
    EXPECT_EQ(after.at("STARTDATETIME").substr(0, 16), "2026-03-11 14:30");
    EXPECT_EQ(after.at("ENDDATETIME").substr(0, 16), "2026-03-12 00:15");
}

// Another program (a connection of its own) changes or deletes the appointment after the
// calendar read it, then the user drags it: the change is refused with the one sentence and
// nothing of the other program's is taken back, or the deleted row's sentence is told; the
// calendar then shows the rows as they stand. Without another program, drag after drag is
// stored without a word, as is a drag after the task form stored the event.
TEST_F(CalendarData, ADragOverAnotherProgramsChangeIsRefusedAndTheCalendarReadAgain)
{
    // Each case runs one statement on another connection between the fill and the drags, and names
    // the sentence the drag must produce.
    struct Case {
        const char* name;
        std::string otherProgram; // %1: the event's number
        QString told;             // empty: stored without a word
    };
    const Case cases[] = {
        {"texts changed", "UPDATE CAL_CalendarEvents SET SUBJECT = 'Vanjski Čćžšđ', LOCATION = 'Đakovo' WHERE EVENTID = %1",
         vrt::recordChangedText()},
        {"partner changed", "UPDATE CAL_CalendarEvents SET PARTNERID = 77 WHERE EVENTID = %1", vrt::recordChangedText()},
        {"deleted", "DELETE FROM CAL_CalendarEvents WHERE EVENTID = %1", vrt::recordGoneText()},
        {"nobody else", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh row for each case; the rows of earlier cases stay in the table and in the
        // calendar.
        const long id = addEvent("Sastanak", "Opis", 2, QDateTime(kDay, QTime(9, 0)), 60);
        routines->PopulateCalendar();
        // read is the row as the calendar read it; stored, taken after the other program, is what
        // a refused drag must leave untouched.
        const auto read = row(id);
        if (!c.otherProgram.empty()) {
            std::string sql = c.otherProgram;
            // Only the first "%1" is replaced with the event's number, and each statement has just
            // one.
            sql.replace(sql.find("%1"), 2, std::to_string(id));
            // otherProgramRuns must answer with an empty text for the case to go on.
            ASSERT_EQ(otherProgramRuns(sql), "");
        }
        const auto stored = row(id);
        testsupport::presenter().clear();
        // Two drags. With nobody else, both must be stored in turn, at 11:00 and then 12:00. A
        // refused first drag ends the loop.
        for (int drag = 0; drag < 2; ++drag) {
            // The event is looked up again on every pass, because a refused drag makes the
            // calendar show the rows afresh.
            CalendarEvent* e = control->DataProvider().GetEvent(id);
            ASSERT_TRUE(e);
            e->start = QDateTime(kDay, QTime(11 + drag, 0));
            e->end = QDateTime(kDay, QTime(12 + drag, 0));
            routines->S_CalendarEvents("EventChangedEx", id);
            const auto told = testsupport::presenter().calls(QStringLiteral("message"));
            if (c.told.isEmpty()) {
                EXPECT_TRUE(told.empty());
                // Drag 0 lands at 11:00 and drag 1 at 12:00. The subject must still be the one
                // that was read, so only the times were written.
                EXPECT_EQ(row(id).at("STARTDATETIME").substr(0, 16), drag ? "2026-03-10 12:00" : "2026-03-10 11:00");
                EXPECT_EQ(row(id).at("SUBJECT"), read.at("SUBJECT"));
                continue;
            }
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].text, c.told);
            EXPECT_EQ(row(id), stored); // nothing written: the other program's row stands
            const CalendarEvent* shown = control->DataProvider().GetEvent(id);
            // A statement that begins with DELETE marks the case whose event must vanish from the
            // calendar.
            if (c.otherProgram.rfind("DELETE", 0) == 0) {
                EXPECT_EQ(shown, nullptr);
            } else {
                ASSERT_TRUE(shown);
                EXPECT_EQ(shown->subject.toStdString(), stored.at("SUBJECT"));
                // The event shown carries the other program's subject and the stored 9:00 start,
                // not the dragged time, because the calendar was read again.
                EXPECT_EQ(shown->start, QDateTime(kDay, QTime(9, 0)));
            }
            break; // a drag of the row as it now stands is the case "nobody else"
        }
        // No case may stop the program.
        EXPECT_TRUE(testsupport::presenter().calls(QStringLiteral("stop")).empty());
    }

    // The task form stored the event (the window hands its row on): a drag then writes over
    // the row as the form left it.
    const long id = addEvent("Forma", "Opis", 2, QDateTime(kDay, QTime(9, 0)), 60);
    routines->PopulateCalendar();
    // A CalendarLink with routines of its own over a second Side of this fixture, so it sees the
    // same control and the same picked value.
    CalendarLink link;
    link.setRoutines(std::make_unique<Side>(*this), {});
    // The row is fetched by primary key, and its subject is changed and updated through the
    // buffer, standing for what the task form stored.
    vrt::FileManager& f = Access(Tbl::CAL_CalendarEvents);
    f.clearBuffer();
    CAL().EVENTID = int32_t(id);
    ASSERT_EQ(f.TryFetch(CAL.PK_CalendarEvents), 0);
    CAL().SUBJECT = "Iz forme";
    ASSERT_EQ(f.TryUpdate(), 0);
    // The fields given to the link describe the row as the form left it; changeEvent passes them
    // on.
    organiser::CalendarEventFields fields;
    fields.id = id;
    fields.subject = "Iz forme";
    fields.start = QDateTime(kDay, QTime(9, 0));
    fields.end = QDateTime(kDay, QTime(10, 0));
    testsupport::presenter().clear();
    // The link's own routines stand for the window's: the row kept is theirs.
    link.changeEvent(fields);
    CalendarEvent* e = control->DataProvider().GetEvent(id);
    ASSERT_TRUE(e);
    e->start = QDateTime(kDay, QTime(15, 0));
    e->end = QDateTime(kDay, QTime(16, 0));
    // The drag goes through the link's routines, the ones told of the form's row. The write must
    // succeed without a message and keep the form's subject.
    link.routines()->S_CalendarEvents("EventChangedEx", id);
    EXPECT_TRUE(testsupport::presenter().calls(QStringLiteral("message")).empty());
    EXPECT_EQ(row(id).at("STARTDATETIME").substr(0, 16), "2026-03-10 15:00");
    EXPECT_EQ(row(id).at("SUBJECT"), "Iz forme");
}

// A drag another program's delete or a trigger refuses: said once, and the calendar shows the
// appointment as stored, or no longer when it is gone.
TEST_F(CalendarData, ARefusedDragShowsTheAppointmentAsStored)
{
    const long partner = addContact("Kovač", "Ivo", "");
    const QDateTime start(kDay, QTime(9, 0));
    const long kept = addEvent("Ostaje", "opis", 2, start, 60, partner);
    const long gone = addEvent("Odlazi", "opis", 2, start, 60, partner);
    routines->PopulateCalendar();
    // In each case something happens meanwhile to one of two rows read by the same fill, and then
    // that row is dragged a day later.
    const struct {
        long id;
        std::function<void()> meanwhile;
        QString said;
    } cases[] = {
        {gone, [&] { ASSERT_EQ(otherProgramRuns("DELETE FROM CAL_CalendarEvents WHERE EVENTID = " + std::to_string(gone)), ""); },
         QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis, pa promjena nije spremljena.")},
        {kept, [&] { query("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON CAL_CalendarEvents BEGIN SELECT RAISE(ABORT, 'refused'); END"); },
         QStringLiteral("Baza podataka nije prihvatila promjenu: promjena nije spremljena.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        testsupport::presenter().clear();
        // meanwhile runs after the fill, so the calendar still shows the old row.
        c.meanwhile();
        CalendarEvent* e = control->DataProvider().GetEvent(c.id);
        ASSERT_TRUE(e);
        e->start = start.addDays(1);
        e->end = start.addDays(1).addSecs(3600);
        routines->S_CalendarEvents("EventChangedEx", c.id);
        // texts() must hold exactly the one sentence for the case, nothing more.
        EXPECT_EQ(testsupport::presenter().texts(), QStringList{c.said});
        const CalendarEvent* shown = control->DataProvider().GetEvent(c.id);
        if (c.id == gone) {
            EXPECT_FALSE(shown) << "no longer drawn";
        } else {
            ASSERT_TRUE(shown);
            // The refused drag leaves the event drawn at its stored 9:00 start, not a day later.
            EXPECT_EQ(shown->start, start) << "back where it is stored";
        }
    }
    // The trigger is dropped so that later tests on this connection can update the table.
    query("DROP TRIGGER refuse");
}

// Double-click and right-click tell the window what was hit; a view change keeps the next
// right-click's menu away.
TEST_F(CalendarData, ClicksSetThePendingEventAndTheMenuMode)
{
    const long id = addEvent("Klik", "x", 0, QDateTime(kDay, QTime(10, 0)), 60);
    // The control is shown on kDay from 8:00, so the 10:00 event is laid out and has a rectangle
    // to click.
    control->show();
    control->goToDate(kDay);
    control->geometry().setFirstHour(8);
    routines->PopulateCalendar();
    // Clicks on the canvas reach the routines only once they are the control's event handler.
    control->setEventHandler(routines.get());
    QRectF onEvent;
    // placed() gives the rectangle each event is drawn in; this event's rectangle is the target of
    // the on-event clicks.
    for (const auto& p : control->placed())
        if (p.id == id)
            onEvent = p.rect;
    ASSERT_FALSE(onEvent.isEmpty());
    // A point 200 pixels below the event's centre, with no event on it.
    const QPoint free = (onEvent.center() + QPointF(0, 200)).toPoint();

    struct Case {
        const char* name;
        QPoint at;
        bool rightClick;
        long pending;
        int menuMode;
        int post;
    };
    // A double-click anywhere posts 4 and leaves menuMode at 1. A right-click posts 5 and sets
    // menuMode to 0 on free space or 2 on the event. pending takes the event's number, or kNoEvent
    // on free space.
    const Case cases[] = {
        {"double-click on free space", free, false, kNoEvent, 1, 4},
        {"double-click on the event", onEvent.center().toPoint(), false, id, 1, 4},
        {"right-click on free space", free, true, kNoEvent, 0, 5},
        {"right-click on the event", onEvent.center().toPoint(), true, id, 2, 5},
    };
    for (const Case& c : cases) {
        // The outputs are reset before each click, with deleteFlag set to 7, so a click that
        // leaves them alone fails the check for 0.
        posted.clear();
        deleteFlag = 7;
        menuMode = 1;
        if (c.rightClick) {
            // The context-menu event carries both the canvas position and the matching global one,
            // as a real right-click would.
            QContextMenuEvent event(QContextMenuEvent::Mouse, c.at, control->canvas()->mapToGlobal(c.at));
            QApplication::sendEvent(control->canvas(), &event);
        } else {
            QTest::mouseDClick(control->canvas(), Qt::LeftButton, {}, c.at);
        }
        EXPECT_EQ(pending, c.pending) << c.name;
        EXPECT_EQ(menuMode, c.menuMode) << c.name;
        EXPECT_EQ(deleteFlag, 0) << c.name;
        EXPECT_EQ(posted, std::vector<int>{c.post}) << c.name;
    }
    // The last case left menuMode at 2; changing the view must put it back to 1.
    control->setViewType(controls::MonthView);
    EXPECT_EQ(menuMode, 1);

    // A selection is kept as values for the task form.
    control->setViewType(controls::DayView);
    // Back in the day view, a selection is set and then reported the way the component reports it.
    control->setSelection(QDateTime(kDay, QTime(13, 0)), QDateTime(kDay, QTime(14, 0)));
    routines->S_CalendarEvents("SelectionChanged", 0);
    // The selection is kept as wall-clock values in the shared selection, ready for the task form
    // to read.
    EXPECT_EQ(calendarSelection().start, controls::wallTime(kDay, QTime(13, 0)));
    EXPECT_EQ(calendarSelection().end, controls::wallTime(kDay, QTime(14, 0)));
}

// Two rows exist before the standard categories are restored: id 3 with a name, colour and order
// of its own, and id 13 as the user's own category. Afterwards the table holds 13 rows: the 12
// standard ones plus 13.
TEST_F(CalendarData, StandardCategoriesAreRestoredAndOthersLeftAlone)
{
    addCategory(3, "Moje", 255, 7);       // renamed and recoloured, renumbered to 7
    addCategory(13, "Vlastita", 4242, 12); // a user's own
    ASSERT_EQ(routines->T_CategoriesColor(), 0);
    const auto rows = query("SELECT \"ID\" || '|' || \"CATEGORIENAME\" || '|' || \"CATEGORIECOLOR\" || '|' || \"ORDER\" "
                            "FROM \"CAL_EventCategories\" ORDER BY \"ID\"");
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], "1|Važno|8421631|1");
    EXPECT_EQ(rows[2], "3|Moje|58880|7"); // the user's name and order kept, the colour back
    EXPECT_EQ(rows[9], "10|Telefonski poziv|253436|10");
    // Id 12 is the pseudo-category at order 999999, so it comes last in any listing by order.
    EXPECT_EQ(rows[11], "12|*** Sve kategorije ***|16777215|999999");
    // A category beyond the standard twelve is left exactly as it was.
    EXPECT_EQ(rows[12], "13|Vlastita|4242|12");

    // In English the standard names follow the language; back in Croatian they return (the
    // shipped table knows every language's name).
    const std::string table = G::QVFile;
    G::QVFile = (testsupport::binDir() + QStringLiteral("/Velmora.qvl")).toStdString();
    // The guard puts the path back even when an assertion ends the test early.
    const auto restore = qScopeGuard([&] { G::QVFile = table; });
    // A side that translates only "Važno". It has no control, and the categories routine works
    // here without one.
    struct English : CalendarSide {
        CalendarControl* control() override { return nullptr; }
        QString translate(const QString& t) override { return t == QStringLiteral("Važno") ? QStringLiteral("Important") : t; }
        std::optional<long> pickPartner() override { return std::nullopt; }
        void postAccepted(int) override {}
    } side;
    // Built with a side only, without dependencies.
    CalendarRoutines english(side);
    // The standard name of id 1 follows the side's translation; the fixture's Croatian routines
    // then bring back the Croatian name.
    ASSERT_EQ(english.T_CategoriesColor(), 0);
    EXPECT_EQ(query("SELECT \"CATEGORIENAME\" FROM \"CAL_EventCategories\" WHERE \"ID\" = 1").at(0), "Important");
    ASSERT_EQ(routines->T_CategoriesColor(), 0);
    EXPECT_EQ(query("SELECT \"CATEGORIENAME\" FROM \"CAL_EventCategories\" WHERE \"ID\" = 1").at(0), "Važno");
}

// categoryRefusal returns the sentence for a request on a category, or an empty text when the
// request is allowed. Request 3 draws the deletion refusals: standard ids 5 and 12 cannot be
// deleted, a used own id 13 cannot either, and an unused own id 14 can. Request 2 is refused only
// for the pseudo-category 12. Request 1 with no row is allowed.
TEST(CategoryRules, RefusalsAndRenumbering)
{
    struct Case {
        int request;
        long id, order;
        bool used;
        const char* refusal;
    };
    const Case cases[] = {
        {3, 5, 5, false, "Standardne kategorije se ne mogu brisati !"},
        {3, 12, 999999, false, "Standardne kategorije se ne mogu brisati !"},
        {3, 13, 12, true, "Kategorija se koristi u zadacima !"},
        {3, 14, 13, false, ""},
        {2, 12, 999999, false, "Standardne kategorije se ne mogu mijenjati !"},
        {2, 5, 5, false, ""}, // renamed, its colour kept
        {2, 13, 12, true, ""},
        {1, 0, 0, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mailpeople::categoryRefusal(c.request, c.id, c.order, c.used), QString::fromUtf8(c.refusal))
            << c.request << " " << c.id;

    // The twelve standard rows are given in reverse: id 12 at 999999 and the others at 20 - id, so
    // id 1 sits at 19 and id 11 at 9.
    std::vector<mailpeople::CategoryOrder> current;
    for (long id = 12; id >= 1; --id)
        current.push_back({id, id == 12 ? 999999 : 20 - id});
    long newOrder = 0;
    // renumberedOrders gives each ordinary id its own number as its order (1 to 11), keeps 999999
    // for id 12, and sets newOrder to the next free order, here 12.
    const auto out = mailpeople::renumberedOrders(current, &newOrder);
    for (const auto& c : out)
        EXPECT_EQ(c.order, c.id == 12 ? 999999 : c.id);
    EXPECT_EQ(newOrder, 12);
}

TEST(TaskTimes, NewTaskTimesFromTheSelectionOrNow)
{
    // The clock's seconds are dropped: 10:17:42 gives a 10:17 start, and the default length of 30
    // minutes gives a 10:47 end.
    const QDateTime now(kDay, QTime(10, 17, 42));
    const QDateTime late(kDay, QTime(23, 45, 3));
    struct Case {
        const char* name;
        QDateTime selStart, selEnd;
        bool takeTimes;
        QDateTime clock;
        QDateTime start, end;
    };
    // With times taken from the selection, start and end are used as given. In the month view the
    // selection's days are used with the clock's time, so a selection ending at midnight three
    // days on ends on the last selected day, kDay+2, at 10:47. At 23:45:03 the end passes
    // midnight, to 0:15 on the next day.
    const Case cases[] = {
        {"selection with times", QDateTime(kDay, QTime(14, 0)), QDateTime(kDay, QTime(15, 30)), true, now,
         QDateTime(kDay, QTime(14, 0)), QDateTime(kDay, QTime(15, 30))},
        {"month view: the day, the current time", QDateTime(kDay, QTime(0, 0)), QDateTime(kDay.addDays(1), QTime(0, 0)), false, now,
         QDateTime(kDay, QTime(10, 17)), QDateTime(kDay, QTime(10, 47))},
        {"month view over three days", QDateTime(kDay, QTime(0, 0)), QDateTime(kDay.addDays(3), QTime(0, 0)), false, now,
         QDateTime(kDay, QTime(10, 17)), QDateTime(kDay.addDays(2), QTime(10, 47))},
        {"no selection", {}, {}, true, now, QDateTime(kDay, QTime(10, 17)), QDateTime(kDay, QTime(10, 47))},
        {"no selection, late: the end on the next day", {}, {}, false, late, QDateTime(kDay, QTime(23, 45)),
         QDateTime(kDay.addDays(1), QTime(0, 15))},
        {"month view, late", QDateTime(kDay, QTime(0, 0)), QDateTime(kDay.addDays(1), QTime(0, 0)), false, late,
         QDateTime(kDay, QTime(23, 45)), QDateTime(kDay.addDays(1), QTime(0, 15))},
    };
    for (const Case& c : cases) {
        const mailpeople::TaskTimes t = mailpeople::newTaskTimes(c.selStart, c.selEnd, c.takeTimes, c.clock);
        EXPECT_EQ(t.start, c.start) << c.name;
        EXPECT_EQ(t.end, c.end) << c.name;
        // Every pair produced must itself pass the order check.
        EXPECT_TRUE(mailpeople::timesInOrder(t)) << c.name;
    }
    // An end one minute before the start fails the check.
    EXPECT_FALSE(mailpeople::timesInOrder({QDateTime(kDay, QTime(10, 0)), QDateTime(kDay, QTime(9, 59))}));
    // Category 12 and no category both become 0; any other id is kept.
    EXPECT_EQ(mailpeople::newTaskCategory(12), 0);
    EXPECT_EQ(mailpeople::newTaskCategory(std::nullopt), 0);
    EXPECT_EQ(mailpeople::newTaskCategory(5), 5);
    // Trailing spaces, tabs and line breaks are removed, and the text itself stays.
    EXPECT_EQ(mailpeople::taskBodyFromText(QStringLiteral("Pozdrav\n \t ")), QStringLiteral("Pozdrav"));
}

// The task form, run as its callers run it; a test hand fills it in and presses its buttons.
TEST_F(CalendarData, TaskFormInsertsWithTheCallersDefaultsAndRefusesAnEndBeforeTheStart)
{
    // The contact has a middle name, which the form's partner text is expected to show between the
    // surname and the name.
    const long partner = addContact("Babić", "Maja", "Obrt Maja", "Šima"); // the middle name shows too
    addCategory(5, "Obavezno", 33023, 5);
    // The 14:00–15:00 selection is what the form's times start from.
    calendarSelection().start = QDateTime(kDay, QTime(14, 0));
    calendarSelection().end = QDateTime(kDay, QTime(15, 0));

    int step = 0;
    QStringList seen;
    // Any dialog other than the task form is refused at once.
    testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
        auto* form = qobject_cast<mailpeople::TaskForm*>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        // seen records what the form shows before anything is typed: its times, partner, category
        // and description.
        seen << form->startDate()->date().toString(Qt::ISODate) + " " + form->startTime()->time().toString("HH:mm") + "-"
                    + form->endTime()->time().toString("HH:mm");
        seen << form->partnerName()->text() << form->categoryName()->text() << form->body()->toPlainText();
        form->subject()->setText(QStringLiteral("Poziv"));
        // Emptying the description makes the stored BODY take the subject.
        form->body()->clear();
        // An end before the start is refused and the form stays.
        form->endDate()->setDate(kDay.addDays(-1));
        form->accept();
        EXPECT_FALSE(form->result() == QDialog::Accepted);
        // step counts getting past the refused accept; it must be 1 once the form closes.
        ++step;
        form->endDate()->setDate(kDay);
        form->accept();
        return form->result();
    });
    // The form is run as request 1, a new record, and reports through GLOBALRESPONSE.
    GLOBALREQUEST = 1;
    mailpeople::TaskFormArgs args;
    args.flag = 1;
    args.partnerId = partner;
    args.categoryId = 5;
    // Trailing spaces and a line break, which the description is expected to show trimmed.
    args.text = QStringLiteral("Iz pošte   \n");
    mailpeople::F_Zadaci(nullptr, args, {}, m_folder->path());
    EXPECT_EQ(step, 1);
    EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], "2026-03-10 14:00-15:00");
    EXPECT_EQ(seen[1], "Babić Šima Maja");
    EXPECT_EQ(seen[2], "Obavezno");
    EXPECT_EQ(seen[3], "Iz pošte");
    const auto messages = testsupport::presenter().calls("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Završetak ne može biti prije početka."));
    // The buffer still holds the inserted row, so its EVENTID finds the stored task.
    const long id = CAL().EVENTID;
    const auto r = row(id);
    EXPECT_EQ(r.at("SUBJECT"), "Poziv");
    EXPECT_EQ(r.at("BODY"), "Poziv"); // an empty description takes the subject
    EXPECT_EQ(r.at("PARTNERID"), std::to_string(partner));
    EXPECT_EQ(r.at("LABELID"), "5");
    EXPECT_EQ(r.at("STARTDATETIME").substr(0, 16), "2026-03-10 14:00");

    // From the calendar: category 12 is no category, partner 9999999 is none, and neither
    // number shows. The contact picker opens as the form shows; cancelled, the appointment has
    // no partner, said beside the empty entry, and the keys are in its title: OK stores it at
    // once. From the ribbon (partner 0) the same. Typed letters opened the form: OK asks, and
    // the next OK after a cancel stores no partner.
    const struct {
        // given is the partner the caller passes; typed says whether letters the user typed opened
        // the form.
        long given;
        bool typed;
    } privateCases[] = {{kNoEvent, false}, {0L, false}, {kNoEvent, true}};
    for (const auto& c : privateCases) {
        SCOPED_TRACE(std::to_string(c.given) + (c.typed ? " typed" : ""));
        int asked = 0, oks = 0;
        QStringList shown;
        // The focus widget's object name is kept as text, because the form is gone by the time it
        // is compared.
        QString focused; // by name: the form is gone when it is compared
        testsupport::ScopedDialogRunner second([&](QDialog& dialog) {
            // The contact picker is counted and cancelled each time it opens.
            if (qobject_cast<mailpeople::ContactsBrowse*>(&dialog)) { // the contact picker, cancelled
                ++asked;
                return int(QDialog::Rejected);
            }
            auto* form = qobject_cast<mailpeople::TaskForm*>(&dialog);
            if (!form)
                return int(QDialog::Rejected);
            if (!c.typed) {
                // Without typed letters, the picker opens by itself as the form shows; the test
                // waits up to 5 seconds for it.
                EXPECT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 5000));
            }
            // OK is pressed until the form accepts, at most three times. One press is enough when
            // the picker has already run; it takes two when typed letters opened the form, since
            // the first OK asks for a partner.
            for (; oks < 3 && form->result() != QDialog::Accepted; ++oks) {
                // What the form shows is recorded once, after the picker was cancelled: an empty
                // partner number, the "(bez partnera)" note, empty category entries, and the
                // focus, which is expected on the subject entry.
                if (asked > 0 && shown.isEmpty()) {
                    shown << form->partner()->text() << form->partnerName()->text()
                          << form->findChild<QLineEdit*>("LABELID")->text() << form->categoryName()->text();
                    focused = form->focusWidget() ? form->focusWidget()->objectName() : QString();
                }
                form->subject()->setText(QStringLiteral("Bez partnera"));
                form->accept();
            }
            return form->result();
        });
        // The typed letters are passed to the form through the shared selection.
        calendarSelection().typed = c.typed ? QStringLiteral("B") : QString();
        GLOBALREQUEST = 1;
        // args are reset so the flag and text of the first run do not carry over.
        args = {};
        args.partnerId = c.given;
        // Category 12 is the pseudo-category, so the stored LABELID must be 0.
        args.categoryId = 12;
        mailpeople::F_Zadaci(nullptr, args, {}, m_folder->path());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(oks, c.typed ? 2 : 1);
        EXPECT_EQ(shown, (QStringList{"", "(bez partnera)", "", ""}));
        EXPECT_EQ(focused, QStringLiteral("SUBJECT"));
        EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
        const auto stored = row(CAL().EVENTID);
        // A cancelled picker stores partner 0, whatever number came in.
        EXPECT_EQ(stored.at("PARTNERID"), "0");
        EXPECT_EQ(stored.at("LABELID"), "0");
    }
    // kNoEvent must never end up stored as a partner.
    EXPECT_EQ(query("SELECT COUNT(*) FROM \"CAL_CalendarEvents\" WHERE \"PARTNERID\" = " + std::to_string(kNoEvent)).at(0), "0");
}

// Ctrl+H in an entry of the task form puts back what it held in the task stored last; the
// status and importance lists keep their column layouts in Standard.ini.
// The form's times are wall-clock times: an appointment in the hour the spring clock change
// skips, or across the autumn hour that repeats, saves as typed; an end before the start by the
// wall clock is still refused.
TEST_F(CalendarData, TaskFormSavesTimesInTheHoursAClockChangeSkipsOrRepeats)
{
    // TzGuard sets the process time zone for this test only.
    testsupport::TzGuard tz("Europe/Zagreb");
    // The two days on which the case names place the spring and autumn clock changes in that zone.
    const QDate spring(2027, 3, 28), autumn(2027, 10, 31);
    const struct {
        const char* name;
        QDate day;
        QTime start, end;
        bool saved;
    } cases[] = {
        {"in the skipped hour", spring, QTime(2, 30), QTime(2, 45), true},
        {"from the skipped hour on", spring, QTime(2, 30), QTime(4, 0), true},
        {"in the repeated hour", autumn, QTime(2, 15), QTime(2, 50), true},
        {"end before start in the skipped hour", spring, QTime(2, 45), QTime(2, 30), false},
    };
    // Each case types a start and an end on one day and presses OK once; if OK is refused, a
    // reject follows so the form closes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::presenter().clear();
        calendarSelection().start = QDateTime(c.day, QTime(9, 0));
        calendarSelection().end = QDateTime(c.day, QTime(10, 0));
        testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
            auto* form = qobject_cast<mailpeople::TaskForm*>(&dialog);
            if (!form)
                return int(QDialog::Rejected);
            form->subject()->setText(QString::fromUtf8(c.name));
            form->startDate()->setDate(c.day);
            form->endDate()->setDate(c.day);
            form->startTime()->setTime(c.start);
            form->endTime()->setTime(c.end);
            form->accept();
            if (form->result() != QDialog::Accepted)
                form->reject();
            return form->result();
        });
        GLOBALREQUEST = 1;
        mailpeople::TaskFormArgs args;
        args.flag = 1;
        args.partnerId = 0;
        mailpeople::F_Zadaci(nullptr, args, {}, m_folder->path());
        const auto messages = testsupport::presenter().calls("message");
        if (!c.saved) {
            // The refused case must not complete and must tell the order sentence once.
            EXPECT_NE(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, QStringLiteral("Završetak ne može biti prije početka."));
            continue;
        }
        ASSERT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
        EXPECT_TRUE(messages.empty());
        const auto r = row(CAL().EVENTID);
        // The stored text equals the typed day and time. A 2:30 start in the skipped hour is
        // stored as 02:30, not moved by the clock change.
        EXPECT_EQ(r.at("STARTDATETIME").substr(0, 16), (c.day.toString(Qt::ISODate) + c.start.toString(" HH:mm")).toStdString());
        EXPECT_EQ(r.at("ENDDATETIME").substr(0, 16), (c.day.toString(Qt::ISODate) + c.end.toString(" HH:mm")).toStdString());
    }
}

// A first form stores a task with a subject, a location and a resized status column. A second
// form, with its partner entry cleared, uses Ctrl+H on three entries and is cancelled. Each entry
// must get back what the first task stored, the partner name must follow the restored number, and
// the status column must open at the width it was closed with.
TEST_F(CalendarData, TaskFormFieldHistoryAndListLayouts)
{
    const long partner = addContact("Babić", "Maja", "Obrt Maja");
    GLOBALREQUEST = 1;
    mailpeople::TaskFormArgs args;
    args.partnerId = partner;
    {
        testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
            auto* form = qobject_cast<mailpeople::TaskForm*>(&dialog);
            form->subject()->setText(QStringLiteral("Prvi"));
            form->location()->setText(QStringLiteral("Ured"));
            // Column 0 of the status list is set to 123 pixels before OK, so the layout kept at
            // closing holds that width.
            form->status()->horizontalHeader()->resizeSection(0, 123);
            form->accept();
            return form->result();
        });
        mailpeople::F_Zadaci(nullptr, args, {}, m_folder->path());
        ASSERT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
    }
    QString subject, location, partnerText, name;
    int width = 0;
    testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
        auto* form = qobject_cast<mailpeople::TaskForm*>(&dialog);
        width = form->status()->horizontalHeader()->sectionSize(0);
        // The partner entry is emptied first, so Ctrl+H has something to put back.
        form->partner()->clear();
        for (QLineEdit* e : {form->subject(), form->location(), form->partner()})
            QTest::keyClick(e, Qt::Key_H, Qt::ControlModifier);
        subject = form->subject()->text();
        location = form->location()->text();
        partnerText = form->partner()->text();
        name = form->partnerName()->text();
        form->reject();
        return form->result();
    });
    GLOBALREQUEST = 1;
    // Partner 0, so the partner can only come from the history.
    args.partnerId = 0;
    mailpeople::F_Zadaci(nullptr, args, {}, m_folder->path());
    EXPECT_EQ(subject, QStringLiteral("Prvi"));
    EXPECT_EQ(location, QStringLiteral("Ured"));
    EXPECT_EQ(partnerText, QString::number(partner));
    EXPECT_EQ(name, QStringLiteral("Babić Maja"));
    EXPECT_EQ(width, 123) << "the layout the form closed with";
}

// Category form: refusals close it without a change; an insert renumbers as the form opens.
TEST_F(CalendarData, CategoryFormProtectsStandardCategoriesAndRenumbersAsAnInsertOpens)
{
    // The standard categories are restored first, so ids 1 to 12 exist with their orders.
    ASSERT_EQ(routines->T_CategoriesColor(), 0);
    addCategory(13, "Korištena", 1, 12);
    addCategory(14, "Nekorištena", 2, 13);
    // An event under 13 makes it a used category; 14 has no events.
    addEvent("Koristi 13", "x", 13, QDateTime(kDay, QTime(9, 0)), 30);
    // Out of order, so a renumbering shows.
    ASSERT_EQ(Access(Tbl::CAL_EventCategories).ExecSql("UPDATE \"CAL_EventCategories\" SET \"ORDER\" = 50 WHERE \"ID\" = 2"), 0);

    struct Case {
        int request;
        long id;
        const char* message;
        int response;
    };
    const Case cases[] = {
        {3, 5, "Standardne kategorije se ne mogu brisati !", vrt::REQUEST_CANCELLED},
        {3, 13, "Kategorija se koristi u zadacima !", vrt::REQUEST_CANCELLED},
        {2, 12, "Standardne kategorije se ne mogu mijenjati !", vrt::REQUEST_CANCELLED},
        {2, 5, "", vrt::REQUEST_COMPLETED}, // a standard category's name may change
        {3, 14, "", vrt::REQUEST_COMPLETED},
    };
    // One runner serves all the cases and presses OK wherever the dialog has one.
    testsupport::ScopedDialogRunner runner([](QDialog& dialog) {
        if (auto* ok = dialog.findChild<QPushButton*>("OK"))
            ok->click();
        return dialog.result();
    });
    for (const Case& c : cases) {
        testsupport::presenter().clear();
        // The category is fetched into the buffer first, because the form works on the buffer's
        // row.
        Access(Tbl::CAL_EventCategories).clearBuffer();
        CALC().ID = int32_t(c.id);
        ASSERT_EQ(Access(Tbl::CAL_EventCategories).TryFetch(CALC.CategorieIDKey), 0);
        GLOBALREQUEST = uint8_t(c.request);
        mailpeople::F_TaskCategorie(nullptr, {});
        EXPECT_EQ(GLOBALRESPONSE, c.response) << c.id;
        const auto messages = testsupport::presenter().calls("message");
        if (*c.message) {
            ASSERT_EQ(messages.size(), 1u) << c.id;
            EXPECT_EQ(messages[0].text, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
    // The 12 standard rows plus 13, with 14 deleted.
    EXPECT_EQ(count("CAL_EventCategories"), 13);
    // Refusals and changes do not renumber, so the 50 set above survives.
    EXPECT_EQ(query("SELECT \"ORDER\" FROM \"CAL_EventCategories\" WHERE \"ID\" = 2").at(0), "50");

    // The orders are renumbered while the insert form is open, cancelled or not; a completed
    // insert takes the next number.
    int answer = QDialog::Rejected;
    std::string whileOpen;
    testsupport::ScopedDialogRunner insert([&](QDialog& dialog) {
        // Read while the dialog is still open, so it shows that the orders were renumbered by
        // then.
        whileOpen = query("SELECT \"ORDER\" FROM \"CAL_EventCategories\" WHERE \"ID\" = 2").at(0);
        dialog.findChild<QLineEdit*>("CATEGORIENAME")->setText(QStringLiteral("Nova"));
        if (answer == QDialog::Accepted)
            dialog.findChild<QPushButton*>("OK")->click();
        else
            dialog.reject();
        return dialog.result();
    });
    Access(Tbl::CAL_EventCategories).clearBuffer();
    GLOBALREQUEST = 1;
    mailpeople::F_TaskCategorie(nullptr, {});
    EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_CANCELLED);
    EXPECT_EQ(whileOpen, "2");
    // After the cancel, the renumbering stays and no row is added.
    EXPECT_EQ(query("SELECT \"ORDER\" FROM \"CAL_EventCategories\" WHERE \"ID\" = 2").at(0), "2");
    EXPECT_EQ(count("CAL_EventCategories"), 13) << "the cancelled category is not kept";
    // The order is spoiled again so that the accepted run shows a renumbering of its own.
    ASSERT_EQ(Access(Tbl::CAL_EventCategories).ExecSql("UPDATE \"CAL_EventCategories\" SET \"ORDER\" = 50 WHERE \"ID\" = 2"), 0);
    answer = QDialog::Accepted;
    Access(Tbl::CAL_EventCategories).clearBuffer();
    GLOBALREQUEST = 1;
    mailpeople::F_TaskCategorie(nullptr, {});
    EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
    // Expected: ids 1 to 11 at orders 1 to 11, id 12 at 999999, id 13 at 12, and the new row at
    // order 13 under id 15, because 14 was deleted and its number is not given out again.
    const auto orders = query("SELECT \"ID\" || ':' || \"ORDER\" FROM \"CAL_EventCategories\" ORDER BY \"ID\"");
    ASSERT_EQ(orders.size(), 14u);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(orders[size_t(i)], std::to_string(i + 1) + ":" + std::to_string(i + 1));
    EXPECT_EQ(orders[11], "12:999999");
    EXPECT_EQ(orders[12], "13:12");
    EXPECT_EQ(orders[13], "15:13"); // the new one, after the last order given
}

// Only a category of the user's own can take another colour; a standard one gets its colour
// back whenever the tasks tab shows, so its colour button is off.
TEST_F(CalendarData, CategoryColourButtonOnlyForTheUsersOwnCategories)
{
    ASSERT_EQ(routines->T_CategoriesColor(), 0);
    addCategory(13, "Vlastita", 1, 12);
    struct Case {
        int request;
        long id;
        bool enabled;
    };
    // A new category (request 1, no row) and the user's own 13 under request 2 get an enabled
    // button. Request 2 on the standard ids 1, 5, 11 and 12, and requests 3 and 6 on 13, show the
    // button disabled.
    const Case cases[] = {
        {1, 0, true}, {2, 13, true}, {2, 1, false}, {2, 5, false}, {2, 11, false}, {2, 12, false}, {3, 13, false}, {6, 13, false},
    };
    bool shown = false, enabled = false;
    // The runner only records the colour button and then rejects the dialog.
    testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
        auto* colour = dialog.findChild<QPushButton*>("POPCOLORSELECT");
        shown = colour != nullptr;
        enabled = colour && colour->isEnabled();
        dialog.reject();
        return dialog.result();
    });
    for (const Case& c : cases) {
        shown = enabled = false;
        Access(Tbl::CAL_EventCategories).clearBuffer();
        // Id 0 stands for no row: nothing is fetched and the buffer stays cleared.
        if (c.id) {
            CALC().ID = int32_t(c.id);
            ASSERT_EQ(Access(Tbl::CAL_EventCategories).TryFetch(CALC.CategorieIDKey), 0) << c.id;
        }
        GLOBALREQUEST = uint8_t(c.request);
        mailpeople::F_TaskCategorie(nullptr, {});
        // The button must exist in every case; only whether it is enabled varies.
        ASSERT_TRUE(shown) << c.request << "/" << c.id;
        EXPECT_EQ(enabled, c.enabled) << c.request << "/" << c.id;
    }
}

TEST_F(CalendarData, CategoryListRefusesThePseudoCategory)
{
    ASSERT_EQ(routines->T_CategoriesColor(), 0);
    std::vector<std::optional<long>> answers;
    testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
        auto* list = dialog.findChild<QTableWidget*>();
        auto* select = dialog.findChild<QPushButton*>("SELECT");
        // The last row by order is the pseudo-category: refused, the list stays.
        list->selectRow(list->rowCount() - 1);
        select->click();
        EXPECT_FALSE(dialog.result() == QDialog::Accepted);
        // After the standard categories were restored, row 1 by order is id 2; selecting it closes
        // the list.
        list->selectRow(1);
        select->click();
        return dialog.result();
    });
    // The chosen category comes back as an optional id.
    const auto chosen = mailpeople::T_TaskKategorija(nullptr, true, 0, {}, {});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, 2);
    const auto messages = testsupport::presenter().calls("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Ova kategorija ne može biti odabrana !"));
}

// The category list keeps the widths it was closed with, and a typed digit goes to the first
// category whose order begins with it.
TEST_F(CalendarData, CategoryListKeepsItsColumnWidthsAndLocatesByOrder)
{
    ASSERT_EQ(routines->T_CategoriesColor(), 0);
    // The widths are kept in the working folder: this test's own, whatever ran before.
    const testsupport::CwdGuard here(m_folder->path());
    std::vector<int> widths;
    QString located;
    for (int run = 1; run <= 2; ++run) {
        testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
            auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("?List"));
            widths.push_back(list->horizontalHeader()->sectionSize(0));
            if (run == 1) {
                // The first run sets column 0 to 333 before closing.
                list->horizontalHeader()->resizeSection(0, 333);
            } else {
                list->setFocus();
                // Typing 7 must move to the category whose order begins with 7. Among the standard
                // orders 1 to 11 and 999999, that is order 7, which is id 7.
                QTest::keyClicks(list, "7");
                located = list->item(list->currentRow(), 0)->text();
            }
            dialog.reject();
            return dialog.result();
        });
        mailpeople::T_TaskKategorija(nullptr, false, 0, {}, {});
    }
    // The first run sees the width used when nothing is kept; the second sees the 333 the first
    // run closed with.
    EXPECT_EQ(widths, (std::vector<int>{221, 333}));
    // The name of id 7 is read from the table to compare with the row that was found.
    CALC().ID = 7;
    ASSERT_EQ(Access(Tbl::CAL_EventCategories).TryFetch(CALC.CategorieIDKey), 0);
    EXPECT_EQ(located, QString::fromStdString(CALC().CATEGORIENAME));
}

// The selected category's swatch shows its own colour, not one tinted by the selection.
TEST_F(CalendarData, TheSelectedCategoryShowsItsExactColour)
{
    ASSERT_EQ(routines->T_CategoriesColor(), 0);
    // A category of the user's own with a distinctive colour, at order 1.
    addCategory(13, "Zelena", 0x30A050, 1);
    // The exact colour, built from the stored number the way the controls build it.
    const QColor exact = controls::colourFromRgbValue(0x30A050);
    int exactPixels = -1;
    testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
        auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("?List"));
        // A kept width could push the swatch out of sight, so column 0 is fixed at 100.
        list->horizontalHeader()->resizeSection(0, 100); // the swatch in sight, whatever width was kept
        dialog.show();
        int row = 0;
        // Column 3 holds the category id as text, and the loop finds the row for 13.
        while (row < list->rowCount() && list->item(row, 3)->text() != "13")
            ++row;
        list->selectRow(row);
        // Waits until the row is selected and the dialog is shown, so the grab shows the selected
        // look.
        EXPECT_TRUE(testsupport::waitFor([&] { return list->item(row, 1)->isSelected() && dialog.isVisible(); }));
        const QImage shown = list->viewport()->grab().toImage();
        const QRect cell = list->visualItemRect(list->item(row, 1));
        exactPixels = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                exactPixels += shown.pixelColor(x * shown.width() / list->viewport()->width(),
                                                y * shown.height() / list->viewport()->height()).rgb() == exact.rgb();
        dialog.reject();
        return dialog.result();
    });
    mailpeople::T_TaskKategorija(nullptr, false, 0, {}, {});
    // At least half of a 40 by 14 area must be exactly the category's colour.
    EXPECT_GE(exactPixels, 40 * 14 / 2) << "the swatch in its exact colour";
}

// Ctrl+H on the name or on the colour button puts back what the form last stored.
TEST_F(CalendarData, CategoryFormPutsBackTheLastStoredNameAndColour)
{
    ASSERT_EQ(routines->T_CategoriesColor(), 0);
    addCategory(13, "Prva", 1, 12);
    addCategory(14, "Druga", 2, 13);
    // The presenter will answer the next colour dialog with this colour.
    testsupport::presenter().queueColour(QColor(0x12, 0x34, 0x56));
    // change opens the form on a fetched row as a change request, runs act on it, presses OK and
    // requires the request to complete.
    const auto change = [&](long id, const std::function<void(QDialog&)>& act) {
        testsupport::ScopedDialogRunner runner([&](QDialog& dialog) {
            act(dialog);
            dialog.findChild<QPushButton*>("OK")->click();
            return dialog.result();
        });
        Access(Tbl::CAL_EventCategories).clearBuffer();
        CALC().ID = int32_t(id);
        ASSERT_EQ(Access(Tbl::CAL_EventCategories).TryFetch(CALC.CategorieIDKey), 0);
        GLOBALREQUEST = vrt::CHANGE_RECORD;
        mailpeople::F_TaskCategorie(nullptr, {});
        ASSERT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
    };
    // Category 13 gets a new name and the queued colour, which become the last stored values.
    change(13, [](QDialog& d) {
        d.findChild<QLineEdit*>("CATEGORIENAME")->setText(QString::fromUtf8("Šećer"));
        d.findChild<QPushButton*>("POPCOLORSELECT")->click();
    });
    // On category 14, Ctrl+H is pressed on the name entry and then on the colour button, each
    // after it takes the focus.
    change(14, [](QDialog& d) {
        for (const char* field : {"CATEGORIENAME", "POPCOLORSELECT"}) {
            auto* w = d.findChild<QWidget*>(field);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_H, Qt::ControlModifier);
        }
    });
    // Category 14 takes 13's stored name and colour; QColor(0x12, 0x34, 0x56) is stored as
    // 0x563412, with red in the lowest byte.
    EXPECT_EQ(query("SELECT \"CATEGORIENAME\" || '|' || \"CATEGORIECOLOR\" FROM \"CAL_EventCategories\" WHERE \"ID\" = 14"),
              std::vector<std::string>{"Šećer|" + std::to_string(0x563412)});
}

// The task report, written as a PDF and read back with pdftotext.
TEST_F(CalendarData, TaskReportPrintsTheTaskWithItsPartner)
{
    // pdftotext turns the written PDF back into text; without it, the report cannot be read back.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    const long partner = addContact("Perić", "Luka", "Perić i sinovi");
    QString longBody;
    // 300 numbered lines, enough for several pages.
    for (int i = 0; i < 300; ++i)
        longBody += QStringLiteral("Redak opisa broj %1.\n").arg(i + 1);
    const long shortTask = addEvent("Isporuka robe", "Kratki opis", 0, QDateTime(kDay, QTime(9, 0)), 60, partner);
    // Partner 31337 has no contact row.
    const long longTask = addEvent("Dugi zadatak", longBody.toUtf8().constData(), 0, QDateTime(kDay, QTime(9, 0)), 60, 31337);

    // Builds the report for one id, notes its page count, writes it as a PDF in the test folder,
    // and returns pdftotext's layout-mode text, waiting up to 20 seconds for it.
    auto pdfText = [this](long id, int* pages) {
        vrt::Report report;
        mailpeople::buildTaskReport(report, id, {});
        *pages = report.pageCount();
        const QString pdf = m_folder->file(QStringLiteral("task%1.pdf").arg(id));
        EXPECT_TRUE(report.writePdf(pdf));
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    int pages = 0;
    const QString text = pdfText(shortTask, &pages);
    EXPECT_EQ(pages, 1);
    for (const char* part : {"Isporuka robe", "Prezime i ime:", "Perić Luka", "Perić i sinovi", "Početak:", "Kratki opis", "Ured"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2026"))); // four-digit years

    // A partner that is gone: the task still prints, with empty partner fields.
    const QString longText = pdfText(longTask, &pages);
    // The long description runs over more than three pages and is printed down to its last line.
    EXPECT_GT(pages, 3);
    EXPECT_TRUE(longText.contains(QStringLiteral("Redak opisa broj 300.")));
    EXPECT_TRUE(longText.contains(QStringLiteral("Dugi zadatak")));

    vrt::Report empty;
    // With no row under this id, the report has no pages.
    mailpeople::buildTaskReport(empty, 987654, {});
    EXPECT_EQ(empty.pageCount(), 0);
}

// A task's long title and partner wrap and print whole; the lines below them move down.
TEST_F(CalendarData, TaskReportsLongTextsPrintWhole)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    using testsupport::boxOf;
    using testsupport::findPhrase;
    // Texts long enough that they must wrap on the page.
    const QString company = QStringLiteral("Građevinsko poduzeće Šljunčara i betonara Đurđevac s vrlo dugim nazivom d.o.o.");
    const QString title = QStringLiteral("Dogovor o isporuci armature za novu zgradu uz obilazak gradilišta i potpis ugovora sa šefom");
    const long partner = addContact("Čolić", "Žana", company.toUtf8().constData());
    const long task = addEvent(title.toUtf8().constData(), "Opis", 0, QDateTime(kDay, QTime(9, 0)), 60, partner);
    vrt::Report report;
    mailpeople::buildTaskReport(report, task, {});
    const QString pdf = m_folder->file(QStringLiteral("task.pdf"));
    ASSERT_TRUE(report.writePdf(pdf));
    // pdfWords reads every word with its box; expectNoWordOverWord fails if any two words overlap.
    const auto words = testsupport::pdfWords(pdf);
    testsupport::expectNoWordOverWord(words);
    const auto named = findPhrase(words, company);
    const auto person = findPhrase(words, QStringLiteral("Prezime i ime: Čolić Žana"));
    const auto titled = findPhrase(words, title);
    const auto place = findPhrase(words, QStringLiteral("Lokacija: Ured"));
    ASSERT_FALSE(named.empty() || person.empty() || titled.empty() || place.empty());
    // The person line must start below the last line of the wrapped company name, within one unit.
    // In the same way, the location must come below the title, and the last "Opis" below the
    // location.
    EXPECT_GE(person.front().box.top(), boxOf(named).bottom() - 1);
    EXPECT_GE(place.front().box.top(), boxOf(titled).bottom() - 1);
    EXPECT_GE(findPhrase(words, QStringLiteral("Opis")).back().box.top(), place.front().box.bottom() - 1);
}

// The task report lays a long description out under the "Progress..." window, its texts
// translated: its "Cancel" ends the report with no preview; left alone, the preview opens.
TEST_F(CalendarData, TaskReportShowsItsProgressAndCancelStopsIt)
{
    // 400 lines, so the layout takes long enough for the progress window to show.
    QString longBody;
    for (int i = 0; i < 400; ++i)
        longBody += QStringLiteral("Redak opisa broj %1.\n").arg(i + 1);
    const long task = addEvent("Dugi zadatak", longBody.toUtf8().constData(), 0, QDateTime(kDay, QTime(9, 0)), 60,
                               addContact("Perić", "Luka", "Perić i sinovi"));
    // Every text is wrapped in brackets, so the watch can find the translated window and button by
    // their texts.
    const auto tr = [](const QString& t) { return QLatin1Char('[') + t + QLatin1Char(']'); };
    // GLOBALRESPONSE starts at 0 and gets its earlier value back when the test ends.
    const testsupport::ScopedValue<uint8_t> response(GLOBALRESPONSE, uint8_t(0));
    {
        testsupport::PreviewZoom previews;
        // The watch looks for the translated window, and with true it presses Cancel once the
        // window shows.
        testsupport::ProgressWatch watch(QStringLiteral("[Progress...]"), QStringLiteral("[Cancel]"), true);
        mailpeople::R_Task(task, tr);
        EXPECT_TRUE(watch.clicked) << "the window showed with its Cancel while the description was laid out";
        // Cancel came before the layout was done.
        EXPECT_LT(watch.percentAtClick, 100);
        EXPECT_EQ(previews.previews, 0) << "nothing half-printed";
        EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_CANCELLED);
        // The window must be gone after the report ends.
        WAIT_TRUE(!watch.visibleNow());
    }
    {
        testsupport::PreviewZoom previews;
        // With false, the watch only observes and presses nothing.
        testsupport::ProgressWatch watch(QStringLiteral("[Progress...]"), QStringLiteral("[Cancel]"), false);
        mailpeople::R_Task(task, tr);
        EXPECT_TRUE(watch.shown);
        EXPECT_EQ(previews.previews, 1);
        EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
        WAIT_TRUE(!watch.visibleNow());
    }
}

// Every text the calendar, its forms and its report show has an English row.
TEST(CalendarLanguage, EveryShownTextHasAnEnglishRow)
{
    // Collects every text to be checked: the standard category names plus the texts listed below.
    std::set<QString> texts;
    for (const StandardCategory& c : standardCategories())
        texts.insert(QString::fromUtf8(c.name));
    for (const char* t : {"Dan", "Radni tjedan", "Tjedan", "Mjesec", "Danas", "Kalendar", "Task nema dodjeljenog partnera!", "Greška",
                          "Odaberite zadatak u kalendaru.", "Zadaci", "Unos novog zapisa", "Izmjena zapisa", "BRISANJE zapisa",
                          "Kontakt:", "Početak i  završetak", "Početak:", "Završetak:", "Vrijeme:", "Naslov:", "Lokacija:", "Opis:",
                          "Status:", "Važnost:", "Kategorija:", "Nije gotovo", "U toku", "Gotovo", "Nije važno", "Napomena",
                          "Važno", "Izuzetno važno", "Prekid", "Završetak ne može biti prije početka.", "Kontakti", "Traži",
                          "Prezime i ime", "Tvrtka", "Izbor", "Zatvori", "Kategorije", "Naziv", "Unos", "Izmjena", "Brisanje",
                          "Ova kategorija ne može biti odabrana !", "Naziv kategorije:", "Boja:", "Boja...",
                          "Upišite naziv kategorije.", "Standardne kategorije se ne mogu brisati !",
                          "Kategorija se koristi u zadacima !", "Standardne kategorije se ne mogu mijenjati !", "Zadatak",
                          "Tvrtka:", "Prezime i ime:"})
        texts.insert(QString::fromUtf8(t));
    // expectEnglishRows checks that each collected text has an English row.
    testsupport::expectEnglishRows(texts);
}

// Dates are values shown with four-digit years, whatever the locale's short pattern says.
TEST(TaskFormDates, FourDigitYearsInEveryLocale)
{
    // The guard puts the default locale back after the loop.
    const testsupport::ScopedDefaultLocale locale;
    for (const auto& [language, country] : {std::pair{QLocale::C, QLocale::AnyCountry}, std::pair{QLocale::English, QLocale::UnitedStates},
                                            std::pair{QLocale::Croatian, QLocale::Croatia}, std::pair{QLocale::German, QLocale::Germany}}) {
        QLocale::setDefault(QLocale(language, country));
        // A task form built as a change request with empty arguments, only so its date field can
        // be read.
        mailpeople::TaskForm form({}, vrt::CHANGE_RECORD, {}, {});
        form.startDate()->setDate(QDate(1999, 12, 31));
        // Whatever the locale, the display format must carry a four-digit year, the shown text
        // must hold 1999, and the date value must stay as set.
        EXPECT_TRUE(form.startDate()->displayFormat().contains(QStringLiteral("yyyy"))) << form.startDate()->displayFormat().toStdString();
        EXPECT_TRUE(form.startDate()->text().contains(QStringLiteral("1999"))) << form.startDate()->text().toStdString();
        EXPECT_EQ(form.startDate()->date(), QDate(1999, 12, 31));
    }
}
