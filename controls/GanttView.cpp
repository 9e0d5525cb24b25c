/*
 * Shows and edits a GanttModel as a row list beside a chart. GanttTreeModel serves the plan's
 * items to a Qt tree, with each index carrying an item handle. RowsView reports when cell editors
 * open and close. GanttChartPane paints the scale, bars and links aligned with the tree's rows,
 * and turns mouse drags into moves, resizes or link requests. GanttView joins the tree and the
 * chart in a splitter, passes the plan's changes to the rows (held back while BeginUpdate is open
 * or an editor is in use), and reports user actions as named events through raise and tell. Every
 * call that can reach event code is wrapped in CallOut::survives, and the caller returns without
 * touching members once it reports false.
 */
#include "controls/GanttView.h"
#include "runtime/CallOut.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QSplitter>
#include <utility>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <limits>

namespace controls {

namespace {

// These are the header captions by logical cell order, name first; setColumnCaptions replaces
// them.
const QStringList DefaultCaptions = {QStringLiteral("Aktivnosti"), QStringLiteral("Početak"), QStringLiteral("Završetak"),
                                     QStringLiteral("Trajanje"),   QStringLiteral("Rbr"),     QStringLiteral("Oznaka"),
                                     QStringLiteral("Level")};
constexpr int kEdge = 4;   // pixels at a bar's end that resize it
// A click this many pixels to either side of a link segment still selects the link.
constexpr int kLinkHit = 4;
constexpr int kNoRow = std::numeric_limits<int>::min(); // a row not shown (under a closed one)

// Remembers the open cell editor, so the view can end an edit on its own.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Remembers every editor the delegate makes, so the view can tell whether an edit is open and
    // can close it itself.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* e = QStyledItemDelegate::createEditor(parent, option, index);
        editor = e;
        return e;
    }
    // A QPointer goes null when Qt deletes the editor, so a closed editor is never used after it
    // is gone.
    mutable QPointer<QWidget> editor;
};

// A tree view that exposes its current editor, sends editor keys to a watcher first, and reports
// each change between editing and not editing.
class RowsView : public QTreeView {
public:
    explicit RowsView(QWidget* parent) : QTreeView(parent), m_cells(new CellDelegate(this)) { setItemDelegate(m_cells); }
    // Both conditions are needed: the state can still read EditingState while the editor is being
    // destroyed, or the pointer can outlive the edit.
    bool editing() const { return state() == EditingState && m_cells->editor; }
    QWidget* cellEditor() const { return m_cells->editor; }
    // `keys` sees each editor's keys before the editor and its delegate do.
    void watchEditorKeys(QObject* keys) { m_keys = keys; }
    // Told of every editor that opens or closes, however it was opened or closed: by a
    // command, a key, or Qt itself when the user clicks another row.
    void watchEditing(std::function<void(bool open)> told) { m_told = std::move(told); }
    // Keeps what was typed, then closes the editor.
    bool finishEdit()
    {
        QWidget* e = m_cells->editor;
        if (!e || state() != EditingState)
            return false;
        // commitData passes the typed text to the model's setData before the editor closes. NoHint
        // stops Qt from moving on to another cell.
        commitData(e);
        closeEditor(e, QAbstractItemDelegate::NoHint);
        return true;
    }

    using QTreeView::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        // Read before the call, so that an editor replacing another one is not reported a second
        // time.
        const bool wasEditing = editing();
        const bool opened = QTreeView::edit(index, trigger, event);
        // Installed after the delegate's own filter, so it is asked first.
        if (opened && m_keys && m_cells->editor)
            m_cells->editor->installEventFilter(m_keys);
        // Reports only the change from no editor to an editor.
        if (opened && !wasEditing && editing() && m_told)
            m_told(true);
        return opened;
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        const bool wasEditing = editing();
        // Qt may open the next editor inside this call, as with Tab; editing() is read again
        // afterwards so that only a real close is reported.
        QTreeView::closeEditor(editor, hint);
        // Tab closes one cell's editor and opens the next one's inside the call.
        if (wasEditing && !editing() && m_told)
            m_told(false);
    }
    // Rows read anew drop an open editor without closing it: it is closed all the same.
    void reset() override
    {
        const bool wasEditing = editing();
        // The base reset drops an open editor without calling closeEditor, so the close is
        // reported here instead.
        QTreeView::reset();
        if (wasEditing && !editing() && m_told)
            m_told(false);
    }

private:
    CellDelegate* m_cells;
    QObject* m_keys = nullptr;
    std::function<void(bool)> m_told;
};

// The mouse's Shift, Ctrl and Alt as the event procedure reads them: 1, 2 and 4.
int shiftState(Qt::KeyboardModifiers m)
{
    // Example: Shift with Ctrl gives 3, and Ctrl with Alt gives 6.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

} // namespace

// ---- rows -----------------------------------------------------------------------------------

GanttTreeModel::GanttTreeModel(GanttModel& plan, QObject* parent) : QAbstractItemModel(parent), m_plan(plan), m_captions(DefaultCaptions) {}

// The handle travels in the index's internal id, and the row is a place in the parent's children
// list, so row 2 is the parent's third child.
QModelIndex GanttTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const auto& list = m_plan.children(itemOf(parent));
    if (row < 0 || size_t(row) >= list.size() || column < 0 || column >= GanttCellCount)
        return {};
    // Every column of a row carries the same handle; only the column number differs.
    return createIndex(row, column, quintptr(list[size_t(row)]));
}

QModelIndex GanttTreeModel::parent(const QModelIndex& child) const
{
    // A parent's index is built from its own place among its siblings, in column 0 as Qt expects
    // for parents.
    const long p = m_plan.ItemParent(itemOf(child));
    return p ? createIndex(m_plan.ItemPosition(p), 0, quintptr(p)) : QModelIndex();
}

int GanttTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 carries children; otherwise the tree would show a copy of the subtree under
    // every cell.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(m_plan.children(itemOf(parent)).size());
}

int GanttTreeModel::columnCount(const QModelIndex&) const { return GanttCellCount; }

