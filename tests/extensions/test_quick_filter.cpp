/*
 * Tests a quick filter that turns field values into filter-language conditions, stacks them as
 * levels and groups, and sets the combined text on a browse. It also covers how the filter asks
 * for typed ranges, steps through sort groups, answers keys and popup items, and saves, loads and
 * sets default named filters in a store kept in a folder. The last tests turn filter texts into
 * SQL with bound values and run the filters against real tables. Fixture joins one
 * XQUICKFILTERCLASS to a FakeBrowse, which logs every call, and to a ScriptedSide, whose windows
 * answer through lambdas each test sets.
 */
#include "tests/data/DataFixture.h"

#include "extensions/QuickFilter.h"
#include "extensions/QuickFilterStore.h"
#include "runtime/Browse.h"
#include "runtime/FileBrowse.h"
#include "extensions/FilterBuilder.h"
#include "runtime/DateTime.h"
#include "runtime/SqlFilter.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>
#include <map>
#include <sys/stat.h>

using ext::XQUICKFILTERCLASS;

namespace {

// Records what the quick filter asks of its browse.
struct FakeBrowse : ext::QuickFilterBrowse {
    // Each request is logged in order as one string, so a test can compare the whole sequence,
    // such as "sort 1" followed by a filter line.
    QStringList calls;
    // The last filter text set, which most tests compare with the expected condition.
    QString filter;
    // The count records() reports; setting it to 0 makes ISBACKONLEVEL see an empty list.
    int rows = 5;
    void SETFILTER(const QString& f, const QString& id) override
    {
        filter = f;
        // The id goes into the log as well, so the sort-group test also checks which id each set
        // used.
        calls << "filter " + id + " " + f;
    }
    void RESETSORT(int force) override { calls << QStringLiteral("reset %1").arg(force); }
    void SETSORT(int order) override { calls << QStringLiteral("sort %1").arg(order); }
    int records() override { return rows; }
};

// The filter's windows, scripted per test; an unset window is cancelled or does nothing.
struct ScriptedSide : ext::QuickFilterSide {
    // Fills low and high through the references and returns the window's result; the range test
    // shows 1 as accepted, and the cancel test shows 2 adding no level.
    std::function<int(bool, const ext::XFILTERENTRY&, QString&, QString&)> input;
    std::function<void()> save;
    // Gets the offered item texts; the region test shows 1 picking the first item.
    std::function<int(const QStringList&)> region;
    // Gets each message the filter shows the user, so tests can count refusals and notices.
    std::function<void(const QString&)> told;
    int inputWindow(bool wildcard, const ext::XFILTERENTRY& e, QString& low, QString& high) override
    {
        return input ? input(wildcard, e, low, high) : 2;
    }
    void saveWindow() override
    {
        if (save)
            save();
    }
    void loadWindow() override {}
    int regionPopup(const QStringList& items) override { return region ? region(items) : 0; }
    QString showPopup(vrt::PopupMenu&) override { return {}; }
    void showStatus(const QString&) override {}
    void inform(const QString& text, const QString&) override
    {
        if (told)
            told(text);
    }
    QString columnHeader(int) override { return {}; }
    // The user's language: these texts translated, the rest as they are.
    std::map<QString, QString> translated;
    // A text missing from the map is returned unchanged, so a test only lists the messages it
    // checks.
    QString translate(const QString& text) override
    {
        const auto it = translated.find(text);
        return it == translated.end() ? text : it->second;
    }
};

// One quick filter with keys numbered 1 to 7. Every added field reads value when a condition is
// built, so a test sets f.value before it adds one.
struct Fixture {
    FakeBrowse browse;
    ScriptedSide side;
    XQUICKFILTERCLASS qf;
    // The default value holds a quote, so quote doubling is tested unless a case overrides it.
    QString value = QStringLiteral("O'Neil");
    QString typedLow, typedHigh;
    int typedResult = 0;
    // Its address is the last INIT argument; the text cases expect it to hold the same text as the
    // browse filter.
    QString global;
    // levels sets ADDFILTERLEVEL. A disableAllKey of 0 lets a test run with no cancel-all key.
    explicit Fixture(bool levels = false, int disableAllKey = 6)
    {
        XQUICKFILTERCLASS::Keys keys;
        keys.enable = 1;
        keys.enableInstring = 2;
        keys.enableInstringString = 3;
        keys.enableWildcard = 4;
        keys.disable = 5;
        keys.disableAll = disableAllKey;
        keys.global = 7;
        // The two texts are the filtered and unfiltered status texts, shown later as "Filtrirano
        // (1)" and "Nije filtrirano".
        qf.INIT(1, browse, keys, "Filtrirano", "Nije filtrirano", false, false, false, false, &global);
        qf.ADDFILTERLEVEL = levels;
        qf.setSide(&side);
        // By default the input window answers with typedLow, typedHigh and typedResult, so a test
        // sets those fields instead of writing a lambda.
        side.input = [this](bool, const ext::XFILTERENTRY&, QString& low, QString& high) {
            low = typedLow;
            high = typedHigh;
            return typedResult;
        };
    }
    bool add(int number, const QString& name, const QString& picture, int control = 0, const QString& group = {})
    {
        // Returns ADDFIELD's result, which is false when the number is already taken. The
        // description is "Opis " plus the name.
        return qf.ADDFIELD([this] { return value; }, number, name, "Opis " + name, picture, control, group);
    }
};

} // namespace

