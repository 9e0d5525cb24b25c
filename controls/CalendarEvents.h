#pragma once
#include <QString>

namespace controls {

// What the calendar tells its host of what the user does.
class CalendarEvents {
public:
    virtual ~CalendarEvents() = default;
    // The event's name and the calendar event it concerns (0 for none). The answer 1 to
    // "EventAddedEx" means the host dropped the event.
    virtual int calendarEvent(const QString& name, long eventId) = 0;
};

} // namespace controls
