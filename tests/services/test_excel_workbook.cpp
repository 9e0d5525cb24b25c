/*
 * Drives the spreadsheet automation class MSEXCELCLASS through its command-style methods and
 * checks the .xlsx files it writes with independent readers. Those readers are Python scripts run
 * as subprocesses (openpyxl, zipfile, ElementTree) and, when it is installed, LibreOffice's CSV
 * conversion. Each helper reduces a saved file to a QJsonObject holding only the facts the tests
 * ask about. The fixture opens a fresh empty workbook per test, and saved() writes numbered files
 * so several saves in one test never overwrite each other. After an expected failure the tests
 * call clearError(), so that later checks of failed() and lastError() reflect only the calls that
 * follow.
 */
#include "services/MsExcelClass.h"
#include "services/OfficePackage.h"
#include "services/XlsxWorkbook.h"
#include "tests/support/ShippedTranslations.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>

#include <functional>

namespace {

// Reads a saved workbook with an independent reader (openpyxl) and answers the asked facts.
QJsonObject readBack(const QString& path)
{
    // Cells with neither a value nor a style are skipped, so a missing key means an empty,
    // unstyled cell. Dates are turned into ISO text with isoformat. A font colour is reported as
    // "colour" when it is indexed and as "rgb" when it is ARGB, and null otherwise. A fill is
    // reported only for solid fills. Keys starting with "_" hold facts about the whole sheet
    // rather than about one cell, so they cannot clash with a cell reference.
    const char* script = R"(
import json, sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "active": wb.active.title,
       "calcChain": "xl/calcChain.xml" in zipfile.ZipFile(sys.argv[1]).namelist()}
for ws in wb.worksheets:
    d = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            d[c.coordinate] = {"value": c.value if not hasattr(c.value, "isoformat") else c.value.isoformat(),
                "type": c.data_type, "bold": c.font.b, "italic": c.font.i, "size": c.font.sz, "name": c.font.name,
                "underline": c.font.u, "colour": c.font.color.indexed if c.font.color is not None and c.font.color.type == "indexed" else None,
                "rgb": c.font.color.rgb if c.font.color is not None and c.font.color.type == "rgb" else None,
                "fill": c.fill.fgColor.indexed if c.fill.fill_type == "solid" else None,
                "format": c.number_format, "h": c.alignment.horizontal, "v": c.alignment.vertical, "wrap": bool(c.alignment.wrap_text),
                "left": c.border.left.style, "right": c.border.right.style, "top": c.border.top.style, "bottom": c.border.bottom.style,
                "locked": c.protection.locked}
    d["_widths"] = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
    d["_heights"] = {str(k): v.height for k, v in ws.row_dimensions.items() if v.height}
    d["_merged"] = [str(r) for r in ws.merged_cells.ranges]
    d["_protected"] = bool(ws.protection.sheet)
    d["_password"] = ws.protection.password
    d["_filter"] = ws.auto_filter.ref
    d["_paper"] = ws.page_setup.paperSize
    d["_orientation"] = ws.page_setup.orientation
    d["_top"] = ws.page_margins.top
    d["_header"] = ws.oddHeader.center.text
    d["_footer"] = ws.oddFooter.right.text
    out[ws.title] = d
print(json.dumps(out))
)";
    QProcess p;
    // The interpreter is called by its fixed path with the script passed through -c and the
    // workbook path as sys.argv[1].
    p.start("/usr/bin/python3", {"-c", script, path});
    // These are EXPECTs rather than ASSERTs, so a failed read is reported and the helper still
    // returns. An empty or invalid output parses to an empty object, and every later lookup on it
    // then fails visibly.
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The first sheet as LibreOffice shows it, converted to CSV (values as shown); a null text when
// LibreOffice is not installed.
QString libreOfficeCsv(const QString& path, const testsupport::TempFolder& folder)
{
    // A null QString, rather than an empty one, tells callers to skip the LibreOffice checks; they
    // test it with isNull().
    const QString office = "/usr/bin/libreoffice";
    if (!QFile::exists(office))
        return {};
    // A profile of its own, so runs in parallel never share one.
    const QString out = folder.file("csv");
    // The output folder and the user profile both live in the test's own temporary folder, so runs
    // never write into a shared location.
    QProcess p;
    // Comma-separated UTF-8, every cell as it is shown (its number format applied).
    p.start(office, {"-env:UserInstallation=file://" + folder.file("profile"), "--headless", "--convert-to",
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true", "--outdir", out, path});
    // The long timeout allows for LibreOffice's slow first start with a fresh profile.
    EXPECT_TRUE(p.waitForFinished(180000)) << "LibreOffice did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The converter names its output after the input's complete base name with a .csv suffix,
    // inside the given output folder.
    QFile csv(QDir(out).filePath(QFileInfo(path).completeBaseName() + ".csv"));
    // If the CSV is missing, the converter's standard output is printed to show why.
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << p.readAllStandardOutput().toStdString();
    return QString::fromUtf8(csv.readAll());
}

// Every entry of a package with its bytes' digest.
QJsonObject entryDigests(const QString& path)
{
    // Maps each entry name to the SHA-1 of its uncompressed bytes. Two such maps can then show
    // whether a save rewrote an entry or carried it over unchanged, whatever compression was used.
    const char* script = R"(
import hashlib, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({n: hashlib.sha1(z.read(n)).hexdigest() for n in z.namelist()}))
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A cell's value on the first sheet of a saved workbook, as an independent reader finds it.
QString cellValue(const QString& path, const char* ref)
{
    // The first sheet is looked up by the fixed name Sheet1. A missing cell or value yields an
    // empty string, which fails any comparison with a real value.
    const QJsonObject o = readBack(path);
    return o["Sheet1"][QString::fromLatin1(ref)]["value"].toString();
}

// Returns an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a new temporary folder and a new workbook. Members are destroyed in reverse order
// of declaration, so the workbook goes before the folder it may have written into.
class ExcelWorkbookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every workbook in this file is initialised with these same arguments.
        excel.INIT(nullptr, 50, 1, 1, 0);
        // An empty path opens a new workbook that has no file of its own; a later test shows that
        // such a workbook cannot be closed with its changes.
        excel.OPENFILE("");
        // An ASSERT in SetUp stops the test before its body runs, so no test works on a workbook
        // that failed to open.
        ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    }
    QJsonObject saved()
    {
        // Pre-incrementing saves names the files book1.xlsx, book2.xlsx and so on; this matters
        // for the chart test, which saves twice.
        const QString path = folder.file(QString("book%1.xlsx").arg(++saves));
        excel.SAVE(path);
        // An EXPECT here, so the file is still read back and the test's own checks report what
        // went wrong.
        EXPECT_FALSE(excel.failed()) << excel.lastError().toStdString();
        return readBack(path);
    }
    testsupport::TempFolder folder;
    MSEXCELCLASS excel;
    // Counts calls to saved() so each one gets a distinct file name.
    int saves = 0;
};

} // namespace

TEST_F(ExcelWorkbookTest, ValuesStayLiteralAndFormulasGoInOnlyWhenAsked)
{
    excel.ASSIGN("A1", QString::fromUtf8("Šibenik \"d.o.o.\""));
    // A text starting with "=" given to ASSIGN stays a literal string (type "s"); only
    // ASSIGNFORMULA stores a formula.
    excel.ASSIGN("A2", "=HYPERLINK(\"http://x\")");
    // office::CellNumber carries the number as written text and is stored as a numeric cell.
    excel.ASSIGN("A3", QVariant::fromValue(office::CellNumber{"150.25"}));
    excel.ASSIGN("A4", QVariant(QDate(2026, 12, 11)));
    // Leading zeros keep "0012" a text; the plain-number rule is checked case by case in the next
    // test.
    excel.ASSIGN("A5", "0012");
    // openpyxl reports a stored formula as type "f" with the formula text as its value.
    excel.ASSIGNFORMULA("A6", "=SUM(A3:A3)");
    // The row-and-column overload: row 7, column 2 is B7, as the check on s["B7"] shows.
    excel.ASSIGN(7, 2, "seven-two");
    // A date in a cell with a format of its own keeps that format.
    excel.SELECT("A8");
    excel.SETNUMBERFORMAT("dd.mm.yyyy");
    excel.ASSIGN("A8", QVariant(QDate(2026, 1, 31)));
    EXPECT_EQ(excel.READ("A1"), QString::fromUtf8("Šibenik \"d.o.o.\""));
    EXPECT_EQ(excel.READ(7, 2), "seven-two");
    // The saved file is read by openpyxl, not by the class itself, so these checks see what other
    // programs see.
    const QJsonObject s = saved()["Sheet1"].toObject();
    EXPECT_EQ(s["A1"]["value"].toString(), QString::fromUtf8("Šibenik \"d.o.o.\""));
    EXPECT_EQ(s["A2"]["type"].toString(), "s");
    EXPECT_EQ(s["A2"]["value"].toString(), "=HYPERLINK(\"http://x\")");
    EXPECT_EQ(s["A3"]["type"].toString(), "n");
    EXPECT_DOUBLE_EQ(s["A3"]["value"].toDouble(), 150.25);
    EXPECT_EQ(s["A5"]["value"].toString(), "0012");
    EXPECT_EQ(s["A6"]["type"].toString(), "f");
    EXPECT_EQ(s["A6"]["value"].toString(), "=SUM(A3:A3)");
    EXPECT_EQ(s["B7"]["value"].toString(), "seven-two");
    // A date reads as a date, not as its day number.
    EXPECT_EQ(s["A4"]["value"].toString(), "2026-12-11T00:00:00");
    EXPECT_EQ(s["A4"]["type"].toString(), "d");
    EXPECT_EQ(s["A8"]["value"].toString(), "2026-01-31T00:00:00");
    EXPECT_EQ(s["A8"]["format"].toString(), "dd.mm.yyyy");
}

