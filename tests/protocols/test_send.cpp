/*
 * Builds outgoing mail from an HTML document with HtmlToMime and OutgoingMessage, serialises it
 * with toBytes, and reads it back with MimeMessage::fromBytes to check headers, bodies, inline
 * images and attachments. The Draft fixture writes a temporary folder holding the HTML, two images
 * and two files to attach, and message() turns that folder into a message with a sender, a subject
 * and one To. Later tests pass the message to MailManager against a local SMTP test server,
 * skipping when that server is unavailable. One test follows the message on into a Dovecot POP3
 * mailbox.
 */
#include <gtest/gtest.h>

#include "protocols/MailManager.h"
#include "protocols/MimeMessage.h"
#include "protocols/OutgoingMessage.h"
#include "tests/support/Dovecot.h"
#include "tests/support/MailSamples.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

using controls::HtmlToMime;
using controls::MailManager;
using controls::MimeMessage;
using controls::OutgoingMessage;

namespace {

// The subject mixes lower- and upper-case Croatian letters, so every round trip exercises
// non-ASCII header encoding.
const QString kSubject = QStringLiteral("Ponuda za čćžšđ ČĆŽŠĐ");

// Returns false when opening fails or fewer bytes are written than given. Draft's constructor
// ignores the result.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Each call must yield the same bytes, because round-tripped image data is compared against a
// fresh call.
QByteArray png() { return mailsamples::png(8); }

// An editor's document: Croatian text, a local image beside it, one outside its folder and a
// remote one; and two files to attach.
struct Draft {
    // Files that tests create later, such as the extracted archive, go into this folder, and the
    // folder is removed together with the Draft.
    QTemporaryDir dir;
    QString html, first, second;
    Draft()
    {
        // The HTML sits in doc/, so slika.png lies beside it while ../tajno.png lies one level up,
        // outside the document's folder.
        QDir(dir.path()).mkpath(QStringLiteral("doc"));
        writeFile(dir.filePath(QStringLiteral("doc/slika.png")), png());
        writeFile(dir.filePath(QStringLiteral("tajno.png")), png());
        html = dir.filePath(QStringLiteral("doc/HtmlFile.html"));
        writeFile(html, QStringLiteral("<html><body><p>Poštovani, šaljem ponudu.</p>"
                                       "<img src=\"slika.png\"><img src='../tajno.png'>"
                                       "<img src=\"http://example.com/track.png\"></body></html>")
                            .toUtf8());
        // The first file's name contains a space and a non-ASCII letter, which tests filename
        // encoding. Its 70,000 bytes are compared exactly after the round trip.
        first = dir.filePath(QStringLiteral("Račun 1.pdf"));
        second = dir.filePath(QStringLiteral("popis.txt"));
        writeFile(first, QByteArray(70000, 'x'));
        writeFile(second, "jedan\ndva\n");
    }
    // EXPECT_* is used here because gtest's ASSERT_* macros only work in functions returning void.
    // The message is returned by value, so every test edits its own copy.
    OutgoingMessage message() const
    {
        const auto mime = HtmlToMime::createByProgId();
        EXPECT_NE(mime, nullptr);
        auto m = mime->GetEmail(html);
        EXPECT_TRUE(m) << mime->LastErrorText().toStdString();
        m->From = QStringLiteral("Ana Anić <ana@velmora.test>");
        m->subject = kSubject;
        m->AddTo(QStringLiteral("Ivo Ivić"), QStringLiteral("ivo@velmora.test"));
        return *m;
    }
};

} // namespace

