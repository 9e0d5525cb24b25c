/*
 * Builds what the mail page shows. The folder tree gets labels with unread counts and icons, the
 * header gets its caption lines, the attachment strip gets its HTML, file paths and fitted height,
 * and a body left empty is filled from the preview's text. The folder and mail functions read and
 * write the shared table buffers (INBA(), EM(), SQL()), so a caller must have the right row in the
 * EMAIL buffer before asking for its header or saving its preview. mailAttachments gives the
 * entries that attachmentStripPage turns into links, and isAttachmentLink later checks a clicked
 * link against the same files folder.
 */
#include "procedures/mail/MailPane.h"
#include "runtime/FileReplace.h"
#include "runtime/StepFault.h"

#include <QDir>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "procedures/common/MailSettings.h"
#include "protocols/MailNames.h"
#include "protocols/MimeMessage.h"
#include "protocols/OutgoingMessage.h"
#include "data/TableManagers.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/Odbc.h"
#include "runtime/Paths.h"
#include "runtime/SqlFilter.h"
#include "runtime/PrivateFiles.h"

namespace organiser {

// ---- folder tree ----

bool isStandardMailFolder(const QString& systemName) { return !mailpeople::standardFolderName(systemName).isEmpty(); }

QString mailFolderLabel(const QString& systemName, const QString& storedName, std::optional<long long> unread,
                        const Translate& translate)
{
    // A standard folder is shown by its base name in the language in use, whatever language
    // it was stored in when it was made (standard folders cannot be renamed).
    const QString base = mailpeople::standardFolderName(systemName);
    // Without a translator even a standard folder keeps its stored name.
    const QString name = !base.isEmpty() && translate ? translate(base) : storedName;
    // No count and a zero count both show the bare name: "Work" with 3 unread becomes "Work (3)",
    // and with 0 or an unknown count stays "Work".
    if (!unread || *unread == 0)
        return name;
    return name + QStringLiteral(" (") + QString::number(*unread) + QLatin1Char(')');
}

QString mailFolderIconFile(const QString& systemName)
{
    // Matched exactly and case-sensitively against the system name; any system name not listed
    // falls through to the last icon.
    static const std::pair<const char*, const char*> icons[] = {
        {"xInbox", "Folder.ico"},      {"xInbox_1", "Inbox.ico"},      {"xSent_1", "SentItems.ico"},
        {"xDraft_1", "Draft.ico"},     {"xDeleted_1", "Deleted1.ico"}, {"xJunk_1", "Junk.ico"}};
    for (const auto& [system, file] : icons)
        if (systemName == QLatin1String(system))
            return QLatin1String(file);
    return QStringLiteral("SentItems1.ico");
}

std::optional<long long> unreadMailCount(long folderId)
{
    // The count goes through the SQL_File buffer, so it leaves the AInbox and EMAIL buffers
    // untouched.
    vrt::FileManager& sql = Access(Tbl::SQL_File);
    // The folder id is a number, so only digits are joined into the statement.
    const std::string statement = "SELECT COUNT(*) FROM " + Access(Tbl::EMAIL).SqlName() + " Where InboxID = "
                                  + std::to_string(folderId) + " AND READ=0";
    std::optional<long long> count;
    // A failed query, a missing row or a text that is not a number leaves the count empty, so the
    // label shows no count rather than a wrong zero.
    if (sql.ExecSql(statement) == 0 && sql.Next() == 0) {
        bool ok = false;
        const long long n = QString::fromStdString(SQL().F1).toLongLong(&ok);
        if (ok)
            count = n;
    }
    // Ends the sequence on every path, including a failed query.
    sql.EndSequence();
    return count;
}

std::optional<QString> readMailFolderLabel(long folderId, LabelStep step, const Translate& translate)
{
    // Counted before the fetch, because the count reads through a different buffer and cannot
    // disturb the AInbox row read next.
    const std::optional<long long> unread = unreadMailCount(folderId);
    vrt::FileManager& f = Access(Tbl::AInbox);
    f.clearBuffer();
    INBA().ID = int32_t(folderId);
    if (const int rc = f.TryFetch(INBA.IDKey)) {
        // A folder deleted a moment ago still shows until its tree is read again.
        if (rc == vrt::RecordNotFound)
            return std::nullopt;
        // The reported text tells which step failed: ReadEmailsSQL has its own text, and otherwise
        // the text depends on whether the folder had unread mail.
        const QString text = step == LabelStep::ReadEmailsSQL ? QStringLiteral("W_First ReadEmailsSQL GET(AInbox :")
                             : unread && *unread != 0         ? QStringLiteral("W_First InboxSelected GET(AInbox-1 :")
                                                              : QStringLiteral("W_First InboxSelected GET(AInbox-2 :");
        vrt::stepFailed(text + QString::number(folderId), rc, f.ErrorText(), vrt::StepKind::Read);
        return std::nullopt;
    }
    return mailFolderLabel(QString::fromStdString(INBA().ENNAZIV), QString::fromStdString(INBA().NAZIV), unread, translate);
}

// ---- header ----

MailHeaderCaptions mailHeaderCaptions(const MailHeaderFields& m, bool sentFolder, const QLocale& locale)
{
    MailHeaderCaptions c;
    c.subject = m.subject;
    // The name as stored (a copy the program sent keeps "Name <address>"), the address as the
    // body file keeps it, else as the name holds it, else the one replies go to.
    const controls::MailAddress stored = controls::parseMailbox(m.sender.trimmed());
    // Example: sender "Ana <a@b>" with no address from the body gives address "a@b" and name
    // "Ana", so the caption reads "From :Ana <a@b>".
    QString address = m.fromAddress.trimmed();
    if (address.isEmpty())
        address = m.sender.contains(QLatin1Char('<')) ? stored.address.trimmed() : m.replyTo.trimmed();
    QString name = (m.sender.contains(QLatin1Char('<')) ? stored.name : m.sender).trimmed();
    // A plain sender "A@B" beside address "a@b" names no one new, so only the address is shown.
    if (name.compare(address, Qt::CaseInsensitive) == 0)
        name.clear();
    const QString from = name.isEmpty() ? address : address.isEmpty() ? name : name + QStringLiteral(" <") + address + u'>';
    if (!from.isEmpty())
        c.sender = QStringLiteral("From :") + from;
    // Reply-To is shown only when it differs from the address already shown, ignoring case.
    if (const QString replyTo = m.replyTo.trimmed(); !replyTo.isEmpty() && replyTo.compare(address, Qt::CaseInsensitive) != 0)
        c.replyTo = QStringLiteral("Reply-To :") + replyTo;
    const QDate day = vrt::dateFromDay(m.datum);
    const QTime time = vrt::qtimeFromTime(m.vrijeme);
    // The Sent line is always set; an invalid date or time leaves its part blank.
    c.sent = QStringLiteral("Sent :") + (day.isValid() ? locale.toString(day, QLocale::ShortFormat) : QString())
             + QStringLiteral("  ") + (time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString());
    const auto line = [](const char* label, const QString& list) {
        return list.trimmed().isEmpty() ? QString() : QLatin1String(label) + list.trimmed();
    };
    c.recipients = line("To :", m.too);
    c.cc = line("Cc :", m.cc);
    // Who else got a copy is known only of the mail the user sent.
    if (sentFolder)
        c.bcc = line("Bcc :", m.bcc);
    return c;
}

MailHeaderFields mailHeaderOfBuffer(const QString& dataFolder)
{
    // Reads the EMAIL buffer as it stands, so the mail must already be fetched into it.
    const EMAIL_Rec& r = EM();
    MailHeaderFields m;
    m.subject = QString::fromStdString(r.SUBJECT);
    m.sender = QString::fromStdString(r.SENDER);
    m.replyTo = QString::fromStdString(r.REPLYTO);
    m.too = QString::fromStdString(r.TOO);
    m.cc = QString::fromStdString(r.CC);
    m.bcc = QString::fromStdString(r.BCC);
    m.datum = r.DATUM;
    m.vrijeme = r.VRIJEME;
    const QString messageId = QString::fromStdString(r.MESSAGEID).trimmed();
    if (!dataFolder.isEmpty() && !messageId.isEmpty()) {
        // Only a regular file: a FIFO under the body's name would hold the window for good.
        QFile body(controls::bodyFilePath(dataFolder, messageId));
        // Only the first 4096 bytes are read, enough to find the From address; with no data
        // folder, no message id or no regular file the address stays empty and the caption falls
        // back on the sender or Reply-To.
        if (vrt::openRegularFile(body))
            m.fromAddress = controls::fromAddressOfBody(body.read(4096));
    }
    return m;
}

// ---- attachment strip ----

AttachmentKind attachmentKind(const QString& fileName)
{
    // The suffix is taken after the last dot and compared in upper case, so "report.Docx" is Word
    // and "a.tar.zip" is Zip.
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    const auto is = [&ext](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (ext == QLatin1String(n))
                return true;
        return false;
    };
    if (is({"DOC", "DOCX"}))
        return AttachmentKind::Word;
    if (is({"XLS", "XLSX"}))
        return AttachmentKind::Excel;
    if (is({"ZIP", "RAR"}))
        return AttachmentKind::Zip;
    if (is({"GIF", "JPG", "PNG", "BMP", "WMF"}))
        return AttachmentKind::Picture;
    if (is({"PDF"}))
        return AttachmentKind::Pdf;
    return AttachmentKind::Other;
}

QString attachmentIconFile(AttachmentKind kind)
{
    switch (kind) {
    case AttachmentKind::Word: return QStringLiteral("f_word.gif");
    case AttachmentKind::Excel: return QStringLiteral("f_excel.gif");
    case AttachmentKind::Zip: return QStringLiteral("f_zip.gif");
    case AttachmentKind::Picture: return QStringLiteral("f_slika.gif");
    case AttachmentKind::Pdf: return QStringLiteral("f_pdf.gif");
    case AttachmentKind::Other: break;
    }
    return QStringLiteral("f_other.gif");
}

namespace {

QString stripStart()
{
    return QStringLiteral("<body topmargin=0 leftmargin=0 bottommargin=0 rightmargin=0 bgColor=#ffffff>"
                          "<p><font face=\"Tahoma\"><span style=\"font-size:8pt;\">");
}

} // namespace

int attachmentStripHeight(QTextEdit& strip, int width)
{
    QTextDocument* page = strip.document();
    // The frame is counted on both sides, and it is added back onto whatever height is returned.
    const int frame = 2 * strip.frameWidth();
    // Measured as narrow as a scroll bar would leave it: at that height it needs none.
    page->setTextWidth(std::max(1, width - frame - strip.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &strip)));
    const int wanted = int(std::ceil(page->size().height()));
    // The third line's foot, whatever the line holds: an icon makes a line taller than the font.
    // Cut there, or where the fourth line starts when that is higher: neither the page's margin
    // nor the rounding may show the fourth line's top.
    int lines = 0;
    qreal third = 0, fourth = 0;
    // Counts layout lines across all blocks, and stops after the fourth.
    for (QTextBlock block = page->begin(); block.isValid() && lines < 4; block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount() && lines < 4; ++i, ++lines) {
            const QRectF line = layout->lineAt(i).rect().translated(layout->position());
            if (lines < 3)
                third = line.bottom();
            else
                fourth = line.top();
        }
    }
    // Two lines or fewer: the whole page fits, so its full height is used.
    if (lines < 3)
        return wanted + frame;
    // With exactly three lines the cut rounds up to show all of the third; with a fourth it rounds
    // down so no pixel of the fourth shows. Example: third foot 45.6 and fourth top 45.2 give 45.
    const int cut = lines > 3 ? int(std::floor(std::min(third, fourth))) : int(std::ceil(third));
    // Never taller than the page itself needs.
    return std::min(wanted, cut) + frame;
}

