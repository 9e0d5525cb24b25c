/*
 * Shows the business lists and forms: list windows for products and categories, plain update forms
 * through the runtime's update dialog, and the settings window over Standard.ini. A T_ function
 * builds a TableListSource and a ListWindow over it. The list's Insert, Change and Delete reach
 * ListWindow::run with update number 1. run passes the request to the form function through
 * GLOBALREQUEST, and runPlainForm reads and clears it, runs the dialog, and leaves the outcome in
 * GLOBALRESPONSE for run to return. Fields read and write the thread's record buffers through
 * accessors, so each form works on whatever row the buffer holds at that moment.
 */
#include "procedures/documents/BusinessForms.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "procedures/documents/BusinessData.h"
#include "procedures/common/HeaderSortView.h"
#include "procedures/common/ListLayoutView.h"
#include "runtime/BrowseView.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace business {

namespace {

// The one settings file: proposedTaxRate reads it, and W_Postavke reads and writes it.
QString iniPath() { return corvalde::dataPath(QStringLiteral("Standard.ini")); }

// A list of one table in its own window: insert, change and delete through the table's form,
// and, opened to pick, "Izbor" takes the highlighted row into the record buffer.
class ListWindow : public vrt::WindowManager {
public:
    // `request` only decides whether the window picks. `form` is the table's update form; without
    // one the list has no Insert, Change or Delete.
    ListWindow(const Forms& forms, TableListSource& source, const QString& caption, const QString& name, int request,
               std::function<void()> form)
        : m_forms(forms), m_browse(source, this), m_form(std::move(form)), m_picker(request == vrt::SELECT_RECORD),
          m_name(name)
    {
        m_dialog.setObjectName(name);
        m_dialog.setWindowTitle(forms.tr(caption));
        m_browse.setErrors(corvalde::ThreadManagersErrors());
        // The list's own order is the records' creation order; typing finds a record by its number.
        const auto& columns = source.columns();
        // Finds the column whose expression is "ID" to serve as the locator of the own order. In
        // T_Proizvodi that is column 3. In T_ID_Kategorija it is column 0, and it is hidden. A
        // list with no such column gets -1.
        const auto id = std::find_if(columns.begin(), columns.end(), [](const ListColumn& c) { return c.expr == "ID"; });
        const int idColumn = id == columns.end() ? -1 : int(id - columns.begin());
        m_browse.addOrder({QStringLiteral("ID"), idColumn});
        // Only a list with a form gets an update number, so run never opens a form for a list
        // without one.
        if (m_form)
            m_browse.setUpdateNumber(1);
        m_browse.setSelectMode(m_picker);
        m_view = new vrt::BrowseView(m_browse, &m_dialog);
        m_view->setObjectName(QStringLiteral("?LIST"));
        QStringList headers;
        for (const auto& c : source.columns())
            headers << forms.tr(c.header);
        m_browse.model().setHeaders(headers);
        m_browse.model().setAlternateColour(QColor(0xEA, 0xF4, 0xFF));
        // A width of 0 hides the column. T_ID_Kategorija therefore shows only Naziv, at 300.
        for (size_t i = 0; i < source.columns().size(); ++i) {
            if (source.columns()[i].width == 0)
                m_view->setColumnHidden(int(i), true);
            else
                m_view->setColumnWidth(int(i), source.columns()[i].width);
        }
        m_view->horizontalHeader()->setStretchLastSection(true);
        // Comes after the default widths are set, so what it restores is not overwritten by them.
        // kill saves under the same name and key.
        VelmoraDll::restoreListLayout(m_view->horizontalHeader(), name, QStringLiteral("?List"));
        // The own-order locator column is handed over, so a header sort can put it back when the
        // own order returns.
        m_sort = sortByHeader(m_view->horizontalHeader(), source, m_browse, [this] { m_view->syncSelection(); }, idColumn);
        auto* layout = new QVBoxLayout(&m_dialog);
        layout->addWidget(m_view);
        auto* buttons = new QHBoxLayout;
        // Each button runs its action and then syncs the view to the browse's selected row.
        // autoDefault is off, so Enter presses only the default button, which is Izbor in a
        // picker.
        auto button = [&](const char* control, const QString& text, std::function<void()> fn) {
            auto* b = new QPushButton(forms.tr(text), &m_dialog);
            b->setObjectName(QString::fromLatin1(control));
            b->setAutoDefault(false);
            QObject::connect(b, &QPushButton::clicked, &m_dialog, [this, fn] {
                fn();
                m_view->syncSelection();
            });
            buttons->addWidget(b);
            return b;
        };
        if (m_form) {
            button("?INSERT", QStringLiteral("Unos"), [this] { m_browse.insertRecord(); });
            button("?CHANGE", QStringLiteral("Izmjena"), [this] { m_browse.changeRecord(); });
            button("?DELETE", QStringLiteral("Brisanje"), [this] { m_browse.deleteRecord(); });
        }
        buttons->addStretch();
        if (m_picker)
            button("?SELECT", QStringLiteral("Izbor"), [this] { m_browse.activate(); })->setDefault(true);
        // Closing a picker means nothing was picked, so it answers cancelled. A plain list answers
        // completed.
        button("?CLOSE", QStringLiteral("Zatvori"), [this] {
            setResponse(m_picker ? vrt::REQUEST_CANCELLED : vrt::REQUEST_COMPLETED);
            m_dialog.reject();
        });
        layout->addLayout(buttons);
        m_dialog.resize(560, 400);
        setWindow(&m_dialog);
        pxp::themeLibraryWindow(&m_dialog);
    }

