/*
 * Drives the keyboard extensions through Qt's test keys and checks where focus, clicks and menus
 * end up. Form builds a shown dialog of three line edits and a default OK button that counts its
 * clicks. wire hands every control, then the dialog, to an ENTERISTABCLASS on which each test has
 * already called INIT. The tab popup tests override choose with a picker, so the menu is built and
 * acted on without ever being shown. The edit-in-place tests call newDate and TAKEKEY directly,
 * with no widget.
 */
#include <functional>
#include <gtest/gtest.h>

#include "extensions/EditInPlace.h"
#include "extensions/EnterIsTab.h"
#include "extensions/TabPopup.h"
#include "runtime/DateTime.h"
#include "runtime/WindowManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include "tests/support/WaitFor.h"

namespace {

// The dialog is held by value and the four widgets are its children, so they are destroyed with it
// when the Form goes out of scope.
struct Form {
    QDialog dialog;
    QLineEdit* a = new QLineEdit(&dialog);
    QLineEdit* b = new QLineEdit(&dialog);
    QLineEdit* c = new QLineEdit(&dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    // Counts presses of OK; the tests read it to tell whether Enter reached the default button.
    int clicks = 0;
    Form()
    {
        auto* l = new QVBoxLayout(&dialog);
        for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c), static_cast<QWidget*>(ok)})
            l->addWidget(w);
        // As the default button, OK is what the dialog presses on Enter in a line edit, unless
        // something takes the key first.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++clicks; });
        dialog.show();
        dialog.activateWindow();
        a->setFocus();
    }
    // Each control is handed over before the window itself.
    void wire(SSTF::ENTERISTABCLASS& keys)
    {
        for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c), static_cast<QWidget*>(ok)})
            keys.INITCONTROL(w);
        keys.INITWINDOW(&dialog);
    }
};

TEST(EnterIsTab, EnterMovesOnAndEscBack)
{
    Form f;
    SSTF::ENTERISTABCLASS keys;
    // The fourth flag is true here, and Esc moves focus back instead of closing the dialog, as the
    // Esc press below shows.
    keys.INIT(true, false, false, true);
    f.wire(keys);
    WAIT_TRUE(f.a->hasFocus());
    // Return on a moves focus to b without pressing OK, so clicks stays 0.
    QTest::keyClick(f.a, Qt::Key_Return);
    WAIT_TRUE(f.b->hasFocus());
    EXPECT_EQ(f.clicks, 0);
    // Keypad Enter, sent with KeypadModifier, moves on just as Return does.
    QTest::keyClick(f.b, Qt::Key_Enter, Qt::KeypadModifier);
    WAIT_TRUE(f.c->hasFocus());
    // Esc went on the controls that already had Enter: one press moves back exactly once.
    QTest::keyClick(f.c, Qt::Key_Escape);
    WAIT_TRUE(f.b->hasFocus());
    EXPECT_TRUE(f.dialog.isVisible());
}

TEST(EnterIsTab, WithoutEscItKeepsItsActionAndInactiveChangesNothing)
{
    {
        Form f;
        SSTF::ENTERISTABCLASS keys;
        // The fourth flag is false here, so Esc is left alone and the dialog's own reject hides
        // it.
        keys.INIT(true, false, false, false);
        f.wire(keys);
        WAIT_TRUE(f.a->hasFocus());
        QTest::keyClick(f.a, Qt::Key_Escape);
        WAIT_TRUE(!f.dialog.isVisible()); // the dialog rejects as usual
    }
    {
        Form f;
        SSTF::ENTERISTABCLASS keys;
        // With the first flag false, OK keeps StrongFocus and Return presses the default button as
        // it would without the extension.
        keys.INIT(false, true, true, true);
        f.wire(keys);
        EXPECT_EQ(f.ok->focusPolicy(), Qt::StrongFocus);
        WAIT_TRUE(f.a->hasFocus());
        QTest::keyClick(f.a, Qt::Key_Return);
        EXPECT_EQ(f.clicks, 1); // the default button fired
    }
}

TEST(EnterIsTab, SkippedButtonsStillPress)
{
    Form f;
    SSTF::ENTERISTABCLASS keys;
    // The third flag true gives OK ClickFocus, which takes it out of the Tab chain, yet Return on
    // it still presses it.
    keys.INIT(true, false, true, false);
    f.wire(keys);
    EXPECT_EQ(f.ok->focusPolicy(), Qt::ClickFocus);
    f.c->setFocus();
    WAIT_TRUE(f.c->hasFocus());
    // Tab from c wraps round to a, passing over OK.
    QTest::keyClick(f.c, Qt::Key_Tab);
    WAIT_TRUE(f.a->hasFocus()); // the button is out of the Tab order
    f.ok->setFocus();
    WAIT_TRUE(f.ok->hasFocus());
    QTest::keyClick(f.ok, Qt::Key_Return);
    EXPECT_EQ(f.clicks, 1);
}

