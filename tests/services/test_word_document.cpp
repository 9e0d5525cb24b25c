/*
 * Tests MSWORDCLASS in two ways. The protocol tests attach a RecordingContainer and compare the
 * exact calls each operation builds, as "read path" or "write path := value" lines. The document
 * tests call INIT with a null first argument and set no container, so the class edits .docx files
 * itself. They then check the files by running python3 scripts with python-docx in a separate
 * process and parsing the JSON those scripts print. Scripts that need python-docx exit with 42
 * when it is missing; runDocxScript turns that into false so the test can skip instead of fail.
 */
#include "services/MsWordClass.h"
#include "tests/services/OfficeRecorder.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>

namespace {

// One recorded-protocol case: a label for failure messages, the call made on a fresh MSWORDCLASS,
// and the exact calls the recorder must hold afterwards, in order.
struct Case {
    const char* name;
    std::function<void(MSWORDCLASS&)> call;
    QStringList expected;
};

// What `call` asks of the word processor, which reports `version` when asked (none: "").
QStringList recorded(const std::function<void(MSWORDCLASS&)>& call, const char* version = nullptr)
{
    // The recorder keeps every read and write the class makes, and answers replies only for the
    // paths put into it; with version null nothing is put there.
    RecordingContainer rec;
    if (version)
        rec.answers["Application.Version"] = version;
    MSWORDCLASS word;
    // The recorder is set before the call, so every path the operation builds lands in rec.calls,
    // which is returned in the order the calls were made.
    word.setContainer(&rec);
    call(word);
    return rec.calls;
}

// Reads a saved document with an independent reader (python-docx).
QJsonObject readBack(const QString& path)
{
    // Prints one JSON object. For each paragraph it gives the text, the alignment as python-docx
    // names it (for example "CENTER (1)"), the runs' bold, italic and underline, the size in
    // points, the font name, the RGB colour, and whether the paragraph holds a page break. It also
    // gives tables as text grids, the first section's header and footer, inline picture sizes in
    // EMU, the orientation, and the top and left margins in points.
    const char* script = R"(
import json, sys, docx
d = docx.Document(sys.argv[1])
paras = [{"text": p.text, "align": str(p.alignment) if p.alignment is not None else None,
          "runs": [{"text": r.text, "bold": r.bold, "italic": r.italic, "underline": r.underline,
                    "size": r.font.size.pt if r.font.size else None, "name": r.font.name,
                    "colour": str(r.font.color.rgb) if r.font.color and r.font.color.type is not None else None} for r in p.runs],
          "break": 'w:br w:type="page"' in p._p.xml} for p in d.paragraphs]
s = d.sections[0]
print(json.dumps({"paragraphs": paras,
    "tables": [[[c.text for c in row.cells] for row in t.rows] for t in d.tables],
    "header": "\n".join(p.text for p in s.header.paragraphs), "footer": "\n".join(p.text for p in s.footer.paragraphs),
    "pictures": [[shape.width.emu, shape.height.emu] for shape in d.inline_shapes],
    "landscape": s.orientation == 1, "top": s.top_margin.pt, "left": s.left_margin.pt}))
)";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    // Failures are recorded with EXPECT and do not stop the test, so the caller still parses
    // whatever was printed; a failed script yields an empty object, and lookups in it fail their
    // own checks.
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

TEST(WordProtocol, OperationsBuildTheirPaths)
{
    // Each entry pins the exact text of the path. Double quotes inside strings are doubled, so /a
    // "b".docx becomes "/a ""b"".docx". A nonzero flag is sent as 1, so CURSORUP's 7 becomes the
    // last 1 of MoveUp(5,3,1). Arguments are reordered into their slots: CURSORUP(3,5,7) sends the
    // unit 5 before the count 3. CREATETABLE moves up its second argument's count of lines, puts
    // its first argument in ConvertToTable's fifth slot, and adds Cells.AutoFit only when autofit
    // is 1.
    const std::vector<Case> cases = {
        {"START", [](auto& o) { o.START(); }, {"progid Word.Application", "locale 1033"}},
        {"CREATEDOC", [](auto& o) { o.CREATEDOC(); }, {"read Documents.Add"}},
        {"OPENDOC", [](auto& o) { o.OPENDOC("/a \"b\".docx", 1); }, {"read Documents.Open(\"/a \"\"b\"\".docx\",0,1)"}},
        {"OPENDOC password", [](auto& o) { o.OPENDOC("/a.docx", "pw", 0); }, {"read Documents.Open(\"/a.docx\",0,0,0,\"pw\")"}},
        {"SAVE file", [](auto& o) { o.SAVE("/x.docx"); }, {"read Application.ActiveDocument.SaveAs(\"/x.docx\",0,0,\"\",1,\"\",0,0)"}},
        {"SAVE password", [](auto& o) { o.SAVE("/x.docx", "p\"w"); }, {"read Application.ActiveDocument.SaveAs(\"/x.docx\",0,0,\"p\"\"w\",1,\"\",0,0)"}},
        {"CLOSEDOC", [](auto& o) { o.CLOSEDOC(); }, {"read ActiveDocument.Close"}},
        {"CLOSEDOC mode", [](auto& o) { o.CLOSEDOC(0); }, {"read ActiveDocument.Close(0)"}},
        {"GETDOCUMENTNAME", [](auto& o) { o.GETDOCUMENTNAME(); }, {"read Documents.Item(1).Name"}},
        {"SENDTEXT", [](auto& o) { o.SENDTEXT("say \"hi\")"); }, {"read Selection.TypeText(\"say \"\"hi\"\")\")"}},
        {"SENDTEXT long", [](auto& o) { o.SENDTEXT(QString(300, 'x')); }, {"read Selection.TypeText(\"" + QString(300, 'x') + "\")"}},
        {"NEWPAGE", [](auto& o) { o.NEWPAGE(); }, {"read Selection.InsertBreak(7)"}},
        {"CURSORUP", [](auto& o) { o.CURSORUP(3, 5, 7); }, {"read Selection.MoveUp(5,3,1)"}},
        {"CREATETABLE autofit 2", [](auto& o) { o.CREATETABLE(16, 3, 2); },
         {"read Application.Selection.MoveUp(5,3,1)", "read Application.Selection.ConvertToTable(1,,,,16)", "read Application.Selection.MoveDown(5,1)"}},
        {"CREATETABLE autofit 1", [](auto& o) { o.CREATETABLE(0, 1, 1); },
         {"read Application.Selection.MoveUp(5,1,1)", "read Application.Selection.ConvertToTable(1,,,,0)", "read Application.Selection.Cells.AutoFit",
          "read Application.Selection.MoveDown(5,1)"}},
        {"REPLACE everywhere", [](auto& o) { o.REPLACE("a\"", "b", 0, 1); },
         {"write ActiveWindow.ActivePane.View.SeekView := 9", "write ActiveWindow.ActivePane.View.SeekView := 0",
          "read ActiveDocument.Content.Find.Execute(\"a\"\"\",0,0,0,0,0,1,1,0,\"b\",2)"}},
        {"REPLACE at a bookmark, once", [](auto& o) { o.REPLACE("Mark", "x\"y", 1, 0); },
         {"read Selection.GoTo(,,,\"Mark\")", "read WordBasic.Insert(\"x\"\"y\")", "write ActiveWindow.ActivePane.View.SeekView := 0"}},
        {"EXECUTEMERGE", [](auto& o) { o.EXECUTEMERGE(1, 1); },
         {"write ActiveDocument.MailMerge.SuppressBlankLines := 1", "read ActiveDocument.MailMerge.Execute(1)"}},
        {"SETACTIVEDOCUMENT", [](auto& o) { o.SETACTIVEDOCUMENT(2); }, {"read Documents(2).Activate"}},
        {"GETALIGNMENT", [](auto& o) { o.GETALIGNMENT(); }, {"read Selection.ParagraphFormat.Alignment"}},
        {"CHECKGRAMMAR", [](auto& o) { o.CHECKGRAMMAR(); }, {"read ActiveDocument.CheckGrammar"}},
        {"GETMERGETYPE", [](auto& o) { o.GETMERGETYPE(); }, {"read ActiveDocument.MailMerge.MainDocumentType"}},
        {"GETMERGESOURCE", [](auto& o) { o.GETMERGESOURCE(); }, {"read ActiveDocument.MailMerge.DataSource.Name"}},
        {"SETMERGERECORDS", [](auto& o) { o.SETMERGERECORDS(3, 9); },
         {"write ActiveDocument.MailMerge.DataSource.FirstRecord := 3", "write ActiveDocument.MailMerge.DataSource.LastRecord := 9"}},
        {"SETMERGEOPTIONS", [](auto& o) { o.SETMERGEOPTIONS(1, 0); },
         {"write ActiveDocument.MailMerge.Destination := 1", "write ActiveDocument.MailMerge.SuppressBlankLines := 0"}},
        {"SETEMAILSUBJECT", [](auto& o) { o.SETEMAILSUBJECT("Ponuda"); }, {"write ActiveDocument.MailMerge.MailSubject := Ponuda"}},
        {"GETEMAILSUBJECT", [](auto& o) { o.GETEMAILSUBJECT(); }, {"read ActiveDocument.MailMerge.MailSubject"}},
        {"SETEMAILADDRESSFIELD", [](auto& o) { o.SETEMAILADDRESSFIELD("Email"); },
         {"write ActiveDocument.MailMerge.MailAddressFieldName := Email"}},
        {"GETEMAILADDRESSFIELD", [](auto& o) { o.GETEMAILADDRESSFIELD(); }, {"read ActiveDocument.MailMerge.MailAddressFieldName"}},
        {"ADDMERGEFIELD no headers", [](auto& o) { o.ADDMERGEFIELD("X", "F", 0, 0, 0, 0, 0); },
         {"read Selection.Find.ClearFormatting", "write Selection.Find.Text := X", "write Selection.Find.Forward := 1",
          "write Selection.Find.Wrap := 1", "write Selection.Find.Format := 0", "write Selection.Find.MatchCase := 0",
          "write Selection.Find.MatchWholeWord := 0", "write Selection.Find.MatchWildcards := 0",
          "write Selection.Find.MatchSoundsLike := 0", "write Selection.Find.MatchAllWordForms := 0", "read Selection.Find.Execute"}},
    };
    // Each case gets a fresh recorder and object from recorded(), so no calls leak between
    // entries. REPLACE with the bookmark flag goes to the bookmark and inserts the text. The
    // "everywhere" form writes SeekView 9 first and sets it back to 0 before its Find.Execute.
    for (const Case& c : cases)
        EXPECT_EQ(recorded(c.call), c.expected) << c.name;
}

TEST(WordProtocol, ColoursAndMergeSourcesFollowTheVersion)
{
    // colourIndex maps an RGB value to the index of that colour: 255 gives 6 and 0x808000 gives
    // 10. A value with no index, such as 0x123456, gives 0.
    EXPECT_EQ(MSWORDCLASS::colourIndex(255), 6);
    EXPECT_EQ(MSWORDCLASS::colourIndex(0x808000), 10);
    EXPECT_EQ(MSWORDCLASS::colourIndex(0x123456), 0);
    // The same SETFONTCOLOR(255) is sent two ways depending on the reported version. "9.0" writes
    // the RGB value to Font.Color; "8.0" writes colourIndex(255), that is 6, to Font.ColorIndex.
    // Only the last recorded call is compared.
    for (const auto& [version, expected] : {std::pair{"9.0", "write Selection.Font.Color := 255"}, {"8.0", "write Selection.Font.ColorIndex := 6"}})
        EXPECT_EQ(recorded([](MSWORDCLASS& w) { w.SETFONTCOLOR(255); }, version).last(), expected);
    // Under "8.0" the merge source path loses its trailing blanks, and the query names its table
    // after the file's base name: /data/baze/Kupci.dbf gives SELECT * FROM Kupci.
    EXPECT_EQ(recorded([](MSWORDCLASS& w) { w.SETMERGESOURCE("/data/baze/Kupci.dbf  "); }, "8.0").last(),
              "read ActiveDocument.MailMerge.OpenDataSource(\"/data/baze/Kupci.dbf\", 0, False, False, True, False, , , , , , \"\", "
              "\"SELECT * FROM Kupci\", \"\")");
}

TEST(WordDocument, WritesADocxOthersRead)
{
    testsupport::TempFolder folder;
    MSWORDCLASS word;
    // No container is set, so every step below works on the document the class holds itself, and
    // GETVERSION reports 16.
    word.INIT(nullptr, 50, 1, 1, 0);
    EXPECT_EQ(word.GETVERSION(), 16);
    word.CREATEDOC();
    // The first paragraph reads back bold, 14 pt, Liberation Serif, centred, and coloured FF0000
    // from 0x0000FF, so the colour value is taken with red in its low byte.
    word.SETFORMAT("Liberation Serif", 14, 0x0000FF, 1, 0, 1);
    word.SENDTEXT(QString::fromUtf8("Račun \"broj\" 7\n"));
    word.SETFORMAT("", 11, 0, 0, 1, 0);
    word.SETALIGNMENT(0);
    // These three lines become the table: CREATETABLE(0, 3, 1) takes the three lines above the
    // cursor and starts a new cell at each tab. Row 1 reads Kava | 1.50 and row 2 reads Čaj |
    // 2.00.
    word.SENDTEXT("Naziv\tIznos\nKava\t1.50\nČaj\t2.00\n");
    word.CREATETABLE(0, 3, 1);
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The file name contains double quotes, so INSERTIMAGE has to pass them through unchanged for
    // the picture to be found.
    ASSERT_TRUE(logo.save(folder.file("logo \"1\".png")));
    word.INSERTIMAGE(folder.file("logo \"1\".png"), 0, 1);
    word.NEWPAGE();
    word.SENDTEXT("Hvala na povjerenju.");
    word.SETHEADER("Velmora d.o.o.", 1, "", 0, 1, 0, 0);
    word.SETFOOTER("Stranica", 2, "", 9, 0, 0, 0);
    // REPLACE returns how many replacements it made: 1 here. Text that is not in the document
    // gives 0 without an error, as the failed() check further down confirms.
    EXPECT_EQ(word.REPLACE("povjerenju", "suradnji", 0, 0), 1);
    EXPECT_EQ(word.REPLACE("nema", "x", 0, 0), 0);
    // Paper 9 with orientation 1 reads back as landscape. SETMARGINS' first value comes back as
    // the top margin and its third as the left margin, as the checks on the saved file show.
    word.PAGESETUP(9, 1);
    word.SETMARGINS(36, 36, 54, 54);
    // SEARCH's fifth argument matches case and its sixth matches whole words. KAVA finds Kava only
    // when case is ignored, and Kav only when whole words are off. čaj finds the whole word Čaj,
    // so case folding also covers letters outside ASCII.
    EXPECT_EQ(word.SEARCH("KAVA", 1, 1, 1, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(word.SEARCH("KAVA", 1, 1, 1, 1, 0, 0, 0, 0), 0); // matching case
    EXPECT_EQ(word.SEARCH("Kav", 1, 1, 1, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(word.SEARCH("Kav", 1, 1, 1, 0, 1, 0, 0, 0), 0); // whole words only
    EXPECT_EQ(word.SEARCH(QString::fromUtf8("čaj"), 1, 1, 1, 0, 1, 0, 0, 0), 1);
    // READTEXT(0, 0) returns the document's text, where the earlier REPLACE already shows.
    EXPECT_TRUE(word.READTEXT(0, 0).contains("Hvala na suradnji."));
    EXPECT_FALSE(word.failed()) << word.lastError().toStdString();
    const QString path = folder.file("doc.docx");
    // SAVE with a path gives the document that file, so GETDOCUMENTNAME then reports the file name
    // without its folder.
    word.SAVE(path);
    EXPECT_FALSE(word.failed()) << word.lastError().toStdString();
    EXPECT_EQ(word.GETDOCUMENTNAME(), "doc.docx");

    // From here on, every check reads the saved file through python-docx, not through the class.
    const QJsonObject d = readBack(path);
    const QJsonArray paras = d["paragraphs"].toArray();
    ASSERT_GE(paras.size(), 2);
    const QJsonObject first = paras[0].toObject();
    EXPECT_EQ(first["text"].toString(), QString::fromUtf8("Račun \"broj\" 7"));
    EXPECT_EQ(first["align"].toString(), "CENTER (1)");
    const QJsonObject run = first["runs"][0].toObject();
    EXPECT_TRUE(run["bold"].toBool());
    EXPECT_EQ(run["size"].toDouble(), 14);
    EXPECT_EQ(run["name"].toString(), "Liberation Serif");
    EXPECT_EQ(run["colour"].toString(), "FF0000");
    const QJsonArray table = d["tables"][0].toArray();
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[2].toArray()[0].toString(), QString::fromUtf8("Čaj"));
    EXPECT_EQ(table[1].toArray()[1].toString(), "1.50");
    bool pageBreak = false, thanks = false;
    for (const auto& p : paras) {
        pageBreak = pageBreak || p.toObject()["break"].toBool();
        thanks = thanks || p.toObject()["text"].toString().endsWith("Hvala na suradnji.");
    }
    EXPECT_TRUE(pageBreak);
    EXPECT_TRUE(thanks);
    ASSERT_EQ(d["pictures"].toArray().size(), 1);
    // Picture width in EMU: there are 9525 EMU per pixel at 96 dpi, so the 40-pixel-wide logo,
    // inserted at its own size, is 381000 EMU wide.
    EXPECT_EQ(d["pictures"][0][0].toDouble(), 40 * 9525);
    EXPECT_EQ(d["header"].toString(), "Velmora d.o.o.");
    EXPECT_EQ(d["footer"].toString(), "Stranica");
    EXPECT_TRUE(d["landscape"].toBool());
    // SETMARGINS(36, 36, 54, 54) reads back with the top at 36 pt and the left at 54 pt.
    EXPECT_EQ(d["top"].toDouble(), 36);
    EXPECT_EQ(d["left"].toDouble(), 54);

    // Reopened, its text is there to search and save under a new name.
    word.CLOSEDOC();
    // Reopened writable after CLOSEDOC; a count of 1 shows that the closed document is no longer
    // in the list.
    word.OPENDOC(path, 0);
    EXPECT_EQ(word.GETDOCUMENTSCOUNT(), 1);
    EXPECT_TRUE(word.READTEXT(0, 0).contains("Hvala na suradnji."));
    word.REPLACE("suradnji", "svemu", 0, 0);
    // SAVE to a new path writes there and makes it the document's file; doc.docx keeps the text
    // with suradnji.
    word.SAVE(folder.file("again.docx"));
    EXPECT_FALSE(word.failed()) << word.lastError().toStdString();
    EXPECT_TRUE(QFile::exists(folder.file("again.docx")));

    // A document made from another has its text and a file of its own.
    word.CREATEDOC(folder.file("again.docx"));
    // CREATEDOC with a file opens a second document from it: the count is 2 and the text is
    // copied, but the new document has no file, so a plain SAVE is refused with that message.
    EXPECT_EQ(word.GETDOCUMENTSCOUNT(), 2);
    EXPECT_TRUE(word.READTEXT(0, 0).contains("Hvala na svemu."));
    word.SAVE();
    EXPECT_EQ(word.lastError(), "the document has no file yet");
}

TEST(WordDocument, WhatNeedsAWordProcessorSaysSo)
{
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.CREATEDOC();
    // Each of these needs a running word processor. With only the built-in document, each call
    // leaves an error starting with "not available: ". clearError before each call keeps one
    // call's error from being counted for the next.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { word.PRINTDOC(1, 0); }, [&] { word.CHECKSPELLING(); }, [&] { word.CHECKGRAMMAR(); },
             [&] { word.SETMERGETYPE(0); }, [&] { word.GETMERGETYPE(); }, [&] { word.GETMERGESOURCE(); },
             [&] { word.SETMERGERECORDS(1, 2); }, [&] { word.SETMERGEOPTIONS(0, 1); }, [&] { word.SETEMAILSUBJECT("x"); },
             [&] { word.GETEMAILSUBJECT(); }, [&] { word.SETEMAILADDRESSFIELD("x"); }, [&] { word.GETEMAILADDRESSFIELD(); },
             [&] { word.CURSORLEFT(1, 2, 0); }}) {
        word.clearError();
        call();
        EXPECT_TRUE(word.lastError().startsWith("not available: ")) << word.lastError().toStdString();
    }
    // A merge that did not run is not reported as done.
    word.clearError();
    // EXECUTEMERGE answers 0 when it cannot run the merge.
    EXPECT_EQ(word.EXECUTEMERGE(0, 1), 0);
}

namespace {

// Runs a python3 script with python-docx; false (and the test skips) when python-docx is absent.
bool runDocxScript(const char* script, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start("/usr/bin/python3", QStringList{"-c", script} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    // Exit code 42 is what ImportDocx and the inline scripts use when python-docx cannot be
    // imported. The function returns false before any EXPECT, so the caller can skip instead of
    // failing.
    if (p.exitCode() == 42)
        return false;
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output is read only after the process has finished; a caller that passes no out ignores it.
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

// The start of a script that makes a document: without python-docx it ends as
// runDocxScript() skips.
const char* const ImportDocx = "import sys\ntry:\n    import docx\nexcept ImportError:\n    sys.exit(42)\n";

// A document another program wrote: heading style, bold text, a table, a picture, header
// and footer, a bookmark and a text box (given twice, as word processors write them).
const char* const MakeDocument = R"py(
import sys
try:
    import docx
except ImportError:
    sys.exit(42)
from docx.shared import Pt
from docx.oxml import parse_xml
d = docx.Document()
d.add_heading("Ponuda za kavu", level=1)
p = d.add_paragraph("Cijena za ")
r = p.add_run("kupca")
r.bold = True
p.add_run(" vrijedi mjesec dana.")
t = d.add_table(rows=2, cols=2)
t.style = "Table Grid"
for i, row in enumerate([["Kava", "1.50"], ["Čaj", "2.00"]]):
    for j, v in enumerate(row):
        t.cell(i, j).text = v
d.add_picture(sys.argv[2], width=Pt(30))
m = d.add_paragraph("Potpis: ")
m._p.append(parse_xml('<w:bookmarkStart xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" w:id="7" w:name="Potpis"/>'))
m._p.append(parse_xml('<w:bookmarkEnd xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" w:id="7"/>'))
m.add_run(" (kraj)")
box = d.add_paragraph("Prije okvira ")
box._p.append(parse_xml(
  '<w:r xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
  'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
  'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
  'xmlns:v="urn:schemas-microsoft-com:vml"><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>'
  '<wps:txbx><w:txbxContent><w:p><w:r><w:t>Tekst okvira</w:t></w:r></w:p></w:txbxContent></wps:txbx>'
  '</w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox><w:txbxContent><w:p><w:r><w:t>Tekst okvira</w:t></w:r></w:p>'
  '</w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r>'))
s = d.sections[0]
s.header.paragraphs[0].text = "Zaglavlje tvrtke"
s.footer.paragraphs[0].text = "Podnožje stranice"
d.save(sys.argv[1])
)py";

// What a reader finds in a document, and every entry of the package with its bytes' digest.
const char* const DescribeDocument = R"(
import hashlib, json, sys, zipfile, docx
d = docx.Document(sys.argv[1])
s = d.sections[0]
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({
    "paragraphs": [p.text for p in d.paragraphs],
    "styles": [p.style.name for p in d.paragraphs],
    "bold": [r.text for p in d.paragraphs for r in p.runs if r.bold],
    "tables": [[[c.text for c in row.cells] for row in t.rows] for t in d.tables],
    "tableStyle": d.tables[0].style.name if d.tables else None,
    "pictures": len(d.inline_shapes),
    "header": s.header.paragraphs[0].text, "footer": s.footer.paragraphs[0].text,
    "entries": {n: hashlib.sha1(z.read(n)).hexdigest() for n in z.namelist()}}))
)";

// The sample document, with its picture, in `folder`; empty when python-docx is absent.
QString sampleDocument(const testsupport::TempFolder& folder)
{
    // A 16×8 blue PNG; MakeDocument inserts it 30 pt wide as the document's one inline picture.
    QImage logo(16, 8, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    EXPECT_TRUE(logo.save(folder.file("logo.png")));
    const QString source = folder.file("ponuda.docx");
    // MakeDocument takes the output path first and the picture second. An empty return means the
    // script exited with 42, and callers skip on it.
    return runDocxScript(MakeDocument, {source, folder.file("logo.png")}) ? source : QString();
}

QJsonObject describe(const QString& path)
{
    QString out;
    // The return value is ignored here. Every caller reaches this only after an earlier script has
    // already run with python-docx present.
    runDocxScript(DescribeDocument, {path}, &out);
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// A short offer written by `word` as `path`, and closed; false when anything failed.
bool savedOffer(MSWORDCLASS& word, const QString& path)
{
    // INIT comes first, so callers can pass a fresh object. The saved file holds one paragraph,
    // "Kafa i čaj", which later tests read back, and after CLOSEDOC no document is open.
    word.INIT(nullptr, 50, 1, 1, 0);
    word.CREATEDOC();
    word.SENDTEXT("Kafa i čaj");
    word.SAVE(path);
    word.CLOSEDOC();
    return !word.failed();
}

} // namespace

TEST(WordDocument, ADocumentFromElsewhereKeepsAllItDidNotChange)
{
    testsupport::TempFolder folder;
    const QString source = sampleDocument(folder);
    if (source.isEmpty())
        GTEST_SKIP() << "python3-docx is not installed";
    // Taken before the class touches the file: paragraph texts, styles, bold runs, tables and
    // table style, picture count, header, footer, and a SHA-1 of every package entry.
    const QJsonObject before = describe(source);

    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.OPENDOC(source, 0);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    // The text box's text is read once, whatever forms the file gives it in.
    EXPECT_EQ(word.READTEXT(0, 0).count("Tekst okvira"), 1) << word.READTEXT(0, 0).toStdString();
    // Only the body's "mjesec" changes; SAVE with no path writes back over source.
    EXPECT_EQ(word.REPLACE("mjesec", "tjedan", 0, 0), 1);
    word.SAVE();
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();

    const QJsonObject after = describe(source);
    // The expected list is the old paragraphs with the same word swapped, so any other change to a
    // paragraph fails the comparison.
    QJsonArray expected = before["paragraphs"].toArray();
    for (qsizetype i = 0; i < expected.size(); ++i)
        expected[i] = expected[i].toString().replace("mjesec", "tjedan");
    EXPECT_EQ(after["paragraphs"].toArray(), expected);
    for (const char* kept : {"styles", "bold", "tables", "tableStyle", "pictures", "header", "footer"})
        EXPECT_EQ(after[kept], before[kept]) << kept;
    // Every entry is still there, and only the document's text part changed.
    const QJsonObject was = before["entries"].toObject(), is = after["entries"].toObject();
    // The entry names must match (QJsonObject keys come sorted). Apart from word/document.xml, the
    // digests must match too, so header, footer, styles, media and relationships are carried over
    // byte for byte.
    EXPECT_EQ(is.keys(), was.keys());
    for (const QString& name : was.keys()) {
        if (name != "word/document.xml") {
            EXPECT_EQ(is[name], was[name]) << name.toStdString();
        }
    }
    // The text part must differ, or the replacement was not written.
    EXPECT_NE(is["word/document.xml"], was["word/document.xml"]);
}

TEST(WordDocument, BookmarksAndCursorMovesWorkOnTheDocument)
{
    testsupport::TempFolder folder;
    const QString source = sampleDocument(folder);
    if (source.isEmpty())
        GTEST_SKIP() << "python3-docx is not installed";

    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.OPENDOC(source, 0);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    // With a third argument of 1, REPLACE treats its first argument as a bookmark name. The text
    // goes in at the Potpis bookmark and the label "Potpis: " stays, so the paragraph reads
    // "Potpis: Ivo "Šef" (kraj)" with its quotes kept.
    EXPECT_EQ(word.REPLACE("Potpis", QString::fromUtf8("Ivo \"Šef\""), 1, 0), 1);
    word.clearError();
    // A missing bookmark returns 0 and also sets the error, unlike a missing text in a plain
    // REPLACE.
    EXPECT_EQ(word.REPLACE("Nema", "x", 1, 0), 0);
    EXPECT_TRUE(word.failed());
    word.clearError();
    // Lines up and down, characters left and right, from the top of the document.
    word.GOTOP();
    // Trace from the top of "Ponuda za kavu": one line down is the start of "Cijena za …", six
    // characters right is after "Cijena", and "[6]" is typed there.
    EXPECT_EQ(word.CURSORDOWN(1, 5, 0), 1);
    EXPECT_EQ(word.CURSORRIGHT(6, 1, 0), 6);
    word.SENDTEXT("[6]");
    // Five lines are asked for but only one lies above, so the call returns 1. The column is kept:
    // column 9, after "Cijena[6]", is after "Ponuda za" on the heading, and ">" lands there.
    EXPECT_EQ(word.CURSORUP(5, 5, 0), 1) << "stops at the first line, keeping its place in the line";
    word.SENDTEXT(">");
    // From column 10, after the ">", only 10 characters lie to the left, so the move returns 10
    // and "<" is typed at the start of the heading.
    EXPECT_EQ(word.CURSORLEFT(20, 1, 0), 10) << "stops at the start";
    word.SENDTEXT("<");
    // GOBOTTOM goes to the end of the body's last paragraph, so " KRAJ" ends the last paragraph
    // read back.
    word.GOBOTTOM();
    word.SENDTEXT(" KRAJ");
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    const QString saved = folder.file("potpisano.docx");
    word.SAVE(saved);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    const QJsonArray paragraphs = describe(saved)["paragraphs"].toArray();
    ASSERT_GE(paragraphs.size(), 4);
    EXPECT_EQ(paragraphs[0].toString(), "<Ponuda za> kavu");
    EXPECT_EQ(paragraphs[1].toString(), "Cijena[6] za kupca vrijedi mjesec dana.");
    bool signed_ = false;
    for (const auto& p : paragraphs)
        signed_ = signed_ || p.toString() == QString::fromUtf8("Potpis: Ivo \"Šef\" (kraj)");
    EXPECT_TRUE(signed_);
    EXPECT_TRUE(paragraphs.last().toString().endsWith(" KRAJ")) << paragraphs.last().toString().toStdString();
}

TEST(WordDocument, BreaksLinkedPicturesViewsAndFoldersWorkOnTheDocument)
{
    testsupport::TempFolder folder;
    QImage logo(16, 8, QImage::Format_RGB32);
    logo.fill(Qt::green);
    ASSERT_TRUE(logo.save(folder.file("logo.png")));
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    // The trailing blanks are dropped, so the stored documents folder is the folder itself. A
    // folder that does not exist is refused, and the earlier folder is kept.
    word.SETDEFAULTPATHS(0, folder.path() + "   ");
    EXPECT_EQ(word.GETDEFAULTPATHS(0), folder.path());
    word.SETDEFAULTPATHS(0, folder.file("no such folder"));
    EXPECT_TRUE(word.failed()) << "a folder that is not there is refused";
    EXPECT_EQ(word.GETDEFAULTPATHS(0), folder.path());
    word.clearError();
    word.CREATEDOC();
    // View 1, set on the new document, is read back unchanged.
    word.SETDOCUMENTVIEW(1);
    EXPECT_EQ(word.GETDOCUMENTVIEW(), 1);
    word.SENDTEXT("prvi");
    word.SENDCOMMAND("Selection.InsertBreak(6)"); // a line break
    word.SENDTEXT("drugi");
    word.SENDCOMMAND("Selection.InsertBreak(2)"); // a section from the next page
    word.SENDTEXT(QString::fromUtf8("treći"));
    word.INSERTIMAGE(folder.file("logo.png"), 1, 0); // linked, not kept
    // In READTEXT a line break appears as \v and the end of a paragraph or section as \r, so the
    // two breaks give "prvi\vdrugi\r".
    EXPECT_TRUE(word.READTEXT(0, 0).startsWith("prvi\vdrugi\r")) << word.READTEXT(0, 0).toStdString();
    // A relative name is resolved against the documents folder set by SETDEFAULTPATHS; the check
    // below looks for the file in folder.
    word.SAVE("relativno.docx"); // in the documents folder set above
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    ASSERT_TRUE(QFile::exists(folder.file("relativno.docx")));

    QString out;
    // Reports the paragraph texts and each section's start type. It also reports whether the
    // relationships name logo.png as an external target, whether the body links the picture
    // (r:link) without embedding it (no r:embed), and which media entries the package holds.
    const char* script = R"py(
import json, sys, zipfile
try:
    import docx
except ImportError:
    sys.exit(42)
d = docx.Document(sys.argv[1])
z = zipfile.ZipFile(sys.argv[1])
rels = z.read("word/_rels/document.xml.rels").decode()
body = z.read("word/document.xml").decode()
print(json.dumps({"paragraphs": [p.text for p in d.paragraphs], "sections": [str(s.start_type) for s in d.sections],
                  "external": 'TargetMode="External"' in rels and "logo.png" in rels,
                  "linked": "r:link=" in body and "r:embed=" not in body,
                  "media": [n for n in z.namelist() if n.startswith("word/media/")]}))
)py";
    if (!runDocxScript(script, {folder.file("relativno.docx")}, &out))
        GTEST_SKIP() << "python3-docx is not installed";
    const QJsonObject d = QJsonDocument::fromJson(out.toUtf8()).object();
    // The line break keeps prvi and drugi in one paragraph, which python-docx shows with \n. The
    // section break ends that paragraph, so treći is the second; both sections read NEW_PAGE.
    EXPECT_EQ(d["paragraphs"].toArray(), QJsonArray({"prvi\ndrugi", QString::fromUtf8("treći")}));
    EXPECT_EQ(d["sections"].toArray(), QJsonArray({"NEW_PAGE (2)", "NEW_PAGE (2)"}));
    EXPECT_TRUE(d["external"].toBool());
    EXPECT_TRUE(d["linked"].toBool());
    // There is no media entry: the linked picture was not copied into the package.
    EXPECT_EQ(d["media"].toArray(), QJsonArray());
}

TEST(WordDocument, TextTypedAtTheEndGoesBelowAClosingTable)
{
    testsupport::TempFolder folder;
    const QString source = folder.file("tablica.docx");
    const char* make = R"py(
import sys
try:
    import docx
except ImportError:
    sys.exit(42)
d = docx.Document()
d.add_paragraph("Iznad")
t = d.add_table(rows=1, cols=2)
t.cell(0, 0).text = "Kava"
t.cell(0, 1).text = "1.50"
d.save(sys.argv[1])
)py";
    if (!runDocxScript(make, {source}))
        GTEST_SKIP() << "python3-docx is not installed";
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.OPENDOC(source, 0);
    // The body ends with the table, so the end of the text is its last cell. Typing there must add
    // a paragraph after the table, and the one-row table read back unchanged confirms it.
    word.GOBOTTOM();
    word.SENDTEXT("Ispod");
    word.SAVE();
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    const QJsonObject d = describe(source);
    EXPECT_EQ(d["paragraphs"].toArray(), QJsonArray({"Iznad", "Ispod"}));
    EXPECT_EQ(d["tables"].toArray(), QJsonArray({QJsonArray{QJsonArray{"Kava", "1.50"}}}));
}

TEST(WordDocument, TheActiveDocumentAndItsAlignmentAreTheOnesAskedFor)
{
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    // Three documents are created in turn; the checks show that SETACTIVEDOCUMENT numbers them 1,
    // 2, 3 in creation order.
    for (const char* text : {"Prvi", "Drugi", "Treći"}) {
        word.CREATEDOC();
        word.SENDTEXT(QString::fromUtf8(text));
    }
    for (const auto& [n, text] : {std::pair{2, "Drugi"}, {1, "Prvi"}, {3, "Treći"}}) {
        word.SETACTIVEDOCUMENT(n);
        // READTEXT of a one-paragraph document ends with the paragraph mark \r.
        EXPECT_EQ(word.READTEXT(0, 0), QString::fromUtf8(text) + "\r") << n;
    }
    word.clearError();
    // Only three documents are open, so 4 is refused.
    word.SETACTIVEDOCUMENT(4);
    EXPECT_TRUE(word.failed());
    // Each alignment value set is read back as the same number.
    for (uint8_t alignment : {1, 2, 3, 0}) {
        word.SETALIGNMENT(alignment);
        EXPECT_EQ(word.GETALIGNMENT(), alignment);
    }
}

TEST(WordDocument, AReadOnlyDocumentIsSavedOnlyUnderANewName)
{
    testsupport::TempFolder folder;
    const QString path = folder.file("ponuda.docx"), copy = folder.file("kopija.docx");
    MSWORDCLASS word;
    // savedOffer initialises word and leaves ponuda.docx holding "Kafa i čaj", with no document
    // open.
    ASSERT_TRUE(savedOffer(word, path)) << word.lastError().toStdString();
    const QByteArray before = folder.read("ponuda.docx");

    // The second argument 1 opens the document read-only.
    word.OPENDOC(path, 1);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    word.GOBOTTOM();
    word.SENDTEXT(" za dvoje");
    // Neither a save nor a save under its own name touches the file.
    for (const auto& save : std::vector<std::function<void()>>{[&] { word.SAVE(); }, [&] { word.SAVE(path); }}) {
        word.clearError();
        save();
        EXPECT_TRUE(word.lastError().contains("read-only")) << word.lastError().toStdString();
        EXPECT_EQ(folder.read("ponuda.docx"), before);
    }
    // Under a new name it is saved, and that copy is the user's to save again.
    word.clearError();
    // Saving under another name succeeds and makes kopija.docx the document's file. The next plain
    // SAVE writes there, while ponuda.docx stays as it was.
    word.SAVE(copy);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    word.SENDTEXT("!");
    word.SAVE();
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    EXPECT_EQ(folder.read("ponuda.docx"), before);
    EXPECT_EQ(readBack(copy)["paragraphs"][0]["text"].toString(), QString::fromUtf8("Kafa i čaj za dvoje!"));
    EXPECT_EQ(readBack(path)["paragraphs"][0]["text"].toString(), QString::fromUtf8("Kafa i čaj"));

    // Opened for writing, the same document saves over its file.
    word.CLOSEDOC();
    word.OPENDOC(path, 0);
    word.GOBOTTOM();
    word.SENDTEXT(".");
    word.SAVE();
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    EXPECT_EQ(readBack(path)["paragraphs"][0]["text"].toString(), QString::fromUtf8("Kafa i čaj."));
}

// A package without the document's text (word/document.xml), copied by an independent zip
// writer from a sound one, is refused with the reason; the sound one still opens.
TEST(WordDocument, APackageWithoutItsDocumentTextIsRefused)
{
    testsupport::TempFolder folder;
    const QString sound = folder.file("ponuda.docx"), cut = folder.file("bez teksta.docx");
    MSWORDCLASS word;
    ASSERT_TRUE(savedOffer(word, sound)) << word.lastError().toStdString();
    QProcess copy;
    // Python's zipfile copies every entry except word/document.xml into the new package, which is
    // still a valid zip.
    copy.start("/usr/bin/python3", {"-c", "import sys, zipfile\n"
                                          "src = zipfile.ZipFile(sys.argv[1]); out = zipfile.ZipFile(sys.argv[2], 'w')\n"
                                          "[out.writestr(i, src.read(i)) for i in src.infolist() if i.filename != 'word/document.xml']\n"
                                          "out.close()\n",
                                    sound, cut});
    ASSERT_TRUE(copy.waitForFinished(30000));
    ASSERT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
    const QByteArray before = folder.read("bez teksta.docx");

    word.clearError();
    word.OPENDOC(cut, 0);
    // Opening fails with an error naming the missing part, and the file's bytes are left as they
    // were.
    EXPECT_TRUE(word.failed());
    EXPECT_TRUE(word.lastError().contains("holds no document text")) << word.lastError().toStdString();
    EXPECT_TRUE(word.lastError().contains("word/document.xml")) << word.lastError().toStdString();
    EXPECT_EQ(folder.read("bez teksta.docx"), before);

    word.clearError();
    // The same object still opens the sound package after the refused one.
    word.OPENDOC(sound, 0);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    word.CLOSEDOC();
    EXPECT_EQ(readBack(sound)["paragraphs"][0]["text"].toString(), QString::fromUtf8("Kafa i čaj"));
}

TEST(WordDocument, AClosingDocumentSavesItsChangesWhenToldAndOnlyWhereItMay)
{
    testsupport::TempFolder folder;
    const QString path = folder.file("dopis.docx");
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.CREATEDOC();
    word.SENDTEXT("Prvi redak");
    word.SAVE(path);
    word.SENDTEXT(", drugi dio");
    word.CLOSEDOC(255); // save changes
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    // After a saving close no document is open, and the file holds both pieces of text.
    EXPECT_EQ(word.GETDOCUMENTSCOUNT(), 0);
    EXPECT_EQ(readBack(path)["paragraphs"][0]["text"].toString(), "Prvi redak, drugi dio");
    const QByteArray saved = folder.read("dopis.docx");

    // Read-only, a close that would save keeps the document open and its file as it was.
    word.OPENDOC(path, 1);
    word.SENDTEXT("x");
    word.CLOSEDOC(255);
    EXPECT_TRUE(word.lastError().contains("read-only")) << word.lastError().toStdString();
    EXPECT_EQ(word.GETDOCUMENTSCOUNT(), 1);
    word.clearError();
    word.CLOSEALLDOCS(255);
    EXPECT_TRUE(word.lastError().contains("read-only")) << word.lastError().toStdString();
    EXPECT_EQ(word.GETDOCUMENTSCOUNT(), 1);
    word.clearError();
    word.CLOSEDOC(0); // changes dropped
    EXPECT_FALSE(word.failed()) << word.lastError().toStdString();
    EXPECT_EQ(word.GETDOCUMENTSCOUNT(), 0);
    // The file's bytes are still those from the earlier saving close.
    EXPECT_EQ(folder.read("dopis.docx"), saved);

    // Asking the user needs a word processor; a new document has no file to save to.
    word.CREATEDOC();
    word.SENDTEXT("Novi");
    // On a new document without a file, mode 254 fails with "not available: " and mode 255 with
    // the no-file message; in both cases the document stays open.
    for (const auto& [mode, why] : {std::pair{254, "not available: "}, {255, "the document has no file yet"}}) {
        word.clearError();
        word.CLOSEDOC(uint8_t(mode));
        EXPECT_TRUE(word.lastError().startsWith(why)) << mode << ": " << word.lastError().toStdString();
        EXPECT_EQ(word.GETDOCUMENTSCOUNT(), 1);
    }
}

TEST(WordDocument, ASaveUnderANewNameOnAFullDiskLeavesEveryFileAsItWas)
{
    // SmallDisk gives a small folder to write in; disk.real() tells whether it is a full tmpfs or
    // the write seam, and the failure message below names which.
    testsupport::SmallDisk disk(512);
    ASSERT_TRUE(disk.ok());
    const QString path = disk.file("ponuda.docx"), copy = disk.file("kopija.docx");
    MSWORDCLASS word;
    ASSERT_TRUE(savedOffer(word, path)) << word.lastError().toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();

    // The document is opened read-only, so the later plain SAVE must be refused for that reason.
    word.OPENDOC(path, 1);
    // Text that packs badly, so the copy cannot fit in what is left.
    QString noise;
    // A fixed seed gives the same 40000 random lowercase letters on every run. Random letters
    // compress poorly, so the saved copy stays large.
    QRandomGenerator random(64);
    for (int i = 0; i < 40000; ++i)
        noise += QChar(u'a' + random.bounded(26));
    word.SENDTEXT(noise);
    // fill() uses up the remaining space after the text is typed and before the save.
    ASSERT_TRUE(disk.fill());
    word.clearError();
    word.SAVE(copy);
    EXPECT_TRUE(word.failed()) << (disk.real() ? "a full tmpfs" : "the write seam");
    word.clearError();
    // The failed save-as did not switch the document to kopija.docx: a plain save still targets
    // the read-only original and is refused.
    word.SAVE();
    EXPECT_TRUE(word.lastError().contains("read-only")) << word.lastError().toStdString();
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), before);
    // Only ponuda.docx remains. The failed write left no kopija.docx and no partial *.docx* or
    // *.part file, hidden or not.
    EXPECT_EQ(QDir(disk.path()).entryList({"*.docx*", "*.part"}, QDir::Files | QDir::Hidden), QStringList{"ponuda.docx"});
}

