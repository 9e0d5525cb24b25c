/*
 * Tests the password generator's rules, the note date and time texts, and the notes, passwords and
 * category forms. The generator tests call generatePassword directly with seeded, stuck or system
 * random sources and check each draw with the local helpers countOf and wellFormed. The window
 * tests build the organiser window over a sample database in a fixture and start list requests
 * through its manager. Each modal dialog that opens is driven by a ScopedDialogRunner script, and
 * confirmation answers are queued on the scripted presenter. Results are then read back from the
 * database with query and count. The form tests call the form functions directly with a FormEnv,
 * so no window is built.
 */
#include "controls/Controls.h"
#include "procedures/assembly/OrganiserAssembly.h"
#include "procedures/backup/BackupWindow.h"
#include "procedures/notes/NotesForm.h"
#include "procedures/notes/PasswordForms.h"
#include "procedures/notes/PasswordGenerator.h"
#include "procedures/organiser/panes/OrganiserPanes.h"
#include "procedures/organiser/window/OrganiserWindow.h"
#include "runtime/ErrorClass.h"
#include "runtime/BrowseView.h"
#include "runtime/DateTime.h"
#include "runtime/Notify.h"
#include "runtime/UpdateDialog.h"
#include "tests/procedures/OtherProgram.h"
#include "tests/procedures/OrganiserFixture.h"
#include "tests/support/ShippedTranslations.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QScopeGuard>
#include <random>
#include "tests/support/WaitFor.h"

using namespace notespass;

namespace {

// A seeded source, so a failing draw can be repeated.
class SeededRng : public Rng {
public:
    // Seeding mt19937 with the given value makes each seed replay the same sequence, so a failing
    // seed number from the loop below reproduces its password.
    explicit SeededRng(unsigned seed) : m_engine(seed) {}
    // Draws uniformly from 0 to bound - 1 inclusive; for example, bound 4 gives one of 0, 1, 2 or
    // 3.
    uint32_t below(uint32_t bound) override { return std::uniform_int_distribution<uint32_t>(0, bound - 1)(m_engine); }

private:
    std::mt19937 m_engine;
};

// A broken source that always gives the same character.
class StuckRng : public Rng {
public:
    // Returning 0 for every bound makes each draw take the same first choice, so the generator can
    // never produce a password that passes the neighbour rule.
    uint32_t below(uint32_t) override { return 0; }
};

// Per-class tallies of one password, filled by countOf.
struct Counts {
    int digits = 0, upper = 0, lower = 0;
};

// Sorts each character into one of three classes: digits first, then upper case, and everything
// else counted as lower. Whether a character belongs to the alphabet at all is left to wellFormed.
Counts countOf(const QString& p)
{
    Counts c;
    for (QChar ch : p) {
        if (ch.isDigit())
            ++c.digits;
        else if (ch.isUpper())
            ++c.upper;
        else
            ++c.lower;
    }
    return c;
}

// A password passes when every character is in kPasswordAlphabet and no two neighbours are equal
// ignoring case. For example, "aA" fails on the second letter and "ab" passes. Because previous
// starts as a space, the first character is only checked against the alphabet, unless it is itself
// a space.
bool wellFormed(const QString& p)
{
    const QString alphabet = QString::fromLatin1(kPasswordAlphabet);
    QChar previous = QLatin1Char(' ');
    for (QChar ch : p) {
        if (!alphabet.contains(ch) || ch.toUpper() == previous.toUpper())
            return false;
        previous = ch;
    }
    return true;
}

} // namespace

TEST(PasswordGenerator, DrawsMeetTheRules)
{
    // Guards the declared size against the actual alphabet string, since both are separate
    // constants.
    ASSERT_EQ(QString::fromLatin1(kPasswordAlphabet).size(), kPasswordAlphabetSize);
    struct Case {
        int n;
        bool digits, mixed;
        // For n 3 and 6 with both boxes, 3 * quarterOf(n) fills the whole password, so each class
        // count is exact: 1 each for 3 and 2 each for 6.
        int exactEach; // -1: at least a quarter of each, as the boxes ask
    };
    // Edge cases include n 0 (an empty but accepted password), n 1 (quarterOf gives 0, so no class
    // is required), n 2 with a single box (one of that class), and n 99, the largest length
    // accepted.
    const Case cases[] = {
        {0, true, true, -1}, {1, true, true, -1}, {1, false, false, -1}, {3, true, true, 1},
        {6, true, true, 2},  {20, true, true, -1}, {20, false, false, -1}, {20, true, false, -1},
        {99, true, true, -1}, {2, true, false, -1}, {2, false, true, -1},
    };
    for (const Case& c : cases) {
        // m is the least number of characters each ticked class must supply; for n 20 it is 5.
        const int m = quarterOf(c.n);
        // Every case runs seeds 1 to 300, except n 99, which runs only seeds 1 to 5.
        for (unsigned seed = 1; seed <= (c.n == 99 ? 5u : 300u); ++seed) {
            SeededRng rng(seed);
            const GeneratedPassword g = generatePassword(c.n, c.digits, c.mixed, rng);
            // On failure, prints the length and the generator's own error text.
            ASSERT_TRUE(g.ok()) << c.n << " " << g.error.toStdString();
            ASSERT_EQ(g.password.size(), c.n);
            ASSERT_TRUE(wellFormed(g.password)) << g.password.toStdString();
            const Counts k = countOf(g.password);
            // Exact counts apply only to the cases that set exactEach, that is n 3 and n 6.
            if (c.exactEach >= 0) {
                ASSERT_EQ(k.digits, c.exactEach) << g.password.toStdString();
                ASSERT_EQ(k.upper, c.exactEach) << g.password.toStdString();
                ASSERT_EQ(k.lower, c.exactEach) << g.password.toStdString();
            }
            // Digit and case minimums are checked only for the boxes that are ticked; the unticked
            // classes may still appear.
            if (c.digits) {
                ASSERT_GE(k.digits, m) << g.password.toStdString();
            }
            if (c.mixed) {
                ASSERT_GE(k.upper, m) << g.password.toStdString();
                ASSERT_GE(k.lower, m) << g.password.toStdString();
            }
        }
    }
    // The system source gives different passwords from run to run.
    SystemRng system;
    // Two draws from the system source are compared; equal 20-character passwords would fail the
    // test.
    EXPECT_NE(generatePassword(20, true, true, system).password, generatePassword(20, true, true, system).password);
}

