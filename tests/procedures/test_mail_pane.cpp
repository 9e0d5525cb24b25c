// The mail page's reading side without the window: folder labels and icons, the header
// captions, the attachment strip page and the text body taken from the preview.
#include <gtest/gtest.h>

#include "protocols/MailNames.h"
#include "protocols/MimeMessage.h"
#include "data/TableManagers.h"
#include "procedures/mail/MailPane.h"
#include "procedures/organiser/window/KorbelsteenStart.h"
#include "runtime/DateTime.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/support/ShippedTranslations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QImage>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <QUrl>

#include <atomic>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace organiser;

namespace {

// Gives a translator over the shipped English table. Each text is looked up in upper case and
// comes back unchanged when the table has no entry for it.
Translate english()
{
    // The table is static, so it is loaded once for every english() call. Because it is static,
    // the returned lambda can reach it without capturing anything.
    static const std::map<QString, QString> table = testsupport::shippedEnglish();
    return [](const QString& text) {
        // Keys are compared in upper case: "Poslano" is looked up as "POSLANO", so the case in the
        // stored text does not matter.
        const auto it = table.find(text.toUpper());
        return it == table.end() ? text : it->second;
    };
}
// The Croatian run translates nothing. Each text comes back exactly as passed.
const Translate croatian = [](const QString& text) { return text; };

// Every link of a strip page: its shown name and the file its address names.
std::vector<std::pair<QString, QString>> links(const QString& page)
{
    std::vector<std::pair<QString, QString>> out;
    // This matches exactly the anchor form the strip page writes. Group 1 is the href and group 2
    // the shown text. A name holding '<' still matches because the page escapes it to an entity.
    // Static, so the pattern is compiled once.
    static const QRegularExpression anchor(QStringLiteral("<a href=\"([^\"]*)\" target=\"_blank\">([^<]*)</a>"));
    for (auto it = anchor.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Running the shown text through a document and reading it back as plain text undoes its
        // HTML entities, such as &amp; and &lt;.
        QTextDocument unescape;
        unescape.setHtml(m.captured(2));
        QString href = m.captured(1);
        // Undoes the attribute escaping of quotes and ampersands before the address is parsed as a
        // URL.
        href.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        // StrictMode keeps a malformed address from being silently repaired. toLocalFile gives the
        // path only for a file URL and is empty otherwise.
        out.emplace_back(unescape.toPlainText(), QUrl(href, QUrl::StrictMode).toLocalFile());
    }
    return out;
}

// Whether anything opened the FIFO `fifo` for reading while `work` ran. A writer keeps trying
// to open it without waiting, which succeeds only while a reader has it open; once in, it
// closes again, so a reader that waited in open() sees the end and `work` returns.
bool fifoWasOpened(const QString& fifo, const std::function<void()>& work)
{
    // Atomics because both flags are shared with the writer thread. done stops the loop, and
    // opened records any successful open.
    std::atomic<bool> done{false}, opened{false};
    std::thread writer([&] {
        const QByteArray name = QFile::encodeName(fifo);
        while (!done) {
            // Under POSIX, a non-blocking write-only open of a FIFO fails while no reader has it
            // open. A valid descriptor therefore proves that a reader was there.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // The descriptor is closed right after it is counted. Closing the write end lets a
                // reader blocked on the pipe see end of file, so work can finish instead of
                // hanging.
                opened = true;
                ::close(fd);
            }
            // Yields between attempts so the polling loop does not starve the thread running work.
            std::this_thread::yield();
        }
    });
    // work runs on the calling thread. done is set only afterwards, and the join ensures opened is
    // read after the writer's last attempt.
    work();
    done = true;
    writer.join();
    return opened;
}

} // namespace