TEST(WordDocument, WildcardSearchFindsByPatternAndWhatCannotBeSearchedIsRefused)
{
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.CREATEDOC();
    // Two paragraphs: "Kafa, čaj i Ćevapi." and "Cijena: 12 kn?".
    word.SENDTEXT(QString::fromUtf8("Kafa, čaj i Ćevapi.\nCijena: 12 kn?\n"));

    struct Search {
        const char* text;
        uint8_t matchCase, wholeWord, wildcards;
        uint8_t found;
    };
    // With wildcards on, "K?fa" matches Kafa; with them off it is literal text and is not found.
    // "[a-k]afa" matches Kafa only when case is ignored, since capital K is outside a-k. "1{2}"
    // needs "11", and the text only has "12". "kn\?" escapes the question mark and matches "kn?",
    // so "Ka\?a" needs a literal "?" and fails. "<afa" fails because afa does not start a word.
    // "K(af)@a" finds Kafa with "af" once.
    const Search searches[] = {
        {"K?fa", 0, 0, 1, 1},       {"K?fa", 0, 0, 0, 0},        {"K*i", 0, 0, 1, 1},          {"K*x", 0, 0, 1, 0},
        {"[KL]afa", 0, 0, 1, 1},    {"[!K]afa", 0, 0, 1, 0},     {"[a-k]afa", 0, 0, 1, 1},     {"[a-k]afa", 1, 0, 1, 0},
        {"[čć]evapi", 0, 0, 1, 1},  {"[ČĆ]EVAPI", 1, 0, 1, 0},   {"?AJ", 0, 0, 1, 1},          {"<Kaf", 0, 0, 1, 1},
        {"<afa", 0, 0, 1, 0},       {"fa>", 0, 0, 1, 1},         {"[0-9]{2} kn", 0, 0, 1, 1},  {"1{2}", 0, 0, 1, 0},
        {"kn\\?", 0, 0, 1, 1},      {"Ka\\?a", 0, 0, 1, 0},      {"K(af)@a", 0, 0, 1, 1},      {"?afa", 0, 1, 1, 1},
        {"?af", 0, 1, 1, 0},        {"[", 0, 0, 0, 0},           {"[KL]afa", 0, 0, 0, 0},      {"a.", 0, 0, 1, 0},
    };
    for (const Search& s : searches) {
        word.clearError();
        // No row may leave an error: not finding something is a result, not a failure.
        EXPECT_EQ(word.SEARCH(QString::fromUtf8(s.text), 1, 1, 1, s.matchCase, s.wholeWord, s.wildcards, 0, 0), s.found) << s.text;
        EXPECT_FALSE(word.failed()) << s.text << ": " << word.lastError().toStdString();
    }
    // A malformed pattern is said to be one, not answered "not found".
    for (const char* malformed : {"[ab", "Ka\\", "(Ka", "@a", "[z-a]", "Ka{2,1}"}) {
        word.clearError();
        EXPECT_EQ(word.SEARCH(malformed, 1, 1, 1, 0, 0, 1, 0, 0), 0) << malformed;
        EXPECT_TRUE(word.lastError().startsWith("not a wildcard pattern: ")) << malformed << ": " << word.lastError().toStdString();
    }
    // Sounds-like and word-form searches cannot be made here, and say so.
    for (const auto& [soundsLike, wordForms] : {std::pair{1, 0}, {0, 1}}) {
        word.clearError();
        EXPECT_EQ(word.SEARCH("Kafa", 1, 1, 1, 0, 0, 0, uint8_t(soundsLike), uint8_t(wordForms)), 0);
        EXPECT_TRUE(word.lastError().startsWith("not available: ")) << word.lastError().toStdString();
    }
    word.clearError();
    // Once the errors are cleared, a plain search still finds Kafa without an error.
    EXPECT_EQ(word.SEARCH("Kafa", 1, 1, 1, 0, 0, 0, 0, 0), 1);
    EXPECT_FALSE(word.failed()) << word.lastError().toStdString();
}

