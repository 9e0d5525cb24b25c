#include "procedures/common/OpenFiles.h"
#include "tests/data/DataFixture.h"
#include "tests/support/LockHolder.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WaitFor.h"

#include "runtime/DatabaseHealth.h"
#include "runtime/FileReplace.h"
#include "runtime/DateTime.h"
#include "runtime/Dialogs.h"
#include "runtime/SqliteDialect.h"
#include "runtime/Termination.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <csignal>
#include <functional>
#include <mutex>
#include <sstream>
#include <sqlite3.h>
#include <thread>

#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// GCC ships no header for the allocator's statistics; the runtime has the function.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The declarations as written down for the data dictionary, table by table: stored name;
// columns as name:size (L 32-bit, B 8-bit, D date, T time, DT date-time, a number: text of that
// many bytes); keys other than the primary as name:components (- descending) with !unique.
const char* const kSchema[] = {
    "SQL_FILE|F1:255 F2:255 F3:255 F4:255 F5:255 F6:255 F7:255 F8:255 F9:255 F10:255 F11:255 F12:255 F13:255 "
    "F14:255 F15:255 F16:255 F17:255 F18:255 F19:255 F20:255 F21:255 F22:255 F23:255 F24:255 F25:255|",
    "CAL_CALENDAREVENTS|EVENTID:L PARTNERID:L STATUS:L STARTDATETIME:DT ENDDATETIME:DT RECURRENCESTATE:L "
    "SUBJECT:256 LOCATION:256 BODY:8000 BUSYSTATUS:L IMPORTANCELEVEL:L LABELID:L SCHEDULEID:L "
    "RECURRENCEPATTERNID:L ISRECURRENCEEXCEPTIONDELETED:L REXCEPTIONSTARTTIMEORIG:DT REXCEPTIONENDTIMEORIG:DT "
    "ISALLDAYEVENT:L ISMEETING:L ISPRIVATE:L ISREMINDER:L REMINDERMINUTESBEFORESTART:L REMAINDERSOUNDFILE:256 "
    "CREATED:DT MODIFIED:DT|Labels:LABELID Partneri:PARTNERID Datumi:-STARTDATETIME_DATE",
    "CAL_EVENTCATEGORIES|ID:L CATEGORIENAME:100 CATEGORIECOLOR:L ORDER:L|CategorieNameKey:CATEGORIENAME OrderKey:ORDER",
    "EMAIL|ID:L SUBJECT:255 INBOXID:L BODY:8000 SENDER:255 TOO:255 TOADDR:255 TONAME:255 CC:255 CCADDR:255 "
    "CCNAME:255 BCC:255 BCCADDR:255 BCCNAME:255 REPLYTO:100 DATUM:D VRIJEME:T READCONFIRMATION:B MESSAGEID:100 "
    "PRIORITYLEVEL:L SIZE_DECIMAL:30 CHARSET:50 READ:B JUNKDOMAIN:255|MessageIDKey:MESSAGEID! "
    "DateKeyReverse:-DATUM,-VRIJEME SenderKey:SENDER InboxIDKey:INBOXID DateKey:DATUM,VRIJEME ReplyToKey:REPLYTO "
    "JunkDomainKey:JUNKDOMAIN",
    "EMAILATTACH|ID:L IDEMAIL:L NAZIV:255 VELICINA_DECIMAL:30 CONTENTID:100|IDEmailKey:IDEMAIL ContentIDKey:CONTENTID",
    "CON_GROUP|ID:L NAZIV:255 TATAID:L NAPOMENA:8000 REDOSLIJED:L|TateKey:TATAID NaziviKey:NAZIV Redoslijedi:REDOSLIJED",
    "CON_CONTACTS|ID:L GRUPAID:L PREZIME:255 SREDNJEIME:255 IME:255 ADRESA1:255 ADRESA2:255 POSTBROJ:20 GRAD:100 "
    "DRZAVA:100 EMAIL:255 EMAIL2:255 WEB:255 PHONE1:50 PHONE2:50 PHONE3:50 NAPOMENA:8000 TVRTKA:255 "
    "POREZNIBROJ:50 MATICNIBROJ:50 TADRESA1:200 TADRESA2:200 TPOSTBROJ:20 TGRAD:100 TPHONE1:20 TPHONE2:20 "
    "TPHONE3:20 TWEB:100 TEMAIL:100 TDRZAVA:100|GrupaIDKey:GRUPAID PrezimeKey:PREZIME EmailKey:EMAIL "
    "EmalTvrtkaKey:TEMAIL",
    "ACCOUNTS|ID:L NAZIV:255 IMEPREZIME:255 EMAIL:100 POPHOSTNAME:255 POPUSERNAME:255 POPPASSWORD:255 POPPORT:20 "
    "POPSSL:20 SMTPHOST:255 SMTPPASSWORD:100 SMTPPORT:20 SMTPSSL:20 SMTPUSERNAME:255 DEFAULT:B POTPISNOVI:255 "
    "POTPISREPLY:255|NaziviKey:NAZIV ImePrezimeKey:IMEPREZIME EmailKey:EMAIL",
    "INBOX|ID:L ACCOUNTID:L NAZIV:255 ENNAZIV:100 TATAID:L NAPOMENA:8000 UNREADEDMESSAGES:L REDOSLIJED:L|"
    "NaziviKey:NAZIV TateKey:TATAID AccountIDKey:ACCOUNTID AccNameKey:ACCOUNTID,ENNAZIV Redoslijedi:REDOSLIJED",
    "PRIHODIRASHODIKATEGORIJA|ID:L TATAID:L NAZIV:255 NAPOMENA:8000 REDOSLIJED:L TIP:B|TataIDKey:TATAID "
    "Nazivi:NAZIV Redoslijedi:REDOSLIJED Tipovi:TIP",
    "PRIHODIRASHODI|ID:L KATEGORIJAID:L DATUM:D NAZIV:255 TIPID:L IZNOS_DECIMAL:30 NAPOMENA:8000|"
    "Kategorije:KATEGORIJAID Datumi:-DATUM Tipovi:TIPID",
    "IDKategorija|ID:L TATAID:L NAZIV:255 REDOSLIJED:L NAPOMENA:8000|TataIDKey:TATAID Nazivi:NAZIV Redoslijedi:REDOSLIJED",
    "IDokumenti|ID:L KATEGORIJAID:L RBR:L UKLJUCIFIN:B KUPACID:L BROJDOKUMENTA:50 ROKPLACANJA:L NACINPLACANJA:50 "
    "NACINOTPREME:255 DATUM:D IZNOS_DECIMAL:30 NAPOMENA:8000|KategorijaIDKey:KATEGORIJAID Kupci:KUPACID "
    "Datumi:-DATUM RedniBrojevi:KATEGORIJAID,RBR",
    "IDStavke|ID:L DOKUMENTID:L KATEGORIJAID:L RBR:L PROIZVODUSLUGAID:L KOLICINA_DECIMAL:20 CIJENA_DECIMAL:20 "
    "RABAT_JED_DECIMAL:20 RABAT_POST_DECIMAL:20 POREZ_STOPA_DECIMAL:21 POREZ_IZNOS_DECIMAL:21 IZNOS_DECIMAL:20 "
    "IZNOS_SPDVOM_DECIMAL:20|Dokumenti:DOKUMENTID,RBR Proizvodi:PROIZVODUSLUGAID Kategorije:KATEGORIJAID,DOKUMENTID,RBR",
    "UDKategorija|ID:L TATAID:L NAZIV:255 REDOSLIJED:L NAPOMENA:8000|TataIDKey:TATAID Nazivi:NAZIV Redoslijedi:REDOSLIJED",
    "UDokumenti|ID:L KATEGORIJAID:L UKLJUCIFIN:B RBR:L DOBAVLJACID:L BROJDOKUMENTA:255 DATUM:D IZNOS_DECIMAL:30 "
    "NAPOMENA:8000|KategorijaIDKey:KATEGORIJAID Dobavljaci:DOBAVLJACID Datumi:-DATUM RedniBrojevi:KATEGORIJAID,RBR",
    "ProizvodUsluga|ID:L NAZIV:255 JM:20 NAPOMENA:8000|Nazivi:NAZIV!",
    "Dnevnik|ID:L KONTAKTID:L DATUM:D VRIJEME:T NASLOV:255 OPIS:255 NAPOMENA:8000|Kontakti:KONTAKTID Datumi:-DATUM,-VRIJEME",
    "Passwords|ID:L KATEGORIJAID:L NAZIV:255 LOGIN:255 PASSWORD:255 LOKACIJA:255 NAPOMENA:8000|KategorijaKey:KATEGORIJAID",
    "PasswordsKategorija|ID:L NAZIV:255 NAPOMENA:8000|",
    "Notes|ID:L KONTAKTID:L DATUM:D VRIJEME:T NASLOV:255 OPIS:255 STATUS:B NAPOMENA:8000|Kontakti:KONTAKTID "
    "Datumi:-DATUM,-VRIJEME",
    "Backup|ID:L PUTANJA:500|",
};

