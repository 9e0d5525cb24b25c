/*
 * Turns display pictures into Qt date and time formats, and reads or writes numbers by a number
 * picture. Each public date or time function runs the picture through parse, checks the kind
 * letter, then asks dateFormat or timeFormat for a format. An empty format means the picture is
 * not known, and the caller answers empty text or nullopt. Number pictures are matched by a second
 * expression whose numbered groups the helpers and readNumber/writeNumber read by index. Numbers
 * stay strings of digits throughout and never pass through floating point.
 */
#include "runtime/Pictures.h"

#include <QLocale>
#include <algorithm>
#include <QRegularExpression>

namespace vrt::picture {

namespace {

// The parts of a date or time picture. A default Parsed (null kind, number -1) is what parse
// answers for a text it does not match, and it fails every kind check.
struct Parsed {
    QChar kind;
    int number = -1;
    bool leadingZero = false;
    QChar separator;
};

Parsed parse(const QString& picture)
{
    // Groups: 1 the kind letter, 2 an optional 0 for two-digit hours, 3 one or two digits for the
    // number, 4 an optional separator. The match is anchored only at the start, so text after the
    // separator is ignored. Example: "@t04" gives kind 't', leading zero, number 4 and no
    // separator.
    static const QRegularExpression re(QStringLiteral("^@?([dDtT])(0?)(\\d{1,2})([.\\-_`/:]?)"));
    Parsed p;
    const auto m = re.match(picture.trimmed());
    if (!m.hasMatch())
        return p;
    // The kind is lower-cased, so "D10" and "d10" are read alike.
    p.kind = m.captured(1).at(0).toLower();
    p.leadingZero = !m.captured(2).isEmpty();
    p.number = m.captured(3).toInt();
    const QString sep = m.captured(4);
    if (!sep.isEmpty())
        p.separator = sep.at(0) == QLatin1Char('_') ? QLatin1Char(' ') : sep.at(0) == QLatin1Char('`') ? QLatin1Char(',') : sep.at(0);
    return p;
}

// Maps a date picture's number to a Qt format, using '/' when no separator is given. Example:
// "@d6." gives "dd.MM.yyyy" and "@d10" gives "yyyy/MM/dd". Numbers 11 and 12 take no separator.
// Number 17 takes the current locale's short format, so its text depends on the locale at the time
// of the call. Unlisted numbers answer empty.
QString dateFormat(const Parsed& p)
{
    const QString s = p.separator.isNull() ? QStringLiteral("/") : QString(p.separator);
    switch (p.number) {
    case 1: return "MM" + s + "dd" + s + "yy";
    case 2: return "MM" + s + "dd" + s + "yyyy";
    case 5: return "dd" + s + "MM" + s + "yy";
    case 6: return "dd" + s + "MM" + s + "yyyy";
    case 9: return "yy" + s + "MM" + s + "dd";
    case 10: return "yyyy" + s + "MM" + s + "dd";
    case 11: return QStringLiteral("yyMMdd");
    case 12: return QStringLiteral("yyyyMMdd");
    case 17: return QLocale().dateFormat(QLocale::ShortFormat);
    default: return {};
    }
}

// Maps a time picture's number to a Qt format, using ':' by default. The leading 0 chooses "hh"
// over "h" for numbers 1 and 4, while 2 and 5 always write two-digit hours with no separator.
// Example: "@t04" gives "hh:mm:ss" and "@t1" gives "h:mm".
QString timeFormat(const Parsed& p)
{
    const QString h = p.leadingZero ? QStringLiteral("hh") : QStringLiteral("h");
    const QString s = p.separator.isNull() ? QStringLiteral(":") : QString(p.separator);
    switch (p.number) {
    case 1: return h + s + "mm";
    case 2: return QStringLiteral("hhmm");
    case 4: return h + s + "mm" + s + "ss";
    case 5: return QStringLiteral("hhmmss");
    default: return {};
    }
}

} // namespace

bool isDate(const QString& picture)
{
    const Parsed p = parse(picture);
    // A date picture is known only when its kind is 'd' and its number has a format, so "@t2" and
    // "@d3" answer false.
    return p.kind == QLatin1Char('d') && !dateFormat(p).isEmpty();
}

bool isTime(const QString& picture)
{
    const Parsed p = parse(picture);
    return p.kind == QLatin1Char('t') && !timeFormat(p).isEmpty();
}

QString writeDate(const QDate& date, const QString& picture)
{
    const Parsed p = parse(picture);
    const QString format = p.kind == QLatin1Char('d') ? dateFormat(p) : QString();
    // An invalid date is written as empty text, the same as an unknown picture.
    return format.isEmpty() || !date.isValid() ? QString() : date.toString(format);
}

std::optional<QDate> readDate(const QString& text, const QString& picture)
{
    const Parsed p = parse(picture);
    const QString format = p.kind == QLatin1Char('d') ? dateFormat(p) : QString();
    if (format.isEmpty())
        return std::nullopt;
    // As the picture writes it, or typed without the leading zeros (1.4.2024).
    QDate d = QDate::fromString(text.trimmed(), format);
    if (!d.isValid()) {
        QString relaxed = format;
        // Turning "dd" into "d" and "MM" into "M" lets Qt take one or two digits. With
        // "dd.MM.yyyy" the text "1.4.2024" reads as 1 April 2024.
        relaxed.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
        d = QDate::fromString(text.trimmed(), relaxed);
    }
    // Qt reads "yy" into 1900..1999, so a year below 1950 is moved on a century. With "@d5." the
    // text "01.04.49" gives 2049, while "01.04.50" stays 1950. Counting the 'y's leaves
    // four-digit-year formats alone, including a locale format for d17.
    if (d.isValid() && format.count(QLatin1Char('y')) == 2 && d.year() < 1950)
        d = d.addYears(100); // two-digit years: 1950..2049
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QString writeTime(const QTime& time, const QString& picture)
{
    const Parsed p = parse(picture);
    const QString format = p.kind == QLatin1Char('t') ? timeFormat(p) : QString();
    return format.isEmpty() || !time.isValid() ? QString() : time.toString(format);
}

std::optional<QTime> readTime(const QString& text, const QString& picture)
{
    const Parsed p = parse(picture);
    const QString format = p.kind == QLatin1Char('t') ? timeFormat(p) : QString();
    if (format.isEmpty())
        return std::nullopt;
    // As the picture writes it, or typed without the leading zero or the seconds (9:30).
    QString relaxed = format;
    // Three formats are tried: the picture's own, then "hh" loosened to "h", then that one with
    // the seconds and their separator cut. For "hh:mm:ss" these are "h:mm:ss" and then "h:mm":
    // "ss" sits at index 5 with ':' before it, so three characters go from index 4. For "hhmmss"
    // the letter before "ss" keeps the seconds, so the last try repeats the second.
    relaxed.replace(QLatin1String("hh"), QLatin1String("h"));
    QString noSeconds = relaxed;
    const int seconds = int(noSeconds.indexOf(QLatin1String("ss")));
    if (seconds > 1 && !noSeconds.at(seconds - 1).isLetter())
        noSeconds.remove(seconds - 1, 3);
    // The first format that yields a valid time wins.
    for (const QString& f : {format, relaxed, noSeconds}) {
        const QTime t = QTime::fromString(text.trimmed(), f);
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

QString dateFormat(const QString& picture)
{
    const Parsed p = parse(picture);
    return p.kind == QLatin1Char('d') ? dateFormat(p) : QString();
}

QString timeFormat(const QString& picture)
{
    const Parsed p = parse(picture);
    return p.kind == QLatin1Char('t') ? timeFormat(p) : QString();
}

std::optional<int> numberDecimals(const QString& picture)
{
    const QString t = picture.trimmed();
    static const QRegularExpression number(QStringLiteral("^@?[nN]"));
    if (!number.match(t).hasMatch())
        return std::nullopt;
    // The places are the digits after a '.', '`', ''' or 'v' that are followed only by non-digits
    // to the end. "@n10.2" and "@n-12`2" give 2, and "@n10" gives 0. More than 15 places answer
    // 15.
    static const QRegularExpression places(QStringLiteral("[.`'vV](\\d+)\\D*$"));
    const auto m = places.match(t);
    return m.hasMatch() ? std::min(m.captured(1).toInt(), 15) : 0;
}

namespace {

QRegularExpressionMatch numberPicture(const QString& picture)
{
    // Groups read by index elsewhere are as follows. 1 is the currency before ("$" or "~text~")
    // and 2 the sign before ('-' or '('). 3 is a fill character, only when a digit follows, and 4
    // the size. 5 is a grouping sign not followed by a digit, 6 the decimal sign ('.', '`', 'v')
    // and 7 the places. 8 is the sign after ('-' or ')'), 9 the currency after and 10 'b'.
    // Example: in "@n-12`2" the '`' is followed by 2, so group 5 stays empty and it becomes group
    // 6 with places "2".
    static const QRegularExpression form(QStringLiteral(
        "^@?[nN](\\$|~[^~]*~)?([-(])?([0_*](?=\\d))?(\\d*)([.\\-_'`](?![\\d]))?(?:([.`vV])(\\d+))?([-)])?(\\$|~[^~]*~)?([bB])?$"));
    return form.match(picture.trimmed());
}

QString currencyText(const QString& c)
{
    // "~kn~" gives "kn"; "$" and an empty group are returned unchanged.
    return c.startsWith(QLatin1Char('~')) ? c.mid(1, c.size() - 2) : c;
}

QChar decimalSignOf(const QRegularExpressionMatch& p)
{
    // Only '`' makes the decimal sign a comma; '.', 'v' and no sign all give a full stop.
    return p.captured(6) == QLatin1String("`") ? QLatin1Char(',') : QLatin1Char('.');
}

// The thousands sign the picture writes; empty for none.
QString groupingOf(const QRegularExpressionMatch& p)
{
    const QString grouping = p.captured(5);
    // "@n-12`2" has no group 5, no '0' fill and a comma decimal sign, so its thousands sign is
    // '.'. A '0' fill gives none. A written '.', '-' or ''' is used as it stands.
    if (grouping.isEmpty())
        return p.captured(3) == QLatin1String("0") ? QString() : decimalSignOf(p) == QLatin1Char(',') ? QStringLiteral(".") : QStringLiteral(",");
    if (grouping == QLatin1String("_"))
        return QStringLiteral(" ");
    if (grouping == QLatin1String("`"))
        return QStringLiteral(",");
    return grouping;
}

} // namespace

std::optional<QString> readNumber(const QString& text, const QString& picture)
{
    const auto p = numberPicture(picture);
    if (!p.hasMatch())
        return std::nullopt;
    QString t = text.trimmed();
    bool negative = false;
    // The sign may stand outside or inside the currency, so it is looked for on both sides.
    auto takeSign = [&] {
        if (t.size() > 1 && t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
            t = t.mid(1, t.size() - 2).trimmed();
            negative = !negative;
        } else if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
            negative = negative != t.startsWith(QLatin1Char('-'));
            t = t.mid(1).trimmed();
        } else if (t.endsWith(QLatin1Char('-'))) {
            t.chop(1);
            t = t.trimmed();
            negative = !negative;
        }
    };
    // The sign is looked for before the currency is stripped, and again after only if none was
    // found. So "-$12.00" and "$-12.00" both read as -12.00 under "@n$10.2". Brackets, a leading
    // '-' or '+' and a trailing '-' count; '+' leaves the sign as it was.
    takeSign();
    const QString before = currencyText(p.captured(1)).trimmed(), after = currencyText(p.captured(9)).trimmed();
    if (!before.isEmpty() && t.startsWith(before, Qt::CaseInsensitive))
        t = t.mid(before.size()).trimmed();
    if (!after.isEmpty() && t.endsWith(after, Qt::CaseInsensitive))
        t = t.left(t.size() - after.size()).trimmed();
    if (!negative)
        takeSign();
    // Capped at 30 places; only the implied form uses the count.
    const int places = p.captured(7).isEmpty() ? 0 : std::min(p.captured(7).toInt(), 30);
    const QString grouping = groupingOf(p);
    const bool implied = p.captured(6).compare(QLatin1String("v"), Qt::CaseInsensitive) == 0;
    QString whole = t, fraction;
    // With 'v' and 2 places, "12345" splits into "123" and "45", giving "123.45". After the
    // grouping sign is removed the text must be all digits.
    if (implied) {
        // No decimal sign: the last digits are the places.
        if (!grouping.isEmpty())
            whole.remove(grouping);
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        if (!digits.match(whole).hasMatch())
            return std::nullopt;
        fraction = whole.right(places);
        whole.chop(fraction.size());
    } else {
        // Otherwise the text splits at the first decimal sign, and the fraction must be all
        // digits. A whole part holding the grouping sign must be one to three digits, then full
        // groups of three. With "," as the grouping sign, "1,234" passes and "12,34" is refused. A
        // lone decimal sign with no digits is refused.
        const qsizetype at = t.indexOf(decimalSignOf(p));
        if (at >= 0) {
            whole = t.left(at);
            fraction = t.mid(at + 1);
        }
        static const QRegularExpression digits(QStringLiteral("^\\d*$"));
        if (!digits.match(fraction).hasMatch())
            return std::nullopt;
        if (!grouping.isEmpty() && whole.contains(grouping)) {
            const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(%1\\d{3})+$").arg(QRegularExpression::escape(grouping)));
            if (!grouped.match(whole).hasMatch())
                return std::nullopt;
            whole.remove(grouping);
        }
        if (!digits.match(whole).hasMatch() || (whole.isEmpty() && fraction.isEmpty()))
            return std::nullopt;
    }
    // Leading zeros are dropped down to one digit: "007" gives "7", and an empty whole part gives
    // "0".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // A value of only zeros loses its minus, so "(0.00)" reads back as "0.00".
    const bool zero = !(whole + fraction).contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative && !zero ? QStringLiteral("-") : QString()) + whole +
           (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

std::optional<QString> writeNumber(const QString& value, const QString& picture)
{
    const auto p = numberPicture(picture);
    if (!p.hasMatch())
        return std::nullopt;
    // The value must be an optional sign, digits and an optional '.' with digits, with blanks
    // allowed around it. An empty text or "." alone is refused.
    static const QRegularExpression plain(QStringLiteral("^\\s*([-+])?(\\d*)(?:\\.(\\d*))?\\s*$"));
    const auto v = plain.match(value);
    if (!v.hasMatch() || (v.captured(2).isEmpty() && v.captured(3).isEmpty()))
        return std::nullopt;
    const int places = p.captured(7).isEmpty() ? 0 : std::min(p.captured(7).toInt(), 30);
    QString whole = v.captured(2), fraction = v.captured(3);
    // Rounded on the digits: half away from zero.
    const bool roundUp = fraction.size() > places && fraction.at(places) >= QLatin1Char('5');
    // The fraction is cut or zero-padded to exactly `places` digits, so "1.5" at 2 places gives
    // "50".
    fraction = fraction.left(places).leftJustified(places, QLatin1Char('0'));
    QString digits = whole + fraction;
    // Only the first cut digit decides. "9.995" at 2 places has '5' there, so the digits "999"
    // carry through every nine to "000", a 1 is prepended, and "1000" splits into "10" and "00".
    if (roundUp) {
        int i = int(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                continue;
            }
            digits[i] = QChar(digits.at(i).unicode() + 1);
            break;
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
    }
    whole = digits.left(digits.size() - places);
    fraction = digits.right(places);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Zero is judged after rounding. So "-0.004" at 2 places is written "0.00" without a minus,
    // and with 'b' it is empty text rather than nullopt.
    const bool zero = !digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (zero && !p.captured(10).isEmpty())
        return QString();
    const QString decimalSign = p.captured(6);
    const QChar decimal = decimalSignOf(p);
    const QString grouping = groupingOf(p);
    QString grouped;
    // The grouping sign goes before each digit that has a multiple of three digits after it, so
    // "1234567" gives "1,234,567". An empty grouping inserts nothing.
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += grouping;
        grouped += whole.at(i);
    }
    QString out = grouped;
    if (places > 0) {
        // With 'v' the places are written without any decimal sign.
        if (decimalSign.compare(QLatin1String("v"), Qt::CaseInsensitive) != 0)
            out += decimal;
        out += fraction;
    }
    out = currencyText(p.captured(1)) + out + currencyText(p.captured(9));
    // The sign goes outside the currency, and brackets win when either side of the picture has
    // one. Trace: "-1234.5" with "@n-12`2" gives "1.234,50". Group 2 is '-' and group 8 is empty,
    // so the result is "-1.234,50".
    if (v.captured(1) == QLatin1String("-") && !zero) {
        if (p.captured(2) == QLatin1String("(") || p.captured(8) == QLatin1String(")"))
            out = QLatin1Char('(') + out + QLatin1Char(')');
        else if (p.captured(8) == QLatin1String("-"))
            out += QLatin1Char('-');
        else
            out.prepend(QLatin1Char('-'));
    }
    return out;
}

} // namespace vrt::picture
