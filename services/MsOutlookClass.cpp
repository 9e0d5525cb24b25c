/*
 * Drives the mail and calendar program through the office protocol by keeping handle texts. INIT
 * reads the MAPI namespace handle and one Items handle per default folder. The find, get and
 * create methods store the handle of the item they reach in OBJECT. Item operations and the
 * property getters and setters build their paths on OBJECT and refuse, with a recorded failure,
 * when it is blank or "0". Macros generate the per-folder find, next, get and count methods, the
 * filter finders, and the property pairs from a table that maps stems to members.
 */
#include "services/MsOutlookClass.h"

#include "runtime/CallOut.h"

#include "runtime/Dialogs.h"

#include <cstring>

using office::quoted;
using office::toLong;

using office::HandleLimit;
using office::trimmedRight;

namespace {
// The find and get methods answer this code when no item was reached, and 0 when OBJECT holds one.
constexpr uint8_t NoItem = 5;
} // namespace

void MSOUTLOOKCLASS::START()
{
    office::registerOfficeComponents();
    // The base START runs only when the object survived while the container made the program's
    // object.
    if (setProgramId(QStringLiteral("Outlook.Application")))
        MSOFFICECLASS::START();
}

// Stores the answer, cut to HandleLimit, even when the read failed. It returns false only when the
// object ended, and then the handle keeps its old value.
bool MSOUTLOOKCLASS::folder(QString& handle, int number)
{
    const std::optional<QString> answer = get(NAMESPACE + QStringLiteral(".GetDefaultFolder(%1).Items").arg(number));
    if (answer)
        handle = answer->left(HandleLimit);
    return answer.has_value();
}

void MSOUTLOOKCLASS::INIT(QWidget* window, long control, uint8_t start, uint8_t activate, uint8_t visible)
{
    if (!CallOut(this).survives([&] { MSOFFICECLASS::INIT(window, control, start, activate, visible); }))
        return;
    const std::optional<QString> names
        = get(QStringLiteral("GetNameSpace(") + quoted(QStringLiteral("MAPI")) + QLatin1Char(')'));
    if (!names)
        return;
    // Every folder path below starts with this handle, so it must be set before the folder loop.
    NAMESPACE = names->left(HandleLimit);
    // Folders without a counterpart answer nothing; their handles stay empty.
    const QString earlier = lastError();
    // Each handle is paired with the default-folder number it is read with. The loop stops at the
    // first read during which the object ended.
    const std::pair<QString*, int> folders[] = {{&CALENDAR, 9}, {&CONTACTS, 10}, {&INBOX, 6},    {&JOURNAL, 11},
                                                {&NOTES, 12},   {&OUTBOX, 4},    {&SENTMAIL, 5}, {&TASKS, 13}};
    for (const auto& [handle, number] : folders)
        if (!folder(*handle, number))
            return;
    // Errors from the folder reads are erased only when none was recorded before INIT, so an
    // earlier failure still shows.
    if (earlier.isEmpty())
        clearError();
}

bool MSOUTLOOKCLASS::item()
{
    // "0" is what a read without a program answers: no item either.
    if (OBJECT.trimmed().isEmpty() || OBJECT == QLatin1String("0")) {
        // This message goes through failWith, so it is recorded only when no earlier error is
        // kept.
        failWith(QStringLiteral("no current item"));
        return false;
    }
    return true;
}

void MSOUTLOOKCLASS::CREATEITEM(const QString& type)
{
    static const std::pair<const char*, int> types[] = {{"APPOINTMENT", 1}, {"CONTACT", 2}, {"JOURNAL", 4}, {"MAIL", 0},
                                                        {"NOTE", 5},        {"POST", 6},    {"TASK", 3}};
    // The type is upper-cased first, so "mail" and "Mail" both match. An unknown type sends
    // nothing and records no failure.
    const QString t = type.toUpper();
    for (const auto& [name, number] : types)
        if (t == QLatin1String(name)) {
            const std::optional<QString> made = get(QStringLiteral("CreateItem(%1)").arg(number));
            // A failed call clears OBJECT. If the object ended during the call, OBJECT is not
            // touched.
            if (made)
                OBJECT = lastCallFailed() ? QString() : made->left(HandleLimit);
            return;
        }
}

void MSOUTLOOKCLASS::SEARCH(const QString& id)
{
    const std::optional<QString> found
        = get(NAMESPACE + QStringLiteral(".GetItemFromID(") + quoted(trimmedRight(id)) + QLatin1Char(')'));
    if (found)
        OBJECT = lastCallFailed() ? QString() : found->left(HandleLimit);
}

