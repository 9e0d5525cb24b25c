#pragma once
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

// Dates and times written and read by the runtime's display pictures ("@d10", "@d6.",
// "@t04"), for filter texts and the filter translator. Known: dates d1, d2, d5, d6, d9 to d12 and d17 (the locale's
// short date), with an optional separator character ('.', '-', '_' for a blank, '`' for a
// comma); times t1, t2, t4, t5, with a leading 0 for two-digit hours. Other pictures are
// not known (nullopt / empty).
namespace vrt::picture {

bool isDate(const QString& picture);
bool isTime(const QString& picture);
QString writeDate(const QDate& date, const QString& picture);
std::optional<QDate> readDate(const QString& text, const QString& picture);
QString writeTime(const QTime& time, const QString& picture);
std::optional<QTime> readTime(const QString& text, const QString& picture);

// The Qt format a known date or time picture writes with ("dd.MM.yyyy", "hh:mm:ss"); empty
// for other pictures.
QString dateFormat(const QString& picture);
QString timeFormat(const QString& picture);
// A number picture ("@n10.2", "@n-12`2"): its decimals; nullopt for other pictures.
std::optional<int> numberDecimals(const QString& picture);
// The number `value` ("-1234.5", as stored) as a number picture writes it: its places
// (rounded half away from zero), the decimal sign ('.', '`' a comma, 'v' none), thousands
// grouped by the grouping sign after the size ('.', '-' and '_' a blank), a comma when none
// is given (a full stop when the decimal sign is a comma, none with a fill of zeros), the
// sign as the picture places it ('-' before or after, '(' in brackets; a leading minus when it
// places none) and nothing for zero with "b". Worked on the digits, so a value of any length
// is written exactly. Not left-padded to the size, never cut to it. nullopt when the
// picture is no number picture or the value no plain number.
std::optional<QString> writeNumber(const QString& value, const QString& picture);
// A text as a number picture writes it ("1.234,50", "(12.00)", "12,50 kn") read back to the
// plain number ("1234.50", "-12.00"): its currency, sign, decimal sign and thousands as the
// picture places them; thousands only in whole groups of three. nullopt when the picture is no
// number picture or the text is not written by it.
std::optional<QString> readNumber(const QString& text, const QString& picture);

} // namespace vrt::picture
