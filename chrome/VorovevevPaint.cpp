/*
 * Paints the toolbar model into a QPainter through one shared PaintContext, which carries the
 * painter, the model, the colour table, the fonts and whether themes are active. TAKEPAINTEVENT
 * draws the background first, then each shown band and its grip, then each visible item through
 * its control class's DRAW, all while the model's lock is held. Each painter picks one of four
 * looks from ctx.style(). Style 3 draws through the theme library, and any part the theme cannot
 * draw falls back to the classic style 0 look. Icons are loaded lazily into the items themselves
 * and cached there, so painting writes to items it receives as const.
 */
#include "chrome/VorovevevPaint.h"

#include "chrome/ChromeGlobals.h"
#include "chrome/ControlStates.h"
#include "chrome/GdiClass.h"
#include "chrome/ThemeLibrary.h"
#include "controls/Images.h"
#include "runtime/CallOut.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>
#include <mutex>

namespace ptb {

// ---------------------------------------------------------------- colours

namespace {

// System colour indices passed to pxp::sysColor by the rows of kColors that follow the system
// palette.
constexpr long SYS_HIGHLIGHT = 13, SYS_BTNFACE = 15, SYS_BTNSHADOW = 16, SYS_GRAYTEXT = 17, SYS_BTNTEXT = 18,
               SYS_3DHIGHLIGHT = 20;

// One default colour slot. It takes a system colour when sys is 0 or more, and the fixed rgb value
// otherwise. A non-zero theme value names the colour asked of the theme callback when themes are
// followed.
struct ColorRow {
    long index;
    long sys; // system colour index, or -1
    COLORREF rgb;
    long theme;
};

// Short constructor used only to keep the fixed-colour table readable.
constexpr COLORREF C(int r, int g, int b) { return pxp::rgb(r, g, b); }

// Slots 1 to 14 follow system colours, 15 to 30 are fixed, and only 31 to 53 carry a theme index.
// Slot 0 and any slot above 53 are never set here.
const ColorRow kColors[] = {
    {1, SYS_3DHIGHLIGHT, 0, 0},     {2, SYS_BTNSHADOW, 0, 0},       {3, SYS_3DHIGHLIGHT, 0, 0},
    {4, SYS_BTNTEXT, 0, 0},         {5, SYS_BTNSHADOW, 0, 0},       {6, SYS_3DHIGHLIGHT, 0, 0},
    {7, SYS_BTNFACE, 0, 0},         {8, SYS_BTNFACE, 0, 0},         {9, SYS_3DHIGHLIGHT, 0, 0},
    {10, SYS_GRAYTEXT, 0, 0},       {11, SYS_HIGHLIGHT, 0, 0},      {12, SYS_HIGHLIGHT, 0, 0},
    {13, SYS_GRAYTEXT, 0, 0},       {14, SYS_BTNTEXT, 0, 0},        {15, -1, C(255, 255, 255), 0},
    {16, -1, C(172, 168, 153), 0},  {17, -1, C(236, 233, 216), 0},  {18, -1, C(157, 185, 235), 0},
    {19, -1, C(49, 106, 197), 0},   {20, -1, C(128, 128, 128), 0},  {21, -1, C(0, 0, 0), 0},
    {22, -1, C(172, 168, 153), 0},  {23, -1, C(239, 239, 233), 0},  {24, -1, C(236, 233, 216), 0},
    {25, -1, C(255, 255, 255), 0},  {26, -1, C(128, 128, 128), 0},  {27, -1, C(157, 185, 235), 0},
    {28, -1, C(49, 106, 197), 0},   {29, -1, C(236, 233, 216), 0},  {30, -1, C(0, 0, 0), 0},
    {31, -1, C(255, 255, 255), 15}, {32, -1, C(165, 166, 165), 16}, {33, -1, C(247, 247, 247), 27},
    {34, -1, C(214, 215, 206), 28}, {35, -1, C(132, 134, 132), 4},  {36, -1, C(132, 134, 132), 5},
    {37, -1, C(165, 166, 165), 17}, {38, -1, C(174, 175, 166), 18}, {39, -1, C(8, 36, 107), 26},
    {40, -1, C(214, 215, 222), 9},  {41, -1, C(214, 215, 222), 10}, {42, -1, C(181, 190, 214), 22},
    {43, -1, C(181, 190, 214), 23}, {44, -1, C(0, 0, 0), 2},        {45, -1, C(140, 142, 140), 19},
    {46, -1, C(214, 215, 206), 24}, {47, -1, C(247, 247, 247), 25}, {48, -1, C(255, 255, 255), 20},
    {49, -1, C(99, 101, 99), 3},    {50, -1, C(181, 190, 214), 21}, {51, -1, C(8, 36, 107), 26},
    {52, -1, C(99, 101, 99), 3},    {53, -1, C(0, 0, 0), 2},
};

} // namespace

// The table is zeroed first, so slots absent from kColors read as 0. It must hold at least 54
// entries, since indices up to 53 are written. When themes are followed, the callback result
// replaces the default; for example, slot 31 becomes themeColour(15).
void SETDEFAULTCOLORS(ColorTable& table, bool followTheme, const std::function<COLORREF(long)>& themeColour)
{
    table.fill(0);
    for (const ColorRow& row : kColors) {
        table[size_t(row.index)] = row.sys >= 0 ? pxp::sysColor(row.sys) : row.rgb;
        if (followTheme && row.theme && themeColour)
            table[size_t(row.index)] = themeColour(row.theme);
    }
}

// Linear search of kColors. It returns 0 both for an index not in the table and for a slot with no
// theme counterpart.
long themeIndexFor(long index)
{
    for (const ColorRow& row : kColors)
        if (row.index == index)
            return row.theme;
    return 0;
}

COLORREF RGB(int red, int green, int blue) { return pxp::rgb(red, green, blue); }

// Adds amount to each channel and clamps the sum to 0..255, so a negative amount darkens. For
// example, (250, 10, 128) with amount 15 gives (255, 25, 143).
COLORREF FADECOLOR(COLORREF colour, long amount)
{
    const COLORREF c = FIXCOLOR(colour);
    auto clamp = [&](int v) { return int(std::clamp<long>(v + amount, 0, 255)); };
    return pxp::rgb(clamp(pxp::redOf(ulong(c))), clamp(pxp::greenOf(ulong(c))), clamp(pxp::blueOf(ulong(c))));
}

COLORREF FIXCOLOR(COLORREF colour) { return pxp::FIXCOLOR(colour); }

// The colour is normalised through FIXCOLOR before its channels are split, so every painter in
// this file converts COLORREF values the same way.
QColor toQColor(COLORREF colour)
{
    const COLORREF c = FIXCOLOR(colour);
    return QColor(pxp::redOf(ulong(c)), pxp::greenOf(ulong(c)), pxp::blueOf(ulong(c)));
}

// Replaces every dot with an underscore, so "open.png" becomes "open_png". This matches the
// resource naming used for library icons in LOADICON.
QString GETICONNAME(const QString& name)
{
    QString out = name;
    return out.replace(u'.', u'_');
}

// ---------------------------------------------------------------- icons and fonts

LibraryIcon parseLibraryIcon(const QString& name, int width)
{
    // Matches a name ending in .exe or .dll followed by a bracketed decimal index, with case
    // ignored. For "tools.dll[4]", capture 1 is "tools.dll" and capture 3 is "4". A width of 16 or
    // less marks the small icon size.
    static const QRegularExpression re(QStringLiteral("^(.*\\.(exe|dll))\\[(\\d+)\\]$"),
                                       QRegularExpression::CaseInsensitiveOption);
    // A name that does not match gives a default LibraryIcon whose valid flag callers test.
    const QRegularExpressionMatch m = re.match(name.trimmed());
    if (!m.hasMatch())
        return {};
    return {true, m.captured(1), m.captured(3).toInt(), width <= 16};
}

// An empty or blank name returns a null image at once, and callers treat a null image as a failed
// load.
QImage LOADICON(const QString& name, int width, int height, const QString& module)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    // The directory part is dropped and the dot in the file name is replaced, so
    // "dir/tools.dll[4]" is looked up as "tools_dll_4".
    if (const LibraryIcon lib = parseLibraryIcon(trimmed, width); lib.valid) {
        // A library's icons are not on this system; the program may carry them as "<file>_<n>".
        return IconRegistry::find(module, QFileInfo(lib.file).fileName().replace(u'.', u'_') + u'_' + QString::number(lib.index),
                                  width, height);
    }
    // The same lookup as every other chrome class: the named module, the program, the file.
    return IconRegistry::find(module, trimmed, width, height);
}