std::vector<std::string> split(const std::string& s, char by)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, by))
        if (!part.empty())
            out.push_back(part);
    return out;
}

std::string sqlType(const std::string& size)
{
    if (size == "L") return "INTEGER";
    if (size == "B") return "SMALLINT";
    if (size == "D") return "DATE";
    if (size == "T") return "TIME";
    if (size == "DT") return "TIMESTAMP";
    return "VARCHAR(" + std::to_string(std::stoi(size) - 1) + ")";
}

class OpenFilesTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        W_First::beforeCopyRow = {};
    }
    void TearDown() override
    {
        W_First::beforeCopyRow = {};
        // What the opening installed for the process.
        vrt::odbc::setBusyPolicy({});
        vrt::odbc::setDamageHandler({});
        DataTest::TearDown();
    }
    bool exists(const std::string& table)
    {
        return query("SELECT COUNT(*) FROM sqlite_master WHERE name = '" + table + "'")[0] == "1";
    }
    std::vector<testsupport::ScriptedPresenter::Call> stops()
    {
        std::vector<testsupport::ScriptedPresenter::Call> out;
        for (const auto& c : testsupport::presenter().calls())
            if (c.kind == QLatin1String("stop") || c.kind == QLatin1String("message"))
                out.push_back(c);
        return out;
    }
    std::string row(const std::string& sql)
    {
        vrt::odbc::Statement s(*corvalde::ThreadSession().connection());
        EXPECT_TRUE(s.execDirect(sql)) << s.error().text;
        std::string out;
        if (s.fetch())
            for (int i = 1; i <= s.columnCount(); ++i)
                out += (i > 1 ? "|" : "") + s.text(i).value_or("NULL");
        return out;
    }
    // The old layout: numeric date and time, no JUNKDOMAIN.
    void makeOldEmail(const std::string& columns)
    {
        ASSERT_EQ(W_First::OpenFilez(), 0);
        query("DROP TABLE EMAIL");
        query("CREATE TABLE EMAIL (" + columns + ")");
    }
};

const char* kOldColumns =
    "ID INTEGER, SUBJECT VARCHAR(254), INBOXID INTEGER, BODY VARCHAR(7999), SENDER VARCHAR(254), TOO VARCHAR(254), "
    "TOADDR VARCHAR(254), TONAME VARCHAR(254), CC VARCHAR(254), CCADDR VARCHAR(254), CCNAME VARCHAR(254), "
    "BCC VARCHAR(254), BCCADDR VARCHAR(254), BCCNAME VARCHAR(254), REPLYTO VARCHAR(99), DATUM INTEGER, "
    "VRIJEME INTEGER, READCONFIRMATION SMALLINT, MESSAGEID VARCHAR(99), PRIORITYLEVEL INTEGER, "
    "SIZE_DECIMAL VARCHAR(29), CHARSET VARCHAR(49), READ SMALLINT";

} // namespace

