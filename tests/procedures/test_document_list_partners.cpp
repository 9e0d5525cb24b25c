#include "procedures/organiser/lists/ListSet.h"
#include "tests/procedures/OrganiserFixture.h"

using namespace organiser;

namespace {

class DocumentListPartners : public OrganiserListsTest {
protected:
    // Contacts that cover every way a partner is named, and one document per contact in the
    // outgoing and the incoming category 900.
    void addPartners()
    {
        struct Contact {
            int id;
            const char *surname, *name, *company;
        };
        const Contact contacts[] = {
            {801, "Horvat", "Ana", "Kovačić d.o.o."},  // a company wins over the person
            {802, "Šimić", "Đurđa", ""},                 // a person without a company
            {803, "Ljubičić", "Njegoš", "   "},          // a blank company is none
            {804, "", "Žana", ""},                       // a name alone, no stray space
            {805, "Čačić", "", nullptr},                 // no company stored at all
        };
        for (const Contact& c : contacts)
            query("INSERT INTO CON_Contacts (ID, GRUPAID, PREZIME, IME, TVRTKA) VALUES (" + std::to_string(c.id) +
                  ", 1, '" + c.surname + "', '" + c.name + "', " + (c.company ? "'" + std::string(c.company) + "'" : "NULL") +
                  ")");
        query("INSERT INTO IDKategorija (ID, TATAID, NAZIV, REDOSLIJED) VALUES (900, 0, 'Računi', 900)");
        query("INSERT INTO UDKategorija (ID, TATAID, NAZIV, REDOSLIJED) VALUES (900, 0, 'Ulazni', 900)");
        int doc = 700;
        // 806 is a partner that was deleted: the row still shows, with no name.
        for (int contact : {801, 802, 803, 804, 805, 806}) {
            ++doc;
            const std::string values = std::to_string(doc) + ", 900, " + std::to_string(contact) + ", '2026-12-0" +
                                       std::to_string(doc - 700) + "', 'D-" + std::to_string(doc) + "', '10.00'";
            query("INSERT INTO IDokumenti (ID, KATEGORIJAID, KUPACID, DATUM, BROJDOKUMENTA, IZNOS_DECIMAL) VALUES (" + values + ")");
            query("INSERT INTO UDokumenti (ID, KATEGORIJAID, DOBAVLJACID, DATUM, BROJDOKUMENTA, IZNOS_DECIMAL) VALUES (" + values + ")");
        }
    }
    static bool selectCategory(OrganiserList& categories, const char* idField)
    {
        categories.reset();
        for (int r = 0; r < categories.rowCount(); ++r)
            if (categories.cell(idField, r) == QLatin1String("900"))
                return categories.select(r);
        return false;
    }
    // Partner column text by the contact the row refers to.
    static QMap<QString, QString> partners(OrganiserList& docs, const char* contactField)
    {
        QMap<QString, QString> out;
        const int column = docs.def().columnOf(QLatin1String(kPartnerField));
        for (int r = 0; r < docs.rowCount(); ++r)
            out[docs.cell(contactField, r)] = docs.model().index(r, column).data().toString();
        return out;
    }
};

} // namespace

TEST_F(DocumentListPartners, ShowTheCompanyOrThePersonsSurnameAndName)
{
    addPartners();
    const QMap<QString, QString> expected{{"801", "Kovačić d.o.o."}, {"802", "Šimić Đurđa"}, {"803", "Ljubičić Njegoš"},
                                          {"804", "Žana"},           {"805", "Čačić"},       {"806", ""}};
    struct Case {
        int categories, documents;
        const char *categoryId, *contactField;
    };
    const Case cases[] = {{ctl::IDK, ctl::ID, "IDK:ID", "ID:KUPACID"}, {ctl::UDK, ctl::UD, "UDK:ID", "UD:DOBAVLJACID"}};
    for (const Case& c : cases) {
        ListSet lists;
        ASSERT_TRUE(selectCategory(lists.list(c.categories), c.categoryId)) << c.categoryId;
        OrganiserList& docs = lists.list(c.documents);
        ASSERT_EQ(docs.rowCount(), 6) << c.contactField;
        EXPECT_EQ(partners(docs, c.contactField), expected) << c.contactField;
        EXPECT_TRUE(docs.def().columnOf("CON:TVRTKA") < 0) << "the company alone is no longer a column";
    }
}

TEST_F(DocumentListPartners, SortByTheNameShown)
{
    addPartners();
    struct Case {
        int categories, documents;
        const char* categoryId;
    };
    const Case cases[] = {{ctl::IDK, ctl::ID, "IDK:ID"}, {ctl::UDK, ctl::UD, "UDK:ID"}};
    for (const Case& c : cases) {
        ListSet lists;
        ASSERT_TRUE(selectCategory(lists.list(c.categories), c.categoryId));
        OrganiserList& docs = lists.list(c.documents);
        const int column = docs.def().columnOf(QLatin1String(kPartnerField));
        ASSERT_GE(column, 0);
        docs.sorter()->TakeHeaderClick(column + 1, VelmoraDll::HeaderSortManager::ClickPlain);
        QStringList shown;
        for (int r = 0; r < docs.rowCount(); ++r)
            shown << docs.model().index(r, column).data().toString();
        // A person sorts among the companies by the name the row shows; a partner that is
        // gone shows nothing and comes first.
        ASSERT_EQ(shown.size(), 6);
        EXPECT_EQ(shown.first(), QString());
        EXPECT_LT(shown.indexOf("Kovačić d.o.o."), shown.indexOf("Ljubičić Njegoš")) << c.categoryId;
        EXPECT_LT(shown.indexOf("Šimić Đurđa"), shown.indexOf("Žana")) << c.categoryId;
        docs.sorter()->TakeHeaderClick(column + 1, VelmoraDll::HeaderSortManager::ClickPlain);
        QStringList turned;
        for (int r = 0; r < docs.rowCount(); ++r)
            turned << docs.model().index(r, column).data().toString();
        EXPECT_EQ(turned.first(), shown.last()) << "a second click turns the order";
    }
}