// A button whose Enter moves on keeps that with the program's Enter-presses-buttons keys in
// force; Space still presses it.
TEST(EnterIsTab, AButtonWhoseEnterMovesOnIsNotPressedByIt)
{
    // The application's keys, which this program has nowhere else, go again after the test.
    vrt::installButtonKeys();
    // Deletes the application's direct child named vrtButtonKeys when the test ends, on every way
    // out of it.
    struct Remove {
        ~Remove() { delete QCoreApplication::instance()->findChild<QObject*>(QStringLiteral("vrtButtonKeys"), Qt::FindDirectChildrenOnly); }
    } remove;
    Form f;
    SSTF::ENTERISTABCLASS keys;
    // With these flags OK keeps its focus policy, and Return on it moves on to a instead of
    // pressing it.
    keys.INIT(true, true, false, false);
    f.wire(keys);
    f.ok->setFocus();
    WAIT_TRUE(f.ok->hasFocus());
    QTest::keyClick(f.ok, Qt::Key_Return);
    WAIT_TRUE(f.a->hasFocus());
    EXPECT_EQ(f.clicks, 0);
    // Space still presses the button, so clicks becomes 1.
    QTest::keyClick(f.ok, Qt::Key_Space);
    EXPECT_EQ(f.clicks, 1);
}

TEST(EnterIsTab, EscMovesBackFromASkippedButtonToo)
{
    Form f;
    SSTF::ENTERISTABCLASS keys;
    // Esc moves back even from a button outside the Tab order: from OK to c, the control before it
    // in the layout.
    keys.INIT(true, false, true, true);
    f.wire(keys);
    EXPECT_EQ(f.ok->focusPolicy(), Qt::ClickFocus);
    f.ok->setFocus(); // as a click gives it
    WAIT_TRUE(f.ok->hasFocus());
    QTest::keyClick(f.ok, Qt::Key_Escape);
    WAIT_TRUE(f.c->hasFocus());
    EXPECT_TRUE(f.dialog.isVisible());
    EXPECT_EQ(f.clicks, 0);
}

TEST(EnterIsTab, LocatorTakesEnterBeforeTheDefaultButton)
{
    Form f;
    QString located;
    // The callback receives the text typed into a when Return is pressed.
    SSTF::ENTRYLOCATORCLASS locator(f.a, [&](const QString& text) { located = text; });
    QTest::keyClicks(f.a, QStringLiteral("Hor"));
    // The locator takes Return before the dialog's default button, so located is "Hor" and clicks
    // stays 0.
    QTest::keyClick(f.a, Qt::Key_Return);
    EXPECT_EQ(located, "Hor");
    EXPECT_EQ(f.clicks, 0);
}

TEST(TabPopup, MenuListsTheShownTabsAndSwitches)
{
    QWidget window;
    auto* sheet = new QTabWidget(&window);
    // Four tabs: the one at index 2 is hidden and the one at index 3 is disabled just below.
    for (const char* t : {"Osoba", "Tvrtka", "Skriveno", "Napomena"})
        sheet->addTab(new QWidget, QString::fromLatin1(t));
    sheet->setTabVisible(2, false);
    sheet->setTabEnabled(3, false);
    window.show();
    // Picks for the user instead of showing the menu.
    struct Picking : SBRW::TABPOPUP {
        std::function<int(const QMenu&)> pick;
        int choose(QMenu& menu, const QPoint&) override { return pick(menu); }
    } popup;
    popup.INIT();
    popup.ADDSHEET(sheet);
    // Turns on scroll buttons for the sheet's tab bar, as the next check confirms.
    popup.PREPAREWINDOW(1);
    EXPECT_TRUE(sheet->tabBar()->usesScrollButtons());

    // Hidden tab 2 is left out, so there are three items; the first is current, and the third maps
    // back to tab 3 and is disabled.
    const auto items = SBRW::tabMenuItems(*sheet);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].current);
    EXPECT_FALSE(items[2].enabled);
    EXPECT_EQ(items[2].tab, 3);

    QStringList shown;
    int pick = 1;
    // Records each action as its text, plus "+" when checked and "~" when disabled, then returns
    // pick as the choice.
    popup.pick = [&](const QMenu& menu) {
        shown.clear();
        for (QAction* a : menu.actions())
            shown << a->text() + (a->isChecked() ? "+" : "") + (a->isEnabled() ? "" : "~");
        return pick;
    };
    // Picking 1 switches the sheet to Tvrtka, and showMenu reports the change with true.
    EXPECT_TRUE(popup.showMenu(sheet, {}));
    EXPECT_EQ(shown, QStringList({"Osoba+", "Tvrtka", "Napomena~"}));
    EXPECT_EQ(sheet->currentIndex(), 1);
    EXPECT_EQ(popup.TAKEBROWSENEWSELECTION(2), 0); // the click that opened the menu
    EXPECT_EQ(popup.TAKEBROWSENEWSELECTION(2), 2);
    // The current tab again, or a disabled one, changes nothing.
    EXPECT_FALSE(popup.showMenu(sheet, {}));
    pick = 3;
    EXPECT_FALSE(popup.showMenu(sheet, {}));
    EXPECT_EQ(sheet->currentIndex(), 1);
    // A sheet without its tab strip (a wizard) never offers it.
    sheet->tabBar()->hide();
    pick = 0;
    EXPECT_FALSE(popup.showMenu(sheet, {}));
}