TEST_F(OpenFilesTest, CreatesEveryTableAsDeclaredOnceAndNothingTheSecondTime)
{
    ASSERT_EQ(W_First::OpenFilez(), 0);
    EXPECT_TRUE(stops().empty());
    EXPECT_EQ(GLO::OWNER.rfind("Driver=SQLite3 ODBC Driver;Database=" + THISPCPATH + "/Files/Database.db;StepAPI=1", 0), 0u)
        << GLO::OWNER;
    const QString db = m_folder->file(QStringLiteral("Files/Database.db"));
    EXPECT_EQ(QFileInfo(db).permissions() & 0x0FFF & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), 0);

    std::vector<std::string> tables = query("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY rowid");
    ASSERT_EQ(tables.size(), std::size(kSchema));
    for (size_t t = 0; t < std::size(kSchema); ++t) {
        const char* entry = kSchema[t];
        const std::vector<std::string> parts = split(std::string(entry) + "| ", '|');
        const std::string table = parts[0];
        SCOPED_TRACE(table);
        EXPECT_EQ(tables[t], table);
        // Columns: names, order and declared capacity; the record number keeps a high-water mark.
        std::vector<std::string> expected, actual;
        for (const std::string& c : split(parts[1], ' ')) {
            const auto nameSize = split(c, ':');
            expected.push_back(nameSize[0] + " " + sqlType(nameSize[1]));
        }
        vrt::odbc::Statement info(*corvalde::ThreadSession().connection());
        ASSERT_TRUE(info.execDirect("PRAGMA table_info(\"" + table + "\")"));
        while (info.fetch())
            actual.push_back(info.text(2).value_or("") + " " + info.text(3).value_or(""));
        EXPECT_EQ(actual, expected);
        if (table != "SQL_FILE") {
            EXPECT_NE(row("SELECT sql FROM sqlite_master WHERE name = '" + table + "'").find("PRIMARY KEY AUTOINCREMENT"),
                      std::string::npos);
        }

        // Keys other than the primary: one index each, components in order, direction, case rule.
        std::vector<std::string> expectedIdx, actualIdx;
        for (const std::string& k : split(parts.size() > 2 ? parts[2] : "", ' ')) {
            const auto nameComps = split(k, ':');
            std::string comps = nameComps[1];
            const bool unique = !comps.empty() && comps.back() == '!';
            if (unique)
                comps.pop_back();
            std::string desc = table + "_" + nameComps[0] + (unique ? " unique" : "");
            for (std::string c : split(comps, ',')) {
                const bool down = c[0] == '-';
                if (down)
                    c.erase(0, 1);
                desc += " " + c + (down ? " DESC" : "");
            }
            expectedIdx.push_back(desc);
        }
        if (table == "EMAIL") // for speed only: unread mail, by folder
            expectedIdx.push_back("EMAIL_UnreadKey INBOXID");
        for (const std::string& idx : query("SELECT name FROM pragma_index_list('" + table + "') WHERE origin = 'c' ORDER BY name")) {
            std::string desc = idx + (row("SELECT \"unique\" FROM pragma_index_list('" + table + "') WHERE name = '" + idx + "'") == "1" ? " unique" : "");
            vrt::odbc::Statement x(*corvalde::ThreadSession().connection());
            ASSERT_TRUE(x.execDirect("SELECT name, \"desc\", coll FROM pragma_index_xinfo('" + idx + "') WHERE key = 1 ORDER BY seqno"));
            while (x.fetch()) {
                // A component over the date half of a date-time is an expression on it.
                std::string name = x.text(1).value_or("");
                if (name.empty()) {
                    const std::string sql = row("SELECT sql FROM sqlite_master WHERE name = '" + idx + "'");
                    const size_t at = sql.find("substr(\"");
                    if (at != std::string::npos && sql.find("\", 1, 10)", at) != std::string::npos)
                        name = sql.substr(at + 8, sql.find('"', at + 8) - at - 8) + "_DATE";
                }
                desc += " " + name + (x.text(2).value_or("0") == "1" ? " DESC" : "");
            }
            actualIdx.push_back(desc);
        }
        std::sort(expectedIdx.begin(), expectedIdx.end());
        EXPECT_EQ(actualIdx, expectedIdx);
    }
    // Text key components order by their upper-case form.
    EXPECT_EQ(row("SELECT coll FROM pragma_index_xinfo('EMAIL_SenderKey') WHERE key = 1"), "CASELESS");
    EXPECT_EQ(row("SELECT coll FROM pragma_index_xinfo('EMAIL_InboxIDKey') WHERE key = 1"), "BINARY");
    // Server ids and Content-IDs compare exactly.
    EXPECT_EQ(row("SELECT coll FROM pragma_index_xinfo('EMAIL_MessageIDKey') WHERE key = 1"), "BINARY");
    EXPECT_EQ(row("SELECT coll FROM pragma_index_xinfo('EMAILATTACH_ContentIDKey') WHERE key = 1"), "BINARY");

    // A second opening creates nothing and says nothing.
    const std::string before = row("SELECT group_concat(name || sql, ';') FROM sqlite_master");
    corvalde::KILLTABLEMANAGERS();
    ASSERT_EQ(W_First::OpenFilez(), 0);
    EXPECT_EQ(row("SELECT group_concat(name || sql, ';') FROM sqlite_master"), before);
    EXPECT_TRUE(stops().empty());
}

TEST_F(OpenFilesTest, AFileWithoutTheUnreadIndexGainsItAndTheUnreadCountUsesIt)
{
    ASSERT_EQ(W_First::OpenFilez(), 0);
    query("INSERT INTO EMAIL (ID, INBOXID, READ, MESSAGEID) VALUES (1, 5, 0, 'a'), (2, 5, 1, 'b'), (3, 6, 0, 'c')");
    query("DROP INDEX EMAIL_UnreadKey");
    corvalde::KILLTABLEMANAGERS();
    ASSERT_EQ(W_First::OpenFilez(), 0);
    EXPECT_TRUE(stops().empty());
    EXPECT_EQ(row("SELECT sql FROM sqlite_master WHERE name = 'EMAIL_UnreadKey'"),
              "CREATE INDEX \"EMAIL_UnreadKey\" ON \"EMAIL\" (\"INBOXID\") WHERE \"READ\" = 0");
    const std::string unread = "SELECT COUNT(*) FROM EMAIL Where InboxID = 5 AND READ=0";
    std::vector<std::string> plan;
    vrt::odbc::Error error;
    ASSERT_TRUE(vrt::dialect::queryPlan(*corvalde::ThreadSession().connection(), unread, plan, &error)) << error.text;
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0].find("EMAIL_UnreadKey"), std::string::npos) << plan[0];
    EXPECT_EQ(row(unread), "1");
}

