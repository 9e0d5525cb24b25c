/*
 * Tests the query-by-example search layer at three levels. fieldFilter turns one field's criteria
 * into filter text. SEARCHCLASS collects fields and criteria and pushes the joined filter to a
 * registered view. GLOBALCLASS holds translations and named per-file filters. The QbeOnATable
 * fixture then runs the produced text through Browse and translateFilter over an SQLite table, so
 * a case passes only if the text both reads as expected and narrows real rows. Several tests clear
 * the shared test presenter before and after, because messages from refusals and missing
 * translations collect there and are checked by count.
 */
#include "tests/data/DataFixture.h"

#include "extensions/QbeFilter.h"
#include "extensions/QbeGlobal.h"
#include "extensions/QbeSearch.h"
#include "runtime/Browse.h"
#include "runtime/DateTime.h"
#include "runtime/FileBrowse.h"
#include "runtime/SqlFilter.h"
#include "runtime/Pictures.h"

#include <functional>
#include <QDate>

#include <thread>

using namespace DTRV;

namespace {

// Turns a calendar date into the runtime's day number, which date criteria and date columns hold,
// so the expected texts never hard-code that number.
int day(int y, int m, int d)
{
    return vrt::dayFromDate(QDate(y, m, d));
}

// One table row: a field, the criteria handed to fieldFilter, and the exact text it must return;
// an empty text means the criteria add no condition at all.
struct FilterCase {
    QbeField field;
    std::vector<QbeCriterion> criteria;
    const char* text;
};

// Builds a string field under the CON prefix with its fourth member left empty; match switches to
// the MATCH form, so code 1 with 'Smith' gives MATCH(CON:Name,'Smith',16) instead of the UPPER
// comparison.
QbeField str(const char* name, bool match = false)
{
    return {QStringLiteral("CON"), QString::fromLatin1(name), FIELD_STRING, {}, match};
}

// Like str, but under the X prefix and with a chosen type, so one helper serves number, picture
// and date fields.
QbeField num(const char* name, int type = FIELD_NUMBER, bool match = false)
{
    return {QStringLiteral("X"), QString::fromLatin1(name), type, {}, match};
}

TEST(QbeFilter, CriteriaGiveTheFilterTexts)
{
    // The month case embeds this day number, because its text compares MONTH of the column with
    // MONTH of the value. The year, month-day and year-month cases instead expand to literal parts
    // such as 2024 and 3.
    const QString d = QString::number(day(2024, 3, 15));
    const std::string monthText = ("MONTH(X:D)=MONTH(" + d + ")").toStdString();
    // Quotes inside values are doubled, so O'Hara becomes 'O''Hara'. A number value that looks
    // like filter syntax is quoted as a whole, so it stays one value and adds no condition of its
    // own.
    const std::vector<FilterCase> cases = {
        {str("Name"), {{1, "Smith", ""}}, "UPPER(CON:Name)=UPPER('Smith')"},
        {str("City"), {{11, "zag", ""}}, "INSTRING(UPPER('zag'),UPPER(CON:City),1)"},
        {str("City"), {{12, "zag", ""}}, "~INSTRING(UPPER('zag'),UPPER(CON:City),1)"},
        {str("Name"), {{2, "O'Hara", ""}}, "UPPER(CON:Name)<>UPPER('O''Hara')"},
        {str("Name"), {{9, "Ba", ""}}, "INSTRING(UPPER('Ba'),UPPER(CON:Name),1)=1"},
        {str("Name"), {{10, "ić", ""}}, "RIGHT(UPPER(CON:Name),2)=UPPER('ić')"},
        {str("Name"), {{7, "a", "m"}}, "(UPPER(CON:Name)>=UPPER('a') AND UPPER(CON:Name)<=UPPER('m'))"},
        {str("Name"), {{8, "a", "m"}}, "~(UPPER(CON:Name)>=UPPER('a') AND UPPER(CON:Name)<=UPPER('m'))"},
        {str("Name", true), {{1, "Smith", ""}}, "MATCH(CON:Name,'Smith',16)"},
        {str("Name", true), {{2, "Smith", ""}}, "~MATCH(CON:Name,'Smith',16)"},
        {str("Name", true), {{9, "Sm", ""}}, "MATCH(CON:Name,'Sm*',17)"},
        {str("Name", true), {{11, "it", ""}}, "MATCH(CON:Name,'*it*',17)"},
        {num("N"), {{1, "5", ""}, {3, "100", ""}}, "(X:N=5 OR X:N>100)"},
        {num("N", FIELD_PICTURE), {{9, "1200", "100"}}, "INT(X:N/100)=12"},
        {num("N", FIELD_PICTURE, true), {{9, "1200", "100"}}, "MATCH(X:N,'12*',1)"},
        {num("N"), {{10, "25", ""}}, "RIGHT(X:N,2)=25"},
        {num("N"), {{7, "5", "9"}}, "(X:N>=5 AND X:N<=9)"},
        {num("N"), {{11, "5", ""}}, ""},
        {num("N"), {{1, "5 OR X:N>0", ""}}, "X:N='5 OR X:N>0'"},
        {num("D", FIELD_DATE), {{13, d, ""}}, monthText.c_str()},
        {num("D", FIELD_DATE), {{15, d, ""}}, "YEAR(X:D)=2024"},
        {num("D", FIELD_DATE), {{16, d, ""}}, "(MONTH(X:D)=3 AND DAY(X:D)=15)"},
        {num("D", FIELD_DATE), {{17, d, ""}}, "(YEAR(X:D)=2024 AND MONTH(X:D)=3)"},
        {{QStringLiteral("X"), QStringLiteral("C"), FIELD_CHECK, {}, false}, {{1, "1", ""}}, "X:C=1"},
        {{QStringLiteral("X"), QStringLiteral("C"), FIELD_CHECK, QStringLiteral("D|N"), false}, {{2, "D", ""}}, "X:C<>'D'"},
        {str("Name"), {{0, "x", ""}}, ""},
    };
    // The expected text is streamed into the failure so a broken row can be told apart from the
    // others.
    for (const FilterCase& c : cases)
        EXPECT_EQ(fieldFilter(c.field, c.criteria), QString::fromUtf8(c.text)) << c.text;
    // The divisor keeps the typed digits as the leading part: 1200 over 100 gives 12, matching
    // INT(X:N/100)=12 above, and a lone 0 gets 1.
    EXPECT_EQ(beginsWithDivisor("1200"), "100");
    EXPECT_EQ(beginsWithDivisor("0"), "1");
}

// A view that does what the test scripts.
struct ScriptedView : DTRV::QbeView {
    // Either callback may stay empty; setFilter and reset then do nothing, and close never does
    // anything.
    std::function<void(const QString&)> filtered;
    std::function<void()> resets;
    void setFilter(const QString& filter) override
    {
        if (filtered)
            filtered(filter);
    }
    void reset() override
    {
        if (resets)
            resets();
    }
    void close() override {}
};

TEST(QbeSearch, FieldsJoinWithAndInFileAndNameOrder)
{
    GLOBALCLASS global;
    SEARCHCLASS s;
    s.INIT(global, "Contacts");
    QString applied;
    ScriptedView view;
    view.filtered = [&](const QString& f) { applied = f; };
    s.ADDVIEW(view);
    s.ADDFIELD("Contacts", "CON", "Name", "Name", FIELD_STRING);
    s.ADDFIELD("Contacts", "CON", "City", "City", FIELD_STRING);
    // SETFIELD returns 0 for a known file and name and makes that field current, so the next
    // ADDCRITERION lands on it; an unknown name, as Street below, returns 5.
    ASSERT_EQ(s.SETFIELD("Contacts", "Name"), 0);
    s.ADDCRITERION(1, "Smith");
    ASSERT_EQ(s.SETFIELD("Contacts", "City"), 0);
    s.ADDCRITERION(11, "zag");
    EXPECT_EQ(s.SETFIELD("Contacts", "Street"), 5);
    s.APPLYFILTER();
    // Fields join in file-and-name order, not in the order they were added or given criteria: City
    // sorts before Name, so its condition comes first.
    EXPECT_EQ(applied, "INSTRING(UPPER('zag'),UPPER(CON:City),1) AND UPPER(CON:Name)=UPPER('Smith')");
    EXPECT_EQ(s.FILTER, applied);

    // Number fields: empty values become 0; a numeric begins-with gets its divisor.
    s.ADDFIELD("X", "X", "N", "N", FIELD_PICTURE);
    // The new field N is current right after ADDFIELD, so its criteria need no SETFIELD; the
    // begins-with value 1200 gets the limit 100 from beginsWithDivisor.
    s.ADDCRITERION(9, "1200");
    EXPECT_EQ(s.currentField()->CRITERION.back().limit, "100");
    // With no value or limit given, both default to 0 on a number field.
    s.ADDCRITERION(7);
    EXPECT_EQ(s.currentField()->CRITERION.back().value, "0");
    EXPECT_EQ(s.currentField()->CRITERION.back().limit, "0");

    // After every field's criteria are emptied, Name gets a criterion with code 0 and no value;
    // CHECKCRITERIONENTERED reports 0 with it present, and CLEANALLCRITERIA leaves Name with no
    // criteria.
    s.EMPTYALLCRITERIA();
    s.SETFIELD("Contacts", "Name");
    s.ADDCRITERION(0);
    EXPECT_EQ(s.CHECKCRITERIONENTERED(), 0);
    s.CLEANALLCRITERIA();
    EXPECT_EQ(s.currentField()->CRITERIACOUNT(), 0);

    // Walking the fields.
    s.RESETFIELD();
    // RESETFIELD places the walk before the first field. NEXTFIELD returns 0 for each of the three
    // fields, Name, City and N. Once past the end it returns 5, and it returns 5 again on the next
    // call.
    int n = 0;
    while (s.NEXTFIELD() == 0)
        ++n;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(s.NEXTFIELD(), 5);
}

// What the criteria lists show: a value of a number, date or time field as its picture
// writes it.
TEST(QbeSearch, CriteriaAreShownThroughTheFieldsPicture)
{
    // value and limit are the criterion's raw texts; shown is the DISPLAY expected for them.
    struct Case {
        int type;
        const char* picture;
        int match;
        const char* value;
        const char* limit;
        const char* shown;
    };
    // Examples: @n10.2 rounds 0.005 to 0.01 and groups 1234.5 as 1,234.50. @n4 rounds 999.5 up to
    // 1,000. The parenthesised and trailing-minus pictures write -5 as (5.00) and 5.00-. An empty
    // number value shows as zero with the picture's decimals.
    const Case cases[] = {
        {FIELD_NUMBER, "@n10.2", MATCHTYPE_EQUALS, "5", "", "5.00"},
        {FIELD_NUMBER, "@n10.2", MATCHTYPE_INSIDERANGE, "5", "12.5", "5.00 ... 12.50"},
        {FIELD_NUMBER, "@n-12`2", MATCHTYPE_MORETHAN, "-3.5", "", "-3,50"},
        {FIELD_NUMBER, "@n6", MATCHTYPE_EQUALS, "42", "", "42"},
        {FIELD_NUMBER, "", MATCHTYPE_EQUALS, "42.25", "", "42.25"},
        // Thousands grouped, by a comma unless the picture names another sign.
        {FIELD_NUMBER, "@n10.2", MATCHTYPE_EQUALS, "1234.5", "", "1,234.50"},
        {FIELD_PICTURE, "@N-14.`2b", MATCHTYPE_EQUALS, "-1234567.891", "", "-1.234.567,89"},
        {FIELD_PICTURE, "@N-14_`2", MATCHTYPE_EQUALS, "1234", "", "1 234,00"},
        {FIELD_PICTURE, "@n-14`2", MATCHTYPE_EQUALS, "1234", "", "1.234,00"},
        {FIELD_NUMBER, "@n010", MATCHTYPE_EQUALS, "1234", "", "1234"},
        {FIELD_NUMBER, "@n(10.2)", MATCHTYPE_EQUALS, "-5", "", "(5.00)"},
        {FIELD_NUMBER, "@n10.2-", MATCHTYPE_EQUALS, "-5", "", "5.00-"},
        {FIELD_NUMBER, "@n10.2b", MATCHTYPE_EQUALS, "0", "", "0.00"}, // zero stays visible in a criterion
        // Rounded on the digits, and a value of 17 digits shown as it is searched.
        {FIELD_NUMBER, "@n10.2", MATCHTYPE_EQUALS, "0.005", "", "0.01"},
        {FIELD_NUMBER, "@n4", MATCHTYPE_EQUALS, "999.5", "", "1,000"},
        {FIELD_OTHER, "@n24", MATCHTYPE_EQUALS, "12345678901234567", "", "12,345,678,901,234,567"},
        {FIELD_PICTURE, "@n24.2", MATCHTYPE_EQUALS, "123456789012345.67", "", "123,456,789,012,345.67"},
        {FIELD_OTHER, "@n10.3", MATCHTYPE_EQUALS, "", "", "0.000"},
        {FIELD_DATE, "@d6.", MATCHTYPE_EQUALS, "", "", ""},
        {FIELD_DATE, "@d17", MATCHTYPE_EQUALS, "", "", ""},
        {FIELD_OTHER, "@t4", MATCHTYPE_EQUALS, "", "", ""},
        {FIELD_STRING, "@s20", MATCHTYPE_EQUALS, "Šuma", "", "Šuma"},
    };
    const int day = vrt::dayFromDate(QDate(2024, 3, 15));
    const int time = vrt::timeFromQTime(QTime(9, 30));
    // A fresh search per case, so each holds its single field F and exactly one criterion.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.value);
        GLOBALCLASS global;
        SEARCHCLASS s;
        s.INIT(global, "X");
        s.ADDFIELD("X", "X", "F", "F", c.type, c.picture);
        QString value = c.value, shown = c.shown;
        // Date and time cases ignore the table's value and expected text. They search 15 March
        // 2024 or 9:30 as runtime numbers and expect what the runtime's own picture writer gives,
        // so only the agreement of the two is checked.
        if (c.type == FIELD_DATE) {
            value = QString::number(day);
            shown = vrt::picture::writeDate(QDate(2024, 3, 15), c.picture);
        } else if (QString(c.picture).startsWith("@t")) {
            value = QString::number(time);
            shown = vrt::picture::writeTime(QTime(9, 30), c.picture);
        }
        // ADDCRITERION returns true once the criterion is stored, and its DISPLAY is already
        // filled then, before any APPLYFILTER.
        ASSERT_TRUE(s.ADDCRITERION(c.match, value, QString(c.limit)));
        EXPECT_EQ(s.currentField()->CRITERION.back().DISPLAY, shown);
    }
}

