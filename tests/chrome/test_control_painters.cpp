// The drop, spin, box, list, sheet and radio painters on real offscreen controls: pixel probes
// of the parts they draw, their button states, and how the window painter hands them out.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include "chrome/PxpDropSpin.h"
#include "chrome/PxpListBox.h"
#include "chrome/PxpRadio.h"
#include "chrome/PxpSheet.h"
#include "chrome/WindowPainter.h"

#include <memory>
#include <utility>
#include "tests/support/WaitFor.h"

using namespace pxp;

namespace {

// The alpha channel is dropped, so a probe compares only the colour against COLORREF values from
// the theme.
COLORREF pixel(const QImage& image, int x, int y)
{
    const QRgb px = image.pixel(x, y);
    return rgb(qRed(px), qGreen(px), qBlue(px));
}

// themeArt fills a ThemeArt for a class, part and state; the pointer to member picks which colour
// to compare, for example &ThemeArt::fill for a button's face.
COLORREF artOf(const char* cls, long part, long state, COLORREF ThemeArt::*field)
{
    ThemeArt art;
    // A failed lookup is reported, but the field of the default-built art is still returned, so
    // the caller's check fails too instead of the test stopping.
    EXPECT_TRUE(themeArt(QString::fromLatin1(cls), part, state, art)) << cls << part << state;
    return art.*field;
}

// Bounds are inclusive, as QRect's right() and bottom() are; the scan stops at the first match, so
// it proves only that the colour is present, not how far it extends.
bool hasColour(const QImage& image, const QRect& area, COLORREF colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pixel(image, x, y) == colour)
                return true;
    return false;
}

// A theme that knows every class but one.
class ThemeWithout : public ThemeLibrary {
public:
    // The full renderer comes from loadThemeRenderer and is owned here; every call except opening
    // the missing class goes to it unchanged.
    explicit ThemeWithout(QString missing) : m_missing(std::move(missing)), m_full(loadThemeRenderer()) {}
    HTHEME openThemeData(QObject* window, const QString& classList) override
    {
        // Returning 0 for that one class, compared without case, makes a painter that needs it
        // fail its set-up while every other class still finds its data.
        return classList.compare(m_missing, Qt::CaseInsensitive) == 0 ? 0 : m_full->openThemeData(window, classList);
    }
    long closeThemeData(HTHEME theme) override { return m_full->closeThemeData(theme); }
    long drawThemeBackground(HTHEME theme, QPainter& p, long part, long state, const QRect& rect, const QRect* clip) override
    {
        return m_full->drawThemeBackground(theme, p, part, state, rect, clip);
    }
    bool getThemeColor(HTHEME theme, long part, long state, long property, COLORREF& colour) override
    {
        return m_full->getThemeColor(theme, part, state, property, colour);
    }
    bool getCurrentThemeName(QString& file, QString& colour) override { return m_full->getCurrentThemeName(file, colour); }

private:
    QString m_missing;
    std::unique_ptr<ThemeLibrary> m_full;
};

} // namespace

// A non-editable combo box is a drop list: ISCOMBO stays false, and the button starts in state 1
// and is 20 pixels wide.
TEST(DropPainter, FrameButtonAndStates)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("Zagreb"), QStringLiteral("Split")});
    combo.resize(120, 20);
    PXPDROPCLASS painter;
    ASSERT_TRUE(painter.INIT(&combo));
    EXPECT_FALSE(painter.ISCOMBO);
    EXPECT_EQ(painter.BTNSTATE, 1);
    EXPECT_EQ(painter.BTNWIDTH, 20);

    QImage image = combo.grab().toImage();
    // dropButtonRect gives where the painter puts its 20-pixel button inside the control, so the
    // probes below are taken relative to it.
    const QRect button = dropButtonRect(combo.rect(), 20, true);
    EXPECT_EQ(pixel(image, 0, 10), editFrameColor(ETS_NORMAL));
    EXPECT_EQ(pixel(image, button.left() - 1, 10), rgb(255, 255, 255)); // the strip beside the button
    // One pixel in from the button's left edge is its face; the left edge itself is its border.
    // Both come from the Combobox theme's part 1 in state 1.
    EXPECT_EQ(pixel(image, button.left() + 1, button.top() + 2), artOf("Combobox", 1, 1, &ThemeArt::fill));
    EXPECT_EQ(pixel(image, button.left(), button.top() + 2), artOf("Combobox", 1, 1, &ThemeArt::border));

    // The mouse comes and goes; a disabled list shows its button in state 4.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&combo, &enter);
    // Enter sets state 2; Leave sets 0, not the 1 the painter started with.
    EXPECT_EQ(painter.BTNSTATE, 2);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&combo, &leave);
    EXPECT_EQ(painter.BTNSTATE, 0);
    combo.setEnabled(false);
    // The state is checked only after a grab has painted the disabled control.
    image = combo.grab().toImage();
    EXPECT_EQ(painter.BTNSTATE, 4);
    EXPECT_EQ(pixel(image, button.left() + 1, button.top() + 2), artOf("Combobox", 1, 4, &ThemeArt::fill));
    // The frame follows too, in the disabled edit colour.
    EXPECT_EQ(pixel(image, 0, 10), editFrameColor(ETS_DISABLED));
}

