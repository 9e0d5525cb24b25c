/*
 * Converts between QDate/QTime, the runtime's integer day and time numbers, and their column
 * texts. Every text reader goes through splitDateTime, which cuts off a date and an optional time
 * part. readDate and readTime then parse with digits and expect, which move one shared position
 * forward. Any failure turns into NoDate or NoTime rather than an error. currentDay keeps a
 * per-thread cache of today's date.
 */
#include "runtime/DateTime.h"
#include <QDateTime>

namespace vrt {
namespace {

// A function-local static built on first use. Day n is this date plus n days, so the epoch itself
// would be day 0 and reads as no date.
const QDate& epoch()
{
    static const QDate d(1800, 12, 28);
    return d;
}

// Reads exactly `count` digits at `pos`; -1 when they are not all there.
int digits(QStringView s, qsizetype& pos, int count)
{
    if (pos + count > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    pos += count;
    return v;
}

bool expect(QStringView s, qsizetype& pos, char16_t c)
{
    if (pos >= s.size() || s[pos] != c)
        return false;
    ++pos;
    return true;
}

// "YYYY-MM-DD" at the start of `s`; advances `pos` past it.
QDate readDate(QStringView s, qsizetype& pos)
{
    const int y = digits(s, pos, 4);
    if (y < 0 || !expect(s, pos, u'-'))
        return {};
    const int m = digits(s, pos, 2);
    if (m < 0 || !expect(s, pos, u'-'))
        return {};
    const int d = digits(s, pos, 2);
    if (d < 0)
        return {};
    return QDate(y, m, d); // null when the day does not exist
}

// The whole of `s` as "H[H]:MM[:SS[.f...]]"; 0 when it is anything else. Fractions beyond
// hundredths (ODBC gives milliseconds and more) are cut off.
int readTime(QStringView s)
{
    qsizetype pos = 0;
    // Tries a two-digit hour first. When the second character is not a digit, as in "9:05", the
    // position is reset and a single digit is read instead, so "9:05" gives ((9*60+5)*60)*100+1 =
    // 3270001.
    int h = digits(s, pos, 2);
    if (h < 0) {
        pos = 0;
        h = digits(s, pos, 1);
    }
    if (h < 0 || h > 23 || !expect(s, pos, u':'))
        return 0;
    const int m = digits(s, pos, 2);
    if (m < 0 || m > 59)
        return 0;
    int sec = 0;
    int cs = 0;
    if (expect(s, pos, u':')) {
        sec = digits(s, pos, 2);
        if (sec < 0 || sec > 59)
            return 0;
        if (expect(s, pos, u'.')) {
            const qsizetype start = pos;
            while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9')
                ++pos;
            if (pos == start)
                return 0;
            // Only the first two fraction digits count, and a missing second one is taken as zero:
            // ".5" gives cs 50 and ".123" gives 12. The loop above has already consumed every
            // digit, so the end check still passes.
            for (qsizetype i = start; i < start + 2; ++i)
                cs = cs * 10 + (i < pos ? s[i].unicode() - u'0' : 0);
        }
    }
    if (pos != s.size())
        return 0;
    // The +1 keeps midnight apart from 0, which means no time; 23:59:59.99 gives exactly LastTime.
    return ((h * 60 + m) * 60 + sec) * 100 + cs + 1;
}

// Splits "date[ time]" text. `time` is left empty when there is no time part; false when the
// text is not a valid date optionally followed by a blank or 'T' and something more.
bool splitDateTime(const QString& text, QDate& date, QStringView& time)
{
    // Blanks around the whole text are trimmed. After the date, only a 'T' or an inner run of
    // blanks can start the time part, and that part never ends in blanks.
    const QStringView s = QStringView(text).trimmed();
    qsizetype pos = 0;
    date = readDate(s, pos);
    if (!date.isValid())
        return false;
    time = {};
    if (pos == s.size())
        return true;
    if (s[pos] == u'T') {
        ++pos;
    } else if (s[pos].isSpace()) {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    } else {
        return false;
    }
    time = s.mid(pos);
    return !time.isEmpty();
}

} // namespace

int dayFromDate(const QDate& date)
{
    if (!date.isValid())
        return NoDate;
    // daysTo counts whole days, so n <= 0 covers the epoch and every earlier date.
    const qint64 n = epoch().daysTo(date);
    if (n <= 0 || n > LastDay)
        return NoDate;
    return int(n);
}

QDate dateFromDay(int day)
{
    if (day <= 0 || day > LastDay)
        return {};
    return epoch().addDays(day);
}

int timeFromQTime(const QTime& time)
{
    if (!time.isValid())
        return NoTime;
    // Integer division drops the sub-hundredth milliseconds, so 86399999 ms gives 8639999 + 1 =
    // LastTime and never more.
    return time.msecsSinceStartOfDay() / 10 + 1;
}

QTime qtimeFromTime(int time)
{
    if (time < 1 || time > LastTime)
        return {};
    return QTime::fromMSecsSinceStartOfDay((time - 1) * 10);
}

QString dayToText(int day)
{
    const QDate d = dateFromDay(day);
    if (!d.isValid())
        return {};
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

int dayFromText(const QString& text)
{
    QDate date;
    QStringView time;
    if (!splitDateTime(text, date, time))
        return NoDate;
    if (!time.isEmpty() && readTime(time) == NoTime)
        return NoDate;
    return dayFromDate(date);
}

QString timeToText(int time)
{
    if (time < 1 || time > LastTime)
        return {};
    // Hundredths are dropped from the text: 3270050 gives s = 32700 and "09:05:00".
    const int s = (time - 1) / 100;
    return QString::asprintf("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

int timeFromText(const QString& text)
{
    QDate date;
    QStringView time;
    if (splitDateTime(text, date, time))
        return time.isEmpty() ? NoTime : readTime(time);
    // Text that does not begin with a valid date, such as "12:30", is read wholly as a time. A
    // date with no time part gives NoTime.
    return readTime(QStringView(text).trimmed());
}

QString dateTimeToText(int day, int time)
{
    const QString date = dayToText(day);
    if (date.isEmpty())
        return {};
    const QString t = timeToText(time);
    // A valid day with no time still shows midnight, so the text always has the same shape.
    return date + u' ' + (t.isEmpty() ? QStringLiteral("00:00:00") : t);
}

std::pair<int, int> dateTimeFromText(const QString& text)
{
    QDate date;
    QStringView time;
    if (!splitDateTime(text, date, time))
        return {NoDate, NoTime};
    const int day = dayFromDate(date);
    const int t = time.isEmpty() ? NoTime : readTime(time);
    // A time part that is present but unreadable spoils the whole text, while an absent one does
    // not.
    if (day == NoDate || (!time.isEmpty() && t == NoTime))
        return {NoDate, NoTime};
    return {day, t};
}

int today()
{
    return dayFromDate(QDate::currentDate());
}

QDate currentDay()
{
    thread_local qint64 at = 0;
    thread_local QDate day;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The cache is refreshed when it is empty, when a second or more has passed, or when the clock
    // went backwards (now < at), so a clock set back cannot freeze the date. Each thread keeps its
    // own pair, so no lock is needed.
    if (!day.isValid() || now < at || now - at >= 1000) {
        day = QDate::currentDate();
        at = now;
    }
    return day;
}

int clockNow()
{
    return timeFromQTime(QTime::currentTime());
}

} // namespace vrt
