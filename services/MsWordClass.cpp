/*
 * Drives the word processor through automation path strings: each public method builds a member
 * path such as "Selection.TypeText(...)" and hands it to the base class's send, set, get or
 * getNumber, with text arguments passed through quoted. Steps that must happen in sequence are
 * chained so the first call answering false ends the method without touching the rest. Calls into
 * other virtual methods (GETVERSION, SETFONT, the longer SAVE) go through CallOut::survives, and
 * the method stops when that answers false. Finding is layered: findWith writes the Selection.Find
 * members, prepareSearch fixes most of them, mergePass repeats find-and-add-field, and
 * ADDMERGEFIELD runs that over header, footer and main text. Header, footer and replace work move
 * SeekView away from 0 and write 0 back when their steps succeed.
 */
#include "services/MsWordClass.h"

#include "runtime/CallOut.h"

#include <QFileInfo>

using office::quoted;
using office::toLong;

using office::trimmedRight;

namespace {
// SETHEADER passes 9 and SETFOOTER passes 10 for this member; REPLACE uses the same two values for
// WHERE 1 and 2.
const QString SeekView = QStringLiteral("ActiveWindow.ActivePane.View.SeekView");
} // namespace

// The base START runs only when setProgramId accepts the program id; the components are registered
// first, whatever the answer.
void MSWORDCLASS::START()
{
    office::registerOfficeComponents();
    if (setProgramId(QStringLiteral("Word.Application")))
        MSOFFICECLASS::START();
}

// Documents
void MSWORDCLASS::CREATEDOC() { send(QStringLiteral("Documents.Add")); }
void MSWORDCLASS::CREATEDOC(const QString& t) { send(QStringLiteral("Documents.Add(") + quoted(t) + QLatin1Char(')')); }
void MSWORDCLASS::OPENDOC(const QString& file, uint8_t readOnly)
{
    // Arguments go in the order file, 0, readOnly; for example OPENDOC("a.docx", 1) sends
    // Documents.Open("a.docx",0,1).
    send(QStringLiteral("Documents.Open(") + quoted(file) + QStringLiteral(",0,%1)").arg(readOnly));
}
void MSWORDCLASS::OPENDOC(const QString& file, const QString& password, uint8_t readOnly)
{
    // The password is the fifth argument, after file, 0, readOnly and a 0.
    send(QStringLiteral("Documents.Open(") + quoted(file) + QStringLiteral(",0,%1,0,").arg(readOnly) + quoted(password)
         + QLatin1Char(')'));
}
void MSWORDCLASS::SETACTIVEDOCUMENT(long n) { send(QStringLiteral("Documents(%1).Activate").arg(n)); }
void MSWORDCLASS::SAVE() { send(QStringLiteral("Application.ActiveDocument.Save")); }
// The passwords go in as the caller wrote them: they are arguments, not texts.
void MSWORDCLASS::SAVE(const QString& file, uint8_t format, const QString& password, const QString& writePassword, uint8_t readOnly)
{
    // The argument order is file, format, 0, password, 1, writePassword, readOnly, 0.
    send(QStringLiteral("Application.ActiveDocument.SaveAs(") + quoted(file) + QStringLiteral(",%1,0,").arg(format)
         + password + QStringLiteral(",1,") + writePassword + QStringLiteral(",%1,0)").arg(readOnly));
}
void MSWORDCLASS::SAVE(const QString& file, const QString& password)
{
    // The five-argument SAVE is virtual, so it runs inside CallOut; nothing follows it, so the
    // answer of survives is not needed. Both passwords reach SaveAs already quoted.
    CallOut(this).survives([&] { SAVE(file, 0, quoted(password), quoted(QString()), 0); });
}
void MSWORDCLASS::SAVE(const QString& file)
{
    // With no password, both password places get quoted empty texts, and the format and readOnly
    // arguments are 0.
    CallOut(this).survives([&] { SAVE(file, 0, quoted(QString()), quoted(QString()), 0); });
}
// "ActiveDocument" is the member that names the document in use.
void MSWORDCLASS::CLOSEDOC() { send(QStringLiteral("ActiveDocument.Close")); }
// The save mode goes in unchanged as the only argument of Close.
void MSWORDCLASS::CLOSEDOC(uint8_t m) { send(QStringLiteral("ActiveDocument.Close(%1)").arg(m)); }
void MSWORDCLASS::CLOSEALLDOCS() { send(QStringLiteral("Documents.Close")); }
void MSWORDCLASS::CLOSEALLDOCS(uint8_t m) { send(QStringLiteral("Documents.Close(%1)").arg(m)); }
long MSWORDCLASS::GETDOCUMENTSCOUNT() { return getNumber(QStringLiteral("Documents.Count")); }
// A collection's member is "Item".
QString MSWORDCLASS::GETDOCUMENTNAME() { return get(QStringLiteral("Documents.Item(1).Name")).value_or(QString()); }
void MSWORDCLASS::CHECKSPELLING() { send(QStringLiteral("ActiveDocument.CheckSpelling")); }
void MSWORDCLASS::CHECKGRAMMAR() { send(QStringLiteral("ActiveDocument.CheckGrammar")); }
// Trailing spaces are trimmed from the path before it is written; the path is not quoted.
void MSWORDCLASS::SETDEFAULTPATHS(uint8_t which, const QString& path)
{
    set(QStringLiteral("Options.DefaultFilePath(%1)").arg(which), trimmedRight(path));
}
QString MSWORDCLASS::GETDEFAULTPATHS(uint8_t which)
{
    return get(QStringLiteral("Options.DefaultFilePath(%1)").arg(which)).value_or(QString());
}

