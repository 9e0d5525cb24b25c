// The start's lock and what processes that died left in the data folder: a dead process never
// holds the lock and its leftovers go at the next start; a running one keeps both.
#include <gtest/gtest.h>

#include "runtime/FileReplace.h"
#include "runtime/ProcessFiles.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <unistd.h>

using testsupport::TempFolder;

namespace {

// A process of its own that runs until it is killed: python3 holding `lockFile` with an
// advisory lock (when given) and carrying `argument` on its command line.
class Holder {
public:
    explicit Holder(const QString& lockFile, const QString& argument = QStringLiteral("-"))
    {
        const char* script = "import fcntl, sys\n"
                             "f = open(sys.argv[1], 'a') if sys.argv[1] != '-' else None\n"
                             "if f: fcntl.flock(f, fcntl.LOCK_EX)\n"
                             "print('ready', flush=True)\n"
                             "sys.stdin.read()\n";
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script),
                                                             lockFile.isEmpty() ? QStringLiteral("-") : lockFile, argument});
        m_ready = m_process.waitForStarted(30000);
        QByteArray out;
        while (m_ready && !out.contains("ready") && m_process.waitForReadyRead(30000))
            out += m_process.readAllStandardOutput();
        m_ready = m_ready && out.contains("ready");
    }
    ~Holder() { kill(); }
    bool ready() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

QStringList namesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// Held by a running process (another one, or another opening in this one) the lock refuses the
// start; a killed holder leaves its file behind, and that file holds nothing.
TEST(ProcessLock, OnlyARunningProcessHoldsIt)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral(".velmora.lock"));
    {
        vrt::ProcessLock first(path);
        ASSERT_EQ(first.take(), vrt::ProcessLock::Outcome::Taken);
        vrt::ProcessLock second(path);
        EXPECT_EQ(second.take(), vrt::ProcessLock::Outcome::HeldElsewhere);
    }
    Holder other(path);
    ASSERT_TRUE(other.ready());
    vrt::ProcessLock refused(path);
    EXPECT_EQ(refused.take(), vrt::ProcessLock::Outcome::HeldElsewhere);
    other.kill();
    ASSERT_TRUE(QFileInfo::exists(path)) << "the dead holder's file is still there";
    vrt::ProcessLock after(path);
    EXPECT_EQ(after.take(), vrt::ProcessLock::Outcome::Taken);
}

