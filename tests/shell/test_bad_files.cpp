// Bad files in the data folder, through the real start of both programs: each program is
// started as its own process in a data folder of its own, on the offscreen platform, where a
// message is printed as "<program>: <text>" instead of shown.
#include <gtest/gtest.h>

#include "runtime/DateTime.h"
#include "runtime/IniFile.h"
#include "tests/support/DamagedPage.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <set>
#include <map>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As root, file modes stop nobody: the programs then run as this ordinary user.
constexpr uid_t kUser = 65534;
bool asRoot() { return ::geteuid() == 0; }

struct Outcome {
    bool ended = false;
    int exitCode = -1;
    QString errors; // what the program printed on its error stream
    int count(const QString& text) const { return int(errors.count(text)); }
};

// A data folder, with the home, configuration and ODBC folders its program uses.
class Place {
public:
    explicit Place(const QString& folderName = QStringLiteral("data")) : m_name(folderName)
    {
        QDir(m_root.path()).mkpath(m_name);
        for (const char* sub : {"env/home", "env/config", "env/runtime", "env/odbc"})
            QDir(m_root.path()).mkpath(QLatin1String(sub));
        QFile::setPermissions(env(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(testsupport::isolatedRoot() + QStringLiteral("/odbc/odbcinst.ini"), env(QStringLiteral("odbc/odbcinst.ini")));
        QFile(env(QStringLiteral("odbc/odbc.ini"))).open(QIODevice::WriteOnly);
    }

    ~Place()
    {
        // Folders a case made read-only are opened again, so the temporary folder can go.
        QDirIterator it(m_root.path(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        (void)::chmod(QFile::encodeName(m_root.path()).constData(), 0700);
        while (it.hasNext())
            (void)::chmod(QFile::encodeName(it.next()).constData(), 0700);
    }

    QString data() const { return m_root.path() + QLatin1Char('/') + m_name; }
    QString path(const QString& name) const { return data() + QLatin1Char('/') + name; }
    QString env(const QString& name) const { return m_root.path() + QStringLiteral("/env/") + name; }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void setMode(const QString& name, mode_t mode) const
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path(name)).constData(), mode), 0);
    }
    // The programs then run with no more than `n` processes and threads (as root, as a user of
    // their own, whose count no other program shares); 0: no limit.
    void limitThreads(int n)
    {
        m_threads = n;
        m_user = n ? uid_t(60000 + ::getpid() % 4000) : kUser;
    }

    // The files the program may hold open, soft and hard limit alike (a shell's `ulimit -n`);
    // 0: as the test runs.
    void limitFiles(int n) { m_files = n; }

