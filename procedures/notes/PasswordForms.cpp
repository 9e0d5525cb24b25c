/*
 * Implements the password record form, the password category form and the category list, which can
 * also act as a picker. Each form first takes its request with takeRequest and works on the
 * table's record buffer, reached through PAS() and PASK(). It stores its answer in GLOBALRESPONSE
 * as a byte and also returns it as an int. The password dialog hides the numeric category field
 * behind a name label and resolves names through categoryName. An unknown number, or a click on
 * the picker button, opens T_PASS_Kategorija in pick mode, which on success leaves the chosen row
 * in the category buffer. Inside the list, CategoryWindow opens the category form when the browse
 * asks for update number 13.
 */
#include "procedures/notes/PasswordForms.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/HeaderSortView.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/common/ReservedRows.h"
#include "procedures/notes/PasswordGenerator.h"
#include "runtime/BrowseView.h"
#include "runtime/Dialogs.h"
#include "runtime/FileBrowse.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace notespass {

QString categoryName(long id, bool* found)
{
    // The buffer is cleared before the key is set, so no earlier row takes part in the fetch. The
    // fetched row stays in the buffer afterwards, which is where the name is read from.
    vrt::FileManager& f = Access(Tbl::PasswordsKategorija);
    f.clearBuffer();
    PASK().ID = int32_t(id);
    // Zero is never looked up and counts as not found: categoryName(0, &f) returns an empty string
    // with f false. A fetch result of 0 is what counts as found. The found pointer may be null.
    const bool ok = id != 0 && f.TryFetch(PASK.IDKey) == 0;
    if (found)
        *found = ok;
    return ok ? QString::fromStdString(PASK().NAZIV) : QString();
}

