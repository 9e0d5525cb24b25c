/*
 * Presents a filter's condition list as a four-column editable table and controls how new
 * conditions are made in it. The model reads and writes the CFILTERLIST's FILTERQ directly. When
 * an edit leaves the last condition open, the model appends a row and signals conditionAdded. The
 * view then opens that row for editing, or keeps it in m_pendingRow while another editor is still
 * open. closeEditor turns Enter into a move to the next cell while a row is being made, and takes
 * the row back out on Esc or when it was left without a column or operator. The delegate fills
 * drop lists from the filter's own lists, and a private windows class gives the filter its name,
 * list and message dialogs.
 */
#include "extensions/FilterBuilderView.h"
#include "extensions/DialogParts.h"

#include "runtime/Dialogs.h"
#include "runtime/WindowManager.h"
#include "runtime/CallOut.h"
#include "runtime/HeldWindow.h"

#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace ext {

// ---- the model ----------------------------------------------------------------------------

FilterBuilderModel::FilterBuilderModel(CFILTERLIST& filter, QObject* parent) : QAbstractTableModel(parent), m_filter(filter) {}

void FilterBuilderModel::reload()
{
    // An empty reset is enough because rowCount and data read FILTERQ on every call, so views only
    // need telling to ask again.
    beginResetModel();
    endResetModel();
}

void FilterBuilderModel::cancelNew()
{
    // cancelNew treats the last row as the one being made; on an empty list last is -1 and nothing
    // happens.
    const int last = rowCount() - 1;
    if (last < 0)
        return;
    // Only the row that goes is announced: a click that left it keeps the place it chose.
    beginRemoveRows({}, last, last);
    m_filter.cancelInsert();
    endRemoveRows();
    // The row before, now the last, has its connector cell (column 3) announced again so views
    // show whatever cancelInsert left there.
    if (last > 0)
        emit dataChanged(index(last - 1, 3), index(last - 1, 3));
}

int FilterBuilderModel::rowCount(const QModelIndex& parent) const
{
    // Only top-level rows exist; a valid parent is a table cell, which has no children.
    return parent.isValid() ? 0 : int(m_filter.FILTERQ.size());
}

int FilterBuilderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant FilterBuilderModel::data(const QModelIndex& index, int role) const
{
    // Display and edit roles give the same text, so the delegate's editors start from what the
    // cell shows; any other role or an out-of-range row gives an empty QVariant.
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const FilterCondition& c = m_filter.FILTERQ[size_t(index.row())];
    switch (index.column()) {
    case 0: return c.COLUMN;
    case 1: return c.OPERATOR;
    case 2: return c.VALUE;
    // Column 3, and any larger column, reads the connector.
    default: return c.CONNECTION;
    }
}

bool FilterBuilderModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= rowCount())
        return false;
    // The edited field is written first, column 0 to COLUMN through column 3 or more to
    // CONNECTION, so that changed() sees the new value.
    FilterCondition& c = m_filter.FILTERQ[size_t(index.row())];
    (index.column() == 0 ? c.COLUMN : index.column() == 1 ? c.OPERATOR : index.column() == 2 ? c.VALUE : c.CONNECTION) =
        value.toString();
    // The count before changed() tells whether it cut the list short; for example, making row 1 of
    // 4 end the query leaves 2 rows, which a single dataChanged could not announce.
    const int before = rowCount();
    // The result asks for a further condition to be appended after the list.
    const bool more = m_filter.changed(index.row());
    if (rowCount() != before) {
        reload(); // a new end: the conditions after it went
    } else {
        emit dataChanged(index, index);
    }
    if (more) {
        // The last one no longer ends the query. Its connector stays as chosen, so only the
        // new row is announced and the view keeps its place.
        beginInsertRows({}, before, before);
        m_filter.insertCondition();
        endInsertRows();
        // The signal names the row by the index given to beginInsertRows; its slot may open an
        // editor, so it runs inside CallOut.
        CallOut(this).survives([&] { emit conditionAdded(before); });
    }
    return true;
}