// Builds a greyed copy of an icon. Fully transparent pixels are zeroed, and every other pixel
// becomes a lightened grey that keeps its alpha.
QImage CREATEDISABLEDICON(const QImage& icon)
{
    if (icon.isNull())
        return {};
    // The format is converted to ARGB32 first, so each scanline can be read and written as an
    // array of QRgb.
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (qAlpha(line[x]) == 0) {
                line[x] = 0;
                continue;
            }
            // Weighted grey: a pixel of (100, 150, 200) gives 30 + 88.5 + 22 = 140.5, truncated to
            // 140. Adding 45 then lightens it to 185, clamped at 255.
            const int g = int(0.30 * qRed(line[x]) + 0.59 * qGreen(line[x]) + 0.11 * qBlue(line[x]));
            const int f = std::clamp(g + 45, 0, 255);
            line[x] = qRgba(f, f, f, qAlpha(line[x]));
        }
    }
    return out;
}

// The pixel size is raised to at least 1, so a zero or negative size still gives a usable font.
QFont CREATEFONT(const QString& face, int pixels, long style)
{
    QFont f(face.trimmed());
    f.setPixelSize(std::max(1, pixels));
    // Weight is checked through TESTFLAG for 100 before 700, so a style that passes both tests is
    // made thin rather than bold.
    if (TESTFLAG(ulong(style), 100))
        f.setWeight(QFont::Thin);
    else if (TESTFLAG(ulong(style), 700))
        f.setWeight(QFont::Bold);
    else
        f.setWeight(QFont::Normal);
    // Italic, underline and strike-out come from three separate style bits, independent of the
    // weight.
    f.setItalic(style & 0x1000);
    f.setUnderline(style & 0x2000);
    f.setStrikeOut(style & 0x4000);
    return f;
}

// Runs once per process. A font file from the wine font directory is registered only when its
// family is not already installed and the file exists, so a missing file is skipped without error.
void loadToolbarFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* file : {"tahoma.ttf", "marlett.ttf"}) {
            const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file);
            // The family name is chosen from the first letter of the file name in the list above,
            // so the two entries must start with different letters.
            const QString family = file[0] == 't' ? QStringLiteral("Tahoma") : QStringLiteral("Marlett");
            if (!QFontDatabase::hasFamily(family) && QFile::exists(path))
                QFontDatabase::addApplicationFont(path);
        }
    });
}

QFont marlettFont(int pixels)
{
    QFont f(QStringLiteral("Marlett"));
    f.setPixelSize(std::max(1, pixels));
    return f;
}

namespace {
// A function-local static holds the override. An empty function means the primary screen is asked
// instead.
std::function<long()>& paletteHook()
{
    static std::function<long()> hook;
    return hook;
}
} // namespace

// When no hook is set, the palette size is 2 raised to the screen depth, and a depth of 31 or more
// is capped at 2 to the 30. For example, depth 24 gives 16777216. Without a primary screen the
// result is -10.
long GETDESKTOPPALETTESIZE()
{
    if (paletteHook())
        return paletteHook()();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return -10;
    const int depth = screen->depth();
    return depth >= 31 ? (1L << 30) : (1L << depth);
}

void setDesktopPaletteSizeHook(std::function<long()> hook) { paletteHook() = std::move(hook); }

// The shared fonts are registered before the fonts are made, so the requested face can resolve to
// them. Points become pixels as points * dpiY / 72 in integer arithmetic, so 8 points at 96 dpi
// gives 768 / 72 = 10 pixels, not 10.67.
FontMeasurer::FontMeasurer(const QString& face, long points, int dpiY)
    : m_dpiY(dpiY)
{
    loadToolbarFonts();
    m_font = CREATEFONT(face, int(points * dpiY / 72), 0);
    m_bold = CREATEFONT(face, int(points * dpiY / 72), 700);
}

// Measured as drawn: "&x" shows x underlined and "&&" one ampersand.
int FontMeasurer::textWidth(const QString& text, bool bold) const { return textWidthIn(bold ? m_bold : m_font, text); }

// Text without an ampersand is measured directly. Otherwise the shown string is rebuilt: "&&File"
// yields "&File" and "&Open" yields "Open". A trailing "&" has no following character, so it is
// kept and measured.
int FontMeasurer::textWidthIn(const QFont& font, const QString& text) const
{
    if (!text.contains(u'&'))
        return QFontMetrics(font).horizontalAdvance(text);
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i; // "&x" shows x, "&&" one "&"
        shown += text.at(i);
    }
    return QFontMetrics(font).horizontalAdvance(shown);
}

int FontMeasurer::textHeight() const { return QFontMetrics(m_font).height(); }

// ---------------------------------------------------------------- primitives

void PaintContext::drawLine(long x1, long y1, long x2, long y2, COLORREF colour)
{
    // The painter state is saved and restored, so the pen and antialiasing changes here do not
    // leak into the caller's later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // A width-0 pen is cosmetic: exactly one device pixel wide whatever the transform, which keeps
    // lines and bevels pixel-exact.
    p.setPen(QPen(toQColor(colour), 0));
    // Equal endpoints draw a single point, so zero-length lines still mark one pixel.
    if (x1 == x2 && y1 == y2)
        p.drawPoint(int(x1), int(y1));
    else
        p.drawLine(int(x1), int(y1), int(x2), int(y2));
    p.restore();
}

// The right and bottom coordinates are inclusive here, unlike fillRect, so callers pass right - 1
// and bottom - 1 for an area's outline.
void PaintContext::drawBox(long left, long top, long right, long bottom, COLORREF colour)
{
    drawLine(left, top, right, top, colour);
    drawLine(left, bottom, right, bottom, colour);
    drawLine(left, top, left, bottom, colour);
    drawLine(right, top, right, bottom, colour);
}

