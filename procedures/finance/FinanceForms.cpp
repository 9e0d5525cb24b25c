#include "procedures/finance/FinanceForms.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "controls/Images.h"
#include "data/Dictionary.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/common/ReservedRows.h"
#include "procedures/common/TreeLists.h"
#include "procedures/documents/ItemCalc.h"
#include "runtime/DateTime.h"
#include "runtime/Decimal.h"
#include "runtime/Dialogs.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace finance {

QString amountScreenText(const QString& stored)
{
    const auto d = vrt::Decimal::parse(QStringView(stored).trimmed());
    if (!d || d->isZero())
        return {};
    return vrt::amountText(*d);
}

std::optional<QString> amountFromScreen(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    const std::optional<vrt::Decimal> d = vrt::parseAmount(QStringView(t));
    if (!d)
        return std::nullopt;
    return QString::fromStdString(d->toString());
}

namespace {

QString trText(const Translate& translate, const QString& text) { return translate ? translate(text) : text; }

// A form's record: the table manager over its buffer, the row primed by the caller or here.
// A new row is stored from the moment the form opens, so it is noted until it is saved or
// taken back: a process that dies with the form open leaves it for the next start to remove.
class TableTarget : public vrt::FormTarget {
public:
    explicit TableTarget(Tbl table) : m_table(table), m_new(table) {}
    bool primed() const override { return Access(m_table).HasReservedRow(); }
    bool prime() override { return Access(m_table).PrimeRecord(true) == 0; }
    void openedNew() override { m_new.opened(&m_error); }
    bool save() override
    {
        m_error.clear();
        written(vrt::NoError);
        return m_new.save([this] { return written(parentStored() ? Access(m_table).TryUpdate() : vrt::RecordNotAvailable); },
                          &m_error);
    }
    bool remove() override { return written(Relate(m_table).Delete(false), Access(m_table).Errors() != nullptr); }
    bool cancelAutoInc() override
    {
        if (Access(m_table).CancelAutoInc(&Relate(m_table)) != 0)
            return false;
        m_new.cancelled();
        return true;
    }
    QString lastError() const override { return m_error.isEmpty() ? Access(m_table).ErrorText() : m_error; }
    QString fileName() const override { return QString::fromStdString(Access(m_table).FILENAMEVALUE); }
    vrt::FileManager* rowFile() const override { return &Access(m_table); }
    // A new row the form was opened on and did not save goes, whoever primed it.
    int finishInsert(int request, int response)
    {
        if (request == vrt::INSERT_RECORD && response != vrt::REQUEST_COMPLETED && primed())
            cancelAutoInc();
        return response;
    }

protected:
    // Whether the row the buffer's row hangs under is still stored; asked in the save's own
    // transaction, a false one answered as a row gone.
    virtual bool parentStored() const { return true; }

private:
    Tbl m_table;
    QString m_error;
    reserved::NewRow m_new;
};

// A new category under a parent another program deleted while its form was open would be
// stored under no parent and never shown: it is refused as gone.
class CategoryTarget : public TableTarget {
public:
    explicit CategoryTarget(int request) : TableTarget(Tbl::PrihodiRashodiKategorija), m_insert(request == vrt::INSERT_RECORD) {}

protected:
    bool parentStored() const override
    {
        if (!m_insert || PRK().TATAID == 0)
            return true;
        vrt::FileManager& f = Access(Tbl::APrihodiRashodiKategorija);
        APRK().ID = PRK().TATAID;
        // A read refused for another reason is no answer: the write then meets it itself.
        const int rc = f.TryFetch(APRK.IDKey);
        return rc != vrt::RecordNotFound && rc != vrt::RecordNotAvailable;
    }

private:
    bool m_insert;
};

QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QLocale().toDate(t, QLocale::ShortFormat);
    for (const char* form : {"d.M.yyyy", "d.M.yyyy.", "d.M.yy", "yyyy-MM-dd", "M/d/yyyy", "d/M/yyyy"})
        if (!d.isValid())
            d = QDate::fromString(t, QLatin1String(form));
    if (d.isValid() && d.year() < 100)
        d = d.addYears(2000);
    return d;
}

QString dateText(int day) { return day ? QLocale().toString(vrt::dateFromDay(day), QLocale::ShortFormat) : QString(); }

// A standard root ("Prihodi", "Troškovi") shows in the program's language, as in the tree.
QString categoryName(long id, const Translate& translate)
{
    vrt::FileManager& f = Access(Tbl::APrihodiRashodiKategorija);
    APRK().ID = int32_t(id);
    if (id == 0 || f.TryFetch(APRK.IDKey) != 0)
        return {};
    const QString name = QString::fromStdString(APRK().NAZIV);
    return APRK().TATAID == 0 ? VelmoraDll::standardRootName(name, translate) : name;
}

