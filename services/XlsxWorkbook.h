#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <pugixml.hpp>

#include "runtime/FileStamp.h"

// An .xlsx workbook edited in place: every entry of the file is kept, the sheets, styles and
// workbook parts that change are rewritten, and the result goes to a new file. Texts go in as
// inline strings (never formulas), numbers as numbers, dates as date serials, formulas only
// through setFormula; a cell keeps its style unless a style patch changes it. A style given
// to whole columns or rows is kept with them, so cells written there later take it.
namespace office {

// A block of cells, 1-based and inclusive.
struct CellRect {
    int top = 1, left = 1, bottom = 1, right = 1;
    bool operator==(const CellRect&) const = default;
};

// What a style patch changes; everything left unset stays as the cell has it.
struct StylePatch {
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<bool> bold, italic;
    std::optional<QString> underline;   // "" none, "single", "double"
    std::optional<QString> fontColour;  // "indexed:N", "rgb:FFRRGGBB", "" automatic
    std::optional<QString> fillColour;  // the same forms; "" no fill
    std::optional<QString> numberFormat;
    std::optional<QString> horizontal, vertical; // OOXML names ("center"); "" general
    std::optional<bool> wrap, locked;
    // Border edges: "left", "right", "top", "bottom", "insideV", "insideH", "diagonalDown",
    // "diagonalUp"; the line style ("thin", "" none) and colour when set.
    struct Edge {
        QString edge;
        std::optional<QString> style;
        std::optional<QString> colour;
    };
    std::vector<Edge> edges;
    QString key() const;
};

// A cell's style as read back.
struct CellStyle {
    QString fontName;
    double fontSize = 11;
    bool bold = false, italic = false;
    QString underline;
    QString fontColour;
    QString fillColour;
    QString numberFormat = QStringLiteral("General");
    QString horizontal, vertical;
    bool wrap = false, locked = true;
    std::map<QString, QString> borders; // edge -> line style
};

// A chart of the workbook: its data as the series it draws, and what is shown of it. Numbers
// follow the spreadsheet automation's own (chart types, legend positions, colour indexes).
struct ChartModel {
    struct Series {
        QString name;       // a reference to the cell holding the name, or empty
        QString categories; // a reference to the category cells, or empty
        QString values;     // a reference to the value cells
        int axisGroup = 1;  // 1 primary, 2 secondary
    };
    struct Frame {
        std::optional<int> borderColour, borderWeight, borderStyle, fill; // colour indexes, weights, line styles
    };
    int type = 51; // clustered columns
    std::vector<Series> series;
    bool hasTitle = false;
    QString title;
    bool axisHasTitle[3] = {false, false, false}; // category, value, series axis
    QString axisTitle[3];
    bool majorGridlines[3] = {false, true, false};
    bool minorGridlines[3] = {false, false, false};
    bool dataTable = false, dataTableKeys = false;
    int labels = 0;          // 0 none, 2 values, 3 per cent, 4 categories, 5 categories and per cent
    int legend = -4152;      // right
    bool hasLegend = true;
    Frame area, plot;
    QString entry;           // the chart's part, once placed
};

// The chart's part as spreadsheet programs read it; false when the type is none it draws.
bool chartTypeKnown(int type);
QByteArray chartPart(const ChartModel& chart);

class XlsxWorkbook {
public:
    XlsxWorkbook();
    ~XlsxWorkbook();

    // A workbook file; false with error() when it cannot be read as one. As a template, the
    // workbook is a new one with the file's content and no file of its own.
    bool open(const QString& path, bool asTemplate = false);
    // A workbook of one empty sheet, made here.
    void create();
    bool isOpen() const { return !m_sheets.empty(); }
    // The file the workbook was opened from or last saved to (absolute); empty for a new one.
    QString path() const { return m_path; }
    // Changed since it was opened, made or saved.
    bool isModified() const { return m_modified; }

    // Sheets, counted from 0. The active sheet is the one the cell operations act on.
    int sheetCount() const { return int(m_sheets.size()); }
    int activeSheet() const { return m_active; }
    bool selectSheet(int index);
    int sheetIndex(const QString& name) const; // -1 when none has the name
    QString sheetName(int index) const;
    // Characters a sheet name cannot hold become "_"; at most 31 are kept. False when another
    // sheet has the name.
    bool setSheetName(int index, const QString& name);
    // A new sheet before the active one, which it becomes.
    bool addSheet();
    bool deleteSheet(int index);

    // Values on the active sheet; `ref` is an A1 reference. False for a reference that is none,
    // and for a text longer than a cell holds (MaxCellText).
    bool setText(const QString& ref, const QString& text);
    bool setNumber(const QString& ref, const QString& decimalText); // "-1234.5"
    bool setDate(const QString& ref, const QDate& date);
    bool setFormula(const QString& ref, const QString& formula); // without the "="
    // The same by place (row and column from 1), without a reference to read.
    bool setText(int row, int column, const QString& text);
    bool setNumber(int row, int column, const QString& decimalText);
    bool setDate(int row, int column, const QDate& date);
    bool setFormula(int row, int column, const QString& formula);
    void clearCells(const CellRect& rect);
    // The cell's value as shown: the text, the number as written, "=F" for a formula.
    QString cellValue(const QString& ref) const;
    // The active sheet's name.
    void setSheetTitle(const QString& title);
    QString sheetTitle() const;

