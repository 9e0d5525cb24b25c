#pragma once
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <atomic>
#include <chrono>
#include <string>

#include "runtime/Odbc.h"

namespace testsupport {

// Another program with a write transaction open on `database` (as a database tool left it),
// until `release` is made. One that keeps readers out as well holds the file for itself. One
// given a `write` (statements apart by ';') makes it inside the transaction and commits it at the release, as a program
// saving does: whoever read the file before then reads an older state of it.
class LockHolder {
public:
    enum Hold { Writes, Everything };
    LockHolder(const QString& database, QString release, Hold hold = Writes, const QString& write = QString())
        : m_release(std::move(release))
    {
        const char* script = "import os, sqlite3, sys, time\n"
                             "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)\n"
                             "c.create_collation('CASELESS', lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))\n"
                             "if sys.argv[3] == 'all': c.execute('PRAGMA locking_mode=EXCLUSIVE')\n"
                             "c.execute('BEGIN EXCLUSIVE')\n"
                             "for q in sys.argv[4].split(';'): q.strip() and c.execute(q)\n"
                             "print('ready', flush=True)\n"
                             "while not os.path.exists(sys.argv[2]): time.sleep(0.02)\n"
                             "c.execute('COMMIT' if sys.argv[4] else 'ROLLBACK')\n"
                             "c.close()\n"
                             "print('released', flush=True)\n";
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), database, m_release,
                                                             hold == Everything ? QStringLiteral("all") : QStringLiteral("writes"), write});
        QByteArray out;
        while (m_process.waitForReadyRead(30000) && !(out += m_process.readAllStandardOutput()).contains("ready")) {
        }
        m_ready = out.contains("ready");
    }
    ~LockHolder()
    {
        release();
        m_process.waitForFinished(30000);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool ready() const { return m_ready; }
    // Safe from any thread: the program lets go once the file is there.
    void release() const
    {
        QFile f(m_release);
        f.open(QIODevice::WriteOnly);
    }

private:
    QString m_release;
    QProcess m_process;
    bool m_ready = false;
};

// While it lives, the first time this process waits for the database's lock `holder` lets go
// (committing its write): another program's save lands while a step of this one waits. Each
// wait is then answered by the policy set before (the program's own, with its bound and its
// question), or, with none, within a minute.
class ReleasedWhenWaitedFor {
public:
    explicit ReleasedWhenWaitedFor(const LockHolder& holder)
        : m_previous(vrt::odbc::setBusyPolicy([this, &holder](const std::string& database, std::chrono::milliseconds waited) {
              if (!m_waited.exchange(true))
                  holder.release();
              return m_previous ? m_previous(database, waited) : waited < std::chrono::minutes(1);
          }))
    {
    }
    ~ReleasedWhenWaitedFor() { vrt::odbc::setBusyPolicy(m_previous); }
    ReleasedWhenWaitedFor(const ReleasedWhenWaitedFor&) = delete;
    ReleasedWhenWaitedFor& operator=(const ReleasedWhenWaitedFor&) = delete;
    bool waited() const { return m_waited; }

private:
    std::atomic<bool> m_waited{false};
    vrt::odbc::BusyPolicy m_previous;
};

} // namespace testsupport
