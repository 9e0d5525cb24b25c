// Every place that begins a transaction, found by reading the sources: each one is either run
// here with a write refused at its first, middle and last row (SQLite ending the whole
// transaction, as at a full disk), or named in the table with the reason it is not. A run
// leaves nothing half written, tells the failure, and the next step on the same connection
// runs in a transaction of its own and is told right.
#include "procedures/assembly/TreeMoves.h"
#include "procedures/common/OpenFiles.h"
#include "procedures/common/TreeMover.h"
#include "procedures/documents/BusinessData.h"
#include "procedures/mail/MailFolderTree.h"
#include "tests/data/DataFixture.h"
#include "tests/procedures/test_libservices.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <set>

using namespace VelmoraDll;

namespace {

// A site: a source file and the function (or class) the transaction is begun in.
using SiteKey = std::pair<QString, QString>;

// The sites the sources hold: an odbc::Transaction or TransactionPart, a BEGIN or SAVEPOINT
// written as SQL, or the driver's own transaction switches.
std::set<SiteKey> sitesInTheSources(QString* why)
{
    std::set<SiteKey> out;
    const QString root = testsupport::sourceFile(QStringLiteral("runtime/Odbc.cpp"), why).section(QLatin1Char('/'), 0, -3);
    if (!why->isEmpty())
        return out;
    static const QRegularExpression pattern(
        QStringLiteral(R"(odbc::Transaction(Part)?\b|"(BEGIN|SAVEPOINT)\b|SQL_ATTR_AUTOCOMMIT|SQLEndTran)"));
    static const QRegularExpression named(QStringLiteral(R"(([A-Za-z_][\w:~]*)\s*\()"));
    static const QRegularExpression type(QStringLiteral(R"(^(?:class|struct)\s+(\w+))"));
    const QStringList folders{"procedures", "services", "mailtransfer", "runtime", "shell", "extensions", "controls",
                              "chrome", "corvalde", "data", "tools", "protocols", "velmorautils", "keyshook",
                              "sqlitefold"};
    for (const QString& folder : folders) {
        QDirIterator it(root + QLatin1Char('/') + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const QString code = lines[i].section(QStringLiteral("//"), 0, 0);
                if (!pattern.match(code).hasMatch())
                    continue;
                // The function (or class) around it: the nearest line above that starts at the
                // margin and names one.
                QString owner;
                for (int j = i; j >= 0 && owner.isEmpty(); --j) {
                    const QString& l = lines[j];
                    if (l.isEmpty() || l[0].isSpace() || l.startsWith(QLatin1Char('/')) || l.startsWith(QLatin1Char('#')) ||
                        l.startsWith(QLatin1Char('}')) || l.startsWith(QLatin1Char('{')) || l.startsWith(QStringLiteral("namespace")) ||
                        l.endsWith(QLatin1Char(':')))
                        continue;
                    if (const auto t = type.match(l); t.hasMatch())
                        owner = t.captured(1);
                    else if (const auto n = named.match(l); n.hasMatch())
                        owner = n.captured(1);
                }
                out.insert({path.mid(root.size() + 1), owner});
            }
        }
    }
    return out;
}

// What SQLite holds, read on a connection of its own: every table's rows but the fault's.
std::string stored(const std::string& database)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "not opened";
    }
    sqlite3_enable_load_extension(db, 1);
    sqlite3_load_extension(db, vrt::odbc::caseFoldingExtension().c_str(), nullptr, nullptr);
    std::vector<std::string> tables;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                           "AND name <> 'VRT_FAULT' ORDER BY name", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const std::string& t : tables) {
        out += "[" + t + "]";
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").c_str(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const unsigned char* v = sqlite3_column_text(s, c);
                out += (v ? reinterpret_cast<const char*>(v) : "NULL") + std::string("|");
            }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// A step of the program on the thread's connection: `prepare` lays its rows down, `act` runs
// it and answers whether it told success, `done` whether its change is stored.
struct Step {
    std::function<void()> prepare;
    std::function<bool()> act;
    std::function<bool()> done;
};