TEST(PasswordGenerator, QuarterRoundsHalvesUp)
{
    // Each pair is n and the expected quarter, rounded half up: 2/4 = 0.5 gives 1, 6/4 = 1.5 gives
    // 2, 10/4 = 2.5 gives 3, 1/4 = 0.25 gives 0, and 99/4 = 24.75 gives 25.
    const std::pair<int, int> table[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {5, 1}, {6, 2}, {10, 3}, {20, 5}, {99, 25}};
    for (const auto& [n, m] : table)
        EXPECT_EQ(quarterOf(n), m) << n;
}

TEST(PasswordGenerator, SettingsThatCannotBeMetAreRefusedAndEveryCallEnds)
{
    SeededRng rng(7);
    struct Case {
        int n;
        bool digits, mixed;
    };
    // Lengths 2 with both boxes ticked (3 * quarterOf(2) = 3 characters needed, more than 2), 100,
    // 255 and -1 are all refused, while 99 was accepted above.
    for (const Case& c : {Case{2, true, true}, Case{100, false, false}, Case{255, true, true}, Case{-1, false, false}}) {
        const GeneratedPassword g = generatePassword(c.n, c.digits, c.mixed, rng);
        EXPECT_FALSE(g.ok()) << c.n;
        // A refused setting carries no partial password.
        EXPECT_TRUE(g.password.isEmpty());
    }
    // A source that never meets the neighbour rule: the attempts run out with a message.
    StuckRng stuck;
    // Five characters with no boxes ticked still cannot pass the neighbour check when every draw
    // repeats, so this call shows that the generator stops with an error instead of looping
    // forever.
    const GeneratedPassword g = generatePassword(5, false, false, stuck);
    EXPECT_FALSE(g.ok());
}

// The date reads as the notes list shows it in the language at hand, and what it shows is read
// back; the dotted and ISO forms are taken in either language.
TEST(NoteForm, DateAndTimeTexts)
{
    testsupport::ScopedDefaultLocale locale;
    // Day number of 5 January 2024, the date every case below should read back to.
    const int day = vrt::dayFromDate(QDate(2024, 1, 5));
    struct Case {
        QLocale locale;
        const char* shown;
    };
    for (const Case& c : {Case{QLocale(QLocale::Croatian, QLocale::Croatia), "05. 01. 2024."},
                          Case{QLocale(QLocale::English, QLocale::UnitedKingdom), "05/01/2024"}}) {
        SCOPED_TRACE(c.shown);
        QLocale::setDefault(c.locale);
        // The Croatian and British short formats differ, so this checks that noteDateText follows
        // the current default locale.
        EXPECT_EQ(noteDateText(day), QString::fromUtf8(c.shown));
        EXPECT_EQ(noteDateText(day), QLocale().toString(QDate(2024, 1, 5), QLocale::ShortFormat)) << "as the list shows it";
        // The locale's own form, the unpadded dotted form, the padded dotted form and the ISO form
        // must all parse to the same day in both locales.
        for (const char* typed : {c.shown, "5.1.2024", "05.01.2024", "2024-01-05"})
            EXPECT_EQ(noteDateFrom(QString::fromUtf8(typed)), day) << typed;
        // Empty text means no date and gives 0, while text that is not a date gives -1. Examples
        // are 31 February and a date missing its year.
        EXPECT_EQ(noteDateFrom(""), 0);
        EXPECT_EQ(noteDateFrom("31.2.2024"), -1);
        EXPECT_EQ(noteDateFrom("5.1."), -1);
    }
    // Time text has no zero padding on the hour: 9:30 reads and prints the same way, and an hour
    // of 25 gives -1.
    EXPECT_EQ(noteTimeFrom("9:30"), vrt::timeFromQTime(QTime(9, 30)));
    EXPECT_EQ(noteTimeText(vrt::timeFromQTime(QTime(9, 30))), "9:30");
    EXPECT_EQ(noteTimeFrom("25:00"), -1);
}

