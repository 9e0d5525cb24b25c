#include "protocols/MailManager.h"

#include "runtime/ComponentRegistry.h"
#include "runtime/RegionalTexts.h"

#include "protocols/CurlLibrary.h"
#include "runtime/CallOut.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>

namespace controls {
namespace {

// Why no session could be made: libcurl could not be opened (it is tried again next time), or
// it had no memory for one.
QString sessionNotStarted()
{
    const std::string why = curl::whyNotOpen();
    return why.empty() ? QStringLiteral("libcurl could not start a session")
                       : QStringLiteral("libcurl could not be loaded: ") + QString::fromLocal8Bit(why.c_str());
}

CURL* handle(void* p) { return static_cast<CURL*>(p); }

} // namespace

MailManager::MailManager(QObject* parent) : QObject(parent) {}

void MailManager::registerComponent()
{
    vrt::ComponentRegistry::instance().registerFactory(QString::fromLatin1(ProgId),
                                                       [](QWidget*) { return new MailManager; });
}

std::unique_ptr<MailManager> MailManager::createByProgId()
{
    auto& registry = vrt::ComponentRegistry::instance();
    QObject* made = registry.create(QString::fromLatin1(ProgId));
    if (!made) {
        registerComponent();
        made = registry.create(QString::fromLatin1(ProgId));
    }
    auto* mail = qobject_cast<MailManager*>(made);
    if (!mail)
        delete made;
    return std::unique_ptr<MailManager>(mail);
}

MailManager::~MailManager()
{
    Pop3EndSession();
    CloseSmtpConnection();
}

size_t MailManager::answer(char* data, size_t size, size_t n, void* self)
{
    const QByteArray line = QByteArray(data, qsizetype(std::min<size_t>(size * n, 512))).trimmed();
    if (line.startsWith("-ERR"))
        static_cast<MailManager*>(self)->m_refusal = QString::fromUtf8(line.mid(4)).trimmed();
    return size * n;
}

size_t MailManager::smtpAnswer(char* data, size_t size, size_t n, void* self)
{
    // libcurl hands every reply line here. A reply of several lines ("552-...", then
    // "552 ...") is kept whole, as far as a few lines go.
    auto* m = static_cast<MailManager*>(self);
    // The answer to a QUIT at the close says nothing of the message.
    if (!m->m_upload)
        return size * n;
    const QByteArray line = QByteArray(data, qsizetype(std::min<size_t>(size * n, 512))).trimmed();
    const bool coded = line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1]))
                       && std::isdigit(uchar(line[2]));
    if (!coded)
        return size * n;
    const QString words = QString::fromUtf8(line.mid(4)).trimmed();
    if (m->m_smtpReply.size() < 1024)
        m->m_smtpReply += (m->m_smtpReply.isEmpty() ? QString() : QStringLiteral(" ")) + words;
    if (line.size() > 3 && line[3] == '-')
        return size * n;
    // Only a no the send did not get past is its reason: a server that refused EHLO and then
    // took HELO, the envelope and the data did not refuse the message. The goodbye to the
    // QUIT that follows a refusal moves nothing on.
    if (line[0] == '4' || line[0] == '5')
        m->m_refusal = QString::fromLatin1(line.left(3)) + QLatin1Char(' ') + m->m_smtpReply;
    else if (!line.startsWith("221"))
        m->m_refusal.clear();
    m->m_smtpReply.clear();
    return size * n;
}

size_t MailManager::write(char* data, size_t size, size_t n, void* self)
{
    auto* m = static_cast<MailManager*>(self);
    const size_t bytes = size * n;
    // A short count makes libcurl end the transfer: nothing beyond a cap is ever held.
    m->m_received += qint64(bytes);
    if (m->m_received > m->MaxMessageBytes) {
        m->m_failure = Failure::TooLarge;
        return 0;
    }
    const char* p = data;
    const char* const end = data + bytes;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        m->m_lineLength += (eol ? eol : end) - p;
        if (m->m_lineLength > m->MaxLineBytes) {
            m->m_failure = Failure::LineTooLong;
            return 0;
        }
        if (!eol)
            break;
        m->m_lineLength = 0;
        p = eol + 1;
    }
    // libcurl hands a POP3 message over a line at a time: the bytes are copied in place, which
    // costs a fraction of a general insert for each of a message's hundreds of lines.
    QByteArray& sink = *m->m_sink;
    const qsizetype at = sink.size();
    sink.resize(at + qsizetype(bytes));
    std::memcpy(sink.data() + at, data, bytes);
    return bytes;
}

