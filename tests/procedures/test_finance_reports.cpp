/*
 * Checks the finance totals reports by what they would print. PreviewCatcher stands in for the
 * preview window: it writes each report as a PDF in the fixture's folder and keeps the lines
 * pdftotext reads from it. Tests fill the tree, add entries and dispatch commands, then compare
 * finance::totalsQueue and the printed lines. The catcher's destructor puts the earlier preview
 * runner back.
 */
#include "procedures/finance/FinanceCharts.h"
#include "procedures/finance/FinanceReports.h"
#include "runtime/Process.h"
#include "runtime/Report.h"
#include "runtime/WindowManager.h"
#include "tests/procedures/FinanceFixture.h"
#include "tests/support/PreviewZoom.h"

#include <QDialog>
#include <QPrintPreviewWidget>
#include <QProcess>

namespace {

// The text a PDF shows, as an independent reader extracts it.
QString pdfText(const vrt::Report& report, const QString& folder)
{
    // Waits up to 20 seconds; -layout keeps a row's columns on one line, and - sends the text to
    // standard output.
    const QString pdf = folder + "/report.pdf";
    QString error;
    EXPECT_TRUE(report.writePdf(pdf, &error)) << error.toStdString();
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every non-empty line, blanks between words squeezed.
QStringList lines(const QString& text)
{
    QStringList out;
    for (const QString& l : text.split('\n')) {
        // NFKC turns compatibility forms into plain letters, and simplified trims the line and
        // squeezes its blanks to one.
        const QString s = l.normalized(QString::NormalizationForm_KC).simplified(); // "ﬁ" ligatures too
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

// Catches the preview: keeps the report's text instead of showing it.
struct PreviewCatcher {
    QString folder;
    QStringList printed;
    int shown = 0;
    vrt::Report::PreviewRunner old;
    explicit PreviewCatcher(QString f) : folder(std::move(f))
    {
        // Each preview is counted and its text kept; the runner it replaces is held for the
        // destructor.
        old = vrt::Report::setPreviewRunner([this](vrt::Report& r) {
            ++shown;
            printed = lines(pdfText(r, folder));
            return false;
        });
    }
    ~PreviewCatcher() { vrt::Report::setPreviewRunner(old); }
};

} // namespace

TEST_F(FinanceTest, PrintingIncomeAndExpensesTotalsEveryEntryWhateverIsSelected)
{
    window->paneRoutines().FillFinanceCategoryTree();
    const long sub = category("Plaća", 1, 1);
    entry(1, 1, "100.00");
    entry(sub, 1, "1050.00");
    entry(2, 2, "30.00");
    // sub is selected, yet all entries are totalled: incomes 100.00 + 1050.00 = 1150.00, expense
    // 30.00, balance 1120.00, printed with a grouping dot and a decimal comma.
    select(sub);
    PreviewCatcher preview(m_folder->path());
    window->dispatcher().dispatch(6001);
    window->dispatcher().dispatch(6999);
    ASSERT_EQ(preview.shown, 1);
    const auto& q = finance::totalsQueue();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].naziv, "Prihod ukupno :");
    EXPECT_EQ(q[0].iznos.toString(2), "1150.00");
    EXPECT_EQ(q[2].naziv, "Stanje :");
    EXPECT_EQ(q[2].iznos.toString(2), "1120.00");
    EXPECT_EQ(preview.printed, QStringList({"Prihodi i troškovi", "Naziv Iznos", "Prihod ukupno : 1.150,00",
                                            "Trošak ukupno : 30,00", "Stanje : 1.120,00"}));
    EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
}

TEST_F(FinanceTest, PrintingTheStateShowsTheGrafTotalsAndNoAmountOnHeadings)
{
    window->paneRoutines().FillFinanceCategoryTree();
    // Balance -5.50 - 10.00 = -15.50; the headings after it print with no amount.
    entry(1, 1, "-5.50");
    entry(2, 2, "10.00");
    PreviewCatcher preview(m_folder->path());
    window->dispatcher().dispatch(6005); // the "Graf" sub-tab draws the income chart only
    window->dispatcher().dispatch(6999);
    ASSERT_EQ(preview.shown, 1);
    EXPECT_EQ(preview.printed, QStringList({"Osobne financije, ulazni i izlazni dokumenti", "Naziv Iznos", "Osobne financije",
                                            "Prihod -5,50", "Trošak 10,00", "STANJE -15,50",
                                            "Ulazni i izlazni dokumenti", "Ulazni", "Izlazni", "STANJE"}));
    EXPECT_EQ(finance::totalsQueue().size(), 10u);
}

TEST_F(FinanceTest, AnEmptyQueuePrintsNothingAndCompletes)
{
    PreviewCatcher preview(m_folder->path());
    finance::totalsQueue().clear();
    // Texts as they are, no progress window.
    struct Plain : finance::ReportSide {
        QString translate(const QString& t) override { return t; }
        std::unique_ptr<vrt::ProgressSink> progress() override { return nullptr; }
    } plain;
    EXPECT_EQ(finance::R_Stanje(plain), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(preview.shown, 0);
    vrt::Report report;
    // A totals report laid with no rows has no page.
    finance::layTotalsReport(report, "T", {}, {});
    EXPECT_EQ(report.pageCount(), 0);
}

// The totals report's preview opens with the page at its real size (zoom 100), through the
// preview window itself.
TEST_F(FinanceTest, TheTotalsPreviewOpensAtItsRealSize)
{
    window->paneRoutines().FillFinanceCategoryTree();
    entry(1, 1, "100.00");
    // Records how the preview window was set: one preview, custom zoom at factor 1.0.
    testsupport::PreviewZoom zoom;
    window->dispatcher().dispatch(6001);
    window->dispatcher().dispatch(6999);
    EXPECT_EQ(zoom.previews, 1);
    EXPECT_EQ(zoom.mode, QPrintPreviewWidget::CustomZoom);
    EXPECT_DOUBLE_EQ(zoom.factor, 1.0);
}
