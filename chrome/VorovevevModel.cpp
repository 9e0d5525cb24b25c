/*
 * Keeps a toolbar model: an ordered list of bands, each holding an ordered list of items, and each
 * item may own a control object that measures it, shows or hides it, keeps its tooltip and is told
 * to let go when it leaves. Free helpers above the model work out hot-key letters, drawing states,
 * style fallbacks, tooltip wrapping and combo layout numbers. Calls that change the model take
 * ToolbarLock and finish with refreshed, which only marks a layout recalculation. Every call that
 * can reach back into the program goes through CallOut, and the caller stops at once when the
 * model did not outlive it. Mouse, timer, menu-letter and hot-key input change the hover, push and
 * check flags, and runItem then drops down menus and raises TAKEEVENT.
 */
#include "chrome/VorovevevModel.h"

#include "chrome/ChromeGlobals.h"
#include "runtime/CallOut.h"

#include <algorithm>

namespace ptb {

using Lock = ToolbarLock;

// Returns the letter after the first single '&'; a doubled "&&" stands for a literal ampersand and
// is stepped over. For "Save && &Exit" the pair at index 5 is skipped, and the '&' at index 8
// gives 'E'. A trailing '&', or a caption with none, gives a null QChar.
QChar hotKeyChar(const QString& caption)
{
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (i + 1 >= caption.size())
            return {};
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1];
    }
    return {};
}

// A key code of 0 means the caption has no hot key, and ADDHOTKEY then registers nothing.
// Otherwise the letter is upper-cased and added to 0x400, so "&file" gives 0x400 + 70 = 1094.
long altKeyCode(const QString& caption)
{
    const QChar c = hotKeyChar(caption);
    return c.isNull() ? 0 : 0x400 + long(c.toUpper().unicode());
}

// Returns the hot-key letter as a one-character lower-case string, or an empty string, which is
// the lower-case form TAKEMENUCHAR compares against.
QString GETMENUCHAR(const QString& text)
{
    const QChar c = hotKeyChar(text);
    return c.isNull() ? QString() : QString(c.toLower());
}

// A menu band in tracking mode shows only open or normal. Otherwise an unchecked item is pressed
// only while it is both pushed and hovered, and is hot only while hovered with the left button up.
// A checked item that is hovered with the left button down is checked-pressed whether or not it is
// pushed. Example: checked, hovered, button up gives ST_CHECKEDHOT.
int controlState(bool menuBandInMenuMode, bool menuActive, bool pushed, bool hovered, bool checked, bool leftDown)
{
    if (menuBandInMenuMode)
        return menuActive ? ST_MENUOPEN : ST_NORMAL;
    if (!checked) {
        if (pushed && hovered)
            return ST_PRESSED;
        return hovered && !leftDown ? ST_HOT : ST_NORMAL;
    }
    if (hovered && leftDown)
        return ST_CHECKEDPRESSED;
    return hovered ? ST_CHECKEDHOT : ST_CHECKED;
}

// Style 3 falls back to 0 when there is no theme service or when themes are inactive, and
// noGradient forces 0 for any style. So style 2 stays 2 unless noGradient is set, and style 3
// survives only when every check passes.
int validateStyle(int style, const StyleEnvironment& env)
{
    if (style == 3 && !env.themeService)
        style = 0;
    if (env.noGradient)
        style = 0;
    if (style == 3 && !env.themesActive)
        style = 0;
    return style;
}

// The filter matches customizeMenuText exactly and keeps BANDQ order. Choice k in the customize
// menu therefore names bands[k-1] in takeCustomizeChoice.
std::vector<long> customizableBands(const std::vector<Band>& bands)
{
    std::vector<long> out;
    for (const Band& b : bands)
        if (b.BRIGHTCUSTOMIZE && b.NTYPE != BAND_MENU && !b.SZNAME.trimmed().isEmpty())
            out.push_back(b.ID);
    return out;
}

// Each listed band becomes "+name", or "-name" when the user has hidden it, joined by '|'. Two
// bands "Std" (shown) and "Fmt" (hidden) give "+Std|-Fmt|-|" followed by customizeText. With no
// listed bands, the text is only "-|" and customizeText.
QString customizeMenuText(const std::vector<Band>& bands, const QString& customizeText)
{
    QStringList parts;
    for (const Band& b : bands)
        if (b.BRIGHTCUSTOMIZE && b.NTYPE != BAND_MENU && !b.SZNAME.trimmed().isEmpty())
            parts << (b.BUSERHIDDEN ? QStringLiteral("-") : QStringLiteral("+")) + b.SZNAME;
    QString text = parts.join(u'|');
    if (!text.isEmpty())
        text += u'|';
    return text + QStringLiteral("-|") + customizeText;
}

// Only texts that contain a tab count, and only the part after the first tab is measured, cut to
// 99 characters. With right-hand widths 40 and 55 the result is 55 + 10 = 65. With no tabbed text
// it is 0.
long menuHotKeyX(const QStringList& texts, const Measurer& measure)
{
    long widest = 0;
    bool any = false;
    for (const QString& t : texts) {
        const qsizetype tab = t.indexOf(u'\t');
        if (tab < 0)
            continue;
        any = true;
        widest = std::max<long>(widest, measure.textWidth(t.mid(tab + 1).left(99)));
    }
    return any ? widest + 10 : 0;
}

// The text is cut to 511 characters and trailing spaces are dropped. Then each '\n' paragraph is
// wrapped greedily, a word at a time. A word is moved to a new line only when the line already has
// text, so a single word wider than maxWidth stays on a line by itself. Runs of spaces collapse to
// one, and an empty paragraph gives an empty line.
QString wrapTooltip(const QString& text, long maxWidth, const std::function<int(const QString&)>& width)
{
    QString t = text.left(511);
    while (t.endsWith(u' '))
        t.chop(1);
    QStringList lines;
    for (const QString& paragraph : t.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (!line.isEmpty() && width(candidate) > maxWidth) {
                lines << line;
                line = word;
            } else {
                line = candidate;
            }
        }
        lines << line;
    }
    return lines.join(u'\n');
}

// Each row is 15 pixels, plus 1. A maxCount of 0 or less means no cap. Example: 20 strings with
// maxCount 8 gives 15 * 8 + 1 = 121.
long comboListHeight(long strings, long maxCount)
{
    long n = strings;
    if (maxCount > 0 && maxCount < n)
        n = maxCount;
    return 15 * n + 1;
}

// The field starts 2 in from the left and 1 down, and a positive promptWidth carves the prompt off
// its left side. When promptWidth is 0 the caller's prompt rect is left as it was. The prompt is
// set before the height clamp and the shift, so it keeps the unclamped bottom minus 2 and is not
// moved.
Rect comboFieldArea(const Rect& A, long promptWidth, Rect& prompt)
{
    Rect r{A.left + 2, A.top + 1, A.right - 1, A.bottom + 1};
    if (promptWidth > 0) {
        prompt = {r.left, r.top, r.left + promptWidth, r.bottom - 2};
        r.left += promptWidth;
    }
    if (r.height() > 22)
        r.bottom = r.top + 22;
    // Working the sum through, the new top is A.top + A.height()/2 - r.height()/2 + 1. That
    // centres the clamped field in A, one pixel low, and moves the bottom by the same amount.
    const long offset = (A.height() / 2 - r.height() / 2) + A.top - r.top + 1;
    r.top += offset;
    r.bottom += offset;
    return r;
}

// ---------------------------------------------------------------- item objects

bool ControlClass::INIT(Model& tb, Item& item)
{
    // insertItem calls this only after the item sits in its band, so the id and owner recorded
    // here belong to the stored item.
    ID = item.ID;
    PPARENT = &tb;
    return true;
}

// An id of 0 means that separator is absent. The lifetime guard is taken before the first
// SETVISIBLE, so the second is skipped when the first one ends the model.
void showSeparators(Model& tb, long before, long after, bool on)
{
    const CallOut life(tb);
    if (before)
        tb.SETVISIBLE(before, on);
    if (after && life.alive())
        tb.SETVISIBLE(after, on);
}