TEST(OutgoingMessage, BuildsWhatAReaderGetsBack)
{
    Draft d;
    OutgoingMessage m = d.message();
    // A CRLF followed by "Bcc:" in the subject must not become a header. Read back, the line break
    // appears as a single space.
    m.subject = kSubject + QStringLiteral("\r\nBcc: krijumcar@zlo.test");
    m.AddCc(QStringLiteral("Maja"), QStringLiteral("maja@velmora.test"));
    // The same address differs here only in case. The envelope lists it once and the read-back To
    // count stays 1, so duplicates are matched case-insensitively.
    m.AddTo(QStringLiteral("Ivo opet"), QStringLiteral("IVO@velmora.test")); // the same address
    m.AddBCC(QString(), QStringLiteral("tajni@velmora.test"));
    ASSERT_TRUE(m.AddFileAttachment(d.first));
    ASSERT_TRUE(m.AddFileAttachment(d.second));
    // Both a missing path and a directory are refused when the attachment is added.
    EXPECT_FALSE(m.AddFileAttachment(d.dir.filePath(QStringLiteral("nema.txt"))));
    EXPECT_FALSE(m.AddFileAttachment(d.dir.path()));
    const auto bytes = m.toBytes();
    ASSERT_TRUE(bytes) << m.LastErrorText().toStdString();
    // Envelope order is To, then Cc, then Bcc, and it includes the Bcc address, which the headers
    // leave out.
    EXPECT_EQ(m.envelopeRecipients(),
              (QStringList{QStringLiteral("ivo@velmora.test"), QStringLiteral("maja@velmora.test"),
                           QStringLiteral("tajni@velmora.test")}));

    // The header block is everything before the first blank line.
    const QByteArray head = bytes->left(bytes->indexOf("\r\n\r\n"));
    EXPECT_FALSE(head.contains("tajni@")) << "Bcc travels only in the envelope";
    EXPECT_FALSE(head.contains("\r\nBcc:")) << "a line break in the subject starts no header";
    // The sender's name must not appear as raw UTF-8 bytes in the headers.
    EXPECT_FALSE(head.contains("Ana Ani\xc4\x87")) << "names with Croatian letters are encoded";
    EXPECT_TRUE(head.contains("Message-Id:") || head.contains("Message-ID:"));
    EXPECT_TRUE(head.contains("Date:"));

    const MimeMessage back = MimeMessage::fromBytes(*bytes);
    EXPECT_EQ(back.subject(), kSubject + QStringLiteral(" Bcc: krijumcar@zlo.test"));
    EXPECT_EQ(back.FromName(), QStringLiteral("Ana Anić"));
    EXPECT_EQ(back.FromAddress(), QStringLiteral("ana@velmora.test"));
    ASSERT_EQ(back.NumTo(), 1);
    EXPECT_EQ(back.GetToName(0), QStringLiteral("Ivo Ivić"));
    ASSERT_EQ(back.NumCc(), 1);
    EXPECT_EQ(back.NumBCc(), 0);
    EXPECT_TRUE(back.GetPlainTextBody().contains(QStringLiteral("Poštovani, šaljem ponudu.")));
    const QString html = back.GetHtmlBody();
    EXPECT_TRUE(html.contains(QStringLiteral("Poštovani")));
    EXPECT_TRUE(html.contains(QStringLiteral("http://example.com/track.png"))) << "remote images stay links";
    EXPECT_TRUE(html.contains(QStringLiteral("../tajno.png"))) << "a file outside the folder is not sent";
    // Only the image beside the HTML becomes an inline part, and the HTML must reference it
    // through its cid.
    ASSERT_EQ(back.relatedParts().size(), 1u);
    EXPECT_TRUE(html.contains(QStringLiteral("cid:") + back.relatedParts()[0].contentId));
    EXPECT_EQ(back.relatedParts()[0].data, png());
    ASSERT_EQ(back.NumAttachments(), 2);
    EXPECT_EQ(back.GetAttachmentFilename(0), QStringLiteral("Račun 1.pdf"));
    EXPECT_EQ(back.attachmentData(0), QByteArray(70000, 'x'));
    EXPECT_EQ(back.attachmentData(1), QByteArray("jedan\ndva\n"));
}