int MailManager::xferInfo(void* self, long long, long long now, long long, long long)
{
    auto* m = static_cast<MailManager*>(self);
    if (m->abortFlag && m->abortFlag->load())
        return 1;
    if (now != m->m_lastBytes) {
        m->m_lastBytes = now;
        // A slot that deletes the manager ends its transfer.
        if (!CallOut(m).survives([&] { emit m->bytesArrived(); }))
            return 1;
    }
    return 0;
}

bool MailManager::ensureSession()
{
    const QString key = QStringList{MailHost, QString::number(MailPort), QString::number(PopSsl),
                                    PopUsername, PopPassword, CaFile}
                            .join(QChar(0));
    if (m_curl && key == m_sessionKey)
        return true;
    Pop3EndSession();
    if (!m_curl.make()) {
        m_error = sessionNotStarted();
        return false;
    }
    m_sessionKey = key;
    CURL* c = handle(m_curl.get());
    curl::api().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl::api().easy_setopt(c, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl::api().easy_setopt(c, CURLOPT_USERNAME, PopUsername.toUtf8().constData());
    curl::api().easy_setopt(c, CURLOPT_PASSWORD, PopPassword.toUtf8().constData());
    curl::api().easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(ConnectTimeoutSeconds));
    curl::api().easy_setopt(c, CURLOPT_WRITEFUNCTION, &MailManager::write);
    curl::api().easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl::api().easy_setopt(c, CURLOPT_HEADERFUNCTION, &MailManager::answer);
    curl::api().easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl::api().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl::api().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &MailManager::xferInfo);
    curl::api().easy_setopt(c, CURLOPT_XFERINFODATA, this);
    applyTls(c, PopSsl == 2);
    return true;
}

void MailManager::applyLimits(void* curl)
{
    CURL* c = handle(curl);
    // libcurl measures both: no byte moved for this long, and no answer owed by the server
    // for this long (the wait for the reply after the data, or after a command).
    const long stall = std::max(1, StallSeconds);
    curl::api().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl::api().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stall);
    curl::api().easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, stall);
}

int MailManager::waitedSeconds(void* curl) const
{
    const int stall = std::max(1, StallSeconds);
    // Until the server has greeted and taken the login the connection's own bound runs as
    // well, and the shorter of the two ended the wait.
    curl_off_t started = 0;
    if (curl && curl::api().easy_getinfo(handle(curl), CURLINFO_PRETRANSFER_TIME_T, &started) == CURLE_OK && started == 0
        && ConnectTimeoutSeconds > 0)
        return std::min(stall, ConnectTimeoutSeconds);
    return stall;
}

bool MailManager::finish(int code, void* curl)
{
    const CURLcode rc = CURLcode(code);
    if (rc == CURLE_OK) {
        m_error.clear();
        m_failure = Failure::None;
        return true;
    }
    const QString curlText = QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer : curl::api().easy_strerror(rc));
    if (m_failure == Failure::TooLarge) {
        m_error = QStringLiteral("The server sent more than %1 bytes for one message").arg(MaxMessageBytes);
    } else if (m_failure == Failure::LineTooLong) {
        m_error = QStringLiteral("The server sent a line longer than %1 bytes").arg(MaxLineBytes);
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        m_failure = Failure::Stalled;
        m_waited = waitedSeconds(curl);
        m_error = QStringLiteral("The server was silent for %1 seconds (%2)").arg(m_waited).arg(curlText);
        m_componentWords = curlText;
    } else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY) {
        m_failure = Failure::Unreachable;
        m_error = curlText;
    } else if (rc == CURLE_LOGIN_DENIED) {
        m_failure = Failure::LoginRefused;
        m_error = curlText;
    } else if (!m_refusal.isEmpty() && curl == m_smtp.get()) {
        // The server answered, and its answer was no: nothing was taken, in its own words.
        m_failure = Failure::Refused;
        m_error = QStringLiteral("The server refused: ") + m_refusal;
    } else if (m_refusal.isEmpty()
               && (rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR || rc == CURLE_GOT_NOTHING || rc == CURLE_PARTIAL_FILE)) {
        m_failure = Failure::ConnectionLost;
        m_error = curlText;
    } else {
        m_failure = Failure::Other;
        // libcurl names a refused command only as an odd reply: the server's own words say why.
        m_error = m_refusal.isEmpty() ? curlText : QStringLiteral("The server refused: ") + m_refusal;
    }
    return false;
}

