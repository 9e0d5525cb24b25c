/*
 * Builds outgoing mail as MIME with GMime. OutgoingMessage gathers recipients, attachment files
 * and inline parts; write() then assembles them into a tree. The plain text and the HTML become
 * alternatives, the HTML sits in multipart/related beside its inline parts, and the whole goes
 * into multipart/mixed with the attachments, which libzip can first pack into one zip inside a
 * temporary folder. toBytes and writeToFile both initialise GMime before writing, and failures
 * leave their text in m_error. HtmlToMime turns an HTML file into such a message, sending images
 * from that file's folder as "cid:" inline parts.
 */
#include "protocols/OutgoingMessage.h"

#include "protocols/GObjectHolder.h"
#include "protocols/MailHtml.h"
#include "protocols/MailNames.h"
#include "runtime/ComponentRegistry.h"
#include "runtime/FileReplace.h"
#include "runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

// GLib uses "signals" as a name; Qt defines it as a keyword.
#undef signals
#include "protocols/GMimeLibrary.h"
#include "protocols/ZipLibrary.h"

#include <fcntl.h>
#include <iconv.h>
#include <mutex>

namespace controls {

namespace {

// GMime has to be initialised before any of its objects are made; call_once does this exactly
// once, even when several threads build messages.
void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { controls::gmime::api().g_mime_init(); });
}

// A header value never carries a line break: it would start a header of its own.
QString oneLine(const QString& text)
{
    QString out = text;
    // Each run of CR, LF, tab, vertical tab or form feed becomes one space, so "Re:\r\nHello"
    // becomes "Re: Hello".
    out.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t\\x0B\\f]+")), QStringLiteral(" "));
    return out.trimmed();
}

QByteArray utf8(const QString& s) { return s.toUtf8(); }

// The same reference, held as the MIME object every part and multipart is.
template <class T>
GObjectHolder<GMimeObject> asObject(GObjectHolder<T> held)
{
    // The GMIME_OBJECT cast keeps the same pointer; release() gives up the old holder's claim, so
    // the single reference moves to the new holder and is not dropped along the way.
    GMimeObject* object = GMIME_OBJECT(held.get());
    (void)held.release();
    return GObjectHolder<GMimeObject>(object);
}

using FormatOptions = std::unique_ptr<GMimeFormatOptions, void (*)(GMimeFormatOptions*)>;

// The text in the charset, or nothing when the charset is unknown or cannot hold every
// character of it.
std::optional<QByteArray> encoded(const QString& text, const QByteArray& charset)
{
    const QByteArray in = utf8(text);
    // UTF-8 text is already in the right form, under either spelling of the name and in any letter
    // case.
    if (charset.compare("utf-8", Qt::CaseInsensitive) == 0 || charset.compare("utf8", Qt::CaseInsensitive) == 0)
        return in;
    // iconv_open returns -1 for a charset iconv does not know, and the caller then falls back to
    // UTF-8.
    iconv_t cd = iconv_open(charset.constData(), "UTF-8");
    if (cd == iconv_t(-1))
        return std::nullopt;
    // The buffer is sized generously: four output bytes per input byte, plus 16 for shift
    // sequences that the final flush may add.
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char* from = const_cast<char*>(in.constData());
    char* to = out.data();
    size_t left = size_t(in.size()), room = size_t(out.size());
    // The first call converts all the input, and a character the target charset lacks makes it
    // fail. The second call, with no input, writes the bytes that reset a stateful encoding.
    const bool ok = iconv(cd, &from, &left, &to, &room) != size_t(-1) && iconv(cd, nullptr, nullptr, &to, &room) != size_t(-1);
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    // room is the space left unused, so this trims the buffer to the bytes written. For example,
    // 10 input bytes give a 56-byte buffer; if 10 are written, room is 46 and the size becomes 10.
    out.resize(out.size() - qsizetype(room));
    return out;
}

