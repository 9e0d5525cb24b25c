/*
 * Builds the calendar's Qt dialogs: a list of task categories that can also pick one, the form
 * that adds, changes or deletes a category, the task form, the printed task, and the hookup of
 * these into the organiser host. The forms share state through globals rather than arguments. A
 * caller sets GLOBALREQUEST and positions the table's record buffer (CALC(), CAL()) before opening
 * a form. The form reads and writes that same buffer and leaves its result in GLOBALRESPONSE.
 * Lookups of contacts and categories go through the alias buffers ACON() and ACALC(), so every
 * lookup overwrites what the previous one fetched. TaskForm hands its saving to a controller that
 * writes through TableTarget. Its run() prepares the window in SrediProzor, shows it modally, then
 * turns the controller's response into GLOBALRESPONSE.
 */
#include "procedures/calendar/CalendarForms.h"

#include <algorithm>
#include <optional>

#include <QBoxLayout>
#include <QColorDialog>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include "chrome/QuickDateKeys.h"
#include "controls/CalendarModel.h"
#include "controls/Images.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/calendar/TaskRules.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "procedures/organiser/window/ProcedureTables.h"
#include "procedures/calendar/CalendarRoutines.h"
#include "runtime/BrowseLocatorView.h"
#include "runtime/StepFault.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/Process.h"
#include "runtime/Odbc.h"
#include "runtime/Report.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace mailpeople {

namespace {

// An identifier treated like 0. contactName and contactExists answer as for no contact without
// fetching, and SrediProzor fetches no event for it.
constexpr long kNoPartner = 9999999;

// The user's short date with a four-digit year, whatever the locale's own pattern says.
QString longYearDateFormat()
{
    // Only a two-digit year is widened. For example "d.M.yy" becomes "d.M.yyyy", while a pattern
    // that already has "yyyy" is returned unchanged.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// Fetches the contact by ID into the shared ACON buffer. The result is empty for 0, kNoPartner or
// an ID that is not stored, and `company` is written only when the contact is found. Blank name
// parts are dropped, so parts " X ", "" and "Y" give "X Y".
QString contactName(long id, QString* company = nullptr)
{
    if (id == 0 || id == kNoPartner)
        return {};
    vrt::FileManager& f = Access(Tbl::ACON_ContactsAlias);
    f.clearBuffer();
    ACON().ID = int32_t(id);
    if (f.TryFetch(ACON.IDKey) != 0)
        return {};
    if (company)
        *company = QString::fromStdString(ACON().TVRTKA);
    // Surname, middle name where there is one, first name: as the address book lists them.
    QStringList parts;
    for (const std::string* part : {&ACON().PREZIME, &ACON().SREDNJEIME, &ACON().IME})
        if (const QString p = QString::fromStdString(*part).trimmed(); !p.isEmpty())
            parts << p;
    return parts.join(QLatin1Char(' '));
}

// The same fetch as contactName without reading any field. A true answer leaves the contact in the
// ACON buffer.
bool contactExists(long id)
{
    if (id == 0 || id == kNoPartner)
        return false;
    vrt::FileManager& f = Access(Tbl::ACON_ContactsAlias);
    f.clearBuffer();
    ACON().ID = int32_t(id);
    return f.TryFetch(ACON.IDKey) == 0;
}

// Reads task category `id` into its alias's buffer; false when it is not stored.
bool taskCategoryStored(long id)
{
    // The ID is put in the buffer even for 0. In that case the && stops before any fetch, so the
    // answer is false and the buffer holds a cleared record.
    vrt::FileManager& f = Access(Tbl::ACAL_EventCategories);
    f.clearBuffer();
    ACALC().ID = int32_t(id);
    return id != 0 && f.TryFetch(ACALC.CategorieIDKey) == 0;
}

// An empty name is how callers such as the category entry's editingFinished handler tell "no such
// category" apart from a stored one.
QString categoryName(long id)
{
    return taskCategoryStored(id) ? QString::fromStdString(ACALC().CATEGORIENAME) : QString();
}

// The key under which a list of the task form keeps its column layout.
QString layoutKey(const QTableWidget* list) { return QStringLiteral("?L:") + list->objectName(); }

// A negative row clears the current cell, so no row is current. currentCellChanged then reports
// -1, and showChosenIcons blanks or hides the icon.
void selectRow(QTableWidget* list, int row)
{
    if (row < 0)
        list->setCurrentCell(-1, -1);
    else
        list->setCurrentCell(row, 0);
}

// The name and colour the category form last stored (Ctrl+H puts them back).
struct CategoryHistory {
    // Both values are unset until a category form first commits. Until then Ctrl+H on the category
    // form puts nothing back.
    std::optional<QString> name;
    std::optional<long> colour;
};
// A function-local static, so one history is shared by every category form for as long as the
// process runs.
CategoryHistory& categoryHistory()
{
    static CategoryHistory history;
    return history;
}

// Ctrl+H on a watched field calls `restore` with the field.
class HistoryKeys : public QObject {
public:
    explicit HistoryKeys(std::function<void(QObject*)> restore) : m_restore(std::move(restore)) {}
    // Any other event is passed on (false), so the field behaves as usual. The history key is
    // consumed (true), so it never reaches the field as typing.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!vrt::isHistoryKey(event))
            return false;
        m_restore(watched);
        return true;
    }

private:
    std::function<void(QObject*)> m_restore;
};

// A flat filled picture. The default 40×14 matches the icon size the category list sets, so the
// swatch is drawn unscaled.
QPixmap swatch(const QColor& colour, QSize size = {40, 14})
{
    QPixmap p(size);
    p.fill(colour);
    return p;
}

} // namespace

// ---- categories ----------------------------------------------------------------------------

