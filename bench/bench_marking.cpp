// Marking every row of a 60,000-row list, by Ctrl+A and by a Shift+click from the first row
// to the last, on a browse list with its marks, against a plain Qt table view selecting the
// same rows the same way and reading back which rows are selected. The two are measured in
// turns, in the same run. Prints the medians, the ratios and the peak memory; exits non-zero
// when a ratio is over 1.5.
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "extensions/WinMark.h"
#include "extensions/WinMarkView.h"
#include "runtime/Browse.h"
#include "runtime/BrowseView.h"

namespace {

constexpr int kRows = 60000;
constexpr double kRatioTarget = 1.5;

int rows = kRows;

QString text(int id) { return QStringLiteral("Zapis %1").arg(id); }

// The list's rows, ids 1..rows, held in memory so that both sides do the same reading.
class Rows : public vrt::BrowseSource {
public:
    QStringList headers() const override { return {QStringLiteral("Naziv")}; }
    std::vector<vrt::BrowseRow> fetchRows(const vrt::BrowseQuery&) override
    {
        std::vector<vrt::BrowseRow> out;
        out.reserve(size_t(rows));
        for (int id = 1; id <= rows; ++id)
            out.push_back({id, {text(id)}});
        return out;
    }
    bool load(const QVariant& id) override
    {
        const int n = id.toInt();
        return n >= 1 && n <= rows;
    }
    std::optional<QVariant> primeRecord() override { return std::nullopt; }
    bool deleteRecord(const QVariant&) override { return false; }
};

class PlainModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return text(index.row() + 1);
        return {};
    }
};

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &up);
}

void clickRow(QTableView& view, int row, Qt::KeyboardModifiers modifiers)
{
    view.scrollTo(view.model()->index(row, 0));
    settle();
    const QPoint at = view.visualRect(view.model()->index(row, 0)).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(view.viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(view.viewport(), &up);
}

enum class How { CtrlA, ShiftClick };

// Milliseconds until every row is marked and the list shows it; -1 when not every row is.
double ours(How how)
{
    Rows source;
    vrt::Browse browse(source);
    browse.resetFromView();
    ext::WINMARKCLASS marks;
    marks.INIT(browse);
    vrt::BrowseView view(browse);
    new ext::WinMarkView(view, marks);
    view.resize(600, 400);
    view.show();
    settle();
    browse.completeIds();
    if (how == How::ShiftClick) {
        clickRow(view, 0, Qt::NoModifier);
        settle();
    }
    const double ms = bench::timeMs([&] {
        if (how == How::CtrlA)
            press(&view, Qt::Key_A, Qt::ControlModifier);
        else
            clickRow(view, rows - 1, Qt::ShiftModifier);
        settle();
    });
    return marks.MARKQ.size() == size_t(rows) && marks.SETQUEUERECORD(rows / 2) ? ms : -1;
}

// The floor: a plain table view selecting the same rows, and the ids of the selected rows read
// back, as the marks are.
double plain(How how)
{
    PlainModel model;
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.resize(600, 400);
    view.show();
    settle();
    if (how == How::ShiftClick) {
        clickRow(view, 0, Qt::NoModifier);
        settle();
    }
    std::vector<QVariant> ids;
    const double ms = bench::timeMs([&] {
        if (how == How::CtrlA)
            press(&view, Qt::Key_A, Qt::ControlModifier);
        else
            clickRow(view, rows - 1, Qt::ShiftModifier);
        settle();
        const QModelIndexList selected = view.selectionModel()->selectedRows();
        ids.reserve(size_t(selected.size()));
        for (const QModelIndex& index : selected)
            ids.emplace_back(index.row() + 1);
    });
    return ids.size() == size_t(rows) ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--rows")
            rows = std::max(2, std::atoi(argv[i + 1]));
    const int roundsWanted = bench::roundsArg(argc, argv, bench::kRounds);
    bench::Samples s;
    const bool ok = bench::interleave(roundsWanted,
                                      {{"plain all", [] { return plain(How::CtrlA); }},
                                       {"ours all", [] { return ours(How::CtrlA); }},
                                       {"plain run", [] { return plain(How::ShiftClick); }},
                                       {"ours run", [] { return ours(How::ShiftClick); }}},
                                      s);
    bench::Report report("marking a list of " + std::to_string(rows) + " rows", roundsWanted);
    if (!ok)
        report.fail("not every row was marked");
    report.ratio("Ctrl+A marks every row", s["ours all"], s["plain all"], kRatioTarget);
    report.ratio("Shift+click marks a run of all rows", s["ours run"], s["plain run"], kRatioTarget);
    return report.finish();
}
