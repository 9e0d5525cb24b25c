#include "mailtransfer/EmailWindow.h"
#include "runtime/FileReplace.h"
#include "extensions/LimitStarts.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/common/TranslationRefresh.h"

#include "controls/HtmlEditor.h"
#include "controls/Images.h"
#include "protocols/MailHtml.h"
#include "protocols/MailManager.h"
#include "protocols/MailNames.h"
#include "protocols/MimeMessage.h"
#include "protocols/OutgoingMessage.h"
#include "corvalde/Corvalde.h"
#include "data/Dictionary.h"
#include "data/Globals.h"
#include "procedures/common/MailTransferProtocol.h"
#include "procedures/contacts/AccountsWindow.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "procedures/contacts/RecipientBuffer.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/StepFault.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/IniFile.h"
#include "runtime/Termination.h"
#include "runtime/Threads.h"
#include "procedures/common/MailSettings.h"
#include "runtime/WindowManager.h"
#include "data/TableManagers.h"
#include "services/Quilvo.h"
#include "chrome/ChromeGlobals.h"
#include "chrome/MenuLooks.h"
#include "chrome/WindowPainter.h"

#include <QAction>
#include <QPointer>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontComboBox>
#include <QToolBar>
#include <QCoreApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QTreeWidget>
#include <QLocale>
#include <QMenu>
#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QKeySequence>
#include <QTimer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

