// The menu looks: measuring rules, label and shortcut, the colour sets, the popup frame, and a
// few pixels of menus drawn offscreen in each look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <memory>

#include "chrome/ChromeGlobals.h"
#include "chrome/MenuLooks.h"
#include "chrome/Menus.h"
#include "tests/support/TestSupport.h"

namespace {

// Reads one pixel as a COLORREF built by pxp::rgb from its red, green and blue, with alpha
// dropped, so it can be compared directly with a look's colour fields.
pxp::COLORREF at(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return pxp::rgb(c.red(), c.green(), c.blue());
}

// A popup with an icon entry, a separator, a checked entry, a disabled entry and a shortcut.
struct SamplePopup {
    // Initialised to 16000 in the constructor; every ADDMENUITEM and ADDSEPARATOR below takes its
    // id from this one counter.
    CFCCOMMANDCNT counter;
    CFCPOPUPMENU popup;
    CFCMENUITEM mail, separator, ticked, greyed, shortcut;
    QImage icon{16, 16, QImage::Format_ARGB32};
    // CREATEMENU has to come before any entry is added, because adding to a menu that was never
    // created fails with CFC_ERROR_INVALID_MENU_HANDLE. The comctrl class supplies the gradient
    // fill the 2003 look draws with, and SETBACKGROUND needs it to answer 0.
    SamplePopup()
    {
        counter.INIT(16000);
        popup.CREATEMENU();
        popup.SETCOMCTRLCLASS(GLO::CFC_Comctrl);
        mail.ADDMENUITEM(popup, "Novi email", counter);
        separator.ADDSEPARATOR(popup, counter);
        ticked.ADDMENUITEM(popup, "FS (Završetak-početak)", counter);
        greyed.ADDMENUITEM(popup, "Brisanje", counter);
        // The tab splits the text into the label "Ispis" and the right-aligned shortcut "Ctrl+P".
        shortcut.ADDMENUITEM(popup, "Ispis\tCtrl+P", counter);
        // Pure blue lets the tests find the icon by its exact pixel value, rgb(0, 0, 255).
        icon.fill(QColor(0, 0, 255));
        mail.setIconImage(icon);
        // The disabled entry gets the same blue icon, so its drawn greyed form can be told apart
        // from the original by its channels.
        greyed.setIconImage(icon);
        // The entry is checked but has no checked icon yet, so the flat looks draw a tick in its
        // icon column.
        ticked.SETMENUITEMCHECKED();
        greyed.SETMENUITEMDISABLED();
    }
    // Sets the look on the whole popup, resizes the menu so the look's measuring takes effect,
    // makes the hot entry the active one, and grabs the widget. Passing nullptr clears any entry
    // left active by an earlier grab.
    QImage grab(CFCMENUITEMDRAWCLASS& look, CFCMENUITEM* hot = nullptr)
    {
        popup.SETDRAWINGCLASS(look);
        QMenu* m = popup.menu();
        // Without this the menu would keep the sizes it had under the previous look, and rectOf
        // and the grab would not match the look being tested.
        m->adjustSize();
        m->setActiveAction(hot ? hot->action() : nullptr);
        return m->grab().toImage();
    }
    // The rectangle is in the menu widget's coordinates, which are the pixel coordinates of the
    // image that grab returns.
    QRect rectOf(const CFCMENUITEM& item) const { return popup.menu()->actionGeometry(item.action()); }
};

} // namespace