QModelIndex GanttTreeModel::indexOf(long item, int column) const
{
    // ItemPosition returns a negative value for an item the plan does not place, which gives an
    // invalid index.
    const int row = m_plan.ItemPosition(item);
    return row < 0 ? QModelIndex() : createIndex(row, column, quintptr(item));
}

QVariant GanttTreeModel::data(const QModelIndex& index, int role) const
{
    const long item = itemOf(index);
    if (!item)
        return {};
    // Display and edit read the same value, so an editor opens showing exactly what the cell
    // showed.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_plan.CellValue(item, index.column());
    if (role == Qt::TextAlignmentRole && index.column() != CellName)
        return int(Qt::AlignCenter);
    // Summaries are drawn in bold in every column.
    if (role == Qt::FontRole && m_plan.isSummary(item)) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

bool GanttTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const long item = itemOf(index);
    if (!item || role != Qt::EditRole)
        return false;
    // Each edit goes straight to the plan. Only the start, end and duration columns are reported
    // as edited, and that report becomes a "BarResize" event.
    m_plan.setCellValue(item, index.column(), value);
    if (index.column() >= CellStart && index.column() <= CellDuration)
        emit edited(item);
    return true;
}

// The name cell is always editable. Start, end and duration are editable only for non-summary
// rows, and the row, WBS and level cells never are.
Qt::ItemFlags GanttTreeModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    const long item = itemOf(index);
    // A WBS element's dates follow its activities.
    if (item && (index.column() == CellName || (index.column() <= CellDuration && !m_plan.isSummary(item))))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GanttTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections without a caption return an empty value, because value() is given an index past the
    // list's end.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.value(section);
    return QAbstractItemModel::headerData(section, orientation, role);
}

void GanttTreeModel::setCaptions(const QStringList& captions)
{
    m_captions = captions;
    // Every column is announced as changed, whatever the length of the new list.
    emit headerDataChanged(Qt::Horizontal, 0, GanttCellCount - 1);
}

// Makes attached views read every row again. RowsView's reset then reports any editor that was
// dropped.
void GanttTreeModel::reset()
{
    beginResetModel();
    endResetModel();
}

// ---- view -----------------------------------------------------------------------------------

GanttView::GanttView(QWidget* parent) : QWidget(parent)
{
    // The splitter fills the view, with no margins.
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    box->addWidget(m_split);
    m_rows = new GanttTreeModel(m_plan, this);
    m_tree = new RowsView(m_split);
    m_tree->setObjectName(QStringLiteral("GanttRows"));
    m_tree->setModel(m_rows);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sets the tree's edit triggers; typing opens an editor from the start.
    setAutoEdit(true);
    // Scrolling is per pixel, so the scroll bar's value is a pixel offset; the chart's rowTop
    // relies on this.
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setTreePosition(CellName);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setMinimumHeight(36); // the chart's two-level scale stands beside it
    m_tree->header()->setSectionsMovable(true);
    // "Rbr", "Oznaka" and "Level" come first.
    for (int i = 0; i < 3; ++i)
        m_tree->header()->moveSection(m_tree->header()->visualIndex(CellRow + i), i);
    // Widths are set by logical cell: name 250, start 90, end 90, duration 60, row 30, WBS 50,
    // level 50.
    setColumnWidths({250, 90, 90, 60, 30, 50, 50});
    setDefaultItemHeight(20);
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    // Makes this view's eventFilter see editor keys before the editor does, which the Enter, Esc
    // and Insert handling below depends on.
    static_cast<RowsView*>(m_tree)->watchEditorKeys(this);
    static_cast<RowsView*>(m_tree)->watchEditing([this](bool open) {
        raise(open ? QStringLiteral("EditOpen") : QStringLiteral("EditClose"), {});
    });

    // The chart reads the plan and the tree's geometry, so its rows line up with the tree's.
    m_chart = new GanttChartPane(m_plan, *m_tree, m_split);
    m_chart->setObjectName(QStringLiteral("GanttChart"));
    m_chart->installEventFilter(this);
    m_split->addWidget(m_tree);
    m_split->addWidget(m_chart);
    // Space gained when the view grows goes to the chart.
    m_split->setStretchFactor(1, 1);
    m_split->installEventFilter(this);
    // After the user drags the splitter, PaneWidth reads the actual sizes and resizes no longer
    // restore the set width.
    connect(m_split, &QSplitter::splitterMoved, this, [this] { m_pendingPaneWidth = -1; });
    setPaneWidth(0, 333);

    connect(m_rows, &GanttTreeModel::edited, this, &GanttView::cellEdited);
    // The chart's row positions subtract the tree's scroll value, so each scroll repaints the
    // chart.
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, m_chart, qOverload<>(&QWidget::update));
    // The plan keeps the expanded state of each row. The chart's row index is rebuilt because rows
    // under the toggled one appear or disappear.
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        m_plan.setExpandItem(m_rows->itemOf(i), true);
        m_chart->invalidateRows();
        m_chart->update();
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        m_plan.setExpandItem(m_rows->itemOf(i), false);
        m_chart->invalidateRows();
        m_chart->update();
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { syncSelectionToModel(); });
    // Ignored while refresh or syncSelectionFromModel moves the current row, so that the plan's
    // own focus is not overwritten.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (!m_syncing)
            m_plan.setFocusItem(m_rows->itemOf(i));
    });
    connect(m_chart, &GanttChartPane::barChanged, this, [this](long item) {
        raise(QStringLiteral("BarResize"), {qlonglong(item)});
    });
    connect(m_chart, &GanttChartPane::linkRequested, this, [this](long start, long end) {
        // The list holds start item, an empty text, end item, two empty texts, and a refuse flag
        // set from the plan's own check: 0 for allowed, 1 for refused.
        QVariantList p{qlonglong(start), QString(), qlonglong(end), QString(), QString(), m_plan.AllowLink(start, end) ? 0 : 1};
        // The event procedure may refuse the link; one that would break the plan never goes in.
        if (!tell(QStringLiteral("AllowLink"), p) || p.value(5).toInt() != 0 || !m_plan.AllowLink(start, end))
            return;
        const QString key = m_plan.AddLink(start, end);
        raise(QStringLiteral("AddLink"), {key});
    });
    connect(m_chart, &GanttChartPane::zoomRequested, this, [this](Zoom z) { setZoom(z); });
    connect(m_chart, &GanttChartPane::linkDoubleClicked, this, [this](const QString& key) {
        raise(QStringLiteral("DblClick"), {key});
    });
    connect(m_chart, &GanttChartPane::linkMenuRequested, this, [this](const QString& key) {
        raise(QStringLiteral("RClick"), {key});
    });
    // The chart opens three days before today.
    m_chart->setFirstVisibleDate(QDate::currentDate().addDays(-3));
}