TEST(QbeSearch, LoadAndSaveOfTheBaseReportNothingDone)
{
    SEARCHCLASS s;
    // Without an override, LOAD and SAVE return nonzero and canLoadSave is false.
    EXPECT_NE(s.LOAD(), 0);
    EXPECT_NE(s.SAVE(), 0);
    EXPECT_FALSE(s.canLoadSave());
}

TEST(QbeSearch, AFilterTooLongIsRefusedAndTheViewKeepsItsOwn)
{
    GLOBALCLASS global;
    SEARCHCLASS s;
    s.INIT(global, "Contacts");
    s.SETTINGSFILE.clear();
    QStringList applied;
    ScriptedView view;
    view.filtered = [&](const QString& f) { applied << f; };
    s.ADDVIEW(view);
    s.ADDFIELD("Contacts", "CON", "Name", "Name", FIELD_STRING);
    ASSERT_TRUE(s.ADDCRITERION(MATCHTYPE_EQUALS, "Horvat"));
    ASSERT_TRUE(s.APPLYFILTER());
    // Criteria that make the filter one character too long, then exactly long enough.
    testsupport::presenter().clear();
    // Measures the filter text of the current field with one more equals criterion of k 'x'
    // characters. sizeWith(0) counts everything but the new value, and x needs no quoting, so a
    // value of room 'x's brings the text to exactly FILTER_CAPACITY.
    auto sizeWith = [&](int k) {
        std::vector<QbeCriterion> criteria(s.currentField()->CRITERION.begin(), s.currentField()->CRITERION.end());
        criteria.push_back({MATCHTYPE_EQUALS, QString(k, QLatin1Char('x')), {}});
        return int(fieldFilter(s.currentField()->filterField(), criteria).size());
    };
    // Each criterion leaves room for one more of at least no characters.
    for (int room = SEARCHCLASS::FILTER_CAPACITY - sizeWith(0); room >= SEARCHCLASS::VALUE_CAPACITY;
         room = SEARCHCLASS::FILTER_CAPACITY - sizeWith(0)) {
        // Fills the filter with values of at most 90 characters, each 60 short of the room left,
        // until less than VALUE_CAPACITY remains; each of these steps must still apply.
        ASSERT_TRUE(s.ADDCRITERION(MATCHTYPE_EQUALS, QString(std::min(90, room - 60), QChar(0x10C))));
        ASSERT_TRUE(s.APPLYFILTER());
    }
    const QString before = s.FILTER;
    const int room = SEARCHCLASS::FILTER_CAPACITY - sizeWith(0);
    ASSERT_GE(room, 0);
    // One character over: the criterion is still stored, but APPLYFILTER and OPENVIEW both refuse.
    // The view gets no new filter and FILTER keeps the last accepted text.
    ASSERT_TRUE(s.ADDCRITERION(MATCHTYPE_EQUALS, QString(room + 1, QLatin1Char('x'))));
    const qsizetype shown = applied.size();
    EXPECT_FALSE(s.APPLYFILTER());
    EXPECT_FALSE(s.OPENVIEW());
    EXPECT_EQ(applied.size(), shown);
    EXPECT_EQ(s.FILTER, before);
    // The two refusals leave two texts, the first naming the cause.
    const QStringList said = testsupport::presenter().takeTexts();
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].startsWith("The search criteria are too many or too long")) << said[0].toStdString();

    // Replacing the oversize value with exactly room characters fills the filter to
    // FILTER_CAPACITY; it is accepted without any message.
    s.currentField()->CRITERION.pop_back();
    ASSERT_TRUE(s.ADDCRITERION(MATCHTYPE_EQUALS, QString(room, QLatin1Char('x'))));
    EXPECT_TRUE(s.APPLYFILTER());
    EXPECT_EQ(s.FILTER.size(), SEARCHCLASS::FILTER_CAPACITY);
    EXPECT_EQ(testsupport::presenter().takeTexts(), QStringList());
}

