/*
 * Answers spreadsheet automation paths such as "Range(...).Value", "ActiveChart.ChartType" and
 * "Workbooks.Open" by working on XlsxWorkbook objects directly. read parses a path, with a fast
 * path for Range("X").Select, and hands it to command. write parses and caches its path, then
 * routes it to application flags, charts, page setup, sheets or cell targets. Cell paths go
 * through resolve into a Target, then through readTarget or writeTarget. Style writes are gathered
 * into a StylePatch and applied by the workbook. State shared between calls: the open workbooks
 * (the last one is active), the selection and active cell, the active chart and its selected part
 * (which changes what "Selection" means), and the clip that copy and cut leave for paste.
 */
#include "services/XlsxExcelObject.h"

#include "services/OfficeAutomation.h"
#include "services/XlsxWorkbook.h"

#include <QClipboard>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>

#include "runtime/CallOut.h"
#include "runtime/Dialogs.h"
#include "runtime/RegionalTexts.h"

namespace office {

namespace {

// "B" or "3" names a whole column or row: as a range it is "B:B" or "3:3".
QString spanOf(const QString& a) { return a.contains(QLatin1Char(':')) ? a : a + QLatin1Char(':') + a; }

// Cells written by one value write at most: a whole column would be a million.
constexpr qint64 CellWriteLimit = 100000;

// Alignments by the spreadsheet's numbers. The first entry of a name is what a read answers.
const std::pair<int, const char*> HorizontalNames[] = {{-4131, "left"},  {-4108, "center"}, {-4152, "right"},
                                                       {-4130, "justify"}, {5, "fill"},      {7, "centerContinuous"},
                                                       {-4117, "distributed"}, {1, ""}};
// Reads answer the first entry whose name matches and fall back to -4107 when none does. Writes
// accept these numbers, the short list, or a number's low byte.
const std::pair<int, const char*> VerticalNames[] = {{-4160, "top"}, {-4108, "center"}, {-4107, "bottom"},
                                                     {-4130, "justify"}, {-4117, "distributed"}};

// A one-byte alignment argument cannot carry the negative numbers, so a byte also names an
// alignment: by its place in the spreadsheet's own short list (1 general, 2 left, 3 centre,
// 4 right, 5 fill, 6 justify, 7 centre across, 8 distributed; vertically 1 top, 2 centre,
// 3 bottom, 4 justify, 5 distributed), or as the low byte of the negative number, which is
// what a one-byte read of the alignment hands back.
std::optional<QString> alignmentName(bool horizontal, long n)
{
    // Short-list numbers are 1-based: horizontal 3 is "center", vertical 3 is "bottom". Horizontal
    // 1, 5 and 7 give the same names as the table entries with those numbers.
    static const char* const shortH[] = {"", "left", "center", "right", "fill", "justify", "centerContinuous", "distributed"};
    static const char* const shortV[] = {"top", "center", "bottom", "justify", "distributed"};
    // The short lists are checked before the tables, so a small positive number is always read as
    // a list position.
    if (horizontal && n >= 1 && n <= 8)
        return QString::fromLatin1(shortH[n - 1]);
    if (!horizontal && n >= 1 && n <= 5)
        return QString::fromLatin1(shortV[n - 1]);
    // A table entry matches its exact number or, for 128-255, the low byte of its negative number.
    // -4108 ends in the byte 0xF4, so 244 gives "center".
    const auto find = [&](const auto& table) -> std::optional<QString> {
        for (const auto& [k, v] : table)
            if (k == n || (k < 0 && n >= 128 && n <= 255 && (k & 0xff) == n))
                return QString::fromLatin1(v);
        return std::nullopt;
    };
    return horizontal ? find(HorizontalNames) : find(VerticalNames);
}
// Border edges by number, and line style and weight to the file's border styles.
const std::pair<int, const char*> EdgeNames[] = {{5, "diagonalDown"}, {6, "diagonalUp"}, {7, "left"},   {8, "top"},
                                                 {9, "bottom"},       {10, "right"},     {11, "insideV"}, {12, "insideH"}};

// Line -4142 or 0 means no border, returned as an empty style. Double ignores the weight. Solid
// and unknown lines pick thick, medium, hair or thin by weight. (-4115, -4138) gives
// "mediumDashed", and (-4118, 1) gives "hair".
QString borderStyle(long line, long weight)
{
    if (line == -4142 || line == 0)
        return {};
    const bool medium = weight == -4138, thick = weight == 4, hair = weight == 1;
    switch (line) {
    case -4115: return medium ? QStringLiteral("mediumDashed") : QStringLiteral("dashed");
    case -4118: return hair ? QStringLiteral("hair") : QStringLiteral("dotted");
    case -4119: return QStringLiteral("double");
    case 4: return medium ? QStringLiteral("mediumDashDot") : QStringLiteral("dashDot");
    case 5: return medium ? QStringLiteral("mediumDashDotDot") : QStringLiteral("dashDotDot");
    case 13: return QStringLiteral("slantDashDot");
    default: return thick ? QStringLiteral("thick") : medium ? QStringLiteral("medium") : hair ? QStringLiteral("hair") : QStringLiteral("thin");
    }
}

// Reverses borderStyle into a line and weight pair; an empty style means no line with weight 2.
// "DashDotDot" is tested before "DashDot" because the longer name contains the shorter. "ashed"
// matches both "dashed" and "mediumDashed". Any other name is a solid line weighted by its name,
// so "thick" gives {1, 4}.
std::pair<long, long> lineAndWeight(const QString& style)
{
    if (style.isEmpty())
        return {-4142, 2};
    if (style == QLatin1String("double"))
        return {-4119, 4};
    if (style.contains(QLatin1String("DashDotDot"), Qt::CaseInsensitive))
        return {5, style.startsWith(QLatin1String("medium")) ? -4138 : 2};
    if (style.contains(QLatin1String("DashDot"), Qt::CaseInsensitive))
        return {style == QLatin1String("slantDashDot") ? 13 : 4, style.startsWith(QLatin1String("medium")) ? -4138 : 2};
    if (style.contains(QLatin1String("ashed")))
        return {-4115, style.startsWith(QLatin1String("medium")) ? -4138 : 2};
    if (style == QLatin1String("dotted"))
        return {-4118, 2};
    if (style == QLatin1String("hair"))
        return {1, 1};
    return {1, style == QLatin1String("thick") ? 4 : style == QLatin1String("medium") ? -4138 : 2};
}

// A colour index of the spreadsheet palette (1-56) to the file's indexed colours (8-63).
std::optional<QString> indexColour(long index)
{
    // -4105 and 0 mean automatic, and -4142 means no colour, returned as an empty text. 1-56 shift
    // by 7 into the file's indexed colours, so 3 gives "indexed:10". Anything else returns nullopt
    // for the caller to report.
    if (index == -4105 || index == 0)
        return QStringLiteral("auto");
    if (index == -4142)
        return QString();
    if (index >= 1 && index <= 56)
        return QStringLiteral("indexed:%1").arg(index + 7);
    return std::nullopt;
}

// "indexed:10" gives 3. An empty colour reads as automatic (-4105), and any other form, such as an
// rgb colour, reads as 0.
long colourIndexOf(const QString& colour)
{
    if (colour.startsWith(QLatin1String("indexed:")))
        return colour.mid(8).toLong() - 7;
    return colour.isEmpty() ? -4105 : 0;
}

// The colour numbers of the protocol are red + 256 * green + 65536 * blue.
QString rgbColour(long bgr)
{
    // Swaps the low and high bytes and prefixes an opaque alpha: 255 (pure red in this numbering)
    // becomes "rgb:FFFF0000".
    const long rgb = ((bgr & 0xff) << 16) | (bgr & 0xff00) | ((bgr >> 16) & 0xff);
    return QStringLiteral("rgb:FF") + QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// The C locale and 15 significant digits always give a '.' decimal point, and 0.1 prints as "0.1"
// rather than its full binary expansion.
QString number(double v) { return QLocale::c().toString(v, 'g', 15); }

// A text that a cell takes as a number: digits with an optional minus sign and point. Leading
// zeros ("0012", a postal code) keep it a text, since the number would drop them.
bool numericText(const QString& text)
{
    // -?(0|[1-9][0-9]{0,14})(\.[0-9]{1,15})?, checked by hand: every text written is asked.
    const QStringView t = QStringView(text).trimmed();
    // Examples: "-12.50" passes; "0012" and "1." fail; a 16-digit integer fails because the digit
    // run stops at 15 and leaves characters over; "" and ".5" fail on the first-digit check.
    auto digit = [](QChar ch) { return ch >= u'0' && ch <= u'9'; };
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && t[i] == u'-')
        ++i;
    if (i == n || !digit(t[i]))
        return false;
    // A leading 0 may stand only alone before the point, so "0.5" passes and "05" does not.
    if (t[i] == u'0') {
        ++i;
    } else {
        const qsizetype from = i;
        while (i < n && digit(t[i]) && i - from < 15)
            ++i;
    }
    if (i < n && t[i] == u'.') {
        const qsizetype from = ++i;
        while (i < n && digit(t[i]) && i - from < 15)
            ++i;
        if (i == from)
            return false;
    }
    return i == n;
}

// A table format applied to a block: its first row as the heading, its last as the totals
// when the format has them, numbers in the format's style, and its columns fitted.
bool autoFormat(XlsxWorkbook* b, const CellRect& r, int format)
{
    // The four patches are applied to separate rows of the block. Unknown formats return false,
    // which the caller reports as unsupported.
    StylePatch heading, body, totals, alternate;
    auto edge = [](StylePatch& p, const char* side, const char* style) { p.edges.push_back({QString::fromLatin1(side), QString::fromLatin1(style), std::nullopt}); };
    bool hasTotals = false, striped = false;
    // Format none clears bold, fill, font colour and all six edges across the whole block with the
    // body patch.
    if (format == -4142 || format == 0) { // none: the plain cells
        for (StylePatch* p : {&heading, &body}) {
            p->bold = false, p->fillColour = QString(), p->fontColour = QString();
            for (const char* side : {"left", "right", "top", "bottom", "insideV", "insideH"})
                edge(*p, side, "");
        }
        return b->applyStyle(r, body);
    }
    heading.bold = true;
    switch (format) {
    // -4154 has a medium top and no totals row. 1 has a medium top and totals. 2 and 3 have a thin
    // top and totals, and 3 also colours the heading. Every colour here is a palette index shifted
    // by 7, as indexColour does.
    case -4154: case 1: case 2: case 3: // simple and classic
        edge(heading, "bottom", "thin");
        edge(heading, "top", format == 1 || format == -4154 ? "medium" : "thin");
        hasTotals = format != -4154;
        if (format == 3)
            heading.fillColour = QStringLiteral("indexed:%1").arg(11 + 7), heading.fontColour = QStringLiteral("indexed:%1").arg(2 + 7);
        break;
    case 4: case 5: case 6: case 17: // accounting
        body.numberFormat = QStringLiteral("#,##0.00");
        edge(heading, "bottom", "thin");
        hasTotals = true;
        break;
    case 7: case 8: case 9: // colour
        heading.fillColour = QStringLiteral("indexed:%1").arg((format == 7 ? 53 : format == 8 ? 11 : 10) + 7);
        heading.fontColour = QStringLiteral("indexed:%1").arg(2 + 7);
        body.fillColour = QStringLiteral("indexed:%1").arg((format == 7 ? 40 : format == 8 ? 37 : 35) + 7);
        break;
    case 10: case 11: case 12: // lists
        heading.fillColour = QStringLiteral("indexed:%1").arg(56 + 7);
        heading.fontColour = QStringLiteral("indexed:%1").arg(2 + 7);
        // Every second row from the second body row takes the alternate fill.
        alternate.fillColour = QStringLiteral("indexed:%1").arg(15 + 7);
        striped = true;
        break;
    case 13: case 14: // raised cells
        for (StylePatch* p : {&heading, &body}) {
            p->fillColour = QStringLiteral("indexed:%1").arg(15 + 7);
            for (const char* side : {"left", "right", "top", "bottom", "insideV", "insideH"})
                edge(*p, side, "thin");
        }
        break;
    case 15: case 16: // local
        for (const char* side : {"left", "right", "top", "bottom", "insideV", "insideH"})
            edge(body, side, "thin");
        heading.edges = body.edges;
        break;
    default:
        return false;
    }
    // The totals row copies the body patch, number format included, then adds bold and a top edge,
    // which is double for format 5.
    if (hasTotals) {
        totals = body;
        totals.bold = true;
        edge(totals, "top", format == 5 ? "double" : "thin");
    }
    bool ok = true;
    // Body rows run from the row under the heading to the row above the totals. A1:D5 with totals
    // gives heading 1, body 2-4 and totals 5. A two-row block keeps its second row as body with no
    // totals row.
    if (r.bottom > r.top)
        ok = b->applyStyle({r.top + 1, r.left, hasTotals && r.bottom > r.top + 1 ? r.bottom - 1 : r.bottom, r.right}, body);
    // Patches go on in order body, stripes, totals, heading, so where they overlap the later one
    // wins: the totals row, for example, keeps its own look over a stripe.
    if (striped)
        for (int row = r.top + 2; row <= r.bottom; row += 2)
            ok = b->applyStyle({row, r.left, row, r.right}, alternate) && ok;
    if (hasTotals && r.bottom > r.top + 1)
        ok = b->applyStyle({r.bottom, r.left, r.bottom, r.right}, totals) && ok;
    ok = b->applyStyle({r.top, r.left, r.top, r.right}, heading) && ok;
    // The columns are fitted whether or not every style was applied, and the result reports only
    // the style steps.
    b->autoFitColumns(r.left, r.right);
    return ok;
}

// Answers reads and writes of automation paths on the workbooks it opens. Every path parsed or
// refused, and every failure, goes through fail(), and such a call answers an empty text.
class XlsxExcelObject : public AutomationObject {
public:
    QString read(const QString& path) override;
    void write(const QString& path, const QVariant& value) override;

private:
    // A resolved cell target: its block, whether it stands for whole columns or whole rows, and
    // where the members acting on it begin.
    struct Target {
        CellRect rect;
        bool columns = false, rows = false;
        size_t next = 0; // the first member after the target
    };
    // Only the last workbook opened is ever acted on. Closing it makes the previous one active
    // again.
    XlsxWorkbook* book()
    {
        if (m_books.empty()) {
            fail(QStringLiteral("no active workbook"));
            return nullptr;
        }
        return m_books.back().get();
    }
    bool resolve(const std::vector<PathMember>& m, Target* t);
    QString readTarget(const Target& t, const std::vector<PathMember>& m, const QString& path);
    void writeTarget(const Target& t, const std::vector<PathMember>& m, const QVariant& value, const QString& path);
    void setValue(XlsxWorkbook* b, int row, int column, const QVariant& value, bool formula);
    QString command(const std::vector<PathMember>& m, const QString& path);
    QString sheets(const std::vector<PathMember>& m, size_t at, const QVariant* value);
    // Selecting cells drops any chart part selection, so "Selection" means cells again. The active
    // cell becomes the block's top-left cell.
    void select(const CellRect& r)
    {
        m_chartPart = ChartPart::None;
        m_selection = r;
        m_active = {r.top, r.left, r.top, r.left};
    }
    QString charts(const std::vector<PathMember>& m, const QVariant* value, const QString& path);
    void unsupported(const QString& path) { fail(QStringLiteral("unsupported automation path: ") + path); }
    void notAvailable(const QString& what) { fail(QStringLiteral("not available: ") + what); }
    // Used when sheets or workbooks change, since a selection on the previous sheet would not
    // apply to the new one.
    void resetSelection()
    {
        m_selection = m_active = CellRect{};
        m_chartPart = ChartPart::None;
    }
    void paste();
    bool saveTo(XlsxWorkbook* b, const QString& path);
    bool readyToClose(XlsxWorkbook* b, const PathMember& close);

