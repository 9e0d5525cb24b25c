#include "tests/data/DataFixture.h"

#include "runtime/Odbc.h"

#include <QString>

#include <algorithm>

namespace {

// UPPER, LOWER and LIKE of every connection, asked of the real driver and database.
class CaseFolding : public DataTest {
protected:
    // The first column of the first row of `sql` with `values` bound in order.
    std::optional<std::string> ask(const std::string& sql, const std::vector<std::string>& values = {})
    {
        vrt::odbc::Statement s(*corvalde::ThreadSession().connection());
        EXPECT_TRUE(s.prepare(sql)) << sql << ": " << s.error().text;
        for (size_t i = 0; i < values.size(); ++i)
            s.bindText(int(i) + 1, values[i]);
        if (!s.execute())
            return std::nullopt;
        if (!s.fetch())
            return std::nullopt;
        return s.text(1);
    }
    bool truth(const std::string& sql, const std::vector<std::string>& values)
    {
        return ask(sql, values).value_or("NULL") == "1";
    }
};

// Words in both cases and their mixtures: Croatian first, then other Latin, Greek, Cyrillic,
// Armenian and Georgian letters, and the titlecase digraphs.
const char* const kWords[] = {
    "Božić", "BOŽIĆ", "božić", "Đurić", "ĐURIĆ", "đurić", "Čačić", "ČAČIĆ", "Šimić", "ŠIMIĆ", "Žužić", "žUŽIĆ",
    "Ljubić", "LJUBIĆ", "ǅamonja", "ǄAMONJA", "ǆamonja", "ǈubica", "ǇUBICA", "ǋegoš", "ǊEGOŠ", "Éloïse", "ÉLOÏSE",
    "Øyvind", "ØYVIND", "Łukasz", "ŁUKASZ", "Őrsi", "ŐRSI", "Σωκράτης", "ΣΩΚΡΆΤΗΣ", "Жуковский", "ЖУКОВСКИЙ",
    "Ёлкин", "ЁЛКИН", "Ђорђевић", "ЂОРЂЕВИЋ", "Արամ", "ԱՐԱՄ", "ზურაბ", "Zagreb", "zagreb"};

TEST_F(CaseFolding, EveryConnectionFoldsEveryLetter)
{
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    ASSERT_TRUE(c);
    EXPECT_TRUE(vrt::odbc::foldsEveryLetter(*c));
    // Also a connection whose string does not name the module gets it.
    vrt::odbc::Connection plain;
    ASSERT_TRUE(plain.open("Driver=SQLite3 ODBC Driver;Database=" + m_folder->file("plain.db").toStdString()))
        << plain.error().text;
    EXPECT_TRUE(vrt::odbc::foldsEveryLetter(plain));
    EXPECT_EQ(plain.connectionString().find("LoadExt"), std::string::npos);
}

TEST_F(CaseFolding, UpperAndLowerAgreeWithUnicodeCaseFolding)
{
    for (const char* a : kWords)
        for (const char* b : kWords) {
            const bool same = QString::fromUtf8(a).toCaseFolded() == QString::fromUtf8(b).toCaseFolded();
            EXPECT_EQ(truth("SELECT UPPER(?) = UPPER(?)", {a, b}), same) << a << " / " << b;
            EXPECT_EQ(truth("SELECT LOWER(?) = LOWER(?)", {a, b}), same) << a << " / " << b;
            EXPECT_EQ(truth("SELECT ? LIKE ?", {a, b}), same) << a << " / " << b;
            // The collation of the case-insensitive keys.
            EXPECT_EQ(truth("SELECT ? = ? COLLATE CASELESS", {a, b}), same) << a << " / " << b;
        }
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"čćđšž dž lj nj", "ČĆĐŠŽ DŽ LJ NJ", "čćđšž dž lj nj"},
        {"ČĆĐŠŽ", "ČĆĐŠŽ", "čćđšž"},
        {"ǅ ǈ ǋ", "Ǆ Ǉ Ǌ", "ǆ ǉ ǌ"},
        // Each letter is the lower case of its upper case: the final sigma too.
        {"Σωκράτης", "ΣΩΚΡΆΤΗΣ", "σωκράτησ"},
        {"Жук ёж", "ЖУК ЁЖ", "жук ёж"},
        {"abc 123 ~", "ABC 123 ~", "abc 123 ~"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask("SELECT UPPER(?)", {c.text}), std::optional<std::string>(c.upper)) << c.text;
        EXPECT_EQ(ask("SELECT LOWER(?)", {c.text}), std::optional<std::string>(c.lower)) << c.text;
    }
    EXPECT_EQ(ask("SELECT UPPER(NULL) IS NULL"), std::optional<std::string>("1"));
    // Keys order by the upper-case form: "_" after "Z", "ž" after both.
    EXPECT_EQ(ask("SELECT group_concat(column1, ' ') FROM (SELECT column1 FROM (VALUES ('b'), ('A'), ('_'), ('ž'), "
                  "('Z'), ('a')) ORDER BY column1 COLLATE CASELESS, column1)"),
              std::optional<std::string>("A a b Z _ ž"));
    // A byte that is no UTF-8 character passes through unchanged.
    EXPECT_EQ(ask("SELECT hex(UPPER(CAST(x'61ff62' AS TEXT)))"), std::optional<std::string>("41FF42"));
}

