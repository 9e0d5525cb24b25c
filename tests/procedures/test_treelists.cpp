/*
 * Tests that flat tree rows, given as (id, parent, name) in ordering-number order, come out as a
 * depth-first queue with a level and an icon per row. They cover the walk itself, subtree
 * collection and very deep chains, the fill procedures that rebuild the global queues from a
 * CategoryTableSource, and TreeQueueModel presenting a queue to Qt views. Table is an in-memory
 * source that returns its content, can fail a read, and can refuse the n-th root insert while
 * writing all roots or none. rows() builds the input and shape() renders the result as
 * "name:level:icon" strings for comparison.
 */
#include <gtest/gtest.h>

#include "procedures/common/TreeLists.h"
#include "procedures/common/TreeQueueModel.h"
#include "services/Quilvo.h"
#include "tests/procedures/test_libservices.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QTreeView>

using namespace VelmoraDll;
using libservices_test::English;

namespace {

// Rows as a table gives them: (id, parent, name), already in ordering-number order.
TreeQueue rows(std::initializer_list<std::tuple<int, int, const char*>> list)
{
    TreeQueue out;
    int order = 0;
    for (const auto& [id, parent, name] : list) {
        TreeRow r;
        r.ID = id;
        r.RODITELJ = parent;
        r.NAZIV = QString::fromUtf8(name);
        // Pre-increment numbers the rows 1, 2, 3… in list order, so REDOSLIJED matches each row's
        // position in the list.
        r.REDOSLIJED = ++order;
        // Every row gets the same POPID so the fill tests can check which fills carry it into
        // their queue (Inbox) and which leave it empty (groups).
        r.POPID = QStringLiteral("7");
        out.push_back(r);
    }
    return out;
}

// "name:level:icon" per queue row.
QStringList shape(const TreeQueue& q)
{
    QStringList out;
    for (const TreeRow& r : q)
        out << QStringLiteral("%1:%2:%3").arg(r.NAZIV).arg(r.LEVEL).arg(r.ICON);
    return out;
}

// The content vector plays the table; its fields are public so each test sets the rows and
// failures it needs before a fill.
struct Table : CategoryTableSource {
    TreeQueue content;
    bool failRead = false;
    // With the default 0 nothing ever fails, because inserts is incremented before the compare and
    // so starts matching at 1.
    int failInsert = 0; // 1-based insert that fails
    // Counts across every insertRoots call on this object, not per call, so a refused second root
    // is followed by a next call whose counts (3, 4) no longer match.
    int inserts = 0;
    bool readAll(TreeQueue& out) override
    {
        out = content;
        return !failRead;
    }
    int64_t rowCount() override { return static_cast<int64_t>(content.size()); }
    bool insertRoots(const std::vector<Root>& roots, int* code, QString* text, size_t* failed) override
    {
        // Works on a copy and assigns it back only after every root is written, so a refused root
        // leaves content exactly as it was, including roots written before it in the same call.
        TreeQueue written = content; // all or none, as one transaction
        for (size_t i = 0; i < roots.size(); ++i) {
            if (++inserts == failInsert) {
                *code = 40;
                *text = QStringLiteral("Creates Duplicate Key");
                *failed = i;
                return false;
            }
            TreeRow r;
            // IDs continue from the current size: on an empty table the first root gets 1 and the
            // second gets 2, and the ordering number follows the ID.
            r.ID = static_cast<int>(written.size()) + 1;
            r.NAZIV = roots[i].name;
            r.REDOSLIJED = r.ID;
            r.NAPOMENA = QString::number(roots[i].type); // where this fake keeps TIP
            written.push_back(r);
        }
        content = written;
        return true;
    }
};

} // namespace

