// Every place that begins a transaction, found by reading the sources: each one is either run
// here with a write refused at its first, middle and last row (SQLite ending the whole
// transaction, as at a full disk), or named in the table with the reason it is not. A run
// leaves nothing half written, tells the failure, and the next step on the same connection
// runs in a transaction of its own and is told right.
#include "procedures/assembly/TreeMoves.h"
#include "procedures/common/OpenFiles.h"
#include "procedures/common/TreeMover.h"
#include "procedures/common/TreeTableSources.h"
#include "procedures/documents/BusinessData.h"
#include "procedures/mail/MailFolderTree.h"
#include "tests/data/DataFixture.h"
#include "tests/procedures/test_libservices.h"

#include <QFile>
#include <QRegularExpression>

#include "tests/support/SourceSites.h"

#include <sqlite3.h>

#include <functional>
#include <map>
#include <set>

using namespace VelmoraDll;

namespace {

// A site: a source file and the function (or class) the transaction is begun in.
using SiteKey = std::pair<QString, QString>;

// The function (or class) each line of a source stands in: the nearest line at or above it
// that starts at the margin and names one.
QStringList ownersOf(const QStringList& lines)
{
    // Finds the first identifier directly followed by an opening parenthesis; it may be qualified
    // with :: or be a destructor with ~. For "void TreeMover::move(int up)" the engine passes over
    // "void", since a space and a name follow it rather than '(', and captures "TreeMover::move".
    static const QRegularExpression named(QStringLiteral(R"(([A-Za-z_][\w:~]*)\s*\()"));
    // A margin line that opens a class or struct names the type itself, so lines of a class body
    // written inline are owned by the class, as the "DatabaseStore" entry of the header is keyed.
    static const QRegularExpression type(QStringLiteral(R"(^(?:class|struct)\s+(\w+))"));
    QStringList owners;
    // The current owner carries over every line that names nothing, and it stays empty until the
    // first margin line that does.
    QString owner;
    for (const QString& l : lines) {
        // Only a line at the margin can name an owner. Indented body lines, comments, preprocessor
        // lines, braces, namespace openers and labels ending in ':' (such as "protected:") never
        // change it.
        if (!(l.isEmpty() || l[0].isSpace() || l.startsWith(QLatin1Char('/')) || l.startsWith(QLatin1Char('#'))
              || l.startsWith(QLatin1Char('}')) || l.startsWith(QLatin1Char('{')) || l.startsWith(QStringLiteral("namespace"))
              || l.endsWith(QLatin1Char(':')))) {
            // The class test is tried before the call pattern, so a class line wins even if it
            // also holds a parenthesis.
            if (const auto t = type.match(l); t.hasMatch())
                owner = t.captured(1);
            else if (const auto n = named.match(l); n.hasMatch())
                owner = n.captured(1);
        }
        // One entry is appended for every input line, whether or not it named anything, so
        // owners[i] belongs to lines[i] and callers index the two lists together.
        owners << owner;
    }
    return owners;
}

// What begins a transaction: the transaction types however they are named (`Transaction`,
// `odbc::Transaction`, `vrt::odbc::TransactionPart`, ...), a BEGIN or SAVEPOINT written as SQL
// in any case, or the driver's own transaction switches.
// A bare "begin" is SQL only where a statement is run with it (a document's field marks are
// called so too).
bool beginsTransaction(const QString& line)
{
    // The lookbehind keeps out names such as "beginTransaction" and the destructor "~Transaction".
    // The trailing \b keeps out longer names such as "TransactionSites". A qualified
    // "odbc::Transaction" still counts, because ':' is not a word character.
    static const QRegularExpression type(QStringLiteral(R"((?<![\w~])Transaction(Part)?\b|SQL_ATTR_AUTOCOMMIT|SQLEndTran)"));
    // SQL counts in three ways. The first is a quoted BEGIN followed by IMMEDIATE, EXCLUSIVE,
    // DEFERRED or TRANSACTION, or a quoted SAVEPOINT, in any case. The second is an upper-case
    // BEGIN right after a quote. The third is a BEGIN in any case inside a string passed to a call
    // whose name starts with exec, with no ';' between. So run("begin immediate") counts, while a
    // lower-case "begin" string on its own does not.
    static const QRegularExpression sql(QStringLiteral(
        R"("\s*(?i:BEGIN\s+(?:IMMEDIATE|EXCLUSIVE|DEFERRED|TRANSACTION)\b|SAVEPOINT\s)|"BEGIN\b|(?i:exec\w*\s*\([^;]*"\s*BEGIN\b))"));
    // A double-quoted C string, escaped characters included.
    static const QRegularExpression literal(QStringLiteral(R"("(?:[^"\\]|\\.)*")"));
    // The SQL pattern is matched on the line as written, because it must look inside strings. The
    // type pattern is matched only after every string literal is emptied to "", so a message such
    // as "Transaction failed" is not taken for the type. A line counts once, however many
    // transactions it names.
    return sql.match(line).hasMatch() || type.match(QString(line).replace(literal, QStringLiteral("\"\""))).hasMatch();
}

// Each product source with its comments blanked, split into lines.
void forEachSourceLines(const QString& root, const std::function<void(const QString& file, const QStringList& lines)>& visit)
{
    // Walks the product folders only, over .cpp, .h and .c files, and hands each file's text to
    // visit.
    testsupport::forEachSource(root, testsupport::productFolders(),
                               {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.c")},
                               [&](const QString& path, const QString& src) {
                                   // The root and the slash after it are cut off, so the path
                                   // takes the relative form the tables' keys use, e.g.
                                   // "runtime/Odbc.cpp".
                                   visit(path.mid(root.size() + 1), src.split(QLatin1Char('\n')));
                               });
}

// The checkout root is found from a known product file: section(…, 0, -3) drops its last two path
// parts, so ".../checkout/runtime/Odbc.cpp" gives ".../checkout". Callers treat a non-empty why as
// their reason to give up.
QString checkoutRoot(QString* why)
{
    return testsupport::sourceFile(QStringLiteral("runtime/Odbc.cpp"), why).section(QLatin1Char('/'), 0, -3);
}

// The sites the sources hold, each with how many transactions it begins.
std::map<SiteKey, int> sitesInTheSources(QString* why)
{
    std::map<SiteKey, int> out;
    const QString root = checkoutRoot(why);
    // When the root could not be found, an empty map goes back and the test skips on why.
    if (!why->isEmpty())
        return out;
    forEachSourceLines(root, [&](const QString& file, const QStringList& lines) {
        const QStringList owners = ownersOf(lines);
        // Each line that begins a transaction adds one to its owner's count, so a function with
        // two such lines is counted 2. Lines above a file's first named owner fall under an empty
        // name and would show up as an unlisted site.
        for (int i = 0; i < lines.size(); ++i)
            if (beginsTransaction(lines[i]))
                ++out[{file, owners[i]}];
    });
    return out;
}

// Counts the non-overlapping matches of pattern in text, since one line may hold several writes.
int matches(const QString& text, const QRegularExpression& pattern)
{
    int n = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext(); it.next())
        ++n;
    return n;
}

// Writes through the data layer or written as SQL, in any case.
const QRegularExpression& writePattern()
{
    // A data-layer write is a member call of Insert() or Update() with empty parentheses, or of
    // Delete or DeleteRecord with any arguments, each maybe prefixed Try. An SQL write is a quoted
    // INSERT INTO (also INSERT OR x INTO), UPDATE, DELETE FROM or REPLACE INTO, in any case. So
    // f.TryInsert(); and run("delete from x") each match once, while Insert(row) with an argument
    // does not.
    static const QRegularExpression pattern(QStringLiteral(
        R"((?:\.|->)\s*(?:Try)?(?:Insert|Update)\s*\(\s*\)|(?:\.|->)\s*(?:Try)?DeleteRecord\s*\(|(?:\.|->)\s*(?:Try)?Delete\s*\()"
        R"(|"\s*(?i:INSERT\s+(?:OR\s+\w+\s+)?INTO|UPDATE\s|DELETE\s+FROM|REPLACE\s+INTO))"));
    return pattern;
}

// Every function that makes two or more writes with no transaction of its own around them:
// by how many. A write inside a loop counts as two; so does a call of the product's own
// function whose name says it writes and which writes (one level down).
std::map<SiteKey, int> unguardedWriters(QString* why)
{
    std::map<SiteKey, int> out;
    const QString root = checkoutRoot(why);
    if (!why->isEmpty())
        return out;
    // Gathers every line one owner has in one file, with whether any of them writes and whether
    // any begins a transaction.
    struct Function {
        QStringList lines;
        bool writes = false, transaction = false;
    };
    std::map<SiteKey, Function> functions;
    forEachSourceLines(root, [&](const QString& file, const QStringList& lines) {
        const QStringList owners = ownersOf(lines);
        for (int i = 0; i < lines.size(); ++i) {
            // Lines above the file's first named owner belong to no function and are left out.
            if (owners[i].isEmpty())
                continue;
            // Lines are appended in file order, so a later stretch of the same owner in the same
            // file joins the earlier one.
            Function& f = functions[{file, owners[i]}];
            f.lines << lines[i];
            f.writes = f.writes || writePattern().match(lines[i]).hasMatch();
            f.transaction = f.transaction || beginsTransaction(lines[i]);
        }
    });
    // Helpers: a name the product defines only for functions that write, saying it writes.
    static const QRegularExpression verb(QStringLiteral("^(insert|update|delete|store|save|write|remove|move|mark|drop|clear|empty|put)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Keyed by the bare name after the last "::", across all files. A name stays true only while
    // every function of that name seen so far writes. If two functions are called save and only
    // one writes, save ends false, so calls of save are never counted as writes.
    std::map<QString, bool> onlyWriters;
    for (const auto& [key, f] : functions) {
        const QString name = key.second.section(QStringLiteral("::"), -1);
        const auto it = onlyWriters.find(name);
        // At a name's first sighting the map has no entry, and the function's own writes decide;
        // after that, the earlier verdict must also be true.
        onlyWriters[name] = (it == onlyWriters.end() || it->second) && f.writes;
    }
    QStringList helpers;
    // A helper must write wherever its name is defined and must start with one of the verbs above.
    // Each name is escaped so it stands as literal text in the alternation.
    for (const auto& [name, writes] : onlyWriters)
        if (writes && verb.match(name).hasMatch())
            helpers << QRegularExpression::escape(name);
    // A helper's name, not preceded by a word character or '~' and followed by '(', counts as a
    // call. With no helpers the alternation is empty and the pattern would match any parenthesis,
    // which is why its use below is guarded on helpers not being empty.
    const QRegularExpression helperCall(QStringLiteral(R"((?<![\w~])(%1)\s*\()").arg(helpers.join(QLatin1Char('|'))));
    // A line that declares or defines a helper is not a call of it: return type, optional class
    // qualification, name, then '('. So a function's own header, or a forward declaration inside
    // it, is not counted.
    const QRegularExpression declaration(QStringLiteral(R"(^\s*(?:virtual\s+|static\s+)?[\w:<>*&]+(?:\s+[\w:<>*&]+)*\s+[*&]?(?:\w+::)*(%1)\s*\()")
                                             .arg(helpers.join(QLatin1Char('|'))));
    // A line that starts with for, while or do, after indentation and maybe a closing brace, opens
    // a loop; the "} while (x);" that ends a do-loop matches as well.
    static const QRegularExpression loop(QStringLiteral(R"(^\s*(?:\}\s*)?(for|while|do)\b)"));
    for (const auto& [key, f] : functions) {
        // A function that begins a transaction on any of its lines is left out whole, however its
        // writes are placed.
        if (f.transaction)
            continue;
        int writes = 0;
        // Holds one flag per brace still open in the function; a write is inside a loop while any
        // flag is true.
        std::vector<bool> blocks; // each open brace: is it a loop's
        // Set by a loop header and kept until the body opens with a brace or, for a one-statement
        // body, until a line ends with ';'.
        bool loopPending = false;
        for (int i = 0; i < f.lines.size(); ++i) {
            const QString& l = f.lines[i];
            const bool header = loop.match(l).hasMatch();
            int here = matches(l, writePattern());
            // Helper calls are counted from the second line on, since the first line is normally
            // the function's own header. They add to the direct writes.
            if (i > 0 && !helpers.isEmpty() && !declaration.match(l).hasMatch())
                here += matches(l, helperCall);
            // Traced through the spelling test's c: "for (int i : ids)" sets loopPending, so on
            // the next line "f.TryInsert();" is in a loop and adds 2; its ';' then clears
            // loopPending. A write on the header line itself also counts 2.
            const bool inLoop = header || loopPending || std::find(blocks.begin(), blocks.end(), true) != blocks.end();
            writes += here * (inLoop ? 2 : 1);
            loopPending = loopPending || header;
            // Braces are walked in order, so "} else {" pops one block and pushes one. A '{' takes
            // the pending loop flag and clears it, and a '}' with nothing open is ignored.
            for (const QChar c : l) {
                if (c == QLatin1Char('{')) {
                    blocks.push_back(loopPending);
                    loopPending = false;
                } else if (c == QLatin1Char('}') && !blocks.empty()) {
                    blocks.pop_back();
                }
            }
            // A line ending in ';' ends a loop body written without braces, so writes after it are
            // no longer doubled.
            if (l.trimmed().endsWith(QLatin1Char(';')))
                loopPending = false;
        }
        // Two writes, or a single write inside a loop, are enough to report the function, with the
        // weighted count the table below must match.
        if (writes >= 2)
            out[key] = writes;
    }
    return out;
}

// What SQLite holds, read on a connection of its own: every table's rows but the fault's.
std::string stored(const std::string& database)
{
    sqlite3* db = nullptr;
    std::string out;
    // Read-only and on a connection of its own, so taking the snapshot starts nothing on the
    // thread's connection under test and sees only what has been committed. sqlite3_close takes
    // the handle sqlite3_open_v2 may leave on failure, or a null one.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "not opened";
    }
    // The product's case-folding extension is loaded on this connection as well, before any table
    // is read.
    sqlite3_enable_load_extension(db, 1);
    sqlite3_load_extension(db, vrt::odbc::caseFoldingExtension().c_str(), nullptr, nullptr);
    std::vector<std::string> tables;
    sqlite3_stmt* s = nullptr;
    // Tables are listed in name order, leaving out SQLite's own tables and VRT_FAULT. VRT_FAULT's
    // counter is reset around every run, so it would make two snapshots differ even when no
    // product row did.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                           "AND name <> 'VRT_FAULT' ORDER BY name", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    // Each table becomes "[name]" followed by every column of every row as text, each with a '|',
    // rows in rowid order. Two snapshots are equal only when every row and value is the same.
    for (const std::string& t : tables) {
        out += "[" + t + "]";
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").c_str(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const unsigned char* v = sqlite3_column_text(s, c);
                // A SQL NULL is written as the word NULL.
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
    // Run again before each refused run, so it must bring the step's rows back to the same state
    // every time.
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
        // The product's tables are opened first, so the triggers below can be put on each of them.
        ASSERT_EQ(W_First::OpenFilez(), 0);
        ASSERT_TRUE(business::openBusinessTables());
        m_database = vrt::odbc::databaseOf(GLO::OWNER);
        // Every row written counts; the one numbered AT ends the whole transaction.
        query("CREATE TABLE VRT_FAULT (N INTEGER, AT INTEGER)");
        // Starts with N = 0 and AT = 0. A trigger adds one to N before comparing, so N is at least
        // 1 and an AT of 0 never refuses anything.
        query("INSERT INTO VRT_FAULT VALUES (0, 0)");
        // Every table present after the opening gets three triggers, one per kind of write. SQLite
        // triggers fire once per row, so N counts rows, not statements. RAISE(ROLLBACK) ends the
        // whole transaction the write is in, not just the statement, and takes the counter's own
        // step back with it.
        for (const std::string& t : query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                          "AND name <> 'VRT_FAULT'"))
            for (const char* op : {"INSERT", "UPDATE", "DELETE"})
                query(std::string("CREATE TRIGGER \"fault_") + op + "_" + t + "\" BEFORE " + op + " ON \"" + t +
                      "\" BEGIN UPDATE VRT_FAULT SET N = N + 1; "
                      "SELECT RAISE(ROLLBACK, 'refused by the test') FROM VRT_FAULT WHERE N = AT; END");
    }
    void TearDown() override
    {
        // Cleared so the buttons one test queued do not reach the next.
        testsupport::presenter().clear();
        DataTest::TearDown();
    }

    // N goes back to 0 on every call, so AT counts rows from the next write on: faultAt(3) refuses
    // the third row written after it, while 0 and -1 refuse nothing.
    void faultAt(int at) { query("UPDATE VRT_FAULT SET N = 0, AT = " + std::to_string(at)); }
    // The rows written since the last faultAt, read from the counter's only row.
    int written() { return std::stoi(query("SELECT N FROM VRT_FAULT").at(0)); }

    // Runs the step with its first, middle and last row refused, each followed by the next
    // step on the same connection.
    void check(const Step& step)
    {
        step.prepare();
        // A first run with nothing refused must succeed, and it shows how many rows the step
        // writes.
        faultAt(-1);
        ASSERT_TRUE(step.act()) << "the step runs when nothing is refused";
        // faultAt(-1) zeroed the counter after prepare, so prepare's own rows are not in this
        // count.
        const int rows = written();
        // A step that writes no row could not be refused anywhere.
        ASSERT_GT(rows, 0);
        // The set drops repeats: 1 row tries only row 1, 2 rows try rows 1 and 2, and 5 rows try
        // rows 1, 3 and 5.
        for (const int at : std::set<int>{1, (rows + 1) / 2, rows}) {
            SCOPED_TRACE("row " + std::to_string(at) + " of " + std::to_string(rows) + " refused");
            // Nothing is refused while prepare lays its rows down again, so those rows neither
            // trip the trigger nor shift where the act's count starts.
            faultAt(0);
            step.prepare();
            // Taken after prepare, so it is exactly what a refused step must leave untouched.
            const std::string before = stored(m_database);
            testsupport::presenter().clear();
            // Armed last, so the at-th row the act writes is the one refused.
            faultAt(at);
            EXPECT_FALSE(step.act()) << "the failure is told";
            // Disarmed before anything else runs on the connection, including the checks below.
            faultAt(0);
            EXPECT_EQ(stored(m_database), before) << "nothing of the step stays";
            // The thread's connection must report no transaction, or part of one, still open after
            // the refusal.
            EXPECT_EQ(corvalde::ThreadSession().connection()->transactionDepth(), 0);
            // The next step is a transaction of its own: refused at its last row, it too leaves
            // nothing; let through, it is stored and told as stored.
            faultAt(rows);
            EXPECT_FALSE(step.act());
            EXPECT_EQ(stored(m_database), before) << "the next step is one transaction";
            faultAt(0);
            // Let through, the same step now succeeds, and done checks that its change is what
            // SQLite holds.
            EXPECT_TRUE(step.act()) << "the next step is told right";
            EXPECT_TRUE(step.done());
        }
    }

    std::string one(const std::string& sql)
    {
        // The first string query gives back, or an empty string when it gives none.
        const auto r = query(sql);
        return r.empty() ? std::string() : r[0];
    }

    std::string m_database;
};

// The table's SQL name in double quotes, for the statements built below.
std::string table(Tbl t) { return "\"" + Access(t).SqlName() + "\""; }

// A mail account's root and three folders of the user's own, in this order.
void mailFolders()
{
    vrt::odbc::Connection& c = *corvalde::ThreadSession().connection();
    const std::string t = table(Tbl::AInbox);
    // Emptied first, so every prepare, including check's repeats, starts from the same four rows.
    c.exec("DELETE FROM " + t);
    // The root (ID 1, TATAID 0) holds three children ordered by REDOSLIJED 2, 3, 4: Prvi, Drugi,
    // Treći. Moving ID 3 up swaps it with Prvi.
    c.exec("INSERT INTO " + t + " (ID, NAZIV, TATAID, REDOSLIJED, ENNAZIV, ACCOUNTID) VALUES "
           "(1, 'Račun', 0, 1, 'xInbox', 1), (2, 'Prvi', 1, 2, '', 1), (3, 'Drugi', 1, 3, '', 1), (4, 'Treći', 1, 4, '', 1)");
}

// A contact group with two contacts, one with a note.
void contactGroup()
{
    vrt::odbc::Connection& c = *corvalde::ThreadSession().connection();
    // The contacts and notes are emptied along with the groups, so the rows inserted next never
    // meet leftovers.
    for (Tbl t : {Tbl::CON_Group, Tbl::CON_Contacts, Tbl::Notes})
        c.exec("DELETE FROM " + table(t));
    // Two root groups ordered 10 and 20; numbering the tree gives them 1 and 2 in the same order.
    c.exec("INSERT INTO " + table(Tbl::CON_Group) + " (ID, NAZIV, TATAID, REDOSLIJED) VALUES (1, 'Grupa', 0, 10), (2, 'Druga', 0, 20)");
    c.exec("INSERT INTO " + table(Tbl::CON_Contacts) + " (ID, PREZIME, GRUPAID) VALUES (1, 'Horvat', 1), (2, 'Kovač', 1)");
    c.exec("INSERT INTO " + table(Tbl::Notes) + " (ID, KONTAKTID, NASLOV) VALUES (1, 1, 'bilješka')");
}

// An outgoing document of category 1 with two items, its number and amount not drawn yet.
void outgoingDocument()
{
    vrt::odbc::Connection& c = *corvalde::ThreadSession().connection();
    // Items, documents and categories are emptied together, so repeated prepares start alike.
    for (Tbl t : {Tbl::IDokumenti, Tbl::IDStavke, Tbl::IDKategorija})
        c.exec("DELETE FROM " + table(t));
    // Category 1 is the document's own; 2 is the one the save moves it to.
    c.exec("INSERT INTO " + table(Tbl::IDKategorija) + " (ID, NAZIV) VALUES (1, 'R'), (2, 'P')");
    c.exec("INSERT INTO " + table(Tbl::IDokumenti) + " (ID, KATEGORIJAID, RBR, IZNOS_DECIMAL) VALUES (1, 1, 0, '0')");
    // The items' amounts, 10.50 and 2.25, add up to the 12.75 the tests expect as the document's
    // amount.
    c.exec("INSERT INTO " + table(Tbl::IDStavke) + " (ID, DOKUMENTID, RBR, KATEGORIJAID, IZNOS_DECIMAL, RABAT_JED_DECIMAL, "
           "POREZ_IZNOS_DECIMAL, IZNOS_SPDVOM_DECIMAL) VALUES (1, 1, 1, 1, '10.50', '0', '0', '10.50'), (2, 1, 2, 1, '2.25', '0', '0', '2.25')");
    // Read by its form, then changed there.
    Access(Tbl::IDokumenti).HoldStored(1);
    // Emptied after HoldStored, then given only the fields set below.
    Access(Tbl::IDokumenti).clearBuffer();
    ID().ID = 1;
    ID().KATEGORIJAID = 2; // moved to another category: numbered there
    ID().IZNOS_DECIMAL = "0";
}

// An incoming document of category 1, not numbered yet (RBR 0), held as read and set again in the
// buffer with its ID and category; numbering it stores RBR 1.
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
struct Listed {
    // Built from a bare reason string, so most entries can be written as {key, "reason"}; an entry
    // with another count gives {reason, n}.
    Listed(const char* why, int n = 1) : reason(QString::fromUtf8(why)), count(n) {}
    QString reason;
    int count; // the transactions the function begins
};

const std::map<SiteKey, Listed>& listedSites()
{
    // Built once. Keys are source paths relative to the checkout root, with the owner name as
    // ownersOf finds it. The entries whose reason starts "run:" are the seven sites the fixture
    // tests at the end run through check.
    static const std::map<SiteKey, Listed> sites{
        {{"procedures/common/TreeMover.cpp", "TreeMover::move"}, "run: a mail folder moved up"},
        {{"procedures/common/TreeMover.cpp", "TreeMover::renumber"}, "run: a contact group tree numbered"},
        {{"runtime/RelationManager.cpp", "RelationManager::deleteWithChildren"}, "run: a document category deleted with its documents and their items"},
        {{"procedures/documents/BusinessData.cpp", "saveOutgoingDocument"}, "run: an outgoing document saved into another category"},
        {{"procedures/documents/BusinessData.cpp", "saveIncomingDocument"}, "run: an incoming document numbered"},
        {{"procedures/documents/BusinessData.cpp", "writeDocumentTotal"}, "run: a document's amount from its items"},
        {{"runtime/Odbc.cpp", "Connection::begin"}, "the one place a transaction begins (BEGIN IMMEDIATE): every site here goes through it"},
        {{"runtime/Odbc.cpp", "Connection::noteFailure"}, "looks whether SQLite ended the transaction (a BEGIN that goes through)"},
        {{"runtime/Odbc.cpp", "Connection::beginPart"}, "a part of an open transaction; run by the table's sites that hold parts"},
        {{"runtime/FileWrite.cpp", "FileManager::updateRow"}, "the update path's check and its write under one lock, when the caller has no transaction: one row written (test_data_transactions)"},
        {{"runtime/FileWrite.cpp", "FileManager::insertChecked"}, "a new row's save rules and its insert under one lock, when the caller has no transaction: one row written"},
        {{"runtime/FileManager.cpp", "FileManager::alignIndexes"}, {"at the opening, before any step: an index made again, no row written", 2}},
        {{"runtime/FileManager.cpp", "FileManager::Create"}, "at the opening, before any step: a table made, no row written"},
        {{"procedures/common/OpenFiles.cpp", "UpgradeEmailTable"}, "at the opening: a failure ends the start with the stop window, nothing kept"},
        {{"procedures/common/ReservedRows.cpp", "NewRow::save"}, "a form's save and its reserved-row note together; told by the form (test_procedures_unconfirmed_rows)"},
        {{"procedures/common/ReservedRows.cpp", "removeUnconfirmed"}, "at the start, rows of a form a dead process left; a failure keeps the notes for the next start"},
        {{"procedures/contacts/AccountForm.cpp", "AccountTarget"},
         "the default account's save and the other accounts' marks cleared together; told by the form (test_procedures_accounts)"},
        {{"procedures/contacts/ContactsBrowse.cpp", "ContactToGroup"},
         "the group looked at and the dropped contact moved under one lock (test_procedures_contacts)"},
        {{"procedures/organiser/lists/ListSet.cpp", "ListSet::insertNote"},
         "a new note and its unconfirmed note together (test_procedures_notes_in_the_list)"},
        {{"procedures/organiser/lists/ListSet.cpp", "ListSet::editNote"},
         "a new note's first text and the end of its unconfirmed note together (test_procedures_notes_in_the_list)"},
        {{"procedures/organiser/lists/ListSet.cpp", "ListSet::removeNewNote"},
         "a new note left untouched dropped with its unconfirmed note (test_procedures_notes_in_the_list)"},
        {{"procedures/contacts/Accounts.cpp", "removeMailFilesLeft"}, "after an account's delete: only attachment rows of mail already gone; a failure leaves the files"},
        {{"procedures/calendar/CalendarForms.cpp", "F_TaskCategorie"}, "the task category form's OK: told by stepFailed (test_procedures_step_faults)"},
        {{"procedures/mail/MailDelete.cpp", "deleteMailsForGood"}, "after the server's answer: a failure keeps every mail (test_mailtransfer_maildelete)"},
        {{"extensions/WinMark.cpp", "WINMARKCLASS::DELETEMARKEDRECORDS"}, "the marked rows' delete: one failure keeps every row (test_extensions_win_mark)"},
        {{"mailtransfer/DatabaseStore.cpp", "MessageWrites"}, {"the receive's store: a full disk mid-batch (test_mailtransfer_receive_full_disk)", 2}},
        {{"mailtransfer/DatabaseStore.h", "DatabaseStore"}, "the receive's batch: committed before the user is told (test_mailtransfer_receive_full_disk)"},
        {{"tools/sampledata/SampleData.cpp", "generateSampleData"}, "the sample data tool: a new folder, one transaction, nothing to keep on failure"},
        {{"extensions/QuickFilterStore.cpp", "QuickFilterStore::openOne"}, "the quick filters' own file, through SQLite directly with BEGIN IMMEDIATE"},
        {{"extensions/QuickFilterStore.cpp", "QuickFilterStore::setDefault"}, "the quick filters' own file, through SQLite directly with BEGIN IMMEDIATE"},
        {{"services/QuilvoTables.cpp", "fillNew"}, "the translator's own file, made whole in one transaction through SQLite directly"},
        {{"runtime/SqliteDialect.cpp", "databaseHeld"}, "a write begun and taken back at once, to see whether another program holds the file"},
        {{"procedures/common/TreeTableSources.cpp", "CategorySource::insertRoots"}, "run: the finance roots seeded together"},
        {{"runtime/FileWrite.cpp", "FileManager::deleteRecord"},
         "a row compared with the row as read and deleted under one write lock (test_procedures_changed_meanwhile)"},
        {{"runtime/Odbc.h", "Transaction"}, {"the type itself: it begins through Connection::begin", 2}},
        {{"runtime/Odbc.h", "TransactionPart"}, {"the type itself: it begins through Connection::beginPart", 2}},
    };
    return sites;
}

} // namespace

// A table row of the architecture notes: the file, the function, and how many when more than one.
QString documentedRow(const SiteKey& site, int count)
{
    // For ("runtime/Odbc.h", "Transaction") and 2 this gives "| `runtime/Odbc.h` | `Transaction` ×
    // 2 |"; with a count of 1 the "× 1" is left out.
    return count == 1 ? QStringLiteral("| `%1` | `%2` |").arg(site.first, site.second)
                      : QStringLiteral("| `%1` | `%2` × %3 |").arg(site.first, site.second).arg(count);
}

QString architectureNotes(QString* why)
{
    QFile doc(testsupport::sourceFile(QStringLiteral("docs/architecture.md"), why));
    // The whole notes file as text, or an empty string when it cannot be opened; the tests then
    // stop on the empty text, with why as the message.
    return doc.open(QIODevice::ReadOnly) ? QString::fromUtf8(doc.readAll()) : QString();
}

TEST(TransactionSiteTable, EverySiteInTheSourcesIsRunOrNamedWithItsReasonAndTheDocumentationListsIt)
{
    QString why;
    const std::map<SiteKey, int> found = sitesInTheSources(&why);
    // When the sources cannot be found, the test is skipped rather than failed.
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString documented = architectureNotes(&why);
    ASSERT_FALSE(documented.isEmpty()) << why.toStdString();
    // Every site found must be listed, with the same count, and must have its row in the notes. An
    // unlisted site is reported and the others are still checked.
    for (const auto& [site, count] : found) {
        const QString name = site.first + QLatin1Char(' ') + site.second;
        const auto listed = listedSites().find(site);
        if (listed == listedSites().end()) {
            ADD_FAILURE() << "a transaction begins in " << name.toStdString() << ": run it in this table or name it with its reason";
            continue;
        }
        EXPECT_EQ(count, listed->second.count) << name.toStdString() << ": every transaction of the function is counted";
        // Only the start of the row is sought, so the notes may carry more columns after it.
        EXPECT_TRUE(documented.contains(documentedRow(site, count)))
            << documentedRow(site, count).toStdString() << " is not in the transaction sites table of docs/architecture.md";
    }
    // The other direction: a listed name the sources no longer hold fails too, so the table cannot
    // keep stale entries.
    for (const auto& [site, listed] : listedSites())
        EXPECT_TRUE(found.count(site)) << (site.first + QLatin1Char(' ') + site.second).toStdString()
                                       << " is listed but the sources begin no transaction there";
}

// Functions that make two or more writes with no transaction of their own around them, and
// why each may: a write that fails leaves what the earlier ones wrote.
const std::map<SiteKey, Listed>& unguardedTable()
{
    // Counts here are the weighted counts unguardedWriters gives, with a write in a loop counting
    // 2, not the number of write statements.
    static const std::map<SiteKey, Listed> sites{
        {{"extensions/DragLink.cpp", "M2M_CLASS::SEPARATE"}, {"one delete or the other, never both", 2}},
        {{"extensions/QuickFilterStore.cpp", "QuickFilterStore::add"}, {"one insert, tried again under a new number only when the first was refused", 2}},
        {{"extensions/QuickFilterStore.cpp", "QuickFilterStore::remove"},
         {"the quick filters' own two files: a default left for a deleted filter names no filter and is passed over", 2}},
        {{"mailtransfer/DatabaseStore.cpp", "DatabaseStore::insertAttachments"}, {"inside the receive's batch transaction (MessageWrites)", 2}},
        {{"mailtransfer/DatabaseStore.cpp", "DatabaseStore::refillOne"}, {"inside the receive's batch transaction (MessageWrites)", 2}},
        {{"mailtransfer/DatabaseStore.cpp", "DatabaseStore::storeOne"}, {"inside the receive's batch transaction (MessageWrites)", 2}},
        {{"procedures/calendar/CalendarForms.cpp", "TableTarget::save"}, {"an insert or an update, never both; inside the form's save (NewRow::save)", 2}},
        {{"procedures/calendar/CalendarRoutines.cpp", "CalendarRoutines::T_CategoriesColor"},
         {"each standard category its own step: one refused leaves the others as they were, and the next visit writes it", 4}},
        {{"procedures/contacts/Accounts.cpp", "ProvjeriInbox"},
         {"each missing standard folder of an account its own step: one refused is made at the next check", 2}},
        {{"procedures/contacts/Accounts.cpp", "clearOtherDefaults"}, {"each other account's default mark cleared on its own: marks, no whole", 2}},
        {{"procedures/contacts/ContactsBrowse.cpp", "ContactsBrowse::ContactsBrowse"}, {"two actions of the window (a drop, an in-list edit), one write each", 2}},
        {{"procedures/contacts/MailPeopleAttach.cpp", "moveContactsToGroup"}, {"each dragged contact moved on its own: the first refusal stops the rest", 2}},
        {{"procedures/finance/FinanceForms.cpp", "TableTarget"}, {"the form target's save and delete, one write each", 2}},
        {{"procedures/finance/FinanceRoutines.cpp", "FinanceRoutines::FillFinanceCategoryTree"},
         {"the categories' order numbered as shown: a part left is numbered again at the next fill", 2}},
        {{"procedures/mail/MailActions.cpp", "dropEmails"}, {"each dropped mail moved on its own: the first refusal stops the rest", 2}},
        {{"procedures/mail/MailActions.cpp", "markFolderRead"}, {"each mail's read mark on its own: marks, no whole", 2}},
        {{"procedures/organiser/panes/OrganiserPanes.cpp", "bindNotesView"},
         {"two actions of the notes list (a new note, a delete), each its own step with its own transaction", 2}},
        {{"procedures/organiser/panes/TaskPanelFill.cpp", "TaskPanelFill::moveSampleTasks"},
         {"the demonstration tasks' dates, each on its own: the first refusal stops the rest", 2}},
        {{"runtime/FileManager.cpp", "FileManager::deleteRowsTold"}, {"inside its caller's delete transaction (RelationManager::deleteWithChildren)", 2}},
        {{"runtime/RelationManager.cpp", "RelationManager::deleteTree"}, {"inside its caller's delete transaction (RelationManager::deleteWithChildren)", 4}},
        {{"services/OutlookOrganiserItems.cpp", "OrganiserItem::save"}, {"an update or an insert, never both", 2}},
        {{"services/QuilvoTables.cpp", "TableFile::create"}, {"inside fillNew's transaction: the translator's new file made whole", 2}},
    };
    return sites;
}

TEST(TransactionSiteTable, EveryFunctionOfSeveralWritesWithoutATransactionIsNamedWithItsReason)
{
    QString why;
    const std::map<SiteKey, int> found = unguardedWriters(&why);
    // Skipped rather than failed when the sources cannot be found.
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString documented = architectureNotes(&why);
    ASSERT_FALSE(documented.isEmpty()) << why.toStdString();
    for (const auto& [site, count] : found) {
        const QString name = site.first + QLatin1Char(' ') + site.second;
        const auto listed = unguardedTable().find(site);
        if (listed == unguardedTable().end()) {
            ADD_FAILURE() << name.toStdString() << " makes " << count
                          << " writes with no transaction around them: put them in one, or name the function with its reason";
            continue;
        }
        EXPECT_EQ(count, listed->second.count) << name.toStdString();
        // Here, unlike the transaction sites, the row must be followed by the reason exactly as
        // written in this table and a closing " |", so the notes and the table cannot drift apart.
        EXPECT_TRUE(documented.contains(documentedRow(site, count) + QLatin1Char(' ') + listed->second.reason + QStringLiteral(" |")))
            << documentedRow(site, count).toStdString() << " " << listed->second.reason.toStdString()
            << " is not in the table of writes without a transaction in docs/architecture.md";
    }
    // A listed function that now begins a transaction, or makes fewer writes, is reported, so its
    // entry gets removed.
    for (const auto& [site, listed] : unguardedTable())
        EXPECT_TRUE(found.count(site)) << (site.first + QLatin1Char(' ') + site.second).toStdString()
                                       << " is listed but no longer makes several writes outside a transaction";
}

// The reading finds what it looks for, however it is spelt.
TEST(TransactionSiteTable, TheReadingFindsOtherSpellings)
{
    // Four small functions at the margin, one per spelling: two transaction types, a lower-case
    // SQL BEGIN, a write in a braceless loop, and two lower-case SQL writes.
    const QStringList lines = QStringLiteral("void a()\n{\n    Transaction tx(c);\n    vrt::odbc::TransactionPart p(c);\n}\n"
                                             "void b()\n{\n    run(\"begin immediate\");\n}\n"
                                             "void c()\n{\n    for (int i : ids)\n        f.TryInsert();\n}\n"
                                             "void d()\n{\n    run(\"insert into x values (1)\");\n    run(\"delete from x\");\n}\n")
                                  .split(QLatin1Char('\n'));
    const QStringList owners = ownersOf(lines);
    std::map<QString, int> begun, writes;
    for (int i = 0; i < lines.size(); ++i) {
        // Each bool adds 0 or 1. Braces and body lines take the owner of the nearest margin name
        // above them.
        begun[owners[i]] += beginsTransaction(lines[i]);
        writes[owners[i]] += matches(lines[i], writePattern());
    }
    EXPECT_EQ(begun[QStringLiteral("a")], 2);
    EXPECT_EQ(begun[QStringLiteral("b")], 1);
    // c counts 1 here because matches is a raw count; the loop doubling happens only in
    // unguardedWriters.
    EXPECT_EQ(writes[QStringLiteral("c")], 1);
    EXPECT_EQ(writes[QStringLiteral("d")], 2);
}

TEST_F(TransactionSites, AMailFolderMovedUp)
{
    // ID 3 ("Drugi") is moved up among the root's children; done expects it before Prvi, with
    // Treći still last.
    check({mailFolders, [] { return TreeMover(organiser::mailFolderTree()).move(TreeMove::Up, 3) == TreeMoveResult::Moved; },
           [this] { return one("SELECT group_concat(NAZIV) FROM (SELECT NAZIV FROM " + table(Tbl::AInbox) +
                               " WHERE TATAID = 1 ORDER BY REDOSLIJED)") == "Drugi,Prvi,Treći"; }});
}

TEST_F(TransactionSites, AContactGroupTreeNumbered)
{
    check({contactGroup, [] { return TreeMover(organiser::contactGroupTree()).renumber(); },
           [this] { return one("SELECT group_concat(REDOSLIJED) FROM " + table(Tbl::CON_Group)) == "1,2"; }});
}

TEST_F(TransactionSites, ADocumentCategoryDeletedWithItsDocumentsAndTheirItems)
{
    check({outgoingDocument,
           [] {
               // Queued inside act, so each of check's runs has its own answer ready.
               testsupport::presenter().queueButton(vrt::BUTTON_YES); // to the question naming the document
               Access(Tbl::IDKategorija).clearBuffer();
               // Only the ID is set in the cleared buffer: category 1, which holds the prepared
               // document and, through it, both items.
               IDK().ID = 1;
               return Relate(Tbl::IDKategorija).Delete(false) == vrt::NoError;
           },
           [this] {
               // Both the document and its items must be gone, deleted along with the category.
               return one("SELECT COUNT(*) FROM " + table(Tbl::IDokumenti)) == "0" &&
                      one("SELECT COUNT(*) FROM " + table(Tbl::IDStavke)) == "0";
           }});
}

TEST_F(TransactionSites, AnOutgoingDocumentSavedIntoAnotherCategory)
{
    // Done expects the document numbered 1 in its new category, its amount drawn from the items
    // (10.50 + 2.25 = 12.75), and both items moved to category 2.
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
    // The amount is drawn from the two prepared items, 10.50 + 2.25.
    check({outgoingDocument, [] { return business::writeDocumentTotal(1); },
           [this] { return one("SELECT IZNOS_DECIMAL FROM " + table(Tbl::IDokumenti)) == "12.75"; }});
}

TEST_F(TransactionSites, TheFinanceRootsSeededTogether)
{
    // Only the finance categories are emptied, so insertRoots adds both roots afresh on every run.
    check({[] { corvalde::ThreadSession().connection()->exec("DELETE FROM " + table(Tbl::APrihodiRashodiKategorija)); },
           [] {
               CategorySource categories;
               int code = 0;
               QString text;
               // The out-parameters are only needed by the call; their values are not checked.
               size_t failed = 0;
               return categories.insertRoots({{QStringLiteral("Prihodi"), 1}, {QStringLiteral("Troškovi"), 2}}, &code, &text,
                                             &failed);
           },
           [this] {
               // NAZIV joined with TIP: Prihodi with 1 and Troškovi with 2, stored in that order.
               return one("SELECT group_concat(NAZIV || TIP) FROM " + table(Tbl::APrihodiRashodiKategorija)) == "Prihodi1,Troškovi2";
           }});
}