// Process buttons are handed out as buttons too. The static_cast relies on NTYPE matching the
// object the ADD* methods created for that kind.
ButtonClass* Item::button() const
{
    return (NTYPE == KIND_BUTTON || NTYPE == KIND_PROCESS) ? static_cast<ButtonClass*>(PCONTROL.get()) : nullptr;
}
DropButtonClass* Item::dropButton() const
{
    return NTYPE == KIND_DROPBUTTON ? static_cast<DropButtonClass*>(PCONTROL.get()) : nullptr;
}
MenuClass* Item::menu() const { return NTYPE == KIND_MENU ? static_cast<MenuClass*>(PCONTROL.get()) : nullptr; }

namespace {

// An item width of 0 means the item has no fixed width of its own, so the band's width applies.
// Any nonzero item value, -1 included, wins over the band.
long fixedWidthOf(const Band& band, const Item& item)
{
    if (item.NFIXEDWIDTH != 0)
        return item.NFIXEDWIDTH;
    return band.NFIXEDWIDTH;
}

long iconPart(const Band& band, const Item& item)
{
    // The icon adds width only when the item names an icon and the band shows icons.
    return !item.SZICON.trimmed().isEmpty() && band.BSHOWICONS ? band.NICONWIDTH : 0;
}

} // namespace

// A fixed width wins outright. Otherwise the width is the icon part, plus the caption width, plus
// one padding between the two only when both are present. Example: icon 16, caption 40, padding 3
// gives 59; caption only gives 40.
long ButtonClass::MEASUREWIDTH(const Model& tb, const Band& band, const Item& item, const Measurer& m) const
{
    if (const long fixed = fixedWidthOf(band, item))
        return fixed;
    const long icon = iconPart(band, item);
    long w = icon;
    if (!item.SZCAPTION.isEmpty() && band.BSHOWTEXT) {
        w += m.textWidth(item.SZCAPTION, band.NTYPE == BAND_TAB);
        if (icon != 0)
            w += tb.BTNPADDING;
    }
    return w;
}

// With icons beside the text, the height is the icon height plus padding above and below. With
// icons above, for icon 16, text 13 and padding 3 with both shown: i = 19, t = 13, and 19 + 13 + 9
// = 41. With neither shown the result is 4 paddings.
long ButtonClass::MEASUREHEIGHT(const Model& tb, const Band& band, const Item&, const Measurer& m) const
{
    const long p = tb.BTNPADDING;
    if (!band.BICONSABOVE)
        return band.NICONHEIGHT + 2 * p;
    const long t = band.BSHOWTEXT ? m.textHeight() : p;
    const long i = band.BSHOWICONS ? band.NICONHEIGHT + p : p;
    return (band.BSHOWTEXT || band.BSHOWICONS) ? i + t + 3 * p : i + t + 2 * p;
}

void ButtonClass::REPOSITION(Model& tb, Band&, Item& item, const Rect&)
{
    // The program is told only when this button has a tooltip to move.
    if (!SZTOOLTIP.isEmpty())
        CallOut(tb).survives([&] { tb.tooltipChanged(item.ID); });
}

void ButtonClass::SETVISIBLE(Model& tb, Item& item, bool on)
{
    const long id = item.ID; // the item may move while the separators change
    // The separators are touched only if the model outlived the tooltip notice.
    if (CallOut(tb).survives([&] { tb.tooltipChanged(id); }))
        showSeparators(tb, NSEPARATORID1, NSEPARATORID2, on);
}

void ButtonClass::SETTOOLTIP(Model& tb, Item& item, const QString& text)
{
    // Trailing spaces are removed before the text is cut to 255 characters.
    QString t = text;
    while (t.endsWith(u' '))
        t.chop(1);
    SZTOOLTIP = t.left(255);
    CallOut(tb).survives([&] { tb.tooltipChanged(item.ID); });
}

long ProcessButtonClass::MEASUREWIDTH(const Model& tb, const Band& band, const Item& item, const Measurer& m) const
{
    // The extra 25 pixels are added only when neither the item nor the band fixes the width.
    const long w = ButtonClass::MEASUREWIDTH(tb, band, item, m);
    return fixedWidthOf(band, item) ? w : w + 25;
}

long DropButtonClass::MEASUREWIDTH(const Model& tb, const Band& band, const Item& item, const Measurer& m) const
{
    // The 11 extra pixels follow the same rule: they are added only when no fixed width applies.
    const long w = ButtonClass::MEASUREWIDTH(tb, band, item, m);
    return fixedWidthOf(band, item) ? w : w + 11;
}

void DropButtonClass::SETVISIBLE(Model& tb, Item&, bool on)
{
    // Unlike ButtonClass::SETVISIBLE, no tooltip notice is sent first.
    showSeparators(tb, NSEPARATORID1, NSEPARATORID2, on);
}

void DropButtonClass::ADDITEM(const QString& text, long itemId, const QString& icon)
{
    // Entries keep their insertion order, and their 1-based positions are what answerFor and
    // GETITEMTEXT index.
    ITEMQ.push_back({itemId, text.left(255), icon.trimmed()});
}

// Out-of-range positions answer 0, and an entry added with item id 0 answers with its own
// position. Example: entries with ids {0, 42} give 1 for position 1, 42 for position 2 and 0 for
// position 3.
long DropButtonClass::answerFor(long position) const
{
    if (position < 1 || position > long(ITEMQ.size()))
        return 0;
    const long id = ITEMQ[size_t(position - 1)].ITEMID;
    return id != 0 ? id : position;
}

long MenuClass::MEASUREWIDTH(const Model& tb, const Band& band, const Item& item, const Measurer& m) const
{
    // The 5 extra pixels are added even to a fixed width from the base; the padding is added only
    // when the band has no fixed width.
    long w = ButtonClass::MEASUREWIDTH(tb, band, item, m) + 5;
    if (band.NFIXEDWIDTH == 0)
        w += tb.BTNPADDING;
    return w;
}

QFont TextClass::font(int dpiY) const
{
    // An empty font name falls back to Tahoma. The point size becomes pixels as size * dpi / 72 in
    // integer arithmetic, with a floor of 1: 8 points at 96 dpi gives 768 / 72 = 10.
    QFont f(SZFONTNAME.trimmed().isEmpty() ? QStringLiteral("Tahoma") : SZFONTNAME.trimmed());
    f.setPixelSize(std::max<long>(1, NFONTSIZE * dpiY / 72));
    if (TESTFLAG(ulong(NFONTSTYLE), 100))
        f.setWeight(QFont::Thin);
    else if (TESTFLAG(ulong(NFONTSTYLE), 700))
        f.setWeight(QFont::Bold);
    else
        f.setWeight(QFont::Normal);
    // Bits 0x1000, 0x2000 and 0x4000 of the style each switch on one decoration, independently of
    // the weight test above.
    f.setItalic(NFONTSTYLE & 0x1000);
    f.setUnderline(NFONTSTYLE & 0x2000);
    f.setStrikeOut(NFONTSTYLE & 0x4000);
    return f;
}

long TextClass::MEASUREWIDTH(const Model& tb, const Band& band, const Item& item, const Measurer& m) const
{
    // Only the item's own fixed width applies here; the band's width does not.
    if (item.NFIXEDWIDTH != 0)
        return item.NFIXEDWIDTH;
    long w = 0;
    // An icon adds its width plus one padding, and one more padding when a caption follows. The
    // caption is then measured in this item's own font, not the toolbar font.
    if (band.BSHOWICONS && !item.SZICON.trimmed().isEmpty()) {
        w = band.NICONWIDTH + tb.BTNPADDING;
        if (!item.SZCAPTION.isEmpty())
            w += tb.BTNPADDING;
    }
    return w + m.textWidthIn(font(m.dpiY()), item.SZCAPTION);
}

long TextClass::MEASUREHEIGHT(const Model&, const Band&, const Item&, const Measurer& m) const
{
    // The same points-to-pixels sum as font(), but without the floor of 1.
    return NFONTSIZE * m.dpiY() / 72;
}

long SeparatorClass::MEASUREWIDTH(const Model& tb, const Band&, const Item&, const Measurer&) const
{
    // The width shrinks as the padding grows, and reaches 0 at a padding of 3.
    return 3 - tb.BTNPADDING;
}

long SpacerClass::MEASUREWIDTH(const Model&, const Band&, const Item& item, const Measurer&) const
{
    // The spacer is exactly its stored width, which ADDSPACER allows down to -1.
    return item.NFIXEDWIDTH;
}

// ---------------------------------------------------------------- the model

Model::Model()
    : m_pxp(&PXPGlobal)
{
}