// A right click on the tab strip offers the menu only where the tabs scroll, unless the popup
// is told AnySheet; the click goes through the tab bar's own context menu event.
TEST(TabPopup, OnlyScrollingSheetsUnlessAnySheet)
{
    QWidget window;
    auto* sheet = new QTabWidget(&window);
    for (const char* t : {"Osoba", "Tvrtka"})
        sheet->addTab(new QWidget, QString::fromLatin1(t));
    // With two tabs and no PREPAREWINDOW call, this sheet does not count as scrolling, so the
    // first right click offers no menu.
    sheet->tabBar()->setExpanding(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Picking : SBRW::TABPOPUP {
        int shown = 0;
        int choose(QMenu&, const QPoint&) override
        {
            ++shown;
            return -1;
        }
    } popup;
    popup.INIT();
    popup.ADDSHEET(sheet);
    QTabBar* bar = sheet->tabBar();
    // Sends the context menu event straight to the tab bar, at the centre of the first tab, with
    // its global position mapped from there.
    const auto rightClick = [&] {
        const QPoint at = bar->tabRect(0).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &event);
    };
    rightClick();
    EXPECT_EQ(popup.shown, 0);
    // AnySheet lifts the scrolling condition; once it is reset, PREPAREWINDOW(1) makes the sheet
    // qualify on its own.
    popup.AnySheet = true;
    rightClick();
    EXPECT_EQ(popup.shown, 1);
    popup.AnySheet = false;
    popup.PREPAREWINDOW(1);
    rightClick();
    EXPECT_EQ(popup.shown, 2);
}

// The strip beside the last tab belongs to the sheet, not to its tab bar: a right click there
// offers the menu too, one on the page below does not; tabs at the side have a column.
TEST(TabPopup, TheEmptyStripBesideTheTabsOffersTheMenu)
{
    struct Case {
        QTabWidget::TabPosition position;
        const char* what;
    };
    // North, South and West placements; for West, the free strip is a column below the tabs rather
    // than a row to their right.
    for (const Case& c : {Case{QTabWidget::North, "above"}, Case{QTabWidget::South, "below"},
                          Case{QTabWidget::West, "left"}}) {
        QWidget window;
        auto* sheet = new QTabWidget(&window);
        sheet->setTabPosition(c.position);
        for (const char* t : {"Osoba", "Tvrtka"})
            sheet->addTab(new QWidget, QString::fromLatin1(t));
        sheet->resize(400, 300);
        window.resize(420, 320);
        struct Picking : SBRW::TABPOPUP {
            int shown = 0;
            // Each offer is counted and picks 1, so a sheet moved to index 1 shows that the menu
            // was acted on.
            int choose(QMenu&, const QPoint&) override { return ++shown, 1; }
        } popup;
        popup.INIT();
        popup.ADDSHEET(sheet);
        popup.PREPAREWINDOW(1);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect bar = sheet->tabBar()->geometry();
        const bool side = c.position == QTabWidget::West;
        // A point 5 pixels from the sheet's far edge, level with the bar's centre, lies past the
        // last tab; the assertion checks that it is outside the bar.
        const QPoint beside = side ? QPoint(bar.center().x(), sheet->height() - 5)
                                   : QPoint(sheet->width() - 5, bar.center().y());
        ASSERT_FALSE(bar.contains(beside)) << c.what;
        // A right click as the window delivers it: to the widget under the pointer, passed on
        // to its parents while none takes it.
        const auto rightClick = [&](const QPoint& at) {
            // childAt returns null over the bare strip, so the sheet itself receives the event
            // there.
            QWidget* target = sheet->childAt(at) ? sheet->childAt(at) : sheet;
            const QPoint local = target->mapFrom(sheet, at);
            QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
            QApplication::sendEvent(target, &event);
        };
        // The page is clicked first and must not open the menu, so shown reaches 1 only through
        // the second click.
        rightClick(sheet->currentWidget()->geometry().center());
        rightClick(beside);
        EXPECT_TRUE(testsupport::waitFor([&] { return popup.shown == 1; })) << c.what;
        EXPECT_EQ(sheet->currentIndex(), 1) << c.what;
        EXPECT_EQ(popup.shown, 1) << c.what << ": the page below offers none";
    }
}