namespace {

// The organiser window as the program builds it, over a sample database.
class NotesPasswordsWindow : public OrganiserListsTest {
protected:
    // After the base setup, fill() loads the sample rows, and the window is built against a
    // receiver registered under a QObject parented to qApp. Presenter calls and the modal log are
    // cleared last, so messages from building the window are not counted by the tests.
    void SetUp() override
    {
        OrganiserListsTest::SetUp();
        if (IsSkipped())
            return;
        fill();
        const int frameId = vrt::registerReceiver(new QObject(qApp));
        window.reset(organiser::W_First(frameId, nullptr));
        ASSERT_TRUE(window);
        testsupport::presenter().clear();
        testsupport::clearModalLog();
    }
    // shutDown runs before the window is destroyed, and only when SetUp got as far as building it.
    void TearDown() override
    {
        if (window)
            window->shutDown();
        window.reset();
        OrganiserListsTest::TearDown();
    }
    // Forwards a request to the window's manager. In these tests, list 13 is used for password
    // categories, 14 for passwords and 15 for notes.
    int run(int number, int request) { return window->manager().run(number, request); }
    // Inserts a note with the given title and today's date, and returns the ID the insert left in
    // the buffer.
    int addNote(const char* title)
    {
        Access(Tbl::Notes).clearBuffer();
        NOTE().NASLOV = title;
        NOTE().DATUM = vrt::today();
        EXPECT_EQ(Access(Tbl::Notes).Insert(), 0);
        return NOTE().ID;
    }
    // Fetches a note by ID into the shared NOTE buffer and returns whether TryFetch returned 0.
    // The record stays loaded for the change or delete request that follows.
    bool loadNote(int id)
    {
        Access(Tbl::Notes).clearBuffer();
        NOTE().ID = id;
        return Access(Tbl::Notes).TryFetch(NOTE.IDKey) == 0;
    }
    std::unique_ptr<organiser::OrganiserWindow> window;
};

// Looks up a dialog child by object name; the result is nullptr when none matches.
template <class T>
T* child(QDialog& d, const char* name)
{
    return d.findChild<T*>(QLatin1String(name));
}

} // namespace

TEST_F(NotesPasswordsWindow, NoteDeleteOpensNoWindowAndAsksFirst)
{
    const int id = addNote("Za brisanje");
    struct Case {
        int answer;
        int response;
        int rowsLeft;
    };
    // The no case runs first, so the note still exists for the yes case. Each case reloads it,
    // because run works on the loaded record.
    for (const Case& c : {Case{vrt::BUTTON_NO, vrt::REQUEST_CANCELLED, 1}, Case{vrt::BUTTON_YES, vrt::REQUEST_COMPLETED, 0}}) {
        ASSERT_TRUE(loadNote(id));
        testsupport::presenter().clear();
        // The queued button answers the delete confirmation, which must be the only message and
        // open no modal dialog.
        testsupport::presenter().queueButton(c.answer);
        EXPECT_EQ(run(15, vrt::DELETE_RECORD), c.response);
        EXPECT_EQ(GLOBALRESPONSE, c.response);
        EXPECT_EQ(query("SELECT COUNT(*) FROM Notes WHERE ID = " + std::to_string(id))[0], std::to_string(c.rowsLeft));
        EXPECT_EQ(testsupport::presenter().calls("message").size(), 1u);
        EXPECT_TRUE(testsupport::modalLog().isEmpty()) << testsupport::modalLog().join(",").toStdString();
    }
}

TEST_F(NotesPasswordsWindow, NoteInsertChangeAndCancelThroughTheFormsButtons)
{
    const int before = count("Notes");
    // Insert: the list primes a note, the form fills it, OK stores it.
    int shownId = 0;
    {
        // The script runs on the dialog that opens while r is in scope, and its return value is
        // taken as that dialog's result.
        testsupport::ScopedDialogRunner r([&](QDialog& d) {
            auto& form = dynamic_cast<vrt::UpdateDialog&>(d);
            EXPECT_EQ(d.windowTitle(), "Ažuriranje zapisa...");
            EXPECT_EQ(form.actionLabel()->text(), "Zapis će biti dodan");
            // The ID primed into the form before storing is kept so the stored row can be found
            // afterwards.
            shownId = form.entry("NOTE:ID")->text().toInt();
            form.entry("NOTE:KONTAKTID")->setText("4");
            // 31 February is rejected on OK, so the result stays 0 and the same form is edited
            // again below.
            form.entry("NOTE:DATUM")->setText("31.2.2024"); // no such day: refused, the form stays
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
            EXPECT_EQ(d.result(), 0);
            form.entry("NOTE:DATUM")->setText("5.1.2024");
            form.entry("NOTE:VRIJEME")->setText("9:30");
            form.entry("NOTE:NASLOV")->setText("Nazvati banku");
            // The 9000 characters typed here are read back below as 7999, the most the stored note
            // keeps.
            form.entry("NOTE:NAPOMENA")->setText(QString(9000, QLatin1Char('x')));
            QTest::mouseClick(form.okButton(), Qt::LeftButton);
            return d.result();
        });
        EXPECT_EQ(run(15, vrt::INSERT_RECORD), vrt::REQUEST_COMPLETED);
    }
    EXPECT_EQ(count("Notes"), before + 1);
    ASSERT_GT(shownId, 0);
    ASSERT_TRUE(loadNote(shownId));
    EXPECT_EQ(NOTE().NASLOV, "Nazvati banku");
    EXPECT_EQ(NOTE().KONTAKTID, 4);
    EXPECT_EQ(NOTE().DATUM, vrt::dayFromDate(QDate(2024, 1, 5)));
    EXPECT_EQ(NOTE().VRIJEME, vrt::timeFromQTime(QTime(9, 30)));
    EXPECT_EQ(NOTE().NAPOMENA.size(), 7999u);
    // The one message is the one for the impossible date.
    EXPECT_EQ(testsupport::presenter().calls("message").size(), 1u) << "the bad date was named";

    // Change, then Cancel: nothing of the edit is stored.
    for (bool ok : {true, false}) {
        ASSERT_TRUE(loadNote(shownId));
        testsupport::ScopedDialogRunner r([&](QDialog& d) {
            auto& form = dynamic_cast<vrt::UpdateDialog&>(d);
            EXPECT_EQ(form.actionLabel()->text(), "Zapis će biti promijenjen");
            form.entry("NOTE:NASLOV")->setText(ok ? "Banka u ponedjeljak" : "Ne sprema se");
            QTest::mouseClick(ok ? form.okButton() : form.cancelButton(), Qt::LeftButton);
            return d.result();
        });
        EXPECT_EQ(run(15, vrt::CHANGE_RECORD), ok ? vrt::REQUEST_COMPLETED : vrt::REQUEST_CANCELLED);
    }
    ASSERT_TRUE(loadNote(shownId));
    EXPECT_EQ(NOTE().NASLOV, "Banka u ponedjeljak");
    EXPECT_EQ(count("Notes"), before + 1);
}

