/*
 * Tests for CFILTERLIST, which turns a list of conditions into a filter expression and keeps named
 * queries in an ini file. Each condition holds a column, an operator, a value and a connector, and
 * GENERATEFILTER, PARSEANDREPLACE, GENERATESET and the editing calls all read and write the
 * builder's public FILTERQ list. Saving and loading reach the user only through a
 * FilterListWindows object, which ScriptedWindows answers from lambdas. QueryFile and the
 * concurrent test point several builders at one ini file in a temporary folder, so queries written
 * by one builder are read back by another.
 */
#include "tests/support/TestSupport.h"

#include "extensions/FilterBuilder.h"
#include "extensions/PictureText.h"
#include "runtime/DateTime.h"
#include "runtime/IniFile.h"

#include <functional>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

using ext::CFILTERLIST;
using ext::FilterCondition;

namespace {

// Builds a builder with five columns: strings (type 18), a number (3), a date (4) and a time (5).
// The flags are set before INIT and the columns are added after it. Only Code passes true as the
// fifth argument, and the expected texts show its values keep their case while Name is wrapped in
// UPPER or upper.
std::unique_ptr<CFILTERLIST> builder(bool sql, bool sqliteDates = true)
{
    auto made = std::make_unique<CFILTERLIST>();
    CFILTERLIST& f = *made;
    f.USESQL = sql;
    f.SQLITEDATES = sqliteDates;
    f.INIT();
    f.ADDCOL("Name", "NAME", 18, "@s30", false);
    f.ADDCOL("Code", "CODE", 18, "@s10", true);
    f.ADDCOL("Amount", "AMOUNT", 3, "@n10.2", false);
    f.ADDCOL("Day", "DAY", 4, "@d6.", false);
    f.ADDCOL("At", "AT", 5, "@t04", false);
    return made;
}

} // namespace

// Pushes one condition per connector, with values 1, 2, 3 and so on, so the expected text shows
// where each group opens and closes. Example: "AND (...", "OR", "...) DONE" gives "( A = 1 AND ( A
// = 2 OR A = 3 ))". A group left open, or closed without being opened, is refused.
TEST(FilterBuilder, ConnectorsOpenAndCloseGroups)
{
    struct Case {
        std::vector<QString> connections;
        bool ok;
        QString text;
    };
    const std::vector<Case> cases = {
        {{"AND (...", "OR", "...) DONE"}, true, "( A = 1 AND ( A = 2 OR A = 3 ))"},
        {{"DONE"}, true, "( A = 1)"},
        {{"OR (...", "...) AND", "DONE"}, true, "( A = 1 OR ( A = 2 ) AND A = 3)"},
        {{"AND", "OR"}, false, ")"}, // the last one does not end the query
        // Groups that do not close, or close what was never opened, are refused.
        {{"AND (...", "DONE"}, false, ""},
        {{"...) AND", "DONE"}, false, ""},
        {{"AND", "...) DONE"}, false, ""},
        {{"OR (...", "AND (...", "...) OR", "...) DONE"}, true, "( A = 1 OR ( A = 2 AND ( A = 3 ) OR A = 4 ))"},
        {{"OR (...", "...) AND", "...) DONE"}, false, ""},
    };
    for (const Case& c : cases) {
        auto fp = builder(false);
        CFILTERLIST& f = *fp;
        // Column A is numeric (type 3), so its values appear unquoted as "A = 1".
        f.SETCASESENSITIVE(true);
        f.ADDCOL("A", "A", 3, "@n3", true);
        int v = 1;
        for (const QString& connection : c.connections)
            f.FILTERQ.push_back({"A", "Equal", QString::number(v++), connection});
        // On a refusal SQLFILTERSTR may still hold text, as in the ")" case, but GETFILTER must
        // return an empty string.
        EXPECT_EQ(f.GENERATEFILTER(), c.ok);
        EXPECT_EQ(f.SQLFILTERSTR, c.text);
        EXPECT_EQ(f.GETFILTER(), c.ok ? c.text : QString());
    }
}

