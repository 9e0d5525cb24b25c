/*
 * Maps organiser items (contacts, calendar events, notes and journal entries) onto their tables'
 * record buffers through a list of named properties for each kind, each with a getter and an
 * optional setter on buffer fields. An OrganiserItem keeps its values as text keyed by lower-case
 * property name, plus a snapshot of the record as it was read. get answers from that map; set
 * replays the kept values into a cleared buffer, applies the new value and reads every property
 * back. save and remove restore the snapshot first, so a record another program changed meanwhile
 * is reported rather than overwritten. count, at and find walk a table in primary-key order, and
 * byEntryId parses a "prefix-number" id and loads that row.
 */
#include "services/OutlookOrganiserItems.h"

#include "data/Dictionary.h"
#include "data/TableManagers.h"
#include "runtime/DateTime.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>
#include <functional>
#include <vector>

namespace office {
namespace {

// One property of an item: how it reads from and writes to the thread's record buffer. A
// property without a writer is read only.
struct Property {
    // Lower-case key; findProperty trims and lowers the caller's name before comparing it with
    // this.
    const char* name;
    // Reads the buffer field as it stands when called, not a copy taken when the property was
    // built.
    std::function<QString()> get;
    // Returns false and puts the reason in the second argument when the value is refused; empty
    // for read-only properties.
    std::function<bool(const QString&, QString*)> set;
};

QString text(const std::string& s) { return QString::fromStdString(s); }

// Text into a column of `capacity` characters: refused, never cut, when it does not fit.
std::function<bool(const QString&, QString*)> into(std::string& field, int capacity, const char* property)
{
    // The field is captured by reference, so the setter writes straight into the buffer column.
    // The capacity is counted in QString characters: with capacity 20, a 21-character phone number
    // is refused.
    return [&field, capacity, property](const QString& value, QString* why) {
        if (value.size() > capacity) {
            *why = QStringLiteral("%1 holds at most %2 characters").arg(QLatin1String(property)).arg(capacity);
            return false;
        }
        field = value.toStdString();
        return true;
    };
}

// The getter and setter share the same column reference, so a value that is set reads back
// unchanged.
Property textProperty(const char* name, std::string& field, int capacity)
{
    return {name, [&field] { return text(field); }, into(field, capacity, name)};
}

// Trims, takes "True"/"False" in any case as 1/0, and otherwise needs a whole decimal number: " 42
// " gives 42, while "yes" or "4.5" fail.
bool number(const QString& value, long* out)
{
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        *out = 1;
        return true;
    }
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        *out = 0;
        return true;
    }
    bool ok = false;
    *out = v.toLong(&ok);
    return ok;
}

// With flag set, any non-zero input is stored as 1, so "5" and "true" both store 1 and "0" or
// "False" store 0. The getter always returns decimal text.
Property numberProperty(const char* name, int32_t& field, bool flag = false)
{
    return {name, [&field] { return QString::number(field); },
            [&field, name, flag](const QString& value, QString* why) {
                long n = 0;
                if (!number(value, &n)) {
                    *why = QStringLiteral("%1 takes a number").arg(QLatin1String(name));
                    return false;
                }
                field = int32_t(flag ? (n != 0) : n);
                return true;
            }};
}

