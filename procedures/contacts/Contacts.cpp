/*
 * Builds the contact form and the helpers around it. Two static row tables, person and company,
 * drive everything: eachField walks them to lay out the two tab pages, bind each entry to its CON
 * record member for the controller, set the Enter order and list the search fields.
 * ContactForm::run opens the controller, copies the record into the entries and runs modally.
 * accept copies the entries back, checks the delete references or that the contact can be
 * identified, makes sure a stored group is set, and only then lets the controller save. F_Contact
 * takes its request from GLOBALREQUEST and leaves the response in GLOBALRESPONSE.
 */
#include "procedures/contacts/Contacts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

#include "data/Dictionary.h"
#include "extensions/EnterIsTab.h"
#include "extensions/TabPopup.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/ReservedRows.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/common/Shorthand.h"
#include "procedures/contacts/ContactGroups.h"
#include "procedures/contacts/MailPeople.h"
#include "runtime/Dialogs.h"
#include "runtime/FileBrowse.h"
#include "runtime/UpdateForm.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"
#include "extensions/QbeForm.h"

namespace mailpeople {

namespace {
// A column name (used in object names, m_entries and the search), a pointer to the matching string
// member of CON_Contacts_Rec, and the most characters its entry accepts.
struct ContactField {
    const char* name;
    std::string CON_Contacts_Rec::*member;
    int characters;
};
// Rows of the two tabs: a prompt and the fields that share its row.
struct Row {
    // An empty prompt continues the previous row's label; the second address line uses this.
    const char* prompt;
    std::vector<ContactField> fields;
};
const std::vector<Row>& personRows()
{
    // The order here is the order on screen, in Enter's path and in contactFormFields. A field
    // added here gets its entry, binding and search field with no other change, provided the
    // member exists in CON_Contacts_Rec.
    static const std::vector<Row> rows{
        {"Prezime:", {{"PREZIME", &CON_Contacts_Rec::PREZIME, 254}}},
        {"Srednje ime:", {{"SREDNJEIME", &CON_Contacts_Rec::SREDNJEIME, 254}}},
        {"Ime:", {{"IME", &CON_Contacts_Rec::IME, 254}}},
        {"Adresa:", {{"ADRESA1", &CON_Contacts_Rec::ADRESA1, 254}}},
        {"", {{"ADRESA2", &CON_Contacts_Rec::ADRESA2, 254}}},
        {"Poštanski broj:", {{"POSTBROJ", &CON_Contacts_Rec::POSTBROJ, 19}}},
        {"Grad:", {{"GRAD", &CON_Contacts_Rec::GRAD, 99}}},
        {"Država:", {{"DRZAVA", &CON_Contacts_Rec::DRZAVA, 99}}},
        {"Email:", {{"EMAIL", &CON_Contacts_Rec::EMAIL, 254}}},
        {"Web:", {{"WEB", &CON_Contacts_Rec::WEB, 254}}},
        {"Telefon:", {{"PHONE1", &CON_Contacts_Rec::PHONE1, 49}, {"PHONE2", &CON_Contacts_Rec::PHONE2, 49}, {"PHONE3", &CON_Contacts_Rec::PHONE3, 49}}}};
    return rows;
}
const std::vector<Row>& companyRows()
{
    static const std::vector<Row> rows{
        {"Tvrtka:", {{"TVRTKA", &CON_Contacts_Rec::TVRTKA, 254}}},
        {"Porezni broj:", {{"POREZNIBROJ", &CON_Contacts_Rec::POREZNIBROJ, 49}}},
        {"Matični broj:", {{"MATICNIBROJ", &CON_Contacts_Rec::MATICNIBROJ, 49}}},
        {"Adresa:", {{"TADRESA1", &CON_Contacts_Rec::TADRESA1, 199}}},
        {"", {{"TADRESA2", &CON_Contacts_Rec::TADRESA2, 199}}},
        {"Poštanski broj:", {{"TPOSTBROJ", &CON_Contacts_Rec::TPOSTBROJ, 19}}},
        {"Grad:", {{"TGRAD", &CON_Contacts_Rec::TGRAD, 99}}},
        {"Država:", {{"TDRZAVA", &CON_Contacts_Rec::TDRZAVA, 99}}},
        {"Telefon:", {{"TPHONE1", &CON_Contacts_Rec::TPHONE1, 19}, {"TPHONE2", &CON_Contacts_Rec::TPHONE2, 19}, {"TPHONE3", &CON_Contacts_Rec::TPHONE3, 19}}},
        {"Web:", {{"TWEB", &CON_Contacts_Rec::TWEB, 99}}},
        {"Email:", {{"TEMAIL", &CON_Contacts_Rec::TEMAIL, 99}}}};
    return rows;
}
// Person rows come before company rows. Prompts are skipped, so f sees only the fields, in screen
// order.
template <class F>
void eachField(F f)
{
    for (const auto* rows : {&personRows(), &companyRows()})
        for (const Row& r : *rows)
            for (const ContactField& c : r.fields)
                f(c);
}
using shorthand::q;

// Whether `table` (as stored) has a row whose `column` is `id`.
std::optional<bool> referenced(const std::string& table, const std::string& column, long id)
{
    // Answers nullopt when there is no connection or when prepare, execute, fetch or reading the
    // value fails, so the caller can tell "unknown" from "no". The table and column are joined
    // into the SQL text as quoted identifiers; only id is bound.
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (!c)
        return std::nullopt;
    vrt::odbc::Statement s(*c);
    const std::string sql = "SELECT EXISTS (SELECT 1 FROM \"" + table + "\" WHERE \"" + column + "\" = ?)";
    if (!s.prepare(sql))
        return std::nullopt;
    s.bindInt(1, id);
    if (!s.execute() || !s.fetch())
        return std::nullopt;
    const auto v = s.integer(1);
    if (!v)
        return std::nullopt;
    return *v != 0;
}

// What a contact is used by: a delete finding one of them refuses.
std::vector<vrt::FileManager::DeleteGuard> contactReferences()
{
    // Three guards share one refusal text: the supplier and buyer columns of the two document
    // tables and the partner column of calendar events. The same list serves contactInUse and
    // GuardedDelete.
    const char* const refusal = "Kontakt se koristi u programu i brisanje nije moguće!";
    return {{Access(Tbl::UDokumenti).SqlName(), "DOBAVLJACID", 0, refusal},
            {Access(Tbl::IDokumenti).SqlName(), "KUPACID", 0, refusal},
            {Access(Tbl::CAL_CalendarEvents).SqlName(), "PARTNERID", 0, refusal}};
}
} // namespace

// A reference that cannot be checked counts as found, so a failed query refuses the delete. The
// first hit ends the loop.
bool contactInUse(long id)
{
    for (const auto& r : contactReferences()) {
        const auto found = referenced(r.table, r.column, id);
        if (!found || *found)
            return true;
    }
    return false;
}

std::vector<std::pair<QString, QString>> contactFormFields()
{
    // Labels come from the prompts without the colon. The three Telefon fields give "Telefon",
    // "Telefon 2", "Telefon 3". A continuation row keeps the prompt and n keeps counting: ADRESA1
    // gives "Adresa", and ADRESA2 on the next row gives "Adresa 2".
    std::vector<std::pair<QString, QString>> out;
    for (const auto* rows : {&personRows(), &companyRows()}) {
        QString prompt;
        int n = 0;
        for (const Row& r : *rows) {
            if (*r.prompt) {
                prompt = tx(QString::fromUtf8(r.prompt)).remove(QLatin1Char(':')).trimmed();
                n = 0;
            }
            for (const ContactField& c : r.fields) {
                ++n;
                out.emplace_back(QLatin1String(c.name), n == 1 ? prompt : prompt + QLatin1Char(' ') + QString::number(n));
            }
        }
    }
    return out;
}

// One non-blank field among twelve is enough; text of spaces alone does not count. EMAIL2 has no
// entry on the form, so a value already stored there still makes the contact identifiable.
bool identifiable(const CON_Contacts_Rec& contact)
{
    for (const std::string* s : {&contact.PREZIME, &contact.IME, &contact.TVRTKA, &contact.EMAIL, &contact.EMAIL2,
                                 &contact.TEMAIL, &contact.PHONE1, &contact.PHONE2, &contact.PHONE3, &contact.TPHONE1,
                                 &contact.TPHONE2, &contact.TPHONE3})
        if (!QString::fromStdString(*s).trimmed().isEmpty())
            return true;
    return false;
}

// ("A", " ", "B") gives "A B", because a middle name of spaces is left out; ("A", "M", "B") gives
// "A M B". An empty surname leaves a leading space.
QString contactDisplayName(const QString& surname, const QString& middle, const QString& name)
{
    QString out = surname + QLatin1Char(' ');
    if (!middle.trimmed().isEmpty())
        out += middle + QLatin1Char(' ');
    return out + name;
}

ContactForm::ContactForm(vrt::FormTarget& target, int request, QWidget* parent)
    : QDialog(parent), m_controller(target, request, QStringLiteral("F_Contact"), [](const QString& t) { return tx(t); })
{
    setObjectName(QStringLiteral("F_Contact"));
    setWindowTitle(tx(QStringLiteral("Kontakt")));
    m_controller.setErrors(VelmoraDll::LibraryErrors());

    auto* layout = new QVBoxLayout(this);
    // The controller gives the heading and whether it shows in red, both judged from the request.
    m_heading = new QLabel(m_controller.title(tx(QStringLiteral("Kontakt"))), this);
    m_heading->setObjectName(QStringLiteral("?NASLOV"));
    m_heading->setStyleSheet(m_controller.titleRed() ? QStringLiteral("color: #ff0000; font-weight: bold;") : QStringLiteral("font-weight: bold;"));
    layout->addWidget(m_heading);

    // Read once. Every entry and the note are made read-only when the controller does not allow
    // editing, and toRecord then writes nothing back.
    const bool editable = m_controller.editable();
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("?SHEET1"));
    auto page = [&](const std::vector<Row>& rows, const char* caption) {
        auto* w = new QWidget(m_tabs);
        auto* form = new QFormLayout(w);
        for (const Row& r : rows) {
            auto* line = new QHBoxLayout;
            for (const ContactField& c : r.fields) {
                auto* e = new QLineEdit(w);
                e->setObjectName(QStringLiteral("?CON:") + QLatin1String(c.name));
                // The limit per field comes from the row tables, e.g. 254 for surname and 49 for
                // the first phone.
                e->setMaxLength(c.characters);
                e->setReadOnly(!editable);
                // Every entry gets the form as event filter, so restoreFromHistory in eventFilter
                // sees its keys.
                e->installEventFilter(this);
                line->addWidget(e);
                // Keyed by column name. fromRecord, toRecord and entry rely on each field in the
                // tables having an entry here.
                m_entries[QLatin1String(c.name)] = e;
            }
            form->addRow(*r.prompt ? tx(QString::fromUtf8(r.prompt)) : QString(), line);
        }
        m_tabs->addTab(w, tx(QString::fromUtf8(caption)));
    };
    page(personRows(), "Osnovni podaci");
    page(companyRows(), "Tvrtka");
    layout->addWidget(m_tabs);
    layout->addWidget(new QLabel(tx(QStringLiteral("Napomena:")), this));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("?CON:NAPOMENA"));
    m_note->setReadOnly(!editable);
    m_note->installEventFilter(this); // Ctrl+H puts back the note too
    m_note->setMaximumHeight(90);
    layout->addWidget(m_note);

    // Why OK did not save, said beside the buttons rather than in a box of its own.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("?NOTICE"));
    m_notice->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    layout->addWidget(m_notice);

    auto* foot = new QHBoxLayout;
    m_id = new QLabel(this);
    m_id->setObjectName(QStringLiteral("?CON:ID"));
    m_id->hide(); // the record's number is the program's own, not the user's
    // Hidden, yet kept current: fromRecord fills it from the record, and accept sets it after the
    // group picker or after a missing group.
    m_group = new QLineEdit(this);
    m_group->setObjectName(QStringLiteral("?CON:GRUPAID"));
    m_group->setReadOnly(true);
    m_group->hide();
    foot->addWidget(m_id);
    foot->addWidget(m_group);
    foot->addStretch(1);
    auto* buttons = new QDialogButtonBox(this);
    // Unlike Prekid, the OK text is not passed through tx.
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("?OK"));
    m_cancel = buttons->addButton(tx(QStringLiteral("Prekid")), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("?CANCEL"));
    // The box's signals go to the overridden accept and reject, so OK runs all the checks below
    // before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &ContactForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ContactForm::reject);
    foot->addWidget(buttons);
    layout->addLayout(foot);

    std::vector<vrt::FormField> fields;
    // Each getter and setter reaches the CON buffer through the member pointer captured by value,
    // so the lambdas need nothing from this loop.
    eachField([&](const ContactField& c) {
        fields.push_back({QLatin1String(c.name), QString(), [m = c.member] { return q(CON().*m); },
                          [m = c.member](const QString& v) { CON().*m = v.toStdString(); }});
    });
    fields.push_back({QStringLiteral("NAPOMENA"), QString(), [] { return q(CON().NAPOMENA); },
                      [](const QString& v) { CON().NAPOMENA = v.toStdString(); }});
    m_controller.setFields(std::move(fields));

    // Enter moves from field to field in the order the form shows them; a right click on the
    // tabs lists them all.
    std::vector<QWidget*> entries;
    // Enter follows the same order as eachField: person fields first, then company fields.
    eachField([&](const ContactField& c) { entries.push_back(entry(QLatin1String(c.name))); });
    SSTF::enterMovesOn(this, entries);
    SBRW::tabMenu(this, {m_tabs});
    resize(560, 560);
}

