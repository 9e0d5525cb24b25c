#include "services/XlsxWorkbook.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_map>
#include "services/OfficePackage.h"
#include "runtime/Decimal.h"
#include "runtime/PrivateFiles.h"

namespace office {

namespace {

const char* const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const SheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char* const SheetRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

const char* const SkeletonEntries[][2] = {
    {"[Content_Types].xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
     "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
     "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
     "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
     "</Types>"},
    {"_rels/.rels",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
     "</Relationships>"},
    {"xl/workbook.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
     "<bookViews><workbookView activeTab=\"0\"/></bookViews>"
     "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
    {"xl/_rels/workbook.xml.rels",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
     "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
     "</Relationships>"},
    {"xl/styles.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
     "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
     "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
     "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
     "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
     "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
     "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
     "</styleSheet>"},
    {"xl/worksheets/sheet1.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>"},
};

const char* const EmptySheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>";

// The order the schema gives the parts of a worksheet; spreadsheet programs insist on it.
const char* const WorksheetOrder[] = {"sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
                                      "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState",
                                      "dataConsolidate", "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting",
                                      "dataValidations", "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter",
                                      "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags",
                                      "drawing", "legacyDrawing", "legacyDrawingHF", "picture", "oleObjects", "controls",
                                      "webPublishItems", "tableParts", "extLst"};
const char* const StylesOrder[] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                   "tableStyles", "colors", "extLst"};
const char* const FontOrder[] = {"b", "i", "strike", "condense", "extend", "outline", "shadow", "u", "vertAlign", "sz", "color",
                                 "name", "family", "charset", "scheme"};
const char* const BorderOrder[] = {"left", "right", "top", "bottom", "diagonal", "vertical", "horizontal"};

template <size_t N>
int orderOf(const char* const (&order)[N], const char* name)
{
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(order[i], name) == 0)
            return int(i);
    return int(N);
}

// The child `name` of `parent`, made at its place in `order` when missing.
template <size_t N>
pugi::xml_node orderedChild(pugi::xml_node parent, const char* name, const char* const (&order)[N])
{
    if (pugi::xml_node c = parent.child(name))
        return c;
    const int rank = orderOf(order, name);
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (orderOf(order, c.name()) > rank)
            return parent.insert_child_before(name, c);
    return parent.append_child(name);
}

QByteArray serialise(const pugi::xml_document& doc, qsizetype expected = 0) { return serialisePart(doc, expected); }

// Parts are parsed within the package's bounds; white space between elements is dropped, so
// a row's last child is its last cell.
std::unique_ptr<pugi::xml_document> parse(const QByteArray& bytes, QString* why = nullptr)
{
    QString error;
    auto doc = parsePart(bytes, &error, false);
    if (!doc && why)
        *why = error;
    return doc;
}

void setAttr(pugi::xml_node n, const char* name, const QString& value)
{
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

// The `index`th child of `list` (a style table's entries are numbered by place).
pugi::xml_node nth(pugi::xml_node list, int index)
{
    int i = 0;
    for (pugi::xml_node x = list.first_child(); x; x = x.next_sibling())
        if (i++ == index)
            return x;
    return {};
}

QString attr(pugi::xml_node n, const char* name) { return QString::fromUtf8(n.attribute(name).value()); }

template <class Char>
bool parseRefChars(const Char* p, const Char* end, int* row, int* column)
{
    while (p < end && *p == ' ')
        ++p;
    while (end > p && end[-1] == ' ')
        --end;
    if (p < end && *p == '$')
        ++p;
    int c = 0, letters = 0;
    for (; p < end && letters < 4; ++p, ++letters) {
        const int ch = int(*p) & ~0x20;
        if (ch < 'A' || ch > 'Z')
            break;
        c = c * 26 + (ch - 'A' + 1);
    }
    if (letters == 0 || letters > 3)
        return false;
    if (p < end && *p == '$')
        ++p;
    if (p == end || *p == '0')
        return false;
    long long r = 0;
    for (int digits = 0; p < end; ++p, ++digits) {
        if (*p < '0' || *p > '9' || digits >= 7)
            return false;
        r = r * 10 + (*p - '0');
    }
    if (c > 16384 || r > 1048576 || r < 1)
        return false;
    *row = int(r);
    *column = c;
    return true;
}

void refOf(pugi::xml_node cell, int* row, int* column)
{
    const char* r = cell.attribute("r").value();
    *row = *column = 0;
    parseRefChars(r, r + std::strlen(r), row, column);
}

int columnOf(pugi::xml_node cell)
{
    int r = 0, c = 0;
    refOf(cell, &r, &c);
    return c;
}

QString refName(int row, int column) { return XlsxWorkbook::columnName(column) + QString::number(row); }

// "B12" into `out` (room for 16), without a string made on the way: a cell is named each time
// one is added.
void refChars(int row, int column, char* out)
{
    char letters[4];
    int n = 0;
    for (; column > 0 && n < 3; column = (column - 1) / 26)
        letters[n++] = char('A' + (column - 1) % 26);
    while (n > 0)
        *out++ = letters[--n];
    char digits[12];
    n = 0;
    for (unsigned r = unsigned(std::max(row, 0)); n == 0 || r > 0; r /= 10)
        digits[n++] = char('0' + r % 10);
    while (n > 0)
        *out++ = digits[--n];
    *out = '\0';
}

constexpr int MaxRows = 1048576, MaxColumns = 16384;

// Empties a cell for a new value, keeping its style.
void clearValue(pugi::xml_node c)
{
    while (pugi::xml_node child = c.first_child())
        c.remove_child(child);
    c.remove_attribute("t");
}

QString cleanText(const QString& text)
{
    // Control characters other than tab and line ends cannot stand in XML 1.0.
    auto control = [](QChar ch) { return ch.unicode() < 0x20 && ch != '\t' && ch != '\n' && ch != '\r'; };
    if (std::none_of(text.begin(), text.end(), control))
        return text;
    QString clean;
    clean.reserve(text.size());
    for (QChar ch : text)
        clean += (ch.unicode() < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') ? QChar(' ') : ch;
    return clean;
}

// Spreadsheet programs may trim or fold white space in a text not marked to keep it: spaces at
// either end, runs of spaces, tabs and line ends. A text without any is written unmarked.
bool needsPreserve(const QString& text)
{
    if (text.isEmpty())
        return false;
    if (text.front().isSpace() || text.back().isSpace())
        return true;
    QChar before;
    for (QChar ch : text) {
        if (ch == u'\t' || ch == u'\n' || ch == u'\r' || (ch == u' ' && before == u' '))
            return true;
        before = ch;
    }
    return false;
}

QString rectName(const CellRect& r)
{
    const QString a = refName(r.top, r.left);
    return r.top == r.bottom && r.left == r.right ? a : a + QLatin1Char(':') + refName(r.bottom, r.right);
}

const std::pair<const char*, int> BuiltinFormats[] = {{"General", 0}, {"0", 1}, {"0.00", 2}, {"#,##0", 3}, {"#,##0.00", 4},
                                                      {"0%", 9},      {"0.00%", 10}, {"0.00E+00", 11}, {"mm-dd-yy", 14}, {"@", 49}};

// Excel's legacy sheet password hash.
QString passwordHash(const QString& password)
{
    unsigned hash = 0;
    int i = 1;
    for (QChar ch : password) {
        unsigned value = unsigned(ch.unicode()) << i++;
        const unsigned rotated = value >> 15;
        value &= 0x7fff;
        hash ^= (value | rotated);
    }
    hash ^= unsigned(password.size());
    hash ^= 0xCE4B;
    return QString::number(hash, 16).toUpper();
}


// Works out the formulas a workbook holds, so a saved file carries results that match its
// formulas: a spreadsheet program that does not recalculate on opening shows what is stored.
// Arithmetic on numbers and cells of the same sheet (+ - * / ^, unary minus, per cent,
// parentheses) and SUM, MIN, MAX, AVERAGE, COUNT, ABS and ROUND are worked out; anything
// else (texts, other sheets, errors, other functions) is left for the reading program.
class FormulaEvaluator {
public:
    explicit FormulaEvaluator(pugi::xml_node sheetData) : m_data(sheetData) {}
    std::optional<double> formulaResult(pugi::xml_node c) { return valueOf(c, 0); }

private:
    // The cell at a place, or none. The rows are listed once, when a formula first names a
    // cell, and a row's cells when a formula first names one of them: a sheet of many rows
    // with a few formulas is not indexed cell by cell.
    pugi::xml_node find(int row, int column)
    {
        if (!m_indexed) {
            m_indexed = true;
            int last = 0;
            bool sorted = true;
            for (pugi::xml_node x : m_data.children("row")) {
                const int r = x.attribute("r").as_int();
                sorted = sorted && r > last;
                last = r;
                m_rows.emplace_back(r, x);
            }
            if (!sorted)
                std::stable_sort(m_rows.begin(), m_rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        auto cells = m_rowCells.find(row);
        if (cells == m_rowCells.end()) {
            // A cell is known by its own reference, whichever row holds it; a row without a
            // number of its own may hold any.
            std::vector<std::pair<int, pugi::xml_node>> list;
            auto gather = [&](pugi::xml_node x) {
                for (pugi::xml_node c : x.children("c")) {
                    int r = 0, col = 0;
                    refOf(c, &r, &col);
                    if (r == row)
                        list.emplace_back(col, c);
                }
            };
            auto from = std::lower_bound(m_rows.begin(), m_rows.end(), 1, [](const auto& a, int v) { return a.first < v; });
            for (auto it = m_rows.begin(); it != from; ++it)
                gather(it->second);
            for (auto it = from; it != m_rows.end() && it->first <= row; ++it)
                if (it->first == row)
                    gather(it->second);
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            cells = m_rowCells.emplace(row, std::move(list)).first;
        }
        // The last of cells that share a place is the one a reader keeps.
        const auto& list = cells->second;
        const auto at = std::upper_bound(list.begin(), list.end(), column, [](int v, const auto& a) { return v < a.first; });
        return at == list.begin() || std::prev(at)->first != column ? pugi::xml_node() : std::prev(at)->second;
    }
    // The cell's value as a number; nullopt when it is a text, an error or cannot be worked out.
    std::optional<double> value(int row, int column, int chain) { return valueOf(find(row, column), chain); }

    // Chains of formulas deeper than this are left to the reading program.
    static constexpr int MaxChain = 64;
    static constexpr int MaxNesting = 64;

    std::optional<double> valueOf(pugi::xml_node c, int chain)
    {
        if (!c)
            return 0.0;
        if (pugi::xml_node f = c.child("f")) {
            const auto known = m_results.find(c.internal_object());
            if (known != m_results.end())
                return known->second;
            if (chain > MaxChain || m_busy.count(c.internal_object()) || f.attribute("t") || !*f.text().get())
                return std::nullopt;
            m_busy.insert(c.internal_object());
            Parser p{this, f.text().get(), chain + 1};
            std::optional<double> r = p.whole();
            m_busy.erase(c.internal_object());
            if (r && !std::isfinite(*r))
                r.reset();
            m_results[c.internal_object()] = r;
            return r;
        }
        const std::string t = c.attribute("t").value();
        if (t == "s" || t == "inlineStr" || t == "str" || t == "e")
            return c.child("v") || c.child("is") ? std::nullopt : std::optional<double>(0.0);
        const char* v = c.child("v").text().get();
        if (!*v)
            return 0.0;
        char* end = nullptr;
        const double d = std::strtod(v, &end);
        if (end == v || *end)
            return std::nullopt;
        return d;
    }

    // Decimal places of a number as written ("381198.46": 2); -1 when not known (a formula's
    // result, an exponent).
    static int placesOf(const char* text, const char* end)
    {
        const char* point = std::find(text, end, '.');
        if (std::find_if(text, end, [](char ch) { return ch == 'e' || ch == 'E'; }) != end)
            return -1;
        return point == end ? 0 : int(end - point - 1);
    }
    int placesOf(pugi::xml_node c)
    {
        if (!c || !c.child("v"))
            return c && c.child("f") ? -1 : 0;
        if (c.child("f"))
            return -1;
        const char* v = c.child("v").text().get();
        return placesOf(v, v + std::strlen(v));
    }

    struct Parser {
        FormulaEvaluator* ev;
        const char* p;
        int chain;
        int nesting = 0;
        // Sums and differences of written numbers are worked out in binary, which lands beside
        // the decimal result (381198.46 - 382409.70 gives -1211.2399999999907): such a formula's
        // result is given back at the places its numbers have, as a spreadsheet shows it.
        int places = 0;
        bool additive = true;
        void noteNumber(int written)
        {
            if (written < 0)
                additive = false;
            else
                places = std::max(places, written);
        }

        void blanks()
        {
            while (*p == ' ')
                ++p;
        }
        bool eat(char ch)
        {
            blanks();
            if (*p != ch)
                return false;
            ++p;
            return true;
        }
        std::optional<double> whole()
        {
            auto v = expr();
            blanks();
            if (*p)
                return std::nullopt;
            if (v && additive && places <= 15 && std::isfinite(*v)) {
                const double scale = std::pow(10.0, places);
                const double r = std::round(*v * scale) / scale;
                // The exact result is a whole number of the last place: only a slip far below
                // that is mended.
                if (std::fabs(r - *v) <= 1e-3 / scale)
                    v = r == 0 ? 0.0 : r;
            }
            return v;
        }
        std::optional<double> expr()
        {
            if (++nesting > MaxNesting)
                return std::nullopt;
            auto v = term();
            while (v) {
                if (eat('+')) {
                    const auto r = term();
                    v = r ? std::optional<double>(*v + *r) : std::nullopt;
                } else if (eat('-')) {
                    const auto r = term();
                    v = r ? std::optional<double>(*v - *r) : std::nullopt;
                } else
                    break;
            }
            --nesting;
            return v;
        }
        std::optional<double> term()
        {
            auto v = power();
            while (v) {
                if (eat('*')) {
                    additive = false;
                    const auto r = power();
                    v = r ? std::optional<double>(*v * *r) : std::nullopt;
                } else if (eat('/')) {
                    additive = false;
                    const auto r = power();
                    v = r && *r != 0 ? std::optional<double>(*v / *r) : std::nullopt;
                } else
                    break;
            }
            return v;
        }
        std::optional<double> power()
        {
            auto v = unary();
            while (v && eat('^')) {
                additive = false;
                const auto r = unary();
                v = r ? std::optional<double>(std::pow(*v, *r)) : std::nullopt;
            }
            return v;
        }
        std::optional<double> unary()
        {
            if (eat('-')) {
                const auto v = unary();
                return v ? std::optional<double>(-*v) : std::nullopt;
            }
            if (eat('+'))
                return unary();
            auto v = primary();
            while (v && eat('%')) {
                additive = false;
                *v /= 100;
            }
            return v;
        }
        // A cell reference at p ("B12", "$B$12"); false leaves p where it was.
        bool reference(int* row, int* column)
        {
            const char* q = p;
            if (*q == '$')
                ++q;
            const char* letters = q;
            while ((*q >= 'A' && *q <= 'Z') || (*q >= 'a' && *q <= 'z'))
                ++q;
            if (q == letters || q - letters > 3)
                return false;
            if (*q == '$')
                ++q;
            const char* digits = q;
            while (*q >= '0' && *q <= '9')
                ++q;
            if (q == digits || *q == '(' || *q == '!' || (*q >= 'A' && *q <= 'Z') || (*q >= 'a' && *q <= 'z') || *q == '_' || *q == '.')
                return false;
            if (!parseRefChars(p, q, row, column))
                return false;
            p = q;
            return true;
        }
        std::optional<double> primary()
        {
            blanks();
            if (eat('(')) {
                const auto v = expr();
                return v && eat(')') ? v : std::nullopt;
            }
            if ((*p >= '0' && *p <= '9') || *p == '.') {
                char* end = nullptr;
                const double d = std::strtod(p, &end);
                if (end == p)
                    return std::nullopt;
                noteNumber(placesOf(p, end));
                p = end;
                return d;
            }
            int r = 0, c = 0;
            if (reference(&r, &c)) {
                blanks();
                if (*p == ':')
                    return std::nullopt; // a block stands only inside a function
                noteNumber(ev->placesOf(ev->find(r, c)));
                return ev->value(r, c, chain);
            }
            const char* name = p;
            while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))
                ++p;
            const std::string fn = QByteArray(name, int(p - name)).toUpper().toStdString();
            if (fn.empty() || !eat('('))
                return std::nullopt;
            return function(fn);
        }
        std::optional<double> function(const std::string& fn)
        {
            std::vector<double> values;
            int counted = 0;
            if (!eat(')'))
                for (;;) {
                    blanks();
                    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
                    const char* save = p;
                    if (reference(&r1, &c1) && eat(':') && (blanks(), reference(&r2, &c2))) {
                        if (r2 < r1)
                            std::swap(r1, r2);
                        if (c2 < c1)
                            std::swap(c1, c2);
                        if (qint64(r2 - r1 + 1) * (c2 - c1 + 1) > 100000)
                            return std::nullopt;
                        // Functions over a block skip its texts and empty cells, as spreadsheets do.
                        for (int r = r1; r <= r2; ++r)
                            for (int c = c1; c <= c2; ++c) {
                                const pugi::xml_node cell = ev->find(r, c);
                                if (!cell || (!cell.child("v") && !cell.child("f")))
                                    continue;
                                const auto v = ev->valueOf(cell, chain);
                                if (v)
                                    noteNumber(ev->placesOf(cell));
                                if (!v) {
                                    const std::string t = cell.attribute("t").value();
                                    if (t == "s" || t == "inlineStr" || t == "str")
                                        continue;
                                    return std::nullopt;
                                }
                                values.push_back(*v);
                                ++counted;
                            }
                    } else {
                        p = save;
                        const auto v = expr();
                        if (!v)
                            return std::nullopt;
                        values.push_back(*v);
                        ++counted;
                    }
                    if (eat(')'))
                        break;
                    if (!eat(',') && !eat(';'))
                        return std::nullopt;
                }
            if (fn != "SUM" && fn != "MIN" && fn != "MAX" && fn != "ABS" && fn != "COUNT")
                additive = false;
            if (fn == "SUM") {
                double s = 0;
                for (double v : values)
                    s += v;
                return s;
            }
            if (fn == "COUNT")
                return double(counted);
            if (fn == "AVERAGE") {
                if (values.empty())
                    return std::nullopt;
                double s = 0;
                for (double v : values)
                    s += v;
                return s / double(values.size());
            }
            if (fn == "MIN" || fn == "MAX") {
                if (values.empty())
                    return 0.0;
                return fn == "MIN" ? *std::min_element(values.begin(), values.end()) : *std::max_element(values.begin(), values.end());
            }
            if (fn == "ABS" && values.size() == 1)
                return std::fabs(values[0]);
            if (fn == "ROUND" && values.size() == 2) {
                const double scale = std::pow(10.0, std::trunc(values[1]));
                // At fifteen digits first, so 2.345 rounds up as it reads, not as it is stored.
                const double v = QLocale::c().toDouble(QLocale::c().toString(values[0] * scale, 'g', 15));
                return (v < 0 ? -std::round(-v) : std::round(v)) / scale;
            }
            return std::nullopt;
        }
    };

    pugi::xml_node m_data;
    bool m_indexed = false;
    std::vector<std::pair<int, pugi::xml_node>> m_rows;                            // by number
    std::unordered_map<int, std::vector<std::pair<int, pugi::xml_node>>> m_rowCells; // by column
    std::unordered_map<const void*, std::optional<double>> m_results;
    std::set<const void*> m_busy;
};

QString resultText(double v) { return QLocale::c().toString(v == 0 ? 0.0 : v, 'g', 15); }

// Every formula of the sheet gets the result worked out here, or no stored result at all: a
// result kept from before would be shown as if the formula gave it.
void settleFormulas(pugi::xml_node worksheet)
{
    FormulaEvaluator ev(worksheet.child("sheetData"));
    for (pugi::xml_node row : worksheet.child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
            if (!c.child("f"))
                continue;
            const std::optional<double> v = ev.formulaResult(c);
            c.remove_child("v");
            c.remove_child("is");
            c.remove_attribute("t");
            if (v)
                c.append_child("v").text().set(resultText(*v).toUtf8().constData());
        }
}

} // namespace

QString StylePatch::key() const
{
    QStringList k;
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

struct XlsxWorkbook::Sheet {
    QString name;
    QString entry;
    std::unique_ptr<pugi::xml_document> doc;
    pugi::xml_node data; // the cells' part, which every sheet has and keeps from loading on
};

struct XlsxWorkbook::Clip {
    int rows = 0, columns = 0;
    pugi::xml_document cells; // <c> nodes with "dr"/"dc" offsets
};

XlsxWorkbook::XlsxWorkbook() = default;
XlsxWorkbook::~XlsxWorkbook() = default;

bool XlsxWorkbook::fail(const QString& text)
{
    m_error = text;
    return false;
}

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

bool XlsxWorkbook::parseRange(const QString& text, CellRect* rect)
{
    // One cell is by far the most common.
    if (int r = 0, c = 0; parseRef(text, &r, &c)) {
        *rect = {r, c, r, c};
        return true;
    }
    const QString t = text.trimmed().remove(QLatin1Char('$')).toUpper();
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() > 2 || t.isEmpty())
        return false;
    static const QRegularExpression letters(QStringLiteral("^[A-Z]{1,3}$")), digits(QStringLiteral("^[1-9][0-9]{0,6}$"));
    auto colNumber = [](const QString& s) {
        int c = 0;
        for (QChar ch : s)
            c = c * 26 + (ch.unicode() - 'A' + 1);
        return c;
    };
    CellRect r;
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
    if (r.bottom < r.top)
        std::swap(r.bottom, r.top);
    if (r.right < r.left)
        std::swap(r.right, r.left);
    if (r.right > 16384 || r.bottom > 1048576 || r.left < 1 || r.top < 1)
        return false;
    *rect = r;
    return true;
}

void XlsxWorkbook::create()
{
    m_entries.clear();
    m_order.clear();
    for (const auto& e : SkeletonEntries) {
        m_order.push_back(QString::fromLatin1(e[0]));
        m_entries[QString::fromLatin1(e[0])] = QByteArray(e[1]);
    }
    load();
}

bool XlsxWorkbook::open(const QString& path)
{
    m_entries.clear();
    m_order.clear();
    m_sheets.clear();
    // A workbook can be any file a user put in place: it is read within the package's bounds.
    Package package;
    QString error;
    if (!package.read(path, &error))
        return fail(QFileInfo::exists(path) && QFileInfo(path).size() > 0 && !error.startsWith(QLatin1String("not a package"))
                        ? QStringLiteral("the template is refused: ") + error
                        : QStringLiteral("not a workbook: ") + path);
    m_entries = std::move(package.entries);
    m_order = std::move(package.order);
    if (!load()) {
        m_entries.clear();
        m_order.clear();
        return fail(m_error.isEmpty() ? QStringLiteral("no worksheet in ") + path : QStringLiteral("the template is refused: ") + path + QStringLiteral(": ") + m_error);
    }
    return true;
}

bool XlsxWorkbook::load()
{
    m_sheets.clear();
    m_styleCache.clear();
    m_shared.reset();
    m_sharedIndex.clear();
    m_active = 0;
    m_error.clear();
    m_workbook = parse(m_entries[QStringLiteral("xl/workbook.xml")], &m_error);
    m_rels = parse(m_entries[QStringLiteral("xl/_rels/workbook.xml.rels")], &m_error);
    m_types = parse(m_entries[QStringLiteral("[Content_Types].xml")], &m_error);
    if (!m_workbook || !m_rels || !m_types || !m_workbook->child("workbook"))
        return false;
    pugi::xml_node rels = m_rels->child("Relationships");
    for (pugi::xml_node s : m_workbook->child("workbook").child("sheets").children("sheet")) {
        const std::string id = s.attribute("r:id").value();
        QString entry;
        for (pugi::xml_node rel : rels.children("Relationship"))
            if (id == rel.attribute("Id").value()) {
                const QString target = attr(rel, "Target");
                entry = target.startsWith('/') ? target.mid(1) : QStringLiteral("xl/") + target;
            }
        auto it = m_entries.find(entry);
        if (it == m_entries.end())
            continue; // a chart sheet or a part that is gone: kept as it is, not edited
        QString why;
        auto doc = parse(it->second, &why);
        if (!why.isEmpty())
            return fail(why); // a sheet past the bounds refuses the workbook, not only itself
        if (!doc || !doc->child("worksheet"))
            continue;
        if (!doc->child("worksheet").child("sheetData"))
            orderedChild(doc->child("worksheet"), "sheetData", WorksheetOrder);
        auto sheet = std::make_unique<Sheet>();
        sheet->name = attr(s, "name");
        sheet->entry = entry;
        sheet->doc = std::move(doc);
        sheet->data = sheet->doc->child("worksheet").child("sheetData");
        m_sheets.push_back(std::move(sheet));
    }
    if (m_sheets.empty())
        return false;
    const int tab = m_workbook->child("workbook").child("bookViews").child("workbookView").attribute("activeTab").as_int();
    m_active = std::clamp(tab, 0, int(m_sheets.size()) - 1);
    // A workbook without styles gets the plain ones, so formats have somewhere to go.
    QString stylesEntry;
    for (pugi::xml_node rel : rels.children("Relationship"))
        if (QString::fromUtf8(rel.attribute("Type").value()).endsWith(QLatin1String("/styles"))) {
            const QString target = attr(rel, "Target");
            stylesEntry = target.startsWith('/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    if (stylesEntry.isEmpty() || !m_entries.count(stylesEntry)) {
        stylesEntry = QStringLiteral("xl/styles.xml");
        m_entries[stylesEntry] = QByteArray(SkeletonEntries[4][1]);
        m_order.push_back(stylesEntry);
        pugi::xml_node rel = rels.append_child("Relationship");
        rel.append_attribute("Id") = "rIdVelmoraStyles";
        rel.append_attribute("Type") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
        rel.append_attribute("Target") = "styles.xml";
        pugi::xml_node o = m_types->child("Types").append_child("Override");
        o.append_attribute("PartName") = "/xl/styles.xml";
        o.append_attribute("ContentType") = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
    }
    m_styles = parse(m_entries[stylesEntry], &m_error);
    if (!m_styles || !m_styles->child("styleSheet"))
        return false;
    m_stylesEntry = stylesEntry;
    m_error.clear();
    return true;
}

pugi::xml_node XlsxWorkbook::worksheet() const
{
    return m_sheets.empty() ? pugi::xml_node() : m_sheets[size_t(m_active)]->doc->child("worksheet");
}

pugi::xml_node XlsxWorkbook::part(const char* name) const { return orderedChild(worksheet(), name, WorksheetOrder); }

bool XlsxWorkbook::selectSheet(int index)
{
    if (index < 0 || index >= sheetCount())
        return fail(QStringLiteral("no sheet %1").arg(index + 1));
    m_active = index;
    return true;
}

int XlsxWorkbook::sheetIndex(const QString& name) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString XlsxWorkbook::sheetName(int index) const
{
    return index >= 0 && index < sheetCount() ? m_sheets[size_t(index)]->name : QString();
}

bool XlsxWorkbook::setSheetName(int index, const QString& name)
{
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\\[\\]\\x00-\\x1f]"));
    const QString clean = QString(name).replace(refused, QStringLiteral("_")).trimmed().left(31);
    if (index < 0 || index >= sheetCount())
        return fail(QStringLiteral("no sheet %1").arg(index + 1));
    if (clean.isEmpty())
        return fail(QStringLiteral("a sheet needs a name"));
    const int other = sheetIndex(clean);
    if (other >= 0 && other != index)
        return fail(QStringLiteral("another sheet is named ") + clean);
    m_sheets[size_t(index)]->name = clean;
    return true;
}

void XlsxWorkbook::setSheetTitle(const QString& title) { setSheetName(m_active, title); }
QString XlsxWorkbook::sheetTitle() const { return sheetName(m_active); }

bool XlsxWorkbook::addSheet()
{
    if (!isOpen())
        return fail(QStringLiteral("no active workbook"));
    int n = 1;
    while (m_entries.count(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)))
        ++n;
    QString name;
    for (int k = sheetCount() + 1;; ++k)
        if (sheetIndex(name = QStringLiteral("Sheet%1").arg(k)) < 0)
            break;
    auto sheet = std::make_unique<Sheet>();
    sheet->name = name;
    sheet->entry = QStringLiteral("xl/worksheets/sheet%1.xml").arg(n);
    sheet->doc = parse(QByteArray(EmptySheet));
    sheet->data = sheet->doc->child("worksheet").child("sheetData");
    m_entries[sheet->entry] = QByteArray(EmptySheet);
    m_order.push_back(sheet->entry);
    m_sheets.insert(m_sheets.begin() + m_active, std::move(sheet));
    return true;
}

bool XlsxWorkbook::deleteSheet(int index)
{
    if (index < 0 || index >= sheetCount())
        return fail(QStringLiteral("no sheet %1").arg(index + 1));
    if (sheetCount() == 1)
        return fail(QStringLiteral("a workbook keeps at least one sheet"));
    m_entries.erase(m_sheets[size_t(index)]->entry);
    m_sheets.erase(m_sheets.begin() + index);
    m_active = std::min(m_active, sheetCount() - 1);
    return true;
}

pugi::xml_node XlsxWorkbook::rowNode(int r, bool make) const
{
    pugi::xml_node data = m_sheets.empty() ? pugi::xml_node() : m_sheets[size_t(m_active)]->data;
    if (!data)
        return {};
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

pugi::xml_node XlsxWorkbook::cellAt(int r, int c, bool make) const
{
    pugi::xml_node row = rowNode(r, make);
    if (!row)
        return {};
    auto made = [&](pugi::xml_node before) {
        pugi::xml_node n = before ? row.insert_child_before("c", before) : row.append_child("c");
        char name[16];
        refChars(r, c, name);
        n.append_attribute("r") = name;
        // A new cell takes the style of its row or column, as a spreadsheet program would.
        if (row.attribute("customFormat").as_bool() && row.attribute("s"))
            n.append_attribute("s") = row.attribute("s").value();
        return n;
    };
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

pugi::xml_node XlsxWorkbook::madeCell(int r, int c)
{
    pugi::xml_node n;
    if (isOpen() && r >= 1 && r <= MaxRows && c >= 1 && c <= MaxColumns)
        n = cellAt(r, c, true);
    if (!n)
        fail(QStringLiteral("not a cell: ") + refName(r, c));
    return n;
}

bool XlsxWorkbook::setText(const QString& ref, const QString& text)
{
    int r = 0, c = 0;
    if (!parseRef(ref, &r, &c)) {
        ++m_cellsSet;
        return fail(QStringLiteral("not a cell: ") + ref);
    }
    return setText(r, c, text);
}

bool XlsxWorkbook::setText(int row, int column, const QString& text)
{
    ++m_cellsSet;
    pugi::xml_node c = madeCell(row, column);
    if (!c)
        return false;
    clearValue(c);
    c.append_attribute("t") = "inlineStr";
    pugi::xml_node t = c.append_child("is").append_child("t");
    const QString clean = cleanText(text);
    if (needsPreserve(clean))
        t.append_attribute("xml:space") = "preserve";
    t.text().set(clean.toUtf8().constData());
    return true;
}

bool XlsxWorkbook::setNumber(const QString& ref, const QString& decimalText)
{
    int r = 0, c = 0;
    if (!parseRef(ref, &r, &c)) {
        ++m_cellsSet;
        if (!vrt::Decimal::parse(QStringView(decimalText).trimmed()))
            return fail(QStringLiteral("not a number: ") + decimalText);
        return fail(QStringLiteral("not a cell: ") + ref);
    }
    return setNumber(r, c, decimalText);
}

bool XlsxWorkbook::setNumber(int row, int column, const QString& decimalText)
{
    ++m_cellsSet;
    const auto d = vrt::Decimal::parse(QStringView(decimalText).trimmed());
    if (!d)
        return fail(QStringLiteral("not a number: ") + decimalText);
    pugi::xml_node c = madeCell(row, column);
    if (!c)
        return false;
    clearValue(c);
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
    pugi::xml_node c = madeCell(row, column);
    if (!c)
        return false;
    clearValue(c);
    QString f = formula.trimmed();
    if (f.startsWith(QLatin1Char('=')))
        f.remove(0, 1);
    c.append_child("f").text().set(cleanText(f).toUtf8().constData());
    return true;
}

void XlsxWorkbook::clearCells(const CellRect& rect)
{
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
        FormulaEvaluator ev(worksheet().child("sheetData"));
        if (const std::optional<double> v = ev.formulaResult(c))
            return resultText(*v);
        return QLatin1Char('=') + QString::fromUtf8(c.child("f").text().get());
    }
    return QString::fromUtf8(c.child("v").text().get());
}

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

namespace {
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
    std::stable_sort(kids.begin(), kids.end(),
                     [&](pugi::xml_node a, pugi::xml_node b) { return orderOf(order, a.name()) < orderOf(order, b.name()); });
    for (pugi::xml_node k : kids)
        node.append_move(k);
}

} // namespace

int XlsxWorkbook::styleFor(int xf, const StylePatch& patch)
{
    const QString key = QString::number(xf) + QLatin1Char('#') + patch.key();
    if (auto it = m_styleCache.find(key); it != m_styleCache.end())
        return it->second;
    pugi::xml_node sheet = m_styles->child("styleSheet");
    pugi::xml_node xfs = orderedChild(sheet, "cellXfs", StylesOrder);
    pugi::xml_node base = nth(xfs, xf);
    pugi::xml_document scratch;
    pugi::xml_node x = base ? scratch.append_copy(base) : scratch.append_child("xf");
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"})
        if (!x.attribute(a))
            x.append_attribute(a) = 0;
    if (!x.attribute("xfId"))
        x.append_attribute("xfId") = 0;

    if (patch.fontName || patch.fontSize || patch.bold || patch.italic || patch.underline || patch.fontColour) {
        pugi::xml_node fonts = orderedChild(sheet, "fonts", StylesOrder);
        pugi::xml_document f;
        pugi::xml_node font = nth(fonts, x.attribute("fontId").as_int());
        font = font ? f.append_copy(font) : f.append_child("font");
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
            font.remove_child("scheme"); // a theme font would override the name
            font.append_child("name").append_attribute("val") = patch.fontName->toUtf8().constData();
        }
        orderChildren(font, FontOrder);
        x.attribute("fontId") = appendTo(fonts, font);
        setAttr(x, "applyFont", QStringLiteral("1"));
    }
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
            const char* name = e.edge == QLatin1String("diagonalDown") || e.edge == QLatin1String("diagonalUp") ? "diagonal"
                               : e.edge == QLatin1String("insideV")                                           ? "vertical"
                               : e.edge == QLatin1String("insideH")                                           ? "horizontal"
                                                                                                              : nullptr;
            const QByteArray own = e.edge.toUtf8();
            pugi::xml_node side = border.child(name ? name : own.constData());
            if (!side)
                side = border.append_child(name ? name : own.constData());
            if (e.style) {
                side.remove_attribute("style");
                if (!e.style->isEmpty())
                    side.append_attribute("style") = e.style->toUtf8().constData();
            }
            if (e.colour)
                setColour(side, "color", *e.colour);
            if (name && std::strcmp(name, "diagonal") == 0)
                setAttr(border, e.edge == QLatin1String("diagonalDown") ? "diagonalDown" : "diagonalUp", QStringLiteral("1"));
        }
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
        int id = -1;
        for (const auto& [code, builtin] : BuiltinFormats)
            if (*patch.numberFormat == QLatin1String(code))
                id = builtin;
        pugi::xml_node fmts = orderedChild(sheet, "numFmts", StylesOrder);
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
        if (!fmts.first_child())
            sheet.remove_child(fmts);
        x.attribute("numFmtId") = id;
        setAttr(x, "applyNumberFormat", QStringLiteral("1"));
    }
    if (patch.horizontal || patch.vertical || patch.wrap) {
        pugi::xml_node a = x.child("alignment") ? x.child("alignment") : x.prepend_child("alignment");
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
    const int made = appendTo(xfs, x);
    m_styleCache[key] = made;
    return made;
}