// Only presses are sent. One press opens the list and the next one closes it. After the list is
// closed any other way, the next press must open it again rather than be taken as a close.
TEST(DropPainter, ClicksOpenAndCloseTheList)
{
    QWidget window;
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo->setGeometry(10, 10, 120, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PXPDROPCLASS painter;
    ASSERT_TRUE(painter.INIT(combo));
    // The press lands at (20,10), on the text part rather than the button, with its global
    // position mapped from the combo.
    const auto click = [combo] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10), combo->mapToGlobal(QPointF(20, 10)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(combo, &press);
    };
    click();
    WAIT_TRUE(combo->view()->isVisible());
    click();
    WAIT_TRUE(!combo->view()->isVisible());
    // Closed another way (Escape, a pick), the next click opens it again at once.
    click();
    WAIT_TRUE(combo->view()->isVisible());
    // hidePopup closes the list without a press, which is the case the painter must not miss.
    combo->hidePopup();
    WAIT_TRUE(!combo->view()->isVisible());
    click();
    WAIT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
}

// The up and down buttons are sized from the control's height, as the style's subControlRect
// reports once the painter is set up.
TEST(SpinPainter, ButtonsFollowTheHeight)
{
    QSpinBox spin;
    spin.resize(80, 20);
    PXPSPINCLASS painter;
    ASSERT_TRUE(painter.INIT(&spin));
    QStyleOptionSpinBox opt;
    opt.initFrom(&spin);
    opt.rect = spin.rect();
    // On an 80×20 control the up button is 13×9 at (66,1): the top half of the right edge, inside
    // a one-pixel frame.
    EXPECT_EQ(spin.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, &spin), QRect(66, 1, 13, 9));
    // The point (70,12) lies below the up button's last row (9), so it hits the down button.
    EXPECT_EQ(spin.style()->hitTestComplexControl(QStyle::CC_SpinBox, &opt, QPoint(70, 12), &spin), QStyle::SC_SpinBoxDown);
    opt.rect = QRect(0, 0, 80, 40);
    // At 40 pixels high the buttons grow to 20 pixels wide.
    EXPECT_EQ(spin.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, &spin).width(), 20);

    QImage image = spin.grab().toImage();
    EXPECT_EQ(painter.UPBTNSTATE, 0);
    // (67,2) is inside the up button, drawn with the Spin part 1 face in state 0.
    EXPECT_EQ(pixel(image, 67, 2), artOf("Spin", 1, 0, &ThemeArt::fill));
    EXPECT_EQ(pixel(image, 0, 10), editFrameColor(ETS_NORMAL));
    spin.setEnabled(false);
    image = spin.grab().toImage();
    // Disabling puts both buttons in state 4, and (67,12), inside the down button, shows the Spin
    // part 2 disabled face.
    EXPECT_EQ(painter.UPBTNSTATE, 4);
    EXPECT_EQ(painter.DOWNBTNSTATE, 4);
    EXPECT_EQ(pixel(image, 67, 12), artOf("Spin", 2, 4, &ThemeArt::fill));
}

// A QTextEdit gets the box painter with ISTEXT set; its frame runs round the whole 100×60 widget,
// from the left edge to the corner pixel (99,59).
TEST(BoxPainter, FramesTheWholeTextBox)
{
    QTextEdit text;
    text.resize(100, 60);
    PXPBOXCLASS painter;
    ASSERT_TRUE(painter.INIT(&text));
    EXPECT_TRUE(painter.ISTEXT);
    QImage image = text.grab().toImage();
    EXPECT_EQ(pixel(image, 0, 30), editFrameColor(ETS_NORMAL));
    EXPECT_EQ(pixel(image, 99, 59), editFrameColor(ETS_NORMAL));
    // Making the edit read-only switches the frame to the read-only edit colour, probed on the top
    // edge.
    text.setReadOnly(true);
    image = text.grab().toImage();
    EXPECT_EQ(pixel(image, 50, 0), editFrameColor(ETS_READONLY));
    // KILL takes the painter's style off the widget again.
    painter.KILL();
    EXPECT_FALSE(text.testAttribute(Qt::WA_SetStyle));
}