std::optional<long> T_TaskKategorija(QWidget* parent, bool pick, long current, const Translate& trIn, const QString&)
{
    // With no translator the text is used as it stands.
    const auto tr = [&trIn](const QString& t) { return trIn ? trIn(t) : t; };
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("T_TaskKategorija"));
    dialog.setWindowTitle(tr(QStringLiteral("Kategorije")));
    auto* box = new QHBoxLayout(&dialog);
    auto* list = new QTableWidget(&dialog);
    list->setObjectName(QStringLiteral("?List"));
    // The name, its colour, and the order and identifier out of sight.
    list->setColumnCount(4);
    list->setHorizontalHeaderLabels({tr(QStringLiteral("Naziv")), QString(), QStringLiteral("ORDER"), QStringLiteral("ID")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    // A minimum of 0 lets the order and identifier columns have width 0, which keeps them out of
    // sight.
    list->horizontalHeader()->setMinimumSectionSize(0);
    list->setIconSize(QSize(40, 14)); // the swatch's own size
    const int widths[] = {221, 60, 0, 0};
    for (int column = 0; column < 4; ++column)
        list->setColumnWidth(column, widths[column]);
    // The widths the user left it with.
    VelmoraDll::restoreListLayout(list->horizontalHeader(), QStringLiteral("T_TaskKategorija"), QStringLiteral("?List"));
    // A step locator on the order: a typed digit goes to the first category whose order begins
    // with it.
    CFCQUEUELOCATORCLASS locator;
    locator.INIT(list);
    locator.SETACTIVELOCATOR(2);
    // The identifier and order of each row, kept in row order beside the table, so a row index
    // maps to its category without reading the hidden cells back.
    struct Row {
        long id, order;
    };
    std::vector<Row> rows;
    // Rebuilds the list. A key scan first collects identifiers and orders only, and these are
    // sorted. Each category is then fetched again by ID for its name and colour, because the scan
    // has moved the shared buffer. Example: (order 2, id 5), (1, 9), (1, 3) are listed as ids 3,
    // 9, 5.
    auto fill = [&] {
        // The category to select after the refill: the one currently selected if its row is valid,
        // otherwise `current`. On the first fill there is no current row, so the caller's category
        // is selected.
        const long keep = list->currentRow() >= 0 && size_t(list->currentRow()) < rows.size() ? rows[size_t(list->currentRow())].id : current;
        list->setRowCount(0);
        rows.clear();
        vrt::FileManager& f = Access(Tbl::ACAL_EventCategories);
        f.clearBuffer();
        // When the scan cannot start, rows stays empty and the list is shown empty.
        if (f.Set(ACALC.CategorieIDKey) == 0)
            while (f.Next() == 0)
                rows.push_back({ACALC().ID, ACALC().ORDER});
        // By order, then identifier; the names and colours read again in that order.
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.order != b.order ? a.order < b.order : a.id < b.id; });
        for (const Row& r : rows) {
            f.clearBuffer();
            ACALC().ID = int32_t(r.id);
            f.TryFetch(ACALC.CategorieIDKey);
            const int at = list->rowCount();
            list->insertRow(at);
            list->setItem(at, 0, new QTableWidgetItem(QString::fromStdString(ACALC().CATEGORIENAME)));
            // The swatch keeps its exact colour when the row is selected: it is a picture, not a
            // background the selection paints over, and its selected form is the same picture
            // (the style would tint it with the selection colour).
            const QPixmap picture = swatch(controls::colourFromRgbValue(ACALC().CATEGORIECOLOR));
            QIcon icon(picture);
            icon.addPixmap(picture, QIcon::Selected);
            auto* colour = new QTableWidgetItem;
            colour->setData(Qt::DecorationRole, icon);
            list->setItem(at, 1, colour);
            list->setItem(at, 2, new QTableWidgetItem(QString::number(r.order)));
            list->setItem(at, 3, new QTableWidgetItem(QString::number(r.id)));
            if (r.id == keep)
                list->selectRow(at);
        }
        // If the kept identifier is no longer listed, the first row is selected.
        if (list->currentRow() < 0 && list->rowCount() > 0)
            list->selectRow(0);
    };
    fill();
    auto* buttons = new QVBoxLayout;
    auto button = [&](const QString& text) {
        auto* b = new QPushButton(tr(text), &dialog);
        buttons->addWidget(b);
        return b;
    };
    std::optional<long> chosen;
    // For change and delete, positions the CAL_EventCategories buffer on the selected category
    // before opening F_TaskCategorie, which edits whatever the buffer holds; insert starts from a
    // cleared buffer. With no valid row, or a failed fetch, nothing opens. Afterwards the list is
    // refilled to show the outcome.
    auto run = [&](int request) {
        const int row = list->currentRow();
        vrt::FileManager& f = Access(Tbl::CAL_EventCategories);
        if (request == vrt::INSERT_RECORD) {
            f.clearBuffer();
        } else {
            if (row < 0 || size_t(row) >= rows.size())
                return;
            f.clearBuffer();
            CALC().ID = int32_t(rows[size_t(row)].id);
            if (f.TryFetch(CALC.CategorieIDKey) != 0)
                return;
        }
        // F_TaskCategorie takes its request from this global, so it has to be set just before the
        // call.
        GLOBALREQUEST = uint8_t(request);
        F_TaskCategorie(&dialog, trIn);
        fill();
    };
    QObject::connect(button(QStringLiteral("Unos")), &QPushButton::clicked, &dialog, [&] { run(vrt::INSERT_RECORD); });
    QObject::connect(button(QStringLiteral("Izmjena")), &QPushButton::clicked, &dialog, [&] { run(vrt::CHANGE_RECORD); });
    QObject::connect(button(QStringLiteral("Brisanje")), &QPushButton::clicked, &dialog, [&] { run(vrt::DELETE_RECORD); });
    auto select = [&] {
        const int row = list->currentRow();
        if (row < 0 || size_t(row) >= rows.size())
            return;
        // The pseudo-category by its identifier and order, not by its (translatable) name.
        if (rows[size_t(row)].id == panes::kAllCategories || rows[size_t(row)].order == panes::kAllCategoriesOrder) {
            vrt::message(tr(QStringLiteral("Ova kategorija ne može biti odabrana !")), {}, vrt::Icon::Question);
            return;
        }
        // Only a real category reaches here. Accepting ends runModal with `chosen` set.
        chosen = rows[size_t(row)].id;
        dialog.accept();
    };
    QPushButton* selectButton = button(QStringLiteral("Izbor"));
    selectButton->setObjectName(QStringLiteral("SELECT"));
    // The select button is hidden when the list is only browsed. Likewise, a double click chooses
    // only in pick mode.
    selectButton->setVisible(pick);
    QObject::connect(selectButton, &QPushButton::clicked, &dialog, select);
    if (pick)
        QObject::connect(list, &QTableWidget::cellDoubleClicked, &dialog, select);
    QObject::connect(button(QStringLiteral("Zatvori")), &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addStretch(1);
    box->addWidget(list, 1);
    box->addLayout(buttons);
    dialog.resize(420, 360);
    pxp::themeLibraryWindow(&dialog);
    vrt::runModal(dialog);
    // Saved however the dialog was closed, so width changes made before a cancel are kept too.
    VelmoraDll::saveListLayout(list->horizontalHeader(), QStringLiteral("T_TaskKategorija"), QStringLiteral("?List"));
    // In pick mode only an actual choice counts as completed; browsing always completes. For
    // example, pick mode closed with "Zatvori" reports cancelled and returns no value.
    GLOBALRESPONSE = chosen || !pick ? vrt::REQUEST_COMPLETED : vrt::REQUEST_CANCELLED;
    return chosen;
}