// "2024-03-01 14:30", "1.3.2024 14:30", "1.3.2024." or a date alone (its time 0).
std::optional<std::pair<int, int>> dateTime(const QString& value)
{
    // Empty text is a valid value, day 0 and time 0, which clears the date rather than being
    // refused.
    const QString v = value.trimmed();
    if (v.isEmpty())
        return std::pair{0, 0};
    // The library's own text form is tried first; a non-zero day means it parsed.
    const auto iso = vrt::dateTimeFromText(v);
    if (iso.first != 0)
        return iso;
    // Day.month.year with an optional trailing dot, then an optional H:MM or H:MM:SS. For
    // "1.3.2024 14:30" the captures are 1, 3, 2024, 14, 30 and no seconds.
    static const QRegularExpression local(QStringLiteral(
        "^(\\d{1,2})\\.\\s*(\\d{1,2})\\.\\s*(\\d{4})\\.?(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = local.match(v);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate takes year, month, day, so the captures are used in reverse order. A date such as
    // 31.2.2024 gives a day of 0, which is refused.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const int day = vrt::dayFromDate(date);
    if (day == 0)
        return std::nullopt;
    int time = 0;
    if (!m.captured(4).isEmpty()) {
        // Missing seconds count as 0. An hour such as 25 makes QTime invalid, and the text is
        // refused.
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!t.isValid())
            return std::nullopt;
        time = vrt::timeFromQTime(t);
    }
    return std::pair{day, time};
}

// With dateOnly, the getter shows only the day and the setter changes only the day, keeping the
// stored time. Setting "startdate" to "2.3.2024 10:00" moves the day and leaves the start time as
// it was.
Property dateTimeProperty(const char* name, int32_t& day, int32_t& time, bool dateOnly)
{
    return {name,
            [&day, &time, dateOnly] {
                return dateOnly ? vrt::dayToText(day) : vrt::dateTimeToText(day, time);
            },
            [&day, &time, name, dateOnly](const QString& value, QString* why) {
                const auto dt = dateTime(value);
                if (!dt) {
                    *why = QStringLiteral("%1 takes a date and time (\"2024-03-01 14:30\" or \"1.3.2024 14:30\")")
                               .arg(QLatin1String(name));
                    return false;
                }
                day = dt->first;
                if (!dateOnly)
                    time = dt->second;
                return true;
            }};
}

// Each part is trimmed and blank parts are dropped, so separators never double: {"A", " ", "B"}
// joined by a space gives "A B".
QString joined(std::initializer_list<QString> parts, const QString& separator)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(separator);
}

// Some names share a column (company and companyname; webpage and personalhomepage), so writing
// either changes both. customerid reads empty while the record's ID is 0.
std::vector<Property> contactProperties()
{
    CON_Contacts_Rec& r = CON();
    auto fullName = [&r] { return joined({text(r.IME), text(r.SREDNJEIME), text(r.PREZIME)}, QStringLiteral(" ")); };
    return {
        textProperty("firstname", r.IME, 255),
        textProperty("lastname", r.PREZIME, 255),
        textProperty("middlename", r.SREDNJEIME, 255),
        textProperty("companyname", r.TVRTKA, 255),
        textProperty("company", r.TVRTKA, 255),
        textProperty("email1address", r.EMAIL, 255),
        textProperty("email2address", r.EMAIL2, 255),
        textProperty("email3address", r.TEMAIL, 100),
        textProperty("webpage", r.WEB, 255),
        textProperty("personalhomepage", r.WEB, 255),
        textProperty("businesshomepage", r.TWEB, 100),
        textProperty("hometelephonenumber", r.PHONE1, 50),
        textProperty("mobiletelephonenumber", r.PHONE2, 50),
        textProperty("home2telephonenumber", r.PHONE3, 50),
        textProperty("businesstelephonenumber", r.TPHONE1, 20),
        textProperty("business2telephonenumber", r.TPHONE2, 20),
        textProperty("businessfaxnumber", r.TPHONE3, 20),
        textProperty("homeaddressstreet", r.ADRESA1, 255),
        textProperty("homeaddresspostalcode", r.POSTBROJ, 20),
        textProperty("homeaddresscity", r.GRAD, 100),
        textProperty("homeaddresscountry", r.DRZAVA, 100),
        textProperty("businessaddressstreet", r.TADRESA1, 200),
        textProperty("businessaddresspostalcode", r.TPOSTBROJ, 20),
        textProperty("businessaddresscity", r.TGRAD, 100),
        textProperty("businessaddresscountry", r.TDRZAVA, 100),
        textProperty("body", r.NAPOMENA, 8000),
        {"fullname", fullName,
         [&r](const QString& value, QString* why) {
             // The last word is the surname, the rest the given names.
             QStringList words = value.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
             // "  A  B  C " gives surname "C", given names "A B" and an empty middle name. One
             // word fills only the surname; empty text clears all three. Evaluation stops at the
             // first refused part.
             const QString last = words.isEmpty() ? QString() : words.takeLast();
             return into(r.PREZIME, 255, "FullName")(last, why) &&
                    into(r.IME, 255, "FullName")(words.join(QLatin1Char(' ')), why) &&
                    into(r.SREDNJEIME, 255, "FullName")(QString(), why);
         }},
        {"companyandfullname", [&r, fullName] { return joined({text(r.TVRTKA), fullName()}, QStringLiteral(" ")); }, {}},
        {"customerid", [&r] { return r.ID ? QString::number(r.ID) : QString(); }, {}},
        {"homeaddress",
         [&r] {
             // Lines are joined by CRLF, with postal code and city on one line. Street "S 1",
             // empty second line, "10000" and city "T", with no country, read as "S 1\r\n10000 T".
             return joined({text(r.ADRESA1), text(r.ADRESA2), joined({text(r.POSTBROJ), text(r.GRAD)}, QStringLiteral(" ")),
                            text(r.DRZAVA)},
                           QStringLiteral("\r\n"));
         },
         {}},
        {"businessaddress",
         [&r] {
             return joined({text(r.TADRESA1), text(r.TADRESA2), joined({text(r.TPOSTBROJ), text(r.TGRAD)}, QStringLiteral(" ")),
                            text(r.TDRZAVA)},
                           QStringLiteral("\r\n"));
         },
         {}},
    };
}

