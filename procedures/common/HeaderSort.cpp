/*
 * Header-click sorting for any SortableList. Init snapshots each column's header text and field
 * and may restore a saved order. A click passes TakeHeaderClick's checks, UpdateSortQueue changes
 * the queue of signed columns, and BuildAndApplyOrder draws the marks, builds the order text with
 * the key's uncovered components, and passes it to ApplySort and, without a view, to the list's
 * sortRows. Every hook runs through CallOut with m_life, and a false result means nothing of the
 * manager or list may be touched. The order is kept as text in an INI file or the settings store,
 * chosen by whether the location parses as a registry root number.
 */
#include "procedures/common/HeaderSort.h"

#include "runtime/CallOut.h"
#include "runtime/IniClass.h"
#include "runtime/IniFile.h"
#include "runtime/RegionalTexts.h"
#include "runtime/Paths.h"
#include "runtime/Text.h"

#include <QSettings>
#include <memory>
#include <cstdlib>

namespace VelmoraDll {

namespace {

// Indexed by registryRoot's result, 0 to 6, so the order of these names must stay as it is.
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT",  "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS",         "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                  "HKEY_DYN_DATA"};

// The user's settings store stands in for the registry keys the state was kept under.
// A FIFO or a device in its file's place is never read: the state then starts empty.
std::unique_ptr<QSettings> registrySettings() { return vrt::userSettings(QStringLiteral("Registry")); }

} // namespace

// Empty parts are skipped, and a missing sign means ascending. "-upper( CON:Ime )" gives field
// "CON:Ime", descending and caseless: mid(6, size-7) drops "UPPER(" and the closing ')'. A part
// that leaves no field, such as "+", is dropped.
std::vector<OrderTerm> parseOrderText(const QString& order)
{
    std::vector<OrderTerm> terms;
    for (QString part : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        OrderTerm t;
        if (part.startsWith(QLatin1Char('+')) || part.startsWith(QLatin1Char('-'))) {
            t.descending = part.startsWith(QLatin1Char('-'));
            part = part.mid(1).trimmed();
        }
        if (part.startsWith(QLatin1String("UPPER("), Qt::CaseInsensitive) && part.endsWith(QLatin1Char(')'))) {
            t.caseless = true;
            part = part.mid(6, part.size() - 7).trimmed();
        }
        t.field = part;
        if (!t.field.isEmpty())
            terms.push_back(t);
    }
    return terms;
}

int compareSortValues(const QVariant& a, const QVariant& b, bool caseless)
{
    bool okA = false, okB = false;
    // Both values must parse as numbers after trimming to compare numerically, so "10" sorts after
    // "9". If either one is text, both compare as text.
    const double na = a.toString().trimmed().toDouble(&okA);
    const double nb = b.toString().trimmed().toDouble(&okB);
    if (okA && okB)
        return na < nb ? -1 : (na > nb ? 1 : 0);
    const QString ta = caseless ? a.toString().toUpper() : a.toString();
    const QString tb = caseless ? b.toString().toUpper() : b.toString();
    return vrt::regionalTexts().compare(ta, tb);
}

void HeaderSortManager::Init(SortableList* list, int listControl, std::vector<SortKeyComponent> key,
                             std::optional<QStringList> viewFields, bool viewOverSql,
                             const QString& section, const QString& location)
{
    // A null list leaves the manager uninitialised.
    if (m_list || !list)
        return;
    m_list = list;
    LISTCONTROL = listControl;
    FORCECHANGESIGNORDER = false;
    LASTKEYCODE = ClickPlain;
    NOCASE = true;
    USEPICTUREFORCASE = false;
    DISABLENONVIEWCOLUMNS = true;
    m_view = std::move(viewFields);
    if (m_view && viewOverSql)
        NOCASE = false;
    m_key = std::move(key);
    PREVSORTORDER = 0;
    SORTORDER = 0;
    m_sortQueue.clear();
    m_headers.clear();
    // The unmarked texts are kept so RestoreHeaders can wipe the marks later. They must be read
    // before any mark is written.
    for (int c = 1; c <= m_list->columnCount(); ++c)
        m_headers.push_back({m_list->headerText(c), m_list->fieldName(c)});
    MULTIPLECOLUMNS = true;
    // State is restored only when both section and location are non-blank.
    if (!section.trimmed().isEmpty() && !location.trimmed().isEmpty()) {
        SetStorage(section, location);
        RestoreSortState();
    }
}

void HeaderSortManager::Kill()
{
    if (!m_list)
        return;
    // Saving must come before ClearSort, which empties the queue that SortStateText reads.
    SaveSortState();
    ClearSort();
    m_headers.clear();
    // With the list gone, isInitialised is false and a new Init is accepted.
    m_list = nullptr;
}

