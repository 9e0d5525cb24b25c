// A session end (SIGTERM) while the program waits in a window of its own: a question, a form,
// a file dialog, one window over another. The program runs as velmora runs it, its frame's
// loop and session-end handling included; the windows are real, shown and waited for.
#include <gtest/gtest.h>

#include "controls/GanttView.h"
#include "controls/RibbonBar.h"
#include "procedures/organiser/window/Commands.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "runtime/FileDialog.h"
#include "runtime/MessageBox.h"
#include "runtime/Termination.h"
#include "runtime/WindowManager.h"
#include "shell/FrameWindow.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/FrameRun.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <optional>

using namespace organiser;

namespace {

// Shows the runtime's messages and file dialogs as the program does, in real windows that wait
// for an answer, and writes down what it was asked.
class RealWindows : public testsupport::ScriptedPresenter {
public:
    int message(const vrt::MessageArgs& args) override
    {
        ScriptedPresenter::message(args);
        answers.push_back(vrt::runMessageBox(args));
        return answers.back();
    }
    bool fileDialog(vrt::FileDialogArgs& args) override
    {
        ScriptedPresenter::fileDialog(args);
        return vrt::runFileDialog(args);
    }
    std::vector<int> answers;
};

// The windows that hold a loop of their own now, innermost last.
QList<QWidget*> openModals()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal())
            out << w;
    return out;
}

struct Case {
    const char* what;
    int page;      // the ribbon's tab the user goes to first
    int command;   // the ribbon's button pressed there
    int depth;     // how many windows are open, one over the other, when the end comes
    // Opens the window over the one on top (a nested case), or nothing.
    std::function<void(QWidget* top)> deeper;
    // What the shown windows are, in any order: a form by its name, others by their class.
    QStringList kinds;
    bool unsavedPlan = false; // an activity is added to the plan first
};

// Velmora's frame run from its own loop: for a case that asks about the plan the planning tab
// and "Dodaj aktivnost" (the plan now unsaved), then the case's tab and button; once its windows are up, SIGTERM. Answers the
// frame's exit code, or none when it was still running a minute on.
struct SessionEndRun {
    const Case& c;
    int step = 0;
    QStringList shown;
    QElapsedTimer sinceEnd;

    std::optional<int> run(const shell::FrameOptions& options, shell::FrameHost& host)
    {
        QPointer<shell::FrameWindow> frame;
        QTimer user;
        user.setInterval(20);
        const auto click = [&](int id) {
            auto* b = frame->ribbon()->findChild<QToolButton*>(QStringLiteral("ribbonButton%1").arg(id));
            EXPECT_NE(b, nullptr) << id;
            if (b)
                QTest::mouseClick(b, Qt::LeftButton);
        };
        const auto tab = [&](int page) {
            auto* tabs = frame->ribbon()->findChild<QTabBar*>();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(frame->ribbon()->tabIndexOfId(page * 100000)).center());
        };
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<shell::FrameWindow*>(w))
                    frame = f;
            auto* organiser = frame ? frame->findChild<OrganiserWindow*>() : nullptr;
            if (!organiser || frame->centralPage() != organiser || !organiser->isVisible())
                return;
            auto* gantt = qobject_cast<controls::GanttView*>(organiser->hosted().gantt);
            const QList<QWidget*> modals = openModals();
            if (step == 0 && !c.unsavedPlan) {
                step = 3;
                tab(c.page);
            } else if (step == 0) {
                tab(5);
                step = 1;
            } else if (step == 1 && organiser->shownPage() == 5 && gantt && gantt->isVisible()) {
                click(cmd::PlanAddActivity);
                step = 2;
            } else if (step == 2 && gantt && gantt->model().isModified() && gantt->editing()) {
                gantt->EditClose();
                tab(c.page);
                step = 3;
            } else if (step == 3 && organiser->shownPage() == c.page) {
                // The button's command runs from the frame's loop, as a click on it does.
                QTimer::singleShot(0, frame, [&, id = c.command] { click(id); });
                step = 4;
            } else if (step == 4 && modals.size() == 1 && c.deeper) {
                QWidget* top = modals.last();
                QTimer::singleShot(0, top, [&, top] { c.deeper(top); });
                step = 5;
            } else if ((step == 4 || step == 5) && modals.size() == c.depth) {
                for (QWidget* w : modals)
                    shown << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
                step = 6;
                user.stop();
                sinceEnd.start();
                ::raise(SIGTERM);
            }
        });
        user.start();
        const std::optional<int> code = testsupport::runFrameBounded(options, host);
        // What a window left for the loop it ran in (a deleted form) goes now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return code;
    }
};

} // namespace

