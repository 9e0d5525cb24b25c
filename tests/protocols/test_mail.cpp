/*
 * Exercises the mail code at three levels: MimeMessage parsing of sample and hand-built messages,
 * the MailNames helpers that turn server ids and attachment names into file names, and MailManager
 * sessions against servers. The MailManagerDovecot fixture starts one real server per suite and
 * shares it, so its tests count their own logins and use separate users where they change
 * mailboxes. Each MailManagerFake test builds its own FakePop3, adds messages and server
 * behaviours, starts it, and only then points a MailManager at it. The last tests cover the
 * component registry and the bound on waiting for a server that never speaks.
 */
#include <gtest/gtest.h>

#include "protocols/MailManager.h"
#include "protocols/MailNames.h"
#include "protocols/MimeMessage.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/Paths.h"
#include "tests/support/Dovecot.h"
#include "tests/support/FakePop3.h"
#include "tests/support/MailSamples.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QSet>

#include <thread>

using controls::MailManager;
using controls::MimeMessage;
namespace ms = mailsamples;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file fails the comparison that
// uses it instead of stopping the test.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The mail component set to read the fake server's one mailbox.
void pointAt(MailManager& mm, const testsupport::FakePop3& server)
{
    // The fixed loopback host and the pair "u"/"p" are what every fake-server test uses; each
    // calls this after the server has started, since the port is read from it here.
    mm.MailHost = QStringLiteral("127.0.0.1");
    mm.MailPort = server.port();
    mm.PopUsername = QStringLiteral("u");
    mm.PopPassword = QStringLiteral("p");
}

} // namespace

// ---- parsing ---------------------------------------------------------------------------

TEST(MimeMessage, DecodesSubjectsAndBodiesInEveryCharset)
{
    // charset is the value Charset() must report; an empty QString stands for a message that
    // declares no charset at all.
    struct Case {
        const char* name;
        QByteArray raw;
        QString charset;
    } cases[] = {
        {"utf-8 base64", ms::plainUtf8(), QStringLiteral("UTF-8")},
        {"windows-1250 8bit", ms::plainWindows1250(), QStringLiteral("windows-1250")},
        {"iso-8859-2 base64", ms::plainIso88592(), QStringLiteral("ISO-8859-2")},
        {"raw 8-bit headers, no charset", ms::plainNoCharset8bit(), QString()},
    };
    // Every sample carries the same Croatian subject and body in a different encoding, so one set
    // of expectations covers all four; the body is checked with startsWith because the sample may
    // have more text after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MimeMessage m = MimeMessage::fromBytes(c.raw);
        EXPECT_EQ(m.subject(), ms::croatian());
        EXPECT_TRUE(m.GetPlainTextBody().startsWith(ms::croatian())) << m.GetPlainTextBody().toStdString();
        EXPECT_EQ(m.Charset(), c.charset);
        EXPECT_EQ(m.FromName(), QStringLiteral("Ivana Kovačić"));
        EXPECT_EQ(m.FromAddress(), QStringLiteral("ivana@primjer.hr"));
    }
}

TEST(MimeMessage, ReadsAddressesAndDateWithItsZone)
{
    const MimeMessage m = MimeMessage::fromBytes(ms::plainUtf8());
    ASSERT_EQ(m.NumTo(), 2);
    EXPECT_EQ(m.GetToName(0), QStringLiteral("Marko"));
    EXPECT_EQ(m.GetToAddr(0), QStringLiteral("marko@primjer.hr"));
    EXPECT_EQ(m.GetTo(0), QStringLiteral("Marko <marko@primjer.hr>"));
    EXPECT_EQ(m.GetToName(1), QString());
    EXPECT_EQ(m.GetToAddr(1), QStringLiteral("ana@primjer.hr"));
    ASSERT_EQ(m.NumCc(), 1);
    EXPECT_EQ(m.GetCcAddr(0), QStringLiteral("petra@primjer.hr"));
    EXPECT_EQ(m.NumBCc(), 0);
    EXPECT_EQ(m.ReplyTo(), QString());
    // Compared in UTC so the result does not depend on the zone of the machine running the test;
    // it holds only if the zone written in the Date header was applied.
    EXPECT_EQ(m.emailDateTime().toUTC(), QDateTime(QDate(2026, 3, 3), QTime(13, 5, 9), Qt::UTC));
    EXPECT_EQ(m.messageIdHeader(), QStringLiteral("utf8@primjer.hr"));
}

TEST(MimeMessage, HtmlBodyWithInlineImageIsUnpackedWithLocalReferences)
{
    testsupport::TempFolder dir;
    const QString email = dir.file(QStringLiteral("Email"));
    // UnpackHtml writes into this folder, which it is given ready-made here.
    QDir().mkpath(email);
    MimeMessage m = MimeMessage::fromBytes(ms::htmlWithInlineImage());
    EXPECT_EQ(m.GetPlainTextBody().trimmed(), QStringLiteral("Običan tekst"));
    EXPECT_EQ(m.NumAttachments(), 0) << "an image the body refers to is not an attachment";
    ASSERT_EQ(m.relatedParts().size(), 1u);

    const QString body = email + QStringLiteral("/m.html");
    // The arguments are the mail folder, the body file, the folder for related parts and a prefix
    // for their names; the return is 1 when HTML was written, 0 when the message has none and -1
    // when a write failed, as the three calls in this test show.
    ASSERT_EQ(m.UnpackHtml(email, body, email + QStringLiteral("/Files"), QStringLiteral("7_")), 1) << m.LastErrorText().toStdString();
    const QString html = QString::fromUtf8(readFile(body));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<META content=\"text/html; charset=utf-8\" http-equiv=Content-Type>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Račun"))) << "windows-1250 HTML is stored as UTF-8";
    // The cid: reference is rewritten to a path relative to the body file, with the prefix "7_"
    // put in front of the part's own file name.
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"Files/7_logo.png\""))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("cid:")));
    EXPECT_EQ(readFile(email + QStringLiteral("/Files/7_logo.png")), ms::tinyPng());

    MimeMessage plain = MimeMessage::fromBytes(ms::plainUtf8());
    // A message without HTML returns 0 and leaves no body file behind.
    EXPECT_EQ(plain.UnpackHtml(email, email + QStringLiteral("/p.html"), email + QStringLiteral("/Files")), 0) << "no HTML";
    EXPECT_FALSE(QFile::exists(email + QStringLiteral("/p.html")));

    // A write that fails is told apart from a message without HTML.
    QDir().mkpath(email + QStringLiteral("/taken.html"));
    // A folder already standing at the body's path makes the write fail, which must give -1 and a
    // reason rather than 0.
    EXPECT_EQ(m.UnpackHtml(email, email + QStringLiteral("/taken.html"), email + QStringLiteral("/Files")), -1);
    EXPECT_FALSE(m.LastErrorText().isEmpty());

    // A link planted under a part's name is replaced, never written through.
    dir.write(QStringLiteral("outside.png"), "keep");
    QFile::remove(email + QStringLiteral("/Files/7_logo.png"));
    // The part's file is swapped for a symbolic link to a file outside the mail folder before
    // unpacking again.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("outside.png")), email + QStringLiteral("/Files/7_logo.png")));
    ASSERT_EQ(m.UnpackHtml(email, body, email + QStringLiteral("/Files"), QStringLiteral("7_")), 1) << m.LastErrorText().toStdString();
    // The outside file keeps its content and the part's name is a plain file afterwards, so the
    // unpack removed the link and wrote a new file.
    EXPECT_EQ(dir.read(QStringLiteral("outside.png")), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(email + QStringLiteral("/Files/7_logo.png")).isSymLink());
}