// A save killed at its first written byte leaves its temporary file and the settings' lock; a
// send killed on the way leaves the editor's document and the body copy it was handed. The
// next start's clearing takes exactly these, and nothing of a process that still runs or that
// is not the program's.
TEST(Leftovers, WhatDeadProcessesLeftGoesAndWhatRunningOnesHoldStays)
{
    TempFolder dir;
    const QString data = dir.path();
    QDir(data).mkpath(QStringLiteral("Email/Files"));
    dir.write(QStringLiteral("Standard.ini"), "[SR]\r\nSTART=0\r\n");

    // The settings: a writer killed at the write.
    QProcess killed;
    killed.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--ini-writer-killed"), dir.file(QStringLiteral("Standard.ini")), QStringLiteral("SR"),
                  QStringLiteral("START"), QStringLiteral("1")});
    ASSERT_TRUE(killed.waitForFinished(60000));
    ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit);
    const QStringList afterKill = namesIn(data);
    ASSERT_TRUE(afterKill.contains(QStringLiteral("Standard.ini.lock"))) << afterKill.join(',').toStdString();
    ASSERT_EQ(afterKill.filter(QRegularExpression(QStringLiteral("^\\.Standard\\.ini\\..*\\.tmp$"))).size(), 1)
        << afterKill.join(',').toStdString();

    // The send: an editor handed a body copy saves its document and is killed at the write of
    // the Sent copy's body; the counterparts of running processes.
    for (const char* body : {"1_dead.html", "1_live.html"}) {
        dir.write(QStringLiteral("Email/") + QLatin1String(body), "<p>Izvornik</p>");
        dir.write(QLatin1String(body), "<p>Izvornik</p>");
    }
    QProcess sending;
    sending.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--replace-killed-at"), QStringLiteral("2"), QLatin1Char('/') + dir.file(QStringLiteral("1_dead.html")),
                   dir.file(QStringLiteral("HtmlFile_%p.html")), dir.file(QStringLiteral("Email/9_poslano.html"))});
    ASSERT_TRUE(sending.waitForStarted(30000));
    const QString deadDocument = QStringLiteral("HtmlFile_%1.html").arg(sending.processId());
    ASSERT_TRUE(sending.waitForFinished(60000));
    ASSERT_EQ(sending.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(QFileInfo::exists(dir.file(deadDocument)));
    ASSERT_EQ(namesIn(dir.file(QStringLiteral("Email"))).filter(QStringLiteral("9_poslano.html.")).size(), 1);
    const QString liveDocument = QStringLiteral("HtmlFile_%1.html").arg(QCoreApplication::applicationPid());
    dir.write(liveDocument, "<p>Još se piše</p>");
    Holder editor(QString(), QLatin1Char('/') + dir.file(QStringLiteral("1_live.html")));
    ASSERT_TRUE(editor.ready());
    // Not the program's: a page of the user's own and the temporary file of another program.
    dir.write(QStringLiteral("stranica.html"), "<p>Moja</p>");
    dir.write(QStringLiteral(".stranica.html.k2.tmp"), "tuđe");
    // An interrupted write of an attachment by a build that did not hold its temporary files.
    dir.write(QStringLiteral("Email/Files/.5_racun.pdf.a1.tmp"), "pola");
    // A replacement still being written by this process.
    vrt::FileReplacer running(dir.file(QStringLiteral("Email/2_pisanje.html")));
    ASSERT_TRUE(running.open());
    ASSERT_TRUE(running.write("<p>"));

    vrt::clearLeftovers(data);

    EXPECT_EQ(namesIn(data), (QStringList{QStringLiteral(".stranica.html.k2.tmp"), QStringLiteral("1_live.html"), liveDocument,
                                          QStringLiteral("Standard.ini"), QStringLiteral("stranica.html")}));
    EXPECT_EQ(dir.read(QStringLiteral("Standard.ini")), QByteArray("[SR]\r\nSTART=0\r\n"));
    const QStringList mail = namesIn(dir.file(QStringLiteral("Email")));
    EXPECT_EQ(mail.size(), 3) << mail.join(',').toStdString(); // two bodies and the running write
    EXPECT_EQ(mail.filter(QStringLiteral(".tmp")).size(), 1) << mail.join(',').toStdString();
    EXPECT_EQ(namesIn(dir.file(QStringLiteral("Email/Files"))), QStringList());
    EXPECT_TRUE(running.commit()) << running.errorString().toStdString();

    // Once the editor is gone, so is its copy.
    editor.kill();
    vrt::clearLeftovers(data);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("1_live.html"))));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Email/1_live.html"))));
}

