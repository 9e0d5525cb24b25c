/*
 * Presents a depth-first tree queue, whose rows carry only a level, as a nested Qt item model.
 * setQueue turns the levels into parent links once per queue: each row's parent position, its row
 * among its siblings and every parent's child list, top-level rows in slot 0 and any other
 * parent's children at its position plus one. Each index carries the row's queue position as its
 * internal id, so index, parent, rowCount and data are table lookups. Levels deeper than
 * kShownDepth are shown at that depth and counted, and tellDepthBound reports them once per model.
 */
#include "procedures/common/TreeQueueModel.h"

#include <QTimer>

#include "procedures/common/VelmoraDll.h"
#include "runtime/Dialogs.h"
#include "services/Quilvo.h"

namespace VelmoraDll {

// The top-level slot exists from the start, so an empty model answers 0 for the root's rowCount.
TreeQueueModel::TreeQueueModel(QObject* parent) : QAbstractItemModel(parent) { m_children.resize(1); }

void TreeQueueModel::setQueue(const TreeQueue& queue)
{
    beginResetModel();
    m_rows = queue;
    const int n = static_cast<int>(m_rows.size());
    m_parent.assign(static_cast<size_t>(n), -1);
    m_rowInParent.assign(static_cast<size_t>(n), 0);
    m_children.assign(static_cast<size_t>(n) + 1, {});
    m_belowShownDepth = 0;
    std::vector<int> lastAtLevel; // lastAtLevel[l] = latest position seen at level l + 1
    for (int i = 0; i < n; ++i) {
        // Levels below 1 count as 1; deeper ones are counted, then shown at kShownDepth.
        const int stored = std::max(1, m_rows[static_cast<size_t>(i)].LEVEL);
        if (stored > kShownDepth)
            ++m_belowShownDepth;
        const int level = std::min(stored, kShownDepth);
        // A level that jumps (a queue built by hand) hangs under the deepest row above it.
        const int parentLevel = std::min(level - 1, static_cast<int>(lastAtLevel.size()));
        const int parent = parentLevel == 0 ? -1 : lastAtLevel[static_cast<size_t>(parentLevel - 1)];
        m_parent[static_cast<size_t>(i)] = parent;
        auto& siblings = m_children[static_cast<size_t>(parent + 1)];
        m_rowInParent[static_cast<size_t>(i)] = static_cast<int>(siblings.size());
        siblings.push_back(i);
        // Truncating forgets deeper levels, so a later row never hangs under a row of a finished
        // subtree.
        lastAtLevel.resize(static_cast<size_t>(parentLevel + 1));
        lastAtLevel[static_cast<size_t>(parentLevel)] = i;
    }
    endResetModel();
}

QString TreeQueueModel::depthBoundText()
{
    static_assert(kShownDepth == 256, "the sentence names the depth");
    return QStringLiteral("Stablo ima više od 256 razina: dublje razine prikazane su na 256. razini.");
}

bool TreeQueueModel::takeDepthNotice()
{
    // Told at most once per model: m_depthTold is never cleared here, not even by setQueue.
    if (m_belowShownDepth == 0 || m_depthTold)
        return false;
    m_depthTold = true;
    return true;
}

int TreeQueueModel::position(const QModelIndex& index) const
{
    // The invalid index stands for the root, position -1, whose children sit in slot 0.
    return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex TreeQueueModel::indexOfPosition(int pos) const
{
    if (pos < 0 || pos >= static_cast<int>(m_rows.size()))
        return {};
    // Out-of-range positions, including -1 as a top-level row's parent, give the invalid root
    // index.
    return createIndex(m_rowInParent[static_cast<size_t>(pos)], 0, static_cast<quintptr>(pos));
}

QModelIndex TreeQueueModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const int p = position(parent);
    const auto& siblings = m_children[static_cast<size_t>(p + 1)];
    if (row >= static_cast<int>(siblings.size()))
        return {};
    return createIndex(row, 0, static_cast<quintptr>(siblings[static_cast<size_t>(row)]));
}

QModelIndex TreeQueueModel::parent(const QModelIndex& child) const
{
    const int p = position(child);
    return p < 0 ? QModelIndex() : indexOfPosition(m_parent[static_cast<size_t>(p)]);
}

int TreeQueueModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(m_children[static_cast<size_t>(position(parent) + 1)].size());
}

int TreeQueueModel::columnCount(const QModelIndex&) const { return 1; }

void TreeQueueModel::setRowText(int position, const QString& text)
{
    // Out-of-range positions and unchanged text emit nothing.
    if (position < 0 || size_t(position) >= m_rows.size() || m_rows[size_t(position)].NAZIV == text)
        return;
    m_rows[size_t(position)].NAZIV = text;
    const QModelIndex at = indexOfPosition(position);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

QVariant TreeQueueModel::data(const QModelIndex& index, int role) const
{
    const int p = position(index);
    if (p < 0)
        return {};
    const TreeRow& r = m_rows[static_cast<size_t>(p)];
    switch (role) {
    case Qt::DisplayRole:
        return r.NAZIV;
    // An icon source, when set, decides every row's picture; otherwise ICON is a 1-based index
    // into m_icons, and 0 or out of range gives none.
    case Qt::DecorationRole: {
        // A picture that is missing is no decoration: the view would give it a square of no
        // size and squeeze the row below its text.
        const QIcon icon = m_iconSource                                ? m_iconSource->icon(r, p)
                           : r.ICON >= 1 && r.ICON <= m_icons.size() ? m_icons[r.ICON - 1]
                                                                       : QIcon();
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case LevelRole:
        return r.LEVEL;
    case IconRole:
        return r.ICON;
    case IdRole:
        return r.ID;
    case ParentIdRole:
        return r.RODITELJ;
    case PositionRole:
        return p;
    default:
        return {};
    }
}

void TreeQueueModel::setIcons(QList<QIcon> icons)
{
    m_icons = std::move(icons);
    iconsChanged();
}

void TreeQueueModel::setIconSource(const TreeIcons* icons)
{
    m_iconSource = icons;
    iconsChanged();
}

void TreeQueueModel::iconsChanged()
{
    // The change is signalled from the first to the last top-level row.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void tellDepthBound(TreeQueueModel& model, QObject* view)
{
    if (!model.takeDepthNotice())
        return;
    // Deferred to the event loop with the view as context: the box opens after the caller returns,
    // and not at all if the view is destroyed first.
    QTimer::singleShot(0, view, [] {
        vrt::message(translator().QVSTR(TreeQueueModel::depthBoundText()), {}, vrt::Icon::Information);
    });
}

} // namespace VelmoraDll
