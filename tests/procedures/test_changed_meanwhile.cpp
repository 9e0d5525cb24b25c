// Every update form of the organiser window, opened on a row as its list leaves it, while
// another program changes that row: OK says so once, in the user's words, the form ends and
// nothing is written over the other program's change. The same form opened again on the row
// as it now stands saves, and saves again, without a word: its own writes are no change by
// another. And while another program deletes the row: the one sentence for that, the form
// ends, nothing is stored again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>

#include "data/Globals.h"
#include "procedures/contacts/AccountForm.h"
#include "procedures/contacts/ContactGroups.h"
#include "procedures/common/TreeLists.h"
#include "procedures/common/TreeQueueModel.h"
#include "procedures/finance/FinanceForms.h"
#include "procedures/mail/MailFolderForm.h"
#include "procedures/organiser/window/ProcedureTables.h"
#include "runtime/BrowseView.h"
#include "runtime/ErrorClass.h"
#include "runtime/KeptRecord.h"
#include "runtime/RequestCodes.h"
#include "runtime/WindowManager.h"
#include "tests/procedures/AssembledFixture.h"
#include "tests/procedures/FormDriving.h"
#include "tests/procedures/MenuChoice.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/procedures/RowAsRead.h"
#include "tests/support/LanguageChange.h"
#include "tests/support/LockHolder.h"
#include "tests/support/WaitFor.h"

using testsupport::presenter;
using testsupport::waitFor;

namespace {

// Fixture for the changed-meanwhile tests: the assembled organiser, with its window opened before
// each test body, plus two helpers that build on its query function.
class ChangedMeanwhile : public AssembledOrganiserTest {
protected:
    // When the base set-up skipped the test or hit a fatal failure, the window is not opened, so
    // nothing is built on a half-made fixture.
    void SetUp() override
    {
        AssembledOrganiserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openWindow();
    }
    // Dereferences the window's form table, so it is usable only after SetUp has opened the
    // window.
    organiser::FormTable& forms() { return *window->formTable(); }
    // Returns the first value of the first row of the result. A query with no rows gives "(none)",
    // so an expected value compares unequal instead of indexing an empty vector; for example, a
    // stored-value query on a deleted row reads "(none)".
    std::string one(const std::string& sql)
    {
        const auto r = query(sql);
        return r.empty() ? std::string("(none)") : r[0];
    }
};

} // namespace

