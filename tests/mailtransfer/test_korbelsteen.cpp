#include <gtest/gtest.h>

#include "protocols/MailNames.h"
#include "data/Dictionary.h"
#include "mailtransfer/DatabaseStore.h"
#include "procedures/organiser/window/KorbelsteenStart.h"
#include "procedures/common/OpenFiles.h"
#include "runtime/IniFile.h"
#include "runtime/SqliteDialect.h"
#include "mailtransfer/Korbelsteen.h"
#include "mailtransfer/Receive.h"
#include "runtime/FileReplace.h"
#include "runtime/ProcessFiles.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/FakePop3.h"
#include "tests/support/FileModes.h"
#include "tests/support/LockHolder.h"
#include "tests/support/MailSamples.h"
#include "tests/support/SilentServer.h"
#include "tests/mailtransfer/BodyFiles.h"
#include "tests/mailtransfer/MailServerFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QThread>

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ms = mailsamples;

// `korbelsteen /SR` as the organiser starts it: its own process, in the data folder, against a
// real Dovecot, writing into the real database.
// Enough for several of the receive's batches: a kill after the first still leaves mail to come.
constexpr int BulkMessages = 1200;

class KorbelsteenProgram : public MailServerTest<KorbelsteenProgram> {
protected:
    static void SetUpTestSuite()
    {
        startServer([](testsupport::Dovecot& d) {
            d.addUser(QStringLiteral("ivana"), QStringLiteral("lozinka1"));
            d.addUser(QStringLiteral("marko"), QStringLiteral("lozinka2"));
            d.addUser(QStringLiteral("bulk"), QStringLiteral("lozinka3"));
            for (const QByteArray& m : ivanasMail())
                d.deliver(QStringLiteral("ivana"), m);
            for (int i = 0; i < 3; ++i)
                d.deliver(QStringLiteral("marko"), ms::sized(i, 2000));
            for (int i = 0; i < BulkMessages; ++i)
                d.deliver(QStringLiteral("bulk"), bulkMail(i));
            d.addUser(QStringLiteral("zauzeta"), QStringLiteral("lozinka7"));
            for (int i = 0; i < HeldMessages; ++i)
                d.deliver(QStringLiteral("zauzeta"), ms::sized(i, 2000));
        });
    }
    static constexpr int HeldMessages = 6;
    static std::vector<QByteArray> ivanasMail()
    {
        return {ms::plainUtf8(), ms::plainWindows1250(), ms::plainIso88592(), ms::htmlWithInlineImage(), ms::twoAttachments(),
                ms::noMessageIdNoSender(), ms::malformed(), ms::large(4), ms::markupInPlainText(),
                ms::withReplyTo(QStringLiteral("a@b.hr"), QStringLiteral("spam@x.hr"), QStringLiteral("reklama"))};
    }
    static QByteArray bulkMail(int i) { return i % 5 ? ms::sized(i, 4000) : ms::twoAttachments(); }

    // Every row's body file is whole and its size is its mail's as the server gave it;
    // `mail` is the one put on the server at an index.
    void expectWholeMail(const std::function<QByteArray(int)>& mail)
    {
        for (const std::string& row : query("SELECT ID || '/' || MESSAGEID || '/' || SIZE_DECIMAL FROM EMAIL ORDER BY ID")) {
            SCOPED_TRACE(row);
            const QStringList r = QString::fromStdString(row).split(QLatin1Char('/'));
            ASSERT_EQ(r.size(), 3);
            const QByteArray raw = mail(bodyfiles::serverIndex(r[1]));
            EXPECT_EQ(m_folder->read(QStringLiteral("Email/") + controls::bodyFileName(r[1])), bodyfiles::expectedBody(raw, r[0].toLongLong()));
            EXPECT_EQ(r[2], QString::number(bodyfiles::servedSize(raw)));
        }
    }

    // An account of a server on this machine at `port`; its number.
    int addAccountAt(const std::string& name, quint16 port, const std::string& password = "p")
    {
        const int id = addServerAccount(name, "u", password);
        query("UPDATE ACCOUNTS SET POPPORT = '" + std::to_string(port) + "' WHERE ID = " + std::to_string(id));
        return id;
    }

    void addAccount(const QString& name, const QString& user, const QString& password)
    {
        ASSERT_NE(addServerAccount(name.toStdString(), user.toStdString(), password.toStdString()), 0);
    }
    int folder(const QString& account, const char* system)
    {
        return number("SELECT I.ID FROM INBOX I JOIN ACCOUNTS A ON A.ID = I.ACCOUNTID WHERE A.NAZIV = '" +
                      account.toStdString() + "' AND I.ENNAZIV = '" + system + "'");
    }
    int number(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? -1 : std::stoi(r[0]);
    }
    // The file of every EMAILATTACH row.
    QStringList attachmentFiles()
    {
        QStringList out;
        for (const std::string& row : query("SELECT IDEMAIL || '/' || NAZIV FROM EMAILATTACH")) {
            const QString r = QString::fromStdString(row);
            const qsizetype cut = r.indexOf(QLatin1Char('/'));
            out << controls::attachmentFile(m_folder->file(QStringLiteral("Email/Files")), r.left(cut).toLongLong(), r.mid(cut + 1));
        }
        return out;
    }
    // On `display` when one is given (else as the test itself runs).
    QProcess* start(const QString& display = {})
    {
        auto* p = new QProcess;
        if (!display.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            p->setProcessEnvironment(env);
        }
        p->setWorkingDirectory(m_folder->path());
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(testsupport::binDir() + QStringLiteral("/korbelsteen"), {QStringLiteral("/SR")});
        return p;
    }
    void runToEnd()
    {
        std::unique_ptr<QProcess> p(start());
        ASSERT_TRUE(p->waitForStarted());
        if (!p->waitForFinished(120000)) {
            p->kill();
            FAIL() << "korbelsteen did not end: " << p->readAll().toStdString();
        }
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
};

TEST_F(KorbelsteenProgram, ReceivesEveryAccountOnceIntoTheDatabase)
{
    addAccount(QStringLiteral("Ivana"), QStringLiteral("ivana"), QStringLiteral("lozinka1"));
    addAccount(QStringLiteral("Marko"), QStringLiteral("marko"), QStringLiteral("lozinka2"));
    // A message the user marked as junk earlier.
    Access(Tbl::EMAIL).clearBuffer();
    EM().INBOXID = folder(QStringLiteral("Ivana"), "xJunk_1");
    EM().MESSAGEID = "stara";
    EM().SIZE_DECIMAL = "0";
    EM().JUNKDOMAIN = "spam@x.hr";
    ASSERT_EQ(Access(Tbl::EMAIL).Insert(), 0);

    runToEnd();

    const int inbox = folder(QStringLiteral("Ivana"), "xInbox_1"), junk = folder(QStringLiteral("Ivana"), "xJunk_1");
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL WHERE INBOXID = " + std::to_string(inbox)), 9);
    EXPECT_EQ(query("SELECT SUBJECT FROM EMAIL WHERE INBOXID = " + std::to_string(junk) + " AND MESSAGEID <> 'stara'"),
              std::vector<std::string>{"reklama"});
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL WHERE INBOXID = " + std::to_string(folder(QStringLiteral("Marko"), "xInbox_1"))), 3)
        << "the same server ids in a second mailbox";
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL WHERE READ = 0 AND MESSAGEID <> 'stara'"), 13) << "new mail is unread";
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL WHERE SUBJECT = '" + ms::croatian().toStdString() + "'"), 3);
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL WHERE JUNKDOMAIN <> '' AND MESSAGEID <> 'stara'"), 0);

    for (const std::string& id : query("SELECT MESSAGEID FROM EMAIL WHERE MESSAGEID <> 'stara'"))
        EXPECT_TRUE(QFile::exists(m_folder->path() + QStringLiteral("/Email/") + controls::bodyFileName(QString::fromStdString(id)))) << id;
    EXPECT_EQ(attachmentFiles().size(), 3u) << "two of one message, one big";
    for (const QString& file : attachmentFiles())
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(vrt::IniFile(m_folder->file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("START")),
              QStringLiteral("2"));

    runToEnd();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 14) << "a second run stores nothing new";
    EXPECT_EQ(s.server->messageCount(QStringLiteral("ivana")), 10) << "messages stay on the server";
}