    int init() override
    {
        // Loads the rows before choosing a selection. When the caller's row is not found, or there
        // is none, the first row is selected.
        m_browse.resetFromView();
        // A picker opens on the row its caller holds.
        if (m_current.isValid())
            m_browse.selectId(m_current);
        if (m_browse.selected() < 0)
            m_browse.select(0);
        m_view->syncSelection();
        return vrt::WindowManager::init();
    }

    int kill() override
    {
        // Stores the header layout under the name it was restored from, while the view still
        // exists.
        VelmoraDll::saveListLayout(m_view->horizontalHeader(), m_name, QStringLiteral("?List"));
        return vrt::WindowManager::kill();
    }

    int run(int number, int request) override
    {
        // Only update number 1 opens the form. Any other number, or a list with no form, is
        // cancelled.
        if (number != 1 || !m_form)
            return vrt::REQUEST_CANCELLED;
        GLOBALREQUEST = uint8_t(request);
        // Preset to cancelled, so a form that leaves GLOBALRESPONSE untouched reads as cancelled.
        GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
        m_form();
        return GLOBALRESPONSE;
    }
    using vrt::WindowManager::run;

    // An id of 0 leaves m_current invalid, so init falls back to the first row.
    void setCurrent(long id)
    {
        if (id)
            m_current = QVariant::fromValue<qlonglong>(id);
    }

private:
    const Forms& m_forms;
    vrt::Browse m_browse; // outlives the dialog, whose view shows its rows
    QDialog m_dialog;
    vrt::BrowseView* m_view = nullptr;
    std::function<void()> m_form;
    bool m_picker;
    QString m_name;
    QVariant m_current;
    std::unique_ptr<VelmoraDll::BrowseHeaderSort> m_sort; // goes before the dialog's header
};

// Opens the tables before the window shows rows. The response is also kept in GLOBALRESPONSE,
// narrowed to 8 bits, for callers that read it there.
int runList(ListWindow& w)
{
    openBusinessTables();
    const int response = w.run();
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

// A plain update form of one table through the runtime's dialog.
// A delete the check refuses ends the form at once: the row stays and OK is not offered again.
class PlainDialog : public vrt::UpdateDialog {
public:
    PlainDialog(vrt::UpdateFormController& c, const QString& title, QWidget* parent, std::function<bool()> mayRemove)
        : vrt::UpdateDialog(c, title, parent), m_mayRemove(std::move(mayRemove))
    {
    }
    // m_mayRemove is set only for a delete (see runPlainForm), so OK on an insert or change goes
    // straight to the runtime's accept.
    void accept() override
    {
        if (m_mayRemove && !m_mayRemove()) {
            reject();
            return;
        }
        vrt::UpdateDialog::accept();
    }

private:
    std::function<bool()> m_mayRemove;
};

// Takes its request from GLOBALREQUEST and clears both globals before the dialog runs, so the
// request is taken only once. The outcome is left in GLOBALRESPONSE.
void runPlainForm(const Forms& forms, Tbl t, const QString& procedure, std::vector<vrt::FormField> fields,
                  std::function<bool()> mayRemove = {})
{
    openBusinessTables();
    const int request = GLOBALREQUEST;
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    // The target gets no delete check. The refusal is made in PlainDialog::accept instead, before
    // the runtime's accept runs.
    RecordTarget target(t);
    vrt::UpdateFormController controller(target, request, procedure, forms.translate());
    controller.setErrors(corvalde::ThreadManagersErrors());
    for (auto& f : fields)
        f.prompt = forms.tr(f.prompt);
    controller.setFields(std::move(fields));
    PlainDialog dialog(controller, forms.tr(QStringLiteral("Ažuriranje")), forms.parent,
                       request == vrt::DELETE_RECORD ? std::move(mayRemove) : std::function<bool()>());
    dialog.setObjectName(procedure);
    dialog.okButton()->setObjectName(QStringLiteral("?OK"));
    dialog.cancelButton()->setObjectName(QStringLiteral("?CANCEL"));
    dialog.setCancelText(forms.tr(QStringLiteral("Prekid")));
    pxp::themeLibraryWindow(&dialog);
    const int response = dialog.run();
    // A row this form primed itself goes too, not only one its caller primed.
    if (request == vrt::INSERT_RECORD && response != vrt::REQUEST_COMPLETED)
        target.cancelAutoInc();
    // A response of 0 is stored as cancelled.
    GLOBALRESPONSE = uint8_t(response ? response : vrt::REQUEST_CANCELLED);
}

// `field` is called on every read and write, so the value comes from the buffer as it is at that
// moment. A write keeps at most `chars` UTF-16 units: JM keeps 19, and the 20th and later are
// dropped.
vrt::FormField textField(const char* name, const char* prompt, std::string* (*field)(), int chars)
{
    return {QString::fromLatin1(name), QString::fromUtf8(prompt), [field] { return QString::fromStdString(*field()); },
            [field, chars](const QString& v) { *field() = v.left(chars).toStdString(); }};
}

// Each access looks up the thread's buffer for `t` again. Control names get the prefix, e.g.
// "IDK:NAZIV". Naziv keeps 254 units and Napomena 7999.
template <class Rec>
std::vector<vrt::FormField> categoryFields(Tbl t, const char* prefix)
{
    auto rec = [t]() -> Rec& { return *static_cast<Rec*>(corvalde::threadBuffer(t)); };
    const QString p = QString::fromLatin1(prefix);
    return {{p + QStringLiteral(":NAZIV"), QStringLiteral("Naziv:"), [rec] { return QString::fromStdString(rec().NAZIV); },
             [rec](const QString& v) { rec().NAZIV = v.left(254).toStdString(); }},
            {p + QStringLiteral(":NAPOMENA"), QStringLiteral("Napomena:"), [rec] { return QString::fromStdString(rec().NAPOMENA); },
             [rec](const QString& v) { rec().NAPOMENA = v.left(7999).toStdString(); }}};
}

} // namespace

// `source` and `browse` are held by reference, so both must outlive the returned object. In
// ListWindow, m_sort is destroyed before m_browse, and the source is made before the window. A
// click sets the order text, reloads the rows, and then makes the clicked column the locator. A
// column below 0 restores `ownLocator`, and an `ownLocator` below 0 leaves the locator alone.
std::unique_ptr<VelmoraDll::BrowseHeaderSort> sortByHeader(QHeaderView* header, TableListSource& source, vrt::Browse& browse,
                                                           std::function<void()> shown, int ownLocator)
{
    return std::make_unique<VelmoraDll::BrowseHeaderSort>(
        header, source.sortFields(), [&source, &browse, shown = std::move(shown), ownLocator](const QString& order, int column) {
            source.sortBy(order);
            browse.resetFromView();
            if (ownLocator >= 0)
                browse.setLocatorColumn(column >= 0 ? column : ownLocator);
            if (shown)
                shown();
        });
}

// Reads Stopa from section Porez as text, "0" when it is not set.
QString proposedTaxRate()
{
    return vrt::IniFile(iniPath()).get(QStringLiteral("Porez"), QStringLiteral("Stopa"), QStringLiteral("0"));
}

// Translates both the text and the title. A stop message gets the hand icon, any other the
// question icon.
void Forms::say(const QString& text, bool stopIcon) const
{
    vrt::message(tr(text), tr(QStringLiteral("Velmora")), stopIcon ? vrt::Icon::Hand : vrt::Icon::Question);
}

// ---- products -------------------------------------------------------------------------------

void Forms::F_Proizvodi()
{
    std::vector<vrt::FormField> fields;
    // The lengths match what the stored columns keep: 254 for the name, 19 for the unit, 7999 for
    // the note.
    fields.push_back(textField("PRU:NAZIV", "Naziv:", [] { return &PRU().NAZIV; }, 254));
    fields.push_back(textField("PRU:JM", "Jm:", [] { return &PRU().JM; }, 19));
    fields.push_back(textField("PRU:NAPOMENA", "Napomena:", [] { return &PRU().NAPOMENA; }, 7999));
    // A product in use is not deleted: looked at on OK, and again inside the delete's
    // transaction, as another program may add an item of it meanwhile.
    const vrt::GuardedDelete guarded(Access(Tbl::ProizvodUsluga), PRU().ID,
                                     {{Access(Tbl::IDStavke).SqlName(), "PROIZVODUSLUGAID", 0,
                                       "Proizvod/usluga se koristi u stavkama dokumenta!"}});
    // `guarded` is captured by reference and lives until runPlainForm returns. An empty refusal
    // lets the delete go on. Otherwise the refusal text is shown with the stop icon and the dialog
    // ends without deleting.
    runPlainForm(*this, Tbl::ProizvodUsluga, QStringLiteral("F_Proizvodi"), std::move(fields), [this, &guarded] {
        const std::string refusal = guarded.refusal();
        if (refusal.empty())
            return true;
        say(QString::fromStdString(refusal), true);
        return false;
    });
}

int Forms::T_Proizvodi(int request)
{
    // ID is the last column (index 3), so it becomes the locator of the own order.
    TableListSource source(Tbl::ProizvodUsluga, {{QStringLiteral("Naziv"), "NAZIV", false, 220},
                                                 {QStringLiteral("Jm"), "JM", false, 50},
                                                 {QStringLiteral("Napomena"), "NAPOMENA", false, 200},
                                                 {QStringLiteral("ID"), "ID", false, 40}});
    ListWindow w(*this, source, QStringLiteral("Proizvodi/usluge"), QStringLiteral("T_Proizvodi"), request,
                 [this] { F_Proizvodi(); });
    // A picker opens on the product in the buffer, or on the first row when the buffer's ID is 0.
    w.setCurrent(PRU().ID);
    return runList(w);
}

// ---- categories -----------------------------------------------------------------------------

void Forms::F_ID_Kategorija()
{
    runPlainForm(*this, Tbl::IDKategorija, QStringLiteral("F_ID_Kategorija"), categoryFields<IDKategorija_Rec>(Tbl::IDKategorija, "IDK"));
}

void Forms::F_UD_Kategorija()
{
    runPlainForm(*this, Tbl::UDKategorija, QStringLiteral("F_UD_Kategorija"), categoryFields<UDKategorija_Rec>(Tbl::UDKategorija, "UDK"));
}

namespace {
// The row to open on is read from the first declared field of the category buffer, taken as a
// 32-bit number.
int categoryList(Forms& forms, Tbl categories, const QString& name, int request,
                 std::vector<ListColumn> columns, std::function<void()> form)
{
    TableListSource source(categories, std::move(columns));
    ListWindow w(forms, source, QStringLiteral("Kategorije"), name, request, std::move(form));
    w.setCurrent(*static_cast<int32_t*>(corvalde::declaration(categories).fields[0].at(corvalde::threadBuffer(categories))));
    return runList(w);
}
} // namespace

int Forms::T_ID_Kategorija(int request)
{
    // ID comes first and is hidden, so the hidden column 0 is the locator of the own order.
    return categoryList(*this, Tbl::IDKategorija, QStringLiteral("T_ID_Kategorija"), request,
                        {{QStringLiteral("ID"), "ID", false, 0},
                         {QStringLiteral("Tata ID"), "TATAID", false, 0},
                         {QStringLiteral("Naziv"), "NAZIV", false, 300},
                         {QStringLiteral("Redoslijed"), "REDOSLIJED", false, 0},
                         {QStringLiteral("Napomena"), "NAPOMENA", false, 0}},
                        [this] { F_ID_Kategorija(); });
}

int Forms::T_UD_Kategorija(int request)
{
    // Here ID is at index 2 and hidden, and Naziv comes first.
    return categoryList(*this, Tbl::UDKategorija, QStringLiteral("T_UD_Kategorija"), request,
                        {{QStringLiteral("Naziv"), "NAZIV", false, 250},
                         {QStringLiteral("Napomena"), "NAPOMENA", false, 200},
                         {QStringLiteral("ID"), "ID", false, 0},
                         {QStringLiteral("Tata ID"), "TATAID", false, 0},
                         {QStringLiteral("Redoslijed"), "REDOSLIJED", false, 0}},
                        [this] { F_UD_Kategorija(); });
}

// ---- contacts -------------------------------------------------------------------------------

std::optional<long> Forms::T_Kontakti(long current) { return mailpeople::pickContact(parent, current); }

// ---- company settings -----------------------------------------------------------------------

namespace {
// One company entry: its key in section License, its prompt, its maximum length, and its control
// name.
struct CompanyKey {
    const char* key;
    const char* prompt;
    int chars;
    const char* control;
};
// The order is shared by the editors, the read and the write: entry i always pairs with element i.
const CompanyKey kCompanyKeys[] = {
    {"CompanyName", "Tvrtka:", 254, "?COMPANYNAME"},     {"CompanySlogan", "Slogan tvrtke:", 254, "?COMPANYSLOGAN"},
    {"PerosnInCharge", "Prezime i ime:", 254, "?PEROSNINCHARGE"}, {"Street", "Adresa:", 254, "?STREET"},
    {"City", "Grad:", 99, "?CITY"},                      {"State", "Država:", 99, "?STATE"},
    {"Zip", "Poštanski broj:", 20, "?ZIP"},              {"Phone", "Telefon:", 49, "?PHONE"},
    {"Fax", "Fax:", 99, "?FAX"},                         {"Web", "Web:", 99, "?WEB"},
    {"Email", "Email:", 99, "?LC:EMAIL"}};
// `bit` is the number written when the day is checked; unchecked writes 0.
struct DayKey {
    const char* name;
    int bit;
};
// Monday is stored as NonWorking1, Sunday as NonWorking7. A checked Sunday writes 1, a checked
// Monday writes 2.
const DayKey kDays[] = {{"Ponedjeljak", 2}, {"Utorak", 4},  {"Srijeda", 8}, {"Četvrtak", 16},
                        {"Petak", 32},      {"Subota", 64}, {"Nedjelja", 1}};
} // namespace

void Forms::W_Postavke()
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("W_Postavke"));
    dialog.setWindowTitle(tr(QStringLiteral("Postavke")));
    auto* layout = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    auto* company = new QWidget(tabs);
    auto* form = new QFormLayout(company);
    std::vector<QLineEdit*> entries;
    for (const auto& k : kCompanyKeys) {
        auto* e = new QLineEdit(company);
        e->setObjectName(QString::fromLatin1(k.control));
        e->setMaxLength(k.chars);
        form->addRow(tr(QString::fromUtf8(k.prompt)), e);
        entries.push_back(e);
    }
    tabs->addTab(company, tr(QStringLiteral("Tvrtka")));
    auto* gantt = new QWidget(tabs);
    gantt->setObjectName(QStringLiteral("?TAB2"));
    auto* ganttLayout = new QVBoxLayout(gantt);
    auto* group = new QGroupBox(tr(QStringLiteral("Neradni dani")), gantt);
    auto* days = new QVBoxLayout(group);
    std::vector<QCheckBox*> boxes;
    // Seven boxes, one for each element of kDays, named ?NERADNI1 to ?NERADNI7 in that order.
    for (int i = 0; i < 7; ++i) {
        auto* b = new QCheckBox(tr(QString::fromUtf8(kDays[i].name)), group);
        b->setObjectName(QStringLiteral("?NERADNI%1").arg(i + 1));
        days->addWidget(b);
        boxes.push_back(b);
    }
    ganttLayout->addWidget(group);
    ganttLayout->addStretch();
    tabs->addTab(gantt, tr(QStringLiteral("Gantt")));
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* close = buttons->addButton(tr(QStringLiteral("Zatvori")), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("?CLOSE"));
    // The OK text is not translated, unlike the other captions.
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("?OK"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // WriteSettings: every value in one write, so the first failure is the one told, with its
    // reason; the window stays with what was typed.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        std::vector<vrt::IniFile::Entry> values;
        for (size_t i = 0; i < entries.size(); ++i)
            values.push_back({QStringLiteral("License"), QString::fromLatin1(kCompanyKeys[i].key), entries[i]->text()});
        for (int i = 0; i < 7; ++i)
            values.push_back({QStringLiteral("Gantt"), QStringLiteral("NonWorking%1").arg(i + 1),
                              QString::number(boxes[size_t(i)]->isChecked() ? kDays[i].bit : 0)});
        vrt::IniFile out(iniPath());
        if (!out.put(values)) {
            vrt::message(tr(QStringLiteral("Postavke nisu spremljene:")) + QLatin1Char(' ') + out.errorString(),
                         tr(QStringLiteral("Velmora")), vrt::Icon::Hand);
            return;
        }
        dialog.accept();
    });
    layout->addWidget(buttons);

    // ReadSettings
    const vrt::IniFile ini(iniPath());
    // The settings are read after the widgets exist and before the window shows.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i]->setText(ini.get(QStringLiteral("License"), QString::fromLatin1(kCompanyKeys[i].key)));
    for (int i = 0; i < 7; ++i) {
        // A missing key has its default; one present but empty reads as 0.
        const auto v = ini.value(QStringLiteral("Gantt"), QStringLiteral("NonWorking%1").arg(i + 1));
        // With no key, only the seventh box (Nedjelja) starts checked. "32" checks a box, and ""
        // or "0" leaves it unchecked.
        boxes[size_t(i)]->setChecked(v ? v->trimmed().toInt() != 0 : i == 6);
    }

    pxp::themeLibraryWindow(&dialog);
    // The restart notice is shown only after the settings were written and the window accepted.
    if (vrt::runModal(dialog) != QDialog::Accepted)
        return;
    vrt::message(tr(QStringLiteral("Da bi promjene bile vidljive,program ponovno pokrenite!")), tr(QStringLiteral("Velmora")),
                 vrt::Icon::Information);
}

} // namespace business