// Esc leaves the note form whatever its fields hold, a date that is no date too: nothing is
// stored and the form says nothing.
TEST_F(NotesPasswordsWindow, EscCancelsTheNoteFormWithABadDate)
{
    const int before = count("Notes");
    bool closed = false;
    testsupport::ScopedDialogRunner r([&](QDialog& d) {
        auto& form = dynamic_cast<vrt::UpdateDialog&>(d);
        // The dialog is shown so that focus and real key events reach the date field.
        d.show();
        QLineEdit* date = form.entry("NOTE:DATUM");
        date->setFocus();
        date->selectAll();
        QTest::keyClicks(date, "31.2.2024");
        QTest::keyClick(date, Qt::Key_Escape);
        // waitFor polls until the dialog hides, and closed records whether it did.
        closed = testsupport::waitFor([&] { return !d.isVisible(); });
        return d.result();
    });
    // The buffer is cleared so the insert starts from an empty note rather than one left by an
    // earlier test.
    Access(Tbl::Notes).clearBuffer();
    EXPECT_EQ(run(15, vrt::INSERT_RECORD), vrt::REQUEST_CANCELLED);
    EXPECT_TRUE(closed);
    EXPECT_EQ(count("Notes"), before);
    // No message is expected, even though the date field holds an impossible date.
    EXPECT_TRUE(testsupport::presenter().calls("message").empty());
}

TEST_F(NotesPasswordsWindow, NewPasswordWithThePickerCancelledKeepsTheMarker)
{
    const int before = count("Passwords");
    QStringList seen;
    testsupport::ScopedDialogRunner r([&](QDialog& d) {
        seen << d.objectName();
        if (d.objectName() == "T_PASS_Kategorija")
            return QDialog::Rejected + 0; // Zatvori
        d.show();
        // The category shows by its name only: its number, the marker here, stays hidden.
        auto* number = child<QLineEdit>(d, "PAS:KATEGORIJAID");
        // With the picker closed, the hidden category number holds kNoCategory, and the name label
        // stays empty.
        EXPECT_EQ(number->text(), QString::number(kNoCategory));
        EXPECT_FALSE(number->isVisible());
        EXPECT_TRUE(child<QLabel>(d, "LC:KATEGORIJA")->text().isEmpty());
        EXPECT_EQ(d.focusWidget(), child<QToolButton>(d, "?CALLLOOKUP")) << "the picker, to choose one";
        EXPECT_TRUE(child<QLineEdit>(d, "PAS:NAZIV")->text().isEmpty());
        QTest::mouseClick(dynamic_cast<vrt::UpdateDialog&>(d).cancelButton(), Qt::LeftButton);
        return d.result();
    });
    Access(Tbl::Passwords).clearBuffer();
    EXPECT_EQ(run(14, vrt::INSERT_RECORD), vrt::REQUEST_CANCELLED);
    // The picker opens before the password form, and both open once.
    EXPECT_EQ(seen, QStringList({"T_PASS_Kategorija", "F_PASS_Password"}));
    // Cancelling must remove the row primed for the insert, leaving the count unchanged.
    EXPECT_EQ(count("Passwords"), before) << "the primed row went again";
}