TEST(QbeSearch, ShowFilterAndCopyFilterFromTheSettings)
{
    testsupport::TempFolder folder;
    // ShowFilter=1 in the [Dentravo] section makes FORMATFILTER also show the formatted filter as
    // a message captioned Filter.
    folder.write("Standard.ini", "[Dentravo]\nShowFilter=1\n");
    GLOBALCLASS global;
    SEARCHCLASS s;
    s.INIT(global, "Contacts");
    // INIT points SETTINGSFILE at a Standard.ini; the test redirects it to the temporary copy
    // before formatting.
    EXPECT_TRUE(s.SETTINGSFILE.endsWith("/Standard.ini"));
    s.SETTINGSFILE = folder.file("Standard.ini");
    s.ADDFIELD("Contacts", "CON", "Name", "Name", FIELD_STRING);
    s.ADDCRITERION(MATCHTYPE_EQUALS, "Šimić");
    testsupport::presenter().clear();
    QString filter;
    ASSERT_TRUE(s.FORMATFILTER(filter));
    const auto shown = testsupport::presenter().calls("message");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Filter");
    EXPECT_EQ(shown[0].text, "UPPER(CON:Name)=UPPER('Šimić')");
    // Cleared again so this message does not reach later tests that count presenter calls.
    testsupport::presenter().clear();
}