// A text part in the chosen charset; text that charset cannot hold goes as UTF-8, so no
// letter is lost or garbled.
GObjectHolder<GMimeObject> textPart(const char* subtype, const QString& text, const QByteArray& charset)
{
    // The HTML's own charset declaration must name what it is sent in.
    const bool html = qstrcmp(subtype, "html") == 0;
    // For HTML, the value of any meta charset declaration is replaced by the name the part goes
    // out in, so <meta charset="windows-1250"> sent as UTF-8 reads charset="utf-8". Plain text is
    // returned unchanged.
    const auto declaring = [&](const QByteArray& name) {
        static const QRegularExpression meta(QStringLiteral("(<meta\\b[^>]*\\bcharset\\s*=\\s*[\"']?)[A-Za-z0-9_:.\\-]+"),
                                             QRegularExpression::CaseInsensitiveOption);
        return html ? QString(text).replace(meta, QStringLiteral("\\1") + QString::fromLatin1(name)) : text;
    };
    QByteArray name = charset;
    // The first try encodes in the requested charset with the declaration naming it. On failure
    // the text is rewritten to declare UTF-8 and sent as UTF-8, so declaration and bytes always
    // agree.
    std::optional<QByteArray> bytes = encoded(declaring(name), charset);
    if (!bytes) {
        name = "utf-8";
        bytes = utf8(declaring(name));
    }
    GObjectHolder<GMimeTextPart> part(controls::gmime::api().g_mime_text_part_new_with_subtype(subtype));
    const GObjectHolder<GMimeStream> stream(controls::gmime::api().g_mime_stream_mem_new_with_buffer(bytes->constData(), size_t(bytes->size())));
    const GObjectHolder<GMimeDataWrapper> content(
        controls::gmime::api().g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    controls::gmime::api().g_mime_part_set_content(GMIME_PART(part.get()), content.get());
    // The charset parameter records the name actually used, which is UTF-8 after a fallback.
    controls::gmime::api().g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "charset", name.constData());
    // Quoted-printable keeps mostly-ASCII text readable while holding line lengths within limits.
    controls::gmime::api().g_mime_part_set_content_encoding(GMIME_PART(part.get()), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return asObject(std::move(part));
}

GObjectHolder<GMimePart> dataPart(const QString& contentType, const QString& filename, GMimeStream* stream)
{
    // A file whose type is unknown goes as generic binary.
    const QByteArray type = utf8(contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType);
    const int slash = type.indexOf('/');
    // The type is split at its first slash into type and subtype: "image/png" gives "image" and
    // "png".
    GObjectHolder<GMimePart> part(controls::gmime::api().g_mime_part_new_with_type(type.left(slash).constData(), type.mid(slash + 1).constData()));
    const GObjectHolder<GMimeDataWrapper> content(controls::gmime::api().g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT));
    controls::gmime::api().g_mime_part_set_content(part.get(), content.get());
    // Base64 carries any binary content unchanged.
    controls::gmime::api().g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    if (!filename.isEmpty())
        controls::gmime::api().g_mime_part_set_filename(part.get(), utf8(filename).constData());
    return part;
}

// Adds the part with its disposition and, for an inline part, its id.
void addPart(GMimeMultipart* to, const GObjectHolder<GMimePart>& part, const char* kind, const QString& contentId = {})
{
    GMimeObject* object = GMIME_OBJECT(part.get());
    // Only inline parts carry a Content-ID, and the HTML refers to them through it.
    if (!contentId.isEmpty())
        controls::gmime::api().g_mime_object_set_content_id(object, contentId.toUtf8().constData());
    controls::gmime::api().g_mime_object_set_disposition(object, kind);
    controls::gmime::api().g_mime_multipart_add(to, object);
}

// A display name is encoded in the message's charset when that charset holds it, not in
// whichever one the library would pick for its letters.
GObjectHolder<InternetAddress> mailbox(const MailAddress& a, const QByteArray& charset)
{
    GObjectHolder<InternetAddress> box(
        controls::gmime::api().internet_address_mailbox_new(utf8(a.name).constData(), utf8(a.address).constData()));
    // UTF-8 holds every name. For another charset the name is test-encoded, so a name containing Ž
    // with charset iso-8859-1 is declared as UTF-8 instead.
    const bool fits = charset.compare("utf-8", Qt::CaseInsensitive) == 0 || encoded(a.name, charset).has_value();
    controls::gmime::api().internet_address_set_charset(box.get(), fits ? charset.constData() : "utf-8");
    return box;
}

