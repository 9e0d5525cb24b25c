/*
 * Tests SDD::M2M_CLASS, which links products to a document's items by drag and drop: a drop on
 * FWDMGR inserts an item for the dragged product, a drop on BWDMGR deletes a link. The fixture
 * fills three products, lists them in a "from" Browse and document 1's items in a "to" Browse, and
 * pairs PRU:ID with IDS:PROIZVODUSLUGAID. INIT takes the expression telling whether the current
 * product is linked, INITDD builds the managers, and the "from" filter hides what is linked until
 * KILL gives the list its own filter back.
 */
#include "tests/data/DataFixture.h"

#include "extensions/DragLink.h"
#include "runtime/Browse.h"
#include "runtime/BrowseView.h"
#include "runtime/FileBrowse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

#include "tests/support/WaitFor.h"

#include <functional>

namespace {

// Products dragged onto a document's items: the items link documents and products.
class DragLink : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(Relate(Tbl::ProizvodUsluga).Open(), 0);
        ASSERT_EQ(Relate(Tbl::IDStavke).Open(), 0);
        // Inserted in order, the products get IDs 1 to 3, so Matica is 2 and Podloška 3 in the
        // expected item lists; both lists below are ordered by ID.
        for (const char* name : {"Vijak", "Matica", "Podloška"}) {
            Access(Tbl::ProizvodUsluga).clearBuffer();
            PRU().NAZIV = name;
            ASSERT_EQ(Access(Tbl::ProizvodUsluga).Insert(), 0);
        }
        products = std::make_unique<vrt::FileBrowseSource>(
            Access(Tbl::ProizvodUsluga), Relate(Tbl::ProizvodUsluga),
            std::vector<vrt::FileBrowseSource::Column>{{"Naziv", [] { return QString::fromStdString(PRU().NAZIV); }}});
        products->addOrder({-1, "+PRU:ID", 0});
        items = std::make_unique<vrt::FileBrowseSource>(
            Access(Tbl::IDStavke), Relate(Tbl::IDStavke),
            std::vector<vrt::FileBrowseSource::Column>{{"Proizvod", [] { return QString::number(IDS().PROIZVODUSLUGAID); }}});
        items->addOrder({-1, "+IDS:ID", 0});
        from = std::make_unique<vrt::Browse>(*products);
        from->addOrder({"ID", -1});
        to = std::make_unique<vrt::Browse>(*items);
        to->addOrder({"ID", -1});
        // The "to" list starts on document 1's items.
        to->setFilter("IDS:DOKUMENTID = 1");
        from->resetFromView();
        to->resetFromView();
        fromView = std::make_unique<vrt::BrowseView>(*from);
        toView = std::make_unique<vrt::BrowseView>(*to);
        link.ADDENTITY("F", {&Relate(Tbl::ProizvodUsluga), &Access(Tbl::ProizvodUsluga), from.get(), fromView.get()});
        link.ADDENTITY("T", {&Relate(Tbl::IDStavke), &Access(Tbl::IDStavke), to.get(), toView.get()});
        link.ADDENTITY("X", {});
        // ADDPAIR checks the fields: the known pair is taken, one naming PRU:NEMA is refused.
        ASSERT_TRUE(link.ADDPAIR("PRU:ID", "IDS:PROIZVODUSLUGAID"));
        ASSERT_FALSE(link.ADDPAIR("PRU:NEMA", "IDS:PROIZVODUSLUGAID"));
    }
    QStringList fromNames()
    {
        QStringList out;
        for (const auto& r : from->model().rows())
            out << r.cells[0];
        return out;
    }
    // The product ID of each item on the "to" list.
    QStringList linked()
    {
        QStringList out;
        for (const auto& r : to->model().rows())
            out << r.cells[0];
        return out;
    }
    int itemRows()
    {
        const auto rows = query("SELECT COUNT(*) FROM IDStavke");
        // -1 when the count query returns no row.
        return rows.empty() ? -1 : std::stoi(rows[0]);
    }

    // Returning true from BEFOREJOINING refuses the link; primeLink gives each new item the
    // document in document, so drops land on the document shown.
    struct Refusing : SDD::M2M_CLASS {
        bool refuse = false;
        long document = 1;
        bool BEFOREJOINING() override { return refuse; }
        void primeLink() override { IDS().DOKUMENTID = document; }
    };
    // The "from" list leaves out what is linked to the document shown, whichever it is: moving
    // to another document brings back what is linked only elsewhere. Found by asking the
    // expression for each record, or from one read of the document's links.
    void followDocuments(bool readLinksOnce)
    {
        // document is captured by reference, so the expression asks about whichever document
        // show() last set.
        long document = 1;
        std::function<QString()> parentLinks;
        if (readLinksOnce)
            parentLinks = [&] { return QStringLiteral("IDS:DOKUMENTID = %1").arg(document); };
        link.INIT([&] { return QStringLiteral("IDS:DOKUMENTID = %1 AND IDS:PROIZVODUSLUGAID = %2").arg(document).arg(PRU().ID); },
                  parentLinks);
        link.INITDD(true);
        const auto show = [&](long d) {
            // link.document is what primeLink writes into new items, so both must follow the shown
            // document.
            document = link.document = d;
            to->setFilter(QStringLiteral("IDS:DOKUMENTID = %1").arg(d));
        };
        ASSERT_TRUE(link.FWDMGR->dropRow(1, {})); // Matica on document 1
        EXPECT_EQ(fromNames(), QStringList({"Vijak", "Podloška"}));
        struct Step {
            long document;
            int drop; // the "from" row dropped on it, -1 none
            QStringList from, linked;
        };
        // Traced: document 2 has no links, so all three show; Vijak dropped there is linked as 1
        // and leaves; back on document 1 only Matica's link, 2, shows and Vijak is listed again;
        // document 3 has none.
        const Step steps[] = {
            {2, -1, {"Vijak", "Matica", "Podloška"}, {}},
            {2, 0, {"Matica", "Podloška"}, {"1"}}, // Vijak on document 2
            {1, -1, {"Vijak", "Podloška"}, {"2"}},
            {2, -1, {"Matica", "Podloška"}, {"1"}},
            {3, -1, {"Vijak", "Matica", "Podloška"}, {}},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.document);
            show(s.document);
            if (s.drop >= 0) {
                ASSERT_TRUE(link.FWDMGR->dropRow(s.drop, {}));
            }
            EXPECT_EQ(fromNames(), s.from);
            EXPECT_EQ(linked(), s.linked);
        }
        // Unlinking on document 2 brings Vijak back there; document 1 keeps Matica's link.
        show(2);
        // Row 0 of document 2's items is Vijak's link; dragging it back deletes it.
        ASSERT_TRUE(link.BWDMGR->dropRow(0, {}));
        EXPECT_EQ(fromNames(), QStringList({"Vijak", "Matica", "Podloška"}));
        show(1);
        EXPECT_EQ(fromNames(), QStringList({"Vijak", "Podloška"}));
        link.KILL();
        // The list had no filter of its own, so KILL leaves it empty.
        EXPECT_EQ(from->filter(), "");
    }

    std::unique_ptr<vrt::FileBrowseSource> products, items;
    std::unique_ptr<vrt::Browse> from, to;
    std::unique_ptr<vrt::BrowseView> fromView, toView;
    Refusing link;
};

