#pragma once
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <QWidget>
#include <QPoint>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

#include "chrome/MenuManager.h"
#include "chrome/Menus.h"
#include "mailtransfer/SendMail.h"

class QLineEdit;
class QTreeWidget;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QMenu;
class QProgressBar;

namespace controls {
class HtmlEditor;
class MailManager;
}

namespace korbelsteen {

// The editor's four arguments as the organiser writes them: each without its leading "/"
// and trailing blanks.
struct EditorArgs {
    QString bodyPath; // the copy of the answered or forwarded message's body
    QString mode;     // "1" new, "2" reply, "3" reply to all, "4" forward, "0" new to `recipient`
    qint64 emailId = 0;
    QString recipient;
};
EditorArgs editorArgs(const QStringList& four);

// What a reply or forward takes from the answered message.
struct OriginalMail {
    qint64 id = 0;
    QString messageId;
    QString subject, sender, replyTo, too, toAddr, toName, cc, ccAddr, ccName;
    int day = 0, time = 0;
    QStringList attachmentNames; // stored names under Email/Files
};
// Reads the message from the database; nothing when it is not there.
std::optional<OriginalMail> readOriginal(qint64 id);

struct SenderAccount {
    int id = 0;
    QString name, email;
};
// The first default account with an SMTP server.
std::optional<SenderAccount> defaultSender();
QString fromField(const SenderAccount& a);

struct PreparedMail {
    QString from, to, cc, subject, html;
    QString inReplyTo; // the answered message's Message-ID, when its body file keeps it
    QStringList attachments;
    QStringList attachmentNames; // a forwarded attachment's own name, beside its stored file
    bool focusTo = false;
};

// A recipient as the editor's fields hold it: "Name <address>", or the address alone when
// there is no name; a name is cleaned of what would split or end the entry.
QString recipientEntry(const QString& name, const QString& address);

// The message the editor opens with. `dataFolder` holds the signatures (Documents/Signature)
// and the stored attachments (Email/Files).
PreparedMail prepareMail(const EditorArgs& args, const SenderAccount& account, const OriginalMail* original,
                         const QString& dataFolder);

// A received message's HTML made fit for the editor's quote: the body of its safe form
// (controls::safeMailHtml), with images only from `folder`, the message's own folder.
QString harmlessHtml(const QString& html, const QString& folder);

// How the editor asks and tells the user.
class EmailPrompts {
public:
    virtual ~EmailPrompts() = default;
    // A yes/no question; true for yes.
    virtual bool ask(const QString& question) = 0;
    virtual void tell(const QString& text) = 0;
    // The program's message boxes.
    static EmailPrompts& messageBoxes();
};

// The window "Email".
class EmailWindow : public QWidget {
    Q_OBJECT
public:
    using Sender = std::function<SendResult(const OutgoingMail&)>;
    EmailWindow(const PreparedMail& prepared, int accountId, const QString& dataFolder, Sender send,
                EmailPrompts& prompts, QWidget* parent = nullptr);

    QLineEdit* from() const { return m_from; }
    QLineEdit* to() const { return m_to; }
    QLineEdit* cc() const { return m_cc; }
    QLineEdit* bcc() const { return m_bcc; }
    QLineEdit* subject() const { return m_subject; }
    controls::HtmlEditor* editor() const { return m_editor; }
    QTreeWidget* attachments() const { return m_files; }
    // The attachment list's menu: add files, a separator, remove the current one; a chrome
    // popup shown in the classic look under the window's menu manager.
    QMenu* attachmentMenu() const { return m_fileMenu.menu(); }
    // The list's right click: both entries enabled and unchecked, shown at `globalPos`.
    void showAttachmentMenu(QPoint globalPos);
    QCheckBox* zip() const { return m_zip; }
    QPushButton* sendButton() const { return m_send; }
    QTabWidget* tabs() const { return m_tabs; }
    int accountId() const { return m_accountId; }
    void addAttachments(const QStringList& paths);
    // The file of row `row` of the attachment list (the row shows its name or its path).
    QString attachmentPath(int row) const;

