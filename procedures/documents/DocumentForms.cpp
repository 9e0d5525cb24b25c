/*
 * Builds three modal update dialogs over the thread's record buffers: one item of an outgoing
 * document, an outgoing document with its item list and totals, and an incoming document. Each
 * public entry reads GLOBALREQUEST, clears both globals, opens the record through a
 * vrt::UpdateFormController, runs a form class and leaves the controller's response in
 * GLOBALRESPONSE. The form classes hold a reference to the buffer (IDS(), ID() or UD()), copy
 * widgets to and from it, and finish through the controller's ok() or cancel(). The outgoing
 * form's item list opens F_ID_Stavke through ItemsWindow, whose callbacks first move the screen
 * into the buffer and afterwards refresh the totals.
 */
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "chrome/QuickDateKeys.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/documents/BusinessData.h"
#include "procedures/documents/BusinessForms.h"
#include "procedures/documents/ItemCalc.h"
#include "procedures/common/HeaderSortView.h"
#include "procedures/common/ListLayoutView.h"
#include "runtime/BrowseView.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/StepFault.h"
#include "runtime/IniFile.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace business {

namespace {

// The frame every document form shares: title line by request, OK and "Prekid".
struct FormFrame {
    // Held by value, so the dialog and every widget parented to it go with the frame; the forms
    // keep a reference to this member.
    QDialog dialog;
    QLabel* title = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QVBoxLayout* layout = nullptr;

    // The controller decides the title text for the request; the translated "Naslov" is only what
    // it is given to fall back on.
    FormFrame(const Forms& forms, const vrt::UpdateFormController& c, const QString& name)
        : dialog(forms.parent)
    {
        dialog.setObjectName(name);
        dialog.setWindowTitle(forms.tr(QStringLiteral("Ažuriranje")));
        layout = new QVBoxLayout(&dialog);
        title = new QLabel(c.title(forms.tr(QStringLiteral("Naslov"))), &dialog);
        // Object names like this one double as control names: HistoryKeys::watch and the saved
        // list layouts find widgets by them.
        title->setObjectName(QStringLiteral("?NASLOV"));
        QFont f = title->font();
        f.setBold(true);
        // The title is 20% larger than the dialog's font, e.g. 10 pt becomes 12 pt.
        f.setPointSizeF(f.pointSizeF() * 1.2);
        title->setFont(f);
        if (c.titleRed())
            title->setStyleSheet(QStringLiteral("color: #ff0000;"));
        layout->addWidget(title);
    }
    // Call only after all fields are added: the date key handler is set up over the dialog as it
    // stands then. In view mode OK is hidden, so only "Prekid" or closing the window ends the
    // form.
    void addButtons(const Forms& forms, bool view)
    {
        auto* row = new QHBoxLayout;
        row->addStretch();
        cancel = new QPushButton(forms.tr(QStringLiteral("Prekid")), &dialog);
        cancel->setObjectName(QStringLiteral("?CANCEL"));
        // Neither button becomes the default, so Enter in an entry does not press a button by
        // itself.
        cancel->setAutoDefault(false);
        ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setObjectName(QStringLiteral("?OK"));
        ok->setAutoDefault(false);
        ok->setVisible(!view);
        // In the order every other form's button box takes on this desktop (OK first, but
        // for a GNOME or macOS layout).
        const int order = dialog.style()->styleHint(QStyle::SH_DialogButtonLayout, nullptr, &dialog);
        // Any style hint other than the GNOME or macOS layout keeps OK on the left.
        const bool cancelFirst = order == QDialogButtonBox::GnomeLayout || order == QDialogButtonBox::MacLayout;
        row->addWidget(cancelFirst ? cancel : ok);
        row->addWidget(cancelFirst ? ok : cancel);
        // Tab goes from the left button to the right one, matching what is on screen.
        QWidget::setTabOrder(cancelFirst ? cancel : ok, cancelFirst ? ok : cancel);
        layout->addLayout(row);
        // The form's fields are in place: its dates answer the one-key date commands.
        auto* dateKeys = new MH::QUICKENDATECLASS(&dialog);
        dateKeys->INIT(&dialog, MH::QUICKENDATECLASS::localeWeekStart());
    }
};

// Ctrl+H in an entry puts back the value its field had in the last record this form saved.
class HistoryKeys : public QObject {
public:
    // `before` may be empty; `after` is called on every restored value without a check, so each
    // caller passes one.
    HistoryKeys(vrt::UpdateFormController& controller, std::function<void()> before, std::function<void()> after,
                QObject* parent)
        : QObject(parent), m_controller(controller), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    // Each field is known by the object name of the widget the user presses the keys in.
    void watch(QDialog& dialog)
    {
        // Only a field whose name matches a child's object name is watched; a name with no such
        // widget is skipped without notice.
        for (const auto& f : m_controller.fields())
            if (QWidget* w = dialog.findChild<QWidget*>(f.name))
                w->installEventFilter(this);
    }

protected:
    // Every other event passes on untouched. A history key is always consumed, even when
    // restoreHistory finds nothing, so the entry never sees it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!vrt::isHistoryKey(event))
            return false;
        if (m_before)
            m_before(); // what is on screen first, so the other entries keep it
        if (!m_controller.restoreHistory(watched->objectName()))
            return true;
        m_after();
        return true;
    }

private:
    // The filter is parented to the dialog, which each form destroys before the controller it was
    // given goes out of scope.
    vrt::UpdateFormController& m_controller;
    std::function<void()> m_before, m_after;
};

// A history field over a text member of a record buffer.
template <class Rec>
vrt::FormField textHistory(const char* control, Rec& rec, std::string Rec::*member)
{
    // Getter and setter capture the buffer by reference with a pointer to member, so the
    // controller reads and writes the live record, never a copy.
    return {QString::fromLatin1(control), {}, [&rec, member] { return QString::fromStdString(rec.*member); },
            [&rec, member](const QString& v) { rec.*member = v.toStdString(); }};
}
template <class Rec, class Int>
vrt::FormField numberHistory(const char* control, Rec& rec, Int Rec::*member)
{
    // The text goes through toLongLong and is narrowed to the member's type; text that is not a
    // whole number gives 0, e.g. "42" gives 42.
    return {QString::fromLatin1(control), {}, [&rec, member] { return QString::number(rec.*member); },
            [&rec, member](const QString& v) { rec.*member = Int(v.toLongLong()); }};
}

// An amount column: the figures stand right-aligned, their places under each other.
class AmountCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the alignment is changed after the base delegate fills the option; the shown text
        // stays as the model gives it.
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

// A read-only name with the button that picks it.
struct LookupRow {
    QLineEdit* name;
    QToolButton* button;
};
// The name is read-only and greyed: the button is the only way to change the value it shows.
LookupRow lookupRow(QWidget* parent, const QString& control, const QString& buttonControl)
{
    LookupRow r{new QLineEdit(parent), new QToolButton(parent)};
    r.name->setObjectName(control);
    r.name->setReadOnly(true);
    r.name->setStyleSheet(QStringLiteral("background: #e8e8e8;"));
    r.button->setObjectName(buttonControl);
    r.button->setArrowType(Qt::DownArrow);
    return r;
}
// No margins, so the pair lines up with the plain entries; the name takes the spare width.
QWidget* pair(QWidget* parent, const LookupRow& r)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(r.name, 1);
    l->addWidget(r.button);
    return w;
}

QLineEdit* amountEdit(QWidget* parent, const QString& control)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(control);
    e->setAlignment(Qt::AlignRight);
    // The validator only limits which characters can be typed; parseAmount decides later whether
    // the text is an amount.
    e->setValidator(vrt::amountCharacters(e));
    return e;
}