// The translator decides only the language of standard folders. An account root or a user folder
// keeps its stored name whatever the language.
TEST(MailPaneFolders, LabelsTranslateOnlyTheStandardFoldersAndCountUnreadMail)
{
    struct Case {
        const char* system;
        const char* stored;
        std::optional<long long> unread;
        bool inEnglish;
        const char* label;
    };
    // system is the folder's system tag: a suffixed tag such as xInbox_1 marks a standard folder,
    // bare xInbox an account root, and empty a folder the user made. The count is appended only
    // when it is known and above zero: 3 gives "(3)", while 0 and nullopt give nothing.
    const Case cases[] = {
        {"xInbox_1", "Ulazna pošta", 3, false, "Ulazna pošta (3)"},
        {"xInbox_1", "Ulazna pošta", 0, false, "Ulazna pošta"},
        {"xInbox_1", "Ulazna pošta", std::nullopt, false, "Ulazna pošta"}, // the count could not be read
        {"xInbox_1", "Ulazna pošta", 3, true, "Inbox (3)"},
        {"xSent_1", "Poslano", 0, true, "Sent"},
        {"xDraft_1", "Spremljeno", 12, true, "Drafts (12)"},
        {"xDeleted_1", "Obrisano", 1, true, "Deleted (1)"},
        {"xJunk_1", "Smeće", 0, true, "Junk"},
        // Folders made while English was in use read Croatian in a Croatian run.
        {"xInbox_1", "Inbox", 4, false, "Ulazna pošta (4)"},
        {"xSent_1", "Sent", 0, false, "Poslano"},
        {"xDraft_1", "Drafts", 0, true, "Drafts"},
        // An account's root keeps its stored name, even one that reads like a standard folder.
        {"xInbox", "korisnik1@primjer.hr", 2, true, "korisnik1@primjer.hr (2)"},
        {"xInbox", "Poslano", 0, true, "Poslano"},
        // A folder the user made is never translated.
        {"", "Smeće", 2, true, "Smeće (2)"},
        {"", "Ulazna pošta", 0, true, "Ulazna pošta"},
    };
    // The system tag and stored name go into each failure message, so a failing row can be
    // identified.
    for (const Case& c : cases)
        EXPECT_EQ(mailFolderLabel(QString::fromUtf8(c.system), QString::fromUtf8(c.stored), c.unread,
                                  c.inEnglish ? english() : croatian),
                  QString::fromUtf8(c.label))
            << c.system << " " << c.stored;

    // The last pair shows the tag is matched case-sensitively: "xinbox_1" is not read as the inbox
    // and gets the user folder's icon.
    const std::pair<const char*, const char*> icons[] = {
        {"xInbox", "Folder.ico"},      {"xInbox_1", "Inbox.ico"}, {"xSent_1", "SentItems.ico"},  {"xDraft_1", "Draft.ico"},
        {"xDeleted_1", "Deleted1.ico"}, {"xJunk_1", "Junk.ico"},   {"", "SentItems1.ico"},         {"xinbox_1", "SentItems1.ico"}};
    for (const auto& [system, file] : icons)
        EXPECT_EQ(mailFolderIconFile(QString::fromLatin1(system)), QString::fromLatin1(file)) << system;
}