class TransactionSites : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        if (IsSkipped())
            return;
        libservices_test::freshMessages();
        ASSERT_EQ(W_First::OpenFilez(), 0);
        ASSERT_TRUE(business::openBusinessTables());
        m_database = vrt::odbc::databaseOf(GLO::OWNER);
        // Every row written counts; the one numbered AT ends the whole transaction.
        query("CREATE TABLE VRT_FAULT (N INTEGER, AT INTEGER)");
        query("INSERT INTO VRT_FAULT VALUES (0, 0)");
        for (const std::string& t : query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                          "AND name <> 'VRT_FAULT'"))
            for (const char* op : {"INSERT", "UPDATE", "DELETE"})
                query(std::string("CREATE TRIGGER \"fault_") + op + "_" + t + "\" BEFORE " + op + " ON \"" + t +
                      "\" BEGIN UPDATE VRT_FAULT SET N = N + 1; "
                      "SELECT RAISE(ROLLBACK, 'refused by the test') FROM VRT_FAULT WHERE N = AT; END");
    }
    void TearDown() override
    {
        testsupport::presenter().clear();
        DataTest::TearDown();
    }

    void faultAt(int at) { query("UPDATE VRT_FAULT SET N = 0, AT = " + std::to_string(at)); }
    int written() { return std::stoi(query("SELECT N FROM VRT_FAULT").at(0)); }

    // Runs the step with its first, middle and last row refused, each followed by the next
    // step on the same connection.
    void check(const Step& step)
    {
        step.prepare();
        faultAt(-1);
        ASSERT_TRUE(step.act()) << "the step runs when nothing is refused";
        const int rows = written();
        ASSERT_GT(rows, 0);
        for (const int at : std::set<int>{1, (rows + 1) / 2, rows}) {
            SCOPED_TRACE("row " + std::to_string(at) + " of " + std::to_string(rows) + " refused");
            faultAt(0);
            step.prepare();
            const std::string before = stored(m_database);
            testsupport::presenter().clear();
            faultAt(at);
            EXPECT_FALSE(step.act()) << "the failure is told";
            faultAt(0);
            EXPECT_EQ(stored(m_database), before) << "nothing of the step stays";
            EXPECT_EQ(corvalde::ThreadSession().connection()->transactionDepth(), 0);
            // The next step is a transaction of its own: refused at its last row, it too leaves
            // nothing; let through, it is stored and told as stored.
            faultAt(rows);
            EXPECT_FALSE(step.act());
            EXPECT_EQ(stored(m_database), before) << "the next step is one transaction";
            faultAt(0);
            EXPECT_TRUE(step.act()) << "the next step is told right";
            EXPECT_TRUE(step.done());
        }
    }

    std::string one(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? std::string() : r[0];
    }

    std::string m_database;
};

std::string table(Tbl t) { return "\"" + Access(t).SqlName() + "\""; }

// A mail account's root and three folders of the user's own, in this order.
void mailFolders()
{
    vrt::odbc::Connection& c = *corvalde::ThreadSession().connection();
    const std::string t = table(Tbl::AInbox);
    c.exec("DELETE FROM " + t);
    c.exec("INSERT INTO " + t + " (ID, NAZIV, TATAID, REDOSLIJED, ENNAZIV, ACCOUNTID) VALUES "
           "(1, 'Račun', 0, 1, 'xInbox', 1), (2, 'Prvi', 1, 2, '', 1), (3, 'Drugi', 1, 3, '', 1), (4, 'Treći', 1, 4, '', 1)");
}

// A contact group with two contacts, one with a note.
void contactGroup()
{
    vrt::odbc::Connection& c = *corvalde::ThreadSession().connection();
    for (Tbl t : {Tbl::CON_Group, Tbl::CON_Contacts, Tbl::Notes})
        c.exec("DELETE FROM " + table(t));
    c.exec("INSERT INTO " + table(Tbl::CON_Group) + " (ID, NAZIV, TATAID, REDOSLIJED) VALUES (1, 'Grupa', 0, 10), (2, 'Druga', 0, 20)");
    c.exec("INSERT INTO " + table(Tbl::CON_Contacts) + " (ID, PREZIME, GRUPAID) VALUES (1, 'Horvat', 1), (2, 'Kovač', 1)");
    c.exec("INSERT INTO " + table(Tbl::Notes) + " (ID, KONTAKTID, NASLOV) VALUES (1, 1, 'bilješka')");
}