QString emptyAttachmentStrip() { return stripStart() + QStringLiteral("</span></font>"); }

QString attachmentStripPage(const std::vector<AttachmentEntry>& attachments,
                            const std::function<QString(AttachmentKind)>& iconSource)
{
    QString links;
    for (const AttachmentEntry& a : attachments) {
        if (!links.isEmpty())
            links += u' ';
        const QString icon = iconSource ? iconSource(attachmentKind(a.name)) : QString();
        links += QStringLiteral("<img src=\"") + icon.toHtmlEscaped() + QStringLiteral("\" align=\"absmiddle\" border=\"0\" style=\"vertical-align:middle\">");
        const QString name = a.name.toHtmlEscaped();
        if (a.path.isEmpty()) {
            links += name; // a name that would leave the folder names no file: shown, not linked
            continue;
        }
        // The file URL is percent-encoded and then HTML-escaped, so no name or path character can
        // break the attribute.
        const QString href = QString::fromLatin1(QUrl::fromLocalFile(a.path).toEncoded());
        links += QStringLiteral("<a href=\"") + href.toHtmlEscaped() + QStringLiteral("\" target=\"_blank\">") + name
                 + QStringLiteral("</a>");
    }
    QString page = stripStart();
    // The eight non-breaking spaces indent the count; an empty list still shows "Attach (0) :".
    for (int i = 0; i < 8; ++i)
        page += QStringLiteral("&nbsp;");
    page += QStringLiteral("Attach (") + QString::number(attachments.size()) + QStringLiteral(") :");
    return page + links + QStringLiteral("</body>");
}