namespace {

// Opens F_PASS_Kategorija for the category list's buttons.
class CategoryWindow : public vrt::WindowManager {
public:
    explicit CategoryWindow(const FormEnv& env) : m_env(env) {}
    // Only number 13 is handled here; it is the number T_PASS_Kategorija gives its browse with
    // setUpdateNumber. The request is put into GLOBALREQUEST, which is where F_PASS_Kategorija's
    // takeRequest reads it. Every other number goes to the base manager.
    int run(int number, int request) override
    {
        if (number != 13)
            return vrt::WindowManager::run(number, request);
        GLOBALREQUEST = uint8_t(request);
        return F_PASS_Kategorija(m_env);
    }

private:
    // Held by reference. T_PASS_Kategorija creates the window on its own stack from the env it was
    // given, so the env outlives it there.
    const FormEnv& m_env;
};

// The password form: the plain update form plus the category name and picker, the generator
// and the switch that shows the password.
class PasswordDialog : public vrt::UpdateDialog {
public:
    PasswordDialog(vrt::UpdateFormController& c, const FormEnv& env)
        : vrt::UpdateDialog(c, env.tr(QStringLiteral("Ažuriranje")), env.parent), m_env(env)
    {
        setObjectName(QStringLiteral("F_PASS_Password"));
        setCancelText(env.tr(QStringLiteral("Prekid")));
        // The category shows by its name with its picker; the generator sits beside the
        // password.
        QFormLayout* form = findChild<QFormLayout*>();
        m_categoryName = new QLabel(this);
        m_categoryName->setObjectName(QStringLiteral("LC:KATEGORIJA"));
        m_categoryName->setMinimumWidth(160);
        m_categoryName->setFrameShape(QFrame::StyledPanel);
        m_lookup = new QToolButton(this);
        m_lookup->setObjectName(QStringLiteral("?CALLLOOKUP"));
        m_lookup->setText(QStringLiteral("..."));
        // Both rules start checked, and the length starts at kDefaultPasswordLength. The spin box
        // allows 0 to 999; generatePassword decides which lengths it accepts.
        m_digits = new QCheckBox(env.tr(QStringLiteral("Minimum 25% brojeva")), this);
        m_mixed = new QCheckBox(env.tr(QStringLiteral("Minimum 25% velikih/malih slova")), this);
        m_digits->setObjectName(QStringLiteral("?MIN25PERCENT"));
        m_mixed->setObjectName(QStringLiteral("?MIXEDCASE"));
        m_digits->setChecked(true);
        m_mixed->setChecked(true);
        m_length = new QSpinBox(this);
        m_length->setObjectName(QStringLiteral("?LN:PASSLENGTH"));
        m_length->setRange(0, 999);
        m_length->setValue(kDefaultPasswordLength);
        m_generate = new QPushButton(env.tr(QStringLiteral("Generiraj")), this);
        m_generate->setObjectName(QStringLiteral("?BUTTON1"));
        if (form) {
            int row = -1;
            QFormLayout::ItemRole role;
            // takeRow removes the number's row without deleting its widgets. That lets the entry
            // and its label be placed again in a new row at the same index, with the hidden number
            // beside the name label and the picker button.
            form->getWidgetPosition(number(), &row, &role);
            // The user sees the category by its name; the number stays in the form, unseen,
            // for the look-ups and the record.
            const QFormLayout::TakeRowResult taken = form->takeRow(row);
            auto* category = new QHBoxLayout;
            category->addWidget(number());
            number()->hide();
            category->addWidget(m_categoryName, 1);
            category->addWidget(m_lookup);
            form->insertRow(row, taken.labelItem ? taken.labelItem->widget() : nullptr, category);
            // Only the layout items are freed here. The label widget now sits in the rebuilt row,
            // and the entry sits in the category box.
            delete taken.labelItem;
            delete taken.fieldItem;
            // The password's row is looked up after the category row is rebuilt, so the index
            // reflects the current layout.
            form->getWidgetPosition(password(), &row, &role);
            auto* generator = new QHBoxLayout;
            generator->addWidget(m_length);
            generator->addWidget(m_generate);
            generator->addStretch();
            auto* rules = new QHBoxLayout;
            rules->addWidget(m_digits);
            rules->addWidget(m_mixed);
            rules->addStretch();
            // The generator row is inserted first, below the password. The rules row then goes in
            // at the password's own index and pushes it down. With the password at row 3, the
            // generator goes to 4, then the rules take 3 and the password moves to 4, giving
            // rules, password, generator. In the opposite order, row + 1 would no longer be below
            // the password.
            form->insertRow(row + 1, QString(), generator);
            form->insertRow(row, QString(), rules);
        }

        // The password is the user's own record of it: shown as typed, as the list shows it.
        number()->setValidator(new QIntValidator(0, 2147483647, this));
        // A longer text stored earlier is shown and kept whole, not cut to what may be typed.
        const struct {
            const char* field;
            std::string Passwords_Rec::*member;
            int chars;
        } lengths[] = {{"PAS:NAZIV", &Passwords_Rec::NAZIV, 199}, {"PAS:LOGIN", &Passwords_Rec::LOGIN, 99},
                       {"PAS:PASSWORD", &Passwords_Rec::PASSWORD, 99}, {"PAS:LOKACIJA", &Passwords_Rec::LOKACIJA, 254}};
        // Each limit is the larger of the typing cap and the stored text's length. A name of 230
        // characters stored earlier gets a limit of 230, not 199, so setMaxLength does not
        // truncate it on display.
        for (const auto& l : lengths)
            entry(QLatin1String(l.field))->setMaxLength(std::max(l.chars, int(QString::fromStdString(PAS().*l.member).size())));
        entry(QStringLiteral("PAS:NAPOMENA"))->setMaxLength(7999);
        // A form that cannot edit also loses the picker and the generator, so neither can change
        // the record.
        if (!c.editable()) {
            m_lookup->setEnabled(false);
            m_generate->setEnabled(false);
        }
        connect(m_generate, &QPushButton::clicked, this, [this] { generate(); });
        connect(m_lookup, &QToolButton::clicked, this, [this] { callLookup(); });
        // textEdited fires only when the user types, not on setText. A number filled in by the
        // picker therefore never sets the flag, and editingFinished re-resolves only after real
        // typing.
        connect(number(), &QLineEdit::textEdited, this, [this] { m_numberEdited = true; });
        connect(number(), &QLineEdit::editingFinished, this, [this] {
            if (m_numberEdited)
                numberAccepted();
        });
        setMinimumWidth(520);
        tabInLayoutOrder();
    }

