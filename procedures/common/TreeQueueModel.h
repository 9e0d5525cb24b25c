#pragma once
#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <vector>

#include "procedures/common/TreeLists.h"

namespace VelmoraDll {

// Where a tree whose rows' icons are not numbered takes them from.
class TreeIcons {
public:
    virtual ~TreeIcons() = default;
    virtual QIcon icon(const TreeRow& row, int position) const = 0;
};

// Shows a tree queue in a tree view: a row's parent is the nearest row above it one level up,
// which the depth-first walk guarantees. The first column is NAZIV.
class TreeQueueModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { LevelRole = Qt::UserRole + 1, IconRole, IdRole, ParentIdRole, PositionRole };

    explicit TreeQueueModel(QObject* parent = nullptr);

    // The deepest level a tree shows: Qt lays a tree out level by level on the stack, and a
    // chain thousands deep (written by another program) would overflow it. Rows below it are
    // shown at this level, under the row above them there.
    static constexpr int kShownDepth = 256;
    // The sentence said the first time a tree shows rows below kShownDepth.
    static QString depthBoundText();

    // Takes a copy of the queue as it stands now.
    void setQueue(const TreeQueue& queue);
    // How many rows of the queue lie deeper than kShownDepth.
    int rowsBelowShownDepth() const { return m_belowShownDepth; }
    // True once, for the first queue of this model with rows below kShownDepth.
    bool takeDepthNotice();
    const TreeQueue& queue() const { return m_rows; }
    // The queue position (0-based) of an index, -1 for the root.
    int position(const QModelIndex& index) const;
    QModelIndex indexOfPosition(int position) const;
    // Shows a new text for one row in place, keeping the view's selection.
    void setRowText(int position, const QString& text);
    // The icons rows show in place of the numbered ones (none: the numbered ones); `icons`
    // outlives the model or is unset first. Every row's icon is shown again.
    void setIconSource(const TreeIcons* icons);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The tree's icon list: a row shows entry ICON (from 1); none beyond the list.
    void setIcons(QList<QIcon> icons);

private:
    void iconsChanged();
    const TreeIcons* m_iconSource = nullptr;
    QList<QIcon> m_icons;
    TreeQueue m_rows;
    std::vector<int> m_parent;                 // per position: parent position, -1 for roots
    std::vector<int> m_rowInParent;            // per position: row among its siblings
    std::vector<std::vector<int>> m_children;  // per position + 1 (0: the roots)
    int m_belowShownDepth = 0;
    bool m_depthTold = false;
};

// Says the depth bound once per model, after the event that filled the tree `view` (a box
// inside a fill would run events under it), in the user's language.
void tellDepthBound(TreeQueueModel& model, QObject* view);

} // namespace VelmoraDll