// A percentage shows as "15,00 %": the sign after the figure is part of what the entry holds,
// or the text the form writes back would stand refused.
QLineEdit* percentEdit(QWidget* parent, const QString& control)
{
    // When the amount validator is a QRegularExpressionValidator, a new one accepts its pattern
    // plus optional spaces and "%", so "15,00 %" passes; any other validator is kept as it is.
    QLineEdit* e = amountEdit(parent, control);
    if (auto* figures = qobject_cast<const QRegularExpressionValidator*>(e->validator()))
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(figures->regularExpression().pattern() + QStringLiteral("\\s*%?")), e));
    return e;
}

QDateEdit* dateEdit(QWidget* parent, const QString& control)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(control);
    // The calendar popup opens from the field, and the date keys set up in addButtons apply to it.
    d->setCalendarPopup(true);
    return d;
}

QLineEdit* textEdit(QWidget* parent, const QString& control, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(control);
    // The limit matches the length toRecord cuts the text to before storing it.
    e->setMaxLength(maxLength);
    return e;
}

QPlainTextEdit* noteEdit(QWidget* parent, const QString& control, int height)
{
    auto* n = new QPlainTextEdit(parent);
    n->setObjectName(control);
    // Only the height is capped; the text's length is cut when the record is written.
    n->setMaximumHeight(height);
    return n;
}

// The stored document the item belongs to, fetched into the thread's buffer; 0 when there is
// none. An empty list's mark (-1) or a document another program deleted is no document.
long documentOfItem()
{
    // The item's own DOKUMENTID wins; only when it is 0 is the document already in the ID() buffer
    // taken.
    const long id = IDS().DOKUMENTID != 0 ? IDS().DOKUMENTID : ID().ID;
    // A list's -1 mark, a zero and a row no longer stored all end here with 0.
    if (id <= 0 || !rowExists(Tbl::IDokumenti, id))
        return 0;
    // The fetch is skipped when the buffer already holds this document, so the open document
    // form's unsaved screen values, put there by toRecord, are not replaced by the stored row.
    if (ID().ID != id) {
        ID().ID = int32_t(id);
        // A non-zero TryFetch result is taken as a failed fetch, and the item then has no
        // document.
        if (Access(Tbl::IDokumenti).TryFetch(ID_Prefix::IDKey) != 0)
            return 0;
    }
    return id;
}

} // namespace

// ---- F_ID_Stavke ----------------------------------------------------------------------------

namespace {

// A picked row that has gone meanwhile is picked again; false (the picker focused) when it is
// still gone.
template <class Id>
bool pickedRowExists(Tbl table, const Id& id, const std::function<void()>& pick, QWidget* picker)
{
    // The id is taken by reference, so after pick() the second check sees whatever the picker
    // wrote into the record. E.g. product 17 was deleted: picking 23 returns true, while
    // cancelling leaves 17, moves the focus to the picker and returns false.
    if (rowExists(table, id))
        return true;
    pick();
    if (rowExists(table, id))
        return true;
    picker->setFocus();
    return false;
}

// F_ID_Stavke: one item of an outgoing document; its amounts are worked out as they are typed.
class ItemForm {
public:
    // `item` refers to the thread's IDS() buffer, so every edit lands in the record the controller
    // saves. m_frame is declared before m_dialog, which refers to its dialog.
    ItemForm(Forms& forms, RecordTarget& target, vrt::UpdateFormController& controller, int request)
        : m_forms(forms), m_target(target), m_controller(controller), m_request(request), item(IDS()),
          m_editable(controller.editable()), m_frame(forms, controller, QStringLiteral("F_ID_Stavke")),
          m_dialog(m_frame.dialog)
    {
        // Priming comes before the fields are built so that show() displays the primed tax rate
        // and category.
        if (m_request == vrt::INSERT_RECORD)
            primeNew();
        buildFields();
        m_frame.addButtons(m_forms, m_request == vrt::VIEW_RECORD);
        connectFields();
        connectButtons();
        show();
        // Queued, so the product picker opens only once the modal loop runs and the form is on
        // screen.
        if (m_request == vrt::INSERT_RECORD)
            QMetaObject::invokeMethod(m_product.button, "click", Qt::QueuedConnection);
    }

    // Runs the dialog and turns its outcome into the global answer; call once, after the
    // constructor has built the form.
    void run(long documentId)
    {
        pxp::themeLibraryWindow(&m_dialog);
        vrt::runModal(m_dialog);
        // Closing the window without either button leaves no response; that counts as a cancel.
        if (m_controller.response() == vrt::RESPONSE_NONE)
            m_controller.cancel();
        // A new item that was not saved gives back the number reserved for it.
        if (m_request == vrt::INSERT_RECORD && m_controller.response() != vrt::REQUEST_COMPLETED)
            m_target.cancelAutoInc();
        // WriteTotal: the document's amount follows its stored items, whatever the answer.
        QString why;
        // The document's total is rewritten from its stored items after every outcome, including a
        // cancel.
        if (!writeDocumentTotal(documentId, &why))
            vrt::stepFailed(QStringLiteral("WriteTotal :") + QString::number(documentId), vrt::DriverError, why);
        GLOBALRESPONSE = uint8_t(m_controller.response());
    }

private:
    // `field` tells ItemCalc which input changed, `member` picks that amount in ItemAmounts,
    // `percent` selects the entry and its format, and `edit` is filled in by buildFields.
    struct Entry {
        ItemField field;
        std::string ItemAmounts::*member;
        const char* control;
        const char* prompt;
        bool percent;
        bool readOnly;
        QLineEdit* edit = nullptr;
    };

    QString tr(const QString& text) const { return m_forms.tr(text); }

    // A new item takes the last tax rate used, the document's category and the document.
    void primeNew()
    {
        // The tax rate from Standard.ini is fitted to the column; when it does not fit, the item
        // starts with "0".
        item.POREZ_STOPA_DECIMAL =
            ItemCalc::fit(ItemCalc::value(proposedTaxRate().toStdString()), kTaxColumnChars).value_or("0");
        // The item takes the category of the document in the ID() buffer, which F_ID_Stavke has
        // checked to be non-zero.
        item.KATEGORIJAID = ID().KATEGORIJAID;
        // A document number already in the buffer, such as one set by the document form's list, is
        // kept.
        if (item.DOKUMENTID == 0)
            item.DOKUMENTID = ID().ID;
    }

    void buildFields()
    {
        auto* form = new QFormLayout;
        m_product = lookupRow(&m_dialog, QStringLiteral("?LC:PROIZVOD"), QStringLiteral("?CALLLOOKUP"));
        form->addRow(tr(QStringLiteral("Proizvod/usluga:")), pair(&m_dialog, m_product));
        for (auto& e : m_entries) {
            e.edit = e.percent ? percentEdit(&m_dialog, QString::fromLatin1(e.control))
                               : amountEdit(&m_dialog, QString::fromLatin1(e.control));
            // An entry is read-only when its row says so or when the controller does not allow
            // editing.
            e.edit->setReadOnly(e.readOnly || !m_editable);
            form->addRow(tr(QString::fromUtf8(e.prompt)), e.edit);
        }
        m_product.button->setEnabled(m_editable);
        m_frame.layout->addLayout(form);
    }

