// New records whose form never ended: what a process that dies with the form open leaves in the
// database, and what the next start does with it.
#include "tests/procedures/BusinessFixture.h"

#include <QPushButton>

#include <thread>
#include <vector>

#include "procedures/common/ReservedRows.h"
#include "procedures/finance/FinanceForms.h"
#include "procedures/organiser/lists/ListSet.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "runtime/UpdateDialog.h"
#include "procedures/organiser/window/CommandDispatcher.h"
#include "runtime/Odbc.h"
#include "runtime/RequestCodes.h"

using namespace bt;

namespace {

// Runs on a connection of its own, as the next process would: it sees the file exactly as the
// writes so far left it, and none of this thread's managers or buffers.
template <class F>
void elsewhere(F&& work)
{
    std::thread([&] {
        work();
        corvalde::KILLTABLEMANAGERS();
    }).join();
}

// "documents|items|incoming documents|products|finance entries" as stored.
std::string stored()
{
    std::string sql = "SELECT ''";
    for (Tbl t : {Tbl::IDokumenti, Tbl::IDStavke, Tbl::UDokumenti, Tbl::ProizvodUsluga, Tbl::PrihodiRashodi})
        sql += std::string(sql.size() > 9 ? " || '|'" : "") + " || (SELECT COUNT(*) FROM " + business::table(t) + ")";
    std::string out;
    elsewhere([&] {
        business::query(sql, {}, [&](vrt::odbc::Statement& s) {
            out = s.text(1).value_or("");
            return false;
        });
    });
    return out;
}

int cleanUpElsewhere()
{
    int removed = -2;
    elsewhere([&] { removed = reserved::removeUnconfirmed(); });
    return removed;
}

enum class Open { NewOutgoing, NewIncoming, NewItemOfASavedDocument, NewProduct };

} // namespace