// Markers in the heading texts ask for sort arrows in the first two columns; "Town" has none.
// SETGROUP adds a band above the headings that holds the group's caption and rule.
TEST(ListPainter, HeaderGroupsArrowsAndHover)
{
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("<+Name>"), QStringLiteral("Amount[-2]"), QStringLiteral("Town")});
    QTreeView view;
    view.setModel(&model);
    view.resize(330, 120);
    for (int c = 0; c < 3; ++c)
        view.header()->resizeSection(c, 100);
    PXPLISTBOXCLASS painter;
    ASSERT_TRUE(painter.INIT(&view));
    const int plainHeight = view.header()->sizeHint().height();
    // The group covers the first two columns, as the rule checks at x 10..90 and 110..190 show,
    // and the header's size hint grows by the band.
    painter.SETGROUP(0, 2, QStringLiteral("Person"));
    EXPECT_GT(view.header()->sizeHint().height(), plainHeight);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QImage list = view.grab().toImage();
    // The list's own frame at its left edge uses the ListView theme's border.
    EXPECT_EQ(pixel(list, 0, 60), artOf("ListView", 1, 1, &ThemeArt::border));

    QHeaderView* header = view.header();
    // The header takes its taller height only after layout, hence the wait.
    WAIT_TRUE(header->height() > plainHeight);
    const QImage image = header->grab().toImage();
    // band is the height added above the plain headings; lower is one column's heading area below
    // it, 100 pixels wide like each section.
    const int band = image.height() - plainHeight;
    // Arrows in the two marked columns, none in the third; the group's rule over the first two.
    const QRect lower(0, band, 100, plainHeight - 1);
    EXPECT_TRUE(hasColour(image, lower, PXPLISTBOXCLASS::SORT_ARROW));
    EXPECT_TRUE(hasColour(image, lower.translated(100, 0), PXPLISTBOXCLASS::SORT_ARROW));
    EXPECT_FALSE(hasColour(image, lower.translated(200, 0), PXPLISTBOXCLASS::SORT_ARROW));
    EXPECT_TRUE(hasColour(image, QRect(10, 0, 80, band), PXPLISTBOXCLASS::GROUP_RULE));
    EXPECT_TRUE(hasColour(image, QRect(110, 0, 80, band), PXPLISTBOXCLASS::GROUP_RULE));

    // The heading under the mouse is lit, unless hovering is off.
    const COLORREF accent = artOf("Header", 1, 2, &ThemeArt::accent);
    // The section is drawn straight through the header's style with State_MouseOver set, so
    // hovering is tested without moving a mouse.
    const auto hovered = [&] {
        QStyleOptionHeader opt;
        opt.initFrom(header);
        opt.rect = QRect(200, 0, 100, header->height());
        opt.section = 2;
        opt.text = QStringLiteral("Town");
        opt.orientation = Qt::Horizontal;
        opt.state |= QStyle::State_MouseOver;
        QImage out(header->width(), header->height(), QImage::Format_RGB32);
        out.fill(Qt::black);
        QPainter p(&out);
        header->style()->drawControl(QStyle::CE_Header, &opt, &p, header);
        return out;
    };
    // Two rows above the bottom, in the middle of the hovered section, the Header theme's hover
    // accent shows.
    EXPECT_EQ(pixel(hovered(), 250, header->height() - 2), accent);
    // With hovering off, the same drawing no longer uses the accent there.
    painter.SETHOVERING(false);
    EXPECT_NE(pixel(hovered(), 250, header->height() - 2), accent);

    // Under a style sheet, which draws sections and labels one by one, the arrows stay.
    view.setStyleSheet(QStringLiteral("QTreeView { background: white; }"));
    const QImage styled = header->grab().toImage();
    EXPECT_TRUE(hasColour(styled, lower, PXPLISTBOXCLASS::SORT_ARROW));
    EXPECT_FALSE(hasColour(styled, lower.translated(200, 0), PXPLISTBOXCLASS::SORT_ARROW));
}