QLineEdit* ContactForm::entry(const QString& field) const
{
    const auto it = m_entries.find(field);
    return it == m_entries.end() ? nullptr : it->second;
}

void ContactForm::fromRecord()
{
    // Reads whatever the CON buffer holds. m_id and m_group show the numbers as decimal text.
    eachField([&](const ContactField& c) { entry(QLatin1String(c.name))->setText(q(CON().*c.member)); });
    m_note->setPlainText(q(CON().NAPOMENA));
    m_id->setText(QString::number(CON().ID));
    m_group->setText(QString::number(CON().GRUPAID));
}

void ContactForm::toRecord()
{
    if (!m_controller.editable())
        return;
    eachField([&](const ContactField& c) { CON().*c.member = entry(QLatin1String(c.name))->text().toStdString(); });
    // The note is cut to its first 7999 characters before it goes into the record.
    CON().NAPOMENA = m_note->toPlainText().left(7999).toStdString();
}

int ContactForm::run()
{
    // When open fails, the form is never shown and the controller's response is returned as it
    // stands.
    if (!m_controller.open())
        return m_controller.response();
    fromRecord();
    pxp::themeLibraryWindow(this);
    // Typing starts in the surname, not on the tab bar where keys and Enter go to the tabs
    // and the OK button.
    m_tabs->setCurrentIndex(0);
    entry(QStringLiteral("PREZIME"))->setFocus(Qt::OtherFocusReason);
    vrt::runModal(*this);
    // A window closed without OK or Prekid leaves RESPONSE_NONE. Cancelling gives the caller a
    // definite response.
    if (m_controller.response() == vrt::RESPONSE_NONE)
        m_controller.cancel();
    return m_controller.response();
}

