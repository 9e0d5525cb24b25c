/*
 * Runs the tree fills against real tables: mail folders, contact groups and income/expense
 * categories read through InboxFolderSource, ContactGroupSource and CategorySource. The fixture's
 * add() inserts rows through each table's manager, linking parents by name, then uses SQL to write
 * what the forms never would: orphans, cycles, triggers and unreadable tables. The tests check
 * that the fills keep every row in the work copies but queue only rows reachable from a root. They
 * also check that categories are seeded only into an empty table, all or none, and that read
 * errors are logged and never taken for an empty table. WarningLog captures Qt warnings for those
 * checks.
 */
#include "procedures/common/TreeQueueModel.h"
#include "procedures/common/TreeTableSources.h"
#include "procedures/common/OpenFiles.h"
#include "services/Quilvo.h"
#include "tests/data/DataFixture.h"
#include "tests/procedures/test_libservices.h"

#include <QAbstractItemModelTester>

#include <map>

using namespace VelmoraDll;
using libservices_test::English;

namespace {

// One fixture row: its parent by name ("" for a root, a name not added before for a missing
// parent) and its ordering number.
struct Node {
    const char* name;
    // An empty string makes a root. A name not yet added makes an orphan, which add() points at ID
    // 999.
    const char* parent;
    int order;
    // Written only for tables whose record has ACCOUNTID. For mail folders it becomes the folder's
    // POPID in the queue.
    int account = 0;
};

// "name:level:icon" per queue row.
QStringList shape(const TreeQueue& q)
{
    QStringList out;
    for (const TreeRow& r : q)
        out << QStringLiteral("%1:%2:%3").arg(r.NAZIV).arg(r.LEVEL).arg(r.ICON);
    return out;
}

// Warnings logged while it lives.
class WarningLog {
public:
    WarningLog()
    {
        // The list is static because a Qt message handler is a plain function with no object. It
        // is cleared here so each log starts empty, and the handler that was in place is saved for
        // the destructor to restore.
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WarningLog::take);
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    QString all() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static void take(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Only warnings are kept; other message types are dropped.
        if (type == QtWarningMsg)
            s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class TreeSourcesTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // When the base fixture skips the test, nothing else is set up.
        if (IsSkipped())
            return;
        vrt::resetHooks();
        testsupport::presenter().clear();
        // Opening the files must succeed before any test touches a table manager.
        ASSERT_EQ(W_First::OpenFilez(), 0);
    }

    // Adds the rows through the base table's manager, parents before their children; the
    // ids by name.
    template <class Prefix>
    std::map<std::string, int> add(Prefix prefix, std::initializer_list<Node> nodes)
    {
        std::map<std::string, int> ids;
        vrt::FileManager& f = Access(prefix.table);
        for (const Node& n : nodes) {
            // Clears the record buffer so no field from the previous node carries into this
            // insert.
            f.clearBuffer();
            auto& r = prefix();
            r.NAZIV = n.name;
            // *n.parent is true only for a non-empty name, so roots are never orphans.
            const bool orphan = *n.parent && !ids.count(n.parent);
            r.TATAID = *n.parent && !orphan ? ids[n.parent] : 0;
            r.REDOSLIJED = n.order;
            // The requires-expression compiles this assignment only for records that have an
            // ACCOUNTID field.
            if constexpr (requires { r.ACCOUNTID; })
                r.ACCOUNTID = n.account;
            EXPECT_EQ(f.Insert(), 0) << n.name << ": " << f.ErrorText().toStdString();
            // The ID is read after Insert, which fills it in, so later nodes can name this one as
            // their parent.
            ids[n.name] = r.ID;
            // A row whose parent is gone, as another program leaves it: this one stores none.
            if (orphan)
                query("UPDATE " + table(prefix.table) + " SET TATAID = 999 WHERE ID = " + std::to_string(r.ID));
        }
        return ids;
    }
    // Quotes the SQL table name for the raw queries.
    std::string table(Tbl t) { return "\"" + Access(t).SqlName() + "\""; }
    std::vector<testsupport::ScriptedPresenter::Call> stops()
    {
        return testsupport::presenter().calls(QStringLiteral("stop"));
    }
};

} // namespace