TEST(QuickFilterText, ConditionsAsTheFilterLanguageWritesThem)
{
    struct Case {
        bool sql, upper;
        QString picture;
        int control;
        int kind; // 1 equal, 2 contains current, 3 typed, 4 range, 5 wildcard
        QString value;
        QString expected;
    };
    // sql drops the UPPER wrapping and trims trailing spaces ("a b  " gives 'a b'). Without sql,
    // upper wraps both sides in UPPER, and a numeric picture wraps the field in FORMAT(N,@n5).
    // With a date or time picture, "contains current" compares the FORMAT of both sides. A nonzero
    // control gives the same text as control 0.
    const std::vector<Case> cases = {
        {true, true, "@s20", 0, 1, "O'Neil", "N = 'O''Neil'"},
        {true, true, "@s20", 0, 1, "a b  ", "N = 'a b'"},
        {false, true, "@s20", 0, 1, "x", "UPPER(N) = UPPER('x')"},
        {false, false, "@s20", 0, 1, "x", "N = 'x'"},
        {true, true, "@s20", 0, 2, "ab", "INSTRING('ab', N, 1, 1)"},
        {false, true, "@s20", 0, 2, "ab", "INSTRING(UPPER('ab'), UPPER(N), 1, 1)"},
        {true, true, "@d6", 0, 2, "80000", "FORMAT('80000',@d6) = FORMAT(N,@d6)"},
        {true, true, "@t4", 0, 2, "100", "FORMAT('100',@t4) = FORMAT(N,@t4)"},
        {true, true, "@n5", 0, 3, "12", "INSTRING('12', N, 1, 1)"},
        {false, true, "@s20", 0, 3, "ab", "INSTRING(UPPER('ab'), UPPER(N), 1, 1)"},
        {false, true, "@n5", 0, 3, "12", "INSTRING(UPPER('12'), UPPER(FORMAT(N,@n5)), 1, 1)"},
        {false, false, "@n5", 0, 3, "12", "INSTRING('12', FORMAT(N,@n5), 1, 1)"},
        {true, true, "@n5", 0, 4, "1", "INRANGE(N,1,10)"},
        {true, true, "@s20", 0, 5, "a*", "MATCH(N,'a*', 1)"},
        {false, true, "@s20", 0, 5, "a*", "MATCH(UPPER(N), UPPER('a*'), 1)"},
        {false, true, "@n5", 0, 5, "1*", "MATCH(UPPER(FORMAT(N,@n5)),UPPER('1*'), 1)"},
        {false, false, "@n5", 0, 5, "1*", "MATCH(FORMAT(N,@n5),'1*', 1)"},
        {true, true, "@s20", 30, 5, "a*", "MATCH(N,'a*', 1)"},
        {false, true, "@s20", 30, 5, "a*", "MATCH(UPPER(N), UPPER('a*'), 1)"},
        {false, true, "@n5", 30, 5, "1*", "MATCH(UPPER(FORMAT(N,@n5)),UPPER('1*'), 1)"},
        {false, false, "@n5", 30, 5, "1*", "MATCH(FORMAT(N,@n5),'1*', 1)"},
        {true, true, "@d6.", 0, 3, "03.2024", "INSTRING('03.2024', FORMAT(N,@d6.), 1, 1)"},
        {true, true, "@d6.", 30, 5, "*.03.*", "MATCH(FORMAT(N,@d6.),'*.03.*', 1)"},
        {true, true, "@s20", 30, 1, "O'Neil", "N = 'O''Neil'"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.qf.USESQL = c.sql;
        f.qf.USEUPPER = c.upper;
        f.add(3, "N", c.picture, c.control);
        f.value = c.value;
        // A range (kind 4) types 1 to 10, giving INRANGE(N,1,10). Every other kind types the value
        // itself.
        f.typedLow = c.kind == 4 ? "1" : c.value;
        f.typedHigh = "10";
        // For addTyped the window's answer chooses the form: 0 gives INSTRING or MATCH of the low
        // text, and 1 gives INRANGE(low, high).
        f.typedResult = c.kind == 4 ? 1 : 0;
        // A field added with a control is addressed by control + 100, so control 30 is 130.
        // Otherwise it is addressed by its number, here 3.
        const int n = c.control ? c.control + 100 : 3;
        // Kinds 3 and 4 both go through addTyped; only typedResult tells them apart.
        const bool added = c.kind == 1   ? f.qf.addEqual(n)
                           : c.kind == 2 ? f.qf.addInstring(n)
                           : c.kind == 5 ? f.qf.addWildcard(n)
                                         : f.qf.addTyped(n);
        // Prints the expected text on failure, so the failing case can be found in the table.
        ASSERT_TRUE(added) << c.expected.toStdString();
        EXPECT_EQ(f.browse.filter, c.expected);
        EXPECT_EQ(f.global, c.expected);
    }
}

TEST(QuickFilterText, LevelsAndGroupsCombine)
{
    // With levels on, each added condition is a level joined by AND, and the status text counts
    // the levels in parentheses.
    Fixture f(true);
    f.add(1, "X", "@s20");
    f.add(2, "Y", "@s20");
    // P and Q have number 0 and controls 40 and 41 in group "g", so 140 addresses the group: one
    // level that joins its fields with OR inside parentheses.
    f.add(0, "P", "@s20", 40, "g");
    f.add(0, "Q", "@s20", 41, "g");
    f.value = "v";
    ASSERT_TRUE(f.qf.addEqual(1));
    EXPECT_EQ(f.qf.STATUSTEXT, "Filtrirano (1)");
    ASSERT_TRUE(f.qf.addEqual(2));
    EXPECT_FALSE(f.qf.addEqual(2)); // a field with a level takes no second one
    ASSERT_TRUE(f.qf.addEqual(140)); // the whole group at once
    EXPECT_EQ(f.browse.filter, "X = 'v' AND Y = 'v' AND (P = 'v' OR Q = 'v')");
    EXPECT_EQ(f.qf.FILTERNUM, 3);
    // The group counts as one level: two single fields plus the group give 3.
    EXPECT_EQ(f.qf.STATUSTEXT, "Filtrirano (3)");

    // Once FILTERLOADED is set, the loaded text L follows the levels, joined as OR(L) or AND(L)
    // according to ADDWITHOR.
    f.qf.GLOBALFILTERSTRINGL = "L";
    f.qf.FILTERLOADED = true;
    f.qf.ADDWITHOR = true;
    f.qf.SETFILTER();
    EXPECT_EQ(f.browse.filter, "X = 'v' AND Y = 'v' AND (P = 'v' OR Q = 'v') OR(L)");
    f.qf.ADDWITHOR = false;
    f.qf.SETFILTER();
    EXPECT_EQ(f.browse.filter, "X = 'v' AND Y = 'v' AND (P = 'v' OR Q = 'v') AND(L)");
    // Drops L first, so the checks below see the levels alone.
    f.qf.CANCELLOADED();

    // The group was the last level: it goes as one.
    ASSERT_TRUE(f.qf.cancelLast());
    EXPECT_EQ(f.qf.FILTERNUM, 2);
    // LASTFILTER then names the field of the remaining last level, Y, which was added as 2.
    EXPECT_EQ(f.qf.LASTFILTER, 2);
    EXPECT_EQ(f.browse.filter, "X = 'v' AND Y = 'v'");
    // Clears every level, empties the browse filter and restores the unfiltered status text.
    f.qf.CANCELALL();
    EXPECT_EQ(f.qf.FILTERNUM, 0);
    EXPECT_EQ(f.browse.filter, "");
    EXPECT_EQ(f.qf.STATUSTEXT, "Nije filtrirano");
    EXPECT_FALSE(f.qf.cancelLast()); // nothing left to cancel
}

TEST(QuickFilterText, WideFieldNumbersAndLongValuesStayWhole)
{
    Fixture f;
    ASSERT_TRUE(f.add(0, "A", "@s20", 30));
    ASSERT_TRUE(f.add(0, "B", "@s20", 286)); // would share a one-byte number with control 30
    EXPECT_FALSE(f.add(130, "C", "@s20"));   // the number of control 30's field: refused
    // entry takes the number a field is addressed by, so both controls keep their own entry.
    EXPECT_EQ(f.qf.entry(130)->FILTERNAME, "A");
    EXPECT_EQ(f.qf.entry(386)->FILTERNAME, "B");
    // 5000 characters and a trailing quote: the text is not cut, and the quote doubles, so the
    // condition ends in three quotes.
    f.value = QString(5000, QLatin1Char('x')) + "'";
    ASSERT_TRUE(f.qf.addEqual(386));
    EXPECT_EQ(f.browse.filter, "B = '" + QString(5000, QLatin1Char('x')) + "'''");
}

TEST(QuickFilterText, ARangeTakesNumbersOnlyAndAsksAgain)
{
    // A number is typed with the decimal sign of the program's language, as amounts are.
    struct Typed {
        QLocale language;
        std::vector<std::pair<QString, QString>> answers; // the last is taken
        QString filter;
    };
    // Two languages whose decimal and group signs are swapped.
    const QLocale croatian(QLocale::Croatian, QLocale::Croatia), english(QLocale::English, QLocale::UnitedKingdom);
    const std::vector<Typed> typed = {
        {croatian, {{"abc", "10"}, {"1,5", "x"}, {"1e1", "3"}, {" 2,5 ", "10"}}, "INRANGE(N,2.5,10)"},
        {croatian, {{"2.5", "-1.234,75"}}, "INRANGE(N,2.5,-1234.75)"},
        {english, {{"2,5", "x"}, {" 2.5 ", "1,234.5"}}, "INRANGE(N,2.5,1234.5)"},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.language.name().toStdString() + " " + t.filter.toStdString());
        testsupport::ScopedDefaultLocale keep;
        QLocale::setDefault(t.language);
        Fixture f;
        f.add(3, "N", "@n5");
        auto answers = t.answers;
        QStringList told;
        f.side.told = [&](const QString& text) { told << text; };
        // Each call takes the next pair and answers 1. When the pairs run out it answers 2, which
        // cancels.
        f.side.input = [&](bool, const ext::XFILTERENTRY&, QString& low, QString& high) {
            if (answers.empty())
                return 2;
            low = answers.front().first;
            high = answers.front().second;
            answers.erase(answers.begin());
            return 1;
        };
        ASSERT_TRUE(f.qf.addTyped(3));
        // Each refused pair is answered with one message before the window opens again, so there
        // is one message fewer than pairs.
        EXPECT_EQ(told.size(), int(t.answers.size()) - 1);
        EXPECT_EQ(f.browse.filter, t.filter);
    }
    Fixture f;
    f.add(3, "N", "@n5");

    f.qf.CANCELALL();
    f.side.input = [](bool, const ext::XFILTERENTRY&, QString&, QString&) { return 2; };
    // Returns false and adds nothing when the window answers 2.
    EXPECT_FALSE(f.qf.addTyped(3)); // cancelled: no level
    EXPECT_EQ(f.qf.FILTERNUM, 0);

    // A date or time range is typed as the field's picture writes it.
    struct Case {
        QString picture;
        std::vector<std::pair<QString, QString>> typed;
        QString filter;
    };
    // "81" is no date for @d6., and 25 hours is no time, so each first pair is refused. "9:00" is
    // accepted without seconds. The bounds appear as the numbers dayFromDate and timeFromQTime
    // give.
    const std::vector<Case> cases = {
        {"@d6.", {{"1.3.2024", "81"}, {"1.3.2024", "31.03.2024"}},
         QStringLiteral("INRANGE(D,%1,%2)").arg(vrt::dayFromDate(QDate(2024, 3, 1))).arg(vrt::dayFromDate(QDate(2024, 3, 31)))},
        {"@t04", {{"25:00:00", "10:00:00"}, {"9:00", "10:00:00"}},
         QStringLiteral("INRANGE(D,%1,%2)").arg(vrt::timeFromQTime(QTime(9, 0))).arg(vrt::timeFromQTime(QTime(10, 0)))},
    };
    for (const Case& c : cases) {
        Fixture d;
        d.add(4, "D", c.picture);
        auto typed = c.typed;
        QStringList refusals;
        d.side.told = [&](const QString& text) { refusals << text; };
        // Takes the pairs in order and answers 1 each time, so the second pair of each case is the
        // one accepted.
        d.side.input = [&](bool, const ext::XFILTERENTRY&, QString& low, QString& high) {
            low = typed.front().first;
            high = typed.front().second;
            typed.erase(typed.begin());
            return 1;
        };
        ASSERT_TRUE(d.qf.addTyped(4)) << c.picture.toStdString();
        // Exactly one refusal: the first pair of each case.
        EXPECT_EQ(refusals.size(), 1) << c.picture.toStdString();
        EXPECT_EQ(d.browse.filter, c.filter);
    }
}