bool XlsxWorkbook::applyStyle(const CellRect& rect, const StylePatch& patch)
{
    if (!isOpen())
        return fail(QStringLiteral("no active workbook"));
    // Whole columns or rows reach the cells in use; the rest would be a million empty cells.
    CellRect r = rect;
    const CellRect used = usedRange();
    r.bottom = std::min(r.bottom, std::max(used.bottom, r.top));
    r.right = std::min(r.right, std::max(used.right, r.left));
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) {
            StylePatch own = patch;
            own.edges.clear();
            // Outer edges go to the block's outer cells, inner lines to the cells inside.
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
            if (own.key() == StylePatch().key())
                continue;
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
    pugi::xml_node x = nth(sheet.child("cellXfs"), c ? c.attribute("s").as_int() : 0);
    pugi::xml_node font = nth(sheet.child("fonts"), x.attribute("fontId").as_int());
    s.fontName = attr(font.child("name"), "val");
    s.fontSize = font.child("sz").attribute("val").as_double(11);
    s.bold = font.child("b") && font.child("b").attribute("val").as_bool(true);
    s.italic = font.child("i") && font.child("i").attribute("val").as_bool(true);
    s.underline = font.child("u") ? (font.child("u").attribute("val") ? attr(font.child("u"), "val") : QStringLiteral("single")) : QString();
    s.fontColour = colourOf(font.child("color"));
    pugi::xml_node fill = nth(sheet.child("fills"), x.attribute("fillId").as_int()).child("patternFill");
    if (std::string(fill.attribute("patternType").value()) == "solid")
        s.fillColour = colourOf(fill.child("fgColor"));
    const int fmt = x.attribute("numFmtId").as_int();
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
    for (pugi::xml_node side = border.first_child(); side; side = side.next_sibling())
        if (side.attribute("style"))
            s.borders[QString::fromUtf8(side.name())] = attr(side, "style");
    return s;
}

