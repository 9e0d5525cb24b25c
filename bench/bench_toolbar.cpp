// Adding 1,000 buttons with captions to a shown toolbar and showing them (the events that lay
// the toolbar out and paint it processed), against Qt's own QToolBar given the same 1,000
// actions the same way; the two are measured in turns, in the same run. Prints the medians,
// the ratio and the peak memory; exits non-zero when the ratio is over 1.5.
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "chrome/ChromeGlobals.h"
#include "chrome/Toolbar.h"

namespace {

constexpr int kButtons = 1000;
constexpr double kRatioTarget = 1.5;

QString caption(int i) { return QStringLiteral("Gumb %1").arg(i + 1); }

// The events that show what was added: the toolbar laid out and painted.
void showAdded()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void dropDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Milliseconds of adding and showing the buttons on a shown CFCTOOLBAR; -1 when they are not
// all there.
double ours()
{
    auto window = std::make_unique<QWidget>();
    window->resize(800, 60);
    auto toolbar = std::make_unique<CFCTOOLBAR>();
    CFCCOMMANDCNT counter;
    counter.INIT(16000);
    toolbar->SETCOMMANDCNT(counter);
    toolbar->CREATETOOLBAR(window.get());
    window->show();
    showAdded();
    std::deque<CFCTBRBUTTON> buttons(kButtons);
    const double ms = bench::timeMs([&] {
        for (int i = 0; i < kButtons; ++i)
            toolbar->ADDBUTTON(buttons[size_t(i)], caption(i));
        showAdded();
    });
    const bool all = toolbar->BUTTONCOUNT() == kButtons && toolbar->toolOf(buttons.back().BUTTONID) &&
                     toolbar->HWNDTB()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly).size() >= kButtons;
    toolbar.reset(); // before the buttons, so that they leave no toolbar to lay out again
    window.reset();
    dropDeleted();
    return all ? ms : -1;
}

// The floor: Qt's QToolBar, shown, given the same 1,000 actions with the same captions.
double qtFloor()
{
    auto window = std::make_unique<QWidget>();
    window->resize(800, 60);
    auto* bar = new QToolBar(window.get());
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    window->show();
    showAdded();
    const double ms = bench::timeMs([&] {
        for (int i = 0; i < kButtons; ++i)
            bar->addAction(caption(i));
        showAdded();
    });
    const bool all = bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly).size() >= kButtons;
    window.reset();
    dropDeleted();
    return all ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = bench::roundsArg(argc, argv, bench::kRounds);
    bench::Samples s;
    const bool ok = bench::interleave(rounds, {{"qt", qtFloor}, {"ours", ours}}, s);
    bench::Report report("toolbar with " + std::to_string(kButtons) + " buttons", rounds);
    if (!ok)
        report.fail("the buttons were not all shown");
    report.ratio("add and show 1,000 buttons", s["ours"], s["qt"], kRatioTarget);
    return report.finish();
}
