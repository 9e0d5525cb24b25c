/*
 * Tests the RTF codec and the editor window built on it, from the pure conversion helpers in
 * rtfui, through codec round trips, to whole-window behaviour driven by clicks and a scripted
 * presenter. The helpers fill and shape work as a pair: fill builds a document with every format
 * the writer emits, and shape flattens a document into comparable paragraphs and runs, so a
 * written-then-read document can be checked field by field. Window tests reach the control through
 * window.rtf() and find widgets by object name. Answers and file choices are queued on the
 * presenter before the action that asks for them. The unrtf and pdftotext checks skip when those
 * programs are missing.
 */
#include "tests/support/TestSupport.h"

#include "extensions/RtfCodec.h"
#include "extensions/RtfControl.h"
#include "extensions/RtfEditor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ext;

// Size and colour entries are 1-based combo positions. A size of 13 and a small size of 8 both map
// to entry 1. A colour of -1, or one not in the table, maps to entry 17, which colourOfEntry turns
// back into -1 for no colour.
TEST(RtfLogic, ListsAndUnits)
{
    EXPECT_EQ(rtfui::sizeEntry(13), 1);
    EXPECT_EQ(rtfui::sizeEntry(8), 1);
    EXPECT_EQ(rtfui::sizeEntry(72), 16);
    EXPECT_EQ(rtfui::sizeEntry(14), 6);
    EXPECT_EQ(rtfui::colourEntry(255), 10);
    EXPECT_EQ(rtfui::colourEntry(-1), 17);
    EXPECT_EQ(rtfui::colourEntry(12345), 17);
    EXPECT_EQ(rtfui::colourOfEntry(17), -1);
    EXPECT_EQ(rtfui::colourOfEntry(13), 16711680);
    // Colour values keep red in the low byte: 255 is red, and 16711680 is what fromQColor gives
    // for pure blue, the same value colourOfEntry(13) returns.
    EXPECT_EQ(rtfui::toQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(rtfui::fromQColor(QColor(0, 0, 255)), 16711680);
    EXPECT_EQ(rtfui::shownFileName("C:\\Docs\\a.rtf"), "a.rtf");
    EXPECT_EQ(rtfui::shownFileName("/home/u/a.rtf"), "a.rtf");
    // An empty path has no name to show and gives the placeholder text instead.
    EXPECT_EQ(rtfui::shownFileName(""), "<<< UNKNOWN >>>");

    struct Case {
        int value, unit, twips;
    };
    // Each row keeps one ratio per unit: 2540 of unit 1 or 1000 of unit 2 make 1440 twips, and
    // unit 3 maps one to one. Results round to nearest, so 1 of unit 1 (1440/2540 = 0.57) and 1 of
    // unit 2 (1.44) both give 1.
    for (const Case& c : std::vector<Case>{{254, 1, 144}, {100, 2, 144}, {1000, 2, 1440}, {2540, 1, 1440},
                                           {1, 1, 1}, {720, 3, 720}, {1, 2, 1}}) {
        EXPECT_EQ(rtfui::toTwips(c.value, c.unit), c.twips) << c.value << " " << c.unit;
    }
    // The way back uses the same ratios: 1440 twips give 2540 of unit 1 and 1000 of unit 2.
    EXPECT_EQ(rtfui::fromTwips(1440, 1), 2540);
    EXPECT_EQ(rtfui::fromTwips(1440, 2), 1000);
    EXPECT_EQ(rtfui::fromTwips(1, 2), 1); // 0.69 rounds up

    // shown and stored convert between the three stored indent numbers and what the dialog shows.
    // These values fit shown's left being 300 + (-100) = 200 and stored recovering 300 as 200 -
    // (-100), with the first-line value passed through unchanged.
    const rtfui::Indents s = rtfui::shown(300, 200, -100);
    EXPECT_EQ(s.first, -100);
    EXPECT_EQ(s.left, 200);
    EXPECT_EQ(s.right, 200);
    int a = 0, b = 0, c = 0;
    rtfui::stored(s, a, b, c);
    EXPECT_EQ(std::tie(a, b, c), std::make_tuple(300, 200, -100));
    // findFlags packs its booleans into one int, and qtFindFlags maps such an int to Qt's options:
    // here 1 | 4 becomes backward, whole-word search.
    EXPECT_EQ(rtfui::findFlags(true, true, true, true), 23);
    EXPECT_EQ(rtfui::qtFindFlags(1 | 4), QTextDocument::FindBackward | QTextDocument::FindWholeWords);
}

namespace {

// A document with every format the editor writes.
void fill(QTextDocument& doc)
{
    // The first paragraph holds two runs. The bold, red serif run contains braces and a backslash,
    // which RTF must escape. The italic, underlined run on a yellow background contains a tab.
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontFamilies(QStringList{"DejaVu Serif"});
    bold.setFontPointSize(14);
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(255, 0, 0));
    c.insertText("Naslov čćžšđ {x} \\ ", bold);
    QTextCharFormat italic;
    italic.setFontPointSize(10);
    italic.setFontItalic(true);
    italic.setFontUnderline(true);
    italic.setBackground(QColor(255, 255, 0));
    c.insertText("kurziv\tTab", italic);
    // A block format set after the text applies to the cursor's current block, the first
    // paragraph: centred, with first-line, left and right indents, and one left and one right tab
    // stop.
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setTextIndent(18);
    centred.setLeftMargin(36);
    centred.setRightMargin(9);
    centred.setTabPositions({QTextOption::Tab(72, QTextOption::LeftTab), QTextOption::Tab(144, QTextOption::RightTab)});
    c.setBlockFormat(centred);
    QTextBlockFormat plain;
    plain.setAlignment(Qt::AlignJustify);
    QTextCharFormat normal;
    normal.setFontPointSize(12);
    // The new paragraph gets its own justified format and 12-point char format, so it does not
    // carry the centred settings over.
    c.insertBlock(plain, normal);
    c.insertText("first bullet", normal);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    // createList turns the current block, "first bullet", into an item of a disc list.
    c.createList(bullets);
    c.insertBlock();
    c.insertText("second bullet", normal);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    // The last paragraph is right-aligned and becomes an item of a separate decimal list, giving
    // four paragraphs in all.
    c.insertBlock(right, normal);
    c.insertText("numbered", normal);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    c.createList(numbers);
}

// One fragment of a block, with the character formats the round trip compares. qint64 holds every
// 32-bit rgba value as well as -1, so "no brush" and black stay distinct.
struct TextRun {
    QString text;
    QString family;
    qreal size;
    bool bold, italic, underline;
    qint64 fg, bg; // rgba, -1: none
    bool operator==(const TextRun&) const = default;
};
// One block: its text, horizontal alignment only, first-line, left and right indents, tab
// positions, list style and runs.
struct Para {
    QString text;
    int align;
    qreal fi, li, ri;
    QList<qreal> tabs;
    // Qt's list styles are negative values, so 0 cannot be mistaken for a list.
    int list;
    std::vector<TextRun> runs;
    bool operator==(const Para&) const = default;
};

// Walks the blocks in order, and the fragments inside each block in order, so two documents
// compare paragraph by paragraph and run by run. Alignment is masked to its horizontal bits so
// vertical flags cannot cause a mismatch. Any weight at QFont::Bold or above counts as bold.
std::vector<Para> shape(const QTextDocument& doc)
{
    std::vector<Para> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        Para p{b.text(), int(f.alignment() & Qt::AlignHorizontal_Mask), f.textIndent(), f.leftMargin(), f.rightMargin(),
               {}, b.textList() ? int(b.textList()->format().style()) : 0, {}};
        for (const auto& t : f.tabPositions())
            p.tabs << t.position;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat c = it.fragment().charFormat();
            // Only the first family is kept. A run with none gives an empty string, which the
            // round trip treats as "any family".
            const QStringList families = c.fontFamilies().toStringList();
            p.runs.push_back({it.fragment().text(), families.isEmpty() ? QString() : families.front(), c.fontPointSize(),
                              c.fontWeight() >= QFont::Bold, c.fontItalic(), c.fontUnderline(),
                              c.foreground().style() == Qt::NoBrush ? -1 : qint64(c.foreground().color().rgba()),
                              c.background().style() == Qt::NoBrush ? -1 : qint64(c.background().color().rgba())});
        }
        out.push_back(p);
    }
    return out;
}

} // namespace

