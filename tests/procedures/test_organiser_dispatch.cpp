/*
 * Tests the organiser's CommandDispatcher against a Rig that plays the window side. The recorded
 * forms, panes, Gantt chart, calendar and primer, and the fake launcher and frame, all write to
 * one CallLog, so each case compares the ordered list of effects that a command code produces. The
 * dispatcher reads its clock through a lambda over Rig::ms, which lets a test step time to check
 * how long a repeated start is held back. Messages to the user are read from
 * testsupport::presenter(), which is cleared before any case that counts them.
 */
#include "tests/procedures/StandInServices.h"
#include "protocols/MailNames.h"
#include "data/Globals.h"
#include "procedures/organiser/window/CommandDispatcher.h"
#include "procedures/organiser/window/KorbelsteenStart.h"
#include "tests/procedures/ProcedureRecorders.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <functional>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace organiser;
using testsupport::presenter;

namespace {

// Keeps the last program path it was asked to start and logs "start " followed by the arguments
// joined by single spaces. Setting fails makes startDetached report failure, although the attempt
// is still logged.
struct FakeLauncher : ProcessLauncher {
    CallLog& log;
    bool running = false;
    bool fails = false;
    QString program;
    explicit FakeLauncher(CallLog& l) : log(l) {}
    bool startDetached(const QString& p, const QStringList& args) override
    {
        program = p;
        // With an empty argument list this logs "start " with a trailing space. The tests filter
        // on "start " to count every launch, whatever its arguments.
        log.add("start " + args.join(' '));
        return !fails;
    }
    // The "a receive under way is not doubled" case sets running, so a second 2005 starts nothing.
    bool lastStillRunning() override { return running; }
};

struct FakeFrame : FrameLink {
    CallLog& log;
    explicit FakeFrame(CallLog& l) : log(l) {}
    // Logs the pair as notify(code,number), the form the expected lists use, for example
    // notify(1,101) after 6001.
    void notify(int code, int number) override { log.add(QStringLiteral("notify(%1,%2)").arg(code).arg(number)); }
};

// The organiser window's side, every effect written to the same log.
struct Rig : WindowSide {
    // The dispatcher gets this folder as its data folder. Mail bodies are copied into it and plan
    // files are saved in it, and each Rig gets its own.
    testsupport::TempFolder data;
    CallLog log;
    // Members are built in declaration order, so log exists before each recorder that takes a
    // reference to it.
    RecordedForms forms{log};
    RecordedPanes panes{log};
    RecordedGantt gantt{log};
    RecordedCalendar calendar{log};
    RecordedPrimer primer{log};
    FakeLauncher launcher{log};
    FakeFrame frame{log};
    // Some commands branch on the page. For example, 1011 on page 2 refills the folder icons and
    // reads mails, while on page 3 it empties the mail folder queue.
    int page = 1;
    // The tests advance this by hand. A repeated start at +2500 ms is still held, and one at +3100
    // ms goes through.
    qint64 ms = 0; // the dispatcher's clock
    int financePage = 1; // the finance sheet opens on its first page
    // When true, 6001 fills the category tree and selects its first row. When false, it skips the
    // fill and selects the last row.
    bool treeEmpty = true;
    long long currentEmail = 0;
    QString currentMessage;
    long long printRecord = 0;
    bool receiving = false; // "SR"/"START" = 1
    // isEnabled is false for codes in this set. With 34 disabled, 3002 posts nothing and tells the
    // user once.
    std::set<int> disabled;
    // today() returns this date, and 5009 places a new activity from it.
    QDate day{2026, 12, 10};
    std::unique_ptr<CommandDispatcher> dispatcher;

    Rig()
    {
        // The clock lambda reads ms through this, so the dispatcher always sees the current value
        // of this Rig's ms. Every test builds its Rig in place and uses it there.
        dispatcher = std::make_unique<CommandDispatcher>(
            Services{&forms, &panes, &gantt, &calendar, &launcher, &frame, &primer, [this] { return ms; }}, *this,
            data.path());
    }