TEST(TreeLists, WalkTable)
{
    struct Case {
        const char* what;
        TreeQueue work;
        TreeIcon icon;
        QStringList expected;
    };
    // In the first case B comes first in work order, so B and its child B1 come before A. With
    // TreeIcon::Level the icon equals the level (A1a is 3:3). With WorkPosition, R1 is third in
    // the work list and gets icon 3.
    const Case cases[] = {
        {"roots in work order, each followed by its subtree",
         rows({{2, 0, "B"}, {1, 0, "A"}, {3, 1, "A1"}, {4, 2, "B1"}, {5, 3, "A1a"}}), TreeIcon::Level,
         {"B:1:1", "B1:2:2", "A:1:1", "A1:2:2", "A1a:3:3"}},
        {"icon is the work position", rows({{1, 0, "R"}, {2, 0, "S"}, {3, 1, "R1"}, {4, 3, "R1a"}}),
         TreeIcon::WorkPosition, {"R:1:1", "R1:2:3", "R1a:3:4", "S:1:2"}},
        {"orphan and its subtree left out", rows({{1, 0, "R"}, {2, 99, "O"}, {3, 2, "O1"}}), TreeIcon::Level,
         {"R:1:1"}},
        {"cycle left out, walk ends", rows({{1, 2, "X"}, {2, 1, "Y"}, {3, 3, "Self"}, {4, 0, "R"}}), TreeIcon::Level,
         {"R:1:1"}},
        {"child listed before its parent", rows({{3, 1, "C"}, {1, 0, "P"}}), TreeIcon::WorkPosition,
         {"P:1:2", "C:2:1"}},
        {"duplicate id placed once per row", rows({{1, 0, "A"}, {1, 0, "A'"}, {2, 1, "K"}}), TreeIcon::Level,
         {"A:1:1", "K:2:2", "A':1:1"}},
        {"empty", {}, TreeIcon::Level, {}},
    };
    for (const Case& c : cases) {
        // Each case walks its own copy of the rows, so no case sees what an earlier walk did to
        // its input.
        TreeQueue work = c.work;
        TreeQueue queue;
        // A parent id of 0 selects the roots, which then come out at level 1.
        walkTree(work, queue, 0, 0, c.icon);
        EXPECT_EQ(shape(queue), c.expected) << c.what;
        // No queued row may still carry a mark after the walk.
        for (const TreeRow& r : queue)
            EXPECT_FALSE(r.MARK) << c.what;
    }
}

TEST(TreeLists, DescendantsOfASelectedRowAndDeepChains)
{
    TreeQueue fqt = rows({{1, 0, "Prihodi"}, {2, 1, "Plaća"}, {3, 2, "Bonus"}, {4, 0, "Troškovi"}});
    TreeQueue fq;
    // The children of id 1 are collected one level below level 1. Plaća is level 2 and its child
    // Bonus is level 3, while Troškovi, a separate root, stays out.
    S_CollectCategoryChildren(fqt, fq, 1, 1);
    EXPECT_EQ(shape(fq), (QStringList{"Plaća:2:2", "Bonus:3:3"}));

    // A chain far deeper than any call stack would allow.
    TreeQueue chain;
    for (int i = 1; i <= 200000; ++i) {
        TreeRow r;
        r.ID = i;
        r.RODITELJ = i - 1;
        chain.push_back(r);
    }
    TreeQueue q;
    // Each row's parent is the previous row, so the last row sits 200000 levels deep and its level
    // and icon must both reach 200000.
    S_AddTreeLevel(chain, q, 0, 0);
    ASSERT_EQ(q.size(), 200000u);
    EXPECT_EQ(q.back().LEVEL, 200000);
    EXPECT_EQ(q.back().ICON, 200000);
}