Model::~Model()
{
    // Item objects let go of what they hold, band by band from the last. The bands leave the
    // toolbar first: a KILL that reaches into it changes nothing under this loop.
    std::vector<Band> bands = std::move(BANDQ);
    // The moved-from vector is cleared explicitly, so BANDQ is known to be empty while KILL runs.
    BANDQ.clear();
    for (auto b = bands.rbegin(); b != bands.rend(); ++b)
        for (Item& item : b->CONTROLQ)
            if (ControlClass* going = item.PCONTROL.get())
                going->KILL(*this, item);
}

void Model::SETPXP(PXPGLOBALCLASS* service)
{
    // A null service is allowed. Re-applying the current style re-validates it against what the
    // new service offers.
    m_pxp = service;
    SETSTYLE(STYLE);
}

// Without a service, themes count as inactive.
bool Model::GETPXPREFERENCES() const { return m_pxp && m_pxp->ISTHEMEACTIVE(); }
bool Model::themeServicePresent() const { return m_pxp != nullptr; }
bool Model::themesActive() const { return GETPXPREFERENCES(); }

// Returns false when the model did not outlive REFRESH. Callers return at once on false and touch
// no members.
bool Model::refreshed(bool recalculate)
{
    return CallOut(*this).survives([&] { REFRESH(recalculate); });
}

bool Model::styleEnvironment(StyleEnvironment& env) const
{
    // The three flags are read inside a CallOut, so a false return means env was not filled and
    // the model is gone.
    return CallOut(*this).survives([&] { env = {themeServicePresent(), NOGRADIENT, themesActive()}; });
}

void Model::SETFONT(const QString& face, long points)
{
    // An empty face gives Tahoma and 0 points gives 8; negative sizes are stored as given.
    FONTNAME = face.trimmed().isEmpty() ? QStringLiteral("Tahoma") : face.trimmed();
    FONTSIZE = points == 0 ? 8 : points;
    refreshed(true);
}

void Model::SETAPPNAME(const QString& module)
{
    {
        Lock lock(*this);
        // The cached images and the failed-load marks are dropped, so every icon is loaded again
        // under the new module name. The lock's scope closes before refreshed runs.
        APPNAME = module.trimmed().left(1023);
        for (Band& b : BANDQ)
            for (Item& i : b.CONTROLQ) {
                i.HICON = {};
                i.HDISABLEDICON = {};
                i.iconFailed = false;
            }
    }
    refreshed(true);
}

void Model::SETSTYLE(int style)
{
    Lock lock(*this);
    StyleEnvironment env;
    // When reading the environment ends the model, nothing more is changed.
    if (!styleEnvironment(env))
        return;
    STYLE = validateStyle(style, env);
    if (MENUSTYLEFOLLOWS)
        MENUSTYLE = STYLE;
    refreshed(true);
}

// While the menu style follows the toolbar, the argument is ignored and STYLE is copied instead.
void Model::SETMENUSTYLE(int style)
{
    Lock lock(*this);
    if (MENUSTYLEFOLLOWS) {
        MENUSTYLE = STYLE;
    } else if (StyleEnvironment env; styleEnvironment(env)) {
        MENUSTYLE = validateStyle(style, env);
    }
}

void Model::SETMENUSTYLEFOLLOWTOOLBAR(bool on)
{
    MENUSTYLEFOLLOWS = on;
    // Re-applying the current menu style copies STYLE at once when following was just switched on.
    SETMENUSTYLE(MENUSTYLE);
}

void Model::SETDRAWBOTTOMBORDER(bool on)
{
    BDRAWBOTTOMBORDER = on;
    refreshed(true);
}

void Model::SETTOOLTIPMODE(int mode)
{
    // Any mode other than 1 or 2 becomes 0.
    TOOLTIPMODE = (mode == 1 || mode == 2) ? mode : 0;
    CallOut(*this).survives([&] { tooltipChanged(0); });
}

// Only marks work to be done. While refreshes are delayed, requests are dropped rather than
// queued, and DELAYREFRESH(false) issues one full recalculation to catch up.
void Model::REFRESH(bool recalculate)
{
    if (BDELAYREFRESH)
        return;
    if (recalculate)
        RECALCULATE = true;
}

void Model::DELAYREFRESH(bool on)
{
    BDELAYREFRESH = on;
    if (!on)
        refreshed(true);
}

void Model::INIT()
{
    INITED = true;
    // The recalculation flag is set directly, so the first pass recalculates even though refreshed
    // is called with false, and even while refreshes are delayed.
    RECALCULATE = true;
    refreshed(false);
}

// ---------------------------------------------------------------- bands

void Model::ADDBAND(long band, unsigned long flags, const QString& name, int kind)
{
    // An id already in use leaves the existing band untouched. The name is cut to 79 characters,
    // and BAND_FULL implies last-on-line.
    Lock lock(*this);
    if (GETBAND(band))
        return;
    Band b;
    b.ID = band;
    b.SZNAME = name.left(79);
    b.NTYPE = kind;
    b.BSHOWTEXT = !TESTFLAG(flags, BAND_NOTEXT);
    b.BSHOWICONS = !TESTFLAG(flags, BAND_NOICONS);
    b.BICONSABOVE = TESTFLAG(flags, BAND_ICONSABOVE);
    b.BLASTONLINE = TESTFLAG(flags, BAND_LASTONLINE) || TESTFLAG(flags, BAND_FULL);
    b.BFULL = TESTFLAG(flags, BAND_FULL);
    b.BFLAT = TESTFLAG(flags, BAND_FLAT);
    b.BGRIP = !TESTFLAG(flags, BAND_NOGRIP);
    b.BCUSTOMIZE = !TESTFLAG(flags, BAND_NOCUSTOMIZE);
    b.BRIGHTCUSTOMIZE = !TESTFLAG(flags, BAND_NOTLISTED);
    b.BVISIBLE = !TESTFLAG(flags, BAND_HIDDEN);
    // Header bands never get a grip or customizing, whatever the flags say.
    if (kind == BAND_HEADER) {
        b.BGRIP = false;
        b.BCUSTOMIZE = false;
    }
    BANDQ.push_back(std::move(b));
}

// The items are moved out before any KILL, so the controls see the band already empty. The band is
// looked up again afterwards, because the callouts may have changed BANDQ and left the first
// iterator stale.
void Model::DELETEBAND(long band)
{
    Lock lock(*this);
    auto it = std::find_if(BANDQ.begin(), BANDQ.end(), [&](const Band& b) { return b.ID == band; });
    if (it == BANDQ.end())
        return;
    std::vector<Item> items = std::move(it->CONTROLQ);
    for (Item& item : items) {
        if (item.PCONTROL && !CallOut(*this).survives([&] { item.PCONTROL->KILL(*this, item); }))
            return;
        if (!DELETEHOTKEY(item.ID))
            return;
    }
    if (const auto gone = std::find_if(BANDQ.begin(), BANDQ.end(), [&](const Band& b) { return b.ID == band; });
        gone != BANDQ.end())
        BANDQ.erase(gone);
    // Removing the menu band clears its id. The hover record is cleared in every case, because it
    // may point into the removed band.
    if (band == NMENUBANDID)
        NMENUBANDID = 0;
    NLASTHOVEREDID = 0;
    RLASTHOVEREDRECT = {};
    refreshed(true);
}

Band* Model::GETBAND(long band)
{
    for (Band& b : BANDQ)
        if (b.ID == band)
            return &b;
    return nullptr;
}

// The const overload shares the non-const search, and the returned pointer is made const again.
const Band* Model::GETBAND(long band) const { return const_cast<Model*>(this)->GETBAND(band); }

bool Model::GETBANDVISIBLE(long band) const
{
    Lock lock(*this);
    const Band* b = GETBAND(band);
    return b && b->BVISIBLE;
}

void Model::SETBANDVISIBLE(long band, bool on)
{
    Lock lock(*this);
    Band* b = GETBAND(band);
    if (!b)
        return;
    b->BVISIBLE = on;
    // Ids are collected first and each item is looked up again, because a control's SETVISIBLE can
    // call back into the model (showSeparators calls Model::SETVISIBLE) and move items. An item is
    // shown only when the band is on and the item itself is visible.
    std::vector<long> ids;
    for (const Item& i : b->CONTROLQ)
        ids.push_back(i.ID);
    for (long id : ids)
        if (Item* item = GETCONTROL(id); item && item->PCONTROL &&
                                         !CallOut(*this).survives([&] { item->PCONTROL->SETVISIBLE(*this, *item, on && item->BVISIBLE); }))
            return;
    refreshed(true);
}

