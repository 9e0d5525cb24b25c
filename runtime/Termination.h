#pragma once
#include <functional>

namespace vrt {
// SIGTERM, SIGINT and SIGHUP run `handler` on the GUI thread (through the event loop) instead
// of killing the process, so a session end closes the program in order.
// Installing a handler starts with no termination requested.
void installTerminationHandler(std::function<void()> handler);
// Whether a termination signal came since the handler was installed: what a program was
// about to start or show when it came is not started or shown any more.
bool terminationRequested();
// The program did not end on the request (a window refused to close): it goes on as before,
// asking and showing again, until the next request.
void terminationRefused();
} // namespace vrt
