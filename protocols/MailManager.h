#pragma once
#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

#include "protocols/CurlEasyHolder.h"
#include "protocols/MimeMessage.h"
#include "protocols/OutgoingMessage.h"

namespace controls {

// The mail manager: POP3 over libcurl, one connection per session, messages left on the
// server unless deleted. Set the five server properties, then call the operations; the
// connection stays open between calls until Pop3EndSession or a change of server.
class MailManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* ProgId = "ChilkatMail2.ChilkatMailMan2.1";

    explicit MailManager(QObject* parent = nullptr);
    ~MailManager() override;

    // Registers the factory under ProgId.
    static void registerComponent();
    // Made by program identifier, registering once more when that fails; nothing when it
    // still fails.
    static std::unique_ptr<MailManager> createByProgId();

    QString MailHost;
    QString PopUsername;
    QString PopPassword;
    int MailPort = 0; // 0: 110, or 995 with PopSsl 1
    int PopSsl = 0;   // 0 plain, 1 TLS from the start (pop3s), 2 STARTTLS, required

    // Trust for TLS servers: extra CA file (a test server's own certificate) and whether the
    // peer must be verified at all.
    QString CaFile;
    bool VerifyPeer = true;
    int ConnectTimeoutSeconds = 30;

    // Bounds on every exchange: a server that sends or takes nothing for StallSeconds (also
    // while it owes an answer) ends it, and so does a message, listing or line from the server
    // above its cap, before it fills memory.
    int StallSeconds = 60;
    qint64 MaxMessageBytes = qint64(64) << 20;
    qint64 MaxLineBytes = qint64(1) << 20;

    // Why the last operation failed, as far as the caller acts on it.
    // Unreachable: no connection to the server (name unknown, refused, no route);
    // LoginRefused: the server turned the user name or password down; ConnectionLost: the
    // connection broke off during an exchange; Refused: the SMTP server answered a command or
    // the message with a 4xx or 5xx reply, so it did not take the message.
    enum class Failure { None, Stalled, TooLarge, LineTooLong, Unreachable, LoginRefused, ConnectionLost, Refused, Other };
    Failure LastFailure() const { return m_failure; }
    // After a Stalled failure: how long the server was waited on, in seconds (the shorter of
    // StallSeconds and, before the greeting and login, ConnectTimeoutSeconds).
    int LastWaitedSeconds() const { return m_waited; }

    // While a transfer runs: a set flag aborts it.
    const std::atomic<bool>* abortFlag = nullptr;
    // Set while the program waits on the server (a transfer runs), clear while it does its own
    // work between transfers: a silence is the server's only while this is set.
    std::atomic<bool>* waitingFlag = nullptr;

    // The unique ids of the messages on the server in server order; nothing on failure. An id
    // the listing repeats is given once, for its first message.
    std::optional<QStringList> GetUidls();
    // The messages of the last listing whose id repeats an earlier message's: they cannot be
    // told apart from it by their id, so they cannot be fetched by it. Their numbers on the
    // server, in server order.
    const QList<int>& RepeatedUidlNumbers() const { return m_repeated; }
    // The header block of the message with this number on the server (TOP n 0); nothing when
    // the server does not give it.
    std::optional<QByteArray> fetchHeaders(int number);
    // The message with this unique id; nothing when it cannot be fetched. A message counts as
    // fetched only when its end line came on a connection the server still holds open and it
    // is not shorter than the server's listing said: one the connection cut off is a
    // ConnectionLost failure, never a message.
    std::optional<MimeMessage> FetchEmail(const QString& uidl);
    std::optional<QByteArray> fetchRaw(const QString& uidl);
    // True when the server accepted the deletion; it takes effect when the session ends.
    bool DeleteByUidl(const QString& uidl);
    void Pop3EndSession();
    // Ends the session with QUIT: true only when the server confirmed it on the connection that
    // took the deletions, so they have taken effect.
    bool Pop3EndSessionConfirmed();

