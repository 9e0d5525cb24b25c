/*
 * Exercises the finance pages end to end through the fixture: amounts are read and shown in the
 * default locale and summed exactly, and the entry and category forms are opened by dispatched
 * commands or by direct calls. Each form is answered inside a ScopedDialogRunner, and the results
 * are read back from the database with query and count. Every fixture test first calls
 * FillFinanceCategoryTree so the standard roots 1 and 2 exist. After adding rows, a test clears
 * PrihodiRashodiQ and fills the tree again before inspecting it. Where a form routine is called
 * directly, GLOBALREQUEST is set first to pick insert, change or delete, and messages are read
 * from the test presenter.
 */
#include "procedures/finance/FinanceForms.h"
#include "procedures/finance/FinanceRoutines.h"
#include "procedures/organiser/panes/PopupItems.h"
#include "runtime/DateTime.h"
#include "runtime/PopupMenu.h"
#include "runtime/UpdateDialog.h"
#include "runtime/WindowManager.h"
#include "tests/procedures/FinanceFixture.h"
#include "tests/procedures/MenuChoice.h"
#include "tests/support/ShippedTranslations.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

using organiser::ListModel;

TEST(FinanceAmounts, TypedInTheProgramsLanguageAndStoredAsDecimalText)
{
    // The default locale is saved here and put back when the scope ends, since the loop below
    // changes the process-wide default and later tests would otherwise inherit it.
    const QLocale before;
    const testsupport::OnScopeExit restore([before] { QLocale::setDefault(before); });
    // One typed text and what amountFromScreen must return for it: the stored decimal text, with a
    // dot and no grouping, or nullopt when the text is refused.
    struct Read {
        const char* typed;
        std::optional<QString> stored;
    };
    // A locale with its reads and its shown pairs; a shown pair maps stored decimal text to what
    // amountScreenText must give, and an empty result means the field stays blank.
    struct Language {
        QLocale locale;
        std::vector<Read> reads;
        std::vector<std::pair<const char*, const char*>> shown;
    };
    // In Croatian the dot groups and the comma is the decimal sign, yet 12.50 and 0.005 keep the
    // dot as decimal, while 1.234 groups to 1234; 12.34.567 fails because 34 is no group of three,
    // and 0.005,5 is refused although 0.005 alone is kept. Empty text stores 0, whereas 0, 0.00
    // and the unreadable x all show blank.
    const Language languages[] = {
        {QLocale(QLocale::Croatian, QLocale::Croatia),
         {{"1.234,56", QString("1234.56")}, {"-5", QString("-5")}, {"1234,5", QString("1234.5")},
          {"12.50", QString("12.50")}, {"1.234", QString("1234")}, {"", QString("0")},
          {" 2.000.000,00 ", QString("2000000.00")}, {"0,125", QString("0.125")}, {"1 234,5", QString("1234.5")},
          {"12a", std::nullopt}, {"1,2,3", std::nullopt}, {"1.2.3", std::nullopt}, {"1.2.3,45", std::nullopt},
          {"12.34.567", std::nullopt}, {"0.005", QString("0.005")}, {"0.005,5", std::nullopt}},
         {{"1234.56", "1.234,56"}, {"0", ""}, {"0.00", ""}, {"-5", "-5,00"}, {"1234567.5", "1.234.567,50"}, {"x", ""}}},
        {QLocale(QLocale::English, QLocale::UnitedKingdom),
         {{"1,234.56", QString("1234.56")}, {"-5", QString("-5")}, {"1234.5", QString("1234.5")},
          {"12,50", QString("12.50")}, {"1,234", QString("1234")}, {"", QString("0")},
          {" 2,000,000.00 ", QString("2000000.00")}, {"0.125", QString("0.125")}, {"12a", std::nullopt},
          {"1.2.3", std::nullopt}, {"1,2,3", std::nullopt}, {"1,2,3.45", std::nullopt},
          // A comma groups whole groups of three after a lead that is not 0, or it is the
          // decimal sign the user is used to.
          {"0,005", QString("0.005")}, {"0,005.5", std::nullopt}, {"1,23.5", std::nullopt}, {"1,234.5", QString("1234.5")}},
         {{"1234.56", "1,234.56"}, {"0", ""}, {"-5", "-5.00"}, {"1234567.5", "1,234,567.50"}}},
    };
    for (const Language& l : languages) {
        SCOPED_TRACE(l.locale.name().toStdString());
        // Both functions are called without a locale, so setting the default makes them follow
        // this language.
        QLocale::setDefault(l.locale);
        for (const Read& c : l.reads)
            EXPECT_EQ(finance::amountFromScreen(c.typed), c.stored) << c.typed;
        for (const auto& [stored, screen] : l.shown)
            EXPECT_EQ(finance::amountScreenText(stored), screen) << stored;
    }
}

