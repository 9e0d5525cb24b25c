/*
 * Drives a spreadsheet program by building object paths such as Range(...).Select,
 * Columns(n).ColumnWidth or ActiveChart.Axes(...) and handing them to the inherited send, set, get
 * and getNumber. Methods that take a range or a row and column first select that target through
 * selected, then run the Selection- or ActiveCell-based overload inside a CallOut, and go on only
 * when survives returns true. select keeps the answer of a selection, cut to HandleLimit
 * characters, in OBJECT. Writes made of several steps stop at the first step that reports failure,
 * and the steps already done stay in place.
 */
#include "services/MsExcelClass.h"

#include "runtime/CallOut.h"

#include <QClipboard>
#include <QGuiApplication>

using office::quoted;
using office::toLong;

using office::HandleLimit;

namespace {
// Cap applied with QString::left in SETSHEETNAME; a name of 31 characters or fewer passes
// unchanged.
constexpr int SheetNameLimit = 31;
} // namespace

// Components are registered before the program id is set, and the base START runs only when
// setProgramId accepts the id; otherwise nothing more is started.
void MSEXCELCLASS::START()
{
    office::registerOfficeComponents();
    if (setProgramId(QStringLiteral("Excel.Application")))
        MSOFFICECLASS::START();
}

// Builds "Range(" plus the quoted form of r, then ")" and then, with nothing between them. For
// example, range(r, u".Select") gives the selection path used by SELECT.
QString MSEXCELCLASS::range(const QString& r, QStringView then)
{
    QString path;
    // The 12 extra characters cover the seven fixed ones with slack for what appendQuoted adds; a
    // longer result still grows as needed.
    path.reserve(r.size() + then.size() + 12);
    path += QLatin1String("Range(");
    office::appendQuoted(path, r);
    path += QLatin1Char(')');
    path += then;
    return path;
}

// Runs a selection path with get and stores its answer, truncated to HandleLimit characters, in
// OBJECT. When get gives no answer, OBJECT keeps its old value and false is returned.
bool MSEXCELCLASS::select(const QString& path)
{
    const std::optional<QString> answer = get(path);
    if (answer)
        OBJECT = answer->left(HandleLimit);
    return answer.has_value();
}

// The result is what CallOut's survives reports for the SELECT call. It is not the answer select
// got, so a failed get can still yield true.
bool MSEXCELCLASS::selected(const QString& r)
{
    return CallOut(this).survives([&] { SELECT(r); });
}

bool MSEXCELCLASS::selected(long row, long column)
{
    return CallOut(this).survives([&] { SELECT(row, column); });
}

// Selection and values
void MSEXCELCLASS::SELECT(const QString& r) { select(range(r, u".Select")); }
void MSEXCELCLASS::SELECT(long row, long column) { select(cells(row, column) + QStringLiteral(".Select")); }
void MSEXCELCLASS::SELECTCOLUMN(const QString& column) { select(QStringLiteral("Columns(") + quoted(column) + QStringLiteral(").Select")); }
void MSEXCELCLASS::SELECTCOLUMNBYNUMBER(long column) { select(QStringLiteral("Columns(%1).Select").arg(column)); }
void MSEXCELCLASS::SELECTROW(long row) { select(QStringLiteral("Rows(%1).Select").arg(row)); }
// Sheet selection goes through send, not select, so OBJECT is left unchanged here. The row, column
// and range selections above update it.
void MSEXCELCLASS::SELECTSHEET(short n) { send(QStringLiteral("Sheets(%1).Select").arg(n)); }
void MSEXCELCLASS::SELECTSHEETBYNAME(const QString& name) { send(QStringLiteral("Sheets(") + quoted(name) + QStringLiteral(").Select")); }