TEST_F(KorbelsteenProgram, EachRowIsWrittenOnceUnderTheNumberItsFilesCarry)
{
    addAccount(QStringLiteral("Ivana"), QStringLiteral("ivana"), QStringLiteral("lozinka1"));
    // A row stored and deleted earlier: its number is never given out again.
    Access(Tbl::EMAIL).clearBuffer();
    EM().MESSAGEID = "obrisana";
    EM().SIZE_DECIMAL = "0";
    ASSERT_EQ(Access(Tbl::EMAIL).Insert(), 0);
    const int deleted = EM().ID;
    ASSERT_EQ(Access(Tbl::EMAIL).DeleteRecord(), 0);
    query("CREATE TABLE EMAILWRITES (ID INTEGER)");
    query("CREATE TRIGGER EMAILREWRITTEN AFTER UPDATE ON EMAIL BEGIN INSERT INTO EMAILWRITES VALUES (NEW.ID); END");

    runToEnd();
    EXPECT_EQ(count("EMAIL"), 10);
    EXPECT_EQ(count("EMAILWRITES"), 0) << "no row is written a second time";
    EXPECT_EQ(number("SELECT MIN(ID) FROM EMAIL"), deleted + 1);
    const std::vector<QByteArray> ivanas = ivanasMail();
    expectWholeMail([&](int i) { return ivanas.at(size_t(i)); });
    // The inline image is named after its row, and the body written with the row points at it.
    const int html = number("SELECT ID FROM EMAIL WHERE SUBJECT = 'HTML s slikom'");
    const QString image = QStringLiteral("Files/%1_logo.png").arg(html);
    EXPECT_TRUE(QFile::exists(m_folder->path() + QStringLiteral("/Email/") + image));
    QFile body(m_folder->path() + QStringLiteral("/Email/") +
               controls::bodyFileName(QString::fromStdString(query("SELECT MESSAGEID FROM EMAIL WHERE ID = " + std::to_string(html))[0])));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    EXPECT_TRUE(body.readAll().contains(image.toUtf8()));
}

TEST_F(KorbelsteenProgram, KilledMidReceiveLosesNothingAndStoresNothingTwice)
{
    addAccount(QStringLiteral("Bulk"), QStringLiteral("bulk"), QStringLiteral("lozinka3"));
    const auto bodyFiles = [this] { return QDir(m_folder->path() + QStringLiteral("/Email")).entryList(QDir::Files).size(); };
    // The first run is killed once it has committed mail, the second while it writes the
    // files of mail it has not committed yet.
    for (int kill = 0; kill < 2; ++kill) {
        std::unique_ptr<QProcess> p(start());
        ASSERT_TRUE(p->waitForStarted());
        const int before = number("SELECT COUNT(*) FROM EMAIL");
        const qsizetype filesBefore = bodyFiles();
        const auto far = [&] {
            return kill == 0 ? number("SELECT COUNT(*) FROM EMAIL") > before : bodyFiles() >= filesBefore + 30;
        };
        for (int i = 0; i < 1000 && !far(); ++i)
            QThread::msleep(10);
        p->kill(); // SIGKILL: no clean-up of any kind
        p->waitForFinished();
    }
    const int afterKills = number("SELECT COUNT(*) FROM EMAIL");
    EXPECT_GT(afterKills, 0);
    EXPECT_LT(afterKills, BulkMessages) << "the kills came too late to test anything";
    // The killed receive left its flag and its lock; the organiser sees that no one holds it.
    EXPECT_EQ(vrt::IniFile(m_folder->file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("START")),
              QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo::exists(organiser::korbelsteen::receiveLockPath(m_folder->path())));
    EXPECT_FALSE(organiser::korbelsteen::receiveHolderAlive(m_folder->path()));

    runToEnd();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), BulkMessages);
    EXPECT_EQ(number("SELECT COUNT(DISTINCT MESSAGEID) FROM EMAIL"), BulkMessages);
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAILATTACH"), 2 * BulkMessages / 5);
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAILATTACH WHERE IDEMAIL NOT IN (SELECT ID FROM EMAIL)"), 0);
    for (const QString& file : attachmentFiles())
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    // No row points at a missing or cut body file.
    expectWholeMail(bulkMail);
}

TEST_F(KorbelsteenProgram, TheReceiveStoreCheckpointsLessOftenAndAnotherConnectionSeesItsRows)
{
    addAccount(QStringLiteral("Shared"), QStringLiteral("shared"), QStringLiteral("lozinka4"));
    korbelsteen::DatabaseStore store;
    EXPECT_EQ(number("PRAGMA wal_autocheckpoint"), vrt::dialect::ManyCommitsCheckpointPages);
    const std::vector<korbelsteen::Account> accounts = store.accounts();
    ASSERT_FALSE(accounts.empty());
    korbelsteen::StoreError error;
    const std::optional<int> inbox = store.folderOf(accounts.back().id, QStringLiteral("xInbox_1"), &error);
    ASSERT_TRUE(inbox) << error.text.toStdString();

    // The other program's connection keeps the default and sees each commit at once.
    vrt::odbc::Connection other;
    ASSERT_TRUE(other.open(W_First::connectionString(m_folder->path()))) << other.error().text;
    const auto otherNumber = [&other](const std::string& sql) {
        vrt::odbc::Statement s(other);
        EXPECT_TRUE(s.execDirect(sql)) << s.error().text;
        return s.fetch() ? s.integer(1).value_or(-1) : -1;
    };
    EXPECT_EQ(otherNumber("PRAGMA wal_autocheckpoint"), 1000);
    for (int i = 0; i < 3; ++i) {
        korbelsteen::EmailRow row;
        row.inboxId = *inbox;
        row.messageId = QStringLiteral("shared_%1").arg(i);
        ASSERT_TRUE(store.storeMessage(row, [](auto&, auto&, auto*) { return true; }, &error))
            << error.text.toStdString();
        EXPECT_EQ(otherNumber("SELECT COUNT(*) FROM EMAIL WHERE MESSAGEID LIKE 'shared_%'"), i + 1);
    }
}

