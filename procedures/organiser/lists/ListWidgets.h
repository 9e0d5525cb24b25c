#pragma once
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

#include "procedures/organiser/lists/OrganiserLists.h"
#include "runtime/BrowseLocatorView.h"

class QAbstractItemView;
class QMimeData;

// The widgets of the organiser lists: a table view over an OrganiserList, its delegate that
// turns row styles into fonts, and the drag of mails out of the mail list.
namespace organiser {

// Fonts of the row styles: the mail list's unread rows (style 1) are bold; in the task list,
// tasks not started (style 3) are bold and tasks under way (style 2) italic.
class ListStyleDelegate : public QStyledItemDelegate {
public:
    ListStyleDelegate(RowFill fill, QObject* parent) : QStyledItemDelegate(parent), m_fill(fill) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

protected:
    // Up and Down in an editor of a list edited in place write the cell and go on editing
    // the row above or below.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    RowFill m_fill;
};

class OrganiserListView : public QTableView, private ColumnWidths {
    Q_OBJECT
public:
    OrganiserListView(OrganiserList& list, QWidget* parent = nullptr);
    ~OrganiserListView() override;
    OrganiserList& list() { return m_list; }
    // After the list read its rows or moved its selection outside the view.
    void syncSelection();
    // Typed letters go to the list's locator (typing after a pause starts a new text); Qt's own
    // search would ask the model for row after row of texts, which a lazy list has not read.
    void keyboardSearch(const QString&) override {}
    CFCQUEUELOCATORCLASS& locator() { return m_locator; }
    bool editsInPlace() const { return !m_list.model().editableColumns.empty(); }
    // Opens the editor on the current row's cell in `column`, that row selected.
    void editCell(int column);
    // The editor, its text written, goes `rows` rows up (negative) or down in the same column.
    void editAnotherRow(QWidget* editor, int rows);
    // An open editor's text is written and the editor closed, before something acts on the row
    // it stands on (the delete question names the note as typed).
    void takeOpenEdit();

signals:
    // The right button or Shift+F10; `globalPos` is where a menu opens.
    void menuRequested(QPoint globalPos);
    void rowActivated(int row);
    // The right button went down on a row (before the menu, which opens on release).
    void rightPressed(int row);
    // Insert and Delete in a list edited in place.
    void insertRequested();
    void deleteRequested();
    // Esc left an editor of a list edited in place.
    void editCancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget* editor) override;

private:
    // Hidden columns are sorted only once the user has widened them.
    int viewWidth(int column) override { return horizontalHeader()->sectionSize(column); }
    // The next column after `column` (before it, when `step` is -1) that takes an editor and
    // that the user sees; -1: none.
    int nextEditableColumn(int column, int step) const;

    OrganiserList& m_list;
    bool m_syncing = false;
    QVariant m_pressedId; // the record of the row the last press was on
    CFCQUEUELOCATORCLASS m_locator;
};

// Mails dragged from the mail list carry their ids, contacts dragged from the address book
// theirs; each in a format of its own, so neither lands where the other is meant to.
QMimeData* emailDragData(const QList<long>& ids);
QList<long> draggedEmails(const QMimeData* data);
inline const char* kEmailDragFormat = "application/x-velmora-emaildrag";
QMimeData* contactDragData(const QList<long>& ids);
QList<long> draggedContacts(const QMimeData* data);
inline const char* kContactDragFormat = "application/x-velmora-contactdrag";

// Lets a tree take rows dragged from a list. `ids` reads the dragged rows' ids (none: a drag of
// another kind, which the tree does not take); `drop` gets them with the tree row under the
// drop (invalid outside the rows).
class TreeDropTarget : public QObject {
public:
    TreeDropTarget(QAbstractItemView* tree, std::function<QList<long>(const QMimeData*)> ids,
                   std::function<void(const QList<long>&, const QModelIndex&)> drop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* m_tree;
    std::function<QList<long>(const QMimeData*)> m_ids;
    std::function<void(const QList<long>&, const QModelIndex&)> m_drop;
};

} // namespace organiser