TEST_F(ChangedMeanwhile, EveryUpdateFormLeavesAnotherProgramsChangeOrDeletion)
{
    // One row per update form: where its row lives, which column the other program overwrites and
    // with what, and how to open the form on a row the way its list would.
    struct Case {
        const char* form;   // the window's name (or title, for one without a name)
        const char* table;  // as stored
        Tbl slot;
        const char* column; // what the other program changes
        const char* value;
        std::function<void(long id)> open; // the form on the row, for a change
    };
    // Builds the usual opener. It reads the row into the table buffer as the list does, sets the
    // request to a change, then calls the form. Both steps come before call(), so the form is
    // entered with its buffer and request already in place.
    const auto change = [this](Tbl slot, std::function<void()> call) {
        return [this, slot, call](long id) {
            readRowAsAListDoes(slot, id);
            GLOBALREQUEST = vrt::CHANGE_RECORD;
            call();
        };
    };
    const long someFolder = sample.inboxId;
    const std::vector<Case> cases = {
        {"Prihodi/troškovi", "PrihodiRashodi", Tbl::PrihodiRashodi, "IZNOS_DECIMAL", "999.99",
         change(Tbl::PrihodiRashodi, [this] { forms().F_PrihodiRashodi(PR().KATEGORIJAID, PR().TIPID); })},
        {"Kategorija", "PrihodiRashodiKategorija", Tbl::PrihodiRashodiKategorija, "NAPOMENA", "vanjski",
         change(Tbl::PrihodiRashodiKategorija, [] { finance::F_PrihodiRashodiKategorija(); })},
        {"F_Contact", "CON_Contacts", Tbl::CON_Contacts, "EMAIL", "vanjski@primjer.hr",
         change(Tbl::CON_Contacts, [this] { forms().F_Contact(); })},
        {"F_ID_Stavke", "IDStavke", Tbl::IDStavke, "RABAT_POST_DECIMAL", "3",
         [this](long id) {
             // The item form also needs its document in the buffers. The document id comes from
             // the item buffer just filled. The item is then read a second time so the item's row
             // as read is the last one taken before the form opens.
             readRowAsAListDoes(Tbl::IDStavke, id);
             readRowAsAListDoes(Tbl::IDokumenti, IDS().DOKUMENTID); // the item's document, as its list leaves it
             readRowAsAListDoes(Tbl::IDStavke, id);
             GLOBALREQUEST = vrt::CHANGE_RECORD;
             forms().F_ID_Stavke();
         }},
        {"F_ID_Dokumenti", "IDokumenti", Tbl::IDokumenti, "NAPOMENA", "vanjski",
         change(Tbl::IDokumenti, [this] { forms().F_ID_Dokumenti(std::nullopt); })},
        {"F_UD_Dokumenti", "UDokumenti", Tbl::UDokumenti, "NAPOMENA", "vanjski",
         change(Tbl::UDokumenti, [this] { forms().F_UD_Dokumenti(std::nullopt); })},
        {"F_Proizvodi", "ProizvodUsluga", Tbl::ProizvodUsluga, "NAPOMENA", "vanjski",
         change(Tbl::ProizvodUsluga, [this] { forms().F_Proizvodi(); })},
        {"F_Zadaci", "CAL_CalendarEvents", Tbl::CAL_CalendarEvents, "LOCATION", "vanjski",
         change(Tbl::CAL_CalendarEvents, [this] { forms().F_Zadaci(CAL().EVENTID, 0, CAL().PARTNERID, std::nullopt, {}); })},
        {"F_Notes", "Notes", Tbl::Notes, "NAPOMENA", "vanjski", change(Tbl::Notes, [this] { forms().F_Notes(); })},
        {"F_PASS_Password", "Passwords", Tbl::Passwords, "NAPOMENA", "vanjski",
         change(Tbl::Passwords, [this] { forms().F_PASS_Password(); })},
        {"F_PASS_Kategorija", "PasswordsKategorija", Tbl::PasswordsKategorija, "NAPOMENA", "vanjski",
         change(Tbl::PasswordsKategorija, [this] { forms().F_PASS_Kategorija(); })},
        {"F_Accounts", "Accounts", Tbl::Accounts, "IMEPREZIME", "Vanjski Korisnik",
         change(Tbl::Accounts, [] { mailpeople::F_Accounts(); })},
        {"F_TaskCategorie", "CAL_EventCategories", Tbl::CAL_EventCategories, "CATEGORIECOLOR", "4242",
         change(Tbl::CAL_EventCategories, [this] { forms().F_TaskCategorie(); })},
        {"F_ID_Kategorija", "IDKategorija", Tbl::IDKategorija, "NAPOMENA", "vanjski",
         change(Tbl::IDKategorija, [this] { forms().F_ID_Kategorija(); })},
        {"F_UD_Kategorija", "UDKategorija", Tbl::UDKategorija, "NAPOMENA", "vanjski",
         change(Tbl::UDKategorija, [this] { forms().F_UD_Kategorija(); })},
        {"F_Grupa_Kontakti", "CON_Group", Tbl::CON_Group, "NAPOMENA", "vanjski",
         [](long id) {
             // The group form takes the row's own id and its parent from the group buffer that the
             // read just filled.
             readRowAsAListDoes(Tbl::CON_Group, id);
             GLOBALREQUEST = vrt::CHANGE_RECORD;
             mailpeople::F_Grupa_Kontakti(id, CONG().TATAID);
         }},
        {"F_Inbox", "Inbox", Tbl::Inbox, "NAPOMENA", "vanjski",
         [this, someFolder](long id) {
             // The folder form is given the parent folder from the buffer just read and the test's
             // own folder path.
             readRowAsAListDoes(Tbl::Inbox, id);
             GLOBALREQUEST = vrt::CHANGE_RECORD;
             organiser::F_Inbox(INB().TATAID, std::nullopt, m_folder->path());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // The table's description comes from the slot's file and is used to find the key column.
        const vrt::TableDesc& t = *Access(c.slot).FILE;
        // Names the first field of the primary key, which each WHERE clause below uses. Calendar
        // events, for example, are keyed by EVENTID rather than ID, and this finds that.
        const std::string key = t.fields[size_t(t.keys[size_t(t.primaryKey())].components[0].field)].name;
        // The name is quoted so the database keeps the stored letter case of each table name.
        const std::string table = std::string("\"") + c.table + "\"";
        // The highest key is the row under test, so each table needs at least one row. On an empty
        // table one() returns "(none)" and std::stol throws.
        const long id = std::stol(one("SELECT MAX(" + key + ") FROM " + table));
        // COALESCE turns a NULL column into '', so a row that exists never reads as "(none)".
        const std::string stored = "SELECT COALESCE(\"" + std::string(c.column) + "\", '') FROM " + table + " WHERE " + key +
                                   " = " + std::to_string(id);
        const std::string count = "SELECT COUNT(*) FROM " + table + " WHERE " + key + " = " + std::to_string(id);
        // Run 0: another program changes the row while the form is open. Runs 1 and 2: the
        // form opened again on the row as it now stands saves it, twice over. Run 3: another
        // program deletes the row while the form is open.
        for (int run = 0; run < 4; ++run) {
            // The four runs share one row and must go in order. Run 1 starts from the value run 0
            // left stored, and run 3 deletes the row for good.
            SCOPED_TRACE(run);
            presenter().clear();
            bool driven = false, ended = false;
            // Every dialog opened while the runner lives comes here. Any dialog other than the
            // case's form, matched by object name or by title when it has no name, is answered by
            // pickFirst.
            testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
                if (d.objectName() != QLatin1String(c.form) &&
                    !(d.objectName().isEmpty() && d.windowTitle() == QString::fromUtf8(c.form)))
                    return pickFirst(d);
                driven = true;
                // The form is shown and events are processed before the other program acts, so the
                // form has read its row first.
                d.show();
                QApplication::processEvents();
                const std::string row = " WHERE " + key + " = " + std::to_string(id);
                // Run 0 overwrites the column and run 3 deletes the row. Runs 1 and 2 leave other
                // empty, so no other program runs.
                const std::string other = run == 0   ? "UPDATE " + table + " SET \"" + c.column + "\" = '" + c.value + "'" + row
                                          : run == 3 ? "DELETE FROM " + table + row
                                                     : std::string();
                if (!other.empty()) {
                    // An empty string from otherProgramRuns means the statement went through; any
                    // other text is reported by the failed expectation.
                    EXPECT_EQ(otherProgramRuns(other), "");
                }
                // pressOk reports whether OK ended the form. The dialog's result is what the
                // form's exec sees.
                ended = pressOk(d);
                return d.result();
            });
            c.open(id);
            QApplication::processEvents();
            EXPECT_TRUE(driven);
            EXPECT_TRUE(ended) << "OK ended the form: " << presenter().texts().join('|').toStdString();
            // Run 0 expects the changed-record sentence, run 3 the gone-record sentence, and runs
            // 1 and 2 nothing at all.
            const QStringList said = run == 0 ? QStringList{vrt::recordChangedText()}
                                     : run == 3 ? QStringList{vrt::recordGoneText()}
                                                : QStringList{};
            EXPECT_EQ(presenter().texts(), said);
            // Runs 0 to 2 all expect c.value stored. In run 0 that is the other program's write
            // still standing. In runs 1 and 2 it is the reopened form saving the row unchanged.
            if (run < 3) {
                EXPECT_EQ(one(stored), c.value) << "the other program's change stands";
            } else {
                EXPECT_EQ(one(count), "0") << "nothing was stored again";
            }
        }
    }
}

