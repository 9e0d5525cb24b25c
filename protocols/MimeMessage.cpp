#include "protocols/MimeMessage.h"

#include "protocols/MailNames.h"
#include "runtime/FileReplace.h"
#include "runtime/Paths.h"
#include "runtime/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QStringDecoder>
#include <QTimeZone>

// GLib uses "signals" as a name; Qt defines it as a keyword.
#undef signals
#include "protocols/GMimeLibrary.h"

#include "protocols/GObjectHolder.h"

#include <algorithm>
#include <mutex>

namespace controls {

struct MimeMessage::Data {
    QString subject, plain, html, charset, messageId;
    MailAddress from;
    QString replyTo;
    std::vector<MailAddress> to, cc, bcc;
    QDateTime date;
    std::vector<MailPart> attachments;
    std::vector<MailPart> related;
    qint64 rawSize = 0;
    MimeBound boundMet = MimeBound::None;
};

namespace {

void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { controls::gmime::api().g_mime_init(); });
}

QString fromUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// GMime hands out text it allocated; this takes it over.
QString takeUtf8(char* s)
{
    QString out = fromUtf8(s);
    g_free(s);
    return out;
}

// `whole`: each address also as the header writes it ("Name <address>"); GMime's formatting of
// it is a good part of what reading a message costs, so it is asked only where it is shown.
void collectAddresses(InternetAddressList* list, std::vector<MailAddress>& out, bool whole = true)
{
    if (!list)
        return;
    const int n = controls::gmime::api().internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress* ia = controls::gmime::api().internet_address_list_get_address(list, i);
        if (controls::gmime::isAddressGroup(ia)) {
            collectAddresses(controls::gmime::api().internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)), out, whole);
            continue;
        }
        MailAddress a;
        a.name = fromUtf8(controls::gmime::api().internet_address_get_name(ia)).trimmed();
        a.address = fromUtf8(controls::gmime::api().internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia))).trimmed();
        if (whole)
            a.full = takeUtf8(controls::gmime::api().internet_address_to_string(ia, nullptr, FALSE));
        out.push_back(a);
    }
}

QByteArray contentBytes(GMimePart* part)
{
    GMimeDataWrapper* content = controls::gmime::api().g_mime_part_get_content(part);
    if (!content)
        return {};
    const GObjectHolder<GMimeStream> mem(controls::gmime::api().g_mime_stream_mem_new());
    controls::gmime::api().g_mime_data_wrapper_write_to_stream(content, mem.get());
    GByteArray* bytes = controls::gmime::api().g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), int(bytes->len));
}

QByteArray objectBytes(GMimeObject* object)
{
    const GObjectHolder<GMimeStream> mem(controls::gmime::api().g_mime_stream_mem_new());
    controls::gmime::api().g_mime_object_write_to_stream(object, nullptr, mem.get());
    GByteArray* bytes = controls::gmime::api().g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data), int(bytes->len));
}

QString suffixFor(const QString& contentType)
{
    const QString s = QMimeDatabase().mimeTypeForName(contentType).preferredSuffix();
    return s.isEmpty() ? QStringLiteral("bin") : s;
}

struct Walk {
    MimeMessage::Data* d = nullptr;
    int unnamed = 0;
    QString plainCharset, htmlCharset;
    bool havePlain = false, haveHtml = false;
    PartNames names;
};

void addPart(Walk& w, MailPart part, const QString& rawName)
{
    ++w.unnamed;
    const QString fallback = QStringLiteral("part_%1.%2").arg(w.unnamed).arg(suffixFor(part.contentType));
    const QString safe = safeAttachmentName(rawName, fallback);
    part.filename = w.names.take(safe);
    w.d->attachments.push_back(std::move(part));
}