TEST(QuickFilterText, SortGroupsGetTheSameFilterAndEndOnTheirSort)
{
    Fixture f;
    f.add(1, "X", "@s20");
    // With current sort 2 and three sort groups, a new condition is set under sort 1, 2 and 3 in
    // turn, then sort 2 is set again and a reset with force 1 ends the sequence.
    f.qf.SETCURRENTSORT(2);
    f.qf.SETSORTGROUPS(3);
    f.value = "v";
    // Clears the calls made while setting up, so only those from addEqual are compared.
    f.browse.calls.clear();
    ASSERT_TRUE(f.qf.addEqual(1));
    EXPECT_EQ(f.browse.calls, QStringList({"sort 1", "filter 7xqf X = 'v'", "sort 2", "filter 7xqf X = 'v'", "sort 3",
                                           "filter 7xqf X = 'v'", "sort 2", "reset 1"}));
}

TEST(QuickFilterKeys, KeysPopupAndRegions)
{
    Fixture f;
    f.add(5, "F", "@s20");
    // A field with number 0 and control 20, so its keys and menu items use 120.
    f.qf.ADDFIELD([] { return QStringLiteral("r"); }, 0, "R", "Region", "@s20", 20, {}, 99);
    int doubles = 0;
    // Counts TAKEDOUBLE calls: a 0 adds 1 and anything else adds 100, so a total of 1 means one
    // call with 0.
    struct Spy : XQUICKFILTERCLASS {
        int* doubles = nullptr;
        void TAKEDOUBLE(int how) override { *doubles += how == 0 ? 1 : 100; }
    };
    f.value = "v";
    // TAKEKEY takes a key and a column; key 1 is keys.enable, and no field sits on column 9.
    EXPECT_FALSE(f.qf.TAKEKEY(1, 9)); // no field on column 9
    EXPECT_EQ(f.qf.FILTERNUM, 0);
    EXPECT_TRUE(f.qf.TAKEKEY(1, 5));
    EXPECT_EQ(f.browse.filter, "F = 'v'");

    f.qf.SAVELOADFILTERS = true;
    // Builds the menu, then sets which items are enabled from the current state; SAVELOADFILTERS
    // is on, which adds the saved-filter items.
    f.qf.GENERATEPOPUP();
    f.qf.enablePopup();
    auto& menu = f.qf.popup();
    const auto enabled = [&](const char* name) { return menu.item(menu.idOf(name))->enabled; };
    // F's item is disabled because F already has a condition, while the region field's items,
    // under 120, stay enabled.
    EXPECT_FALSE(enabled("M5")); // the field has a condition
    EXPECT_TRUE(enabled("M120"));
    EXPECT_TRUE(enabled("S120"));
    EXPECT_TRUE(enabled("L"));
    EXPECT_FALSE(enabled("Y"));
    EXPECT_TRUE(enabled("S"));
    EXPECT_TRUE(enabled("Z"));
    EXPECT_TRUE(enabled("X"));
    // Every item name is at most 10 characters.
    for (const auto& item : menu.items())
        EXPECT_LE(item.name.size(), 10);

    int saves = 0;
    f.side.save = [&] { ++saves; };
    // "S" opens the save window once.
    f.qf.EXECUTEGLOBALKEY("S");
    EXPECT_EQ(saves, 1);
    f.qf.EXECUTEGLOBALKEY("E120"); // the region form for a field with its own control
    EXPECT_EQ(f.browse.filter, "F = 'v' AND R = 'r'");
    // "Z" removes the last condition, R = 'r', and leaves F.
    f.qf.EXECUTEGLOBALKEY("Z");
    EXPECT_EQ(f.browse.filter, "F = 'v'");

    Spy spy;
    spy.doubles = &doubles;
    FakeBrowse b2;
    // A second filter on its own browse with the same keys and no global string argument.
    spy.INIT(2, b2, f.qf.KEYS, "on", "off", false, false, false, false);
    spy.ADDFIELD([] { return QStringLiteral("r"); }, 0, "R", "Region", "@s20", 20, {}, 99);
    // "S120" calls TAKEDOUBLE once with 0 and sets no filter.
    spy.EXECUTEGLOBALKEY("S120");
    EXPECT_EQ(doubles, 1);
    EXPECT_TRUE(b2.filter.isEmpty());

    // With VORNISET the region's keys are not acted on; a click offers four items.
    spy.SETVORNISET(true);
    // Returns false and leaves the filter empty.
    EXPECT_FALSE(spy.TAKEREGIONKEY(1, 20));
    EXPECT_TRUE(b2.filter.isEmpty());
    QStringList offered;
    ScriptedSide spySide;
    spy.setSide(&spySide);
    // Keeps the offered items and answers 1, the first item, Equate, which gives R = 'r'.
    spySide.region = [&](const QStringList& items) {
        offered = items;
        return 1;
    };
    EXPECT_TRUE(spy.TAKEREGIONCLICK(20));
    EXPECT_EQ(offered, QStringList({"Equate", "Instring", "User", "WildCard"}));
    EXPECT_EQ(b2.filter, "R = 'r'");
}

