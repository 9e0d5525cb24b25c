/*
 * Tests the organiser window's panes from the menus up to the whole window built over the
 * fixture's tables. The areas covered are the popup menus' entries, icons and the call each entry
 * makes; the task panel's headers and forms; the event pump's per-event checks; and the mail,
 * finance, document, group, contact and calendar actions. Recorders take the place of the window's
 * side (RecordingMenuActions, CommandSpy, PumpRecorder, FakeCalendar and the Side in the button
 * test) and write each call as text, so most checks compare a QStringList with the one expected.
 * The later tests build PanesWindow, which makes an OrganiserWindow with its panes and empties the
 * three global tree queues when it goes. The message presenter is shared by all tests, so tests
 * clear it before reading its texts and again when they finish.
 */
#include "controls/Controls.h"
#include "controls/Images.h"
#include "protocols/MailNames.h"
#include "controls/OrganiserControls.h"
#include "procedures/organiser/window/EventChecks.h"
#include "procedures/mail/MailActions.h"
#include "procedures/organiser/window/OrganiserData.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "tests/procedures/StandInServices.h"
#include "procedures/common/TreeQueueModel.h"
#include "procedures/organiser/panes/PaneButtons.h"
#include "procedures/organiser/panes/PopupItems.h"
#include "tests/procedures/PaneRecorders.h"
#include "tests/procedures/ProcedureRecorders.h"
#include "procedures/organiser/panes/TaskPanelWidget.h"
#include "data/Globals.h"
#include "runtime/DateTime.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/procedures/RowAsRead.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QAbstractButton>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <set>

using namespace organiser;

namespace {

using Spy = RecordingMenuActions;

// Texts the shared test presenter has been asked to show since it was last cleared; tests clear it
// first so only their own messages are compared.
QStringList messages() { return testsupport::presenter().texts(); }

// Commands run from the lists, written to the spy's calls.
struct CommandSpy : CommandRunner {
    // Shares the menus' recorder, so dispatched command codes and menu actions land in one list in
    // the order they ran.
    Spy& spy;
    explicit CommandSpy(Spy& s) : spy(s) {}
    // Returns 0 to every caller; the tests look only at which code was dispatched.
    int dispatch(int code) override
    {
        spy.calls << QString("command %1").arg(code);
        return 0;
    }
};

} // namespace

