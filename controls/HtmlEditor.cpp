/*
 * An HTML editor widget with two stacked pages, a rich text editor and its HTML source as plain
 * text, under a tool bar of formatting actions that act on the rich page. The editor is tied to
 * one file at a time. openDocument and refuseDocument set the path and a FileStamp. A bound save
 * hands that stamp to replaceFile and then renews it from the bytes written. A file that could not
 * be shown leaves the editor empty and read-only, and a bound save over that file is refused. A
 * container drives the editor through named properties and call(). eventFilter handles the style
 * keys and, when useEnterAsBR is 1, turns Enter into a line break.
 */
#include "controls/HtmlEditor.h"

#include <QKeySequence>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cerrno>

#include "controls/Controls.h"
#include "protocols/MailHtml.h"
#include "runtime/CallOut.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/Dialogs.h"
#include "runtime/FileReplace.h"
#include "runtime/HeldWindow.h"
#include "runtime/Paths.h"
#include "runtime/PrivateFiles.h"

// The tip a button or box was made with, before translation.
constexpr char kSourceTip[] = "htmlSourceTip";

namespace controls {

namespace {
// Bound on what is read from disk: openDocument refuses a larger file and reads at most this many
// bytes, and the cssText property skips a larger sheet.
constexpr qint64 kMaxDocument = 8 * 1024 * 1024; // told as "8 MB" when a file is refused

// Trims the text, then strips one pair of enclosing double quotes, so ` "a.css" ` gives a.css; a
// lone `"` is kept, because both ends must be quotes on at least two characters.
QString unquoted(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}
} // namespace

// Every tool bar action goes through add, so it lands in m_buttons under its lower-cased name and
// keeps its untranslated tip; the rich page is added first and is the one shown at start.
HtmlEditor::HtmlEditor(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("HtmlEditorBar"));
    m_stack = new QStackedWidget(this);
    m_edit = new QTextEdit(m_stack);
    // Any change of the text after it was opened, saved or set whole counts as a change of
    // the file's, however it was made (typed, pasted, set by a form).
    connect(m_edit->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_settingWhole)
            m_changed = true;
    });
    m_edit->setObjectName(QStringLiteral("HtmlEditorText"));
    m_edit->setAcceptRichText(true);
    // The filter sees the editor's keys before the editor does, for the style shortcuts and
    // useEnterAsBR.
    m_edit->installEventFilter(this);
    m_source = new QPlainTextEdit(m_stack);
    m_source->setObjectName(QStringLiteral("HtmlEditorSource"));
    m_stack->addWidget(m_edit);
    m_stack->addWidget(m_source);
    layout->addWidget(m_bar);
    layout->addWidget(m_stack, 1);

    // Each action fills in only the attributes it sets; mergeCurrentCharFormat applies them to the
    // selection, or to what is typed next when nothing is selected, and leaves the other
    // attributes as they were.
    auto charFormat = [this](auto apply) {
        QTextCharFormat f;
        apply(f);
        m_edit->mergeCurrentCharFormat(f);
    };
    QAction* bold = add(QStringLiteral("Bold"), QStringLiteral("Podebljano"), QStringLiteral("B"));
    bold->setCheckable(true);
    // `on` is the checked state after the click, so the same button both sets and clears the
    // weight.
    connect(bold, &QAction::triggered, this, [=, this](bool on) { charFormat([&](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); }); });
    QAction* italic = add(QStringLiteral("Italic"), QStringLiteral("Kurziv"), QStringLiteral("I"));
    italic->setCheckable(true);
    connect(italic, &QAction::triggered, this, [=, this](bool on) { charFormat([&](QTextCharFormat& f) { f.setFontItalic(on); }); });
    QAction* underline = add(QStringLiteral("Underline"), QStringLiteral("Podcrtano"), QStringLiteral("U"));
    underline->setCheckable(true);
    connect(underline, &QAction::triggered, this, [=, this](bool on) { charFormat([&](QTextCharFormat& f) { f.setFontUnderline(on); }); });
    m_font = new QFontComboBox(m_bar);
    m_font->setObjectName(QStringLiteral("Font"));
    m_font->setToolTip(QStringLiteral("Font"));
    // A combo box has no action of its own, so the action that addWidget returns stands in for it
    // in m_buttons, and HiddenButtons can hide "font" like any button.
    m_buttons[QStringLiteral("font")] = m_bar->addWidget(m_font);
    m_buttons[QStringLiteral("font")]->setObjectName(QStringLiteral("Font"));
    connect(m_font, &QFontComboBox::currentFontChanged, this, [=, this](const QFont& font) {
        charFormat([&](QTextCharFormat& f) { f.setFontFamilies({font.family()}); });
        m_edit->setFocus();
    });
    m_size = new QComboBox(m_bar);
    m_size->setObjectName(QStringLiteral("Size"));
    m_size->setToolTip(QStringLiteral("Veličina slova"));
    // Only the size box gets kSourceTip, so setTranslate retranslates its tip; the font box keeps
    // its tip as set.
    m_size->setProperty(kSourceTip, m_size->toolTip());
    m_size->setEditable(true);
    for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48})
        m_size->addItem(QString::number(points));
    // This only shows a starting size; no format is applied until a size is activated.
    m_size->setCurrentText(QStringLiteral("10"));
    m_buttons[QStringLiteral("size")] = m_bar->addWidget(m_size);
    m_buttons[QStringLiteral("size")]->setObjectName(QStringLiteral("Size"));
    connect(m_size, &QComboBox::textActivated, this, [=, this](const QString& text) {
        // An editable box takes any text: "abc" converts to 0 and "500" is out of range, and both
        // leave the format as it was; the focus returns to the text either way.
        const double points = text.toDouble();
        if (points >= 1 && points <= 400)
            charFormat([&](QTextCharFormat& f) { f.setFontPointSize(points); });
        m_edit->setFocus();
    });
    // Ctrl+B, Ctrl+I and Ctrl+U while typing in the editor.
    for (auto [action, keys] : {std::pair{bold, QKeySequence::Bold}, std::pair{italic, QKeySequence::Italic},
                                std::pair{underline, QKeySequence::Underline}}) {
        action->setShortcut(keys);
        // The keys work while the focus is anywhere inside this editor, not across its whole
        // window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action); // the editor's whole area, not only its tool bar
    }
    // The letters show what they do.
    for (auto [action, style] : {std::pair{bold, 0}, std::pair{italic, 1}, std::pair{underline, 2}}) {
        QFont f = action->font();
        f.setBold(style == 0);
        f.setItalic(style == 1);
        f.setUnderline(style == 2);
        action->setFont(f);
    }
    connect(m_edit, &QTextEdit::currentCharFormatChanged, this, [=, this](const QTextCharFormat& f) {
        // Mirrors the format at the cursor onto the buttons; setChecked does not emit triggered,
        // so the format is not applied back.
        bold->setChecked(f.fontWeight() >= QFont::Bold);
        italic->setChecked(f.fontItalic());
        underline->setChecked(f.fontUnderline());
        // Without the blockers, setting the font box would emit currentFontChanged, merge the
        // cursor's font onto the text again and move the focus.
        const QSignalBlocker quietFont(m_font), quietSize(m_size);
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty())
            m_font->setCurrentFont(QFont(families.first()));
        // A point size of 0 means the format sets none, so the box keeps what it showed.
        if (f.fontPointSize() > 0)
            m_size->setCurrentText(QString::number(f.fontPointSize()));
    });
    connect(add(QStringLiteral("Color"), QStringLiteral("Boja slova"), QStringLiteral("A")), &QAction::triggered, this, [=, this] {
        // The program's handlers run while the dialog is open and may end this editor or its
        // window, and with it the dialog: so it is held on the heap, not on the stack.
        const vrt::HeldWindow<QColorDialog> held(m_edit->textColor(), this);
        // The answer stays Rejected if the call out ends before exec answers.
        int answer = QDialog::Rejected;
        // When survives answers false, the lambda returns at once and reads nothing more of the
        // editor or the dialog.
        if (!CallOut(this, held.get()).survives([&] { answer = held->exec(); }))
            return;
        const QColor c = held->selectedColor();
        if (answer == QDialog::Accepted && c.isValid())
            charFormat([&](QTextCharFormat& f) { f.setForeground(c); });
    });
    connect(add(QStringLiteral("Link"), QStringLiteral("Poveznica"), QStringLiteral("@")), &QAction::triggered, this, [=, this] {
        const vrt::HeldWindow<QInputDialog> held(this);
        // The title is translated when a translator is set; the label "URL:" is shown as it is.
        held->setWindowTitle(m_translate ? m_translate(QStringLiteral("Poveznica")) : QStringLiteral("Poveznica"));
        held->setLabelText(QStringLiteral("URL:"));
        held->setTextEchoMode(QLineEdit::Normal);
        int answer = QDialog::Rejected;
        if (!CallOut(this, held.get()).survives([&] { answer = held->exec(); }))
            return;
        const QString url = held->textValue().trimmed();
        if (answer != QDialog::Accepted || url.isEmpty())
            return;
        QTextCursor c = m_edit->textCursor();
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorHref(url);
        f.setFontUnderline(true);
        // With no selection the URL itself is inserted as the link text; with one, the selected
        // text becomes the link.
        if (!c.hasSelection())
            c.insertText(url, f);
        else
            c.mergeCharFormat(f);
    });
    connect(add(QStringLiteral("Image"), QStringLiteral("Slika"), QStringLiteral("▣")), &QAction::triggered, this, [this] {
        const auto tr = [this](const QString& t) { return m_translate ? m_translate(t) : t; };
        vrt::FileDialogArgs pick{tr(QStringLiteral("Slika")), {}, tr(QStringLiteral("Slike")) + QStringLiteral("|*.png;*.jpg;*.jpeg;*.gif;*.bmp")};
        bool chosen = false;
        // pick.file carries the chosen path back; it is read only when the editor survived and the
        // dialog reported a choice.
        if (CallOut(this).survives([&] { chosen = vrt::fileDialog(pick); }) && chosen && !pick.file.isEmpty())
            insertImage(pick.file);
    });
    // Builds one slot per alignment; setAlignment acts on the paragraphs under the cursor or the
    // selection.
    auto align = [this](Qt::Alignment a) { return [this, a] { m_edit->setAlignment(a); }; };
    connect(add(QStringLiteral("Left"), QStringLiteral("Lijevo poravnanje"), QStringLiteral("|<")), &QAction::triggered, this, align(Qt::AlignLeft));
    connect(add(QStringLiteral("Center"), QStringLiteral("Centrirano"), QStringLiteral("|=|")), &QAction::triggered, this, align(Qt::AlignHCenter));
    connect(add(QStringLiteral("Right"), QStringLiteral("Desno poravnanje"), QStringLiteral(">|")), &QAction::triggered, this, align(Qt::AlignRight));
    auto list = [this](QTextListFormat::Style style) {
        // Each click makes a new list of that style from the blocks at the cursor; no action here
        // removes a list.
        return [this, style] { m_edit->textCursor().createList(style); };
    };
    connect(add(QStringLiteral("unorderedlist"), QStringLiteral("Grafičke oznake"), QStringLiteral("•")), &QAction::triggered, this, list(QTextListFormat::ListDisc));
    connect(add(QStringLiteral("orderedlist"), QStringLiteral("Numeriranje"), QStringLiteral("1.")), &QAction::triggered, this, list(QTextListFormat::ListDecimal));
    auto indent = [this](int step) {
        return [this, step] {
            QTextCursor c = m_edit->textCursor();
            QTextBlockFormat f = c.blockFormat();
            // Clamped at 0: unindenting a block already at 0 leaves it at 0.
            f.setIndent(std::max(0, f.indent() + step));
            c.setBlockFormat(f);
        };
    };
    connect(add(QStringLiteral("indent"), QStringLiteral("Uvlaka"), QStringLiteral("->")), &QAction::triggered, this, indent(1));
    connect(add(QStringLiteral("Unindent"), QStringLiteral("Smanji uvlaku"), QStringLiteral("<-")), &QAction::triggered, this, indent(-1));
    connect(add(QStringLiteral("Table"), QStringLiteral("Tablica"), QStringLiteral("#")), &QAction::triggered, this, [this] {
        QTextTableFormat f;
        f.setBorder(1);
        f.setCellPadding(2);
        // Always a 2 by 2 table at the cursor, with a border of 1 and a cell padding of 2.
        m_edit->textCursor().insertTable(2, 2, f);
    });
    // Undo and redo act on the rich page only, even while the source page is shown.
    connect(add(QStringLiteral("Undo"), QStringLiteral("Poništi"), QStringLiteral("↶")), &QAction::triggered, m_edit, &QTextEdit::undo);
    connect(add(QStringLiteral("Redo"), QStringLiteral("Ponovi"), QStringLiteral("↷")), &QAction::triggered, m_edit, &QTextEdit::redo);
    connect(add(QStringLiteral("Toggle"), QStringLiteral("HTML izvor"), QStringLiteral("</>")), &QAction::triggered, this, &HtmlEditor::toggleSource);

    // The only names setEditorProperty accepts, with their starting values. A name is matched
    // without regard to case and is stored under the spelling used here.
    m_properties = {{QStringLiteral("useEnterAsBR"), 0}, {QStringLiteral("DocumentHTML"), QString()},
                    {QStringLiteral("HiddenButtons"), QString()}, {QStringLiteral("HiddenContextMenus"), QString()},
                    {QStringLiteral("baseUrl"), QString()}, {QStringLiteral("CSShttp"), 0},
                    {QStringLiteral("showDOMToolbar"), 0}, {QStringLiteral("cssText"), QString()},
                    {QStringLiteral("AlwaysConvertUnicodeCharacters"), 0}};
}

