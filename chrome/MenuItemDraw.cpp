/*
 * Measures and paints owner-drawn menu entries in a classic, a flat and a gradient style. The base
 * class turns an entry's text into a pixel width and passes a CfcMeasureRequest to the style's
 * measure, and it also holds the background-colour rules. The classic style only paints icons. The
 * flat style paints the whole entry through drawFlat and describes the popup frame as a list of
 * CfcFrameOp that paintFrameOps executes. The gradient style reuses drawFlat, painting a plain
 * pass and then a gradient pass when enabled, and its variants differ only in the fourteen colours
 * passed to setColours.
 */
#include "chrome/MenuItemDraw.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <array>

#include "chrome/GdiClass.h"
#include "chrome/MenuWidgets.h"
#include "chrome/Menus.h"
#include "runtime/CallOut.h"

namespace {

// Skips empty or inverted rectangles; flatFrame's degenerate edges rely on this to paint nothing.
void fill(QPainter& p, const QRect& r, pxp::COLORREF c)
{
    if (r.width() > 0 && r.height() > 0)
        p.fillRect(r, CFCGDICLASS::toQColor(c));
}

// Left, right and top edges: the opened bar entry joins the popup below it.
void openEdges(QPainter& p, const QRect& r, pxp::COLORREF c)
{
    // Uses QRect's inclusive right(): for a rectangle at x 0 with width 10, the right edge is at
    // x=9.
    fill(p, QRect(r.left(), r.top(), 1, r.height()), c);
    fill(p, QRect(r.right(), r.top(), 1, r.height()), c);
    fill(p, QRect(r.left(), r.top(), r.width(), 1), c);
}

// A zero-sized rectangle draws nothing at all, not even its edges.
void outline(QPainter& p, const QRect& r, pxp::COLORREF c)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    openEdges(p, r, c);
    fill(p, QRect(r.left(), r.bottom(), r.width(), 1), c);
}

void gradient(QPainter& p, const QRect& r, pxp::COLORREF from, pxp::COLORREF to, bool vertical)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // The end point lies one past the last pixel row or column, so the end colour reaches the far
    // edge. The gradient runs horizontally when vertical is false.
    QLinearGradient g(r.topLeft(), vertical ? QPointF(r.left(), r.bottom() + 1) : QPointF(r.right() + 1, r.top()));
    g.setColorAt(0, CFCGDICLASS::toQColor(from));
    g.setColorAt(1, CFCGDICLASS::toQColor(to));
    p.fillRect(r, g);
}

// A tick for a checked entry without a checked icon, so its state shows.
void drawTick(QPainter& p, const QRect& box, const QColor& colour)
{
    // save and restore keep the antialiasing and the 2-pixel pen from affecting the text drawn
    // afterwards.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(colour, 2);
    p.setPen(pen);
    // The points are fixed offsets for a 16x16 box, whatever the entry's icon size.
    const QPointF a(box.left() + 3.5, box.top() + 8.5), b(box.left() + 6.5, box.top() + 11.5),
        c(box.left() + 12.5, box.top() + 4.5);
    p.drawPolyline(std::array{a, b, c}.data(), 3);
    p.restore();
}

// An entry with no menu counts as having no submenus.
bool menuHasSubmenus(const CFCMENUITEM& item) { return item.MENU && item.MENU->ISSUBMENUSEXISTS(); }

} // namespace