TEST(MimeMessage, InlineImagesMatchTheirWholeContentId)
{
    // Builds one image part of the multipart/related body with the given Content-ID and content.
    const auto part = [](const char* cid, const char* data) {
        return QByteArray("--R\r\nContent-Type: image/png\r\nContent-ID: <") + cid + ">\r\n\r\n" + data + "\r\n";
    };
    // The HTML refers to img10 and, with a different letter case in both the scheme and the id, to
    // img1; img2 is never referred to. A match on a prefix would wrongly tie "cid:img10" to img1.
    const QByteArray raw = "Subject: s\r\nContent-Type: multipart/related; boundary=\"R\"\r\n\r\n"
                           "--R\r\nContent-Type: text/html\r\n\r\n<img src=\"cid:img10\"><img src='CID:Img1'>\r\n"
                           + part("img1", "one") + part("img10", "ten") + part("img2", "two") + "--R--\r\n";
    MimeMessage m = MimeMessage::fromBytes(raw);
    // Only the two referred parts count as related; the unreferred img2 is reported as an
    // attachment instead.
    EXPECT_EQ(m.relatedParts().size(), 2u);
    EXPECT_EQ(m.NumAttachments(), 1) << "img2 is not referred to (only img1 and img10 are)";
    testsupport::TempFolder dir;
    ASSERT_EQ(m.UnpackHtml(dir.path(), dir.file(QStringLiteral("b.html")), dir.file(QStringLiteral("Files"))), 1);
    const QString html = QString::fromUtf8(dir.read(QStringLiteral("b.html")));
    // relatedParts keeps the order the parts have in the message, so index 0 is img1 and index 1
    // is img10.
    const QString one = m.relatedParts()[0].filename, ten = m.relatedParts()[1].filename;
    // Each reference keeps its own quote character, double or single, when rewritten.
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"Files/") + ten + QStringLiteral("\"><img src='Files/") + one + QStringLiteral("'>")))
        << html.toStdString();
    EXPECT_EQ(dir.read(QStringLiteral("Files/") + ten), QByteArray("ten"));
}

TEST(MimeMessage, AttachmentNamesAreSafeAndStayInTheirFolder)
{
    testsupport::TempFolder dir;
    const QString files = dir.file(QStringLiteral("Email/Files"));
    MimeMessage m = MimeMessage::fromBytes(ms::twoAttachments());
    ASSERT_EQ(m.NumAttachments(), 2);
    // The sample's name for the first attachment is cut down to a plain name, so it cannot land as
    // a hidden file or outside the folder.
    EXPECT_EQ(m.GetAttachmentFilename(0), QStringLiteral("bashrc"));
    EXPECT_EQ(m.GetAttachmentFilename(1), QStringLiteral("račun za veljaču.pdf"));
    EXPECT_EQ(m.GetAttachmentSize(0), 11);
    // The Files folder does not exist yet; a return of 1 means every attachment was written into
    // it.
    ASSERT_EQ(m.SaveAllAttachments(files), 1) << m.LastErrorText().toStdString();
    EXPECT_EQ(readFile(files + QStringLiteral("/bashrc")), QByteArray("echo pwned\n"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral(".bashrc"))));
    // Nothing, hidden files included, was written into the folder above Files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);

    // With overwriting off, a second save beside an existing file takes the next free name with a
    // number in brackets.
    m.OverwriteExisting = false;
    ASSERT_EQ(m.SaveAllAttachments(files), 1);
    EXPECT_TRUE(QFile::exists(files + QStringLiteral("/bashrc(2)")));
}

TEST(MimeMessage, BrokenAndOddMessagesStillParse)
{
    const MimeMessage broken = MimeMessage::fromBytes(ms::malformed());
    EXPECT_EQ(broken.FromAddress(), QStringLiteral("broken@primjer.hr"));
    // A malformed message must still give something readable: at least one of the plain body, the
    // HTML body or an attachment.
    EXPECT_FALSE(broken.GetPlainTextBody().isEmpty() && broken.GetHtmlBody().isEmpty() && broken.NumAttachments() == 0);

    const MimeMessage bare = MimeMessage::fromBytes(ms::noMessageIdNoSender());
    EXPECT_EQ(bare.FromAddress(), QString());
    EXPECT_EQ(bare.messageIdHeader(), QString());
    EXPECT_EQ(bare.GetPlainTextBody().trimmed(), QStringLiteral("Tijelo."));

    // Empty input parses to a message whose fields are empty rather than failing.
    const MimeMessage empty = MimeMessage::fromBytes(QByteArray());
    EXPECT_EQ(empty.subject(), QString());

    const MimeMessage big = MimeMessage::fromBytes(ms::large(3));
    ASSERT_EQ(big.NumAttachments(), 1);
    // ms::large(3) carries a single attachment of 3 MiB, which is read whole.
    EXPECT_EQ(big.GetAttachmentSize(0), 3 * 1024 * 1024);
}