TEST_F(DragLink, DroppingLinksAndDraggingBackUnlinks)
{
    link.INIT([] { return QStringLiteral("IDS:DOKUMENTID = 1 AND IDS:PROIZVODUSLUGAID = %1").arg(PRU().ID); });
    link.INITDD(true);
    ASSERT_TRUE(link.FWDMGR && link.BWDMGR);
    // The pair's ID is SDD followed by seven characters.
    EXPECT_TRUE(link.FWDMGR->ID.startsWith("SDD"));
    EXPECT_EQ(link.FWDMGR->ID.size(), 10);

    // Row 1 of the ID-ordered product list is Matica, ID 2.
    ASSERT_TRUE(link.FWDMGR->dropRow(1, {}));
    EXPECT_EQ(linked(), QStringList{"2"});
    EXPECT_TRUE(link.ISUSED()); // Matica is on the document now
    ASSERT_TRUE(link.FWDMGR->dropRow(1, {})); // Podloška, which took Matica's row
    EXPECT_EQ(linked(), QStringList({"2", "3"}));
    EXPECT_EQ(itemRows(), 2);

    // A drop of another pair on the same list is not this pair's.
    std::unique_ptr<QMimeData> other(link.FWDMGR->dragData(0));
    // The drag now names another pair's ID, so this manager refuses the drop and inserts nothing.
    other->setData(SDD::DRAGANDDROPCLASS::mimeType(), "SDD000000F");
    EXPECT_FALSE(link.FWDMGR->takeDrop(other.get(), {}));
    EXPECT_EQ(itemRows(), 2);

    // Back: no question, the link goes.
    ASSERT_TRUE(link.BWDMGR->dropRow(0, {}));
    EXPECT_EQ(linked(), QStringList{"3"});
    EXPECT_EQ(itemRows(), 1);
    EXPECT_TRUE(testsupport::presenter().calls("message").empty());
    // After the unlink the list is Vijak and Matica, so row 1 is Matica, whose link is gone.
    from->select(1);
    ASSERT_TRUE(products->load(from->selectedId()));
    EXPECT_FALSE(link.ISUSED());
}