// Pins the XP look's sizes for separators, bar entries and ordinary entries, with and without
// sub-menus in the menu.
TEST(MenuPainters, MeasureRules)
{
    CFCMENUITEMDRAWCLASS_XP xp;
    struct Case {
        const char* name;
        CfcMeasureRequest request;
        QSize size;
    };
    // Going by the case names, each request reads as {separator, on the bar, text width 50, menu
    // has sub-menus}. A separator is 0 wide and 3 high. A bar entry keeps the width 50 and is 20
    // high, whether or not there are sub-menus. An ordinary entry grows to 88 by 22, and with
    // sub-menus it gains 20 more, 108.
    const Case cases[] = {
        {"separator", {true, false, 50, false}, QSize(0, 3)},
        {"bar entry", {false, true, 50, false}, QSize(50, 20)},
        {"bar entry in a menu with sub-menus", {false, true, 50, true}, QSize(50, 20)},
        {"entry", {false, false, 50, false}, QSize(88, 22)},
        {"entry beside a sub-menu", {false, false, 50, true}, QSize(108, 22)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xp.measure(c.request), c.size) << c.name;
    // The classic look leaves measuring to the system.
    EXPECT_FALSE(CFCMENUITEMDRAWCLASS_STD().measure({}).isValid());
    // Three matches the icon being drawn 3 pixels below the top of a hot entry in
    // FlatLooksDrawTheirParts.
    EXPECT_EQ(xp.iconOffset(), 3);
}

TEST(MenuPainters, LabelAndShortcut)
{
    struct Case {
        const char* text;
        const char* label;
        const char* shortcut;
    };
    // The label loses its trailing blanks ("Novi email  " becomes "Novi email"), and text before
    // the first tab is the label. The shortcut comes from after the last tab with its blanks
    // trimmed, so "ignored" is dropped. The fourth case keeps "Ctrl+Alt+Shift+F12 " with its
    // trailing blank and loses " extra", so the shortcut is not simply trimmed. A leading tab
    // gives an empty label.
    const Case cases[] = {
        {"Novi email  ", "Novi email", ""},
        {"Ispis\tCtrl+P", "Ispis", "Ctrl+P"},
        {"Ispis\tignored\t  Ctrl+Shift+P ", "Ispis", "Ctrl+Shift+P"},
        {"Dugo\tCtrl+Alt+Shift+F12 extra", "Dugo", "Ctrl+Alt+Shift+F12 "},
        {"\tF5", "", "F5"},
    };
    for (const Case& c : cases) {
        const CfcItemText parts = splitMenuItemText(QString::fromUtf8(c.text));
        EXPECT_EQ(parts.label, QString::fromUtf8(c.label)) << c.text;
        EXPECT_EQ(parts.shortcut, QString::fromUtf8(c.shortcut)) << c.text;
    }
}

// Pins every look's eight flat colours, the sizes all looks share, and, for the 2003 family, the
// six gradient colours.
TEST(MenuPainters, ColourSets)
{
    struct Set {
        CFCMENUITEMDRAWCLASS_XP* look;
        std::vector<pxp::COLORREF> flat;   // item background .. shadow 2
        std::vector<pxp::COLORREF> office; // icon bar from .. opened to; empty for XP
    };
    CFCMENUITEMDRAWCLASS_XP xp;
    CFCMENUITEMDRAWCLASS_2003 blue;
    CFCMENUITEMDRAWCLASS_2003_GRAY gray;
    CFCMENUITEMDRAWCLASS_2003_GREEN green;
    CFCMENUITEMDRAWCLASS_2003_SILVER silver;
    // The XP set carries an empty office list, which is never compared because XP fails the
    // dynamic_cast below.
    const Set sets[] = {
        {&xp, {0xFFFFFF, 0xDFBFBF, 0xFFFFFF, 0x800000, 0x7A868A, 0x808080, 0x919C9E, 0xB4C2C4}, {}},
        {&blue, {0xFFFFFF, 0xC2EEFF, 0xFFFFFF, 0x800000, 0x962D00, 0xCB8C6A, 0xA33C02, 0xCB8C6A},
         {0xFFEFE3, 0xE4AD87, 0xCCF4FF, 0x9AD6FF, 0xFFEFE3, 0xE4AD87}},
        {&gray, {0xFFFFFF, 0xEED2C1, 0xFFFFFF, 0x800000, 0x7A868A, 0x808080, 0x919C9E, 0xB4C2C4},
         {0xFBFEFE, 0xACC3C4, 0xEED2C1, 0xEED2C1, 0xF8FBFB, 0xEFF5F7}},
        {&green, {0xFFFFFF, 0x8DC6B6, 0xFFFFFF, 0x70A093, 0x7A868A, 0x808080, 0x919C9E, 0xB4C2C4},
         {0xFBFEFE, 0xACC3C4, 0x8DC6B6, 0x8DC6B6, 0xF8FBFB, 0xEFF5F7}},
        {&silver, {0xFFFAFD, 0xC2EEFF, 0xFFFAFD, 0x6F4B4B, 0x947C7C, 0x8F6D6E, 0x919C9E, 0xB4C2C4},
         {0xFDF6F6, 0xB99D9F, 0xCCF4FF, 0x9AD6FF, 0xF1E9E8, 0xCDB9BA}},
    };
    for (const Set& s : sets) {
        const auto* l = s.look;
        EXPECT_EQ((std::vector<pxp::COLORREF>{l->COLOR_ITEMBACKGROUND, l->COLOR_SELECTEDITEM, l->COLOR_DISABLEDITEMBACKGROUND,
                                              l->COLOR_ITEMBORDER, l->COLOR_POPUPWINDOWBORDER, l->COLOR_SEPARATOR,
                                              l->COLOR_SHADOW_1, l->COLOR_SHADOW_2}),
                  s.flat)
            << l->lookName().toStdString();
        // Every look in the table has the same sizes: entry height 22, icon bar 20, sub-menu room
        // 20 and text offset 4.
        EXPECT_EQ((std::vector<long>{l->ITEMHEIGHT, l->ICONBARWIDTH, l->SUBMENUOFFSET, l->MENUITEMTEXTOFFSET}),
                  (std::vector<long>{22, 20, 20, 4}));
        // Only looks that derive from the 2003 one pass this cast and have their gradient colours
        // checked.
        if (const auto* o = dynamic_cast<const CFCMENUITEMDRAWCLASS_2003*>(l)) {
            EXPECT_EQ((std::vector<pxp::COLORREF>{o->COLOR_ICONBARGRADIENTFROM, o->COLOR_ICONBARGRADIENTTO,
                                                  o->COLOR_TOPLEVELITEMGRADIENTFROM, o->COLOR_TOPLEVELITEMGRADIENTTO,
                                                  o->COLOR_OPENEDTOPLEVELITEMGRADIENTFROM,
                                                  o->COLOR_OPENEDTOPLEVELITEMGRADIENTTO}),
                      s.office)
                << l->lookName().toStdString();
        }
    }
    // The classic look measures nothing itself, yet it still carries the same text offset of 4.
    EXPECT_EQ(CFCMENUITEMDRAWCLASS_STD().MENUITEMTEXTOFFSET, 4);
}

// flatFrame always returns eight operations, even when most of them have nothing to cover, and
// painting must skip those empty ones.
TEST(MenuPainters, FlatFrameKeepsItsEmptyRectangles)
{
    CFCMENUITEMDRAWCLASS_XP xp;
    const auto ops = xp.flatFrame(100, 60);
    // The count is fixed at 8 whatever the size, so the operations are addressed by index below.
    ASSERT_EQ(ops.size(), 8u);
    EXPECT_EQ(ops[0].rect, cfcRect(0, 0, 100, 60));
    EXPECT_EQ(ops[0].colour, xp.COLOR_POPUPWINDOWBORDER);
    EXPECT_EQ(ops[1].rect, cfcRect(1, 1, 99, 59));
    for (size_t i = 2; i < ops.size(); ++i)
        EXPECT_TRUE(ops[i].rect.isEmpty()) << i;
    // Top and bottom are both 2, so this rectangle has no height.
    EXPECT_EQ(ops[2].rect, cfcRect(23, 2, 99, 2));

    // Painted: the outer line, the inner line, and nothing from the empty ones.
    QImage image(100, 60, QImage::Format_RGB32);
    // Magenta marks every pixel that no operation painted.
    image.fill(Qt::magenta);
    QPainter p(&image);
    paintFrameOps(p, ops);
    p.end();
    // The outer rectangle runs to 100 by 60, so its last column and row are 99 and 59. The inner
    // one, one pixel in, is painted in the item background.
    EXPECT_EQ(at(image, 0, 30), xp.COLOR_POPUPWINDOWBORDER);
    EXPECT_EQ(at(image, 99, 59), xp.COLOR_POPUPWINDOWBORDER);
    EXPECT_EQ(at(image, 1, 30), xp.COLOR_ITEMBACKGROUND);
    // These pixels fall only under empty rectangles, so staying magenta shows that paintFrameOps
    // drew nothing for them.
    EXPECT_EQ(image.pixelColor(2, 30), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(50, 2), QColor(Qt::magenta));

    CFCMENUITEMDRAWCLASS_2003 blue;
    const auto office = blue.flatFrame(100, 60);
    ASSERT_EQ(office.size(), 8u);
    EXPECT_EQ(office[7].kind, CfcFrameOp::Fill);
    // In the 2003 look the last operation fills a strip 2 pixels wide down the left edge, inside
    // the outer line.
    EXPECT_EQ(office[7].rect, cfcRect(1, 1, 3, 59));
    EXPECT_EQ(office[5].kind, CfcFrameOp::Gradient);
    blue.gradients = false;
    EXPECT_EQ(blue.flatFrame(100, 60).size(), 8u);
    // Turning gradients off keeps the list at eight entries, but the last one becomes a Frame
    // instead of a Fill.
    EXPECT_EQ(blue.flatFrame(100, 60)[7].kind, CfcFrameOp::Frame);
}

TEST(MenuPainters, FlatLooksDrawTheirParts)
{
    SamplePopup s;
    CFCMENUITEMDRAWCLASS_XP xp;
    QImage image = s.grab(xp, &s.mail);
    // The rectangles are read after grabbing with XP, so they follow the XP measuring.
    const QRect mail = s.rectOf(s.mail), sep = s.rectOf(s.separator), ticked = s.rectOf(s.ticked),
                greyed = s.rectOf(s.greyed);
    // Both heights are the ones MeasureRules pins: 3 for a separator and 22 (ITEMHEIGHT) for an
    // entry.
    EXPECT_EQ(sep.height(), 3);
    EXPECT_EQ(mail.height(), 22);
    EXPECT_EQ(at(image, 0, 0), xp.COLOR_POPUPWINDOWBORDER);
    // The separator line starts 24 pixels into its entry.
    EXPECT_EQ(at(image, sep.left() + 24, sep.top() + 1), xp.COLOR_SEPARATOR);
    // Column 23 is not in the separator colour, so the line starts exactly at 24.
    EXPECT_NE(at(image, sep.left() + 23, sep.top() + 1), xp.COLOR_SEPARATOR);
    // The separator is 3 rows high, with its line on the middle row and the item background above
    // it.
    EXPECT_EQ(at(image, sep.left() + 24, sep.top()), xp.COLOR_ITEMBACKGROUND);
    // The hot entry: a frame around a selection fill, its icon 2 right and 3 down.
    EXPECT_EQ(at(image, mail.left(), mail.top()), xp.COLOR_ITEMBORDER);
    EXPECT_EQ(at(image, mail.right(), mail.bottom()), xp.COLOR_ITEMBORDER);
    EXPECT_EQ(at(image, mail.left() + 1, mail.top() + 1), xp.COLOR_SELECTEDITEM);
    // The icon sits 2 in and 3 down (iconOffset); the row above it, at 2, is not blue.
    EXPECT_EQ(at(image, mail.left() + 2, mail.top() + 3), pxp::rgb(0, 0, 255));
    EXPECT_NE(at(image, mail.left() + 2, mail.top() + 2), pxp::rgb(0, 0, 255));
    // A disabled entry shows its greyed icon; a checked one without a checked icon a tick.
    const pxp::COLORREF grey = at(image, greyed.left() + 8, greyed.top() + 10);
    // The point (8, 10) lies inside the icon, which spans 2..17 across and 3..18 down. Equal red
    // and blue, both above 100, show a grey drawn from the blue icon, whose red is 0.
    EXPECT_EQ(pxp::redOf(grey), pxp::blueOf(grey));
    EXPECT_GT(pxp::redOf(grey), 100);
    // Counts dark pixels (lightness below 80) in the 16 by 16 icon square of the checked entry.
    // More than 5 is taken as a drawn tick.
    int dark = 0;
    for (int y = ticked.top() + 3; y < ticked.top() + 19; ++y)
        for (int x = ticked.left() + 2; x < ticked.left() + 18; ++x)
            dark += image.pixelColor(x, y).lightness() < 80;
    EXPECT_GT(dark, 5);

    // A disabled hot entry: the disabled fill inside the border.
    image = s.grab(xp, &s.greyed);
    EXPECT_EQ(at(image, greyed.left(), greyed.top()), xp.COLOR_ITEMBORDER);
    // One pixel inside the border, the hot disabled entry takes the disabled background, not the
    // selection colour.
    EXPECT_EQ(at(image, greyed.right() - 1, greyed.top() + 1), xp.COLOR_DISABLEDITEMBACKGROUND);

    // With a checked icon the icon shows instead of the tick.
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(Qt::green);
    s.ticked.setCheckedIconImage(green);
    // No hot entry this time, so the earlier active entry is cleared before the grab.
    image = s.grab(xp);
    EXPECT_EQ(at(image, ticked.left() + 9, ticked.top() + 10), pxp::rgb(0, 255, 0));
}

// Checks that the shortcut ends near the entry's right margin, that the label starts after the
// icon column, and that both the width and the margin grow when the menu gains a sub-menu.
TEST(MenuPainters, ShortcutsAlignRightOfTheirMargin)
{
    // The right-most dark pixel of an entry's row: the end of its shortcut text.
    const auto textEnd = [](const QImage& image, const QRect& r) {
        int end = -1;
        for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
            for (int x = r.left() + 24; x <= r.right(); ++x)
                if (image.pixelColor(x, y).lightness() < 100)
                    end = std::max(end, x);
        return end;
    };
    SamplePopup s;
    CFCMENUITEMDRAWCLASS_XP xp;
    QImage image = s.grab(xp);
    QRect row = s.rectOf(s.shortcut);
    int end = textEnd(image, row);
    // With a 4-pixel margin the text must end within 4 pixels left of it. For a row at left 2 that
    // is 120 wide, the end lies between 114 and 117.
    EXPECT_LT(end, row.left() + row.width() - 4);
    EXPECT_GE(end, row.left() + row.width() - 4 - 4);
    // The label starts 24 pixels in.
    int start = row.right();
    for (int y = row.top() + 2; y < row.bottom() - 1; ++y)
        for (int x = row.left() + 20; x < row.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 100)
                start = std::min(start, x);
    EXPECT_GE(start, row.left() + 24);
    EXPECT_LE(start, row.left() + 26);

    // With a sub-menu in the menu the margin is 20 and every entry 20 wider.
    const int widthBefore = row.width();
    CFCPOPUPMENU sub;
    sub.CREATEMENU();
    CFCMENUITEM more;
    // Added to the sample popup with the same counter, and then given a sub-menu, so the popup now
    // has sub-menus.
    more.ADDMENUITEM(s.popup, "Više", s.counter);
    more.ATTACHSUBMENU(sub);
    // Grabbing again re-measures every entry, including the shortcut row added earlier.
    image = s.grab(xp);
    row = s.rectOf(s.shortcut);
    // The extra 20 matches measure's step from 88 to 108 when the menu has sub-menus.
    EXPECT_EQ(row.width(), widthBefore + 20);
    end = textEnd(image, row);
    EXPECT_LT(end, row.left() + row.width() - 20);
    EXPECT_GE(end, row.left() + row.width() - 20 - 4);
}

// Checks that the 2003 look keeps the XP geometry and its own frame and separator colours, draws
// the icon bar as a left-to-right gradient, and draws the bar like XP once its gradients are
// turned off.
TEST(MenuPainters, Office2003WithoutGradientsIsXpWithItsColours)
{
    SamplePopup s;
    CFCMENUITEMDRAWCLASS_XP xp;
    CFCMENUITEMDRAWCLASS_2003 blue;
    const QImage flat = s.grab(xp);
    const QRect mail = s.rectOf(s.mail), sep = s.rectOf(s.separator);
    const QImage gradient = s.grab(blue);
    // The 2003 look measures exactly as XP does, so the rectangles taken under XP still apply.
    EXPECT_EQ(s.rectOf(s.mail), mail); // same geometry
    EXPECT_EQ(at(gradient, sep.left() + 24, sep.top() + 1), blue.COLOR_SEPARATOR);
    EXPECT_EQ(at(gradient, 0, 0), blue.COLOR_POPUPWINDOWBORDER);
    // barY is 20 below the entry's top, which is below the icon's rows (3..18), so the pixel is
    // icon bar background and not icon.
    const int barX = mail.left() + 1, barY = mail.top() + 20;
    EXPECT_NE(at(gradient, barX, barY), at(flat, barX, barY)); // the icon bar's gradient
    // Light at the left, darker to the right.
    EXPECT_GT(gradient.pixelColor(barX, barY).lightness(), gradient.pixelColor(mail.left() + 18, barY).lightness() + 20);

    // With its own gradients off, the 2003 look paints the icon bar just as XP does, while keeping
    // its own separator colour.
    blue.gradients = false;
    const QImage plain = s.grab(blue);
    EXPECT_EQ(at(plain, barX, barY), at(flat, barX, barY));
    EXPECT_EQ(at(plain, sep.left() + 24, sep.top() + 1), blue.COLOR_SEPARATOR);
}

// A menu's own background colour fills its background in every look, the system's included;
// without one no pixel has it.
TEST(MenuPainters, TheMenusBackgroundColourInEveryLook)
{
    // Counts only pixels that are exactly pure red. The sample's icon is blue, so before
    // SETBACKGROUND no pixel should match.
    const auto reds = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(255, 0, 0);
        return n;
    };
    CFCMENUITEMDRAWCLASS_STD classic;
    CFCMENUITEMDRAWCLASS_XP xp;
    CFCMENUITEMDRAWCLASS_2003 office;
    const std::pair<const char*, CFCMENUITEMDRAWCLASS*> looks[] = {
        {"none", nullptr}, {"classic", &classic}, {"XP", &xp}, {"2003", &office}};
    for (const auto& [name, look] : looks) {
        // A fresh popup for each look, so a background set under one look cannot show up under the
        // next.
        SamplePopup s;
        // With no look, SamplePopup::grab cannot be used because it needs a look, so the menu is
        // sized and grabbed directly.
        const auto grab = [&] {
            if (look)
                return s.grab(*look);
            s.popup.menu()->adjustSize();
            return s.popup.menu()->grab().toImage();
        };
        EXPECT_EQ(reds(grab()), 0) << name;
        // This returns 0 because the popup was given the comctrl class; a bare menu answers -1, as
        // shown in the menus tests.
        ASSERT_EQ(s.popup.SETBACKGROUND(pxp::rgb(255, 0, 0)), 0) << name;
        const QImage image = grab();
        // Most of the menu: at least the half of the entries right of any icon column.
        EXPECT_GT(reds(image), image.width() * image.height() / 4) << name;
    }
}