TEST(FinanceAmounts, SumsAreExactAndSignedByTheEntrysType)
{
    using finance::Amount;
    // Each case lists (text, type) rows: with signedByType, type 1 adds, type 2 subtracts and any
    // other type is left out; without it, every row adds as listed.
    const struct {
        const char* name;
        std::vector<Amount> rows;
        bool signedByType;
        const char* total;
    } cases[] = {
        {"empty", {}, true, "0.00"},
        {"balance", {{"100.00", 1}, {"30.50", 2}}, true, "69.50"},
        {"tenths that a double loses", {{"0.1", 1}, {"0.2", 1}, {"0.3", 2}}, true, "0.00"},
        {"negative amounts", {{"-10.25", 1}, {"5", 2}}, true, "-15.25"},
        {"a root adds as listed", {{"-10.25", 2}, {"5", 2}}, false, "-5.25"},
        {"unknown type is left out of a balance", {{"7", 3}, {"1", 1}}, true, "1.00"},
    };
    // Worked cases: 100.00 - 30.50 = 69.50; 0.1 + 0.2 - 0.3 is exactly 0.00 here, where doubles
    // leave a tiny remainder; signed, -10.25 - 5 = -15.25, but added as listed -10.25 + 5 = -5.25.
    // Every total prints with two places, the empty sum as 0.00.
    for (const auto& c : cases)
        EXPECT_EQ(finance::sumAmounts(c.rows, c.signedByType).toString(), c.total) << c.name;
    // The optional counter receives the rows that cannot be read: abc is skipped and counted once,
    // so the sum is just the 2.
    int bad = 0;
    EXPECT_EQ(finance::sumAmounts({{"abc", 1}, {"2", 1}}, true, &bad).toString(), "2.00");
    EXPECT_EQ(bad, 1);
}

TEST_F(FinanceTest, ANewIncomeFromTheRibbonIsKeptWithItsAmountAsDecimalText)
{
    window->paneRoutines().FillFinanceCategoryTree(); // seeds the roots
    // Counts the dialogs opened, so a second form from one command would fail the check below.
    int shown = 0;
    // The runner answers the modal form in place of a user: it checks the prefilled fields, types
    // a name and an amount, presses OK and returns the dialog's result.
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
        ++shown;
        EXPECT_EQ(dialog.titleLabel()->text(), "Unos novog zapisa");
        EXPECT_EQ(dialog.entry("KATEGORIJA")->text(), "Prihodi");
        // The date starts as today in the locale's short format, while the stored row keeps it as
        // dayToText text, checked at the end.
        EXPECT_EQ(dialog.entry("DATUM")->text(), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        EXPECT_EQ(dialog.entry("IZNOS_DECIMAL")->text(), "");
        dialog.entry("NAZIV")->setText("Plaća");
        // Typed with a grouping dot and a decimal comma, the amount must be stored as 1234.56.
        dialog.entry("IZNOS_DECIMAL")->setText("1.234,56");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    });
    // This command opens the new-entry form with the income root already chosen, as the checks
    // inside the runner show.
    window->dispatcher().dispatch(1100);
    EXPECT_EQ(shown, 1);
    // One row: category 1, type 1, the typed name and the amount as plain decimal text.
    EXPECT_EQ(query("SELECT KATEGORIJAID || '|' || TIPID || '|' || NAZIV || '|' || IZNOS_DECIMAL FROM PrihodiRashodi"),
              std::vector<std::string>{"1|1|Plaća|1234.56"});
    EXPECT_EQ(query("SELECT DATUM FROM PrihodiRashodi")[0], vrt::dayToText(vrt::today()).toStdString());
}

// The form names the standard roots in the program's language, as the tree does; another
// category keeps its own name.
TEST_F(FinanceTest, TheEntryFormShowsAStandardRootInTheProgramsLanguage)
{
    window->paneRoutines().FillFinanceCategoryTree(); // seeds "Prihodi" (1) and "Troškovi" (2)
    const long own = category("Prihodi", 1, 1);         // a sub-category that happens to share the name
    // Looks up each text in upper case in the shipped English rows; a text with no row comes back
    // as it was.
    const std::map<QString, QString> english = testsupport::shippedEnglish();
    const auto translate = [&english](const QString& t) {
        const auto row = english.find(t.toUpper());
        return row == english.end() ? t : row->second;
    };
    // Roots 1 and 2 come out in English, but the sub-category that shares the name Prihodi keeps
    // it, so being a standard root, not the name, decides the translation.
    const std::pair<long, QString> cases[] = {{1, "Income"}, {2, "Expenses"}, {own, "Prihodi"}};
    for (const auto& [id, shown] : cases) {
        QString seen;
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
            seen = dialog.entry("KATEGORIJA")->text();
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            return dialog.result();
        });
        // Set on each pass, as the form is called directly, without a command to set the request.
        GLOBALREQUEST = vrt::INSERT_RECORD;
        // translate is handed to the form as its translation, which is how the roots come out in
        // English here.
        finance::F_PrihodiRashodi(id, 1, translate);
        EXPECT_EQ(seen, shown) << id;
    }
    // Every form was cancelled, so no entry was stored.
    EXPECT_EQ(query("SELECT COUNT(*) FROM PrihodiRashodi"), std::vector<std::string>{"0"});
}