// Renders single conditions in both modes. SQL mode produces UPPER, LIKE, BETWEEN and strftime or
// CONVERT. The other mode produces upper, MATCH, deformat and format.
TEST(FilterBuilder, ConditionTexts)
{
    struct Case {
        bool sql;
        QString column, op, value;
        QString text; // empty: refused
    };
    // Worked cases: "1,5", "1 AND 5" and "1 and 5" all split into two bounds, while "15" gives
    // only one and is refused. In the OR 1=1 case each quote is doubled, so the whole value stays
    // inside a single literal. A numeric list with a non-number, "x", is refused as a whole.
    const std::vector<Case> cases = {
        {true, "Amount", "Between", "1,5", "AMOUNT BETWEEN 1 AND 5"},
        {true, "Amount", "Between", "1 AND 5", "AMOUNT BETWEEN 1 AND 5"},
        {true, "Amount", "Between", "1 and 5", "AMOUNT BETWEEN 1 AND 5"},
        {true, "Amount", "Between", "15", ""},
        {true, "Name", "IN", "a,b c", "UPPER(NAME) IN ('A','B','C')"},
        {true, "Code", "IN", "a,b c", "CODE IN ('a','b','c')"},
        {true, "Name", "Between", "'x', y", "UPPER(NAME) BETWEEN 'X' AND 'Y'"},
        {true, "Name", "Between", "'x' OR 1=1 OR 'y',z", "UPPER(NAME) BETWEEN 'X'' OR 1=1 OR ''Y' AND 'Z'"},
        {true, "Code", "Between", "a,b", "CODE BETWEEN 'a' AND 'b'"},
        {false, "Name", "Equal", "ab", "upper(NAME)  = 'AB'"},
        {false, "Name", "Equal", "O'Neil", "upper(NAME)  = 'O''NEIL'"},
        {true, "Name", "Begins With", "O'Ne", "UPPER(NAME) LIKE 'O''NE%'"},
        {true, "Name", "Contains", "50%_a\\b", "UPPER(NAME) LIKE '%50\\%\\_A\\\\B%' ESCAPE '\\'"},
        {false, "Name", "Contains", "ab", "MATCH(upper(NAME) , '*AB*')"},
        {true, "Amount", "Equal", "5 OR 1=1", ""},
        {true, "Amount", "Greater Than", "12.5", "AMOUNT > 12.5"},
        {true, "Amount", "IN", "1,2,x", ""},
        // A list without a value is no list: refused, never "IN ()".
        {true, "Name", "IN", "", ""},
        {false, "Name", "IN", " , ", ""},
        {true, "Amount", "Not IN", "()", ""},
        {true, "Day", "Equal", "15.03.2024", "strftime('%Y/%m/%d', DAY) = '2024/03/15'"},
        {true, "Day", "Between", "1.3.2024,31.3.2024", // typed without the leading zeros
         "strftime('%Y/%m/%d', DAY) BETWEEN '2024/03/01' AND '2024/03/31'"},
        {true, "Day", "Between", "1.13.2024,31.3.2024", ""},
        {true, "Day", "Between", "01.03.2024,31.03.2024",
         "strftime('%Y/%m/%d', DAY) BETWEEN '2024/03/01' AND '2024/03/31'"},
        {true, "Day", "IN", "01.03.2024,2024-03-02", "strftime('%Y/%m/%d', DAY) IN ('2024/03/01','2024/03/02')"},
        {true, "At", "Less Than", "08:30:00", "strftime('%H:%M:%S', AT) < '08:30:00'"},
        {true, "Day", "Equal", "yesterday", ""},
        {false, "Day", "Not less or Equal", "15.03.2024", "DAY > deformat('15.03.2024', @d6.)"},
        {false, "Day", "Not Less or Equal", "15.03.2024", "DAY > deformat('15.03.2024', @d6.)"},
        {false, "At", "Equal", "08:30:00", "format(AT, @t04) = '08:30:00'"},
        {false, "Name", "Between", "a,b", "upper(NAME)  >= 'A' AND upper(NAME)  <= 'B'"},
        // A condition that holds an OR is bracketed, so that a neighbouring AND cannot split it.
        {false, "Name", "Not Between", "a,b", "(upper(NAME)  < 'A' OR upper(NAME)  > 'B')"},
        {false, "Code", "Not Between", "a,b", "(CODE < 'a' OR CODE > 'b')"},
        {false, "Day", "Equal", "x') OR (1=1", ""},
        {true, "Name", "Is Null", "", "(UPPER(NAME) IS NULL OR UPPER(NAME) = '')"},
        {false, "Code", "Is Null", "", "NULL(CODE) = 1"},
        {true, "Nobody", "Equal", "1", ""},
        {true, "Name", "Sounds Like", "1", ""},
    };
    // Each case holds one condition ending in DONE, so PARSEANDREPLACE(0) renders the whole query.
    for (const Case& c : cases) {
        auto fp = builder(c.sql);
        CFILTERLIST& f = *fp;
        f.FILTERQ.push_back({c.column, c.op, c.value, "DONE"});
        const QString text = f.PARSEANDREPLACE(0);
        EXPECT_EQ(text, c.text) << c.column.toStdString() << " " << c.op.toStdString() << " " << c.value.toStdString();
        // lastError must be set exactly when no text comes back, so a refusal always carries a
        // reason.
        EXPECT_EQ(text.isEmpty(), !f.lastError().isEmpty()) << c.value.toStdString();
        // GENERATEFILTER agrees with the single-condition render: it succeeds only when that
        // condition produced text.
        EXPECT_EQ(f.GENERATEFILTER(), !c.text.isEmpty());
        if (c.text.isEmpty()) {
            EXPECT_TRUE(f.SQLFILTERSTR.isEmpty()); // never a broken or changed expression
        }
    }
}

