// The self-drawn toolbar's model without widgets: hot keys, fonts, the text hand-over, band
// and item operations with their defaults, radio runs and tabs, drawing states, style
// validation, the band menu, and pressing, releasing and running items.
#include <gtest/gtest.h>

#include "chrome/VorovevevModel.h"
#include "chrome/VorovevevPaint.h"

#include <functional>
#include <thread>

using namespace ptb;

namespace {

// A model that records its events and answers drop-down lists from a script.
struct Toolbar : Model {
    // One record per TAKEEVENT call, with the fields in the order the model passes them. In these
    // tests button is 0 for a run from code and 1 for a left click.
    struct Event {
        long event, band, id, value;
        int button;
    };
    std::vector<Event> events;
    // Scripted replies to DROPDOWNMENU, taken from the front. Once the script is empty, every list
    // answers Cancelled.
    std::vector<DropAnswer> answers;
    // These count the customize dialogs asked for and the drop lists answered that had entries.
    int customizeDialogs = 0;
    int listsShown = 0;
    // Returned by themeServicePresent and themesActive, which SETSTYLE consults in the
    // StyleValidation test.
    bool themeService = true;
    bool themes = false;

    void TAKEEVENT(long event, long band, long id, long value, int button) override
    {
        // The base call runs first, so the model still handles the event before it is logged.
        Model::TAKEEVENT(event, band, id, value, button);
        events.push_back({event, band, id, value, button});
    }
    DropAnswer DROPDOWNMENU(long id) override
    {
        const Item* item = GETCONTROL(id);
        // A missing item or an empty list returns the default answer without counting, so
        // listsShown counts only lists that had entries.
        if (!item || item->dropButton()->ITEMQ.empty())
            return {};
        ++listsShown;
        DropAnswer a = answers.empty() ? DropAnswer{DropAnswer::Cancelled, 0} : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return a;
    }
    void CUSTOMIZEDIALOG() override { ++customizeDialogs; }
    bool themeServicePresent() const override { return themeService; }
    bool themesActive() const override { return themes; }

    // Gives every item a 20-pixel area in a row so the mouse can find it.
    void place()
    {
        // This gives items areas without a layout, so hit-testing works. Items get 30-pixel areas
        // 31 apart (0–30, then 31–61), and x carries across bands so no two items overlap.
        long x = 0;
        for (Band& b : BANDQ) {
            b.RAREA = {0, 0, 1000, 26};
            for (Item& i : b.CONTROLQ) {
                i.RAREA = {x, 2, x + 30, 24};
                x += 31;
            }
        }
    }
    // left + 8 lands on the item's face, away from the right end, where the tests hit a split
    // button's arrow at right - 5.
    static long centre(long id, const Model& m) { return m.GETCONTROL(id)->RAREA.left + 8; }
    void click(long id) { press(id), release(id); }
    void press(long id)
    {
        // The move comes first so the item is hovered when the button event arrives. BLEFTFLAG
        // carries the button's new state, because press and release call TAKEMOUSEBUTTONEVENT the
        // same way.
        TAKEMOUSEMOVEEVENT(centre(id, *this), 10);
        BLEFTFLAG = true;
        TAKEMOUSEBUTTONEVENT(1, centre(id, *this), 10);
    }
    void release(long id)
    {
        BLEFTFLAG = false;
        TAKEMOUSEBUTTONEVENT(1, centre(id, *this), 10);
    }
    void moveTo(long x) { TAKEMOUSEMOVEEVENT(x, 10); }
};

} // namespace

TEST(ToolbarHotKeys, CaptionsGiveTheirAltKeys)
{
    // "&&" is a literal ampersand, so "a&&b&c" takes the c. A trailing & and a bare "&&" give 0.
    // The letter is upper-cased, so "&save" gives the code for 'S'.
    const std::pair<const char*, long> cases[] = {
        {"&File", 0x400 + 'F'}, {"a&&b&c", 0x400 + 'C'}, {"Save&", 0},      {"&&", 0},
        {"", 0},                {"No key", 0},           {"&save", 0x400 + 'S'},
    };
    for (const auto& [caption, code] : cases)
        EXPECT_EQ(altKeyCode(QString::fromUtf8(caption)), code) << caption;

    const std::pair<const char*, const char*> menuChars[] = {
        {"&File", "f"}, {"A&&B", ""}, {"Save &As", "a"}, {"&&x&Y", "y"}, {"End&", ""}};
    for (const auto& [text, c] : menuChars)
        EXPECT_EQ(GETMENUCHAR(QString::fromUtf8(text)), QString::fromUtf8(c)) << text;
    // MAKELONG keeps only the low 16 bits of its first argument, so 0x12345 becomes 0x2345, with 2
    // × 65536 from the second argument above it.
    EXPECT_EQ(MAKELONG(0x12345, 2), 2 * 65536 + 0x2345);
}

TEST(ToolbarHotKeys, AltKeyRunsOnlyAUsableItem)
{
    Toolbar tb;
    tb.ADDBAND(1, 0, QStringLiteral("Main"));
    tb.ADDBUTTON(1, 10, QStringLiteral("&Copy"));
    const long altC = 0x400 + 'C';

    EXPECT_TRUE(tb.TAKEHOTKEY(altC));
    ASSERT_EQ(tb.events.size(), 1u);
    EXPECT_EQ(tb.events[0].id, 10);
    EXPECT_EQ(tb.events[0].button, 0); // run from code

    // A disabled item, a hidden item, or one in a band the user hid is not run, and TAKEHOTKEY
    // returns false; each state is undone before the next.
    tb.SETENABLED(10, false);
    EXPECT_FALSE(tb.TAKEHOTKEY(altC));
    tb.SETENABLED(10, true);
    tb.SETVISIBLE(10, false);
    EXPECT_FALSE(tb.TAKEHOTKEY(altC));
    tb.SETVISIBLE(10, true);
    tb.toggleUserHidden(1);
    EXPECT_FALSE(tb.TAKEHOTKEY(altC));
    tb.toggleUserHidden(1);
    // With everything restored the key runs the item again, making two events in all.
    EXPECT_TRUE(tb.TAKEHOTKEY(altC));
    EXPECT_EQ(tb.events.size(), 2u);

    tb.DELETECONTROL(10);
    // Deleting the item also drops its entry from hotKeys.
    EXPECT_TRUE(tb.hotKeys().empty());
}