    // Each pane command in 3001–3007 and 7001–8016 maps to one posted code, checked as post(n).
    void postAccepted(int c) override { log.add(QStringLiteral("post(%1)").arg(c)); }
    void postNewSelection(int c) override { log.add(QStringLiteral("newSelection(%1)").arg(c)); }
    bool isEnabled(int c) override { return !disabled.count(c); }
    int shownPage() override { return page; }
    void emptyMailFolderQueue() override { log.add("emptyMailFolderQueue"); }
    bool categoryTreeEmpty() override { return treeEmpty; }
    void selectCategoryRow(bool first) override { log.add(first ? "selectCategoryRow(first)" : "selectCategoryRow(last)"); }
    // Stores the page so shownFinancePage reflects the last page shown. That is how 6998 and 6999
    // pick the list to export or print after another finance page was chosen.
    void showFinancePage(int p) override
    {
        financePage = p;
        log.add(QStringLiteral("financePage(%1)").arg(p));
    }
    int shownFinancePage() override { return financePage; }
    void focusFinanceList() override { log.add("focusFinanceList"); }
    void freeChartQueues() override { log.add("FreeChartQueues"); }
    void resetForce() override { log.add("Reset"); }
    void setStateChartKind(int k) override { log.add(QStringLiteral("STANJETIP=%1").arg(k)); }
    long long emailId() override { return currentEmail; }
    QString messageId() override { return currentMessage; }
    long long printRecordId() override { return printRecord; }
    // Logs "ReceiveTicks=0", which is expected right after "start /SR" for 2005.
    void receiveStartedByUser() override { log.add("ReceiveTicks=0"); }
    bool receiveBusy() override { return receiving; }
    QDate today() override { return day; }
    // Returns the text unchanged, so the messages shown are compared word for word as the
    // dispatcher writes them.
    QString translate(const QString& text) override { return text; }
};

} // namespace