TEST_F(FinanceTest, TheEntryFormRefusesBadInputAndACategoryOfZero)
{
    window->paneRoutines().FillFinanceCategoryTree();
    // An amount that is no number keeps the form open; Prekid then stores nothing.
    int presses = 0;
    // Entered once: it tries keyboard input first, then two values that OK must refuse, and
    // finally leaves by the cancel button.
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
        // Typed, a letter is refused at once with a sign; what an amount holds is taken.
        dialog.show();
        QLineEdit* amount = dialog.entry("IZNOS_DECIMAL");
        amount->clear();
        amount->setFocus();
        // A minus, digits, a grouping dot and a decimal comma are all taken as typed, and no
        // refusal sign exists yet.
        QTest::keyClicks(amount, QStringLiteral("-1.234,5"));
        EXPECT_EQ(amount->text(), QStringLiteral("-1.234,5"));
        EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("?REFUSED")), nullptr);
        // A typed letter is dropped and the text stays as it was.
        QTest::keyClicks(amount, QStringLiteral("x"));
        EXPECT_EQ(amount->text(), QStringLiteral("-1.234,5"));
        // A key press with no key code and only text is refused as well; after it the refusal sign
        // must be present and visible.
        QKeyEvent letter(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("č"));
        QApplication::sendEvent(amount, &letter);
        EXPECT_EQ(amount->text(), QStringLiteral("-1.234,5"));
        auto* sign = dialog.findChild<QWidget*>(QStringLiteral("?REFUSED"));
        EXPECT_TRUE(sign && sign->isVisible()) << "no sign of the refused letter";
        // Set directly rather than typed, 12x reaches OK, which refuses it, leaves the form open
        // with result 0 and shows a message.
        dialog.entry("IZNOS_DECIMAL")->setText("12x");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        ++presses;
        EXPECT_EQ(dialog.result(), 0);
        dialog.entry("IZNOS_DECIMAL")->setText("5");
        // A good amount with an impossible date, 31 February, is refused at OK too, giving the
        // second message.
        dialog.entry("DATUM")->setText("31.02.2026");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), 0);
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        return dialog.result();
    });
    // Opens the new-entry form; the runner above is entered exactly once.
    window->dispatcher().dispatch(1101);
    EXPECT_EQ(presses, 1);
    // One message for the bad amount and one for the date.
    EXPECT_EQ(testsupport::presenter().calls("message").size(), 2u);
    EXPECT_EQ(count("PrihodiRashodi"), 0);

    // A new entry without a category would never be seen in the tree: refused, nothing kept.
    testsupport::presenter().clear();
    ASSERT_EQ(Access(Tbl::PrihodiRashodi).PrimeRecord(), 0);
    GLOBALREQUEST = vrt::INSERT_RECORD;
    // Category 0 is refused before any form opens: the call returns REQUEST_CANCELLED and the user
    // gets one message, never a stop.
    EXPECT_EQ(finance::F_PrihodiRashodi(0, 1), vrt::REQUEST_CANCELLED);
    EXPECT_TRUE(testsupport::presenter().calls("stop").empty());
    ASSERT_EQ(testsupport::presenter().calls("message").size(), 1u);
    EXPECT_EQ(testsupport::presenter().calls("message")[0].text, "Prethodno odaberite kategoriju prihoda ili troškova.");
    EXPECT_EQ(count("PrihodiRashodi"), 0);
}