// Writes the filled document and reads it into a fresh one with the same default font, then
// compares the shapes field by field so that a failure names the paragraph or run. On structural
// failures the raw RTF is printed.
TEST(RtfCodec, WrittenDocumentsReadBackWithTheirFormats)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont("DejaVu Sans", 12));
    fill(doc);
    const QByteArray data = rtf::write(doc);
    QTextDocument back;
    back.setDefaultFont(QFont("DejaVu Sans", 12));
    QStringList warnings;
    // A clean round trip must produce no warnings: whatever the writer emits, the reader must
    // understand.
    ASSERT_TRUE(rtf::read(data, back, &warnings)) << data.toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(' ').toStdString();
    const auto expected = shape(doc);
    const auto got = shape(back);
    ASSERT_EQ(got.size(), expected.size()) << data.toStdString();
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].align, expected[i].align) << i;
        EXPECT_EQ(std::tie(got[i].fi, got[i].li, got[i].ri), std::tie(expected[i].fi, expected[i].li, expected[i].ri)) << i;
        EXPECT_EQ(got[i].tabs, expected[i].tabs) << i;
        EXPECT_EQ(got[i].list, expected[i].list) << i;
        ASSERT_EQ(got[i].runs.size(), expected[i].runs.size()) << i;
        for (size_t r = 0; r < got[i].runs.size(); ++r) {
            const TextRun& g = got[i].runs[r];
            const TextRun& e = expected[i].runs[r];
            EXPECT_EQ(g.text, e.text);
            EXPECT_EQ(g.size, e.size) << g.text.toStdString();
            EXPECT_EQ(std::tie(g.bold, g.italic, g.underline), std::tie(e.bold, e.italic, e.underline)) << g.text.toStdString();
            EXPECT_EQ(g.fg, e.fg) << g.text.toStdString();
            EXPECT_EQ(g.bg, e.bg) << g.text.toStdString();
            // Runs that set no family in the source are not checked for one.
            if (!e.family.isEmpty()) {
                EXPECT_EQ(g.family, e.family);
            }
        }
    }
    EXPECT_FALSE(rtf::read("plain text", back));
    EXPECT_EQ(shape(back).size(), expected.size()); // not RTF: the document is left as it was
}