namespace korbelsteen {

namespace {

// What a recipient field holds at most (Qt's own bound): a thousand addresses and more. The
// field takes one character beyond, so a paste the field had to cut shows as one too long.
constexpr int AddressFieldChars = 32767;

// An entry of a chrome menu that presses its button.
class ClickItem : public CFCMENUITEM {
public:
    explicit ClickItem(QPushButton* button) : m_button(button) {}
    void ONCLICK() override
    {
        if (m_button)
            m_button->click();
    }

private:
    QPointer<QPushButton> m_button;
};

QString say(const QString& s) { return corvalde::translator().QVSTR(s); }
QString trimmedText(const std::string& s) { return QString::fromStdString(s).trimmed(); }

QString argument(const QString& a)
{
    QString s = a.startsWith(QLatin1Char('/')) ? a.mid(1) : a;
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

std::optional<QByteArray> readBounded(const QString& path)
{
    QFile f(path);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > 8 * 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

QString readHtml(const QString& path)
{
    const auto bytes = readBounded(path);
    return bytes ? controls::decodeMailHtml(*bytes) : QString();
}

// A signature read as the account form's editor reads it; one that is not text adds nothing.
QString readSignature(const QString& path)
{
    const auto bytes = readBounded(path);
    return bytes ? controls::decodeHtmlFile(*bytes).value_or(QString()) : QString();
}

QString signatureFile(const QString& dataFolder, int accountId, const char* kind)
{
    return QDir(dataFolder).filePath(QStringLiteral("Documents/Signature/%1_%2.html").arg(accountId).arg(QLatin1String(kind)));
}

QString bodyOf(const QString& html)
{
    static const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = body.match(html);
    return m.hasMatch() ? m.captured(1) : html;
}

QString prefixed(const QString& subject, const QString& prefix)
{
    return subject.left(3).toUpper() == prefix.left(3) ? subject : prefix + subject;
}

QString sentText(int day, int time)
{
    const QDate date = QDate::fromString(vrt::dayToText(day), Qt::ISODate);
    return QLocale().toString(date, QLocale::ShortFormat) + QStringLiteral("  ") + vrt::timeToText(time);
}

} // namespace

EditorArgs editorArgs(const QStringList& four)
{
    EditorArgs a;
    a.bodyPath = argument(four.value(0));
    a.mode = argument(four.value(1));
    a.emailId = argument(four.value(2)).toLongLong();
    a.recipient = argument(four.value(3));
    return a;
}

std::optional<OriginalMail> readOriginal(qint64 id)
{
    if (id <= 0)
        return std::nullopt;
    EMA().ID = static_cast<int>(id);
    if (Access(Tbl::AEMAIL).TryFetch(EMA.IDKey) != 0)
        return std::nullopt;
    const EMAIL_Rec& e = EMA();
    OriginalMail m;
    m.id = id;
    m.messageId = trimmedText(e.MESSAGEID);
    m.subject = trimmedText(e.SUBJECT);
    m.sender = trimmedText(e.SENDER);
    m.replyTo = trimmedText(e.REPLYTO);
    m.too = trimmedText(e.TOO);
    m.toAddr = trimmedText(e.TOADDR);
    m.toName = trimmedText(e.TONAME);
    m.cc = trimmedText(e.CC);
    m.ccAddr = trimmedText(e.CCADDR);
    m.ccName = trimmedText(e.CCNAME);
    m.day = e.DATUM;
    m.time = e.VRIJEME;
    vrt::FileManager& files = Access(Tbl::AEMAILATTACH);
    ATTA().IDEMAIL = static_cast<int>(id);
    if (files.SetFrom(ATTA.IDEmailKey) == 0 && files.SetRange(ATTA.IDEmailKey, 1) == 0) {
        while (files.Next() == 0)
            m.attachmentNames << trimmedText(ATTA().NAZIV);
        files.EndSequence();
    }
    return m;
}

std::optional<SenderAccount> defaultSender()
{
    vrt::FileManager& f = Access(Tbl::AAccounts);
    if (f.Set(AACC.IDKey) != 0)
        return std::nullopt;
    std::optional<SenderAccount> found;
    while (f.Next() == 0)
        if (AACC().DEFAULT != 0 && !trimmedText(AACC().SMTPHOST).isEmpty()) {
            found = SenderAccount{AACC().ID, trimmedText(AACC().IMEPREZIME), trimmedText(AACC().EMAIL)};
            break;
        }
    f.EndSequence();
    return found;
}

QString recipientEntry(const QString& name, const QString& address)
{
    const QString addr = address.trimmed();
    // A name stored with its address ("Ana <ana@example.hr>") gives its name part.
    QString n = name.contains(QLatin1Char('<')) ? controls::parseMailbox(name).name : name;
    for (const QChar c : {QLatin1Char('"'), QLatin1Char('<'), QLatin1Char('>'), QLatin1Char(';')})
        n.remove(c);
    n = n.simplified();
    if (n.isEmpty() || n.compare(addr, Qt::CaseInsensitive) == 0)
        return addr;
    return n + QStringLiteral(" <") + addr + QLatin1Char('>');
}

namespace {

// The answered message's recipients of one list, paired with their names when the two
// lists agree, less `skip` and the addresses already taken.
QStringList answerRecipients(const QString& addresses, const QString& names, QStringList& taken)
{
    const QStringList a = addresses.split(QLatin1Char(';'));
    const QStringList n = names.split(QLatin1Char(';'));
    QStringList out;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QString addr = a[i].contains(QLatin1Char('<')) ? extractAddress(a[i]).trimmed() : a[i].trimmed();
        if (addr.isEmpty() || taken.contains(addr, Qt::CaseInsensitive))
            continue;
        taken << addr;
        out << recipientEntry(n.size() == a.size() ? n[i] : QString(), addr);
    }
    return out;
}

} // namespace

QString fromField(const SenderAccount& a) { return a.name + QStringLiteral(" <") + a.email + QLatin1Char('>'); }

QString harmlessHtml(const QString& html, const QString& folder)
{
    return bodyOf(controls::safeMailHtml(html, {folder}));
}

PreparedMail prepareMail(const EditorArgs& args, const SenderAccount& account, const OriginalMail* original,
                         const QString& dataFolder)
{
    PreparedMail p;
    p.from = fromField(account);
    const QString mode = args.mode;
    const bool answer = original && mailtransfer::answersMessage(mode);
    const QString newMessage = mailtransfer::modeArgument(mailtransfer::NewMessage);
    const QString newToAddress = mailtransfer::modeArgument(mailtransfer::NewToAddress);
    if (mode == newMessage || (mode == newToAddress && !args.recipient.isEmpty())) {
        if (mode == newToAddress)
            p.to = args.recipient;
        p.html = readSignature(signatureFile(dataFolder, account.id, "NewEmail"));
        p.focusTo = mode == newMessage;
        return p;
    }
    if (!answer)
        return p;
    const bool reply = mode == mailtransfer::modeArgument(mailtransfer::Reply);
    const bool replyAll = mode == mailtransfer::modeArgument(mailtransfer::ReplyAll);
    if (reply || replyAll) {
        // A reply goes where the message asks replies to go, the user's own address too (a
        // reply to one's own sent mail). A reply to all adds the other recipients, leaves the
        // user out and names nobody twice.
        QStringList taken;
        if (replyAll)
            taken << account.email.trimmed();
        QStringList to = answerRecipients(original->replyTo, original->sender, taken);
        if (replyAll) {
            // A copy the program sent keeps its recipients as typed, names and all.
            to << (original->toAddr.isEmpty() ? answerRecipients(original->too, original->too, taken)
                                              : answerRecipients(original->toAddr, original->toName, taken));
            p.cc = (original->ccAddr.isEmpty() ? answerRecipients(original->cc, original->cc, taken)
                                               : answerRecipients(original->ccAddr, original->ccName, taken))
                       .join(QLatin1Char(';'));
        }
        p.to = to.join(QLatin1Char(';'));
    }
    if (!args.bodyPath.isEmpty()) {
        QFile body(args.bodyPath);
        if (vrt::openRegularFile(body))
            p.inReplyTo = controls::messageIdOfBody(body.read(1024));
    }
    p.subject = prefixed(original->subject, QStringLiteral("RE: "));
    if (mode == mailtransfer::modeArgument(mailtransfer::Forward)) {
        p.subject = prefixed(original->subject, QStringLiteral("FW: "));
        const QString files = QDir(dataFolder).filePath(QStringLiteral("Email/Files"));
        for (const QString& name : original->attachmentNames) {
            const QString path = controls::attachmentFile(files, original->id, name);
            if (QFileInfo(path).isFile()) {
                p.attachments << path;
                p.attachmentNames << name;
            }
        }
    }
    QString signature = bodyOf(readSignature(signatureFile(dataFolder, account.id, "ReplyEmail")));
    if (signature.trimmed().isEmpty())
        signature = QStringLiteral("<br></br>");
    const auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
    const QString header = QStringLiteral("FROM: ") + esc(original->sender) + QStringLiteral(" [mailto:") + esc(original->replyTo)
                           + QStringLiteral("]<br>SENT: ") + esc(sentText(original->day, original->time))
                           + QStringLiteral("<br>TO: ") + esc(original->too) + QStringLiteral("<br>SUBJECT: ")
                           + esc(original->subject) + QStringLiteral("<br><br><br>");
    // The body's images lie in the mail folder, wherever the copy handed over lies; nothing
    // else of the data folder (its database) may ride along into the reply.
    const QString quoted = harmlessHtml(readHtml(args.bodyPath), QDir(dataFolder).filePath(QStringLiteral("Email")));
    p.html = QStringLiteral("<html><body>") + signature + QStringLiteral("<p><hr size=\"1\" noshade color=\"#B5C4DF\">")
             + header + quoted + QStringLiteral("</body></html>");
    return p;
}

EmailPrompts& EmailPrompts::messageBoxes()
{
    struct MessageBoxes : EmailPrompts {
        bool ask(const QString& question) override
        {
            return vrt::message(question, QStringLiteral("Info"), vrt::Icon::Question, vrt::BUTTON_YES | vrt::BUTTON_NO,
                                vrt::BUTTON_NO)
                   == vrt::BUTTON_YES;
        }
        void tell(const QString& text) override { vrt::message(text, QString(), vrt::Icon::Hand, vrt::BUTTON_OK); }
    };
    static MessageBoxes boxes;
    return boxes;
}

EmailWindow::EmailWindow(const PreparedMail& prepared, int accountId, const QString& dataFolder, Sender send,
                         EmailPrompts& prompts, QWidget* parent)
    : QWidget(parent), m_dataFolder(dataFolder), m_sendFn(std::move(send)), m_prompts(prompts), m_accountId(accountId),
      m_inReplyTo(prepared.inReplyTo)
{
    // The language may have changed since the library last set its texts (the message boxes'
    // buttons among them).
    VelmoraDll::refreshTranslationIfChanged();
    setWindowTitle(say(QStringLiteral("Email")));
    QIcon icon = controls::imageIcon(dataFolder, QStringLiteral("Mail.ico"));
    setWindowIcon(icon.isNull() ? controls::imageIcon(dataFolder, QStringLiteral("~mail.ico")) : icon);
    setAttribute(Qt::WA_DeleteOnClose, false);
    vrt::installButtonKeys(); // Send and Close press on Enter as on Space

    auto* grid = new QGridLayout;
    m_send = new QPushButton(say(QStringLiteral("Pošalji")));
    m_send->setObjectName(QStringLiteral("?SEND"));
    // The sender and the recipient lists are held whole, however long (a reply to all, many
    // contacts picked): a list cut at a column's width would send to a cut address.
    const auto line = [](const QString& value, const char* name, int maxChars) {
        auto* e = new QLineEdit;
        e->setMaxLength(maxChars);
        e->setText(value);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_from = line(prepared.from, "?LC:SALJE", AddressFieldChars);
    m_to = line(prepared.to, "?LC:PRIMA", AddressFieldChars + 1);
    m_cc = line(prepared.cc, "?LC:CC", AddressFieldChars + 1);
    m_bcc = line(QString(), "?LC:BCC", AddressFieldChars + 1);
    for (QLineEdit* field : {m_to, m_cc, m_bcc})
        connect(field, &QLineEdit::textEdited, this, [this, field] { keepWholeRecipients(field); });
    m_subject = line(prepared.subject, "?LC:SUBJECT", 254);
    m_from->setReadOnly(true);
    auto* fromButton = new QPushButton(say(QStringLiteral("Šalje")));
    auto* toButton = new QPushButton(say(QStringLiteral("Prima")));
    auto* ccButton = new QPushButton(QStringLiteral("Cc"));
    auto* bccButton = new QPushButton(QStringLiteral("Bcc"));
    grid->addWidget(m_send, 0, 0, 2, 1);
    // Leaving without sending: this button or Esc; a message already written is asked about.
    m_close = new QPushButton(say(QStringLiteral("Zatvori")));
    m_close->setObjectName(QStringLiteral("?CLOSE"));
    grid->addWidget(m_close, 2, 0, 2, 1);
    grid->addWidget(fromButton, 0, 1);
    grid->addWidget(m_from, 0, 2);
    grid->addWidget(toButton, 1, 1);
    grid->addWidget(m_to, 1, 2);
    grid->addWidget(ccButton, 2, 1);
    grid->addWidget(m_cc, 2, 2);
    grid->addWidget(bccButton, 3, 1);
    grid->addWidget(m_bcc, 3, 2);
    auto* subjectLabel = new QLabel(say(QStringLiteral("Naslov :")));
    grid->addWidget(subjectLabel, 4, 1);
    grid->addWidget(m_subject, 4, 2);
    // A screen reader names each field as its button or label does, without the colon.
    const std::pair<QLineEdit*, QString> named[] = {{m_from, fromButton->text()}, {m_to, toButton->text()}, {m_cc, ccButton->text()},
                                                    {m_bcc, bccButton->text()}, {m_subject, subjectLabel->text()}};
    for (const auto& [field, name] : named)
        field->setAccessibleName(QString(name).remove(QLatin1Char(':')).remove(QLatin1Char('&')).trimmed());

    m_editor = controls::HtmlEditor::createByProgId();
    m_editor->setObjectName(QStringLiteral("?E"));
    m_editor->setEditorProperty(QStringLiteral("useEnterAsBR"), 1);
    m_editor->setEditorProperty(QStringLiteral("HiddenButtons"), QStringLiteral("Toggle;Form;RemoteImage;Table;Spell Check"));
    m_editor->setEditorProperty(QStringLiteral("HiddenContextMenus"), QStringLiteral("MiscSource;MiscStyle"));
    m_editor->setEditorProperty(QStringLiteral("baseUrl"), QStringLiteral("\"about:blank\""));
    m_editor->setEditorProperty(QStringLiteral("cssText"), QStringLiteral("file:///") + dataFolder + QStringLiteral("/sty.css"));
    m_editor->setImageFolder(QDir(dataFolder).filePath(QStringLiteral("Documents/Images")));
    m_editor->setTranslate(say);
    m_editor->setDocumentHtml(prepared.html);
    for (QAction* a : m_editor->toolBar()->actions())
        a->setToolTip(say(a->toolTip()));
    for (QWidget* w : {static_cast<QWidget*>(m_editor->fontBox()), static_cast<QWidget*>(m_editor->sizeBox())})
        w->setToolTip(say(w->toolTip()));
    // The editing keys act through the key hook; the editor works without it.
    vrt::ComponentRegistry::instance().createOrRegister(QStringLiteral("Tessmark.CKeysHook.1"), QStringLiteral("tessmark"),
                                                        m_editor);

    m_tabs = new QTabWidget;
    m_tabs->addTab(m_editor, say(QStringLiteral("Email poruka")));
    auto* filesPage = new QWidget;
    auto* filesLayout = new QVBoxLayout(filesPage);
    m_files = new QTreeWidget;
    m_files->setObjectName(QStringLiteral("?L:DFQ"));
    m_files->setColumnCount(1);
    m_files->setHeaderLabels({say(QStringLiteral("Prilozi"))});
    m_files->setRootIsDecorated(false);
    m_files->setUniformRowHeights(true);
    m_files->header()->setStretchLastSection(false);
    m_files->header()->resizeSection(0, 400);
    VelmoraDll::restoreListLayout(m_files->header(), QStringLiteral("W_Email"), QStringLiteral("?L:DfQ"));
    auto* add = new QPushButton(QStringLiteral("+"));
    add->setObjectName(QStringLiteral("?BADDATTACH"));
    add->setToolTip(say(QStringLiteral("Dodaj datoteku ili datoteke (multiselect)")));
    auto* remove = new QPushButton(QStringLiteral("−"));
    remove->setObjectName(QStringLiteral("?BAREMOVEATTACH"));
    remove->setToolTip(say(QStringLiteral("Obriši datoteku (prilog)")));
    // The user's own pictures for these buttons, when the data folder has them.
    for (auto [button, image] : {std::pair{add, "ptbdemo15.ico"}, std::pair{remove, "cancel.ico"}})
        if (const QIcon icon = controls::imageIcon(dataFolder, QLatin1String(image)); !icon.isNull()) {
            button->setIcon(icon);
            button->setText(QString());
        }
    m_zip = new QCheckBox(say(QStringLiteral("Automatski ZIP-aj priloge")));
    m_zip->setChecked(true);
    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(remove);
    row->addWidget(m_zip);
    row->addStretch();
    filesLayout->addWidget(m_files);
    filesLayout->addLayout(row);
    m_tabs->addTab(filesPage, say(QStringLiteral("Prilozi")));

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("?PROGRESS"));
    m_progress->setRange(0, 1000);
    m_progress->setFormat(say(QStringLiteral("Slanje u toku ...")) + QStringLiteral(" %p%"));
    m_progress->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_progress);
    for (qsizetype i = 0; i < prepared.attachments.size(); ++i)
        addAttachmentRow(prepared.attachments[i], prepared.attachmentNames.value(i));