QVariant FilterBuilderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const names[] = {"Column", "Operator", "Value", "Connection"};
    // Sections outside 0..3 are clamped, so for example section 7 reads Connection instead of
    // going past the array.
    return tr(names[std::clamp(section, 0, 3)]);
}

Qt::ItemFlags FilterBuilderModel::flags(const QModelIndex& index) const
{
    // Every cell, the connector included, is editable; the view's edit triggers decide when the
    // delegate opens one.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// ---- the cells ----------------------------------------------------------------------------

QWidget* FilterBuilderDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    // The value column keeps the default text editor; every other column gets a drop list.
    if (index.column() == 2)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    // Column 0 lists COLQ, column 1 lists each operator's OPERATORUSER from COLOPEQ, and any later
    // column lists CONNECTOPEQ.
    if (index.column() == 0) {
        combo->addItems(m_filter.COLQ);
    } else if (index.column() == 1) {
        for (const auto& o : m_filter.COLOPEQ)
            combo->addItem(o.OPERATORUSER);
    } else {
        combo->addItems(m_filter.CONNECTOPEQ);
    }
    return combo;
}

void FilterBuilderDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::EditRole).toString())));
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void FilterBuilderDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

// ---- the view and the query windows -------------------------------------------------------

// The query name and list windows and the messages, over the view.
class FilterBuilderViewWindows : public FilterListWindows {
public:
    // The view is what each dialog is held over.
    explicit FilterBuilderViewWindows(QWidget& view) : m_view(view) {}

    void inform(const QString& text, const QString& caption) override
    {
        // A plain warning with an exclamation icon.
        vrt::message(text, caption, vrt::Icon::Exclamation);
    }
    bool confirm(const QString& text, const QString& caption) override
    {
        // No is the default button, and only an explicit Yes counts as confirmed.
        return vrt::message(text, caption, vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_NO) ==
               vrt::BUTTON_YES;
    }
    bool nameWindow(QString& name, const std::function<QString(const QString&)>& refuse) override
    {
        // The window, and this dialog with it, may go while it is open.
        const vrt::HeldWindow<> held(&m_view);
        // held gives the dialog; every widget below is parented to it, so they go with it.
        QDialog& dialog = *held;
        dialog.setObjectName(QStringLiteral("QueryName"));
        dialog.setWindowTitle(tr("Query Name"));
        auto* entry = new QLineEdit(name, &dialog);
        entry->setObjectName(QStringLiteral("name"));
        auto* ok = new QPushButton(tr("Ok"), &dialog);
        ok->setObjectName(QStringLiteral("ok"));
        auto* cancel = new QPushButton(tr("Cancel"), &dialog);
        auto* form = new QFormLayout;
        form->addRow(tr("&Query Name:"), entry);
        formAndButtons(dialog, form, {ok, cancel});
        // OK accepts only when refuse answers empty text; any other answer is shown as the error,
        // and the entry is selected for another try while the dialog stays open.
        QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
            const QString why = refuse(entry->text());
            if (!why.isEmpty()) {
                vrt::message(why, tr("Error!"), vrt::Icon::Exclamation);
                entry->setFocus();
                entry->selectAll();
                return;
            }
            dialog.accept();
        });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        int answer = QDialog::Rejected;
        // If survives reports false, the method returns before reading entry again; a cancel also
        // gives false, so name changes only on an accepted dialog.
        if (!CallOut(held.get()).survives([&] { answer = vrt::runModal(dialog); }) || answer != QDialog::Accepted)
            return false;
        name = entry->text();
        return true;
    }
    QString listWindow(QStringList& names, const std::function<bool(const QString&)>& remove) override
    {
        const vrt::HeldWindow<> held(&m_view);
        QDialog& dialog = *held;
        dialog.setObjectName(QStringLiteral("QueryList"));
        dialog.setWindowTitle(tr("Query List"));
        auto* list = new QListWidget(&dialog);
        list->setObjectName(QStringLiteral("list"));
        list->addItems(names);
        // The first name starts current so Select works without a click; on an empty list there is
        // no current item and pick does nothing.
        list->setCurrentRow(0);
        auto* select = new QPushButton(tr("Select"), &dialog);
        select->setObjectName(QStringLiteral("select"));
        auto* del = new QPushButton(tr("Delete"), &dialog);
        del->setObjectName(QStringLiteral("delete"));
        auto* cancel = new QPushButton(tr("Cancel"), &dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(list);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(select);
        buttons->addWidget(del);
        buttons->addStretch();
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        QString chosen;
        // Select and a double click share pick, which stores the name before accepting; Cancel
        // leaves chosen empty, and that is what the method returns then.
        const auto pick = [&] {
            if (list->currentItem()) {
                chosen = list->currentItem()->text();
                dialog.accept();
            }
        };
        QObject::connect(select, &QPushButton::clicked, &dialog, pick);
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, pick);
        QObject::connect(del, &QPushButton::clicked, &dialog, [&] {
            if (!list->currentItem())
                return;
            // Its question runs the event loop: the window, and the list with it, may go.
            bool removed = false;
            // The callback decides and performs the removal; the list item goes only when it
            // answers true and the list outlived the call.
            if (!CallOut(list).survives([&] { removed = remove(list->currentItem()->text()); }) || !removed)
                return;
            delete list->takeItem(list->currentRow());
            // With the last name gone, both buttons are disabled because there is nothing left to
            // select or delete.
            del->setEnabled(list->count() > 0);
            select->setEnabled(list->count() > 0);
        });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        // The result is whatever pick stored, even if the run was cut short.
        CallOut(held.get()).survives([&] { vrt::runModal(dialog); });
        return chosen;
    }

