#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "controls/CalendarEvents.h"
#include "procedures/organiser/window/OrganiserServices.h"
#include "procedures/organiser/panes/PaneButtons.h"
#include "runtime/RowAsRead.h"

struct CAL_CalendarEvents_Rec;
namespace controls {
class CalendarControl;
struct CalendarEvent;
}
namespace organiser {
class OrganiserWindow;
struct FeatureHost;
class OrganiserPanes;
}

// The calendar page's routines: the bridge between the calendar table and the calendar
// component's own store (loading it, labels from the categories, the component's events
// written back to the table), the standard categories, and the calendar's print.
namespace panes {

constexpr long kNoEvent = 9999999;

// The calendar's selection (or the times of the event being stored), kept for the task form.
// Values, not texts: nothing passes through a date format on the way.
struct CalendarSelection {
    QDateTime start, end;
    // What the user typed on the selected time before the task form for it opened: the new
    // task's subject starts with it. Keys typed while the form is on its way add to it.
    QString typed;
    void clear()
    {
        start = end = QDateTime();
        typed.clear();
    }
};
CalendarSelection& calendarSelection();

// The twelve standard categories: identifier, name (before translation), colour, first order.
struct StandardCategory {
    int id;
    const char* name;
    long colour;
    int order;
};
const std::vector<StandardCategory>& standardCategories();
// Standard: identifiers below 13 and the pseudo-category of all categories.
bool isStandardCategory(long id, long order);
constexpr long kAllCategories = 12;
constexpr long kAllCategoriesOrder = 999999;

// What the routines need of the window that holds the component.
class CalendarSide {
public:
    virtual ~CalendarSide() = default;
    // The window makes the component when it is first asked for; none before its first display.
    virtual controls::CalendarControl* control() = 0;
    // The component when it is made already: what only keeps a made one up to date asks this.
    virtual controls::CalendarControl* madeControl() { return control(); }
    virtual QString translate(const QString& text) = 0;
    // The contact browse in pick mode: the chosen contact, or none when cancelled.
    virtual std::optional<long> pickPartner() = 0;
    virtual void postAccepted(int control) = 0; // the window's hidden controls 4 and 5
};

// The window's module values the component's events set (none: not kept).
struct CalendarRoutineDeps {
    long* pendingCommand = nullptr;   // W_First.PendingCommand
    int* menuMode = nullptr;          // CalendarMenuMode
    int* deleteFlag = nullptr;        // CalendarDeleteFlag
    // The partner of an event added in the component is asked for after the component's
    // handler returned (so the modal browse does not run inside it); tests ask at once.
    bool askPartnerLater = true;
};

class CalendarRoutines : public controls::CalendarEvents {
public:
    // `side` outlives the routines.
    explicit CalendarRoutines(CalendarSide& side, CalendarRoutineDeps deps = {}) : m_side(side), m_d(deps) {}

    int PopulateCalendar();
    // W_First.ProvjeriLabel: the component knows the category's label (colour and name).
    void ProvjeriLabel(long label);
    int T_CategoriesColor();
    // S_CalendarEvents: the component's named event; 1 after an added event was dropped.
    int S_CalendarEvents(const QString& name, long eventId);
    int calendarEvent(const QString& name, long eventId) override { return S_CalendarEvents(name, eventId); }

    // The event of a row in the component (every column the component shows).
    static controls::CalendarEvent eventFromRow(const CAL_CalendarEvents_Rec& row);

    controls::CalendarControl* control() const { return m_side.control(); }
    QString tr(const QString& text) const { return m_side.translate(text); }

    // The row now in `file`'s buffer is the event as the calendar shows it (a form stored it);
    // `forgetRow`: the calendar no longer shows the event.
    void keepRow(const vrt::FileManager& file);
    void forgetRow(long eventId) { m_asRead.erase(eventId); }

private:
    int StoreAddedEvent(long tempId);
    int storeWithPartner(long tempId, std::optional<long> partner);
    void ReplaceControlEvent(long tempId);
    int DropControlEvent(long tempId);
    void writeBackChange(long eventId);

    CalendarSide& m_side;
    CalendarRoutineDeps m_d;
    // Each event's row as the calendar read it: what a drag writes its new times over.
    std::map<long, vrt::RowAsRead> m_asRead;
};

// The component behind the window's calendar calls: the print of the command 4004/4005 and
// the typed operations of the hand-off to the task form.
class CalendarLink : public QObject, public organiser::CalendarEvents {
    Q_OBJECT
public:
    explicit CalendarLink(QObject* parent = nullptr) : QObject(parent) {}
    void printPreview(int flag);

    int viewType() override;
    bool hasEvent(long id) override;
    void addEvent(const organiser::CalendarEventFields& event) override;
    void changeEvent(const organiser::CalendarEventFields& event) override;
    void deleteEvent(long id) override;
    void save() override;
    void populate() override;
    void ensureLabel(long label) override;

    // The routines over `side`, which the link keeps.
    CalendarRoutines* setRoutines(std::unique_ptr<CalendarSide> side, CalendarRoutineDeps deps)
    {
        m_side = std::move(side);
        m_routines = std::make_unique<CalendarRoutines>(*m_side, deps);
        return m_routines.get();
    }
    CalendarRoutines* routines() const { return m_routines.get(); }

private:
    controls::CalendarControl* control() const { return m_routines ? m_routines->control() : nullptr; }
    void put(const organiser::CalendarEventFields& event);
    std::unique_ptr<CalendarSide> m_side;
    std::unique_ptr<CalendarRoutines> m_routines;
};

// Gives the organiser window its calendar: the link behind the dispatcher's calendar calls
// (made before the window), then the routines, the component's events, the popup menu's
// items and the task forms once the window and its panes exist.
CalendarLink* makeCalendarLink();
void attachCalendar(organiser::FeatureHost& host);

} // namespace panes