// Each code runs on a fresh Rig, so no hold, page or file name carries over between cases. Every
// case must return 0, produce exactly its listed calls and leave no command pending.
TEST(CommandDispatcher, EveryCommandReachesItsAction)
{
    const QStringList none;
    struct Case {
        int code;
        QStringList calls;
        int page = 1;
        int financeTab = -1; // expected LN:PR:TAB afterwards (-1: not checked)
    };
    // A code may appear more than once with different pages, as 1011 does. Codes listed with none
    // must produce no effect at all.
    const std::vector<Case> cases = {
        {1002, {"start / /1 /0 /"}},
        {2001, {"start / /1 /0 /"}},
        {1003, {"Prime(CAL_CalendarEvents)", "F_Zadaci(0,0,0,-,\"\")", "Release(CAL_CalendarEvents)"}},
        {1004, {"Prime(ProizvodUsluga)", "F_Proizvodi()", "Release(ProizvodUsluga)"}},
        {1007, {"Prime(Passwords)", "F_PASS_Password()", "Release(Passwords)"}},
        {1010, {"W_Postavke()"}},
        {1011, {"T_Accounti(-)", "SetMailFolderIcons", "ReadEmailsSQL"}, 2},
        {1011, {"T_Accounti(-)", "emptyMailFolderQueue"}, 3},
        {1012, {"W_Backup(\"\")"}},
        {1013, {"notify(2,2)"}},
        {1014, {"FillTaskPanel"}},
        {1015, {"Prime(CON_Contacts)", "F_Contact()", "Release(CON_Contacts)"}},
        {1100, {"Prime(PrihodiRashodi)", "F_PrihodiRashodi(1,1)", "Release(PrihodiRashodi)"}},
        {1101, {"Prime(PrihodiRashodi)", "F_PrihodiRashodi(2,2)", "Release(PrihodiRashodi)"}},
        {1102, {"Prime(UDokumenti)", "F_UD_Dokumenti(-)", "Release(UDokumenti)"}},
        {1103, {"Prime(IDokumenti)", "F_ID_Dokumenti(-)", "Release(IDokumenti)"}},
        {2005, {"start /SR", "ReceiveTicks=0"}},
        {2007, {"R_Email()"}},
        {2008, {"T_Accounti(-)", "SetMailFolderIcons", "ReadEmailsSQL"}, 5},
        {3001, {"post(33)"}}, {3002, {"post(34)"}}, {3003, {"post(35)"}},
        {3004, {"post(38)"}}, {3005, {"post(39)"}}, {3006, {"post(40)"}},
        {3007, none}, // no task chosen for printing
        {4004, {"PopulateCalendar"}},
        {4005, {"PrintPreview(1)"}},
        {5001, {"BeginUpdate", "RemoveAllItems", "EndUpdate", "SetupGantt"}},
        {5005, {"IndentGanttActivity"}},
        {5006, {"OutdentGanttActivity"}},
        {5007, {"MoveGanttActivityUp"}},
        {5008, {"MoveGanttActivityDown"}},
        {5013, {"ExportProjectXml"}},
        {5014, {"ExportProjectXml"}}, // the same export from the "Spremi plan" menu
        {6001, {"FillFinanceCategoryTree", "selectCategoryRow(first)", "newSelection(53)", "financePage(1)", "notify(1,101)", "focusFinanceList"}, 1, 1},
        {6003, {"financePage(2)", "notify(1,102)", "FreeChartQueues", "Reset", "focusFinanceList"}, 1, 2},
        {6004, {"financePage(3)", "notify(1,103)", "FreeChartQueues", "Reset", "focusFinanceList"}, 1, 3},
        {6005, {"FreeChartQueues", "STANJETIP=1", "ShowStateChart", "financePage(4)", "notify(1,104)", "FreeChartQueues", "Reset", "focusFinanceList"}, 1, 4},
        // Before any finance page was chosen, the income and expense list shown is the one.
        {6998, {"ExportExcelIncomeExpenses", "focusFinanceList"}, 6, 0},
        {6999, {"PrintIncomeExpenses", "focusFinanceList"}, 6, 0},
        {7001, {"post(109)"}}, {7002, {"post(110)"}}, {7003, {"post(111)"}},
        {7004, {"post(114)"}}, {7005, {"post(115)"}}, {7006, {"post(116)"}},
        {8001, {"post(121)"}}, {8002, {"post(122)"}}, {8003, {"post(123)"}}, {8004, {"post(124)"}},
        {8005, {"post(125)"}}, {8006, {"post(126)"}}, {8007, {"post(127)"}},
        {8008, {"post(139)"}}, {8009, {"post(138)"}}, {8010, {"post(140)"}},
        {8011, {"post(144)"}}, {8012, {"post(143)"}}, {8013, {"post(145)"}},
        {8014, {"post(149)"}}, {8015, {"post(148)"}}, {8016, {"post(150)"}},
        {1001, none}, {1005, none}, {1009, none}, {5010, none}, {6002, none}, {9999, none}, {1006, none},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.page = c.page;
        EXPECT_EQ(rig.dispatcher->dispatch(c.code), 0) << c.code;
        EXPECT_EQ(rig.log.calls(), c.calls) << c.code;
        // Zero means the command ran to its end. The failing-routine case in
        // StateDependentCommands shows the opposite: 2008 stays pending.
        EXPECT_EQ(rig.dispatcher->command(), 0) << c.code;
        if (c.financeTab >= 0) {
            EXPECT_EQ(rig.dispatcher->financeTab(), c.financeTab) << c.code;
        }
        // Both the editor start and the receive start launch the program path that
        // korbelsteen::programPath derives from the data folder.
        if (c.code == 1002 || c.code == 2005) {
            EXPECT_EQ(rig.launcher.program, korbelsteen::programPath(rig.data.path())) << c.code;
        }
    }
}

