/*
 * Tests the sending side: address splitting, address reduction and the choice of sending account
 * as plain functions, then sendMail and storeDraft against a real SMTP test server and the
 * fixture's database. Each SendMailTest starts the server, adds one default account with Inbox and
 * Sent folders, and writes the editor's HTML document and a 5000-byte attachment. send() runs
 * sendMail with a DatabaseSendStore, a MailManager that trusts the server's certificate and a
 * FixedSendSide, so the Sent copy gets the message id the tests expect. Results are checked in
 * what the server received, in Python's mail parser, and in the EMAIL and EMAILATTACH rows and the
 * files under Email. A last test scans the sources for code that writes recipient columns.
 */
#include <gtest/gtest.h>

#include "protocols/MailManager.h"
#include "protocols/MailNames.h"
#include "protocols/MimeMessage.h"
#include "data/Dictionary.h"
#include "mailtransfer/EmailWindow.h"
#include "mailtransfer/SendMail.h"
#include "procedures/common/OpenFiles.h"
#include "protocols/ZipLibrary.h"
#include "tests/mailtransfer/SendFakes.h"
#include "tests/data/DataFixture.h"
#include "tests/support/SilentServer.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/FileModes.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace korbelsteen;

TEST(SendAddresses, SplittingAndReducingAsTyped)
{
    struct Case {
        const char* field;
        QStringList entries;
    };
    const std::vector<Case> cases = {
        {"a@x.hr", {"a@x.hr"}},
        {"a@x.hr;b@x.hr;a@x.hr", {"a@x.hr", "b@x.hr"}},
        {"a@x.hr;", {"a@x.hr"}},
        {";a@x.hr", {"", "a@x.hr"}},
        {"a@x.hr;;b@x.hr", {"a@x.hr", "", "b@x.hr"}},
        {"a@x.hr; b@x.hr   ", {"a@x.hr", " b@x.hr"}},
        {"", {}},
        {"Ana Anić <ana@x.hr>;ana@x.hr", {"Ana Anić <ana@x.hr>", "ana@x.hr"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitAddressList(QString::fromUtf8(c.field)), c.entries) << c.field;

    const std::vector<std::pair<const char*, const char*>> reduced = {
        {"Ana Anić <ana@x.hr>", "ana@x.hr"},
        {"ana@x.hr", "ana@x.hr"},
        {"<ana@x.hr>", "ana@x.hr"},
        {"Ana <ana@x.hr", "ana@x.hr"},
        {"a <b <c@x.hr>", "a <b <c@x.hr>"},
    };
    for (const auto& [entry, address] : reduced)
        EXPECT_EQ(extractAddress(QString::fromUtf8(entry)), QString::fromUtf8(address)) << entry;

    // The third field is the SMTP host and the last is isDefault: account 1 has no host, account 2
    // is the default with a host, account 3 has a host but is not the default.
    std::vector<SmtpAccount> accounts = {{1, "a@x.hr", "", "", "", 0, 0, true},
                                         {2, "b@x.hr", "smtp.b", "", "", 0, 0, true},
                                         {3, "c@x.hr", "smtp.c", "", "", 0, 0, false}};
    EXPECT_EQ(sendingAccount(accounts, 3)->id, 3) << "the picked account sends through its own server";
    // Account 1 has no host, so the default account 2 is used; picking 0 means no account was
    // picked and also gives the default.
    EXPECT_EQ(sendingAccount(accounts, 1)->id, 2) << "a picked account without a server falls back";
    EXPECT_EQ(sendingAccount(accounts, 0)->id, 2);
    accounts[1].isDefault = false;
    // With no default left, an unpicked send has no account to go through.
    EXPECT_FALSE(sendingAccount(accounts, 0));
}

// Sending from the editor's saved document to a real SMTP server, with the Sent copy in the
// real database.
class SendMailTest : public DataTest {
protected:
    // The skip comes before DataTest::SetUp so nothing is built when the SMTP server cannot run;
    // OpenFilez runs before any account row is inserted.
    void SetUp() override
    {
        if (const QString why = testsupport::SmtpServer::unavailableReason(); !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
        DataTest::SetUp();
        if (IsSkipped())
            return;
        W_First::OpenFilez();
        QString why;
        ASSERT_TRUE(m_smtp.start(&why)) << why.toStdString();
        m_account = addAccount(QStringLiteral("Ana Anić"), QStringLiteral("ana@velmora.test"), m_smtp, true);
        html = m_folder->file("HtmlFile.html");
        writeDocument();
        attachment = m_folder->file("Ponuda.pdf");
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'p'));
    }
    // A successful send turns this document into the Sent copy's body file and removes it, so
    // every later send in a test has to write it again first.
    void writeDocument()
    {
        QFile f(html);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<html><body><p>Poštovani, u prilogu je ponuda.</p></body></html>").toUtf8());
    }
    // Clears the Accounts buffer so no earlier field carries over. Insert returning 0 counts as
    // success, and ACC().ID then holds the new row's id. Only Inbox and Sent folders are made;
    // tests that need Draft add it themselves.
    int addAccount(const QString& name, const QString& email, const testsupport::SmtpServer& server, bool isDefault,
                   const QString& password = QStringLiteral("tajna"))
    {
        Access(Tbl::Accounts).clearBuffer();
        ACC().NAZIV = name.toStdString();
        ACC().EMAIL = email.toStdString();
        ACC().SMTPHOST = "127.0.0.1";
        ACC().SMTPPORT = std::to_string(server.port());
        ACC().SMTPSSL = "2";
        ACC().SMTPUSERNAME = "posiljatelj";
        ACC().SMTPPASSWORD = password.toStdString();
        ACC().DEFAULT = isDefault ? 1 : 0;
        EXPECT_EQ(Access(Tbl::Accounts).Insert(), 0);
        const int account = ACC().ID;
        EXPECT_TRUE(addMailFolders(account, {"xInbox_1", "xSent_1"}));
        return account;
    }
    // Every send gets a new store and MailManager but the same FixedSendSide numbers, so a send's
    // Sent copy gets the expected id 812344500001.
    SendResult send(const OutgoingMail& mail)
    {
        DatabaseSendStore store;
        controls::MailManager mm;
        mm.CaFile = m_smtp.certificateFile();
        FixedSendSide side(81234, 4500001);
        return sendMail(mail, {&store, &mm, m_folder->path()}, side);
    }
    // To names ivo twice, once with a name and once bare, plus maja; the server must see two
    // recipients.
    OutgoingMail mail() const
    {
        OutgoingMail m;
        m.from = QStringLiteral("Ana Anić <ana@velmora.test>");
        m.to = QStringLiteral("Ivo Ivić <ivo@velmora.test>;maja@velmora.test;ivo@velmora.test");
        m.subject = QStringLiteral("Ponuda čćž");
        m.htmlFile = html;
        m.attachments = {attachment};
        return m;
    }
    // Reads the first cell of the first row as a number; with no row, at() throws.
    int count(const std::string& sql) { return std::stoi(query(sql).at(0)); }

    testsupport::SmtpServer m_smtp;
    int m_account = 0;
    QString html, attachment;
};

TEST_F(SendMailTest, ASentMessageIsStoredOnceInTheSendingAccountsSentFolder)
{
    // A name from earlier mail is the recipient's display name, before one typed with the address.
    for (const auto& [address, sender, id] : {std::tuple{"maja@velmora.test", "Maja Marić", "1_stara"},
                                              std::tuple{"ivo@velmora.test", "Ivan Ivić", "2_stara"}}) {
        // These earlier rows give ivo and maja names from mail already stored, which the sent
        // message must prefer over the name typed for ivo.
        Access(Tbl::EMAIL).clearBuffer();
        EM().REPLYTO = address;
        EM().SENDER = sender;
        EM().MESSAGEID = id;
        ASSERT_EQ(Access(Tbl::EMAIL).Insert(), 0);
    }

    // With umask 0, files the send creates would be readable by everyone unless the send sets
    // their modes itself; the notPrivate check below depends on this.
    testsupport::ScopedUmask openToAll(0);
    const SendResult r = send(mail());
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    const auto got = m_smtp.messages();
    ASSERT_EQ(got.size(), 1u);
    // Three typed entries give two envelope recipients, ivo before maja, because the bare repeat
    // of ivo's address is dropped.
    EXPECT_EQ(got[0].recipients, (QStringList{QStringLiteral("ivo@velmora.test"), QStringLiteral("maja@velmora.test")}));
    const controls::MimeMessage sent = controls::MimeMessage::fromBytes(got[0].bytes);
    EXPECT_EQ(sent.subject(), QStringLiteral("Ponuda čćž"));
    ASSERT_EQ(sent.NumTo(), 2);
    EXPECT_EQ(sent.GetToName(0), QStringLiteral("Ivan Ivić"));
    EXPECT_EQ(sent.GetToName(1), QStringLiteral("Maja Marić"));
    EXPECT_EQ(sent.NumAttachments(), 1);

    const std::string where = " FROM EMAIL e JOIN Inbox i ON i.ID = e.INBOXID WHERE i.ENNAZIV = 'xSent_1' AND i.ACCOUNTID = "
                              + std::to_string(m_account);
    ASSERT_EQ(count("SELECT COUNT(*)" + where), 1);
    // The copy lists the recipients as typed, each once.
    EXPECT_EQ(query("SELECT e.TOO" + where).at(0), "Ivo Ivić <ivo@velmora.test>;maja@velmora.test;ivo@velmora.test");
    // The expected id is 81234 and 4500001 from send()'s FixedSendSide, written one after the
    // other.
    EXPECT_EQ(query("SELECT e.MESSAGEID" + where).at(0), "812344500001");
    EXPECT_EQ(query("SELECT e.READ" + where).at(0), "1");
    // Its size is the message's as it went out, attachment and all.
    EXPECT_NEAR(std::stod(query("SELECT e.SIZE_DECIMAL" + where).at(0)), double(got[0].bytes.size()), 16.0);
    EXPECT_EQ(query("SELECT e.REPLYTO" + where).at(0), "ana@velmora.test");
    EXPECT_NE(query("SELECT e.BODY" + where).at(0).find("u prilogu je ponuda"), std::string::npos);
    EXPECT_TRUE(QFileInfo::exists(controls::bodyFilePath(m_folder->path(), QStringLiteral("812344500001"))));
    EXPECT_FALSE(QFileInfo::exists(html)) << "the document became the copy's body file";
    ASSERT_EQ(count("SELECT COUNT(*) FROM EMAILATTACH WHERE IDEMAIL = " + std::to_string(r.sentCopyId)), 1);
    EXPECT_EQ(query("SELECT NAZIV FROM EMAILATTACH WHERE IDEMAIL = " + std::to_string(r.sentCopyId)).at(0), "Ponuda.pdf");
    // The attachment file is found under the path built from the Files folder, the copy's row id
    // and its name.
    EXPECT_TRUE(QFileInfo::exists(controls::attachmentFile(m_folder->file("Email/Files"), r.sentCopyId,
                                                           QStringLiteral("Ponuda.pdf"))));
    // The copy's body and attachment are the user's alone, whatever the umask.
    EXPECT_EQ(testsupport::notPrivate(m_folder->file("Email")), QStringList());

    // A second message in the same hundredth of a second gets an id of its own.
    writeDocument();
    // Sent with the same FixedSendSide numbers as the first message, so only the send's own
    // handling keeps the two ids apart.
    const SendResult again = send(mail());
    ASSERT_TRUE(again.sent && again.error.isEmpty()) << again.error.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*)" + where), 2);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT e.MESSAGEID)" + where), 2);
}

