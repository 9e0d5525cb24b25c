#pragma once
// For tests that run a program on a screen of their own.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// An X display of the test's own (Xvfb picks a free number), so a program runs as on a
// screen: its windows, fonts, shared-memory images and the accessibility bus included. The
// name is empty when Xvfb did not start.
class OwnDisplay {
public:
    OwnDisplay()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(30000))
            number += m_server.readAllStandardOutput();
        if (!number.trimmed().isEmpty())
            m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~OwnDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace testsupport