// Writes into the active cell's FormulaR1C1. The range and row/column overloads below select the
// cell first and then call this one.
void MSEXCELCLASS::ASSIGN(const QString& value) { set(QStringLiteral("ActiveCell.FormulaR1C1"), value); }
void MSEXCELCLASS::ASSIGN(const QString& r, const QString& value)
{
    // The value is written only when the selection survived. The write is itself wrapped in
    // CallOut, so a caller cannot tell whether it ran.
    if (selected(r))
        CallOut(this).survives([&] { ASSIGN(value); });
}
void MSEXCELCLASS::ASSIGN(long row, long column, const QString& value)
{
    if (selected(row, column))
        CallOut(this).survives([&] { ASSIGN(value); });
}
// A QVariant is set directly on ActiveCell.FormulaR1C1 after the selection, without going through
// the QString ASSIGN and without a second CallOut.
void MSEXCELCLASS::ASSIGN(const QString& r, const QVariant& value)
{
    if (selected(r))
        set(QStringLiteral("ActiveCell.FormulaR1C1"), value);
}
// Unlike ASSIGN, this writes ActiveCell.Formula rather than FormulaR1C1.
void MSEXCELCLASS::ASSIGNFORMULA(const QString& r, const QString& formula)
{
    if (selected(r))
        set(QStringLiteral("ActiveCell.Formula"), formula);
}
void MSEXCELCLASS::ASSIGNWITHFORMAT(const QString& value, const QString& format)
{
    // One CallOut object guards both steps. The number format goes to the current Selection, and
    // only after the assignment survived.
    CallOut life(this);
    if (life.survives([&] { ASSIGN(value); }))
        life.survives([&] { SETNUMBERFORMAT(format); });
}
void MSEXCELCLASS::ASSIGNWITHFORMAT(const QString& r, const QString& value, const QString& format)
{
    CallOut life(this);
    if (life.survives([&] { ASSIGN(r, value); }))
        life.survives([&] { SETNUMBERFORMAT(format); });
}
void MSEXCELCLASS::ASSIGNWITHFORMAT(long row, long column, const QString& value, const QString& format)
{
    CallOut life(this);
    if (life.survives([&] { ASSIGN(row, column, value); }))
        life.survives([&] { SETNUMBERFORMAT(format); });
}

// An empty string stands both for an empty cell and for a failed get, so callers cannot tell the
// two apart.
QString MSEXCELCLASS::READ() { return get(QStringLiteral("ActiveCell.Value")).value_or(QString()); }
QString MSEXCELCLASS::READ(const QString& r)
{
    // Empty when the selection did not survive; answerOr also gives an empty string if the READ
    // call does not.
    if (!selected(r))
        return {};
    return CallOut(this).answerOr(QString(), [&] { return READ(); });
}
QString MSEXCELCLASS::READ(long row, long column)
{
    if (!selected(row, column))
        return {};
    return CallOut(this).answerOr(QString(), [&] { return READ(); });
}

void MSEXCELCLASS::EXECFUNCTION(const QString& text)
{
    // QGuiApplication::instance() is null before the application object exists. In that case the
    // call fails with a message and nothing is sent.
    QClipboard* clipboard = QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard)
        return failWith(QStringLiteral("not available: no clipboard"));
    // The text reaches the sheet only by pasting from the clipboard, which replaces whatever the
    // user had copied there.
    clipboard->setText(text);
    // The clipboard is the application's: it is cleared whether or not the object is still there.
    send(QStringLiteral("ActiveSheet.Paste"));
    clipboard->clear();
}
void MSEXCELCLASS::EXECFUNCTION(const QString& r, const QString& text)
{
    if (selected(r))
        CallOut(this).survives([&] { EXECFUNCTION(text); });
}
void MSEXCELCLASS::EXECFUNCTION(long row, long column, const QString& text)
{
    if (selected(row, column))
        CallOut(this).survives([&] { EXECFUNCTION(text); });
}

// The third argument has no meaning and is not read.
void MSEXCELCLASS::REPLACE(const QString& what, const QString& with, uint8_t, uint8_t mode)
{
    // With mode 1 the sheet jumps to the reference in what, and that cell's content becomes with.
    // Any other mode replaces every occurrence in all cells.
    if (mode == 1) {
        if (send(QStringLiteral("Application.Goto(") + quoted(what) + QLatin1Char(')')))
            CallOut(this).survives([&] { ASSIGN(with); });
    } else {
        // The three trailing numbers are passed to Replace unchanged after the search and
        // replacement texts.
        send(QStringLiteral("Cells.Replace(") + quoted(what) + QLatin1Char(',') + quoted(with) + QStringLiteral(",2,1,1)"));
    }
}