private:
    // Strings are translated in the view's context.
    static QString tr(const char* text) { return FilterBuilderView::tr(text); }
    QWidget& m_view;
};

// The model is a member built before the body runs, so setModel can take its address; the delegate
// is parented to the view.
FilterBuilderView::FilterBuilderView(CFILTERLIST& filter, QWidget* parent) : QTableView(parent), m_model(filter)
{
    setObjectName(QStringLiteral("FilterBuilder"));
    setModel(&m_model);
    setItemDelegate(new FilterBuilderDelegate(filter, this));
    // Single row selection keeps one current condition for Delete and the new-row handling to act
    // on.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed);
    // Drops must be enabled on the viewport too, since drag events reach the table through it.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    horizontalHeader()->setStretchLastSection(true);

    // A setData that appends a condition reaches openNewCondition through this connection.
    connect(&m_model, &FilterBuilderModel::conditionAdded, this, &FilterBuilderView::openNewCondition);

    // The view owns the windows, and the filter is given only the raw pointer, which the
    // destructor takes back.
    m_windows = std::make_unique<FilterBuilderViewWindows>(*this);
    filter.setWindows(m_windows.get());
}

FilterBuilderView::~FilterBuilderView()
{
    // The pointer is cleared only while it is still this view's, so windows another view gave the
    // filter later stay in place.
    if (m_model.filter().windows() == m_windows.get())
        m_model.filter().setWindows(nullptr);
}

void FilterBuilderView::insertCondition()
{
    // The returned row is opened only after the reset, so the view already knows the new row.
    const int row = m_model.filter().insertCondition();
    m_model.reload();
    openNewCondition(row);
}

void FilterBuilderView::openNewCondition(int row)
{
    // A row that is no longer the last is not the one being made, for example after a later change
    // cut the list or added another, so it is not opened.
    if (row < 0 || row != m_model.rowCount() - 1)
        return; // no longer the new last condition
    if (state() == QAbstractItemView::EditingState) {
        m_pendingRow = row; // opened once the editor that added it has closed
        return;
    }
    setCurrentIndex(m_model.index(row, 0));
    // m_inserting is set before edit so closeEditor treats this editor as part of the new row; if
    // no editor opens, the flag is cleared again.
    m_inserting = true;
    if (!edit(currentIndex(), QAbstractItemView::AllEditTriggers, nullptr))
        m_inserting = false;
}