    void connectFields()
    {
        // Changed entries are read back as soon as editing finishes, so the dependent amounts
        // update while the user types through the form. m_entries is never resized after
        // construction, so the captured reference to each Entry stays valid.
        for (auto& e : m_entries)
            if (!e.readOnly)
                QObject::connect(e.edit, &QLineEdit::editingFinished, &m_dialog, [this, &e] { take(e); });
        // The field names equal the object names of the product's lookup line and of the amount
        // entries, which is how HistoryKeys finds the widgets.
        m_controller.setFields({numberHistory("?LC:PROIZVOD", item, &IDStavke_Rec::PROIZVODUSLUGAID),
                                textHistory("?IDS:KOLICINA_DECIMAL", item, &IDStavke_Rec::KOLICINA_DECIMAL),
                                textHistory("?IDS:CIJENA_DECIMAL", item, &IDStavke_Rec::CIJENA_DECIMAL),
                                textHistory("?IDS:RABAT_JED_DECIMAL", item, &IDStavke_Rec::RABAT_JED_DECIMAL),
                                textHistory("?IDS:RABAT_POST_DECIMAL", item, &IDStavke_Rec::RABAT_POST_DECIMAL),
                                textHistory("?IDS:POREZ_STOPA_DECIMAL", item, &IDStavke_Rec::POREZ_STOPA_DECIMAL),
                                textHistory("?IDS:POREZ_IZNOS_DECIMAL", item, &IDStavke_Rec::POREZ_IZNOS_DECIMAL),
                                textHistory("?IDS:IZNOS_DECIMAL", item, &IDStavke_Rec::IZNOS_DECIMAL),
                                textHistory("?IDS:IZNOS_SPDVOM_DECIMAL", item, &IDStavke_Rec::IZNOS_SPDVOM_DECIMAL)});
        // Before a value is restored, every changed entry is read into the record; afterwards the
        // record is redrawn in full.
        auto* history = new HistoryKeys(
            m_controller, [this] { for (auto& e : m_entries) take(e); }, [this] { show(); }, &m_dialog);
        history->watch(m_dialog);
        QObject::connect(m_product.button, &QToolButton::clicked, &m_dialog, [this] { pickProduct(); });
    }

    void connectButtons()
    {
        // m_closing is set first, so the editingFinished that fires as the focus leaves an entry
        // during closing does not read it or show a message.
        QObject::connect(m_frame.cancel, &QPushButton::clicked, &m_dialog, [this] {
            m_closing = true;
            m_controller.cancel();
            m_dialog.reject();
        });
        QObject::connect(m_frame.ok, &QPushButton::clicked, &m_dialog, [this] { confirm(); });
    }

    // Every entry is read first; the first refusal keeps the form open with the focus on that
    // entry.
    void confirm()
    {
        for (auto& e : m_entries)
            if (!take(e))
                return;
        // From here on, focus changes caused by the picker or by messages must not read the
        // entries again.
        m_closing = true;
        // A product that is gone is picked again; cancelling keeps the form open.
        if (item.PROIZVODUSLUGAID != 0 &&
            !pickedRowExists(Tbl::ProizvodUsluga, item.PROIZVODUSLUGAID, [this] { pickProduct(); }, m_product.button)) {
            m_closing = false;
            return;
        }
        // The rate is written before the save and becomes the rate proposedTaxRate offers the next
        // new item; it is kept even when ok() fails.
        if (m_request != vrt::VIEW_RECORD)
            vrt::IniFile(corvalde::dataPath(QStringLiteral("Standard.ini")))
                .put(QStringLiteral("Porez"), QStringLiteral("Stopa"), QString::fromStdString(item.POREZ_STOPA_DECIMAL));
        // A refused save keeps the form open and lets the entries be read again.
        if (!m_controller.ok()) {
            m_closing = false;
            return;
        }
        m_dialog.accept();
    }

    // Copies the record's eight amount texts into ItemAmounts in their declared order; store()
    // writes them back.
    ItemAmounts amounts() const
    {
        return ItemAmounts{item.KOLICINA_DECIMAL,   item.CIJENA_DECIMAL,       item.RABAT_JED_DECIMAL,
                           item.RABAT_POST_DECIMAL, item.POREZ_STOPA_DECIMAL, item.POREZ_IZNOS_DECIMAL,
                           item.IZNOS_DECIMAL,      item.IZNOS_SPDVOM_DECIMAL};
    }

    void store(const ItemAmounts& a) { storeItemAmounts(item, a); }

    void show()
    {
        const ItemAmounts a = amounts();
        for (auto& e : m_entries) {
            // Percentages and the price use their own formats, every other amount the plain amount
            // format.
            e.edit->setText(e.percent                         ? formatPercent(a.*e.member)
                            : e.member == &ItemAmounts::price ? formatPrice(a.*e.member)
                                                              : formatAmount(a.*e.member));
            // The shown text counts as unchanged, so take() reads an entry only after the user has
            // edited it.
            e.edit->setModified(false);
        }
        // Product 0 shows an empty name.
        m_product.name->setText(item.PROIZVODUSLUGAID ? productName(item.PROIZVODUSLUGAID) : QString());
    }

    // Only an entry the user changed is read back: the screen shows cents, the row keeps more.
    bool take(Entry& e)
    {
        // An entry left alone is not read back, so a stored value with more places than the entry
        // shows is kept as stored.
        if (m_closing || !e.edit->isModified())
            return true;
        const auto typed = parseAmount(e.edit->text());
        // A place more than the entry shows would be stored but never seen or printed.
        const bool shownWhole = e.percent || e.member == &ItemAmounts::price;
        if (!typed || (!shownWhole && !placesFit(*typed))) {
            const QString prompt = tr(QString::fromUtf8(e.prompt));
            vrt::message(typed ? tooManyPlacesText(prompt, [this](const QString& t) { return tr(t); })
                               : tr(QStringLiteral("Neispravan iznos:")) + QLatin1Char(' ') + prompt,
                         tr(QStringLiteral("Velmora")), vrt::Icon::Hand);
            // The record's values come back on screen, so the refused text is gone when the focus
            // returns.
            show();
            e.edit->setFocus();
            return false;
        }
        // The values before the change are passed to ItemCalc::apply along with the changed set,
        // which works out the amounts that depend on the typed one.
        const ItemAmounts before = amounts();
        ItemAmounts a = before;
        a.*e.member = *typed;
        const CalcOutcome out = ItemCalc::apply(a, e.field, &before);
        // out.field names the amount that overflowed; nothing is stored, so the record keeps its
        // previous consistent set.
        if (!out.ok) {
            vrt::message(tr(QStringLiteral("Iznos ne stane u polje:")) + QLatin1Char(' ') + tr(out.field),
                         tr(QStringLiteral("Velmora")), vrt::Icon::Hand);
            show();
            e.edit->setFocus();
            return false;
        }
        store(a);
        show();
        return true;
    }

    void pickProduct()
    {
        // PRU().ID carries the current product into the picker; the chosen one is read back only
        // on REQUEST_COMPLETED, so any other answer keeps the old product.
        PRU().ID = item.PROIZVODUSLUGAID;
        if (m_forms.T_Proizvodi(vrt::SELECT_RECORD) == vrt::REQUEST_COMPLETED)
            item.PROIZVODUSLUGAID = PRU().ID;
        m_product.name->setText(item.PROIZVODUSLUGAID ? productName(item.PROIZVODUSLUGAID) : QString());
    }

    Forms& m_forms;
    RecordTarget& m_target;
    vrt::UpdateFormController& m_controller;
    const int m_request;
    // The thread's item buffer itself, not a copy.
    IDStavke_Rec& item;
    const bool m_editable;
    FormFrame m_frame;
    QDialog& m_dialog;
    LookupRow m_product{};
    bool m_closing = false;
    // Screen order and the order confirm() reads the entries in; the tax amount is read-only and
    // follows from the other figures.
    std::vector<Entry> m_entries{
        {ItemField::Quantity, &ItemAmounts::quantity, "?IDS:KOLICINA_DECIMAL", "Količina:", false, false},
        {ItemField::Price, &ItemAmounts::price, "?IDS:CIJENA_DECIMAL", "Cijena:", false, false},
        {ItemField::DiscountAmount, &ItemAmounts::discountAmount, "?IDS:RABAT_JED_DECIMAL", "Rabat jedinično:", false, false},
        {ItemField::DiscountPercent, &ItemAmounts::discountPercent, "?IDS:RABAT_POST_DECIMAL", "Rabat %:", true, false},
        {ItemField::TaxRate, &ItemAmounts::taxRate, "?IDS:POREZ_STOPA_DECIMAL", "Porez stopa %:", true, false},
        {ItemField::Net, &ItemAmounts::taxAmount, "?IDS:POREZ_IZNOS_DECIMAL", "Porez iznos:", false, true},
        {ItemField::Net, &ItemAmounts::net, "?IDS:IZNOS_DECIMAL", "Iznos stavke:", false, false},
        {ItemField::Gross, &ItemAmounts::gross, "?IDS:IZNOS_SPDVOM_DECIMAL", "Iznos s PDV-om:", false, false}};
};

} // namespace