TEST(MimeMessage, BytesThatCannotBeDecodedInTheHeadersKeepTheAddressAndTheWholeSubject)
{
    const struct {
        const char* what;
        QByteArray from;
        QByteArray subject;
        // name and readSubject are UTF-8; nullptr means that field is not compared exactly for
        // that case.
        const char* name;     // the sender's name as read
        const char* readSubject;
    } cases[] = {
        {"NUL in the name", QByteArray("Ana\0 Ban <ana@primjer.hr>", 25), "Ra\xC4\x8Dun", "Ana\xEF\xBF\xBD Ban", "Ra\xC4\x8Dun"},
        {"NUL in the subject", "Ana Ban <ana@primjer.hr>", QByteArray("Prvi\0drugi dio", 14), "Ana Ban", "Prvi\xEF\xBF\xBD" "drugi dio"},
        {"bytes no charset has", "\x81\x83\x98 <ana@primjer.hr>", "Obi\xE8" "an", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "Obi\xC4\x8D" "an"},
        {"a broken UTF-8 sequence", "\xC4 Ban <ana@primjer.hr>", "\xC5\xA0" "ibenik \xE2\x82", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray raw = "From: " + c.from + "\r\nTo: ivo@primjer.hr\r\nSubject: " + c.subject
                               + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nTijelo.\r\n";
        // Whatever goes wrong in the From or Subject bytes, the address, the recipient and the
        // body must still be read.
        const MimeMessage m = MimeMessage::fromBytes(raw);
        EXPECT_EQ(m.FromAddress(), QStringLiteral("ana@primjer.hr"));
        EXPECT_EQ(m.GetPlainTextBody().trimmed(), QStringLiteral("Tijelo."));
        EXPECT_EQ(m.GetToAddr(0), QStringLiteral("ivo@primjer.hr"));
        if (c.name) {
            EXPECT_EQ(m.FromName(), QString::fromUtf8(c.name));
        }
        if (c.readSubject) {
            EXPECT_EQ(m.subject(), QString::fromUtf8(c.readSubject));
        } else {
            // For the broken UTF-8 sequence only a non-empty subject is required, since how the
            // broken bytes are rendered is left open.
            EXPECT_FALSE(m.subject().isEmpty());
        }
        // A NUL byte never reaches the decoded subject; in the NUL cases it is replaced with a
        // single character in its place.
        EXPECT_FALSE(m.subject().contains(QChar(0)));
    }
    // Mail whose headers are in order is read as before: raw Windows-1250 too.
    EXPECT_EQ(MimeMessage::fromBytes(ms::plainNoCharset8bit()).subject(), ms::croatian());
}

TEST(MimeMessage, AddressFieldsWrittenAsEncodedWordsAloneAreDecodedBeforeTheAddressIsRead)
{
    // Builds a B-encoded word: the charset name and the Base64 of the bytes between the "=?" and
    // "?=" markers.
    const auto b = [](const char* charset, const QByteArray& bytes) {
        return "=?" + QByteArray(charset) + "?b?" + bytes.toBase64() + "?=";
    };
    const QByteArray ivana = QStringLiteral("Ivana Kovačić <ivana@primjer.hr>").toUtf8();
    const struct {
        const char* what;
        QByteArray from;
        const char* name;
        const char* address;
    } cases[] = {
        {"name and address in one word", b("utf-8", ivana), "Ivana Kovačić", "ivana@primjer.hr"},
        {"Q-encoded ISO-8859-2", "=?ISO-8859-2?Q?=AEeljko_=C8a=E8i=E6_<zeljko@primjer.hr>?=", "Željko Čačić", "zeljko@primjer.hr"},
        {"a letter split across two words", b("utf-8", ivana.left(12)) + "\r\n " + b("UTF-8", ivana.mid(12)), "Ivana Kovačić",
         "ivana@primjer.hr"},
        {"a name holding a comma and quotes", b("utf-8", QStringLiteral("\"Kovačić, Ivana\" <ivana@primjer.hr>").toUtf8()),
         "Kovačić, Ivana", "ivana@primjer.hr"},
        {"the address alone", b("utf-8", "ivana@primjer.hr"), "", "ivana@primjer.hr"},
        {"an encoded name beside its address stays as it was", b("utf-8", QStringLiteral("Ivana Kovačić").toUtf8()) + " <ivana@primjer.hr>",
         "Ivana Kovačić", "ivana@primjer.hr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same field value goes into From, Reply-To and the first To entry, so all three
        // readers are checked with one message; a second, encoded To entry follows after a comma.
        const QByteArray raw = "From: " + c.from + "\r\nReply-To: " + c.from + "\r\nTo: " + c.from + ", " + b("utf-8", "marko@primjer.hr")
                               + "\r\nSubject: s\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nTijelo.\r\n";
        const MimeMessage m = MimeMessage::fromBytes(raw);
        EXPECT_EQ(m.FromName(), QString::fromUtf8(c.name));
        EXPECT_EQ(m.FromAddress(), QString::fromUtf8(c.address));
        // ReplyTo() gives only the address, without the name.
        EXPECT_EQ(m.ReplyTo(), QString::fromUtf8(c.address));
        ASSERT_EQ(m.NumTo(), 2);
        EXPECT_EQ(m.GetToAddr(0), QString::fromUtf8(c.address));
        EXPECT_EQ(m.GetToAddr(1), QStringLiteral("marko@primjer.hr"));
        EXPECT_EQ(m.GetPlainTextBody().trimmed(), QStringLiteral("Tijelo."));
    }
    // An encoded word with no address in it gives no address.
    const MimeMessage nameOnly = MimeMessage::fromBytes("From: " + b("utf-8", QStringLiteral("Ivana Kovačić").toUtf8()) + "\r\n\r\nx\r\n");
    // Only the absence of an '@' is required: the decoded name must not be taken for an address.
    EXPECT_FALSE(nameOnly.FromAddress().contains(u'@'));
}

// Some mailers encode a whole address list, names and addresses, in encoded words: every
// mailbox is kept, in order, whether the list is one word, is split across words anywhere, or
// comes as one entry per word.
TEST(MimeMessage, AnAddressListWrittenAsEncodedWordsKeepsEveryAddress)
{
    const struct {
        QString name, address;
    } people[] = {{QStringLiteral("Ivana Kovačić"), QStringLiteral("ivana@primjer.hr")},
                  {QStringLiteral("Horvat, Željko"), QStringLiteral("zeljko@primjer.hr")},
                  {QStringLiteral("Đurđa Šimić"), QStringLiteral("durda@primjer.hr")}};
    const auto word = [](const QByteArray& bytes) { return "=?utf-8?B?" + bytes.toBase64() + "?="; };
    // The name is quoted because one of them holds a comma, which would otherwise split the
    // mailbox in two.
    const auto mailbox = [&](int i) {
        return QString(u'"' + people[i].name + QStringLiteral("\" <") + people[i].address + u'>').toUtf8();
    };
    enum Layout { OneWord, SplitAcrossWords, WordPerEntry };
    // Three fields, one to three mailboxes and three layouts give 27 messages, each traced by its
    // field, count and layout.
    for (const char* field : {"To", "Cc", "Reply-To"})
        for (int n = 1; n <= 3; ++n)
            for (const Layout layout : {OneWord, SplitAcrossWords, WordPerEntry}) {
                SCOPED_TRACE(std::string(field) + ", " + std::to_string(n) + " mailboxes, layout " + std::to_string(layout));
                QByteArrayList boxes;
                for (int i = 0; i < n; ++i)
                    boxes << mailbox(i);
                QByteArray value;
                if (layout == WordPerEntry) {
                    QByteArrayList words;
                    for (const QByteArray& b : boxes)
                        words << word(b);
                    // One encoded word per mailbox, the words separated by a comma and a folded
                    // line.
                    value = words.join(",\r\n ");
                } else {
                    const QByteArray list = boxes.join(", ");
                    // Cut inside the first name's "č", so a letter is split across two words too.
                    value = layout == OneWord ? word(list) : word(list.left(12)) + "\r\n " + word(list.mid(12));
                }
                const MimeMessage m = MimeMessage::fromBytes("From: Ana <ana@primjer.hr>\r\n" + QByteArray(field) + ": " + value
                                                             + "\r\nSubject: s\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nTijelo.\r\n");
                // Reply-To is read as a single address, so only its first mailbox is checked and
                // the count and name checks are skipped.
                if (QByteArray(field) == "Reply-To") {
                    // A reply goes to the list's first address, as the one address a mail keeps for it.
                    EXPECT_EQ(m.ReplyTo(), people[0].address);
                    continue;
                }
                const bool to = QByteArray(field) == "To";
                // NumTo or NumCc must match the number of mailboxes written, in the order written,
                // with names and addresses both kept.
                ASSERT_EQ(to ? m.NumTo() : m.NumCc(), n);
                for (int i = 0; i < n; ++i) {
                    EXPECT_EQ(to ? m.GetToAddr(i) : m.GetCcAddr(i), people[i].address);
                    EXPECT_EQ(to ? m.GetToName(i) : m.GetCcName(i), people[i].name);
                }
            }
}

TEST(MimeMessage, ABoundaryWithAnEightBitByteKeepsTheBodyAndTheAttachment)
{
    const auto mail = [](const QByteArray& outer, const QByteArray& inner) {
        // An outer multipart/mixed holds a multipart/alternative with an 8-bit Windows-1250 text
        // part, then a Base64 PDF attachment; the two boundaries are supplied by each case.
        return "From: ana@primjer.hr\r\nSubject: Ra\xC4\x8Dun\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n boundary=\"" + outer
               + "\"\r\n\r\nPreamble\r\n--" + outer + "\r\nContent-Type: multipart/alternative; boundary=" + inner + "\r\n\r\n--" + inner
               + "\r\nContent-Type: text/plain; charset=windows-1250\r\nContent-Transfer-Encoding: 8bit\r\n\r\nTijelo \xE8\xE6\r\n--"
               + inner + "--\r\n--" + outer
               + "\r\nContent-Type: application/pdf; name=racun.pdf\r\nContent-Disposition: attachment; filename=racun.pdf\r\n"
                 "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQ=\r\n--"
               + outer + "--\r\n";
    };
    const struct {
        const char* what;
        QByteArray outer, inner;
    } cases[] = {
        {"a Windows-1250 byte", "=_gr\xE8ka_01", "in"},
        {"bytes no charset has, inside", "out", "\x81\x98\xFF=x"},
        {"UTF-8 as it was", "=_gr\xC4\x8Dka", "in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must give the same body, attachment and subject, so the bytes in the boundary
        // must not break how the parts are split.
        const MimeMessage m = MimeMessage::fromBytes(mail(c.outer, c.inner));
        EXPECT_EQ(m.GetPlainTextBody().trimmed(), QStringLiteral("Tijelo čć"));
        ASSERT_EQ(m.NumAttachments(), 1);
        EXPECT_EQ(m.GetAttachmentFilename(0), QStringLiteral("racun.pdf"));
        // attachmentData returns the attachment after its Base64 transfer encoding is undone.
        EXPECT_EQ(m.attachmentData(0), QByteArray("%PDF-1.4"));
        EXPECT_EQ(m.subject(), QStringLiteral("Račun"));
    }
    // A boundary on no line of the body: the text is kept as it came, not dropped.
    const MimeMessage lost = MimeMessage::fromBytes("Subject: s\r\nContent-Type: multipart/mixed; boundary=nowhere\r\n\r\n"
                                                    "--elsewhere\r\nContent-Type: text/plain\r\n\r\nVa\xC5\xBEno\r\n--elsewhere--\r\n");
    EXPECT_TRUE(lost.GetPlainTextBody().contains(QStringLiteral("Važno"))) << lost.GetPlainTextBody().toStdString();
}

// ---- names -----------------------------------------------------------------------------

TEST(MailNames, HostileIdsGiveDistinctNamesInsideTheFolder)
{
    // The ids include path traversal, both path separators, ids that differ only in how they write
    // a slash, ids that differ in one character after a colon, a non-ASCII letter, long runs of
    // slashes and the empty id; every one must give a distinct name.
    const QString folder = QStringLiteral("/data/Email");
    const QStringList ids = {QStringLiteral("../../etc/passwd"), QStringLiteral(".."), QStringLiteral("."),
                             QStringLiteral("a/b"), QStringLiteral("a_b"), QStringLiteral("a%2Fb"),
                             QStringLiteral("C:\\x"), QStringLiteral("1:abc"), QStringLiteral("2:abc"),
                             QString(QChar(0x17d)) + QStringLiteral("ivot"), QString(99, QLatin1Char('/')),
                             QString(99, QLatin1Char('/')) + QLatin1Char('x'), QString()};
    QSet<QString> seen;
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        const QString name = controls::bodyFileName(id);
        EXPECT_TRUE(name.endsWith(QStringLiteral(".html")));
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')));
        EXPECT_FALSE(name.startsWith(QLatin1Char('.')));
        // 255 bytes of UTF-8 is the usual limit on one file name, which a long or non-ASCII id
        // must not push past.
        EXPECT_LE(name.toUtf8().size(), 255);
        // The joined path must resolve inside the folder, which rules out names such as ".." once
        // joined.
        EXPECT_TRUE(vrt::isInsideFolder(folder, vrt::joinPath(folder, name)));
        EXPECT_FALSE(seen.contains(name)) << "two ids share the file " << name.toStdString();
        seen.insert(name);
    }
    // An ordinary hexadecimal id is kept as it is, only given the extension.
    EXPECT_EQ(controls::bodyFileName(QStringLiteral("000000016b1aa28d")), QStringLiteral("000000016b1aa28d.html"));
}

TEST(MailNames, AnAttachmentRowFindsItsFileOldRowsToo)
{
    testsupport::TempFolder dir;
    // New rows keep the name without the id prefix; the file on disk carries "<id>_" in front of
    // it.
    dir.write(QStringLiteral("7_a.pdf"), "new");     // a row that holds the name "a.pdf"
    dir.write(QStringLiteral("8_b.pdf"), "old");     // an older row that holds "8_b.pdf"
    dir.write(QStringLiteral("9_9_c.pdf"), "named"); // a new row whose own name is "9_c.pdf"
    const struct {
        qint64 id;
        const char* column;
        const char* file; // empty: none
    } rows[] = {{7, "a.pdf", "7_a.pdf"}, {8, "8_b.pdf", "8_b.pdf"}, {9, "9_c.pdf", "9_9_c.pdf"},
                {5, "gone.pdf", "5_gone.pdf"}, {7, "../7_a.pdf", ""}, {7, "..", ""}, {7, "", ""}};
    for (const auto& r : rows)
        EXPECT_EQ(controls::attachmentFile(dir.path(), r.id, QString::fromUtf8(r.column)),
                  *r.file ? dir.file(QString::fromUtf8(r.file)) : QString()) << r.column;
}

TEST(MailNames, StoredIdsCarryTheAccount)
{
    // The account number and an underscore go in front of the server's id, and only that first
    // number and underscore are taken off again, so underscores inside the id survive.
    EXPECT_EQ(controls::storedMessageId(3, QStringLiteral("x_y:z")), QStringLiteral("3_x_y:z"));
    EXPECT_EQ(controls::uidlOfStoredId(QStringLiteral("3_x_y:z")), QStringLiteral("x_y:z"));
    // An id with no number-and-underscore in front, such as a bare number or "a_b", is returned
    // unchanged.
    EXPECT_EQ(controls::uidlOfStoredId(QStringLiteral("4521893")), QStringLiteral("4521893")) << "a sent copy's number";
    EXPECT_EQ(controls::uidlOfStoredId(QStringLiteral("a_b")), QStringLiteral("a_b"));
    EXPECT_EQ(controls::bodyFileName(controls::storedMessageId(12, QStringLiteral("000000016b1aa28d"))),
              QStringLiteral("12_000000016b1aa28d.html"));
    const struct {
        const char* raw;
        const char* safe;
    } names[] = {{"../../.bashrc", "bashrc"}, {"C:\\Users\\x\\report.doc", "report.doc"}, {"..", "fb"},
                 {"", "fb"}, {"a:b*c?.txt", "a_b_c_.txt"}, {"ok name.pdf", "ok name.pdf"}};
    for (const auto& n : names)
        EXPECT_EQ(controls::safeAttachmentName(QString::fromUtf8(n.raw), QStringLiteral("fb")), QString::fromUtf8(n.safe)) << n.raw;
    // A 304-character name is cut to 120 characters, keeping its extension.
    EXPECT_EQ(controls::safeAttachmentName(QString(300, QLatin1Char('a')) + QStringLiteral(".pdf"), QStringLiteral("fb")).size(), 120);
    EXPECT_TRUE(controls::safeAttachmentName(QString(300, QLatin1Char('a')) + QStringLiteral(".pdf"), QStringLiteral("fb")).endsWith(QStringLiteral(".pdf")));
}

// ---- the mail manager against a real server --------------------------------------------

class MailManagerDovecot : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One server serves the whole suite; the callback creates the user and delivers the three
        // samples in the order the listing test expects them.
        s.start({QStringLiteral("%08Xu%08Xv"), true}, [](testsupport::Dovecot& d) {
            d.addUser(QStringLiteral("marko"), QStringLiteral("tajna"));
            d.deliver(QStringLiteral("marko"), ms::plainUtf8());
            d.deliver(QStringLiteral("marko"), ms::twoAttachments());
            d.deliver(QStringLiteral("marko"), ms::htmlWithInlineImage());
        });
        // The fixture keeps a raw pointer to the server the shared holder owns; it is valid only
        // between this call and stop().
        s_server = s.server.get();
    }
    static void TearDownTestSuite() { s.stop(); }
    void SetUp() override
    {
        // When the shared server could not be started for a reason it reports as a skip, each test
        // is skipped instead of failing.
        if (!s.skip.isEmpty()) {
            GTEST_SKIP() << s.skip.toStdString();
        }
        // A start that failed for any other reason fails every test with that error.
        ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        mm.MailHost = QStringLiteral("127.0.0.1");
        mm.MailPort = s_server->port();
        mm.PopUsername = QStringLiteral("marko");
        mm.PopPassword = QStringLiteral("tajna");
    }

    MailManager mm;
    // static inline gives the suite one holder shared by all its tests, set up and torn down once.
    static inline testsupport::SharedDovecot s;
    static inline testsupport::Dovecot* s_server = nullptr;
};