// The mail store is looked through once, for what a build that wrote its temporary files
// beside the mail left, and of that only the temporary files of the names the store gives its
// own files go: files of the user's that merely look temporary stay. From then on its
// replacements write them into a folder of their own, and a start looks at that folder alone,
// however much mail is kept. What a killed writer left there goes, what a running one writes
// stays.
TEST(Leftovers, TheStartLooksAtTheMailStoresTemporaryFilesAloneNotAtTheMail)
{
    TempFolder dir;
    const QString data = dir.path();
    QDir(data).mkpath(QStringLiteral("Email/Files"));
    for (int n = 1; n <= 300; ++n)
        dir.write(QStringLiteral("Email/%1_pošta.html").arg(n), "<p>Poruka</p>");
    dir.write(QStringLiteral("Email/Files/1_račun.pdf"), "%PDF");
    dir.write(QStringLiteral("Email/.7_staro.html.b2.tmp"), "pola");
    dir.write(QStringLiteral("Email/.~0123456789abcdef0123456789abcdef01234567.html.z9.tmp"), "pola");
    dir.write(QStringLiteral("Email/Files/.12_ugovor.docx.1z141z3.tmp"), "pola");
    // The user's: not a name the store gives, or not a number a replacement draws.
    const QStringList users = {QStringLiteral("Email/.pisma.odt.k2.tmp"), QStringLiteral("Email/.moje.html.b2.tmp"),
                               QStringLiteral("Email/.7_staro.html.abcdefgh.tmp"), QStringLiteral("Email/.7_staro.html.1z141z4.tmp"),
                               QStringLiteral("Email/.7_staro.txt.b2.tmp"), QStringLiteral("Email/Files/.racun.pdf.a1.tmp"),
                               QStringLiteral("Email/Files/._racun.pdf.a1.tmp")};
    for (const QString& name : users)
        dir.write(name, "moje");
    QStringList listed;
    const vrt::FolderListedCall previous = vrt::setFolderListedCall([&](const QString& folder) {
        listed << QDir::cleanPath(QDir(data).relativeFilePath(folder));
    });
    struct Restore {
        vrt::FolderListedCall previous;
        ~Restore() { vrt::setFolderListedCall(std::move(previous)); }
    } restore{previous};

    vrt::clearLeftovers(data);
    EXPECT_TRUE(listed.contains(QStringLiteral("Email"))) << listed.join(',').toStdString();
    for (const char* ours : {"Email/.7_staro.html.b2.tmp", "Email/.~0123456789abcdef0123456789abcdef01234567.html.z9.tmp",
                             "Email/Files/.12_ugovor.docx.1z141z3.tmp"})
        EXPECT_FALSE(QFileInfo::exists(dir.file(QLatin1String(ours)))) << ours;
    for (const QString& name : users)
        EXPECT_EQ(dir.read(name), QByteArray("moje")) << name.toStdString();
    for (const QString& name : users)
        ASSERT_TRUE(QFile::remove(dir.file(name)));

    QProcess sending;
    sending.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--replace-killed-at"), QStringLiteral("1"), QStringLiteral("-"),
                   dir.file(QStringLiteral("Email/9_poslano.html"))});
    ASSERT_TRUE(sending.waitForFinished(60000));
    ASSERT_EQ(sending.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(namesIn(dir.file(QStringLiteral("Email/.partial"))).size(), 1);
    EXPECT_EQ(namesIn(dir.file(QStringLiteral("Email"))).filter(QStringLiteral(".tmp")), QStringList());
    vrt::FileReplacer running(dir.file(QStringLiteral("Email/Files/2_ugovor.pdf")));
    ASSERT_TRUE(running.open());
    ASSERT_TRUE(running.write("%PDF"));

    listed.clear();
    vrt::clearLeftovers(data);
    EXPECT_EQ(listed.filter(QRegularExpression(QStringLiteral("^Email(/Files)?$"))), QStringList()) << listed.join(',').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("Email/.partial"))) << listed.join(',').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("Email/Files/.partial"))) << listed.join(',').toStdString();
    EXPECT_EQ(namesIn(dir.file(QStringLiteral("Email/.partial"))), QStringList());
    ASSERT_EQ(namesIn(dir.file(QStringLiteral("Email/Files/.partial"))).size(), 1);
    ASSERT_TRUE(running.commit()) << running.errorString().toStdString();
    EXPECT_EQ(dir.read(QStringLiteral("Email/Files/2_ugovor.pdf")), QByteArray("%PDF"));
    EXPECT_EQ(namesIn(dir.file(QStringLiteral("Email/Files"))), (QStringList{QStringLiteral("1_račun.pdf"), QStringLiteral("2_ugovor.pdf")}));
    EXPECT_EQ(namesIn(dir.file(QStringLiteral("Email"))).size(), 300);
}

// The settings' lock of a running writer is its own: clearing leaves it, and the writer's
// later unlock still finds it.
TEST(Leftovers, ARunningWritersSettingsLockStays)
{
    TempFolder dir;
    dir.write(QStringLiteral("Standard.ini"), "[A]\r\nb=1\r\n");
    QLockFile held(dir.file(QStringLiteral("Standard.ini.lock")));
    ASSERT_TRUE(held.tryLock(0));
    vrt::clearLeftovers(dir.path());
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Standard.ini.lock"))));
    EXPECT_TRUE(held.isLocked());
    held.unlock();
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Standard.ini.lock"))));
}
