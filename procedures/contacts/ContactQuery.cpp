/*
 * Supplies the contact query tools: texts in Croatian or English for the query library's windows,
 * a wizard that narrows a contact list, and a search that turns the contact form into a
 * query-by-example window. ContactQuery gives its search six string fields of CON_Contacts and a
 * ListFilter over the list's browse, so a finished wizard filters the list directly.
 * findContactByForm builds a form, a view, a reader and a search on the stack, links the search's
 * signals to the form and runs the form modally. It then reads the chosen contact again so the
 * caller gets a row that still exists. Both paths refresh the library's translation first.
 */
#include "procedures/contacts/ContactQuery.h"
#include "procedures/common/TranslationRefresh.h"

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "extensions/QbeForm.h"
#include "procedures/contacts/Contacts.h"
#include "procedures/contacts/MailPeople.h"
#include "runtime/Browse.h"
#include "runtime/Dialogs.h"
#include "runtime/FileBrowse.h"
#include "runtime/ViewManager.h"
#include "runtime/WindowManager.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>

#include <map>

namespace mailpeople {

// Every key except the match-type help goes to the library's own TRANSLATE when QVLang is not 1.
// In Croatian the key is looked up in the table below, and a key missing there also falls back to
// the library, so an unlisted key shows in the library's wording.
QString QueryTexts::TRANSLATE(const QString& key)
{
    // The match-type help is tested before the language because only this class builds its text;
    // the library is never asked for it, in either language.
    if (key == QLatin1String(kMatchTypeHelp))
        return G::QVLang == 1
                   ? QStringLiteral("Odaberite kako se polje uspoređuje s vrijednošću, a gumbima Dodaj, Promijeni i Briši "
                                    "uredite vrijednosti. Više vrijednosti istog polja vrijedi kao \"ili\", uvjeti "
                                    "različitih polja kao \"i\".|Velika i mala slova se ne razlikuju (ni č, ć, đ, š, ž), "
                                    "a \"Počinje s\" bez vrijednosti ne sužava popis.")
                   : QStringLiteral("Pick how the field compares with the value, and edit the values with Insert, "
                                    "Change and Delete. Several values of one field count as \"or\", the conditions of "
                                    "different fields as \"and\".|Upper and lower case are alike for every letter.");
    if (G::QVLang != 1)
        return DTRV::GLOBALCLASS::TRANSLATE(key);
    // Built once, on the first Croatian call. Keys are either library identifiers ("DTRV::...") or
    // the library's own English sentences. A sentence key must match the library's text exactly,
    // and each translation has to keep its key's %1 and %2.
    static const std::map<QString, QString> croatian = {
        {"DTRV::Button:OK", "&OK"},
        {"DTRV::Button:Cancel", "Odustani"},
        {"DTRV::Button:Insert", "&Dodaj"},
        {"DTRV::Button:Change", "&Promijeni"},
        {"DTRV::Button:Delete", "&Briši"},
        {"DTRV::Button:Load", "&Učitaj"},
        {"DTRV::Button:Save", "&Spremi"},
        {"DTRV::Button:Previous", "< &Natrag"},
        {"DTRV::Button:Next", "&Dalje >"},
        {"DTRV::Button:Finish", "&Završi"},
        {"DTRV::Button:Help", "&Pomoć"},
        {"DTRV::MatchType:Title", "Vrsta usporedbe"},
        {"DTRV::AskCriterion:ValueTitle", "Unesite vrijednost"},
        {"DTRV::AskCriterion:RangeTitle", "Unesite granice raspona"},
        {"DTRV::AskCriterion:ValuePrompt", "&Vrijednost:"},
        {"DTRV::AskCriterion:LowerPrompt", "&Donja granica:"},
        {"DTRV::AskCriterion:UpperPrompt", "&Gornja granica:"},
        {"DTRV::ComparisonText:Ignore", "&Zanemari ovo polje"},
        {"DTRV::ComparisonText:Equal", "&Jednako"},
        {"DTRV::ComparisonText:NotEqual", "&Različito"},
        {"DTRV::ComparisonText:MoreThan", "&Veće od"},
        {"DTRV::ComparisonText:LessThan", "&Manje od"},
        {"DTRV::ComparisonText:MoreOrEqual", "Veće &ili jednako"},
        {"DTRV::ComparisonText:LessOrEqual", "Manje i&li jednako"},
        {"DTRV::ComparisonText:InRange", "Unutar &raspona"},
        {"DTRV::ComparisonText:OutsideRange", "Izvan r&aspona"},
        {"DTRV::ComparisonText:BeginsWith", "&Počinje s"},
        {"DTRV::ComparisonText:EndsWith", "&Završava s"},
        {"DTRV::ComparisonText:Contains", "&Sadrži"},
        {"DTRV::ComparisonText:NotContains", "&Ne sadrži"},
        {"DTRV::ComparisonText:ThisMonth", "U ovom &mjesecu svake godine"},
        {"DTRV::ComparisonText:ThisDay", "Na ovaj &dan svakog mjeseca"},
        {"DTRV::ComparisonText:ThisYear", "U ovoj &godini"},
        {"DTRV::ComparisonText:ThisMonthDay", "Na ovaj mjesec + d&an"},
        {"DTRV::ComparisonText:ThisYearMonth", "U ovoj godini + mj&esecu"},
        {"DTRV::BlankString", "[prazno]"},
        {"DTRV::EnterCriteria:Message", "Unesite uvjete traženja"},
        {"DTRV::AskEdit:Message", "Izmijeniti ovaj zapis?"},
        {"DTRV::NoMatches:Message", "Nema zapisa koji odgovaraju uvjetima!"},
        {"DTRV::NoMoreMatches:Message", "Nema više zapisa koji odgovaraju uvjetima!"},
        {"DTRV::CriterionReq:Message", "Morate zadati barem jedno polje za traženje!"},
        {"DTRV::Button:EditThis", "&Izmijeni ovaj"},
        {"DTRV::Button:FindNext", "&Traži sljedeći"},
        {"DTRV::SelectFieldFirst:Title", "Odaberite polje"},
        {"DTRV::SelectFieldFirst:Message",
         "Prije ovog gumba odaberite polje.||Možete i pritisnuti desnu tipku miša dok je pokazivač iznad polja."},
        {"DTRV::TrueString", "Da"},
        {"A search value may be at most %1 characters long.", "Vrijednost za traženje smije imati najviše %1 znakova."},
        {"The search criteria are too many or too long: their filter would take %1 characters, and at most %2 fit. "
         "Remove some criteria.",
         "Uvjeta traženja je previše ili su predugi: trebali bi %1 znakova, a stane najviše %2. Uklonite neke uvjete."},
        {"DTRV::FalseString", "Ne"},
        {"Dentravo Wizard", "Čarobnjak upita"},
        {"Step %1 of 5", "Korak %1 od 5"},
        {"Introduction", "Uvod"},
        {"Load Criteria from Disk", "Učitavanje uvjeta"},
        {"Enter Criteria", "Unos uvjeta"},
        {"Save Criteria to Disk", "Spremanje uvjeta"},
        {"Conclusion", "Završetak"},
        {"This wizard helps you find records: for each field you may give one or more criteria, and only the "
         "records that match them all are listed.\n\nTo proceed with the query, press the [Next] button.",
         "Čarobnjak pomaže pronaći zapise: za svako polje možete zadati jedan ili više uvjeta, a popis će "
         "prikazati samo zapise koji zadovoljavaju sve uvjete.\n\nZa nastavak pritisnite [Dalje]."},
        {"Press [Load] to retrieve a saved criteria set.  Otherwise, press [Next] to proceed.",
         "Pritisnite [Učitaj] za spremljeni skup uvjeta.  Inače pritisnite [Dalje]."},
        {"There is no saved criteria set to load.  Press [Next] to proceed.",
         "Nema spremljenog skupa uvjeta za učitavanje.  Pritisnite [Dalje]."},
        {"Criteria cannot be saved in this search.  Press [Next] to proceed.",
         "U ovoj se pretrazi uvjeti ne mogu spremiti.  Pritisnite [Dalje]."},
        {"Press [Save] to memorize the current criteria.  Otherwise, press [Next] to proceed.",
         "Pritisnite [Spremi] da zapamtite uvjete.  Inače pritisnite [Dalje]."},
        {"If you are happy with your entries, then press [Finish] to search the database for matching records.",
         "Ako su uvjeti u redu, pritisnite [Završi] i popis će prikazati zapise koji ih zadovoljavaju."},
    };
    const auto it = croatian.find(key);
    return it != croatian.end() ? it->second : DTRV::GLOBALCLASS::TRANSLATE(key);
}

// m_list wraps the same browse that active() reads. A filter the search applies therefore goes
// through ListFilter::setFilter and reaches the onChange callback. Members are declared so that
// m_texts and m_list exist before the body hands them to m_search.
ContactQuery::ContactQuery(vrt::Browse& browse) : m_browse(browse), m_list(browse)
{
    m_search.INIT(m_texts, QStringLiteral("Kontakti"));
    m_search.HELPID_CRITERIA = QLatin1String(kMatchTypeHelp);
    m_search.ADDVIEW(m_list);
    // Each label is chosen by QVLang once, here. A language change later leaves these field labels
    // as they were built, while the window texts follow QueryTexts.
    const struct {
        const char* name;
        const char* hr;
        const char* en;
    } fields[] = {{"PREZIME", "Prezime", "Surname"}, {"IME", "Ime", "Name"},       {"TVRTKA", "Tvrtka", "Company"},
                  {"GRAD", "Grad", "Town"},          {"EMAIL", "Email", "E-mail"}, {"PHONE1", "Telefon", "Phone"}};
    for (const auto& f : fields)
        m_search.ADDFIELD(QStringLiteral("CON_Contacts"), QStringLiteral("CON"), QLatin1String(f.name),
                          QString::fromUtf8(G::QVLang == 1 ? f.hr : f.en), DTRV::FIELD_STRING);
}

namespace {

// The contacts matching the search, by surname. The view reads the rows as they stood when the
// search began: each one found is read again as it is stored now, and one another program
// deleted meanwhile is passed over.
class ContactReader : public DTRV::QbeReader {
public:
    explicit ContactReader(vrt::ViewManager& view) : m_view(view) {}
    // Orders by upper-cased surname, then ID, so the same surname in different case sorts together
    // and ties keep a fixed order. An Open failure answers false, as if nothing matched.
    bool first(const QString& filter) override
    {
        m_view.SetOrder(std::string("+UPPER(CON:PREZIME),+CON:ID"));
        m_view.SetFilter(filter.toStdString());
        return m_view.Open() == vrt::NoError && next();
    }
    bool next() override
    {
        // The view and the table share the CON record. clearBuffer wipes the ID the view just
        // read, so the ID is kept in a local and put back before the fetch by ID key. A row whose
        // fetch fails is skipped and the loop moves on; the end of the view answers false.
        vrt::FileManager& contacts = Access(Tbl::CON_Contacts);
        while (m_view.Next() == vrt::NoError) {
            const int32_t id = CON().ID;
            contacts.clearBuffer();
            CON().ID = id;
            if (contacts.TryFetch(CON.IDKey) == vrt::NoError)
                return true;
        }
        return false;
    }
    // Called by the search when it is done. findContactByForm also closes the view itself after
    // the modal run.
    void close() override { m_view.Close(); }

private:
    vrt::ViewManager& m_view;
};

} // namespace

std::optional<long> findContactByForm(QWidget* parent, int* windowX, int* windowY)
{
    // The language may have changed since the library last set its texts.
    VelmoraDll::refreshTranslationIfChanged();
    // Tables already open are left alone, and nothing opened here is closed again on return.
    for (Tbl t : {Tbl::CON_Contacts, Tbl::CON_Group})
        if (!Access(t).Opened())
            Access(t).Open();
    vrt::FileBrowseSource target(Access(Tbl::CON_Contacts), Relate(Tbl::CON_Contacts), {});
    // The form is never run through ContactForm::run. The search drives it, and each result shows
    // through showBuffer below.
    ContactForm form(target, vrt::CHANGE_RECORD, parent);
    QueryTexts texts;
    vrt::ViewManager view(Access(Tbl::CON_Contacts));
    // The reader, view and search are locals. They last only while the modal form runs, and the
    // lambdas below capture locals by reference, so neither may outlive this call.
    ContactReader reader(view);
    DTRV::FORMCLASS search(reader);
    search.INIT(texts, QStringLiteral("F_Contact"));
    search.HELPID_CRITERIA = QLatin1String(kMatchTypeHelp);
    search.WINDOWX = windowX;
    search.WINDOWY = windowY;
    // Whatever the form lets the user type is searched for; its number is not.
    for (const auto& [name, display] : contactFormFields())
        search.ADDFIELD(QStringLiteral("CON_Contacts"), QStringLiteral("CON"), name, display, DTRV::FIELD_STRING, {},
                        {}, false, form.entry(name));
    // The note is searched as a text field bound to the note editor, unlike the single-line
    // entries above.
    search.ADDFIELD(QStringLiteral("CON_Contacts"), QStringLiteral("CON"), QStringLiteral("NAPOMENA"),
                    tx(QStringLiteral("Napomena")), DTRV::FIELD_TEXT, {}, {}, false, form.note());
    // The hidden ID label goes to NONQBES instead of being added as a field, so the record's
    // number never becomes a criterion.
    search.NONQBES.push_back(form.idLabel());
    // The two buttons are added to the box that holds the form's OK button. This needs OK's parent
    // to be a QDialogButtonBox, as ContactForm builds it; otherwise box is null.
    auto* box = qobject_cast<QDialogButtonBox*>(form.okButton()->parentWidget());
    QPushButton* help = box->addButton(tx(QStringLiteral("Usporedba")), QDialogButtonBox::ActionRole);
    QPushButton* work = box->addButton(tx(QStringLiteral("Traži")), QDialogButtonBox::ActionRole);
    // Each record the search moves to is in the CON buffer, and showBuffer redraws the entries
    // from it.
    QObject::connect(&search, &DTRV::FORMCLASS::showRecord, &form, [&form] { form.showBuffer(); });
    int response = 0;
    // Only a close code of 10 accepts the form; any other code rejects it. The code is kept for
    // the test after the modal run.
    QObject::connect(&search, &DTRV::FORMCLASS::closeForm, &form, [&form, &response](int r) {
        response = r;
        form.done(r == 10 ? QDialog::Accepted : QDialog::Rejected);
    });
    search.PREPAREQBEWINDOW(&form, help, work, form.okButton(), form.cancelButton(), form.heading());
    vrt::runModal(form);
    view.Close();
    // If the window was closed without closeForm, response stays 0, so this also gives nullopt.
    if (response != 10)
        return std::nullopt;
    // The record found is read again as it is stored now: another program may have removed
    // it while it was shown, and then there is nothing to change.
    const long found = long(CON().ID);
    vrt::FileManager& contacts = Access(Tbl::CON_Contacts);
    contacts.clearBuffer();
    CON().ID = int32_t(found);
    // On success the CON buffer holds the row as stored, ready for the caller's change. On failure
    // the buffer is cleared, so no stale contact is left in it.
    if (contacts.TryFetch(CON.IDKey) != 0) {
        contacts.clearBuffer();
        vrt::message(tx(QStringLiteral("Pronađeni kontakt više ne postoji: u međuvremenu ga je obrisao drugi program ili korisnik.")),
                     {}, vrt::Icon::Exclamation);
        return std::nullopt;
    }
    return found;
}

// Any non-empty filter on the browse counts, whatever set it.
bool ContactQuery::active() const { return !m_browse.filter().isEmpty(); }

// Only an active query is let go, so onChange does not fire for a list that already shows
// everything.
void ContactQuery::clear()
{
    if (active())
        m_list.setFilter({});
}

bool ContactQuery::run(QWidget* parent)
{
    VelmoraDll::refreshTranslationIfChanged();
    // A non-zero wizard result leaves the list and its filter as they were, and run answers false.
    if (m_search.RUNWIZARD(parent) != 0)
        return false;
    m_search.CLEANALLCRITERIA();
    // A filter too long to take leaves the list as it was (the search said why).
    return m_search.APPLYFILTER();
}

} // namespace mailpeople