QString attachmentPagePath(const QString& dataFolder, long emailId)
{
    // Each mail has its own page: mail 42 gets Email/Files/Image_42.html under the data folder.
    return vrt::joinPath(vrt::joinPath(dataFolder, QStringLiteral("Email/Files")),
                         QStringLiteral("Image_") + QString::number(emailId) + QStringLiteral(".html"));
}

std::vector<AttachmentEntry> mailAttachments(const QString& dataFolder, long emailId)
{
    std::vector<AttachmentEntry> out;
    // Id 0, no connection on this thread, or a failed prepare or execute all give an empty list.
    if (emailId == 0)
        return out;
    vrt::odbc::Connection* c = corvalde::ThreadSession().connection();
    if (!c)
        return out;
    vrt::odbc::Statement s(*c);
    if (!s.prepare("SELECT \"NAZIV\" FROM " + vrt::quoteName(Access(Tbl::AEMAILATTACH).SqlName())
                   + " WHERE \"IDEMAIL\" = ? ORDER BY \"ID\""))
        return out;
    s.bindInt(1, emailId);
    if (!s.execute())
        return out;
    const QString files = vrt::joinPath(dataFolder, QStringLiteral("Email/Files"));
    while (s.fetch()) {
        // A NULL name becomes an empty name; the path comes from the files folder, the mail id and
        // the name, and an empty path is shown without a link.
        const QString name = QString::fromStdString(s.text(1).value_or(std::string()));
        out.push_back({name, controls::attachmentFile(files, emailId, name)});
    }
    return out;
}

