/*
 * Runs the Python SMTP script as a child process, with flags built from Options, and learns its
 * port from the first line it prints. The spool, certificate and key live in a temporary folder
 * for the object's life, and messages() reads each accepted message back from that spool.
 * unavailableReason() checks the Python module beforehand, start() launches the process, and
 * stop(), also run by the destructor, ends it.
 */
#include "tests/support/SmtpServer.h"

#include "tests/support/Dovecot.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace testsupport {

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");

const QString kScript = QStringLiteral("tests/support/smtp_server.py");
} // namespace

SmtpServer::SmtpServer(Options options) : m_options(std::move(options)) {}

SmtpServer::~SmtpServer() { stop(); }

QString SmtpServer::unavailableReason()
{
    QProcess p;
    // Importing the module is the whole check: a nonzero exit or a timeout means it is missing.
    p.start(kPython, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("python3-aiosmtpd is not installed");
    return {};
}

bool SmtpServer::start(QString* why)
{
    const QString spool = m_dir.filePath(QStringLiteral("spool"));
    QDir().mkpath(spool);
    QString missing;
    const QString script = sourceFile(kScript, &missing);
    // A non-empty `missing` from sourceFile means the script cannot be used; that text becomes the
    // reason.
    if (!missing.isEmpty()) {
        if (why)
            *why = missing;
        return false;
    }
    QStringList args{script, QStringLiteral("--spool"), spool};
    if (!m_options.user.isEmpty())
        args << QStringLiteral("--user") << m_options.user << QStringLiteral("--password") << m_options.password;
    // Either TLS mode needs a certificate; it is written to certificateFile() so a test can trust
    // the same file.
    if (m_options.tls || m_options.implicitTls) {
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        if (!makeLoopbackCertificate(certificateFile(), key, why))
            return false;
        args << QStringLiteral("--cert") << certificateFile() << QStringLiteral("--key") << key;
        if (m_options.implicitTls)
            args << QStringLiteral("--implicit-tls");
    }
    for (const QString& r : m_options.refused)
        args << QStringLiteral("--refuse") << r;
    if (!m_options.maildir.isEmpty())
        args << QStringLiteral("--maildir") << m_options.maildir;
    if (m_options.hangUp)
        args << QStringLiteral("--hang-up");
    if (m_options.keepThenHangUp)
        args << QStringLiteral("--keep-then-hang-up");
    if (m_options.keepThenSilent)
        args << QStringLiteral("--keep-then-silent");
    if (!m_options.rcptReply.isEmpty())
        args << QStringLiteral("--rcpt-reply") << m_options.rcptReply;
    if (!m_options.dataReply.isEmpty())
        args << QStringLiteral("--data-reply") << m_options.dataReply;
    if (!m_options.ehloReply.isEmpty())
        args << QStringLiteral("--ehlo-reply") << m_options.ehloReply;
    m_process = std::make_unique<QProcess>();
    m_process->start(kPython, args);
    QByteArray line;
    QDeadlineTimer deadline(30000);
    // Ends on a full line, after 30 s, or when the process has exited; the 200 ms waits let an
    // early exit be noticed quickly.
    while (!line.contains('\n') && !deadline.hasExpired() && m_process->state() != QProcess::NotRunning) {
        m_process->waitForReadyRead(200);
        line += m_process->readAllStandardOutput();
    }
    // toUInt gives 0 for anything that is not a number, such as no output from a script that died,
    // so 0 marks failure.
    m_port = quint16(line.trimmed().toUInt());
    if (!m_port) {
        *why = QStringLiteral("the SMTP server did not start: ") + QString::fromLocal8Bit(m_process->readAllStandardError());
        stop();
        return false;
    }
    return true;
}

qint64 SmtpServer::processId() const { return m_process ? m_process->processId() : 0; }

void SmtpServer::stop()
{
    if (!m_process)
        return;
    // Closing the child's standard input comes first; a process still running after 10 s is
    // killed.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished();
    }
    // Cleared, so a second stop() does nothing and processId() returns 0.
    m_process.reset();
}

std::vector<SmtpServer::Message> SmtpServer::messages() const
{
    QDir spool(m_dir.filePath(QStringLiteral("spool")));
    QStringList names = spool.entryList({QStringLiteral("*.eml")}, QDir::Files);
    // Sorted by the number in the name, so "10.eml" comes after "9.eml", not before it as a plain
    // string sort would put it.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).baseName().toInt() < QFileInfo(b).baseName().toInt();
    });
    std::vector<Message> out;
    for (const QString& name : names) {
        QFile eml(spool.filePath(name));
        QFile rcpt(spool.filePath(QFileInfo(name).baseName() + QStringLiteral(".rcpt")));
        // A message whose .eml or .rcpt file cannot be opened is left out.
        if (!eml.open(QIODevice::ReadOnly) || !rcpt.open(QIODevice::ReadOnly))
            continue;
        // The .rcpt file holds one recipient per line; empty lines are dropped.
        out.push_back({QString::fromUtf8(rcpt.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), eml.readAll()});
    }
    return out;
}

} // namespace testsupport
