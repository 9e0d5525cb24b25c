#pragma once
#include <QString>
#include <QVariantList>

namespace controls {

// What the Gantt chart tells its container, before it raises the event as a signal.
class GanttEvents {
public:
    virtual ~GanttEvents() = default;
    // The event's name and parameters, any of which the container may write back.
    virtual int ganttEvent(const QString& name, QVariantList& params) = 0;
};

} // namespace controls
