/*
 * Carries out the ribbon or menu command held in m_command. Plain button presses are posted to the
 * window's controls. New-record commands prime a blank record and open its form. Mail commands
 * start the external mail program. Finance commands switch, export or print the finance lists, and
 * plan commands edit, load and save the Gantt chart. The services and the WindowSide are injected,
 * and the Gantt chart's state (file name, update flag) lives here between calls. External starts
 * are remembered by key with a timestamp, so a repeat within three seconds is dropped.
 */
#include "procedures/organiser/window/CommandDispatcher.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

#include "data/Globals.h"
#include "procedures/organiser/window/KorbelsteenStart.h"
#include "procedures/organiser/window/Commands.h"
#include "runtime/Dialogs.h"
#include "runtime/WindowManager.h"

namespace organiser {

namespace {
// The filter of the plan's file dialogs, under its name in the program's language.
// Linux names keep their letter case: a plan saved as "plan.xml" is listed too.
const QString kPlanFilter = QStringLiteral("XML project|*.XML;*.xml");
}

CommandDispatcher::CommandDispatcher(Services services, WindowSide& window, QString dataFolder)
    : m_s(services), m_w(window), m_dataFolder(std::move(dataFolder))
{
}

// Only a name without any suffix gets ".xml". For example, "plan" becomes "plan.xml", while
// "plan.XML" and "plan.txt" are kept as they are.
QString planFileName(const QString& chosen)
{
    // A name typed without its extension is saved as an XML file all the same.
    return QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".xml") : chosen;
}

QString CommandDispatcher::tr(const QString& text) const { return m_w.translate(text); }

void CommandDispatcher::postWhenEnabled(int control)
{
    // The pane's button is off while nothing it could act on is chosen; the ribbon's stays
    // pressable, so it says why nothing happens.
    if (m_w.isEnabled(control))
        m_w.postAccepted(control);
    else
        vrt::message(tr(QStringLiteral("Najprije odaberite zapis na koji se to odnosi.")), QString(), vrt::Icon::Information);
}