// Checks six popups against a table: item count, which items are separators, text, icon name, and
// the single call that choosing each entry records, then the link ticks and the data folder's
// icons.
TEST(OrganiserMenus, InventoryAndActions)
{
    Spy spy;
    OrganiserMenus menus(spy);
    // call is the exact text expected in spy.calls when the entry is chosen; a default-built Entry
    // stands for a separator.
    struct Entry {
        QString text, icon, call; // text empty: separator
    };
    const std::map<Popup, std::vector<Entry>> expected = {
        {Popup::ContactGroups,
         {{"Unos", "i.ico", "post 121"}, {"Unos podgrupe", "", "post 122"}, {}, {"Izmjena", "c.ico", "post 123"},
          {"Brisanje", "d.ico", "post 124"}}},
        {Popup::Mail,
         {{"Novi email", "1309363638_mail.ico", "command 2001"},
          {"Odgovori", "1309363855_Reply.ico", "command 2002"},
          {"Odgovori svima", "1309364762_forward.ico", "command 2003"},
          {"Proslijedi", "1309363864_email_forward.ico", "command 2004"},
          {},
          {"Dodaj u kontakte", "", "InsertContact"},
          {"Dodaj u zadatke", "KasniDatumi16.ico", "AddToTasks"},
          {},
          {"Šalji/Primaj", "1309365103_Gnome-Network-Receive-48.ico", "command 2005"},
          {},
          {"Označi kao nepročitano", "", "MarkUnread"},
          {"Označi kao smeće", "", "MoveMailToJunk"},
          {"Premjesti u direktorij...", "", "MoveMailToFolder"},
          {},
          {"Obriši email", "1309365145_onebit_33.ico", "DeleteEmail"}}},
        {Popup::MailFolders,
         {{"Novi poddirektorij", "i.ico", "InsertMailFolder"}, {"Izmjena", "c.ico", "ChangeMailFolder"}, {},
          {"Brisanje", "d.ico", "DeleteMailFolder"}, {},
          {"Označi sve pročitano", "closedfolder.ico", "MarkFolderRead"},
          {"Isprazni direktorij", "1309365145_onebit_33.ico", "EmptyMailFolder"}}},
        {Popup::Calendar,
         {{"Unos novog zadatka", "i.ico", "calendar delete=0, post 4"}, {"Izmjena", "c.ico", "calendar delete=0, post 4"},
          {"Brisanje", "d.ico", "calendar delete=1, post 4"}, {}, {"Ispis", "printer.ico", "command 4005"}, {},
          {"Osvježi", "OtvoriSve.ico", "command 4004"}}},
        {Popup::FinanceCategories,
         {{"Unos poddirektorija", "i.ico", "InsertFinanceCategory"}, {"Izmjena", "c.ico", "ChangeFinanceCategory"},
          {"Brisanje", "d.ico", "DeleteFinanceCategory"}}},
        {Popup::GanttLinks,
         {{"FS (Završetak-početak)", "", "link 2/0, reschedule"}, {"FF (Završetak-završetak)", "", "link 2/2, reschedule"},
          {"SS (Početak-početak)", "", "link 0/0, reschedule"}, {"SF (Početak-završetak)", "", "link 0/2, reschedule"}, {},
          {"Odgoda", "", "EditLinkDelay"}}},
    };
    // Totals over the whole table: 5 + 15 + 7 + 7 + 3 + 6 = 43 entries, of which 1 + 4 + 2 + 2 + 0
    // + 1 = 10 are separators, so a row added to or dropped from the table itself is caught.
    int entries = 0, separators = 0;
    for (const auto& [popup, list] : expected) {
        const auto& items = menus.menu(popup).items();
        // ASSERT returns from the test at the first popup whose length differs, since the index
        // loop below would otherwise read past items.
        ASSERT_EQ(items.size(), list.size()) << int(popup);
        // The menu as it is shown: an entry that names an icon shows one, the others none.
        const std::unique_ptr<QMenu> shown(menus.menu(popup).buildMenu());
        for (QAction* a : shown->actions())
            if (!a->isSeparator()) {
                // The action's data holds the item id; an empty icon name must give a null 16x16
                // pixmap and a named one a drawn pixmap.
                EXPECT_EQ(a->icon().pixmap(16, 16).isNull(), menus.icon(popup, a->data().toInt()).isEmpty())
                    << a->text().toStdString();
            }
        for (size_t i = 0; i < list.size(); ++i) {
            ++entries;
            // A separator in the table is an Entry with empty text, so item and table must agree
            // position by position.
            EXPECT_EQ(items[i].separator, list[i].text.isEmpty());
            if (items[i].separator) {
                ++separators;
                continue;
            }
            EXPECT_EQ(items[i].text, list[i].text);
            EXPECT_EQ(menus.icon(popup, items[i].id), list[i].icon) << list[i].text.toStdString();
            // Cleared before each choice so exactly one recorded call is expected per entry.
            spy.calls.clear();
            menus.menu(popup).choose(items[i].id);
            EXPECT_EQ(spy.calls, QStringList{list[i].call}) << list[i].text.toStdString();
        }
    }
    EXPECT_EQ(entries, 43);
    EXPECT_EQ(separators, 10);

    // The link menu ticks the pending link's type only.
    menus.prepareLinks(0, 2);
    QStringList ticked;
    for (const auto& i : menus.menu(Popup::GanttLinks).items())
        if (i.checked)
            ticked << i.text;
    EXPECT_EQ(ticked, QStringList{"SF (Početak-završetak)"});
    // The ticked entry shows the tick's icon, the others none.
    const QImage tick = controls::imageIcon(QString(), OrganiserMenus::tickedIcon()).pixmap(16, 16).toImage();
    ASSERT_FALSE(tick.isNull());
    const std::unique_ptr<QMenu> links(menus.menu(Popup::GanttLinks).buildMenu());
    for (QAction* a : links->actions())
        if (!a->isSeparator()) {
            // Unticked entries show no icon at all, so their pixmap converts to a null QImage.
            EXPECT_EQ(a->icon().pixmap(16, 16).toImage(), ticked.contains(a->text()) ? tick : QImage()) << a->text().toStdString();
        }

    // An image in the data folder wins over the drawing of the same name.
    testsupport::TempFolder data;
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(QDir().mkpath(data.file("Images")) && red.save(data.file("Images/i.ico"), "ICO"));
    // Built with the data folder path, unlike the menus above, which were built with none.
    OrganiserMenus own(spy, data.path());
    const vrt::PopupMenu& folders = own.menu(Popup::MailFolders);
    // Samples the centre pixel (8, 8) of the icon shown for the entry that names i.ico; red means
    // the file was used.
    EXPECT_EQ(folders.shownIcon(folders.idOf("Novi poddirektorij")).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
}

// Drives TaskPanelModel by its calls first, then through TaskPanelWidget with real mouse clicks,
// logging what the editor is asked.
TEST(OrganiserTaskPanel, HeadersFoldAndTasksOpenTheirForm)
{
    TaskPanelModel panel;
    // The header id is what each task hangs under and what EXECUTEACTION and GETEXPANDED take.
    const long h = panel.ADDHEADER("Danas", 0);
    // The last argument is the task's event id; answers below is keyed on these ids, 7 and 8, and
    // the task added without one reaches no editor.
    const long meeting = panel.ADDTASK(h, "Sastanak", 0, false, {}, false, 7);
    const long none = panel.ADDTASK(h, "Bez događaja", 0);
    const long gone = panel.ADDTASK(h, "Obrisan", 0, false, {}, false, 8);
    // Editor replies by event id: 7 answers 2 and 8 answers no value; answers[7] becomes 1 later
    // to cover the third ending.
    std::map<long, std::optional<int>> answers = {{7, 2}, {8, std::nullopt}};
    QStringList log;
    struct LoggingEditor : TaskEditor {
        std::map<long, std::optional<int>>& answers;
        QStringList& log;
        LoggingEditor(std::map<long, std::optional<int>>& a, QStringList& l) : answers(a), log(l) {}
        std::optional<int> editEvent(long id) override
        {
            log << QString("edit %1").arg(id);
            // operator[] would add an entry for an unknown id, but only ids 7 and 8 reach the
            // editor here.
            return answers[id];
        }
        void refill() override { log << "refill"; }
    } editor(answers, log);
    panel.setEditor(&editor);
    // Action 1 with task 0 acts on the header and passes its current expanded state; for a task
    // the last argument is 0.
    const auto click = [&](long task) { panel.EXECUTEACTION(h, task, 1, task ? 0 : panel.GETEXPANDED(h)); };
    // Two header clicks: the first folds the open header, the second opens it again.
    click(0);
    EXPECT_FALSE(panel.GETEXPANDED(h));
    click(0);
    EXPECT_TRUE(panel.GETEXPANDED(h));
    // Whatever the form's end (cancelled, possibly over another program's change; the event
    // gone, told by the editor; completed), the panel is read again; a line with no event
    // opens nothing.
    click(meeting);
    click(none);
    click(gone);
    answers[7] = 1;
    click(meeting);
    // The task with no event logs nothing, not even a refill, while each of the other three clicks
    // logs an edit followed by a refill.
    EXPECT_EQ(log, (QStringList{"edit 7", "refill", "edit 8", "refill", "edit 7", "refill"}));
    // Four colour groups, and the panel's header gradient starts at group 1's value.
    EXPECT_EQ(TaskPanelModel::colourGroups().size(), 4u);
    EXPECT_EQ(TaskPanelModel::colourGroups()[1].gradientStart, 0x95451A);
    EXPECT_EQ(panel.COLORSCHEMA.HEADERS.GRADIENTFROM, 0x95451A);
    EXPECT_EQ(panel.FONTNAME, "Tahoma");

    // On screen: a click on the header folds it, a click on a task opens its form.
    log.clear();
    // The widget shows the same model, so the header and task rectangles used for the clicks are
    // read from the panel.
    TaskPanelWidget widget(panel);
    widget.resize(280, 400);
    widget.show();
    // ASSERT stops the test if the window is never exposed, since clicks on an unshown widget
    // would check nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // ptp::RECT's rect() gives the QRect whose centre each click hits.
    const auto centre = [&](const ptp::RECT& r) { return r.rect().center(); };
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, centre(panel.header(h)->MOUSERECT));
    EXPECT_FALSE(panel.GETEXPANDED(h));
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, centre(panel.header(h)->MOUSERECT));
    // ASSERT because the task clicked next is only reachable with its header open.
    ASSERT_TRUE(panel.GETEXPANDED(h));
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, centre(panel.task(h, meeting)->MOUSERECT));
    EXPECT_EQ(log, (QStringList{"edit 7", "refill"}));
}