TEST(WordDocument, ADocumentOpenedByARelativeNameIsSavedWhereItWasOpened)
{
    testsupport::TempFolder folder;
    QDir(folder.path()).mkpath("a");
    QDir(folder.path()).mkpath("b");
    MSWORDCLASS word;
    ASSERT_TRUE(savedOffer(word, folder.file("a/ponuda.docx"))) << word.lastError().toStdString();
    // b holds a different file with the same name, and it must stay untouched.
    folder.write("b/ponuda.docx", "another program's file");
    {
        // CwdGuard sets the current directory for its scope; the relative OPENDOC resolves in a.
        testsupport::CwdGuard inA(folder.file("a"));
        word.OPENDOC("ponuda.docx", 0);
        ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    }
    testsupport::CwdGuard inB(folder.file("b"));
    word.GOBOTTOM();
    word.SENDTEXT(" za dvoje");
    // The current directory is now b, yet the plain save writes a/ponuda.docx, because the name
    // was resolved when the document was opened.
    word.SAVE();
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    EXPECT_EQ(folder.read("b/ponuda.docx"), "another program's file");
    EXPECT_EQ(readBack(folder.file("a/ponuda.docx"))["paragraphs"][0]["text"].toString(), QString::fromUtf8("Kafa i čaj za dvoje"));
    // A copy saved under a relative name stays where it was written, wherever the next save runs.
    word.SAVE("kopija.docx");
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    testsupport::CwdGuard inA(folder.file("a"));
    word.SENDTEXT("!");
    // With the current directory back in a, the plain save writes b/kopija.docx, and no
    // a/kopija.docx appears.
    word.SAVE();
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    EXPECT_FALSE(QFile::exists(folder.file("a/kopija.docx")));
    EXPECT_EQ(readBack(folder.file("b/kopija.docx"))["paragraphs"][0]["text"].toString(), QString::fromUtf8("Kafa i čaj za dvoje!"));
}

