// Products, categories, items and documents through the organiser window's own forms.
#include "tests/procedures/BusinessFixture.h"
#include "tests/procedures/OtherProgram.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <set>
#include <thread>

#include "procedures/common/ListLayout.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/documents/BusinessForms.h"
#include "procedures/organiser/lists/ListDefs.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "runtime/DateTime.h"
#include "runtime/FileReplace.h"
#include "runtime/IniFile.h"
#include "services/Quilvo.h"
#include "runtime/Odbc.h"
#include "tests/support/ShippedTranslations.h"

using namespace bt;

// A product that a stored item refers to survives a delete request. Once that item is removed, the
// same request succeeds, so the refusal depends only on the reference from the item.
TEST_F(BusinessTest, AProductUsedByAnItemCannotBeDeleted)
{
    const long cat = addCategory(Tbl::IDKategorija, "Račun");
    const long product = addProduct("Vijak");
    const long doc = addDocument(cat);
    const long item = addItem(doc, product, "1", "0.25", "1.25");
    Script s;
    bool ended = false;
    // Each call reloads the product into its buffer and sets the global request before opening the
    // form, because the form reads both. The outcome is read back from GLOBALRESPONSE, not from
    // the dialog's result.
    auto deleteProduct = [&] {
        load(Tbl::ProizvodUsluga, product);
        GLOBALREQUEST = vrt::DELETE_RECORD;
        s.on("F_Proizvodi", [&](QDialog& d) {
            d.show();
            // The dialog is shown before OK so that its visibility afterwards tells whether the
            // form ended itself during the click.
            const int result = click(d, "?OK");
            ended = !d.isVisible();
            return result;
        });
        forms().F_Proizvodi();
        return int(GLOBALRESPONSE);
    };
    // Cleared first so that the single message asserted below is the refusal and nothing left over
    // from setup.
    testsupport::presenter().clear();
    EXPECT_EQ(deleteProduct(), vrt::REQUEST_CANCELLED);
    EXPECT_TRUE(ended) << "the refusal ends the form at once";
    EXPECT_EQ(count(Access(Tbl::ProizvodUsluga).SqlName()), 1);
    const auto said = testsupport::presenter().calls("message");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said.back().text, QStringLiteral("Proizvod/usluga se koristi u stavkama dokumenta!"));

    // The item is deleted directly through Relate, which must return 0. The second delete attempt
    // then finds no item referring to the product.
    load(Tbl::IDStavke, item);
    ASSERT_EQ(Relate(Tbl::IDStavke).Delete(false), 0);
    EXPECT_EQ(deleteProduct(), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(count(Access(Tbl::ProizvodUsluga).SqlName()), 0);
}

// Each of the four spellings below is refused on OK while the product form stays open. Afterwards
// a fresh name is accepted and a closed picker is shown to report cancellation.
TEST_F(BusinessTest, ADuplicateProductNameKeepsTheFormOpen)
{
    addProduct("Vijak");
    addProduct("Čaj");
    Script s;
    // A name that differs only in case is the same name, for every letter.
    QStringList refused;
    s.on("F_Proizvodi", [&](QDialog& d) {
        for (const QString& same : {QStringLiteral("Vijak"), QStringLiteral("vIJAK"), QStringLiteral("čaj"),
                                    QStringLiteral("ČAJ")}) {
            type(d, "PRU:NAZIV", same);
            click(d, "?OK");
            // Rejected after OK means the save was refused and the form is still in use. The
            // collected list must equal all four spellings.
            if (d.result() == QDialog::Rejected)
                refused << same;
        }
        // Only after the four refusals are a fresh name and a unit entered, and this OK is the
        // step's result.
        type(d, "PRU:NAZIV", QStringLiteral("Matica"));
        type(d, "PRU:JM", QStringLiteral("kom"));
        return click(d, "?OK");
    });
    window->dispatcher().dispatch(1004); // the ribbon's new product
    EXPECT_EQ(refused, (QStringList{"Vijak", "vIJAK", "čaj", "ČAJ"}));
    // Exactly three rows are stored: none of the four spellings was written, and Matica has the
    // unit typed for it.
    EXPECT_EQ(query("SELECT NAZIV || '/' || JM FROM " + tableName(Tbl::ProizvodUsluga) + " ORDER BY ID"),
              (std::vector<std::string>{"Vijak/kom", "Čaj/kom", "Matica/kom"}));
    // Removing Čaj leaves Vijak (first by ID) and Matica. Their order by creation then differs
    // from their order by name, so a sort is visible in the first row.
    query("DELETE FROM " + tableName(Tbl::ProizvodUsluga) + " WHERE NAZIV = 'Čaj'");

    // Closed with "Zatvori", a picker answers cancelled and leaves the buffer's product.
    business::Forms f;
    // A known id in the product buffer, used to show that a cancelled picker does not overwrite
    // it.
    PRU().ID = 1;
    QStringList firstRows;
    s.on("T_Proizvodi", [&](QDialog& d) {
        // A click on a heading orders the list by that column, a second one the other way.
        auto* view = d.findChild<vrt::BrowseView*>(QStringLiteral("?LIST"));
        // The first cell of the first row is recorded before any click and after each one. With
        // Vijak and Matica stored, ascending puts Matica first and the second, descending click
        // brings Vijak back.
        firstRows << view->browse().model().rows().front().cells.front();
        QHeaderView* header = view->horizontalHeader();
        for (int i = 0; i < 2; ++i) {
            // The click lands in the middle of section 0, in the header viewport's coordinates, as
            // a user's click on the heading would.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
            firstRows << view->browse().model().rows().front().cells.front();
        }
        return click(d, "?CLOSE");
    });
    EXPECT_EQ(f.T_Proizvodi(vrt::SELECT_RECORD), vrt::REQUEST_CANCELLED);
    EXPECT_EQ(firstRows, (QStringList{"Vijak", "Matica", "Vijak"}));
    // Id 1 still in the buffer proves that closing did not copy the highlighted row into it.
    EXPECT_EQ(PRU().ID, 1);
}

// Return in the last entry refuses a name already used: the keyboard starts again on the name,
// selected, so the corrected name replaces it; the refusal names the table in the window's
// language.
TEST_F(BusinessTest, ARefusedNameLeavesTheKeyboardOnTheNameSelected)
{
    addProduct("Vijak");
    Script s;
    QString refusal;
    s.on("F_Proizvodi", [&](QDialog& d) {
        // Shown and made active so that keyboard focus is real; hasFocus only turns true for a
        // widget in the active window.
        d.show();
        QApplication::setActiveWindow(&d);
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("PRU:NAZIV"));
        auto* unit = d.findChild<QLineEdit*>(QStringLiteral("PRU:JM"));
        // waitFor polls, because the form may set its focus only after it is shown.
        EXPECT_TRUE(testsupport::waitFor([&] { return name->hasFocus(); })) << "typing starts on the name";
        // Lower-case vijak clashes with the stored Vijak, since names compare without regard to
        // case.
        QTest::keyClicks(name, QStringLiteral("vijak"));
        unit->setFocus();
        QTest::keyClicks(unit, QStringLiteral("kom"));
        // Cleared just before Return, so the last error raised afterwards belongs to this save.
        m_errors.raised.clear();
        // Return in the last entry submits the form. The result must not be Accepted, because the
        // name is taken.
        QTest::keyClick(unit, Qt::Key_Return);
        EXPECT_NE(d.result(), int(QDialog::Accepted));
        if (!m_errors.raised.empty())
            refusal = m_errors.raised.back().second;
        EXPECT_TRUE(testsupport::waitFor([&] { return name->hasFocus(); }));
        // The whole clashing name must be selected, so that the next typing replaces it instead of
        // adding to it.
        EXPECT_EQ(name->selectedText(), QStringLiteral("vijak"));
        // Typing into whatever widget has focus proves that focus really went back to the name
        // entry.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Matica"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return d.result();
    });
    window->dispatcher().dispatch(1004); // the ribbon's new product
    // The refusal must contain the message as the translator renders it, and the table's file name
    // followed by " file".
    EXPECT_TRUE(refusal.contains(VelmoraDll::translator().QVSTR(QStringLiteral("Zapis s tim nazivom već postoji.")))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QString::fromStdString(Access(Tbl::ProizvodUsluga).FILENAMEVALUE) + QStringLiteral(" file")))
        << refusal.toStdString();
    // Only Vijak and Matica are stored; the refused spelling never reached the table.
    EXPECT_EQ(query("SELECT NAZIV || '/' || JM FROM " + tableName(Tbl::ProizvodUsluga) + " ORDER BY ID"),
              (std::vector<std::string>{"Vijak/kom", "Matica/kom"}));
}

// A heading click orders the names by the alphabet whatever their case: č and ć after c, lj
// after l, ž last.
TEST_F(BusinessTest, APickerSortsItsNamesByTheAlphabet)
{
    // The names are added out of order and in mixed case. They include letters outside ASCII and
    // the two-letter lj.
    for (const char* name : {"Žica", "ljepilo", "Ćup", "Cement", "Lim", "čavli", "Dasa"})
        addProduct(name);
    Script s;
    QStringList shown;
    s.on("T_Proizvodi", [&](QDialog& d) {
        auto* view = d.findChild<vrt::BrowseView*>(QStringLiteral("?LIST"));
        // Emitting sectionClicked reaches the sort the way a click does, without having to place
        // the mouse.
        emit view->horizontalHeader()->sectionClicked(0);
        for (const auto& row : view->browse().model().rows())
            shown << row.cells.front();
        return click(d, "?CLOSE");
    });
    business::Forms f;
    f.T_Proizvodi(vrt::SELECT_RECORD);
    // Plain code-point order would put č and Ć after every ASCII letter, and upper case before
    // lower. The expected list keeps each letter in its alphabet place.
    EXPECT_EQ(shown, (QStringList{"Cement", "čavli", "Ćup", "Dasa", "Lim", "ljepilo", "Žica"}));
}