TEST(RtfCodec, ForeignRtfGivesItsTextAndNamesWhatWasPassedOver)
{
    const QByteArray foreign = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s1 Heading;}}"
                               "{\\info{\\author Someone}}\\f0\\fs20 Hello {\\b world}\\par "
                               "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li720 item\\par "
                               "\\sect caf\\'e9 \\u269?o\\par}";
    QTextDocument doc;
    QStringList warnings;
    ASSERT_TRUE(rtf::read(foreign, doc, &warnings));
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("Hello world\nitem\ncafé čo"));
    EXPECT_TRUE(doc.begin().next().textList() != nullptr);
    EXPECT_EQ(doc.begin().next().blockFormat().leftMargin(), 36);
    // Everything passed over is reported in one warning that names each skipped part.
    ASSERT_EQ(warnings.size(), 1);
    // Croatian letters as bytes of code page 1250, by the document's code page or the font's
    // character set; West European bytes by code page 1252.
    QTextDocument cp;
    // The same document is read twice. Each successful read replaces its content, so each
    // expectation sees only the latest file.
    ASSERT_TRUE(rtf::read("{\\rtf1\\ansi\\ansicpg1250 \\'9a\\'e8\\'e6\\'9e\\'f0 \\'8a\\'c8}", cp));
    EXPECT_EQ(cp.toPlainText(), QString::fromUtf8("ščćžđ ŠČ"));
    // Here the document's code page and the font's \fcharset disagree. The expected text shows the
    // bytes under f0 decoded by the document's page and the byte under f1 by the font's character
    // set.
    ASSERT_TRUE(rtf::read("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial CE;}}"
                          "\\f0 \\'80\\'e9 {\\f1 \\'9a}}", cp));
    EXPECT_EQ(cp.toPlainText(), QString::fromUtf8("€é š"));
    EXPECT_TRUE(warnings[0].contains("sect"));
    EXPECT_TRUE(warnings[0].contains("stylesheet"));
}

// The file as another program reads it: unrtf turns it into HTML.
TEST(RtfEditor, SavedFilesKeepTheirFormatsForAnotherReader)
{
    // The check depends on that external reader, so it is skipped rather than failed when unrtf is
    // absent.
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    testsupport::TempFolder folder;
    RtfEditorWindow window;
    RTFCONTROLCLASS& rtf = window.rtf();
    // The window's own editor document is filled, so SAVE writes what the user would see.
    fill(*window.editor()->document());
    const QString file = folder.file("dokument.rtf");
    ASSERT_TRUE(rtf.SAVE(file));
    // A successful save shows only the file name, without its folder, in info1.
    EXPECT_EQ(window.findChild<QLabel*>("info1")->text(), "dokument.rtf");
    QProcess p;
    p.start("unrtf", {"--html", file});
    // waitForFinished returns false on a failed start or after 30 seconds, which fails the test
    // instead of hanging it.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // unrtf writes non-ASCII letters as numeric references, so the Croatian letters are matched in
    // that form. The second check shows the braces and the backslash came back as literal
    // characters.
    EXPECT_TRUE(html.contains("<b><font color=\"#ff0000\">Naslov &#269;&#263;&#382;")) << html.toStdString();
    EXPECT_TRUE(html.contains("&#273; {x} \\ </font></b>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<i>") && html.contains("<u>")) << html.toStdString();
    EXPECT_TRUE(html.contains("second bullet")) << html.toStdString();

    // Opening the saved file through the constructor loads it as a fresh document: four
    // paragraphs, the first holding both runs' text, with nothing marked modified.
    RtfEditorWindow again(file);
    EXPECT_EQ(shape(*again.editor()->document()).size(), 4u);
    EXPECT_EQ(again.editor()->document()->begin().text(), QString::fromUtf8("Naslov čćžšđ {x} \\ kurziv\tTab"));
    EXPECT_FALSE(again.editor()->document()->isModified());
}