// The mail editor and a workbook take a while to show: a second click meanwhile (or one
// queued while the first ran) starts nothing more; a start that failed holds nothing back.
// Each answer to a mail, and a mail to an address, is a start of its own.
TEST(CommandDispatcher, ASecondStartWhileTheFirstIsStartingStartsNothing)
{
    // Attaches a routine that reports an opened workbook through workbookOpened(). That report is
    // what makes a repeated 6998 wait. Without it, as in the block at 431, nothing is held.
    const auto exports = [](Rig& r) {
        // The export's routine as the finance page attaches it: the workbook handed over.
        r.panes.attach(Routine::ExportExcelIncomeExpenses, [&r] {
            r.log.add("ExportExcelIncomeExpenses");
            r.dispatcher->workbookOpened();
            return 0;
        });
    };
    struct Case {
        int first, again;
        QString started;
        std::function<void(Rig&)> before;
    };
    // The first and repeated codes may differ: 2001 followed by 1002 counts as the same editor
    // start. Code 0 stands for newMessageTo, the address book's mail to a contact.
    const Case cases[] = {
        {1002, 1002, "start / /1 /0 /", {}},
        {2001, 1002, "start / /1 /0 /", {}},
        {6998, 6998, "ExportExcelIncomeExpenses", exports},
        {2002, 2002, "start ", [](Rig& r) { r.currentEmail = 42; }},
        {2003, 2003, "start ", [](Rig& r) { r.currentEmail = 42; }},
        {2004, 2004, "start ", [](Rig& r) { r.currentEmail = 42; }},
        {0, 0, "start ", {}}, // the address book's Email: a mail to the contact's address
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Rig rig;
        rig.page = 6;
        if (c.before)
            c.before(rig);
        const auto click = [&](int code) {
            if (code)
                rig.dispatcher->dispatch(code);
            else
                rig.dispatcher->newMessageTo(QStringLiteral("ana@primjer.hr"));
        };
        // take() empties the log, so each call counts only the starts since the previous check.
        const auto startedNow = [&] { return rig.log.take().filter(c.started).size(); };
        click(c.first);
        ASSERT_EQ(startedNow(), 1);
        click(c.again); // a double click
        EXPECT_EQ(startedNow(), 0) << "while the first is starting";
        // The first start is at ms 0. A click at 2500 ms is still held, and one at 3100 ms starts
        // again, so the hold ends somewhere after 2500 ms and no later than 3100 ms of the
        // dispatcher's clock.
        rig.ms += 2500;
        click(c.again);
        EXPECT_EQ(startedNow(), 0) << "while the first is starting";
        rig.ms += 600;
        click(c.again);
        EXPECT_EQ(startedNow(), 1) << "once it has had its time";
    }
    {
        // Another list's workbook is another start.
        Rig rig;
        rig.page = 6;
        exports(rig);
        rig.dispatcher->dispatch(6998);
        // Page 3 makes 6998 export the invoice list, a different workbook from the first, so it
        // runs at once with no time advanced.
        rig.financePage = 3;
        rig.dispatcher->dispatch(6998);
        EXPECT_EQ(rig.log.take(), QStringList({"ExportExcelIncomeExpenses", "focusFinanceList", "ExportExcelInvoice",
                                               "focusFinanceList"}));
    }
    {
        // Another answer, or the same answer to another mail, is another editor.
        Rig rig;
        // These are five starts at the same ms: reply and forward to mail 42, a reply to 43, and
        // two different addresses. Each start differs from the others, so none is held and five
        // are counted.
        rig.currentEmail = 42;
        rig.dispatcher->dispatch(2002);
        rig.dispatcher->dispatch(2004);
        rig.currentEmail = 43;
        rig.dispatcher->dispatch(2002);
        rig.dispatcher->newMessageTo(QStringLiteral("ana@primjer.hr"));
        rig.dispatcher->newMessageTo(QStringLiteral("ivo@primjer.hr"));
        EXPECT_EQ(rig.log.take().filter("start ").size(), 5);
    }
    {
        // An export that handed no workbook over (it failed, and said so) holds nothing back.
        Rig rig;
        rig.page = 6;
        // No export routine is attached here, so no workbook is reported and the second 6998 runs
        // as well.
        rig.dispatcher->dispatch(6998);
        rig.dispatcher->dispatch(6998);
        EXPECT_EQ(rig.log.take().filter("ExportExcelIncomeExpenses").size(), 2);
    }
    for (const int code : {1002, 2002}) {
        SCOPED_TRACE(code);
        Rig rig;
        rig.currentEmail = 42;
        // A failed start holds nothing back. The next dispatch at the same ms starts again, and
        // the log counts both attempts.
        rig.launcher.fails = true;
        // The failure is told to the user, so the presenter is cleared before this case.
        presenter().clear();
        rig.dispatcher->dispatch(code);
        rig.launcher.fails = false;
        rig.dispatcher->dispatch(code);
        EXPECT_EQ(rig.log.take().filter("start ").size(), 2);
    }
}