TEST_F(BusinessTest, ANewRecordWhoseFormNeverEndedIsGoneAtTheNextStart)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    const long inCat = addCategory(Tbl::UDKategorija, "U");
    const long customer = addContact("Kupac");
    const long product = addProduct("Vijak");
    // Saved documents that hold next to nothing: no date, no customer, no mark, no amount.
    const long sparse = addDocument(cat);
    const long saved = addDocument(cat, customer);
    addItem(saved, product, "1", "0", "1");
    UD() = UDokumenti_Rec{};
    UD().KATEGORIJAID = int32_t(inCat);
    ASSERT_EQ(Access(Tbl::UDokumenti).Insert(), 0);
    const std::string before = "2|1|1|1|0";
    ASSERT_EQ(stored(), before);

    struct Case {
        const char* what;
        Open open;
        bool confirm;           // OK pressed before the process ends
        const char* whileOpen;  // stored while the form is open
        int removed;            // rows the next start removes
        const char* afterStart; // stored after the next start
    } cases[] = {
        {"a new outgoing document with an item", Open::NewOutgoing, false, "3|2|1|1|0", 1, "2|1|1|1|0"},
        {"a new incoming document", Open::NewIncoming, false, "2|1|2|1|0", 1, "2|1|1|1|0"},
        {"a new item of a saved document", Open::NewItemOfASavedDocument, false, "2|2|1|1|0", 1, "2|1|1|1|0"},
        {"a new product", Open::NewProduct, false, "2|1|1|2|0", 1, "2|1|1|1|0"},
        {"a new outgoing document saved with OK", Open::NewOutgoing, true, "3|2|1|1|0", 0, "3|2|1|1|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string whileOpen, afterStart;
        int removed = -3;
        // The process dies here: what it wrote stays, nothing of its ending runs. The next
        // start looks at the file on its own connection.
        auto dies = [&] {
            whileOpen = stored();
            removed = cleanUpElsewhere();
            afterStart = stored();
        };
        Script s;
        s.on("T_ID_Kategorija", [&](QDialog& d) { return pick(d, cat); });
        s.on("T_UD_Kategorija", [&](QDialog& d) { return pick(d, inCat); });
        s.on("T_Kontakti", [&](QDialog& d) { return pick(d, customer); });
        s.on("T_Proizvodi", [&](QDialog& d) { return pick(d, product); });
        switch (c.open) {
        case Open::NewOutgoing:
            s.on("F_ID_Stavke", [&](QDialog& d) {
                type(d, "?IDS:KOLICINA_DECIMAL", QStringLiteral("2"));
                type(d, "?IDS:CIJENA_DECIMAL", QStringLiteral("394,24"));
                return click(d, "?OK");
            });
            s.on("F_ID_Dokumenti", [&](QDialog& d) {
                click(d, "?INSERT");
                if (c.confirm)
                    return click(d, "?OK");
                dies();
                return click(d, "?CANCEL");
            });
            window->dispatcher().InsertOutgoingDocument();
            if (c.confirm) {
                EXPECT_EQ(GLOBALRESPONSE, vrt::REQUEST_COMPLETED);
                dies();
            }
            break;
        case Open::NewIncoming:
            s.on("F_UD_Dokumenti", [&](QDialog& d) {
                type(d, "?UD:IZNOS_DECIMAL", QStringLiteral("788,48"));
                dies();
                return click(d, "?CANCEL");
            });
            window->dispatcher().InsertIncomingDocument();
            break;
        case Open::NewItemOfASavedDocument:
            s.on("F_ID_Stavke", [&](QDialog& d) {
                type(d, "?IDS:KOLICINA_DECIMAL", QStringLiteral("3"));
                dies();
                return click(d, "?CANCEL");
            });
            s.on("F_ID_Dokumenti", [&](QDialog& d) {
                click(d, "?INSERT");
                return click(d, "?CANCEL");
            });
            load(Tbl::IDokumenti, saved);
            GLOBALREQUEST = vrt::CHANGE_RECORD;
            forms().F_ID_Dokumenti(std::nullopt);
            break;
        case Open::NewProduct:
            s.on("F_Proizvodi", [&](QDialog& d) {
                type(d, "PRU:NAZIV", QStringLiteral("Matica"));
                dies();
                return click(d, "?CANCEL");
            });
            window->dispatcher().InsertProduct();
            break;
        }
        EXPECT_EQ(whileOpen, c.whileOpen);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(afterStart, c.afterStart);
        EXPECT_EQ(one("SELECT COUNT(*) FROM " + tableName(Tbl::IDokumenti) + " WHERE ID IN (" + std::to_string(sparse) + ", " +
                      std::to_string(saved) + ")"),
                  "2");
        EXPECT_EQ(one("SELECT COUNT(*) FROM " + tableName(Tbl::IDStavke) + " WHERE DOKUMENTID = " + std::to_string(saved)), "1");
        // Whatever the form did on its way out, nothing is left noted.
        EXPECT_EQ(cleanUpElsewhere(), 0);
    }
}

TEST_F(BusinessTest, TheOrganiserRemovesRowsNotedAsUnconfirmedWhenItOpens)
{
    const long cat = addCategory(Tbl::IDKategorija, "R");
    const long product = addProduct("Vijak");
    const long sparse = addDocument(cat);
    // What a document form does when it opens for a new document, and then nothing more.
    ASSERT_EQ(Access(Tbl::IDokumenti).PrimeRecord(), 0);
    const long reservedId = ID().ID;
    {
        business::RecordTarget target(Tbl::IDokumenti);
        ASSERT_TRUE(target.noteReserved());
    }
    addItem(reservedId, product, "394.24", "0", "394.24");
    addItem(reservedId, product, "394.24", "0", "394.24");
    EXPECT_TRUE(reserved::isNoted(Tbl::IDokumenti, reservedId));
    ASSERT_EQ(stored(), "2|2|0|1|0");

    window.reset();
    const int frameId = vrt::registerReceiver(new QObject(qApp));
    window.reset(organiser::W_First(frameId, nullptr));
    ASSERT_TRUE(window);
    EXPECT_EQ(stored(), "1|0|0|1|0");
    EXPECT_EQ(one("SELECT ID FROM " + tableName(Tbl::IDokumenti)), std::to_string(sparse));
    EXPECT_FALSE(reserved::isNoted(Tbl::IDokumenti, reservedId));
}

namespace {

enum class Opened { Expense, Income, TaskFromTheToolbar, TaskFromTheTaskList, FinanceCategory };

// How many rows the finance entries, finance categories and tasks hold, as another process
// sees them.
std::vector<long long> entriesCategoriesTasks()
{
    std::vector<long long> out;
    elsewhere([&] {
        for (Tbl t : {Tbl::PrihodiRashodi, Tbl::PrihodiRashodiKategorija, Tbl::CAL_CalendarEvents})
            business::query("SELECT COUNT(*) FROM " + business::table(t), {}, [&](vrt::odbc::Statement& s) {
                out.push_back(s.integer(1).value_or(-1));
                return false;
            });
    });
    return out;
}

} // namespace