// A delete form's OK after another program changed its row: nothing is deleted, the one
// sentence is told once and the other program's change stands; with nothing changed, OK deletes.
TEST_F(ChangedMeanwhile, ADeleteFormLeavesAnotherProgramsChange)
{
    // A delete form's case: the form, its table and slot, the column renamed meanwhile, the insert
    // that makes a fresh row to delete, and how to open the form.
    struct Case {
        const char* form;
        const char* table;
        Tbl slot;
        const char* column; // what the other program changes
        const char* added;  // the row the form deletes, as an insert's columns and values
        std::function<void()> open;
    };
    const std::vector<Case> cases = {
        {"F_TaskCategorie", "CAL_EVENTCATEGORIES", Tbl::CAL_EventCategories, "CATEGORIENAME",
         "(CATEGORIENAME, CATEGORIECOLOR, \"ORDER\") VALUES ('Za brisanje', 255, 50)", [this] { forms().F_TaskCategorie(); }},
        {"F_ID_Kategorija", "IDKategorija", Tbl::IDKategorija, "NAZIV", "(NAZIV) VALUES ('Za brisanje')",
         [this] { forms().F_ID_Kategorija(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string table = std::string("\"") + c.table + "\"";
        // The changed pass runs first. Each pass inserts its own row, so the unchanged pass never
        // meets the renamed one.
        for (const bool changed : {true, false}) {
            SCOPED_TRACE(changed ? "changed meanwhile" : "unchanged");
            query("INSERT INTO " + table + " " + c.added);
            // The row just inserted is taken to be the one with the highest ID.
            const long id = std::stol(one("SELECT MAX(ID) FROM " + table));
            const std::string row = " WHERE ID = " + std::to_string(id);
            presenter().clear();
            bool driven = false;
            // Any dialog other than the delete form is accepted. That answers yes to the question
            // before the delete, so the delete really is attempted.
            testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
                if (d.objectName() != QLatin1String(c.form))
                    return QDialog::Accepted; // the question before a delete: yes
                driven = true;
                d.show();
                QApplication::processEvents();
                if (changed) {
                    EXPECT_EQ(otherProgramRuns("UPDATE " + table + " SET \"" + c.column + "\" = 'Preimenovana'" + row), "");
                }
                pressOk(d);
                return d.result();
            });
            // The row is read as its list does and the request is set to delete before the form
            // opens, since the form starts from both.
            readRowAsAListDoes(c.slot, id);
            GLOBALREQUEST = vrt::DELETE_RECORD;
            c.open();
            QApplication::processEvents();
            EXPECT_TRUE(driven);
            // After a refused delete, the test removes the renamed row itself, so the next pass
            // and later tests start without it.
            if (changed) {
                EXPECT_EQ(presenter().texts(), QStringList{vrt::recordChangedText()});
                EXPECT_EQ(one("SELECT \"" + std::string(c.column) + "\" FROM " + table + row), "Preimenovana")
                    << "the renamed row stays";
                query("DELETE FROM " + table + row);
            } else {
                EXPECT_EQ(presenter().texts(), QStringList{});
                EXPECT_EQ(one("SELECT COUNT(*) FROM " + table + row), "0");
            }
        }
    }
}

// The message in each language the program speaks.
TEST_F(ChangedMeanwhile, TheMessageSpeaksTheUsersLanguage)
{
    const long id = std::stol(one("SELECT MAX(ID) FROM PrihodiRashodi"));
    // Language 1 expects the program's own sentence function. Language 2 expects the English
    // sentence spelled out word for word.
    const struct {
        int language;
        QString said;
    } cases[] = {{1, vrt::recordChangedText()},
                 {2, QStringLiteral("Another program or user changed this record meanwhile, so the change was not saved. "
                                    "The record is now shown as it stands.")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is switched only for this pass and restored when the guard leaves scope.
        testsupport::ScopedShippedLanguage language(c.language);
        presenter().clear();
        // Every dialog is handled here with no name check. The other program appends '!' to NAZIV
        // before OK, so each pass finds the row different from what the form read.
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            EXPECT_EQ(otherProgramRuns("UPDATE PrihodiRashodi SET NAZIV = NAZIV || '!' WHERE ID = " + std::to_string(id)), "");
            pressOk(d);
            return d.result();
        });
        readRowAsAListDoes(Tbl::PrihodiRashodi, id);
        GLOBALREQUEST = vrt::CHANGE_RECORD;
        forms().F_PrihodiRashodi(PR().KATEGORIJAID, PR().TIPID);
        EXPECT_EQ(presenter().texts(), QStringList{c.said});
    }
}