// A command of 0 means nothing is pending.
int CommandDispatcher::dispatch()
{
    if (m_command == 0)
        return 0;
    // Commands that only press a pane's button come from cmd::pressOf's table; they never fail,
    // and they always clear the command.
    if (const cmd::Press* press = cmd::pressOf(m_command)) {
        if (press->onlyWhenEnabled)
            postWhenEnabled(press->control);
        else
            m_w.postAccepted(press->control);
        m_command = 0;
        return 0;
    }
    // run() stores a routine's return as the failure flag; a later call overwrites it, so
    // multi-step cases check `failed` between steps.
    int failed = 0;
    auto run = [&](int flag) { failed = flag; };
    switch (m_command) {
    case cmd::NewEmail:
    case cmd::MailNew:
        newMessage();
        break;
    case cmd::NewTask: run(InsertTask()); break;
    case cmd::NewProduct: run(InsertProduct()); break;
    case cmd::NewPassword: run(InsertPassword()); break;
    case cmd::ProgramSettings: m_s.forms->W_Postavke(); break;
    case cmd::MailAccounts:
        m_s.forms->T_Accounti(std::nullopt);
        // On the mail page (2), the folder icons and the mail list are read again for the changed
        // accounts. On any other page, the window's mail-folder queue is emptied instead.
        if (m_w.shownPage() == 2) {
            run(m_s.panes->SetMailFolderIcons());
            if (!failed)
                run(m_s.panes->ReadEmailsSQL());
        } else {
            m_w.emptyMailFolderQueue();
        }
        break;
    case cmd::Archive: run(OpenBackup()); break;
    case cmd::Exit: m_s.frame->notify(2, 2); break;
    case cmd::Refresh: run(m_s.panes->FillTaskPanel()); break;
    case cmd::NewContact: run(InsertContact()); break;
    case cmd::NewIncome: run(InsertIncome()); break;
    case cmd::NewExpense: run(InsertExpense()); break;
    case cmd::NewIncomingDocument: run(InsertIncomingDocument()); break;
    case cmd::NewOutgoingDocument: run(InsertOutgoingDocument()); break;
    case cmd::MailReply: reply(korbelsteen::Reply); break;
    case cmd::MailReplyAll: reply(korbelsteen::ReplyAll); break;
    case cmd::MailForward: reply(korbelsteen::Forward); break;
    case cmd::MailSendReceive: sendReceive(); break;
    // Deletes only when an email is chosen; otherwise mailChosen has already told the user.
    case cmd::MailDelete:
        if (mailChosen())
            run(m_s.panes->DeleteEmail());
        break;
    case cmd::MailPrint: m_s.forms->R_Email(); break;
    case cmd::MailAccountsOnMailPage:
        m_s.forms->T_Accounti(std::nullopt);
        run(m_s.panes->SetMailFolderIcons());
        if (!failed)
            run(m_s.panes->ReadEmailsSQL());
        break;
    case cmd::TaskPrint:
        if (m_w.printRecordId() != 0)
            m_s.forms->R_Task();
        break;
    case cmd::CalendarRefresh: run(m_s.calendar->refresh()); break;
    case cmd::CalendarPrint: m_s.calendar->printPreview(1); break;
    case cmd::PlanNew: newPlan(); break;
    case cmd::PlanOpen: openPlan(); break;
    case cmd::PlanSave: savePlan(); break;
    case cmd::PlanAddWbs: addActivity(true); break;
    case cmd::PlanIndent: run(m_s.panes->IndentGanttActivity()); break;
    case cmd::PlanOutdent: run(m_s.panes->OutdentGanttActivity()); break;
    case cmd::PlanMoveUp: run(m_s.panes->MoveGanttActivityUp()); break;
    case cmd::PlanMoveDown: run(m_s.panes->MoveGanttActivityDown()); break;
    case cmd::PlanAddActivity: addActivity(false); break;
    case cmd::PlanSaveAs: savePlanAs(); break;
    case cmd::PlanDeleteActivity: deleteActivity(); break;
    case cmd::PlanExportXml: case cmd::PlanExportXmlMenu: run(m_s.panes->ExportProjectXml()); break;
    case cmd::FinancePersonal: run(finance(1)); break;
    case cmd::FinanceIncoming: run(finance(2)); break;
    case cmd::FinanceOutgoing: run(finance(3)); break;
    case cmd::FinanceState: run(finance(4)); break;
    // Throttled per list: the start key is Workbook plus the list number, so exporting list 3 does
    // not block list 2.
    case cmd::FinanceExcel:
        if (stillStarting(Workbook + financeListShown()))
            break;
        // Cleared before the export; workbookOpened() sets it again if the export hands a workbook
        // over.
        m_workbookOpened = false;
        // The list shown is the one exported, also before any finance page was chosen.
        switch (financeListShown()) {
        case 1: run(m_s.panes->ExportExcelIncomeExpenses()); break;
        case 2: run(m_s.panes->ExportExcelInputDocument()); break;
        case 3: run(m_s.panes->ExportExcelInvoice()); break;
        case 4: run(m_s.panes->ExportExcelState()); break;
        }
        // From the workbook handed over: a click queued while the export ran is within it. An
        // export that failed hands nothing over and holds the next click back from nothing.
        if (m_workbookOpened)
            started(Workbook + financeListShown());
        break;
    case cmd::FinancePrint:
        switch (financeListShown()) {
        case 1: run(m_s.panes->PrintIncomeExpenses()); break;
        case 2: run(m_s.panes->PrintInputDocument()); break;
        case 3: run(m_s.panes->PrintInvoice()); break;
        case 4: run(m_s.panes->PrintState()); break;
        }
        break;
    default: // bars and drop-downs of the ribbon (NewMenu, NewFinanceDocument, SettingsMenu, PlanSaveMenu), unknown codes
        break;
    }
    // On failure, the flag is returned at once: the finance list is not focused and m_command
    // keeps its code.
    if (failed)
        return failed;
    switch (m_command) {
    case cmd::FinancePersonal: case cmd::FinanceIncoming: case cmd::FinanceOutgoing: case cmd::FinanceState:
    case cmd::FinanceExcel: case cmd::FinancePrint:
        m_w.focusFinanceList();
        break;
    }
    m_command = 0;
    return 0;
}