TEST_F(BusinessTest, ANewEntryCategoryOrTaskWhoseFormNeverEndedIsGoneAtTheNextStart)
{
    // The standard income and expense categories a data folder starts with.
    for (const auto& [name, type] : {std::pair{"Prihodi", 1}, std::pair{"Troškovi", 2}}) {
        Access(Tbl::PrihodiRashodiKategorija).clearBuffer();
        PRK().NAZIV = name;
        PRK().TIP = uint8_t(type);
        ASSERT_EQ(Access(Tbl::PrihodiRashodiKategorija).Insert(), 0);
        ASSERT_EQ(PRK().ID, type);
    }
    const std::vector<long long> before = entriesCategoriesTasks();
    ASSERT_EQ(before.size(), 3u);

    enum { kEntries, kCategories, kTasks };
    struct Case {
        const char* what;
        Opened open;
        int grows;  // the table the form's new row is in
        enum { Dies, Cancel, Ok } end;
    } cases[] = {
        {"a new expense", Opened::Expense, kEntries, Case::Dies},
        {"a new income saved with OK", Opened::Income, kEntries, Case::Ok},
        {"a new expense cancelled", Opened::Expense, kEntries, Case::Cancel},
        {"a new finance category", Opened::FinanceCategory, kCategories, Case::Dies},
        {"a new finance category saved with OK", Opened::FinanceCategory, kCategories, Case::Ok},
        {"a new finance category cancelled", Opened::FinanceCategory, kCategories, Case::Cancel},
        {"a new task from the toolbar", Opened::TaskFromTheToolbar, kTasks, Case::Dies},
        {"a new task from the toolbar saved with OK", Opened::TaskFromTheToolbar, kTasks, Case::Ok},
        {"a new task from the toolbar cancelled", Opened::TaskFromTheToolbar, kTasks, Case::Cancel},
        {"a new task from the task list", Opened::TaskFromTheTaskList, kTasks, Case::Dies},
        {"a new task from the task list cancelled", Opened::TaskFromTheTaskList, kTasks, Case::Cancel},
    };
    std::vector<long long> expected = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<long long> whileOpen, afterStart;
        int removed = -3;
        bool formRan = false;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            if (d.objectName() == QLatin1String("T_Kontakti")) { // a new task's contact browse: no partner
                d.reject();
                return d.result();
            }
            QApplication::processEvents();
            formRan = true;
            if (c.end == Case::Ok) {
                if (auto* form = dynamic_cast<vrt::UpdateDialog*>(&d)) {
                    form->entry(QStringLiteral("NAZIV"))->setText(QStringLiteral("Gorivo čćžšđ"));
                    if (QLineEdit* amount = form->entry(QStringLiteral("IZNOS_DECIMAL")))
                        amount->setText(QStringLiteral("12,50"));
                    form->okButton()->click();
                    return d.result();
                }
                type(d, "SUBJECT", QStringLiteral("Sastanak"));
                return click(d, "OK");
            }
            if (c.end == Case::Dies) {
                // The process dies here: what it wrote stays, nothing of its ending runs. The
                // next start looks at the file on its own connection.
                whileOpen = entriesCategoriesTasks();
                removed = cleanUpElsewhere();
                afterStart = entriesCategoriesTasks();
            }
            d.reject();
            return d.result();
        });
        switch (c.open) {
        case Opened::Expense:
            window->dispatcher().InsertExpense();
            break;
        case Opened::Income:
            window->dispatcher().InsertIncome();
            break;
        case Opened::TaskFromTheToolbar:
            window->dispatcher().InsertTask();
            break;
        case Opened::TaskFromTheTaskList:
            window->findChild<organiser::OrganiserPanes*>()->lists().ask(organiser::ctl::Zadaci, vrt::INSERT_RECORD);
            break;
        case Opened::FinanceCategory:
            // What the finance tree's insert does: a child of a standard category.
            GLOBALREQUEST = vrt::INSERT_RECORD;
            ASSERT_EQ(Access(Tbl::PrihodiRashodiKategorija).PrimeRecord(), 0);
            PRK().TATAID = 1;
            PRK().TIP = 1;
            finance::F_PrihodiRashodiKategorija();
            break;
        }
        ASSERT_TRUE(formRan);
        if (c.end == Case::Dies) {
            std::vector<long long> open = expected;
            ++open[size_t(c.grows)];
            EXPECT_EQ(whileOpen, open);
            EXPECT_EQ(removed, 1);
            EXPECT_EQ(afterStart, expected);
        }
        if (c.end == Case::Ok)
            ++expected[size_t(c.grows)];
        // A saved row stays; one taken back or removed is gone; nothing is left noted.
        EXPECT_EQ(entriesCategoriesTasks(), expected);
        EXPECT_EQ(cleanUpElsewhere(), 0);
        EXPECT_EQ(entriesCategoriesTasks(), expected);
    }
}

