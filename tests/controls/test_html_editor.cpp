/*
 * Exercises the HtmlEditor control through its public surface. It checks creation through the
 * component registry, setting form properties by name, and saving and opening documents through
 * scripted call strings and direct methods. It also checks that a file the editor could not show
 * is refused on save, and that pictures are copied into an image folder. Each test builds its own
 * editor and keeps its files in TempFolder instances. Text is reached through textEdit() and
 * toolbar buttons through button(name).
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QImage>
#include <QUrl>
#include <QFile>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include "controls/Controls.h"
#include "controls/HtmlEditor.h"
#include "runtime/ComponentRegistry.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>

using controls::HtmlEditor;

TEST(HtmlEditor, IsMadeByItsProgramIdentifierAndTakesTheFormsProperties)
{
    // The built-in controls are registered before the registry is asked for the program
    // identifier; the ASSERT below catches a null or wrongly typed result.
    controls::registerBuiltInControls();
    // The unique_ptr owns the made object, so it is deleted when the test ends.
    std::unique_ptr<QObject> made(vrt::ComponentRegistry::instance().create(QString::fromLatin1(controls::kHtmlEditorProgId)));
    auto* editor = qobject_cast<HtmlEditor*>(made.get());
    ASSERT_NE(editor, nullptr);

    struct Case {
        QString name;
        QVariant value;
        bool known;
    };
    // Each case pairs a property name with the result setEditorProperty must give: true for every
    // name the editor knows, whatever its letter case, and false only for the last, unknown name.
    // HiddenButtons is a semicolon-separated list that also holds "Spell Check" and a lowercase
    // "undo".
    for (const Case& c : {Case{"useEnterAsBR", 1, true}, Case{"HiddenButtons", "Toggle;Table;Spell Check;undo;Redo", true},
                          Case{"baseUrl", "\"about:blank\"", true}, Case{"CSShttp", 1, true}, Case{"showDOMToolbar", 0, true},
                          Case{"cssText", "file:///nema/sty.css", true}, Case{"AlwaysConvertUnicodeCharacters", 0, true},
                          Case{"Nepostojeće", 1, false}})
        EXPECT_EQ(editor->setEditorProperty(c.name, c.value), c.known) << c.name.toStdString();
    // Hidden by name, letter case aside; names of buttons it does not have change nothing.
    for (const char* hidden : {"Toggle", "Table", "Undo", "Redo"})
        EXPECT_FALSE(editor->button(hidden)->isVisible()) << hidden;
    // Buttons left out of HiddenButtons keep their visibility.
    for (const char* shown : {"Bold", "Italic", "Underline", "Color", "Link"})
        EXPECT_TRUE(editor->button(shown)->isVisible()) << shown;
    // The scripted Print() call is expected to report false.
    EXPECT_FALSE(editor->call("Print()"));
}

TEST(HtmlEditor, SavesAndOpensWholeDocumentsAndEnterMakesALineBreak)
{
    testsupport::TempFolder folder;
    HtmlEditor editor;
    // With useEnterAsBR set, Return must add a line break inside the current block rather than
    // start a new block, so blockCount stays at 1 and the saved HTML holds "<br />".
    editor.setEditorProperty("useEnterAsBR", 1);
    editor.textEdit()->setPlainText("Lijep pozdrav");
    editor.textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor.textEdit(), Qt::Key_Return);
    QTest::keyClicks(editor.textEdit(), "Ana");
    EXPECT_EQ(editor.textEdit()->document()->blockCount(), 1) << "a line break, not a paragraph";

    const QString path = folder.file("Documents/Signature/7_NewEmail.html");
    // None of the nested folders exist yet, so the save has to create them.
    ASSERT_TRUE(editor.call("Save_Document(\"" + path + "\")")) << "the folder is made";
    const QString saved = QString::fromUtf8(folder.read("Documents/Signature/7_NewEmail.html"));
    EXPECT_TRUE(saved.startsWith("<!DOCTYPE HTML")) << saved.left(40).toStdString();
    EXPECT_TRUE(saved.contains("Lijep pozdrav<br />Ana")) << saved.toStdString();

    HtmlEditor other;
    ASSERT_TRUE(other.call("Open_Document(\"" + path + "\")"));
    // The line break reads back as "\n" in the plain text of a second editor.
    EXPECT_EQ(other.textEdit()->toPlainText(), "Lijep pozdrav\nAna");
    EXPECT_FALSE(other.isModified());
    // A file that is not there empties the editor for a new one.
    QString why = "stale";
    // why starts as "stale" so the empty result proves openDocument cleared it; a missing file
    // leaves the editor empty but still editable, unlike the unreadable files of the next test.
    EXPECT_FALSE(other.openDocument(folder.file("nema.html"), &why));
    EXPECT_TRUE(other.textEdit()->toPlainText().isEmpty());
    EXPECT_EQ(why, QString());
    EXPECT_FALSE(other.textEdit()->isReadOnly());
    other.setDocumentHtml("<p>ostaje</p>");

    // Saving replaces the file; the source view edits the same document.
    other.button("Toggle")->trigger();
    // After Toggle the source view is shown, yet documentHtml still returns the content and
    // saveDocument still writes it.
    ASSERT_TRUE(other.sourceShown());
    EXPECT_TRUE(other.documentHtml().contains("ostaje"));
    ASSERT_TRUE(other.saveDocument(path));
    EXPECT_TRUE(QString::fromUtf8(folder.read("Documents/Signature/7_NewEmail.html")).contains("ostaje"));
}

// A file the editor cannot show (a folder, a FIFO, one over 8 MB) leaves it empty and closed to
// typing, says why, and is never saved over: the earlier document's text is not carried into it.
TEST(HtmlEditor, AFileItCannotShowIsNeverSavedOver)
{
    testsupport::TempFolder folder;
    folder.write("shown.html", "<p>prikazan</p>");
    ASSERT_TRUE(QDir(folder.path()).mkdir("mapa.html"));
    // A named pipe stands for a path that exists but is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("cijev.html")).constData(), 0600), 0);
    {
        QFile big(folder.file("velik.html"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // 8 * 1024 * 1024 + 1 = 8388609 bytes, one byte over the 8 MB limit in the expected
        // message.
        ASSERT_TRUE(big.resize(8 * 1024 * 1024 + 1));
    }
    // The length 16 is given because the literal holds NUL bytes, which would otherwise end the
    // QByteArray early.
    folder.write("slika.html", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    const struct {
        const char* file;
        const char* why;
    } cases[] = {{"mapa.html", "Pod tim imenom je mapa."},
                 {"cijev.html", "Nije obična datoteka (cijev, utičnica ili uređaj)."},
                 {"velik.html", "Datoteka je veća od 8 MB."},
                 {"slika.html", "Datoteka nije tekst."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        HtmlEditor editor;
        // A readable document is opened first so that the failed open must visibly throw its text
        // away.
        ASSERT_TRUE(editor.openDocument(folder.file("shown.html")));
        // Size, folder-ness and modification time are taken before the save attempt and compared
        // after it to prove the file was left untouched.
        const QFileInfo before(folder.file(c.file));
        QString why;
        EXPECT_FALSE(editor.openDocument(folder.file(c.file), &why));
        EXPECT_EQ(why, QString::fromUtf8(c.why));
        EXPECT_TRUE(editor.unshown());
        EXPECT_TRUE(editor.textEdit()->toPlainText().isEmpty()) << "not the earlier document's text";
        EXPECT_TRUE(editor.textEdit()->isReadOnly());
        EXPECT_FALSE(editor.toolBar()->isEnabled());
        // Typing into the read-only editor adds nothing and does not mark it changed.
        QTest::keyClicks(editor.textEdit(), "upisano");
        EXPECT_TRUE(editor.textEdit()->toPlainText().isEmpty());
        EXPECT_FALSE(editor.changedSinceOpened());
        // Even a document set from outside is not written over the file.
        editor.setDocumentHtml("<p>drugo</p>");
        QString error;
        EXPECT_FALSE(editor.saveDocument(folder.file(c.file), &error));
        EXPECT_EQ(error, QStringLiteral("Datoteka nije prikazana pa se ne sprema preko nje."));
        const QFileInfo after(folder.file(c.file));
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        // Another file opened after it is shown and editable again.
        ASSERT_TRUE(editor.openDocument(folder.file("shown.html")));
        EXPECT_FALSE(editor.textEdit()->isReadOnly());
        EXPECT_TRUE(editor.toolBar()->isEnabled());
    }
}

TEST(HtmlEditor, PicturesAreKeptInTheImageFolderAndFontAndSizeApplyToTheSelection)
{
    testsupport::TempFolder data, user;
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = user.file("slika.png");
    ASSERT_TRUE(picture.save(png));
    QFile text(user.file("tekst.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("nije slika");
    text.close();

    HtmlEditor editor;
    // Copies of inserted pictures go under the data folder, away from the user's originals.
    editor.setImageFolder(data.file("Documents/Images"));
    testsupport::presenter().clear();
    testsupport::presenter().queueFile(png);
    // The Image button runs with png queued on the test presenter; the two files checked below
    // show it inserted a copy before insertImage adds a second.
    editor.button("Image")->trigger();
    EXPECT_TRUE(editor.insertImage(png));
    // A file named .png whose content is text is refused.
    EXPECT_FALSE(editor.insertImage(text.fileName())) << "not a picture";
    EXPECT_FALSE(editor.insertImage(user.file("nema.png")));
    // The same name twice: two files, the first left as it was.
    EXPECT_EQ(data.read("Documents/Images/slika.png"), user.read("slika.png"));
    // The second copy of the same name gets a "_2" suffix, and the first copy is left unchanged.
    EXPECT_EQ(data.read("Documents/Images/slika_2.png"), user.read("slika.png"));
    const QString html = editor.documentHtml();
    EXPECT_TRUE(html.contains(QUrl::fromLocalFile(data.file("Documents/Images/slika.png")).toString())) << html.toStdString();
    EXPECT_TRUE(html.contains(QUrl::fromLocalFile(data.file("Documents/Images/slika_2.png")).toString()));
    // The HTML links only to the copies, never to the user's folder.
    EXPECT_FALSE(html.contains(user.path()));

    editor.setDocumentHtml("<p>Naslov</p>");
    editor.textEdit()->selectAll();
    editor.fontBox()->setCurrentFont(QFont("DejaVu Serif"));
    editor.sizeBox()->setCurrentText("18");
    // setCurrentText alone does not emit textActivated, so the test emits it as a user's choice
    // would.
    emit editor.sizeBox()->textActivated("18");
    EXPECT_TRUE(editor.documentHtml().contains("font-size:18pt")) << editor.documentHtml().toStdString();
    EXPECT_TRUE(editor.documentHtml().contains("DejaVu Serif")) << editor.documentHtml().toStdString();
    // button() must return a non-null pointer for these three names.
    for (const char* name : {"Font", "Size", "Image"})
        EXPECT_TRUE(editor.button(name)) << name;
}
