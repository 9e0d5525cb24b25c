// How a sheet is laid out and printed: column widths, row heights, merged blocks, the filter,
// protection, page set-up, headers and footers.
#include "services/XlsxWorkbook.h"
#include "services/XlsxShared.h"

#include <QStringList>
#include <algorithm>

namespace office {

using namespace xlsx;

namespace {

// Excel's legacy sheet password hash.
QString passwordHash(const QString& password)
{
    unsigned hash = 0;
    int i = 1;
    for (QChar ch : password) {
        // Each character code is shifted left by its 1-based position. The bits pushed past bit 14
        // are folded back into the low 15 bits before being XORed into the hash. The length and a
        // fixed constant are XORed in last, and the result is returned as upper-case hex with no
        // leading zeros.
        unsigned value = unsigned(ch.unicode()) << i++;
        const unsigned rotated = value >> 15;
        value &= 0x7fff;
        hash ^= (value | rotated);
    }
    hash ^= unsigned(password.size());
    hash ^= 0xCE4B;
    return QString::number(hash, 16).toUpper();
}

// "&Lleft&Ccentre&Rright" -> the three pieces.
QStringList splitSections(const QString& text)
{
    // Text before any section code goes to the centre piece, because `current` starts at 1. An "&"
    // not followed by L, C or R, and a trailing "&", stay as text. Example: "&Lx&Ry" gives {"x",
    // "", "y"}, and "plain" gives {"", "plain", ""}.
    QStringList out{QString(), QString(), QString()};
    int current = 1;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == QLatin1Char('L') || n == QLatin1Char('C') || n == QLatin1Char('R')) {
                current = n == QLatin1Char('L') ? 0 : n == QLatin1Char('C') ? 1 : 2;
                ++i;
                continue;
            }
        }
        out[current] += text[i];
    }
    return out;
}

} // namespace

// Cuts and fills the <col> ranges so that the returned nodes cover exactly first..last in column
// order, each lying wholly inside it. Callers can then set attributes on every returned node
// without touching columns outside. The ranges are taken to be ascending and not overlapping.
std::vector<pugi::xml_node> XlsxWorkbook::columnSpans(int first, int last)
{
    pugi::xml_node cols = part("cols");
    // Ranges that run over either end are cut there; what they set stays on both pieces.
    for (pugi::xml_node c = cols.child("col"); c; c = c.next_sibling("col")) {
        const int lo = c.attribute("min").as_int(), hi = c.attribute("max").as_int();
        // The copy keeps all of the range's attributes and is trimmed to end at first-1. For a
        // range 2–10 with first=4, the copy 2–3 goes before, and this node becomes 4–….
        if (lo < first && hi >= first) {
            cols.insert_copy_before(c, c).attribute("max") = first - 1;
            c.attribute("min") = first;
        }
        // This reads the updated min, but `hi` is still valid because the first cut changed only
        // min. The copy inserted after starts at last+1, so when the loop reaches it no further
        // cut applies.
        if (c.attribute("min").as_int() <= last && hi > last) {
            cols.insert_copy_after(c, c).attribute("min") = last + 1;
            c.attribute("max") = last;
        }
    }
    // The columns no range covers get ranges of their own, in order.
    std::vector<pugi::xml_node> out;
    // `next` is the first column in first..last not yet covered by a returned node.
    int next = first;
    auto gap = [&](pugi::xml_node before, int to) {
        pugi::xml_node col = before ? cols.insert_child_before("col", before) : cols.append_child("col");
        col.append_attribute("min") = next;
        col.append_attribute("max") = to;
        out.push_back(col);
    };
    pugi::xml_node c = cols.child("col");
    for (; c && next <= last; c = c.next_sibling("col")) {
        const int lo = c.attribute("min").as_int(), hi = c.attribute("max").as_int();
        if (hi < next)
            continue;
        if (lo > last)
            break;
        // The gap before this range gets its own new node. Example: with one range 3–4 and
        // first=1, last=6, the range 1–2 is inserted before it, 3–4 is returned as is, and 5–6 is
        // appended after the loop.
        if (lo > next)
            gap(c, lo - 1);
        out.push_back(c);
        next = hi + 1;
    }
    // `c` is either the first range past `last`, so the gap is inserted before it, or null, so the
    // gap is appended.
    if (next <= last)
        gap(c, last);
    return out;
}