// Cell properties by target
void MSEXCELCLASS::SETWRAPTEXT(uint8_t on) { set(QStringLiteral("Selection.WrapText"), num(on)); }
// Each cell property comes in three forms: the bare one acts on Selection, the string one on
// range(r) without selecting it, and the row/column one on cells(row, column). None of them
// changes the selection.
void MSEXCELCLASS::SETWRAPTEXT(const QString& r, uint8_t on) { set(range(r) + QStringLiteral(".WrapText"), num(on)); }
void MSEXCELCLASS::SETWRAPTEXT(long row, long column, uint8_t on) { set(cells(row, column) + QStringLiteral(".WrapText"), num(on)); }
long MSEXCELCLASS::GETWRAPTEXT() { return getNumber(QStringLiteral("Selection.WrapText")); }
long MSEXCELCLASS::GETWRAPTEXT(const QString& r) { return getNumber(range(r) + QStringLiteral(".WrapText")); }
long MSEXCELCLASS::GETWRAPTEXT(long row, long column) { return getNumber(cells(row, column) + QStringLiteral(".WrapText")); }

void MSEXCELCLASS::SETVALIGNMENT(uint8_t a) { set(QStringLiteral("Selection.VerticalAlignment"), num(a)); }
void MSEXCELCLASS::SETVALIGNMENT(const QString& r, uint8_t a) { set(range(r) + QStringLiteral(".VerticalAlignment"), num(a)); }
void MSEXCELCLASS::SETVALIGNMENT(long row, long column, uint8_t a) { set(cells(row, column) + QStringLiteral(".VerticalAlignment"), num(a)); }
long MSEXCELCLASS::GETVALIGNMENT() { return getNumber(QStringLiteral("Selection.VerticalAlignment")); }
long MSEXCELCLASS::GETVALIGNMENT(const QString& r) { return getNumber(range(r) + QStringLiteral(".VerticalAlignment")); }
long MSEXCELCLASS::GETVALIGNMENT(long row, long column) { return getNumber(cells(row, column) + QStringLiteral(".VerticalAlignment")); }

void MSEXCELCLASS::SETHALIGNMENT(uint8_t a) { set(QStringLiteral("Selection.HorizontalAlignment"), num(a)); }
void MSEXCELCLASS::SETHALIGNMENT(const QString& r, uint8_t a) { set(range(r) + QStringLiteral(".HorizontalAlignment"), num(a)); }
void MSEXCELCLASS::SETHALIGNMENT(long row, long column, uint8_t a) { set(cells(row, column) + QStringLiteral(".HorizontalAlignment"), num(a)); }
long MSEXCELCLASS::GETHALIGNMENT() { return getNumber(QStringLiteral("Selection.HorizontalAlignment")); }
long MSEXCELCLASS::GETHALIGNMENT(const QString& r) { return getNumber(range(r) + QStringLiteral(".HorizontalAlignment")); }
long MSEXCELCLASS::GETHALIGNMENT(long row, long column) { return getNumber(cells(row, column) + QStringLiteral(".HorizontalAlignment")); }

void MSEXCELCLASS::SETALIGNMENT(uint8_t a) { CallOut(this).survives([&] { SETHALIGNMENT(a); }); }
void MSEXCELCLASS::SETALIGNMENT(const QString& r, uint8_t a) { CallOut(this).survives([&] { SETHALIGNMENT(r, a); }); }
void MSEXCELCLASS::SETALIGNMENT(long row, long column, uint8_t a) { CallOut(this).survives([&] { SETHALIGNMENT(row, column, a); }); }
// Only the low byte of the horizontal alignment is kept. A stored -4108, as COMBINEANDCENTER
// writes, comes back as 244 (0xFFFFEFF4 masked to 0xF4). A call that does not survive gives 0.
uint8_t MSEXCELCLASS::GETALIGNMENT() { return uint8_t(CallOut(this).answerOr(0L, [&] { return GETHALIGNMENT(); }) & 0xff); }
uint8_t MSEXCELCLASS::GETALIGNMENT(const QString& r) { return uint8_t(CallOut(this).answerOr(0L, [&] { return GETHALIGNMENT(r); }) & 0xff); }
uint8_t MSEXCELCLASS::GETALIGNMENT(long row, long column)
{
    return uint8_t(CallOut(this).answerOr(0L, [&] { return GETHALIGNMENT(row, column); }) & 0xff);
}

void MSEXCELCLASS::SETNUMBERFORMAT(const QString& f) { set(QStringLiteral("Selection.NumberFormat"), f); }
void MSEXCELCLASS::SETNUMBERFORMAT(const QString& r, const QString& f) { set(range(r) + QStringLiteral(".NumberFormat"), f); }
void MSEXCELCLASS::SETNUMBERFORMAT(long row, long column, const QString& f) { set(cells(row, column) + QStringLiteral(".NumberFormat"), f); }