// -1 selects the default colours, light slot 1 and dark slot 2. Light goes on the top and left,
// dark on the bottom and right, so swapping the two arguments gives the sunken look used by
// sunken().
void PaintContext::drawBevelBox(long left, long top, long right, long bottom, COLORREF dark, COLORREF light)
{
    if (dark == -1)
        dark = color(2);
    if (light == -1)
        light = color(1);
    drawLine(left, top, right, top, light);
    drawLine(left, top, left, bottom, light);
    drawLine(left, bottom, right, bottom, dark);
    drawLine(right, top, right, bottom, dark);
}

// Right and bottom are exclusive. Zero-size and inverted areas draw nothing.
void PaintContext::fillRect(long left, long top, long right, long bottom, COLORREF colour)
{
    if (right <= left || bottom <= top)
        return;
    p.fillRect(QRect(int(left), int(top), int(right - left), int(bottom - top)), toQColor(colour));
}

// Direction 0 runs left to right, and any other value runs top to bottom. With NOGRADIENT set on
// the model, the area is filled flat with the end colour.
void PaintContext::drawGradient(long left, long top, long right, long bottom, COLORREF start, COLORREF end,
                                int direction)
{
    if (right <= left || bottom <= top)
        return;
    if (tb.NOGRADIENT) {
        fillRect(left, top, right, bottom, end);
        return;
    }
    const QRectF r(left, top, right - left, bottom - top);
    QLinearGradient g(r.topLeft(), direction == 0 ? QPointF(r.right(), r.top()) : QPointF(r.left(), r.bottom()));
    g.setColorAt(0, toQColor(start));
    g.setColorAt(1, toQColor(end));
    p.fillRect(r, g);
}

// TextShowMnemonic makes "&x" draw an underlined x and "&&" one ampersand, matching FontMeasurer's
// widths. The text is always vertically centred on a single line.
void PaintContext::drawText(const QString& text, const Rect& r, bool centred, COLORREF colour, const QFont& f)
{
    if (text.isEmpty() || r.isEmpty())
        return;
    p.save();
    p.setFont(f);
    p.setPen(toQColor(colour));
    p.drawText(QRect(int(r.left), int(r.top), int(r.width()), int(r.height())),
               int(Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic |
                   (centred ? Qt::AlignHCenter : Qt::AlignLeft)),
               text);
    p.restore();
}

// Nothing is drawn when the caption is empty or the band hides text.
void PaintContext::drawControlText(const Band& band, const Item& item, const Rect& r, const QFont& f,
                                   COLORREF colour, bool centred)
{
    if (item.SZCAPTION.isEmpty() || !band.BSHOWTEXT)
        return;
    // In style 0, a disabled item other than a text item first gets a copy of the caption one
    // pixel right and down in slot 6. The real caption is then drawn over it, giving an embossed
    // look.
    if (style() == 0 && !item.BENABLED && item.NTYPE != KIND_TEXT)
        drawText(item.SZCAPTION, {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1}, centred, color(6), f);
    // Header bands ignore the caller's colour and always use slot 31.
    if (band.NTYPE == BAND_HEADER)
        colour = color(31);
    drawText(item.SZCAPTION, r, centred, colour, f);
}

void PaintContext::drawControlIcon(const Band& band, const Item& item, long x, long y)
{
    if (item.SZICON.trimmed().isEmpty() || !band.BSHOWICONS)
        return;
    // The const is cast away because the loaded icons and the failure flag are cached on the item
    // itself. Each later paint then reuses them instead of loading again.
    Item& it = const_cast<Item&>(item);
    if (it.HICON.isNull() || it.HDISABLEDICON.isNull()) {
        // A failed load is remembered until the icon name changes.
        if (it.iconFailed)
            return;
        if (it.HICON.isNull())
            it.HICON = LOADICON(it.SZICON, int(band.NICONWIDTH), int(band.NICONHEIGHT), tb.APPNAME);
        if (it.HICON.isNull()) {
            it.iconFailed = true;
            return;
        }
        // The disabled image comes from SZDISABLEDICON when one is named. Otherwise, and also when
        // that load fails, a greyed copy of the normal icon is made, so once HICON loads both
        // images are always present.
        it.HDISABLEDICON = it.SZDISABLEDICON.isEmpty()
                               ? CREATEDISABLEDICON(it.HICON)
                               : LOADICON(it.SZDISABLEDICON, int(band.NICONWIDTH), int(band.NICONHEIGHT), tb.APPNAME);
        if (it.HDISABLEDICON.isNull())
            it.HDISABLEDICON = CREATEDISABLEDICON(it.HICON);
    }
    // BENABLED selects the image at each paint, so enabling or disabling an item needs no reload.
    p.drawImage(QPoint(int(x), int(y)), it.BENABLED ? it.HICON : it.HDISABLEDICON);
}

// ---------------------------------------------------------------- background, bands, grips

namespace {

// Style 3 draws through the theme library; where it has no art for a part, the classic
// (style 0) look is drawn instead, so nothing is ever left invisible.
bool drawThemed(PaintContext& ctx, const char* cls, long part, long state, const Rect& r)
{
    // Returns false, leaving the caller to draw the fallback, when themes are inactive, the class
    // cannot be opened, or the draw does not report THEME_OK. The theme is opened and closed on
    // every call.
    if (!ctx.themesActive)
        return false;
    const pxp::HTHEME theme = PXPGlobal.OPENTHEME(nullptr, QLatin1String(cls));
    if (!theme)
        return false;
    const long result = PXPGlobal.DRAWTHEMECONTROL(theme, ctx.p, part, state,
                                                   QRect(int(r.left), int(r.top), int(r.width()), int(r.height())));
    PXPGlobal.CLOSETHEME(theme);
    return result == pxp::THEME_OK;
}

int effectiveStyle(const PaintContext& ctx) { return ctx.style(); }

// Style 3 with the theme drawing: the toolbar's own style-3 look; without themes the classic one.
bool themed(const PaintContext& ctx) { return ctx.style() == 3 && ctx.themesActive; }

// The edge colour of the theme's rebar band; the classic shadow where the theme has none.
COLORREF bandEdgeColour(const PaintContext& ctx)
{
    // Asks the REBAR theme for one colour. The theme is closed before the colour is returned, and
    // slot 2 is used when the library, the theme or the colour is missing.
    if (pxp::ThemeLibrary* lib = pxp::loadThemeLibrary()) {
        COLORREF colour = 0;
        const pxp::HTHEME theme = lib->openThemeData(nullptr, QStringLiteral("REBAR"));
        const bool known = theme && lib->getThemeColor(theme, 3, 0, 3806, colour);
        if (theme)
            lib->closeThemeData(theme);
        if (known)
            return colour;
    }
    return ctx.color(2);
}

} // namespace