// A session end closes whatever window the program waits in, however deep, and the program
// ends within a few seconds: the question of Izlaz about the unsaved plan, a form, a file
// dialog, a picker over a form and a message over a form. What they asked about is not done:
// the plan is not saved, the form's new record is not kept.
TEST_F(AssembledOrganiserTest, ASessionEndClosesEveryWindowTheProgramWaitsIn)
{
    const auto pressOn = [](const char* name) {
        return [name](QWidget* top) {
            auto* b = top->findChild<QAbstractButton*>(QLatin1String(name));
            ASSERT_NE(b, nullptr) << name;
            QTest::mouseClick(b, Qt::LeftButton);
        };
    };
    const Case cases[] = {
        {"the question of Izlaz", 5, cmd::Exit, 1, nullptr, {"QMessageBox"}, true},
        {"a form", 7, cmd::PasswordInsert, 1, nullptr, {"F_PASS_Password"}},
        {"the file dialog of Otvori", 5, cmd::PlanOpen, 1, nullptr, {"QFileDialog"}},
        {"a picker over a form", 7, cmd::PasswordInsert, 2, pressOn("?CALLLOOKUP"), {"F_PASS_Password", "T_PASS_Kategorija"}},
        {"a message over a form", 7, cmd::PasswordInsert, 2,
         [](QWidget* top) {
             // A length past the longest password: the form says so in a message of its own.
             auto* length = top->findChild<QSpinBox*>(QStringLiteral("?LN:PASSLENGTH"));
             ASSERT_NE(length, nullptr);
             length->setValue(500);
             QTest::mouseClick(top->findChild<QPushButton*>(QStringLiteral("?BUTTON1")), Qt::LeftButton);
         },
         {"F_PASS_Password", "QMessageBox"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string passwordsBefore = query("SELECT COUNT(*) FROM Passwords")[0];
        frameOptions = shell::FrameOptions::standard();
        frameOptions.dataFolder = m_folder->path();
        frameOptions.settings = nullptr;
        frameHost = shell::programHost(frameOptions);
        auto windows = std::make_shared<RealWindows>();
        vrt::setPresenter(windows);
        const testsupport::OnScopeExit presenterBack([] { testsupport::installScriptedPresenter(); });
        const testsupport::ScopedDialogRunner realForms(vrt::DialogRunner{}); // forms run their own loop
        SessionEndRun program{c, 0, {}, {}};
        const std::optional<int> code = program.run(frameOptions, *frameHost);
        ASSERT_TRUE(code.has_value()) << "still running a minute on, at step " << program.step;
        EXPECT_EQ(*code, 0);
        ASSERT_EQ(program.step, 6);
        EXPECT_LT(program.sinceEnd.elapsed(), 4000) << "ended in a few seconds";
        QStringList kinds = c.kinds;
        kinds.sort();
        program.shown.sort();
        EXPECT_EQ(program.shown, kinds);
        EXPECT_TRUE(openModals().isEmpty()) << "no window is left open";
        // Answered as nobody pressing would: the plan's question with Prekid, nothing saved.
        for (int answer : windows->answers)
            EXPECT_TRUE(answer == vrt::BUTTON_CANCEL || answer == vrt::BUTTON_NO || answer == vrt::BUTTON_OK) << answer;
        EXPECT_EQ(query("SELECT COUNT(*) FROM Passwords")[0], passwordsBefore) << "the form's new record is not kept";
        EXPECT_TRUE(QDir(m_folder->path()).entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files).isEmpty())
            << "the unsaved plan is not saved";
    }
}