// Appointments and tasks share this property list and the calendar record buffer.
std::vector<Property> eventProperties()
{
    CAL_CalendarEvents_Rec& r = CAL();
    // Empty when the reminder is off or there is no start date. A start with time 0 counts as
    // midnight.
    auto reminderTime = [&r]() -> QString {
        if (!r.ISREMINDER || r.STARTDATETIME_DATE == 0)
            return {};
        const QDateTime start(vrt::dateFromDay(r.STARTDATETIME_DATE),
                              r.STARTDATETIME_TIME ? vrt::qtimeFromTime(r.STARTDATETIME_TIME) : QTime(0, 0));
        // A start of 1.3.2024 00:10 with 30 minutes before gives 29.2.2024 23:40, because
        // QDateTime carries the change of day.
        const QDateTime at = start.addSecs(-60LL * r.REMINDERMINUTESBEFORESTART);
        return vrt::dateTimeToText(vrt::dayFromDate(at.date()), vrt::timeFromQTime(at.time()));
    };
    return {
        textProperty("subject", r.SUBJECT, 256),
        textProperty("location", r.LOCATION, 256),
        textProperty("body", r.BODY, 8000),
        textProperty("remindersoundfile", r.REMAINDERSOUNDFILE, 256),
        numberProperty("importance", r.IMPORTANCELEVEL),
        numberProperty("busystatus", r.BUSYSTATUS),
        numberProperty("status", r.STATUS),
        numberProperty("alldayevent", r.ISALLDAYEVENT, true),
        numberProperty("reminderset", r.ISREMINDER, true),
        numberProperty("reminderminutesbeforestart", r.REMINDERMINUTESBEFORESTART),
        dateTimeProperty("start", r.STARTDATETIME_DATE, r.STARTDATETIME_TIME, false),
        dateTimeProperty("end", r.ENDDATETIME_DATE, r.ENDDATETIME_TIME, false),
        dateTimeProperty("startdate", r.STARTDATETIME_DATE, r.STARTDATETIME_TIME, true),
        dateTimeProperty("duedate", r.ENDDATETIME_DATE, r.ENDDATETIME_TIME, true),
        {"sensitivity", [&r] { return QString::number(r.ISPRIVATE ? 2 : 0); },
         [&r](const QString& value, QString* why) {
             // The getter shows only 0 or 2. Setting 1 stores not private, and 2 or more stores
             // private.
             long n = 0;
             if (!number(value, &n)) {
                 *why = QStringLiteral("Sensitivity takes a number");
                 return false;
             }
             // Private (2) and confidential (3) are kept as private; the calendar knows no more.
             r.ISPRIVATE = n >= 2;
             return true;
         }},
        {"remindertime", reminderTime,
         [&r](const QString& value, QString* why) {
             // Refuses empty or unparsable text, and any value while the start date is 0, because
             // the minutes are counted from the start.
             const auto at = dateTime(value);
             if (!at || at->first == 0 || r.STARTDATETIME_DATE == 0) {
                 *why = QStringLiteral("ReminderTime takes a date and time, after the start is set");
                 return false;
             }
             const QDateTime start(vrt::dateFromDay(r.STARTDATETIME_DATE),
                                   r.STARTDATETIME_TIME ? vrt::qtimeFromTime(r.STARTDATETIME_TIME) : QTime(0, 0));
             const QDateTime when(vrt::dateFromDay(at->first), at->second ? vrt::qtimeFromTime(at->second) : QTime(0, 0));
             r.ISREMINDER = 1;
             // Whole minutes from the reminder to the start, cut down toward zero. A reminder at
             // 14:00 for a 14:30 start stores 30; a reminder after the start stores 0.
             r.REMINDERMINUTESBEFORESTART = int32_t(std::max<qint64>(0, when.secsTo(start) / 60));
             return true;
         }},
        // A sound of its own is what the sound file column says; these two switches follow it.
        {"reminderoverridedefault", [&r] { return QString::number(r.REMAINDERSOUNDFILE.empty() ? 0 : 1); },
         [](const QString&, QString*) { return true; }},
        {"reminderplaysound", [&r] { return QString::number(r.REMAINDERSOUNDFILE.empty() ? 0 : 1); },
         [](const QString&, QString*) { return true; }},
    };
}

