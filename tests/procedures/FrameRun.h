#pragma once
// For tests that run the program's frame as velmora runs it.
#include "runtime/Termination.h"
#include "shell/FrameWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStyle>
#include <QTimer>

#include <optional>

namespace testsupport {

// The frame run with its own loop and session-end handling, as velmora runs it. The look in
// force before (the frame's skin is the whole application's) comes back after, and the
// session-end handler goes, so the next test's signals are the test runner's. Answers the
// frame's exit code, or none when the program was still running a minute on.
inline std::optional<int> runFrameBounded(const shell::FrameOptions& options, shell::FrameHost& host)
{
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&hung] {
        hung = true;
        QCoreApplication::exit(99);
    });
    watchdog.start(60000);
    const QString style = QApplication::style()->name(), sheet = qApp->styleSheet();
    const int code = shell::runFrame(options, host);
    qApp->setStyleSheet(sheet);
    QApplication::setStyle(style);
    vrt::installTerminationHandler({});
    if (hung)
        return std::nullopt;
    return code;
}

} // namespace testsupport
