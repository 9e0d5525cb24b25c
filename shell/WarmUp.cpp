#include "shell/WarmUp.h"

#include <QDBusConnection>
#include <QFontDatabase>

#include <system_error>

namespace shell {

WarmUp::WarmUp()
{
    // Both are thread-safe: a window asking before they are done waits for them, as it
    // would have done the work itself.
    // Without a thread to spare the window does the work itself, as it otherwise would.
    try {
        m_bus = std::async(std::launch::async, [] { QDBusConnection::sessionBus(); });
        m_fonts = std::async(std::launch::async, [] { QFontDatabase::families(); });
    } catch (const std::system_error&) {
    }
}

WarmUp::~WarmUp()
{
    if (m_bus.valid())
        m_bus.wait();
    if (m_fonts.valid())
        m_fonts.wait();
}

} // namespace shell