// Entry point for the item form, called with the request in GLOBALREQUEST (ItemsWindow sets it).
void Forms::F_ID_Stavke()
{
    openBusinessTables();
    // The request is read and the globals cleared before anything else, so any nested form starts
    // from zero.
    const int request = GLOBALREQUEST;
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    const long documentId = documentOfItem();
    RecordTarget target(Tbl::IDStavke);
    // An item needs its stored document and the document's category.
    if (documentId == 0 || ID().KATEGORIJAID == 0) {
        if (request == vrt::INSERT_RECORD)
            target.cancelAutoInc();
        vrt::message(tr(documentId == 0 ? QStringLiteral("Prethodno unesite dokument !")
                                        : QStringLiteral("Prethodno odaberite kategoriju !")),
                     tr(QStringLiteral("Velmora")), vrt::Icon::Question);
        GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
        return;
    }
    vrt::UpdateFormController controller(target, request, QStringLiteral("F_ID_Stavke"), translate());
    controller.setErrors(corvalde::ThreadManagersErrors());
    // A record that cannot be opened answers "cancelled" without showing the form.
    if (!controller.open()) {
        GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
        return;
    }
    // A temporary form: it is built, run and destroyed within this statement, while target and
    // controller outlive it.
    ItemForm(*this, target, controller, request).run(documentId);
}

// ---- F_ID_Dokumenti -------------------------------------------------------------------------

namespace {

// The items of the document in the form, by the browse of the runtime; its update procedure
// is the item form.
class ItemsWindow : public vrt::WindowManager {
public:
    explicit ItemsWindow(Forms& forms) : m_forms(forms) {}
    std::function<void()> beforeForm, afterForm;
    // Only update number 3, the one the item list sets in buildItems, opens the item form; any
    // other number answers "cancelled".
    int run(int number, int request) override
    {
        if (number != 3)
            return vrt::REQUEST_CANCELLED;
        if (beforeForm)
            beforeForm();
        // The request goes through the global that F_ID_Stavke reads and clears, and its answer
        // comes back in GLOBALRESPONSE.
        GLOBALREQUEST = uint8_t(request);
        m_forms.F_ID_Stavke();
        if (afterForm)
            afterForm();
        return GLOBALRESPONSE;
    }
    using vrt::WindowManager::run;

private:
    Forms& m_forms;
};

} // namespace

namespace {

// A document's record: saved with its number, and its category's other documents renumbered
// when it moved; the form keeps `proposedMark` current.
class DocumentTarget : public RecordTarget {
public:
    // The table chooses between the outgoing and incoming save in write().
    explicit DocumentTarget(Tbl table) : RecordTarget(table), m_table(table) {}
    // The category the document was opened in (0 for a new one): set once the record is open.
    long storedCategory = 0;
    // An outgoing document's number as the form last proposed it.
    QString proposedMark;

protected:
    // The save is passed the category the document was opened in, and an outgoing one the number
    // last proposed; an incoming one needs no number.
    bool write(QString& error) override
    {
        return m_table == Tbl::IDokumenti ? saveOutgoingDocument(storedCategory, proposedMark, &error)
                                          : saveIncomingDocument(storedCategory, &error);
    }

private:
    Tbl m_table;
};

// The opening and the end every document form shares: the request taken from the globals,
// the record opened for it, and the answer left there.
class FormSession {
public:
    // Members are built in declaration order, so takeRequest() runs before the controller is made
    // with its result.
    FormSession(const Forms& forms, Tbl table, const QString& name)
        : request(takeRequest()), target(table), controller(target, request, name, forms.translate())
    {
        controller.setErrors(corvalde::ThreadManagersErrors());
    }
    // False (the request answered "cancelled") when the record cannot be opened.
    bool open()
    {
        // A failed open answers "cancelled", and the caller returns without showing a window.
        if (controller.open())
            return true;
        GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
        return false;
    }
    bool isNew() const { return request == vrt::INSERT_RECORD; }
    // A new document goes with everything added to it meanwhile.
    void cancel()
    {
        controller.cancel();
        if (isNew())
            target.cancelAutoInc();
    }
    // After the window: a window closed without an answer is a cancel.
    void end()
    {
        // After the modal loop: a window closed without a button counts as a cancel, and the
        // controller's response becomes the global answer.
        if (controller.response() == vrt::RESPONSE_NONE)
            cancel();
        GLOBALRESPONSE = uint8_t(controller.response());
    }

    const int request;
    DocumentTarget target;
    vrt::UpdateFormController controller;

private:
    // The business tables are opened before the request is read; both globals are cleared so
    // nested forms start from zero.
    static int takeRequest()
    {
        openBusinessTables();
        const int request = GLOBALREQUEST;
        GLOBALREQUEST = 0;
        GLOBALRESPONSE = 0;
        return request;
    }
};


namespace {
// Tells whether the last choice of a closed drop list came from its arrow keys (Qt reports it
// as activated, as it does a choice from the open list).
class ArrowSteps : public QObject {
public:
    // Parented to the combo and filtering it, so it lives exactly as long as the list does.
    explicit ArrowSteps(QComboBox* combo) : QObject(combo), m_combo(combo) { combo->installEventFilter(this); }
    // Reads the flag and clears it, so each activation is judged only by the input that came just
    // before it.
    bool take() { return std::exchange(m_stepped, false); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Any key press sets the flag afresh: true only for a stepping key while the popup is
            // hidden, false for every other key, including Enter in the open list.
            m_stepped = !m_combo->view()->isVisible()
                        && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown
                            || key == Qt::Key_Home || key == Qt::Key_End);
        } else if (event->type() == QEvent::Wheel) {
            // A wheel turn also steps through the methods without opening the list.
            m_stepped = true;
        }
        // Events are only watched, never consumed.
        return false;
    }

private:
    QComboBox* m_combo;
    bool m_stepped = false;
};
} // namespace

// F_ID_Dokumenti: an outgoing document's fields, its items and their totals.
class OutgoingDocumentForm {
public:
    // `doc` is the thread's ID() buffer. The callback given to the item list copies the document's
    // id and category into IDS(), which documentOfItem and the item form read; items are listed by
    // RBR, then ID.
    OutgoingDocumentForm(Forms& forms, FormSession& session, std::optional<long> contactId)
        : m_forms(forms), m_s(session), doc(ID()), m_contactId(contactId), m_editable(session.controller.editable()),
          m_frame(forms, session.controller, QStringLiteral("F_ID_Dokumenti")), m_dialog(m_frame.dialog),
          m_items(Tbl::IDStavke,
                  // Every column within the list at the form's size.
                  {{QStringLiteral("Naziv"), "p.NAZIV", false, 135},
                   {QStringLiteral("Količina"), "t.KOLICINA_DECIMAL", true, 60, true},
                   {QStringLiteral("Cijena"), "t.CIJENA_DECIMAL", true, 70, true},
                   {QStringLiteral("Rabat"), "t.RABAT_JED_DECIMAL", true, 55},
                   {QStringLiteral("Iznos"), "t.IZNOS_DECIMAL", true, 70},
                   {QStringLiteral("PDV"), "t.POREZ_IZNOS_DECIMAL", true, 60},
                   {QStringLiteral("Ukupno"), "t.IZNOS_SPDVOM_DECIMAL", true, 75}},
                  "t.RBR, t.ID",
                  [this] {
                      IDS().DOKUMENTID = doc.ID;
                      IDS().KATEGORIJAID = doc.KATEGORIJAID;
                  }),
          m_itemsWindow(forms), m_browse(m_items, &m_itemsWindow)
    {
        // Taken from the buffer before any picker can change it: the category the stored number
        // belongs to.
        m_s.target.storedCategory = doc.KATEGORIJAID;
        m_s.target.proposedMark = QString::fromStdString(doc.BROJDOKUMENTA);
        buildFields();
        buildItems();
        buildTotals();
        m_frame.addButtons(m_forms, m_s.request == vrt::VIEW_RECORD);
        connectFields();
        // Priming runs after the fields are connected and before fromRecord(), so the screen shows
        // the primed values.
        if (m_s.isNew())
            primeNew();
        fromRecord();
        // The item list is loaded once the document's id is set as its range in buildItems.
        m_browse.resetFromView();
        m_list->syncSelection();
        itemTotals();
        if (m_s.isNew())
            QMetaObject::invokeMethod(&m_dialog, [this] { openPickers(); }, Qt::QueuedConnection);
        connectButtons();
    }

