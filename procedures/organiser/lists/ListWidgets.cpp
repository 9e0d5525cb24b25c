#include "procedures/organiser/lists/ListWidgets.h"

#include <QApplication>
#include <algorithm>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>

#include "procedures/common/HeaderSortView.h"
#include "procedures/common/ListLayoutView.h"

namespace organiser {

void ListStyleDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The rows' bold, struck-through and italic come from the model's font.
    QStyledItemDelegate::initStyleOption(option, index);
    // A cell's own selected colours, where it has them (the task categories' colour swatch).
    if (option->state & QStyle::State_Selected) {
        if (const QVariant bg = index.data(SelectedBgRole); bg.isValid())
            option->palette.setColor(QPalette::Highlight, bg.value<QColor>());
        if (const QVariant fg = index.data(SelectedFgRole); fg.isValid())
            option->palette.setColor(QPalette::HighlightedText, fg.value<QColor>());
    }
}

bool ListStyleDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* view = qobject_cast<OrganiserListView*>(parent());
        auto* editor = qobject_cast<QWidget*>(object);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier && view
            && editor && view->editsInPlace()) {
            emit commitData(editor);
            view->editAnotherRow(editor, key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

OrganiserListView::~OrganiserListView()
{
    if (m_list.widths() == static_cast<ColumnWidths*>(this))
        m_list.setWidths(nullptr);
}

OrganiserListView::OrganiserListView(OrganiserList& list, QWidget* parent) : QTableView(parent), m_list(list)
{
    setModel(&list.model());
    setItemDelegate(new ListStyleDelegate(list.def().fill, this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // Tab, Shift+Tab and Ctrl+Tab move on out of the list to the page's buttons, as in a form;
    // the arrows move between rows.
    setTabKeyNavigation(false);
    // A list edited in place opens its editor on a double click or F2: a single click on the
    // selected row only selects it, so no click leaves a title selected for Delete to erase.
    // Tab in the editor moves on to the next cell and Enter writes it.
    setEditTriggers(!list.model().editableColumns.empty() ? DoubleClicked | EditKeyPressed : NoEditTriggers);
    setAlternatingRowColors(false); // the lists band their own rows
    // One line a row: long texts end in an ellipsis rather than wrapping.
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_locator.INIT(this, [this](const QString& text) {
        m_list.locate(text);
        syncSelection();
    });
    m_locator.SETACTIVELOCATOR(0);
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(0);
    header->setSectionsClickable(true);
    std::vector<int> widths;
    for (const ListColumn& c : list.def().columns)
        widths.push_back(c.width);
    // Too narrow for every column, the mail list lets the subject give way, so the time and
    // the size stay in view whole.
    VelmoraDll::setDesignWidths(header, widths, list.def().control == ctl::Email ? list.def().columnOf("EM:SUBJECT") : -1);
    // A shown date column takes at least the widest date, whatever the short date form, in
    // the bold of unread or not started rows.
    QFont bold = font();
    bold.setBold(true);
    const int dateWidth = QFontMetrics(bold).horizontalAdvance(shortDate(QStringLiteral("2027-12-28"))) + 10;
    for (size_t c = 0; c < list.def().columns.size(); ++c)
        if (const ListColumn& col = list.def().columns[c]; col.show == Show::Date && col.width > 0)
            header->resizeSection(int(c), std::max(header->sectionSize(int(c)), dateWidth));
    for (size_t c = 0; c < list.def().columns.size(); ++c)
        if (!list.def().columns[c].resizable)
            header->setSectionResizeMode(int(c), QHeaderView::Fixed);
    list.setWidths(this);
    VelmoraDll::headerClickModifiers(header); // starts watching the clicks' own keys
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (!m_list.sorter())
            return;
        const Qt::KeyboardModifiers m = VelmoraDll::headerClickModifiers(horizontalHeader());
        const int code = m & Qt::ShiftModifier ? VelmoraDll::HeaderSortManager::ClickShift
                         : m & Qt::ControlModifier ? VelmoraDll::HeaderSortManager::ClickCtrl
                                                   : VelmoraDll::HeaderSortManager::ClickPlain;
        m_list.sorter()->TakeHeaderClick(section + 1, code);
        syncSelection();
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now) {
        if (!m_syncing && now.isValid() && now.row() != m_list.selected())
            m_list.select(now.row());
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { emit rowActivated(i.row()); });
    connect(&list.model(), &QAbstractItemModel::modelReset, this, &OrganiserListView::syncSelection);
    // A read that takes an open editor away (its row deleted meanwhile) gives the keyboard to
    // the list: a focused editor that is hidden would hand it on as Tab does, or to nothing.
    connect(&list.model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        QWidget* focused = QApplication::focusWidget();
        if (state() == EditingState && (!focused || viewport()->isAncestorOf(focused)))
            setFocus(Qt::OtherFocusReason);
    });
    if (dragsRows(list.def().control)) {
        setDragEnabled(true);
        setDragDropMode(DragOnly);
    }
    // A list whose read waits shows its selection when the read resets the model.
    if (!list.browse().readDeferred())
        syncSelection();
}

void OrganiserListView::syncSelection()
{
    m_syncing = true;
    const int row = m_list.selected();
    // The current cell keeps its column: an edit in place goes on from the cell the user
    // chose (Tab to the next one), not from the row's first.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (row >= 0)
        selectionModel()->setCurrentIndex(model()->index(row, column),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clearSelection();
    m_syncing = false;
}

int OrganiserListView::nextEditableColumn(int column, int step) const
{
    const auto& editable = m_list.model().editableColumns;
    for (int c = column + step; c >= 0 && c < model()->columnCount(); c += step)
        if (std::find(editable.begin(), editable.end(), c) != editable.end() && !isColumnHidden(c) && columnWidth(c) > 0)
            return c;
    return -1;
}

void OrganiserListView::editCell(int column)
{
    const int row = m_list.selected();
    if (row < 0 || column < 0)
        return;
    const QModelIndex cell = model()->index(row, column);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(cell);
    edit(cell);
}

void OrganiserListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!editsInPlace() || (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem)) {
        QTableView::closeEditor(editor, hint);
        if (editsInPlace() && hint == QAbstractItemDelegate::RevertModelCache)
            emit editCancelled();
        return;
    }
    // Tab walks only the cells the user sees (a column of no width holds a remark nobody would
    // see being replaced); past the last one the row is written and the editing ends.
    const int next = nextEditableColumn(currentIndex().column(), hint == QAbstractItemDelegate::EditNextItem ? 1 : -1);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (next >= 0)
        editCell(next);
}

void OrganiserListView::commitData(QWidget* editor)
{
    QTableView::commitData(editor);
    // A refused write (the row went or changed meanwhile) says why in a box, which takes the
    // keyboard and gives it back to this window only later, after the list was read again and
    // the editor went: the window's keyboard is the list's then, not its first field's.
    if (window()->focusWidget() == editor && QApplication::focusWidget() != editor)
        setFocus(Qt::OtherFocusReason);
}

void OrganiserListView::takeOpenEdit()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void OrganiserListView::editAnotherRow(QWidget* editor, int rows)
{
    const int column = currentIndex().column();
    const int row = m_list.selected() + rows;
    if (row < 0 || row >= m_list.model().recordRows())
        return; // nothing there: the editor stays, its text written
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (m_list.select(row))
        editCell(column);
}

void OrganiserListView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && event->modifiers() & Qt::ControlModifier) {
        focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QRect r = visualRect(currentIndex());
        emit menuRequested(viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint(0, 0)));
        return;
    }
    if (!m_list.model().editableColumns.empty() && state() != EditingState
        && (event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete)) {
        if (event->key() == Qt::Key_Insert)
            emit insertRequested();
        else
            emit deleteRequested();
        return;
    }
    // F2 and Return edit the current cell, or the row's first one that takes typing when the
    // current one does not (a note's date and time): the keys never do nothing.
    if (editsInPlace() && state() != EditingState && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        const int current = currentIndex().isValid() ? currentIndex().column() : -1;
        const auto& editable = m_list.model().editableColumns;
        const bool takesTyping = current >= 0 && columnWidth(current) > 0
                                 && std::find(editable.begin(), editable.end(), current) != editable.end();
        editCell(takesTyping ? current : nextEditableColumn(-1, 1));
        return;
    }
    // Delete on a mail does what "Obriši email" does.
    if (m_list.def().control == ctl::Email && event->key() == Qt::Key_Delete
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        emit deleteRequested();
        return;
    }
    if (m_list.model().editableColumns.empty() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit rowActivated(m_list.selected());
        return;
    }
    // F2 changes the selected row in its form, as a double click does (the mail list opens a
    // mail to read, which is no change).
    if (m_list.model().editableColumns.empty() && event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier
        && m_list.def().control != ctl::Email) {
        if (m_list.selected() >= 0)
            emit rowActivated(m_list.selected());
        return;
    }
    QTableView::keyPressEvent(event);
}

