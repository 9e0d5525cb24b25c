// Cell styles: patches made into the style tables, applied to blocks and read back.
#include "services/XlsxWorkbook.h"
#include "services/XlsxShared.h"

#include <QStringList>
#include <algorithm>
#include <type_traits>

namespace office {

using namespace xlsx;

namespace {

// The order of styleSheet's children, passed to orderedChild whenever a style table is looked up.
const char* const StylesOrder[] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                   "tableStyles", "colors", "extLst"};
// The order that a font's children are sorted into after a patch appends new ones at the end.
const char* const FontOrder[] = {"b", "i", "strike", "condense", "extend", "outline", "shadow", "u", "vertAlign", "sz", "color",
                                 "name", "family", "charset", "scheme"};
const char* const BorderOrder[] = {"left", "right", "top", "bottom", "diagonal", "vertical", "horizontal"};

// Format codes with their fixed ids. styleFor uses them to avoid adding a numFmt entry, and
// styleAt uses them to name an id back.
const std::pair<const char*, int> BuiltinFormats[] = {{"General", 0}, {"0", 1}, {"0.00", 2}, {"#,##0", 3}, {"#,##0.00", 4},
                                                      {"0%", 9},      {"0.00%", 10}, {"0.00E+00", 11}, {"mm-dd-yy", 14}, {"@", 49}};

// "indexed:N" writes an indexed colour, and "rgb:HEX" writes the hex as given. An empty string
// only removes the element, and any other text becomes auto. Any existing child of that name is
// removed first, so at most one remains.
void setColour(pugi::xml_node parent, const char* name, const QString& colour)
{
    parent.remove_child(name);
    if (colour.isEmpty())
        return;
    pugi::xml_node c = parent.append_child(name);
    if (colour.startsWith(QLatin1String("indexed:")))
        c.append_attribute("indexed") = colour.mid(8).toInt();
    else if (colour.startsWith(QLatin1String("rgb:")))
        c.append_attribute("rgb") = colour.mid(4).toUtf8().constData();
    else
        c.append_attribute("auto") = 1;
}

// The attributes are checked in the order indexed, rgb, theme. Auto or a missing node gives an
// empty string.
QString colourOf(pugi::xml_node c)
{
    if (!c)
        return {};
    if (c.attribute("indexed"))
        return QStringLiteral("indexed:") + attr(c, "indexed");
    if (c.attribute("rgb"))
        return QStringLiteral("rgb:") + attr(c, "rgb");
    if (c.attribute("theme"))
        return QStringLiteral("theme:") + attr(c, "theme");
    return {};
}

// Appends `node`'s copy to the list `list` and returns its index, updating the count.
int appendTo(pugi::xml_node list, pugi::xml_node node)
{
    int n = 0;
    for (pugi::xml_node x = list.first_child(); x; x = x.next_sibling())
        ++n;
    list.append_copy(node);
    setAttr(list, "count", QString::number(n + 1));
    return n;
}

// Puts a font's children back in the schema's order.
void orderChildren(pugi::xml_node node, const char* const (&order)[15])
{
    std::vector<pugi::xml_node> kids;
    for (pugi::xml_node x = node.first_child(); x; x = x.next_sibling())
        kids.push_back(x);
    // The stable sort keeps children with equal rank in their current order. Moving each child to
    // the end in sorted order rebuilds the sequence in place.
    std::stable_sort(kids.begin(), kids.end(),
                     [&](pugi::xml_node a, pugi::xml_node b) { return orderOf(order, a.name()) < orderOf(order, b.name()); });
    for (pugi::xml_node k : kids)
        node.append_move(k);
}

} // namespace