HtmlEditor* HtmlEditor::createByProgId(QWidget* parent)
{
    // The controls are registered first so the registry knows the prog id. When it makes nothing,
    // or something that is not an HtmlEditor, a plain HtmlEditor is made instead.
    registerBuiltInControls();
    auto* made = qobject_cast<HtmlEditor*>(vrt::ComponentRegistry::instance().create(QString::fromLatin1(kHtmlEditorProgId), parent));
    return made ? made : new HtmlEditor(parent);
}

QAction* HtmlEditor::add(const QString& name, const QString& tip, const QString& text)
{
    // `text` is the button's face. `tip` is stored untranslated under kSourceTip so that
    // setTranslate can redo every tip later. Because the key is lower-cased, button("BOLD") finds
    // "Bold".
    QAction* a = m_bar->addAction(text);
    a->setObjectName(name);
    a->setToolTip(m_translate ? m_translate(tip) : tip);
    a->setProperty(kSourceTip, tip);
    m_buttons[name.toLower()] = a;
    return a;
}

void HtmlEditor::setTranslate(std::function<QString(const QString&)> translate)
{
    m_translate = std::move(translate);
    // The stored tip is passed through the current translator, or shown as stored when there is
    // none.
    const auto shown = [this](QObject* o) {
        const QString tip = o->property(kSourceTip).toString();
        return m_translate ? m_translate(tip) : tip;
    };
    for (QAction* a : m_bar->actions())
        if (a->property(kSourceTip).isValid())
            a->setToolTip(shown(a));
    m_size->setToolTip(shown(m_size));
}