bool MSOUTLOOKCLASS::searched(const QString& id)
{
    // A blank id skips the search and keeps the current OBJECT. A search that fails clears OBJECT,
    // so the item() check that follows refuses.
    return id.trimmed().isEmpty() || CallOut(this).survives([&] { SEARCH(id); });
}

QString MSOUTLOOKCLASS::SAVE()
{
    if (!item())
        return {};
    // After a Save that fails, or during which the object ended, no EntryID is read, and the
    // method returns empty.
    if (!send(OBJECT + QStringLiteral(".Save")) || lastCallFailed())
        return {};
    return get(OBJECT + QStringLiteral(".EntryID")).value_or(QString());
}
void MSOUTLOOKCLASS::SAVEAS(const QString& path, uint8_t type)
{
    if (item())
        send(OBJECT + QStringLiteral(".SaveAs(") + quoted(path) + QStringLiteral(",%1)").arg(type));
}
void MSOUTLOOKCLASS::CLOSE()
{
    // SAVEMODE is a member, so every CLOSE uses the save mode last stored there.
    if (item())
        send(OBJECT + QStringLiteral(".Close(%1)").arg(SAVEMODE));
}
void MSOUTLOOKCLASS::DISPLAYMESSAGE()
{
    if (item())
        send(OBJECT + QStringLiteral(".Display"));
}
void MSOUTLOOKCLASS::SEND()
{
    if (item())
        send(OBJECT + QStringLiteral(".Send"));
}
// The caller's texts stand as given, in its own language, and so do the two titles.
void MSOUTLOOKCLASS::SEND(const QString& question, const QString& cancelled)
{
    // The program's timers run while the question is open, and may end the object.
    bool yes = false;
    if (!CallOut(this).survives([&] {
            yes = vrt::message(question, QStringLiteral("Confirmation"), vrt::Icon::Question,
                               vrt::BUTTON_YES | vrt::BUTTON_NO)
                == vrt::BUTTON_YES;
        }))
        return;
    // SEND() runs only after a yes, under its own guard; any other answer shows the cancelled
    // text.
    if (yes) {
        CallOut(this).survives([&] { SEND(); });
        return;
    }
    vrt::message(cancelled, QStringLiteral("Message Cancelled"), vrt::Icon::Information);
}
void MSOUTLOOKCLASS::DELETE(const QString& id)
{
    if (searched(id) && item())
        send(OBJECT + QStringLiteral(".Delete"));
}
void MSOUTLOOKCLASS::PRINTITEM(const QString& id)
{
    if (searched(id) && item())
        send(OBJECT + QStringLiteral(".PrintOut"));
}
void MSOUTLOOKCLASS::MARKCOMPLETE(const QString& id)
{
    if (searched(id) && item())
        send(OBJECT + QStringLiteral(".MarkComplete"));
}
void MSOUTLOOKCLASS::ADDATTACH(const QString& path)
{
    if (!item())
        return;
    // The Attachments collection handle is read first, and the file is added through that handle,
    // cut to HandleLimit.
    const std::optional<QString> attachments = get(OBJECT + QStringLiteral(".Attachments"));
    if (attachments && !lastCallFailed())
        send(attachments->left(HandleLimit) + QStringLiteral(".Add(") + quoted(path) + QLatin1Char(')'));
}
void MSOUTLOOKCLASS::SETALIGNMENT(uint8_t a) { set(QStringLiteral("Selection.HorizontalAlignment"), num(a)); }
uint8_t MSOUTLOOKCLASS::GETALIGNMENT()
{
    // Only the low 8 bits of the number are kept; for example, 260 & 0xff gives 4.
    return uint8_t(getNumber(QStringLiteral("Selection.HorizontalAlignment")) & 0xff);
}

uint8_t MSOUTLOOKCLASS::fetch(const QString& path)
{
    const std::optional<QString> answer = get(path);
    if (!answer)
        return NoItem;
    // OBJECT is replaced before the checks, so a miss clears the previous item as well.
    OBJECT = answer->left(HandleLimit);
    if (lastCallFailed() || OBJECT == QLatin1String("0") || OBJECT.trimmed().isEmpty()) {
        OBJECT.clear();
        return NoItem;
    }
    return 0;
}