// A new item of a document another program deleted while the item was filled in: OK says the
// document is gone, the form ends and no item is stored under it.
TEST_F(ChangedMeanwhile, AnItemOfADocumentDeletedMeanwhileIsNotStored)
{
    // The document with the highest ID is the one deleted meanwhile. The number of items under it
    // is taken before the form opens.
    const long doc = std::stol(one("SELECT MAX(ID) FROM IDokumenti"));
    const std::string items = "SELECT COUNT(*) FROM IDStavke WHERE DOKUMENTID = " + std::to_string(doc);
    const std::string before = one(items);
    presenter().clear();
    bool ended = false;
    testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
        if (d.objectName() != QLatin1String("F_ID_Stavke"))
            return pickFirst(d);
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(otherProgramRuns("DELETE FROM IDokumenti WHERE ID = " + std::to_string(doc)), "");
        ended = pressOk(d);
        return d.result();
    });
    // The document is read as its list would read it. The item buffer is then emptied, tied to
    // that document and primed for an insert, which must succeed before the form opens.
    readRowAsAListDoes(Tbl::IDokumenti, doc);
    IDS() = IDStavke_Rec{};
    IDS().DOKUMENTID = int32_t(doc);
    ASSERT_EQ(Access(Tbl::IDStavke).PrimeRecord(true), 0);
    GLOBALREQUEST = vrt::INSERT_RECORD;
    forms().F_ID_Stavke();
    EXPECT_TRUE(ended) << presenter().texts().join('|').toStdString();
    EXPECT_EQ(presenter().texts(), QStringList{vrt::recordGoneText()});
    EXPECT_EQ(one(items), before) << "no item under the deleted document";
}

