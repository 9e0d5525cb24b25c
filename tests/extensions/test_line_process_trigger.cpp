/*
 * Tests three extension pieces. The first is a queue process manager that takes records in cycles
 * on each event, shows a truncated percentage and pauses, completes or cancels. The second is a
 * line file class that creates, appends, reads and replaces CR LF or LF lines by 1-based byte
 * position. The third is trigger managers whose hooks run around the inserts, updates and deletes
 * of one table and can refuse a write with a code and message. The process tests record what the
 * manager asks of its controls. The trigger tests run on the data fixture's database, and some use
 * a cascade that deletes a contact's notes.
 */
#include "tests/data/DataFixture.h"

#include "extensions/LineFile.h"
#include "extensions/ProcessManager.h"
#include "extensions/ProcessWindow.h"
#include "extensions/TriggerManager.h"

#include <functional>
#include <memory>
#include <utility>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include "tests/support/WaitFor.h"

using ext::ANYASCIIFILECLASS;

// ---- timer processing ---------------------------------------------------------------------

namespace {

// Records what the process shows; the bar is not watched.
struct RecordingControls : ext::ProcessControls {
    QStringList log;
    // Holds the last period passed to setTimer, so a test can see 10 while a run is going and 0
    // once it is paused or over.
    int timerPeriod = 0;
    void text(const QString& t) override { log << t; }
    void range(int, int) override {}
    void progress(int) override {}
    void setTimer(int h) override { timerPeriod = h; }
    int timer() override { return timerPeriod; }
    void closeWindow() override { log << "close"; }
};

// A manager over ints that logs the hook calls and keeps each record it was given, in order.
struct Recording : ext::QUEUEPROCESSMANAGERCLASS<int> {
    RecordingControls controls;
    // These aliases are declared after controls, so they bind to a member that already exists.
    QStringList& log = controls.log;
    int& timer = controls.timerPeriod;
    std::vector<int> taken;
    // Installed at once, so the text from RUN and the timer from OPEN both land in the recording.
    Recording() { setControls(&controls); }
    ~Recording() { setControls(nullptr); } // the controls go before the manager's own end
    // Each record taken is copied out, so a test can compare the whole sequence with the queue.
    void TAKERECORD() override { taken.push_back(*current()); }
    void TAKENORECORDS() override
    {
        log << "none";
        // The base hook still runs after the marker is logged, so the manager's own end handling
        // is kept.
        QUEUEPROCESSMANAGERCLASS::TAKENORECORDS();
    }
    void TAKECOMPLETED() override
    {
        log << "completed";
        QUEUEPROCESSMANAGERCLASS::TAKECOMPLETED();
    }
};

} // namespace

TEST(TimerProcessing, CyclesShowThePercentageAndCompleteInTheLastTick)
{
    const std::vector<int> q{1, 2, 3, 4, 5, 6, 7};
    Recording p;
    p.INIT(q);
    p.RECORDSPERCYCLE = 3;
    p.SETCONTROLS("obrađeno", 0, 1, 2, 3);
    // RUN shows the first text before any event, so it has 0 of 7 done.
    p.RUN();
    EXPECT_EQ(p.log, QStringList({"0% obrađeno"}));
    p.OPEN();
    // OPEN starts the timer that a window would use to send the events.
    EXPECT_EQ(p.timer, 10);
    p.log.clear();
    // Each TAKEEVENT(523) takes one cycle of three records. 3 of 7 is 300/7 = 42.86, and it is
    // shown truncated as 42.
    p.TAKEEVENT(523);
    EXPECT_EQ(p.log.back(), "42% obrađeno");
    p.TAKEEVENT(523);
    // 6 of 7 is 600/7 = 85.71, shown as 85.
    EXPECT_EQ(p.log.back(), "85% obrađeno");
    p.TAKEEVENT(523);
    // The last cycle has only the seventh record. It shows 100, then TAKECOMPLETED runs, then the
    // window closes, in that order.
    EXPECT_EQ(p.log.mid(p.log.size() - 3), QStringList({"100% obrađeno", "completed", "close"}));
    EXPECT_EQ(p.taken, q);
    // The flag is set on a normal end too, not only on a cancel.
    EXPECT_TRUE(p.PROGRESSCANCELLED);
    p.TAKEEVENT(523); // ended: nothing more
    EXPECT_EQ(p.taken.size(), 7u);
}