TEST_F(OpenFilesTest, NamesOfAnEarlierBuildThatNowClashAreKeptAndNamedOnce)
{
    // An earlier build's product names: its key folded A-Z only.
    ASSERT_EQ(W_First::OpenFilez(), 0);
    query("DROP INDEX ProizvodUsluga_Nazivi");
    query("CREATE UNIQUE INDEX ProizvodUsluga_Nazivi ON ProizvodUsluga (NAZIV COLLATE NOCASE)");
    query("INSERT INTO ProizvodUsluga (ID, NAZIV) VALUES (1, 'Čaj'), (2, 'čaj'), (3, 'Kava'), (4, 'Đus'), (5, 'đus')");
    corvalde::KILLTABLEMANAGERS();
    testsupport::presenter().clear();
    ASSERT_EQ(W_First::OpenFilez(), 0);
    const auto said = stops();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].kind, QLatin1String("message"));
    EXPECT_EQ(said[0].text, QString::fromUtf8("Ovi se nazivi razlikuju samo po velikim i malim slovima. Svi su zapisi "
                                              "sačuvani; promijenite nazive da svaki bude jedinstven:|"
                                              "\"Čaj\" = \"čaj\"|\"Đus\" = \"đus\""));
    EXPECT_EQ(row("SELECT COUNT(*) FROM ProizvodUsluga"), "5");
}

TEST_F(OpenFilesTest, RebuildsAnOldEmailTableWithoutLosingAMessage)
{
    // Columns of the old table in another order: they are matched by name.
    std::string shuffled = kOldColumns;
    shuffled.replace(0, std::string("ID INTEGER, SUBJECT VARCHAR(254), INBOXID INTEGER").size(),
                     "SUBJECT VARCHAR(254), INBOXID INTEGER, ID INTEGER");
    makeOldEmail(shuffled);
    query("CREATE TABLE EMAIL_NEW (X INTEGER)"); // left over by an earlier failed rebuild
    const int day = vrt::dayFromDate(QDate(2011, 8, 15));
    const int time = vrt::timeFromQTime(QTime(9, 5));
    for (int i = 1; i <= 3; ++i)
        query("INSERT INTO EMAIL (ID, SUBJECT, INBOXID, DATUM, VRIJEME, READ, MESSAGEID, SIZE_DECIMAL) VALUES (" +
              std::to_string(i * 10) + ", 'S" + std::to_string(i) + "', 7, " + std::to_string(day + i) + ", " +
              std::to_string(time) + ", 1, '<m" + std::to_string(i) + ">', '12.5')");
    query("INSERT INTO SQL_FILE (F1) VALUES ('x')");
    ASSERT_EQ(count("SQL_FILE"), 1);
    corvalde::KILLTABLEMANAGERS();
    testsupport::presenter().clear();

    ASSERT_EQ(W_First::OpenFilez(), 0);
    EXPECT_TRUE(stops().empty());
    EXPECT_EQ(query("SELECT ID || '|' || SUBJECT || '|' || INBOXID || '|' || DATUM || '|' || VRIJEME || '|' || READ || '|' || "
                    "JUNKDOMAIN || '|' || SIZE_DECIMAL FROM EMAIL ORDER BY rowid"),
              (std::vector<std::string>{"10|S1|7|2011-08-16|09:05:00|1||12.5", "20|S2|7|2011-08-17|09:05:00|1||12.5",
                                        "30|S3|7|2011-08-18|09:05:00|1||12.5"}));
    EXPECT_EQ(count("SQL_FILE"), 0);
    EXPECT_FALSE(exists("EMAIL_NEW"));
    EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'EMAIL'")[0], "8");
    // The rebuilt table opens as declared, and numbering goes on above the copied numbers.
    EXPECT_EQ(Access(Tbl::EMAIL).PrimeRecord(), 0);
    EXPECT_EQ(EM().ID, 31);
}

// A table missing at the start that cannot be made for a full disk is refused as a full disk
// in one message, as a receive refuses it, and never with the stop window; with room again
// the start makes it.
TEST_F(OpenFilesTest, AMissingTableOnAFullDiskIsRefusedAsAFullDisk)
{
    testsupport::SmallDisk disk(4096);
    ASSERT_TRUE(disk.ok());
    if (!disk.real())
        GTEST_SKIP() << "no disk of its own can be mounted here";
    const std::string before = THISPCPATH;
    const auto back = qScopeGuard([&] {
        corvalde::KILLTABLEMANAGERS();
        THISPCPATH = before;
    });
    THISPCPATH = disk.path().toStdString();
    ASSERT_EQ(W_First::OpenFilez(), 0);
    query("DROP TABLE EMAILATTACH");
    query("PRAGMA wal_checkpoint(TRUNCATE)");
    corvalde::KILLTABLEMANAGERS();
    testsupport::presenter().clear();
    ASSERT_TRUE(disk.fill(0));
    EXPECT_EQ(W_First::OpenFilez(), 1);
    disk.release();
    const auto shown = stops();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, QLatin1String("message"));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Baza podataka se ne može otvoriti|"))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains(vrt::fileErrorText(ENOSPC))) << shown[0].text.toStdString();
    corvalde::KILLTABLEMANAGERS();
    testsupport::presenter().clear();
    ASSERT_EQ(W_First::OpenFilez(), 0);
    EXPECT_TRUE(stops().empty());
    EXPECT_TRUE(exists("EMAILATTACH"));
}