// ---- new records --------------------------------------------------------------------------

namespace {
// Primes, sets the insert request and calls the form; no form when the priming failed. A
// record stored resets the window, so a list that shows it (the contacts of the group
// shown, the entries of the category shown) shows it at once.
template <class Form>
int primeAndRun(RecordPrimer* primer, WindowSide& w, Table table, Form form)
{
    // Always returns 0, whether priming fails or the form is cancelled; a caller that needs to
    // know what happened must check for itself, as InsertTask does.
    if (!primer->prime(table))
        return 0;
    GLOBALREQUEST = vrt::INSERT_RECORD;
    form();
    // A blank record must not outlive a form that was cancelled (or never built).
    if (GLOBALRESPONSE != vrt::REQUEST_COMPLETED)
        primer->release(table);
    else
        w.resetForce();
    return 0;
}
} // namespace

int CommandDispatcher::InsertOutgoingDocument()
{
    return primeAndRun(m_s.primer, m_w, Table::IDokumenti, [&] { m_s.forms->F_ID_Dokumenti(std::nullopt); });
}

int CommandDispatcher::InsertIncomingDocument()
{
    return primeAndRun(m_s.primer, m_w, Table::UDokumenti, [&] { m_s.forms->F_UD_Dokumenti(std::nullopt); });
}

int CommandDispatcher::InsertExpense()
{
    return primeAndRun(m_s.primer, m_w, Table::PrihodiRashodi, [&] { m_s.forms->F_PrihodiRashodi(2, 2); });
}

int CommandDispatcher::InsertIncome()
{
    return primeAndRun(m_s.primer, m_w, Table::PrihodiRashodi, [&] { m_s.forms->F_PrihodiRashodi(1, 1); });
}

int CommandDispatcher::InsertContact()
{
    return primeAndRun(m_s.primer, m_w, Table::CON_Contacts, [&] { m_s.forms->F_Contact(); });
}

int CommandDispatcher::InsertPassword()
{
    return primeAndRun(m_s.primer, m_w, Table::Passwords, [&] { m_s.forms->F_PASS_Password(); });
}

int CommandDispatcher::InsertProduct()
{
    return primeAndRun(m_s.primer, m_w, Table::ProizvodUsluga, [&] { m_s.forms->F_Proizvodi(); });
}

// `ran` is set only when priming succeeded and the form was called, because primeAndRun's result
// cannot tell. The task panel is refilled only when a task was stored while the overview page (1)
// is shown.
int CommandDispatcher::InsertTask()
{
    bool ran = false;
    primeAndRun(m_s.primer, m_w, Table::CAL_CalendarEvents, [&] {
        m_s.forms->F_Zadaci(0, 0, 0, std::nullopt, QString());
        ran = true;
    });
    if (ran && GLOBALRESPONSE == vrt::REQUEST_COMPLETED && m_w.shownPage() == 1)
        return m_s.panes->FillTaskPanel();
    return 0;
}

int CommandDispatcher::OpenBackup()
{
    m_s.forms->W_Backup(QString());
    return 0;
}

// ---- mail -------------------------------------------------------------------------------

bool CommandDispatcher::startMail(const QStringList& args)
{
    const bool started = m_s.launcher->startDetached(korbelsteen::programPath(m_dataFolder), args);
    if (!started) // the user would otherwise wait for a mail window that never comes
        korbelsteen::reportStartFailure([this](const QString& text) { return tr(text); });
    return started;
}