TEST_F(ExcelWorkbookTest, TextsKeepTheirSpacesAndOnlyPlainNumbersBecomeNumbers)
{
    // One row per text, assigned to A1, A2 and so on in the order of the array.
    struct Case {
        const char* text;
        bool number;   // read back as a number
        bool keepsWhiteSpace; // marked so that a spreadsheet program keeps its white space
    };
    // The rows mark boundaries: the fifteen-digit integer and the one-plus-fifteen-decimal number
    // are accepted, while each form one digit longer stays text. A sign is accepted only as a
    // leading minus, surrounding spaces are trimmed for numbers, and leading zeros, a bare or
    // trailing dot, exponents and a comma all keep the text a string. White space is marked for
    // preservation only on texts.
    const Case cases[] = {
        {"12", true, false},
        {"-3.5", true, false},
        {"0", true, false},
        {"-0", true, false},
        {"0.25", true, false},
        {" 42 ", true, false},
        {"123456789012345", true, false},
        {"1.123456789012345", true, false},
        {"1234567890123456", false, false},
        {"1.1234567890123456", false, false},
        {"0012", false, false},
        {"00", false, false},
        {"1.", false, false},
        {".5", false, false},
        {"+5", false, false},
        {"1e5", false, false},
        {"1,5", false, false},
        {"12a", false, false},
        {"-", false, false},
        {"Šibenik čćđž ČĆĐŽ dž lj nj", false, false},
        {" vodeći razmak", false, true},
        {"završni razmak ", false, true},
        {"dva  razmaka", false, true},
        {"tab\tu sredini", false, true},
        {"prvi red\ndrugi red", false, true},
    };
    // The row counter is reset before the checking loop so that both loops give each case the same
    // reference.
    int row = 0;
    for (const Case& c : cases)
        excel.ASSIGN(QString("A%1").arg(++row), QString::fromUtf8(c.text));
    const QString path = folder.file("texts.xlsx");
    excel.SAVE(path);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    const QJsonObject s = readBack(path)["Sheet1"].toObject();
    // The raw package is read because openpyxl does not report whether a string carries
    // xml:space="preserve".
    office::Package package;
    QString error;
    ASSERT_TRUE(package.read(path, &error)) << error.toStdString();
    // The first sheet's part is looked up by its fixed entry name.
    const QByteArray* sheet = package.entry("xl/worksheets/sheet1.xml");
    ASSERT_TRUE(sheet);
    row = 0;
    for (const Case& c : cases) {
        const QString ref = QString("A%1").arg(++row);
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        if (c.number) {
            EXPECT_EQ(s[ref]["type"].toString(), "n");
            // " 42 " is compared with its trimmed text, because the stored number has no spaces.
            EXPECT_DOUBLE_EQ(s[ref]["value"].toDouble(), text.trimmed().toDouble());
            continue;
        }
        EXPECT_EQ(s[ref]["type"].toString(), "s");
        EXPECT_EQ(s[ref]["value"].toString(), text);
        // This exact byte pattern assumes the cell is written as an inline string, with t directly
        // after r and the preserve marker on the first t element. Texts without significant white
        // space must not contain it.
        const QByteArray marked = "r=\"" + ref.toUtf8() + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
        EXPECT_EQ(sheet->contains(marked), c.keepsWhiteSpace);
    }
}

