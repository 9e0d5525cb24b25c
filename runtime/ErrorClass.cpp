#include "runtime/ErrorClass.h"
#include "runtime/Dialogs.h"
#include "runtime/FileSession.h"
#include "runtime/Odbc.h"
#include "runtime/RefusedSave.h"
#include "runtime/RegionalTexts.h"

namespace vrt {

ErrorClass::ErrorClass() { init(); }

void ErrorClass::init() { addErrors(standardEntries()); }

const std::vector<ErrorEntry>& ErrorClass::standardEntries()
{
    static const std::vector<ErrorEntry> entries = {
        {Msg_OpenFailed, LEVEL_PROGRAM, QStringLiteral("Open Error"),
         QStringLiteral("Error: (%ErrorText) attempting to open the file %File.")},
        {Msg_CreateFailed, LEVEL_PROGRAM, QStringLiteral("Create Error"),
         QStringLiteral("Error: (%ErrorText) attempting to create the file %File.")},
        {Msg_DuplicateKey, LEVEL_PROGRAM, QStringLiteral("Duplicate Key"),
         QStringLiteral("Adding this record creates a duplicate entry for the key: %Key")},
        {Msg_RecordChanged, LEVEL_PROGRAM, QStringLiteral("Record Changed"),
         QStringLiteral("This record was changed by another station. Those changes will now be displayed.")},
        {Msg_InsertFailed, LEVEL_PROGRAM, QStringLiteral("Record Insert Error"),
         QStringLiteral("Error: (%ErrorText) attempting to add a record to the %File file.")},
        {Msg_PutFailed, LEVEL_PROGRAM, QStringLiteral("Record Update Error"),
         QStringLiteral("Error: (%ErrorText) attempting to change a record in the %File file.")},
        {Msg_DeleteFailed, LEVEL_PROGRAM, QStringLiteral("Record Delete Error"),
         QStringLiteral("Error: (%ErrorText) attempting to delete a record from the %File file.")},
        {Msg_ConfirmDelete, LEVEL_USER, QStringLiteral("Confirm Delete"),
         QStringLiteral("Are you sure you want to delete the highlighted record?")},
        {Msg_RestrictDelete, LEVEL_PROGRAM, QStringLiteral("Delete Restricted"),
         QStringLiteral("This record is referenced by another file and cannot be deleted.")},
        {Msg_ProcedureNotDefined, LEVEL_PROGRAM, QStringLiteral("Procedure not defined"),
         QStringLiteral("The Procedure %Message has not been defined.")},
        {Msg_AddFailed, LEVEL_PROGRAM, QStringLiteral("Record Insert Error"),
         QStringLiteral("Error: (%ErrorText) attempting to add a record to the %File file.")},
        {Msg_RetryAutoInc, LEVEL_USER, QStringLiteral("Auto Increment Error"),
         QStringLiteral("Attempts to automatically number this record have failed.|File: %File|Key: %Key|Error: %ErrorText.|Try Again?")},
        {Msg_DeclarationMismatch, LEVEL_PROGRAM, QStringLiteral("File Declaration Mismatch"),
         QStringLiteral("The file %File does not match its declaration.")},
        {Msg_FieldOutOfRange, LEVEL_PROGRAM, QStringLiteral("Range Error"),
         QStringLiteral("The value of %Message is out of range.")},
    };
    return entries;
}

void ErrorClass::addErrors(const std::vector<ErrorEntry>& entries)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& e : entries)
        m_entries[e.id] = e;
}

void ErrorClass::addError(const ErrorEntry& entry)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_entries[entry.id] = entry;
}

int ErrorClass::removeError(int id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_entries.erase(id) ? 1 : 0;
}

