/*
 * Moves a day number by one key: a day either way, to today, or to the start or end of its week,
 * month or year, and a date already on that edge goes on to the previous or next one. Weeks are
 * counted on the day number itself; months and years go through QDate and back.
 */
#include "runtime/QuickDate.h"

#include <QDate>

#include "runtime/DateTime.h"

namespace MH {

int32_t QUICKENDATECALCULATORCLASS::today() const
{
    return vrt::today();
}

int32_t QUICKENDATECALCULATORCLASS::CALCNEWDATE(int32_t date, int32_t key) const
{
    // The clock is the caller's to give: everything of this calculator is read before it.
    const bool sundayFirst = WEEKSTART == 0;
    const int32_t now = today();
    if (key == TodayKey)
        return now;
    const QDate current = vrt::dateFromDay(date);
    bool known = false;
    // An unknown key returns the date as given, even when that date is not valid.
    for (const int32_t k : Keys)
        known = known || k == key;
    if (!known)
        return date;
    const int32_t d = current.isValid() ? date : now;
    const QDate q = vrt::dateFromDay(d);
    const int wd = weekday(d);
    int32_t result = d;
    switch (key) {
    case PlusKey:
        result = d + 1;
        break;
    case MinusKey:
        result = d - 1;
        break;
    // In Monday weeks a Sunday (wd 0) goes back 6 to the Monday of its own week and a Monday goes
    // back 7; a Wednesday (wd 3) goes back 2.
    case WeekStartKey:
        if (sundayFirst)
            result = wd == 0 ? d - 7 : d - wd;
        else
            result = wd == 0 ? d - 6 : wd == 1 ? d - 7 : d - (wd - 1);
        break;
    case WeekEndKey:
        if (sundayFirst)
            result = wd == 6 ? d + 7 : d + (6 - wd);
        else
            result = d + (7 - wd);
        break;
    case MonthStartKey: {
        const QDate first(q.year(), q.month(), 1);
        // On the 1st this gives the previous month's first, so 2024-03-01 gives 2024-02-01.
        result = vrt::dayFromDate(q.day() == 1 ? first.addMonths(-1) : first);
        break;
    }
    case MonthEndKey: {
        const QDate first(q.year(), q.month(), 1);
        const bool last = q.day() == q.daysInMonth();
        // The day before the first of the next month, or of the month after that when the date is
        // already the last: 2024-01-31 gives 2024-03-01 minus one, which is 2024-02-29.
        result = vrt::dayFromDate(first.addMonths(last ? 2 : 1)) - 1;
        break;
    }
    case YearStartKey:
        result = vrt::dayFromDate(QDate(q.month() == 1 && q.day() == 1 ? q.year() - 1 : q.year(), 1, 1));
        break;
    case YearEndKey:
        result = vrt::dayFromDate(QDate(q.month() == 12 && q.day() == 31 ? q.year() + 1 : q.year(), 12, 31));
        break;
    default:
        break;
    }
    // Past either end of the calendar there is no date to move to.
    return vrt::dateFromDay(result).isValid() ? result : d;
}

} // namespace MH