TEST(MailPaneHeader, EveryLineOfTheHeaderAndOnlyTheLinesThatSaySomething)
{
    // A fixed US locale makes the date come out as M/d/yy whatever locale the machine uses.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* what;
        const char* sender;
        const char* fromAddress; // as the body file keeps it
        const char* replyTo;
        const char* cc;
        bool sentFolder;
        const char* from;
        const char* replyLine;
        const char* ccLine;
        const char* bccLine;
    };
    // The second case shows that a reply-to differing from the sender only in letter case gives no
    // Reply-To line. The fourth shows that a missing sender address is taken from the reply-to.
    // The last shows that a sent copy's sender, already "name <address>", is shown as stored.
    const Case cases[] = {
        {"a reply-to address beside the sender's own", "Ana Anić", "ana@primjer.hr", "prodaja@primjer.hr", "marko@primjer.hr", false,
         "From :Ana Anić <ana@primjer.hr>", "Reply-To :prodaja@primjer.hr", "Cc :marko@primjer.hr", ""},
        {"replies to the sender: no second line", "Ana Anić", "ana@primjer.hr", "ANA@primjer.hr", "", false,
         "From :Ana Anić <ana@primjer.hr>", "", "", ""},
        {"a sender without a name", "ana@primjer.hr", "ana@primjer.hr", "ana@primjer.hr", "", false, "From :ana@primjer.hr", "", "", ""},
        {"mail stored without the sender's address", "Ana Anić", "", "ana@primjer.hr", "", false,
         "From :Ana Anić <ana@primjer.hr>", "", "", ""},
        {"the user's own sent copy", "Ivo Ivić <ivo@primjer.hr>", "", "ivo@primjer.hr", "marko@primjer.hr", true,
         "From :Ivo Ivić <ivo@primjer.hr>", "", "Cc :marko@primjer.hr", "Bcc :petra@primjer.hr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MailHeaderFields m;
        m.subject = QStringLiteral("Ponuda za suradnju");
        m.sender = QString::fromUtf8(c.sender);
        m.fromAddress = QString::fromUtf8(c.fromAddress);
        m.replyTo = QString::fromUtf8(c.replyTo);
        m.too = QStringLiteral("ivan@primjer.hr");
        m.cc = QString::fromUtf8(c.cc);
        m.bcc = QStringLiteral("petra@primjer.hr");
        // 10 December 2026 at 08:05:09 becomes "12/10/26  08:05:09", with two blanks between date
        // and time.
        m.datum = vrt::dayFromDate(QDate(2026, 12, 10));
        m.vrijeme = vrt::timeFromQTime(QTime(8, 5, 9));
        const MailHeaderCaptions h = mailHeaderCaptions(m, c.sentFolder, us);
        EXPECT_EQ(h.subject, m.subject);
        EXPECT_EQ(h.sender, QString::fromUtf8(c.from));
        EXPECT_EQ(h.replyTo, QString::fromUtf8(c.replyLine));
        EXPECT_EQ(h.recipients, QStringLiteral("To :ivan@primjer.hr"));
        EXPECT_EQ(h.cc, QString::fromUtf8(c.ccLine));
        EXPECT_EQ(h.bcc, QString::fromUtf8(c.bccLine)) << "blind copies are known of sent mail only";
        // The Sent caption is the one line shown for every case, and it is checked identically
        // each time.
        EXPECT_EQ(h.sent, QStringLiteral("Sent :12/10/26  08:05:09"));
    }
    // With no date and time, the caption keeps its two blanks after "Sent :".
    EXPECT_EQ(mailHeaderCaptions(MailHeaderFields{}, false, us).sent, QStringLiteral("Sent :  ")) << "no date and time";
    // An empty header, even in the sent folder, gives empty strings for every line with nothing to
    // show, not bare captions like "To :".
    const MailHeaderCaptions none = mailHeaderCaptions(MailHeaderFields{}, true, us);
    for (const QString& line : {none.sender, none.replyTo, none.recipients, none.cc, none.bcc})
        EXPECT_TRUE(line.isEmpty()) << line.toStdString();
}