TEST(CommandDispatcher, StateDependentCommands)
{
    struct Case {
        const char* name;
        std::function<void(Rig&)> setUp;
        int code;
        QStringList calls;
    };
    // Each case names its state, sets it on a fresh Rig, then dispatches a single code and
    // compares the log.
    const std::vector<Case> cases = {
        {"disabled buttons are not pressed", [](Rig& r) { r.disabled = {34, 110, 126, 150}; }, 3002, {}},
        {"enabled-only post", [](Rig& r) { r.disabled = {34}; }, 3001, {"post(33)"}},
        {"print the chosen task", [](Rig& r) { r.printRecord = 7; }, 3007, {"R_Task()"}},
        {"finance tree already filled", [](Rig& r) { r.treeEmpty = false; }, 6001,
         {"selectCategoryRow(last)", "newSelection(53)", "financePage(1)", "notify(1,101)", "focusFinanceList"}},
        {"excel of the page shown", [](Rig& r) { r.financePage = 3; }, 6998, {"ExportExcelInvoice", "focusFinanceList"}},
        {"print of the page shown", [](Rig& r) { r.financePage = 4; }, 6999, {"PrintState", "focusFinanceList"}},
        {"failed priming opens no form", [](Rig& r) { r.primer.fails = true; }, 1015, {"Prime(CON_Contacts)"}},
        {"new task completed on the overview refills the panel",
         [](Rig& r) { r.forms.response = 1; }, 1003,
         {"Prime(CAL_CalendarEvents)", "F_Zadaci(0,0,0,-,\"\")", "Reset", "FillTaskPanel"}},
        {"new task completed elsewhere", [](Rig& r) { r.forms.response = 1; r.page = 3; }, 1003,
         {"Prime(CAL_CalendarEvents)", "F_Zadaci(0,0,0,-,\"\")", "Reset"}},
        // A stored record is shown at once by the list that shows its kind.
        {"a new contact stored", [](Rig& r) { r.forms.response = 1; r.page = 8; }, 1015,
         {"Prime(CON_Contacts)", "F_Contact()", "Reset"}},
        {"a receive under way is not doubled", [](Rig& r) { r.launcher.running = true; }, 2005, {}},
        {"nor one another program started", [](Rig& r) { r.receiving = true; }, 2005, {}},
        {"delete the chosen mail", [](Rig& r) { r.currentEmail = 42; }, 2006, {"DeleteEmail"}},
        // An empty folder: the ribbon's mail commands say what to choose and do nothing.
        {"delete with no mail", [](Rig&) {}, 2006, {}},
        {"reply with no mail", [](Rig&) {}, 2002, {}},
        {"reply to all with no mail", [](Rig&) {}, 2003, {}},
        {"forward with no mail", [](Rig&) {}, 2004, {}},
    };
    for (const auto& c : cases) {
        Rig rig;
        c.setUp(rig);
        presenter().clear();
        rig.dispatcher->dispatch(c.code);
        EXPECT_EQ(rig.log.calls(), c.calls) << c.name;
        // A ribbon button whose pane button is off says why it does nothing.
        if (c.code == 3002) {
            EXPECT_EQ(presenter().calls().size(), 1u) << c.name;
        }
        // For reply, reply all, forward and delete, exactly one message is shown, and only when no
        // mail is current.
        if (c.code >= 2002 && c.code <= 2006 && c.code != 2005) {
            const auto told = presenter().calls(QStringLiteral("message"));
            ASSERT_EQ(told.size(), rig.currentEmail ? 0u : 1u) << c.name;
            if (!told.empty()) {
                EXPECT_EQ(told[0].text, QStringLiteral("Najprije odaberite email na koji se to odnosi.")) << c.name;
            }
        }
    }
    // A failing routine ends the command at once and leaves it pending.
    Rig rig;
    rig.page = 2;
    rig.panes.failing = {"SetMailFolderIcons"};
    EXPECT_EQ(rig.dispatcher->dispatch(2008), 1);
    EXPECT_EQ(rig.log.calls(), QStringList({"T_Accounti(-)", "SetMailFolderIcons"}));
    EXPECT_EQ(rig.dispatcher->command(), 2008);
    // The insert request reaches the form.
    Rig insert;
    insert.dispatcher->dispatch(1004);
    EXPECT_EQ(GLOBALREQUEST, 1);
}

