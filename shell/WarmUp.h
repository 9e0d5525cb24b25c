#pragma once

#include <future>

namespace shell {

// Start-up work the first window waits for that needs nothing of the program's: the session
// bus (the accessibility bridge connects to it, and without a running bus that means
// launching one), SQLite's first statement, the font database with the windows' own font,
// and the built-in drawings.
// Started beside the program's own start (tables, settings, database), it is done or under
// way when the window asks for it. Made after the application object; the destructor waits
// for the threads.
class WarmUp {
public:
    WarmUp();
    ~WarmUp();
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;

private:
    std::future<void> m_bus;
    std::future<void> m_fontsAndDrawings;
};

} // namespace shell