QString MailManager::LastFailureText() const
{
    if (m_failure == Failure::ConnectionLost)
        return vrt::translated(QStringLiteral("Veza s poslužiteljem je prekinuta.")) + QLatin1Char('\n') + m_error;
    if (m_failure == Failure::Stalled)
        return vrt::translated(QStringLiteral("Poslužitelj %1 s nije ništa poslao.")).arg(m_waited) + QLatin1Char('\n') + m_componentWords;
    return m_error;
}

void MailManager::applyTls(void* curl, bool required)
{
    CURL* c = handle(curl);
    if (required)
        curl::api().easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!CaFile.isEmpty())
        curl::api().easy_setopt(c, CURLOPT_CAINFO, CaFile.toLocal8Bit().constData());
    curl::api().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, VerifyPeer ? 1L : 0L);
    curl::api().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, VerifyPeer ? 2L : 0L);
}

bool MailManager::perform(const QString& path, const char* command, bool noBody, QByteArray* out,
                          bool* reconnected)
{
    if (!ensureSession())
        return false;
    CURL* c = handle(m_curl.get());
    const int port = MailPort > 0 ? MailPort : (PopSsl == 1 ? 995 : 110);
    const QString host = MailHost.contains(QLatin1Char(':')) && !MailHost.startsWith(QLatin1Char('['))
                             ? QLatin1Char('[') + MailHost + QLatin1Char(']')
                             : MailHost;
    const QString url = QStringLiteral("%1://%2:%3/%4")
                            .arg(PopSsl == 1 ? QStringLiteral("pop3s") : QStringLiteral("pop3"), host)
                            .arg(port)
                            .arg(path);
    QByteArray sink;
    curl::api().easy_setopt(c, CURLOPT_URL, url.toUtf8().constData());
    curl::api().easy_setopt(c, CURLOPT_CUSTOMREQUEST, command);
    curl::api().easy_setopt(c, CURLOPT_NOBODY, noBody ? 1L : 0L);
    applyLimits(c);
    m_sink = out ? out : &sink;
    m_received = 0;
    m_lineLength = 0;
    m_failure = Failure::None;
    m_errorBuffer[0] = 0;
    m_refusal.clear();
    m_lastBytes = -1;
    if (waitingFlag)
        *waitingFlag = true;
    const CURLcode rc = curl::api().easy_perform(c);
    if (waitingFlag)
        *waitingFlag = false;
    m_sink = nullptr;
    if (reconnected) {
        long connects = 0;
        curl::api().easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects);
        *reconnected = connects > 0;
    }
    return finish(rc, c);
}

std::optional<QStringList> MailManager::GetUidls()
{
    QByteArray listing;
    if (!perform(QString(), "UIDL", false, &listing))
        return std::nullopt;
    m_numbers.clear();
    m_repeated.clear();
    // A listing may come on a new connection, whose sizes are listed anew.
    m_sizes.clear();
    m_sizesListed = false;
    QStringList uidls;
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        bool ok = false;
        const int n = f.size() >= 2 ? f[0].toInt(&ok) : 0;
        if (!ok || n <= 0)
            continue;
        const QString uidl = QString::fromLatin1(f[1]);
        if (m_numbers.contains(uidl)) {
            m_repeated.append(n);
            continue;
        }
        m_numbers.insert(uidl, n);
        uidls.append(uidl);
    }
    return uidls;
}

std::optional<QByteArray> MailManager::fetchHeaders(int number)
{
    QByteArray head;
    const QByteArray command = "TOP " + QByteArray::number(number) + " 0";
    if (!perform(QString(), command.constData(), false, &head))
        return std::nullopt;
    return head;
}