TEST_F(MailManagerDovecot, ListsAndFetchesAndLeavesMailOnTheServer)
{
    // The server is the suite's: count only this test's logins, whatever ran before it. The
    // server logs through a process of its own, so a line may come after the event it tells of:
    // the sessions before this test are counted once each is logged to its end.
    const auto logins = [] { return s_server->logText().count(QStringLiteral("Login: user=<marko>")); };
    const auto ended = [] {
        // A session is counted as ended once its Disconnected line for this user has been logged.
        static const QRegularExpression sessionEnd(QStringLiteral("pop3\\(marko\\)[^\n]*Disconnected"));
        return s_server->logText().count(sessionEnd);
    };
    // Waits until every earlier login has been logged to its end, so the count taken next includes
    // no session still being written to the log.
    ASSERT_TRUE(testsupport::waitFor([&] { return logins() == ended(); })) << s_server->logText().toStdString();
    const auto before = logins();
    const auto uidls = mm.GetUidls();
    ASSERT_TRUE(uidls) << mm.LastErrorText().toStdString();
    ASSERT_EQ(uidls->size(), 3);
    const QStringList subjects = {ms::croatian(), QStringLiteral("Dva privitka"), QStringLiteral("HTML s slikom")};
    for (int i = 0; i < 3; ++i) {
        // All three fetches run on the session that GetUidls opened.
        const auto m = mm.FetchEmail(uidls->at(i));
        ASSERT_TRUE(m) << mm.LastErrorText().toStdString();
        EXPECT_EQ(m->subject(), subjects[i]);
    }
    // An id the server does not list gives no message and a reason.
    EXPECT_EQ(mm.FetchEmail(QStringLiteral("no-such-id")), std::nullopt);
    EXPECT_FALSE(mm.LastErrorText().isEmpty());
    mm.Pop3EndSession();
    // Fetching leaves every message on the server.
    EXPECT_EQ(s_server->messageCount(QStringLiteral("marko")), 3);
    // A second GetUidls after ending the session opens a new one and must list the same ids.
    EXPECT_EQ(mm.GetUidls(), uidls) << "the unique ids are stable across sessions";
    // One login served the whole session.
    EXPECT_TRUE(testsupport::waitFor([&] { return logins() - before >= 2; }));
    EXPECT_EQ(logins() - before, 2);
}