    QLineEdit* number() const { return entry(QStringLiteral("PAS:KATEGORIJAID")); }
    QLineEdit* password() const { return entry(QStringLiteral("PAS:PASSWORD")); }
    QLabel* categoryLabel() const { return m_categoryName; }

    // A fresh SystemRng is used for each click. On failure the message is shown, focus returns to
    // the length box and the password text is left as it was.
    void generate()
    {
        SystemRng rng;
        const GeneratedPassword g = generatePassword(m_length->value(), m_digits->isChecked(), m_mixed->isChecked(), rng);
        if (!g.ok()) {
            say(m_env, g.error, int(vrt::Icon::Exclamation));
            m_length->setFocus();
            return;
        }
        password()->setText(g.password);
    }

    // Shows the name of the category the number names; the picker when there is none.
    void numberAccepted()
    {
        // The flag is cleared before anything else. If the picker's modal dialog takes focus and
        // the entry then reports editingFinished again, nothing reruns.
        m_numberEdited = false;
        const QString text = number()->text().trimmed();
        const long id = text.toLong();
        // Only an empty field clears the name. Text such as "x" parses to 0 but is not empty, so
        // it goes on to the lookup, is not found and opens the picker.
        if (id == 0 && text.isEmpty()) {
            m_categoryName->clear();
            return;
        }
        bool found = false;
        const QString name = categoryName(id, &found);
        if (found) {
            m_categoryName->setText(name);
            return;
        }
        // With ID 0 the list opens without a preselected row, because T_PASS_Kategorija selects
        // only a nonzero start.
        PASK().ID = 0;
        if (T_PASS_Kategorija(m_env, true) == vrt::REQUEST_COMPLETED) {
            number()->setText(QString::number(PASK().ID));
            m_categoryName->setText(QString::fromStdString(PASK().NAZIV));
        } else {
            // A cancelled pick keeps the typed number without a name and sends focus to the picker
            // button.
            m_categoryName->clear();
            m_lookup->setFocus();
        }
    }

    void callLookup()
    {
        Access(Tbl::PasswordsKategorija).clearBuffer();
        // The list opens on the current number's row. A field that is empty or not a number gives
        // 0 and so no preselection. A cancelled pick leaves both the number and the name
        // unchanged.
        PASK().ID = number()->text().toInt();
        if (T_PASS_Kategorija(m_env, true) == vrt::REQUEST_COMPLETED) {
            number()->setText(QString::number(PASK().ID));
            m_categoryName->setText(QString::fromStdString(PASK().NAZIV));
        }
    }

    void refreshName()
    {
        bool found = false;
        const QString name = categoryName(number()->text().toLong(), &found);
        m_categoryName->setText(name);
        // Focus moves only while the dialog is still on screen.
        if (!found && isVisible())
            m_lookup->setFocus();
    }

    void accept() override
    {
        vrt::UpdateDialog::accept();
        if (isVisible()) // stayed open: a pick on OK may have changed the category
            refreshName();
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        vrt::UpdateDialog::showEvent(e);
        bool found = false;
        // The name is filled when the dialog is shown, after the base has shown it. A new record
        // carries kNoCategory, which names no category, so focus then starts on the picker button.
        m_categoryName->setText(categoryName(number()->text().toLong(), &found));
        if (!found)
            m_lookup->setFocus();
    }

private:
    const FormEnv& m_env;
    QLabel* m_categoryName;
    QToolButton* m_lookup;
    QCheckBox* m_digits;
    QCheckBox* m_mixed;
    QSpinBox* m_length;
    QPushButton* m_generate;
    // Set by typing and cleared once numberAccepted handles it.
    bool m_numberEdited = false;
};

} // namespace