// The first range containing the column wins. The result is 0 when no range covers the column or
// the range has no style attribute.
int XlsxWorkbook::columnStyle(int column) const
{
    for (pugi::xml_node c : worksheet().child("cols").children("col"))
        if (column >= c.attribute("min").as_int() && column <= c.attribute("max").as_int())
            return c.attribute("style").as_int();
    return 0;
}

void XlsxWorkbook::setColumnWidth(int first, int last, double width)
{
    m_modified = true;
    for (pugi::xml_node col : columnSpans(first, last)) {
        setAttr(col, "width", QString::number(width));
        setAttr(col, "customWidth", QStringLiteral("1"));
    }
}

// The result is 0 when no range covers the column or no width is set.
double XlsxWorkbook::columnWidth(int column) const
{
    for (pugi::xml_node c : worksheet().child("cols").children("col"))
        if (column >= c.attribute("min").as_int() && column <= c.attribute("max").as_int())
            return c.attribute("width").as_double();
    return 0;
}

// The width is the length of the longest cell text in the column, over rows 1 to the used bottom,
// plus 1.5, and never less than 8.43. Example: 12 characters give 13.5, and 3 characters give
// 8.43. Columns past the used range are skipped.
void XlsxWorkbook::autoFitColumns(int first, int last)
{
    m_modified = true;
    const CellRect used = usedRange();
    last = std::min(last, used.right);
    for (int col = first; col <= last; ++col) {
        qsizetype widest = 0;
        for (int row = 1; row <= used.bottom; ++row)
            widest = std::max(widest, cellValue(refName(row, col)).size());
        setColumnWidth(col, col, std::max(8.43, double(widest) + 1.5));
    }
}

void XlsxWorkbook::setRowHeight(int first, int last, double height)
{
    m_modified = true;
    // The end is clamped to the used bottom but never below first. Example: with used bottom 50,
    // rows 40..1048576 become 40..50, and rows 60..70 become row 60 alone.
    last = std::min(last, std::max(first, usedRange().bottom));
    for (int r = first; r <= last; ++r) {
        pugi::xml_node row = rowNode(r, true);
        setAttr(row, "ht", QString::number(height));
        setAttr(row, "customHeight", QStringLiteral("1"));
    }
}

// The result is 0 when no row node is returned or the row has no explicit height.
double XlsxWorkbook::rowHeight(int row) const
{
    pugi::xml_node r = rowNode(row, false);
    return r ? r.attribute("ht").as_double() : 0;
}

// Nothing is measured here. The explicit height is dropped so that the reader sizes the row. Only
// rows already present in sheetData are touched.
void XlsxWorkbook::autoFitRows(int first, int last)
{
    m_modified = true;
    for (pugi::xml_node row : worksheet().child("sheetData").children("row")) {
        const int r = row.attribute("r").as_int();
        if (r >= first && r <= last) {
            row.remove_attribute("ht");
            row.remove_attribute("customHeight");
        }
    }
}

// Every existing block that overlaps the rect is removed, both when merging and when unmerging.
// Example: merging A1:B2 drops an existing B2:C3. A single-cell rect is never added. The count is
// then rewritten, or the element is removed when it is empty.
void XlsxWorkbook::merge(const CellRect& rect, bool on)
{
    m_modified = true;
    pugi::xml_node merges = part("mergeCells");
    const std::string name = rectName(rect).toStdString();
    for (pugi::xml_node m = merges.child("mergeCell"); m;) {
        // The sibling is taken before removal, because a removed node can no longer lead to the
        // next one.
        pugi::xml_node next = m.next_sibling("mergeCell");
        CellRect other;
        if (parseRange(attr(m, "ref"), &other)
            && !(other.right < rect.left || other.left > rect.right || other.bottom < rect.top || other.top > rect.bottom))
            merges.remove_child(m); // overlapping blocks cannot stay merged
        m = next;
    }
    if (on && !(rect.top == rect.bottom && rect.left == rect.right))
        merges.append_child("mergeCell").append_attribute("ref") = name.c_str();
    int n = 0;
    for (pugi::xml_node m : merges.children("mergeCell"))
        (void)m, ++n;
    if (n == 0)
        worksheet().remove_child(merges);
    else
        setAttr(merges, "count", QString::number(n));
}

// The result is true only when a single block contains the whole rect. A rect spanning two
// adjacent blocks gives false.
bool XlsxWorkbook::isMerged(const CellRect& rect) const
{
    for (pugi::xml_node m : worksheet().child("mergeCells").children("mergeCell")) {
        CellRect other;
        if (parseRange(attr(m, "ref"), &other) && other.left <= rect.left && other.right >= rect.right && other.top <= rect.top
            && other.bottom >= rect.bottom)
            return true;
    }
    return false;
}