TEST_F(MailManagerDovecot, RefusedLoginAndClosedPortGiveNothingWithAReason)
{
    // A wrong password, then the right one on a port with no listener, each give no listing and a
    // non-empty reason.
    mm.PopPassword = QStringLiteral("kriva");
    EXPECT_EQ(mm.GetUidls(), std::nullopt);
    EXPECT_FALSE(mm.LastErrorText().isEmpty());
    mm.PopPassword = QStringLiteral("tajna");
    mm.MailPort = 1; // nothing listens there
    EXPECT_EQ(mm.GetUidls(), std::nullopt);
    EXPECT_FALSE(mm.LastErrorText().isEmpty());
}

TEST_F(MailManagerDovecot, TlsFromTheStartAndStartTls)
{
    // PopSsl 1 uses TLS from the start on the server's TLS port; 2 upgrades the plain port with
    // STARTTLS.
    for (int ssl : {1, 2}) {
        SCOPED_TRACE(ssl);
        MailManager tls;
        tls.MailHost = QStringLiteral("127.0.0.1");
        tls.MailPort = ssl == 1 ? s_server->tlsPort() : s_server->port();
        tls.PopSsl = ssl;
        tls.PopUsername = QStringLiteral("marko");
        tls.PopPassword = QStringLiteral("tajna");
        tls.CaFile = s_server->certificateFile();
        const auto uidls = tls.GetUidls();
        ASSERT_TRUE(uidls) << tls.LastErrorText().toStdString();
        EXPECT_EQ(uidls->size(), 3);
        ASSERT_TRUE(tls.FetchEmail(uidls->first()));

        // Without the CA file the server's certificate cannot be checked, so the same session
        // settings must now fail.
        tls.CaFile.clear(); // an unknown certificate is refused
        EXPECT_EQ(tls.GetUidls(), std::nullopt);
    }
}