namespace {

// Where a colour lies in an image: the bounding box of its pixels.
QRect colourBox(const QImage& image, const QRect& area, COLORREF colour)
{
    // Starting from a null QRect, each matching pixel is united in, so the result stays null when
    // the colour is absent.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pixel(image, x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// The list's model names its column groups; a group whose headings take two lines makes the
// header a line taller and puts the heading of its second line below the first one's.
TEST(ListPainter, ModelGroupsOnOneOrSeveralLines)
{
    // Each case is one model in which columns 0 and 1 share a group; twoLines sets the line-end
    // flag on column 0.
    struct Case {
        const char* name;
        bool twoLines;
    };
    // The one-line case runs first and leaves its header height here for the two-line case to
    // compare against.
    int oneLineHeight = 0;
    for (const Case c : {Case{"one line", false}, Case{"two lines", true}}) {
        SCOPED_TRACE(c.name);
        QStandardItemModel model(1, 3);
        model.setHorizontalHeaderLabels({QStringLiteral("Ime"), QStringLiteral("Prezime"), QStringLiteral("Grad")});
        for (int col : {0, 1}) {
            // The same group value, 7, in both columns makes them one group; its caption comes
            // from the text role.
            model.setHeaderData(col, Qt::Horizontal, 7, pxp::HeaderGroupRole);
            model.setHeaderData(col, Qt::Horizontal, QStringLiteral("Osoba"), pxp::HeaderGroupTextRole);
        }
        // The line-end flag on column 0 ends the first line of headings after it, so column 1's
        // heading moves to a second line.
        model.setHeaderData(0, Qt::Horizontal, c.twoLines, pxp::HeaderLineEndRole);
        QTreeView view;
        view.setModel(&model);
        view.resize(330, 160);
        for (int col = 0; col < 3; ++col)
            view.header()->resizeSection(col, 100);
        // The plain height is read before the painter is set up, so the wait below can tell when
        // the band has been added.
        const int plain = view.header()->sizeHint().height();
        PXPLISTBOXCLASS painter;
        ASSERT_TRUE(painter.INIT(&view));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QHeaderView* header = view.header();
        WAIT_TRUE(header->height() > plain);
        const QImage image = header->grab().toImage();
        // The group's rule runs under its heading over its two columns only.
        EXPECT_TRUE(hasColour(image, QRect(10, 0, 80, image.height() / 2), PXPLISTBOXCLASS::GROUP_RULE));
        // The third column, outside the group, shows no rule anywhere in its height.
        EXPECT_FALSE(hasColour(image, QRect(210, 0, 80, image.height()), PXPLISTBOXCLASS::GROUP_RULE));
        if (!c.twoLines) {
            oneLineHeight = header->height();
            continue;
        }
        EXPECT_GT(header->height(), oneLineHeight) << "a second line of headings";
        // Text pixels (the dark ones) of each column's heading, below the group's band.
        const auto textTop = [&](int column) {
            // The scan starts a third of the way down to stay clear of the group's caption in the
            // band, and keeps 4 pixels in from each section's sides; lightness under 80 counts as
            // text.
            for (int y = image.height() / 3; y < image.height(); ++y)
                for (int x = column * 100 + 4; x < column * 100 + 96; ++x)
                    if (QColor(image.pixel(x, y)).lightness() < 80)
                        return y;
            return -1;
        };
        ASSERT_GE(textTop(0), 0);
        ASSERT_GE(textTop(1), 0);
        // Column 1's first text row lying lower than column 0's shows that its heading sits on the
        // second line.
        EXPECT_GT(textTop(1), textTop(0)) << "the second column's heading is on the second line";
    }
}

// The descending arrow sits 2 pixels higher than the ascending one.
TEST(ListPainter, TheDescendingArrowSitsHigher)
{
    // Each heading gets its own single-column view and painter, so the box found holds only that
    // heading's arrow.
    const auto arrow = [](const QString& heading) {
        QStandardItemModel model(1, 1);
        model.setHorizontalHeaderLabels({heading});
        QTreeView view;
        view.setModel(&model);
        view.resize(200, 100);
        PXPLISTBOXCLASS painter;
        EXPECT_TRUE(painter.INIT(&view));
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QImage image = view.header()->grab().toImage();
        return colourBox(image, image.rect(), PXPLISTBOXCLASS::SORT_ARROW);
    };
    // "[+]" gives the ascending arrow and "[-]" the descending one.
    const QRect up = arrow(QStringLiteral("Grad[+]")), down = arrow(QStringLiteral("Grad[-]"));
    ASSERT_FALSE(up.isEmpty());
    ASSERT_FALSE(down.isEmpty());
    // A smaller centre y means higher up in the image.
    EXPECT_LT(down.center().y(), up.center().y());
}

// Four tabs, with "Two" disabled and "Three" hidden. The painter hides the sheet's tab bar and
// draws its own strip; ACTIVETAB counts from 1.
TEST(SheetPainter, TabsSkipHiddenAndDisabledAndTabKeyWraps)
{
    QTabWidget sheet;
    for (const char* name : {"One", "Two", "Three", "Four"})
        sheet.addTab(new QWidget, QString::fromLatin1(name));
    sheet.setTabEnabled(1, false);
    sheet.setTabVisible(2, false);
    sheet.resize(300, 150);
    PXPSHEETCLASS painter;
    ASSERT_TRUE(painter.INIT(&sheet));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_TRUE(sheet.tabBar()->isHidden());
    ASSERT_NE(painter.stripWidget(), nullptr);
    // The sheet's current tab, "One", is active tab 1.
    EXPECT_EQ(painter.ACTIVETAB(), 1);

    QWidget* strip = painter.stripWidget();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &tab);
    // Tab skips the disabled tab 2 and the hidden tab 3 and lands on 4.
    EXPECT_EQ(painter.ACTIVETAB(), 4);
    QCoreApplication::sendEvent(strip, &tab);
    // From the last tab, Tab wraps round to 1; Backtab from 1 wraps back to 4.
    EXPECT_EQ(painter.ACTIVETAB(), 1);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::sendEvent(strip, &back);
    EXPECT_EQ(painter.ACTIVETAB(), 4);

    // The strip draws the selected tab raised with its accent; the pane below it.
    const SheetStrip s = painter.strip();
    // strip() gives the strip's layout: the selected tab's rectangle and one rectangle per tab,
    // null for a hidden tab.
    ASSERT_FALSE(s.selectedRect.isNull());
    EXPECT_TRUE(s.tabRects[2].isNull()); // hidden
    QImage image = sheet.grab().toImage();
    // The selected tab's top edge, at its middle, carries the Tab part 5 accent in state 3.
    EXPECT_EQ(pixel(image, s.selectedRect.center().x(), s.selectedRect.top()), artOf("Tab", 5, 3, &ThemeArt::accent));
    // At (0,80), below the strip, the pane's left edge has the Tab part 9 border.
    EXPECT_EQ(pixel(image, 0, 80), artOf("Tab", 9, 0, &ThemeArt::border));
    // A click on the disabled tab changes nothing; one on the first selects it.
    QTest::mouseClick(strip, Qt::LeftButton, {}, s.tabRects[1].center());
    EXPECT_EQ(painter.ACTIVETAB(), 4);
    QTest::mouseClick(strip, Qt::LeftButton, {}, s.tabRects[0].center());
    EXPECT_EQ(painter.ACTIVETAB(), 1);

    // Wizard mode: no tabs, the pages from the top.
    painter.SETWIZARD(true);
    EXPECT_TRUE(painter.GETISWIZARD());
    WAIT_TRUE(!strip->isVisible());
    // In wizard mode the page starts above the point where the tab strip's height would put it.
    WAIT_TRUE(sheet.currentWidget()->geometry().top() < int(PXPSHEETCLASS::LTABHEIGHT));

    // KILL gives the sheet its own tab bar back.
    painter.KILL();
    EXPECT_FALSE(sheet.tabBar()->isHidden());
}

// Disabling the selected tab moves the selection to the last visible, enabled tab from it to
// the end, else to the last such one before it; not to the next one the sheet itself would pick.
TEST(SheetPainter, DisablingTheSelectedTabSelectsTheLastEnabledFromIt)
{
    // Each case sets the enabled flags and an optional hidden tab, selects a tab and then disables
    // it; expected is the tab the painter must select next.
    struct Case {
        const char* what;
        std::vector<bool> enabled; // before the selected tab is disabled
        int selected, expected;    // 0-based
        int hidden = -1;           // a hidden tab, 0-based
    };
    // Traced: with five enabled tabs and tab 1 selected, the last usable tab from 1 to the end is
    // 4; with tab 4 disabled it is 3. With {t,t,t,f} and tab 2 selected, nothing after 2 is
    // usable, so the answer is the last usable tab before it, 1; with 1 hidden as well, it is 0.
    const Case cases[] = {
        {"the last enabled after it", {true, true, true, true, true}, 1, 4},
        {"the last enabled after it, a disabled one at the end", {true, true, true, true, false}, 1, 3},
        {"none after it: the last enabled before it", {true, true, true, false}, 2, 1},
        {"a hidden tab at the end is passed over", {true, true, true, true, true}, 1, 3, 4},
        {"a hidden tab before it is passed over", {true, true, true, false}, 2, 0, 1},
    };
    for (const Case& c : cases) {
        QTabWidget sheet;
        for (size_t i = 0; i < c.enabled.size(); ++i)
            sheet.addTab(new QWidget, QStringLiteral("Tab %1").arg(i + 1));
        for (size_t i = 0; i < c.enabled.size(); ++i)
            sheet.setTabEnabled(int(i), c.enabled[i]);
        if (c.hidden >= 0)
            sheet.setTabVisible(c.hidden, false);
        sheet.setCurrentIndex(c.selected);
        sheet.resize(400, 150);
        PXPSHEETCLASS painter;
        ASSERT_TRUE(painter.INIT(&sheet)) << c.what;
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet)) << c.what;
        // ACTIVETAB counts from 1, so it is the 0-based index plus one.
        ASSERT_EQ(painter.ACTIVETAB(), c.selected + 1) << c.what;
        sheet.setTabEnabled(c.selected, false);
        // After the switch, the sheet's own current index and the painter's active tab must agree.
        EXPECT_EQ(sheet.currentIndex(), c.expected) << c.what;
        EXPECT_EQ(painter.ACTIVETAB(), c.expected + 1) << c.what;
        painter.KILL();
    }
}