// Notes and journal entries share the column names NASLOV, NAPOMENA, DATUM, VRIJEME and OPIS. They
// differ only in what the date and OPIS are called: "start" and "type" for a journal,
// "creationtime" and "categories" for a note.
template <class Rec>
std::vector<Property> noteProperties(Rec& r, bool journal)
{
    std::vector<Property> out{
        textProperty("subject", r.NASLOV, 255),
        textProperty("body", r.NAPOMENA, 8000),
        dateTimeProperty(journal ? "start" : "creationtime", r.DATUM, r.VRIJEME, false),
    };
    if (journal)
        out.push_back(textProperty("type", r.OPIS, 255));
    else
        out.push_back(textProperty("categories", r.OPIS, 255));
    return out;
}

// What each kind needs for table access and for its entry id.
struct Table {
    // Passed to Access, and to Relate when deleting.
    Tbl slot;
    // The key used for fetching one row and for ordering a walk over the table.
    int primaryKey;
    // Must stay one of the prefixes the pattern in byEntryId accepts, or the ids produced cannot
    // be looked up again.
    const char* idPrefix;
};

// Appointment and Task share the calendar table and the "event-" prefix. Values outside the enum
// fall back to contacts.
Table tableOf(OrganiserKind kind)
{
    switch (kind) {
    case OrganiserKind::Contact:
        return {Tbl::CON_Contacts, CON.IDKey, "contact-"};
    case OrganiserKind::Appointment:
    case OrganiserKind::Task:
        return {Tbl::CAL_CalendarEvents, CAL.PK_CalendarEvents, "event-"};
    case OrganiserKind::Note:
        return {Tbl::Notes, NOTE.IDKey, "note-"};
    case OrganiserKind::Journal:
        return {Tbl::Dnevnik, DNE.IDKey, "journal-"};
    }
    return {Tbl::CON_Contacts, CON.IDKey, "contact-"};
}

// Builds a new list on every call, bound to the record buffer returned at that moment. Values
// outside the enum give an empty list.
std::vector<Property> propertiesOf(OrganiserKind kind)
{
    switch (kind) {
    case OrganiserKind::Contact:
        return contactProperties();
    case OrganiserKind::Appointment:
    case OrganiserKind::Task:
        return eventProperties();
    case OrganiserKind::Note:
        return noteProperties(NOTE(), false);
    case OrganiserKind::Journal:
        return noteProperties(DNE(), true);
    }
    return {};
}

// The record number of the buffer, and setting it for a fetch.
int32_t& rowOf(OrganiserKind kind)
{
    // Contacts and any value outside the enum use the contact row number.
    switch (kind) {
    case OrganiserKind::Appointment:
    case OrganiserKind::Task:
        return CAL().EVENTID;
    case OrganiserKind::Note:
        return NOTE().ID;
    case OrganiserKind::Journal:
        return DNE().ID;
    case OrganiserKind::Contact:
        break;
    }
    return CON().ID;
}

// Used only to word error messages.
const char* kindName(OrganiserKind kind)
{
    switch (kind) {
    case OrganiserKind::Appointment:
        return "an appointment";
    case OrganiserKind::Task:
        return "a task";
    case OrganiserKind::Note:
        return "a note";
    case OrganiserKind::Journal:
        return "a journal entry";
    case OrganiserKind::Contact:
        break;
    }
    return "a contact";
}

// Opens the table only when it is not open yet. On failure it returns nullptr and puts the table's
// error text in the reason.
vrt::FileManager* opened(OrganiserKind kind, QString* why)
{
    vrt::FileManager& f = Access(tableOf(kind).slot);
    if (!f.Opened() && f.TryOpen() != 0) {
        *why = QStringLiteral("the organiser's records cannot be opened: ") + f.ErrorText();
        return nullptr;
    }
    return &f;
}