namespace {

// Page size and merge fields as a reader finds them: each paragraph's text, the field codes
// of the body, the header and the table, the page in millimetres.
const char* const DescribeFields = R"(
import json, sys, docx
d = docx.Document(sys.argv[1])
s = d.sections[0]
def codes(element):
    out = [f.get("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}instr") for f in element.iter("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}fldSimple")]
    out += [t.text for t in element.iter("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}instrText")]
    return out
print(json.dumps({"paragraphs": [p.text for p in d.paragraphs],
    "body": codes(d.element.body), "header": codes(s.header._element),
    "cells": [c.text for t in d.tables for row in t.rows for c in row.cells],
    "width": round(s.page_width.mm), "height": round(s.page_height.mm), "landscape": s.orientation == 1}))
)";

// Width and height come back rounded to whole millimetres. Missing python-docx fails the test here
// instead of skipping, because the callers only read files the class wrote.
QJsonObject describeFields(const QString& path)
{
    QString out;
    EXPECT_TRUE(runDocxScript(DescribeFields, {path}, &out));
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

} // namespace

TEST(WordDocument, EveryPaperTheWordProcessorNumbersIsWrittenOrRefused)
{
    testsupport::TempFolder folder;
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    struct Case {
        uint8_t paper, orientation;
        int width, height; // millimetres as saved; 0: refused
    };
    // Each row gives a paper number, an orientation, and the page size python-docx reads back in
    // millimetres. Paper 9 with orientation 1 reads 210 wide by 148 high. The last four rows are
    // refused.
    const Case cases[] = {{2, 0, 216, 279}, {4, 0, 216, 356}, {6, 0, 297, 420}, {7, 0, 210, 297},  {9, 1, 210, 148},
                          {5, 0, 184, 267}, {10, 0, 257, 364}, {11, 0, 182, 257}, {37, 0, 110, 220}, {19, 0, 279, 432},
                          {13, 0, 0, 0},    {41, 0, 0, 0},      {42, 0, 0, 0},      {200, 0, 0, 0}};
    // Counts the cases so each one saves to its own paperN.docx.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.paper));
        word.CREATEDOC();
        word.SENDTEXT("Stranica");
        word.clearError();
        word.PAGESETUP(c.paper, c.orientation);
        // PAGESETUP fails only for the rows whose width is 0.
        EXPECT_EQ(word.failed(), c.width == 0) << word.lastError().toStdString();
        word.clearError();
        const QString path = folder.file(QString("paper%1.docx").arg(++n));
        word.SAVE(path);
        ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
        word.CLOSEDOC();
        const QJsonObject d = describeFields(path);
        // A refused paper leaves the page as it was.
        EXPECT_EQ(d["width"].toInt(), c.width ? c.width : 210);
        EXPECT_EQ(d["height"].toInt(), c.width ? c.height : 297);
        // Orientation is checked in every row; the refused rows ask for 0, so their page stays
        // portrait at 210 by 297.
        EXPECT_EQ(d["landscape"].toBool(), c.orientation == 1);
    }
}