TEST(ToolbarModel, FontDefaultsAndTextHandOver)
{
    Toolbar tb;
    tb.SETFONT(QStringLiteral("Arial"), 10);
    // An empty name with size 0 falls back to Tahoma 8 instead of keeping Arial 10.
    tb.SETFONT({}, 0);
    EXPECT_EQ(tb.FONTNAME, QStringLiteral("Tahoma"));
    EXPECT_EQ(tb.FONTSIZE, 8);

    // PUSHSTRING queues strings per key. Key 7 gives back "first" then "second" in push order,
    // apart from key 8, and an emptied or unknown key gives a null QString.
    tb.PUSHSTRING(7, QStringLiteral("first"));
    tb.PUSHSTRING(8, QStringLiteral("other"));
    tb.PUSHSTRING(7, QStringLiteral("second"));
    EXPECT_EQ(tb.POPSTRING(7), QStringLiteral("first"));
    EXPECT_EQ(tb.POPSTRING(7), QStringLiteral("second"));
    EXPECT_EQ(tb.POPSTRING(7), QString());
    EXPECT_EQ(tb.POPSTRING(99), QString());
    EXPECT_EQ(tb.POPSTRING(8), QStringLiteral("other"));
}

TEST(ToolbarModel, MissingThingsGiveTheirDefaults)
{
    Toolbar tb;
    tb.ADDBAND(1, 0, QStringLiteral("A"));
    // A second ADDBAND with an existing id is ignored: the name stays "A" and BAND_HIDDEN does not
    // hide the band.
    tb.ADDBAND(1, BAND_HIDDEN, QStringLiteral("changed"));
    ASSERT_EQ(tb.BANDQ.size(), 1u);
    EXPECT_EQ(tb.BANDQ[0].SZNAME, QStringLiteral("A"));
    EXPECT_TRUE(tb.BANDQ[0].BVISIBLE);

    // Band 2 does not exist, so the button is not added, and every getter below returns its
    // fallback.
    tb.ADDBUTTON(2, 10, QStringLiteral("lost"));
    EXPECT_EQ(tb.GETCONTROL(10), nullptr);
    EXPECT_EQ(tb.GETTEXT(10), QStringLiteral("0"));
    EXPECT_EQ(tb.GETICON(10), QStringLiteral("0"));
    EXPECT_EQ(tb.GETFIXEDWIDTH(2), -1);
    EXPECT_EQ(tb.GETFIXEDHEIGHT(2), -1);
    EXPECT_FALSE(tb.GETBANDSHOWTEXT(2));
    EXPECT_FALSE(tb.GETENABLED(10));
    EXPECT_FALSE(tb.GETVISIBLE(10));
    EXPECT_FALSE(tb.GETCHECKED(10));
    EXPECT_EQ(tb.GETITEMID(10), -1);
    EXPECT_EQ(tb.GETCONTROLBANDID(10), 0);

    // Insert positions: omitted or unknown append, 0 goes first, an id goes after it.
    tb.ADDBUTTON(1, 10, QStringLiteral("a"));
    // 10 gives [10]; 11 at 0 gives [11, 10]; 12 after 11 gives [11, 12, 10]; 13 after the unknown
    // 555 gives [11, 12, 10, 13].
    tb.ADDBUTTON(1, 11, QStringLiteral("b"), {}, 0, 0);
    tb.ADDBUTTON(1, 12, QStringLiteral("c"), {}, 0, 11);
    tb.ADDBUTTON(1, 13, QStringLiteral("d"), {}, 0, 555);
    std::vector<long> order;
    for (const Item& i : tb.BANDQ[0].CONTROLQ)
        order.push_back(i.ID);
    EXPECT_EQ(order, (std::vector<long>{11, 12, 10, 13}));
}

TEST(ToolbarModel, SeparatorsComeAndGoWithTheirItem)
{
    Toolbar tb;
    tb.ADDBAND(1, 0, QStringLiteral("A"));
    tb.ADDBUTTON(1, 40, QStringLiteral("x"));
    // The two separators take the item's id minus and plus one, 49 and 51, and sit on either side
    // of it.
    tb.ADDBUTTON(1, 50, QStringLiteral("Save"), {}, PTB_SEPBEFORE | PTB_SEPAFTER);
    std::vector<long> order;
    for (const Item& i : tb.BANDQ[0].CONTROLQ)
        order.push_back(i.ID);
    EXPECT_EQ(order, (std::vector<long>{40, 49, 50, 51}));
    EXPECT_EQ(tb.GETCONTROL(49)->NTYPE, KIND_SEPARATOR);

    // Hiding or showing the item does the same to both separators.
    tb.SETVISIBLE(50, false);
    EXPECT_FALSE(tb.GETVISIBLE(49));
    EXPECT_FALSE(tb.GETVISIBLE(51));
    tb.SETVISIBLE(50, true);
    EXPECT_TRUE(tb.GETVISIBLE(49));
    EXPECT_TRUE(tb.GETVISIBLE(51));

    // Deleting the item removes both separators, leaving only item 40.
    tb.DELETECONTROL(50);
    EXPECT_EQ(tb.BANDQ[0].CONTROLQ.size(), 1u);
    EXPECT_EQ(tb.GETCONTROL(49), nullptr);
    EXPECT_EQ(tb.GETCONTROL(51), nullptr);
}

