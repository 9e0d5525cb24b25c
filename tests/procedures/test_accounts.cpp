/*
 * Tests of the account form and the accounts window, run as the program runs them:
 * ScopedDialogRunner hands each modal dialog the code opens to a lambda that works it and answers
 * its result. Accounts are seeded straight through the table buffer, and outcomes are checked in
 * the database with query and number, in Standard.ini, in signature files under the data folder,
 * and in the texts the test presenter collected, which each step clears first. Failures are staged
 * with a write hook that answers ENOSPC, a temporary SQL trigger, a lock holder, files owned by
 * another user, and a second process writing the signature.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include "controls/HtmlEditor.h"
#include "procedures/contacts/AccountForm.h"
#include "procedures/contacts/Accounts.h"
#include "procedures/common/ListLayout.h"
#include "procedures/common/ListLayoutView.h"
#include "procedures/contacts/AccountsWindow.h"
#include "protocols/MailHtml.h"
#include "protocols/MailNames.h"
#include "procedures/common/MailSettings.h"
#include "runtime/BrowseView.h"
#include "runtime/FileBrowse.h"
#include "runtime/FileReplace.h"
#include "runtime/IniFile.h"
#include "runtime/WindowManager.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/support/Dovecot.h"
#include "tests/support/MailSamples.h"
#include "tests/support/FileModes.h"
#include "tests/support/TypeKeys.h"
#include "tests/support/LanguageChange.h"
#include "tests/support/LockHolder.h"

using namespace mailpeople;

namespace {

// Every text the presenter showed since its last clear, in order; tests compare whole lists, so an
// unexpected extra message fails them too.
QStringList messages() { return testsupport::presenter().texts(); }

struct AccountValues {
    QString name, smtp;
    bool isDefault = false;
    QString popHost, popUser, popPassword, popPort;
};

// Fills the open account form as a user would.
void fillForm(AccountForm& f, const AccountValues& v)
{
    f.entry("NAZIV")->setText(v.name);
    f.entry("EMAIL")->setText(v.name.toLower() + "@primjer.hr");
    f.entry("SMTPHOST")->setText(v.smtp);
    f.entry("POPHOSTNAME")->setText(v.popHost);
    f.entry("POPUSERNAME")->setText(v.popUser);
    f.entry("POPPASSWORD")->setText(v.popPassword);
    f.entry("POPPORT")->setText(v.popPort);
    f.defaultBox()->setChecked(v.isDefault);
}

} // namespace

class AccountsTest : public OrganiserListsTest {
protected:
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        if (IsSkipped())
            return;
        // Cleared after the base set-up so nothing it showed is counted in a test's messages.
        testsupport::presenter().clear();
    }
    // Inserts through the table buffer, not the form, so no folders or signatures are made; the
    // answer is the ID the insert leaves in the buffer.
    int addAccount(const std::string& name, int isDefault, const std::string& smtp = "smtp.primjer.hr")
    {
        Access(Tbl::Accounts).clearBuffer();
        ACC().NAZIV = name;
        ACC().DEFAULT = uint8_t(isDefault);
        ACC().SMTPHOST = smtp;
        EXPECT_EQ(Access(Tbl::Accounts).Insert(), 0);
        return ACC().ID;
    }
    // The first column of the first row as an integer, or -1 when the query answers no rows.
    int number(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? -1 : std::stoi(r[0]);
    }
    // Ordered by ID so the list compares the same on every run.
    std::vector<std::string> defaults() { return query("SELECT NAZIV FROM ACCOUNTS WHERE \"DEFAULT\" = 1 ORDER BY ID"); }
    QString ini(const QString& section, const QString& key)
    {
        // A fresh read each call, so it sees what the window wrote to disk, not a cached value.
        return vrt::IniFile(m_folder->file("Standard.ini")).get(section, key);
    }
    // Runs F_Accounts on account `id` (0: a new one, primed as the list primes it) and lets
    // `drive` work the open form; answers the form's response.
    int runForm(int request, int id, const std::function<void(AccountForm&)>& drive)
    {
        // The record is put into the buffer as the list would before the form runs; for
        // INSERT_RECORD priming gives the new account its ID, which drive lambdas read from
        // ACC().ID before anything is stored.
        vrt::FileBrowseSource target(Access(Tbl::Accounts), Relate(Tbl::Accounts), {});
        if (request == vrt::INSERT_RECORD)
            EXPECT_TRUE(target.primeRecord());
        else
            EXPECT_TRUE(target.load(qlonglong(id)));
        // Only the account form is driven; any other dialog answers its current result untouched.
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            if (auto* f = qobject_cast<AccountForm*>(&d))
                drive(*f);
            return d.result();
        });
        // F_Accounts takes its request from this global, so it is set last, right before the call.
        GLOBALREQUEST = uint8_t(request);
        return F_Accounts();
    }
};

TEST_F(AccountsTest, EveryAccountGetsWhatItMissesOfItsFoldersOnce)
{
    const int a = addAccount("Posao", 0);
    const int b = addAccount("Kuća", 0);
    // B has its root and inbox already; a standard folder it lacks is added under that root.
    Access(Tbl::Inbox).clearBuffer();
    // B's root is made by hand with TATAID left at its cleared value, the mark the checks below
    // read as a root (TATAID = 0).
    INB().ACCOUNTID = b;
    INB().NAZIV = "Kuća";
    INB().ENNAZIV = "xInbox";
    ASSERT_EQ(Access(Tbl::Inbox).Insert(), 0);
    const int bRoot = INB().ID;
    Access(Tbl::Inbox).clearBuffer();
    INB().ACCOUNTID = b;
    INB().NAZIV = "Moja pošta";
    INB().ENNAZIV = "xInbox_1";
    INB().TATAID = bRoot;
    ASSERT_EQ(Access(Tbl::Inbox).Insert(), 0);

    ASSERT_TRUE(ProvjeriInbox());
    // Each row reads key|shown name|is-root, in REDOSLIJED order, so both the names and the
    // folders' order are checked.
    const auto rows = query("SELECT ENNAZIV || '|' || NAZIV || '|' || (TATAID = 0) FROM INBOX WHERE ACCOUNTID = " +
                            std::to_string(a) + " ORDER BY REDOSLIJED");
    EXPECT_EQ(rows, (std::vector<std::string>{"xInbox|Posao|1", "xInbox_1|Ulazna pošta|0", "xSent_1|Poslano|0",
                                              "xDraft_1|Spremljeno|0", "xDeleted_1|Obrisano|0", "xJunk_1|Smeće|0"}));
    const int aRoot = number("SELECT ID FROM INBOX WHERE ACCOUNTID = " + std::to_string(a) + " AND ENNAZIV = 'xInbox'");
    // A gets a root plus five folders under it; B already had its root and xInbox_1, so it gets
    // four more, making six for each.
    EXPECT_EQ(number("SELECT COUNT(*) FROM INBOX WHERE ACCOUNTID = " + std::to_string(a) + " AND TATAID = " + std::to_string(aRoot)), 5);
    EXPECT_EQ(number("SELECT COUNT(*) FROM INBOX WHERE ACCOUNTID = " + std::to_string(b)), 6);
    EXPECT_EQ(number("SELECT COUNT(*) FROM INBOX WHERE ACCOUNTID = " + std::to_string(b) + " AND TATAID = " + std::to_string(bRoot)), 5);
    EXPECT_EQ(query("SELECT NAZIV FROM INBOX WHERE ENNAZIV = 'xInbox_1' AND ACCOUNTID = " + std::to_string(b))[0], "Moja pošta")
        << "a folder that is there is left as it is";

    ASSERT_TRUE(ProvjeriInbox());
    // Twelve is six per account: the second run finds every folder and adds none.
    EXPECT_EQ(number("SELECT COUNT(*) FROM INBOX"), 12) << "a second run adds nothing";
}

TEST_F(AccountsTest, TheDefaultFlagMovesToTheAccountSavedAsDefault)
{
    const int first = addAccount("Prvi", 1);
    const int second = addAccount("Drugi", 0);
    const int third = addAccount("Treći", 0);

    struct Case {
        const char* what;
        int account;
        bool makeDefault;
        QString smtp;
        int response;
        std::vector<std::string> defaults;
        QStringList messages;
    };
    const QString refused = "Standardni račun mora imati SMTP server je služi za slanje email-a !";
    // The cases run in order on the same rows, each starting from what the previous one left: the
    // refused save keeps Prvi as default, and only the third moves the mark to Drugi.
    const Case cases[] = {
        {"not the default: no other account is touched", third, false, "", vrt::REQUEST_COMPLETED, {"Prvi"}, {}},
        {"the default without SMTP host is refused and nothing is written", second, true, "  ", vrt::REQUEST_CANCELLED, {"Prvi"}, {refused}},
        {"a second default leaves only the one just saved", second, true, "smtp.drugi.hr", vrt::REQUEST_COMPLETED, {"Drugi"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::presenter().clear();
        bool stayedOpen = false;
        const int response = runForm(vrt::CHANGE_RECORD, c.account, [&](AccountForm& f) {
            f.defaultBox()->setChecked(c.makeDefault);
            f.entry("SMTPHOST")->setText(c.smtp);
            f.okButton()->click();
            // A form still open after OK (result 0) with a message shown is the refusal; it is
            // cancelled here so runForm can return.
            stayedOpen = f.result() == 0 && !messages().isEmpty();
            if (stayedOpen) {
                EXPECT_EQ(f.sheet()->currentIndex(), 1) << "the SMTP tab is shown";
                f.cancelButton()->click();
            }
        });
        EXPECT_EQ(response, c.response);
        EXPECT_EQ(defaults(), c.defaults);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(stayedOpen, !c.messages.isEmpty());
    }
    // The host the third case typed was stored with the account.
    EXPECT_EQ(query("SELECT SMTPHOST FROM ACCOUNTS WHERE ID = " + std::to_string(second))[0], "smtp.drugi.hr");
    (void)first;

    // The other account's mark cannot be cleared (a rule of another program's): the account is
    // not stored as the default either, and the form stays with the reason.
    query("CREATE TEMP TRIGGER keepMark BEFORE UPDATE OF \"DEFAULT\" ON ACCOUNTS WHEN OLD.ID = " + std::to_string(second)
          + " BEGIN SELECT RAISE(ABORT, 'oznaka zaključana'); END");
    // The trigger is dropped at scope end even when an assertion leaves the test early, so it
    // cannot reach a later statement.
    const testsupport::OnScopeExit dropTrigger([&] { query("DROP TRIGGER keepMark"); });
    // Read before the form so the check at the end shows the typed host was not stored either.
    const std::string smtpStored = query("SELECT SMTPHOST FROM ACCOUNTS WHERE ID = " + std::to_string(third))[0];
    testsupport::presenter().clear();
    QStringList told;
    const int response = runForm(vrt::CHANGE_RECORD, third, [&](AccountForm& f) {
        f.defaultBox()->setChecked(true);
        f.entry("SMTPHOST")->setText("smtp.treci.hr");
        f.okButton()->click();
        // A form that closed leaves a marker instead of messages, so the check below fails and
        // shows why.
        told = f.result() == 0 ? messages() : QStringList{QStringLiteral("closed")};
        f.cancelButton()->click();
    });
    EXPECT_TRUE(told.join('|').contains(QString::fromUtf8("oznaka zaključana"))) << told.join('|').toStdString();
    EXPECT_EQ(response, vrt::REQUEST_CANCELLED);
    EXPECT_EQ(defaults(), std::vector<std::string>{"Drugi"});
    EXPECT_EQ(query("SELECT SMTPHOST FROM ACCOUNTS WHERE ID = " + std::to_string(third))[0], smtpStored);
}

// The signature editor gets the key hook when the form opens: Ctrl+A and Ctrl+Delete act once.
TEST_F(AccountsTest, TheSignatureEditorHasTheKeyHook)
{
    const int account = addAccount("Prvi", 1);
    bool hooked = false;
    QString left;
    runForm(vrt::CHANGE_RECORD, account, [&](AccountForm& f) {
        // The hook is found as a child object by that name on the editor.
        hooked = f.editor()->findChild<QObject*>(QStringLiteral("CKeysHook")) != nullptr;
        QTextEdit* edit = f.editor()->textEdit();
        edit->setPlainText(QStringLiteral("abc def"));
        edit->setFocus();
        // Ctrl+Home puts the cursor at the start, so Ctrl+Delete takes the word "abc" with its
        // space and leaves "def".
        QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
        left = edit->toPlainText();
        f.cancelButton()->click();
    });
    EXPECT_TRUE(hooked);
    EXPECT_EQ(left, QStringLiteral("def")) << "Ctrl+Delete deletes the word";
}

TEST_F(AccountsTest, DeletingTheDefaultAccountTouchesNoOtherAccountAndTakesItsFoldersAndSignatures)
{
    const int other = addAccount("Drugi", 0);
    // The empty SMTP host shows a deleted default account is not held to the host rule a saved one
    // is.
    const int gone = addAccount("Prvi", 1, "");
    // Both accounts get their six folders, so the counts below start at twelve.
    ASSERT_TRUE(ProvjeriInbox());
    for (Signature s : {Signature::NewEmail, Signature::ReplyEmail}) {
        const QString path = signaturePath(m_folder->path(), gone, s);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>Pozdrav</p>");
    }
    // Each account's mails in its inbox: a body file and an attachment each.
    std::map<int, QStringList> mailFiles;
    for (const int account : {gone, other})
        for (int n = 1; n <= 3; ++n) {
            const std::string messageId = std::to_string(account) + "_uidl" + std::to_string(n);
            // The mail goes into that account's xInbox_1; its message ID such as "5_uidl2" is
            // unique per account and number, so the ID can be read back by it.
            query("INSERT INTO EMAIL (INBOXID, MESSAGEID) SELECT ID, '" + messageId + "' FROM INBOX WHERE ACCOUNTID = "
                  + std::to_string(account) + " AND ENNAZIV = 'xInbox_1'");
            const long id = number("SELECT ID FROM EMAIL WHERE MESSAGEID = '" + messageId + "'");
            query("INSERT INTO EMAILATTACH (IDEMAIL, NAZIV) VALUES (" + std::to_string(id) + ", 'račun.pdf')");
            const QString body = controls::bodyFilePath(m_folder->path(), QString::fromStdString(messageId));
            const QString attachment = controls::attachmentFile(m_folder->file("Email/Files"), id, QStringLiteral("račun.pdf"));
            for (const QString& file : {body, attachment}) {
                QDir().mkpath(QFileInfo(file).path());
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("x");
                mailFiles[account] << file;
            }
        }
    // One more korbelsteen stores after the question, while OK waits for the database: the
    // delete takes only what it named, so nothing goes and that is said.
    const std::string later = std::to_string(gone) + "_uidl9";
    const QString laterBody = controls::bodyFilePath(m_folder->path(), QString::fromStdString(later));
    // 900009 is the ID the lock holder's SQL gives the late mail, so this attachment file belongs
    // to that row.
    const QString laterAttachment = controls::attachmentFile(m_folder->file("Email/Files"), 900009, QStringLiteral("račun.pdf"));
    for (const QString& file : {laterBody, laterAttachment}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        mailFiles[gone] << file;
    }
    // The program's own error manager: the refusal it tells shows.
    vrt::ErrorClass errors;
    corvalde::BindThreadManagers(&errors);
    // The fixture's own manager is bound back at scope end, even after a failed assertion.
    const testsupport::OnScopeExit rebind([this] { corvalde::BindThreadManagers(&m_errors); });
    // %1 is the mail count the question names: 3 the first time, 4 once the late mail is in.
    const QString folders = QString::fromUtf8("Brisanjem zapisa obrisat će se i: direktoriji računa (6); poruke u njima (%1). "
                                              "Želite li nastaviti?");
    testsupport::presenter().clear();
    // The queued Yes answers the question, so the delete goes ahead to the point where the
    // database is needed.
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    bool waited = false;
    int response = runForm(vrt::DELETE_RECORD, gone, [&](AccountForm& f) {
        // In delete mode the signature cannot be saved.
        EXPECT_FALSE(f.saveSignatureButton()->isEnabled());
        // The holder keeps the database busy with a write that adds the late mail to the deleted
        // account's inbox; it lets go only when the program waits on it, so that mail lands after
        // the question was answered.
        testsupport::LockHolder holder(QString::fromStdString(vrt::odbc::databaseOf(GLO::OWNER)), m_folder->file("release"),
                                       testsupport::LockHolder::Writes,
                                       QString::fromStdString("INSERT INTO EMAIL (ID, INBOXID, MESSAGEID) SELECT 900009, ID, '" + later
                                                              + "' FROM INBOX WHERE ACCOUNTID = " + std::to_string(gone)
                                                              + " AND ENNAZIV = 'xInbox_1'; INSERT INTO EMAILATTACH (IDEMAIL, NAZIV) VALUES (900009, 'račun.pdf')"));
        ASSERT_TRUE(holder.ready());
        testsupport::ReleasedWhenWaitedFor letGo(holder);
        f.okButton()->click();
        waited = letGo.waited();
    });
    EXPECT_TRUE(waited) << "the delete waited for the other program";
    EXPECT_NE(response, vrt::REQUEST_COMPLETED);
    // The question named three mails; the delete finds four and tells that records were added
    // rather than taking the unnamed one.
    EXPECT_EQ(messages(), (QStringList{folders.arg(3), vrt::recordsAddedText()}));
    // Seven is the six mails made above plus the late one: nothing was deleted.
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 7);
    for (const QString& file : mailFiles[gone])
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();

    // Asked again, naming the mail as it now stands: Yes takes it all, with its files.
    testsupport::presenter().clear();
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    response = runForm(vrt::DELETE_RECORD, gone, [&](AccountForm& f) { f.okButton()->click(); });
    // The second question counts four, the late mail included, and no SMTP question comes between.
    EXPECT_EQ(messages(), QStringList{folders.arg(4)}) << "no SMTP host is asked of an account that goes";
    // The deleted account's mail goes with its files; the other account's stays whole.
    for (const QString& file : mailFiles[gone])
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    for (const QString& file : mailFiles[other])
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    // Three mails and attachments stay, the other account's.
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 3);
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAILATTACH"), 3);
    EXPECT_EQ(response, vrt::REQUEST_COMPLETED);
    EXPECT_EQ(number("SELECT COUNT(*) FROM ACCOUNTS"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM INBOX WHERE ACCOUNTID = " + std::to_string(gone)), 0);
    // The other account keeps all six of its folders.
    EXPECT_EQ(number("SELECT COUNT(*) FROM INBOX WHERE ACCOUNTID = " + std::to_string(other)), 6);
    EXPECT_FALSE(QFile::exists(signaturePath(m_folder->path(), gone, Signature::NewEmail)));
    EXPECT_FALSE(QFile::exists(signaturePath(m_folder->path(), gone, Signature::ReplyEmail)));
}

TEST_F(AccountsTest, SignaturesAreSavedUnderThePrimedIdAndAnUnsavedEditIsLetGo)
{
    // 022 leaves group and others able to read new files, so the privacy check below can pass only
    // if the program sets the modes itself.
    testsupport::ScopedUmask openToAll(022);
    int id = 0;
    const int response = runForm(vrt::INSERT_RECORD, 0, [&](AccountForm& f) {
        // The ID primed before the form, under which the signature is saved while the account is
        // not yet stored.
        id = ACC().ID;
        EXPECT_EQ(f.heading()->text(), "Unos novog zapisa");
        fillForm(f, {"Novi", "smtp.novi.hr", false, {}, {}, {}, {}});
        // Kind 1 is the reply kind; its text is saved explicitly, while kind 0's is left to OK.
        f.chooseSignatureKind(1);
        f.editor()->textEdit()->setPlainText("Odgovor potpis");
        ASSERT_TRUE(f.saveSignature());
        f.chooseSignatureKind(0);
        f.editor()->textEdit()->setPlainText("Lijep pozdrav, Novi");
        f.okButton()->click(); // saves the signature shown
    });
    ASSERT_EQ(response, vrt::REQUEST_COMPLETED);
    ASSERT_GT(id, 0);
    EXPECT_EQ(number("SELECT ID FROM ACCOUNTS WHERE NAZIV = 'Novi'"), id);
    QFile newMail(signaturePath(m_folder->path(), id, Signature::NewEmail));
    ASSERT_TRUE(newMail.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(newMail.readAll()).contains("Lijep pozdrav, Novi"));
    EXPECT_TRUE(signaturePath(m_folder->path(), id, Signature::NewEmail).endsWith(QString("/Documents/Signature/%1_NewEmail.html").arg(id)));
    // notPrivate lists files anyone but the user can reach; none may be listed.
    EXPECT_EQ(testsupport::notPrivate(m_folder->file("Documents/Signature")), QStringList()) << "the user's alone, whatever the umask";

    // An edit not saved with "Spremi" goes when another kind is chosen.
    runForm(vrt::CHANGE_RECORD, id, [&](AccountForm& f) {
        EXPECT_EQ(f.signatureKind(), 0);
        EXPECT_TRUE(f.editor()->textEdit()->toPlainText().contains("Lijep pozdrav, Novi")) << "loaded at opening";
        f.editor()->textEdit()->setPlainText("nespremljeno");
        // Switching kinds loads the chosen kind's file, dropping the unsaved text of the one left.
        f.chooseSignatureKind(1);
        EXPECT_EQ(f.editor()->textEdit()->toPlainText(), "Odgovor potpis");
        f.chooseSignatureKind(0);
        EXPECT_TRUE(f.editor()->textEdit()->toPlainText().contains("Lijep pozdrav, Novi"));
        f.cancelButton()->click();
    });
}

// A signature typed into a new account is kept: the new-message kind is chosen from the start,
// so OK stores it there. Should no kind be chosen, "Spremi" and OK say what to choose, in the
// user's language, and hold the form with the text until a kind takes it.
TEST_F(AccountsTest, ASignatureTypedIntoANewAccountIsKept)
{
    const auto signature = [this](int id, Signature kind) {
        // Empty when the file cannot be opened, so a missing signature and an empty one compare
        // the same.
        QFile f(signaturePath(m_folder->path(), id, kind));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    int id = 0;
    EXPECT_EQ(runForm(vrt::INSERT_RECORD, 0, [&](AccountForm& f) {
                  id = ACC().ID;
                  EXPECT_EQ(f.signatureKind(), 0) << "the new-message kind is chosen from the start";
                  fillForm(f, {"Nova", "smtp.nova.hr", false, {}, {}, {}, {}});
                  // Typed key by key into the editor, as a user would, rather than set as its
                  // text.
                  testsupport::typeKeys(f.editor()->textEdit(), QStringLiteral("Srdačan pozdrav, Đuro Žagar"));
                  f.okButton()->click();
              }),
              vrt::REQUEST_COMPLETED);
    EXPECT_TRUE(signature(id, Signature::NewEmail).contains(QStringLiteral("Srdačan pozdrav, Đuro Žagar")));

    const struct {
        int language;
        const char* says;
    } languages[] = {
        {1, "Odaberite za koje poruke je potpis: \"Novi email\" ili \"Odgovor/proslijeđivanje\"."},
        {2, "Choose which messages the signature is for: \"New email\" or \"Reply/forward\"."},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        // The expected message for each language number is listed beside it; the language is back
        // to before at the end of each pass.
        const testsupport::ScopedShippedLanguage language(l.language);
        testsupport::presenter().clear();
        const QString name = QStringLiteral("Jezik %1").arg(l.language);
        const QString typed = QStringLiteral("Pozdrav iz Čakovca %1").arg(l.language);
        bool heldOpen = false, textKept = false;
        EXPECT_EQ(runForm(vrt::INSERT_RECORD, 0, [&](AccountForm& f) {
                      id = ACC().ID;
                      fillForm(f, {name, "smtp.nova.hr", false, {}, {}, {}, {}});
                      // No kind chosen: the typed text has nowhere to go yet.
                      f.signatureKinds()->setCurrentItem(nullptr);
                      testsupport::typeKeys(f.editor()->textEdit(), typed);
                      EXPECT_FALSE(f.saveSignature());
                      f.okButton()->click();
                      // Held open means the form did not close and no account of that name was
                      // stored.
                      heldOpen = f.result() == 0 && number("SELECT COUNT(*) FROM ACCOUNTS WHERE NAZIV = '" + name.toStdString() + "'") == 0;
                      f.chooseSignatureKind(1);
                      textKept = f.editor()->textEdit()->toPlainText() == typed;
                      f.okButton()->click();
                  }),
                  vrt::REQUEST_COMPLETED);
        EXPECT_TRUE(heldOpen) << "nothing stored before a kind is chosen";
        EXPECT_TRUE(textKept) << "the text typed is the chosen kind's";
        // The message comes twice, once from Spremi and once from OK.
        EXPECT_EQ(messages(), QStringList(2, QString::fromUtf8(l.says)));
        EXPECT_TRUE(signature(id, Signature::ReplyEmail).contains(typed));
        // The text went only to the reply kind chosen after OK was held.
        EXPECT_EQ(signature(id, Signature::NewEmail), QString());
    }
}

// A signature another program wrote shows in its own letters: by the charset it declares,
// else as UTF-8 when it is, else as Windows-1250; a letter typed and "Spremi" keep every one.
// A file that is not text is refused with its reason and never saved over.
TEST_F(AccountsTest, ASignatureShowsInItsOwnLettersAndOneThatIsNotTextIsNeverSavedOver)
{
    const int id = addAccount("Potpisi", 0);
    const QString path = signaturePath(m_folder->path(), id, Signature::NewEmail);
    const QString letters = QStringLiteral("Srdačan pozdrav, Đurđa Šimić ŽUĆ");
    // The same letters in the single-byte form the case names, to be shown exactly as the UTF-8
    // ones.
    const QByteArray cp1250 = "Srda\xE8" "an pozdrav, \xD0" "ur\xF0" "a \x8A" "imi\xE6" " \x8E" "U\xC6";
    const QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01", 20);
    const struct {
        const char* what;
        QByteArray bytes;
        bool shown;
    } cases[] = {
        {"declared Windows-1250",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\"></head><body><p>" + cp1250
             + "</p></body></html>",
         true},
        {"undeclared Windows-1250", "<p>" + cp1250 + "</p>", true},
        {"undeclared UTF-8", "<p>" + letters.toUtf8() + "</p>", true},
        {"a picture", png, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::presenter().clear();
        // The file is rewritten each pass with Truncate, so a shorter case leaves no tail of the
        // one before.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        QString shown;
        runForm(vrt::CHANGE_RECORD, id, [&](AccountForm& f) {
            shown = f.editor()->textEdit()->toPlainText();
            // A letter is typed and saved, so the file is rewritten from the editor and read back
            // below.
            testsupport::typeKeys(f.editor()->textEdit(), QStringLiteral("č"));
            f.saveSignatureButton()->click();
            f.cancelButton()->click();
        });
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray onDisk = f.readAll();
        // A file that is not text shows nothing, stays byte for byte, and the message ends with
        // the reason.
        if (!c.shown) {
            EXPECT_EQ(shown, QString());
            EXPECT_EQ(onDisk, c.bytes) << "never saved over";
            ASSERT_FALSE(messages().isEmpty());
            EXPECT_TRUE(messages().first().endsWith(QStringLiteral("Datoteka nije tekst."))) << messages().first().toStdString();
            continue;
        }
        EXPECT_EQ(shown, letters);
        const std::optional<QString> read = controls::decodeHtmlFile(onDisk);
        ASSERT_TRUE(read);
        QTextDocument back;
        back.setHtml(*read);
        // The saved file decodes back to every letter, with the typed one ahead of them.
        EXPECT_EQ(back.toPlainText(), QStringLiteral("č") + letters) << "no letter lost or replaced";
        EXPECT_FALSE(onDisk.contains("\xEF\xBF\xBD")) << "no replacement character written";
    }

    // The picture, refused in English too.
    const testsupport::ScopedShippedLanguage english(2);
    testsupport::presenter().clear();
    // The file still holds the picture bytes, so merely opening the form tells the refusal again,
    // now in English.
    runForm(vrt::CHANGE_RECORD, id, [&](AccountForm& f) { f.cancelButton()->click(); });
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("The signature cannot be shown, so it stays as it is:")));
    EXPECT_TRUE(messages().first().endsWith(QStringLiteral("The file is not text."))) << messages().first().toStdString();
}

// The signature kinds keep their column as the user left it, in the form's section.
TEST_F(AccountsTest, TheSignatureKindListKeepsItsColumnWidth)
{
    const int id = addAccount("Posao", 1);
    // List layouts are read and written in the working folder, so it is pointed at the data folder
    // for this test.
    const testsupport::CwdGuard here(m_folder->path());
    ASSERT_TRUE(VelmoraDll::writeListLayout(QStringLiteral("F_Accounts"), QStringLiteral("?L:Potpis"), VelmoraDll::encodeWidths({123})));
    runForm(vrt::CHANGE_RECORD, id, [&](AccountForm& f) {
        EXPECT_EQ(f.signatureKinds()->header()->sectionSize(0), 123);
        // The list offers both kinds, new message and reply.
        EXPECT_EQ(f.signatureKinds()->topLevelItemCount(), 2);
        f.signatureKinds()->header()->resizeSection(0, 150);
        f.cancelButton()->click();
    });
    // The width the user left is written back when the form closes, even on cancel.
    EXPECT_EQ(VelmoraDll::readListLayout(QStringLiteral("F_Accounts"), QStringLiteral("?L:Potpis")), VelmoraDll::encodeWidths({150}));
}

TEST_F(AccountsTest, ACancelledNewAccountLeavesNoRowAndNoSignature)
{
    addAccount("Postojeći", 0);
    QString signature;
    const int response = runForm(vrt::INSERT_RECORD, 0, [&](AccountForm& f) {
        fillForm(f, {"Odustao", "smtp.x.hr", false, {}, {}, {}, {}});
        f.chooseSignatureKind(0);
        f.editor()->textEdit()->setPlainText("Pozdrav");
        ASSERT_TRUE(f.saveSignature());
        // The path is under the primed ID; the cancel must remove it although the file was saved.
        signature = signaturePath(m_folder->path(), ACC().ID, Signature::NewEmail);
        EXPECT_TRUE(QFile::exists(signature));
        f.cancelButton()->click();
    });
    EXPECT_EQ(response, vrt::REQUEST_CANCELLED);
    // Only the account added before the form remains.
    EXPECT_EQ(number("SELECT COUNT(*) FROM ACCOUNTS"), 1);
    EXPECT_FALSE(QFile::exists(signature)) << "no signature of an account that was never kept";
}

TEST_F(AccountsTest, TheWindowStoresTheIntervalAndCharsetInTheDataFolder)
{
    // Minutes are held within 1 to 60: -5 and 0 become 1, 61 becomes 60.
    EXPECT_EQ(clampAcceptedMinutes(-5), 1);
    EXPECT_EQ(clampAcceptedMinutes(0), 1);
    EXPECT_EQ(clampAcceptedMinutes(61), 60);
    EXPECT_EQ(clampAcceptedMinutes(7), 7);
    EXPECT_EQ(charsetNames().size(), 76);
    EXPECT_EQ(charsetNames().front(), "us-ascii");
    EXPECT_EQ(charsetNames().back(), "koi8-u");

    struct Case {
        const char* what;
        // Each minute is 6000 in the stored value, as the cases show: 5 minutes are 30000, 12
        // minutes 72000.
        QString storedCheck;   // "" = none
        QString storedCharset; // "" = none
        int shownMinutes;
        QString shownCharset;
        int typed; // -1: left alone; else typed and accepted
        QString check, charset;
    };
    // Typed 61 is accepted as 60 and stored as 60 × 6000 = 360000; typed 0 becomes 1, stored as
    // 6000.
    const Case cases[] = {
        {"first start", "", "", 5, "utf-8", -1, "30000", "utf-8"},
        {"under a minute shows 0 and is stored as 2 minutes", "3000", "windows-1250", 0, "windows-1250", -1, "12000", "windows-1250"},
        {"typed 61 is accepted as 60", "60000", "iso-8859-2", 10, "iso-8859-2", 61, "360000", "iso-8859-2"},
        {"typed 0 is accepted as 1", "60000", "utf-8", 10, "utf-8", 0, "6000", "utf-8"},
        {"a charset the list does not offer is kept", "30000", "x-nepoznat", 5, "x-nepoznat", -1, "30000", "x-nepoznat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vrt::IniFile file(m_folder->file("Standard.ini"));
        // Both keys are removed each pass so no earlier case's values carry into this one.
        file.remove("Email", "Check");
        file.remove("Font", "Email");
        if (!c.storedCheck.isEmpty())
            file.put("Email", "Check", c.storedCheck);
        if (!c.storedCharset.isEmpty())
            file.put("Font", "Email", c.storedCharset);
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto* w = qobject_cast<AccountsWindow*>(&d);
            if (!w)
                return 0;
            EXPECT_EQ(w->minutes()->value(), c.shownMinutes);
            EXPECT_EQ(w->charsets()->currentText(), c.shownCharset);
            if (c.typed >= 0) {
                w->minutes()->setValue(c.typed);
                // setValue does not emit editingFinished, so it is emitted as a user's Enter or
                // leaving the box would.
                emit w->minutes()->editingFinished();
            }
            w->button("?CLOSE")->click();
            return w->result();
        });
        EXPECT_EQ(T_Accounti(0), vrt::REQUEST_COMPLETED);
        EXPECT_EQ(ini("Email", "Check"), c.check);
        EXPECT_EQ(ini("Font", "Email"), c.charset);
        // The mail program reads the same stored value as a number.
        EXPECT_EQ(mailCheckHundredths(m_folder->path()), c.check.toInt());
    }
}

// Mail settings that cannot be written as the window closes (the disk full) are told with
// their reason and stay in the window; Zatvori once there is room stores them. Values the user
// left as they were are told too, and the window closes: nothing of theirs is lost.
TEST_F(AccountsTest, MailSettingsNotWrittenAreToldAndKeptInTheWindow)
{
    vrt::IniFile file(m_folder->file("Standard.ini"));
    const struct {
        const char* what;
        bool changed;
    } cases[] = {{"changed values", true}, {"the first start's values, never stored", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        file.remove("Email", "Check");
        file.remove("Font", "Email");
        if (c.changed) {
            // Both values are put in one call, as the window's earlier close would have left them.
            ASSERT_TRUE(file.put({{"Email", "Check", "30000"}, {"Font", "Email", "utf-8"}}));
        }
        testsupport::presenter().clear();
        const QByteArray before = m_folder->read("Standard.ini");
        QStringList told;
        bool stayed = false;
        QString keptCharset;
        int keptMinutes = 0;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto* w = qobject_cast<AccountsWindow*>(&d);
            if (!w)
                return 0;
            if (c.changed) {
                // The changed values differ from the stored ones, so closing has something to
                // write.
                w->charsets()->setCurrentIndex(w->charsets()->findText("windows-1250"));
                w->minutes()->setValue(12);
                emit w->minutes()->editingFinished();
            }
            // Every file write fails with ENOSPC only around the first Zatvori; the previous call
            // is put back right after, so the second Zatvori can write.
            vrt::FileWriteCall previous = vrt::setFileWriteCall([](int, const void*, size_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            });
            w->button("?CLOSE")->click();
            vrt::setFileWriteCall(std::move(previous));
            told = messages();
            stayed = w->result() == 0;
            keptCharset = w->charsets()->currentText();
            keptMinutes = w->minutes()->value();
            // Only a window that stayed open needs the second Zatvori, which now succeeds.
            if (stayed)
                w->button("?CLOSE")->click();
            return w->result();
        });
        EXPECT_EQ(T_Accounti(0), vrt::REQUEST_COMPLETED);
        ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Postavke nisu spremljene: "))) << told[0].toStdString();
        EXPECT_GT(told[0].size(), QStringLiteral("Postavke nisu spremljene: ").size() + 5) << "with its reason";
        EXPECT_EQ(stayed, c.changed);
        if (!c.changed) {
            // Values never changed are told as not written but close the window, and the file
            // stays byte for byte as before.
            EXPECT_EQ(m_folder->read("Standard.ini"), before) << "nothing half-written";
            continue;
        }
        EXPECT_EQ(keptCharset, "windows-1250");
        EXPECT_EQ(keptMinutes, 12);
        EXPECT_EQ(ini("Font", "Email"), "windows-1250") << "stored by the second Zatvori";
        // Twelve minutes stored as 12 × 6000 = 72000.
        EXPECT_EQ(ini("Email", "Check"), "72000");
    }
}

// The charset list opens as wide as it was left, kept in the working folder beside the
// accounts list's layout.
TEST_F(AccountsTest, TheCharsetListKeepsItsLayout)
{
    const testsupport::CwdGuard here(m_folder->path());
    ASSERT_TRUE(VelmoraDll::writeListLayout(QStringLiteral("T_Accounti"), QStringLiteral("?L:CharsetQ"), VelmoraDll::encodeWidths({173})));
    int shown = 0;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto* w = qobject_cast<AccountsWindow*>(&d);
        if (!w)
            return 0;
        // The charset box's drop-down list columns, whose width is kept.
        QHeaderView* columns = VelmoraDll::dropListColumns(w->charsets());
        shown = columns->sectionSize(0);
        columns->resizeSection(0, 201);
        w->button("?CLOSE")->click();
        return w->result();
    });
    EXPECT_EQ(T_Accounti(0), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(shown, 173);
    EXPECT_EQ(VelmoraDll::readListLayout(QStringLiteral("T_Accounti"), QStringLiteral("?L:CharsetQ")), VelmoraDll::encodeWidths({201}));
    // The accounts list's own layout is stored in the same file as well.
    EXPECT_FALSE(VelmoraDll::readListLayout(QStringLiteral("T_Accounti"), QStringLiteral("?List")).isEmpty());
}

TEST_F(AccountsTest, PickingAnAccountMakesNoFoldersAndItsCloseAnswersCancelled)
{
    addAccount("Prvi", 0);
    const int second = addAccount("Drugi", 1);
    struct Case {
        const char* button;
        int response;
    };
    // Picking mode (T_Accounti(1)) shows ?SELECT; ?CLOSE answers cancelled and ?SELECT completed.
    for (const Case c : {Case{"?CLOSE", vrt::REQUEST_CANCELLED}, Case{"?SELECT", vrt::REQUEST_COMPLETED}}) {
        SCOPED_TRACE(c.button);
        // The buffer is cleared so a picked account can only come from the window.
        Access(Tbl::Accounts).clearBuffer();
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto* w = qobject_cast<AccountsWindow*>(&d);
            EXPECT_TRUE(w->button("?SELECT")->isVisibleTo(w));
            EXPECT_TRUE(w->browse().selectId(qlonglong(second)));
            w->button(c.button)->click();
            return w->result();
        });
        EXPECT_EQ(T_Accounti(1), c.response);
        // The response is also left in the global for the caller.
        EXPECT_EQ(GLOBALRESPONSE, c.response);
        if (c.response == vrt::REQUEST_COMPLETED) {
            EXPECT_EQ(ACC().ID, second) << "the account picked is in the buffer";
        }
    }
    // Unlike adding an account, picking one makes no folders in either case.
    EXPECT_EQ(number("SELECT COUNT(*) FROM INBOX"), 0);
}

// A new user's way to mail: an account added in the window, then the mail program's receive
// against a real POP3 server on this machine.
class AccountsReceive : public AccountsTest {
protected:
    static void SetUpTestSuite()
    {
        // One server for the whole suite, with one user and two mails delivered before any test
        // runs.
        s.start({QStringLiteral("%u"), false}, [](testsupport::Dovecot& d) {
            d.addUser(QStringLiteral("ana"), QStringLiteral("tajna-lozinka"));
            d.deliver(QStringLiteral("ana"), mailsamples::plainUtf8());
            d.deliver(QStringLiteral("ana"), mailsamples::sized(1, 2000));
        });
    }
    static void TearDownTestSuite() { s.stop(); }
    void SetUp() override
    {
        // A machine without the server skips the test; a server that failed to start fails it,
        // before the data folder is made.
        if (!s.skip.isEmpty()) {
            GTEST_SKIP() << s.skip.toStdString();
        }
        ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        AccountsTest::SetUp();
    }
    // Shared by every test of the suite; stopped once in TearDownTestSuite.
    static inline testsupport::SharedDovecot s;
};

TEST_F(AccountsReceive, AnAccountAddedInTheWindowReceivesMail)
{
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        if (auto* w = qobject_cast<AccountsWindow*>(&d)) {
            // ?INSERT opens the account form while the window is open; the runner gets it too, and
            // by the time the click returns the new row is in the list.
            w->button("?INSERT")->click();
            EXPECT_EQ(w->browse().model().rowCount(), 1);
            w->button("?CLOSE")->click();
        } else if (auto* f = qobject_cast<AccountForm*>(&d)) {
            // The server's port is the one this run was given, passed as the POP port.
            fillForm(*f, {"Ana", "smtp.primjer.hr", true, "127.0.0.1", "ana", "tajna-lozinka", QString::number(s.server->port())});
            f->okButton()->click();
        }
        return d.result();
    });
    ASSERT_EQ(T_Accounti(0), vrt::REQUEST_COMPLETED);
    // Six folders: added through the window, the account gets its folders, unlike addAccount.
    ASSERT_EQ(number("SELECT COUNT(*) FROM INBOX"), 6);
    EXPECT_EQ(query("SELECT POPSSL || '|' || \"DEFAULT\" FROM ACCOUNTS"), std::vector<std::string>{"0|1"});

    QProcess p;
    p.setWorkingDirectory(m_folder->path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    // umask 0 in the child, so any private mode on the mail files comes from the program itself.
    p.setChildProcessModifier([] { ::umask(0); }); // mail stays private whatever the umask
    p.start(testsupport::binDir() + QStringLiteral("/korbelsteen"), {QStringLiteral("/SR")});
    ASSERT_TRUE(p.waitForStarted());
    // The process is killed after two minutes, with what it wrote shown in the failure.
    if (!p.waitForFinished(120000)) {
        p.kill();
        FAIL() << "korbelsteen did not end: " << p.readAll().toStdString();
    }
    const QByteArray output = p.readAll();
    EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("tajna-lozinka")) << "the password is never written out";
    // Both delivered mails land in the account's xInbox_1.
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL E JOIN INBOX I ON I.ID = E.INBOXID WHERE I.ENNAZIV = 'xInbox_1'"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL WHERE SUBJECT = '" + mailsamples::croatian().toStdString() + "'"), 1);
    EXPECT_FALSE(QDir(m_folder->file("Email")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(testsupport::notPrivate(m_folder->file("Email")), QStringList());
}

// The form's OK writes the signature only when it was changed in the form: a signature made
// by hand elsewhere keeps what the editor cannot hold. And a change is never written over
// what another program wrote there while the form was open.
TEST_F(AccountsTest, OkWritesTheSignatureOnlyWhenChangedAndNeverOverAnotherProgramsChange)
{
    int id = 0;
    ASSERT_EQ(runForm(vrt::INSERT_RECORD, 0, [&](AccountForm& f) {
                  id = ACC().ID;
                  fillForm(f, {"Potpis", "smtp.potpis.hr", false, {}, {}, {}, {}});
                  f.okButton()->click();
              }),
              vrt::REQUEST_COMPLETED);
    const QString path = signaturePath(m_folder->path(), id, Signature::NewEmail);
    const QByteArray handMade = "<html><body><table style=\"border: 2px solid #c00\"><tr><td class=\"potpis\">Ručno</td></tr></table></body></html>";
    // A new account with nothing typed writes no signature file.
    EXPECT_FALSE(QFile::exists(path)) << "a signature never typed is not written";
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(handMade) == handMade.size());
    }
    runForm(vrt::CHANGE_RECORD, id, [&](AccountForm& f) { f.okButton()->click(); });
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    // OK with no edit leaves the hand-made file byte for byte.
    EXPECT_EQ(read.readAll(), handMade) << "untouched, the hand-made signature stays as it was";
    read.close();

    testsupport::presenter().clear();
    runForm(vrt::CHANGE_RECORD, id, [&](AccountForm& f) {
        f.editor()->textEdit()->setPlainText("moja izmjena");
        // execute waits for the other process, so its write happens while the form is open, after
        // the form read the file and before OK.
        ASSERT_EQ(QProcess::execute("python3", {"-c", "import sys; open(sys.argv[1], 'w').write('drugi program')", path}), 0);
        f.okButton()->click();
    });
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "drugi program");
    ASSERT_EQ(messages().size(), 1);
    // OK keeps the other program's text and tells the user instead of writing.
    EXPECT_TRUE(messages()[0].contains("promijenio drugi program")) << messages()[0].toStdString();
}

// A reply signature the editor cannot show (over 8 MB, a FIFO) is said so when its kind is
// chosen; the editor stays empty and read-only, not showing the new-mail signature, and OK
// leaves the file as it was.
// A signatures folder another user owns (made there while the data folder was open to them)
// may hold a signature planted for the user's mail: it is never shown or saved over.
TEST_F(AccountsTest, ASignatureInAnotherUsersFolderIsNeverShownOrSavedOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user takes root";
    const int id = addAccount("Tuđi", 0);
    const QString reply = signaturePath(m_folder->path(), id, Signature::ReplyEmail);
    const QString folder = QFileInfo(reply).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile f(reply);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("<p>Podmetnuto</p>") > 0);
    }
    // Both the folder and the reply file are given to another user ID.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chown(QFile::encodeName(reply).constData(), 65534, 65534), 0);
    testsupport::ScopedEnglish english;
    VelmoraDll::refreshTranslationIfChanged(); // the form's first word comes before any window would refresh it
    testsupport::presenter().clear();
    // The message names the file, then the folder's owner as the reason.
    const auto refused = [&](const QString& path) {
        return QStringLiteral("The signature cannot be shown, so it stays as it is:\n") + path + "\n" +
               QStringLiteral("The folder %1 belongs to another user.").arg(folder);
    };
    runForm(vrt::CHANGE_RECORD, id, [&](AccountForm& f) {
        // The new-mail signature the form opens on lies in the same folder.
        ASSERT_EQ(messages().size(), 1);
        EXPECT_EQ(messages()[0], refused(signaturePath(m_folder->path(), id, Signature::NewEmail)));
        f.chooseSignatureKind(1);
        ASSERT_EQ(messages().size(), 2);
        EXPECT_EQ(messages()[1], refused(reply));
        // The editor is empty and read-only rather than showing the previous kind's text.
        EXPECT_TRUE(f.editor()->textEdit()->toPlainText().isEmpty());
        EXPECT_TRUE(f.editor()->textEdit()->isReadOnly());
        f.saveSignatureButton()->click();
        ASSERT_EQ(messages().size(), 3) << "Spremi says why it does not save";
        EXPECT_TRUE(messages()[2].contains("The file was not shown, so it is not saved over.")) << messages()[2].toStdString();
        f.okButton()->click();
    });
    QFile f(reply);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<p>Podmetnuto</p>"));
    // The folder is still the other user's: the program did not take it over.
    EXPECT_EQ(QFileInfo(folder).ownerId(), 65534u);
}

TEST_F(AccountsTest, ASignatureTheEditorCannotShowIsToldAndNeverSavedOver)
{
    const int id = addAccount("Velik", 0);
    const QString newMail = signaturePath(m_folder->path(), id, Signature::NewEmail);
    const QString reply = signaturePath(m_folder->path(), id, Signature::ReplyEmail);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(newMail).path()));
    {
        QFile f(newMail);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("<p>Novi potpis</p>") > 0);
    }
    const struct {
        const char* what;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"over 8 MB", [&] { QFile f(reply); ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(8 * 1024 * 1024 + 100)); },
         "The file is larger than 8 MB."},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(reply).constData(), 0600), 0); },
         "Not an ordinary file (a pipe, a socket or a device)."},
    };
    testsupport::ScopedEnglish english;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed first so each case makes its own file and mkfifo does not find one in the way.
        QFile::remove(reply);
        c.make();
        // Size, modification time and kind are compared after the form to show it left the file
        // untouched.
        const QFileInfo before(reply);
        testsupport::presenter().clear();
        runForm(vrt::CHANGE_RECORD, id, [&](AccountForm& f) {
            EXPECT_TRUE(f.editor()->textEdit()->toPlainText().contains("Novi potpis"));
            // The new-mail signature opens with no message; only choosing the reply kind tells
            // one.
            EXPECT_TRUE(messages().isEmpty());
            f.chooseSignatureKind(1);
            ASSERT_EQ(messages().size(), 1);
            EXPECT_EQ(messages()[0], QStringLiteral("The signature cannot be shown, so it stays as it is:\n") + reply + "\n" + c.why);
            EXPECT_TRUE(f.editor()->textEdit()->toPlainText().isEmpty()) << "not the new-mail signature";
            EXPECT_TRUE(f.editor()->textEdit()->isReadOnly());
            f.editor()->textEdit()->setFocus();
            QTest::keyClicks(f.editor()->textEdit(), "upisano");
            // Keys typed into the read-only editor do not count as a change, so OK has nothing to
            // write.
            EXPECT_FALSE(f.editor()->changedSinceOpened());
            f.saveSignatureButton()->click();
            ASSERT_EQ(messages().size(), 2) << "Spremi says why it does not save";
            EXPECT_TRUE(messages()[1].contains("The file was not shown, so it is not saved over.")) << messages()[1].toStdString();
            f.okButton()->click();
        });
        const QFileInfo after(reply);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        EXPECT_EQ(after.isFile(), before.isFile());
        // The new-mail signature shows and edits as before.
        runForm(vrt::CHANGE_RECORD, id, [&](AccountForm& f) {
            // The read-only state belonged to the unshown reply kind; the new-mail kind opens
            // editable again.
            EXPECT_FALSE(f.editor()->textEdit()->isReadOnly());
            EXPECT_TRUE(f.editor()->textEdit()->toPlainText().contains("Novi potpis"));
            f.cancelButton()->click();
        });
    }
}
