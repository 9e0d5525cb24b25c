// The toolbar's layout as tables of cases with fixed-width text: where bands and items go,
// row heights, fillers, overflow and the menu band's window buttons.
#include <gtest/gtest.h>

#include "chrome/VorovevevModel.h"

#include <functional>
#include <vector>

using namespace ptb;

namespace {

// Every character 6 pixels wide, text 13 pixels high.
struct FixedMeasurer : Measurer {
    // Bold text counts 7 pixels a character instead of 6, so "ab" measures 12 plain and 14 bold.
    // textWidthIn ignores the font and always uses 6.
    int textWidth(const QString& t, bool bold) const override { return int(t.size()) * (bold ? 7 : 6); }
    int textWidthIn(const QFont&, const QString& t) const override { return int(t.size()) * 6; }
    int textHeight() const override { return 13; }
};

// Themes are reported off, so each test's STYLE is laid out as set. layout places the model in a
// rectangle `width` wide and 100 high and returns CALCULATE's result, which the tests compare with
// the summed row heights.
struct Toolbar : Model {
    bool themesActive() const override { return false; }
    long layout(long width = 400)
    {
        return CALCULATE(*this, {0, 0, width, 100}, FixedMeasurer());
    }
    // Adds n icon-only buttons with ids first to first + n - 1 and empty captions; in these tests
    // each one lays out 22 pixels wide.
    void iconButtons(long band, long first, int n)
    {
        for (int i = 0; i < n; ++i)
            ADDBUTTON(band, first + i, {}, QStringLiteral("Open.ico"));
    }
};

} // namespace

TEST(ToolbarLayout, ThreeIconButtonsInStyleTwo)
{
    Toolbar tb;
    tb.ADDBAND(1, 0, QStringLiteral("Main"));
    tb.iconButtons(1, 10, 3);
    // One row: the 26-pixel band plus 1 gives 27.
    EXPECT_EQ(tb.layout(), 27);
    const Band& b = tb.BANDQ[0];
    EXPECT_EQ(b.RAREA.left, 2);
    EXPECT_EQ(b.RAREA.height(), 26);
    // Buttons are 22 wide with a 1-pixel gap, so each starts 23 after the one before: 10, 33, 56.
    const long lefts[] = {10, 33, 56};
    for (int i = 0; i < 3; ++i) {
        const Rect& r = b.CONTROLQ[size_t(i)].RAREA;
        EXPECT_EQ(r.left, lefts[i]) << i;
        EXPECT_EQ(r.width(), 22) << i;
        EXPECT_EQ(r.top, 2);
        EXPECT_EQ(r.bottom, 24);
    }
    // Items, then the customize area of style 2: the band ends 10 past the last button.
    EXPECT_EQ(b.RAREA.right, 79 + 10);

    tb.SETDRAWBOTTOMBORDER(true);
    // Drawing the bottom border adds 2 to the returned height, so 27 becomes 29.
    EXPECT_EQ(tb.layout(), 29);
}

TEST(ToolbarLayout, StylesAndBandFlagsMoveTheFirstItem)
{
    struct Case {
        int style;
        unsigned long flags;
        long firstLeft;
        long bandRight; // after one 22-pixel button and its gap
    };
    // In style 2 the grip puts the first item at 10, and BAND_NOGRIP puts it at 4. The band ends
    // at the last item's right + 1, then 10 more for the customize area, or 2 without it
    // (BAND_NOCUSTOMIZE, or styles 0 and 1 here). So {2, 0} gives 10 + 22 + 1 = 33, then 33 + 10 =
    // 43.
    const Case cases[] = {
        {2, 0, 10, 33 + 10},
        {2, BAND_NOGRIP, 4, 27 + 10},
        {2, BAND_NOCUSTOMIZE, 10, 33 + 2},
        {0, 0, 8, 31 + 2},
        {1, BAND_NOGRIP, 2, 25 + 2},
    };
    for (const Case& c : cases) {
        Toolbar tb;
        tb.STYLE = c.style;
        tb.ADDBAND(1, c.flags, QStringLiteral("A"));
        tb.iconButtons(1, 10, 1);
        tb.layout();
        EXPECT_EQ(tb.BANDQ[0].CONTROLQ[0].RAREA.left, c.firstLeft) << c.style << " " << c.flags;
        EXPECT_EQ(tb.BANDQ[0].RAREA.right, c.bandRight) << c.style << " " << c.flags;
    }
}