TEST(QbeGlobal, TextsAndMissingKeys)
{
    GLOBALCLASS g;
    EXPECT_EQ(GLOBALCLASS::texts().size(), 75u);
    EXPECT_EQ(g.TRANSLATE("DTRV::LogoutError:Message"), "Error initiating transaction frame!  Transaction cancelled.");
    EXPECT_EQ(g.TRANSLATE("DTRV::Button:Previous"), "< &Back");
    EXPECT_EQ(g.TRANSLATE("DTRV::ComparisonText:ThisYearMonth"), "I&n this year + month");

    // Any missing key comes back unchanged, but only a missing key under DTRV:: also raises an
    // error message naming it.
    testsupport::presenter().clear();
    EXPECT_EQ(g.TRANSLATE("Other"), "Other");
    EXPECT_TRUE(testsupport::presenter().calls("message").empty());
    EXPECT_EQ(g.TRANSLATE("DTRV::X"), "DTRV::X");
    const auto shown = testsupport::presenter().calls("message");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Missing translation for Dentravo message:|DTRV::X");
    EXPECT_EQ(shown[0].caption, "Error!");
    testsupport::presenter().clear();
}

TEST(QbeGlobal, NamedFiltersPerFileInAnyCase)
{
    GLOBALCLASS g;
    // File names match regardless of case; SETFILTER without a filter clears the entry, so
    // GETFILTER then gives an empty text.
    g.SETFILTER("Contacts", "CON:ID=1");
    EXPECT_EQ(g.GETFILTER("CONTACTS"), "CON:ID=1");
    g.SETFILTER("contacts");
    EXPECT_EQ(g.GETFILTER("Contacts"), "");

    // A name or filter that does not fit is refused, not cut and lost.
    const QString longest(GLOBALCLASS::NAME_CAPACITY, QChar(0x160));
    EXPECT_TRUE(g.SETFILTER(longest, "CON:ID=2"));
    EXPECT_EQ(g.GETFILTER(longest.toLower()), "CON:ID=2");
    testsupport::presenter().clear();
    EXPECT_FALSE(g.SETFILTER(longest + "x", "CON:ID=3"));
    EXPECT_EQ(g.GETFILTER(longest + "x"), "");
    // A filter one over FILTER_CAPACITY is refused too, and Contacts stays empty instead of
    // holding a cut text.
    EXPECT_FALSE(g.SETFILTER("Contacts", QString(GLOBALCLASS::FILTER_CAPACITY + 1, QLatin1Char('x'))));
    EXPECT_EQ(g.GETFILTER("Contacts"), "");
    // Each refusal says why.
    const auto said = testsupport::presenter().calls("message");
    // The name refusal quotes both the limit and the given length, NAME_CAPACITY and NAME_CAPACITY
    // + 1; the filter refusal quotes its limit.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_TRUE(said[0].text.contains(QString::number(GLOBALCLASS::NAME_CAPACITY))) << said[0].text.toStdString();
    EXPECT_TRUE(said[0].text.contains(QString::number(GLOBALCLASS::NAME_CAPACITY + 1))) << said[0].text.toStdString();
    EXPECT_TRUE(said[1].text.contains(QString::number(GLOBALCLASS::FILTER_CAPACITY))) << said[1].text.toStdString();
    testsupport::presenter().clear();

    // Four threads each write and read back their own key 200 times on the shared object. Every
    // read must see that thread's last write, so filters of different files must not disturb each
    // other under concurrent use.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&g, t] {
            const QString file = QStringLiteral("F%1").arg(t);
            for (int i = 0; i < 200; ++i) {
                g.SETFILTER(file, QString::number(i));
                EXPECT_EQ(g.GETFILTER(file), QString::number(i));
            }
        });
    for (auto& t : threads)
        t.join();
}