// Text, selection and layout. The whole text is typed, its quotes doubled.
void MSWORDCLASS::SENDTEXT(const QString& text)
{
    send(QStringLiteral("Selection.TypeText(") + quoted(text) + QLatin1Char(')'));
}
void MSWORDCLASS::NEWPAGE() { send(QStringLiteral("Selection.InsertBreak(7)")); }
void MSWORDCLASS::INSERTIMAGE(const QString& file, uint8_t link, uint8_t save)
{
    send(QStringLiteral("Selection.InLineShapes.AddPicture(") + quoted(trimmedRight(file))
         + QStringLiteral(",%1,%2)").arg(link).arg(save));
}
long MSWORDCLASS::GOTOP() { return getNumber(QStringLiteral("Selection.HomeKey(6)")); }
long MSWORDCLASS::GOBOTTOM() { return getNumber(QStringLiteral("Selection.EndKey(6)")); }
// The caller gives count before unit, but the path takes unit first. For example, CURSORDOWN(3, 5,
// 1) sends Selection.MoveDown(5,3,1). Any nonzero extend becomes 1, and the number the program
// answers is returned.
long MSWORDCLASS::cursor(const char* member, short count, short unit, uint8_t extend)
{
    return getNumber(QStringLiteral("Selection.") + QLatin1String(member)
                     + QStringLiteral("(%1,%2,%3)").arg(unit).arg(count).arg(extend ? 1 : 0));
}
long MSWORDCLASS::CURSORUP(short c, short u, uint8_t e) { return cursor("MoveUp", c, u, e); }
long MSWORDCLASS::CURSORDOWN(short c, short u, uint8_t e) { return cursor("MoveDown", c, u, e); }
long MSWORDCLASS::CURSORLEFT(short c, short u, uint8_t e) { return cursor("MoveLeft", c, u, e); }
long MSWORDCLASS::CURSORRIGHT(short c, short u, uint8_t e) { return cursor("MoveRight", c, u, e); }
// Extends the selection up over LINES lines, turns it into a table with FORMAT as the fifth
// argument, then moves down one. AutoFit runs only when autofit is exactly 1, so 2 is treated like
// 0.
void MSWORDCLASS::CREATETABLE(short format, short lines, uint8_t autofit)
{
    if (!send(QStringLiteral("Application.Selection.MoveUp(5,%1,1)").arg(lines))
        || !send(QStringLiteral("Application.Selection.ConvertToTable(1,,,,%1)").arg(format)))
        return;
    if (autofit == 1 && !send(QStringLiteral("Application.Selection.Cells.AutoFit")))
        return;
    send(QStringLiteral("Application.Selection.MoveDown(5,1)"));
}
void MSWORDCLASS::SETALIGNMENT(uint8_t a) { set(QStringLiteral("Selection.ParagraphFormat.Alignment"), num(a)); }
uint8_t MSWORDCLASS::GETALIGNMENT()
{
    // Only the low byte of the answer is kept, so 257 comes back as 1.
    return uint8_t(getNumber(QStringLiteral("Selection.ParagraphFormat.Alignment")) & 0xff);
}
void MSWORDCLASS::SETDOCUMENTVIEW(uint8_t v) { set(QStringLiteral("ActiveWindow.ActivePane.View.Type"), num(v)); }
long MSWORDCLASS::GETDOCUMENTVIEW() { return getNumber(QStringLiteral("ActiveWindow.ActivePane.View.Type")); }
void MSWORDCLASS::SETMARGINS(short top, short bottom, short left, short right)
{
    // The margins are written top, bottom, left, right, and the first failing set skips the rest.
    if (set(QStringLiteral("ActiveDocument.PageSetup.TopMargin"), num(top))
        && set(QStringLiteral("ActiveDocument.PageSetup.BottomMargin"), num(bottom))
        && set(QStringLiteral("ActiveDocument.PageSetup.LeftMargin"), num(left)))
        set(QStringLiteral("ActiveDocument.PageSetup.RightMargin"), num(right));
}
void MSWORDCLASS::PAGESETUP(uint8_t paper, uint8_t orientation)
{
    // Orientation is written only after the paper size was accepted.
    if (set(QStringLiteral("ActiveDocument.PageSetup.PaperSize"), num(paper)))
        set(QStringLiteral("ActiveDocument.PageSetup.Orientation"), num(orientation));
}