// Any planChanged call that arrives while members are being destroyed is ignored.
GanttView::~GanttView() { m_closing = true; }

void GanttView::planChanged()
{
    // Not built yet, or going away: there is nothing to show it on.
    if (!m_chart || m_closing)
        return;
    // The change is only marked here. Inside BeginUpdate/EndUpdate it is shown when the outermost
    // EndUpdate runs.
    m_pendingRefresh = true;
    if (m_updates == 0)
        showChange();
}

// Lists each row in tree order as three values: handle, parent and expanded flag (1 or 0). Two
// shapes are equal only when the same rows sit under the same parents with the same open state;
// cell values are not part of it.
std::vector<long> GanttView::shape() const
{
    std::vector<long> rows;
    for (long h : m_plan.treeOrder()) {
        rows.push_back(h);
        rows.push_back(m_plan.ItemParent(h));
        rows.push_back(m_plan.ExpandItem(h) ? 1 : 0);
    }
    return rows;
}

void GanttView::showChange()
{
    if (editing()) {
        // Compares the current rows with those last read in by refresh.
        if (shape() == m_shownShape) {
            // The cells are read as they are painted: an open editor, and what is typed in
            // it, stays while values change around it.
            m_pendingRefresh = false;
            m_tree->viewport()->update();
            m_chart->invalidateRows();
            m_chart->update();
        } else {
            // Rows came or went under the editor: once the change that asked is over, the
            // edit ends and the rows are read again.
            QMetaObject::invokeMethod(this, [this] { if (m_pendingRefresh && !m_updates) refresh(); }, Qt::QueuedConnection);
        }
        return;
    }
    // With no editor open, the rows are read again at once.
    refresh();
}

QVariantList GanttView::raise(const QString& name, QVariantList params)
{
    // The procedure may change the list, so the list it leaves is returned. Whether the view
    // survived is not reported; callers that need to know use tell.
    tell(name, params);
    return params;
}

bool GanttView::tell(const QString& name, QVariantList& params)
{
    CallOut call(this);
    // The event procedure is called first, then the signal. If the view ends during the first
    // call, the signal is never sent.
    if (m_events && !call.survives([&] { m_events->ganttEvent(name, params); }))
        return false;
    return call.survives([&] { emit ganttEvent(name, params); });
}

void GanttView::BeginUpdate() { ++m_updates; }

void GanttView::EndUpdate()
{
    // Calls nest; only the outermost EndUpdate shows a change held back. An EndUpdate with no
    // matching begin does nothing.
    if (m_updates > 0 && --m_updates == 0 && m_pendingRefresh)
        showChange();
}

void GanttView::refresh()
{
    // An open editor is closed as the user would close it, keeping what was typed, so the plan
    // hears of it; the changes that brings are shown below.
    if (editing()) {
        // The commit can change the plan and call planChanged; the raised count makes that call
        // only mark the change, so refresh is not entered again from inside itself.
        ++m_updates;
        static_cast<RowsView*>(m_tree)->finishEdit();
        --m_updates;
    }
    // Cleared only after the commit, because what it changed is read in below anyway.
    m_pendingRefresh = false;
    // Taken after the commit, so showChange compares against the rows actually shown.
    m_shownShape = shape();
    // A model reset collapses every row and loses the scroll position; the position is restored
    // once the rows are open again.
    const int pos = scrollPos();
    m_rows->reset();
    m_syncing = true;
    // Reopens the rows the plan marks expanded. Leaves are skipped, since they have nothing to
    // open.
    for (long h : m_plan.treeOrder())
        if (m_plan.ExpandItem(h) && !m_plan.children(h).empty())
            m_tree->setExpanded(m_rows->indexOf(h), true);
    m_syncing = false;
    syncSelectionFromModel();
    setScrollPos(pos);
    m_chart->invalidateRows();
    m_chart->update();
}

int GanttView::PaneWidth(int pane) const
{
    // A width set and not dragged since is the width the pane has whenever it is laid out,
    // also before the chart is first shown.
    if (pane == 0 && m_pendingPaneWidth >= 0)
        return m_pendingPaneWidth;
    const QList<int> sizes = m_split->sizes();
    return pane >= 0 && pane < sizes.size() ? sizes[pane] : 0;
}

void GanttView::setPaneWidth(int pane, int width)
{
    if (pane != 0)
        return;
    // Gives the chart at least 200 pixels. On a splitter not yet shown (0 wide), width 333 sets
    // sizes to 333 and 200.
    const int total = std::max(m_split->width(), width + 200);
    m_split->setSizes({width, total - width});
    // Kept so each later resize of the splitter restores this width (see eventFilter).
    m_pendingPaneWidth = width;
}

void GanttView::setColumnCaptions(const QStringList& captions) { m_rows->setCaptions(captions); }

void GanttView::setColumnWidths(const QList<int>& widths)
{
    // Widths go by logical cell. Entries past the seventh are ignored, and cells not listed keep
    // their width.
    for (int i = 0; i < widths.size() && i < GanttCellCount; ++i)
        m_tree->header()->resizeSection(i, widths[i]);
}

void GanttView::setMonthNames(const QStringList& names) { m_chart->setMonthNames(names); }
void GanttView::setZoomCaptions(const QStringList& captions) { m_chart->setZoomCaptions(captions); }

