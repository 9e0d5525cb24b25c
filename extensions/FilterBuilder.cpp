/*
 * Turns a list of filter conditions (column, operator, value, connector) into one filter text, and
 * keeps named sets of conditions in an ini file. CFILTERLIST::INIT fills the connector and
 * operator tables in SQL or runtime form, and ADDCOL adds the columns. GENERATEFILTER walks
 * FILTERQ and, for each condition, PARSEANDREPLACE fills the operator's template: [COL], [MV]
 * value lists (through GENERATESET), [PIC] directives, [V1]/[V2], [VAL] and [APP_PIC]. Saved
 * queries live in sections named from APPNAME and PROCNAME, with numbered ENTRY_n rows and an
 * ENTRIES count. Every call into window code goes through CallOut with m_life, so a builder ended
 * during that call is never touched afterwards.
 */
#include "extensions/FilterBuilder.h"
#include "extensions/PictureText.h"

#include "runtime/CallOut.h"
#include "runtime/DateTime.h"
#include "runtime/IniFile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

namespace ext {

namespace {

// Removes trailing whitespace only; leading blanks stay, so "  A " becomes "  A".
QString clip(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Any connection with DONE in it, in any case, ends the list: "DONE" and "...) DONE" both count.
bool hasDone(const QString& connection)
{
    return connection.contains(QLatin1String("DONE"), Qt::CaseInsensitive);
}

// Types 4, 5 and 18 are written as quoted texts. Every other type must pass numberOk and is
// written bare.
bool isNumberType(int type)
{
    return type != 4 && type != 5 && type != 18;
}

// Whether the written condition joins two parts with OR outside its quotes and parentheses.
// Such a condition is bracketed: beside an AND the OR would otherwise bind the neighbours.
bool holdsOr(const QString& t)
{
    // An apostrophe flips the quoted state, so a doubled '' flips it twice and the scan stays
    // inside the text.
    bool quoted = false;
    int depth = 0;
    // OR counts only as a whole word. A letter, digit, '_' or ':' beside it, as in "COLOR" or
    // "ORDER", rules it out.
    const auto word = [&](int i) {
        if (i < 0 || i >= t.size())
            return false;
        const QChar ch = t.at(i);
        return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char(':');
    };
    // For example, "A = 1 OR B = 2" gives true, while "(A = 1 OR B = 2)" and "NAME = 'X OR Y'"
    // give false.
    for (int i = 0; i < t.size(); ++i) {
        const QChar ch = t.at(i);
        if (ch == QLatin1Char('\''))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && t.mid(i, 2).compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0 && !word(i - 1) &&
                 !word(i + 2))
            return true;
    }
    return false;
}

void replaceAll(QString& t, const QString& placeholder, const QString& value)
{
    int at = 0;
    while ((at = int(t.indexOf(placeholder, at, Qt::CaseInsensitive))) >= 0) {
        t.replace(at, placeholder.size(), value);
        // Searching goes on after the inserted value, so a value that itself holds the placeholder
        // is not replaced again and the loop ends.
        at += int(value.size());
    }
}

} // namespace

// ---- conditions into text -----------------------------------------------------------------

bool CFILTERBASE::failWith(const QString& text)
{
    // Returns false so a caller can write "return failWith(...)" and keep the message for the
    // window in m_error.
    m_error = text;
    return false;
}

const FilterColumn* CFILTERBASE::column(const QString& name) const
{
    // The column name must match exactly, case included. Only the given name loses its trailing
    // blanks, and the first column added under that name wins.
    for (const auto& c : COLFILTERQ)
        if (c.COLNAME == clip(name))
            return &c;
    return nullptr;
}

const FilterOperator* CFILTERBASE::op(const QString& name) const
{
    // Operator names match without regard to case, so "Not less or Equal" finds "Not Less or
    // Equal".
    for (const auto& o : COLOPEQ)
        if (o.OPERATORUSER.compare(clip(name), Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

const FilterOperatorEx* CFILTERBASE::opEx(int dataType, const QString& name) const
{
    // Looks only among the entries for this data type. When none matches, PARSEANDREPLACE uses the
    // operator's general template.
    for (const auto& o : COLOPEEXQ)
        if (o.COLDATATYPE == dataType && o.OPERATORUSER.compare(clip(name), Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

QString CFILTERBASE::readPicture(const FilterColumn& c)
{
    // A picture with DATETIME in it keeps what comes before the character ahead of the marker:
    // "@d6 DATETIME" gives "@d6". Any other picture just loses its trailing blanks.
    const int p = int(c.COLPICTURE.indexOf(QLatin1String("DATETIME"), 0, Qt::CaseInsensitive));
    return p >= 0 ? c.COLPICTURE.left(std::max(0, p - 1)).trimmed() : clip(c.COLPICTURE);
}

QString CFILTERBASE::quoted(const QString& text) const
{
    // Inner apostrophes are doubled: O'Brien becomes 'O''Brien'.
    QString v = text;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

bool CFILTERBASE::numberOk(const QString& text) const
{
    // Accepts an optional minus, digits, and an optional fraction with digits after the point.
    // "1e5", "+3" and ".5" are refused.
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return number.match(text.trimmed()).hasMatch();
}

void CFILTERBASE::RESET()
{
    // Drops the conditions and marks the list new and unsaved. Columns and operator tables stay.
    FILTERQ.clear();
    SAVED = false;
    ISNEW = true;
}

void CFILTERBASE::SETCASESENSITIVE(bool on)
{
    // Changes only the columns already added; a later ADDCOL brings its own flag.
    for (auto& c : COLFILTERQ)
        c.CASESENSITIVE = on;
}

QString CFILTERBASE::GENERATESET(const QString& values, int dataType, const QString& picture)
{
    m_error.clear(); // a success leaves no error of an earlier call behind
    // Output dates are written with this picture, and with @d10 when none is given.
    const QString out = picture.trimmed().isEmpty() ? QStringLiteral("@d10") : picture.trimmed();
    // In SQL mode a date or time value keeps its inner blanks and is split only at parentheses,
    // commas and apostrophes.
    const bool keepBlanks = USESQL && (dataType == 4 || dataType == 5);
    QStringList tokens;
    QString token;
    // Empty tokens are never kept, so "1,,2" gives two values.
    const auto flush = [&] {
        if (!token.isEmpty())
            tokens << token;
        token.clear();
    };
    // For example, with a number type, "(1, 2,3)" becomes the tokens 1, 2 and 3. A text value "a
    // b" outside keepBlanks becomes two tokens.
    for (const QChar ch : values) {
        if (ch == QLatin1Char('(') || ch == QLatin1Char(')') || ch == QLatin1Char(',') || ch == QLatin1Char('\'') ||
            (ch == QLatin1Char(' ') && !keepBlanks))
            flush();
        else
            token += ch;
    }
    flush();
    QStringList written;
    for (QString t : tokens) {
        t = t.trimmed();
        if (t.isEmpty())
            continue;
        // A value as the column's picture reads it, or as ISO text; the error names it.
        // Without a column (a direct call) a date is read as the output picture writes it,
        // or as a day.month.year.
        const auto date = [&](const QString& own) -> std::optional<QDate> {
            auto d = picture::readDate(t, own);
            if (!d && !m_setColumn)
                d = picture::readDate(t, out);
            if ((!d || !d->isValid()) && !m_setColumn)
                d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
            if (!d || !d->isValid())
                d = QDate::fromString(t, Qt::ISODate);
            // Leaves the bad token named in m_error. The callers below return an empty text, which
            // PARSEANDREPLACE reads as a failure.
            if (!d || !d->isValid()) {
                m_error = QStringLiteral("\"%1\" is not a date.").arg(t);
                return std::nullopt;
            }
            return d;
        };
        const auto time = [&](const QString& own) -> std::optional<QTime> {
            auto tm = picture::readTime(t, own);
            // Without a column a time is read as the condition's time picture reads it
            // ("8:30:15"), or as the picture given when it is a time picture.
            if (!tm && !m_setColumn && picture::isTime(out))
                tm = picture::readTime(t, out);
            if (!tm && !m_setColumn)
                tm = picture::readTime(t, QStringLiteral("@t04"));
            if (!tm)
                tm = QTime::fromString(t, Qt::ISODate);
            if (!tm || !tm->isValid()) {
                m_error = QStringLiteral("\"%1\" is not a time.").arg(t);
                return std::nullopt;
            }
            return tm;
        };
        // In SQL mode a date, whatever picture it was read with, is rewritten in the output
        // picture. A time is rewritten as @t04, matching the SQL templates' own pictures.
        if (USESQL && dataType == 4) {
            const auto d = date(m_setColumn ? readPicture(*m_setColumn) : QString());
            if (!d)
                return {};
            t = picture::writeDate(*d, out);
        } else if (USESQL && dataType == 5) {
            const auto tm = time(m_setColumn ? clip(m_setColumn->COLPICTURE) : QString());
            if (!tm)
                return {};
            t = picture::writeTime(*tm, QStringLiteral("@t04"));
        } else if (!USESQL && (dataType == 4 || dataType == 5) && m_setColumn) {
            // Compared with the column as its picture writes it: the same picture here.
            const QString own = readPicture(*m_setColumn);
            if (dataType == 4 && picture::isDate(own)) {
                const auto d = date(own);
                if (!d)
                    return {};
                t = picture::writeDate(*d, own);
            } else if (dataType == 5 && picture::isTime(own)) {
                const auto tm = time(own);
                if (!tm)
                    return {};
                t = picture::writeTime(*tm, own);
            }
        }
        // Dates and times were already rewritten above, so for types 4 and 5 only the quoting is
        // left here.
        if (isNumberType(dataType)) {
            if (!numberOk(t)) {
                m_error = QStringLiteral("\"%1\" is not a number.").arg(t);
                return {};
            }
            written << t;
        } else {
            written << quoted(t);
        }
    }
    // The result is comma-joined with no blanks: "1,2,3" or "'A','B'". No tokens at all give an
    // empty text.
    return written.join(QLatin1Char(','));
}

QString CFILTERBASE::PARSEANDREPLACE(int index)
{
    m_error.clear();
    // An index out of range gives an empty text with no error. GENERATEFILTER then supplies its
    // own message.
    if (index < 0 || index >= int(FILTERQ.size()))
        return {};
    const FilterCondition& cond = FILTERQ[size_t(index)];
    const FilterColumn* col = column(cond.COLUMN);
    const FilterOperator* o = op(cond.OPERATOR);
    if (!col || !o) {
        failWith(QStringLiteral("Condition %1 has no known column or operator.").arg(index + 1));
        return {};
    }
    // GENERATESET reads this to pick the column's own picture for dates and times.
    m_setColumn = col;
    // The column is only this condition's: a later direct GENERATESET has none. A hook that
    // ended the builder leaves nothing to forget.
    const struct Forget {
        const FilterColumn*& column;
        std::weak_ptr<const void> life;
        ~Forget()
        {
            // An expired token means the builder itself was destroyed during a call-out, and the
            // reference would no longer point at a member.
            if (!life.expired())
                column = nullptr;
        }
    } forget{m_setColumn, m_life.lifeToken()};
    const int type = col->COLDATATYPE;
    const bool cs = col->CASESENSITIVE;
    // A template made for this data type takes the place of the general one; the lookup is again
    // by the operator's user name.
    const FilterOperatorEx* ex = opEx(type, cond.OPERATOR);
    QString t = ex ? ex->OPERATOR : o->OPERATOR;
    // Only trailing blanks go. Leading blanks are trimmed later where each step needs it.
    const QString value = clip(cond.VALUE);

    // 2. the column
    const QString name = clip(col->COLNAME_SQL);
    // Without regard to case: the column upper-cased, as the values are. SQLite compares texts
    // with regard to case, so the SQL form needs it as much as the runtime's.
    replaceAll(t, QStringLiteral("[COL]"), !cs && type == 18 ? (USESQL ? "UPPER(" + name + ")" : "upper(" + name + ") ") : name);

    // 3, 4. value sets
    const auto set = [&](const QString& pic) -> std::optional<QString> {
        // Cleared first so the check below sees only this GENERATESET's error.
        m_error.clear();
        QString s;
        if (!CallOut(m_life).survives([&] { s = GENERATESET(value, type, pic); }))
            return std::nullopt; // an override ended the builder: nothing of it is read
        if (!m_error.isEmpty())
            return std::nullopt;
        // "IN ()" is no list of values: it would find nothing, or be refused by the database.
        if (s.isEmpty()) {
            failWith(QStringLiteral("Condition %1 needs at least one value.").arg(index + 1));
            return std::nullopt;
        }
        // A list for a column without regard to case is upper-cased as a whole, to match the
        // upper-cased [COL].
        return cs ? s : s.toUpper();
    };
    {
        // Handles "[MV]" and "[MV, pic]". For example, "IN ([MV])" with values "1,2" becomes "IN
        // (1,2)".
        int at = 0;
        while ((at = int(t.indexOf(QLatin1String("[MV"), at, Qt::CaseInsensitive))) >= 0) {
            const int close = int(t.indexOf(QLatin1Char(']'), at));
            if (close < 0)
                break;
            const QString inner = t.mid(at + 3, close - at - 3);
            // Brackets that start with [MV but go on with something other than a comma are skipped
            // and left in the text.
            if (!inner.isEmpty() && !inner.startsWith(QLatin1Char(','))) {
                at = close;
                continue;
            }
            // The text after the comma is the output picture. An empty one means GENERATESET
            // writes @d10.
            const auto s = set(inner.isEmpty() ? QString() : inner.mid(1).trimmed());
            if (!s)
                return {};
            t.replace(at, close - at + 1, *s);
            // Moves past the inserted list so values holding "[MV" are not read as another
            // placeholder.
            at += int(s->size());
        }
    }

    // Splits at the first comma, else at the first " AND "; false when neither is there.
    const auto split = [&](QString& v1, QString& v2) {
        // For example, "1, 5" and "1 AND 5" both give "1" and "5". A comma wins when both are
        // there.
        int at = int(value.indexOf(QLatin1Char(',')));
        int len = 1;
        if (at < 0) {
            at = int(value.indexOf(QLatin1String(" AND "), 0, Qt::CaseInsensitive));
            len = 5;
        }
        if (at < 0)
            return false;
        v1 = value.left(at).trimmed();
        v2 = value.mid(at + len).trimmed();
        return true;
    };

    // 5. picture directives: "[PIC" + one character + picture + "]" before a placeholder
    struct Noted {
        // Where the placeholder begins in the text after all directives are removed, which is the
        // offset the replacement below uses.
        int at;
        QString placeholder, picture;
    };
    std::vector<Noted> noted;
    {
        int at = 0;
        // For example, "'[PIC, @d10][VAL]'" loses the directive, leaving "'[VAL]'". [VAL] is then
        // written with @d10.
        while ((at = int(t.indexOf(QLatin1String("[PIC"), at, Qt::CaseInsensitive))) >= 0) {
            const int close = int(t.indexOf(QLatin1Char(']'), at));
            if (close < 0)
                break;
            // Skips "[PIC" and the one character after it, usually the comma.
            const QString pic = t.mid(at + 5, close - at - 5).trimmed();
            t.remove(at, close - at + 1);
            // The placeholder is the next bracketed part after the removed directive. Without one
            // the scan stops and the rest is left as it is.
            const int open = int(t.indexOf(QLatin1Char('['), at));
            const int end = open < 0 ? -1 : int(t.indexOf(QLatin1Char(']'), open));
            if (end < 0)
                break;
            noted.push_back({open, t.mid(open, end - open + 1).toUpper(), pic});
            at = end;
        }
    }
    // Replacing from the last directive back keeps the offsets of earlier ones valid, since only
    // text after them changes.
    for (auto it = noted.rbegin(); it != noted.rend(); ++it) {
        QString part = value;
        // Here the two values must be split at a comma. " AND " is accepted only by step 6.
        if (it->placeholder == QLatin1String("[V1]") || it->placeholder == QLatin1String("[V2]")) {
            const int comma = int(value.indexOf(QLatin1Char(',')));
            if (comma < 0) {
                failWith(QStringLiteral("Condition %1 needs two values separated by a comma.").arg(index + 1));
                return {};
            }
            part = it->placeholder == QLatin1String("[V1]") ? value.left(comma) : value.mid(comma + 1);
        } else if (it->placeholder != QLatin1String("[VAL]")) {
            continue;
        }
        part = part.trimmed();
        QString written;
        // Values are read with the column's own picture first, then as ISO text. They are written
        // in the directive's picture.
        if (picture::isTime(it->picture)) {
            auto time = picture::readTime(part, readPicture(*col));
            if (!time)
                time = QTime::fromString(part, Qt::ISODate);
            if (time && time->isValid())
                written = picture::writeTime(*time, it->picture);
        } else {
            auto d = picture::readDate(part, readPicture(*col));
            if (!d)
                d = QDate::fromString(part, Qt::ISODate);
            if (d && d->isValid())
                written = picture::writeDate(*d, it->picture);
        }
        // A value neither reader takes fails the condition and names the column.
        if (written.isEmpty()) {
            failWith(QStringLiteral("\"%1\" does not fit the column %2.").arg(part, col->COLNAME));
            return {};
        }
        t.replace(it->at, it->placeholder.size(), written);
    }

    // 6. two values
    if (t.contains(QLatin1String("[V1]"), Qt::CaseInsensitive) || t.contains(QLatin1String("[V2]"), Qt::CaseInsensitive)) {
        // Reached only for [V1]/[V2] not already written by a directive.
        QString v1, v2;
        if (!split(v1, v2)) {
            failWith(QStringLiteral("Condition %1 needs two values separated by a comma or AND.").arg(index + 1));
            return {};
        }
        // Numbers must pass numberOk. Everything else is quoted, dates and times included, and
        // texts are upper-cased for a column without regard to case.
        const auto write = [&](QString part) -> std::optional<QString> {
            if (isNumberType(type)) {
                if (!numberOk(part)) {
                    failWith(QStringLiteral("\"%1\" is not a number.").arg(part));
                    return std::nullopt;
                }
                return part.trimmed();
            }
            // A value typed in apostrophes is unwrapped and quoted again, never taken as it is.
            if (part.size() >= 2 && part.startsWith(QLatin1Char('\'')) && part.endsWith(QLatin1Char('\'')))
                part = part.mid(1, part.size() - 2);
            // So 'abc' and abc both give 'abc', and an inner apostrophe is doubled instead of
            // ending the text.
            return quoted(type == 18 && !cs ? part.toUpper() : part);
        };
        const auto w1 = write(v1), w2 = write(v2);
        if (!w1 || !w2)
            return {};
        replaceAll(t, QStringLiteral("[V1]"), *w1);
        replaceAll(t, QStringLiteral("[V2]"), *w2);
    }

    // 7. one value
    if (t.contains(QLatin1String("[VAL]"), Qt::CaseInsensitive)) {
        QString v;
        // A number goes in bare and trimmed, so "5" gives "[COL] = 5".
        if (isNumberType(type)) {
            if (!numberOk(value)) {
                failWith(QStringLiteral("\"%1\" is not a number.").arg(value));
                return {};
            }
            v = value.trimmed();
        } else if (type == 4 || type == 5) {
            // Date and time values go into templates that have their own apostrophes, such as
            // deformat('[VAL]', ...). An apostrophe in the value would end that text.
            if (value.contains(QLatin1Char('\''))) {
                failWith(QStringLiteral("\"%1\" is not a date or time.").arg(value));
                return {};
            }
            v = value;
            // A time compared as the picture writes it: typed 9:30 finds 09:30:00.
            if (!USESQL && type == 5 && picture::isTime(readPicture(*col))) {
                auto time = picture::readTime(value, readPicture(*col));
                if (!time)
                    time = QTime::fromString(value.trimmed(), Qt::ISODate);
                if (!time)
                    time = QTime::fromString(value.trimmed(), QStringLiteral("H:mm"));
                if (!time || !time->isValid()) {
                    failWith(QStringLiteral("\"%1\" is not a time.").arg(value));
                    return {};
                }
                v = picture::writeTime(*time, readPicture(*col));
            }
        } else if (t.contains(QLatin1String(" LIKE "), Qt::CaseInsensitive) ||
                   t.contains(QLatin1String("MATCH("), Qt::CaseInsensitive)) {
            v = cs ? value : value.toUpper();
            v.replace(QLatin1Char('\''), QStringLiteral("''")); // inside the template's own quotes
            // A typed % or _ is a letter to look for, not a LIKE wildcard.
            const int at = int(t.indexOf(QLatin1String("[VAL]"), 0, Qt::CaseInsensitive));
            // The apostrophe that closes the template's text after [VAL], where the ESCAPE clause
            // must follow.
            const int close = at < 0 ? -1 : int(t.indexOf(QLatin1Char('\''), at + 5));
            if (t.contains(QLatin1String(" LIKE "), Qt::CaseInsensitive) && close > 0 &&
                (v.contains(QLatin1Char('%')) || v.contains(QLatin1Char('_')) || v.contains(QLatin1Char('\\')))) {
                v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
                v.replace(QLatin1Char('%'), QStringLiteral("\\%"));
                v.replace(QLatin1Char('_'), QStringLiteral("\\_"));
                t.insert(close + 1, QStringLiteral(" ESCAPE '\\'"));
            }
        } else {
            // Comparisons such as "[COL] = [VAL]" have no quotes of their own, so the value is
            // quoted here.
            v = quoted(cs ? value : value.toUpper());
        }
        replaceAll(t, QStringLiteral("[VAL]"), v);
    }

    // 8. the column's picture
    // Without a "DATETIME" marker, which is no part of the picture.
    replaceAll(t, QStringLiteral("[APP_PIC]"), readPicture(*col));
    // "A = 1 OR B = 2" comes back as "(A = 1 OR B = 2)", so joining it with AND keeps its meaning.
    return holdsOr(t) ? QLatin1Char('(') + t + QLatin1Char(')') : t;
}

bool CFILTERBASE::GENERATEFILTER()
{
    // Both are cleared first, so a failure never leaves an older filter in SQLFILTERSTR.
    m_error.clear();
    SQLFILTERSTR.clear();
    if (FILTERQ.empty())
        return failWith(QStringLiteral("There are no conditions."));
    if (!hasDone(FILTERQ.back().CONNECTION)) {
        // In this one case SQLFILTERSTR holds ")" on failure, not an empty text.
        SQLFILTERSTR = QStringLiteral(")");
        return failWith(QStringLiteral("Query is not terminated by 'DONE' or '...) DONE'"));
    }
    // Every group a connector opens is closed by a later one, and none closes what is not open:
    // an unbalanced text would be refused by the database or read as another condition.
    int depth = 0;
    // "..." at the start of a connector ("...) AND") closes a group, and "..." later ("AND (...")
    // opens one. For example, AND (..., AND, ...) DONE sums to 0.
    for (const FilterCondition& c : FILTERQ) {
        const QString connection = clip(c.CONNECTION);
        const qsizetype dots = connection.indexOf(QLatin1String("..."));
        depth += dots < 0 ? 0 : dots == 0 ? -1 : 1;
        if (depth < 0)
            break;
    }
    if (depth != 0)
        return failWith(depth < 0 ? QStringLiteral("A group is closed that was never opened.")
                                  : QStringLiteral("A group is opened and never closed."));
    // For example, A with "AND (...", B with "OR" and C with "...) DONE" build "( A AND ( B OR C
    // ))".
    QString s = QStringLiteral("(");
    for (int i = 0; i < int(FILTERQ.size()); ++i) {
        QString text;
        // When the call does not survive, the builder is gone and nothing more of it is touched.
        if (!CallOut(m_life).survives([&] { text = PARSEANDREPLACE(i); }))
            return false;
        if (text.isEmpty()) {
            // A condition that cannot be written fails the whole filter.
            if (m_error.isEmpty())
                m_error = QStringLiteral("Condition %1 cannot be written.").arg(i + 1);
            // One unwritable condition empties the whole filter, so no partial text is left
            // behind.
            SQLFILTERSTR.clear();
            return false;
        }
        // Trailing blanks are clipped before each join, so parts are always one blank apart.
        s = clip(s) + " " + text;
        const QString c = clip(FILTERQ[size_t(i)].CONNECTION);
        const int dots = int(c.indexOf(QLatin1String("...")));
        // "...) DONE" only closes the group. A bare connector is appended. "...) AND" adds ") AND"
        // and "OR (..." adds "OR (".
        if (c == QLatin1String("...) DONE"))
            s += QStringLiteral(" )");
        else if (c == QLatin1String("DONE"))
            ;
        else if (dots < 0)
            s += " " + c;
        else if (dots == 0)
            s += " " + c.mid(3);
        else
            s += " " + c.left(dots);
    }
    s = clip(s) + ")";
    SQLFILTERSTR = s;
    // Only a GUI application has a clipboard; in a plain core application the copy is skipped.
    if (COPYTOCB && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(s);
    return true;
}

// ---- the list and its queries -------------------------------------------------------------

CFILTERLIST::CFILTERLIST()
{
    ISNEW = true;
}

CFILTERLIST::~CFILTERLIST() = default;

void CFILTERLIST::FILLCONNECTOPE()
{
    // The eight connectors the list offers. "..." marks where a group opens or closes, and the
    // DONE forms end the list.
    CONNECTOPEQ = {"AND", "AND (...", "...) AND", "OR", "OR (...", "...) OR", "DONE", "...) DONE"};
}

void CFILTERLIST::FILLCOLOPE(const std::vector<FilterOperator>& table)
{
    // Tables add to what is there, so INIT clears them before filling.
    for (const auto& o : table) {
        COLOPEQ.push_back(o);
        // The comparison is exact, case included. ONDROP uses "Equal" when no template matched.
        if (o.OPERATOR == QLatin1String("[COL] = [VAL]"))
            DEFAULTOPEONDROP = o.OPERATORUSER;
    }
}

void CFILTERLIST::FILLCOLOPEEX(const std::vector<FilterOperatorEx>& table)
{
    COLOPEEXQ.insert(COLOPEEXQ.end(), table.begin(), table.end());
}

std::vector<FilterOperator> CFILTERLIST::sqlOperators()
{
    // The placeholders are matched without regard to case, so "[Col]" and "[Val]" are filled like
    // "[COL]" and "[VAL]".
    return {{"Equal", "[Col] = [Val]"},
            {"Not Equal", "[Col] <> [Val]"},
            {"Greater Than", "[Col] > [Val]"},
            {"Not Greater Than", "[Col] <= [Val]"},
            {"Less Than", "[Col] < [Val]"},
            {"Not Less Than", "[Col] >= [Val]"},
            {"Greater or Equal", "[Col] >= [Val]"},
            {"Not Greater or Equal", "[Col] < [Val]"},
            {"Less or Equal", "[Col] <= [Val]"},
            {"Not Less or Equal", "[Col] > [Val]"},
            {"Begins With", "[Col] LIKE '[VAL]%'"},
            {"Not Begins With", "[Col] NOT LIKE '[VAL]%'"},
            {"Ends With", "[Col] LIKE '%[VAL]'"},
            {"Not Ends With", "[Col] NOT LIKE '%[VAL]'"},
            {"Contains", "[Col] LIKE '%[VAL]%'"},
            {"Not Contains", "[Col] NOT LIKE '%[VAL]%'"},
            {"Between", "[Col] BETWEEN [V1] AND [V2]"},
            {"Not Between", "[Col] NOT BETWEEN [V1] AND [V2]"},
            {"IN", "[Col] IN ([MV])"},
            {"Not IN", "[COL] NOT IN ([MV])"},
            // An empty text holds nothing as much as a missing value does.
            {"Is Null", "([COL] IS NULL OR [COL] = '')"},
            {"Not Null", "([COL] IS NOT NULL AND [COL] <> '')"}};
}

std::vector<FilterOperator> CFILTERLIST::filterOperators()
{
    // The runtime form of the same twenty-two operators, through the functions MATCH, INRANGE,
    // INLIST and NULL.
    return {{"Equal", "[COL] = [VAL]"},
            {"Not Equal", "[COL] <> [VAL]"},
            {"Greater Than", "[COL] > [VAL]"},
            {"Not Greater Than", "[COL] <= [VAL]"},
            {"Less Than", "[COL] < [VAL]"},
            {"Not Less Than", "[COL] >= [VAL]"},
            {"Greater or Equal", "[COL] >= [VAL]"},
            {"Not Greater or Equal", "[COL] < [VAL]"},
            {"Less or Equal", "[COL] <= [VAL]"},
            {"Not Less or Equal", "[COL] > [VAL]"},
            {"Begins With", "MATCH([COL], '[VAL]*')"},
            {"Not Begins With", "NOT MATCH([COL], '[VAL]*')"},
            {"Ends With", "MATCH([COL], '*[VAL]')"},
            {"Not Ends With", "NOT MATCH([COL], '*[VAL]')"},
            {"Contains", "MATCH([COL], '*[VAL]*')"},
            {"Not Contains", "NOT MATCH([COL], '*[VAL]*')"},
            {"Between", "INRANGE([COL], [V1], [V2])"},
            {"Not Between", "NOT INRANGE([COL], [V1], [V2])"},
            {"IN", "INLIST([COL], [MV]) <> 0"},
            {"Not IN", "NOT (INLIST([COL], [MV]) <> 0)"},
            {"Is Null", "NULL([COL]) = 1"},
            {"Not Null", "NULL([COL]) = 0"}};
}

namespace {

// The ten comparisons in the order the tables list them.
const std::pair<const char*, const char*> kComparisons[] = {
    {"Greater Than", ">"}, {"Not Greater Than", "<="}, {"Greater or Equal", ">="}, {"Not Greater or Equal", "<"},
    {"Less Than", "<"},    {"Not Less Than", ">="},    {"Less or Equal", "<="},    {"Not Less or Equal", ">"}};

} // namespace

// For types 4 and 5 the column is turned into text: strftime for SQLite, CONVERT otherwise. Each
// value carries a PIC directive, @d10 or @t04, that PARSEANDREPLACE resolves.
std::vector<FilterOperatorEx> CFILTERLIST::sqlOperatorsEx(bool sqlite)
{
    std::vector<FilterOperatorEx> out;
    for (const int type : {4, 5}) {
        const QString d = sqlite ? (type == 4 ? QStringLiteral("strftime('%Y/%m/%d', [COL])")
                                              : QStringLiteral("strftime('%H:%M:%S', [COL])"))
                                 : (type == 4 ? QStringLiteral("CONVERT(char(15), [COL], 111)")
                                              : QStringLiteral("CONVERT(char(15), [COL], 108)"));
        const QString pic = type == 4 ? QStringLiteral("@d10") : QStringLiteral("@t04");
        // For example, type 4 Equal becomes "strftime('%Y/%m/%d', [COL]) = '[PIC, @d10][VAL]'"
        // when sqlite is set.
        const QString v = "'[PIC, " + pic + "][VAL]'";
        const QString v1 = "'[PIC, " + pic + "][V1]'", v2 = "'[PIC, " + pic + "][V2]'";
        out.push_back({type, "Equal", d + " = " + v});
        out.push_back({type, "Not Equal", d + " <> " + v});
        out.push_back({type, "Between", d + " BETWEEN " + v1 + " AND " + v2});
        out.push_back({type, "Not Between", d + " NOT BETWEEN " + v1 + " AND " + v2});
        for (const auto& [name, sign] : kComparisons)
            out.push_back({type, name, d + " " + sign + " " + v});
        out.push_back({type, "IN", d + " IN ([MV])"});
        out.push_back({type, "Not IN", d + " NOT IN ([MV])"});
    }
    return out;
}

std::vector<FilterOperatorEx> CFILTERLIST::filterOperatorsEx()
{
    // Dates compare the column with deformat of the typed text, and times compare the formatted
    // column with the text. [APP_PIC] becomes the column's picture.
    const std::pair<const char*, const char*> ten[] = {
        {"Equal", "="},         {"Not Equal", "<>"},        {"Greater Than", ">"},  {"Not Greater Than", "<="},
        {"Less Than", "<"},     {"Not Less Than", ">="},    {"Greater or Equal", ">="},
        {"Not Greater or Equal", "<"}, {"Less or Equal", "<="}, {"Not less or Equal", ">"}};
    std::vector<FilterOperatorEx> out;
    for (const int type : {4, 5}) {
        for (const auto& [name, sign] : ten)
            out.push_back({type, name,
                           type == 4 ? QStringLiteral("[COL] %1 deformat('[VAL]', [APP_PIC])").arg(sign)
                                     : QStringLiteral("format([COL], [APP_PIC]) %1 '[VAL]'").arg(sign)});
        // [V1] and [V2] are quoted by step 6 of PARSEANDREPLACE before deformat reads them.
        out.push_back({type, "Between", "inrange([COL], deformat([V1], [APP_PIC]), deformat([V2], [APP_PIC]))"});
        out.push_back({type, "Not Between", "not inrange([COL], deformat([V1], [APP_PIC]), deformat([V2], [APP_PIC]))"});
        out.push_back({type, "IN", "INLIST(left(format([COL], [APP_PIC])), [MV]) <> 0"});
        out.push_back({type, "Not IN", "NOT (INLIST(left(format([COL], [APP_PIC])), [MV]) <> 0)"});
    }
    // Type 18 Between is written as two comparisons. With its OR, Not Between is bracketed by
    // holdsOr.
    out.push_back({18, "Between", "[COL] >= [V1] AND [COL] <= [V2]"});
    out.push_back({18, "Not Between", "[COL] < [V1] OR [COL] > [V2]"});
    return out;
}

void CFILTERLIST::INIT()
{
    // Clears every table first, so INIT can be called again after USESQL or SQLITEDATES changes.
    CONNECTOPEQ.clear();
    COLOPEQ.clear();
    COLOPEEXQ.clear();
    DEFAULTOPEONDROP.clear();
    FILLCONNECTOPE();
    if (USESQL) {
        FILLCOLOPE(sqlOperators());
        FILLCOLOPEEX(sqlOperatorsEx(SQLITEDATES));
    } else {
        FILLCOLOPE(filterOperators());
        FILLCOLOPEEX(filterOperatorsEx());
    }
    // ONDROP strips these markers from a dropped text.
    ASCINDICATOR = QStringLiteral("[+]");
    DESCINDICATOR = QStringLiteral("[-]");
}

bool CFILTERLIST::INITINI(const QString& file)
{
    // Only opens the file object and returns true. Whether the file can be written shows at the
    // first update.
    m_ini = std::make_unique<vrt::IniFile>(file);
    return true;
}

QString CFILTERLIST::GETFILTER()
{
    // An empty text whenever the filter cannot be generated; m_error then says why.
    return CallOut(m_life).answerOr(false, [&] { return GENERATEFILTER(); }) ? SQLFILTERSTR : QString();
}

void CFILTERLIST::ADDCOL(const QString& name, const QString& sqlName, int dataType, const QString& picture,
                         bool caseSensitive)
{
    // COLFILTERQ holds what the filter needs, and COLQ only the names for the window.
    COLFILTERQ.push_back({name, sqlName, dataType, picture, caseSensitive});
    COLQ << name;
}

void CFILTERLIST::RESET()
{
    // The saved-query name is forgotten too, so the next save asks for one.
    CFILTERBASE::RESET();
    CURRENTQUERY.clear();
    m_freshName = false;
}

int CFILTERLIST::insertCondition()
{
    // The old last condition's DONE becomes AND, and a closing "...) DONE" keeps its closing as
    // "...) AND", so the list stays terminated only at its new end.
    if (!FILTERQ.empty()) {
        QString& last = FILTERQ.back().CONNECTION;
        if (last == QLatin1String("DONE"))
            last = QStringLiteral("AND");
        else if (last == QLatin1String("...) DONE"))
            last = QStringLiteral("...) AND");
    }
    // The new condition is empty and ends the list with DONE. Its index is returned.
    FILTERQ.push_back({{}, {}, {}, QStringLiteral("DONE")});
    SAVED = false;
    return int(FILTERQ.size()) - 1;
}

void CFILTERLIST::endWithDone()
{
    // A list already ending in a DONE form, or an empty one, is left alone.
    if (FILTERQ.empty() || hasDone(FILTERQ.back().CONNECTION))
        return;
    QString& last = FILTERQ.back().CONNECTION;
    // For example, "...) OR" becomes "...) DONE", and "AND (..." becomes "DONE" because it holds
    // no closing parenthesis.
    last = last.contains(QLatin1Char(')')) ? QStringLiteral("...) DONE") : QStringLiteral("DONE");
}

void CFILTERLIST::cancelInsert()
{
    // Drops the last condition and makes the new last one end the list again.
    if (!FILTERQ.empty())
        FILTERQ.pop_back();
    endWithDone();
}

bool CFILTERLIST::changed(int index)
{
    // Any change marks the query unsaved, even for an index out of range.
    SAVED = false;
    if (index < 0 || index >= int(FILTERQ.size()))
        return false;
    const bool done = hasDone(FILTERQ[size_t(index)].CONNECTION);
    // True only when the last condition's connector no longer holds DONE, meaning the list needs a
    // further condition to end.
    if (index == int(FILTERQ.size()) - 1)
        return !done;
    // A DONE connector set on a middle condition ends the list there, and every condition after it
    // is dropped.
    if (done)
        FILTERQ.erase(FILTERQ.begin() + index + 1, FILTERQ.end());
    return false;
}

void CFILTERLIST::deleteCondition(int index)
{
    if (index < 0 || index >= int(FILTERQ.size()))
        return;
    // Copied before the erase, because the reference would not survive it.
    const QString connection = FILTERQ[size_t(index)].CONNECTION;
    FILTERQ.erase(FILTERQ.begin() + index);
    // For example, deleting B from "A AND, B DONE" leaves A with DONE. A deleted middle
    // condition's connector simply goes.
    if (hasDone(connection) && !FILTERQ.empty())
        FILTERQ.back().CONNECTION = connection;
    SAVED = false;
}

bool CFILTERLIST::ONDROP(const QString& dropped)
{
    QString text = dropped;
    if (text.trimmed().isEmpty())
        return false;
    // Only the first marker of each kind is removed.
    const int asc = int(text.indexOf(ASCINDICATOR));
    if (asc >= 0)
        text.remove(asc, ASCINDICATOR.size());
    const int desc = int(text.indexOf(DESCINDICATOR));
    if (desc >= 0)
        text.remove(desc, DESCINDICATOR.size());
    // The text before the first ';' names the column and the rest is the value. Without ';' the
    // value is empty.
    const int semi = int(text.indexOf(QLatin1Char(';')));
    const QString name = (semi < 0 ? text : text.left(semi)).trimmed();
    QString value = semi < 0 ? QString() : text.mid(semi + 1);
    const FilterColumn* col = column(name);
    if (!col)
        return false; // looked up first: an unknown column leaves the list as it was
    // The dropped date is rewritten in the column's date picture when it can be read. Otherwise
    // the value stays as dropped.
    if (col->COLDATATYPE == 4) {
        std::optional<QDate> d;
        if (USESQL) {
            d = picture::readDate(value, QStringLiteral("@d17"));
        } else {
            bool number = false;
            // Outside SQL a whole number is a day number for vrt::dateFromDay; any other text is
            // read as an ISO date.
            const int day = value.trimmed().toInt(&number);
            d = number ? vrt::dateFromDay(day) : QDate::fromString(value.trimmed(), Qt::ISODate);
        }
        if (d && d->isValid() && picture::isDate(readPicture(*col)))
            value = picture::writeDate(*d, readPicture(*col));
    } else if (col->COLDATATYPE == 5) {
        std::optional<QTime> t;
        if (USESQL) {
            // A time is read with @t4 in SQL mode, and otherwise as a time number for
            // vrt::qtimeFromTime or as ISO text.
            t = picture::readTime(value, QStringLiteral("@t4"));
        } else {
            bool number = false;
            const int time = value.trimmed().toInt(&number);
            t = number ? vrt::qtimeFromTime(time) : QTime::fromString(value.trimmed(), Qt::ISODate);
        }
        if (t && t->isValid() && picture::isTime(col->COLPICTURE))
            value = picture::writeTime(*t, col->COLPICTURE);
    }
    // Chains the earlier end into AND as insertCondition does, so the dropped condition becomes
    // the new end.
    if (!FILTERQ.empty()) {
        QString& last = FILTERQ.back().CONNECTION;
        if (last == QLatin1String("DONE"))
            last = QStringLiteral("AND");
        else if (last == QLatin1String("...) DONE"))
            last = QStringLiteral("...) AND");
    }
    // Uses the operator whose template is "[COL] = [VAL]", or "Equal" when none was found.
    FILTERQ.push_back({col->COLNAME, DEFAULTOPEONDROP.isEmpty() ? QStringLiteral("Equal") : DEFAULTOPEONDROP, value,
                       QStringLiteral("DONE")});
    SAVED = false;
    return true;
}

// ---- saved queries ------------------------------------------------------------------------

QString CFILTERLIST::listSection() const
{
    // For example, APPNAME "App" and PROCNAME "Browse" give "App_Browse_QUERIES". A query named
    // "Open" lives in "App_Browse_Open".
    return clip(APPNAME) + "_" + clip(PROCNAME) + "_QUERIES";
}

QString CFILTERLIST::querySection(const QString& name) const
{
    return clip(APPNAME) + "_" + clip(PROCNAME) + "_" + clip(name);
}

CFILTERLIST::Numbered CFILTERLIST::numbered(const QString& section) const
{
    // Without an ini file there are no rows.
    return m_ini ? numbered(m_ini->entries(section)) : Numbered{};
}

CFILTERLIST::Numbered CFILTERLIST::numbered(const std::vector<std::pair<QString, QString>>& entries)
{
    Numbered out;
    // Slot numbers start at 1 with no leading zero and have at most 18 digits, so they fit a long
    // long.
    static const QRegularExpression entry(QStringLiteral("^ENTRY_([1-9]\\d{0,17})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const auto& [key, value] : entries) {
        if (key.compare(QLatin1String("ENTRIES"), Qt::CaseInsensitive) == 0) {
            // Only leading digits count: "3 rows" declares 3, and text without digits declares 0.
            static const QRegularExpression lead(QStringLiteral("^\\s*\\+?(\\d{1,18})"));
            const auto m = lead.match(value);
            out.declared = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        } else if (const auto m = entry.match(key); m.hasMatch()) {
            // A slot given twice keeps the later value.
            out.rows[m.captured(1).toLongLong()] = value;
        }
    }
    // Only rows the count declares count; the count cannot make a reader walk past the rows.
    out.rows.erase(out.rows.upper_bound(out.declared), out.rows.end());
    return out;
}

QStringList CFILTERLIST::queryNames() const
{
    // In slot order. Slots emptied by a delete are left out.
    QStringList names;
    for (const auto& [slot, name] : numbered(listSection()).rows)
        if (!name.trimmed().isEmpty())
            names << name;
    return names;
}

bool CFILTERLIST::isListSection(const QString& name) const
{
    // "QUERIES" in any case, or a name making the same section, reads as the list itself.
    return querySection(name).compare(listSection(), Qt::CaseInsensitive) == 0;
}

// A name is its section's name in the file, and a value in the list that reads back trimmed
// and without enclosing quotes: what would read back as another name, or name another
// section, is refused. Sections match whatever their case, so "queries" is the list's too;
// and another procedure's list is a section ending the same way.
QString CFILTERLIST::nameFault(const QString& n)
{
    if (n.isEmpty())
        return QStringLiteral("The query needs a name.");
    // The length limit applies to the name as given. refuseName passes it trimmed.
    if (n.size() > 50)
        return QStringLiteral("A query name has at most 50 characters.");
    static const QRegularExpression bad(QStringLiteral("[\\[\\]=;\"\\p{Cc}\\x{2028}\\x{2029}]"));
    if (bad.match(n).hasMatch())
        return QStringLiteral("A query name cannot contain [ ] = ; \" or line breaks.");
    // Names such as "queries" or "Old_queries" would make a section read as some procedure's list.
    if (n.compare(QLatin1String("QUERIES"), Qt::CaseInsensitive) == 0 ||
        n.endsWith(QLatin1String("_QUERIES"), Qt::CaseInsensitive))
        return QStringLiteral("A query name cannot end in \"queries\": the list of saved queries is kept under it.");
    return {};
}

QString CFILTERLIST::refuseName(const QString& name) const
{
    // Used as the name window's check while typing and again after the window closes. A duplicate
    // is found without regard to case.
    const QString n = name.trimmed();
    if (const QString fault = nameFault(n); !fault.isEmpty())
        return fault;
    for (const QString& existing : queryNames())
        if (existing.compare(n, Qt::CaseInsensitive) == 0)
            return QStringLiteral("This Query name already exists!");
    return {};
}

QString CFILTERLIST::ASKQUERYNAME()
{
    QString name;
    bool named = false;
    // The window runs the program's code, which may end this builder.
    if (m_windows && !CallOut(m_life).survives([&] {
            // The window calls refuseName on each name tried. named is true only when a name was
            // taken.
            named = m_windows->nameWindow(name, [this](const QString& n) { return refuseName(n); });
        }))
        return {};
    // Checked again after the window: a refused or cancelled name leaves CURRENTQUERY empty.
    if (!named || !refuseName(name).isEmpty())
        name.clear();
    CURRENTQUERY = name.trimmed();
    // A fresh name must not already be listed, and store refuses it if another window listed it
    // meanwhile.
    m_freshName = !CURRENTQUERY.isEmpty();
    return CURRENTQUERY;
}

QString CFILTERLIST::packRow(const FilterCondition& c)
{
    QStringList fields;
    for (QString f : {c.COLUMN, c.OPERATOR, c.VALUE, c.CONNECTION}) {
        // Backslashes are escaped first, so the escapes added after them are not doubled.
        f.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        f.replace(QLatin1Char('|'), QStringLiteral("\\|"));
        f.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        f.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        fields << f;
    }
    // For example, the value "a|b" is written as "a\|b" between the separators.
    return fields.join(QLatin1Char('|'));
}

bool CFILTERLIST::unpackRow(const QString& row, FilterCondition& c)
{
    QStringList fields{QString()};
    for (int i = 0; i < row.size(); ++i) {
        const QChar ch = row.at(i);
        // A backslash takes the next character as it is, except n and r. A lone backslash at the
        // very end stays a backslash.
        if (ch == QLatin1Char('\\') && i + 1 < row.size()) {
            const QChar next = row.at(++i);
            fields.back() += next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('r') ? QChar('\r') : next;
        } else if (ch == QLatin1Char('|')) {
            fields << QString();
        } else {
            fields.back() += ch;
        }
    }
    // A row with more or fewer than four fields is unreadable, and LOAD lists it as left out.
    if (fields.size() != 4)
        return false;
    c = {fields[0], fields[1], fields[2], fields[3]};
    return true;
}

void CFILTERLIST::SAVE()
{
    // Saving an empty list only forgets the query's name.
    if (FILTERQ.empty()) {
        CURRENTQUERY.clear();
        return;
    }
    // An unterminated list is not saved; the window is told why.
    if (!hasDone(FILTERQ.back().CONNECTION)) {
        if (m_windows)
            CallOut(m_life).survives([&] {
                m_windows->inform(QStringLiteral("Query is not terminated by 'DONE' or '...) DONE'"), QStringLiteral("Error!"));
            });
        return;
    }
    if (!m_ini)
        return;
    // Asking the name and telling a fault run the program's code, which may end this builder.
    QString name = CURRENTQUERY;
    // Without a name and none given in the window, nothing is saved.
    if (name.isEmpty() && (!CallOut(m_life).survives([&] { name = ASKQUERYNAME(); }) || name.isEmpty()))
        return;
    // A new name not kept is asked again at the next save.
    bool stored = false;
    // A save refused for a name asked just now clears that name. A known name stays for the next
    // try.
    if (CallOut(m_life).survives([&] { stored = store(); }) && !stored && m_freshName)
        CURRENTQUERY.clear();
}

bool CFILTERLIST::store()
{
    using Entry = vrt::IniFile::Entry;
    // Taken once, before the write, so the lambda below writes under the name this save began
    // with.
    const QString name = CURRENTQUERY, list = listSection(), q = querySection(name);
    QString why;
    // Decided from the file as it is under the write's lock, in the same write: a query saved
    // meanwhile by another window keeps its slot in the list and its section. A name is kept
    // apart from every section the file holds for something else.
    const bool ok = m_ini->update([&](const vrt::IniFile::Reading& file) -> std::optional<std::vector<Entry>> {
        // Checked again inside the write, because CURRENTQUERY may have come from a file or a call
        // with no window.
        why = nameFault(name);
        const Numbered listed = numbered(file.entries(list));
        const bool known = std::any_of(listed.rows.begin(), listed.rows.end(), [&](const auto& row) {
            return row.second.compare(name, Qt::CaseInsensitive) == 0;
        });
        const auto held = file.entries(q);
        // A fresh name found in the list was saved meanwhile, perhaps by another window, and is
        // not overwritten.
        if (why.isEmpty() && known && m_freshName)
            why = QStringLiteral("This Query name already exists!");
        // A name not listed may still match a section in use; one with any non-empty entry belongs
        // to something else.
        if (why.isEmpty() && !known &&
            std::any_of(held.begin(), held.end(), [](const auto& entry) { return !entry.second.isEmpty(); }))
            why = QStringLiteral("The name \"%1\" is taken by another part of the query file.").arg(name);
        if (!why.isEmpty())
            return std::nullopt;
        std::vector<Entry> rows;
        if (!known) {
            // A new slot after the slots really there, whatever count the list declares.
            const long long c = (listed.rows.empty() ? 0 : listed.rows.rbegin()->first) + 1;
            rows.push_back({list, QStringLiteral("ENTRY_%1").arg(c), name});
            rows.push_back({list, QStringLiteral("ENTRIES"), QString::number(c)});
        }
        // Conditions are written as ENTRY_1 to ENTRY_n in list order, one packed row each.
        for (size_t i = 0; i < FILTERQ.size(); ++i)
            rows.push_back({q, QStringLiteral("ENTRY_%1").arg(i + 1), packRow(FILTERQ[i])});
        // Rows of an earlier, longer save are written empty, so only the new count's rows stay.
        for (const auto& [i, row] : numbered(held).rows)
            if (i > static_cast<long long>(FILTERQ.size()))
                rows.push_back({q, QStringLiteral("ENTRY_%1").arg(i), QString()});
        rows.push_back({q, QStringLiteral("ENTRIES"), QString::number(FILTERQ.size())});
        return rows;
    });
    // The message is the name fault when there is one, else the file's own error.
    if (!ok && m_windows
        && !CallOut(m_life).survives([&] { m_windows->inform(why.isEmpty() ? m_ini->errorString() : why, QStringLiteral("Error!")); }))
        return false;
    // Once stored, the name is known, so the next save of it rewrites the query instead of
    // refusing it.
    if (ok)
        m_freshName = false;
    SAVED = ok;
    return ok;
}

void CFILTERLIST::SAVEAS()
{
    if (FILTERQ.empty())
        return;
    // Restored when no new name is taken or it is not stored, so SAVEAS never loses the current
    // query's name.
    const QString kept = CURRENTQUERY;
    QString name;
    bool stored = false;
    // store runs only when a name was given; an empty name leaves the file as it is.
    if (!CallOut(m_life).survives([&] { name = ASKQUERYNAME(); })
        || (!name.isEmpty() && !CallOut(m_life).survives([&] { stored = store(); })))
        return; // the program's code ended this builder
    if (name.isEmpty() || !stored) {
        CURRENTQUERY = kept;
        m_freshName = false;
    }
}

bool CFILTERLIST::deleteQuery(const QString& name)
{
    if (!m_ini)
        return false;
    // Without a window there is no one to ask, and the delete goes ahead.
    bool sure = true;
    if (m_windows && (!CallOut(m_life).survives([&] {
            sure = m_windows->confirm(QStringLiteral("Ok to delete this query?"), QStringLiteral("Please confirm!"));
        }) || !sure))
        return false;
    // One write, as a save: a delete the disk has no room for leaves the query listed and whole.
    // A name that reads as the list itself (a file written before such names were refused)
    // leaves the list, never the list's rows.
    const QString list = listSection(), q = querySection(name);
    // Built from the file as read under the write, like store, so slots saved meanwhile are found
    // too.
    const bool ok = m_ini->update([&](const vrt::IniFile::Reading& file) {
        std::vector<vrt::IniFile::Entry> rows;
        // Every slot holding exactly this name, case included, is emptied; the ENTRIES count
        // stays.
        for (const auto& [slot, listed] : numbered(file.entries(list)).rows)
            if (listed == name)
                rows.push_back({list, QStringLiteral("ENTRY_%1").arg(slot), QString()});
        // For a query section, each numbered row and its count are emptied.
        if (!isListSection(name)) {
            for (const auto& [i, row] : numbered(file.entries(q)).rows)
                rows.push_back({q, QStringLiteral("ENTRY_%1").arg(i), QString()});
            rows.push_back({q, QStringLiteral("ENTRIES"), QString()});
        }
        return std::optional(rows);
    });
    if (!ok && m_windows)
        CallOut(m_life).survives([&] { m_windows->inform(m_ini->errorString(), QStringLiteral("Error!")); });
    return ok;
}

int CFILTERLIST::LOAD()
{
    // Nothing is offered without saved queries or without a window, and 0 comes back.
    QStringList names = queryNames();
    if (names.isEmpty() || !m_windows)
        return 0;
    QString chosen;
    if (!CallOut(m_life).survives([&] {
            chosen = m_windows->listWindow(names, [this](const QString& name) { return deleteQuery(name); });
        }) || chosen.isEmpty())
        return 0;
    // A name matching the list's own section would read the list's rows as conditions, so it is
    // refused.
    if (isListSection(chosen)) {
        if (m_windows)
            CallOut(m_life).survives([&] {
                m_windows->inform(QStringLiteral("The query \"%1\" cannot be read: its name is the list's own. Delete it and "
                                                 "save its conditions under another name.")
                                      .arg(chosen),
                                  QStringLiteral("Error!"));
            });
        return 0;
    }
    // The old conditions are cleared before reading, so the list holds only what the chosen query
    // gives.
    FILTERQ.clear();
    const Numbered q = numbered(querySection(chosen));
    QStringList unread;
    // Slots not present between read rows are recorded as single numbers or ranges such as "3-4".
    long long next = 1;
    for (const auto& [i, row] : q.rows) {
        if (i > next)
            unread << (i - 1 == next ? QString::number(next) : QStringLiteral("%1-%2").arg(next).arg(i - 1));
        next = i + 1;
        FilterCondition c;
        if (unpackRow(row, c))
            FILTERQ.push_back(c);
        else
            unread << QString::number(i);
    }
    // Declared slots after the last row read count as left out too.
    if (next <= q.declared)
        unread << (q.declared == next ? QString::number(next) : QStringLiteral("%1-%2").arg(next).arg(q.declared));
    CURRENTQUERY = chosen;
    m_freshName = false;
    // A query read only in part is not the query saved: the list says it is changed.
    SAVED = unread.isEmpty();
    if (!unread.isEmpty() && m_windows)
        CallOut(m_life).survives([&] {
            m_windows->inform(QStringLiteral("Conditions %1 of the query \"%2\" could not be read and are left out.")
                                  .arg(unread.join(QStringLiteral(", ")), chosen),
                              QStringLiteral("Error!"));
        });
    // The result is 0 on every path; what was read shows in FILTERQ, CURRENTQUERY and SAVED.
    return 0;
}

} // namespace ext
