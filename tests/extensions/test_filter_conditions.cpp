/*
 * Runs the filter texts that the quick filter and the filter builder write against a real Notes
 * table and compares the ids of the rows let through. SetUp inserts three rows before each test.
 * rowsOf runs a text as a native filter over the ID key, and rowsOfSql runs it as an SQL WHERE
 * clause. RecordingBrowse keeps the text the quick filter hands to SETFILTER. TypedSide supplies
 * the values a user would type into the value window, so each level can be added without any
 * window.
 */
#include "tests/data/DataFixture.h"

#include "extensions/FilterBuilder.h"
#include "extensions/QuickFilter.h"
#include "runtime/DateTime.h"

#include <QDate>
#include <QTime>

#include <set>

// Every condition the quick filter and the filter builder write, run on a real table: the
// rows a user means, not only the text.
namespace {

// Only SETFILTER keeps anything: it stores the last text, which the quick-filter test then runs
// through rowsOf. The sort calls do nothing, and records always reports 1.
struct RecordingBrowse : ext::QuickFilterBrowse {
    QString filter;
    void SETFILTER(const QString& f, const QString&) override { filter = f; }
    void RESETSORT(int) override {}
    void SETSORT(int) override {}
    int records() override { return 1; }
};

// Answers inputWindow with the low and high values the test set, and returns result. The test sets
// result to 1 only for Range cases. The window, popup and status methods do nothing or return
// empty values.
struct TypedSide : ext::QuickFilterSide {
    QString low, high;
    int result = 0;
    int inputWindow(bool, const ext::XFILTERENTRY&, QString& l, QString& h) override
    {
        l = low;
        h = high;
        return result;
    }
    void saveWindow() override {}
    void loadWindow() override {}
    int regionPopup(const QStringList&) override { return 0; }
    QString showPopup(vrt::PopupMenu&) override { return {}; }
    void showStatus(const QString&) override {}
    void inform(const QString&, const QString&) override {}
    QString columnHeader(int) override { return {}; }
    // Returns the text unchanged, so any message keeps its own wording.
    QString translate(const QString& text) override { return text; }
};

class FilterConditions : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // A skipped fixture has no table to open, so nothing is inserted.
        if (IsSkipped())
            return;
        ASSERT_EQ(Relate(Tbl::Notes).Open(), 0);
        struct Row {
            const char* title;
            QDate date;
            QTime time;
            int contact;
            const char* text;
        };
        // The expected id lists read these rows as 1, 2 and 3, in insert order. Rows 1 and 2 fall
        // in March 2024, and rows 1 and 3 both fall between 9:00 and 10:00. Only row 1 has an
        // empty OPIS, which is the row the builder's Is Null case expects.
        const Row rows[] = {
            {"Ana Babić", {2024, 3, 15}, {9, 30}, 5, ""},
            {"Marko Kovačević", {2024, 3, 16}, {14, 0}, 7, "x"},
            {"anita O'Neil", {2024, 4, 1}, {9, 45}, 9, "y"},
        };
        for (const Row& r : rows) {
            // Clears the buffer before filling each row, so no field of the previous row is
            // carried into the next insert.
            Access(Tbl::Notes).clearBuffer();
            NOTE().NASLOV = r.title;
            NOTE().DATUM = vrt::dayFromDate(r.date);
            NOTE().VRIJEME = vrt::timeFromQTime(r.time);
            NOTE().KONTAKTID = r.contact;
            NOTE().OPIS = r.text;
            ASSERT_EQ(Access(Tbl::Notes).Insert(), 0);
        }
    }

    // The ids of the rows the filter text lets through; "refused: ..." when it is refused.
    std::string rowsOf(const QString& filter)
    {
        vrt::FileManager& notes = Access(Tbl::Notes);
        // Reads in ID key order, matching the ORDER BY ID in rowsOfSql, so both helpers build the
        // same string for the same rows.
        if (notes.Set(NOTE.IDKey) != 0)
            return "no order";
        // The refusal keeps the table's error text after a fixed "refused: " prefix, which the
        // last test looks for.
        if (notes.SetFilter(filter.toStdString()) != 0)
            return "refused: " + notes.ErrorText().toStdString();
        std::string out;
        // Ids are joined with commas and no trailing comma. When no row passes, the result is the
        // empty string, which is what the cases expect for "no rows".
        while (notes.Next() == 0)
            out += (out.empty() ? "" : ",") + std::to_string(NOTE().ID);
        return out;
    }
    // The ids the SQL text selects.
    std::string rowsOfSql(const QString& where)
    {
        std::string out;
        // The WHERE text is pasted into the statement exactly as generated.
        for (const std::string& id : query("SELECT ID FROM Notes WHERE " + where.toStdString() + " ORDER BY ID"))
            out += (out.empty() ? "" : ",") + id;
        return out;
    }
};

