#pragma once
#include <QObject>
#include <QPalette>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <set>
#include <memory>
#include <vector>

#include "runtime/LifeToken.h"

class QAbstractItemView;
class QMimeData;

namespace vrt {
class Browse;
class FileManager;
class RelationManager;
} // namespace vrt

namespace SDD {

// Rows dragged from one list and dropped on another. A drag ID pairs the two: a drop that
// carries another pair's ID is not this pair's. A drag carries the dragged record's key (a
// vrt::BrowseView's row id, else the row's Qt::UserRole data), the database it comes from and
// who sent it, never a row number alone: a drop from another window or program acts on that
// record or, from another database or without a key, on nothing. Derived classes override
// DRAG (the drag ended on a matching target; the record is DRAGGEDKEY) and DROP.
class DRAGANDDROPCLASS : public QObject {
    Q_OBJECT
public:
    explicit DRAGANDDROPCLASS(QObject* parent = nullptr) : QObject(parent) {}
    ~DRAGANDDROPCLASS() override;

    void INIT(QAbstractItemView* dragControl, QAbstractItemView* dropControl, const QString& id);
    // With cursors: while dragging, DROPCURSOR over a target of this pair and DRAGCURSOR
    // elsewhere (an image file or resource; the default cursor when it cannot be read).
    void INIT(QAbstractItemView* dragControl, QAbstractItemView* dropControl, const QString& id,
              const QString& dragCursor, const QString& dropCursor);
    void KILL();
    // Shows or hides the selection bar of both lists; what can be selected stays.
    void SHOWBARS(bool show);

    virtual void DRAG() {}
    virtual void DROP() {}

    // Drops `row` of the drag list at `pos` of the drop list's viewport, as a mouse drop does.
    bool dropRow(int row, const QPoint& pos);
    // A drop of `data` at `pos`: false when it is not this pair's or names no record here.
    bool takeDrop(const QMimeData* data, const QPoint& pos);
    // What a drag of `row` of the drag list carries; none once the pair went while its key
    // was asked.
    QMimeData* dragData(int row) const;
    // The cursor to show while the mouse is over a target with drag ID `targetId` (empty:
    // no cursors given).
    QString cursorFor(const QString& targetId) const;

    static QString mimeType();
    static QString recordMimeType();
    // The database this process works on, as drags name it.
    static QString databaseIdentity();

    QString ID;
    QString DRAGCURSOR, DROPCURSOR;
    QPointer<QAbstractItemView> DRAGCONTROL;
    QPointer<QAbstractItemView> DROPCONTROL;
    bool SETSELECTED = false;
    // The dragged record's key; DRAGGEDROW is its row when the drag came from this pair's own
    // list in this process, else -1.
    QVariant DRAGGEDKEY;
    int DRAGGEDROW = -1;
    QPoint DROPPOS; // where the drop arrived, in the drop list's viewport

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The key of `row` of the drag list.
    virtual QVariant keyOfRow(int row) const;

private:
    // False once the pair went, before the drag began or while it ran.
    bool startDrag();
    QString senderIdentity() const;
    QPoint m_pressAt;
    int m_pressRow = -1;
    struct Bar {
        QPointer<QAbstractItemView> view;
        QPalette palette;
    };
    std::vector<Bar> m_hiddenBars;
};

// A many-to-many relation shown as two lists: dragging a record of the "from" list onto the
// "to" list adds a link record made from it (the pairs copy its fields); dragging a link
// back from the "to" list, when both ways are on, deletes the link.
class M2M_CLASS : public LifeToken {
public:
    struct Side {
        vrt::RelationManager* RM = nullptr;
        vrt::FileManager* FM = nullptr;
        vrt::Browse* B = nullptr;
        QAbstractItemView* C = nullptr;
    };

    virtual ~M2M_CLASS();

    // KILL gives the "from" list its own filter back; the destructor leaves the lists alone.
    // `filterExpr`: a filter over the link file that finds the links of the current "from"
    // record (empty: none); with it, the "from" list leaves out every record it finds linked,
    // asked again each time the "to" list is read (after a link, an unlink, another parent);
    // the list's own filter, as it stands then, and any search made in it later are kept and
    // joined. `parentLinks`: a filter over the link file that finds every link of the current
    // parent; with it the link file is read once for all that is linked, not asked once for
    // each "from" record.
    void INIT(std::function<QString()> filterExpr = {}, std::function<QString()> parentLinks = {});
    // Side "F" (from) or "T" (to); anything else is ignored.
    void ADDENTITY(const QString& side, const Side& entity);
    // A field of the "from" record and the link record's field it goes to ("PRU:ID",
    // "IDS:PROIZVODUSLUGAID"); false when either is unknown.
    bool ADDPAIR(const QString& left, const QString& right);
    void INITDD(bool bothWays);
    bool ISUSED();
    void PREJOIN();
    void JOIN();
    void SEPARATE();
    void KILL();

    // True refuses the link / the unlink.
    virtual bool BEFOREJOINING() { return false; }
    virtual bool BEFORESEPARATING() { return false; }
    // Sets a new link record's own fields (its parent) before the pairs are copied; a link
    // made of the pairs alone needs nothing more.
    virtual void primeLink() {}

    Side F, T;
    std::unique_ptr<DRAGANDDROPCLASS> FWDMGR, BWDMGR;

private:
    struct Pair {
        int left = -1, right = -1;
        QString buffered;
    };
    void copyLeftToBuffer();
    bool copyBufferToRight();
    void copyRightToBuffer();
    void showFrom();
    // The "from" list leaves out the records the expression finds linked.
    void followParent();
    // Of `ids`, the "from" records linked to the current parent: one read of its links.
    std::set<qint64> linkedToParent(const std::vector<qint64>& ids);
    // A search set on the "from" list since: it leaves out the linked records too.
    void followSearch();
    // The "from" list's own filter: what it holds now, less what this class joined to it.
    QString ownFromFilter();
    std::vector<Pair> m_pairs;
    std::function<QString()> m_filter;
    std::function<QString()> m_parentLinks;
    std::set<qint64> m_hidden;    // "from" records linked to the current parent
    QString m_fromFilter;         // the "from" list's own filter
    QString m_applied;            // the filter this class last gave the "from" list
    bool m_fromFilterKept = false;
    bool m_dragged = false;       // PREJOIN found the dragged record
};

} // namespace SDD