TEST_F(DragLink, ALinkedRecordLeavesTheFromListAndComesBackWithItsLastLink)
{
    // The list's own filter, which the link combines with its own and KILL restores exactly.
    from->setFilter("PRU:ID > 0");
    from->resetFromView();
    link.INIT([] { return QStringLiteral("IDS:DOKUMENTID = 1 AND IDS:PROIZVODUSLUGAID = %1").arg(PRU().ID); });
    link.INITDD(true);
    ASSERT_EQ(fromNames(), QStringList({"Vijak", "Matica", "Podloška"}));
    ASSERT_TRUE(link.FWDMGR->dropRow(1, {})); // Matica
    EXPECT_EQ(fromNames(), QStringList({"Vijak", "Podloška"}));
    ASSERT_TRUE(link.FWDMGR->dropRow(1, {})); // Podloška, now the second row
    EXPECT_EQ(fromNames(), QStringList{"Vijak"});
    EXPECT_EQ(linked(), QStringList({"2", "3"}));
    ASSERT_TRUE(link.BWDMGR->dropRow(0, {})); // Matica's link back
    EXPECT_EQ(fromNames(), QStringList({"Vijak", "Matica"}));
    EXPECT_TRUE(from->filter().startsWith("(PRU:ID > 0) AND ")); // the list's own filter stays
    link.KILL();
    EXPECT_EQ(from->filter(), "PRU:ID > 0");
}

TEST_F(DragLink, TheFromListFollowsTheCurrentDocument)
{
    followDocuments(false);
}

TEST_F(DragLink, TheFromListFollowsTheCurrentDocumentFromOneReadOfItsLinks)
{
    followDocuments(true);
}