// Columns, rows, merging, borders, protection
void MSEXCELCLASS::SETCOLUMNWIDTH(const QString& column, long w) { set(QStringLiteral("Columns(") + quoted(column) + QStringLiteral(").ColumnWidth"), num(w)); }
void MSEXCELCLASS::SETCOLUMNWIDTH(long w) { set(QStringLiteral("Selection.Columns.ColumnWidth"), num(w)); }
void MSEXCELCLASS::SETCOLUMNWIDTHBYNUMBER(long column, long w) { set(QStringLiteral("Columns(%1).ColumnWidth").arg(column), num(w)); }
long MSEXCELCLASS::GETCOLUMNWIDTH(const QString& column) { return getNumber(QStringLiteral("Columns(") + quoted(column) + QStringLiteral(").ColumnWidth")); }
long MSEXCELCLASS::GETCOLUMNWIDTH() { return getNumber(QStringLiteral("Selection.Columns.ColumnWidth")); }
long MSEXCELCLASS::GETCOLUMNWIDTHBYNUMBER(long column) { return getNumber(QStringLiteral("Columns(%1).ColumnWidth").arg(column)); }
void MSEXCELCLASS::SETROWHEIGHT(long row, long h) { set(QStringLiteral("Rows(%1).RowHeight").arg(row), num(h)); }
void MSEXCELCLASS::SETROWHEIGHT(long h) { set(QStringLiteral("Selection.Rows.RowHeight"), num(h)); }
long MSEXCELCLASS::GETROWHEIGHT(long row) { return getNumber(QStringLiteral("Rows(%1).RowHeight").arg(row)); }
long MSEXCELCLASS::GETROWHEIGHT() { return getNumber(QStringLiteral("Selection.Rows.RowHeight")); }
void MSEXCELCLASS::AUTOFITCOLUMN(const QString& column) { send(QStringLiteral("Columns(") + quoted(column) + QStringLiteral(").AutoFit")); }
void MSEXCELCLASS::AUTOFITCOLUMN() { send(QStringLiteral("Selection.Columns.AutoFit")); }
void MSEXCELCLASS::AUTOFITCOLUMNBYNUMBER(long column) { send(QStringLiteral("Columns(%1).AutoFit").arg(column)); }
void MSEXCELCLASS::AUTOFITROW(long row) { send(QStringLiteral("Rows(%1).AutoFit").arg(row)); }
void MSEXCELCLASS::AUTOFITROW() { send(QStringLiteral("Selection.Rows.AutoFit")); }
// The row is selected first, and the insert is sent only when that selection survived. Rows pass
// -4121 to Insert; the column overloads below pass -4161.
void MSEXCELCLASS::INSERTROW(long row)
{
    if (CallOut(this).survives([&] { SELECTROW(row); }))
        send(QStringLiteral("Selection.Insert(-4121)"));
}
void MSEXCELCLASS::INSERTCOLUMN(const QString& column)
{
    if (CallOut(this).survives([&] { SELECTCOLUMN(column); }))
        send(QStringLiteral("Selection.Insert(-4161)"));
}
void MSEXCELCLASS::INSERTCOLUMNBYNUMBER(long column)
{
    if (CallOut(this).survives([&] { SELECTCOLUMNBYNUMBER(column); }))
        send(QStringLiteral("Selection.Insert(-4161)"));
}
// The range form sets MergeCells on the range directly, without selecting it. The bare form goes
// through SETMERGECELLS(1) on the Selection.
void MSEXCELCLASS::MERGECELLS(const QString& r) { set(range(r) + QStringLiteral(".MergeCells"), QStringLiteral("1")); }
void MSEXCELCLASS::MERGECELLS() { CallOut(this).survives([&] { SETMERGECELLS(1); }); }
void MSEXCELCLASS::SETMERGECELLS(uint8_t on) { set(QStringLiteral("Selection.MergeCells"), num(on)); }
void MSEXCELCLASS::COMBINEANDCENTER(const QString& r)
{
    // The range is selected, its horizontal alignment is set to -4108, and only then are the cells
    // merged. If either earlier step fails, nothing is merged.
    if (selected(r) && set(QStringLiteral("Selection.HorizontalAlignment"), QStringLiteral("-4108")))
        send(QStringLiteral("Selection.Merge"));
}