// GENERATESET with type 4 reads both "15.03.2024" and "2024/03/16" and writes each as
// 'yyyy/mm/dd', joined by commas. When a picture is also passed, the value is kept in that
// picture's form, and the surrounding brackets are dropped.
TEST(FilterBuilder, ADirectSetOfServerDatesReadsTheDays)
{
    auto fp = builder(true);
    CFILTERLIST& f = *fp;
    EXPECT_EQ(f.GENERATESET("15.03.2024, 2024/03/16", 4), "'2024/03/15','2024/03/16'");
    EXPECT_EQ(f.GENERATESET("(15.03.2024)", 4, "@d6."), "'15.03.2024'");
    // Also after a condition was written with a column of its own.
    f.FILTERQ.push_back({"Day", "Equal", "15.03.2024", "DONE"});
    // Rendering a condition on the Day column first must not change how a later direct set reads
    // its dates.
    EXPECT_FALSE(f.PARSEANDREPLACE(0).isEmpty());
    EXPECT_EQ(f.GENERATESET("1.4.2024", 4), "'2024/04/01'");
    EXPECT_EQ(f.GENERATESET("32.4.2024", 4), "");
    // Day 32 fails, so the set is empty and the error quotes the text exactly as it was typed.
    EXPECT_EQ(f.lastError(), "\"32.4.2024\" is not a date.");
    // A later call that succeeds leaves no error behind.
    EXPECT_EQ(f.GENERATESET("1.4.2024", 4), "'2024/04/01'");
    EXPECT_EQ(f.lastError(), "");
}