    // Starts the program in the data folder. With `until`, a program that starts normally is
    // asked to end (as a session end does) once it has printed that line.
    Outcome run(const QString& program, const QStringList& args, const QString& until = {}) const
    {
        return run(program, args, [until](const QString& errors) { return !until.isEmpty() && errors.contains(until); });
    }
    // Asked to end once `until` holds, given what the program has printed so far.
    Outcome run(const QString& program, const QStringList& args, const std::function<bool(const QString&)>& until) const
    {
        if (asRoot())
            giveAway(m_root.path(), m_user);
        QProcess p;
        p.setWorkingDirectory(data());
        QProcessEnvironment vars = QProcessEnvironment::systemEnvironment();
        vars.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        vars.insert(QStringLiteral("HOME"), env(QStringLiteral("home")));
        vars.insert(QStringLiteral("XDG_CONFIG_HOME"), env(QStringLiteral("config")));
        vars.insert(QStringLiteral("XDG_RUNTIME_DIR"), env(QStringLiteral("runtime")));
        vars.insert(QStringLiteral("ODBCSYSINI"), env(QStringLiteral("odbc")));
        vars.insert(QStringLiteral("ODBCINI"), env(QStringLiteral("odbc/odbc.ini")));
        p.setProcessEnvironment(vars);
        p.setChildProcessModifier([root = asRoot(), user = m_user, threads = rlim_t(m_threads), files = rlim_t(m_files)] {
            const rlimit openFiles{files, files};
            if (files && ::setrlimit(RLIMIT_NOFILE, &openFiles) != 0)
                ::_exit(126);
            const rlimit limit{threads, threads};
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || (threads && ::setrlimit(RLIMIT_NPROC, &limit) != 0)
                         || ::setuid(user) != 0))
                ::_exit(126);
        });
        p.start(testsupport::binDir() + QLatin1Char('/') + program, args);
        Outcome r;
        if (!p.waitForStarted())
            return r;
        QDeadlineTimer deadline(60000);
        bool asked = false;
        while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            p.waitForReadyRead(200);
            r.errors += QString::fromLocal8Bit(p.readAllStandardError());
            if (!asked && until(r.errors)) {
                p.terminate();
                asked = true;
            }
        }
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.errors += QString::fromLocal8Bit(p.readAllStandardError());
        r.ended = p.exitStatus() == QProcess::NormalExit;
        r.exitCode = p.exitCode();
        return r;
    }

    // What the last receive left for the organiser's status line, once it has ended (START 2).
    QString receiveWord() const
    {
        const vrt::IniFile ini(path(QStringLiteral("Standard.ini")));
        return ini.get(QStringLiteral("SR"), QStringLiteral("START")) == QLatin1String("2")
                   ? ini.get(QStringLiteral("SR"), QStringLiteral("PROBLEM"))
                   : QStringLiteral("(START is not 2)");
    }

    // Names, modes and contents of everything under Files/ (the database and its logs).
    std::map<QString, QString> filesState() const
    {
        std::map<QString, QString> out;
        const QString files = path(QStringLiteral("Files"));
        QFileInfo top(files);
        if (!top.exists())
            return out;
        out[QStringLiteral("Files")] = QString::number(mode(files), 8);
        QDirIterator it(files, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            QString state = QString::number(mode(name), 8);
            if (it.fileInfo().isFile() && !it.fileInfo().isSymLink()) {
                QFile f(name);
                if (f.open(QIODevice::ReadOnly))
                    state += QLatin1Char(' ') + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
            }
            out[QDir(data()).relativeFilePath(name)] = state;
        }
        return out;
    }

    // Runs SQL on the database as a plain SQLite client; returns the rows, columns joined by '|'.
    QStringList sql(const QString& statement) const
    {
        QStringList rows;
        sqlite3* db = nullptr;
        if (sqlite3_open(QFile::encodeName(path(QStringLiteral("Files/Database.db"))).constData(), &db) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db);
            sqlite3_close(db);
            return rows;
        }
        char* error = nullptr;
        sqlite3_exec(
            db, statement.toUtf8().constData(),
            [](void* out, int n, char** values, char**) {
                QStringList cols;
                for (int i = 0; i < n; ++i)
                    cols << (values[i] ? QString::fromUtf8(values[i]) : QStringLiteral("NULL"));
                static_cast<QStringList*>(out)->append(cols.join(QLatin1Char('|')));
                return 0;
            },
            &rows, &error);
        if (error) {
            ADD_FAILURE() << statement.toStdString() << ": " << error;
            sqlite3_free(error);
        }
        sqlite3_close(db);
        return rows;
    }

private:
    static mode_t mode(const QString& name)
    {
        struct stat st {};
        ::lstat(QFile::encodeName(name).constData(), &st);
        return st.st_mode & 07777;
    }
    static void giveAway(const QString& root, uid_t user)
    {
        auto own = [user](const QString& name) { (void)::lchown(QFile::encodeName(name).constData(), user, user); };
        own(root);
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            own(it.next());
    }

    QTemporaryDir m_root;
    QString m_name;
    int m_threads = 0;
    int m_files = 0;
    uid_t m_user = kUser;
};

const QString kVelmora = QStringLiteral("velmora");
const QString kKorbelsteen = QStringLiteral("korbelsteen");
const QString kOrganiserOpen = QStringLiteral("velmora: organiser open");

// Tables made by a normal first start, as an older program version would have left them.
void makeDatabase(const Place& place)
{
    const Outcome r = place.run(kKorbelsteen, {QStringLiteral("nothing")});
    ASSERT_TRUE(r.ended && r.exitCode == 0) << r.errors.toStdString();
}

class BadFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!testsupport::registerOdbcDriver(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        for (const QString& program : {kVelmora, kKorbelsteen})
            if (!QFileInfo(testsupport::binDir() + QLatin1Char('/') + program).isExecutable()) {
                GTEST_SKIP() << program.toStdString() << " is not built";
            }
    }
};

} // namespace