// Drives formatting through the same widgets a user would and checks the document. It then checks
// the reverse: moving the caret updates the widgets.
TEST(RtfEditor, ControlsFormatTheSelectionAndFollowTheCaret)
{
    RtfEditorWindow window;
    window.show();
    QTextEdit* edit = window.editor();
    RTFCONTROLCLASS& rtf = window.rtf();
    edit->setPlainText("one two three\nfour");
    QTextCursor c(edit->document());
    // NextWord with KeepAnchor from the start selects the first word, so the character formats
    // apply only to it.
    c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    auto* bold = window.findChild<QToolButton*>("bold");
    QTest::mouseClick(bold, Qt::LeftButton);
    auto* size = window.findChild<QComboBox*>("size");
    // Combo indexes are 0-based while sizeEntry's results are 1-based, hence the minus one.
    size->setCurrentIndex(rtfui::sizeEntry(24) - 1);
    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so it is emitted
    // here to run the editor's handler.
    emit size->activated(size->currentIndex());
    auto* colour = window.findChild<QComboBox*>("colour");
    emit colour->activated(9); // entry 10: red
    auto* align = window.findChild<QComboBox*>("align");
    emit align->activated(1); // centre
    // Per the check below, this turns bullets on for the current paragraph.
    rtf.TAKEACTION(RTFCONTROLCLASS::CTLBULLETS, "1");

    // The first fragment of the first block is the selected word, which now carries all three
    // character formats.
    const QTextCharFormat f = edit->document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_EQ(f.fontPointSize(), 24);
    EXPECT_EQ(f.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(edit->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_NE(edit->document()->begin().textList(), nullptr);

    // The caret in the plain second line: the controls show its formats.
    QTextCursor end(edit->document());
    end.movePosition(QTextCursor::End);
    // The caret is moved from code, not by a key or click, and the control must still refresh the
    // widgets and the status labels.
    edit->setTextCursor(end);
    EXPECT_FALSE(bold->isChecked());
    EXPECT_EQ(window.findChild<QLabel*>("info2")->text(), "Line: 2 of 2");
    EXPECT_EQ(window.findChild<QLabel*>("info3")->text(), "Col: 5");
    EXPECT_EQ(window.findChild<QLabel*>("info4")->text(), "*");
    edit->setTextCursor(QTextCursor(edit->document()));
    EXPECT_TRUE(bold->isChecked());
    EXPECT_EQ(size->currentText(), "24");
    // Index 9 is colour entry 10, the red chosen earlier.
    EXPECT_EQ(colour->currentIndex(), 9);

    // Choosing "Automatic" takes the colour away.
    QTextCursor first(edit->document());
    first.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    edit->setTextCursor(first);
    // Index 16 is entry 17, whose colour value is -1, so the foreground is removed rather than
    // set.
    emit colour->activated(16);
    EXPECT_EQ(edit->document()->begin().begin().fragment().charFormat().foreground().style(), Qt::NoBrush);

    // Tab stops and indents of the paragraph, in twips.
    rtf.setTabStops({1440, 720});
    // Tab stops come back sorted, whatever order they were set in.
    EXPECT_EQ(rtf.tabStops(), QList<int>({720, 1440}));
    // Indents are set and read in twips and must come back exactly as given.
    rtf.setIndents(300, 200, -100);
    int a = 0, b = 0, cc = 0;
    rtf.indents(a, b, cc);
    EXPECT_EQ(std::tie(a, b, cc), std::make_tuple(300, 200, -100));
}

// Each find starts from the current selection, so it continues after the previous match. A failed
// find leaves the selection where it was and reports through the presenter.
TEST(RtfEditor, FindReplaceAndPrint)
{
    // The scripted presenter records messages instead of showing dialogs, so a miss can be checked
    // without blocking.
    testsupport::installScriptedPresenter();
    testsupport::presenter().clear();
    RtfEditorWindow window;
    RTFCONTROLCLASS& rtf = window.rtf();
    QTextEdit* edit = window.editor();
    edit->setPlainText("Ana ana banana Ana");
    // The second flag makes case count, so "Ana" at 0 is skipped and the match is at 4.
    EXPECT_TRUE(rtf.find("ana", rtfui::findFlags(false, true, false))); // case: not "Ana"
    EXPECT_EQ(edit->textCursor().selectionStart(), 4);
    EXPECT_TRUE(rtf.find("ana", rtfui::findFlags(false, true, false)));
    EXPECT_EQ(edit->textCursor().selectionStart(), 9); // inside "banana"
    // With whole words on, "ana" inside "banana" no longer counts and the last "Ana" differs in
    // case.
    EXPECT_FALSE(rtf.find("ana", rtfui::findFlags(false, true, true))); // whole words: no more
    EXPECT_EQ(edit->textCursor().selectionStart(), 9);
    const auto asked = testsupport::presenter().calls("message");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().text, "\"ana\" not found.");
    EXPECT_EQ(asked.back().caption, "Search");

    QTextCursor end(edit->document());
    end.movePosition(QTextCursor::End);
    edit->setTextCursor(end);
    // The first flag searches backward from the caret at the end and finds the last word, at 15.
    EXPECT_TRUE(rtf.find("Ana", rtfui::findFlags(true, true, false))); // up from the end
    EXPECT_EQ(edit->textCursor().selectionStart(), 15);
    // A case-insensitive whole-word replace changes all three standalone words and leaves
    // "banana"; the return value is the number of replacements.
    EXPECT_EQ(rtf.replaceAll("ana", "X", rtfui::findFlags(false, false, true, true)), 3);
    EXPECT_EQ(edit->toPlainText(), "X X banana X");

    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    testsupport::TempFolder folder;
    const QString pdf = folder.file("print.pdf");
    // 0 means success. Called with true and a path, it writes a PDF there, whose text pdftotext
    // then extracts.
    EXPECT_EQ(rtf.PRINTDOCUMENT("Test", true, pdf), 0);
    QProcess p;
    p.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("X X banana X"));
    // Printed again over a file marked read-only: refused, the file and its mode kept.
    folder.write("kept.pdf", "kept");
    ASSERT_TRUE(QFile::setPermissions(folder.file("kept.pdf"), QFile::ReadOwner | QFile::ReadGroup));
    // A file the process cannot write gives 3, and neither its content nor its mode bits change.
    EXPECT_EQ(rtf.PRINTDOCUMENT("Test", true, folder.file("kept.pdf")), 3);
    EXPECT_EQ(folder.read("kept.pdf"), QByteArray("kept"));
    // ReadUser and WriteUser are masked out because Qt derives them from the running user's
    // access, which differs, for example, under root. The owner and group bits show the mode
    // itself.
    EXPECT_EQ(QFile::permissions(folder.file("kept.pdf")) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::ReadGroup);
}