void F_TaskCategorie(QWidget* parent, const Translate& trIn)
{
    const auto tr = [&trIn](const QString& t) { return trIn ? trIn(t) : t; };
    // The request is read once. The response starts as cancelled, so every early return or plain
    // close reports a cancel.
    const int request = GLOBALREQUEST;
    GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
    vrt::FileManager& f = Access(Tbl::CAL_EventCategories);
    // Whether a row is already reserved in the table. This decides insert or update on OK, and
    // whether the reserved row is given back when the form does not save.
    const bool primed = f.HasReservedRow();
    // The record the caller positioned (or cleared, for insert). The form shows it and writes
    // through it.
    CAL_EventCategories_Rec& r = CALC();
    // A category in use is not deleted: looked at on OK, and again inside the delete's
    // transaction, as another program may give it a task meanwhile.
    std::optional<vrt::GuardedDelete> guarded;
    // Built only for delete, before the form shows. The guard names the events table's LABELID
    // column and carries the text categoryRefusal gives for a used category. Its refusal() is read
    // on OK.
    if (request == vrt::DELETE_RECORD)
        guarded.emplace(f, r.ID,
                        std::vector<vrt::FileManager::DeleteGuard>{{Access(Tbl::CAL_CalendarEvents).SqlName(), "LABELID", 0,
                                                                    categoryRefusal(request, r.ID, r.ORDER, true).toStdString()}});

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("F_TaskCategorie"));
    dialog.setWindowTitle(tr(QStringLiteral("Kategorije")));
    auto* form = new QFormLayout(&dialog);
    auto* title = new QLabel(&dialog);
    title->setObjectName(QStringLiteral("NASLOV"));
    if (request == vrt::INSERT_RECORD)
        title->setText(tr(QStringLiteral("Unos novog zapisa")));
    else if (request == vrt::CHANGE_RECORD)
        title->setText(tr(QStringLiteral("Izmjena zapisa")));
    else if (request == vrt::DELETE_RECORD) {
        title->setText(tr(QStringLiteral("BRISANJE zapisa")));
        title->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    }
    form->addRow(title);
    auto* name = new QLineEdit(QString::fromStdString(r.CATEGORIENAME), &dialog);
    name->setObjectName(QStringLiteral("CATEGORIENAME"));
    name->setMaxLength(99);
    form->addRow(tr(QStringLiteral("Naziv kategorije:")), name);
    // A new record whose stored colour is 0 starts from 16777215 instead. Every other case shows
    // the stored colour. `colour` is the value saved on OK.
    long colour = request == vrt::INSERT_RECORD && r.CATEGORIECOLOR == 0 ? 16777215 : r.CATEGORIECOLOR;
    auto* colourRow = new QHBoxLayout;
    auto* shown = new QLabel(&dialog);
    shown->setObjectName(QStringLiteral("CATEGORIECOLOR"));
    shown->setPixmap(swatch(controls::colourFromRgbValue(colour), {60, 18}));
    auto* pickColour = new QPushButton(tr(QStringLiteral("Boja...")), &dialog);
    pickColour->setObjectName(QStringLiteral("POPCOLORSELECT"));
    colourRow->addWidget(shown);
    colourRow->addWidget(pickColour);
    colourRow->addStretch(1);
    form->addRow(tr(QStringLiteral("Boja:")), colourRow);
    // Standard categories get their colour back whenever the tasks tab is shown.
    const bool standard = panes::isStandardCategory(r.ID, r.ORDER);
    // The colour can be picked on insert, or on change of a category that is not standard. It can
    // never be picked on delete.
    pickColour->setEnabled(request == vrt::INSERT_RECORD || (request == vrt::CHANGE_RECORD && !standard));
    name->setReadOnly(!(request == vrt::INSERT_RECORD || request == vrt::CHANGE_RECORD));
    // Ctrl+H on the name or on the colour button puts back what the form last stored.
    HistoryKeys history([&](QObject* field) {
        const CategoryHistory& last = categoryHistory();
        if (field == name && !name->isReadOnly() && last.name) {
            name->setText(*last.name);
        } else if (field == pickColour && pickColour->isEnabled() && last.colour) {
            colour = *last.colour;
            shown->setPixmap(swatch(controls::colourFromRgbValue(colour), {60, 18}));
        }
    });
    name->installEventFilter(&history);
    pickColour->installEventFilter(&history);
    QObject::connect(pickColour, &QPushButton::clicked, &dialog, [&] {
        QColor c = controls::colourFromRgbValue(colour);
        // A cancelled colour dialog leaves `colour` and the swatch as they were.
        if (vrt::colorDialog(tr(QStringLiteral("Select a color")), c)) {
            colour = controls::rgbValueFromColour(c);
            shown->setPixmap(swatch(c, {60, 18}));
        }
    });
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    buttons->addButton(tr(QStringLiteral("Prekid")), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The checks run in order: unknown request, refusal, empty name. Then comes the write inside a
    // transaction, its error cases, the commit, and finally the history. Each failure either
    // closes the form or keeps it open for another try.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Any other request value closes the form without writing.
        if (request != vrt::INSERT_RECORD && request != vrt::CHANGE_RECORD && request != vrt::DELETE_RECORD) {
            dialog.reject();
            return;
        }
        // True only on delete, when the guard built at open time reports a refusal.
        const bool used = guarded && !guarded->refusal().empty();
        if (const QString refusal = categoryRefusal(request, r.ID, r.ORDER, used); !refusal.isEmpty()) {
            vrt::message(tr(refusal), {}, vrt::Icon::Question);
            dialog.reject(); // closes without changing the table
            return;
        }
        const QString newName = name->text().trimmed();
        // An empty name keeps the form open, with the cursor in the name. Delete needs no name.
        if (request != vrt::DELETE_RECORD && newName.isEmpty()) {
            vrt::message(tr(QStringLiteral("Upišite naziv kategorije.")), {}, vrt::Icon::Exclamation);
            name->setFocus();
            return;
        }
        // With no ODBC connection the write runs without a transaction, and there is no commit
        // step.
        vrt::odbc::Connection* connection = f.session().connection();
        std::optional<vrt::odbc::Transaction> tx;
        if (connection)
            tx.emplace(*connection);
        int rc = 0;
        if (request == vrt::DELETE_RECORD) {
            rc = f.TryDeleteRecord();
        } else {
            r.CATEGORIENAME = newName.toStdString();
            r.CATEGORIECOLOR = int32_t(colour);
            // A primed row is already stored, so even a new category is updated then. Only an
            // unprimed insert adds a row.
            rc = request == vrt::INSERT_RECORD && !primed ? f.TryInsert() : f.TryUpdate();
        }
        if (rc == vrt::RecordNotAvailable || rc == vrt::RecordNotFound || rc == vrt::RecordChangedError) {
            // Nothing is left to write over: the form ends and its caller reads the list again.
            tx.reset();
            if (rc == vrt::RecordChangedError)
                vrt::sayRecordChanged(tr);
            else
                vrt::sayRecordGone(tr);
            GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
            dialog.reject();
            return;
        }
        if (rc == vrt::DeleteGuardedError) {
            // A task another program gave the category meanwhile: both stay, and the form ends.
            tx.reset();
            vrt::message(tr(categoryRefusal(request, r.ID, r.ORDER, true)), {}, vrt::Icon::Question);
            dialog.reject();
            return;
        }
        // A refusal is told once the transaction is taken back: no box waits on the user
        // while the database is held.
        if (rc != 0) {
            tx.reset();
            vrt::stepFailed(QStringLiteral("F_TaskCategorie Save :"), rc, f.ErrorText());
            return;
        }
        // The driver's message is read before the transaction object is dropped. The form stays
        // open after the report.
        if (tx && !tx->commit()) {
            const QString why = QString::fromStdString(connection->error().text);
            tx.reset();
            vrt::stepFailed(QStringLiteral("F_TaskCategorie Commit :"), vrt::DriverError, why);
            return;
        }
        // Ctrl+H later offers exactly what was committed, for inserts and changes only.
        if (request != vrt::DELETE_RECORD)
            categoryHistory() = {newName, colour};
        GLOBALRESPONSE = vrt::REQUEST_COMPLETED;
        dialog.accept();
    });
    // A new category comes last: the others are numbered 1, 2, ... in the order they were
    // made as the form opens, and stay so numbered whether or not the new one is kept.
    if (request == vrt::INSERT_RECORD) {
        // The new record's own ID is left out, since a primed new row may already be stored and
        // must not be numbered among the others.
        const long id = r.ID;
        std::vector<CategoryOrder> current;
        vrt::FileManager& all = Access(Tbl::ACAL_EventCategories);
        all.clearBuffer();
        if (all.Set(ACALC.CategorieIDKey) == 0)
            while (all.Next() == 0)
                if (ACALC().ID != id)
                    current.push_back({ACALC().ID, ACALC().ORDER});
        // The scan is ended before any row is updated.
        all.EndSequence();
        long newOrder = 1;
        // renumberedOrders fills newOrder for the new category, starting from 1. Only categories
        // whose order changes are returned for writing.
        for (const CategoryOrder& c : renumberedOrders(current, &newOrder)) {
            all.clearBuffer();
            ACALC().ID = int32_t(c.id);
            // A category that is gone, or already at its order, is skipped, so no needless write
            // is made.
            if (all.TryFetch(ACALC.CategorieIDKey) != 0 || ACALC().ORDER == c.order)
                continue;
            ACALC().ORDER = int32_t(c.order);
            // The first failed write stops the renumbering, while the rows already written stay.
            // The form is never shown, and a primed reserved row is given back.
            if (const int w = all.TryUpdate()) {
                vrt::stepFailed(QStringLiteral("F_TaskCategorie WriteRedoslijed :"), w, all.ErrorText());
                if (primed)
                    f.CancelAutoInc();
                return;
            }
        }
        // Set in the buffer only. The order is stored with the rest of the record on OK.
        r.ORDER = int32_t(newOrder);
    }
    pxp::themeLibraryWindow(&dialog);
    vrt::runModal(dialog);
    // A primed insert that did not complete gives its reserved row back.
    if (GLOBALRESPONSE != vrt::REQUEST_COMPLETED && request == vrt::INSERT_RECORD && primed)
        f.CancelAutoInc();
}