void FilterBuilderView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The last row is read before the base class commits, since committing can change the count.
    const int newRow = m_model.rowCount() - 1;
    // Enter in a cell of the condition being made goes on to its next cell, as Tab does; in
    // its connector it ends the condition.
    if (m_inserting && hint == QAbstractItemDelegate::SubmitModelCache && currentIndex().row() == newRow
        && currentIndex().column() < 3)
        hint = QAbstractItemDelegate::EditNextItem;
    // The base class commits and moves according to the possibly rewritten hint; for example,
    // Enter in column 1 of the new row becomes EditNextItem and opens column 2.
    QTableView::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        // Still editing, in the next or previous cell: Tab out of the connector that added a
        // condition goes on into that condition, which is then being made.
        if (m_pendingRow >= 0 && state() == QAbstractItemView::EditingState && currentIndex().row() == m_pendingRow) {
            m_pendingRow = -1;
            m_inserting = true;
        }
        return;
    }
    // exchange clears m_inserting on every close that ends editing; the check goes on only while
    // the row being made is still the last.
    if (std::exchange(m_inserting, false) && newRow >= 0 && newRow == m_model.rowCount() - 1) {
        // Left by Esc, or by a click elsewhere before it has a column and an operator: such a
        // condition would leave the whole filter empty, so it goes.
        const FilterCondition& made = m_model.filter().FILTERQ.back();
        if (hint == QAbstractItemDelegate::RevertModelCache || made.COLUMN.isEmpty() || made.OPERATOR.isEmpty()) {
            // Whether the cursor was on the removed row decides where it goes: it moves to the new
            // last row when it stayed there or ended up nowhere, and a cell chosen by a click
            // elsewhere keeps it.
            const bool stayed = currentIndex().row() == newRow;
            m_model.cancelNew();
            if (m_model.rowCount() > 0 && (stayed || !currentIndex().isValid()))
                setCurrentIndex(m_model.index(m_model.rowCount() - 1, 0));
        }
    }
    // A condition added during the edit that just ended is opened now, when no editor is open.
    if (const int pending = std::exchange(m_pendingRow, -1); pending >= 0)
        openNewCondition(pending);
}

void FilterBuilderView::keyPressEvent(QKeyEvent* event)
{
    // Insert and Delete act on conditions only outside editing; inside an editor they go to the
    // base class as usual.
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Insert) {
            insertCondition();
            return;
        }
        if (event->key() == Qt::Key_Delete && currentIndex().isValid()) {
            const int row = currentIndex().row();
            // The cursor keeps the same row index, or moves to the new last row when the last one
            // went; for example, deleting row 4 of 5 leaves it on row 3.
            m_model.filter().deleteCondition(row);
            m_model.reload();
            if (m_model.rowCount() > 0)
                setCurrentIndex(m_model.index(std::min(row, m_model.rowCount() - 1), 0));
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void FilterBuilderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const auto& q = m_model.filter().FILTERQ;
    const QModelIndex at = indexAt(event->position().toPoint());
    // The last condition is open when its connector does not contain DONE, in any letter case.
    const bool lastOpen = !q.empty() && !q.back().CONNECTION.contains(QLatin1String("DONE"), Qt::CaseInsensitive);
    // On an empty list, or with the last condition open and the click on it or on empty space, the
    // click adds the next condition instead of editing.
    if (q.empty() || (lastOpen && (!at.isValid() || at.row() == int(q.size()) - 1))) {
        insertCondition();
        return;
    }
    // A condition opens for change in the cell clicked.
    if (at.isValid() && event->button() == Qt::LeftButton) {
        setCurrentIndex(at);
        // edit is given the event so the double click opens the clicked cell; if no editor opens,
        // the base class gets the click.
        if (edit(at, QAbstractItemView::DoubleClicked, event))
            return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void FilterBuilderView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only text is accepted, on enter and on move alike, so the drop indicator shows only for
    // text.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void FilterBuilderView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void FilterBuilderView::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText())
        return;
    // ONDROP interprets the dropped text; the table resets and the drop is accepted only when it
    // reports a change.
    if (m_model.filter().ONDROP(event->mimeData()->text())) {
        m_model.reload();
        event->acceptProposedAction();
    }
}

} // namespace ext