void XlsxWorkbook::setColumnWidth(int first, int last, double width)
{
    pugi::xml_node cols = part("cols");
    // Ranges that overlap the new one are cut around it.
    for (pugi::xml_node c = cols.child("col"); c;) {
        pugi::xml_node next = c.next_sibling("col");
        const int lo = c.attribute("min").as_int(), hi = c.attribute("max").as_int();
        if (hi >= first && lo <= last) {
            if (lo < first) {
                pugi::xml_node left = cols.insert_copy_before(c, c);
                left.attribute("max") = first - 1;
            }
            if (hi > last) {
                pugi::xml_node right = cols.insert_copy_after(c, c);
                right.attribute("min") = last + 1;
            }
            cols.remove_child(c);
        }
        c = next;
    }
    pugi::xml_node before;
    for (pugi::xml_node c : cols.children("col"))
        if (c.attribute("min").as_int() > last) {
            before = c;
            break;
        }
    pugi::xml_node col = before ? cols.insert_child_before("col", before) : cols.append_child("col");
    col.append_attribute("min") = first;
    col.append_attribute("max") = last;
    col.append_attribute("width") = width;
    col.append_attribute("customWidth") = 1;
}

double XlsxWorkbook::columnWidth(int column) const
{
    for (pugi::xml_node c : worksheet().child("cols").children("col"))
        if (column >= c.attribute("min").as_int() && column <= c.attribute("max").as_int())
            return c.attribute("width").as_double();
    return 0;
}

