#pragma once
// What the parts of the workbook share: the XML helpers, cell references and the sheet record.
// Only XlsxWorkbook's own files include it.
#include "services/XlsxWorkbook.h"

#include <QString>
#include <pugixml.hpp>
#include <cstring>
#include <memory>
#include <optional>

#include "services/OfficePackage.h"

namespace office {

namespace xlsx {

constexpr int MaxRows = 1048576, MaxColumns = 16384;

const char* const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The order the schema gives the parts of a worksheet; spreadsheet programs insist on it.
const char* const WorksheetOrder[] = {"sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
                                      "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState",
                                      "dataConsolidate", "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting",
                                      "dataValidations", "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter",
                                      "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags",
                                      "drawing", "legacyDrawing", "legacyDrawingHF", "picture", "oleObjects", "controls",
                                      "webPublishItems", "tableParts", "extLst"};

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

inline QByteArray serialise(const pugi::xml_document& doc, qsizetype expected = 0) { return serialisePart(doc, expected); }

// Parts are parsed within the package's bounds; white space between elements is dropped, so
// a row's last child is its last cell.
inline std::unique_ptr<pugi::xml_document> parse(const QByteArray& bytes, QString* why = nullptr)
{
    QString error;
    auto doc = parsePart(bytes, &error, false);
    if (!doc && why)
        *why = error;
    return doc;
}

inline void setAttr(pugi::xml_node n, const char* name, const QString& value)
{
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

// The `index`th child of `list` (a style table's entries are numbered by place).
inline pugi::xml_node nth(pugi::xml_node list, int index)
{
    int i = 0;
    for (pugi::xml_node x = list.first_child(); x; x = x.next_sibling())
        if (i++ == index)
            return x;
    return {};
}

inline QString attr(pugi::xml_node n, const char* name) { return QString::fromUtf8(n.attribute(name).value()); }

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

inline void refOf(pugi::xml_node cell, int* row, int* column)
{
    const char* r = cell.attribute("r").value();
    *row = *column = 0;
    parseRefChars(r, r + std::strlen(r), row, column);
}

inline int columnOf(pugi::xml_node cell)
{
    int r = 0, c = 0;
    refOf(cell, &r, &c);
    return c;
}

inline QString refName(int row, int column) { return XlsxWorkbook::columnName(column) + QString::number(row); }

inline QString cleanText(const QString& text)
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

inline QString rectName(const CellRect& r)
{
    const QString a = refName(r.top, r.left);
    return r.top == r.bottom && r.left == r.right ? a : a + QLatin1Char(':') + refName(r.bottom, r.right);
}

// Formulas and their results (XlsxFormulas.cpp).
QString resultText(double v);
void settleFormulas(pugi::xml_node worksheet);
// What the formula in `cell` gives, worked out over the sheet's cells; nothing when that is
// left to the reading program.
std::optional<double> formulaResult(pugi::xml_node sheetData, pugi::xml_node cell);

} // namespace xlsx

struct XlsxWorkbook::Sheet {
    QString name;
    QString entry;
    std::unique_ptr<pugi::xml_document> doc;
    pugi::xml_node data; // the cells' part, which every sheet has and keeps from loading on
};

} // namespace office