TEST_F(NotesPasswordsWindow, GeneratedPasswordIsStoredUnderThePickedCategory)
{
    const int before = count("Passwords");
    QString generated;
    testsupport::ScopedDialogRunner r([&](QDialog& d) {
        if (d.objectName() == "T_PASS_Kategorija") {
            auto* view = d.findChild<vrt::BrowseView*>("?List");
            EXPECT_TRUE(view->browse().select(1));
            QTest::mouseClick(child<QPushButton>(d, "?SELECT"), Qt::LeftButton);
            return d.result();
        }
        auto& form = dynamic_cast<vrt::UpdateDialog&>(d);
        d.show();
        EXPECT_FALSE(child<QLabel>(d, "LC:KATEGORIJA")->text().isEmpty());
        EXPECT_FALSE(child<QLineEdit>(d, "PAS:KATEGORIJAID")->isVisible());
        auto* password = child<QLineEdit>(d, "PAS:PASSWORD");
        EXPECT_EQ(password->echoMode(), QLineEdit::Normal) << "shown as typed, as the list shows it";
        EXPECT_EQ(d.findChild<QCheckBox*>("?SHOWPASSWORD"), nullptr);
        // Expected input limits per field; the 99-character password limit is why the
        // 150-character password in a later test is longer than the form allows.
        for (const auto& [field, chars] : {std::pair{"PAS:NAZIV", 199}, {"PAS:LOGIN", 99}, {"PAS:PASSWORD", 99}, {"PAS:LOKACIJA", 254}})
            EXPECT_EQ(child<QLineEdit>(d, field)->maxLength(), chars) << field;
        // The length box starts at 20.
        EXPECT_EQ(child<QSpinBox>(d, "?LN:PASSLENGTH")->value(), 20);
        // Length 2 needs three characters with both boxes ticked, and 120 is above the accepted
        // range. Both leave the password empty and each produces one message, hence the count of
        // 2.
        child<QSpinBox>(d, "?LN:PASSLENGTH")->setValue(2); // both boxes ticked: cannot be met
        QTest::mouseClick(child<QPushButton>(d, "?BUTTON1"), Qt::LeftButton);
        EXPECT_TRUE(password->text().isEmpty());
        child<QSpinBox>(d, "?LN:PASSLENGTH")->setValue(120);
        QTest::mouseClick(child<QPushButton>(d, "?BUTTON1"), Qt::LeftButton);
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(testsupport::presenter().calls("message").size(), 2u);
        child<QSpinBox>(d, "?LN:PASSLENGTH")->setValue(16);
        QTest::mouseClick(child<QPushButton>(d, "?BUTTON1"), Qt::LeftButton);
        generated = password->text();
        child<QLineEdit>(d, "PAS:NAZIV")->setText("Banka");
        child<QLineEdit>(d, "PAS:LOGIN")->setText("ana");
        child<QLineEdit>(d, "PAS:LOKACIJA")->setText("https://banka.example");
        // With VELMORA_SCREENSHOT_DIR set, the form is drawn there (docs/screenshots keeps it).
        if (const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR"); !out.isEmpty()) {
            d.adjustSize();
            QCoreApplication::processEvents();
            d.grab().save(out + "/password-form.png");
        }
        QTest::mouseClick(form.okButton(), Qt::LeftButton);
        return d.result();
    });
    Access(Tbl::Passwords).clearBuffer();
    EXPECT_EQ(run(14, vrt::INSERT_RECORD), vrt::REQUEST_COMPLETED);
    ASSERT_EQ(generated.size(), 16);
    EXPECT_TRUE(wellFormed(generated));
    EXPECT_GE(countOf(generated).digits, 4);
    EXPECT_EQ(count("Passwords"), before + 1);
    // Password, login and category are joined with '|' so a single query row can be split into the
    // three values.
    const auto rows = query("SELECT PASSWORD || '|' || LOGIN || '|' || KATEGORIJAID FROM Passwords WHERE NAZIV = 'Banka'");
    ASSERT_EQ(rows.size(), 1u);
    const QStringList parts = QString::fromStdString(rows[0]).split('|');
    EXPECT_EQ(parts[0], generated);
    EXPECT_EQ(parts[1], "ana");
    EXPECT_NE(parts[2].toInt(), kNoCategory);
    // The stored category is the one with the second-lowest ID, matching the row 1 selected in the
    // picker.
    EXPECT_EQ(parts[2].toInt(), std::stoi(query("SELECT ID FROM PasswordsKategorija ORDER BY ID LIMIT 1 OFFSET 1")[0]));
}

TEST_F(NotesPasswordsWindow, PasswordWhoseCategoryIsGoneOpensWithAnEmptyName)
{
    Access(Tbl::Passwords).clearBuffer();
    // 777777 is used as a category ID the sample data is not expected to hold, so the password is
    // orphaned.
    PAS().KATEGORIJAID = 777777;
    PAS().NAZIV = "Siroce";
    ASSERT_EQ(Access(Tbl::Passwords).Insert(), 0);
    bool shown = false;
    testsupport::ScopedDialogRunner r([&](QDialog& d) {
        // This is set from whichever dialog opened last, so it is true only if that dialog was the
        // password form itself.
        shown = d.objectName() == "F_PASS_Password";
        d.show();
        EXPECT_TRUE(child<QLabel>(d, "LC:KATEGORIJA")->text().isEmpty());
        EXPECT_EQ(child<QLineEdit>(d, "PAS:NAZIV")->text(), "Siroce");
        d.reject();
        return d.result();
    });
    EXPECT_EQ(run(14, vrt::CHANGE_RECORD), vrt::REQUEST_CANCELLED);
    EXPECT_TRUE(shown);
    // Opening an orphan must not raise a stop message.
    EXPECT_TRUE(testsupport::presenter().calls("stop").empty());
}