bool writeAttachmentPage(const QString& path, const QString& html)
{
    // Fails without writing when the folder cannot be made private.
    if (!vrt::makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    // The file is replaced with mode 0600 and then made private again; false if either step fails.
    return vrt::replaceFile(path, html.toUtf8(), nullptr, 0600) && vrt::makePrivate(path);
}

bool isAttachmentLink(const QString& dataFolder, const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    // canonicalFilePath resolves links and is empty when the folder does not exist, which the
    // check below turns into a refusal.
    const QString files = QFileInfo(vrt::joinPath(dataFolder, QStringLiteral("Email/Files"))).canonicalFilePath();
    const QFileInfo file(url.toLocalFile());
    const QString canonical = file.canonicalFilePath();
    // The trailing '/' keeps the folder itself and a sibling such as "Files2" from passing as
    // inside it.
    return !files.isEmpty() && file.isFile() && canonical.startsWith(files + QLatin1Char('/'));
}


// ---- preview events ----

int S_EmailPreviewEvents(const QString& event, const std::function<QString()>& previewText)
{
    // Acts only when the navigation finished and the buffered mail has no body; every path answers
    // 1.
    if (event != QLatin1String("NavigateComplete2") || !EM().BODY.empty())
        return 1;
    const QString text = previewText ? previewText() : QString();
    const int32_t id = EM().ID;
    if (text.isEmpty() || id == 0)
        return 1;
    vrt::FileManager& f = Access(Tbl::EMAIL);
    // The row is read again so that a body stored by another program is kept and not overwritten.
    if (f.TryFetch(EM.IDKey) != 0) // the buffer stays as it was
        return 1;
    if (!EM().BODY.empty()) // another program filled it meanwhile
        return 1;
    // Cut at kMailBodyChars UTF-16 units; a high surrogate left in the last place would be half of
    // a character, so it is dropped.
    QString body = text.left(kMailBodyChars);
    if (body.size() == kMailBodyChars && body.back().isHighSurrogate())
        body.chop(1); // cut between characters, never inside one
    EM().BODY = body.toStdString();
    if (const int rc = f.TryUpdate())
        vrt::stepFailed(QStringLiteral("Email NavigateComplete2 PUT :"), rc, f.ErrorText());
    return 1;
}

QString missingBodyPage(const QString& location, const Translate& translate)
{
    // No page is needed when there is no location, the location is about:blank, or the body file
    // is present.
    if (location.isEmpty() || location == QLatin1String("about:blank") || QFileInfo(location).isFile())
        return {};
    const QString text = QStringLiteral("Tekst ove poruke nije na disku; ako je poruka još na poslužitelju, vraća se sljedećim primanjem pošte.");
    // The text is translated when a translator is given and HTML-escaped either way.
    return QStringLiteral("<p>") + (translate ? translate(text) : text).toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace organiser