QString StylePatch::key() const
{
    QStringList k;
    // Each field becomes one token, and "~" means unset. Strings get a leading "'" so that an
    // empty string differs from unset. Example: a patch setting only bold=true gives
    // "~|~|1|~|~|…". Edges follow in their given order, so the same edges in another order give
    // another key.
    auto o = [&](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, bool>)
            k << (v ? QString::number(int(*v)) : QStringLiteral("~"));
        else if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, double>)
            k << (v ? QString::number(*v) : QStringLiteral("~"));
        else
            k << (v ? QStringLiteral("'") + *v : QStringLiteral("~"));
    };
    o(fontName), o(fontSize), o(bold), o(italic), o(underline), o(fontColour), o(fillColour), o(numberFormat), o(horizontal),
        o(vertical), o(wrap), o(locked);
    for (const Edge& e : edges) {
        k << e.edge;
        o(e.style), o(e.colour);
    }
    return k.join(QLatin1Char('|'));
}

int XlsxWorkbook::styleFor(int xf, const StylePatch& patch)
{
    // The cache key pairs the base xf with the patch, so applying the same patch to cells sharing
    // an xf yields one new entry instead of many.
    const QString key = QString::number(xf) + QLatin1Char('#') + patch.key();
    if (auto it = m_styleCache.find(key); it != m_styleCache.end())
        return it->second;
    pugi::xml_node sheet = m_styles->child("styleSheet");
    pugi::xml_node xfs = orderedChild(sheet, "cellXfs", StylesOrder);
    pugi::xml_node base = nth(xfs, xf);
    pugi::xml_document scratch;
    // The xf is edited as a copy in a scratch document, so cells still using the base xf keep it
    // unchanged.
    pugi::xml_node x = base ? scratch.append_copy(base) : scratch.append_child("xf");
    // The ids are given defaults because assigning to a missing pugixml attribute does nothing,
    // and the steps below assign fontId, fillId, borderId and numFmtId.
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"})
        if (!x.attribute(a))
            x.append_attribute(a) = 0;
    if (!x.attribute("xfId"))
        x.append_attribute("xfId") = 0;

    if (patch.fontName || patch.fontSize || patch.bold || patch.italic || patch.underline || patch.fontColour) {
        pugi::xml_node fonts = orderedChild(sheet, "fonts", StylesOrder);
        pugi::xml_document f;
        // The base font is copied, so properties the patch leaves unset carry over. The edited
        // font is always appended as a new entry and is not matched against existing ones.
        pugi::xml_node font = nth(fonts, x.attribute("fontId").as_int());
        font = font ? f.append_copy(font) : f.append_child("font");
        // An unset option leaves the element as it is. True adds a bare element, and false removes
        // it.
        auto toggle = [&](const char* name, const std::optional<bool>& on) {
            if (!on)
                return;
            font.remove_child(name);
            if (*on)
                font.append_child(name);
        };
        toggle("b", patch.bold);
        toggle("i", patch.italic);
        if (patch.underline) {
            font.remove_child("u");
            // An empty underline removes it. "single" is written without a val, since a bare <u>
            // reads back as single in styleAt. Any other value is written as val.
            if (!patch.underline->isEmpty()) {
                pugi::xml_node u = font.append_child("u");
                if (*patch.underline != QLatin1String("single"))
                    u.append_attribute("val") = patch.underline->toUtf8().constData();
            }
        }
        if (patch.fontSize) {
            font.remove_child("sz");
            font.append_child("sz").append_attribute("val") = *patch.fontSize;
        }
        if (patch.fontColour)
            setColour(font, "color", *patch.fontColour);
        if (patch.fontName) {
            font.remove_child("name");
            // The scheme element is dropped when a font name is set.
            font.remove_child("scheme"); // a theme font would override the name
            font.append_child("name").append_attribute("val") = patch.fontName->toUtf8().constData();
        }
        orderChildren(font, FontOrder);
        x.attribute("fontId") = appendTo(fonts, font);
        setAttr(x, "applyFont", QStringLiteral("1"));
    }
    // The fill is built fresh rather than from the base fill. An empty colour gives patternType
    // "none", which clears the fill.
    if (patch.fillColour) {
        pugi::xml_node fills = orderedChild(sheet, "fills", StylesOrder);
        pugi::xml_document f;
        pugi::xml_node fill = f.append_child("fill");
        pugi::xml_node p = fill.append_child("patternFill");
        if (patch.fillColour->isEmpty()) {
            p.append_attribute("patternType") = "none";
        } else {
            p.append_attribute("patternType") = "solid";
            setColour(p, "fgColor", *patch.fillColour);
            p.append_child("bgColor").append_attribute("indexed") = 64;
        }
        x.attribute("fillId") = appendTo(fills, fill);
        setAttr(x, "applyFill", QStringLiteral("1"));
    }
    if (!patch.edges.empty()) {
        pugi::xml_node borders = orderedChild(sheet, "borders", StylesOrder);
        pugi::xml_document f;
        pugi::xml_node border = nth(borders, x.attribute("borderId").as_int());
        border = border ? f.append_copy(border) : f.append_child("border");
        for (const auto& e : patch.edges) {
            // Both diagonals share one "diagonal" element, and insideV and insideH become
            // "vertical" and "horizontal". Any other edge name is used as the element name itself.
            // Example: insideH with style "thin" gives <horizontal style="thin"/>.
            const char* name = e.edge == QLatin1String("diagonalDown") || e.edge == QLatin1String("diagonalUp") ? "diagonal"
                               : e.edge == QLatin1String("insideV")                                           ? "vertical"
                               : e.edge == QLatin1String("insideH")                                           ? "horizontal"
                                                                                                              : nullptr;
            const QByteArray own = e.edge.toUtf8();
            pugi::xml_node side = border.child(name ? name : own.constData());
            if (!side)
                side = border.append_child(name ? name : own.constData());
            // An unset style leaves the side as it is, and an empty one removes the style
            // attribute. The colour is handled the same way through setColour.
            if (e.style) {
                side.remove_attribute("style");
                if (!e.style->isEmpty())
                    side.append_attribute("style") = e.style->toUtf8().constData();
            }
            if (e.colour)
                setColour(side, "color", *e.colour);
            // The diagonal's direction is recorded as a flag on <border>. A flag already set for
            // the other direction stays, so both can be on.
            if (name && std::strcmp(name, "diagonal") == 0)
                setAttr(border, e.edge == QLatin1String("diagonalDown") ? "diagonalDown" : "diagonalUp", QStringLiteral("1"));
        }
        // New sides were appended at the end, so all sides are put back in BorderOrder.
        std::vector<pugi::xml_node> kids;
        for (pugi::xml_node k = border.first_child(); k; k = k.next_sibling())
            kids.push_back(k);
        std::stable_sort(kids.begin(), kids.end(), [](pugi::xml_node a, pugi::xml_node b) {
            return orderOf(BorderOrder, a.name()) < orderOf(BorderOrder, b.name());
        });
        for (pugi::xml_node k : kids)
            border.append_move(k);
        x.attribute("borderId") = appendTo(borders, border);
        setAttr(x, "applyBorder", QStringLiteral("1"));
    }
    if (patch.numberFormat) {
        // Built-in codes are matched first, then custom entries by formatCode. Only when neither
        // matches is a new entry made.
        int id = -1;
        for (const auto& [code, builtin] : BuiltinFormats)
            if (*patch.numberFormat == QLatin1String(code))
                id = builtin;
        pugi::xml_node fmts = orderedChild(sheet, "numFmts", StylesOrder);
        // New custom ids start above 163 and go one past the highest seen. Example: with existing
        // ids 164 and 170, the new one is 171; with none, it is 164.
        int highest = 163;
        for (pugi::xml_node n : fmts.children("numFmt")) {
            highest = std::max(highest, n.attribute("numFmtId").as_int());
            if (id < 0 && attr(n, "formatCode") == *patch.numberFormat)
                id = n.attribute("numFmtId").as_int();
        }
        if (id < 0) {
            pugi::xml_document f;
            pugi::xml_node n = f.append_child("numFmt");
            n.append_attribute("numFmtId") = id = highest + 1;
            n.append_attribute("formatCode") = patch.numberFormat->toUtf8().constData();
            appendTo(fmts, n);
        }
        // A numFmts table left with no entries, as when a built-in code matched and none existed,
        // is removed again.
        if (!fmts.first_child())
            sheet.remove_child(fmts);
        x.attribute("numFmtId") = id;
        setAttr(x, "applyNumberFormat", QStringLiteral("1"));
    }
    if (patch.horizontal || patch.vertical || patch.wrap) {
        // A new alignment goes first among the xf's children, ahead of the protection element that
        // the locked step appends.
        pugi::xml_node a = x.child("alignment") ? x.child("alignment") : x.prepend_child("alignment");
        // An unset value leaves the attribute, an empty one removes it, and any other value is
        // written.
        auto set = [&](const char* name, const std::optional<QString>& v) {
            if (!v)
                return;
            a.remove_attribute(name);
            if (!v->isEmpty())
                a.append_attribute(name) = v->toUtf8().constData();
        };
        set("horizontal", patch.horizontal);
        set("vertical", patch.vertical);
        if (patch.wrap) {
            a.remove_attribute("wrapText");
            if (*patch.wrap)
                a.append_attribute("wrapText") = 1;
        }
        setAttr(x, "applyAlignment", QStringLiteral("1"));
    }
    if (patch.locked) {
        pugi::xml_node p = x.child("protection") ? x.child("protection") : x.append_child("protection");
        setAttr(p, "locked", *patch.locked ? QStringLiteral("1") : QStringLiteral("0"));
        setAttr(x, "applyProtection", QStringLiteral("1"));
    }
    // The new xf's index is returned and cached under the key built above.
    const int made = appendTo(xfs, x);
    m_styleCache[key] = made;
    return made;
}