// The number typed for an entry's category, when it names a category; its type is then the
// category's (1 income, 2 expense; anything else keeps the entry's).
std::optional<long> typedCategory(const QString& typed, int* type = nullptr)
{
    bool ok = false;
    const long id = typed.trimmed().toLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    APRK().ID = int32_t(id);
    if (Access(Tbl::APrihodiRashodiKategorija).TryFetch(APRK.IDKey) != 0)
        return std::nullopt;
    if (type && (APRK().TIP == 1 || APRK().TIP == 2))
        *type = APRK().TIP;
    return id;
}

// The stored amount fits its column; a longer one is refused, never cut.
bool amountFits(const QString& stored)
{
    const vrt::TableDesc& t = *Access(Tbl::PrihodiRashodi).FILE;
    return stored.size() <= t.fields[size_t(t.fieldIndex("IZNOS_DECIMAL"))].maxChars();
}

// The entry window: the amount and date are checked before the framework stores anything.
class EntryDialog : public vrt::UpdateDialog {
public:
    EntryDialog(vrt::UpdateFormController& c, const QString& title, const Translate& translate, QWidget* parent = nullptr)
        : vrt::UpdateDialog(c, title, parent), m_translate(translate)
    {
        if (QLineEdit* number = entry(QStringLiteral("KATEGORIJAID")); number && !number->isReadOnly()) {
            number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), number));
            // The name beside follows the number as it is typed or put back with Ctrl+H.
            connect(number, &QLineEdit::textChanged, this, [this](const QString& typed) {
                if (QLineEdit* name = entry(QStringLiteral("KATEGORIJA")))
                    name->setText(typedCategory(typed) ? categoryName(typed.toLong(), m_translate) : QString());
            });
        }
        if (QLineEdit* amount = entry(QStringLiteral("IZNOS_DECIMAL")); amount && !amount->isReadOnly())
            amount->setValidator(vrt::amountCharacters(amount));
        if (QLineEdit* date = entry(QStringLiteral("DATUM"))) {
            QAction* pick = date->addAction(controls::imageIcon({}, QStringLiteral("down.ico")), QLineEdit::TrailingPosition);
            pick->setObjectName(QStringLiteral("CALENDAR"));
            connect(pick, &QAction::triggered, this, [this, date] { pickDate(date); });
        }
    }

    void accept() override
    {
        if (m_editable) {
            if (!typedCategory(entry(QStringLiteral("KATEGORIJAID"))->text())) {
                vrt::message(trText(m_translate, QStringLiteral("Kategorija s tim brojem ne postoji !")), QString(),
                             vrt::Icon::Exclamation);
                entry(QStringLiteral("KATEGORIJAID"))->setFocus();
                return;
            }
            const auto amount = amountFromScreen(entry(QStringLiteral("IZNOS_DECIMAL"))->text());
            const QString prompt = trText(m_translate, QStringLiteral("Iznos:"));
            const bool placesShown = amount && business::placesFit(amount->toStdString());
            if (!amount || !placesShown || !amountFits(*amount)) {
                vrt::message(!amount        ? trText(m_translate, QStringLiteral("Iznos nije ispravan broj."))
                             : !placesShown ? business::tooManyPlacesText(prompt, m_translate)
                                            : trText(m_translate, QStringLiteral("Iznos ne stane u polje:")) + QLatin1Char(' ') + prompt,
                             QString(), vrt::Icon::Exclamation);
                entry(QStringLiteral("IZNOS_DECIMAL"))->setFocus();
                return;
            }
            const QString date = entry(QStringLiteral("DATUM"))->text();
            if (!date.trimmed().isEmpty() && !parseDate(date).isValid()) {
                vrt::message(trText(m_translate, QStringLiteral("Datum nije ispravan.")), QString(), vrt::Icon::Exclamation);
                entry(QStringLiteral("DATUM"))->setFocus();
                return;
            }
        }
        vrt::UpdateDialog::accept();
    }
    bool m_editable = true;

private:
    void pickDate(QLineEdit* date)
    {
        QDialog box(this);
        box.setWindowTitle(QStringLiteral("Date"));
        auto* layout = new QVBoxLayout(&box);
        auto* calendar = new QCalendarWidget(&box);
        const QDate shown = parseDate(date->text());
        calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
        layout->addWidget(calendar);
        connect(calendar, &QCalendarWidget::activated, &box, &QDialog::accept);
        connect(calendar, &QCalendarWidget::clicked, &box, &QDialog::accept);
        pxp::themeLibraryWindow(&box);
        if (vrt::runModal(box) == QDialog::Accepted)
            date->setText(QLocale().toString(calendar->selectedDate(), QLocale::ShortFormat));
        date->setFocus();
    }
    Translate m_translate;
};

int finish(int response)
{
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

} // namespace