    // "Pošalji": true when the message went out (the window then closes).
    bool sendNow();
    // Whether the message went out (a window closed by a session end during a send did not).
    bool sent() const { return m_sent; }
    // "Zatvori" or Esc: closes without sending, after asking when something was written;
    // true when the window closed.
    bool leave();
    QPushButton* closeButton() const { return m_close; }
    // Whether anything was typed since the window opened, or a send of it failed.
    bool written() const;

    // Keeps the mail as typed; nothing when it could not be kept, with the reason in `error`.
    using Keeper = std::function<std::optional<qint64>(const OutgoingMail&, QString* error)>;
    // The session ends (logout, SIGTERM): what was typed is kept through `keep`, questions on
    // screen are answered as nobody pressing would, and the window closes without asking.
    // During a send the window closes once the send is over, keeping the mail only when it
    // did not go out.
    void endSession(Keeper keep);

    // Runs `work` on another thread and returns when it is done; meanwhile the window keeps
    // answering, shows how much of the message went out (`progress`: bytes sent and the
    // message's size) and takes no second send, no edit and no close.
    void whileSending(const std::function<void()>& work, const std::function<std::pair<qint64, qint64>()>& progress);
    bool isSending() const { return m_sending; }

    // Where the window's place is kept. A send keeps it before the window goes to the task
    // bar for the exchange, so the close after a send does not keep it again; a send that
    // fails brings the window back, and its close keeps the place as usual.
    using PlaceKeeper = std::function<void(const QRect&)>;
    void setPlaceKeeper(PlaceKeeper keep) { m_keepPlace = std::move(keep); }
    bool placeKept() const { return m_placeKept; }
    QProgressBar* progressBar() const { return m_progress; }


protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The fields as typed; the document is not saved yet.
    OutgoingMail typedMail() const;
    void finishSession();
    void pickRecipients(int kind);
    void pickAccount();
    // A recipient field longer than it holds keeps its whole entries that fit.
    void keepWholeRecipients(QLineEdit* field);
    void addFiles();
    void removeFile();
    void addAttachmentRow(const QString& path, const QString& name);
    static constexpr int PathRole = Qt::UserRole + 1;

    QString m_dataFolder;
    Sender m_sendFn;
    EmailPrompts& m_prompts;
    int m_accountId;
    QString m_inReplyTo;
    QLineEdit *m_from, *m_to, *m_cc, *m_bcc, *m_subject;
    controls::HtmlEditor* m_editor;
    QTreeWidget* m_files;
    CFCPOPUPMENU m_fileMenu;
    std::vector<std::unique_ptr<CFCMENUITEM>> m_fileItems; // destroyed before their menu
    std::unique_ptr<CFCMENUMANAGER> m_menuManager; // goes first, while its menu still lives
    QCheckBox* m_zip;
    QPushButton* m_send;
    QPushButton* m_close;
    QTabWidget* m_tabs;
    QProgressBar* m_progress;
    bool m_sending = false;
    bool m_ending = false;
    bool m_unsent = false; // the last send did not go out
    bool m_sent = false;
    Keeper m_keepAtEnd;
    PlaceKeeper m_keepPlace;
    bool m_placeKept = false;
    QElapsedTimer m_sendPressed; // since the mouse pressed Pošalji
};

// The file the editor saves its document to before sending: in the data folder, one per
// process, so two editors never write over each other's message.
QString documentFile(const QString& dataFolder);

// The editor job of the program: opens the window for the four arguments and returns when it
// closes (0 sent, 2 closed unsent, 1 refused). `setUpMail` sees the mail manager before
// each send (a test trusts its own server's certificate there).
int runEditor(const QStringList& four, const QString& dataFolder,
              const std::function<void(controls::MailManager&)>& setUpMail = {});

} // namespace korbelsteen
