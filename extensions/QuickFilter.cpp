/*
 * Keeps a quick filter over a browse list: each registered field entry can be filtered by
 * equality, by substring, by a typed value or range, or by a wildcard pattern. Each such level is
 * chained through LASTFILTER so levels can be cancelled newest first. SETFILTER joins the active
 * conditions with any loaded saved filter and hands the text to the browse under one id;
 * BrowseQuickFilterAdapter ANDs that text with the browse's own filter when RESETSORT runs. Calls
 * out to the side window, the browse and the hooks go through CallOut(m_life).survives, and
 * nothing of this object is touched after such a call ends it. Keys, the region popup and the
 * global popup all lead to the same add and cancel operations.
 */
#include "extensions/QuickFilter.h"
#include "extensions/QuickFilterStore.h"
#include "extensions/PictureText.h"
#include "runtime/DateTime.h"
#include "runtime/Decimal.h"

#include "runtime/Browse.h"
#include "runtime/CallOut.h"

#include <QDir>

#include <algorithm>

namespace ext {

namespace {

// The id under which this object's text is handed to the browse's SETFILTER; the adapter keeps one
// text per id, so each new call replaces the previous text.
const QString kFilterId = QStringLiteral("7xqf");

// The object's own translation group: every text stays as it is except the prompt below.
const char* const kGroup[] = {
    "Traženi pojam (dio)", "WildCard", "Od-do filter", "Sakrij napredne opcije [F9]",
    "Pokaži napredne opcije [F9]", "Najmanje :", "Najveće :", "Upiši tekst:", "Potvrdi", "Prekid",
    "Jednako", "Dio teksta", "Korisnik", "Izbor", "Poništi filter", "Poništi zadnji Filter",
    "Poništi sve filtere", "Traženi podaci nisu nađeni", "Učitaj filter", "Spremi Filter",
    "Naziv filtera", "Lista filtera (F2 postavlja filter kao standardni)",
    "Poništi sve prethodne filtere prije učitavanja", "Potvrdi s trenutnim filterom sa ILI", "&Učitaj",
    "&Spremi", "&Prekid", "&Brisanje", "Obrisati filter?", "Koristi ovaj filter kod otvaranja prozora",
    "Naziv filtera:", "Tekst filtera:", "WildCard", "Ništa"};

// Drops trailing spaces only; leading ones stay, so "ab  " gives "ab" and "   " gives an empty
// string.
QString clip(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// A bound typed as a number with the decimal sign of the program's language, as amounts are
// ("2,5" in Croatian, "2.5" in English), written back as the filter language writes numbers
// ("1", "2.5", "-3").
bool numberText(const QString& text, QString& out)
{
    // An unreadable amount yields no value, and then out is left as it was.
    const std::optional<vrt::Decimal> v = vrt::parseAmount(text);
    if (!v)
        return false;
    out = QString::fromStdString(v->toString());
    return true;
}

} // namespace

// ---- the browse adapter -------------------------------------------------------------------

BrowseQuickFilterAdapter::BrowseQuickFilterAdapter(vrt::Browse& browse) : m_browse(browse), m_own(browse.filter()) {}

// Parts are the own filter captured at construction plus every non-blank per-id text. A single
// part is returned bare; several are each wrapped and ANDed, so own "A" with quick "B" gives "(A)
// AND (B)". With no parts the join of an empty list gives an empty filter.
QString BrowseQuickFilterAdapter::combined() const
{
    QStringList parts;
    if (!m_own.trimmed().isEmpty())
        parts << m_own;
    for (const auto& [id, text] : m_filters)
        if (!text.trimmed().isEmpty())
            parts << text;
    if (parts.size() == 1)
        return parts.front();
    QStringList wrapped;
    for (const QString& p : parts)
        wrapped << QLatin1Char('(') + p + QLatin1Char(')');
    return wrapped.join(QStringLiteral(" AND "));
}

// Only stores the text; the browse sees it at the next RESETSORT. A blank text stays stored but
// combined skips it.
void BrowseQuickFilterAdapter::SETFILTER(const QString& filter, const QString& id)
{
    m_filters[id] = filter;
}

// The argument is ignored: every reset reapplies the full combined filter.
void BrowseQuickFilterAdapter::RESETSORT(int)
{
    m_browse.setFilter(combined());
}

// Sort orders arrive 1-based and the browse counts from 0, so SETSORT(1) selects order 0.
void BrowseQuickFilterAdapter::SETSORT(int order)
{
    m_browse.setOrder(order - 1);
}

int BrowseQuickFilterAdapter::records()
{
    // Flushing first makes rowCount reflect the filter just set.
    m_browse.flush();
    return m_browse.model().rowCount();
}

// ---- the quick filter ---------------------------------------------------------------------

XQUICKFILTERCLASS::XQUICKFILTERCLASS()
{
    // An empty translation means "keep the text", which TRN treats as returning the key itself;
    // only the prompt gets its own text.
    for (const char* text : kGroup)
        m_group.emplace(QString::fromUtf8(text), QString());
    m_group[QStringLiteral("Upiši tekst:")] = QStringLiteral("Search:");
}

QuickFilterSide::~QuickFilterSide()
{
    // Detaches only if the filter still points at this side, so a filter already moved to another
    // side keeps that side.
    if (m_attachedTo && m_attachedTo->side() == this)
        m_attachedTo->setSide(nullptr);
}

XQUICKFILTERCLASS::~XQUICKFILTERCLASS()
{
    // Clears the back-pointer so the side's destructor does not reach this object once it is gone.
    if (m_side)
        m_side->m_attachedTo = nullptr;
}

// Looks the text up in the own group, uses the key when it is missing or mapped to empty, then
// passes the result through the side's translate if a side is attached; "Upiši tekst:" thus
// becomes "Search:" before the side sees it.
QString XQUICKFILTERCLASS::TRN(const QString& text) const
{
    const auto it = m_group.find(text);
    const QString own = it != m_group.end() && !it->second.isEmpty() ? it->second : text;
    return m_side ? m_side->translate(own) : own;
}

// Keeps the link one-to-one both ways: the old side loses its back-pointer, and a side taken from
// another filter leaves that filter with none.
void XQUICKFILTERCLASS::setSide(QuickFilterSide* side)
{
    if (m_side)
        m_side->m_attachedTo = nullptr;
    if (side && side->m_attachedTo && side->m_attachedTo != this)
        side->m_attachedTo->m_side = nullptr;
    m_side = side;
    if (side)
        side->m_attachedTo = this;
}

// The four unnamed flags are ignored; the options below get fixed values, so SQL-style conditions,
// a single sort group and no level count in the status are what is in force until changed. The
// status starts as the disabled text.
void XQUICKFILTERCLASS::INIT(int instance, QuickFilterBrowse& browse, const Keys& keys, const QString& enabledText,
                             const QString& disabledText, bool, bool, bool, bool, QString* globalFilter)
{
    INSTANCE = instance;
    m_browse = &browse;
    KEYS = keys;
    ENABLEQFSTAT = enabledText;
    DISABLEQFSTAT = disabledText;
    m_globalFilter = globalFilter;
    ENABLEGLOBALFILTER = true;
    HIDESTATUS = true;
    USEUPPER = true;
    USESQL = true;
    ADDFILTERLEVEL = false;
    FILTERNUM = 0;
    LASTFILTER = 0;
    SORTGROUPS = 1;
    setStatus(DISABLEQFSTAT);
}

bool XQUICKFILTERCLASS::setStatus(const QString& text)
{
    // The text is stored even without a side; false means showStatus ended this object, and
    // callers then stop.
    STATUSTEXT = text;
    return !m_side || CallOut(m_life).survives([&] { m_side->showStatus(text); });
}

bool XQUICKFILTERCLASS::tell(const QString& text, const QString& caption)
{
    return !m_side || CallOut(m_life).survives([&] { m_side->inform(text, caption); });
}

// Reads the picture's second character, case-insensitively: D gives 1, T gives 2, N gives 3, S or
// P give 5, and anything else, a picture shorter than two characters included, gives 4. For
// example "@d6" gives 1.
int XQUICKFILTERCLASS::fieldTypeOf(const QString& picture)
{
    const QChar c = picture.size() > 1 ? picture.at(1).toUpper() : QChar();
    if (c == QLatin1Char('D'))
        return 1;
    if (c == QLatin1Char('T'))
        return 2;
    if (c == QLatin1Char('N'))
        return 3;
    if (c == QLatin1Char('S') || c == QLatin1Char('P'))
        return 5;
    return 4;
}

void XQUICKFILTERCLASS::sortByNumber()
{
    // A stable sort keeps insertion order among equal numbers; ADDFIELD refuses duplicates anyway.
    std::stable_sort(XFILTER.begin(), XFILTER.end(),
                     [](const XFILTERENTRY& a, const XFILTERENTRY& b) { return a.FIELDNUMBER < b.FIELDNUMBER; });
}

bool XQUICKFILTERCLASS::ADDFIELD(std::function<QString()> field, int fieldNumber, const QString& filterName,
                                 const QString& description, const QString& picture, int control,
                                 const QString& group, int dblKey)
{
    XFILTERENTRY e(std::move(field));
    e.FILTERNAME = filterName;
    e.FIELDDESC = description;
    e.FIELDNUMBER = fieldNumber;
    e.FIELDPICTURE = picture;
    if (control) {
        // A wide number: control 30 and control 286 stay two fields.
        e.FIELDCONTROL = control;
        e.FIELDREGION = control;
        // Control 30 becomes field number 130 and control 286 becomes 386; the region number stays
        // the control, which is what entryOfRegion matches.
        e.FIELDNUMBER = control + 100;
        e.FIELDGROUP = clip(group);
    }
    e.FIELDTYPE = fieldTypeOf(picture);
    e.FIELDDBLKEY = dblKey;
    // The check runs on the final number, so a region field clashes with a column field whose
    // number equals control + 100; a duplicate returns false and nothing is added.
    if (entry(e.FIELDNUMBER))
        return false;
    XFILTER.push_back(std::move(e));
    sortByNumber();
    // ADDFIELD marks the popup stale, so enablePopup rebuilds it before its next use.
    m_popupBuilt = false;
    return true;
}

XFILTERENTRY* XQUICKFILTERCLASS::entry(int fieldNumber)
{
    // Returns the first match. The pointer addresses a slot of XFILTER, so after an add or a
    // SETFILTER, which re-sorts the vector, it may name another entry or none.
    for (auto& e : XFILTER)
        if (e.FIELDNUMBER == fieldNumber)
            return &e;
    return nullptr;
}

XFILTERENTRY* XQUICKFILTERCLASS::entryOfRegion(int control)
{
    for (auto& e : XFILTER)
        if (e.FIELDREGION != 0 && e.FIELDREGION == control)
            return &e;
    return nullptr;
}

QString XQUICKFILTERCLASS::REPLACE(const QString& value) const
{
    // Clips, then doubles each single quote so the value can sit inside '...'; "O'Neil " becomes
    // "O''Neil".
    QString out = clip(value);
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

// With USESQL on, as INIT sets it, Equal on field NAME with value ABC gives "NAME = 'ABC'", and
// Typed text gives "INSTRING('ABC', NAME, 1, 1)". For a typed range (type 4) v is unused: the
// bounds already converted by rangeBound go in unquoted.
QString XQUICKFILTERCLASS::conditionText(const XFILTERENTRY& e, Kind kind, int type, const QString& v) const
{
    const QString n = clip(e.FILTERNAME);
    const QString p = clip(e.FIELDPICTURE);
    // A date or time is looked for in its text as the list shows it, not as it is stored.
    const QString shown = e.FIELDTYPE == 1 || e.FIELDTYPE == 2 ? "FORMAT(" + n + "," + p + ")" : n;
    switch (kind) {
    case Kind::Equal:
        if (USESQL || !USEUPPER)
            return n + " = '" + v + "'";
        return "UPPER(" + n + ") = UPPER('" + v + "')";
    case Kind::Instring:
        if (e.FIELDTYPE == 1 || e.FIELDTYPE == 2)
            return "FORMAT('" + v + "'," + p + ") = FORMAT(" + n + "," + p + ")";
        if (!USESQL && USEUPPER)
            return "INSTRING(UPPER('" + v + "'), UPPER(" + n + "), 1, 1)";
        return "INSTRING('" + v + "', " + n + ", 1, 1)";
    case Kind::Typed:
        if (type == 4)
            return "INRANGE(" + n + "," + e.FIELDSTRLOW + "," + e.FIELDSTRHIGH + ")";
        if (USESQL)
            return "INSTRING('" + v + "', " + shown + ", 1, 1)";
        if (USEUPPER && e.FIELDTYPE == 5)
            return "INSTRING(UPPER('" + v + "'), UPPER(" + n + "), 1, 1)";
        if (USEUPPER)
            return "INSTRING(UPPER('" + v + "'), UPPER(FORMAT(" + n + "," + p + ")), 1, 1)";
        return "INSTRING('" + v + "', FORMAT(" + n + "," + p + "), 1, 1)";
    case Kind::Wildcard:
        // The field comes first and the typed pattern second, for a list column and a window
        // entry alike: the pattern is what the user typed.
        if (USESQL)
            return "MATCH(" + shown + ",'" + v + "', 1)";
        if (USEUPPER && e.FIELDTYPE == 5)
            return "MATCH(UPPER(" + n + "), UPPER('" + v + "'), 1)";
        if (USEUPPER)
            return "MATCH(UPPER(FORMAT(" + n + "," + p + ")),UPPER('" + v + "'), 1)";
        return "MATCH(FORMAT(" + n + "," + p + "),'" + v + "', 1)";
    }
    return {};
}

void XQUICKFILTERCLASS::INPUTSTR(bool wildcard)
{
    // The preset 2 counts as cancel, so a missing side, an unknown field or a window that ended
    // this object all read as cancelled.
    INPUTSTRRES = 2;
    const XFILTERENTRY* e = nullptr;
    for (const auto& x : XFILTER)
        if (x.FIELDNUMBER == m_inputField)
            e = &x;
    if (!m_side || !e)
        return;
    // The window edits copies; the bounds are written back only when it returns normally.
    QString low = INSTRINGSTRLOW, high = INSTRINGSTRHIGH;
    // The window's own code may end this filter while the input window is open.
    int answer = 2;
    if (!CallOut(m_life).survives([&] { answer = m_side->inputWindow(wildcard, *e, low, high); }))
        return;
    INPUTSTRRES = answer;
    INSTRINGSTRLOW = low;
    INSTRINGSTRHIGH = high;
}

bool XQUICKFILTERCLASS::askInput(bool wildcard, const XFILTERENTRY& e)
{
    // Loops until the input is usable: result 2 gives false, a wildcard or a non-range answer is
    // taken as typed, and a range is kept only when both bounds convert.
    m_inputField = e.FIELDNUMBER;
    for (;;) {
        if (!CallOut(m_life).survives([&] { INPUTSTR(wildcard); }))
            return false;
        if (INPUTSTRRES == 2)
            return false;
        if (INPUTSTRRES != 1 || wildcard)
            return true;
        // A range is read by the field's picture (a date or time as the list shows it, else a
        // number); anything else is asked again rather than read as 0.
        QString low, high;
        if (rangeBound(e, INSTRINGSTRLOW, low) && rangeBound(e, INSTRINGSTRHIGH, high)) {
            INSTRINGSTRLOW = low;
            INSTRINGSTRHIGH = high;
            return true;
        }
        if (!m_side)
            return false;
        // The fixed date and time only show the picture's format in the message; fields that are
        // neither get the plain "numbers" text.
        const QString example = e.FIELDTYPE == 1   ? picture::writeDate(QDate(2024, 3, 15), e.FIELDPICTURE)
                                : e.FIELDTYPE == 2 ? picture::writeTime(QTime(9, 30), e.FIELDPICTURE)
                                                   : QString();
        // Returns false when the message window ended this object; otherwise the input window
        // opens again with the rejected text.
        if (!tell(example.isEmpty() ? TRN(QStringLiteral("Min and Max must be numbers."))
                                    : TRN(QStringLiteral("Min and Max must be written as %1.")).arg(example),
                  TRN(QStringLiteral("Numbers"))))
            return false;
    }
}

bool XQUICKFILTERCLASS::rangeBound(const XFILTERENTRY& e, const QString& text, QString& out)
{
    // A date is read by the picture and stored as its day number; a reading that yields no value
    // or 0 is refused.
    if (e.FIELDTYPE == 1 && picture::isDate(e.FIELDPICTURE)) {
        const auto d = picture::readDate(text, e.FIELDPICTURE);
        const int day = d ? vrt::dayFromDate(*d) : 0;
        if (!day)
            return false;
        out = QString::number(day);
        return true;
    }
    // A time is read by the picture and stored as its time number, refused in the same way.
    if (e.FIELDTYPE == 2 && picture::isTime(e.FIELDPICTURE)) {
        const auto t = picture::readTime(text, e.FIELDPICTURE);
        const int time = t ? vrt::timeFromQTime(*t) : 0;
        if (!time)
            return false;
        out = QString::number(time);
        return true;
    }
    // Every other field type takes the amount route, so "2,5" in Croatian becomes "2.5".
    return numberText(text, out);
}

// Refuses an unknown field or one already filtered. Type codes: 1 equal, 2 substring, 3 typed
// text, 4 typed range; a wildcard keeps the entry's earlier FILTERTYPE. Equal and substring take
// the field's current value from FIELD(); the other two ask for it.
bool XQUICKFILTERCLASS::addLevel(int fieldNumber, Kind kind)
{
    XFILTERENTRY* current = entry(fieldNumber);
    if (!current || current->FILTERON)
        return false;
    int type = current->FILTERTYPE;
    QString value;
    switch (kind) {
    case Kind::Equal:
        type = 1;
        value = current->FIELD();
        break;
    case Kind::Instring:
        type = 2;
        value = current->FIELD();
        break;
    case Kind::Typed:
    case Kind::Wildcard:
        if (!askInput(kind == Kind::Wildcard, *current))
            return false;
        current = entry(fieldNumber); // the window may have run the event loop
        if (!current || current->FILTERON)
            return false;
        if (kind == Kind::Typed)
            type = INPUTSTRRES == 1 ? 4 : 3;
        value = INSTRINGSTRLOW;
        break;
    }
    const QString v = REPLACE(value);

    std::vector<XFILTERENTRY*> targets;
    // A grouped region field spreads the same condition to every region field of its group, so
    // they are OR-ed together in SETFILTER.
    if (current->FIELDCONTROL != 0 && !current->FIELDGROUP.isEmpty()) {
        for (auto& e : XFILTER)
            if (e.FIELDCONTROL != 0 && e.FIELDGROUP == current->FIELDGROUP)
                targets.push_back(&e);
    } else {
        targets.push_back(current);
    }
    for (XFILTERENTRY* e : targets) {
        e->FILTERON = true;
        e->FILTERINSTRING = kind != Kind::Equal;
        e->FILTERTYPE = type;
        if (kind == Kind::Typed || kind == Kind::Wildcard) {
            e->FIELDSTRLOW = INSTRINGSTRLOW;
            e->FIELDSTRHIGH = INSTRINGSTRHIGH;
        }
        // Each entry remembers the previous last field, so cancelLast can walk the chain back; in
        // a group the last target ends as LASTFILTER.
        e->LASTFILTER = LASTFILTER;
        e->FILTERTOFILTER = conditionText(*e, kind, type, v);
        LASTFILTER = e->FIELDNUMBER;
    }
    // The count rises once per call, not once per group member.
    ++FILTERNUM;
    afterChange(1);
    return true;
}

bool XQUICKFILTERCLASS::addEqual(int n) { return addLevel(n, Kind::Equal); }
bool XQUICKFILTERCLASS::addInstring(int n) { return addLevel(n, Kind::Instring); }
bool XQUICKFILTERCLASS::addTyped(int n) { return addLevel(n, Kind::Typed); }
bool XQUICKFILTERCLASS::addWildcard(int n) { return addLevel(n, Kind::Wildcard); }

// Turns the entry off and makes its predecessor the last level. When the chain is empty and
// nothing is loaded, the status turns to the disabled text; false means that status call ended
// this object.
bool XQUICKFILTERCLASS::resetEntry(XFILTERENTRY& e)
{
    e.FILTERON = false;
    LASTFILTER = e.LASTFILTER;
    return LASTFILTER != 0 || FILTERLOADED || setStatus(DISABLEQFSTAT);
}

bool XQUICKFILTERCLASS::cancelLast()
{
    // Nothing to undo returns false without touching the browse.
    if (FILTERNUM == 0)
        return false;
    XFILTERENTRY* last = entry(LASTFILTER);
    if (!last)
        return false;
    // For a group, every active member is reset from the end of XFILTER backwards; if a reset ends
    // this object, the return comes at once, with no further access.
    if (!last->FIELDGROUP.isEmpty()) {
        const QString group = last->FIELDGROUP;
        for (auto it = XFILTER.rbegin(); it != XFILTER.rend(); ++it)
            if (it->FIELDGROUP == group && it->FILTERON && !resetEntry(*it))
                return true;
    } else if (!resetEntry(*last)) {
        return true;
    }
    // One level removed whatever the group size, mirroring the single increment in addLevel.
    --FILTERNUM;
    afterChange();
    return true;
}

bool XQUICKFILTERCLASS::afterChange(int force)
{
    // The filter and the browse are the program's to override: either may end this filter.
    CallOut life(m_life);
    // Rebuilds the filter text, then lets the browse reapply it; false when either step ended this
    // object. The force value goes to RESETSORT, and the adapter ignores it.
    return life.survives([&] { SETFILTER(); }) && (!m_browse || life.survives([&] { m_browse->RESETSORT(force); }));
}

// Whether a key to cancel them all is set or not: the load window's "cancel all" box and the
// popup's "Cancel All Filters" ask for it either way.
void XQUICKFILTERCLASS::cancelAllLevels()
{
    // With no levels it returns early, so neither the status nor the browse is refreshed.
    if (FILTERNUM == 0)
        return;
    for (auto& e : XFILTER) {
        e.FILTERON = false;
        e.LASTFILTER = 0;
    }
    LASTFILTER = 0;
    FILTERNUM = 0;
    if (setStatus(DISABLEQFSTAT))
        afterChange();
}

void XQUICKFILTERCLASS::CANCELALL()
{
    // The loaded filter goes first, and the levels only if that step left this object alive; each
    // step refreshes the browse.
    if (CallOut(m_life).survives([&] { CANCELLOADED(); }))
        cancelAllLevels();
}

void XQUICKFILTERCLASS::CANCELLOADED()
{
    // Clears every trace of the loaded saved filter, then reapplies what is left.
    FILTERLOADED = false;
    LOADEDFNAME.clear();
    m_loadedId.clear();
    GLOBALFILTERSTRINGL.clear();
    afterChange();
}

void XQUICKFILTERCLASS::SETFILTER(int)
{
    QString a;
    // Ungrouped active conditions are ANDed; then the entries are stable-sorted by group name,
    // ungrouped first, and each group's active conditions are OR-ed in parentheses. Ungrouped A
    // with group members B and C gives "A AND (B OR C)".
    if (FILTERNUM > 0) {
        for (const auto& e : XFILTER)
            if (e.FIELDGROUP.isEmpty() && e.FILTERON)
                a += (a.isEmpty() ? QString() : QStringLiteral(" AND ")) + e.FILTERTOFILTER;
        std::stable_sort(XFILTER.begin(), XFILTER.end(),
                         [](const XFILTERENTRY& x, const XFILTERENTRY& y) { return x.FIELDGROUP < y.FIELDGROUP; });
        QString g, groupName;
        const auto flush = [&] {
            if (g.isEmpty())
                return;
            a = a.isEmpty() ? "(" + g + ")" : a + " AND (" + g + ")";
            g.clear();
        };
        for (const auto& e : XFILTER) {
            if (e.FIELDGROUP.isEmpty() || !e.FILTERON)
                continue;
            if (e.FIELDGROUP != groupName) {
                flush();
                groupName = e.FIELDGROUP;
            }
            g += (g.isEmpty() ? QString() : QStringLiteral(" OR ")) + e.FILTERTOFILTER;
        }
        flush();
    }
    // With ADDFILTERLEVEL on and two levels the status reads the enabled text plus " (2)"; a
    // loaded filter alone counts as "(1)".
    if (!setStatus(FILTERNUM > 0    ? ENABLEQFSTAT + (ADDFILTERLEVEL ? QStringLiteral(" (%1)").arg(FILTERNUM) : QString())
                   : FILTERLOADED ? ENABLEQFSTAT + (ADDFILTERLEVEL ? QStringLiteral(" (1)") : QString())
                                  : DISABLEQFSTAT))
        return;

    const QString l = GLOBALFILTERSTRINGL;
    // Levels "X" and loaded "Y" give "X AND(Y)", or "X OR(Y)" when ADDWITHOR is set; a loaded
    // filter alone replaces the levels.
    if (!clip(a).isEmpty() && !clip(l).isEmpty())
        a = a + " " + (ADDWITHOR ? "OR" : "AND") + "(" + l + ")";
    else if (!clip(l).isEmpty())
        a = l;
    else
        a = clip(a);
    GLOBALFILTERSTRING = a;
    // The browse's calls may end this filter: nothing of it is touched once it went.
    CallOut life(m_life);
    if (m_browse) {
        // INIT sets one sort group, so the filter is normally set once; with more groups it is set
        // under each order 1 to SORTGROUPS in turn, and then the saved order is restored.
        if (SORTGROUPS <= 1) {
            if (!life.survives([&] { m_browse->SETFILTER(a, kFilterId); }))
                return;
        } else {
            SAVEDCURRENTSORT = CURRENTSORT;
            INSORTPROCESS = true;
            // CURRENTSORTGROUP and INSORTPROCESS are members, set around the loop, so code run
            // from the browse calls can see which order is being filtered.
            for (CURRENTSORTGROUP = 1; CURRENTSORTGROUP <= SORTGROUPS; ++CURRENTSORTGROUP)
                if (!life.survives([&] { m_browse->SETSORT(CURRENTSORTGROUP); })
                    || !life.survives([&] { m_browse->SETFILTER(GLOBALFILTERSTRING, kFilterId); }))
                    return;
            if (!life.survives([&] { m_browse->SETSORT(SAVEDCURRENTSORT); }))
                return;
            INSORTPROCESS = false;
        }
    }
    // The outside global filter receives the same final text as the browse.
    if (ENABLEGLOBALFILTER && m_globalFilter)
        *m_globalFilter = a;
}

void XQUICKFILTERCLASS::ISBACKONLEVEL()
{
    // Acts only when the browse shows no records while filtered; the fallback of 1 counts as
    // records present, so nothing further runs.
    if (!m_browse || CallOut(m_life).answerOr(1, [&] { return m_browse->records(); }) > 0 || !FILTERED())
        return;
    if (!tell(TRN(QStringLiteral("No more records!")), {}))
        return;
    // The user is told first, then the newest level is dropped.
    cancelLast();
}

// ---- keys and the popup -------------------------------------------------------------------

bool XQUICKFILTERCLASS::takeFilterKey(int key)
{
    // Branch order decides between equal key codes. The save key with nothing filtered does
    // nothing, yet it is still reported as taken.
    if (key == KEYS.global)
        EXECUTEGLOBALKEY();
    else if (key == CANCELLOADEDKEY)
        CANCELLOADED();
    else if (key == LOADFILTERKEY)
        LOADFILTER();
    else if (key == SAVEFILTERKEY && FILTERED())
        SAVEFILTER();
    else
        return key == SAVEFILTERKEY;
    return true;
}

bool XQUICKFILTERCLASS::TAKEKEY(int key, int column)
{
    // Key 0 is never taken, so a key option left at 0 cannot fire.
    if (key == 0)
        return false;
    if (key == KEYS.disable)
        return !cancelLast();
    if (key == KEYS.disableAll) {
        CANCELALL();
        return true;
    }
    if (takeFilterKey(key))
        return true;
    // Column keys act only on column fields; region fields are refused here.
    const XFILTERENTRY* e = entry(column);
    if (!e || e->FIELDCONTROL != 0)
        return false; // no field on this column: nothing happens
    if (key == KEYS.enable)
        return addEqual(column);
    if (key == KEYS.enableInstring)
        return addInstring(column);
    if (key == KEYS.enableInstringString)
        return addTyped(column);
    if (key == KEYS.enableWildcard)
        return addWildcard(column);
    return false;
}

bool XQUICKFILTERCLASS::TAKEREGIONKEY(int key, int control)
{
    // Region keys apply only when VORNISET is off; TAKEREGIONCLICK handles the other case.
    if (VORNISET || key == 0)
        return false;
    // The hook may end this filter, with its window: the key is taken and nothing is touched.
    if (!CallOut(m_life).survives([&] { TAKEDOUBLE(1); }))
        return true;
    if (takeFilterKey(key))
        return true;
    // An unknown region or an unmatched key is still reported as taken.
    const XFILTERENTRY* e = entryOfRegion(control);
    if (!e)
        return true;
    const int n = e->FIELDNUMBER;
    if (key == KEYS.enable)
        addEqual(n);
    else if (key == KEYS.enableInstring)
        addInstring(n);
    else if (key == KEYS.enableInstringString)
        addTyped(n);
    else if (key == KEYS.enableWildcard)
        addWildcard(n);
    return true;
}

bool XQUICKFILTERCLASS::TAKEREGIONCLICK(int control)
{
    // Clicks apply only when VORNISET is on.
    if (!VORNISET)
        return false;
    const XFILTERENTRY* e = entryOfRegion(control);
    if (!e || !m_side)
        return true;
    const int n = e->FIELDNUMBER;
    const QStringList items = {TRN(QStringLiteral("Equate")), TRN(QStringLiteral("Instring")), TRN(QStringLiteral("User")),
                               TRN(QStringLiteral("WildCard"))};
    int chosen = 0;
    if (!CallOut(m_life).survives([&] { chosen = m_side->regionPopup(items); }))
        return true;
    // Choices 1 to 4 follow the item order; any other answer, a dismissed popup among them, adds
    // nothing.
    switch (chosen) {
    case 1: addEqual(n); break;
    case 2: addInstring(n); break;
    case 3: addTyped(n); break;
    case 4: addWildcard(n); break;
    default: break;
    }
    return true;
}

void XQUICKFILTERCLASS::SETOPTIONS(int cancelLoadedKey, int loadKey, int saveKey)
{
    // A key of 0 leaves that action without a key, since both key handlers refuse 0 first.
    CANCELLOADEDKEY = cancelLoadedKey;
    LOADFILTERKEY = loadKey;
    SAVEFILTERKEY = saveKey;
}

QString XQUICKFILTERCLASS::popupText(const XFILTERENTRY& e) const
{
    // Drops everything up to and including the character after the delimiter's start: with ":" as
    // the delimiter, "Sales:Amount" gives "Amount".
    QString text = e.FIELDDESC;
    if (ISREMOVEPREFIX && !PREFIXDELIMITER.isEmpty()) {
        const int at = int(text.indexOf(PREFIXDELIMITER));
        if (at >= 0)
            text = clip(text.mid(at + 1));
    }
    return text;
}

void XQUICKFILTERCLASS::GENERATEPOPUP()
{
    GPOPUP.clear();
    // Each field gets a submenu "M<number>" holding E, I, U and W items with the same number, plus
    // S<number> when it has a double key; the global S has no number, so it stays apart.
    for (const auto& e : XFILTER) {
        const QString n = QString::number(e.FIELDNUMBER);
        const int menu = GPOPUP.addSubmenu(popupText(e), "M" + n);
        GPOPUP.addItem(TRN(QStringLiteral("Equate")), "E" + n, {}, menu);
        GPOPUP.addItem(TRN(QStringLiteral("Instring")), "I" + n, {}, menu);
        GPOPUP.addItem(TRN(QStringLiteral("User")), "U" + n, {}, menu);
        GPOPUP.addItem(TRN(QStringLiteral("WildCard")), "W" + n, {}, menu);
        if (e.FIELDDBLKEY)
            GPOPUP.addItem(TRN(QStringLiteral("Select")), "S" + n, {}, menu);
    }
    GPOPUP.item(GPOPUP.addSeparator())->name = QStringLiteral("Separator1");
    if (SAVELOADFILTERS) {
        GPOPUP.addItem(TRN(QStringLiteral("Load Filter")), QStringLiteral("L"));
        GPOPUP.addItem(TRN(QStringLiteral("Save Filter")), QStringLiteral("S"));
        GPOPUP.item(GPOPUP.addSeparator())->name = QStringLiteral("Separator2");
    }
    GPOPUP.addItem(TRN(QStringLiteral("Cancel Loaded Filter")), QStringLiteral("Y"));
    GPOPUP.addItem(TRN(QStringLiteral("Cancel Last Filter")), QStringLiteral("Z"));
    GPOPUP.addItem(TRN(QStringLiteral("Cancel All Filters")), QStringLiteral("X"));
    m_popupBuilt = true;
}

bool XQUICKFILTERCLASS::enablePopup()
{
    if (!m_popupBuilt)
        GENERATEPOPUP();
    // An id of 0 means no such item, and such names are skipped.
    const auto set = [this](const QString& name, bool on) {
        if (const int id = GPOPUP.idOf(name))
            GPOPUP.setEnabled(id, on);
    };
    set(QStringLiteral("L"), true);
    set(QStringLiteral("Y"), FILTERLOADED);
    set(QStringLiteral("S"), FILTERED());
    set(QStringLiteral("Z"), FILTERNUM > 0);
    set(QStringLiteral("X"), FILTERED());
    for (const auto& e : XFILTER) {
        const QString m = "M" + QString::number(e.FIELDNUMBER);
        set(m, !e.FILTERON);
        if (DESCFROMLISTBOX && e.FIELDCONTROL == 0) {
            QString header;
            // False when the header call ended this object; an empty header falls back to the
            // description.
            if (m_side && !CallOut(m_life).survives([&] { header = m_side->columnHeader(e.FIELDNUMBER); }))
                return false;
            if (const int id = GPOPUP.idOf(m))
                GPOPUP.setText(id, header.isEmpty() ? popupText(e) : header);
        }
    }
    return true;
}

void XQUICKFILTERCLASS::EXECUTEGLOBALKEY(const QString& choose)
{
    if (!enablePopup())
        return;
    // A given name skips showing the popup, yet passes the same enabled checks as a chosen one.
    QString name = choose;
    if (name.isEmpty() && m_side && !CallOut(m_life).survives([&] { name = m_side->showPopup(GPOPUP); }))
        return;
    const int id = GPOPUP.idOf(name);
    // An unknown name (id 0) or a disabled item is ignored.
    if (!id || !GPOPUP.item(id)->enabled)
        return;
    for (const auto& item : GPOPUP.items()) // an item in a disabled submenu cannot be chosen
        if (item.id == GPOPUP.item(id)->parent && !item.enabled)
            return;
    runPopupItem(name);
}

void XQUICKFILTERCLASS::runPopupItem(const QString& name)
{
    // The exact global names are tried first; anything else is a letter followed by a field
    // number.
    if (name == QLatin1String("Z")) {
        cancelLast();
    } else if (name == QLatin1String("X")) {
        CANCELALL();
    } else if (name == QLatin1String("S")) {
        SAVEFILTER();
    } else if (name == QLatin1String("L")) {
        LOADFILTER();
    } else if (name == QLatin1String("Y")) {
        CANCELLOADED();
    } else if (name.size() > 1) {
        bool ok = false;
        // Reads up to seven characters after the letter, so "W130" adds a wildcard level on field
        // 130; a non-number or an unknown field does nothing.
        const int n = name.mid(1, 7).toInt(&ok);
        const XFILTERENTRY* e = ok ? entry(n) : nullptr;
        if (!e)
            return;
        switch (name.at(0).unicode()) {
        case 'E': addEqual(n); break;
        case 'I': addInstring(n); break;
        case 'U': addTyped(n); break;
        case 'W': addWildcard(n); break;
        case 'S':
            // Select runs the TAKEDOUBLE hook only for region fields or fields with a double key.
            if (e->FIELDCONTROL != 0 || e->FIELDDBLKEY)
                CallOut(m_life).survives([&] { TAKEDOUBLE(0); });
            break;
        default: break;
        }
    }
}

// ---- saved filters ------------------------------------------------------------------------

void XQUICKFILTERCLASS::SETFILTERFILENAME(bool saveLoad, const QString& procedureName, const QString& folder,
                                          bool showBody)
{
    SAVELOADFILTERS = saveLoad;
    PROCEDURENAME = procedureName;
    // The folder is taken under "Datoteke" in the current directory as it is at the time of the
    // call; each call replaces the store, and until the first call every save and load reports
    // failure.
    FILTERFILENAME = QDir::current().filePath(QStringLiteral("Datoteke/") + folder);
    SHOWBODY = showBody;
    m_store = std::make_unique<QuickFilterStore>(FILTERFILENAME);
}

void XQUICKFILTERCLASS::FILLQUEUE()
{
    // The list always starts with a "none" row with an empty id, so choosing it cancels the loaded
    // filter; if the store cannot open, that row is all there is.
    FF.clear();
    FL.clear();
    FL.push_back({TRN(QStringLiteral("none")), QString()});
    if (!openStore())
        return;
    DEF = {};
    DEF.ADD = true;
    if (const auto id = m_store->defaultId(PROCEDURENAME, INSTANCE)) {
        DEF.ID = *id;
        DEF.PROCEDURENAME = PROCEDURENAME;
        DEF.INSTANCE = INSTANCE;
        DEF.ADD = false;
    }
    for (const auto& s : m_store->list(PROCEDURENAME, INSTANCE)) {
        // The default filter is marked with style 2 and the others with 1.
        const int style = s.id == DEF.ID ? 2 : 1;
        FF.push_back({s.id, s.name, style, style, s.instance});
        FL.push_back({s.name, s.id});
    }
}

bool XQUICKFILTERCLASS::saveCurrent(const QString& name, bool makeDefault)
{
    // A blank name, or no store, refuses the save before anything is written.
    if (clip(name).isEmpty() || !m_store)
        return false;
    QuickFilterStore::Saved s;
    s.procedure = PROCEDURENAME;
    s.instance = INSTANCE;
    s.name = name;
    // The full current text is saved, levels and any loaded filter together.
    s.filter = GLOBALFILTERSTRING;
    bool ok = m_store->add(s);
    if (ok && makeDefault)
        ok = m_store->setDefault(PROCEDURENAME, INSTANCE, s.id);
    // A window that ended this object leaves nothing to refill.
    if (!ok && !tell(m_store->lastError(), {}))
        return ok;
    FILLQUEUE();
    return ok;
}

bool XQUICKFILTERCLASS::loadSaved(const QString& id, bool clearAll, bool withOr)
{
    const auto s = m_store ? m_store->find(id) : std::nullopt;
    if (!s) {
        tell(m_store ? m_store->lastError() : TRN(QStringLiteral("Saved filters are not available.")), {});
        return false;
    }
    // With clearAll every level and the old loaded filter go first; if that ends this object,
    // nothing is loaded.
    if (clearAll && !CallOut(m_life).survives([&] { CANCELALL(); }))
        return false;
    FILTERLOADED = true;
    LOADEDFNAME = s->name;
    m_loadedId = s->id;
    GLOBALFILTERSTRINGL = s->filter;
    ADDWITHOR = withOr;
    afterChange(0);
    return true;
}

bool XQUICKFILTERCLASS::toggleDefault(const QString& id)
{
    if (!m_store)
        return false;
    const auto current = m_store->defaultId(PROCEDURENAME, INSTANCE);
    // Choosing the current default again clears it through an empty id; any other id becomes the
    // new default.
    const bool ok = m_store->setDefault(PROCEDURENAME, INSTANCE, current && *current == id ? QString() : id);
    if (!ok && !tell(m_store->lastError(), {}))
        return ok;
    FILLQUEUE();
    return ok;
}

bool XQUICKFILTERCLASS::deleteSaved(const QString& id)
{
    if (!m_store)
        return false;
    const bool ok = m_store->remove(id);
    if (!ok && !tell(m_store->lastError(), {}))
        return ok;
    FILLQUEUE();
    return ok;
}

int XQUICKFILTERCLASS::SETQUICKLIST()
{
    FILLQUEUE();
    // Row 0 (the "none" row) is the answer when no filter is saved or none is loaded.
    if (FL.size() <= 1 || LOADEDFNAME.isEmpty())
        return 0;
    // The filter in force, then the default, then the last one.
    for (const QString& id : {m_loadedId, DEF.ID})
        for (size_t i = 0; i < FL.size(); ++i)
            if (!id.isEmpty() && FL[i].FILTERID == id)
                return int(i);
    // Neither id found falls back to the last row.
    return int(FL.size()) - 1;
}

bool XQUICKFILTERCLASS::openStore()
{
    if (!m_store)
        return false;
    const bool ok = m_store->open();
    const QString notice = m_store->takeNotice([this](const QString& text) { return TRN(text); });
    // A window that ended this filter leaves nothing to fill.
    return (notice.isEmpty() || tell(notice, TRN(QStringLiteral("Saved filters")))) && ok;
}

void XQUICKFILTERCLASS::takeQuickList(int index)
{
    // An index outside the list is ignored; the "none" row cancels, any other row loads on top of
    // the levels, ANDed.
    if (index < 0 || index >= int(FL.size()))
        return;
    if (FL[size_t(index)].FILTERID.isEmpty())
        CANCELLOADED();
    else
        loadSaved(FL[size_t(index)].FILTERID, false, false);
}

void XQUICKFILTERCLASS::SAVEFILTER()
{
    // The list is refilled only if the save window left this object alive.
    if (m_side && !CallOut(m_life).survives([&] { m_side->saveWindow(); }))
        return;
    FILLQUEUE();
}

void XQUICKFILTERCLASS::LOADFILTER()
{
    if (m_side)
        CallOut(m_life).survives([&] { m_side->loadWindow(); });
}

void XQUICKFILTERCLASS::LOADDEFFILTER()
{
    // Runs only with saving turned on; a missing or vanished default loads nothing.
    if (!SAVELOADFILTERS || !openStore())
        return;
    const auto id = m_store->defaultId(PROCEDURENAME, INSTANCE);
    const auto s = id ? m_store->find(*id) : std::nullopt;
    if (!s)
        return;
    FILTERLOADED = true;
    LOADEDFNAME = s->name;
    m_loadedId = s->id;
    GLOBALFILTERSTRINGL = s->filter;
    // The default is always ANDed with the levels and never clears them.
    ADDWITHOR = false;
    afterChange(1);
}

} // namespace ext