// An attachment swapped for a FIFO after it was chosen is refused at the send, at once and with
// its name, whether it goes as it is or zipped: never opened to wait for a writer.
TEST(OutgoingMessage, AnAttachmentThatIsNoLongerARegularFileIsRefusedAtTheSend)
{
    for (const bool zipped : {false, true}) {
        SCOPED_TRACE(zipped ? "zipped" : "as it is");
        Draft d;
        OutgoingMessage m = d.message();
        ASSERT_TRUE(m.AddFileAttachment(d.first));
        ASSERT_TRUE(m.AddFileAttachment(d.second));
        if (zipped) {
            ASSERT_TRUE(m.ZipAttachments(QStringLiteral("prilozi.zip")));
        }
        // The swap happens after the attachment was added and zipped, so only the send itself can
        // notice it. Opening a FIFO for reading blocks until a writer appears, which would hang
        // the test.
        ASSERT_TRUE(QFile::remove(d.second));
        ASSERT_EQ(::mkfifo(QFile::encodeName(d.second).constData(), 0600), 0);
        EXPECT_FALSE(m.toBytes());
        EXPECT_EQ(m.LastErrorText(), QStringLiteral("The attachment cannot be read: %1").arg(d.second));
    }
}

// The text goes in the charset the mail settings name when that charset holds all of it,
// otherwise in UTF-8; the HTML's own declaration says the same; a forwarded file keeps the
// name it is given.
TEST(OutgoingMessage, TextTravelsInTheChosenCharsetOrUtf8AndAttachmentsUnderTheirNames)
{
    Draft d;
    const struct {
        const char* chosen;
        const char* sent;
    } cases[] = {{"windows-1250", "windows-1250"}, {"ISO-8859-2", "ISO-8859-2"}, {"us-ascii", "utf-8"},
                 {"x-nepoznat", "utf-8"}, {"", "utf-8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        OutgoingMessage m = d.message();
        // The replacement HTML declares utf-8 in its meta tag. The body read back must declare the
        // charset that was actually sent.
        m.htmlBody = QStringLiteral("<html><head><meta charset=\"utf-8\" /></head><body><p>Poštovani, đak čeka.</p></body></html>");
        m.plainBody = QStringLiteral("Poštovani, đak čeka.");
        m.Charset = QString::fromLatin1(c.chosen);
        // The second argument replaces the file's own name in the message.
        ASSERT_TRUE(m.AddFileAttachment(d.first, QStringLiteral("Ponuda.pdf")));
        const auto bytes = m.toBytes();
        ASSERT_TRUE(bytes) << m.LastErrorText().toStdString();
        // The charset parameter may be written quoted or unquoted, so either form passes.
        EXPECT_TRUE(bytes->contains(QByteArray("charset=") + c.sent) || bytes->contains(QByteArray("charset=\"") + c.sent))
            << bytes->left(1500).toStdString();
        // The names in the headers are encoded in the same charset as the text.
        const QByteArray head = bytes->left(bytes->indexOf("\r\n\r\n")).toLower();
        // Names are written as encoded words. The label after "=?" must match the sent charset, so
        // both sides are lowercased before comparing.
        for (const char* header : {"\nfrom: ana =?", "\nto: ivo =?"})
            EXPECT_TRUE(head.contains(QByteArray(header) + QByteArray(c.sent).toLower() + "?")) << header << head.toStdString();
        const MimeMessage back = MimeMessage::fromBytes(*bytes);
        EXPECT_EQ(back.subject(), kSubject);
        EXPECT_EQ(back.GetPlainTextBody().trimmed(), QStringLiteral("Poštovani, đak čeka."));
        EXPECT_TRUE(back.GetHtmlBody().contains(QStringLiteral("Poštovani, đak čeka.")));
        EXPECT_TRUE(back.GetHtmlBody().contains(QStringLiteral("charset=\"") + QString::fromLatin1(c.sent)))
            << back.GetHtmlBody().toStdString();
        QStringList names; // the picture the new text no longer shows comes as a file too
        for (int i = 0; i < back.NumAttachments(); ++i)
            names << back.GetAttachmentFilename(i);
        EXPECT_TRUE(names.contains(QStringLiteral("Ponuda.pdf"))) << names.join(' ').toStdString();
        EXPECT_FALSE(names.contains(QStringLiteral("Račun 1.pdf")));
    }
}

TEST(OutgoingMessage, ZippedAttachmentsTravelAsOneArchive)
{
    Draft d;
    OutgoingMessage m = d.message();
    ASSERT_TRUE(m.AddFileAttachment(d.first));
    ASSERT_TRUE(m.AddFileAttachment(d.second));
    // All attachments are replaced by one archive under the given name.
    ASSERT_TRUE(m.ZipAttachments(QStringLiteral("1234_attachments.zip")));
    const auto bytes = m.toBytes();
    ASSERT_TRUE(bytes) << m.LastErrorText().toStdString();
    const MimeMessage back = MimeMessage::fromBytes(*bytes);
    ASSERT_EQ(back.NumAttachments(), 1);
    EXPECT_EQ(back.GetAttachmentFilename(0), QStringLiteral("1234_attachments.zip"));
    const QString zip = d.dir.filePath(QStringLiteral("back.zip"));
    ASSERT_TRUE(writeFile(zip, back.attachmentData(0)));
    QProcess unzip;
    // The external unzip -Z1 lists one entry name per line. The entries must keep the order they
    // were added in and the non-ASCII name. This requires unzip to be on the PATH.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("Račun 1.pdf"), QStringLiteral("popis.txt")}));
}

// ---- sending to a real SMTP server ------------------------------------------------------------

class SendSmtp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty reason means the test server can run. Otherwise every test in this fixture is
        // skipped with that reason.
        const QString why = testsupport::SmtpServer::unavailableReason();
        if (!why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
    }
    // Points the client at the test server's certificate file and sets the credentials the failure
    // test later spoils. The ssl value is passed through unchanged.
    void useServer(MailManager& mm, const testsupport::SmtpServer& server, int ssl)
    {
        mm.SmtpHost = QStringLiteral("127.0.0.1");
        mm.SmtpPort = server.port();
        mm.SmtpSsl = ssl;
        mm.SmtpUserName = QStringLiteral("posiljatelj");
        mm.SmtpPassword = QStringLiteral("tajna");
        mm.CaFile = server.certificateFile();
    }
};