// Every place of the text becomes a merge field, in the body, a table and the header, and
// the field's own «Name» is never taken for the text again.
TEST(WordDocument, MergeFieldsTakeThePlaceOfTheirText)
{
    testsupport::TempFolder folder;
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.CREATEDOC();
    // CREATETABLE(0, 1, 0) turns the one line above the cursor into a one-row table without
    // autofit, so "ime" sits in a body cell.
    word.SENDTEXT("ime\tKupac\n");
    word.CREATETABLE(0, 1, 0);
    word.SENDTEXT(QString::fromUtf8("Poštovani IME PREZIME,\nzahvaljujemo, Ime.\nImenik ostaje."));
    word.SETHEADER("Za: IME", 0, "", 0, 0, 0, 0);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    // Returns 0 when done. "ime" is found as a whole word in any case: the cell's ime, "IME" and
    // "Ime." in the letter, and "IME" in the header all become «Ime», while "Imenik" keeps its
    // text.
    EXPECT_EQ(word.ADDMERGEFIELD("ime", "Ime", 1, 0, 1, 0, 1), 0);
    EXPECT_EQ(word.ADDMERGEFIELD("PREZIME", "Prezime kupca", 0, 1, 0, 0, 1), 0);
    EXPECT_FALSE(word.failed()) << word.lastError().toStdString();
    // Going to the header for the field leaves SeekView back at 0 afterwards.
    EXPECT_EQ(word.GETPROPERTY("ActiveWindow.ActivePane.View.SeekView"), "0") << "the view is where it was";
    // Nothing is left to find: the fields' results are not the document's text.
    EXPECT_EQ(word.SEARCH("ime", 1, 1, 1, 0, 1, 0, 0, 0), 0);
    EXPECT_EQ(word.SEARCH("Imenik", 1, 1, 1, 0, 1, 0, 0, 0), 1);
    const QString path = folder.file("pismo.docx");
    word.SAVE(path);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();

    const QJsonObject d = describeFields(path);
    const QJsonArray paragraphs = d["paragraphs"].toArray();
    EXPECT_TRUE(paragraphs.contains(QString::fromUtf8("Poštovani «Ime» «Prezime kupca»,"))) << QJsonDocument(paragraphs).toJson().toStdString();
    EXPECT_TRUE(paragraphs.contains(QString::fromUtf8("zahvaljujemo, «Ime».")));
    EXPECT_TRUE(paragraphs.contains(QString::fromUtf8("Imenik ostaje.")));
    // The body holds four codes: the cell's, those for "IME" and "Ime." in the letter, and
    // PREZIME; the header's one field is counted separately. A field name containing a space is
    // quoted in its code.
    EXPECT_EQ(d["body"].toArray().size(), 4);
    EXPECT_TRUE(d["body"].toArray().contains(" MERGEFIELD Ime "));
    EXPECT_TRUE(d["body"].toArray().contains(" MERGEFIELD \"Prezime kupca\" "));
    EXPECT_EQ(d["cells"][0].toString(), QString::fromUtf8("«Ime»"));
    EXPECT_EQ(d["header"].toArray(), QJsonArray({" MERGEFIELD Ime "}));
}