std::optional<int> MailManager::numberOf(const QString& uidl)
{
    if (m_numbers.isEmpty() && !GetUidls())
        return std::nullopt;
    const auto it = m_numbers.constFind(uidl);
    if (it == m_numbers.cend()) {
        m_error = QStringLiteral("No message with the unique id ") + uidl;
        return std::nullopt;
    }
    return *it;
}

bool MailManager::listedSize(int number, std::optional<qint64>* size, bool* reconnected)
{
    *reconnected = false;
    if (!m_sizesListed) {
        QByteArray listing;
        if (!perform(QString(), "LIST", false, &listing, reconnected)) {
            // A server that refuses the listing still has its messages fetched, by their end
            // line alone.
            if (m_failure != Failure::Other && m_failure != Failure::TooLarge && m_failure != Failure::LineTooLong)
                return false;
            listing.clear();
        }
        m_sizes.clear();
        for (const QByteArray& line : listing.split('\n')) {
            const QList<QByteArray> f = line.trimmed().split(' ');
            bool numberOk = false, sizeOk = false;
            const int n = f.size() >= 2 ? f[0].toInt(&numberOk) : 0;
            const qint64 octets = numberOk ? f[1].toLongLong(&sizeOk) : 0;
            if (numberOk && sizeOk && n > 0 && octets >= 0)
                m_sizes.insert(n, octets);
        }
        m_sizesListed = true;
    }
    const auto it = m_sizes.constFind(number);
    *size = it == m_sizes.cend() ? std::nullopt : std::optional<qint64>(*it);
    return true;
}

bool MailManager::serverClosed()
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (!m_curl || curl::api().easy_getinfo(handle(m_curl.get()), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK
        || socket == CURL_SOCKET_BAD)
        return false; // not known: the end line and the listed size decide
    char byte = 0;
    const ssize_t n = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

std::optional<QByteArray> MailManager::fetchRaw(const QString& uidl)
{
    bool askedAgain = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<int> n = numberOf(uidl);
        if (!n)
            return std::nullopt;
        std::optional<qint64> listed;
        bool reconnected = false;
        if (!listedSize(*n, &listed, &reconnected))
            return std::nullopt;
        if (reconnected) {
            // A new session may number its messages otherwise: they are listed anew.
            m_numbers.clear();
            continue;
        }
        QByteArray raw;
        if (!perform(QString::number(*n), nullptr, false, &raw, &reconnected))
            return std::nullopt;
        if (reconnected) {
            // A new connection is a new POP3 session whose message numbers may differ: check
            // that the number still names the same message before trusting what came back,
            // against that session's listing.
            if (!GetUidls())
                return std::nullopt;
            if (m_numbers.value(uidl) != *n)
                continue;
            if (!listedSize(*n, &listed, &reconnected))
                return std::nullopt;
            if (reconnected) {
                m_numbers.clear();
                continue;
            }
        }
        // libcurl ends a message at a closed connection as it ends one at its end line, and
        // hands over the line end before the end line only when that came: a message cut off
        // lacks it, or the server has closed the connection, or it is shorter than listed.
        const bool endLine = raw.endsWith("\r\n");
        const bool closed = serverClosed();
        const bool shortOfListing = listed && raw.size() < *listed;
        if (endLine && !closed && !shortOfListing)
            return raw;
        if (endLine && !closed && !askedAgain) {
            // Whole by its end line on an open connection, yet shorter than listed: asked once
            // more, and the same length again is the listing's error, not a cut.
            askedAgain = true;
            QByteArray again;
            if (!perform(QString::number(*n), nullptr, false, &again, &reconnected))
                return std::nullopt;
            if (!reconnected && again.size() == raw.size() && again.endsWith("\r\n") && !serverClosed())
                return again;
        }
        m_failure = Failure::ConnectionLost;
        // Told to the user as the receive's notice words, in the program's language.
        m_error = listed ? vrt::translated(QStringLiteral("Poruka %1 prekinuta je nakon %2 od %3 bajtova koje je poslužitelj naveo."))
                               .arg(*n)
                               .arg(raw.size())
                               .arg(*listed)
                         : vrt::translated(QStringLiteral("Poruka %1 prekinuta je nakon %2 bajtova.")).arg(*n).arg(raw.size());
        Pop3EndSession();
        return std::nullopt;
    }
    m_error = QStringLiteral("The server renumbered its messages during the transfer");
    return std::nullopt;
}