// Through the real layers: the filter text narrows a list over an SQLite table.
class QbeOnATable : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        // Opens the contacts and also the journal, which PatternAndDateFunctionsRunInSql fills
        // with its own rows.
        ASSERT_EQ(Relate(Tbl::CON_Contacts).Open(), 0);
        ASSERT_EQ(Relate(Tbl::Dnevnik).Open(), 0);
        // Four contacts; the phone doubles as GRUPAID, so the groups are 1 to 4 in insert order.
        add("Horvat", "Zagreb", "1");
        add("Kovač", "Split", "2");
        add("O'Brien", "Zagreb", "3");
        add("Babić", "Osijek", "4");
        // The browse source lists one column, the surname, ordered by ID, so each expected row
        // list is in insert order.
        table = std::make_unique<vrt::FileBrowseSource>(
            Access(Tbl::CON_Contacts), Relate(Tbl::CON_Contacts),
            std::vector<vrt::FileBrowseSource::Column>{{"Prezime", [] { return QString::fromStdString(CON().PREZIME); }}});
        table->addOrder({-1, "+CON:ID", 0});
        search.INIT(global, "Contacts");
        browse = std::make_unique<vrt::Browse>(*table);
        browse->addOrder({"ID", -1});
        // The scripted view forwards the search's filter and reset to the Browse, which is how
        // OPENVIEW narrows the listed rows.
        view.filtered = [this](const QString& f) { browse->setFilter(f); };
        view.resets = [this] { browse->resetFromView(); };
        search.ADDVIEW(view);
        search.ADDFIELD("CON_Contacts", "CON", "PREZIME", "Prezime", FIELD_STRING);
        search.ADDFIELD("CON_Contacts", "CON", "GRAD", "Grad", FIELD_STRING);
        search.ADDFIELD("CON_Contacts", "CON", "GRUPAID", "Grupa", FIELD_NUMBER);
    }
    // Clears the record buffer first so no field of the previous insert carries over.
    void add(const char* surname, const char* city, const char* phone)
    {
        Access(Tbl::CON_Contacts).clearBuffer();
        CON().PREZIME = surname;
        CON().GRAD = city;
        CON().PHONE1 = phone;
        CON().GRUPAID = std::atoi(phone);
        ASSERT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
    }
    QStringList shown()
    {
        QStringList out;
        for (const auto& r : browse->model().rows())
            out << r.cells[0];
        return out;
    }
    // Replaces every criterion with one on the given field and lets OPENVIEW apply it; returns the
    // rows listed afterwards.
    QStringList find(const char* field, int type, const QString& value, const QString& limit = {})
    {
        search.EMPTYALLCRITERIA();
        search.SETFIELD("CON_Contacts", field);
        search.ADDCRITERION(type, value, limit);
        search.OPENVIEW();
        return shown();
    }
    GLOBALCLASS global;
    ScriptedView view;
    SEARCHCLASS search;
    std::unique_ptr<vrt::FileBrowseSource> table;
    std::unique_ptr<vrt::Browse> browse;
};