void GanttView::setDefaultItemHeight(int height)
{
    // Sets the row height through the style sheet. The chart reads the height back from the first
    // row's rectangle.
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(height));
}

void GanttView::setZoom(Zoom zoom)
{
    // The chart also scrolls back to three days before today.
    m_chart->setZoom(zoom);
    // The new zoom is raised as its integer value.
    raise(QStringLiteral("OverviewZoom"), {int(zoom)});
}

GanttView::Zoom GanttView::zoom() const { return m_chart->zoom(); }
void GanttView::setFirstVisibleDate(const QDate& date) { m_chart->setFirstVisibleDate(date); }
QDate GanttView::firstVisibleDate() const { return m_chart->firstVisibleDate(); }

bool GanttView::Edit(int cell)
{
    const long item = m_plan.FocusItem();
    // With no focused row there is nothing to edit, and true says the view is still there.
    if (!item)
        return true;
    const QModelIndex i = m_rows->indexOf(item, cell);
    // Another row selected raises "SelectionChanged", whose procedure may end the view.
    if (!CallOut(this).survives([&] { m_tree->setCurrentIndex(i); }))
        return false;
    // The editor opens on the focused row's given cell.
    m_tree->edit(i);
    return true;
}

void GanttView::EditClose() { static_cast<RowsView*>(m_tree)->finishEdit(); }

void GanttView::setAutoEdit(bool on)
{
    m_autoEdit = on;
    // Typing starts an edit only while the chart edits automatically; F2 always does.
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | (on ? QAbstractItemView::AnyKeyPressed : QAbstractItemView::NoEditTriggers));
}

bool GanttView::editing() const { return static_cast<RowsView*>(m_tree)->editing(); }

int GanttView::focusedCell() const
{
    const QModelIndex at = m_tree->currentIndex();
    // Gives the logical cell of the current index, or the name cell when there is none.
    return at.isValid() ? at.column() : CellName;
}

bool GanttView::focusNextRow()
{
    const QModelIndex at = m_tree->currentIndex();
    const QModelIndex below = m_tree->indexBelow(at);
    // True when there is no row below (nothing moves) or when the view survived the move. The
    // column stays the same.
    return !below.isValid() || CallOut(this).survives([&] { m_tree->setCurrentIndex(below.siblingAtColumn(at.column())); });
}

void GanttView::EnsureVisibleItem(long item)
{
    // By the first shown column, so the rows do not scroll sideways.
    const QModelIndex i = m_rows->indexOf(item, m_tree->header()->logicalIndex(0));
    if (i.isValid()) {
        m_tree->scrollTo(i);
        m_chart->update();
    }
}

int GanttView::scrollPos() const { return m_tree->verticalScrollBar()->value(); }
void GanttView::setScrollPos(int pos) { m_tree->verticalScrollBar()->setValue(pos); }

void GanttView::syncSelectionToModel()
{
    if (m_syncing)
        return;
    // Collects the tree's selected rows, one index per row.
    std::vector<long> now;
    for (const QModelIndex& i : m_tree->selectionModel()->selectedRows())
        now.push_back(m_rows->itemOf(i));
    // Rows stay in the order they were chosen; new ones follow.
    for (long h : std::vector<long>(m_plan.selection()))
        if (std::find(now.begin(), now.end(), h) == now.end())
            m_plan.SelectItem(h, false);
    // Rows already selected keep their place in the order of choosing; new rows are added at the
    // end.
    for (long h : now)
        if (!m_plan.isSelected(h))
            m_plan.SelectItem(h);
    // The plan's focus follows the tree's current row on every selection change.
    m_plan.setFocusItem(m_rows->itemOf(m_tree->currentIndex()));
    m_chart->update();
    // Raised after the plan has been brought up to date, so the event procedure reads the new
    // selection.
    raise(QStringLiteral("SelectionChanged"), {});
}

void GanttView::syncSelectionFromModel()
{
    // Stops the selectionChanged and currentChanged handlers from writing back into the plan while
    // it is being read.
    m_syncing = true;
    QItemSelection sel;
    for (long h : m_plan.selection()) {
        const QModelIndex i = m_rows->indexOf(h);
        // Each row is selected from its first cell to its last.
        sel.select(i, i.siblingAtColumn(GanttCellCount - 1));
    }
    m_tree->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    if (const long f = m_plan.FocusItem()) {
        // The focus follows the plan down to its row, never sideways: the name cell may lie
        // past the list's right edge, and the rows' first columns would scroll out of view.
        QScrollBar* across = m_tree->horizontalScrollBar();
        const int kept = across->value();
        // NoUpdate moves the current row without changing the selection just made.
        m_tree->selectionModel()->setCurrentIndex(m_rows->indexOf(f), QItemSelectionModel::NoUpdate);
        across->setValue(kept);
    }
    m_syncing = false;
}

void GanttView::cellEdited(long item) { raise(QStringLiteral("BarResize"), {qlonglong(item)}); }

