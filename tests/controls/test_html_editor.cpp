#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QPointer>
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
#include "runtime/Dialogs.h"
#include "runtime/FileDialog.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WhenOpen.h"

#include <sys/stat.h>

using controls::HtmlEditor;

TEST(HtmlEditor, IsMadeByItsProgramIdentifierAndTakesTheFormsProperties)
{
    controls::registerBuiltInControls();
    std::unique_ptr<QObject> made(vrt::ComponentRegistry::instance().create(QString::fromLatin1(controls::kHtmlEditorProgId)));
    auto* editor = qobject_cast<HtmlEditor*>(made.get());
    ASSERT_NE(editor, nullptr);

    struct Case {
        QString name;
        QVariant value;
        bool known;
    };
    for (const Case& c : {Case{"useEnterAsBR", 1, true}, Case{"HiddenButtons", "Toggle;Table;Spell Check;undo;Redo", true},
                          Case{"baseUrl", "\"about:blank\"", true}, Case{"CSShttp", 1, true}, Case{"showDOMToolbar", 0, true},
                          Case{"cssText", "file:///nema/sty.css", true}, Case{"AlwaysConvertUnicodeCharacters", 0, true},
                          Case{"Nepostojeće", 1, false}})
        EXPECT_EQ(editor->setEditorProperty(c.name, c.value), c.known) << c.name.toStdString();
    // Hidden by name, letter case aside; names of buttons it does not have change nothing.
    for (const char* hidden : {"Toggle", "Table", "Undo", "Redo"})
        EXPECT_FALSE(editor->button(hidden)->isVisible()) << hidden;
    for (const char* shown : {"Bold", "Italic", "Underline", "Color", "Link"})
        EXPECT_TRUE(editor->button(shown)->isVisible()) << shown;
    EXPECT_FALSE(editor->call("Print()"));
}

