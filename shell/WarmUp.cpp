#include "shell/WarmUp.h"

#include "controls/Images.h"
#include "runtime/SqliteDialect.h"
#include "services/Quilvo.h"

#include <QDBusConnection>
#include <QFontDatabase>

#include <system_error>

namespace shell {

WarmUp::WarmUp()
{
    // All of it is thread-safe: a window asking for what is not done yet waits for it or
    // does it itself, as it would without this. Without a thread to spare, it does it all.
    try {
        m_bus = std::async(std::launch::async, [] {
            vrt::dialect::warmUpSqlite(); // first: the translators' tables come soon
            QDBusConnection::sessionBus();
        });
        m_fontsAndDrawings = std::async(std::launch::async, [] {
            QFontDatabase::families();
            QUILVO::loadWindowFont(); // else the first window translated adds it
            controls::prepareDrawings(); // after the fonts: a drawing's text asks for them
        });
    } catch (const std::system_error&) {
    }
}

WarmUp::~WarmUp()
{
    if (m_bus.valid())
        m_bus.wait();
    if (m_fontsAndDrawings.valid())
        m_fontsAndDrawings.wait();
}

} // namespace shell