// An amount is kept whole or refused with the field named; neither the form nor the data
// layer ever cuts it to its column or rounds it.
TEST_F(FinanceTest, AnAmountTooLongForItsColumnIsRefusedNeverCut)
{
    window->paneRoutines().FillFinanceCategoryTree();
    const QString widest = QString("12345678901234567890123456,89"); // 29 characters stored
    std::vector<QString> shown;
    // Within one form, each bad amount in turn must leave the form open with exactly one message;
    // the widest amount, which fits, is then saved.
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
        dialog.entry("NAZIV")->setText("Velika");
        // With 32 and 27 digits before the comma, the stored text (dot and two places) would be 35
        // and 30 characters against the 29 that fit; 1.2.3 is no number; 0,005 has a third decimal
        // place.
        for (const char* typed : {"12345678901234567890123456789012,55", "123456789012345678901234567,89", "1.2.3", "0,005"}) {
            // Cleared before each attempt so the count covers only that attempt's message.
            testsupport::presenter().clear();
            dialog.entry("IZNOS_DECIMAL")->setText(typed);
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            EXPECT_EQ(dialog.result(), 0) << typed;
            const auto calls = testsupport::presenter().calls("message");
            EXPECT_EQ(calls.size(), 1u) << typed;
            shown.push_back(calls.empty() ? QString() : calls[0].text);
        }
        dialog.entry("IZNOS_DECIMAL")->setText(widest);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    });
    window->dispatcher().dispatch(1100);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], QString::fromUtf8("Iznos ne stane u polje: Iznos:"));
    EXPECT_EQ(shown[1], QString::fromUtf8("Iznos ne stane u polje: Iznos:"));
    EXPECT_EQ(shown[2], QString::fromUtf8("Iznos nije ispravan broj."));
    // A third place is never rounded away unseen: the entry shows two.
    EXPECT_EQ(shown[3], QString::fromUtf8("Polje prima najviše dvije decimale: Iznos:"));
    // The widest amount is stored whole, its comma turned into a dot.
    EXPECT_EQ(query("SELECT IZNOS_DECIMAL FROM PrihodiRashodi"), std::vector<std::string>{"12345678901234567890123456.89"});

    // The data layer refuses what a form let through, naming the field, and stores nothing.
    for (const char* amount : {"123456789012345678901234567.89", "-1234567890123456789012345678.9"}) {
        // Straight to the data layer, with no form: values 30 and 31 characters long must both
        // fail the insert, with an error naming the field.
        Access(Tbl::PrihodiRashodi).clearBuffer();
        PR().KATEGORIJAID = 1;
        PR().TIPID = 1;
        PR().IZNOS_DECIMAL = amount;
        EXPECT_NE(Access(Tbl::PrihodiRashodi).Insert(), 0) << amount;
        EXPECT_NE(Access(Tbl::PrihodiRashodi).ErrorText().indexOf("PR:IZNOS_DECIMAL"), -1)
            << Access(Tbl::PrihodiRashodi).ErrorText().toStdString();
    }
    // Only the amount saved through the form is stored.
    EXPECT_EQ(count("PrihodiRashodi"), 1);
    // Nor does an update cut a stored amount.
    ASSERT_EQ(query("SELECT ID FROM PrihodiRashodi").size(), 1u);
    Access(Tbl::PrihodiRashodi).clearBuffer();
    // The one stored row is fetched by its id, then its amount is widened to 31 characters.
    PR().ID = std::stoi(query("SELECT ID FROM PrihodiRashodi")[0]);
    ASSERT_EQ(Access(Tbl::PrihodiRashodi).Fetch(Access(Tbl::PrihodiRashodi).FILE->primaryKey()), 0);
    PR().IZNOS_DECIMAL = "1234567890123456789012345678.99";
    // The update fails, and the stored text below is the same as before.
    EXPECT_NE(Access(Tbl::PrihodiRashodi).Update(), 0);
    EXPECT_EQ(query("SELECT IZNOS_DECIMAL FROM PrihodiRashodi"), std::vector<std::string>{"12345678901234567890123456.89"});
}

TEST_F(FinanceTest, DeletingAnEntryShowsTheRedHeadingAndOkDeletesAtOnce)
{
    window->paneRoutines().FillFinanceCategoryTree();
    // The entry is fetched by its id so the delete form opens on a current record.
    const long id = entry(1, 1, "10");
    PR().ID = int32_t(id);
    ASSERT_EQ(Access(Tbl::PrihodiRashodi).TryFetch(PR.IDKey), 0);
    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
        EXPECT_EQ(dialog.titleLabel()->text(), "BRISANJE zapisa");
        // In delete mode the heading is red, and the stored 10 shows with a decimal comma and two
        // places.
        EXPECT_TRUE(dialog.titleLabel()->styleSheet().contains("#ff0000"));
        EXPECT_EQ(dialog.entry("IZNOS_DECIMAL")->text(), "10,00");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    });
    // Delete mode: one press of OK deletes the row, and no confirming message follows.
    GLOBALREQUEST = vrt::DELETE_RECORD;
    EXPECT_EQ(finance::F_PrihodiRashodi(1, 1), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(count("PrihodiRashodi"), 0);
    EXPECT_TRUE(testsupport::presenter().calls("message").empty()); // no further question
}