    // SMTP: 0 plain; 1 TLS (from the start on port 465 or with no port given, else
    // STARTTLS); 2 STARTTLS, required; 3 TLS from the start on any port. A user name means
    // AUTH with it and the password.
    QString SmtpHost;
    QString SmtpUserName;
    QString SmtpPassword;
    int SmtpPort = 0; // 0: 25, or 465 with SmtpSsl 1
    int SmtpSsl = 0;

    // True when the server took the message for every recipient.
    bool SendEmail(OutgoingMessage& message);
    // After a failed send: how far it got. Before the data nothing was delivered and a new try
    // is safe; once the data went out whole the server may have taken the message although its
    // answer never came, and sending again may deliver it twice.
    enum class SendStage { BeforeData, InData, AfterData };
    SendStage LastSendStage() const { return m_sendStage; }
    // Bytes of the message handed to the server so far, and the message's size (for progress;
    // read from any thread).
    qint64 uploadedBytes() const { return m_uploaded.load(); }
    qint64 uploadSize() const { return m_uploadSize.load(); }
    // Sends bytes already built; the envelope comes from the caller.
    bool sendRaw(const QString& from, const QStringList& recipients, QIODevice& source);
    void CloseSmtpConnection();

    QString LastErrorText() const { return m_error; }
    // After a Refused failure: the server's reply as it wrote it ("552 5.3.4 Message too big").
    QString LastRefusal() const { return m_failure == Failure::Refused ? m_refusal : QString(); }
    // The last failure as a user is told it: where the program knows the cause (a lost
    // connection), a sentence of its own in the program's language, then the component's
    // words on a line of their own.
    QString LastFailureText() const;

signals:
    // Bytes arrived while a transfer runs; emitted on the thread that runs it.
    void bytesArrived();

private:
    bool ensureSession();
    void applyLimits(void* curl);
    // The libcurl result of a transfer on `curl` into m_error and m_failure.
    bool finish(int code, void* curl);
    // How long the transfer on `curl` that timed out waited on the server.
    int waitedSeconds(void* curl) const;
    bool perform(const QString& path, const char* command, bool noBody, QByteArray* out,
                 bool* reconnected = nullptr);
    std::optional<int> numberOf(const QString& uidl);
    // The size the server lists for message `number` in this session (LIST, asked once a
    // session); nothing when it lists none. False when the listing failed for the connection.
    bool listedSize(int number, std::optional<qint64>* size, bool* reconnected);
    // Whether the server has closed the session's connection (it sent its end of the stream).
    bool serverClosed();
    static int xferInfo(void* self, long long, long long, long long, long long);
    static size_t write(char* data, size_t size, size_t n, void* self);
    // The server's answer lines; a refusal is kept for the error text.
    static size_t answer(char* data, size_t size, size_t n, void* self);
    static size_t smtpAnswer(char* data, size_t size, size_t n, void* self);

    static size_t read(char* data, size_t size, size_t n, void* self);
    void applyTls(void* curl, bool required);

    CurlEasyHolder m_curl; // the POP3 session
    CurlEasyHolder m_smtp;
    QString m_smtpKey;
    QIODevice* m_upload = nullptr;
    std::atomic<qint64> m_uploaded{0};
    std::atomic<qint64> m_uploadSize{0};
    SendStage m_sendStage = SendStage::BeforeData;
    QByteArray* m_sink = nullptr;
    qint64 m_received = 0;
    qint64 m_lineLength = 0;
    Failure m_failure = Failure::None;
    int m_waited = 0;
    QString m_sessionKey;
    QHash<QString, int> m_numbers;
    QHash<int, qint64> m_sizes; // LIST of this session: message number -> octets
    bool m_sizesListed = false;
    QList<int> m_repeated;
    QString m_error;
    QString m_componentWords; // libcurl's own words for the last stall
    // The server's "-ERR" answer to the last command, without the "-ERR"; for SMTP its last
    // 4xx or 5xx reply, code and words, the lines of a reply of several joined.
    QString m_refusal;
    QString m_smtpReply; // the lines of an SMTP reply still to come whole
    long long m_lastBytes = -1;
    char m_errorBuffer[256] = {};
};

} // namespace controls