TEST_F(QbeOnATable, TheListShowsOnlyMatchingRows)
{
    struct Case {
        const char* field;
        int type;
        QString value, limit;
        QStringList rows;
    };
    const std::vector<Case> cases = {
        {"GRAD", MATCHTYPE_EQUALS, "zagreb", {}, {"Horvat", "O'Brien"}},
        {"GRAD", MATCHTYPE_CONTAINS, "PLI", {}, {"Kovač"}},
        {"GRAD", MATCHTYPE_NOTCONTAINS, "zag", {}, {"Kovač", "Babić"}},
        {"PREZIME", MATCHTYPE_BEGINSWITH, "ho", {}, {"Horvat"}},
        {"PREZIME", MATCHTYPE_ENDSWITH, "vat", {}, {"Horvat"}},
        {"PREZIME", MATCHTYPE_EQUALS, "o'brien", {}, {"O'Brien"}},
        {"PREZIME", MATCHTYPE_INSIDERANGE, "b", "I", {"Horvat", "Babić"}},
        {"GRUPAID", MATCHTYPE_MORETHAN, "2", {}, {"O'Brien", "Babić"}},
        {"GRUPAID", MATCHTYPE_OUTSIDERANGE, "2", "3", {"Horvat", "Babić"}},
        // What the user types stays a value: none of these lists a row.
        {"PREZIME", MATCHTYPE_EQUALS, "x') OR 1=1 OR UPPER('", {}, {}},
        {"GRUPAID", MATCHTYPE_EQUALS, "1 OR CON:ID>0", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find(c.field, c.type, c.value, c.limit), c.rows) << c.field << " " << c.value.toStdString();
        vrt::SqlPart sql;
        std::string error;
        // translateFilter turns the filter text into SQL with parameters; the typed value must not
        // appear in the SQL string, and the parameter list must not be empty.
        ASSERT_TRUE(vrt::translateFilter(*Access(Tbl::CON_Contacts).FILE, search.FILTER.toStdString(), sql, error))
            << search.FILTER.toStdString() << ": " << error;
        // Every value the user typed reaches SQL as a parameter, never as text.
        EXPECT_EQ(sql.sql.find(c.value.toStdString()), std::string::npos) << sql.sql;
        EXPECT_FALSE(sql.params.empty());
    }
    // A criterion added without OPENVIEW does not refresh the list: it still shows the last case's
    // empty result, though Kovač lives in Split.
    search.SETFIELD("CON_Contacts", "GRAD");
    search.ADDCRITERION(MATCHTYPE_EQUALS, "Split");
    EXPECT_EQ(shown(), QStringList{});
}