// ---- the table as a form target ------------------------------------------------------------

TableTarget::TableTarget(int table) : m_table(table), m_new(Tbl(table)) {}

// Asks the table each time rather than keeping a flag.
bool TableTarget::primed() const { return Access(Tbl(m_table)).HasReservedRow(); }

QString TableTarget::fileName() const { return QString::fromStdString(Access(Tbl(m_table)).FILENAMEVALUE); }

vrt::FileManager* TableTarget::rowFile() const { return &Access(Tbl(m_table)); }

// Never fails. It only clears the buffer and marks the next save as an insert.
bool TableTarget::prime()
{
    vrt::FileManager& f = Access(Tbl(m_table));
    // A clean record the form fills; the row is added on OK, numbered by the table.
    f.clearBuffer();
    m_insert = true;
    return true;
}

void TableTarget::openedNew()
{
    // A row primed before the form opened is stored already: noted until it is saved or taken
    // back. One the form adds on OK has nothing to note.
    if (!m_insert && primed())
        m_new.opened(&m_error);
}

// Clears the last error, then lets m_new run the write: an insert while m_insert is set, an update
// otherwise. A driver error's text is kept in m_error. After a successful save m_insert is
// cleared, so a second save updates the same row instead of adding another.
bool TableTarget::save()
{
    vrt::FileManager& f = Access(Tbl(m_table));
    m_error.clear();
    written(vrt::NoError);
    const bool saved = m_new.save(
        [&] {
            const int rc = m_insert ? f.TryInsert() : f.TryUpdate();
            if (rc)
                m_error = f.ErrorText();
            return written(rc);
        },
        &m_error);
    if (saved)
        m_insert = false;
    return saved;
}

// Deletes the record now in the buffer. The error text is kept only on failure.
bool TableTarget::remove()
{
    vrt::FileManager& f = Access(Tbl(m_table));
    const int rc = f.TryDeleteRecord();
    m_error = rc ? f.ErrorText() : QString();
    return written(rc);
}

// A reserved row is given back only when one exists. If that fails, m_new is not told and false is
// returned. In every other case m_new learns the new row is cancelled.
bool TableTarget::cancelAutoInc()
{
    vrt::FileManager& f = Access(Tbl(m_table));
    if (f.HasReservedRow() && f.CancelAutoInc() != 0) {
        m_error = f.ErrorText();
        return false;
    }
    m_new.cancelled();
    return true;
}

// ---- task form -----------------------------------------------------------------------------

TaskForm::TaskForm(const TaskFormArgs& args, int request, const Translate& trIn, const QString& dataFolder, QWidget* parent)
    : QDialog(parent), m_args(args), m_request(request), m_tr(trIn), m_dataFolder(dataFolder),
      m_target(int(Tbl::CAL_CalendarEvents)), m_controller(m_target, request, QStringLiteral("F_Zadaci"), trIn)
{
    // The record is not read here. run() loads it through SrediProzor. watchHistory comes after
    // every field is built, because it finds the fields by object name.
    m_controller.setErrors(corvalde::ThreadManagersErrors());
    setObjectName(QStringLiteral("F_Zadaci"));
    setWindowTitle(tr(QStringLiteral("Zadaci")));
    setWindowIcon(controls::imageIcon(dataFolder, QStringLiteral("dudes.ico")));
    auto* box = new QVBoxLayout(this);
    addTitle(box);
    QToolButton* partnerButton = addPartnerRows(box);
    addTimes(box);
    addTexts(box);
    addLists(box);
    QToolButton* categoryButton = addCategoryRow(box);
    addButtons(box);
    fillLists();
    // One-key dates (T today, M start of the month ...) in the start and end dates.
    auto* dateKeys = new MH::QUICKENDATECLASS(this);
    dateKeys->INIT(this, MH::QUICKENDATECLASS::localeWeekStart());
    showChosenIcons();
    connectLookups(partnerButton, categoryButton);
    watchHistory();
    resize(520, 640);
}

void TaskForm::addTitle(QVBoxLayout* box)
{
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("NASLOV"));
    // For example a 9 pt font becomes 11.7 pt.
    QFont big = m_title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_title->setFont(big);
    box->addWidget(m_title);
}

QToolButton* TaskForm::addPartnerRows(QVBoxLayout* box)
{
    auto* top = new QFormLayout;
    auto* partnerRow = new QHBoxLayout;
    m_partner = new QLineEdit(this);
    m_partner->setObjectName(QStringLiteral("PARTNERID"));
    // Only digits up to 99999999 can be typed. An empty entry reads as partner 0.
    m_partner->setValidator(new QIntValidator(0, 99999999, m_partner));
    m_partner->setMaximumWidth(90);
    m_partnerName = new QLabel(this);
    m_partnerName->setObjectName(QStringLiteral("KONTAKT"));
    auto* partnerButton = new QToolButton(this);
    partnerButton->setObjectName(QStringLiteral("CALLLOOKUP"));
    partnerButton->setText(QStringLiteral("..."));
    partnerRow->addWidget(m_partner);
    partnerRow->addWidget(partnerButton);
    partnerRow->addWidget(m_partnerName, 1);
    auto* partnerLabel = new QLabel(tr(QStringLiteral("Kontakt:")), this);
    partnerLabel->setBuddy(m_partner);
    // The label text without its colon, e.g. "Kontakt:" gives "Kontakt".
    m_partner->setAccessibleName(partnerLabel->text().remove(QLatin1Char(':')).trimmed());
    top->addRow(partnerLabel, partnerRow);
    m_company = new QLabel(this);
    m_company->setObjectName(QStringLiteral("TVRTKA"));
    // An empty label, so the company sits under the partner's entry.
    top->addRow(QString(), m_company);
    box->addLayout(top);
    return partnerButton;
}

