#pragma once
// A real limit on the process's address space (RLIMIT_AS) for a stretch of a test: what the
// process maps now and `room` bytes more, so a new thread's stack (8 MiB) no longer fits.
#include <QFile>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

// Whether a limit on the address space can be tried in this build: the sanitizers map their
// shadow memory as they go and fail under one.
constexpr bool addressLimitWorks()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

class ScopedAddressRoom {
public:
    explicit ScopedAddressRoom(rlim_t room)
    {
        // The C library keeps the stacks of ended threads (up to 40 MiB) for the next ones:
        // parked threads hold them, so a new thread needs a new mapping.
        for (int i = 0; i < 8; ++i)
            m_parked.emplace_back([this] {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_released; });
            });
        m_set = ::getrlimit(RLIMIT_AS, &m_old) == 0;
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!m_set || !statm.open(QIODevice::ReadOnly)) {
            m_set = false;
            return;
        }
        const rlim_t mapped = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(::sysconf(_SC_PAGESIZE));
        rlimit lowered = m_old;
        lowered.rlim_cur = mapped + room;
        m_set = ::setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~ScopedAddressRoom()
    {
        if (m_set)
            ::setrlimit(RLIMIT_AS, &m_old);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_parked)
            t.join();
    }
    ScopedAddressRoom(const ScopedAddressRoom&) = delete;
    ScopedAddressRoom& operator=(const ScopedAddressRoom&) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::vector<std::thread> m_parked;
};

} // namespace testsupport