TEST_F(FilterConditions, QuickFilterLevelsNarrowToTheRowsMeant)
{
    enum Kind { Equal, Instring, Typed, Range, Wildcard };
    struct Case {
        const char* field;
        QString picture;
        int control; // a window entry's control, 0 for a list column
        Kind kind;
        QString current; // the record's value (equal, contains it)
        QString low, high;
        std::string rows;
    };
    // The Equal and Instring cases on date and time give the record's value as the stored number,
    // so that number is derived the same way SetUp stores it.
    const int day15 = vrt::dayFromDate(QDate(2024, 3, 15));
    const int nine30 = vrt::timeFromQTime(QTime(9, 30));
    // Worked cases: Typed "03.2024" on DATUM keeps rows 1 and 2, the two March dates. Range
    // 09:00:00 to 10:00:00 on VRIJEME keeps 9:30 and 9:45, which are rows 1 and 3. Wildcard
    // "1?.03.*" keeps the 15th and 16th of March.
    const std::vector<Case> cases = {
        {"NOTE:NASLOV", "@s255", 0, Equal, "Ana Babić", {}, {}, "1"},
        {"NOTE:NASLOV", "@s255", 0, Equal, "anita O'Neil", {}, {}, "3"},
        {"NOTE:NASLOV", "@s255", 0, Instring, "Babić", {}, {}, "1"},
        {"NOTE:NASLOV", "@s255", 0, Typed, {}, "Kovač", {}, "2"},
        {"NOTE:NASLOV", "@s255", 0, Wildcard, {}, "An*", {}, "1"},
        {"NOTE:NASLOV", "@s255", 0, Wildcard, {}, "*O'Neil", {}, "3"},
        {"NOTE:NASLOV", "@s255", 30, Wildcard, {}, "An*", {}, "1"},
        {"NOTE:DATUM", "@d6.", 0, Equal, QString::number(day15), {}, {}, "1"},
        {"NOTE:DATUM", "@d6.", 0, Instring, QString::number(day15), {}, {}, "1"},
        {"NOTE:DATUM", "@d6.", 0, Typed, {}, "03.2024", {}, "1,2"},
        {"NOTE:DATUM", "@d6.", 0, Range, {}, "15.03.2024", "31.03.2024", "1,2"},
        {"NOTE:DATUM", "@d6.", 0, Wildcard, {}, "*.04.2024", {}, "3"},
        {"NOTE:DATUM", "@d6.", 31, Wildcard, {}, "1?.03.*", {}, "1,2"},
        {"NOTE:VRIJEME", "@t04", 0, Equal, QString::number(nine30), {}, {}, "1"},
        {"NOTE:VRIJEME", "@t04", 0, Instring, QString::number(nine30), {}, {}, "1"},
        {"NOTE:VRIJEME", "@t04", 0, Range, {}, "09:00:00", "10:00:00", "1,3"},
        {"NOTE:VRIJEME", "@t04", 0, Typed, {}, "09:", {}, "1,3"},
        {"NOTE:KONTAKTID", "@n5", 0, Equal, "7", {}, {}, "2"},
        {"NOTE:KONTAKTID", "@n5", 0, Instring, "9", {}, {}, "3"},
        {"NOTE:KONTAKTID", "@n5", 0, Range, {}, "5", "7", "1,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(int(c.kind)) + " " + c.low.toStdString());
        RecordingBrowse browse;
        TypedSide side;
        ext::XQUICKFILTERCLASS qf;
        // A new filter, browse and side for each case, so no level from an earlier case remains in
        // the text.
        qf.INIT(1, browse, {}, "on", "off", false, false, false, false);
        qf.setSide(&side);
        const QString current = c.current;
        ASSERT_TRUE(qf.ADDFIELD([current] { return current; }, 2, c.field, "Field", c.picture, c.control));
        side.low = c.low;
        side.high = c.high;
        // Range and Typed both go through addTyped; they differ only in this returned value.
        side.result = c.kind == Range ? 1 : 0;
        // A list field is addressed by the column 2 given to ADDFIELD, and a window entry by its
        // control plus 100. For example, control 31 is addressed as 131.
        const int n = c.control ? c.control + 100 : 2;
        const bool added = c.kind == Equal      ? qf.addEqual(n)
                           : c.kind == Instring ? qf.addInstring(n)
                           : c.kind == Wildcard ? qf.addWildcard(n)
                                                : qf.addTyped(n);
        ASSERT_TRUE(added);
        // The text written to the browse is run on the table; it is printed when the ids differ.
        EXPECT_EQ(rowsOf(browse.filter), c.rows) << browse.filter.toStdString();
    }
}

TEST_F(FilterConditions, BuilderConditionsRunInBothLanguages)
{
    struct Case {
        const char* column;
        const char* op;
        QString value;
        std::string rows;
    };
    // Text comparisons ignore case: an all-capitals Not Equal still excludes row 3. "Between a,b"
    // keeps the two titles that begin with a. IN compares whole titles, so two first names match
    // nothing. Kontakt's Between also accepts the "5 AND 7" form.
    const std::vector<Case> cases = {
        {"Naslov", "Equal", "anita o'neil", "3"},
        {"Naslov", "Not Equal", "ANITA O'NEIL", "1,2"},
        {"Naslov", "Begins With", "an", "1,3"},
        {"Naslov", "Not Begins With", "an", "2"},
        {"Naslov", "Ends With", "o'neil", "3"},
        {"Naslov", "Contains", "bab", "1"},
        {"Naslov", "Not Contains", "bab", "2,3"},
        {"Naslov", "Between", "a,b", "1,3"},
        {"Naslov", "Not Between", "a,b", "2"},
        {"Naslov", "IN", "marko,anita", ""},
        {"Naslov", "Greater Than", "b", "2"},
        {"Opis", "Is Null", {}, "1"},
        {"Opis", "Not Null", {}, "2,3"},
        {"Opis", "IN", "x,y", "2,3"},
        {"Datum", "Equal", "15.03.2024", "1"},
        {"Datum", "Not Equal", "15.03.2024", "2,3"},
        {"Datum", "Greater Than", "16.03.2024", "3"},
        {"Datum", "Not Greater Than", "16.03.2024", "1,2"},
        {"Datum", "Less Than", "16.03.2024", "1"},
        {"Datum", "Greater or Equal", "16.03.2024", "2,3"},
        {"Datum", "Between", "15.03.2024,31.03.2024", "1,2"},
        {"Datum", "Not Between", "15.03.2024,31.03.2024", "3"},
        {"Datum", "IN", "15.03.2024,1.4.2024", "1,3"},
        {"Datum", "Not IN", "15.03.2024", "2,3"},
        {"Vrijeme", "Equal", "9:30", "1"},
        {"Vrijeme", "Less Than", "10:00:00", "1,3"},
        {"Vrijeme", "Between", "09:40:00,15:00:00", "2,3"},
        {"Vrijeme", "IN", "09:30:00,14:00:00", "1,2"},
        {"Kontakt", "Equal", "7", "2"},
        {"Kontakt", "Between", "5 AND 7", "1,2"},
        {"Kontakt", "IN", "5,9", "1,3"},
        {"Kontakt", "Not IN", "5,9", "2"},
        {"Kontakt", "Less or Equal", "7", "1,2"},
    };
    // Each case runs twice: once as native filter text and once as SQL.
    for (const bool sql : {false, true}) {
        ext::CFILTERLIST f;
        f.USESQL = sql;
        f.INIT();
        // In SQL mode, label + 5 skips the five characters "NOTE:", so "NOTE:DATUM" is named
        // DATUM.
        const auto name = [sql](const char* label) { return QString::fromLatin1(sql ? label + 5 : label); };
        f.ADDCOL("Naslov", name("NOTE:NASLOV"), 18, "@s255", false);
        f.ADDCOL("Opis", name("NOTE:OPIS"), 18, "@s255", false);
        f.ADDCOL("Datum", name("NOTE:DATUM"), 4, "@d6.", false);
        f.ADDCOL("Vrijeme", name("NOTE:VRIJEME"), 5, "@t04", false);
        f.ADDCOL("Kontakt", name("NOTE:KONTAKTID"), 3, "@n5", false);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sql ? "SQL " : "filter ") + c.column + " " + c.op + " " + c.value.toStdString());
            // One condition, ended by the DONE connector.
            f.FILTERQ = {{c.column, c.op, c.value, "DONE"}};
            ASSERT_TRUE(f.GENERATEFILTER()) << f.lastError().toStdString();
            // SQLFILTERSTR holds the generated text in both modes; the mode decides which helper
            // runs it.
            const QString text = f.SQLFILTERSTR;
            EXPECT_EQ(sql ? rowsOfSql(text) : rowsOf(text), c.rows) << text.toStdString();
        }
        // A condition holding an OR stays one condition beside an AND, on either side.
        const struct {
            std::vector<ext::FilterCondition> conditions;
            std::string rows;
        } joined[] = {
            {{{"Kontakt", "Equal", "5", "AND"}, {"Naslov", "Not Between", "b,c", "DONE"}}, "1"},
            {{{"Naslov", "Not Between", "b,c", "AND"}, {"Kontakt", "Equal", "5", "DONE"}}, "1"},
            {{{"Kontakt", "Equal", "9", "AND"}, {"Naslov", "Not Between", "a,b", "DONE"}}, ""},
        };
        for (const auto& j : joined) {
            f.FILTERQ = j.conditions;
            ASSERT_TRUE(f.GENERATEFILTER()) << f.lastError().toStdString();
            EXPECT_EQ(sql ? rowsOfSql(f.SQLFILTERSTR) : rowsOf(f.SQLFILTERSTR), j.rows) << f.SQLFILTERSTR.toStdString();
        }
        // Conditions joined in groups run as one.
        f.FILTERQ = {{"Kontakt", "Equal", "5", "OR (..."},
                     {"Datum", "Greater Than", "15.03.2024", "AND"},
                     {"Naslov", "Contains", "kova", "...) DONE"}};
        ASSERT_TRUE(f.GENERATEFILTER()) << f.lastError().toStdString();
        EXPECT_EQ(sql ? rowsOfSql(f.SQLFILTERSTR) : rowsOf(f.SQLFILTERSTR), "1,2") << f.SQLFILTERSTR.toStdString();
    }
}

TEST_F(FilterConditions, TextsTheTranslatorCannotReadAreRefusedNotEmptied)
{
    // rfind at position 0 tests that the result starts with "refused: ". An emptied filter would
    // instead let all three rows through.
    for (const char* text : {"FORMAT(NOTE:NASLOV, @d6.) = '1'", "DEFORMAT('32.13.2024', @d6.) = NOTE:DATUM",
                             "MATCH(NOTE:NASLOV, NOTE:OPIS, 1)", "NULL('x') = 1", "INLIST(NOTE:ID) <> 0",
                             "FORMAT(NOTE:DATUM, @d3) = 'x'"})
        EXPECT_EQ(rowsOf(text).rfind("refused: ", 0), 0u) << text;
}

} // namespace