// Another program holds a write on the contact and commits it while the form's OK waits for
// the database: the save's check, made under the lock, sees that write; the one sentence is
// told, the form ends and the other program's change stays. Round after round.
TEST_F(ChangedMeanwhile, AWriteCommittedWhileTheSaveWaitsIsNotWrittenOver)
{
    const long id = std::stol(one("SELECT MAX(ID) FROM CON_CONTACTS"));
    // E-mail and city are joined with '|'. COALESCE keeps a NULL city as an empty part, so the
    // split at '|' below always finds its mark.
    const std::string stored = "SELECT EMAIL || '|' || COALESCE(GRAD, '') FROM CON_CONTACTS WHERE ID = " + std::to_string(id);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        presenter().clear();
        // Each round writes its own address, so every round's write really differs from what the
        // form read.
        const std::string other = "drugi" + std::to_string(round) + "@program.hr";
        const std::string before = one(stored);
        bool waited = false, ended = false;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            if (d.objectName() != QLatin1String("F_Contact"))
                return pickFirst(d);
            d.show();
            QApplication::processEvents();
            // The city is typed so the form has a value of its own to save. The check at the end
            // shows that this value never reaches the row.
            auto* city = d.findChild<QLineEdit*>(QStringLiteral("?CON:GRAD"));
            EXPECT_NE(city, nullptr);
            if (city)
                city->setText(QStringLiteral("Grad %1").arg(round));
            // The holder opens the database that GLO::OWNER names and holds the other program's
            // UPDATE as a write. Each round uses its own release file name.
            testsupport::LockHolder holder(QString::fromStdString(vrt::odbc::databaseOf(GLO::OWNER)),
                                           m_folder->file(QStringLiteral("release-%1").arg(round)), testsupport::LockHolder::Writes,
                                           QString::fromStdString("UPDATE CON_CONTACTS SET EMAIL = '" + other + "' WHERE ID = " +
                                                                  std::to_string(id)));
            EXPECT_TRUE(holder.ready());
            // letGo lets the holder go once the save is waiting on it. waited() then reports
            // whether the save really waited.
            testsupport::ReleasedWhenWaitedFor letGo(holder);
            ended = pressOk(d);
            waited = letGo.waited();
            return d.result();
        });
        readRowAsAListDoes(Tbl::CON_Contacts, id);
        GLOBALREQUEST = vrt::CHANGE_RECORD;
        forms().F_Contact();
        EXPECT_TRUE(waited) << "the save waited for the other program";
        EXPECT_TRUE(ended) << presenter().texts().join('|').toStdString();
        EXPECT_EQ(presenter().texts(), QStringList{vrt::recordChangedText()});
        EXPECT_EQ(one(stored), other + before.substr(before.find('|'))) << "the other program's change stands, nothing of the form's";
    }
}

// An item form opened from the document form and left either way writes the document's
// amount, and only that: the note and shipping method another program changed meanwhile are
// still found at the document's OK, told once, and stand.
TEST_F(ChangedMeanwhile, AnItemFormOverTheDocumentFormLeavesAnotherProgramsChange)
{
    // The lowest document that has at least one item and a nonzero category, so the item list has
    // a row to open.
    const long doc = std::stol(one("SELECT MIN(d.ID) FROM IDokumenti d JOIN IDStavke s ON s.DOKUMENTID = d.ID WHERE d.KATEGORIJAID <> 0"));
    const std::string stored = "SELECT NAPOMENA || '|' || NACINOTPREME FROM IDokumenti WHERE ID = " + std::to_string(doc);
    // The item form is left by Prekid first, then by OK. Each pass writes a value that names its
    // own way of leaving, so the two passes' writes differ.
    for (const char* leave : {"?CANCEL", "?OK"}) {
        SCOPED_TRACE(leave);
        presenter().clear();
        const std::string other = std::string("vanjski ") + leave;
        bool itemShown = false, ended = false;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            // The item form, opened from the document form's Change button, is shown and then left
            // the way this pass names.
            if (d.objectName() == QLatin1String("F_ID_Stavke")) {
                itemShown = true;
                d.show();
                QApplication::processEvents();
                if (std::string(leave) == "?OK")
                    pressOk(d);
                else if (auto* b = d.findChild<QAbstractButton*>(QString::fromLatin1(leave)))
                    b->click();
                return d.result();
            }
            if (d.objectName() != QLatin1String("F_ID_Dokumenti"))
                return pickFirst(d);
            d.show();
            QApplication::processEvents();
            // The other program changes the note and shipping method after the document form has
            // read its row, but before the item form opens.
            EXPECT_EQ(otherProgramRuns("UPDATE IDokumenti SET NAPOMENA = '" + other + "', NACINOTPREME = '" + other +
                                       "' WHERE ID = " + std::to_string(doc)),
                      "");
            auto* items = d.findChild<vrt::BrowseView*>(QStringLiteral("?LIST"));
            auto* change = d.findChild<QAbstractButton*>(QStringLiteral("?CHANGE"));
            EXPECT_TRUE(items && change);
            if (items && change) {
                // The list may fill after the form is shown, so the first row is chosen only once
                // there is one. Clicking Change then opens the item form, which comes back into
                // this same runner.
                EXPECT_TRUE(waitFor([&] { return items->model()->rowCount() > 0; }));
                items->setCurrentIndex(items->model()->index(0, 0));
                change->click();
            }
            ended = pressOk(d);
            return d.result();
        });
        readRowAsAListDoes(Tbl::IDokumenti, doc);
        GLOBALREQUEST = vrt::CHANGE_RECORD;
        forms().F_ID_Dokumenti(std::nullopt);
        EXPECT_TRUE(itemShown);
        EXPECT_TRUE(ended) << presenter().texts().join('|').toStdString();
        EXPECT_EQ(presenter().texts(), QStringList{vrt::recordChangedText()});
        // Both columns must hold the other program's value: neither the item form nor the
        // document's OK wrote them back.
        EXPECT_EQ(one(stored), other + "|" + other) << "the other program's values stand";
    }
}