    void run()
    {
        pxp::themeLibraryWindow(&m_dialog);
        vrt::runModal(m_dialog);
        // The list's and the payment drop list's column layouts are saved after each run, whatever
        // the answer, under the form's name.
        VelmoraDll::saveListLayout(m_list->horizontalHeader(), QStringLiteral("F_ID_Dokumenti"), QStringLiteral("?List"));
        VelmoraDll::saveListLayout(VelmoraDll::dropListColumns(m_method), QStringLiteral("F_ID_Dokumenti"),
                                   QStringLiteral("?L:NP"));
        delete m_list; // before the browse it shows goes
        m_list = nullptr;
        m_s.end();
    }

private:
    QString tr(const QString& text) const { return m_forms.tr(text); }

    // Every widget gets the object name its history field or saved layout is looked up by.
    void buildFields()
    {
        auto* grid = new QGridLayout;
        m_category = lookupRow(&m_dialog, QStringLiteral("?LC:KATEGORIJA"), QStringLiteral("?CALLLOOKUP:2"));
        m_customer = lookupRow(&m_dialog, QStringLiteral("?LC:KUPAC"), QStringLiteral("?CALLLOOKUP"));
        m_date = dateEdit(&m_dialog, QStringLiteral("?ID:DATUM"));
        // 49 characters, the same limit toRecord and numberDocument cut to.
        m_mark = textEdit(&m_dialog, QStringLiteral("?ID:BROJDOKUMENTA"), 49);
        m_term = new QSpinBox(&m_dialog);
        m_term->setObjectName(QStringLiteral("?ID:ROKPLACANJA"));
        m_term->setRange(0, 99999);
        m_method = new QComboBox(&m_dialog);
        m_method->setObjectName(QStringLiteral("?L:NP"));
        // Each method's data is its 1-based position as text, e.g. the third method is stored as
        // "3"; fromRecord looks it up by that data.
        for (size_t i = 0; i < paymentMethods().size(); ++i)
            m_method->addItem(tr(paymentMethods()[i]), QString::number(i + 1));
        // The drop list's saved column layout is applied after the methods are added.
        VelmoraDll::restoreListLayout(VelmoraDll::dropListColumns(m_method), QStringLiteral("F_ID_Dokumenti"),
                                      QStringLiteral("?L:NP"));
        m_shipping = textEdit(&m_dialog, QStringLiteral("?ID:NACINOTPREME"), 254);
        m_note = noteEdit(&m_dialog, QStringLiteral("?ID:NAPOMENA"), 60);
        m_finance = new QCheckBox(tr(QStringLiteral("Koristi za financijske izvještaje")), &m_dialog);
        m_finance->setObjectName(QStringLiteral("?ID:UKLJUCIFIN"));
        int r = 0;
        // Each call fills the next grid row: prompt in column 0, widget in column 1.
        auto row = [&](const char* prompt, QWidget* w) {
            grid->addWidget(new QLabel(tr(QString::fromUtf8(prompt)), &m_dialog), r, 0);
            grid->addWidget(w, r++, 1);
        };
        row("Kategorija:", pair(&m_dialog, m_category));
        row("Kupac:", pair(&m_dialog, m_customer));
        row("Datum:", m_date);
        row("Oznaka dokumenta:", m_mark);
        row("Rok plaćanja:", m_term);
        row("Način plaćanja:", m_method);
        row("Način otpreme:", m_shipping);
        row("Napomena:", m_note);
        // The check box has no prompt and sits in the field column.
        grid->addWidget(m_finance, r++, 1);
        m_frame.layout->addLayout(grid);
    }

    void buildItems()
    {
        auto* itemsTitle = new QLabel(tr(QStringLiteral("Stavke dokumenta")), &m_dialog);
        itemsTitle->setObjectName(QStringLiteral("?NASLOV:2"));
        m_frame.layout->addWidget(itemsTitle);
        // A LEFT JOIN, so an item whose product is gone is still listed, with an empty name.
        m_items.from = table(Tbl::IDStavke) + " t LEFT JOIN " + table(Tbl::ProizvodUsluga) + " p ON p.ID = t.PROIZVODUSLUGAID";
        m_items.rangeCondition = "t.DOKUMENTID = ?";
        // The list starts ordered by the item's RBR column.
        m_browse.addOrder({QStringLiteral("RBR"), -1});
        // Number 3 is what ItemsWindow::run answers to; the browse's update requests reach the
        // item form this way.
        m_browse.setUpdateNumber(3);
        m_browse.setReadOnly(!m_editable);
        m_browse.setErrors(corvalde::ThreadManagersErrors());
        // The range value fills the "?" of the range condition, so only this document's items are
        // listed.
        m_browse.setRange(QVariant::fromValue<qlonglong>(doc.ID));
        QStringList headers;
        for (const auto& c : m_items.columns())
            headers << tr(c.header);
        m_browse.model().setHeaders(headers);
        m_browse.model().setAlternateColour(QColor(0xEA, 0xF4, 0xFF));
        m_list = new vrt::BrowseView(m_browse, &m_dialog);
        m_list->setObjectName(QStringLiteral("?LIST"));
        m_list->setMinimumHeight(160);
        // Default widths from the column list; amount columns are right-aligned by AmountCells.
        for (int c = 0; c < int(m_items.columns().size()); ++c) {
            m_list->setColumnWidth(c, m_items.columns()[size_t(c)].width);
            if (m_items.columns()[size_t(c)].amount)
                m_list->setItemDelegateForColumn(c, new AmountCells(m_list));
        }
        // Restored after the default widths, so a saved layout overrides them.
        VelmoraDll::restoreListLayout(m_list->horizontalHeader(), QStringLiteral("F_ID_Dokumenti"), QStringLiteral("?List"));
        vrt::BrowseView* list = m_list;
        // The list pointer is copied into the callback, which redraws the selection after each
        // sort.
        m_itemSort = sortByHeader(m_list->horizontalHeader(), m_items, m_browse, [list] { list->syncSelection(); });
        m_frame.layout->addWidget(m_list);
        auto* itemButtons = new QHBoxLayout;
        auto itemButton = [&](const char* control, const char* text, int req) {
            auto* b = new QPushButton(tr(QString::fromUtf8(text)), &m_dialog);
            b->setObjectName(QString::fromLatin1(control));
            b->setAutoDefault(false);
            b->setEnabled(m_editable);
            // ask(req) sends the request to the browse, which reaches F_ID_Stavke through
            // ItemsWindow; afterwards the list's selection is redrawn.
            QObject::connect(b, &QPushButton::clicked, &m_dialog, [this, req] {
                m_browse.ask(req);
                m_list->syncSelection();
            });
            itemButtons->addWidget(b);
        };
        itemButton("?INSERT", "Unos", vrt::INSERT_RECORD);
        itemButton("?CHANGE", "Izmjena", vrt::CHANGE_RECORD);
        itemButton("?DELETE", "Brisanje", vrt::DELETE_RECORD);
        itemButtons->addStretch();
        m_frame.layout->addLayout(itemButtons);
    }