QAction* HtmlEditor::button(const QString& name) const
{
    // The lookup ignores case because add lower-cased every key; an unknown name gives nullptr.
    const auto it = m_buttons.find(name.toLower());
    return it == m_buttons.end() ? nullptr : it->second;
}

QStringList HtmlEditor::buttonNames() const
{
    QStringList out;
    for (QAction* a : m_bar->actions())
        out << a->objectName();
    return out;
}

bool HtmlEditor::sourceShown() const { return m_stack->currentWidget() == m_source; }

void HtmlEditor::toggleSource()
{
    // Each switch rebuilds the page about to be shown from the other one. This setHtml runs with
    // m_settingWhole false, so leaving the source page sets m_changed.
    if (sourceShown()) {
        m_edit->setHtml(m_source->toPlainText());
        m_stack->setCurrentWidget(m_edit);
    } else {
        m_source->setPlainText(m_edit->toHtml());
        m_stack->setCurrentWidget(m_source);
    }
}

void HtmlEditor::applyHidden()
{
    // A semicolon list: "Bold; size;;Image" hides bold, the size box and image. Empty pieces are
    // skipped, names are trimmed and matched without case, and every button not listed is made
    // visible again.
    const QStringList hidden = m_properties[QStringLiteral("HiddenButtons")].toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const auto& [name, action] : m_buttons) {
        bool hide = false;
        for (const QString& h : hidden)
            hide = hide || h.trimmed().compare(name, Qt::CaseInsensitive) == 0;
        action->setVisible(!hide);
    }
}