TEST_F(FinanceTest, TheTreeListsSubtreesWithTotalsRowsAndTheBalanceRowLast)
{
    window->paneRoutines().FillFinanceCategoryTree();
    const long salary = category("Plaća", 1, 1);
    const long bonus = category("Bonus", salary, 1);
    const long food = category("Hrana", 2, 2);
    // Has no entries: it lists nothing and gets no totals row.
    const long empty = category("Prazno", 2, 2);
    // Moved to the top level: summed by its root, no totals row of its own.
    const long topLevel = category("Vrh", 0, 1);
    // e1, e2, e3 and e5 are income and e4 is expense; e2 and e3 cancel out, so the income total is
    // just the 100.00 of e1.
    const long e1 = entry(salary, 1, "100.00");
    const long e2 = entry(bonus, 1, "0.10");
    const long e3 = entry(bonus, 1, "-0.10");
    const long e4 = entry(food, 2, "30.50");
    const long e5 = entry(topLevel, 1, "7.00");
    // Cleared and filled again so the tree is built from the rows just added.
    VelmoraDll::PrihodiRashodiQ().clear();
    window->paneRoutines().FillFinanceCategoryTree();

    // Roots first, the balance row last; order values follow the shown order.
    const auto& q = treeModel()->queue();
    // Seven categories (the two roots, salary, bonus, food, empty, topLevel) plus the balance row.
    ASSERT_EQ(q.size(), 8u);
    EXPECT_EQ(q.front().ID, 1);
    EXPECT_EQ(q.back().ID, finance::BalanceRowId);
    EXPECT_EQ(q.back().NAZIV, "***KLIK ZA STANJE***");
    QStringList orders;
    for (const auto& row : q)
        if (row.ID != finance::BalanceRowId)
            orders << QString::number(row.ID);
    // REDOSLIJED follows the shown order: the same ids come out in the same order, and its highest
    // value equals the number of categories.
    EXPECT_EQ(query("SELECT ID FROM PrihodiRashodiKategorija ORDER BY REDOSLIJED").size(), size_t(orders.size()));
    std::vector<std::string> shownOrder;
    for (const QString& id : orders)
        shownOrder.push_back(id.toStdString());
    EXPECT_EQ(query("SELECT ID FROM PrihodiRashodiKategorija ORDER BY REDOSLIJED"), shownOrder);
    EXPECT_EQ(query("SELECT MAX(REDOSLIJED) FROM PrihodiRashodiKategorija")[0], std::to_string(orders.size()));

    // Sorted id lists, so listed entries compare whatever order they appear in.
    const auto ids = [](std::initializer_list<long> l) {
        QStringList out;
        for (long i : l)
            out << QString::number(i);
        out.sort();
        return out;
    };
    // A parent lists its own and all its descendants' entries; only the two roots and the balance
    // row get a totals row.
    const struct {
        const char* name;
        long category;
        QStringList entries;
        QString totalsName; // empty: no totals row
        QString total;
    } cases[] = {
        {"leaf", bonus, ids({e2, e3}), "", ""},
        {"parent with its own and its children's", salary, ids({e1, e2, e3}), "", ""},
        {"income root", 1, ids({e1, e2, e3}), "PRIHOD UKUPNO", "100.00"},
        {"expense root", 2, ids({e4}), QString::fromUtf8("TROŠAK UKUPNO"), "30.50"},
        {"empty category", empty, {}, "", ""},
        {"top-level category", topLevel, ids({e5}), "", ""},
        {"balance", finance::BalanceRowId, ids({e1, e2, e3, e4, e5}), "STANJE", "76.50"},
    };
    // Worked balance: incomes 100.00 + 0.10 - 0.10 + 7.00 = 107.00, less 30.50 of expenses, gives
    // 76.50; topLevel counts as income by its type.
    for (const auto& c : cases) {
        // Choosing a tree row fills the entries list beside it.
        select(c.category);
        EXPECT_EQ(listed("PR:ID"), c.entries) << c.name;
        // extraRows holds the appended totals row, kept apart from the listed entries.
        const auto& extra = entries().model().extraRows();
        if (c.totalsName.isEmpty()) {
            EXPECT_TRUE(extra.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(extra.size(), 1u) << c.name;
        const int naziv = entries().def().columnOf("PR:NAZIV"), iznos = entries().def().columnOf("PR:IZNOS_DECIMAL");
        EXPECT_EQ(extra[0].cells[naziv], c.totalsName) << c.name;
        EXPECT_EQ(extra[0].cells[iznos], c.total) << c.name;
        // The totals row is the list's last, painted white on blue, and selected.
        ListModel& m = entries().model();
        const QModelIndex last = m.index(m.rowCount() - 1, naziv);
        EXPECT_EQ(last.data().toString(), c.totalsName);
        EXPECT_EQ(last.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::blue)) << c.name;
        EXPECT_EQ(last.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white)) << c.name;
        // The totals row leaves its date cell blank.
        EXPECT_EQ(last.sibling(last.row(), entries().def().columnOf("PR:DATUM")).data().toString(), "");
    }
    // The balance row shows the balance until another category is chosen.
    select(finance::BalanceRowId);
    // The tree row shows STANJE with 76.50 as balanceTreeText lays it out: 20 characters, the six
    // of STANJE and fourteen more.
    EXPECT_EQ(balanceText(), finance::balanceTreeText("STANJE", vrt::Decimal::fromUnscaled(7650, 2)));
    EXPECT_EQ(balanceText().size(), 6 + 14);
    // Choosing another category puts the row's prompt text back.
    select(food);
    EXPECT_EQ(balanceText(), "***KLIK ZA STANJE***");

    // Incomes summing to zero: no totals row.
    query("UPDATE PrihodiRashodi SET IZNOS_DECIMAL = '0.00' WHERE ID = " + std::to_string(e1));
    select(1);
    EXPECT_EQ(listed("PR:ID").size(), 3);
    EXPECT_TRUE(entries().model().extraRows().empty());
    // An entry whose category has gone still counts in the balance, by its own type.
    query("DELETE FROM PrihodiRashodiKategorija WHERE ID = " + std::to_string(empty));
    entry(empty, 2, "0.50");
    select(finance::BalanceRowId);
    ASSERT_EQ(entries().model().extraRows().size(), 1u);
    EXPECT_EQ(entries().model().extraRows()[0].cells[entries().def().columnOf("PR:IZNOS_DECIMAL")], "-24.00");
}