void DRAWBACKGROUND(PaintContext& ctx, const Rect& a)
{
    // With a bottom border, the themed background stops one row short, so the border line below
    // does not overdraw theme art.
    const bool bottom = ctx.tb.BDRAWBOTTOMBORDER;
    int style = effectiveStyle(ctx);
    if (style == 3 && !drawThemed(ctx, "REBAR", 0, 0, {a.left, a.top, a.right, bottom ? a.bottom - 1 : a.bottom}))
        style = 0;
    // Style 3 after a successful themed draw, and any unknown style, reach the default case and
    // add nothing more.
    switch (style) {
    case 2:
        ctx.drawGradient(a.left, a.top, a.right, a.bottom, ctx.color(46), ctx.color(47), 0);
        break;
    case 1:
        ctx.drawGradient(a.left, a.top, a.right, a.bottom, ctx.color(23), ctx.color(24), 0);
        ctx.drawLine(a.left, a.bottom - 1, a.right - 1, a.bottom - 1, ctx.color(16));
        break;
    case 0:
        ctx.fillRect(a.left, a.top, a.right, a.bottom, ctx.color(7));
        ctx.drawLine(a.left, a.bottom - 1, a.right - 1, a.bottom - 1, ctx.color(2));
        break;
    default:
        break;
    }
    if (bottom) {
        // The border slot depends on the style: 39 for style 2, 26 for style 1, 20 for style 3,
        // and 5 otherwise. It is drawn last over the bottom row of the area.
        const long colour = style == 2 ? 39 : style == 1 ? 26 : style == 3 ? 20 : 5;
        ctx.drawLine(a.left, a.bottom - 1, a.right - 1, a.bottom - 1, ctx.color(colour));
    }
}

// The fourth argument, the right edge, is unused. Grips are positioned from x alone.
void DRAWGRIP(PaintContext& ctx, long x, long t, long b, long)
{
    if (themed(ctx)) {
        // Raised dots in the theme's light and band-edge colours, down to 3 above the bottom.
        const COLORREF edge = bandEdgeColour(ctx);
        // Dots repeat every 4 pixels from t + 5 while y stays within b - 3. Each dot is a 2x2
        // light square with the edge-coloured square one pixel up and left over it. With t = 0 and
        // b = 20, dots fall at y = 5, 9, 13 and 17.
        for (long y = t + 5; y <= b - 3; y += 4) {
            ctx.fillRect(x + 4, y + 1, x + 6, y + 3, ctx.color(15));
            ctx.fillRect(x + 3, y, x + 5, y + 2, edge);
        }
        return;
    }
    // Style 3 reaches this switch only when themes are off, and then draws the classic grip.
    switch (effectiveStyle(ctx) == 3 ? 0 : effectiveStyle(ctx)) {
    case 2:
        // Same dot pattern as the themed grip, but it stops at b - 6. With t = 0 and b = 20, dots
        // fall at 5, 9 and 13 only.
        for (long y = t + 5; y <= b - 6; y += 4) {
            ctx.fillRect(x + 4, y + 1, x + 6, y + 3, ctx.color(31));
            ctx.fillRect(x + 3, y, x + 5, y + 2, ctx.color(32));
        }
        break;
    case 1:
        // Style 1 draws short horizontal dashes every 2 pixels from t + 4 to b - 4.
        for (long y = t + 4; y <= b - 4; y += 2)
            ctx.drawLine(x + 3, y, x + 5, y, ctx.color(2));
        break;
    default:
        ctx.drawBevelBox(x + 3, t + 2, x + 5, b - 2);
        break;
    }
}

void DRAWBAND(PaintContext& ctx, const Band& band, const Rect& a)
{
    const long L = a.left, T = a.top, R = a.right, B = a.bottom;
    const bool tab = band.NTYPE == BAND_TAB, header = band.NTYPE == BAND_HEADER;
    // Style 3 without active themes is drawn as style 0, so only a true themed context takes the
    // first case.
    const int style = effectiveStyle(ctx) == 3 && !themed(ctx) ? 0 : effectiveStyle(ctx);
    switch (style) {
    case 3:
        // Tab bands draw nothing; header bands a dark fill; other bands a light top and left
        // edge and the theme's band edge at the right and bottom.
        if (header) {
            ctx.fillRect(L + 2, T + 2, R - 2, B - 1, ctx.color(2));
        } else if (!tab && !band.BFLAT && band.NTYPE != BAND_MENU) {
            const COLORREF edge = bandEdgeColour(ctx);
            ctx.drawLine(L, T, R - 1, T, ctx.color(15));
            ctx.drawLine(L, T, L, B - 1, ctx.color(15));
            ctx.drawLine(R - 1, T, R - 1, B - 1, edge);
            ctx.drawLine(L, B - 1, R - 1, B - 1, edge);
        }
        break;
    case 2:
        if (tab) {
            ctx.drawGradient(L - 2, T + 1, R, B + 1, ctx.color(47), RGB(255, 255, 255), 1);
            ctx.drawLine(L - 2, B, R, B, ctx.color(38));
        } else if (header) {
            ctx.drawGradient(L, T + 2, R - 2, B - 1, ctx.color(35), ctx.color(36), 1);
            // With theme colours in use and themes active, the header gets an extra frame in slot
            // 38.
            if (ctx.tb.USETHEMECOLORS && ctx.themesActive)
                ctx.drawBox(L, T + 2, R - 3, B - 2, ctx.color(38));
        } else if (band.NTYPE != BAND_MENU && !band.BFLAT) {
            // A customisable band keeps 8 pixels at its right for a separate header-coloured
            // gradient, and the main gradient stops before it.
            const long w = band.BCUSTOMIZE ? 8 : 0;
            ctx.p.save();
            // The clip starts one pixel wider and taller than the band, so the corner notches cut
            // below are measured from the band's true edges.
            QRegion clip(int(L), int(T), int(R - L + 1), int(B - T + 1));
            // The corners are cut one pixel wide: two rows at the top, one at the bottom.
            clip -= QRegion(int(L), int(T), 1, 2);
            clip -= QRegion(int(L), int(B - 1), 1, 1);
            clip -= QRegion(int(R - 1), int(T), 1, 2);
            // This gradient is drawn before the clip region is set, so it is not trimmed by the
            // corner cuts. It is still inside the save and restore.
            if (w)
                ctx.drawGradient(R - 8, T + 1, R, B, ctx.color(35), ctx.color(36), 1);
            // A one-pixel notch is also cut just left of the customise area. When w is 0 this is
            // the same column as the right corner cut.
            clip -= QRegion(int(R - w - 1), int(T), 1, 2);
            ctx.p.setClipRegion(clip);
            ctx.drawGradient(L, T + 1, R - w, B, ctx.color(33), ctx.color(34), 1);
            ctx.p.restore();
            // The bottom line sits on row B, one below the band's exclusive bottom, and is inset 2
            // pixels at each end. It is drawn after restore, so it is not clipped.
            ctx.drawLine(L + 2, B, R - 2, B, ctx.color(38));
        }
        break;
    case 1:
        if (tab) {
            ctx.fillRect(L, T + 2, R, B, RGB(255, 251, 233));
            ctx.drawLine(L - 2, B, R, B, ctx.color(20));
        } else if (header) {
            ctx.fillRect(L + 2, T + 2, R - 2, B - 1, ctx.color(16));
            ctx.drawBox(L + 2, T + 2, R - 3, B - 2, ctx.color(20));
        }
        break;
    default:
        if (tab)
            ctx.drawLine(L - 2, B, R, B, ctx.color(2));
        else if (header)
            ctx.fillRect(L + 2, T + 2, R - 2, B - 1, ctx.color(2));
        else if (!band.BFLAT && band.NTYPE != BAND_MENU)
            ctx.drawBevelBox(L, T, R - 1, B - 1);
        break;
    }
    // Tab and header bands never get a grip. A PaintHooks object, when present, replaces the
    // default grip painter. The arguments are passed as left, top, bottom, right to match
    // DRAWGRIP's order.
    if (band.BGRIP && !tab && !header) {
        if (ctx.hooks)
            ctx.hooks->DRAWGRIP(ctx, L, T, B, R);
        else
            DRAWGRIP(ctx, L, T, B, R);
    }
}