// The results stored with the formulas, as a program that does not recalculate shows them.
QJsonObject storedResults(const QString& path)
{
    QProcess p;
    // data_only=True makes openpyxl return the result cached with each formula, or None when no
    // result was stored. Only the active sheet is read.
    p.start("/usr/bin/python3", {"-c", R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active
print(json.dumps({c.coordinate: c.value for row in ws.iter_rows() for c in row}))
)", path});
    // Unlike the other helpers, this one does not check the exit code; a failure shows up as
    // missing or null results.
    EXPECT_TRUE(p.waitForFinished(30000));
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST_F(ExcelWorkbookTest, FormulasCarryTheResultTheyGiveOrNone)
{
    // "2" follows the plain-number rule and becomes a number, A2 is an explicit number, and A3
    // stays text. With these inputs, COUNT over A1:A3 counts 2.
    excel.ASSIGN("A1", "2");
    excel.ASSIGN("A2", QVariant::fromValue(office::CellNumber{"3"}));
    excel.ASSIGN("A3", "x");
    struct Case {
        const char* formula;
        QVariant stored; // null: left to the reading program
    };
    // Worked examples: =A1+A2*2 is 2+3*2=8, and =-A1^2 is 4, so negation binds before the power.
    // =B1+1 is 1 because empty cells count as 0. A division by zero, text arithmetic, another
    // sheet, a lookup and string concatenation store no result. C2 is 2+3-3+2=4 and C1 is C2*2=8,
    // so =C1+C2 is 12.
    const std::vector<Case> cases = {
        {"=A1+A2*2", 8.0},          {"=-A1^2", 4.0},           {"=SUM(A1:A3)", 5.0},
        {"=(A1+A2)/4", 1.25},       {"=10%", 0.1},             {"=ROUND(2.345,2)", 2.35},
        {"=MAX(A1:A2)-MIN(A1,A2)", 1.0}, {"=AVERAGE($A$1:A2)", 2.5}, {"=COUNT(A1:A3)", 2.0},
        {"=B1+1", 1.0},             {"=A1/0", QVariant()},     {"=A3+1", QVariant()},
        {"=Druga!A1", QVariant()},  {"=VLOOKUP(1,A1:A2,1)", QVariant()}, {"=A1&\"x\"", QVariant()},
        {"=C20", QVariant()},       {"=C21", QVariant()},      {"=C1+C2", 12.0},
    };
    // C20 and C21 name each other; C1 and C2 form a chain of formulas.
    excel.ASSIGNFORMULA("C21", "=C20");
    // C1 is assigned before C2 exists, so its result depends on C2 being worked out when it
    // arrives.
    excel.ASSIGNFORMULA("C1", "=C2*2");
    excel.ASSIGNFORMULA("C2", "=A1+A2-3+2");
    // The C20 and C21 rows are skipped here and checked at their own cells, which leaves B17 and
    // B18 empty; every other case i lands in B(i+2).
    for (size_t i = 0; i < cases.size(); ++i)
        if (QString(cases[i].formula) != "=C20" && QString(cases[i].formula) != "=C21")
            excel.ASSIGNFORMULA(QString("B%1").arg(i + 2), cases[i].formula);
    // C20 is assigned last, so the C20/C21 cycle closes only now and both cells must end with no
    // stored result.
    excel.ASSIGNFORMULA("C20", "=C21");
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    // What the program shows is what is stored.
    EXPECT_EQ(excel.READ("B2"), "8");
    EXPECT_EQ(excel.READ("B13"), "=A3+1");
    const QString path = folder.file("formulas.xlsx");
    excel.SAVE(path);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    const QJsonObject stored = storedResults(path);
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString formula = cases[i].formula;
        // Picks the cell that holds each case, matching the placement rules used when the formulas
        // were assigned.
        const QString ref = formula == "=C20" ? "C20" : formula == "=C21" ? "C21" : QString("B%1").arg(i + 2);
        SCOPED_TRACE(formula.toStdString());
        if (cases[i].stored.isNull())
            EXPECT_TRUE(stored[ref].isNull()) << stored[ref].toVariant().toString().toStdString();
        else
            EXPECT_NEAR(stored[ref].toDouble(), cases[i].stored.toDouble(), 1e-12);
    }
}

// Sums and differences of written numbers are stored as their decimal result, not as the
// binary arithmetic's neighbour of it.
TEST_F(ExcelWorkbookTest, SumsOfWrittenNumbersKeepTheirDecimalResult)
{
    // 381198.46 minus 382409.70 is exactly -1211.24 in decimal. The differences are picked so that
    // a plain double subtraction would give a near neighbour instead.
    excel.ASSIGN("A1", QVariant::fromValue(office::CellNumber{"381198.46"}));
    excel.ASSIGN("A2", QVariant::fromValue(office::CellNumber{"382409.70"}));
    excel.ASSIGN("A3", QVariant::fromValue(office::CellNumber{"0.1"}));
    excel.ASSIGN("A4", QVariant::fromValue(office::CellNumber{"0.2"}));
    // =-(A1-A2)+0.005 is 1211.24+0.005=1211.245, and =A3+A4-0.3 must be exactly 0.
    const std::pair<const char*, double> cases[] = {
        {"=A1-A2", -1211.24}, {"=A2-A1", 1211.24}, {"=SUM(A1:A2)-A2-A1", 0.0}, {"=A3+A4-0.3", 0.0},
        {"=-(A1-A2)+0.005", 1211.245}, {"=MAX(A1,A2)-MIN(A1:A2)", 1211.24},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        excel.ASSIGNFORMULA(QString("B%1").arg(i + 1), cases[i].first);
    const QString path = folder.file("sums.xlsx");
    excel.SAVE(path);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    const QJsonObject stored = storedResults(path);
    // EXPECT_DOUBLE_EQ allows only a few units in the last place, so a result taken straight from
    // binary arithmetic would fail.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_DOUBLE_EQ(stored[QString("B%1").arg(i + 1)].toDouble(), cases[i].second) << cases[i].first;
}

TEST_F(ExcelWorkbookTest, SheetsAreAddedNamedSelectedAndDeleted)
{
    // Adding two sheets to the single sheet of a new workbook gives three.
    excel.ADDSHEET(2);
    EXPECT_EQ(excel.GETSHEETCOUNT(), 3);
    // A 40-character name is cut to 31 characters, as the check on GETSHEETNAME(1) shows.
    excel.SETSHEETNAME(1, QString(40, QChar(u'Ž')));
    // The slash is replaced by an underscore, giving Two_Halves.
    excel.SETSHEETNAME(2, "Two/Halves");
    EXPECT_EQ(excel.GETSHEETNAME(1), QString(31, QChar(u'Ž')));
    // Finding a sheet by name ignores case: "two_halves" finds Two_Halves at index 2, and
    // SELECTSHEETBYNAME below is given yet another spelling.
    EXPECT_EQ(excel.GETSHEETINDEX("two_halves"), 2);
    excel.SELECTSHEETBYNAME("Two_Halves");
    excel.ASSIGN("C3", "on two");
    EXPECT_EQ(excel.GETSHEETNAME(), "Two_Halves");
    excel.SELECTSHEET(3);
    // The command deletes whichever sheet is active, here sheet 3, which was just selected.
    excel.SENDCOMMAND("ActiveSheet.Delete");
    EXPECT_EQ(excel.GETSHEETCOUNT(), 2);
    EXPECT_FALSE(excel.failed()) << excel.lastError().toStdString();
    // Sheet 2 is selected so that it is the one saved as active.
    excel.SELECTSHEET(2);
    // A name another sheet has is refused.
    excel.SETSHEETNAME(1, "Two_Halves");
    EXPECT_TRUE(excel.failed());
    excel.clearError();
    const QJsonObject o = saved();
    EXPECT_EQ(o["sheets"].toArray().size(), 2);
    EXPECT_EQ(o["sheets"][0].toString(), QString(31, QChar(u'Ž')));
    EXPECT_EQ(o["active"].toString(), "Two_Halves");
    EXPECT_EQ(o["Two_Halves"]["C3"]["value"].toString(), "on two");
}

TEST_F(ExcelWorkbookTest, FormatsReachTheCells)
{
    excel.ASSIGN("B2", "x");
    excel.ASSIGN("C3", "y");
    excel.SELECT("B2:C3");
    // Arial 14 is applied to the whole selection; the saved file shows both cells bold and italic.
    excel.SETFORMAT("Arial", 14, 0, 1, 1, 0);
    excel.SETUNDERLINE(1);
    // Properties are addressed by paths in the style of the spreadsheet object model, with the
    // value passed as text.
    excel.SETPROPERTY("Selection.Font.ColorIndex", QString("3"));
    excel.SETPROPERTY("Selection.Interior.ColorIndex", QString("6"));
    excel.SETNUMBERFORMAT("#,##0.00 \"kn\"");
    // Setting 3 gives a centred cell, and GETHALIGNMENT then reads -4108.
    excel.SETHALIGNMENT("B2", 3);
    excel.SETVALIGNMENT("C3", 1);
    // The checks show the wrap setting reaching C2, row 2 column 3.
    excel.SETWRAPTEXT(2, 3, 200);
    excel.SETPROPERTY("Range(\"D6\").Font.Color", QString::number(0x3366FF)); // red 0xFF, green 0x66, blue 0x33
    // The border is drawn on the outer edge of B2:C3 only: B2 gets left and top borders but no
    // right border, and C3 gets right and bottom borders.
    excel.SETBORDERS("B2:C3", 1, -4138, 5);
    // 0 unlocks C3, while B2 keeps the locked state every cell starts with.
    excel.PROTECTCELL("C3", 0);
    EXPECT_EQ(excel.GETHALIGNMENT("B2"), -4108);
    excel.SELECT("B2");
    EXPECT_NE(excel.GETBOLD(), 0);
    EXPECT_EQ(excel.GETFONT(), "Arial");
    EXPECT_EQ(excel.GETFONTSIZE(), 14);
    EXPECT_EQ(excel.GETFONTCOLOR(), 3);
    EXPECT_FALSE(excel.failed()) << excel.lastError().toStdString();
    const QJsonObject s = saved()["Sheet1"].toObject();
    const QJsonObject b2 = s["B2"].toObject(), c3 = s["C3"].toObject();
    EXPECT_TRUE(b2["bold"].toBool());
    EXPECT_TRUE(c3["italic"].toBool());
    EXPECT_EQ(b2["name"].toString(), "Arial");
    EXPECT_EQ(b2["size"].toDouble(), 14);
    EXPECT_EQ(b2["underline"].toString(), "single");
    EXPECT_EQ(b2["colour"].toInt(), 10); // palette 3 is the file's indexed 10
    // Colour index 6 set on the interior is saved as the file's indexed colour 13.
    EXPECT_EQ(c3["fill"].toInt(), 13);
    // The saved colour is ARGB with full alpha and red first, the reverse byte order of the
    // integer passed in.
    EXPECT_EQ(s["D6"]["rgb"].toString(), "FFFF6633");
    EXPECT_EQ(c3["format"].toString(), "#,##0.00 \"kn\"");
    EXPECT_EQ(b2["h"].toString(), "center");
    EXPECT_EQ(c3["v"].toString(), "top");
    EXPECT_TRUE(s["C2"]["wrap"].toBool());
    EXPECT_EQ(b2["left"].toString(), "medium");
    EXPECT_EQ(b2["top"].toString(), "medium");
    EXPECT_TRUE(b2["right"].isNull());
    EXPECT_EQ(c3["right"].toString(), "medium");
    EXPECT_EQ(c3["bottom"].toString(), "medium");
    EXPECT_FALSE(c3["locked"].toBool());
    EXPECT_TRUE(b2["locked"].toBool());
}

TEST_F(ExcelWorkbookTest, EveryAlignmentIsReachedThroughTheAlignmentOperations)
{
    // Each byte a caller passes, in the short list and as the low byte of the negative number.
    struct Case {
        uint8_t value;
        const char* h; // the saved horizontal alignment, "" for general
        const char* v; // the saved vertical alignment
    };
    // Values 1 to 8 are the short list; horizontal alignment takes all eight, vertical only 1 to
    // 5. Each remaining value is a one-byte form of an alignment and works for only one of the two
    // directions. A null text means that direction is not tried for the value.
    const Case cases[] = {{1, "", "top"},          {2, "left", "center"},         {3, "center", "bottom"},
                          {4, "right", "justify"}, {5, "fill", "distributed"},    {6, "justify", nullptr},
                          {7, "centerContinuous", nullptr}, {8, "distributed", nullptr},
                          {221, "left", nullptr},  {244, "center", "center"},     {200, "right", nullptr},
                          {192, nullptr, "top"},   {245, nullptr, "bottom"}};
    // Case i is written on row i+2. Horizontal alignments go through four routes (columns A to D)
    // and vertical ones through three (columns E to G), so every route must reach the same saved
    // alignment.
    long row = 1;
    for (const Case& c : cases) {
        ++row;
        if (c.h) {
            excel.SETHALIGNMENT(row, 1, c.value);               // column A: by numbers
            excel.SETALIGNMENT(QString("B%1").arg(row), c.value); // column B: by text
            excel.SELECT(row, 3);
            excel.SETALIGNMENT(c.value); // column C: the selection
            excel.SELECT(row, 4);
            excel.SETFORMAT("", 11, 0, 0, 0, c.value); // column D: with the format
        }
        if (c.v) {
            excel.SETVALIGNMENT(row, 5, c.value);
            excel.SETVALIGNMENT(QString("F%1").arg(row), c.value);
            excel.SELECT(row, 7);
            excel.SETVALIGNMENT(c.value);
        }
        // Checked and cleared per case, so one refused value does not show up as a failure of the
        // next.
        EXPECT_FALSE(excel.failed()) << int(c.value) << ": " << excel.lastError().toStdString();
        excel.clearError();
    }
    // What a one-byte read hands back sets the same alignment again.
    excel.SETHALIGNMENT("H2", 4);
    EXPECT_EQ(excel.GETHALIGNMENT("H2"), -4152);
    // GETALIGNMENT hands back a one-byte value; passed to SETHALIGNMENT, it must give H3 the same
    // right alignment that 4 gave H2.
    excel.SETHALIGNMENT("H3", excel.GETALIGNMENT("H2"));
    EXPECT_EQ(excel.GETHALIGNMENT("H3"), -4152);
    // E4 is row 4, the case with value 3, whose vertical alignment is bottom.
    EXPECT_EQ(excel.GETVALIGNMENT("E4"), -4107);
    // A value that names no alignment is refused and changes nothing.
    for (const uint8_t bad : {uint8_t(0), uint8_t(9), uint8_t(100)}) {
        // Zero, nine and a hundred name no horizontal alignment; the message quotes the value
        // exactly.
        excel.SETHALIGNMENT("H4", bad);
        EXPECT_EQ(excel.lastError(), QString("not an alignment: %1").arg(bad));
        excel.clearError();
    }
    // 6 is a horizontal alignment, but it is refused for vertical alignment.
    excel.SETVALIGNMENT("H4", 6);
    EXPECT_EQ(excel.lastError(), "not an alignment: 6");
    excel.clearError();

    const QJsonObject s = saved()["Sheet1"].toObject();
    row = 1;
    for (const Case& c : cases) {
        ++row;
        const auto at = [&](const char* column) { return s[QString("%1%2").arg(column).arg(row)].toObject(); };
        SCOPED_TRACE(int(c.value));
        if (c.h) {
            // openpyxl reads a general alignment as none
            const QString want = *c.h ? QString(c.h) : QString();
            for (const char* column : {"A", "B", "C", "D"}) {
                EXPECT_EQ(at(column)["h"].toString(), want) << column;
            }
        }
        if (c.v) {
            for (const char* column : {"E", "F", "G"})
                EXPECT_EQ(at(column)["v"].toString(), c.v) << column;
        }
    }
    EXPECT_EQ(s["H3"]["h"].toString(), "right");
    // A refused call left H4 without a value or style, so readBack skipped it altogether.
    EXPECT_FALSE(s.contains("H4"));
}

TEST_F(ExcelWorkbookTest, LayoutMergeProtectionAndPageSetUp)
{
    excel.ASSIGN("A1", "header");
    excel.ASSIGN("B5", "a rather long text for autofit");
    // Widths are set by letter and by column number; column 3 is C.
    excel.SETCOLUMNWIDTH("A", 20);
    excel.SETCOLUMNWIDTHBYNUMBER(3, 7);
    // Autofit sizes B to its 30-character text, which the check expects to be wider than 25.
    excel.AUTOFITCOLUMN("B");
    excel.SETROWHEIGHT(2, 30);
    EXPECT_EQ(excel.GETCOLUMNWIDTH("A"), 20);
    EXPECT_EQ(excel.GETROWHEIGHT(2), 30);
    excel.COMBINEANDCENTER("A1:C1");
    excel.MERGECELLS("A3:B4");
    excel.ACTIVATEFILTER("A1:C5");
    // Paper 9 and orientation 2 are saved as paper size 9 and landscape.
    excel.PAGESETUP(9, 2);
    // Margins are given in centimetres: a top margin of 2 is saved as 2/2.54 inches.
    excel.SETMARGINS(2, 2, 1, 1);
    // The second argument goes to the centre of the header and the sixth to the right of the
    // footer.
    excel.HEADERFOOTER("", "Velmora & co", "", "", "", "Page");
    // Inserting at row 1 moves every later row down by one, together with its merged ranges and
    // heights, so the checks below all look one row lower.
    excel.INSERTROW(1);
    EXPECT_EQ(excel.READ("A2"), "header");
    excel.PROTECTSHEET("tajna");
    EXPECT_FALSE(excel.failed()) << excel.lastError().toStdString();
    const QJsonObject s = saved()["Sheet1"].toObject();
    // Only widths marked custom are reported, so A and C show exactly what was set.
    EXPECT_EQ(s["_widths"]["A"].toDouble(), 20);
    EXPECT_EQ(s["_widths"]["C"].toDouble(), 7);
    EXPECT_GT(s["_widths"]["B"].toDouble(), 25);
    EXPECT_EQ(s["_heights"]["3"].toDouble(), 30); // row 2 moved down with the insert
    const QJsonArray merged = s["_merged"].toArray();
    EXPECT_TRUE(merged.contains("A2:C2")) << QJsonDocument(merged).toJson().toStdString();
    // A3:B4, merged before the insert, is found one row lower.
    EXPECT_TRUE(merged.contains("A4:B5"));
    EXPECT_EQ(s["A2"]["h"].toString(), "center");
    EXPECT_TRUE(s["_protected"].toBool());
    EXPECT_EQ(s["_password"].toString(), "C6B2"); // the spreadsheet programs' hash of "tajna"
    EXPECT_EQ(s["_paper"].toInt(), 9);
    EXPECT_EQ(s["_orientation"].toString(), "landscape");
    EXPECT_NEAR(s["_top"].toDouble(), 2 / 2.54, 1e-6);
    // The file writes a literal "&" doubled, so it is never taken for a code.
    EXPECT_EQ(s["_header"].toString(), "Velmora && co");
    EXPECT_EQ(s["_footer"].toString(), "Page");
}

TEST_F(ExcelWorkbookTest, CopyPasteReplaceAndFunctions)
{
    excel.ASSIGN("A1", "alpha");
    excel.SELECT("A1");
    excel.SETBOLD(1);
    excel.ASSIGN("B1", QVariant::fromValue(office::CellNumber{"3"}));
    excel.SELECT("A1:B1");
    // A1:B1, with A1 bold, is copied to D4:E4, keeping the bold and the number.
    excel.COPY();
    excel.SELECT("D4");
    excel.PASTE();
    excel.SELECT("B1");
    // Cutting B1 and pasting at B9 moves the value and leaves B1 empty.
    excel.CUT();
    excel.SELECT("B9");
    excel.PASTE();
    // The replacement runs after the paste, so it changes the copy in D4 as well as A1.
    excel.REPLACE("alp", "ALP", 0, 0);
    // Tab-separated parts go into adjacent cells: the first into C9 and the next into D9, where
    // "7" becomes a number.
    excel.EXECFUNCTION("C9", "=B9*2\t7");
    EXPECT_FALSE(excel.failed()) << excel.lastError().toStdString();
    const QJsonObject s = saved()["Sheet1"].toObject();
    EXPECT_EQ(s["D4"]["value"].toString(), "ALPha");
    EXPECT_TRUE(s["D4"]["bold"].toBool());
    EXPECT_EQ(s["E4"]["value"].toDouble(), 3);
    // B1 may still be present as a styled cell, but it must have no value.
    EXPECT_FALSE(s.contains("B1") && !s["B1"]["value"].isNull());
    EXPECT_EQ(s["B9"]["value"].toDouble(), 3);
    EXPECT_EQ(s["C9"]["value"].toString(), "=B9*2");
    EXPECT_EQ(s["D9"]["value"].toDouble(), 7);
}

TEST_F(ExcelWorkbookTest, WhatHasNoCounterpartSaysSo)
{
    // Each call has no counterpart in the written file and must fail with a "not available: "
    // message rather than doing something else.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { excel.PRINTDOC(1); }, [&] { excel.GRAPH(88, 1, "G"); }, [&] { excel.RUNMACRO("\"M\""); },
             [&] { excel.SAVE(folder.file("x.xls"), 56, "", "", 0); }}) {
        excel.clearError();
        call();
        EXPECT_TRUE(excel.lastError().startsWith("not available: ")) << excel.lastError().toStdString();
    }
    // The refused save must not have left even an empty file behind.
    EXPECT_FALSE(QFile::exists(folder.file("x.xls")));
}