bool HtmlEditor::setEditorProperty(const QString& name, const QVariant& value)
{
    QString key;
    // Finds the stored spelling, so "documenthtml" maps to "DocumentHTML"; an unknown name changes
    // nothing and answers false.
    for (const auto& [k, v] : m_properties)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            key = k;
    if (key.isEmpty())
        return false;
    // The value is stored before the effects below. For keys with no effect here, such as
    // useEnterAsBR, storing is all that happens, and eventFilter reads that key on every key
    // press.
    m_properties[key] = value;
    if (key == QLatin1String("DocumentHTML")) {
        setDocumentHtml(value.toString());
    } else if (key == QLatin1String("HiddenButtons")) {
        applyHidden();
    } else if (key == QLatin1String("baseUrl")) {
        // Only a file: URL becomes the base for relative paths, with enclosing quotes stripped
        // first; any other URL keeps the earlier base.
        const QUrl url(unquoted(value.toString()));
        if (url.isLocalFile())
            m_edit->document()->setBaseUrl(url);
    } else if (key == QLatin1String("cssText")) {
        // Only a local style sheet is read; anything else leaves the default look.
        const QUrl url(unquoted(value.toString()));
        const QString sheet = url.isLocalFile() ? url.toLocalFile() : QString();
        QFile f(sheet);
        // A sheet that is not a regular file, is larger than kMaxDocument or cannot be opened
        // leaves the current default style sheet in place.
        if (vrt::isRegularFile(sheet) && f.size() <= kMaxDocument && f.open(QIODevice::ReadOnly))
            m_edit->document()->setDefaultStyleSheet(QString::fromUtf8(f.readAll()));
    }
    // true means the name was known, not that a URL or file given in it was used.
    return true;
}

