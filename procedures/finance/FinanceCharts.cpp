/*
 * Reads the income and expense entries, and the documents marked for finance, as dated points in
 * two series. It sums them into `StateTotals` and draws them as a two-line Qt chart.
 * `FinanceCharts` keeps the overview data and the state data apart. `DrawFinanceChart` stores the
 * write count of the three tables it reads, so that `redrawOverviewIfChanged` draws again only
 * after new writes. `ShowStateChart` makes the state view once inside its host and loads the
 * documents' totals. It then calls `DrawStateChart`, which loads the kind chosen, works out both
 * balances and shows all the totals.
 */
#include "procedures/finance/FinanceCharts.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTimeAxis>
#include <QHash>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "data/Dictionary.h"
#include "data/TableManagers.h"
#include "procedures/finance/FinanceForms.h"
#include "runtime/Odbc.h"
#include "procedures/common/Shorthand.h"

namespace finance {

// A copy of the points of one series, in their stored order.
std::vector<ChartPoint> ChartData::series(int which) const
{
    std::vector<ChartPoint> out;
    for (const ChartPoint& p : points)
        if (p.series == which)
            out.push_back(p);
    return out;
}

// Two places with '.' and ' ' passed as the marks; the hover tooltips use it.
QString chartAmountText(const vrt::Decimal& amount) { return amount.format(2, u'.', u' '); }

// The amounts of one series in point order, joined by '*'; empty when the series has no points.
QString dataString(const ChartData& data, int series)
{
    QStringList parts;
    for (const ChartPoint& p : data.points)
        if (p.series == series)
            parts << chartAmountText(p.amount);
    return parts.join(QLatin1Char('*'));
}

// Up to ten dates, taken at the tenths of all the points. For 25 points, i = 1 gives (50 + 10) /
// 20 = 3, the rounded 2.5. With fewer than ten points some positions fall below 1 and are skipped,
// and others repeat a date. An invalid date gives an empty label, and no points give an empty
// string.
QString labelString(const ChartData& data)
{
    const int n = int(data.points.size());
    QStringList parts;
    for (int i = 1; i <= 10; ++i) {
        const int position = (n * i * 2 + 10) / 20; // n*i/10, halves up
        if (position < 1 || position > n)
            continue;
        const QDate d = data.points[size_t(position - 1)].date;
        parts << (d.isValid() ? QLocale().toString(d, QLocale::ShortFormat).trimmed() : QString());
    }
    return parts.join(QLatin1Char('*'));
}

namespace {

// Without a translator the text is used as it stands.
QString trText(const Translate& t, const char* text) { return t ? t(QString::fromUtf8(text)) : QString::fromUtf8(text); }

// Appends the rows of `sql` (date, amount[, type]) to `out` as `series` (0: the third column).
void readPoints(const std::string& sql, int series, std::vector<ChartPoint>& out)
{
    // A failed query (a nonzero return) leaves `out` as it was.
    vrt::FileManager& f = Access(Tbl::SQL_File);
    if (f.ExecSql(sql) != 0)
        return;
    while (f.Next() == 0) {
        // The first ten characters are read as an ISO date. Text that is no date gives an invalid
        // date: the point still counts in the totals, but `drawChart` skips it.
        const QDate date = QDate::fromString(QString::fromStdString(SQL().F1).left(10), Qt::ISODate);
        const auto amount = vrt::Decimal::parse(std::string_view(SQL().F2));
        // A third column that is no number gives 0, a series that no total counts and no line
        // draws. An amount that does not parse counts as zero.
        const int s = series ? series : std::atoi(SQL().F3.c_str());
        // Amounts count as they are shown: a document amount stored with more places (as
        // older rows hold it) is taken to the cent.
        out.push_back({date, amount ? amount->round(2) : vrt::Decimal(), s});
    }
}

using shorthand::table;

// Counts the writes to the tables the charts read.
quint64 financeWrites()
{
    // Only a change of this sum matters. `DrawFinanceChart` stores it, and
    // `redrawOverviewIfChanged` compares against it.
    quint64 n = 0;
    for (Tbl t : {Tbl::PrihodiRashodi, Tbl::IDokumenti, Tbl::UDokumenti})
        n += vrt::odbc::writesTo(Access(t).SqlName());
    return n;
}

} // namespace

// The query orders the points by date. With `totals`, income and expenses start at 0.00 and take
// series 1 and 2; any other type is in the points but in neither total.
ChartData loadIncomeExpenses(const Translate& translate, StateTotals* totals)
{
    ChartData d;
    d.legend1 = trText(translate, "Prihod");
    d.legend2 = trText(translate, "Trošak");
    readPoints("SELECT Datum,Iznos_DECIMAL,TipID FROM " + table(Tbl::PrihodiRashodi) + " Order by Datum", 0, d.points);
    if (totals) {
        totals->income = totals->expenses = vrt::Decimal::fromUnscaled(0, 2);
        for (const ChartPoint& p : d.points) {
            if (p.series == 1)
                totals->income += p.amount;
            else if (p.series == 2)
                totals->expenses += p.amount;
        }
    }
    return d;
}

// Outgoing documents are series 1 and incoming are series 2. The stable sort keeps outgoing before
// incoming on the same date, because they were appended first.
ChartData loadDocuments(const Translate& translate, StateTotals* totals)
{
    ChartData d;
    d.legend1 = trText(translate, "Izlazni dokumenti");
    d.legend2 = trText(translate, "Ulazni dokumenti");
    readPoints("SELECT Datum,Iznos_DECIMAL FROM " + table(Tbl::IDokumenti) + " WHERE UkljuciFin=1", 1, d.points);
    readPoints("SELECT Datum,Iznos_DECIMAL FROM " + table(Tbl::UDokumenti) + " WHERE UkljuciFin=1", 2, d.points);
    std::stable_sort(d.points.begin(), d.points.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.date < b.date; });
    if (totals) {
        totals->outgoing = totals->incoming = vrt::Decimal::fromUnscaled(0, 2);
        for (const ChartPoint& p : d.points)
            (p.series == 1 ? totals->outgoing : totals->incoming) += p.amount;
    }
    return d;
}