// Turns a calendar date into the day number that newDate takes and returns.
int day(int y, int m, int d)
{
    return vrt::dayFromDate(QDate(y, m, d));
}

TEST(EditInPlace, QuickDateKeys)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QDate from, to;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Each row gives a key, its modifiers, a start date and the expected date, with 2020-06-06 as
    // today. M goes to the first of the month, or to the previous first when already there (Jan 1
    // 2024 → Dec 1 2023). H goes to the last of the month, or to the next month's last when
    // already there (Jan 31 → Feb 29 in the leap year). Y works like M on years, R adds a year,
    // keypad plus and minus add or take a day, and T gives today.
    const std::vector<Case> cases = {
        {Qt::Key_M, none, {2024, 3, 15}, {2024, 3, 1}},
        {Qt::Key_M, none, {2024, 3, 1}, {2024, 2, 1}},
        {Qt::Key_M, none, {2024, 1, 1}, {2023, 12, 1}},
        {Qt::Key_H, none, {2024, 1, 31}, {2024, 2, 29}},
        {Qt::Key_H, none, {2024, 1, 10}, {2024, 1, 31}},
        {Qt::Key_H, none, {2024, 12, 31}, {2025, 1, 31}},
        {Qt::Key_Y, none, {2024, 1, 1}, {2023, 1, 1}},
        {Qt::Key_Y, none, {2024, 5, 1}, {2024, 1, 1}},
        {Qt::Key_R, none, {2024, 12, 31}, {2025, 12, 31}},
        {Qt::Key_Plus, Qt::KeypadModifier, {2024, 12, 31}, {2025, 1, 1}},
        {Qt::Key_Minus, Qt::KeypadModifier, {2024, 3, 1}, {2024, 2, 29}},
        {Qt::Key_T, none, {2024, 3, 1}, {2020, 6, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SEIP::QUICKENDATECLASS::newDate(c.key, c.mods, vrt::dayFromDate(c.from), day(2020, 6, 6)),
                  vrt::dayFromDate(c.to))
            << c.key << " " << c.from.toString().toStdString();
    // Plus without the keypad modifier, and an unmapped key, both give a false result.
    EXPECT_FALSE(SEIP::QUICKENDATECLASS::newDate(Qt::Key_Plus, none, day(2024, 1, 1), 0));
    EXPECT_FALSE(SEIP::QUICKENDATECLASS::newDate(Qt::Key_X, none, day(2024, 1, 1), 0));
}

TEST(EditInPlace, KeysEndTheEdit)
{
    struct Refusing : SBRW::EDITCLASS {
        bool refuse = false;
        int copies = 0;
        // Returns refuse; when it returns true, Tab yields EDIT_NONE.
        bool TAKEACCEPTED() override { return refuse; }
        // Counts how often the edit's value is copied out.
        void copyValue() override { ++copies; }
    } edit;
    const int& copies = edit.copies;
    EXPECT_EQ(edit.TAKEKEY(Qt::Key_Escape, Qt::NoModifier), SBRW::EDIT_CANCEL);
    EXPECT_EQ(copies, 0); // Esc keeps the value out
    EXPECT_EQ(edit.TAKEKEY(Qt::Key_Tab, Qt::NoModifier), SBRW::EDIT_FORWARD);
    EXPECT_EQ(edit.TAKEKEY(Qt::Key_Backtab, Qt::ShiftModifier), SBRW::EDIT_BACKWARD);
    EXPECT_EQ(edit.TAKEKEY(Qt::Key_Return, Qt::NoModifier), SBRW::EDIT_COMPLETE);
    EXPECT_EQ(edit.TAKEKEY(Qt::Key_Down, Qt::NoModifier), SBRW::EDIT_NEXTROW);
    EXPECT_EQ(edit.TAKEKEY(Qt::Key_Up, Qt::NoModifier), SBRW::EDIT_PREVROW);
    // Each of the five moving keys copied the value once; Esc did not.
    EXPECT_EQ(copies, 5);
    edit.refuse = true;
    EXPECT_EQ(edit.TAKEKEY(Qt::Key_Tab, Qt::NoModifier), SBRW::EDIT_NONE);
    edit.refuse = false;
    // With upDown false, Down stays inside the editor and ends nothing.
    edit.upDown = false; // a drop list moves within itself
    EXPECT_EQ(edit.TAKEKEY(Qt::Key_Down, Qt::NoModifier), SBRW::EDIT_NONE);
}

} // namespace
