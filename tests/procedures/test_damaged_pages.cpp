// A damaged page of the mail table as a failing disk leaves it: the page's header and the
// numbers of its rows stay in place, what they hold is overwritten. SQLite reads such a page
// without an error; a row looked up by its number on it is simply not there.
#include <gtest/gtest.h>

#include "data/Globals.h"
#include "data/TableManagers.h"
#include "procedures/contacts/ContactsBrowse.h"
#include "procedures/documents/BusinessData.h"
#include "procedures/organiser/window/OrganiserData.h"
#include "runtime/Dialogs.h"
#include "runtime/Odbc.h"
#include "procedures/organiser/window/Commands.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/RibbonClicks.h"
#include "tests/support/DamagedPage.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

using testsupport::presenter;
using testsupport::waitFor;

namespace {

// Rows of `sql` on a plain SQLite connection of its own, first column only.
QStringList plainRows(const std::string& database, const std::string& sql)
{
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

class DamagedPages : public AssembledOrganiserTest {
protected:
    // The damage is told from the event loop: what a test's reads queued is told within that
    // test, never into the next one's messages.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents();
        AssembledOrganiserTest::TearDown();
    }
    // Damages the table's middle leaf page with no connection of this process holding that
    // page in its cache: the next ones read the file as it lies.
    void damageMiddleLeafPage(const std::string& table, bool whole = false)
    {
        query("PRAGMA wal_checkpoint(TRUNCATE)");
        const std::string database = vrt::odbc::databaseOf(GLO::OWNER);
        ASSERT_EQ(testsupport::damageMiddleLeafPage(QString::fromStdString(database), QString::fromStdString(table), whole).toStdString(), "");
        ASSERT_NE(plainRows(database, "PRAGMA quick_check").value(0), QStringLiteral("ok"));
        const std::string owner = GLO::OWNER;
        GLO::OWNER += ";";
        ASSERT_NE(corvalde::ThreadSession().connection(), nullptr);
        GLO::OWNER = owner;
    }
    int toldDamaged() const
    {
        int n = 0;
        for (const QString& text : presenter().texts())
            n += text.contains(QStringLiteral("je oštećena")) && text.contains(QStringLiteral("sigurnosne kopije"));
        return n;
    }
};

} // namespace

// The mail list meets the damaged page as the user scrolls through it: the damage is told
// once, with the file named, the file is marked for the mail program, and nothing is written
// into it any more.
TEST_F(DamagedPages, TheMailListToldOfADamagedPageItReadsAndNothingIsWrittenAfter)
{
    query("UPDATE EMAIL SET INBOXID = " + std::to_string(sample.inboxId));
    damageMiddleLeafPage(FILENAME::EMAIL.get());
    if (HasFatalFailure())
        return;
    const std::string database = vrt::odbc::databaseOf(GLO::OWNER);
    presenter().clear();
    openWindow();
    vrt::notify(window->receiverId(), 2, 2);
    ASSERT_TRUE(waitFor([&] { return window->shownPage() == 2; }));
    organiser::OrganiserList& mails = list(organiser::ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 0; }));
    ASSERT_TRUE(waitFor([&] { return vrt::Browse::pendingReads() == 0; }));
    // Every row, as scrolling shows it.
    for (int r = 0; r < mails.rowCount(); ++r)
        mails.cell("EM:SUBJECT", r);
    ASSERT_TRUE(waitFor([&] { return toldDamaged() > 0; })) << presenter().texts().join('\n').toStdString();
    EXPECT_EQ(toldDamaged(), 1);
    EXPECT_TRUE(presenter().texts().filter(QStringLiteral("je oštećena")).join(' ').contains(QString::fromStdString(database)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(database) + QStringLiteral(".damaged")));

    // Read again, and a save tried: told no more, written nothing.
    for (int r = 0; r < mails.rowCount(); ++r)
        mails.cell("EM:SUBJECT", r);
    const QString before = plainRows(database, "SELECT COUNT(*) FROM ACCOUNTS").value(0);
    Access(Tbl::Accounts).clearBuffer();
    ACC().NAZIV = "Nakon oštećenja";
    EXPECT_NE(Access(Tbl::Accounts).Insert(), 0);
    EXPECT_EQ(plainRows(database, "SELECT COUNT(*) FROM ACCOUNTS").value(0), before);
    EXPECT_EQ(toldDamaged(), 1);
}