// A recipient no earlier mail names goes out under the address itself, whatever name was typed.
TEST_F(SendMailTest, ARecipientNoEarlierMailNamesGoesOutUnderItsAddress)
{
    // The typed display name is not used because no stored mail names this address.
    OutgoingMail m = mail();
    m.to = QStringLiteral("Novi Netko <novi@velmora.test>");
    const SendResult r = send(m);
    ASSERT_TRUE(r.sent) << r.error.toStdString();
    const auto got = m_smtp.messages();
    ASSERT_EQ(got.size(), 1u);
    const controls::MimeMessage sent = controls::MimeMessage::fromBytes(got[0].bytes);
    ASSERT_EQ(sent.NumTo(), 1);
    EXPECT_EQ(sent.GetToAddr(0), QStringLiteral("novi@velmora.test"));
    // The test accepts either an empty name or the bare address as the name.
    EXPECT_TRUE(sent.GetToName(0).isEmpty() || sent.GetToName(0) == QStringLiteral("novi@velmora.test"))
        << sent.GetToName(0).toStdString();
    // The typed name may appear nowhere in the raw bytes, not even in another header.
    EXPECT_FALSE(QString::fromUtf8(got[0].bytes).contains(QStringLiteral("Netko")));
}

TEST_F(SendMailTest, ZippedAttachmentsTravelUnderTheirOwnNamesInAZipNumberedByTheDayAndTheClock)
{
    const QString second = m_folder->file("Cjenik.xlsx");
    {
        QFile f(second);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("xlsx");
    }
    struct Case {
        QStringList files, names;
        const char* zip;
        QStringList entries;
    };
    // A forwarded file lies under a name of the program's and travels under its own.
    const Case cases[] = {
        {{attachment}, {QStringLiteral("Ponuda ožujak.pdf")}, "812344500001_attachments.zip", {QStringLiteral("Ponuda ožujak.pdf")}},
        {{attachment, second}, {}, "812344500001_attachments.zip", {QStringLiteral("Cjenik.xlsx"), QStringLiteral("Ponuda.pdf")}},
    };
    // The first case gives each file a travel name other than its name on disk; the second gives
    // none, so the entries carry the files' own names. The expected zip name starts with the same
    // message id as the Sent copy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.size());
        writeDocument();
        OutgoingMail m = mail();
        m.attachments = c.files;
        m.attachmentNames = c.names;
        m.zipAttachments = true;
        const SendResult r = send(m);
        ASSERT_TRUE(r.sent) << r.error.toStdString();
        const controls::MimeMessage out = controls::MimeMessage::fromBytes(m_smtp.messages().back().bytes);
        ASSERT_EQ(out.NumAttachments(), 1);
        EXPECT_EQ(out.GetAttachmentFilename(0), QString::fromUtf8(c.zip));
        // The zip bytes go to a file because libzip is opened here from a path; zip_discard closes
        // it without writing anything back.
        const QString zipped = m_folder->file("got.zip");
        QFile f(zipped);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(out.attachmentData(0));
        f.close();
        int err = 0;
        zip_t* za = controls::libzip::api().zip_open(QFile::encodeName(zipped).constData(), ZIP_RDONLY, &err);
        ASSERT_NE(za, nullptr);
        QStringList entries;
        for (zip_int64_t i = 0; i < controls::libzip::api().zip_get_num_entries(za, 0); ++i)
            entries << QString::fromUtf8(controls::libzip::api().zip_get_name(za, zip_uint64_t(i), 0));
        controls::libzip::api().zip_discard(za);
        // Entries are sorted so the check does not depend on their order in the zip; the expected
        // lists are written sorted too.
        entries.sort();
        EXPECT_EQ(entries, c.entries);
    }
}