TEST_F(KorbelsteenProgram, ALongReceiveHasItsLogCheckpointedAlongsideAndKeepsEveryRow)
{
    // Far fewer log pages than the committing connection's own checkpoint waits for: only the
    // checkpoints asked for alongside bring rows into the database file.
    const testsupport::Watchdog watchdog(std::chrono::seconds(120), "the log is never checkpointed");
    addAccount(QStringLiteral("Long"), QStringLiteral("long"), QStringLiteral("lozinka6"));
    korbelsteen::DatabaseStore store;
    korbelsteen::StoreError error;
    const std::optional<int> inbox = store.folderOf(store.accounts().back().id, QStringLiteral("xInbox_1"), &error);
    ASSERT_TRUE(inbox) << error.text.toStdString();
    const QString database = m_folder->file(QStringLiteral("Files/Database.db"));
    const qint64 before = QFileInfo(database).size();
    constexpr int Messages = 1100;
    for (int i = 0; i < Messages; ++i) {
        if (i % 64 == 0) {
            if (i > 0) {
                ASSERT_TRUE(store.commitBatch(&error)) << error.text.toStdString();
            }
            ASSERT_TRUE(store.beginBatch());
        }
        korbelsteen::EmailRow row;
        row.inboxId = *inbox;
        row.messageId = QStringLiteral("long_%1").arg(i);
        row.body = QString(1000, QLatin1Char('x'));
        ASSERT_TRUE(store.storeMessage(row, [](auto&, auto&, auto*) { return true; }, &error))
            << error.text.toStdString();
    }
    ASSERT_TRUE(store.commitBatch(&error)) << error.text.toStdString();
    while (QFileInfo(database).size() < before + 512 * 1000)
        QThread::msleep(5);
    store.settle();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL WHERE MESSAGEID LIKE 'long_%'"), Messages);
}

TEST_F(KorbelsteenProgram, ABatchKeepsEveryMessageButTheFailedOnesAndShowsThemAtItsCommit)
{
    addAccount(QStringLiteral("Batch"), QStringLiteral("batch"), QStringLiteral("lozinka5"));
    korbelsteen::DatabaseStore store;
    korbelsteen::StoreError error;
    const std::optional<int> inbox = store.folderOf(store.accounts().back().id, QStringLiteral("xInbox_1"), &error);
    ASSERT_TRUE(inbox) << error.text.toStdString();
    vrt::odbc::Connection other;
    ASSERT_TRUE(other.open(W_First::connectionString(m_folder->path()))) << other.error().text;
    const auto seenByOther = [&other] {
        vrt::odbc::Statement s(other);
        EXPECT_TRUE(s.execDirect("SELECT group_concat(MESSAGEID, ',') FROM (SELECT MESSAGEID FROM EMAIL "
                                 "WHERE MESSAGEID LIKE 'batch_%' ORDER BY ID)"))
            << s.error().text;
        return s.fetch() ? s.text(1).value_or("") : std::string("?");
    };
    const auto store1 = [&](const QString& id, bool prepared) {
        korbelsteen::EmailRow row;
        row.inboxId = *inbox;
        row.messageId = id;
        return store.storeMessage(row, [prepared](auto&, auto&, korbelsteen::StoreError* e) {
            if (!prepared)
                *e = {korbelsteen::StoreError::AttachSave, 0, QStringLiteral("no room for the file")};
            return prepared;
        }, &error);
    };

    ASSERT_TRUE(store.beginBatch());
    EXPECT_TRUE(store1(QStringLiteral("batch_a"), true)) << error.text.toStdString();
    EXPECT_FALSE(store1(QStringLiteral("batch_b"), false)); // its files failed
    EXPECT_FALSE(store1(QStringLiteral("batch_a"), true));  // stored already: the insert fails
    EXPECT_TRUE(store1(QStringLiteral("batch_c"), true)) << error.text.toStdString();
    EXPECT_EQ(seenByOther(), "") << "nothing is seen before the commit";
    ASSERT_TRUE(store.commitBatch(&error)) << error.text.toStdString();
    EXPECT_EQ(seenByOther(), "batch_a,batch_c");

    // Out of a batch each message commits at once, as before.
    EXPECT_TRUE(store1(QStringLiteral("batch_d"), true)) << error.text.toStdString();
    EXPECT_EQ(seenByOther(), "batch_a,batch_c,batch_d");
}

// Another program holds the database for the whole receive: after the wait the receive gives
// up once, for every account, says so in one notice, stores nothing and exits with its own
// code; the mail stays on the server and comes, each mail once, with the next receive.
TEST_F(KorbelsteenProgram, ADatabaseAnotherProgramHoldsIsGivenUpOnceAndItsMailComesNextTime)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(300), "the receive of a held database does not end");
    addAccount(QStringLiteral("Zauzeta"), QStringLiteral("zauzeta"), QStringLiteral("lozinka7"));
    testsupport::FakePop3 next;
    next.addMessage(QStringLiteral("1"), ms::sized(1, 2000));
    ASSERT_TRUE(next.start());
    addAccountAt("Sljedeći", next.port());
    // The notice is checked as written in Croatian.
    ASSERT_TRUE(vrt::IniFile(m_folder->file(QStringLiteral("Standard.ini"))).put(QStringLiteral("QuilvoLang"), QStringLiteral("UseLanguage"), QStringLiteral("1")));
    {
        const testsupport::LockHolder holder(m_folder->file(QStringLiteral("Files/Database.db")), m_folder->file(QStringLiteral("pusti")));
        ASSERT_TRUE(holder.ready());
        std::unique_ptr<QProcess> p(start());
        ASSERT_TRUE(p->waitForFinished(240000));
        const QString said = QString::fromLocal8Bit(p->readAll());
        EXPECT_EQ(p->exitCode(), korbelsteen::DatabaseHeld) << said.toStdString();
        EXPECT_EQ(said.count(QStringLiteral("koristi drugi program")), 1) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Čekati"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("W_Korbelsteen"))) << said.toStdString();
        EXPECT_TRUE(next.commands().isEmpty()) << "no account after it is received";
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 0);
    EXPECT_EQ(s.server->messageCount(QStringLiteral("zauzeta")), HeldMessages);

    runToEnd();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), HeldMessages + 1);
    EXPECT_EQ(number("SELECT COUNT(DISTINCT MESSAGEID) FROM EMAIL"), HeldMessages + 1);
}