// The window's side of the per-event checks: what they act on is logged; the mail list's
// columns, the outgoing documents and the contacts never change.
struct PumpRecorder : EventPumpDeps {
    // Each side effect the pump asks for is appended here as text; the getters only return the
    // fields below.
    QStringList log;
    // Returned as the current mail's message id; the test changes it through a reference to drive
    // the preview cases.
    QString mail = "abc@x";
    // The task category id and order the pump reads; category starts at 3, the same as
    // pump.TaskCategoryID.
    long category = 3, order = 1;
    // What dispatch returns; set to 1 to make a chart key's command fail.
    int dispatchResult = 0;

    QString messageId() override { return mail; }
    void showEmail() override { log << "ShowEmail"; }
    void navigate(const QString& p) override { log << "navigate " + p; }
    // The comma operator logs the call and then returns 0.
    int resizeControls() override { return log << "ResizeControls", 0; }
    int setupSplitters() override { return log << "SetupSplitters", 0; }
    int fillTaskPanel() override { return log << "FillTaskPanel", 0; }
    int mailColumnWidth(int) override { return 0; }
    long taskCategoryId() override { return category; }
    long taskCategoryOrder() override { return order; }
    void setTaskFilter(const QString& f) override { log << "filter " + f; }
    void emptyContactTasks() override {}
    void reset() override { log << "Reset"; }
    void postAccepted(int c) override { log << QString("post %1").arg(c); }
    int askYesNo(const QString&, const QString&) override { return 0; }
    void removeLink(const QString&) override {}
    // Logs the code, then returns dispatchResult through the comma operator.
    int dispatch(int c) override { return log << QString("dispatch %1").arg(c), dispatchResult; }
    long outgoingDocumentId() override { return 0; }
    long outgoingCategoryId() override { return 0; }
    bool contactsEmpty() override { return false; }
    void emptyContactLists() override {}
};

// Runs the pump once per change and checks that each change gives its calls once, while an
// unchanged input gives none.
TEST(OrganiserEventPump, ChecksActOnChangesOnce)
{
    PumpRecorder d;
    // References into the recorder so the cases below can change what the pump reads between runs.
    QStringList& log = d.log;
    QString& messageId = d.mail;
    long& category = d.category;
    long& order = d.order;
    int& dispatchResult = d.dispatchResult;
    // /data is the folder under which the preview path is built.
    EventPump pump(d, "/data");
    // Equal to the recorder's category, so the first run sees no category change and sets no
    // filter.
    pump.TaskCategoryID = 3;
    // With LayoutState 1 the first run resizes, sets up splitters and fills the task panel, and
    // shows no mail yet.
    pump.LayoutState = 1;
    EXPECT_EQ(pump.run(), 0);
    EXPECT_EQ(log, (QStringList{"ResizeControls", "SetupSplitters", "FillTaskPanel"})) << "no preview before the layout";
    log.clear();
    // ReadMarkTicks 150 lets this run show the current mail, and the counter is back at 0
    // afterwards.
    pump.ReadMarkTicks = 150;
    pump.run();
    // The body file lies under the data folder's Email folder, named by controls::bodyFileName
    // from the message id.
    EXPECT_EQ(log, (QStringList{"ShowEmail", "navigate /data/Email/" + controls::bodyFileName("abc@x")})) << "the receiver's name";
    EXPECT_EQ(pump.ReadMarkTicks, 0);
    log.clear();
    // The message id is unchanged, so neither ShowEmail nor navigate is logged.
    pump.run();
    EXPECT_TRUE(log.isEmpty()) << "the same mail again does nothing";

    // Each case changes one input, runs the pump once and lists the calls that run must make; the
    // cases run in order and each starts from the state the previous one left.
    struct Case {
        const char* what;
        std::function<void()> change;
        QStringList calls;
    };
    // Category 4 with order 999999 sets an empty filter and any other category filters on its
    // LABELID; a failing Delete stays pending and is dispatched again on the next run.
    const Case cases[] = {
        {"a mail without an id", [&] { messageId.clear(); }, {"ShowEmail", "navigate about:blank"}},
        {"an id that names a path", [&] { messageId = "../../etc/x"; }, {"ShowEmail", "navigate /data/Email/" + controls::bodyFileName("../../etc/x")}},
        {"the category that stands for all", [&] { category = 4, order = 999999; }, {"filter ", "Reset"}},
        {"another category", [&] { category = 5, order = 2; }, {"filter CAL:LABELID = '5'", "Reset"}},
        {"a link delay", [&] { pump.PendingLinkEdit = 12; }, {"post 48"}},
        {"Insert in the chart", [&] { pump.PendingGanttKey = "Insert"; }, {"dispatch 5009"}},
        {"Delete that fails stays", [&] { pump.PendingGanttKey = "Delete", dispatchResult = 1; }, {"dispatch 5012"}},
        {"and runs again", [&] { dispatchResult = 0; }, {"dispatch 5012"}},
    };
    for (const Case& c : cases) {
        log.clear();
        c.change();
        pump.run();
        EXPECT_EQ(log, c.calls) << c.what;
    }
    // The Delete key was cleared only after its dispatch returned 0.
    EXPECT_TRUE(pump.PendingGanttKey.isEmpty());
    // The pending link edit of 12 from the link delay case was moved here.
    EXPECT_EQ(pump.GanttLinkToEdit, 12);
    // No case touches contacts, and SelectedContactID ends at 99999999.
    EXPECT_EQ(pump.SelectedContactID, 99999999);
}