#define VELMORA_OUTLOOK_FOLDER(STEM, PLURAL, FIELD)                                                                    \
    uint8_t MSOUTLOOKCLASS::FIND##STEM(const QString& filter)                                                          \
    {                                                                                                                  \
        return fetch(FIELD + QStringLiteral(".Find(") + quoted(filter) + QLatin1Char(')'));                            \
    }                                                                                                                  \
    uint8_t MSOUTLOOKCLASS::FINDNEXT##STEM() { return fetch(FIELD + QStringLiteral(".FindNext()")); }                  \
    uint8_t MSOUTLOOKCLASS::GET##STEM(long n) { return fetch(FIELD + QStringLiteral(".Item(%1)").arg(n)); }            \
    long MSOUTLOOKCLASS::GET##PLURAL##COUNT() { return getNumber(FIELD + QStringLiteral(".Count")); }
// Each line generates FIND, FINDNEXT, GET and a COUNT method on one folder handle. For example,
// the TASK line gives FINDTASK, FINDNEXTTASK, GETTASK and GETTASKSCOUNT, all on TASKS. The FINDBY
// lines then call these FIND methods with a built filter: FINDTASKBYSTATUS("O'Neil") passes
// "[Status] = 'O''Neil'".
VELMORA_OUTLOOK_FOLDER(APPOINTMENT, CALENDAR, CALENDAR)
VELMORA_OUTLOOK_FOLDER(CONTACT, CONTACTS, CONTACTS)
VELMORA_OUTLOOK_FOLDER(JOURNAL, JOURNAL, JOURNAL)
VELMORA_OUTLOOK_FOLDER(NOTE, NOTES, NOTES)
VELMORA_OUTLOOK_FOLDER(TASK, TASKS, TASKS)
#undef VELMORA_OUTLOOK_FOLDER

// The value goes in apostrophes with its own apostrophes doubled, so it cannot end the filter.
#define VELMORA_OUTLOOK_FINDBY(NAME, FIND, FIELD)                                                                      \
    uint8_t MSOUTLOOKCLASS::NAME(const QString& v) { return FIND(QStringLiteral("[" FIELD "] = ") + office::apostrophed(v)); }
VELMORA_OUTLOOK_FINDBY(FINDAPPOINTMENTBYSUBJECT, FINDAPPOINTMENT, "Subject")
VELMORA_OUTLOOK_FINDBY(FINDCONTACTBYFULLNAME, FINDCONTACT, "FullName")
VELMORA_OUTLOOK_FINDBY(FINDCONTACTBYEMAIL, FINDCONTACT, "Email1Address")
VELMORA_OUTLOOK_FINDBY(FINDCONTACTBYCUSTOMERID, FINDCONTACT, "CustomerId")
VELMORA_OUTLOOK_FINDBY(FINDCONTACTBYCOMPANY, FINDCONTACT, "Company")
VELMORA_OUTLOOK_FINDBY(FINDJOURNALBYSUBJECT, FINDJOURNAL, "Subject")
VELMORA_OUTLOOK_FINDBY(FINDNOTEBYSUBJECT, FINDNOTE, "Subject")
VELMORA_OUTLOOK_FINDBY(FINDTASKBYSUBJECT, FINDTASK, "Subject")
VELMORA_OUTLOOK_FINDBY(FINDTASKBYSTATUS, FINDTASK, "Status")
VELMORA_OUTLOOK_FINDBY(FINDTASKBYSTARTDATE, FINDTASK, "StartDate")
VELMORA_OUTLOOK_FINDBY(FINDTASKBYDUEDATE, FINDTASK, "DueDate")
#undef VELMORA_OUTLOOK_FINDBY

long MSOUTLOOKCLASS::GETINBOXCOUNT() { return getNumber(INBOX + QStringLiteral(".Count")); }
// These counts read the Items handles that INIT stored. Before INIT, the handle is empty and the
// path is just ".Count".
long MSOUTLOOKCLASS::GETOUTBOXCOUNT() { return getNumber(OUTBOX + QStringLiteral(".Count")); }
long MSOUTLOOKCLASS::GETSENTMAILCOUNT() { return getNumber(SENTMAIL + QStringLiteral(".Count")); }

bool MSOUTLOOKCLASS::setItem(const QString& property, const QString& value)
{
    // With no item, it returns true after item() has recorded the failure, so callers that chain
    // setItem calls go on. It returns false only when the object ended during the write.
    return !item() || set(OBJECT + property, value);
}
std::optional<QString> MSOUTLOOKCLASS::getItem(const QString& property)
{
    // With no item, the answer is an empty string rather than no answer, so callers still build
    // their text from it.
    return item() ? get(OBJECT + property) : QString();
}