// A password stored longer than the form lets one type is shown and stored again whole.
TEST_F(NotesPasswordsWindow, ALongerStoredPasswordIsKeptWhole)
{
    const std::string longer(150, 'q');
    Access(Tbl::Passwords).clearBuffer();
    PAS().KATEGORIJAID = std::stoi(query("SELECT ID FROM PasswordsKategorija LIMIT 1")[0]);
    PAS().NAZIV = "Dugi";
    PAS().PASSWORD = longer;
    ASSERT_EQ(Access(Tbl::Passwords).Insert(), 0);
    const int id = PAS().ID;
    testsupport::ScopedDialogRunner r([&](QDialog& d) {
        d.show();
        // The field shows all 150 characters, although typing is limited to 99.
        EXPECT_EQ(child<QLineEdit>(d, "PAS:PASSWORD")->text().size(), 150);
        QTest::mouseClick(dynamic_cast<vrt::UpdateDialog&>(d).okButton(), Qt::LeftButton);
        return d.result();
    });
    EXPECT_EQ(run(14, vrt::CHANGE_RECORD), vrt::REQUEST_COMPLETED);
    // After OK, the stored password must still be the full 150 characters.
    EXPECT_EQ(query("SELECT PASSWORD FROM Passwords WHERE ID = " + std::to_string(id))[0], longer);
}

TEST_F(NotesPasswordsWindow, DeletingACategoryNamesHowManyPasswordsGoWithIt)
{
    // The program's own error manager: a box it would add shows.
    vrt::ErrorClass errors;
    // Binding the program's own ErrorClass lets the boxes it adds reach the presenter. The scope
    // guard rebinds the fixture's m_errors when the test ends, even if it fails.
    corvalde::BindThreadManagers(&errors);
    const auto rebind = qScopeGuard([this] { corvalde::BindThreadManagers(&m_errors); });
    // The category holding the most passwords is picked, so there are rows to name in the
    // question.
    const std::string category = query("SELECT KATEGORIJAID FROM Passwords GROUP BY KATEGORIJAID ORDER BY COUNT(*) DESC LIMIT 1")[0];
    const int inIt = std::stoi(query("SELECT COUNT(*) FROM Passwords WHERE KATEGORIJAID = " + category)[0]);
    ASSERT_GT(inIt, 0);
    for (int answer : {vrt::BUTTON_NO, vrt::BUTTON_YES}) {
        Access(Tbl::PasswordsKategorija).clearBuffer();
        PASK().ID = std::stoi(category);
        ASSERT_EQ(Access(Tbl::PasswordsKategorija).TryFetch(PASK.IDKey), 0);
        testsupport::presenter().clear();
        testsupport::presenter().queueButton(answer);
        // OK asks the question. On a no, the result stays 0, so the script rejects the form
        // itself.
        testsupport::ScopedDialogRunner r([](QDialog& d) {
            QTest::mouseClick(dynamic_cast<vrt::UpdateDialog&>(d).okButton(), Qt::LeftButton);
            if (d.result() == 0)
                d.reject(); // the answer was no: the form stays until Prekid
            return d.result();
        });
        const int response = run(13, vrt::DELETE_RECORD);
        const auto asked = testsupport::presenter().calls("message");
        ASSERT_EQ(asked.size(), 1u);
        // The question must be the presenter's only text, so a no is not also reported as a failed
        // delete.
        EXPECT_EQ(testsupport::presenter().texts().size(), 1) << "a no is not told as a failed delete: "
                                                              << testsupport::presenter().texts().join('|').toStdString();
        // The question must name how many passwords would go, using the count taken before the
        // delete.
        EXPECT_TRUE(asked[0].text.contains(QString::number(inIt))) << asked[0].text.toStdString();
        const bool yes = answer == vrt::BUTTON_YES;
        EXPECT_EQ(response, yes ? vrt::REQUEST_COMPLETED : vrt::REQUEST_CANCELLED);
        EXPECT_EQ(std::stoi(query("SELECT COUNT(*) FROM Passwords WHERE KATEGORIJAID = " + category)[0]), yes ? 0 : inIt);
        EXPECT_EQ(std::stoi(query("SELECT COUNT(*) FROM PasswordsKategorija WHERE ID = " + category)[0]), yes ? 0 : 1);
    }
}