// The default hook methods forward to the free functions, so a derived hook can override one step
// and call these for the rest.
void PaintHooks::DRAWBACKGROUND(PaintContext& ctx, const Rect& area) { ptb::DRAWBACKGROUND(ctx, area); }
void PaintHooks::DRAWBAND(PaintContext& ctx, const Band& band, const Rect& area) { ptb::DRAWBAND(ctx, band, area); }
void PaintHooks::DRAWGRIP(PaintContext& ctx, long left, long top, long bottom, long right)
{
    ptb::DRAWGRIP(ctx, left, top, bottom, right);
}

void TAKEPAINTEVENT(PaintContext& ctx, const Rect& area)
{
    // The model's recursive mutex is held for the whole paint, so bands and items cannot change
    // mid-frame. Painters that take the same lock again on this thread do not block.
    std::lock_guard<std::recursive_mutex> lock(ctx.tb.CRIT());
    // The background is drawn before any band, because bands draw over it.
    if (ctx.hooks)
        ctx.hooks->DRAWBACKGROUND(ctx, area);
    else
        DRAWBACKGROUND(ctx, area);
    for (Band& band : ctx.tb.BANDQ) {
        if (!band.shown())
            continue;
        if (ctx.hooks)
            ctx.hooks->DRAWBAND(ctx, band, band.RAREA);
        else
            DRAWBAND(ctx, band, band.RAREA);
        for (Item& item : band.CONTROLQ) {
            if (!item.BVISIBLE)
                continue;
            // On the menu band, items with IDs -1 to -3 are skipped unless BMDIVISIBLE is set.
            if (band.NTYPE == BAND_MENU && item.ID <= -1 && item.ID >= -3 && !ctx.tb.BMDIVISIBLE)
                continue;
            // The item's state is refreshed just before drawing, so NSTATE reflects the model at
            // paint time. Items with no control class are skipped after that.
            ctx.tb.SETCONTROLSTATE(band, item);
            if (item.PCONTROL)
                item.PCONTROL->DRAW(ctx, band, item, item.RAREA);
        }
    }
}

QImage renderToImage(Model& tb, const ColorTable& colors, int width, int height)
{
    // Layout must run before painting, since the painters read each band's and item's RAREA that
    // CALCULATE fills in. A negative result aborts with a null image.
    const FontMeasurer measure(tb.FONTNAME, tb.FONTSIZE);
    if (CALCULATE(tb, {0, 0, width, height}, measure) < 0)
        return {}; // the model went while it was laid out: nothing to paint
    bool themes = false;
    // The theme query runs through CallOut. If the model does not survive the call, a null image
    // is returned instead of painting a vanished model.
    if (!CallOut(tb).survives([&] { themes = tb.themesActive(); }))
        return {}; // the model went while it was asked: nothing to paint
    QImage image(width, height, QImage::Format_ARGB32);
    // Any pixel no painter touches stays magenta.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // The mdi font is made from Marlett at the measuring font's pixel size, and the context is
    // built at 96 dpi.
    PaintContext ctx{painter, tb, colors, measure.font(), marlettFont(measure.font().pixelSize()), 96, themes};
    TAKEPAINTEVENT(ctx, {0, 0, width, height});
    return image;
}

// ---------------------------------------------------------------- item painters

namespace {

// Style 2 uses slots 44 and 45, and style 0 uses 4 and 5. Styles 1 and 3 share 21 and 22.
COLORREF captionColour(const PaintContext& ctx, bool enabled)
{
    switch (ctx.style()) {
    case 2:
        return ctx.color(enabled ? 44 : 45);
    case 0:
        return ctx.color(enabled ? 4 : 5);
    default:
        return ctx.color(enabled ? 21 : 22);
    }
}

// The gradient runs top to bottom, and the one-pixel frame lies on the inside edge of the area.
void gradientFace(PaintContext& ctx, const Rect& a, long from, long to, long frame)
{
    ctx.drawGradient(a.left, a.top, a.right, a.bottom, ctx.color(from), ctx.color(to), 1);
    ctx.drawBox(a.left, a.top, a.right - 1, a.bottom - 1, ctx.color(frame));
}

void sunken(PaintContext& ctx, const Rect& a) { ctx.drawBevelBox(a.left, a.top, a.right - 1, a.bottom - 1, ctx.color(1), ctx.color(2)); }
void raised(PaintContext& ctx, const Rect& a) { ctx.drawBevelBox(a.left, a.top, a.right - 1, a.bottom - 1); }

// The face of a plain button in its state.
void drawButtonFace(PaintContext& ctx, const Band& band, int s, const Rect& a)
{
    int style = ctx.style();
    if (style == 3) {
        // Button states map to theme states: 1, 5 and 6 map to 3, 2 maps to 2, 3 maps to 5, 4 maps
        // to 6, and 0 maps to 0.
        const long state = (s == 1 || s == 5 || s == 6) ? 3 : s == 2 ? 2 : s == 3 ? 5 : s == 4 ? 6 : 0;
        // One pixel wider and lower; one higher too, except on the menu band and for an open title.
        const long top = band.NTYPE == BAND_MENU || s == 6 ? a.top : a.top - 1;
        // In the themed look, state 0 draws no face at all. Any other state falls back to style 0
        // when the theme cannot draw it.
        if (s == 0 || drawThemed(ctx, "TOOLBAR", 1, state, {a.left, top, a.right + 1, a.bottom + 1}))
            return;
        style = 0;
    }
    switch (style) {
    case 1:
        // In style 1, states 1 and 5 use slot 18 flat, states 2 and 4 a 5-step lighter shade, and
        // state 3 a 15-step lighter one. All of states 1 to 5 get a frame in slot 19, and state 6
        // has its own fill and frame.
        if (s == 1 || s == 5)
            ctx.fillRect(a.left, a.top, a.right, a.bottom, ctx.color(18));
        else if (s == 2 || s == 4)
            ctx.fillRect(a.left, a.top, a.right, a.bottom, FADECOLOR(ctx.color(18), 5));
        else if (s == 3)
            ctx.fillRect(a.left, a.top, a.right, a.bottom, FADECOLOR(ctx.color(18), 15));
        if (s >= 1 && s <= 5)
            ctx.drawBox(a.left, a.top, a.right - 1, a.bottom - 1, ctx.color(19));
        if (s == 6) {
            ctx.fillRect(a.left, a.top, a.right, a.bottom, ctx.color(17));
            ctx.drawBox(a.left, a.top, a.right - 1, a.bottom - 1, ctx.color(26));
        }
        break;
    case 2:
        if (s == 1)
            gradientFace(ctx, a, 41, 40, 39);
        else if (s == 2 || s == 4)
            gradientFace(ctx, a, 42, 43, 39);
        else if (s == 3 || s == 5)
            gradientFace(ctx, a, 40, 41, 39);
        else if (s == 6)
            gradientFace(ctx, a, 33, 34, 49);
        break;
    default:
        // Classic look: states 1, 4 and 6 are sunken, 2 and 5 raised, and 3 filled with slot 3 and
        // sunken. State 0 draws nothing.
        if (s == 1 || s == 4 || s == 6)
            sunken(ctx, a);
        else if (s == 2 || s == 5)
            raised(ctx, a);
        else if (s == 3) {
            ctx.fillRect(a.left, a.top, a.right, a.bottom, ctx.color(3));
            sunken(ctx, a);
        }
        break;
    }
}

} // namespace