// The finance page's command fills an empty tree and shows its first category; on a filled
// tree it goes to the balance row, as often as it is given.
TEST_F(FinanceTest, TheFinancePageCommandShowsTheBalanceOnAFilledTree)
{
    window->paneRoutines().FillFinanceCategoryTree();
    const long salary = category("Plaća", 1, 1);
    entry(salary, 1, "100.00");
    entry(2, 2, "30.00");
    VelmoraDll::PrihodiRashodiQ().clear();
    // The tree's current row as a position in its queue; lastRow is the balance row, which the
    // tree places last.
    const auto position = [&] { return treeModel()->position(tree()->currentIndex()); };
    const auto lastRow = [&] { return int(treeModel()->queue().size()) - 1; };

    // With no row shown yet, the command moves to position 0, the income root, whose subtree holds
    // only the salary entry.
    window->dispatcher().dispatch(6001);
    WAIT_EQ(position(), 0);
    WAIT_EQ(listed("PR:ID").size(), 1); // the income root's subtree
    EXPECT_EQ(balanceText(), "***KLIK ZA STANJE***");

    select(salary);
    // Given twice to show it stays on the balance row: 100.00 - 30.00 = 70.00, with both entries
    // listed.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        window->dispatcher().dispatch(6001);
        WAIT_EQ(position(), lastRow());
        WAIT_EQ(balanceText(), finance::balanceTreeText("STANJE", vrt::Decimal::fromUnscaled(7000, 2)));
        EXPECT_EQ(listed("PR:ID").size(), 2);
    }
}