TEST(TimerProcessing, EmptyPausedAndKeptOpen)
{
    const std::vector<int> none;
    Recording empty;
    empty.INIT(none);
    empty.SETCONTROLS("x", 0, 1, 2, 3);
    empty.RUN(); // 0 of 0 is 0 %
    EXPECT_EQ(empty.log, QStringList({"0% x"}));
    // With no records, the first event calls TAKENORECORDS and closes, without OPEN being called.
    empty.TAKEEVENT(523);
    EXPECT_EQ(empty.log.mid(1), QStringList({"none", "close"}));

    const std::vector<int> q{1, 2, 3};
    Recording p;
    p.INIT(q);
    p.SETCONTROLS("x", 0, 1, 2, 3);
    p.RUN();
    // Keeps the controls open after the run completes; the check for "close" at the end depends on
    // it.
    p.SETCLOSEWINDOW(false);
    p.OPEN();
    p.TAKEEVENT(1, 3); // pause
    EXPECT_TRUE(p.ISPAUSED());
    // Pausing stops the timer.
    EXPECT_EQ(p.timer, 0);
    // An event that arrives while paused takes no record.
    p.TAKEEVENT(523);
    EXPECT_TRUE(p.taken.empty());
    p.TAKEEVENT(1, 3); // pressed again: goes on, the timer is set again
    EXPECT_FALSE(p.ISPAUSED());
    EXPECT_EQ(p.timer, 10);
    // Four events are enough to take all three records at the manager's default cycle size and
    // reach the end.
    for (int i = 0; i < 4; ++i)
        p.TAKEEVENT(523);
    EXPECT_EQ(p.taken, q);
    EXPECT_FALSE(p.log.contains("close")); // stays open
    EXPECT_EQ(p.timer, 0);
}

TEST(TimerProcessing, TheWindowRunsOnItsTimer)
{
    // Twenty zero-valued records at four per cycle take five timer cycles.
    std::vector<int> q(20);
    Recording p;
    p.INIT(q);
    p.RECORDSPERCYCLE = 4;
    p.TIMER = 1;
    p.RUN();
    p.TIMER = 1;
    // The window installs itself as the controls and drives p from its own timer.
    ext::ProcessWindow window(p, "Obrada", "gotovo");
    window.show();
    QTest::mouseClick(window.pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(p.ISPAUSED());
    // The second click resumes; without it the wait below would never end.
    QTest::mouseClick(window.pauseButton(), Qt::LeftButton);
    // Completion hides the window, so this waits for the whole run.
    WAIT_TRUE(!window.isVisible());
    EXPECT_EQ(window.bar()->value(), 100);
    EXPECT_EQ(window.text()->text(), "100% gotovo");
    EXPECT_EQ(p.taken.size(), 20u);
}

TEST(TimerProcessing, EscCancelsARunUnderWay)
{
    // Esc and the close button during the run cancel it as "Prekid" does; after it they close.
    for (const bool closeButton : {false, true}) {
        // A queue this large keeps the run going long enough for the cancel to arrive mid-run.
        std::vector<int> q(100000);
        // Defined inside the loop, so each pass gets a fresh manager and window.
        struct Cancelled : Recording {
            int cancelled = 0;
            void TAKECANCELLED() override
            {
                ++cancelled;
                Recording::TAKECANCELLED();
            }
        } p;
        p.INIT(q);
        p.TIMER = 1;
        p.RUN();
        ext::ProcessWindow window(p, "Obrada", "gotovo");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Waits until at least one record is taken, so the cancel lands in a run that has started.
        WAIT_TRUE(!p.taken.empty());
        if (closeButton)
            window.close();
        else
            QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(p.cancelled, 1);
        EXPECT_TRUE(p.PROGRESSCANCELLED);
        // The controls are read through the QPROCESSMANAGERCLASS base; they are the window's own,
        // which must have stopped the timer.
        ext::ProcessControls* shown = static_cast<ext::QPROCESSMANAGERCLASS&>(p).controls();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->timer(), 0); // no cycle runs after it
        EXPECT_LT(p.taken.size(), q.size());
    }
}