// Every way into a document category's delete asks what goes along (the documents, with their
// items) and takes only what it named: the picker's button, its menu, the Delete key, the form.
TEST_F(BusinessTest, DeletingACategoryAsksOnEveryRouteAndTakesOnlyWhatItNamed)
{
    // Category a holds three documents with two items each, six items in all. Category b holds one
    // document with one item, so seven items exist, and only a is to be deleted.
    const long a = addCategory(Tbl::IDKategorija, "A");
    const long b = addCategory(Tbl::IDKategorija, "B");
    const long product = addProduct("Usluga");
    for (int i = 0; i < 3; ++i) {
        const long doc = addDocument(a);
        addItem(doc, product, "1", "0", "1");
        addItem(doc, product, "2", "0", "2");
    }
    const long kept = addDocument(b);
    addItem(kept, product, "5", "0", "5");
    // The question counts a's three documents exactly; b's document is not included.
    const QString question =
        QStringLiteral("Brisanjem zapisa obrisat će se i: dokumenti u kategoriji (3) s njihovim stavkama. Želite li nastaviti?");

    // "No" on each route deletes nothing.
    const std::vector<std::pair<const char*, std::function<void(QDialog&, vrt::BrowseView&)>>> routes = {
        {"button", [](QDialog& d, vrt::BrowseView&) { click(d, "?DELETE"); }},
        {"menu", [](QDialog&, vrt::BrowseView& v) { v.browse().popup().choose(v.browse().popup().idOf("Delete")); }},
        {"Delete key", [](QDialog&, vrt::BrowseView& v) { QTest::keyClick(&v, Qt::Key_Delete); }},
    };
    // Each route triggers delete on the same selected row. The trace label names the route when an
    // expectation fails.
    for (const auto& [route, press] : routes) {
        SCOPED_TRACE(route);
        testsupport::presenter().clear();
        // The queued No is the answer to the question the delete asks.
        testsupport::presenter().queueButton(vrt::BUTTON_NO);
        Script s;
        s.on("F_ID_Kategorija", [](QDialog& d) { return click(d, "?OK"); });
        // press is copied by an init-capture, because a C++17 lambda cannot capture a structured
        // binding.
        s.on("T_ID_Kategorija", [&, press = press](QDialog& d) {
            auto* view = d.findChild<vrt::BrowseView*>(QStringLiteral("?LIST"));
            // Selecting a by its id makes it the row that each route acts on.
            view->browse().selectId(QVariant::fromValue<qlonglong>(a));
            press(d, *view);
            return click(d, "?CLOSE");
        });
        business::Forms f;
        f.T_ID_Kategorija(0);
        ASSERT_FALSE(testsupport::presenter().calls("message").empty());
        EXPECT_EQ(testsupport::presenter().calls("message").front().text, question);
        // Seven items and two categories after every route prove that No deleted nothing.
        EXPECT_EQ(count(Access(Tbl::IDStavke).SqlName()), 7);
        EXPECT_EQ(count(Access(Tbl::IDKategorija).SqlName()), 2);
    }

    // "Yes", while another program adds a document to the category: nothing goes, and it is said
    // (by the program's own error manager).
    vrt::ErrorClass errors;
    // A local error manager is bound to this thread so the program's own error handling reports
    // here. The guard rebinds the fixture's m_errors when the scope ends, including after a failed
    // assertion.
    corvalde::BindThreadManagers(&errors);
    const testsupport::OnScopeExit rebind([this] { corvalde::BindThreadManagers(&m_errors); });
    // This presenter runs the insert while the question is on screen. A fourth document thus joins
    // a between the count and the delete.
    auto adding = std::make_shared<WriteWhileAsked>("INSERT INTO " + tableName(Tbl::IDokumenti) +
                                                    " (KATEGORIJAID, RBR) VALUES (" + std::to_string(a) + ", 99)");
    vrt::setPresenter(adding);
    // The guard reinstalls the scripted presenter however this scope is left.
    const testsupport::OnScopeExit restore([] { testsupport::installScriptedPresenter(); });
    testsupport::presenter().clear();
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    load(Tbl::IDKategorija, a);
    GLOBALREQUEST = vrt::DELETE_RECORD;
    Script s;
    s.on("F_ID_Kategorija", [](QDialog& d) { return click(d, "?OK"); });
    forms().F_ID_Kategorija();
    // The presenter's why is expected to be empty, and the five documents counted below show that
    // the concurrent insert was stored.
    EXPECT_EQ(adding->why, "");
    // The delete must not complete, because what it would now remove is no longer what the
    // question named.
    EXPECT_NE(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
    EXPECT_EQ(testsupport::presenter().calls("message").back().text, vrt::recordsAddedText());
    // Five documents are a's three, b's one and the one just added; all seven items remain.
    EXPECT_EQ(count(Access(Tbl::IDokumenti).SqlName()), 5);
    EXPECT_EQ(count(Access(Tbl::IDStavke).SqlName()), 7);

    // Asked again, now naming four: "Yes" takes the category with its documents and items only.
    testsupport::installScriptedPresenter();
    // The scripted presenter is back, so this Yes comes from the queue and nothing else is
    // inserted.
    testsupport::presenter().clear();
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    load(Tbl::IDKategorija, a);
    GLOBALREQUEST = vrt::DELETE_RECORD;
    s.on("F_ID_Kategorija", [](QDialog& d) { return click(d, "?OK"); });
    forms().F_ID_Kategorija();
    EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED) << testsupport::presenter().texts().join('|').toStdString();
    ASSERT_FALSE(testsupport::presenter().calls("message").empty());
    // The question now counts four documents: the three original ones plus the one the other
    // program added.
    EXPECT_TRUE(testsupport::presenter().calls("message").front().text.contains(QStringLiteral("(4)")));
    // After Yes only b remains, with its one document and that document's single item.
    EXPECT_EQ(query("SELECT ID FROM " + tableName(Tbl::IDKategorija)), std::vector<std::string>{std::to_string(b)});
    EXPECT_EQ(query("SELECT ID FROM " + tableName(Tbl::IDokumenti)), std::vector<std::string>{std::to_string(kept)});
    EXPECT_EQ(query("SELECT DOKUMENTID FROM " + tableName(Tbl::IDStavke)), std::vector<std::string>{std::to_string(kept)});
}

// A new category's order number is the highest in use plus one, counted per category table. A gap
// left by a delete is not reused.
TEST_F(BusinessTest, ANewCategoryTakesTheNextOrderNumberAfterGaps)
{
    Script s;
    // Types the name into the form's IDK or UDK entry, chosen by the form name's prefix, and
    // clicks OK. It returns a copy of the thread's record buffer for that table.
    auto insert = [&](Tbl t, const char* form, const QString& name) {
        s.on(form, [name, form](QDialog& d) {
            type(d, QString::fromLatin1(form).startsWith("F_ID") ? "IDK:NAZIV" : "UDK:NAZIV", name);
            return click(d, "?OK");
        });
        GLOBALREQUEST = vrt::INSERT_RECORD;
        if (t == Tbl::IDKategorija)
            forms().F_ID_Kategorija();
        else
            forms().F_UD_Kategorija();
        return *static_cast<IDKategorija_Rec*>(corvalde::threadBuffer(t));
    };
    insert(Tbl::IDKategorija, "F_ID_Kategorija", "R1");
    // R1, R2 and R3 receive order numbers 1, 2 and 3; R2's id is kept so it can be deleted.
    const long second = insert(Tbl::IDKategorija, "F_ID_Kategorija", "R2").ID;
    insert(Tbl::IDKategorija, "F_ID_Kategorija", "R3");
    load(Tbl::IDKategorija, second);
    ASSERT_EQ(Relate(Tbl::IDKategorija).Delete(false), 0);
    // With 1 and 3 left, the next number is 3 + 1 = 4, not the row count 2 + 1 = 3.
    EXPECT_EQ(insert(Tbl::IDKategorija, "F_ID_Kategorija", "R4").REDOSLIJED, 4);
    // Incoming categories are numbered on their own, so the first one gets 1 whatever the outgoing
    // table holds.
    EXPECT_EQ(insert(Tbl::UDKategorija, "F_UD_Kategorija", "U1").REDOSLIJED, 1);

    // "Prekid" on a new category leaves no row behind.
    GLOBALREQUEST = vrt::INSERT_RECORD;
    s.on("F_UD_Kategorija", [](QDialog& d) { return click(d, "?CANCEL"); });
    forms().F_UD_Kategorija();
    // The count is still U1's single row after the cancelled insert.
    EXPECT_EQ(count(Access(Tbl::UDKategorija).SqlName()), 1);
}

namespace {
// Fills a new item as a user does: the product from its picker, then the entries in order.
Script::Step itemSteps(long product, std::vector<std::pair<const char*, QString>> entries, const char* finish = "?OK")
{
    // Entries are typed in list order, because later entries are derived from earlier ones. finish
    // defaults to OK; passing ?CANCEL tests abandoning the form.
    return [product, entries, finish](QDialog& d) {
        (void)product;
        for (const auto& [name, text] : entries)
            type(d, name, text);
        return click(d, finish);
    };
}
} // namespace