TEST(ToolbarModel, TabsArePaddedRadiosAndTheActiveTabSkipsUnusableOnes)
{
    Toolbar tb;
    tb.ADDBAND(5, 0, QStringLiteral("Tabs"), BAND_TAB);
    for (long id = 1; id <= 4; ++id)
        tb.ADDBUTTON(5, id, QStringLiteral("T%1").arg(id));
    tb.ADDPROCESSBUTTON(5, 9, QStringLiteral("P"));
    // In a BAND_TAB band, captions gain one space on each side and a process button's gain three;
    // plain buttons become radios.
    EXPECT_EQ(tb.GETTEXT(1), QStringLiteral(" T1 "));
    EXPECT_EQ(tb.GETTEXT(9), QStringLiteral("   P   "));
    EXPECT_TRUE(tb.GETRADIO(1));

    // Tabs are counted by position from 1, not by id, so position 5 is the process button, id 9.
    tb.SETACTIVETAB(5, 2);
    EXPECT_EQ(tb.GETACTIVETAB(5), 2);
    EXPECT_FALSE(tb.GETCHECKED(1));

    // A disabled wanted tab gives the next usable one, wrapping to the front.
    tb.SETENABLED(4, false);
    tb.SETVISIBLE(3, false);
    // The wanted position 3 is hidden and 4 is disabled, so the search moves on to position 5.
    tb.SETACTIVETAB(5, 3);
    EXPECT_EQ(tb.GETACTIVETAB(5), 5); // the process button after them
    tb.SETENABLED(9, false);           // disabling the checked tab moves the check on, wrapping
    EXPECT_EQ(tb.GETACTIVETAB(5), 1);
    tb.SETENABLED(1, false);
    // Position 1 is now disabled too, so the check moves on to 2.
    EXPECT_EQ(tb.GETACTIVETAB(5), 2);

    // None usable: nothing changes.
    tb.SETENABLED(2, false);
    // With 1, 2, 4 and 9 disabled and 3 hidden, nothing is usable. GETACTIVETAB reports 0, no tab
    // checked, and after UNCHECKALL asking for 1 still leaves it at 0.
    tb.SETACTIVETAB(5, 2);
    EXPECT_EQ(tb.GETACTIVETAB(5), 0);
    tb.UNCHECKALL(5);
    tb.SETACTIVETAB(5, 1);
    EXPECT_EQ(tb.GETACTIVETAB(5), 0);
}

TEST(ToolbarModel, SettingACheckClearsTheRadioRunAroundAnyItem)
{
    Toolbar tb;
    tb.ADDBAND(1, 0, QStringLiteral("A"));
    tb.ADDBUTTON(1, 1, QStringLiteral("push"));
    tb.ADDBUTTON(1, 2, QStringLiteral("r1"), {}, PTB_RADIO | PTB_CHECKED);
    tb.ADDSEPARATOR(1, 3);
    tb.ADDBUTTON(1, 4, QStringLiteral("toggle"), {}, PTB_TOGGLE);
    tb.ADDBUTTON(1, 5, QStringLiteral("r2"), {}, PTB_RADIO | PTB_CHECKED);
    tb.ADDBUTTON(1, 6, QStringLiteral("r3"), {}, PTB_RADIO | PTB_CHECKED);

    // Kept as the toolbar has always done it: a toggle between radios clears them too.
    tb.SETCHECKED(4, true);
    EXPECT_TRUE(tb.GETCHECKED(4));
    EXPECT_FALSE(tb.GETCHECKED(5));
    EXPECT_FALSE(tb.GETCHECKED(6));
    EXPECT_FALSE(tb.GETCHECKED(2)); // a separator does not end the run; the push button does

    // Checking radio 6 walks back past 5 and stops at the toggle, so 4 stays checked. Checking 5
    // then clears 6.
    tb.SETCHECKED(6, true);
    EXPECT_TRUE(tb.GETCHECKED(4)); // the toggle ends the run going back
    tb.SETCHECKED(5, true);
    EXPECT_FALSE(tb.GETCHECKED(6));
    EXPECT_TRUE(tb.GETCHECKED(5));
}

TEST(ToolbarModel, DrawingStates)
{
    struct Case {
        bool menuMode, menuActive, pushed, hovered, checked, leftDown;
        int state;
    };
    // In menu mode only menuActive matters: MENUOPEN, otherwise NORMAL. Outside menu mode, pushed
    // needs hover and the button down for PRESSED, and hover alone gives HOT. Hover with the
    // button down and nothing pushed stays NORMAL. A checked item gives CHECKEDPRESSED, CHECKEDHOT
    // or CHECKED the same way, and menuActive is ignored outside menu mode.
    const Case cases[] = {
        {true, true, false, false, false, false, ST_MENUOPEN},
        {true, false, true, true, true, true, ST_NORMAL},
        {false, false, true, true, false, true, ST_PRESSED},
        {false, false, true, false, false, true, ST_NORMAL},
        {false, false, false, true, false, false, ST_HOT},
        {false, false, false, true, false, true, ST_NORMAL},
        {false, false, false, false, false, false, ST_NORMAL},
        {false, false, false, true, true, true, ST_CHECKEDPRESSED},
        {false, false, false, true, true, false, ST_CHECKEDHOT},
        {false, false, false, false, true, false, ST_CHECKED},
        {false, true, false, false, true, true, ST_CHECKED},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(controlState(c.menuMode, c.menuActive, c.pushed, c.hovered, c.checked, c.leftDown), c.state)
            << "case " << i;
    }
}

