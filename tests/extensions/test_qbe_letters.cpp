/*
 * Inserts a fixed list of surnames into the contacts table, builds a browse over that table, and
 * wires a search to the browse through a scripted view. The first test runs every comparison type
 * against many values, with the MATCH option both off and on. For each run it checks that the
 * browse list and a separate view manager reading the search's filter both yield exactly the
 * surnames that Unicode case folding selects. It also checks that the value is never written into
 * the translated SQL. The second test checks that a begins-with criterion with an empty value
 * keeps every row.
 */
#include "tests/data/DataFixture.h"

#include "extensions/QbeGlobal.h"
#include "extensions/QbeSearch.h"
#include "runtime/Browse.h"
#include "runtime/FileBrowse.h"
#include "runtime/SqlFilter.h"
#include "runtime/ViewManager.h"

#include <functional>

using namespace DTRV;

namespace {

// Surnames with Croatian letters in both cases, digraphs, other scripts and a few that sort
// around the old "begins with" bound ("~").
const char* const kSurnames[] = {
    "Božić", "BOŽIĆ", "božić", "Bosnić", "Borić", "Bo~ić", "Bo", "Đurić", "ĐURIĆ", "đurić", "Dugić", "Čačić", "čačić",
    "Ćosić", "ćosić", "Šimić", "ŠIMIĆ", "Žužić", "žužić", "Ljubić", "LJUBIĆ", "ǅamonja", "ǆamonja", "Njegoš",
    "Zorić", "Ana", "Éloïse", "ÉLOÏSE", "Σωκράτης", "ΣΩΚΡΆΤΗΣ", "Жуковский", "ЖУКОВСКИЙ", "Horvat", "O'Brien"};

// Uses Qt's full Unicode case folding, so "BOŽIĆ", "Božić" and "božić" all fold to the same
// string.
QString folded(const QString& s)
{
    return s.toCaseFolded();
}

// What Unicode case folding of the same values selects.
bool reference(int type, const QString& value, const QString& surname)
{
    // Both sides are folded before comparing; for example, BEGINSWITH with value "BO" and surname
    // "Božić" compares "božić" with "bo" and yields true.
    const QString f = folded(surname);
    const QString v = folded(value);
    switch (type) {
    case MATCHTYPE_EQUALS: return f == v;
    case MATCHTYPE_NOTEQUALS: return f != v;
    case MATCHTYPE_BEGINSWITH: return f.startsWith(v);
    case MATCHTYPE_ENDSWITH: return f.endsWith(v);
    case MATCHTYPE_CONTAINS: return f.contains(v);
    case MATCHTYPE_NOTCONTAINS: return !f.contains(v);
    // Only the six types in the test's list have a reference; any other type records a failure and
    // selects nothing.
    default: ADD_FAILURE() << "no reference for match type " << type; return false;
    }
}

// Passes the search's setFilter and reset calls to the two callbacks that SetUp assigns; until
// they are assigned, a call would find an empty std::function, which throws.
struct ScriptedView : QbeView {
    std::function<void(const QString&)> filtered;
    std::function<void()> resets;
    void setFilter(const QString& filter) override { filtered(filter); }
    void reset() override { resets(); }
    void close() override {}
};

// The contacts' query over a real table: the list the wizard narrows ("Upit") and the view the
// search form reads ("Traži") must both show exactly the rows case folding selects.
class QbeLetters : public DataTest {
protected:
    // Starts with an empty buffer for each insert, so every row holds only its surname and nothing
    // left over from the previous record.
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(Relate(Tbl::CON_Contacts).Open(), 0);
        for (const char* s : kSurnames) {
            Access(Tbl::CON_Contacts).clearBuffer();
            CON().PREZIME = s;
            ASSERT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
        }
        // Defines a single browse column that reads the surname from the current record buffer;
        // listed() reads it back as cells[0].
        table = std::make_unique<vrt::FileBrowseSource>(
            Access(Tbl::CON_Contacts), Relate(Tbl::CON_Contacts),
            std::vector<vrt::FileBrowseSource::Column>{{"Prezime", [] { return QString::fromStdString(CON().PREZIME); }}});
        // The table, the browse and read() all order by ID, and the expected lists are built in
        // kSurnames order, so the lists can be compared element by element.
        table->addOrder({-1, "+CON:ID", 0});
        browse = std::make_unique<vrt::Browse>(*table);
        browse->addOrder({"ID", -1});
        // The search drives the real browse through these callbacks, so OPENVIEW's filter reaches
        // the list shown by listed().
        view.filtered = [this](const QString& f) { browse->setFilter(f); };
        view.resets = [this] { browse->resetFromView(); };
        search.INIT(global, "Kontakti");
        search.ADDVIEW(view);
        search.ADDFIELD("CON_Contacts", "CON", "PREZIME", "Prezime", FIELD_STRING);
    }
    QStringList listed()
    {
        QStringList out;
        for (const auto& r : browse->model().rows())
            out << r.cells[0];
        return out;
    }
    // The rows a view manager reads with the search's filter, as the search form does.
    QStringList read()
    {
        // Reads with its own view manager on the same table, independent of the browse, so a
        // filter that only the browse path handles correctly would fail here.
        vrt::ViewManager v(Access(Tbl::CON_Contacts));
        v.SetOrder("+CON:ID");
        v.SetFilter(search.FILTER.toStdString());
        QStringList out;
        if (v.Open() != 0)
            return {"(the view did not open)"};
        while (v.Next() == 0)
            out << QString::fromStdString(CON().PREZIME);
        v.Close();
        return out;
    }
    GLOBALCLASS global;
    ScriptedView view;
    SEARCHCLASS search;
    std::unique_ptr<vrt::FileBrowseSource> table;
    std::unique_ptr<vrt::Browse> browse;
};

