/*
 * Turns a block of cells into a chart and writes that chart into the workbook's package. addChart
 * reads the block into a ChartModel: one series per column or per row, with a text header row or
 * column as names and categories. The model is kept in m_charts, where the automation layer can
 * still change it. placeChart then serialises it once through chartPart into a new xl/charts entry
 * and links it from the host sheet's drawing, creating the drawing and its relationships when the
 * sheet has none. It also appends a cell anchor. A chart whose entry is set is refused a second
 * placement, so every edit must come before placeChart. chartPart maps the model's type through
 * kindOf to a plot element and writes one plot per axis group, then the axes, data table, legend
 * and frame styling.
 */
#include "services/XlsxWorkbook.h"
#include "services/XlsxShared.h"

#include <QDir>
#include <QFileInfo>
#include <pugixml.hpp>
#include <algorithm>
#include <string>
#include <tuple>

#include "services/OfficePackage.h"

namespace office {

using namespace xlsx;

namespace {

// The spreadsheet palette's colour indexes 1-56.
const char* const Palette[] = {"000000", "FFFFFF", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFFF", "800000", "008000",
                               "000080", "808000", "800080", "008080", "C0C0C0", "808080", "9999FF", "993366", "FFFFCC", "CCFFFF",
                               "660066", "FF8080", "0066CC", "CCCCFF", "000080", "FF00FF", "FFFF00", "00FFFF", "800080", "800000",
                               "008080", "0000FF", "00CCFF", "CCFFFF", "CCFFCC", "FFFF99", "99CCFF", "FF99CC", "CC99FF", "FFCC99",
                               "3366FF", "33CCCC", "99CC00", "FFCC00", "FF9900", "FF6600", "666699", "969696", "003366", "339966",
                               "003300", "333300", "993300", "993366", "333399", "333333"};

// Series colours, given outright: a workbook without a theme has none to take them from.
const char* const SeriesColours[] = {"4472C4", "ED7D31", "A5A5A5", "FFC000", "5B9BD5", "70AD47", "264478", "9E480E", "636363", "997300"};

// Cycles through the ten fixed colours by series or point index, so index 10 gets the same colour
// as index 0.
const char* seriesColour(size_t i) { return SeriesColours[i % (sizeof SeriesColours / sizeof *SeriesColours)]; }

// How many cells a reference such as "'S'!$B$2:$B$5" spans.
int cellCount(const QString& ref)
{
    // Only the part after the last '!' is parsed. With no '!', lastIndexOf gives -1 and the whole
    // text is used. An unparsable reference counts as 0 cells.
    CellRect r;
    if (!XlsxWorkbook::parseRange(ref.mid(ref.lastIndexOf(QLatin1Char('!')) + 1), &r))
        return 0;
    // The product is taken in 64 bits and capped at 255, which bounds the per-point elements a pie
    // writes. "'S'!$B$2:$B$5" gives 4 rows × 1 column = 4.
    return int(std::min<qint64>(qint64(r.bottom - r.top + 1) * (r.right - r.left + 1), 255));
}

// Appends a:solidFill holding an a:srgbClr whose val is the six-digit hex colour given.
void solid(pugi::xml_node parent, const char* rgb) { parent.append_child("a:solidFill").append_child("a:srgbClr").append_attribute("val") = rgb; }

// How one chart type number is drawn. direction is null for every kind but bars, and grouping is
// null for pie, doughnut and scatter. axes is false only for pie and doughnut, which turns on
// varyColors and per-slice colours and drops the axes. markers is true only for type 65.
struct Kind {
    const char* element; // the plot's element
    const char* direction; // bars: "col" or "bar"
    const char* grouping;
    bool axes = true;
    bool markers = false;
};

// Chart type numbers to the plot they make.
bool kindOf(int type, Kind* k)
{
    // Unknown numbers return false and leave *k as it was. Aliases share a row: 51 and -4100 both
    // give clustered columns, and 5 and -4102 both give a pie.
    switch (type) {
    case 51: case -4100: *k = {"c:barChart", "col", "clustered"}; return true;
    case 52: *k = {"c:barChart", "col", "stacked"}; return true;
    case 53: *k = {"c:barChart", "col", "percentStacked"}; return true;
    case 57: *k = {"c:barChart", "bar", "clustered"}; return true;
    case 58: *k = {"c:barChart", "bar", "stacked"}; return true;
    case 59: *k = {"c:barChart", "bar", "percentStacked"}; return true;
    case 4: *k = {"c:lineChart", nullptr, "standard"}; return true;
    case 65: *k = {"c:lineChart", nullptr, "standard", true, true}; return true;
    case 63: *k = {"c:lineChart", nullptr, "stacked"}; return true;
    case 1: *k = {"c:areaChart", nullptr, "standard"}; return true;
    case 76: *k = {"c:areaChart", nullptr, "stacked"}; return true;
    case 5: case -4102: *k = {"c:pieChart", nullptr, nullptr, false}; return true;
    case -4120: *k = {"c:doughnutChart", nullptr, nullptr, false}; return true;
    case -4169: *k = {"c:scatterChart", nullptr, nullptr}; return true;
    default: return false;
    }
}

// Two overloads write the common DrawingML pattern of an element whose only content is a val
// attribute, as text or as an integer.
void val(pugi::xml_node parent, const char* name, const char* value) { parent.append_child(name).append_attribute("val") = value; }
void val(pugi::xml_node parent, const char* name, int value) { parent.append_child(name).append_attribute("val") = value; }

// Writes c:tx/c:rich with empty a:bodyPr and a:lstStyle ahead of a single paragraph with one run
// holding the text as UTF-8.
void richText(pugi::xml_node parent, const QString& text)
{
    pugi::xml_node rich = parent.append_child("c:tx").append_child("c:rich");
    rich.append_child("a:bodyPr");
    rich.append_child("a:lstStyle");
    pugi::xml_node t = rich.append_child("a:p").append_child("a:r").append_child("a:t");
    t.text().set(text.toUtf8().constData());
}

// Shared by the chart title and the axis titles. overlay 0 keeps the title outside the plot
// instead of drawn over it.
void title(pugi::xml_node parent, const QString& text)
{
    pugi::xml_node t = parent.append_child("c:title");
    richText(t, text);
    val(t, "c:overlay", 0);
}

// Precondition: index is in 1-56. Callers check the range first, because Palette has 56 entries
// and index 1 maps to Palette[0].
void colour(pugi::xml_node parent, int index)
{
    parent.append_child("a:srgbClr").append_attribute("val") = Palette[index - 1];
}

// Fill and outline of the chart area or the plot area.
void shapeProperties(pugi::xml_node parent, const ChartModel::Frame& f)
{
    // When none of the four frame settings is set, no c:spPr is written and the frame keeps the
    // reader's defaults.
    if (!f.fill && !f.borderColour && !f.borderStyle && !f.borderWeight)
        return;
    pugi::xml_node sp = parent.append_child("c:spPr");
    if (f.fill) {
        // A fill in 1-56 takes the palette colour and -4142 writes noFill. Any other value leaves
        // spPr without a fill element.
        if (*f.fill >= 1 && *f.fill <= 56)
            colour(sp.append_child("a:solidFill"), *f.fill);
        else if (*f.fill == -4142)
            sp.append_child("a:noFill");
    }
    if (f.borderColour || f.borderStyle || f.borderWeight) {
        pugi::xml_node ln = sp.append_child("a:ln");
        // The width is in EMU (12700 per point). An unset weight counts as 2, which is 9525 (0.75
        // pt); 1 gives 3175, -4138 gives 19050 and 4 gives 28575.
        const int weight = f.borderWeight.value_or(2);
        ln.append_attribute("w") = weight == 1 ? 3175 : weight == -4138 ? 19050 : weight == 4 ? 28575 : 9525;
        // An unset style counts as 1, a solid line with no prstDash. -4142 hides the outline
        // altogether.
        const int style = f.borderStyle.value_or(1);
        if (style == -4142) {
            ln.append_child("a:noFill");
        } else {
            // A missing or out-of-range border colour falls back to palette index 1, so a weight
            // or style set alone still draws a visible line.
            colour(ln.append_child("a:solidFill"), f.borderColour && *f.borderColour >= 1 && *f.borderColour <= 56 ? *f.borderColour : 1);
            if (style == -4115)
                val(ln, "a:prstDash", "dash");
            else if (style == -4118)
                val(ln, "a:prstDash", "sysDot");
            else if (style == 4)
                val(ln, "a:prstDash", "dashDot");
            else if (style == 5)
                val(ln, "a:prstDash", "lgDashDotDot");
        }
    }
}

// Writes the chain element/kind/c:f, for example c:val/c:numRef/c:f holding "'S'!$B$2:$B$5".
void reference(pugi::xml_node parent, const char* element, const char* kind, const QString& ref)
{
    parent.append_child(element).append_child(kind).append_child("c:f").text().set(ref.toUtf8().constData());
}

// Only label kinds 2-5 write c:dLbls: 2 shows values, 3 percentages, 4 category names, and 5
// category names with percentages. Any other kind writes nothing, so no labels are shown.
void labels(pugi::xml_node parent, int kind)
{
    if (kind < 2 || kind > 5)
        return;
    pugi::xml_node d = parent.append_child("c:dLbls");
    val(d, "c:showLegendKey", 0);
    val(d, "c:showVal", kind == 2 ? 1 : 0);
    val(d, "c:showCatName", kind == 4 || kind == 5 ? 1 : 0);
    val(d, "c:showSerName", 0);
    val(d, "c:showPercent", kind == 3 || kind == 5 ? 1 : 0);
    val(d, "c:showBubbleSize", 0);
}

// id and cross name this axis and the one it crosses. which indexes the model's per-axis arrays: 0
// for the category axis, 1 for the value axis. Scatter plots get two value axes. A secondary pair
// hides its category axis, puts its value axis on the right crossing at the maximum, and takes no
// gridlines or titles, so those settings apply to the primary axes only.
void axis(pugi::xml_node plot, const ChartModel& c, bool category, int id, int cross, bool secondary, bool scatter)
{
    pugi::xml_node ax = plot.append_child(category && !scatter ? "c:catAx" : "c:valAx");
    const int which = category ? 0 : 1;
    val(ax, "c:axId", id);
    val(ax.append_child("c:scaling"), "c:orientation", "minMax");
    val(ax, "c:delete", secondary && category ? 1 : 0);
    val(ax, "c:axPos", category ? "b" : secondary ? "r" : "l");
    if (!secondary && c.majorGridlines[which])
        ax.append_child("c:majorGridlines");
    if (!secondary && c.minorGridlines[which])
        ax.append_child("c:minorGridlines");
    if (!secondary && c.axisHasTitle[which])
        title(ax, c.axisTitle[which]);
    val(ax, "c:majorTickMark", "out");
    val(ax, "c:minorTickMark", "none");
    val(ax, "c:tickLblPos", "nextTo");
    val(ax, "c:crossAx", cross);
    val(ax, "c:crosses", secondary && !category ? "max" : "autoZero");
}

} // namespace

// Asks the same table chartPart uses, so a type accepted here is drawn as itself and not by the
// fallback.
bool chartTypeKnown(int type)
{
    Kind k;
    return kindOf(type, &k);
}

QByteArray chartPart(const ChartModel& c)
{
    // An unknown type is drawn as clustered columns (51) rather than failing the part.
    Kind kind;
    if (!kindOf(c.type, &kind))
        kindOf(51, &kind);
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node space = doc.append_child("c:chartSpace");
    space.append_attribute("xmlns:c") = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    space.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    space.append_attribute("xmlns:r") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    val(space, "c:roundedCorners", 0);
    pugi::xml_node chart = space.append_child("c:chart");
    if (c.hasTitle)
        title(chart, c.title);
    val(chart, "c:autoTitleDeleted", c.hasTitle ? 0 : 1);
    pugi::xml_node plot = chart.append_child("c:plotArea");
    plot.append_child("c:layout");
    // Kind's fields are C strings, so they are compared through std::string, not by pointer.
    const bool scatter = std::string(kind.element) == "c:scatterChart";
    // One plot per axis group: the second draws against a value axis of its own.
    bool secondaryUsed = false;
    // Only kinds with axes can use a second group. A pie series asking for group 2 stays in the
    // single plot.
    for (const ChartModel::Series& s : c.series)
        secondaryUsed = secondaryUsed || (s.axisGroup == 2 && kind.axes);
    // order runs across both groups, so c:order stays unique and sequential, while c:idx keeps the
    // series' place in the model. With series 0 and 2 in group 1 and series 1 in group 2, the idx
    // values 0, 2, 1 get orders 0, 1, 2.
    int order = 0;
    for (int group = 1; group <= (secondaryUsed ? 2 : 1); ++group) {
        pugi::xml_node p = plot.append_child(kind.element);
        if (kind.direction)
            val(p, "c:barDir", kind.direction);
        if (scatter)
            val(p, "c:scatterStyle", "lineMarker");
        if (kind.grouping)
            val(p, "c:grouping", kind.grouping);
        // varyColors is 1 only for pie and doughnut, where each slice takes its own colour.
        val(p, "c:varyColors", kind.axes ? 0 : 1);
        for (size_t i = 0; i < c.series.size(); ++i) {
            const ChartModel::Series& s = c.series[i];
            // A series lands in group 2 only when it asks for it and a secondary plot exists.
            // Everything else, including group 2 requests on a pie, goes to group 1.
            if ((s.axisGroup == 2 && secondaryUsed ? 2 : 1) != group)
                continue;
            pugi::xml_node ser = p.append_child("c:ser");
            val(ser, "c:idx", int(i));
            val(ser, "c:order", order++);
            if (!s.name.isEmpty())
                reference(ser, "c:tx", "c:strRef", s.name);
            const bool lines = scatter || std::string(kind.element) == "c:lineChart";
            // Lines and scatter get only a 28575-EMU line in the series colour. Bars and areas get
            // a fill plus a thin 9525-EMU outline of the same colour.
            if (kind.axes) {
                pugi::xml_node sp = ser.append_child("c:spPr");
                if (!lines)
                    solid(sp, seriesColour(i));
                pugi::xml_node ln = sp.append_child("a:ln");
                ln.append_attribute("w") = lines ? 28575 : 9525;
                solid(ln, seriesColour(i));
            }
            // Scatter takes its categories as numeric x values and the values as y. The continue
            // skips the marker, slice and cat/val steps, which do not apply to scatter series.
            if (scatter) {
                if (!s.categories.isEmpty())
                    reference(ser, "c:xVal", "c:numRef", s.categories);
                reference(ser, "c:yVal", "c:numRef", s.values);
                val(ser, "c:smooth", 0);
                continue;
            }
            if (std::string(kind.element) == "c:lineChart") {
                pugi::xml_node marker = ser.append_child("c:marker");
                val(marker, "c:symbol", kind.markers ? "circle" : "none");
                if (kind.markers)
                    solid(marker.append_child("c:spPr"), seriesColour(i));
            }
            // One data point per cell in the values, at most 255 by cellCount. Colours follow the
            // point index, not the series, so the slices differ.
            if (!kind.axes) // a pie's slices, each in a colour of its own
                for (int point = 0; point < cellCount(s.values); ++point) {
                    pugi::xml_node d = ser.append_child("c:dPt");
                    val(d, "c:idx", point);
                    val(d, "c:bubble3D", 0);
                    solid(d.append_child("c:spPr"), seriesColour(size_t(point)));
                }
            // Categories are written as string references and values as numeric ones, in the
            // cat-then-val order the chart schema requires.
            if (!s.categories.isEmpty())
                reference(ser, "c:cat", "c:strRef", s.categories);
            reference(ser, "c:val", "c:numRef", s.values);
            if (std::string(kind.element) == "c:lineChart")
                val(ser, "c:smooth", 0);
        }
        // The chart schema fixes the order inside a plot: series, then data labels, then the
        // plot's own settings, then its axis ids.
        labels(p, c.labels);
        if (std::string(kind.element) == "c:barChart") {
            val(p, "c:gapWidth", 150);
            // Stacked and percent-stacked bars overlap fully, so the series of one category sit on
            // one another rather than side by side.
            if (std::string(kind.grouping) != "clustered")
                val(p, "c:overlap", 100);
        }
        if (std::string(kind.element) == "c:lineChart")
            val(p, "c:marker", 1);
        if (std::string(kind.element) == "c:doughnutChart")
            val(p, "c:holeSize", 50);
        if (kind.axes) {
            // Group 1 uses axis ids 1 and 2 and group 2 uses 3 and 4. The axis() calls below use
            // the same pairs, each axis crossing its partner.
            val(p, "c:axId", group * 2 - 1);
            val(p, "c:axId", group * 2);
        }
    }
    if (kind.axes)
        for (int group = 1; group <= (secondaryUsed ? 2 : 1); ++group) {
            // The category axis takes the odd id and crosses the even-id value axis, and the value
            // axis crosses back.
            axis(plot, c, true, group * 2 - 1, group * 2, group == 2, scatter);
            axis(plot, c, false, group * 2, group * 2 - 1, group == 2, scatter);
        }
    // A data table is written only for kinds with axes, so HasDataTable on a pie has no effect.
    if (c.dataTable && kind.axes) {
        pugi::xml_node t = plot.append_child("c:dTable");
        val(t, "c:showHorzBorder", 1);
        val(t, "c:showVertBorder", 1);
        val(t, "c:showOutline", 1);
        val(t, "c:showKeys", c.dataTableKeys ? 1 : 0);
    }
    // The plot area's fill and outline come after the plots, axes and data table, as the schema's
    // order for c:plotArea requires.
    shapeProperties(plot, c.plot);
    if (c.hasLegend) {
        pugi::xml_node legend = chart.append_child("c:legend");
        // -4107 puts the legend at the bottom, -4160 at the top, -4131 on the left and 2 at the
        // top right. Any other value puts it on the right.
        const char* pos = c.legend == -4107 ? "b" : c.legend == -4160 ? "t" : c.legend == -4131 ? "l" : c.legend == 2 ? "tr" : "r";
        val(legend, "c:legendPos", pos);
        val(legend, "c:overlay", 0);
    }
    val(chart, "c:plotVisOnly", 1);
    val(chart, "c:dispBlanksAs", "gap");
    // The chart area's frame goes on c:chartSpace after c:chart, which is where that element's
    // spPr belongs.
    shapeProperties(space, c.area);
    return serialisePart(doc);
}

// Returns the chart's index in m_charts, or -1 after fail(). The chart exists only as a model
// until placeChart writes it.
int XlsxWorkbook::addChart(const CellRect& source)
{
    if (!isOpen())
        return fail(QStringLiteral("no active workbook")), -1;
    // The workbook is flagged as modified before any check below can fail.
    m_modified = true;
    const CellRect used = usedRange();
    CellRect r = source;
    // The block is clipped to the used range but never above its own top or left edge. B1:B1048576
    // with data down to row 20 becomes B1:B20, and a block wholly below the data keeps one row.
    r.bottom = std::min(r.bottom, std::max(used.bottom, r.top));
    r.right = std::min(r.right, std::max(used.right, r.left));
    QString sheet = sheetTitle();
    // Apostrophes are doubled because the sheet name is written between single quotes in each
    // reference.
    sheet.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Builds an absolute reference to one cell, or to a block when the corners differ. (2,2,5,2)
    // on sheet S gives "'S'!$B$2:$B$5".
    auto ref = [&](int top, int left, int bottom, int right) {
        QString a = QStringLiteral("'%1'!$%2$%3").arg(sheet, columnName(left)).arg(top);
        if (bottom != top || right != left)
            a += QStringLiteral(":$%1$%2").arg(columnName(right)).arg(bottom);
        return a;
    };
    // Cells typed s, inlineStr or str count as text. Numbers, booleans and formulas with numeric
    // results do not.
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
    // Each header is decided on its own, so a block can have a header row, a header column, both
    // or neither.
    const bool headRow = header(true), headColumn = header(false);
    const int top = r.top + (headRow ? 1 : 0), left = r.left + (headColumn ? 1 : 0);
    ChartModel chart;
    if (top > r.bottom || left > r.right)
        return fail(QStringLiteral("no values to draw in ") + rectName(r)), -1;
    // Series run down the columns when the block is at least as tall as it is wide. B2:D10 with
    // both headers gives top 3 and left 3, and 7 ≥ 1 rows against columns, so it draws 2 column
    // series, C and D.
    const bool byColumns = r.bottom - top >= r.right - left;
    const int count = byColumns ? r.right - left + 1 : r.bottom - top + 1;
    // The limit is checked before any series is built, so a refused block leaves m_charts
    // unchanged.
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
    // The model is appended. Nothing reaches the package until placeChart.
    m_charts.push_back(chart);
    return int(m_charts.size()) - 1;
}

// newSheet adds a sheet, names it (Chart<index+1> when no name is given) and hosts the chart
// there. Otherwise a non-blank name picks the host sheet, and a blank name uses the active sheet.
bool XlsxWorkbook::placeChart(int index, bool newSheet, const QString& name)
{
    ChartModel* chart = this->chart(index);
    if (!chart)
        return fail(QStringLiteral("no chart %1").arg(index + 1));
    // A placed chart has its entry set, and its XML has already been written, so it cannot be
    // placed twice.
    if (!chart->entry.isEmpty())
        return fail(QStringLiteral("the chart is placed already"));
    int host = m_active;
    if (newSheet) {
        // The sheet just added is the active one, which is why host is read from m_active again
        // afterwards.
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
    // Relationship parts live in a _rels folder beside their part: "xl/worksheets/sheet1.xml"
    // gives "xl/worksheets/_rels/sheet1.xml.rels".
    const QString sheetDir = sheet.entry.left(sheet.entry.lastIndexOf(QLatin1Char('/')) + 1);
    const QString sheetRels = sheetDir + QStringLiteral("_rels/") + sheet.entry.mid(sheetDir.size()) + QStringLiteral(".rels");
    // The sheet's drawing: the one it has, or a new one.
    QString drawing;
    // The existing drawing is found through the worksheet's r:id. Its Target is relative to the
    // sheet's folder, so cleanPath turns "xl/worksheets/../drawings/drawing1.xml" into
    // "xl/drawings/drawing1.xml". A leading slash from a package-absolute target is dropped.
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
        // This check runs before any chart part is written, so an unreadable drawing leaves the
        // package as it was.
        if (!m_entries.count(drawing))
            return fail(QStringLiteral("the sheet's drawing cannot be read"));
    } else {
        // A new drawing starts as an empty xdr:wsDr and is given its content type and a place in
        // the part order.
        drawing = newEntry(QStringLiteral("xl/drawings/drawing%1.xml"));
        m_entries[drawing] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>";
        m_order.push_back(drawing);
        addOverride(drawing, "application/vnd.openxmlformats-officedocument.drawing+xml");
        std::string id;
        // mid(12) drops "xl/drawings/", so the relationship target is "../drawings/drawingN.xml",
        // relative to the worksheets folder.
        const QByteArray rels = relsWith(sheetRels, QStringLiteral("drawing"), QStringLiteral("../drawings/") + drawing.mid(12), &id);
        // The rels part joins m_order only when it is new. An existing one is just replaced with
        // the relationship added.
        if (!m_entries.count(sheetRels))
            m_order.push_back(sheetRels);
        m_entries[sheetRels] = rels;
        // The r:id attribute written next needs the relationships prefix declared on the worksheet
        // root.
        if (!ws.attribute("xmlns:r"))
            ws.append_attribute("xmlns:r") = RelNs;
        // orderedChild places <drawing> where the worksheet schema's element order puts it, not
        // simply at the end.
        orderedChild(ws, "drawing", WorksheetOrder).append_attribute("r:id") = id.c_str();
    }
    const QString entry = newEntry(QStringLiteral("xl/charts/chart%1.xml"));
    // The chart XML is generated once, here. Changes to the model after this point do not reach
    // the written part.
    m_entries[entry] = chartPart(*chart);
    m_order.push_back(entry);
    addOverride(entry, "application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
    const QString drawingDir = drawing.left(drawing.lastIndexOf(QLatin1Char('/')) + 1);
    const QString drawingRels = drawingDir + QStringLiteral("_rels/") + drawing.mid(drawingDir.size()) + QStringLiteral(".rels");
    std::string id;
    // mid(10) drops "xl/charts/", so the drawing's relationship target is "../charts/chartN.xml".
    const QByteArray rels = relsWith(drawingRels, QStringLiteral("chart"), QStringLiteral("../charts/") + entry.mid(10), &id);
    if (!m_entries.count(drawingRels))
        m_order.push_back(drawingRels);
    m_entries[drawingRels] = rels;
    auto doc = parse(m_entries[drawing]);
    if (!doc || !doc->first_child())
        return fail(QStringLiteral("the sheet's drawing cannot be read"));
    pugi::xml_node root = doc->document_element();
    // The new frame's id is one past the highest cNvPr id already in the drawing, or 1 in an empty
    // one. local-name() matches the element whatever prefix it uses.
    int shapeId = 1;
    for (const pugi::xpath_node& p : root.select_nodes("//*[local-name()='cNvPr']"))
        shapeId = std::max(shapeId, p.node().attribute("id").as_int() + 1);
    // Beside the block it draws, or at the top of a sheet of its own.
    int col = 0, row = 0;
    // On its own sheet the chart anchors at the first cell. Otherwise it anchors in the zero-based
    // column after the used range's last 1-based column, which leaves one empty column: data
    // ending in D (4) anchors at column 5, which is F. Its top is two rows above the first series'
    // top in zero-based rows, which is one row above it on the sheet.
    if (!newSheet) {
        CellRect r;
        const QString first = chart->series.front().values;
        parseRange(first.mid(first.lastIndexOf(QLatin1Char('!')) + 1), &r);
        col = usedRange().right + 1;
        row = std::max(0, r.top - 2);
    }
    pugi::xml_node a = root.append_child("xdr:twoCellAnchor");
    // The anchor declares its own xdr, a and r namespaces, because a drawing read from the file
    // may not declare them on its root.
    a.append_attribute("xmlns:xdr") = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
    a.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    a.append_attribute("xmlns:r") = RelNs;
    // The anchor spans 8 columns by 16 rows beside the data, or 12 by 25 on a sheet of its own.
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
    // The frame's transform is zero; the two anchor cells alone fix its position and size.
    for (const char* n : {"a:off", "a:ext"}) {
        pugi::xml_node e = xfrm.append_child(n);
        e.append_attribute(std::strcmp(n, "a:off") == 0 ? "x" : "cx") = 0;
        e.append_attribute(std::strcmp(n, "a:off") == 0 ? "y" : "cy") = 0;
    }
    pugi::xml_node data = frame.append_child("a:graphic").append_child("a:graphicData");
    data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    pugi::xml_node c = data.append_child("c:chart");
    c.append_attribute("xmlns:c") = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    // This r:id is the relationship relsWith added to the drawing's rels, linking the frame to the
    // chart part.
    c.append_attribute("r:id") = id.c_str();
    a.append_child("xdr:clientData");
    // The drawing is serialised back into its entry, and then the chart is marked as placed.
    m_entries[drawing] = serialise(*doc);
    chart->entry = entry;
    return true;
}

} // namespace office