const QObject* HeaderSortManager::listObject() const { return dynamic_cast<const QObject*>(m_list); }

bool HeaderSortManager::columnExists(int column) const
{
    return m_list && column >= 1 && column <= m_list->columnCount();
}

// Columns are matched to what Init read by the field they show, so two columns showing one
// field share the first one's text.
const HeaderSortManager::HeaderRow* HeaderSortManager::headerRowOf(int column) const
{
    if (!columnExists(column))
        return nullptr;
    const QString field = m_list->fieldName(column);
    for (const HeaderRow& h : m_headers)
        if (h.field == field)
            return &h;
    return nullptr;
}

QString HeaderSortManager::ColumnFieldName(int column) const
{
    const HeaderRow* h = headerRowOf(column);
    // The field is upper-cased, so stored state and view checks ignore case. An unknown column
    // gives an empty name, which IsKeyField rejects.
    return h ? h->field.toUpper() : QString();
}

QString HeaderSortManager::ColumnHeaderText(int column) const
{
    const HeaderRow* h = headerRowOf(column);
    return h ? vrt::clipTrailing(h->text) : QString();
}

void HeaderSortManager::RestoreHeaders()
{
    if (!m_list)
        return;
    // Writes back the Init snapshot, removing every mark.
    for (int c = 1; c <= m_list->columnCount(); ++c)
        if (const HeaderRow* h = headerRowOf(c))
            m_list->setHeaderText(c, h->text);
}

void HeaderSortManager::TakeHeaderClick(int column, int keyCode)
{
    // Column 0, columns out of range and hidden or zero-width columns are ignored.
    if (!m_list || column == 0 || !columnExists(column) || m_list->width(column) == 0)
        return;
    const QString name = ColumnFieldName(column);
    if (!IsKeyField(name))
        return;
    // The program's check may end this manager, or the window of a list that is a widget's.
    bool sortable = true;
    if (!CallOut(m_life, listObject()).survives([&] { sortable = CheckSortColumn(name); }))
        return;
    // A column the check refuses can still be chosen, but some repeats are dropped: a click on the
    // current column when at most one column is queued, or a Ctrl+click on a column already
    // queued.
    if (!sortable) {
        if (m_sortQueue.size() <= 1 && column == std::abs(PREVSORTORDER))
            return;
        if (m_sortQueue.size() > 1 && keyCode == ClickCtrl)
            for (const SortRow& r : m_sortQueue)
                if (r.LISTSORTCOLUMN == column)
                    return;
    }
    LASTKEYCODE = keyCode;
    if (keyCode == ClickShift) {
        // The list's own order (notes by date), not its key alone; and no column is current,
        // so the next plain click sorts ascending.
        ResetSort();
        return;
    }
    // FORCECHANGESIGNORDER makes a repeat click on the same column flip its direction in
    // UpdateSortQueue. It is cleared only after a successful apply.
    SORTORDER = column;
    FORCECHANGESIGNORDER = true;
    if (!UpdateSortQueue() || !BuildAndApplyOrder())
        return;
    // This matters after Ctrl clicks, which leave PREVSORTORDER untouched: with PREVSORTORDER -2,
    // a Ctrl+click on column 3 sets it to 3, so a later plain click on 3 reverses it.
    if (std::abs(PREVSORTORDER) != SORTORDER)
        PREVSORTORDER = SORTORDER;
}

bool HeaderSortManager::UpdateSortQueue()
{
    int code = LASTKEYCODE;
    // Without multi-column mode, Ctrl acts as a plain click.
    if (code == ClickCtrl && !MULTIPLECOLUMNS)
        code = ClickPlain;
    switch (code) {
    case ClickPlain:
        // A plain click on column 2 with nothing sorted sets PREVSORTORDER to 2. A second click
        // makes it -2 (descending), and a third makes it 2 again. The queue is always reduced to
        // that one row.
        if (std::abs(PREVSORTORDER) == SORTORDER && FORCECHANGESIGNORDER)
            PREVSORTORDER = -PREVSORTORDER;
        else
            PREVSORTORDER = std::abs(SORTORDER);
        m_sortQueue = {{SORTORDER, PREVSORTORDER}};
        break;
    case ClickCtrl: {
        // A new column joins the end of the queue ascending. A column already queued flips its
        // sign in place, keeping its rank.
        auto it = std::find_if(m_sortQueue.begin(), m_sortQueue.end(),
                               [&](const SortRow& r) { return r.LISTSORTCOLUMN == SORTORDER; });
        if (it == m_sortQueue.end())
            m_sortQueue.push_back({SORTORDER, SORTORDER});
        else if (FORCECHANGESIGNORDER)
            it->PREVLISTSORTCOLUMN = -it->PREVLISTSORTCOLUMN;
        break;
    }
    case ClickShift:
        return ResetSort();
    default:
        // Any other key code leaves the queue as it is but still applies it.
        break;
    }
    return true;
}