TEST_F(MailManagerDovecot, DeleteByUidlRemovesThatMessageOnly)
{
    // A user of its own, so the shared mailbox of "marko" keeps its three messages for the other
    // tests.
    s_server->addUser(QStringLiteral("brisanje"), QStringLiteral("x"));
    for (int i = 0; i < 3; ++i)
        s_server->deliver(QStringLiteral("brisanje"), ms::sized(i, 500));
    mm.PopUsername = QStringLiteral("brisanje");
    mm.PopPassword = QStringLiteral("x");
    const auto listed = mm.GetUidls();
    ASSERT_TRUE(listed && listed->size() == 3) << mm.LastErrorText().toStdString();
    const QStringList uidls = *listed;
    ASSERT_TRUE(mm.DeleteByUidl(uidls[1])) << mm.LastErrorText().toStdString();
    // Deletion takes effect when the session ends, so the listing is checked on a new session.
    mm.Pop3EndSession();
    EXPECT_EQ(mm.GetUidls(), (QStringList{uidls[0], uidls[2]}));
    // Deleting an id that is gone fails.
    EXPECT_FALSE(mm.DeleteByUidl(uidls[1]));
}

// ---- protocol edge cases ---------------------------------------------------------------

TEST(MailManagerFake, HostileUniqueIdsArriveVerbatimAndDotsAreUnstuffed)
{
    testsupport::FakePop3 server;
    // The server doubles a line's leading dot when sending; the client must undo it so these two
    // lines arrive as written.
    const QByteArray dotted = "Subject: dots\r\n\r\n.leading dot\r\n..two\r\n";
    server.addMessage(QStringLiteral("../../x"), dotted);
    server.addMessage(QStringLiteral("C:\\y"), ms::plainUtf8());
    ASSERT_TRUE(server.start());
    MailManager mm;
    pointAt(mm, server);
    const auto uidls = mm.GetUidls();
    ASSERT_TRUE(uidls) << mm.LastErrorText().toStdString();
    // Ids holding path parts come back exactly as the server gave them, in listing order; making
    // them safe is left to the name helpers.
    EXPECT_EQ(*uidls, (QStringList{QStringLiteral("../../x"), QStringLiteral("C:\\y")}));
    const auto raw = mm.fetchRaw(QStringLiteral("../../x"));
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->contains("\r\n.leading dot\r\n..two\r\n")) << raw->toStdString();
}