// Only the flags change; the control objects are not told, unlike in SETENABLED.
void Model::SETBANDCONTROLSENABLED(long band, bool on)
{
    Lock lock(*this);
    Band* b = GETBAND(band);
    if (!b)
        return;
    for (Item& i : b->CONTROLQ)
        i.BENABLED = on;
    refreshed(true);
}

// The getter answers false for an unknown band. The setter takes no lock and calls REFRESH
// directly rather than refreshed.
#define PTB_BAND_FLAG(GET, SET, FIELD)                                                                               \
    bool Model::GET(long band) const                                                                                 \
    {                                                                                                                \
        const Band* b = GETBAND(band);                                                                               \
        return b && b->FIELD;                                                                                        \
    }                                                                                                                \
    void Model::SET(long band, bool on)                                                                              \
    {                                                                                                                \
        if (Band* b = GETBAND(band)) {                                                                               \
            b->FIELD = on;                                                                                           \
            REFRESH(true);                                                                                           \
        }                                                                                                            \
    }
PTB_BAND_FLAG(GETBANDSHOWTEXT, SETBANDSHOWTEXT, BSHOWTEXT)
PTB_BAND_FLAG(GETBANDSHOWICONS, SETBANDSHOWICONS, BSHOWICONS)
PTB_BAND_FLAG(GETBANDICONSABOVE, SETBANDICONSABOVE, BICONSABOVE)
#undef PTB_BAND_FLAG

void Model::SETICONWIDTH(long band, long pixels)
{
    setBandField(band, &Band::NICONWIDTH, pixels);
}

void Model::SETICONHEIGHT(long band, long pixels)
{
    setBandField(band, &Band::NICONHEIGHT, pixels);
}

long Model::GETFIXEDWIDTH(long band) const
{
    return bandField(band, &Band::NFIXEDWIDTH, -1);
}

void Model::SETFIXEDWIDTH(long band, long pixels)
{
    if (pixels < -1)
        return; // would lay items out over each other
    setBandField(band, &Band::NFIXEDWIDTH, pixels);
}

long Model::GETFIXEDHEIGHT(long band) const
{
    return bandField(band, &Band::NFIXEDHEIGHT, -1);
}

void Model::SETFIXEDHEIGHT(long band, long pixels)
{
    if (pixels < -1)
        return; // a band cannot be less than no height
    setBandField(band, &Band::NFIXEDHEIGHT, pixels);
}

// Returns the 1-based position of the first checked item, or 0 when none is checked or the band is
// not a tab band.
long Model::GETACTIVETAB(long band) const
{
    Lock lock(*this);
    const Band* b = GETBAND(band);
    if (!b || b->NTYPE != BAND_TAB)
        return 0;
    for (size_t i = 0; i < b->CONTROLQ.size(); ++i)
        if (b->CONTROLQ[i].BCHECKED)
            return long(i) + 1;
    return 0;
}

// An unusable or out-of-range position searches forward from it, then wraps to the start. Example
// with 5 tabs where 3 is disabled: 3 is unchecked, then 4 and 5 are tried, then 1 to 3. Position 0
// searches 1 to 5. Position 7 skips the forward pass and searches 1 to 5. The choice is checked
// through SETCHECKED, so the radio run around it is cleared.
void Model::SETACTIVETAB(long band, long position)
{
    Lock lock(*this);
    Band* b = GETBAND(band);
    if (!b || b->NTYPE != BAND_TAB)
        return;
    const long n = long(b->CONTROLQ.size());
    auto usable = [&](long pos) {
        const Item& i = b->CONTROLQ[size_t(pos - 1)];
        return i.BENABLED && i.BVISIBLE;
    };
    long chosen = 0;
    if (position >= 1 && position <= n && usable(position)) {
        chosen = position;
    } else {
        if (position >= 1 && position <= n)
            b->CONTROLQ[size_t(position - 1)].BCHECKED = false;
        for (long p = std::max<long>(position, 1); p <= n && !chosen; ++p)
            if (usable(p))
                chosen = p;
        for (long p = 1; p <= std::min(position, n) && !chosen; ++p)
            if (usable(p))
                chosen = p;
    }
    if (chosen)
        SETCHECKED(b->CONTROLQ[size_t(chosen - 1)].ID, true);
    else
        refreshed(false);
}

// Every item in the band is unchecked, with no radio-run handling.
void Model::UNCHECKALL(long band)
{
    Lock lock(*this);
    if (Band* b = GETBAND(band)) {
        for (Item& i : b->CONTROLQ)
            i.BCHECKED = false;
        refreshed(false);
    }
}

// Takes no lock, unlike the band visibility getter.
bool Model::ISCONTROLINBAND(long band, long id) const
{
    const Band* b = GETBAND(band);
    return b && std::any_of(b->CONTROLQ.begin(), b->CONTROLQ.end(), [&](const Item& i) { return i.ID == id; });
}

long Model::GETCONTROLBANDID(long id) const
{
    // Answers 0 for an id that is in no band.
    size_t b, i;
    return locate(id, b, i) ? BANDQ[b].ID : 0;
}