    void buildTotals()
    {
        auto* totals = new QGridLayout;
        // The last label carries the document's own amount control name, while the first three are
        // labels only.
        const char* prompts[4] = {"Ukupno:", "Rabat:", "Pdv:", "Sveukupno:"};
        const char* controls[4] = {"?LN:UKUPNO", "?LN:RABAT", "?LN:PDV", "?ID:IZNOS_DECIMAL"};
        for (int i = 0; i < 4; ++i) {
            totals->addWidget(new QLabel(tr(QString::fromUtf8(prompts[i])), &m_dialog), 0, i * 2);
            m_totals[i] = new QLabel(&m_dialog);
            m_totals[i]->setObjectName(QString::fromLatin1(controls[i]));
            m_totals[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_totals[i]->setMinimumWidth(80);
            totals->addWidget(m_totals[i], 0, i * 2 + 1);
        }
        m_frame.layout->addLayout(totals);
    }

    void connectFields()
    {
        // The screen goes into the ID() buffer before the item form opens, so the item form and
        // documentOfItem see the document as it is on screen.
        m_itemsWindow.beforeForm = [this] { toRecord(); };
        // After the item form the sums are read again, then the fourth label shows the buffer's
        // document amount instead of the gross sum itemTotals put there.
        m_itemsWindow.afterForm = [this] {
            itemTotals();
            m_totals[3]->setText(formatAmount(doc.IZNOS_DECIMAL));
        };
        QObject::connect(m_category.button, &QToolButton::clicked, &m_dialog, [this] { pickCategory(); });
        QObject::connect(m_customer.button, &QToolButton::clicked, &m_dialog, [this] { pickCustomer(); });
        // Each history name matches a widget's object name from buildFields.
        m_s.controller.setFields({textHistory("?ID:NAPOMENA", doc, &IDokumenti_Rec::NAPOMENA),
                                  numberHistory("?LC:KATEGORIJA", doc, &IDokumenti_Rec::KATEGORIJAID),
                                  numberHistory("?LC:KUPAC", doc, &IDokumenti_Rec::KUPACID),
                                  numberHistory("?ID:DATUM", doc, &IDokumenti_Rec::DATUM),
                                  textHistory("?ID:BROJDOKUMENTA", doc, &IDokumenti_Rec::BROJDOKUMENTA),
                                  numberHistory("?ID:ROKPLACANJA", doc, &IDokumenti_Rec::ROKPLACANJA),
                                  textHistory("?ID:NACINOTPREME", doc, &IDokumenti_Rec::NACINOTPREME),
                                  numberHistory("?ID:UKLJUCIFIN", doc, &IDokumenti_Rec::UKLJUCIFIN)});
        // The screen goes into the record before a value is restored, and the whole record is
        // shown after.
        auto* history = new HistoryKeys(m_s.controller, [this] { toRecord(); }, [this] { fromRecord(); }, &m_dialog);
        history->watch(m_dialog);
        m_category.button->setEnabled(m_editable);
        m_customer.button->setEnabled(m_editable);
        // A method chosen from the open list moves on to "Način otpreme:"; the arrow keys on
        // the closed list only step through the methods and the keyboard stays there.
        QLineEdit* shipping = m_shipping;
        auto* steps = new ArrowSteps(m_method);
        // take() also clears the flag, so the next choice from the open list moves the focus
        // again.
        QObject::connect(m_method, &QComboBox::activated, &m_dialog, [shipping, steps] {
            if (!steps->take())
                shipping->setFocus();
        });
    }

    // PrimeNewDocument: the terms of the latest other document, today, the given customer.
    void primeNew()
    {
        // A new document counts for the financial reports unless unticked.
        doc.UKLJUCIFIN = 1;
        // The other document's terms are taken only when one exists; otherwise the buffer's values
        // stay.
        if (const auto terms = latestOtherTerms(doc.ID)) {
            doc.ROKPLACANJA = terms->paymentTerm;
            doc.NACINPLACANJA = terms->paymentMethod;
            doc.NACINOTPREME = terms->shipping;
            doc.NAPOMENA = terms->note;
        }
        doc.DATUM = vrt::today();
        // A contact number of 0 is treated as none, and the customer stays as primed.
        if (m_contactId && *m_contactId)
            doc.KUPACID = int32_t(*m_contactId);
    }

    // The pickers open once the window shows: the category first, then the customer.
    void openPickers()
    {
        // With no category the picker opens, and it proposes the number itself; otherwise the
        // number is proposed directly.
        if (doc.KATEGORIJAID == 0)
            pickCategory();
        else
            numberDocument();
        // Without a given contact the customer picker follows the category.
        if (!(m_contactId && *m_contactId))
            pickCustomer();
    }

    void connectButtons()
    {
        QObject::connect(m_frame.cancel, &QPushButton::clicked, &m_dialog, [this] {
            m_s.cancel();
            m_dialog.reject();
        });
        QObject::connect(m_frame.ok, &QPushButton::clicked, &m_dialog, [this] {
            // The screen goes into the record before the checks and before the controller saves
            // it.
            toRecord();
            // A category or customer that no longer exists is picked again; none (0) is left alone.
            if (m_editable &&
                ((doc.KATEGORIJAID != 0 &&
                  !pickedRowExists(Tbl::IDKategorija, doc.KATEGORIJAID, [this] { pickCategory(); }, m_category.button)) ||
                 (doc.KUPACID != 0 &&
                  !pickedRowExists(Tbl::CON_Contacts, doc.KUPACID, [this] { pickCustomer(); }, m_customer.button))))
                return;
            // A refused save keeps the form open.
            if (m_s.controller.ok())
                m_dialog.accept();
        });
    }

    // ItemTotals: the four sums of the stored items, exact.
    void itemTotals()
    {
        // When the sums cannot be read, every total shows zero.
        const ItemSums s = itemSums(doc.ID).value_or(ItemSums{});
        m_totals[0]->setText(formatAmount(s.net.toString()));
        m_totals[1]->setText(formatAmount(s.discount.toString()));
        m_totals[2]->setText(formatAmount(s.tax.toString()));
        m_totals[3]->setText(formatAmount(s.gross.toString()));
        // A total longer than the document's amount column leaves the stored amount unchanged,
        // while the labels still show the sums.
        if (const std::string total = s.total.toString(); int(total.size()) <= kDocumentAmountChars)
            doc.IZNOS_DECIMAL = total;
    }

    void fromRecord()
    {
        m_category.name->setText(categoryName(Tbl::IDKategorija, doc.KATEGORIJAID));
        m_customer.name->setText(contactCompany(doc.KUPACID));
        // A date of 0 shows today, but the record keeps 0 until toRecord writes the shown date
        // back.
        m_date->setDate(doc.DATUM ? vrt::dateFromDay(doc.DATUM) : QDate::currentDate());
        m_mark->setText(QString::fromStdString(doc.BROJDOKUMENTA));
        m_term->setValue(doc.ROKPLACANJA);
        // A stored method outside the eight highlights none and stays as stored until one is chosen.
        m_method->setCurrentIndex(m_method->findData(QString::fromStdString(doc.NACINPLACANJA)));
        m_shipping->setText(QString::fromStdString(doc.NACINOTPREME));
        m_note->setPlainText(QString::fromStdString(doc.NAPOMENA));
        m_finance->setChecked(doc.UKLJUCIFIN != 0);
    }

    void toRecord()
    {
        // In view mode the record is never written from the screen.
        if (!m_editable)
            return;
        doc.DATUM = vrt::dayFromDate(m_date->date());
        // Texts are cut to the lengths the widgets allow, and the note to 7999 characters.
        doc.BROJDOKUMENTA = m_mark->text().left(49).toStdString();
        doc.ROKPLACANJA = m_term->value();
        if (m_method->currentIndex() >= 0)
            doc.NACINPLACANJA = m_method->currentData().toString().toStdString();
        doc.NACINOTPREME = m_shipping->text().left(254).toStdString();
        doc.NAPOMENA = m_note->toPlainText().left(7999).toStdString();
        doc.UKLJUCIFIN = m_finance->isChecked() ? 1 : 0;
    }

    // NumberDocument: the number the category would give now, shown in the mark; the number
    // itself is drawn when the document is saved.
    void numberDocument()
    {
        // Without a category there is nothing to propose and the mark stays as typed.
        if (doc.KATEGORIJAID == 0)
            return;
        const QString name = categoryName(Tbl::IDKategorija, doc.KATEGORIJAID);
        // A document still in the category it was stored in keeps its RBR; any other case asks for
        // the number the category would give now.
        const bool keepNumber = doc.KATEGORIJAID == m_s.target.storedCategory && doc.RBR != 0;
        const long n = keepNumber ? doc.RBR : proposedNumber(doc.KATEGORIJAID, doc.ID);
        // The category's name, a dash and the number, cut to 49 characters, e.g. category "A" with
        // number 12 gives "A-12".
        m_s.target.proposedMark = (name + QLatin1Char('-') + QString::number(n)).left(49);
        m_mark->setText(m_s.target.proposedMark);
        // The mark takes the focus, so the proposal can be edited at once.
        m_mark->setFocus();
    }

    void pickCategory()
    {
        // The screen goes into the record before the picker opens.
        toRecord();
        // IDK().ID carries the current category into the picker; the chosen one is read back only
        // on REQUEST_COMPLETED, so any other answer keeps the current one.
        IDK().ID = doc.KATEGORIJAID;
        if (m_forms.T_ID_Kategorija(vrt::SELECT_RECORD) == vrt::REQUEST_COMPLETED)
            doc.KATEGORIJAID = IDK().ID;
        m_category.name->setText(categoryName(Tbl::IDKategorija, doc.KATEGORIJAID));
        numberDocument();
    }

    void pickCustomer()
    {
        toRecord();
        // nullopt, a cancelled pick, keeps the current customer.
        if (const auto id = m_forms.T_Kontakti(doc.KUPACID))
            doc.KUPACID = int32_t(*id);
        m_customer.name->setText(contactCompany(doc.KUPACID));
        // Picking a customer also rewrites the mark with the category's proposal.
        numberDocument();
    }

    Forms& m_forms;
    FormSession& m_s;
    // The thread's ID() buffer itself, which the controller saves.
    IDokumenti_Rec& doc;
    const std::optional<long> m_contactId;
    const bool m_editable;
    // What the stored row says: the number belongs to this category.
    FormFrame m_frame;
    QDialog& m_dialog;
    LookupRow m_category, m_customer;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_mark = nullptr;
    QSpinBox* m_term = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_shipping = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QCheckBox* m_finance = nullptr;
    // Declared before the browse that is built from them, so both exist when m_browse is
    // constructed.
    TableListSource m_items;
    ItemsWindow m_itemsWindow;
    vrt::Browse m_browse;
    vrt::BrowseView* m_list = nullptr;
    QLabel* m_totals[4] = {};
    std::unique_ptr<VelmoraDll::BrowseHeaderSort> m_itemSort; // goes before the dialog's header
};

// ---- F_UD_Dokumenti -------------------------------------------------------------------------

// An incoming document without a category holds this marker until one is picked; it is never
// saved.
constexpr int32_t kNoCategory = 99999999;

// F_UD_Dokumenti: an incoming document's fields; its amount is typed, not summed.
class IncomingDocumentForm {
public:
    // `doc` is the thread's UD() buffer; the category the document was opened in is recorded
    // before anything can change it.
    IncomingDocumentForm(Forms& forms, FormSession& session, std::optional<long> contactId)
        : m_forms(forms), m_s(session), doc(UD()), m_contactId(contactId), m_editable(session.controller.editable()),
          m_frame(forms, session.controller, QStringLiteral("F_UD_Dokumenti")), m_dialog(m_frame.dialog)
    {
        m_s.target.storedCategory = doc.KATEGORIJAID;
        buildFields();
        m_frame.addButtons(m_forms, m_s.request == vrt::VIEW_RECORD);
        connectFields();
        // Priming runs before fromRecord(), so the screen shows the primed values and an empty
        // category name for the marker.
        if (m_s.isNew())
            primeNew();
        fromRecord();
        // Queued, so the pickers open only once the window is on screen.
        if (m_s.isNew())
            QMetaObject::invokeMethod(&m_dialog, [this] { openPickers(); }, Qt::QueuedConnection);
        connectButtons();
    }