TEST(QuickFilterKeys, NoRecordsLeftCancelsTheLastLevel)
{
    Fixture f;
    f.add(1, "X", "@s20");
    QStringList told;
    f.side.told = [&](const QString& text) { told << text; };
    ASSERT_TRUE(f.qf.addEqual(1));
    f.browse.rows = 0;
    // With no rows left the user is told, and the last level is cancelled, so FILTERNUM goes back
    // to 0.
    f.qf.ISBACKONLEVEL();
    EXPECT_EQ(told, QStringList({"No more records!"}));
    EXPECT_EQ(f.qf.FILTERNUM, 0);
    // TRN gives the English text for this Croatian prompt.
    EXPECT_EQ(f.qf.TRN("Upiši tekst:"), "Search:");
}

// ---- saved filters ------------------------------------------------------------------------

TEST(QuickFilterSaved, SaveLoadDefaultsAndDelete)
{
    // The saved filters go in Datoteke/<folder>/!Filters under the working directory, so each test
    // works in a temporary folder.
    testsupport::TempFolder folder;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // Restores the old working directory when the scope ends, even after an ASSERT returns early.
    struct Back {
        QString path;
        ~Back() { QDir::setCurrent(path); }
    } back{old};

    Fixture other;
    // The first text names the procedure and the second the folder; both fixtures share one file
    // but keep their own procedures.
    other.qf.SETFILTERFILENAME(true, "Drugi", "Filteri", false);
    other.qf.GLOBALFILTERSTRING = "A = '1'";
    // The second argument makes the saved filter its procedure's default.
    ASSERT_TRUE(other.qf.saveCurrent("drugi", true)); // the folder is made on first use
    ASSERT_TRUE(QFile::exists(folder.file("Datoteke/Filteri/!Filters")));

    Fixture f;
    f.qf.SETFILTERFILENAME(true, "Kontakti", "Filteri", false);
    // Fills FF with this procedure's saved filters and FL with the drop list, which starts with
    // "none", so FL holds one entry with FF empty.
    f.qf.FILLQUEUE();
    ASSERT_EQ(f.qf.FL.size(), 1u);
    EXPECT_EQ(f.qf.FL[0].FILTERNAME, "none");
    EXPECT_TRUE(f.qf.FF.empty());

    f.add(1, "CON:Prezime", "@s20");
    f.value = "Horvat";
    ASSERT_TRUE(f.qf.addEqual(1));
    ASSERT_TRUE(f.qf.saveCurrent("Horvati", true));
    f.qf.GLOBALFILTERSTRING = "CON:Grad = 'Zagreb'";
    ASSERT_TRUE(f.qf.saveCurrent("Zagreb", false));
    ASSERT_EQ(f.qf.FF.size(), 2u);
    EXPECT_EQ(f.qf.FF[0].FILTERNAME, "Horvati");
    // 2 marks the default and 1 a plain saved filter.
    EXPECT_EQ(f.qf.FF[0].FILTERSTYLE, 2);
    EXPECT_EQ(f.qf.FF[1].FILTERSTYLE, 1);
    // Each saved filter gets a 20-character id.
    EXPECT_EQ(f.qf.FF[0].FILTERID.size(), 20);
    other.qf.FILLQUEUE(); // the other procedure keeps its own default
    ASSERT_EQ(other.qf.FF.size(), 1u);
    EXPECT_EQ(other.qf.FF[0].FILTERSTYLE, 2);

    const QString horvati = f.qf.FF[0].FILTERID, zagreb = f.qf.FF[1].FILTERID;
    // Toggling the default turns it off. Toggling another filter moves the default there, so each
    // procedure has one default at most.
    ASSERT_TRUE(f.qf.toggleDefault(horvati)); // off
    EXPECT_EQ(f.qf.FF[0].FILTERSTYLE, 1);
    ASSERT_TRUE(f.qf.toggleDefault(horvati)); // on again
    ASSERT_TRUE(f.qf.toggleDefault(zagreb));  // moves
    EXPECT_EQ(f.qf.FF[0].FILTERSTYLE, 1);
    EXPECT_EQ(f.qf.FF[1].FILTERSTYLE, 2);

    // Loading with all levels cancelled first: only the saved filter is in force.
    ASSERT_TRUE(f.qf.loadSaved(zagreb, true, false));
    EXPECT_EQ(f.browse.filter, "CON:Grad = 'Zagreb'");
    EXPECT_TRUE(f.qf.FILTERLOADED);
    EXPECT_EQ(f.qf.FILTERNUM, 0);
    // A loaded filter with no levels shows the status text without a count.
    EXPECT_EQ(f.qf.STATUSTEXT, "Filtrirano");
    EXPECT_EQ(f.qf.LOADEDFILTERNAME(), "Zagreb");

    // The drop list shows the filter in force, default or not.
    EXPECT_EQ(f.qf.FL[size_t(f.qf.SETQUICKLIST())].FILTERNAME, "Zagreb");
    ASSERT_TRUE(f.qf.loadSaved(horvati, true, false));
    EXPECT_EQ(f.qf.FL[size_t(f.qf.SETQUICKLIST())].FILTERNAME, "Horvati");
    f.qf.CANCELLOADED();
    // Once the loaded filter is cancelled, the list points at "none", index 0.
    EXPECT_EQ(f.qf.SETQUICKLIST(), 0);
    ASSERT_TRUE(f.qf.loadSaved(zagreb, true, false));

    Fixture reopened;
    reopened.qf.SETFILTERFILENAME(true, "Kontakti", "Filteri", false);
    // A new filter for the same procedure reads the default from the file and sets it on its
    // browse.
    reopened.qf.LOADDEFFILTER();
    EXPECT_EQ(reopened.browse.filter, "CON:Grad = 'Zagreb'");

    ASSERT_TRUE(f.qf.deleteSaved(zagreb)); // its default option goes with it
    EXPECT_EQ(f.qf.FF.size(), 1u);
    // Deleting the default filter leaves no default for the procedure.
    EXPECT_FALSE(f.qf.store()->defaultId("Kontakti", 1).has_value());
}

