/*
 * Moves a node and its subtree within a parent-linked table by reading the whole table inside one
 * transaction, listing it depth first, rearranging a copy of that listing and writing parent and
 * order back for every row whose values differ. load runs the SELECT and uses walkTree to give
 * each row its level; move picks the blocks to swap or re-hang, lets the table's TreeRules refuse,
 * then write numbers each row by its position from 1. Every message box opens only after the
 * transaction has ended, and the mover's members are touched again only if CallOut reports it
 * still alive.
 */
#include "procedures/common/TreeMover.h"

#include "data/TableManagers.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/CallOut.h"
#include "runtime/StepFault.h"
#include "runtime/Odbc.h"
#include "services/Quilvo.h"

#include <map>

namespace VelmoraDll {

namespace {

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The driver's message with surrounding whitespace removed is the text of every failure reported
// here.
QString driverFailure(const vrt::odbc::Error& e)
{
    return QString::fromStdString(e.text).trimmed();
}

// The end (exclusive) of the subtree that starts at `i` in a depth-first listing.
size_t subtreeEnd(const std::vector<TreeNode>& l, size_t i)
{
    // Scans forward over every row deeper than the start; the first row at the same or a shallower
    // level ends the subtree. Example: levels 1,2,3,2,1 from i = 0 give 4.
    size_t j = i + 1;
    while (j < l.size() && l[j].level > l[i].level)
        ++j;
    return j;
}

// The previous sibling of the node at `i`, or -1 when it is the first child (or first root).
long previousSibling(const std::vector<TreeNode>& l, size_t i)
{
    // Walks back over deeper rows, which belong to earlier siblings' subtrees; the first row at
    // the node's level is its previous sibling, while a shallower one is its parent and gives -1.
    // Example: levels 1,2,2 give 1 for i = 2 and -1 for i = 1.
    long q = long(i) - 1;
    while (q >= 0 && l[size_t(q)].level > l[i].level)
        --q;
    return q >= 0 && l[size_t(q)].level == l[i].level ? q : -1;
}

} // namespace

std::string TreeMover::sqlTable() { return quoted(Access(m_table.table).SqlName()); }

bool TreeMover::load(std::vector<TreeNode>& listing, QString* error)
{
    listing.clear();
    vrt::FileManager& f = Access(m_table.table);
    // The table is opened through its file manager when it is not open yet; a nonzero TryOpen
    // result is a failure reported with the manager's code and text.
    if (!f.Opened() && f.TryOpen() != 0) {
        *error = QString::number(f.ErrorCode()) + QStringLiteral(" : ") + f.ErrorText();
        return false;
    }
    vrt::odbc::Error why;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection(&why);
    if (!c) {
        *error = driverFailure(why);
        return false;
    }
    std::string sql = "SELECT " + quoted(m_table.idCol) + ", " + quoted(m_table.parentCol) + ", " + quoted(m_table.orderCol);
    // Without a type column the literal 0 is selected, so column 4 always exists and extra columns
    // always start at column 5.
    sql += ", " + (m_table.typeCol.empty() ? std::string("0") : quoted(m_table.typeCol));
    for (const std::string& col : m_table.extraCols)
        sql += ", " + quoted(col);
    // The order the tree fillers read in: order number, then id.
    sql += " FROM " + sqlTable() + " ORDER BY " + quoted(m_table.orderCol) + ", " + quoted(m_table.idCol);
    vrt::odbc::Statement s(*c);
    if (!s.execDirect(sql)) {
        *error = driverFailure(s.error());
        return false;
    }
    TreeQueue work;
    std::map<int32_t, TreeNode> rows;
    while (s.fetch()) {
        TreeNode n;
        // NULL values read as 0, so a row with a NULL parent counts as a root.
        n.id = int32_t(s.integer(1).value_or(0));
        n.parent = int32_t(s.integer(2).value_or(0));
        n.order = int32_t(s.integer(3).value_or(0));
        n.type = int32_t(s.integer(4).value_or(0));
        for (size_t i = 0; i < m_table.extraCols.size(); ++i)
            n.extra << QString::fromStdString(s.text(int(i) + 5).value_or(std::string()));
        // The work copy holds only ID and RODITELJ, all walkTree needs; the full rows wait in
        // `rows` by id, where a repeated id keeps its last row.
        TreeRow w;
        w.ID = n.id;
        w.RODITELJ = n.parent;
        work.push_back(w);
        rows[n.id] = std::move(n);
    }
    // The fetch loop also ends on an error, so the statement's error decides whether the rows read
    // are complete; on failure listing stays empty.
    if (!s.error().ok()) {
        *error = driverFailure(s.error());
        return false;
    }
    // Rows without a path to a root stay out, as the tree leaves them out.
    TreeQueue placed;
    // Walking from parent 0 lists rows depth first, siblings in order-number order, roots at level
    // 1; rows without a path to a root are not placed.
    walkTree(work, placed, 0, 0, TreeIcon::Level);
    listing.reserve(placed.size());
    for (const TreeRow& r : placed) {
        TreeNode n = rows[r.ID];
        n.level = r.LEVEL;
        listing.push_back(std::move(n));
    }
    return true;
}

bool TreeMover::write(const std::vector<TreeNode>& before, const std::vector<TreeNode>& after, QString* error)
{
    std::map<int32_t, const TreeNode*> stored;
    for (const TreeNode& n : before)
        stored[n.id] = &n;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    vrt::odbc::Statement s(*c);
    if (!s.prepare("UPDATE " + sqlTable() + " SET " + quoted(m_table.parentCol) + " = ?, " + quoted(m_table.orderCol)
                   + " = ? WHERE " + quoted(m_table.idCol) + " = ?")) {
        *error = driverFailure(s.error());
        return false;
    }
    for (size_t i = 0; i < after.size(); ++i) {
        const TreeNode& n = after[i];
        // The new order number is the row's position in `after`, from 1, and rows already holding
        // that parent and number are skipped. Example: stored orders 1,3,7 in listing order update
        // only the second row to 2 and the third to 3.
        const int32_t order = int32_t(i + 1);
        const TreeNode* was = stored[n.id];
        if (was && was->parent == n.parent && was->order == order)
            continue;
        s.clearParams();
        s.bindInt(1, n.parent);
        s.bindInt(2, order);
        s.bindInt(3, n.id);
        if (!s.execute()) {
            *error = driverFailure(s.error());
            return false;
        }
        s.closeCursor();
    }
    return true;
}

bool TreeMover::fail(const QString& error)
{
    // The user is told what to do about it in one sentence, never the driver's words.
    const QString where = QStringLiteral("TreeMover ") + QString::fromStdString(Access(m_table.table).SqlName()) + QStringLiteral(" :");
    // The report runs inside CallOut because code run while the box is open may end this mover;
    // the result tells whether it survived.
    return CallOut(m_life).survives([&] { vrt::stepFailed(where, vrt::DriverError, error); });
}

bool TreeMover::tell(const QString& text, const QString& caption, vrt::Icon icon)
{
    // Texts are kept in Croatian and translated only here, when shown.
    return CallOut(m_life).survives([&] { vrt::message(translator().QVSTR(text), caption, icon); });
}

bool TreeMover::renumber()
{
    QString error;
    vrt::odbc::Error why;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection(&why);
    if (!c) {
        fail(driverFailure(why));
        return false;
    }
    corvalde::ThreadSession().suspendReaders();
    {
        // The transaction ends at this block's close, rolled back unless committed, so the failure
        // box below never opens while it runs.
        vrt::odbc::Transaction tx(*c);
        std::vector<TreeNode> listing;
        // Passing one listing as both before and after makes write update only rows whose order
        // number differs from their position.
        if (!tx.started())
            error = driverFailure(c->error());
        else if (load(listing, &error) && write(listing, listing, &error) && !tx.commit())
            error = driverFailure(c->error());
    }
    // Each failing step sets the error, so an empty one means all steps succeeded.
    if (!error.isEmpty()) {
        fail(error);
        return false;
    }
    return true;
}

const TreeRules& freeTree()
{
    struct Free : TreeRules {
        bool fixed(long) const override { return false; }
        TreeRefusal fixedRefusal() const override { return {}; }
        std::optional<TreeRefusal> refuse(const TreeMovePlan&) const override { return std::nullopt; }
    };
    // A function-local static, so the default rules pointer in TreeTable stays valid for the whole
    // program.
    static Free rules;
    return rules;
}

TreeMoveResult TreeMover::move(TreeMove how, long id)
{
    // Id 0 is the top level, not a row: nothing is read and the after-callback does not run.
    if (id == 0)
        return TreeMoveResult::Unchanged;
    // A fixed row is refused before any read and without the after-callback; nothing of the mover
    // is used after the box, so its result is not needed.
    if (m_table.rules->fixed(id)) {
        const TreeRefusal no = m_table.rules->fixedRefusal();
        tell(no.text, no.caption, no.icon);
        return TreeMoveResult::Refused;
    }
    // Ended (rolled back unless committed) before any message or rebuild. While a box is open
    // the program's code runs (a timer, another window) and may end this mover with its window:
    // the result is then answered at once and nothing of the mover is touched.
    std::optional<vrt::odbc::Transaction> tx;
    // done ends the transaction before the callback, so the rebuild reads outside it; it is called
    // only while the mover is known to be alive.
    const auto done = [&](TreeMoveResult r) {
        tx.reset();
        if (m_after)
            m_after(id);
        return r;
    };
    vrt::odbc::Error why;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection(&why);
    if (!c)
        return fail(driverFailure(why)) ? done(TreeMoveResult::Failed) : TreeMoveResult::Failed;
    corvalde::ThreadSession().suspendReaders();
    // The read, the move and the numbering see one state of the table and land together.
    tx.emplace(*c);
    QString error;
    std::vector<TreeNode> listing;
    if (!tx->started())
        error = driverFailure(c->error());
    else
        load(listing, &error);
    if (!error.isEmpty()) {
        tx.reset();
        return fail(error) ? done(TreeMoveResult::Failed) : TreeMoveResult::Failed;
    }

    // pos ends at listing.size() when the id is not listed; next then equals listing, no rule is
    // asked, and the write below only renumbers.
    size_t pos = 0;
    while (pos < listing.size() && listing[pos].id != id)
        ++pos;
    std::vector<TreeNode> next = listing;
    TreeMovePlan plan;
    plan.move = how;
    if (pos < listing.size()) {
        plan.node = &listing[pos];
        const size_t end = subtreeEnd(listing, pos);
        const auto block = [&](size_t from, size_t to) {
            return std::vector<TreeNode>(listing.begin() + long(from), listing.begin() + long(to));
        };
        const auto splice = [&](std::vector<std::vector<TreeNode>> parts) {
            next.clear();
            for (auto& p : parts)
                next.insert(next.end(), p.begin(), p.end());
        };
        switch (how) {
        case TreeMove::Up:
            if (const long q = previousSibling(listing, pos); q >= 0) {
                plan.neighbour = &listing[size_t(q)];
                // A previous sibling's subtree is exactly [q, pos), so the two blocks swap whole.
                // Example: levels A1 a2 B1 b2 C1, moving B (pos 2, end 4, q 0) gives B b A a C.
                splice({block(0, size_t(q)), block(pos, end), block(size_t(q), pos), block(end, listing.size())});
            }
            break;
        case TreeMove::Down:
            // The row after the node's subtree is its next sibling only at the same level; a
            // shallower row means the node is the last child.
            if (end < listing.size() && listing[end].level == listing[pos].level) {
                plan.neighbour = &listing[end];
                const size_t after = subtreeEnd(listing, end);
                splice({block(0, pos), block(end, after), block(pos, end), block(after, listing.size())});
            }
            break;
        case TreeMove::Left:
            if (listing[pos].parent != 0) {
                long p = long(pos) - 1;
                // The first row above at a shallower level is the node's parent in a depth-first
                // listing.
                while (p >= 0 && listing[size_t(p)].level >= listing[pos].level)
                    --p;
                if (p < 0)
                    break;
                const TreeNode& parent = listing[size_t(p)];
                plan.changesParent = true;
                for (const TreeNode& n : listing)
                    if (n.id == parent.parent && parent.parent != 0)
                        plan.newParent = &n;
                // Right after the former parent's remaining subtree.
                std::vector<TreeNode> rest = block(0, pos);
                const std::vector<TreeNode> tail = block(end, listing.size());
                rest.insert(rest.end(), tail.begin(), tail.end());
                // p lies before pos, so it keeps its index in rest. Example: P1 X2 Y2 Q1, moving
                // X: rest P Y Q, at 2, next P Y X Q with X at level 1 under P's parent.
                const size_t at = subtreeEnd(rest, size_t(p));
                std::vector<TreeNode> moving = block(pos, end);
                // Only the moved node's parent changes; its descendants keep theirs and rise one
                // level with it.
                moving.front().parent = parent.parent;
                for (TreeNode& n : moving)
                    --n.level;
                splice({std::vector<TreeNode>(rest.begin(), rest.begin() + long(at)), moving,
                        std::vector<TreeNode>(rest.begin() + long(at), rest.end())});
            }
            break;
        case TreeMove::Right:
            if (const long q = previousSibling(listing, pos); q >= 0) {
                plan.neighbour = plan.newParent = &listing[size_t(q)];
                plan.changesParent = true;
                // Already right after the new parent's subtree: it becomes its last child.
                next[pos].parent = listing[size_t(q)].id;
                for (size_t i = pos; i < end; ++i)
                    ++next[i].level;
            }
            break;
        }
        // Refused when the new parent lies inside the moving subtree, which would make a parent
        // cycle.
        if (plan.changesParent && plan.newParent)
            for (size_t i = pos; i < end; ++i)
                if (listing[i].id == plan.newParent->id) {
                    // Rolled back before the box; when tell reports the mover ended, Refused is
                    // returned without done.
                    tx.reset();
                    if (!tell(QStringLiteral("Stavka se ne može premjestiti ispod vlastite podstavke!"), QStringLiteral("Info"),
                              vrt::Icon::Information))
                        return TreeMoveResult::Refused;
                    return done(TreeMoveResult::Refused);
                }
        if (const std::optional<TreeRefusal> no = m_table.rules->refuse(plan)) {
            tx.reset();
            // An empty refusal text opens no box, and the callback still runs through done.
            if (!no->text.isEmpty() && !tell(no->text, no->caption, no->icon))
                return TreeMoveResult::Refused;
            return done(TreeMoveResult::Refused);
        }
    }
    // Only a changed id or parent at some position counts; renumbering alone gives Unchanged.
    // Example: moving P's last child X left keeps the order P X Q but changes X's parent, so it
    // counts.
    bool moved = false;
    for (size_t i = 0; i < next.size(); ++i)
        moved = moved || next[i].id != listing[i].id || next[i].parent != listing[i].parent;
    // write sets the error for its own failures, so an empty one here means the commit failed and
    // the connection's error is taken.
    if (!write(listing, next, &error) || !tx->commit()) {
        if (error.isEmpty())
            error = driverFailure(c->error());
        tx.reset();
        return fail(error) ? done(TreeMoveResult::Failed) : TreeMoveResult::Failed;
    }
    return done(moved ? TreeMoveResult::Moved : TreeMoveResult::Unchanged);
}

} // namespace VelmoraDll