TEST(ToolbarModel, StyleValidation)
{
    struct Case {
        int style;
        StyleEnvironment env;
        int result;
    };
    // Any environment with its second flag set gives 0. Otherwise style 3 needs both the first and
    // third flags, while 2 and -1 pass unchanged.
    const Case cases[] = {
        {2, {true, false, false}, 2},  {3, {false, false, true}, 0}, {3, {true, false, false}, 0},
        {3, {true, false, true}, 3},   {2, {true, true, true}, 0},   {1, {true, true, false}, 0},
        {-1, {true, true, false}, 0},  {-1, {true, false, false}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validateStyle(c.style, c.env), c.result) << c.style;

    Toolbar tb;
    // Without the theme service, style 3 falls to 0; with the service and themes on, it is kept.
    tb.themeService = false;
    tb.SETSTYLE(3);
    EXPECT_EQ(tb.GETSTYLE(), 0);
    tb.themeService = true;
    tb.themes = true;
    tb.SETSTYLE(3);
    EXPECT_EQ(tb.GETSTYLE(), 3);
    // While it follows the toolbar, the menu style reads as the toolbar's 3.
    tb.SETMENUSTYLEFOLLOWTOOLBAR(true);
    EXPECT_EQ(tb.GETMENUSTYLE(), 3);
    // With NOGRADIENT set, a menu style of -1 comes out as 0.
    tb.NOGRADIENT = true;
    tb.SETMENUSTYLEFOLLOWTOOLBAR(false);
    tb.SETMENUSTYLE(-1);
    EXPECT_EQ(tb.GETMENUSTYLE(), 0);

    Model plain;
    // A bare Model with SETPXP(nullptr) also refuses style 3 and reports GETPXPREFERENCES as
    // false.
    plain.SETPXP(nullptr);
    plain.SETSTYLE(3);
    EXPECT_EQ(plain.GETSTYLE(), 0);
    EXPECT_FALSE(plain.GETPXPREFERENCES());

    // A tooltip mode of 5 is refused and reads as 0, while 2 is kept.
    tb.SETTOOLTIPMODE(5);
    EXPECT_EQ(tb.GETTOOLTIPMODE(), 0);
    tb.SETTOOLTIPMODE(2);
    EXPECT_EQ(tb.GETTOOLTIPMODE(), 2);
}

TEST(ToolbarBandMenu, TextAndChoices)
{
    Toolbar tb;
    tb.ADDBAND(1, 0, QStringLiteral("A"));
    tb.ADDBAND(2, BAND_NOTLISTED, QStringLiteral("B"));
    tb.ADDBAND(3, 0, QStringLiteral("C"));
    tb.ADDBAND(4, 0, QString());
    tb.ADDBAND(9, BAND_FULL, QStringLiteral("Menu"), BAND_MENU);
    // Only listed bands with a name appear: B is BAND_NOTLISTED, band 4 has no name, and 9 is the
    // menu band. "+" marks a shown band and "-" one the user hid, followed by a separator and
    // Customize. customizableBands gives the ids in the same order.
    EXPECT_EQ(customizeMenuText(tb.BANDQ), QStringLiteral("+A|+C|-|Customize"));
    EXPECT_EQ(customizableBands(tb.BANDQ), (std::vector<long>{1, 3}));

    // Choices count from 1 into that list, so choice 2 is band 3, which the user then hides.
    tb.takeCustomizeChoice(2);
    EXPECT_TRUE(tb.GETBAND(3)->BUSERHIDDEN);
    EXPECT_TRUE(tb.GETBAND(3)->BVISIBLE); // the program's own visibility is left alone
    EXPECT_EQ(customizeMenuText(tb.BANDQ), QStringLiteral("+A|-C|-|Customize"));
    // One past the bands, choice 3, opens the customize dialog; choice 0 does nothing.
    tb.takeCustomizeChoice(3);
    EXPECT_EQ(tb.customizeDialogs, 1);
    tb.takeCustomizeChoice(0);
    EXPECT_EQ(tb.customizeDialogs, 1);

    // A band the program hid stays hidden whatever the user chooses, and comes back with the
    // user's choice intact when the program shows it again.
    tb.SETBANDVISIBLE(1, false);
    EXPECT_EQ(customizeMenuText(tb.BANDQ), QStringLiteral("+A|-C|-|Customize")); // the user's choice
    // Two choices of 1 flip the user's flag there and back, while BVISIBLE stays false throughout.
    tb.takeCustomizeChoice(1);
    EXPECT_FALSE(tb.GETBAND(1)->BVISIBLE);
    tb.takeCustomizeChoice(1);
    EXPECT_FALSE(tb.GETBAND(1)->BUSERHIDDEN);
    tb.SETBANDVISIBLE(1, true);
    EXPECT_TRUE(tb.GETBAND(1)->shown());

    Toolbar empty;
    EXPECT_EQ(customizeMenuText(empty.BANDQ), QStringLiteral("-|Customize"));
}

TEST(ToolbarInput, PressMoveOffAndBack)
{
    Toolbar tb;
    tb.ADDBAND(1, 0, QStringLiteral("A"));
    tb.ADDBUTTON(1, 10, QStringLiteral("Go"));
    tb.ADDBUTTON(1, 11, QStringLiteral("Other"));
    tb.place();

    // Releasing away from every item runs nothing and clears BPUSHED.
    tb.press(10);
    EXPECT_TRUE(tb.GETCONTROL(10)->BPUSHED);
    tb.moveTo(500); // off every item
    tb.BLEFTFLAG = false;
    tb.TAKEMOUSEBUTTONEVENT(1, 500, 10);
    EXPECT_TRUE(tb.events.empty());
    EXPECT_FALSE(tb.GETCONTROL(10)->BPUSHED);

    tb.press(10);
    tb.moveTo(500);
    // Moving off and back before the release still runs the item, logged as event 1 with its band
    // and button 1 for the left button.
    tb.moveTo(Toolbar::centre(10, tb));
    tb.release(10);
    ASSERT_EQ(tb.events.size(), 1u);
    EXPECT_EQ(tb.events[0].event, 1);
    EXPECT_EQ(tb.events[0].id, 10);
    EXPECT_EQ(tb.events[0].band, 1);
    EXPECT_EQ(tb.events[0].button, 1);

    // Pressed on one item and released over another: neither runs.
    tb.press(10);
    tb.moveTo(Toolbar::centre(11, tb));
    tb.release(11);
    EXPECT_EQ(tb.events.size(), 1u);
}

TEST(ToolbarInput, TogglesRadiosAndTheRightButton)
{
    Toolbar tb;
    tb.ADDBAND(1, 0, QStringLiteral("A"));
    tb.ADDBUTTON(1, 10, QStringLiteral("Bold"), {}, PTB_TOGGLE);
    tb.ADDBUTTON(1, 20, QStringLiteral("L"), {}, PTB_RADIO | PTB_CHECKED);
    tb.ADDBUTTON(1, 21, QStringLiteral("C"), {}, PTB_RADIO);
    tb.ADDBUTTON(1, 22, QStringLiteral("R"), {}, PTB_RADIO);
    tb.place();

    // Each click on the toggle flips its check.
    tb.click(10);
    EXPECT_TRUE(tb.GETCHECKED(10));
    tb.click(10);
    EXPECT_FALSE(tb.GETCHECKED(10));

    tb.click(22);
    EXPECT_TRUE(tb.GETCHECKED(22));
    EXPECT_FALSE(tb.GETCHECKED(20));
    EXPECT_FALSE(tb.GETCHECKED(21));
    tb.click(22);
    EXPECT_TRUE(tb.GETCHECKED(22)); // a radio stays checked
    // Four left clicks so far, each logged as one run.
    const size_t runs = tb.events.size();
    EXPECT_EQ(runs, 4u);

    // A right click never runs an item and never flips a toggle, hovered or not.
    tb.NLASTHOVEREDID = 0;
    tb.RLASTHOVEREDRECT = {};
    tb.GETCONTROL(10)->BHOVERED = false;
    tb.BRIGHTFLAG = true;
    tb.TAKEMOUSEBUTTONEVENT(2, Toolbar::centre(10, tb), 10);
    tb.BRIGHTFLAG = false;
    tb.TAKEMOUSEBUTTONEVENT(2, Toolbar::centre(10, tb), 10);
    EXPECT_FALSE(tb.GETCHECKED(10));
    tb.moveTo(Toolbar::centre(10, tb));
    tb.BRIGHTFLAG = true;
    tb.TAKEMOUSEBUTTONEVENT(2, Toolbar::centre(10, tb), 10);
    tb.BRIGHTFLAG = false;
    tb.TAKEMOUSEBUTTONEVENT(2, Toolbar::centre(10, tb), 10);
    EXPECT_FALSE(tb.GETCHECKED(10));
    EXPECT_EQ(tb.events.size(), runs);

    // A disabled item neither hovers nor runs.
    tb.SETENABLED(21, false);
    // The disabled radio neither runs nor takes the check.
    tb.click(21);
    EXPECT_EQ(tb.events.size(), runs);
    EXPECT_FALSE(tb.GETCHECKED(21));
}

TEST(ToolbarInput, DropAndSplitButtons)
{
    Toolbar tb;
    tb.ADDBAND(1, 0, QStringLiteral("A"));
    tb.ADDDROPBUTTON(1, 30, QStringLiteral("Split"), {}, PTB_SPLIT);
    tb.ADDDROPITEM(30, QStringLiteral("one"), 0);
    tb.ADDDROPITEM(30, QStringLiteral("two"), 77);
    tb.ADDDROPBUTTON(1, 31, QStringLiteral("Empty"));
    tb.ADDDROPBUTTON(1, 32, QStringLiteral("List"));
    tb.ADDDROPITEM(32, QStringLiteral("a"), 0);
    tb.place();

    // The face of a split button runs at once with 0.
    tb.click(30);
    ASSERT_EQ(tb.events.size(), 1u);
    EXPECT_EQ(tb.events[0].value, 0);
    EXPECT_EQ(tb.listsShown, 0);

    // Its arrow opens the list: an entry with an id reports the id, one without its position.
    tb.answers = {{DropAnswer::Chosen, tb.GETCONTROL(30)->dropButton()->answerFor(2)},
                  {DropAnswer::Chosen, tb.GETCONTROL(30)->dropButton()->answerFor(1)},
                  {DropAnswer::Cancelled, 0}};
    // right - 5 lands on the split button's arrow rather than its face.
    const long arrowX = tb.GETCONTROL(30)->RAREA.right - 5;
    for (int i = 0; i < 3; ++i) {
        // Each press opens the list, which stays dropped until the release, and the three scripted
        // answers are used in order.
        tb.moveTo(arrowX);
        tb.BLEFTFLAG = true;
        tb.TAKEMOUSEBUTTONEVENT(1, arrowX, 10);
        EXPECT_TRUE(tb.GETCONTROL(30)->dropButton()->BDROPPED);
        tb.BLEFTFLAG = false;
        tb.TAKEMOUSEBUTTONEVENT(1, arrowX, 10);
        EXPECT_FALSE(tb.GETCONTROL(30)->dropButton()->BDROPPED);
    }
    EXPECT_EQ(tb.listsShown, 3);
    ASSERT_EQ(tb.events.size(), 3u); // the cancelled list ends the click
    // After the face's event, the two chosen entries follow with 77 and then 1.
    EXPECT_EQ(tb.events[1].value, 77);
    EXPECT_EQ(tb.events[2].value, 1);

    // An empty list never opens; the click runs with 0.
    tb.click(31);
    // listsShown stays at 3 because this list has no entries.
    EXPECT_EQ(tb.listsShown, 3);
    ASSERT_EQ(tb.events.size(), 4u);
    EXPECT_EQ(tb.events[3].id, 31);
    EXPECT_EQ(tb.events[3].value, 0);

    // From code, an unsplit button opens its list too.
    tb.answers = {{DropAnswer::Chosen, 1}};
    tb.EXECUTECONTROL(32);
    EXPECT_EQ(tb.listsShown, 4);
    EXPECT_EQ(tb.events.back().id, 32);
    EXPECT_EQ(tb.events.back().value, 1);
    EXPECT_EQ(tb.events.back().button, 0);

    // GETITEMID takes a position. 2 gives 77, 1 falls back to its position, and 3 is past the end
    // and gives -1.
    EXPECT_EQ(tb.GETITEMID(30, 2), 77);
    EXPECT_EQ(tb.GETITEMID(30, 1), 1);
    EXPECT_EQ(tb.GETITEMID(30, 3), -1);
    EXPECT_EQ(tb.GETITEMTEXT(30, 2), QStringLiteral("two"));
    // DELETEITEM takes the entry's id, 77; position 2 then reads as an empty text.
    tb.DELETEITEM(30, 77);
    EXPECT_EQ(tb.GETITEMTEXT(30, 2), QString());
}

namespace {

// A toolbar on the heap that deletes itself where the program's code runs: in an item's event,
// while a drop list or a menu title's popup is open, or in the customize dialog.
struct GoingToolbar : Model {
    // Where picks the one hook that deletes the toolbar; every other hook returns as usual.
    enum Where { InEvent, InDropList, InPopup, InDialog };
    GoingToolbar(Where where, bool& gone) : where(where), gone(gone) {}
    // gone lives outside the object, so the test can still read it after the delete.
    ~GoingToolbar() override { gone = true; }
    void TAKEEVENT(long, long, long, long, int) override
    {
        if (where == InEvent)
            delete this;
    }
    DropAnswer DROPDOWNMENU(long) override
    {
        if (where == InDropList) {
            // After delete this, only a fresh answer is returned and nothing of the object is
            // read.
            delete this;
            return {DropAnswer::Cancelled, 0};
        }
        // Outside InDropList the list answers Chosen with 1, so the entry's event runs.
        return {DropAnswer::Chosen, 1};
    }
    void OPENMENU(long id) override
    {
        // The base opens the menu first, and the delete comes after it returns.
        Model::OPENMENU(id);
        if (where == InPopup)
            delete this;
    }
    void CUSTOMIZEDIALOG() override
    {
        if (where == InDialog)
            delete this;
    }
    Where where;
    bool& gone;
};

// Same areas as Toolbar::place, for models that are not a Toolbar.
void placeItems(Model& tb)
{
    long x = 0;
    for (Band& b : tb.BANDQ) {
        b.RAREA = {0, 0, 1000, 26};
        for (Item& i : b.CONTROLQ) {
            i.RAREA = {x, 2, x + 30, 24};
            x += 31;
        }
    }
}

// Move, press and release at x, as Toolbar::click does.
void clickAt(Model& tb, long x)
{
    tb.TAKEMOUSEMOVEEVENT(x, 10);
    tb.BLEFTFLAG = true;
    tb.TAKEMOUSEBUTTONEVENT(1, x, 10);
    tb.BLEFTFLAG = false;
    tb.TAKEMOUSEBUTTONEVENT(1, x, 10);
}

} // namespace

// However an item runs and whatever its kind, the code it calls may delete the toolbar: the
// toolbar touches nothing of itself afterwards (checked under valgrind or the sanitizers).
TEST(ToolbarInput, TheCodeAnItemRunsMayDeleteTheToolbar)
{
    struct Case {
        const char* what;
        GoingToolbar::Where where;
        std::function<void(Model&)> add;          // item 11 of band 1
        std::function<void(Model&)> run;
    };
    // Each helper returns an adder for item 11 with the caption "&Keep", so the Alt-key case has a
    // key to press.
    const auto button = [](unsigned long flags) {
        return [flags](Model& tb) { tb.ADDBUTTON(1, 11, QStringLiteral("&Keep"), {}, flags); };
    };
    const auto dropButton = [](unsigned long flags) {
        return [flags](Model& tb) {
            tb.ADDDROPBUTTON(1, 11, QStringLiteral("&Keep"), {}, flags);
            tb.ADDDROPITEM(11, QStringLiteral("one"));
        };
    };
    // click hits the face at left + 8, and clickArrow hits right - 5, where a split button's arrow
    // is.
    const auto click = [](Model& tb) { clickAt(tb, tb.GETCONTROL(11)->RAREA.left + 8); };
    const auto clickArrow = [](Model& tb) { clickAt(tb, tb.GETCONTROL(11)->RAREA.right - 5); };
    const auto code = [](Model& tb) { tb.EXECUTECONTROL(11); };
    const auto altKey = [](Model& tb) { EXPECT_TRUE(tb.TAKEHOTKEY(altKeyCode(QStringLiteral("&Keep")))); };
    const auto menuTitle = [](Model& tb) {
        tb.ADDBAND(100, 0, QStringLiteral("Menu"), BAND_MENU);
        tb.NMENUBANDID = 100;
        // The menu title is built by hand: a KIND_MENU item with a MenuClass control, appended
        // with -1.
        Item item = makeItem(11, KIND_MENU, QStringLiteral("&File"), {}, 0);
        item.PCONTROL = std::make_unique<MenuClass>();
        tb.insertItem(100, std::move(item), -1);
    };
    using W = GoingToolbar::Where;
    const Case cases[] = {
        {"a button clicked", W::InEvent, button(0), click},
        {"a button from code", W::InEvent, button(0), code},
        {"a button's Alt key", W::InEvent, button(0), altKey},
        {"a toggle clicked", W::InEvent, button(PTB_TOGGLE), click},
        {"a radio clicked", W::InEvent, button(PTB_RADIO), click},
        {"a radio from code", W::InEvent, button(PTB_RADIO), code},
        {"a process button clicked", W::InEvent,
         [](Model& tb) { tb.ADDPROCESSBUTTON(1, 11, QStringLiteral("&Keep")); }, click},
        {"a drop list's entry", W::InEvent, dropButton(0), click},
        {"a drop list's entry from code", W::InEvent, dropButton(0), code},
        {"a split button's face", W::InEvent, dropButton(PTB_SPLIT), click},
        {"a split button's list", W::InEvent, dropButton(PTB_SPLIT), clickArrow},
        {"a drop list open", W::InDropList, dropButton(0), click},
        {"a drop list open from code", W::InDropList, dropButton(0), code},
        {"a split button's list open", W::InDropList, dropButton(PTB_SPLIT), clickArrow},
        {"a menu title's popup open", W::InPopup, menuTitle,
         [](Model& tb) {
             // Only the press is sent; the case expects the popup to open from it and the toolbar
             // to be gone before any release.
             const long x = tb.GETCONTROL(11)->RAREA.left + 8;
             tb.TAKEMOUSEMOVEEVENT(x, 10);
             tb.BLEFTFLAG = true;
             tb.TAKEMOUSEBUTTONEVENT(1, x, 10);
         }},
        {"a menu title's popup opened by the hover", W::InPopup, menuTitle,
         [](Model& tb) {
             // As MenuBandKeysAndTitles shows, tracking mode with REOPENMENUID set lets the hover
             // timer open that title.
             tb.NTRACKINGMODE = true;
             tb.REOPENMENUID = 11;
             tb.TAKETIMEREVENT(true, 10, 10);
         }},
        {"the customize dialog", W::InDialog, button(0),
         [](Model& tb) { tb.takeCustomizeChoice(long(customizableBands(tb.BANDQ).size()) + 1); }},
    };
    for (const Case& c : cases) {
        bool gone = false;
        // The toolbar is on the heap because the hook deletes it; gone tells whether it did.
        auto* tb = new GoingToolbar(c.where, gone);
        tb->ADDBAND(1, 0, QStringLiteral("A"));
        tb->ADDBUTTON(1, 10, QStringLiteral("Save"));
        c.add(*tb);
        placeItems(*tb);
        c.run(*tb);
        EXPECT_TRUE(gone) << c.what;
        // If the hook never ran, the test deletes the toolbar itself so it does not leak.
        if (!gone)
            delete tb;
    }
}

TEST(ToolbarInput, MenuBandKeysAndTitles)
{
    Toolbar tb;
    tb.ADDBAND(100, BAND_FULL, {}, BAND_MENU);
    tb.NMENUBANDID = 100;
    const char* titles[] = {"&File", "&Edit", "&Help"};
    for (long i = 0; i < 3; ++i) {
        Item item;
        item.ID = 100 + i;
        item.NTYPE = KIND_MENU;
        item.SZCAPTION = QString::fromUtf8(titles[i]);
        auto m = std::make_unique<MenuClass>();
        m->SZHOTKEY = GETMENUCHAR(item.SZCAPTION);
        item.PCONTROL = std::move(m);
        tb.insertItem(100, std::move(item), -1);
    }
    tb.ADDSPACER(100, -4, -1);
    tb.ADDBUTTON(100, -1, QStringLiteral("0"));

    // The order is 100, 101, 102, spacer -4, button -1. true steps back and wraps, so before 100
    // comes 102, skipping the spacer and window button. false steps forward, so after 102 it wraps
    // to 100 and after 101 comes 102.
    EXPECT_EQ(tb.GETNEXTORPREVIOUSCONTROL(100, true), 102);
    EXPECT_EQ(tb.GETNEXTORPREVIOUSCONTROL(102, false), 100);
    EXPECT_EQ(tb.GETNEXTORPREVIOUSCONTROL(101, false), 102);

    // The upper-case 'E' matches Edit's key "e". It only turns on tracking and names 101 to
    // reopen.
    tb.TAKEMENUCHAR(QChar(u'E'));
    EXPECT_TRUE(tb.NTRACKINGMODE);
    EXPECT_EQ(tb.REOPENMENUID, 101);
    // The hover timer opens it.
    tb.TAKETIMEREVENT(true, 0, 0);
    // The timer opens 101 and clears REOPENMENUID.
    EXPECT_EQ(tb.OPENMENUID, 101);
    EXPECT_EQ(tb.REOPENMENUID, 0);
}

TEST(ToolbarModel, TooltipsWrapAtTheirMaximumWidth)
{
    const auto width = [](const QString& t) { return int(t.size()) * 6; };
    // At 6 pixels a character, a maximum of 60 fits 10 characters. "Open a record" (13) breaks to
    // "Open a", then "record", "from the" (8) and "list". Trailing spaces are dropped, a word
    // longer than the line stays whole, and empty text stays empty.
    const std::tuple<const char*, long, const char*> cases[] = {
        {"Open a record", 300, "Open a record"},
        {"Open a record   ", 300, "Open a record"},
        {"Open a record from the list", 60, "Open a\nrecord\nfrom the\nlist"},
        {"Unbreakablewordlongerthanthewidth", 30, "Unbreakablewordlongerthanthewidth"},
        {"", 300, ""},
    };
    for (const auto& [text, max, out] : cases)
        EXPECT_EQ(wrapTooltip(QString::fromUtf8(text), max, width), QString::fromUtf8(out)) << text;
    // 600 characters with room to spare come back cut to 511.
    EXPECT_EQ(wrapTooltip(QString(600, u'x'), 10000, width).size(), 511);
}

TEST(ToolbarCombo, ListHeightAndFieldArea)
{
    // The three results fit 15 pixels a row plus 1, using the smaller of the two counts. 8 rows
    // give 121 and 5 give 76, and a second count of 0 lets all 30 count, giving 451.
    EXPECT_EQ(comboListHeight(30, 8), 121);
    EXPECT_EQ(comboListHeight(5, 8), 76);
    EXPECT_EQ(comboListHeight(30, 0), 451);

    Rect prompt;
    // With a prompt width of 30, the prompt runs from left + 2 = 12 to 42, and the 22-pixel-high
    // field starts where the prompt ends.
    const Rect field = comboFieldArea({10, 2, 150, 40}, 30, prompt);
    EXPECT_EQ(prompt.left, 12);
    EXPECT_EQ(prompt.right, 42);
    EXPECT_EQ(field.left, 42);
    EXPECT_EQ(field.height(), 22);
    EXPECT_EQ(field.top, 11); // centred in the 38-pixel area
}

TEST(ToolbarModel, LockedReadersFromAnotherThread)
{
    Toolbar tb;
    tb.ADDBAND(1, 0, QStringLiteral("A"));
    tb.ADDBUTTON(1, 10, QStringLiteral("x"));
    std::atomic<int> seen{0};
    // The reader and the writer work on the same item at the same time. The check only bounds the
    // count, so the test's point is the two running together.
    std::thread reader([&] {
        for (int i = 0; i < 2000; ++i)
            seen += tb.GETENABLED(10) ? 1 : 0;
    });
    for (int i = 0; i < 2000; ++i)
        tb.SETENABLED(10, i % 2 == 0);
    reader.join();
    EXPECT_LE(seen.load(), 2000);
}

namespace {

// A toolbar on the heap whose own hooks delete it once armed: its repaint, an item's tooltip
// telling it the item's area or tip changed, or a hot key taken or let go.
struct SelfEndingToolbar : Model {
    enum Hook { Repaint, Tooltip, HotKey };
    SelfEndingToolbar(Hook hook, bool& gone) : hook(hook), gone(gone) {}
    // gone lives outside the object, so the test can read it after the delete.
    ~SelfEndingToolbar() override { gone = true; }
    void REFRESH(bool recalculate) override
    {
        // The base repaint runs before any delete.
        Model::REFRESH(recalculate);
        end(Repaint);
    }
    void tooltipChanged(long) override { end(Tooltip); }
    void hotKeyAdded(long, QChar) override { end(HotKey); }
    void hotKeyRemoved(long) override { end(HotKey); }
    // This deletes only when the toolbar is armed and the hook matches, so the setup calls in the
    // test can run every hook without deleting anything.
    void end(Hook at)
    {
        if (armed && at == hook)
            delete this;
    }
    Hook hook;
    bool& gone;
    bool armed = false;
};

} // namespace

// Whatever a change to the toolbar runs of its own hooks, the hook may delete the toolbar: the
// change stops there and touches nothing of it (checked under valgrind or the sanitizers), its
// lock included.
TEST(ToolbarChanges, AToolbarsOwnHooksMayDeleteIt)
{
    using H = SelfEndingToolbar::Hook;
    // Each change is paired with one hook it runs, so some changes appear twice, once per hook.
    // When the toolbar is deleted: a button run from code returns false, CALCULATE gives -1, and
    // renderToImage gives a null image.
    const struct {
        const char* what;
        H hook;
        std::function<void(Model&)> change;
    } cases[] = {
        {"a style", H::Repaint, [](Model& tb) { tb.SETSTYLE(1); }},
        {"a band hidden", H::Repaint, [](Model& tb) { tb.SETBANDVISIBLE(1, false); }},
        {"a band hidden, its button's tip", H::Tooltip, [](Model& tb) { tb.SETBANDVISIBLE(1, false); }},
        {"a band deleted, its hot key", H::HotKey, [](Model& tb) { tb.DELETEBAND(1); }},
        {"a band deleted", H::Repaint, [](Model& tb) { tb.DELETEBAND(1); }},
        {"a button added between separators", H::Repaint,
         [](Model& tb) { tb.ADDBUTTON(1, 20, QStringLiteral("&Print"), {}, PTB_SEPBEFORE | PTB_SEPAFTER); }},
        {"a button added, its hot key", H::HotKey,
         [](Model& tb) { tb.ADDBUTTON(1, 20, QStringLiteral("&Print"), {}, PTB_SEPBEFORE | PTB_SEPAFTER); }},
        {"a button and its separators deleted", H::Repaint, [](Model& tb) { tb.DELETECONTROL(10); }},
        {"a button and its separators deleted, its hot key", H::HotKey, [](Model& tb) { tb.DELETECONTROL(10); }},
        {"a button hidden with its separators", H::Repaint, [](Model& tb) { tb.SETVISIBLE(10, false); }},
        {"a button hidden, its tip", H::Tooltip, [](Model& tb) { tb.SETVISIBLE(10, false); }},
        {"a tab disabled hands its check on", H::Repaint, [](Model& tb) { tb.SETENABLED(31, false); }},
        {"a button run from code", H::Repaint, [](Model& tb) { EXPECT_FALSE(tb.EXECUTECONTROL(10)); }},
        {"a band hidden from the band menu", H::Repaint, [](Model& tb) { tb.takeCustomizeChoice(1); }},
        {"a layout placing a button with a tip", H::Tooltip,
         [](Model& tb) { EXPECT_EQ(CALCULATE(tb, {0, 0, 400, 100}, FontMeasurer(tb.FONTNAME, tb.FONTSIZE)), -1); }},
        {"an offscreen render placing a button with a tip", H::Tooltip,
         [](Model& tb) { EXPECT_TRUE(renderToImage(tb, ColorTable{}, 400, 100).isNull()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool gone = false;
        auto* tb = new SelfEndingToolbar(c.hook, gone);
        tb->ADDBAND(1, 0, QStringLiteral("Standard"));
        tb->ADDBUTTON(1, 10, QStringLiteral("&Save"), {}, PTB_SEPBEFORE | PTB_SEPAFTER);
        // Item 10 gets a tip so layouts and hiding reach tooltipChanged, and its caption "&Save"
        // gives a hot key for the deletion cases.
        tb->SETTOOLTIP(10, QStringLiteral("Spremi račun"));
        tb->ADDBAND(3, 0, QStringLiteral("Tabs"), BAND_TAB);
        tb->ADDBUTTON(3, 30, QStringLiteral("Osoba"));
        tb->ADDBUTTON(3, 31, QStringLiteral("Tvrtka"));
        // Tab 2, id 31, is made active so that disabling it hands the check on.
        tb->SETACTIVETAB(3, 2);
        // The toolbar is armed only now, so the setup above deletes nothing.
        tb->armed = true;
        c.change(*tb);
        EXPECT_TRUE(gone);
        if (!gone)
            delete tb;
    }
}