void ContactForm::accept()
{
    // The entries are copied to the record first, so every check below sees what the user typed.
    toRecord();
    const int request = m_controller.request();
    // A contact in use is not deleted: looked at here, and again inside the delete's
    // transaction, as another program may take it into a document or a task meanwhile.
    std::optional<vrt::GuardedDelete> guarded;
    if (request == vrt::DELETE_RECORD) {
        // The guard is built before the early check, and a refused delete returns before the
        // controller is asked.
        guarded.emplace(Access(Tbl::CON_Contacts), CON().ID, contactReferences());
        // m_inUse makes a refusal stick: later OK presses on the same form refuse again without
        // querying.
        if (m_inUse || contactInUse(CON().ID)) {
            m_inUse = true;
            vrt::message(tx(QStringLiteral("Kontakt se koristi u programu i brisanje nije moguće!")), {}, vrt::Icon::Hand);
            return;
        }
    } else if (request == vrt::INSERT_RECORD || request == vrt::CHANGE_RECORD) {
        // Insert and change are checked against the typed fields. The message goes in the notice
        // line, and focus goes back to the surname on the first tab.
        if (!identifiable(CON())) {
            m_notice->setText(tx(QStringLiteral("Upišite prezime, ime, tvrtku, e-mail ili telefon: kontakt bez njih se ne sprema.")));
            m_notice->show();
            m_tabs->setCurrentIndex(0);
            entry(QStringLiteral("PREZIME"))->setFocus(Qt::OtherFocusReason);
            return;
        }
        m_notice->hide();
    }
    // A contact is kept in a group, whatever the request: the group picker (T_GrupaKontakti)
    // gives the group chosen, or 0 and the form stays.
    if (CON().GRUPAID == 0) {
        CON().GRUPAID = int32_t(T_GrupaKontakti(this));
        m_group->setText(QString::number(CON().GRUPAID));
        if (CON().GRUPAID == 0)
            return;
    }
    // A group another program deleted meanwhile (while the picker was open, too) keeps no
    // contact: said, and the form stays for another group.
    if (request != vrt::DELETE_RECORD && !groupStored(CON().GRUPAID)) {
        vrt::sayRecordGone(tx);
        CON().GRUPAID = 0;
        m_group->setText(QStringLiteral("0"));
        return;
    }
    // A false from the controller keeps the form open; the dialog closes only after it succeeds.
    if (!m_controller.ok())
        return;
    QDialog::accept();
}