GObjectHolder<InternetAddressList> addressList(const std::vector<MailAddress>& list, const QByteArray& charset)
{
    // Each address in the list picks its own charset through mailbox().
    GObjectHolder<InternetAddressList> out(controls::gmime::api().internet_address_list_new());
    for (const MailAddress& a : list)
        controls::gmime::api().internet_address_list_add(out.get(), mailbox(a, charset).get());
    return out;
}

// A message id as a header carries it: one token in angle brackets.
QByteArray angleId(const QString& id)
{
    // The result is a single token: " <a b> " becomes "<ab>", and an empty id gives empty bytes,
    // which write() treats as having no id to answer.
    QString t = oneLine(id);
    t.remove(QLatin1Char('<')).remove(QLatin1Char('>')).remove(QLatin1Char(' '));
    return t.isEmpty() ? QByteArray() : utf8(QLatin1Char('<') + t + QLatin1Char('>'));
}

} // namespace

MailAddress parseMailbox(const QString& text)
{
    const QString t = oneLine(text);
    const int open = t.indexOf(QLatin1Char('<'));
    // When there is no '<', open is -1 and the test below fails whatever close is, so the whole
    // text is taken as the address.
    const int close = t.indexOf(QLatin1Char('>'), open + 1);
    MailAddress a;
    a.full = t;
    // "\"A B\" <box>" gives name A B (quotes removed) and address box, while full keeps the
    // cleaned text as written.
    if (open >= 0 && close > open) {
        a.address = t.mid(open + 1, close - open - 1).trimmed();
        a.name = t.left(open).trimmed();
        if (a.name.size() >= 2 && a.name.startsWith(QLatin1Char('"')) && a.name.endsWith(QLatin1Char('"')))
            a.name = a.name.mid(1, a.name.size() - 2);
    } else {
        a.address = t;
    }
    return a;
}

// Adds one recipient to the given list, after cleaning and checking it against all three lists.
void OutgoingMessage::add(std::vector<MailAddress>& list, const QString& name, const QString& address)
{
    const QString addr = oneLine(address);
    // A blank address adds nothing.
    if (addr.isEmpty())
        return;
    // An address already in To, Cc or Bcc, compared without regard to case, is skipped. After
    // AddTo with x, AddCc with X keeps only the To entry.
    for (const auto* l : {&m_to, &m_cc, &m_bcc})
        for (const MailAddress& a : *l)
            if (a.address.compare(addr, Qt::CaseInsensitive) == 0)
                return;
    MailAddress a;
    // A name equal to the address is dropped, so full never reads "a <a>".
    a.name = oneLine(name) == addr ? QString() : oneLine(name);
    a.address = addr;
    a.full = a.name.isEmpty() ? addr : a.name + QStringLiteral(" <") + addr + QLatin1Char('>');
    list.push_back(a);
}

void OutgoingMessage::AddTo(const QString& name, const QString& address) { add(m_to, name, address); }
void OutgoingMessage::AddCc(const QString& name, const QString& address) { add(m_cc, name, address); }
void OutgoingMessage::AddBCC(const QString& name, const QString& address) { add(m_bcc, name, address); }

bool OutgoingMessage::AddFileAttachment(const QString& path, const QString& name)
{
    const QFileInfo info(path);
    // Only a readable regular file is accepted here; write() checks it again when it reads the
    // file.
    if (!info.isFile() || !info.isReadable()) {
        m_error = QStringLiteral("Not a readable file: %1").arg(path);
        return false;
    }
    // The absolute path is stored, so a later change of working directory does not matter. m_files
    // and m_names stay parallel by index.
    m_files << info.absoluteFilePath();
    // Two files of one name (from two folders) travel and are kept apart as a reader gets them.
    m_names << m_partNames.take(
        vrt::safeFileName(oneLine(name.trimmed().isEmpty() ? info.fileName() : name.trimmed()), info.fileName()));
    return true;
}