TEST_F(SendSmtp, StartTlsAndTlsFromTheStartDeliverToEveryRecipient)
{
    for (bool implicit : {false, true}) {
        SCOPED_TRACE(implicit);
        testsupport::SmtpServer::Options o;
        o.implicitTls = implicit;
        testsupport::SmtpServer server(o);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        Draft d;
        OutgoingMessage m = d.message();
        m.AddBCC(QString(), QStringLiteral("tajni@velmora.test"));
        MailManager mm;
        // The loop pairs 3 with TLS from the start and 2 with STARTTLS.
        useServer(mm, server, implicit ? 3 : 2);
        ASSERT_TRUE(mm.SendEmail(m)) << mm.LastErrorText().toStdString();
        // The second send goes through the same manager without reconfiguring it.
        ASSERT_TRUE(mm.SendEmail(m)) << "the connection serves a second message";
        const auto got = server.messages();
        ASSERT_EQ(got.size(), 2u);
        // The envelope carries the To and the Bcc address, in that order.
        EXPECT_EQ(got[0].recipients, (QStringList{QStringLiteral("ivo@velmora.test"), QStringLiteral("tajni@velmora.test")}));
        EXPECT_EQ(MimeMessage::fromBytes(got[0].bytes).subject(), kSubject);
    }
}