// A bad database or data folder: one clear message, an orderly end (velmora 1, korbelsteen
// refusing with 3), and nothing under Files/ changed.
TEST_F(BadFiles, RefusedWithOneMessageAndNothingChanged)
{
    struct Message {
        QString croatian, english;
    };
    struct Case {
        const char* name;
        std::function<void(Place&)> make;
        Message message;
        // The organiser's own, where it differs: it stops at the data folder's lock first.
        std::optional<Message> organiser = std::nullopt;
        // The file the message names (its %1), under the data folder.
        const char* named = nullptr;
    };
    const Message notADatabase{QStringLiteral("Baza podataka je oštećena ili nije baza podataka"),
                               QStringLiteral("The database is damaged or is not a database")};
    const Message readOnlyFolder{QStringLiteral("Mapa podataka je samo za čitanje"), QStringLiteral("The data folder is read-only")};
    const Case cases[] = {
        {"random bytes", [](Place& p) {
             QByteArray bytes(8192, '\0');
             for (int i = 0; i < bytes.size(); ++i)
                 bytes[i] = char((i * 7919 + 13) % 251);
             p.write(QStringLiteral("Files/Database.db"), bytes);
         }, notADatabase},
        {"a database cut after its header", [](Place& p) {
             makeDatabase(p);
             QFile f(p.path(QStringLiteral("Files/Database.db")));
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             const QByteArray head = f.read(1000); // the header and a part of the first page
             f.close();
             p.write(QStringLiteral("Files/Database.db"), head);
             QFile::remove(p.path(QStringLiteral("Files/Database.db-wal")));
             QFile::remove(p.path(QStringLiteral("Files/Database.db-shm")));
         }, notADatabase},
        {"a pipe in place of the database", [](Place& p) {
             QDir().mkpath(p.path(QStringLiteral("Files")));
             ASSERT_EQ(::mkfifo(QFile::encodeName(p.path(QStringLiteral("Files/Database.db"))).constData(), 0600), 0);
         }, notADatabase},
        {"a folder in place of the database", [](Place& p) {
             QDir().mkpath(p.path(QStringLiteral("Files/Database.db")));
         }, notADatabase},
        // A copy or a restore that failed: the mail it leaves would lose its records in a fresh
        // database.
        {"an empty database beside stored mail", [](Place& p) {
             p.write(QStringLiteral("Files/Database.db"), QByteArray());
             p.write(QStringLiteral("Email/1.html"), "<p>Pošta</p>");
             p.write(QStringLiteral("Email/Files/1_racun.pdf"), "%PDF");
         }, notADatabase},
        {"a read-only database", [](Place& p) {
             makeDatabase(p);
             p.setMode(QStringLiteral("Files/Database.db"), 0400);
         }, {QStringLiteral("Baza podataka je samo za čitanje"), QStringLiteral("The database is read-only")}},
        {"a read-only Files folder", [](Place& p) {
             makeDatabase(p);
             p.setMode(QStringLiteral("Files"), 0500);
         }, readOnlyFolder},
        {"a read-only data folder", [](Place& p) {
             p.setMode(QStringLiteral("."), 0500);
         }, readOnlyFolder,
         Message{QStringLiteral("Velmora se ne može pokrenuti s ovim direktorijem podataka: datoteku %1 nije moguće otvoriti. "
                                "Nema dozvole za pisanje."),
                 {}}},
    };
    // SQLite looks into the database's logs before it reads a page: a pipe there is refused
    // before SQLite is asked, with the file named.
    const Message pipeBeside{QStringLiteral("Baza podataka se ne može otvoriti: datoteka %1 uz nju nije obična datoteka."),
                             QStringLiteral("The database cannot be opened: the file %1 beside it is not a regular file.")};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const char* log : {"Files/Database.db-journal", "Files/Database.db-wal", "Files/Database.db-shm"})
        all.push_back({log, [log](Place& p) {
                           makeDatabase(p);
                           ASSERT_EQ(::mkfifo(QFile::encodeName(p.path(QLatin1String(log))).constData(), 0600), 0);
                       }, pipeBeside, std::nullopt, log});
    for (const Case& c : all) {
        for (const QString& program : {kVelmora, kKorbelsteen}) {
            SCOPED_TRACE(std::string(c.name) + " / " + program.toStdString());
            // The organiser in Croatian, the mail program in English.
            const bool english = program == kKorbelsteen;
            Place place;
            place.write(QStringLiteral("Standard.ini"), english ? "[QuilvoLang]\r\nUseLanguage=2\r\n"
                                                               : "[QuilvoLang]\r\nUseLanguage=1\r\n");
            c.make(place);
            if (HasFatalFailure())
                return;
            const auto before = place.filesState();
            const Outcome r = place.run(program, program == kKorbelsteen ? QStringList{QStringLiteral("/SR")} : QStringList{});
            ASSERT_TRUE(r.ended) << "it did not end on its own: " << r.errors.toStdString();
            EXPECT_EQ(r.exitCode, program == kVelmora ? 1 : 3) << r.errors.toStdString();
            QString expected = program == kVelmora && c.organiser
                                   ? c.organiser->croatian.arg(place.path(QStringLiteral(".velmora.lock")))
                                   : english ? c.message.english : c.message.croatian;
            if (c.named)
                expected = expected.arg(place.path(QLatin1String(c.named)));
            EXPECT_EQ(r.count(program + QStringLiteral(": ") + expected), 1) << r.errors.toStdString();
            // One message: nothing else was said to the user but, from a receive, where its word
            // could not be left.
            const QString unwritten = QStringLiteral("The mail receive flag cannot be written");
            const QStringList said = r.errors.split(QLatin1Char('\n')).filter(QRegularExpression(
                QStringLiteral("^%1: (?!frame open)(?!%2)").arg(program, unwritten)));
            EXPECT_EQ(said.size(), 1) << r.errors.toStdString();
            EXPECT_EQ(place.filesState(), before);
            if (program == kKorbelsteen) {
                // The receive's word is left where the organiser's status line reads it, or said.
                const bool left = vrt::IniFile(place.path(QStringLiteral("Standard.ini"))).get(QStringLiteral("SR"), QStringLiteral("PROBLEM")).contains(expected);
                EXPECT_TRUE(left != (r.count(unwritten) == 1)) << r.errors.toStdString();
            }
        }
    }
}