// ---- line files ---------------------------------------------------------------------------

TEST(LineFile, ReadAppendAndReplaceLines)
{
    testsupport::TempFolder folder;
    const QString name = folder.file("lines.txt");
    ANYASCIIFILECLASS f;
    QString line;
    // Before any file is open, READ, WRITE and REPLACE each answer 3, and the write position is 0.
    EXPECT_EQ(f.READ(line), 3);
    EXPECT_EQ(f.WRITE("x"), 3);
    EXPECT_EQ(f.REPLACE("x"), 3);
    EXPECT_EQ(f.GETWRITEPOSITION(), 0);

    folder.write("lines.txt", "old\r\n");
    // Mode 2 truncates the existing "old" line.
    ASSERT_EQ(f.CREATEFILE(name, 2), 0); // starts empty
    // Positions are 1-based: an empty file's next byte is 1.
    EXPECT_EQ(f.GETWRITEPOSITION(), 1);
    for (const char* text : {"first", "abcdef", "third  "})
        ASSERT_EQ(f.WRITE(text), 0);
    EXPECT_EQ(folder.read("lines.txt"), "first\r\nabcdef\r\nthird\r\n");
    // 7 + 8 + 7 = 22 bytes are written, so the next byte is 23.
    EXPECT_EQ(f.GETWRITEPOSITION(), 23);

    ASSERT_EQ(f.READ(line), 0);
    EXPECT_EQ(line, "first");
    ASSERT_EQ(f.READ(line), 0);
    EXPECT_EQ(line, "abcdef");
    // The first line fills bytes 1 to 7, so the second line starts at byte 8.
    EXPECT_EQ(f.PREVIOUSREADPOSITION, 8);
    ASSERT_EQ(f.REPLACE("ab"), 0); // the second line, whole, with no padding or zero byte
    EXPECT_EQ(folder.read("lines.txt"), "first\r\nab\r\nthird\r\n");
    // Reading goes on after the replaced line, which is now shorter.
    ASSERT_EQ(f.READ(line), 0);
    EXPECT_EQ(line, "third");
    // Reading from byte 8 makes the line there, now "ab", the one the next REPLACE rewrites.
    ASSERT_EQ(f.READ(line, 8), 0);
    ASSERT_EQ(f.REPLACE("abcdefgh čćž"), 0); // and longer, without a cut
    EXPECT_EQ(folder.read("lines.txt"), QByteArray("first\r\nabcdefgh čćž\r\nthird\r\n"));
    // A position past the end answers 5.
    EXPECT_EQ(f.READ(line, 999), 5);

    // A file with LF line ends gets LF lines.
    folder.write("unix.txt", "a\nb");
    ANYASCIIFILECLASS u;
    // The existing lines are kept, and mode 2 allows writing at the end.
    ASSERT_EQ(u.OPENORCREATEFILE(folder.file("unix.txt"), 2), 0);
    ASSERT_EQ(u.WRITE("c"), 0);
    // The last line had no end, so one is added before "c". LF is used because the file already
    // used it.
    EXPECT_EQ(folder.read("unix.txt"), "a\nb\nc\n");
    ANYASCIIFILECLASS reader;
    ASSERT_EQ(reader.OPENFILE(folder.file("unix.txt"), 0), 0);
    // The file was opened with mode 0, so writes are refused with 5.
    EXPECT_EQ(reader.WRITE("no"), 5);
    // Byte 3 is where "b" starts: 'a' is 1 and the LF is 2.
    ASSERT_EQ(reader.READ(line, 3), 0);
    EXPECT_EQ(line, "b");
}