namespace {

enum class Personal { Contact, Password, Note };

// How many rows the contacts, passwords and notes hold, as another process sees them.
std::vector<long long> contactsPasswordsNotes()
{
    std::vector<long long> out;
    elsewhere([&] {
        for (Tbl t : {Tbl::CON_Contacts, Tbl::Passwords, Tbl::Notes})
            business::query("SELECT COUNT(*) FROM " + business::table(t), {}, [&](vrt::odbc::Statement& s) {
                out.push_back(s.integer(1).value_or(-1));
                return false;
            });
    });
    return out;
}

} // namespace

// A contact, password or note form writes its new row when it opens: a process killed with it
// open leaves no blank row behind for the next start, one more per crash.
TEST_F(BusinessTest, ANewContactPasswordOrNoteWhoseFormNeverEndedIsGoneAtTheNextStart)
{
    addContact("Kupac");
    const std::vector<long long> before = contactsPasswordsNotes();
    ASSERT_EQ(before.size(), 3u);
    struct Case {
        const char* what;
        Personal open;
        const char* form;
        enum { Dies, Cancel, Ok } end;
    } cases[] = {
        {"a new contact", Personal::Contact, "F_Contact", Case::Dies},
        {"a new contact cancelled", Personal::Contact, "F_Contact", Case::Cancel},
        {"a new password", Personal::Password, "F_PASS_Password", Case::Dies},
        {"a new password cancelled", Personal::Password, "F_PASS_Password", Case::Cancel},
        {"a new note", Personal::Note, "F_Notes", Case::Dies},
        {"a new note saved with OK", Personal::Note, "F_Notes", Case::Ok},
        {"a new note cancelled", Personal::Note, "F_Notes", Case::Cancel},
    };
    std::vector<long long> expected = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<long long> whileOpen, afterStart;
        int removed = -3;
        bool formRan = false;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            QApplication::processEvents();
            if (d.objectName() != QLatin1String(c.form)) {
                d.reject(); // a picker the form opens by itself
                return d.result();
            }
            formRan = true;
            if (c.end == Case::Ok) {
                d.accept();
                return d.result();
            }
            if (c.end == Case::Dies) {
                whileOpen = contactsPasswordsNotes();
                removed = cleanUpElsewhere();
                afterStart = contactsPasswordsNotes();
            }
            d.reject();
            return d.result();
        });
        switch (c.open) {
        case Personal::Contact:
            window->dispatcher().InsertContact();
            break;
        case Personal::Password:
            window->dispatcher().InsertPassword();
            break;
        case Personal::Note: // the notes list edits in place: the form opens for a caller that names it
            Access(Tbl::Notes).clearBuffer();
            window->manager().run(15, vrt::INSERT_RECORD);
            break;
        }
        ASSERT_TRUE(formRan);
        const size_t grows = size_t(c.open);
        if (c.end == Case::Dies) {
            std::vector<long long> open = expected;
            ++open[grows];
            EXPECT_EQ(whileOpen, open);
            EXPECT_EQ(removed, 1);
            EXPECT_EQ(afterStart, expected);
        }
        if (c.end == Case::Ok)
            ++expected[grows];
        EXPECT_EQ(contactsPasswordsNotes(), expected);
        EXPECT_EQ(cleanUpElsewhere(), 0);
        EXPECT_EQ(contactsPasswordsNotes(), expected);
    }
}
