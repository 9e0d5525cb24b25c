/*
 * Tests the mail editor from argument parsing to a real send. editorArgs and readOriginal feed
 * prepareMail, which builds a new mail, reply, reply to all or forward from a stored message and
 * the signature files, and harmlessHtml strips what a quote may not carry. EmailWindow is then
 * driven by keys, clicks and scripted prompts. EmailWindowTest's SetUp stores one original message
 * with two attachment rows, its body file, one attachment file and account 7's signatures;
 * EmailSendTest adds an account on a local SMTP server. Tests that go through the blocking
 * runEditor queue a zero-delay timer to act on the visible editor inside its loop, plus a guard
 * that closes it.
 */
#include <gtest/gtest.h>

#include "controls/HtmlEditor.h"
#include "protocols/MailManager.h"
#include "protocols/MailNames.h"
#include "protocols/MimeMessage.h"
#include "corvalde/Corvalde.h"
#include "data/Dictionary.h"
#include "data/Globals.h"
#include "services/Quilvo.h"
#include "data/TableManagers.h"
#include "mailtransfer/EmailWindow.h"
#include "extensions/LimitStarts.h"
#include "chrome/MenuItemDraw.h"
#include "chrome/Menus.h"
#include "chrome/MenuWidgets.h"
#include "chrome/MenuLooks.h"
#include "procedures/common/TranslationRefresh.h"
#include "procedures/common/VelmoraDll.h"
#include "procedures/common/ListLayout.h"
#include "procedures/common/OpenFiles.h"
#include "procedures/contacts/AccountsWindow.h"
#include "procedures/contacts/ContactGroups.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "runtime/Browse.h"
#include "runtime/FileReplace.h"
#include "runtime/IniFile.h"
#include "tests/mailtransfer/SendFakes.h"
#include "tests/data/DataFixture.h"
#include "tests/support/LanguageChange.h"
#include "tests/support/ShippedTranslations.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypeKeys.h"
#include "tests/support/WaitFor.h"

#include <QAccessible>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QToolBar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <unistd.h>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

using namespace korbelsteen;

namespace {

// Creates the parent folders first, so callers can name files deep in the data folder. A failed
// open records a fatal failure but returns only from this helper; the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// The editor over the real database: the answered message and the accounts are rows, the
// signatures and stored attachments files in the data folder.
class EmailWindowTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        // When the base SetUp skipped the test, nothing is filled in.
        if (IsSkipped())
            return;
        W_First::OpenFilez();
        // Each insert starts from a cleared buffer, with only the fields set below filled in.
        Access(Tbl::EMAIL).clearBuffer();
        EM().SUBJECT = "Ponuda za ožujak";
        EM().SENDER = "Ivo Ivić";
        EM().REPLYTO = "ivo@velmora.test";
        // The user's own address is among these recipients; reply to all (mode /3) is expected to
        // leave it out.
        EM().TOO = "Ana <ana@velmora.test>;maja@velmora.test";
        EM().TOADDR = "ana@velmora.test;maja@velmora.test";
        EM().MESSAGEID = "1_original";
        EM().DATUM = 81234;
        EM().VRIJEME = 4500001;
        // Insert returns 0 on success, and ID then holds the new row's id, kept as `original` for
        // every test.
        ASSERT_EQ(Access(Tbl::EMAIL).Insert(), 0);
        original = EM().ID;
        // There are two attachment rows, but only Ponuda.pdf gets a file below, so a forward must
        // bring that one and drop Gone.txt.
        for (const char* name : {"Ponuda.pdf", "Gone.txt"}) {
            Access(Tbl::EMAILATTACH).clearBuffer();
            ATT().IDEMAIL = static_cast<int>(original);
            ATT().NAZIV = name;
            ASSERT_EQ(Access(Tbl::EMAILATTACH).Insert(), 0);
        }
        files = m_folder->file("Email/Files");
        // attachmentFile gives the place under Email/Files where message `original` keeps its
        // attachment of that name.
        kept = controls::attachmentFile(files, original, QStringLiteral("Ponuda.pdf"));
        writeFile(kept, "pdf");
        body = m_folder->file("1_original.html");
        // The body holds a script, a remote picture with an event handler and a picture pointing
        // into the data folder's Files. The quote checks expect all three to be gone.
        writeFile(body, "<html><body><p>Stari tekst</p><script>alert(1)</script>"
                        "<img src=\"http://tracker.example/x.png\" onload=\"steal()\"><img src=\"Files/Database.db\"></body></html>");
        // The signature file names begin with the account id 7, matching `account`. The new-mail
        // text and the reply text differ, so each mode's choice can be told apart.
        writeFile(m_folder->file("Documents/Signature/7_NewEmail.html"), "<html><body><p>Novi potpis</p></body></html>");
        writeFile(m_folder->file("Documents/Signature/7_ReplyEmail.html"), "<html><body><p>Odgovor potpis</p></body></html>");
    }

    qint64 original = 0;
    QString files, kept, body;
    // The sender used by every prepareMail call; its id 7 selects the signature files written in
    // SetUp.
    SenderAccount account{7, QStringLiteral("Ana Anić"), QStringLiteral("ana@velmora.test")};
};

TEST_F(EmailWindowTest, EachModePreparesItsMessage)
{
    // readOriginal keeps the attachment names in insertion order, and an id with no row gives no
    // result.
    const std::optional<OriginalMail> read = readOriginal(original);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->attachmentNames, (QStringList{"Ponuda.pdf", "Gone.txt"}));
    EXPECT_FALSE(readOriginal(original + 100));

    // For each case: the four editor arguments, the expected To and subject, a text the HTML must
    // contain, the expected attachments, and whether the old text is quoted.
    struct Case {
        QStringList args;
        QString to, subject;
        const char* has;  // in the prepared HTML
        QStringList attachments;
        bool quoted;
    };
    // Each argument carries a leading slash: the body path, the mode, the message id and a To
    // address.
    const QString id = QLatin1Char('/') + QString::number(original);
    const QString path = QLatin1Char('/') + body;
    // Mode /1 is a new mail with the new-mail signature. /0 with a To address fills To, its
    // trailing blanks trimmed, and gets the same signature; /0 without one gives no HTML at all.
    // /2 replies to the sender, and /3 also to the other recipient but not to the user. /4
    // forwards with only the attachment that has a file, and /9 gives nothing.
    const std::vector<Case> cases = {
        {{"/", "/1", "/0", "/"}, "", "", "Novi potpis", {}, false},
        {{"/0", "/0", "/0", "/ivo@velmora.test  "}, "ivo@velmora.test", "", "Novi potpis", {}, false},
        {{"/0", "/0", "/0", "/"}, "", "", "", {}, false},
        {{path, "/2", id, "/"}, QStringLiteral("Ivo Ivić <ivo@velmora.test>"), QStringLiteral("RE: Ponuda za ožujak"), "Odgovor potpis", {}, true},
        {{path, "/3", id, "/"}, QStringLiteral("Ivo Ivić <ivo@velmora.test>;maja@velmora.test"), QStringLiteral("RE: Ponuda za ožujak"), "Odgovor potpis", {}, true},
        {{path, "/4", id, "/"}, "", QStringLiteral("FW: Ponuda za ožujak"), "Odgovor potpis", {kept}, true},
        {{"/", "/9", "/0", "/"}, "", "", "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const EditorArgs args = editorArgs(c.args);
        const std::optional<OriginalMail> o = readOriginal(args.emailId);
        // A pointer to the original is passed only when readOriginal found a row.
        const PreparedMail p = prepareMail(args, account, o ? &*o : nullptr, m_folder->path());
        // From is built from the account's name and address in every mode.
        EXPECT_EQ(p.from, QStringLiteral("Ana Anić <ana@velmora.test>"));
        EXPECT_EQ(p.to, c.to);
        EXPECT_EQ(p.subject, c.subject);
        // In Qt, contains of an empty string is true, so an empty `has` checks nothing here. The
        // next check then requires empty HTML instead.
        EXPECT_TRUE(p.html.contains(QLatin1String(c.has)));
        if (QLatin1String(c.has).isEmpty()) {
            EXPECT_TRUE(p.html.isEmpty());
        }
        EXPECT_EQ(p.attachments, c.attachments);
        EXPECT_EQ(p.html.contains(QLatin1String("Stari tekst")), c.quoted);
        if (c.quoted) {
            // The quote header gives the sender's name and address, then SENT with the date. TO
            // keeps its stored display form, with the angle brackets escaped as entities.
            EXPECT_TRUE(p.html.contains(QStringLiteral("FROM: Ivo Ivić [mailto:ivo@velmora.test]<br>SENT: ")));
            EXPECT_TRUE(p.html.contains(QStringLiteral("TO: Ana &lt;ana@velmora.test&gt;;maja@velmora.test<br>SUBJECT: Ponuda za ožujak<br><br><br>")));
            // The reply signature sits above the quote header.
            EXPECT_LT(p.html.indexOf(QLatin1String("Odgovor potpis")), p.html.indexOf(QLatin1String("FROM: ")));
            // The script, the remote picture with its handler, and the picture into the data
            // folder must all be gone from the quote.
            EXPECT_FALSE(p.html.contains(QLatin1String("script"), Qt::CaseInsensitive));
            EXPECT_FALSE(p.html.contains(QLatin1String("tracker.example")));
            EXPECT_FALSE(p.html.contains(QLatin1String("steal")));
            EXPECT_FALSE(p.html.contains(QLatin1String("Database.db"))) << "nothing of the data folder rides along";
        }
    }

    // A subject that already starts with the prefix, in any letter case, keeps it as it is.
    ASSERT_EQ(query("UPDATE EMAIL SET SUBJECT = 're: fw: staro' WHERE ID = " + std::to_string(original)).size(), 0u);
    // Read again after the update, so the changed subject is the one used.
    const std::optional<OriginalMail> again = readOriginal(original);
    EXPECT_EQ(prepareMail(editorArgs({path, "/2", id, "/"}), account, &*again, m_folder->path()).subject, "re: fw: staro");
    // A forward still gets FW: in front, because the stored subject starts with "re:", not with
    // "fw:".
    EXPECT_EQ(prepareMail(editorArgs({path, "/4", id, "/"}), account, &*again, m_folder->path()).subject, "FW: re: fw: staro");
}

// The mail editor puts a signature into a new message and a reply in the letters the account
// form's editor shows for the same file: its declared charset, else UTF-8 when valid, else
// Windows-1250. A file that is not text adds nothing.
TEST_F(EmailWindowTest, ASignatureReadsAsTheAccountFormReadsIt)
{
    // The text every readable case must yield, whatever bytes carry it.
    const QString letters = QStringLiteral("Srdačan pozdrav, Đurđa Šimić ŽUĆ");
    const QByteArray cp1250 = "Srda\xE8" "an pozdrav, \xD0" "ur\xF0" "a \x8A" "imi\xE6" " \x8E" "U\xC6";
    const QByteArray latin2 = "Srda\xE8" "an pozdrav, \xD0" "ur\xF0" "a \xA9" "imi\xE6" " \xAE" "U\xC6";
    // %1 takes the declared charset and %2 the body bytes. Each case replaces them in its own copy
    // of the template.
    const QByteArray declared = "<html><head><meta charset=\"%1\"></head><body><p>%2</p></body></html>";
    const struct {
        const char* what;
        QByteArray bytes;
        bool text;
    } cases[] = {
        {"declared Windows-1250", QByteArray(declared).replace("%1", "windows-1250").replace("%2", cp1250), true},
        {"declared ISO-8859-2", QByteArray(declared).replace("%1", "iso-8859-2").replace("%2", latin2), true},
        {"undeclared Windows-1250", "<html><body><p>" + cp1250 + "</p></body></html>", true},
        {"undeclared UTF-8", "<html><body><p>" + letters.toUtf8() + "</p></body></html>", true},
        {"declared UTF-8", QByteArray(declared).replace("%1", "utf-8").replace("%2", letters.toUtf8()), true},
        {"a picture", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), false},
    };
    // Reduces HTML to what a reader sees, so the checks ignore markup and charset declarations.
    const auto plain = [](const QString& html) {
        QTextDocument d;
        d.setHtml(html);
        return d.toPlainText();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both signature files get the same bytes, so the new mail and the reply read the same
        // case.
        for (const char* kind : {"NewEmail", "ReplyEmail"})
            writeFile(m_folder->file(QStringLiteral("Documents/Signature/7_%1.html").arg(QLatin1String(kind))), c.bytes);
        controls::HtmlEditor form;
        // The account form's editor is the reference: openDocument must accept text and refuse the
        // picture, and its plain text must be `letters` or empty.
        EXPECT_EQ(form.openDocument(m_folder->file("Documents/Signature/7_NewEmail.html")), c.text);
        EXPECT_EQ(form.textEdit()->toPlainText(), c.text ? letters : QString());
        const std::optional<OriginalMail> o = readOriginal(original);
        ASSERT_TRUE(o);
        // No original is passed, so the new mail's HTML is the signature alone. Its plain text,
        // trimmed, must equal the form's text exactly.
        const PreparedMail fresh = prepareMail(editorArgs({"/", "/1", "/0", "/"}), account, nullptr, m_folder->path());
        const PreparedMail reply = prepareMail(editorArgs({QLatin1Char('/') + body, "/2", QStringLiteral("/%1").arg(original), "/"}),
                                               account, &*o, m_folder->path());
        EXPECT_EQ(plain(fresh.html).trimmed(), c.text ? letters : QString());
        EXPECT_EQ(plain(reply.html).contains(letters), c.text);
        // A picture file used as a signature must not end up in the reply either.
        EXPECT_FALSE(reply.html.contains(QStringLiteral("PNG"))) << "nothing of a picture rides along";
    }
}