TEST_F(QbeOnATable, PatternAndDateFunctionsRunInSql)
{
    // USEMATCH on PREZIME survives the EMPTYALLCRITERIA inside find, so all three searches use the
    // MATCH form; a value containing % finds no row.
    search.SETFIELD("CON_Contacts", "PREZIME");
    search.currentField()->USEMATCH = true;
    EXPECT_EQ(find("PREZIME", MATCHTYPE_BEGINSWITH, "ko"), QStringList{"Kovač"});
    EXPECT_EQ(find("PREZIME", MATCHTYPE_CONTAINS, "100%"), QStringList{});
    EXPECT_EQ(find("PREZIME", MATCHTYPE_EQUALS, "HORVAT"), QStringList{"Horvat"});

    // The date functions over the journal's date column.
    for (auto [d, title] : {std::pair{day(2024, 3, 15), "a"}, {day(2023, 3, 2), "b"}, {day(2024, 7, 15), "c"}}) {
        Access(Tbl::Dnevnik).clearBuffer();
        DNE().DATUM = d;
        DNE().NASLOV = title;
        ASSERT_EQ(Access(Tbl::Dnevnik).Insert(), 0);
    }
    vrt::FileBrowseSource journal(Access(Tbl::Dnevnik), Relate(Tbl::Dnevnik),
                                  {{"Naslov", [] { return QString::fromStdString(DNE().NASLOV); }}});
    journal.addOrder({-1, "+DNE:ID", 0});
    vrt::Browse list(journal);
    list.addOrder({"ID", -1});
    // The field is built directly and turned into a filter with fieldFilter, without SEARCHCLASS.
    const QbeField datum{"DNE", "DATUM", FIELD_DATE, {}, false};
    auto rows = [&](int type) {
        list.setFilter(fieldFilter(datum, {{type, QString::number(day(2024, 3, 15)), ""}}));
        QStringList out;
        for (const auto& r : list.model().rows())
            out << r.cells[0];
        return out;
    };
    EXPECT_EQ(rows(MATCHTYPE_EQMTH), QStringList({"a", "b"}));
    EXPECT_EQ(rows(MATCHTYPE_EQDAY), QStringList({"a", "c"}));
    EXPECT_EQ(rows(MATCHTYPE_EQYEAR), QStringList({"a", "c"}));
    EXPECT_EQ(rows(MATCHTYPE_EQMTHDAY), QStringList({"a"}));
    EXPECT_EQ(rows(MATCHTYPE_EQYRMTH), QStringList({"a"}));
    EXPECT_EQ(rows(MATCHTYPE_EQUALS), QStringList({"a"}));
}

} // namespace
