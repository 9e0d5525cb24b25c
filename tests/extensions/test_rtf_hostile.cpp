/*
 * Feeds the RTF reader and the editor's Open oversized, deeply nested or malformed input. Each
 * input must either be refused with a readable reason, leaving the document unchanged, or be read
 * with its numbers clamped and its excess reported as warnings. Every read runs under a Watchdog,
 * so a reader that loops or slows down fails instead of hanging the suite. repeated, rtfOf and
 * nested build the inputs, sized from the rtf::kMax constants to sit just inside or just outside
 * each bound. The last test checks the writer's per-letter fallbacks against the reader and, when
 * installed, unrtf.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/Watchdog.h"

#include "extensions/RtfCodec.h"
#include "extensions/RtfControl.h"
#include "extensions/RtfEditor.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace ext;
using namespace std::chrono_literals;

namespace {

// Reserving first lets a megabyte input be built with a single allocation.
QByteArray repeated(const QByteArray& piece, qsizetype times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Wraps a body in a minimal header with one font, so a case needs only its content.
QByteArray rtfOf(const QByteArray& body)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 " + body + "}";
}

// The outer rtf group adds one level, so nested(d) holds d + 1 levels: nested(kMaxGroupDepth - 1)
// reaches exactly kMaxGroupDepth.
QByteArray nested(int depth)
{
    return "{\\rtf1\\ansi " + repeated("{", depth) + "dno" + repeated("}", depth) + "}";
}

} // namespace

// Files a hostile sender could make, each read under a watchdog: a file beyond a bound is
// refused whole with the reason (the document keeps what it had), one within them is read in
// time proportional to its size, and no number in it reaches the layout unbounded.
TEST(RtfHostileFiles, EachIsReadWithinItsBoundsOrRefusedWithTheReason)
{
    // When refusal is null, the file must be read and check inspects the result; otherwise it
    // holds part of the expected reason.
    struct Case {
        const char* what;
        std::function<QByteArray()> data;
        const char* refusal; // part of the reason; nullptr: read
        std::function<void(const QTextDocument&, const QStringList&)> check;
    };
    // Builds a check that compares only the plain text.
    const auto text = [](const char* expected) {
        return [expected](const QTextDocument& doc, const QStringList&) {
            EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(expected));
        };
    };
    // The depth pair sits on either side of kMaxGroupDepth. The size cases overshoot their bound:
    // by the wrapper's bytes, by two characters ((kMaxTextChars/2 + 1) pairs), or by one paragraph
    // or one run. The \bin cases must skip the six bytes after \bin6 and survive a length past the
    // end of the data.
    const std::vector<Case> cases = {
        {"a million opening braces", [] { return "{\\rtf1 " + repeated("{", 1 << 20); }, "nest deeper than 256", {}},
        {"groups just within the depth", [] { return nested(rtf::kMaxGroupDepth - 1); }, nullptr, text("dno")},
        {"groups one level too deep", [] { return nested(rtf::kMaxGroupDepth); }, "nest deeper than 256", {}},
        {"a file above the size bound", [] { return rtfOf(repeated(" ", rtf::kMaxFileBytes)); }, "larger than 64 MB", {}},
        {"more characters than the bound", [] { return rtfOf(repeated("ab", rtf::kMaxTextChars / 2 + 1)); },
         "more than 8388608 characters", {}},
        {"more paragraphs than the bound", [] { return rtfOf(repeated("\\par ", rtf::kMaxParagraphs + 1)); },
         "more than 1048576 paragraphs", {}},
        {"more format runs than the bound", [] { return rtfOf(repeated("{\\b x}", rtf::kMaxRuns + 1)); },
         "more than 1048576 pieces", {}},
        // One paragraph whose every letter is bold or not: each change of format is one
        // step, not one walk over the paragraph so far.
        {"50,000 bold toggles in one paragraph", [] { return rtfOf(repeated("\\b a\\b0 b", 50000)); }, nullptr,
         [](const QTextDocument& doc, const QStringList&) {
             // 100,000 letters in one block; characterCount also counts the final paragraph
             // separator, hence 100001.
             EXPECT_EQ(doc.blockCount(), 1);
             EXPECT_EQ(doc.characterCount(), 100001);
             const QTextBlock b = doc.begin();
             // The first two fragments must alternate between bold and normal, so the toggles
             // produce separate runs.
             auto it = b.begin();
             EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Bold);
             ++it;
             EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Normal);
         }},
        {"sizes, indents and tabs far out of range",
         [] { return rtfOf("\\fs99999999999\\li-99999999999\\ri99999\\fi7\\tx99999999 big\\par"
                           + repeated("\\tx100", 1000) + " tabs"); },
         nullptr,
         [](const QTextDocument& doc, const QStringList& warnings) {
             // Out-of-range numbers are clamped to the limits shown instead of passed on: the size
             // to 1638 points and both margins to 1584, each keeping its sign. The oversized tab
             // takes that same limit.
             const QTextBlock first = doc.begin();
             EXPECT_EQ(first.begin().fragment().charFormat().fontPointSize(), 1638);
             EXPECT_EQ(first.blockFormat().leftMargin(), -1584);
             EXPECT_EQ(first.blockFormat().rightMargin(), 1584);
             EXPECT_EQ(first.blockFormat().tabPositions().value(0).position, 1584);
             // The thousand \tx in the second paragraph keep only kMaxTabStops stops, and the rest
             // are reported.
             EXPECT_EQ(first.next().blockFormat().tabPositions().size(), rtf::kMaxTabStops);
             EXPECT_TRUE(warnings.join(' ').contains("Tab stops after the first 64")) << warnings.join('|').toStdString();
         }},
        {"a colour table of 10,000 entries",
         [] { return "{\\rtf1{\\colortbl;" + repeated("\\red255;", 10000) + "}{\\cf4095 a}{\\cf4096 b}}"; }, nullptr,
         [](const QTextDocument& doc, const QStringList& warnings) {
             // Entries past the table limit are dropped: \cf4095 still finds a red entry, while
             // \cf4096 refers to none and leaves its text uncoloured.
             EXPECT_EQ(doc.toPlainText(), "ab");
             auto it = doc.begin().begin();
             EXPECT_EQ(it.fragment().charFormat().foreground().color(), QColor(255, 0, 0));
             ++it;
             EXPECT_EQ(it.fragment().charFormat().foreground().style(), Qt::NoBrush);
             EXPECT_TRUE(warnings.join(' ').contains("Colours after the first 4096")) << warnings.join('|').toStdString();
         }},
        {"a font table of 10,000 fonts",
         [] {
             // Ten thousand distinct font numbers, more than the table keeps; the text still reads
             // and the excess is reported.
             QByteArray fonts;
             for (int i = 0; i < 10000; ++i)
                 fonts += "{\\f" + QByteArray::number(i) + " F;}";
             return "{\\rtf1{\\fonttbl" + fonts + "}x}";
         },
         nullptr,
         [](const QTextDocument& doc, const QStringList& warnings) {
             EXPECT_EQ(doc.toPlainText(), "x");
             EXPECT_TRUE(warnings.join(' ').contains("Fonts after the first 4096")) << warnings.join('|').toStdString();
         }},
        {"10,000 unknown control words",
         [] {
             QByteArray words;
             // Each name gets a different base-26 suffix so no two unknown words repeat. The
             // single warning stays short, at most 45 spaces, and ends with an ellipsis instead of
             // listing them all.
             for (int i = 0; i < 10000; ++i) {
                 words += "\\zz";
                 for (int v = i; v > 0; v /= 26)
                     words += char('a' + v % 26);
                 words += ' ';
             }
             return rtfOf(words + "kraj");
         },
         nullptr,
         [](const QTextDocument& doc, const QStringList& warnings) {
             EXPECT_EQ(doc.toPlainText(), "kraj");
             ASSERT_EQ(warnings.size(), 1);
             EXPECT_LE(warnings[0].count(' '), 45);
             EXPECT_TRUE(warnings[0].endsWith(QStringLiteral("…")));
         }},
        {"a control word of a megabyte", [] { return rtfOf("\\" + repeated("a", 1 << 20) + " kraj"); }, nullptr,
         [](const QTextDocument& doc, const QStringList& warnings) {
             // A megabyte-long word is passed over like any unknown one, and the warning that
             // mentions it stays within 64 characters.
             EXPECT_EQ(doc.toPlainText(), "kraj");
             EXPECT_LE(warnings.join(' ').size(), 64);
         }},
        {"binary data with braces", [] { return rtfOf("{\\*\\pict\\bin6 }}}{{{}a\\bin999999999"); }, nullptr, text("a")},
        {"numbers past every range",
         [] { return rtfOf("\\uc99999999999 \\u99999999999 " + repeated("x", 16) + "a\\uc1\\u-99999?b\\u269?c\\'zz\\'"); },
         nullptr, text("abčc")},
        {"more closing braces than opening", [] { return "{\\rtf1 a}}}}}}b{{\\b c}"; }, nullptr, text("abc")},
    };
    // Each case starts from a document holding known text, so it can be seen that a refusal leaves
    // it untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The watchdog fails the test after 120 seconds if the reader has not returned.
        const testsupport::Watchdog watchdog(120s, std::string("reading RTF: ") + c.what);
        const QByteArray data = c.data();
        QTextDocument doc;
        doc.setPlainText("what was there");
        QStringList warnings;
        QString refusal;
        // On refusal, read returns false and fills refusal with the reason; a successful read
        // leaves it empty.
        const bool read = rtf::read(data, doc, &warnings, &refusal);
        if (c.refusal) {
            EXPECT_FALSE(read);
            EXPECT_TRUE(refusal.contains(QLatin1String(c.refusal))) << refusal.toStdString();
            EXPECT_EQ(doc.toPlainText(), "what was there");
        } else {
            ASSERT_TRUE(read) << refusal.toStdString();
            EXPECT_TRUE(refusal.isEmpty());
            c.check(doc, warnings);
        }
    }
}

// Reading is one step: the text read cannot be undone into the text it replaced.
TEST(RtfHostileFiles, AReadLeavesNothingToUndo)
{
    QTextDocument doc;
    doc.setPlainText("staro");
    ASSERT_TRUE(rtf::read(rtfOf("{\\b novo} i {\\i jo\\u353?}\\par drugi"), doc));
    // The read's text replaces the old text in one step that leaves the undo stack empty, while
    // undo stays enabled for later edits.
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
    EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("novo i još\ndrugi"));
}

// The editor's Open refuses what the reader refuses, names the reason and keeps the text.
TEST(RtfHostileFiles, OpenSaysWhyAFileIsRefusedAndKeepsTheText)
{
    // Messages go to the scripted presenter so the refusal text can be compared in full.
    testsupport::installScriptedPresenter();
    testsupport::presenter().clear();
    testsupport::TempFolder folder;
    const QString deep = folder.file("duboko.rtf");
    const QString big = folder.file("veliko.rtf");
    const QString picture = folder.file("slika.rtf");
    const QString program = folder.file("program.rtf");
    // A picture and a program renamed: bytes no text holds, in the encoding's place.
    const QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1F\xF3\xFF" "a", 33);
    const QByteArray elf("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0>\0\x01\0\0\0", 24);
    // Both files are written raw here and checked for unchanged bytes after the refused opens.
    for (const auto& [file, bytes] : {std::pair{picture, png}, std::pair{program, elf}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    {
        // nested(100000) goes far past the depth bound. The big file is made by resizing an empty
        // file to one byte over kMaxFileBytes, so it holds only zero bytes.
        QFile f(deep);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(nested(100000));
        QFile g(big);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        ASSERT_TRUE(g.resize(rtf::kMaxFileBytes + 1));
    }
    // The reason must match the end of the message exactly, after the file name and " cannot be
    // opened: ". /dev/zero stands for a path that is not a regular file.
    const struct {
        QString file;
        const char* reason;
    } cases[] = {
        {deep, "its groups nest deeper than 256 levels"},
        {big, "the file is larger than 64 MB"},
        {"/dev/zero", "it is not a file"},
        {picture, "it is not a text file"},
        {program, "it is not a text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const testsupport::Watchdog watchdog(120s, std::string("opening ") + c.reason);
        RtfEditorWindow window;
        window.editor()->setPlainText("moj tekst");
        // The text is marked unmodified, so LOAD has no save question to ask and goes straight to
        // the file.
        window.editor()->document()->setModified(false);
        EXPECT_FALSE(window.rtf().LOAD(c.file));
        EXPECT_EQ(window.editor()->toPlainText(), "moj tekst");
        EXPECT_TRUE(window.rtf().FILENAME.isEmpty()) << "a later save would go over the refused file";
        const auto said = testsupport::presenter().calls("message");
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back().text, c.file + " cannot be opened: " + c.reason);
        testsupport::presenter().clear();
    }
    // A refused open must not write to the file it rejected.
    for (const auto& [file, bytes] : {std::pair{picture, png}, std::pair{program, elf}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
}

// Each letter is written as \uN followed by what a reader that does not know \uN shows:
// the letter's byte in the code page the file names, or the letter without its marks.
TEST(RtfWriter, EveryLetterHasAFallbackThatOtherReadersShow)
{
    // The sample mixes letters the header's code page holds with ñ and 中, which the stripped read
    // below shows falling back to n and ?.
    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8("đak obično ČĆŽŠĐ čćžšđ € ñ 中"));
    const QByteArray data = rtf::write(doc);
    EXPECT_TRUE(data.contains("\\ansicpg1250")) << data.toStdString();
    EXPECT_TRUE(data.contains("\\uc1")) << data.toStdString();
    const struct {
        const char* letter;
        const char* written;
    } letters[] = {{"đ", "\\u273\\'f0"}, {"č", "\\u269\\'e8"}, {"Č", "\\u268\\'c8"}, {"Đ", "\\u272\\'d0"},
                   {"ž", "\\u382\\'9e"}, {"€", "\\u8364\\'80"},  {"ñ", "\\u241\\'6e"},  {"中", "\\u20013\\'3f"}};
    for (const auto& l : letters)
        EXPECT_TRUE(data.contains(l.written)) << l.letter << " in " << data.toStdString();

    // A reader that passes over \uN reads the fallbacks by the file's code page.
    QString stripped = QString::fromLatin1(data);
    stripped.remove(QRegularExpression("\\\\u-?[0-9]+"));
    QTextDocument fallback;
    ASSERT_TRUE(rtf::read(stripped.toLatin1(), fallback));
    EXPECT_EQ(fallback.toPlainText(), QString::fromUtf8("đak obično ČĆŽŠĐ čćžšđ € n ?"));

    // Read back as written.
    QTextDocument back;
    ASSERT_TRUE(rtf::read(data, back));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());

    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    testsupport::TempFolder folder;
    QFile f(folder.file("slova.rtf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    QProcess p;
    p.start("unrtf", {"--html", f.fileName()});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // The external reader must show đ and č, as numeric references, in the first words.
    EXPECT_TRUE(html.contains("&#273;ak obi&#269;no")) << html.toStdString();
}