TEST(MailManagerFake, AMessageWhoseIdRepeatsAnEarlierOneIsNamedByNumberAndItsHeadersCanBeRead)
{
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("isti"), ms::sized(1, 500));
    server.addMessage(QStringLiteral("drugi"), ms::sized(2, 500));
    server.addMessage(QStringLiteral("isti"), ms::sized(3, 500));
    server.addMessage(QStringLiteral("isti"), ms::sized(4, 500));
    ASSERT_TRUE(server.start());
    MailManager mm;
    pointAt(mm, server);
    const auto uidls = mm.GetUidls();
    ASSERT_TRUE(uidls) << mm.LastErrorText().toStdString();
    // An id that repeats is listed once, at its first message.
    EXPECT_EQ(*uidls, (QStringList{QStringLiteral("isti"), QStringLiteral("drugi")}));
    // The later messages that repeated an id are given by their numbers in the server's listing,
    // counting from 1.
    EXPECT_EQ(mm.RepeatedUidlNumbers(), (QList<int>{3, 4}));
    const auto raw = mm.fetchRaw(QStringLiteral("isti"));
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->contains("Subject: Poruka 1\r\n")) << "the id stands for its first message";
    // fetchHeaders takes a message number, so a message whose id is taken can still be read.
    const auto head = mm.fetchHeaders(3);
    ASSERT_TRUE(head) << mm.LastErrorText().toStdString();
    EXPECT_TRUE(head->contains("Subject: Poruka 3\r\n")) << head->toStdString();
    EXPECT_FALSE(head->contains("Lorem ipsum")) << "the headers alone";
}

// A refused DELE ends libcurl's connection; the deletions before it still happen, the ones
// after it go on a new session, and each refusal says the server's own reason.
TEST(MailManagerFake, ARefusedDeleteNamesTheServersReasonAndTheOthersAreDeleted)
{
    testsupport::FakePop3 server;
    for (const char* id : {"a", "b", "c", "d"})
        server.addMessage(QString::fromLatin1(id), ms::sized(1, 500));
    // DELE of b and d is refused with these texts.
    server.refuseDelete(QStringLiteral("b"), "message b is locked");
    server.refuseDelete(QStringLiteral("d"), "message d is locked");
    ASSERT_TRUE(server.start());
    MailManager mm;
    pointAt(mm, server);
    ASSERT_TRUE(mm.GetUidls());
    for (const char* id : {"a", "b", "c", "d"}) {
        SCOPED_TRACE(id);
        const bool refused = id[0] == 'b' || id[0] == 'd';
        // Each refusal fails and reports the server's text; each other deletion succeeds,
        // including c after the refusal of b ended the connection.
        EXPECT_EQ(mm.DeleteByUidl(QString::fromLatin1(id)), !refused) << mm.LastErrorText().toStdString();
        if (refused) {
            EXPECT_EQ(mm.LastErrorText(), QStringLiteral("The server refused: message %1 is locked").arg(QLatin1Char(id[0])));
        }
    }
    // Ends the session and waits for the server to confirm, so the deletions have been applied
    // when held() is read.
    mm.Pop3EndSessionConfirmed();
    // Only the refused messages remain; the command log is printed if not.
    EXPECT_EQ(server.held(), (QStringList{QStringLiteral("b"), QStringLiteral("d")})) << server.commands().join('|').toStdString();
}

// A connection that closes in the middle of a message never gives a message, wherever it
// cuts (libcurl ends such a transfer as it ends a whole one); the next session fetches it whole.
TEST(MailManagerFake, AMessageTheConnectionCutsOffIsNoMessageAndComesWholeNextTime)
{
    // 20,000 numbered lines; line 40 is empty and line 41 starts with a dot, which the server
    // doubles, so from there on the message as sent is one byte longer.
    QByteArray message = "From: a@primjer.hr\r\nSubject: Redovi\r\n\r\n";
    for (int i = 0; i < 20000; ++i)
        message += (i == 40 ? QByteArray() : i == 41 ? QByteArray(".tocka") : "line " + QByteArray::number(i).rightJustified(4, '0')) + "\r\n";
    const qsizetype dotLine = message.indexOf("\r\n.tocka") + 2;
    // Maps an offset in the message as built to its offset in the bytes sent: anything after the
    // doubled dot moves on by one.
    const auto sentAt = [&](qsizetype at) { return qint64(at + (at > dotLine ? 1 : 0)); };
    // The sent size is the built message, its one doubled dot, and the two-byte line end the fake
    // adds; the end line's dot comes right after it.
    const qint64 sentSize = sentAt(message.size()) + 2; // the fake ends every message with a line end
    const struct {
        const char* where;
        qint64 at;
    } cuts[] = {
        {"in the middle of a line", 100000},
        {"right after a line end", sentAt(message.indexOf("line 0076\r\n") + 11)},
        {"after the header's empty line", message.indexOf("\r\n\r\n") + 4},
        {"right after an empty body line", dotLine},
        {"after the doubled dot", dotLine + 1},
        {"before the end line", sentSize},
        {"after the end line's dot", sentSize + 1},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.where);
        testsupport::FakePop3 server;
        server.addMessage(QStringLiteral("prva"), ms::sized(1, 500));
        server.addMessage(QStringLiteral("druga"), message);
        server.addMessage(QStringLiteral("treca"), ms::sized(3, 500));
        // The fake cuts message 2 at the given byte of what it sends, for every case, from the
        // first byte up to past the end line's dot.
        server.setBehaviour(testsupport::FakePop3::Behaviour::CutMidRetrieve);
        server.setHostileMessage(2);
        server.setCutAt(c.at);
        ASSERT_TRUE(server.start());
        MailManager mm;
        pointAt(mm, server);
        const auto first = mm.fetchRaw(QStringLiteral("prva"));
        ASSERT_TRUE(first) << mm.LastErrorText().toStdString();
        // The first message, fetched before the cut, comes with the line end the fake adds.
        EXPECT_EQ(*first, ms::sized(1, 500) + "\r\n");
        EXPECT_FALSE(mm.fetchRaw(QStringLiteral("druga")));
        // A cut transfer gives no message and is reported as a lost connection, with the text
        // naming the message and where it stopped.
        EXPECT_EQ(mm.LastFailure(), MailManager::Failure::ConnectionLost) << mm.LastErrorText().toStdString();
        EXPECT_TRUE(mm.LastErrorText().startsWith(QStringLiteral("Poruka 2 prekinuta je nakon"))) << mm.LastErrorText().toStdString();

        server.setBehaviour(testsupport::FakePop3::Behaviour::Normal);
        // With the fake back to normal, the same MailManager fetches the message whole on a new
        // session.
        const auto whole = mm.fetchRaw(QStringLiteral("druga"));
        ASSERT_TRUE(whole) << mm.LastErrorText().toStdString();
        EXPECT_EQ(*whole, message + "\r\n");
        EXPECT_TRUE(mm.fetchRaw(QStringLiteral("treca"))) << mm.LastErrorText().toStdString();
    }
}