TEST(MailPaneAttachments, StripPageIconsLinksAndHostileNames)
{
    const QString files = QStringLiteral("/data/Email/Files/");
    // Prefixing "icon:" lets the page text show which icon file was chosen for each kind.
    const auto icon = [](AttachmentKind k) { return QStringLiteral("icon:") + attachmentIconFile(k); };
    struct Case {
        const char* name;
        const char* icon;
    };
    // These cases show how the icon is chosen. Extensions are matched regardless of case, and only
    // the last extension counts ("archive.tar.gz" and "ugovor.pdf.exe" get the other icon). A name
    // that merely is or ends in "pdf", with no dot, gets the other icon too.
    const Case cases[] = {
        {"Report (1).pdf", "f_pdf.gif"},   {"photo.JPG", "f_slika.gif"},   {"photo.jpg", "f_slika.gif"},
        {"archive.tar.gz", "f_other.gif"}, {"x.docx", "f_word.gif"},       {"stari.DOC", "f_word.gif"},
        {"tablica.xlsx", "f_excel.gif"},   {"t.xls", "f_excel.gif"},       {"a.rar", "f_zip.gif"},
        {"b.zip", "f_zip.gif"},            {"c.png", "f_slika.gif"},       {"d.bmp", "f_slika.gif"},
        {"e.wmf", "f_slika.gif"},          {"f.gif", "f_slika.gif"},       {"bezekstenzije", "f_other.gif"},
        {"pdf", "f_other.gif"},            {"kopdf", "f_other.gif"},       {"ugovor.pdf.exe", "f_other.gif"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // Each case builds a page with one attachment whose stored file carries the "7_" prefix.
        const QString page = attachmentStripPage({{name, files + "7_" + name}}, icon);
        // The icon's img tag must come immediately before the anchor, so icon and link stay on one
        // line.
        EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"icon:") + QLatin1String(c.icon)
                                  + QStringLiteral("\" align=\"absmiddle\" border=\"0\" style=\"vertical-align:middle\"><a href=")))
            << c.name;
        const auto found = links(page);
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].first, name) << "the name is shown as the mail gave it";
        EXPECT_EQ(found[0].second, files + "7_" + name) << "the address names the file itself";
    }

    // Three attachments: the count, one blank between links, the page's frame.
    const std::vector<AttachmentEntry> three = {
        {"a.pdf", files + "1_a.pdf"}, {"b & c.doc", files + "1_b & c.doc"}, {"#1 100%.zip", files + "1_#1 100%.zip"}};
    // The names hold '&', '#', '%' and blanks, so both the shown text and the file address must
    // survive escaping.
    const QString page = attachmentStripPage(three, icon);
    const QString start = QStringLiteral("<body topmargin=0 leftmargin=0 bottommargin=0 rightmargin=0 bgColor=#ffffff>"
                                         "<p><font face=\"Tahoma\"><span style=\"font-size:8pt;\">");
    // Eight non-breaking blanks open the strip, followed by the caption with the count.
    EXPECT_TRUE(page.startsWith(start + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Attach (3) :<img ")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</a></body>")));
    // A single blank separates each link from the next icon, so three links give two separators.
    EXPECT_EQ(page.count(QStringLiteral("</a> <img")), 2);
    const auto found = links(page);
    ASSERT_EQ(found.size(), 3u);
    // The links come back in input order, each with its own name and path.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(found[i], std::make_pair(three[i].name, three[i].path));
    // The empty strip is only the opening markup, closed by span and font, with no body end.
    EXPECT_EQ(emptyAttachmentStrip(), start + QStringLiteral("</span></font>"));

    // Names from the sender are text, never markup: the page shows them as they are.
    const std::vector<AttachmentEntry> hostile = {
        {"<script>alert(1)</script>.pdf", files + "2_a.pdf"},
        {"\"><img src=http://x/y onerror=z>.jpg", files + "2_b.jpg"},
        {"../../etc/passwd", QString()}, // names no file of ours: shown, not linked
    };
    const QString evil = attachmentStripPage(hostile, icon);
    // The raw markup must not reach the page. The second name's unquoted src attribute must not
    // appear either.
    EXPECT_FALSE(evil.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(evil.contains(QStringLiteral("<img src=http")));
    // After parsing, each hostile name is readable as plain text in the page.
    QTextDocument shown;
    shown.setHtml(evil);
    for (const AttachmentEntry& a : hostile)
        EXPECT_TRUE(shown.toPlainText().contains(a.name)) << a.name.toStdString();
    // The entry with an empty path is shown without an anchor, so two of the three names are
    // links.
    EXPECT_EQ(links(evil).size(), 2u);
    EXPECT_EQ(links(evil)[1].second, hostile[1].path);

    // Nothing is cut, however many there are.
    std::vector<AttachmentEntry> many;
    // 300 long names check that the page neither drops nor shortens entries as it grows.
    for (int i = 0; i < 300; ++i) {
        const QString n = QStringLiteral("Prilog broj %1 s dugim imenom datoteke.pdf").arg(i);
        many.push_back({n, files + "9_" + n});
    }
    const QString all = attachmentStripPage(many, icon);
    EXPECT_TRUE(all.contains(QStringLiteral("Attach (300) :")));
    // Every one of the 300 entries keeps its link, and the last one still closes the page.
    EXPECT_EQ(links(all).size(), 300u);
    EXPECT_TRUE(all.endsWith(QStringLiteral("Prilog broj 299 s dugim imenom datoteke.pdf</a></body>")));

    // The page path is the data folder, then "Email/Files/Image_", the mail id (42 here) and
    // ".html".
    EXPECT_EQ(attachmentPagePath(QStringLiteral("/data"), 42), QStringLiteral("/data/Email/Files/Image_42.html"));
}