// Out-of-range numbers in an EMAIL table of the older layout are "none" after the rebuild,
// and both programs start over it, in a data folder whose name a file address would escape.
TEST_F(BadFiles, AnOldEmailTableWithNumbersOutOfRangeIsRebuiltWithoutThem)
{
    const int day = vrt::dayFromDate(QDate(2011, 8, 15));
    for (const QString& program : {kKorbelsteen, kVelmora}) {
        SCOPED_TRACE(program.toStdString());
        Place place(QStringLiteral("Podaci ?#%20 Čakovec"));
        makeDatabase(place);
        place.sql(QStringLiteral(
            "DROP TABLE EMAIL; CREATE TABLE EMAIL (ID INTEGER, SUBJECT VARCHAR(254), INBOXID INTEGER, "
            "DATUM INTEGER, VRIJEME INTEGER, READ SMALLINT, MESSAGEID VARCHAR(99), SIZE_DECIMAL VARCHAR(29));"
            "INSERT INTO EMAIL VALUES (1, 'far', '1e20', '99999999999', '1e300', 300, 'm1', '1');"
            "INSERT INTO EMAIL VALUES (2, 'below', -1e15, -5, -1, -1, 'm2', '1');"
            "INSERT INTO EMAIL VALUES (3, 'not a number', 'x', 'NaN', 'inf', 'y', 'm3', '1');"
            "INSERT INTO EMAIL VALUES (4, 'good', 7, %1, 1, 1, 'm4', '1');").arg(day));
        const Outcome r = program == kVelmora ? place.run(program, {}, kOrganiserOpen)
                                          : place.run(program, {QStringLiteral("nothing")});
        ASSERT_TRUE(r.ended) << r.errors.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
        EXPECT_EQ(place.sql(QStringLiteral("SELECT SUBJECT, INBOXID, COALESCE(DATUM, ''), COALESCE(VRIJEME, ''), READ "
                                           "FROM EMAIL ORDER BY ID")),
                  (QStringList{"far|0|||0", "below|0|||0", "not a number|0|||0", "good|7|2011-08-15|00:00:00|1"}));
    }
}

// A pipe (or any file that is not a regular one) where a start reads a file is never opened:
// both programs start past it, as past a missing file, and leave it as it is.
TEST_F(BadFiles, APipeWhereAStartReadsAFileIsPassedOver)
{
    struct Site {
        const char* name;
        bool inData; // under the data folder, else under the user's folders (home, configuration)
    };
    const Site sites[] = {{"Images/KX.qss", true},           {"Images/dudes.ico", true}, {"Standard.ini", true},
                          {"Velmora.qvl", true},             {"Velmora.qvs", true},      {"Standard.ini.lock", true},
                          {"config/Velmora/Velmora.conf", false}, {"config/Velmora.conf", false}};
    for (const Site& site : sites) {
        for (const QString& program : {kVelmora, kKorbelsteen}) {
            SCOPED_TRACE(std::string(site.name) + " / " + program.toStdString());
            Place place;
            makeDatabase(place);
            const QString pipe = site.inData ? place.path(QLatin1String(site.name)) : place.env(QLatin1String(site.name));
            QFile::remove(pipe);
            QDir().mkpath(QFileInfo(pipe).absolutePath());
            ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            const Outcome r = program == kVelmora ? place.run(program, {}, kOrganiserOpen) : place.run(program, {QStringLiteral("/SR")});
            ASSERT_TRUE(r.ended) << "held by the pipe: " << r.errors.toStdString();
            EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
            if (program == kVelmora) {
                EXPECT_EQ(r.count(kOrganiserOpen), 1) << r.errors.toStdString();
            }
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
        }
    }
}