TEST(LineFile, TwoObjectsOnTwoFilesInterleaved)
{
    testsupport::TempFolder folder;
    ANYASCIIFILECLASS a, b;
    ASSERT_EQ(a.CREATEFILE(folder.file("a.txt"), 2), 0);
    ASSERT_EQ(b.CREATEFILE(folder.file("b.txt"), 2), 0);
    // Only b flushes on each write, yet both files hold all their lines when they are read, so the
    // two objects keep separate state.
    b.SETAUTOFLUSH(true);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(a.WRITE(QStringLiteral("a%1").arg(i)), 0);
        ASSERT_EQ(b.WRITE(QStringLiteral("b%1").arg(i)), 0);
    }
    EXPECT_EQ(folder.read("a.txt"), "a0\r\na1\r\na2\r\n");
    EXPECT_EQ(folder.read("b.txt"), "b0\r\nb1\r\nb2\r\n");
    a.CLOSEFILE();
    EXPECT_FALSE(a.ISOPEN());
    // Closing resets the read position to 0.
    EXPECT_EQ(a.GETREADPOSITION(), 0);
}

// ---- triggers -----------------------------------------------------------------------------

namespace {

// Refuses deleting a password whose name starts with "keep"; records what it saw.
struct KeepTrigger : ext::TRIGGERMANAGER {
    QStringList seen;
    bool PREDELETE(int& code, QString& message) override
    {
        // BUFFER points at the row the write is about, so it is cast to that table's record type.
        const auto& rec = *static_cast<const Passwords_Rec*>(BUFFER);
        seen << "pre delete " + QString::fromStdString(rec.NAZIV);
        // rfind with position 0 is a starts-with test.
        if (rec.NAZIV.rfind("keep", 0) == 0) {
            // Returning false refuses the write; the caller gets this code and message.
            code = 601;
            message = QStringLiteral("Passwords marked keep stay.");
            return false;
        }
        return true;
    }
    bool POSTDELETE(int&, QString&) override
    {
        // RESULT is what the delete answered, 0 once it succeeded.
        seen << QStringLiteral("post delete %1").arg(RESULT);
        return true;
    }
    bool PREUPDATE(int&, QString&) override
    {
        // PREVIOUSBUFFER can be null, which is logged as "-".
        const auto* old = static_cast<const Passwords_Rec*>(PREVIOUSBUFFER);
        const auto& now = *static_cast<const Passwords_Rec*>(BUFFER);
        seen << QString::fromStdString((old ? old->NAZIV : std::string("-")) + " -> " + now.NAZIV);
        return true;
    }
    bool PREINSERT(int&, QString&) override
    {
        seen << "insert " + QString::fromStdString(static_cast<const Passwords_Rec*>(BUFFER)->NAZIV);
        // A write of its own inside the hook passes over the hooks.
        const std::string name = static_cast<const Passwords_Rec*>(BUFFER)->NAZIV;
        if (name == "audited") {
            // The table buffer holds the row being inserted. It is saved before the nested insert
            // reuses the buffer and put back afterwards, so "audited" is still the row that gets
            // written.
            Passwords_Rec saved = PAS();
            Access(Tbl::Passwords).clearBuffer();
            PAS().NAZIV = "audit";
            Access(Tbl::Passwords).Insert();
            PAS() = saved;
        }
        return true;
    }
};

} // namespace

// Uses the data fixture, which gives Access, Relate, PAS, query and count.
class Triggers : public DataTest {};