bool XlsxWorkbook::applyStyle(const CellRect& rect, const StylePatch& patch)
{
    if (!isOpen())
        return fail(QStringLiteral("no active workbook"));
    // A rect covering all rows counts as whole columns even when it also covers all columns, so
    // whole rows exclude that case.
    const bool wholeColumns = rect.top == 1 && rect.bottom == MaxRows;
    const bool wholeRows = rect.left == 1 && rect.right == MaxColumns && !wholeColumns;
    // Rows are kept one by one: a block of more than this many is refused, never cut.
    constexpr int RowStyleLimit = 100000;
    // The check is on bottom - top, so rows 1..100000 pass and rows 1..100001 are refused.
    if (wholeRows && rect.bottom - rect.top >= RowStyleLimit)
        return fail(QStringLiteral("too many rows for one format: %1").arg(rect.bottom - rect.top + 1));
    m_modified = true;
    // The patch as one cell of the block `r` takes it: outer edges go to the block's outer
    // cells, inner lines to the cells inside.
    auto cellPatch = [&patch](const CellRect& r, int row, int col) {
        StylePatch own = patch;
        own.edges.clear();
        for (const auto& e : patch.edges) {
            auto add = [&](const char* edge) { own.edges.push_back({QString::fromLatin1(edge), e.style, e.colour}); };
            if (e.edge == QLatin1String("left") && col == r.left)
                add("left");
            else if (e.edge == QLatin1String("right") && col == r.right)
                add("right");
            else if (e.edge == QLatin1String("top") && row == r.top)
                add("top");
            else if (e.edge == QLatin1String("bottom") && row == r.bottom)
                add("bottom");
            else if (e.edge == QLatin1String("insideV")) {
                if (col > r.left)
                    add("left");
                if (col < r.right)
                    add("right");
            } else if (e.edge == QLatin1String("insideH")) {
                if (row > r.top)
                    add("top");
                if (row < r.bottom)
                    add("bottom");
            } else if (e.edge.startsWith(QLatin1String("diagonal")))
                own.edges.push_back(e);
        }
        return own;
    };
    // Cells whose own patch equals an empty one are skipped. An example is an interior cell when
    // the patch sets only outer edges.
    const QString none = StylePatch().key();
    // Whole columns or rows keep the format themselves, so cells written there later take it;
    // the cells in use get it now. The rest would be a million empty cells.
    if (wholeColumns) {
        // The first and last columns have their own outer edges; those between share one patch.
        std::vector<std::pair<int, int>> spans{{rect.left, rect.left}};
        if (rect.right > rect.left + 1)
            spans.emplace_back(rect.left + 1, rect.right - 1);
        if (rect.right > rect.left)
            spans.emplace_back(rect.right, rect.right);
        for (const auto& [first, last] : spans) {
            // Row 2 is neither the first nor the last row of a whole-column block, so top and
            // bottom edges do not apply, while insideH gives both.
            const StylePatch own = cellPatch(rect, 2, first); // a row inside the block
            if (own.key() == none)
                continue;
            for (pugi::xml_node col : columnSpans(first, last)) {
                // Each column range gets its own xf, derived from the style it already has.
                setAttr(col, "style", QString::number(styleFor(col.attribute("style").as_int(), own)));
                // A range made for its format alone gets the width it shows with.
                if (!col.attribute("width"))
                    setAttr(col, "width", QString::number(worksheet().child("sheetFormatPr").attribute("defaultColWidth").as_double(8.43)));
            }
        }
    }
    // The columns in use before the format: a crossing made below is not a cell in use.
    const int usedRight = usedRange().right;
    // Where a row crosses a formatted column, a new cell would take the row's format alone and
    // lose the column's: the crossing cells are written now with the column's format, and take
    // the row's patch below, as a spreadsheet program writes them.
    std::vector<std::pair<int, int>> crossings;
    if (wholeRows) {
        std::vector<std::pair<int, int>> styled;
        qint64 count = 0;
        for (pugi::xml_node col : worksheet().child("cols").children("col"))
            if (col.attribute("style").as_int() != 0) {
                // Styled ranges are clamped to 1..MaxColumns before counting. Example: 20 styled
                // columns over 60000 rows make 1,200,000 crossings, which is refused before any
                // cell is written.
                styled.emplace_back(std::max(col.attribute("min").as_int(), 1), std::min(col.attribute("max").as_int(), MaxColumns));
                count += std::max(0, styled.back().second - styled.back().first + 1);
            }
        constexpr qint64 CrossingLimit = 1000000;
        if (count * (rect.bottom - rect.top + 1) > CrossingLimit)
            return fail(QStringLiteral("too many cells where the rows cross formatted columns: %1").arg(count * (rect.bottom - rect.top + 1)));
        for (int row = rect.top; row <= rect.bottom; ++row)
            for (const auto& [first, last] : styled)
                for (int col = first; col <= last; ++col)
                    if (!cellAt(row, col, false)) {
                        cellAt(row, col, true);
                        crossings.emplace_back(row, col);
                    }
    }
    if (wholeRows)
        for (int row = rect.top; row <= rect.bottom; ++row) {
            // Column 2 is neither edge column of a whole-row block, so left and right edges do not
            // apply.
            const StylePatch own = cellPatch(rect, row, 2); // a column inside the block
            if (own.key() == none)
                continue;
            pugi::xml_node r = rowNode(row, true);
            // The row's current s is the base only when customFormat is set; otherwise the base is
            // 0.
            setAttr(r, "s", QString::number(styleFor(r.attribute("customFormat").as_bool() ? r.attribute("s").as_int() : 0, own)));
            setAttr(r, "customFormat", QStringLiteral("1"));
        }
    CellRect r = rect;
    // The walk is clamped to the used range but keeps at least the first row and column. Example:
    // for whole columns A:Z on a sheet used to C5, rows 1–5 and columns A–C are walked.
    r.bottom = std::min(r.bottom, std::max(usedRange().bottom, r.top));
    r.right = std::min(r.right, std::max(usedRight, r.left));
    // Crossings beyond the cells in use take the patch here, the others in the walk below.
    for (const auto& [row, col] : crossings)
        if (row > r.bottom || col > r.right) {
            pugi::xml_node c = cellAt(row, col, false);
            setAttr(c, "s", QString::number(styleFor(c.attribute("s").as_int(), cellPatch(rect, row, col))));
        }
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) {
            const StylePatch own = cellPatch(r, row, col);
            if (own.key() == none)
                continue;
            // Cells in the walk are created if missing. A cell with no s starts from xf 0.
            pugi::xml_node c = cellAt(row, col, true);
            const int xf = c.attribute("s").as_int();
            const int made = styleFor(xf, own);
            setAttr(c, "s", QString::number(made));
        }
    return true;
}