bool HeaderSortManager::BuildAndApplyOrder()
{
    // No current column: nothing is applied, and the result counts as surviving.
    if (SORTORDER == 0)
        return true;
    // If the current column vanished or was hidden, it falls back to the previous one and nothing
    // is applied.
    if (!columnExists(SORTORDER) || m_list->width(SORTORDER) == 0) {
        SORTORDER = std::abs(PREVSORTORDER);
        return true;
    }
    RestoreHeaders();
    QString order;
    QStringList used;
    const size_t n = m_sortQueue.size();
    for (size_t i = 0; i < n; ++i) {
        const SortRow& r = m_sortQueue[i];
        if (!columnExists(r.LISTSORTCOLUMN))
            continue;
        const QString sign = r.descending() ? QStringLiteral("-") : QStringLiteral("+");
        // With more than one queued column the mark carries the rank from 1, e.g. "[-2]"; a single
        // column gets "[+]" or "[-]".
        m_list->setHeaderText(r.LISTSORTCOLUMN, ColumnHeaderText(r.LISTSORTCOLUMN) + QLatin1Char('[') + sign
                                                     + (n > 1 ? QString::number(i + 1) : QString()) + QLatin1Char(']'));
        const QString element = SortExpression(sign, m_list->fieldName(r.LISTSORTCOLUMN),
                                               m_list->picture(r.LISTSORTCOLUMN).left(10));
        // Stored upper-cased so key labels match regardless of case.
        used << element.toUpper();
        order += (order.isEmpty() ? QString() : QStringLiteral(",")) + element;
    }
    // Key components the queue doesn't already use, in either direction and with or without UPPER,
    // are appended as tie-breakers. Sorting descending by CON:Ime with key CON:ID and picture
    // "@S20" gives "-UPPER(CON:Ime),+CON:ID".
    for (const SortKeyComponent& k : m_key) {
        const QString label = k.label.toUpper();
        const bool covered = used.contains(QLatin1Char('+') + label) || used.contains(QLatin1Char('-') + label)
                             || used.contains(QStringLiteral("+UPPER(") + label + QLatin1Char(')'))
                             || used.contains(QStringLiteral("-UPPER(") + label + QLatin1Char(')'));
        if (!covered)
            order += (order.isEmpty() ? QString() : QStringLiteral(",")) + (k.ascending ? QLatin1Char('+') : QLatin1Char('-')) + label;
    }
    // The program's sort may end this manager, or the window with a list that is a widget's.
    if (!CallOut(m_life, listObject()).survives([&] { ApplySort(order); }))
        return false;
    // The list's own sort is a hook of the program's too.
    if (!m_view && !CallOut(m_life, listObject()).survives([&] { m_list->sortRows(order); }))
        return false;
    // Cleared only once both hooks have run and the manager survived.
    FORCECHANGESIGNORDER = false;
    return true;
}

QString HeaderSortManager::SortExpression(const QString& sign, const QString& name, const QString& picture)
{
    // The second character of the picture decides. A picture shorter than two characters borrows
    // from the appended "@S", and an empty one reads as 'S'. "@n10" gives 'N', so the field sorts
    // as it is, without UPPER.
    const QChar t = (picture + QStringLiteral("@S")).at(1).toUpper();
    if (t == QLatin1Char('N') || t == QLatin1Char('T') || t == QLatin1Char('D') || t == QLatin1Char('E'))
        return sign + name;
    if (NOCASE || (USEPICTUREFORCASE && t == QLatin1Char('S')))
        return sign + QStringLiteral("UPPER(") + name + QLatin1Char(')');
    return sign + name;
}

bool HeaderSortManager::IsKeyField(const QString& name)
{
    if (name.isEmpty())
        return false;
    // Without a view, or with the restriction off, any named field qualifies; otherwise the name
    // must match a view label, ignoring case.
    if (!m_view || !DISABLENONVIEWCOLUMNS)
        return true;
    for (const QString& label : *m_view)
        if (label.toUpper() == name.toUpper())
            return true;
    return false;
}