    connect(m_send, &QPushButton::clicked, this, [this] { sendNow(); });
    m_send->installEventFilter(this);
    connect(m_close, &QPushButton::clicked, this, [this] { leave(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { leave(); });
    connect(fromButton, &QPushButton::clicked, this, [this] { pickAccount(); });
    connect(toButton, &QPushButton::clicked, this, [this] { pickRecipients(mailpeople::RecipientBuffer::To); });
    connect(ccButton, &QPushButton::clicked, this, [this] { pickRecipients(mailpeople::RecipientBuffer::Cc); });
    connect(bccButton, &QPushButton::clicked, this, [this] { pickRecipients(mailpeople::RecipientBuffer::Bcc); });
    connect(add, &QPushButton::clicked, this, [this] { addFiles(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeFile(); });
    // The list's menu: the two buttons' entries with their pictures and the tick for a
    // checked entry, under the window's menu manager.
    m_fileMenu.CREATEMENU();
    m_fileMenu.SETCOMCTRLCLASS(GLO::CFC_Comctrl);
    const QIcon tick = controls::imageIcon(dataFolder, QStringLiteral("cfc_checkon.ico"));
    for (QPushButton* button : {add, static_cast<QPushButton*>(nullptr), remove}) {
        auto item = std::make_unique<ClickItem>(button);
        if (!button) {
            item->ADDSEPARATOR(m_fileMenu, GLO::CFC_Cnt);
        } else {
            item->ADDMENUITEM(m_fileMenu, button->toolTip(), GLO::CFC_Cnt);
            if (!button->icon().isNull())
                item->setIconImage(button->icon().pixmap(16, 16).toImage());
            if (!tick.isNull())
                item->setCheckedIconImage(tick.pixmap(16, 16).toImage());
        }
        m_fileItems.push_back(std::move(item));
    }
    m_menuManager = std::make_unique<CFCMENUMANAGER>();
    m_menuManager->ADDMENU(m_fileMenu);
    m_menuManager->SETCALLBACK(this);
    m_files->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_files, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showAttachmentMenu(m_files->viewport()->mapToGlobal(at)); });
    // The buttons first, then the entries from the sender down and on into the text: typing an
    // address, Tab and the next address never lands on a button.
    QWidget* order[] = {m_send, m_close, fromButton, toButton, ccButton, bccButton, m_from, m_to, m_cc, m_bcc, m_subject,
                        m_editor->textEdit()};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    resize(800, 600);
    if (prepared.focusTo)
        m_to->setFocus();
    else
        m_editor->textEdit()->setFocus();
}

void EmailWindow::showAttachmentMenu(QPoint globalPos)
{
    for (const auto& item : m_fileItems) {
        item->SETMENUITEMENABLED();
        item->SETMENUITEMUNCHECKED();
    }
    m_fileMenu.SETDRAWINGCLASS(chrome::menuPainter(chrome::MenuLook::Classic));
    m_fileMenu.RUN(this, globalPos.x(), globalPos.y());
}

void EmailWindow::addAttachmentRow(const QString& path, const QString& name)
{
    // A forwarded attachment lies in the mail folder under a name of the program's: the list
    // shows the name it travels under. A file the user picked shows where it was picked.
    auto* item = new QTreeWidgetItem(m_files, {name.isEmpty() ? path : name});
    item->setData(0, Qt::UserRole, name);
    item->setData(0, PathRole, path);
    // Rows 11 pixels high, or as high as the list's letters need.
    item->setSizeHint(0, QSize(0, std::max(11, m_files->fontMetrics().height() + 2)));
}

QString EmailWindow::attachmentPath(int row) const
{
    const QTreeWidgetItem* item = m_files->topLevelItem(row);
    return item ? item->data(0, PathRole).toString() : QString();
}

void EmailWindow::addAttachments(const QStringList& paths)
{
    for (const QString& p : paths)
        if (!p.isEmpty())
            addAttachmentRow(p, QString());
    m_tabs->setCurrentIndex(1);
    m_files->setCurrentItem(m_files->topLevelItem(m_files->topLevelItemCount() - 1));
}

void EmailWindow::addFiles()
{
    vrt::FileDialogArgs args;
    args.title = say(QStringLiteral("Pick 1 or more files"));
    args.filter = say(QStringLiteral("All Files")) + QStringLiteral("|*");
    args.flags = vrt::FILE_MULTI;
    if (!vrt::fileDialog(args))
        return;
    addAttachments(args.files.isEmpty() ? QStringList{args.file} : args.files);
}

void EmailWindow::removeFile()
{
    delete m_files->currentItem();
    m_files->setCurrentItem(m_files->topLevelItem(m_files->topLevelItemCount() - 1));
}

void EmailWindow::pickRecipients(int kind)
{
    auto& buffer = mailpeople::RecipientBuffer::instance();
    buffer.clear();
    const uint8_t request = GLOBALREQUEST;
    GLOBALREQUEST = 4;
    mailpeople::T_Kontakti(0, this);
    GLOBALREQUEST = request;
    // The browse collects To, Cc and Bcc at once, whichever button opened it.
    Q_UNUSED(kind);
    QLineEdit* fields[3] = {m_to, m_cc, m_bcc};
    bool allFit = true;
    for (int k = 0; k < 3; ++k) {
        const QString picked = buffer.text(static_cast<mailpeople::RecipientBuffer::Kind>(k));
        if (picked.isEmpty())
            continue;
        const QString now = fields[k]->text();
        const QString list = now.isEmpty() ? picked : now + QLatin1Char(';') + picked;
        // More than a field holds keeps the whole addresses that fit, and the user hears of it.
        const QString kept = list.size() > AddressFieldChars ? controls::joinWholeEntries(splitAddressList(list), AddressFieldChars)
                                                             : list;
        allFit = allFit && kept.size() == list.size();
        fields[k]->setText(kept);
    }
    if (!allFit)
        m_prompts.tell(say(QStringLiteral("Nisu svi odabrani primatelji stali u polje; dodani su samo oni koji se vide.")));
}

void EmailWindow::keepWholeRecipients(QLineEdit* field)
{
    if (field->text().size() <= AddressFieldChars)
        return;
    // The field cut what was pasted or dropped: the entry it cut would be sent to, so it goes
    // with everything after it, and the user hears of it.
    field->setText(controls::joinWholeEntries(splitAddressList(field->text()), AddressFieldChars));
    field->setModified(true);
    m_prompts.tell(say(QStringLiteral("Popis primatelja je predug za polje: zadržani su samo cijeli primatelji koji stanu, a "
                                      "ostali su izostavljeni.")));
}

void EmailWindow::pickAccount()
{
    const uint8_t request = GLOBALREQUEST;
    GLOBALREQUEST = 4;
    mailpeople::T_Accounti(1, this);
    const bool picked = GLOBALRESPONSE == vrt::REQUEST_COMPLETED;
    GLOBALREQUEST = request;
    if (picked) {
        m_accountId = ACC().ID;
        m_from->setText(fromField({ACC().ID, trimmedText(ACC().IMEPREZIME), trimmedText(ACC().EMAIL)}));
    }
}

bool EmailWindow::sendNow()
{
    if (m_sending)
        return false;
    if (m_subject->text().trimmed().isEmpty()
        && !m_prompts.ask(say(QStringLiteral("Naslov poruke nije upisan. Želite li nastaviti?")))) {
        m_subject->setFocus();
        return false;
    }
    if (m_to->text().trimmed().isEmpty()) {
        m_prompts.tell(say(QStringLiteral("Primatelj nije upisan !")));
        m_to->setFocus();
        return false;
    }
    if (m_editor->textEdit()->toPlainText().trimmed().isEmpty()) {
        m_prompts.tell(say(QStringLiteral("Poruka nema teksta. Upišite tekst poruke.")));
        m_editor->textEdit()->setFocus();
        return false;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const QString html = documentFile(m_dataFolder);
    QFile::remove(html);
    OutgoingMail mail = typedMail();
    mail.htmlFile = html;
    SendResult r;
    QString why;
    // A body cut short by a full disk must never go out: nothing is sent unless it is whole.
    if (!m_editor->saveDocumentCopy(html, &why))
        r.error = say(QStringLiteral("Email nije poslan !")) + QLatin1Char('\n')
                  + say(QStringLiteral("Tekst poruke nije spremljen u cijelosti:")) + QLatin1Char(' ') + say(why);
    else
        r = m_sendFn(mail);
    QApplication::restoreOverrideCursor();
    // A mail that did not go out is the user's still, however little of it was typed: the
    // document's save for the send marks nothing as kept.
    m_unsent = !r.sent;
    m_sent = r.sent;
    if (m_ending) {
        // The session ended during the send: nobody is left to be told anything.
        if (r.sent)
            m_keepAtEnd = nullptr;
        finishSession();
        return r.sent;
    }
    if (!r.sent) {
        // Back from the task bar: the mail is still here to be sent or kept.
        if (isMinimized()) {
            showNormal();
            activateWindow();
        }
        m_placeKept = false;
        m_prompts.tell(r.error);
        return false;
    }
    if (!r.error.isEmpty())
        m_prompts.tell(r.error);
    // The second click of a double click on Pošalji would land on whatever lies under the
    // editor (the organiser's "Novi email"): the window takes it, doing nothing, and closes
    // when no second click can come any more.
    const qint64 left = m_sendPressed.isValid() ? QApplication::doubleClickInterval() - m_sendPressed.elapsed() : 0;
    m_sendPressed.invalidate();
    if (left > 0) {
        setEnabled(false);
        QTimer::singleShot(int(left), this, [this] { close(); });
        return true;
    }
    close();
    return true;
}

bool EmailWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_send && event->type() == QEvent::MouseButtonPress)
        m_sendPressed.start();
    return QWidget::eventFilter(watched, event);
}

OutgoingMail EmailWindow::typedMail() const
{
    OutgoingMail mail;
    mail.accountId = m_accountId;
    mail.from = m_from->text();
    // A line break in a field would start a header of its own.
    const auto oneLine = [](QString s) { return s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    mail.to = oneLine(m_to->text());
    mail.cc = oneLine(m_cc->text());
    mail.bcc = oneLine(m_bcc->text());
    mail.subject = oneLine(m_subject->text());
    mail.inReplyTo = m_inReplyTo;
    for (int i = 0; i < m_files->topLevelItemCount(); ++i) {
        mail.attachments << attachmentPath(i);
        mail.attachmentNames << m_files->topLevelItem(i)->data(0, Qt::UserRole).toString();
    }
    mail.zipAttachments = m_zip->isChecked();
    return mail;
}

bool EmailWindow::written() const
{
    return m_unsent || m_editor->textEdit()->document()->isModified() || m_subject->isModified() || m_to->isModified() || m_cc->isModified()
           || m_bcc->isModified();
}

void EmailWindow::endSession(Keeper keep)
{
    if (m_ending)
        return;
    m_ending = true;
    m_keepAtEnd = std::move(keep);
    // A send cannot be taken back halfway: sendNow ends the session once it is over.
    if (!m_sending)
        finishSession();
}

void EmailWindow::finishSession()
{
    if (m_keepAtEnd && written()) {
        OutgoingMail mail = typedMail();
        mail.htmlFile = documentFile(m_dataFolder);
        QString why;
        if (!m_editor->saveDocumentCopy(mail.htmlFile, &why) || !m_keepAtEnd(mail, &why))
            // The session is ending: the error stream is all that is left to say it on.
            qWarning("korbelsteen: %s %s", qUtf8Printable(say(QStringLiteral("Poruka nije spremljena:"))), qUtf8Printable(say(why)));
    }
    m_keepAtEnd = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
    // A popup (the attachments' menu) runs a loop of its own that would outlive the window.
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
    close();
}

bool EmailWindow::leave()
{
    if (m_sending)
        return false;
    if (written() && !m_prompts.ask(say(QStringLiteral("Poruka nije poslana. Želite li je zatvoriti bez slanja?"))))
        return false;
    close();
    return true;
}

void EmailWindow::whileSending(const std::function<void()>& work, const std::function<std::pair<qint64, qint64>()>& progress)
{
    m_sending = true;
    if (isVisible()) {
        if (m_keepPlace && !m_placeKept) {
            m_keepPlace(normalGeometry());
            m_placeKept = true;
        }
        showMinimized();
    }
    QList<QWidget*> disabled;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != m_progress && w->isEnabled()) {
            w->setEnabled(false);
            disabled << w;
        }
    m_progress->setValue(0);
    m_progress->show();
    std::atomic<bool> done{false};
    std::thread worker = vrt::startThread([&] {
        work();
        done = true;
    });
    // Without a thread to spare the mail goes from here; the window waits as it would.
    if (!worker.joinable()) {
        work();
        done = true;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const auto [sent, total] = progress();
        m_progress->setValue(total > 0 ? int(std::min<qint64>(sent * 1000 / total, 1000)) : 0);
        if (done)
            loop.quit();
    });
    poll.start();
    // Every wait of the exchange has its own bound, so this loop ends.
    if (!done)
        loop.exec();
    if (worker.joinable())
        worker.join();
    m_progress->hide();
    for (QWidget* w : disabled)
        w->setEnabled(true);
    m_sending = false;
}