void TaskForm::addTimes(QVBoxLayout* box)
{
    auto* times = new QGroupBox(tr(QStringLiteral("Početak i  završetak")), this);
    auto* grid = new QFormLayout(times);
    auto dateEdit = [this](const char* name) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        // The user's short date, with a four-digit year.
        d->setDisplayFormat(longYearDateFormat());
        return d;
    };
    auto timeEdit = [this](const char* name) {
        auto* t = new QTimeEdit(this);
        t->setObjectName(QLatin1String(name));
        // 24-hour hours and minutes, with no seconds.
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        return t;
    };
    m_startDate = dateEdit("STARTDATETIME_DATE");
    m_startTime = timeEdit("STARTDATETIME_TIME");
    m_endDate = dateEdit("ENDDATETIME_DATE");
    m_endTime = timeEdit("ENDDATETIME_TIME");
    auto pair = [this](QWidget* a, QWidget* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(a);
        row->addWidget(new QLabel(tr(QStringLiteral("Vrijeme:")), this));
        row->addWidget(b);
        row->addStretch(1);
        return row;
    };
    grid->addRow(tr(QStringLiteral("Početak:")), pair(m_startDate, m_startTime));
    grid->addRow(tr(QStringLiteral("Završetak:")), pair(m_endDate, m_endTime));
    box->addWidget(times);
}

void TaskForm::addTexts(QVBoxLayout* box)
{
    auto* texts = new QFormLayout;
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(QStringLiteral("SUBJECT"));
    m_subject->setMaxLength(255);
    m_location = new QLineEdit(this);
    m_location->setObjectName(QStringLiteral("LOCATION"));
    m_location->setMaxLength(255);
    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(QStringLiteral("BODY"));
    texts->addRow(tr(QStringLiteral("Naslov:")), m_subject);
    texts->addRow(tr(QStringLiteral("Lokacija:")), m_location);
    texts->addRow(tr(QStringLiteral("Opis:")), m_body);
    box->addLayout(texts);
}

void TaskForm::addLists(QVBoxLayout* box)
{
    auto* lists = new QHBoxLayout;
    // Builds a caption with a 20×20 icon beside it over a one-column list without headers. The new
    // list and icon are handed back through the reference parameters.
    auto listBox = [this](const char* caption, QTableWidget*& list, QLabel*& icon, const char* name) {
        auto* col = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(tr(QString::fromUtf8(caption)), this));
        icon = new QLabel(this);
        icon->setFixedSize(20, 20);
        head->addWidget(icon);
        head->addStretch(1);
        col->addLayout(head);
        list = new QTableWidget(0, 1, this);
        list->setObjectName(QLatin1String(name));
        list->horizontalHeader()->hide();
        list->verticalHeader()->hide();
        list->setShowGrid(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Rows just a little taller than the text, so several fit within the 86-pixel height.
        list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
        list->setMaximumHeight(86);
        col->addWidget(list);
        return col;
    };
    // The object names become the layout keys, e.g. "?L:StatusQ".
    lists->addLayout(listBox("Status:", m_status, m_statusIcon, "StatusQ"));
    lists->addLayout(listBox("Važnost:", m_importance, m_importanceIcon, "VaznoQ"));
    box->addLayout(lists);
}

QToolButton* TaskForm::addCategoryRow(QVBoxLayout* box)
{
    auto* categoryRow = new QHBoxLayout;
    auto* categoryLabel = new QLabel(tr(QStringLiteral("Kategorija:")), this);
    categoryRow->addWidget(categoryLabel);
    m_category = new QLineEdit(this);
    m_category->setObjectName(QStringLiteral("LABELID"));
    categoryLabel->setBuddy(m_category);
    m_category->setAccessibleName(categoryLabel->text().remove(QLatin1Char(':')).trimmed());
    m_category->setValidator(new QIntValidator(0, 99999999, m_category));
    m_category->setMaximumWidth(60);
    auto* categoryButton = new QToolButton(this);
    categoryButton->setObjectName(QStringLiteral("CALLLOOKUP2"));
    categoryButton->setText(QStringLiteral("..."));
    m_categoryName = new QLabel(this);
    m_categoryName->setObjectName(QStringLiteral("KATEGORIJA"));
    categoryRow->addWidget(m_category);
    categoryRow->addWidget(categoryButton);
    categoryRow->addWidget(m_categoryName, 1);
    box->addLayout(categoryRow);
    return categoryButton;
}

void TaskForm::addButtons(QVBoxLayout* box)
{
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    QPushButton* cancel = buttons->addButton(tr(QStringLiteral("Prekid")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TaskForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TaskForm::reject);
    box->addWidget(buttons);
}

// Status and importance with their texts and the user's column widths.
void TaskForm::fillLists()
{
    // Appends the translated texts and sets the column width from design units. A width the user
    // saved then overrides it.
    const auto fill = [this](QTableWidget* list, std::initializer_list<const char*> texts, int designWidth) {
        for (const char* t : texts) {
            list->insertRow(list->rowCount());
            list->setItem(list->rowCount() - 1, 0, new QTableWidgetItem(tr(QString::fromUtf8(t))));
        }
        list->horizontalHeader()->resizeSection(0, VelmoraDll::dialogUnitsToPixels(list->horizontalHeader(), designWidth));
        // The user's column widths from the last time the form closed.
        VelmoraDll::restoreListLayout(list->horizontalHeader(), QStringLiteral("F_Zadaci"), layoutKey(list));
    };
    // The row index is the stored value: toRecord writes currentRow to STATUS (0 to 2) and
    // IMPORTANCELEVEL (0 to 3).
    fill(m_status, {"Nije gotovo", "U toku", "Gotovo"}, 396);
    fill(m_importance, {"Nije važno", "Napomena", "Važno", "Izuzetno važno"}, 156);
    // Typing in either list picks the first row that starts with what was typed.
    for (QTableWidget* list : {m_status, m_importance}) {
        // Parented to the list, so each locator lives as long as its list.
        auto* locator = new CFCQUEUELOCATORCLASS(list);
        locator->INIT(list);
        locator->SETACTIVELOCATOR(0);
    }
}

// Status and importance, their icons as they are chosen.
void TaskForm::showChosenIcons()
{
    // Indexed by status row. The first importance entry has no icon.
    static const char* const statusIcons[] = {"smiley2.ico", "smiley3.ico", "smiley1.ico"};
    static const char* const importanceIcons[] = {nullptr, "1310056677_alert.ico", "1310056574_emblem-important.ico", "1310056627_important.ico"};
    connect(m_status, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Row -1 (no selection) or a row past the table clears the picture.
        m_statusIcon->setPixmap(row >= 0 && row < 3 ? controls::imageIcon(m_dataFolder, QLatin1String(statusIcons[row])).pixmap(18, 18) : QPixmap());
    });
    connect(m_importance, &QTableWidget::currentCellChanged, this, [this](int row) {
        // The first importance row (and no row) hides the icon instead of drawing an empty one.
        const bool shown = row >= 1 && row <= 3;
        m_importanceIcon->setVisible(shown);
        if (shown)
            m_importanceIcon->setPixmap(controls::imageIcon(m_dataFolder, QLatin1String(importanceIcons[row])).pixmap(18, 18));
    });
}