std::optional<MimeMessage> MailManager::FetchEmail(const QString& uidl)
{
    std::optional<QByteArray> raw = fetchRaw(uidl);
    if (!raw)
        return std::nullopt;
    return MimeMessage::fromBytes(*raw);
}

bool MailManager::DeleteByUidl(const QString& uidl)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<int> n = numberOf(uidl);
        if (!n)
            return false;
        bool reconnected = false;
        // On a fresh connection the number is checked first, so the wrong message is never
        // deleted.
        if (!perform(QString(), "NOOP", true, nullptr, &reconnected))
            return false;
        if (reconnected) {
            m_numbers.clear();
            continue;
        }
        if (!perform(QString::number(*n), "DELE", true, nullptr))
            return false;
        m_numbers.remove(uidl);
        return true;
    }
    return false;
}

size_t MailManager::read(char* data, size_t size, size_t n, void* self)
{
    // libcurl asks for the data only once the server has said to go on after DATA.
    auto* m = static_cast<MailManager*>(self);
    if (m->m_sendStage == SendStage::BeforeData)
        m->m_sendStage = SendStage::InData;
    const qint64 got = m->m_upload->read(data, qint64(size * n));
    if (got < 0)
        return CURL_READFUNC_ABORT;
    m->m_uploaded += got;
    // From here the end of the data may reach the server at any moment.
    if (got == 0 || m->m_uploaded.load() >= m->m_uploadSize.load())
        m->m_sendStage = SendStage::AfterData;
    return size_t(got);
}

bool MailManager::SendEmail(OutgoingMessage& message)
{
    m_sendStage = SendStage::BeforeData;
    m_uploaded = 0;
    // Small messages are built in memory; one with large attachments goes through a private
    // temporary file, so it is never held in memory whole.
    qint64 attached = 0;
    for (const QString& path : message.attachmentPaths())
        attached += QFileInfo(path).size();
    if (attached < 4 * 1024 * 1024) {
        std::optional<QByteArray> bytes = message.toBytes();
        if (!bytes) {
            m_error = message.LastErrorText();
            return false;
        }
        QBuffer buffer(&*bytes);
        buffer.open(QIODevice::ReadOnly);
        return sendRaw(message.fromAddress(), message.envelopeRecipients(), buffer);
    }
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/velmora-mail-XXXXXX"));
    if (!file.open() || !message.writeToFile(file.fileName())) {
        m_error = message.LastErrorText().isEmpty() ? file.errorString() : message.LastErrorText();
        return false;
    }
    QFile built(file.fileName());
    if (!built.open(QIODevice::ReadOnly)) {
        m_error = built.errorString();
        return false;
    }
    return sendRaw(message.fromAddress(), message.envelopeRecipients(), built);
}