// The charts of a saved workbook as another reader finds them in the package.
QJsonObject chartsOf(const QString& path)
{
    QProcess p;
    // Charts are found the way a reader must find them: workbook relationships lead to each sheet,
    // the sheet's relationships to its drawing, and the drawing's to its charts. "typed" checks
    // that both the chart and drawing parts have content types. "axes" maps each axis id to its
    // title text, and "areaFill" takes the chart space's own solid fill. A missing drawing
    // relationship part makes the script fail.
    p.start("/usr/bin/python3", {"-c", R"py(
import json, posixpath, sys, zipfile, openpyxl
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
C = "{http://schemas.openxmlformats.org/drawingml/2006/chart}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
R = "{http://schemas.openxmlformats.org/package/2006/relationships}"
types = z.read("[Content_Types].xml").decode()
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "charts": {}}
for ws in wb.worksheets:
    out["charts"][ws.title] = []
wbrels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
book = ET.fromstring(z.read("xl/workbook.xml"))
for sheet in book.iter("{http://schemas.openxmlformats.org/spreadsheetml/2006/main}sheet"):
    rid = sheet.get("{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id")
    target = [r.get("Target") for r in wbrels if r.get("Id") == rid][0]
    entry = posixpath.normpath(posixpath.join("xl", target))
    rels = posixpath.join(posixpath.dirname(entry), "_rels", posixpath.basename(entry) + ".rels")
    if rels not in names:
        continue
    for r in ET.fromstring(z.read(rels)):
        if not r.get("Type").endswith("/drawing"):
            continue
        drawing = posixpath.normpath(posixpath.join(posixpath.dirname(entry), r.get("Target")))
        drels = posixpath.join(posixpath.dirname(drawing), "_rels", posixpath.basename(drawing) + ".rels")
        for cr in ET.fromstring(z.read(drels)):
            chart = posixpath.normpath(posixpath.join(posixpath.dirname(drawing), cr.get("Target")))
            x = ET.fromstring(z.read(chart))
            plots = [e for e in x.find(C + "chart").find(C + "plotArea") if e.tag.endswith("Chart")]
            title = x.find(C + "chart/" + C + "title")
            axes = {a.find(C + "axId").get("val"): "".join(t.text for t in a.iter(A + "t"))
                    for a in x.iter() if a.tag in (C + "catAx", C + "valAx")}
            labels = x.find(".//" + C + "dLbls/" + C + "showVal")
            out["charts"][sheet.get("name")].append({
                "typed": ("/" + chart) in types and ("/" + drawing) in types,
                "plots": [p.tag[len(C):] for p in plots],
                "series": [[s.find(C + "val/" + C + "numRef/" + C + "f").text for s in p.findall(C + "ser")] for p in plots],
                "names": [s.find(C + "tx/" + C + "strRef/" + C + "f").text for p in plots for s in p.findall(C + "ser") if s.find(C + "tx") is not None],
                "categories": [s.find(C + "cat/" + C + "strRef/" + C + "f").text for p in plots for s in p.findall(C + "ser") if s.find(C + "cat") is not None],
                "title": "".join(t.text for t in title.iter(A + "t")) if title is not None else None,
                "axes": axes,
                "minorGrid": [a.find(C + "axId").get("val") for a in x.iter() if a.find(C + "minorGridlines") is not None],
                "legend": x.find(C + "chart/" + C + "legend/" + C + "legendPos").get("val"),
                "table": x.find(".//" + C + "dTable/" + C + "showKeys") is not None,
                "labels": labels.get("val") if labels is not None else None,
                "areaFill": [c.get("val") for c in x.findall(C + "spPr/" + A + "solidFill/" + A + "srgbClr")]})
print(json.dumps(out))
)py", path});
    // A failed script leaves an empty object, so the size checks in the caller fail with a clear
    // count.
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST_F(ExcelWorkbookTest, ChartsAreWrittenIntoTheWorkbook)
{
    // The layout of A1:C3 is a header row with the series names and a first column with the
    // categories; the saved references below rely on that reading.
    excel.ASSIGN("B1", "Prihod");
    excel.ASSIGN("C1", QString::fromUtf8("Trošak"));
    excel.ASSIGN("A2", QString::fromUtf8("Siječanj"));
    excel.ASSIGN("A3", QString::fromUtf8("Veljača"));
    excel.ASSIGN("B2", "100");
    excel.ASSIGN("B3", "150");
    excel.ASSIGN("C2", "30");
    excel.ASSIGN("C3", "40");
    excel.SELECT("A1:C3");
    // The first chart goes on Sheet1, the sheet that holds the data.
    excel.GRAPH(51, 2, "Sheet1");
    excel.SETGRAPHTITLE("Financije");
    excel.SETXAXISTITLE("Mjesec");
    excel.SETYAXISTITLE("Iznos");
    excel.SHOWLINES(2, 1, 1);
    excel.GRAPHFRAME(3, 2, 1, 6, 0, 0);
    excel.DATASOURCE(1);
    excel.DATALABELS(2);
    excel.LOCATELEGEND(-4107);
    // Moving the second series to its own axis splits the plot in two, which is why two bar plots
    // are expected.
    excel.LOCATESERIE(2, 2);
    // Two value columns in the selection give two series.
    EXPECT_EQ(excel.GETSERIESCOUNT(), 2);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    // A cell selected again is a cell, not the chart's frame.
    excel.SELECT("D5");
    excel.SETBOLD(1);
    // A second chart, a line through one row, on a sheet of its own.
    excel.SELECTSHEET(1);
    excel.SELECT("B2:C2");
    // The second chart asks for a sheet named Graf, which is created and saved before Sheet1.
    excel.GRAPH(4, 1, "Graf");
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    EXPECT_EQ(excel.GETSERIESCOUNT(), 1);

    const QString path = folder.file("charts.xlsx");
    excel.SAVE(path);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    const QJsonObject o = chartsOf(path);
    // The sheet order in the file shows where the new chart sheet was placed.
    EXPECT_EQ(o["sheets"].toArray(), QJsonArray({"Graf", "Sheet1"}));
    const QJsonArray first = o["charts"]["Sheet1"].toArray();
    ASSERT_EQ(first.size(), 1);
    const QJsonObject c = first[0].toObject();
    EXPECT_TRUE(c["typed"].toBool());
    EXPECT_EQ(c["plots"].toArray(), QJsonArray({"barChart", "barChart"})) << "the second series on its own axis";
    // Series references are absolute and quote the sheet name, even though the name needs no
    // quotes.
    EXPECT_EQ(c["series"].toArray(), QJsonArray({QJsonArray{"'Sheet1'!$B$2:$B$3"}, QJsonArray{"'Sheet1'!$C$2:$C$3"}}));
    EXPECT_EQ(c["names"].toArray(), QJsonArray({"'Sheet1'!$B$1", "'Sheet1'!$C$1"}));
    EXPECT_EQ(c["categories"].toArray()[0].toString(), "'Sheet1'!$A$2:$A$3");
    EXPECT_EQ(c["title"].toString(), "Financije");
    EXPECT_EQ(c["axes"]["1"].toString(), "Mjesec");
    EXPECT_EQ(c["axes"]["2"].toString(), "Iznos");
    EXPECT_EQ(c["minorGrid"].toArray(), QJsonArray({"2"}));
    EXPECT_EQ(c["legend"].toString(), "b");
    EXPECT_TRUE(c["table"].toBool());
    EXPECT_EQ(c["labels"].toString(), "1");
    EXPECT_EQ(c["areaFill"].toArray(), QJsonArray({"FFFF00"}));
    const QJsonArray second = o["charts"]["Graf"].toArray();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0]["plots"].toArray(), QJsonArray({"lineChart"}));
    EXPECT_EQ(second[0]["series"].toArray(), QJsonArray({QJsonArray{"'Sheet1'!$B$2:$C$2"}}));
    // saved() writes a second file after the SAVE above, so the cell formatting made between the
    // charts is checked too.
    EXPECT_TRUE(saved()["Sheet1"].toObject()["D5"].toObject()["bold"].toBool());
}

