#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace vrt {

// Per-thread data: one T per thread, made on first use (or at thread start through a start
// hook) and destroyed when the thread ends.
template <class T>
T& perThread()
{
    thread_local std::unique_ptr<T> instance;
    if (!instance)
        instance = std::make_unique<T>();
    return *instance;
}

// Facilities that need every thread set up (table managers, record buffers) register here;
// startThread runs the start hooks before the body and the end hooks after it, in reverse.
using ThreadHook = std::function<void()>;
int addThreadStartHook(ThreadHook hook);
int addThreadEndHook(ThreadHook hook);
void removeThreadHook(int id);

// Runs the start hooks on the calling thread (for threads not made by startThread).
void runThreadStartHooks();
void runThreadEndHooks();

// A thread running `body` between the start and end hooks (`startPlainThread`: without them).
// When the system has no thread to spare (out of memory or threads) it is not joinable and
// `body` has not run: the caller does the work itself or says so and ends cleanly.
std::thread startThread(const std::function<void()>& body);
std::thread startPlainThread(const std::function<void()>& body);

// What a user is told when a piece of work could not get a thread or its memory.
QString notEnoughMemoryText();

// Qt paints large areas in pieces on its shared pool of threads and waits for every piece; a
// piece handed to a thread that could not start is waited for for ever. A program calls this
// before its first paint: the pool's threads are started now, with small stacks, and kept, so
// the pool never starts another. False when not one could be started (the program cannot
// paint and ends, saying so).
bool keepSharedPoolThreads();
// Ends the program with `code` after keepSharedPoolThreads() said false: the pool counts each
// thread it failed to start as running, and the application's end waits for them for ever
// (a session end included). What was printed is flushed first.
[[noreturn]] void endWithoutPoolThreads(int code);
// What main returns while its application still exists. Where keepSharedPoolThreads() started
// only some of the pool's threads the program ends here with `code`, as above.
int endOfMain(int code);

// A small number naming the calling thread; the first thread that asks is 1.
int threadNumber();

} // namespace vrt