void XlsxWorkbook::autoFitColumns(int first, int last)
{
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
    last = std::min(last, std::max(first, usedRange().bottom));
    for (int r = first; r <= last; ++r) {
        pugi::xml_node row = rowNode(r, true);
        setAttr(row, "ht", QString::number(height));
        setAttr(row, "customHeight", QStringLiteral("1"));
    }
}

double XlsxWorkbook::rowHeight(int row) const
{
    pugi::xml_node r = rowNode(row, false);
    return r ? r.attribute("ht").as_double() : 0;
}

void XlsxWorkbook::autoFitRows(int first, int last)
{
    for (pugi::xml_node row : worksheet().child("sheetData").children("row")) {
        const int r = row.attribute("r").as_int();
        if (r >= first && r <= last) {
            row.remove_attribute("ht");
            row.remove_attribute("customHeight");
        }
    }
}

void XlsxWorkbook::merge(const CellRect& rect, bool on)
{
    pugi::xml_node merges = part("mergeCells");
    const std::string name = rectName(rect).toStdString();
    for (pugi::xml_node m = merges.child("mergeCell"); m;) {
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

void XlsxWorkbook::insertRows(int at, int count)
{
    pugi::xml_node data = worksheet().child("sheetData");
    for (pugi::xml_node row : data.children("row")) {
        const int r = row.attribute("r").as_int();
        if (r < at)
            continue;
        row.attribute("r") = r + count;
        for (pugi::xml_node c : row.children("c")) {
            int cr = 0, cc = 0;
            refOf(c, &cr, &cc);
            c.attribute("r") = refName(r + count, cc).toUtf8().constData();
        }
    }
    for (pugi::xml_node m : worksheet().child("mergeCells").children("mergeCell")) {
        CellRect x;
        if (parseRange(attr(m, "ref"), &x) && x.top >= at) {
            x.top += count, x.bottom += count;
            m.attribute("ref") = rectName(x).toUtf8().constData();
        }
    }
}

void XlsxWorkbook::insertColumns(int at, int count)
{
    for (pugi::xml_node row : worksheet().child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
            int cr = 0, cc = 0;
            refOf(c, &cr, &cc);
            if (cc >= at)
                c.attribute("r") = refName(cr, cc + count).toUtf8().constData();
        }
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

int XlsxWorkbook::replaceText(const QString& what, const QString& with)
{
    if (what.isEmpty())
        return 0;
    int changed = 0;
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
    for (const auto& [ref, text] : edits)
        changed += setText(ref, text) ? 1 : 0;
    return changed;
}

void XlsxWorkbook::setAutoFilter(const CellRect& rect)
{
    pugi::xml_node f = part("autoFilter");
    setAttr(f, "ref", rectName(rect));
}

void XlsxWorkbook::protect(const QString& password)
{
    pugi::xml_node p = part("sheetProtection");
    for (const char* a : {"sheet", "objects", "scenarios"})
        setAttr(p, a, QStringLiteral("1"));
    p.remove_attribute("password");
    if (!password.isEmpty())
        setAttr(p, "password", passwordHash(password));
}

void XlsxWorkbook::setPaper(int paperSize) { setAttr(part("pageSetup"), "paperSize", QString::number(paperSize)); }

void XlsxWorkbook::setOrientation(int orientation)
{
    setAttr(part("pageSetup"), "orientation", orientation == 2 ? QStringLiteral("landscape") : QStringLiteral("portrait"));
}

void XlsxWorkbook::setMargin(const QString& which, double points)
{
    const bool made = !worksheet().child("pageMargins");
    pugi::xml_node m = part("pageMargins");
    if (made) // the schema wants all six
        for (const auto& [a, v] : {std::pair{"left", 0.7}, {"right", 0.7}, {"top", 0.75}, {"bottom", 0.75}, {"header", 0.3}, {"footer", 0.3}})
            m.append_attribute(a) = v;
    setAttr(m, which.toLower().toUtf8().constData(), QString::number(points / 72.0, 'g', 10));
}

namespace {
// "&Lleft&Ccentre&Rright" -> the three pieces.
QStringList splitSections(const QString& text)
{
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

void XlsxWorkbook::setHeaderFooter(const QString& which, const QString& text)
{
    const bool footer = which.endsWith(QLatin1String("Footer"), Qt::CaseInsensitive);
    const int section = which.startsWith(QLatin1String("Left"), Qt::CaseInsensitive)     ? 0
                        : which.startsWith(QLatin1String("Center"), Qt::CaseInsensitive) ? 1
                                                                                          : 2;
    pugi::xml_node hf = part("headerFooter");
    const char* name = footer ? "oddFooter" : "oddHeader";
    QStringList parts = splitSections(QString::fromUtf8(hf.child(name).text().get()));
    // An "&" of the user's own must not start a code.
    parts[section] = cleanText(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    QString joined;
    const char* codes[] = {"&L", "&C", "&R"};
    for (int i = 0; i < 3; ++i)
        if (!parts[i].isEmpty())
            joined += QLatin1String(codes[i]) + parts[i];
    pugi::xml_node node = hf.child(name);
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
    return splitSections(text)[section].replace(QStringLiteral("&&"), QStringLiteral("&"));
}

std::shared_ptr<XlsxWorkbook::Clip> XlsxWorkbook::copy(const CellRect& rect) const
{
    auto clip = std::make_shared<Clip>();
    CellRect r = rect;
    const CellRect used = usedRange();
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

void XlsxWorkbook::paste(const Clip& clip, int row, int column)
{
    for (pugi::xml_node c : clip.cells.child("clip").children("c")) {
        pugi::xml_node target = cellAt(row + c.attribute("dr").as_int(), column + c.attribute("dc").as_int(), true);
        if (!target)
            continue;
        clearValue(target);
        target.remove_attribute("s");
        for (pugi::xml_attribute a : c.attributes())
            if (std::strcmp(a.name(), "r") != 0 && std::strcmp(a.name(), "dr") != 0 && std::strcmp(a.name(), "dc") != 0)
                target.append_attribute(a.name()) = a.value();
        for (pugi::xml_node k = c.first_child(); k; k = k.next_sibling())
            target.append_copy(k);
    }
}

QString XlsxWorkbook::newEntry(const QString& pattern) const
{
    for (int n = 1;; ++n)
        if (const QString name = pattern.arg(n); !m_entries.count(name))
            return name;
}

// The relationships part with one more relationship; its id in `id`.
QByteArray XlsxWorkbook::relsWith(const QString& relsEntry, const QString& type, const QString& target, std::string* id)
{
    const auto it = m_entries.find(relsEntry);
    std::unique_ptr<pugi::xml_document> rels = it == m_entries.end() ? nullptr : parse(it->second);
    if (!rels || !rels->child("Relationships")) {
        rels = std::make_unique<pugi::xml_document>();
        pugi::xml_node decl = rels->append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        decl.append_attribute("standalone") = "yes";
        rels->append_child("Relationships").append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
    }
    pugi::xml_node root = rels->child("Relationships");
    id->clear();
    for (int k = 1; id->empty(); ++k) {
        const std::string candidate = "rIdChart" + std::to_string(k);
        if (!root.find_child_by_attribute("Relationship", "Id", candidate.c_str()))
            *id = candidate;
    }
    pugi::xml_node rel = root.append_child("Relationship");
    rel.append_attribute("Id") = id->c_str();
    rel.append_attribute("Type") = ("http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type).toUtf8().constData();
    rel.append_attribute("Target") = target.toUtf8().constData();
    return serialise(*rels);
}

void XlsxWorkbook::addOverride(const QString& entry, const char* contentType)
{
    pugi::xml_node o = m_types->child("Types").append_child("Override");
    o.append_attribute("PartName") = ("/" + entry).toUtf8().constData();
    o.append_attribute("ContentType") = contentType;
}

int XlsxWorkbook::addChart(const CellRect& source)
{
    if (!isOpen())
        return fail(QStringLiteral("no active workbook")), -1;
    const CellRect used = usedRange();
    CellRect r = source;
    r.bottom = std::min(r.bottom, std::max(used.bottom, r.top));
    r.right = std::min(r.right, std::max(used.right, r.left));
    QString sheet = sheetTitle();
    sheet.replace(QLatin1Char('\''), QStringLiteral("''"));
    auto ref = [&](int top, int left, int bottom, int right) {
        QString a = QStringLiteral("'%1'!$%2$%3").arg(sheet, columnName(left)).arg(top);
        if (bottom != top || right != left)
            a += QStringLiteral(":$%1$%2").arg(columnName(right)).arg(bottom);
        return a;
    };
    auto isText = [&](int row, int column) {
        const pugi::xml_node c = cellAt(row, column, false);
        const std::string t = c.attribute("t").value();
        return t == "s" || t == "inlineStr" || t == "str";
    };
    auto isBlank = [&](int row, int column) { return cellValue(refName(row, column)).isEmpty(); };
    // A first row or column of texts names the series and the categories.
    auto header = [&](bool row) {
        const int from = row ? r.left + 1 : r.top + 1, to = row ? r.right : r.bottom;
        if ((row ? r.bottom - r.top : r.right - r.left) < 1 || from > to)
            return false;
        bool text = false;
        for (int i = from; i <= to; ++i) {
            const int rr = row ? r.top : i, cc = row ? i : r.left;
            if (isText(rr, cc))
                text = true;
            else if (!isBlank(rr, cc))
                return false;
        }
        return text;
    };
    const bool headRow = header(true), headColumn = header(false);
    const int top = r.top + (headRow ? 1 : 0), left = r.left + (headColumn ? 1 : 0);
    ChartModel chart;
    if (top > r.bottom || left > r.right)
        return fail(QStringLiteral("no values to draw in ") + rectName(r)), -1;
    const bool byColumns = r.bottom - top >= r.right - left;
    const int count = byColumns ? r.right - left + 1 : r.bottom - top + 1;
    if (count > 255)
        return fail(QStringLiteral("a chart draws at most 255 series")), -1;
    for (int i = 0; i < count; ++i) {
        ChartModel::Series s;
        if (byColumns) {
            const int c = left + i;
            s.values = ref(top, c, r.bottom, c);
            if (headRow)
                s.name = ref(r.top, c, r.top, c);
            if (headColumn)
                s.categories = ref(top, r.left, r.bottom, r.left);
        } else {
            const int row = top + i;
            s.values = ref(row, left, row, r.right);
            if (headColumn)
                s.name = ref(row, r.left, row, r.left);
            if (headRow)
                s.categories = ref(r.top, left, r.top, r.right);
        }
        chart.series.push_back(s);
    }
    m_charts.push_back(chart);
    return int(m_charts.size()) - 1;
}

bool XlsxWorkbook::placeChart(int index, bool newSheet, const QString& name)
{
    ChartModel* chart = this->chart(index);
    if (!chart)
        return fail(QStringLiteral("no chart %1").arg(index + 1));
    if (!chart->entry.isEmpty())
        return fail(QStringLiteral("the chart is placed already"));
    int host = m_active;
    if (newSheet) {
        if (!addSheet() || !setSheetName(m_active, name.isEmpty() ? QStringLiteral("Chart%1").arg(index + 1) : name))
            return false;
        host = m_active;
    } else if (!name.trimmed().isEmpty()) {
        host = sheetIndex(name.trimmed());
        if (host < 0)
            return fail(QStringLiteral("no sheet named ") + name);
    }
    Sheet& sheet = *m_sheets[size_t(host)];
    pugi::xml_node ws = sheet.doc->child("worksheet");
    const QString sheetDir = sheet.entry.left(sheet.entry.lastIndexOf(QLatin1Char('/')) + 1);
    const QString sheetRels = sheetDir + QStringLiteral("_rels/") + sheet.entry.mid(sheetDir.size()) + QStringLiteral(".rels");
    // The sheet's drawing: the one it has, or a new one.
    QString drawing;
    if (pugi::xml_node d = ws.child("drawing")) {
        const auto it = m_entries.find(sheetRels);
        auto rels = it == m_entries.end() ? nullptr : parse(it->second);
        const char* id = d.attribute("r:id").value();
        if (rels)
            for (pugi::xml_node rel : rels->child("Relationships").children("Relationship"))
                if (std::strcmp(rel.attribute("Id").value(), id) == 0)
                    drawing = QFileInfo(sheetDir + QString::fromUtf8(rel.attribute("Target").value())).filePath();
        drawing = QDir::cleanPath(drawing);
        if (drawing.startsWith(QLatin1Char('/')))
            drawing.remove(0, 1);
        if (!m_entries.count(drawing))
            return fail(QStringLiteral("the sheet's drawing cannot be read"));
    } else {
        drawing = newEntry(QStringLiteral("xl/drawings/drawing%1.xml"));
        m_entries[drawing] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>";
        m_order.push_back(drawing);
        addOverride(drawing, "application/vnd.openxmlformats-officedocument.drawing+xml");
        std::string id;
        const QByteArray rels = relsWith(sheetRels, QStringLiteral("drawing"), QStringLiteral("../drawings/") + drawing.mid(12), &id);
        if (!m_entries.count(sheetRels))
            m_order.push_back(sheetRels);
        m_entries[sheetRels] = rels;
        if (!ws.attribute("xmlns:r"))
            ws.append_attribute("xmlns:r") = RelNs;
        orderedChild(ws, "drawing", WorksheetOrder).append_attribute("r:id") = id.c_str();
    }
    const QString entry = newEntry(QStringLiteral("xl/charts/chart%1.xml"));
    m_entries[entry] = chartPart(*chart);
    m_order.push_back(entry);
    addOverride(entry, "application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
    const QString drawingDir = drawing.left(drawing.lastIndexOf(QLatin1Char('/')) + 1);
    const QString drawingRels = drawingDir + QStringLiteral("_rels/") + drawing.mid(drawingDir.size()) + QStringLiteral(".rels");
    std::string id;
    const QByteArray rels = relsWith(drawingRels, QStringLiteral("chart"), QStringLiteral("../charts/") + entry.mid(10), &id);
    if (!m_entries.count(drawingRels))
        m_order.push_back(drawingRels);
    m_entries[drawingRels] = rels;
    auto doc = parse(m_entries[drawing]);
    if (!doc || !doc->first_child())
        return fail(QStringLiteral("the sheet's drawing cannot be read"));
    pugi::xml_node root = doc->document_element();
    int shapeId = 1;
    for (const pugi::xpath_node& p : root.select_nodes("//*[local-name()='cNvPr']"))
        shapeId = std::max(shapeId, p.node().attribute("id").as_int() + 1);
    // Beside the block it draws, or at the top of a sheet of its own.
    int col = 0, row = 0;
    if (!newSheet) {
        CellRect r;
        const QString first = chart->series.front().values;
        parseRange(first.mid(first.lastIndexOf(QLatin1Char('!')) + 1), &r);
        col = usedRange().right + 1;
        row = std::max(0, r.top - 2);
    }
    pugi::xml_node a = root.append_child("xdr:twoCellAnchor");
    a.append_attribute("xmlns:xdr") = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
    a.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    a.append_attribute("xmlns:r") = RelNs;
    for (const auto& [tag, c, rw] : {std::tuple{"xdr:from", col, row}, std::tuple{"xdr:to", col + (newSheet ? 12 : 8), row + (newSheet ? 25 : 16)}}) {
        pugi::xml_node at = a.append_child(tag);
        at.append_child("xdr:col").text().set(c);
        at.append_child("xdr:colOff").text().set(0);
        at.append_child("xdr:row").text().set(rw);
        at.append_child("xdr:rowOff").text().set(0);
    }
    pugi::xml_node frame = a.append_child("xdr:graphicFrame");
    frame.append_attribute("macro") = "";
    pugi::xml_node nv = frame.append_child("xdr:nvGraphicFramePr");
    pugi::xml_node cNv = nv.append_child("xdr:cNvPr");
    cNv.append_attribute("id") = shapeId;
    cNv.append_attribute("name") = ("Chart " + std::to_string(shapeId)).c_str();
    nv.append_child("xdr:cNvGraphicFramePr");
    pugi::xml_node xfrm = frame.append_child("xdr:xfrm");
    for (const char* n : {"a:off", "a:ext"}) {
        pugi::xml_node e = xfrm.append_child(n);
        e.append_attribute(std::strcmp(n, "a:off") == 0 ? "x" : "cx") = 0;
        e.append_attribute(std::strcmp(n, "a:off") == 0 ? "y" : "cy") = 0;
    }
    pugi::xml_node data = frame.append_child("a:graphic").append_child("a:graphicData");
    data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    pugi::xml_node c = data.append_child("c:chart");
    c.append_attribute("xmlns:c") = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    c.append_attribute("r:id") = id.c_str();
    a.append_child("xdr:clientData");
    m_entries[drawing] = serialise(*doc);
    chart->entry = entry;
    return true;
}

bool XlsxWorkbook::saveAs(const QString& path)
{
    if (!isOpen())
        return fail(QStringLiteral("no active workbook"));
    std::map<QString, QByteArray> out = m_entries;
    // The sheets as they stand: the workbook's list, relationships and content types follow.
    pugi::xml_node wb = m_workbook->child("workbook");
    pugi::xml_node rels = m_rels->child("Relationships");
    pugi::xml_node types = m_types->child("Types");
    std::set<std::string> sheetEntries;
    for (const auto& s : m_sheets)
        sheetEntries.insert(("/" + s->entry).toStdString());
    // Worksheet parts no longer in the workbook go with their relationships and types.
    for (pugi::xml_node o = types.child("Override"); o;) {
        pugi::xml_node next = o.next_sibling("Override");
        const std::string partName = o.attribute("PartName").value();
        if ((std::string(o.attribute("ContentType").value()) == SheetType && !sheetEntries.count(partName))
            || partName == "/xl/calcChain.xml")
            types.remove_child(o);
        o = next;
    }
    for (pugi::xml_node r = rels.child("Relationship"); r;) {
        pugi::xml_node next = r.next_sibling("Relationship");
        const std::string target = r.attribute("Target").value();
        const std::string full = !target.empty() && target.front() == '/' ? target : "/xl/" + target;
        if ((std::string(r.attribute("Type").value()) == SheetRel && !sheetEntries.count(full))
            || target.find("calcChain") != std::string::npos)
            rels.remove_child(r);
        r = next;
    }
    out.erase(QStringLiteral("xl/calcChain.xml"));
    // The active sheet is the one that opens; only it is marked selected.
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        pugi::xml_node sv = m_sheets[i]->doc->child("worksheet").child("sheetViews").child("sheetView");
        if (sv) {
            sv.remove_attribute("tabSelected");
            if (int(i) == m_active)
                sv.append_attribute("tabSelected") = 1;
        }
    }
    pugi::xml_node sheets = wb.child("sheets");
    std::map<std::string, int> oldIds; // r:id -> sheetId of the sheets that stay
    for (pugi::xml_node s : sheets.children("sheet"))
        oldIds[s.attribute("r:id").value()] = s.attribute("sheetId").as_int();
    while (sheets.first_child())
        sheets.remove_child(sheets.first_child());
    int nextSheetId = 1;
    for (const auto& [id, n] : oldIds)
        nextSheetId = std::max(nextSheetId, n + 1);
    for (const auto& s : m_sheets) {
        const std::string entry = "/" + s->entry.toStdString();
        std::string relId;
        for (pugi::xml_node r : rels.children("Relationship")) {
            const std::string target = r.attribute("Target").value();
            if ((!target.empty() && target.front() == '/' ? target : "/xl/" + target) == entry)
                relId = r.attribute("Id").value();
        }
        if (relId.empty()) {
            for (int k = 1; relId.empty(); ++k) {
                const std::string candidate = "rIdSheet" + std::to_string(k);
                if (!rels.find_child_by_attribute("Relationship", "Id", candidate.c_str()))
                    relId = candidate;
            }
            pugi::xml_node r = rels.append_child("Relationship");
            r.append_attribute("Id") = relId.c_str();
            r.append_attribute("Type") = SheetRel;
            r.append_attribute("Target") = entry.substr(4).c_str(); // relative to xl/
            pugi::xml_node o = types.append_child("Override");
            o.append_attribute("PartName") = entry.c_str();
            o.append_attribute("ContentType") = SheetType;
        }
        pugi::xml_node sheet = sheets.append_child("sheet");
        sheet.append_attribute("name") = s->name.toUtf8().constData();
        sheet.append_attribute("sheetId") = oldIds.count(relId) ? oldIds[relId] : nextSheetId++;
        sheet.append_attribute("r:id") = relId.c_str();
        settleFormulas(s->doc->child("worksheet"));
        const auto old = m_entries.find(s->entry);
        out[s->entry] = serialise(*s->doc, (old != m_entries.end() ? old->second.size() : 0) + 96 * m_cellsSet);
    }
    if (!wb.attribute("xmlns:r"))
        wb.append_attribute("xmlns:r") = RelNs;
    pugi::xml_node views = wb.child("bookViews");
    if (!views)
        views = wb.insert_child_before("bookViews", sheets);
    pugi::xml_node view = views.child("workbookView") ? views.child("workbookView") : views.append_child("workbookView");
    setAttr(view, "activeTab", QString::number(m_active));
    view.remove_attribute("firstSheet");
    // Defined names of a sheet that went would point nowhere.
    if (pugi::xml_node names = wb.child("definedNames"))
        for (pugi::xml_node d = names.child("definedName"); d;) {
            pugi::xml_node next = d.next_sibling("definedName");
            if (d.attribute("localSheetId") && d.attribute("localSheetId").as_int() >= int(m_sheets.size()))
                names.remove_child(d);
            d = next;
        }
    pugi::xml_node calc = wb.child("calcPr");
    if (!calc) {
        // calcPr follows the sheets and defined names in the schema's order.
        pugi::xml_node after = wb.child("definedNames") ? wb.child("definedNames") : sheets;
        calc = wb.insert_child_after("calcPr", after);
    }
    setAttr(calc, "fullCalcOnLoad", QStringLiteral("1"));
    out[QStringLiteral("xl/workbook.xml")] = serialise(*m_workbook);
    out[QStringLiteral("xl/_rels/workbook.xml.rels")] = serialise(*m_rels);
    out[QStringLiteral("[Content_Types].xml")] = serialise(*m_types);
    out[m_stylesEntry] = serialise(*m_styles);

    // The charts as they stand now.
    for (const ChartModel& c : m_charts)
        if (!c.entry.isEmpty())
            out[c.entry] = chartPart(c);
    Package package;
    package.order = m_order;
    package.entries = std::move(out);
    // Never over an existing file: the caller chose a new name.
    QString error;
    if (!writePackage(path, package, false, &error))
        return fail(error);
    return true;
}

} // namespace office
