#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// A small POP3 server on 127.0.0.1 for protocol edge cases a real server will not produce
// (hostile unique ids, a server that goes quiet, sends without end or will not end the
// session, or refuses to delete a message). Serves one connection at a time on its own
// thread; accepts any USER/PASS. LIST gives each message's size, as a real server does. DELE takes effect when QUIT is answered "+OK", as on a real
// server.
class FakePop3 {
public:
    enum class Behaviour {
        Normal,
        SilentAfterConnect,
        SilentOnRetrieve,
        StallMidRetrieve, // sends the first half of the message, then nothing
        EndlessLine,      // answers RETR with one line that never ends
        RefuseQuit,       // answers QUIT with -ERR and deletes nothing
        RefusePassword,   // answers PASS with -ERR, as for a wrong password
        HangUpOnRetrieve, // closes the connection on RETR without a word
        CutMidRetrieve,   // sends the first bytes of the message (`setCutAt`), then closes the connection
        HangUpOnDelete,   // closes the connection on DELE without a word
    };

    FakePop3();
    ~FakePop3();

    void addMessage(const QString& uidl, const QByteArray& message);
    void setBehaviour(Behaviour b) { m_behaviour = b; }
    // The RETR behaviours apply to this message number only (0: every message).
    void setHostileMessage(int number) { m_hostile = number; }
    // Where CutMidRetrieve cuts the message as sent (dot-stuffed), in bytes after "+OK"; 0: half.
    void setCutAt(qint64 bytes) { m_cutAt = bytes; }
    // LIST gives every size this many bytes above what is sent, as a server that miscounts.
    void setListedExtra(qint64 bytes) { m_listedExtra = bytes; }
    // DELE of the message with this unique id is answered "-ERR " and `reason`; the message stays.
    void refuseDelete(const QString& uidl, const QByteArray& reason);
    // Runs `meanwhile` on the server's thread once, when the first command with this verb
    // (UIDL, DELE, ...) comes, before it is answered: another program acting while the
    // client waits on the server.
    void beforeAnswering(const QString& verb, std::function<void()> meanwhile);
    bool start();
    void stop();
    quint16 port() const { return m_port; }
    // Every command line received, in order.
    QStringList commands() const;
    // The unique ids the server still holds.
    QStringList held() const;
    // Bytes of the endless line sent so far.
    qint64 endlessBytes() const { return m_endless; }
    // `message` as a client gets it from RETR: every line ended by CR LF, and a line end after
    // the message's own last one (an empty line more where it ends with one).
    static QByteArray received(const QByteArray& message);

private:
    void serve();
    void session(int fd);

    std::vector<std::pair<QString, QByteArray>> m_messages;
    std::atomic<Behaviour> m_behaviour{Behaviour::Normal};
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_endless{0};
    std::atomic<int> m_hostile{0};
    std::atomic<qint64> m_cutAt{0};
    std::atomic<qint64> m_listedExtra{0};
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QStringList m_commands;
    std::vector<std::pair<QString, QByteArray>> m_refusedDeletes;
    QString m_hookVerb;
    std::function<void()> m_hook;
};

} // namespace testsupport