void OrganiserListView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex pressed = indexAt(event->position().toPoint());
    m_pressedId = pressed.isValid() ? m_list.browse().model().idAt(pressed.row()) : QVariant();
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        if (const QModelIndex i = indexAt(event->position().toPoint()); i.isValid()) {
            if (i.row() != m_list.selected())
                m_list.select(i.row());
            syncSelection();
            emit rightPressed(i.row());
        }
}

void OrganiserListView::contextMenuEvent(QContextMenuEvent* event) { emit menuRequested(event->globalPos()); }

void OrganiserListView::startDrag(Qt::DropActions actions)
{
    // The row pressed is what is dragged: a press that read the list again (that row gone
    // meanwhile) left another row selected, and drags nothing.
    const QVariant id = m_list.selectedId();
    if (!id.isValid() || id != m_pressedId)
        return;
    auto* drag = new QDrag(this);
    const QList<long> ids{long(id.toLongLong())};
    drag->setMimeData(m_list.def().control == ctl::Kontakti ? contactDragData(ids) : emailDragData(ids));
    drag->exec(actions & Qt::MoveAction ? Qt::MoveAction : actions);
}

namespace {

QMimeData* idsData(const char* format, const QList<long>& ids)
{
    QStringList text;
    for (long id : ids)
        text << QString::number(id);
    auto* data = new QMimeData;
    data->setData(QLatin1String(format), text.join(u',').toLatin1());
    return data;
}

QList<long> idsOf(const QMimeData* data, const char* format)
{
    QList<long> ids;
    if (!data || !data->hasFormat(QLatin1String(format)))
        return ids;
    for (const QByteArray& part : data->data(QLatin1String(format)).split(','))
        if (const long id = part.toLong(); id > 0)
            ids << id;
    return ids;
}

} // namespace

QMimeData* emailDragData(const QList<long>& ids) { return idsData(kEmailDragFormat, ids); }
QList<long> draggedEmails(const QMimeData* data) { return idsOf(data, kEmailDragFormat); }
QMimeData* contactDragData(const QList<long>& ids) { return idsData(kContactDragFormat, ids); }
QList<long> draggedContacts(const QMimeData* data) { return idsOf(data, kContactDragFormat); }

TreeDropTarget::TreeDropTarget(QAbstractItemView* tree, std::function<QList<long>(const QMimeData*)> ids,
                               std::function<void(const QList<long>&, const QModelIndex&)> drop)
    : QObject(tree), m_tree(tree), m_ids(std::move(ids)), m_drop(std::move(drop))
{
    tree->setAcceptDrops(true);
    tree->viewport()->setAcceptDrops(true);
    tree->viewport()->installEventFilter(this);
}

bool TreeDropTarget::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (m_ids(e->mimeData()).isEmpty())
            return false;
        e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QList<long> ids = m_ids(e->mimeData());
        if (ids.isEmpty())
            return false;
        e->acceptProposedAction();
        m_drop(ids, m_tree->indexAt(e->position().toPoint()));
        return true;
    }
    default: return false;
    }
}

} // namespace organiser