void visitPart(GMimeObject* /*parent*/, GMimeObject* object, gpointer user)
{
    Walk& w = *static_cast<Walk*>(user);
    GMimeContentType* ct = controls::gmime::api().g_mime_object_get_content_type(object);
    const QString type = ct ? takeUtf8(controls::gmime::api().g_mime_content_type_get_mime_type(ct)).toLower() : QString();

    if (controls::gmime::isMessagePart(object)) {
        GMimeMessage* inner = controls::gmime::api().g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        MailPart p;
        p.contentType = QStringLiteral("message/rfc822");
        if (inner)
            p.data = objectBytes(GMIME_OBJECT(inner));
        const QString innerSubject = inner ? fromUtf8(controls::gmime::api().g_mime_message_get_subject(inner)) : QString();
        addPart(w, p, innerSubject.isEmpty() ? QString() : innerSubject + QStringLiteral(".eml"));
        return;
    }
    if (!controls::gmime::isPart(object))
        return;
    GMimePart* part = GMIME_PART(object);
    const QString filename = fromUtf8(controls::gmime::api().g_mime_part_get_filename(part));
    const bool attachment = controls::gmime::api().g_mime_part_is_attachment(part);
    const QString charset = ct ? fromUtf8(controls::gmime::api().g_mime_content_type_get_parameter(ct, "charset")) : QString();

    if (!attachment && filename.isEmpty()) {
        if (type == QLatin1String("text/plain") && !w.havePlain) {
            w.havePlain = true;
            w.d->plain = decodeMailText(contentBytes(part), charset);
            w.plainCharset = charset;
            return;
        }
        if (type == QLatin1String("text/html") && !w.haveHtml) {
            w.haveHtml = true;
            w.d->html = decodeMailText(contentBytes(part), charset);
            w.htmlCharset = charset;
            return;
        }
    }
    MailPart p;
    p.contentType = type;
    p.contentId = fromUtf8(controls::gmime::api().g_mime_object_get_content_id(object));
    p.data = contentBytes(part);
    addPart(w, p, filename);
}

