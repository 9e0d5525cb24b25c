/*
 * Keeps a query by example: the searchable fields, sorted by file and name, each with its own list
 * of criteria, and turns them into one filter for the view added last. INIT clears fields and
 * views, so ADDVIEW and ADDFIELD follow it. Criteria go to the current field, which ADDFIELD,
 * SETFIELD, NEXTFIELD or the windows choose; their values are clipped, checked against
 * VALUE_CAPACITY and given a display text first. FORMATFILTER runs the SUMMARIZECRITERIA hook,
 * builds each field's part and joins the parts, and APPLYFILTER hands the result to the view.
 * Every call into code the program may override or handle runs through CallOut(m_life).survives,
 * and a method touches nothing of the search once that reports the search gone.
 */
#include "extensions/QbeSearch.h"

#include "runtime/Browse.h"

#include "extensions/QbeGlobal.h"
#include "runtime/CallOut.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"
#include "runtime/Paths.h"
#include "runtime/Pictures.h"
#include "runtime/Text.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace DTRV {

// Resets the search for a new use. Views and fields are emptied and FIELDINDEX becomes 0, so
// NEXTFIELD answers 5 until RESETFIELD is called. SOURCE is cut to 50 characters, INTERFACE to its
// first one, and the wizard starts at page 1. The defaults given here are what defaultMatch hands
// out for each field type.
void SEARCHCLASS::INIT(GLOBALCLASS& global, const QString& source, const QString& interfaceCode, int defString,
                       int defNumber, int defPicture, int defDate, int defOption, int defCheck, int defText)
{
    GLOBAL = &global;
    SOURCE = source.left(50);
    INTERFACE = interfaceCode.left(1);
    DEFAULTMATCH_STRING = defString;
    DEFAULTMATCH_NUMBER = defNumber;
    DEFAULTMATCH_PICTURE = defPicture;
    DEFAULTMATCH_DATE = defDate;
    DEFAULTMATCH_OPTION = defOption;
    DEFAULTMATCH_CHECK = defCheck;
    DEFAULTMATCH_TEXT = defText;
    m_views.clear();
    m_fields.clear();
    m_current = -1;
    FIELDINDEX = 0;
    WIZARDPAGE = 1;
    LASTSORTCHAR = QStringLiteral("~");
    // The settings file comes from the working folder as it is at INIT; a later change of folder
    // does not move it.
    SETTINGSFILE = vrt::joinPath(QDir::currentPath(), QStringLiteral("Standard.ini"));
}

// Fields and views are forgotten only after the close, and only when the search survived it;
// otherwise its members went with it.
void SEARCHCLASS::KILL()
{
    // The view is the program's: closing it may end this search.
    if (!CallOut(m_life).survives([&] { CLOSEVIEW(); }))
        return;
    m_fields.clear();
    m_views.clear();
    m_current = -1;
}

void QbeBrowseFilter::setFilter(const QString& filter)
{
    m_browse.setFilter(filter);
}

// Returns the view's 1-based number, which every field added afterwards takes as its VIEWID: after
// the second ADDVIEW it is 2. Only the last view added receives filters, resets and closes.
int SEARCHCLASS::ADDVIEW(QbeView& view)
{
    m_views.push_back(&view);
    return int(m_views.size());
}