void XlsxWorkbook::setAutoFilter(const CellRect& rect)
{
    m_modified = true;
    pugi::xml_node f = part("autoFilter");
    setAttr(f, "ref", rectName(rect));
}

// All three flags are set. The old password is cleared first, so an empty password leaves the
// sheet protected without one.
void XlsxWorkbook::protect(const QString& password)
{
    m_modified = true;
    pugi::xml_node p = part("sheetProtection");
    for (const char* a : {"sheet", "objects", "scenarios"})
        setAttr(p, a, QStringLiteral("1"));
    p.remove_attribute("password");
    if (!password.isEmpty())
        setAttr(p, "password", passwordHash(password));
}

void XlsxWorkbook::setPaper(int paperSize)
{
    m_modified = true;
    setAttr(part("pageSetup"), "paperSize", QString::number(paperSize));
}

void XlsxWorkbook::setOrientation(int orientation)
{
    m_modified = true;
    // Only 2 means landscape, and every other value gives portrait.
    setAttr(part("pageSetup"), "orientation", orientation == 2 ? QStringLiteral("landscape") : QStringLiteral("portrait"));
}

void XlsxWorkbook::setMargin(const QString& which, double points)
{
    m_modified = true;
    // This is checked before part() is called. The six defaults are written only when the element
    // is new, so an existing sheet keeps its other margins.
    const bool made = !worksheet().child("pageMargins");
    pugi::xml_node m = part("pageMargins");
    if (made) // the schema wants all six
        for (const auto& [a, v] : {std::pair{"left", 0.7}, {"right", 0.7}, {"top", 0.75}, {"bottom", 0.75}, {"header", 0.3}, {"footer", 0.3}})
            m.append_attribute(a) = v;
    // `which` is lowercased to name the attribute, and points become inches: 72 gives "1", and 54
    // gives "0.75".
    setAttr(m, which.toLower().toUtf8().constData(), QString::number(points / 72.0, 'g', 10));
}

void XlsxWorkbook::setHeaderFooter(const QString& which, const QString& text)
{
    m_modified = true;
    // A name ending in "Footer" picks the footer, and anything else picks the header. "Left" and
    // "Center" prefixes pick those sections, and any other prefix picks the right one. Only the
    // odd-page header and footer are written.
    const bool footer = which.endsWith(QLatin1String("Footer"), Qt::CaseInsensitive);
    const int section = which.startsWith(QLatin1String("Left"), Qt::CaseInsensitive)     ? 0
                        : which.startsWith(QLatin1String("Center"), Qt::CaseInsensitive) ? 1
                                                                                          : 2;
    pugi::xml_node hf = part("headerFooter");
    const char* name = footer ? "oddFooter" : "oddHeader";
    // The other two sections are kept from the existing text. Empty sections are left out when
    // rejoined. Example: existing "&Lx&Ry" with CenterHeader set to "a&b" becomes "&Lx&Ca&&b&Ry".
    QStringList parts = splitSections(QString::fromUtf8(hf.child(name).text().get()));
    // An "&" of the user's own must not start a code.
    parts[section] = cleanText(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    QString joined;
    const char* codes[] = {"&L", "&C", "&R"};
    for (int i = 0; i < 3; ++i)
        if (!parts[i].isEmpty())
            joined += QLatin1String(codes[i]) + parts[i];
    pugi::xml_node node = hf.child(name);
    // A new header goes before an existing footer, so the header always precedes it.
    if (!node)
        node = footer || !hf.child("oddFooter") ? hf.append_child(name) : hf.insert_child_before(name, hf.child("oddFooter"));
    node.text().set(joined.toUtf8().constData());
}

QString XlsxWorkbook::headerFooter(const QString& which) const
{
    const bool footer = which.endsWith(QLatin1String("Footer"), Qt::CaseInsensitive);
    const int section = which.startsWith(QLatin1String("Left"), Qt::CaseInsensitive)     ? 0
                        : which.startsWith(QLatin1String("Center"), Qt::CaseInsensitive) ? 1
                                                                                          : 2;
    const QString text = QString::fromUtf8(worksheet().child("headerFooter").child(footer ? "oddFooter" : "oddHeader").text().get());
    // The doubled "&" written by setHeaderFooter is turned back into one.
    return splitSections(text)[section].replace(QStringLiteral("&&"), QStringLiteral("&"));
}

} // namespace office