// Without a key to cancel every level, "cancel all" still cancels them: a load with the box
// set leaves only the loaded filter, and the popup's "Cancel All Filters" leaves none.
TEST(QuickFilterSaved, CancelAllWorksWithoutADisableAllKey)
{
    testsupport::TempFolder folder;
    testsupport::CwdGuard cwd(folder.path());
    Fixture f(false, 0);
    f.qf.SETFILTERFILENAME(true, "Kontakti", "Filteri", false);
    f.qf.GLOBALFILTERSTRING = "CON:Grad = 'Zagreb'";
    // Saved before any field is added, so it holds only the global text; the text is cleared
    // afterwards so the field's level stays apart.
    ASSERT_TRUE(f.qf.saveCurrent("Zagreb", false));
    f.qf.GLOBALFILTERSTRING.clear();
    f.add(1, "CON:Prezime", "@s20");
    f.value = "Horvat";
    ASSERT_TRUE(f.qf.addEqual(1));
    ASSERT_EQ(f.qf.FILTERNUM, 1);
    // With the box set, the level is cancelled even with no cancel-all key.
    ASSERT_TRUE(f.qf.loadSaved(f.qf.FF[0].FILTERID, true, false));
    EXPECT_EQ(f.qf.FILTERNUM, 0);
    EXPECT_EQ(f.browse.filter, "CON:Grad = 'Zagreb'");

    ASSERT_TRUE(f.qf.addEqual(1));
    // Clears the loaded filter as well as the level.
    f.qf.CANCELALL();
    EXPECT_EQ(f.qf.FILTERNUM, 0);
    EXPECT_FALSE(f.qf.FILTERLOADED);
    EXPECT_EQ(f.browse.filter, "");
}

