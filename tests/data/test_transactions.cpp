// Transactions as writers meet and as SQLite ends one under a failed statement: every
// transaction takes the write lock before its first read, a refused step is taken back whole,
// and the next step on the same connection runs in a transaction of its own.
#include "tests/data/DataFixture.h"

#include "runtime/Odbc.h"
#include "tests/support/LockHolder.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QProcess>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A busy policy for the life of the object; the one that was set comes back after.
class WaitPolicy {
public:
    explicit WaitPolicy(vrt::odbc::BusyPolicy policy) : m_previous(vrt::odbc::setBusyPolicy(std::move(policy))) {}
    ~WaitPolicy() { vrt::odbc::setBusyPolicy(std::move(m_previous)); }

private:
    vrt::odbc::BusyPolicy m_previous;
};

std::string connectionTo(const QString& database)
{
    return "Driver=SQLite3 ODBC Driver;Database=" + database.toStdString() + ";StepAPI=1;JournalMode=WAL;Timeout=500";
}

std::string first(vrt::odbc::Connection& c, const std::string& sql)
{
    vrt::odbc::Statement s(c);
    if (!s.execDirect(sql) || !s.fetch())
        return "failed: " + s.error().text;
    return s.text(1).value_or("NULL");
}

// One step of three inserts into STEPS, numbered from `from`, each tried whatever the one
// before did (as a careless caller would), the second inside a part; whether its commit held.
bool threeInserts(vrt::odbc::Connection& c, int from, std::string* why = nullptr)
{
    vrt::odbc::Transaction tx(c);
    const auto insert = [&](int id) {
        return c.exec("INSERT INTO STEPS (ID, T) VALUES (" + std::to_string(id) + ", 'step')");
    };
    insert(from);
    {
        vrt::odbc::TransactionPart part(c);
        if (insert(from + 1))
            part.keep();
    }
    insert(from + 2);
    const bool kept = tx.commit();
    if (why)
        *why = c.error().text;
    return kept;
}

} // namespace

