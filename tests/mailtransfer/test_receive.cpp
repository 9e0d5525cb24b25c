/*
 * Tests the receive of POP3 mail into the organiser: plain text turned into a body file, headers
 * mapped to row columns, the junk folder choice, ids and attachment names kept inside Email, and
 * failed writes that keep nothing. The helpers in the unnamed namespace build a
 * controls::MailManager from an Account and run ReceiveAccountMail on a MemoryStore over a
 * MemoryDb, so each test reads the rows back from that MemoryDb and the files from its own
 * temporary folder. The ReceiveDovecot fixture starts one real POP3 server for all its tests and
 * runs ReceiveController over it; the last tests cover a silent server and a stop window that
 * nobody watches.
 */
#include <gtest/gtest.h>

#include "protocols/CurlEasyHolder.h"
#include "protocols/MailManager.h"
#include "corvalde/Corvalde.h"
#include "services/Quilvo.h"
#include "protocols/MailNames.h"
#include "mailtransfer/BoundedQueue.h"
#include "mailtransfer/ReceiveAccount.h"
#include "mailtransfer/Receive.h"
#include "mailtransfer/ReceiveController.h"
#include "runtime/DateTime.h"
#include "runtime/IniFile.h"
#include "runtime/Termination.h"
#include "services/StopWindow.h"
#include "tests/mailtransfer/BodyFiles.h"
#include "tests/mailtransfer/MemoryStore.h"
#include "tests/mailtransfer/ReceiveFakes.h"
#include "tests/support/Dovecot.h"
#include "tests/support/FakePop3.h"
#include "tests/support/MailSamples.h"
#include "tests/support/AddressLimit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>
#include <optional>

#include <algorithm>
#include <atomic>
#include <functional>

using namespace korbelsteen;
namespace ms = mailsamples;

