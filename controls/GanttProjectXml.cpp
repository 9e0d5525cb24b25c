/*
 * Writes the plan as MS Project XML, one element per line. buildProjectXmlLines first scans every
 * item for the earliest bar start and the latest finish. It then emits a fixed header, one
 * calendar whose weekdays come from decodeNonworkingMask, one Task per row in tree order, and
 * fixed resource and assignment blocks. Lines collects the output, and xmlText escapes every text
 * taken from the plan. at, dayStart and dayEnd turn dates into dateTime strings, which are empty
 * for invalid dates so that Lines::date drops them. Task UIDs count rows in tree order, while
 * predecessor links name rows by their row-number cell, so the two agree only once the rows have
 * been numbered in that same order.
 */
#include "controls/GanttProjectXml.h"

#include <QFileInfo>

#include "controls/GanttModel.h"


namespace controls {

namespace {

// A date at the working day's start or end: the schema types every date as dateTime.
QString at(const QDate& d, const char* time)
{
    // Example: 2024-03-05 with "08:00:00" gives "2024-03-05T08:00:00". An invalid date gives an
    // empty string, which callers use to leave the element out.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + QLatin1String(time) : QString();
}
// The two ends match the calendar's DefaultStartTime and DefaultFinishTime and the working times
// written for each weekday below.
QString dayStart(const QDate& d) { return at(d, "08:00:00"); }
QString dayEnd(const QDate& d) { return at(d, "17:00:00"); }

// A bar ends before its end date: it finishes at the close of the last working day before it
// (a bar of no days, on its start).
QDate lastWorkingDay(const GanttModel& plan, const GanttBar& b)
{
    // With no end date the bar has no finish, and every finish element for it is left out.
    if (!b.end.isValid())
        return {};
    // Steps back from the exclusive end over non-working days. With Sunday off, a bar from
    // Wednesday to the following Monday first lands on Sunday and then on Saturday.
    QDate d = b.end.addDays(-1);
    // The walk never goes below the start. Without a start date it stops after the first step
    // back, whether or not that day works.
    while (b.start.isValid() && d > b.start && plan.IsNonworkingDate(d))
        d = d.addDays(-1);
    // A bar whose end equals its start would step back to the day before its start; it is pulled
    // back onto the start instead.
    return b.start.isValid() && d < b.start ? b.start : d;
}

// Character data: what XML cannot carry is dropped, the three markup characters escaped.
QString xmlText(const QString& text)
{
    QString out;
    // The output is never longer than the input except for the three escapes.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A high surrogate followed by a low one is a valid pair and is copied as one character,
        // with both units kept.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        // Drops lone surrogates, control characters other than tab, line feed and carriage return,
        // and U+FFFE and U+FFFF, none of which XML 1.0 allows.
        if (c.isSurrogate() || (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            continue;
        switch (u) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        // The ampersand and the angle brackets are escaped; quotes are kept, since values only
        // ever appear as element content, never inside attributes.
        default: out += c;
        }
    }
    return out;
}

// Collects the output as a list of lines; it adds no indentation and no line ends.
class Lines {
public:
    // Callers read and extend this list directly, both to reserve room and to append the prebuilt
    // task blocks.
    QStringList out;
    void raw(const char* line) { out << QString::fromLatin1(line); }
    void el(QLatin1StringView name, QStringView value)
    {
        QString line;
        // The name appears twice, and the tag marks "<", ">", "</" and ">" add five characters.
        line.reserve(2 * name.size() + value.size() + 5);
        line += QLatin1Char('<');
        line += name;
        line += QLatin1Char('>');
        line += value;
        line += QLatin1String("</");
        line += name;
        line += QLatin1Char('>');
        out << line;
    }
    // Values passed as QString are placed as they are; escaping them is the caller's job through
    // xmlText.
    void el(const char* name, const QString& value) { el(QLatin1StringView(name), QStringView(value)); }
    void el(const char* name, const char* value) { el(QLatin1StringView(name), QString::fromLatin1(value)); }
    // Numbers are written as plain decimal integers.
    void el(const char* name, long long value) { el(QLatin1StringView(name), QString::number(value)); }
    // A date element, left out when the plan has no such date (an empty dateTime is invalid).
    void date(const char* name, const QString& value)
    {
        if (!value.isEmpty())
            el(name, value);
    }
    // Elements with fixed values, in order: name, value, name, value ...
    void fixed(std::initializer_list<const char*> pairs)
    {
        // Stops before a name that has no value after it, so a list of odd length loses only its
        // last entry.
        for (auto it = pairs.begin(); it != pairs.end() && it + 1 != pairs.end(); it += 2)
            el(*it, *(it + 1));
    }
};

} // namespace

// Index 0 is Sunday and index 6 Saturday, matching weekdayBit's Sunday 1 ... Saturday 64.
std::array<bool, 7> decodeNonworkingMask(int mask)
{
    std::array<bool, 7> off{};
    // Only the low byte is compared. 128 means every day is off, and so does 384, since 256 falls
    // outside that byte.
    if ((mask & 0xFF) == 128) {
        off.fill(true);
        return off;
    }
    // Example: mask 65 (Sunday 1 plus Saturday 64) sets off[0] and off[6]; bit 7 and higher bits
    // are not read here.
    for (int bit = 0; bit < 7; ++bit)
        off[size_t(bit)] = (mask & (1 << bit)) != 0;
    return off;
}

QStringList buildProjectXmlLines(const GanttModel& plan, const QDate& today, int mask, const QString& author)
{
    // Project dates: dates that are missing or unreadable take no part.
    QDate first, last;
    // Every item takes part, whatever its outline level or expanded state. Summaries span their
    // children, so they do not widen the range.
    for (int i = 0; i < plan.ItemCount(); ++i) {
        const GanttBar& b = plan.bar(plan.ItemByIndex(i));
        if (b.start.isValid() && (!first.isValid() || b.start < first))
            first = b.start;
        if (const QDate finish = lastWorkingDay(plan, b); finish.isValid() && (!last.isValid() || finish > last))
            last = finish;
    }
    const std::array<bool, 7> off = decodeNonworkingMask(mask);
    // k counts the non-working weekdays, from 0 to 7.
    const int k = int(std::count(off.begin(), off.end(), true));
    // Creation, save and current date all use the given day at midnight, not the actual time of
    // the export.
    const QString now = at(today, "00:00:00");
    // treeOrder() without the visible-only flag lists every row, including those under collapsed
    // rows.
    const std::vector<long> order = plan.treeOrder();

    Lines l;
    // The reservation is a rough size estimate; the list grows past it when needed.
    l.out.reserve(200 + qsizetype(plan.ItemCount()) * 90 + qsizetype(plan.linkCount()) * 7);
    l.raw(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
    l.out << QStringLiteral("<Project xmlns=\"%1\">").arg(QLatin1String(kProjectNamespace));
    // The plan's own name, as its file is named, and the user who exported it.
    if (const QString name = QFileInfo(plan.fileName()).completeBaseName(); !name.isEmpty()) {
        // The name comes from the file's base name: a plan saved as "site.plan" is exported as
        // "site".
        l.el("Name", xmlText(name));
        l.el("Title", xmlText(name));
    }
    if (!author.isEmpty())
        l.el("Author", xmlText(author));
    l.el("CreationDate", now);
    l.el("LastSaved", now);
    l.el("ScheduleFromStart", "1");
    l.date("StartDate", dayStart(first));
    l.date("FinishDate", dayEnd(last));
    l.fixed({"FYStartDate", "1", "CriticalSlackLimit", "0", "CurrencyDigits", "2", "CurrencySymbol", "", "CurrencyCode", "",
             "CurrencySymbolPosition", "3", "CalendarUID", "1", "DefaultStartTime", "08:00:00", "DefaultFinishTime",
             "17:00:00", "MinutesPerDay", "480"});
    // Each working weekday counts 480 minutes. With only Sunday off (k = 1) this writes 2880, and
    // DaysPerMonth writes 24.
    l.el("MinutesPerWeek", (7 - k) * 480);
    l.el("DaysPerMonth", (7 - k) * 4);
    l.fixed({"DefaultTaskType", "0", "DefaultFixedCostAccrual", "3", "DefaultStandardRate", "0", "DefaultOvertimeRate", "0",
             "DurationFormat", "7", "WorkFormat", "3", "EditableActualCosts", "0", "HonorConstraints", "0",
             "InsertedProjectsLikeSummary", "1", "MultipleCriticalPaths", "0", "NewTasksEffortDriven", "0",
             "NewTasksEstimated", "1", "SplitsInProgressTasks", "1", "SpreadActualCost", "0", "SpreadPercentComplete", "0",
             "TaskUpdatesResource", "1", "FiscalYearStart", "0", "WeekStartDay", "1", "MoveCompletedEndsBack", "0",
             "MoveRemainingStartsBack", "0", "MoveRemainingStartsForward", "0", "MoveCompletedEndsForward", "0",
             "BaselineForEarnedValue", "0", "AutoAddNewResourcesAndTasks", "1"});
    l.el("CurrentDate", now);
    l.fixed({"MicrosoftProjectServerURL", "0", "Autolink", "0", "NewTaskStartDate", "0", "NewTasksAreManual", "1",
             "DefaultTaskEVMethod", "0", "ProjectExternallyEdited", "0", "ExtendedCreationDate", "1984-01-01T00:00:00",
             "ActualsInSync", "1", "RemoveFileProperties", "0", "AdminProject", "0",
             "UpdateManuallyScheduledTasksWhenEditingLinks", "1", "KeepTaskOnNearestWorkingTimeWhenMadeAutoScheduled", "0"});
    for (const char* line : {"<OutlineCodes/>", "<WBSMasks/>", "<ExtendedAttributes/>", "<Calendars>", "<Calendar>"})
        l.raw(line);
    // UID 1 is the CalendarUID the project header refers to.
    l.fixed({"UID", "1", "Name", "Standard", "IsBaseCalendar", "1", "IsBaselineCalendar", "0", "BaseCalendarUID", "-1"});
    l.raw("<WeekDays>");
    // DayType runs 1 to 7 from Sunday, so off[d - 1] reads the same weekday.
    for (int d = 1; d <= 7; ++d) {
        l.raw("<WeekDay>");
        l.el("DayType", d);
        l.el("DayWorking", off[size_t(d - 1)] ? "0" : "1");
        l.raw("<WorkingTimes>");
        // Every weekday gets the same two spans, including non-working ones. Together they make
        // the eight hours, or 480 minutes, per day stated above.
        for (auto [from, to] : {std::pair{"08:00:00", "12:00:00"}, {"13:00:00", "17:00:00"}}) {
            l.raw("<WorkingTime>");
            l.el("FromTime", from);
            l.el("ToTime", to);
            l.raw("</WorkingTime>");
        }
        l.raw("</WorkingTimes>");
        l.raw("</WeekDay>");
    }
    for (const char* line : {"</WeekDays>", "</Calendar>", "</Calendars>", "<Tasks>"})
        l.raw(line);

    // Predecessors by successor, in link order.
    std::unordered_map<long, std::vector<const GanttLink*>> into;
    // Groups links by successor and keeps each group in the plan's link order. The pointers refer
    // to plan.links(), which does not change during this const call.
    for (const GanttLink& link : plan.links())
        into[link.end].push_back(&link);

    // The lines every task repeats, made once.
    const auto block = [](std::initializer_list<const char*> pairs) {
        Lines b;
        b.fixed(pairs);
        return b.out;
    };
    const QStringList fixed1 = block({"Active", "1", "Manual", "0", "Type", "0", "IsNull", "0"});
    const QStringList fixed2 = block({"DurationFormat", "7", "Work", "PT0H0M0S", "ResumeValid", "0", "EffortDriven", "0", "Recurring", "0",
                 "OverAllocated", "0", "Estimated", "1"});
    const QStringList fixed3 = block({"Critical", "0", "IsSubproject", "0", "IsSubprojectReadOnly", "0", "ExternalTask", "0"});
    const QStringList fixed4 = block({"StartVariance", "0", "FinishVariance", "0", "WorkVariance", "0.00",
                 "FreeSlack", "0", "TotalSlack", "0", "StartSlack", "0", "FinishSlack", "0", "FixedCost", "0",
                 "FixedCostAccrual", "3", "PercentComplete", "0"});
    const QStringList fixed5 = block({"PercentWorkComplete", "0", "Cost", "0", "OvertimeCost", "0", "OvertimeWork", "PT0H0M0S",
                 "ActualDuration", "PT0H0M0S", "ActualCost", "0", "ActualOvertimeCost", "0", "ActualWork", "PT0H0M0S",
                 "ActualOvertimeWork", "PT0H0M0S", "RegularWork", "PT0H0M0S", "RemainingDuration", "PT8H0M0S",
                 "RemainingCost", "0", "RemainingWork", "PT0H0M0S", "RemainingOvertimeCost", "0",
                 "RemainingOvertimeWork", "PT0H0M0S", "ACWP", "0.00", "CV", "0.00", "ConstraintType", "4",
                 "CalendarUID", "-1", "LevelAssignments", "1", "LevelingCanSplit", "1", "LevelingDelay", "0",
                 "LevelingDelayFormat", "8", "IgnoreResourceCalendar", "1", "HideBar", "0", "Rollup", "0", "BCWS", "0.00",
                 "BCWP", "0.00", "PhysicalPercentComplete", "0", "EarnedValueMethod", "0"});
    const QStringList fixed6 = block({"IsPublished", "1", "CommitmentType", "0"});
    // One counter supplies each task's UID, ID and WBS, starting at 1 in tree order.
    long long n = 0;
    for (long item : order) {
        ++n;
        const GanttBar& b = plan.bar(item);
        const QString bar = b.name;
        // Both summary bar names set Summary and DisplayAsSummary. Only "Milestone" sets
        // Milestone.
        const bool summary = bar == QLatin1String("Summary") || bar == QLatin1String("Project Summary");
        // The level cell is 0-based, while OutlineLevel starts at 1. An empty or non-numeric cell
        // reads as 0 and becomes level 1.
        const int level = plan.cellText(item, CellLevel).toInt() + 1;
        l.raw("<Task>");
        l.el("UID", n);
        l.el("ID", n);
        l.el("Name", xmlText(plan.cellText(item, CellName)));
        l.out += fixed1;
        l.el("CreateDate", now);
        l.el("WBS", n);
        l.el("OutlineNumber", xmlText(plan.cellText(item, CellWbs)));
        l.el("OutlineLevel", level);
        l.el("Priority", "500");
        l.date("Start", dayStart(b.start));
        // Computed once and used for both Finish and EarlyFinish; it is left out when the bar has
        // no end.
        const QString finish = dayEnd(lastWorkingDay(plan, b));
        l.date("Finish", finish);
        // Eight hours per working day: a three-day bar writes PT24H0M0S.
        l.el("Duration", QStringLiteral("PT%1H0M0S").arg(qlonglong(plan.duration(item)) * 8));
        l.out += fixed2;
        l.el("Milestone", bar == QLatin1String("Milestone") ? "1" : "0");
        l.el("Summary", summary ? "1" : "0");
        l.el("DisplayAsSummary", summary ? "1" : "0");
        l.out += fixed3;
        l.date("EarlyStart", dayStart(b.start));
        l.date("EarlyFinish", finish);
        l.out += fixed4;
        l.out += fixed5;
        if (const auto it = into.find(item); it != into.end()) {
            for (const GanttLink* link : it->second) {
                l.raw("<PredecessorLink>");
                // Refers to the predecessor by its row-number cell, which must match the UID
                // counter for the link to point at the right task.
                l.el("PredecessorUID", plan.cellText(link->start, CellRow));
                // Finish-to-start writes 1, start-to-start 3, finish-to-finish 0 and
                // start-to-finish 2. Any other pair of positions writes no Type element.
                const int type = link->startPos == 2 && link->endPos == 0   ? 1
                                 : link->startPos == 0 && link->endPos == 0 ? 3
                                 : link->startPos == 2 && link->endPos == 2 ? 0
                                 : link->startPos == 0 && link->endPos == 2 ? 2
                                                                            : -1;
                if (type >= 0)
                    l.el("Type", type);
                l.el("CrossProject", "0");
                // The delay in working days is multiplied by 4800, so a delay of 2 writes 9600 and
                // a negative delay stays negative.
                l.el("LinkLag", qlonglong(link->delay) * 4800);
                l.el("LagFormat", "7");
                l.raw("</PredecessorLink>");
            }
        }
        // These two elements close every task, after any predecessor links.
        l.out += fixed6;
        l.raw("</Task>");
    }
    l.raw("</Tasks>");
    // The file's fixed resource and assignment blocks: a plan keeps no resources, and
    // importers expect both blocks filled.
    l.raw("<Resources>");
    l.raw("<Resource>");
    l.fixed({"UID", "0", "ID", "0", "Type", "1", "IsNull", "0", "WorkGroup", "0", "MaxUnits", "1.00", "PeakUnits", "0.00",
             "OverAllocated", "0", "CanLevel", "1", "AccrueAt", "3", "Work", "PT0H0M0S", "RegularWork", "PT0H0M0S",
             "OvertimeWork", "PT0H0M0S", "ActualWork", "PT0H0M0S", "RemainingWork", "PT0H0M0S", "ActualOvertimeWork",
             "PT0H0M0S", "RemainingOvertimeWork", "PT0H0M0S", "PercentWorkComplete", "0", "StandardRate", "0",
             "StandardRateFormat", "2", "Cost", "0", "OvertimeRate", "0", "OvertimeRateFormat", "2", "OvertimeCost", "0",
             "CostPerUse", "0", "ActualCost", "0", "ActualOvertimeCost", "0", "RemainingCost", "0",
             "RemainingOvertimeCost", "0", "WorkVariance", "0.00", "CostVariance", "0", "SV", "0.00", "CV", "0.00",
             "ACWP", "0.00", "CalendarUID", "1", "BCWS", "0.00", "BCWP", "0.00", "IsGeneric", "0", "IsInactive", "0",
             "IsEnterprise", "0", "BookingType", "0", "CreationDate", "2011-07-28T13:03:00", "IsCostResource", "0",
             "IsBudget", "0"});
    l.raw("</Resource>");
    l.raw("</Resources>");
    l.raw("<Assignments>");
    l.raw("<Assignment>");
    // The project's one resource on the project as a whole, with no work: a plan keeps none.
    l.fixed({"UID", "0", "TaskUID", "0", "ResourceUID", "0", "PercentWorkComplete", "0", "ActualCost", "0",
             "ActualOvertimeCost", "0", "ActualOvertimeWork", "PT0H0M0S", "ActualWork", "PT0H0M0S", "ACWP", "0.00",
             "Confirmed", "0", "Cost", "0", "CostRateTable", "0", "RateScale", "0", "CostVariance", "0", "CV", "0.00",
             "Delay", "0"});
    // Uses the project's last finish, and is left out when no bar has an end.
    l.date("Finish", dayEnd(last));
    l.fixed({"FinishVariance", "0", "WorkVariance", "0.00", "HasFixedRateUnits", "1", "FixedMaterial", "0",
             "LevelingDelay", "0", "LevelingDelayFormat", "7", "LinkedFields", "0", "Milestone", "0", "Overallocated", "0",
             "OvertimeCost", "0", "OvertimeWork", "PT0H0M0S", "RegularWork", "PT0H0M0S", "RemainingCost", "0",
             "RemainingOvertimeCost", "0", "RemainingOvertimeWork", "PT0H0M0S", "RemainingWork", "PT0H0M0S",
             "ResponsePending", "0"});
    // Uses the project's first start, and is left out when no bar has a start.
    l.date("Start", dayStart(first));
    l.fixed({"StartVariance", "0", "Units", "1", "UpdateNeeded", "0", "VAC", "0.00", "Work", "PT0H0M0S", "WorkContour", "0",
             "BCWS", "0.00", "BCWP", "0.00", "BookingType", "0", "CreationDate", "2011-07-28T13:15:00", "BudgetCost", "0",
             "BudgetWork", "PT0H0M0S"});
    l.raw("</Assignment>");
    l.raw("</Assignments>");
    l.raw("</Project>");
    return l.out;
}

} // namespace controls