// Another program saving for a moment as the receive stores (a write it commits, which leaves
// what the receive read before it out of date) is waited out: every mail is stored once.
TEST_F(KorbelsteenProgram, AShortWriteOfAnotherProgramIsWaitedOutAndEveryMailIsStored)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(300), "the receive beside a short write does not end");
    addAccount(QStringLiteral("Bulk"), QStringLiteral("bulk"), QStringLiteral("lozinka3"));
    const QDir email(m_folder->file(QStringLiteral("Email")));
    std::unique_ptr<QProcess> p;
    {
        const testsupport::LockHolder holder(m_folder->file(QStringLiteral("Files/Database.db")), m_folder->file(QStringLiteral("pusti")),
                                             testsupport::LockHolder::Writes, QStringLiteral("UPDATE ACCOUNTS SET POPPORT = POPPORT"));
        ASSERT_TRUE(holder.ready());
        p.reset(start());
        // Mail fetched and its text written beside the database: the receive has rows to store.
        ASSERT_TRUE(testsupport::waitFor([&] { return email.entryList(QDir::Files).size() >= 20 || p->state() == QProcess::NotRunning; },
                                         120000));
        ASSERT_EQ(p->state(), QProcess::Running) << p->readAll().toStdString();
    }
    ASSERT_TRUE(p->waitForFinished(240000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), BulkMessages);
    EXPECT_EQ(number("SELECT COUNT(DISTINCT MESSAGEID) FROM EMAIL"), BulkMessages);
}

// An account deleted (by another program, in one transaction) while its mail is received gets
// no more of it: nothing lands in a folder no window shows, the receive says why, the next
// account is received and the mail not stored stays on the server. The deletion is committed
// once the receive has looked its folder up and waits to store the first mail.
TEST_F(KorbelsteenProgram, AnAccountDeletedDuringItsReceiveGetsNoMoreMailAndIsNamed)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(300), "the receive of a deleted account does not end");
    const int bulk = addServerAccount("Bulk", "bulk", "lozinka3");
    ASSERT_NE(bulk, 0);
    addAccount(QStringLiteral("Marko"), QStringLiteral("marko"), QStringLiteral("lozinka2"));
    const QString a = QString::number(bulk);
    const QDir email(m_folder->file(QStringLiteral("Email")));
    std::unique_ptr<QProcess> p;
    {
        const testsupport::LockHolder remover(
            m_folder->file(QStringLiteral("Files/Database.db")), m_folder->file(QStringLiteral("pusti")), testsupport::LockHolder::Writes,
            QStringLiteral("DELETE FROM EMAILATTACH WHERE IDEMAIL IN (SELECT E.ID FROM EMAIL E JOIN INBOX I ON I.ID = E.INBOXID WHERE I.ACCOUNTID = %1);"
                           "DELETE FROM EMAIL WHERE INBOXID IN (SELECT ID FROM INBOX WHERE ACCOUNTID = %1);"
                           "DELETE FROM INBOX WHERE ACCOUNTID = %1; DELETE FROM ACCOUNTS WHERE ID = %1").arg(a));
        ASSERT_TRUE(remover.ready());
        p.reset(start());
        ASSERT_TRUE(testsupport::waitFor([&] { return email.entryList(QDir::Files).size() >= 20 || p->state() == QProcess::NotRunning; },
                                         120000));
        ASSERT_EQ(p->state(), QProcess::Running) << p->readAll().toStdString();
    }
    ASSERT_TRUE(p->waitForFinished(240000));
    const QString said = QString::fromUtf8(p->readAll());
    EXPECT_EQ(p->exitCode(), korbelsteen::MailLeft) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Bulk: The account was deleted during the receive"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("W_Korbelsteen"))) << said.toStdString();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL WHERE INBOXID NOT IN (SELECT ID FROM INBOX)"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 3) << "the next account's mail";
    EXPECT_EQ(s.server->messageCount(QStringLiteral("bulk")), BulkMessages);
}

// The receive's store beside another program's write, which it commits once the store waits
// for it: the store's transaction takes the lock before it reads anything, so it waits for the
// write and is not refused for a view of the file that write has made out of date. Alone and
// in a batch.
TEST_F(KorbelsteenProgram, AStoreWaitsForAnotherProgramsWriteInsteadOfFailingOnAnOutOfDateView)
{
    ASSERT_NE(addServerAccount("Ivana", "ivana", "lozinka1"), 0);
    const int inbox = folder(QStringLiteral("Ivana"), korbelsteen::InboxFolder);
    ASSERT_GT(inbox, 0);
    int n = 0;
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "in a batch" : "alone");
        korbelsteen::DatabaseStore store;
        const testsupport::LockHolder holder(m_folder->file(QStringLiteral("Files/Database.db")),
                                             m_folder->file(QStringLiteral("pusti%1").arg(++n)), testsupport::LockHolder::Writes,
                                             QStringLiteral("UPDATE ACCOUNTS SET POPPORT = POPPORT"));
        ASSERT_TRUE(holder.ready());
        // Asked once the store has waited for the lock: the other program commits then.
        std::atomic<int> asked{0};
        const vrt::odbc::BusyPolicy previous = vrt::odbc::setBusyPolicy([&](const std::string&, std::chrono::milliseconds waited) {
            if (++asked == 1)
                holder.release();
            return waited < std::chrono::seconds(60);
        });
        const testsupport::OnScopeExit restore([&] { vrt::odbc::setBusyPolicy(previous); });
        if (batch) {
            ASSERT_TRUE(store.beginBatch());
        }
        korbelsteen::EmailRow row;
        row.messageId = QStringLiteral("1_cekala%1").arg(n);
        row.subject = QStringLiteral("Čekala");
        row.inboxId = inbox;
        korbelsteen::StoreError error;
        bool ok = store.storeMessage(row, [](korbelsteen::EmailRow&, std::vector<korbelsteen::AttachRow>&, korbelsteen::StoreError*) { return true; },
                                     &error);
        if (batch)
            ok = store.commitBatch(&error) && ok;
        EXPECT_TRUE(ok) << error.text.toStdString();
        EXPECT_GE(asked.load(), 1) << "the store did not wait for the lock";
    }
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL WHERE SUBJECT = 'Čekala'"), 2);
}