TEST_F(DataTest, WritersOnTheirOwnConnectionsAndAnotherProgramReadThenWriteAndEverySaveIsStored)
{
    const QString database = m_folder->file("writers.db");
    {
        vrt::odbc::Connection c;
        ASSERT_TRUE(c.open(connectionTo(database))) << c.error().text;
        ASSERT_TRUE(c.exec("CREATE TABLE COUNTER (N INTEGER)"));
        ASSERT_TRUE(c.exec("INSERT INTO COUNTER VALUES (0)"));
        ASSERT_TRUE(c.exec("CREATE TABLE SAVES (WHO TEXT, I INTEGER, SEEN INTEGER)"));
    }
    // A writer waits for the others as the program's window does, within a bound.
    WaitPolicy wait([](const std::string&, std::chrono::milliseconds waited) { return waited < std::chrono::seconds(60); });
    constexpr int threads = 4, saves = 40, programSaves = 40;
    // The other program reads and writes in transactions that take the lock first.
    QProcess other;
    other.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sqlite3, sys\n"
                                "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=60)\n"
                                "for i in range(int(sys.argv[2])):\n"
                                "    c.execute('BEGIN IMMEDIATE')\n"
                                "    n = c.execute('SELECT N FROM COUNTER').fetchone()[0]\n"
                                "    c.execute('UPDATE COUNTER SET N = ?', (n + 1,))\n"
                                "    c.execute('INSERT INTO SAVES VALUES (?, ?, ?)', ('other', i, n))\n"
                                "    c.execute('COMMIT')\n"
                                "print('done', flush=True)\n"),
                 database, QString::number(programSaves)});
    ASSERT_TRUE(other.waitForStarted(30000));
    std::vector<std::string> failures(threads);
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            vrt::odbc::Connection c;
            if (!c.open(connectionTo(database))) {
                failures[size_t(t)] = c.error().text;
                return;
            }
            for (int i = 0; i < saves && failures[size_t(t)].empty(); ++i) {
                // Read first, then write what was read: the save of a form over the row it
                // read again.
                vrt::odbc::Transaction tx(c);
                const std::string n = first(c, "SELECT N FROM COUNTER");
                if (!tx.started() || n.rfind("failed", 0) == 0 ||
                    !c.exec("UPDATE COUNTER SET N = " + n + " + 1") ||
                    !c.exec("INSERT INTO SAVES VALUES ('" + std::to_string(t) + "', " + std::to_string(i) + ", " + n + ")") ||
                    !tx.commit())
                    failures[size_t(t)] = "save " + std::to_string(i) + ": " + (n.rfind("failed", 0) == 0 ? n : c.error().text);
            }
        });
    for (std::thread& w : writers)
        w.join();
    ASSERT_TRUE(other.waitForFinished(120000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(failures[size_t(t)], "") << "writer " << t;
    vrt::odbc::Connection c;
    ASSERT_TRUE(c.open(connectionTo(database)));
    const int all = threads * saves + programSaves;
    EXPECT_EQ(first(c, "SELECT N FROM COUNTER"), std::to_string(all));
    // Each save saw the one before it: no two read the same count.
    EXPECT_EQ(first(c, "SELECT COUNT(DISTINCT SEEN) || '/' || COUNT(*) FROM SAVES"),
              std::to_string(all) + "/" + std::to_string(all));
}

TEST_F(DataTest, AStepSQLiteEndedIsTakenBackWholeAndTheNextStepRunsInATransactionOfItsOwn)
{
    vrt::odbc::Connection& c = *corvalde::ThreadSession().connection();
    ASSERT_TRUE(c.exec("CREATE TABLE STEPS (ID INTEGER PRIMARY KEY, T TEXT)"));
    ASSERT_TRUE(c.exec("CREATE TABLE FAULT (AT INTEGER)"));
    ASSERT_TRUE(c.exec("INSERT INTO FAULT VALUES (0)"));
    // The row numbered FAULT.AT ends the whole transaction, as SQLite does at a full disk.
    ASSERT_TRUE(c.exec("CREATE TRIGGER ENDS BEFORE INSERT ON STEPS WHEN NEW.ID = (SELECT AT FROM FAULT) "
                       "BEGIN SELECT RAISE(ROLLBACK, 'refused by the test'); END"));
    int next = 1;
    for (const int at : {0, 1, 2}) { // the first, the middle (inside a part) and the last statement
        SCOPED_TRACE("fault at statement " + std::to_string(at + 1));
        ASSERT_TRUE(c.exec("UPDATE FAULT SET AT = " + std::to_string(next + at)));
        const std::string before = first(c, "SELECT COUNT(*) FROM STEPS");
        std::string why;
        EXPECT_FALSE(threeInserts(c, next, &why));
        EXPECT_NE(why.find("refused by the test"), std::string::npos) << why;
        EXPECT_EQ(c.transactionDepth(), 0);
        // Nothing of it stays, not even what came after the end SQLite made.
        EXPECT_EQ(first(c, "SELECT COUNT(*) FROM STEPS"), before);
        next += 3;
        // The next step is a real transaction: a fault at its last statement takes it all back...
        ASSERT_TRUE(c.exec("UPDATE FAULT SET AT = " + std::to_string(next + 2)));
        EXPECT_FALSE(threeInserts(c, next));
        EXPECT_EQ(first(c, "SELECT COUNT(*) FROM STEPS"), before);
        // ...and without one it is kept and told as kept.
        ASSERT_TRUE(c.exec("UPDATE FAULT SET AT = 0"));
        EXPECT_TRUE(threeInserts(c, next, &why)) << why;
        EXPECT_EQ(first(c, "SELECT COUNT(*) FROM STEPS"), std::to_string(std::stoi(before) + 3));
        next += 3;
    }
}

TEST_F(DataTest, AFullDiskRefusesTheWholeStepAndOnceFreedTheNextStepIsKeptAndToldSo)
{
    testsupport::SmallDisk disk(1024);
    if (!disk.real())
        GTEST_SKIP() << "no small disk can be mounted here";
    vrt::odbc::Connection c;
    ASSERT_TRUE(c.open(connectionTo(disk.file(QStringLiteral("full.db"))))) << c.error().text;
    ASSERT_TRUE(c.exec("CREATE TABLE STEPS (ID INTEGER PRIMARY KEY, T TEXT)"));
    ASSERT_TRUE(c.exec("CREATE TABLE BIG (B BLOB)"));
    ASSERT_TRUE(disk.fill(8 * 1024));
    const auto step = [&](int from) {
        vrt::odbc::Transaction tx(c);
        c.exec("INSERT INTO STEPS (ID, T) VALUES (" + std::to_string(from) + ", 'a')");
        c.exec("INSERT INTO BIG VALUES (zeroblob(256 * 1024))"); // more than the disk holds
        c.exec("INSERT INTO STEPS (ID, T) VALUES (" + std::to_string(from + 1) + ", 'b')");
        return tx.commit();
    };
    EXPECT_FALSE(step(1));
    EXPECT_NE(c.error().text.find("full"), std::string::npos) << c.error().text;
    disk.release();
    EXPECT_EQ(first(c, "SELECT COUNT(*) FROM STEPS"), "0");
    // Room again: the next step is a transaction of its own, kept and told as kept.
    vrt::odbc::Transaction tx(c);
    ASSERT_TRUE(tx.started()) << c.error().text;
    EXPECT_TRUE(c.exec("INSERT INTO STEPS (ID, T) VALUES (10, 'a')")) << c.error().text;
    EXPECT_TRUE(c.exec("INSERT INTO STEPS (ID, T) VALUES (11, 'b')")) << c.error().text;
    EXPECT_TRUE(tx.commit()) << c.error().text;
    EXPECT_EQ(first(c, "SELECT group_concat(ID) FROM STEPS"), "10,11");
}

TEST_F(DataTest, ATransactionThatCannotTakeTheLockWritesNothingAndTheNextOneDoes)
{
    vrt::odbc::Connection& c = *corvalde::ThreadSession().connection();
    ASSERT_TRUE(c.exec("CREATE TABLE STEPS (ID INTEGER PRIMARY KEY, T TEXT)"));
    const QString release = m_folder->file("release");
    {
        testsupport::LockHolder other(m_folder->file("test.db"), release);
        ASSERT_TRUE(other.ready());
        WaitPolicy giveUp([](const std::string&, std::chrono::milliseconds) { return false; });
        std::string why;
        // A caller that writes on without asking whether its begin went through.
        EXPECT_FALSE(threeInserts(c, 1, &why));
        EXPECT_TRUE(vrt::odbc::isLockWait(c.error())) << why;
        other.release();
    }
    EXPECT_EQ(first(c, "SELECT COUNT(*) FROM STEPS"), "0");
    EXPECT_TRUE(threeInserts(c, 1));
    EXPECT_EQ(first(c, "SELECT COUNT(*) FROM STEPS"), "3");
}

// Another program holds a write on the row a save is about to change and commits it while the
// save waits for the lock: the save's check sees that write (the check and the write are one
// step under the lock), writes nothing over it and says so; the row as it now stands saves.
// Round after round, so the other program's commit falls anywhere in the save's wait.
TEST_F(DataTest, AWriteAnotherProgramCommitsDuringASaveIsSeenByItsCheckAndStays)
{
    // A short lock wait per try, so the other program is let go soon after the save waits.
    GLO::OWNER = "Driver=SQLite3 ODBC Driver;Database=" + m_folder->file("test.db").toStdString() +
                 ";StepAPI=1;JournalMode=WAL;Timeout=200";
    vrt::FileManager& f = Access(Tbl::CON_Contacts);
    CON().PREZIME = "Horvat";
    CON().EMAIL = "prvi@primjer.hr";
    ASSERT_EQ(f.Insert(), 0) << f.ErrorText().toStdString();
    const int32_t id = CON().ID;
    const std::string row = " WHERE ID = " + std::to_string(id);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        f.clearBuffer();
        CON().ID = id;
        ASSERT_EQ(f.TryFetch(CON.IDKey), 0); // the form's row as read
        const std::string other = "drugi" + std::to_string(round) + "@program.hr";
        CON().GRAD = "Zagreb " + std::to_string(round); // the form's change
        const QString release = m_folder->file(QStringLiteral("release-%1").arg(round));
        testsupport::LockHolder holder(m_folder->file("test.db"), release, testsupport::LockHolder::Writes,
                                       QString::fromStdString("UPDATE CON_CONTACTS SET EMAIL = '" + other + "'" + row));
        ASSERT_TRUE(holder.ready());
        {
            testsupport::ReleasedWhenWaitedFor letGo(holder);
            EXPECT_EQ(f.TryUpdate(), vrt::RecordChangedError) << f.ErrorText().toStdString();
            EXPECT_TRUE(letGo.waited()) << "the save waited for the other program's lock";
        }
        EXPECT_EQ(query("SELECT EMAIL || '|' || COALESCE(GRAD, '')" + std::string(" FROM CON_CONTACTS") + row),
                  std::vector<std::string>{other + "|" + (round ? "Zagreb " + std::to_string(round - 1) : "")})
            << "the other program's change stands, and nothing of the save";
        // The buffer holds the row as it stands: the change made again from it is stored.
        EXPECT_EQ(CON().EMAIL, other);
        CON().GRAD = "Zagreb " + std::to_string(round);
        EXPECT_EQ(f.TryUpdate(), 0) << f.ErrorText().toStdString();
        EXPECT_EQ(query("SELECT EMAIL || '|' || GRAD FROM CON_CONTACTS" + row),
                  std::vector<std::string>{other + "|Zagreb " + std::to_string(round)});
    }
}