// Gives contact 3 a company address equal to mail 1's reply-to and gives mail 2 an address no
// contact has.
TEST_F(OrganiserListsTest, MailMenuAddToTasksAndReadMarks)
{
    const SampleResult data = fill();
    query("UPDATE CON_CONTACTS SET TEMAIL = 'ured@tvrtka.hr' WHERE ID = 3");
    query("UPDATE EMAIL SET REPLYTO = 'ured@tvrtka.hr' WHERE ID = 1");
    query("UPDATE EMAIL SET REPLYTO = 'nepoznat@x.hr' WHERE ID = 2");

    // A right click on a mail from a contact's company address disables "Dodaj u kontakte";
    // Shift+F10 shows the same menu.
    Spy spy;
    OrganiserMenus menus(spy);
    CommandSpy commands(spy);
    // events uses the menus, CommandSpy and the fixture's mail desk; both recorders write into
    // spy.
    ListEvents events(menus, commands, &mailDesk());
    // Reads the enabled flag of the item idOf finds for DodajUKontakte, as the last press left it.
    const auto addContactEnabled = [&] {
        vrt::PopupMenu& m = events.mailMenu();
        return m.item(m.idOf("DodajUKontakte"))->enabled;
    };
    events.mailPressed("ured@tvrtka.hr");
    EXPECT_FALSE(addContactEnabled());
    events.mailPressed("nepoznat@x.hr");
    EXPECT_TRUE(addContactEnabled());
    // Rows 0 and 5 are double-clicked, and one "command 2002" is recorded for the two.
    events.mailDoubleClicked(0);
    events.mailDoubleClicked(5);
    EXPECT_EQ(spy.calls, QStringList{"command 2002"});

    CallLog log;
    RecordedForms forms(log);
    testsupport::presenter().clear();
    // The company address matches contact 3, so the form gets partner 3 and 3 is returned; an
    // unknown sender gives 0.
    EXPECT_EQ(addMailToTasks(forms, "Tekst", "ured@tvrtka.hr"), 3);
    EXPECT_EQ(addMailToTasks(forms, "Tekst", "nepoznat@x.hr"), 0);
    EXPECT_TRUE(messages().isEmpty());
    // Empty text still opens the form, with an empty text argument, after the message below.
    addMailToTasks(forms, "", "nepoznat@x.hr");
    // A mail shown empty is told before its task opens, in words and not by a variable's name.
    EXPECT_EQ(messages(), QStringList{"Poruka nema teksta koji bi prešao u zadatak."});
    EXPECT_EQ(log.take(), (QStringList{"F_Zadaci(0,0,3,0,\"Tekst\")", "F_Zadaci(0,0,0,0,\"Tekst\")",
                                       "F_Zadaci(0,0,0,0,\"\")"}));
    testsupport::presenter().clear();

    // Marking a folder read writes only its unread mails.
    const std::string inbox = std::to_string(data.inboxId);
    const int unread = std::stoi(query("SELECT COUNT(*) FROM EMAIL WHERE INBOXID = " + inbox + " AND READ = 0")[0]);
    ASSERT_GT(unread, 0);
    EXPECT_EQ(markFolderRead(data.inboxId), unread);
    EXPECT_EQ(markFolderRead(data.inboxId), 0);
    EXPECT_EQ(query("SELECT COUNT(*) FROM EMAIL WHERE INBOXID = " + inbox + " AND READ = 0")[0], "0");
    // Marking mail 1 unread succeeds and writes READ = 0; an id with no row returns false.
    EXPECT_TRUE(markMailUnread(1));
    EXPECT_EQ(query("SELECT READ FROM EMAIL WHERE ID = 1")[0], "0");
    EXPECT_FALSE(markMailUnread(999999));
}