// Looks for an exact match in the 16-entry palette; any other value, even one step off, gives 0.
// For example, 0x0000FF gives 6 and 0x0000FE gives 0.
int MSWORDCLASS::colourIndex(long colour)
{
    static const std::pair<long, int> table[] = {
        {0x000000, 1},  {0x000080, 13}, {0x008000, 11}, {0x008080, 14}, {0x800000, 9},  {0x800080, 12},
        {0x808000, 10}, {0x808080, 15}, {0xC0C0C0, 16}, {0x0000FF, 6},  {0x00FF00, 4},  {0x00FFFF, 7},
        {0xFF0000, 2},  {0xFF00FF, 5},  {0xFFFF00, 3},  {0xFFFFFF, 8}};
    for (const auto& [c, index] : table)
        if (c == colour)
            return index;
    return 0;
}

void MSWORDCLASS::SETFONTCOLOR(long colour)
{
    // The index is worked out before the version is known. Version 9 or later writes the raw
    // colour to Font.Color; older versions get ColorIndex, which is 0 for a colour outside the
    // palette.
    const int index = colourIndex(colour);
    long version = 0;
    if (!CallOut(this).survives([&] { version = GETVERSION(); }))
        return;
    if (version >= 9)
        set(QStringLiteral("Selection.Font.Color"), num(colour));
    else
        set(QStringLiteral("Selection.Font.ColorIndex"), num(index));
}

// A sub-range is read only when both bounds are nonzero. READTEXT(0, 50) therefore reads the whole
// document, because a zero bound falls back to the plain Range.
QString MSWORDCLASS::READTEXT(long start, long end)
{
    const std::optional<QString> range = start && end
        ? get(QStringLiteral("ActiveDocument.Range(%1,%2)").arg(start).arg(end))
        : get(QStringLiteral("ActiveDocument.Range"));
    if (!range || lastCallFailed())
        return {};
    // The answer of the range get is itself used as a path prefix, and ".Text" is read from it.
    return readDirect(*range + QStringLiteral(".Text"));
}

uint8_t MSWORDCLASS::SEARCH(const QString& text, uint8_t wrap, uint8_t forward, uint8_t home, uint8_t matchCase,
                            uint8_t wholeWord, uint8_t wildcards, uint8_t soundsLike, uint8_t wordForms)
{
    // The members are written in this order, and Format is always 0.
    const std::pair<const char*, QString> writes[] = {
        {"Text", text}, {"Forward", num(forward)}, {"Wrap", num(wrap)}, {"Format", QStringLiteral("0")},
        {"MatchCase", num(matchCase)}, {"MatchWholeWord", num(wholeWord)}, {"MatchWildcards", num(wildcards)},
        {"MatchSoundsLike", num(soundsLike)}, {"MatchAllWordForms", num(wordForms)}};
    // Answers 1 only when every Find member was written and Execute answered a nonzero number.
    return findWith(home, writes) && getNumber(QStringLiteral("Selection.Find.Execute")) != 0 ? 1 : 0;
}

