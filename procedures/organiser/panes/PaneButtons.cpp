/*
 * Handles the organiser panes' buttons in two phases around the framework's own list actions.
 * before() can refuse a button with 5 and also clears list ranges or selections. after() first
 * looks the control up in a static table of window routines, then falls through to a switch. That
 * switch covers popup menus, contact-group commands, saving the contact note and starting a mail.
 * calendarHandOff passes the event id left in `command` to the task form through GLOBALREQUEST and
 * GLOBALRESPONSE and then copies the result into the calendar component. These steps share the
 * global record buffers CAL(), CON() and PRK(), so each one fills a buffer just before it reads
 * from it.
 */
#include "procedures/organiser/panes/PaneButtons.h"

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/organiser/window/ControlNumbers.h"
#include "runtime/DateTime.h"
#include "runtime/RowAsRead.h"
#include "runtime/UpdateForm.h"
#include "runtime/StepFault.h"
#include "runtime/Dialogs.h"
#include "runtime/WindowManager.h"
#include "services/Quilvo.h"

namespace organiser {

namespace {

// An id in `command` equal to this value asks for a new calendar event; any other nonzero id names
// an existing event.
constexpr long kNewEvent = 9999999;

// Whether a row of `table` has `value` in the first component of `key`.
template <class Buffer>
bool anyRow(Tbl table, int key, Buffer set)
{
    vrt::FileManager& f = Access(table);
    // Clearing first keeps fields left over from an earlier read out of the key that `set` builds.
    f.clearBuffer();
    set();
    // Any nonzero result, whether the row is missing or the read failed, counts as no row.
    return f.TryFetch(key) == 0;
}

QDateTime dateTime(int day, int time)
{
    // A time of 0 gives midnight of the day instead of being converted.
    return QDateTime(vrt::dateFromDay(day), time ? vrt::qtimeFromTime(time) : QTime(0, 0));
}

} // namespace

int PaneButtons::before(int control)
{
    ListSet& l = *m_d.lists;
    // The document categories' delete (72, 78) asks what goes along in the data layer, on
    // every route into it.
    switch (control) {
    case ctl::TaskDeleteButton:
        l.list(ctl::PZadaci).setRange(qlonglong(kNoRecord));
        l.SelectedContactID = 99999999;
        l.resetAll();
        return 0;
    // Any of the four category arrows calls select(0) on the Pr list before after() runs the
    // matching routine.
    case ctl::CategoryArrows: case ctl::CategoryArrows + 1:
    case ctl::CategoryArrows + 2: case ctl::CategoryArrows + 3:
        l.list(ctl::Pr).select(0);
        return 0;
    // Insert into the finance list needs a nonzero category from the left tree that still has a
    // row in the category table; otherwise the user is told to pick one and the button is refused.
    case 59: {
        const long category = m_side.financeCategoryId();
        if (category != 0 && anyRow(Tbl::PrihodiRashodiKategorija, PRK.IDKey, [&] { PRK().ID = int32_t(category); })) {
            l.RememberedRow = l.list(ctl::Pr).selected();
            return 0;
        }
        vrt::message(QStringLiteral("Odaberite kategoriju s lijeve strane !"), {}, vrt::Icon::Information);
        return 5;
    }
    // Change and delete are refused while the Pr list has no selected row with a valid id.
    case 60: case 61:
        if (!l.list(ctl::Pr).selectedId().isValid())
            return 5;
        l.RememberedRow = l.list(ctl::Pr).selected();
        return 0;
    case 67: case 68: case 69:
        l.list(ctl::PUD).setRange(qlonglong(kNoRecord));
        l.SelectedContactID = 0;
        return 0;
    case ctl::ContactTaskDeleteButton:
        l.list(ctl::Zadaci).reset();
        l.resetAll();
        return 0;
    case ctl::ContactIncomingDeleteButton:
        l.list(ctl::UD).reset();
        l.resetAll();
        return 0;
    case ctl::ContactOutgoingChangeButton: case ctl::ContactOutgoingInsertButton: case ctl::ContactOutgoingDeleteButton:
        l.list(ctl::Stavke).reset();
        l.list(ctl::ID).reset();
        return 0;
    default: return 0;
    }
}

int PaneButtons::after(int control)
{
    // Built once. The arrow groups are four consecutive control numbers in the order up, down,
    // left, right, and any control found here never reaches the switch below.
    static const std::map<int, Routine> routines = {
        {ctl::MailFolderArrows, Routine::MoveUpVrE},       {ctl::MailFolderArrows + 1, Routine::MoveDownVrE},
        {ctl::MailFolderArrows + 2, Routine::MoveLeftVrE},   {ctl::MailFolderArrows + 3, Routine::MoveRightVrE},
        {ctl::CategoryArrows, Routine::MoveUpVrPRK},         {ctl::CategoryArrows + 1, Routine::MoveDownVrPRK},
        {ctl::CategoryArrows + 2, Routine::MoveLeftVrPRK},   {ctl::CategoryArrows + 3, Routine::MoveRightVrPRK},
        {ctl::StateChartKind, Routine::DrawStateChart},
        {ctl::ContactGroupArrows, Routine::MoveUpVr},        {ctl::ContactGroupArrows + 1, Routine::MoveDownVr},
        {ctl::ContactGroupArrows + 2, Routine::MoveLeftVr},  {ctl::ContactGroupArrows + 3, Routine::MoveRightVr}};
    if (const auto it = routines.find(control); it != routines.end())
        return m_side.run(it->second);
    switch (control) {
    case ctl::MN_COMMAND: return m_side.dispatch();
    case ctl::MN_SEL: return m_side.tabChanged();
    case 4: return calendarHandOff();
    case 5:
        // With CalendarMenuState at its starting value of 1, no calendar popup appears until
        // something sets it to 0 or 2.
        if ((CalendarMenuState == 0 || CalendarMenuState == 2) && m_d.menus) {
            m_d.menus->prepare(Popup::Calendar);
            m_side.showMenu(m_d.menus->menu(Popup::Calendar));
        }
        return 0;
    case ctl::GanttLinkMenu:
        if (m_d.menus) {
            m_d.menus->prepareLinks(PendingLinkStartType, PendingLinkEndType);
            m_side.showMenu(m_d.menus->menu(Popup::GanttLinks));
        }
        // Cleared whether or not a menu was shown, including when there are no menus.
        PendingLinkEdit = 0;
        return 0;
    case ctl::ContactGroupInsertButton: case ctl::ContactSubgroupInsertButton: case ctl::ContactGroupChangeButton:
    case ctl::ContactGroupDeleteButton: return groupAction(control);
    case ctl::ContactNote: return saveContactNote();
    case ctl::MailToContact: {
        OrganiserList& contacts = m_d.lists->list(ctl::Kontakti);
        const QString company = contacts.cell(QStringLiteral("CON:TEMAIL")).trimmed();
        // The CON:TEMAIL cell wins; CON:EMAIL is used only when that cell is blank after trimming,
        // and if both are blank no mail starts.
        const QString address = company.isEmpty() ? contacts.cell(QStringLiteral("CON:EMAIL")).trimmed() : company;
        if (!address.isEmpty())
            m_side.mailTo(address);
        return 0;
    }
    default: return 0;
    }
}

int PaneButtons::groupAction(int control)
{
    // Without group commands, the group buttons do nothing and report 0.
    if (!m_d.groupCommands)
        return 0;
    // The selected group is read only when the command asks for it; after the command, the group
    // tree is refilled and all lists reset.
    m_d.groupCommands->runGroupCommand(control - 120, [this] { return m_side.selectedGroupId(); }, m_groupForm, [this] {
        m_side.refreshGroups();
        m_d.lists->resetAll();
    });
    return 0;
}

int PaneButtons::saveContactNote()
{
    ListSet& l = *m_d.lists;
    vrt::RowAsRead& shown = m_side.contactNoteRow();
    vrt::FileManager& f = Access(Tbl::CON_Contacts);
    // The contact as the note showed it is the row the typed note is written over: a change
    // another program made since is not written over.
    if (!shown.restore(f))
        return 0;
    // The id is taken before the update so that a fault message still names the contact.
    const long id = CON().ID;
    CON().NAPOMENA = m_side.contactNoteText().toStdString();
    const int rc = f.TryUpdate();
    OrganiserList& contacts = l.list(ctl::Kontakti);
    if (rc == vrt::RecordChangedError) {
        // The note as it now stands shows while the sentence says so.
        const qlonglong selected = contacts.selectedId().toLongLong();
        m_side.reshowContactNote();
        vrt::sayRecordChanged([](const QString& t) { return VelmoraDll::translator().QVSTR(t); });
        // Resetting reloads the list; reselecting the saved id keeps the cursor on the same
        // contact.
        contacts.reset();
        contacts.browse().selectId(selected);
        return 0;
    }
    if (rc != 0) {
        // A contact another program deleted leaves the list, which otherwise still offers it.
        if (vrt::stepFailed(QStringLiteral("W_First Napomena :") + QString::number(id), rc, f.ErrorText()) == vrt::Fault::RowGone) {
            const qlonglong selected = contacts.selectedId().toLongLong();
            contacts.reset();
            contacts.browse().selectId(selected);
        }
        return 0;
    }
    shown.keep(f); // the note as now stored is what the next change starts from
    contacts.reset();
    // After a successful save, the cursor goes to SelectedContactID, not to the row the list had
    // selected.
    contacts.browse().selectId(qlonglong(l.SelectedContactID));
    return 0;
}

CalendarEventFields PaneButtons::eventFromRecord() const
{
    // Reads whatever the CAL() buffer holds, so it is only meaningful right after the task form or
    // a fetch has filled that buffer.
    const CAL_CalendarEvents_Rec& r = CAL();
    CalendarEventFields e;
    e.id = r.EVENTID;
    e.body = QString::fromStdString(r.BODY);
    e.location = QString::fromStdString(r.LOCATION);
    e.subject = QString::fromStdString(r.SUBJECT);
    e.label = r.LABELID;
    e.start = dateTime(r.STARTDATETIME_DATE, r.STARTDATETIME_TIME);
    e.end = dateTime(r.ENDDATETIME_DATE, r.ENDDATETIME_TIME);
    e.allDay = r.ISALLDAYEVENT != 0;
    e.reminder = r.ISREMINDER != 0;
    e.reminderMinutes = r.REMINDERMINUTESBEFORESTART;
    return e;
}

namespace {
// False only when the row is known to be gone: a read that fails otherwise keeps what is drawn.
bool eventStored(long id)
{
    vrt::FileManager& f = Access(Tbl::CAL_CalendarEvents);
    f.clearBuffer();
    CAL().EVENTID = int32_t(id);
    return f.TryFetch(CAL.PK_CalendarEvents) != vrt::RecordNotFound;
}
} // namespace

int PaneButtons::calendarHandOff()
{
    // Without a form launcher, `command` is left as it is and the hand-off waits for a later call.
    if (command == 0 || !m_d.forms)
        return 0;
    const long id = command;
    // A delete request never applies to a new event: with CalendarDeleteRequest 1 and command
    // equal to kNewEvent, remove is false and the new-event form opens.
    const bool remove = CalendarDeleteRequest != 0 && id != kNewEvent;
    // A new event starts the form from an empty buffer; an existing one has only its id set before
    // the fetch.
    Access(Tbl::CAL_CalendarEvents).clearBuffer();
    if (id == kNewEvent && !remove) {
        GLOBALREQUEST = 1;
        // The flag is 0 only when a calendar is attached and shows view type 3; otherwise it is 1.
        const int flag = m_d.calendar && m_d.calendar->viewType() == 3 ? 0 : 1;
        m_d.forms->F_Zadaci(id, flag, kNewEvent, std::nullopt, QString());
        // Only a completed form is copied in: the label is checked before the event is added, then
        // the calendar is saved and redrawn.
        if (GLOBALRESPONSE == vrt::REQUEST_COMPLETED && m_d.calendar) {
            const CalendarEventFields e = eventFromRecord();
            m_d.calendar->ensureLabel(e.label);
            m_d.calendar->addEvent(e);
            m_d.calendar->save();
            m_d.calendar->populate();
        }
    } else {
        CAL().EVENTID = int32_t(id);
        // The fetch result is not checked; the form receives request 3 to delete or 2 to change.
        Access(Tbl::CAL_CalendarEvents).TryFetch(CAL.PK_CalendarEvents);
        GLOBALREQUEST = remove ? 3 : 2;
        m_d.forms->F_Zadaci(id, 0, kNewEvent, std::nullopt, QString());
        // The calendar is changed only for an event it already holds.
        if (GLOBALRESPONSE == vrt::REQUEST_COMPLETED && m_d.calendar && m_d.calendar->hasEvent(id)) {
            if (remove) {
                m_d.calendar->deleteEvent(id);
            } else {
                const CalendarEventFields e = eventFromRecord();
                m_d.calendar->ensureLabel(e.label);
                m_d.calendar->changeEvent(e);
            }
            m_d.calendar->populate();
        } else if (m_d.calendar && m_d.calendar->hasEvent(id) && !eventStored(id)) {
            // Another program deleted it (the form said so): the calendar stops drawing it.
            m_d.calendar->deleteEvent(id);
            m_d.calendar->populate();
        }
    }
    // Cleared so that a later control 4 does not hand off the same event again.
    command = 0;
    return 0;
}

} // namespace organiser