namespace {
// The member names are the client's own, letter case included.
const char* textProperty(const char* stem)
{
    // Maps a macro stem to its member path. A stem that is not in the table gives an empty member
    // text, so the path is OBJECT alone.
    static const std::pair<const char*, const char*> names[] = {
        {"SUBJECT", ".Subject"}, {"BODY", ".Body"}, {"COMPANIES", ".Companies"}, {"BILLING", ".BillingInformation"},
        {"MILEAGE", ".Mileage"}, {"TO", ".To"}, {"FROM", ".From"}, {"CC", ".CC"}, {"BCC", ".BCC"},
        {"STARTDATE", ".StartDate"}, {"DUEDATE", ".DueDate"}, {"DATECOMPLETED", ".DateCompleted"}, {"ACCOUNT", ".Account"},
        {"ANNIVERSARY", ".Anniversary"}, {"ASSISTANTNAME", ".AssistantName"}, {"ASSISTANTPHONE", ".AssistantTelephoneNumber"},
        {"BEEPER", ".CallbackTelephoneNumber"}, {"BIRTHDAY", ".Birthday"}, {"BUSINESSADDRESS", ".BusinessAddress"},
        {"BUSINESSCITY", ".BusinessAddressCity"}, {"BUSINESSCOUNTRY", ".BusinessAddressCountry"},
        {"BUSINESSFAX", ".BusinessFaxNumber"}, {"BUSINESSHOMEPAGE", ".BusinessHomePage"},
        {"BUSINESSPCODE", ".BusinessAddressPostalCode"}, {"BUSINESSPHONE", ".BusinessTelephoneNumber"},
        {"BUSINESSPHONE2", ".Business2TelephoneNumber"}, {"BUSINESSSTATE", ".BusinessAddressState"},
        {"BUSINESSSTREET", ".BusinessAddressStreet"}, {"COMPANYNAME", ".CompanyName"}, {"CUSTOMERID", ".CustomerID"},
        {"DEPARTMENT", ".Department"}, {"EMAIL1", ".EMail1Address"}, {"EMAIL2", ".Email2Address"}, {"EMAIL3", ".Email3Address"},
        {"EMAILNAME1", ".Email1DisplayName"}, {"EMAILNAME2", ".Email2DisplayName"}, {"EMAILNAME3", ".Email3DisplayName"},
        {"FTPSITE", ".FTPSite"}, {"FIRSTNAME", ".FirstName"}, {"FULLNAME", ".Fullname"}, {"HOMEADDRESS", ".HomeAddress"},
        {"HOMECITY", ".HomeAddressCity"}, {"HOMECOUNTRY", ".HomeAddressCountry"}, {"HOMEFAX", ".HomeFaxNumber"},
        {"HOMEPCODE", ".HomeAddressPostalCode"}, {"HOMEPHONE", ".HomeTelephoneNumber"}, {"HOMEPHONE2", ".Home2TelephoneNumber"},
        {"HOMESTATE", ".HomeAddressState"}, {"HOMESTREET", ".HomeAddressStreet"}, {"MOBILEPHONE", ".MobileTelephoneNumber"},
        {"SENSITIVITY", ".Sensitivity"}, {"IMPORTANCE", ".Importance"}, {"STATUS", ".Status"},
        {"PERCENTCOMPLETE", ".PercentComplete"}, {"ORDINAL", ".Ordinal"}, {"TOTALWORK", ".TotalWork"},
        {"ACTUALWORK", ".ActualWork"}, {"WIDTH", ".Width"}, {"HEIGHT", ".Height"}, {"TOP", ".Top"}, {"LEFT", ".Left"},
        {"POSTITCOLOR", ".Color"}};
    for (const auto& [s, p] : names)
        if (std::strcmp(s, stem) == 0)
            return p;
    return "";
}
} // namespace

// The stem is turned into text and looked up, so SUBJECT generates SETSUBJECT and GETSUBJECT on
// OBJECT plus ".Subject". The number variant below converts the value to long, writes it as
// decimal text, and reads it back through toLong.
#define VELMORA_OUTLOOK_TEXT(STEM)                                                                                     \
    void MSOUTLOOKCLASS::SET##STEM(const QString& value) { setItem(QLatin1String(textProperty(#STEM)), value); }       \
    QString MSOUTLOOKCLASS::GET##STEM() { return getItem(QLatin1String(textProperty(#STEM))).value_or(QString()); }