    void run()
    {
        pxp::themeLibraryWindow(&m_dialog);
        vrt::runModal(m_dialog);
        // The session turns the dialog's outcome into the global answer.
        m_s.end();
    }

private:
    QString tr(const QString& text) const { return m_forms.tr(text); }

    void buildFields()
    {
        auto* form = new QFormLayout;
        m_supplier = lookupRow(&m_dialog, QStringLiteral("?LC:DOBAVLJAC"), QStringLiteral("?CALLLOOKUP"));
        m_category = lookupRow(&m_dialog, QStringLiteral("?LC:KATEGORIJA"), QStringLiteral("?CALLLOOKUP:2"));
        m_date = dateEdit(&m_dialog, QStringLiteral("?UD:DATUM"));
        // 254 characters, the same limit toRecord cuts to.
        m_mark = textEdit(&m_dialog, QStringLiteral("?UD:BROJDOKUMENTA"), 254);
        m_amount = amountEdit(&m_dialog, QStringLiteral("?UD:IZNOS_DECIMAL"));
        m_note = noteEdit(&m_dialog, QStringLiteral("?UD:NAPOMENA"), 80);
        m_finance = new QCheckBox(tr(QStringLiteral("Koristi za financijske izvještaje")), &m_dialog);
        m_finance->setObjectName(QStringLiteral("?UD:UKLJUCIFIN"));
        form->addRow(tr(QStringLiteral("Dobavljač:")), pair(&m_dialog, m_supplier));
        form->addRow(tr(QStringLiteral("Datum:")), m_date);
        form->addRow(tr(QStringLiteral("Oznaka:")), m_mark);
        form->addRow(tr(QStringLiteral("Iznos:")), m_amount);
        form->addRow(tr(QStringLiteral("Napomena:")), m_note);
        form->addRow(tr(QStringLiteral("Kategorija:")), pair(&m_dialog, m_category));
        form->addRow(QString(), m_finance);
        m_frame.layout->addLayout(form);
        // Every input and picker button is disabled when the record cannot be edited; only
        // "Prekid" stays usable.
        for (QWidget* w : std::initializer_list<QWidget*>{m_supplier.button, m_category.button, m_date, m_mark, m_amount,
                                                          m_note, m_finance})
            w->setEnabled(m_editable);
    }

    void connectFields()
    {
        // The amount is checked as soon as editing finishes; a refusal shows its message and
        // returns the focus.
        QObject::connect(m_amount, &QLineEdit::editingFinished, &m_dialog, [this] { toRecord(); });
        QObject::connect(m_supplier.button, &QToolButton::clicked, &m_dialog, [this] { pickSupplier(); });
        QObject::connect(m_category.button, &QToolButton::clicked, &m_dialog, [this] { pickCategory(); });
        // Each history name matches a widget's object name from buildFields.
        m_s.controller.setFields({numberHistory("?LC:DOBAVLJAC", doc, &UDokumenti_Rec::DOBAVLJACID),
                                  numberHistory("?UD:DATUM", doc, &UDokumenti_Rec::DATUM),
                                  textHistory("?UD:BROJDOKUMENTA", doc, &UDokumenti_Rec::BROJDOKUMENTA),
                                  textHistory("?UD:IZNOS_DECIMAL", doc, &UDokumenti_Rec::IZNOS_DECIMAL),
                                  textHistory("?UD:NAPOMENA", doc, &UDokumenti_Rec::NAPOMENA),
                                  numberHistory("?LC:KATEGORIJA", doc, &UDokumenti_Rec::KATEGORIJAID),
                                  numberHistory("?UD:UKLJUCIFIN", doc, &UDokumenti_Rec::UKLJUCIFIN)});
        auto* history = new HistoryKeys(m_s.controller, [this] { toRecord(); }, [this] { fromRecord(); }, &m_dialog);
        history->watch(m_dialog);
    }