// A form's row as read outlasts whatever else of its table is read while it is open: more
// rows than lookups keep, and its own row read again after another program changed it.
TEST_F(ChangedMeanwhile, AFormComparesWithItsOwnReadingHoweverMuchElseIsRead)
{
    // The other program adds 40 more rows, named 'Dodatni 1' to 'Dodatni 40', through a recursive
    // count.
    ASSERT_EQ(otherProgramRuns("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                               "INSERT INTO ProizvodUsluga (NAZIV) SELECT 'Dodatni ' || i FROM n"),
              "");
    // The form is opened on the lowest ID. Every other row is listed to be read while the form is
    // open.
    const long id = std::stol(one("SELECT MIN(ID) FROM ProizvodUsluga"));
    const std::vector<std::string> others = query("SELECT ID FROM ProizvodUsluga WHERE ID <> " + std::to_string(id));
    // With the 40 rows just added there are at least 40 others, so this stops the test only if
    // that insert did not take.
    ASSERT_GT(others.size(), 33u);
    const std::string stored = "SELECT COALESCE(NAPOMENA, '') FROM ProizvodUsluga WHERE ID = " + std::to_string(id);
    const struct {
        const char* name;
        bool manyOthers; // else its own row, read again as a lookup does
    } cases[] = {{"every other row read", true}, {"its own row read again", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter().clear();
        const std::string other = std::string("vanjski, ") + c.name;
        bool ended = false;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            if (d.objectName() != QLatin1String("F_Proizvodi"))
                return pickFirst(d);
            d.show();
            QApplication::processEvents();
            EXPECT_EQ(otherProgramRuns("UPDATE ProizvodUsluga SET NAPOMENA = '" + other + "' WHERE ID = " + std::to_string(id)), "");
            {
                // The reads in this block go through the same table buffer the form edits. The
                // block closes before OK, so the form saves from its own values again.
                const vrt::KeptRecord kept(Access(Tbl::ProizvodUsluga)); // the form's buffer stays
                // In the first case every other row is read in turn. In the second only the form's
                // own row is read again, which by now holds the other program's note.
                if (c.manyOthers)
                    for (const std::string& o : others)
                        readRowAsAListDoes(Tbl::ProizvodUsluga, std::stol(o));
                else
                    readRowAsAListDoes(Tbl::ProizvodUsluga, id);
            }
            ended = pressOk(d);
            return d.result();
        });
        readRowAsAListDoes(Tbl::ProizvodUsluga, id);
        GLOBALREQUEST = vrt::CHANGE_RECORD;
        forms().F_Proizvodi();
        EXPECT_TRUE(ended) << presenter().texts().join('|').toStdString();
        EXPECT_EQ(presenter().texts(), QStringList{vrt::recordChangedText()});
        EXPECT_EQ(one(stored), other);
    }
}