bool GanttView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_split && event->type() == QEvent::Resize && m_pendingPaneWidth >= 0)
        m_split->setSizes({m_pendingPaneWidth, std::max(1, m_split->width() - m_pendingPaneWidth - m_split->handleWidth())});
    // Editor keys go to the event procedure only when one is attached.
    if (m_events && event->type() == QEvent::KeyPress && watched == static_cast<RowsView*>(m_tree)->cellEditor()) {
        // In a cell editor Enter is the event procedure's; Esc ends the edit first.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is swallowed and raised as key 13; the editor never sees it.
            raise(QStringLiteral("KeyPress"), {13});
            return true; // taken, whether or not the view is still there
        }
        // Queued and not swallowed: the editor first ends the edit as Esc normally does, then key
        // 27 is raised.
        if (key == Qt::Key_Escape)
            QMetaObject::invokeMethod(this, [this] { raise(QStringLiteral("KeyPress"), {27}); }, Qt::QueuedConnection);
    }
    // Insert is handled in an editor even when no event procedure is attached.
    if (event->type() == QEvent::KeyPress && watched == static_cast<RowsView*>(m_tree)->cellEditor()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
        // Insert adds an activity whatever is being edited: the name typed so far is kept for
        // its own row first, never carried over to the new one.
        static_cast<RowsView*>(m_tree)->finishEdit();
        // Raised as key 45 together with the Shift, Ctrl and Alt state.
        raise(QStringLiteral("KeyDown"), {45, shiftState(static_cast<QKeyEvent*>(event)->modifiers())});
        return true;
    }
    // Swallowing the double-click keeps Qt from opening an editor on it. The empty key says the
    // click was not on a link.
    if (m_events && watched == m_tree->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        raise(QStringLiteral("DblClick"), {QString()});
        return true;
    }
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Enter, Tab, Esc and the arrows go to the event procedure only with no modifiers other
        // than keypad and no open editor.
        if (m_events && !editing() && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            switch (k->key()) {
            case Qt::Key_Return: case Qt::Key_Enter:
                raise(QStringLiteral("KeyPress"), {13});
                return true;
            case Qt::Key_Tab:
                raise(QStringLiteral("KeyPress"), {9});
                return true;
            case Qt::Key_Escape:
                // Esc is not swallowed when the view survives, so the tree still handles it after
                // the event.
                if (!tell(QStringLiteral("KeyPress"), {27}))
                    return true; // the list went with the view
                break;
            case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down: {
                // After the rows have moved: the editor opens on the cell the arrow reached.
                const int code = 37 + (k->key() == Qt::Key_Up ? 1 : k->key() == Qt::Key_Right ? 2 : k->key() == Qt::Key_Down ? 3 : 0);
                // Queued, so that the tree has moved its current cell before the event runs.
                QMetaObject::invokeMethod(this, [this, code] { raise(QStringLiteral("KeyPress"), {code}); }, Qt::QueuedConnection);
                break;
            }
            default: break;
            }
        }
        // Undo and Redo keys go to the plan only when no cell is being edited.
        if (k->matches(QKeySequence::Undo) && !editing()) {
            m_plan.Undo();
            return true;
        }
        if (k->matches(QKeySequence::Redo) && !editing()) {
            m_plan.Redo();
            return true;
        }
        if (k->key() == Qt::Key_Insert) {
            // Does nothing when no editor is open.
            static_cast<RowsView*>(m_tree)->finishEdit();
            raise(QStringLiteral("KeyDown"), {45, shiftState(k->modifiers())});
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            // Delete while a cell is edited belongs to the editor.
            if (editing())
                return false;
            // Raised as key 46 together with the Shift, Ctrl and Alt state.
            raise(QStringLiteral("KeyDown"), {46, shiftState(k->modifiers())});
            return true;
        }
    }
    if ((watched == m_tree->viewport() || watched == m_chart)
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto* m = static_cast<QMouseEvent*>(event);
        // Left is 1 and right is 2; any other button is reported as 4.
        const int button = m->button() == Qt::LeftButton ? 1 : m->button() == Qt::RightButton ? 2 : 4;
        // A press raises "MouseDown"; only a left-button release raises "Click". The event still
        // reaches its widget unless the view has gone.
        if (event->type() == QEvent::MouseButtonPress ? !tell(QStringLiteral("MouseDown"), {button, shiftState(m->modifiers())})
                                                      : m->button() == Qt::LeftButton && !tell(QStringLiteral("Click")))
            return true; // the rows or the chart went with the view
    }
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Clicking a row shows its bar: its start three days after the chart's first date.
        const auto* m = static_cast<QMouseEvent*>(event);
        const long item = m_rows->itemOf(m_tree->indexAt(m->position().toPoint()));
        // Only rows whose bar has a valid start scroll the chart.
        if (const QDate start = m_plan.bar(item).start; start.isValid())
            m_chart->setFirstVisibleDate(start.addDays(-3));
    }
    // Everything not swallowed above continues to its target.
    return QWidget::eventFilter(watched, event);
}

// ---- chart ----------------------------------------------------------------------------------

GanttChartPane::GanttChartPane(GanttModel& plan, QTreeView& rows, QWidget* parent) : QWidget(parent), m_plan(plan), m_rows(rows)
{
    setMouseTracking(true);
    setMinimumWidth(100);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The zoom: day, week, month.
    for (auto [zoom, text] : {std::pair{GanttView::Zoom::Day, "Dan"}, {GanttView::Zoom::Week, "Tjedan"}, {GanttView::Zoom::Month, "Mjesec"}}) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(text));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setChecked(zoom == m_zoom);
        // The object names join "Zoom" with each button's first caption.
        b->setObjectName(QStringLiteral("Zoom") + QString::fromUtf8(text));
        connect(b, &QToolButton::clicked, this, [this, zoom] { emit zoomRequested(zoom); });
        m_zoomButtons.push_back(b);
    }
    m_hscroll = new QScrollBar(Qt::Horizontal, this);
    // The scroll value is a day count from 2000-01-01, running 3650 days either side of that date.
    m_hscroll->setRange(-3650, 3650);
    connect(m_hscroll, &QScrollBar::valueChanged, this, [this](int v) {
        // The first visible date follows the scroll bar's value.
        m_first = QDate(2000, 1, 1).addDays(v);
        update();
    });
    // Keeps Qt from turning a right click into a context-menu event; right presses reach
    // mousePressEvent, which asks for a link's menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Month names start from the Croatian standalone forms; setMonthNames replaces them.
    const QLocale hr(QLocale::Croatian);
    for (int m = 1; m <= 12; ++m)
        m_months << hr.standaloneMonthName(m);
}

double GanttChartPane::dayWidth() const
{
    switch (m_zoom) {
    // A day is 20 pixels wide in day zoom, 40/7 (about 5.7) in week zoom and 2 in month zoom.
    case GanttView::Zoom::Day: return 20;
    case GanttView::Zoom::Week: return 40.0 / 7;
    default: return 60.0 / 30;
    }
}