// New and Open over changed text ask first: Yes saves it, No drops it, Cancel keeps it and
// does nothing else. Unchanged text goes without a question.
TEST(RtfEditor, NewAndOpenAskBeforeDroppingChangedText)
{
    testsupport::installScriptedPresenter();
    testsupport::TempFolder folder;
    const QString other = folder.file("drugi.rtf");
    {
        RtfEditorWindow writer;
        writer.editor()->setPlainText("drugi tekst");
        ASSERT_TRUE(writer.rtf().SAVE(other));
    }
    struct Case {
        const char* what;
        const char* button; // object name of the tool button pressed
        // This is the button the presenter returns to the save question.
        int answer;         // 0: the text is unchanged, no question
        QString shown;      // the editor's text afterwards
        QString kept;       // the first file's text afterwards
    };
    const Case cases[] = {
        {"New, Yes", "new", vrt::BUTTON_YES, "", "promijenjen tekst"},
        {"New, No", "new", vrt::BUTTON_NO, "", "prvi tekst"},
        {"New, Cancel", "new", vrt::BUTTON_CANCEL, "promijenjen tekst", "prvi tekst"},
        {"New, unchanged", "new", 0, "", "prvi tekst"},
        {"Open, Yes", "open", vrt::BUTTON_YES, "drugi tekst", "promijenjen tekst"},
        {"Open, No", "open", vrt::BUTTON_NO, "drugi tekst", "prvi tekst"},
        {"Open, Cancel", "open", vrt::BUTTON_CANCEL, "promijenjen tekst", "prvi tekst"},
        {"Open, unchanged", "open", 0, "drugi tekst", "prvi tekst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own first file, so a Yes that saves over it cannot leak into the
        // next case.
        const QString first = folder.file(QStringLiteral("prvi %1.rtf").arg(c.what));
        {
            RtfEditorWindow writer;
            writer.editor()->setPlainText("prvi tekst");
            ASSERT_TRUE(writer.rtf().SAVE(first));
        }
        RtfEditorWindow window(first);
        window.show();
        // Only cases with an answer change the text; the others must go ahead without asking.
        if (c.answer != 0) {
            QTextCursor end(window.editor()->document());
            end.select(QTextCursor::Document);
            end.insertText("promijenjen tekst");
        }
        testsupport::presenter().clear();
        if (c.answer != 0)
            testsupport::presenter().queueButton(c.answer);
        // The file is queued in every case, so the file calls show whether Open asked for one at
        // all.
        testsupport::presenter().queueFile(other);
        QTest::mouseClick(window.findChild<QToolButton*>(c.button), Qt::LeftButton);
        // The press is carried out once Qt's handling of the click is over.
        QCoreApplication::sendPostedEvents(&window.rtf(), QEvent::MetaCall);

        const auto asked = testsupport::presenter().calls("message");
        if (c.answer == 0) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, "Text is changed. Do you want to save it?");
            EXPECT_EQ(asked[0].caption, "Text is changed");
            EXPECT_EQ(asked[0].buttons, vrt::BUTTON_YES | vrt::BUTTON_NO | vrt::BUTTON_CANCEL);
        }
        const bool cancelled = c.answer == vrt::BUTTON_CANCEL;
        EXPECT_EQ(testsupport::presenter().calls("file").size(), std::string(c.button) == "open" && !cancelled ? 1u : 0u)
            << "the file is asked for only after the text may go";
        EXPECT_EQ(window.editor()->toPlainText(), c.shown);
        // Only Cancel keeps the changed text, so only then does the document stay modified and the
        // * marker remain.
        EXPECT_EQ(window.editor()->document()->isModified(), cancelled);
        EXPECT_EQ(window.findChild<QLabel*>("info4")->text(), cancelled ? "*" : "");
        QTextDocument onDisk;
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The first file is read back from disk to see whether Yes saved over it.
        ASSERT_TRUE(rtf::read(f.readAll(), onDisk));
        EXPECT_EQ(onDisk.toPlainText(), c.kept);
        testsupport::presenter().clear();
        window.editor()->document()->setModified(false); // closing asks nothing more
    }
}

