// The cells of a sheet: references, values, shared strings, rows and columns moved, copy
// and paste.
#include "services/XlsxWorkbook.h"
#include "services/XlsxShared.h"

#include <QRegularExpression>
#include <algorithm>

#include "runtime/Decimal.h"
#include "runtime/RegionalTexts.h"

namespace office {

using namespace xlsx;

namespace {

// "B12" into `out` (room for 16), without a string made on the way: a cell is named each time
// one is added.
void refChars(int row, int column, char* out)
{
    // Columns use bijective base 26, built from the last letter backwards and then reversed, with
    // at most three letters; column 28 gives 27 % 26 = 1, so 'B', then (27) / 26 = 1 gives 'A', so
    // "AB". The longest result, three letters, ten digits and the terminator, fits the 16 bytes.
    char letters[4];
    int n = 0;
    for (; column > 0 && n < 3; column = (column - 1) / 26)
        letters[n++] = char('A' + (column - 1) % 26);
    while (n > 0)
        *out++ = letters[--n];
    char digits[12];
    n = 0;
    // `n == 0` forces at least one digit, so row 0 is written as "0"; negative rows are clamped to
    // 0 first.
    for (unsigned r = unsigned(std::max(row, 0)); n == 0 || r > 0; r /= 10)
        digits[n++] = char('0' + r % 10);
    while (n > 0)
        *out++ = digits[--n];
    *out = '\0';
}

// Empties a cell for a new value, keeping its style.
void clearValue(pugi::xml_node c)
{
    // Removes every child (`v`, `f`, `is`) and the type, but keeps `r` and the style `s`.
    while (pugi::xml_node child = c.first_child())
        c.remove_child(child);
    c.remove_attribute("t");
}

// Spreadsheet programs may trim or fold white space in a text not marked to keep it: spaces at
// either end, runs of spaces, tabs and line ends. A text without any is written unmarked.
bool needsPreserve(const QString& text)
{
    // An empty text needs no mark.
    if (text.isEmpty())
        return false;
    // `QChar::isSpace` also counts tabs and line breaks at either end.
    if (text.front().isSpace() || text.back().isSpace())
        return true;
    // `before` starts as a null `QChar`, so the first character can never count as a doubled
    // space; "a  b" needs the mark, "a b" does not.
    QChar before;
    for (QChar ch : text) {
        if (ch == u'\t' || ch == u'\n' || ch == u'\r' || (ch == u' ' && before == u' '))
            return true;
        before = ch;
    }
    return false;
}

} // namespace

// `rows` and `columns` are the size of the copied rectangle after it is clipped to the used range;
// `dr` and `dc` are each cell's row and column offsets from its top-left corner.
struct XlsxWorkbook::Clip {
    int rows = 0, columns = 0;
    pugi::xml_document cells; // <c> nodes with "dr"/"dc" offsets
};

// Same bijective base 26 as `refChars` but without the three-letter limit; 703 gives 'A' (702 % 26
// = 0), then 27 gives 'A', then 1 gives 'A', so "AAA". Zero or a negative column gives an empty
// string.
QString XlsxWorkbook::columnName(int column)
{
    QString s;
    for (; column > 0; column = (column - 1) / 26)
        s.prepend(QChar('A' + (column - 1) % 26));
    return s;
}

bool XlsxWorkbook::parseRef(const QString& ref, int* row, int* column)
{
    return parseRefChars(ref.utf16(), ref.utf16() + ref.size(), row, column);
}

// Accepts one cell, two corners, whole columns ("A:C") or whole rows ("3:5"); after trimming, "$"
// signs are removed and letters are upper-cased.
bool XlsxWorkbook::parseRange(const QString& text, CellRect* rect)
{
    // One cell is by far the most common.
    if (int r = 0, c = 0; parseRef(text, &r, &c)) {
        *rect = {r, c, r, c};
        return true;
    }
    // Only texts that fail as one plain cell reach this slower normalised path.
    const QString t = text.trimmed().remove(QLatin1Char('$')).toUpper();
    const QStringList parts = t.split(QLatin1Char(':'));
    // More than one colon, or nothing left after trimming, is not a range.
    if (parts.size() > 2 || t.isEmpty())
        return false;
    // Compiled once; up to three letters, and row numbers without a leading zero and at most seven
    // digits.
    static const QRegularExpression letters(QStringLiteral("^[A-Z]{1,3}$")), digits(QStringLiteral("^[1-9][0-9]{0,6}$"));
    // "AB" gives 1 * 26 + 2 = 28.
    auto colNumber = [](const QString& s) {
        int c = 0;
        for (QChar ch : s)
            c = c * 26 + (ch.unicode() - 'A' + 1);
        return c;
    };
    CellRect r;
    // Whole columns span rows 1 to 1048576 and whole rows span columns 1 to 16384, the sheet's
    // limits.
    if (parts.size() == 2 && letters.match(parts[0]).hasMatch() && letters.match(parts[1]).hasMatch()) {
        r = {1, colNumber(parts[0]), 1048576, colNumber(parts[1])};
    } else if (parts.size() == 2 && digits.match(parts[0]).hasMatch() && digits.match(parts[1]).hasMatch()) {
        r = {parts[0].toInt(), 1, parts[1].toInt(), 16384};
    } else {
        if (!parseRef(parts[0], &r.top, &r.left))
            return false;
        r.bottom = r.top, r.right = r.left;
        if (parts.size() == 2 && !parseRef(parts[1], &r.bottom, &r.right))
            return false;
    }
    // Corners given in either order are normalised: "C5:A1" becomes top 1, left 1, bottom 5, right
    // 3.
    if (r.bottom < r.top)
        std::swap(r.bottom, r.top);
    if (r.right < r.left)
        std::swap(r.right, r.left);
    // Rejects what the patterns let through but the sheet cannot hold, such as column "ZZZ"
    // (18278) or row 9999999.
    if (r.right > 16384 || r.bottom > 1048576 || r.left < 1 || r.top < 1)
        return false;
    *rect = r;
    return true;
}

// Rows of the active sheet are kept in ascending `r`. A missing row is inserted before the first
// greater one, or appended; with `make` false it yields a null node.
pugi::xml_node XlsxWorkbook::rowNode(int r, bool make) const
{
    pugi::xml_node data = m_sheets.empty() ? pugi::xml_node() : m_sheets[size_t(m_active)]->data;
    if (!data)
        return {};
    // Comparing with the last row first makes appending in order constant-time.
    pugi::xml_node last = data.last_child();
    // Filling goes down the sheet: a row past the last one is added without a search.
    if (!last || last.attribute("r").as_int() < r) {
        if (!make)
            return {};
        pugi::xml_node row = data.append_child("row");
        row.append_attribute("r") = r;
        return row;
    }
    if (last.attribute("r").as_int() == r)
        return last;
    // Otherwise the rows are searched linearly from the top.
    for (pugi::xml_node x = data.child("row"); x; x = x.next_sibling("row")) {
        const int at = x.attribute("r").as_int();
        if (at == r)
            return x;
        if (at > r) {
            if (!make)
                return {};
            pugi::xml_node row = data.insert_child_before("row", x);
            row.append_attribute("r") = r;
            return row;
        }
    }
    return {};
}

// Cells of a row are kept in ascending column order, the same way `rowNode` orders rows, so a new
// cell goes before the first greater column.
pugi::xml_node XlsxWorkbook::cellAt(int r, int c, bool make) const
{
    pugi::xml_node row = rowNode(r, make);
    if (!row)
        return {};
    // A new cell gets its name and takes the row's style when the row has `customFormat` and `s`;
    // otherwise it takes a nonzero column style.
    auto made = [&](pugi::xml_node before) {
        pugi::xml_node n = before ? row.insert_child_before("c", before) : row.append_child("c");
        char name[16];
        refChars(r, c, name);
        n.append_attribute("r") = name;
        // A new cell takes the style of its row or column, as a spreadsheet program would.
        if (row.attribute("customFormat").as_bool() && row.attribute("s"))
            n.append_attribute("s") = row.attribute("s").value();
        else if (const int style = columnStyle(c))
            n.append_attribute("s") = style;
        return n;
    };
    // An empty row or a column past the row's last cell is appended without a search.
    pugi::xml_node last = row.last_child();
    if (!last)
        return make ? made({}) : pugi::xml_node();
    const int lc = columnOf(last);
    if (lc == c)
        return last;
    if (lc < c)
        return make ? made({}) : pugi::xml_node();
    for (pugi::xml_node x : row.children("c")) {
        const int xc = columnOf(x);
        if (xc == c)
            return x;
        if (xc > c)
            return make ? made(x) : pugi::xml_node();
    }
    return make ? made({}) : pugi::xml_node();
}

pugi::xml_node XlsxWorkbook::cell(const QString& ref, bool make)
{
    int r = 0, c = 0;
    if (!isOpen() || !parseRef(ref, &r, &c))
        return {};
    return cellAt(r, c, make);
}

// Outside 1..`MaxRows` and 1..`MaxColumns`, or on a closed workbook, `fail` records the reason and
// a null node is returned.
pugi::xml_node XlsxWorkbook::madeCell(int r, int c)
{
    pugi::xml_node n;
    if (isOpen() && r >= 1 && r <= MaxRows && c >= 1 && c <= MaxColumns)
        n = cellAt(r, c, true);
    if (!n)
        fail(QStringLiteral("not a cell: ") + refName(r, c));
    return n;
}

// An unreadable reference still counts in `m_cellsSet`, so every call is counted.
bool XlsxWorkbook::setText(const QString& ref, const QString& text)
{
    int r = 0, c = 0;
    if (!parseRef(ref, &r, &c)) {
        ++m_cellsSet;
        return fail(QStringLiteral("not a cell: ") + ref);
    }
    return setText(r, c, text);
}

// Text is written as an inline string (`t="inlineStr"` with `is`/`t`), not into the shared-string
// table.
bool XlsxWorkbook::setText(int row, int column, const QString& text)
{
    ++m_cellsSet;
    m_modified = true;
    const QString clean = cleanText(text);
    // Spreadsheet programs cut a longer text or refuse the file: it is refused here, whole.
    if (clean.size() > MaxCellText)
        return fail(vrt::translated(QStringLiteral("Tekst za ćeliju %1 ima %2 znakova, a ćelija prima najviše %3."))
                        .arg(refName(row, column))
                        .arg(clean.size())
                        .arg(MaxCellText));
    // The length check comes before `madeCell`, so a refused text creates no cell.
    pugi::xml_node c = madeCell(row, column);
    if (!c)
        return false;
    clearValue(c);
    c.append_attribute("t") = "inlineStr";
    pugi::xml_node t = c.append_child("is").append_child("t");
    if (needsPreserve(clean))
        t.append_attribute("xml:space") = "preserve";
    // pugixml takes 8-bit strings, so the text is stored as UTF-8.
    t.text().set(clean.toUtf8().constData());
    return true;
}

bool XlsxWorkbook::setNumber(const QString& ref, const QString& decimalText)
{
    int r = 0, c = 0;
    if (!parseRef(ref, &r, &c)) {
        ++m_cellsSet;
        // With both a bad reference and a bad number, the number's error is the one reported.
        if (!vrt::Decimal::parse(QStringView(decimalText).trimmed()))
            return fail(QStringLiteral("not a number: ") + decimalText);
        return fail(QStringLiteral("not a cell: ") + ref);
    }
    return setNumber(r, c, decimalText);
}

bool XlsxWorkbook::setNumber(int row, int column, const QString& decimalText)
{
    ++m_cellsSet;
    m_modified = true;
    // Leading and trailing spaces are ignored; a value that does not parse writes nothing.
    const auto d = vrt::Decimal::parse(QStringView(decimalText).trimmed());
    if (!d)
        return fail(QStringLiteral("not a number: ") + decimalText);
    pugi::xml_node c = madeCell(row, column);
    if (!c)
        return false;
    clearValue(c);
    // A `v` without a `t` attribute is read as a number; the value is written in `Decimal`'s own
    // text form.
    c.append_child("v").text().set(d->toString().c_str());
    return true;
}

bool XlsxWorkbook::setDate(const QString& ref, const QDate& date)
{
    int r = 0, c = 0;
    if (!parseRef(ref, &r, &c)) {
        ++m_cellsSet;
        return fail(QStringLiteral("not a cell: ") + ref);
    }
    return setDate(r, c, date);
}

bool XlsxWorkbook::setDate(int row, int column, const QDate& date)
{
    ++m_cellsSet;
    m_modified = true;
    // An invalid date writes an empty text cell. A valid one becomes a day count, for example
    // 2000-01-01 gives 36526.
    if (!date.isValid())
        return setText(row, column, QString());
    // Spreadsheet serials count days from 1899-12-30.
    const qint64 serial = QDate(1899, 12, 30).daysTo(date);
    pugi::xml_node c = madeCell(row, column);
    if (!c)
        return false;
    clearValue(c);
    c.append_child("v").text().set(std::to_string(serial).c_str());
    // A date put in a cell of general format shows as a date (the reader's short date), not as
    // its day number; a cell formatted already keeps its format.
    if (m_styles) {
        // A cell without `s` uses style 0. Number format 0 is the built-in General format, and
        // only then is the style replaced by one derived from it with the date format.
        const int xf = c.attribute("s").as_int();
        const pugi::xml_node x = nth(m_styles->child("styleSheet").child("cellXfs"), xf);
        if (x.attribute("numFmtId").as_int() == 0) {
            StylePatch date;
            date.numberFormat = QStringLiteral("mm-dd-yy");
            setAttr(c, "s", QString::number(styleFor(xf, date)));
        }
    }
    return true;
}

bool XlsxWorkbook::setFormula(const QString& ref, const QString& formula)
{
    int r = 0, c = 0;
    if (!parseRef(ref, &r, &c)) {
        ++m_cellsSet;
        return fail(QStringLiteral("not a cell: ") + ref);
    }
    return setFormula(r, c, formula);
}

bool XlsxWorkbook::setFormula(int row, int column, const QString& formula)
{
    ++m_cellsSet;
    m_modified = true;
    pugi::xml_node c = madeCell(row, column);
    if (!c)
        return false;
    clearValue(c);
    // A leading "=" is dropped, so "=SUM(A1:A3)" is stored as "SUM(A1:A3)"; the cell has no cached
    // value or type.
    QString f = formula.trimmed();
    if (f.startsWith(QLatin1Char('=')))
        f.remove(0, 1);
    c.append_child("f").text().set(cleanText(f).toUtf8().constData());
    return true;
}

// Values in the rectangle are removed, but the cells and their styles stay.
void XlsxWorkbook::clearCells(const CellRect& rect)
{
    m_modified = true;
    for (pugi::xml_node row : worksheet().child("sheetData").children("row")) {
        const int r = row.attribute("r").as_int();
        if (r < rect.top || r > rect.bottom)
            continue;
        for (pugi::xml_node c : row.children("c")) {
            const int col = columnOf(c);
            if (col >= rect.left && col <= rect.right)
                clearValue(c);
        }
    }
}

// Parsed on first use; a missing or unparseable shared-string part is replaced by an empty
// document, so every index then gives an empty string.
QString XlsxWorkbook::sharedString(int index) const
{
    if (!m_shared) {
        const auto it = m_entries.find(QStringLiteral("xl/sharedStrings.xml"));
        m_shared = it == m_entries.end() ? std::make_unique<pugi::xml_document>() : parse(it->second);
        if (!m_shared)
            m_shared = std::make_unique<pugi::xml_document>();
    }
    // The strings by number, listed once: a look-up per cell stays cheap on a large sheet.
    if (m_sharedIndex.empty())
        for (pugi::xml_node si : m_shared->child("sst").children("si"))
            m_sharedIndex.push_back(si);
    // A negative index or one past the list gives an empty string.
    if (index < 0 || index >= int(m_sharedIndex.size()))
        return {};
    const pugi::xml_node si = m_sharedIndex[size_t(index)];
    QString out;
    // The texts of the string and of its runs, leaving out phonetic readings.
    for (pugi::xml_node n = si.first_child(); n;) {
        const bool text = std::strcmp(n.name(), "t") == 0, phonetic = std::strcmp(n.name(), "rPh") == 0;
        if (text)
            out += QString::fromUtf8(n.text().get());
        if (!text && !phonetic && n.first_child() && n.first_child().type() == pugi::node_element) {
            n = n.first_child();
            continue;
        }
        // Climbs back up until a node with a next sibling is found, stopping at `si` itself.
        while (n && n != si && !n.next_sibling())
            n = n.parent();
        if (!n || n == si)
            break;
        n = n.next_sibling();
    }
    return out;
}

QString XlsxWorkbook::cellValue(const QString& ref) const
{
    // `cell` is not const, but with `make` false it creates nothing.
    pugi::xml_node c = const_cast<XlsxWorkbook*>(this)->cell(ref, false);
    if (!c)
        return {};
    const std::string t = c.attribute("t").value();
    if (t == "inlineStr")
        return QString::fromUtf8(c.child("is").child("t").text().get());
    if (t == "s")
        return sharedString(c.child("v").text().as_int());
    if (c.child("f")) {
        // What the formula gives, as it will be saved; the formula itself when that is left
        // to the reading program.
        if (const std::optional<double> v = formulaResult(worksheet().child("sheetData"), c))
            return resultText(*v);
        return QLatin1Char('=') + QString::fromUtf8(c.child("f").text().get());
    }
    // Numbers, and dates as their day count, come back as the stored text of `v`.
    return QString::fromUtf8(c.child("v").text().get());
}

// Top and left are always 1; bottom and right are the largest row number and cell column present,
// so an empty sheet gives A1.
CellRect XlsxWorkbook::usedRange() const
{
    CellRect r{1, 1, 1, 1};
    for (pugi::xml_node row : worksheet().child("sheetData").children("row")) {
        r.bottom = std::max(r.bottom, row.attribute("r").as_int());
        for (pugi::xml_node c : row.children("c"))
            r.right = std::max(r.right, columnOf(c));
    }
    return r;
}

// Rows at or below `at` move down by `count` and their cells are renamed: after `insertRows(3,
// 2)`, B3 becomes B5.
void XlsxWorkbook::insertRows(int at, int count)
{
    m_modified = true;
    pugi::xml_node data = worksheet().child("sheetData");
    for (pugi::xml_node row : data.children("row")) {
        const int r = row.attribute("r").as_int();
        if (r < at)
            continue;
        // Every shifted row moves by the same amount, so the row order stays ascending.
        row.attribute("r") = r + count;
        for (pugi::xml_node c : row.children("c")) {
            int cr = 0, cc = 0;
            refOf(c, &cr, &cc);
            c.attribute("r") = refName(r + count, cc).toUtf8().constData();
        }
    }
    // Only merges starting at or below `at` move; one spanning `at` keeps its range.
    for (pugi::xml_node m : worksheet().child("mergeCells").children("mergeCell")) {
        CellRect x;
        if (parseRange(attr(m, "ref"), &x) && x.top >= at) {
            x.top += count, x.bottom += count;
            m.attribute("ref") = rectName(x).toUtf8().constData();
        }
    }
}

// Cell names, column definitions and merges from column `at` on move right by `count`.
void XlsxWorkbook::insertColumns(int at, int count)
{
    m_modified = true;
    for (pugi::xml_node row : worksheet().child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
            int cr = 0, cc = 0;
            refOf(c, &cr, &cc);
            if (cc >= at)
                c.attribute("r") = refName(cr, cc + count).toUtf8().constData();
        }
    // `min` and `max` shift separately, so a range spanning `at` widens: min 2, max 4 with
    // `insertColumns(3, 1)` becomes min 2, max 5.
    for (pugi::xml_node col : worksheet().child("cols").children("col")) {
        if (col.attribute("min").as_int() >= at)
            col.attribute("min") = col.attribute("min").as_int() + count;
        if (col.attribute("max").as_int() >= at)
            col.attribute("max") = col.attribute("max").as_int() + count;
    }
    for (pugi::xml_node m : worksheet().child("mergeCells").children("mergeCell")) {
        CellRect x;
        if (parseRange(attr(m, "ref"), &x) && x.left >= at) {
            x.left += count, x.right += count;
            m.attribute("ref") = rectName(x).toUtf8().constData();
        }
    }
}

// Replaces case-insensitively in text cells only and returns how many cells `setText` accepted;
// shared-string cells come out as inline strings.
int XlsxWorkbook::replaceText(const QString& what, const QString& with)
{
    m_error.clear(); // a cell the replacement would overfill leaves its reason here
    if (what.isEmpty())
        return 0;
    int changed = 0;
    // Edits are gathered first and written after the walk, so the walk reads the sheet as it was.
    std::vector<std::pair<QString, QString>> edits;
    for (pugi::xml_node row : worksheet().child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
            const std::string t = c.attribute("t").value();
            if (t != "inlineStr" && t != "s")
                continue;
            const QString ref = attr(c, "r");
            QString text = cellValue(ref);
            if (text.contains(what, Qt::CaseInsensitive))
                edits.emplace_back(ref, text.replace(what, with, Qt::CaseInsensitive));
        }
    // A cell whose new text `setText` refuses is not counted, and its reason is left in `m_error`.
    for (const auto& [ref, text] : edits)
        changed += setText(ref, text) ? 1 : 0;
    return changed;
}

// The clip keeps each cell's attributes and children, plus its offset from the rectangle's
// top-left corner.
std::shared_ptr<XlsxWorkbook::Clip> XlsxWorkbook::copy(const CellRect& rect) const
{
    auto clip = std::make_shared<Clip>();
    CellRect r = rect;
    const CellRect used = usedRange();
    // Only the bottom and right are clipped to the used range: B2:Z100 on a sheet used to D10
    // copies B2:D10, 9 rows by 3 columns.
    r.bottom = std::min(r.bottom, used.bottom);
    r.right = std::min(r.right, used.right);
    clip->rows = r.bottom - r.top + 1;
    clip->columns = r.right - r.left + 1;
    pugi::xml_node root = clip->cells.append_child("clip");
    for (pugi::xml_node row : worksheet().child("sheetData").children("row")) {
        const int rr = row.attribute("r").as_int();
        if (rr < r.top || rr > r.bottom)
            continue;
        for (pugi::xml_node c : row.children("c")) {
            const int cc = columnOf(c);
            if (cc < r.left || cc > r.right)
                continue;
            // The copy keeps `r`, `s`, `t` and its children; `dr` and `dc` are added for `paste`.
            pugi::xml_node copy = root.append_copy(c);
            copy.append_attribute("dr") = rr - r.top;
            copy.append_attribute("dc") = cc - r.left;
            // A shared string is taken as its text: the copy may go to another workbook.
            if (std::string(c.attribute("t").value()) == "s") {
                const QString text = sharedString(c.child("v").text().as_int());
                clearValue(copy);
                copy.append_attribute("t") = "inlineStr";
                copy.append_child("is").append_child("t").text().set(text.toUtf8().constData());
            }
        }
    }
    return clip;
}

// Each clip cell lands at its offset from (`row`, `column`): `dr` 1 and `dc` 2 pasted at row 5,
// column 3 goes to E6.
void XlsxWorkbook::paste(const Clip& clip, int row, int column)
{
    m_modified = true;
    for (pugi::xml_node c : clip.cells.child("clip").children("c")) {
        // A target outside what `cellAt` can make is skipped.
        pugi::xml_node target = cellAt(row + c.attribute("dr").as_int(), column + c.attribute("dc").as_int(), true);
        if (!target)
            continue;
        clearValue(target);
        // The target's style is removed first, so the source's `s` (when it has one) can be added
        // without a duplicate attribute; the style index is taken unchanged.
        target.remove_attribute("s");
        for (pugi::xml_attribute a : c.attributes())
            if (std::strcmp(a.name(), "r") != 0 && std::strcmp(a.name(), "dr") != 0 && std::strcmp(a.name(), "dc") != 0)
                target.append_attribute(a.name()) = a.value();
        for (pugi::xml_node k = c.first_child(); k; k = k.next_sibling())
            target.append_copy(k);
    }
}

} // namespace office