bool MailManager::sendRaw(const QString& from, const QStringList& recipients, QIODevice& source)
{
    m_sendStage = SendStage::BeforeData;
    m_failure = Failure::Other;
    if (SmtpHost.trimmed().isEmpty()) {
        m_error = QStringLiteral("No SMTP host is set");
        return false;
    }
    if (recipients.isEmpty()) {
        m_error = QStringLiteral("The message has no recipient");
        return false;
    }
    const bool implicitTls = SmtpSsl == 3 || (SmtpSsl == 1 && (SmtpPort == 0 || SmtpPort == 465));
    const int port = SmtpPort > 0 ? SmtpPort : (implicitTls ? 465 : 25);
    const QString key = QStringList{SmtpHost, QString::number(port), QString::number(SmtpSsl), SmtpUserName,
                                    SmtpPassword, CaFile}
                            .join(QChar(0));
    if (m_smtp && key != m_smtpKey)
        CloseSmtpConnection();
    if (!m_smtp) {
        if (!m_smtp.make()) {
            m_error = sessionNotStarted();
            return false;
        }
        m_smtpKey = key;
    }
    CURL* c = handle(m_smtp.get());
    const QString host = SmtpHost.contains(QLatin1Char(':')) && !SmtpHost.startsWith(QLatin1Char('['))
                             ? QLatin1Char('[') + SmtpHost.trimmed() + QLatin1Char(']')
                             : SmtpHost.trimmed();
    const QString url = QStringLiteral("%1://%2:%3")
                            .arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                            .arg(port);
    curl::api().easy_setopt(c, CURLOPT_URL, url.toUtf8().constData());
    curl::api().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl::api().easy_setopt(c, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl::api().easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(ConnectTimeoutSeconds));
    if (!SmtpUserName.isEmpty()) {
        curl::api().easy_setopt(c, CURLOPT_USERNAME, SmtpUserName.toUtf8().constData());
        curl::api().easy_setopt(c, CURLOPT_PASSWORD, SmtpPassword.toUtf8().constData());
    }
    applyTls(c, SmtpSsl != 0 && !implicitTls);
    const QByteArray sender = '<' + from.toUtf8() + '>';
    curl::api().easy_setopt(c, CURLOPT_MAIL_FROM, sender.constData());
    CurlListHolder list;
    for (const QString& r : recipients) {
        // A recipient that cannot be listed fails the send rather than silently missing out.
        if (!list.append(('<' + r.toUtf8() + '>').constData())) {
            m_error = QStringLiteral("libcurl could not list the recipients");
            return false;
        }
    }
    curl::api().easy_setopt(c, CURLOPT_MAIL_RCPT, list.get());
    // libcurl's default stays: one refused recipient fails the whole send, so the user never
    // believes it reached everyone.
    curl::api().easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl::api().easy_setopt(c, CURLOPT_READFUNCTION, &MailManager::read);
    curl::api().easy_setopt(c, CURLOPT_READDATA, this);
    curl::api().easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(source.size()));
    curl::api().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl::api().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &MailManager::xferInfo);
    curl::api().easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl::api().easy_setopt(c, CURLOPT_HEADERFUNCTION, &MailManager::smtpAnswer);
    curl::api().easy_setopt(c, CURLOPT_HEADERDATA, this);
    applyLimits(c);
    m_refusal.clear();
    m_smtpReply.clear();
    m_upload = &source;
    m_uploadSize = source.size();
    m_uploaded = 0;
    m_sendStage = SendStage::BeforeData;
    m_failure = Failure::None;
    m_errorBuffer[0] = 0;
    if (waitingFlag)
        *waitingFlag = true;
    const CURLcode rc = curl::api().easy_perform(c);
    if (waitingFlag)
        *waitingFlag = false;
    curl::api().easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    m_upload = nullptr;
    return finish(rc, c);
}

void MailManager::CloseSmtpConnection()
{
    // After a failure the server is not waited on for a QUIT: a silent one would hold the
    // close for another whole bound. The line is cut, and the cleanup finds it gone.
    if (m_smtp && m_failure != Failure::None) {
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl::api().easy_getinfo(handle(m_smtp.get()), CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK
            && socket != CURL_SOCKET_BAD)
            ::shutdown(socket, SHUT_RDWR);
    }
    m_smtp.reset();
    m_smtpKey.clear();
}

bool MailManager::Pop3EndSessionConfirmed()
{
    if (!m_curl) {
        m_failure = Failure::Other;
        m_error = QStringLiteral("There is no session to end");
        return false;
    }
    bool reconnected = false;
    const bool quit = perform(QString(), "QUIT", true, nullptr, &reconnected);
    const QString why = m_error;
    const Failure failure = m_failure;
    Pop3EndSession();
    if (quit && reconnected) {
        // A fresh connection's QUIT says nothing about the deletions of the lost one.
        m_failure = Failure::Other;
        m_error = QStringLiteral("The connection was lost before the session ended");
        return false;
    }
    m_failure = failure;
    m_error = quit ? QString() : QStringLiteral("QUIT: ") + why;
    return quit;
}

void MailManager::Pop3EndSession()
{
    m_curl.reset();
    m_sessionKey.clear();
    m_numbers.clear();
    m_sizes.clear();
    m_sizesListed = false;
}

} // namespace controls