// A time typed without a leading zero, "8:30:15", is padded to '08:30:15', both in a condition and
// in a direct set of type 5. An hour of 25 and a word are both refused.
TEST(FilterBuilder, ADirectSetTakesATimeAsAConditionOnATimeColumnDoes)
{
    auto fp = builder(true);
    CFILTERLIST& f = *fp;
    f.FILTERQ.push_back({"At", "Equal", "8:30:15", "DONE"});
    EXPECT_EQ(f.PARSEANDREPLACE(0), "strftime('%H:%M:%S', AT) = '08:30:15'") << f.lastError().toStdString();
    const struct {
        const char* typed;
        const char* set;
    } cases[] = {{"8:30:15", "'08:30:15'"}, {"08:30:15", "'08:30:15'"}, {"8:30:15, 17:05:00", "'08:30:15','17:05:00'"},
                 {"25:00:00", ""}, {"osam", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(f.GENERATESET(c.typed, 5), c.set) << c.typed;
        // c.set is non-empty exactly when a set is expected, so an error must be present only for
        // the refused inputs.
        EXPECT_EQ(f.lastError().isEmpty(), *c.set != 0) << c.typed << ": " << f.lastError().toStdString();
    }
}

// With sqliteDates false, server dates use CONVERT instead of strftime. The operator lists and the
// default drop operator are checked here as well.
TEST(FilterBuilder, ServerDatesUseTheConvertTables)
{
    auto fp = builder(true, false);
        CFILTERLIST& f = *fp;
    f.FILTERQ.push_back({"Day", "Equal", "15.03.2024", "DONE"});
    EXPECT_EQ(f.PARSEANDREPLACE(0), "CONVERT(char(15), DAY, 111) = '2024/03/15'");
    // The fixed sizes of the three operator lists catch any operator added or removed.
    EXPECT_EQ(CFILTERLIST::sqlOperatorsEx(false).size(), 28u);
    EXPECT_EQ(CFILTERLIST::filterOperatorsEx().size(), 30u);
    EXPECT_EQ(CFILTERLIST::sqlOperators().size(), 22u);
    // In SQL mode a drop picks no default operator; the non-SQL builder g defaults to "Equal".
    EXPECT_EQ(f.DEFAULTOPEONDROP, "");
    auto gp = builder(false);
        CFILTERLIST& g = *gp;
    EXPECT_EQ(g.DEFAULTOPEONDROP, "Equal");
    // The eight connectors are listed in order, each AND and OR form with its opening and closing
    // variants, plus the two endings.
    EXPECT_EQ(g.CONNECTOPEQ, QStringList({"AND", "AND (...", "...) AND", "OR", "OR (...", "...) OR", "DONE", "...) DONE"}));
}

// Every edit must leave the last condition with a terminating connector.
TEST(FilterBuilder, EditingKeepsTheQueryTerminated)
{
    auto fp = builder(false);
        CFILTERLIST& f = *fp;
    f.FILTERQ = {{"Name", "Equal", "a", "OR (..."}, {"Name", "Equal", "b", "...) DONE"}};
    // Deleting the last condition moves its ending, "...) DONE", onto the new last one, so the
    // group that "OR (..." opened is still closed.
    f.deleteCondition(1);
    ASSERT_EQ(f.FILTERQ.size(), 1u);
    EXPECT_EQ(f.FILTERQ[0].CONNECTION, "...) DONE");

    f.FILTERQ = {{"Name", "Equal", "a", "DONE"}};
    // The drop text is "column[marker];value". Dropping Smith appends an Equal condition ending in
    // DONE, and the old last condition becomes AND.
    EXPECT_TRUE(f.ONDROP("Name[+];Smith"));
    ASSERT_EQ(f.FILTERQ.size(), 2u);
    EXPECT_EQ(f.FILTERQ[0].CONNECTION, "AND");
    EXPECT_EQ(f.FILTERQ[1], (FilterCondition{"Name", "Equal", "Smith", "DONE"}));
    // An unknown column is refused, and the list is left as it was.
    EXPECT_FALSE(f.ONDROP("Nobody;1")); // unknown column: the list stays terminated
    EXPECT_EQ(f.FILTERQ.back().CONNECTION, "DONE");
    // A Day drop carries a day number, which is stored as the date written in the column's picture
    // "@d6.".
    EXPECT_TRUE(f.ONDROP("Day[-];80000"));
    EXPECT_EQ(f.FILTERQ.back().VALUE, ext::picture::writeDate(vrt::dateFromDay(80000), "@d6."));

    // insertCondition returns a position, and the condition just before it is joined with AND.
    // cancelInsert then restores DONE at the end.
    const int added = f.insertCondition();
    EXPECT_EQ(f.FILTERQ[size_t(added) - 1].CONNECTION, "AND");
    f.cancelInsert();
    EXPECT_EQ(f.FILTERQ.back().CONNECTION, "DONE");

    f.FILTERQ = {{"Name", "Equal", "a", "AND"}, {"Name", "Equal", "b", "AND"}, {"Name", "Equal", "c", "DONE"}};
    // Making the first condition DONE drops the two conditions after it, and changed returns false
    // because nothing needs to follow.
    f.FILTERQ[0].CONNECTION = "DONE";
    EXPECT_FALSE(f.changed(0)); // what came after the new end goes
    EXPECT_EQ(f.FILTERQ.size(), 1u);
    // With OR on the only condition, the query is no longer terminated, so changed returns true to
    // signal that an insert follows.
    f.FILTERQ[0].CONNECTION = "OR";
    EXPECT_TRUE(f.changed(0)); // the last one no longer ends the query: insert follows
}

// The query windows, scripted; a delete is always confirmed.
struct ScriptedWindows : ext::FilterListWindows {
    // Scripted name window: it sets the name and answers whether it was accepted. The refuse
    // callback returns a reason, or an empty string when the name is allowed.
    std::function<bool(QString&, const std::function<QString(const QString&)>&)> name;
    // Scripted list window: it receives the offered names and a remove callback, and returns the
    // chosen name, or an empty string for none.
    std::function<QString(QStringList&, const std::function<bool(const QString&)>&)> list;
    std::function<void(const QString&, const QString&)> told;
    // With no script set, the name window reports no name and the list window chooses nothing.
    bool nameWindow(QString& n, const std::function<QString(const QString&)>& refuse) override
    {
        return name && name(n, refuse);
    }
    QString listWindow(QStringList& names, const std::function<bool(const QString&)>& remove) override
    {
        return list ? list(names, remove) : QString();
    }
    void inform(const QString& text, const QString& caption) override
    {
        if (told)
            told(text, caption);
    }
    bool confirm(const QString&, const QString&) override { return true; }
};

// Saves, renames, loads and deletes queries in one ini file, then checks both the builder's state
// and the raw ini keys.
TEST(FilterBuilder, QueriesInAnIniFile)
{
    testsupport::TempFolder folder;
    auto fp = builder(false);
        CFILTERLIST& f = *fp;
    f.APPNAME = "Velmora";
    f.PROCNAME = "Contacts";
    ASSERT_TRUE(f.INITINI(folder.file("queries.ini")));
    ScriptedWindows windows;
    f.setWindows(&windows);
    QStringList told;
    windows.told = [&](const QString& text, const QString& caption) { told << caption + ": " + text; };
    QStringList names = {"Zagreb"};
    QStringList refusals;
    // Hands out the names in order, collecting each refusal reason. It answers false once the
    // names run out.
    windows.name = [&](QString& name, const std::function<QString(const QString&)>& refuse) {
        while (!names.isEmpty()) {
            name = names.takeFirst();
            const QString why = refuse(name);
            if (why.isEmpty())
                return true;
            refusals << why;
        }
        return false;
    };

    f.FILTERQ = {{"Name", "Equal", "a|b\\c", "OR"}};
    // The only condition ends in OR, so SAVE reports the error through inform and does not ask for
    // a name.
    f.SAVE();
    EXPECT_EQ(told, QStringList({"Error!: Query is not terminated by 'DONE' or '...) DONE'"}));
    f.FILTERQ.back().CONNECTION = "DONE";
    // With no CURRENTQUERY set, SAVE asks for a name. The list section "<app>_<proc>_QUERIES"
    // records the count and an ENTRY_n for each name.
    f.SAVE();
    EXPECT_EQ(f.CURRENTQUERY, "Zagreb");
    vrt::IniFile& ini = *f.ini();
    EXPECT_EQ(ini.get("Velmora_Contacts_QUERIES", "ENTRIES"), "1");
    EXPECT_EQ(ini.get("Velmora_Contacts_QUERIES", "ENTRY_1"), "Zagreb");

    // Saving it again replaces its rows; the list section stays.
    f.FILTERQ = {{"Name", "Equal", "x", "AND"}, {"Amount", "Greater Than", "5", "DONE"}};
    // CURRENTQUERY is now set, so SAVE asks no name and rewrites the query's own section, which
    // now holds two rows; the list count stays 1.
    f.SAVE();
    EXPECT_EQ(ini.get("Velmora_Contacts_QUERIES", "ENTRIES"), "1");
    EXPECT_EQ(ini.get("Velmora_Contacts_Zagreb", "ENTRIES"), "2");

    names = {"Zagreb", "a]b", "Split"};
    // SAVEAS always asks for a name. "Zagreb" is refused as taken and "a]b" for its characters,
    // and "Split" is accepted as the second entry.
    f.SAVEAS();
    EXPECT_EQ(refusals, QStringList({"This Query name already exists!", "A query name cannot contain [ ] = ; \" or line breaks."}));
    EXPECT_EQ(f.CURRENTQUERY, "Split");
    EXPECT_EQ(ini.get("Velmora_Contacts_QUERIES", "ENTRIES"), "2");

    const std::vector<FilterCondition> split = f.FILTERQ;
    f.RESET();
    // The list offers names in slot order, and a remove made from inside the window succeeds
    // before "Split" is chosen.
    windows.list = [&](QStringList& offered, const std::function<bool(const QString&)>& remove) {
        EXPECT_EQ(offered, QStringList({"Zagreb", "Split"}));
        EXPECT_TRUE(remove("Zagreb"));
        return QStringLiteral("Split");
    };
    f.LOAD();
    EXPECT_EQ(f.FILTERQ, split);
    EXPECT_EQ(f.CURRENTQUERY, "Split");
    EXPECT_EQ(f.queryNames(), QStringList({"Split"}));

    // Values with the row's own separators come back whole.
    f.FILTERQ = {{"Name", "Equal", "a|b\\c", "DONE"}};
    f.SAVE();
    f.RESET();
    windows.list = [](QStringList&, const std::function<bool(const QString&)>&) { return QStringLiteral("Split"); };
    f.LOAD();
    ASSERT_EQ(f.FILTERQ.size(), 1u);
    EXPECT_EQ(f.FILTERQ[0].VALUE, "a|b\\c");
    EXPECT_TRUE(f.SAVED);

    // A row that cannot be read is named and the rest is loaded, the query counting as
    // changed; a count far past the rows the file holds is not walked.
    ASSERT_TRUE(ini.put("Velmora_Contacts_Split", "ENTRY_2", "no separators"));
    ASSERT_TRUE(ini.put("Velmora_Contacts_Split", "ENTRY_3", "Code|Equal|y|DONE"));
    ASSERT_TRUE(ini.put("Velmora_Contacts_Split", "ENTRIES", "999999999999"));
    ASSERT_TRUE(ini.put("Velmora_Contacts_QUERIES", "ENTRIES", "999999999999"));
    told.clear();
    f.LOAD();
    ASSERT_EQ(f.FILTERQ.size(), 2u);
    EXPECT_EQ(f.FILTERQ[1].COLUMN, "Code");
    EXPECT_FALSE(f.SAVED);
    EXPECT_EQ(told, QStringList({"Error!: Conditions 2, 4-999999999999 of the query \"Split\" could not be read and are left out."}));
    EXPECT_EQ(f.queryNames(), QStringList({"Split"}));
    // Saving writes the two loaded rows and clears the stale ENTRY_3.
    f.SAVE(); // the rows there are replaced, whatever the count said
    EXPECT_EQ(ini.get("Velmora_Contacts_Split", "ENTRIES"), "2");
    EXPECT_EQ(ini.get("Velmora_Contacts_Split", "ENTRY_3"), "");

    // Only deleted slots: no window at all.
    EXPECT_TRUE(f.deleteQuery("Split"));
    bool opened = false;
    windows.list = [&](QStringList&, const std::function<bool(const QString&)>&) {
        opened = true;
        return QString();
    };
    f.LOAD();
    EXPECT_FALSE(opened);

    // A new query takes the slot after those the list really holds, whatever its count says.
    f.FILTERQ = {{"Name", "Equal", "z", "DONE"}};
    f.CURRENTQUERY.clear();
    names = {"Osijek"};
    f.SAVE();
    EXPECT_EQ(ini.get("Velmora_Contacts_QUERIES", "ENTRY_3"), "Osijek");
    EXPECT_EQ(ini.get("Velmora_Contacts_QUERIES", "ENTRIES"), "3");
    EXPECT_EQ(f.queryNames(), QStringList({"Osijek"}));
}

// A query file holding four queries of this procedure and one of another whose section reads
// like one of this procedure's; whatever name a save is given, each of them stays listed with
// its conditions. A name is refused with its reason, or saved apart from all of them.
struct QueryFile {
    // Each QueryFile has its own folder, so every test case starts from a fresh file.
    testsupport::TempFolder folder;
    // Both builders share one file. Because other's PROCNAME is Contacts_Old, its query "Z" sits
    // in the section that filter would give a query named "Old_Z".
    std::unique_ptr<CFILTERLIST> filter = builder(false), other = builder(false);
    ScriptedWindows windows;
    QStringList told;
    QString offered; // the name the name window gives
    // Names expected to survive every save. "Čakovec" checks non-ASCII names, including the
    // case-insensitive duplicate test.
    QStringList kept = {"Zagreb", "Split", "Čakovec", "Osijek"};

    // Both builders use the same file and the same windows, so every refusal and error lands in
    // told.
    QueryFile()
    {
        for (CFILTERLIST* f : {filter.get(), other.get()}) {
            f->APPNAME = "Velmora";
            f->INITINI(folder.file("queries.ini"));
            f->setWindows(&windows);
        }
        filter->PROCNAME = "Contacts";
        other->PROCNAME = "Contacts_Old";
        windows.told = [this](const QString& text, const QString&) { told << text; };
        // Offers one name per request and records any refusal reason in told. There is no retry,
        // so a refused name ends the save.
        windows.name = [this](QString& name, const std::function<QString(const QString&)>& refuse) {
            name = offered;
            const QString why = refuse(name);
            if (!why.isEmpty())
                told << why;
            return why.isEmpty();
        };
        for (const QString& name : kept)
            save(*filter, name);
        save(*other, "Z");
    }
    // A new query whose one condition names the query.
    void save(CFILTERLIST& f, const QString& name)
    {
        f.RESET();
        f.FILTERQ = {{"Name", "Equal", name.trimmed(), "DONE"}};
        offered = name;
        f.SAVE();
    }
    // The conditions the query holds, as a load reads them.
    std::vector<FilterCondition> load(CFILTERLIST& f, const QString& name)
    {
        // The list window is set only for this load and cleared afterwards, so later calls open no
        // list.
        windows.list = [&](QStringList&, const std::function<bool(const QString&)>&) { return name; };
        f.RESET();
        f.LOAD();
        windows.list = nullptr;
        return f.FILTERQ;
    }
    // Checks that every kept name is still listed on the right builder and loads back exactly one
    // condition holding that name.
    void expectAllKept()
    {
        for (const QString& name : kept) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(filter->queryNames().contains(name));
            EXPECT_EQ(load(*filter, name), std::vector<FilterCondition>({{"Name", "Equal", name, "DONE"}}));
        }
        EXPECT_EQ(other->queryNames(), QStringList{"Z"});
        EXPECT_EQ(load(*other, "Z"), std::vector<FilterCondition>({{"Name", "Equal", "Z", "DONE"}}));
    }
};