TEST_F(SendMailTest, AFailedSendKeepsEverythingAndStoresNoCopy)
{
    struct Case {
        const char* name;
        std::function<void(OutgoingMail&)> spoil;
        const char* says;
    };
    // Each case spoils one thing, either the mail or the account row, and names a text the error
    // has to contain.
    const std::vector<Case> cases = {
        {"wrong password", [this](OutgoingMail&) { ASSERT_EQ(query("UPDATE Accounts SET SMTPPASSWORD = 'kriva'").size(), 0u); },
         "Email nije poslan !"},
        {"no recipient", [](OutgoingMail& m) { m.to = QStringLiteral(" ; "); }, "Primatelj nije upisan !"},
        {"missing attachment", [this](OutgoingMail& m) { m.attachments << m_folder->file("nema.pdf"); }, "AddAttach ERROR :"},
        {"no SMTP server", [this](OutgoingMail&) { ASSERT_EQ(query("UPDATE Accounts SET SMTPHOST = ''").size(), 0u); },
         "Standardni SMTP host nije definiran"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutgoingMail m = mail();
        // query returns no rows for an UPDATE, which is what these spoilers assert.
        c.spoil(m);
        const SendResult r = send(m);
        EXPECT_FALSE(r.sent);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << r.error.toStdString();
        // A failed send leaves the editor's document in place and adds no EMAIL row.
        EXPECT_TRUE(QFileInfo::exists(html)) << "the document is kept for the next try";
        EXPECT_EQ(count("SELECT COUNT(*) FROM EMAIL"), 0);
        // Both the password and the host are put back after every case, so each case starts from a
        // working account whichever one it broke.
        query("UPDATE Accounts SET SMTPPASSWORD = 'tajna', SMTPHOST = '127.0.0.1'");
    }
    // No case got as far as the server accepting a message.
    EXPECT_TRUE(m_smtp.messages().empty());
}

TEST_F(SendMailTest, ThePickedAccountSendsThroughItsOwnServer)
{
    testsupport::SmtpServer other;
    QString why;
    ASSERT_TRUE(other.start(&why)) << why.toStdString();
    // The second account is not the default and has its own server, so only picking it by id sends
    // through that server.
    const int second = addAccount(QStringLiteral("Tvrtka"), QStringLiteral("ured@tvrtka.test"), other, false);
    OutgoingMail m = mail();
    m.accountId = second;
    m.from = QStringLiteral("Tvrtka <ured@tvrtka.test>");
    DatabaseSendStore store;
    controls::MailManager mm;
    // The certificate is the other server's, because the connection goes there and not to m_smtp.
    mm.CaFile = other.certificateFile();
    FixedSendSide side(81234, 1);
    const SendResult r = sendMail(m, {&store, &mm, m_folder->path()}, side);
    ASSERT_TRUE(r.sent && r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(other.messages().size(), 1u);
    EXPECT_TRUE(m_smtp.messages().empty());
    // The copy lands in a folder of the picked account, not of the default one.
    EXPECT_EQ(query("SELECT i.ACCOUNTID FROM EMAIL e JOIN Inbox i ON i.ID = e.INBOXID").at(0), std::to_string(second));
}

// A server that never answers is given up after the one bound the message names: it is not
// asked again on a new connection, which would double the wait.
TEST_F(SendMailTest, AServerThatNeverAnswersIsGivenUpAfterOneBound)
{
    testsupport::SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    // SSL is switched off for the silent server, which accepts connections but never answers.
    query("UPDATE Accounts SET SMTPPORT = '" + std::to_string(silent.port()) + "', SMTPSSL = '0'");
    DatabaseSendStore store;
    controls::MailManager mm;
    // A one-second stall bound keeps the test short; the error must name that bound, and only one
    // connection may be made.
    mm.StallSeconds = 1;
    FixedSendSide side(81234, 1);
    const SendResult r = sendMail(mail(), {&store, &mm, m_folder->path()}, side);
    EXPECT_FALSE(r.sent);
    // Neither sent nor possibly sent, since the server never answered at all.
    EXPECT_FALSE(r.maybeSent);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("Email nije poslan !"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("1 seconds"))) << r.error.toStdString();
    EXPECT_EQ(silent.connections(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EMAIL"), 0);
}

// Two files of one name from two folders, zipped or not: the mail carries both as Python's
// mail reader gets them, and the Sent copy and a draft keep each under a name of its own, as
// a received mail keeps them.
TEST_F(SendMailTest, TwoAttachmentsOfOneNameStayApartInTheMailTheSentCopyAndADraft)
{
    QStringList files;
    // Two files both named a.txt in folders x1 and x2, the second with Croatian letters, so the
    // content also shows which file is which.
    for (const auto& [folder, text] : {std::pair{"x1", "prvi"}, std::pair{"x2", "drugi čćžšđ"}}) {
        ASSERT_TRUE(QDir().mkpath(m_folder->file(folder)));
        files << m_folder->file(QString::fromLatin1(folder) + QStringLiteral("/a.txt"));
        QFile f(files.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(text));
    }
    // The second file of a name gets "(2)" before its extension, in the mail, the Sent copy and
    // the draft alike.
    const QStringList expected{QStringLiteral("a.txt=prvi"), QStringLiteral("a(2).txt=drugi čćžšđ")};
    // The copy's rows in order, each with what its file holds.
    const auto kept = [this](qint64 id) {
        QStringList out;
        for (const std::string& name : query("SELECT NAZIV FROM EMAILATTACH WHERE IDEMAIL = " + std::to_string(id) + " ORDER BY ID")) {
            QFile f(controls::attachmentFile(m_folder->file("Email/Files"), id, QString::fromStdString(name)));
            out << QString::fromStdString(name) + QLatin1Char('=') + (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString());
        }
        return out;
    };
    // The same check is run on attachments sent as they are and inside a zip; the document is
    // rewritten each time because the send consumes it.
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zipped" : "as they are");
        writeDocument();
        OutgoingMail m = mail();
        m.attachments = files;
        m.zipAttachments = zip;
        const SendResult r = send(m);
        ASSERT_TRUE(r.sent && r.error.isEmpty()) << r.error.toStdString();
        const QString eml = m_folder->file("sent.eml");
        {
            QFile f(eml);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(m_smtp.messages().back().bytes);
        }
        QProcess python;
        // The script prints name=content for each attachment and, for a zip, for each file inside
        // it, so both forms can be compared with the same expected list.
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import email, email.policy, io, sys, zipfile
sys.stdout.reconfigure(encoding='utf-8')
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
for part in m.iter_attachments():
    data = part.get_payload(decode=True)
    if part.get_filename().endswith('.zip'):
        z = zipfile.ZipFile(io.BytesIO(data))
        for n in z.namelist():
            print(n + '=' + z.read(n).decode())
    else:
        print(part.get_filename() + '=' + data.decode())
)"), eml});
        // A 30-second bound on the Python run.
        ASSERT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected)
            << python.readAllStandardError().toStdString();
        EXPECT_EQ(kept(r.sentCopyId), expected);
    }

    // storeDraft needs the account's Draft folder, which addAccount does not make.
    ASSERT_TRUE(addMailFolders(m_account, {"xDraft_1"}));
    writeDocument();
    OutgoingMail draft = mail();
    draft.attachments = files;
    DatabaseSendStore store;
    controls::MailManager mm;
    FixedSendSide side(81234, 4600001);
    QString error;
    // storeDraft returns the draft's row id, or no value with the reason written to error.
    const std::optional<qint64> id = storeDraft(draft, {&store, &mm, m_folder->path()}, side, &error);
    ASSERT_TRUE(id) << error.toStdString();
    EXPECT_EQ(kept(*id), expected);
}

