// Hostile message structures met by the MIME reader: each is read within its bounds, or kept
// with its headers and its text as it came, in time proportional to its size.
#include "protocols/MimeBounds.h"
#include "protocols/MimeMessage.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace controls;
using namespace std::chrono_literals;

namespace {

const QByteArray kHead = "From: Zli <zli@primjer.hr>\r\nTo: marko@primjer.hr\r\nSubject: Zla poruka\r\n"
                         "Date: Wed, 04 Mar 2026 08:00:00 +0000\r\nMIME-Version: 1.0\r\n";

// `depth` multiparts inside each other around one text part; each level has its own
// boundary unless `sameBoundary`.
QByteArray nestedMultiparts(int depth, bool sameBoundary = false)
{
    // With sameBoundary every level uses the same delimiter line "--B", so levels can only be told
    // apart by nesting. Otherwise level 2, for example, opens with "--B2".
    const auto boundary = [&](int level) { return sameBoundary ? QByteArray("B") : "B" + QByteArray::number(level); };
    QByteArray open, close;
    for (int level = 0; level < depth; ++level) {
        // Opening lines are appended outer level first, and closing lines are prepended. For depth
        // 2 the text part is therefore followed by "--B1--" and then "--B0--", so the innermost
        // level closes first.
        open += "Content-Type: multipart/mixed; boundary=\"" + boundary(level) + "\"\r\n\r\n--" + boundary(level) + "\r\n";
        close.prepend("\r\n--" + boundary(level) + "--\r\n");
    }
    // The single leaf holds "dno", which keptAsText looks for to show that the text survived the
    // fallback.
    return kHead + open + "Content-Type: text/plain; charset=utf-8\r\n\r\ndno" + close;
}

// Each level is a message/rfc822 whose body begins the next level's headers with its own Subject.
// Nothing closes these levels, since messages have no boundaries.
QByteArray nestedMessages(int depth)
{
    QByteArray out = kHead;
    for (int level = 0; level < depth; ++level)
        out += "Content-Type: message/rfc822\r\n\r\nSubject: razina " + QByteArray::number(level) + "\r\n";
    return out + "Content-Type: text/plain\r\n\r\ndno\r\n";
}

// Produces one text part and parts−1 attachments that all share the name a.bin. With the root
// multipart counted, as the scan test counts it, that makes parts+1 entities.
QByteArray manyParts(int parts)
{
    QByteArray out = kHead + "Content-Type: multipart/mixed; boundary=\"P\"\r\n\r\n--P\r\n"
                             "Content-Type: text/plain\r\n\r\ntekst\r\n";
    for (int i = 1; i < parts; ++i)
        out += "--P\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"a.bin\"\r\n\r\nx\r\n";
    return out + "--P--\r\n";
}

} // namespace

