/*
 * Builds and runs the account dialog. A table of text fields drives three things: the entries, the
 * controller's field getters and setters, and the copying between the entries and the thread's
 * Accounts buffer (ACC()). run() opens the controller, fills the entries from the buffer, selects
 * the new-message signature kind and shows the dialog modally. accept() writes the entries back,
 * saves a typed signature and then lets the controller finish; a delete instead lists the
 * account's mail files first and removes them after the controller succeeds. AccountTarget wraps
 * the table save so that storing a default account also clears the mark on every other account in
 * one transaction, and F_Accounts links the form to GLOBALREQUEST and GLOBALRESPONSE.
 */
#include "procedures/contacts/AccountForm.h"

#include <QDir>
#include <QFileInfo>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/Controls.h"
#include "controls/HtmlEditor.h"
#include "extensions/EnterIsTab.h"
#include "extensions/TabPopup.h"
#include "data/Dictionary.h"
#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/common/ReservedRows.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/common/Shorthand.h"
#include "procedures/contacts/Accounts.h"
#include "procedures/contacts/MailPeople.h"
#include "runtime/PrivateFiles.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/Dialogs.h"
#include "runtime/FileBrowse.h"
#include "runtime/FileReplace.h"
#include "runtime/Odbc.h"
#include "runtime/WindowManager.h"
#include "chrome/WindowPainter.h"

