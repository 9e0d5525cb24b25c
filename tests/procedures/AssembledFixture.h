#pragma once
// The organiser window as velmora opens it: W_First over a small sample database, inside the
// program's frame with its ribbon, caption strip and key filters.
#include "chrome/WindowPainter.h"
#include "controls/Controls.h"
#include "controls/RibbonBar.h"
#include "procedures/assembly/OrganiserAssembly.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "runtime/Notify.h"
#include "shell/FrameWindow.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QStyle>
#include <QTabBar>
#include <QTest>

#include <optional>

class AssembledOrganiserTest : public OrganiserListsTest {
protected:
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sample = fill();
        clearTreeQueues();
        controls::registerBuiltInControls();
    }
    void TearDown() override
    {
        closeWindow();
        OrganiserListsTest::TearDown();
    }
public: // tables of cases drive the window through these
    // As velmora opens it: the frame shown maximised, the organiser started from its event loop
    // inside it. The first display waits for whatever the start runs first (a backup at start).
    void openWindow(int firstDisplayMs = 10000)
    {
        closeWindow();
        lookBefore = {QApplication::style()->name(), qApp->styleSheet()};
        frameOptions = shell::FrameOptions::standard();
        frameOptions.dataFolder = m_folder->path();
        frameOptions.settings = nullptr; // the user's saved frame position stays out of the test
        frameHost = shell::programHost(frameOptions);
        frame = std::make_unique<shell::FrameWindow>(frameOptions, *frameHost);
        pxp::themeFrameWindow(frame.get());
        frame->open();
        ASSERT_TRUE(testsupport::waitFor([this] { return frame->findChild<organiser::OrganiserWindow*>() != nullptr; }))
            << "the organiser window did not open";
        window.reset(frame->findChild<organiser::OrganiserWindow*>());
        // It has reported in once the frame shows it in place of the waiting text.
        ASSERT_TRUE(testsupport::waitFor([this] { return frame->centralPage() == window.get() && window->isVisible(); }, firstDisplayMs))
            << "the first display";
        panes = window->findChild<organiser::OrganiserPanes*>();
        ASSERT_NE(panes, nullptr);
    }
    // Opened as above, with the keyboard's window active, for tests that type.
    void openActiveWindow()
    {
        openWindow();
        if (HasFatalFailure())
            return;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The organiser goes first, as the frame's close has it save its own layout before the
    // frame goes.
    void closeWindow()
    {
        window.reset();
        frame.reset();
        frameHost.reset();
        // The frame's skin is the whole application's: the look in force before comes back.
        if (lookBefore) {
            qApp->setStyleSheet(lookBefore->second);
            QApplication::setStyle(lookBefore->first);
            lookBefore.reset();
        }
    }
    // The ribbon's tab for `page`, chosen with the mouse.
    void showPage(int page)
    {
        if (window->shownPage() != page) {
            controls::RibbonBar* ribbon = frame->ribbon();
            ASSERT_NE(ribbon, nullptr);
            auto* tabs = ribbon->findChild<QTabBar*>();
            ASSERT_NE(tabs, nullptr);
            const int index = ribbon->tabIndexOfId(page * 100000);
            ASSERT_GE(index, 0) << "no ribbon tab for page " << page;
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return window->shownPage() == page; }));
        QApplication::processEvents();
    }
    organiser::OrganiserList& list(int control) { return panes->lists().list(control); }

    organiser::SampleResult sample;
    shell::FrameOptions frameOptions;
    std::unique_ptr<shell::FrameHost> frameHost;
    std::unique_ptr<shell::FrameWindow> frame;
    // Made by the frame and held in it; deleted before the frame.
    std::unique_ptr<organiser::OrganiserWindow> window;
    organiser::OrganiserPanes* panes = nullptr;

private:
    std::optional<std::pair<QString, QString>> lookBefore; // style and style sheet
};