TEST_F(SendSmtp, FailuresAreReportedAndNothingIsAccepted)
{
    testsupport::SmtpServer::Options o;
    // The test server refuses this one recipient.
    o.refused = {QStringLiteral("nitko@velmora.test")};
    testsupport::SmtpServer server(o);
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    Draft d;
    struct Case {
        const char* name;
        std::function<void(MailManager&, OutgoingMessage&)> spoil;
    };
    const std::vector<Case> cases = {
        {"wrong password", [](MailManager& mm, OutgoingMessage&) { mm.SmtpPassword = QStringLiteral("kriva"); }},
        {"refused recipient", [](MailManager&, OutgoingMessage& m) { m.AddCc({}, QStringLiteral("nitko@velmora.test")); }},
        {"plain where TLS is required", [](MailManager& mm, OutgoingMessage&) { mm.SmtpSsl = 0; }},
        {"nothing listens", [](MailManager& mm, OutgoingMessage&) { mm.SmtpPort = 1; }},
        {"no host", [](MailManager& mm, OutgoingMessage&) { mm.SmtpHost.clear(); }},
    };
    // Each case gets a fresh manager with the working settings, then spoils exactly one thing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutgoingMessage m = d.message();
        MailManager mm;
        useServer(mm, server, 2);
        c.spoil(mm, m);
        EXPECT_FALSE(mm.SendEmail(m));
        EXPECT_FALSE(mm.LastErrorText().isEmpty());
    }
    // The refused-recipient case also delivers nothing, although the To address alone would have
    // been accepted.
    EXPECT_TRUE(server.messages().empty());
    // The same manager sends once the fault is gone, after closing the failed connection.
    MailManager mm;
    useServer(mm, server, 2);
    mm.SmtpPassword = QStringLiteral("kriva");
    OutgoingMessage m = d.message();
    EXPECT_FALSE(mm.SendEmail(m));
    // The connection left by the failed login is closed before the password is corrected and the
    // send retried.
    mm.CloseSmtpConnection();
    mm.SmtpPassword = QStringLiteral("tajna");
    EXPECT_TRUE(mm.SendEmail(m)) << mm.LastErrorText().toStdString();
    EXPECT_EQ(server.messages().size(), 1u);
}

// What one account sends, another receives over POP3 intact: text, inline image, attachments.
TEST_F(SendSmtp, ARoundTripThroughSmtpAndPop3KeepsEverything)
{
    if (const QString why = testsupport::Dovecot::unavailableReason(); !why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    testsupport::SmtpServer smtp;
    testsupport::Dovecot pop;
    QString why;
    ASSERT_TRUE(smtp.start(&why)) << why.toStdString();
    pop.addUser(QStringLiteral("ivo"), QStringLiteral("lozinka"));
    ASSERT_TRUE(pop.start(&why)) << why.toStdString();

    Draft d;
    OutgoingMessage m = d.message();
    ASSERT_TRUE(m.AddFileAttachment(d.first));
    ASSERT_TRUE(m.AddFileAttachment(d.second));
    MailManager sender;
    useServer(sender, smtp, 2);
    ASSERT_TRUE(sender.SendEmail(m)) << sender.LastErrorText().toStdString();
    // Each captured message is placed into the POP3 user's mailbox, bypassing SMTP delivery.
    for (const auto& message : smtp.messages())
        ASSERT_TRUE(pop.deliver(QStringLiteral("ivo"), message.bytes));

    MailManager receiver;
    receiver.MailHost = QStringLiteral("127.0.0.1");
    receiver.MailPort = pop.port();
    receiver.PopUsername = QStringLiteral("ivo");
    receiver.PopPassword = QStringLiteral("lozinka");
    const auto uidls = receiver.GetUidls();
    // Exactly one message is expected, the one just sent.
    ASSERT_TRUE(uidls && uidls->size() == 1) << receiver.LastErrorText().toStdString();
    const auto back = receiver.FetchEmail(uidls->first());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->subject(), kSubject);
    EXPECT_EQ(back->FromName(), QStringLiteral("Ana Anić"));
    EXPECT_TRUE(back->GetPlainTextBody().contains(QStringLiteral("šaljem ponudu")));
    ASSERT_EQ(back->relatedParts().size(), 1u);
    EXPECT_EQ(back->relatedParts()[0].data, png());
    ASSERT_EQ(back->NumAttachments(), 2);
    EXPECT_EQ(back->GetAttachmentFilename(0), QStringLiteral("Račun 1.pdf"));
    EXPECT_EQ(back->attachmentData(0), QByteArray(70000, 'x'));
    // The Message-Id is kept unchanged from sending through to reading over POP3.
    EXPECT_EQ(back->messageIdHeader(), m.messageIdHeader());
}