namespace mailpeople {

namespace {
// One text column of the Accounts record: the entry's name suffix, its prompt (translated before
// it is shown), the record member it reads and writes, the entry's maximum length, and whether its
// echo is masked.
struct TextField {
    const char* name;
    const char* prompt;
    std::string Accounts_Rec::*member;
    int characters;
    bool password;
};
// The field groups in the order the form shows them: the heading, the POP page and the SMTP page.
// Each group's entries are made from its own array.
const TextField kHead[] = {{"NAZIV", "Naziv računa:", &Accounts_Rec::NAZIV, 254, false},
                           {"IMEPREZIME", "Ime i prezime:", &Accounts_Rec::IMEPREZIME, 254, false},
                           {"EMAIL", "Email:", &Accounts_Rec::EMAIL, 99, false}};
const TextField kPop[] = {{"POPHOSTNAME", "Server :", &Accounts_Rec::POPHOSTNAME, 254, false},
                          {"POPUSERNAME", "Korisničko ime :", &Accounts_Rec::POPUSERNAME, 254, false},
                          {"POPPASSWORD", "Password:", &Accounts_Rec::POPPASSWORD, 254, true},
                          {"POPPORT", "Port:", &Accounts_Rec::POPPORT, 19, false}};
const TextField kSmtp[] = {{"SMTPHOST", "Smtp server :", &Accounts_Rec::SMTPHOST, 254, false},
                           {"SMTPUSERNAME", "Smtp username :", &Accounts_Rec::SMTPUSERNAME, 254, false},
                           {"SMTPPASSWORD", "Smtp Password:", &Accounts_Rec::SMTPPASSWORD, 99, true},
                           {"SMTPPORT", "Smtp Port:", &Accounts_Rec::SMTPPORT, 19, false}};

// Calls f once for each of the eleven text fields: head first, then POP, then SMTP. Each group's
// end is found by comparing its start with each array's begin, so a new group needs both a new
// entry in the list and a new branch in the end choice.
template <class F>
void eachAccountField(F f)
{
    for (const auto* group : {std::begin(kHead), std::begin(kPop), std::begin(kSmtp)}) {
        const TextField* end = group == std::begin(kHead) ? std::end(kHead) : group == std::begin(kPop) ? std::end(kPop) : std::end(kSmtp);
        for (const TextField* t = group; t != end; ++t)
            f(*t);
    }
}
using shorthand::q;
} // namespace

// The controller gets the target that stores the record, the request and the form name, with
// mailpeople::tx as its translator.
AccountForm::AccountForm(vrt::FormTarget& target, int request, QWidget* parent)
    : QDialog(parent), m_controller(target, request, QStringLiteral("F_Accounts"), [](const QString& t) { return mailpeople::tx(t); })
{
    setObjectName(QStringLiteral("F_Accounts"));
    setWindowTitle(tx(QStringLiteral("Email račun")));
    m_controller.setErrors(VelmoraDll::LibraryErrors());

    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(m_controller.title(windowTitle()), this);
    m_heading->setObjectName(QStringLiteral("?NASLOV"));
    m_heading->setStyleSheet(m_controller.titleRed() ? QStringLiteral("color: #ff0000; font-weight: bold;") : QStringLiteral("font-weight: bold;"));
    layout->addWidget(m_heading);

    const bool editable = m_controller.editable();
    // Makes one entry for a table row and keeps it in m_entries under the bare name, which is how
    // entry() finds it. The entry is named ?ACC:<name>, limited to the row's length, read-only
    // when the controller does not allow editing, masked for passwords and filtered by this form
    // (see eventFilter).
    auto makeEntry = [&](const TextField& t, QFormLayout* form) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("?ACC:") + QLatin1String(t.name));
        e->setMaxLength(t.characters);
        e->setReadOnly(!editable);
        if (t.password)
            e->setEchoMode(QLineEdit::Password);
        e->installEventFilter(this);
        form->addRow(tx(QString::fromUtf8(t.prompt)), e);
        m_entries[QLatin1String(t.name)] = e;
    };
    auto* head = new QFormLayout;
    for (const TextField& t : kHead)
        makeEntry(t, head);
    m_default = new QCheckBox(tx(QStringLiteral("Standardni račun")), this);
    m_default->setObjectName(QStringLiteral("?ACC:DEFAULT"));
    m_default->setToolTip(tx(QStringLiteral("S ovog računa se šalju sve email poruke")));
    m_default->setEnabled(editable);
    head->addRow(QString(), m_default);
    layout->addLayout(head);

    m_sheet = new QTabWidget(this);
    m_sheet->setObjectName(QStringLiteral("?SHEET1"));
    auto* popPage = new QWidget(m_sheet);
    auto* pop = new QFormLayout(popPage);
    for (const TextField& t : kPop)
        makeEntry(t, pop);
    m_popSsl = new QCheckBox(QStringLiteral("SSL"), popPage);
    m_popSsl->setObjectName(QStringLiteral("?ACC:POPSSL"));
    m_popSsl->setEnabled(editable);
    pop->addRow(QString(), m_popSsl);
    auto* smtpPage = new QWidget(m_sheet);
    auto* smtp = new QFormLayout(smtpPage);
    for (const TextField& t : kSmtp)
        makeEntry(t, smtp);
    entry(QStringLiteral("SMTPHOST"))->setToolTip(tx(QStringLiteral("Ako je moguće,koristite SMTP od internet davatelja usluga")));
    m_smtpSsl = new QCheckBox(QStringLiteral("Smtp SSL"), smtpPage);
    m_smtpSsl->setObjectName(QStringLiteral("?ACC:SMTPSSL"));
    m_smtpSsl->setEnabled(editable);
    smtp->addRow(QString(), m_smtpSsl);
    m_sheet->addTab(popPage, tx(QStringLiteral("POP postavke (Dolazni server)")));
    m_sheet->addTab(smtpPage, tx(QStringLiteral("SMTP postavke (Odlazni server)")));
    layout->addWidget(m_sheet);

    auto* signature = new QHBoxLayout;
    auto* kinds = new QVBoxLayout;
    kinds->addWidget(new QLabel(tx(QStringLiteral("Potpis:")), this));
    m_kinds = new QTreeWidget(this);
    m_kinds->setObjectName(QStringLiteral("?L:POTPIS"));
    m_kinds->setColumnCount(1);
    m_kinds->setHeaderHidden(true);
    m_kinds->setRootIsDecorated(false);
    m_kinds->setUniformRowHeights(true);
    // Row 0 is the new-message kind and row 1 the reply kind; loadSignature, saveSignature and
    // accept rely on these two positions.
    for (const QString& kind : {tx(QStringLiteral("Novi email")), tx(QStringLiteral("Odgovor/proslijeđivanje"))})
        m_kinds->addTopLevelItem(new QTreeWidgetItem(QStringList{kind}));
    m_kinds->setMaximumWidth(190);
    // Its one column keeps the width it was left at, like every list's.
    m_kinds->header()->setStretchLastSection(false);
    // 180 is only the starting width: restoreListLayout runs after it, so a width saved by
    // saveListLayout at the end of run() takes over.
    m_kinds->header()->resizeSection(0, 180);
    VelmoraDll::restoreListLayout(m_kinds->header(), QStringLiteral("F_Accounts"), QStringLiteral("?L:Potpis"));
    kinds->addWidget(m_kinds);
    m_saveSignature = new QPushButton(tx(QStringLiteral("Spremi")), this);
    m_saveSignature->setObjectName(QStringLiteral("?BSAVESIGNATURE"));
    m_saveSignature->setEnabled(editable);
    kinds->addWidget(m_saveSignature);
    signature->addLayout(kinds);
    controls::registerBuiltInControls();
    // The editor comes from the component registry when that yields an HtmlEditor. When it yields
    // nothing or another type, qobject_cast gives null and a plain HtmlEditor is made instead, so
    // m_editor is never null after this.
    m_editor = qobject_cast<controls::HtmlEditor*>(
        vrt::ComponentRegistry::instance().create(QString::fromLatin1(controls::kHtmlEditorProgId), this));
    if (!m_editor)
        m_editor = new controls::HtmlEditor(this);
    m_editor->setObjectName(QStringLiteral("?E"));
    m_editor->setTranslate([](const QString& t) { return tx(t); });
    m_editor->setEditorProperty(QStringLiteral("useEnterAsBR"), 1);
    m_editor->setEditorProperty(QStringLiteral("DocumentHTML"), QString());
    m_editor->setEditorProperty(QStringLiteral("HiddenButtons"),
                                QStringLiteral("Toggle;Form;RemoteImage;Table;Spell Check;Undo;Redo;indent;Unindent;Print;unorderedlist;orderedlist"));
    m_editor->setEditorProperty(QStringLiteral("HiddenContextMenus"), QStringLiteral("MiscSource;MiscStyle"));
    m_editor->setEditorProperty(QStringLiteral("baseUrl"), QStringLiteral("\"about:blank\""));
    m_editor->setEditorProperty(QStringLiteral("CSShttp"), 1);
    m_editor->setEditorProperty(QStringLiteral("showDOMToolbar"), 0);
    // The style sheet is sty.css in the data folder, given to the editor as a file URL.
    m_editor->setEditorProperty(QStringLiteral("cssText"), QStringLiteral("file:///") + dataFolder() + QStringLiteral("/sty.css"));
    m_editor->setEditorProperty(QStringLiteral("AlwaysConvertUnicodeCharacters"), 0);
    // The editor follows the same editable flag as the entries, so a request without editing shows
    // the signature but cannot change it.
    m_editor->setEnabled(editable);
    m_editor->setMinimumHeight(140);
    // The editing keys act through the key hook, as in the mail editor; the editor works
    // without it.
    vrt::ComponentRegistry::instance().createOrRegister(QStringLiteral("Tessmark.CKeysHook.1"), QStringLiteral("tessmark"),
                                                        m_editor);
    signature->addWidget(m_editor, 1);
    layout->addLayout(signature, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("?OK"));
    m_cancel = buttons->addButton(tx(QStringLiteral("Prekid")), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("?CANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &AccountForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AccountForm::reject);
    layout->addWidget(buttons);
    // Enter belongs to the editor and the entries, not to the OK button.
    for (QPushButton* b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // Switching kinds reloads the editor from the chosen kind's file. A null item gives index -1,
    // which loadSignature ignores.
    connect(m_kinds, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem* before) {
        // Text typed while no kind was chosen is for the kind the user then chooses.
        if (!before && m_editor->isModified())
            return;
        loadSignature(m_kinds->indexOfTopLevelItem(item));
    });
    connect(m_saveSignature, &QPushButton::clicked, this, &AccountForm::saveSignature);

    // The controller's fields read and write the buffer directly rather than the widgets. Text
    // fields go through their member pointers, DEFAULT as a number (text "1" becomes 1), and the
    // SSL flags as their stored text.
    std::vector<vrt::FormField> fields;
    eachAccountField([&](const TextField& t) {
        fields.push_back({QLatin1String(t.name), QString(), [m = t.member] { return q(ACC().*m); },
                          [m = t.member](const QString& v) { ACC().*m = v.toStdString(); }});
    });
    fields.push_back({QStringLiteral("DEFAULT"), QString(), [] { return QString::number(ACC().DEFAULT); },
                      [](const QString& v) { ACC().DEFAULT = uint8_t(v.toInt()); }});
    for (auto [name, member] : {std::pair{"POPSSL", &Accounts_Rec::POPSSL}, std::pair{"SMTPSSL", &Accounts_Rec::SMTPSSL}})
        fields.push_back({QLatin1String(name), QString(), [m = member] { return q(ACC().*m); },
                          [m = member](const QString& v) { ACC().*m = v.toStdString(); }});
    m_controller.setFields(std::move(fields));
    // Enter moves from field to field; a right click on the tabs lists them all.
    std::vector<QWidget*> entries;
    for (const auto& [name, e] : m_entries)
        entries.push_back(e);
    SSTF::ENTERISTABCLASS* enterKeys = SSTF::enterMovesOn(this, entries);
    // On a check box too: Enter there would otherwise save and close the form.
    for (QCheckBox* box : {m_default, m_popSsl, m_smtpSsl})
        enterKeys->ALERTIT(box, Qt::Key_Return, true);
    SBRW::tabMenu(this, {m_sheet});
    // 620 by 560 is only the size before restorePlace, which may replace it with the place
    // savePlace stored at the end of run().
    resize(620, 560);
    restorePlace(*this, QStringLiteral("F_Accounts"));
}

AccountForm::~AccountForm() = default;

// Null for a name no entry was made for. The callers in this file pass only table names, so they
// always get an entry.
QLineEdit* AccountForm::entry(const QString& field) const
{
    const auto it = m_entries.find(field);
    return it == m_entries.end() ? nullptr : it->second;
}

// Copies the buffer into the widgets. DEFAULT checks its box only when it is exactly 1; each SSL
// box is checked only when its trimmed text is "1", so " 1 " checks it and "yes" does not.
void AccountForm::fromRecord()
{
    eachAccountField([&](const TextField& t) { entry(QLatin1String(t.name))->setText(q(ACC().*t.member)); });
    m_default->setChecked(ACC().DEFAULT == 1);
    m_popSsl->setChecked(q(ACC().POPSSL).trimmed() == QLatin1String("1"));
    m_smtpSsl->setChecked(q(ACC().SMTPSSL).trimmed() == QLatin1String("1"));
}

// Copies the widgets back into the buffer, but only when the request allows editing, so a request
// without editing leaves the buffer as it was read. The check boxes are written as 1/0 and
// "1"/"0".
void AccountForm::toRecord()
{
    if (!m_controller.editable())
        return;
    eachAccountField([&](const TextField& t) { ACC().*t.member = entry(QLatin1String(t.name))->text().toStdString(); });
    ACC().DEFAULT = m_default->isChecked() ? 1 : 0;
    ACC().POPSSL = m_popSsl->isChecked() ? "1" : "0";
    ACC().SMTPSSL = m_smtpSsl->isChecked() ? "1" : "0";
}

// When open() fails, returns the controller's response at once without showing anything. After the
// modal run it saves the window place and the signature list's column width for the next opening,
// and cancels through the controller a dialog closed with no response.
int AccountForm::run()
{
    if (!m_controller.open())
        return m_controller.response();
    fromRecord();
    const int request = m_controller.request();
    // The new-message signature shows at once, a new account's too: what is typed into the
    // editor always belongs to a kind.
    chooseSignatureKind(0);
    // Changes and deletes start in the account name; other requests leave focus where Qt puts it.
    if (request == vrt::CHANGE_RECORD || request == vrt::DELETE_RECORD)
        entry(QStringLiteral("NAZIV"))->setFocus();
    pxp::themeLibraryWindow(this);
    vrt::runModal(*this);
    savePlace(*this, QStringLiteral("F_Accounts"));
    VelmoraDll::saveListLayout(m_kinds->header(), QStringLiteral("F_Accounts"), QStringLiteral("?L:Potpis"));
    if (m_controller.response() == vrt::RESPONSE_NONE)
        m_controller.cancel();
    return m_controller.response();
}

// Loads the chosen kind's signature file into the editor. Rows other than 0 and 1, such as -1 from
// a null item, do nothing.
void AccountForm::loadSignature(int row)
{
    if (row != 0 && row != 1)
        return;
    // What was typed and not saved with "Spremi" is let go.
    const QString path = signaturePath(dataFolder(), ACC().ID, row == 0 ? Signature::NewEmail : Signature::ReplyEmail);
    QString why;
    // One the editor cannot show stays as it is: the editor is left empty and read-only. A
    // signature in a folder another user owns may be planted for the user's mail: never shown.
    const bool planted = vrt::othersFolder(QFileInfo(path).absolutePath(), &why);
    if (planted)
        m_editor->refuseDocument(path);
    // A message appears only when there is a reason, so an editor that fails without one stays
    // silent. A reason from othersFolder is shown as given; one from the editor is translated.
    if ((planted || !m_editor->openDocument(path, &why)) && !why.isEmpty())
        vrt::message(tx(QStringLiteral("Potpis se ne može prikazati pa ostaje kakav jest:")) + QLatin1Char('\n') + path +
                         QLatin1Char('\n') + (planted ? why : tx(why)),
                     {}, vrt::Icon::Exclamation);
}

// Selecting the row fires currentItemChanged, which loads that kind's signature.
void AccountForm::chooseSignatureKind(int row)
{
    m_kinds->setCurrentItem(m_kinds->topLevelItem(row));
}

int AccountForm::signatureKind() const
{
    return m_kinds->indexOfTopLevelItem(m_kinds->currentItem());
}

// Writes the entries back, then saves the editor to the chosen kind's file, named from ACC().ID.
// Returns true when the file was written or nothing needed saving, and false after a message,
// which accept() takes as a reason to keep the form open.
bool AccountForm::saveSignature()
{
    toRecord();
    const int row = signatureKind();
    if (row != 0 && row != 1) {
        // Nothing typed has nowhere to go; typed text is not let go without a word.
        if (!m_editor->isModified())
            return true;
        vrt::message(tx(QStringLiteral("Odaberite za koje poruke je potpis: \"Novi email\" ili \"Odgovor/proslijeđivanje\".")), {},
                     vrt::Icon::Exclamation);
        m_kinds->setFocus();
        return false;
    }
    const QString path = signaturePath(dataFolder(), ACC().ID, row == 0 ? Signature::NewEmail : Signature::ReplyEmail);
    QString why;
    // Missing folders are made private by the save; one that is there keeps its mode.
    if (m_editor->saveDocument(path, &why))
        return true;
    vrt::message(vrt::notSavedText(path, tx(why)), {}, vrt::Icon::Exclamation);
    return false;
}

// The entries go into the buffer before anything is checked, so every later step sees what the
// form shows.
void AccountForm::accept()
{
    toRecord();
    // The id is read now, before m_controller.ok() runs, because the signature files removed
    // afterwards are named from it.
    const long id = ACC().ID;
    if (m_controller.request() == vrt::DELETE_RECORD) {
        // Deleting touches no other account and saves no signature: the account's files go,
        // its mail's bodies and attachments once their rows are gone. The mail is listed under
        // the delete's write lock, with any korbelsteen stored while the form was open.
        std::vector<AccountMail> mail;
        const QString folder = dataFolder();
        // `listed` lives until the end of this block, across m_controller.ok(). Its callback fills
        // mail through accountMailFiles with the connection and account id it is handed.
        const vrt::GuardedDelete listed(Access(Tbl::Accounts), id, {},
                                        [&mail, folder](vrt::odbc::Connection& c, int64_t account, vrt::odbc::Error* e) {
                                            return accountMailFiles(c, long(account), folder, mail, e);
                                        });
        // A false from ok() returns with the form open and no file removed; signatures and mail
        // files go only after the controller reports success.
        if (!m_controller.ok())
            return;
        removeSignatures(dataFolder(), id);
        // removeMailFilesLeft removes only the files of mail whose rows are gone.
        removeMailFilesLeft(mail);
        QDialog::accept();
        return;
    }
    const bool isDefault = ACC().DEFAULT == 1;
    // A default account without an SMTP host is refused only when editing is allowed. The SMTP
    // page (tab 1) is brought forward and its host entry focused.
    if (isDefault && m_controller.editable() && QString::fromStdString(ACC().SMTPHOST).trimmed().isEmpty()) {
        vrt::message(tx(QStringLiteral("Standardni račun mora imati SMTP server je služi za slanje email-a !")), {}, vrt::Icon::Hand);
        m_sheet->setCurrentIndex(1);
        entry(QStringLiteral("SMTPHOST"))->setFocus();
        return;
    }
    // The signature first: one that cannot be kept holds the form open with its text, before
    // the account is stored. Only a signature typed into is written: one made by hand
    // elsewhere keeps what the editor cannot hold (its borders, its styles).
    if (m_controller.editable() && m_editor->changedSinceOpened() && !saveSignature())
        return;
    // A false from ok() keeps the dialog open, with the signature already written.
    if (!m_controller.ok())
        return;
    QDialog::accept();
}

void AccountForm::reject()
{
    // A new account that is not kept takes the signatures saved for it along.
    if (m_controller.request() == vrt::INSERT_RECORD && m_controller.response() == vrt::RESPONSE_NONE)
        removeSignatures(dataFolder(), ACC().ID);
    // The controller is cancelled before the dialog closes, whatever the request.
    m_controller.cancel();
    QDialog::reject();
}

// Each entry has this form as its filter. restoreFromHistory gets the event first, and only an
// event it does not take goes on to QDialog.
bool AccountForm::eventFilter(QObject* watched, QEvent* event)
{
    return restoreFromHistory(m_controller, watched, event) || QDialog::eventFilter(watched, event);
}

namespace {

// The default account saved and every other account's mark cleared in one step: a refused
// clearing keeps the account as it was stored, never two defaults.
class AccountTarget : public reserved::NotedTarget {
public:
    AccountTarget() : reserved::NotedTarget(Tbl::Accounts) {}
    // Only a default account needs the extra step. Without a connection for this thread it is
    // saved like any other, with no clearing.
    bool save() override
    {
        m_why.clear();
        if (ACC().DEFAULT != 1)
            return reserved::NotedTarget::save();
        vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
        if (!c)
            return reserved::NotedTarget::save();
        // Readers are suspended before the transaction opens, and both the save and the clearing
        // run inside it. On any failure the transaction is never committed here.
        corvalde::ThreadSession().suspendReaders();
        vrt::odbc::Transaction t(*c);
        if (!reserved::NotedTarget::save())
            return false;
        // Commits only when every other default was cleared. For example, when account 5 is saved
        // as default while accounts 2 and 7 are marked, both are set to 0, and then all three
        // changes commit together.
        if (clearOtherDefaults(ACC().ID, m_why) && t.commit())
            return true;
        // A reason from the clearing wins; otherwise the connection's error text is used, which
        // also covers a failed commit.
        if (m_why.isEmpty())
            m_why = QString::fromStdString(c->error().text);
        return false;
    }
    // Falls back to the base class's error when the clearing left none, as after a failed base
    // save.
    QString lastError() const override { return m_why.isEmpty() ? reserved::NotedTarget::lastError() : m_why; }

private:
    QString m_why;
};

} // namespace

int F_Accounts(QWidget* parent)
{
    // The request is read and both globals reset before the form opens; the response is written
    // back as a byte once run() returns.
    const int request = GLOBALREQUEST;
    GLOBALREQUEST = 0;
    GLOBALRESPONSE = 0;
    AccountTarget target;
    AccountForm form(target, request, parent);
    const int response = form.run();
    GLOBALRESPONSE = uint8_t(response);
    return response;
}

} // namespace mailpeople