// A pipe in place of a settings file of the ODBC driver manager (the user's or the system's
// driver list): the driver manager would wait on it for ever, past the session's end. The start
// ends at once naming the file, the organiser's and the receive's alike; the pipe stays.
TEST_F(BadFiles, APipeAsAnOdbcSettingsFileEndsTheStartNamingIt)
{
    for (const char* name : {"home/.odbcinst.ini", "odbc/odbcinst.ini", "odbc/odbc.ini"}) {
        for (const QString& program : {kVelmora, kKorbelsteen}) {
            SCOPED_TRACE(std::string(name) + " / " + program.toStdString());
            Place place;
            makeDatabase(place);
            const QString pipe = place.env(QLatin1String(name));
            QFile::remove(pipe);
            ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            const Outcome r = program == kVelmora ? place.run(program, {}, kOrganiserOpen) : place.run(program, {QStringLiteral("/SR")});
            ASSERT_TRUE(r.ended) << "held by the pipe: " << r.errors.toStdString();
            EXPECT_NE(r.exitCode, 0) << r.errors.toStdString();
            EXPECT_EQ(r.count(kOrganiserOpen), 0) << r.errors.toStdString();
            EXPECT_TRUE(r.errors.contains(pipe)) << r.errors.toStdString();
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
        }
    }
}

// A pipe where the receive keeps its lock, and a flag that says a receive runs (one killed
// while the organiser runs): the organiser asks whether a receive holds the lock without
// opening the pipe, finds none, and takes the flag back to 0; the pipe stays.
TEST_F(BadFiles, APipeAsTheReceivesLockIsNoReceiveRunning)
{
    Place place;
    makeDatabase(place);
    const QString ini = place.path(QStringLiteral("Standard.ini"));
    const QString pipe = place.path(QStringLiteral("Korbelsteen.receive.lock"));
    bool planted = false;
    const auto taken = [&](const QString& said) {
        if (!said.contains(kOrganiserOpen))
            return false;
        if (!planted) {
            // The organiser's start puts the flag to 0: the killed receive's is set after it.
            planted = true;
            EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            if (asRoot()) {
                EXPECT_EQ(::lchown(QFile::encodeName(pipe).constData(), kUser, kUser), 0);
            }
            // Written in place, so that the file stays the program's user's.
            QFile settings(ini);
            EXPECT_TRUE(settings.open(QIODevice::ReadWrite));
            const QByteArray text = settings.readAll();
            EXPECT_TRUE(text.contains("START=0")) << text.toStdString();
            settings.seek(0);
            settings.write(QByteArray(text).replace("START=0", "START=1"));
            return false;
        }
        return vrt::IniFile(ini).get(QStringLiteral("SR"), QStringLiteral("START")) == QLatin1String("0");
    };
    const Outcome r = place.run(kVelmora, {}, taken);
    ASSERT_TRUE(r.ended) << "held by the pipe: " << r.errors.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(r.count(kOrganiserOpen), 1) << r.errors.toStdString();
    EXPECT_TRUE(taken(r.errors)) << "the flag stayed 1";
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
}

// A broken translation table is said once, not once for each translator, and the program
// starts untranslated.
TEST_F(BadFiles, ABrokenTranslationTableIsSaidOnce)
{
    Place place;
    makeDatabase(place);
    place.write(QStringLiteral("Standard.ini"), "[QuilvoLang]\r\nUseLanguage=2\r\n");
    place.write(QStringLiteral("Velmora.qvl"), QByteArray(4096, 'x'));
    const Outcome r = place.run(kVelmora, {}, kOrganiserOpen);
    ASSERT_TRUE(r.ended) << r.errors.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(r.count(QStringLiteral("velmora: No Translation Will Be Done")), 1) << r.errors.toStdString();
}

// The database holds the passwords: a Files folder and a database open to others (as a restore
// or a copy leaves them) are the user's alone after either program's start, the logs beside
// the database too, and one made at the start is so from the first.
TEST_F(BadFiles, AnExistingFilesFolderAndDatabaseAreMadePrivate)
{
    for (const QString& program : {kKorbelsteen, kVelmora}) {
        SCOPED_TRACE(program.toStdString());
        Place place;
        makeDatabase(place);
        place.write(QStringLiteral("Files/Database.db-journal"), QByteArray());
        place.setMode(QStringLiteral("Files"), 0755);
        place.setMode(QStringLiteral("Files/Database.db"), 0644);
        place.setMode(QStringLiteral("Files/Database.db-journal"), 0664);
        const Outcome r = program == kVelmora ? place.run(program, {}, kOrganiserOpen) : place.run(program, {QStringLiteral("nothing")});
        ASSERT_TRUE(r.ended && r.exitCode == 0) << r.errors.toStdString();
        const auto state = place.filesState();
        EXPECT_EQ(state.at(QStringLiteral("Files")), QStringLiteral("700"));
        for (const auto& [name, mode] : state) {
            if (name != QStringLiteral("Files")) {
                EXPECT_EQ(mode.left(3), QStringLiteral("600")) << name.toStdString();
            }
        }
    }

    Place fresh;
    const Outcome made = fresh.run(kKorbelsteen, {QStringLiteral("nothing")});
    ASSERT_TRUE(made.ended && made.exitCode == 0) << made.errors.toStdString();
    EXPECT_EQ(fresh.filesState()[QStringLiteral("Files")], QStringLiteral("700"));
}