TEST(TreeLists, FillersRebuildFromScratch)
{
    Table folders;
    folders.content = rows({{1, 0, "Inbox"}, {2, 1, "Posao"}, {3, 2, "Računi"}, {4, 77, "Izgubljeni"}});
    folders.content[0].ENNAZIV = QStringLiteral("xInbox_1");
    // Filling twice must give the same queue, not a doubled one. The orphan under missing parent
    // 77 stays in IT() (4 rows) but is left out of InboxQ() (3 rows).
    S_FillInboxTree(folders);
    S_FillInboxTree(folders);
    EXPECT_EQ(shape(InboxQ()), (QStringList{"Inbox:1:1", "Posao:2:2", "Računi:3:3"}));
    EXPECT_EQ(IT().size(), 4u);
    EXPECT_EQ(InboxQ()[0].ENNAZIV, QStringLiteral("xInbox_1"));
    EXPECT_EQ(InboxQ()[0].POPID, QStringLiteral("7"));

    Table groups;
    groups.content = rows({{1, 0, "Obitelj"}, {2, 1, "Bliža"}, {3, 2, "Djeca"}});
    S_FillContactGroupTree(groups);
    S_FillContactGroupTree(groups);
    EXPECT_EQ(shape(KontaktiGrupaQ()), (QStringList{"Obitelj:1:1", "Bliža:2:2", "Djeca:3:3"}));
    EXPECT_TRUE(KontaktiGrupaQ()[2].POPID.isEmpty()) << "groups keep only their own fields";

    // A source with no rows empties both queues, even though each held rows from the fills above.
    Table empty;
    S_FillContactGroupTree(empty);
    EXPECT_TRUE(KontaktiGrupaQ().empty());
    S_FillInboxTree(empty);
    EXPECT_TRUE(InboxQ().empty());
}

TEST(TreeLists, CategoriesAreSeededOnceAndOnlyIntoAnEmptyTable)
{
    libservices_test::freshMessages();
    Table t;
    English english;
    // On an empty table the fill seeds two roots in the language given. The in-memory table stores
    // their types 1 and 2 in NAPOMENA.
    S_FillPrihodiRashodi(t, english);
    EXPECT_EQ(shape(PrihodiRashodiQ()), (QStringList{"Income:1:1", "Expenses:1:2"}));
    EXPECT_EQ(t.content[0].NAPOMENA, QStringLiteral("1"));
    EXPECT_EQ(t.content[1].NAPOMENA, QStringLiteral("2"));
    // The table now has rows, so a second fill adds nothing.
    S_FillPrihodiRashodi(t, english);
    EXPECT_EQ(t.content.size(), 2u);
    EXPECT_EQ(PrihodiRashodiQ().size(), 2u);

    // A read error on a table that has rows never seeds again.
    t.failRead = true;
    S_FillPrihodiRashodi(t, english);
    EXPECT_EQ(t.content.size(), 2u);
    EXPECT_TRUE(testsupport::presenter().calls().empty());

    Table broken;
    broken.failInsert = 2;
    QUILVO identity;
    // failInsert = 2 refuses the second root, so the all-or-none insert writes neither. The user
    // is told with a "message" call, not a stop.
    S_FillPrihodiRashodi(broken, identity);
    const auto calls = testsupport::presenter().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, QStringLiteral("message")) << "the page goes on";
    EXPECT_EQ(calls[0].text, QStringLiteral("Baza podataka nije prihvatila promjenu: promjena nije spremljena."));
    // Nothing of the refused pair stays, so the next fill seeds both.
    EXPECT_TRUE(broken.content.empty());
    // The insert counter is now past 2, so this fill writes both roots.
    S_FillPrihodiRashodi(broken, identity);
    EXPECT_EQ(broken.content.size(), 2u);
}