// A selection built by moving with EXTEND is copied, cut, pasted and typed over on the
// document itself.
TEST(WordDocument, SelectionsAreCopiedCutPastedAndTypedOver)
{
    testsupport::TempFolder folder;
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.CREATEDOC();
    word.SENDTEXT(QString::fromUtf8("Prvi red\nDrugi red\n"));
    word.GOTOP();
    word.clearError();
    word.COPY();
    // COPY with an empty selection sets exactly this error.
    EXPECT_EQ(word.lastError(), "nothing is selected");
    word.clearError();
    // A third argument of 1 extends the selection: four characters from the top select "Prvi".
    EXPECT_EQ(word.CURSORRIGHT(4, 1, 1), 4);
    EXPECT_EQ(word.GETPROPERTY("Selection.Text"), "Prvi");
    word.COPY();
    EXPECT_EQ(word.CURSORRIGHT(1, 1, 0), 1) << "a plain move first drops the selection, at its end";
    word.SENDTEXT("!");
    // After "!" is typed, the cursor is at column 5 of "Prvi! red". Extending one line down to
    // column 5 of "Drugi red" selects " red\nDrugi".
    EXPECT_EQ(word.CURSORDOWN(1, 5, 1), 1);
    EXPECT_EQ(word.GETPROPERTY("Selection.Text"), " red\nDrugi");
    // CUT leaves "Prvi! red" and an empty last paragraph; pasting there adds " red" and "Drugi".
    word.CUT();
    word.GOBOTTOM();
    word.PASTE();
    // Five characters left extend back over "Drugi", which typing then replaces with "Treći".
    EXPECT_EQ(word.CURSORLEFT(5, 1, 1), 5);
    EXPECT_EQ(word.GETPROPERTY("Selection.Text"), "Drugi");
    word.SENDTEXT(QString::fromUtf8("Treći"));
    // Back over a paragraph's end, and up: the selection keeps its other end.
    EXPECT_EQ(word.CURSORLEFT(6, 1, 1), 6);
    EXPECT_EQ(word.CURSORUP(1, 5, 1), 1);
    // Six characters left cover "Treći" and the paragraph end, reaching column 4 of " red". One
    // line up keeps column 4, after "Prvi", and the selection's other end stays after "Treći".
    EXPECT_EQ(word.GETPROPERTY("Selection.Text"), QString::fromUtf8("! red\n red\nTreći"));
    word.COPY();
    word.GOBOTTOM();
    word.SENDTEXT("\n");
    // The three pasted paragraphs go into the new empty one, so the file has six paragraphs in
    // all.
    word.PASTE();
    EXPECT_FALSE(word.failed()) << word.lastError().toStdString();
    const QString path = folder.file("odabir.docx");
    word.SAVE(path);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    EXPECT_EQ(describeFields(path)["paragraphs"].toArray(),
              QJsonArray({"Prvi! red", " red", QString::fromUtf8("Treći"), "! red", " red", QString::fromUtf8("Treći")}));
}