TEST_F(EmailWindowTest, AReplyGoesToTheReplyToAddressAndAReplyToAllToEveryoneElseButTheUser)
{
    // too and ccTyped default to empty. Only the last two cases fill them, as the recipients the
    // user typed into their own sent mail.
    struct Case {
        const char* what;
        const char* sender;
        const char* replyTo;
        const char* toAddr;
        const char* toName;
        const char* ccAddr;
        const char* ccName;
        const char* mode;
        QString to, cc;
        const char* too = "";
        const char* ccTyped = "";
    };
    // Names in toName and ccName pair with the addresses by position, split on semicolons. In the
    // first case the second To address gets the second name. The user's address appears in Cc in
    // upper case and is still left out, so the user is matched without regard to letter case.
    const Case cases[] = {
        {"the user among To and Cc is left out", "Ivo Ivić", "ivo@velmora.test", "ana@velmora.test;maja@velmora.test", "Ana;Maja Marić",
         "ANA@velmora.test;luka@velmora.test", "Ana;Luka", "/3",
         QStringLiteral("Ivo Ivić <ivo@velmora.test>;Maja Marić <maja@velmora.test>"), QStringLiteral("Luka <luka@velmora.test>")},
        {"a reply goes to the reply-to address alone", "Ivo Ivić", "odgovori@velmora.test", "ana@velmora.test;maja@velmora.test", "",
         "luka@velmora.test", "", "/2", QStringLiteral("Ivo Ivić <odgovori@velmora.test>"), QString()},
        {"a sender stored with its address is named once", "\"Ivo Ivić <ivo@velmora.test>\"", "ivo@velmora.test", "ana@velmora.test", "",
         "", "", "/3", QStringLiteral("Ivo Ivić <ivo@velmora.test>"), QString()},
        {"nobody twice, in any letter case", "ivo@velmora.test", "ivo@velmora.test", "IVO@velmora.test;maja@velmora.test", "",
         "maja@velmora.test;Ivo@Velmora.test", "", "/3", QStringLiteral("ivo@velmora.test;maja@velmora.test"), QString()},
        {"names lose what would split the entry", "Ivo", "ivo@velmora.test", "maja@velmora.test", "Maja \"Mara\" Marić", "", "", "/3",
         QStringLiteral("Ivo <ivo@velmora.test>;Maja Mara Marić <maja@velmora.test>"), QString()},
        // The user's own sent mail: its reply-to address is the user's.
        {"a reply to one's own mail goes to one's own address", "Ana Anić <ana@velmora.test>", "ANA@velmora.test", "", "", "", "",
         "/2", QStringLiteral("Ana Anić <ANA@velmora.test>"), QString(), "Ivo <ivo@velmora.test>;maja@velmora.test"},
        {"a reply to all of one's own mail goes to its recipients as typed", "Ana Anić <ana@velmora.test>", "ana@velmora.test", "",
         "", "", "", "/3", QStringLiteral("Ivo <ivo@velmora.test>;maja@velmora.test"), QStringLiteral("Luka <luka@velmora.test>"),
         "Ivo <ivo@velmora.test>;maja@velmora.test;Ana <ana@velmora.test>", "Luka <luka@velmora.test>;ana@velmora.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the stored original and overwrites each field a reply reads, so
        // nothing carries over from the case before.
        OriginalMail o = *readOriginal(original);
        o.sender = QString::fromUtf8(c.sender);
        o.replyTo = QString::fromUtf8(c.replyTo);
        o.toAddr = QString::fromUtf8(c.toAddr);
        o.toName = QString::fromUtf8(c.toName);
        o.ccAddr = QString::fromUtf8(c.ccAddr);
        o.ccName = QString::fromUtf8(c.ccName);
        o.too = QString::fromUtf8(c.too);
        o.cc = QString::fromUtf8(c.ccTyped);
        // The mode comes from the case, and the edited copy of the original is handed over
        // directly.
        const PreparedMail p = prepareMail(editorArgs({QLatin1Char('/') + body, QLatin1String(c.mode), QStringLiteral("/1"), "/"}),
                                           account, &o, m_folder->path());
        EXPECT_EQ(p.to, c.to);
        EXPECT_EQ(p.cc, c.cc);
    }
    // The fields a reply reads come from the stored message.
    ASSERT_EQ(query("UPDATE EMAIL SET TONAME = 'Ana;Maja', CCADDR = 'luka@velmora.test', CCNAME = 'Luka' WHERE ID = "
                    + std::to_string(original)).size(), 0u);
    // readOriginal reads the TONAME, CCADDR and CCNAME columns into toName, ccAddr and ccName.
    const std::optional<OriginalMail> stored = readOriginal(original);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->toName, "Ana;Maja");
    EXPECT_EQ(stored->ccAddr, "luka@velmora.test");
    EXPECT_EQ(stored->ccName, "Luka");
    ASSERT_EQ(query("UPDATE EMAIL SET CC = 'Luka <luka@velmora.test>' WHERE ID = " + std::to_string(original)).size(), 0u);
    // The CC column, which keeps the typed display form, is read into cc.
    EXPECT_EQ(readOriginal(original)->cc, "Luka <luka@velmora.test>");
}

TEST_F(EmailWindowTest, QuotedHtmlFetchesNothingAndRunsNothing)
{
    // A real file under Email/Files gives a picture pointing at it something to keep.
    m_folder->write(QStringLiteral("Email/Files/slika.png"), QByteArray("png"));
    const QString inside = m_folder->file("Email/Files/slika.png");
    // `kept` means the output still holds a picture whose source is a file URL. Every other source
    // must cost the picture its place.
    const struct {
        QString html;
        bool kept;
    } cases[] = {
        {QStringLiteral("<img src=\"") + QUrl::fromLocalFile(inside).toString() + QStringLiteral("\">"), true},
        {QStringLiteral("<img src=\"Files/slika.png\">"), true},
        {QStringLiteral("<img src=\"cid:slika1\">"), false},
        {QStringLiteral("<img src=\"https://x.example/p.png\">"), false},
        {QStringLiteral("<img src='//x.example/p.png'>"), false},
        {QStringLiteral("<img src=file:///etc/passwd>"), false},
        {QStringLiteral("<img src=\"../../etc/passwd\">"), false},
        {QStringLiteral("<img src=\"../Files/Database.db\">"), false},
        {QStringLiteral("<p style=\"background:url(http://x.example/t)\">"), false},
        {QStringLiteral("<a href=\"javascript:alert(1)\">"), false},
    };
    const QString email = m_folder->file("Email");
    for (const auto& c : cases) {
        // Relative sources resolve against the Email folder given here. Files/slika.png reaches
        // the file written above and is kept as a file URL. ../Files/Database.db points outside
        // that folder and is dropped.
        const QString out = harmlessHtml(c.html, email);
        EXPECT_EQ(out.contains(QLatin1String("<img src=\"file://")), c.kept) << c.html.toStdString() << " -> " << out.toStdString();
        // In every case, none of these may survive in any form: the remote host, the path outside,
        // the script scheme or a cid: reference.
        for (const char* gone : {"x.example", "passwd", "javascript", "cid:"})
            EXPECT_FALSE(out.contains(QLatin1String(gone))) << c.html.toStdString() << " -> " << out.toStdString();
    }
    // Event attributes go, and script, iframe, link and style elements go with their content; only
    // the paragraph and the trailing text remain.
    const QString cleaned = harmlessHtml(QStringLiteral("<p onclick=x()>a</p><SCRIPT>b()</SCRIPT><iframe src=x></iframe>"
                                                        "<link rel=stylesheet href=http://x><style>@import url(http://x)</style>c"),
                                         email);
    EXPECT_EQ(cleaned, QStringLiteral("<p>a</p>c"));
    // A picture that loses its source goes whole: no broken picture in the quote; a Content-ID
    // the receive did not turn into a stored file names nothing.
    EXPECT_EQ(harmlessHtml(QStringLiteral("<p>a<IMG width=1 src=\"http://t.example/p.png\" height=1>b<img src=\"cid:x\"></p>"), email),
              QStringLiteral("<p>ab</p>"));
}

TEST_F(EmailWindowTest, EachEditingKeyActsOnce)
{
    // With the plugin path set to the build's bin folder, the editor must carry a child named
    // CKeysHook, and the key checks below run with it in place.
    const testsupport::ScopedEnv plugins("VELMORA_PLUGIN_PATH", testsupport::binDir().toLocal8Bit());
    EmailWindow w(PreparedMail{}, 7, m_folder->path(), [](const OutgoingMail&) { return SendResult{}; },
                  EmailPrompts::messageBoxes());
    w.show();
    ASSERT_NE(w.editor()->findChild<QObject*>(QStringLiteral("CKeysHook")), nullptr) << "the hook is in the editor";
    QTextEdit* edit = w.editor()->textEdit();
    edit->setFocus();
    // Each expected text shows every key acted once. Cutting "ab" leaves nothing, and one paste
    // gives "ab". Copying and pasting at the end gives "abab"; a doubled paste would give
    // "ababab". Delete at the start gives "bab", undo "abab" and redo "bab".
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QString());
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("abab"));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("bab"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("abab"));
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("bab"));
    // Ctrl+Delete deletes the rest of the word and the blank after it; a selection goes whole.
    edit->setPlainText(QStringLiteral("jedan dva tri"));
    QTest::keyClick(edit, Qt::Key_Home);
    // From the start, Ctrl+Delete removes "jedan" together with its blank. After one step right,
    // it removes the rest of "dva" and its blank, leaving "dtri".
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("dva tri"));
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("dtri"));
    QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    // With "t" selected, Ctrl+Delete removes only the selection, not the rest of the word.
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("dri"));
    // Ctrl+B, Ctrl+I and Ctrl+U format what is typed next.
    const struct {
        Qt::Key key;
        bool (*on)(const QTextCharFormat&);
    } formats[] = {{Qt::Key_B, [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }},
                   {Qt::Key_I, [](const QTextCharFormat& f) { return f.fontItalic(); }},
                   {Qt::Key_U, [](const QTextCharFormat& f) { return f.fontUnderline(); }}};
    // Each shortcut is pressed on an empty document and one character typed; the character format
    // at the end must carry the style.
    for (const auto& f : formats) {
        edit->setPlainText(QString());
        QTest::keyClick(edit, f.key, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("x"));
        QTextCursor c(edit->document());
        c.movePosition(QTextCursor::End);
        // The key's number is printed with a failure, so it shows which shortcut failed.
        EXPECT_TRUE(f.on(c.charFormat())) << f.key;
    }
}

// Esc and "Zatvori" leave the editor without sending; a message with something written in it
// is asked about first, and No keeps it.
TEST_F(EmailWindowTest, EscOrCloseLeavesWithoutSendingAndAsksWhenSomethingWasWritten)
{
    struct Prompts : EmailPrompts {
        // The comma operator records the question, then returns the scripted answer.
        bool ask(const QString& question) override { return asked << question, answer; }
        void tell(const QString&) override {}
        QStringList asked;
        bool answer = false;
    };
    const struct {
        const char* what;
        bool escape;
        const char* typed; // into the message, or nothing
        bool answer;
        bool asked, closed;
    } cases[] = {
        {"Esc on an untouched message", true, nullptr, false, false, true},
        {"Zatvori on an untouched message", false, nullptr, false, false, true},
        {"Esc on a written message, No", true, "Postovani", false, true, false},
        {"Zatvori on a written message, Yes", false, "Postovani", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prompts prompts;
        prompts.answer = c.answer;
        int sent = 0;
        EmailWindow w(PreparedMail{}, 7, m_folder->path(), [&](const OutgoingMail&) { return ++sent, SendResult{}; }, prompts);
        w.show();
        // The window must be active for the typed keys and Esc to reach the text edit.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.editor()->textEdit()->setFocus();
        if (c.typed)
            QTest::keyClicks(w.editor()->textEdit(), QString::fromUtf8(c.typed));
        if (c.escape)
            QTest::keyClick(w.editor()->textEdit(), Qt::Key_Escape);
        else
            w.closeButton()->click();
        EXPECT_EQ(!prompts.asked.isEmpty(), c.asked);
        EXPECT_EQ(!w.isVisible(), c.closed);
        // No way of leaving may call the send function.
        EXPECT_EQ(sent, 0);
    }
}

// With the keyboard on "Pošalji" or "Zatvori", Return, the keypad's Enter and Space each press it.
TEST_F(EmailWindowTest, EnterAndSpacePressSendAndClose)
{
    struct Prompts : EmailPrompts {
        // Every question is answered yes, so a press on Close ends with the window closed whether
        // or not it asks.
        bool ask(const QString&) override { return true; }
        void tell(const QString& text) override { told << text; }
        QStringList told;
    };
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } presses[] = {{"Return", Qt::Key_Return, {}}, {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                   {"Space", Qt::Key_Space, {}}};
    for (const auto& p : presses) {
        for (bool send : {true, false}) {
            SCOPED_TRACE(std::string(p.name) + (send ? " on Send" : " on Close"));
            Prompts prompts;
            int sent = 0;
            // A complete mail, so a press on Send passes the checks and reaches the sender, which
            // reports success.
            PreparedMail mail;
            mail.to = QStringLiteral("ivo@velmora.test");
            mail.subject = QStringLiteral("Ponuda");
            mail.html = QStringLiteral("<html><body><p>Poštovani</p></body></html>");
            const auto sender = [&](const OutgoingMail&) {
                ++sent;
                SendResult r;
                r.sent = true;
                return r;
            };
            EmailWindow w(mail, 7, m_folder->path(), sender, prompts);
            w.show();
            QApplication::setActiveWindow(&w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            QPushButton* button = send ? w.sendButton() : w.closeButton();
            // Focus is given with the Tab reason and then checked, so the key reaches the button
            // the way a keyboard user's would.
            button->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), button);
            // Qt::Key_Enter with the keypad modifier is the keypad's Enter, which Qt keeps apart
            // from Return.
            QTest::keyClick(button, Qt::Key(p.key), p.modifiers);
            if (send) {
                EXPECT_EQ(sent, 1) << prompts.told.join(QLatin1Char('\n')).toStdString();
            }
            // Whether it sent or closed, the window is hidden afterwards.
            EXPECT_FALSE(w.isVisible()); // sent, or closed untouched
        }
    }
}