const ErrorEntry* ErrorClass::find(int id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

void ErrorClass::setFile(const QString& file) { std::lock_guard<std::recursive_mutex> l(m_mutex); m_file = file; }
void ErrorClass::setKey(const QString& key) { std::lock_guard<std::recursive_mutex> l(m_mutex); m_key = key; }
void ErrorClass::setProcedure(const QString& name) { std::lock_guard<std::recursive_mutex> l(m_mutex); m_procedure = name; }
void ErrorClass::setErrorText(const QString& text, int code)
{
    std::lock_guard<std::recursive_mutex> l(m_mutex);
    m_errorText = text;
    m_errorCode = code;
}

QString ErrorClass::shownErrorText() const
{
    // The error number's stock text speaks the user's language; what the database or a
    // trigger said follows it, for whoever looks into the fault.
    const QString stock = errorText(m_errorCode);
    if (stock.isEmpty() || m_errorText == stock)
        return m_errorText.isEmpty() ? stock : m_errorText;
    return m_errorText.isEmpty() ? stock : stock + QStringLiteral(": ") + m_errorText;
}

QString ErrorClass::substitute(const QString& text, const QString& message) const
{
    std::lock_guard<std::recursive_mutex> l(m_mutex);
    // One pass, so a value that itself contains "%File" is not expanded again.
    static const std::pair<const char*, int> names[] = {
        {"%ErrorText", 0}, {"%ErrorCode", 1}, {"%Procedure", 2}, {"%Message", 3},
        {"%File", 4}, {"%Key", 5}};
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        bool matched = false;
        if (text[i] == QLatin1Char('%')) {
            for (auto [name, which] : names) {
                const QLatin1String n(name);
                if (QStringView(text).mid(i).startsWith(n, Qt::CaseInsensitive)) {
                    switch (which) {
                    case 0: out += shownErrorText(); break;
                    case 1: out += QString::number(m_errorCode); break;
                    case 2: out += m_procedure; break;
                    case 3: out += message; break;
                    case 4: out += m_file; break;
                    case 5: out += m_key; break;
                    }
                    i += n.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            out += text[i++];
    }
    return out;
}

namespace {
// A new record's number is a reserved row: its insert is a save like any other, and asking to
// try it again on a damaged database would ask for ever.
bool isSave(int id)
{
    return id == Msg_PutFailed || id == Msg_AddFailed || id == Msg_InsertFailed || id == Msg_DeleteFailed ||
           id == Msg_RetryAutoInc;
}
} // namespace

QString recordGoneText()
{
    return QStringLiteral("Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis, pa promjena nije spremljena.");
}

QString recordChangedText()
{
    return QStringLiteral("Drugi program ili korisnik je u međuvremenu promijenio ovaj zapis, pa promjena nije "
                          "spremljena. Zapis se sada prikazuje onakav kakav jest.");
}

QString recordsAddedText()
{
    return QStringLiteral("Drugi program ili korisnik je u međuvremenu dodao zapise koji bi se obrisali s ovim zapisom, pa "
                          "ništa nije obrisano.");
}

int ErrorClass::throwMessage(int id, const QString& message)
{
    ErrorEntry entry;
    if (const ErrorEntry* e = find(id))
        entry = *e;
    else
        entry = ErrorEntry{id, LEVEL_PROGRAM, QStringLiteral("Error"),
                           QStringLiteral("Unknown error %1. %Message").arg(id)};
    const QString title = substitute(entry.title, message);
    QString text = substitute(entry.text, message);
    bool refusedForDamage = false;
    bool rowGone = false;
    bool rowChanged = false;
    bool diskFull = false;
    bool guarded = false;
    QString file, errorText;
    {
        std::lock_guard<std::recursive_mutex> l(m_mutex);
        m_lastId = id;
        m_lastText = text;
        refusedForDamage = isSave(id) && odbc::isDamageText(m_errorText.toStdString());
        // A delete compares with the row as read as a save does.
        rowGone = (id == Msg_PutFailed || id == Msg_DeleteFailed) && m_errorCode == RecordNotAvailable;
        rowChanged = ((id == Msg_PutFailed || id == Msg_DeleteFailed) && m_errorCode == RecordChangedError) || id == Msg_RecordChanged;
        diskFull = isSave(id) && isFullDiskText(m_errorText);
        guarded = (id == Msg_RestrictDelete && m_errorCode == DeleteGuardedError && !m_errorText.isEmpty()) ||
                  (isSave(id) && m_errorCode == SaveRuleError && !m_errorText.isEmpty());
        file = m_file;
        errorText = m_errorText;
    }
    // A delete its guard refused, a save a table's rule refused: the sentence is the user's already.
    if (guarded) {
        vrt::message(MessageArgs{errorText, {}, Icon::Hand, BUTTON_OK, BUTTON_OK, 0});
        return entry.category;
    }
    // The message hook gives the sentence in the user's language; the table's name and the
    // data layer's own words mean nothing to the user.
    if (rowGone || rowChanged) {
        vrt::message(MessageArgs{rowGone ? recordGoneText() : recordChangedText(), {}, Icon::Exclamation, BUTTON_OK,
                                 BUTTON_OK, 0});
        return entry.category;
    }
    // A full disk is the user's to mend: said in the user's words, with the table the user
    // knows, not the driver's.
    if (diskFull) {
        vrt::message(MessageArgs{fullDiskText(file), {}, Icon::Exclamation, BUTTON_OK, BUTTON_OK, 0});
        return entry.category;
    }
    // A save into a damaged database: the damage was told once and the refused write is
    // noted by the data layer; a box of its own would tell it again in the driver's words.
    if (refusedForDamage && odbc::anyDamaged())
        return entry.category;
    return present(entry, title, text);
}

int ErrorClass::throwFile(int id, const QString& file)
{
    setFile(file);
    return throwMessage(id);
}

int ErrorClass::present(const ErrorEntry& entry, const QString& title, const QString& text)
{
    // '|' marks a line break in the message texts.
    QString shown = text;
    shown.replace(QLatin1Char('|'), QLatin1Char('\n'));
    switch (entry.category) {
    case LEVEL_NOTIFY:
        return LEVEL_NOTIFY;
    case LEVEL_USER: {
        const int b = message(MessageArgs{shown, title, Icon::Question, BUTTON_YES | BUTTON_NO, BUTTON_YES, 0});
        return b == BUTTON_YES ? LEVEL_BENIGN : LEVEL_CANCEL;
    }
    case LEVEL_FATAL:
        stop(shown);
        return LEVEL_FATAL;
    default:
        message(MessageArgs{shown, title, Icon::Exclamation, BUTTON_OK, BUTTON_OK, 0});
        return entry.category;
    }
}

} // namespace vrt
