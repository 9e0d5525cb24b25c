/*
 * Keeps a list of marked record ids for a browse list and drives it from clicks and keys.
 * MarkQueue keeps the ids in order with a count per id, and treats whole numbers of different
 * numeric types as equal. WINMARKCLASS reads ids through recordIdAt and changes marks while
 * calling the program's hooks (GETFILE, CALCULATETOTALS, CLEARTOTALS, SAVERECORDID and others) for
 * the record in the buffer. SAVEPOS is the anchor of a shift run, and SAVEID and SAVELOCALID hold
 * a run's far end. Every hook runs inside CallOut, so work stops once the marks object ends.
 * WINMARKCLASSKEY identifies records by a unique key instead, caching each record's key until the
 * model changes.
 */
#include "extensions/WinMark.h"

#include "runtime/Browse.h"
#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"
#include "runtime/FileManager.h"
#include "runtime/KeptRecord.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScopeGuard>

#include <algorithm>
#include <optional>

namespace ext {

namespace {

// A whole number's value, when the identifier is a number that has one.
std::optional<qint64> wholeNumber(const QVariant& id)
{
    // Integer types of every width and signedness give their value through toLongLong.
    switch (id.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return id.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = id.toDouble();
        // A float or double counts only when it holds a whole value in range: 42.0 gives 42, 42.5
        // gives none. The bounds stay below the qint64 limit (about 9.22e18), so the cast cannot
        // overflow, and NaN fails every comparison.
        if (d >= -9.0e18 && d <= 9.0e18 && d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

size_t MarkQueue::Hash::operator()(const QVariant& id) const
{
    // The hash agrees with Same: int 7 and double 7.0 both hash as 7. Other values hash their text
    // mixed with their type id.
    if (const auto n = wholeNumber(id))
        return std::hash<qint64>()(*n);
    return size_t(qHash(id.toString())) ^ size_t(id.typeId());
}

bool MarkQueue::Same::operator()(const QVariant& a, const QVariant& b) const
{
    const auto x = wholeNumber(a), y = wholeNumber(b);
    // When either side is a whole number, both must be equal whole numbers, so int 5 and the
    // string "5" differ.
    if (x || y)
        return x && y && *x == *y;
    // Other values are equal only when they have the same type and compare equal.
    return a.typeId() == b.typeId() && a == b;
}

MarkQueue& MarkQueue::operator=(const std::vector<QVariant>& ids)
{
    // Duplicates in ids are kept, and each one is counted.
    clear();
    for (const QVariant& id : ids)
        push_back(id);
    return *this;
}

void MarkQueue::clear()
{
    m_ids.clear();
    m_count.clear();
}

void MarkQueue::push_back(const QVariant& id)
{
    m_ids.push_back(id);
    // The count says how often the id is queued, so one id may appear several times and remove
    // takes them one at a time.
    ++m_count[id];
}

bool MarkQueue::contains(const QVariant& id) const
{
    // An invalid QVariant is never reported as contained.
    return id.isValid() && m_count.find(id) != m_count.end();
}

bool MarkQueue::remove(const QVariant& id)
{
    const auto count = m_count.find(id);
    if (count == m_count.end())
        return false;
    // A run shrinks from the end it grew at: look from there.
    const auto it = std::find_if(m_ids.rbegin(), m_ids.rend(), [&](const QVariant& v) { return Same()(v, id); });
    if (it == m_ids.rend())
        return false;
    // std::next(it).base() is the forward iterator to the same element that it points to.
    m_ids.erase(std::next(it).base());
    // The count entry goes with the last copy, so contains turns false only then.
    if (--count->second == 0)
        m_count.erase(count);
    return true;
}

void WINMARKCLASS::INIT(vrt::Browse& browse, vrt::RelationManager* relate, vrt::odbc::Connection* transaction)
{
    m_browse = &browse;
    m_relate = relate;
    m_connection = transaction;
    MARKQ.clear();
    // Only the marks and anchors are reset; the totals and the watcher are left as they are.
    SAVEID = SAVELOCALID = SAVEPOS = QVariant();
}

WINMARKCLASS::~WINMARKCLASS()
{
    if (m_watcher)
        std::exchange(m_watcher, nullptr)->marksGone();
}

QVariant WINMARKCLASS::recordIdAt(int row)
{
    // In the base class the id is the model's id for the row; there is none without a browse.
    return m_browse ? m_browse->model().idAt(row) : QVariant();
}

// A class of the program may answer the id, and end the marks while it does.
bool WINMARKCLASS::idAt(int row, QVariant& id)
{
    CallOut guard(m_life);
    return idAt(row, id, guard);
}

// Answers false only when the hook ended the object, and then id is left untouched. Callers that
// share one guard across several steps use this overload.
bool WINMARKCLASS::idAt(int row, QVariant& id, CallOut& guard)
{
    QVariant answer;
    if (!guard.survives([&] { answer = recordIdAt(row); }))
        return false;
    id = answer;
    return true;
}

bool WINMARKCLASS::idOfCurrent(QVariant& id)
{
    CallOut guard(m_life);
    return idOfCurrent(id, guard);
}

bool WINMARKCLASS::idOfCurrent(QVariant& id, CallOut& guard)
{
    // No browse or no selected row gives an invalid id and true: nothing selected is not a
    // failure.
    if (!m_browse || m_browse->selected() < 0) {
        id = QVariant();
        return true;
    }
    return idAt(m_browse->selected(), id, guard);
}

QVariant WINMARKCLASS::currentId()
{
    QVariant id;
    idOfCurrent(id);
    return id;
}

bool WINMARKCLASS::isMarked(const QVariant& id) const
{
    return MARKQ.contains(id);
}

bool WINMARKCLASS::SETQUEUERECORD(int row) const
{
    QVariant id;
    // const_cast is used because reading the id may run a hook. The answer is false with no
    // browse, when the hook ended the object, or when the row is unmarked.
    return m_browse && const_cast<WINMARKCLASS*>(this)->idAt(row, id) && isMarked(id);
}

int WINMARKCLASS::GETRECORDID()
{
    QVariant id;
    // 0 means the current row is marked. 3 means it is not, or there is no current row, or the
    // object ended.
    return idOfCurrent(id) && isMarked(id) ? 0 : 3;
}

void WINMARKCLASS::ADDRECORDID()
{
    QVariant id;
    CallOut guard(m_life);
    if (!idOfCurrent(id, guard) || !id.isValid() || isMarked(id))
        return;
    // Does nothing without a current id or when it is already marked. The mark is queued before
    // the hooks run.
    MARKQ.push_back(id);
    // The totals are kept from the record itself: it is in the buffer when they are told.
    if (guard.survives([&] { GETFILE(id); }))
        guard.survives([&] { CALCULATETOTALS(true); });
}

int WINMARKCLASS::GETFILE(const QVariant& id)
{
    // Answers 0 when the record was loaded into the source, 3 otherwise.
    return m_browse && id.isValid() && m_browse->source().load(id) ? 0 : 3;
}

bool WINMARKCLASS::removeMark(const QVariant& id)
{
    // An unmarked id needs nothing; true means the object still lives.
    if (!MARKQ.remove(id))
        return true;
    // The record is read first, then CALCULATETOTALS(false) takes it out of the totals. The answer
    // is false if either hook ended the object.
    return CallOut(m_life).survives([&] { GETFILE(id); }) && CallOut(m_life).survives([&] { CALCULATETOTALS(false); });
}

bool WINMARKCLASS::refresh()
{
    // True when there is no watcher, or when the watcher's changed callback left this object
    // alive.
    return !m_watcher || CallOut(m_life).survives([&] { m_watcher->changed(); });
}

void WINMARKCLASS::UNMARKALL()
{
    MARKQ.clear();
    if (CallOut(m_life).survives([&] { CLEARTOTALS(); }))
        refresh();
}

void WINMARKCLASS::MARKALL()
{
    if (!m_browse)
        return;
    // A wait cursor only makes sense in a GUI application; under a plain QCoreApplication it is
    // skipped.
    const bool cursor = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor goes whatever the hooks ended.
    const auto restore = qScopeGuard([cursor] {
        if (cursor)
            QGuiApplication::restoreOverrideCursor();
    });
    m_browse->completeIds();
    MARKQ.clear();
    if (!CallOut(m_life).survives([&] { CLEARTOTALS(); }))
        return;
    // The selection is kept, because each GETFILE replaces the buffer; the kept row is reselected
    // and read again at the end.
    const int keep = m_browse->selected();
    const int rows = m_browse->model().rowCount();
    for (int row = 0; row < rows; ++row) {
        QVariant id;
        // Every early return leaves the marks as far as they got; the scope guard still restores
        // the cursor.
        if (!idAt(row, id))
            return;
        if (id.isValid() && !isMarked(id)) {
            MARKQ.push_back(id);
            if (!CallOut(m_life).survives([&] { GETFILE(id); }) || !CallOut(m_life).survives([&] { CALCULATETOTALS(true); }))
                return;
        }
    }
    // keep is -1 when no row was selected; then nothing is reselected or read.
    if (keep >= 0) {
        m_browse->select(keep);
        QVariant id;
        if (!idOfCurrent(id) || !CallOut(m_life).survives([&] { GETFILE(id); }))
            return;
    }
    refresh();
}

bool WINMARKCLASS::toggleCurrent()
{
    int marked = 0;
    if (!CallOut(m_life).survives([&] { marked = GETRECORDID(); }))
        return false;
    QVariant id;
    // GETRECORDID's 3 (not marked) adds the current record. Its 0 (marked) removes the current id.
    if (marked != 0 ? !CallOut(m_life).survives([&] { ADDRECORDID(); }) : !idOfCurrent(id) || !removeMark(id))
        return false;
    return refresh();
}

bool WINMARKCLASS::markOnlyCurrent()
{
    // Marks only the current row, clears the run's far end and makes this row the anchor SAVEPOS.
    SAVEID = QVariant();
    MARKQ.clear();
    if (!CallOut(m_life).survives([&] { CLEARTOTALS(); }) || !CallOut(m_life).survives([&] { ADDRECORDID(); }))
        return false;
    if (!idOfCurrent(SAVEPOS))
        return false;
    return refresh();
}

// row stays -1 when there is no browse, the id is invalid or no row holds it; false only when a
// hook ended the object. The scan compares with QVariant's ==, not with Same.
bool WINMARKCLASS::rowOfMark(const QVariant& id, int& row)
{
    row = -1;
    if (!m_browse || !id.isValid())
        return true;
    const int rows = m_browse->model().rowCount();
    for (int r = 0; r < rows; ++r) {
        QVariant at;
        if (!idAt(r, at))
            return false;
        if (at == id) {
            row = r;
            return true;
        }
    }
    return true;
}

bool WINMARKCLASS::moveTo(int row)
{
    const int rows = m_browse->model().rowCount();
    if (rows == 0)
        return false;
    // Clamps into the list: with 10 rows, row 12 selects 9 and row -1 selects 0. m_browse must be
    // set, as callers check.
    return m_browse->select(std::clamp(row, 0, rows - 1));
}

// Briefly selects the row and marks it if it is unmarked. If it was already marked and a far end
// SAVEID is set, the program's SAVELOCALRECORDID runs, SAVEID's mark is removed and SAVELOCALID is
// read. The row's id then becomes SAVEPOS and the old selection comes back.
bool WINMARKCLASS::stepRunOnto(int row)
{
    const int keep = m_browse->selected();
    m_browse->select(row);
    CallOut guard(m_life);
    int marked = 0;
    if (!guard.survives([&] { marked = GETRECORDID(); }))
        return false;
    if (marked != 0) {
        if (!guard.survives([&] { ADDRECORDID(); }))
            return false;
    } else if (SAVEID.isValid()) { // the run is shrinking: its far end goes
        if (!guard.survives([&] { SAVELOCALRECORDID(); }) || !removeMark(SAVEID) // read for its totals
            || !guard.survives([&] { GETFILE(SAVELOCALID); }))
            return false;
        SAVEID = QVariant();
    }
    if (!idOfCurrent(SAVEPOS, guard))
        return false;
    if (keep != row)
        m_browse->select(keep);
    return true;
}

bool WINMARKCLASS::markRun(int from, int to)
{
    // A negative end means no run, which is not a failure.
    if (from < 0 || to < 0)
        return true;
    // Walks from low to high whatever the direction: from 5 to 2 visits 2, 3, 4, 5, so SAVEPOS
    // ends on row 5.
    for (int row = std::min(from, to); row <= std::max(from, to); ++row)
        if (!stepRunOnto(row)) // leaves the anchor on the later end
            return false;
    return true;
}

void WINMARKCLASS::click(int row, Qt::KeyboardModifiers modifiers)
{
    // Rows outside the list are ignored. Ctrl toggles the row; Shift marks from the anchor's row
    // to this one, keeping other marks; a plain click unmarks all and marks this row.
    if (!m_browse || row < 0 || row >= m_browse->model().rowCount())
        return;
    m_browse->select(row);
    SAVEID = QVariant();
    if (modifiers & Qt::ControlModifier) {
        if (idOfCurrent(SAVEPOS))
            toggleCurrent();
    } else if (modifiers & Qt::ShiftModifier) {
        int anchor = -1;
        if (!rowOfMark(SAVEPOS, anchor))
            return;
        // When the anchor is not in the list, the run is this single row.
        if (anchor < 0)
            anchor = row;
        if (markRun(anchor, row) && CallOut(m_life).survives([&] { SAVERECORDID(); }))
            refresh();
    } else if (idOfCurrent(SAVEPOS) && CallOut(m_life).survives([&] { UNMARKALL(); })) {
        toggleCurrent();
    }
}

// Answers true when the key was consumed. Ctrl+A marks every row; any other Ctrl combination is
// left to the browse.
bool WINMARKCLASS::takeKey(int key, Qt::KeyboardModifiers modifiers, int pageRows)
{
    if (!m_browse)
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int rows = m_browse->model().rowCount();
    const int current = m_browse->selected();
    pageRows = std::max(1, pageRows);
    if (ctrl && key == Qt::Key_A) {
        MARKALL();
        return true;
    }
    if (ctrl)
        return false;
    switch (key) {
    case Qt::Key_Space:
        // Space is consumed even without a selected row.
        if (current >= 0)
            markOnlyCurrent();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (rows == 0)
            return true;
        // Without a selection the move starts at row 0. moveTo clamps, so Up on row 0 stays on row
        // 0.
        moveTo(current < 0 ? 0 : current + (key == Qt::Key_Up ? -1 : 1));
        if (shift) {
            // With Shift the run grows or shrinks by the one row moved onto.
            if (stepRunOnto(m_browse->selected()) && CallOut(m_life).survives([&] { SAVERECORDID(); }))
                refresh();
        } else {
            markOnlyCurrent();
        }
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Plain paging is not consumed, so the browse moves by itself.
        if (!shift)
            return false; // plain paging only moves
        if (rows == 0)
            return true;
        if (!idOfCurrent(SAVEPOS))
            return true;
        // For example, current row 10 with pageRows 5: PageUp moves to row 5 and marks rows 5 to
        // 10.
        const int anchor = std::max(current, 0);
        moveTo(anchor + (key == Qt::Key_PageUp ? -pageRows : pageRows));
        if (!markRun(anchor, m_browse->selected()))
            return true;
        // After PageUp the far end becomes SAVELOCALID; after PageDown the program's SAVERECORDID
        // hook runs.
        if (key == Qt::Key_PageUp)
            SAVEID = SAVELOCALID;
        else if (!CallOut(m_life).survives([&] { SAVERECORDID(); }))
            return true;
        refresh();
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        if (rows == 0)
            return true;
        if (!shift) {
            // Plain Home or End jumps to the first or last row and marks only it.
            moveTo(key == Qt::Key_Home ? 0 : rows - 1);
            markOnlyCurrent();
            return true;
        }
        // Shift+Home first makes the current row the anchor; Shift+End keeps the anchor already
        // set.
        if (key == Qt::Key_Home && !idOfCurrent(SAVEPOS))
            return true;
        int anchor = -1;
        if (!rowOfMark(SAVEPOS, anchor))
            return true;
        if (anchor < 0)
            anchor = std::max(current, 0);
        // Existing marks are dropped, then the run from the anchor to the first or last row is
        // marked.
        if (!CallOut(m_life).survives([&] { UNMARKALL(); }))
            return true;
        moveTo(key == Qt::Key_Home ? 0 : rows - 1);
        if (markRun(anchor, m_browse->selected()))
            refresh();
        return true;
    }
    default:
        return false;
    }
}

void WINMARKCLASS::PROCESSMARKEDRECORDS()
{
    // Works on a copy, so hooks that change MARKQ do not disturb the loop. Records that cannot be
    // read are skipped without TAKEMARKEDRECORD.
    const std::vector<QVariant> marks = MARKQ;
    for (const QVariant& id : marks) {
        int read = 3;
        if (!CallOut(m_life).survives([&] { read = GETFILE(id); })
            || (read == 0 && !CallOut(m_life).survives([&] { TAKEMARKEDRECORD(); })))
            return;
    }
}

int WINMARKCLASS::DELETEMARKEDRECORDS()
{
    // Answers -1 when there is nothing to delete, when the delete is cancelled or when it fails;
    // otherwise the number deleted.
    if (!m_browse || MARKQ.empty())
        return -1;
    const bool single = MARKQ.size() == 1;
    // The program's handlers run while a box is open and may end these marks or their list.
    const auto confirmed = [this](const QString& text, const QString& title) {
        // When the handlers end the marks or the list, the answer is NO, so the delete does not go
        // ahead.
        return CallOut(m_life, m_browse).answerOr(int(vrt::BUTTON_NO), [&] {
                   return vrt::message(text, title, vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO, vrt::BUTTON_NO);
               }) == vrt::BUTTON_YES;
    };
    // Several marks ask once; a single mark asks here only without a relation manager, which
    // confirms on its own below.
    if (!single && !confirmed(QStringLiteral("Are you sure you want to delete marked records?"), QStringLiteral("Confirm delete")))
        return -1;
    if (single && !m_relate
        && !confirmed(QStringLiteral("Are you sure you want to delete the highlighted record?"), QStringLiteral("Confirm Delete")))
        return -1;
    const std::vector<QVariant> marks = MARKQ;
    // Asked before the transaction begins: it holds the database from every other writer.
    if (single && m_relate) {
        int read = 3;
        if (!CallOut(m_life).survives([&] { read = GETFILE(marks.front()); }))
            return -1;
        // Any level but LEVEL_BENIGN cancels. A record that cannot be read skips ConfirmDelete.
        if (read == 0 && m_relate->ConfirmDelete() != vrt::LEVEL_BENIGN)
            return -1;
    }
    // What the rows take along is asked once, before the transaction too; each delete then
    // takes only what was named.
    std::optional<vrt::DeletesAsked> asked;
    if (m_relate) {
        std::vector<int64_t> ids;
        for (const QVariant& id : marks)
            ids.push_back(id.toLongLong());
        asked.emplace(m_relate->Me(), ids);
        // DeleteDeclined cancels silently; any other error shows the relation's error text first.
        if (asked->result() != vrt::NoError) {
            if (asked->result() != vrt::DeleteDeclined) {
                const QString why = m_relate->Me().ErrorText();
                CallOut(m_life).survives([&] { vrt::message(why, QStringLiteral("Delete"), vrt::Icon::Hand); });
            }
            return -1;
        }
    }

    // The connection given to INIT is used first, then the relation session's. With neither, there
    // is no transaction and each delete stands alone.
    vrt::odbc::Connection* connection = m_connection;
    if (!connection && m_relate)
        connection = m_relate->Me().session().connection();
    int deleted = 0;
    bool failed = false;
    {
        std::optional<vrt::odbc::Transaction> tx;
        if (connection) {
            tx.emplace(*connection);
            // A transaction that fails to start sets failed, and the loop then deletes nothing.
            failed = !tx->started();
        }
        for (const QVariant& id : marks) {
            if (failed)
                break;
            // Ended by the hook: the transaction, still the caller's, takes back what it held.
            int read = 3;
            if (!CallOut(m_life).survives([&] { read = GETFILE(id); }))
                return -1;
            // A record that cannot be read counts neither as deleted nor as a failure.
            if (read != 0)
                continue; // gone meanwhile: nothing to delete
            if (m_relate) {
                failed = m_relate->Delete() != vrt::NoError;
            } else {
                failed = !m_browse->source().deleteRecord(id);
            }
            if (!failed)
                ++deleted;
        }
        // Commits only when every delete succeeded; after a failure the transaction is left
        // uncommitted when the block ends.
        if (tx && !failed)
            failed = !tx->commit();
    }
    // After a failure the marks are kept. A message is shown only without a relation manager, then
    // the list is reset and the watcher told.
    if (failed) {
        if (!m_relate) {
            const QString why = m_browse->source().lastError();
            const QString text = why.isEmpty() ? QStringLiteral("The marked records could not be deleted.") : why;
            if (!CallOut(m_life, m_browse).survives([&] { vrt::message(text, QStringLiteral("Delete"), vrt::Icon::Exclamation); }))
                return -1;
        }
        m_browse->resetFromView();
        refresh();
        return -1;
    }
    MARKQ.clear();
    // deleted is still answered when CLEARTOTALS ends the object, but the list is then not reset.
    if (!CallOut(m_life).survives([&] { CLEARTOTALS(); }))
        return deleted;
    SAVEID = SAVEPOS = QVariant();
    m_browse->resetFromView();
    refresh();
    return deleted;
}

void WINMARKCLASSKEY::INITKEY(vrt::FileManager& file, int uniqueKey, std::function<QVariant()> getKey,
                              std::function<void(const QVariant&)> setKey)
{
    // Old connections and cached keys are dropped first, so a new file never returns keys from the
    // old one.
    forgetKeys();
    m_file = &file;
    m_key = uniqueKey;
    m_getKey = std::move(getKey);
    m_setKey = std::move(setKey);
}

WINMARKCLASSKEY::~WINMARKCLASSKEY()
{
    forgetKeys();
}

void WINMARKCLASSKEY::forgetKeys()
{
    // The connected lambdas capture this, so they are disconnected before the object goes.
    for (const QMetaObject::Connection& c : m_watching)
        QObject::disconnect(c);
    m_watching.clear();
    m_keys.clear();
}

QVariant WINMARKCLASSKEY::recordIdAt(int row)
{
    const QVariant id = WINMARKCLASS::recordIdAt(row);
    // The record's key replaces the model id; without a model id, key reader or file there is
    // none.
    if (!id.isValid() || !m_getKey || !m_file)
        return {};
    // Connects only on the first lookup. Any reset, change, insert, remove or layout change of the
    // model empties the whole cache.
    if (m_watching.empty()) {
        // Rows read again may hold changed keys.
        vrt::BrowseModel& model = browse()->model();
        const auto forget = [this] { m_keys.clear(); };
        m_watching = {QObject::connect(&model, &QAbstractItemModel::modelReset, forget),
                      QObject::connect(&model, &QAbstractItemModel::dataChanged, forget),
                      QObject::connect(&model, &QAbstractItemModel::rowsInserted, forget),
                      QObject::connect(&model, &QAbstractItemModel::rowsRemoved, forget),
                      QObject::connect(&model, &QAbstractItemModel::layoutChanged, forget)};
    }
    // The cache is keyed by the model id taken as a 64-bit number.
    const qint64 record = id.toLongLong();
    if (const auto known = m_keys.find(record); known != m_keys.end())
        return known->second;
    QVariant key;
    {
        // The record is loaded and its key read inside the KeptRecord's scope.
        const vrt::KeptRecord kept(*m_file);
        if (browse()->source().load(id))
            key = m_getKey();
    }
    // An invalid key is not cached, so the next lookup tries again.
    if (key.isValid())
        m_keys.emplace(record, key);
    return key;
}

int WINMARKCLASSKEY::GETFILE(const QVariant& id)
{
    if (!m_file || !m_setKey || !id.isValid())
        return 3;
    // Clears the buffer, puts the key given as id into it and fetches by the unique key: 0 when
    // found, 3 otherwise or when not set up.
    m_file->clearBuffer();
    m_setKey(id);
    return m_file->TryFetch(m_key) == vrt::NoError ? 0 : 3;
}

} // namespace ext