void drawChart(QChartView& view, const ChartData& data)
{
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setPlotAreaBackgroundBrush(QColor(0xEA, 0xF0, 0xFF)); // the pale blue grid
    chart->setPlotAreaBackgroundVisible(true);
    // `low` and `high` start at 0, so the amount axis always takes in zero.
    QDate first, last;
    double low = 0, high = 0;
    // A local midnight takes a time-zone lookup; the points share few dates.
    QHash<QDate, double> midnights;
    // Caches each date's local midnight in milliseconds, the x value of every point on that date.
    const auto midnight = [&midnights](const QDate& date) {
        auto it = midnights.constFind(date);
        if (it == midnights.constEnd())
            it = midnights.insert(date, double(date.startOfDay().toMSecsSinceEpoch()));
        return *it;
    };
    const QColor colours[] = {QColor(0, 128, 0), QColor(255, 0, 0)};
    for (int s = 1; s <= 2; ++s) {
        auto* line = new QLineSeries(chart);
        line->setName(s == 1 ? data.legend1 : data.legend2);
        QPen pen(colours[s - 1]);
        pen.setWidth(2);
        line->setPen(pen);
        line->setPointsVisible(true);
        std::vector<ChartPoint> points = data.series(s);
        QList<QPointF> drawn;
        drawn.reserve(qsizetype(points.size()));
        for (const ChartPoint& p : points) {
            if (!p.date.isValid())
                continue;
            const double y = p.amount.toDouble();
            drawn.append(QPointF(midnight(p.date), y));
            first = first.isValid() ? std::min(first, p.date) : p.date;
            last = last.isValid() ? std::max(last, p.date) : p.date;
            low = std::min(low, y);
            high = std::max(high, y);
        }
        line->replace(drawn); // all at once: one change for the series, not one a point
        // The lambda holds its own copy of the series' points. On hover it finds the point of the
        // hovered date whose amount is within half a cent of y (plus a share of y for large
        // amounts), and shows its date and amount. Leaving the point hides the tip.
        QObject::connect(line, &QLineSeries::hovered, line, [points](const QPointF& at, bool on) {
            if (!on) {
                QToolTip::hideText();
                return;
            }
            const QDate date = QDateTime::fromMSecsSinceEpoch(qint64(at.x())).date();
            for (const ChartPoint& p : points)
                if (p.date == date && std::abs(p.amount.toDouble() - at.y()) < 0.005 + 1e-9 * std::abs(at.y())) {
                    QToolTip::showText(QCursor::pos(), QLocale().toString(date, QLocale::ShortFormat) + QLatin1Char('\n')
                                                           + chartAmountText(p.amount).rightJustified(14));
                    return;
                }
        });
        chart->addSeries(line);
    }
    // Axes whose labels all differ: whole days apart on the dates, and amounts with the
    // decimals their steps need. A day and some room past the first and last points, so that
    // none sits half cut on the plot's edge. With nothing to show, the days around today and
    // 0 to 100.
    auto* x = new QDateTimeAxis(chart);
    x->setFormat(QLocale().dateFormat(QLocale::ShortFormat));
    if (!first.isValid())
        first = last = QDate::currentDate();
    // One day of room on each side. The tick count is the days spanned plus one, kept between 2
    // and 6: a single date spans 2 days after widening, so 3 ticks.
    first = first.addDays(-1), last = last.addDays(1);
    x->setTickCount(int(std::clamp<qint64>(first.daysTo(last) + 1, 2, 6)));
    x->setRange(first.startOfDay(), last.startOfDay());
    auto* y = new QValueAxis(chart);
    // Since `low` is at most 0 and `high` at least 0, this branch runs only when every amount is
    // zero or nothing was drawn, and the axis then runs from 0 to 100.
    if (high <= low)
        high = low + (low == 0 ? 100 : std::max(1.0, std::abs(low) / 10));
    // A twentieth of the span is added only beyond zero. For -200 to 800, room 50 gives -250 to
    // 850 before the nice numbers are applied.
    const double room = (high - low) / 20;
    y->setRange(low < 0 ? low - room : low, high > 0 ? high + room : high);
    y->applyNiceNumbers();
    const double step = (y->max() - y->min()) / std::max(1, y->tickCount() - 1);
    // Whole-number labels when a step between ticks is at least 1, two places otherwise.
    y->setLabelFormat(step >= 1 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setVisible(true);
    QChart* old = view.chart();
    view.setChart(chart);
    view.setRenderHint(QPainter::Antialiasing);
    // The old chart is deleted only after the view has taken the new one.
    delete old;
}

Translate FinanceCharts::translate() const
{
    // The returned function holds `this`, so it must not outlive the charts.
    return [this](const QString& text) { return m_side.translate(text); };
}

int FinanceCharts::DrawFinanceChart()
{
    QChartView* view = m_side.overviewChart();
    // Without its view (a start on another page) there is nothing to draw into: the overview
    // draws its chart when it makes the view.
    if (!view)
        return 0;
    // The stamp is taken before the reads, so a write made while they run brings one more redraw
    // at the next tick.
    m_overviewStamp = financeWrites();
    const int kind = m_side.overviewKind();
    overview = kind == 2 ? loadDocuments(translate()) : loadIncomeExpenses(translate());
    drawChart(*view, overview);
    return 0;
}

void FinanceCharts::redrawOverviewIfChanged()
{
    QChartView* view = m_side.overviewChart();
    if (view && view->isVisible() && financeWrites() != m_overviewStamp)
        DrawFinanceChart();
}

int FinanceCharts::ShowStateChart()
{
    // Kind 1 is chosen first, so the state chart always opens on the income and expenses.
    m_side.setStateKind(1);
    QWidget* host = m_side.stateHost();
    if (!m_state && host) {
        m_state = new QChartView(host);
        m_state->setObjectName(QStringLiteral("STANJE"));
        // A layout the host already has is taken to be a box layout; without one, a vertical
        // layout is made.
        auto* layout = host->layout() ? static_cast<QBoxLayout*>(host->layout()) : new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_state);
    }
    // The page shows the documents' totals too from the start, not only once the chart
    // has shown the documents.
    loadDocuments(translate(), &totals);
    return DrawStateChart();
}

int FinanceCharts::DrawStateChart()
{
    // Any kind other than 1 or 2 keeps the previous state data. The balances below are still
    // worked out from the totals as they stand, and shown.
    const int kind = m_side.stateKind();
    if (kind == 1)
        state = loadIncomeExpenses(translate(), &totals);
    else if (kind == 2)
        state = loadDocuments(translate(), &totals);
    totals.balance = totals.income - totals.expenses;
    totals.docBalance = totals.outgoing - totals.incoming;
    if (m_state)
        drawChart(*m_state, state);
    m_side.showTotals(totals);
    return 0;
}

} // namespace finance