TEST_F(QbeLetters, EveryComparisonSelectsWhatCaseFoldingSelects)
{
    const int types[] = {MATCHTYPE_EQUALS,   MATCHTYPE_NOTEQUALS, MATCHTYPE_BEGINSWITH,
                         MATCHTYPE_ENDSWITH, MATCHTYPE_CONTAINS,  MATCHTYPE_NOTCONTAINS};
    const char* const values[] = {"bo", "BO", "Bo~", "IĆ", "ić", "Đ", "đurić", "ĐURIĆ", "č", "Ć", "š", "ŽUŽ",
                                  "lj", "ǅ", "DŽ", "njegoš", "éloïse", "σ", "ΣΩΚ", "жук", "O'B", "Horvat", ""};
    for (bool useMatch : {false, true}) {
        // The field is selected first because currentField() refers to the selected field, which
        // is the one that takes the USEMATCH setting.
        search.SETFIELD("CON_Contacts", "PREZIME");
        search.currentField()->USEMATCH = useMatch;
        for (int type : types) {
            // The pattern form has no "ends with" of its own that differs; ranges are not folding.
            for (const char* v : values) {
                const QString value = QString::fromUtf8(v);
                QStringList expected;
                for (const char* s : kSurnames)
                    if (reference(type, value, QString::fromUtf8(s)))
                        expected << QString::fromUtf8(s);
                // The criteria are cleared on each pass so the filter holds only this one
                // criterion; the field is then selected again before adding it.
                search.EMPTYALLCRITERIA();
                search.SETFIELD("CON_Contacts", "PREZIME");
                ASSERT_TRUE(search.ADDCRITERION(type, value));
                ASSERT_TRUE(search.OPENVIEW()) << search.FILTER.toStdString();
                const std::string label = "match type " + std::to_string(type) + (useMatch ? " (MATCH)" : "") +
                                          " value '" + v + "': " + search.FILTER.toStdString();
                EXPECT_EQ(listed(), expected) << label;
                EXPECT_EQ(read(), expected) << label;

                // The condition runs through the translator with the value bound, never in the SQL.
                vrt::SqlPart sql;
                std::string error;
                ASSERT_TRUE(vrt::translateFilter(*Access(Tbl::CON_Contacts).FILE, search.FILTER.toStdString(), sql,
                                                 error))
                    << label << ": " << error;
                // An empty value is skipped because std::string::find("") returns 0 and would
                // always report a match.
                if (*v) {
                    EXPECT_EQ(sql.sql.find(v), std::string::npos) << sql.sql;
                }
            }
        }
    }
}

// With an empty begins-with value every surname must stay, including "Bo~ić" and the non-Latin
// ones.
TEST_F(QbeLetters, BeginsWithNothingHidesNoLetter)
{
    search.SETFIELD("CON_Contacts", "PREZIME");
    ASSERT_TRUE(search.ADDCRITERION(MATCHTYPE_BEGINSWITH, QString()));
    ASSERT_TRUE(search.OPENVIEW());
    EXPECT_EQ(listed().size(), qsizetype(std::size(kSurnames)));
}

} // namespace