TEST(ToolbarLayout, RowsEndAfterLastOnLineBandsEvenHiddenOnes)
{
    Toolbar tb;
    tb.ADDBAND(1, BAND_LASTONLINE, QStringLiteral("A"));
    tb.iconButtons(1, 10, 1);
    tb.ADDBAND(2, 0, QStringLiteral("B"));
    tb.iconButtons(2, 20, 1);
    // BAND_LASTONLINE on A ends its row, so B opens a second row, giving two rows of 27.
    EXPECT_EQ(tb.layout(), 27 + 27);
    EXPECT_EQ(tb.BANDQ[1].RAREA.top, 0 + 26 + 1);
    EXPECT_EQ(tb.BANDQ[1].RAREA.left, 2);
    EXPECT_EQ(tb.BANDQ[1].NROW, 1);

    // Hidden (by the program or by the user), the band still ends its row.
    for (int how = 0; how < 2; ++how) {
        Toolbar t;
        t.ADDBAND(1, 0, QStringLiteral("A"));
        t.iconButtons(1, 10, 1);
        // With how 0, B is hidden through an extra bit in its flags; with how 1, its flags stay
        // and it is hidden through toggleUserHidden. B has no items, so C's top of 27 can only
        // come from B still ending row 0.
        t.ADDBAND(2, BAND_LASTONLINE | (how == 0 ? 32UL : 0UL), QStringLiteral("B"));
        if (how == 1)
            t.toggleUserHidden(2);
        t.ADDBAND(3, 0, QStringLiteral("C"));
        t.iconButtons(3, 30, 1);
        t.layout();
        EXPECT_EQ(t.BANDQ[2].RAREA.top, 27) << how;
        EXPECT_EQ(t.BANDQ[2].NROW, 1) << how;
    }
}

TEST(ToolbarLayout, TallerItemsRaiseTheRow)
{
    Toolbar tb;
    tb.ADDBAND(1, BAND_ICONSABOVE, QStringLiteral("A"));
    // With BAND_ICONSABOVE the icon's and caption's heights add up, which the expected row height
    // below spells out.
    tb.ADDBUTTON(1, 10, QStringLiteral("Open"), QStringLiteral("Open.ico"));
    // icon 16 + 3, text 13, plus 3 × padding.
    EXPECT_EQ(tb.layout(), (16 + 3) + 13 + 9 + 1);
    // Icon and caption side by side: icon + padding + caption width.
    Toolbar side;
    side.ADDBAND(1, 0, QStringLiteral("A"));
    side.ADDBUTTON(1, 10, QStringLiteral("Open"), QStringLiteral("Open.ico"));
    side.ADDBUTTON(1, 11, QStringLiteral("Text"));
    side.ADDBAND(2, BAND_NOICONS, QStringLiteral("B"));
    side.ADDBUTTON(2, 20, QStringLiteral("Open"), QStringLiteral("Open.ico"));
    side.layout();
    // "Open" measures 4 × 6 = 24, so with an icon the item is 16 + 3 + 24 + 6 = 49 wide and
    // without one it is 30. BAND_NOICONS makes item 20 lose its icon's share.
    EXPECT_EQ(side.GETCONTROL(10)->RAREA.width(), 16 + 3 + 24 + 6);
    EXPECT_EQ(side.GETCONTROL(11)->RAREA.width(), 24 + 6);
    EXPECT_EQ(side.GETCONTROL(20)->RAREA.width(), 24 + 6);
}

TEST(ToolbarLayout, ItemWidthsByKind)
{
    Toolbar tb;
    tb.ADDBAND(1, BAND_NOCUSTOMIZE, QStringLiteral("A"));
    tb.ADDDROPBUTTON(1, 1, QStringLiteral("ab"));
    tb.ADDPROCESSBUTTON(1, 2, QStringLiteral("ab"));
    tb.ADDSEPARATOR(1, 3);
    tb.ADDSPACER(1, 4, 17);
    tb.ADDTEXT(1, 5, QStringLiteral("abc"));
    tb.ADDBUTTON(1, 6, QStringLiteral("fixed"));
    tb.SETWIDTH(6, 40);
    tb.layout(1000);
    // Each width is the item's own part plus the same 6. The drop button's "ab" gives 12 plus 11
    // and the process button's gives 12 plus 25. A separator adds 0, the spacer its 17, and "abc"
    // 18. SETWIDTH's 40 replaces item 6's measured width.
    const std::pair<long, long> widths[] = {{1, 12 + 11 + 6}, {2, 12 + 25 + 6}, {3, 0 + 6}, {4, 17 + 6},
                                            {5, 18 + 6},      {6, 40 + 6}};
    for (const auto& [id, w] : widths)
        EXPECT_EQ(tb.GETCONTROL(id)->RAREA.width(), w) << id;

    // A fixed band width holds every item and drops the drop arrow's extra.
    tb.SETFIXEDWIDTH(1, 30);
    tb.layout(1000);
    // Under the fixed band width the drop button goes from 12 + 11 + 6 = 29 to 30 + 6 = 36, while
    // item 6 keeps its own 46.
    EXPECT_EQ(tb.GETCONTROL(1)->RAREA.width(), 36);
    EXPECT_EQ(tb.GETCONTROL(6)->RAREA.width(), 46);
}