// Stored amounts are rounded to two places, and the document's amount is the sum of the stored
// gross amounts. Each saved rate becomes the proposal for the next new item.
TEST_F(BusinessTest, ItemsKeepTheDocumentAmountAndTheProposedRate)
{
    const long cat = addCategory(Tbl::IDKategorija, "Račun");
    const long product = addProduct("Vijak");
    const long doc = addDocument(cat);
    Script s;
    // Each new item starts from an empty buffer primed for the same document. Nothing carries over
    // from the previous item except what the form proposes.
    auto newItem = [&](std::vector<std::pair<const char*, QString>> entries) {
        load(Tbl::IDokumenti, doc);
        IDS() = IDStavke_Rec{};
        IDS().DOKUMENTID = int32_t(doc);
        ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
        s.on("T_Proizvodi", [product](QDialog& d) { return pick(d, product); });
        s.on("F_ID_Stavke", itemSteps(product, std::move(entries)));
        GLOBALREQUEST = vrt::INSERT_RECORD;
        forms().F_ID_Stavke();
        EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
    };
    // The example line, a discount percentage and a typed gross amount.
    newItem({{"?IDS:KOLICINA_DECIMAL", "3"}, {"?IDS:CIJENA_DECIMAL", "3,33"}, {"?IDS:RABAT_POST_DECIMAL", "15"},
             {"?IDS:POREZ_STOPA_DECIMAL", "25"}});
    // Only quantity and gross are typed; the rate is the 25 left by the first item. Net is 99.99 /
    // 1.25 = 79.992, stored as 79.99, and tax is 20.00.
    newItem({{"?IDS:KOLICINA_DECIMAL", "3"}, {"?IDS:IZNOS_SPDVOM_DECIMAL", "99,99"}});
    // 2 × 10 = 20 net; at 13 % that gives 2.60 tax and 22.6 gross.
    newItem({{"?IDS:KOLICINA_DECIMAL", "2"}, {"?IDS:CIJENA_DECIMAL", "10"}, {"?IDS:POREZ_STOPA_DECIMAL", "13"}});
    const std::string items = tableName(Tbl::IDStavke);
    // First row traced: 3 × 3.33 = 9.99, less 15 % is 8.4915, stored as 8.49. Tax at 25 % is
    // 2.1225, stored as 2.12, and gross is 8.49 + 2.12 = 10.61. RBR values 1 to 3 follow the
    // insertion order.
    EXPECT_EQ(query("SELECT RBR || ':' || PROIZVODUSLUGAID || ':' || POREZ_STOPA_DECIMAL || ':' || IZNOS_DECIMAL || ':' || "
                    "POREZ_IZNOS_DECIMAL || ':' || IZNOS_SPDVOM_DECIMAL FROM " + items + " ORDER BY RBR"),
              (std::vector<std::string>{"1:" + std::to_string(product) + ":25:8.49:2.12:10.61",
                                        "2:" + std::to_string(product) + ":25:79.99:20.00:99.99",
                                        "3:" + std::to_string(product) + ":13:20:2.60:22.6"}));
    // The document's amount is the items' gross amounts added up as shown: the running
    // total keeps two places (10.61 + 99.99 + 22.60, not the exact 133.2035).
    EXPECT_EQ(one("SELECT IZNOS_DECIMAL FROM " + tableName(Tbl::IDokumenti)), "133.20");
    // The rate of the last item saved is the next one's proposal.
    EXPECT_EQ(business::proposedTaxRate(), QStringLiteral("13"));

    // Deleting the second item with OK leaves the sum of the other two.
    load(Tbl::IDokumenti, doc);
    // The second item is found by its order number, loaded, and deleted through the form's OK
    // under DELETE_RECORD.
    load(Tbl::IDStavke, std::stol(query("SELECT ID FROM " + items + " WHERE RBR = 2")[0]));
    s.on("F_ID_Stavke", [](QDialog& d) { return click(d, "?OK"); });
    GLOBALREQUEST = vrt::DELETE_RECORD;
    forms().F_ID_Stavke();
    // 10.61 + 22.60 = 33.21, the sum of the two remaining items.
    EXPECT_EQ(one("SELECT IZNOS_DECIMAL FROM " + tableName(Tbl::IDokumenti)), "33.21");
    // Items are never renumbered; the delete's OK wrote its rate (25) for the next one.
    newItem({{"?IDS:KOLICINA_DECIMAL", "1"}, {"?IDS:CIJENA_DECIMAL", "1"}});
    // The new item gets 4 after 3 even though 2 is free. At the proposed 25 %, 1 × 1 is 1.25
    // gross.
    EXPECT_EQ(query("SELECT RBR FROM " + items + " ORDER BY RBR"), (std::vector<std::string>{"1", "3", "4"}));

    // "Prekid" changes nothing but still writes the amount from the stored items; it saves no rate.
    ASSERT_TRUE(business::execute("UPDATE " + tableName(Tbl::IDokumenti) + " SET IZNOS_DECIMAL = '7'", {}));
    load(Tbl::IDStavke, std::stol(query("SELECT ID FROM " + items + " WHERE RBR = 1")[0]));
    // A rate of 5 is typed into the first item and then abandoned with ?CANCEL.
    s.on("F_ID_Stavke", itemSteps(product, {{"?IDS:POREZ_STOPA_DECIMAL", "5"}}, "?CANCEL"));
    GLOBALREQUEST = vrt::CHANGE_RECORD;
    forms().F_ID_Stavke();
    EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_CANCELLED);
    // The total had just been overwritten with 7. 33.21 + 1.25 = 34.46 shows that the cancelled
    // form still rewrote it from the stored items.
    EXPECT_EQ(one("SELECT IZNOS_DECIMAL FROM " + tableName(Tbl::IDokumenti)), "34.46");
    EXPECT_EQ(business::proposedTaxRate(), QStringLiteral("25"));
    // The first item keeps 25; the 5 typed before Prekid was neither saved nor proposed.
    EXPECT_EQ(one("SELECT POREZ_STOPA_DECIMAL FROM " + items + " WHERE RBR = 1"), "25");

    // With no items left the amount is 0.
    ASSERT_TRUE(business::execute("DELETE FROM " + items, {}));
    // With no items stored, writeDocumentTotal writes 0.00 with both places.
    ASSERT_TRUE(business::writeDocumentTotal(doc));
    EXPECT_EQ(one("SELECT IZNOS_DECIMAL FROM " + tableName(Tbl::IDokumenti)), "0.00");
}

// An item can only be inserted under a stored document that has a category. Every refusal cancels
// the request and stores nothing.
TEST_F(BusinessTest, AnItemNeedsItsDocumentAndCategory)
{
    // Both buffers are empty and the item has no document id, so the first message asks for a
    // document.
    ID() = IDokumenti_Rec{};
    IDS() = IDStavke_Rec{};
    ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
    GLOBALREQUEST = vrt::INSERT_RECORD;
    forms().F_ID_Stavke();
    EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_CANCELLED);
    EXPECT_EQ(testsupport::presenter().calls("message").back().text, QStringLiteral("Prethodno unesite dokument !"));
    EXPECT_EQ(count(Access(Tbl::IDStavke).SqlName()), 0);

    // A document with category 0 exists, so the document check passes and the category check
    // refuses.
    const long doc = addDocument(0);
    IDS() = IDStavke_Rec{};
    IDS().DOKUMENTID = int32_t(doc);
    ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
    GLOBALREQUEST = vrt::INSERT_RECORD;
    forms().F_ID_Stavke();
    EXPECT_EQ(testsupport::presenter().calls("message").back().text, QStringLiteral("Prethodno odaberite kategoriju !"));
    EXPECT_EQ(count(Access(Tbl::IDStavke).SqlName()), 0);

    // An id that is no stored document: the empty list's mark, and a document another program
    // deleted while the buffer still holds it with its category. Nothing is stored under either.
    const long category = addCategory(Tbl::IDKategorija, "Prazna");
    const long gone = addDocument(category);
    // Another program run removes the row. This program's ID buffer still holds the document and
    // its category, while the table no longer does.
    ASSERT_EQ(otherProgramRuns("DELETE FROM " + tableName(Tbl::IDokumenti) + " WHERE ID = " + std::to_string(gone)), "");
    // For both -1 and the deleted id, the only message must be the document one. The category held
    // in the buffer does not let the item through.
    for (const long given : {-1L, gone}) {
        SCOPED_TRACE(given);
        ID().ID = int32_t(gone);
        ID().KATEGORIJAID = int32_t(category);
        IDS() = IDStavke_Rec{};
        IDS().DOKUMENTID = int32_t(given);
        ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
        testsupport::presenter().clear();
        GLOBALREQUEST = vrt::INSERT_RECORD;
        forms().F_ID_Stavke();
        EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_CANCELLED);
        // texts() is compared whole, which proves no second message follows the refusal.
        EXPECT_EQ(testsupport::presenter().texts(), QStringList{QStringLiteral("Prethodno unesite dokument !")});
        EXPECT_EQ(count(Access(Tbl::IDStavke).SqlName()), 0);
    }
}