namespace {

// Another program holding the database for itself (readers too) until the object goes.
class Holder {
public:
    explicit Holder(const QString& database)
    {
        const char* script = "import sqlite3, sys\n"
                             "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)\n"
                             "c.execute('PRAGMA locking_mode=EXCLUSIVE')\n"
                             "c.execute('BEGIN EXCLUSIVE')\n"
                             "print('ready', flush=True)\n"
                             "sys.stdin.read()\n";
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), database});
        QByteArray out;
        while (m_process.waitForReadyRead(30000) && !(out += m_process.readAllStandardOutput()).contains("ready")) {
        }
        m_ready = out.contains("ready");
    }
    ~Holder()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
    }
    bool ready() const { return m_ready; }
    bool holding() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
    bool m_ready = false;
};

const QString kDamaged = QStringLiteral("je oštećena: u nju se više ništa ne upisuje. Vratite je iz sigurnosne kopije.");

} // namespace

// A database the organiser found damaged (its mark beside it) takes no receive: the mail
// program says why and exits with its own code, and changes nothing. Restored from a backup
// (the mark still there), the file is checked and the receive goes on.
TEST_F(BadFiles, AReceiveIntoADatabaseMarkedDamagedIsRefused)
{
    Place place;
    place.write(QStringLiteral("Standard.ini"), "[QuilvoLang]\r\nUseLanguage=1\r\n");
    const Outcome filled = place.run(QStringLiteral("sampledata"), {place.data(), QStringLiteral("--mails"), QStringLiteral("400"),
                                                                     QStringLiteral("--contacts"), QStringLiteral("5"),
                                                                     QStringLiteral("--tasks"), QStringLiteral("5")});
    ASSERT_TRUE(filled.ended && filled.exitCode == 0) << filled.errors.toStdString();
    QFile sound(place.path(QStringLiteral("Files/Database.db")));
    place.sql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray backup = sound.readAll();
    sound.close();
    ASSERT_EQ(testsupport::damageMiddleLeafPage(place.path(QStringLiteral("Files/Database.db")), QStringLiteral("EMAIL")).toStdString(), "");
    place.write(QStringLiteral("Files/Database.db.damaged"), {});
    const auto before = place.filesState();
    ASSERT_TRUE(vrt::IniFile(place.path(QStringLiteral("Standard.ini"))).put(QStringLiteral("SR"), QStringLiteral("PROBLEM"), QStringLiteral("the last run's word")));
    const Outcome refused = place.run(kKorbelsteen, {QStringLiteral("/SR")});
    ASSERT_TRUE(refused.ended) << refused.errors.toStdString();
    EXPECT_EQ(refused.exitCode, 5) << refused.errors.toStdString();
    EXPECT_EQ(refused.count(kDamaged), 1) << refused.errors.toStdString();
    EXPECT_EQ(place.filesState(), before);
    // Its word where the organiser's status line reads it, over the last run's.
    EXPECT_TRUE(place.receiveWord().contains(kDamaged)) << place.receiveWord().toStdString();

    // The sample accounts' servers are not there: the receive fails on them, not on the file.
    place.write(QStringLiteral("Files/Database.db"), backup);
    const Outcome received = place.run(kKorbelsteen, {QStringLiteral("/SR")});
    ASSERT_TRUE(received.ended) << received.errors.toStdString();
    EXPECT_NE(received.exitCode, 5) << received.errors.toStdString();
    EXPECT_EQ(received.count(kDamaged), 0) << received.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(place.path(QStringLiteral("Files/Database.db.damaged"))));
}