int F_PASS_Password(const FormEnv& env)
{
    // The request must be taken before the controller is built, since the controller receives it
    // as an argument.
    const int request = takeRequest();
    reserved::NotedTarget target(Tbl::Passwords);
    vrt::UpdateFormController form(target, request, QStringLiteral("F_PASS_Password"), env.translate());
    prepare(form);
    // These helpers make a getter and a setter for one string member of the password record. Each
    // setter stores the text through fitted, capped at the given length.
    auto text = [](std::string Passwords_Rec::*f) { return [f] { return QString::fromStdString(PAS().*f); }; };
    auto setText = [](std::string Passwords_Rec::*f, int cap) {
        return [f, cap](const QString& v) { PAS().*f = fitted(v, cap); };
    };
    form.setFields({
        {QStringLiteral("PAS:KATEGORIJAID"), env.tr(QStringLiteral("Kategorija:")), [] { return QString::number(PAS().KATEGORIJAID); },
         [](const QString& v) { PAS().KATEGORIJAID = v.trimmed().toInt(); }},
        {QStringLiteral("PAS:NAZIV"), env.tr(QStringLiteral("Naziv:")), text(&Passwords_Rec::NAZIV), setText(&Passwords_Rec::NAZIV, 254)},
        {QStringLiteral("PAS:LOGIN"), env.tr(QStringLiteral("Login:")), text(&Passwords_Rec::LOGIN), setText(&Passwords_Rec::LOGIN, 254)},
        {QStringLiteral("PAS:PASSWORD"), env.tr(QStringLiteral("Password:")), text(&Passwords_Rec::PASSWORD), setText(&Passwords_Rec::PASSWORD, 254)},
        {QStringLiteral("PAS:LOKACIJA"), env.tr(QStringLiteral("Lokacija/datoteka:")), text(&Passwords_Rec::LOKACIJA), setText(&Passwords_Rec::LOKACIJA, 254)},
        {QStringLiteral("PAS:NAPOMENA"), env.tr(QStringLiteral("Napomena:")), text(&Passwords_Rec::NAPOMENA), setText(&Passwords_Rec::NAPOMENA, 7999)},
    });
    // The check passes when the stored number names a category. Otherwise the second function
    // clears the category buffer, opens the list as a picker and copies the picked ID into the
    // password record. It reports whether a pick was made. env is captured by reference and lives
    // for this whole call.
    form.addLookup({QStringLiteral("PAS:KATEGORIJAID"),
                    [] {
                        bool found = false;
                        categoryName(PAS().KATEGORIJAID, &found);
                        return found;
                    },
                    [&env] {
                        Access(Tbl::PasswordsKategorija).clearBuffer();
                        const bool chosen = T_PASS_Kategorija(env, true) == vrt::REQUEST_COMPLETED;
                        if (chosen)
                            PAS().KATEGORIJAID = PASK().ID;
                        return chosen;
                    }});
    // A new password without a category asks for one at once (the number is set on the
    // primed row, so priming must come first).
    if (request == vrt::INSERT_RECORD && !target.primed() && !target.prime()) {
        // The table's box has told it (PrimeRecord), in the one sentence for a full disk.
        GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
        return vrt::REQUEST_CANCELLED;
    }
    // Only a new record whose primed category is 0 gets kNoCategory. That number fails the lookup
    // check, so the user is asked for a category. A nonzero primed category is kept.
    if (request == vrt::INSERT_RECORD && PAS().KATEGORIJAID == 0)
        PAS().KATEGORIJAID = kNoCategory;
    PasswordDialog dialog(form, env);
    pxp::themeLibraryWindow(&dialog);
    const int response = dialog.run();
    // GLOBALRESPONSE holds the answer as a byte, while the caller gets the full int.
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

int F_PASS_Kategorija(const FormEnv& env)
{
    const int request = takeRequest();
    reserved::NotedTarget target(Tbl::PasswordsKategorija);
    vrt::UpdateFormController form(target, request, QStringLiteral("F_PASS_Kategorija"), env.translate());
    prepare(form);
    // The setters cap at 254 and 7999 characters, the same limits the dialog sets on the two
    // entries.
    form.setFields({
        {QStringLiteral("PASK:NAZIV"), env.tr(QStringLiteral("Naziv:")), [] { return QString::fromStdString(PASK().NAZIV); },
         [](const QString& v) { PASK().NAZIV = fitted(v, 254); }},
        {QStringLiteral("PASK:NAPOMENA"), env.tr(QStringLiteral("Napomena:")), [] { return QString::fromStdString(PASK().NAPOMENA); },
         [](const QString& v) { PASK().NAPOMENA = fitted(v, 7999); }},
    });
    vrt::UpdateDialog dialog(form, env.tr(QStringLiteral("Ažuriranje")), env.parent);
    dialog.setObjectName(QStringLiteral("F_PASS_Kategorija"));
    dialog.setCancelText(env.tr(QStringLiteral("Prekid")));
    dialog.entry(QStringLiteral("PASK:NAZIV"))->setMaxLength(254);
    dialog.entry(QStringLiteral("PASK:NAPOMENA"))->setMaxLength(7999);
    dialog.setMinimumWidth(420);
    pxp::themeLibraryWindow(&dialog);
    const int response = dialog.run();
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

int T_PASS_Kategorija(const FormEnv& env, bool pick)
{
    // The pending request is consumed; this list does not use it.
    takeRequest();
    Relate(Tbl::PasswordsKategorija).Open();
    // The category buffer's ID on entry chooses the starting row. Callers either set it or clear
    // the buffer beforehand, and 0 means no preselection.
    const long start = PASK().ID;
    vrt::FileBrowseSource source(Access(Tbl::PasswordsKategorija), Relate(Tbl::PasswordsKategorija),
                                 {{env.tr(QStringLiteral("Naziv")), [] { return QString::fromStdString(PASK().NAZIV); }},
                                  {env.tr(QStringLiteral("Napomena")), [] { return QString::fromStdString(PASK().NAPOMENA); }},
                                  {QStringLiteral("ID"), [] { return QString::number(PASK().ID); }}});
    // The categories' creation order, where typing finds a number, and the header sort's.
    constexpr int idColumn = 2;
    // Source order 0 runs on the ID key. Order 1 has no key (-1) and is defined later by the
    // header sort through replaceOrder. The two browse orders below match these by index.
    source.addOrder({PASK.IDKey, {}, 0});
    source.addOrder({-1, {}, 0});
    CategoryWindow window(env);
    vrt::Browse browse(source, &window);
    browse.addOrder({QStringLiteral("ID"), idColumn});
    browse.addOrder({QStringLiteral("Sort"), -1});
    browse.setUpdateNumber(13);
    browse.setErrors(corvalde::ThreadManagersErrors());
    browse.resetFromView();
    if (start != 0)
        browse.selectId(qlonglong(start));

    QDialog dialog(env.parent);
    dialog.setObjectName(QStringLiteral("T_PASS_Kategorija"));
    dialog.setWindowTitle(env.tr(QStringLiteral("Password kategorija")));
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new vrt::BrowseView(browse, &dialog);
    view->setObjectName(QStringLiteral("?List"));
    layout->addWidget(view);
    view->horizontalHeader()->resizeSection(0, 200);
    view->horizontalHeader()->resizeSection(1, 260);
    // The ID column starts at width 0, so it is out of sight while still serving as the locator
    // column.
    view->horizontalHeader()->resizeSection(2, 0);
    VelmoraDll::restoreListLayout(view->horizontalHeader(), QStringLiteral("T_PASS_Kategorija"), QStringLiteral("?List"));
    browse.model().setAlternateColour(QColor(0xEA, 0xF4, 0xFF)); // the lists' band colour
    VelmoraDll::BrowseHeaderSort sort(view->horizontalHeader(), {QStringLiteral("PASK:NAZIV"), QStringLiteral("PASK:NAPOMENA"), QStringLiteral("PASK:ID")},
                                      [&source, &browse, view](const QString& order, int column) {
                                          // An empty header order falls back to order 0. Any other
                                          // order replaces order 1 and gets the ID appended as a
                                          // tie-break, so "+PASK:NAZIV" becomes
                                          // "+PASK:NAZIV,+PASK:ID". If the browse is already on
                                          // that order it is only reset, so the new definition is
                                          // read again; otherwise it switches with setOrder. A
                                          // negative column puts the locator back on the ID
                                          // column.
                                          const int sorted = order.isEmpty() ? 0 : 1;
                                          if (sorted)
                                              source.replaceOrder(1, {-1, (order + QStringLiteral(",+PASK:ID")).toStdString(), 0});
                                          if (browse.order() == sorted)
                                              browse.resetFromView();
                                          else
                                              browse.setOrder(sorted);
                                          browse.setLocatorColumn(column >= 0 ? column : idColumn);
                                          view->syncSelection();
                                      });
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(env.tr(QString::fromUtf8(text)), &dialog);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton* insert = button("?INSERT", "Unos");
    QPushButton* change = button("?CHANGE", "Izmjena");
    QPushButton* remove = button("?DELETE", "Brisanje");
    buttons->addStretch();
    QPushButton* select = button("?SELECT", "Izbor");
    QPushButton* close = button("?CLOSE", "Zatvori");
    layout->addLayout(buttons);
    // The selection button shows only in pick mode.
    select->setVisible(pick);
    browse.setSelectMode(pick);

    // Without pick, the list answers completed on every exit. With pick it starts as cancelled,
    // and only a selection that loads turns it into completed.
    int response = pick ? vrt::REQUEST_CANCELLED : vrt::REQUEST_COMPLETED;
    auto chooseSelected = [&] {
        const QVariant id = browse.selectedId();
        // With no selected row, or a row that fails to load, the dialog stays open.
        if (!id.isValid() || !source.load(id))
            return;
        response = vrt::REQUEST_COMPLETED;
        dialog.accept();
    };
    auto update = [&](int request) {
        browse.ask(request);
        view->syncSelection();
    };
    QObject::connect(insert, &QPushButton::clicked, &dialog, [&] { update(vrt::INSERT_RECORD); });
    QObject::connect(change, &QPushButton::clicked, &dialog, [&] { update(vrt::CHANGE_RECORD); });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] { update(vrt::DELETE_RECORD); });
    QObject::connect(select, &QPushButton::clicked, &dialog, chooseSelected);
    // Activating a row picks it in pick mode and opens it for change otherwise.
    QObject::connect(view, &QAbstractItemView::activated, &dialog, [&] {
        if (pick)
            chooseSelected();
        else
            update(vrt::CHANGE_RECORD);
    });
    // Closing rejects the dialog and leaves the response at its initial value.
    QObject::connect(close, &QPushButton::clicked, &dialog, [&] { dialog.reject(); });
    dialog.resize(560, 360);
    pxp::themeLibraryWindow(&dialog);
    vrt::runModal(dialog);
    VelmoraDll::saveListLayout(view->horizontalHeader(), QStringLiteral("T_PASS_Kategorija"), QStringLiteral("?List"));
    // The category buffer keeps a row only after a completed pick. Every other exit clears it, so
    // a caller never reads a stale category.
    if (response != vrt::REQUEST_COMPLETED || !pick)
        Access(Tbl::PasswordsKategorija).clearBuffer();
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

} // namespace notespass
