// The organiser window walked by the keyboard alone: real key events sent to the widget that
// has the keyboard, as Qt delivers them.
#include <gtest/gtest.h>

#include "controls/OrganiserControls.h"
#include "controls/RibbonBar.h"
#include "procedures/organiser/window/Commands.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace organiser;

namespace {

using testsupport::waitFor;

class MainWindowKeys : public AssembledOrganiserTest {
protected:
    // The contact page, its list holding the keyboard on its first row.
    OrganiserListView* contactList()
    {
        openWindow();
        showPage(8);
        OrganiserListView* view = panes->view(ctl::Kontakti);
        EXPECT_TRUE(waitFor([&] {
            return list(ctl::Kontakti).rowCount() > 1 && panes->tree(tree::ContactGroups)->currentIndex().isValid();
        }));
        view->setCurrentIndex(view->model()->index(0, view->currentIndex().column()));
        view->setFocus(Qt::OtherFocusReason);
        return view;
    }
    // The address book's "Izmjena" of a group, holding the keyboard; the forms it opens are
    // counted in `opened`.
    QPushButton* focusedButton()
    {
        contactList();
        auto* change = qobject_cast<QPushButton*>(window->manager().control(ctl::ContactGroupChangeButton));
        EXPECT_NE(change, nullptr);
        if (change)
            change->setFocus(Qt::TabFocusReason);
        return change;
    }
    int opened = 0;
    testsupport::ScopedDialogRunner forms{[this](QDialog&) {
        ++opened;
        return int(QDialog::Rejected);
    }};
    void key(int k, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* to = window->focusWidget();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, Qt::Key(k), modifiers);
    }
};

struct TabCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
};

TEST_F(MainWindowKeys, TabShiftTabAndCtrlTabMoveOnOutOfAListWithRows)
{
    for (const TabCase& c : {TabCase{"Tab", Qt::Key_Tab, {}}, TabCase{"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
                             TabCase{"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier},
                             TabCase{"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}}) {
        SCOPED_TRACE(c.name);
        OrganiserListView* view = contactList();
        ASSERT_EQ(window->focusWidget(), view);
        const QModelIndex before = view->currentIndex();
        key(c.key, c.modifiers);
        EXPECT_NE(window->focusWidget(), view) << "the key stayed in the list";
        EXPECT_EQ(view->currentIndex(), before) << "the key moved within the list";
        window.reset();
    }
}

TEST_F(MainWindowKeys, EnterOnAFocusedButtonPressesIt)
{
    QPushButton* change = focusedButton();
    ASSERT_NE(change, nullptr);
    ASSERT_EQ(window->focusWidget(), change);
    key(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return opened == 1; })) << "Enter did not press the button";
    // The keypad's Enter too; the button keeps the keyboard.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(waitFor([&] { return opened == 2; }));
    EXPECT_EQ(window->focusWidget(), change);
}

// Shift+Enter is no press: only Enter alone (or the keypad's) is.
TEST_F(MainWindowKeys, ShiftEnterOnAButtonIsNotAPress)
{
    ASSERT_NE(focusedButton(), nullptr);
    key(Qt::Key_Return, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(opened, 0);
}

// The frame's ribbon buttons, with the keyboard on them: Return, the keypad's Enter and Space
// each press the button once, as a click does: a command runs, a menu button opens its menu.
TEST_F(MainWindowKeys, EnterAndSpacePressTheRibbonsButtons)
{
    openWindow();
    std::vector<int> executed;
    QObject::connect(frame->ribbon(), &controls::RibbonBar::executed, [&](int id) { executed.push_back(id); });
    struct Press {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Press presses[] = {{"Return", Qt::Key_Return, {}}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                             {"Space", Qt::Key_Space, {}}};
    struct Button {
        int page, id;
        bool form; // opens a form
    };
    for (const Button& b : {Button{8, cmd::ContactInsert, true}, Button{8, cmd::ContactSubgroupInsert, true},
                            Button{7, cmd::PasswordCategoryInsert, true}, Button{1, cmd::SettingsMenu, false}}) {
        showPage(b.page);
        auto* button = frame->ribbon()->findChild<QToolButton*>(QStringLiteral("ribbonButton%1").arg(b.id));
        ASSERT_NE(button, nullptr) << b.id;
        for (const Press& p : presses) {
            SCOPED_TRACE(std::to_string(b.id) + " " + p.name);
            executed.clear();
            opened = 0;
            bool menuShown = false;
            if (!b.form) // the menu, open, is closed as Esc would
                QTimer::singleShot(0, [&] {
                    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
                    menuShown = true;
                    QApplication::activePopupWidget()->close();
                });
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key(p.key), p.modifiers);
            EXPECT_TRUE(waitFor([&] { return !executed.empty() && (!b.form || opened == 1); }));
            EXPECT_EQ(executed, std::vector<int>{b.id});
            if (!b.form) {
                EXPECT_TRUE(menuShown);
            }
        }
    }
}

} // namespace