// The cursor stands in table cells, in the body's and in the header's, as in the text around
// them: a match found there is selected there, and typing, pasting, bookmarks, moves and merge
// fields act in the cell, never in the body.
TEST(WordDocument, TheCursorStandsInTableCellsAsInTheText)
{
    testsupport::TempFolder folder;
    const QString source = folder.file("kupac.docx");
    // The body has "Ponuda", a 2×2 table with the bookmark Grad at the end of the Zagreb cell,
    // then "Dragi Kupac, hvala.". The header has "Zaglavlje", a 1×2 table, and an empty paragraph
    // after it.
    const char* make = R"py(
import sys
try:
    import docx
except ImportError:
    sys.exit(42)
from docx.shared import Inches
from docx.oxml import parse_xml
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
d = docx.Document()
d.add_paragraph("Ponuda")
t = d.add_table(rows=2, cols=2)
for i, row in enumerate([["Ime", "Adresa"], ["Ana Horvat", "Zagreb"]]):
    for j, v in enumerate(row):
        t.cell(i, j).text = v
city = t.cell(1, 1).paragraphs[0]._p
city.append(parse_xml('<w:bookmarkStart %s w:id="3" w:name="Grad"/>' % W))
city.append(parse_xml('<w:bookmarkEnd %s w:id="3"/>' % W))
d.add_paragraph("Dragi Kupac, hvala.")
h = d.sections[0].header
h.paragraphs[0].text = "Zaglavlje"
ht = h.add_table(rows=1, cols=2, width=Inches(6))
ht.cell(0, 0).text = "Tvrtka"
ht.cell(0, 1).text = "Telefon"
h.add_paragraph("")
d.save(sys.argv[1])
)py";
    if (!runDocxScript(make, {source}))
        GTEST_SKIP() << "python3-docx is not installed";
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.OPENDOC(source, 0);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();

    // A match in a cell is typed over in the cell.
    EXPECT_EQ(word.SEARCH("Adresa", 1, 1, 1, 0, 0, 0, 0, 0), 1);
    word.SENDTEXT("Y");
    // Selected from the match on, and typed over.
    EXPECT_EQ(word.SEARCH("Ana", 1, 1, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(word.CURSORRIGHT(3, 1, 1), 3);
    EXPECT_EQ(word.GETPROPERTY("Selection.Text"), "Ana Ho");
    word.SENDTEXT("W");
    // Down from the line above the table is into its first cell, down again into the cell
    // below it, and from the last row to the line below the table, where the text ends.
    word.GOTOP();
    // From column 0 of "Ponuda", down goes to the start of the first cell, giving "[Ime". Down
    // again keeps column 1, which is after the W of "Wrvat".
    EXPECT_EQ(word.CURSORDOWN(1, 5, 0), 1);
    word.SENDTEXT("[");
    EXPECT_EQ(word.CURSORDOWN(1, 5, 0), 1);
    word.SENDTEXT("|");
    // Five lines are asked for, but it moves one, to "Dragi Kupac, hvala.", the last line.
    EXPECT_EQ(word.CURSORDOWN(5, 5, 0), 1);
    // Up from below the table is into its last row's first cell, then the first row's.
    EXPECT_EQ(word.CURSORUP(2, 5, 0), 2);
    EXPECT_EQ(word.CURSORRIGHT(1, 1, 1), 1);
    EXPECT_EQ(word.GETPROPERTY("Selection.Text"), "m");
    // Text copied from the body is pasted over a match in a cell; the cell's bookmark stays
    // after it.
    word.GOTOP();
    // The first six characters are "Ponuda"; they are copied and pasted over the selected Zagreb.
    EXPECT_EQ(word.CURSORRIGHT(6, 1, 1), 6);
    word.COPY();
    EXPECT_EQ(word.SEARCH("Zagreb", 1, 1, 0, 0, 0, 0, 0, 0), 1);
    word.PASTE();
    // The cell's bookmark still follows the pasted text, so " 10000" goes in after it, giving
    // "Ponuda 10000".
    EXPECT_EQ(word.REPLACE("Grad", " 10000", 1, 0), 1);
    word.GOBOTTOM();
    // Up from the end of the last body line goes into the table's last row, first cell. The column
    // lies past that cell's end, so "!" ends "W|rvat".
    EXPECT_EQ(word.CURSORUP(1, 5, 0), 1);
    word.SENDTEXT("!");
    // "Ime" now appears only in "[Ime", which becomes the field «Naslov»; its MERGEFIELD code is
    // the only one in the body's tables.
    EXPECT_EQ(word.ADDMERGEFIELD("Ime", "Naslov", 0, 1, 1, 0, 1), 0);
    // The header's table, the same way.
    word.SETPROPERTY(QStringLiteral("ActiveWindow.ActivePane.View.SeekView"), QStringLiteral("9"));
    EXPECT_EQ(word.SEARCH("Telefon", 1, 1, 1, 0, 0, 0, 0, 0), 1);
    word.SENDTEXT("Faks");
    word.SETPROPERTY(QStringLiteral("ActiveWindow.ActivePane.View.SeekView"), QStringLiteral("0"));
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    word.SAVE();
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();

    // Reads the body paragraphs, the body's tables and their field codes, and the header's
    // paragraphs and tables.
    const char* describe = R"py(
import json, sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
h = d.sections[0].header
cells = lambda t: [[c.text for c in row.cells] for row in t.rows]
print(json.dumps({"paragraphs": [p.text for p in d.paragraphs], "tables": [cells(t) for t in d.tables],
    "codes": [x.text for t in d.tables for x in t._tbl.iter(qn("w:instrText"))],
    "header": [p.text for p in h.paragraphs], "headerTables": [cells(t) for t in h.tables]}))
)py";
    QString out;
    ASSERT_TRUE(runDocxScript(describe, {source}, &out));
    const QJsonObject d = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_EQ(d["paragraphs"].toArray(), QJsonArray({"Ponuda", "Dragi Kupac, hvala."})) << "the body is as it was";
    EXPECT_EQ(d["tables"].toArray(),
              QJsonArray({QJsonArray{QJsonArray{QString::fromUtf8("[«Naslov»"), "Y"}, QJsonArray{"W|rvat!", "Ponuda 10000"}}}));
    EXPECT_EQ(d["codes"].toArray(), QJsonArray({" MERGEFIELD Naslov "}));
    EXPECT_EQ(d["header"].toArray(), QJsonArray({"Zaglavlje", ""}));
    EXPECT_EQ(d["headerTables"].toArray(), QJsonArray({QJsonArray{QJsonArray{"Tvrtka", "Faks"}}}));
}