uint8_t MSWORDCLASS::REPLACE(const QString& what, const QString& with, uint8_t gotoBookmark, uint8_t where)
{
    // WHERE 1 selects the header story (9), WHERE 2 the footer story (10), and any other value
    // leaves the view as it is.
    if (where == 1 || where == 2)
        if (!set(SeekView, where == 1 ? QStringLiteral("9") : QStringLiteral("10")))
            return 0;
    if (!gotoBookmark) {
        if (!set(SeekView, QStringLiteral("0")))
            return 0;
        // Answers 1 when Execute answers nonzero; both texts go through quoted.
        return getNumber(QStringLiteral("ActiveDocument.Content.Find.Execute(") + quoted(what)
                         + QStringLiteral(",0,0,0,0,0,1,1,0,") + quoted(with) + QStringLiteral(",2)"))
                != 0
            ? 1
            : 0;
    }
    // At a bookmark the text goes in once, in the story WHERE names.
    if (!send(QStringLiteral("Selection.GoTo(,,,") + quoted(what) + QLatin1Char(')')))
        return 0;
    // The GoTo's success is judged by lastCallFailed, not by the answer of send.
    const bool found = !lastCallFailed();
    if (found && !send(QStringLiteral("WordBasic.Insert(") + quoted(with) + QLatin1Char(')')))
        return 0;
    // SeekView is set back to 0 whether or not the bookmark was found, and the answer is 1 only
    // when both GoTo and Insert succeeded.
    const bool inserted = found && !lastCallFailed();
    if (!set(SeekView, QStringLiteral("0")))
        return 0;
    return inserted ? 1 : 0;
}

// Each setter is virtual and runs inside one CallOut. A blank font, a size of 0 and an alignment
// of 0 leave those settings alone; bold, italic and colour are always written. The view returns to
// the main text (0) only after the text was typed.
void MSWORDCLASS::headerOrFooter(int seekView, const QString& text, uint8_t alignment, const QString& font, short size,
                                 uint8_t bold, uint8_t italic, long colour)
{
    if (!set(SeekView, num(seekView)))
        return;
    CallOut life(this);
    if (!font.trimmed().isEmpty() && !life.survives([&] { SETFONT(font); }))
        return;
    if (size && !life.survives([&] { SETFONTSIZE(size); }))
        return;
    if (!life.survives([&] { SETBOLD(bold); }) || !life.survives([&] { SETITALIC(italic); })
        || !life.survives([&] { SETFONTCOLOR(colour); }))
        return;
    if (alignment && !life.survives([&] { SETALIGNMENT(alignment); }))
        return;
    if (life.survives([&] { SENDTEXT(text); }))
        set(SeekView, QStringLiteral("0"));
}
void MSWORDCLASS::SETHEADER(const QString& t, uint8_t a, const QString& f, short s, uint8_t b, uint8_t i, long c) { headerOrFooter(9, t, a, f, s, b, i, c); }
void MSWORDCLASS::SETFOOTER(const QString& t, uint8_t a, const QString& f, short s, uint8_t b, uint8_t i, long c) { headerOrFooter(10, t, a, f, s, b, i, c); }

// Printing
void MSWORDCLASS::PRINTDOC(uint8_t copies, uint8_t background)
{
    // Background goes first and copies eighth; for example, PRINTDOC(2, 1) sends
    // PrintOut(1,0,0,,,,,2,,,0,1,,).
    send(QStringLiteral("Application.ActiveDocument.PrintOut(%1,0,0,,,,,%2,,,0,1,,)").arg(background).arg(copies));
}
void MSWORDCLASS::PRINTDOC(uint8_t copies, uint8_t background, uint8_t append, uint8_t range, const QString& outputFile,
                           long from, long to, uint8_t item, const QString& pages, uint8_t pageType, uint8_t printToFile,
                           uint8_t collate)
{
    // outputFile and pages go in unquoted, as the caller wrote them; pages only loses its trailing
    // spaces.
    const QStringList args{num(background), num(append), num(range), outputFile, num(from), num(to), num(item), num(copies),
                           trimmedRight(pages), num(pageType), num(printToFile), num(collate)};
    send(QStringLiteral("Application.ActiveDocument.PrintOut(") + args.join(QLatin1Char(',')) + QLatin1Char(')'));
}