// A radio or check box whose box sits on the right: the theme's box in the rightmost 16
// pixels, the caption from the left edge; by default the box stays on the left.
TEST(RadioPainter, TheBoxOnTheRight)
{
    // The same checks run for a check box and a radio button, each with a caption holding a
    // non-ASCII letter.
    for (const bool isCheck : {true, false}) {
        std::unique_ptr<QAbstractButton> button;
        if (isCheck)
            button = std::make_unique<QCheckBox>(QStringLiteral("Šifra"));
        else
            button = std::make_unique<QRadioButton>(QStringLiteral("Šifra"));
        button->resize(140, 20);
        PXPRADIOCLASS painter;
        ASSERT_TRUE(painter.INIT(button.get()));
        // Pixels unlike the background's in an area.
        const auto ink = [](const QImage& image, const QRect& area) {
            // ink treats the middle pixel of the top row as the background and counts every pixel
            // of another colour.
            const QRgb back = image.pixel(image.width() / 2, 0);
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += image.pixel(x, y) != back;
            return n;
        };
        // leftmost is where the box sits by default; rightmost is the last 16 pixels of the
        // 140-pixel-wide button.
        const QRect leftmost(0, 0, 14, 20), rightmost(124, 0, 16, 20);
        QImage image = button->grab().toImage();
        // More than 20 differing pixels means a box is drawn there; there must be none at all in
        // the right 16 pixels.
        EXPECT_GT(ink(image, leftmost), 20) << isCheck;
        EXPECT_EQ(ink(image, rightmost), 0) << isCheck;
        // ALIGN 1 moves the box to the right, and the next grab shows it there.
        painter.ALIGN = 1;
        image = button->grab().toImage();
        EXPECT_GT(ink(image, rightmost), 20) << isCheck;
        if (isCheck) {
            // For a check box, that area also holds the Button theme's check-box border in state
            // 1.
            EXPECT_TRUE(hasColour(image, rightmost, artOf("Button", BP_CHECKBOX, 1, &ThemeArt::border)));
        }
        // The caption's first dark pixels now lie within a few pixels of the left edge.
        int first = image.width();
        // Only x below 124 is scanned, left of the box, so the box's own dark pixels do not count;
        // lightness under 100 counts as caption.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 124; ++x)
                if (QColor(image.pixel(x, y)).lightness() < 100)
                    first = std::min(first, x);
        EXPECT_LT(first, 8) << isCheck;
        painter.KILL();
    }
}