void ButtonClass::DRAW(PaintContext& ctx, const Band& band, const Item& item, const Rect& A) const
{
    const long p = ctx.tb.BTNPADDING;
    const long w = band.NICONWIDTH, h = band.NICONHEIGHT;
    Rect iconArea, textArea = A;
    bool centred = true;
    // Only an item with a non-blank icon name on a band that shows icons reserves icon space.
    // Otherwise the text gets the whole area and the icon rectangle stays empty.
    if (!item.SZICON.trimmed().isEmpty() && band.BSHOWICONS) {
        long x, y;
        if (band.BICONSABOVE) {
            // With icons above, the icon is centred horizontally. An area from 10 to 50 with a
            // 16-pixel icon gives x = 20 + 10 - 8 = 22, so the icon spans 22 to 38. The text
            // starts below the icon.
            x = A.width() / 2 + A.left - w / 2;
            y = A.top + p;
            textArea = {A.left + p, A.top + p + h, A.right - p, A.bottom};
        } else {
            // With icons at the side, the icon is vertically centred at the left padding. The text
            // starts after the icon and twice the padding, and is left-aligned.
            x = A.left + p;
            y = A.height() / 2 + A.top - h / 2;
            textArea = {A.left + w + 2 * p, A.top, A.right, A.bottom};
            centred = false;
        }
        iconArea = {x, y, x + w, y + h};
    }
    QFont font = ctx.font;
    // Menu band items with negative IDs use the mdi font, left-aligned. Their text area runs 20
    // pixels past the item's right edge.
    if (band.NTYPE == BAND_MENU && item.ID < 0) {
        textArea = {A.left + 3, A.top + 1, A.right + 20, A.bottom};
        centred = false;
        font = ctx.mdiFont;
    }
    drawFace(ctx, band, item, A, iconArea, textArea, font, captionColour(ctx, item.BENABLED), centred);
}

void ButtonClass::drawFace(PaintContext& ctx, const Band& band, const Item& item, const Rect& A, const Rect& iconArea,
                           const Rect& textArea, const QFont& font, COLORREF colour, bool centred) const
{
    const int s = item.NSTATE;
    // Tabs skip the button face. The icon and the text are both shifted down 3 pixels, and the
    // icon also 3 pixels right, to sit within the tab shape.
    if (band.NTYPE == BAND_TAB) {
        DRAWTAB(ctx, band, item, A);
        if (!iconArea.isEmpty())
            ctx.drawControlIcon(band, item, iconArea.left + 3, iconArea.top + 3);
        const Rect t{textArea.left, textArea.top + 3, textArea.right, textArea.bottom + 3};
        QFont f = font;
        // Active tabs, states 3 to 5, show their caption in a bold font rebuilt at the same pixel
        // size.
        if (s >= 3 && s <= 5)
            f = CREATEFONT(ctx.tb.FONTNAME, font.pixelSize(), 700);
        ctx.drawControlText(band, item, t, f, ctx.style() == 1 ? ctx.color(22) : colour, centred);
        return;
    }
    drawButtonFace(ctx, band, s, A);
    if (!iconArea.isEmpty())
        ctx.drawControlIcon(band, item, iconArea.left, iconArea.top);
    ctx.drawControlText(band, item, textArea, font, colour, centred);
}

void ButtonClass::DRAWTAB(PaintContext& ctx, const Band& band, const Item& item, const Rect& area) const
{
    // T is taken 2 pixels below the area's top, and every tab edge below is measured from it.
    const long L = area.left, T = area.top + 2, R = area.right, B = area.bottom;
    const int s = item.NSTATE;
    const bool active = s >= 3 && s <= 5;
    // First and last are found by comparing IDs with the band's first and last items. The first
    // tab and the active tab get the slanted left edge.
    const bool first = !band.CONTROLQ.empty() && band.CONTROLQ.front().ID == item.ID;
    const bool slanted = active || first;
    const bool last = !band.CONTROLQ.empty() && band.CONTROLQ.back().ID == item.ID;
    if (themed(ctx)) {
        // The theme's tab: the active one wider, higher and joined to the page below.
        const bool drawn = active ? drawThemed(ctx, "TAB", 5, 3, {L - 2, T - 1, R + 2, B + 4})
                                  : drawThemed(ctx, "TAB", 4, ctx.tb.NLASTHOVEREDID == item.ID ? 2 : 0,
                                               {L, T, R, B + 2});
        if (drawn)
            return;
    }
    // The classic and gradient looks below are also the fallback for a themed tab the theme could
    // not draw.
    int style = ctx.style() == 3 ? 0 : ctx.style();
    const COLORREF white = RGB(255, 255, 255);
    if (style == 2) {
        const bool theme = ctx.tb.USETHEMECOLORS && ctx.themesActive;
        COLORREF from = ctx.color(33), to = ctx.color(34);
        // With theme colours, active and hovered tabs fade from white into slot 42 or 40. Without
        // them, the slot pairs 42/43 and 40/41 are used. Other tabs use 33/34.
        if (active) {
            from = theme ? white : ctx.color(42);
            to = theme ? ctx.color(42) : ctx.color(43);
        } else if (ctx.tb.NLASTHOVEREDID == item.ID) {
            from = theme ? white : ctx.color(40);
            to = theme ? ctx.color(40) : ctx.color(41);
        }
        ctx.p.save();
        // The clip is a quadrilateral whose left side slopes from 9 pixels left of L at the bottom
        // up to L near the top. The gradient, widened to L - 9, fills only that slanted shape.
        if (slanted) {
            QPainterPath path;
            path.moveTo(double(L - 9), double(B + 2));
            path.lineTo(double(L), double(T + 2) - 0.5);
            path.lineTo(double(R + 1), double(T + 2) - 0.5);
            path.lineTo(double(R + 1), double(B + 2));
            path.closeSubpath();
            ctx.p.setClipPath(path);
        }
        ctx.drawGradient(slanted ? L - 9 : L, T + 2, R + 1, B + 2, from, to, 1);
        ctx.p.restore();
        const COLORREF line = ctx.color(38);
        // The outline has 2 pixels cut at each top corner, and the left top corner slopes 6
        // pixels.
        ctx.drawLine(L, T + 2, L + 6, T, line);
        ctx.drawLine(L + 6, T, R - 2, T, line);
        ctx.drawLine(R - 2, T, R, T + 2, line);
        ctx.drawLine(R, T + 2, R, B + 1, line);
        if (slanted) {
            // The diagonal with a white line inside it; an active tab is white inside its right
            // edge down to the page, which its bottom line in the end colour joins.
            ctx.drawLine(L - 9, B + 1, L, T + 2, line);
            ctx.drawLine(L - 8, B + 1, L + 1, T + 2, white);
            if (active) {
                ctx.drawLine(R - 1, T + 2, R - 1, B + 1, white);
                ctx.drawLine(L - 7, B + 1, R - 2, B + 1, to);
            }
        }
        ctx.drawLine(L + 6, T + 1, R - 2, T + 1, white);
        ctx.drawLine(R - 1, T + 2, R - 1, B, white);
    } else if (style == 1) {
        // In style 1, only the active tab is filled and edged. Inactive tabs draw just a
        // right-hand divider, and the last tab draws none.
        if (active) {
            ctx.fillRect(L, T, R, B + 3, ctx.color(17));
            ctx.drawLine(L, T, L, B + 2, ctx.color(15));
            ctx.drawLine(L, T, R - 1, T, ctx.color(15));
            ctx.drawLine(R - 1, T, R - 1, B + 2, ctx.color(16));
        } else if (!last) {
            ctx.drawLine(R - 1, T + 3, R - 1, B - 1, ctx.color(16));
        }
    } else {
        // The classic active tab reaches 2 pixels further left, 1 further right, 1 higher and 1
        // lower than inactive tabs, so it overlaps its neighbours.
        const long l = active ? L - 2 : L, r = active ? R + 1 : R, t = active ? T - 1 : T + 1, b = active ? B + 2 : B + 1;
        if (slanted)
            ctx.drawLine(l, t, l, b, ctx.color(1));
        ctx.drawLine(l, t, r - 1, t, ctx.color(1));
        ctx.drawLine(r - 1, t, r - 1, b, ctx.color(2));
        ctx.drawLine(r, t + 1, r, b, RGB(0, 0, 0));
        // An active tab joins the page: its inner left lines and its bottom in the face colour.
        if (active) {
            ctx.drawLine(l + 1, t + 1, l + 1, b, ctx.color(7));
            ctx.drawLine(l + 2, t + 1, l + 2, b, ctx.color(7));
            ctx.drawLine(l + 1, b, r - 2, b, ctx.color(7));
        } else if (!last)
            ctx.drawLine(r + 1, t + 1, r + 1, b, ctx.color(1));
    }
}