// Each case is built inside its own 120-second watchdog. For example, manyParts(kMaxMimeParts − 1)
// gives kMaxMimeParts entities, which stays within the bound, with kMaxMimeParts − 2 attachments.
// The last of those attachments is expected to be renamed a(N).bin, where N is the attachment
// count. manyParts(kMaxMimeParts) gives one entity too many, so its attachments are dropped.
TEST(MimeBounds, EachHostileStructureIsReadWithinItsBoundsOrKeptAsText)
{
    struct Case {
        const char* what;
        std::function<QByteArray()> raw;
        MimeBound bound;
        std::function<void(const MimeMessage&)> check;
    };
    // Builds a check that compares the trimmed plain text with the given UTF-8 string.
    const auto plainIs = [](const char* text) {
        return [text](const MimeMessage& m) { EXPECT_EQ(m.GetPlainTextBody().trimmed(), QString::fromUtf8(text)); };
    };
    // This is the fallback expected when a bound is met: no attachments, no HTML, and the leaf
    // text still present in the plain body.
    const auto keptAsText = [](const MimeMessage& m) {
        EXPECT_EQ(m.NumAttachments(), 0);
        EXPECT_FALSE(m.HasHtmlBody());
        EXPECT_TRUE(m.GetPlainTextBody().contains(QLatin1String("dno"))) << "nothing of the message is lost";
    };
    const std::vector<Case> cases = {
        {"multiparts as deep as the bound", [] { return nestedMultiparts(kMaxMimeDepth); }, MimeBound::None, plainIs("dno")},
        {"multiparts one level deeper", [] { return nestedMultiparts(kMaxMimeDepth + 1); }, MimeBound::Depth, keptAsText},
        {"100,000 nested multiparts", [] { return nestedMultiparts(100000); }, MimeBound::Depth, keptAsText},
        {"100,000 nested multiparts of one boundary", [] { return nestedMultiparts(100000, true); }, MimeBound::Depth,
         keptAsText},
        {"100,000 nested messages", [] { return nestedMessages(100000); }, MimeBound::Depth, keptAsText},
        {"parts up to the bound", [] { return manyParts(kMaxMimeParts - 1); }, MimeBound::None,
         [](const MimeMessage& m) {
             EXPECT_EQ(m.GetPlainTextBody().trimmed(), "tekst");
             EXPECT_EQ(m.NumAttachments(), kMaxMimeParts - 2);
             EXPECT_EQ(m.GetAttachmentFilename(kMaxMimeParts - 3), QStringLiteral("a(%1).bin").arg(kMaxMimeParts - 2));
         }},
        {"a part more than the bound", [] { return manyParts(kMaxMimeParts); }, MimeBound::Parts,
         [](const MimeMessage& m) {
             EXPECT_EQ(m.NumAttachments(), 0);
             EXPECT_TRUE(m.GetPlainTextBody().contains(QLatin1String("tekst")));
         }},
        {"a million empty parts",
         [] {
             QByteArray out = kHead + "Content-Type: multipart/mixed; boundary=\"E\"\r\n\r\n";
             // Writes 1 << 20 (1,048,576) opening delimiters with no closing one, which trips the
             // parts bound rather than the depth bound.
             for (int i = 0; i < (1 << 20); ++i)
                 out += "--E\r\n";
             return out + "dno";
         },
         MimeBound::Parts, keptAsText},
        {"a header block of two megabytes",
         [] {
             // From precedes the long To header, so the header bound keeps the sender but cuts off
             // every address. The raw bytes do not start with kHead, so the loop skips its header
             // checks for this case.
             QByteArray to = "To: ";
             for (int i = 0; i < 150000; ++i)
                 to += "p" + QByteArray::number(i) + "@primjer.hr, ";
             return "Subject: Zla poruka\r\nFrom: zli@primjer.hr\r\n" + to + "marko@primjer.hr\r\n\r\ndno";
         },
         MimeBound::Header,
         [](const MimeMessage& m) {
             EXPECT_EQ(m.FromAddress(), "zli@primjer.hr");
             EXPECT_EQ(m.NumTo(), 0) << "the cut block ends before the addresses";
             EXPECT_TRUE(m.GetPlainTextBody().endsWith(QLatin1String("dno")));
         }},
        {"lines that only look like boundaries",
         [] {
             // "--Bx", "--C" and "--" each differ from the delimiter "--B", so all 100,000
             // repetitions stay inside the one text part and no bound is met.
             return kHead + "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\n"
                    + QByteArray("--Bx\r\n--C\r\n--\r\n").repeated(100000) + "dno\r\n--B--\r\n";
         },
         MimeBound::None,
         [](const MimeMessage& m) {
             EXPECT_TRUE(m.GetPlainTextBody().endsWith(QLatin1String("dno")));
             EXPECT_EQ(m.NumAttachments(), 0);
         }},
        {"headers without an end", [] { return kHead + "X-Rep: " + QByteArray(500000, 'x'); }, MimeBound::None, {}},
        {"one attachment of ten megabytes",
         [] {
             // 10 << 20 is 10,485,760 bytes, base64-encoded. The decoded size must come back
             // exact, which shows that size alone does not trip a bound.
             return kHead + "Content-Type: multipart/mixed; boundary=\"A\"\r\n\r\n--A\r\nContent-Type: text/plain\r\n\r\ndno\r\n"
                            "--A\r\nContent-Type: application/octet-stream; name=\"v.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                    + QByteArray(10 << 20, 'A').toBase64() + "\r\n--A--\r\n";
         },
         MimeBound::None,
         [](const MimeMessage& m) {
             EXPECT_EQ(m.GetPlainTextBody().trimmed(), "dno");
             ASSERT_EQ(m.NumAttachments(), 1);
             EXPECT_EQ(m.GetAttachmentSize(0), 10 << 20);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The watchdog is created before c.raw() runs, so building the input counts toward the 120
        // seconds as well.
        const testsupport::Watchdog watchdog(120s, std::string("reading the message: ") + c.what);
        const QByteArray raw = c.raw();
        const MimeMessage m = MimeMessage::fromBytes(raw);
        // The enum is compared as int, so a mismatch prints as a number.
        EXPECT_EQ(int(m.boundMet()), int(c.bound));
        // Only cases whose raw bytes begin with kHead are held to its sender, subject and
        // single-recipient checks. This includes "headers without an end", which has no check of
        // its own.
        if (raw.startsWith(kHead)) {
            EXPECT_EQ(m.subject(), "Zla poruka") << "the headers are read either way";
            EXPECT_EQ(m.FromAddress(), "zli@primjer.hr");
            EXPECT_EQ(m.NumTo(), 1);
        }
        if (c.check)
            c.check(m);
    }
}

// The scan follows boundaries as the parser does: a nested part's close returns to its
// parent, whose next part starts a new header block.
TEST(MimeBounds, TheScanCountsNestingAndPartsAsTheParserSeesThem)
{
    // deepest counts container levels: 0 for a lone text part, 1 for a multipart and 2 for a
    // multipart inside a multipart. parts counts every entity, containers included. In "two
    // levels, three leaves", for example, 2 multiparts plus 3 leaves gives 5.
    const struct {
        const char* what;
        QByteArray raw;
        int deepest, parts;
    } cases[] = {
        {"one text part", kHead + "Content-Type: text/plain\r\n\r\n--x\r\n", 0, 1},
        {"two levels, three leaves",
         kHead + "Content-Type: multipart/mixed; boundary=a\r\n\r\n--a\r\n"
                 "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n--b\r\n\r\nt\r\n--b\r\n\r\nh\r\n--b--\r\n"
                 "--a\r\nContent-Type: text/plain\r\n\r\nx\r\n--a--\r\n",
         2, 5},
        {"a folded content type",
         kHead + "Content-Type: multipart/mixed;\r\n\tboundary=\"folded\"\r\n\r\n--folded\r\n\r\nx\r\n--folded--\r\n", 1, 2},
        {"a message inside a multipart",
         kHead + "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\nContent-Type: message/rfc822\r\n\r\n"
                 "Subject: inner\r\n\r\nbody\r\n--m--\r\n",
         2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MimeShape shape = scanMimeShape(c.raw);
        EXPECT_EQ(int(shape.beyond), int(MimeBound::None));
        EXPECT_EQ(shape.deepest, c.deepest);
        EXPECT_EQ(shape.parts, c.parts);
        // headerEnd is the offset of the first body byte, just past the first blank line.
        EXPECT_EQ(shape.headerEnd, c.raw.indexOf("\r\n\r\n") + 4);
    }
}