void GanttChartPane::setZoomCaptions(const QStringList& captions)
{
    // Only as many buttons as there are captions are renamed.
    for (size_t i = 0; i < m_zoomButtons.size() && int(i) < captions.size(); ++i)
        m_zoomButtons[i]->setText(captions[int(i)]);
    // Lays the buttons out again for their new widths. resizeEvent does not read its argument, so
    // null is accepted.
    resizeEvent(nullptr);
}

void GanttChartPane::setZoom(GanttView::Zoom zoom)
{
    m_zoom = zoom;
    for (size_t i = 0; i < m_zoomButtons.size(); ++i)
        m_zoomButtons[i]->setChecked(int(i) == int(zoom));
    setFirstVisibleDate(QDate::currentDate().addDays(-3));
}

void GanttChartPane::setFirstVisibleDate(const QDate& date)
{
    if (!date.isValid())
        return;
    m_first = date;
    // Blocks the scroll bar's signal, so the valueChanged handler does not set the first date
    // again.
    const QSignalBlocker b(m_hscroll);
    m_hscroll->setValue(int(QDate(2000, 1, 1).daysTo(date)));
    update();
}

// Example: in week zoom, a date 10 days after the first is 57 pixels in (57.14 rounded).
int GanttChartPane::xOf(const QDate& date) const { return int(std::lround(double(m_first.daysTo(date)) * dayWidth())); }

// Floors, so a pixel left of 0 gives a date before the first one.
QDate GanttChartPane::dateAt(int x) const { return m_first.addDays(qint64(std::floor(x / dayWidth()))); }

int GanttChartPane::headerHeight() const { return m_rows.header()->height(); }

int GanttChartPane::rowHeight() const
{
    const QRect first = m_rows.visualRect(m_rows.model()->index(0, 0));
    // Without a shown first row, 20 pixels are assumed.
    return first.height() > 0 ? first.height() : 20;
}

// Rebuilds the cached row numbers and pitch. It is called at the start of each paint and of each
// mouse press, and by barRect when the cache is empty.
void GanttChartPane::indexRows() const
{
    // Rows are all of one height, so a row's place follows from its place in the shown order.
    m_rowIndex.clear();
    int n = 0;
    // Counts only rows whose ancestors are all expanded, in tree order.
    for (long h : m_plan.treeOrder(true))
        m_rowIndex.emplace(h, n++);
    m_rowPitch = rowHeight();
}

int GanttChartPane::rowTop(long item) const
{
    const auto it = m_rowIndex.find(item);
    if (it == m_rowIndex.end())
        return kNoRow;
    // Adds the tree's header height and subtracts its pixel scroll. Example: row 3, pitch 20,
    // header 36, scroll 10 gives a top at 86.
    return headerHeight() + it->second * m_rowPitch - m_rows.verticalScrollBar()->value();
}

long GanttChartPane::itemAt(int y) const
{
    auto* rows = static_cast<GanttTreeModel*>(m_rows.model());
    // Moves the chart's y into the tree viewport by removing the header height. x = 1 lies in the
    // first column.
    return rows->itemOf(m_rows.indexAt(QPoint(1, y - headerHeight())));
}

QRect GanttChartPane::barRect(long item) const
{
    if (m_rowIndex.empty())
        indexRows();
    // During a move or resize, the dragged item is drawn from the drag's own dates; the plan's bar
    // changes only when the button is released.
    const GanttBar& b = (m_drag != Drag::None && m_drag != Drag::Link && item == m_dragItem) ? m_dragBar : m_plan.bar(item);
    const int top = rowTop(item);
    if (top == kNoRow || !b.start.isValid() || !b.end.isValid())
        return {};
    // Summary bars are 8 pixels high, other bars 14; both are centred in the row.
    const int h = m_plan.isSummary(item) ? 8 : 14;
    const int y = top + (rowHeight() - h) / 2;
    const int x1 = xOf(b.start);
    // At least 3 pixels wide, so a bar of no days still shows.
    return QRect(x1, y, std::max(xOf(b.end) - x1, 3), h);
}

QPolygon GanttChartPane::linkPath(const GanttLink& l) const
{
    const QRect from = barRect(l.start), to = barRect(l.end);
    if (from.isNull() || to.isNull())
        return {};
    // The link starts at the predecessor's left or right edge and ends at the successor's, at each
    // bar's middle height.
    const QPoint a(l.startPos == 0 ? from.left() : from.right(), from.center().y());
    const QPoint b(l.endPos == 0 ? to.left() : to.right(), to.center().y());
    // Each end leaves or enters its bar 6 pixels outward, then the path turns at half height
    // between the two rows. A finish-to-start link runs right from the first bar and comes in from
    // the left of the second.
    const int outA = l.startPos == 0 ? a.x() - 6 : a.x() + 6;
    const int inB = l.endPos == 0 ? b.x() - 6 : b.x() + 6;
    QPolygon p;
    p << a << QPoint(outA, a.y());
    const int midY = (a.y() + b.y()) / 2;
    p << QPoint(outA, midY) << QPoint(inB, midY) << QPoint(inB, b.y()) << b;
    return p;
}

QString GanttChartPane::linkAt(const QPoint& pt) const
{
    // Called from mouse events, so the row positions are made current first.
    indexRows();
    for (const GanttLink& l : m_plan.links()) {
        const QPolygon p = linkPath(l);
        // Each segment's box, widened by kLinkHit on every side, is tested. The first link in link
        // order that is hit wins.
        for (int i = 0; i + 1 < p.size(); ++i) {
            const QRect seg = QRect(p[i], p[i + 1]).normalized().adjusted(-kLinkHit, -kLinkHit, kLinkHit, kLinkHit);
            if (seg.contains(pt))
                return l.key;
        }
    }
    return {};
}