// Finds a second folder of the sample account and a folder of another account, then drops mails 1
// and 2 on four targets in turn.
TEST_F(OrganiserListsTest, DroppedMailsMoveWithinTheirAccount)
{
    const SampleResult data = fill();
    const auto folderOf = [&](int id) { return query("SELECT INBOXID FROM EMAIL WHERE ID = " + std::to_string(id))[0]; };
    // A folder with the account root as parent that is not the inbox.
    const long sent = std::stol(query("SELECT ID FROM INBOX WHERE TATAID = " + std::to_string(data.accountRootId) + " AND ID <> "
                                      + std::to_string(data.inboxId) + " LIMIT 1")[0]);
    // A folder that has a parent and whose account differs from the inbox's.
    const long otherAccount = std::stol(query("SELECT ID FROM INBOX WHERE TATAID <> 0 AND ACCOUNTID <> "
                                              "(SELECT ACCOUNTID FROM INBOX WHERE ID = " + std::to_string(data.inboxId) + ") LIMIT 1")[0]);
    // emailDragData writes ids 1 and 2 and draggedEmails reads them back in the same order.
    std::unique_ptr<QMimeData> mime(emailDragData({1, 2}));
    EXPECT_EQ(draggedEmails(mime.get()), (QList<long>{1, 2}));
    struct Case {
        const char* what;
        long folder;
        int moved;
        std::string folderOfMail1;
        QStringList told;
    };
    // The first three targets leave mail 1 in the inbox, a deleted folder returning -1 with a
    // message; only the last moves both mails and returns 2.
    const Case cases[] = {
        {"an account's root takes nothing", data.accountRootId, 0, std::to_string(data.inboxId), {}},
        {"another account's folder takes nothing", otherAccount, 0, std::to_string(data.inboxId), {}},
        {"a folder another program deleted takes nothing and says so", 999999, -1, std::to_string(data.inboxId),
         {QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis, pa promjena nije spremljena.")}},
        {"a folder of the same account", sent, 2, std::to_string(sent), {}},
    };
    for (const Case& c : cases) {
        testsupport::presenter().clear();
        // draggedEmails is read again for each case, so each drop gets the same two ids.
        EXPECT_EQ(dropEmails(draggedEmails(mime.get()), c.folder), c.moved) << c.what;
        EXPECT_EQ(folderOf(1), c.folderOfMail1) << c.what;
        EXPECT_EQ(messages(), c.told) << c.what;
    }
    // Mail 2 moved with mail 1 in the last case.
    EXPECT_EQ(folderOf(2), std::to_string(sent));
}

namespace {

// Keeps the set of event ids so hasEvent follows adds and deletes, and logs every other call as
// text.
struct FakeCalendar : CalendarEvents {
    QStringList log;
    std::set<long> events;
    // Returned by viewType; no test here changes it.
    int view = 4;
    int viewType() override { return view; }
    bool hasEvent(long id) override { return events.count(id) > 0; }
    void addEvent(const CalendarEventFields& e) override
    {
        events.insert(e.id);
        log << QString("add %1 %2 %3").arg(e.id).arg(e.subject, e.start.toString(Qt::ISODate));
    }
    void changeEvent(const CalendarEventFields& e) override { log << QString("change %1 %2").arg(e.id).arg(e.subject); }
    // The comma operator erases the id and then logs the delete.
    void deleteEvent(long id) override { events.erase(id), log << QString("delete %1").arg(id); }
    void save() override { log << "save"; }
    void populate() override { log << "populate"; }
    void ensureLabel(long label) override { log << QString("label %1").arg(label); }
};

// A task form that writes its record when it completes.
struct TaskForm : RecordedForms {
    using RecordedForms::RecordedForms;
    // Logs the call as RecordedForms does, then, only when the form answers 1 and GLOBALREQUEST is
    // 1, fills CAL as a saved new event: id 4242, subject Novi, label 2, a fixed start day and
    // time.
    void F_Zadaci(long eventId, int flag, long partnerId, std::optional<long> category, const QString& text) override
    {
        RecordedForms::F_Zadaci(eventId, flag, partnerId, category, text);
        // Any other response leaves CAL as it was, which the cancelled calendar case below relies
        // on.
        if (response == 1 && GLOBALREQUEST == 1) {
            CAL().EVENTID = 4242;
            CAL().SUBJECT = "Novi";
            CAL().LABELID = 2;
            CAL().STARTDATETIME_DATE = vrt::dayFromDate(QDate(2026, 12, 24));
            CAL().STARTDATETIME_TIME = vrt::timeFromQTime(QTime(9, 30));
        }
    }
};

} // namespace

// Calls the pane buttons' before and after steps by control number and checks the messages,
// database writes, forms and calendar calls they give.
TEST_F(OrganiserListsTest, PaneButtonsGuardAndAct)
{
    fill();
    ListSet lists;
    CallLog log;
    TaskForm forms(log);
    FakeCalendar calendar;
    QStringList calls;
    // What Side reports as the selected finance category and contact group; the test sets them
    // between calls.
    long financeCategory = 0, group = 0;
    struct Side : PaneButtonSide {
        QStringList& calls;
        long& financeCategory;
        long& group;
        Side(QStringList& c, long& f, long& g) : calls(c), financeCategory(f), group(g) {}
        int dispatch() override { return 0; }
        int tabChanged() override { return 0; }
        // Logs the routine's name from nameOf and returns 0.
        int run(Routine r) override { return calls << nameOf(r), 0; }
        long financeCategoryId() override { return financeCategory; }
        long selectedGroupId() override { return group; }
        void refreshGroups() override {}
        QString contactNoteText() override { return "Zove petkom"; }
        vrt::RowAsRead& contactNoteRow() override { return noteRow; }
        void reshowContactNote() override {}
        // The row the note is written through; the test fills it with keep before button 135.
        vrt::RowAsRead noteRow;
        void mailTo(const QString& a) override { calls << "mail " + a; }
        void showMenu(vrt::PopupMenu&) override {}
    } side(calls, financeCategory, group);
    PaneButtonDeps d;
    d.lists = &lists;
    d.forms = &forms;
    d.calendar = &calendar;
    d.groupCommands = &mailpeople::contactGroupDesk();
    // The group form logs the group, its parent and GLOBALREQUEST at call time, then returns 2.
    PaneButtons buttons(d, side, [&](long g, long p) {
        calls << QString("F_Grupa_Kontakti(%1,%2) request %3").arg(g).arg(p).arg(GLOBALREQUEST);
        return 2;
    });
    testsupport::presenter().clear();

    // Income with no category: the message and no form; change or delete on an empty list: nothing.
    EXPECT_EQ(buttons.before(59), 5);
    EXPECT_EQ(messages(), QStringList{"Odaberite kategoriju s lijeve strane !"});
    financeCategory = std::stol(query("SELECT ID FROM PRIHODIRASHODIKATEGORIJA LIMIT 1")[0]);
    EXPECT_EQ(buttons.before(59), 0);
    // A category id with no row leaves the finance list empty, and before(60) and before(61) both
    // return 5.
    lists.setFinanceCategory(999999);
    EXPECT_EQ(buttons.before(60), 5);
    EXPECT_EQ(buttons.before(61), 5);

    // Deleting a document category that has documents: the button lets the delete go on, and
    // the delete asks what it takes along; No keeps, Yes deletes.
    OrganiserList& categories = lists.list(ctl::IDK);
    // The category list is reset before select(0) takes its first row.
    categories.reset();
    ASSERT_TRUE(categories.select(0));
    testsupport::presenter().clear();
    EXPECT_EQ(buttons.before(78), 0);
    EXPECT_TRUE(messages().isEmpty());
    const std::string category = categories.cell("IDK:ID").toStdString();
    const int documents = std::stoi(query("SELECT COUNT(*) FROM IDokumenti WHERE KATEGORIJAID = " + category)[0]);
    ASSERT_GT(documents, 0);
    // queueButton answers the next question: No keeps the category and its documents, Yes below
    // removes the documents and their items.
    testsupport::presenter().queueButton(vrt::BUTTON_NO);
    EXPECT_FALSE(lists.list(ctl::IDK).source().deleteRecord(qlonglong(std::stol(category))));
    EXPECT_EQ(query("SELECT COUNT(*) FROM IDokumenti WHERE KATEGORIJAID = " + category)[0], std::to_string(documents));
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    EXPECT_TRUE(lists.list(ctl::IDK).source().deleteRecord(qlonglong(std::stol(category))));
    // The first of the two texts is the question, with the count of documents put into it.
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages()[0], QString("Brisanjem zapisa obrisat će se i: dokumenti u kategoriji (%1) s njihovim stavkama. "
                                     "Želite li nastaviti?").arg(documents));
    EXPECT_EQ(query("SELECT COUNT(*) FROM IDokumenti WHERE KATEGORIJAID = " + category)[0], "0");
    EXPECT_EQ(query("SELECT COUNT(*) FROM IDStavke WHERE KATEGORIJAID = " + category)[0], "0");

    // Groups: subgroups are checked before contacts.
    testsupport::presenter().clear();
    // 124 is pressed for a root group, then for a subgroup, then for that subgroup after its
    // contacts move to group 0; 123 follows once.
    group = std::stol(query("SELECT ID FROM CON_GROUP WHERE TATAID = 0 LIMIT 1")[0]);
    buttons.after(124);
    group = std::stol(query("SELECT ID FROM CON_GROUP WHERE TATAID <> 0 LIMIT 1")[0]);
    buttons.after(124);
    query("UPDATE CON_CONTACTS SET GRUPAID = 0 WHERE GRUPAID = " + std::to_string(group));
    buttons.after(124);
    buttons.after(123);
    // Two refusals in all: the root has subgroups and the subgroup first has contacts; once the
    // contacts go, 124 and 123 reach the group form.
    EXPECT_EQ(messages(), (QStringList{"Grupa ima podgrupe i ne može biti obrisana!", "Grupa ima kontakte i ne može biti obrisana!"}));
    for (const auto& call : testsupport::presenter().calls())
        EXPECT_EQ(call.icon, vrt::Icon::Question) << "the window's refusals carry the question mark";
    const QString parent = QString::fromStdString(query("SELECT TATAID FROM CON_GROUP WHERE ID = " + std::to_string(group))[0]);
    // Both form calls name the subgroup and its parent: the 124 call with request 3, the 123 call
    // with request 2.
    EXPECT_EQ(calls, (QStringList{QString("F_Grupa_Kontakti(%1,%2) request 3").arg(group).arg(parent),
                                  QString("F_Grupa_Kontakti(%1,%2) request 2").arg(group).arg(parent)}));
    calls.clear();

    // Mail to the contact: the company address first, else the e-mail, else nothing.
    lists.setContactGroup(std::stol(query("SELECT GRUPAID FROM CON_CONTACTS WHERE ID = 1")[0]));
    ASSERT_TRUE(lists.list(ctl::Kontakti).selectId(qlonglong(1)));
    const QString email = QString::fromStdString(query("SELECT EMAIL FROM CON_CONTACTS WHERE ID = 1")[0]);
    query("UPDATE CON_CONTACTS SET TEMAIL = NULL WHERE ID = 1");
    lists.list(ctl::Kontakti).reset();
    // With TEMAIL cleared, 152 mails the EMAIL address; with both cleared it mails nothing, so one
    // call is recorded in all.
    buttons.after(152);
    query("UPDATE CON_CONTACTS SET TEMAIL = NULL, EMAIL = NULL WHERE ID = 1");
    lists.list(ctl::Kontakti).reset();
    buttons.after(152);
    EXPECT_EQ(calls, QStringList{"mail " + email});
    calls.clear();

    // The contact's note is written over the contact as the note showed it.
    readRowAsAListDoes(Tbl::CON_Contacts, 1);
    side.noteRow.keep(Access(Tbl::CON_Contacts));
    buttons.after(135);
    EXPECT_EQ(query("SELECT NAPOMENA FROM CON_CONTACTS WHERE ID = 1")[0], "Zove petkom");
    // Calendar: a cancelled new event adds nothing; a completed one adds it once; a delete deletes.
    buttons.command = 9999999;
    forms.response = 2;
    buttons.after(4);
    EXPECT_TRUE(calendar.log.isEmpty());
    EXPECT_EQ(buttons.command, 0);
    buttons.command = 9999999;
    // Response 1 makes TaskForm fill CAL, so the calendar gets the label, the event, a save and a
    // repopulate.
    forms.response = 1;
    buttons.after(4);
    EXPECT_EQ(calendar.log, (QStringList{"label 2", "add 4242 Novi 2026-12-24T09:30:00", "save", "populate"}));
    calendar.log.clear();
    // Command 4242 with CalendarDeleteRequest 1 deletes that event; the form gets flag 0 for it.
    buttons.command = 4242;
    buttons.CalendarDeleteRequest = 1;
    buttons.after(4);
    EXPECT_EQ(calendar.log, (QStringList{"delete 4242", "populate"}));
    EXPECT_EQ(log.take(), (QStringList{"F_Zadaci(9999999,1,9999999,-,\"\")", "F_Zadaci(9999999,1,9999999,-,\"\")",
                                       "F_Zadaci(4242,0,9999999,-,\"\")"}));
    // Hidden buttons and moves by control number.
    buttons.after(28);
    buttons.after(57);
    buttons.after(105);
    buttons.after(131);
    EXPECT_EQ(calls, (QStringList{"MoveDownVrE", "MoveRightVrPRK", "DrawStateChart", "MoveRightVr"}));
    testsupport::presenter().clear();
}

namespace {

// The organiser window over the fixture's tables, with its panes, as W_First opens it.
struct PanesWindow {
    // The fixture opens and closes the tables itself.
    struct FixtureFiles : organiser::WindowFiles {
        // Reports success without opening anything.
        int open() override { return 0; }
        void close() override {}
    } fixtureFiles;
    // What the window calls on, made before it and gone after it.
    organiser::RegistryControlFactory registry;
    organiser::StandInServices standIns;
    std::unique_ptr<organiser::OrganiserWindow> window;
    // Set from attachPanes in the constructor.
    organiser::OrganiserPanes* panes = nullptr;
    // adjust runs before files is set, so anything it puts in files is replaced by fixtureFiles.
    explicit PanesWindow(const QString& folder, const std::function<void(PanesWindow&, organiser::OrganiserDeps&)>& adjust = {})
    {
        organiser::OrganiserDeps deps;
        deps.dataFolder = folder;
        if (adjust)
            adjust(*this, deps);
        deps.files = &fixtureFiles;
        // The data layer gets these deps before the window is made.
        organiser::useDataLayer(deps);
        window = std::make_unique<organiser::OrganiserWindow>(standIns.fill(deps));
        panes = organiser::attachPanes(*window);
        EXPECT_TRUE(window->open());
        // Every list is reset once the window is open, so tests start from the lists' first read.
        panes->lists().resetAll();
    }
    ~PanesWindow()
    {
        // The three tree queues are global, so they are emptied here to keep one test's rows out
        // of the next.
        for (auto* q : {&VelmoraDll::InboxQ(), &VelmoraDll::PrihodiRashodiQ(), &VelmoraDll::KontaktiGrupaQ()})
            q->clear();
    }
    void showPage(int page)
    {
        // The window is told of the page with takeNotify(2, page), then five rounds of event
        // processing let it act before the shown page is checked.
        window->manager().takeNotify(2, page);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(window->shownPage(), page);
    }
    struct Shown {
        long id;               // the tree row's
        std::set<QString> ids; // the driven list's `field` values
        QVariant range;        // the driven list's range
    };
    // Selects each row of a tree in turn; per row, what the driven list then shows.
    std::vector<Shown> walk(int tree, int list, const char* field)
    {
        // The tree's model is a TreeQueueModel, so rows are walked by position in its queue.
        QTreeView* view = panes->tree(tree);
        auto* model = static_cast<VelmoraDll::TreeQueueModel*>(view->model());
        std::vector<Shown> out;
        for (int p = 0; p < int(model->queue().size()); ++p) {
            // Selecting the row drives the list, which is read straight after.
            view->setCurrentIndex(model->indexOfPosition(p));
            organiser::OrganiserList& l = panes->lists().list(list);
            std::set<QString> values;
            for (int r = 0; r < l.rowCount(); ++r)
                values.insert(l.cell(field, r));
            // The queue row's ID, the distinct values of field, and the list's rangeValue.
            out.push_back({long(model->queue()[size_t(p)].ID), values, l.source().rangeValue});
        }
        return out;
    }
};

} // namespace

// Builds the window over the fixture and, for the mail, finance and contact trees, checks what
// each tree row makes its list show.
TEST_F(OrganiserListsTest, TreesFilledFromTheTablesDriveTheirLists)
{
    // Emptied before filling so the queues hold only what this window reads from this fixture.
    for (auto* q : {&VelmoraDll::InboxQ(), &VelmoraDll::PrihodiRashodiQ(), &VelmoraDll::KontaktiGrupaQ()})
        q->clear();
    const organiser::SampleResult sample = fill();
    PanesWindow w(m_folder->path());
    using namespace organiser;

    // Mail: the tab fills the folder tree, selects its second row; each folder shows exactly its mails.
    w.showPage(2);
    QTreeView* folders = w.panes->tree(tree::MailFolders);
    ASSERT_GT(VelmoraDll::InboxQ().size(), 2u);
    // Position 1 is the second row of the folder queue.
    EXPECT_EQ(static_cast<VelmoraDll::TreeQueueModel*>(folders->model())->position(folders->currentIndex()), 1);
    // The window's lists read a screenful at a time: the range says which mails, the rows confirm it.
    for (const auto& [id, shown, range] : w.walk(tree::MailFolders, ctl::Email, "EM:INBOXID")) {
        // The list's range is the folder id, and every mail shown belongs to that folder.
        EXPECT_EQ(range.toLongLong(), id);
        EXPECT_TRUE(shown.empty() || shown == std::set<QString>{QString::number(id)}) << id;
        if (id == sample.inboxId) {
            EXPECT_FALSE(shown.empty()) << "the inbox shows its mails";
        }
        if (id == sample.accountRootId) {
            EXPECT_TRUE(shown.empty()) << "the account's root holds no mail";
        }
    }

    // Finance: the tab fills the category tree; a category shows the entries of its subtree.
    w.showPage(6);
    ASSERT_FALSE(VelmoraDll::PrihodiRashodiQ().empty());
    // A category's subtree: itself and every row below it (the queue is depth-first).
    auto subtree = [](long root) {
        // One pass is enough because a parent comes before its children in the queue: each row
        // whose parent is already in the set is added. Root 5 with child 6 and grandchild 7, in
        // that order, gives {5, 6, 7}.
        std::set<QString> ids{QString::number(root)};
        for (const auto& row : VelmoraDll::PrihodiRashodiQ())
            if (ids.count(QString::number(row.RODITELJ)))
                ids.insert(QString::number(row.ID));
        return ids;
    };
    std::set<QString> underIncome;
    for (const auto& [id, shown, range] : w.walk(tree::Categories, ctl::Pr, "PR:KATEGORIJAID")) {
        const std::set<QString> allowed = subtree(id);
        for (const QString& category : shown)
            EXPECT_TRUE(allowed.count(category)) << id << " shows " << category.toStdString();
        if (id == sample.incomeRootId)
            underIncome = shown;
    }
    EXPECT_FALSE(underIncome.empty()) << "the income root shows its subtree's entries";

    // Contacts: the group tree fills and its first group drives the contact list.
    w.showPage(8);
    ASSERT_FALSE(VelmoraDll::KontaktiGrupaQ().empty());
    // The range is the group id, and every contact shown belongs to that group.
    for (const auto& [id, shown, range] : w.walk(tree::ContactGroups, ctl::Kontakti, "CON:GRUPAID")) {
        EXPECT_EQ(range.toLongLong(), id);
        EXPECT_TRUE(shown.empty() || shown == std::set<QString>{QString::number(id)}) << id;
    }
}

// Checks that the per-event check shows the selected mail in the preview and header, but only once
// a modal form above the window has closed.
TEST_F(OrganiserListsTest, PerEventChecksShowTheMailAndWaitForAModalWindow)
{
    const organiser::SampleResult sample = fill();
    PanesWindow w(m_folder->path(), [](PanesWindow& self, OrganiserDeps& deps) {
        // Controls are registered so the window hosts a real preview browser and header panel.
        controls::registerBuiltInControls();
        deps.controls = &self.registry;
    });
    using namespace organiser;
    w.showPage(2);
    OrganiserList& mail = w.panes->lists().list(ctl::Email);
    w.panes->lists().setMailFolder(sample.inboxId);
    ASSERT_GT(mail.rowCount(), 1);
    auto* preview = qobject_cast<controls::PreviewBrowser*>(w.window->hosted().preview);
    auto* header = qobject_cast<controls::MessageHeaderPanel*>(w.window->hosted().headerPanel);
    ASSERT_TRUE(preview && header);
    auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    // previewPath builds the expected location from the data folder and the row's message id.
    auto expected = [&](int row) { return EventPump::previewPath(m_folder->path(), mail.cell("EM:MESSAGEID", row)); };
    auto headerSubject = [&] { return qobject_cast<QLabel*>(header->item(1))->text(); };

    // Rows 0 and 1 in turn, so the second pass changes the mail shown.
    for (int row : {0, 1}) {
        ASSERT_TRUE(mail.select(row));
        const QString before = preview->location();
        {
            vrt::ModalScope form; // a form opened above the window
            // While the ModalScope lives, a timer tick changes nothing; once it ends, the check
            // runs during the events that follow.
            w.window->manager().takeTimer();
            settle();
            EXPECT_EQ(preview->location(), before) << row << ": nothing runs under the form";
        }
        settle();
        EXPECT_EQ(preview->location(), expected(row)) << row << ": the check ran once the form closed";
        EXPECT_EQ(headerSubject(), mail.cell("EM:SUBJECT", row)) << row;
    }
}

// Presses finance button 59 through the window manager, with and without a category selected, and
// checks the messages, the level and the row remembered.
TEST_F(OrganiserListsTest, PaneButtonsReachTheirGuardsByControlNumber)
{
    fill();
    PanesWindow w(m_folder->path());
    using namespace organiser;
    w.showPage(6);
    QTreeView* categories = w.panes->tree(tree::Categories);
    ListSet& lists = w.panes->lists();
    struct Case {
        const char* what;
        bool categorySelected;
        int level;
        QStringList messages;
        int rememberedRow;
    };
    const Case cases[] = {
        {"no category: told and refused", false, vrt::LEVEL_CANCEL, {"message: Odaberite kategoriju s lijeve strane !"}, -1},
        {"a category: the row to come back to", true, vrt::LEVEL_BENIGN, {}, 0},
    };
    // RememberedRow is set to -1 before each case so its value afterwards shows what 59 stored.
    for (const Case& c : cases) {
        testsupport::presenter().clear();
        lists.RememberedRow = -1;
        // An empty index clears the tree's selection, leaving no category selected.
        if (c.categorySelected)
            categories->setCurrentIndex(categories->model()->index(0, 0));
        else
            categories->setCurrentIndex({});
        lists.list(ctl::Pr).select(0);
        // accept(59) goes through the window manager, so the guard is reached by control number
        // rather than by a direct call.
        EXPECT_EQ(w.window->manager().accept(59), c.level) << c.what;
        QStringList shown;
        for (const auto& call : testsupport::presenter().calls())
            shown << call.kind + ": " + call.text;
        EXPECT_EQ(shown, c.messages) << c.what;
        EXPECT_EQ(lists.RememberedRow, c.rememberedRow) << c.what;
    }
    testsupport::presenter().clear();
}

TEST_F(OrganiserListsTest, TreeMenusAreTranslatedAtTheFirstDisplayAndPostTheirButtons)
{
    fill();
    PanesWindow w(m_folder->path(), [](PanesWindow&, organiser::OrganiserDeps& deps) {
        // Only this one text is translated; every other text passes through unchanged.
        deps.translate = [](const QString& t) { return t == "Novi poddirektorij" ? QString("New subfolder") : t; };
    });
    using namespace organiser;
    const vrt::PopupMenu& folders = w.panes->menus().menu(Popup::MailFolders);
    EXPECT_EQ(folders.items().front().text, "New subfolder");

    // A contact group entry reaches the pane button of its number, as the button would.
    std::vector<int> accepted;
    // RecordedParts passes calls on to the window's parts and records pane button numbers;
    // setParts puts it in front.
    organiser::RecordedParts spy;
    spy.next = &w.window->parts();
    spy.onPaneButton = [&accepted](int control) { return accepted.push_back(control), vrt::LEVEL_BENIGN; };
    w.window->setParts(spy);
    vrt::PopupMenu& groups = w.panes->menus().menu(Popup::ContactGroups);
    // Only entries for which acts is true are chosen.
    for (const auto& item : groups.items())
        if (groups.acts(item.id))
            groups.choose(item.id);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // The four acting entries reach buttons 121 to 124, the numbers they post in the menu table.
    EXPECT_EQ(accepted, (std::vector<int>{121, 122, 123, 124}));
    // The panes are put back as the parts, so the window no longer calls the spy after it goes out
    // of scope.
    w.window->setParts(*w.panes);
}

TEST_F(OrganiserListsTest, OverviewCaptionsStandTwoSpacesIn)
{
    fill();
    PanesWindow w(m_folder->path());
    w.showPage(1);
    struct Case {
        int control;
        QString text;
    };
    // Captions 18 and 19; WAIT_EQ waits for the text in case it is set after the page shows.
    for (const Case& c : {Case{18, "  Napomene"}, Case{19, "  Financijski podaci"}}) {
        auto* caption = qobject_cast<QLabel*>(w.window->manager().control(c.control));
        ASSERT_NE(caption, nullptr) << c.control;
        WAIT_EQ(caption->text(), c.text);
    }
}

TEST_F(OrganiserListsTest, PaneButtonsAndSheetTabsShowTheirImages)
{
    fill();
    PanesWindow w(m_folder->path());
    for (int page = 1; page <= 8; ++page)
        w.showPage(page); // every page composed
    // Reference image: the named file as imageIcon gives it for the test's data folder, at 16x16.
    const auto image = [&](const char* file) {
        return controls::imageIcon(m_folder->path(), QString::fromLatin1(file)).pixmap(16, 16).toImage();
    };
    struct Case {
        int button;
        const char* icon;
    };
    // Notes, tasks, passwords and the contact's incoming documents; the group tree's; the mail button.
    for (const Case& c : {Case{16, "i.ico"}, Case{15, "c.ico"}, Case{17, "d.ico"}, Case{38, "i.ico"}, Case{39, "c.ico"},
                          Case{116, "d.ico"}, Case{144, "i.ico"}, Case{121, "i.ico"}, Case{123, "c.ico"},
                          Case{124, "d.ico"}, Case{ctl::MailToContact, "mail.ico"}}) {
        // Each button is found by control number and must show exactly the reference image.
        auto* b = qobject_cast<QAbstractButton*>(w.window->manager().control(c.button));
        ASSERT_NE(b, nullptr) << c.button;
        EXPECT_EQ(b->icon().pixmap(16, 16).toImage(), image(c.icon)) << c.button;
    }
    auto* overview = w.window->manager().control(ctl::OverviewSheet)->findChild<QTabBar*>();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->tabIcon(0).pixmap(16, 16).toImage(), image("1310402407_Gnome-System-Log-Out-48.ico"));
    EXPECT_EQ(overview->tabIcon(1).pixmap(16, 16).toImage(), image("1310292583_kchart.ico"));
    auto* contacts = qobject_cast<QTabWidget*>(w.window->manager().control(ctl::ContactSheet));
    ASSERT_NE(contacts, nullptr);
    // All four contact tabs carry an icon; tabs 1 and 3 are also compared with their files.
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_FALSE(contacts->tabIcon(tab).isNull()) << tab;
    EXPECT_EQ(contacts->tabIcon(1).pixmap(16, 16).toImage(), image("hand_paper.ico"));
    EXPECT_EQ(contacts->tabIcon(3).pixmap(16, 16).toImage(), image("1310292562_invoice.ico"));
}