// The organiser's start on a database another program holds for itself asks, as a save does,
// whether to wait, and a session end during that wait ends it at once, without another word.
TEST_F(BadFiles, AStartOnAHeldDatabaseAsksAndEndsOnASessionEnd)
{
    Place place;
    place.write(QStringLiteral("Standard.ini"), "[QuilvoLang]\r\nUseLanguage=1\r\n");
    makeDatabase(place);
    Holder holder(place.path(QStringLiteral("Files/Database.db")));
    ASSERT_TRUE(holder.ready());
    const QString question = QStringLiteral("koristi drugi program. Čekati da je otpusti?");
    const Outcome r = place.run(kVelmora, {}, question);
    ASSERT_TRUE(r.ended) << r.errors.toStdString();
    EXPECT_EQ(r.count(question), 1) << r.errors.toStdString();
    const QStringList said = r.errors.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^velmora: (?!frame open)")));
    EXPECT_EQ(said.size(), 1) << r.errors.toStdString();
    EXPECT_TRUE(holder.holding());
}

// A receive on a database another program holds for itself (readers shut out too) keeps its
// own bound from its first statement: no question, one line in its notice, nothing written,
// the held database's code, while the other program still holds the file.
TEST_F(BadFiles, AReceiveOnADatabaseHeldForItselfGivesUpWithoutAsking)
{
    Place place;
    place.write(QStringLiteral("Standard.ini"), "[QuilvoLang]\r\nUseLanguage=1\r\n");
    makeDatabase(place);
    Holder holder(place.path(QStringLiteral("Files/Database.db")));
    ASSERT_TRUE(holder.ready());
    const Outcome r = place.run(kKorbelsteen, {QStringLiteral("/SR")});
    ASSERT_TRUE(r.ended) << r.errors.toStdString();
    EXPECT_EQ(r.exitCode, 4) << r.errors.toStdString();
    EXPECT_EQ(r.count(QStringLiteral("koristi drugi program")), 1) << r.errors.toStdString();
    EXPECT_TRUE(place.receiveWord().contains(QLatin1String("koristi drugi program"))) << place.receiveWord().toStdString();
    EXPECT_EQ(r.count(QStringLiteral("Čekati")), 0) << r.errors.toStdString();
    EXPECT_TRUE(holder.holding());
}

namespace {

// Puts the database on the small disk, its folder where the programs look for it.
void moveDatabaseTo(const Place& place, const testsupport::SmallDisk& disk)
{
    const QString files = place.path(QStringLiteral("Files"));
    ASSERT_TRUE(QFile::copy(files + QStringLiteral("/Database.db"), disk.file(QStringLiteral("Database.db"))));
    ASSERT_TRUE(QDir(files).removeRecursively());
    ASSERT_TRUE(QFile::link(disk.path(), files));
    if (asRoot()) {
        // The program's user reaches the disk through the folder it is mounted in.
        ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(disk.path()).absolutePath()).constData(), 0711), 0);
        for (const QString& name : {disk.path(), disk.file(QStringLiteral("Database.db"))})
            ASSERT_EQ(::chown(QFile::encodeName(name).constData(), kUser, kUser), 0);
    }
}

} // namespace

// A disk so full that SQLite cannot make the files it keeps beside the database is named as
// a full disk by both programs, and a receive exits with the full disk's code.
TEST_F(BadFiles, ADiskTooFullToOpenTheDatabaseIsNamedAsFull)
{
    for (const QString& program : {kVelmora, kKorbelsteen}) {
        SCOPED_TRACE(program.toStdString());
        testsupport::SmallDisk disk(2048);
        if (!disk.real()) {
            GTEST_SKIP() << "no small disk can be mounted here";
        }
        Place place;
        place.write(QStringLiteral("Standard.ini"), "[QuilvoLang]\r\nUseLanguage=1\r\n");
        makeDatabase(place);
        ASSERT_NO_FATAL_FAILURE(moveDatabaseTo(place, disk));
        ASSERT_TRUE(disk.fill(0));
        const Outcome r = program == kVelmora ? place.run(program, {}, kOrganiserOpen)
                                              : place.run(program, {QStringLiteral("/SR")});
        ASSERT_TRUE(r.ended) << r.errors.toStdString();
        EXPECT_EQ(r.exitCode, program == kVelmora ? 1 : 6) << r.errors.toStdString();
        EXPECT_EQ(r.count(QStringLiteral("Na disku nema dovoljno mjesta.")), 1) << r.errors.toStdString();
        if (program == kKorbelsteen) {
            EXPECT_TRUE(place.receiveWord().contains(QLatin1String("Na disku nema mjesta"))) << place.receiveWord().toStdString();
        }
    }
}