TEST(ExcelWorkbookFormats, TableFormatsMarkHeadingTotalsAndNumbers)
{
    // One row per table format: what it does to the totals row, to a body number, and which fills
    // the heading and the second body row get.
    struct Case {
        int format;
        bool totalsBold;
        const char* numberFormat; // of a body number
        int headingFill;          // indexed colour, -1 for none
        int stripeFill;           // of the second body row
    };
    // Formats 1 and 4 make the totals row bold, and 4 also gives body numbers two decimals with
    // grouping. Formats 7 and 10 fill the heading and stripe the body instead.
    const std::vector<Case> cases = {
        {1, true, "General", -1, -1},
        {4, true, "#,##0.00", -1, -1},
        {7, false, "General", 60, 47},
        {10, false, "General", 63, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // A fresh folder and workbook per case, so one format cannot leave styles behind for the
        // next.
        testsupport::TempFolder folder;
        MSEXCELCLASS excel;
        excel.INIT(nullptr, 50, 1, 1, 0);
        excel.OPENFILE("");
        excel.ASSIGN("A1", "Naziv");
        excel.ASSIGN("B1", "Iznos");
        for (int row = 2; row <= 4; ++row) {
            excel.ASSIGN(QString("A%1").arg(row), row == 4 ? "Ukupno" : "Stavka");
            // Rows 2 to 4 get 2000.5, 3000.5 and 4000.5 as plain text, which becomes a number by
            // the plain-number rule. Row 4 is labelled as the totals row.
            excel.ASSIGN(QString("B%1").arg(row), QString::number(row * 1000 + 0.5));
        }
        excel.AUTOFORMAT("A1:B4", uint8_t(c.format));
        ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
        const QString path = folder.file("f.xlsx");
        excel.SAVE(path);
        const QJsonObject s = readBack(path)["Sheet1"].toObject();
        auto cell = [&](const char* ref) { return s[ref].toObject(); };
        EXPECT_TRUE(cell("A1")["bold"].toBool());
        EXPECT_FALSE(cell("A2")["bold"].toBool());
        EXPECT_EQ(cell("A4")["bold"].toBool(), c.totalsBold);
        EXPECT_EQ(cell("B2")["format"].toString(), c.numberFormat);
        auto fill = [&](const char* ref) { return cell(ref)["fill"].isNull() ? -1 : cell(ref)["fill"].toInt(); };
        EXPECT_EQ(fill("B1"), c.headingFill);
        EXPECT_EQ(fill("A3"), c.stripeFill);
        EXPECT_GT(s["_widths"].toObject()["A"].toDouble(), 0) << "the columns are fitted";
    }
    MSEXCELCLASS excel;
    excel.INIT(nullptr, 50, 1, 1, 0);
    excel.OPENFILE("");
    // 200 names no table format and must be refused.
    excel.AUTOFORMAT("A1:B4", 200);
    EXPECT_TRUE(excel.failed());
}

TEST(ExcelWorkbookFromElsewhere, AWorkbookAnotherProgramWroteIsFilledAndKeepsItsStyles)
{
    testsupport::TempFolder folder;
    const QString source = folder.file("made elsewhere.xlsx");
    // openpyxl writes the source, so the class has to read a package laid out by another program.
    const char* script = R"(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Prva"
ws["A1"] = "naslov"
ws["A1"].font = Font(bold=True, size=16)
ws["B2"] = "=1+1"
wb.create_sheet("Druga")["C3"] = 7
wb.save(sys.argv[1])
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, source});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    MSEXCELCLASS excel;
    excel.INIT(nullptr, 50, 1, 1, 0);
    excel.OPENFILE(source);
    EXPECT_EQ(excel.GETSHEETCOUNT(), 2);
    EXPECT_EQ(excel.READ("A1"), "naslov");
    // Only the value of A1 is replaced; the checks show that its bold 16-point font survives the
    // assignment.
    excel.ASSIGN("A1", "novi naslov");
    excel.SELECTSHEETBYNAME("Druga");
    excel.ASSIGN("D4", QVariant::fromValue(office::CellNumber{"8"}));
    const QString path = folder.file("filled.xlsx");
    excel.SAVE(path);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    const QJsonObject o = readBack(path);
    EXPECT_EQ(o["Prva"]["A1"]["value"].toString(), "novi naslov");
    EXPECT_TRUE(o["Prva"]["A1"]["bold"].toBool());
    EXPECT_EQ(o["Prva"]["A1"]["size"].toDouble(), 16);
    EXPECT_EQ(o["Prva"]["B2"]["value"].toString(), "=1+1");
    EXPECT_EQ(o["Druga"]["C3"]["value"].toDouble(), 7);
    EXPECT_EQ(o["Druga"]["D4"]["value"].toDouble(), 8);
    // The saved package must contain no xl/calcChain.xml entry.
    EXPECT_FALSE(o["calcChain"].toBool());
}