void ProcessButtonClass::drawFace(PaintContext& ctx, const Band& band, const Item& item, const Rect& A,
                                  const Rect& iconArea, const Rect& textArea, const QFont& font, COLORREF colour,
                                  bool centred) const
{
    const long L = A.left, T = A.top, R = A.right, B = A.bottom;
    // e is half the height, and the right end is a point e pixels long. For a height of 20, e is
    // 10, and the outline runs from (R - 11, T) to the tip (R - 1, T + 10) and back to (R - 11,
    // B).
    const long e = A.height() / 2;
    const int s = item.NSTATE;
    QPolygon shape;
    shape << QPoint(int(L), int(T)) << QPoint(int(R - e - 1), int(T)) << QPoint(int(R - 1), int(T + e))
          << QPoint(int(R - e - 1), int(B)) << QPoint(int(L), int(B));
    ctx.p.save();
    // Fills are clipped to the arrow shape, and the clip is lifted again before the outline is
    // drawn.
    ctx.p.setClipRegion(QRegion(shape));
    if (themed(ctx)) {
        // The theme's track: the body, then the pointed end over its last 19 pixels.
        const long state = (s == 2 || s == 3) ? 2 : s == 4 ? 4 : 5;
        // The body covers all but the last 19 pixels, and the end part covers those 19. std::max
        // keeps both rectangles valid when the item is narrower than 19. Both draws must succeed
        // for the themed result to stand, and the second is not tried if the first fails.
        if (drawThemed(ctx, "TRACKBAR", 6, state, {L, T, std::max(L, R - 19), B}) &&
            drawThemed(ctx, "TRACKBAR", 8, state, {std::max(L, R - 19), T, R, B})) {
            ctx.p.restore();
            if (!iconArea.isEmpty())
                ctx.drawControlIcon(band, item, iconArea.left, iconArea.top);
            // The text area loses e / 2 pixels at the right, so captions stay clear of the sloping
            // tip.
            ctx.drawControlText(band, item, {textArea.left, textArea.top, textArea.right - e / 2, textArea.bottom},
                                font, colour, centred);
            return;
        }
    }
    // Style 0 draws no fill here and relies on the band background showing through the shape.
    int style = ctx.style() == 3 ? 0 : ctx.style();
    if (style == 2) {
        long from = 33, to = 34;
        if (s == 1 || s == 3) {
            from = 40;
            to = 41;
        } else if (s == 2 || s == 4) {
            from = 42;
            to = 43;
        } else if (s == 5) {
            from = 41;
            to = 40;
        }
        // Style 2 fills run horizontally, unlike plain buttons. State 5 reverses the state-1
        // colours.
        ctx.drawGradient(L + 1, T + 1, R, B, ctx.color(from), ctx.color(to), 0);
    } else if (style == 1) {
        COLORREF fill = ctx.color(17);
        if (s == 2)
            fill = RGB(255, 251, 233);
        else if (s == 3 || s == 5)
            fill = ctx.color(18);
        else if (s == 4)
            fill = FADECOLOR(ctx.color(18), 5);
        ctx.fillRect(L + 1, T + 1, R, B, fill);
    }
    ctx.p.restore();
    COLORREF top = ctx.color(1), bottom = ctx.color(2);
    if (style == 2)
        top = bottom = ctx.color(39);
    else if (style == 1) {
        top = (s >= 3 && s <= 5) ? ctx.color(19) : ctx.color(16);
        bottom = (s >= 3 && s <= 5) ? ctx.color(19) : ctx.color(20);
    } else if (s == 1 || s == 3 || s == 5)
        std::swap(top, bottom);
    // The style-2 left corners are cut 2 pixels and closed by the two diagonals drawn below.
    ctx.drawLine(L + (style == 2 ? 2 : 0), T, R - e - 1, T, top);
    ctx.drawLine(L, T + (style == 2 ? 2 : 0), L, B - 1 - (style == 2 ? 2 : 0), top);
    ctx.drawLine(R - e - 1, T, R - 1, T + e, top);
    ctx.drawLine(L + (style == 2 ? 2 : 0), B - 1, R - e - 1, B - 1, bottom);
    ctx.drawLine(R - e - 1, B - 1, R - 1, T + e, bottom);
    if (style == 2) {
        ctx.drawLine(L, T + 2, L + 2, T, top);
        ctx.drawLine(L, B - 3, L + 2, B - 1, bottom);
    }
    if (!iconArea.isEmpty())
        ctx.drawControlIcon(band, item, iconArea.left, iconArea.top);
    ctx.drawControlText(band, item, {textArea.left, textArea.top, textArea.right - e / 2, textArea.bottom}, font,
                        colour, centred);
}