VELMORA_OUTLOOK_TEXTS(VELMORA_OUTLOOK_TEXT)
#undef VELMORA_OUTLOOK_TEXT
#define VELMORA_OUTLOOK_NUMBER(STEM, TYPE)                                                                             \
    void MSOUTLOOKCLASS::SET##STEM(TYPE value) { setItem(QLatin1String(textProperty(#STEM)), num(long(value))); }      \
    long MSOUTLOOKCLASS::GET##STEM() { return toLong(getItem(QLatin1String(textProperty(#STEM))).value_or(QString())); }
VELMORA_OUTLOOK_NUMBERS(VELMORA_OUTLOOK_NUMBER)
#undef VELMORA_OUTLOOK_NUMBER

QString MSOUTLOOKCLASS::GETENTRYID() { return getItem(QStringLiteral(".EntryId")).value_or(QString()); }
QString MSOUTLOOKCLASS::GETCOMPANYANDFULLNAME()
{
    return getItem(QStringLiteral(".CompanyAndFullName")).value_or(QString());
}
QString MSOUTLOOKCLASS::GETEMAIL1ID() { return getItem(QStringLiteral(".Email1EntryID")).value_or(QString()); }
QString MSOUTLOOKCLASS::GETEMAIL2ID() { return getItem(QStringLiteral(".Email2EntryID")).value_or(QString()); }
QString MSOUTLOOKCLASS::GETEMAIL3ID() { return getItem(QStringLiteral(".Email3EntryID")).value_or(QString()); }
QString MSOUTLOOKCLASS::GETREMINDERSOUND() { return getItem(QStringLiteral(".ReminderSoundFile")).value_or(QString()); }
QString MSOUTLOOKCLASS::GETSTART() { return getItem(QStringLiteral(".Start")).value_or(QString()); }
QString MSOUTLOOKCLASS::GETEND() { return getItem(QStringLiteral(".End")).value_or(QString()); }
void MSOUTLOOKCLASS::SETHTMLBODY(const QString& html) { setItem(QStringLiteral(".HTMLBody"), html); }
void MSOUTLOOKCLASS::SETGENDER(long g) { setItem(QStringLiteral(".Gender"), num(g)); }
QString MSOUTLOOKCLASS::GETGENDER() { return getItem(QStringLiteral(".Gender")).value_or(QString()); }
void MSOUTLOOKCLASS::SETPOSITION(long left, long top)
{
    // The top is set only when the object survived setting the left.
    if (CallOut(this).survives([&] { SETLEFT(left); }))
        CallOut(this).survives([&] { SETTOP(top); });
}
// The date and time are joined with one space, so "D" and "T" are sent as "D T". The same applies
// to SETEND and SETREMINDER.
void MSOUTLOOKCLASS::SETSTART(const QString& d, const QString& t) { setItem(QStringLiteral(".Start"), d + QLatin1Char(' ') + t); }
void MSOUTLOOKCLASS::SETEND(const QString& d, const QString& t) { setItem(QStringLiteral(".End"), d + QLatin1Char(' ') + t); }
void MSOUTLOOKCLASS::SETREMINDER(const QString& d, const QString& t)
{
    // The reminder time is written only when the object survived setting ReminderSet.
    if (setItem(QStringLiteral(".ReminderSet"), QStringLiteral("1")))
        setItem(QStringLiteral(".ReminderTime"), d + QLatin1Char(' ') + t);
}
QString MSOUTLOOKCLASS::GETREMINDER()
{
    const std::optional<QString> on = getItem(QStringLiteral(".ReminderSet"));
    if (!on)
        return {};
    // The answer is "flag,time". With no current item, both reads are empty and the result is ",".
    return *on + QLatin1Char(',') + getItem(QStringLiteral(".ReminderTime")).value_or(QString());
}
void MSOUTLOOKCLASS::SETREMINDERSOUND(const QString& file)
{
    // The sound file is written after both flags. The chain stops at the first write during which
    // the object ended.
    if (setItem(QStringLiteral(".ReminderOverrideDefault"), QStringLiteral("1"))
        && setItem(QStringLiteral(".ReminderPlaySound"), QStringLiteral("1")))
        setItem(QStringLiteral(".ReminderSoundFile"), file);
}
void MSOUTLOOKCLASS::SETCUSTOMFIELD(const QString& name, const QString& value)
{
    // The field name is quoted into UserProperties(...), so quotes inside the name cannot end the
    // argument.
    setItem(QStringLiteral(".UserProperties(") + quoted(name) + QStringLiteral(").Value"), value);
}
QString MSOUTLOOKCLASS::GETCUSTOMFIELD(const QString& name)
{
    return getItem(QStringLiteral(".UserProperties(") + quoted(name) + QStringLiteral(").Value")).value_or(QString());
}
