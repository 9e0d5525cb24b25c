/*
 * A small POP3 server on a loopback port for tests, run on one background thread that serves one
 * connection at a time. Tests fill the mailbox with addMessage and refuseDelete and then call
 * start. held and commands read the shared state under the same mutex the server thread uses. A
 * behaviour setting makes the server stay silent, hang up, cut or stall a retrieval, stream an
 * endless line, or refuse a password or QUIT, so that client error paths can be driven. Deletions
 * reach the mailbox only at a successful QUIT.
 */
#include "tests/support/FakePop3.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace testsupport {
namespace {

// Loops because send may take only part of the buffer. MSG_NOSIGNAL turns a closed peer into an
// error return instead of SIGPIPE. Returns false on an error or a zero-byte send.
bool sendAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Ends every line with CRLF and drops a CR already there. With stuffed, it doubles a leading dot.
// A trailing newline yields an extra empty line: "a\nb\n" becomes "a\r\nb\r\n\r\n".
QByteArray linesEnded(const QByteArray& message, bool stuffed)
{
    QByteArray out;
    for (QByteArray line : message.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (stuffed && line.startsWith('.'))
            line.prepend('.');
        out += line + "\r\n";
    }
    return out;
}

QByteArray dotStuffed(const QByteArray& message) { return linesEnded(message, true); }

} // namespace

// The form a client should store: the same line endings, with no stuffing dots.
QByteArray FakePop3::received(const QByteArray& message) { return linesEnded(message, false); }

FakePop3::FakePop3() = default;

FakePop3::~FakePop3() { stop(); }

void FakePop3::addMessage(const QString& uidl, const QByteArray& message)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_messages.emplace_back(uidl, message);
}

void FakePop3::refuseDelete(const QString& uidl, const QByteArray& reason)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_refusedDeletes.emplace_back(uidl, reason);
}

// Port 0 lets the kernel choose the port, and getsockname reads back the number it picked.
bool FakePop3::start()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 4) != 0)
        return false;
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

// serve and session check m_stopping at least every 100 ms, so the join ends soon after the flag
// is set. The guard makes a second call, or a call when nothing was started, do nothing.
void FakePop3::stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    m_thread.join();
    ::close(m_listen);
}

QStringList FakePop3::held() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    QStringList out;
    for (const auto& m : m_messages)
        out << m.first;
    return out;
}

QStringList FakePop3::commands() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_commands;
}

// Sets a one-shot hook that runs on the server thread after the command is recorded and before it
// is answered. A later call replaces a hook that has not yet fired.
void FakePop3::beforeAnswering(const QString& verb, std::function<void()> meanwhile)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_hookVerb = verb.toUpper();
    m_hook = std::move(meanwhile);
}

void FakePop3::serve()
{
    // The 100 ms poll timeout lets the loop see m_stopping. Sessions run one after another, so a
    // second client waits in the listen backlog.
    while (!m_stopping) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd >= 0) {
            session(fd);
            ::close(fd);
        }
    }
}