// Each way a receive falls short ends it with its own exit code.
TEST_F(KorbelsteenProgram, EachKindOfFailureEndsTheReceiveWithItsOwnCode)
{
    testsupport::SilentServer silent;
    testsupport::FakePop3 refusing, dropping;
    refusing.setBehaviour(testsupport::FakePop3::Behaviour::RefusePassword);
    dropping.addMessage(QStringLiteral("1"), ms::sized(1, 2000));
    dropping.setBehaviour(testsupport::FakePop3::Behaviour::HangUpOnRetrieve);
    ASSERT_TRUE(refusing.start());
    ASSERT_TRUE(dropping.start());
    vrt::IniFile settings(m_folder->file(QStringLiteral("Standard.ini")));
    // A silence ends the wait for a greeting soon.
    ASSERT_TRUE(settings.put(QStringLiteral("Email"), QStringLiteral("Stall"), QStringLiteral("2")));
    const struct {
        const char* what;
        std::function<void()> account;
        int code;
    } cases[] = {
        {"a server that never greets", [&] { addAccountAt("Nijema", silent.port()); }, korbelsteen::ServerFailed},
        {"a connection that drops", [&] { addAccountAt("Prekinuta", dropping.port()); }, korbelsteen::ServerFailed},
        {"a refused login", [&] { addAccountAt("Odbijena", refusing.port()); }, korbelsteen::LoginRefused},
        {"a refused login beside a silent server", [&] {
             addAccountAt("Nijema", silent.port());
             addAccountAt("Odbijena", refusing.port());
         }, korbelsteen::LoginRefused},
        {"a message above the size bound", [&] {
             addAccount(QStringLiteral("Ivana"), QStringLiteral("ivana"), QStringLiteral("lozinka1"));
             ASSERT_TRUE(settings.put(QStringLiteral("Email"), QStringLiteral("MaxMessageKB"), QStringLiteral("2")));
         }, korbelsteen::MailLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        query("DELETE FROM ACCOUNTS");
        c.account();
        std::unique_ptr<QProcess> p(start());
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), c.code) << p->readAll().toStdString();
    }
}

// A server that closes the connection in the middle of a mail: the cut mail is not stored
// (libcurl ends the transfer as if it were whole), the receive says the connection was lost
// and exits with the code for a dropped server, and the next receive fetches the mail whole.
TEST_F(KorbelsteenProgram, AMailTheConnectionCutsOffIsNotStoredAndComesWholeWithTheNextReceive)
{
    QByteArray lines = "From: Ana <ana@primjer.hr>\r\nTo: marko@primjer.hr\r\nSubject: Redovi\r\n"
                       "Message-ID: <redovi@primjer.hr>\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n";
    for (int i = 0; i < 20000; ++i)
        lines += "line " + QByteArray::number(i).rightJustified(4, '0') + "\r\n";
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("1"), ms::sized(1, 2000));
    server.addMessage(QStringLiteral("2"), lines);
    server.addMessage(QStringLiteral("3"), ms::sized(3, 2000));
    server.setBehaviour(testsupport::FakePop3::Behaviour::CutMidRetrieve);
    server.setHostileMessage(2);
    server.setCutAt(100000);
    ASSERT_TRUE(server.start());
    addAccountAt("Prekinuta", server.port());
    // The notice, the component's words under it included, speaks the user's language.
    const struct {
        const char* language;
        const char* lost;
        const char* words;
        const char* other;
    } languages[] = {
        {"1", "Prekinuta: Veza s poslužiteljem je prekinuta", "Poruka 2 prekinuta je nakon ", "broke off"},
        {"2", "Prekinuta: The connection to the server was lost", "Message 2 broke off after ", "prekinuta je nakon"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        ASSERT_TRUE(vrt::IniFile(m_folder->file(QStringLiteral("Standard.ini"))).put(QStringLiteral("QuilvoLang"), QStringLiteral("UseLanguage"), QLatin1String(l.language)));
        std::unique_ptr<QProcess> p(start());
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString said = QString::fromUtf8(p->readAll());
        EXPECT_EQ(p->exitCode(), korbelsteen::ServerFailed) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(l.lost))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(l.words))) << said.toStdString();
        EXPECT_FALSE(said.contains(QString::fromUtf8(l.other))) << said.toStdString();
        EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL WHERE SUBJECT = 'Redovi'"), 0);
        EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 1);
    }

    server.setBehaviour(testsupport::FakePop3::Behaviour::Normal);
    runToEnd();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 3);
    EXPECT_EQ(server.commands().count(QStringLiteral("RETR 2")), 3) << "cut twice, then fetched whole once";
    const auto id = query("SELECT MESSAGEID FROM EMAIL WHERE SUBJECT = 'Redovi'");
    ASSERT_EQ(id.size(), 1u);
    const QString body = controls::bodyFilePath(m_folder->path(), QString::fromStdString(id[0]));
    const QByteArray text = m_folder->read(QDir(m_folder->path()).relativeFilePath(body));
    const QByteArray served = testsupport::FakePop3::received(lines);
    EXPECT_EQ(text, bodyfiles::expectedBody(served, 0)) << "whole: " << text.right(200).toStdString();
    EXPECT_EQ(number("SELECT SIZE_DECIMAL FROM EMAIL WHERE SUBJECT = 'Redovi'"), served.size());
    EXPECT_EQ(server.held().size(), 3) << "the receive deletes nothing on the server";
}

// A session end (SIGTERM) while a receive waits on a server ends korbelsteen in order: with the
// code of a stopped receive and the flag the organiser clears.
TEST_F(KorbelsteenProgram, ASessionEndStopsTheReceiveInOrder)
{
    testsupport::FakePop3 silent;
    silent.addMessage(QStringLiteral("1"), ms::sized(1, 2000));
    silent.setBehaviour(testsupport::FakePop3::Behaviour::SilentOnRetrieve);
    ASSERT_TRUE(silent.start());
    addAccountAt("Tiha", silent.port());
    std::unique_ptr<QProcess> p(start());
    ASSERT_TRUE(testsupport::waitFor([&] { return silent.commands().contains(QStringLiteral("RETR 1")); }, 60000))
        << p->readAll().toStdString();
    EXPECT_EQ(vrt::IniFile(m_folder->file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("START")),
              QStringLiteral("1"));
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << p->readAll().toStdString();
    EXPECT_EQ(p->exitCode(), korbelsteen::Cancelled) << p->readAll().toStdString();
    EXPECT_EQ(vrt::IniFile(m_folder->file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("START")),
              QStringLiteral("2"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 0);
}

// On a screen nobody watches, a settings file that cannot be written is told in a notice that
// closes by itself: the receive takes the mail and ends.
TEST_F(KorbelsteenProgram, AnUnwritableFlagOnAScreenIsToldInANoticeThatClosesItself)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb";
    const testsupport::OwnDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    addAccount(QStringLiteral("Marko"), QStringLiteral("marko"), QStringLiteral("lozinka2"));
    // A folder where the settings file should be: root, who runs the tests, may write any file.
    QFile::remove(m_folder->file(QStringLiteral("Standard.ini")));
    ASSERT_TRUE(QDir(m_folder->path()).mkdir(QStringLiteral("Standard.ini")));
    std::unique_ptr<QProcess> p(start(display.name()));
    const bool ended = p->waitForFinished(120000);
    if (!ended)
        p->kill();
    ASSERT_TRUE(ended) << "a box waits for a click";
    EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 3);
}