// Properties kept through other ones (the name's parts, the start's date, the reminder's
// minutes): written when the caller sets them, never copied back on their own.
bool derived(const char* name)
{
    // Skipped when stored values are written back. Replaying "fullname" would split it again and
    // put a middle name into the given names, and replaying "remindertime" would recount the
    // minutes from whatever start the buffer holds.
    for (const char* d : {"fullname", "remindertime", "startdate", "duedate", "company", "personalhomepage"})
        if (std::strcmp(name, d) == 0)
            return true;
    return false;
}

// Case-insensitive after trimming; the first entry with that name wins, and nullptr means the kind
// has no such property.
const Property* findProperty(const std::vector<Property>& all, const QString& name)
{
    const QString key = name.trimmed().toLower();
    for (const Property& p : all)
        if (key == QLatin1String(p.name))
            return &p;
    return nullptr;
}

// "[Email1Address] = 'o''brien@x.hr' and [CompanyName] = 'Obrt'" -> (property, value) pairs.
std::optional<std::vector<std::pair<QString, QString>>> conditions(const QString& filter)
{
    // Each condition must be a bracketed name, "=", and a single-quoted value with '' for a quote.
    // Empty text, other operators, "or", or a trailing "and" give nullopt.
    static const QRegularExpression one(QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s*=\\s*'((?:[^']|'')*)'\\s*"));
    static const QRegularExpression glue(QStringLiteral("^and\\s+"), QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<QString, QString>> out;
    QString rest = filter.trimmed();
    while (true) {
        const auto m = one.match(rest);
        if (!m.hasMatch())
            return std::nullopt;
        out.emplace_back(m.captured(1), m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'")));
        // The match length includes the spaces after the closing quote, so rest starts at "and" or
        // is empty.
        rest = rest.mid(m.capturedLength());
        if (rest.isEmpty())
            return out;
        const auto g = glue.match(rest);
        if (!g.hasMatch())
            return std::nullopt;
        rest = rest.mid(g.capturedLength());
    }
}

} // namespace

// Numbers 1 to 5 are cast straight to the enum; anything else has no kind.
std::optional<OrganiserKind> organiserKindOf(int itemType)
{
    if (itemType >= 1 && itemType <= 5)
        return OrganiserKind(itemType);
    return std::nullopt;
}

// Only these five folder numbers name an organiser kind; any other gives nullopt.
std::optional<OrganiserKind> organiserKindOfFolder(int folder)
{
    switch (folder) {
    case 9:
        return OrganiserKind::Appointment;
    case 10:
        return OrganiserKind::Contact;
    case 11:
        return OrganiserKind::Journal;
    case 12:
        return OrganiserKind::Note;
    case 13:
        return OrganiserKind::Task;
    default:
        return std::nullopt;
    }
}

// Only folders 4, 5 and 6 have a mail table name; any other gives nullptr.
const char* organiserMailFolder(int folder)
{
    switch (folder) {
    case 4:
        return "xDraft_1";
    case 5:
        return "xSent_1";
    case 6:
        return "xInbox_1";
    default:
        return nullptr;
    }
}

// Returns -1 with a reason if either table cannot be opened, the query fails, or the first column
// is not a number. Counts the EMAIL rows whose INBOXID belongs to an Inbox row with ENNAZIV equal
// to systemName.
long organiserMailCount(const char* systemName, QString* why)
{
    // Both tables are made when missing, as every other reader of the mail does.
    for (Tbl table : {Tbl::EMAIL, Tbl::Inbox}) {
        vrt::FileManager& f = Access(table);
        if (!f.Opened() && f.TryOpen() != 0) {
            *why = QStringLiteral("the organiser's mail cannot be opened: ") + f.ErrorText();
            return -1;
        }
    }
    vrt::FileManager& sql = Access(Tbl::SQL_File);
    const std::string statement = "SELECT COUNT(*) FROM " + Access(Tbl::EMAIL).SqlName() + " WHERE INBOXID IN (SELECT ID FROM "
                                  + Access(Tbl::Inbox).SqlName() + " WHERE ENNAZIV = '" + systemName + "')";
    long n = -1;
    if (sql.ExecSql(statement) == 0 && sql.Next() == 0) {
        bool ok = false;
        n = QString::fromStdString(SQL().F1).toLong(&ok);
        if (!ok)
            n = -1;
    }
    if (n < 0)
        *why = QStringLiteral("the organiser's mail cannot be counted: ") + sql.ErrorText();
    sql.EndSequence();
    return n;
}