// A plain text file opens as the letters it holds, whichever encoding wrote it (UTF-8, with or
// without its mark, the Central European code page older tools wrote, UTF-16 by its mark),
// and a save writes it back as plain text in that encoding, its mark and line ends kept, every
// Croatian letter in both cases. A letter the code page has no place for makes the file UTF-8,
// and the user is told.
TEST(RtfEditor, PlainTextOpensInItsEncodingAndIsSavedBackInIt)
{
    // Each case writes raw bytes and loads them, then puts two letters at the start. It saves to
    // the same file, compares the bytes exactly and loads again.
    testsupport::installScriptedPresenter();
    testsupport::TempFolder folder;
    const QString letters = QString::fromUtf8("Čačak ćuk Ćiro đak Đuro šuma Šime žaba Žužić\nDžep DŽ lj Lj LJ nj Nj NJ");
    const QString utf16 = QChar(QChar::ByteOrderMark) + letters;
    // Copies the UTF-16 code units as bytes in host order; the leading mark lets a reader tell
    // that order from the bytes.
    const auto utf16Bytes = [](const QString& s) { return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2); };
    // The code-page file ends its line with \r\n while the UTF cases use \n, so keeping line ends
    // is checked as well.
    const QByteArray cp1250 = "\xC8" "a\xE8" "ak \xE6" "uk \xC6" "iro \xF0" "ak \xD0" "uro \x9A" "uma \x8A" "ime \x9E"
                              "aba \x8E" "u\x9E" "i\xE6" "\r\nD\x9E" "ep D\x8E" " lj Lj LJ nj Nj NJ";
    const QString typed = QString::fromUtf8("Žš");
    const struct {
        const char* what;
        QByteArray bytes, saved;
    } cases[] = {
        {"UTF-8", letters.toUtf8(), (typed + letters).toUtf8()},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + letters.toUtf8(), "\xEF\xBB\xBF" + (typed + letters).toUtf8()},
        {"Windows-1250", cp1250, "\x8E\x9A" + cp1250},
        {"UTF-16 with its mark", utf16Bytes(utf16), utf16Bytes(QChar(QChar::ByteOrderMark) + typed + letters)},
    };
    const auto onDisk = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = folder.file(QStringLiteral("%1.txt").arg(c.what));
        folder.write(QFileInfo(file).fileName(), c.bytes);
        testsupport::presenter().clear();
        {
            // The window lives in its own scope, so it is gone before the file is inspected; it
            // was saved, so destroying it asks nothing.
            RtfEditorWindow window;
            ASSERT_TRUE(window.rtf().LOAD(file)) << window.rtf().errorText.toStdString();
            EXPECT_EQ(window.editor()->toPlainText(), letters);
            QTextCursor(window.editor()->document()).insertText(typed);
            ASSERT_TRUE(window.rtf().SAVE());
        }
        // Every letter fits each of these encodings, so no save may produce a message.
        EXPECT_TRUE(testsupport::presenter().calls("message").empty());
        EXPECT_EQ(onDisk(file), c.saved) << "plain text in the encoding it was read in";
        RtfEditorWindow again;
        ASSERT_TRUE(again.rtf().LOAD(file));
        EXPECT_EQ(again.editor()->toPlainText(), typed + letters);
    }

    // A letter Windows-1250 cannot hold: the file becomes UTF-8 with every letter, and says so.
    const QString file = folder.file(QStringLiteral("cyrillic.txt"));
    folder.write(QStringLiteral("cyrillic.txt"), cp1250);
    testsupport::presenter().clear();
    RtfEditorWindow window;
    ASSERT_TRUE(window.rtf().LOAD(file));
    // Ж has no byte in that code page, which forces the switch to UTF-8.
    QTextCursor(window.editor()->document()).insertText(QString::fromUtf8("Жš"));
    ASSERT_TRUE(window.rtf().SAVE());
    // The whole text is rewritten as UTF-8 while the \r\n line ends read from the code-page file
    // are kept, hence the replace on the expected bytes.
    EXPECT_EQ(onDisk(file), QString::fromUtf8("Жš").toUtf8() + letters.toUtf8().replace("\n", "\r\n"));
    const auto said = testsupport::presenter().calls("message");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].text.contains(QStringLiteral("UTF-8")) && said[0].text.contains(QString::fromUtf8("Ж")))
        << said[0].text.toStdString();
    // Once UTF-8, it stays UTF-8 without a second word.
    QTextCursor(window.editor()->document()).insertText(QString::fromUtf8("č"));
    ASSERT_TRUE(window.rtf().SAVE());
    EXPECT_EQ(onDisk(file), QString::fromUtf8("čЖš").toUtf8() + letters.toUtf8().replace("\n", "\r\n"));
    EXPECT_EQ(testsupport::presenter().calls("message").size(), 1u);
    // With the modified flag cleared, the window can be destroyed at the end without a question.
    window.editor()->document()->setModified(false);
}