// Adds to the organiser list fixture one account with a root, an inbox and a sent folder. It also
// gives helpers to insert mail and read back a stored body.
class MailPaneData : public OrganiserListsTest {
protected:
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        // Returns early when the base fixture skipped or failed, so no folder is added to a store
        // that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(addMailFolders(1, {"xInbox", "xInbox_1", "xSent_1"}));
        // IDs are read in ascending order, which follows the insertion order of root, inbox and
        // sent.
        const auto ids = query("SELECT ID FROM Inbox ORDER BY ID");
        ASSERT_EQ(ids.size(), 3u);
        root = std::stol(ids[0]);
        inbox = std::stol(ids[1]);
        sent = std::stol(ids[2]);
        // The inbox is given the Croatian stored name that the label tests expect.
        query("UPDATE Inbox SET NAZIV = 'Ulazna pošta' WHERE ID = " + ids[1]);
    }
    // Inserts one mail in folder, with the given read flag and body, and returns the new row's ID.
    long addMail(long folder, int read, const std::string& body = {})
    {
        // Clearing the buffer first keeps fields from a previous insert out of the new row.
        Access(Tbl::EMAIL).clearBuffer();
        EM().INBOXID = int32_t(folder);
        EM().READ = uint8_t(read);
        EM().BODY = body;
        EM().SUBJECT = "s";
        // TryInsert reports 0 on success. The buffer then holds the new row, so its ID can be read
        // back.
        EXPECT_EQ(Access(Tbl::EMAIL).TryInsert(), 0);
        return EM().ID;
    }
    // Reads the body stored in the table, not the one in the buffer, so tests see what was
    // actually written.
    std::string body(long id) { return query("SELECT BODY FROM EMAIL WHERE ID = " + std::to_string(id))[0]; }
    long root = 0, inbox = 0, sent = 0;
};

// Checks the strip's height against the laid-out document, with real 40-pixel icons.
TEST(MailPaneAttachments, TheStripShowsUpToThreeWholeLinesAsTallAsTheirIcons)
{
    // Icons three times the font's height: a line is as tall as its icon.
    constexpr int icon = 40;
    // A solid image is registered under "icon:big", so every icon the page names lays out at full
    // height.
    QImage image(icon, icon, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    struct Case {
        int attachments, width;
        bool scrolls;
    };
    // One attachment in a wide strip fits without scrolling. Forty attachments at 300 pixels wrap
    // to many lines and must scroll.
    for (const Case& c : {Case{1, 1000, false}, Case{40, 300, true}}) {
        QTextBrowser strip;
        strip.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("icon:big")), image);
        std::vector<AttachmentEntry> files;
        for (int i = 0; i < c.attachments; ++i)
            files.push_back({QStringLiteral("file%1.pdf").arg(i), QStringLiteral("/tmp/%1.pdf").arg(i)});
        strip.setHtml(attachmentStripPage(files, [](AttachmentKind) { return QStringLiteral("icon:big"); }));
        // The frame is removed from both edges, so the height compares directly with the
        // document's content.
        const int height = attachmentStripHeight(strip, c.width) - 2 * strip.frameWidth();
        // The document height is rounded up, so a fractional last pixel counts as shown.
        const int whole = int(std::ceil(strip.document()->size().height()));
        if (!c.scrolls) {
            EXPECT_EQ(height, whole) << c.attachments;
            continue;
        }
        // The strip must be at least three icon heights, so three whole lines show.
        EXPECT_GE(height, 3 * icon) << "three lines, the third not cut";
        EXPECT_LT(height, whole);
        // Nothing of the fourth line shows under the third.
        int line = 0;
        // Walks the blocks and their laid-out lines to find the top of the fourth visual line. The
        // walk stops once four lines are counted.
        qreal fourthTop = 0;
        for (QTextBlock block = strip.document()->begin(); block.isValid() && line < 4; block = block.next())
            for (int i = 0; i < block.layout()->lineCount() && line < 4; ++i, ++line)
                fourthTop = block.layout()->position().y() + block.layout()->lineAt(i).rect().top();
        // Without a fourth line, the bound below would check nothing.
        ASSERT_EQ(line, 4);
        // The height reaching no further than the fourth line's top means no part of it shows.
        EXPECT_LE(height, int(std::ceil(fourthTop)));
    }
}