TEST_F(Triggers, APreDeleteHookVetoesDeletesOfOneTable)
{
    ASSERT_EQ(Relate(Tbl::Passwords).Open(), 0);
    KeepTrigger trigger;
    // Binds the trigger to Passwords; FILE records that table.
    trigger.SETUP(corvalde::declaration(Tbl::Passwords), true);
    trigger.SETUP(corvalde::declaration(Tbl::Notes)); // a second SETUP changes nothing
    EXPECT_EQ(trigger.FILE, &corvalde::declaration(Tbl::Passwords));
    // These rows get IDs 1 and 2, which the fetches below rely on.
    for (const char* name : {"keep me", "drop me"}) {
        Access(Tbl::Passwords).clearBuffer();
        PAS().NAZIV = name;
        ASSERT_EQ(Access(Tbl::Passwords).Insert(), 0);
    }
    Access(Tbl::Passwords).clearBuffer();
    PAS().NAZIV = "audited";
    ASSERT_EQ(Access(Tbl::Passwords).Insert(), 0);
    EXPECT_EQ(count("Passwords"), 4); // with the hook's own row, which no hook saw
    // The nested "audit" insert is not in the list, because it passed over the hooks.
    EXPECT_EQ(trigger.seen, QStringList({"insert keep me", "insert drop me", "insert audited"}));
    trigger.seen.clear();

    PAS().ID = 1;
    ASSERT_EQ(Access(Tbl::Passwords).Fetch(PAS.IDKey), 0);
    // The veto makes Delete answer 601, and the row stays.
    EXPECT_EQ(Relate(Tbl::Passwords).Delete(false), 601);
    EXPECT_EQ(Access(Tbl::Passwords).ErrorText(), "Passwords marked keep stay.");
    EXPECT_EQ(count("Passwords"), 4);

    PAS().ID = 2;
    ASSERT_EQ(Access(Tbl::Passwords).Fetch(PAS.IDKey), 0);
    EXPECT_EQ(Access(Tbl::Passwords).DeleteRecord(), 0);
    EXPECT_EQ(count("Passwords"), 3);
    // Only the delete that went through is heard after the write.
    EXPECT_EQ(trigger.seen, QStringList({"pre delete keep me", "pre delete drop me", "post delete 0"}));

    // The update hook sees the row as it was read and as it is written.
    trigger.seen.clear();
    PAS().ID = 1;
    ASSERT_EQ(Access(Tbl::Passwords).Fetch(PAS.IDKey), 0);
    PAS().NAZIV = "keep me too";
    ASSERT_EQ(Access(Tbl::Passwords).Update(), 0);
    EXPECT_EQ(trigger.seen, QStringList({"keep me -> keep me too"}));

    // A form's new record is stored at once (primed): that is an insert too.
    trigger.seen.clear();
    ASSERT_EQ(Access(Tbl::Passwords).PrimeRecord(), 0);
    // The primed record has an empty name, so the hook logs "insert " with nothing after it.
    EXPECT_EQ(trigger.seen, QStringList({"insert "}));
    // Removes the primed row again, so the later count-free steps start from the same rows.
    ASSERT_EQ(Access(Tbl::Passwords).CancelAutoInc(&Relate(Tbl::Passwords)), 0);

    // After KILL no hook runs, so the row now named "keep me too" can be deleted.
    trigger.KILL();
    PAS().ID = 1;
    ASSERT_EQ(Access(Tbl::Passwords).Fetch(PAS.IDKey), 0);
    EXPECT_EQ(Access(Tbl::Passwords).DeleteRecord(), 0);
}

namespace {

// Watches the notes: refuses deleting one titled "keep…", refuses to accept an insert titled
// "late…" after it was made, and records what it saw.
struct NoteTrigger : ext::TRIGGERMANAGER {
    QStringList seen;
    bool PREDELETE(int& code, QString& message) override
    {
        const auto& rec = *static_cast<const Notes_Rec*>(BUFFER);
        seen << "pre delete " + QString::fromStdString(rec.NASLOV);
        if (rec.NASLOV.rfind("keep", 0) == 0) {
            code = 602;
            message = QStringLiteral("Notes marked keep stay.");
            return false;
        }
        return true;
    }
    bool POSTDELETE(int&, QString&) override
    {
        seen << QStringLiteral("post delete %1").arg(RESULT);
        return true;
    }
    // Refuses only after the insert has run, for titles that start with "late".
    bool POSTINSERT(int& code, QString& message) override
    {
        const auto& rec = *static_cast<const Notes_Rec*>(BUFFER);
        if (rec.NASLOV.rfind("late", 0) != 0)
            return true;
        code = 603;
        message = QStringLiteral("Too late for this note.");
        return false;
    }
};

} // namespace