namespace {

// A month's scale label, longest form first.
QStringList monthLabels(const QString& name, const QDate& d)
{
    const QString year = QString::number(d.year());
    // Example for March 2024 named "March": "March 2024", "Mar 24", "Mar", then "3".
    return {name + QLatin1Char(' ') + year, name.left(3) + QLatin1Char(' ') + year.right(2), name.left(3),
            QString::number(d.month())};
}

// The first form that fits `room` pixels; none when none does.
QString fittingLabel(const QFontMetrics& metrics, int room, const QStringList& forms)
{
    // Empty forms are skipped; an empty result means no form fits.
    for (const QString& f : forms)
        if (!f.isEmpty() && metrics.horizontalAdvance(f) <= room)
            return f;
    return {};
}

} // namespace

void GanttChartPane::paintEvent(QPaintEvent*)
{
    indexRows();
    QPainter p(this);
    const int head = headerHeight();
    const int bottom = m_hscroll->geometry().top();
    const double dw = dayWidth();
    // The last date that is even partly on screen.
    const QDate last = dateAt(width());

    // Non-working days and the scale.
    p.fillRect(QRect(0, 0, width(), head), palette().button());
    const int half = head / 2;
    for (QDate d = m_first; d <= last; d = d.addDays(1)) {
        const int x = xOf(d);
        // Non-working days are shaded only when a day is at least two pixels wide.
        if (m_plan.IsNonworkingDate(d) && dw >= 2)
            p.fillRect(QRectF(x, head, dw, bottom - head), QColor(0xEE, 0xEE, 0xEE));
        // The first date on screen also counts as a month start, so a month already in progress
        // still gets its label.
        const bool monthStart = d.day() == 1 || d == m_first;
        // The lower scale has a tick every day in day zoom, every Monday in week zoom and every
        // first of the month in month zoom.
        const bool tick = m_zoom == GanttView::Zoom::Day   ? true
                          : m_zoom == GanttView::Zoom::Week ? d.dayOfWeek() == 1
                                                            : d.day() == 1;
        if (monthStart) {
            p.setPen(palette().color(QPalette::Mid));
            // A month that starts within a week ends its line above the weeks' numbers.
            p.drawLine(x, 0, x, tick ? head : half);
            // The month's label has the room up to the next month, and the first and the last
            // month on screen only their days still shown: a shorter form where the whole does
            // not fit, none where no form does, never one over the next or cut at the edge.
            const int room = std::min(xOf(QDate(d.year(), d.month(), 1).addMonths(1)), width()) - x - 6;
            const QString label = fittingLabel(p.fontMetrics(), room, monthLabels(m_months.value(d.month() - 1), d));
            p.setPen(palette().color(QPalette::ButtonText));
            if (!label.isEmpty())
                p.drawText(QRect(x + 3, 0, room, half), Qt::AlignVCenter | Qt::AlignLeft, label);
        }
        if (tick) {
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(x, half, x, head);
            // The next tick gives the room for this tick's label.
            const QDate next = m_zoom == GanttView::Zoom::Day    ? d.addDays(1)
                               : m_zoom == GanttView::Zoom::Week ? d.addDays(7)
                                                                 : QDate(d.year(), d.month(), 1).addMonths(1);
            const int room = std::min(xOf(next), width()) - x;
            const QString label = fittingLabel(p.fontMetrics(), room - 2,
                                               {m_zoom == GanttView::Zoom::Day    ? QString::number(d.day())
                                                : m_zoom == GanttView::Zoom::Week ? QString::number(d.weekNumber())
                                                                                  : QString::number(d.month())});
            p.setPen(palette().color(QPalette::ButtonText));
            if (!label.isEmpty())
                p.drawText(QRect(x, half, room, head - half), Qt::AlignCenter, label);
        }
    }
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, half, width(), half);
    p.drawLine(0, head - 1, width(), head - 1);

    // From here on, drawing stays between the scale and the scroll bar.
    p.setClipRect(0, head, width(), bottom - head);
    const int today = xOf(QDate::currentDate());
    // Today's column is shaded at least two pixels wide.
    p.fillRect(QRect(today, head, int(std::max(dw, 2.0)), bottom - head), QColor(0xF5, 0xF5, 0xF5));

    // Rows on screen, their bars.
    auto* rows = static_cast<GanttTreeModel*>(m_rows.model());
    p.setRenderHint(QPainter::Antialiasing, true);
    // Walks the tree's rows from its top visible one downward, stopping once a row starts below
    // the chart's bottom.
    for (QModelIndex i = m_rows.indexAt(QPoint(1, 1)); i.isValid(); i = m_rows.indexBelow(i)) {
        const long item = rows->itemOf(i);
        const int top = rowTop(item);
        if (top > bottom)
            break;
        if (m_plan.isSelected(item))
            p.fillRect(QRect(0, top, width(), rowHeight()), QColor(0xF5, 0xF5, 0xF5).darker(104));
        const QRect r = barRect(item);
        // Rows without both dates have no bar.
        if (r.isNull())
            continue;
        if (m_plan.isSummary(item)) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 40, 40));
            p.drawRect(r);
            // The two small triangles under the ends mark a summary bar.
            p.drawPolygon(QPolygon({r.bottomLeft(), r.bottomLeft() + QPoint(5, 0), r.bottomLeft() + QPoint(0, 5)}));
            p.drawPolygon(QPolygon({r.bottomRight(), r.bottomRight() - QPoint(5, 0), r.bottomRight() + QPoint(0, 5)}));
        } else {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, QColor(0x9C, 0xC3, 0xF0));
            g.setColorAt(1, QColor(0x3A, 0x78, 0xC8));
            p.setPen(QColor(0x2A, 0x5A, 0x9A));
            p.setBrush(g);
            p.drawRoundedRect(r, 2, 2);
        }
    }
    p.setBrush(Qt::NoBrush);
    for (const GanttLink& l : m_plan.links()) {
        const int y1 = rowTop(l.start), y2 = rowTop(l.end);
        // Skips links with an end under a collapsed row, and links whose rows are both above the
        // scale or both below the bottom.
        if (y1 == kNoRow || y2 == kNoRow || std::max(y1, y2) < head - m_rowPitch || std::min(y1, y2) > bottom)
            continue;
        const QPolygon path = linkPath(l);
        if (path.size() < 2)
            continue;
        p.setPen(QPen(linkColour, 1));
        p.drawPolyline(path);
        const QPoint tip = path.last();
        // The arrowhead points along the last segment: coming from the left (dir = -1), it points
        // right.
        const int dir = path[path.size() - 2].x() < tip.x() ? -1 : 1;
        p.setBrush(linkColour);
        p.drawPolygon(QPolygon({tip, tip + QPoint(dir * 5, -3), tip + QPoint(dir * 5, 3)}));
        p.setBrush(Qt::NoBrush);
    }
    p.setPen(QPen(todayColour, 2));
    p.drawLine(today, head, today, bottom);
    // While a link is being drawn, a dashed line runs from the press to the pointer.
    if (m_drag == Drag::Link) {
        p.setPen(QPen(linkColour, 1, Qt::DashLine));
        p.drawLine(m_pressAt, m_mouseAt);
    }
}