// Each text is trimmed and cut to its width: 49 for file, prefix and name, 80 for the display, 29
// for the picture, 79 for the prompt. The field belongs to the last view added so far. A picture
// such as "@n10B" becomes "@n10 ".
void SEARCHCLASS::ADDFIELD(const QString& file, const QString& prefix, const QString& name, const QString& display,
                           int type, const QString& picture, const QString& prompt, bool useMatch)
{
    Field f;
    f.FILE = file.trimmed().left(49);
    f.PREFIX = prefix.trimmed().left(49);
    f.NAME = name.trimmed().left(49);
    f.DISPLAY = display.trimmed().left(80);
    f.TYPE = type;
    f.PICTURE = picture.trimmed().left(29);
    f.PROMPT = prompt.trimmed().left(79);
    f.USEMATCH = useMatch;
    f.VIEWID = int(m_views.size());
    // Zero values stay visible in criteria: a picture blank when zero loses its "B".
    if (type != FIELD_CHECK && f.PICTURE.size() > 2 && f.PICTURE.endsWith(QLatin1Char('B'), Qt::CaseInsensitive))
        f.PICTURE[f.PICTURE.size() - 1] = QLatin1Char(' ');
    // upper_bound keeps m_fields sorted by file, then name, and puts a duplicate after its equals.
    // The new field becomes current, so criteria added next go to it. Indices taken before this
    // insert may now point to another field.
    const auto at = std::upper_bound(m_fields.begin(), m_fields.end(), f, [](const Field& a, const Field& b) {
        return std::tie(a.FILE, a.NAME) < std::tie(b.FILE, b.NAME);
    });
    m_current = int(at - m_fields.begin());
    m_fields.insert(at, std::move(f));
}

// Compares the trimmed arguments with the stored texts, which are already trimmed and cut, case
// counting; the first match becomes current. Without a match the current field stays as it was.
int SEARCHCLASS::SETFIELD(const QString& file, const QString& name)
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].FILE == file.trimmed() && m_fields[i].NAME == name.trimmed()) {
            m_current = int(i);
            return 0;
        }
    return 5;
}

// FIELDINDEX is a 1-based cursor. After RESETFIELD, with two fields, the first two calls make
// field 0 and then field 1 current and answer 0. The third finds 3 beyond the count, sets the
// cursor to 0 and answers 5, as does every call until the next RESETFIELD.
int SEARCHCLASS::NEXTFIELD()
{
    if (FIELDINDEX <= 0 || FIELDINDEX > int(m_fields.size())) {
        FIELDINDEX = 0;
        return 5;
    }
    m_current = FIELDINDEX - 1;
    ++FIELDINDEX;
    return 0;
}

// nullptr when no field is current, as after INIT with no fields, or after setCurrentFieldIndex
// was given an index outside the list.
SEARCHCLASS::Field* SEARCHCLASS::currentField()
{
    return m_current >= 0 && m_current < int(m_fields.size()) ? &m_fields[size_t(m_current)] : nullptr;
}

// FIELD_OTHER and any unknown type share the number default.
int SEARCHCLASS::defaultMatch(int fieldType) const
{
    switch (fieldType) {
    case FIELD_STRING: return DEFAULTMATCH_STRING;
    case FIELD_NUMBER:
    case FIELD_OTHER: return DEFAULTMATCH_NUMBER;
    case FIELD_PICTURE: return DEFAULTMATCH_PICTURE;
    case FIELD_DATE: return DEFAULTMATCH_DATE;
    case FIELD_TEXT: return DEFAULTMATCH_TEXT;
    case FIELD_CHECK: return DEFAULTMATCH_CHECK;
    case FIELD_OPTION: return DEFAULTMATCH_OPTION;
    default: return DEFAULTMATCH_NUMBER;
    }
}

// Turns a stored value into its shown form. A date is stored as a day number, and one that gives
// no valid date shows as empty text.
QString SEARCHCLASS::formatValue(const Field& field, const QString& value)
{
    const QString v = value.trimmed();
    if (field.TYPE == FIELD_DATE) {
        const QDate d = vrt::dateFromDay(v.toInt());
        if (!d.isValid())
            return QString();
        return vrt::picture::isDate(field.PICTURE) ? vrt::picture::writeDate(d, field.PICTURE) : d.toString(QStringLiteral("dd.MM.yyyy"));
    }
    // A number as the field's picture writes it: its places, its decimal sign ("@n10`2") and
    // its thousands, every digit of it (the filter searches the value exactly).
    if (vrt::picture::numberDecimals(field.PICTURE))
        return vrt::picture::writeNumber(v, field.PICTURE).value_or(v);
    // A time is stored as an integer; text that does not parse, or that gives no valid time, is
    // shown as it is.
    if (vrt::picture::isTime(field.PICTURE)) {
        bool ok = false;
        const int t = v.toInt(&ok);
        const QTime time = ok ? vrt::qtimeFromTime(t) : QTime();
        return time.isValid() ? vrt::picture::writeTime(time, field.PICTURE) : v;
    }
    // Any other value only loses its surrounding blanks.
    return v;
}