// The account's Sent folder is gone (another program deleted it): the message still goes out
// and the user is told that it went, and that no copy was kept, in words.
TEST_F(SendMailTest, AMessageWhoseSentFolderIsGoneIsToldAsSentWithoutACopy)
{
    query("DELETE FROM Inbox WHERE ENNAZIV = 'xSent_1'");
    const SendResult r = send(mail());
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.error, QStringLiteral("Poruka je poslana, ali njezina kopija nije spremljena: račun više nema mapu Poslano."));
    EXPECT_EQ(m_smtp.messages().size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EMAIL"), 0);
}

// A first recipient too long for a list column (265 characters with its name), then a second:
// both go out whole, and the Sent copy and a draft keep both whole addresses, so a reply to all
// on either goes to them whole, as on a received mail. What Python's mail parser reads in the
// message sent is what was typed.
TEST_F(SendMailTest, ARecipientTooLongForTheColumnIsSentKeptAndAnsweredWhole)
{
    // The name is built up and then cut to exactly 237 characters; with "
    // <ured.eu@komora-primjer.hr>", which is 28 characters, the first entry comes to 237 + 28 =
    // 265.
    QString name = QStringLiteral("Hrvatska gospodarska komora – Predstavništvo u Bruxellesu – ");
    while (name.size() < 237)
        name += QStringLiteral("Odjel za međunarodnu suradnju i europske poslove, ");
    name.truncate(237);
    const QString first = name + QStringLiteral(" <ured.eu@komora-primjer.hr>");
    ASSERT_EQ(first.size(), 265);
    const QStringList whole{QStringLiteral("ured.eu@komora-primjer.hr"), QStringLiteral("drugi@primjer.test")};
    OutgoingMail m = mail();
    m.to = first + QStringLiteral(";drugi@primjer.test");
    m.cc = QStringLiteral("Kopija Kopić <kopija@primjer.test>");
    m.attachments.clear();
    const SendResult r = send(m);
    ASSERT_TRUE(r.sent && r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(m_smtp.messages().size(), 1u);
    // The envelope holds both To addresses in typed order, then the Cc address.
    EXPECT_EQ(m_smtp.messages()[0].recipients, whole + QStringList{QStringLiteral("kopija@primjer.test")});
    const QString eml = m_folder->file("sent.eml");
    {
        QFile f(eml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m_smtp.messages()[0].bytes);
    }
    QProcess python;
    // Prints the To header's addresses joined by ';', so a folded or cut long address would show
    // as a mismatch.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import email, email.policy, email.utils, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print(';'.join(a for _, a in email.utils.getaddresses([str(m['To'])])))
)"), eml});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), whole.join(QLatin1Char(';')))
        << python.readAllStandardError().toStdString();

    ASSERT_TRUE(addMailFolders(m_account, {"xDraft_1"}));
    writeDocument();
    DatabaseSendStore store;
    controls::MailManager mm;
    FixedSendSide side(81234, 4600001);
    QString error;
    const std::optional<qint64> draft = storeDraft(m, {&store, &mm, m_folder->path()}, side, &error);
    ASSERT_TRUE(draft) << error.toStdString();
    // The Sent copy and the draft are put through the same checks.
    for (const auto& [what, id] : {std::pair{"the Sent copy", r.sentCopyId}, std::pair{"the draft", *draft}}) {
        SCOPED_TRACE(what);
        const std::string row = " FROM EMAIL WHERE ID = " + std::to_string(id);
        // Shown by its address where the name makes it too long; nothing cut anywhere.
        EXPECT_EQ(query("SELECT TOO" + row).at(0), whole.join(QLatin1Char(';')).toStdString());
        EXPECT_EQ(query("SELECT TOADDR" + row).at(0), whole.join(QLatin1Char(';')).toStdString());
        // The second recipient has no name, so TONAME is the long name followed by an empty entry
        // after ';'.
        EXPECT_EQ(QString::fromStdString(query("SELECT TONAME" + row).at(0)), name + QLatin1Char(';'));
        EXPECT_EQ(query("SELECT CC" + row).at(0), "Kopija Kopić <kopija@primjer.test>");
        EXPECT_EQ(query("SELECT CCADDR" + row).at(0), "kopija@primjer.test");
        EXPECT_EQ(query("SELECT CCNAME" + row).at(0), "Kopija Kopić");

        // A reply to all on it names every recipient whole, and goes to them whole.
        const std::optional<OriginalMail> o = readOriginal(id);
        ASSERT_TRUE(o);
        // The reply to all is prepared from the stored row alone; its To must be the whole typed
        // text with the long name, not the shortened TOO value.
        const PreparedMail p = prepareMail(editorArgs({QStringLiteral("/"), QStringLiteral("/3"), QStringLiteral("/") + QString::number(id),
                                                       QStringLiteral("/")}),
                                           {m_account, QStringLiteral("Ana Anić"), QStringLiteral("ana@velmora.test")}, &*o,
                                           m_folder->path());
        EXPECT_EQ(p.to, first + QStringLiteral(";drugi@primjer.test"));
        EXPECT_EQ(p.cc, QStringLiteral("Kopija Kopić <kopija@primjer.test>"));
        writeDocument();
        OutgoingMail answer = mail();
        answer.to = p.to;
        answer.cc = p.cc;
        answer.attachments.clear();
        // Counted before the reply is sent, so the check looks at the one message that reply
        // added.
        const std::size_t before = m_smtp.messages().size();
        const SendResult again = send(answer);
        ASSERT_TRUE(again.sent) << again.error.toStdString();
        ASSERT_EQ(m_smtp.messages().size(), before + 1);
        EXPECT_EQ(m_smtp.messages().back().recipients, whole + QStringList{QStringLiteral("kopija@primjer.test")});
    }
}