// A price too large for its field is refused with a message instead of being cut to fit, and
// nothing is derived from it.
TEST_F(BusinessTest, AnAmountThatDoesNotFitIsRefusedNotCut)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    const long doc = addDocument(cat);
    load(Tbl::IDokumenti, doc);
    IDS() = IDStavke_Rec{};
    IDS().DOKUMENTID = int32_t(doc);
    ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
    Script s;
    QString net;
    s.on("F_ID_Stavke", [&](QDialog& d) {
        type(d, "?IDS:KOLICINA_DECIMAL", "10");
        // Nineteen nines as a price, against a quantity of 10: the test expects a refusal, not a
        // shortened value.
        type(d, "?IDS:CIJENA_DECIMAL", "9999999999999999999");
        // The net entry is read right after the price, before OK, to see whether anything was
        // computed from the refused price.
        net = shown(d, "?IDS:IZNOS_DECIMAL");
        return click(d, "?OK");
    });
    GLOBALREQUEST = vrt::INSERT_RECORD;
    forms().F_ID_Stavke();
    EXPECT_EQ(net, QString()); // nothing computed from the refused price
    bool said = false;
    // Any message that starts with the fixed text counts, because the refusal may come along with
    // other messages.
    for (const auto& c : testsupport::presenter().calls("message"))
        said = said || c.text.startsWith(QStringLiteral("Iznos ne stane u polje:"));
    EXPECT_TRUE(said);
    // The stored row has an empty price and a net of 0, so the refused price was not written in
    // any shortened form.
    EXPECT_EQ(one("SELECT CIJENA_DECIMAL || '|' || IZNOS_DECIMAL FROM " + tableName(Tbl::IDStavke)), "|0");
}

// Covers numbering after a deleted document, terms copied from the latest document, the total of
// the added items, and how the stored method and amounts show when the document is reopened.
TEST_F(BusinessTest, ANewOutgoingDocumentIsNumberedCopiesTermsAndKeepsItsTotals)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    const long other = addCategory(Tbl::IDKategorija, "P");
    const long customer = addContact("Kupac d.o.o.");
    const long product = addProduct("Vijak");
    // Three documents of R (the middle one deleted later) and a later one of P with the terms to copy.
    addDocument(cat);
    // R's documents are numbered 1, 2 and 3. gone is the second one, deleted below, which leaves 3
    // as the highest.
    const long gone = addDocument(cat);
    addDocument(cat);
    addDocument(other);
    // The buffer still holds P's document, the last one added, and Update writes these terms into
    // it.
    ID().ROKPLACANJA = 15;
    ID().NACINPLACANJA = "2";
    ID().NACINOTPREME = "Pošta";
    ID().NAPOMENA = "Hvala";
    ASSERT_EQ(Access(Tbl::IDokumenti).Update(), 0);
    load(Tbl::IDokumenti, gone);
    ASSERT_EQ(Relate(Tbl::IDokumenti).Delete(false), 0);

    Script s;
    // One step per picker and per item form. The two T_Proizvodi/F_ID_Stavke pairs serve the two
    // ?INSERT clicks, in the order they are registered.
    s.on("T_ID_Kategorija", [&](QDialog& d) { return pick(d, cat); });
    s.on("T_Kontakti", [&](QDialog& d) { return pick(d, customer); });
    s.on("T_Proizvodi", [&](QDialog& d) { return pick(d, product); });
    s.on("F_ID_Stavke", itemSteps(product, {{"?IDS:KOLICINA_DECIMAL", "1"}, {"?IDS:CIJENA_DECIMAL", "0,1"}}));
    s.on("T_Proizvodi", [&](QDialog& d) { return pick(d, product); });
    s.on("F_ID_Stavke", itemSteps(product, {{"?IDS:KOLICINA_DECIMAL", "1"}, {"?IDS:CIJENA_DECIMAL", "0,2"}}));
    QString mark, title, term, shipping, total, method;
    bool finance = false;
    s.on("F_ID_Dokumenti", [&](QDialog& d) {
        title = d.findChild<QLabel*>(QStringLiteral("?NASLOV"))->text();
        mark = shown(d, "?ID:BROJDOKUMENTA");
        shipping = shown(d, "?ID:NACINOTPREME");
        // Method code 2, copied from P's document, must show as the second entry of the method
        // list.
        method = d.findChild<QComboBox*>(QStringLiteral("?L:NP"))->currentText();
        finance = d.findChild<QCheckBox*>(QStringLiteral("?ID:UKLJUCIFIN"))->isChecked();
        auto* np = d.findChild<QComboBox*>(QStringLiteral("?L:NP"));
        // Method 4 is chosen before saving; the list's data is matched, not its text.
        np->setCurrentIndex(np->findData(QStringLiteral("4")));
        click(d, "?INSERT");
        click(d, "?INSERT");
        // Read after both items were inserted: 0,1 + 0,2 shows with a decimal comma as 0,30.
        total = d.findChild<QLabel*>(QStringLiteral("?ID:IZNOS_DECIMAL"))->text();
        return click(d, "?OK");
    });
    window->dispatcher().InsertOutgoingDocument();
    EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
    // Only the first three openings are fixed: the form itself, then the category and contact
    // pickers that it opens before any editing.
    EXPECT_EQ(s.opened.mid(0, 3), (QStringList{"F_ID_Dokumenti", "T_ID_Kategorija", "T_Kontakti"}));
    EXPECT_EQ(title, QStringLiteral("Unos novog zapisa"));
    // The highest number left in R is 3, so 3 + 1 = 4; reusing the deleted 2 would repeat a mark.
    EXPECT_EQ(mark, QStringLiteral("R-4")); // the highest number in use + 1, never a repeat
    EXPECT_EQ(shipping, QStringLiteral("Pošta"));
    EXPECT_EQ(method, QStringLiteral("Gotovina"));
    EXPECT_TRUE(finance);
    EXPECT_EQ(total, QStringLiteral("0,30"));
    const long id = ID().ID;
    // The stored row carries R's id, order number 4, the mark, the customer, the copied term and
    // note, the chosen method 4, the total with a decimal point and today's ISO date.
    EXPECT_EQ(one("SELECT KATEGORIJAID || '|' || RBR || '|' || BROJDOKUMENTA || '|' || KUPACID || '|' || ROKPLACANJA || '|' || "
                  "NACINPLACANJA || '|' || NAPOMENA || '|' || IZNOS_DECIMAL || '|' || DATUM FROM " +
                  tableName(Tbl::IDokumenti) + " WHERE ID = " + std::to_string(id)),
              std::to_string(cat) + "|4|R-4|" + std::to_string(customer) + "|15|4|Hvala|0.30|" +
                  QDate::currentDate().toString(Qt::ISODate).toStdString());

    // Reopened, the payment method shows what was stored; the items list every column within
    // its edges at the form's size, the amounts right-aligned.
    Script again;
    // All measurements are taken inside the step, while the form is shown at its own size, and are
    // checked after it closes.
    int lastEdge = 0, listWidth = 0, leftGap = 0, rightGap = 0, cellWidth = 0;
    again.on("F_ID_Dokumenti", [&](QDialog& d) {
        method = d.findChild<QComboBox*>(QStringLiteral("?L:NP"))->currentText();
        total = d.findChild<QLabel*>(QStringLiteral("?LN:UKUPNO"))->text();
        d.show();
        auto* list = d.findChild<QTableView*>(QStringLiteral("?LIST"));
        QHeaderView* header = list->horizontalHeader();
        // The logical index at the last visual position gives the rightmost column even if columns
        // were moved.
        const int last = header->logicalIndex(header->count() - 1);
        lastEdge = header->sectionViewportPosition(last) + header->sectionSize(last);
        listWidth = list->viewport()->width();
        // The second item's amount ("0,20") in its cell: where its figures stand.
        const QRect cell = list->visualRect(list->model()->index(1, 4)).adjusted(2, 2, -2, -2);
        // Cell (1, 4) holds the second row's amount. Shrinking it by 2 pixels on every side keeps
        // grid lines out of the image.
        const QImage shot = list->viewport()->grab(cell).toImage();
        // The pixel at the left edge, halfway down, is taken as the background; any other colour
        // counts as text.
        const QRgb ground = shot.pixel(0, shot.height() / 2);
        int first = shot.width(), end = -1;
        // Every column is scanned top to bottom. first ends at the leftmost column containing a
        // text pixel and end at the rightmost; both keep their start values if the cell is blank.
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (shot.pixel(x, y) != ground) {
                    first = std::min(first, x);
                    end = x;
                }
        cellWidth = shot.width();
        leftGap = first;
        // rightGap counts the background columns after the last text pixel.
        rightGap = shot.width() - 1 - end;
        return click(d, "?CANCEL");
    });
    GLOBALREQUEST = vrt::CHANGE_RECORD;
    forms().F_ID_Dokumenti(std::nullopt);
    // Code 4 shows as Kreditna kartica, the fourth entry of the method list.
    EXPECT_EQ(method, QStringLiteral("Kreditna kartica"));
    EXPECT_EQ(total, QStringLiteral("0,30"));
    EXPECT_LE(lastEdge, listWidth) << "\"Ukupno\" within the list";
    EXPECT_LT(rightGap, 8) << "the figures end at the cell's right";
    // A left gap larger than a third of the cell and a right gap under 8 pixels together mean the
    // figures are right-aligned.
    EXPECT_GT(leftGap, cellWidth / 3) << "and start well inside it";
}

// An item added inside a new document's form is stored while that form is still open. Prekid on
// the document then removes both the document and that item.
TEST_F(BusinessTest, CancellingANewDocumentTakesItsItemsToo)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    const long customer = addContact("Kupac");
    const long product = addProduct("Vijak");
    Script s;
    s.on("T_ID_Kategorija", [&](QDialog& d) { return pick(d, cat); });
    s.on("T_Kontakti", [&](QDialog& d) { return pick(d, customer); });
    s.on("T_Proizvodi", [&](QDialog& d) { return pick(d, product); });
    s.on("F_ID_Stavke", itemSteps(product, {{"?IDS:KOLICINA_DECIMAL", "2"}, {"?IDS:CIJENA_DECIMAL", "5"}}));
    int itemsMeanwhile = -1;
    s.on("F_ID_Dokumenti", [&](QDialog& d) {
        click(d, "?INSERT");
        // Counted after the item form's OK, while the document form is still open.
        itemsMeanwhile = count(Access(Tbl::IDStavke).SqlName());
        return click(d, "?CANCEL");
    });
    window->dispatcher().InsertOutgoingDocument();
    EXPECT_EQ(itemsMeanwhile, 1);
    EXPECT_EQ(count(Access(Tbl::IDokumenti).SqlName()), 0);
    EXPECT_EQ(count(Access(Tbl::IDStavke).SqlName()), 0);
}

