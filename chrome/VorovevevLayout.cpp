// Rows of bands, items left to right inside each band.
#include "chrome/VorovevevModel.h"
#include "runtime/CallOut.h"

#include <algorithm>

namespace ptb {

namespace {

bool isMdiButton(const Band& band, const Item& item)
{
    // On a menu band the ids -1 to -3 are the MDI window buttons; they get a fixed width and sit 2
    // pixels shorter.
    return band.NTYPE == BAND_MENU && item.ID <= -1 && item.ID >= -3;
}

long measureWidth(const Model& tb, const Band& band, const Item& item, const Measurer& m)
{
    if (isMdiButton(band, item))
        return 9;
    // An item without an object measures 50; a width of -1 asks for the item to stretch.
    return item.PCONTROL ? item.PCONTROL->MEASUREWIDTH(tb, band, item, m) : 50;
}

// Places the band's items from x on, advancing x; false once the toolbar went.
bool calculateControls(Model& tb, const Rect& client, Band& band, long y, long& x, const Measurer& m)
{
    const long p = tb.BTNPADDING;
    const Rect& B = band.RAREA;
    std::vector<Item>& items = band.CONTROLQ;
    for (size_t k = 0; k < items.size(); ++k) {
        Item& item = items[k];
        if (!item.BVISIBLE)
            continue;
        const long w = measureWidth(tb, band, item, m);
        Rect area;
        // Example: client 0..800, padding 3, x 100, followed by a 50-wide item and another
        // stretching one: sum is 57 + 7 = 64 and n is 2, so g = (800 - 64 - 100 - 3) / 2 = 316.
        if (w == -1) {
            long sum = 0, n = 1;
            for (size_t j = k + 1; j < items.size(); ++j) {
                const Item& next = items[j];
                if (!next.BVISIBLE)
                    continue;
                long nw = measureWidth(tb, band, next, m);
                if (nw == -1) {
                    ++n;
                    nw = 0;
                }
                sum += nw + 2 * p + 1;
            }
            // Truncated; never below 0 when the items after it do not fit.
            long g = std::max<long>(0, (client.right - client.left - sum - x - p) / n);
            // Style 2 with a customise band takes 8 more pixels off the stretch.
            if (tb.STYLE == 2 && band.BCUSTOMIZE)
                g = std::max<long>(0, g - 8);
            // std::max keeps the right edge from falling left of x when g is below 2.
            area = {x, y + 2, band.BFULL ? x + g : std::max(x, x + g - 2), B.bottom - 2};
        } else {
            area = {x, y + 2, x + w + 2 * p, isMdiButton(band, item) ? B.bottom - 4 : B.bottom - 2};
        }
        item.RAREA = area;
        // An item object places its widget, whose own handlers hear it, or tells the toolbar.
        if (item.PCONTROL && !CallOut(tb).survives([&] { item.PCONTROL->REPOSITION(tb, band, item, area); }))
            return false;
        // x moves on by the area's width plus a one-pixel gap; returning false above makes
        // CALCULATE answer -1.
        x += area.width() + 1;
    }
    return true;
}

} // namespace

long CALCULATEBANDHEIGHT(const Model& tb, const Band& band, long minimum, const Measurer& m)
{
    // A fixed height wins even over a user-hidden band, which otherwise keeps the minimum.
    if (band.NFIXEDHEIGHT != 0)
        return band.NFIXEDHEIGHT;
    long h = minimum;
    if (band.BUSERHIDDEN)
        return h;
    for (const Item& item : band.CONTROLQ)
        if (item.BVISIBLE && item.PCONTROL)
            h = std::max(h, item.PCONTROL->MEASUREHEIGHT(tb, band, item, m));
    return h;
}

long CALCULATEROWHEIGHT(const Model& tb, size_t position, const Measurer& m)
{
    long h = 0;
    for (size_t i = position; i < tb.BANDQ.size(); ++i) {
        const Band& b = tb.BANDQ[i];
        h = std::max(h, CALCULATEBANDHEIGHT(tb, b, 0, m));
        // The band that has BLASTONLINE or BFULL set is still measured, then the row ends.
        if (b.BLASTONLINE || b.BFULL)
            break;
    }
    return h;
}

long CALCULATE(Model& tb, const Rect& C, const Measurer& m)
{
    // Answers the total height, or -1 when an item's object took the toolbar away during
    // placement.
    const ToolbarLock lock(tb);
    const long startX = C.left + (tb.STYLE == 2 ? 2 : 0);
    // R stays 0 on the first row, so bands there take only their own heights (at least 26).
    long x = startX, y = C.top, h = 26, r = 0, R = 0;
    bool newRow = false;
    for (size_t pos = 0; pos < tb.BANDQ.size(); ++pos) {
        Band& band = tb.BANDQ[pos];
        if (!band.shown()) {
            // A hidden band that ends its row still makes the next shown band start a new row.
            if (band.BLASTONLINE)
                newRow = true;
            continue;
        }
        const bool menu = band.NTYPE == BAND_MENU;
        if (newRow) {
            ++r;
            y += h + 1;
            x = startX;
            newRow = false;
            if (!menu)
                R = CALCULATEROWHEIGHT(tb, pos, m);
        }
        // A menu band takes its fixed height as it is, with no 26 minimum.
        h = menu ? band.NFIXEDHEIGHT : std::max(CALCULATEBANDHEIGHT(tb, band, 26, m), R);
        band.RAREA = {x, y, C.right - 1, y + h};
        x += band.BGRIP ? 8 : 2;
        if (!calculateControls(tb, C, band, y, x, m))
            return -1;
        x += (tb.STYLE == 2 && band.BCUSTOMIZE) ? 10 : 2;
        // A band that ran past the right edge is placed again on a new row, unless it already
        // starts at the row's left. Example: with C.right 800 a band starting at 0 has width 799,
        // which is not below 796, so it stays.
        if (tb.BOVERFLOWDETECTION && C.right < x && band.RAREA.width() < C.right - 4 && C.right > 1) {
            ++r;
            y += h + 1;
            x = startX;
            R = CALCULATEROWHEIGHT(tb, pos, m);
            h = std::max(CALCULATEBANDHEIGHT(tb, band, 26, m), R);
            x += band.NOFFSETX;
            band.RAREA = {x, y, C.right - 1, y + h};
            x += band.BGRIP ? 8 : 2;
            if (!calculateControls(tb, C, band, y, x, m))
                return -1;
            x += (tb.STYLE == 2 && band.BCUSTOMIZE) ? 10 : 2;
        }
        // Menu bands and full bands keep their right edge at C.right - 1.
        if (!menu && !band.BFULL)
            band.RAREA.right = x;
        const bool last = pos + 1 == tb.BANDQ.size();
        if (band.BLASTONLINE && !last)
            newRow = true;
        else if (tb.STYLE == 1 || tb.STYLE == 2)
            x += 1;
        band.NROW = r;
        x += 1;
    }
    // Example: two rows of 26 put the second row at y 27, giving 27 + 26 + 1 = 54, or 56 with the
    // bottom border.
    long H = y + h + 1;
    if (tb.BDRAWBOTTOMBORDER)
        H += 2;
    return H;
}

} // namespace ptb