// Once the damage is told, every save is refused quietly: the read mark of the mail shown, a
// save through the file layer and its failure told as the program would end on it. Neither
// a box of the file layer nor the stop window comes; one line in the status bar says the
// change was not saved, and the window goes on reading.
TEST_F(DamagedPages, ASaveIntoTheDamagedDatabaseIsRefusedWithAStatusLineAndTheWindowGoesOn)
{
    query("UPDATE EMAIL SET READ = 0");
    damageMiddleLeafPage(FILENAME::EMAIL.get());
    if (HasFatalFailure())
        return;
    presenter().clear();
    openWindow();
    vrt::notify(window->receiverId(), 2, 2);
    ASSERT_TRUE(waitFor([&] { return window->shownPage() == 2; }));
    organiser::OrganiserList& mails = list(organiser::ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 0 && vrt::Browse::pendingReads() == 0; }));
    for (int r = 0; r < mails.rowCount(); ++r)
        mails.cell("EM:SUBJECT", r);
    ASSERT_TRUE(waitFor([&] { return toldDamaged() > 0; })) << presenter().texts().join('\n').toStdString();
    const qsizetype told = presenter().texts().size();

    // An unread mail whose row still reads, in the buffer as the preview shows it.
    vrt::FileManager& f = Access(Tbl::EMAIL);
    bool shown = false;
    for (const std::string& id : query("SELECT ID FROM EMAIL ORDER BY ID")) {
        f.clearBuffer();
        EM().ID = std::stoi(id);
        if ((shown = f.TryFetch(EM.IDKey) == 0))
            break;
    }
    ASSERT_TRUE(shown);
    EXPECT_TRUE(organiser::markShownMailRead());
    EXPECT_EQ(EM().READ, 0) << "shown as it is stored";
    EM().PRIORITYLEVEL = 1;
    EXPECT_NE(f.Update(), 0);
    vrt::stop(QStringLiteral("W_First Mail PUT :") + f.ErrorText());
    EXPECT_EQ(presenter().texts().size(), told) << presenter().texts().join('\n').toStdString();
    EXPECT_EQ(toldDamaged(), 1) << presenter().texts().join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return frame->statusBar()->currentMessage().contains(QStringLiteral("promjena nije spremljena")); }))
        << frame->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(window->isVisible());
}

// A page zeroed whole fails every statement that reads it, the read of a block of the mail
// list too: the block's other rows are read one at a time and show their texts; only the
// rows on the damaged page stay blank.
TEST_F(DamagedPages, ARowOnASoundPageShowsThoughItsBlockMetTheDamagedPage)
{
    query("UPDATE EMAIL SET INBOXID = " + std::to_string(sample.inboxId) + ", SUBJECT = 'Pošta ' || ID");
    const std::vector<std::string> ids = query("SELECT ID FROM EMAIL");
    query("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string database = vrt::odbc::databaseOf(GLO::OWNER);
    ASSERT_EQ(testsupport::damageMiddleLeafPage(QString::fromStdString(database), QStringLiteral("EMAIL"), true).toStdString(), "");
    // What a plain SQLite reads of each row on its own: the rows on sound pages.
    QStringList sound;
    for (const std::string& id : ids)
        sound << plainRows(database, "SELECT SUBJECT FROM EMAIL WHERE ID = " + id);
    ASSERT_GT(sound.size(), 256) << "rows of both blocks read";
    ASSERT_LT(sound.size(), qsizetype(ids.size()));
    {
        const std::string owner = GLO::OWNER;
        GLO::OWNER += ";";
        ASSERT_NE(corvalde::ThreadSession().connection(), nullptr);
        GLO::OWNER = owner;
    }
    presenter().clear();
    openWindow();
    vrt::notify(window->receiverId(), 2, 2);
    ASSERT_TRUE(waitFor([&] { return window->shownPage() == 2; }));
    organiser::OrganiserList& mails = list(organiser::ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 0 && vrt::Browse::pendingReads() == 0; }));
    QStringList shown;
    int blank = 0;
    for (int r = 0; r < mails.rowCount(); ++r) {
        const QString subject = mails.cell("EM:SUBJECT", r);
        if (subject.isEmpty())
            ++blank;
        else
            shown << subject;
    }
    shown.sort();
    sound.sort();
    EXPECT_EQ(shown, sound);
    EXPECT_EQ(blank, mails.rowCount() - int(sound.size()));
    EXPECT_GT(blank, 0) << "the rows of the damaged page";
    ASSERT_TRUE(waitFor([&] { return toldDamaged() > 0; })) << presenter().texts().join('\n').toStdString();
    EXPECT_EQ(toldDamaged(), 1);
}