TEST(TreeLists, QueueShownAsATree)
{
    TreeQueue work = rows({{1, 0, "Prihodi"}, {2, 1, "Plaća"}, {3, 2, "Bonus"}, {4, 1, "Najam"}, {5, 0, "Troškovi"}});
    TreeQueue queue;
    walkTree(work, queue, 0, 0, TreeIcon::Level);
    TreeQueueModel model;
    // The Fatal tester aborts the test on any model-consistency breach during setQueue and the
    // queries below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setQueue(queue);
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex prihodi = model.index(0, 0);
    EXPECT_EQ(prihodi.data().toString(), QString("Prihodi"));
    ASSERT_EQ(model.rowCount(prihodi), 2);
    const QModelIndex placa = model.index(0, 0, prihodi);
    EXPECT_EQ(model.index(1, 0, prihodi).data().toString(), QString("Najam"));
    EXPECT_EQ(model.index(0, 0, placa).data(TreeQueueModel::LevelRole).toInt(), 3);
    EXPECT_EQ(model.parent(placa), prihodi);
    EXPECT_EQ(model.index(1, 0).data(TreeQueueModel::IdRole).toInt(), 5);
    // The position is the row's index in the queue: Prihodi 0, Plaća 1, Bonus 2.
    EXPECT_EQ(model.position(model.index(0, 0, placa)), 2);
    model.setQueue({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(TreeLists, AChainDeeperThanATreeShowsHangsBelowTheBoundAndIsToldOnce)
{
    // Another program's 30,000-level chain: Qt lays a tree out level by level on the stack.
    TreeQueue chain;
    constexpr int depth = 30000;
    for (int i = 1; i <= depth; ++i) {
        TreeRow r;
        r.ID = i;
        r.RODITELJ = i - 1;
        r.NAZIV = QString::number(i);
        chain.push_back(r);
    }
    TreeQueue queue;
    walkTree(chain, queue, 0, 0, TreeIcon::Level);
    TreeQueueModel model;
    model.setQueue(queue);
    // Only the first kShownDepth levels nest. The rows at level kShownDepth and deeper, depth −
    // kShownDepth + 1 of them, all hang as siblings under the row at level kShownDepth − 1. The
    // count reported is the number past the first of them.
    EXPECT_EQ(model.rowsBelowShownDepth(), depth - TreeQueueModel::kShownDepth);
    // Every row is there: the bound's last level holds the rest, in their order.
    const QModelIndex last = model.indexOfPosition(depth - 1);
    int levels = 1;
    for (QModelIndex i = last; model.parent(i).isValid(); i = model.parent(i))
        ++levels;
    EXPECT_EQ(levels, TreeQueueModel::kShownDepth);
    const QModelIndex above = model.parent(last);
    // With K = kShownDepth, rows K through depth are all children of row K − 1, which makes depth
    // − K + 1 of them in queue order, starting with the row named K.
    EXPECT_EQ(model.rowCount(above), depth - TreeQueueModel::kShownDepth + 1);
    EXPECT_EQ(model.index(0, 0, above).data().toString(), QString::number(TreeQueueModel::kShownDepth));
    EXPECT_EQ(last.data(TreeQueueModel::LevelRole).toInt(), depth) << "the row keeps its own level";

    // Shown in a real tree, expanded; said once per tree, after the fill.
    testsupport::presenter().clear();
    QTreeView view;
    view.setModel(&model);
    tellDepthBound(model, &view);
    view.expandAll();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.scrollTo(last);
    // QTRY_COMPARE keeps processing events until the text arrives, so the notice may come after
    // the view is shown and filled, not at once.
    QTRY_COMPARE(testsupport::presenter().texts(), QStringList{TreeQueueModel::depthBoundText()});
    // Setting the same deep queue again and telling again must not repeat the notice: one text in
    // all.
    model.setQueue(queue);
    tellDepthBound(model, &view);
    QCoreApplication::processEvents();
    EXPECT_EQ(testsupport::presenter().texts().size(), 1);
    // A queue within the bound says nothing and hangs every row at its own level.
    TreeQueueModel shallow;
    // The first ten rows of the chain reach level 10 only, which this test expects to be within
    // the bound.
    TreeQueue some(queue.begin(), queue.begin() + 10);
    shallow.setQueue(some);
    EXPECT_EQ(shallow.rowsBelowShownDepth(), 0);
    EXPECT_FALSE(shallow.takeDepthNotice());
}