// An outgoing document of category 1 with two items, its number and amount not drawn yet.
void outgoingDocument()
{
    vrt::odbc::Connection& c = *corvalde::ThreadSession().connection();
    for (Tbl t : {Tbl::IDokumenti, Tbl::IDStavke, Tbl::IDKategorija})
        c.exec("DELETE FROM " + table(t));
    c.exec("INSERT INTO " + table(Tbl::IDKategorija) + " (ID, NAZIV) VALUES (1, 'R'), (2, 'P')");
    c.exec("INSERT INTO " + table(Tbl::IDokumenti) + " (ID, KATEGORIJAID, RBR, IZNOS_DECIMAL) VALUES (1, 1, 0, '0')");
    c.exec("INSERT INTO " + table(Tbl::IDStavke) + " (ID, DOKUMENTID, RBR, KATEGORIJAID, IZNOS_DECIMAL, RABAT_JED_DECIMAL, "
           "POREZ_IZNOS_DECIMAL, IZNOS_SPDVOM_DECIMAL) VALUES (1, 1, 1, 1, '10.50', '0', '0', '10.50'), (2, 1, 2, 1, '2.25', '0', '0', '2.25')");
    // Read by its form, then changed there.
    Access(Tbl::IDokumenti).HoldStored(1);
    Access(Tbl::IDokumenti).clearBuffer();
    ID().ID = 1;
    ID().KATEGORIJAID = 2; // moved to another category: numbered there
    ID().IZNOS_DECIMAL = "0";
}

void incomingDocument()
{
    vrt::odbc::Connection& c = *corvalde::ThreadSession().connection();
    c.exec("DELETE FROM " + table(Tbl::UDokumenti));
    c.exec("INSERT INTO " + table(Tbl::UDokumenti) + " (ID, KATEGORIJAID, RBR) VALUES (1, 1, 0)");
    Access(Tbl::UDokumenti).HoldStored(1);
    Access(Tbl::UDokumenti).clearBuffer();
    UD().ID = 1;
    UD().KATEGORIJAID = 1;
}

// The sites the table runs, and those it does not with the reason. A site found in the
// sources and named in neither fails the test, as does a name here the sources no longer have.
const std::map<SiteKey, QString>& listedSites()
{
    static const std::map<SiteKey, QString> sites{
        {{"procedures/common/TreeMover.cpp", "TreeMover::move"}, "run: a mail folder moved up"},
        {{"procedures/common/TreeMover.cpp", "TreeMover::renumber"}, "run: a contact group tree numbered"},
        {{"runtime/RelationManager.cpp", "RelationManager::deleteWithChildren"}, "run: a contact group deleted with its contacts and notes"},
        {{"procedures/documents/BusinessData.cpp", "saveOutgoingDocument"}, "run: an outgoing document saved into another category"},
        {{"procedures/documents/BusinessData.cpp", "saveIncomingDocument"}, "run: an incoming document numbered"},
        {{"procedures/documents/BusinessData.cpp", "writeDocumentTotal"}, "run: a document's amount from its items"},
        {{"runtime/Odbc.cpp", "Connection::begin"}, "the one place a transaction begins (BEGIN IMMEDIATE): every site here goes through it"},
        {{"runtime/Odbc.cpp", "Connection::noteFailure"}, "looks whether SQLite ended the transaction (a BEGIN that goes through)"},
        {{"runtime/Odbc.cpp", "Connection::beginPart"}, "a part of an open transaction; run by the table's sites that hold parts"},
        {{"runtime/FileWrite.cpp", "FileManager::updateRow"}, "the update path's check and its write under one lock, when the caller has no transaction: one row written (test_data_transactions)"},
        {{"runtime/FileManager.cpp", "FileManager::alignIndexes"}, "at the opening, before any step: an index made again, no row written"},
        {{"runtime/FileManager.cpp", "FileManager::Create"}, "at the opening, before any step: a table made, no row written"},
        {{"procedures/common/OpenFiles.cpp", "UpgradeEmailTable"}, "at the opening: a failure ends the start with the stop window, nothing kept"},
        {{"procedures/common/ReservedRows.cpp", "NewRow::save"}, "a form's save and its reserved-row note together; told by the form (test_procedures_unconfirmed_rows)"},
        {{"procedures/common/ReservedRows.cpp", "removeUnconfirmed"}, "at the start, rows of a form a dead process left; a failure keeps the notes for the next start"},
        {{"procedures/contacts/Accounts.cpp", "removeMailFilesLeft"}, "after an account's delete: only attachment rows of mail already gone; a failure leaves the files"},
        {{"procedures/calendar/CalendarForms.cpp", "F_TaskCategorie"}, "the task category form's OK: told by stepFailed (test_procedures_step_faults)"},
        {{"procedures/mail/MailDelete.cpp", "deleteMailsForGood"}, "after the server's answer: a failure keeps every mail (test_mailtransfer_maildelete)"},
        {{"extensions/WinMark.cpp", "WINMARKCLASS::DELETEMARKEDRECORDS"}, "the marked rows' delete: one failure keeps every row (test_extensions_win_mark)"},
        {{"mailtransfer/DatabaseStore.cpp", "MessageWrites"}, "the receive's store: a full disk mid-batch (test_mailtransfer_receive_full_disk)"},
        {{"mailtransfer/DatabaseStore.h", "DatabaseStore"}, "the receive's batch: committed before the user is told (test_mailtransfer_receive_full_disk)"},
        {{"tools/sampledata/SampleData.cpp", "generateSampleData"}, "the sample data tool: a new folder, one transaction, nothing to keep on failure"},
        {{"extensions/QuickFilterStore.cpp", "QuickFilterStore::openOne"}, "the quick filters' own file, through SQLite directly with BEGIN IMMEDIATE"},
        {{"extensions/QuickFilterStore.cpp", "QuickFilterStore::setDefault"}, "the quick filters' own file, through SQLite directly with BEGIN IMMEDIATE"},
        {{"services/QuilvoTables.cpp", "fillNew"}, "the translator's own file, made whole in one transaction through SQLite directly"},
        {{"runtime/SqliteDialect.cpp", "databaseHeld"}, "a write begun and taken back at once, to see whether another program holds the file"},
    };
    return sites;
}

} // namespace