// A screen reader names each of the editor's entries as the button or label beside it does.
TEST_F(EmailWindowTest, EveryEntryHasTheNameOfItsButtonOrLabel)
{
    struct Prompts : EmailPrompts {
        bool ask(const QString&) override { return true; }
        void tell(const QString&) override {}
    } prompts;
    EmailWindow w(PreparedMail{}, 7, m_folder->path(), [](const OutgoingMail&) { return SendResult{}; }, prompts);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Each entry is paired with the text of the button or label beside it, and its accessible name
    // must match that text exactly.
    const std::pair<QLineEdit*, QString> entries[] = {{w.from(), QStringLiteral("Šalje")}, {w.to(), QStringLiteral("Prima")},
                                                      {w.cc(), QStringLiteral("Cc")},      {w.bcc(), QStringLiteral("Bcc")},
                                                      {w.subject(), QStringLiteral("Naslov")}};
    for (const auto& [entry, name] : entries) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(entry);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), name) << entry->objectName().toStdString();
    }
}

// A double click on "Pošalji" sends once, and its second click is the editor's: it never lands
// on the window under the editor (the organiser's "Novi email" lies under the editor's button).
TEST_F(EmailWindowTest, ADoubleClickOnSendSendsOnceAndClicksNothingBeneath)
{
    struct Prompts : EmailPrompts {
        bool ask(const QString&) override { return true; }
        void tell(const QString& text) override { told << text; }
        QStringList told;
    } prompts;
    int sent = 0, beneathClicked = 0;
    PreparedMail mail;
    mail.to = QStringLiteral("ivo@velmora.test");
    mail.subject = QStringLiteral("Ponuda");
    mail.html = QStringLiteral("<html><body><p>Poštovani</p></body></html>");
    const auto sender = [&](const OutgoingMail&) {
        ++sent;
        SendResult r;
        r.sent = true;
        return r;
    };
    // A frameless button placed exactly where the editor will stand acts as the window underneath.
    // Any click that escapes the editor lands on it and is counted.
    QPushButton beneath(QStringLiteral("Novi email"));
    beneath.setWindowFlag(Qt::FramelessWindowHint);
    beneath.setGeometry(1, 20, 800, 600);
    QObject::connect(&beneath, &QPushButton::clicked, [&] { ++beneathClicked; });
    beneath.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beneath));
    EmailWindow w(mail, 7, m_folder->path(), sender, prompts);
    w.move(1, 20);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The point must be on the send button itself, or the click would test something else.
    const QPoint at = w.sendButton()->mapToGlobal(w.sendButton()->rect().center());
    ASSERT_EQ(QApplication::widgetAt(at), w.sendButton());
    // The sender reports success, so this first click sends and sets the window closing.
    QTest::mouseClick(w.sendButton(), Qt::LeftButton);
    EXPECT_EQ(sent, 1) << prompts.told.join(QLatin1Char('\n')).toStdString();
    // The second click, where the first one was.
    QWidget* second = QApplication::widgetAt(at);
    ASSERT_NE(second, nullptr);
    QTest::mouseDClick(second, Qt::LeftButton, {}, second->mapFromGlobal(at));
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(beneathClicked, 0) << "the second click landed under the editor";
    // The window must end up hidden, and the send count must still be 1 after that.
    WAIT_TRUE(!w.isVisible());
    EXPECT_EQ(sent, 1);
}

// The editor as the user sees it, in Croatian and in English: every text it shows has its
// English row and the English window shows them. With VELMORA_SCREENSHOT_DIR set, the
// pictures are written there (docs/screenshots keeps the current ones).
TEST_F(EmailWindowTest, TheEditorAsTheUserSeesItInBothLanguages)
{
    const QString table = testsupport::binDir() + QStringLiteral("/Velmora.qvl");
    if (!QFile::exists(table)) {
        GTEST_SKIP() << "the translation table is not built";
    }
    // A one-colour picture is put into the body, so the screenshot includes an image.
    QImage picture(120, 40, QImage::Format_RGB32);
    picture.fill(QColor(0x2e, 0x6d, 0xb4));
    const QString logo = m_folder->file("logo.png");
    ASSERT_TRUE(picture.save(logo));
    const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    std::set<QString> texts;
    QUILVO& translator = corvalde::translator();
    // Language 1 is the pass that collects every visible text, and language 2 is the pass where a
    // few texts must read in English; both passes make a screenshot.
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        translator.QVINIT(table, language, testsupport::binDir() + QStringLiteral("/Velmora.qvs"), 0, 1);
        const std::optional<OriginalMail> o = readOriginal(original);
        ASSERT_TRUE(o);
        const PreparedMail p = prepareMail(editorArgs({QLatin1Char('/') + body, "/2", QLatin1Char('/') + QString::number(original), "/"}),
                                           account, &*o, m_folder->path());
        EmailWindow w(p, 7, m_folder->path(), [](const OutgoingMail&) { return SendResult{}; },
                      EmailPrompts::messageBoxes());
        w.cc()->setText(QStringLiteral("maja@velmora.test"));
        QTextEdit* edit = w.editor()->textEdit();
        edit->moveCursor(QTextCursor::Start);
        edit->insertPlainText(QStringLiteral("Poštovani gospodine Iviću,\nu prilogu šaljem ponudu za ožujak i cjenik.\n"));
        ASSERT_TRUE(w.editor()->insertImage(logo));
        edit->insertPlainText(QStringLiteral("\nLijep pozdrav,\nAna\n"));
        w.addAttachments({kept, m_folder->file("Cjenik 2026.xlsx")});
        w.tabs()->setCurrentIndex(0);
        w.resize(900, 640);
        w.show();
        QApplication::processEvents();
        for (QWidget* c : w.findChildren<QWidget*>()) {
            // Only widgets visible in the first language contribute texts; hidden ones are
            // skipped.
            if (language != 1 || !c->isVisibleTo(&w))
                continue;
            if (auto* b = qobject_cast<QPushButton*>(c))
                texts.insert(b->text()), texts.insert(b->toolTip());
            if (auto* l = qobject_cast<QLabel*>(c))
                texts.insert(l->text());
            if (auto* box = qobject_cast<QCheckBox*>(c))
                texts.insert(box->text());
        }
        for (QAction* a : w.editor()->toolBar()->actions())
            if (language == 1 && a->isVisible())
                texts.insert(a->toolTip());
        for (int i = 0; i < w.tabs()->count() && language == 1; ++i)
            texts.insert(w.tabs()->tabText(i));
        if (language == 1)
            texts.insert(w.windowTitle());
        if (language == 2) {
            // A few fixed English texts stand in for the whole second pass: the send button, the
            // attachments tab, the zip box and two toolbar tooltips.
            EXPECT_EQ(w.sendButton()->text(), QStringLiteral("Send"));
            EXPECT_EQ(w.tabs()->tabText(1), QStringLiteral("Attachments"));
            EXPECT_EQ(w.zip()->text(), QStringLiteral("Zip the attachments automatically"));
            EXPECT_EQ(w.editor()->button("Bold")->toolTip(), QStringLiteral("Bold"));
            EXPECT_EQ(w.editor()->button("Image")->toolTip(), QStringLiteral("Image"));
        }
        // Samples every third pixel; more than 20 distinct colours tells a drawn window from a
        // blank one.
        const QImage shot = w.grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 20);
        // Pictures are written only when the screenshot folder is set, and the attachments tab is
        // shot in the first language only.
        if (!out.isEmpty()) {
            QDir().mkpath(out);
            shot.save(out + (language == 1 ? QStringLiteral("/mail-editor.png") : QStringLiteral("/mail-editor-english.png")));
            if (language == 1) {
                w.tabs()->setCurrentIndex(1);
                QApplication::processEvents();
                w.grab().save(out + QStringLiteral("/mail-editor-attachments.png"));
            }
        }
    }
    translator.QVINIT(table, 1, testsupport::binDir() + QStringLiteral("/Velmora.qvs"), 0, 1);
    translator.QVKILL();
    std::set<QString> source;
    // Not looked up: blank texts, texts of two characters or fewer, addresses (they contain '@')
    // and texts with no lower-case letter. "Bcc" passes; "Cc" is too short.
    for (const QString& t : texts)
        if (!t.trimmed().isEmpty() && t.size() > 2 && !t.contains(QLatin1Char('@')) && t.toUpper() != t)
            source.insert(t);
    // The English column's own texts are looked up too: they must stay as they are.
    testsupport::expectEnglishRows(source);
}

namespace {
// Returns the first push button whose text matches exactly. When none does, the test is marked
// failed and nullptr comes back.
QPushButton* buttonWithText(QWidget* w, const QString& text)
{
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}
} // namespace

// Sending from the window to a real SMTP server.
class EmailSendTest : public EmailWindowTest {
protected:
    void SetUp() override
    {
        // The server check comes before the base SetUp, so a machine without an SMTP server skips
        // without building the data folder.
        if (const QString why = testsupport::SmtpServer::unavailableReason(); !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
        EmailWindowTest::SetUp();
        if (IsSkipped())
            return;
        QString why;
        ASSERT_TRUE(m_smtp.start(&why)) << why.toStdString();
        Access(Tbl::Accounts).clearBuffer();
        ACC().NAZIV = "Ana";
        ACC().IMEPREZIME = "Ana Anić";
        ACC().EMAIL = "ana@velmora.test";
        ACC().SMTPHOST = "127.0.0.1";
        // The account sends through the local server started above, on the port it was given.
        ACC().SMTPPORT = std::to_string(m_smtp.port());
        ACC().SMTPSSL = "2";
        ACC().SMTPUSERNAME = "posiljatelj";
        ACC().SMTPPASSWORD = "tajna";
        // DEFAULT = 1 makes this the account defaultSender returns, which window() checks.
        ACC().DEFAULT = 1;
        ASSERT_EQ(Access(Tbl::Accounts).Insert(), 0);
        accountId = ACC().ID;
        // Inbox and Sent folders for the account; sentRows counts the messages filed under
        // xSent_1.
        ASSERT_TRUE(addMailFolders(accountId, {"xInbox_1", "xSent_1"}));
    }
    std::unique_ptr<EmailWindow> window(const PreparedMail& p)
    {
        // The test fails if the default sender is not this account, because its sends would then
        // go through another one.
        const std::optional<SenderAccount> sender = defaultSender();
        EXPECT_TRUE(sender && sender->id == accountId);
        // The send function runs the real sendMail with the database store. A fresh MailManager
        // trusts the local server's own certificate unless a test has set caFile.
        auto w = std::make_unique<EmailWindow>(p, accountId, m_folder->path(), [this](const OutgoingMail& mail) {
            DatabaseSendStore store;
            controls::MailManager mm;
            mm.CaFile = caFile.isEmpty() ? m_smtp.certificateFile() : caFile;
            FixedSendSide side(81240, 100);
            return sendMail(mail, {&store, &mm, m_folder->path()}, side);
        }, prompts);
        w->show();
        return w;
    }
    // The editor's `button` opens the contacts: in `group`, each contact (by id) is picked
    // with its browse button, then the browse is left with `close`.
    void pickContacts(EmailWindow& w, const QString& button, int group, const std::vector<std::pair<int, QString>>& picks,
                      const QString& close)
    {
        // The runner gets the dialog the button opens. Anything but the contacts browse fails the
        // test, and the runner returns 0 for it.
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto* browse = qobject_cast<mailpeople::ContactsBrowse*>(&d);
            EXPECT_NE(browse, nullptr);
            if (!browse)
                return 0;
            EXPECT_TRUE(browse->groups()->selectGroup(group));
            for (const auto& [id, pick] : picks) {
                EXPECT_TRUE(browse->browse().selectId(qlonglong(id)));
                // Each contact is selected in the browse, then the named button adds it to its
                // field.
                browse->button(pick)->click();
            }
            browse->button(close)->click();
            // The dialog's own result becomes the runner's return value.
            return d.result();
        });
        buttonWithText(&w, button)->click();
    }
    // The program's editor job on `server`. Should the editor not be found, it is closed after
    // `bound`; should the send block the GUI thread, a watchdog ends the server half a bound
    // later, so the test fails instead of hanging.
    int runEditorWatched(const QStringList& four, const testsupport::SmtpServer& server, std::chrono::seconds bound)
    {
        // After `bound` the guard closes any open editor, so runEditor returns.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<EmailWindow*>(w))
                    w->close();
        });
        guard.start(std::chrono::milliseconds(bound));
        std::mutex m;
        std::condition_variable over;
        bool finished = false;
        // The watchdog waits up to one and a half bounds on the condition variable. With a 30 s
        // bound, the editor is closed at 30 s and the server killed at 45 s, which ends a send
        // that holds the GUI thread.
        std::thread watchdog([&, pid = server.processId()] {
            std::unique_lock lock(m);
            if (!over.wait_for(lock, bound + bound / 2, [&] { return finished; }))
                ::kill(pid_t(pid), SIGKILL);
        });
        // Only the given server's certificate is trusted for this run.
        const int code = runEditor(four, m_folder->path(), [&](controls::MailManager& mm) { mm.CaFile = server.certificateFile(); });
        {
            // finished is set under the mutex before the notify, so the watchdog's predicate
            // cannot miss it and the wait ends at once; join then waits for the thread.
            std::lock_guard lock(m);
            finished = true;
        }
        over.notify_all();
        watchdog.join();
        return code;
    }
    int sentRows()
    {
        // Counts Sent copies in every account's xSent_1 folder, joining each message to its
        // folder.
        return std::stoi(query("SELECT COUNT(*) FROM EMAIL e JOIN Inbox i ON i.ID = e.INBOXID WHERE i.ENNAZIV = 'xSent_1'").at(0));
    }

    testsupport::SmtpServer m_smtp;
    QString caFile; // when not only m_smtp's certificate is to be trusted
    int accountId = 0;
    // Records what the editor tells and asks; answers `answer`.
    struct Prompts : EmailPrompts {
        // Records each question and answers with `answer`, which tests change between steps.
        bool ask(const QString& question) override { return asked << question, answer; }
        void tell(const QString& text) override { told << text; }
        QStringList asked, told;
        bool answer = true;
    } prompts;
};