TEST(QuickFilterSaved, AFileOfAnotherLayoutIsKeptAsABackup)
{
    testsupport::TempFolder folder;
    QDir().mkpath(folder.file("f"));
    folder.write("f/!Filters", "not a database at all, but somebody's data");
    ext::QuickFilterStore store(folder.file("f"));
    ASSERT_TRUE(store.open()) << store.lastError().toStdString();
    // An empty id, procedure "P", name "n", the filter text and style 0.
    ext::QuickFilterStore::Saved s{{}, "P", "n", "X = 1", 0};
    ASSERT_TRUE(store.add(s));
    // By the time the add succeeds, the foreign file has been renamed to a "!Filters.backup-" name
    // with its content unchanged.
    const QStringList backups = QDir(folder.file("f")).entryList({"!Filters.backup-*"});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(folder.read("f/" + backups[0]), "not a database at all, but somebody's data");

    // The notice names the backup and is handed out once; the second call returns empty.
    EXPECT_TRUE(store.takeNotice().contains(backups[0])); // the user is told where it went
    EXPECT_TRUE(store.takeNotice().isEmpty());

    // The quick filter tells the user when it opens the files, in the user's language.
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    struct Back {
        QString path;
        ~Back() { QDir::setCurrent(path); }
    } back{old};
    QDir().mkpath(folder.file("Datoteke/g"));
    // Foreign content in the options file, which the quick filter sets aside too, as its message
    // names "!FilterOpt.backup-".
    folder.write("Datoteke/g/!FilterOpt", "something else");
    Fixture f;
    QStringList told;
    f.side.told = [&](const QString& text) { told << text; };
    // Maps the English notice, with %1 and %2, to Croatian. The message starting in Croatian shows
    // that the template is translated before it is filled.
    f.side.translated = {{"The saved filters in %1 were written in another layout. They are kept in %2, and a new, "
                          "empty file is used from now on.",
                          "Spremljeni filtri u %1 zapisani su u drugom obliku. Čuvaju se u %2, a odsad se koristi nova, "
                          "prazna datoteka."}};
    f.qf.SETFILTERFILENAME(true, "P", "g", false);
    f.qf.FILLQUEUE();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QString::fromUtf8("Spremljeni filtri u "))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("!FilterOpt.backup-")) << told[0].toStdString();
    // A second fill finds nothing to set aside and tells nothing.
    f.qf.FILLQUEUE();
    EXPECT_EQ(told.size(), 1);

    // The path runs through a file, so no folder can be made: open fails and gives a reason.
    ext::QuickFilterStore blocked(folder.file("f/!Filters/sub")); // a file where the folder should be
    EXPECT_FALSE(blocked.open());
    EXPECT_FALSE(blocked.lastError().isEmpty());
}