// Only records the zip's name, falling back to attachments.zip; the zip itself is built in
// write(), and this call always succeeds.
bool OutgoingMessage::ZipAttachments(const QString& name)
{
    const QString safe = vrt::safeFileName(oneLine(name), QStringLiteral("attachments.zip"));
    m_zipName = safe;
    return true;
}

// Inline parts are kept in order; write() sends them only when the message has an HTML body.
void OutgoingMessage::addRelated(const MailPart& part) { m_related.push_back(part); }

QString OutgoingMessage::fromAddress() const { return parseMailbox(From).address; }

// The delivery list includes Bcc even when Bcc is left out of the headers, so those recipients
// still receive the message.
QStringList OutgoingMessage::envelopeRecipients() const
{
    QStringList out;
    for (const auto* l : {&m_to, &m_cc, &m_bcc})
        for (const MailAddress& a : *l)
            out << a.address;
    return out;
}

std::optional<QByteArray> OutgoingMessage::toBytes(const QDateTime& date)
{
    initGMime();
    const GObjectHolder<GMimeStream> out(controls::gmime::api().g_mime_stream_mem_new());
    // write() has already set m_error when it fails.
    if (!write(out.get(), date))
        return std::nullopt;
    GByteArray* bytes = controls::gmime::api().g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    // The bytes are copied out before the stream holder is destroyed.
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}

bool OutgoingMessage::writeToFile(const QString& path, const QDateTime& date)
{
    initGMime();
    const GObjectHolder<GMimeStream> out(
        controls::gmime::api().g_mime_stream_fs_open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600, nullptr));
    if (!out) {
        m_error = QStringLiteral("The message could not be written: %1").arg(path);
        return false;
    }
    // File streams write each piece straight through; a buffer makes that a few large writes.
    const GObjectHolder<GMimeStream> buffered(controls::gmime::api().g_mime_stream_buffer_new(out.get(), GMIME_STREAM_BUFFER_BLOCK_WRITE));
    // Without the flush, the buffered tail would not reach the file; failure of either the write
    // or the flush fails the call.
    return write(buffered.get(), date) && controls::gmime::api().g_mime_stream_flush(buffered.get()) == 0;
}