TEST(CommandDispatcher, MailCommandLinesAreArgumentLists)
{
    Rig rig;
    // The body is written under Email. The dispatcher copies it to the data folder's top level and
    // passes the copy's path as the first argument.
    rig.data.write("Email/abc.html", "<p>body</p>");
    rig.currentEmail = 42;
    rig.currentMessage = "abc";
    struct Case {
        int code;
        QString mode;
    };
    for (auto c : {Case{2002, "/2"}, Case{2003, "/3"}, Case{2004, "/4"}}) {
        // Removing the copy before each dispatch proves that each reply or forward copies the body
        // again.
        QFile::remove(rig.data.file("abc.html"));
        rig.dispatcher->dispatch(c.code);
        EXPECT_EQ(rig.data.read("abc.html"), QByteArray("<p>body</p>")) << c.code;
        // The command line is "/<copy path>" followed by the mode (/2, /3 or /4), "/42" for the
        // mail id, and a closing "/".
        EXPECT_EQ(rig.log.take(), QStringList{"start /" + rig.data.file("abc.html") + " " + c.mode + " /42 /"}) << c.code;
    }
    // No current message: nothing copied, nothing started. A new message ignores the current one.
    rig.currentEmail = 0;
    QFile::remove(rig.data.file("abc.html"));
    rig.dispatcher->dispatch(2002);
    EXPECT_TRUE(rig.log.take().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(rig.data.file("abc.html")));
    rig.currentEmail = 42;
    // A new message ignores the current mail and starts with "/ /1 /0 /" whatever mail is chosen.
    rig.dispatcher->dispatch(1002);
    EXPECT_EQ(rig.log.take(), QStringList{"start / /1 /0 /"});

    // A message id from a hostile header stays a file name inside the data folder.
    for (const QString& hostile : {QStringLiteral("../../outside"), QStringLiteral("a/b\\c"), QStringLiteral("\" /SR \"")}) {
        const QString copy = korbelsteen::bodyCopy(rig.data.path(), hostile);
        const QString body = korbelsteen::bodyFile(rig.data.path(), hostile);
        EXPECT_EQ(QFileInfo(copy).absolutePath(), QDir(rig.data.path()).absolutePath()) << hostile.toStdString();
        EXPECT_EQ(QFileInfo(body).absolutePath(), QDir(rig.data.file("Email")).absolutePath()) << hostile.toStdString();
        EXPECT_EQ(QFileInfo(body).fileName(), controls::bodyFileName(hostile)); // the receiver's name
        rig.currentMessage = hostile;
        // 10000 ms keeps this reply clear of the hold left by the previous reply to the same mail
        // 42.
        rig.ms += 10000; // a click of its own, long after the last
        rig.dispatcher->dispatch(2002);
        const QStringList started = rig.log.take();
        ASSERT_EQ(started.size(), 1);
        // The line still ends with " /2 /42 /", so nothing in the message id adds or moves
        // arguments.
        EXPECT_TRUE(started[0].endsWith(" /2 /42 /")) << started[0].toStdString();
    }
    // The address becomes one argument after three "/0" placeholders, so its quote and /SR stay
    // inside that single argument.
    EXPECT_EQ(korbelsteen::toAddressArgs("a@b.hr \"/SR"), QStringList({"/0", "/0", "/0", "/a@b.hr \"/SR"}));

    // A program that cannot start is reported, not silently ignored.
    presenter().clear();
    // The 10000 ms advance keeps this start clear of the hold left by the successful 1002 at 536,
    // so the failure itself is what is reported.
    rig.launcher.fails = true;
    rig.ms += 10000; // long after the editor started above
    rig.dispatcher->dispatch(1002);
    ASSERT_EQ(presenter().calls().size(), 1u);
}