// Every place that makes a stored mail's row (an EmailRow) or writes the EMAIL record's
// recipient lists itself, found in the sources: each fills the lists through
// recipientColumns, so no copy, draft or received mail keeps a cut address, or is listed here
// with the reason it need not.
TEST(RecipientColumns, EveryWriterOfAStoredRecipientListIsOnTheSharedPath)
{
    // Scans every .cpp outside tests and build folders for code that declares an EmailRow or
    // assigns a recipient column. Each file found must call recipientColumns or be listed with a
    // reason, and every listed file must still be found.
    QString why;
    const QString root = testsupport::sourceDir();
    ASSERT_TRUE(QFileInfo::exists(testsupport::sourceFile(QStringLiteral("CMakeLists.txt"), &why))) << why.toStdString();
    const std::map<QString, QString> listed = {
        {QStringLiteral("mailtransfer/DatabaseStore.cpp"), QStringLiteral("writes the EmailRow it is handed, column for column")},
        {QStringLiteral("tools/sampledata/SampleData.cpp"), QStringLiteral("sample mail to one short address, whole in every column")},
    };
    // An EmailRow variable declaration followed by ';', '(', '{' or '='.
    static const QRegularExpression makesRow(QStringLiteral(R"(\bEmailRow\s+\w+\s*[;({=])"));
    // A recipient column name followed by a single '='; [^=] leaves out '==' comparisons, and \b
    // keeps names such as ACC from matching CC.
    static const QRegularExpression writesList(QStringLiteral(R"(\b(TOO|TOADDR|TONAME|CC|CCADDR|CCNAME|BCC|BCCADDR|BCCNAME)\s*=[^=])"));
    std::map<QString, QString> sites; // file -> how it fills the lists
    for (const QString& top : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The tests and build folders are skipped, so tests and generated sources are not counted.
        if (top == QLatin1String("tests") || top.startsWith(QLatin1String("build")))
            continue;
        QDirIterator it(QDir(root).filePath(top), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = QDir(root).relativeFilePath(path);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
            const QString text = QString::fromUtf8(f.readAll());
            if (!text.contains(makesRow) && !text.contains(writesList))
                continue;
            // A file counts as on the shared path if it calls recipientColumns anywhere in its
            // text.
            sites[file] = text.contains(QLatin1String("recipientColumns(")) ? QStringLiteral("recipientColumns") : QString();
        }
    }
    // Both known writers must be found, which also catches a scan that finds nothing.
    EXPECT_TRUE(sites.count(QStringLiteral("mailtransfer/ReceiveAccount.cpp")) && sites.count(QStringLiteral("mailtransfer/SendMail.cpp")))
        << "the receive and the Sent copy are found";
    for (const auto& [file, path] : sites) {
        const auto reason = listed.find(file);
        EXPECT_TRUE(!path.isEmpty() || reason != listed.end()) << file.toStdString() << " fills a mail's recipient lists itself";
        const QString how = !path.isEmpty() ? path : reason != listed.end() ? reason->second : QStringLiteral("?");
        // Prints each file and how it fills the lists as a table row.
        std::printf("| %s | %s |\n", qUtf8Printable(file), qUtf8Printable(how));
    }
    // A listed file that no longer writes any recipient list fails, so the list cannot hold stale
    // entries.
    for (const auto& [file, reason] : listed)
        EXPECT_TRUE(sites.count(file)) << file.toStdString() << " is listed but fills no recipient list any more";
}