TEST(FilterBuilder, NoNameASaveIsGivenLosesAnotherQuery)
{
    const QString section = "A query name cannot end in \"queries\": the list of saved queries is kept under it.";
    const QString characters = "A query name cannot contain [ ] = ; \" or line breaks.";
    const struct {
        QString name;
        QString refused; // "" when saved
        QString savedAs;
    } cases[] = {
        {"Queries", section, {}},
        {"queries", section, {}},
        {"QUERIES", section, {}},
        {"  Queries  ", section, {}},
        {"Kupci_queries", section, {}},
        {"zagreb", "This Query name already exists!", {}},
        {"ČAKOVEC", "This Query name already exists!", {}},
        {"čAKOVEC", "This Query name already exists!", {}},
        {"Old_Z", "The name \"Old_Z\" is taken by another part of the query file.", {}},
        {"", "The query needs a name.", {}},
        {"   ", "The query needs a name.", {}},
        {"a]b", characters, {}},
        {"[a", characters, {}},
        {"a=b", characters, {}},
        {"a;b", characters, {}},
        {"\"Rijeka\"", characters, {}},
        {"a\nb", characters, {}},
        {"a\rb", characters, {}},
        {"a\tb", characters, {}},
        {QString::fromUtf8("a\u2028b"), characters, {}},
        {QString::fromUtf8("a\x01" "b"), characters, {}},
        {QString(51, 'x'), "A query name has at most 50 characters.", {}},
        {"  Pula  ", {}, "Pula"},
        {QString::fromUtf8("Đakovo šuma ŽĆČ"), {}, QString::fromUtf8("Đakovo šuma ŽĆČ")},
        {"Queries list", {}, "Queries list"},
        {"a|b\\c", {}, "a|b\\c"},
    };
    // A fresh file for each case, so one refusal cannot leak into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QueryFile file;
        file.save(*file.filter, c.name);
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(file.told.isEmpty()) << file.told.join('\n').toStdString();
            file.kept << c.savedAs;
        } else {
            // A refused name gives exactly one reason, saves nothing, and leaves CURRENTQUERY
            // empty.
            EXPECT_EQ(file.told, QStringList{c.refused});
            EXPECT_FALSE(file.filter->SAVED);
            EXPECT_TRUE(file.filter->CURRENTQUERY.isEmpty()) << "a refused name is asked again";
        }
        file.expectAllKept();
        EXPECT_EQ(file.filter->queryNames(), file.kept);

        // The same name given by a caller, bypassing the name window, is checked at the write
        // (a listed name given so is that query's, saved over).
        if (!c.refused.isEmpty() && !c.name.trimmed().isEmpty() && !c.refused.contains("already exists")) {
            file.told.clear();
            file.filter->RESET();
            file.filter->FILTERQ = {{"Name", "Equal", "q", "DONE"}};
            // Setting CURRENTQUERY directly skips the name window, so the check must happen when
            // the query is written.
            file.filter->CURRENTQUERY = c.name.trimmed();
            file.filter->SAVE();
            EXPECT_FALSE(file.filter->SAVED);
            EXPECT_EQ(file.told.size(), 1);
            file.expectAllKept();
        }
    }
}