// Without the system's gradient fill the 2003 look draws as XP does in its colours: the frame's
// left edge and the icon bar take no gradient.
TEST(MenuPainters, Office2003WithoutTheSystemsGradientFill)
{
    // A comctrl class of the test's own with _CFC_GRADIENTFILL_ off, standing for a system without
    // the gradient fill.
    CFCCOMCTRLCLASS noGradients;
    noGradients._CFC_GRADIENTFILL_ = false;
    SamplePopup s;
    CFCMENUITEMDRAWCLASS_2003 blue;
    const QImage gradient = s.grab(blue);
    const QRect mail = s.rectOf(s.mail);
    const int barY = mail.top() + 20;
    // With the fill available, the icon bar starts at x = 1 in its gradient's starting colour.
    EXPECT_EQ(at(gradient, 1, barY), blue.COLOR_ICONBARGRADIENTFROM);
    s.popup.SETCOMCTRLCLASS(noGradients);
    const QImage plain = s.grab(blue);
    // The look's own flag is set only after plain is grabbed, so plain shows the effect of the
    // comctrl class alone.
    blue.gradients = false;
    // The global comctrl class is put back so that off differs from plain only by the look's flag.
    s.popup.SETCOMCTRLCLASS(GLO::CFC_Comctrl);
    const QImage off = s.grab(blue);
    EXPECT_EQ(at(plain, 1, barY), blue.COLOR_ITEMBACKGROUND);
    // The two images are equal pixel for pixel: missing the system's gradient fill draws just as
    // turning gradients off does.
    EXPECT_EQ(plain, off);
}