// Contact row 42 gives "contact-42". A task also gets the "event-" prefix, and an item not yet
// saved (row 0) gets an empty id.
QString OrganiserItem::entryId() const
{
    return m_row ? QLatin1String(tableOf(m_kind).idPrefix) + QString::number(m_row) : QString();
}

// "entryid" is answered before the property list is checked. A known property that was never read
// or set gives an empty string, because values come from the map and not from the buffer.
std::optional<QString> OrganiserItem::get(const QString& property, QString* why) const
{
    const QString key = property.trimmed().toLower();
    if (key == QLatin1String("entryid"))
        return entryId();
    const auto all = propertiesOf(m_kind);
    if (!findProperty(all, key)) {
        *why = QStringLiteral("%1 of the organiser keeps no %2").arg(QLatin1String(kindName(m_kind)), property.trimmed());
        return std::nullopt;
    }
    const auto it = m_values.find(key);
    return it == m_values.end() ? QString() : it->second;
}

// Read-only and unknown properties are refused with different reasons. Property names are matched
// case-insensitively.
bool OrganiserItem::set(const QString& property, const QString& value, QString* why)
{
    const QString key = property.trimmed().toLower();
    const auto all = propertiesOf(m_kind);
    const Property* p = findProperty(all, key);
    if (!p || !p->set) {
        *why = p ? QStringLiteral("%1 is read only").arg(property.trimmed())
                 : QStringLiteral("%1 of the organiser keeps no %2").arg(QLatin1String(kindName(m_kind)), property.trimmed());
        return false;
    }
    // Checked against a scratch record, so a refused value leaves the item as it was; what a
    // composite property changes is read back in its parts.
    vrt::FileManager& f = Access(tableOf(m_kind).slot);
    // Clearing before replaying means the scratch record holds only this item's row and kept
    // values. Whether each replayed value is accepted is not checked.
    f.clearBuffer();
    rowOf(m_kind) = int32_t(m_row);
    for (const Property& q : all)
        if (q.set && !derived(q.name) && m_values.count(QLatin1String(q.name)))
            q.set(m_values.at(QLatin1String(q.name)), why);
    // A refused value returns before m_values is touched, so the item is left unchanged.
    if (!p->set(value, why))
        return false;
    // Reading every property back updates the ones that share columns. Setting "fullname" changes
    // the kept "firstname" and "lastname", and setting "start" changes "startdate".
    for (const Property& q : all)
        m_values[QLatin1String(q.name)] = q.get();
    return true;
}

// Must run while the buffer holds this item's record, because the snapshot and every value are
// taken from the buffer as it is now.
void OrganiserItem::readRecord()
{
    m_asRead.keep(Access(tableOf(m_kind).slot));
    m_values.clear();
    for (const Property& p : propertiesOf(m_kind))
        m_values[QLatin1String(p.name)] = p.get();
}

// Stops at the first refused value. Derived properties, and properties absent from the map, are
// left as the buffer has them.
bool OrganiserItem::writeRecord(QString* why)
{
    for (const Property& p : propertiesOf(m_kind)) {
        const auto it = m_values.find(QLatin1String(p.name));
        if (p.set && !derived(p.name) && it != m_values.end() && !p.set(it->second, why))
            return false;
    }
    return true;
}

// On a failed fetch, m_row and the kept values stay as they were.
bool OrganiserItem::load(long row)
{
    vrt::FileManager& f = Access(tableOf(m_kind).slot);
    f.clearBuffer();
    rowOf(m_kind) = int32_t(row);
    if (f.TryFetch(tableOf(m_kind).primaryKey) != 0)
        return false;
    m_row = row;
    readRecord();
    return true;
}

namespace {
// The first top-level contact group, 0 for none.
int32_t firstContactGroup()
{
    // Returns 0 when the group table cannot be opened, has no connection, the query fails, or no
    // group has TATAID 0.
    vrt::FileManager& g = Access(Tbl::CON_Group);
    if (!g.Opened() && g.TryOpen() != 0)
        return 0;
    vrt::odbc::Connection* c = g.session().connection();
    if (!c)
        return 0;
    vrt::odbc::Statement s(*c);
    if (!s.execDirect("SELECT MIN(\"ID\") FROM " + vrt::quoteName(g.SqlName()) + " WHERE \"TATAID\" = 0") || !s.fetch())
        return 0;
    return int32_t(s.integer(1).value_or(0));
}
} // namespace