TEST_F(TreeSourcesTest, MailFoldersOfEveryAccountInOrderWithSubfoldersOrphansLeftOut)
{
    add(INB, {{"Inbox", "", 2, 1},
              {"Outbox", "", 1, 1},
              {"Posao", "Inbox", 3, 1},
              {"Računi", "Posao", 4, 1},
              {"Izgubljeni", "nema", 5, 1},
              {"Ispod izgubljenog", "Izgubljeni", 6, 1},
              {"Drugi", "", 7, 2}});
    query("UPDATE " + table(Tbl::Inbox) + " SET ENNAZIV = 'xInbox_1' WHERE NAZIV = 'Inbox'");

    InboxFolderSource folders;
    S_FillInboxTree(folders);
    S_FillInboxTree(folders);
    // ICON is the row's position in the work copy.
    EXPECT_EQ(shape(InboxQ()), (QStringList{"Outbox:1:1", "Inbox:1:2", "Posao:2:3", "Računi:3:4", "Drugi:1:7"}));
    EXPECT_EQ(IT().size(), 7u);
    ASSERT_EQ(InboxQ().size(), 5u);
    EXPECT_EQ(InboxQ()[1].ENNAZIV, QStringLiteral("xInbox_1"));
    EXPECT_EQ(InboxQ()[1].REDOSLIJED, 2);
    EXPECT_EQ(InboxQ()[2].RODITELJ, InboxQ()[1].ID);
    // POPID comes from ACCOUNTID, and Drugi was added with account 2.
    EXPECT_EQ(InboxQ()[4].POPID, QStringLiteral("2"));
    EXPECT_EQ(folders.errorCode(), 0);

    TreeQueueModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setQueue(InboxQ());
    // Outbox, Inbox and Drugi are the three top-level rows; Posao is Inbox's only child and Računi
    // is Posao's child.
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex inbox = model.index(1, 0);
    ASSERT_EQ(model.rowCount(inbox), 1);
    EXPECT_EQ(model.index(0, 0, model.index(0, 0, inbox)).data().toString(), QStringLiteral("Računi"));
}

TEST_F(TreeSourcesTest, ContactGroupsInOrderWithParentCyclesLeftOut)
{
    const auto ids = add(CONG, {{"Obitelj", "", 3},
                                {"Posao", "", 1},
                                {"Bliža", "Obitelj", 4},
                                {"Djeca", "Bliža", 5},
                                {"X", "", 6},
                                {"Y", "X", 7},
                                {"Sam", "", 8}});
    // Cycles the forms would never write: X <-> Y and a group that is its own parent.
    query("UPDATE " + table(Tbl::CON_Group) + " SET TATAID = " + std::to_string(ids.at("Y")) +
          " WHERE ID = " + std::to_string(ids.at("X")));
    // A group whose TATAID is its own ID is not a root, so it cannot be reached from one.
    query("UPDATE " + table(Tbl::CON_Group) + " SET TATAID = ID WHERE NAZIV = 'Sam'");

    ContactGroupSource groups;
    S_FillContactGroupTree(groups);
    S_FillContactGroupTree(groups);
    // ICON is the level.
    EXPECT_EQ(shape(KontaktiGrupaQ()), (QStringList{"Posao:1:1", "Obitelj:1:1", "Bliža:2:2", "Djeca:3:3"}));
    EXPECT_EQ(KGQT().size(), 7u);

    // Deleting every group must empty the work copy as well as the queue.
    query("DELETE FROM " + table(Tbl::CON_Group));
    S_FillContactGroupTree(groups);
    EXPECT_TRUE(KontaktiGrupaQ().empty());
    EXPECT_TRUE(KGQT().empty());
}

TEST_F(TreeSourcesTest, CategoriesSeededOnceIntoAnEmptyTableOnly)
{
    CategorySource categories;
    English english;
    EXPECT_EQ(categories.rowCount(), 0);
    S_FillPrihodiRashodi(categories, english);
    EXPECT_EQ(shape(PrihodiRashodiQ()), (QStringList{"Income:1:1", "Expenses:1:2"}));
    // The seeded roots are stored with TATAID 0 and TIP 1 for income and 2 for expenses.
    EXPECT_EQ(query("SELECT NAZIV || '|' || TATAID || '|' || TIP FROM " + table(Tbl::PrihodiRashodiKategorija) +
                    " ORDER BY REDOSLIJED"),
              (std::vector<std::string>{"Income|0|1", "Expenses|0|2"}));

    S_FillPrihodiRashodi(categories, english);
    EXPECT_EQ(categories.rowCount(), 2);
    EXPECT_EQ(shape(PrihodiRashodiQ()), (QStringList{"Income:1:1", "Expenses:1:2"}));

    // A table with rows of its own gets nothing added; siblings by ordering number.
    query("DELETE FROM " + table(Tbl::PrihodiRashodiKategorija));
    // Rows added after the delete keep the table non-empty, so no Income or Expenses root joins
    // them; Najam (order 1) comes before Plaća (order 2).
    add(PRK, {{"Plaća", "", 2}, {"Najam", "", 1}, {"Bonus", "Plaća", 3}});
    QUILVO identity;
    S_FillPrihodiRashodi(categories, identity);
    EXPECT_EQ(shape(PrihodiRashodiQ()), (QStringList{"Najam:1:1", "Plaća:1:2", "Bonus:2:3"}));
    EXPECT_EQ(categories.rowCount(), 3);
    EXPECT_TRUE(stops().empty());
}