TEST_F(OpenFilesTest, AFailedRebuildLeavesTheOldTableAndTheOpeningGoesOn)
{
    makeOldEmail(kOldColumns);
    for (int i = 1; i <= 3; ++i)
        query("INSERT INTO EMAIL (ID, MESSAGEID) VALUES (" + std::to_string(i) + ", 'm" + std::to_string(i) + "')");
    query("DROP TABLE EMAILATTACH");
    corvalde::KILLTABLEMANAGERS();
    testsupport::presenter().clear();
    W_First::beforeCopyRow = [](int row) { return row != 2; };

    ASSERT_EQ(W_First::OpenFilez(), 0);
    const auto shown = stops();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("EMAIL ADD EMAIL: "))) << shown[0].text.toStdString();
    EXPECT_EQ(count("EMAIL"), 3);
    EXPECT_EQ(query("SELECT COUNT(*) FROM pragma_table_info('EMAIL')")[0], "23");
    EXPECT_FALSE(exists("EMAIL_NEW"));
    EXPECT_EQ(count("EMAILATTACH"), 0) << "the opening went on and created EMAILATTACH";
}

TEST_F(OpenFilesTest, OtherOpenFailuresAreReportedAndUnusableFoldersRefused)
{
    ASSERT_EQ(W_First::OpenFilez(), 0);
    query("DROP TABLE Backup");
    query("CREATE TABLE Backup (ID INTEGER, OTHER VARCHAR(10))");
    corvalde::KILLTABLEMANAGERS();
    corvalde::BindThreadManagers(&m_errors);
    ASSERT_EQ(W_First::OpenFilez(), 0);
    ASSERT_EQ(m_errors.raised.size(), 1u);
    EXPECT_EQ(m_errors.raised[0].first, vrt::Msg_DeclarationMismatch);
    EXPECT_TRUE(m_errors.raised[0].second.contains(QStringLiteral("Backup")));

    QString why;
    EXPECT_TRUE(W_First::connectionString(QStringLiteral("/data;Database=/tmp/other"), &why).empty());
    EXPECT_FALSE(why.isEmpty());
    const QString longFolder = m_folder->path() + QLatin1Char('/') + QString(230, QLatin1Char('d'));
    EXPECT_NE(W_First::connectionString(longFolder).find(longFolder.toStdString() + "/Files/Database.db;"), std::string::npos)
        << "a long folder is never cut";
}

namespace {
#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer freed memory waits in a quarantine and stays resident: what the
// heap holds live is what the bound is about.
long residentKb()
{
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
}
#else
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
#endif
} // namespace

TEST_F(OpenFilesTest, ReadingALargeTableStreamsRowByRow)
{
    ASSERT_EQ(W_First::OpenFilez(), 0);
    vrt::FileManager& em = Access(Tbl::EMAIL);
    const int rows = 50000;
    {
        vrt::odbc::Transaction tx(*corvalde::ThreadSession().connection());
        for (int i = 1; i <= rows; ++i) {
            em.clearBuffer();
            EM().ID = i;
            EM().DATUM = 80000 + i % 3000;
            EM().BODY = std::string(2000, char('a' + i % 26)); // 100 MB of bodies in all
            ASSERT_EQ(em.Insert(), 0) << em.ErrorText().toStdString();
        }
        ASSERT_TRUE(tx.commit());
    }
    const long before = residentKb();
    ASSERT_EQ(em.Set(EM.DateKeyReverse), 0);
    ASSERT_EQ(em.Next(), 0);
    const long atFirstRow = residentKb();
    int read = 1;
    long peak = atFirstRow;
    while (em.Next() == 0)
        if (++read % 5000 == 0)
            peak = std::max(peak, residentKb());
    EXPECT_EQ(read, rows);
    // A driver that loads the result first would hold all 100 MB before the first row.
    EXPECT_LT(atFirstRow - before, 20 * 1024);
    EXPECT_LT(peak - before, 20 * 1024);
}