TEST_F(EmailSendTest, PosaljiSendsStoresTheCopyAndCloses)
{
    // A forward: the stored attachment goes out under its own name.
    const std::optional<OriginalMail> o = readOriginal(original);
    // Mode /4 forwards the original; only the attachment with a stored file comes along.
    PreparedMail p = prepareMail(editorArgs({QLatin1Char('/') + body, "/4", QLatin1Char('/') + QString::number(original), "/"}),
                                 account, &*o, m_folder->path());
    ASSERT_EQ(p.attachments, QStringList{kept});
    p.to = QStringLiteral("ivo@velmora.test");
    auto w = window(p);
    // The list names the file as it travels, not where the program keeps it.
    ASSERT_EQ(w->attachments()->topLevelItemCount(), 1);
    EXPECT_EQ(w->attachments()->topLevelItem(0)->text(0), QStringLiteral("Ponuda.pdf"));
    // The entry's path is the stored file, while the list shows the name the file travels under.
    EXPECT_EQ(w->attachmentPath(0), kept);
    // Zip starts checked. It is unchecked before the send, so the attachment goes as the file
    // itself, whose name and bytes are checked at the end.
    EXPECT_TRUE(w->zip()->isChecked());
    w->editor()->textEdit()->moveCursor(QTextCursor::Start);
    w->editor()->textEdit()->insertPlainText(QStringLiteral("Poštovani, šaljem ponudu."));
    // A subject with CR LF followed by header-like text.
    w->subject()->setText(QStringLiteral("Ponuda\r\nBcc: uljez@x.test"));
    w->zip()->setChecked(false);
    // sendNow returns true for a send that closes the window; on failure the prompts are printed.
    ASSERT_TRUE(w->sendNow()) << prompts.told.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(w->isVisible());
    ASSERT_EQ(m_smtp.messages().size(), 1u);
    // Only the To address received the mail; the Bcc text in the subject added no recipient.
    EXPECT_EQ(m_smtp.messages()[0].recipients, QStringList{QStringLiteral("ivo@velmora.test")});
    EXPECT_EQ(sentRows(), 1);
    // A line break typed into the subject starts no header of its own.
    const std::string sent = " FROM EMAIL e JOIN Inbox i ON i.ID = e.INBOXID WHERE i.ENNAZIV = 'xSent_1'";
    // CR and LF each became one blank, hence the two blanks.
    EXPECT_EQ(query("SELECT e.SUBJECT" + sent).at(0), "Ponuda  Bcc: uljez@x.test");
    // The Sent copy has its attachment row under the name the file travelled under.
    EXPECT_EQ(query("SELECT NAZIV FROM EMAILATTACH WHERE IDEMAIL IN (SELECT e.ID" + sent + ")"),
              std::vector<std::string>{"Ponuda.pdf"});
    const controls::MimeMessage out = controls::MimeMessage::fromBytes(m_smtp.messages()[0].bytes);
    ASSERT_EQ(out.NumAttachments(), 1);
    EXPECT_EQ(out.GetAttachmentFilename(0), QStringLiteral("Ponuda.pdf"));
    EXPECT_EQ(out.attachmentData(0), QByteArray("pdf"));
}

TEST_F(EmailSendTest, AReplyNamesEachRecipientOnceAndJoinsTheThread)
{
    // Earlier mail stored its sender with the address in the name.
    Access(Tbl::EMAIL).clearBuffer();
    // This row is the only place in the test that pairs the second recipient's address with a
    // name, and the reply is expected to use that name.
    EM().SENDER = "Maja Marić <maja@velmora.test>";
    EM().REPLYTO = "maja@velmora.test";
    EM().MESSAGEID = "1_earlier";
    ASSERT_EQ(Access(Tbl::EMAIL).Insert(), 0);
    // The body file keeps the answered message's Message-ID after its charset line.
    writeFile(body, (controls::htmlMetaLine(QString()) + controls::htmlMessageIdMeta(QStringLiteral("abc.123@velmora.test"))
                     + QStringLiteral("\r\n<p>Stari tekst</p>")).toUtf8());
    // prepareMail takes the Message-ID from the body file's meta line into inReplyTo.
    const std::optional<OriginalMail> o = readOriginal(original);
    ASSERT_TRUE(o);
    PreparedMail p = prepareMail(editorArgs({QLatin1Char('/') + body, "/3", QLatin1Char('/') + QString::number(original), "/"}),
                                 account, &*o, m_folder->path());
    EXPECT_EQ(p.inReplyTo, "abc.123@velmora.test");
    auto w = window(p);
    // Cc stays empty, since the original had no Cc addresses.
    EXPECT_EQ(w->cc()->text(), QString());
    ASSERT_TRUE(w->sendNow()) << prompts.told.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(m_smtp.messages().size(), 1u);
    EXPECT_EQ(m_smtp.messages()[0].recipients, (QStringList{"ivo@velmora.test", "maja@velmora.test"}));
    const QByteArray bytes = m_smtp.messages()[0].bytes;
    // The headers up to and including the CRLF that ends the last one, so every header line can be
    // matched with CRLF on both sides.
    const QByteArray head = bytes.left(bytes.indexOf("\r\n\r\n") + 2);
    EXPECT_TRUE(head.contains("\r\nIn-Reply-To: <abc.123@velmora.test>\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nReferences: <abc.123@velmora.test>\r\n")) << head.toStdString();
    // Empty Cc, Bcc and Reply-To headers must not be written at all. The leading newline ties each
    // check to the start of a line.
    for (const char* empty : {"\nCc:", "\nBcc:", "\nReply-To:"})
        EXPECT_FALSE(head.contains(empty)) << empty << "\n" << head.toStdString();
    // Each address once, each name without an address inside it.
    const controls::MimeMessage out = controls::MimeMessage::fromBytes(bytes);
    // Two To entries, each with a bare address and a name with no address inside.
    ASSERT_EQ(out.NumTo(), 2);
    EXPECT_EQ(out.GetToAddr(0), "ivo@velmora.test");
    EXPECT_EQ(out.GetToName(0), QStringLiteral("Ivo Ivić"));
    EXPECT_EQ(out.GetToAddr(1), "maja@velmora.test");
    EXPECT_EQ(out.GetToName(1), QStringLiteral("Maja Marić"));
    EXPECT_EQ(out.NumCc(), 0);
    EXPECT_EQ(out.FromName(), QStringLiteral("Ana Anić"));
}

TEST_F(EmailSendTest, RefusalsAndFailuresKeepTheEditorOpen)
{
    PreparedMail p;
    p.from = QStringLiteral("Ana Anić <ana@velmora.test>");
    p.to = QStringLiteral("ivo@velmora.test");
    auto w = window(p);

    // No subject: the answer No stops before anything else.
    prompts.answer = false;
    // No subject, answered No: the send stops at that first question.
    w->editor()->setDocumentHtml(QStringLiteral("<p>Tekst</p>"));
    EXPECT_FALSE(w->sendNow());
    EXPECT_EQ(prompts.asked.size(), 1);
    // Focus can be checked only while the window is active, so an inactive window passes too.
    EXPECT_TRUE(w->subject()->hasFocus() || !w->isActiveWindow());
    prompts.answer = true;

    // No text: said, and the wait cursor is not left behind.
    w->subject()->setText(QStringLiteral("Naslov"));
    w->editor()->setDocumentHtml(QStringLiteral("<p>  </p>"));
    // A body of blanks counts as no text; the refusal is told, not asked.
    EXPECT_FALSE(w->sendNow());
    // told accumulates over the steps, so each step reads the next index: 0, then 1, then 2.
    EXPECT_EQ(prompts.told.value(0), QStringLiteral("Poruka nema teksta. Upišite tekst poruke."));
    // A refused send must not leave an override cursor set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // No recipient.
    w->editor()->setDocumentHtml(QStringLiteral("<p>Tekst koji ostaje</p>"));
    w->to()->clear();
    EXPECT_FALSE(w->sendNow());
    EXPECT_EQ(prompts.told.value(1), QStringLiteral("Primatelj nije upisan !"));

    // The server refuses the password: nothing is lost and nothing is filed as sent.
    w->to()->setText(QStringLiteral("ivo@velmora.test"));
    // The password is changed in the table while the window is open, and the next send meets the
    // server's refusal.
    ASSERT_EQ(query("UPDATE Accounts SET SMTPPASSWORD = 'kriva'").size(), 0u);
    EXPECT_FALSE(w->sendNow());
    EXPECT_TRUE(prompts.told.value(2).startsWith(QStringLiteral("Email nije poslan !"))) << prompts.told.value(2).toStdString();
    // The window stays, with its recipient and text. Nothing is filed under Sent, and the server
    // kept nothing.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->to()->text(), QStringLiteral("ivo@velmora.test"));
    EXPECT_TRUE(w->editor()->textEdit()->toPlainText().contains(QStringLiteral("Tekst koji ostaje")));
    EXPECT_EQ(sentRows(), 0);
    EXPECT_TRUE(m_smtp.messages().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(EmailSendTest, TheProgramsEditorJobOpensTheReplyOnceAndRemovesTheBodyCopy)
{
    int again = -1;
    QString subject, to;
    // A zero-delay timer runs once runEditor's event loop is going and finds the editor it opened.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<EmailWindow*>(w); editor && editor->isVisible()) {
                subject = editor->subject()->text();
                to = editor->to()->text();
                // The same editor started again while this one is open opens nothing.
                again = runEditor({QStringLiteral("/"), QStringLiteral("/1"), QStringLiteral("/0"), QStringLiteral("/")},
                                  m_folder->path());
                // Closing without sending ends the outer runEditor.
                editor->close();
            }
    });
    // Should the editor not be found, it is closed anyway so the test fails instead of hanging;
    // the guard ends with the test, so it never closes a later test's editor.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<EmailWindow*>(w))
                w->close();
    });
    // After 20 s the guard closes any editor still open.
    guard.start(20000);
    const int code = runEditor({QLatin1Char('/') + body, QStringLiteral("/2"), QLatin1Char('/') + QString::number(original),
                                QStringLiteral("/")},
                               m_folder->path());
    EXPECT_EQ(code, 2) << "closed without sending";
    // The second start returned 2 as well, without opening another editor.
    EXPECT_EQ(again, 2);
    EXPECT_EQ(subject, QStringLiteral("RE: Ponuda za ožujak"));
    EXPECT_EQ(to, QStringLiteral("Ivo Ivić <ivo@velmora.test>"));
    // The body copy named in the first argument is removed when the editor closes.
    EXPECT_FALSE(QFileInfo::exists(body));
    // The start limiter is no longer running once the editor has ended.
    EXPECT_FALSE(VelmoraDll::startLimiter().running());
}