    // Styles, column widths (in characters), row heights (in points), merged blocks.
    bool applyStyle(const CellRect& rect, const StylePatch& patch);
    CellStyle styleAt(int row, int column) const;
    void setColumnWidth(int first, int last, double width);
    double columnWidth(int column) const; // 0: the default
    void autoFitColumns(int first, int last);
    void setRowHeight(int first, int last, double height);
    double rowHeight(int row) const; // 0: the default
    void autoFitRows(int first, int last);
    void merge(const CellRect& rect, bool on);
    bool isMerged(const CellRect& rect) const;
    void insertRows(int at, int count);
    void insertColumns(int at, int count);
    // Replaces `what` inside every text cell of the active sheet; how many cells changed.
    int replaceText(const QString& what, const QString& with);
    void setAutoFilter(const CellRect& rect);
    void protect(const QString& password);
    // Page set-up of the active sheet; margins in points.
    void setPaper(int paperSize);
    void setOrientation(int orientation); // 1 portrait, 2 landscape
    void setMargin(const QString& which, double points); // "top", "bottom", "left", "right"
    // part: "LeftHeader" ... "RightFooter".
    void setHeaderFooter(const QString& part, const QString& text);
    QString headerFooter(const QString& part) const;

    // Cells taken for a paste: values, formulas and styles, relative to the block's corner.
    struct Clip;
    std::shared_ptr<Clip> copy(const CellRect& rect) const;
    void paste(const Clip& clip, int row, int column);
    // The last used cell of the active sheet (1,1 when empty).
    CellRect usedRange() const;

    // Charts. A new chart draws the block of the active sheet (its first row or column naming
    // the series and categories when they hold texts); it is placed on the sheet named
    // `name` (the active one when empty) or on a new sheet of that name. Counted from 0.
    int addChart(const CellRect& source);
    // What is reached through the chart may be changed: the workbook counts as changed.
    ChartModel* chart(int index)
    {
        if (index < 0 || index >= int(m_charts.size()))
            return nullptr;
        m_modified = true;
        return &m_charts[size_t(index)];
    }
    int chartCount() const { return int(m_charts.size()); }
    bool placeChart(int index, bool newSheet, const QString& name);

    // Writes every entry to `path` through a temporary file beside it, which then takes the
    // file's name; an existing file is replaced only with `replace`. The calculation chain goes
    // and the workbook recalculates when opened. The file becomes the workbook's own. Its own
    // file is written over only while it is the file this workbook read or last wrote.
    bool saveAs(const QString& path, bool replace = false);
    QString error() const { return m_error; }

    // The most characters a cell's text holds.
    static constexpr int MaxCellText = 32767;

    // "B12" -> (12, 2); false for anything else.
    static bool parseRef(const QString& ref, int* row, int* column);
    // "B2:C5", "B2", "A:C", "3:4" -> a block; false for anything else.
    static bool parseRange(const QString& ref, CellRect* rect);
    static QString columnName(int column);

private:
    struct Sheet;
    pugi::xml_node cell(const QString& ref, bool make);
    pugi::xml_node madeCell(int row, int column); // fails with "not a cell" when none can be
    pugi::xml_node cellAt(int row, int column, bool make) const;
    pugi::xml_node worksheet() const;
    pugi::xml_node part(const char* name) const; // child of the worksheet, made in schema order
    pugi::xml_node rowNode(int row, bool make) const;
    // The <col> elements covering columns first..last, split and added so that they cover
    // exactly those columns.
    std::vector<pugi::xml_node> columnSpans(int first, int last);
    int columnStyle(int column) const; // the style of a column's <col>, 0 when it has none
    int styleFor(int xf, const StylePatch& patch);
    QString sharedString(int index) const;
    bool fail(const QString& text);
    bool load();

    QString newEntry(const QString& pattern) const; // "xl/charts/chart%1.xml" -> the first free
    QByteArray relsWith(const QString& relsEntry, const QString& type, const QString& target, std::string* id);
    void addOverride(const QString& entry, const char* contentType);
    std::vector<ChartModel> m_charts;
    std::map<QString, QByteArray> m_entries; // name -> bytes
    std::vector<QString> m_order;
    std::vector<std::unique_ptr<Sheet>> m_sheets;
    int m_active = 0;
    std::unique_ptr<pugi::xml_document> m_workbook, m_rels, m_types, m_styles;
    mutable std::unique_ptr<pugi::xml_document> m_shared;
    mutable std::vector<pugi::xml_node> m_sharedIndex;
    QString m_stylesEntry;
    std::map<QString, int> m_styleCache; // "xf|patch" -> xf
    qsizetype m_cellsSet = 0;            // how much the sheets grew, roughly
    QString m_error;
    QString m_path;
    vrt::FileStamp m_readAs; // m_path as it was read or written here
    bool m_modified = false;
};

} // namespace office