// "cid:" references of an HTML body: the whole id up to the end of the address, so "img1"
// never matches inside "img10". Content-IDs compare without case and percent-encoding.
const QRegularExpression& cidReference()
{
    static const QRegularExpression re(QStringLiteral("cid:([^\\s\"'<>()]+)"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString cidKey(const QString& id) { return QUrl::fromPercentEncoding(id.toUtf8()).toLower(); }

QSet<QString> cidReferences(const QString& html)
{
    QSet<QString> out;
    for (auto it = cidReference().globalMatch(html); it.hasNext();)
        out.insert(cidKey(it.next().captured(1)));
    return out;
}

// Every reference to a known Content-ID replaced by its address; the rest left as they are.
QString replaceCidReferences(const QString& html, const QHash<QString, QString>& urls)
{
    QString out;
    out.reserve(html.size());
    qsizetype done = 0;
    for (auto it = cidReference().globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto url = urls.constFind(cidKey(m.captured(1)));
        if (url == urls.constEnd())
            continue;
        out += QStringView(html).mid(done, m.capturedStart() - done);
        out += *url;
        done = m.capturedEnd();
    }
    out += QStringView(html).mid(done);
    return out;
}

// Parts the HTML body refers to by Content-ID are its inline parts, not attachments.
void separateRelated(MimeMessage::Data& d)
{
    const QSet<QString> referenced = cidReferences(d.html);
    std::vector<MailPart> attachments;
    for (MailPart& p : d.attachments) {
        if (!p.contentId.isEmpty() && referenced.contains(cidKey(p.contentId))) {
            p.related = true;
            d.related.push_back(std::move(p));
        } else {
            attachments.push_back(std::move(p));
        }
    }
    d.attachments = std::move(attachments);
}

QDateTime toLocal(GDateTime* dt)
{
    if (!dt)
        return {};
    const qint64 secs = g_date_time_to_unix(dt);
    const int offset = int(g_date_time_get_utc_offset(dt) / G_TIME_SPAN_SECOND);
    return QDateTime::fromSecsSinceEpoch(secs, QTimeZone(offset)).toLocalTime();
}

// Written beside the target and renamed over it: a failed or cut write never leaves a
// half file under the real name, and a link planted under that name is replaced, not followed.
bool writeFile(const QString& path, const QByteArray& data, QString* error, int* code, bool syncLater)
{
    vrt::FileReplacer out(path);
    out.setSyncLater(syncLater);
    if (!(out.open(0600) && out.write(data) && out.commit())) {
        *error = vrt::notSavedText(path, out.errorString());
        *code = out.errorCode();
        return false;
    }
    *code = 0;
    vrt::makePrivate(path); // mail is the user's alone
    return true;
}

QString freeName(const QString& folder, const QString& name)
{
    QString candidate = name;
    for (int n = 2; QFile::exists(vrt::joinPath(folder, candidate)); ++n)
        candidate = numberedName(name, n);
    return candidate;
}

// The text of encoded words (RFC 2047) with the blanks between them, as the bytes of each
// charset run decoded together: a character split across two words stays whole.
QString decodedWords(const QList<QRegularExpressionMatch>& words)
{
    QString out;
    QByteArray bytes, charset;
    const auto flush = [&] {
        if (!bytes.isEmpty())
            out += decodeMailText(bytes, QString::fromLatin1(charset));
        bytes.clear();
    };
    for (const QRegularExpressionMatch& w : words) {
        // "utf-8*hr": the language after the star is no part of the charset.
        const QByteArray cs = w.captured(1).section(QLatin1Char('*'), 0, 0).toLatin1().toLower();
        if (cs != charset)
            flush();
        charset = cs;
        const QByteArray text = w.captured(3).toLatin1();
        if (w.captured(2).compare(QLatin1String("b"), Qt::CaseInsensitive) == 0) {
            bytes += QByteArray::fromBase64(text);
            continue;
        }
        QByteArray q = text;
        bytes += QByteArray::fromPercentEncoding(q.replace('_', ' '), '=');
    }
    flush();
    return out;
}

// One mailbox of a decoded address list, written as the parser reads it: the name quoted when
// an address in angle brackets follows it.
QString quotedMailbox(const QString& text)
{
    static const QRegularExpression mailbox(QStringLiteral("^(.*)<([^<>\\s]+@[^<>\\s]+)>\\s*$"));
    const QRegularExpressionMatch m = mailbox.match(text);
    if (!m.hasMatch())
        return text;
    QString display = m.captured(1).trimmed();
    if (display.size() >= 2 && display.startsWith(u'"') && display.endsWith(u'"'))
        display = display.mid(1, display.size() - 2);
    display.remove(u'\\').remove(u'"');
    return display.isEmpty() ? u'<' + m.captured(2) + u'>' : u'"' + display + QStringLiteral("\" <") + m.captured(2) + u'>';
}

// One entry of an address field written as encoded words alone, decoded; the words may hold a
// whole list ("Ana <a@x.hr>, Ivo <i@x.hr>"), each mailbox given on its own. A comma splits only
// after an address, so one in a name ("Horvat, Ana <a@x.hr>") stays in it. Empty when it holds
// no address.
QString decodedAddressEntry(const QString& entry)
{
    static const QRegularExpression word(QStringLiteral("=\\?([^?\\s]+)\\?([bBqQ])\\?([^?\\s]*)\\?="));
    QList<QRegularExpressionMatch> words;
    for (auto it = word.globalMatch(entry); it.hasNext();)
        words << it.next();
    QString decoded = decodedWords(words);
    for (QChar& c : decoded)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    if (!decoded.contains(u'@'))
        return {};
    QStringList mailboxes;
    QString current;
    bool quoted = false, bracketed = false;
    const auto close = [&] {
        if (const QString m = current.trimmed(); !m.isEmpty())
            mailboxes << quotedMailbox(m);
        current.clear();
    };
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded[i];
        if (c == u'\\' && quoted && i + 1 < decoded.size()) {
            current += c;
            current += decoded[++i];
            continue;
        }
        if (c == u'"' && !bracketed)
            quoted = !quoted;
        else if (c == u'<' && !quoted)
            bracketed = true;
        else if (c == u'>' && !quoted)
            bracketed = false;
        else if (c == u',' && !quoted && !bracketed && current.contains(u'@')) {
            close();
            continue;
        }
        current += c;
    }
    close();
    return mailboxes.join(QStringLiteral(", "));
}

// An address field written as encoded words alone, names and addresses inside them, as some
// mailers write it: the parser takes such a field for one odd mailbox and loses the address.
// Such entries are given decoded instead; other fields stay as they came.
QString withDecodedAddress(const QString& field)
{
    static const QRegularExpression addressField(QStringLiteral("^(From|Sender|Reply-To|To|Cc|Bcc)[ \\t]*:"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression wordsOnly(QStringLiteral("^(\\s*=\\?[^?\\s]+\\?[bBqQ]\\?[^?\\s,]*\\?=)+\\s*$"));
    const QRegularExpressionMatch name = addressField.match(field);
    if (!name.hasMatch())
        return field;
    qsizetype end = field.size();
    while (end > name.capturedEnd() && (field[end - 1] == u'\r' || field[end - 1] == u'\n'))
        --end;
    // Entries written otherwise stay as they came (a comma inside quotes splits nothing here).
    QStringList entries = field.mid(name.capturedEnd(), end - name.capturedEnd()).split(u',');
    bool decoded = false;
    for (QString& entry : entries)
        if (wordsOnly.match(entry).hasMatch())
            if (const QString plain = decodedAddressEntry(entry); !plain.isEmpty()) {
                entry = u' ' + plain;
                decoded = true;
            }
    return decoded ? field.left(name.capturedEnd()) + entries.join(u',') + field.mid(end) : field;
}

// A header field's text made readable for the parser, whose values end at a NUL and which
// drops an address it cannot decode: NULs become U+FFFD, and a field that is not UTF-8 is read
// as Windows-1250 (as the parser would) with what that cannot decode replaced too; an address
// field of encoded words alone is decoded (withDecodedAddress). Fields of the MIME structure
// stay as they came, so the boundaries still match the body. Empty when nothing needs mending.
QByteArray mendedHeaderBlock(QByteArrayView block)
{
    const bool unreadable = block.contains('\0') || !block.isValidUtf8();
    if (!unreadable && !block.contains("=?"))
        return {};
    QByteArray out;
    out.reserve(block.size() + 64);
    bool changed = unreadable;
    qsizetype start = 0;
    while (start < block.size()) {
        // One field: its first line and the lines that continue it.
        qsizetype end = start;
        do {
            const qsizetype lf = block.indexOf('\n', end);
            end = lf < 0 ? block.size() : lf + 1;
        } while (end < block.size() && (block[end] == ' ' || block[end] == '\t'));
        const QByteArrayView field = block.sliced(start, end - start);
        start = end;
        if (field.size() >= 8 && QByteArrayView(field.first(8)).compare("Content-", Qt::CaseInsensitive) == 0) {
            out += field;
            continue;
        }
        QString text;
        if (field.isValidUtf8()) {
            text = QString::fromUtf8(field);
        } else {
            QStringDecoder cp1250("windows-1250");
            text = cp1250.isValid() ? cp1250.decode(field) : QString::fromLatin1(field);
        }
        if (unreadable)
            for (QChar& c : text) {
                const char16_t u = c.unicode();
                // Line ends and tabs are the field's own; other controls decode to nothing readable.
                if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || (u >= 0x7F && u < 0xA0))
                    c = QChar::ReplacementCharacter;
            }
        const QString decoded = withDecodedAddress(text);
        changed = changed || decoded != text;
        out += decoded.toUtf8();
    }
    return changed ? out : QByteArray();
}

const MailAddress& at(const std::vector<MailAddress>& v, int i)
{
    static const MailAddress none;
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)] : none;
}

} // namespace