// A theme without Scrollbar data makes the sheet painter's INIT fail, and nothing of the painter
// stays on the sheet.
TEST(SheetPainter, WithoutScrollArrowsTheSheetKeepsItsOwnTabs)
{
    // The loader hands out a ThemeWithout that lacks only the Scrollbar class.
    ScopedThemeLoader loader([] { return std::make_unique<ThemeWithout>(QStringLiteral("Scrollbar")); });
    PXPGLOBALCLASS global;
    QTabWidget sheet;
    sheet.addTab(new QWidget, QStringLiteral("One"));
    sheet.addTab(new QWidget, QStringLiteral("Two"));
    PXPSHEETCLASS painter;
    painter.PGLOBAL = &global;
    EXPECT_FALSE(painter.INIT(&sheet));
    EXPECT_FALSE(sheet.tabBar()->isHidden());
    // The tab bar is not hidden and no style is set, so a failed INIT leaves the sheet as it was.
    EXPECT_FALSE(sheet.testAttribute(Qt::WA_SetStyle));
}

// The window painter gives each child control a code and a painter for its type; the numbers below
// are the codes it reports.
TEST(WindowPainter, EveryControlGetsThePainterOfItsType)
{
    PXPGLOBALCLASS global;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* entry = new QLineEdit;
    auto* dropList = new QComboBox;
    auto* dropCombo = new QComboBox;
    dropCombo->setEditable(true);
    auto* spin = new QSpinBox;
    auto* list = new QTreeView;
    auto* text = new QTextEdit;
    auto* sheet = new QTabWidget;
    auto* page = new QWidget;
    auto* radio = new QRadioButton(QStringLiteral("Yes"), page);
    auto* check = new QCheckBox(QStringLiteral("Mail"), page);
    auto* iconCheck = new QCheckBox(QStringLiteral("Icon"), page);
    QPixmap icon(8, 8);
    icon.fill(Qt::red);
    iconCheck->setIcon(QIcon(icon));
    sheet->addTab(page, QStringLiteral("Page"));
    for (QWidget* w : std::initializer_list<QWidget*>{entry, dropList, dropCombo, spin, list, text, sheet})
        layout->addWidget(w);

    {
        auto* painter = new PXPWINDOWCLASS(&window);
        // Code 37 is excluded here, so the sheet and the buttons on its page get no painter (0).
        // The second painter below, without the exclusion, gives the sheet 37 and its buttons
        // their own codes.
        painter->ADDEXCLUDETYPE(37);
        // The window colour is switched on, and the text edit's Base colour is checked against it
        // below.
        painter->SETWINDOWCOLOR(true);
        // The line height of 11 set here shows up as the list painter's NDEFAULTLINEHEIGHT.
        painter->SETLISTBOXDEFAULTLINEHEIGHT(11);
        painter->INIT(global, false);
        struct Case {
            QWidget* control;
            long code;
        };
        // The editable combo gets 34 and the drop list 33; the text edit's code is 0 here.
        for (const Case& c : {Case{entry, 8}, Case{dropList, 33}, Case{dropCombo, 34}, Case{spin, 16}, Case{list, 14},
                              Case{text, 0}, Case{sheet, 0}, Case{radio, 0}, Case{check, 0}})
            EXPECT_EQ(painter->GETCONTROLCODE(c.control), c.code) << c.control->metaObject()->className();
        // Parts inside a control (the combo's line edit, the tree's header, the drop list's popup
        // view) get no painter of their own.
        EXPECT_EQ(painter->GETCONTROLCLASS(dropCombo->lineEdit()), nullptr);
        EXPECT_EQ(painter->GETCONTROLCLASS(list->header()), nullptr);
        EXPECT_EQ(painter->GETCONTROLCLASS(dropList->view()), nullptr);
        // Entry-like controls are white on the coloured window, painted or not.
        EXPECT_EQ(text->palette().color(QPalette::Base), QColor(Qt::white));
        auto* listPainter = qobject_cast<PXPLISTBOXCLASS*>(painter->GETCONTROLCLASS(list));
        ASSERT_NE(listPainter, nullptr);
        EXPECT_EQ(listPainter->NDEFAULTLINEHEIGHT, 11);
        // With a null control the setting reaches the list's painter, whose BHOVER turns false.
        painter->SETLISTBOXHOVERING(nullptr, false);
        EXPECT_FALSE(listPainter->BHOVER);
        // Deleting the window painter takes the style off the controls it painted, as the line
        // edit shows.
        delete painter;
        EXPECT_FALSE(entry->testAttribute(Qt::WA_SetStyle));
    }

    // With sheets painted, the radio and check boxes on their tabs get radio painters (not
    // one showing an icon), until the sheet's background is switched off.
    PXPWINDOWCLASS painter(&window);
    painter.INIT(global, false);
    // Without the exclusion the sheet gets 37, the radio button 21 and the check box 12.
    EXPECT_EQ(painter.GETCONTROLCODE(sheet), 37);
    EXPECT_EQ(painter.GETCONTROLCODE(radio), 21);
    EXPECT_EQ(painter.GETCONTROLCODE(check), 12);
    // A check box with an icon is left unpainted.
    EXPECT_EQ(painter.GETCONTROLCODE(iconCheck), 0);
    auto* checkPainter = qobject_cast<PXPRADIOCLASS*>(painter.GETCONTROLCLASS(check));
    ASSERT_NE(checkPainter, nullptr);
    EXPECT_EQ(checkPainter->BUTTONTYPE, BP_CHECKBOX);
    check->setChecked(true);
    check->setEnabled(false);
    check->resize(80, 20);
    // grab paints the checked, disabled box before its STATE is read, which is 8.
    check->grab();
    EXPECT_EQ(checkPainter->STATE(), 8);
    // Switching the sheet background off with a null sheet stops the check painter from theming,
    // removes its style and clears the PXPControlClassAddr property from the control.
    painter.SETSHEETDRAWBACKGROUND(nullptr, false);
    EXPECT_TRUE(checkPainter->DONOTTHEME());
    EXPECT_FALSE(check->testAttribute(Qt::WA_SetStyle));
    EXPECT_FALSE(check->property("PXPControlClassAddr").isValid());
    // The wizard flag set through the window painter is read back for the same sheet.
    painter.SETSHEETWIZARD(sheet, true);
    EXPECT_TRUE(painter.ISSHEETWIZARD(sheet));
}