TEST_F(Triggers, RowsACascadeDeletesReachTheirHooksAndAfterHooksAnswer)
{
    ASSERT_EQ(Relate(Tbl::CON_Contacts).Open(), 0);
    ASSERT_EQ(Relate(Tbl::Notes).Open(), 0);
    NoteTrigger trigger;
    trigger.SETUP(corvalde::declaration(Tbl::Notes));
    // The contacts table name is used in both the raw SQL and the row count.
    const std::string contactsTable = "CON_CONTACTS";
    struct Case {
        const char* contact;
        std::vector<const char*> notes;
        // The code Delete on the contact answers: 0, or the veto code from a note's hook.
        int deleted; // what the contact's delete answers
        int contactsLeft, notesLeft;
        QStringList seen;
    };
    // In the second case the plain note is deleted, then "keep me" is refused with 602. Both notes
    // and the contact remain, so the delete done before the veto does not stand.
    const std::vector<Case> cases = {
        {"Babić", {"prva", "druga"}, 0, 0, 0,
         {"pre delete prva", "post delete 0", "pre delete druga", "post delete 0"}},
        {"Kovačević", {"obična", "keep me"}, 602, 1, 2,
         {"pre delete obična", "post delete 0", "pre delete keep me"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contact);
        // Both tables are emptied on each pass, so counts and hook logs cover only that case.
        query("DELETE FROM Notes");
        query("DELETE FROM " + contactsTable);
        Access(Tbl::CON_Contacts).clearBuffer();
        CON().PREZIME = c.contact;
        ASSERT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
        const int32_t contact = CON().ID;
        for (const char* title : c.notes) {
            Access(Tbl::Notes).clearBuffer();
            NOTE().KONTAKTID = contact;
            NOTE().NASLOV = title;
            ASSERT_EQ(Access(Tbl::Notes).Insert(), 0);
        }
        // A note unrelated to the delete sits in the buffer, to check that the cascade puts the
        // buffer back.
        Access(Tbl::Notes).clearBuffer();
        NOTE().NASLOV = "in the buffer";
        trigger.seen.clear();
        CON().ID = contact;
        ASSERT_EQ(Access(Tbl::CON_Contacts).Fetch(CON.IDKey), 0);
        // Answers the confirmation question that Delete asks before the cascade.
        testsupport::presenter().queueButton(vrt::BUTTON_YES); // to the question naming its notes
        EXPECT_EQ(Relate(Tbl::CON_Contacts).Delete(false), c.deleted);
        EXPECT_EQ(trigger.seen, c.seen);
        EXPECT_EQ(count(contactsTable), c.contactsLeft);
        EXPECT_EQ(count("Notes"), c.notesLeft);
        EXPECT_EQ(NOTE().NASLOV, "in the buffer"); // the program's buffer is put back
    }

    // An after-insert hook that does not accept the note: the insert answers its error.
    Access(Tbl::Notes).clearBuffer();
    NOTE().NASLOV = "late note";
    // The after-insert refusal becomes TryInsert's answer, together with its message.
    EXPECT_EQ(Access(Tbl::Notes).TryInsert(), 603);
    EXPECT_EQ(Access(Tbl::Notes).ErrorText(), "Too late for this note.");
}

namespace {

// A trigger whose hooks run `act` before and after each write.
struct ActingTrigger : ext::TRIGGERMANAGER {
    std::function<void()> act;
    // Counts every hook call, including calls that do no action.
    int calls = 0;
    bool run()
    {
        ++calls;
        // The callable is moved out of act before it runs, so it runs once only. It can also
        // destroy this trigger while the moved-out copy stays alive until the call returns.
        if (act)
            std::exchange(act, nullptr)();
        return true;
    }
    bool PREINSERT(int&, QString&) override { return run(); }
    bool POSTINSERT(int&, QString&) override { return run(); }
    bool PREDELETE(int&, QString&) override { return run(); }
    bool POSTDELETE(int&, QString&) override { return run(); }
};

} // namespace

// A hook may end or delete its own trigger or delete another trigger of its table, before or
// after the write, and on a delete a cascade makes: the write goes on, and what went hears no
// more.
TEST_F(Triggers, AHookMayEndItsOwnTriggerOrDeleteAnother)
{
    ASSERT_EQ(Relate(Tbl::CON_Contacts).Open(), 0);
    ASSERT_EQ(Relate(Tbl::Notes).Open(), 0);
    enum What { KillItself, DeleteItself, DeleteTheOther };
    enum Write { Insert, CascadeDelete };
    struct Case {
        What what;
        Write write;
        bool after; // from the hook after the write
    };
    // Each case pairs an action with the write that triggers it and the hook, before or after,
    // that performs it.
    const Case cases[] = {
        {KillItself, Insert, false},     {KillItself, Insert, true},     {DeleteTheOther, Insert, false},
        {DeleteTheOther, Insert, true},  {KillItself, CascadeDelete, false}, {DeleteTheOther, CascadeDelete, false},
        {DeleteTheOther, CascadeDelete, true}, {DeleteItself, Insert, false},   {DeleteItself, Insert, true},
        {DeleteItself, CascadeDelete, false},
    };
    for (const Case& c : cases) {
        // Prints the three case fields as digits, so a failure names its case.
        SCOPED_TRACE(testing::Message() << "case " << int(c.what) << int(c.write) << c.after);
        query("DELETE FROM Notes");
        query("DELETE FROM CON_CONTACTS");
        Access(Tbl::CON_Contacts).clearBuffer();
        CON().PREZIME = "Šimić";
        ASSERT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
        const int32_t contact = CON().ID;
        if (c.write == CascadeDelete)
            for (const char* title : {"prva", "druga"}) {
                Access(Tbl::Notes).clearBuffer();
                NOTE().KONTAKTID = contact;
                NOTE().NASLOV = title;
                ASSERT_EQ(Access(Tbl::Notes).Insert(), 0);
            }
        // Heap-owned, so an action can destroy either trigger through reset.
        auto first = std::make_unique<ActingTrigger>();
        auto second = std::make_unique<ActingTrigger>();
        first->SETUP(corvalde::declaration(Tbl::Notes));
        second->SETUP(corvalde::declaration(Tbl::Notes));
        // Captures first, second and c by reference, so it acts on whatever the pointers hold when
        // it finally runs.
        const auto act = [&] {
            if (c.what == KillItself)
                first->KILL();
            else if (c.what == DeleteItself)
                first.reset();
            else
                second.reset();
        };
        // The first trigger's hook before the write; or, armed by the second's hook before it,
        // the first's hook after it.
        if (c.after)
            second->act = [&] { first->act = act; };
        else
            first->act = act;
        if (c.write == Insert) {
            Access(Tbl::Notes).clearBuffer();
            NOTE().NASLOV = "nova";
            EXPECT_EQ(Access(Tbl::Notes).Insert(), 0);
            EXPECT_EQ(count("Notes"), 1);
        } else {
            CON().ID = contact;
            ASSERT_EQ(Access(Tbl::CON_Contacts).Fetch(CON.IDKey), 0);
            testsupport::presenter().queueButton(vrt::BUTTON_YES); // to the question naming its notes
            // The cascade still deletes both notes, whichever trigger ended during it.
            EXPECT_EQ(Relate(Tbl::CON_Contacts).Delete(false), 0);
            EXPECT_EQ(count("Notes"), 0);
        }
        // What was ended hears no more writes; what is left hears the next.
        const int before = first ? first->calls : 0;
        Access(Tbl::Notes).clearBuffer();
        NOTE().NASLOV = "sljedeća";
        EXPECT_EQ(Access(Tbl::Notes).Insert(), 0);
        EXPECT_EQ(bool(first), c.what != DeleteItself);
        if (first) {
            // A live trigger hears both the pre- and post-insert hooks, 2 more calls. A killed one
            // hears none.
            EXPECT_EQ(first->calls, c.what == KillItself ? before : before + 2);
        }
        if (second) {
            EXPECT_GT(second->calls, 0);
        }
    }
}