TEST(ToolbarLayout, FillersShareTheFreeWidth)
{
    Toolbar tb;
    tb.STYLE = 0;
    tb.ADDBAND(1, BAND_FULL | BAND_NOGRIP, QStringLiteral("A"));
    tb.ADDSPACER(1, 1, -1);
    tb.iconButtons(1, 10, 1);
    // Two spacers with width -1 act as fillers and split the free width of the BAND_FULL row.
    tb.ADDSPACER(1, 2, -1);
    tb.layout(400);
    const long a = tb.GETCONTROL(1)->RAREA.width(), b = tb.GETCONTROL(2)->RAREA.width();
    // Whole pixels, truncated: (400 - (22 + 1) - (0 + 7) - 2 - 3) / 2 = 182 for the first; the
    // second takes what is left after it.
    EXPECT_EQ(a, 182);
    // The second filler takes the remainder, so it can differ from the first by the truncated
    // pixels but stays close.
    EXPECT_NEAR(double(b), double(a), 10.0);
    // No filler may push the last item past the 400-pixel row.
    EXPECT_LE(tb.GETCONTROL(2)->RAREA.right, 400);

    // Items after a filler wider than the row leave it empty, never negative.
    Toolbar narrow;
    narrow.ADDBAND(1, BAND_NOGRIP, QStringLiteral("A"));
    narrow.ADDSPACER(1, 1, -1);
    // Ten buttons need about 230 pixels, more than the 100 given, so the filler has nothing left
    // to take.
    narrow.iconButtons(1, 10, 10);
    narrow.layout(100);
    EXPECT_GE(narrow.GETCONTROL(1)->RAREA.width(), 0);
    // The first button still starts one gap after the filler's right edge.
    EXPECT_EQ(narrow.GETCONTROL(10)->RAREA.left, narrow.GETCONTROL(1)->RAREA.right + 1);
}

// A width below -1 is refused wherever it is given: the items keep their widths and lie left
// to right without overlapping; -1 still makes a filler.
TEST(ToolbarLayout, WidthsAndHeightsBelowMinusOneAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(Toolbar&)> change;
        bool spacerAdded;
    };
    const Case cases[] = {
        {"an item's width", [](Toolbar& tb) { tb.SETWIDTH(11, -40); }, false},
        {"a band's fixed width", [](Toolbar& tb) { tb.SETFIXEDWIDTH(1, -30); }, false},
        {"a band's fixed height", [](Toolbar& tb) { tb.SETFIXEDHEIGHT(1, -40); }, false},
        {"a spacer's width", [](Toolbar& tb) { tb.ADDSPACER(1, 20, -50, 10); }, false},
        {"a filling spacer", [](Toolbar& tb) { tb.ADDSPACER(1, 20, -1, 10); }, true},
    };
    for (const Case& c : cases) {
        Toolbar tb;
        tb.ADDBAND(1, BAND_NOCUSTOMIZE, QStringLiteral("A"));
        tb.iconButtons(1, 10, 3);
        // Item 12 gets a valid fixed width of 30, so each case can check that a refused value
        // elsewhere leaves it in place.
        tb.SETWIDTH(12, 30);
        tb.layout(400);
        std::vector<Rect> before;
        for (const Item& i : tb.BANDQ[0].CONTROLQ)
            before.push_back(i.RAREA);
        // This is read before the change, so a refused height can be shown to leave the old value.
        const long height = tb.GETFIXEDHEIGHT(1);
        c.change(tb);
        tb.layout(400);
        EXPECT_EQ(tb.GETFIXEDWIDTH(1), 0) << c.what;
        EXPECT_EQ(tb.GETFIXEDHEIGHT(1), height) << c.what;
        EXPECT_EQ(tb.GETCONTROL(11)->NFIXEDWIDTH, 0) << c.what;
        EXPECT_EQ(tb.GETCONTROL(12)->NFIXEDWIDTH, 30) << c.what;
        // ASSERT ends the test here if the spacer's presence is wrong, because the branch below
        // reads GETCONTROL(20).
        ASSERT_EQ(tb.GETCONTROL(20) != nullptr, c.spacerAdded) << c.what;
        // Walking left to right, each item must start at or after the previous item's right and
        // have a non-negative width.
        long right = 0;
        for (const Item& i : tb.BANDQ[0].CONTROLQ) {
            EXPECT_GE(i.RAREA.left, right) << c.what << " item " << i.ID;
            EXPECT_GE(i.RAREA.width(), 0) << c.what << " item " << i.ID;
            right = i.RAREA.right;
        }
        if (c.spacerAdded) {
            // Three buttons, one of them 30 wide, leave most of the 400-pixel row free, so the
            // filler is wider than 100.
            EXPECT_GT(tb.GETCONTROL(20)->RAREA.width(), 100) << c.what;
        } else {
            std::vector<Rect> after;
            for (const Item& i : tb.BANDQ[0].CONTROLQ)
                after.push_back(i.RAREA);
            EXPECT_EQ(after, before) << c.what;
        }
    }
}

