#pragma once
// For the tests whose handlers delete what called them: what a case deletes, and a way to let
// what was deleted later go before the next case.
#include <QCoreApplication>
#include <QEvent>

namespace testsupport {

enum class Goes { Object, Window };

inline const char* nameOf(Goes goes) { return goes == Goes::Object ? "its object" : "its window"; }

// Deleted-later objects go, and nothing is left queued for the next case.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testsupport