// A file of another layout its owner marked read-only is left where it is, refused with the
// reason; the folder the store makes is the user's alone whatever the umask.
TEST(QuickFilterSaved, AReadOnlyFileIsNeverSetAsideAndANewFolderIsPrivate)
{
    testsupport::TempFolder folder;
    // Opens with the umask at 0, so the 0700 checks below show that the store sets the modes
    // itself; the old umask is put back afterwards.
    const mode_t umask = ::umask(0);
    ext::QuickFilterStore made(folder.file("new/f"));
    const bool opened = made.open();
    ::umask(umask);
    ASSERT_TRUE(opened) << made.lastError().toStdString();
    for (const char* path : {"new", "new/f"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.file(path)).constData(), &st), 0);
        // Both folders the store made, the parent and the store's own, are 0700.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << path;
    }

    QDir().mkpath(folder.file("f"));
    folder.write("f/!Filters", "somebody's data, kept");
    // The read-only foreign file makes open fail with "read-only"; the file stays as it was, and
    // no backup is made.
    ASSERT_TRUE(QFile::setPermissions(folder.file("f/!Filters"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ext::QuickFilterStore store(folder.file("f"));
    EXPECT_FALSE(store.open());
    EXPECT_TRUE(store.lastError().contains("read-only")) << store.lastError().toStdString();
    EXPECT_EQ(folder.read("f/!Filters"), "somebody's data, kept");
    EXPECT_TRUE(QDir(folder.file("f")).entryList({"!Filters.backup-*"}).isEmpty());
}

// ---- through the data layer ---------------------------------------------------------------

class QuickFilterData : public DataTest {};

// The PAS: prefix is dropped and the column quoted, and each value becomes a bound ?. Mode 1 of
// MATCH becomes GLOB with [ written as [[]. Mode 17 becomes LIKE with * as %. A form compared with
// 1 binds the 1 too.
TEST_F(QuickFilterData, FilterTextsBecomeSqlWithBoundValues)
{
    struct Case {
        std::string text, sql;
        std::vector<std::string> params;
    };
    const std::vector<Case> cases = {
        {"INSTRING('ab', PAS:NAZIV, 1, 1)", "instr(\"NAZIV\", ?) <> 0", {"ab"}},
        {"INSTRING(UPPER('ab'),UPPER(PAS:NAZIV),1) = 1", "instr(UPPER(\"NAZIV\"), UPPER(?)) = ?", {"ab", "1"}},
        {"MATCH(PAS:NAZIV,'a[1]*', 1)", "(\"NAZIV\" GLOB ?)", {"a[[]1]*"}},
        {"MATCH(PAS:NAZIV,'a*', 17)", "(\"NAZIV\" LIKE ? ESCAPE '\\')", {"a%"}},
        {"INRANGE(PAS:ID,1,2.5)", "(\"ID\" BETWEEN ? AND ?)", {"1", "2.5"}},
        {"PAS:NAZIV = 'O''Neil' AND(PAS:ID = 1)", "\"NAZIV\" = ? AND (\"ID\" = ?)", {"O'Neil", "1"}},
    };
    for (const Case& c : cases) {
        vrt::SqlPart part;
        std::string error;
        ASSERT_TRUE(vrt::translateFilter(corvalde::declaration(Tbl::Passwords), c.text, part, error)) << c.text << ": " << error;
        EXPECT_EQ(part.sql, c.sql) << c.text;
        std::vector<std::string> params;
        for (const auto& p : part.params)
            params.push_back(p.isInt ? std::to_string(p.number) : p.text);
        EXPECT_EQ(params, c.params) << c.text;
    }
    // Refused: INSTRING with 2 as its third argument, MATCH with mode 2, and INRANGE with one
    // bound.
    for (const char* refused : {"INSTRING('a', PAS:NAZIV, 2, 1)", "MATCH(PAS:NAZIV, 'a', 2)", "INRANGE(PAS:ID, 1)"}) {
        vrt::SqlPart part;
        std::string error;
        EXPECT_FALSE(vrt::translateFilter(corvalde::declaration(Tbl::Passwords), refused, part, error)) << refused;
    }
}

TEST_F(QuickFilterData, LevelsNarrowAListOverTheDatabase)
{
    ASSERT_EQ(Relate(Tbl::Passwords).Open(), 0);
    // One name looks like SQL; it has to match itself only, as later checks show.
    for (const char* name : {"O'Neil", "banka", "O'Neil kuća", "x' OR '1'='1", "Oneil"}) {
        Access(Tbl::Passwords).clearBuffer();
        PAS().NAZIV = name;
        PAS().KATEGORIJAID = 1;
        ASSERT_EQ(Access(Tbl::Passwords).Insert(), 0);
    }
    vrt::FileBrowseSource table(Access(Tbl::Passwords), Relate(Tbl::Passwords),
                                {{"ID", [] { return QString::number(PAS().ID); }},
                                 {"Naziv", [] { return QString::fromStdString(PAS().NAZIV); }}});
    table.addOrder({PAS.IDKey, {}, 0});
    vrt::Browse browse(table);
    browse.addOrder({"ID", -1});
    browse.setFilter("PAS:KATEGORIJAID = 1");
    // The adapter passes the quick filter's requests to the browse, which keeps its own filter as
    // well.
    ext::BrowseQuickFilterAdapter adapter(browse);
    XQUICKFILTERCLASS qf;
    XQUICKFILTERCLASS::Keys keys;
    keys.disableAll = 6;
    qf.INIT(1, adapter, keys, "on", "off", false, false, false, false);
    QString value;
    qf.ADDFIELD([&] { return value; }, 1, "PAS:NAZIV", "Naziv", "@s255");
    qf.ADDFIELD([&] { return value; }, 0, "PAS:ID", "ID", "@n5");
    const auto names = [&] {
        // Flushes so the last filter has been applied before the rows are read.
        browse.flush();
        QStringList out;
        // Cell 1 is the Naziv column.
        for (const auto& r : browse.model().rows())
            out << r.cells[1];
        return out;
    };
    value = "O'Neil";
    ASSERT_TRUE(qf.addInstring(1));
    // Both names holding "O'Neil" match; "Oneil" does not.
    EXPECT_EQ(names(), QStringList({"O'Neil", "O'Neil kuća"}));
    qf.CANCELALL();
    value = "x' OR '1'='1";
    // Only the row with exactly this text is found; the quote and OR do not change the query.
    ASSERT_TRUE(qf.addEqual(1));
    EXPECT_EQ(names(), QStringList({"x' OR '1'='1"}));
    qf.CANCELALL();
    ScriptedSide side;
    qf.setSide(&side);
    // Answers 0 with "O*", so the wildcard condition uses that pattern.
    side.input = [](bool, const ext::XFILTERENTRY&, QString& low, QString&) {
        low = "O*";
        return 0;
    };
    ASSERT_TRUE(qf.addWildcard(1));
    EXPECT_EQ(names(), QStringList({"O'Neil", "O'Neil kuća", "Oneil"}));
    // The browse's filter and the quick filter's are each put in parentheses and joined by AND.
    EXPECT_EQ(browse.filter(), "(PAS:KATEGORIJAID = 1) AND (MATCH(PAS:NAZIV,'O*', 1))");
    qf.CANCELALL();
    // Cancel all shows all five rows again, so the category filter alone remains.
    EXPECT_EQ(names().size(), 5);
}

// The filter builder's SQL, as SQLite runs it through the ODBC driver.
TEST_F(QuickFilterData, FilterBuilderSqlSelectsTheRightNotes)
{
    // Three notes on different days and at different times.
    ASSERT_EQ(Relate(Tbl::Notes).Open(), 0);
    struct Note {
        const char* title;
        QDate day;
        QTime at;
    };
    for (const Note& n : {Note{"O'Neil sastanak", QDate(2024, 3, 1), QTime(9, 0)}, Note{"ponuda", QDate(2024, 3, 15), QTime(14, 30)},
                          Note{"račun", QDate(2024, 4, 2), QTime(8, 15)}}) {
        Access(Tbl::Notes).clearBuffer();
        NOTE().NASLOV = n.title;
        NOTE().DATUM = vrt::dayFromDate(n.day);
        NOTE().VRIJEME = vrt::timeFromQTime(n.at);
        ASSERT_EQ(Access(Tbl::Notes).Insert(), 0);
    }
    struct Case {
        std::vector<ext::FilterCondition> conditions;
        std::vector<std::string> titles;
    };
    // Each condition holds a column, an operator, a value and a joiner, with "DONE" on the last.
    // Dates and times are typed as the pictures write them. Between takes "low,high", and IN takes
    // a list.
    const std::vector<Case> cases = {
        {{{"Day", "Between", "01.03.2024,31.03.2024", "DONE"}}, {"O'Neil sastanak", "ponuda"}},
        {{{"Day", "Greater Than", "01.03.2024", "AND"}, {"At", "Less Than", "10:00:00", "DONE"}}, {"račun"}},
        {{{"Title", "Begins With", "O'Ne", "OR"}, {"Title", "Equal", "račun", "DONE"}}, {"O'Neil sastanak", "račun"}},
        {{{"Title", "Contains", "%", "DONE"}}, {}},
        {{{"Title", "Contains", "'N", "DONE"}}, {"O'Neil sastanak"}},
        {{{"Day", "IN", "15.03.2024,02.04.2024", "DONE"}}, {"ponuda", "račun"}},
    };
    for (const Case& c : cases) {
        ext::CFILTERLIST f;
        f.USESQL = true;
        f.INIT();
        // Each column gets its name, the SQL for it, a type number, a picture and a flag.
        f.ADDCOL("Title", "\"NASLOV\"", 18, "@s255", true);
        f.ADDCOL("Day", "\"DATUM\"", 4, "@d6.", false);
        f.ADDCOL("At", "\"VRIJEME\"", 5, "@t04", false);
        f.FILTERQ = c.conditions;
        const QString where = f.GETFILTER();
        // An empty result means GETFILTER failed, and lastError gives the reason.
        ASSERT_FALSE(where.isEmpty()) << f.lastError().toStdString();
        std::vector<std::string> titles = query("SELECT NASLOV FROM Notes WHERE " + where.toStdString() + " ORDER BY ID");
        EXPECT_EQ(titles, c.titles) << where.toStdString();
    }
}

// A saved-filters file only held by another program past the wait is the user's filters all
// the same: the open fails with the reason, nothing is set aside, and once let go the filters
// are all there.
TEST(QuickFilterSaved, AFileHeldByAnotherProgramIsNeverSetAside)
{
    testsupport::TempFolder folder;
    QDir().mkpath(folder.file("f"));
    {
        ext::QuickFilterStore store(folder.file("f"));
        ASSERT_TRUE(store.open()) << store.lastError().toStdString();
        ext::QuickFilterStore::Saved s{{}, "P", "moj filtar", "X = 1", 0};
        ASSERT_TRUE(store.add(s));
    }
    // Another program holds the file exclusively until told to let go.
    QProcess holder;
    // python3 opens the file with sqlite3, begins an exclusive transaction, prints "held", waits
    // for a line and then rolls back.
    holder.start("python3", {"-c", "import sqlite3,sys\n"
                                   "c=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                                   "c.execute('BEGIN EXCLUSIVE')\n"
                                   "print('held',flush=True)\n"
                                   "sys.stdin.readline()\n"
                                   "c.execute('ROLLBACK')\n",
                             folder.file("f/!Filters")});
    // Waits up to 30 seconds for "held", so the lock is in place before the open is tried.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), "held");
    {
        ext::QuickFilterStore store(folder.file("f"));
        // The held file makes open fail with "in use". No notice is given, so nothing was set
        // aside.
        EXPECT_FALSE(store.open());
        EXPECT_TRUE(store.lastError().contains("in use")) << store.lastError().toStdString();
        EXPECT_TRUE(store.takeNotice().isEmpty());
    }
    // The newline lets the process roll back and end.
    holder.write("\n");
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_TRUE(QDir(folder.file("f")).entryList({"!Filters.backup-*"}).isEmpty());
    ext::QuickFilterStore store(folder.file("f"));
    ASSERT_TRUE(store.open()) << store.lastError().toStdString();
    EXPECT_TRUE(store.takeNotice().isEmpty());
    // Once the lock is gone the saved filter is all there, listed for procedure "P".
    ASSERT_EQ(store.list("P", 0).size(), 1u);
    EXPECT_EQ(store.list("P", 0)[0].name, "moj filtar");
}