// A new record on a database known damaged (Adresar > Unos, a new contact from the "Izradi
// novi" menu, a new note in its list) is refused as every save is: one
// status-bar line, no box that asks to try again, no form, no row.
TEST_F(DamagedPages, ANewRecordOnADamagedDatabaseIsRefusedWithAStatusLineAndNoRetry)
{
    // Marked damaged as the other program or an earlier run leaves it: the file beside the
    // database, found when the window opens.
    query("PRAGMA wal_checkpoint(TRUNCATE)");
    const QString database = QString::fromStdString(vrt::odbc::databaseOf(GLO::OWNER));
    ASSERT_EQ(testsupport::damageMiddleLeafPage(database, QStringLiteral("EMAIL"), true).toStdString(), "");
    QFile(database + QStringLiteral(".damaged")).open(QIODevice::WriteOnly);
    openWindow();
    vrt::notify(window->receiverId(), 2, 2);
    ASSERT_TRUE(waitFor([&] { return window->shownPage() == 2; }));
    organiser::OrganiserList& mails = list(organiser::ctl::Email);
    ASSERT_TRUE(waitFor([&] { return mails.rowCount() > 0 && vrt::Browse::pendingReads() == 0; }));
    for (int r = 0; r < mails.rowCount(); ++r)
        mails.cell("EM:SUBJECT", r);
    ASSERT_TRUE(waitFor([&] { return toldDamaged() > 0; })) << presenter().texts().join('\n').toStdString();

    const struct {
        const char* what;
        const char* table;
        std::function<bool()> press;
    } cases[] = {
        {"Adresar > Unos", "CON_Contacts", [&] {
             return testsupport::clickRibbonTab(*frame, 8) && testsupport::clickRibbon(*frame, organiser::cmd::ContactInsert);
         }},
        {"Izradi novi > Kontakt", "CON_Contacts", [&] {
             return testsupport::clickRibbonTab(*frame, 1) &&
                    testsupport::clickRibbon(*frame, organiser::cmd::NewMenu, organiser::cmd::NewContact);
         }},
        {"a new note in its list", "Notes", [&] {
             list(organiser::ctl::Notes).browse().insertRecord();
             return true;
         }},
    };
    // The numbering's own question, as the file layer asks it after three refused attempts:
    // answered at once, without a box, and never "try again".
    {
        vrt::ErrorClass errors;
        errors.setFile(QStringLiteral("CON_Contacts"));
        errors.setErrorText(QStringLiteral("database disk image is malformed"), vrt::DriverError);
        presenter().clear();
        presenter().queueButton(vrt::BUTTON_YES);
        EXPECT_NE(errors.throwMessage(vrt::Msg_RetryAutoInc), vrt::LEVEL_BENIGN);
        EXPECT_TRUE(presenter().calls("message").empty()) << presenter().texts().join('\n').toStdString();
        presenter().clear();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string rows = query(std::string("SELECT COUNT(*) FROM ") + c.table).at(0);
        frame->statusBar()->clearMessage();
        presenter().clear();
        testsupport::clearModalLog();
        // A box that asks again is answered "no", so that the fault ends the case.
        for (int i = 0; i < 3; ++i)
            presenter().queueButton(vrt::BUTTON_NO);
        ASSERT_TRUE(c.press());
        ASSERT_TRUE(waitFor([&] { return frame->statusBar()->currentMessage().contains(QStringLiteral("promjena nije spremljena")); }))
            << frame->statusBar()->currentMessage().toStdString() << presenter().texts().join('\n').toStdString();
        ASSERT_TRUE(waitFor([&] { return window->pendingCommand() == 0; }));
        EXPECT_TRUE(presenter().calls("message").empty()) << presenter().texts().join('\n').toStdString();
        EXPECT_TRUE(testsupport::modalLog().isEmpty()) << testsupport::modalLog().join(",").toStdString();
        EXPECT_EQ(query(std::string("SELECT COUNT(*) FROM ") + c.table).at(0), rows);
        presenter().clear();
    }
    EXPECT_TRUE(window->isVisible());
}