// A partner or category typed or picked shows its name; one that names nothing is asked for.
void TaskForm::connectLookups(QToolButton* partnerButton, QToolButton* categoryButton)
{
    connect(partnerButton, &QToolButton::clicked, this, &TaskForm::askPartner);
    connect(categoryButton, &QToolButton::clicked, this, &TaskForm::askCategory);
    connect(m_partner, &QLineEdit::editingFinished, this, [this] {
        // An empty entry reads as 0 and is accepted as "none". A number naming no contact opens
        // the picker instead.
        const long id = m_partner->text().toLong();
        if (id == 0 || contactExists(id))
            showPartner();
        else
            askPartner();
    });
    connect(m_category, &QLineEdit::editingFinished, this, [this] {
        const long id = m_category->text().toLong();
        // The same rule for the category, with an empty category name meaning "not stored".
        if (id == 0 || !mailpeople::categoryName(id).isEmpty())
            showCategory();
        else
            askCategory();
    });
}

void TaskForm::watchHistory()
{
    // Ctrl+H in an entry puts back what it held in the task this form stored last.
    const auto text = [](QLineEdit* e) {
        return vrt::FormField{e->objectName(), {}, [e] { return e->text(); }, [e](const QString& v) { e->setText(v); }};
    };
    const auto date = [](QDateEdit* e) {
        return vrt::FormField{e->objectName(), {}, [e] { return e->date().toString(Qt::ISODate); },
                              [e](const QString& v) { e->setDate(QDate::fromString(v, Qt::ISODate)); }};
    };
    const auto time = [](QTimeEdit* e) {
        return vrt::FormField{e->objectName(), {}, [e] { return e->time().toString(Qt::ISODate); },
                              [e](const QString& v) { e->setTime(QTime::fromString(v, Qt::ISODate)); }};
    };
    // Each field is keyed by its widget's object name. That is how the controller keeps and
    // restores history, and how eventFilter maps a widget back to its field.
    m_controller.setFields({text(m_partner), date(m_startDate), time(m_startTime), date(m_endDate), time(m_endTime),
                            text(m_subject), text(m_location),
                            {m_body->objectName(), {}, [this] { return m_body->toPlainText(); },
                             [this](const QString& v) { m_body->setPlainText(v); }},
                            text(m_category)});
    for (const vrt::FormField& f : m_controller.fields())
        if (QWidget* w = findChild<QWidget*>(f.name))
            w->installEventFilter(this);
    // The date and time entries get their keys in their inner line edit.
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{m_startDate, m_startTime, m_endDate, m_endTime})
        if (QLineEdit* inner = box->findChild<QLineEdit*>())
            inner->installEventFilter(this);
}