namespace {
// Another program's statements on the database, through a connection of its own with the
// program's case folding loaded, as a database tool would run them; empty when they ran.
std::string otherProgramRuns(const std::string& database, const std::string& sql)
{
    sqlite3* c = nullptr;
    std::string why;
    char* error = nullptr;
    if (sqlite3_open_v2(database.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        why = c ? sqlite3_errmsg(c) : "no connection";
    else if (sqlite3_busy_timeout(c, 10000), sqlite3_enable_load_extension(c, 1),
             sqlite3_load_extension(c, vrt::odbc::caseFoldingExtension().c_str(), nullptr, &error) != SQLITE_OK)
        why = error ? error : "no case folding";
    else if (sqlite3_exec(c, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        why = error ? error : "failed";
    sqlite3_free(error);
    sqlite3_close(c);
    return why;
}
} // namespace

// On a screen nobody watches, a write refused for a reason of its own (another program's
// trigger on every new mail, a mail folder that cannot be written) opens no window that waits:
// the receive says it in its notice, which closes itself, and in [SR] PROBLEM, ends with the
// code for mail left on the server, and the mail comes whole with the next receive.
TEST_F(KorbelsteenProgram, AWriteRefusedOnAScreenIsToldAndTheReceiveEndsWithItsCode)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb";
    const testsupport::OwnDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    const std::string database = vrt::odbc::databaseOf(GLO::OWNER);
    const QString files = m_folder->file(QStringLiteral("Email/Files"));
    // In the user's language, English here.
    ASSERT_TRUE(vrt::IniFile(m_folder->file(QStringLiteral("Standard.ini")))
                    .put(QStringLiteral("QuilvoLang"), QStringLiteral("UseLanguage"), QStringLiteral("2")));
    const struct {
        const char* what;
        std::function<void()> refuse, allow;
    } cases[] = {
        {"another program's trigger refuses every new mail",
         [&] {
             ASSERT_EQ(otherProgramRuns(database, "CREATE TRIGGER no_mail BEFORE INSERT ON EMAIL "
                                                  "BEGIN SELECT RAISE(ABORT, 'no new mail'); END"),
                       "");
         },
         [&] { ASSERT_EQ(otherProgramRuns(database, "DROP TRIGGER no_mail"), ""); }},
        {"the attachments' folder cannot be written",
         [&] {
             QDir(files).removeRecursively();
             QDir().mkpath(m_folder->file(QStringLiteral("Email")));
             // A file where the folder should be: root, who runs the tests, may write any folder.
             QFile f(files);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         [&] { ASSERT_TRUE(QFile::remove(files)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        query("DELETE FROM EMAILATTACH");
        query("DELETE FROM EMAIL");
        query("DELETE FROM ACCOUNTS");
        addAccount(QStringLiteral("Marko"), QStringLiteral("marko"), QStringLiteral("lozinka2"));
        c.refuse();
        std::unique_ptr<QProcess> p(start(display.name()));
        const bool ended = p->waitForFinished(120000);
        if (!ended)
            p->kill();
        ASSERT_TRUE(ended) << "a window waits for a click";
        EXPECT_EQ(p->exitCode(), korbelsteen::MailLeft) << p->readAll().toStdString();
        EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 0);
        const vrt::IniFile ini(m_folder->file(QStringLiteral("Standard.ini")));
        EXPECT_EQ(ini.get(QStringLiteral("SR"), QStringLiteral("START")), QStringLiteral("2"));
        const QString problem = ini.get(QStringLiteral("SR"), QStringLiteral("PROBLEM"));
        EXPECT_TRUE(problem.startsWith(QStringLiteral("Marko: A message cannot be stored: the database or the disk refused the write.")))
            << problem.toStdString();
        EXPECT_FALSE(problem.contains(QStringLiteral("W_"))) << problem.toStdString();
        c.allow();
        runToEnd();
        EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 3) << "the mail came with the next receive";
    }
}

// A session end (SIGTERM) while the receive's notice is open on a screen ends korbelsteen at
// once, in order: its code, the flag the organiser clears, and what went wrong in [SR].
TEST_F(KorbelsteenProgram, ASessionEndWithAWindowOpenEndsTheReceiveInOrder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "no Xvfb or xdotool";
    const testsupport::OwnDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    const std::string database = vrt::odbc::databaseOf(GLO::OWNER);
    addAccount(QStringLiteral("Marko"), QStringLiteral("marko"), QStringLiteral("lozinka2"));
    ASSERT_EQ(otherProgramRuns(database, "CREATE TRIGGER no_mail BEFORE INSERT ON EMAIL BEGIN SELECT RAISE(ABORT, 'no'); END"), "");
    std::unique_ptr<QProcess> p(start(display.name()));
    ASSERT_TRUE(p->waitForStarted());
    // A window shows on the screen (the receive's own stays hidden).
    const auto windowShown = [&] {
        QProcess look;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display.name());
        look.setProcessEnvironment(env);
        look.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(".")});
        return look.waitForFinished(10000) && !look.readAllStandardOutput().trimmed().isEmpty();
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return windowShown() || p->state() != QProcess::Running; }, 60000));
    ASSERT_EQ(p->state(), QProcess::Running) << p->readAll().toStdString();
    p->terminate();
    const bool ended = p->waitForFinished(20000);
    if (!ended)
        p->kill();
    ASSERT_TRUE(ended) << "the window kept korbelsteen from the session end";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), korbelsteen::MailLeft) << p->readAll().toStdString();
    const vrt::IniFile ini(m_folder->file(QStringLiteral("Standard.ini")));
    EXPECT_EQ(ini.get(QStringLiteral("SR"), QStringLiteral("START")), QStringLiteral("2"));
    EXPECT_FALSE(ini.get(QStringLiteral("SR"), QStringLiteral("PROBLEM")).isEmpty());
    ASSERT_EQ(otherProgramRuns(database, "DROP TRIGGER no_mail"), "");
}

// Started where no screen can be reached (from cron: no DISPLAY at all; a DISPLAY naming a
// server that is gone), the receive runs without one and ends with its code.
TEST_F(KorbelsteenProgram, WithoutAScreenTheReceiveRunsAndEndsWithItsCode)
{
    addAccount(QStringLiteral("Marko"), QStringLiteral("marko"), QStringLiteral("lozinka2"));
    testsupport::FakePop3 refusing;
    refusing.setBehaviour(testsupport::FakePop3::Behaviour::RefusePassword);
    ASSERT_TRUE(refusing.start());
    const struct {
        const char* what;
        const char* display; // nullptr: none at all
        bool refused;        // an account whose login is refused beside it
        int code;
        int stored;
    } cases[] = {
        {"no display", nullptr, false, korbelsteen::Received, 3},
        {"a display nobody serves", "unix:/nonexistent/x11:7", false, korbelsteen::Received, 3},
        {"no display, a login refused", nullptr, true, korbelsteen::LoginRefused, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refused)
            addAccountAt("Odbijena", refusing.port());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        if (c.display)
            env.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_folder->path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(testsupport::binDir() + QStringLiteral("/korbelsteen"), {QStringLiteral("/SR")});
        ASSERT_TRUE(p.waitForFinished(120000)) << p.readAll().toStdString();
        const std::string said = p.readAll().toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_EQ(p.exitCode(), c.code) << said;
        EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), c.stored);
        EXPECT_EQ(vrt::IniFile(m_folder->file(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("START")),
                  QStringLiteral("2"));
    }
}