// Takes exclusive right and bottom edges, so cfcRect(0,0,10,5) is 10 wide, and equal edges give an
// empty rectangle.
QRect cfcRect(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// The shortcut is everything after the last tab, trimmed and cut to 19 characters. "Open\tCtrl+O"
// gives "Open" and "Ctrl+O", and text between two tabs is dropped. Trailing blanks are stripped
// only when there is no tab.
CfcItemText splitMenuItemText(const QString& text)
{
    const qsizetype first = text.indexOf(u'\t');
    if (first < 0) {
        QString label = text;
        while (!label.isEmpty() && label.back() == u' ')
            label.chop(1);
        return {label, {}};
    }
    const qsizetype last = text.lastIndexOf(u'\t');
    return {text.left(first), text.mid(last + 1).trimmed().left(19)};
}

// Runs the ops in list order, so later ones paint over earlier ones.
void paintFrameOps(QPainter& painter, const std::vector<CfcFrameOp>& ops)
{
    for (const CfcFrameOp& op : ops) {
        switch (op.kind) {
        case CfcFrameOp::Frame:
            outline(painter, op.rect, op.colour);
            break;
        case CfcFrameOp::Fill:
            fill(painter, op.rect, op.colour);
            break;
        case CfcFrameOp::Gradient:
            gradient(painter, op.rect, op.colour, op.colourTo, false);
            break;
        }
    }
}

// ---- base --------------------------------------------------------------------------------

QSize CFCMENUITEMDRAWCLASS::ONMEASUREITEM(CFCMENUITEM& item, const QFont& menuFont)
{
    CfcMeasureRequest r;
    r.separator = item.FLAGSEPARATOR;
    r.topLevel = item.FLAGTOPLEVEL;
    QString text = item.TEXT;
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    const QFontMetrics fm(menuFont);
    // Tabs expand to the next stop of eight average characters, as the label and shortcut show.
    const CfcItemText parts = splitMenuItemText(text);
    // A '&' marks a mnemonic letter and takes no width when drawn, so it is removed before
    // measuring.
    int width = fm.horizontalAdvance(QString(parts.label).remove(u'&'));
    if (!parts.shortcut.isEmpty()) {
        const int stop = 8 * fm.averageCharWidth();
        // It always advances to the next stop. With an average width of 6 the stop is 48, and both
        // a 48 and a 50 pixel label end at 96 before the shortcut width is added.
        width = (width / stop + 1) * stop + fm.horizontalAdvance(parts.shortcut);
    }
    r.textWidth = width;
    r.menuHasSubmenus = menuHasSubmenus(item);
    r.iconHeight = item.ICONHEIGHT;
    // measure is the style's own rule for turning the request into a size.
    return measure(r);
}

void CFCMENUITEMDRAWCLASS::REMOVEOWNERDRAW(CFCMENUITEM& item) { item.OWNERDRAW = false; }

// Only popup entries that are not separators get CALLBACKBITMAP. Top-level and separator entries
// keep their current value.
void CFCMENUITEMDRAWCLASS::UPDATEMENUITEM(CFCMENUITEM& item)
{
    if (!item.FLAGTOPLEVEL && !item.FLAGSEPARATOR)
        item.CALLBACKBITMAP = true;
}

// Does nothing unless the menu's control record enables _CFC_SETMENUINFO_ and its HMENU is a
// CfcMenuBarWidget. The line then takes the menu's own colour when one is set.
void CFCMENUITEMDRAWCLASS::DRAWMENUBAR1PX(CFCMENUITEM& item)
{
    // The bar draws the line itself at every paint; this only names its colour, so the
    // window's own paints, which ask for the line, cause no paint of their own.
    if (item.MENU && item.MENU->COMCTRL && item.MENU->COMCTRL->_CFC_SETMENUINFO_)
        if (auto* bar = qobject_cast<CfcMenuBarWidget*>(item.MENU->HMENU()))
            bar->setBottomLine(CFCGDICLASS::toQColor(background(item, true)));
}

// A BKRCOLOR of 0 counts as no colour of its own, which leaves the system menu colour.
pxp::COLORREF CFCMENUITEMDRAWCLASS::background(const CFCMENUITEM& item, bool useMenuColour)
{
    if (useMenuColour && item.MENU && item.MENU->BKRCOLOR != 0)
        return item.MENU->BKRCOLOR;
    return systemMenuColour();
}

// A menu-bar colour of 0 falls back to the plain menu colour.
pxp::COLORREF CFCMENUITEMDRAWCLASS::systemMenuColour()
{
    const pxp::COLORREF bar = pxp::sysColor(pxp::COLOR_MENUBAR);
    return bar ? bar : pxp::sysColor(pxp::COLOR_MENU);
}

// ---- classic ------------------------------------------------------------------------------

QSize CFCMENUITEMDRAWCLASS_STD::iconArea(const CFCMENUITEM& item) const
{
    return QSize(int(MENUITEMTEXTOFFSET), item.ICONHEIGHT);
}

void CFCMENUITEMDRAWCLASS_STD::ONDRAWITEM(CFCMENUITEM& item, QPainter& painter, const QRect& rect, unsigned state)
{
    // Either disabled flag selects the pre-greyed icon, which is scaled into ICONWIDTH x
    // ICONHEIGHT at the entry's top-left.
    const QImage& icon = (state & (ODS_DISABLED | ODS_GRAYED)) ? item.HICONDISABLED : item.HICON;
    if (!icon.isNull())
        painter.drawImage(QRect(rect.topLeft(), QSize(item.ICONWIDTH, item.ICONHEIGHT)), icon);
}

// ---- flat ---------------------------------------------------------------------------------

CFCMENUITEMDRAWCLASS_XP::CFCMENUITEMDRAWCLASS_XP()
{
    MENUITEMTEXTOFFSET = 4;
    COLOR_ITEMBACKGROUND = 0xFFFFFF;
    COLOR_SELECTEDITEM = 0xDFBFBF;
    COLOR_DISABLEDITEMBACKGROUND = 0xFFFFFF;
    COLOR_ITEMBORDER = 0x800000;
    COLOR_POPUPWINDOWBORDER = 0x7A868A;
    COLOR_SEPARATOR = 0x808080;
    COLOR_SHADOW_1 = 0x919C9E;
    COLOR_SHADOW_2 = 0xB4C2C4;
}

// A popup entry's width is its text plus the icon bar, two text offsets and 10. Because the check
// is on the whole menu, every entry of a menu that has any submenu gets SUBMENUOFFSET more.
QSize CFCMENUITEMDRAWCLASS_XP::measure(const CfcMeasureRequest& r) const
{
    if (r.separator)
        return QSize(0, 3); // the width is the menu's
    if (r.topLevel)
        return QSize(r.textWidth, 20);
    int width = r.textWidth + int(ICONBARWIDTH + 2 * MENUITEMTEXTOFFSET + 10);
    if (r.menuHasSubmenus)
        width += int(SUBMENUOFFSET);
    return QSize(width, int(ITEMHEIGHT));
}

void CFCMENUITEMDRAWCLASS_XP::SETOWNERDRAW(CFCMENUITEM& item) { item.OWNERDRAW = true; }

// Only asks for a repaint of the rectangle drawFlat stored last; the painting itself happens later
// in ONDRAWITEM.
void CFCMENUITEMDRAWCLASS_XP::DRAWTOPLEVELITEM(CFCMENUITEM& item)
{
    if (FLAGDONOTDRAWTOPLEVEL || !item.FLAGTOPLEVEL || !item.MENU || !item.MENU->HMENU())
        return;
    // The +2 covers the two shadow columns DRAWSHADOW puts just right of an opened entry.
    item.MENU->HMENU()->update(item.RCITEM.adjusted(0, 0, 2, 0)); // the shadow lies right of it
}

void CFCMENUITEMDRAWCLASS_XP::ONDRAWITEM(CFCMENUITEM& item, QPainter& painter, const QRect& rect, unsigned state)
{
    drawFlat(item, painter, rect, state, false);
}

// Paints in layers: background, then icon bar and body for popup entries, separator, selection
// fill and border, icon or tick, and finally text. The gradient pass replaces only the icon bar
// and the top-level selection, and only the plain pass records RCITEM.
void CFCMENUITEMDRAWCLASS_XP::drawFlat(CFCMENUITEM& item, QPainter& p, const QRect& R, unsigned S, bool withGradient)
{
    if (!withGradient)
        item.RCITEM = R;
    // Top-level entries use the menu's own colour when it has one. Popup entries use the system
    // colour, which the body fill then covers right of the icon bar.
    const pxp::COLORREF B = background(item, item.FLAGTOPLEVEL);
    fill(p, R, B);
    if (!item.FLAGTOPLEVEL) {
        // The look's own parts may be a caller's, which may let go of the look.
        if (withGradient && !CallOut(*this).survives([&] { drawIconBar(p, QRect(R.left(), R.top(), int(ICONBARWIDTH), R.height())); }))
            return;
        // The menu's own colour, when it has one, stands behind the entries instead of the look's.
        const pxp::COLORREF body = item.MENU && item.MENU->BKRCOLOR ? item.MENU->BKRCOLOR : COLOR_ITEMBACKGROUND;
        fill(p, cfcRect(R.left() + int(ICONBARWIDTH), R.top(), R.left() + R.width(), R.top() + R.height()), body);
    }
    // On the 3-pixel separator height from measure, this one-pixel inset at top and bottom leaves
    // a line one pixel tall, starting past the icon bar and text offset.
    if (item.FLAGSEPARATOR)
        fill(p, cfcRect(R.left() + int(ICONBARWIDTH + MENUITEMTEXTOFFSET), R.top() + 1, R.left() + R.width(),
                        R.top() + R.height() - 1),
             COLOR_SEPARATOR);
    const bool opened = item.FLAGTOPLEVEL && item.FLAGSUBMENUISOPENED;
    // Hot-tracked entries are painted like selected ones. A greyed entry gets only the disabled
    // background but still gets its border.
    if (S & (ODS_SELECTED | ODS_HOTLIGHT)) {
        if (S & ODS_GRAYED) {
            fill(p, R, COLOR_DISABLEDITEMBACKGROUND);
        } else if (withGradient && item.FLAGTOPLEVEL) {
            if (!CallOut(*this).survives([&] { drawTopLevelFill(p, R, opened); }))
                return;
        } else {
            // An opened top-level entry keeps the bar colour so it merges with its popup; other
            // selected entries get the selection colour.
            fill(p, R, opened ? B : COLOR_SELECTEDITEM);
        }
        if (opened) {
            openEdges(p, R, COLOR_POPUPWINDOWBORDER);
            DRAWSHADOW(R, p);
        } else {
            outline(p, R, COLOR_ITEMBORDER);
        }
    }
    if (item.FLAGSEPARATOR)
        return;
    const bool checked = S & ODS_CHECKED;
    // Only ODS_GRAYED picks the pre-greyed icons. ODS_DISABLED alone greys just the tick and the
    // text below.
    const QImage& icon = (S & ODS_GRAYED) ? (checked ? item.HCHECKEDICONDISABLED : item.HICONDISABLED)
                                          : (checked ? item.HCHECKEDICON : item.HICON);
    const QRect iconBox(R.left() + 2, R.top() + iconOffset(), item.ICONWIDTH, item.ICONHEIGHT);
    if (!icon.isNull())
        p.drawImage(iconBox, icon);
    else if (checked && item.HCHECKEDICON.isNull())
        drawTick(p, QRect(iconBox.topLeft(), QSize(16, 16)), (S & (ODS_DISABLED | ODS_GRAYED)) ? CFCGDICLASS::toQColor(0x808080) : Qt::black);
    p.setPen(CFCGDICLASS::toQColor((S & (ODS_DISABLED | ODS_GRAYED)) ? 0x808080 : 0x000000));
    QRect textRect = R;
    // Top-level text spans the whole rectangle and is centred by DRAWITEMTEXT; popup text starts
    // past the icon bar.
    if (!item.FLAGTOPLEVEL)
        textRect.setLeft(R.left() + int(ICONBARWIDTH + MENUITEMTEXTOFFSET));
    DRAWITEMTEXT(item, p, textRect);
}

// Draws two one-pixel columns just outside the right edge, the outer one starting two pixels
// lower. For R at x 0 to 49 and y 0 to 19, they cover x=50 for y 2 to 19, and x=51 for y 4 to 19.
void CFCMENUITEMDRAWCLASS_XP::DRAWSHADOW(const QRect& R, QPainter& p) const
{
    const int right = R.left() + R.width(), bottom = R.top() + R.height();
    fill(p, cfcRect(right, R.top() + 2, right + 1, bottom), COLOR_SHADOW_1);
    fill(p, cfcRect(right + 1, R.top() + 4, right + 2, bottom), COLOR_SHADOW_2);
}

void CFCMENUITEMDRAWCLASS_XP::DRAWITEMTEXT(const CFCMENUITEM& item, QPainter& p, const QRect& rect) const
{
    if (item.FLAGSEPARATOR)
        return;
    const CfcItemText parts = splitMenuItemText(item.TEXT);
    // TextShowMnemonic draws '&X' as an underlined X, which matches the width ONMEASUREITEM
    // computed without ampersands.
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic |
                      (item.FLAGTOPLEVEL ? Qt::AlignHCenter : Qt::AlignLeft);
    p.drawText(rect, flags, parts.label);
    if (parts.shortcut.isEmpty())
        return;
    QRect right = rect;
    // The shortcut is right-aligned, leaving SUBMENUOFFSET for the arrow when the menu has any
    // submenu, else MENUITEMTEXTOFFSET.
    right.setRight(rect.right() - int(menuHasSubmenus(item) ? SUBMENUOFFSET : MENUITEMTEXTOFFSET));
    p.drawText(right, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, parts.shortcut);
}

std::vector<CfcFrameOp> CFCMENUITEMDRAWCLASS_XP::flatFrame(int W, int H, bool) const
{
    // W and H are the popup's outer size. The first two ops draw the outer border and a ring one
    // pixel inside it, and this style ignores the bool.
    const int bar = int(ICONBARWIDTH) + 3;
    const pxp::COLORREF menuBar = systemMenuColour();
    using K = CfcFrameOp;
    return {
        {K::Frame, cfcRect(0, 0, W, H), COLOR_POPUPWINDOWBORDER},
        {K::Frame, cfcRect(1, 1, W - 1, H - 1), COLOR_ITEMBACKGROUND},
        // These and the next three are empty rectangles: they paint nothing.
        {K::Frame, cfcRect(bar, 2, W - 1, 2), COLOR_ITEMBACKGROUND},
        {K::Frame, cfcRect(bar, H - 2, W - 1, H - 2), COLOR_ITEMBACKGROUND},
        {K::Frame, cfcRect(W - 2, 0, W - 2, H - 2), COLOR_ITEMBACKGROUND},
        {K::Frame, cfcRect(2, 1, 2, H - 1), menuBar},
        {K::Frame, cfcRect(1, 2, bar, 2), menuBar},
        {K::Frame, cfcRect(1, H - 2, bar, H - 2), menuBar},
    };
}

// ---- 2003 ---------------------------------------------------------------------------------

CFCMENUITEMDRAWCLASS_2003::CFCMENUITEMDRAWCLASS_2003()
{
    // Colours are given in setColours' order; the variants below change only these values.
    setColours({0xFFFFFF, 0xC2EEFF, 0xFFFFFF, 0x800000, 0x962D00, 0xCB8C6A, 0xA33C02, 0xCB8C6A,
                0xFFEFE3, 0xE4AD87, 0xCCF4FF, 0x9AD6FF, 0xFFEFE3, 0xE4AD87});
}

// The last six entries feed the icon-bar and top-level gradients, which only this style and its
// variants paint.
void CFCMENUITEMDRAWCLASS_2003::setColours(const std::array<pxp::COLORREF, 14>& c)
{
    COLOR_ITEMBACKGROUND = c[0];
    COLOR_SELECTEDITEM = c[1];
    COLOR_DISABLEDITEMBACKGROUND = c[2];
    COLOR_ITEMBORDER = c[3];
    COLOR_POPUPWINDOWBORDER = c[4];
    COLOR_SEPARATOR = c[5];
    COLOR_SHADOW_1 = c[6];
    COLOR_SHADOW_2 = c[7];
    COLOR_ICONBARGRADIENTFROM = c[8];
    COLOR_ICONBARGRADIENTTO = c[9];
    COLOR_TOPLEVELITEMGRADIENTFROM = c[10];
    COLOR_TOPLEVELITEMGRADIENTTO = c[11];
    COLOR_OPENEDTOPLEVELITEMGRADIENTFROM = c[12];
    COLOR_OPENEDTOPLEVELITEMGRADIENTTO = c[13];
}

// The plain flat pass always runs. A second pass redraws the same rectangle with gradients when
// gradients is set and the control record allows gradient fill, or when there is no menu or record
// to ask.
void CFCMENUITEMDRAWCLASS_2003::ONDRAWITEM(CFCMENUITEM& item, QPainter& painter, const QRect& rect, unsigned state)
{
    drawFlat(item, painter, rect, state, false);
    const bool available = !item.MENU || !item.MENU->COMCTRL || item.MENU->COMCTRL->_CFC_GRADIENTFILL_;
    if (gradients && available)
        drawFlat(item, painter, rect, state, true);
}

// Vertical gradients are used, with the opened pair while the entry's popup is open.
void CFCMENUITEMDRAWCLASS_2003::drawTopLevelFill(QPainter& p, const QRect& r, bool opened)
{
    if (opened)
        gradient(p, r, COLOR_OPENEDTOPLEVELITEMGRADIENTFROM, COLOR_OPENEDTOPLEVELITEMGRADIENTTO, true);
    else
        gradient(p, r, COLOR_TOPLEVELITEMGRADIENTFROM, COLOR_TOPLEVELITEMGRADIENTTO, true);
}

// The gradient runs horizontally across the icon bar's width.
void CFCMENUITEMDRAWCLASS_2003::drawIconBar(QPainter& p, const QRect& bar)
{
    gradient(p, bar, COLOR_ICONBARGRADIENTFROM, COLOR_ICONBARGRADIENTTO, false);
}

std::vector<CfcFrameOp> CFCMENUITEMDRAWCLASS_2003::flatFrame(int W, int H, bool gradientFill) const
{
    std::vector<CfcFrameOp> ops = CFCMENUITEMDRAWCLASS_XP::flatFrame(W, H);
    if (!gradients || !gradientFill)
        return ops;
    // This keeps the outer border, the inner ring and the three empty edges, and drops the flat
    // frame's three menu-bar ops.
    ops.resize(5); // the icon bar's edges come as gradients instead
    const int bar = int(ICONBARWIDTH) + 3;
    using K = CfcFrameOp;
    // The two strips cover rows 1 to 2 at the top and H-3 to H-2 at the bottom, each from x 2 to
    // bar-1. paintFrameOps draws them as horizontal gradients.
    ops.push_back({K::Gradient, cfcRect(2, 1, bar, 3), COLOR_ICONBARGRADIENTFROM, COLOR_ICONBARGRADIENTTO});
    ops.push_back({K::Gradient, cfcRect(2, H - 3, bar, H - 1), COLOR_ICONBARGRADIENTFROM, COLOR_ICONBARGRADIENTTO});
    // A strip at x 1 to 2 in the gradient's start colour, painted over the inner ring's left edge.
    ops.push_back({K::Fill, cfcRect(1, 1, 3, H - 1), COLOR_ICONBARGRADIENTFROM});
    return ops;
}

// This variant has the same layout as the gradient style, with only its fourteen colours changed.
CFCMENUITEMDRAWCLASS_2003_GRAY::CFCMENUITEMDRAWCLASS_2003_GRAY()
{
    setColours({0xFFFFFF, 0xEED2C1, 0xFFFFFF, 0x800000, 0x7A868A, 0x808080, 0x919C9E, 0xB4C2C4,
                0xFBFEFE, 0xACC3C4, 0xEED2C1, 0xEED2C1, 0xF8FBFB, 0xEFF5F7});
}

CFCMENUITEMDRAWCLASS_2003_GREEN::CFCMENUITEMDRAWCLASS_2003_GREEN()
{
    setColours({0xFFFFFF, 0x8DC6B6, 0xFFFFFF, 0x70A093, 0x7A868A, 0x808080, 0x919C9E, 0xB4C2C4,
                0xFBFEFE, 0xACC3C4, 0x8DC6B6, 0x8DC6B6, 0xF8FBFB, 0xEFF5F7});
}

CFCMENUITEMDRAWCLASS_2003_SILVER::CFCMENUITEMDRAWCLASS_2003_SILVER()
{
    setColours({0xFFFAFD, 0xC2EEFF, 0xFFFAFD, 0x6F4B4B, 0x947C7C, 0x8F6D6E, 0x919C9E, 0xB4C2C4,
                0xFDF6F6, 0xB99D9F, 0xCCF4FF, 0x9AD6FF, 0xF1E9E8, 0xCDB9BA});
}