// A file an earlier version wrote with a query named as the list: choosing it says why it
// cannot be read, and deleting it takes it off the list and leaves every other query.
TEST(FilterBuilder, AQueryNamedAsTheListIsReadAsNoneAndDeletedAlone)
{
    QueryFile file;
    vrt::IniFile& ini = *file.filter->ini();
    // Writes a fifth list entry named "Queries" straight into the ini, bypassing the name checks.
    ASSERT_TRUE(ini.put({{"Velmora_Contacts_QUERIES", "ENTRY_5", "Queries"}, {"Velmora_Contacts_QUERIES", "ENTRIES", "5"}}));
    file.told.clear();
    file.filter->FILTERQ = {{"Name", "Equal", "mine", "DONE"}};
    file.windows.list = [](QStringList&, const std::function<bool(const QString&)>&) { return QStringLiteral("Queries"); };
    // The load is refused with a reason, and the conditions already in FILTERQ stay untouched.
    file.filter->LOAD();
    EXPECT_EQ(file.told, QStringList{"The query \"Queries\" cannot be read: its name is the list's own. Delete it and "
                                     "save its conditions under another name."});
    EXPECT_EQ(file.filter->FILTERQ, std::vector<FilterCondition>({{"Name", "Equal", "mine", "DONE"}}));
    // Deleting it removes only that entry, and the four kept queries still load.
    EXPECT_TRUE(file.filter->deleteQuery("Queries"));
    EXPECT_EQ(file.filter->queryNames(), file.kept);
    file.expectAllKept();
}