namespace {

// Texts the user sees, in the language of this run.
QString tr(const QString& text) { return corvalde::translator().QVSTR(text); }

// Gives an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The body file sits in the data folder's Email folder, named by bodyFileName from the row's
// message id and not from its subject or row id.
QString bodyFile(const QString& data, const EmailRow& row)
{
    return data + QStringLiteral("/Email/") + controls::bodyFileName(row.messageId);
}

// Returns the first row with that subject, or nullptr; the pointer points into the vector and is
// only valid while that vector is not changed.
const EmailRow* bySubject(const std::vector<EmailRow>& rows, const QString& subject)
{
    for (const auto& r : rows)
        if (r.subject == subject)
            return &r;
    return nullptr;
}

// Only the presenter calls of kind "stop", which is where a failed store is reported when no
// receive side is given.
std::vector<testsupport::ScriptedPresenter::Call> stops()
{
    return testsupport::presenter().calls(QStringLiteral("stop"));
}

// Receives one account without ReceiveController: no cancel flag and no receive side.
ReceiveResult receive(MemoryDb& db, const Account& account, const QString& dataFolder)
{
    controls::MailManager mail;
    mail.MailHost = account.popHost;
    mail.MailPort = account.popPort;
    mail.PopUsername = account.popUser;
    mail.PopPassword = account.popPassword;
    // The deleter does nothing, so the store never deletes the caller's MemoryDb, which is often a
    // local of the test.
    MemoryStore store(std::shared_ptr<MemoryDb>(&db, [](MemoryDb*) {}));
    return ReceiveAccountMail(mail, store, account, ReceiveContext{dataFolder, nullptr, {}});
}

// Every file below the data folder, relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    // Hidden files are listed as well, so a stray dot-file written outside Email also shows up;
    // the relative paths are sorted so that two lists compare whatever order the iterator gives.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

// ---- the body file of a plain-text message ---------------------------------------------

TEST(ReceiveBody, PlainTextBecomesEscapedLinesOfHtml)
{
    // Every body file starts with this line, so an empty or blank text gives a file holding it
    // alone.
    const QByteArray meta = "<META content=\"text/html; charset=utf-8\" http-equiv=Content-Type><br/>\r\n";
    const struct {
        const char* body;
        QByteArray file;
    } cases[] = {
        {"a\nb  \nc", meta + "a<br/>\r\nb<br/>\r\nc<br/>\r\n"},
        {"a\r\nb\r\n", meta + "a<br/>\r\nb<br/>\r\n"},
        {"", meta},
        {"   ", meta},
        {"<script>alert(1)</script> & \"x\"", meta + "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;x&quot;<br/>\r\n"},
        {"Čćžšđ", meta + "\xC4\x8C\xC4\x87\xC5\xBE\xC5\xA1\xC4\x91<br/>\r\n"},
        // Lone CRs, empty lines and a CR before a CR LF each end a line of their own.
        {"a\rb\r\rc", meta + "a<br/>\r\nb<br/>\r\n<br/>\r\nc<br/>\r\n"},
        {"\r\n\nx\r\r\ny", meta + "<br/>\r\n<br/>\r\nx<br/>\r\n<br/>\r\ny<br/>\r\n"},
    };
    // The cases show that spaces at the end of a line are dropped, a blank text gives no line, and
    // <, >, & and " are escaped, so markup in a mail is never run.
    for (const auto& c : cases)
        EXPECT_EQ(plainBodyHtml(QString::fromUtf8(c.body)).toStdString(), c.file.toStdString());
    // A line above its cap is cut to it, and the next line still follows.
    const QByteArray cut = plainBodyHtml(QString(20005, QLatin1Char('x')) + QStringLiteral("\ny"));
    EXPECT_EQ(cut.toStdString(), (meta + QByteArray(19999, 'x') + "<br/>\r\ny<br/>\r\n").toStdString());
}

// A text above the bound keeps its beginning, and its last line says the rest was left out;
// a text at the bound is whole and says nothing. A pair of surrogates is one character.
TEST(ReceiveBody, ATextAboveTheBoundEndsWithALineSayingTheRestWasLeftOut)
{
    // The closing note is the translated text with MaxBodyChars filled in, set off by an empty
    // line before it.
    const QByteArray meta = "<META content=\"text/html; charset=utf-8\" http-equiv=Content-Type><br/>\r\n";
    const QByteArray note = "<br/>\r\n[" + tr(QStringLiteral("Ostatak poruke nije spremljen: poruka je dulja od %1 znakova."))
                                               .arg(MaxBodyChars).toUtf8() + "]<br/>\r\n";
    // MaxBodyChars / 100 of these lines fill exactly MaxBodyChars characters.
    const QString line = QString(99, QLatin1Char('x')) + QLatin1Char('\n'); // 100 characters
    const QString atBound = line.repeated(MaxBodyChars / 100);
    // 99 surrogate pairs and a newline: 199 UTF-16 units but 100 characters, so this case fails if
    // the bound is counted in code units.
    const QString pairs = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(99) + QLatin1Char('\n'); // 100 characters too
    const struct {
        const char* what;
        QString text;
        bool cut;
        QByteArray file;
    } cases[] = {
        {"at the bound", atBound, false, meta + QByteArray(QByteArray(99, 'x') + "<br/>\r\n").repeated(MaxBodyChars / 100)},
        {"one above", atBound + QLatin1Char('y'), true,
         meta + QByteArray(QByteArray(99, 'x') + "<br/>\r\n").repeated(MaxBodyChars / 100) + note},
        {"far above, cut inside a line", line.repeated(MaxBodyChars / 100 + 5).mid(50), true,
         meta + QByteArray(49, 'x') + "<br/>\r\n" + QByteArray(QByteArray(99, 'x') + "<br/>\r\n").repeated(MaxBodyChars / 100 - 1)
             + QByteArray(50, 'x') + "<br/>\r\n" + note},
        {"surrogate pairs at the bound", pairs.repeated(MaxBodyChars / 100), false,
         meta + QByteArray(QByteArray("\xF0\x9F\x98\x80").repeated(99) + "<br/>\r\n").repeated(MaxBodyChars / 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set to the opposite of the expected value, so the check shows that plainBodyHtml writes
        // the flag in both directions.
        bool cut = !c.cut;
        const QByteArray file = plainBodyHtml(c.text, {}, {}, &cut);
        EXPECT_EQ(cut, c.cut);
        // Sizes are compared first so a mismatch reports the two lengths; only the last 200 bytes
        // are printed, because the files are about MaxBodyChars long.
        EXPECT_EQ(file.size(), c.file.size());
        EXPECT_TRUE(file == c.file) << file.right(200).toStdString();
    }
}

// An answer names the message it answers by the Message-ID its body file keeps, and the
// header shows the sender's address it keeps; a file without them (written by an earlier
// version) names none.
TEST(ReceiveBody, TheBodyFileKeepsTheMessageIdAndTheSendersAddress)
{
    // Values with quotes, angle brackets and an ampersand must come back unchanged, and empty ones
    // must come back empty.
    const struct {
        const char* id;
        const char* from;
    } cases[] = {{"abc.123@primjer.hr", "ana@primjer.hr"},
                 {"a\"b<c>&d@primjer.hr", "a\"b<c>&d@primjer.hr"},
                 {"", "ana@primjer.hr"},
                 {"abc.123@primjer.hr", ""},
                 {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QByteArray plain = plainBodyHtml(QStringLiteral("Tekst"), QString::fromUtf8(c.id), QString::fromUtf8(c.from));
        EXPECT_EQ(controls::messageIdOfBody(plain), QString::fromUtf8(c.id));
        EXPECT_EQ(controls::fromAddressOfBody(plain), QString::fromUtf8(c.from));
        // The kept id and address do not disturb the text, which still ends the file.
        EXPECT_TRUE(plain.endsWith("<br/>\r\nTekst<br/>\r\n")) << plain.toStdString();
    }
    // A parsed HTML message written by UnpackHtml keeps the same id and sender's address as the
    // plain-text path.
    controls::MimeMessage m = controls::MimeMessage::fromBytes(ms::htmlWithInlineImage());
    ASSERT_FALSE(m.messageIdHeader().isEmpty());
    ASSERT_FALSE(m.FromAddress().isEmpty());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("body.html"));
    // UnpackHtml returns 1 when it wrote the body; "1_" is the prefix of the attachment files.
    ASSERT_EQ(m.UnpackHtml(dir.path(), file, dir.filePath(QStringLiteral("Files")), QStringLiteral("1_")), 1)
        << m.LastErrorText().toStdString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(controls::messageIdOfBody(bytes), m.messageIdHeader());
    EXPECT_EQ(controls::fromAddressOfBody(bytes), m.FromAddress());
    // The bare meta line, as files without the id have, yields an empty id rather than a parse of
    // what follows.
    EXPECT_EQ(controls::messageIdOfBody("<META content=\"text/html; charset=utf-8\" http-equiv=Content-Type><br/>\r\n"), QString());
    // A line break in what is kept would let the rest pass for the message's own markup.
    EXPECT_EQ(controls::fromAddressOfBody((controls::htmlFromMeta(QStringLiteral("a@b\r\nc")) + QStringLiteral("\r\n")).toUtf8()),
              QStringLiteral("a@b  c"));
}

// ---- row mapping -----------------------------------------------------------------------

TEST(ReceiveRow, HeadersMapToTheEmailColumns)
{
    // The message id given here is stored as it is; it is not taken from the Message-ID header.
    const EmailRow r = emailRowOf(controls::MimeMessage::fromBytes(ms::plainUtf8()), QStringLiteral("1_abc"));
    EXPECT_EQ(r.subject, ms::croatian());
    EXPECT_EQ(r.sender, QStringLiteral("Ivana Kovačić"));
    EXPECT_EQ(r.too, QStringLiteral("Marko <marko@primjer.hr>;ana@primjer.hr"));
    EXPECT_EQ(r.toAddr, QStringLiteral("marko@primjer.hr;ana@primjer.hr"));
    // The second recipient has no name, so its entry is empty but kept, and the names stay in step
    // with the addresses in TOADDR.
    EXPECT_EQ(r.toName, QStringLiteral("Marko;"));
    EXPECT_EQ(r.ccAddr, QStringLiteral("petra@primjer.hr"));
    EXPECT_EQ(r.bcc, QString());
    EXPECT_EQ(r.replyTo, QStringLiteral("ivana@primjer.hr")) << "no Reply-To: the sender's address";
    EXPECT_EQ(r.messageId, QStringLiteral("1_abc"));
    EXPECT_EQ(r.charset, QStringLiteral("UTF-8"));
    EXPECT_EQ(r.read, 0);
    EXPECT_EQ(r.junkDomain, QString());
    // The Date header in UTC goes through the same conversion to local time as in the row, so the
    // check holds in any time zone.
    const QDateTime local = QDateTime(QDate(2026, 3, 3), QTime(13, 5, 9), Qt::UTC).toLocalTime();
    EXPECT_EQ(r.datum, vrt::dayFromDate(local.date()));
    EXPECT_EQ(r.vrijeme, vrt::timeFromQTime(local.time()));

    // A sender with only an address and no message id.
    const EmailRow bare = emailRowOf(controls::MimeMessage::fromBytes(ms::withReplyTo(QStringLiteral("x@y.hr"), {}, QStringLiteral("s"))), {});
    EXPECT_EQ(bare.sender, QStringLiteral("x@y.hr")) << "no name: the address";

}

// A list longer than its column keeps as many whole recipients as fit, never half an address
// that Reply to all would write to.
TEST(ReceiveRow, ACrowdOfRecipientsKeepsTheWholeOnesThatFit)
{
    // Both counts make every list far longer than its 254-character column.
    for (const int count : {300, 10000}) {
        SCOPED_TRACE(count);
        QByteArray many = "From: a@b.hr\r\nTo: ";
        QByteArray cc = "\r\nCc: ";
        for (int i = 0; i < count; ++i) {
            many += (i ? ", " : "") + QByteArray("Primatelj ") + QByteArray::number(i) + " <p" + QByteArray::number(i) + "@primjer.hr>";
            cc += (i ? ", " : "") + QByteArray("r") + QByteArray::number(i) + "@example.com";
        }
        many += cc + "\r\nSubject: mnogo\r\n\r\nx\r\n";
        const EmailRow crowd = emailRowOf(controls::MimeMessage::fromBytes(many), {});
        const struct {
            const char* column;
            QString value;
            std::function<QString(int)> entry;
        } lists[] = {
            {"TOO", crowd.too, [](int i) { return QStringLiteral("Primatelj %1 <p%1@primjer.hr>").arg(i); }},
            {"TOADDR", crowd.toAddr, [](int i) { return QStringLiteral("p%1@primjer.hr").arg(i); }},
            {"TONAME", crowd.toName, [](int i) { return QStringLiteral("Primatelj %1").arg(i); }},
            {"CCADDR", crowd.ccAddr, [](int i) { return QStringLiteral("r%1@example.com").arg(i); }},
        };
        for (const auto& l : lists) {
            SCOPED_TRACE(l.column);
            // Entries are separated by ';' in every column.
            const QStringList kept = l.value.split(QLatin1Char(';'));
            ASSERT_LE(l.value.size(), 254);
            // Each kept entry is the i-th recipient written out whole, so nothing is cut,
            // reordered or skipped.
            for (int i = 0; i < kept.size(); ++i)
                ASSERT_EQ(kept[i], l.entry(i)) << "whole entries in order";
            // The next recipient with its ';' would pass 254, so no further whole entry fits.
            EXPECT_GT(l.value.size() + 1 + l.entry(int(kept.size())).size(), 254) << "as many as fit";
        }
    }
}

// A recipient whose name makes it longer than the column is shown by its address, and the
// recipients after it are kept; an address longer than a column on its own is never cut into
// one (Reply to all would write to it): it is left out of that column.
TEST(ReceiveRow, ARecipientTooLongForTheColumnIsKeptByItsWholeAddress)
{
    // The name is 28 + 209 = 237 characters; with " <" + the 25-character address + ">" it is 265,
    // over 254, so TOO keeps the address alone, while the name alone plus ';' (238) still fits
    // TONAME.
    const QByteArray name = "Hrvatska gospodarska komora " + QByteArray(209, 'k');
    const QByteArray huge = QByteArray(300, 'u') + "@primjer.hr";
    const EmailRow r = emailRowOf(controls::MimeMessage::fromBytes("From: a@b.hr\r\nTo: \"" + name + "\" <ured.eu@komora-primjer.hr>, "
                                                                   "drugi@primjer.test\r\nCc: " + huge + ", treci@primjer.test\r\n"
                                                                   "Subject: s\r\n\r\nx\r\n"),
                                  {});
    EXPECT_EQ(r.too, QStringLiteral("ured.eu@komora-primjer.hr;drugi@primjer.test"));
    EXPECT_EQ(r.toAddr, QStringLiteral("ured.eu@komora-primjer.hr;drugi@primjer.test"));
    EXPECT_EQ(r.toName, QString::fromLatin1(name) + QLatin1Char(';'));
    EXPECT_EQ(r.cc, QStringLiteral("treci@primjer.test"));
    EXPECT_EQ(r.ccAddr, QStringLiteral("treci@primjer.test"));
}

TEST(ReceiveRow, OddlyWrittenMailKeepsItsSenderItsTextAndItsAttachment)
{
    testsupport::TempFolder data;
    testsupport::FakePop3 server;
    // The whole "name <address>" is one base64 encoded word, which has to be decoded before the
    // address can be found.
    const QByteArray from = "=?utf-8?b?" + QStringLiteral("Željko Šarić <zeljko@primjer.hr>").toUtf8().toBase64() + "?=";
    const auto encoded = [](const QString& list) { return "=?utf-8?b?" + list.toUtf8().toBase64() + "?="; };
    server.addMessage(QStringLiteral("encoded-from"),
                      "From: " + from + "\r\nTo: " + encoded(QStringLiteral("Ivo Ivić <ivo@primjer.hr>, Đurđa <durda@primjer.hr>"))
                          + "\r\nCc: " + encoded(QStringLiteral("Ana <ana@primjer.hr>, Šime <sime@primjer.hr>"))
                          + "\r\nSubject: Pozdrav\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nPozdrav iz Čakovca.\r\n");
    // Raw 8-bit bytes in the Subject and in the boundary; the parts must still be split at that
    // boundary for the text and the PDF to come out.
    server.addMessage(QStringLiteral("8bit-boundary"),
                      "From: ana@primjer.hr\r\nSubject: Ra\xE8un\r\nContent-Type: multipart/mixed; boundary=\"=_\xE8\xE6\"\r\n\r\n"
                      "--=_\xE8\xE6\r\nContent-Type: text/plain; charset=windows-1250\r\n\r\nU privitku je ra\xE8un.\r\n"
                      "--=_\xE8\xE6\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"racun.pdf\"\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQ=\r\n--=_\xE8\xE6--\r\n");
    ASSERT_TRUE(server.start());
    MemoryDb db;
    db.addAccount(1, QStringLiteral("A"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
    // Both odd messages are stored; neither is counted as failed.
    ASSERT_EQ(receive(db, db.accounts[0], data.path()).stored, 2);

    const EmailRow* greeting = bySubject(db.emails, QStringLiteral("Pozdrav"));
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->sender, QStringLiteral("Željko Šarić"));
    EXPECT_EQ(greeting->replyTo, QStringLiteral("zeljko@primjer.hr")) << "a reply has the address";
    EXPECT_EQ(greeting->body.trimmed(), QStringLiteral("Pozdrav iz Čakovca."));
    // Recipient lists written as one encoded word keep every address.
    EXPECT_EQ(greeting->toAddr, QStringLiteral("ivo@primjer.hr;durda@primjer.hr"));
    EXPECT_EQ(greeting->toName, QStringLiteral("Ivo Ivić;Đurđa"));
    EXPECT_EQ(greeting->cc, QStringLiteral("Ana <ana@primjer.hr>;Šime <sime@primjer.hr>"));

    const EmailRow* bill = bySubject(db.emails, QStringLiteral("Račun"));
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->body.trimmed(), QStringLiteral("U privitku je račun."));
    EXPECT_TRUE(QString::fromUtf8(readFile(bodyFile(data.path(), *bill))).contains(QStringLiteral("U privitku je račun.")));
    ASSERT_EQ(db.attachments.size(), 1u);
    EXPECT_EQ(db.attachments[0].idEmail, bill->id);
    EXPECT_EQ(db.attachments[0].naziv, QStringLiteral("racun.pdf"));
    // The attachment file holds the decoded part, not its base64 text.
    EXPECT_EQ(readFile(controls::attachmentFile(data.path() + QStringLiteral("/Email/Files"), bill->id, QStringLiteral("racun.pdf"))),
              QByteArray("%PDF-1.4"));
}

// The receive's stages each run on a thread of their own. Without a thread to spare (a real
// limit on the address space) nothing is fetched or stored, the result says why, and the next
// receive gets every mail: it stayed on the server.
TEST(ReceiveRow, WithoutAThreadToSpareNothingIsStoredAndEveryMailWaits)
{
    // Sanitizers do not run under an address-space limit, so there the test is skipped.
    if (!testsupport::addressLimitWorks())
        GTEST_SKIP() << "the sanitizers do not run under an address-space limit";
    testsupport::TempFolder data;
    testsupport::FakePop3 server;
    for (int i = 0; i < 3; ++i)
        server.addMessage(QString::number(i), ms::sized(i, 2000));
    ASSERT_TRUE(server.start());
    MemoryDb db;
    db.addAccount(1, QStringLiteral("A"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
    ReceiveResult starved;
    // libcurl is opened before the limit, so that it is the stages' threads that find no room
    // (one that cannot be opened is the libraries' own test).
    ASSERT_TRUE(controls::CurlEasyHolder().make());
    {
        // The limit holds only inside this block; once it is lifted the second receive runs
        // normally.
        const testsupport::ScopedAddressRoom noThread(6 << 20);
        ASSERT_TRUE(noThread.set());
        starved = receive(db, db.accounts[0], data.path());
    }
    // The result reports the lack of room instead of a silent empty receive, and is not complete.
    EXPECT_TRUE(starved.outOfMemory);
    EXPECT_EQ(starved.stored, 0);
    EXPECT_FALSE(starved.complete);
    EXPECT_TRUE(db.emails.empty());
    // All three are stored on the next receive, so the starved receive marked none of them as
    // received.
    EXPECT_EQ(receive(db, db.accounts[0], data.path()).stored, 3);
}

// ---- folder choice ---------------------------------------------------------------------

TEST(ReceiveJunk, MarkedAddressesGoToJunkAndNothingElseDoes)
{
    testsupport::TempFolder data;
    const struct {
        const char* from;
        const char* replyTo;
        bool junk;
    } cases[] = {
        {"friend@ok.hr", "spam@x.hr", true},   // reply-to marked
        {"spam@x.hr", "", true},               // no reply-to: the sender
        {"spam@x.hr", "friend@ok.hr", false},  // reply-to decides
        {"", "", false},                       // no address at all is never junk
        {"friend@ok.hr", "", false},
    };
    testsupport::FakePop3 server;
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        server.addMessage(QStringLiteral("u%1").arg(n),
                          ms::withReplyTo(QString::fromUtf8(c.from), QString::fromUtf8(c.replyTo), QStringLiteral("case %1").arg(n)));
    }
    ASSERT_TRUE(server.start());

    MemoryDb db;
    db.addAccount(1, QStringLiteral("Posao"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
    // A stored row whose junkDomain holds an address marks that address as junk for new mail.
    EmailRow marked;
    marked.id = 900;
    marked.messageId = QStringLiteral("old");
    marked.junkDomain = QStringLiteral("spam@x.hr");
    // A row with an empty junkDomain must not turn new mail that has no address into junk.
    EmailRow unmarked; // most stored rows carry no mark at all
    unmarked.id = 901;
    unmarked.messageId = QStringLiteral("old2");
    db.emails = {marked, unmarked};

    const ReceiveResult r = receive(db, db.accounts[0], data.path());
    ASSERT_EQ(r.stored, 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        const EmailRow* row = bySubject(db.emails, QStringLiteral("case %1").arg(i + 1));
        ASSERT_NE(row, nullptr);
        // 11 is the inbox and 15 the junk folder of account 1 in MemoryDb.
        EXPECT_EQ(row->inboxId, cases[i].junk ? 15 : 11);
        // New rows never carry the mark themselves.
        EXPECT_EQ(row->junkDomain, QString());
    }
}

// ---- hostile server ids and attachment names ------------------------------------------

TEST(ReceiveSafety, HostileIdsAndNamesStayInsideEmail)
{
    testsupport::TempFolder data;
    testsupport::FakePop3 server;
    // Ids with "..", slashes, a backslash and an absolute path; "a/b" and "a_b" must still give
    // two different body files.
    const QStringList ids = {QStringLiteral("../../evil"), QStringLiteral(".."), QStringLiteral("a/b"),
                             QStringLiteral("a_b"), QStringLiteral("C:\\x"), QStringLiteral("/etc/passwd")};
    for (const QString& id : ids)
        server.addMessage(id, ms::twoAttachments());
    ASSERT_TRUE(server.start());
    MemoryDb db;
    db.addAccount(1, QStringLiteral("A"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
    ASSERT_EQ(receive(db, db.accounts[0], data.path()).stored, int(ids.size()));

    const QStringList files = filesBelow(data.path());
    // No file of any id is written outside Email.
    for (const QString& f : files)
        EXPECT_TRUE(f.startsWith(QStringLiteral("Email/"))) << f.toStdString();
    QSet<QString> bodies, attachments;
    for (const EmailRow& row : db.emails) {
        EXPECT_TRUE(QFile::exists(bodyFile(data.path(), row)));
        bodies.insert(bodyFile(data.path(), row));
    }
    for (const AttachRow& a : db.attachments) {
        const QString file = controls::attachmentFile(data.path() + QStringLiteral("/Email/Files"), a.idEmail, a.naziv);
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        attachments.insert(file);
    }
    // Six ids, six distinct body files.
    EXPECT_EQ(bodies.size(), ids.size()) << "every message has a body file of its own";
    // Each message has two attachments and every file is distinct, so the message's row id keeps
    // same-named files apart.
    EXPECT_EQ(attachments.size(), 2 * ids.size()) << "same-named attachments of different messages do not overwrite each other";
    // The stored name of the first attachment is the bare "bashrc".
    EXPECT_EQ(db.attachments.front().naziv, QStringLiteral("bashrc"));
}

// ---- a failed write keeps nothing ------------------------------------------------------

// A server holding the messages given, numbered from 1, and the one account that reads it.
class ReceiveTransaction : public testing::Test {
protected:
    // Messages get the ids "1", "2", … in the order given; the assertion only ends this helper, so
    // callers check HasFatalFailure after it.
    void serve(std::initializer_list<QByteArray> messages)
    {
        int n = 0;
        for (const QByteArray& m : messages)
            server.addMessage(QString::number(++n), m);
        ASSERT_TRUE(server.start());
        db.addAccount(1, QStringLiteral("A"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
    }
    testsupport::TempFolder data;
    testsupport::FakePop3 server;
    MemoryDb db;
};

TEST_F(ReceiveTransaction, AFailedAttachmentInsertKeepsNothingAndIsFetchedAgain)
{
    serve({ms::twoAttachments(), ms::plainUtf8()});
    ASSERT_FALSE(HasFatalFailure());
    // MemoryDb fails the attachment insert of the message with this subject.
    db.failAttachInsertForSubject = QStringLiteral("Dva privitka");
    testsupport::presenter().clear();

    ReceiveResult r = receive(db, db.accounts[0], data.path());
    // The plain message is stored while the failing one is counted as failed.
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(stops().size(), 1u);
    // The stop text is "W_Korbelsteen", the failed step, the error code and the store's error
    // text.
    EXPECT_EQ(stops()[0].text, QStringLiteral("W_Korbelsteen AttachInsert :90 : disk I/O error"));
    // Neither a row nor an attachment file nor the body file of message "1" of account 1 is left
    // behind.
    EXPECT_TRUE(db.attachments.empty());
    EXPECT_EQ(filesBelow(data.path() + QStringLiteral("/Email/Files")), QStringList());
    EXPECT_FALSE(QFile::exists(data.path() + QStringLiteral("/Email/") + controls::bodyFileName(QStringLiteral("1_1"))));

    db.failAttachInsertForSubject.clear();
    // With the fault removed, the plain message is skipped as stored and the other one is fetched
    // again and stored with its two attachments.
    r = receive(db, db.accounts[0], data.path());
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(db.attachments.size(), 2u);
    EXPECT_EQ(db.emails.size(), 2u);
}

TEST_F(ReceiveTransaction, AnAttachmentThatCannotBeWrittenKeepsNothing)
{
    serve({ms::twoAttachments()});
    ASSERT_FALSE(HasFatalFailure());
    // The first row gets id 1; a folder in the way of its first attachment makes the write fail.
    QDir().mkpath(data.file(QStringLiteral("Email/Files/1_bashrc")));
    testsupport::presenter().clear();

    ReceiveResult r = receive(db, db.accounts[0], data.path());
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(stops().size(), 1u);
    EXPECT_TRUE(stops()[0].text.startsWith(QStringLiteral("W_Korbelsteen AttachSave :"))) << stops()[0].text.toStdString();
    EXPECT_TRUE(db.emails.empty());
    EXPECT_FALSE(QFile::exists(data.path() + QStringLiteral("/Email/") + controls::bodyFileName(QStringLiteral("1_1"))));

    // The second try gives the row a new number, so its files no longer meet the folder.
    r = receive(db, db.accounts[0], data.path());
    EXPECT_EQ(r.stored, 1) << "fetched again and stored under its next number";
    EXPECT_EQ(db.attachments.size(), 2u);
}

TEST_F(ReceiveTransaction, StopMessagesAndLookupsGoToTheSideGiven)
{
    serve({ms::twoAttachments(), ms::plainUtf8()});
    ASSERT_FALSE(HasFatalFailure());
    db.failAttachInsertForSubject = QStringLiteral("Dva privitka");
    // The side collects the stop texts and counts the lookups instead of the presenter.
    RecordingReceiveSide side;
    testsupport::presenter().clear();

    controls::MailManager mail;
    mail.MailHost = QStringLiteral("127.0.0.1");
    mail.MailPort = server.port();
    mail.PopUsername = QStringLiteral("u");
    mail.PopPassword = QStringLiteral("p");
    MemoryStore store(std::shared_ptr<MemoryDb>(&db, [](MemoryDb*) {}));
    const ReceiveResult r = ReceiveAccountMail(mail, store, db.accounts[0], ReceiveContext{data.path(), nullptr, &side});
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(side.stops, QStringList{QStringLiteral("W_Korbelsteen AttachInsert :90 : disk I/O error")});
    // Two messages on the server, two lookups of whether they are stored.
    EXPECT_EQ(side.lookups, 2) << "each id looked up counts as the receive's own work";
    EXPECT_TRUE(stops().empty()) << "nothing in the stop window";
}

TEST(ReceiveQueue, ItemsWeighedAgainstTheBudgetAllPassInOrder)
{
    // Bytes that are not given back when an item leaves, or an item above the whole budget,
    // would leave the producer waiting for good.
    const testsupport::Watchdog watchdog(std::chrono::seconds(60), "a producer waits for good");
    // Item 250 weighs 100 and every other item 5; if the queue never lets such an item through, or
    // keeps weight after a pop, the producer waits and the watchdog fails the test.
    BoundedQueue<int> queue(64, 12);
    std::thread producer([&] {
        for (int i = 0; i < 500; ++i)
            queue.push(i, i == 250 ? 100 : 5);
        // After close, pop returns an empty optional once the queue is drained, which ends the
        // loop below.
        queue.close();
    });
    std::vector<int> taken;
    while (std::optional<int> item = queue.pop())
        taken.push_back(*item);
    // Joined before the asserts, so a failing assert never destroys a thread that is still
    // joinable.
    producer.join();
    ASSERT_EQ(taken.size(), 500u);
    // Sorted means the items came out in the order they were pushed.
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
}

// ---- the whole receive against a real server -------------------------------------------

class ReceiveDovecot : public ::testing::Test {
protected:
    // One server for every test in the suite; each test gets its own MemoryDb and data folder.
    static void SetUpTestSuite()
    {
        // Plain message numbers as unique ids: both mailboxes hand out the same ids.
        s.start({QStringLiteral("%u"), false}, [](testsupport::Dovecot& d) {
            d.addUser(QStringLiteral("ivana"), QStringLiteral("lozinka1"));
            d.addUser(QStringLiteral("marko"), QStringLiteral("lozinka2"));
            for (const QByteArray& m : ivanasMail())
                d.deliver(QStringLiteral("ivana"), m);
            for (int i = 0; i < 3; ++i)
                d.deliver(QStringLiteral("marko"), markosMail(i));
            d.addUser(QStringLiteral("niz"), QStringLiteral("lozinka3"));
            for (int i = 0; i < SeriesLength; ++i)
                d.deliver(QStringLiteral("niz"), ms::sized(i, 3000));
        });
        // Kept as a plain pointer for the tests; the server belongs to s until TearDownTestSuite.
        s_server = s.server.get();
    }
    static void TearDownTestSuite() { s.stop(); }
    // Nine messages of every kind; the tests index this list by the number in each row's message
    // id.
    static std::vector<QByteArray> ivanasMail()
    {
        return {ms::plainUtf8(), ms::plainWindows1250(), ms::plainIso88592(), ms::htmlWithInlineImage(), ms::twoAttachments(),
                ms::noMessageIdNoSender(), ms::malformed(), ms::large(4), ms::markupInPlainText()};
    }
    static QByteArray markosMail(int i) { return ms::sized(i, 2000); }
    // If the suite's server could not be started the test is skipped, and a start error fails it
    // before anything runs.
    void SetUp() override
    {
        if (!s.skip.isEmpty()) {
            GTEST_SKIP() << s.skip.toStdString();
        }
        ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        db = std::make_shared<MemoryDb>();
        // Accounts 1 and 2 read different mailboxes on the same server, which hand out the same
        // ids.
        db->addAccount(1, QStringLiteral("Ivana"), QStringLiteral("127.0.0.1"), s_server->port(), QStringLiteral("ivana"), QStringLiteral("lozinka1"));
        db->addAccount(2, QStringLiteral("Marko"), QStringLiteral("127.0.0.1"), s_server->port(), QStringLiteral("marko"), QStringLiteral("lozinka2"));
        testsupport::presenter().clear();
    }
    // Every store made shares the fixture's MemoryDb through the captured pointer, so rows written
    // by the controller's worker are read here.
    ReceiveController::Options options(int tickMs = 20)
    {
        ReceiveController::Options o;
        o.dataFolder = data.path();
        o.tickMs = tickMs;
        std::shared_ptr<MemoryDb> shared = db;
        o.makeStore = [shared] { return std::make_unique<MemoryStore>(shared); };
        return o;
    }

    // The mailbox of numbered messages, as an account of its own.
    Account series()
    {
        // Account 3 is never added to db->accounts, so ReceiveController never receives it; only
        // receiveSeries does.
        return {3, QStringLiteral("Niz"), QStringLiteral("127.0.0.1"), QStringLiteral("niz"), QStringLiteral("lozinka3"),
                s_server->port(), 0};
    }
    ReceiveResult receiveSeries(MailStore& store, const std::atomic<bool>* cancel = nullptr)
    {
        controls::MailManager mail;
        const Account a = series();
        // Its folders 31 and 35 are added once, when the last folder does not already belong to
        // account 3, so calling this twice in one test adds no duplicates.
        if (db->folders.back().accountId != a.id) // its folders, without making it one the controller receives
            db->folders.insert(db->folders.end(), {{31, 3, QStringLiteral("xInbox_1")}, {35, 3, QStringLiteral("xJunk_1")}});
        mail.MailHost = a.popHost;
        mail.MailPort = a.popPort;
        mail.PopUsername = a.popUser;
        mail.PopPassword = a.popPassword;
        return ReceiveAccountMail(mail, store, a, ReceiveContext{data.path(), cancel, {}});
    }
    // The subjects of the stored rows in the order of their numbers.
    QStringList subjectsByNumber()
    {
        std::vector<EmailRow> rows = db->emails;
        // Row numbers follow the order of storing, so sorting by id shows whether the messages
        // were stored in server order.
        std::sort(rows.begin(), rows.end(), [](const EmailRow& a, const EmailRow& b) { return a.id < b.id; });
        QStringList out;
        for (const EmailRow& r : rows)
            out << r.subject;
        return out;
    }
    // The body files the stored rows name, sorted.
    QStringList bodiesOfStoredRows()
    {
        QStringList bodies;
        for (const EmailRow& row : db->emails)
            bodies << QStringLiteral("Email/") + controls::bodyFileName(row.messageId);
        bodies.sort();
        return bodies;
    }
    // Subjects of messages from up to, but not including, to.
    static QStringList seriesSubjects(int from, int to)
    {
        QStringList out;
        for (int i = from; i < to; ++i)
            out << QStringLiteral("Poruka %1").arg(i);
        return out;
    }

    // Long enough that fetching and parsing can run ahead of storing.
    static constexpr int SeriesLength = 60;
    testsupport::TempFolder data;
    std::shared_ptr<MemoryDb> db;
    static inline testsupport::SharedDovecot s;
    static inline testsupport::Dovecot* s_server = nullptr;
};

TEST_F(ReceiveDovecot, EveryKindOfMessageIsStoredOnceWithItsFilesAndFolder)
{
    // 9 messages for Ivana plus 3 for Marko gives 12.
    ReceiveController first(options());
    first.exec();
    EXPECT_EQ(first.storedMessages(), 12);
    EXPECT_TRUE(stops().empty()) << stops()[0].text.toStdString();
    // 11 is Ivana's inbox and 21 Marko's.
    const std::vector<EmailRow> ivana = db->inFolder(11);
    ASSERT_EQ(ivana.size(), 9u);
    EXPECT_EQ(db->inFolder(21).size(), 3u) << "the second account gets its mail although the ids are the same";

    // Every body file is whole, and the size shown is the mail's as it came, not its body file's.
    const std::vector<QByteArray> ivanas = ivanasMail();
    for (const EmailRow& row : db->emails) {
        SCOPED_TRACE(row.messageId.toStdString());
        EXPECT_EQ(row.read, 0);
        // The server index comes from the message id; ids starting "1_" are Ivana's and the others
        // Marko's.
        const int n = bodyfiles::serverIndex(row.messageId);
        const QByteArray raw = row.messageId.startsWith(QLatin1String("1_")) ? ivanas.at(n) : markosMail(n);
        EXPECT_EQ(readFile(bodyFile(data.path(), row)), bodyfiles::expectedBody(raw, row.id));
        // SIZE_DECIMAL is the size the server handed out, which differs from the size of the body
        // file.
        EXPECT_EQ(row.sizeDecimal, QString::number(bodyfiles::servedSize(raw)));
    }
    // Croatian text from three charsets.
    int croatianSubjects = 0;
    for (const EmailRow& row : ivana)
        if (row.subject == ms::croatian()) {
            ++croatianSubjects;
            EXPECT_TRUE(row.body.startsWith(ms::croatian()));
            EXPECT_TRUE(QString::fromUtf8(readFile(bodyFile(data.path(), row))).contains(ms::croatian()));
        }
    // The three plain samples each carry the Croatian text in another charset, and all three must
    // decode to it.
    EXPECT_EQ(croatianSubjects, 3);

    const EmailRow* html = bySubject(ivana, QStringLiteral("HTML s slikom"));
    ASSERT_NE(html, nullptr);
    const QString htmlText = QString::fromUtf8(readFile(bodyFile(data.path(), *html)));
    // An inline image is saved as Files/<row id>_logo.png and the HTML points there.
    const QString image = QStringLiteral("Files/%1_logo.png").arg(html->id);
    EXPECT_TRUE(htmlText.contains(image)) << htmlText.toStdString();
    EXPECT_EQ(readFile(data.path() + QStringLiteral("/Email/") + image), ms::tinyPng());

    const EmailRow* two = bySubject(ivana, QStringLiteral("Dva privitka"));
    ASSERT_NE(two, nullptr);
    QStringList names;
    for (const AttachRow& a : db->attachments)
        if (a.idEmail == two->id) {
            names << a.naziv;
            const QString file = data.path() + QStringLiteral("/Email/Files/") + controls::storedPartName(two->id, a.naziv);
            // The attachment's size column matches its file on disk.
            EXPECT_EQ(a.velicinaDecimal, QString::number(QFileInfo(file).size()));
        }
    EXPECT_EQ(names, (QStringList{QStringLiteral("bashrc"), QStringLiteral("račun za veljaču.pdf")})) << "the attachments' own names";

    const EmailRow* big = bySubject(ivana, QStringLiteral("Velika poruka"));
    ASSERT_NE(big, nullptr);
    for (const AttachRow& a : db->attachments)
        if (a.idEmail == big->id) {
            // The large sample carries a 4 MiB attachment.
            EXPECT_EQ(a.velicinaDecimal, QString::number(4 * 1024 * 1024));
        }

    const EmailRow* markup = bySubject(ivana, QStringLiteral("markup"));
    ASSERT_NE(markup, nullptr);
    // The script tag in the plain text comes out escaped.
    EXPECT_FALSE(readFile(bodyFile(data.path(), *markup)).contains("<script>"));

    const EmailRow* bare = bySubject(ivana, QStringLiteral("bez posiljatelja"));
    ASSERT_NE(bare, nullptr);
    // A message without a sender is never junk.
    EXPECT_EQ(bare->inboxId, 11) << "no sender: the inbox";

    // START reads "2" once the run has ended.
    EXPECT_EQ(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("START")), QStringLiteral("2"));
    // Each account shows its name, the receiving text and then the finished text.
    const QString progress = QLatin1Char(' ') + tr(QStringLiteral("primanje u toku ...")) + QLatin1Char(' ')
                             + tr(QStringLiteral("primanje završeno!"));
    EXPECT_EQ(first.displayTexts(), (QStringList{QStringLiteral("Ivana") + progress, QStringLiteral("Marko") + progress}));

    // A second run finds every id stored and stores nothing; the messages are still on the server.
    ReceiveController second(options());
    second.exec();
    EXPECT_EQ(second.storedMessages(), 0);
    EXPECT_EQ(db->emails.size(), 12u);
    EXPECT_EQ(s_server->messageCount(QStringLiteral("ivana")), 9) << "messages stay on the server";
}

TEST_F(ReceiveDovecot, RowsAreNumberedInServerOrderAndAStoreFailingHalfWayLosesNothing)
{
    // The database gives out after 25 messages: every later write fails after the message's
    // files were written, while the fetching and parsing threads run ahead.
    struct BreakingStore : MemoryStore {
        using MemoryStore::MemoryStore;
        int calls = 0;
        // Calls 26 onward give the row an id and run prepare, which writes the message's files,
        // then fail; the receive must remove those files itself.
        bool storeMessage(EmailRow& email, const Prepare& prepare, StoreError* error) override
        {
            if (++calls <= 25)
                return MemoryStore::storeMessage(email, prepare, error);
            // A number far above the stored rows, so the files prepared for a failed message are
            // not taken for a stored one's.
            email.id = 1000 + calls;
            std::vector<AttachRow> attachments;
            if (prepare(email, attachments, error))
                *error = {StoreError::EmailInsert, 5, QStringLiteral("database is locked")};
            return false;
        }
    } breaking(db);
    ReceiveResult r = receiveSeries(breaking);
    // The 25 stored ones are kept; every later message fails rather than being lost.
    EXPECT_EQ(r.stored, 25);
    EXPECT_EQ(r.failed, SeriesLength - 25);
    EXPECT_EQ(subjectsByNumber(), seriesSubjects(0, 25)) << "stored in server order";
    ASSERT_FALSE(stops().empty());
    EXPECT_EQ(stops()[0].text, QStringLiteral("W_Korbelsteen EmailInsert :5 : database is locked"));
    // Only the stored messages have body files; the others are not marked as received anywhere.
    EXPECT_EQ(filesBelow(data.path()), bodiesOfStoredRows());

    MemoryStore healthy(db);
    r = receiveSeries(healthy);
    // The first 25 are skipped as stored and the remaining 35 follow.
    EXPECT_EQ(r.skipped, 25);
    EXPECT_EQ(r.stored, SeriesLength - 25);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(subjectsByNumber(), seriesSubjects(0, SeriesLength)) << "the rest follows in order, nothing twice";
    EXPECT_EQ(filesBelow(data.path()).size(), size_t(SeriesLength));
    // The server still holds all 60.
    EXPECT_EQ(s_server->messageCount(QStringLiteral("niz")), SeriesLength);
}

TEST_F(ReceiveDovecot, AFailedBatchCommitDropsTheWholeBatchWithItsFilesAndTheNextReceiveBringsItAgain)
{
    // Messages wait in a batch until it is committed; the first commit after the 30th
    // message fails, as a full disk would.
    struct BatchingStore : MemoryStore {
        BatchingStore(std::shared_ptr<MemoryDb> db) : MemoryStore(db), shared(std::move(db)) {}
        std::shared_ptr<MemoryDb> shared;
        std::vector<int> pending;
        bool open = false;
        int stored = 0, commits = 0, failedCommits = 0;
        // Opens a batch and reports success.
        bool beginBatch() override { return open = true; }
        bool storeMessage(EmailRow& email, const Prepare& prepare, StoreError* error) override
        {
            EXPECT_TRUE(open) << "every message goes into a batch";
            if (!MemoryStore::storeMessage(email, prepare, error))
                return false;
            pending.push_back(email.id);
            ++stored;
            return true;
        }
        bool commitBatch(StoreError* error) override
        {
            EXPECT_TRUE(open);
            open = false;
            ++commits;
            std::vector<int> batch;
            batch.swap(pending);
            // Commits succeed until 30 messages are stored and again after the one failure; the
            // first commit that fails removes its rows and their ids, as a rolled-back commit
            // would.
            if (stored < 30 || failedCommits > 0)
                return true;
            ++failedCommits;
            // Under the MemoryDb's mutex, because the receive's other threads read it meanwhile.
            std::lock_guard<std::mutex> l(shared->mutex);
            for (int id : batch) {
                auto row = std::find_if(shared->emails.begin(), shared->emails.end(), [id](const EmailRow& e) { return e.id == id; });
                shared->messageIds.remove(row->messageId);
                shared->emails.erase(row);
            }
            *error = {StoreError::EmailInsert, 13, QStringLiteral("database or disk is full")};
            return false;
        }
    } batching(db);
    ReceiveResult r = receiveSeries(batching);
    // Each batch opened is committed, including the one that fails.
    EXPECT_FALSE(batching.open) << "no batch is left open";
    EXPECT_EQ(batching.failedCommits, 1);
    EXPECT_GT(r.failed, 0);
    // Each message is either stored or failed; none is counted twice or lost.
    EXPECT_EQ(r.stored + r.failed, SeriesLength);
    EXPECT_EQ(r.stored, int(db->emails.size()));
    ASSERT_FALSE(stops().empty());
    EXPECT_EQ(stops()[0].text, QStringLiteral("W_Korbelsteen EmailInsert :13 : database or disk is full"));
    // The files of the dropped batch are removed with its rows.
    EXPECT_EQ(filesBelow(data.path()), bodiesOfStoredRows()) << "a body for each kept row, none for a dropped one";

    // A healthy store brings the dropped batch again and completes the series.
    MemoryStore healthy(db);
    r = receiveSeries(healthy);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(int(db->emails.size()), SeriesLength);
    EXPECT_EQ(filesBelow(data.path()).size(), size_t(SeriesLength));
}

TEST_F(ReceiveDovecot, ACancelledReceiveLeavesNoFileOfWhatWasFetchedAhead)
{
    std::atomic<bool> cancel{false};
    struct CancellingStore : MemoryStore {
        CancellingStore(std::shared_ptr<MemoryDb> db, std::atomic<bool>& cancel) : MemoryStore(std::move(db)), flag(cancel) {}
        std::atomic<bool>& flag;
        int calls = 0;
        bool storeMessage(EmailRow& email, const Prepare& prepare, StoreError* error) override
        {
            const bool ok = MemoryStore::storeMessage(email, prepare, error);
            // On the tenth store the cancel flag is set, and the sleep gives the fetching threads
            // time to write the bodies of what they hold.
            if (++calls == 10) {
                flag = true;
                // Let the other threads run ahead and write the bodies of what they hold.
                QThread::msleep(100);
            }
            return ok;
        }
    } store(db, cancel);
    const ReceiveResult r = receiveSeries(store, &cancel);
    // Only the ten stored messages count, and the receive reports itself as not complete.
    EXPECT_EQ(r.stored, 10);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(subjectsByNumber(), seriesSubjects(0, 10));
    // The bodies written ahead of the cancel are gone; only the ten stored ones remain.
    EXPECT_EQ(filesBelow(data.path()).size(), 10u);

    MemoryStore healthy(db);
    // The rest arrives on the next receive, in order after the first ten.
    EXPECT_EQ(receiveSeries(healthy).stored, SeriesLength - 10);
    EXPECT_EQ(subjectsByNumber(), seriesSubjects(0, SeriesLength));
}

TEST_F(ReceiveDovecot, NoAccountsWritesStartOneThenTwo)
{
    db->accounts.clear();
    QString startSeenByWorker;
    ReceiveController::Options o = options();
    const QString ini = data.file(QStringLiteral("Standard.ini"));
    auto make = o.makeStore;
    // Reads START at the moment the worker makes its store, i.e. while the run is under way.
    o.makeStore = [&, make] {
        startSeenByWorker = vrt::IniFile(ini).get(QStringLiteral("SR"), QStringLiteral("START"));
        return make();
    };
    ReceiveController c(o);
    c.exec();
    // START is "1" while the run goes on and "2" after it, even with no accounts.
    EXPECT_EQ(startSeenByWorker, QStringLiteral("1"));
    EXPECT_EQ(vrt::IniFile(ini).get(QStringLiteral("SR"), QStringLiteral("START")), QStringLiteral("2"));
    EXPECT_EQ(c.questionsAsked(), 0);
}

TEST_F(ReceiveDovecot, AFlagThatCannotBeWrittenIsToldOnceAndTheReceiveGoesOn)
{
    // Where the settings file should be, a folder: no write of it can succeed.
    ASSERT_TRUE(QDir(data.path()).mkdir(QStringLiteral("Standard.ini")));
    ReceiveController c(options());
    c.exec();
    // All 12 messages are still stored although the flag could not be written.
    EXPECT_EQ(c.storedMessages(), 12);
    QStringList told; // a busy machine may also have asked about a slow server
    const QString flag = tr(QStringLiteral("Oznaka primanja pošte ne može se zapisati:"));
    for (const auto& call : testsupport::presenter().calls())
        if (call.kind == QLatin1String("message") && call.text.startsWith(flag))
            told << call.text;
    ASSERT_EQ(told.size(), 1) << "told once for the whole run";
    // The message gives the translated text, a newline, the file's path and another newline.
    EXPECT_TRUE(told[0].startsWith(flag + QLatin1Char('\n') + data.file(QStringLiteral("Standard.ini")) + QLatin1Char('\n')))
        << told[0].toStdString();
}

TEST(ReceiveController, TimeSpentFindingWhatIsStoredIsNotASilentServer)
{
    // Every message is stored already and each lookup is slow: together they take far longer
    // than the silence after which the receive asks about the server.
    testsupport::TempFolder data;
    testsupport::FakePop3 server;
    auto db = std::make_shared<MemoryDb>();
    db->addAccount(1, QStringLiteral("Puna"), QStringLiteral("127.0.0.1"), 0, QStringLiteral("u"), QStringLiteral("p"));
    // 150 messages, each already stored under the id storedMessageId gives for account 1, so
    // nothing is fetched.
    for (int i = 0; i < 150; ++i) {
        server.addMessage(QString::number(i), ms::sized(i, 500));
        db->messageIds.insert(controls::storedMessageId(1, QString::number(i)));
    }
    ASSERT_TRUE(server.start());
    // The account was added with port 0, since the server's port is known only once it has
    // started.
    db->accounts[0].popPort = server.port();
    struct SlowStore : MemoryStore {
        using MemoryStore::MemoryStore;
        bool hasMessage(const QString& id) override
        {
            // 150 lookups at 8 ms each take about 1.2 s.
            QThread::msleep(8);
            return MemoryStore::hasMessage(id);
        }
    };
    testsupport::presenter().clear();
    ReceiveController::Options o;
    o.dataFolder = data.path();
    o.tickMs = 25; // the question after half a second of silence; the lookups take 1.2 s
    o.makeStore = [db] { return std::make_unique<SlowStore>(db); };
    ReceiveController c(o);
    c.exec();
    // The time spent on lookups is not taken for silence from the server, so no question is asked.
    EXPECT_EQ(c.questionsAsked(), 0);
    EXPECT_EQ(c.storedMessages(), 0);
}

TEST(ReceiveController, ASilentServerAsksEveryTenSecondsUntilNo)
{
    // The server falls silent either right after the connection or when a message is retrieved;
    // both must lead to the same questions.
    for (auto behaviour : {testsupport::FakePop3::Behaviour::SilentAfterConnect,
                           testsupport::FakePop3::Behaviour::SilentOnRetrieve}) {
        SCOPED_TRACE(int(behaviour));
        testsupport::TempFolder data;
        testsupport::FakePop3 server;
        server.addMessage(QStringLiteral("1"), ms::plainUtf8());
        server.setBehaviour(behaviour);
        ASSERT_TRUE(server.start());
        auto db = std::make_shared<MemoryDb>();
        db->addAccount(1, QStringLiteral("Tiha"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
        db->addAccount(2, QStringLiteral("Druga"), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p"));
        testsupport::presenter().clear();
        // The first question is answered Yes and the second No.
        testsupport::presenter().queueButton(vrt::BUTTON_YES);
        testsupport::presenter().queueButton(vrt::BUTTON_NO);

        ReceiveController::Options o;
        o.dataFolder = data.path();
        // A short tick keeps the test fast.
        o.tickMs = 5;
        o.makeStore = [db] { return std::make_unique<MemoryStore>(db); };
        ReceiveController c(o);
        c.exec();

        // One question for each queued answer: Yes goes on waiting and No ends the receive.
        EXPECT_EQ(c.questionsAsked(), 2);
        int questions = 0;
        for (const auto& call : testsupport::presenter().calls())
            if (call.kind == QLatin1String("message")) {
                ++questions;
                EXPECT_EQ(call.text, tr(QStringLiteral("Ne mogu se spojiti zadnjih 10 sekundi. Probati ponovno?")));
                EXPECT_EQ(call.caption, QStringLiteral("Info"));
                EXPECT_EQ(call.buttons, vrt::BUTTON_YES | vrt::BUTTON_NO);
            }
        EXPECT_EQ(questions, 2);
        // No gives the Cancelled exit code.
        EXPECT_EQ(exitCodeOf(c.outcome()), Cancelled) << "No stops the receive";
        EXPECT_TRUE(db->emails.empty());
        // The second account shows only its name, without the progress texts.
        EXPECT_EQ(c.displayTexts().value(1), QStringLiteral("Druga")) << "No ends the receive before the next account";
        // START still ends at "2" when the receive is cancelled.
        EXPECT_EQ(vrt::IniFile(data.file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("START")),
                  QStringLiteral("2"));
    }
}

namespace {
// What a stop window starts and ends, kept.
struct KeptStopActions : quilvo::StopActions {
    // Launches and program ends are only recorded, so the test can check that none happened;
    // launch reports success.
    bool launch(const QString& program, const QStringList& args) override
    {
        launched << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        return true;
    }
    void endProgram(int code) override { ended.push_back(code); }
    QStringList launched;
    std::vector<int> ended;
};
} // namespace

// A stop window that opens while nobody watches closes itself and lets the run go on to its own
// end and code; at a session end it closes at once, whatever closes it. No helper is started and
// the program is not ended from the window.
TEST(UnattendedStopWindow, ClosesItselfAndAtASessionEnd)
{
    testsupport::TempFolder folder;
    const quilvo::StopWindowSetup setup{QStringLiteral("Pad"), QStringLiteral("Pad"), folder.path(), QString()};
    // Fails the test if a window is still open after 60 seconds.
    const testsupport::Watchdog watchdog(std::chrono::seconds(60), "a stop window stayed open");
    {
        KeptStopActions actions;
        quilvo::StopWindow w(setup, actions);
        const korbelsteen::UnattendedBoxes boxes(10, 3);
        // With unattended boxes active, exec returns once the window has closed itself.
        w.exec();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.closeChosen()) << "the run goes on to its own end";
        EXPECT_TRUE(actions.launched.isEmpty());
        EXPECT_TRUE(actions.ended.empty());
    }
    // A handler that does nothing, so SIGTERM only records a termination request; the guard
    // restores the handler and the request state when the test ends.
    vrt::installTerminationHandler([] {});
    const auto restore = qScopeGuard([] {
        vrt::terminationRefused();
        vrt::installTerminationHandler({});
    });
    // Once the receive's watch closes the window, once the window's own close does.
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "the receive's watch closes it" : "a window's close");
        KeptStopActions actions;
        quilvo::StopWindow w(setup, actions);
        // Nobody would close it for an hour.
        std::optional<korbelsteen::UnattendedBoxes> boxes;
        if (watched)
            boxes.emplace(10, 360000);
        // Posted to run once exec has started its event loop; in the unwatched case a second
        // posted call closes the window when a termination request is seen.
        QTimer::singleShot(0, &w, [&w, watched] {
            ::raise(SIGTERM);
            if (!watched)
                QTimer::singleShot(0, &w, [&w] {
                    if (vrt::terminationRequested())
                        w.close();
                });
        });
        w.exec();
        EXPECT_TRUE(vrt::terminationRequested());
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(actions.ended.empty());
        // Called after each case, as the guard does at the end, so the next case starts from the
        // same state.
        vrt::terminationRefused();
    }
}