TEST(MenuPainters, ClassicLookLeavesTheEntriesToTheSystem)
{
    SamplePopup s;
    CFCMENUITEMDRAWCLASS_STD classic;
    s.grab(classic);
    // The classic look turns owner draw off but keeps the bitmap callback for entries with an
    // icon; the separator has none.
    EXPECT_FALSE(s.mail.OWNERDRAW);
    EXPECT_TRUE(s.mail.CALLBACKBITMAP);
    EXPECT_FALSE(s.separator.CALLBACKBITMAP);
    // The disabled mode of the action's icon is the entry's own greyed image, so the system shows
    // that form for a disabled entry.
    EXPECT_EQ(s.mail.action()->icon().pixmap(16, 16, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32),
              s.mail.HICONDISABLED);
    // Classic entries are as high as the system makes them, whatever the flat looks say.
    QMenu plain;
    // A plain QMenu with the same icon and text serves as the reference for the height the system
    // gives.
    plain.addAction(QIcon(QPixmap::fromImage(s.icon)), "Novi email");
    plain.adjustSize();
    EXPECT_EQ(s.rectOf(s.mail).height(), plain.actionGeometry(plain.actions().front()).height());
    CFCMENUITEMDRAWCLASS_XP xp;
    s.grab(xp);
    // Switching to a flat look turns owner draw back on for the same entry.
    EXPECT_TRUE(s.mail.OWNERDRAW);
}

TEST(MenuPainters, TheSkinLeavesChromeMenusToTheirLook)
{
    const QString before = qApp->styleSheet();
    // Restores the application's style sheet when the test ends, so later tests do not see the
    // skin.
    const testsupport::OnScopeExit restore([&] { qApp->setStyleSheet(before); });
    // The skin asks for a 1-pixel separator and its own border. The XP look still measures 3 and
    // paints its own line and frame colour.
    qApp->setStyleSheet(".QMenu { background: #fbfcfe; border: 1px solid #8db2e3; }\n"
                        ".QMenu::separator { height: 1px; background: #c5d5ea; margin: 3px 6px; }");
    SamplePopup s;
    CFCMENUITEMDRAWCLASS_XP xp;
    const QImage image = s.grab(xp);
    const QRect sep = s.rectOf(s.separator);
    EXPECT_EQ(sep.height(), 3);
    EXPECT_EQ(at(image, sep.left() + 24, sep.top() + 1), xp.COLOR_SEPARATOR);
    EXPECT_EQ(at(image, 0, 0), xp.COLOR_POPUPWINDOWBORDER);
}