// Opens a WITH block on Selection, so the three property paths start with "." and are relative to
// it. For border 7 they read ".Borders(7).LineStyle" and so on. Each step runs only after the one
// before succeeded, and the result is true only when all five did.
bool MSEXCELCLASS::borderEdge(long border, long style, long weight, long colour)
{
    const QString b = QStringLiteral(".Borders(%1).").arg(border);
    CallOut life(this);
    return life.survives([&] { WITH(QStringLiteral("Selection")); }) && set(b + QStringLiteral("LineStyle"), num(style))
           && set(b + QStringLiteral("Weight"), num(weight)) && set(b + QStringLiteral("ColorIndex"), num(colour))
           && life.survives([&] { ENDWITH(); });
}
void MSEXCELCLASS::SETBORDER(long border, long style, long weight, long colour) { borderEdge(border, style, weight, colour); }
void MSEXCELCLASS::SETBORDER(const QString& r, long border, long style, long weight, long colour)
{
    if (selected(r))
        CallOut(this).survives([&] { SETBORDER(border, style, weight, colour); });
}
void MSEXCELCLASS::SETBORDERS(long style, long weight, long colour)
{
    // Edges 7 to 10 are written in turn, four calls in all; the first one that fails leaves the
    // later edges untouched.
    for (long edge = 7; edge <= 10; ++edge)
        if (!borderEdge(edge, style, weight, colour))
            return;
}
void MSEXCELCLASS::SETBORDERS(const QString& r, long style, long weight, long colour)
{
    if (selected(r))
        CallOut(this).survives([&] { SETBORDERS(style, weight, colour); });
}
void MSEXCELCLASS::AUTOFORMAT(uint8_t f) { send(QStringLiteral("Selection.AutoFormat(%1,1,1,1,1,1,1)").arg(f)); }
void MSEXCELCLASS::AUTOFORMAT(const QString& r, uint8_t f)
{
    if (selected(r))
        CallOut(this).survives([&] { AUTOFORMAT(f); });
}
void MSEXCELCLASS::PROTECTCELL(const QString& r, uint8_t locked)
{
    if (selected(r))
        set(QStringLiteral("Selection.Locked"), flag(locked));
}
void MSEXCELCLASS::PROTECTSHEET(const QString& password)
{
    // Only trailing spaces are removed, so "abc  " becomes "abc". Leading spaces and other
    // whitespace stay part of the password.
    QString p = password;
    while (p.endsWith(QLatin1Char(' ')))
        p.chop(1);
    send(QStringLiteral("ActiveSheet.Protect(") + quoted(p) + QStringLiteral(",1,1,1)"));
}
void MSEXCELCLASS::ACTIVATEFILTER(const QString& r) { send(range(r) + QStringLiteral(".AutoFilter")); }
void MSEXCELCLASS::ACTIVATEFILTER() { send(QStringLiteral("Selection.AutoFilter")); }