TEST_F(CaseFolding, LikeMatchesPatternsWithoutRegardToCase)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* escape; // nullptr: none
        bool match;
    };
    const Case cases[] = {
        {"BOŽIĆ", "bo%", nullptr, true},
        {"Božić", "%IĆ", nullptr, true},
        {"Đurić", "đ_rić", nullptr, true},
        {"Đurić", "Đ%", nullptr, true},
        {"đurić", "Đ%", nullptr, true},
        {"Dugić", "Đ%", nullptr, false},
        {"Žužić", "%ŽUŽ%", nullptr, true},
        {"Жуковский", "жук%", nullptr, true},
        {"Šimić", "_IMIĆ", nullptr, true},
        {"Šimić", "___MIĆ", nullptr, false},
        {"Šimić", "%", nullptr, true},
        {"", "%", nullptr, true},
        {"", "_", nullptr, false},
        {"100% čisto", "100\\% Č%", "\\", true},
        {"1000 čisto", "100\\% Č%", "\\", false},
        {"a_b", "a\\_b", "\\", true},
        {"axb", "a\\_b", "\\", false},
        {"ab", "%_%_%_", nullptr, false},
        {"abc", "%_%_%_", nullptr, true},
        {"ćevapi", "%ĆEVAP_", nullptr, true},
        {"čćč", "%Ć", nullptr, false},
    };
    for (const Case& c : cases) {
        const bool got = c.escape ? truth("SELECT ? LIKE ? ESCAPE ?", {c.text, c.pattern, c.escape})
                                  : truth("SELECT ? LIKE ?", {c.text, c.pattern});
        EXPECT_EQ(got, c.match) << c.text << " LIKE " << c.pattern;
    }
    EXPECT_EQ(ask("SELECT NULL LIKE 'a' IS NULL"), std::optional<std::string>("1"));
    // An escape of two characters is an error, not a match.
    EXPECT_FALSE(ask("SELECT 'a' LIKE 'a' ESCAPE 'xy'"));
}

// The CROATIAN collation, asked of the real driver and database: names come out in the order
// of the Croatian alphabet, whatever order they went in.
TEST_F(CaseFolding, CroatianCollationOrdersByTheAlphabet)
{
    // Each name after the one before it. Case alone decides last, lower case first; a digraph
    // is one letter (lj after every other l), also when stored as one character; letters the
    // alphabet lacks stand where their code point puts them.
    const std::vector<std::string> ordered = {
        "",         " a",      "1",       "Adamović", "anić",      "Anić",    "ANIĆ",     "Babić",    "Bačić",
        "Cvitan",   "Čačić",   "čop",     "Čop",      "Ćosić",     "Dalić",   "Dvornik",  "Džaja",    "ǆamonja",
        "ǅamonja",  "DŽAMONJA", "Džem",   "Đurić",    "Đuro",      "Emić",    "Ivić",     "Jurić",    "Lovrić",
        "Lukić",    "Lzzz",    "ljubić",  "Ljubić",   "LJUBIĆ",    "Ljubo",   "Marić",    "Nola",     "Novak",
        "Nzzz",     "njegoš",  "Njegoš",  "NJEGOŠ",   "Orešković", "Perić",   "Quinn",    "Radić",    "Sever",
        "Sučić",    "Szzz",    "Šarić",   "Štefić",   "Tomić",     "Ujević",  "Vukić",    "Walter",   "Xaver",
        "Yates",    "Zorić",   "Zzzz",    "Žagar",    "Žužić",     "Éloïse",  "Øyvind",   "Σωκράτης", "Жуковский",
    };
    vrt::odbc::Statement s(*corvalde::ThreadSession().connection());
    ASSERT_TRUE(s.execDirect("CREATE TEMP TABLE names (name TEXT)")) << s.error().text;
    // In an order of their own, neither the alphabet's nor its reverse.
    std::vector<std::string> shuffled = ordered;
    for (size_t i = 0; i < shuffled.size(); ++i)
        std::swap(shuffled[i], shuffled[(i * 7 + 3) % shuffled.size()]);
    for (const std::string& name : shuffled) {
        vrt::odbc::Statement insert(*corvalde::ThreadSession().connection());
        ASSERT_TRUE(insert.prepare("INSERT INTO names VALUES (?)")) << insert.error().text;
        insert.bindText(1, name);
        ASSERT_TRUE(insert.execute()) << insert.error().text;
    }
    for (const bool descending : {false, true}) {
        vrt::odbc::Statement read(*corvalde::ThreadSession().connection());
        ASSERT_TRUE(read.execDirect(std::string("SELECT name FROM names ORDER BY name COLLATE CROATIAN")
                                    + (descending ? " DESC" : "")))
            << read.error().text;
        std::vector<std::string> got;
        while (read.fetch())
            got.push_back(read.text(1).value_or("NULL"));
        std::vector<std::string> expected = ordered;
        if (descending)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
    ASSERT_TRUE(s.execDirect("DROP TABLE names")) << s.error().text;

    // Equal only when the texts are: a comparison that answers 0 would merge distinct names.
    struct Pair {
        const char* a;
        const char* b;
        int sign;
    };
    const Pair pairs[] = {
        {"Ljubić", "Ljubić", 0}, {"Ljubić", "LJUBIĆ", -1}, {"ǅamonja", "Džamonja", 1}, {"Lu", "Lj", -1},
        {"Nj", "N", 1},          {"č", "ć", -1},           {"Ć", "č", 1},              {"đ", "dž", 1},
        {"d", "Dž", -1},         {"š", "t", -1},           {"ž", "z", 1},              {"ž", "é", -1},
    };
    for (const Pair& p : pairs) {
        const auto got = ask("SELECT CASE WHEN ? < ? COLLATE CROATIAN THEN -1 WHEN ? = ? COLLATE CROATIAN THEN 0 ELSE 1 END",
                             {p.a, p.b, p.a, p.b});
        EXPECT_EQ(got, std::optional<std::string>(std::to_string(p.sign))) << p.a << " / " << p.b;
    }
}

} // namespace