// A server that lists its messages larger than it sends them still has them fetched: a
// message that came with its end line on an open connection, the same twice, is whole.
TEST(MailManagerFake, AListingThatOverstatesASizeDoesNotKeepTheMessageFromComing)
{
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("a"), ms::sized(1, 5000));
    // The listing gives a size 100 bytes larger than the message the server sends.
    server.setListedExtra(100);
    ASSERT_TRUE(server.start());
    MailManager mm;
    pointAt(mm, server);
    const auto raw = mm.fetchRaw(QStringLiteral("a"));
    ASSERT_TRUE(raw) << mm.LastErrorText().toStdString();
    // The message arrived through its last line even though fewer bytes came than were listed.
    EXPECT_TRUE(raw->endsWith("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.\r\n\r\n"));
}

TEST(MailManagerFake, AServerThatGoesQuietIsAbandonedOnRequest)
{
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("1"), ms::plainUtf8());
    // The server answers the listing and then sends nothing for a retrieve.
    server.setBehaviour(testsupport::FakePop3::Behaviour::SilentOnRetrieve);
    ASSERT_TRUE(server.start());
    std::atomic<bool> abort{false};
    MailManager mm;
    pointAt(mm, server);
    // The manager reads this flag while waiting; it is atomic because another thread sets it, and
    // it must outlive the fetch that uses it.
    mm.abortFlag = &abort;
    ASSERT_TRUE(mm.GetUidls());
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        abort = true;
    });
    // The fetch returns once the flag is set, with no message.
    EXPECT_EQ(mm.FetchEmail(QStringLiteral("1")), std::nullopt);
    // The thread is joined before the flag goes out of scope.
    later.join();
    EXPECT_FALSE(mm.LastErrorText().isEmpty());
}

TEST(MailManagerFake, ArrivingBytesAreTold)
{
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("1"), ms::sized(1, 40000));
    ASSERT_TRUE(server.start());
    MailManager mm;
    pointAt(mm, server);
    int told = 0;
    // Counts each bytesArrived emitted while the 40,000-byte message is received.
    QObject::connect(&mm, &MailManager::bytesArrived, &mm, [&] { ++told; });
    ASSERT_TRUE(mm.FetchEmail(QStringLiteral("1")));
    EXPECT_GT(told, 0) << "a receive that gets bytes is not asked about a silent server";
}

TEST(MailManagerComponent, MadeByProgramIdentifierAndRegisteredAgainWhenMissing)
{
    auto& registry = vrt::ComponentRegistry::instance();
    const QString id = QString::fromLatin1(MailManager::ProgId);
    // Removing the entry first shows that createByProgId puts it back when it is missing.
    registry.unregister(id);
    EXPECT_TRUE(MailManager::createByProgId());
    EXPECT_TRUE(registry.isRegistered(id));
    // A factory whose object is no MailManager is put under the same identifier.
    registry.registerFactory(id, [](QWidget*) { return new QObject; });
    EXPECT_FALSE(MailManager::createByProgId()) << "something else under the identifier is no mail manager";
    // Puts the real factory back for any test that runs after this one.
    MailManager::registerComponent();
}

// A server that takes the connection and never greets is given up after the shorter of the
// connection's bound and the silence bound, for receiving and for sending alike; the message
// says the time that was waited.
TEST(MailManagerSilence, TheMessageSaysHowLongTheServerWasWaitedFor)
{
    struct Case {
        const char* what;
        int connectSeconds;
        int stallSeconds;
    };
    // In both cases the shorter bound is one second, so the message must say 1 seconds whichever
    // bound ends the wait.
    const Case cases[] = {
        {"the connection's bound ends the wait", 1, 3},
        {"the silence bound ends the wait", 30, 1},
    };
    for (const Case& c : cases) {
        for (const bool sending : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (sending ? ", SMTP" : ", POP3"));
            testsupport::SilentServer silent;
            ASSERT_NE(silent.port(), 0);
            MailManager mm;
            mm.ConnectTimeoutSeconds = c.connectSeconds;
            mm.StallSeconds = c.stallSeconds;
            bool done = false;
            // Sending uses the SMTP host and port and a minimal message with one recipient;
            // receiving uses the POP3 fields and a listing.
            if (sending) {
                mm.SmtpHost = QStringLiteral("127.0.0.1");
                mm.SmtpPort = silent.port();
                controls::OutgoingMessage message;
                message.From = QStringLiteral("ana@velmora.test");
                message.subject = QStringLiteral("Pozdrav");
                message.plainBody = QStringLiteral("Tekst");
                message.AddTo(QString(), QStringLiteral("ivo@velmora.test"));
                done = mm.SendEmail(message);
            } else {
                mm.MailHost = QStringLiteral("127.0.0.1");
                mm.MailPort = silent.port();
                mm.PopUsername = QStringLiteral("u");
                mm.PopPassword = QStringLiteral("p");
                done = mm.GetUidls().has_value();
            }
            EXPECT_FALSE(done);
            // A greeting that never comes is reported as Stalled, both for sending and for
            // receiving.
            EXPECT_EQ(mm.LastFailure(), MailManager::Failure::Stalled) << mm.LastErrorText().toStdString();
            EXPECT_TRUE(mm.LastErrorText().startsWith(QStringLiteral("The server was silent for 1 seconds")))
                << mm.LastErrorText().toStdString();
        }
    }
}
