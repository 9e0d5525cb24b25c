#pragma once
#include <QMetaObject>
#include <QString>
#include <QVariant>
#include <Qt>

#include <functional>
#include <unordered_map>
#include <vector>

#include "runtime/LifeToken.h"

class CallOut;

namespace vrt {
class Browse;
class FileManager;
class RelationManager;
namespace odbc { class Connection; }
} // namespace vrt

// Marking several records of a browse list in the manner of a file list: click marks one,
// Ctrl+click toggles, Shift+click marks a run from the anchor, Shift with the arrow, page,
// Home and End keys extends or shrinks the run, Space marks only the current record and
// Ctrl+A marks every record of the list. The marks are record identifiers, so they survive
// scrolling, re-sorting and reading the list again. No widgets here: WinMarkView turns the
// list's mouse and keys into these calls and paints the marks.
namespace ext {

// Told whenever the marks changed (the list repaints).
class WinMarkWatcher {
public:
    virtual ~WinMarkWatcher() = default;
    virtual void changed() = 0;
    // The marks are being deleted (a hook of theirs may do it): nothing of them is used after.
    virtual void marksGone() {}
};

// The marked records' identifiers in the order they were marked, with an index beside them,
// so that asking whether a record is marked costs as little at 60,000 marks as at ten. Reads
// as a vector; written whole, by push_back, remove or clear, so the index never goes stale.
class MarkQueue {
public:
    using const_iterator = std::vector<QVariant>::const_iterator;
    MarkQueue() = default;
    MarkQueue(const std::vector<QVariant>& ids) { *this = ids; } // NOLINT: reads as a vector
    MarkQueue& operator=(const std::vector<QVariant>& ids);
    operator const std::vector<QVariant>&() const { return m_ids; } // NOLINT: reads as a vector

    size_t size() const { return m_ids.size(); }
    bool empty() const { return m_ids.empty(); }
    const_iterator begin() const { return m_ids.begin(); }
    const_iterator end() const { return m_ids.end(); }
    const QVariant& operator[](size_t i) const { return m_ids[i]; }

    void clear();
    void push_back(const QVariant& id);
    bool contains(const QVariant& id) const;
    // Takes the latest mark of `id` away; false when it was not marked.
    bool remove(const QVariant& id);

private:
    // Numbers are one identifier by value whatever their type; anything else by type and value.
    struct Hash { size_t operator()(const QVariant& id) const; };
    struct Same { bool operator()(const QVariant& a, const QVariant& b) const; };

    std::vector<QVariant> m_ids;
    std::unordered_map<QVariant, int, Hash, Same> m_count;
};

class WINMARKCLASS {
public:
    WINMARKCLASS() = default;
    virtual ~WINMARKCLASS();
    WINMARKCLASS(const WINMARKCLASS&) = delete;
    WINMARKCLASS& operator=(const WINMARKCLASS&) = delete;

    // `relate` deletes the marked records (children first); without it the list's source
    // deletes them. `transaction` is the connection whose one transaction holds all deletes of
    // DELETEMARKEDRECORDS (default: the relation manager's).
    void INIT(vrt::Browse& browse, vrt::RelationManager* relate = nullptr,
              vrt::odbc::Connection* transaction = nullptr);
    void KILL() { MARKQ.clear(); }

    // The marked records' identifiers, in the order they were marked.
    MarkQueue MARKQ;
    QVariant SAVEID;      // the far end of a Shift+arrow run (invalid: none)
    QVariant SAVELOCALID; // the record to come back to after a look-up
    QVariant SAVEPOS;     // the anchor of Shift runs

    // The Part's virtual slots; a derived class keeps totals or acts on each marked record.
    virtual void ADDRECORDID();
    virtual void CALCULATETOTALS(bool adding) { (void)adding; }
    virtual void CLEARTOTALS() {}
    // Reads record `id` into the record buffer: 0 read, 3 gone.
    virtual int GETFILE(const QVariant& id);
    // 0 when the current record is marked, 3 when not (or when there is none).
    virtual int GETRECORDID();
    virtual void SAVELOCALRECORDID() { idOfCurrent(SAVELOCALID); }
    virtual void SAVERECORDID() { idOfCurrent(SAVEID); }
    virtual void TAKEMARKEDRECORD() {}
    virtual void UNMARKALL();