void FakePop3::session(int fd)
{
    // Reads and discards input until the peer closes, recv fails, or the server stops.
    auto silent = [&] {
        // Hold the connection open without a word until the client gives up or we stop.
        char buf[256];
        while (!m_stopping) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0)
                return;
        }
    };
    // No greeting at all.
    if (m_behaviour == Behaviour::SilentAfterConnect)
        return silent();
    sendAll(fd, "+OK fake ready\r\n");
    QByteArray pending;
    std::vector<QString> deleted; // this session's DELEs, by unique id
    while (!m_stopping) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        // Bytes pile up until a CRLF arrives, and several commands from one read are handled in
        // order.
        pending.append(buf, n);
        qsizetype eol;
        while ((eol = pending.indexOf("\r\n")) >= 0) {
            const QByteArray line = pending.left(eol);
            pending.remove(0, eol + 2);
            const QString text = QString::fromLatin1(line);
            std::vector<std::pair<QString, QByteArray>> messages, refused;
            {
                std::lock_guard<std::mutex> l(m_mutex);
                m_commands.append(text);
                // The lists are copied under the lock, so replies are built without holding it
                // while tests call addMessage.
                messages = m_messages;
                refused = m_refusedDeletes;
            }
            const QString verb = text.section(QLatin1Char(' '), 0, 0).toUpper();
            // A missing or non-numeric argument gives 0, which fails every arg >= 1 check.
            const int arg = text.section(QLatin1Char(' '), 1, 1).toInt();
            std::function<void()> hook;
            {
                std::lock_guard<std::mutex> l(m_mutex);
                if (m_hook && verb == m_hookVerb)
                    hook = std::exchange(m_hook, nullptr);
            }
            // The mailbox is read again after the hook so the reply shows what the hook changed.
            // The refusal list is not read again.
            if (hook) {
                hook();
                std::lock_guard<std::mutex> l(m_mutex);
                messages = m_messages;
            }
            QByteArray reply;
            if (verb == QLatin1String("CAPA")) {
                reply = "+OK\r\nUSER\r\nUIDL\r\n.\r\n";
            } else if (verb == QLatin1String("UIDL")) {
                reply = "+OK\r\n";
                // Numbers are 1-based, in the current order of the mailbox.
                for (size_t i = 0; i < messages.size(); ++i)
                    reply += QByteArray::number(qulonglong(i + 1)) + ' ' + messages[i].first.toLatin1() + "\r\n";
                reply += ".\r\n";
            } else if (verb == QLatin1String("LIST") || verb == QLatin1String("STAT")) {
                // A message's size is what the client gets of it: the lines as sent, without
                // the dots that stuffing added.
                QByteArray lines;
                qint64 total = 0;
                for (size_t i = 0; i < messages.size(); ++i) {
                    const QByteArray sent = dotStuffed(messages[i].second);
                    // Example: ".a\nb" is stuffed to "..a\r\nb\r\n", which is 8 bytes. One byte
                    // comes off for the leading "..", giving 7, and then m_listedExtra is added.
                    const qint64 size = sent.size() - sent.count("\r\n..") - (sent.startsWith("..") ? 1 : 0) + m_listedExtra;
                    lines += QByteArray::number(qulonglong(i + 1)) + ' ' + QByteArray::number(size) + "\r\n";
                    total += size;
                }
                // STAT stops at this line. LIST adds one line per message and the terminator.
                reply = "+OK " + QByteArray::number(qulonglong(messages.size())) + ' ' + QByteArray::number(total) + "\r\n";
                if (verb == QLatin1String("LIST"))
                    reply += lines + ".\r\n";
            } else if (verb == QLatin1String("RETR") && arg >= 1 && size_t(arg) <= messages.size()) {
                // With m_hostile at 0 the behaviour applies to every RETR. Otherwise it applies
                // only to that message number: with 2, RETR 1 is served normally and RETR 2 is
                // not.
                const Behaviour b = m_hostile == 0 || arg == m_hostile ? m_behaviour.load() : Behaviour::Normal;
                if (b == Behaviour::SilentOnRetrieve)
                    return silent();
                if (b == Behaviour::HangUpOnRetrieve)
                    return;
                const QByteArray whole = dotStuffed(messages[size_t(arg - 1)].second);
                if (b == Behaviour::CutMidRetrieve) {
                    // Sends m_cutAt bytes, or half the message when that is unset, with no
                    // terminator. The connection is closed on return.
                    sendAll(fd, "+OK\r\n" + whole.left(m_cutAt > 0 ? m_cutAt.load() : whole.size() / 2));
                    return;
                }
                if (b == Behaviour::StallMidRetrieve) {
                    sendAll(fd, "+OK\r\n" + whole.left(whole.size() / 2));
                    return silent();
                }
                if (b == Behaviour::EndlessLine) {
                    // After a header start, 64 KiB blocks of x are sent with no line end until a
                    // send fails or the server stops. m_endless counts the bytes sent.
                    const QByteArray chunk(64 * 1024, 'x');
                    if (!sendAll(fd, "+OK\r\nSubject: "))
                        return;
                    while (!m_stopping && sendAll(fd, chunk))
                        m_endless += chunk.size();
                    return;
                }
                reply = "+OK\r\n" + whole + ".\r\n";
            } else if (verb == QLatin1String("TOP") && arg >= 1 && size_t(arg) <= messages.size()) {
                // The header block alone: no line of the body is asked for here.
                const QByteArray& whole = messages[size_t(arg - 1)].second;
                // The line count that TOP asks for is ignored. A message stored with bare LF has
                // no CRLFCRLF, so it is sent whole.
                const qsizetype end = whole.indexOf("\r\n\r\n");
                reply = "+OK\r\n" + dotStuffed(end < 0 ? whole : whole.left(end + 4)) + ".\r\n";
            } else if (verb == QLatin1String("DELE") && m_behaviour == Behaviour::HangUpOnDelete) {
                return;
            } else if (verb == QLatin1String("DELE") && arg >= 1 && size_t(arg) <= messages.size()) {
                const QString& uidl = messages[size_t(arg - 1)].first;
                const auto refusal = std::find_if(refused.begin(), refused.end(), [&](const auto& r) { return r.first == uidl; });
                if (refusal != refused.end()) {
                    reply = "-ERR " + refusal->second + "\r\n";
                } else {
                    // Only recorded here. A session that ends without a successful QUIT leaves the
                    // mailbox unchanged.
                    deleted.push_back(uidl);
                    reply = "+OK deleted\r\n";
                }
            } else if (verb == QLatin1String("QUIT") && m_behaviour == Behaviour::RefuseQuit) {
                // The session continues and the deletions are not applied.
                reply = "-ERR some deleted messages not removed\r\n";
            } else if (verb == QLatin1String("QUIT")) {
                {
                    std::lock_guard<std::mutex> l(m_mutex);
                    // Removes every message whose UIDL was deleted, duplicates included.
                    std::erase_if(m_messages, [&](const auto& m) {
                        return std::find(deleted.begin(), deleted.end(), m.first) != deleted.end();
                    });
                }
                sendAll(fd, "+OK bye\r\n");
                return;
            } else if (verb == QLatin1String("PASS") && m_behaviour == Behaviour::RefusePassword) {
                reply = "-ERR invalid user name or password\r\n";
            } else if (verb == QLatin1String("AUTH")) {
                reply = "-ERR use USER\r\n";
            } else if (verb == QLatin1String("RETR")) {
                reply = "-ERR no such message\r\n";
            } else {
                // USER, PASS, NOOP, unknown verbs, and an out-of-range TOP or DELE all get +OK.
                reply = "+OK\r\n";
            }
            if (!sendAll(fd, reply))
                return;
        }
    }
}

} // namespace testsupport