bool OutgoingMessage::write(void* stream, const QDateTime& date)
{
    GMimeStream* target = static_cast<GMimeStream*>(stream);
    // A blank Charset means UTF-8.
    const QByteArray charset = utf8(Charset.trimmed().isEmpty() ? QStringLiteral("utf-8") : Charset.trimmed());
    const GObjectHolder<GMimeMessage> held(controls::gmime::api().g_mime_message_new(TRUE));
    GMimeMessage* message = held.get();

    const MailAddress from = parseMailbox(From);
    controls::gmime::api().internet_address_list_add(controls::gmime::api().g_mime_message_get_from(message), mailbox(from, charset).get());
    for (auto [type, list] : {std::pair{GMIME_ADDRESS_TYPE_TO, &m_to}, std::pair{GMIME_ADDRESS_TYPE_CC, &m_cc},
                              std::pair{GMIME_ADDRESS_TYPE_BCC, &m_bcc}}) {
        // Bcc addresses enter the headers only when m_bccInHeaders is set.
        if (type == GMIME_ADDRESS_TYPE_BCC && !m_bccInHeaders)
            continue;
        controls::gmime::api().internet_address_list_append(controls::gmime::api().g_mime_message_get_addresses(message, type), addressList(*list, charset).get());
    }
    // The headers the message has no value for are left out, not sent empty.
    for (auto [name, list] : {std::pair{"Cc", &m_cc}, std::pair{"To", &m_to}, std::pair{"Bcc", &m_bcc}})
        if (list->empty() || (list == &m_bcc && !m_bccInHeaders))
            controls::gmime::api().g_mime_object_remove_header(GMIME_OBJECT(message), name);
    // Any Reply-To header is removed, so none is sent.
    controls::gmime::api().g_mime_object_remove_header(GMIME_OBJECT(message), "Reply-To");
    // Both headers get the one answered id, which links the reply to the message it answers.
    if (const QByteArray answered = angleId(inReplyTo); !answered.isEmpty()) {
        controls::gmime::api().g_mime_object_set_header(GMIME_OBJECT(message), "In-Reply-To", answered.constData(), nullptr);
        controls::gmime::api().g_mime_object_set_header(GMIME_OBJECT(message), "References", answered.constData(), nullptr);
    }
    controls::gmime::api().g_mime_message_set_subject(message, utf8(oneLine(subject)).constData(), charset.constData());
    // The date goes to GMime as local time in whole seconds; any fraction of a second is dropped.
    GDateTime* when = g_date_time_new_from_unix_local(date.toSecsSinceEpoch());
    controls::gmime::api().g_mime_message_set_date(message, when);
    g_date_time_unref(when);
    // The Message-ID's domain is the part of From after its last '@', or the fixed local domain
    // when From has none.
    const QString domain = from.address.contains(QLatin1Char('@')) ? from.address.section(QLatin1Char('@'), -1)
                                                                    : QStringLiteral("velmora.local");
    // Every write makes a new id, so writing one message twice gives two ids; m_messageId keeps
    // the latest.
    m_messageId = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') + domain;
    controls::gmime::api().g_mime_message_set_message_id(message, utf8(m_messageId).constData());

    // The text: plain and HTML as alternatives, the HTML with its inline parts beside it.
    QString plain = plainBody;
    // With only HTML given, the plain alternative is derived from it.
    if (plain.isEmpty() && !htmlBody.isEmpty()) {
        plain = mailHtmlToPlainText(htmlBody);
    }
    GObjectHolder<GMimeObject> body = textPart("plain", plain, charset);
    if (!htmlBody.isEmpty()) {
        GObjectHolder<GMimeMultipart> alternative(controls::gmime::api().g_mime_multipart_new_with_subtype("alternative"));
        // Plain comes first and HTML last, since alternatives are ordered from plainest to
        // richest.
        controls::gmime::api().g_mime_multipart_add(alternative.get(), body.get());
        GObjectHolder<GMimeObject> html = textPart("html", htmlBody, charset);
        if (!m_related.empty()) {
            // The HTML first: readers take the first part of multipart/related as its root.
            GObjectHolder<GMimeMultipart> related(controls::gmime::api().g_mime_multipart_new_with_subtype("related"));
            // The type parameter names the root part's type, the HTML added just below.
            controls::gmime::api().g_mime_object_set_content_type_parameter(GMIME_OBJECT(related.get()), "type", "text/html");
            controls::gmime::api().g_mime_multipart_add(related.get(), html.get());
            for (const MailPart& p : m_related) {
                const GObjectHolder<GMimeStream> s(controls::gmime::api().g_mime_stream_mem_new_with_buffer(p.data.constData(), size_t(p.data.size())));
                // Each inline part goes as base64 with its Content-ID, which the HTML's "cid:"
                // references name.
                addPart(related.get(), dataPart(p.contentType, p.filename, s.get()), GMIME_DISPOSITION_INLINE, p.contentId);
            }
            html = asObject(std::move(related));
        }
        controls::gmime::api().g_mime_multipart_add(alternative.get(), html.get());
        body = asObject(std::move(alternative));
    }

    // The attachments, streamed from their files (or from the zip made of them).
    QTemporaryDir zipDir;
    // Working copies: zipping replaces them here without changing the lists the message keeps.
    QStringList files = m_files;
    QStringList names = m_names;
    if (!m_zipName.isEmpty() && !files.isEmpty()) {
        const QString zipPath = zipDir.filePath(m_zipName);
        int err = 0;
        // The archive is opened only when the temporary folder exists; ZIP_TRUNCATE starts it
        // empty.
        zip_t* za = zipDir.isValid() ? controls::libzip::api().zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err) : nullptr;
        bool ok = za != nullptr;
        // used makes entry names unique within the zip when two files share a shown name.
        PartNames used;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (!ok)
                break;
            const QString& f = files[i];
            // Looked at again as it is read: a file swapped for a FIFO or a device since it was
            // added would hold the send in open() or read() for ever.
            if (!vrt::isRegularFile(f)) {
                m_error = QStringLiteral("The attachment cannot be read: %1").arg(f);
                ok = false;
                break;
            }
            const QFileInfo shown(names.value(i, QFileInfo(f).fileName()));
            const QString entry = used.take(vrt::safeFileName(shown.fileName()));
            // libzip reads a file source when the archive is closed, so the files themselves are
            // read by zip_close below.
            zip_source_t* src = controls::libzip::api().zip_source_file(za, QFile::encodeName(f).constData(), 0, -1);
            ok = src && controls::libzip::api().zip_file_add(za, utf8(entry).constData(), src, ZIP_FL_ENC_UTF_8) >= 0;
            // A source the archive did not accept still belongs to this code and is freed here.
            if (src && !ok)
                controls::libzip::api().zip_source_free(src);
        }
        // Any failure, whether in adding or in closing, discards the archive and leaves no partial
        // zip.
        if (za && (!ok || controls::libzip::api().zip_close(za) != 0)) {
            // ok is still true only when zip_close failed, and libzip's message then says why.
            if (ok)
                m_error = QString::fromUtf8(controls::libzip::api().zip_strerror(za));
            controls::libzip::api().zip_discard(za);
            ok = false;
        }
        if (!ok) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("The attachments could not be zipped");
            return false;
        }
        // The zip replaces all the attachments. zipDir lives until write() returns, so the file is
        // still there when the message is written at the end.
        files = {zipPath};
        names = {m_zipName};
    }
    if (!files.isEmpty()) {
        GObjectHolder<GMimeMultipart> mixed(controls::gmime::api().g_mime_multipart_new_with_subtype("mixed"));
        controls::gmime::api().g_mime_multipart_add(mixed.get(), body.get());
        // The MIME type is taken from the file's name and content.
        const QMimeDatabase types;
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString& f = files[i];
            const QString name = names.value(i, QFileInfo(f).fileName());
            // As above; and opened without waiting, should the name change hands in between.
            const GObjectHolder<GMimeStream> s(vrt::isRegularFile(f)
                                                   ? controls::gmime::api().g_mime_stream_fs_open(
                                                         QFile::encodeName(f).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0644, nullptr)
                                                   : nullptr);
            // A path that is no longer a regular file, or cannot be opened, fails the whole write.
            if (!s) {
                m_error = QStringLiteral("The attachment cannot be read: %1").arg(f);
                return false;
            }
            // Each file part gets an attachment disposition and the shown name as its filename.
            addPart(mixed.get(), dataPart(types.mimeTypeForFile(f).name(), name, s.get()), GMIME_DISPOSITION_ATTACHMENT);
        }
        body = asObject(std::move(mixed));
    }
    controls::gmime::api().g_mime_message_set_mime_part(message, body.get());

    const FormatOptions options(controls::gmime::api().g_mime_format_options_clone(nullptr), controls::gmime::api().g_mime_format_options_free);
    // The message is written with CRLF line endings.
    controls::gmime::api().g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
    const bool written = controls::gmime::api().g_mime_object_write_to_stream(GMIME_OBJECT(message), options.get(), target) >= 0;
    if (!written)
        m_error = QStringLiteral("The message could not be written");
    return written;
}