// A data folder velmora has never started: its first receive makes the mail store's folders for
// temporary files, so velmora's first start afterwards takes no file of the user's that only
// looks like a temporary one.
TEST_F(KorbelsteenProgram, TheFirstReceiveMakesTheStagingFoldersSoTheFirstStartTakesNoFileOfTheUsers)
{
    addAccount(QStringLiteral("Marko"), QStringLiteral("marko"), QStringLiteral("lozinka2"));
    ASSERT_FALSE(QFileInfo::exists(m_folder->file(QStringLiteral("Email"))));
    runToEnd();
    for (const char* store : {"Email", "Email/Files"})
        EXPECT_TRUE(QFileInfo(m_folder->file(QLatin1String(store) + QLatin1Char('/') + vrt::StagingFolderName)).isDir()) << store;
    EXPECT_EQ(testsupport::notPrivate(m_folder->file(QStringLiteral("Email"))), QStringList());
    const QStringList users = {QStringLiteral("Email/.pisma.odt.k2.tmp"), QStringLiteral("Email/.1_moje.html.a1.tmp"),
                               QStringLiteral("Email/Files/.3_racun.pdf.b2.tmp")};
    for (const QString& name : users)
        m_folder->write(name, "moje");
    vrt::clearLeftovers(m_folder->path());
    for (const QString& name : users)
        EXPECT_EQ(m_folder->read(name), QByteArray("moje")) << name.toStdString();
}

namespace {

// The command of the README's crontab line: what cron hands /bin/sh after the five time fields.
QString readmeCronCommand()
{
    QFile readme(testsupport::sourceDir() + QStringLiteral("/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() > 5 && fields[0].startsWith(QLatin1String("*/")) && line.contains(QLatin1String("korbelsteen")))
            return fields.mid(5).join(QLatin1Char(' '));
    }
    return {};
}

// Runs `command` as cron does: /bin/sh in `home`, with cron's variables alone (no display).
struct CronRun {
    int code = -1;
    QString said;
};
CronRun runAsCron(const QString& home, const QString& command)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("LOGNAME"), QStringLiteral("root"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    CronRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.said = QStringLiteral("did not end: ") + QString::fromUtf8(p.readAll());
        return r;
    }
    r.said = QString::fromUtf8(p.readAll());
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

} // namespace

// The README's crontab line as cron runs it (in $HOME, cron's few variables): it receives into
// ~/Velmora, or into the folder VELMORA_DATA names; with no data folder to be found it makes
// none in $HOME, says so and exits 3.
TEST_F(KorbelsteenProgram, TheReadmesCronLineReceivesIntoTheDataFolder)
{
    const QString command = readmeCronCommand();
    ASSERT_TRUE(command.contains(QLatin1String("korbelsteen\" /SR"))) << command.toStdString();
    addAccount(QStringLiteral("Marko"), QStringLiteral("marko"), QStringLiteral("lozinka2"));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The checkout where the line names it.
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("velmora/build"))));
    ASSERT_TRUE(QFile::link(testsupport::binDir(), home.filePath(QStringLiteral("velmora/build/bin"))));
    const auto homeHolds = [&] {
        QStringList names = QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end());
        return names;
    };

    const CronRun none = runAsCron(home.path(), command);
    EXPECT_EQ(none.code, korbelsteen::DataRefused) << none.said.toStdString();
    EXPECT_TRUE(none.said.contains(QLatin1String("no data folder")) || none.said.contains(QLatin1String("nema mapu podataka")))
        << none.said.toStdString();
    EXPECT_EQ(homeHolds(), QStringList{QStringLiteral("velmora")}) << "nothing made in $HOME";
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 0);

    const CronRun named = runAsCron(home.path(), QStringLiteral("VELMORA_DATA=\"%1\" %2").arg(m_folder->path(), command));
    EXPECT_EQ(named.code, korbelsteen::Received) << named.said.toStdString();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 3);

    const CronRun notOne = runAsCron(home.path(), QStringLiteral("VELMORA_DATA=\"%1\" %2").arg(home.filePath(QStringLiteral("nema")), command));
    EXPECT_EQ(notOne.code, korbelsteen::DataRefused) << notOne.said.toStdString();
    EXPECT_TRUE(notOne.said.contains(QLatin1String("VELMORA_DATA"))) << notOne.said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("nema"))));

    query("DELETE FROM EMAIL");
    ASSERT_TRUE(QFile::link(m_folder->path(), home.filePath(QStringLiteral("Velmora"))));
    const CronRun usual = runAsCron(home.path(), command);
    EXPECT_EQ(usual.code, korbelsteen::Received) << usual.said.toStdString();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 3);
    EXPECT_EQ(homeHolds(), (QStringList{QStringLiteral("Velmora"), QStringLiteral("velmora")}));
}

// A receive refused at its start leaves its reason where a receive that ran leaves its word
// (PROBLEM, then START 2), over the last run's; where Standard.ini cannot be written, the
// error stream says so. A lock file that is a FIFO is refused at once, never opened.
TEST_F(KorbelsteenProgram, ARefusedStartLeavesItsWordOverTheLastRunsWord)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(300), "a refused receive does not end");
    addAccount(QStringLiteral("Marko"), QStringLiteral("marko"), QStringLiteral("lozinka2"));
    const QString ini = m_folder->file(QStringLiteral("Standard.ini"));
    const QString lock = m_folder->file(QStringLiteral("Korbelsteen.receive.lock"));
    const struct {
        const char* what;
        std::function<void()> make, undo;
        int code;
        const char* word;
    } cases[] = {
        {"a FIFO as the lock file", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0); },
         [&] { QFile::remove(lock); }, korbelsteen::DataRefused, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vrt::IniFile settings(ini);
        ASSERT_TRUE(settings.put(QStringLiteral("QuilvoLang"), QStringLiteral("UseLanguage"), QStringLiteral("2")));
        ASSERT_TRUE(settings.put(QStringLiteral("SR"), QStringLiteral("PROBLEM"), QStringLiteral("the last run's word")));
        ASSERT_TRUE(settings.put(QStringLiteral("SR"), QStringLiteral("START"), QStringLiteral("0")));
        c.make();
        std::unique_ptr<QProcess> p(start());
        ASSERT_TRUE(p->waitForFinished(120000)) << "held: " << p->readAll().toStdString();
        const std::string said = p->readAll().toStdString();
        EXPECT_EQ(p->exitCode(), c.code) << said;
        const QString word = vrt::IniFile(ini).get(QStringLiteral("SR"), QStringLiteral("PROBLEM"));
        EXPECT_TRUE(word.contains(QLatin1String(c.word))) << word.toStdString() << "\n" << said;
        EXPECT_FALSE(word.contains(QLatin1Char('\n')));
        EXPECT_EQ(vrt::IniFile(ini).get(QStringLiteral("SR"), QStringLiteral("START")), QStringLiteral("2"));
        EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 0);
        c.undo();
    }

    // A settings file that cannot be written (a folder under its name): said on the error stream.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkpath(ini));
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    std::unique_ptr<QProcess> p(start());
    ASSERT_TRUE(p->waitForFinished(120000));
    const QString said = QString::fromLocal8Bit(p->readAll());
    struct stat st {};
    EXPECT_TRUE(::lstat(QFile::encodeName(lock).constData(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    QFile::remove(lock);
    QDir(ini).removeRecursively();
    EXPECT_EQ(p->exitCode(), korbelsteen::DataRefused) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("The mail receive flag cannot be written")), 1) << said.toStdString();
}