// Closing over changed text asks whether to save it, whether or not the text has a file: Yes
// saves it (text without a file asks for one, and none chosen keeps the window open), No drops
// it. Unchanged text closes without a question.
TEST(RtfEditor, ClosingAsksForAnyChangedText)
{
    testsupport::installScriptedPresenter();
    testsupport::TempFolder folder;
    struct Case {
        const char* what;
        bool fromFile;
        bool changed;
        int answer;     // 0: no question
        QString chosen; // the file given to the save window; empty: cancelled
        bool closes;
        QString saved; // the text in the file afterwards; empty: none written
    };
    const Case cases[] = {
        {"typed, No", false, true, vrt::BUTTON_NO, {}, true, {}},
        {"typed, Yes, a file chosen", false, true, vrt::BUTTON_YES, "novi.rtf", true, "promijenjen tekst"},
        {"typed, Yes, no file chosen", false, true, vrt::BUTTON_YES, {}, false, {}},
        {"from a file, Yes", true, true, vrt::BUTTON_YES, {}, true, "promijenjen tekst"},
        {"from a file, No", true, true, vrt::BUTTON_NO, {}, true, "prvi tekst"},
        {"typed, unchanged", false, false, 0, {}, true, {}},
    };
    // Typed cases open a window with an empty file name. From-file cases first write a file with
    // the original text and then load it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString file;
        if (c.fromFile) {
            file = folder.file(QStringLiteral("prvi %1.rtf").arg(c.what));
            RtfEditorWindow writer;
            writer.editor()->setPlainText("prvi tekst");
            ASSERT_TRUE(writer.rtf().SAVE(file));
        }
        RtfEditorWindow window(file);
        window.show();
        if (c.changed) {
            QTextCursor all(window.editor()->document());
            all.select(QTextCursor::Document);
            all.insertText("promijenjen tekst");
        }
        testsupport::presenter().clear();
        if (c.answer != 0)
            testsupport::presenter().queueButton(c.answer);
        if (!c.chosen.isEmpty())
            testsupport::presenter().queueFile(folder.file(c.chosen));

        // close() returns whether the window accepted closing. With Yes and no file chosen, the
        // save fails and the window stays open.
        EXPECT_EQ(window.close(), c.closes);
        const auto asked = testsupport::presenter().calls("message");
        ASSERT_EQ(asked.size(), c.answer != 0 ? 1u : 0u);
        if (c.answer != 0) {
            EXPECT_EQ(asked[0].text, "Text is changed. Do you want to save it?");
            EXPECT_EQ(asked[0].caption, "Text is changed");
        }
        // A file dialog appears only for typed text answered Yes; text that has a file saves to it
        // directly.
        EXPECT_EQ(testsupport::presenter().calls("file").size(), !c.fromFile && c.answer == vrt::BUTTON_YES ? 1u : 0u);
        // The file that might have been written: the loaded one, the chosen one, or none.
        const QString target = c.fromFile ? file : c.chosen.isEmpty() ? QString() : folder.file(c.chosen);
        if (c.saved.isEmpty()) {
            // Cases that expect no write must leave no chosen file behind. The from-file No case
            // instead expects the original text, showing that it was not overwritten.
            EXPECT_TRUE(target.isEmpty() || !QFile::exists(target));
        } else {
            QTextDocument onDisk;
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ASSERT_TRUE(rtf::read(f.readAll(), onDisk));
            EXPECT_EQ(onDisk.toPlainText(), c.saved);
        }
        window.editor()->document()->setModified(false);
        testsupport::presenter().clear();
    }
}