// ---- HTML to MIME ----------------------------------------------------------------------------

void HtmlToMime::registerComponent()
{
    // The ProgId is mapped to a factory that makes an HtmlToMime and ignores the widget it is
    // given.
    vrt::ComponentRegistry::instance().registerFactory(QString::fromLatin1(ProgId),
                                                       [](QWidget*) { return new HtmlToMime; });
}

std::unique_ptr<HtmlToMime> HtmlToMime::createByProgId()
{
    auto& registry = vrt::ComponentRegistry::instance();
    QObject* made = registry.create(QString::fromLatin1(ProgId));
    // When the ProgId is not yet registered, this registers it and tries once more.
    if (!made) {
        registerComponent();
        made = registry.create(QString::fromLatin1(ProgId));
    }
    auto* mime = qobject_cast<HtmlToMime*>(made);
    // An object of another class is deleted here, and the caller gets a null pointer.
    if (!mime)
        delete made;
    return std::unique_ptr<HtmlToMime>(mime);
}

std::optional<OutgoingMessage> HtmlToMime::GetEmail(const QString& file)
{
    // Images larger than 16 MiB stay links instead of being embedded.
    constexpr qint64 maxImage = 16 * 1024 * 1024;
    QFile in(file);
    if (!vrt::isRegularFile(file) || !in.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("%1: %2").arg(file, in.errorString());
        return std::nullopt;
    }
    OutgoingMessage message;
    // The file is read as UTF-8.
    message.htmlBody = QString::fromUtf8(in.readAll());
    // The plain body is derived before the image sources are rewritten, so it never shows "cid:"
    // names.
    message.plainBody = mailHtmlToPlainText(message.htmlBody);
    const QDir folder = QFileInfo(file).absoluteDir();
    const QMimeDatabase types;
    // Local images inside the file's folder go along as inline parts; anything else stays a
    // link, so a message never carries a file from elsewhere on the disk.
    static const QRegularExpression img(QStringLiteral("(<img\\b[^>]*?\\bsrc\\s*=\\s*)([\"'])([^\"']*)\\2"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString html;
    qsizetype last = 0;
    QHash<QString, QString> cids;
    auto it = img.globalMatch(message.htmlBody);
    while (it.hasNext()) {
        const auto m = it.next();
        QString src = m.captured(3);
        const QUrl url(src);
        QString path;
        // file: URLs give a local path, and a scheme-less source is percent-decoded and taken
        // relative to the HTML file's folder. Any other scheme, such as http, leaves path empty
        // and the source unchanged.
        if (url.isLocalFile())
            path = url.toLocalFile();
        else if (url.scheme().isEmpty())
            path = folder.filePath(QUrl::fromPercentEncoding(src.toUtf8()));
        QString replacement = src;
        if (!path.isEmpty()) {
            const QFileInfo info(path);
            // A regular file that is not a symlink, is at most 16 MiB and whose canonical path
            // lies inside the folder is embedded; "../x.png" or a symlink stays a link.
            if (vrt::isRegularFile(info.absoluteFilePath()) && !info.isSymLink() && info.size() <= maxImage
                && vrt::isInsideFolder(folder.canonicalPath(), info.canonicalFilePath())) {
                // Keyed by absolute path, so an image used twice becomes a single part with a
                // single id.
                QString& cid = cids[info.absoluteFilePath()];
                if (cid.isEmpty()) {
                    QFile f(info.absoluteFilePath());
                    // If the file cannot be opened, cid stays empty and the source is left as it
                    // was; a later use of the same image tries to open it again.
                    if (f.open(QIODevice::ReadOnly)) {
                        MailPart part;
                        part.data = f.readAll();
                        part.filename = vrt::safeFileName(info.fileName());
                        part.contentType = types.mimeTypeForFileNameAndData(info.fileName(), part.data).name();
                        // cids.size() already counts the new entry, so the first image gets
                        // "part1." followed by 12 hex digits of a fresh UUID and "@velmora".
                        cid = QStringLiteral("part%1.%2@velmora").arg(cids.size()).arg(
                            QUuid::createUuid().toString(QUuid::Id128).left(12));
                        part.contentId = cid;
                        part.related = true;
                        message.addRelated(part);
                    }
                }
                if (!cid.isEmpty())
                    replacement = QStringLiteral("cid:") + cid;
            }
        }
        // The output copies the text up to the start of the source value, then the replacement;
        // the quotes lie outside the capture and are kept.
        html += message.htmlBody.mid(last, m.capturedStart(3) - last) + replacement;
        last = m.capturedEnd(3);
    }
    // The text after the last image is copied unchanged.
    html += message.htmlBody.mid(last);
    message.htmlBody = html;
    // Success clears any error left by an earlier call.
    m_error.clear();
    return message;
}

} // namespace controls