// The band is swapped with the one at index i + direction, so -1 and +1 swap with a neighbour,
// while 2 swaps with the band two places on rather than shifting the ones between. Moving past
// either end returns false and changes nothing.
bool Model::MOVEBAND(long band, int direction)
{
    Lock lock(*this);
    for (size_t i = 0; i < BANDQ.size(); ++i) {
        if (BANDQ[i].ID != band)
            continue;
        const long to = long(i) + direction;
        if (to < 0 || to >= long(BANDQ.size()))
            return false;
        std::swap(BANDQ[i], BANDQ[size_t(to)]);
        refreshed(true);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- adding items

bool Model::locate(long id, size_t& band, size_t& item) const
{
    // The first match in band order, then item order, wins. On failure the out parameters are left
    // as they were.
    for (size_t b = 0; b < BANDQ.size(); ++b)
        for (size_t i = 0; i < BANDQ[b].CONTROLQ.size(); ++i)
            if (BANDQ[b].CONTROLQ[i].ID == id) {
                band = b;
                item = i;
                return true;
            }
    return false;
}

Item* Model::GETCONTROL(long id)
{
    size_t b, i;
    return locate(id, b, i) ? &BANDQ[b].CONTROLQ[i] : nullptr;
}

const Item* Model::GETCONTROL(long id) const { return const_cast<Model*>(this)->GETCONTROL(id); }

bool Model::insertItem(long band, Item item, long after)
{
    Lock lock(*this);
    Band* b = GETBAND(band);
    if (!b)
        return false;
    // after == 0 inserts at the front and -1 appends. Any other value inserts after the item with
    // that id, or appends when no such item is in this band.
    auto pos = b->CONTROLQ.end();
    if (after == 0)
        pos = b->CONTROLQ.begin();
    else if (after > 0 || after < -1) {
        auto it = std::find_if(b->CONTROLQ.begin(), b->CONTROLQ.end(), [&](const Item& i) { return i.ID == after; });
        if (it != b->CONTROLQ.end())
            pos = it + 1;
    }
    const long id = item.ID;
    b->CONTROLQ.insert(pos, std::move(item));
    // The item is found again because insertion may reallocate the band's vector. INIT then runs
    // on the stored item, not on the moved-from copy.
    if (Item* stored = GETCONTROL(id); stored && stored->PCONTROL)
        return CallOut(*this).survives([&] { stored->PCONTROL->INIT(*this, *stored); });
    return true;
}

// A separator before takes id - 1 and goes after `after`, and the item then goes after that
// separator. A separator after takes id + 1 and goes after the item. Example for id 50: 49, 50,
// 51. Only the hidden flag is passed to the separators, and the hot key is registered between the
// two.
bool Model::insertSeparated(long band, Item item, unsigned long flags, long after, const QString& hotKey)
{
    const long id = item.ID;
    const unsigned long hidden = flags & PTB_HIDDEN;
    const bool before = TESTFLAG(flags, PTB_SEPBEFORE);
    const CallOut life(*this);
    if (before)
        ADDSEPARATOR(band, id - 1, hidden, after);
    if (!life.alive())
        return false;
    insertItem(band, std::move(item), before ? id - 1 : after);
    if (!life.alive() || !ADDHOTKEY(hotKey, id))
        return false;
    if (TESTFLAG(flags, PTB_SEPAFTER))
        ADDSEPARATOR(band, id + 1, hidden, id);
    return life.alive();
}

Item makeItem(long id, int kind, const QString& caption, const QString& icon, unsigned long flags)
{
    Item item;
    // The caption is cut to 255 characters and the icon name is trimmed. PTB_DISABLED and
    // PTB_HIDDEN become the starting flags.
    item.ID = id;
    item.NTYPE = kind;
    item.SZCAPTION = caption.left(255);
    item.SZICON = icon.trimmed();
    item.BENABLED = !TESTFLAG(flags, PTB_DISABLED);
    item.BVISIBLE = !TESTFLAG(flags, PTB_HIDDEN);
    return item;
}

void Model::ADDBUTTON(long band, long id, const QString& caption, const QString& icon, unsigned long flags, long after)
{
    Band* b = GETBAND(band);
    if (!b)
        return;
    // In tab bands, every button behaves as a checked radio button and its caption gains a space
    // on each side. The hot key is still read from the original caption.
    const bool tab = b->NTYPE == BAND_TAB;
    Item item = makeItem(id, KIND_BUTTON, tab ? u' ' + caption + u' ' : caption, icon, flags);
    auto obj = std::make_unique<ButtonClass>();
    obj->ISCHECKBOX = TESTFLAG(flags, PTB_TOGGLE) || TESTFLAG(flags, PTB_RADIO) || tab;
    obj->ISRADIO = TESTFLAG(flags, PTB_RADIO) || tab;
    item.BCHECKED = TESTFLAG(flags, PTB_CHECKED);
    setSeparatorIds(*obj, id, flags);
    item.PCONTROL = std::move(obj);
    if (insertSeparated(band, std::move(item), flags, after, caption))
        refreshed(true);
}

void Model::ADDPROCESSBUTTON(long band, long id, const QString& caption, const QString& icon, unsigned long flags,
                             long after)
{
    Band* b = GETBAND(band);
    if (!b)
        return;
    const bool tab = b->NTYPE == BAND_TAB;
    // Process buttons get no separators. Tab captions are padded with three spaces on each side.
    Item item = makeItem(id, KIND_PROCESS, tab ? QStringLiteral("   ") + caption + QStringLiteral("   ") : caption,
                         icon, flags);
    auto obj = std::make_unique<ProcessButtonClass>();
    obj->ISCHECKBOX = TESTFLAG(flags, PTB_TOGGLE) || TESTFLAG(flags, PTB_RADIO) || tab;
    obj->ISRADIO = TESTFLAG(flags, PTB_RADIO) || tab;
    item.BCHECKED = TESTFLAG(flags, PTB_CHECKED);
    item.PCONTROL = std::move(obj);
    const CallOut life(*this);
    insertItem(band, std::move(item), after);
    if (life.alive() && ADDHOTKEY(caption, id))
        refreshed(true);
}

void Model::ADDDROPBUTTON(long band, long id, const QString& caption, const QString& icon, unsigned long flags,
                          long after)
{
    if (!GETBAND(band))
        return;
    Item item = makeItem(id, KIND_DROPBUTTON, caption, icon, flags);
    auto obj = std::make_unique<DropButtonClass>();
    obj->BSPLIT = TESTFLAG(flags, PTB_SPLIT);
    setSeparatorIds(*obj, id, flags);
    item.PCONTROL = std::move(obj);
    if (insertSeparated(band, std::move(item), flags, after, caption))
        refreshed(true);
}

void Model::ADDTEXT(long band, long id, const QString& text, unsigned long flags, long after, const QString& face,
                    long size, long style, COLORREF colour, const QString& icon)
{
    if (!GETBAND(band))
        return;
    Item item = makeItem(id, KIND_TEXT, text, icon, flags);
    auto obj = std::make_unique<TextClass>();
    // The face is trimmed and cut to 99 characters, falling back to Tahoma. A size of 0 or less
    // gives 8. Text items register no hot key.
    obj->SZFONTNAME = face.trimmed().isEmpty() ? QStringLiteral("Tahoma") : face.trimmed().left(99);
    obj->NFONTSIZE = size > 0 ? size : 8;
    obj->NFONTSTYLE = style;
    obj->CFONTCOLOR = colour;
    item.PCONTROL = std::move(obj);
    if (insertItem(band, std::move(item), after))
        refreshed(true);
}

void Model::ADDSEPARATOR(long band, long id, unsigned long flags, long after)
{
    if (!GETBAND(band))
        return;
    // Of the flags, only the hidden bit is kept.
    Item item = makeItem(id, KIND_SEPARATOR, {}, {}, flags & PTB_HIDDEN);
    item.PCONTROL = std::make_unique<SeparatorClass>();
    if (insertItem(band, std::move(item), after))
        refreshed(true);
}

void Model::ADDSPACER(long band, long id, long width, long after)
{
    // Widths below -1 are refused, like SETWIDTH.
    if (!GETBAND(band) || width < -1)
        return;
    Item item = makeItem(id, KIND_SPACER, {}, {}, 0);
    item.NFIXEDWIDTH = width;
    item.PCONTROL = std::make_unique<SpacerClass>();
    if (insertItem(band, std::move(item), after))
        refreshed(true);
}

void Model::ADDDROPITEM(long id, const QString& text, long itemId)
{
    // Ids that are unknown or are not drop buttons are ignored without any sign.
    if (Item* item = GETCONTROL(id))
        if (DropButtonClass* d = item->dropButton())
            d->ADDITEM(text, itemId, {});
}

// ---------------------------------------------------------------- items

bool Model::deleteOne(long id)
{
    Lock lock(*this);
    size_t b, i;
    if (!locate(id, b, i))
        return true;
    Item item = std::move(BANDQ[b].CONTROLQ[i]);
    BANDQ[b].CONTROLQ.erase(BANDQ[b].CONTROLQ.begin() + long(i));
    if (item.PCONTROL && !CallOut(*this).survives([&] { item.PCONTROL->KILL(*this, item); }))
        return false;
    if (!DELETEHOTKEY(id))
        return false;
    if (NLASTHOVEREDID == id) {
        NLASTHOVEREDID = 0;
        RLASTHOVEREDRECT = {};
    }
    return true;
}

void Model::DELETECONTROL(long id)
{
    Lock lock(*this);
    const Item* item = GETCONTROL(id);
    if (!item)
        return;
    // The separator ids are read before deleting, since the control is gone afterwards. The item
    // goes first, then the separator before it, then the one after.
    long before = 0, after = 0;
    if (item->PCONTROL && !CallOut(*this).survives([&] {
            before = item->PCONTROL->separatorBefore();
            after = item->PCONTROL->separatorAfter();
        }))
        return;
    if (!deleteOne(id) || (before && !deleteOne(before)) || (after && !deleteOne(after)))
        return;
    refreshed(true);
}

QString Model::GETTEXT(long id) const
{
    Lock lock(*this);
    const Item* item = GETCONTROL(id);
    // An unknown id answers the string "0", and a model ended by readText answers an empty string.
    // A control that reads its own text overrides the caption.
    if (!item)
        return QStringLiteral("0");
    QString text;
    bool own = false;
    if (item->PCONTROL && !CallOut(*this).survives([&] { own = item->PCONTROL->readText(text); }))
        return {};
    return own ? text : item->SZCAPTION;
}

void Model::SETTEXT(long id, const QString& text)
{
    Lock lock(*this);
    if (Item* item = GETCONTROL(id)) {
        // The caption is cut to 255 characters.
        item->SZCAPTION = text.left(255);
        refreshed(true);
    }
}

QString Model::iconName(long id, QString Item::*name) const
{
    const Item* item = GETCONTROL(id);
    // Like GETTEXT, an unknown id answers "0".
    return item ? item->*name : QStringLiteral("0");
}

// The images made from the old name go; the disabled image is made from either name.
void Model::renameIcon(long id, QString Item::*name, const QString& icon)
{
    if (Item* item = GETCONTROL(id)) {
        item->*name = icon.trimmed();
        // Renaming the disabled icon keeps the normal image and clears only the disabled one.
        if (name == &Item::SZICON)
            item->HICON = {};
        item->HDISABLEDICON = {};
        item->iconFailed = false;
        refreshed(true);
    }
}

QString Model::GETICON(long id) const { return iconName(id, &Item::SZICON); }
void Model::SETICON(long id, const QString& icon) { renameIcon(id, &Item::SZICON, icon); }
QString Model::GETDISABLEDICON(long id) const { return iconName(id, &Item::SZDISABLEDICON); }
void Model::SETDISABLEDICON(long id, const QString& icon) { renameIcon(id, &Item::SZDISABLEDICON, icon); }

void Model::SETTOOLTIP(long id, const QString& text)
{
    // Items without a control object keep no tooltip, and the call does nothing for them.
    if (Item* item = GETCONTROL(id); item && item->PCONTROL)
        CallOut(*this).survives([&] { item->PCONTROL->SETTOOLTIP(*this, *item, text); });
}

QString Model::GETTOOLTIP(long id) const
{
    const Item* item = GETCONTROL(id);
    // Returns an empty string when the item or its control is missing, or when the call ends the
    // model.
    return item && item->PCONTROL ? CallOut(*this).answerOr(QString(), [&] { return item->PCONTROL->GETTOOLTIP(); })
                                  : QString();
}

// Answers false for an unknown id.
bool Model::itemFlag(long id, bool Item::*flag) const
{
    Lock lock(*this);
    const Item* item = GETCONTROL(id);
    return item && item->*flag;
}

bool Model::GETENABLED(long id) const { return itemFlag(id, &Item::BENABLED); }

namespace {
// Returns the 1-based position of the item in the band, or 0.
long positionOf(const Band& b, long id)
{
    for (size_t i = 0; i < b.CONTROLQ.size(); ++i)
        if (b.CONTROLQ[i].ID == id)
            return long(i) + 1;
    return 0;
}
} // namespace

// When a checked tab is disabled or hidden, SETACTIVETAB on its own position unchecks it and moves
// the check to the next usable tab. Returns whether the model is still alive.
bool Model::passTabCheckOn(long id)
{
    const CallOut life(*this);
    size_t b, i;
    if (locate(id, b, i) && BANDQ[b].NTYPE == BAND_TAB && BANDQ[b].CONTROLQ[i].BCHECKED)
        SETACTIVETAB(BANDQ[b].ID, positionOf(BANDQ[b], id));
    return life.alive();
}

void Model::SETENABLED(long id, bool on)
{
    Lock lock(*this);
    Item* item = GETCONTROL(id);
    if (!item)
        return;
    item->BENABLED = on;
    // A disabled item drops its hover and push, so it neither draws hot nor runs on a later
    // release.
    if (!on) {
        item->BHOVERED = false;
        item->BPUSHED = false;
    }
    if (item->PCONTROL && !CallOut(*this).survives([&] { item->PCONTROL->SETENABLED(*this, *item, on); }))
        return;
    // Enabling changes no layout, so the refresh does not recalculate.
    if (!on && !passTabCheckOn(id))
        return;
    refreshed(false);
}

bool Model::GETVISIBLE(long id) const { return itemFlag(id, &Item::BVISIBLE); }

void Model::SETVISIBLE(long id, bool on)
{
    Lock lock(*this);
    Item* item = GETCONTROL(id);
    // A separator that is already in the requested state returns at once, before its control is
    // called.
    if (!item || (item->BVISIBLE == on && item->NTYPE == KIND_SEPARATOR))
        return;
    item->BVISIBLE = on;
    if (item->PCONTROL && !CallOut(*this).survives([&] { item->PCONTROL->SETVISIBLE(*this, *item, on); }))
        return;
    if (!on && !passTabCheckOn(id))
        return;
    // Showing and hiding change the layout, so this refresh recalculates.
    refreshed(true);
}

bool Model::GETCHECKED(long id) const { return itemFlag(id, &Item::BCHECKED); }

void Model::clearRadioRun(long id)
{
    size_t b, i;
    if (!locate(id, b, i))
        return;
    std::vector<Item>& items = BANDQ[b].CONTROLQ;
    // Items without a button object are passed over; the run ends at the first button that is
    // not a radio button.
    for (long j = long(i) - 1; j >= 0; --j) {
        ButtonClass* btn = items[size_t(j)].button();
        if (!btn)
            continue;
        if (!btn->ISRADIO)
            break;
        items[size_t(j)].BCHECKED = false;
    }
    for (size_t j = i + 1; j < items.size(); ++j) {
        ButtonClass* btn = items[j].button();
        if (!btn)
            continue;
        if (!btn->ISRADIO)
            break;
        items[j].BCHECKED = false;
    }
}

void Model::SETCHECKED(long id, bool on)
{
    Lock lock(*this);
    Item* item = GETCONTROL(id);
    if (!item)
        return;
    // Whatever the item's own kind, the radio run around it is cleared first.
    clearRadioRun(id);
    GETCONTROL(id)->BCHECKED = on;
    refreshed(false);
}

bool Model::GETRADIO(long id) const
{
    const Item* item = GETCONTROL(id);
    return item && item->button() && item->button()->ISRADIO;
}

void Model::SETRADIO(long id, bool on)
{
    if (Item* item = GETCONTROL(id); item && item->button()) {
        item->button()->ISRADIO = on;
        // A radio button is always a checkbox. Turning radio off leaves the checkbox flag set.
        if (on)
            item->button()->ISCHECKBOX = true;
    }
}

bool Model::GETCHECKBOX(long id) const
{
    const Item* item = GETCONTROL(id);
    return item && item->button() && item->button()->ISCHECKBOX;
}

void Model::SETCHECKBOX(long id, bool on)
{
    if (Item* item = GETCONTROL(id); item && item->button())
        item->button()->ISCHECKBOX = on;
}

void Model::SETWIDTH(long id, long pixels)
{
    // -1 is accepted, and 0 removes the item's fixed width.
    if (pixels < -1)
        return;
    if (Item* item = GETCONTROL(id)) {
        item->NFIXEDWIDTH = pixels;
        refreshed(true);
    }
}

// Answers -1 for an unknown id or a position past the list, and 0 for items that are not drop
// buttons. A position of 0 or less counts as 1. Example with two entries: position 0 gives
// answerFor(1), and position 3 gives -1.
long Model::GETITEMID(long id, long position) const
{
    const Item* item = GETCONTROL(id);
    if (!item)
        return -1;
    if (const DropButtonClass* d = item->dropButton()) {
        const long pos = position > 0 ? position : 1;
        if (pos > long(d->ITEMQ.size()))
            return -1;
        return d->answerFor(pos);
    }
    return 0;
}

QString Model::GETITEMTEXT(long id, long position) const
{
    const Item* item = GETCONTROL(id);
    if (const DropButtonClass* d = item ? item->dropButton() : nullptr)
        if (position >= 1 && position <= long(d->ITEMQ.size()))
            return d->ITEMQ[size_t(position - 1)].SZTXT;
    return {};
}

void Model::DELETEITEM(long id, long key)
{
    Item* item = GETCONTROL(id);
    if (DropButtonClass* d = item ? item->dropButton() : nullptr) {
        // Only the first entry with that item id is removed.
        auto it = std::find_if(d->ITEMQ.begin(), d->ITEMQ.end(), [&](const DropEntry& e) { return e.ITEMID == key; });
        if (it != d->ITEMQ.end())
            d->ITEMQ.erase(it);
    }
}

void Model::DELETEITEMS(long id)
{
    Item* item = GETCONTROL(id);
    if (DropButtonClass* d = item ? item->dropButton() : nullptr)
        d->ITEMQ.clear();
}

// ---------------------------------------------------------------- hot keys and texts

bool Model::ADDHOTKEY(const QString& caption, long id)
{
    // A caption with no hot key returns true and leaves any key the item already has. Otherwise
    // the old key is removed first, so each id holds at most one entry.
    const long code = altKeyCode(caption);
    if (!code)
        return true;
    if (!DELETEHOTKEY(id))
        return false;
    m_hotKeys.push_back({id, code});
    return CallOut(*this).survives([&] { hotKeyAdded(id, hotKeyChar(caption).toUpper()); });
}

bool Model::DELETEHOTKEY(long id)
{
    const auto it = std::remove_if(m_hotKeys.begin(), m_hotKeys.end(), [&](const HotKey& h) { return h.CONTROLID == id; });
    // The program is told only when an entry was removed.
    if (it == m_hotKeys.end())
        return true;
    m_hotKeys.erase(it, m_hotKeys.end());
    return CallOut(*this).survives([&] { hotKeyRemoved(id); });
}

bool Model::TAKEHOTKEY(long keyCode)
{
    // Several items may share a key: the first that can run does (a hidden or disabled one
    // does not hold the key from the others).
    for (const HotKey& h : m_hotKeys) {
        if (h.NKEYCODE != keyCode)
            continue;
        size_t b, i;
        if (!locate(h.CONTROLID, b, i))
            continue;
        const Item& item = BANDQ[b].CONTROLQ[i];
        // A key held by a hidden, disabled or user-hidden item is passed to the next item with the
        // same code. True is returned once an item has run, even if running ended the model.
        if (!item.BENABLED || !item.BVISIBLE || BANDQ[b].BUSERHIDDEN)
            continue;
        EXECUTECONTROL(h.CONTROLID);
        return true;
    }
    return false;
}

void Model::PUSHSTRING(long key, const QString& text, long event)
{
    Lock lock(*this);
    // Text is cut to 1023 characters, and duplicate keys are kept. POPSTRING then returns the
    // oldest entry for a key first.
    m_strings.push_back({key, text.left(1023), event});
}

QString Model::POPSTRING(long key)
{
    Lock lock(*this);
    auto it = std::find_if(m_strings.begin(), m_strings.end(), [&](const StringRecord& s) { return s.ID == key; });
    if (it == m_strings.end())
        return {};
    QString text = it->TXT;
    m_strings.erase(it);
    return text;
}

bool Model::ISCLOSING() const
{
    Lock lock(*this);
    return BISCLOSING;
}

// ---------------------------------------------------------------- input

void Model::SETCONTROLSTATE(const Band& band, Item& item) const
{
    // The menu-mode branch of controlState applies only to the menu band while tracking.
    item.NSTATE = controlState(band.NTYPE == BAND_MENU && NTRACKINGMODE, item.BMENUACTIVE, item.BPUSHED, item.BHOVERED,
                               item.BCHECKED, BLEFTFLAG);
}

// Every other active menu entry is cleared, together with its hover. Passing 0 clears all of them
// unless an item has id 0.
void Model::CLEARMENUACTIVE(long keep)
{
    for (Band& b : BANDQ)
        for (Item& i : b.CONTROLQ)
            if (i.BMENUACTIVE && i.ID != keep) {
                i.BMENUACTIVE = false;
                i.BHOVERED = false;
            }
}

void Model::leaveMenuMode()
{
    BHOTKEYACTIVE = false;
    NTRACKINGMODE = false;
    // The open-menu id is kept while a popup is still up.
    if (!HASOPENMENU)
        OPENMENUID = 0;
    CLEARMENUACTIVE(0);
}

// Only split drop buttons are checked. A button is dropped while it is pushed and the cursor is
// over its arrow part, and a refresh is asked for only when that changes.
bool Model::trackDropArrow(long x, long y)
{
    // A pressed split button knows whether the cursor is over its arrow part.
    for (Band& b : BANDQ)
        for (Item& i : b.CONTROLQ)
            if (DropButtonClass* d = i.dropButton(); d && d->BSPLIT) {
                const bool over = i.BPUSHED && DropButtonClass::arrowArea(i.RAREA).contains(x, y);
                if (over != d->BDROPPED) {
                    d->BDROPPED = over;
                    if (!refreshed(false))
                        return false;
                }
            }
    return true;
}

bool Model::TAKEMOUSEMOVEEVENT(long x, long y)
{
    if (!trackDropArrow(x, y))
        return false;
    // Staying inside the last hovered rectangle needs no work, unless menu tracking is on, the
    // hover is not the open menu, and the cursor has really moved from a recorded keyboard
    // position (both coordinates at least 0).
    if (RLASTHOVEREDRECT.contains(x, y)) {
        const bool keyboardSwitch = NTRACKINGMODE && NLASTHOVEREDID != OPENMENUID &&
                                    (x != PMOUSEKEYX || y != PMOUSEKEYY) && PMOUSEKEYX >= 0 && PMOUSEKEYY >= 0;
        if (!keyboardSwitch)
            return true;
    }
    PMOUSEKEYX = PMOUSEKEYY = -1;
    BHOTKEYACTIVE = false;
    // The old hover is cleared here only outside tracking; in tracking, CLEARMENUACTIVE below does
    // it.
    if (!NTRACKINGMODE && NLASTHOVEREDID)
        if (Item* old = GETCONTROL(NLASTHOVEREDID)) {
            old->BHOVERED = false;
            old->BMENUACTIVE = false;
        }
    // The first visible, enabled item under the cursor in a shown band wins.
    for (Band& b : BANDQ) {
        if (!b.shown() || !b.RAREA.contains(x, y))
            continue;
        for (Item& i : b.CONTROLQ) {
            if (!i.BVISIBLE || !i.BENABLED || !i.RAREA.contains(x, y))
                continue;
            NLASTHOVEREDID = i.ID;
            RLASTHOVEREDRECT = i.RAREA;
            i.BHOVERED = true;
            // While tracking, moving onto another menu title cancels the current popup and leaves
            // REOPENMENUID for TAKETIMEREVENT to open. Negative ids are excluded.
            if (NTRACKINGMODE && i.ID != OPENMENUID && b.NTYPE == BAND_MENU && i.ID >= 0) {
                const long id = i.ID;
                i.BMENUACTIVE = true;
                REOPENMENUID = id;
                if (!CallOut(*this).survives([&] { cancelMode(); }) || !refreshed(false))
                    return false;
                CLEARMENUACTIVE(id);
                return true;
            }
            return refreshed(false);
        }
    }
    // Nothing under the cursor: the hover record is cleared, and a refresh follows only if
    // something was hovered.
    if (NLASTHOVEREDID) {
        NLASTHOVEREDID = 0;
        RLASTHOVEREDRECT = {};
        return refreshed(false);
    }
    return true;
}

void Model::TAKETIMEREVENT(bool cursorOnToolbar, long cursorX, long cursorY)
{
    // Outside tracking, once the cursor has left the toolbar every hover, push and button flag is
    // cleared.
    if (!NTRACKINGMODE) {
        if (cursorOnToolbar)
            return;
        NLASTHOVEREDID = 0;
        RLASTHOVEREDRECT = {};
        for (Band& b : BANDQ)
            for (Item& i : b.CONTROLQ)
                i.BHOVERED = i.BPUSHED = false;
        BLEFTFLAG = BRIGHTFLAG = false;
        refreshed(false);
        return;
    }
    // While tracking, a pending reopen wins. Otherwise menu mode ends when no popup is open, the
    // cursor is off the menu bar and the keyboard did not start the mode.
    if (MENUISCLOSING)
        return;
    if (REOPENMENUID && GETCONTROL(REOPENMENUID)) {
        const long id = REOPENMENUID;
        REOPENMENUID = 0;
        if (CallOut(*this).survives([&] { OPENMENU(id); }))
            refreshed(false);
    } else if (!HASOPENMENU && !RMENUBAR.contains(cursorX, cursorY) && !BHOTKEYACTIVE) {
        leaveMenuMode();
        NLASTHOVEREDID = 0;
        RLASTHOVEREDRECT = {};
        refreshed(false);
    }
}

void Model::TAKEMOUSEBUTTONEVENT(int button, long x, long y)
{
    // Opening a popup or running an item calls the program, which may delete the toolbar.
    BHOTKEYACTIVE = false;
    bool changed = false;
    // press is taken from the stored button flag, so true means the button is now down and false
    // means this event is a release.
    const bool press = button == 1 ? BLEFTFLAG : BRIGHTFLAG;
    for (size_t bi = 0; bi < BANDQ.size(); ++bi) {
        Band& b = BANDQ[bi];
        if (!b.shown())
            continue;
        for (size_t ii = 0; ii < b.CONTROLQ.size(); ++ii) {
            Item& i = b.CONTROLQ[ii];
            if (!i.BVISIBLE)
                continue;
            if (i.BENABLED && i.RAREA.contains(x, y)) {
                // On the menu band only titles with id 1 or more open popups on a left press. Any
                // other click there just marks a change.
                if (b.NTYPE == BAND_MENU && i.ID >= 1) {
                    if (button == 1 && press && !MENUISCLOSING) {
                        const long id = i.ID;
                        if (HASOPENMENU && OPENMENUID == id) {
                            // A click on the open title closes its popup and does not reopen it.
                            if (!CallOut(*this).survives([&] { cancelMode(); }))
                                return;
                            leaveMenuMode();
                        } else {
                            CLEARMENUACTIVE(id);
                            if (!CallOut(*this).survives([&] { OPENMENU(id); }))
                                return;
                        }
                        refreshed(false);
                        return;
                    }
                    changed = true;
                    continue;
                }
                // A left press pushes the item only if it is already hovered, then updates the
                // split-arrow state.
                if (button == 1 && press) {
                    if (i.BHOVERED) {
                        i.BPUSHED = true;
                        changed = true;
                        if (!trackDropArrow(x, y))
                            return;
                    }
                    continue;
                }
                if (press)
                    continue; // a right press offers the band menu instead
                if (i.BHOVERED && !i.BPUSHED)
                    continue;
                // A release: the item runs only when it was pushed and the release is over it.
                const bool run = i.BPUSHED && i.BENABLED && button == 1;
                i.BPUSHED = false;
                i.BHOVERED = true;
                if (!run) {
                    changed = true;
                    continue;
                }
                if (ButtonClass* btn = i.button(); btn && btn->ISCHECKBOX)
                    i.BCHECKED = btn->ISRADIO ? true : !i.BCHECKED;
                const long id = i.ID;
                if (b.NTYPE == BAND_MENU && id < 0 && id >= -3) {
                    if (!CallOut(*this).survives([&] { mdiCommand(int(-id)); }))
                        return;
                } else if (b.NTYPE != BAND_MENU && !runItem(id, 1, false)) {
                    return;
                }
                refreshed(false);
                return;
            }
            // Items not under the cursor lose any push, so a release elsewhere cancels the click.
            if (i.BPUSHED) {
                i.BPUSHED = false;
                changed = true;
            }
        }
    }
    if (changed) {
        refreshed(false);
    } else if (NTRACKINGMODE && press) {
        leaveMenuMode();
        refreshed(false);
    }
}

// Returns false only when the model did not survive. A plain drop button always drops its menu,
// and a split one only while its arrow is marked dropped; a call from code forces that mark.
bool Model::runItem(long id, int button, bool fromCode)
{
    Item* item = GETCONTROL(id);
    if (!item)
        return true;
    if (ButtonClass* btn = item->button(); btn && btn->ISRADIO) {
        clearRadioRun(id);
        item = GETCONTROL(id);
        item->BCHECKED = true;
    }
    long value = 0;
    if (DropButtonClass* d = item->dropButton(); d && (!d->BSPLIT || d->BDROPPED)) {
        if (fromCode)
            d->BDROPPED = true;
        if (!refreshed(false))
            return false;
        DropAnswer answer;
        if (!CallOut(*this).survives([&] { answer = DROPDOWNMENU(id); }))
            return false;
        if (Item* again = GETCONTROL(id); again && again->dropButton())
            again->dropButton()->BDROPPED = false;
        // A cancelled menu raises no event. A chosen entry passes its value, and any other answer
        // passes 0.
        if (answer.kind == DropAnswer::Cancelled)
            return refreshed(false);
        value = answer.kind == DropAnswer::Chosen ? answer.value : 0;
    }
    if (!refreshed(false))
        return false;
    // The band id is looked up after the callouts, since the item may have moved.
    const long band = GETCONTROLBANDID(id);
    if (!CallOut(*this).survives([&] { TAKEEVENT(1, band, id, value, button); }))
        return false;
    return refreshed(false);
}

bool Model::EXECUTECONTROL(long id)
{
    Item* item = GETCONTROL(id);
    if (!item)
        return true;
    // Code-driven runs toggle checkboxes as a click would, and clear hover and push first. Button
    // 0 marks the event as not coming from the mouse.
    if (ButtonClass* btn = item->button(); btn && btn->ISCHECKBOX)
        item->BCHECKED = btn->ISRADIO ? true : !item->BCHECKED;
    item->BPUSHED = false;
    item->BHOVERED = false;
    return runItem(id, 0, true);
}

// The list holds visible items of the menu band with id 0 or more, and wraps at both ends. Ids
// [10, 20, 30]: from 30 forwards gives 10. An unknown fromId counts as position 0, so forwards
// gives 20 and backwards gives 30.
long Model::GETNEXTORPREVIOUSCONTROL(long fromId, bool backwards) const
{
    const Band* b = GETBAND(NMENUBANDID);
    if (!b)
        return 0;
    std::vector<long> ids;
    for (const Item& i : b->CONTROLQ)
        if (i.ID >= 0 && i.BVISIBLE)
            ids.push_back(i.ID);
    if (ids.empty())
        return 0;
    auto it = std::find(ids.begin(), ids.end(), fromId);
    long pos = it == ids.end() ? 0 : long(it - ids.begin());
    const long n = long(ids.size());
    pos = backwards ? (pos - 1 + n) % n : (pos + 1) % n;
    return ids[size_t(pos)];
}

// The first menu entry with that letter decides. If it is hidden or disabled, the search still
// stops there. A usable entry only enters tracking and leaves REOPENMENUID for the timer to open;
// true is always returned.
bool Model::TAKEMENUCHAR(QChar character)
{
    const Band* b = GETBAND(NMENUBANDID);
    if (!b)
        return true;
    const QString wanted = QString(character.toLower());
    for (const Item& i : b->CONTROLQ) {
        const MenuClass* m = i.menu();
        if (!m || m->SZHOTKEY != wanted)
            continue;
        if (i.BVISIBLE && i.BENABLED) {
            BSELECTFIRST = true;
            NTRACKINGMODE = true;
            REOPENMENUID = i.ID;
            RMENUBAR = b->RAREA;
        }
        break;
    }
    return true;
}

void Model::TAKEEVENT(long event, long band, long id, long value, int button)
{
    // Only event 1 is passed on, and only when m_global is set.
    if (event == 1 && m_global)
        CallOut(*this).survives([&] { m_global->TRYEXECUTEMIMIC(id); });
}

void Model::OPENMENU(long id)
{
    // Without a widget there is no popup: the entry shows open, as one without a popup does.
    Item* item = GETCONTROL(id);
    const Band* b = GETBAND(NMENUBANDID);
    if (!item || !b)
        return;
    // Enters tracking with the menu band's area as the bar that keeps menu mode alive.
    NTRACKINGMODE = true;
    RMENUBAR = b->RAREA;
    item->BMENUACTIVE = true;
    HASOPENMENU = true;
    OPENMENUID = id;
}

DropAnswer Model::DROPDOWNMENU(long) { return {}; }

void Model::CUSTOMIZEMENU() {}

// With n listed bands, choice k from 1 to n toggles the k-th band's user-hidden flag, and n + 1
// opens the dialog. Any other choice only recalculates. Example with n = 2: 1 and 2 toggle, 3
// opens the dialog, and 0 or 4 just refresh.
void Model::takeCustomizeChoice(long choice)
{
    const std::vector<long> bands = customizableBands(BANDQ);
    if (choice == long(bands.size()) + 1) {
        if (!CallOut(*this).survives([&] { CUSTOMIZEDIALOG(); }))
            return;
    } else if (choice >= 1 && choice <= long(bands.size()) && !toggleUserHidden(bands[size_t(choice - 1)])) {
        return;
    }
    refreshed(true);
}

bool Model::toggleUserHidden(long band)
{
    Lock lock(*this);
    if (Band* b = GETBAND(band)) {
        // The user's choice is kept apart from the program's own visibility.
        b->BUSERHIDDEN = !b->BUSERHIDDEN;
        // The hover record is cleared if it lies in this band.
        if (NLASTHOVEREDID && GETCONTROLBANDID(NLASTHOVEREDID) == band) {
            NLASTHOVEREDID = 0;
            RLASTHOVEREDRECT = {};
        }
        const long id = b->ID;
        const bool shown = !b->BUSERHIDDEN && b->BVISIBLE;
        std::vector<long> ids;
        for (const Item& i : b->CONTROLQ)
            ids.push_back(i.ID);
        // Only combo and container items are told of the change. They are shown only when the band
        // is shown to the user, visible to the program, and the item itself is visible.
        for (long itemId : ids)
            if (Item* item = GETCONTROL(itemId); item && item->PCONTROL &&
                                                 (item->NTYPE == KIND_DROPCOMBO || item->NTYPE == KIND_CWCONTAINER) &&
                                                 !CallOut(*this).survives([&] { item->PCONTROL->SETVISIBLE(*this, *item, shown && item->BVISIBLE); }))
                return false;
        (void)id;
        return refreshed(true);
    }
    return true;
}

} // namespace ptb