QString decodeMailText(const QByteArray& bytes, const QString& charset)
{
    if (!charset.isEmpty()) {
        QStringDecoder dec(charset.toLatin1().constData());
        if (dec.isValid()) {
            QString out = dec.decode(bytes);
            if (!dec.hasError())
                return out;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString out = utf8.decode(bytes);
    if (!utf8.hasError())
        return out;
    QStringDecoder cp1250("windows-1250");
    return cp1250.isValid() ? cp1250.decode(bytes) : QString::fromLatin1(bytes);
}

QString htmlMetaLine(const QString& charset)
{
    return QStringLiteral("<META content=\"text/html; charset=%1\" http-equiv=Content-Type>")
        .arg(charset.isEmpty() ? QStringLiteral("utf-8") : charset);
}

namespace {

QString headMeta(const char* name, const QString& value)
{
    // The head is the file's first line: nothing of it may start another.
    const QString v = QString(value).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
    return v.isEmpty() ? QString() : QStringLiteral("<META name=%1 content=\"%2\">").arg(QLatin1String(name), v.toHtmlEscaped());
}

// Only the file's first line, which the program writes: a message's own markup follows it
// and must not pass for what the program noted.
QString headMetaOf(const QByteArray& html, const char* name)
{
    const QRegularExpression meta(QStringLiteral("<META name=%1 content=\"([^\"<>]*)\">").arg(QLatin1String(name)));
    const QByteArray head = html.left(4096);
    const QRegularExpressionMatch m = meta.match(QString::fromUtf8(head.left(head.indexOf('\n'))));
    if (!m.hasMatch())
        return {};
    QString v = m.captured(1);
    v.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return v;
}

} // namespace

QString htmlMessageIdMeta(const QString& messageId) { return headMeta("Message-ID", messageId); }

QString messageIdOfBody(const QByteArray& html) { return headMetaOf(html, "Message-ID"); }

QString htmlFromMeta(const QString& address) { return headMeta("From", address); }

QString fromAddressOfBody(const QByteArray& html) { return headMetaOf(html, "From"); }

MimeMessage::MimeMessage() : d(std::make_shared<Data>()) {}

MimeMessage MimeMessage::fromBytes(const QByteArray& raw)
{
    initGMime();
    MimeMessage m;
    Data& d = *m.d;
    d.rawSize = raw.size();

    const std::unique_ptr<GMimeParserOptions, void (*)(GMimeParserOptions*)> options(controls::gmime::api().g_mime_parser_options_new(),
                                                                                     controls::gmime::api().g_mime_parser_options_free);
    // Croatian mail with raw 8-bit headers is mostly UTF-8 or Windows-1250.
    const char* fallback[] = {"UTF-8", "windows-1250", nullptr};
    controls::gmime::api().g_mime_parser_options_set_fallback_charsets(options.get(), fallback);
    controls::gmime::api().g_mime_parser_options_set_rfc2047_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    controls::gmime::api().g_mime_parser_options_set_parameter_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
    controls::gmime::api().g_mime_parser_options_set_address_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_LOOSE);

    // A boundary the parser would read through a charset is given to it as UTF-8, on its
    // lines too, so the parts are still found.
    MimeShape shape = scanMimeShape(raw);
    const QByteArray readable = withUtf8Boundaries(raw, shape);
    if (!shape.foreignBoundaries.empty())
        shape = scanMimeShape(readable);
    // A message beyond the bounds is read for its headers alone; its text is the rest as it
    // came, so nothing of it is lost.
    d.boundMet = shape.beyond;
    const bool whole = shape.beyond == MimeBound::None;
    QByteArray head;
    if (!whole) {
        head = readable.left(std::min(shape.headerEnd, kMaxMimeHeaderBytes));
        head += "\r\n\r\n";
    }
    // Only the message's own header block is mended; the rest goes to the parser as it came.
    const qsizetype headerEnd = whole ? std::min(shape.headerEnd, readable.size()) : head.size();
    const QByteArray mended = mendedHeaderBlock(QByteArrayView(whole ? readable : head).first(headerEnd));
    if (!mended.isEmpty()) {
        if (whole)
            head = mended + readable.sliced(headerEnd);
        else
            head = mended;
    }
    const QByteArray& parsed = whole && mended.isEmpty() ? readable : head;
    const GObjectHolder<GMimeMessage> message = [&] {
        const GObjectHolder<GMimeStream> stream(controls::gmime::api().g_mime_stream_mem_new_with_buffer(parsed.constData(), size_t(parsed.size())));
        const GObjectHolder<GMimeParser> parser(controls::gmime::api().g_mime_parser_new_with_stream(stream.get()));
        return GObjectHolder<GMimeMessage>(controls::gmime::api().g_mime_parser_construct_message(parser.get(), options.get()));
    }();
    if (!whole)
        d.plain = decodeMailText(readable.mid(shape.headerEnd), QString());
    if (!message) {
        if (whole)
            d.plain = decodeMailText(readable, QString());
        return m;
    }
    GMimeMessage* msg = message.get();
    d.subject = fromUtf8(controls::gmime::api().g_mime_message_get_subject(msg));
    d.messageId = fromUtf8(controls::gmime::api().g_mime_message_get_message_id(msg));
    std::vector<MailAddress> from, replyTo;
    // Only the sender's name and address, and the reply address, are read of these.
    collectAddresses(controls::gmime::api().g_mime_message_get_from(msg), from, false);
    collectAddresses(controls::gmime::api().g_mime_message_get_reply_to(msg), replyTo, false);
    if (!from.empty())
        d.from = from.front();
    if (!replyTo.empty())
        d.replyTo = replyTo.front().address;
    collectAddresses(controls::gmime::api().g_mime_message_get_addresses(msg, GMIME_ADDRESS_TYPE_TO), d.to);
    collectAddresses(controls::gmime::api().g_mime_message_get_addresses(msg, GMIME_ADDRESS_TYPE_CC), d.cc);
    collectAddresses(controls::gmime::api().g_mime_message_get_addresses(msg, GMIME_ADDRESS_TYPE_BCC), d.bcc);
    d.date = toLocal(controls::gmime::api().g_mime_message_get_date(msg));
    if (!whole)
        return m;

    Walk w;
    w.d = &d;
    GMimeObject* top = controls::gmime::api().g_mime_message_get_mime_part(msg);
    if (top && controls::gmime::isMultipart(top))
        controls::gmime::api().g_mime_multipart_foreach(GMIME_MULTIPART(top), visitPart, &w);
    else if (top)
        visitPart(nullptr, top, &w);
    d.charset = w.havePlain ? w.plainCharset : w.htmlCharset;
    // A multipart whose parts the parser did not find (its boundary is on no line) would be
    // stored empty: its text is kept as it came instead.
    if (top && controls::gmime::isMultipart(top) && !w.havePlain && !w.haveHtml && d.attachments.empty())
        d.plain = decodeMailText(readable.mid(shape.headerEnd), QString());
    separateRelated(d);
    return m;
}

QString MimeMessage::subject() const { return d->subject; }
QString MimeMessage::GetPlainTextBody() const { return d->plain; }
QString MimeMessage::GetHtmlBody() const { return d->html; }
bool MimeMessage::HasHtmlBody() const { return !d->html.isEmpty(); }
QString MimeMessage::FromName() const { return d->from.name; }
QString MimeMessage::FromAddress() const { return d->from.address; }
QString MimeMessage::ReplyTo() const { return d->replyTo; }

int MimeMessage::NumTo() const { return int(d->to.size()); }
QString MimeMessage::GetTo(int i) const { return at(d->to, i).full; }
QString MimeMessage::GetToAddr(int i) const { return at(d->to, i).address; }
QString MimeMessage::GetToName(int i) const { return at(d->to, i).name; }
int MimeMessage::NumCc() const { return int(d->cc.size()); }
QString MimeMessage::GetCc(int i) const { return at(d->cc, i).full; }
QString MimeMessage::GetCcAddr(int i) const { return at(d->cc, i).address; }
QString MimeMessage::GetCcName(int i) const { return at(d->cc, i).name; }
int MimeMessage::NumBCc() const { return int(d->bcc.size()); }
QString MimeMessage::GetBCc(int i) const { return at(d->bcc, i).full; }
QString MimeMessage::GetBCcAddr(int i) const { return at(d->bcc, i).address; }
QString MimeMessage::GetBCcName(int i) const { return at(d->bcc, i).name; }

QDateTime MimeMessage::emailDateTime() const { return d->date; }

QString MimeMessage::EmailDate() const
{
    if (!d->date.isValid())
        return {};
    return QLocale().toString(d->date.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + d->date.time().toString(QStringLiteral("hh:mm:ss"));
}

QString MimeMessage::Charset() const { return d->charset; }
MimeBound MimeMessage::boundMet() const { return d->boundMet; }
QString MimeMessage::messageIdHeader() const { return d->messageId; }
qint64 MimeMessage::rawSize() const { return d->rawSize; }

int MimeMessage::NumAttachments() const { return int(d->attachments.size()); }

QString MimeMessage::GetAttachmentFilename(int i) const
{
    return i >= 0 && i < NumAttachments() ? d->attachments[size_t(i)].filename : QString();
}

qint64 MimeMessage::GetAttachmentSize(int i) const
{
    return i >= 0 && i < NumAttachments() ? d->attachments[size_t(i)].data.size() : 0;
}

QByteArray MimeMessage::attachmentData(int i) const
{
    return i >= 0 && i < NumAttachments() ? d->attachments[size_t(i)].data : QByteArray();
}

const std::vector<MailPart>& MimeMessage::relatedParts() const { return d->related; }

bool MimeMessage::SaveAttachment(int i, const QString& path)
{
    if (i < 0 || i >= NumAttachments()) {
        m_lastErrorCode = 0;
        m_lastError = QStringLiteral("No attachment %1").arg(i);
        return false;
    }
    return writeFile(path, d->attachments[size_t(i)].data, &m_lastError, &m_lastErrorCode, m_syncLater);
}

int MimeMessage::SaveAllAttachments(const QString& folder)
{
    if (!vrt::makePrivateFolder(folder)) {
        m_lastErrorCode = 0;
        m_lastError = QStringLiteral("Cannot create ") + folder;
        return 0;
    }
    for (int i = 0; i < NumAttachments(); ++i) {
        QString name = GetAttachmentFilename(i);
        if (!OverwriteExisting)
            name = freeName(folder, name);
        const QString path = vrt::joinPath(folder, name);
        if (!vrt::isInsideFolder(folder, path)) {
            m_lastErrorCode = 0;
            m_lastError = QStringLiteral("Refused to write outside the folder: ") + name;
            return 0;
        }
        if (!SaveAttachment(i, path))
            return 0;
    }
    return 1;
}

int MimeMessage::UnpackHtml(const QString& folder, const QString& file, const QString& partsFolder,
                            const QString& partPrefix)
{
    if (d->html.isEmpty())
        return 0;
    if (!vrt::isInsideFolder(folder, file)) {
        m_lastErrorCode = 0;
        m_lastError = QStringLiteral("Refused to write outside the folder: ") + file;
        return -1;
    }
    QString html = d->html;
    if (!d->related.empty()) {
        if (!vrt::makePrivateFolder(partsFolder)) {
            m_lastErrorCode = 0;
            m_lastError = QStringLiteral("Cannot create ") + partsFolder;
            return -1;
        }
        const QDir bodyDir = QFileInfo(file).absoluteDir();
        QHash<QString, QString> urls;
        for (const MailPart& p : d->related) {
            const QString path = vrt::joinPath(partsFolder, partPrefix + p.filename);
            if (!vrt::isInsideFolder(partsFolder, path)) {
                m_lastErrorCode = 0;
                m_lastError = QStringLiteral("Refused to write outside the folder: ") + p.filename;
                return -1;
            }
            if (!(m_keepWholeParts && isWholeFile(path, p.data.size()))
                && !writeFile(path, p.data, &m_lastError, &m_lastErrorCode, m_syncLater))
                return -1;
            QUrl relative;
            relative.setPath(bodyDir.relativeFilePath(path));
            urls.insert(cidKey(p.contentId), QString::fromUtf8(relative.toEncoded(QUrl::FullyEncoded)));
        }
        html = replaceCidReferences(html, urls);
    }
    const QByteArray out = (htmlMetaLine(QString()) + htmlMessageIdMeta(d->messageId) + htmlFromMeta(FromAddress()) + QStringLiteral("\r\n") + html).toUtf8();
    return writeFile(file, out, &m_lastError, &m_lastErrorCode, m_syncLater) ? 1 : -1;
}

bool isWholeFile(const QString& path, qint64 size)
{
    const QFileInfo file(path);
    return file.isFile() && !file.isSymLink() && file.size() == size;
}

QString MimeMessage::LastErrorText() const { return m_lastError; }
int MimeMessage::LastErrorCode() const { return m_lastErrorCode; }

} // namespace controls