// Workbooks, sheets, pages
void MSEXCELCLASS::CREATEFILE() { send(QStringLiteral("Workbooks.Add")); }
void MSEXCELCLASS::CREATEFILE(const QString& t) { send(QStringLiteral("Workbooks.Add(") + quoted(t) + QLatin1Char(')')); }
void MSEXCELCLASS::OPENFILE(const QString& path)
{
    // A path that is empty or only whitespace opens nothing and creates a new workbook instead.
    if (path.trimmed().isEmpty()) {
        CallOut(this).survives([&] { CREATEFILE(); });
        return;
    }
    send(QStringLiteral("Workbooks.Open(") + quoted(path) + QLatin1Char(')'));
}
void MSEXCELCLASS::OPENFILE(const QString& path, const QString& password)
{
    if (path.trimmed().isEmpty()) {
        CallOut(this).survives([&] { CREATEFILE(); });
        return;
    }
    // The four commas leave the three Open arguments between the path and the password empty.
    send(QStringLiteral("Workbooks.Open(") + quoted(path) + QStringLiteral(",,,,") + quoted(password) + QLatin1Char(')'));
}
void MSEXCELCLASS::SAVE(const QString& path) { send(QStringLiteral("ActiveWorkbook.SaveAs(") + quoted(path) + QLatin1Char(')')); }
// A and B go in as the caller wrote them: they are arguments, not texts.
void MSEXCELCLASS::SAVE(const QString& path, long format, const QString& a, const QString& b, uint8_t c)
{
    // The path is quoted and the numbers are formatted with num, while a and b are spliced in
    // unquoted between fixed ",1," and trailing ",1)" arguments.
    send(QStringLiteral("Application.ActiveWorkbook.SaveAs(") + quoted(path) + QLatin1Char(',') + num(format) + QLatin1Char(',') + a
                + QStringLiteral(",1,") + b + QLatin1Char(',') + num(c) + QStringLiteral(",1)"));
}
void MSEXCELCLASS::CLOSE(uint8_t how) { send(QStringLiteral("ActiveWindow.Close(%1)").arg(how)); }
void MSEXCELCLASS::PRINTDOC(uint8_t copies) { send(QStringLiteral("ActiveSheet.PrintOut(,,%1,,,,,)").arg(copies)); }
void MSEXCELCLASS::PAGESETUP(uint8_t paper, uint8_t orientation)
{
    // Orientation is written only when the paper size was accepted.
    if (set(QStringLiteral("Application.ActiveSheet.PageSetup.PaperSize"), num(paper)))
        set(QStringLiteral("Application.ActiveSheet.PageSetup.Orientation"), num(orientation));
}
void MSEXCELCLASS::SETMARGINS(short top, short bottom, short left, short right)
{
    // Each margin is given in centimetres and first converted with CentimetersToPoints. The answer
    // text is then written as the PageSetup margin. They go in the order top, bottom, left, right,
    // and the first failed conversion or write stops the rest.
    const std::pair<const char*, short> margins[] = {{"TopMargin", top}, {"BottomMargin", bottom}, {"LeftMargin", left}, {"RightMargin", right}};
    for (const auto& [name, cm] : margins) {
        const std::optional<QString> points = get(QStringLiteral("CentimetersToPoints(%1)").arg(cm));
        if (!points || !set(QStringLiteral("Application.ActiveSheet.PageSetup.") + QLatin1String(name), *points))
            return;
    }
}
void MSEXCELCLASS::HEADERFOOTER(const QString& lh, const QString& ch, const QString& rh, const QString& lf, const QString& cf, const QString& rf)
{
    // Pointers to the six arguments let one loop write them in order. It stops at the first failed
    // write, leaving the earlier parts set.
    const std::pair<const char*, const QString*> parts[] = {{"LeftHeader", &lh},   {"CenterHeader", &ch}, {"RightHeader", &rh},
                                                            {"LeftFooter", &lf},   {"CenterFooter", &cf}, {"RightFooter", &rf}};
    for (const auto& [name, text] : parts)
        if (!set(QStringLiteral("ActiveSheet.PageSetup.") + QLatin1String(name), *text))
            return;
}
// An empty string when get gives no answer.
QString MSEXCELCLASS::GETREGIONALSETTING(short which) { return get(QStringLiteral("Application.International(%1)").arg(which)).value_or(QString()); }
void MSEXCELCLASS::ADDSHEET(uint8_t count)
{
    // Adds count sheets one Sheets.Add at a time; a count of 0 adds none, and the first failed
    // send stops the loop.
    for (int i = 1; i <= count; ++i)
        if (!send(QStringLiteral("Sheets.Add")))
            return;
}
// Spreadsheet programs take at most 31 characters for a sheet's name.
void MSEXCELCLASS::SETSHEETNAME(short n, const QString& name) { set(QStringLiteral("Sheets(%1).Name").arg(n), name.left(SheetNameLimit)); }
// Sheets are addressed by their number n; an empty string means no answer was given.
QString MSEXCELCLASS::GETSHEETNAME(long n) { return get(QStringLiteral("Sheets(%1).Name").arg(n)).value_or(QString()); }
QString MSEXCELCLASS::GETSHEETNAME() { return get(QStringLiteral("ActiveSheet.Name")).value_or(QString()); }
long MSEXCELCLASS::GETSHEETINDEX(const QString& name) { return getNumber(QStringLiteral("Sheets(") + quoted(name) + QStringLiteral(").Index")); }
long MSEXCELCLASS::GETSHEETINDEX() { return getNumber(QStringLiteral("ActiveSheet.Index")); }
long MSEXCELCLASS::GETSHEETCOUNT() { return getNumber(QStringLiteral("Sheets.Count")); }