TEST(HtmlEditor, SavesAndOpensWholeDocumentsAndEnterMakesALineBreak)
{
    testsupport::TempFolder folder;
    HtmlEditor editor;
    editor.setEditorProperty("useEnterAsBR", 1);
    editor.textEdit()->setPlainText("Lijep pozdrav");
    editor.textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor.textEdit(), Qt::Key_Return);
    QTest::keyClicks(editor.textEdit(), "Ana");
    EXPECT_EQ(editor.textEdit()->document()->blockCount(), 1) << "a line break, not a paragraph";

    const QString path = folder.file("Documents/Signature/7_NewEmail.html");
    ASSERT_TRUE(editor.call("Save_Document(\"" + path + "\")")) << "the folder is made";
    const QString saved = QString::fromUtf8(folder.read("Documents/Signature/7_NewEmail.html"));
    EXPECT_TRUE(saved.startsWith("<!DOCTYPE HTML")) << saved.left(40).toStdString();
    EXPECT_TRUE(saved.contains("Lijep pozdrav<br />Ana")) << saved.toStdString();

    HtmlEditor other;
    ASSERT_TRUE(other.call("Open_Document(\"" + path + "\")"));
    EXPECT_EQ(other.textEdit()->toPlainText(), "Lijep pozdrav\nAna");
    EXPECT_FALSE(other.isModified());
    // A file that is not there empties the editor for a new one.
    QString why = "stale";
    EXPECT_FALSE(other.openDocument(folder.file("nema.html"), &why));
    EXPECT_TRUE(other.textEdit()->toPlainText().isEmpty());
    EXPECT_EQ(why, QString());
    EXPECT_FALSE(other.textEdit()->isReadOnly());
    other.setDocumentHtml("<p>ostaje</p>");

    // Saving replaces the file; the source view edits the same document.
    other.button("Toggle")->trigger();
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
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("cijev.html")).constData(), 0600), 0);
    {
        QFile big(folder.file("velik.html"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(8 * 1024 * 1024 + 1));
    }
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
        ASSERT_TRUE(editor.openDocument(folder.file("shown.html")));
        const QFileInfo before(folder.file(c.file));
        QString why;
        EXPECT_FALSE(editor.openDocument(folder.file(c.file), &why));
        EXPECT_EQ(why, QString::fromUtf8(c.why));
        EXPECT_TRUE(editor.unshown());
        EXPECT_TRUE(editor.textEdit()->toPlainText().isEmpty()) << "not the earlier document's text";
        EXPECT_TRUE(editor.textEdit()->isReadOnly());
        EXPECT_FALSE(editor.toolBar()->isEnabled());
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

namespace {

// A small red picture saved at `file`.
bool savePicture(const QString& file)
{
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    return picture.save(file);
}

} // namespace

TEST(HtmlEditor, PicturesAreKeptInTheImageFolderAndFontAndSizeApplyToTheSelection)
{
    testsupport::TempFolder data, user;
    const QString png = user.file("slika.png");
    ASSERT_TRUE(savePicture(png));
    QFile text(user.file("tekst.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("nije slika");
    text.close();

    HtmlEditor editor;
    editor.setImageFolder(data.file("Documents/Images"));
    testsupport::presenter().clear();
    testsupport::presenter().queueFile(png);
    editor.button("Image")->trigger();
    EXPECT_TRUE(editor.insertImage(png));
    EXPECT_FALSE(editor.insertImage(text.fileName())) << "not a picture";
    EXPECT_FALSE(editor.insertImage(user.file("nema.png")));
    // The same name twice: two files, the first left as it was.
    EXPECT_EQ(data.read("Documents/Images/slika.png"), user.read("slika.png"));
    EXPECT_EQ(data.read("Documents/Images/slika_2.png"), user.read("slika.png"));
    const QString html = editor.documentHtml();
    EXPECT_TRUE(html.contains(QUrl::fromLocalFile(data.file("Documents/Images/slika.png")).toString())) << html.toStdString();
    EXPECT_TRUE(html.contains(QUrl::fromLocalFile(data.file("Documents/Images/slika_2.png")).toString()));
    EXPECT_FALSE(html.contains(user.path()));

    editor.setDocumentHtml("<p>Naslov</p>");
    editor.textEdit()->selectAll();
    editor.fontBox()->setCurrentFont(QFont("DejaVu Serif"));
    editor.sizeBox()->setCurrentText("18");
    emit editor.sizeBox()->textActivated("18");
    EXPECT_TRUE(editor.documentHtml().contains("font-size:18pt")) << editor.documentHtml().toStdString();
    EXPECT_TRUE(editor.documentHtml().contains("DejaVu Serif")) << editor.documentHtml().toStdString();
    for (const char* name : {"Font", "Size", "Image"})
        EXPECT_TRUE(editor.button(name)) << name;
}

namespace {

// The runtime's own file window, really shown: it runs a loop of its own, in which the program's
// timers run.
class ShownFileWindow : public testsupport::ScriptedPresenter {
public:
    bool fileDialog(vrt::FileDialogArgs& args) override
    {
        ScriptedPresenter::fileDialog(args);
        return vrt::runFileDialog(args);
    }
};

} // namespace

// The colour, link and picture buttons open a window; while it is open the program's timer
// deletes the editor or its window, and the window is then answered as the user would (a
// colour, an address, a picture): nothing of what went is touched, no picture is copied into
// the image folder.
TEST(HtmlEditor, ItsWindowsMayOutliveTheEditorOrItsWindow)
{
    testsupport::TempFolder data, user;
    const QString png = user.file("slika.png");
    ASSERT_TRUE(savePicture(png));
    auto shown = std::make_shared<ShownFileWindow>();
    vrt::setPresenter(shown);
    const testsupport::OnScopeExit presenterBack([] { testsupport::installScriptedPresenter(); });
    for (const char* pressed : {"Color", "Link", "Image"})
        for (const bool windowGoes : {false, true}) {
            SCOPED_TRACE(testing::Message() << pressed << (windowGoes ? " deleting the window" : " deleting the editor"));
            QPointer<QWidget> window = new QWidget;
            QPointer<HtmlEditor> editor = new HtmlEditor(window);
            editor->setImageFolder(data.file("Documents/Images"));
            editor->textEdit()->setPlainText(QStringLiteral("Čestitka"));
            editor->textEdit()->selectAll();
            window->resize(600, 300);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            QString opened;
            const QPointer<QTimer> watch = testsupport::whenOpen([] { return QApplication::activeModalWidget(); }, [&](QWidget* modal) {
                opened = QString::fromLatin1(modal->metaObject()->className());
                const QPointer<QWidget> still(modal);
                delete (windowGoes ? static_cast<QWidget*>(window.data()) : editor.data());
                if (auto* colours = qobject_cast<QColorDialog*>(still.data())) {
                    colours->setCurrentColor(Qt::blue);
                    colours->accept();
                } else if (auto* input = qobject_cast<QInputDialog*>(still.data())) {
                    input->setTextValue(QStringLiteral("https://primjer.hr/čestitka"));
                    input->accept();
                } else if (auto* files = qobject_cast<QFileDialog*>(still.data())) {
                    files->selectFile(png);
                    static_cast<QDialog*>(files)->accept(); // as its Open button does
                }
            });
            QAction* action = editor->button(QString::fromLatin1(pressed));
            ASSERT_NE(action, nullptr);
            action->trigger();
            WAIT_TRUE(!opened.isEmpty());
            delete watch.data();
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_FALSE(editor);
            EXPECT_EQ(bool(window), !windowGoes);
            EXPECT_FALSE(QFileInfo::exists(data.file("Documents/Images/slika.png"))) << "nothing copied for what went";
            if (window) {
                EXPECT_TRUE(window->isVisible());
                delete window.data();
            }
        }
}