TEST(ToolbarLayout, OverflowMovesABandThatDoesNotFit)
{
    auto build = [](Toolbar& tb) {
        tb.ADDBAND(1, 0, QStringLiteral("A"));
        tb.iconButtons(1, 10, 4);
        tb.ADDBAND(2, 0, QStringLiteral("B"));
        tb.iconButtons(2, 20, 4);
    };
    Toolbar off;
    build(off);
    // A's four buttons end at 10 + 3 × 23 + 22 = 101 and its band at 112, so B cannot fit in 150.
    // Without overflow detection, B still shares row 0.
    off.layout(150);
    EXPECT_EQ(off.BANDQ[1].RAREA.top, 0);

    Toolbar on;
    build(on);
    on.SETOVERFLOWDETECTION(true);
    // With detection on, B moves to a new row starting at 2, which makes two rows of 27.
    EXPECT_EQ(on.layout(150), 27 + 27);
    EXPECT_EQ(on.BANDQ[1].RAREA.top, 27);
    EXPECT_EQ(on.BANDQ[1].RAREA.left, 2);
    EXPECT_EQ(on.BANDQ[1].NROW, 1);
    // The first band already starts its row and stays, too wide or not.
    EXPECT_EQ(on.BANDQ[0].RAREA.top, 0);

    Toolbar wide;
    wide.SETOVERFLOWDETECTION(true);
    wide.ADDBAND(1, 0, QStringLiteral("A"));
    wide.iconButtons(1, 10, 10);
    // Ten buttons need far more than 100, but a lone band has no earlier row to leave, so it keeps
    // top 0.
    wide.layout(100);
    EXPECT_EQ(wide.BANDQ[0].RAREA.top, 0);
}

TEST(ToolbarLayout, MenuBandWindowButtonsAreLaidOutAlways)
{
    Toolbar tb;
    tb.ADDBAND(100, BAND_FULL | BAND_NOTLISTED, {}, BAND_MENU);
    // The fixed height of 23 sets the menu row. The layout returns 23 + 1 for it plus 26 + 1 for
    // band 1's row.
    tb.GETBAND(100)->NFIXEDHEIGHT = 23;
    tb.NMENUBANDID = 100;
    // A filler comes first, then the three one-character window buttons -1, -2 and -3 after it.
    tb.ADDSPACER(100, -4, -1);
    tb.ADDBUTTON(100, -1, QStringLiteral("0"));
    tb.ADDBUTTON(100, -2, QStringLiteral("2"));
    tb.ADDBUTTON(100, -3, QStringLiteral("r"));
    tb.ADDBAND(1, 0, QStringLiteral("A"));
    tb.iconButtons(1, 10, 1);
    EXPECT_EQ(tb.layout(400), 23 + 1 + 26 + 1);
    for (long id : {-1, -2, -3}) {
        // Each window button is 9 + 6 = 15 wide and ends 4 above the menu band's bottom of 23.
        EXPECT_EQ(tb.GETCONTROL(id)->RAREA.width(), 9 + 6) << id;
        EXPECT_EQ(tb.GETCONTROL(id)->RAREA.bottom, 23 - 4) << id;
    }
    EXPECT_EQ(tb.GETBAND(100)->RAREA.right, 399); // the menu band spans the row
    // Band 1's row starts after the menu row's 23 + 1.
    EXPECT_EQ(tb.GETBAND(1)->RAREA.top, 24);
}

TEST(ToolbarLayout, PopupShortcutColumn)
{
    const FixedMeasurer m;
    // The expected 12 × 6 + 10 matches the longest text after a tab, "Ctrl+Shift+S" at 12
    // characters. "Close" has no tab.
    EXPECT_EQ(menuHotKeyX({QStringLiteral("Open\tCtrl+O"), QStringLiteral("Save as\tCtrl+Shift+S"),
                           QStringLiteral("Close")},
                          m),
              12 * 6 + 10);
    // No entry has a tab, so there is no shortcut column and the result is 0.
    EXPECT_EQ(menuHotKeyX({QStringLiteral("Open"), QStringLiteral("Close")}, m), 0);
    // A 150-character shortcut yields only 99 × 6 + 10, so the column stops growing at that width.
    EXPECT_EQ(menuHotKeyX({QStringLiteral("x\t") + QString(150, u'a')}, m), 99 * 6 + 10);
}