// Charts
void MSEXCELCLASS::GRAPH(short type, uint8_t where, const QString& name)
{
    // The chart is added, its type is set, and it is moved to where with the sheet name; each step
    // runs only after the previous one succeeded.
    if (send(QStringLiteral("Charts.Add")) && set(QStringLiteral("ActiveChart.ChartType"), num(type)))
        send(QStringLiteral("ActiveChart.Location(%1, ").arg(where) + quoted(name) + QLatin1Char(')'));
}
void MSEXCELCLASS::SETGRAPHTITLE(const QString& title)
{
    // The chart area is selected and HasTitle switched on before the text is written. Without a
    // title object there would be nothing to hold the text.
    if (send(QStringLiteral("ActiveChart.ChartArea.Select")) && set(QStringLiteral("ActiveChart.HasTitle"), QStringLiteral("1")))
        set(QStringLiteral("ActiveChart.ChartTitle.Characters.Text"), title);
}
void MSEXCELCLASS::axisTitle(const char* axes, const QString& title)
{
    // axes is placed verbatim inside Axes(...), so it must already be the full argument list, as
    // the three callers below pass.
    const QString a = QStringLiteral("ActiveChart.Axes(") + QLatin1String(axes) + QStringLiteral(").");
    if (send(QStringLiteral("ActiveChart.ChartArea.Select")) && set(a + QStringLiteral("HasTitle"), QStringLiteral("1")))
        set(a + QStringLiteral("AxisTitle.Characters.Text"), title);
}
// The three axis setters differ only in the first number of the Axes argument list.
void MSEXCELCLASS::SETXAXISTITLE(const QString& t) { axisTitle("1,1", t); }
void MSEXCELCLASS::SETYAXISTITLE(const QString& t) { axisTitle("2,1", t); }
void MSEXCELCLASS::SETZAXISTITLE(const QString& t) { axisTitle("3,1", t); }
void MSEXCELCLASS::SHOWLINES(uint8_t axis, uint8_t major, uint8_t minor)
{
    // The plot area is selected first; the minor gridlines are written only when the major ones
    // were accepted.
    if (send(QStringLiteral("ActiveChart.PlotArea.Select"))
        && set(QStringLiteral("ActiveChart.Axes(%1).HasMajorGridlines").arg(axis), num(major)))
        set(QStringLiteral("ActiveChart.Axes(%1).HasMinorGridlines").arg(axis), num(minor));
}
void MSEXCELCLASS::chartFrame(const char* selectPath, short a, short b, short c, short d, short e, short f)
{
    // Selects the part named by selectPath, then writes a to f to the six properties in the order
    // listed. It stops at the first write that fails.
    if (!send(QLatin1String(selectPath)))
        return;
    const std::pair<const char*, short> writes[] = {{"Selection.Border.ColorIndex", a},    {"Selection.Border.Weight", b},
                                                    {"Selection.Border.LineStyle", c},     {"Selection.Interior.ColorIndex", d},
                                                    {"Selection.Border.PatternColorIndex", e}, {"Selection.Border.Pattern", f}};
    for (const auto& [path, value] : writes)
        if (!set(QLatin1String(path), num(value)))
            return;
}
void MSEXCELCLASS::GRAPHFRAME(short a, short b, short c, short d, short e, short f) { chartFrame("ActiveChart.ChartArea.Select", a, b, c, d, e, f); }
void MSEXCELCLASS::GRAPHBACKGROUND(short a, short b, short c, short d, short e, short f) { chartFrame("ActiveChart.PlotArea.Select", a, b, c, d, e, f); }
// The same flag is written to both properties, and the legend key only when the data table was
// set.
void MSEXCELCLASS::DATASOURCE(uint8_t show)
{
    if (set(QStringLiteral("ActiveChart.HasDataTable"), flag(show)))
        set(QStringLiteral("ActiveChart.DataTable.ShowLegendKey"), flag(show));
}
void MSEXCELCLASS::DATALABELS(uint8_t type) { send(QStringLiteral("ActiveChart.ApplyDataLabels(%1)").arg(type)); }
void MSEXCELCLASS::LOCATELEGEND(short position)
{
    // The legend is selected first, so Selection.Position then refers to it.
    if (send(QStringLiteral("ActiveChart.Legend.Select")))
        set(QStringLiteral("Selection.Position"), num(position));
}
void MSEXCELCLASS::LOCATESERIE(short series, short group) { set(QStringLiteral("ActiveChart.SeriesCollection(%1).AxisGroup").arg(series), num(group)); }
long MSEXCELCLASS::GETSERIESCOUNT() { return getNumber(QStringLiteral("ActiveChart.SeriesCollection.Count")); }
