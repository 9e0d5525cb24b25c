/*
 * Connects the calendar component to the calendar tables. PopulateCalendar fills the component
 * from the CAL: rows and keeps an as-read copy of each row in m_asRead, so that a later drag
 * (writeBackChange) writes new times over that copy only. The component's events arrive in
 * S_CalendarEvents. They either store a newly drawn event with a chosen partner (storeWithPartner,
 * then ReplaceControlEvent), or write a command, a menu mode or a delete flag into the pane
 * buttons and post control 4 or 5. CalendarLink lets the forms put stored rows into the component,
 * and attachCalendar wires all of this to one organiser window.
 */
#include "procedures/calendar/CalendarRoutines.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <set>

#include "controls/CalendarControl.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/calendar/CalendarForms.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/window/ProcedureTables.h"
#include "runtime/DateTime.h"
#include "runtime/StepFault.h"
#include "runtime/UpdateForm.h"
#include "runtime/Dialogs.h"
#include "runtime/PopupMenu.h"
#include "services/QuilvoTables.h"

// Category for the warnings of ProvjeriLabel and writeBackChange.
Q_LOGGING_CATEGORY(lcCalendar, "velmora.calendar")

namespace panes {

using controls::CalendarControl;
using controls::CalendarEvent;

// A function-local static, so every caller shares one selection (times and typed text), made at
// the first call.
CalendarSelection& calendarSelection()
{
    static CalendarSelection selection;
    return selection;
}

// Each row holds an id, a source name, a colour value and an order. The last row is the
// pseudo-category of all categories.
const std::vector<StandardCategory>& standardCategories()
{
    static const std::vector<StandardCategory> rows = {
        {1, "Važno", 8421631, 1},      {2, "Poslovno", 16744448, 2},   {3, "Privatno", 58880, 3},
        {4, "Odmor", 12632256, 4},     {5, "Obavezno", 33023, 5},      {6, "Putovanje", 16777088, 6},
        {7, "Priprema", 32896, 7},     {8, "Napomena", 16744576, 8},   {9, "Sastanak", 11186957, 9},
        {10, "Telefonski poziv", 253436, 10}, {11, "Ostalo", 16642531, 11},
        {12, "*** Sve kategorije ***", 16777215, 999999}};
    return rows;
}

// Ids 1 to 12 are always standard. For example, id 7 gives true, and id 13 gives true only when
// its order is kAllCategoriesOrder.
bool isStandardCategory(long id, long order) { return (id > 0 && id < 13) || order == kAllCategoriesOrder; }

namespace {

// Formats a failed call, e.g. rc 4 gives "4 : " followed by the file's error text.
QString failure(vrt::FileManager& f, int rc)
{
    return QString::number(rc) + QStringLiteral(" : ") + f.ErrorText();
}

// Day 0 means no time and gives an invalid QDateTime. A day with time 0 gives midnight of that
// day.
QDateTime rowTime(int day, int time)
{
    if (day == 0)
        return {};
    return controls::wallTime(vrt::dateFromDay(day), time ? vrt::qtimeFromTime(time) : QTime(0, 0));
}

// The inverse of rowTime: an invalid value writes 0 to both columns, so rowTime reads it back as
// invalid.
void putTime(int32_t& day, int32_t& time, const QDateTime& value)
{
    day = value.isValid() ? vrt::dayFromDate(value.date()) : 0;
    time = value.isValid() ? vrt::timeFromQTime(value.time()) : 0;
}

// Cuts to max UTF-16 units, then converts to a std::string.
std::string text(const QString& s, int max) { return s.left(max).toStdString(); }

} // namespace

// Copies the row column by column. The flag columns become true for any non-zero value.
CalendarEvent CalendarRoutines::eventFromRow(const CAL_CalendarEvents_Rec& r)
{
    CalendarEvent e;
    e.id = r.EVENTID;
    e.subject = QString::fromStdString(r.SUBJECT);
    e.location = QString::fromStdString(r.LOCATION);
    e.body = QString::fromStdString(r.BODY);
    e.start = rowTime(r.STARTDATETIME_DATE, r.STARTDATETIME_TIME);
    e.end = rowTime(r.ENDDATETIME_DATE, r.ENDDATETIME_TIME);
    e.busyStatus = r.BUSYSTATUS;
    e.importance = r.IMPORTANCELEVEL;
    e.label = r.LABELID;
    e.scheduleId = r.SCHEDULEID;
    e.recurrencePattern = r.RECURRENCEPATTERNID;
    e.allDay = r.ISALLDAYEVENT != 0;
    e.reminder = r.ISREMINDER != 0;
    e.reminderMinutes = r.REMINDERMINUTESBEFORESTART;
    return e;
}

// Rebuilds the component from scratch. It empties events, labels and the as-read copies, then
// reads every row in primary-key order. It returns 0 in every case, also with no component or when
// the key cannot be set.
int CalendarRoutines::PopulateCalendar()
{
    CalendarControl* c = control();
    if (!c)
        return 0;
    controls::CalendarStore& store = c->DataProvider();
    store.RemoveAllEvents();
    // Labels are read again too, so a category's new colour or name shows at the next fill.
    store.RemoveAllLabels();
    m_asRead.clear();
    vrt::FileManager& f = Access(Tbl::CAL_CalendarEvents);
    f.clearBuffer();
    if (f.Set(CAL.PK_CalendarEvents) == 0) {
        // Every row is shown, also one without a subject or a description: hiding stored
        // records would look like lost data.
        while (f.Next() == 0) {
            const CalendarEvent e = eventFromRow(CAL());
            // Adds the event's label first, so the store knows its colour and name when the event
            // arrives.
            ProvjeriLabel(e.label);
            store.AddEvent(e);
            // The as-read copy that writeBackChange restores before an update.
            keepRow(f);
        }
    }
    c->Populate();
    store.Save();
    // The selection recorded before the fill is cleared.
    calendarSelection().clear();
    return 0;
}

// Looks a label up once per fill, since PopulateCalendar empties the labels. Label 0 (none) and
// labels the store already has are skipped.
void CalendarRoutines::ProvjeriLabel(long label)
{
    CalendarControl* c = control();
    if (!c || label == 0 || c->DataProvider().Find(label))
        return;
    vrt::FileManager& f = Access(Tbl::ACAL_EventCategories);
    f.clearBuffer();
    ACALC().ID = int32_t(label);
    if (const int rc = f.TryFetch(ACALC.CategorieIDKey)) {
        // A category that is gone leaves its events without a colour; the events stay shown.
        qCWarning(lcCalendar).noquote() << "W_First ProvjeriLabel - Kategorija ne postoji :" << label << ":" << failure(f, rc);
        return;
    }
    c->DataProvider().AddLabel(label, controls::colourFromRgbValue(ACALC().CATEGORIECOLOR), QString::fromStdString(ACALC().CATEGORIENAME));
}

namespace {

// The names a standard category has in the translation table, in every language.
QStringList namesInEveryLanguage(const QString& source)
{
    // The source name is always in the list, so a missing or unreadable translation file still
    // answers it.
    QStringList names{source};
    const QString file = QString::fromStdString(G::QVFile);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return names;
    quilvo::TableFile table(quilvo::TableKind::Translation);
    if (table.open(file) != quilvo::ErrNone)
        return names;
    // Each translation found is added trimmed; empty ones are left out.
    for (int column = 2; column <= quilvo::kLanguages; ++column) {
        QString value;
        if (table.findTranslation(source, column, &value, nullptr) && !value.trimmed().isEmpty())
            names << value.trimmed();
    }
    return names;
}

} // namespace

// Makes sure each standard category exists with its standard colour. An unchanged row is not
// written; the first failed write stops the loop and answers 1, and later categories are not
// written.
int CalendarRoutines::T_CategoriesColor()
{
    vrt::FileManager& f = Access(Tbl::ACAL_EventCategories);
    std::map<long, QString> written;
    for (const StandardCategory& s : standardCategories()) {
        f.clearBuffer();
        ACALC().ID = s.id;
        const bool found = f.TryFetch(ACALC.CategorieIDKey) == 0;
        // Set again so that the row written carries s.id whatever the fetch left in the buffer.
        ACALC().ID = s.id;
        // A standard name follows the language; a name the user gave a category is kept.
        const QString source = QString::fromUtf8(s.name), stored = QString::fromStdString(ACALC().CATEGORIENAME).trimmed();
        // Example: a stored "Meetings" that is neither tr("Sastanak") nor any translation of it
        // counts as renamed and is kept. The all-categories row never counts as renamed, so its
        // name always follows the language.
        const bool renamed = found && s.order != kAllCategoriesOrder && !stored.isEmpty() && stored != tr(source)
                             && !namesInEveryLanguage(source).contains(stored);
        // Taken before the colour is overwritten, for the comparison below.
        const int32_t storedColour = ACALC().CATEGORIECOLOR;
        if (!renamed)
            ACALC().CATEGORIENAME = text(tr(source), 99);
        ACALC().CATEGORIECOLOR = int32_t(s.colour);
        if (!found)
            ACALC().ORDER = s.order;
        // A visit to the tasks page writes nothing that is already so: no commit, no wait on
        // another program's write, no full disk told for a change nobody made.
        const bool same = found && storedColour == ACALC().CATEGORIECOLOR
                          && QString::fromStdString(ACALC().CATEGORIENAME).trimmed() == stored;
        // rc is 0 without a call when nothing changed, otherwise the result of the update or the
        // insert.
        if (const int rc = same ? 0 : found ? f.TryUpdate() : f.TryInsert()) {
            vrt::stepFailed(QString::fromLatin1(found ? "T_CategoriesColor PUT :" : "T_CategoriesColor ADD :") + QString::number(s.id), rc,
                            f.ErrorText());
            return 1;
        }
        // The name as written, which the labels below show.
        written[s.id] = QString::fromStdString(ACALC().CATEGORIENAME);
    }
    // The calendar shows the standard colours from now on (one made later reads them at its fill).
    if (CalendarControl* c = m_side.madeControl())
        for (const StandardCategory& s : standardCategories())
            if (c->DataProvider().Find(s.id))
                c->DataProvider().AddLabel(s.id, controls::colourFromRgbValue(s.colour), written[s.id]);
    return 0;
}

// Dispatches the component's events by name. All of them answer 0 except EventAddedEx, which
// answers what StoreAddedEvent gives.
int CalendarRoutines::S_CalendarEvents(const QString& name, long eventId)
{
    CalendarControl* c = control();
    if (!c)
        return 0;
    // Gives the id of an event hit on its body, top or bottom edge; anywhere else gives kNoEvent.
    auto hitEvent = [c]() -> long {
        const controls::CalendarHit hit = c->HitTest();
        const bool onEvent = hit.kind == controls::CalendarHit::Event || hit.kind == controls::CalendarHit::EventTop
                             || hit.kind == controls::CalendarHit::EventBottom;
        return onEvent ? hit.eventId : kNoEvent;
    };
    if (name == QLatin1String("DblClick") || name == QLatin1String("NewEventTyped")) {
        // Typing on a selected time asks for a new event as a double click on it does; the
        // letters become the start of its subject, and the ones typed before the form is
        // there join them instead of asking again.
        QString& typed = calendarSelection().typed;
        if (name == QLatin1String("NewEventTyped")) {
            // Example: "a" posts a request with typed "a". A following "b" only makes typed "ab"
            // and returns without posting again.
            const bool asked = !typed.isEmpty();
            typed += c->typedText();
            if (asked)
                return 0;
        } else {
            // A double click starts with no typed text, so older letters do not reach the subject.
            typed.clear();
        }
        // Cleared so the form opens for insert or change, not delete.
        if (m_d.deleteFlag)
            *m_d.deleteFlag = 0;
        if (m_d.pendingCommand)
            *m_d.pendingCommand = name == QLatin1String("DblClick") ? hitEvent() : kNoEvent;
        m_side.postAccepted(4);
    } else if (name == QLatin1String("ContextMenu")) {
        if (m_d.deleteFlag)
            *m_d.deleteFlag = 0;
        const long id = hitEvent();
        if (m_d.pendingCommand)
            *m_d.pendingCommand = id;
        // Mode 0 is the menu on empty time; mode 2 is the menu on an event.
        if (m_d.menuMode)
            *m_d.menuMode = id == kNoEvent ? 0 : 2;
        m_side.postAccepted(5);
    } else if (name == QLatin1String("EventAddedEx")) {
        return StoreAddedEvent(eventId);
    } else if (name == QLatin1String("EventChangedEx")) {
        // Answers 0 whatever the write-back did; its failures are reported inside it.
        writeBackChange(eventId);
    } else if (name == QLatin1String("DeleteRequested")) {
        // As the popup menu's delete: the task form asks for the confirmation.
        if (eventId > 0) {
            if (m_d.pendingCommand)
                *m_d.pendingCommand = eventId;
            if (m_d.deleteFlag)
                *m_d.deleteFlag = 1;
            m_side.postAccepted(4);
        }
    } else if (name == QLatin1String("ViewChanged")) {
        // Mode 1 after a change of view.
        if (m_d.menuMode)
            *m_d.menuMode = 1;
    } else if (name == QLatin1String("SelectionChanged")) {
        // An invalid selection leaves the last recorded times in place.
        if (c->selectionValid()) {
            calendarSelection().start = c->selectionBegin();
            calendarSelection().end = c->selectionEnd();
        }
    }
    return 0;
}

// A positive id is already stored. A new event's partner is asked either now or from a zero-time
// timer, so the question comes after the component's handling of the add returns. The timer's
// context c drops it if the component is destroyed.
int CalendarRoutines::StoreAddedEvent(long tempId)
{
    if (tempId > 0)
        return 0; // the window adds stored rows under their own identifiers
    if (!m_d.askPartnerLater)
        return storeWithPartner(tempId, m_side.pickPartner());
    if (CalendarControl* c = control())
        QTimer::singleShot(0, c, [this, tempId] { storeWithPartner(tempId, m_side.pickPartner()); });
    return 0;
}

// Answers 0 when the event is gone (e.g. removed before the deferred call) or stored. It answers 1
// when there is no partner or the insert fails; the drawn event is then removed.
int CalendarRoutines::storeWithPartner(long tempId, std::optional<long> partner)
{
    CalendarControl* c = control();
    const CalendarEvent* e = c ? c->DataProvider().GetEvent(tempId) : nullptr;
    if (!e)
        return 0;
    if (!partner || *partner == 0) {
        vrt::message(tr(QStringLiteral("Task nema dodjeljenog partnera!")), tr(QStringLiteral("Greška")), vrt::Icon::Question);
        return DropControlEvent(tempId);
    }
    vrt::FileManager& f = Access(Tbl::ACAL_CalendarEvents);
    f.clearBuffer();
    CAL_CalendarEvents_Rec& r = ACAL();
    r.EVENTID = 0; // the table numbers it, and never gives a number twice
    // The next new task opens on the times of this event.
    calendarSelection().start = e->start;
    calendarSelection().end = e->end;
    putTime(r.STARTDATETIME_DATE, r.STARTDATETIME_TIME, e->start);
    putTime(r.ENDDATETIME_DATE, r.ENDDATETIME_TIME, e->end);
    r.SUBJECT = text(e->subject, 255);
    r.LOCATION = text(e->location, 255);
    r.BODY = text(e->body, 7999);
    r.BUSYSTATUS = e->busyStatus;
    r.IMPORTANCELEVEL = e->importance;
    r.LABELID = int32_t(e->label);
    r.SCHEDULEID = int32_t(e->scheduleId);
    r.RECURRENCEPATTERNID = int32_t(e->recurrencePattern);
    r.ISALLDAYEVENT = e->allDay;
    // The reminder, reminder minutes and status are stored as 0 whatever the component held.
    r.ISREMINDER = 0;
    r.REMINDERMINUTESBEFORESTART = 0;
    r.PARTNERID = int32_t(*partner);
    r.STATUS = 0;
    if (const int rc = f.TryInsert()) {
        vrt::stepFailed(QStringLiteral("CopyEvent (1):") + QString::number(tempId), rc, f.ErrorText());
        return DropControlEvent(tempId);
    }
    // The insert leaves the numbered row in the buffer, which ReplaceControlEvent reads.
    ReplaceControlEvent(tempId);
    return 0;
}

// Swaps the temporary event for the stored row under its table identifier. If the temporary event
// is already gone, nothing changes in the component.
void CalendarRoutines::ReplaceControlEvent(long tempId)
{
    CalendarControl* c = control();
    if (!c || !c->DataProvider().GetEvent(tempId))
        return;
    c->DataProvider().DeleteEvent(tempId);
    keepRow(Access(Tbl::ACAL_CalendarEvents));
    CalendarEvent e = eventFromRow(ACAL());
    ProvjeriLabel(e.label);
    c->DataProvider().AddEvent(e);
    c->Populate();
    c->DataProvider().Save();
}

// Always answers 1, the failure value of its callers. The component is redrawn only when an event
// was really removed.
int CalendarRoutines::DropControlEvent(long tempId)
{
    if (CalendarControl* c = control()) {
        if (c->DataProvider().DeleteEvent(tempId))
            c->Populate();
    }
    return 1;
}

// Keyed by the buffer's EVENTID; a second copy of the same id replaces the first.
void CalendarRoutines::keepRow(const vrt::FileManager& file)
{
    m_asRead[static_cast<const CAL_CalendarEvents_Rec*>(file.BUFFER)->EVENTID].keep(file);
}

// Events with an id of 0 or below are skipped here and stored by storeWithPartner.
void CalendarRoutines::writeBackChange(long eventId)
{
    CalendarControl* c = control();
    const CalendarEvent* e = c ? c->DataProvider().GetEvent(eventId) : nullptr;
    if (!e || eventId <= 0)
        return; // an event not stored yet is stored with its partner, times and all
    calendarSelection().start = e->start;
    calendarSelection().end = e->end;
    // A drag changes the times only, and writes them over the row as the calendar read it:
    // a subject or a place another program changed since is not taken back.
    vrt::FileManager& f = Access(Tbl::ACAL_CalendarEvents);
    const auto asRead = m_asRead.find(eventId);
    // With no as-read copy, or one that cannot be restored, the change is handled as changed
    // meanwhile.
    int rc = vrt::RecordChangedError; // an event drawn from no row read: nothing written blind
    if (asRead != m_asRead.end() && asRead->second.restore(f)) {
        CAL_CalendarEvents_Rec& r = ACAL();
        putTime(r.STARTDATETIME_DATE, r.STARTDATETIME_TIME, e->start);
        putTime(r.ENDDATETIME_DATE, r.ENDDATETIME_TIME, e->end);
        rc = f.TryUpdate();
    }
    if (rc == 0) {
        // The written row becomes the as-read copy for the next drag.
        keepRow(f);
        return;
    }
    // Refused: the calendar shows the rows as they now stand (a deleted one no longer).
    const QString where = QStringLiteral("W_First OLE ACAL_CalendarEvents PUT :") + QString::number(eventId);
    // Refills before the message, so the calendar already shows the current rows.
    if (rc == vrt::RecordChangedError) {
        qCWarning(lcCalendar).noquote() << where << "changed meanwhile";
        PopulateCalendar();
        vrt::sayRecordChanged([this](const QString& t) { return tr(t); });
        return;
    }
    // Taken before the refill, which does file work of its own.
    const QString why = f.ErrorText();
    PopulateCalendar();
    vrt::stepFailed(where, rc, why);
}

// ---- link ----------------------------------------------------------------------------------

void CalendarLink::printPreview(int)
{
    // The preview's title is the translated "Kalendar".
    if (CalendarControl* c = control())
        c->printPreview(m_routines->tr(QStringLiteral("Kalendar")));
}

int CalendarLink::viewType()
{
    CalendarControl* c = control();
    // With no component the answer is FullWeekView.
    return c ? c->ViewType() : controls::FullWeekView;
}

bool CalendarLink::hasEvent(long id)
{
    CalendarControl* c = control();
    return c && c->DataProvider().GetEvent(id);
}

// When the CAL: buffer holds the row the form stored, every column comes from it; otherwise a
// fresh event with f.id takes only the form's fields. An as-read copy is kept only in the first
// case.
void CalendarLink::put(const organiser::CalendarEventFields& f)
{
    CalendarControl* c = control();
    if (!c)
        return;
    // The row the form stored, with every column the component shows.
    CalendarEvent e = CalendarRoutines::eventFromRow(CAL());
    if (e.id != f.id)
        e = c->DataProvider().CreateEventEx(f.id);
    e.subject = f.subject;
    e.location = f.location;
    e.body = f.body;
    e.label = f.label;
    e.start = f.start;
    e.end = f.end;
    e.allDay = f.allDay;
    e.reminder = f.reminder;
    e.reminderMinutes = f.reminderMinutes;
    c->DataProvider().AddEvent(e);
    if (m_routines && CAL().EVENTID == f.id)
        m_routines->keepRow(Access(Tbl::CAL_CalendarEvents));
}

// Insert and change both go through put.
void CalendarLink::addEvent(const organiser::CalendarEventFields& event) { put(event); }
void CalendarLink::changeEvent(const organiser::CalendarEventFields& event) { put(event); }

// The as-read copy goes too, so a later write-back of this id has nothing to restore.
void CalendarLink::deleteEvent(long id)
{
    if (CalendarControl* c = control())
        c->DataProvider().DeleteEvent(id);
    if (m_routines)
        m_routines->forgetRow(id);
}

// Stores the component's data; has no effect without a component.
void CalendarLink::save()
{
    if (CalendarControl* c = control())
        c->DataProvider().Save();
}

// Redraws the component; has no effect without a component.
void CalendarLink::populate()
{
    if (CalendarControl* c = control())
        c->Populate();
}

// Without routines no label is added.
void CalendarLink::ensureLabel(long label)
{
    if (m_routines)
        m_routines->ProvjeriLabel(label);
}

namespace {
// The organiser window that hosts the component.
class WindowCalendarSide : public CalendarSide {
public:
    explicit WindowCalendarSide(organiser::OrganiserWindow& window) : m_window(window) {}
    // The component of the calendar page; madeControl gives only one the window already hosts.
    CalendarControl* control() override { return qobject_cast<CalendarControl*>(m_window.hostedOn(organiser::page::Calendar).calendar); }
    CalendarControl* madeControl() override { return qobject_cast<CalendarControl*>(m_window.hosted().calendar); }
    QString translate(const QString& text) override { return m_window.translated(text); }
    // The contact browse in pick mode; no answer means no partner.
    std::optional<long> pickPartner() override { return mailpeople::pickContact(&m_window, 0); }
    // Posts the accepted control to the window's manager: 4 for the task form, 5 for the popup
    // menu.
    void postAccepted(int control) override { m_window.manager().postAccepted(control); }

private:
    organiser::OrganiserWindow& m_window;
};
} // namespace

// Made without a parent; attachCalendar gives it the window as parent.
CalendarLink* makeCalendarLink() { return new CalendarLink(nullptr); }

// Wires one window: the routines write through pointers into the pane buttons, and the routines,
// menu entries and forms are attached in turn.
void attachCalendar(organiser::FeatureHost& host)
{
    organiser::OrganiserWindow& window = host.window;
    organiser::OrganiserPanes& panes = host.panes;
    CalendarLink& link = *makeCalendarLink();
    link.setParent(&window);
    organiser::PaneButtons& buttons = panes.buttons();
    CalendarRoutineDeps d;
    // S_CalendarEvents writes the chosen event, the menu mode and the delete flag through these
    // pointers.
    d.pendingCommand = &buttons.command;
    d.menuMode = &buttons.CalendarMenuState;
    d.deleteFlag = &buttons.CalendarDeleteRequest;
    CalendarRoutines* routines = link.setRoutines(std::make_unique<WindowCalendarSide>(window), d);
    buttons.setCalendar(&link);

    // The set-up runs while the component has no event handler. The handler is set before
    // T_CategoriesColor, so after a failure the next fill skips the set-up.
    host.routines.attach(organiser::Routine::PopulateCalendar, [routines, &window] {
        // The component's set-up at its first filling: its events and its captions.
        if (CalendarControl* c = routines->control(); c && !c->eventHandler()) {
            c->setEventHandler(routines);
            c->translate([&window](const QString& t) { return window.translated(t); });
            // The standard categories exist before anything can be filed under them.
            if (const int failed = routines->T_CategoriesColor())
                return failed;
        }
        return routines->PopulateCalendar();
    });
    host.routines.attach(organiser::Routine::T_CategoriesColor, [routines] { return routines->T_CategoriesColor(); });
    // Always answers 0.
    host.routines.attach(organiser::Routine::CalendarPrintPreview, [&link] {
        link.printPreview(0);
        return 0;
    });

    // The popup menu's insert, change and delete go to the task form through control 4.
    vrt::PopupMenu& menu = panes.menus().menu(organiser::Popup::Calendar);
    // An insert clears the command. A delete with no chosen event shows a message and posts
    // nothing. Anything else sets the delete flag and posts control 4.
    auto request = [&window, &buttons](bool insert, int del) {
        return [&window, &buttons, insert, del] {
            if (insert)
                buttons.command = kNoEvent;
            if (del && buttons.command == kNoEvent) {
                vrt::message(window.translated(QStringLiteral("Odaberite zadatak u kalendaru.")), {}, vrt::Icon::Information);
                return;
            }
            buttons.CalendarDeleteRequest = del;
            window.manager().postAccepted(4);
        };
    };
    // Entries are matched on their source text; entries with any other text keep their actions.
    for (const vrt::PopupMenu::Item& i : menu.items()) {
        if (i.text == QLatin1String("Unos novog zadatka"))
            menu.setAction(i.id, request(true, 0));
        else if (i.text == QLatin1String("Izmjena"))
            menu.setAction(i.id, request(false, 0));
        else if (i.text == QLatin1String("Brisanje"))
            menu.setAction(i.id, request(false, 1));
    }
    // The same requests by name, for the entries that ask for them so.
    host.routines.attach(organiser::Routine::CalendarEditEvent, [edit = request(false, 0)] {
        // Always answers 0, whatever the request did.
        edit();
        return 0;
    });
    host.routines.attach(organiser::Routine::CalendarDeleteEvent, [remove = request(false, 1)] {
        // Always answers 0; with no chosen event only the message is shown.
        remove();
        return 0;
    });

    // Attached after the buttons know the link.
    mailpeople::attachCalendarForms(host);
}

} // namespace panes