    // The chart the chart paths act on, and the part of it "Selection" stands for once selected.
    enum class ChartPart { None, Area, Plot, Legend };
    // Index into the active workbook's charts, or -1. It is reset whenever the active workbook
    // changes.
    int m_chart = -1;
    ChartPart m_chartPart = ChartPart::None;
    std::vector<std::unique_ptr<XlsxWorkbook>> m_books;
    CellRect m_selection, m_active;
    // Visible, ScreenUpdating and the window state are only stored and echoed back. m_alerts also
    // decides whether saves and closes ask the user.
    bool m_visible = false, m_alerts = true, m_updating = true;
    // The value reads answer until a caller writes another.
    int m_windowState = -4143;
    std::shared_ptr<XlsxWorkbook::Clip> m_clip;
    // The block a Cut came from, cleared by the next paste of that clip.
    std::optional<CellRect> m_cut;
    QString m_clipText; // what our copy put on the clipboard
    // The last path written, parsed: a caller filling cells writes the same path each time.
    QString m_writePath;
    // Shared with write() so the parsed members outlive any reentrant write that replaces the
    // cache.
    std::shared_ptr<const std::vector<PathMember>> m_writeMembers;
};

// The first member names the target; t->next says where the members acting on it begin. It is 1
// unless "Selection.Columns" or "Selection.Rows" take the second member too. Unknown heads and
// wrong argument counts return false.
bool XlsxExcelObject::resolve(const std::vector<PathMember>& m, Target* t)
{
    if (m.empty())
        return false;
    const QString& head = m[0].name;
    auto named = [&](const char* n) { return sameName(head, n); };
    t->next = 1;
    if (named("Range") && m[0].args.size() == 1)
        return XlsxWorkbook::parseRange(m[0].args[0], &t->rect);
    // Rows and columns are 1-based and limited to the sheet's size of 1048576 by 16384.
    if (named("Cells") && m[0].args.size() == 2) {
        const int r = m[0].args[0].toInt(), c = m[0].args[1].toInt();
        if (r < 1 || c < 1 || r > 1048576 || c > 16384)
            return false;
        t->rect = {r, c, r, c};
        return true;
    }
    // Cells without arguments is the whole sheet.
    if (named("Cells") && !m[0].hasArgs) {
        t->rect = {1, 1, 1048576, 16384};
        return true;
    }
    // A text argument is a column letter or a span: "B" becomes "B:B". A number picks one column.
    if (named("Columns") && m[0].args.size() == 1) {
        const QString a = m[0].arg(0);
        int c = 0;
        if (m[0].isText(0)) {
            CellRect r;
            if (!XlsxWorkbook::parseRange(spanOf(a), &r))
                return false;
            t->rect = r;
        } else if ((c = a.toInt()) >= 1 && c <= 16384) {
            t->rect = {1, c, 1048576, c};
        } else {
            return false;
        }
        t->columns = true;
        return true;
    }
    // spanOf turns "3" into "3:3". Anything that does not span the full width is refused, so a
    // cell such as "A3" is not taken as a row.
    if (named("Rows") && m[0].args.size() == 1) {
        const QString a = m[0].arg(0);
        CellRect r;
        if (!XlsxWorkbook::parseRange(spanOf(a), &r) || r.right != 16384)
            return false;
        t->rect = r;
        t->rows = true;
        return true;
    }
    // Without a following Columns or Rows member, a block reaching the first and last row counts
    // as whole columns, and one reaching the first and last column counts as whole rows.
    if (named("Selection") || named("ActiveCell")) {
        t->rect = named("Selection") ? m_selection : m_active;
        // "Selection.Columns.ColumnWidth", "Selection.Rows.AutoFit"
        if (m.size() > 2 && sameName(m[1].name, "Columns") && !m[1].hasArgs)
            t->columns = true, t->next = 2;
        else if (m.size() > 2 && sameName(m[1].name, "Rows") && !m[1].hasArgs)
            t->rows = true, t->next = 2;
        else {
            t->columns = t->rect.top == 1 && t->rect.bottom == 1048576;
            t->rows = t->rect.left == 1 && t->rect.right == 16384;
        }
        return true;
    }
    return false;
}

// Typed numbers and dates are written as such. A CellNumber keeps its decimal text, integers are
// written exactly, and doubles get 15 significant digits. A text is a formula only when formula is
// set and it starts with '='. So "=A1" written through Value is stored as literal text, and "0012"
// stays text.
void XlsxExcelObject::setValue(XlsxWorkbook* b, int row, int column, const QVariant& value, bool formula)
{
    bool done = false;
    const int type = value.userType();
    if (type == qMetaTypeId<CellNumber>()) {
        done = b->setNumber(row, column, value.value<CellNumber>().decimal);
    } else if (type == QMetaType::QDate) {
        done = b->setDate(row, column, value.toDate());
    } else if (type == QMetaType::Int || type == QMetaType::LongLong) {
        done = b->setNumber(row, column, QString::number(value.toLongLong()));
    } else if (type == QMetaType::Double) {
        done = b->setNumber(row, column, number(value.toDouble()));
    } else {
        const QString text = value.toString();
        if (formula && QStringView(text).trimmed().startsWith(QLatin1Char('=')))
            done = b->setFormula(row, column, text);
        else if (numericText(text)) // as a spreadsheet takes a typed number
            done = b->setNumber(row, column, text.trimmed());
        else // any other text is literal, whatever it begins with
            done = b->setText(row, column, text);
    }
    // The failure is reported, but a loop writing many cells goes on with the next one.
    if (!done)
        fail(b->error());
}

// Reads answer for the block's top-left cell. Names that are commands act on the whole block and
// answer "True".
QString XlsxExcelObject::readTarget(const Target& t, const std::vector<PathMember>& m, const QString& path)
{
    XlsxWorkbook* b = book();
    if (!b)
        return {};
    const size_t i = t.next;
    auto rest = [&](std::initializer_list<const char*> names) { return is(m, names, i); };
    if (rest({"Select"})) {
        select(t.rect);
        return QStringLiteral("True");
    }
    // Value, both formula forms and Text all answer the stored cell value of the top-left cell.
    if (rest({"Value"}) || rest({"FormulaR1C1"}) || rest({"Formula"}) || rest({"Text"}))
        return b->cellValue(XlsxWorkbook::columnName(t.rect.left) + QString::number(t.rect.top));
    const CellStyle s = b->styleAt(t.rect.top, t.rect.left);
    if (rest({"Font", "Bold"}))
        return flagText(s.bold);
    if (rest({"Font", "Italic"}))
        return flagText(s.italic);
    if (rest({"Font", "Name"}))
        return s.fontName;
    if (rest({"Font", "Size"}))
        return number(s.fontSize);
    // No underline reads as -4142, double as -4119, and any other kind as 2.
    if (rest({"Font", "Underline"}))
        return QString::number(s.underline.isEmpty() ? -4142 : s.underline == QLatin1String("double") ? -4119 : 2);
    if (rest({"Font", "ColorIndex"}))
        return QString::number(colourIndexOf(s.fontColour));
    // No fill reads as -4142 (none), while no font colour reads as -4105 (automatic) through
    // colourIndexOf.
    if (rest({"Interior", "ColorIndex"}))
        return QString::number(s.fillColour.isEmpty() ? -4142 : colourIndexOf(s.fillColour));
    if (rest({"WrapText"}))
        return flagText(s.wrap);
    if (rest({"Locked"}))
        return flagText(s.locked);
    if (rest({"NumberFormat"}))
        return s.numberFormat;
    // The first table entry carrying the style's name answers. With no match the answer is 1.
    if (rest({"HorizontalAlignment"})) {
        for (const auto& [n, name] : HorizontalNames)
            if (s.horizontal == QLatin1String(name))
                return QString::number(n);
        return QStringLiteral("1");
    }
    if (rest({"VerticalAlignment"})) {
        for (const auto& [n, name] : VerticalNames)
            if (s.vertical == QLatin1String(name))
                return QString::number(n);
        return QStringLiteral("-4107");
    }
    if (rest({"MergeCells"}))
        return flagText(b->isMerged(t.rect));
    // An unset width or height, read as 0 or less, answers the defaults 8.43 and 15.
    if (rest({"ColumnWidth"})) {
        const double w = b->columnWidth(t.rect.left);
        return number(w > 0 ? w : 8.43);
    }
    if (rest({"RowHeight"})) {
        const double h = b->rowHeight(t.rect.top);
        return number(h > 0 ? h : 15);
    }
    // "Borders(n).LineStyle" and "Borders(n).Weight". An unknown edge number finds no border and
    // answers -4142 or 2. A bottom or right edge is read at the bottom-right cell clamped to the
    // used range: Range("A1:C1048576").Borders(9) with data to row 20 reads C20.
    if (m.size() == i + 2 && sameName(m[i].name, "Borders")) {
        QString edge;
        for (const auto& [n, name] : EdgeNames)
            if (m[i].arg(0).toInt() == n)
                edge = QString::fromLatin1(name);
        const CellStyle corner = edge == QLatin1String("bottom") || edge == QLatin1String("right")
                                     ? b->styleAt(std::min(t.rect.bottom, b->usedRange().bottom), std::min(t.rect.right, b->usedRange().right))
                                     : s;
        const QString style = corner.borders.count(edge) ? corner.borders.at(edge) : QString();
        const auto [line, weight] = lineAndWeight(style);
        if (sameName(m[i + 1].name, "LineStyle"))
            return QString::number(line);
        if (sameName(m[i + 1].name, "Weight"))
            return QString::number(weight);
    }
    // Commands on a target
    if (rest({"Merge"})) {
        b->merge(t.rect, true);
        return QStringLiteral("True");
    }
    if (rest({"UnMerge"})) {
        b->merge(t.rect, false);
        return QStringLiteral("True");
    }
    if (rest({"AutoFit"})) {
        if (t.columns)
            b->autoFitColumns(t.rect.left, t.rect.right);
        else if (t.rows)
            b->autoFitRows(t.rect.top, t.rect.bottom);
        else
            unsupported(path);
        return QStringLiteral("True");
    }
    // The count is the block's height or width: Rows("3:5").Insert inserts 3 rows at row 3.
    if (rest({"Insert"})) {
        if (t.rows)
            b->insertRows(t.rect.top, t.rect.bottom - t.rect.top + 1);
        else if (t.columns)
            b->insertColumns(t.rect.left, t.rect.right - t.rect.left + 1);
        else
            notAvailable(QStringLiteral("inserting cells other than whole rows or columns"));
        return QStringLiteral("True");
    }
    if (rest({"AutoFilter"})) {
        b->setAutoFilter(t.rect);
        return QStringLiteral("True");
    }
    // The clip holds the block for this program's own paste. Cut also remembers the source, which
    // is cleared only when that clip is pasted.
    if (rest({"Copy"}) || rest({"Cut"})) {
        m_clip = b->copy(t.rect);
        m_cut.reset();
        if (sameName(m[i].name, "Cut"))
            m_cut = t.rect;
        // Other programs get the values as tab-separated text.
        QStringList lines;
        // The text covers only the used part of the block, so Range("A:A").Copy with data to row
        // 10 gives 10 lines.
        const CellRect used = b->usedRange();
        for (int r = t.rect.top; r <= std::min(t.rect.bottom, used.bottom); ++r) {
            QStringList cells;
            for (int c = t.rect.left; c <= std::min(t.rect.right, used.right); ++c)
                cells << b->cellValue(XlsxWorkbook::columnName(c) + QString::number(r));
            lines << cells.join(QLatin1Char('\t'));
        }
        m_clipText = lines.join(QLatin1Char('\n'));
        // The clipboard is written only under a GUI application. m_clipText is kept either way for
        // paste to compare against.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::clipboard()->setText(m_clipText);
        return QStringLiteral("True");
    }
    // The target is selected first, so paste puts the data at its top-left cell.
    if (rest({"Paste"})) {
        select(t.rect);
        paste();
        return QStringLiteral("True");
    }
    if (rest({"Replace"}) && m[i].args.size() >= 2) {
        b->replaceText(m[i].args[0], m[i].args[1]);
        if (!b->error().isEmpty())
            fail(b->error());
        return QStringLiteral("True");
    }
    // AutoFormat without an argument uses format 1.
    if (rest({"AutoFormat"})) {
        // One cell stands for the filled block around it.
        CellRect r = t.rect;
        if (r.top == r.bottom && r.left == r.right)
            r = b->usedRange();
        if (!autoFormat(b, r, m[i].args.isEmpty() ? 1 : int(toLong(m[i].arg(0)))))
            unsupported(path);
        return QStringLiteral("True");
    }
    unsupported(path);
    return {};
}

// Pastes at the active cell. The clip is used when the clipboard still holds the text this
// object's copy put there; otherwise the clipboard text is parsed. Without a GUI the stored text
// compares with itself, so an existing clip always wins.
void XlsxExcelObject::paste()
{
    XlsxWorkbook* b = book();
    if (!b)
        return;
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    const QString text = gui ? QGuiApplication::clipboard()->text() : m_clipText;
    if (m_clip && text == m_clipText) {
        // A cut source is cleared before the paste and forgotten, so a second paste copies without
        // clearing again.
        if (m_cut) {
            b->clearCells(*m_cut);
            m_cut.reset();
        }
        b->paste(*m_clip, m_active.top, m_active.left);
        return;
    }
    if (text.isEmpty())
        return fail(QStringLiteral("nothing to paste"));
    // Text from elsewhere: numbers become numbers, and "=..." is a formula, as the text asks.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Lines split at '\n' with '\r' removed and fields split at tabs, placed from the active cell
    // rightward and downward.
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const QStringList fields = QString(lines[r]).remove(QLatin1Char('\r')).split(QLatin1Char('\t'));
        for (qsizetype c = 0; c < fields.size(); ++c) {
            const int row = m_active.top + int(r), column = m_active.left + int(c);
            bool isNumber = false;
            // Any text the C locale reads as a number, "0012" included, is pasted as a number,
            // unlike a typed Value write. Everything else goes through setValue with formulas
            // allowed, so "=SUM(A1:A2)" becomes a formula.
            QLocale::c().toDouble(fields[c].trimmed(), &isNumber);
            if (isNumber && b->setNumber(row, column, fields[c].trimmed()))
                continue;
            setValue(b, row, column, fields[c], true);
        }
    }
}

// Writes apply to every cell of the target. A style write becomes one StylePatch applied to the
// whole block at the end.
void XlsxExcelObject::writeTarget(const Target& t, const std::vector<PathMember>& m, const QVariant& value, const QString& path)
{
    XlsxWorkbook* b = book();
    if (!b)
        return;
    const size_t i = t.next;
    auto rest = [&](std::initializer_list<const char*> names) { return is(m, names, i); };
    // Only the "Formula" member writes formulas; FormulaR1C1 and Value store a leading '=' as
    // text.
    if (rest({"Value"}) || rest({"FormulaR1C1"}) || rest({"Formula"})) {
        const bool formula = sameName(m[i].name, "Formula");
        // The cell count is checked before anything is written. Range("A1:J10000") is exactly
        // 100000 cells and passes; a whole column of 1048576 cells is refused outright.
        const qint64 count = qint64(t.rect.bottom - t.rect.top + 1) * (t.rect.right - t.rect.left + 1);
        if (count > CellWriteLimit)
            return fail(QStringLiteral("too many cells for one value: ") + path);
        for (int r = t.rect.top; r <= t.rect.bottom; ++r)
            for (int c = t.rect.left; c <= t.rect.right; ++c)
                setValue(b, r, c, value, formula);
        return;
    }
    // The value's text and its number are worked out once for whichever style member matches
    // below.
    const QString text = value.toString();
    const long n = toLong(text);
    StylePatch p;
    // Width, height and merging go to the workbook directly rather than through the patch.
    if (rest({"ColumnWidth"}))
        return b->setColumnWidth(t.rect.left, t.rect.right, QLocale::c().toDouble(text));
    if (rest({"RowHeight"}))
        return b->setRowHeight(t.rect.top, t.rect.bottom, QLocale::c().toDouble(text));
    if (rest({"MergeCells"}))
        return b->merge(t.rect, toFlag(value));
    if (rest({"Font", "Bold"}))
        p.bold = toFlag(value);
    else if (rest({"Font", "Italic"}))
        p.italic = toFlag(value);
    else if (rest({"Font", "Name"}))
        p.fontName = text;
    else if (rest({"Font", "Size"}))
        p.fontSize = QLocale::c().toDouble(text);
    else if (rest({"Font", "Underline"}))
        p.underline = n == -4119 ? QStringLiteral("double") : (n == -4142 || n == 0) ? QString() : QStringLiteral("single");
    else if (rest({"Font", "ColorIndex"})) {
        // Automatic and none both clear the font colour, so the cell falls back to its default.
        const auto c = indexColour(n);
        if (!c)
            return fail(QStringLiteral("not a colour index: ") + text);
        p.fontColour = *c == QLatin1String("auto") ? QString() : *c;
    } else if (rest({"Font", "Color"}))
        p.fontColour = rgbColour(n);
    else if (rest({"Interior", "ColorIndex"})) {
        const auto c = indexColour(n);
        if (!c)
            return fail(QStringLiteral("not a colour index: ") + text);
        p.fillColour = *c == QLatin1String("auto") ? QString() : *c;
    } else if (rest({"Interior", "Color"}))
        p.fillColour = rgbColour(n);
    else if (rest({"WrapText"}))
        p.wrap = toFlag(value);
    else if (rest({"Locked"}))
        p.locked = toFlag(value);
    else if (rest({"NumberFormat"}))
        p.numberFormat = text;
    else if (rest({"HorizontalAlignment"}) || rest({"VerticalAlignment"})) {
        const bool h = sameName(m[i].name, "HorizontalAlignment");
        const std::optional<QString> name = alignmentName(h, n);
        if (!name)
            return fail(QStringLiteral("not an alignment: ") + text);
        (h ? p.horizontal : p.vertical) = *name;
    } else if (m.size() == i + 2 && sameName(m[i].name, "Borders")) {
        QString edge;
        for (const auto& [k, name] : EdgeNames)
            if (m[i].arg(0).toInt() == k)
                edge = QString::fromLatin1(name);
        if (edge.isEmpty())
            return fail(QStringLiteral("not a border: ") + m[i].arg(0));
        const QString member = m[i + 1].name.toLower();
        // Line style and weight arrive one by one: each keeps what the other set.
        const CellStyle s = b->styleAt(t.rect.top, t.rect.left);
        const QString sideName = edge == QLatin1String("insideV") ? QStringLiteral("left") : edge == QLatin1String("insideH") ? QStringLiteral("top") : edge;
        // Setting LineStyle keeps the weight already there, and setting Weight keeps the line, or
        // a solid one when there is none. A dashed border with Weight = -4138 becomes
        // "mediumDashed".
        auto [line, weight] = lineAndWeight(s.borders.count(sideName) ? s.borders.at(sideName) : QString());
        StylePatch::Edge e{edge, std::nullopt, std::nullopt};
        if (member == QLatin1String("linestyle"))
            e.style = borderStyle(n, weight);
        else if (member == QLatin1String("weight"))
            e.style = borderStyle(line == -4142 ? 1 : line, n);
        else if (member == QLatin1String("colorindex")) {
            const auto c = indexColour(n);
            if (!c)
                return fail(QStringLiteral("not a colour index: ") + text);
            e.colour = *c == QLatin1String("auto") ? QString() : *c;
        } else if (member == QLatin1String("color"))
            e.colour = rgbColour(n);
        else
            return unsupported(path);
        p.edges.push_back(e);
    } else
        return unsupported(path);
    // One call styles every cell of the target; a workbook error is passed on through fail.
    if (!b->applyStyle(t.rect, p))
        fail(b->error());
}

// m[0] is Sheets, Worksheets or ActiveSheet, and at is where the sheet's member starts. A text
// argument names a sheet and a number counts from 1. With a value the call is a write, of which
// only Name is supported.
QString XlsxExcelObject::sheets(const std::vector<PathMember>& m, size_t at, const QVariant* value)
{
    XlsxWorkbook* b = book();
    if (!b)
        return {};
    int index = b->activeSheet();
    if (!sameName(m[0].name, "ActiveSheet")) {
        if (m[0].hasArgs) {
            index = m[0].isText(0) ? b->sheetIndex(m[0].arg(0)) : m[0].arg(0).toInt() - 1;
            if (index < 0 || index >= b->sheetCount()) {
                fail(QStringLiteral("no such sheet: ") + m[0].arg(0));
                return {};
            }
        } else {
            // The collection itself
            if (is(m, {"Count"}, 1))
                return QString::number(b->sheetCount());
            if (is(m, {"Add"}, 1)) {
                if (!b->addSheet())
                    fail(b->error());
                resetSelection();
                return QStringLiteral("True");
            }
            fail(QStringLiteral("unsupported automation path: ") + m[0].name + QStringLiteral("..."));
            return {};
        }
    }
    // A member matches only when it is the last one in the path.
    auto member = [&](const char* n) { return m.size() == at + 1 && sameName(m[at].name, n); };
    if (value) {
        if (member("Name") && !b->setSheetName(index, value->toString()))
            fail(b->error());
        else if (!member("Name"))
            fail(QStringLiteral("unsupported automation path: sheet member ") + (at < m.size() ? m[at].name : QString()));
        return {};
    }
    if (member("Name"))
        return b->sheetName(index);
    if (member("Index"))
        return QString::number(index + 1);
    // Changing or deleting sheets clears the selection, which belonged to the previous sheet.
    if (member("Select") || member("Activate")) {
        b->selectSheet(index);
        resetSelection();
        return QStringLiteral("True");
    }
    if (member("Delete")) {
        if (!b->deleteSheet(index))
            fail(b->error());
        resetSelection();
        return QStringLiteral("True");
    }
    // The sheet is selected first because protect acts on the active sheet. The first argument,
    // empty when missing, is passed as the password.
    if (member("Protect")) {
        b->selectSheet(index);
        b->protect(m[at].arg(0));
        return QStringLiteral("True");
    }
    if (member("Paste")) {
        paste();
        return QStringLiteral("True");
    }
    // No call is made here: printing is refused with an explanation.
    if (member("PrintOut")) {
        notAvailable(QStringLiteral("printing a workbook needs a spreadsheet program; open the saved file and print it there"));
        return {};
    }
    fail(QStringLiteral("unsupported automation path: sheet member ") + (at < m.size() ? m[at].name : QString()));
    return {};
}

// Charts.Add, the active chart's members, and "Selection" while a part of the chart is selected.
QString XlsxExcelObject::charts(const std::vector<PathMember>& m, const QVariant* value, const QString& path)
{
    // Handles the active chart: Charts.Add creates it, other paths read or change its model, and
    // "Selection" addresses its frame once a part of it has been selected. Changes reach the file
    // only if they come before ActiveChart.Location places the chart.
    XlsxWorkbook* b = book();
    if (!b)
        return {};
    const QString True = QStringLiteral("True");
    if (is(m, {"Charts", "Add"}) && !value) {
        // The block selected, or the filled cells around the active one when only it is.
        CellRect source = m_selection;
        // A single selected cell stands for the whole used range.
        if (source.top == source.bottom && source.left == source.right)
            source = b->usedRange();
        m_chart = b->addChart(source);
        m_chartPart = ChartPart::None;
        if (m_chart < 0)
            return fail(b->error()), QString();
        // The name answered is "Chart" with the 1-based index.
        return QStringLiteral("Chart%1").arg(m_chart + 1);
    }
    ChartModel* c = b->chart(m_chart);
    if (!c)
        return fail(QStringLiteral("no active chart")), QString();
    const bool selection = sameName(m[0].name, "Selection");
    const QString text = value ? value->toString() : QString();
    const int n = int(toLong(text));
    if (selection) {
        // The plot area's frame when the plot is selected; otherwise the chart area's frame. The
        // legend has no frame here, only Position.
        ChartModel::Frame& f = m_chartPart == ChartPart::Plot ? c->plot : c->area;
        if (m_chartPart == ChartPart::Legend && is(m, {"Selection", "Position"})) {
            if (value)
                c->legend = n, c->hasLegend = true;
            return value ? QString() : QString::number(c->legend);
        }
        std::optional<int>* target = is(m, {"Selection", "Border", "ColorIndex"}) ? &f.borderColour
                                     : is(m, {"Selection", "Border", "Weight"})   ? &f.borderWeight
                                     : is(m, {"Selection", "Border", "LineStyle"}) ? &f.borderStyle
                                     : is(m, {"Selection", "Interior", "ColorIndex"}) ? &f.fill
                                                                                     : nullptr;
        if (m_chartPart != ChartPart::Legend && target) {
            if (value)
                *target = n;
            // A setting never written reads as -4105.
            return value ? QString() : QString::number(target->value_or(-4105));
        }
        // A pattern on a chart's outline is drawn as the plain line.
        if (m_chartPart != ChartPart::Legend && (is(m, {"Selection", "Border", "PatternColorIndex"}) || is(m, {"Selection", "Border", "Pattern"})))
            return value ? QString() : QStringLiteral("1");
        return unsupported(path), QString();
    }
    // Writes set the field from the value and answer nothing; reads answer "True" or "False".
    auto flag = [&](bool& field) -> QString {
        if (value) {
            field = toFlag(*value);
            return {};
        }
        return flagText(field);
    };
    // Selecting a part makes later "Selection" paths reach this function through command and write
    // instead of the cells. Selecting the legend also turns it on.
    if (is(m, {"ActiveChart", "ChartArea", "Select"}) && !value)
        return m_chartPart = ChartPart::Area, True;
    if (is(m, {"ActiveChart", "PlotArea", "Select"}) && !value)
        return m_chartPart = ChartPart::Plot, True;
    if (is(m, {"ActiveChart", "Legend", "Select"}) && !value) {
        c->hasLegend = true;
        return m_chartPart = ChartPart::Legend, True;
    }
    // Location 1 places the chart on a new sheet, and 2 places it on the sheet named by the second
    // argument, or on the active sheet. A chart can be placed only once.
    if (is(m, {"ActiveChart", "Location"}) && !value) {
        const int where = m[1].arg(0).toInt();
        if (where != 1 && where != 2)
            return fail(QStringLiteral("not a chart location: ") + m[1].arg(0)), QString();
        if (!b->placeChart(m_chart, where == 1, m[1].arg(1)))
            return fail(b->error()), QString();
        return True;
    }
    if (is(m, {"ActiveChart", "ChartType"})) {
        if (!value)
            return QString::number(c->type);
        // Only types the chart writer can draw are accepted, so a stored type is never drawn by
        // the fallback.
        if (!chartTypeKnown(n))
            return notAvailable(QStringLiteral("that chart type: ") + text), QString();
        c->type = n;
        return {};
    }
    if (is(m, {"ActiveChart", "HasTitle"}))
        return flag(c->hasTitle);
    if (is(m, {"ActiveChart", "ChartTitle", "Characters", "Text"}) || is(m, {"ActiveChart", "ChartTitle", "Text"})) {
        if (!value)
            return c->title;
        c->title = text;
        c->hasTitle = true;
        return {};
    }
    if (is(m, {"ActiveChart", "HasLegend"}))
        return flag(c->hasLegend);
    if (is(m, {"ActiveChart", "HasDataTable"}))
        return flag(c->dataTable);
    if (is(m, {"ActiveChart", "DataTable", "ShowLegendKey"}))
        return flag(c->dataTableKeys);
    // ApplyDataLabels without an argument shows values (kind 2).
    if (is(m, {"ActiveChart", "ApplyDataLabels"}) && !value) {
        c->labels = m[1].arg(0).isEmpty() ? 2 : m[1].arg(0).toInt();
        return True;
    }
    if (is(m, {"ActiveChart", "SeriesCollection", "Count"}) && !value)
        return QString::number(c->series.size());
    // The series number counts from 1 and the group must be 1 or 2.
    if (is(m, {"ActiveChart", "SeriesCollection", "AxisGroup"}) && m[1].hasArgs) {
        const int i = m[1].arg(0).toInt();
        if (i < 1 || i > int(c->series.size()))
            return fail(QStringLiteral("no series %1").arg(m[1].arg(0))), QString();
        if (!value)
            return QString::number(c->series[size_t(i - 1)].axisGroup);
        if (n != 1 && n != 2)
            return fail(QStringLiteral("not an axis group: ") + text), QString();
        c->series[size_t(i - 1)].axisGroup = n;
        return {};
    }
    // Axes(1), Axes(2) and Axes(3) index the model's per-axis arrays at 0-2. The chart writer
    // reads index 0 for the category axis and index 1 for the value axis.
    if (m.size() >= 3 && sameName(m[1].name, "Axes") && m[1].hasArgs) {
        const int a = m[1].arg(0).toInt();
        if (a < 1 || a > 3)
            return fail(QStringLiteral("no axis %1").arg(m[1].arg(0))), QString();
        const size_t i = size_t(a - 1);
        // The title flag is read and written through a local copy that flag() updates, and the
        // result is stored back after.
        if (is(m, {"ActiveChart", "Axes", "HasTitle"})) {
            bool on = c->axisHasTitle[i];
            const QString r = flag(on);
            c->axisHasTitle[i] = on;
            return r;
        }
        if (is(m, {"ActiveChart", "Axes", "AxisTitle", "Characters", "Text"}) || is(m, {"ActiveChart", "Axes", "AxisTitle", "Text"})) {
            if (!value)
                return c->axisTitle[i];
            c->axisTitle[i] = text;
            c->axisHasTitle[i] = true;
            return {};
        }
        if (is(m, {"ActiveChart", "Axes", "HasMajorGridlines"}) || is(m, {"ActiveChart", "Axes", "HasMinorGridlines"})) {
            bool& field = sameName(m[2].name, "HasMajorGridlines") ? c->majorGridlines[i] : c->minorGridlines[i];
            bool on = field;
            const QString r = flag(on);
            field = on;
            return r;
        }
    }
    unsupported(path);
    return {};
}

// Serves every read. Cell paths come first, then application members with or without an
// "Application." prefix, workbooks, charts and sheets, and last a general cell target.
QString XlsxExcelObject::command(const std::vector<PathMember>& m, const QString& path)
{
    // Cells and blocks first: "Range(...).Select" comes once for every cell a caller fills, and
    // none of the program's own paths below begins with these names.
    if (!m.empty()) {
        const QString& head = m[0].name;
        auto named = [&](const char* n) { return sameName(head, n); };
        // "Selection" counts as cells only while no chart part is selected; otherwise it goes to
        // charts below.
        if (named("Range") || named("Cells") || named("ActiveCell") || named("Columns") || named("Rows")
            || (m_chartPart == ChartPart::None && named("Selection"))) {
            Target t;
            if (resolve(m, &t) && m.size() > t.next)
                return readTarget(t, m, path);
            unsupported(path);
            return {};
        }
    }
    // Matches the names at the start of the path, or after a leading "Application".
    auto app = [&](std::initializer_list<const char*> names) {
        return is(m, names) || (!m.empty() && sameName(m[0].name, "Application") && is(m, names, 1));
    };
    if (is(m, {"Application", "Version"}))
        return QStringLiteral("16.0");
    if (is(m, {"Application", "Activate"}))
        return QStringLiteral("True");
    if (app({"Visible"}))
        return flagText(m_visible);
    if (app({"DisplayAlerts"}))
        return flagText(m_alerts);
    if (app({"ScreenUpdating"}))
        return flagText(m_updating);
    if (app({"WindowState"}))
        return QString::number(m_windowState);
    // 2.54 cm is 72 points, so 1 gives 28.3464566929134.
    if (app({"CentimetersToPoints"}))
        return number(QLocale::c().toDouble(m.back().arg(0)) * 72.0 / 2.54);
    if (app({"International"})) {
        switch (m.back().arg(0).toInt()) {
        case 1: return QStringLiteral("1");
        case 3: return QStringLiteral(".");
        case 4: return QStringLiteral(",");
        default: notAvailable(QStringLiteral("that regional setting")); return {};
        }
    }
    // An argument names a file to open for the new workbook; none creates an empty one. It becomes
    // the active workbook, and the answer is "Book" followed by the number of open workbooks.
    if (app({"Workbooks", "Add"})) {
        auto b = std::make_unique<XlsxWorkbook>();
        if (m.back().args.isEmpty())
            b->create();
        else if (!b->open(m.back().arg(0), true)) {
            fail(b->error());
            return {};
        }
        m_books.push_back(std::move(b));
        m_chart = -1;
        resetSelection();
        return QStringLiteral("Book%1").arg(m_books.size());
    }
    if (app({"Workbooks", "Open"})) {
        // A fifth argument to Open is a password, which is refused before the file is touched.
        if (!m.back().arg(4).isEmpty()) {
            notAvailable(QStringLiteral("password-protected workbooks"));
            return {};
        }
        auto b = std::make_unique<XlsxWorkbook>();
        if (!b->open(m.back().arg(0))) {
            fail(b->error());
            return {};
        }
        m_books.push_back(std::move(b));
        m_chart = -1;
        resetSelection();
        return QStringLiteral("Book%1").arg(m_books.size());
    }
    if (app({"Workbooks", "Count"}))
        return QString::number(m_books.size());
    if (app({"ActiveWorkbook", "SaveAs"})) {
        const PathMember& a = m.back();
        XlsxWorkbook* b = book();
        if (!b)
            return {};
        // Format 51, format 0 or no format is accepted. Password arguments count as empty once
        // quotes are removed, so "" does not refuse the save.
        const long format = a.arg(1).isEmpty() ? 51 : a.arg(1).toLong();
        if (format != 51 && format != 0) {
            notAvailable(QStringLiteral("workbooks are written as .xlsx only"));
            return {};
        }
        if (!a.arg(2).trimmed().remove(QLatin1Char('"')).isEmpty() || !a.arg(4).trimmed().remove(QLatin1Char('"')).isEmpty()) {
            notAvailable(QStringLiteral("password-protected workbooks"));
            return {};
        }
        return saveTo(b, a.arg(0)) ? QStringLiteral("True") : QString();
    }
    if (app({"ActiveWorkbook", "Save"})) {
        XlsxWorkbook* b = book();
        if (!b)
            return {};
        // Save needs a file the workbook came from or was saved to, and overwrites it.
        if (b->path().isEmpty())
            return fail(QStringLiteral("the workbook has no file yet: save it under a name first")), QString();
        if (!b->saveAs(b->path(), true))
            return fail(b->error()), QString();
        return QStringLiteral("True");
    }
    if (app({"ActiveWorkbook", "Saved"}))
        return book() ? flagText(!book()->isModified()) : QString();
    // readyToClose may refuse, and then the workbook stays open. Otherwise the last workbook is
    // dropped, and the previous one becomes active.
    if (app({"ActiveWindow", "Close"}) || app({"ActiveWorkbook", "Close"})) {
        if (!m_books.empty() && !readyToClose(m_books.back().get(), m.back()))
            return {};
        if (!m_books.empty())
            m_books.pop_back();
        m_chart = -1;
        resetSelection();
        return QStringLiteral("True");
    }
    // Quit drops every workbook without saving or asking, whatever was modified.
    if (is(m, {"Quit"}) || is(m, {"Application", "Quit"})) {
        m_books.clear();
        m_chart = -1;
        return QStringLiteral("True");
    }
    if (app({"Goto"})) {
        CellRect r;
        if (!XlsxWorkbook::parseRange(m.back().arg(0), &r)) {
            fail(QStringLiteral("not a cell: ") + m.back().arg(0));
            return {};
        }
        select(r);
        return QStringLiteral("True");
    }
    if (app({"Run"})) {
        notAvailable(QStringLiteral("workbooks run no macros here"));
        return {};
    }
    if (!m.empty() && (sameName(m[0].name, "Charts")
                       || sameName(m[0].name, "ActiveChart")
                       || (m_chartPart != ChartPart::None && sameName(m[0].name, "Selection"))))
        return charts(m, nullptr, path);
    // A leading "Application" is skipped, and the sheet members are passed on starting from the
    // collection's name.
    size_t from = m.size() > 1 && sameName(m[0].name, "Application") ? 1 : 0;
    if (m.size() > from) {
        const QString& n = m[from].name;
        if (sameName(n, "Sheets") || sameName(n, "Worksheets")
            || sameName(n, "ActiveSheet")) {
            const std::vector<PathMember> rest(m.begin() + long(from), m.end());
            return sheets(rest, 1, nullptr);
        }
    }
    Target t;
    if (resolve(m, &t) && m.size() > t.next)
        return readTarget(t, m, path);
    unsupported(path);
    return {};
}

// A save under `path`. An existing file is replaced when alerts are off; with alerts on the
// user is asked first, and a file kept is a save refused.
bool XlsxExcelObject::saveTo(XlsxWorkbook* b, const QString& path)
{
    // With alerts off an existing file is replaced without asking. replace stays false when no
    // file exists yet.
    bool replace = false;
    if (QFileInfo::exists(path)) {
        const QString name = QFileInfo(path).absoluteFilePath();
        if (m_alerts) {
            vrt::MessageArgs ask;
            ask.text = vrt::translated(QStringLiteral("Datoteka %1 već postoji. Želite li je zamijeniti?")).arg(name);
            ask.caption = vrt::translated(QStringLiteral("Pitanje"));
            ask.icon = vrt::Icon::Question;
            ask.buttons = vrt::BUTTON_YES | vrt::BUTTON_NO;
            ask.defaultButton = vrt::BUTTON_NO;
            // The program's timers run while the question is open and may end this object and
            // the workbook with it.
            CallOut call(this);
            // When the object has ended while the question was open, nothing more of it is
            // touched, and the save is dropped.
            const int answer = call.answerOr(int(vrt::BUTTON_NO), [&] { return vrt::message(ask); });
            if (!call.alive())
                return false;
            if (answer != vrt::BUTTON_YES)
                return fail(vrt::translated(QStringLiteral("Datoteka %1 već postoji i nije zamijenjena.")).arg(name)), false;
        }
        replace = true;
    }
    if (!b->saveAs(path, replace))
        return fail(b->error()), false;
    return true;
}

// What a close asks first: true saves the changes (under the name given after it, or the
// workbook's own), false drops them. Without either the user would have to be asked, which
// needs a spreadsheet program, unless there is nothing to ask about. A workbook whose changes
// cannot be saved stays open.
bool XlsxExcelObject::readyToClose(XlsxWorkbook* b, const PathMember& close)
{
    const QString how = close.arg(0).trimmed();
    if (how.isEmpty()) {
        if (b->isModified() && m_alerts)
            return notAvailable(QStringLiteral("asking whether to save the changes: close with True or False")), false;
        return true;
    }
    if (!toFlag(how))
        return true;
    if (const QString other = close.arg(1).trimmed(); !other.isEmpty())
        return saveTo(b, other);
    if (!b->isModified())
        return true;
    if (b->path().isEmpty())
        return fail(QStringLiteral("the workbook has no file yet: save it under a name first")), false;
    if (!b->saveAs(b->path(), true))
        return fail(b->error()), false;
    return true;
}

// Serves every read: the fast path below, or a full parse handed to command.
QString XlsxExcelObject::read(const QString& path)
{
    // "Range(""B12"").Select" comes once for every cell a caller fills: in exactly that form,
    // without inner quotes, it is taken apart here, answering as the full parse would.
    const QStringView view(path);
    constexpr QStringView head = u"Range(\"", tail = u"\").Select";
    // A reference holding a quote goes to the full parse. A reference that does not parse is
    // reported like any unresolved target, and a missing workbook fails here as it would in
    // readTarget.
    if (view.size() > head.size() + tail.size() && view.startsWith(head) && view.endsWith(tail)) {
        const QStringView ref = view.sliced(head.size(), view.size() - head.size() - tail.size());
        if (!ref.contains(u'"')) {
            CellRect r;
            if (!XlsxWorkbook::parseRange(ref.toString(), &r)) {
                unsupported(path);
                return {};
            }
            if (!book())
                return {};
            select(r);
            return QStringLiteral("True");
        }
    }
    bool ok = false;
    const auto m = parsePath(path, &ok);
    if (!ok || m.empty()) {
        fail(QStringLiteral("malformed automation path: ") + path);
        return {};
    }
    return command(m, path);
}

// Serves every write. A path differing from the last one is parsed again; the same path reuses the
// cached members. Any "Application" prefix is removed once when parsing, so the checks below see
// paths without it.
void XlsxExcelObject::write(const QString& path, const QVariant& value)
{
    // Held here as well, so a write that writes again cannot take it away.
    std::shared_ptr<const std::vector<PathMember>> parsed = m_writeMembers;
    if (!parsed || path != m_writePath) {
        bool ok = false;
        auto members = parsePath(path, &ok);
        if (!ok || members.empty())
            return fail(QStringLiteral("malformed automation path: ") + path);
        if (members.size() > 1 && sameName(members[0].name, "Application"))
            members.erase(members.begin());
        parsed = std::make_shared<const std::vector<PathMember>>(std::move(members));
        m_writePath = path;
        m_writeMembers = parsed;
    }
    const std::vector<PathMember>& m = *parsed;
    if (is(m, {"Visible"}))
        m_visible = toFlag(value);
    else if (is(m, {"DisplayAlerts"}))
        m_alerts = toFlag(value);
    else if (is(m, {"ScreenUpdating"}))
        m_updating = toFlag(value);
    else if (is(m, {"WindowState"}))
        m_windowState = int(toLong(value.toString()));
    else if (sameName(m[0].name, "ActiveChart")
             || (m_chartPart != ChartPart::None && sameName(m[0].name, "Selection")))
        charts(m, &value, path);
    else if (m.size() == 3 && is({m[0], m[1]}, {"ActiveSheet", "PageSetup"})) {
        XlsxWorkbook* b = book();
        if (!b)
            return;
        // Member names are compared in lower case. "LeftMargin" becomes "leftmargin", and chopping
        // the 6-letter "margin" passes "left". Headers and footers get the name as written.
        const QString member = m[2].name.toLower();
        if (member == QLatin1String("papersize"))
            b->setPaper(int(toLong(value.toString())));
        else if (member == QLatin1String("orientation"))
            b->setOrientation(int(toLong(value.toString())));
        else if (member.endsWith(QLatin1String("margin")))
            b->setMargin(member.chopped(6), QLocale::c().toDouble(value.toString()));
        else if (member.endsWith(QLatin1String("header")) || member.endsWith(QLatin1String("footer")))
            b->setHeaderFooter(m[2].name, value.toString());
        else
            unsupported(path);
    } else if (sameName(m[0].name, "Sheets")
               || sameName(m[0].name, "Worksheets")
               || sameName(m[0].name, "ActiveSheet")) {
        // Sheet writes support only Name; other members fail in sheets().
        sheets(m, 1, &value);
    } else {
        Target t;
        if (resolve(m, &t) && m.size() > t.next)
            writeTarget(t, m, value, path);
        else
            unsupported(path);
    }
}

} // namespace

// The caller owns the returned object.
AutomationObject* makeExcelObject() { return new XlsxExcelObject; }

} // namespace office