// Every list of the window over a table with one page zeroed whole, in its own order and in a
// header's: it shows the rows on sound pages, in the order it shows them with the table
// sound, whichever order reads the table's pages rather than an index.
TEST_F(DamagedPages, EveryListShowsItsRowsOnSoundPagesInEveryOrder)
{
    struct Case {
        int control;
        const char* sortedBy; // a header sort that reads the table
        std::unique_ptr<organiser::SqlListSource> source{};
        vrt::BrowseQuery shown{};
        std::vector<qint64> before[2]{};
    };
    Case cases[] = {
        {organiser::ctl::Notes, "NOTE:NASLOV"},  {organiser::ctl::Kontakti, "CON:EMAIL"}, {organiser::ctl::Zadaci, "CAL:SUBJECT"},
        {organiser::ctl::ID, "ID:NAPOMENA"},     {organiser::ctl::Pr, "PR:NAZIV"},        {organiser::ctl::Pass, "PAS:NAZIV"},
        {organiser::ctl::Email, "EM:SUBJECT"},
    };
    const std::string database = vrt::odbc::databaseOf(GLO::OWNER);
    const auto orderOf = [](const Case& c, int o) {
        const organiser::ListDef& def = *organiser::listDef(c.control);
        return o == 0 ? QString() : QStringLiteral("-%1,+%2").arg(QLatin1String(c.sortedBy), QLatin1String(def.sortKey));
    };
    const auto listed = [](Case& c) {
        std::vector<qint64> ids;
        if (!organiser::listDef(c.control)->lazy || !c.source->fetchIds(c.shown, ids))
            for (const vrt::BrowseRow& r : c.source->fetchRows(c.shown))
                ids.push_back(r.id.toLongLong());
        return ids;
    };
    // Every table first holds enough rows for a middle leaf page (copies of the sample's), while
    // the database is sound and takes writes.
    for (Case& c : cases) {
        const organiser::ListDef* def = organiser::listDef(c.control);
        ASSERT_NE(def, nullptr);
        const std::string table = Access(def->table).SqlName();
        SCOPED_TRACE(table);
        // A list under a group or category shows one: every row is put in the same.
        if (*def->rangeField) {
            const std::string field = QString::fromLatin1(def->rangeField).section(u':', 1).toStdString();
            const std::string value = query("SELECT \"" + field + "\" FROM \"" + table + "\" GROUP BY 1 ORDER BY COUNT(*) DESC LIMIT 1").at(0);
            query("UPDATE \"" + table + "\" SET \"" + field + "\" = " + value);
            c.shown.rangeValue = QString::fromStdString(value).toLongLong();
        }
        std::string columns, values; // a mail's message id is unique
        for (const std::string& name : query("SELECT name FROM pragma_table_info('" + table + "') WHERE pk = 0")) {
            columns += (columns.empty() ? "\"" : ", \"") + name + "\"";
            values += (values.empty() ? "\"" : ", \"") + name + (name == "MESSAGEID" ? "\" || '.' || rowid" : "\"");
        }
        for (int doubled = 0; doubled < 8 && count(table) < 600; ++doubled)
            query("INSERT INTO \"" + table + "\" (" + columns + ") SELECT " + values + " FROM \"" + table + "\"");
        c.source = std::make_unique<organiser::SqlListSource>(*def);
        for (int o = 0; o < 2; ++o) {
            c.source->setOrderText(orderOf(c, o));
            c.before[o] = listed(c);
        }
        ASSERT_GT(c.before[0].size(), 300u);
    }
    for (Case& c : cases) {
        const std::string table = Access(organiser::listDef(c.control)->table).SqlName();
        // Both kinds of damage in turn: the page's rows overwritten, and the page zeroed whole
        // (the mail's among them).
        const bool whole = (&c - cases) % 2 == 0;
        SCOPED_TRACE(table + (whole ? " zeroed" : " overwritten"));
        damageMiddleLeafPage(table, whole);
        if (HasFatalFailure())
            return;
        QStringList kept; // what a plain SQLite reads of each row on its own
        for (qint64 id : c.before[0])
            kept << plainRows(database, "SELECT " + std::to_string(id) + " FROM \"" + table + "\" WHERE rowid = " + std::to_string(id));
        ASSERT_LT(kept.size(), qsizetype(c.before[0].size())) << "rows on the damaged page";
        for (int o = 0; o < 2; ++o) {
            SCOPED_TRACE(orderOf(c, o).toStdString());
            // A list read by ids in an order its index gives shows the rows it cannot read
            // blank; every other read leaves them out.
            const bool blank = o == 0 && organiser::listDef(c.control)->lazy;
            std::vector<qint64> expected;
            for (qint64 id : c.before[o])
                if (blank || kept.contains(QString::number(id)))
                    expected.push_back(id);
            c.source->setOrderText(orderOf(c, o));
            const std::vector<qint64> got = listed(c);
            EXPECT_EQ(got, expected);
            if (got != expected) {
                std::set<qint64> a(got.begin(), got.end()), b(expected.begin(), expected.end());
                std::vector<qint64> onlyGot, onlyExpected;
                std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyGot));
                std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyExpected));
                ADD_FAILURE() << "listed only: " << testing::PrintToString(onlyGot) << " expected only: " << testing::PrintToString(onlyExpected);
            }
        }
    }
}