void EmailWindow::closeEvent(QCloseEvent* event)
{
    if (!m_sending) {
        VelmoraDll::saveListLayout(m_files->header(), QStringLiteral("W_Email"), QStringLiteral("?L:DfQ"));
        QWidget::closeEvent(event);
        return;
    }
    // The exchange cannot be taken back halfway; the window closes once it has ended.
    event->ignore();
    m_prompts.tell(say(QStringLiteral("Poruka se upravo šalje; prozor se može zatvoriti kad slanje završi.")));
}

QString documentFile(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("HtmlFile_%1.html").arg(QCoreApplication::applicationPid()));
}

int runEditor(const QStringList& four, const QString& dataFolder, const std::function<void(controls::MailManager&)>& setUpMail)
{
    const EditorArgs args = editorArgs(four);
    // The library's one limit for the mail editor, whichever window starts it.
    SSTF::LIMITSTARTSCLASS::Ticket ticket = VelmoraDll::startLimiter().checkIn(GLOBALREQUEST);
    if (ticket.result() == SSTF::LIMITSTARTSCLASS::Refused)
        return 2;
    std::optional<OriginalMail> original;
    if (mailtransfer::answersMessage(args.mode)) {
        original = readOriginal(args.emailId);
        if (!original) {
            // The mail to answer is gone (or cannot be read): said once, and no editor opens.
            vrt::FileManager& mails = Access(Tbl::AEMAIL);
            vrt::stepFailed(QStringLiteral("W_Email ReadEmailAddress Read EmailID ! : ") + QString::number(args.emailId),
                            args.emailId <= 0 ? vrt::RecordNotFound : mails.ErrorCode(), mails.ErrorText(), vrt::StepKind::Read);
            return 1;
        }
    }
    const std::optional<SenderAccount> account = defaultSender();
    if (!account) {
        vrt::message(say(QStringLiteral("Standardni SMTP host nije definiran. Definirajte ga u postavkama Email-a!")),
                     QString(), vrt::Icon::Hand, vrt::BUTTON_OK);
        return 1;
    }
    DatabaseSendStore store;
    controls::MailManager mm;
    // A session end does not wait out a silent server: the send is given up at once.
    std::atomic<bool> abandon{false};
    mm.abortFlag = &abandon;
    EmailWindow* shown = nullptr;
    // The program's clock and language; the exchange runs while the editor keeps answering.
    struct EditorSide : SendSide {
        EditorSide(EmailWindow*& window, controls::MailManager& mm) : shown(window), mail(mm) {}
        int today() override { return vrt::today(); }
        int clockNow() override { return vrt::clockNow(); }
        QString translate(const QString& text) override { return say(text); }
        void transmit(const std::function<void()>& exchange) override
        {
            shown->whileSending(exchange, [this] { return std::pair{mail.uploadedBytes(), mail.uploadSize()}; });
        }
        EmailWindow*& shown;
        controls::MailManager& mail;
    } side(shown, mm);
    const auto send = [&](OutgoingMail mail) {
        // The charset the mail settings chose for outgoing text.
        mail.charset = vrt::IniFile(QDir(dataFolder).filePath(QStringLiteral("Standard.ini")))
                           .get(QStringLiteral("Font"), QStringLiteral("Email")).trimmed();
        SendDeps deps{&store, &mm, dataFolder};
        mm.CloseSmtpConnection();
        mailpeople::applyTransferLimits(mm, dataFolder);
        if (setUpMail)
            setUpMail(mm);
        return sendMail(mail, deps, side);
    };
    EmailWindow window(prepareMail(args, *account, original ? &*original : nullptr, dataFolder), account->id, dataFolder, send,
                       EmailPrompts::messageBoxes());
    shown = &window;
    ticket.setWindow(&window);
    QEventLoop loop;
    // Where the user left the window last time, as long as it is still on a screen.
    vrt::IniFile ini(QDir(dataFolder).filePath(QStringLiteral("Standard.ini")));
    const QString section = QStringLiteral("W_Email");
    const auto keepPlace = [&ini, &section](const QRect& g) {
        for (const auto& [key, value] : {std::pair{"X", g.x()}, std::pair{"Y", g.y()}, std::pair{"W", g.width()}, std::pair{"H", g.height()}})
            ini.put(section, QLatin1String(key), QString::number(value));
    };
    window.setPlaceKeeper(keepPlace);
    const QRect saved(int(ini.getInt(section, QStringLiteral("X"), 0)), int(ini.getInt(section, QStringLiteral("Y"), 0)),
                      int(ini.getInt(section, QStringLiteral("W"), 0)), int(ini.getInt(section, QStringLiteral("H"), 0)));
    if (saved.width() >= 200 && saved.height() >= 150 && QGuiApplication::screenAt(saved.center()))
        window.setGeometry(saved);
    pxp::themeMailWindow(&window);
    // A session end (logout) keeps what was typed as a draft before the program ends.
    QPointer<EmailWindow> open(&window);
    vrt::installTerminationHandler([&, open] {
        abandon = true;
        if (open)
            open->endSession([&](const OutgoingMail& mail, QString* error) {
                SendDeps deps{&store, &mm, dataFolder};
                return storeDraft(mail, deps, side, error);
            });
    });
    window.show();
    // Asked for: without a window manager a new window gets no keyboard by itself, and the
    // user's keys would still go to the organiser it was opened from.
    window.raise();
    window.activateWindow();
    while (window.isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    vrt::installTerminationHandler({});
    if (!window.placeKept())
        keepPlace(window.normalGeometry());
    // The organiser's copy of the answered body lies in the data folder under the message's
    // name; the path comes from a command line, so nothing else is ever removed.
    if (original && !args.bodyPath.isEmpty()) {
        const QFileInfo copy(args.bodyPath);
        if (copy.isFile() && copy.fileName() == controls::bodyFileName(original->messageId)
            && QDir(copy.absolutePath()) == QDir(dataFolder))
            QFile::remove(copy.absoluteFilePath());
    }
    return window.sent() ? 0 : 2;
}

} // namespace korbelsteen