TEST_F(MailPaneData, UnreadCountsAndStoredLabels)
{
    // Read flags 0, 0, 1, 0 leave three unread mails in the inbox.
    for (int read : {0, 0, 1, 0})
        addMail(inbox, read);
    addMail(sent, 1);
    // Only mail whose read flag is 0 counts. The sent folder's read mail and the empty root both
    // count zero.
    EXPECT_EQ(unreadMailCount(inbox), 3);
    EXPECT_EQ(unreadMailCount(sent), 0);
    EXPECT_EQ(unreadMailCount(root), 0);
    // The stored name "Ulazna pošta" reads "Inbox" in English, followed by the unread count of 3.
    EXPECT_EQ(readMailFolderLabel(inbox, LabelStep::InboxSelected, english()), QStringLiteral("Inbox (3)"));
    // A standard folder is shown by its base name in the language in use.
    EXPECT_EQ(readMailFolderLabel(sent, LabelStep::ReadEmailsSQL, croatian), QStringLiteral("Poslano"));
    // A folder deleted meanwhile has no label and stops nothing.
    EXPECT_EQ(readMailFolderLabel(99999, LabelStep::ReadEmailsSQL, croatian), std::nullopt);
    // None of the calls above, including the one for a missing folder, made the presenter show
    // anything.
    EXPECT_TRUE(testsupport::presenter().calls().empty());
}

TEST_F(MailPaneData, AttachmentRowsGiveTheirStoredFilesAndThePageIsWrittenWhole)
{
    const long mail = addMail(inbox, 0);
    // The middle name climbs out of the folder, so it must come back with no file.
    for (const char* name : {"Report (1).pdf", "../izlaz.txt", "slika.JPG"}) {
        Access(Tbl::EMAILATTACH).clearBuffer();
        ATT().IDEMAIL = int32_t(mail);
        ATT().NAZIV = name;
        ASSERT_EQ(Access(Tbl::EMAILATTACH).TryInsert(), 0);
    }
    // The fixture's data folder. Attachments live under its Email/Files.
    const QString data = m_folder->path();
    const QString files = data + QStringLiteral("/Email/Files");
    const std::vector<AttachmentEntry> found = mailAttachments(data, mail);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, QStringLiteral("Report (1).pdf"));
    // The path is the one controls::attachmentFile gives for this mail and name.
    EXPECT_EQ(found[0].path, controls::attachmentFile(files, mail, QStringLiteral("Report (1).pdf")));
    EXPECT_TRUE(found[1].path.isEmpty()) << "a name that leaves the folder names no file";
    EXPECT_EQ(found[2].name, QStringLiteral("slika.JPG"));
    // Mail id 0 has no attachment rows, so the list is empty.
    EXPECT_TRUE(mailAttachments(data, 0).empty());

    const QString page = attachmentPagePath(data, mail);
    // The page is built with an empty icon source and written to disk. The file must then hold the
    // whole page, count included.
    ASSERT_TRUE(writeAttachmentPage(page, attachmentStripPage(found, {})));
    QFile written(page);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(written.readAll()).contains(QStringLiteral("Attach (3) :")));

    // Only files inside Email/Files open from the strip.
    QFile attachment(found[0].path);
    // Creates the first attachment's file, so its link names an existing file.
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    attachment.close();
    // Creates a file outside Email/Files, so the refusal of the "../" link is not just because its
    // file is missing.
    QFile outside(data + QStringLiteral("/Standard.ini"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly | QIODevice::Append));
    // Only an existing local file inside Email/Files is accepted. A path climbing out, a missing
    // file and a web address are each refused.
    EXPECT_TRUE(isAttachmentLink(data, QUrl::fromLocalFile(found[0].path)));
    EXPECT_FALSE(isAttachmentLink(data, QUrl::fromLocalFile(files + QStringLiteral("/../../Standard.ini"))));
    EXPECT_FALSE(isAttachmentLink(data, QUrl::fromLocalFile(files + QStringLiteral("/missing.pdf"))));
    EXPECT_FALSE(isAttachmentLink(data, QUrl(QStringLiteral("http://primjer.hr/a.pdf"))));
}