TEST(ExcelWorkbookFromElsewhere, FormulasFindTheirCellsInRowsWrittenOutOfOrder)
{
    // Rows out of order, a row without its number and a place written twice, as other
    // programs may leave them.
    testsupport::TempFolder folder;
    const QString source = folder.file("unordered.xlsx");
    // The sheet part is written by hand: rows 5, 2, a row without a number, then 3, with the cells
    // of row 5 out of column order and A3 written twice. styles.xml holds one font, fill, border
    // and format.
    const char* script = R"(
import sys, zipfile
sheet = ('<?xml version="1.0" encoding="UTF-8"?>'
  '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
  '<row r="5"><c r="A5"><v>5</v></c><c r="C5"><v>50</v></c><c r="B5"><v>500</v></c></row>'
  '<row r="2"><c r="A2"><v>2</v></c></row>'
  '<row><c r="A7"><v>7</v></c></row>'
  '<row r="3"><c r="A3"><v>3</v></c><c r="A3"><v>30</v></c></row>'
  '</sheetData></worksheet>')
parts = {
  '[Content_Types].xml': '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>',
  '_rels/.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
  'xl/workbook.xml': '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Prva" sheetId="1" r:id="rId1"/></sheets></workbook>',
  'xl/_rels/workbook.xml.rels': '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
  'xl/styles.xml': '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="1"><xf xfId="0"/></cellXfs></styleSheet>',
  'xl/worksheets/sheet1.xml': sheet,
}
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name, text in parts.items():
        z.writestr(name, text)
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, source});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    MSEXCELCLASS excel;
    excel.INIT(nullptr, 50, 1, 1, 0);
    excel.OPENFILE(source);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    struct Case {
        const char* ref;
        const char* formula;
        double result;
    };
    // The duplicate A3 resolves to its later value, 30, so the sum is 2+30+5+7=44. The unnumbered
    // row is found through its cell's own reference, A7. Empty cells count as 0, and E7 uses the
    // results of E1 and E5: 7+14=21.
    const Case cases[] = {
        {"E1", "=A2+A5", 7},
        {"E2", "=SUM(A1:A9)", 2 + 30 + 5 + 7},
        {"E3", "=A3", 30},
        {"E4", "=B5+C5", 550},
        {"E5", "=A7*2", 14},
        {"E6", "=A4+A6+D5", 0},
        {"E7", "=E1+E5", 21},
    };
    for (const Case& c : cases)
        excel.ASSIGNFORMULA(c.ref, c.formula);
    const QString path = folder.file("worked out.xlsx");
    excel.SAVE(path);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    const QJsonObject stored = storedResults(path);
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(stored[c.ref].toDouble(), c.result) << c.formula;
}