TEST(CommandDispatcher, ProjectPlanCommands)
{
    // Save with no plan file yet, or with one deleted meanwhile, is "save as".
    for (bool deleted : {false, true}) {
        Rig rig;
        if (deleted)
            rig.dispatcher->setProjectFileName(rig.data.file("gone.xml"));
        presenter().queueFile(rig.data.file("plan.xml"));
        rig.dispatcher->dispatch(5003);
        EXPECT_EQ(rig.log.take(), QStringList({"BeginUpdate", "SaveXML", "EndUpdate"})) << deleted;
        EXPECT_EQ(rig.dispatcher->projectFileName(), rig.data.file("plan.xml"));
        EXPECT_TRUE(QFileInfo::exists(rig.data.file("plan.xml")));
        ASSERT_FALSE(presenter().calls().empty());
        EXPECT_EQ(presenter().calls().back().kind, "file");
        EXPECT_EQ(presenter().calls().back().text, "Save");
        EXPECT_EQ(presenter().calls().back().filter, "XML project|*.XML;*.xml");
        EXPECT_EQ(presenter().calls().back().buttons, vrt::FILE_SAVE);
    }
    // A failing save keeps the plan that was there.
    {
        Rig rig;
        rig.data.write("plan.xml", "<old/>");
        rig.dispatcher->setProjectFileName(rig.data.file("plan.xml"));
        // A failed save leaves "<old/>" and tells the user once. A later save then writes the
        // recorder's "<Project/>", and ganttUpdating is false afterwards, so BeginUpdate was
        // balanced.
        rig.gantt.saveFails = true;
        presenter().clear();
        rig.dispatcher->dispatch(5003);
        EXPECT_EQ(rig.data.read("plan.xml"), QByteArray("<old/>"));
        EXPECT_EQ(presenter().calls().size(), 1u);
        rig.gantt.saveFails = false;
        rig.dispatcher->dispatch(5003);
        EXPECT_EQ(rig.data.read("plan.xml"), QByteArray("<Project/>"));
        EXPECT_FALSE(rig.dispatcher->ganttUpdating());
    }
    // Open: a cancelled dialog changes nothing; a chosen file binds every item's bar.
    {
        Rig rig;
        // Nothing was queued, so the open dialog counts as cancelled and no call reaches the
        // chart.
        rig.dispatcher->dispatch(5002);
        EXPECT_TRUE(rig.log.take().isEmpty());
        presenter().queueFile("/p/x.xml");
        rig.dispatcher->dispatch(5002);
        const QStringList calls = rig.log.take();
        // Loading is wrapped in BeginUpdate and EndUpdate. It allows cell-to-bar binding, makes
        // nine CellValueToItemBar calls with (3,3,258) once among them, and renumbers the WBS
        // last.
        EXPECT_EQ(calls.mid(0, 3), QStringList({"BeginUpdate", "LoadXML(/p/x.xml)", "AllowCellValueToItemBar(1)"}));
        EXPECT_EQ(calls.count("CellValueToItemBar(3,3,258)"), 1);
        EXPECT_EQ(calls.filter(QRegularExpression("^CellValueToItemBar")).size(), 9);
        EXPECT_EQ(calls.mid(calls.size() - 2), QStringList({"EndUpdate", "RenumberGanttWbs"}));
    }
    // An activity added on a Saturday starts on Monday and ends on Tuesday.
    {
        Rig rig;
        // 2026-12-12 is a Saturday. The expected cells show the start moved to Monday 2026-12-14
        // and the end set to Tuesday 2026-12-15.
        rig.day = QDate(2026, 12, 12); // Saturday
        rig.dispatcher->dispatch(5009);
        EXPECT_EQ(rig.log.take(), QStringList({
            "InsertItem", "CellValue(1,4)=1", "CellValue(1,0)=Nova aktivnost",
            "CellValue(1,1)=2026-12-14", "CellValue(1,2)=2026-12-15", "CellValue(1,3)=1",
            "SelectItem(1)", "EnsureVisibleItem(1)", "AddBar(1,Task,2026-12-14,2026-12-15)", "ItemBar(1,20)=1",
            "CellValueToItemBar(1,1,1)", "CellValueToItemBar(1,2,2)", "CellValueToItemBar(1,3,258)",
            "RenumberGanttWbs", "AutoEdit(1)", "Edit"}));
        // 5004 adds item 2 as "Novi WBS" with a Summary bar over the same dates, and opens no
        // editor.
        rig.dispatcher->dispatch(5004);
        const QStringList wbs = rig.log.take();
        EXPECT_TRUE(wbs.contains("CellValue(2,0)=Novi WBS"));
        EXPECT_TRUE(wbs.contains("AddBar(2,Summary,2026-12-14,2026-12-15)"));
        EXPECT_FALSE(wbs.contains("Edit"));
    }
    // Deleting an activity with children refuses; one without loses its links and itself.
    {
        Rig rig;
        // With focused item 5 marked as having children, delete removes nothing and shows one
        // message. Once the children are cleared, its links go first and then the item. With no
        // item focused, nothing is removed.
        rig.gantt.focused = 5;
        rig.gantt.withChildren = {5};
        presenter().clear();
        rig.dispatcher->dispatch(5012);
        EXPECT_EQ(rig.log.take(), QStringList({"BeginUpdate", "EndUpdate", "RenumberGanttWbs"}));
        ASSERT_EQ(presenter().calls().size(), 1u);
        EXPECT_EQ(presenter().calls()[0].text, "Prethodno morate obrisati aktivnosti koje su \"djeca\" tekuće aktivnosti ili WBS-a!");
        rig.gantt.withChildren.clear();
        rig.dispatcher->dispatch(5012);
        EXPECT_EQ(rig.log.take(), QStringList({"BeginUpdate", "RemoveLinksOf(5)", "RemoveItem(5)", "EndUpdate", "RenumberGanttWbs"}));
        rig.gantt.focused = 0;
        rig.dispatcher->dispatch(5012);
        EXPECT_EQ(rig.log.take(), QStringList({"BeginUpdate", "EndUpdate", "RenumberGanttWbs"}));
    }
}