TEST_F(MailPaneData, TheHeaderTakesTheSendersAddressFromTheMailsBodyFile)
{
    const long mail = addMail(inbox, 0);
    // MESSAGEID '77_x' names the body file the header reads. SENDER, REPLYTO and CC are the stored
    // fields it combines with that file.
    query("UPDATE EMAIL SET SENDER = 'Ana Anić', REPLYTO = 'prodaja@primjer.hr', MESSAGEID = '77_x', CC = 'marko@primjer.hr' "
          "WHERE ID = " + std::to_string(mail));
    // Gives the body file's path for message id 77_x inside the data folder.
    const QString file = controls::bodyFilePath(m_folder->path(), QStringLiteral("77_x"));
    // Writes the body file, fetches the mail row into the buffer again, and reads the header from
    // that buffer and the file.
    const auto load = [&](const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        Access(Tbl::EMAIL).clearBuffer();
        EM().ID = int32_t(mail);
        // The header reads the buffer, so the row must be fetched by its ID before every read.
        EXPECT_EQ(Access(Tbl::EMAIL).TryFetch(EM.IDKey), 0);
        return mailHeaderOfBuffer(m_folder->path());
    };
    // The program's own notes open the file: the meta line, the message id and a From address
    // holding a quote and angle brackets. A CRLF ends them.
    const QByteArray head = (controls::htmlMetaLine(QString()) + controls::htmlMessageIdMeta(QStringLiteral("id@primjer.hr"))
                             + controls::htmlFromMeta(QStringLiteral("ana\"<x>@primjer.hr")) + QStringLiteral("\r\n")).toUtf8();
    MailHeaderFields m = load(head + "<p>Tekst</p>");
    // The address comes back exactly, with its quote and brackets unescaped.
    EXPECT_EQ(m.fromAddress, QStringLiteral("ana\"<x>@primjer.hr"));
    EXPECT_EQ(m.sender, QStringLiteral("Ana Anić"));
    EXPECT_EQ(m.cc, QStringLiteral("marko@primjer.hr"));
    // What the mail itself says further down is the mail's, not the program's note.
    m = load((controls::htmlMetaLine(QString()) + QStringLiteral("\r\n<META name=From content=\"lazni@primjer.hr\">")).toUtf8());
    // With no usable From note, the address is empty, and the caption takes the reply-to address
    // instead.
    EXPECT_TRUE(m.fromAddress.isEmpty());
    EXPECT_EQ(mailHeaderCaptions(m, false).sender, QStringLiteral("From :Ana Anić <prodaja@primjer.hr>"));
    QFile::remove(file);
    // With the body file removed, the address is empty, and reading the header still returns
    // normally.
    EXPECT_TRUE(mailHeaderOfBuffer(m_folder->path()).fromAddress.isEmpty());
}

