/*
 * Binds a loopback TCP socket to a port the kernel picks, listens and reads that port back; a
 * thread then accepts each connection and holds it open without reading or writing, so a client
 * waits for a greeting that never comes. The count is atomic so the test's thread can read it
 * while the server's thread adds to it. If any setup step fails, port() stays 0 and no thread
 * runs.
 */
#pragma once
#include <QtGlobal>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

// A server that takes connections and never says a word; counts the connections it took.
class SilentServer {
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so sin_port is 0 and bind takes any free port, which getsockname then reports.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                // The 50 ms timeout bounds how long the destructor waits for the loop to see
                // m_stop.
                if (::poll(&p, 1, 50) == 1) {
                    const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (c >= 0) {
                        m_taken.push_back(c);
                        ++m_connections;
                    }
                }
            }
        });
    }
    ~SilentServer()
    {
        m_stop = true;
        // Joined before the accepted sockets are closed, as the thread no longer touches m_taken
        // after that.
        if (m_thread.joinable())
            m_thread.join();
        for (int c : m_taken)
            ::close(c);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::vector<int> m_taken; // the server thread's own
    std::thread m_thread;
};

} // namespace testsupport