void HeaderSortManager::ClearSort()
{
    // Leaves SORTORDER as it is and calls no hook; ResetSort adds the ApplySort with empty text
    // that returns the list's own order.
    RestoreHeaders();
    PREVSORTORDER = 0;
    m_sortQueue.clear();
}

bool HeaderSortManager::ResetSort()
{
    ClearSort();
    return CallOut(m_life, listObject()).survives([&] { ApplySort(QString()); });
}

QString HeaderSortManager::SortStateText() const
{
    QStringList parts;
    for (const SortRow& r : m_sortQueue)
        parts << (r.descending() ? QStringLiteral("-") : QString()) + ColumnFieldName(r.LISTSORTCOLUMN);
    return parts.join(QLatin1Char(','));
}

bool HeaderSortManager::SetSortFromText(const QString& text)
{
    // Cleared first, so if no token is accepted, nothing is sorted afterwards.
    SORTORDER = 0;
    PREVSORTORDER = 0;
    m_sortQueue.clear();
    if (text.trimmed().isEmpty()) {
        RestoreHeaders();
        return true;
    }
    for (QString token : text.split(QLatin1Char(','))) {
        token = token.trimmed();
        bool descending = false;
        if (token.startsWith(QLatin1Char('+')) || token.startsWith(QLatin1Char('-'))) {
            descending = token.startsWith(QLatin1Char('-'));
            token = token.mid(1).trimmed();
        }
        token = token.toUpper();
        if (token.isEmpty())
            continue;
        int column = 0;
        // The first visible column showing the field is used.
        for (int c = 1; m_list && c <= m_list->columnCount() && !column; ++c)
            if (m_list->width(c) != 0 && m_list->fieldName(c).toUpper() == token)
                column = c;
        if (!column || !IsKeyField(token))
            continue;
        bool sortable = true;
        if (!CallOut(m_life, listObject()).survives([&] { sortable = CheckSortColumn(token); }))
            return false;
        // A column the check refuses is restored, but only ascending.
        if (!sortable)
            descending = false;
        SORTORDER = column;
        PREVSORTORDER = descending ? -column : column;
        m_sortQueue.push_back({column, PREVSORTORDER});
        // In single-column mode only the first accepted token is kept.
        if (!MULTIPLECOLUMNS)
            break;
    }
    return BuildAndApplyOrder();
}

void HeaderSortManager::SetStorage(const QString& section, const QString& location)
{
    INIFILENAME = location;
    PROCEDURENAME = section;
}

std::optional<unsigned> HeaderSortManager::registryRoot() const
{
    bool ok = false;
    // "-2147483646" gives 2, so HKEY_LOCAL_MACHINE. Any other text, such as a file path, means an
    // INI file.
    const long long v = INIFILENAME.trimmed().toLongLong(&ok);
    // Root handles are written as signed 32-bit values: HKEY_CURRENT_USER is -2147483647.
    if (!ok || v < -2147483648LL || v > -2147483642LL)
        return std::nullopt;
    return static_cast<unsigned>(v + 2147483648LL);
}

QString HeaderSortManager::stateKey() const
{
    return QStringLiteral("SortHeader_") + QString::number(LISTCONTROL);
}

QString HeaderSortManager::registryPath(unsigned root) const
{
    // The key ends in "SortHeader_" plus LISTCONTROL, e.g. "SortHeader_5", so lists of one
    // procedure keep separate states.
    return QLatin1String(kRootNames[root]) + QLatin1Char('/') + vrt::normalizePath(vrt::clipTrailing(PROCEDURENAME))
           + QLatin1Char('/') + stateKey();
}

bool HeaderSortManager::hasStorage() const
{
    return !vrt::clipTrailing(INIFILENAME).isEmpty() && !vrt::clipTrailing(PROCEDURENAME).isEmpty();
}

void HeaderSortManager::SaveSortState()
{
    if (!hasStorage())
        return;
    if (const auto root = registryRoot()) {
        const auto settings = registrySettings();
        vrt::makeSettingsStorePrivate(*settings);
        settings->setValue(registryPath(*root), SortStateText());
    } else
        vrt::IniFile(vrt::clipTrailing(INIFILENAME)).put(vrt::clipTrailing(PROCEDURENAME), stateKey(), SortStateText());
}

bool HeaderSortManager::RestoreSortState()
{
    // No storage means nothing to restore, which counts as surviving.
    if (!hasStorage())
        return true;
    if (const auto root = registryRoot())
        return SetSortFromText(registrySettings()->value(registryPath(*root)).toString());
    return SetSortFromText(vrt::IniFile(vrt::clipTrailing(INIFILENAME)).get(vrt::clipTrailing(PROCEDURENAME), stateKey()));
}

} // namespace VelmoraDll