bool TaskForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_subject && m_keepTyped && event->type() == QEvent::KeyPress) {
        // Keys typed while the form opens come before it has the keyboard: until then the
        // subject may be selected again, and each of them still adds to it.
        if (isActiveWindow())
            m_keepTyped = false;
        // Only when the whole text is selected, as can happen when the field takes focus. The
        // cursor is moved to the end so the next key appends. Example: with the subject "Sa"
        // preselected, a typed "s" gives "Sas" rather than "s".
        if (m_subject->hasSelectedText() && m_subject->selectedText() == m_subject->text()) {
            m_subject->deselect();
            m_subject->end(false);
        }
    }
    if (vrt::isHistoryKey(event)) {
        // A key from a date or time entry arrives at its inner line edit. The spin box parent
        // carries the field's name.
        QObject* field = qobject_cast<QAbstractSpinBox*>(watched->parent()) ? watched->parent() : watched;
        // True when something was put back. The partner and category then show the names of what
        // was restored.
        if (m_controller.restoreHistory(field->objectName())) {
            if (field == m_partner)
                showPartner();
            else if (field == m_category)
                showCategory();
        }
        // The history key is consumed even when there was nothing to put back.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TaskForm::showPartner()
{
    QString company;
    const QString name = contactName(m_partner->text().toLong(), &company);
    // An empty entry is a private appointment, and says so beside it.
    m_partnerName->setText(!name.isEmpty() || !m_partner->text().trimmed().isEmpty() || m_partnerToChoose
                               ? name
                               : tr(QStringLiteral("(bez partnera)")));
    // The company shows only beside a found contact.
    m_company->setText(name.isEmpty() ? QString() : company);
}

void TaskForm::showCategory() { m_categoryName->setText(mailpeople::categoryName(m_category->text().toLong())); }

void TaskForm::askPartner()
{
    // The picker starts at the current entry. A choice of 0 counts as no choice.
    const std::optional<long> chosen = pickContact(this, m_partner->text().toLong());
    if (chosen && *chosen != 0) {
        m_partner->setText(QString::number(*chosen));
        m_partnerToChoose = false;
    } else if (!contactExists(m_partner->text().toLong())) {
        // Cancelled with no contact in the entry: the appointment has no partner, and the
        // keys go on to its title.
        m_partner->clear();
        m_partnerToChoose = false;
        m_subject->setFocus();
    }
    showPartner();
}

void TaskForm::askCategory()
{
    const std::optional<long> chosen = T_TaskKategorija(this, true, m_category->text().toLong(), m_tr, m_dataFolder);
    // Cancelled, the entry keeps what it had.
    if (chosen)
        m_category->setText(QString::number(*chosen));
    showCategory();
}

void TaskForm::fromRecord()
{
    const CAL_CalendarEvents_Rec& r = CAL();
    // "No partner" and "no category" show as empty entries, whatever number stands for them.
    m_partner->setText(contactExists(r.PARTNERID) ? QString::number(r.PARTNERID) : QString());
    // A missing date becomes today, and a missing time midnight. Day 0 with time 0 shows today at
    // 00:00.
    auto dt = [](int day, int time) {
        return QDateTime(day ? vrt::dateFromDay(day) : QDate::currentDate(), time ? vrt::qtimeFromTime(time) : QTime(0, 0));
    };
    const QDateTime start = dt(r.STARTDATETIME_DATE, r.STARTDATETIME_TIME), end = dt(r.ENDDATETIME_DATE, r.ENDDATETIME_TIME);
    m_startDate->setDate(start.date());
    m_startTime->setTime(start.time());
    m_endDate->setDate(end.date());
    m_endTime->setTime(end.time());
    m_subject->setText(QString::fromStdString(r.SUBJECT));
    m_location->setText(QString::fromStdString(r.LOCATION));
    m_body->setPlainText(QString::fromStdString(r.BODY));
    // A category of 0 or below shows as an empty entry.
    m_category->setText(r.LABELID > 0 ? QString::number(r.LABELID) : QString());
}

void TaskForm::toRecord()
{
    CAL_CalendarEvents_Rec& r = CAL();
    // An empty entry is stored as 0.
    r.PARTNERID = int32_t(m_partner->text().toLong());
    r.STARTDATETIME_DATE = vrt::dayFromDate(m_startDate->date());
    r.STARTDATETIME_TIME = vrt::timeFromQTime(m_startTime->time());
    r.ENDDATETIME_DATE = vrt::dayFromDate(m_endDate->date());
    r.ENDDATETIME_TIME = vrt::timeFromQTime(m_endTime->time());
    // Texts are cut to the column lengths: 255 for subject and location, 7999 for the body.
    r.SUBJECT = m_subject->text().left(255).toStdString();
    r.LOCATION = m_location->text().left(255).toStdString();
    r.BODY = m_body->toPlainText().left(7999).toStdString();
    // No current row (-1) is stored as 0.
    r.STATUS = std::max(0, m_status->currentRow());
    r.IMPORTANCELEVEL = std::max(0, m_importance->currentRow());
    r.LABELID = int32_t(m_category->text().toLong());
}

// On insert, the controller opens the new record first. The shared buffer is then given its
// defaults and shown, so every field starts from the buffer. On change or delete the event is
// fetched by its identifier, unless that is 0 or kNoPartner; the buffer is then shown as the
// caller left it. A false return means the form is not shown.
bool TaskForm::SrediProzor()
{
    if (m_request == vrt::INSERT_RECORD) {
        m_title->setText(tr(QStringLiteral("Unos novog zapisa")));
        if (!m_controller.open())
            return false;
        CAL_CalendarEvents_Rec& r = CAL();
        const long category = newTaskCategory(m_args.categoryId);
        r.LABELID = int32_t(category);
        const panes::CalendarSelection& sel = panes::calendarSelection();
        const TaskTimes t = newTaskTimes(sel.start, sel.end, m_args.flag != 0, QDateTime::currentDateTime());
        r.STARTDATETIME_DATE = vrt::dayFromDate(t.start.date());
        r.STARTDATETIME_TIME = vrt::timeFromQTime(t.start.time());
        r.ENDDATETIME_DATE = vrt::dayFromDate(t.end.date());
        r.ENDDATETIME_TIME = vrt::timeFromQTime(t.end.time());
        if (!m_args.text.isEmpty())
            r.BODY = taskBodyFromText(m_args.text).left(7999).toStdString();
        // The letters typed on the calendar to open the form begin the subject.
        if (!sel.typed.isEmpty())
            r.SUBJECT = sel.typed.left(255).toStdString();
        // Letters typed on the calendar are used once. They are cleared so the next form does not
        // start with them again.
        m_keepTyped = !sel.typed.isEmpty();
        panes::calendarSelection().typed.clear();
        r.PARTNERID = int32_t(m_args.partnerId);
        r.STATUS = 0;
        r.IMPORTANCELEVEL = 0;
        fromRecord();
        showCategory();
        // The rows match the 0 written to STATUS and IMPORTANCELEVEL above.
        selectRow(m_status, 0);
        selectRow(m_importance, 0);
        showPartner();
        m_subject->setFocus();
        // Without a contact the partner is asked for as soon as the form shows; cancelled,
        // the form stays with the names empty. Not when letters typed on the calendar opened
        // the form: the keys that follow them belong to the subject, and OK asks instead.
        if (!contactExists(m_args.partnerId)) {
            // A non-zero partner that names nobody makes an empty entry count as "not chosen yet".
            // OK then asks again, and no "(bez partnera)" is shown.
            m_partnerToChoose = m_args.partnerId != 0;
            if (!m_keepTyped)
                QTimer::singleShot(0, this, &TaskForm::askPartner);
        }
        return true;
    }
    m_title->setText(m_request == vrt::DELETE_RECORD ? tr(QStringLiteral("BRISANJE zapisa")) : tr(QStringLiteral("Izmjena zapisa")));
    if (m_request == vrt::DELETE_RECORD)
        m_title->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    if (m_args.eventId != 0 && m_args.eventId != kNoPartner) {
        vrt::FileManager& f = Access(Tbl::CAL_CalendarEvents);
        f.clearBuffer();
        CAL().EVENTID = int32_t(m_args.eventId);
        // A failed fetch is reported as a read step naming the event. run() then returns cancelled
        // without showing the form.
        if (const int rc = f.TryFetch(CAL.PK_CalendarEvents)) {
            vrt::stepFailed(QString::fromLatin1(m_request == vrt::DELETE_RECORD ? "F_EditEvent SrediProzor(2) :" : "F_EditEvent SrediProzor(1) :")
                                + QString::number(m_args.eventId),
                            rc, f.ErrorText(), vrt::StepKind::Read);
            return false;
        }
    }
    fromRecord();
    ShowLookups();
    // Only a change can be edited. A delete shows every field disabled.
    const bool editable = m_request == vrt::CHANGE_RECORD;
    for (QWidget* w : std::initializer_list<QWidget*>{m_partner, m_startDate, m_startTime, m_endDate, m_endTime, m_subject, m_location,
                                                     m_body, m_status, m_importance, m_category})
        w->setEnabled(editable);
    return true;
}

void TaskForm::ShowLookups()
{
    const CAL_CalendarEvents_Rec& r = CAL();
    showPartner();
    showCategory();
    // Stored values outside the list's rows select no row.
    selectRow(m_status, r.STATUS >= 0 && r.STATUS <= 2 ? r.STATUS : -1);
    selectRow(m_importance, r.IMPORTANCELEVEL >= 0 && r.IMPORTANCELEVEL <= 3 ? r.IMPORTANCELEVEL : -1);
    m_subject->setFocus();
}

int TaskForm::run()
{
    // Stays cancelled when SrediProzor fails and the form never shows.
    GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
    m_prepared = SrediProzor();
    if (!m_prepared)
        return GLOBALRESPONSE;
    pxp::themeLibraryWindow(this);
    vrt::runModal(*this);
    // Column widths are saved after the form closes, however it was closed.
    for (const QTableWidget* list : {m_status, m_importance})
        VelmoraDll::saveListLayout(list->horizontalHeader(), QStringLiteral("F_Zadaci"), layoutKey(list));
    // A controller response of 0 is reported as cancelled.
    GLOBALRESPONSE = uint8_t(m_controller.response() ? m_controller.response() : vrt::REQUEST_CANCELLED);
    // A new task primed for the form and not saved goes, whoever primed it.
    if (m_request == vrt::INSERT_RECORD && GLOBALRESPONSE != vrt::REQUEST_COMPLETED)
        m_target.cancelAutoInc();
    return GLOBALRESPONSE;
}

// Inserts and changes are checked and copied to the buffer first. A delete goes straight to the
// controller.
void TaskForm::accept()
{
    if (m_request == vrt::INSERT_RECORD || m_request == vrt::CHANGE_RECORD) {
        // A partner number that names no contact is never stored: the user picks one, or
        // types 0 for no partner. An empty entry of a task given no contact asks as well.
        const QString typed = m_partner->text().trimmed();
        // Examples: an empty entry with no partner awaited, or "0", means no partner. "123", where
        // no such contact exists, opens the picker.
        const bool none = typed.isEmpty() ? !m_partnerToChoose : typed.toLong() == 0;
        if (!none && !contactExists(typed.toLong())) {
            // Cancelled, the entry is left empty (no partner) for the next OK.
            askPartner();
            // Still no contact: the form stays open. askPartner has emptied the entry and cleared
            // m_partnerToChoose, so the next OK passes it as no partner.
            if (!contactExists(m_partner->text().toLong()))
                return;
        }
        // The end may not lie before the start: the user is told, and nothing is changed.
        const TaskTimes t{wallClock(m_startDate->date(), m_startTime->time()), wallClock(m_endDate->date(), m_endTime->time())};
        // Checked on wall-clock date and time as entered.
        if (!timesInOrder(t)) {
            vrt::message(tr(QStringLiteral("Završetak ne može biti prije početka.")), tr(QStringLiteral("Zadaci")), vrt::Icon::Exclamation);
            m_endDate->setFocus();
            return;
        }
        // A category another program deleted meanwhile keeps no task: said, and the entry
        // waits for another.
        const long category = m_category->text().toLong();
        // Category 0 is "none" and is never looked up.
        if (category != 0 && !taskCategoryStored(category)) {
            vrt::sayRecordGone(m_tr);
            m_category->clear();
            showCategory();
            m_category->setFocus();
            return;
        }
        // A task with no description takes its subject as the body.
        if (m_body->toPlainText().isEmpty())
            m_body->setPlainText(m_subject->text());
        toRecord();
    }
    // When the controller refuses, the form stays open for another try.
    if (!m_controller.ok())
        return;
    QDialog::accept();
}

void TaskForm::reject()
{
    // The controller is told before the dialog closes.
    m_controller.cancel();
    QDialog::reject();
}

void F_Zadaci(QWidget* parent, const TaskFormArgs& args, const Translate& tr, const QString& dataFolder)
{
    // The request comes from GLOBALREQUEST, which whoever opens the form sets first.
    TaskForm form(args, GLOBALREQUEST, tr, dataFolder, parent);
    form.run();
}

// ---- task report ---------------------------------------------------------------------------

bool buildTaskReport(vrt::Report& report, long eventId, const Translate& trIn, vrt::ProgressSink* progress)
{
    const auto tr = [&trIn](const QString& t) { return trIn ? trIn(t) : t; };
    // Cleared first, so every path, including "nothing to print", starts from an empty report.
    report.clear();
    report.setTitle(tr(QStringLiteral("Zadatak")));
    report.setPage(QPageSize(QPageSize::A4), QMarginsF(15, 15, 15, 15));
    vrt::FileManager& f = Access(Tbl::CAL_CalendarEvents);
    f.clearBuffer();
    CAL().EVENTID = int32_t(eventId);
    // Event 0 or a missing event gives an empty report that still counts as built.
    if (eventId == 0 || f.TryFetch(CAL.PK_CalendarEvents) != 0)
        return true; // nothing to print: an empty report
    // A copy of the buffer. Later reads of other tables cannot change it.
    const CAL_CalendarEvents_Rec row = CAL();
    // The partner as a left join: a task whose partner is gone still prints.
    QString company, name;
    vrt::FileManager& contacts = Access(Tbl::ACON_ContactsAlias);
    contacts.clearBuffer();
    ACON().ID = row.PARTNERID;
    // Partner 0 is never looked up. A missing contact leaves company and name empty.
    const bool hasPartner = row.PARTNERID != 0 && contacts.TryFetch(ACON.IDKey) == 0;
    if (hasPartner) {
        company = QString::fromStdString(ACON().TVRTKA);
        // Surname and first name only. A missing first name leaves the surname alone, without a
        // trailing space.
        name = (QString::fromStdString(ACON().PREZIME) + QLatin1Char(' ') + QString::fromStdString(ACON().IME)).trimmed();
    }
    const QLocale locale;
    // Day 0 prints nothing. Time 0 prints the date followed by a space.
    auto when = [&](int day, int time) {
        if (day == 0)
            return QString();
        return locale.toString(vrt::dateFromDay(day), longYearDateFormat()) + QLatin1Char(' ')
               + (time ? locale.toString(vrt::qtimeFromTime(time), QLocale::ShortFormat) : QString());
    };
    QFont font(QStringLiteral("Tahoma"), 10);
    QFont bold = font;
    bold.setBold(true);
    vrt::ReportBand& h = report.pageHeader;
    // The page header starts empty on each build. Its height is set from the rows laid out below.
    h = vrt::ReportBand{};
    h.height = 50;
    double y = 0;
    // A long value takes as many lines as it has; the lines below it move down.
    auto line = [&](const QString& label, const QString& value, const QString& extra = {}) {
        h.addText(QRectF(0, y, 35, 6), tr(label), bold);
        vrt::ReportItem& shown = h.addText(QRectF(36, y, 110, 6), value, font);
        shown.wrap = true;
        const double height = vrt::Report::heightOf(shown);
        if (!extra.isEmpty())
            h.addText(QRectF(150, y, 30, 6), extra, font, 0x0002 | 0x0080);
        // The next row starts one unit below the measured value. For example, a value measured at
        // 12 moves the following label down by 13.
        y += height + 1;
    };
    line(QStringLiteral("Početak:"), when(row.STARTDATETIME_DATE, row.STARTDATETIME_TIME));
    line(QStringLiteral("Završetak:"), when(row.ENDDATETIME_DATE, row.ENDDATETIME_TIME));
    // The partner's number is printed beside the company only for a found contact.
    line(QStringLiteral("Tvrtka:"), company, hasPartner ? QString::number(row.PARTNERID) : QString());
    line(QStringLiteral("Prezime i ime:"), name);
    line(QStringLiteral("Naslov:"), QString::fromStdString(row.SUBJECT));
    line(QStringLiteral("Lokacija:"), QString::fromStdString(row.LOCATION));
    h.addLine(QRectF(0, y, 180, 0), 0.4);
    // The band ends 3 units below the rule.
    h.height = y + 3;
    // The description flows over as many pages as it needs.
    if (!report.printText(QString::fromStdString(row.BODY), font, 180, progress, QStringLiteral("R_Task"))) {
        report.clear(); // nothing half-printed reaches a preview
        return false;
    }
    return true;
}

void R_Task(long eventId, const Translate& tr)
{
    const auto t = [&tr](const QString& text) { return tr ? tr(text) : text; };
    vrt::Report report;
    bool built = false;
    {
        // The progress window lives only inside this block, so it is gone before the preview
        // opens.
        const auto progress = vrt::makeProgressWindow(t(QStringLiteral("Progress...")), t(QStringLiteral("Cancel")));
        built = buildTaskReport(report, eventId, tr, progress.get());
    }
    if (!built) { // "Cancel" in the progress window: no preview
        GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
        return;
    }
    report.preview();
    GLOBALRESPONSE = vrt::REQUEST_COMPLETED;
}

// ---- wiring --------------------------------------------------------------------------------

void attachCalendarForms(organiser::FeatureHost& host)
{
    organiser::OrganiserWindow& window = host.window;
    organiser::OrganiserPanes& panes = host.panes;
    // Captures the window by reference. The window must outlive the attached forms.
    auto tr = [&window](const QString& t) { return window.translated(t); };
    // Copies the organiser's arguments into the task form's own. The request itself is read from
    // GLOBALREQUEST inside F_Zadaci.
    host.forms.attach(organiser::Form::F_Zadaci, [&window, tr](const organiser::FormArgs& a) {
        TaskFormArgs args;
        args.eventId = a.eventId;
        args.flag = a.flag;
        args.partnerId = a.partnerId;
        args.categoryId = a.categoryId;
        args.text = a.text;
        F_Zadaci(&window, args, tr, window.dataFolder());
    });
    host.forms.attach(organiser::Form::F_TaskCategorie, [&window, tr](const organiser::FormArgs&) { F_TaskCategorie(&window, tr); });
    // The task list's own current row: the document lists keep theirs.
    host.forms.attach(organiser::Form::R_Task, [&panes, tr](const organiser::FormArgs&) {
        organiser::OrganiserList& tasks = panes.lists().list(organiser::ctl::Zadaci);
        // The event identifier in the task list's current row. An empty or non-numeric cell reads
        // as 0, which prints an empty report.
        R_Task(tasks.cell(QStringLiteral("CAL:EVENTID")).toLong(), tr);
    });
}

} // namespace mailpeople