// Two windows saving new queries into one file at once: every query keeps its own slot.
TEST(FilterBuilder, QueriesSavedAtOnceAllStayListed)
{
    testsupport::TempFolder folder;
    constexpr int perWindow = 8;
    // Each thread has its own windows and builder on the shared file. Its names are the prefix
    // plus a counter, so all sixteen names differ.
    const auto window = [&](const QString& prefix) {
        ScriptedWindows windows;
        auto f = builder(false);
        f->APPNAME = "Velmora";
        f->PROCNAME = "Contacts";
        f->INITINI(folder.file("queries.ini"));
        int next = 0;
        windows.name = [&](QString& name, const std::function<QString(const QString&)>&) {
            name = prefix + QString::number(next++);
            return true;
        };
        f->setWindows(&windows);
        for (int i = 0; i < perWindow; ++i) {
            f->RESET();
            f->FILTERQ = {{"Name", "Equal", prefix, "DONE"}};
            f->SAVE();
            EXPECT_TRUE(f->SAVED);
        }
        // Detaches the windows before they go out of scope at the end of the lambda.
        f->setWindows(nullptr);
    };
    std::thread first(window, QStringLiteral("prvi ")), second(window, QStringLiteral("drugi "));
    first.join();
    second.join();
    // A fresh builder reads the file, so only what reached the disk is counted.
    auto f = builder(false);
    f->APPNAME = "Velmora";
    f->PROCNAME = "Contacts";
    f->INITINI(folder.file("queries.ini"));
    QStringList names = f->queryNames();
    names.sort();
    QStringList expected;
    for (int i = 0; i < perWindow; ++i)
        expected << QStringLiteral("prvi %1").arg(i) << QStringLiteral("drugi %1").arg(i);
    expected.sort();
    EXPECT_EQ(names, expected);
}