TEST_F(FinanceTest, CategoryCommandsRefuseInTheirOrderAndInsertUnderTheSelection)
{
    window->paneRoutines().FillFinanceCategoryTree();
    const long parent = category("Roditelj", 2, 2);
    const long child = category("Dijete", parent, 2);
    const long used = category("S unosima", 2, 2);
    entry(used, 2, "1");
    entry(parent, 2, "1"); // the child is named first
    const long bare = category("Prazna", 2, 2);
    // Categories moved to the top level are the user's own: changed and deleted like any other.
    const long topLevel = category("Vrh", 0, 1);
    const long topLevelToGo = category("Vrh drugi", 0, 2);
    VelmoraDll::PrihodiRashodiQ().clear();
    window->paneRoutines().FillFinanceCategoryTree();

    // The category tree's popup menu; each case picks a tree row, then chooses a menu entry by its
    // text.
    vrt::PopupMenu& menu = panes().menus().menu(organiser::Popup::FinanceCategories);
    auto run = [&](const char* text) { EXPECT_TRUE(chooseEntry(menu, QLatin1String(text))) << text; };
    const QString standard = QString::fromUtf8("Standardni direktorij se ne može mijenjati ili brisati!");
    const QString children = QString::fromUtf8("Kategorija sadrži podkategorije i ne može biti obrisana!");
    const QString withEntries = QString::fromUtf8("Kategorija sadrži prihode ili rashode i ne može biti obrisana!");
    // Refusals come in a fixed order: standard root first, then subcategories, then entries, so
    // parent, which has both, gets the subcategory message. On the balance row these commands give
    // neither a form nor a message.
    const struct {
        long category;
        const char* command;
        QString message; // empty: the form runs
    } cases[] = {
        {finance::BalanceRowId, "Unos poddirektorija", ""}, {finance::BalanceRowId, "Brisanje", ""},
        {1, "Izmjena", standard},  {2, "Brisanje", standard},   {parent, "Brisanje", children},
        {used, "Brisanje", withEntries}, {bare, "Izmjena", ""}, {bare, "Brisanje", ""},
        {child, "Unos poddirektorija", ""}, {topLevel, "Izmjena", ""}, {topLevelToGo, "Brisanje", ""},
    };
    for (const auto& c : cases) {
        select(c.category);
        testsupport::presenter().clear();
        int forms = 0;
        QString title;
        // Answers any form by naming the record Nova where the name can be edited, then pressing
        // OK; a delete form only gets the OK.
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
            ++forms;
            title = dialog.titleLabel()->text();
            if (QLineEdit* name = dialog.entry("NAZIV"); name && !name->isReadOnly())
                name->setText("Nova");
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            return dialog.result();
        });
        run(c.command);
        const auto messages = testsupport::presenter().calls("message");
        // A form is expected only when no refusal is due and the chosen row is a real category.
        const bool expectForm = c.message.isEmpty() && c.category != finance::BalanceRowId;
        EXPECT_EQ(forms, expectForm ? 1 : 0) << c.command << " " << c.category;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty()) << c.command << " " << c.category;
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
        }
    }
    // Two roots and six added make eight; bare and topLevelToGo were deleted and one Nova came in,
    // so 8 - 2 + 1 = 7.
    EXPECT_EQ(count("PrihodiRashodiKategorija"), 7); // "Prazna" and "Vrh drugi" went, one came under "Dijete"
    EXPECT_EQ(query("SELECT NAZIV FROM PrihodiRashodiKategorija WHERE ID = " + std::to_string(topLevel)),
              std::vector<std::string>{"Nova"});
    // The new subcategory has child as its parent and the same type 2.
    EXPECT_EQ(query("SELECT TIP || '|' || TATAID FROM PrihodiRashodiKategorija WHERE NAZIV = 'Nova' AND ID NOT IN (" +
                    std::to_string(bare) + ", " + std::to_string(topLevel) + ")"),
              std::vector<std::string>{"2|" + std::to_string(child)});
    // The tree was filled again after each completed form.
    bool shown = false;
    for (const auto& row : treeModel()->queue())
        shown = shown || row.NAZIV == "Nova";
    EXPECT_TRUE(shown);
}

TEST(FinanceTexts, EveryShownTextHasAnEnglishRow)
{
    // Each listed text must have an English row in the shipped translations.
    testsupport::expectEnglishRows({
        "Prihodi/troškovi", "Kategorija", "Kategorija:", "Datum:", "Naziv:", "Iznos:", "Napomena:", "Prekid",
        "Unos novog zapisa", "Izmjena zapisa", "BRISANJE zapisa", "Iznos nije ispravan broj.", "Iznos ne stane u polje:", "Datum nije ispravan.",
        "***KLIK ZA STANJE***", "STANJE", "PRIHOD UKUPNO", "TROŠAK UKUPNO",
        "Standardni direktorij se ne može mijenjati ili brisati!", "Kategorija sadrži podkategorije i ne može biti obrisana!",
        "Kategorija sadrži prihode ili rashode i ne može biti obrisana!", "Prihod", "Trošak", "Izlazni dokumenti",
        "Ulazni dokumenti", "Prihod ukupno", "Trošak ukupno", "Stanje", "Osobne financije", "Ulazni i izlazni dokumenti",
        "Ulazni", "Izlazni", "Prihodi i troškovi", "Osobne financije, ulazni i izlazni dokumenti", "Naziv", "Iznos",
        "Progress...", "Cancel", "Predložak nije pronađen:", "Izvoz u MS Excel nije uspio:",
        "Datoteka je spremljena, ali se ne može otvoriti:", "Telefon:", "Fax:"});
}