// A session end (logout) sends SIGTERM: what was typed stays, as a draft in "Spremljeno" of the
// account, with its text in the body file; an editor nobody typed into keeps nothing.
TEST_F(EmailSendTest, ASessionEndKeepsWhatWasTypedAsADraft)
{
    ASSERT_TRUE(addMailFolders(accountId, {"xDraft_1"}));
    // Drafts are the messages filed under the account's xDraft_1 folder.
    const std::string drafts = " FROM EMAIL e JOIN Inbox i ON i.ID = e.INBOXID WHERE i.ENNAZIV = 'xDraft_1'";
    // The typed pass runs first. The untyped pass then checks that the count stays at the one
    // draft the first pass left.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "nothing typed");
        bool found = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* editor = qobject_cast<EmailWindow*>(w); editor && editor->isVisible()) {
                    // The editor is found inside its loop; SIGTERM to this process, sent after any
                    // typing, acts as the session end.
                    found = true;
                    // Typed key by key, Croatian letters too.
                    const auto type = [](QWidget* field, const QString& text) {
                        field->setFocus();
                        for (const QChar c : text) {
                            // Key code 0 with the character as its text, so the character reaches
                            // the field as text whatever key would make it.
                            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                            QCoreApplication::sendEvent(field, &press);
                        }
                    };
                    if (typed) {
                        type(editor->to(), QStringLiteral("ivo@velmora.test"));
                        type(editor->subject(), QStringLiteral("Žurno: ponuda"));
                        type(editor->editor()->textEdit(), QStringLiteral("Poštovani, stižemo u Čakovec."));
                    }
                    ::kill(::getpid(), SIGTERM);
                }
        });
        // Should the editor not be found, it is closed anyway so the test fails instead of hanging;
        // the guard ends with the run, so it never closes a later test's editor.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<EmailWindow*>(w))
                    w->close();
        });
        guard.start(20000);
        // A session end also ends runEditor with code 2.
        EXPECT_EQ(runEditor({QStringLiteral("/"), QStringLiteral("/1"), QStringLiteral("/0"), QStringLiteral("/")}, m_folder->path()), 2);
        EXPECT_TRUE(found);
        if (!typed) {
            EXPECT_EQ(query("SELECT COUNT(*)" + drafts).at(0), "1") << "no second draft";
            continue;
        }
        ASSERT_EQ(query("SELECT e.SUBJECT" + drafts), std::vector<std::string>{"Žurno: ponuda"});
        // TOO holds the address that was typed.
        EXPECT_EQ(query("SELECT e.TOO" + drafts).at(0), "ivo@velmora.test");
        EXPECT_NE(query("SELECT e.BODY" + drafts).at(0).find("Poštovani, stižemo u Čakovec."), std::string::npos);
        const QString id = QString::fromStdString(query("SELECT e.MESSAGEID" + drafts).at(0));
        QFile file(controls::bodyFilePath(m_folder->path(), id));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Poštovani, stižemo u Čakovec.")));
        // The saved document's file is gone once the draft is stored.
        EXPECT_FALSE(QFileInfo::exists(documentFile(m_folder->path()))) << "no leftover of the saved document";
    }
    // No mail reached the server in either pass.
    EXPECT_TRUE(m_smtp.messages().empty());
    EXPECT_FALSE(VelmoraDll::startLimiter().running());
}

// A session end while the attachments' menu is open ends the menu with the editor: the
// process does not wait for an Esc nobody will press.
TEST_F(EmailSendTest, ASessionEndClosesTheAttachmentsMenu)
{
    bool menuShown = false, leftOpen = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<EmailWindow*>(w); editor && editor->isVisible()) {
                // The end comes once the menu is up, from inside its loop.
                auto* watch = new QTimer(editor);
                // The watch timer is parented to the editor, so it is deleted with it. It polls
                // every 10 ms until a popup is active, then stops and sends SIGTERM from inside
                // the menu's loop.
                QObject::connect(watch, &QTimer::timeout, watch, [&, watch] {
                    if (!QApplication::activePopupWidget())
                        return;
                    menuShown = true;
                    watch->stop();
                    ::kill(::getpid(), SIGTERM);
                });
                watch->start(10);
                // The return stops the search after the first editor found.
                editor->showAttachmentMenu(editor->mapToGlobal(QPoint(40, 40)));
                return;
            }
    });
    // Should the menu stay, it is closed so the test fails instead of hanging; the guard ends
    // with the run.
    QTimer guard;
    guard.setSingleShot(true);
    // The guard records whether a popup was still open, closes popups until none is left or one
    // refuses to close, then closes the editor.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        leftOpen = QApplication::activePopupWidget() != nullptr;
        while (QWidget* popup = QApplication::activePopupWidget())
            if (!popup->close())
                break;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<EmailWindow*>(w))
                w->close();
    });
    guard.start(20000);
    EXPECT_EQ(runEditor({QStringLiteral("/"), QStringLiteral("/1"), QStringLiteral("/0"), QStringLiteral("/")}, m_folder->path()), 2);
    EXPECT_TRUE(menuShown);
    EXPECT_FALSE(leftOpen) << "the menu outlived the session end";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The first argument comes from a command line: closing the editor removes the answered
// message's copy in the data folder and never any other file it names.
TEST_F(EmailSendTest, ClosingRemovesOnlyTheAnsweredMessagesCopy)
{
    // Same file name as the body, but in another folder; plus a different HTML file at the data
    // folder's top level.
    const QString elsewhere = m_folder->file("Arhiva/1_original.html");
    const QString other = m_folder->file("Popis.html");
    writeFile(elsewhere, "<p>arhiva</p>");
    writeFile(other, "<p>popis</p>");
    for (const QString& path : {elsewhere, other, body}) {
        SCOPED_TRACE(path.toStdString());
        // Each run is closed as soon as its loop starts; only what the close removes matters here.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<EmailWindow*>(w))
                    w->close();
        });
        EXPECT_EQ(runEditor({QLatin1Char('/') + path, QStringLiteral("/2"), QLatin1Char('/') + QString::number(original),
                             QStringLiteral("/")},
                            m_folder->path()),
                  2);
    }
    // Only the body copy goes; the same name elsewhere and the other file at the top level remain.
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_FALSE(QFileInfo::exists(body));
}

TEST_F(EmailSendTest, RecipientsComeFromTheContactsAndThePickedAccountSendsThroughItsOwnServer)
{
    Access(Tbl::CON_Group).clearBuffer();
    CONG().NAZIV = "Tim";
    ASSERT_EQ(Access(Tbl::CON_Group).Insert(), 0);
    const int group = CONG().ID;
    std::map<std::string, int> contact;
    for (const char* email : {"ana@tim.hr", "ivo.k@tim.hr", "marko@tim.hr"}) {
        Access(Tbl::CON_Contacts).clearBuffer();
        // PREZIME is set to the address as well, so each contact shows as its address.
        CON().PREZIME = email;
        CON().GRUPAID = group;
        CON().EMAIL = email;
        ASSERT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
        contact[email] = CON().ID;
    }
    // A second server, used by the firm's account.
    testsupport::SmtpServer other;
    QString why;
    ASSERT_TRUE(other.start(&why)) << why.toStdString();
    // One trust file for both servers' own certificates.
    caFile = m_folder->file("servers.pem");
    {
        QFile bundle(caFile);
        ASSERT_TRUE(bundle.open(QIODevice::WriteOnly));
        for (const QString& cert : {m_smtp.certificateFile(), other.certificateFile()}) {
            QFile f(cert);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            bundle.write(f.readAll());
        }
    }
    // An account given a server gets its port and login; one without a server gets no SMTP fields.
    const auto addAccount = [&](const char* name, const char* email, const testsupport::SmtpServer* server) {
        Access(Tbl::Accounts).clearBuffer();
        ACC().NAZIV = name;
        ACC().IMEPREZIME = name;
        ACC().EMAIL = email;
        if (server) {
            ACC().SMTPHOST = "127.0.0.1";
            ACC().SMTPPORT = std::to_string(server->port());
            ACC().SMTPSSL = "2";
            ACC().SMTPUSERNAME = "posiljatelj";
            ACC().SMTPPASSWORD = "tajna";
        }
        EXPECT_EQ(Access(Tbl::Accounts).Insert(), 0);
        const int id = ACC().ID;
        EXPECT_TRUE(addMailFolders(id, {"xInbox_1", "xSent_1"}));
        return id;
    };
    const int firm = addAccount("Tvrtka d.o.o.", "ured@tvrtka.test", &other);
    // home has no server; its mail is expected to go through the default account's server.
    const int home = addAccount("Kuća", "kuca@velmora.test", nullptr);

    PreparedMail p;
    p.from = QStringLiteral("Ana Anić <ana@velmora.test>");
    p.to = QStringLiteral("ivo@velmora.test");
    p.html = QStringLiteral("<p>Sastanak u četvrtak.</p>");
    auto w = window(p);
    w->subject()->setText(QStringLiteral("Sastanak"));

    // "Prima", "Cc" and "Bcc" open the contacts; what is collected there joins the fields.
    const struct {
        const char* button;
        std::vector<std::pair<const char*, const char*>> picks; // contact, browse button
        const char* close;
        QString to, cc, bcc;
    } steps[] = {
        {"Prima", {{"ana@tim.hr", "?BPRIMA"}, {"ivo.k@tim.hr", "?BCC"}, {"marko@tim.hr", "?BBCC"}}, "?OK",
         "ivo@velmora.test;ana@tim.hr", "ivo.k@tim.hr", "marko@tim.hr"},
        {"Cc", {{"marko@tim.hr", "?BCC"}}, "?CLOSE", "ivo@velmora.test;ana@tim.hr", "ivo.k@tim.hr", "marko@tim.hr"},
        {"Bcc", {{"ana@tim.hr", "?BBCC"}}, "?OK", "ivo@velmora.test;ana@tim.hr", "ivo.k@tim.hr", "marko@tim.hr;ana@tim.hr"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        std::vector<std::pair<int, QString>> picks;
        for (const auto& [email, button] : step.picks)
            picks.emplace_back(contact[email], QLatin1String(button));
        pickContacts(*w, QString::fromUtf8(step.button), group, picks, QLatin1String(step.close));
        EXPECT_EQ(w->to()->text(), step.to);
        EXPECT_EQ(w->cc()->text(), step.cc);
        EXPECT_EQ(w->bcc()->text(), step.bcc);
    }
    // The fields are reset before the sends, so only the picked sender differs between them.
    w->to()->setText(QStringLiteral("ivo@velmora.test"));
    w->cc()->clear();
    w->bcc()->clear();

    // "Šalje": the picked account is the sender, its server sends (the default account's when
    // it has none) and its Sent folder keeps the copy.
    const struct {
        int account;
        QString from;
        const testsupport::SmtpServer* server;
    } picks[] = {
        {firm, QStringLiteral("Tvrtka d.o.o. <ured@tvrtka.test>"), &other},
        {home, QStringLiteral("Kuća <kuca@velmora.test>"), &m_smtp},
    };
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.from.toStdString());
        // The runner picks the account in the accounts window and confirms it with ?SELECT.
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto* accounts = qobject_cast<mailpeople::AccountsWindow*>(&d);
            EXPECT_NE(accounts, nullptr);
            if (!accounts)
                return 0;
            EXPECT_TRUE(accounts->browse().selectId(qlonglong(pick.account)));
            accounts->button(QStringLiteral("?SELECT"))->click();
            return d.result();
        });
        const size_t before = pick.server->messages().size();
        // A successful send hides the window, so it is shown again before each pick.
        w->show();
        buttonWithText(w.get(), QStringLiteral("Šalje"))->click();
        EXPECT_EQ(w->from()->text(), pick.from);
        EXPECT_EQ(w->accountId(), pick.account);
        ASSERT_TRUE(w->sendNow()) << prompts.told.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(pick.server->messages().size(), before + 1);
        // The sent bytes contain the picked account's address, taken from its From text by
        // parseMailbox.
        EXPECT_TRUE(pick.server->messages().back().bytes.contains(controls::parseMailbox(pick.from).address.toUtf8()));
        const std::string copy = " FROM EMAIL e JOIN Inbox i ON i.ID = e.INBOXID WHERE i.ENNAZIV = 'xSent_1' AND i.ACCOUNTID = "
                                 + std::to_string(pick.account);
        // One Sent copy in that account's own folder, with its address as reply-to.
        EXPECT_EQ(query("SELECT COUNT(*)" + copy).at(0), "1");
        EXPECT_EQ(QString::fromStdString(query("SELECT e.REPLYTO" + copy).at(0)), controls::parseMailbox(pick.from).address);
    }
    // Each server got exactly one mail.
    EXPECT_EQ(other.messages().size(), 1u);
    EXPECT_EQ(m_smtp.messages().size(), 1u);
}