TEST_F(OpenFilesTest, BothProgramsShareTheDatabaseInWalModeWithoutASyncPerCommit)
{
    ASSERT_EQ(W_First::OpenFilez(), 0);
    EXPECT_EQ(query("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // 1 is NORMAL: a commit is not synced on its own, a checkpoint is.
    EXPECT_EQ(query("PRAGMA synchronous"), std::vector<std::string>{"1"});

    // The other program opens the same folder with the same string on its own connection.
    vrt::odbc::Connection other;
    ASSERT_TRUE(other.open(W_First::connectionString(QString::fromStdString(THISPCPATH)))) << other.error().text;
    {
        vrt::odbc::Statement s(other);
        ASSERT_TRUE(s.execDirect("PRAGMA synchronous")) << s.error().text;
        ASSERT_TRUE(s.fetch());
        EXPECT_EQ(s.text(1).value_or(""), "1");
    }
    const auto countOther = [&other] {
        vrt::odbc::Statement s(other);
        EXPECT_TRUE(s.execDirect("SELECT COUNT(*) FROM ACCOUNTS WHERE NAZIV = 'Shared'")) << s.error().text;
        return s.fetch() ? s.integer(1).value_or(-1) : -1;
    };
    EXPECT_EQ(countOther(), 0);
    Access(Tbl::Accounts).clearBuffer();
    ACC().NAZIV = "Shared";
    ASSERT_EQ(Access(Tbl::Accounts).Insert(), 0);
    EXPECT_EQ(countOther(), 1);

    // And what the other connection commits is seen here.
    {
        vrt::odbc::Transaction tx(other);
        vrt::odbc::Statement s(other);
        ASSERT_TRUE(s.execDirect("INSERT INTO ACCOUNTS (NAZIV) VALUES ('Shared')")) << s.error().text;
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM ACCOUNTS WHERE NAZIV = 'Shared'"), std::vector<std::string>{"2"});
}

namespace {
// Bytes this process has read from files so far.
long long bytesRead()
{
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
} // namespace

// A killed organiser leaves its log beside the database; the next start's first opening of
// the file reads that log whole. The look at the file before the driver opens it and the
// driver's connection read it once between them, not once each.
TEST_F(OpenFilesTest, ALogLeftBesideTheDatabaseIsReadOnceAtTheStart)
{
    const QString files = m_folder->file(QStringLiteral("Files"));
    ASSERT_TRUE(QDir().mkpath(files));
    const std::string db = (files + QStringLiteral("/Database.db")).toStdString();
    {
        sqlite3* c = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
        // Closed as a killed process ends: without the checkpoint that would empty the log.
        sqlite3_db_config(c, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(c,
                               "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE filler(b BLOB);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                               "INSERT INTO filler SELECT randomblob(3000) FROM n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(c);
    }
    const qint64 log = QFileInfo(QString::fromStdString(db + "-wal")).size();
    ASSERT_GT(log, 2'000'000) << "the log is left beside the database";

    const long long before = bytesRead();
    ASSERT_EQ(W_First::OpenFilez(), 0);
    const long long read = bytesRead() - before;
    EXPECT_TRUE(stops().empty());
    EXPECT_GE(read, log) << "the log was read";
    EXPECT_LT(read, log + log / 2) << "the log was read more than once";
    // And what the log held is there.
    EXPECT_EQ(query("SELECT COUNT(*) FROM filler"), std::vector<std::string>{"600"});
}

// A damaged page of the mail table is told once, with the file named, as soon as a read meets
// it; from then on nothing is written into the file, by this process or by another that opens
// it later. The file restored from a backup takes writes again.
TEST_F(OpenFilesTest, ADamagedPageIsToldOnceAndNothingIsWrittenIntoTheDatabase)
{
    ASSERT_EQ(W_First::OpenFilez(), 0);
    vrt::FileManager& em = Access(Tbl::EMAIL);
    {
        vrt::odbc::Transaction tx(*corvalde::ThreadSession().connection());
        for (int i = 1; i <= 400; ++i) {
            em.clearBuffer();
            EM().ID = i;
            EM().BODY = std::string(1000, char('a' + i % 26));
            ASSERT_EQ(em.Insert(), 0) << em.ErrorText().toStdString();
        }
        ASSERT_TRUE(tx.commit());
    }
    query("PRAGMA wal_checkpoint(TRUNCATE)");
    const qint64 pageSize = std::stoll(query("PRAGMA page_size")[0]);
    const qint64 root = std::stoll(query("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = '" +
                                         FILENAME::EMAIL.get() + "'")[0]);
    const QString path = QString::fromStdString(THISPCPATH) + QStringLiteral("/Files/Database.db");
    QFile db(path);
    ASSERT_TRUE(db.open(QIODevice::ReadWrite));
    const QByteArray sound = db.readAll();
    ASSERT_TRUE(db.seek((root - 1) * pageSize));
    ASSERT_EQ(db.write(QByteArray(pageSize, '\xA5')), pageSize);
    db.close();
    const QByteArray damaged = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const auto told = [] {
        int n = 0;
        for (const auto& c : testsupport::presenter().calls())
            n += c.text.contains(QStringLiteral("je oštećena")) && c.text.contains(QStringLiteral("sigurnosne kopije"));
        return n;
    };
    const std::string connection = W_First::connectionString(QString::fromStdString(THISPCPATH));
    {
        // The mail list's read, on a connection that has not seen the page before.
        vrt::odbc::Connection reader;
        ASSERT_TRUE(reader.open(connection)) << reader.error().text;
        for (int round = 0; round < 2; ++round) {
            vrt::odbc::Statement s(reader);
            bool failed = !s.execDirect("SELECT ID, BODY FROM " + FILENAME::EMAIL.get());
            while (!failed && s.fetch()) {
            }
            failed = failed || !s.error().ok();
            EXPECT_TRUE(failed);
            EXPECT_TRUE(vrt::odbc::isDamage(s.error())) << s.error().text;
        }
    }
    // Told once the failed statement has ended.
    ASSERT_TRUE(testsupport::waitFor([&] { return told() > 0; }));
    EXPECT_EQ(told(), 1);
    ASSERT_FALSE(testsupport::presenter().calls().empty());
    EXPECT_TRUE(testsupport::presenter().calls().back().text.contains(path)) << testsupport::presenter().calls().back().text.toStdString();

    // A save and another program's receive alike are refused.
    Access(Tbl::Accounts).clearBuffer();
    ACC().NAZIV = "Nakon oštećenja";
    EXPECT_NE(Access(Tbl::Accounts).Insert(), 0);
    {
        vrt::odbc::Connection other;
        ASSERT_TRUE(other.open(connection)) << other.error().text;
        vrt::odbc::Statement s(other);
        EXPECT_FALSE(s.execDirect("INSERT INTO ACCOUNTS (NAZIV) VALUES ('Primanje')"));
        EXPECT_TRUE(vrt::odbc::isDamage(s.error())) << s.error().text;
    }
    EXPECT_EQ(told(), 1);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".damaged")));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), damaged);
        EXPECT_LE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    }

    // Restored from a backup: the next connection finds it sound and writes again.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(sound), sound.size());
    }
    vrt::odbc::Connection restored;
    ASSERT_TRUE(restored.open(connection)) << restored.error().text;
    EXPECT_FALSE(vrt::odbc::isDamaged(path.toStdString()));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".damaged")));
    vrt::odbc::Statement s(restored);
    EXPECT_TRUE(s.execDirect("INSERT INTO ACCOUNTS (NAZIV) VALUES ('Vraćeno')")) << s.error().text;
}

using testsupport::LockHolder;