TEST_F(DragLink, ADropActsOnTheDraggedRecordOrOnNothing)
{
    // No expression, and only the forward manager.
    link.INIT();
    link.INITDD(false);
    // What a drag carries names the record, whatever row it has in the receiving list.
    struct Case {
        const char* what;
        std::function<void(QMimeData&)> change;
        QStringList linked;
    };
    // Rewrites one field of the record description the drag carries, or removes it when value is
    // undefined.
    const auto record = [](QMimeData& d, const char* field, const QJsonValue& value) {
        QJsonObject o = QJsonDocument::fromJson(d.data(SDD::DRAGANDDROPCLASS::recordMimeType())).object();
        if (value.isUndefined())
            o.remove(field);
        else
            o.insert(field, value);
        d.setData(SDD::DRAGANDDROPCLASS::recordMimeType(), QJsonDocument(o).toJson());
    };
    // The cases run in order on the same list: the first two link nothing; the third links record
    // 3 though it names row 2 of another sender; the missing record 99 adds nothing, so 3 stays
    // the only link.
    const std::vector<Case> cases = {
        {"another database", [&](QMimeData& d) { record(d, "database", "Driver=x;Database=/elsewhere.db"); }, {}},
        {"no key", [&](QMimeData& d) { record(d, "key", QJsonValue::Undefined); }, {}},
        {"another program's row 2, record 3", [&](QMimeData& d) {
             record(d, "sender", "1:ff");
             record(d, "row", 2);
             record(d, "key", 3);
         }, {"3"}},
        {"a record that is not there", [&](QMimeData& d) { record(d, "key", 99); }, {"3"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QMimeData> data(link.FWDMGR->dragData(0));
        c.change(*data);
        link.FWDMGR->takeDrop(data.get(), {});
        EXPECT_EQ(linked(), c.linked) << c.what;
    }
}

TEST_F(DragLink, CursorsAndHiddenBarsKeepTheSelection)
{
    SDD::DRAGANDDROPCLASS plain;
    // No cursor files are given, so no cursor is named.
    plain.INIT(fromView.get(), toView.get(), "P");
    EXPECT_EQ(plain.cursorFor("P"), "");
    SDD::DRAGANDDROPCLASS pair;
    // The ID is trimmed; the drop cursor is used for the pair's own ID, the drag cursor for any
    // other.
    pair.INIT(fromView.get(), toView.get(), "  Par  ", ":/drag.png", ":/drop.png");
    EXPECT_EQ(pair.ID, "Par");
    EXPECT_EQ(pair.cursorFor("Par"), ":/drop.png");
    EXPECT_EQ(pair.cursorFor("Drugi"), ":/drag.png");

    const QColor highlight = fromView->palette().color(QPalette::Active, QPalette::Highlight);
    const auto mode = fromView->selectionMode();
    // Hiding the bars keeps the selection mode and paints the highlight in the base colour;
    // showing them brings the highlight back.
    pair.SHOWBARS(false);
    EXPECT_EQ(fromView->selectionMode(), mode);
    EXPECT_EQ(fromView->palette().color(QPalette::Active, QPalette::Highlight),
              fromView->palette().color(QPalette::Active, QPalette::Base));
    pair.SHOWBARS(true);
    EXPECT_EQ(fromView->palette().color(QPalette::Active, QPalette::Highlight), highlight);
    pair.KILL();
    EXPECT_EQ(pair.cursorFor("Par"), "");
}

TEST_F(DragLink, RefusedLinkLeavesNoRecordAndOneWayHasNoWayBack)
{
    link.INIT();
    link.INITDD(false);
    EXPECT_FALSE(link.BWDMGR);
    EXPECT_FALSE(link.ISUSED()); // no filter: never
    link.refuse = true;
    // The drop itself succeeds even when refused, but no item is written.
    ASSERT_TRUE(link.FWDMGR->dropRow(0, {}));
    EXPECT_EQ(itemRows(), 0);
    EXPECT_EQ(linked(), QStringList{});
    link.refuse = false;
    // Without the refusal, dragging row 0 links Vijak, ID 1.
    ASSERT_TRUE(link.FWDMGR->dropRow(0, {}));
    EXPECT_EQ(linked(), QStringList{"1"});
}

} // namespace

// What the expression finds linked leaves the "from" list, whatever the "to" list shows; a
// search the user makes in the "from" list leaves it out too, and stays when a record is linked.
TEST_F(DragLink, TheExpressionHidesWhatIsLinkedAndTheUsersSearchStays)
{
    link.INIT([] { return QStringLiteral("IDS:DOKUMENTID = 1 AND IDS:PROIZVODUSLUGAID = %1").arg(PRU().ID); });
    link.INITDD(true);
    ASSERT_TRUE(link.FWDMGR->dropRow(1, {})); // Matica
    ASSERT_EQ(fromNames(), QStringList({"Vijak", "Podloška"}));

    // The user searches the "from" list: Matica, linked, stays out of what it finds.
    from->setFilter("PRU:ID > 1");
    // The user's filter leaves only Podloška, as Matica is linked; WAIT_EQ waits until the list
    // shows it.
    WAIT_EQ(fromNames(), QStringList({"Podloška"}));
    EXPECT_TRUE(from->filter().startsWith("(PRU:ID > 1) AND ")) << from->filter().toStdString();
    ASSERT_TRUE(link.FWDMGR->dropRow(0, {})); // Podloška
    EXPECT_EQ(fromNames(), QStringList());
    EXPECT_TRUE(from->filter().startsWith("(PRU:ID > 1) AND ")) << from->filter().toStdString();

    // The "to" list narrowed to Podloška's link: Matica is still linked and stays out.
    to->setFilter("IDS:DOKUMENTID = 1 AND IDS:PROIZVODUSLUGAID = 3");
    EXPECT_EQ(linked(), QStringList{"3"});
    EXPECT_EQ(fromNames(), QStringList());
    // Dropped again from elsewhere, Matica gets no second link.
    std::unique_ptr<QMimeData> again(link.FWDMGR->dragData(0));
    QJsonObject record = QJsonDocument::fromJson(again->data(SDD::DRAGANDDROPCLASS::recordMimeType())).object();
    record.insert("sender", "1:ff");
    record.insert("key", 2);
    again->setData(SDD::DRAGANDDROPCLASS::recordMimeType(), QJsonDocument(record).toJson());
    link.FWDMGR->takeDrop(again.get(), {});
    EXPECT_EQ(itemRows(), 2);
    link.KILL();
    // KILL restores the user's filter.
    EXPECT_EQ(from->filter(), "PRU:ID > 1");
}