QVariant HtmlEditor::editorProperty(const QString& name) const
{
    // DocumentHTML is read live from the page shown; the stored value only holds what was last
    // set.
    if (name.compare(QLatin1String("DocumentHTML"), Qt::CaseInsensitive) == 0)
        return documentHtml();
    for (const auto& [k, v] : m_properties)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool HtmlEditor::call(const QString& method)
{
    // Takes text like `Save_Document("mail.htm")`: the name before the first '(' and, unquoted,
    // the argument between it and the last ')'. Without a '(' or a final ')', or with any other
    // name, it answers false.
    const qsizetype open = method.indexOf(QLatin1Char('('));
    if (open < 0 || !method.trimmed().endsWith(QLatin1Char(')')))
        return false;
    const QString name = method.left(open).trimmed();
    const QString arg = unquoted(method.mid(open + 1, method.lastIndexOf(QLatin1Char(')')) - open - 1));
    if (name.compare(QLatin1String("Open_Document"), Qt::CaseInsensitive) == 0)
        return openDocument(arg);
    if (name.compare(QLatin1String("Save_Document"), Qt::CaseInsensitive) == 0)
        return saveDocument(arg);
    return false;
}

bool HtmlEditor::openDocument(const QString& path, QString* why)
{
    const QFileInfo info(path);
    // Taken before the read; a file missing now and made by another program later is not
    // written over either.
    vrt::FileStamp readAs = vrt::FileStamp::of(info.absoluteFilePath());
    // The path and stamp are taken even when the file is refused below, so a later bound save to
    // this path is checked against them.
    m_path = info.absoluteFilePath();
    m_readAs = readAs;
    QFile f(path);
    const auto cannotShow = [&]() -> QString {
        // A missing file that is not a dangling link is no error: the reason stays empty and the
        // editor stays open, so its empty document can be saved there as a new file, though
        // openDocument answers false.
        if (!info.exists() && !info.isSymLink())
            return {};
        if (info.isDir())
            return QStringLiteral("Pod tim imenom je mapa.");
        if (!vrt::isRegularFile(path))
            return QStringLiteral("Nije obična datoteka (cijev, utičnica ili uređaj).");
        if (info.size() > kMaxDocument)
            return QStringLiteral("Datoteka je veća od 8 MB."); // the translator's text names the bound whole
        // The checks run in order and the first one that applies gives the reason. Only this last
        // check opens the file, and the isOpen test below relies on that.
        if (!vrt::openRegularFile(f))
            return QStringLiteral("Datoteka se ne može pročitati.");
        return {};
    };
    const QString reason = cannotShow();
    // A file that cannot be shown leaves the editor empty and closed to typing: nothing
    // typed could be saved over what was never seen.
    setUnshown(!reason.isEmpty());
    if (why)
        *why = reason;
    if (!f.isOpen()) {
        setDocumentHtml({});
        return false;
    }
    // Reads at most kMaxDocument bytes, even if the file grew after the size check; the stamp
    // takes these bytes as the ones read.
    const QByteArray bytes = f.read(kMaxDocument);
    m_readAs.setContents(bytes);
    // Bytes that decodeHtmlFile does not take as text close the editor exactly as a refused file
    // does.
    const std::optional<QString> html = decodeHtmlFile(bytes);
    if (!html) {
        setUnshown(true);
        if (why)
            *why = QStringLiteral("Datoteka nije tekst.");
        setDocumentHtml({});
        return false;
    }
    // The trailing slash makes relative image paths resolve inside the file's folder, not its
    // parent. The base is set before setDocumentHtml, so it is already in place when the HTML is
    // parsed.
    m_edit->document()->setBaseUrl(QUrl::fromLocalFile(info.absolutePath() + QLatin1Char('/')));
    setDocumentHtml(*html);
    return true;
}

void HtmlEditor::setUnshown(bool unshown)
{
    // Both pages and the whole tool bar are blocked, so neither typing nor an action can put
    // content in; while this is set, write refuses a bound save over m_path.
    m_unshown = unshown;
    m_edit->setReadOnly(unshown);
    m_source->setReadOnly(unshown);
    m_bar->setEnabled(!unshown);
}

// For a file the caller will not show: the editor binds to its path and stamp as openDocument
// does, but reads nothing and stays empty and closed.
void HtmlEditor::refuseDocument(const QString& path)
{
    m_path = QFileInfo(path).absoluteFilePath();
    m_readAs = vrt::FileStamp::of(m_path);
    setUnshown(true);
    setDocumentHtml({});
}

// After a bound save the editor's file is `path`; saveDocumentCopy leaves m_path and the stamp
// alone.
bool HtmlEditor::saveDocument(const QString& path, QString* error) { return write(path, error, true); }

bool HtmlEditor::saveDocumentCopy(const QString& path, QString* error) { return write(path, error, false); }

bool HtmlEditor::write(const QString& path, QString* error, bool bound)
{
    const QFileInfo info(path);
    // A mail being written, a signature: the user's alone from the first byte.
    vrt::ReplaceRules rules;
    // Missing folders on the way to the path are made.
    rules.makeFolders = true;
    // Only a bound save over the refused file is turned down; a copy to any path, even m_path, is
    // not checked here.
    if (bound && info.absoluteFilePath() == m_path && m_unshown) {
        if (error)
            *error = QStringLiteral("Datoteka nije prikazana pa se ne sprema preko nje.");
        return false;
    }
    // Only a bound save over the file last read or written passes the stamp on; a save to another
    // path, or a copy, goes without it.
    if (bound && info.absoluteFilePath() == m_path && m_readAs.isSet())
        rules.readAs = m_readAs;
    const QByteArray bytes = documentHtml().toUtf8();
    // 0600 gives the new file to its owner alone for reading and writing, and makePrivate is then
    // applied to the path written.
    if (!vrt::replaceFile(path, bytes, std::move(rules), error, 0600))
        return false;
    vrt::makePrivate(path);
    if (bound) {
        m_path = info.absoluteFilePath();
        // The stamp is renewed from the bytes just written, so the next bound save is compared
        // with this save, not with the first read.
        m_readAs = vrt::FileStamp::of(m_path, &bytes);
    }
    // A copy clears the changed marks too.
    m_changed = false;
    m_edit->document()->setModified(false);
    return true;
}

bool HtmlEditor::insertImage(const QString& path)
{
    const QFileInfo info(path);
    // Only a regular file that QImageReader can read is taken; anything else answers false and
    // inserts nothing.
    if (!vrt::isRegularFile(path))
        return false;
    QImageReader reader(path);
    if (!reader.canRead())
        return false;
    QString file = info.absoluteFilePath();
    // With an image folder set, a picture from outside it is first copied in, so the document
    // points only into that folder; a file already inside is used where it lies.
    if (!m_imageFolder.isEmpty() && !vrt::isInsideFolder(m_imageFolder, file)) {
        if (!vrt::makePrivateFolder(m_imageFolder))
            return false;
        // A name of its own: an image inserted earlier under the same name stays as it was.
        const QString name = vrt::safeFileName(info.fileName(), QStringLiteral("slika.png"));
        const QString stem = QFileInfo(name).completeBaseName(), suffix = QFileInfo(name).suffix();
        file = QDir(m_imageFolder).filePath(name);
        // Counts up from 2 until a name is free: with photo.png taken, photo_2.png, then
        // photo_3.png.
        for (int n = 2; QFileInfo::exists(file); ++n)
            file = QDir(m_imageFolder).filePath(QStringLiteral("%1_%2.%3").arg(stem).arg(n).arg(suffix));
        if (!QFile::copy(info.absoluteFilePath(), file)) // the copy takes the source's mode
            return false;
        vrt::makePrivate(file);
    }
    QTextImageFormat image;
    // The image is named by its file: URL, which the document resolves when it shows it.
    image.setName(QUrl::fromLocalFile(file).toString());
    const QSize size = reader.size();
    // A large picture is shown no wider than the page; the file goes out whole.
    if (size.width() > 600) {
        image.setWidth(600);
        image.setHeight(600.0 * size.height() / size.width());
    }
    m_edit->textCursor().insertImage(image);
    return true;
}

QString HtmlEditor::documentHtml() const
{
    // Whichever page is current holds the text, so source edits not yet switched back are what
    // gets saved.
    return sourceShown() ? m_source->toPlainText() : m_edit->toHtml();
}

void HtmlEditor::setDocumentHtml(const QString& html)
{
    // The flag keeps the contentsChanged signals raised during setHtml from counting as changes,
    // and both marks are then cleared so a fresh document counts as unchanged.
    m_settingWhole = true;
    m_edit->setHtml(html);
    m_settingWhole = false;
    m_changed = false;
    m_edit->document()->setModified(false);
    // The source page is rewritten from the parsed document, so it shows the editor's own HTML,
    // not `html` as it was passed.
    if (sourceShown())
        m_source->setPlainText(m_edit->toHtml());
}

// This is the document's own flag, cleared at every load and save; m_changed is kept apart from
// it.
bool HtmlEditor::isModified() const { return m_edit->document()->isModified(); }

bool HtmlEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+B, Ctrl+I and Ctrl+U in the text, whether or not the window is the active one.
    if (watched == m_edit && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The names line up with keys by index; button("bold") finds the action that add stored as
        // "Bold".
        const char* names[] = {"bold", "italic", "underline"};
        const QKeySequence::StandardKey keys[] = {QKeySequence::Bold, QKeySequence::Italic, QKeySequence::Underline};
        for (int i = 0; i < 3; ++i)
            if (key->matches(keys[i]))
                if (QAction* a = button(QLatin1String(names[i])); a && a->isEnabled()) {
                    // Accepting ShortcutOverride makes the key reach the editor as a KeyPress
                    // rather than firing a window shortcut; that KeyPress then triggers the action
                    // once.
                    if (event->type() == QEvent::ShortcutOverride)
                        event->accept();
                    else
                        a->trigger();
                    return true;
                }
    }
    // Only the value 1 turns this on; any other value leaves Enter starting a new paragraph.
    if (watched == m_edit && event->type() == QEvent::KeyPress && m_properties[QStringLiteral("useEnterAsBR")].toInt() == 1) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Enter passes through untouched, and QTextEdit itself inserts a line separator for
        // it.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            // A line break, not a new paragraph: a signature keeps its lines close.
            m_edit->textCursor().insertText(QString(QChar::LineSeparator));
            // Returning true keeps the editor from adding a paragraph as well.
            return true;
        }
    }
    // Every other event, and every other watched object, is handled as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace controls
