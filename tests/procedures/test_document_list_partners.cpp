#include "data/TableManagers.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/lists/OrganiserLists.h"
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
            {807, "Zorić", "Ivo", "alfa obrt"},          // a company written in lower case
        };
        for (const Contact& c : contacts)
            query("INSERT INTO CON_Contacts (ID, GRUPAID, PREZIME, IME, TVRTKA) VALUES (" + std::to_string(c.id) +
                  ", 1, '" + c.surname + "', '" + c.name + "', " + (c.company ? "'" + std::string(c.company) + "'" : "NULL") +
                  ")");
        query("INSERT INTO IDKategorija (ID, TATAID, NAZIV, REDOSLIJED) VALUES (900, 0, 'Računi', 900)");
        query("INSERT INTO UDKategorija (ID, TATAID, NAZIV, REDOSLIJED) VALUES (900, 0, 'Ulazni', 900)");
        int doc = 700;
        // 806 is a partner that was deleted: the row still shows, with no name.
        for (int contact : {801, 802, 803, 804, 805, 806, 807}) {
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
                                          {"804", "Žana"},           {"805", "Čačić"},       {"806", ""},
                                          {"807", "alfa obrt"}};
    struct Case {
        int categories, documents;
        const char *categoryId, *contactField;
    };
    const Case cases[] = {{ctl::IDK, ctl::ID, "IDK:ID", "ID:KUPACID"}, {ctl::UDK, ctl::UD, "UDK:ID", "UD:DOBAVLJACID"}};
    for (const Case& c : cases) {
        ListSet lists;
        ASSERT_TRUE(selectCategory(lists.list(c.categories), c.categoryId)) << c.categoryId;
        OrganiserList& docs = lists.list(c.documents);
        ASSERT_EQ(docs.rowCount(), 7) << c.contactField;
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
        // A person sorts among the companies by the name the row shows, in the order of the
        // alphabet whatever the case (č after c, lj after l); a partner that is gone shows
        // nothing and comes first.
        EXPECT_EQ(shown, QStringList({"", "alfa obrt", "Čačić", "Kovačić d.o.o.", "Ljubičić Njegoš", "Šimić Đurđa", "Žana"}))
            << c.categoryId;
        docs.sorter()->TakeHeaderClick(column + 1, VelmoraDll::HeaderSortManager::ClickPlain);
        QStringList turned;
        for (int r = 0; r < docs.rowCount(); ++r)
            turned << docs.model().index(r, column).data().toString();
        EXPECT_EQ(turned.first(), shown.last()) << "a second click turns the order";
    }
}

// Every text column of every organiser list sorts by the alphabet: the order asked of the
// database names the collation first thing for each of them, stored or computed.
TEST_F(DocumentListPartners, EveryTextColumnSortsByTheAlphabet)
{
    int checked = 0;
    for (const ListDef& def : organiserLists()) {
        SqlListSource source(def);
        for (const ListColumn& c : def.columns) {
            const QString field = QLatin1String(c.field);
            bool text = field == QLatin1String(kPartnerField) || (def.fill == RowFill::Contacts && field == "LC:FIRSTLAST");
            const QString prefix = field.section(':', 0, 0), column = field.section(':', 1);
            Tbl table = prefix == QLatin1String(def.prefix) ? def.table : Tbl::Count;
            for (const ListJoin& j : def.joins)
                if (prefix == QLatin1String(j.prefix))
                    table = j.table;
            if (table != Tbl::Count) {
                const vrt::TableDesc& d = corvalde::declaration(table);
                const int f = d.fieldIndex(column.toStdString());
                text = f >= 0 && d.fields[size_t(f)].kind == vrt::FieldKind::Text;
            }
            if (!text)
                continue;
            source.setOrderText("-" + field);
            std::vector<vrt::SqlParam> params;
            const std::string sql = source.selectSql({}, params);
            const size_t order = sql.rfind(" ORDER BY ");
            ASSERT_NE(order, std::string::npos) << def.object << " " << c.field;
            const std::string first = sql.substr(order, sql.find(" DESC", order) - order);
            EXPECT_NE(first.find("COLLATE CROATIAN"), std::string::npos) << def.object << " " << c.field << ": " << first;
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
}