// Mail merge
void MSWORDCLASS::SETMERGETYPE(uint8_t t) { set(QStringLiteral("ActiveDocument.MailMerge.MainDocumentType"), num(t)); }
long MSWORDCLASS::GETMERGETYPE() { return getNumber(QStringLiteral("ActiveDocument.MailMerge.MainDocumentType")); }
QString MSWORDCLASS::GETMERGESOURCE()
{
    return get(QStringLiteral("ActiveDocument.MailMerge.DataSource.Name")).value_or(QString());
}
void MSWORDCLASS::SETMERGERECORDS(long first, long last)
{
    // LastRecord is written only if FirstRecord was accepted.
    if (set(QStringLiteral("ActiveDocument.MailMerge.DataSource.FirstRecord"), num(first)))
        set(QStringLiteral("ActiveDocument.MailMerge.DataSource.LastRecord"), num(last));
}
void MSWORDCLASS::SETMERGEOPTIONS(uint8_t destination, uint8_t suppress)
{
    if (set(QStringLiteral("ActiveDocument.MailMerge.Destination"), num(destination)))
        set(QStringLiteral("ActiveDocument.MailMerge.SuppressBlankLines"), num(suppress));
}
void MSWORDCLASS::SETEMAILSUBJECT(const QString& s) { set(QStringLiteral("ActiveDocument.MailMerge.MailSubject"), s); }
QString MSWORDCLASS::GETEMAILSUBJECT()
{
    return get(QStringLiteral("ActiveDocument.MailMerge.MailSubject")).value_or(QString());
}
void MSWORDCLASS::SETEMAILADDRESSFIELD(const QString& f)
{
    set(QStringLiteral("ActiveDocument.MailMerge.MailAddressFieldName"), f);
}
QString MSWORDCLASS::GETEMAILADDRESSFIELD()
{
    return get(QStringLiteral("ActiveDocument.MailMerge.MailAddressFieldName")).value_or(QString());
}
// Reports what the merge did, not success whatever happened.
uint8_t MSWORDCLASS::EXECUTEMERGE(uint8_t destination, uint8_t suppress)
{
    // Blank-line suppression is written before Execute, so the run uses it; the destination goes
    // to Execute as its argument.
    if (!set(QStringLiteral("ActiveDocument.MailMerge.SuppressBlankLines"), num(suppress))
        || !send(QStringLiteral("ActiveDocument.MailMerge.Execute(%1)").arg(destination)))
        return 0;
    return lastCallFailed() ? 0 : 1;
}