// Up into a table nested in a cell, from the line below it in that cell, is into its last
// row's first cell, as up into any table from below; up from the row below the cell is into
// the cell's last line.
TEST(WordDocument, UpIntoANestedTableIsIntoItsLastRowsFirstCell)
{
    testsupport::TempFolder folder;
    const QString source = folder.file("gnijezdo.docx");
    // Cell (0,0) holds "gore", a 2×2 table, and "ispod" as its last paragraph; cell (1,0) holds
    // "dolje".
    const std::string make = std::string(ImportDocx) + R"py(
d = docx.Document()
d.add_paragraph("Ponuda")
outer = d.add_table(rows=2, cols=1)
cell = outer.cell(0, 0)
cell.paragraphs[0].text = "gore"
inner = cell.add_table(rows=2, cols=2)
for i, row in enumerate([["n00", "n01"], ["n10", "n11"]]):
    for j, v in enumerate(row):
        inner.cell(i, j).text = v
cell.paragraphs[-1].text = "ispod"  # the line a cell ends with, after its table
outer.cell(1, 0).text = "dolje"
d.save(sys.argv[1])
)py";
    if (!runDocxScript(make.c_str(), {source}))
        GTEST_SKIP() << "python3-docx is not installed";
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.OPENDOC(source, 0);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    EXPECT_EQ(word.SEARCH("ispod", 1, 1, 0, 0, 0, 0, 0, 0), 1);
    // Up from "ispod" goes into the nested table's last row, first cell, so "^" lands before n10.
    EXPECT_EQ(word.CURSORUP(1, 5, 0), 1);
    word.SENDTEXT("^");
    EXPECT_EQ(word.SEARCH("dolje", 1, 1, 0, 0, 0, 0, 0, 0), 1);
    // Up from the row below goes to the last line of cell (0,0), so "~" lands before "ispod".
    EXPECT_EQ(word.CURSORUP(1, 5, 0), 1);
    word.SENDTEXT("~");
    word.SAVE();
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    const char* describe = R"py(
import json, sys, docx
d = docx.Document(sys.argv[1])
outer = d.tables[0]
cell = outer.cell(0, 0)
print(json.dumps({"cell": [p.text for p in cell.paragraphs],
    "inner": [[c.text for c in row.cells] for row in cell.tables[0].rows], "below": outer.cell(1, 0).text}))
)py";
    QString out;
    ASSERT_TRUE(runDocxScript(describe, {source}, &out));
    const QJsonObject d = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_EQ(d["inner"].toArray(), QJsonArray({QJsonArray{"n00", "n01"}, QJsonArray{"^n10", "n11"}}));
    EXPECT_EQ(d["cell"].toArray(), QJsonArray({"gore", "~ispod"}));
    EXPECT_EQ(d["below"].toString(), "dolje");
}

// A text box is a text of its own: a match there is typed over there, moves stay inside it,
// and the end of the document is still the end of its own text.
TEST(WordDocument, ATextBoxIsTypedInWhereItsMatchIs)
{
    testsupport::TempFolder folder;
    const QString source = sampleDocument(folder);
    if (source.isEmpty())
        GTEST_SKIP() << "python3-docx is not installed";
    MSWORDCLASS word;
    word.INIT(nullptr, 50, 1, 1, 0);
    word.OPENDOC(source, 0);
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    // The first whole-word match from the top is the body's "Prije okvira".
    EXPECT_EQ(word.SEARCH("okvira", 1, 1, 1, 0, 1, 0, 0, 0), 1);
    EXPECT_EQ(word.GETPROPERTY("Selection.Text"), "okvira");
    EXPECT_EQ(word.SEARCH("okvira", 1, 1, 0, 0, 1, 0, 0, 0), 1) << "the text box's own, past the body's";
    word.SENDTEXT("u okviru");
    EXPECT_EQ(word.CURSORDOWN(1, 5, 0), 0) << "the text box has one line";
    word.GOBOTTOM();
    // GOBOTTOM goes to the end of the body's text, not into the text box. " KRAJ" follows the
    // paragraph's own trailing space, which gives two spaces.
    word.SENDTEXT(" KRAJ");
    ASSERT_FALSE(word.failed()) << word.lastError().toStdString();
    const QString text = word.READTEXT(0, 0);
    EXPECT_TRUE(text.contains("Tekst u okviru")) << text.toStdString();
    EXPECT_TRUE(text.contains("Prije okvira  KRAJ")) << text.toStdString();
    // The box's old text no longer appears in the document's text.
    EXPECT_FALSE(text.contains("Tekst okvira")) << text.toStdString();
}