// The entry's category is a number typed beside its name: one that names no category is
// refused, another category (of the other type) takes the entry with it, and Ctrl+H puts back
// the category of the entry saved last without touching what was typed elsewhere.
TEST_F(FinanceTest, AnEntrysCategoryIsTypedCheckedAndRestoredWithCtrlH)
{
    window->paneRoutines().FillFinanceCategoryTree();
    const long fuel = category("Gorivo", 2, 2);
    const long id = entry(1, 1, "10");
    PR().ID = int32_t(id);
    // An entry in the income root, fetched so the change form opens on it.
    ASSERT_EQ(Access(Tbl::PrihodiRashodi).TryFetch(PR.IDKey), 0);
    {
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
            QLineEdit* number = dialog.entry("KATEGORIJAID");
            EXPECT_EQ(number->text(), "1");
            EXPECT_EQ(dialog.entry("KATEGORIJA")->text(), "Prihodi");
            number->selectAll();
            // A number that names no category empties the name beside it at once.
            QTest::keyClicks(number, "9999");
            EXPECT_EQ(dialog.entry("KATEGORIJA")->text(), "");
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            EXPECT_EQ(dialog.result(), 0) << "no category has that number";
            // After the refusal, focus is back on the number field.
            EXPECT_EQ(dialog.focusWidget(), number);
            number->selectAll();
            // A number that names a category shows its name; fuel is an expense category.
            QTest::keyClicks(number, QString::number(fuel));
            EXPECT_EQ(dialog.entry("KATEGORIJA")->text(), "Gorivo");
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            return dialog.result();
        });
        GLOBALREQUEST = vrt::CHANGE_RECORD;
        // Saving moves the entry to fuel and sets its type to 2, the category's type, though no
        // type was typed.
        EXPECT_EQ(finance::F_PrihodiRashodi(1, 1), vrt::REQUEST_COMPLETED);
    }
    // The one message is the refusal of 9999.
    ASSERT_EQ(testsupport::presenter().calls("message").size(), 1u);
    EXPECT_EQ(testsupport::presenter().calls("message")[0].text, "Kategorija s tim brojem ne postoji !");
    EXPECT_EQ(query("SELECT KATEGORIJAID || '|' || TIPID FROM PrihodiRashodi"),
              std::vector<std::string>{std::to_string(fuel) + "|2"});

    testsupport::ScopedDialogRunner runner([&](QDialog& d) {
        auto& dialog = dynamic_cast<vrt::UpdateDialog&>(d);
        // A new entry starts at category 1.
        EXPECT_EQ(dialog.entry("KATEGORIJAID")->text(), "1");
        dialog.entry("NAZIV")->setText("Gorivo za kombi");
        // Ctrl+H brings back the category of the entry saved last, fuel, with its name, and leaves
        // the typed name as it was.
        QTest::keyClick(dialog.entry("KATEGORIJAID"), Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(dialog.entry("KATEGORIJAID")->text(), QString::number(fuel));
        EXPECT_EQ(dialog.entry("KATEGORIJA")->text(), "Gorivo");
        EXPECT_EQ(dialog.entry("NAZIV")->text(), "Gorivo za kombi");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        return dialog.result();
    });
    window->dispatcher().dispatch(1100);
    EXPECT_EQ(query("SELECT COUNT(*) FROM PrihodiRashodi WHERE KATEGORIJAID = " + std::to_string(fuel)
                    + " AND TIPID = 2 AND NAZIV = 'Gorivo za kombi'"),
              std::vector<std::string>{"1"});
}

// The category form opens where it was closed, at the size it had.
TEST_F(FinanceTest, TheCategoryFormKeepsItsPlace)
{
    window->paneRoutines().FillFinanceCategoryTree();
    QRect seen;
    // Round 0 moves and sizes the form, then cancels; round 1 reads where it opened.
    for (int round = 0; round < 2; ++round) {
        testsupport::ScopedDialogRunner runner([&](QDialog& d) {
            // Shown first so the geometry set is the window's own.
            d.show();
            if (round == 0)
                d.setGeometry(140, 120, 520, 260);
            else
                seen = d.geometry();
            QTest::mouseClick(dynamic_cast<vrt::UpdateDialog&>(d).cancelButton(), Qt::LeftButton);
            return d.result();
        });
        // The change form opens on root 1; cancelling it returns REQUEST_CANCELLED.
        PRK().ID = 1;
        ASSERT_EQ(Access(Tbl::PrihodiRashodiKategorija).TryFetch(PRK.IDKey), 0);
        GLOBALREQUEST = vrt::CHANGE_RECORD;
        EXPECT_EQ(finance::F_PrihodiRashodiKategorija(), vrt::REQUEST_CANCELLED);
    }
    EXPECT_EQ(seen, QRect(140, 120, 520, 260));
}