// An item with a row is updated; one without a row is inserted, and its new row number is kept.
bool OrganiserItem::save(QString* why)
{
    vrt::FileManager* f = opened(m_kind, why);
    if (!f)
        return false;
    if (m_row) {
        // Written over the record as this item read it: what another program changed since
        // is not written back over.
        if (!m_asRead.restore(*f)) {
            *why = QStringLiteral("the record was not read");
            return false;
        }
        if (!writeRecord(why))
            return false;
        // A changed record is read again so the caller can retry; a missing or unavailable one is
        // reported as removed.
        if (const int rc = f->TryUpdate()) {
            if (rc == vrt::RecordChangedError) {
                readRecord(); // the record as it now stands, for the caller to change again
                *why = QStringLiteral("the record was changed by another program meanwhile and was not written; "
                                      "the item now holds it as it stands");
            } else if (rc == vrt::RecordNotAvailable || rc == vrt::RecordNotFound) {
                *why = QStringLiteral("the record was removed meanwhile");
            } else {
                *why = QStringLiteral("the record could not be written: ") + f->ErrorText();
            }
            return false;
        }
        // Read back after writing, so the snapshot and values match what is now stored.
        readRecord();
        return true;
    }
    // A new record starts from an empty buffer, so only the values this item was given are filled
    // in.
    f->clearBuffer();
    if (!writeRecord(why))
        return false;
    // The address book lists a contact under its group: a new one goes to the first group.
    if (m_kind == OrganiserKind::Contact && CON().GRUPAID == 0 && !(CON().GRUPAID = firstContactGroup())) {
        *why = QStringLiteral("there is no contact group to keep the contact in");
        return false;
    }
    // A note or journal entry given no time of its own is dated when it is made.
    if (m_kind == OrganiserKind::Note || m_kind == OrganiserKind::Journal) {
        const QDateTime now = QDateTime::currentDateTime();
        // The time is replaced together with the day, even when the caller gave a time but no
        // date.
        int32_t& day = m_kind == OrganiserKind::Note ? NOTE().DATUM : DNE().DATUM;
        int32_t& time = m_kind == OrganiserKind::Note ? NOTE().VRIJEME : DNE().VRIJEME;
        if (day == 0) {
            day = vrt::dayFromDate(now.date());
            time = vrt::timeFromQTime(now.time());
        }
    }
    if (f->TryInsert() != 0) {
        *why = QStringLiteral("the record could not be added: ") + f->ErrorText();
        return false;
    }
    // The row number is read from the buffer after the insert, which becomes this item's row and
    // entry id.
    m_row = rowOf(m_kind);
    readRecord();
    return true;
}

// An item never saved has nothing to delete; only its values are dropped.
bool OrganiserItem::remove(QString* why)
{
    if (!m_row) {
        m_values.clear();
        return true;
    }
    if (!opened(m_kind, why))
        return false;
    // The record as this item read it is what is deleted: one another program changed since
    // stays (the delete compares under its write lock).
    vrt::FileManager& f = Access(tableOf(m_kind).slot);
    vrt::RelationManager& r = Relate(tableOf(m_kind).slot);
    // The relation manager must be open and the snapshot restored before Delete can compare the
    // record.
    if (r.Open() != 0 || !m_asRead.restore(f)) {
        *why = QStringLiteral("the record could not be removed: ") + f.ErrorText();
        return false;
    }
    // No user is asked here: a row in use, or one that would take others along, stays.
    const vrt::UnaskedDeletes unasked(f);
    // Passes false to Delete; the outcome codes are handled as in save.
    if (const int rc = r.Delete(false)) {
        if (rc == vrt::RecordChangedError) {
            readRecord(); // the record as it now stands
            *why = QStringLiteral("the record was changed by another program meanwhile and was not removed; "
                                  "the item now holds it as it stands");
        } else if (rc == vrt::RecordNotAvailable || rc == vrt::RecordNotFound) {
            *why = QStringLiteral("the record was removed meanwhile");
        } else {
            *why = QStringLiteral("the record could not be removed: ") + f.ErrorText();
        }
        return false;
    }
    // After deleting, the item counts as not saved, so a later save inserts a new record.
    m_row = 0;
    m_values.clear();
    return true;
}