TEST_F(MailPaneData, ABodyFileThatIsAFifoIsNeverOpened)
{
    const long mail = addMail(inbox, 0);
    query("UPDATE EMAIL SET SENDER = 'Ana Anić', REPLYTO = 'ana@primjer.hr', MESSAGEID = '78_x' WHERE ID = " + std::to_string(mail));
    const QString file = controls::bodyFilePath(m_folder->path(), QStringLiteral("78_x"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    // A FIFO with owner-only access takes the body file's place.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    // The buffer must hold the mail row, because both reads below find the body file through it.
    Access(Tbl::EMAIL).clearBuffer();
    EM().ID = int32_t(mail);
    ASSERT_EQ(Access(Tbl::EMAIL).TryFetch(EM.IDKey), 0);

    MailHeaderFields header;
    // If the header read opened the pipe, it would block until the helper's writer opened and
    // closed it. The helper records that open.
    EXPECT_FALSE(fifoWasOpened(file, [&] { header = mailHeaderOfBuffer(m_folder->path()); })) << "the header read the pipe";
    // Without the file's From note, the sender's address comes from the reply-to.
    EXPECT_EQ(mailHeaderCaptions(header, false).sender, QStringLiteral("From :Ana Anić <ana@primjer.hr>"));
    // Nor does a reply copy the pipe.
    EXPECT_FALSE(fifoWasOpened(file, [&] { organiser::korbelsteen::copyBody(m_folder->path(), QStringLiteral("78_x")); }))
        << "the reply's copy read the pipe";
    // Besides not being opened, the pipe produced no copy of the body.
    EXPECT_FALSE(QFileInfo::exists(organiser::korbelsteen::bodyCopy(m_folder->path(), QStringLiteral("78_x"))));
}

TEST_F(MailPaneData, ThePreviewFillsAnEmptyTextBodyOnly)
{
    // 9000 characters is more than the 7,999 the body keeps.
    const QString longText = QString(9000, QLatin1Char('a'));
    struct Case {
        const char* what;
        std::string stored;
        const char* event;
        QString text;
        bool noMail; // EM:ID 0 in the buffer
        std::string expected;
    };
    // Only the NavigateComplete2 event, with non-empty text and a mail in the buffer whose body is
    // empty, writes the body. Every other row leaves the stored body as it was.
    const Case cases[] = {
        {"an empty body takes the text", "", "NavigateComplete2", QStringLiteral("Pozdrav\nsvima"), false, "Pozdrav\nsvima"},
        {"cut to 7,999 characters", "", "NavigateComplete2", longText, false, std::string(7999, 'a')},
        {"a filled body stays", "Tekst", "NavigateComplete2", QStringLiteral("Drugo"), false, "Tekst"},
        {"another event does nothing", "", "BeforeNavigate2", QStringLiteral("Drugo"), false, ""},
        {"an empty page does nothing", "", "NavigateComplete2", QString(), false, ""},
        {"no mail does nothing", "", "NavigateComplete2", QStringLiteral("Drugo"), true, ""},
    };
    for (const Case& c : cases) {
        // Each case gets a new mail with its own stored body, so cases do not affect each other.
        const long mail = addMail(inbox, 0, c.stored);
        Access(Tbl::EMAIL).clearBuffer();
        EM().ID = int32_t(mail);
        ASSERT_EQ(Access(Tbl::EMAIL).TryFetch(EM.IDKey), 0);
        // Clearing the fetched row leaves EM:ID 0 in the buffer, so no mail is targeted.
        if (c.noMail)
            Access(Tbl::EMAIL).clearBuffer();
        // The handler returns 1 for every case, whether or not it wrote anything. The text comes
        // from the lambda.
        EXPECT_EQ(S_EmailPreviewEvents(QString::fromLatin1(c.event), [&] { return c.text; }), 1) << c.what;
        // The body is read from the table, so a write kept only in the buffer would not count.
        EXPECT_EQ(body(mail), c.expected) << c.what;
    }
    // A character beyond the basic plane is never cut in half.
    const long mail = addMail(inbox, 0);
    Access(Tbl::EMAIL).clearBuffer();
    EM().ID = int32_t(mail);
    ASSERT_EQ(Access(Tbl::EMAIL).TryFetch(EM.IDKey), 0);
    // 7998 'b's plus one emoji (two UTF-16 units) make 8000 units. Cutting at 7999 would split the
    // pair, so the whole emoji is dropped and 7998 'b's remain.
    S_EmailPreviewEvents(QStringLiteral("NavigateComplete2"), [] { return QString(7998, QLatin1Char('b')) + QString::fromUtf8("😀"); });
    EXPECT_EQ(body(mail), std::string(7998, 'b'));
}