namespace {

// Runs `act` on a thread of its own once `asked` holds, or at once when the guard is finished
// first; finished when it goes.
class OnceAsked {
public:
    OnceAsked(std::function<bool()> asked, std::function<void()> act)
        : m_thread([this, asked = std::move(asked), act = std::move(act)] {
              while (!m_finished && !asked())
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              act();
          })
    {
    }
    ~OnceAsked() { finish(); }
    void finish()
    {
        m_finished = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

} // namespace

// The database held by another program: a window's save asks, after a short wait, whether to
// wait on, and saves once the other lets go; work on a thread of its own (a receive) gives up
// after a bound, writes nothing and says why. No wait is silent or endless.
TEST_F(OpenFilesTest, ADatabaseHeldByAnotherProgramIsToldAfterAShortWait)
{
    ASSERT_EQ(W_First::OpenFilez(), 0);
    const QString db = QString::fromStdString(THISPCPATH) + QStringLiteral("/Files/Database.db");
    const std::string connection = W_First::connectionString(QString::fromStdString(THISPCPATH));
    const auto asked = [] {
        return testsupport::presenter().texts().filter(QStringLiteral("koristi drugi program. Čekati da je otpusti?")).size();
    };
    {
        LockHolder holder(db, m_folder->file("release-1"));
        ASSERT_TRUE(holder.ready());
        // The answer "wait" is the message's default; the other program lets go once asked.
        OnceAsked releaser([&] { return asked() > 0; }, [&] { holder.release(); });
        Access(Tbl::Accounts).clearBuffer();
        ACC().NAZIV = "Čekano";
        const int rc = Access(Tbl::Accounts).Insert();
        releaser.finish();
        EXPECT_EQ(rc, 0) << Access(Tbl::Accounts).ErrorText().toStdString();
        EXPECT_EQ(asked(), 1);
        EXPECT_TRUE(testsupport::presenter().texts().filter(QStringLiteral("koristi drugi program")).join(' ').contains(db));
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM ACCOUNTS WHERE NAZIV = 'Čekano'"), std::vector<std::string>{"1"});

    LockHolder holder(db, m_folder->file("release-2"));
    ASSERT_TRUE(holder.ready());
    vrt::odbc::Error failed;
    std::thread receive([&] {
        vrt::odbc::Connection c;
        if (!c.open(connection))
            return void(failed = c.error());
        vrt::odbc::Statement s(c);
        if (!s.execDirect("INSERT INTO ACCOUNTS (NAZIV) VALUES ('Primanje')"))
            failed = s.error();
    });
    receive.join();
    EXPECT_TRUE(vrt::odbc::isLockWait(failed)) << failed.text;
    WAIT_TRUE(testsupport::presenter().texts().filter(QStringLiteral("nije upisano")).size() == 1);
    holder.release();
    EXPECT_EQ(query("SELECT COUNT(*) FROM ACCOUNTS WHERE NAZIV = 'Primanje'"), std::vector<std::string>{"0"});
}

// "No" to the held-database question ends the program at once, so what lives outside the
// database is offered first: a check that keeps the program (the plan's save cancelled) makes
// it wait on, and the save goes through once the other program lets go.
TEST_F(OpenFilesTest, NoToTheHeldDatabaseQuestionAsksTheLeavingCheckFirst)
{
    ASSERT_EQ(W_First::OpenFilez(), 0);
    const QString db = QString::fromStdString(THISPCPATH) + QStringLiteral("/Files/Database.db");
    LockHolder holder(db, m_folder->file("release"));
    ASSERT_TRUE(holder.ready());
    int checked = 0;
    const W_First::LeavingCheck previous = W_First::setLeavingCheck([&] {
        ++checked;
        holder.release();
        return false;
    });
    testsupport::presenter().queueButton(vrt::BUTTON_NO);
    Access(Tbl::Accounts).clearBuffer();
    ACC().NAZIV = "Ostaje";
    const int rc = Access(Tbl::Accounts).Insert();
    W_First::setLeavingCheck(previous);
    EXPECT_EQ(rc, 0) << Access(Tbl::Accounts).ErrorText().toStdString();
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM ACCOUNTS WHERE NAZIV = 'Ostaje'"), std::vector<std::string>{"1"});
}

namespace {

// A database in WAL mode made as another program makes it, with none of this process's
// connections open on it, so a holder can take it for itself.
QString plainDatabase(const std::string& folder)
{
    const QString files = QString::fromStdString(folder) + QStringLiteral("/Files");
    QDir().mkpath(files);
    const QString db = files + QStringLiteral("/Database.db");
    sqlite3* c = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &c), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(c, "PRAGMA journal_mode=WAL; CREATE TABLE other(a)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(c);
    return db;
}

// The busy policy while the guard lives, with every call it answered.
class RecordingPolicy {
public:
    explicit RecordingPolicy(std::function<bool(std::chrono::milliseconds)> answer)
        : m_previous(vrt::odbc::setBusyPolicy([this, answer](const std::string& database, std::chrono::milliseconds waited) {
              std::lock_guard<std::mutex> lock(m_lock);
              m_calls.emplace_back(database, waited);
              return answer(waited);
          }))
    {
    }
    ~RecordingPolicy() { vrt::odbc::setBusyPolicy(m_previous); }
    std::vector<std::pair<std::string, std::chrono::milliseconds>> calls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<std::string, std::chrono::milliseconds>> m_calls;
    vrt::odbc::BusyPolicy m_previous;
};

// SIGTERM as a session end sends it, taken by the program's handler while the guard lives.
class SessionEnd {
public:
    SessionEnd()
    {
        ::sigaction(SIGTERM, nullptr, &m_previous);
        vrt::installTerminationHandler({});
    }
    ~SessionEnd()
    {
        // The signal's byte is taken by the loop first, or it would request the end again.
        QCoreApplication::processEvents();
        vrt::installTerminationHandler({});
        ::sigaction(SIGTERM, &m_previous, nullptr);
    }
    static void send() { ::kill(::getpid(), SIGTERM); }

private:
    struct sigaction m_previous {};
};

int questionsAsked()
{
    return int(testsupport::presenter().texts().filter(QStringLiteral("koristi drugi program. Čekati da je otpusti?")).size());
}

} // namespace

// The first look at the file, before any connection, waits on a program that holds it (even
// against readers) as every statement does: the busy policy is asked all along and ends the
// wait, and the file held is no damaged file.
TEST_F(OpenFilesTest, TheFirstLookAtAHeldFileWaitsAsTheBusyPolicySays)
{
    const QString db = plainDatabase(THISPCPATH);
    LockHolder holder(db, m_folder->file("release"), LockHolder::Everything);
    ASSERT_TRUE(holder.ready());
    RecordingPolicy policy([](std::chrono::milliseconds waited) { return waited < std::chrono::milliseconds(300); });
    vrt::dialect::DatabaseLook look;
    std::string why;
    EXPECT_TRUE(look.readable(db.toStdString(), &why)) << why;
    const auto calls = policy.calls();
    ASSERT_GE(calls.size(), 2u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].first, db.toStdString());
        if (i > 0) {
            EXPECT_GE(calls[i].second, calls[i - 1].second);
        }
    }
    EXPECT_GE(calls.back().second, std::chrono::milliseconds(300));
}

// The start on a database another program holds asks, as a save does, whether to wait; it
// goes on once the other lets go, and a session end during the wait ends it without a word.
TEST_F(OpenFilesTest, TheStartOnAHeldDatabaseAsksAndASessionEndStopsTheWait)
{
    const QString db = plainDatabase(THISPCPATH);
    {
        LockHolder holder(db, m_folder->file("release-1"), LockHolder::Everything);
        ASSERT_TRUE(holder.ready());
        OnceAsked releaser([] { return questionsAsked() > 0; }, [&] { holder.release(); });
        const int rc = W_First::OpenFilez();
        releaser.finish();
        EXPECT_EQ(rc, 0) << testsupport::presenter().texts().join('\n').toStdString();
        EXPECT_EQ(questionsAsked(), 1);
        EXPECT_TRUE(testsupport::presenter().texts().filter(QStringLiteral("koristi drugi program")).join(' ').contains(db));
    }
    // Every table was opened: the start went on where it waited.
    EXPECT_TRUE(exists(FILENAME::EMAIL.get()));
}

TEST_F(OpenFilesTest, ASessionEndDuringTheStartsWaitEndsTheStartWithoutAWord)
{
    const QString db = plainDatabase(THISPCPATH);
    LockHolder holder(db, m_folder->file("release"), LockHolder::Everything);
    ASSERT_TRUE(holder.ready());
    SessionEnd sessionEnd;
    OnceAsked ender([] { return questionsAsked() > 0; }, [] { SessionEnd::send(); });
    const int rc = W_First::OpenFilez();
    ender.finish();
    EXPECT_NE(rc, 0);
    EXPECT_EQ(questionsAsked(), 1);
    // Nothing after the question: no refusal, no second question.
    EXPECT_EQ(testsupport::presenter().texts().size(), 1) << testsupport::presenter().texts().join('\n').toStdString();
    // The other program still holds the file: the wait ended for the session end alone.
    EXPECT_TRUE(vrt::dialect::databaseHeld(db.toStdString()));
}

namespace {

// Shows each question in a real message box, as the program does on a screen, and answers
// nothing: only the program itself (or the bound here) closes it.
class BoxPresenter : public testsupport::ScriptedPresenter {
public:
    int message(const vrt::MessageArgs& args) override
    {
        ScriptedPresenter::message(args);
        QMessageBox box(QMessageBox::Question, args.caption, args.text, QMessageBox::Yes | QMessageBox::No);
        QTimer::singleShot(60000, &box, [&] {
            unanswered = true;
            box.done(QMessageBox::Yes);
        });
        box.exec();
        return vrt::BUTTON_NO;
    }
    std::atomic<bool> unanswered{false};
};

} // namespace

// The question of a save stays up only while the other program holds the database: once it
// lets go, the question closes by itself and the save goes on.
TEST_F(OpenFilesTest, TheWaitQuestionClosesItselfWhenTheOtherProgramLetsGo)
{
    ASSERT_EQ(W_First::OpenFilez(), 0);
    const QString db = QString::fromStdString(THISPCPATH) + QStringLiteral("/Files/Database.db");
    auto boxes = std::make_shared<BoxPresenter>();
    vrt::setPresenter(boxes);
    const auto restore = qScopeGuard([] { testsupport::installScriptedPresenter(); });
    LockHolder holder(db, m_folder->file("release"));
    ASSERT_TRUE(holder.ready());
    OnceAsked releaser([&] { return !boxes->texts().filter(QStringLiteral("koristi drugi program")).isEmpty(); },
                       [&] { holder.release(); });
    Access(Tbl::Accounts).clearBuffer();
    ACC().NAZIV = "Nakon otpuštanja";
    const int rc = Access(Tbl::Accounts).Insert();
    releaser.finish();
    EXPECT_FALSE(boxes->unanswered) << "the question stayed open";
    EXPECT_EQ(rc, 0) << Access(Tbl::Accounts).ErrorText().toStdString();
    EXPECT_EQ(boxes->texts().filter(QStringLiteral("koristi drugi program")).size(), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM ACCOUNTS WHERE NAZIV = 'Nakon otpuštanja'"), std::vector<std::string>{"1"});
}

// After "wait" the save waits with the window's events running (the window painted and a box
// of the wait answering), not inside the driver, where the answered question stayed drawn over
// a window that took no click until the other program let go: an event due meanwhile is taken
// before the other program lets go, and the save is stored once it has.
TEST_F(OpenFilesTest, AfterWaitTheWindowsEventsRunWhileTheSaveWaits)
{
    ASSERT_EQ(W_First::OpenFilez(), 0);
    const QString db = QString::fromStdString(THISPCPATH) + QStringLiteral("/Files/Database.db");
    LockHolder holder(db, m_folder->file("release"));
    ASSERT_TRUE(holder.ready());
    std::atomic<bool> taken{false};
    std::atomic<bool> takenWhileHeld{false};
    QObject context;
    QTimer::singleShot(0, &context, [&] { taken = true; });
    OnceAsked releaser([] { return questionsAsked() > 0; },
                       [&] {
                           // Bounded: without the window's events it would wait for ever.
                           const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                           while (!taken && std::chrono::steady_clock::now() < until)
                               std::this_thread::sleep_for(std::chrono::milliseconds(20));
                           takenWhileHeld = taken.load();
                           holder.release();
                       });
    Access(Tbl::Accounts).clearBuffer();
    ACC().NAZIV = "Čekano uz prozor";
    const int rc = Access(Tbl::Accounts).Insert();
    releaser.finish();
    EXPECT_TRUE(takenWhileHeld) << "the window took no event while the save waited";
    EXPECT_EQ(rc, 0) << Access(Tbl::Accounts).ErrorText().toStdString();
    EXPECT_EQ(questionsAsked(), 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM ACCOUNTS WHERE NAZIV = 'Čekano uz prozor'"), std::vector<std::string>{"1"});
}