// SAVE over the file the editor loaded keeps to what another program did with it meanwhile:
// its change, its read-only mark (root or not) and its deletion are never written over, the
// user is told why, and the file stays as the other program left it.
TEST(RtfEditor, SaveNeverWritesOverAnotherProgramsChange)
{
    testsupport::installScriptedPresenter();
    testsupport::TempFolder folder;
    const struct {
        const char* what;
        const char* script; // run by another process on the file (argv[1])
        const char* reason;
    } cases[] = {
        {"changed by another program", "open(__import__('sys').argv[1], 'a').write('drugi')", "promijenio drugi program"},
        {"marked read-only", "__import__('os').chmod(__import__('sys').argv[1], 0o444)", "samo za čitanje"},
        {"deleted by another program", "__import__('os').remove(__import__('sys').argv[1])", "obrisao drugi program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = folder.file("dokument.rtf");
        // Each case starts from a fresh file, whatever the previous script left.
        QFile::remove(file);
        {
            RtfEditorWindow writer;
            writer.editor()->setPlainText("prvi tekst");
            ASSERT_TRUE(writer.rtf().SAVE(file));
        }
        // The edit makes the document differ from disk; python3 then changes the file from a
        // separate process.
        RtfEditorWindow window(file);
        window.editor()->setPlainText(QString::fromUtf8("moja izmjena čćž"));
        // QProcess::execute waits for the script and returns its exit code; 0 means the change was
        // made.
        ASSERT_EQ(QProcess::execute("python3", {"-c", c.script, file}), 0);
        // The other cases leave non-empty files, so an empty value here stands for a deleted file.
        const QByteArray before = QFileInfo::exists(file) ? folder.read("dokument.rtf") : QByteArray();
        // The mode is taken after the other program's change, so the check below compares against
        // its chmod.
        struct stat was {};
        ::stat(QFile::encodeName(file).constData(), &was);
        testsupport::presenter().clear();
        // An empty name saves to the loaded file. The save must fail and give exactly one message
        // naming the reason.
        EXPECT_FALSE(window.rtf().SAVE(QString()));
        const auto told = testsupport::presenter().calls("message");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].text.contains(QString::fromUtf8(c.reason))) << told[0].text.toStdString();
        // A deleted file must stay deleted: a failed save may not recreate it.
        EXPECT_EQ(QFileInfo::exists(file), !before.isEmpty());
        if (!before.isEmpty()) {
            EXPECT_EQ(folder.read("dokument.rtf"), before);
            struct stat now {};
            ::stat(QFile::encodeName(file).constData(), &now);
            // Only the permission bits are compared, masked by 07777; the file-type bits are left
            // out.
            EXPECT_EQ(now.st_mode & 07777, was.st_mode & 07777);
        }
        ::chmod(QFile::encodeName(file).constData(), 0644);
    }
}
