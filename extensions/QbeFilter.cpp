/*
 * Builds filter-language conditions for query by example. criterionFilter chooses, by field type,
 * between a string form, a check form and a number form, and each maps a criterion's match type to
 * a comparison text. fieldFilter joins one field's criteria with OR, and joinFieldFilters joins
 * the fields with AND. Typed values reach the text only through quoteLiteral, or as plain decimals
 * accepted by isNumberText. String comparisons put UPPER on both sides unless the field uses
 * MATCH. Match types a form does not handle give an empty string, which both joins drop.
 */
#include "extensions/QbeFilter.h"

#include "runtime/DateTime.h"

#include <QRegularExpression>

namespace DTRV {

// Example: O'Neil becomes 'O''Neil', and an empty text becomes ''.
QString quoteLiteral(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

bool isStringType(int fieldType)
{
    return fieldType == FIELD_STRING || fieldType == FIELD_TEXT || fieldType == FIELD_OPTION;
}

bool isNumberType(int fieldType)
{
    // Every type that is neither a string nor a check counts as a number, including dates,
    // pictures and FIELD_OTHER.
    return !isStringType(fieldType) && fieldType != FIELD_CHECK;
}

namespace {

QString trimmedRight(const QString& s)
{
    // Only the end is trimmed, so leading blanks stay part of a value.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Length in characters, as the database counts them (a letter outside the first plane is one).
qsizetype characters(const QString& s)
{
    // toUcs4 holds one entry per code point, so a surrogate pair counts as one character in the
    // lengths RIGHT is given.
    return s.toUcs4().size();
}

bool isNumberText(const QString& s)
{
    // Accepts an optional minus, digits, and optionally a point followed by digits. "1.", ".5",
    // "+3" and "1e3" fail and are therefore quoted.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return number.match(s).hasMatch();
}

// A number as the filter text writes it. Anything else the user typed becomes a quoted
// literal, so it stays a value and never turns into filter syntax.
QString numberOperand(const QString& value)
{
    // Trimmed either way: " 42 " gives 42, while "4 2" gives '4 2' in quotes.
    const QString v = value.trimmed();
    return isNumberText(v) ? v : quoteLiteral(v);
}

QString realText(double value)
{
    // A whole value prints without a point (2.0 gives 2). Others print with ten decimals and their
    // trailing zeros removed: 0.25 gives 0.2500000000, then 0.25.
    if (value == double(qint64(value)))
        return QString::number(qint64(value));
    return QString::number(value, 'f', 10).remove(QRegularExpression(QStringLiteral("0+$")));
}

QDate dateOf(const QString& value)
{
    // An empty or non-numeric text reads as day 0 through toInt.
    return vrt::dateFromDay(value.trimmed().toInt());
}

QString stringForm(const QString& f, const QbeCriterion& c, bool useMatch)
{
    const QString v = quoteLiteral(c.value);
    const QString upperF = QStringLiteral("UPPER(%1)").arg(f);
    const QString upperV = QStringLiteral("UPPER(%1)").arg(v);
    const QString upperL = QStringLiteral("UPPER(%1)").arg(quoteLiteral(c.limit));
    // Example: value A and limit C give (UPPER(f)>=UPPER('A') AND UPPER(f)<=UPPER('C')).
    const QString range = QStringLiteral("(%1>=%2 AND %1<=%3)").arg(upperF, upperV, upperL);
    switch (c.type) {
    case MATCHTYPE_EQUALS:
        // With useMatch, equality and inequality go through MATCH and the patterns below through
        // MATCH with 17. The ordering comparisons always use UPPER.
        return useMatch ? QStringLiteral("MATCH(%1,%2,16)").arg(f, v) : upperF + QLatin1Char('=') + upperV;
    case MATCHTYPE_NOTEQUALS:
        return useMatch ? QStringLiteral("~MATCH(%1,%2,16)").arg(f, v) : upperF + QLatin1String("<>") + upperV;
    case MATCHTYPE_MORETHAN: return upperF + QLatin1Char('>') + upperV;
    case MATCHTYPE_LESSTHAN: return upperF + QLatin1Char('<') + upperV;
    case MATCHTYPE_MOREOREQUAL: return upperF + QLatin1String(">=") + upperV;
    case MATCHTYPE_LESSOREQUAL: return upperF + QLatin1String("<=") + upperV;
    case MATCHTYPE_INSIDERANGE: return range;
    case MATCHTYPE_OUTSIDERANGE: return QLatin1Char('~') + range;
    case MATCHTYPE_BEGINSWITH:
        if (useMatch)
            return QStringLiteral("MATCH(%1,%2,17)").arg(f, quoteLiteral(c.value + QLatin1Char('*')));
        // The value must stand at the start. A range up to the value + a "highest" character
        // would miss every beginning that goes on with a letter sorting above it ("BOŽ" after
        // "BO~"), and an empty value would hide whatever starts beyond A-Z.
        return QStringLiteral("INSTRING(UPPER(%1),%2,1)=1").arg(quoteLiteral(trimmedRight(c.value)), upperF);
    case MATCHTYPE_ENDSWITH:
        if (useMatch)
            return QStringLiteral("MATCH(%1,%2,17)").arg(f, quoteLiteral(QLatin1Char('*') + c.value));
        // Every text ends with nothing; RIGHT of no characters would be the whole text.
        if (trimmedRight(c.value).isEmpty())
            return QStringLiteral("INSTRING(UPPER(''),%1,1)=1").arg(upperF);
        // The length comes from the trimmed value, while the comparison uses the full quoted
        // value. For example, "ić" gives RIGHT(UPPER(f),2)=UPPER('ić').
        return QStringLiteral("RIGHT(%1,%2)=%3").arg(upperF).arg(characters(trimmedRight(c.value))).arg(upperV);
    case MATCHTYPE_CONTAINS:
        if (useMatch)
            return QStringLiteral("MATCH(%1,%2,17)").arg(f, quoteLiteral(QLatin1Char('*') + c.value + QLatin1Char('*')));
        // The INSTRING result itself is the condition, with no position required, whereas
        // begins-with asks for position 1.
        return QStringLiteral("INSTRING(%1,%2,1)").arg(upperV, upperF);
    case MATCHTYPE_NOTCONTAINS:
        if (useMatch)
            return QStringLiteral("~MATCH(%1,%2,17)").arg(f, quoteLiteral(QLatin1Char('*') + c.value + QLatin1Char('*')));
        return QStringLiteral("~INSTRING(%1,%2,1)").arg(upperV, upperF);
    // The date match types have no string form and give an empty string.
    default:
        return {};
    }
}

QString numberForm(const QString& f, const QbeCriterion& c, bool useMatch)
{
    // Value and limit each become a checked number or a quoted literal.
    const QString v = numberOperand(c.value);
    const QString l = numberOperand(c.limit);
    const QString range = QStringLiteral("(%1>=%2 AND %1<=%3)").arg(f, v, l);
    switch (c.type) {
    case MATCHTYPE_EQUALS: return f + QLatin1Char('=') + v;
    case MATCHTYPE_NOTEQUALS: return f + QLatin1String("<>") + v;
    case MATCHTYPE_MORETHAN: return f + QLatin1Char('>') + v;
    case MATCHTYPE_LESSTHAN: return f + QLatin1Char('<') + v;
    case MATCHTYPE_MOREOREQUAL: return f + QLatin1String(">=") + v;
    case MATCHTYPE_LESSOREQUAL: return f + QLatin1String("<=") + v;
    case MATCHTYPE_INSIDERANGE: return range;
    case MATCHTYPE_OUTSIDERANGE: return QLatin1Char('~') + range;
    case MATCHTYPE_BEGINSWITH: {
        const QString value = c.value.trimmed();
        const QString limit = c.limit.trimmed();
        if (!isNumberText(value) || !isNumberText(limit) || limit.toDouble() == 0)
            return f + QLatin1Char('=') + v; // no divisor to work with: the value itself
        // Example: value 1200 with divisor 100 gives quotient 12 and INT(f/100)=12.
        const QString quotient = realText(value.toDouble() / limit.toDouble());
        if (useMatch)
            return QStringLiteral("MATCH(%1,%2,1)").arg(f, quoteLiteral(quotient + QLatin1Char('*')));
        return QStringLiteral("INT(%1/%2)=%3").arg(f, limit, quotient);
    }
    case MATCHTYPE_ENDSWITH: {
        // Example: "50" gives RIGHT(f,2)=50.
        const QString value = trimmedRight(c.value);
        if (useMatch)
            return QStringLiteral("MATCH(%1,%2,1)").arg(f, quoteLiteral(QLatin1Char('*') + value));
        return QStringLiteral("RIGHT(%1,%2)=%3").arg(f).arg(characters(value)).arg(v);
    }
    case MATCHTYPE_EQMTH:
        // A value that is not a plain number becomes 0 rather than reaching MONTH as text; DAY
        // does the same.
        return QStringLiteral("MONTH(%1)=MONTH(%2)").arg(f, isNumberText(c.value.trimmed()) ? c.value.trimmed() : QStringLiteral("0"));
    case MATCHTYPE_EQDAY:
        return QStringLiteral("DAY(%1)=DAY(%2)").arg(f, isNumberText(c.value.trimmed()) ? c.value.trimmed() : QStringLiteral("0"));
    case MATCHTYPE_EQYEAR:
        // These read the value as a day number and write the date's parts as integers; a date in
        // March gives MONTH(f)=3.
        return QStringLiteral("YEAR(%1)=%2").arg(f).arg(dateOf(c.value).year());
    case MATCHTYPE_EQMTHDAY: {
        const QDate d = dateOf(c.value);
        return QStringLiteral("(MONTH(%1)=%2 AND DAY(%1)=%3)").arg(f).arg(d.month()).arg(d.day());
    }
    case MATCHTYPE_EQYRMTH: {
        const QDate d = dateOf(c.value);
        return QStringLiteral("(YEAR(%1)=%2 AND MONTH(%1)=%3)").arg(f).arg(d.year()).arg(d.month());
    }
    default:
        return {};
    }
}

QString checkForm(const QString& f, const QbeField& field, const QbeCriterion& c)
{
    // With a picture, the value is compared as a quoted text; without one, as a number or quoted
    // literal. Only equals and not-equals give a condition.
    const bool pictured = !field.picture.isEmpty();
    const QString v = pictured ? quoteLiteral(c.value) : numberOperand(c.value);
    if (c.type == MATCHTYPE_EQUALS)
        return f + QLatin1Char('=') + v;
    if (c.type == MATCHTYPE_NOTEQUALS)
        return f + QLatin1String("<>") + v;
    return {};
}

} // namespace

QString beginsWithDivisor(const QString& value)
{
    qint64 n = value.trimmed().toLongLong();
    qint64 divisor = 1;
    // Counts trailing zeros: 1200 becomes 12 after two divisions, giving divisor 100. 0, 7 and
    // non-numbers (toLongLong gives 0) all give 1.
    while (n != 0 && n % 10 == 0) {
        n /= 10;
        divisor *= 10;
    }
    return QString::number(divisor);
}

QString criterionFilter(const QbeField& field, const QbeCriterion& criterion)
{
    if (criterion.type == MATCHTYPE_IGNOREFIELD)
        return {};
    // The field is named as PREFIX:NAME, for example CON:Prezime.
    const QString f = field.prefix + QLatin1Char(':') + field.name;
    if (isStringType(field.type))
        return stringForm(f, criterion, field.useMatch);
    if (field.type == FIELD_CHECK)
        return checkForm(f, field, criterion);
    // A numeric begins-with without a divisor takes one from the value's trailing zeros. This is
    // done on a copy, so the caller's criterion is kept.
    if (criterion.type == MATCHTYPE_BEGINSWITH && criterion.limit.trimmed().isEmpty()) {
        QbeCriterion c = criterion;
        c.limit = beginsWithDivisor(c.value);
        return numberForm(f, c, field.useMatch);
    }
    return numberForm(f, criterion, field.useMatch);
}

QString fieldFilter(const QbeField& field, const std::vector<QbeCriterion>& criteria)
{
    // A criterion that gives no condition leaves no dangling " OR " behind.
    QStringList parts;
    for (const QbeCriterion& c : criteria) {
        const QString part = criterionFilter(field, c);
        if (!part.isEmpty())
            parts << part;
    }
    // Criteria a and b give (a OR b). One criterion gives a with no parentheses, and none gives an
    // empty string.
    if (parts.size() > 1)
        return QLatin1Char('(') + parts.join(QLatin1String(" OR ")) + QLatin1Char(')');
    return parts.isEmpty() ? QString() : parts.first();
}

QString joinFieldFilters(const std::vector<QString>& fieldFilters)
{
    QStringList parts;
    for (const QString& f : fieldFilters)
        if (!f.isEmpty())
            parts << f;
    // With no non-empty part, the filter is an empty string.
    return parts.join(QLatin1String(" AND "));
}

} // namespace DTRV
