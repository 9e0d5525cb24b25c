// A shown task panel of 80,000 tasks under one header, against Qt's own QListWidget given the
// same 80,000 titles, each time with the events that lay the list out and paint it processed:
// adding them and showing them, and twenty steps of the mouse wheel down the list (each
// painted) once the list is measured, as it is a moment after it shows. The two are measured in turns, in the same run. Prints the medians, the ratios and
// the peak memory; exits non-zero when a ratio is over its target.
#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>

#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "chrome/TaskPanel.h"
#include "chrome/TaskPanelView.h"

namespace {

constexpr int kTasks = 80000;
constexpr int kSteps = 20;
constexpr double kAddTarget = 2.0;
constexpr double kWheelTarget = 2.0;

QString title(int i) { return QStringLiteral("Zadatak %1").arg(i + 1); }

void showAll()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// One notch of the wheel down, delivered as the window system would, and painted.
void wheelDown(QWidget* viewport)
{
    const QPointF at(40, 40);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    viewport->repaint();
}

enum class Work { Add, Wheel };

// Milliseconds of the work on a shown task panel; -1 when it is not as it should be.
double ours(Work work)
{
    auto window = std::make_unique<QWidget>();
    window->resize(260, 600);
    auto owned = std::make_unique<POTASKPANELCLASS>();
    POTASKPANELCLASS& panel = *owned;
    auto* view = new TaskPanelView(panel, window.get());
    view->setGeometry(0, 0, 260, 600);
    window->show();
    showAll();
    const auto addAll = [&] {
        const long header = panel.ADDHEADER(QStringLiteral("Zadaci"), 0);
        for (int i = 0; i < kTasks; ++i)
            panel.ADDTASK(header, title(i), 0);
        panel.REFRESH();
        showAll();
    };
    double ms = 0;
    bool right = false;
    if (work == Work::Add) {
        ms = bench::timeMs(addAll);
        right = panel.headers().size() == 1 && panel.headers()[0].TASKQUEUE.size() == size_t(kTasks);
    } else {
        addAll();
        // As the user meets it: the rest of the list is measured a moment after it is shown.
        for (int i = 0; i < 2000 && !view->layoutExact(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        const int before = panel.SCROLLPOS;
        ms = bench::timeMs([&] {
            for (int i = 0; i < kSteps; ++i)
                wheelDown(view->viewport());
        });
        right = view->layoutExact() && panel.SCROLLPOS > before;
    }
    window.reset();
    owned.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return right ? ms : -1;
}

// The floor: Qt's QListWidget, shown, given the same titles one by one.
double qtFloor(Work work)
{
    auto window = std::make_unique<QWidget>();
    window->resize(260, 600);
    auto* list = new QListWidget(window.get());
    list->setGeometry(0, 0, 260, 600);
    window->show();
    showAll();
    const auto addAll = [&] {
        for (int i = 0; i < kTasks; ++i)
            list->addItem(title(i));
        showAll();
    };
    double ms = 0;
    bool right = false;
    if (work == Work::Add) {
        ms = bench::timeMs(addAll);
        right = list->count() == kTasks;
    } else {
        addAll();
        const int before = list->verticalScrollBar()->value();
        ms = bench::timeMs([&] {
            for (int i = 0; i < kSteps; ++i)
                wheelDown(list->viewport());
        });
        right = list->verticalScrollBar()->value() > before;
    }
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return right ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = bench::roundsArg(argc, argv, bench::kRounds);
    bench::Samples s;
    const std::vector<bench::Variant> variants = {
        {"qt add", [] { return qtFloor(Work::Add); }},
        {"ours add", [] { return ours(Work::Add); }},
        {"qt wheel", [] { return qtFloor(Work::Wheel); }},
        {"ours wheel", [] { return ours(Work::Wheel); }},
    };
    const bool ok = bench::interleave(rounds, variants, s);
    bench::Report report("task panel with " + std::to_string(kTasks) + " tasks", rounds);
    if (!ok)
        report.fail("the panel or the list was not as it should be");
    report.ratio("add and show 80,000 tasks", s["ours add"], s["qt add"], kAddTarget);
    report.ratio(std::to_string(kSteps) + " wheel steps, each painted", s["ours wheel"], s["qt wheel"], kWheelTarget);
    return report.finish();
}