// Two threads saving outgoing documents at the same time must never receive the same mark. Their
// order numbers must also run from 1 to 30 without a gap.
TEST_F(BusinessTest, TwoWindowsSavingAtOnceNeverShareANumber)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    constexpr int perThread = 15;
    // Each pass primes a fresh document buffer on the calling thread, sets the category and saves.
    // The mark is then read from that thread's buffer.
    auto writer = [cat](std::vector<std::string>* marks) {
        for (int i = 0; i < perThread; ++i) {
            ASSERT_EQ(Access(Tbl::IDokumenti).PrimeRecord(), 0);
            ID().KATEGORIJAID = int32_t(cat);
            QString why;
            // An ASSERT inside a lambda only returns from the lambda, so a failed save ends this
            // thread's loop with fewer marks.
            ASSERT_TRUE(business::saveOutgoingDocument(0, QString(), &why)) << why.toStdString();
            marks->push_back(ID().BROJDOKUMENTA);
        }
        // Called at the end of every thread body here, including the reader's below, so each
        // thread's table managers end on the thread that used them.
        corvalde::KILLTABLEMANAGERS();
    };
    std::vector<std::string> a, b;
    std::thread t1(writer, &a), t2(writer, &b);
    t1.join();
    t2.join();
    // Thirty distinct marks from thirty saves means none was repeated, whether across threads or
    // within one.
    std::set<std::string> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), size_t(2 * perThread));
    // Read on a connection of its own: the window's lists keep this thread's snapshot.
    std::string numbers;
    std::thread([&] {
        business::query("SELECT COUNT(DISTINCT RBR) || '|' || MAX(RBR) FROM " + business::table(Tbl::IDokumenti), {},
                        [&](vrt::odbc::Statement& st) {
                            // Column 1 holds the combined text; returning false stops the row
                            // callback after the first row.
                            numbers = st.text(1).value_or("");
                            return false;
                        });
        corvalde::KILLTABLEMANAGERS();
    }).join();
    // Thirty distinct order numbers with a maximum of 30 means each of 1 to 30 was used exactly
    // once.
    EXPECT_EQ(numbers, std::to_string(2 * perThread) + "|" + std::to_string(2 * perThread));
}

// An incoming document cannot be saved without a category, and a cancelled form stores nothing.
// The supplier comes from a given contact, from a picker, or is none.
TEST_F(BusinessTest, IncomingDocumentsNeedACategoryAndLeaveNothingWhenCancelled)
{
    const long cat = addCategory(Tbl::UDKategorija, "Ulazni");
    const long supplier = addContact("Dobavljač d.o.o.");
    Script s;
    // Category picker cancelled at opening; the supplier picked; OK opens the picker again,
    // cancelling keeps the form open; "Prekid" leaves no row.
    s.on("T_Kontakti", [&](QDialog& d) { return pick(d, supplier); });
    // Only the contact picker gets a step here; the category picker appears twice in the opened
    // list below, both times without a pick.
    bool openAfterOk = false;
    QString date;
    bool finance = false;
    s.on("F_UD_Dokumenti", [&](QDialog& d) {
        date = d.findChild<QDateEdit*>(QStringLiteral("?UD:DATUM"))->date().toString(Qt::ISODate);
        finance = d.findChild<QCheckBox*>(QStringLiteral("?UD:UKLJUCIFIN"))->isChecked();
        click(d, "?OK");
        // Rejected after OK means the form stayed open, because the category was still missing.
        openAfterOk = d.result() == QDialog::Rejected;
        return click(d, "?CANCEL");
    });
    window->dispatcher().InsertIncomingDocument();
    // The second T_UD_Kategorija is the picker that OK opened.
    EXPECT_EQ(s.opened, (QStringList{"F_UD_Dokumenti", "T_UD_Kategorija", "T_Kontakti", "T_UD_Kategorija"}));
    EXPECT_TRUE(openAfterOk);
    // A new incoming document proposes today's date and has the finance box ticked.
    EXPECT_EQ(date, QDate::currentDate().toString(Qt::ISODate));
    EXPECT_TRUE(finance);
    EXPECT_EQ(count(Access(Tbl::UDokumenti).SqlName()), 0);

    // From a contact's list: the contact is the supplier and only the category is asked for.
    Script t;
    t.on("T_UD_Kategorija", [&](QDialog& d) { return pick(d, cat); });
    t.on("F_UD_Dokumenti", [&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("?UD:BROJDOKUMENTA"))->setText(QStringLiteral("UR-7"));
        // Typed with a dot for thousands and a comma for decimals; it is stored as 1234.56.
        type(d, "?UD:IZNOS_DECIMAL", QStringLiteral("1.234,56"));
        return click(d, "?OK");
    });
    ASSERT_EQ(Access(Tbl::UDokumenti).PrimeRecord(), 0);
    GLOBALREQUEST = vrt::INSERT_RECORD;
    // The supplier's id is passed in, so no contact picker is opened.
    forms().F_UD_Dokumenti(supplier);
    EXPECT_EQ(t.opened, (QStringList{"F_UD_Dokumenti", "T_UD_Kategorija"}));
    // RBR 1: the first, cancelled attempt used up no number.
    EXPECT_EQ(one("SELECT KATEGORIJAID || '|' || DOBAVLJACID || '|' || BROJDOKUMENTA || '|' || IZNOS_DECIMAL || '|' || RBR FROM " +
                  tableName(Tbl::UDokumenti)),
              std::to_string(cat) + "|" + std::to_string(supplier) + "|UR-7|1234.56|1");

    // No supplier: the picker cancelled, the document is saved with none (0).
    Script u;
    u.on("T_UD_Kategorija", [&](QDialog& d) { return pick(d, cat); });
    u.on("F_UD_Dokumenti", [&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("?UD:BROJDOKUMENTA"))->setText(QStringLiteral("UR-8"));
        return click(d, "?OK");
    });
    window->dispatcher().InsertIncomingDocument();
    // The contact picker opens but has no step in u, so no supplier is chosen.
    EXPECT_EQ(u.opened, (QStringList{"F_UD_Dokumenti", "T_UD_Kategorija", "T_Kontakti"}));
    // A missing supplier is stored as 0.
    EXPECT_EQ(one("SELECT DOBAVLJACID FROM " + tableName(Tbl::UDokumenti) + " WHERE BROJDOKUMENTA = 'UR-8'"), "0");

    // A contact that is gone by the time the form opens: its picker opens at once, and the
    // contact picked there is the supplier.
    Script v;
    v.on("T_UD_Kategorija", [&](QDialog& d) { return pick(d, cat); });
    v.on("T_Kontakti", [&](QDialog& d) { return pick(d, supplier); });
    QString shownSupplier;
    v.on("F_UD_Dokumenti", [&](QDialog& d) {
        shownSupplier = shown(d, "?LC:DOBAVLJAC");
        d.findChild<QLineEdit*>(QStringLiteral("?UD:BROJDOKUMENTA"))->setText(QStringLiteral("UR-9"));
        return click(d, "?OK");
    });
    ASSERT_EQ(Access(Tbl::UDokumenti).PrimeRecord(), 0);
    GLOBALREQUEST = vrt::INSERT_RECORD;
    // An id 1000 past the stored contact names no stored contact, so the form falls back to the
    // contact picker.
    forms().F_UD_Dokumenti(supplier + 1000);
    EXPECT_EQ(v.opened, (QStringList{"F_UD_Dokumenti", "T_UD_Kategorija", "T_Kontakti"}));
    // The supplier shown on the form is the one picked, by name.
    EXPECT_EQ(shownSupplier, QString::fromUtf8("Dobavljač d.o.o."));
    EXPECT_EQ(one("SELECT DOBAVLJACID FROM " + tableName(Tbl::UDokumenti) + " WHERE BROJDOKUMENTA = 'UR-9'"),
              std::to_string(supplier));
}