void ContactForm::reject()
{
    // The controller is cancelled before the dialog closes, so run finds a response already set.
    m_controller.cancel();
    QDialog::reject();
}

bool ContactForm::eventFilter(QObject* watched, QEvent* event)
{
    // A key the history restore handles is consumed here; anything else goes to the default
    // filter.
    return restoreFromHistory(m_controller, watched, event) || QDialog::eventFilter(watched, event);
}

int F_Contact(QWidget* parent, int* windowX, int* windowY)
{
    // The request is read and then zeroed, so a later call does not reuse it. GLOBALRESPONSE
    // starts at 0 until the form answers.
    const int request = GLOBALREQUEST;
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    for (Tbl t : {Tbl::CON_Contacts, Tbl::CON_Group})
        if (!Access(t).Opened())
            Access(t).Open();
    // The target records its work on the contacts table, and the form acts through it.
    reserved::NotedTarget target(Tbl::CON_Contacts);
    ContactForm form(target, request, parent);
    // A FORMCLASS with no search fields. It serves only to place the window through
    // windowX/windowY and to prepare it for the request.
    DTRV::FORMCLASS place;
    place.WINDOWX = windowX;
    place.WINDOWY = windowY;
    place.PREPAREUPDATEWINDOW(&form, request, nullptr, nullptr, form.okButton());
    const int response = form.run();
    // Only the low byte of the response is kept in GLOBALRESPONSE; the full value is returned.
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

} // namespace mailpeople