namespace {
// Long enough for the mail editor or a spreadsheet program to show its window on a busy
// machine; a click queued while the first ran comes well within it.
constexpr qint64 kStartingMs = 3000;
} // namespace

// Tests may inject a clock. Otherwise one steady timer for the whole process starts on the first
// call, so the values are milliseconds since then; only their differences are used.
qint64 CommandDispatcher::now() const
{
    if (m_s.clock)
        return m_s.clock();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

// For example, a start recorded at 1000 and checked at 3500 gives 2500 < 3000, so the click is
// dropped; checked at 4000 it gives 3000, so the click goes through.
bool CommandDispatcher::stillStarting(const QString& start) const
{
    const auto it = m_started.find(start);
    return it != m_started.end() && now() - it->second < kStartingMs;
}

// A later start overwrites the earlier time under the same key.
void CommandDispatcher::started(const QString& start) { m_started[start] = now(); }

// Number keys become decimal text and share the map with the text keys "to ..." and "reply ...";
// those begin with letters, so they cannot clash with a number.
bool CommandDispatcher::stillStarting(int start) const { return stillStarting(QString::number(start)); }

void CommandDispatcher::started(int start) { started(QString::number(start)); }

void CommandDispatcher::newMessage()
{
    // The time is recorded only after a successful start, so a start that failed can be tried
    // again at once.
    if (stillStarting(MailEditor))
        return;
    if (startMail(korbelsteen::newMessageArgs()))
        started(MailEditor);
}

void CommandDispatcher::newMessageTo(const QString& address)
{
    // The key includes the address: a message to another address starts at once.
    const QString start = QStringLiteral("to ") + address;
    if (stillStarting(start))
        return;
    if (startMail(korbelsteen::toAddressArgs(address)))
        started(start);
}

void CommandDispatcher::workbookOpened() { m_workbookOpened = true; }

bool CommandDispatcher::mailChosen()
{
    if (m_w.emailId() != 0)
        return true;
    vrt::message(tr(QStringLiteral("Najprije odaberite email na koji se to odnosi.")), QString(), vrt::Icon::Information);
    return false;
}

void CommandDispatcher::reply(int mode)
{
    if (!mailChosen())
        return;
    const long long id = m_w.emailId();
    // The same answer to the same mail once; another answer or mail starts its own editor.
    const QString start = QStringLiteral("reply %1 %2").arg(mode).arg(id);
    if (stillStarting(start))
        return;
    const QString copy = korbelsteen::copyBody(m_dataFolder, m_w.messageId());
    if (startMail(korbelsteen::replyArgs(copy, mode, id)))
        started(start);
}

// Returns quietly while a receive is busy in the window or the launcher's last started process
// still runs. Only a successful start is reported to the window as one the user asked for.
void CommandDispatcher::sendReceive()
{
    // One receive at a time, whoever asks for it.
    if (m_w.receiveBusy() || m_s.launcher->lastStillRunning())
        return;
    if (startMail(korbelsteen::receiveArgs()))
        m_w.receiveStartedByUser();
}

// ---- finance ----------------------------------------------------------------------------

int CommandDispatcher::financeListShown() const
{
    // Pages 1 to 4 are the finance lists. Any other value (no finance page shown) falls back to
    // the list chosen last through finance().
    const int shown = m_w.shownFinancePage();
    return shown >= 1 && shown <= 4 ? shown : m_financeTab;
}

// A failing step returns its flag before the page changes and before m_financeTab is updated, so
// the previous list stays the one exported or printed.
int CommandDispatcher::finance(int page)
{
    switch (page) {
    case 1:
        // An empty category tree is filled first; the row is then selected with a different
        // argument than when the tree was already filled.
        if (m_w.categoryTreeEmpty()) {
            if (int failed = m_s.panes->FillFinanceCategoryTree())
                return failed;
            m_w.selectCategoryRow(true);
        } else {
            m_w.selectCategoryRow(false);
        }
        m_w.postNewSelection(ctl::CategoryTree);
        m_w.showFinancePage(1);
        m_s.frame->notify(1, 101);
        break;
    case 2:
    case 3:
        m_w.showFinancePage(page);
        m_s.frame->notify(1, 100 + page);
        m_w.freeChartQueues();
        m_w.resetForce();
        break;
    case 4:
        m_w.freeChartQueues();
        m_w.setStateChartKind(1);
        if (int failed = m_s.panes->ShowStateChart())
            return failed;
        m_w.showFinancePage(4);
        m_s.frame->notify(1, 104);
        m_w.freeChartQueues();
        m_w.resetForce();
        break;
    }
    // Reached only on success; financeListShown uses this value when no finance page is shown.
    m_financeTab = page;
    return 0;
}

// ---- project plan -----------------------------------------------------------------------

namespace {
// Sets the flag for the scope and clears it on every exit, including early returns such as a
// failed load in openPlan.
struct Updating {
    bool& flag;
    explicit Updating(bool& f) : flag(f) { flag = true; }
    ~Updating() { flag = false; }
};
} // namespace

// Ties cell columns 1 and 2 (the start and end dates addActivity writes) and column 3 to the
// item's bar. openPlan does this for every loaded item and addActivity for each new one.
void CommandDispatcher::bindBarColumns(long item)
{
    m_s.gantt->cellValueToItemBar(item, 1, 1);
    m_s.gantt->cellValueToItemBar(item, 2, 2);
    m_s.gantt->cellValueToItemBar(item, 3, 258);
}

// True means the caller may go on: the plan was unmodified, the user chose No, or the save
// succeeded. Cancel, a dismissed dialog or a failed save give false.
bool CommandDispatcher::unsavedPlanHandled()
{
    if (!m_s.gantt->isModified())
        return true;
    const int answer = vrt::message(tr(QStringLiteral("Plan je promijenjen. Želite li spremiti promjene?")), QString(),
                                    vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO | vrt::BUTTON_CANCEL);
    if (answer == vrt::BUTTON_YES)
        return savePlan();
    return answer == vrt::BUTTON_NO;
}

void CommandDispatcher::newPlan()
{
    if (!unsavedPlanHandled())
        return;
    Updating u(m_ganttUpdating);
    m_s.gantt->beginUpdate();
    m_s.gantt->removeAllItems();
    m_s.gantt->endUpdate();
    m_s.panes->SetupGantt();
    // With no file name, the next Save opens the Save As dialog.
    m_projectFileName.clear();
}

void CommandDispatcher::openPlan()
{
    if (!unsavedPlanHandled())
        return;
    // The dialog starts at the current plan file; a cancelled dialog changes nothing.
    vrt::FileDialogArgs args{QStringLiteral("Open"), m_projectFileName, kPlanFilter, 0};
    if (!vrt::fileDialog(args))
        return;
    Updating u(m_ganttUpdating);
    m_s.gantt->beginUpdate();
    QString why;
    // On a failed load, endUpdate still balances beginUpdate and the file name stays as it was.
    // The reason, when one is given, follows a '|' in the message.
    if (!m_s.gantt->loadXml(args.file, &why)) {
        m_s.gantt->endUpdate();
        vrt::message(tr(QStringLiteral("Plan nije otvoren:")) + QLatin1Char(' ') + args.file + (why.isEmpty() ? QString() : QLatin1Char('|') + why),
                     QString(), vrt::Icon::Hand);
        return;
    }
    m_projectFileName = args.file;
    // Bar binding is switched on before each loaded item's columns are bound, all within the same
    // update.
    m_s.gantt->setAllowCellValueToItemBar(true);
    const int count = m_s.gantt->itemCount();
    for (int i = 0; i < count; ++i)
        bindBarColumns(m_s.gantt->itemByIndex(i));
    m_s.gantt->endUpdate();
    m_s.panes->RenumberGanttWbs();
    // What the opening tidied (row numbers, dates, links) is no change of the user's: the file
    // stays as it is until the user changes the plan.
    m_s.gantt->markSaved();
}

bool CommandDispatcher::writePlan(const QString& path)
{
    // The old plan stays until the new one is complete.
    QString why;
    // The plan is marked saved only on success, so after a failed write it stays modified and
    // unsavedPlanHandled keeps answering false.
    const bool ok = m_s.gantt->saveXml(path, &why);
    if (!ok) {
        vrt::message(tr(QStringLiteral("Plan nije spremljen:")) + QLatin1Char(' ') + path + (why.isEmpty() ? QString() : QLatin1Char('|') + why),
                     QString(), vrt::Icon::Hand);
    } else {
        m_s.gantt->markSaved();
    }
    return ok;
}

bool CommandDispatcher::savePlan()
{
    // With no name, or when the file has been removed since, the save goes through the Save As
    // dialog.
    if (m_projectFileName.isEmpty() || !QFileInfo::exists(m_projectFileName))
        return savePlanAs();
    Updating u(m_ganttUpdating);
    return writePlan(m_projectFileName);
}

bool CommandDispatcher::savePlanAs()
{
    vrt::FileDialogArgs args{QStringLiteral("Save"), m_projectFileName, kPlanFilter, vrt::FILE_SAVE};
    if (!vrt::fileDialog(args))
        return false;
    // The chosen name is kept before the write, so it stays the plan's name even when the write
    // fails.
    m_projectFileName = planFileName(args.file);
    Updating u(m_ganttUpdating);
    m_s.gantt->beginUpdate();
    const bool ok = writePlan(m_projectFileName);
    m_s.gantt->endUpdate();
    return ok;
}

void CommandDispatcher::addActivity(bool summary)
{
    Updating u(m_ganttUpdating);
    GanttApi& g = *m_s.gantt;
    // Only an ordinary activity gets column 4, set to the item count after the insert; column 0
    // gets the translated default name.
    const long item = g.insertItem();
    if (!summary)
        g.setCellValue(item, 4, g.itemCount());
    g.setCellValue(item, 0, tr(summary ? QStringLiteral("Novi WBS") : QStringLiteral("Nova aktivnost")));
    // The start is today or the next working day, and the end is the following day. For example,
    // on a Saturday in a chart with free weekends, the start is Monday and the end is Tuesday.
    QDate day = m_w.today();
    // A chart that marks every day non-working would never end the search; a year is plenty.
    for (int i = 0; i < 366 && g.isNonworkingDate(day); ++i)
        day = day.addDays(1);
    const QDate next = day.addDays(1);
    g.setCellValue(item, 1, day);
    g.setCellValue(item, 2, next);
    g.setCellValue(item, 3, 1);
    g.selectItem(item);
    g.ensureVisibleItem(item);
    g.addBar(item, summary ? QStringLiteral("Summary") : QStringLiteral("Task"), day, next);
    if (!summary)
        g.setItemBar(item, 20, 1);
    bindBarColumns(item);
    // Renumbered before an ordinary activity's cell is opened for editing, so the editor shows the
    // new numbers.
    m_s.panes->RenumberGanttWbs();
    if (!summary) {
        g.setAutoEdit(true);
        g.edit();
    }
}

void CommandDispatcher::deleteActivity()
{
    Updating u(m_ganttUpdating);
    GanttApi& g = *m_s.gantt;
    g.beginUpdate();
    // A focus item of 0 means none is focused: nothing is removed, but the plan is still
    // renumbered.
    if (const long item = g.focusItem()) {
        // An item with children is refused. Otherwise its links are removed first, then the item
        // itself.
        if (g.itemChild(item) != 0) {
            vrt::message(tr(QStringLiteral("Prethodno morate obrisati aktivnosti koje su \"djeca\" tekuće aktivnosti ili WBS-a!")),
                         QString(), vrt::Icon::Question);
        } else {
            g.removeLinksOf(item);
            g.removeItem(item);
        }
    }
    g.endUpdate();
    m_s.panes->RenumberGanttWbs();
}

} // namespace organiser