// Another program's trigger refuses a root: said in one sentence, never the stop window; the
// database's words stay with the source for whoever looks into it.
TEST_F(TreeSourcesTest, AFailedSeedingInsertIsToldInOneSentence)
{
    // The trigger aborts only the TIP 2 insert, so the first root goes in and the second is
    // refused.
    query("CREATE TRIGGER no_expenses BEFORE INSERT ON " + table(Tbl::PrihodiRashodiKategorija) +
          " WHEN NEW.TIP = 2 BEGIN SELECT RAISE(ABORT, 'no expense roots'); END");
    CategorySource categories;
    QUILVO identity;
    S_FillPrihodiRashodi(categories, identity);
    EXPECT_TRUE(stops().empty());
    const auto told = testsupport::presenter().calls(QStringLiteral("message"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, QStringLiteral("Baza podataka nije prihvatila promjenu: promjena nije spremljena."));
    // The source keeps the database's code and words; the user sees only the sentence above.
    EXPECT_EQ(categories.errorCode(), 90);
    EXPECT_TRUE(categories.errorText().contains(QStringLiteral("no expense roots"))) << categories.errorText().toStdString();
    // "Prihodi" was taken back with the refused "Troškovi": the next visit seeds both.
    EXPECT_EQ(categories.rowCount(), 0);
    query("DROP TRIGGER no_expenses");
    S_FillPrihodiRashodi(categories, identity);
    EXPECT_EQ(query("SELECT NAZIV || '|' || TIP FROM " + table(Tbl::PrihodiRashodiKategorija) + " ORDER BY TIP"),
              (std::vector<std::string>{"Prihodi|1", "Troškovi|2"}));
}

TEST_F(TreeSourcesTest, AReadErrorIsReportedAndNeverSeeds)
{
    struct Case {
        const char* what;
        Tbl table;
        std::function<void()> fill;
        // The queue and source are held by reference so each case checks the global queue and the
        // very source its fill used.
        TreeQueue& queue;
        TableSourceError& source;
    };
    InboxFolderSource folders;
    ContactGroupSource groups;
    CategorySource categories;
    QUILVO identity;
    const Case cases[] = {
        {"folders", Tbl::Inbox, [&] { S_FillInboxTree(folders); }, InboxQ(), folders},
        {"groups", Tbl::CON_Group, [&] { S_FillContactGroupTree(groups); }, KontaktiGrupaQ(), groups},
        {"categories", Tbl::PrihodiRashodiKategorija, [&] { S_FillPrihodiRashodi(categories, identity); },
         PrihodiRashodiQ(), categories},
    };
    for (const Case& c : cases) {
        // Replaced under the open manager by a table it cannot read.
        query("DROP TABLE " + table(c.table));
        // The replacement table has only an ID column and one row, so the open manager cannot read
        // it as its own table.
        query("CREATE TABLE " + table(c.table) + " (ID INTEGER PRIMARY KEY)");
        query("INSERT INTO " + table(c.table) + " VALUES (1)");
        // A row put in before the fill; the queue must come out empty after it.
        c.queue.push_back(TreeRow{});          // a stale row that must not survive
        WarningLog log;
        c.fill();
        EXPECT_TRUE(c.queue.empty()) << c.what;
        EXPECT_NE(c.source.errorCode(), 0) << c.what;
        // The read must report a real error, not the end of the rows.
        EXPECT_NE(c.source.errorCode(), int(vrt::RecordNotAvailable)) << c.what;
        EXPECT_TRUE(log.all().contains(c.source.errorText())) << c.what << ": " << log.all().toStdString();
        EXPECT_TRUE(log.all().contains(QStringLiteral("stopped reading at an error"))) << c.what;
    }
    // After a failed read the category row count is −1, not 0, so the table is not treated as
    // empty and is never seeded.
    EXPECT_EQ(categories.rowCount(), -1);
    EXPECT_TRUE(stops().empty()) << "an unreadable table is not an empty one";
}