// The settings window reads its days and company name from Standard.ini. OK writes every License
// key plus the day keys, and Zatvori writes nothing.
TEST_F(BusinessTest, CompanySettingsReadAndWriteTheirKeys)
{
    const QString ini = m_folder->file("Standard.ini");
    // Removed so the window starts without a file and shows its defaults.
    QFile::remove(ini);
    Script s;
    QStringList ticked;
    QString company = QStringLiteral("<none>");
    s.on("W_Postavke", [&](QDialog& d) {
        for (int i = 1; i <= 7; ++i)
            if (d.findChild<QCheckBox*>(QStringLiteral("?NERADNI%1").arg(i))->isChecked())
                ticked << QString::number(i);
        company = shown(d, "?COMPANYNAME");
        d.findChild<QCheckBox*>(QStringLiteral("?NERADNI6"))->setChecked(true);
        d.findChild<QLineEdit*>(QStringLiteral("?COMPANYNAME"))->setText(QStringLiteral("Velmora d.o.o."));
        return click(d, "?OK");
    });
    window->dispatcher().dispatch(1010);
    // With no file, only day 7 is ticked and the company name is empty.
    EXPECT_EQ(ticked, QStringList{"7"});
    EXPECT_EQ(company, QString());
    vrt::IniFile file(ini);
    // OK writes all the License keys in this order, including the ones left unchanged.
    EXPECT_EQ(file.keys(QStringLiteral("License")),
              (QStringList{"CompanyName", "CompanySlogan", "PerosnInCharge", "Street", "City", "State", "Zip", "Phone",
                           "Fax", "Web", "Email"}));
    EXPECT_EQ(file.get("License", "CompanyName"), QStringLiteral("Velmora d.o.o."));
    // Ticked days 6 and 7 store these non-zero texts, and the unticked day 1 stores 0.
    EXPECT_EQ(file.get("Gantt", "NonWorking6"), QStringLiteral("64"));
    EXPECT_EQ(file.get("Gantt", "NonWorking7"), QStringLiteral("1"));
    EXPECT_EQ(file.get("Gantt", "NonWorking1"), QStringLiteral("0"));
    // The last message asks for a restart before the changes show.
    EXPECT_EQ(testsupport::presenter().calls("message").back().text,
              QStringLiteral("Da bi promjene bile vidljive,program ponovno pokrenite!"));

    // "Zatvori" leaves the file as it was, byte for byte; an empty day key reads as 0.
    ASSERT_TRUE(file.put("Gantt", "NonWorking7", QString()));
    // A byte copy of the file, taken after the empty day 7 key was written, is the reference that
    // Zatvori must leave intact.
    const QByteArray before = m_folder->read("Standard.ini");
    ticked.clear();
    s.on("W_Postavke", [&](QDialog& d) {
        for (int i = 1; i <= 7; ++i)
            if (d.findChild<QCheckBox*>(QStringLiteral("?NERADNI%1").arg(i))->isChecked())
                ticked << QString::number(i);
        // The changed name is followed by ?CLOSE and must not reach the file.
        d.findChild<QLineEdit*>(QStringLiteral("?COMPANYNAME"))->setText(QStringLiteral("Drugo"));
        return click(d, "?CLOSE");
    });
    window->dispatcher().dispatch(1010);
    // Day 6 stays ticked from the earlier save, and the empty day 7 key reads as unticked.
    EXPECT_EQ(ticked, QStringList{"6"});
    EXPECT_EQ(m_folder->read("Standard.ini"), before);
}

// Settings that cannot be written (the disk full): the one failure is told with its reason,
// the window stays with what was typed, and OK once there is room saves it all.
TEST_F(BusinessTest, CompanySettingsNotWrittenAreToldWithTheirReasonAndKeptInTheWindow)
{
    const QString ini = m_folder->file("Standard.ini");
    QFile::remove(ini);
    ASSERT_TRUE(vrt::IniFile(ini).put("Gantt", "NonWorking7", QStringLiteral("1"))); // one key unchanged by the save
    // The bytes before any save; after the second OK the file must differ from them.
    const QByteArray before = m_folder->read("Standard.ini");
    Script s;
    QString kept;
    int firstResult = -1;
    QStringList toldFirst;
    s.on("W_Postavke", [&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("?COMPANYNAME"))->setText(QStringLiteral("Velmora d.o.o."));
        d.findChild<QCheckBox*>(QStringLiteral("?NERADNI6"))->setChecked(true);
        // Every file write now fails with ENOSPC, as on a full disk. The previous call is kept so
        // it can be restored.
        vrt::FileWriteCall previous = vrt::setFileWriteCall([](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        });
        // Only this OK runs with failing writes. The call is restored right after it, so the
        // second OK can succeed.
        firstResult = click(d, "?OK");
        vrt::setFileWriteCall(std::move(previous));
        // The messages from the failed save are copied out before the presenter is cleared for the
        // second OK.
        toldFirst = testsupport::presenter().texts();
        // The name typed before the failure must still be in the window.
        kept = shown(d, "?COMPANYNAME");
        testsupport::presenter().clear();
        return click(d, "?OK");
    });
    testsupport::presenter().clear();
    window->dispatcher().dispatch(1010);
    EXPECT_EQ(firstResult, int(QDialog::Rejected)) << "the window stays open";
    // Exactly one message for the failure, even though several keys were to be written.
    ASSERT_EQ(toldFirst.size(), 1) << toldFirst.join('|').toStdString();
    EXPECT_TRUE(toldFirst[0].startsWith(QStringLiteral("Postavke nisu spremljene: "))) << toldFirst[0].toStdString();
    // More than five characters after the fixed prefix, so a reason follows it.
    EXPECT_GT(toldFirst[0].size(), QStringLiteral("Postavke nisu spremljene: ").size() + 5) << "with its reason";
    EXPECT_EQ(kept, QStringLiteral("Velmora d.o.o."));
    EXPECT_NE(m_folder->read("Standard.ini"), before);
    vrt::IniFile file(ini);
    EXPECT_EQ(file.get("License", "CompanyName"), QStringLiteral("Velmora d.o.o."));
    EXPECT_EQ(file.get("Gantt", "NonWorking6"), QStringLiteral("64"));
    // After the successful OK, the restart note is the only message.
    EXPECT_EQ(testsupport::presenter().texts(), QStringList{"Da bi promjene bile vidljive,program ponovno pokrenite!"});
}

// Ctrl+H in an item entry fills that entry from the last saved item and leaves the other entries
// empty.
TEST_F(BusinessTest, CtrlHPutsBackWhatTheLastSavedItemHad)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    const long doc = addDocument(cat);
    Script s;
    auto newItem = [&](Script::Step step) {
        load(Tbl::IDokumenti, doc);
        IDS() = IDStavke_Rec{};
        IDS().DOKUMENTID = int32_t(doc);
        ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
        s.on("F_ID_Stavke", std::move(step));
        GLOBALREQUEST = vrt::INSERT_RECORD;
        forms().F_ID_Stavke();
    };
    // The first item saves quantity 3 and price 12,5, which makes it the last saved item.
    newItem([](QDialog& d) {
        type(d, "?IDS:KOLICINA_DECIMAL", "3");
        type(d, "?IDS:CIJENA_DECIMAL", "12,5");
        return click(d, "?OK");
    });
    QString quantity, price;
    newItem([&](QDialog& d) {
        // Ctrl+H is pressed in the quantity entry only.
        QTest::keyClick(d.findChild<QLineEdit*>(QStringLiteral("?IDS:KOLICINA_DECIMAL")), Qt::Key_H, Qt::ControlModifier);
        quantity = shown(d, "?IDS:KOLICINA_DECIMAL");
        price = shown(d, "?IDS:CIJENA_DECIMAL");
        return click(d, "?CANCEL");
    });
    // The restored quantity shows with two places, 3,00.
    EXPECT_EQ(quantity, QStringLiteral("3,00"));
    EXPECT_EQ(price, QString()); // only the field asked for
    // The cancelled second item adds nothing, so only the first item is stored.
    EXPECT_EQ(count(Access(Tbl::IDStavke).SqlName()), 1);
}

// Every visible text of the business windows must have an English row.
TEST_F(BusinessTest, EveryTextOfTheBusinessWindowsHasAnEnglishRow)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    const long doc = addDocument(cat);
    std::set<QString> texts;
    // Gathers titles, labels, button texts, group titles, tab texts, combo entries and the
    // headings of visible columns. It then returns Rejected, so each window closes without acting.
    auto collect = [&](QDialog& d) {
        texts.insert(d.windowTitle());
        for (auto* l : d.findChildren<QLabel*>())
            texts.insert(l->text());
        for (auto* b : d.findChildren<QAbstractButton*>())
            texts.insert(b->text());
        for (auto* g : d.findChildren<QGroupBox*>())
            texts.insert(g->title());
        for (auto* t : d.findChildren<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i)
                texts.insert(t->tabText(i));
        for (auto* c : d.findChildren<QComboBox*>())
            for (int i = 0; i < c->count(); ++i)
                texts.insert(c->itemText(i));
        for (auto* v : d.findChildren<QTableView*>())
            for (int i = 0; i < v->model()->columnCount(); ++i)
                if (!v->isColumnHidden(i))
                    texts.insert(v->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
        return int(QDialog::Rejected);
    };
    Script s;
    // Three steps are registered per window name, one for each time that window may open during
    // the calls below.
    for (const char* name : {"W_Postavke", "F_Proizvodi", "T_Proizvodi", "F_ID_Stavke", "F_ID_Dokumenti", "F_UD_Dokumenti",
                             "T_ID_Kategorija", "T_UD_Kategorija", "T_Kontakti", "F_ID_Kategorija"})
        for (int i = 0; i < 3; ++i)
            s.on(name, collect);
    business::Forms f;
    f.W_Postavke();
    f.T_Proizvodi(vrt::SELECT_RECORD);
    f.T_ID_Kategorija(vrt::SELECT_RECORD);
    f.T_UD_Kategorija(vrt::SELECT_RECORD);
    f.T_Kontakti(0);
    // The category form is opened under DELETE_RECORD so that its delete texts are collected too.
    GLOBALREQUEST = vrt::DELETE_RECORD;
    load(Tbl::IDKategorija, cat);
    f.F_ID_Kategorija();
    load(Tbl::IDokumenti, doc);
    IDS() = IDStavke_Rec{};
    IDS().DOKUMENTID = int32_t(doc);
    ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
    GLOBALREQUEST = vrt::INSERT_RECORD;
    f.F_ID_Stavke();
    ASSERT_EQ(Access(Tbl::IDokumenti).PrimeRecord(), 0);
    GLOBALREQUEST = vrt::INSERT_RECORD;
    f.F_ID_Dokumenti(std::nullopt);
    ASSERT_EQ(Access(Tbl::UDokumenti).PrimeRecord(), 0);
    GLOBALREQUEST = vrt::CHANGE_RECORD;
    f.F_UD_Dokumenti(std::nullopt);
    // Empty texts, OK, the category name R and the document marks starting with R- are data or
    // shared words, not texts that need a row.
    std::set<QString> words;
    for (const QString& t : texts)
        if (!t.trimmed().isEmpty() && t != QLatin1String("OK") && t != QLatin1String("R") && !t.startsWith(QLatin1String("R-")))
            words.insert(t);
    // At least 60 texts prove the windows really opened and were read.
    ASSERT_GE(words.size(), 60u);
    testsupport::expectEnglishRows(words);
}