// A disk that fills while the start rebuilds an old mail table is named as full, the
// database's words after it; the table stays as it was, every row in it.
TEST_F(BadFiles, ADiskThatFillsDuringTheMailTablesRebuildIsNamedAsFull)
{
    for (const QString& program : {kVelmora, kKorbelsteen}) {
        SCOPED_TRACE(program.toStdString());
        testsupport::SmallDisk disk(4096);
        if (!disk.real()) {
            GTEST_SKIP() << "no small disk can be mounted here";
        }
        Place place;
        place.write(QStringLiteral("Standard.ini"), "[QuilvoLang]\r\nUseLanguage=1\r\n");
        makeDatabase(place);
        // An old table of about a megabyte: its copy finds no room.
        place.sql(QStringLiteral(
            "DROP TABLE EMAIL; CREATE TABLE EMAIL (ID INTEGER, SUBJECT VARCHAR(254), INBOXID INTEGER, DATUM INTEGER, "
            "MESSAGEID VARCHAR(99));"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
            "INSERT INTO EMAIL SELECT i, printf('%.200c', 'š'), 1, NULL, 'm' || i FROM n;"));
        ASSERT_NO_FATAL_FAILURE(moveDatabaseTo(place, disk));
        // Room to open the database, none for the copy.
        ASSERT_TRUE(disk.fill(256 * 1024));
        const Outcome r = program == kVelmora ? place.run(program, {}, kOrganiserOpen)
                                              : place.run(program, {QStringLiteral("/SR")});
        disk.release();
        ASSERT_TRUE(r.ended) << r.errors.toStdString();
        EXPECT_EQ(r.exitCode, program == kVelmora ? 1 : 6) << r.errors.toStdString();
        EXPECT_EQ(r.count(QStringLiteral("Na disku nema dovoljno mjesta.")), 1) << r.errors.toStdString();
        // One message: nothing else was said to the user.
        const QStringList said = r.errors.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^%1: (?!frame open)").arg(program)));
        EXPECT_EQ(said.size(), 1) << r.errors.toStdString();
        if (program == kKorbelsteen) {
            EXPECT_TRUE(place.receiveWord().contains(QLatin1String("Na disku nema dovoljno mjesta."))) << place.receiveWord().toStdString();
        }
        EXPECT_EQ(place.sql(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT SUBJECT) FROM EMAIL")), QStringList{QStringLiteral("4000|1")});
    }
}

// A receive with no thread to spare (none, or only some, of the threads it starts at the
// beginning) says it once and exits with mail left on the server, as one with threads to spare
// whose worker cannot start; a session end right after the message ends it too.
TEST_F(BadFiles, AReceiveWithNoThreadToSpareEnds)
{
    if (!asRoot()) {
        GTEST_SKIP() << "a limit on processes holds only for a user switched to, which takes root";
    }
    // The receive starts its main thread, one painting thread per core it may run on (it
    // inherits this process's cores, so Qt counts the same here), then its worker: the limits
    // leave it none of the painting threads, half of them, and all but its worker.
    const int pool = std::max(1, QThread::idealThreadCount());
    std::set<int> limits{1, 1 + pool};
    if (pool >= 2)
        limits.insert(1 + pool / 2);
    for (const int threads : limits) {
        SCOPED_TRACE(threads);
        Place place;
        place.write(QStringLiteral("Standard.ini"), "[QuilvoLang]\r\nUseLanguage=2\r\n");
        makeDatabase(place);
        place.limitThreads(threads);
        const QString said = QStringLiteral("Not enough memory");
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(stopped ? "a session end after the message" : "left alone");
            const Outcome r = place.run(kKorbelsteen, {QStringLiteral("/SR")}, stopped ? said : QString());
            ASSERT_TRUE(r.ended) << r.errors.toStdString();
            EXPECT_EQ(r.count(said), 1) << r.errors.toStdString();
            if (!stopped) {
                EXPECT_EQ(r.exitCode, 7) << r.errors.toStdString();
            }
        }
    }
}

// A start allowed too few open files (`ulimit -n 16`), which Qt's event loop would meet with an
// abort, says so once in the user's language and ends with its code: a receive with mail left
// on the server.
TEST_F(BadFiles, AStartAllowedTooFewOpenFilesSaysSoAndEnds)
{
    Place place;
    place.write(QStringLiteral("Standard.ini"), "[QuilvoLang]\r\nUseLanguage=1\r\n");
    makeDatabase(place);
    place.limitFiles(16);
    const QString said = QStringLiteral("Dopušteno je premalo otvorenih datoteka (16); potrebno je barem 64.");
    for (const QString& program : {kVelmora, kKorbelsteen}) {
        SCOPED_TRACE(program.toStdString());
        const Outcome r = program == kVelmora ? place.run(program, {}) : place.run(program, {QStringLiteral("/SR")});
        ASSERT_TRUE(r.ended) << r.errors.toStdString();
        EXPECT_EQ(r.exitCode, program == kVelmora ? 1 : 7) << r.errors.toStdString();
        EXPECT_EQ(r.count(program + QStringLiteral(": ") + said), 1) << r.errors.toStdString();
    }
}