// Other types keep the value untrimmed, and the entry shows it that way.
QString SEARCHCLASS::entryText(const Field& field, const QString& value)
{
    return field.TYPE == FIELD_DATE || isNumberType(field.TYPE) ? formatValue(field, value) : value;
}

// For numbers the picture's form is tried first, then a plain decimal such as "-12.5". A time
// picture is tried before both, and text it cannot read falls through to them.
std::optional<QString> SEARCHCLASS::readEntry(const Field& field, const QString& text)
{
    const QString t = text.trimmed();
    // Empty text is an empty value, not a refusal. A field that is neither a date nor a number
    // takes the trimmed text as it is.
    if (t.isEmpty() || (field.TYPE != FIELD_DATE && !isNumberType(field.TYPE)))
        return t;
    if (field.TYPE == FIELD_DATE) {
        std::optional<QDate> d = vrt::picture::readDate(t, field.PICTURE);
        if (!d) {
            const QDate plain = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
            if (plain.isValid())
                d = plain;
        }
        // The date comes back as its day number in text, the form formatValue reads.
        return d ? std::optional<QString>(QString::number(vrt::dayFromDate(*d))) : std::nullopt;
    }
    if (vrt::picture::isTime(field.PICTURE))
        if (const auto time = vrt::picture::readTime(t, field.PICTURE))
            return QString::number(vrt::timeFromQTime(*time));
    static const QRegularExpression plain(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    std::optional<QString> n = vrt::picture::readNumber(t, field.PICTURE);
    if (!n && plain.match(t).hasMatch())
        n = t;
    // Places the picture does not show would be lost the next time the entry is read back
    // from what it shows: a number with more of them is refused, not silently another.
    if (const auto places = vrt::picture::numberDecimals(field.PICTURE); n && places) {
        static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
        const qsizetype point = n->indexOf(QLatin1Char('.'));
        // With two places, "3.140" leaves "0" after the shown places and is kept, while "3.145"
        // leaves "5" and is refused. A value without a point always passes.
        if (point >= 0 && n->mid(point + 1 + *places).contains(nonZero))
            return std::nullopt;
    }
    return n;
}

// Uses the translated words for blank, true and false; without a GLOBAL it shows the raw keys or
// "[blank]". String-type values are shown trimmed and other types through formatValue. A range
// reads as "low ... high".
QString SEARCHCLASS::describe(const Field& field, const QbeCriterion& c) const
{
    if (c.type == MATCHTYPE_IGNOREFIELD)
        return {};
    const QString blank = GLOBAL ? GLOBAL->TRANSLATE(QStringLiteral("DTRV::BlankString")) : QStringLiteral("[blank]");
    const bool plain = isStringType(field.TYPE);
    auto side = [&](const QString& v) {
        if (plain)
            return v.trimmed().isEmpty() ? blank : v.trimmed();
        return formatValue(field, v);
    };
    if (c.type == MATCHTYPE_INSIDERANGE || c.type == MATCHTYPE_OUTSIDERANGE)
        return side(c.value) + QStringLiteral(" ... ") + side(c.limit);
    // A check field is true when the first 15 characters of its value equal those of the picture's
    // text before "|", or, without a picture, when the value is "1". The criterion then shows only
    // the true or false word.
    if (field.TYPE == FIELD_CHECK) {
        bool isTrue;
        if (!field.PICTURE.isEmpty())
            isTrue = c.value.left(15) == field.PICTURE.section(QLatin1Char('|'), 0, 0).left(15);
        else
            isTrue = c.value.trimmed() == QLatin1String("1");
        const QString key = isTrue ? QStringLiteral("DTRV::TrueString") : QStringLiteral("DTRV::FalseString");
        return GLOBAL ? GLOBAL->TRANSLATE(key) : key;
    }
    return side(c.value);
}

// An empty value of a number field becomes "0", and so does an empty range limit, so neither is
// ever empty for a number field.
SEARCHCLASS::Criterion SEARCHCLASS::prepared(const Field& field, QbeCriterion c) const
{
    if (c.type != MATCHTYPE_IGNOREFIELD && isNumberType(field.TYPE)) {
        if (c.value.isEmpty())
            c.value = QStringLiteral("0");
        if ((c.type == MATCHTYPE_INSIDERANGE || c.type == MATCHTYPE_OUTSIDERANGE) && c.limit.isEmpty())
            c.limit = QStringLiteral("0");
    }
    // For BEGINSWITH on a picture field, any limit the caller gave is replaced by what
    // beginsWithDivisor derives from the value.
    if (c.type == MATCHTYPE_BEGINSWITH && field.TYPE == FIELD_PICTURE)
        c.limit = beginsWithDivisor(c.value);
    Criterion out;
    static_cast<QbeCriterion&>(out) = c;
    // Only the display text is cut to 250 characters; value and limit are kept whole.
    out.DISPLAY = describe(field, c).left(250);
    return out;
}

// Both texts are measured after clipping: 99 characters fit, 100 do not.
bool SEARCHCLASS::fits(const QbeCriterion& criterion)
{
    return criterion.value.size() <= VALUE_CAPACITY && criterion.limit.size() <= VALUE_CAPACITY;
}

bool SEARCHCLASS::refuseValue()
{
    const QString text = QStringLiteral("A search value may be at most %1 characters long.");
    // The English sentence is the translation key, and %1 is filled in after translating, so a
    // translation must keep the placeholder.
    const QString shown = (GLOBAL ? GLOBAL->TRANSLATE(text) : text).arg(VALUE_CAPACITY);
    // The program's handlers run while the box is open and may end this search.
    return CallOut(m_life).survives([&] { vrt::message(shown, {}, vrt::Icon::Exclamation, vrt::BUTTON_OK); });
}

// Without a type, the criterion keeps its default-constructed type. Value and limit go through
// clipTrailing before the size check, so only what remains after clipping is counted.
bool SEARCHCLASS::ADDCRITERION(std::optional<int> type, std::optional<QString> value, std::optional<QString> limit)
{
    Field* f = currentField();
    if (!f)
        return false;
    QbeCriterion c;
    if (type)
        c.type = *type;
    if (value)
        c.value = vrt::clipTrailing(*value);
    if (limit)
        c.limit = vrt::clipTrailing(*limit);
    if (!fits(c))
        return false;
    f->CRITERION.push_back(prepared(*f, c));
    return true;
}

// The index must name an existing criterion of the current field. The new one is clipped, checked
// and prepared like an added one, and on refusal the old one stays.
bool SEARCHCLASS::PUTCRITERION(int index, const QbeCriterion& criterion)
{
    Field* f = currentField();
    if (!f || index < 0 || index >= f->CRITERIACOUNT())
        return false;
    QbeCriterion c = criterion;
    c.value = vrt::clipTrailing(c.value);
    c.limit = vrt::clipTrailing(c.limit);
    if (!fits(c))
        return false;
    f->CRITERION[size_t(index)] = prepared(*f, c);
    return true;
}

// Drops the IGNOREFIELD placeholders, such as those the windows keep in empty fields, so only real
// criteria reach the filter.
void SEARCHCLASS::CLEANALLCRITERIA()
{
    for (Field& f : m_fields)
        std::erase_if(f.CRITERION, [](const Criterion& c) { return c.type == MATCHTYPE_IGNOREFIELD; });
}

void SEARCHCLASS::EMPTYALLCRITERIA()
{
    for (Field& f : m_fields)
        f.CRITERION.clear();
}

// 1 at the first criterion that is not IGNOREFIELD, else 0; placeholders alone count as nothing
// entered.
int SEARCHCLASS::CHECKCRITERIONENTERED()
{
    for (const Field& f : m_fields)
        for (const Criterion& c : f.CRITERION)
            if (c.type != MATCHTYPE_IGNOREFIELD)
                return 1;
    return 0;
}

// The view is reset only after the filter was built and set. A refused filter, or a search gone
// during APPLYFILTER, leaves the view untouched.
bool SEARCHCLASS::OPENVIEW()
{
    bool applied = false;
    if (!CallOut(m_life).survives([&] { applied = APPLYFILTER(); }) || !applied)
        return false;
    if (!m_views.empty())
        m_views.back()->reset();
    return true;
}

void SEARCHCLASS::CLOSEVIEW()
{
    if (!m_views.empty())
        CallOut(m_life).survives([&] { m_views.back()->close(); });
}

// FILTER is written only when FORMATFILTER succeeds, so a refused build keeps the previous filter,
// both here and on the view.
bool SEARCHCLASS::APPLYFILTER()
{
    bool formatted = false;
    if (!CallOut(m_life).survives([&] { formatted = FORMATFILTER(FILTER); }) || !formatted)
        return false;
    if (!m_views.empty())
        m_views.back()->setFilter(FILTER);
    return true;
}

bool SEARCHCLASS::FORMATFILTER(QString& filter)
{
    if (!CallOut(m_life).survives([&] { SUMMARIZECRITERIA(); }))
        return false;
    // Every field adds a part, even one without criteria, and the parts keep the fields' sorted
    // order.
    std::vector<QString> parts;
    for (const Field& f : m_fields) {
        // The criteria are copied down to their QbeCriterion base, which is what fieldFilter
        // takes; their display texts stay behind.
        std::vector<QbeCriterion> criteria(f.CRITERION.begin(), f.CRITERION.end());
        parts.push_back(fieldFilter(f.filterField(), criteria));
    }
    const QString built = joinFieldFilters(parts);
    // The length is checked before `filter` is touched. With 5000 characters built, the message
    // names 5000 and 4999, and the caller's filter stays as it was.
    if (built.size() > FILTER_CAPACITY) {
        const QString text = QStringLiteral("The search criteria are too many or too long: their filter would "
                                            "take %1 characters, and at most %2 fit. Remove some criteria.");
        const QString shown = (GLOBAL ? GLOBAL->TRANSLATE(text) : text).arg(built.size()).arg(FILTER_CAPACITY);
        // The box's outcome does not change the answer, which is false either way.
        CallOut(m_life).survives([&] { vrt::message(shown, {}, vrt::Icon::Exclamation, vrt::BUTTON_OK); });
        return false;
    }
    filter = built;
    // Without a settings file, neither showing nor copying is looked up.
    if (SETTINGSFILE.isEmpty())
        return true;
    const vrt::IniFile settings(SETTINGSFILE);
    // `filter` may be this search's own: nothing of it is read once the search went.
    if (settings.getInt(QStringLiteral("Dentravo"), QStringLiteral("ShowFilter"), 0) != 0
        && !CallOut(m_life).survives([&] { vrt::message(filter, QStringLiteral("Filter"), vrt::Icon::None, vrt::BUTTON_OK); }))
        return false;
    // The copy comes after the shown box, so it is skipped when the search went while that box was
    // open.
    if (settings.getInt(QStringLiteral("Dentravo"), QStringLiteral("CopyFilter"), 0) != 0 && QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(filter);
    return true;
}

// Nothing is loaded or saved here. The answer 1 tells the windows nothing happened, so they keep
// their state.
int SEARCHCLASS::LOAD(int)
{
    return 1;
}

int SEARCHCLASS::SAVE(int)
{
    return 1;
}

} // namespace DTRV
