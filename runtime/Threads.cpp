#include "runtime/Threads.h"

#include "runtime/RegionalTexts.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace vrt {
namespace {

std::mutex g_mutex;
std::map<int, ThreadHook> g_start, g_end;
int g_nextHook = 1;
std::atomic<int> g_nextThread{1};

std::vector<ThreadHook> snapshot(const std::map<int, ThreadHook>& hooks)
{
    std::lock_guard<std::mutex> l(g_mutex);
    std::vector<ThreadHook> out;
    for (const auto& [id, h] : hooks)
        out.push_back(h);
    return out;
}

} // namespace

int addThreadStartHook(ThreadHook hook)
{
    std::lock_guard<std::mutex> l(g_mutex);
    g_start[g_nextHook] = std::move(hook);
    return g_nextHook++;
}

int addThreadEndHook(ThreadHook hook)
{
    std::lock_guard<std::mutex> l(g_mutex);
    g_end[g_nextHook] = std::move(hook);
    return g_nextHook++;
}

void removeThreadHook(int id)
{
    std::lock_guard<std::mutex> l(g_mutex);
    g_start.erase(id);
    g_end.erase(id);
}

void runThreadStartHooks()
{
    for (auto& h : snapshot(g_start))
        h();
}

void runThreadEndHooks()
{
    auto hooks = snapshot(g_end);
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        (*it)();
}

// A thread is refused when the system has none to spare: its stack or its start failed
// (std::system_error), or so did a copy of the body (std::bad_alloc).
std::thread startPlainThread(const std::function<void()>& body)
{
    try {
        return std::thread(body);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return {};
}

std::thread startThread(const std::function<void()>& body)
{
    try {
        return std::thread([body] {
            runThreadStartHooks();
            body();
            runThreadEndHooks();
        });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return {};
}

QString notEnoughMemoryText() { return translated(QStringLiteral("Nema dovoljno memorije")); }

namespace {
std::atomic<int> g_failedStarts{0};
QtMessageHandler g_previousHandler = nullptr;

// QThread says a start that failed only in its message, on the starting thread, at once: a
// critical one with the system's reason (qErrnoWarning), a warning in other Qt versions.
void countFailedStarts(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg) && text.startsWith(QLatin1String("QThread::start: Thread creation error")))
        ++g_failedStarts;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}
} // namespace

bool keepSharedPoolThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int count = std::max(1, pool->maxThreadCount());
    // A piece of painting needs little stack; the default (8 MiB) is what fails first.
    pool->setStackSize(512 * 1024);
    pool->setExpiryTimeout(-1);
    // Each held until all are started, so that each start makes a thread of its own.
    auto go = std::make_shared<QSemaphore>();
    g_failedStarts = 0;
    g_previousHandler = qInstallMessageHandler(countFailedStarts);
    for (int i = 0; i < count; ++i)
        pool->start([go] { go->acquire(); });
    qInstallMessageHandler(g_previousHandler);
    go->release(count);
    return g_failedStarts < count;
}

void endWithoutPoolThreads(int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}

int endOfMain(int code)
{
    if (g_failedStarts > 0)
        endWithoutPoolThreads(code);
    return code;
}

int threadNumber()
{
    thread_local int number = g_nextThread++;
    return number;
}

} // namespace vrt