// A workbook that does not fit on the disk is not written, and the reason given is the full
// disk.
TEST(ExcelWorkbookFullDisk, AWorkbookThatDoesNotFitSaysTheDiskIsFull)
{
    // The small disk must be ready before anything is written to it; the test cannot go on without
    // it.
    testsupport::SmallDisk disk(512);
    ASSERT_TRUE(disk.ok());
    MSEXCELCLASS excel;
    excel.INIT(nullptr, 50, 1, 1, 0);
    excel.OPENFILE("");
    // Text that packs badly, so the file is larger than the room left.
    const QString letters = QStringLiteral("abcčćdđefghijklmnoprsštuvzžABCČĆDĐEFGHIJKLMNOPRSŠTUVZŽ");
    // A fixed seed makes the text, and so the size of the file, the same on every run.
    QRandomGenerator random(62);
    for (int row = 1; row <= 400; ++row) {
        QString text;
        for (int i = 0; i < 200; ++i)
            text += letters.at(int(random.bounded(letters.size())));
        excel.ASSIGN(QStringLiteral("A%1").arg(row), text);
    }
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    // A little room left, and none at all: either way the message names the file and the full
    // disk, in the program's language.
    for (const qint64 leave : {8192, 0}) {
        SCOPED_TRACE(leave);
        // Fills the disk until only the given amount of room is left; release() below frees it
        // again for the next round.
        ASSERT_TRUE(disk.fill(leave));
        excel.clearError();
        excel.SAVE(disk.file("Stanje.xlsx"));
        EXPECT_TRUE(excel.failed());
        // The whole message is compared, including the file name without its folder.
        EXPECT_EQ(excel.lastError(), QStringLiteral("Datoteka Stanje.xlsx nije spremljena: Na disku nema dovoljno mjesta."));
        // Apart from the filler, the disk must be empty: no partial file and no temporary file is
        // left.
        QStringList left = QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(".filler");
        EXPECT_EQ(left, QStringList());
        disk.release();
    }
}

// A workbook another program wrote, with parts Velmora does not edit (a comment, document
// properties, a defined name, a second sheet). False when it could not be made.
bool madeElsewhere(const QString& path)
{
    // openpyxl writes a comment, document properties, a defined name and a second sheet, which
    // gives the package entries that a save must carry over unchanged.
    const char* script = R"(
import sys, openpyxl
from openpyxl.comments import Comment
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Prva"
ws["A1"] = "naslov"
ws["A1"].comment = Comment("napomena", "autor")
ws["B2"] = 12.5
wb.create_sheet("Druga")["C3"] = 7
wb.properties.creator = "drugi program"
wb.defined_names.append(DefinedName("Iznos", attr_text="Prva!$B$2"))
wb.save(sys.argv[1])
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Both the exit code and the file's presence are required.
    return p.exitCode() == 0 && QFile::exists(path);
}

// A workbook opened from its file is closed with its changes written back when told to, and
// without them when told not to; everything it did not change is kept.
TEST(ExcelWorkbookFromElsewhere, ClosingSavesTheChangesToTheWorkbooksOwnFileOnlyWhenTold)
{
    testsupport::TempFolder folder;
    const QString kept = folder.file("kept.xlsx"), saved = folder.file("saved.xlsx");
    ASSERT_TRUE(madeElsewhere(kept));
    // Two identical copies: one for closing without changes and one for closing with them.
    ASSERT_TRUE(QFile::copy(kept, saved));
    const QByteArray original = fileBytes(kept);
    const QJsonObject before = entryDigests(saved);

    MSEXCELCLASS excel;
    excel.INIT(nullptr, 50, 1, 1, 0);
    excel.OPENFILE(kept);
    excel.ASSIGN("A10", "bez spremanja");
    // 0 closes without writing the changes, so the file must be unchanged to the byte.
    excel.CLOSE(0);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    EXPECT_EQ(fileBytes(kept), original) << "closed without its changes";

    excel.OPENFILE(saved);
    excel.ASSIGN("A10", "spremljeno");
    // 1 writes the changes back into the file the workbook was opened from, and then closes it;
    // the count of open workbooks drops to 0.
    excel.CLOSE(1);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    EXPECT_EQ(excel.GETPROPERTY("Workbooks.Count"), "0");
    const QJsonObject o = readBack(saved);
    EXPECT_EQ(o["Prva"]["A10"]["value"].toString(), "spremljeno");
    EXPECT_EQ(o["Prva"]["A1"]["value"].toString(), "naslov");
    EXPECT_DOUBLE_EQ(o["Prva"]["B2"]["value"].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(o["Druga"]["C3"]["value"].toDouble(), 7);
    // Every entry is still there; those the workbook's own bookkeeping does not rewrite are
    // byte for byte the same.
    const QJsonObject after = entryDigests(saved);
    EXPECT_EQ(after.keys(), before.keys());
    for (const QString& name : before.keys()) {
        // Only these entries may be rewritten on a save. Every other entry, such as the comment
        // and the document properties, must keep its exact bytes.
        const bool rewritten = name == "[Content_Types].xml" || name == "xl/workbook.xml" || name == "xl/_rels/workbook.xml.rels"
                               || name == "xl/styles.xml" || name.startsWith("xl/worksheets/sheet");
        if (!rewritten) {
            EXPECT_EQ(after[name], before[name]) << name.toStdString();
        }
    }
    // When LibreOffice is present, it must also show the new value, which proves the rewritten
    // parts stay readable outside openpyxl.
    const QString csv = libreOfficeCsv(saved, folder);
    if (!csv.isNull()) {
        EXPECT_TRUE(csv.contains("spremljeno")) << csv.toStdString();
    }

    // Reopened, unchanged and closed with its changes: nothing to write, nothing written.
    const QByteArray written = fileBytes(saved);
    excel.OPENFILE(saved);
    // Reading a cell changes nothing, so closing with changes must leave the file exactly as it
    // was.
    excel.READ("A10");
    excel.CLOSE(1);
    EXPECT_FALSE(excel.failed()) << excel.lastError().toStdString();
    EXPECT_EQ(fileBytes(saved), written);
}

// Closing with its changes onto its own file on a full disk: the file stays as it was, the
// close fails with the full disk named, and the workbook stays open with its changes.
TEST(ExcelWorkbookFullDisk, AWorkbookSavedBackOnAFullDiskKeepsItsFile)
{
    testsupport::SmallDisk disk(512);
    ASSERT_TRUE(disk.ok());
    const QString path = disk.file("Stanje.xlsx");
    // The source is made on the small disk itself, so the file being replaced and the room to
    // replace it are on the same disk.
    ASSERT_TRUE(madeElsewhere(path));
    const QByteArray original = fileBytes(path);
    MSEXCELCLASS excel;
    excel.INIT(nullptr, 50, 1, 1, 0);
    excel.OPENFILE(path);
    const QString letters = QStringLiteral("abcčćdđefghijklmnoprsštuvzžABCČĆDĐEFGHIJKLMNOPRSŠTUVZŽ");
    QRandomGenerator random(63);
    for (int row = 1; row <= 400; ++row) {
        QString text;
        for (int i = 0; i < 200; ++i)
            text += letters.at(int(random.bounded(letters.size())));
        excel.ASSIGN(QStringLiteral("A%1").arg(row), text);
    }
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    // 8192 is left free, less than the new content needs.
    ASSERT_TRUE(disk.fill(8192));
    excel.CLOSE(1);
    // The failed close keeps the file byte for byte, keeps the workbook open, and leaves no
    // temporary file next to it.
    EXPECT_TRUE(excel.failed());
    EXPECT_TRUE(excel.lastError().contains("Na disku nema dovoljno mjesta.")) << excel.lastError().toStdString();
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(excel.GETPROPERTY("Workbooks.Count"), "1");
    QStringList left = QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll(".filler");
    EXPECT_EQ(left, QStringList{"Stanje.xlsx"});
}

// A save over an existing file replaces it when alerts are off; with them on the user is
// asked, and a "No" leaves the file and says so. The workbook's own save writes its own file,
// and a new workbook, which has none, is not closed with changes it cannot save.
TEST(ExcelWorkbookFromElsewhere, ASaveOverAnExistingFileReplacesItOnlyWhenAllowed)
{
    testsupport::TempFolder folder;
    const QString path = folder.file("postoji.xlsx");
    ASSERT_TRUE(madeElsewhere(path));
    const QByteArray original = fileBytes(path);
    // Clears the recorded dialogs and queued answers of the test presenter before the workbook
    // starts.
    testsupport::presenter().clear();

    MSEXCELCLASS excel;
    excel.INIT(nullptr, 50, 1, 1, 0);
    excel.OPENFILE("");
    excel.ASSIGN("A1", "prva");
    // A new workbook has no file, so closing it with its changes fails, and so does the workbook's
    // own save command.
    excel.CLOSE(1);
    EXPECT_TRUE(excel.failed()) << "a new workbook has no file to save its changes to";
    EXPECT_EQ(excel.GETPROPERTY("Workbooks.Count"), "1") << "and stays open";
    excel.clearError();
    excel.SENDCOMMAND("ActiveWorkbook.Save");
    EXPECT_TRUE(excel.failed());
    excel.clearError();

    // Alerts on: asked, and "No" keeps the file.
    testsupport::presenter().queueButton(vrt::BUTTON_NO);
    excel.SAVE(path);
    EXPECT_TRUE(excel.failed());
    EXPECT_TRUE(excel.lastError().contains(QString::fromUtf8("nije zamijenjena"))) << excel.lastError().toStdString();
    EXPECT_EQ(fileBytes(path), original);
    auto asked = testsupport::presenter().calls("message");
    // Exactly one question is asked. It names the absolute path and offers Yes and No.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.contains(QFileInfo(path).absoluteFilePath())) << asked[0].text.toStdString();
    EXPECT_EQ(asked[0].buttons, vrt::BUTTON_YES | vrt::BUTTON_NO);
    excel.clearError();

    // "Yes" replaces it.
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    // After the "Yes", the saved file holds the new value.
    excel.SAVE(path);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    EXPECT_EQ(cellValue(path, "A1"), "prva");

    // Alerts off: replaced without a question, also by the workbook's own save.
    testsupport::presenter().clear();
    // With alerts off, saving over the file asks nothing, and neither does the workbook's own
    // save, which now writes to postoji.xlsx.
    excel.SETDISPLAYALERTS(0);
    excel.ASSIGN("A1", "druga");
    excel.SAVE(path);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    EXPECT_EQ(cellValue(path, "A1"), "druga");
    excel.ASSIGN("A1", QString::fromUtf8("treća"));
    excel.SENDCOMMAND("ActiveWorkbook.Save");
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    EXPECT_EQ(cellValue(path, "A1"), QString::fromUtf8("treća"));
    EXPECT_TRUE(testsupport::presenter().calls("message").empty());
    // Only the target file remains in the folder.
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{"postoji.xlsx"}) << "no temporary file is left";
    // What the user is asked and told reads in English too.
    testsupport::expectEnglishRows({QString::fromUtf8("Datoteka %1 već postoji. Želite li je zamijeniti?"),
                                    QString::fromUtf8("Datoteka %1 već postoji i nije zamijenjena."),
                                    QString::fromUtf8("Tekst za ćeliju %1 ima %2 znakova, a ćelija prima najviše %3.")});
}