// A painter whose set-up fails (the theme has no "Edit" data) is kept for its control all the
// same: the control draws itself, gets no second painter, and the record goes with the control.
TEST(WindowPainter, APainterWhoseSetUpFailsIsKept)
{
    // The theme lacks Edit data, so the line edit's painter fails its INIT.
    ScopedThemeLoader loader([] { return std::make_unique<ThemeWithout>(QStringLiteral("Edit")); });
    PXPGLOBALCLASS global;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* entry = new QLineEdit;
    auto* spin = new QSpinBox;
    layout->addWidget(entry);
    layout->addWidget(spin);
    PXPWINDOWCLASS painter(&window);
    painter.INIT(global, false);
    // The failed painter is still recorded, with the entry's code 8.
    PXPCONTROLCLASS* kept = painter.GETCONTROLCLASS(entry);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(painter.GETCONTROLCODE(entry), 8);
    EXPECT_FALSE(entry->testAttribute(Qt::WA_SetStyle)); // it draws nothing of its own
    // ADDCONTROL refuses a control that already has a painter, and the recorded one stays.
    EXPECT_FALSE(painter.ADDCONTROL(entry));
    EXPECT_EQ(painter.GETCONTROLCLASS(entry), kept);
    // The spin box's painter is not affected.
    EXPECT_NE(painter.GETCONTROLCLASS(spin), nullptr);
    const QPointer<PXPCONTROLCLASS> watch(kept);
    // Deleting the control takes its painter record with it, which the QPointer shows by turning
    // null.
    delete entry;
    EXPECT_TRUE(watch.isNull());
}