// What a category's delete named is what goes: a password moved out and another added while the
// question is open keep the count, and nothing is deleted.
TEST_F(NotesPasswordsWindow, ACategoryDeleteTakesOnlyThePasswordsItNamed)
{
    vrt::ErrorClass errors;
    corvalde::BindThreadManagers(&errors);
    const auto rebind = qScopeGuard([this] { corvalde::BindThreadManagers(&m_errors); });
    const std::string category = query("SELECT KATEGORIJAID FROM Passwords GROUP BY KATEGORIJAID ORDER BY COUNT(*) DESC LIMIT 1")[0];
    const std::string other = query("SELECT ID FROM PasswordsKategorija WHERE ID <> " + category + " LIMIT 1")[0];
    const std::string moved = query("SELECT MIN(ID) FROM Passwords WHERE KATEGORIJAID = " + category)[0];
    const std::string inIt = query("SELECT COUNT(*) FROM Passwords WHERE KATEGORIJAID = " + category)[0];
    // While the question is open, this SQL moves the lowest-ID password to another category and
    // adds a new one to the deleted category. The count is therefore unchanged, but the set of
    // rows is not the one that was named.
    auto meanwhile = std::make_shared<WriteWhileAsked>("UPDATE Passwords SET KATEGORIJAID = " + other + " WHERE ID = " + moved +
                                                       "; INSERT INTO Passwords (KATEGORIJAID, NAZIV) VALUES (" + category +
                                                       ", 'vanjska')");
    // The scripted presenter is replaced for the test and reinstalled by the guard on exit.
    vrt::setPresenter(meanwhile);
    const auto restore = qScopeGuard([] { testsupport::installScriptedPresenter(); });
    testsupport::presenter().clear();
    testsupport::presenter().queueButton(vrt::BUTTON_YES);
    Access(Tbl::PasswordsKategorija).clearBuffer();
    PASK().ID = std::stoi(category);
    ASSERT_EQ(Access(Tbl::PasswordsKategorija).TryFetch(PASK.IDKey), 0);
    testsupport::ScopedDialogRunner r([](QDialog& d) {
        QTest::mouseClick(dynamic_cast<vrt::UpdateDialog&>(d).okButton(), Qt::LeftButton);
        if (d.result() == 0)
            d.reject();
        return d.result();
    });
    // Even with a yes answer, the delete must not complete, because the rows changed under the
    // question.
    EXPECT_NE(run(13, vrt::DELETE_RECORD), vrt::REQUEST_COMPLETED);
    EXPECT_EQ(meanwhile->why, "");
    // The last message must be the one for records added in the meantime.
    EXPECT_EQ(testsupport::presenter().calls("message").back().text, vrt::recordsAddedText());
    // Nothing was deleted: the category keeps its count and its row.
    EXPECT_EQ(query("SELECT COUNT(*) FROM Passwords WHERE KATEGORIJAID = " + category)[0], inIt);
    EXPECT_EQ(query("SELECT COUNT(*) FROM PasswordsKategorija WHERE ID = " + category)[0], "1");
}

namespace {
class NotesPasswordsForms : public OrganiserListsTest {};
} // namespace

// Every text the forms and the backup window put through the translator, messages included,
// has an English row in the shipped table.
TEST_F(NotesPasswordsForms, EveryTextOfTheFormsHasAnEnglishRow)
{
    fill();
    controls::registerBuiltInControls();
    std::set<QString> asked;
    // The translator records every text it is asked for and returns it unchanged.
    FormEnv env([&asked](const QString& t) {
        asked.insert(t);
        return t;
    });
    env.dataFolder = m_folder->path();
    testsupport::ScopedDialogRunner r([](QDialog& d) {
        // ZIP is clicked with no destination chosen, and generate is clicked with length 2, so
        // their message texts also pass through the translator.
        if (auto* zip = d.findChild<QPushButton*>("?ZIP"))
            QTest::mouseClick(zip, Qt::LeftButton); // no destination: a message
        if (auto* generate = d.findChild<QPushButton*>("?BUTTON1")) {
            d.findChild<QSpinBox*>("?LN:PASSLENGTH")->setValue(2);
            QTest::mouseClick(generate, Qt::LeftButton);
        }
        d.reject();
        return d.result();
    });
    Access(Tbl::Notes).clearBuffer();
    // Unary + turns each captureless lambda into a plain function pointer, so the four form calls
    // share one type in the initializer list. Each form gets the request it needs first.
    for (auto form : {+[](const FormEnv& e) { GLOBALREQUEST = vrt::INSERT_RECORD; F_Notes(e); },
                      +[](const FormEnv& e) { GLOBALREQUEST = vrt::INSERT_RECORD; F_PASS_Password(e); },
                      +[](const FormEnv& e) { GLOBALREQUEST = vrt::DELETE_RECORD; F_PASS_Kategorija(e); },
                      +[](const FormEnv& e) { W_Backup(e, QString()); }})
        form(env);
    // At least 25 distinct texts must have been asked for before their English rows are checked.
    ASSERT_GE(asked.size(), 25u);
    testsupport::expectEnglishRows(asked);
}