    void primeNew()
    {
        doc.UKLJUCIFIN = 1;
        doc.DATUM = vrt::today();
        // A document with no category gets the marker, which makes openPickers open the category
        // picker and names() show an empty name.
        if (doc.KATEGORIJAID == 0)
            doc.KATEGORIJAID = kNoCategory;
        // A contact number of 0 is treated as none, and the supplier stays as primed.
        if (m_contactId && *m_contactId)
            doc.DOBAVLJACID = int32_t(*m_contactId);
    }

    void openPickers()
    {
        if (doc.KATEGORIJAID == kNoCategory)
            pickCategory();
        // A given contact is not picked again unless it has been deleted meanwhile.
        if (!(m_contactId && *m_contactId))
            pickSupplier();
        else if (!pickedRowExists(Tbl::CON_Contacts, doc.DOBAVLJACID, [this] { pickSupplier(); }, m_supplier.button))
            return; // a contact that is gone: picked again, or the focus stays on the supplier
        // After the pickers, the mark takes the focus.
        m_mark->setFocus();
    }

    void connectButtons()
    {
        QObject::connect(m_frame.cancel, &QPushButton::clicked, &m_dialog, [this] {
            m_s.cancel();
            m_dialog.reject();
        });
        QObject::connect(m_frame.ok, &QPushButton::clicked, &m_dialog, [this] {
            // A refused amount keeps the form open with the focus on it.
            if (!toRecord())
                return;
            // The marker and a category or supplier that is gone are never saved; no supplier
            // (0) is left alone, as a customer is on an outgoing document.
            if (m_editable &&
                (!pickedRowExists(Tbl::UDKategorija, doc.KATEGORIJAID, [this] { pickCategory(); }, m_category.button) ||
                 (doc.DOBAVLJACID != 0 &&
                  !pickedRowExists(Tbl::CON_Contacts, doc.DOBAVLJACID, [this] { pickSupplier(); }, m_supplier.button))))
                return;
            // A refused save keeps the form open.
            if (m_s.controller.ok())
                m_dialog.accept();
        });
    }

    void names()
    {
        m_supplier.name->setText(contactCompany(doc.DOBAVLJACID));
        // The marker shows as an empty name, never looked up.
        m_category.name->setText(doc.KATEGORIJAID == kNoCategory ? QString() : categoryName(Tbl::UDKategorija, doc.KATEGORIJAID));
    }

    void fromRecord()
    {
        names();
        m_date->setDate(doc.DATUM ? vrt::dateFromDay(doc.DATUM) : QDate::currentDate());
        m_mark->setText(QString::fromStdString(doc.BROJDOKUMENTA));
        m_amount->setText(formatAmount(doc.IZNOS_DECIMAL));
        // The formatted amount counts as unchanged, so toRecord parses it only after the user
        // edits it.
        m_amount->setModified(false);
        m_note->setPlainText(QString::fromStdString(doc.NAPOMENA));
        m_finance->setChecked(doc.UKLJUCIFIN != 0);
    }

    // False when the typed amount is refused (said why).
    bool toRecord()
    {
        // In view mode nothing is written, and that counts as accepted.
        if (!m_editable)
            return true;
        doc.DATUM = vrt::dayFromDate(m_date->date());
        doc.BROJDOKUMENTA = m_mark->text().left(254).toStdString();
        doc.NAPOMENA = m_note->toPlainText().left(7999).toStdString();
        doc.UKLJUCIFIN = m_finance->isChecked() ? 1 : 0;
        // The remaining fields are written above even when the amount is refused below.
        if (!m_amount->isModified())
            return true;
        const auto typed = parseAmount(m_amount->text());
        // The typed value is fitted to the document's amount column only when it parsed.
        const auto fitted = typed ? ItemCalc::fit(ItemCalc::value(*typed), kDocumentAmountChars) : std::nullopt;
        const QString prompt = tr(QStringLiteral("Iznos:"));
        QString refused;
        if (!typed)
            refused = tr(QStringLiteral("Neispravan iznos:")) + QLatin1Char(' ') + prompt;
        else if (!placesFit(*typed))
            refused = tooManyPlacesText(prompt, [this](const QString& t) { return tr(t); });
        else if (!fitted || ItemCalc::value(*fitted) != ItemCalc::value(*typed))
            refused = tr(QStringLiteral("Iznos ne stane u polje:")) + QLatin1Char(' ') + prompt;
        if (!refused.isEmpty()) {
            vrt::message(refused, tr(QStringLiteral("Velmora")), vrt::Icon::Hand);
            m_amount->setFocus();
            return false;
        }
        // Reached only when the amount parsed and fitted, so `fitted` holds a value here.
        doc.IZNOS_DECIMAL = *fitted;
        m_amount->setText(formatAmount(doc.IZNOS_DECIMAL));
        m_amount->setModified(false);
        return true;
    }

    void pickSupplier()
    {
        // A refused amount shows its message, but the picker opens all the same.
        toRecord();
        // nullopt, a cancelled pick, keeps the current supplier.
        if (const auto id = m_forms.T_Kontakti(doc.DOBAVLJACID))
            doc.DOBAVLJACID = int32_t(*id);
        names();
    }

    void pickCategory()
    {
        toRecord();
        // UDK().ID carries the current category into the picker; the chosen one is read back only
        // on REQUEST_COMPLETED, so the marker stays when the pick is cancelled.
        UDK().ID = doc.KATEGORIJAID;
        if (m_forms.T_UD_Kategorija(vrt::SELECT_RECORD) == vrt::REQUEST_COMPLETED)
            doc.KATEGORIJAID = UDK().ID;
        names();
    }

    Forms& m_forms;
    FormSession& m_s;
    UDokumenti_Rec& doc;
    const std::optional<long> m_contactId;
    const bool m_editable;
    FormFrame m_frame;
    QDialog& m_dialog;
    LookupRow m_supplier, m_category;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_mark = nullptr;
    QLineEdit* m_amount = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QCheckBox* m_finance = nullptr;
};

} // namespace

// Entry point for the outgoing document form; `contactId` (0 counts as none) presets the customer
// of a new document.
void Forms::F_ID_Dokumenti(std::optional<long> contactId)
{
    // The session owns the record target and controller and outlives the form, which holds a
    // reference to it.
    FormSession session(*this, Tbl::IDokumenti, QStringLiteral("F_ID_Dokumenti"));
    if (!session.open())
        return;
    // The form is built and run within this statement; the session's end() leaves the answer in
    // GLOBALRESPONSE.
    OutgoingDocumentForm(*this, session, contactId).run();
}

// Entry point for the incoming document form; `contactId` (0 counts as none) presets the supplier
// of a new document.
void Forms::F_UD_Dokumenti(std::optional<long> contactId)
{
    // The session owns the record target and controller and outlives the form, which holds a
    // reference to it.
    FormSession session(*this, Tbl::UDokumenti, QStringLiteral("F_UD_Dokumenti"));
    if (!session.open())
        return;
    // The form is built and run within this statement; the session's end() leaves the answer in
    // GLOBALRESPONSE.
    IncomingDocumentForm(*this, session, contactId).run();
}

} // namespace business