// Each date picture writes 5 March 2024 in its own form, and reading that text back gives the same
// date.
TEST(FilterBuilder, PicturesWriteAndReadDatesAndTimes)
{
    using namespace ext::picture;
    const QDate d(2024, 3, 5);
    const std::vector<std::pair<QString, QString>> dates = {
        {"@d6.", "05.03.2024"}, {"@d10", "2024/03/05"}, {"@d10-", "2024-03-05"}, {"@d2", "03/05/2024"},
        {"@d12", "20240305"},   {"@d5", "05/03/24"}};
    for (const auto& [pic, text] : dates) {
        EXPECT_EQ(writeDate(d, pic), text) << pic.toStdString();
        EXPECT_EQ(readDate(text, pic), d) << pic.toStdString();
    }
    EXPECT_EQ(writeTime(QTime(8, 5, 9), "@t04"), "08:05:09");
    EXPECT_EQ(writeTime(QTime(8, 5, 9), "@t4"), "8:05:09");
    EXPECT_EQ(writeTime(QTime(8, 5), "@t1"), "8:05");
    // 31 February is not a date, so the read returns no value.
    EXPECT_FALSE(readDate("31.02.2024", "@d6.").has_value());
    // A string picture is not a date picture.
    EXPECT_FALSE(isDate("@s20"));
}