void DropButtonClass::drawFace(PaintContext& ctx, const Band& band, const Item& item, const Rect& A,
                               const Rect& iconArea, const Rect& textArea, const QFont& font, COLORREF colour,
                               bool centred) const
{
    int s = item.NSTATE;
    Rect face = A, arrow;
    bool arrowPressed = false, arrowHot = false;
    // A split button gives its right 11 pixels to the arrow. An open menu, or a press while
    // dropped, shows the face as state 2 with the arrow pressed. Plain hover or press of the face
    // lights the arrow instead.
    if (BSPLIT) {
        face.right -= 11;
        arrow = {face.right, A.top, A.right, A.bottom};
        if (BHASOPENMENU || (s == 1 && BDROPPED)) {
            s = 2;
            arrowPressed = true;
        } else if (s == 2 || s == 1) {
            arrowHot = true;
        }
    } else if (BHASOPENMENU) {
        s = 1;
    }
    if (themed(ctx)) {
        // The theme's toolbar button: the face (split kind when split) and the arrow part, on
        // the area one pixel higher, wider and lower.
        const Rect grown{face.left, face.top - 1, face.right + 1, face.bottom + 1};
        const long faceState = s == 1 ? 3 : s == 2 ? 2 : 1;
        // A disabled item's arrow uses state 4 whatever its hover or press.
        const long arrowState = !item.BENABLED ? 4 : arrowPressed ? 3 : arrowHot ? 2 : 1;
        // Where the theme has no art for a part, the classic look is drawn instead.
        bool drawn = !BSPLIT ||
                     drawThemed(ctx, "TOOLBAR", 4, arrowState, {arrow.left, A.top - 1, A.right + 1, A.bottom + 1});
        if (drawn)
            drawn = s == 0 || drawThemed(ctx, "TOOLBAR", BSPLIT ? 3 : 1, faceState, grown);
        if (drawn) {
            if (!iconArea.isEmpty())
                ctx.drawControlIcon(band, item, iconArea.left, iconArea.top);
            ctx.drawControlText(band, item, {textArea.left, textArea.top, textArea.right - 11, textArea.bottom}, font,
                                colour, centred);
            // A split button's arrow part is the theme's own; an unsplit one shows the glyph.
            if (!BSPLIT)
                ctx.drawText(QStringLiteral("6"), {A.right - 12, A.top, A.right, A.bottom}, false, colour,
                             ctx.mdiFont);
            return;
        }
    }
    int style = ctx.style() == 3 ? 0 : ctx.style();
    // In style 0 the face is one pixel narrower, leaving a gap between the face's bevel and the
    // arrow's.
    if (style == 0)
        face.right -= 1;
    drawButtonFace(ctx, band, s, face);
    if (BSPLIT) {
        if (arrowPressed) {
            if (style == 2)
                gradientFace(ctx, arrow, 41, 40, 39);
            else if (style == 1) {
                // In style 1, the pressed arrow's fill and frame start one pixel left, so its
                // frame overlaps the face's right edge.
                ctx.fillRect(arrow.left - 1, arrow.top, arrow.right, arrow.bottom, ctx.color(18));
                ctx.drawBox(arrow.left - 1, arrow.top, arrow.right - 1, arrow.bottom - 1, ctx.color(19));
            } else
                sunken(ctx, arrow);
        } else if (arrowHot) {
            if (style == 2)
                ctx.drawBox(arrow.left, arrow.top, arrow.right - 1, arrow.bottom - 1, ctx.color(39));
            else if (style == 1)
                ctx.drawBox(arrow.left - 1, arrow.top, arrow.right - 1, arrow.bottom - 1, ctx.color(19));
            else
                raised(ctx, arrow);
        }
    }
    if (!iconArea.isEmpty())
        ctx.drawControlIcon(band, item, iconArea.left, iconArea.top);
    ctx.drawControlText(band, item, {textArea.left, textArea.top, textArea.right - 11, textArea.bottom}, font, colour,
                        centred);
    // The non-themed path always draws the arrow glyph, split or not, over the last 11 pixels.
    ctx.drawText(QStringLiteral("6"), {A.right - 11, A.top, A.right, A.bottom}, false, colour, ctx.mdiFont);
}

void TextClass::DRAW(PaintContext& ctx, const Band& band, const Item& item, const Rect& area) const
{
    const long p = ctx.tb.BTNPADDING;
    // The item's area is inset by the model's button padding on both sides before the icon and
    // text are placed.
    Rect a{area.left + p, area.top, area.right - p, area.bottom};
    if (!item.SZICON.trimmed().isEmpty() && band.BSHOWICONS) {
        // The icon is always drawn in its normal image.
        Item copy;
        copy.SZICON = item.SZICON;
        copy.BENABLED = true;
        Item& it = const_cast<Item&>(item);
        // The load is tried only once. A failure sets iconFailed, so later paints draw the text
        // alone without reloading.
        if (it.HICON.isNull() && !it.iconFailed) {
            it.HICON = LOADICON(it.SZICON, int(band.NICONWIDTH), int(band.NICONHEIGHT), ctx.tb.APPNAME);
            it.iconFailed = it.HICON.isNull();
        }
        if (!it.HICON.isNull())
            ctx.p.drawImage(QPoint(int(a.left + p - 2), int(a.top + (a.height() - band.NICONHEIGHT) / 2)), it.HICON);
        a.left += band.NICONWIDTH + 2 * p;
    }
    // Text items use their own colour and a font built for the context's dpi, not the shared
    // toolbar font or captionColour.
    ctx.drawText(item.SZCAPTION, a, false, CFONTCOLOR, font(ctx.dpiY));
}

void SeparatorClass::DRAW(PaintContext& ctx, const Band&, const Item&, const Rect& a) const
{
    // The divider sits at the horizontal centre of the item, as a dark line with a light line just
    // to its right.
    const long x = a.left + a.width() / 2;
    if (themed(ctx)) {
        ctx.drawLine(x, a.top + 1, x, a.bottom - 1, bandEdgeColour(ctx));
        ctx.drawLine(x + 1, a.top + 1, x + 1, a.bottom - 1, ctx.color(15));
        return;
    }
    // Style 3 without themes falls back to the classic pair of lines.
    switch (ctx.style() == 3 ? 0 : ctx.style()) {
    case 2:
        // In style 2, the two lines are offset vertically by one pixel and inset from the ends.
        ctx.drawLine(x, a.top + 2, x, a.bottom - 3, ctx.color(37));
        ctx.drawLine(x + 1, a.top + 3, x + 1, a.bottom - 2, ctx.color(31));
        break;
    case 1:
        ctx.drawLine(x, a.top, x, a.bottom, ctx.color(16));
        break;
    default:
        ctx.drawLine(x, a.top, x, a.bottom - 1, ctx.color(2));
        ctx.drawLine(x + 1, a.top, x + 1, a.bottom - 1, ctx.color(1));
        break;
    }
}

} // namespace ptb
