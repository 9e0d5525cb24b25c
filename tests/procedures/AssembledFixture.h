#pragma once
// The organiser window as velmora opens it: W_First over a small sample database.
#include "controls/Controls.h"
#include "procedures/assembly/OrganiserAssembly.h"
#include "procedures/organiser/lists/ListWidgets.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "runtime/Notify.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>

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
        window.reset();
        OrganiserListsTest::TearDown();
    }
public: // tables of cases drive the window through these
    // As the frame opens it, at a size that shows every pane.
    void openWindow()
    {
        window.reset(organiser::W_First(vrt::registerReceiver(new QObject(qApp)), nullptr));
        ASSERT_TRUE(window);
        panes = window->findChild<organiser::OrganiserPanes*>();
        ASSERT_NE(panes, nullptr);
        window->resize(1300, 800);
        window->show();
        ASSERT_TRUE(testsupport::waitFor([this] { return window->isVisible(); })) << "the first display";
    }
    // The ribbon's page, as the frame notifies it.
    void showPage(int page)
    {
        vrt::notify(window->receiverId(), 2, page);
        ASSERT_TRUE(testsupport::waitFor([&] { return window->shownPage() == page; }));
        QApplication::processEvents();
    }
    organiser::OrganiserList& list(int control) { return panes->lists().list(control); }

    organiser::SampleResult sample;
    std::unique_ptr<organiser::OrganiserWindow> window;
    organiser::OrganiserPanes* panes = nullptr;
};
