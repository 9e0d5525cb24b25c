// A shown toolbar of 1,000 buttons with captions, against Qt's own QToolBar given the same
// 1,000 actions the same way, each time with the events that lay the toolbar out and paint it
// processed: adding them on one row and on two, removing them one by one, and a window whose
// 1,000 buttons end before their toolbar. The two are measured in turns, in the same run.
// Prints the medians, the ratios and the peak memory; exits non-zero when a ratio is over 1.5.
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

// The buttons a toolbar shows, less the one that opens its overflow.
qsizetype buttonsOn(QToolBar* bar)
{
    qsizetype n = 0;
    for (QToolButton* tool : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        n += tool->objectName() != QLatin1String("qt_toolbar_ext_button") ? 1 : 0;
    return n;
}

enum class Work { Add, AddInTwoRows, Remove, WindowEnds };

// Milliseconds of the work on a shown CFCTOOLBAR; -1 when its buttons are not as they should be.
double ours(Work work)
{
    auto window = std::make_unique<QWidget>();
    window->resize(800, 60);
    auto toolbar = std::make_unique<CFCTOOLBAR>();
    CFCCOMMANDCNT counter;
    counter.INIT(16000);
    toolbar->SETCOMMANDCNT(counter);
    toolbar->CREATETOOLBAR(window.get());
    if (work == Work::AddInTwoRows) {
        QRect rows;
        toolbar->SETROWS(2, true, rows);
    }
    window->show();
    showAdded();
    auto buttons = std::make_unique<std::deque<CFCTBRBUTTON>>(kButtons);
    const auto addAll = [&] {
        for (int i = 0; i < kButtons; ++i)
            toolbar->ADDBUTTON((*buttons)[size_t(i)], caption(i));
        showAdded();
    };
    if (work == Work::Remove || work == Work::WindowEnds)
        addAll();
    double ms = 0;
    bool right = false;
    switch (work) {
    case Work::Add:
    case Work::AddInTwoRows:
        ms = bench::timeMs(addAll);
        right = toolbar->BUTTONCOUNT() == kButtons && toolbar->toolOf(buttons->back().BUTTONID) &&
                (work == Work::AddInTwoRows ? toolbar->GETROWS() == 2
                                            : toolbar->HWNDTB()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly).size() >= kButtons);
        break;
    case Work::Remove:
        ms = bench::timeMs([&] {
            while (!buttons->empty())
                buttons->pop_front();
            showAdded();
            dropDeleted();
        });
        right = toolbar->BUTTONCOUNT() == 0 && buttonsOn(toolbar->HWNDTB()) == 0;
        break;
    case Work::WindowEnds:
        // The window's members end in turn: its buttons before its toolbar.
        ms = bench::timeMs([&] {
            buttons.reset();
            toolbar.reset();
            window.reset();
            dropDeleted();
        });
        right = true;
        break;
    }
    buttons.reset();
    toolbar.reset(); // before the buttons, so that they leave no toolbar to lay out again
    window.reset();
    dropDeleted();
    return right ? ms : -1;
}

// The floor: Qt's QToolBar, shown, given the same 1,000 actions with the same captions. Qt has
// no toolbar in rows: the floor of two rows is its one row; its window's end deletes the
// actions before the window, as ours deletes its buttons before the toolbar.
double qtFloor(Work work)
{
    auto window = std::make_unique<QWidget>();
    window->resize(800, 60);
    auto* bar = new QToolBar(window.get());
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    window->show();
    showAdded();
    std::vector<QAction*> actions;
    const auto addAll = [&] {
        for (int i = 0; i < kButtons; ++i)
            actions.push_back(bar->addAction(caption(i)));
        showAdded();
    };
    if (work == Work::Remove || work == Work::WindowEnds)
        addAll();
    double ms = 0;
    bool right = false;
    switch (work) {
    case Work::Add:
    case Work::AddInTwoRows:
        ms = bench::timeMs(addAll);
        right = bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly).size() >= kButtons;
        break;
    case Work::Remove:
        ms = bench::timeMs([&] {
            for (QAction* a : actions)
                delete a;
            showAdded();
            dropDeleted();
        });
        right = buttonsOn(bar) == 0;
        break;
    case Work::WindowEnds:
        // The actions end first, as a window's buttons do.
        ms = bench::timeMs([&] {
            for (QAction* a : actions)
                delete a;
            window.reset();
            dropDeleted();
        });
        right = true;
        break;
    }
    window.reset();
    dropDeleted();
    return right ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = bench::roundsArg(argc, argv, bench::kRounds);
    bench::Samples s;
    const std::vector<std::pair<Work, std::string>> works = {
        {Work::Add, "add and show 1,000 buttons"},
        {Work::AddInTwoRows, "the same on two rows"},
        {Work::Remove, "remove them one by one"},
        {Work::WindowEnds, "a window whose buttons end first"}};
    std::vector<bench::Variant> variants;
    for (const auto& [work, name] : works) {
        const Work w = work;
        variants.push_back({"qt " + name, [w] { return qtFloor(w); }});
        variants.push_back({"ours " + name, [w] { return ours(w); }});
    }
    const bool ok = bench::interleave(rounds, variants, s);
    bench::Report report("toolbar with " + std::to_string(kButtons) + " buttons", rounds);
    if (!ok)
        report.fail("the buttons were not as they should be");
    for (const auto& [work, name] : works)
        report.ratio(name, s["ours " + name], s["qt " + name], kRatioTarget);
    return report.finish();
}