// A session end while the receive waits to store (another program holds the database's write
// lock) stops it as Prekid does: code 8, not mail left for a failed write.
TEST_F(KorbelsteenProgram, ASessionEndWhileAStoreWaitsEndsAsAStop)
{
    const testsupport::Watchdog watchdog(std::chrono::seconds(300), "the stopped receive does not end");
    addAccount(QStringLiteral("Bulk"), QStringLiteral("bulk"), QStringLiteral("lozinka3"));
    const QDir email(m_folder->file(QStringLiteral("Email")));
    const testsupport::LockHolder holder(m_folder->file(QStringLiteral("Files/Database.db")), m_folder->file(QStringLiteral("pusti")),
                                         testsupport::LockHolder::Writes, QStringLiteral("UPDATE ACCOUNTS SET POPPORT = POPPORT"));
    ASSERT_TRUE(holder.ready());
    std::unique_ptr<QProcess> p(start());
    ASSERT_TRUE(testsupport::waitFor([&] { return email.entryList(QDir::Files).size() >= 20 || p->state() == QProcess::NotRunning; },
                                     120000));
    ASSERT_EQ(p->state(), QProcess::Running) << p->readAll().toStdString();
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(60000));
    const std::string said = p->readAll().toStdString();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(p->exitCode(), korbelsteen::Cancelled) << said;
}

// What a killed receive left half-written in the staging folders goes with the next receive;
// a file a running writer holds stays, and so does one made a moment ago.
TEST_F(KorbelsteenProgram, TheNextReceiveClearsWhatAKilledOneLeftInTheStagingFolders)
{
    addAccount(QStringLiteral("Marko"), QStringLiteral("marko"), QStringLiteral("lozinka2"));
    runToEnd();
    query("DELETE FROM EMAIL");
    const QString staging = m_folder->file(QStringLiteral("Email/") + vrt::StagingFolderName);
    const QString parts = m_folder->file(QStringLiteral("Email/Files/") + vrt::StagingFolderName);
    const QString left = staging + QStringLiteral("/.1_abc.html.k2.tmp");
    const QString leftPart = parts + QStringLiteral("/.7_racun.pdf.b2.tmp");
    const QString held = staging + QStringLiteral("/.2_abc.html.h1.tmp");
    const QString young = staging + QStringLiteral("/.3_abc.html.y1.tmp");
    const QDateTime old = QDateTime::currentDateTime().addSecs(-600);
    for (const QString& path : {left, leftPart, held, young}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        // The young file is dated ahead, so that a slow start of the receive does not age it.
        ASSERT_TRUE(f.setFileTime(path == young ? QDateTime::currentDateTime().addSecs(600) : old, QFileDevice::FileModificationTime));
    }
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    runToEnd();
    ::close(fd);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_FALSE(QFileInfo::exists(leftPart));
    EXPECT_TRUE(QFileInfo::exists(held));
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 3);
}

// A mail whose date falls past the year 9999 once moved into this zone is stored with neither
// a date nor a time; one in range keeps both.
TEST_F(KorbelsteenProgram, AMailDatedPastTheLastDayKeepsNeitherDateNorTime)
{
    const auto dated = [](const char* subject, const char* date) {
        return QByteArray("From: ana@primjer.hr\r\nTo: marko@primjer.hr\r\nSubject: ") + subject + "\r\nDate: " + date
               + "\r\nMessage-ID: <" + subject + "@primjer.hr>\r\nContent-Type: text/plain\r\n\r\nTekst\r\n";
    };
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("1"), dated("daleko", "Fri, 31 Dec 9999 23:30:00 -1200"));
    server.addMessage(QStringLiteral("2"), dated("danas", "Mon, 15 Aug 2011 10:20:30 +0000"));
    ASSERT_TRUE(server.start());
    addAccountAt("Datumi", server.port());
    runToEnd();
    const QDateTime here = QDateTime(QDate(2011, 8, 15), QTime(10, 20, 30), QTimeZone::utc()).toLocalTime();
    EXPECT_EQ(query("SELECT SUBJECT || '|' || COALESCE(DATUM, '') || '|' || COALESCE(VRIJEME, '') FROM EMAIL ORDER BY SUBJECT"),
              (std::vector<std::string>{"daleko||", "danas|" + here.toString(QStringLiteral("yyyy-MM-dd|hh:mm:ss")).toStdString()}));
}

// With no display the question about a silent server is printed once, however long the
// silence lasts until the server's bound ends it.
TEST_F(KorbelsteenProgram, WithNoDisplayTheSilentServersQuestionIsPrintedOnce)
{
    testsupport::FakePop3 server;
    server.addMessage(QStringLiteral("1"), ms::sized(1, 2000));
    server.setBehaviour(testsupport::FakePop3::Behaviour::SilentOnRetrieve);
    ASSERT_TRUE(server.start());
    addAccountAt("Tiha", server.port());
    vrt::IniFile settings(m_folder->file(QStringLiteral("Standard.ini")));
    ASSERT_TRUE(settings.put(QStringLiteral("QuilvoLang"), QStringLiteral("UseLanguage"), QStringLiteral("1")));
    // More than one silence of the question's length before the bound ends the wait.
    ASSERT_TRUE(settings.put(QStringLiteral("Email"), QStringLiteral("Stall"), QStringLiteral("12")));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_folder->path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(testsupport::binDir() + QStringLiteral("/korbelsteen"), {QStringLiteral("/SR")});
    ASSERT_TRUE(p.waitForFinished(120000)) << p.readAll().toStdString();
    const QString said = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(said.count(QStringLiteral("Ne mogu se spojiti zadnjih 10 sekundi. Probati ponovno?")), 1) << said.toStdString();
    EXPECT_EQ(p.exitCode(), korbelsteen::ServerFailed) << said.toStdString();
    EXPECT_EQ(number("SELECT COUNT(*) FROM EMAIL"), 0);
}