// A delete let go because nothing hung from the row (or only what the user was told of) while
// another program adds to it: the other program holds its write when OK is pressed and commits
// it while the delete waits for the database. The delete looks again inside its transaction,
// refuses with its sentence, the form ends, and the row and what was added stay.
TEST_F(ChangedMeanwhile, WhatAnotherProgramAddsWhileADeleteWaitsKeepsTheRow)
{
    // The program's own error manager: the refusals it tells show.
    vrt::ErrorClass errors;
    // The refusals go through a local error manager so their messages reach the presenter. The
    // guard binds the fixture's own manager back when the test leaves, on every way out.
    corvalde::BindThreadManagers(&errors);
    const auto rebind = qScopeGuard([this] { corvalde::BindThreadManagers(&m_errors); });
    constexpr long id = 900001; // the row to delete, made for each case with nothing under it
    // The row id as text, spliced into each SQL statement below.
    const std::string row = std::to_string(id);
    // The finance tree read again, with the category chosen in it.
    const auto chooseFinanceCategory = [this](long category) {
        VelmoraDll::PrihodiRashodiQ().clear();
        window->paneRoutines().FillFinanceCategoryTree();
        QTreeView* tree = panes->tree(organiser::tree::Categories);
        ASSERT_NE(tree, nullptr);
        auto* model = static_cast<VelmoraDll::TreeQueueModel*>(tree->model());
        const auto& q = model->queue();
        for (size_t p = 0; p < q.size(); ++p)
            if (q[p].ID == category) {
                tree->setCurrentIndex(model->indexOfPosition(int(p)));
                return;
            }
        ADD_FAILURE() << "no tree row " << category;
    };
    // One delete per case. make stores a row with nothing under it, and other is what the other
    // program adds under that row while the delete waits. said is the expected refusal; stays
    // counts both rows and must come to 2.
    const struct {
        const char* what;
        std::string make;   // the row, as this program stored it
        std::string other;  // what the other program adds to it
        std::function<void()> remove; // the delete, as the user starts it
        QString said;
        std::string stays;  // both rows, counted
    } cases[] = {
        {"a finance category and an entry",
         "INSERT INTO PrihodiRashodiKategorija (ID, NAZIV, TATAID, TIP) VALUES (" + row + ", 'Prazna', 2, 2)",
         "INSERT INTO PrihodiRashodi (ID, KATEGORIJAID, TIPID, NAZIV, IZNOS_DECIMAL) VALUES (900002, " + row + ", 2, 'vanjski', '1')",
         [this, chooseFinanceCategory] {
             // The category is chosen in the tree and the delete is started from the category
             // popup's Brisanje entry, as the user would start it.
             chooseFinanceCategory(id);
             EXPECT_TRUE(chooseEntry(panes->menus().menu(organiser::Popup::FinanceCategories), QStringLiteral("Brisanje")));
         },
         QString::fromUtf8("Kategorija sadrži prihode ili rashode i ne može biti obrisana!"),
         "SELECT (SELECT COUNT(*) FROM PrihodiRashodiKategorija WHERE ID = " + row + ") + (SELECT COUNT(*) FROM PrihodiRashodi WHERE ID = 900002)"},
        {"a finance category and a subcategory",
         "INSERT INTO PrihodiRashodiKategorija (ID, NAZIV, TATAID, TIP) VALUES (" + row + ", 'Prazna', 2, 2)",
         "INSERT INTO PrihodiRashodiKategorija (ID, NAZIV, TATAID, TIP) VALUES (900002, 'vanjska', " + row + ", 2)",
         [this, chooseFinanceCategory] {
             chooseFinanceCategory(id);
             EXPECT_TRUE(chooseEntry(panes->menus().menu(organiser::Popup::FinanceCategories), QStringLiteral("Brisanje")));
         },
         QString::fromUtf8("Kategorija sadrži podkategorije i ne može biti obrisana!"),
         "SELECT COUNT(*) FROM PrihodiRashodiKategorija WHERE ID IN (" + row + ", 900002)"},
        {"a contact group and a contact",
         "INSERT INTO CON_GROUP (ID, NAZIV, TATAID, REDOSLIJED) VALUES (" + row + ", 'Prazna', 0, 99)",
         "INSERT INTO CON_CONTACTS (ID, PREZIME, GRUPAID) VALUES (900002, 'Vanjski', " + row + ")",
         [this] {
             // The group command is handed a current-group callback that always answers the row
             // made for this case.
             window->contactGroupDesk()->runGroupCommand(4, [] { return id; }, {}, {});
         },
         QString::fromUtf8("Grupa ima kontakte i ne može biti obrisana!"),
         "SELECT (SELECT COUNT(*) FROM CON_GROUP WHERE ID = " + row + ") + (SELECT COUNT(*) FROM CON_CONTACTS WHERE ID = 900002)"},
        {"a product and an item",
         "INSERT INTO ProizvodUsluga (ID, NAZIV) VALUES (" + row + ", 'Prazan')",
         "INSERT INTO IDStavke (ID, DOKUMENTID, PROIZVODUSLUGAID) VALUES (900002, (SELECT MAX(ID) FROM IDokumenti), " + row + ")",
         [this] {
             // The product is read as its list does and the product form is opened with a delete
             // request.
             readRowAsAListDoes(Tbl::ProizvodUsluga, id);
             GLOBALREQUEST = vrt::DELETE_RECORD;
             window->formTable()->F_Proizvodi();
         },
         QString::fromUtf8("Proizvod/usluga se koristi u stavkama dokumenta!"),
         "SELECT (SELECT COUNT(*) FROM ProizvodUsluga WHERE ID = " + row + ") + (SELECT COUNT(*) FROM IDStavke WHERE ID = 900002)"},
        {"a contact and a task",
         "INSERT INTO CON_CONTACTS (ID, PREZIME, GRUPAID) VALUES (" + row + ", 'Prazan', (SELECT MIN(ID) FROM CON_GROUP))",
         "INSERT INTO CAL_CALENDAREVENTS (EVENTID, PARTNERID, SUBJECT) VALUES (900002, " + row + ", 'vanjski')",
         [this] {
             readRowAsAListDoes(Tbl::CON_Contacts, id);
             GLOBALREQUEST = vrt::DELETE_RECORD;
             window->formTable()->F_Contact();
         },
         QString::fromUtf8("Kontakt se koristi u programu i brisanje nije moguće!"),
         "SELECT (SELECT COUNT(*) FROM CON_CONTACTS WHERE ID = " + row + ") + (SELECT COUNT(*) FROM CAL_CALENDAREVENTS WHERE EVENTID = 900002)"},
        {"a password category and a password",
         "INSERT INTO PasswordsKategorija (ID, NAZIV) VALUES (" + row + ", 'Prazna')",
         "INSERT INTO Passwords (ID, KATEGORIJAID, NAZIV) VALUES (900002, " + row + ", 'vanjska')",
         [this] {
             readRowAsAListDoes(Tbl::PasswordsKategorija, id);
             GLOBALREQUEST = vrt::DELETE_RECORD;
             window->formTable()->F_PASS_Kategorija();
         },
         vrt::recordsAddedText(),
         "SELECT (SELECT COUNT(*) FROM PasswordsKategorija WHERE ID = " + row + ") + (SELECT COUNT(*) FROM Passwords WHERE ID = 900002)"},
        {"a task category and a task",
         "INSERT INTO CAL_EventCategories (ID, CATEGORIENAME, CATEGORIECOLOR, \"ORDER\") VALUES (" + row + ", 'Prazna', 255, 50)",
         "INSERT INTO CAL_CALENDAREVENTS (EVENTID, LABELID, SUBJECT) VALUES (900002, " + row + ", 'vanjski')",
         [this] {
             readRowAsAListDoes(Tbl::CAL_EventCategories, id);
             GLOBALREQUEST = vrt::DELETE_RECORD;
             forms().F_TaskCategorie();
         },
         QString::fromUtf8("Kategorija se koristi u zadacima !"),
         "SELECT (SELECT COUNT(*) FROM CAL_EventCategories WHERE ID = " + row + ") + (SELECT COUNT(*) FROM CAL_CALENDAREVENTS WHERE EVENTID = 900002)"},
        // The delete form counted no mail; one korbelsteen stores meanwhile is not taken along.
        {"a mail folder and a mail",
         "INSERT INTO Inbox (ID, NAZIV, TATAID, ACCOUNTID) SELECT " + row + ", 'Prazan', ID, ACCOUNTID FROM Inbox WHERE ID = "
             + std::to_string(sample.inboxId),
         "INSERT INTO EMAIL (ID, INBOXID, SUBJECT) VALUES (900002, " + row + ", 'vanjski')",
         [this] {
             // The mail folders are shown again with the new folder chosen, then the window's
             // delete-folder routine runs on it.
             organiser::showMailFoldersAgain(*window, *panes, id);
             window->routineTable()->run(organiser::Routine::DeleteMailFolder);
         },
         vrt::recordsAddedText(),
         "SELECT (SELECT COUNT(*) FROM Inbox WHERE ID = " + row + ") + (SELECT COUNT(*) FROM EMAIL WHERE ID = 900002)"},
    };
    // Counts the cases so each holder gets its own release file. It is pre-incremented, so the
    // first file is release-1.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        query(c.make);
        presenter().clear();
        bool driven = false, waited = false, ended = false;
        // The first dialog is the delete's form, driven under the lock. Any dialog after it is
        // answered Rejected.
        testsupport::ScopedDialogRunner runner([&](QDialog& d) -> int {
            if (driven)
                return QDialog::Rejected;
            driven = true;
            d.show();
            QApplication::processEvents();
            // The other program's insert is held as a write while OK is pressed, so the delete has
            // to wait for it.
            testsupport::LockHolder holder(QString::fromStdString(vrt::odbc::databaseOf(GLO::OWNER)),
                                           m_folder->file(QStringLiteral("release-%1").arg(++round)),
                                           testsupport::LockHolder::Writes, QString::fromStdString(c.other));
            EXPECT_TRUE(holder.ready());
            testsupport::ReleasedWhenWaitedFor letGo(holder);
            ended = pressOk(d);
            waited = letGo.waited();
            return d.result();
        });
        c.remove();
        EXPECT_TRUE(driven) << "the delete's form opened";
        EXPECT_TRUE(waited) << "the delete waited for the other program";
        EXPECT_TRUE(ended) << "the refusal ends the form";
        EXPECT_EQ(presenter().texts(), QStringList{c.said});
        // Both counts come to 1, so the sum is "2": the row stayed and so did what was added under
        // it.
        EXPECT_EQ(one(c.stays), "2") << "the row and what the other program added stay";
        // The next case starts clean.
        for (const char* table : {"PrihodiRashodiKategorija", "PrihodiRashodi", "CON_GROUP", "CON_CONTACTS", "ProizvodUsluga",
                                  "IDStavke", "PasswordsKategorija", "Passwords", "CAL_EventCategories", "EMAIL", "Inbox"})
            query(std::string("DELETE FROM ") + table + " WHERE ID IN (" + row + ", 900002)");
        query("DELETE FROM CAL_CALENDAREVENTS WHERE EVENTID = 900002");
    }
}