// A reply to all on a mail with many recipients, and many contacts picked: the fields hold
// every address whole, the server gets each of them, and the Sent copy's lists, bounded by
// their columns, end at an address's end.
TEST_F(EmailSendTest, LongRecipientListsAreHeldAndSentWholeAndStoredCutBetweenAddresses)
{
    // Five-digit zero-padded numbers give every address of a kind the same length: 24 characters
    // for korisnik, 22 for kopija, 23 for kontakt.
    const auto address = [](const char* kind, int n) {
        return QStringLiteral("%1%2@primjer.hr").arg(QLatin1String(kind)).arg(n, 5, 10, QLatin1Char('0'));
    };
    // As a receive stores them: as many whole addresses as fit 254 characters.
    QStringList to, cc;
    for (int n = 1; n <= 12; ++n)
        to << address("korisnik", n);
    for (int n = 1; n <= 12; ++n)
        cc << address("kopija", n);
    // With semicolons, n addresses of 24 characters take 25n − 1 characters, so 10 fit in 254
    // (249). Of the 22-character ones, 11 fit (252).
    to = controls::joinWholeEntries(to, 254).split(QLatin1Char(';'));
    cc = controls::joinWholeEntries(cc, 254).split(QLatin1Char(';'));
    query("UPDATE EMAIL SET TOO = '" + to.join(';').toStdString() + "', TOADDR = '', CC = '" + cc.join(';').toStdString()
          + "' WHERE ID = " + std::to_string(original));
    const std::optional<OriginalMail> o = readOriginal(original);
    ASSERT_TRUE(o);
    const PreparedMail p = prepareMail(editorArgs({QLatin1Char('/') + body, "/3", QLatin1Char('/') + QString::number(original), "/"}),
                                       account, &*o, m_folder->path());
    // Reply to all puts the sender first, then the stored To list.
    const QStringList wantTo = QStringList{QStringLiteral("Ivo Ivić <ivo@velmora.test>")} + to;
    auto w = window(p);
    EXPECT_EQ(w->to()->text(), wantTo.join(QLatin1Char(';')));
    // The window's field holds the whole list, 27 + 1 + 249 = 277 characters, more than the 254
    // the columns keep.
    EXPECT_GT(w->to()->text().size(), 254);
    EXPECT_EQ(w->cc()->text(), cc.join(QLatin1Char(';')));

    // Fifteen contacts picked into Bcc join whole as well.
    Access(Tbl::CON_Group).clearBuffer();
    CONG().NAZIV = "Svi";
    ASSERT_EQ(Access(Tbl::CON_Group).Insert(), 0);
    const int group = CONG().ID;
    QStringList picked;
    std::vector<int> ids;
    for (int n = 1; n <= 15; ++n) {
        picked << address("kontakt", n);
        Access(Tbl::CON_Contacts).clearBuffer();
        CON().PREZIME = picked.back().toStdString();
        CON().GRUPAID = group;
        CON().EMAIL = picked.back().toStdString();
        ASSERT_EQ(Access(Tbl::CON_Contacts).Insert(), 0);
        ids.push_back(CON().ID);
    }
    std::vector<std::pair<int, QString>> picks;
    for (const int id : ids)
        picks.emplace_back(id, QStringLiteral("?BBCC"));
    // Fifteen Bcc picks must all arrive whole.
    pickContacts(*w, QStringLiteral("Bcc"), group, picks, QStringLiteral("?OK"));
    EXPECT_EQ(w->bcc()->text(), picked.join(QLatin1Char(';')));
    // No warning about length was told.
    EXPECT_TRUE(prompts.told.isEmpty()) << prompts.told.join('|').toStdString();

    ASSERT_TRUE(w->sendNow()) << prompts.told.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(m_smtp.messages().size(), 1u);
    // The envelope lists To, then Cc, then Bcc, every address whole.
    EXPECT_EQ(m_smtp.messages()[0].recipients, QStringList{QStringLiteral("ivo@velmora.test")} + to + cc + picked);
    const std::string copy = " FROM EMAIL e JOIN Inbox i ON i.ID = e.INBOXID WHERE i.ENNAZIV = 'xSent_1'";
    // Each stored list is a prefix of what was typed: whole entries, within 254 characters, and at
    // least ten of them. For TOO, the 27-character first entry and nine addresses make 252; CC
    // fits 11 and BCC 10 (239).
    for (const auto& [column, typed] : {std::pair{"TOO", wantTo}, std::pair{"CC", cc}, std::pair{"BCC", picked}}) {
        SCOPED_TRACE(column);
        const QStringList stored = QString::fromStdString(query(std::string("SELECT e.") + column + copy).at(0)).split(QLatin1Char(';'));
        EXPECT_LE(stored.join(QLatin1Char(';')).size(), 254);
        EXPECT_GE(stored.size(), 10);
        EXPECT_EQ(stored, typed.mid(0, stored.size()));
    }
}

// The server turns a recipient or the message away, hangs up once it has the message, or is
// gone: the editor stays open with everything in it and nothing is filed as sent. A refusal
// is told as not sent, in the server's own words, whenever it came; only a server that hangs
// up after the data may have kept the message, and the user is told so.
TEST_F(EmailSendTest, ARefusedRecipientOrAServerThatHangsUpOrIsGoneKeepsTheEditorOpen)
{
    const QString notSent = QStringLiteral("Email nije poslan !");
    const QString maybeSent = QStringLiteral("Poslužitelj je primio cijelu poruku, ali nije potvrdio prijem");
    // A refusal is told with the server's reply appended as given.
    const QString refused = QStringLiteral("Email nije poslan !\nPoslužitelj je odbio poruku: ");
    const struct {
        const char* what;
        testsupport::SmtpServer::Options options;
        bool stopped;
        QString says;
    } cases[] = {
        {"refused recipient", {.refused = {QStringLiteral("nitko@velmora.test")}}, false,
         refused + QStringLiteral("550 5.1.1 No such user here")},
        {"450 to the recipients", {.rcptReply = QStringLiteral("450 4.2.1 Mailbox busy, try later")}, false,
         refused + QStringLiteral("450 4.2.1 Mailbox busy, try later")},
        {"452 to the recipients", {.rcptReply = QStringLiteral("452 4.5.3 Too many recipients")}, false,
         refused + QStringLiteral("452 4.5.3 Too many recipients")},
        {"552 after the data", {.dataReply = QStringLiteral("552 5.3.4 Message too big for system")}, false,
         refused + QStringLiteral("552 5.3.4 Message too big for system")},
        {"554 of two lines after the data",
         {.dataReply = QStringLiteral("554-5.7.1 Message rejected as spam\r\n554 5.7.1 See the policy page")}, false,
         refused + QStringLiteral("554 5.7.1 Message rejected as spam 5.7.1 See the policy page")},
        {"hangs up after the data", {.hangUp = true}, false, maybeSent},
        {"gone", {}, true, notSent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SmtpServer server(c.options);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        caFile = server.certificateFile();
        // Every account row gets the new port.
        query("UPDATE Accounts SET SMTPPORT = '" + std::to_string(server.port()) + "'");
        // Stopped after start, so the port is known but nothing answers on it.
        if (c.stopped)
            server.stop();
        PreparedMail p;
        p.from = QStringLiteral("Ana Anić <ana@velmora.test>");
        p.to = QStringLiteral("ivo@velmora.test;nitko@velmora.test");
        p.html = QStringLiteral("<p>Tekst koji ostaje</p>");
        // prompts belongs to the fixture, so its record is cleared for each case.
        prompts.told.clear();
        auto w = window(p);
        w->subject()->setText(QStringLiteral("Naslov"));
        EXPECT_FALSE(w->sendNow());
        EXPECT_TRUE(prompts.told.value(0).startsWith(c.says)) << prompts.told.join('|').toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->to()->text(), p.to);
        EXPECT_TRUE(w->editor()->textEdit()->toPlainText().contains(QStringLiteral("Tekst koji ostaje")));
        EXPECT_EQ(sentRows(), 0);
        // Every running server keeps no message in these cases.
        if (!c.stopped) {
            EXPECT_TRUE(server.messages().empty());
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// A reply as the editor fills it, a line typed or none, sent to a server that turns the
// recipient away: the mail is still the user's. Zatvori asks before it goes, and a session end
// keeps it as a draft, the line typed and the whole address with it.
TEST_F(EmailSendTest, AMailThatDidNotGoOutIsAskedAboutOnCloseAndKeptAtASessionEnd)
{
    // Every recipient is refused with 452.
    testsupport::SmtpServer server({.rcptReply = QStringLiteral("452 4.5.3 Too many recipients")});
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    caFile = server.certificateFile();
    query("UPDATE Accounts SET SMTPPORT = '" + std::to_string(server.port()) + "'");
    const QString unsent = QStringLiteral("Poruka nije poslana. Želite li je zatvoriti bez slanja?");
    const QString line = QStringLiteral("Šaljem ponudu do četvrtka, Đurđa");
    const std::optional<OriginalMail> o = readOriginal(original);
    ASSERT_TRUE(o);
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "a line typed" : "nothing typed");
        const PreparedMail p = prepareMail(
            editorArgs({QLatin1Char('/') + body, "/2", QLatin1Char('/') + QString::number(original), "/"}), account, &*o, m_folder->path());
        auto w = window(p);
        if (typed)
            testsupport::typeKeys(w->editor()->textEdit(), line);
        prompts.asked.clear();
        prompts.told.clear();
        EXPECT_FALSE(w->sendNow());
        EXPECT_TRUE(prompts.told.value(0).contains(QStringLiteral("452 4.5.3"))) << prompts.told.join('|').toStdString();
        prompts.answer = false;
        // With No, leave() returns false and the window stays. The one question asked is the
        // unsent one, whether or not a line was typed.
        EXPECT_FALSE(w->leave());
        EXPECT_EQ(prompts.asked, QStringList{unsent});
        EXPECT_TRUE(w->isVisible());
        prompts.answer = true;
        // With Yes, leave() lets the window go.
        EXPECT_TRUE(w->leave());
    }

    // The editor as the program runs it: the send fails, then the session ends.
    ASSERT_TRUE(addMailFolders(accountId, {"xDraft_1"}));
    bool found = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<EmailWindow*>(w); editor && editor->isVisible()) {
                found = true;
                testsupport::typeKeys(editor->editor()->textEdit(), line);
                // The click's send fails on the 452, then SIGTERM ends the session.
                editor->sendButton()->click();
                ::kill(::getpid(), SIGTERM);
            }
    });
    // In the program's run the refusal goes to the presenter, not to `prompts`, so the presenter's
    // record is cleared and read instead.
    testsupport::presenter().clear();
    EXPECT_EQ(runEditorWatched({QLatin1Char('/') + body, QStringLiteral("/2"), QLatin1Char('/') + QString::number(original), QStringLiteral("/")},
                               server, std::chrono::seconds(30)),
              2);
    EXPECT_TRUE(found);
    EXPECT_FALSE(testsupport::presenter().texts().filter(QStringLiteral("452 4.5.3")).isEmpty())
        << testsupport::presenter().texts().join('|').toStdString();
    const std::string drafts = " FROM EMAIL e JOIN Inbox i ON i.ID = e.INBOXID WHERE i.ENNAZIV = 'xDraft_1'";
    ASSERT_EQ(query("SELECT e.SUBJECT" + drafts), std::vector<std::string>{"RE: Ponuda za ožujak"});
    // TOADDR holds the reply recipient's bare address, taken whole from its display form.
    EXPECT_EQ(query("SELECT e.TOADDR" + drafts).at(0), "ivo@velmora.test");
    EXPECT_NE(QString::fromStdString(query("SELECT e.BODY" + drafts).at(0)).indexOf(line), -1);
    EXPECT_EQ(sentRows(), 0);
    EXPECT_TRUE(server.messages().empty());
}

// The session ends while a server that has taken the whole message stays silent: the send is
// given up at once, not after the server's bound, the message is never sent again and what
// was written is kept as a draft.
TEST_F(EmailSendTest, ASessionEndDuringASendToASilentServerEndsAtOnceAndKeepsTheDraft)
{
    ASSERT_TRUE(addMailFolders(accountId, {"xDraft_1"}));
    // This server keeps the whole message and then stays silent.
    testsupport::SmtpServer server({.keepThenSilent = true});
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    query("UPDATE Accounts SET SMTPPORT = '" + std::to_string(server.port()) + "'");
    QElapsedTimer sinceEnd;
    bool sending = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* editor = qobject_cast<EmailWindow*>(top);
            if (!editor || !editor->isVisible())
                continue;
            editor->subject()->setText(QStringLiteral("Ugovor"));
            editor->to()->setText(QStringLiteral("ivo@velmora.test"));
            testsupport::typeKeys(editor->editor()->textEdit(), QStringLiteral("Ugovor je u prilogu, čćžšđ"));
            // The session ends once the server holds the whole message and says nothing.
            QTimer watch;
            // Polls every 20 ms. Once the send is under way and the server holds the message,
            // SIGTERM is sent once and the clock started.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!sinceEnd.isValid() && editor->isSending() && !server.messages().empty()) {
                    sending = true;
                    sinceEnd.start();
                    ::kill(::getpid(), SIGTERM);
                }
            });
            watch.start(20);
            // The watch is a local, so it can fire only while this click is still running; the
            // signal has to come during the send.
            editor->sendButton()->click();
        }
    });
    const int code = runEditorWatched({QStringLiteral("/"), QStringLiteral("/1"), QStringLiteral("/0"), QStringLiteral("/")}, server,
                                      std::chrono::seconds(100));
    // took is −1 when the signal was never sent; the ASSERT below then stops the test.
    const qint64 took = sinceEnd.isValid() ? sinceEnd.elapsed() : -1;
    ASSERT_TRUE(sending);
    EXPECT_EQ(code, 2);
    // The server's bound is a minute: the editor did not wait it out.
    EXPECT_LT(took, 30000);
    EXPECT_EQ(server.messages().size(), 1u) << "never sent again";
    EXPECT_EQ(sentRows(), 0);
    const std::string drafts = " FROM EMAIL e JOIN Inbox i ON i.ID = e.INBOXID WHERE i.ENNAZIV = 'xDraft_1'";
    ASSERT_EQ(query("SELECT e.SUBJECT" + drafts), std::vector<std::string>{"Ugovor"});
    EXPECT_NE(query("SELECT e.BODY" + drafts).at(0).find("Ugovor je u prilogu, čćžšđ"), std::string::npos);
}