    void MARKALL();
    // TAKEMARKEDRECORD for every marked record that can still be read.
    void PROCESSMARKEDRECORDS();
    // Deletes the marked records after one question (the relation manager's own for a single
    // mark), all in one transaction: a failure leaves every record in place. Answers the
    // number of records deleted; -1 when refused, cancelled or failed.
    int DELETEMARKEDRECORDS();
    // Whether row `row` of the list is marked (what the list shows in its mark column).
    bool SETQUEUERECORD(int row) const;
    bool isMarked(const QVariant& id) const;

    // Events of the list. `row` is the row clicked (it becomes the selected row).
    void click(int row, Qt::KeyboardModifiers modifiers);
    // A key on the list: moves the selection as the list would and marks. `pageRows` is the
    // number of rows one page holds. False: not a marking key, the list handles it.
    bool takeKey(int key, Qt::KeyboardModifiers modifiers, int pageRows = 10);

    // Who is told of changes (WinMarkView attaches itself); null: nobody. The watcher must
    // outlive its attachment.
    void setWatcher(WinMarkWatcher* watcher) { m_watcher = watcher; }
    // The identifier of the record in row `row` (the list's record id; see WINMARKCLASSKEY).
    virtual QVariant recordIdAt(int row);

protected:
    // The selected row's record id; invalid also once the look-up ended this object.
    QVariant currentId();
    vrt::Browse* browse() const { return m_browse; }
    vrt::RelationManager* relate() const { return m_relate; }

private:
    // Each answers false once a hook ended this object: nothing of it is touched after.
    bool toggleCurrent();
    bool markOnlyCurrent();
    bool stepRunOnto(int row);
    bool markRun(int from, int to); // rows from..to in either direction, walked downwards
    bool removeMark(const QVariant& id);
    // Tells the watcher; false once its handling ended this object.
    bool refresh();
    // The record id of `row`, or of the selected row (invalid when none is selected), asked of
    // recordIdAt: `id` is set only while this object is still there.
    bool idAt(int row, QVariant& id);
    bool idOfCurrent(QVariant& id);
    // The same through a guard the caller already holds: one guard for a row's several calls
    // keeps a long run of rows as quick as the hooks themselves.
    bool idAt(int row, QVariant& id, CallOut& guard);
    bool idOfCurrent(QVariant& id, CallOut& guard);
    // The row showing record `id` (-1: none).
    bool rowOfMark(const QVariant& id, int& row);
    bool moveTo(int row);

    vrt::Browse* m_browse = nullptr;
    vrt::RelationManager* m_relate = nullptr;
    vrt::odbc::Connection* m_connection = nullptr;
    WinMarkWatcher* m_watcher = nullptr;
    LifeToken m_life;
};

// The same marking with records identified by the value of a unique key field: the value
// is kept as it is (text or number), and a mark whose record can no longer be fetched by it
// is skipped, never acted on with a stale buffer.
class WINMARKCLASSKEY : public WINMARKCLASS {
public:
    WINMARKCLASSKEY() = default;
    ~WINMARKCLASSKEY() override;
    // `file` fetches by `uniqueKey`; `getKey`/`setKey` read and write the key field in the
    // record buffer.
    void INITKEY(vrt::FileManager& file, int uniqueKey, std::function<QVariant()> getKey,
                 std::function<void(const QVariant&)> setKey);
    int GETFILE(const QVariant& id) override;
    QVariant recordIdAt(int row) override;

private:
    void forgetKeys();

    vrt::FileManager* m_file = nullptr;
    int m_key = -1;
    std::function<QVariant()> m_getKey;
    std::function<void(const QVariant&)> m_setKey;
    // The key of each record the list has shown, read once until the list changes: painting
    // the mark column reads them for every visible row.
    std::unordered_map<qint64, QVariant> m_keys;
    std::vector<QMetaObject::Connection> m_watching;
};

} // namespace ext