void GanttChartPane::resizeEvent(QResizeEvent*)
{
    // The button row is as tall as the scroll bar, and at least 20 pixels.
    const int h = std::max(m_hscroll->sizeHint().height(), 20);
    int x = 0;
    for (QToolButton* b : m_zoomButtons) {
        const int w = b->sizeHint().width();
        b->setGeometry(x, height() - h, w, h);
        x += w;
    }
    // The scroll bar takes the rest of the bottom row, and at least 20 pixels.
    m_hscroll->setGeometry(x, height() - h, std::max(width() - x, 20), h);
}

void GanttChartPane::mousePressEvent(QMouseEvent* e)
{
    indexRows();
    const QPoint at = e->position().toPoint();
    // A right press only asks for the menu of the link under it, if there is one.
    if (e->button() == Qt::RightButton) {
        if (const QString key = linkAt(at); !key.isEmpty())
            emit linkMenuRequested(key);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const long item = itemAt(at.y());
    const QRect r = barRect(item);
    m_drag = Drag::None;
    // A left press starts a drag only on a bar, widened by kEdge on both sides so its ends can be
    // grabbed.
    if (!item || !r.adjusted(-kEdge, 0, kEdge, 0).contains(at))
        return;
    m_dragItem = item;
    m_dragBar = m_plan.bar(item);
    m_pressAt = m_mouseAt = at;
    if (m_plan.isSummary(item))
        m_drag = Drag::None; // a WBS element follows its activities
    else
        m_drag = std::abs(at.x() - r.right()) <= kEdge ? Drag::Resize : Drag::Move;
}

void GanttChartPane::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    m_mouseAt = at;
    if (m_drag == Drag::None) {
        const long item = itemAt(at.y());
        const QRect r = barRect(item);
        // The resize cursor shows only near a non-summary bar's right edge, within the bar's
        // height.
        setCursor(item && !m_plan.isSummary(item) && std::abs(at.x() - r.right()) <= kEdge && r.contains(QPoint(r.left(), at.y()))
                      ? Qt::SizeHorCursor
                      : Qt::ArrowCursor);
        return;
    }
    // Leaving the row turns a move into drawing a link.
    if (m_drag == Drag::Move && itemAt(at.y()) != m_dragItem)
        m_drag = Drag::Link;
    // Rounds the pointer's travel to whole days. In day zoom, 30 pixels is 1.5 days, which rounds
    // to 2.
    const qint64 days = qint64(std::lround((at.x() - m_pressAt.x()) / dayWidth()));
    const GanttBar& b = m_plan.bar(m_dragItem);
    if (m_drag == Drag::Move) {
        m_dragBar.start = b.start.addDays(days);
        // A move keeps the working-day duration, so the end can shift by a different number of
        // days than the start.
        m_dragBar.end = m_plan.endForDuration(m_dragBar.start, m_plan.duration(m_dragItem));
    } else if (m_drag == Drag::Resize) {
        // A resize moves only the end, and never before the start.
        m_dragBar.end = std::max(b.end.addDays(days), b.start);
    }
    update();
}

void GanttChartPane::mouseReleaseEvent(QMouseEvent* e)
{
    const Drag drag = m_drag;
    // Cleared before anything is emitted, so any event raised during release sees no drag in
    // progress.
    m_drag = Drag::None;
    const long item = m_dragItem;
    if (drag == Drag::Link) {
        const long target = itemAt(e->position().toPoint().y());
        // A link is asked for only when released on another row; a release on no row or on the
        // same row does nothing.
        if (target && target != item && !CallOut(this).survives([&] { emit linkRequested(item, target); }))
            return;
    } else if ((drag == Drag::Move || drag == Drag::Resize) && m_dragBar.start.isValid()) {
        const GanttBar& b = m_plan.bar(item);
        if (m_dragBar.start != b.start || m_dragBar.end != b.end) {
            // The new dates form one undo step, which the plan changes only when they differ from
            // its own.
            m_plan.beginChange();
            m_plan.setBarDates(item, m_dragBar.start, m_dragBar.end);
            m_plan.endChange();
            if (!CallOut(this).survives([&] { emit barChanged(item); }))
                return;
        }
    }
    update();
}

void GanttChartPane::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double-click away from any link emits an empty key.
    emit linkDoubleClicked(linkAt(e->position().toPoint())); // empty beside a link
}

void GanttChartPane::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // With Ctrl, wheel down steps one zoom up and wheel up one zoom down, held between 0 and
        // 2.
        const int next = std::clamp(int(m_zoom) + (e->angleDelta().y() < 0 ? 1 : -1), 0, 2);
        if (next != int(m_zoom))
            emit zoomRequested(GanttView::Zoom(next));
        return;
    }
    if (e->modifiers() & Qt::ShiftModifier) {
        // With Shift, the chart scrolls by days: one 120-unit notch is 15 days, and turning down
        // moves later.
        m_hscroll->setValue(m_hscroll->value() - e->angleDelta().y() / 8);
        return;
    }
    // Plain wheel turns go to the tree, and the chart follows through the vertical scroll
    // connection.
    QApplication::sendEvent(m_rows.viewport(), e);
}


} // namespace controls