// A list pasted into a recipient field longer than the field holds: the field cuts it, and
// the entry it cut is dropped with all after it, the user is told, and every address sent
// to is whole.
TEST_F(EmailSendTest, APasteLongerThanARecipientFieldDropsTheEntryItCutAndSaysSo)
{
    QStringList pasted;
    // 2300 addresses of 25 characters, 26 with the separator: nearly 60,000 characters, well past
    // what the field holds.
    for (int n = 1; n <= 2300; ++n)
        pasted << QStringLiteral("primatelj%1@primjer.hr").arg(n, 5, 10, QLatin1Char('0'));
    PreparedMail p;
    p.from = QStringLiteral("Ana Anić <ana@velmora.test>");
    p.subject = QStringLiteral("Obavijest");
    p.html = QStringLiteral("<p>Obavijest svima</p>");
    auto w = window(p);
    QApplication::clipboard()->setText(pasted.join(QLatin1Char(';')));
    w->to()->setFocus();
    QTest::keyClick(w->to(), Qt::Key_V, Qt::ControlModifier);
    const QStringList kept = w->to()->text().split(QLatin1Char(';'));
    // 32767 is QLineEdit's default maximum length. 1260 whole entries take 26 × 1260 − 1 = 32759
    // characters. The cut at 32767 falls seven characters into entry 1261, which is dropped.
    EXPECT_LE(w->to()->text().size(), 32767);
    EXPECT_GT(kept.size(), 1200);
    EXPECT_EQ(kept, pasted.mid(0, kept.size())) << "whole entries, in order";
    // Exactly one message is told, and it is this one.
    EXPECT_EQ(prompts.told, QStringList{QStringLiteral("Popis primatelja je predug za polje: zadržani su samo cijeli primatelji koji "
                                                       "stanu, a ostali su izostavljeni.")});
    ASSERT_TRUE(w->sendNow()) << prompts.told.join('|').toStdString();
    ASSERT_EQ(m_smtp.messages().size(), 1u);
    // The envelope holds exactly the entries kept.
    EXPECT_EQ(m_smtp.messages()[0].recipients, kept);
}

// A server that refuses EHLO and goes on with HELO: its no to EHLO stopped nothing. It takes
// the mail, or takes the whole message and drops the line (it may have it: never "not sent",
// never the 502), or refuses the recipient (that refusal is the reason told).
TEST_F(EmailSendTest, ARefusedEhloIsNeverTheReasonToldForASend)
{
    const QString ehlo = QStringLiteral("502 5.5.1 EHLO not implemented");
    const struct {
        const char* what;
        testsupport::SmtpServer::Options options;
        bool sent;
        QString says;
    } cases[] = {
        {"takes the mail", {.user = {}, .tls = false, .ehloReply = ehlo}, true, QString()},
        {"drops the line after the data", {.user = {}, .tls = false, .keepThenHangUp = true, .ehloReply = ehlo}, false,
         QStringLiteral("Poslužitelj je primio cijelu poruku, ali nije potvrdio prijem: možda je poslana.")},
        {"refuses the recipient", {.user = {}, .tls = false, .rcptReply = QStringLiteral("452 4.5.3 Too many recipients"), .ehloReply = ehlo},
         false, QStringLiteral("Email nije poslan !\nPoslužitelj je odbio poruku: 452 4.5.3 Too many recipients")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SmtpServer server(c.options);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        // A plain connection with no login, matching the servers above.
        query("UPDATE Accounts SET SMTPPORT = '" + std::to_string(server.port())
              + "', SMTPSSL = '0', SMTPUSERNAME = '', SMTPPASSWORD = ''");
        PreparedMail p;
        p.from = QStringLiteral("Ana Anić <ana@velmora.test>");
        p.to = QStringLiteral("ivo@velmora.test");
        p.subject = QStringLiteral("Naslov");
        p.html = QStringLiteral("<p>Tekst</p>");
        prompts.told.clear();
        // Read for each case, since sentRows counts across cases.
        const int before = sentRows();
        auto w = window(p);
        EXPECT_EQ(w->sendNow(), c.sent) << prompts.told.join('|').toStdString();
        const QString told = prompts.told.join('|');
        EXPECT_TRUE(told.startsWith(c.says)) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("502"))) << told.toStdString();
        // A refused recipient never reaches the data stage, so only in that case does the server
        // hold nothing.
        EXPECT_EQ(server.messages().size(), c.options.rcptReply.isEmpty() ? 1u : 0u) << "sent once at most";
        EXPECT_EQ(sentRows(), before + (c.sent ? 1 : 0));
    }
}

// The disk runs out of room while the mail is written. A body cut short is never sent: the
// server gets nothing and the user is told why in words. A message that went out but whose
// Sent copy could not be written says so, naming neither files nor steps.
TEST_F(EmailSendTest, AMailTheDiskCutShortIsNeverSentAndTheUserIsToldWhy)
{
    const struct {
        const char* what;
        const char* failsUnder; // writes to files whose path holds this run out of room
        bool sent;
        const char* says;
    } cases[] = {
        {"the body", "HtmlFile_", false, "Email nije poslan !"},
        {"the Sent copy", "/Email/", true, "Poruka je poslana, ali njezina kopija nije spremljena"},
    };
    QString body;
    // 4000 paragraphs, far more than the 24 KiB the hook lets through, so the write runs out of
    // room part way.
    for (int i = 0; i < 4000; ++i)
        body += QStringLiteral("<p class=\"citat\">Redak %1 odgovora: čćžšđ ČĆŽŠĐ</p>").arg(i);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SmtpServer server{testsupport::SmtpServer::Options{}};
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        caFile = server.certificateFile();
        query("UPDATE Accounts SET SMTPPORT = '" + std::to_string(server.port()) + "'");
        const QByteArray marker = c.failsUnder;
        // The room is shared by all writes to matching paths and counted down as bytes go through.
        auto room = std::make_shared<std::atomic<qint64>>(24 * 1024);
        // setFileWriteCall returns the hook it replaces. That hook is put back right after the
        // send, so only the send's writes are limited.
        vrt::FileWriteCall previous = vrt::setFileWriteCall([marker, room](int fd, const void* data, size_t size) -> ssize_t {
            // The descriptor's path is read from its /proc/self/fd link.
            const QByteArray path = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget());
            if (!path.contains(marker))
                return ::write(fd, data, size);
            const qint64 left = room->load();
            if (left <= 0) {
                errno = ENOSPC;
                return -1;
            }
            // A write larger than the room left is cut to what is left; the next write then fails
            // with ENOSPC, as on a full disk.
            const ssize_t n = ::write(fd, data, std::min<size_t>(size, size_t(left)));
            if (n > 0)
                room->fetch_sub(n);
            return n;
        });
        PreparedMail p;
        p.from = QStringLiteral("Ana Anić <ana@velmora.test>");
        p.to = QStringLiteral("ivo@velmora.test");
        p.html = body;
        prompts.told.clear();
        auto w = window(p);
        w->subject()->setText(QStringLiteral("RE: Ponuda"));
        const bool closed = w->sendNow();
        vrt::setFileWriteCall(std::move(previous));
        EXPECT_EQ(closed, c.sent);
        EXPECT_EQ(server.messages().size(), c.sent ? 1u : 0u);
        // In the Sent-copy case the whole body still went out.
        if (c.sent) {
            EXPECT_TRUE(server.messages()[0].bytes.contains("Redak 3999 odgovora")) << "the whole body went out";
        }
        EXPECT_EQ(sentRows(), 0);
        const QString told = prompts.told.join('|');
        EXPECT_TRUE(told.startsWith(QString::fromUtf8(c.says))) << told.toStdString();
        // Both cases name the cause in words, and neither names a window or a file.
        EXPECT_TRUE(told.contains(QStringLiteral("Na disku nema dovoljno mjesta."))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("W_Email")) || told.contains(QStringLiteral("HtmlFile"))) << told.toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Nothing half-written is left for a later send to pick up.
        const QStringList left = QDir(m_folder->file(QStringLiteral("Email"))).entryList(QDir::Files | QDir::Hidden);
        for (const QString& f : left)
            EXPECT_FALSE(f.endsWith(QStringLiteral(".tmp"))) << f.toStdString();
    }
}

// A server that takes the message and then drops the line or never answers may have it: the
// editor's send job sends it once, says it may have gone, keeps the document and files no copy.
// The editor answers all the while and shows how far the send has come.
TEST_F(EmailSendTest, AMessageTheServerMayHaveIsNeverSentAgainAndTheEditorStaysResponsive)
{
    ASSERT_TRUE(vrt::IniFile(m_folder->file("Standard.ini")).put(QStringLiteral("Email"), QStringLiteral("Stall"), QStringLiteral("2")));
    const struct {
        const char* what;
        testsupport::SmtpServer::Options options;
    } cases[] = {
        {"drops the line before its 250", {.keepThenHangUp = true}},
        {"never answers after the data", {.keepThenSilent = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SmtpServer server(c.options);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        query("UPDATE Accounts SET SMTPPORT = '" + std::to_string(server.port()) + "'");
        testsupport::presenter().clear();
        int ticksWhileSending = 0;
        // sendLocked starts true and is ANDed on every tick, so one tick with the button enabled
        // fails it.
        bool progressShown = false, sendLocked = true, kept = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* editor = qobject_cast<EmailWindow*>(top);
                if (!editor || !editor->isVisible())
                    continue;
                editor->subject()->setText(QStringLiteral("Naslov"));
                editor->to()->setText(QStringLiteral("ivo@velmora.test"));
                editor->editor()->setDocumentHtml(QStringLiteral("<p>Tekst koji ostaje</p>"));
                QTimer watch;
                // Ticks can arrive only if the editor keeps its event loop running while the send
                // waits.
                QObject::connect(&watch, &QTimer::timeout, [&] {
                    if (!editor->isSending())
                        return;
                    ++ticksWhileSending;
                    progressShown = progressShown || editor->progressBar()->isVisible();
                    sendLocked = sendLocked && !editor->sendButton()->isEnabled();
                });
                watch.start(20);
                // The click returns once the send gives up; the window must then still show the
                // document.
                editor->sendButton()->click();
                watch.stop();
                kept = editor->isVisible() && editor->editor()->textEdit()->toPlainText().contains(QStringLiteral("Tekst koji ostaje"));
                editor->close();
            }
        });
        const int code = runEditorWatched({QStringLiteral("/"), QStringLiteral("/1"), QStringLiteral("/0"), QStringLiteral("/")},
                                          server, std::chrono::seconds(60));
        EXPECT_EQ(code, 2) << "not sent as far as the editor knows";
        EXPECT_TRUE(kept) << "the editor stays open with the document";
        EXPECT_GT(ticksWhileSending, 0) << "the editor answered while the send waited";
        EXPECT_TRUE(progressShown);
        EXPECT_TRUE(sendLocked) << "no second send while one is under way";
        EXPECT_EQ(server.messages().size(), 1u) << "the server got it once";
        EXPECT_EQ(sentRows(), 0);
        // The expected text goes through the translator, so the comparison holds in whatever
        // language is loaded.
        const QString maybe = corvalde::translator().QVSTR(QStringLiteral(
            "Poslužitelj je primio cijelu poruku, ali nije potvrdio prijem: možda je poslana. Provjerite prije ponovnog slanja."));
        const QStringList shown = testsupport::presenter().texts();
        // The "may have been sent" message shows exactly once, and "not sent" never.
        EXPECT_EQ(shown.filter(maybe).size(), 1) << shown.join('|').toStdString();
        EXPECT_TRUE(shown.filter(QStringLiteral("Email nije poslan")).isEmpty()) << shown.join('|').toStdString();
    }
}

// The editor opens where the user left it; a place no longer on any screen is not used.
TEST_F(EmailSendTest, TheEditorOpensWhereItWasLeft)
{
    // Runs the editor as the program does, applies `use` to it inside its loop and closes it, so
    // each run's geometry is saved on close.
    const auto openAndClose = [this](const std::function<void(EmailWindow&)>& use) {
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* e = qobject_cast<EmailWindow*>(w); e && e->isVisible()) {
                    use(*e);
                    e->close();
                }
        });
        runEditor({QStringLiteral("/"), QStringLiteral("/1"), QStringLiteral("/0"), QStringLiteral("/")}, m_folder->path());
    };
    QRect seen;
    openAndClose([](EmailWindow& w) { w.setGeometry(40, 50, 700, 500); });
    openAndClose([&](EmailWindow& w) { seen = w.geometry(); });
    EXPECT_EQ(seen, QRect(40, 50, 700, 500));

    vrt::IniFile ini(m_folder->file("Standard.ini"));
    // An X of 90000 lies off every screen, and the editor must not open there.
    ini.put(QStringLiteral("W_Email"), QStringLiteral("X"), QStringLiteral("90000"));
    openAndClose([&](EmailWindow& w) { seen = w.geometry(); });
    EXPECT_LT(seen.x(), 10000);
}