void MSWORDCLASS::SETMERGESOURCE(const QString& source)
{
    // Trailing spaces are trimmed before the version check, so both branches use the trimmed text.
    const QString s = trimmedRight(source);
    long version = 0;
    if (!CallOut(this).survives([&] { version = GETVERSION(); }))
        return;
    if (version <= 8) {
        // Backslashes become slashes so that QFileInfo can split a Windows path. For example,
        // "C:\data\cust.dbf" gives "cust" and the query SELECT * FROM cust; "cust.old.dbf" gives
        // "cust.old".
        const QString name = QFileInfo(QString(s).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
        send(QStringLiteral("ActiveDocument.MailMerge.OpenDataSource(") + quoted(s)
             + QStringLiteral(", 0, False, False, True, False, , , , , , ") + quoted(QString()) + QStringLiteral(", ")
             + quoted(QStringLiteral("SELECT * FROM ") + name) + QStringLiteral(", ") + quoted(QString())
             + QLatin1Char(')'));
    } else {
        // The caller gives the whole argument list.
        send(QStringLiteral("ActiveDocument.MailMerge.OpenDataSource(") + s + QLatin1Char(')'));
    }
}

// The members are written in the order WRITES lists them, after an optional HomeKey and
// ClearFormatting; the first failing write answers false.
bool MSWORDCLASS::findWith(uint8_t home, std::span<const std::pair<const char*, QString>> writes)
{
    if (home && !send(QStringLiteral("Selection.HomeKey(6)")))
        return false;
    if (!send(QStringLiteral("Selection.Find.ClearFormatting")))
        return false;
    for (const auto& [member, value] : writes)
        if (!set(QStringLiteral("Selection.Find.") + QLatin1String(member), value))
            return false;
    return true;
}

bool MSWORDCLASS::prepareSearch(const QString& text, uint8_t matchCase, uint8_t wholeWord, uint8_t wildcards,
                                uint8_t home)
{
    // Forward and Wrap are fixed at 1, and Format, sounds-like and word forms at 0; only the three
    // match flags and the text come from the caller.
    const std::pair<const char*, QString> writes[] = {
        {"Text", text}, {"Forward", QStringLiteral("1")}, {"Wrap", QStringLiteral("1")}, {"Format", QStringLiteral("0")},
        {"MatchCase", num(matchCase)}, {"MatchWholeWord", num(wholeWord)}, {"MatchWildcards", num(wildcards)},
        {"MatchSoundsLike", QStringLiteral("0")}, {"MatchAllWordForms", QStringLiteral("0")}};
    return findWith(home, writes);
}

std::optional<uint8_t> MSWORDCLASS::mergePass(const QString& text, const QString& fieldName, uint8_t matchCase,
                                              uint8_t wholeWord, uint8_t wildcards, uint8_t home)
{
    if (!prepareSearch(text, matchCase, wholeWord, wildcards, home))
        return std::nullopt;
    // A bound on the passes: a program that always answers "found" must not hold us forever.
    for (int guard = 0; guard < 10000; ++guard) {
        const std::optional<QString> answer = get(QStringLiteral("Selection.Find.Execute"));
        if (!answer)
            return std::nullopt;
        // Any answer other than -1 ends the pass and gives its low byte, so an answer of 0
        // (nothing found) comes back as 0.
        if (toLong(*answer) != -1)
            return uint8_t(toLong(*answer) & 0xff);
        const std::optional<QString> found = get(QStringLiteral("Selection.Range"));
        if (!found)
            return std::nullopt;
        // The first 19 characters of the selection's range, with trailing spaces trimmed, are
        // pasted in as the range argument of Fields.Add.
        const QString range = trimmedRight(found->left(19));
        if (!send(QStringLiteral("ActiveDocument.Content.Find.Execute(") + quoted(text) + QLatin1Char(')'))
            || !send(QStringLiteral("ActiveDocument.Fields.Add(") + range + QStringLiteral(",59,")
                     + quoted(trimmedRight(fieldName)) + QLatin1Char(')')))
            return std::nullopt;
        // A field that did not go in leaves its text to be found again: the pass ends.
        if (lastCallFailed())
            return 0;
        // The Find setup is written again before the next Execute, with the same home flag.
        if (!send(QStringLiteral("Selection.Find.ClearFormatting"))
            || !prepareSearch(text, matchCase, wholeWord, wildcards, home))
            return std::nullopt;
    }
    return 0;
}

uint8_t MSWORDCLASS::ADDMERGEFIELD(const QString& text, const QString& fieldName, uint8_t headers, uint8_t matchCase,
                                   uint8_t wholeWord, uint8_t wildcards, uint8_t home)
{
    // The current SeekView is remembered so it can be written back after the header and footer
    // passes.
    if (headers) {
        const std::optional<QString> view = get(SeekView);
        if (!view)
            return 0;
        for (const char* seek : {"9", "10"}) {
            const std::optional<QString> type = get(QStringLiteral("ActiveWindow.ActivePane.View.Type"));
            if (!type)
                return 0;
            // View types 1 and 2 are switched to 3 before the story is changed.
            if ((toLong(*type) == 1 || toLong(*type) == 2)
                && !set(QStringLiteral("ActiveWindow.ActivePane.View.Type"), QStringLiteral("3")))
                return 0;
            // The optional tests only whether the pass ran: a pass that found nothing answers 0,
            // which still counts as success, so the loop goes on to the footer.
            if (!set(SeekView, QString::fromLatin1(seek))
                || !mergePass(text, fieldName, matchCase, wholeWord, wildcards, home))
                return 0;
        }
        if (!set(SeekView, num(toLong(*view))))
            return 0;
    }
    // The main-text pass decides the result; no answer becomes 0.
    return mergePass(text, fieldName, matchCase, wholeWord, wildcards, home).value_or(0);
}
