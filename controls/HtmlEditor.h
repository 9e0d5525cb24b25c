#pragma once
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>

#include "runtime/FileStamp.h"

class QAction;
class QComboBox;
class QFontComboBox;
class QTextEdit;
class QPlainTextEdit;
class QToolBar;
class QStackedWidget;

namespace controls {

inline constexpr const char* kHtmlEditorProgId = "Velmora.HtmlEditor.1";

// The program's HTML editor: a formatting bar over a rich text editor, driven as the forms
// drive an HTML editing component — properties set by name, documents opened from and saved
// to local HTML files. Signatures are edited with it, and so is the body of a new message.
class HtmlEditor : public QWidget {
    Q_OBJECT
public:
    explicit HtmlEditor(QWidget* parent = nullptr);
    // Made by its program identifier, as the forms make it; made directly should that fail.
    static HtmlEditor* createByProgId(QWidget* parent = nullptr);

    // The properties the forms set: "useEnterAsBR", "DocumentHTML", "HiddenButtons" (names
    // separated by ";"), "HiddenContextMenus", "baseUrl", "CSShttp", "showDOMToolbar",
    // "cssText" (a local "file:///" style sheet), "AlwaysConvertUnicodeCharacters". False for
    // a name it does not know.
    bool setEditorProperty(const QString& name, const QVariant& value);
    QVariant editorProperty(const QString& name) const;

    // "Open_Document(\"path\")" and "Save_Document(\"path\")"; false for anything else or
    // when the call failed.
    bool call(const QString& method);
    // Loads a local HTML file; a file that is not there empties the editor for a new one. Only
    // regular files of at most 8 MB that can be read are shown: any other leaves the editor
    // empty and read-only, `why` says why (in Croatian, for the translator; empty when the file
    // is not there), and saveDocument never writes over it.
    bool openDocument(const QString& path, QString* why = nullptr);
    // The file last opened could not be shown (openDocument's `why`).
    bool unshown() const { return m_unshown; }
    // Leaves `path` unread, for a reason the caller has (a folder another user owns): the
    // editor is empty and read-only as for a file it cannot show, and never saves over it.
    void refuseDocument(const QString& path);
    // Writes the document as a whole HTML file in UTF-8, replacing an existing one; missing
    // folders are made private. Whole or not at all: on failure the earlier file stays and
    // `error` says why in the user's words. The file opened here is written over only while it
    // is what was opened (or saved) here, and a file marked read-only never.
    bool saveDocument(const QString& path, QString* error = nullptr);
    // The same into a file of the caller's own making (a mail's text for its send or its
    // draft), which the caller may remove and write again: no other program's file, so the
    // editor's own file stays the one it opened.
    bool saveDocumentCopy(const QString& path, QString* error = nullptr);

    // Where a picked image is copied before it joins the document, so the document refers
    // only to files the program keeps (and a message sends them inline). Empty: the image is
    // used where it lies.
    void setImageFolder(const QString& folder) { m_imageFolder = folder; }
    // How the editor's own texts (the buttons' tips, the link and picture dialogs) reach the
    // user; the tips shown so far are given again through it.
    void setTranslate(std::function<QString(const QString&)> translate);
    QString imageFolder() const { return m_imageFolder; }
    // "Slika": puts the image file at the cursor; false when it is not a readable image or
    // cannot be copied. The button asks for the file through the runtime's file dialog.
    bool insertImage(const QString& path);

    QFontComboBox* fontBox() const { return m_font; }
    QComboBox* sizeBox() const { return m_size; }

    QString documentHtml() const;
    void setDocumentHtml(const QString& html);
    bool isModified() const;
    // The text changed in any way since it was opened, saved or set whole.
    bool changedSinceOpened() const { return m_changed; }

    QTextEdit* textEdit() const { return m_edit; }
    QToolBar* toolBar() const { return m_bar; }
    // The bar's buttons by name ("Bold", "Table", "Toggle", ...).
    QAction* button(const QString& name) const;
    QStringList buttonNames() const;
    bool sourceShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUnshown(bool unshown);
    QAction* add(const QString& name, const QString& tip, const QString& text);
    void toggleSource();
    void applyHidden();

    QToolBar* m_bar;
    QStackedWidget* m_stack;
    QTextEdit* m_edit;
    QPlainTextEdit* m_source;
    std::map<QString, QAction*> m_buttons;
    std::map<QString, QVariant> m_properties;
    QFontComboBox* m_font;
    QComboBox* m_size;
    QString m_imageFolder;
    std::function<QString(const QString&)> m_translate;
    bool write(const QString& path, QString* error, bool bound);
    bool m_changed = false;
    bool m_settingWhole = false;
    bool m_unshown = false;
    QString m_path; // the file opened or saved last, as it was then
    vrt::FileStamp m_readAs;
};

} // namespace controls