// A send keeps the window's place, then takes the window to the task bar for the exchange; a
// send that fails brings it back, and its close keeps the place again.
TEST_F(EmailWindowTest, ASendKeepsThePlaceAndMinimisesWhileTheMailGoesOut)
{
    struct Recorded : EmailPrompts {
        bool ask(const QString&) override { return true; }
        void tell(const QString& text) override { told << text; }
        QStringList told;
    } prompts;
    EmailWindow* shown = nullptr;
    bool minimisedWhileSending = false;
    bool goesOut = false;
    // The sender runs inside sendNow. It calls whileSending with an empty job and a (0, 0)
    // progress, and records whether the window was minimised at that point.
    EmailWindow w(PreparedMail{}, 7, m_folder->path(), [&](const OutgoingMail&) {
        shown->whileSending([] {}, [] { return std::pair<qint64, qint64>{0, 0}; });
        minimisedWhileSending = shown->isMinimized();
        SendResult r;
        r.sent = goesOut;
        r.error = goesOut ? QString() : QStringLiteral("Email nije poslan !");
        return r;
    }, prompts);
    // shown is set after construction; the sender uses it only during sendNow.
    shown = &w;
    std::vector<QRect> kept;
    // The place keeper records each geometry the window hands it.
    w.setPlaceKeeper([&](const QRect& g) { kept.push_back(g); });
    w.setGeometry(60, 70, 640, 480);
    w.show();
    WAIT_TRUE(w.isVisible());
    w.to()->setText(QStringLiteral("ivo@velmora.test"));
    w.subject()->setText(QStringLiteral("Ponuda"));
    w.editor()->textEdit()->setPlainText(QStringLiteral("Tekst"));

    EXPECT_FALSE(w.sendNow());
    EXPECT_TRUE(minimisedWhileSending);
    // One place kept per send: the window's size from before it was minimised.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].size(), QSize(640, 480));
    EXPECT_FALSE(w.isMinimized()) << "a failed send brings the window back";
    // After a failed send placeKept is false, so the later close keeps the place again.
    EXPECT_FALSE(w.placeKept());
    EXPECT_EQ(prompts.told, QStringList{"Email nije poslan !"});

    goesOut = true;
    EXPECT_TRUE(w.sendNow());
    EXPECT_TRUE(minimisedWhileSending);
    EXPECT_EQ(kept.size(), 2u);
    // After a successful send placeKept is true, and the close keeps no other place.
    EXPECT_TRUE(w.placeKept()) << "the close after the send keeps no other place";
    EXPECT_FALSE(w.isVisible());
}

// The list's menu is a chrome popup: shown by a right click in the classic look, its entries
// with the buttons' pictures and the tick for a checked entry, enabled and unchecked each time.
TEST_F(EmailWindowTest, TheAttachmentMenuIsAClassicChromePopupWithTheButtonsPictures)
{
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(QColor(0x2e, 0x6d, 0xb4));
    ASSERT_TRUE(QDir().mkpath(m_folder->file("Images")));
    // PNG bytes under .ico names; the explicit format decides what is written, not the suffix.
    for (const char* name : {"Images/ptbdemo15.ico", "Images/cancel.ico"})
        ASSERT_TRUE(picture.save(m_folder->file(name), "PNG"));
    EmailWindow w(PreparedMail{}, 7, m_folder->path(), [](const OutgoingMail&) { return SendResult{}; },
                  EmailPrompts::messageBoxes());
    w.show();
    auto* menu = qobject_cast<CfcMenuWidget*>(w.attachmentMenu());
    ASSERT_NE(menu, nullptr) << "a chrome menu, not a plain one";
    CFCMENUBASE* popup = CFCMENUBASE::fromWidget(menu);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->MIQ.size(), 3u);
    EXPECT_TRUE(popup->MIQ[1]->FLAGSEPARATOR);
    for (CFCMENUITEM* entry : {popup->MIQ[0], popup->MIQ[2]}) {
        EXPECT_FALSE(entry->HICON.isNull()) << entry->TEXT.toStdString();
        EXPECT_FALSE(entry->HCHECKEDICON.isNull()) << entry->TEXT.toStdString();
        // Both entries are made disabled and checked before the menu shows; the probe then expects
        // showing to have made them enabled and unchecked.
        entry->SETMENUITEMDISABLED();
        entry->SETMENUITEMCHECKED();
    }

    const CFCMENUITEMDRAWCLASS* classic = &chrome::menuPainter(chrome::MenuLook::Classic);
    bool shownClassic = false, enabledUnchecked = false;
    QTimer probe;
    int ticks = 0;
    // The probe waits for this menu to be the active popup. Any other popup still open after 1000
    // ticks is closed, so the test cannot hang.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (QApplication::activePopupWidget() != menu) {
            if (++ticks > 1000 && QApplication::activePopupWidget())
                QApplication::activePopupWidget()->close();
            return;
        }
        shownClassic = popup->MIQ[0]->DRAWINGCLASS == classic && popup->MIQ[2]->DRAWINGCLASS == classic;
        enabledUnchecked = popup->MIQ[0]->ISMENUITEMDISABLED() == 0 && popup->MIQ[0]->ISMENUITEMCHECKED() == 0
                           && popup->MIQ[2]->ISMENUITEMDISABLED() == 0 && popup->MIQ[2]->ISMENUITEMCHECKED() == 0;
        menu->close();
    });
    probe.start(10);
    const QPoint at = w.attachments()->viewport()->rect().center();
    // The emit runs the handler at once and shows the menu; the checks after it rely on the probe
    // having run while the menu was up.
    emit w.attachments()->customContextMenuRequested(at);
    EXPECT_TRUE(shownClassic);
    EXPECT_TRUE(enabledUnchecked);
}

TEST_F(EmailWindowTest, TheAttachmentListRemovesTheChosenFileFromItsMenu)
{
    EmailWindow w(PreparedMail{}, 7, m_folder->path(), [](const OutgoingMail&) { return SendResult{}; },
                  EmailPrompts::messageBoxes());
    // The empty path adds nothing: three paths give two entries, and the attachments tab comes to
    // the front.
    w.addAttachments({QStringLiteral("/a/prvi.pdf"), QStringLiteral("/b/drugi.pdf"), QString()});
    ASSERT_EQ(w.attachments()->topLevelItemCount(), 2);
    EXPECT_EQ(w.tabs()->currentIndex(), 1);
    const QList<QAction*> menu = w.attachmentMenu()->actions();
    ASSERT_EQ(menu.size(), 3);
    EXPECT_TRUE(menu[1]->isSeparator());
    EXPECT_EQ(menu[2]->text(), QStringLiteral("Obriši datoteku (prilog)"));
    w.attachments()->setCurrentItem(w.attachments()->topLevelItem(0));
    // Removes the selected entry, the first.
    menu[2]->trigger();
    ASSERT_EQ(w.attachments()->topLevelItemCount(), 1);
    EXPECT_EQ(w.attachments()->topLevelItem(0)->text(0), QStringLiteral("/b/drugi.pdf")) << "a picked file shows where it was picked";
    EXPECT_EQ(w.attachmentPath(0), QStringLiteral("/b/drugi.pdf"));
}

// The keyboard alone: Tab walks the buttons, then the entries from the sender down and into
// the text, so an address, Tab and the next address each land in their own entry.
TEST_F(EmailWindowTest, TabWalksTheButtonsThenTheEntriesAndTypedTextLandsInEach)
{
    PreparedMail p;
    // focusTo puts the focus in To when the window opens.
    p.focusTo = true;
    EmailWindow w(p, 7, m_folder->path(), [](const OutgoingMail&) { return SendResult{}; }, EmailPrompts::messageBoxes());
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(testsupport::waitFor([&] { return w.to()->hasFocus(); }));
    const struct {
        QLineEdit* entry;
        const char* typed;
    } entries[] = {{w.to(), "ana@velmora.test"}, {w.cc(), "maja@velmora.test"}, {w.bcc(), "ivo@velmora.test"},
                   {w.subject(), "Ponuda"}};
    // Each entry must hold focus before typing, so the Tab after it decides where the next text
    // goes.
    for (const auto& e : entries) {
        ASSERT_EQ(QApplication::focusWidget(), e.entry) << e.typed;
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(e.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), w.editor()->textEdit());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Postovani"));
    for (const auto& e : entries)
        EXPECT_EQ(e.entry->text(), QString::fromUtf8(e.typed));
    EXPECT_TRUE(w.editor()->textEdit()->toPlainText().contains(QStringLiteral("Postovani")));

    // From the send button: the other buttons first, then the entries.
    QStringList walked;
    w.sendButton()->setFocus();
    // Eleven Tabs from Send. A button is recorded by its text, any other widget by its object
    // name.
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        const auto* button = qobject_cast<QPushButton*>(at);
        walked << (button ? button->text() : at->objectName());
    }
    EXPECT_EQ(walked, (QStringList{"Zatvori", QStringLiteral("Šalje"), "Prima", "Cc", "Bcc", "?LC:SALJE", "?LC:PRIMA", "?LC:CC",
                                   "?LC:BCC", "?LC:SUBJECT", w.editor()->textEdit()->objectName()}));
}

// Several files picked at once in the file dialog, through the translator's dialog hook as the
// program has it installed: each is added.
TEST_F(EmailWindowTest, EveryFilePickedAtOnceIsAdded)
{
    // The installed file-dialog hook must be a callable of the same type as the translator's;
    // target_type compares the callables' types by name.
    const auto installed = std::get<vrt::FileDialogFn>(vrt::currentHook(vrt::HOOK_FILEDIALOG));
    ASSERT_STREQ(installed.target_type().name(), std::get<vrt::FileDialogFn>(HOOKFILEDIALOG(corvalde::translator())).target_type().name())
        << "the translator's hook";
    // The dialog's answer, below the hook: three files, as a pick of several gives them.
    struct SeveralFiles : testsupport::ScriptedPresenter {
        // Answers the file dialog below the hook: it records the call and whether several files
        // were asked for, and gives back three.
        bool fileDialog(vrt::FileDialogArgs& a) override
        {
            ++asked;
            multi = a.flags & vrt::FILE_MULTI;
            a.file = picked.value(0);
            a.files = picked;
            return true;
        }
        QStringList picked;
        int asked = 0;
        bool multi = false;
    };
    const auto dialog = std::make_shared<SeveralFiles>();
    dialog->picked = {kept, m_folder->file("Cjenik 2026.xlsx"), m_folder->file("Slika.png")};
    vrt::setPresenter(dialog);
    // On scope exit, the scripted presenter is installed again.
    const testsupport::OnScopeExit scripted(&testsupport::installScriptedPresenter);
    EmailWindow w(PreparedMail{}, 7, m_folder->path(), [](const OutgoingMail&) { return SendResult{}; },
                  EmailPrompts::messageBoxes());
    w.show();
    auto* add = w.findChild<QPushButton*>(QStringLiteral("?BADDATTACH"));
    ASSERT_NE(add, nullptr);
    w.tabs()->setCurrentIndex(1);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(dialog->asked, 1);
    EXPECT_TRUE(dialog->multi);
    ASSERT_EQ(w.attachments()->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.attachmentPath(i), dialog->picked[i]);
    // The last file chosen becomes the current entry.
    EXPECT_EQ(w.attachments()->indexOfTopLevelItem(w.attachments()->currentItem()), 2) << "the last one chosen";
}

// The attachment list is headed "Prilozi" and opens with the column as the user left it.
TEST_F(EmailWindowTest, TheAttachmentListIsHeadedAndKeepsItsColumnWidth)
{
    // The data folder is the working directory for the whole test.
    const testsupport::CwdGuard here(m_folder->path());
    // A width of 237 is stored for the list before the window opens.
    ASSERT_TRUE(VelmoraDll::writeListLayout(QStringLiteral("W_Email"), QStringLiteral("?L:DfQ"), VelmoraDll::encodeWidths({237})));
    {
        EmailWindow w(PreparedMail{}, 7, m_folder->path(), [](const OutgoingMail&) { return SendResult{}; },
                      EmailPrompts::messageBoxes());
        EXPECT_FALSE(w.attachments()->isHeaderHidden());
        EXPECT_EQ(w.attachments()->headerItem()->text(0), QStringLiteral("Prilozi"));
        EXPECT_EQ(w.attachments()->header()->sectionSize(0), 237);
        w.show();
        // Resized to 311 and then closed; the close stores the new width.
        w.attachments()->header()->resizeSection(0, 311);
        EXPECT_TRUE(w.close());
    }
    // Read after the block has destroyed the window.
    EXPECT_EQ(VelmoraDll::readListLayout(QStringLiteral("W_Email"), QStringLiteral("?L:DfQ")), VelmoraDll::encodeWidths({311}));
}

// The editor takes up a language changed since the library last set its texts.
TEST_F(EmailWindowTest, TheEditorTakesUpALanguageChangedMeanwhile)
{
    if (!QFile::exists(testsupport::binDir() + QStringLiteral("/Velmora.qvl"))) {
        GTEST_SKIP() << "the translation table is not built";
    }
    VelmoraDll::load(); // as the program's start has it
    // The language is changed for the scope of the test, after load().
    const testsupport::ScopedLanguageChange changed;
    // Building the editor must take up the current language and translation file.
    EmailWindow w(PreparedMail{}, 7, m_folder->path(), [](const OutgoingMail&) { return SendResult{}; },
                  EmailPrompts::messageBoxes());
    EXPECT_EQ(VelmoraDll::LoadedLanguage, G::QVLang);
    EXPECT_EQ(VelmoraDll::LoadedTranslationFile.toStdString(), G::QVFile);
}