// themeLibraryWindow and themeMailWindow each set up a window painter with their own settings;
// with no theme, both return null.
TEST(WindowSetUp, LibraryAndMailWindowsAndThemesOff)
{
    const auto makeWindow = [](QWidget& window) {
        auto* layout = new QVBoxLayout(&window);
        auto* sheet = new QTabWidget;
        auto* page = new QWidget;
        new QCheckBox(QStringLiteral("ZIP"), page);
        sheet->addTab(page, QStringLiteral("Page"));
        layout->addWidget(new QLineEdit);
        layout->addWidget(sheet);
        return sheet;
    };
    {
        QWidget form;
        QTabWidget* sheet = makeWindow(form);
        PXPWINDOWCLASS* painter = themeLibraryWindow(&form);
        ASSERT_NE(painter, nullptr);
        // A second call finds the painter already on the form and returns it.
        EXPECT_EQ(themeLibraryWindow(&form), painter); // run again: the same painter
        // In a library window the sheet is not painted and the form fills its background.
        EXPECT_EQ(painter->GETCONTROLCODE(sheet), 0);
        EXPECT_TRUE(form.autoFillBackground());
        // The background is the global colour GETCOLOR(11), converted from COLORREF to QColor.
        const COLORREF c = PXPGlobal.GETCOLOR(11);
        EXPECT_EQ(form.palette().color(QPalette::Window), QColor(redOf(c), greenOf(c), blueOf(c)));
    }
    {
        // What waits to be placed gets its look where it is placed, not at the window's INIT.
        QWidget form;
        makeWindow(form);
        auto* holder = new QWidget(&form);
        // Setting kPlacedLater on a widget makes INIT skip every control under it, even one nested
        // a level deeper.
        holder->setProperty(kPlacedLater, true);
        auto* waiting = new QLineEdit(new QWidget(holder));
        auto* placed = form.findChild<QLineEdit*>();
        PXPWINDOWCLASS* painter = themeLibraryWindow(&form);
        ASSERT_NE(painter, nullptr);
        EXPECT_EQ(painter->GETCONTROLCLASS(waiting), nullptr);
        EXPECT_NE(painter->GETCONTROLCLASS(placed), nullptr);
        // A later ADDCONTROL gives the waiting control its painter.
        EXPECT_TRUE(painter->ADDCONTROL(waiting));
    }
    {
        QWidget mail;
        QTabWidget* sheet = makeWindow(mail);
        // A mail window paints the sheet (37) and the check box on its page (12), and leaves the
        // background unfilled.
        PXPWINDOWCLASS* painter = themeMailWindow(&mail);
        ASSERT_NE(painter, nullptr);
        EXPECT_EQ(painter->GETCONTROLCODE(sheet), 37);
        EXPECT_EQ(painter->GETCONTROLCODE(sheet->widget(0)->findChild<QCheckBox*>()), 12);
        EXPECT_FALSE(mail.autoFillBackground());
    }
    // A loader that gives no theme makes both set-ups return null.
    ScopedThemeLoader off([] { return std::unique_ptr<ThemeLibrary>(); });
    QWidget plain;
    makeWindow(plain);
    EXPECT_EQ(themeLibraryWindow(&plain), nullptr);
    EXPECT_EQ(themeMailWindow(&plain), nullptr);
}

// The sheet's tab-change handlers run as the painter selects a tab (a click on its strip, Tab
// on it): one that deletes the painter or the sheet's window leaves nothing touched, and what
// is left goes on.
TEST(SheetPainter, ATabChangeHandlerMayDeleteThePainterOrTheWindow)
{
    // Four runs: a click or the Tab key changes the tab, and the handler deletes either the window
    // or the painter.
    for (const bool key : {false, true})
        for (const bool window : {false, true}) {
            SCOPED_TRACE(testing::Message() << (key ? "Tab" : "a click") << " deleting " << (window ? "the window" : "the painter"));
            // The QPointer turns null when the window is deleted, whether during the handler or
            // later.
            QPointer<QWidget> w = new QWidget;
            auto* sheet = new QTabWidget(w);
            for (const char* name : {"Osoba", "Tvrtka", "Šifre"})
                sheet->addTab(new QWidget, QString::fromUtf8(name));
            sheet->resize(300, 150);
            // As checked below, deleting the window leaves this painter alive.
            QPointer<PXPSHEETCLASS> painter = new PXPSHEETCLASS;
            ASSERT_TRUE(painter->INIT(sheet));
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            bool ran = false;
            QObject::connect(sheet, &QTabWidget::currentChanged, [&] {
                // std::exchange makes the handler act only on its first call, so exactly one
                // deletion happens even if the tab changes again.
                if (!std::exchange(ran, true))
                    window ? delete w.data() : delete painter.data();
            });
            // The press, as its release would go to a strip that went.
            const QPointer<QWidget> strip = painter->stripWidget();
            if (key) {
                QTest::keyPress(strip, Qt::Key_Tab);
            } else {
                const SheetStrip s = painter->strip();
                // Only the press is sent, at the second tab's centre.
                QTest::mousePress(strip, Qt::LeftButton, {}, s.tabRects[1].center());
            }
            WAIT_TRUE(ran);
            // Deferred deletions are run now, so the checks below see their effect.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(bool(w), !window);
            EXPECT_EQ(bool(painter), window);
            // When the painter has gone, the sheet shows its own tab bar again and setCurrentIndex
            // works on it.
            if (w) { // the sheet has its own tabs again, and they work
                EXPECT_FALSE(sheet->tabBar()->isHidden());
                sheet->setCurrentIndex(2);
                EXPECT_EQ(sheet->currentIndex(), 2);
            }
            // Whatever is still alive is deleted; for a null QPointer this deletes a null pointer,
            // which does nothing.
            delete painter.data();
            delete w.data();
        }
}