// A document inserted from the category list takes the selected category and is numbered within
// it.
TEST_F(BusinessTest, DocumentsFromTheCategoryListAreNumberedWithinTheirCategory)
{
    const long n = addCategory(Tbl::IDKategorija, "N");
    const long fresh = addCategory(Tbl::IDKategorija, "Novo");
    const long customer = addContact("Kupac");
    for (int i = 0; i < 3; ++i)
        addDocument(n);
    organiser::OrganiserPanes* panes = window->findChild<organiser::OrganiserPanes*>();
    ASSERT_NE(panes, nullptr);
    auto& categories = panes->lists().list(organiser::ctl::IDK);
    categories.reset();
    struct Case {
        const char* what;
        long category;      // selected in the category list
        bool pickCategory;  // the category picker is opened and cancelled
        const char* mark;   // proposed on the form and stored
    } cases[] = {
        {"primed with N, customer picked", n, false, "N-4"},
        {"first of its category", fresh, false, "Novo-1"},
        {"a cancelled category picker keeps the category", n, true, "N-5"},
    };
    // The cases run in order on one database, so the third case sees the first case's N-4 and
    // proposes N-5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(categories.selectId(QVariant::fromValue<qlonglong>(c.category)));
        Script s;
        s.on("T_Kontakti", [&](QDialog& d) { return pick(d, customer); });
        QString proposed;
        s.on("F_ID_Dokumenti", [&](QDialog& d) {
            // ?CALLLOOKUP:2 opens the category picker from the form; with no step for it, the
            // picker closes without a pick.
            if (c.pickCategory)
                click(d, "?CALLLOOKUP:2");
            proposed = shown(d, "?ID:BROJDOKUMENTA");
            return click(d, "?OK");
        });
        EXPECT_EQ(panes->lists().ask(organiser::ctl::ID, vrt::INSERT_RECORD), vrt::REQUEST_COMPLETED);
        EXPECT_EQ(s.opened.first(), QStringLiteral("F_ID_Dokumenti"));
        // The category picker may appear only in the case that clicks it.
        EXPECT_FALSE(s.opened.contains(QStringLiteral("T_ID_Kategorija")) && !c.pickCategory);
        EXPECT_EQ(proposed, QString::fromLatin1(c.mark));
        // The mark stored in the newest row must equal the one proposed on the form.
        EXPECT_EQ(one("SELECT BROJDOKUMENTA FROM " + tableName(Tbl::IDokumenti) + " ORDER BY ID DESC LIMIT 1"), c.mark);
    }
}

// An item inserted from the item list finds its document from the list's selection, even with an
// empty document buffer.
TEST_F(BusinessTest, AnItemFromTheOrganisersItemListFindsItsDocument)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    const long product = addProduct("Vijak");
    const long doc = addDocument(cat);
    // Adding a second document leaves it in the buffer, so the right document cannot come from
    // there.
    addDocument(cat); // the buffer now holds another document
    organiser::OrganiserPanes* panes = window->findChild<organiser::OrganiserPanes*>();
    ASSERT_NE(panes, nullptr);
    auto& lists = panes->lists();
    lists.list(organiser::ctl::IDK).reset();
    ASSERT_TRUE(lists.list(organiser::ctl::IDK).selectId(QVariant::fromValue<qlonglong>(cat)));
    ASSERT_TRUE(lists.list(organiser::ctl::ID).selectId(QVariant::fromValue<qlonglong>(doc)));
    // Emptied so the document can only come from the selected list row.
    ID() = IDokumenti_Rec{};
    Script s;
    s.on("T_Proizvodi", [&](QDialog& d) { return pick(d, product); });
    s.on("F_ID_Stavke", itemSteps(product, {{"?IDS:KOLICINA_DECIMAL", "2"}, {"?IDS:CIJENA_DECIMAL", "4,5"}}));
    EXPECT_EQ(lists.ask(organiser::ctl::Stavke, vrt::INSERT_RECORD), vrt::REQUEST_COMPLETED);
    // 2 × 4,5 = 9 gross, stored under the selected document and its category.
    EXPECT_EQ(one("SELECT DOKUMENTID || '|' || KATEGORIJAID || '|' || IZNOS_SPDVOM_DECIMAL FROM " + tableName(Tbl::IDStavke)),
              std::to_string(doc) + "|" + std::to_string(cat) + "|9");
    // The document's amount is rewritten from its one item as 9.00.
    EXPECT_EQ(one("SELECT IZNOS_DECIMAL FROM " + tableName(Tbl::IDokumenti) + " WHERE ID = " + std::to_string(doc)), "9.00");
    // The documents' list shows the new amount.
    EXPECT_EQ(lists.list(organiser::ctl::ID).cell(QStringLiteral("ID:IZNOS_DECIMAL")), QStringLiteral("9.00"));
}

// An outgoing document with no category is saved at once with category 0. Its method list shows
// the eight methods at the width saved for it.
TEST_F(BusinessTest, AnOutgoingDocumentWithoutACategoryIsSavedAndOffersOnlyTheEightMethods)
{
    const long customer = addContact("Kupac d.o.o.");
    Script s;
    s.on("T_Kontakti", [&](QDialog& d) { return pick(d, customer); }); // the category picker is cancelled
    QStringList methods;
    QString highlighted = QStringLiteral("<not opened>");
    // The method list opens as wide as it was left.
    const testsupport::CwdGuard here(m_folder->path());
    // Layouts are read and written relative to the working directory, which the guard points at
    // the test folder. The saved width of 163 must be the width the list opens with.
    ASSERT_TRUE(VelmoraDll::writeListLayout(QStringLiteral("F_ID_Dokumenti"), QStringLiteral("?L:NP"), VelmoraDll::encodeWidths({163})));
    int listWidth = 0;
    s.on("F_ID_Dokumenti", [&](QDialog& d) {
        auto* np = d.findChild<QComboBox*>(QStringLiteral("?L:NP"));
        for (int i = 0; i < np->count(); ++i)
            methods << np->itemText(i);
        highlighted = np->currentText();
        listWidth = VelmoraDll::dropListColumns(np)->sectionSize(0);
        // A resize to 149 must be written back, as the read after the form closes shows.
        VelmoraDll::dropListColumns(np)->resizeSection(0, 149);
        return click(d, "?OK");
    });
    window->dispatcher().InsertOutgoingDocument();
    EXPECT_EQ(listWidth, 163);
    EXPECT_EQ(VelmoraDll::readListLayout(QStringLiteral("F_ID_Dokumenti"), QStringLiteral("?L:NP")), VelmoraDll::encodeWidths({149}));
    EXPECT_EQ(methods, (QStringList{"Virman", "Gotovina", QString::fromUtf8("Ček građana"), "Kreditna kartica",
                                    "Devizna doznaka", "Kompenzacija", "Kreditna rata", "Ostalo"}));
    // Nothing is highlighted, because no earlier document gives a method.
    EXPECT_EQ(highlighted, QString()); // no earlier document gives a method
    // OK saves it at once: no second category picker.
    EXPECT_EQ(s.opened, (QStringList{"F_ID_Dokumenti", "T_ID_Kategorija", "T_Kontakti"}));
    EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
    // Category 0 and an empty method, since neither was chosen.
    EXPECT_EQ(one("SELECT KATEGORIJAID || '|' || KUPACID || '|' || NACINPLACANJA FROM " + tableName(Tbl::IDokumenti)),
              "0|" + std::to_string(customer) + "|");
}