int F_PrihodiRashodi(long categoryId, int type, const Translate& translate)
{
    const int request = GLOBALREQUEST;
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    TableTarget target(Tbl::PrihodiRashodi);
    if (request == vrt::INSERT_RECORD) {
        // A category another program deleted meanwhile takes no entry: said in the one
        // sentence, not as one still to choose. Its type is the stored one.
        if (categoryId != 0 && !typedCategory(QString::number(categoryId), &type)) {
            vrt::sayRecordGone(translate);
            if (target.primed())
                target.cancelAutoInc();
            return finish(vrt::REQUEST_CANCELLED);
        }
        if (categoryId == 0 || type == 0) {
            // A row without a category would never show in the tree: refuse it.
            vrt::message(QStringLiteral("Prethodno odaberite kategoriju prihoda ili troškova."), {}, vrt::Icon::Exclamation);
            if (target.primed())
                target.cancelAutoInc();
            return finish(vrt::REQUEST_CANCELLED);
        }
        if (!target.primed() && !target.prime())
            return finish(vrt::REQUEST_CANCELLED);
        PR().KATEGORIJAID = int32_t(categoryId);
        PR().TIPID = type;
        PR().DATUM = vrt::today();
    }
    vrt::UpdateFormController c(target, request, QStringLiteral("F_PrihodiRashodi"), translate);
    c.setErrors(corvalde::ThreadManagersErrors());
    c.setAskDelete(false);
    c.setFields({
        {QStringLiteral("KATEGORIJAID"), trText(translate, QStringLiteral("Kategorija:")),
         [] { return QString::number(PR().KATEGORIJAID); },
         [](const QString& t) {
             int type = PR().TIPID;
             if (const auto id = typedCategory(t, &type)) {
                 PR().KATEGORIJAID = int32_t(*id);
                 PR().TIPID = type;
             }
         }},
        {QStringLiteral("KATEGORIJA"), QString(), [translate] { return categoryName(PR().KATEGORIJAID, translate); }, {}, true},
        {QStringLiteral("DATUM"), trText(translate, QStringLiteral("Datum:")), [] { return dateText(PR().DATUM); },
         [](const QString& t) { const QDate d = parseDate(t); PR().DATUM = d.isValid() ? vrt::dayFromDate(d) : 0; }},
        {QStringLiteral("NAZIV"), trText(translate, QStringLiteral("Naziv:")), [] { return QString::fromStdString(PR().NAZIV); },
         [](const QString& t) { PR().NAZIV = t.left(254).toStdString(); }},
        {QStringLiteral("IZNOS_DECIMAL"), trText(translate, QStringLiteral("Iznos:")),
         [] { return amountScreenText(QString::fromStdString(PR().IZNOS_DECIMAL)); },
         [](const QString& t) {
             // A stored amount with more places than the screen shows stays as stored while
             // its text is left as shown.
             if (!t.trimmed().isEmpty() && t == amountScreenText(QString::fromStdString(PR().IZNOS_DECIMAL)))
                 return;
             PR().IZNOS_DECIMAL = amountFromScreen(t).value_or(QStringLiteral("0")).toStdString();
         }},
        {QStringLiteral("NAPOMENA"), trText(translate, QStringLiteral("Napomena:")),
         [] { return QString::fromStdString(PR().NAPOMENA); },
         [](const QString& t) { PR().NAPOMENA = t.left(7999).toStdString(); }},
    });
    EntryDialog dialog(c, trText(translate, QStringLiteral("Prihodi/troškovi")), translate);
    dialog.m_editable = c.editable();
    dialog.setCancelText(trText(translate, QStringLiteral("Prekid")));
    if (request != vrt::DELETE_RECORD)
        if (QLineEdit* name = dialog.entry(QStringLiteral("NAZIV")))
            name->setFocus();
    pxp::themeLibraryWindow(&dialog);
    return finish(target.finishInsert(request, dialog.run()));
}

int F_PrihodiRashodiKategorija(const Translate& translate)
{
    const int request = GLOBALREQUEST;
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    CategoryTarget target(request);
    vrt::UpdateFormController c(target, request, QStringLiteral("F_PrihodiRashodiKategorija"), translate);
    c.setErrors(corvalde::ThreadManagersErrors());
    c.setAskDelete(false);
    c.setFields({
        {QStringLiteral("NAZIV"), trText(translate, QStringLiteral("Naziv:")), [] { return QString::fromStdString(PRK().NAZIV); },
         [](const QString& t) { PRK().NAZIV = t.left(254).toStdString(); }},
        {QStringLiteral("NAPOMENA"), trText(translate, QStringLiteral("Napomena:")),
         [] { return QString::fromStdString(PRK().NAPOMENA); },
         [](const QString& t) { PRK().NAPOMENA = t.left(7999).toStdString(); }},
    });
    vrt::UpdateDialog dialog(c, trText(translate, QStringLiteral("Kategorija")));
    dialog.setCancelText(trText(translate, QStringLiteral("Prekid")));
    pxp::themeLibraryWindow(&dialog);
    VelmoraDll::restoreWindowPlace(dialog, QStringLiteral("F_PrihodiRashodiKategorija"));
    const int response = dialog.run();
    VelmoraDll::saveWindowPlace(dialog, QStringLiteral("F_PrihodiRashodiKategorija"));
    return finish(target.finishInsert(request, response));
}

} // namespace finance
