/*
 * Checks the finance and document exports to spreadsheet workbooks from the outside. Each test
 * produces a workbook, either through the window's dispatcher or by calling the export functions
 * with an `ExportDeps`. The workbook is then read back by a separate python3/openpyxl process,
 * which reports cell values, cell types, number formats and stale formula results.
 * `FinanceExportTest` writes a `Standard.ini` whose texts begin with formula-like characters, and
 * collects every workbook handed over for opening through `RecordingSide`. `DocumentExportTest`
 * adds builders that insert contacts, invoices and their items through the table records. The
 * refusal paths (missing, broken or oversized templates, bad documents) must show one message and
 * leave nothing behind.
 */
#include "services/MsExcelClass.h"
#include "procedures/finance/FinanceCharts.h"
#include "procedures/finance/FinanceExports.h"
#include "runtime/DateTime.h"
#include "tests/procedures/FinanceFixture.h"
#include "tests/support/FileModes.h"
#include "tests/support/ShippedTranslations.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QHeaderView>
#include <QProcess>
#include <QTableWidget>

namespace {

// Reads cells back with an independent reader (openpyxl): per cell its value, type and format.
QJsonObject readBack(const QString& path, const QStringList& cells)
{
    // The script prints one JSON object. It has the sheet title, whether the package holds a
    // calculation chain part, and per requested reference the value (dates as ISO text),
    // openpyxl's data type letter, the number format and the date flag.
    const char* script = R"(
import json, sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
out = {"_calcChain": "xl/calcChain.xml" in zipfile.ZipFile(sys.argv[1]).namelist(), "_sheet": ws.title}
for ref in sys.argv[2:]:
    c = ws[ref]
    v = c.value
    out[ref] = {"value": v.isoformat() if hasattr(v, "isoformat") else v, "type": c.data_type,
                "format": c.number_format, "date": c.is_date}
print(json.dumps(out))
)";
    QProcess p;
    // The script goes in with `-c`; the workbook path and then the cell references become
    // `sys.argv[1]` and `sys.argv[2:]`. A failed run leaves empty output, so `fromJson` yields an
    // empty object and every later lookup misses.
    p.start("/usr/bin/python3", QStringList{"-c", script, path} + cells);
    EXPECT_TRUE(p.waitForFinished(30000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Every formula cell of a workbook whose stored result is not what its formula gives from the
// stored values of the cells it names (a spreadsheet program that does not recalculate shows
// the stored result). The formulas' stored results come back under "results".
QJsonObject staleFormulaResults(const QString& path)
{
    // Each workbook is opened twice, once for the formulas and once with `data_only` for the
    // cached results. Every cell reference in a formula is replaced by its cached value (an empty
    // cell counts as 0) and `^` becomes `**`. The result is evaluated only if it is plain
    // arithmetic; anything else is reported as not checkable. A cached result that is not a
    // number, or that differs from the evaluated one by more than 1e-9 relative, is reported.
    const char* script = R"py(
import json, re, sys, openpyxl
f = openpyxl.load_workbook(sys.argv[1])
v = openpyxl.load_workbook(sys.argv[1], data_only=True)
bad, results = [], {}
for ws in f.worksheets:
    wv = v[ws.title]
    for row in ws.iter_rows():
        for c in row:
            if c.data_type != "f":
                continue
            cached = wv[c.coordinate].value
            results[ws.title + "!" + c.coordinate] = cached
            if cached is None:
                continue
            expr = str(c.value)[1:]
            def cell(m):
                x = wv[m.group(0).replace("$", "")].value
                return "(" + repr(0 if x is None else x) + ")"
            py = re.sub(r"\$?[A-Z]{1,3}\$?[0-9]+", cell, expr).replace("^", "**")
            try:
                if not re.fullmatch(r"[0-9eE.+\-*/() ]*", py):
                    raise ValueError(py)
                want = eval(py)
            except Exception:
                bad.append("%s!%s: =%s stored %r, cannot be checked" % (ws.title, c.coordinate, expr, cached))
                continue
            if not isinstance(cached, (int, float)) or abs(want - cached) > 1e-9 * max(1, abs(want)):
                bad.append("%s!%s: =%s gives %r, stored %r" % (ws.title, c.coordinate, expr, want, cached))
print(json.dumps({"bad": bad, "results": results}))
)py";
    QProcess p;
    // Unlike `readBack`, a failed run here is only reported, and the caller gets an empty object.
    p.start("/usr/bin/python3", {"-c", script, path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The stale-formula reports alone, as texts; an empty list means every cached formula result
// agrees with its cells.
QStringList staleOf(const QString& path)
{
    QStringList out;
    for (const QJsonValue& v : staleFormulaResults(path)["bad"].toArray())
        out << v.toString();
    return out;
}

// The first sheet's cells as the reader sees them, drawn as a grid (the picture of an export).
void drawSheet(const QString& path, const QString& picture)
{
    // Turns the first 40 rows and 6 columns into texts. Dates become `dd.mm.yyyy`, numbers get
    // comma thousands and two decimals, and empty cells become "".
    const char* script = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([[("" if c.value is None else (c.value.strftime("%d.%m.%Y") if hasattr(c.value, "strftime") else
                   (format(c.value, ",.2f") if isinstance(c.value, float) or isinstance(c.value, int) else str(c.value))))
                   for c in row] for row in ws.iter_rows(min_row=1, max_row=40, min_col=1, max_col=6)]))
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // The grid is fixed at 6 columns to match the script; column F, where the amounts stand, is
    // right-aligned. The widget is sized to fit all 40 rows of 20 pixels plus the header, so the
    // grab shows the whole picture.
    QTableWidget grid(rows.size(), 6);
    grid.setHorizontalHeaderLabels({"A", "B", "C", "D", "E", "F"});
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(rows[r].toArray()[c].toString());
            if (c == 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid.setItem(r, c, item);
        }
    grid.setColumnWidth(0, 300);
    for (int c = 1; c < 5; ++c)
        grid.setColumnWidth(c, 80);
    grid.setColumnWidth(5, 140);
    grid.verticalHeader()->setDefaultSectionSize(20);
    grid.resize(820, 40 * 20 + 30);
    grid.grab().save(picture);
}

} // namespace

TEST(SpreadsheetAutomation, PathsQuoteTheirTextsAndParseBack)
{
    // Quoting doubles each inner quote and wraps the whole in quotes, so `a"b` becomes `"a""b"`.
    EXPECT_EQ(office::quoted("a\"b"), "\"a\"\"b\"");
    bool ok = false;
    // The path splits at dots outside quotes into members with their arguments. Inside a quoted
    // argument the doubled quote becomes one quote, and the dot and parenthesis there stay part of
    // the text.
    auto m = office::parsePath("Workbooks.Open(\"/x/a \"\"q\"\").xlsx\")", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].name, "Open");
    EXPECT_EQ(m[1].args, QStringList{"/x/a \"q\").xlsx"});
    m = office::parsePath("Cells(3,2).Select", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(m[0].args, (QStringList{"3", "2"}));
    // The three inputs are an unclosed quote, an unclosed parenthesis, and text after a closing
    // parenthesis; each must clear `ok`.
    for (const char* bad : {"Range(\"A1\".Select", "Range(\"A1)", "A(1)B"}) {
        office::parsePath(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }

    MSEXCELCLASS excel;
    excel.INIT(nullptr, 50, 1, 1, 0);
    ASSERT_FALSE(excel.failed()) << excel.lastError().toStdString();
    // The version property answers a fixed "16.0".
    EXPECT_EQ(excel.GETPROPERTY("Application.Version"), "16.0");
    // Saving before a workbook is open saves nothing and says why.
    testsupport::TempFolder folder;
    // Saving before any workbook is open sets the error state and writes no file. Each later check
    // calls `clearError` first, so a leftover error cannot mask the next one.
    excel.SAVE(folder.file("x.xlsx"));
    EXPECT_TRUE(excel.failed());
    EXPECT_EQ(excel.lastError(), "no active workbook");
    EXPECT_FALSE(QFile::exists(folder.file("x.xlsx")));
    excel.clearError();
    // An unknown member anywhere in the path is refused by name rather than ignored.
    excel.GETPROPERTY("Application.Frobnicate(1)");
    EXPECT_TRUE(excel.lastError().startsWith("unsupported automation path")) << excel.lastError().toStdString();
    excel.clearError();
    excel.OPENFILE(folder.file("missing.xlsx"));
    EXPECT_TRUE(excel.failed());
}

TEST(FinanceExportNames, ArePrefixedDatedAndNeverReused)
{
    testsupport::TempFolder folder;
    const QDateTime at(QDate(2026, 12, 11), QTime(10, 0, 0, 120));
    // The expected date part is the locale's short date with each run of non-digits turned into
    // one '-'.
    const QString date = QLocale().toString(at.date(), QLocale::ShortFormat).split(QRegularExpression("[^0-9]+"), Qt::SkipEmptyParts).join('-');
    // The expected counter is the day number plus the time of day in hundredths of a second:
    // 10:00:00.120 gives 3,600,000 + 12.
    const long long n = vrt::dayFromDate(at.date()) + 3600000 + 12;
    // The path falls under an `Excel` subfolder of the given folder, with the prefix, the date
    // part and the counter in the name.
    const QString first = finance::exportPath(folder.path(), "State_", at);
    EXPECT_EQ(QFileInfo(first).fileName(), QString("State_%1-%2.xlsx").arg(date).arg(n));
    EXPECT_EQ(QFileInfo(first).dir().dirName(), "Excel");
    // The same instant twice: the second name is another.
    QDir().mkpath(QFileInfo(first).absolutePath());
    // Creating a file under the first name makes the next call for the same instant step the
    // counter by one (`n + 1`) rather than reuse the name.
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(QFileInfo(finance::exportPath(folder.path(), "State_", at)).fileName(), QString("State_%1-%2.xlsx").arg(date).arg(n + 1));
    // A different instant gives a different name, even 10 ms later.
    EXPECT_NE(finance::exportPath(folder.path(), "State_", at.addMSecs(10)), first);
}

// Finance window fixture with a licence file of awkward texts and a recording export side for the
// tests that call the exports directly.
class FinanceExportTest : public FinanceTest {
protected:
    void SetUp() override
    {
        FinanceTest::SetUp();
        // When the base setup skipped or failed, the window and folder are not ready, so nothing
        // more is prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The presenter keeps calls across tests; clearing it makes `windowOpened` and the message
        // counts start from this test.
        testsupport::presenter().clear();
        // Each value starts with a character a spreadsheet could read as a formula or sign (`=`,
        // `@`, `-`, `+`) or has leading zeros. The state export test expects them back unchanged
        // and typed as text.
        m_folder->write("Standard.ini", QString::fromUtf8("[License]\r\nCompanyName==SUM(A1)\r\nCompanySlogan=@Šibenik \"d.o.o.\"\r\n"
                                                          "Street=-Ulica 1\r\nCity=Split\r\nState=HR\r\nZip=21000\r\nPhone=+385 1\r\n"
                                                          "Fax=0012\r\n").toUtf8());
    }
    // The workbooks the window handed to the desktop (through the presenter), in order.
    static QStringList windowOpened()
    {
        QStringList files;
        for (const QUrl& url : testsupport::presenter().opened())
            files << url.toLocalFile();
        return files;
    }
    // The exports' side: texts as they are unless `translation` is given, each opened
    // workbook written down, the clock.
    struct RecordingSide : finance::ExportSide {
        explicit RecordingSide(QStringList& o) : opened(o) {}
        // A reference to the fixture's own list, so workbooks the side opens are visible to the
        // test body as `opened`.
        QStringList& opened;
        std::function<QString(const QString&)> translation;
        // Without a translation function every text passes through unchanged, so the templates
        // keep their Croatian texts.
        QString translate(const QString& t) override { return translation ? translation(t) : t; }
        // Records the path and reports success, so the export counts the workbook as handed over.
        bool open(const QString& path) override
        {
            opened << path;
            return true;
        }
        QDateTime now() override { return QDateTime::currentDateTime(); }
    };
    // `opened` is declared before `side`, so it is constructed first and `side` binds a reference
    // to a live list.
    QStringList opened;
    RecordingSide side{opened};
};

TEST_F(FinanceExportTest, TheStateExportFillsTheTemplateWithTypedCells)
{
    window->paneRoutines().FillFinanceCategoryTree();
    entry(1, 1, "100.00");
    entry(1, 1, "50.00");
    entry(2, 2, "1030.25");
    window->dispatcher().dispatch(6005); // the "Graf" sub-tab: its totals
    {
        // With the umask opened to everyone, the check below shows that the export sets its own
        // permissions on the `Excel` folder and files.
        testsupport::ScopedUmask openToAll(0);
        window->dispatcher().dispatch(6998);
    }
    const QStringList opened = windowOpened();
    ASSERT_EQ(opened.size(), 1) << testsupport::presenter().calls().size();
    EXPECT_EQ(testsupport::notPrivate(m_folder->file("Excel")), QStringList()) << "the user's alone, whatever the umask";
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith("Stanje_"));
    // A17 stays empty in the expected results, which confirms that the state lines start on row 17
    // as the template lays them out.
    const QJsonObject c = readBack(opened[0], {"A1", "A2", "A4", "A5", "A6", "A7", "D1", "F3", "A17", "F17", "A19", "F19",
                                               "F21", "F23", "A26", "F26", "A16"});
    auto value = [&](const char* ref) { return c[ref].toObject()["value"].toVariant(); };
    auto type = [&](const char* ref) { return c[ref].toObject()["type"].toString(); };
    // Texts stay texts, whatever they begin with.
    EXPECT_EQ(value("A1").toString(), "=SUM(A1)");
    EXPECT_EQ(type("A1"), "s");
    EXPECT_EQ(value("A2").toString(), QString::fromUtf8("@Šibenik \"d.o.o.\""));
    EXPECT_EQ(value("A4").toString(), "-Ulica 1");
    EXPECT_EQ(value("A5").toString(), "Split, HR, 21000");
    EXPECT_EQ(value("A6").toString(), "Telefon: +385 1");
    EXPECT_EQ(value("A7").toString(), "Fax: 0012");
    EXPECT_EQ(value("D1").toString(), "Stanje");
    // A true date, in the template's date format.
    EXPECT_TRUE(c["F3"].toObject()["date"].toBool());
    // The state export dates its workbook with the day it runs, so the expected date is today's.
    EXPECT_EQ(value("F3").toString().left(10), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(c["F3"].toObject()["format"].toString(), "dd.mm.yyyy");
    // The ten state lines from row 17; amounts are numbers in the template's number format.
    EXPECT_EQ(value("A17").toString(), "");
    EXPECT_EQ(value("A19").toString(), "Prihod");
    EXPECT_EQ(type("F19"), "n");
    EXPECT_DOUBLE_EQ(value("F19").toDouble(), 150.0);
    EXPECT_EQ(c["F19"].toObject()["format"].toString(), "#,##0.00");
    // F21 is income less expense, 150.00 - 1030.25 = -880.25, stored as a negative number and not
    // as text.
    EXPECT_DOUBLE_EQ(value("F21").toDouble(), -880.25);
    EXPECT_DOUBLE_EQ(value("F23").toDouble(), 0.0);
    EXPECT_EQ(value("A26").toString(), "STANJE");
    EXPECT_EQ(value("A16").toString(), "Naziv"); // the template's heading, in the program's language
    // There is no calculation chain part in the saved package.
    EXPECT_FALSE(c["_calcChain"].toBool());
    // Every formula's cached result agrees with the values it names, so a reader that does not
    // recalculate shows correct figures.
    EXPECT_EQ(staleOf(opened[0]), QStringList());
    if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR"); !out.isEmpty())
        drawSheet(opened[0], out + "/finance-export-state.png");
}

TEST_F(FinanceExportTest, TheIncomeExpenseExportWritesTheSumsAndKeepsTheTemplatesFormulas)
{
    window->paneRoutines().FillFinanceCategoryTree();
    entry(1, 1, "100.00");
    entry(1, 1, "50.00");
    entry(2, 2, "30.00");
    // The dispatcher reads time only through this clock. The lambda shares ownership of the
    // counter, so the test moves time by changing `*ms`.
    auto ms = std::make_shared<qint64>(0);
    window->dispatcher().setClock([ms] { return *ms; });
    window->dispatcher().dispatch(6001);
    window->dispatcher().dispatch(6998);
    *ms += 60000; // once the first workbook has had its time to show
    window->dispatcher().dispatch(6998); // a second export in the same run: a new file
    const QStringList opened = windowOpened();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith("Prihodi_Rashodi_"));
    // The second workbook is read; both came from the same totals, so the cells checked hold for
    // either.
    const QJsonObject c = readBack(opened[1], {"D1", "F3", "A17", "F17", "A18", "F18", "A20", "F20", "F39"});
    EXPECT_EQ(c["D1"].toObject()["value"].toString(), QString::fromUtf8("Prihodi/troškovi"));
    // The day of the export, as a date; the balance row says what it is.
    EXPECT_TRUE(c["F3"].toObject()["date"].toBool());
    EXPECT_EQ(c["F3"].toObject()["value"].toString().left(10), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(c["A20"].toObject()["value"].toString(), "Saldo");
    EXPECT_EQ(c["A17"].toObject()["value"].toString(), "Prihod ukupno");
    EXPECT_DOUBLE_EQ(c["F17"].toObject()["value"].toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(c["F18"].toObject()["value"].toDouble(), 30.0);
    // F39 holds the balance as a plain number: income 150.00 less expense 30.00 is 120.00.
    EXPECT_DOUBLE_EQ(c["F39"].toObject()["value"].toDouble(), 120.0);
    EXPECT_EQ(c["F20"].toObject()["value"].toString(), "=F17-F18");
    // The balance a reader shows without recalculating is the balance, not the template's 0.
    const QJsonObject formulas = staleFormulaResults(opened[1]);
    // Any entry here names the formula, what it gives and what was stored.
    EXPECT_EQ(formulas["bad"].toArray(), QJsonArray());
    // The results are keyed by sheet title and cell. The title is read back rather than assumed,
    // because it follows the program's language.
    EXPECT_DOUBLE_EQ(formulas["results"].toObject()[c["_sheet"].toString() + "!F20"].toDouble(), 120.0);
    EXPECT_TRUE(testsupport::presenter().calls("message").empty());
}

// An export that failed hands nothing over: the next click, however soon, exports again and
// says so again; one that handed its workbook over holds a click soon after back while the
// spreadsheet program starts.
TEST_F(FinanceExportTest, AClickSoonAfterAFailedExportExportsAgain)
{
    window->paneRoutines().FillFinanceCategoryTree();
    entry(1, 1, "100.00");
    auto ms = std::make_shared<qint64>(0);
    window->dispatcher().setClock([ms] { return *ms; });
    window->dispatcher().dispatch(6001);
    // The income/expense template in the data folder is replaced by text that is no workbook, so
    // the export fails while reading it.
    m_folder->write("Templates/income-expenses.xlsx", "nije radna knjiga");
    testsupport::presenter().clear();
    window->dispatcher().dispatch(6998);
    // Each failed export shows exactly one message. The second, 500 ms later, shows another, so a
    // failure does not start the hold that a success does.
    EXPECT_EQ(testsupport::presenter().calls("message").size(), 1u) << "the failure is told";
    *ms += 500;
    window->dispatcher().dispatch(6998);
    EXPECT_EQ(testsupport::presenter().calls("message").size(), 2u) << "the click soon after exports again";
    // Neither failed attempt handed a workbook to the desktop.
    EXPECT_TRUE(windowOpened().isEmpty());

    // With the broken file gone, the export succeeds again from the shipped templates.
    QFile::remove(m_folder->file("Templates/income-expenses.xlsx"));
    *ms += 500;
    window->dispatcher().dispatch(6998);
    *ms += 500;
    // This click comes 500 ms after a workbook was handed over, so it is held back: nothing new is
    // opened and no message is added.
    window->dispatcher().dispatch(6998);
    EXPECT_EQ(windowOpened().size(), 1) << "a click soon after a workbook handed over starts nothing";
    EXPECT_EQ(testsupport::presenter().calls("message").size(), 2u);
}

// The balance's stored result is the balance to the cent, though the difference of the two
// sums in binary lands beside it (381198.46 - 382409.70 gives -1211.2399999999907).
TEST_F(FinanceExportTest, TheBalanceIsStoredToTheCentAsTheSumsGiveIt)
{
    window->paneRoutines().FillFinanceCategoryTree();
    // The sums 381198.46 and 382409.70 are chosen so their difference in binary floating point is
    // -1211.2399999999907, not the cent value.
    entry(1, 1, "381198.46");
    entry(2, 2, "382409.70");
    window->dispatcher().dispatch(6001);
    window->dispatcher().dispatch(6998);
    const QStringList opened = windowOpened();
    ASSERT_EQ(opened.size(), 1);
    const QJsonObject c = readBack(opened[0], {"F39"});
    const QJsonObject formulas = staleFormulaResults(opened[0]);
    EXPECT_EQ(formulas["bad"].toArray(), QJsonArray());
    // The cached result of the balance formula at F20 must be -1211.24, the value the stale check
    // compares it with.
    EXPECT_DOUBLE_EQ(formulas["results"].toObject()[c["_sheet"].toString() + "!F20"].toDouble(), -1211.24);
    EXPECT_DOUBLE_EQ(c["F39"].toObject()["value"].toDouble(), -1211.24);
}

// In an English run every export's sheet and headings read in English; no Croatian of the
// templates is left.
TEST_F(FinanceExportTest, TheTemplatesTextsFollowTheProgramsLanguage)
{
    const std::map<QString, QString> english = testsupport::shippedEnglish();
    finance::ExportDeps d{side};
    d.dataFolder = m_folder->path();
    d.shippedTemplates = finance::shippedTemplateFolder();
    // The translation looks up the upper-cased text in the shipped English table and keeps any
    // text the table lacks. This is how the templates' headings and sheet names are turned into
    // English here.
    side.translation = [&english](const QString& t) {
        const auto row = english.find(t.toUpper());
        return row == english.end() ? t : row->second;
    };
    finance::StateTotals totals;
    // Called directly, without the window: the state export takes the totals by value and the
    // income/expense export by pointer, and each adds one path to `opened` in this order.
    finance::ExportExcelState(d, totals);
    finance::ExportExcelIncomeExpenses(d, &totals);
    ASSERT_EQ(opened.size(), 2);
    struct Case {
        QString sheet;
        std::vector<std::pair<const char*, const char*>> cells;
    };
    // Case 0 is the state workbook and case 1 the income/expense workbook, matching the order of
    // the two calls above.
    const Case cases[] = {{"Balance", {{"D1", "Balance"}, {"E3", "Date:"}, {"A16", "Name"}, {"F16", "Amount"}}},
                          {"Income and expenses", {{"E3", "Date:"}, {"A16", "Name"}, {"F16", "Amount"}, {"A20", "Balance"}}}};
    for (int i = 0; i < 2; ++i) {
        QStringList refs;
        for (const auto& [ref, text] : cases[i].cells)
            refs << ref;
        const QJsonObject c = readBack(opened[i], refs);
        EXPECT_EQ(c["_sheet"].toString(), cases[i].sheet);
        // The file name prefix comes from the same translation, so the English run names its files
        // in English.
        EXPECT_TRUE(QFileInfo(opened[i]).fileName().startsWith(i == 0 ? "State_" : "Income_Expenses_")) << "the file is named in English too";
        for (const auto& [ref, text] : cases[i].cells)
            EXPECT_EQ(c[ref].toObject()["value"].toString(), text) << ref;
    }
}

TEST_F(FinanceExportTest, AMissingTemplateIsToldAndNothingIsSavedOrOpened)
{
    finance::ExportDeps d{side};
    d.dataFolder = m_folder->path();
    finance::StateTotals totals;
    finance::ExportExcelState(d, totals); // no Templates folder, nothing shipped
    EXPECT_TRUE(opened.isEmpty());
    // The check covers the `Excel` folder even though it may not exist: a missing folder also
    // lists no files.
    EXPECT_TRUE(QDir(m_folder->file("Excel")).entryList(QDir::Files).isEmpty());
    const auto shown = testsupport::presenter().calls("message");
    ASSERT_EQ(shown.size(), 1u);
    // The message names both the missing template and the file it looked for.
    EXPECT_TRUE(shown[0].text.contains(QString::fromUtf8("Predložak nije pronađen")));
    EXPECT_TRUE(shown[0].text.contains("state.xlsx"));

    // A file that is no workbook is told as well.
    QDir().mkpath(m_folder->file("Templates"));
    // A `state.xlsx` that is not a zip archive is refused while it is being opened, again with one
    // message and no output.
    m_folder->write("Templates/state.xlsx", "not a zip");
    testsupport::presenter().clear();
    finance::ExportExcelState(d, totals);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(testsupport::presenter().calls("message").size(), 1u);
    EXPECT_TRUE(testsupport::presenter().calls("message")[0].text.contains("not a workbook"));
}

// Hostile templates a user (or anyone who can write the data folder) can put in Templates/:
// each is made here, goes through the real export, and is refused with one message while
// nothing is written or opened.
TEST_F(FinanceExportTest, AHostileTemplateIsRefusedWithOneMessageAndNothingIsExported)
{
    // Builds one rejected template per case name. `entry` has one 70 MB entry of zeros and `total`
    // has three entries of 50 MB each. `count` has 5000 empty entries. `header` takes the 70 MB
    // entry and writes 100 into the uncompressed-size fields of the local and central ZIP headers.
    // Any other case name copies the shipped template and adds one more entry under that name.
    const char* maker = R"(
import sys, zipfile
case, shipped, out = sys.argv[1:4]
zeros = bytes(1 << 20)
def bomb(entries, megabytes):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(entries):
            with z.open("xl/media/zero%d.bin" % i, "w") as f:
                for _ in range(megabytes):
                    f.write(zeros)
if case == "entry":
    bomb(1, 70)
elif case == "total":
    bomb(3, 50)
elif case == "count":
    with zipfile.ZipFile(out, "w") as z:
        for i in range(5000):
            z.writestr("xl/n%d.xml" % i, "")
elif case == "header":
    # States 100 bytes for an entry that inflates to 70 MB.
    bomb(1, 70)
    data = bytearray(open(out, "rb").read())
    local = data.find(b"PK\x03\x04")
    central = data.find(b"PK\x01\x02")
    data[local + 22:local + 26] = (100).to_bytes(4, "little")
    data[central + 24:central + 28] = (100).to_bytes(4, "little")
    open(out, "wb").write(data)
else:
    # The shipped template with one more entry under a hostile name.
    with zipfile.ZipFile(shipped) as src, zipfile.ZipFile(out, "w") as z:
        for info in src.infolist():
            z.writestr(info, src.read(info))
        z.writestr(zipfile.ZipInfo(case), "x")
)";
    // Each case pairs the maker's case name with a substring the refusal message must contain. For
    // `header` the expected text names the entry whose sizes were falsified.
    struct Case {
        const char* name;
        const char* refusal;
    } cases[] = {
        {"entry", "An entry larger than"},      {"total", "unpacks to more than"},
        {"count", "more than"},                 {"header", "zero0.bin"},
        {"../../x", "Unsafe name in archive"},  {"/tmp/x", "Unsafe name in archive"},
        {"xl/../../x", "Unsafe name in archive"}, {"xl\\..\\x", "Unsafe name in archive"},
        {"C:/x", "Unsafe name in archive"},
    };
    finance::ExportDeps d{side};
    d.dataFolder = m_folder->path();
    QDir().mkpath(m_folder->file("Templates"));
    const QString templ = m_folder->file("Templates/state.xlsx");
    for (const Case& c : cases) {
        QFile::remove(templ);
        QProcess p;
        // The arguments are the case name, the shipped template to copy from, and the path in the
        // data folder's `Templates` that the export will read.
        p.start("/usr/bin/python3", {"-c", maker, c.name, testsupport::binDir() + "/templates/state.xlsx", templ});
        // Two minutes, because the size cases compress up to 150 MB of zeros.
        ASSERT_TRUE(p.waitForFinished(120000)) << c.name;
        ASSERT_EQ(p.exitCode(), 0) << c.name << p.readAllStandardError().toStdString();
        testsupport::presenter().clear();
        // A fresh empty `StateTotals` each time; only the template differs between cases.
        finance::ExportExcelState(d, finance::StateTotals{});
        EXPECT_TRUE(opened.isEmpty()) << c.name;
        EXPECT_TRUE(QDir(m_folder->file("Excel")).entryList(QDir::Files).isEmpty()) << c.name;
        const auto shown = testsupport::presenter().calls("message");
        ASSERT_EQ(shown.size(), 1u) << c.name;
        // Every refusal opens with the common export-failed text and then carries the case's own
        // reason.
        EXPECT_TRUE(shown[0].text.contains(QString::fromUtf8("Izvoz u MS Excel nije uspio"))) << c.name;
        EXPECT_TRUE(shown[0].text.contains(c.refusal)) << c.name << " " << shown[0].text.toStdString();
    }
    // The shipped template as it stands still exports.
    QFile::remove(templ);
    // A plain copy of the shipped template exports and opens normally, so the refusals above come
    // from the cases and not from the place or the folder.
    ASSERT_TRUE(QFile::copy(testsupport::binDir() + "/templates/state.xlsx", templ));
    testsupport::presenter().clear();
    finance::ExportExcelState(d, finance::StateTotals{});
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(testsupport::presenter().calls("message").empty());
}

// The document exports over documents stored as the forms store them.
class DocumentExportTest : public FinanceExportTest {
protected:
    // Replaces the base fixture's licence file with a plain one that has a company name, phone,
    // e-mail and person in charge. These fill the header and footer cells of the document
    // templates.
    void SetUp() override
    {
        FinanceExportTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_folder->write("Standard.ini", QString::fromUtf8("[License]\r\nCompanyName=Obrt Šime\r\nPhone=021 1\r\n"
                                                          "Email=a@b.hr\r\nPerosnInCharge=Ivo Ivić\r\n").toUtf8());
        deps.dataFolder = m_folder->path();
        // Shipped templates come from the build's `templates` folder.
        deps.shippedTemplates = testsupport::binDir() + "/templates";
    }
    // Writes a contact through the shared `CON()` record and returns the id the insert stored
    // there. The company is a formula-like text so tests can check it stays text; `middle` decides
    // whether the name has two or three parts.
    long contact(const char* middle, long group = 0)
    {
        // The record is reset first so nothing from an earlier contact carries over.
        CON() = CON_Contacts_Rec{};
        CON().GRUPAID = int32_t(group);
        CON().PREZIME = "Horvat";
        CON().SREDNJEIME = middle;
        CON().IME = "Ana";
        CON().TVRTKA = "=HYPERLINK(\"x\")";
        CON().TADRESA1 = "Obala 2";
        CON().TGRAD = "Split";
        CON().TDRZAVA = "HR";
        CON().TPOSTBROJ = "21000";
        CON().TPHONE1 = "+385 21";
        // An insert returning 0 is success; only then does `CON().ID` hold the new row's id.
        EXPECT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
        return CON().ID;
    }
    // Inserts an outgoing document for `customer` with `items` items. Item i has the amount i.10,
    // tax 0.25 and discount 1.5, so 17 items sum to 153 + 1.70 = 154.70, with 25.50 in discounts
    // and 4.25 in tax.
    long invoice(long customer, int items)
    {
        if (!category) { // names are unique: one category and one product
            IDK() = IDKategorija_Rec{};
            IDK().NAZIV = "Račun/R1";
            EXPECT_EQ(Access(Tbl::IDKategorija).Insert(), 0);
            category = IDK().ID;
            PRU() = ProizvodUsluga_Rec{};
            PRU().NAZIV = "+Vijak";
            EXPECT_EQ(Access(Tbl::ProizvodUsluga).Insert(), 0);
            product = PRU().ID;
        }
        ID() = IDokumenti_Rec{};
        ID().KATEGORIJAID = int32_t(category);
        ID().KUPACID = int32_t(customer);
        ID().BROJDOKUMENTA = "R-7";
        ID().DATUM = int32_t(vrt::dayFromDate(QDate(2026, 3, 15)));
        ID().IZNOS_DECIMAL = "1234.56";
        // The note is formula-like so the export's text handling can be checked in A37.
        ID().NAPOMENA = "=1+1";
        EXPECT_EQ(Access(Tbl::IDokumenti).Insert(), 0);
        for (int i = 1; i <= items; ++i) {
            IDS() = IDStavke_Rec{};
            IDS().DOKUMENTID = ID().ID;
            IDS().PROIZVODUSLUGAID = int32_t(product);
            IDS().IZNOS_DECIMAL = QString("%1.10").arg(i).toStdString();
            IDS().POREZ_IZNOS_DECIMAL = "0.25";
            IDS().RABAT_JED_DECIMAL = "1.5";
            EXPECT_EQ(Access(Tbl::IDStavke).Insert(), 0);
        }
        return ID().ID;
    }
    // The deps share the fixture's recording side; its folders are set in `SetUp`.
    finance::ExportDeps deps{side};
    // Zero until the first `invoice` call creates the shared category and product.
    long category = 0, product = 0;
};

// Where no program opens workbooks (the desktop takes none: `vrt::desktopOpensFile`), the saved
// workbook is kept and the message says where it is.
TEST_F(DocumentExportTest, AWorkbookNothingOpensIsToldWithItsPlace)
{
    // A side whose desktop opens nothing: the path is still recorded, but `open` reports failure.
    struct NoProgram : RecordingSide {
        using RecordingSide::RecordingSide;
        bool open(const QString& path) override
        {
            opened << path;
            return false;
        }
    };
    QStringList tried;
    NoProgram none{tried};
    finance::ExportDeps nowhere{none};
    nowhere.dataFolder = deps.dataFolder;
    nowhere.shippedTemplates = deps.shippedTemplates;
    // The workbook is saved before the open is tried, so the recorded path must exist as a file.
    finance::ExportExcelInvoice(nowhere, invoice(contact("Marija"), 1));
    ASSERT_EQ(tried.size(), 1);
    EXPECT_TRUE(QFileInfo(tried[0]).isFile());
    const auto said = testsupport::presenter().calls("message");
    ASSERT_EQ(said.size(), 1u);
    // The message is the full path after a fixed sentence, so the user can find the kept file.
    EXPECT_EQ(said[0].text, QString::fromUtf8("Datoteka je spremljena, ali se ne može otvoriti: ") + tried[0]);
}

TEST_F(DocumentExportTest, TheInvoiceExportWritesHeaderCustomerSeventeenItemsAndSums)
{
    // Seventeen items fill rows 17 to 33, the last item row, as F33 below shows.
    const long doc = invoice(contact("Marija"), 17);
    finance::ExportExcelInvoice(deps, doc);
    ASSERT_EQ(opened.size(), 1) << testsupport::presenter().calls("message").size();
    EXPECT_TRUE(testsupport::presenter().calls("message").empty());
    // The category names the file; its "/" does not make a folder.
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith(QString::fromUtf8("Račun_R1_"))) << opened[0].toStdString();
    EXPECT_EQ(QFileInfo(opened[0]).dir().dirName(), "Excel");
    // A34 is read to show that nothing runs past the last item row into the sums.
    const QJsonObject c = readBack(opened[0], {"A1", "A6", "D1", "F3", "F4", "E5", "F5", "A10", "A11", "A12", "A13", "A14", "A17",
                                               "E17", "F17", "F33", "A34", "F34", "F35", "F36", "A37", "F39", "A46", "A16"});
    auto value = [&](const char* ref) { return c[ref].toObject()["value"].toVariant(); };
    auto type = [&](const char* ref) { return c[ref].toObject()["type"].toString(); };
    EXPECT_EQ(value("A1").toString(), QString::fromUtf8("Obrt Šime"));
    EXPECT_EQ(value("A6").toString(), "Telefon: 021 1");
    EXPECT_EQ(value("D1").toString(), QString::fromUtf8("Račun/R1"));
    EXPECT_TRUE(c["F3"].toObject()["date"].toBool());
    EXPECT_EQ(value("F3").toString().left(10), "2026-03-15");
    EXPECT_EQ(value("F4").toString(), "R-7");
    // The customer by the name it goes by (its company here), never its internal number.
    EXPECT_EQ(value("E5").toString(), "Kupac:");
    EXPECT_EQ(value("F5").toString(), "=HYPERLINK(\"x\")");
    EXPECT_EQ(type("F5"), "s");
    // The person is written surname, middle name, name, each separated by one space.
    EXPECT_EQ(value("A10").toString(), "Horvat Marija Ana");
    // Texts that look like formulas stay texts.
    EXPECT_EQ(value("A11").toString(), "=HYPERLINK(\"x\")");
    EXPECT_EQ(type("A11"), "s");
    EXPECT_EQ(value("A12").toString(), "Obala 2");
    EXPECT_EQ(value("A13").toString(), "Split HR 21000");
    EXPECT_EQ(value("A14").toString(), "Telefon: +385 21");
    EXPECT_EQ(value("A17").toString(), "+Vijak");
    EXPECT_EQ(type("A17"), "s");
    EXPECT_DOUBLE_EQ(value("E17").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(value("F17").toDouble(), 1.1);
    EXPECT_DOUBLE_EQ(value("F33").toDouble(), 17.1); // the 17th item on the last item row
    EXPECT_EQ(value("A34").toString(), "");          // nothing runs into the sums
    // 1.10 + 2.10 + ... + 17.10; 17 discounts of 1.50; 17 taxes of 0.25.
    EXPECT_DOUBLE_EQ(value("F34").toDouble(), 154.7);
    EXPECT_DOUBLE_EQ(value("F35").toDouble(), 25.5);
    EXPECT_DOUBLE_EQ(value("F36").toDouble(), 4.25);
    EXPECT_EQ(value("A37").toString(), "=1+1");
    EXPECT_EQ(type("A37"), "s");
    EXPECT_DOUBLE_EQ(value("F39").toDouble(), 1234.56);
    // The footer joins the person in charge, phone and e-mail from the licence file with single
    // spaces.
    EXPECT_EQ(value("A46").toString(), QString::fromUtf8("Ivo Ivić 021 1 a@b.hr"));
    EXPECT_EQ(value("A16").toString(), "Naziv");
    EXPECT_EQ(staleOf(opened[0]), QStringList());
    if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR"); !out.isEmpty())
        drawSheet(opened[0], out + "/finance-export-invoice.png");

    // Without a middle name the name has two parts; the second export never overwrites the first.
    finance::ExportExcelInvoice(deps, invoice(contact(""), 1));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]);
    // With an empty middle name there is no doubled space between surname and name.
    EXPECT_EQ(readBack(opened[1], {"A10"})["A10"].toObject()["value"].toString(), "Horvat Ana");

    // A person without a company is named by surname and name.
    CON().TVRTKA = "";
    // Updates the last contact in place, so the next invoice's customer has no company.
    ASSERT_EQ(Access(Tbl::CON_Contacts).Update(), 0);
    finance::ExportExcelInvoice(deps, invoice(CON().ID, 1));
    ASSERT_EQ(opened.size(), 3);
    // Without a company, the customer cell falls back to surname and name.
    EXPECT_EQ(readBack(opened[2], {"F5"})["F5"].toObject()["value"].toString(), "Horvat Ana");
}

TEST_F(DocumentExportTest, AnInvoiceThatCannotBeExportedIsRefusedAndNothingIsWritten)
{
    struct Case {
        const char* what;
        std::function<long()> document;
        const char* said;
    };
    // Eighteen items are one more than the 17 item rows. A customer id with no row, a document id
    // of zero, and a document id with no row each fail before anything is saved.
    const std::vector<Case> cases = {
        {"eighteen items", [&] { return invoice(contact(""), 18); }, "Previše stavki za export u MS Excel !"},
        {"customer gone", [&] { return invoice(99999, 1); }, "Drugi program ili korisnik je u međuvremenu obrisao ovaj zapis."},
        {"no document", [] { return 0L; }, "Prethodno odaberite dokument za izvoz."},
        {"document gone", [] { return 424242L; }, "Izvoz u MS Excel nije uspio:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::presenter().clear();
        // `document()` runs inside the loop, so each case's rows are inserted only when that case
        // is tested.
        finance::ExportExcelInvoice(deps, c.document());
        const auto shown = testsupport::presenter().calls("message");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].text.startsWith(QString::fromUtf8(c.said))) << shown[0].text.toStdString();
        EXPECT_TRUE(opened.isEmpty());
        // Across all cases `opened` stays empty and no file reaches the `Excel` folder.
        EXPECT_TRUE(QDir(m_folder->file("Excel")).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(DocumentExportTest, TheIncomingDocumentExportWritesItsCells)
{
    // The supplier has a company, the formula-like text that must stay text in A17.
    const long supplier = contact("");
    UDK() = UDKategorija_Rec{};
    UDK().NAZIV = "Ulazni";
    ASSERT_EQ(Access(Tbl::UDKategorija).Insert(), 0);
    UD() = UDokumenti_Rec{};
    UD().KATEGORIJAID = UDK().ID;
    UD().DOBAVLJACID = int32_t(supplier);
    UD().BROJDOKUMENTA = "@U-1";
    UD().DATUM = int32_t(vrt::dayFromDate(QDate(2026, 1, 2)));
    // A negative amount, to show it passes through as a number in both F18 and F39.
    UD().IZNOS_DECIMAL = "-99.5";
    UD().NAPOMENA = "napomena";
    ASSERT_EQ(Access(Tbl::UDokumenti).Insert(), 0);
    // The incoming document is exported by its id straight after the insert set `UD().ID`.
    finance::ExportExcelInputDocument(deps, UD().ID);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().startsWith("Ulazni_dokument_"));
    const QJsonObject c = readBack(opened[0], {"A1", "A46", "D1", "F3", "A17", "A18", "F18", "F39", "A37"});
    auto value = [&](const char* ref) { return c[ref].toObject()["value"].toVariant(); };
    EXPECT_EQ(value("A1").toString(), QString::fromUtf8("Obrt Šime"));
    EXPECT_EQ(value("D1").toString(), "Ulazni");
    EXPECT_EQ(value("F3").toString().left(10), "2026-01-02");
    EXPECT_EQ(value("A17").toString(), "=HYPERLINK(\"x\")");
    EXPECT_EQ(c["A17"].toObject()["type"].toString(), "s");
    // The document number starts with `@` and must be stored as that text.
    EXPECT_EQ(value("A18").toString(), "@U-1");
    EXPECT_DOUBLE_EQ(value("F18").toDouble(), -99.5);
    EXPECT_DOUBLE_EQ(value("F39").toDouble(), -99.5);
    EXPECT_EQ(value("A37").toString(), "napomena");
    // The incoming export leaves the footer cell empty, unlike the invoice.
    EXPECT_TRUE(value("A46").isNull());
    EXPECT_EQ(staleOf(opened[0]), QStringList());
}

// Nothing is selected in the window's document lists here, so each export routine finds no
// document of its own.
TEST_F(DocumentExportTest, TheWindowsRoutinesExportOnlyTheirOwnListsSelection)
{
    organiser::RoutineTable* routines = window->routineTable();
    ASSERT_NE(routines, nullptr);
    for (organiser::Routine routine : {organiser::Routine::ExportExcelInvoice, organiser::Routine::ExportExcelInputDocument}) {
        SCOPED_TRACE(organiser::nameOf(routine).toStdString());
        ASSERT_TRUE(routines->has(routine));
        testsupport::presenter().clear();
        // Runs the routine by its table entry, as the window would, rather than calling the export
        // directly.
        routines->run(routine);
        const auto shown = testsupport::presenter().calls("message");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Prethodno odaberite dokument za izvoz.");
    }
    EXPECT_TRUE(opened.isEmpty());
}
