/*
 * Checks that a receive killed part way through neither loses nor duplicates a message. The test
 * runs its own binary as a child, which receives one POP account from a shared local server into a
 * JournalStore. The parent kills that child twice while it commits, then lets a third run finish.
 * Child and parent read the same journal file, so the parent can count commits while the child
 * works. The child's delay variable widens the gap between the files that the prepare step writes
 * and the journal line that commits them.
 */
#include <gtest/gtest.h>

#include "protocols/MailManager.h"
#include "protocols/MailNames.h"
#include "mailtransfer/ReceiveAccount.h"
#include "tests/support/Dovecot.h"
#include "tests/support/MailSamples.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <unistd.h>

using namespace korbelsteen;

namespace {

// A store that survives its process: every committed message is one line appended to a
// journal and synced before storeMessage returns; a line cut short by a kill never counts.
class JournalStore : public MailStore {
public:
    // Rebuilds the rows from an existing journal. A complete line ends with a tab before its
    // newline, so after the split on '\n' it still ends with '\t'. A line cut short, and the empty
    // piece after the last newline, fail that test and are dropped. A journal that cannot be
    // opened leaves the store empty.
    explicit JournalStore(QString path) : m_path(std::move(path))
    {
        QFile f(m_path);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.endsWith('\t'))
                    m_rows << QString::fromUtf8(line).split(QLatin1Char('\t'));
    }
    std::vector<Account> accounts() override { return {}; }
    // Linear scan of field 1 of every row, covering rows read back from the journal as well as
    // those committed in this process.
    bool hasMessage(const QString& messageId) override
    {
        for (const QStringList& r : m_rows)
            if (r.value(1) == messageId)
                return true;
        return false;
    }
    bool isJunkAddress(const QString&) override { return false; }
    // Gives each account a folder number worked out from its id alone: account 1 gets 11. The name
    // argument is not looked at.
    std::optional<int> folderOf(int accountId, const QString&, StoreError*) override { return accountId * 10 + 1; }
    bool storeMessage(EmailRow& email, const Prepare& prepare, StoreError* error) override
    {
        // Ids continue from the row count, so a restarted run carries on after the rows it read
        // back: with 7 committed rows, the next message gets 8. The id is set before prepare,
        // which receives the email.
        email.id = int(m_rows.size()) + 1;
        std::vector<AttachRow> attachments;
        // A failed prepare adds nothing to the journal, so the message does not count as stored.
        if (!prepare(email, attachments, error))
            return false;
        // An unset or zero variable skips the sleep. The killed runs set 40 ms and the final run
        // sets 0.
        if (const int delay = qEnvironmentVariableIntValue("VELMORA_RECEIVE_HELPER_DELAY_MS"))
            QThread::msleep(ulong(delay)); // files are written, the row is not yet committed
        // Row layout: id, message id, then each attachment's name. The closing "\t\n" adds one
        // empty field when the line is split again, so a row with one attachment reads back as
        // four fields, the last one empty.
        QStringList row = {QString::number(email.id), email.messageId};
        for (const AttachRow& a : attachments)
            row << a.naziv;
        QFile f(m_path);
        // If the journal cannot be opened for appending, the message is reported as not stored.
        if (!f.open(QIODevice::Append))
            return false;
        // The row goes out in a single write. flush hands Qt's buffer to the file, and fsync waits
        // for the disk before the row counts as committed.
        f.write((row.join(QLatin1Char('\t')) + QStringLiteral("\t\n")).toUtf8());
        f.flush();
        ::fsync(f.handle());
        // The in-memory row is added only after the sync, so hasMessage finds a message only once
        // its line is on disk.
        m_rows << row;
        return true;
    }
    // Every journal line is written after its files were synced: nothing here lacks its body.
    bool refillMessage(EmailRow&, const Prepare&, StoreError* error) override
    {
        error->gone = true;
        return false;
    }
    // Returns a copy. The parent test builds a fresh store from the file each time it counts.
    QList<QStringList> rows() const { return m_rows; }

private:
    QString m_path;
    QList<QStringList> m_rows;
};

} // namespace

// The child process of the test below, which runs it by name; never run on its own.
TEST(ReceiveCrash, DISABLED_Helper)
{
    // The child gets its data folder, server port and delay only from environment variables the
    // parent sets. Run alone without them, this assertion stops it at once.
    const QString data = qEnvironmentVariable("VELMORA_RECEIVE_HELPER_DATA");
    ASSERT_FALSE(data.isEmpty());
    // The journal lives in the data folder the parent also uses, so the parent can count its lines
    // and check the result.
    JournalStore store(data + QStringLiteral("/journal.txt"));
    controls::MailManager mail;
    mail.MailHost = QStringLiteral("127.0.0.1");
    mail.MailPort = qEnvironmentVariableIntValue("VELMORA_RECEIVE_HELPER_PORT");
    mail.PopUsername = QStringLiteral("ana");
    mail.PopPassword = QStringLiteral("x");
    const Account account{1, QStringLiteral("Ana"), mail.MailHost, mail.PopUsername, mail.PopPassword, mail.MailPort, 0};
    // The data folder passed here is where the parent later looks for body and attachment files
    // under Email.
    const ReceiveResult r = ReceiveAccountMail(mail, store, account, ReceiveContext{data, nullptr, {}});
    // A failed expectation makes the child exit with a nonzero code, which the parent checks on
    // the final run.
    EXPECT_TRUE(r.complete);
}