// Every business list sorts by real header clicks: a click sorts by the column and marks its
// header "[+]", a second click reverses it ("[-]"), Shift+click goes back to the list's own
// order without a mark. The three lists of their own open in creation order, where typing a
// number finds that record.
TEST_F(BusinessTest, TheBusinessListsSortByTheirHeadersAndFindANumberTyped)
{
    // Names are created as Beta, alfa, Gama; ignoring case, their alphabetical order is alfa,
    // Beta, Gama.
    const long cat = addCategory(Tbl::IDKategorija, "Beta");
    addCategory(Tbl::IDKategorija, "alfa");
    addCategory(Tbl::IDKategorija, "Gama");
    for (const char* name : {"Beta", "alfa", "Gama"})
        addCategory(Tbl::UDKategorija, name);
    std::vector<long> products;
    for (const char* name : {"Beta", "alfa", "Gama"})
        products.push_back(addProduct(name));
    // The document's item list holds one item per product, in creation order.
    const long doc = addDocument(cat);
    for (long product : products)
        addItem(doc, product, "1", "0", "1");

    struct Case {
        const char* window;
        int nameColumn;
        bool ownLocator; // typing a number finds its record
        std::function<void()> open;
    };
    business::Forms f;
    // The name column's index differs per window; only the three pickers have a number locator.
    const Case cases[] = {
        {"T_Proizvodi", 0, true, [&] { f.T_Proizvodi(vrt::SELECT_RECORD); }},
        {"T_ID_Kategorija", 2, true, [&] { f.T_ID_Kategorija(vrt::SELECT_RECORD); }},
        {"T_UD_Kategorija", 0, true, [&] { f.T_UD_Kategorija(vrt::SELECT_RECORD); }},
        {"F_ID_Dokumenti", 0, false, [&] {
             load(Tbl::IDokumenti, doc);
             GLOBALREQUEST = vrt::CHANGE_RECORD;
             forms().F_ID_Dokumenti(std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        Script s;
        QStringList seen; // the names in the list's order, then its header, after each step
        QString found;
        s.on(c.window, [&](QDialog& d) {
            auto* view = d.findChild<vrt::BrowseView*>(QStringLiteral("?LIST"));
            d.show();
            EXPECT_TRUE(testsupport::waitFor([&] { return view->isVisible(); }));
            QHeaderView* header = view->horizontalHeader();
            // Records the names in the list's current order together with the name column's
            // heading text, which carries the sort mark.
            const auto note = [&] {
                QStringList names;
                for (const auto& row : view->browse().model().rows())
                    names << row.cells[c.nameColumn];
                seen << names.join(',') + " " + header->model()->headerData(c.nameColumn, Qt::Horizontal).toString();
            };
            // Clicks the middle of the name heading with the given modifiers, then records the
            // result.
            const auto clickName = [&](Qt::KeyboardModifiers held) {
                const QPoint at(header->sectionViewportPosition(c.nameColumn) + header->sectionSize(c.nameColumn) / 2,
                                header->height() / 2);
                QTest::mouseClick(header->viewport(), Qt::LeftButton, held, at);
                note();
            };
            note();
            clickName({});
            clickName({});
            // Shift+click clears the sort, so the recorded heading has no mark again.
            clickName(Qt::ShiftModifier);
            if (c.ownLocator) {
                const int last = view->browse().model().rowCount() - 1;
                view->setFocus();
                // The id of the last row is typed, and the locator must select that row.
                QTest::keyClicks(view, QString::number(view->browse().model().idAt(last).toLongLong()));
                found = view->browse().selected() == last ? QStringLiteral("found") : QStringLiteral("not found");
            }
            // The document form ends with ?CANCEL so the document stays unchanged; the pickers end
            // with ?CLOSE.
            return click(d, c.window == QLatin1String("F_ID_Dokumenti") ? "?CANCEL" : "?CLOSE");
        });
        c.open();
        // Creation order, then ascending with [+], descending with [-], and creation order again
        // without a mark.
        EXPECT_EQ(seen, (QStringList{"Beta,alfa,Gama Naziv", "alfa,Beta,Gama Naziv[+]", "Gama,Beta,alfa Naziv[-]",
                                     "Beta,alfa,Gama Naziv"}));
        EXPECT_EQ(found, c.ownLocator ? "found" : "");
    }
}

// What is stored, shown and printed is one number: an amount typed with more places than its
// entry shows is refused with a message naming the entry; the price and percentages show every
// place they hold and take them. A refusal reads whole in English too.
TEST_F(BusinessTest, AnAmountWithMorePlacesThanItsEntryShowsIsRefusedNamingTheEntry)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    const long doc = addDocument(cat);
    const std::map<QString, QString> englishRows = testsupport::shippedEnglish();
    // Looks a text up, upper-cased, among the shipped English rows. A missing row comes back as
    // <text>, so the comparison fails visibly.
    const auto english = [&](const QString& t) {
        const auto row = englishRows.find(t.toUpper());
        return row == englishRows.end() ? QStringLiteral("<%1>").arg(t) : row->second;
    };
    const struct {
        const char* entry;
        const char* typed;
        const char* refusal; // empty: taken
        const char* shownAfter;
        bool inEnglish = false;
    } cases[] = {
        {"?IDS:KOLICINA_DECIMAL", "2,505", "Polje prima najviše dvije decimale: Količina:", ""},
        {"?IDS:RABAT_JED_DECIMAL", "0,125", "Polje prima najviše dvije decimale: Rabat jedinično:", ""},
        {"?IDS:IZNOS_DECIMAL", "80,025", "Polje prima najviše dvije decimale: Iznos stavke:", ""},
        {"?IDS:IZNOS_SPDVOM_DECIMAL", "100,001", "Polje prima najviše dvije decimale: Iznos s PDV-om:", ""},
        {"?IDS:KOLICINA_DECIMAL", "2,500", "", "2,50"}, // trailing zeros are no places
        {"?IDS:CIJENA_DECIMAL", "31,944", "", "31,944"},
        {"?IDS:POREZ_STOPA_DECIMAL", "12,345", "", "12,345 %"},
        {"?IDS:CIJENA_DECIMAL", "x", "Invalid amount: Price:", "", true},
        {"?IDS:KOLICINA_DECIMAL", "1,005", "The field takes at most two decimal places: Quantity:", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.typed);
        // A Forms given the lookup renders its messages in English; nullptr keeps the program's
        // own texts.
        business::Forms forms(c.inEnglish ? std::function<QString(const QString&)>(english) : nullptr);
        load(Tbl::IDokumenti, doc);
        IDS() = IDStavke_Rec{};
        IDS().DOKUMENTID = int32_t(doc);
        ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
        testsupport::presenter().clear();
        Script s;
        QString after;
        s.on("F_ID_Stavke", [&](QDialog& d) {
            type(d, c.entry, c.typed);
            after = shown(d, c.entry);
            return click(d, "?CANCEL");
        });
        GLOBALREQUEST = vrt::INSERT_RECORD;
        forms.F_ID_Stavke();
        const auto said = testsupport::presenter().calls("message");
        // An empty refusal string means the value must be taken without any message.
        if (*c.refusal) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].text, QString::fromUtf8(c.refusal));
        } else {
            EXPECT_TRUE(said.empty()) << said[0].text.toStdString();
        }
        // A refused value leaves the entry empty. A taken one shows formatted, so 2,500 becomes
        // 2,50 and 12,345 gets its percent sign.
        EXPECT_EQ(after, QString::fromUtf8(c.shownAfter)) << "a refused value is not kept";
    }

    // The incoming document's amount: refused on OK, the form stays open; two places are kept.
    const long inCat = addCategory(Tbl::UDKategorija, "U");
    Script t;
    t.on("T_UD_Kategorija", [&](QDialog& d) { return pick(d, inCat); });
    std::vector<int> results;
    QStringList said;
    t.on("F_UD_Dokumenti", [&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("?UD:BROJDOKUMENTA"))->setText(QStringLiteral("UR-3"));
        // 12,505 has three places and is refused on OK; 12,51 fits and is saved.
        for (const char* typed : {"12,505", "12,51"}) {
            testsupport::presenter().clear();
            type(d, "?UD:IZNOS_DECIMAL", QString::fromUtf8(typed));
            click(d, "?OK");
            results.push_back(d.result());
            for (const auto& m : testsupport::presenter().calls("message"))
                said << m.text;
        }
        return d.result();
    });
    ASSERT_EQ(Access(Tbl::UDokumenti).PrimeRecord(), 0);
    GLOBALREQUEST = vrt::INSERT_RECORD;
    forms().F_UD_Dokumenti(std::nullopt);
    EXPECT_EQ(results, (std::vector<int>{QDialog::Rejected, QDialog::Accepted}));
    said.removeDuplicates(); // said on leaving the entry and again on OK
    EXPECT_EQ(said, QStringList{QString::fromUtf8("Polje prima najviše dvije decimale: Iznos:")});
    // 12.51 is stored; the refused 12,505 was not rounded into the stored value.
    EXPECT_EQ(one("SELECT IZNOS_DECIMAL FROM " + tableName(Tbl::UDokumenti) + " WHERE BROJDOKUMENTA = 'UR-3'"), "12.51");
}

// A percentage written back as "25,00 %" is a value its entry holds: no refusal sign.
TEST_F(BusinessTest, APercentEntryTakesItsOwnShownValueWithoutARefusal)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    const long doc = addDocument(cat);
    load(Tbl::IDokumenti, doc);
    IDS() = IDStavke_Rec{};
    IDS().DOKUMENTID = int32_t(doc);
    ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
    Script s;
    s.on("F_ID_Stavke", [&](QDialog& d) {
        d.show();
        for (const char* name : {"?IDS:RABAT_POST_DECIMAL", "?IDS:POREZ_STOPA_DECIMAL"}) {
            SCOPED_TRACE(name);
            auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(name));
            e->setFocus();
            // selectAll makes the typed 25 replace whatever the entry proposed.
            e->selectAll();
            QTest::keyClicks(e, QStringLiteral("25"));
            emit e->editingFinished(); // as Tab leaves it
            EXPECT_EQ(e->text(), QStringLiteral("25,00 %"));
            EXPECT_TRUE(e->hasAcceptableInput());
            QTest::keyClick(e, Qt::Key_End);
            // Backspace at the end removes the percent sign, and typing it again restores the same
            // text, which must still count as valid.
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClicks(e, QStringLiteral("%"));
            EXPECT_EQ(e->text(), QStringLiteral("25,00 %"));
            auto* sign = d.findChild<QWidget*>(QStringLiteral("?REFUSED"));
            // The ?REFUSED widget must be hidden or absent; a missing one passes too.
            EXPECT_FALSE(sign && sign->isVisible()) << "a refusal sign after a valid value";
        }
        return click(d, "?CANCEL");
    });
    GLOBALREQUEST = vrt::INSERT_RECORD;
    forms().F_ID_Stavke();
}