// A format given to whole columns or rows reaches the cells written there afterwards too,
// as spreadsheet programs show them.
TEST_F(ExcelWorkbookTest, WholeColumnAndRowFormatsReachCellsWrittenLater)
{
    // A2 holds a number before the column gets its format; the saved check shows that the format
    // reaches it too.
    excel.ASSIGN("A2", QVariant::fromValue(office::CellNumber{"1.5"}));
    excel.SETNUMBERFORMAT("A:A", "0.00");
    // The whole of column B is made bold and the whole of row 4 italic, before any cell in them
    // has a value.
    excel.SELECTCOLUMN("B");
    excel.SETBOLD(1);
    excel.SELECTROW(4);
    excel.SETITALIC(1);
    // A width set afterwards keeps the column's format.
    excel.SETCOLUMNWIDTH("A", 20);
    excel.ASSIGN("A9", QVariant::fromValue(office::CellNumber{"3.14159"}));
    excel.ASSIGN("B7", "kasnije");
    excel.ASSIGN("D4", "red");
    excel.ASSIGN("C9", "bez formata");
    // Where the row crosses the formatted columns, the cells keep the columns' formats and take
    // the row's.
    excel.ASSIGN("A4", QVariant::fromValue(office::CellNumber{"2.5"}));
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    // The format is read through the property path, even for an empty cell.
    EXPECT_EQ(excel.GETPROPERTY("Range(\"A100\").NumberFormat"), "0.00") << "an empty cell shows its column's format";
    EXPECT_EQ(excel.GETPROPERTY("Range(\"A4\").NumberFormat"), "0.00");

    const QString path = folder.file("stupci.xlsx");
    excel.SAVE(path);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    const QJsonObject s = readBack(path)["Sheet1"].toObject();
    EXPECT_EQ(s["A2"]["format"].toString(), "0.00");
    EXPECT_EQ(s["A9"]["format"].toString(), "0.00");
    EXPECT_TRUE(s["B7"]["bold"].toBool());
    EXPECT_TRUE(s["D4"]["italic"].toBool());
    EXPECT_EQ(s["A4"]["format"].toString(), "0.00");
    EXPECT_TRUE(s["A4"]["italic"].toBool());
    // B4 was never assigned, yet it is saved with both the column's bold and the row's italic.
    EXPECT_TRUE(s["B4"]["bold"].toBool());
    EXPECT_TRUE(s["B4"]["italic"].toBool());
    EXPECT_FALSE(s["C9"]["bold"].toBool());
    // C9 lies in neither the formatted columns nor row 4, so it keeps the General format and
    // regular weight.
    EXPECT_EQ(s["C9"]["format"].toString(), "General");
    EXPECT_DOUBLE_EQ(s["_widths"].toObject()["A"].toDouble(), 20);
    const QString csv = libreOfficeCsv(path, folder);
    if (!csv.isNull()) {
        const QStringList lines = csv.split('\n');
        ASSERT_GE(lines.size(), 9) << csv.toStdString();
        // Line index 8 is row 9. The CSV shows values with their format applied, so 3.14159 shows
        // as 3.14, and 1.5 and 2.5 show with two decimals.
        EXPECT_TRUE(lines[8].startsWith("3.14,")) << csv.toStdString();
        EXPECT_TRUE(lines[1].startsWith("1.50,")) << csv.toStdString();
        EXPECT_TRUE(lines[3].startsWith("2.50,")) << csv.toStdString();
    }
}

// A cell holds at most 32,767 characters: a longer text is refused and said to be, and the
// cell keeps what it had.
TEST_F(ExcelWorkbookTest, ATextLongerThanACellHoldsIsRefused)
{
    // 32,767 characters, exactly the limit, are accepted.
    excel.ASSIGN("A1", QString(32767, 'x'));
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    excel.ASSIGN("A2", "prije");
    // One character over the limit: refused, the message names the cell, the length and the limit,
    // and A2 keeps its old text.
    excel.ASSIGN("A2", QString(32768, 'y'));
    EXPECT_TRUE(excel.failed());
    EXPECT_TRUE(excel.lastError().contains("A2") && excel.lastError().contains("32768") && excel.lastError().contains("32767"))
        << excel.lastError().toStdString();
    EXPECT_EQ(excel.READ("A2"), "prije");
    excel.clearError();
    // A replacement that would overfill a cell is refused the same way.
    excel.ASSIGN("A3", QString(20000, 'z'));
    // Doubling every z would give A3 40,000 characters, so the replacement is refused and A3 keeps
    // its 20,000.
    excel.REPLACE("z", "zz", 0, 0);
    EXPECT_TRUE(excel.failed());
    EXPECT_TRUE(excel.lastError().contains("A3")) << excel.lastError().toStdString();
    excel.clearError();
    const QJsonObject s = saved()["Sheet1"].toObject();
    EXPECT_EQ(s["A1"]["value"].toString().size(), 32767);
    EXPECT_EQ(s["A2"]["value"].toString(), "prije");
    EXPECT_EQ(s["A3"]["value"].toString(), QString(20000, 'z'));
}

// A package whose workbook part is broken is refused under the name it was opened as: a
// workbook opened is "the workbook", one a new workbook starts from is "the template".
TEST(ExcelWorkbookFromElsewhere, ARefusedFileIsNamedAsItWasOpened)
{
    testsupport::TempFolder folder;
    const QString source = folder.file("slomljena.xlsx");
    // The workbook part has unclosed elements and the content types list nothing, so the package
    // cannot be read as a workbook.
    const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr('xl/workbook.xml', '<workbook><sheets>')
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships/>')
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, source});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The same broken file is opened as a workbook and used as the template of a new one; each way
    // must name the file in its own words.
    const std::pair<std::function<void(MSEXCELCLASS&)>, const char*> cases[] = {
        {[&](MSEXCELCLASS& e) { e.OPENFILE(source); }, "the workbook is refused: "},
        {[&](MSEXCELCLASS& e) { e.CREATEFILE(source); }, "the template is refused: "},
    };
    // Each case gets a workbook of its own, so the first refusal cannot affect the second.
    for (const auto& [open, named] : cases) {
        MSEXCELCLASS excel;
        excel.INIT(nullptr, 50, 1, 1, 0);
        open(excel);
        EXPECT_TRUE(excel.failed()) << named;
        EXPECT_TRUE(excel.lastError().contains(QLatin1String(named))) << excel.lastError().toStdString();
        EXPECT_TRUE(excel.lastError().contains(source)) << excel.lastError().toStdString();
    }
}
