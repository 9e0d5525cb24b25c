/*
 * Builds the finance totals reports. Income and expense sums read from the entries table, or
 * totals the caller hands in, become name-and-amount lines that are parked in a shared queue. A
 * cancellable process walks that queue, and the lines it got through are laid out as an A4 report
 * and previewed. PrintIncomeExpenses and PrintState fill the queue and then start R_PrihodTrosak
 * or R_Stanje. Those two read nothing but the queue, so it must be filled before either report
 * runs.
 */
#include "procedures/finance/FinanceReports.h"

#include <QFont>

#include "data/Dictionary.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/finance/FinanceCharts.h"
#include "procedures/finance/FinanceForms.h"
#include "runtime/Process.h"
#include "runtime/Report.h"
#include "runtime/WindowManager.h"

namespace finance {

// The queue lives for the whole program and is shared by every report run. Each Print... call
// replaces its whole contents, so lines never carry over from an earlier report.
std::vector<TotalsLine>& totalsQueue()
{
    static std::vector<TotalsLine> queue;
    return queue;
}

namespace {
QString reportText(const Translate& t, const char* text) { return t ? t(QString::fromUtf8(text)) : QString::fromUtf8(text); }
} // namespace

// Adds the stored amount text (first column) of every entry with the given TipID. The sum starts
// at a two-place zero, so an empty table or a failed query gives 0.00. Rows whose text does not
// parse are skipped silently and are not counted anywhere.
vrt::Decimal sumOfType(int type)
{
    vrt::Decimal total = vrt::Decimal::fromUnscaled(0, 2);
    vrt::FileManager& f = Access(Tbl::SQL_File);
    const std::string sql = "SELECT Iznos_DECIMAL,TipID FROM \"" + Access(Tbl::PrihodiRashodi).SqlName()
                            + "\" WHERE TipID = " + std::to_string(type);
    if (f.ExecSql(sql) != 0)
        return total;
    while (f.Next() == 0)
        if (const auto d = vrt::Decimal::parse(std::string_view(SQL().F1)))
            total += *d;
    return total;
}

std::vector<TotalsLine> incomeExpenseLines(const Translate& translate, StateTotals* totals)
{
    // The third line's balance is income minus expenses: 1500.00 of income and 400.50 of expenses
    // give 1099.50.
    const vrt::Decimal income = sumOfType(1);
    const vrt::Decimal expenses = sumOfType(2);
    // `totals` is optional; when it is null the sums are only printed, not handed back.
    if (totals) {
        totals->income = income;
        totals->expenses = expenses;
    }
    const QString colon = QStringLiteral(" :");
    return {{reportText(translate, "Prihod ukupno") + colon, income},
            {reportText(translate, "Trošak ukupno") + colon, expenses},
            {reportText(translate, "Stanje") + colon, income - expenses}};
}

std::vector<TotalsLine> stateLines(const StateTotals& t, const Translate& translate)
{
    auto tr = [&](const char* text) { return reportText(translate, text); };
    // Rows with an empty or default amount act as blank separators and section headings. Both
    // STANJE rows print balance and docBalance exactly as the caller gives them; nothing is
    // recomputed here.
    return {{QString(), {}},
            {tr("Osobne financije"), {}},
            {tr("Prihod"), t.income},
            {tr("Trošak"), t.expenses},
            {tr("STANJE"), t.balance},
            {QString(), {}},
            {tr("Ulazni i izlazni dokumenti"), {}},
            {tr("Ulazni"), t.incoming},
            {tr("Izlazni"), t.outgoing},
            {tr("STANJE"), t.docBalance}};
}

void layTotalsReport(vrt::Report& report, const QString& title, const std::vector<TotalsLine>& lines,
                     const Translate& translate)
{
    // Clearing first and assigning empty header and footer bands means a reused report keeps
    // nothing from an earlier lay.
    report.clear();
    report.setTitle(title);
    report.setPage(QPageSize(QPageSize::A4), QMarginsF(20, 15, 20, 15));
    constexpr int Right = 0x0002 | 0x0080; // Qt::AlignRight | Qt::AlignVCenter
    QFont titleFont;
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    QFont bold;
    bold.setBold(true);
    report.pageHeader = {};
    report.pageHeader.height = 24;
    report.pageHeader.addText(QRectF(0, 0, 170, 9), title, titleFont);
    report.pageHeader.addLine(QRectF(0, 11, 170, 0));
    // The name column spans 0 to 110 and the amount column 110 to 170, in both the header and
    // every detail band, so headings sit over their values.
    report.pageHeader.addText(QRectF(0, 13, 110, 6), reportText(translate, "Naziv"), bold);
    report.pageHeader.addText(QRectF(110, 13, 60, 6), reportText(translate, "Iznos"), bold, Right);
    report.pageHeader.addLine(QRectF(0, 20, 170, 0));
    report.pageFooter = {};
    report.pageFooter.height = 5;
    for (const TotalsLine& line : lines) {
        vrt::ReportBand detail;
        detail.height = 6;
        detail.addText(QRectF(0, 0, 110, 6), line.naziv);
        // The decimal goes to stored text first and then to screen text, so 1099.50 shows as
        // "1.099,50" and a zero amount shows nothing.
        detail.addText(QRectF(110, 0, 60, 6), amountScreenText(QString::fromStdString(line.iznos.toString())), {}, Right);
        report.print(detail);
    }
}

namespace {

Translate translator(ReportSide& side)
{
    // Captures `side` by reference, so the returned function must not be called after `side` is
    // gone.
    return [&side](const QString& text) { return side.translate(text); };
}

int runTotalsReport(ReportSide& side, const char* title)
{
    // The run works on a copy, so it sees a fixed list even if the queue is replaced meanwhile.
    const std::vector<TotalsLine> lines = totalsQueue();
    vrt::Report report;
    const QString heading = side.translate(QString::fromUtf8(title));
    size_t at = 0;
    std::vector<TotalsLine> printed;
    // The source reports more work while `at` is below the count and gives the count as the total
    // for progress. Each step takes one line and advances `at`.
    vrt::FunctionSource source([&] { return at < lines.size(); }, (long long)lines.size());
    vrt::Process process(source, [&] {
        printed.push_back(lines[at++]);
        return vrt::Process::Take::Next;
    });
    process.setTitle(heading);
    std::unique_ptr<vrt::ProgressSink> progress = side.progress();
    // On a cancel, or any result other than Completed, nothing is laid out or previewed, and
    // REQUEST_CANCELLED is both left in GLOBALRESPONSE and returned.
    if (process.run(progress.get()) != vrt::Process::Result::Completed) {
        GLOBALRESPONSE = vrt::REQUEST_CANCELLED;
        return GLOBALRESPONSE;
    }
    layTotalsReport(report, heading, printed, translator(side));
    report.setPreviewZoom(1); // the page at its real size
    // An empty queue still lays out a header-only report but shows no preview; the answer is
    // completed all the same.
    if (!printed.empty())
        report.preview();
    GLOBALRESPONSE = vrt::REQUEST_COMPLETED;
    return GLOBALRESPONSE;
}

} // namespace

int R_PrihodTrosak(ReportSide& side) { return runTotalsReport(side, "Prihodi i troškovi"); }
int R_Stanje(ReportSide& side) { return runTotalsReport(side, "Osobne financije, ulazni i izlazni dokumenti"); }

int PrintIncomeExpenses(ReportSide& side, StateTotals* totals)
{
    // The report's own answer is dropped and 0 is always returned; callers read the outcome from
    // GLOBALRESPONSE.
    totalsQueue() = incomeExpenseLines(translator(side), totals);
    R_PrihodTrosak(side);
    return 0;
}

int PrintState(ReportSide& side, const StateTotals& totals)
{
    totalsQueue() = stateLines(totals, translator(side));
    R_Stanje(side);
    return 0;
}

} // namespace finance