TEST(TransactionSiteTable, EverySiteInTheSourcesIsRunOrNamedWithItsReasonAndTheDocumentationListsIt)
{
    QString why;
    const std::set<SiteKey> found = sitesInTheSources(&why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QFile doc(testsupport::sourceFile(QStringLiteral("docs/architecture.md"), &why));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly)) << why.toStdString();
    const QString documented = QString::fromUtf8(doc.readAll());
    for (const SiteKey& site : found) {
        const QString name = site.first + QLatin1Char(' ') + site.second;
        EXPECT_TRUE(listedSites().count(site)) << "a transaction begins in " << name.toStdString()
                                              << ": run it in this table or name it with its reason";
        EXPECT_TRUE(documented.contains(QStringLiteral("| `%1` | `%2` |").arg(site.first, site.second)))
            << name.toStdString() << " is not in the transaction sites table of docs/architecture.md";
    }
    for (const auto& [site, reason] : listedSites())
        EXPECT_TRUE(found.count(site)) << (site.first + QLatin1Char(' ') + site.second).toStdString()
                                       << " is listed but the sources begin no transaction there";
}

TEST_F(TransactionSites, AMailFolderMovedUp)
{
    check({mailFolders, [] { return TreeMover(organiser::mailFolderTree()).move(TreeMove::Up, 3) == TreeMoveResult::Moved; },
           [this] { return one("SELECT group_concat(NAZIV) FROM (SELECT NAZIV FROM " + table(Tbl::AInbox) +
                               " WHERE TATAID = 1 ORDER BY REDOSLIJED)") == "Drugi,Prvi,Treći"; }});
}

TEST_F(TransactionSites, AContactGroupTreeNumbered)
{
    check({contactGroup, [] { return TreeMover(organiser::contactGroupTree()).renumber(); },
           [this] { return one("SELECT group_concat(REDOSLIJED) FROM " + table(Tbl::CON_Group)) == "1,2"; }});
}

TEST_F(TransactionSites, AContactGroupDeletedWithItsContactsAndNotes)
{
    check({contactGroup,
           [] {
               CONG().ID = 1;
               return Relate(Tbl::CON_Group).Delete(false) == vrt::NoError;
           },
           [this] {
               return one("SELECT COUNT(*) FROM " + table(Tbl::CON_Contacts)) == "0" &&
                      one("SELECT COUNT(*) FROM " + table(Tbl::Notes)) == "0";
           }});
}

TEST_F(TransactionSites, AnOutgoingDocumentSavedIntoAnotherCategory)
{
    check({outgoingDocument, [] { return business::saveOutgoingDocument(1, QString()); },
           [this] {
               return one("SELECT RBR || '|' || IZNOS_DECIMAL FROM " + table(Tbl::IDokumenti)) == "1|12.75" &&
                      one("SELECT group_concat(KATEGORIJAID) FROM " + table(Tbl::IDStavke)) == "2,2";
           }});
}

TEST_F(TransactionSites, AnIncomingDocumentNumbered)
{
    check({incomingDocument, [] { return business::saveIncomingDocument(1); },
           [this] { return one("SELECT RBR FROM " + table(Tbl::UDokumenti)) == "1"; }});
}

TEST_F(TransactionSites, ADocumentsAmountFromItsItems)
{
    check({outgoingDocument, [] { return business::writeDocumentTotal(1); },
           [this] { return one("SELECT IZNOS_DECIMAL FROM " + table(Tbl::IDokumenti)) == "12.75"; }});
}