CellStyle XlsxWorkbook::styleAt(int row, int column) const
{
    CellStyle s;
    pugi::xml_node sheet = m_styles ? m_styles->child("styleSheet") : pugi::xml_node();
    pugi::xml_node c = cellAt(row, column, false);
    // A cell not yet written shows the format of its row or column.
    int xf = c ? c.attribute("s").as_int() : columnStyle(column);
    if (pugi::xml_node r = c ? pugi::xml_node() : rowNode(row, false); r && r.attribute("customFormat").as_bool())
        xf = r.attribute("s").as_int();
    pugi::xml_node x = nth(sheet.child("cellXfs"), xf);
    pugi::xml_node font = nth(sheet.child("fonts"), x.attribute("fontId").as_int());
    s.fontName = attr(font.child("name"), "val");
    s.fontSize = font.child("sz").attribute("val").as_double(11);
    s.bold = font.child("b") && font.child("b").attribute("val").as_bool(true);
    s.italic = font.child("i") && font.child("i").attribute("val").as_bool(true);
    s.underline = font.child("u") ? (font.child("u").attribute("val") ? attr(font.child("u"), "val") : QStringLiteral("single")) : QString();
    s.fontColour = colourOf(font.child("color"));
    pugi::xml_node fill = nth(sheet.child("fills"), x.attribute("fillId").as_int()).child("patternFill");
    // A fill colour is reported only for solid fills.
    if (std::string(fill.attribute("patternType").value()) == "solid")
        s.fillColour = colourOf(fill.child("fgColor"));
    const int fmt = x.attribute("numFmtId").as_int();
    // Custom entries are read after built-ins, so a custom code with the same id replaces the
    // built-in name. An id found in neither leaves numberFormat as CellStyle sets it.
    for (const auto& [code, id] : BuiltinFormats)
        if (id == fmt)
            s.numberFormat = QString::fromLatin1(code);
    for (pugi::xml_node n : sheet.child("numFmts").children("numFmt"))
        if (n.attribute("numFmtId").as_int() == fmt)
            s.numberFormat = attr(n, "formatCode");
    s.horizontal = attr(x.child("alignment"), "horizontal");
    s.vertical = attr(x.child("alignment"), "vertical");
    s.wrap = x.child("alignment").attribute("wrapText").as_bool();
    s.locked = x.child("protection").attribute("locked").as_bool(true);
    pugi::xml_node border = nth(sheet.child("borders"), x.attribute("borderId").as_int());
    // Borders are keyed by their element names, such as "vertical" rather than insideV. Only sides
    // with a style are listed, and diagonal direction flags are not reported.
    for (pugi::xml_node side = border.first_child(); side; side = side.next_sibling())
        if (side.attribute("style"))
            s.borders[QString::fromUtf8(side.name())] = attr(side, "style");
    return s;
}

} // namespace office