// Accepts appointments as well as tasks, since both share the calendar record. If the status is
// refused, nothing is saved.
bool OrganiserItem::markComplete(QString* why)
{
    if (m_kind != OrganiserKind::Task && m_kind != OrganiserKind::Appointment) {
        *why = QStringLiteral("only a task is marked complete");
        return false;
    }
    // The task form's statuses: 0 not started, 1 in progress, 2 done.
    return set(QStringLiteral("status"), QStringLiteral("2"), why) && save(why);
}

// Takes the row and values from the record the walk is on, then ends the walk. at and find
// therefore return right after building the item.
OrganiserItem OrganiserItem::fromBuffer(OrganiserKind kind, vrt::FileManager& f)
{
    OrganiserItem item(kind);
    item.m_row = rowOf(kind);
    item.readRecord();
    f.EndSequence();
    return item;
}

// Counts by walking every record in key order. It returns 0 both for an empty table and for a
// table that cannot be opened; only the second sets a reason.
long OrganiserItem::count(OrganiserKind kind, QString* why)
{
    vrt::FileManager* f = opened(kind, why);
    if (!f)
        return 0;
    long n = 0;
    if (f->Set(tableOf(kind).primaryKey) == 0)
        while (f->Next() == 0)
            ++n;
    return n;
}

// n counts from 1 in key order, and each call walks again from the start. An n below 1 or past the
// end gives nullopt without a reason.
std::optional<OrganiserItem> OrganiserItem::at(OrganiserKind kind, long n, QString* why)
{
    vrt::FileManager* f = opened(kind, why);
    if (!f || n < 1)
        return std::nullopt;
    long i = 0;
    if (f->Set(tableOf(kind).primaryKey) == 0)
        while (f->Next() == 0)
            if (++i == n)
                return fromBuffer(kind, *f);
    return std::nullopt;
}

// Skips the first `from` records and puts the 1-based position of the match in *found. With from 0
// and a match on the fourth record, found is 4, and passing 4 as from resumes after it. Values
// compare case-insensitively with the getter's text.
std::optional<OrganiserItem> OrganiserItem::find(OrganiserKind kind, const QString& filter, long from, long* found,
                                                 QString* why)
{
    const auto wanted = conditions(filter);
    if (!wanted) {
        *why = QStringLiteral("a filter is \"[Property] = 'value'\", several joined by \"and\": ") + filter;
        return std::nullopt;
    }
    const auto all = propertiesOf(kind);
    for (const auto& [property, value] : *wanted)
        if (!findProperty(all, property)) {
            *why = QStringLiteral("%1 of the organiser keeps no %2").arg(QLatin1String(kindName(kind)), property);
            return std::nullopt;
        }
    vrt::FileManager* f = opened(kind, why);
    if (!f)
        return std::nullopt;
    long position = 0;
    if (f->Set(tableOf(kind).primaryKey) != 0)
        return std::nullopt;
    while (f->Next() == 0) {
        if (position++ < from)
            continue;
        bool match = true;
        for (const auto& [property, value] : *wanted)
            if (findProperty(all, property)->get().compare(value, Qt::CaseInsensitive) != 0) {
                match = false;
                break;
            }
        if (match) {
            *found = position;
            return fromBuffer(kind, *f);
        }
    }
    return std::nullopt;
}

// The prefix must be lower case. An "event-" id always loads as an appointment. Text not in this
// form gives nullopt without a reason.
std::optional<OrganiserItem> OrganiserItem::byEntryId(const QString& entryId, QString* why)
{
    static const QRegularExpression id(QStringLiteral("^(contact|event|note|journal)-(\\d+)$"));
    const auto m = id.match(entryId.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QString prefix = m.captured(1);
    const OrganiserKind kind = prefix == QLatin1String("contact") ? OrganiserKind::Contact
                               : prefix == QLatin1String("event") ? OrganiserKind::Appointment
                               : prefix == QLatin1String("note")  ? OrganiserKind::Note
                                                                  : OrganiserKind::Journal;
    if (!opened(kind, why))
        return std::nullopt;
    OrganiserItem item(kind);
    if (!item.load(m.captured(2).toLong())) {
        *why = QStringLiteral("no such item: ") + entryId.trimmed();
        return std::nullopt;
    }
    return item;
}

} // namespace office
