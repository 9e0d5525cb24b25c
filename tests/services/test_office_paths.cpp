/*
 * Checks three things against tables of cases: the office path parser, the case-blind comparison
 * of member names, and a workbook's select path. The shape helper writes a parsed path back as one
 * string, so each expected parse fits on a single line. sameName is checked against Qt's
 * case-insensitive comparison on every row, and against the table's flag only for pure ASCII
 * names. The last test runs MSEXCELCLASS end to end: open a workbook, make H8 active, read a
 * select path, then write "tu" to the active cell to see where the selection landed.
 */
#include "services/MsExcelClass.h"
#include "services/OfficeAutomation.h"
#include "services/XlsxWorkbook.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

#include "tests/support/TestSupport.h"

namespace {

// A parsed path written back plainly: members by "|", arguments in brackets, a quoted
// argument marked with "q:".
QString shape(const std::vector<office::PathMember>& members)
{
    QStringList out;
    // Each member becomes <name>. The angle brackets make empty names and empty arguments visible,
    // so "A..B" shows its middle member as <>.
    for (const office::PathMember& m : members) {
        QString s = QLatin1Char('<') + m.name + QLatin1Char('>');
        // hasArgs tells "Add()" from a bare "Add". The first is written with an empty bracket list
        // "()", the second with no brackets at all.
        if (m.hasArgs) {
            QStringList args;
            // isText(i) marks arguments that were quoted. An empty quoted argument reads q:<>
            // while an omitted one reads <>, as in the "Open(,)" and "Open(\"\")" rows.
            for (qsizetype i = 0; i < m.args.size(); ++i)
                args << (m.isText(i) ? QStringLiteral("q:") : QString()) + QLatin1Char('<') + m.args[i] + QLatin1Char('>');
            s += QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        out << s;
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

TEST(OfficePaths, PathsSplitIntoMembersAndArguments)
{
    struct Case {
        const char* path;
        const char* shape; // nullptr: malformed
    };
    // Quoted text keeps its spaces, commas, dots and brackets, and a doubled quote inside it
    // stands for one quote. After a closing quote, loose text up to the next comma or bracket is
    // dropped, while a further quoted piece is joined on. Unquoted text before a quote is kept in
    // front of it. A trailing dot adds no member, but a leading or doubled dot yields an empty
    // one.
    const Case cases[] = {
        {"", ""},
        {"Visible", "<Visible>"},
        {"  ActiveCell . FormulaR1C1 ", "<ActiveCell>|<FormulaR1C1>"},
        {"Range(\"A17\").Select", "<Range>(q:<A17>)|<Select>"},
        {"Range(\"B2:C5\").Font.Bold", "<Range>(q:<B2:C5>)|<Font>|<Bold>"},
        {"Cells(3,2).Select", "<Cells>(<3>,<2>)|<Select>"},
        {"Cells( 3 , 2 )", "<Cells>(<3>,<2>)"},
        {"Cells", "<Cells>"},
        {"Workbooks.Add()", "<Workbooks>|<Add>()"},
        {"Workbooks.Add( )", "<Workbooks>|<Add>()"},
        {"Open(,)", "<Open>(<>,<>)"},
        {"Open(\"a\",,,,\"p\")", "<Open>(q:<a>,<>,<>,<>,q:<p>)"},
        {"Open(\"\")", "<Open>(q:<>)"},
        {"Open(\"a\"\"b\"\"\")", "<Open>(q:<a\"b\">)"},
        {"Open(\" x, y).z \")", "<Open>(q:< x, y).z >)"},
        {"Open(\"a\" junk)", "<Open>(q:<a>)"},
        {"Open(\"a\" \"b\")", "<Open>(q:<ab>)"},
        {"Open( x\"a\")", "<Open>(q:< xa>)"},
        {"Run(\"Mak\",1)", "<Run>(q:<Mak>,<1>)"},
        {"Sheets(\"Šibenik čćđž ČĆĐŽ\").Select", "<Sheets>(q:<Šibenik čćđž ČĆĐŽ>)|<Select>"},
        {"A..B", "<A>|<>|<B>"},
        {"A.", "<A>"},
        {".Borders(7).LineStyle", "<>|<Borders>(<7>)|<LineStyle>"},
        {"Range(\"A1\".Select", nullptr},
        {"Range(\"A1)", nullptr},
        {"A(1)B", nullptr},
        {"Cells(1,2", nullptr},
        {"A(\"x\"\"", nullptr},
    };
    for (const Case& c : cases) {
        // ok starts as the opposite of the expected outcome, so a parser that never writes to it
        // fails every case instead of passing by default.
        bool ok = !c.shape;
        const auto members = office::parsePath(QString::fromUtf8(c.path), &ok);
        if (!c.shape) {
            EXPECT_FALSE(ok) << c.path;
            // A malformed path must also give back no members at all, not the ones read before the
            // fault.
            EXPECT_TRUE(members.empty()) << c.path;
            continue;
        }
        EXPECT_TRUE(ok) << c.path;
        EXPECT_EQ(shape(members), QString::fromUtf8(c.shape)) << c.path;
    }
}

TEST(OfficePaths, MemberNamesMatchWithoutRegardToCase)
{
    struct Case {
        const char* name;
        const char* against;
        bool same;
    };
    // "[ange"/"{ange" and "@"/"`" differ only in the ASCII bit that separates upper from lower
    // case letters, yet they are not letters, so folding that bit alone must not make them match.
    // For the non-ASCII rows the same column is never checked.
    const Case cases[] = {
        {"Range", "Range", true},
        {"range", "Range", true},
        {"RANGE", "Range", true},
        {"ActiveCell", "ACTIVECELL", true},
        {"FormulaR1C1", "formular1c1", true},
        {"Rang", "Range", false},
        {"Range ", "Range", false},
        {"", "Range", false},
        {"", "", true},
        {"[ange", "{ange", false},
        {"@", "`", false},
        {"Range1", "Range!", false},
        {"Šibenik", "sibenik", false},
        {"čćđšž", "CCDSZ", false},
        {"\u017Felection", "Selection", false},
        {"\u212Aey", "Key", false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // Whatever the comparison of texts says, the quick one says as well.
        const bool full = name.compare(QLatin1String(c.against), Qt::CaseInsensitive) == 0;
        EXPECT_EQ(office::sameName(name, c.against), full) << c.name << " / " << c.against;
        // The table's expected flag is trusted only for names made wholly of ASCII characters; for
        // the rest, only agreement with Qt's comparison is required.
        const bool ascii = std::all_of(name.begin(), name.end(), [](QChar ch) { return ch.unicode() < 0x80; });
        if (ascii) {
            EXPECT_EQ(office::sameName(name, c.against), c.same) << c.name << " / " << c.against;
        }
    }
}

TEST(OfficePaths, SelectingACellAnswersTheSameHoweverThePathIsWritten)
{
    struct Case {
        const char* path;
        const char* answer;     // what the read answers
        const char* lands;      // the cell a value written to the active cell reaches; "" none
        const char* error;      // the start of the failure; "" none
    };
    // The rows show what selection tolerates: any letter case in members and cell, spaces inside
    // and around the quotes, $ markers, and a range, which makes its top-left cell active. An
    // address that cannot be placed answers empty with the unsupported-path error. A path that
    // does not parse answers with the malformed-path error.
    const Case cases[] = {
        {"Range(\"B12\").Select", "True", "B12", ""},
        {"range(\"B12\").select", "True", "B12", ""},
        {"Range( \"C3\" ).Select", "True", "C3", ""},
        {"Range(\" D4 \").Select", "True", "D4", ""},
        {"Range(\"$E$5\").Select", "True", "E5", ""},
        {"Range(\"f6\").Select", "True", "F6", ""},
        {"Range(\"B2:C5\").Select", "True", "B2", ""},
        {"Range(\"ZZZZ1\").Select", "", "", "unsupported automation path"},
        {"Range(\"A0\").Select", "", "", "unsupported automation path"},
        {"Range(\"\").Select", "", "", "unsupported automation path"},
        {"Range(\"A\"\"1\").Select", "", "", "unsupported automation path"},
        {"Range(\"A1\").Select(", "", "", "malformed automation path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MSEXCELCLASS excel;
        excel.INIT(nullptr, 50, 1, 1, 0);
        excel.OPENFILE("");
        ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
        // Every case gets a fresh workbook with H8 made active before the path is read, so a read
        // that moved nothing can be told from one that did.
        excel.SELECT("H8");
        const QString answer = excel.GETPROPERTY(QString::fromUtf8(c.path));
        EXPECT_EQ(answer, QString::fromUtf8(c.answer));
        // Only the start of the error text is compared, so the message may carry further detail
        // after it.
        if (*c.error) {
            EXPECT_TRUE(excel.lastError().startsWith(QString::fromUtf8(c.error))) << excel.lastError().toStdString();
        } else {
            EXPECT_FALSE(excel.failed()) << excel.lastError().toStdString();
        }
        // The failure is cleared so the write and read that follow are judged on their own.
        excel.clearError();
        excel.ASSIGN(QStringLiteral("tu"));
        // A path that selects nothing leaves the active cell where it was.
        const QString lands = *c.lands ? QString::fromUtf8(c.lands) : QStringLiteral("H8");
        EXPECT_EQ(excel.READ(lands), "tu");
    }
    // Without a workbook there is nothing to select, and that is said.
    MSEXCELCLASS empty;
    empty.INIT(nullptr, 50, 1, 1, 0);
    for (const char* path : {"Range(\"B12\").Select", "range(\"B12\").select"}) {
        // Cleared on each pass so the second path's error cannot be left over from the first.
        empty.clearError();
        // With no OPENFILE, the read answers empty with exactly this error, whatever the letter
        // case of the path.
        EXPECT_EQ(empty.GETPROPERTY(path), "") << path;
        EXPECT_EQ(empty.lastError(), "no active workbook") << path;
    }
}