// The category picker opens in the categories' creation order, where typing a number finds
// that category, bands its rows, and sorts by real header clicks: a click sorts by the column
// ("[+]"), a second reverses it ("[-]"), Shift+click goes back to the creation order.
TEST_F(NotesPasswordsForms, TheCategoryListSortsByItsHeadersAndFindsANumberTyped)
{
    fill();
    // Three categories are added in a known order after the sample data; their mixed-case names
    // make the sort order visible.
    for (const char* name : {"zadnja", "Alfa", "beta"}) {
        Access(Tbl::PasswordsKategorija).clearBuffer();
        PASK().NAZIV = name;
        ASSERT_EQ(Access(Tbl::PasswordsKategorija).Insert(), 0);
    }
    // The highest ID is typed into the list later to find that category.
    const std::string lastId = query("SELECT MAX(ID) FROM PasswordsKategorija")[0];
    FormEnv env;
    env.dataFolder = m_folder->path();
    QStringList seen; // the three names in the list's order and the header, after each step
    QString typedFinds, band;
    testsupport::ScopedDialogRunner r([&](QDialog& d) {
        auto* view = d.findChild<vrt::BrowseView*>("?List");
        d.show();
        EXPECT_TRUE(testsupport::waitFor([&] { return view->isVisible(); }));
        // T_PASS_Kategorija is called with false below, and the select button must stay hidden.
        EXPECT_FALSE(d.findChild<QPushButton*>("?SELECT")->isVisibleTo(&d)) << "no picking without the select request";
        QHeaderView* header = view->horizontalHeader();
        // Records the order of only the three added names, leaving out sample categories, followed
        // by the name column's header text.
        const auto note = [&] {
            QStringList names;
            for (const auto& row : view->browse().model().rows())
                names << row.cells[0];
            seen << names.filter(QRegularExpression("^(zadnja|Alfa|beta)$")).join(',') + " "
                        + header->model()->headerData(0, Qt::Horizontal).toString();
        };
        // Clicks the middle of the first header section, with the given keys held.
        const auto clickName = [&](Qt::KeyboardModifiers held) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, held, QPoint(header->sectionSize(0) / 2, header->height() / 2));
            note();
        };
        note();
        clickName({});
        clickName({});
        clickName(Qt::ShiftModifier);
        view->setFocus();
        // Typing the digits of the highest ID must select that category.
        QTest::keyClicks(view, QString::fromStdString(lastId));
        typedFinds = view->browse().selectedId().toString();
        // Records the first row's background colour and whether the second row has any background,
        // to show that the rows alternate.
        band = view->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>().name() + " "
               + (view->model()->index(1, 0).data(Qt::BackgroundRole).isValid() ? "banded" : "plain");
        d.reject();
        return d.result();
    });
    // Even though the dialog is rejected, the call reports the request as completed.
    EXPECT_EQ(T_PASS_Kategorija(env, false), vrt::REQUEST_COMPLETED);
    // The four states are creation order, ascending by name, descending by name, and creation
    // order again after Shift+click. The header marks ascending with [+] and descending with [-].
    EXPECT_EQ(seen, (QStringList{"zadnja,Alfa,beta Naziv", "Alfa,beta,zadnja Naziv[+]", "zadnja,beta,Alfa Naziv[-]",
                                 "zadnja,Alfa,beta Naziv"}));
    EXPECT_EQ(typedFinds.toStdString(), lastId);
    EXPECT_EQ(band, "#eaf4ff plain") << "the 1st, 3rd ... rows carry the band colour";
}

// The note form opens in its first field that can be written, the contact's number; a letter
// typed there at once is refused with a word beside the field, which covers no other field and
// goes again after a moment, not lost without a sign.
TEST_F(NotesPasswordsWindow, ALetterTypedIntoTheNotesNumberFieldIsRefusedWithASign)
{
    testsupport::ScopedDialogRunner r([&](QDialog& d) {
        auto& form = dynamic_cast<vrt::UpdateDialog&>(d);
        d.show();
        EXPECT_TRUE(testsupport::waitFor([&] { return d.isVisible(); }));
        QLineEdit* contact = form.entry("NOTE:KONTAKTID");
        // Focus starts in the contact number, since the note ID field is read-only.
        EXPECT_EQ(d.focusWidget(), contact);
        EXPECT_TRUE(form.entry("NOTE:ID")->isReadOnly());
        contact->clear();
        // Shift+N types an upper-case letter into the focused field.
        QTest::keyClick(d.focusWidget(), Qt::Key_N, Qt::ShiftModifier);
        auto* sign = d.findChild<QLabel*>("?REFUSED");
        EXPECT_NE(sign, nullptr);
        // Returns early when the sign is missing, so the checks below never dereference a null
        // pointer.
        if (!sign)
            return int(QDialog::Rejected);
        EXPECT_TRUE(sign->isVisible());
        EXPECT_EQ(sign->text(), "Taj se znak ovdje ne može upisati.");
        // The refused letter must not reach the field.
        EXPECT_EQ(contact->text(), "");
        // Beside the field that refused the key, level with it, and over none of the others.
        const QRect at = sign->geometry();
        // The field's rectangle is taken in global coordinates, which is the frame the sign's
        // geometry is compared in.
        const QRect field(contact->mapToGlobal(QPoint(0, 0)), contact->size());
        // Beside means the two rectangles do not overlap horizontally; level means they do overlap
        // vertically.
        EXPECT_TRUE(at.left() > field.right() || at.right() < field.left()) << "not beside the field";
        EXPECT_TRUE(at.top() <= field.bottom() && at.bottom() >= field.top()) << "not level with the field";
        // The sign must not overlap any other visible entry field.
        for (QLineEdit* other : d.findChildren<QLineEdit*>()) {
            if (other != contact && other->isVisible()) {
                EXPECT_FALSE(at.intersects(QRect(other->mapToGlobal(QPoint(0, 0)), other->size()))) << other->objectName().toStdString();
            }
        }
        // The sign must hide again within 6000 ms.
        EXPECT_TRUE(testsupport::waitFor([&] { return !sign->isVisible(); }, 6000)) << "the sign stays";
        // A digit is still accepted after the refusal.
        QTest::keyClick(d.focusWidget(), Qt::Key_4);
        EXPECT_EQ(contact->text(), "4");
        return int(QDialog::Rejected);
    });
    // The script returns Rejected, so the insert ends as cancelled.
    EXPECT_EQ(run(15, vrt::INSERT_RECORD), vrt::REQUEST_CANCELLED);
}