TEST(ReceiveCrash, KilledMidReceiveLosesNothingAndStoresNothingTwice)
{
    testsupport::SharedDovecot s;
    constexpr int count = 40;
    // Forty messages for the one test user: odd indexes carry two attachments, even ones come from
    // mailsamples::sized.
    s.start({QStringLiteral("%u"), false}, [](testsupport::Dovecot& d) {
        d.addUser(QStringLiteral("ana"), QStringLiteral("x"));
        for (int i = 0; i < count; ++i)
            d.deliver(QStringLiteral("ana"), i % 2 ? mailsamples::twoAttachments() : mailsamples::sized(i, 3000));
    });
    // The test is skipped when the shared server cannot be started on this machine.
    if (!s.skip.isEmpty()) {
        GTEST_SKIP() << s.skip.toStdString();
    }
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();

    testsupport::TempFolder data;
    const QString journal = data.file(QStringLiteral("journal.txt"));
    // Starts this same test binary filtered to the helper. --gtest_also_run_disabled_tests is
    // needed because the DISABLED_ prefix otherwise leaves the helper out. The caller owns the
    // returned QProcess.
    auto run = [&](int delayMs) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_RECEIVE_HELPER_DATA"), data.path());
        env.insert(QStringLiteral("VELMORA_RECEIVE_HELPER_PORT"), QString::number(s.server->port()));
        env.insert(QStringLiteral("VELMORA_RECEIVE_HELPER_DELAY_MS"), QString::number(delayMs));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ReceiveCrash.DISABLED_Helper"),
                                                           QStringLiteral("--gtest_also_run_disabled_tests")});
        return p;
    };
    // Counts committed rows by reading the journal anew, exactly as the child's store does when it
    // starts.
    auto committed = [&] { return JournalStore(journal).rows().size(); };

    // Killed twice while it works, with files written and their rows not yet committed.
    for (int kill = 0; kill < 2; ++kill) {
        std::unique_ptr<QProcess> p(run(40));
        ASSERT_TRUE(p->waitForStarted());
        const qsizetype before = committed();
        // Waits until the child has committed five rows more than before, or until 200 × 20 ms = 4
        // s have passed, so each kill comes after real progress.
        for (int i = 0; i < 200 && committed() < before + 5; ++i)
            QThread::msleep(20);
        // 15 ms is shorter than the child's 40 ms sleep between writing a message's files and
        // journalling it, so the kill tends to land inside that gap.
        QThread::msleep(15);
        // On Unix QProcess::kill sends SIGKILL, so the child gets no chance to finish the row it
        // is on.
        p->kill();
        p->waitForFinished();
    }
    const qsizetype afterKills = committed();
    // After the kills, at least one and fewer than all 40 messages must be committed, so the final
    // run really resumes a partial receive.
    EXPECT_GT(afterKills, 0);
    EXPECT_LT(afterKills, count);

    // With no delay, the last run must finish within 120 s and exit with 0, which requires the
    // helper's receive to be complete.
    std::unique_ptr<QProcess> last(run(0));
    ASSERT_TRUE(last->waitForFinished(120000));
    EXPECT_EQ(last->exitCode(), 0) << last->readAll().toStdString();

    const QList<QStringList> rows = JournalStore(journal).rows();
    QSet<QString> ids;
    for (const QStringList& r : rows) {
        ids.insert(r.value(1));
        EXPECT_TRUE(QFile::exists(data.path() + QStringLiteral("/Email/") + controls::bodyFileName(r.value(1))));
        // Fields from index 2 up to the one before last are attachment names; the last field is
        // the empty one after the closing tab. Attachment files are found by row id and name.
        for (qsizetype i = 2; i < r.size() - 1; ++i)
            EXPECT_TRUE(QFile::exists(controls::attachmentFile(data.path() + QStringLiteral("/Email/Files"), r[0].toLongLong(), r[i])))
                << r[i].toStdString();
    }
    // 40 rows and 40 distinct message ids together mean each message was stored exactly once over
    // the three runs.
    EXPECT_EQ(rows.size(), count) << "no message stored twice";
    EXPECT_EQ(ids.size(), count) << "no message lost";
    // The server's mailbox still holds all 40 messages after the three runs.
    EXPECT_EQ(s.server->messageCount(QStringLiteral("ana")), count);
}