// A table other lists join, with one page zeroed whole: the task list and both document lists
// show every row of their own, in their order, whole rows and rows read as shown alike; the
// cells of a partner on the damaged page are blank, every other cell as before.
TEST_F(DamagedPages, ListsJoiningADamagedTableShowEveryRowWithTheDamagedRowsCellsBlank)
{
    struct Case {
        int control;
        const char* partner; // the column naming the joined contact
        std::unique_ptr<organiser::SqlListSource> source{};
        vrt::BrowseQuery shown{};
        std::vector<vrt::BrowseRow> before{};
    };
    Case cases[] = {{organiser::ctl::Zadaci, "PARTNERID"}, {organiser::ctl::ID, "KUPACID"}, {organiser::ctl::UD, "DOBAVLJACID"}};
    const std::string contacts = Access(Tbl::CON_Contacts).SqlName();
    const auto doubleUntil = [this](const std::string& table, int rows) {
        std::string columns;
        for (const std::string& name : query("SELECT name FROM pragma_table_info('" + table + "') WHERE pk = 0"))
            columns += (columns.empty() ? "\"" : ", \"") + name + "\"";
        for (int doubled = 0; doubled < 8 && count(table) < rows; ++doubled)
            query("INSERT INTO \"" + table + "\" (" + columns + ") SELECT " + columns + " FROM \"" + table + "\"");
    };
    doubleUntil(contacts, 500);
    const int contactCount = count(contacts);
    ASSERT_GE(contactCount, 300);
    // Every contact in one group, as the contact picker shows it.
    const std::string group = query("SELECT MIN(ID) FROM CON_GROUP").at(0);
    query("UPDATE \"" + contacts + "\" SET GRUPAID = " + group);
    const std::vector<std::string> everyContact = query("SELECT ID FROM \"" + contacts + "\" ORDER BY ID");
    for (Case& c : cases) {
        const organiser::ListDef& def = *organiser::listDef(c.control);
        const vrt::TableDesc& t = *Access(def.table).FILE;
        const std::string table = Access(def.table).SqlName();
        const std::string key = t.fields[size_t(t.keys[size_t(t.primaryKey())].components[0].field)].name;
        doubleUntil(table, 300);
        if (*def.rangeField) {
            const std::string field = QString::fromLatin1(def.rangeField).section(u':', 1).toStdString();
            const std::string value = query("SELECT \"" + field + "\" FROM \"" + table + "\" LIMIT 1").at(0);
            query("UPDATE \"" + table + "\" SET \"" + field + "\" = " + value);
            c.shown.rangeValue = QString::fromStdString(value).toLongLong();
        }
        // Partners spread over every contact, so some stand on the page that is damaged.
        query("UPDATE \"" + table + "\" SET \"" + c.partner + "\" = (SELECT c.ID FROM \"" + contacts + "\" AS c WHERE c.ID >= (SELECT MIN(ID) FROM \"" +
              contacts + "\") + (\"" + table + "\".\"" + key + "\" * 7) % " + std::to_string(contactCount) + " ORDER BY c.ID LIMIT 1)");
        ASSERT_GT(std::stoi(query("SELECT COUNT(DISTINCT \"" + std::string(c.partner) + "\") FROM \"" + table + "\"").at(0)), 100);
        c.source = std::make_unique<organiser::SqlListSource>(def);
        c.before = c.source->fetchRows(c.shown);
        ASSERT_GE(c.before.size(), 300u);
    }
    damageMiddleLeafPage(contacts, true);
    if (HasFatalFailure())
        return;
    const std::string database = vrt::odbc::databaseOf(GLO::OWNER);
    std::map<QString, bool> sound; // whether a plain SQLite reads the contact
    const auto reads = [&](const QString& id) {
        const auto it = sound.find(id);
        if (it != sound.end())
            return it->second;
        return sound[id] = !plainRows(database, "SELECT ID FROM \"" + contacts + "\" WHERE ID = " + id.toStdString()).isEmpty();
    };

    for (Case& c : cases) {
        const organiser::ListDef& def = *organiser::listDef(c.control);
        SCOPED_TRACE(def.object);
        const QString joined = QLatin1String(def.joins.at(0).prefix) + QLatin1Char(':');
        std::vector<QStringList> expected;
        int blanked = 0;
        for (const vrt::BrowseRow& r : c.before) {
            QStringList cells = r.cells;
            const QString partner = QString::fromStdString(
                query("SELECT \"" + std::string(c.partner) + "\" FROM \"" + Access(def.table).SqlName() + "\" WHERE rowid = " +
                      r.id.toString().toStdString()).at(0));
            if (!reads(partner)) {
                ++blanked;
                // The joined table's columns, and the partner's name made of them.
                for (size_t i = 0; i < def.columns.size(); ++i)
                    if (QLatin1String(def.columns[i].field).startsWith(joined) ||
                        QLatin1String(def.columns[i].field) == QLatin1String(organiser::kPartnerField))
                        cells[int(i)].clear();
            }
            expected.push_back(cells);
        }
        ASSERT_GT(blanked, 0) << "rows whose partner is damaged";
        // Whole rows.
        std::vector<QStringList> got;
        for (const vrt::BrowseRow& r : c.source->fetchRows(c.shown))
            got.push_back(r.cells);
        const auto firstDifference = [&] {
            for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
                if (got[i] != expected[i])
                    return "row " + std::to_string(i) + ": " + got[i].join('|').toStdString() + " expected " + expected[i].join('|').toStdString();
            return "rows " + std::to_string(got.size()) + " expected " + std::to_string(expected.size());
        };
        EXPECT_EQ(got, expected) << firstDifference();
        // Ids first, the texts of each row as it is shown.
        if (def.lazy) {
            std::vector<qint64> ids;
            ASSERT_TRUE(c.source->fetchIds(c.shown, ids));
            std::vector<qint64> idsBefore;
            for (const vrt::BrowseRow& r : c.before)
                idsBefore.push_back(r.id.toLongLong());
            EXPECT_EQ(ids, idsBefore);
            vrt::BrowseModel model;
            model.setIds(ids);
            got.clear();
            for (int r = 0; r < model.rowCount(); ++r)
                got.push_back(c.source->cells(model, r));
            EXPECT_EQ(got, expected) << firstDifference();
        }
    }

    // The contact picker: every contact of the group on a sound page.
    QStringList shown;
    for (const std::string& id : everyContact)
        if (reads(QString::fromStdString(id)))
            shown << QString::fromStdString(id);
    ASSERT_LT(shown.size(), qsizetype(everyContact.size()));
    mailpeople::ContactsBrowse picker(1);
    picker.showContact(shown.first().toLong());
    ASSERT_TRUE(waitFor([&] { return vrt::Browse::pendingReads() == 0; }));
    QStringList listed;
    for (int r = 0; r < picker.browse().model().rowCount(); ++r)
        listed << picker.browse().model().idAt(r).toString();
    EXPECT_EQ(listed, shown);

    // A form's pick list over the table: the same contacts.
    business::TableListSource pick(Tbl::CON_Contacts, {{QStringLiteral("Tvrtka"), "TVRTKA"}});
    listed.clear();
    for (const vrt::BrowseRow& r : pick.fetchRows({}))
        listed << r.id.toString();
    EXPECT_EQ(listed, shown);
}
