/*
 * Tests the search's match-type window, value window and query wizard. A small helper builds a
 * one-field search, and two subclasses replace the hooks that would open nested dialogs, so each
 * test can answer them from a callback. The tests check which match types each field type offers
 * and how the radio buttons are laid out. They cover how Insert, Change, Delete, OK, Save and
 * cancel change a field's criteria, and how range bounds are validated as numbers or as text. They
 * also cover how date and number entries read through the field's picture, the length limit on
 * values, help, and how the wizard moves between its pages and offers Load and Save.
 */
#include <functional>
#include <gtest/gtest.h>

#include "extensions/QbeGlobal.h"
#include "extensions/QbeWindows.h"
#include "runtime/DateTime.h"
#include "runtime/Pictures.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace DTRV;

namespace {

// Creates a search with one field X of the given type and picture; INIT runs before ADDFIELD, and
// the tests reach the field through currentField() without selecting it first.
struct Search {
    GLOBALCLASS global;
    SEARCHCLASS s;
    explicit Search(int type, const QString& picture = {})
    {
        s.INIT(global, "Test");
        s.ADDFIELD("F", "F", "X", "X", type, picture);
    }
};

// The value window answered by the test.
struct ScriptedMatchType : MatchTypeWindow {
    using MatchTypeWindow::MatchTypeWindow;
    // Whatever this callback returns is what asking for a value reports: false acts as a cancelled
    // value dialog, and true keeps any value the callback wrote into the criterion.
    std::function<bool(QbeCriterion&)> value;
    bool askValue(const SEARCHCLASS::Field&, QbeCriterion& c) override { return value(c); }
};

// The match-type window answered by the test.
struct ScriptedWizard : QueryWizard {
    using QueryWizard::QueryWizard;
    // Stands in for the match-type window the wizard would open, returning the result that window
    // would give.
    std::function<int()> matchType;
    int matchTypeWindow() override { return matchType(); }
};

// Collects the match-type indexes whose radio buttons are visible within the window, so hidden
// types drop out of the list.
std::vector<int> shownTypes(MatchTypeWindow& w)
{
    std::vector<int> out;
    for (int t = 0; t < MATCHTYPE_COUNT; ++t)
        if (w.radio(t)->isVisibleTo(&w))
            out.push_back(t);
    return out;
}

TEST(QbeWindows, MatchTypesOfferedByFieldTypeWithoutGaps)
{
    struct Case {
        int type;
        std::vector<int> offered;
    };
    // Each list gives the radio indexes a field type shows; for example, a check field offers only
    // 0, 1 and 2.
    const std::vector<Case> cases = {
        {FIELD_STRING, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {FIELD_NUMBER, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {FIELD_PICTURE, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {FIELD_DATE, {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17}},
        {FIELD_TEXT, {0, 1, 2, 9, 10, 11, 12}},
        {FIELD_CHECK, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        Search q(c.type);
        MatchTypeWindow w(q.s);
        w.show();
        EXPECT_EQ(shownTypes(w), c.offered) << c.type;
        // The date types stand right below "outside range": no room is left between them.
        if (c.type == FIELD_DATE) {
            // The step from radio 8 to radio 13 must equal the step from 7 to 8, so the hidden
            // radios 9 to 12 leave no blank space.
            const int gap = w.radio(13)->y() - w.radio(8)->y();
            EXPECT_EQ(gap, w.radio(8)->y() - w.radio(7)->y());
        }
        // A search built only with INIT and ADDFIELD offers neither Load nor Help here.
        EXPECT_FALSE(w.button("Load")->isVisibleTo(&w)); // nothing to load from
        EXPECT_FALSE(w.button("Help")->isVisibleTo(&w));
    }
}

TEST(QbeWindows, InsertThenCancelKeepsTheIgnoredCriterionAndOkDropsIt)
{
    Search q(FIELD_STRING);
    ScriptedMatchType w(q.s);
    // The value dialog is cancelled, so Insert leaves only an ignored criterion.
    w.value = [](QbeCriterion&) { return false; };
    w.show();
    w.insert();
    ASSERT_EQ(q.s.currentField()->CRITERIACOUNT(), 1);
    EXPECT_EQ(q.s.currentField()->CRITERION[0].type, MATCHTYPE_IGNOREFIELD);
    // OK with nothing but the ignored criterion returns 0 and removes it, leaving the field with
    // no criteria.
    QTest::mouseClick(w.button("OK"), Qt::LeftButton);
    EXPECT_EQ(w.result(), 0);
    EXPECT_EQ(q.s.currentField()->CRITERIACOUNT(), 0);
}

// The empty criterion a field starts with is not a criterion: picking a type for it asks for
// the value, and only a value the user gave makes it one.
TEST(QbeWindows, APickedMatchTypeBecomesACriterionOnlyWithAValue)
{
    struct Case {
        const char* name;
        bool confirm;
        int expectResult;
    };
    // When the value is cancelled, the radio stays unchecked and OK returns 0 with no criterion;
    // when a value is given, OK returns the picked type and the criterion keeps that value.
    for (const Case& c : {Case{"value cancelled", false, 0}, Case{"value given", true, MATCHTYPE_CONTAINS}}) {
        Search q(FIELD_STRING);
        ScriptedMatchType w(q.s);
        int asked = 0;
        w.value = [&](QbeCriterion& v) {
            ++asked;
            EXPECT_EQ(v.type, MATCHTYPE_CONTAINS) << c.name;
            v.value = QStringLiteral("Čakovec");
            return c.confirm;
        };
        w.show();
        // Clicks inside the radio button near its top-left corner, which triggers the request for
        // a value exactly once.
        QTest::mouseClick(w.radio(MATCHTYPE_CONTAINS), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(asked, 1) << c.name;
        EXPECT_EQ(w.radio(MATCHTYPE_CONTAINS)->isChecked(), c.confirm) << c.name;
        QTest::mouseClick(w.button("OK"), Qt::LeftButton);
        EXPECT_EQ(w.result(), c.expectResult) << c.name;
        ASSERT_EQ(q.s.currentField()->CRITERIACOUNT(), c.confirm ? 1 : 0) << c.name;
        if (c.confirm) {
            EXPECT_EQ(q.s.currentField()->CRITERION[0].value, QStringLiteral("Čakovec"));
        }
    }
    // Change on the empty criterion works like Insert.
    Search q(FIELD_STRING);
    ScriptedMatchType w(q.s);
    w.value = [](QbeCriterion& v) {
        v.value = QStringLiteral("Đ");
        return true;
    };
    w.show();
    QTest::mouseClick(w.button("Change"), Qt::LeftButton);
    ASSERT_EQ(q.s.currentField()->CRITERIACOUNT(), 1);
    // Change on the empty criterion uses the search's default string match type, as Insert does.
    EXPECT_EQ(q.s.currentField()->CRITERION[0].type, q.s.DEFAULTMATCH_STRING);
    EXPECT_EQ(q.s.currentField()->CRITERION[0].value, QStringLiteral("Đ"));
}

TEST(QbeWindows, InsertsAndTypesThenCancelRestores)
{
    Search q(FIELD_STRING);
    // The window opens with one real criterion, so cancelling must bring back exactly that one.
    q.s.ADDCRITERION(MATCHTYPE_EQUALS, "Horvat");
    {
        ScriptedMatchType w(q.s);
        int n = 0;
        w.value = [&](QbeCriterion& c) {
            c.value = QStringLiteral("v%1").arg(++n);
            return true;
        };
        w.show();
        w.insert();
        w.insert();
        EXPECT_EQ(q.s.currentField()->CRITERIACOUNT(), 3);
        // Inserted criteria are appended after the existing one, at index 2 for the second insert,
        // with the default string type.
        EXPECT_EQ(q.s.currentField()->CRITERION[2].type, q.s.DEFAULTMATCH_STRING);
        w.reject();
        // reject() gives -1, and the two inserted criteria are undone.
        EXPECT_EQ(w.result(), -1);
        ASSERT_EQ(q.s.currentField()->CRITERIACOUNT(), 1);
        EXPECT_EQ(q.s.currentField()->CRITERION[0].value, "Horvat");
    }
    {
        MatchTypeWindow w(q.s);
        w.show();
        // A radio button changes the highlighted criterion's type and its description.
        QTest::mouseClick(w.radio(MATCHTYPE_CONTAINS), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(q.s.currentField()->CRITERION[0].type, MATCHTYPE_CONTAINS);
        w.accept();
        // With one criterion, accepting returns that criterion's match type.
        EXPECT_EQ(w.result(), MATCHTYPE_CONTAINS);
    }
    {
        ScriptedMatchType w(q.s);
        w.value = [](QbeCriterion& c) {
            c.value = "x";
            return true;
        };
        w.show();
        w.insert();
        w.accept();
        // Once the field holds two criteria, the result is 100 rather than any single match type.
        EXPECT_EQ(w.result(), 100);
    }
    {
        MatchTypeWindow w(q.s);
        w.show();
        w.criteria()->setFocus();
        // Two Deletes remove both criteria left by the previous block.
        QTest::keyClick(w.criteria(), Qt::Key_Delete);
        QTest::keyClick(w.criteria(), Qt::Key_Delete);
        // Deleting the last one leaves an ignored one to work on.
        ASSERT_EQ(q.s.currentField()->CRITERIACOUNT(), 1);
        EXPECT_EQ(q.s.currentField()->CRITERION[0].type, MATCHTYPE_IGNOREFIELD);
    }
}

TEST(QbeWindows, RangeMustRise)
{
    Search q(FIELD_NUMBER);
    // The lower and upper bounds are equal, which does not count as a rising range.
    QbeCriterion c{MATCHTYPE_INSIDERANGE, "5", "5"};
    ValueWindow w(q.s, *q.s.currentField(), c);
    int beeps = 0;
    QObject::connect(&w, &ValueWindow::beep, [&] { ++beeps; });
    w.show();
    w.accept();
    EXPECT_EQ(beeps, 1);
    // A refused range beeps and keeps the window open so the bound can be corrected.
    EXPECT_TRUE(w.isVisible());
    w.upper()->setText("6");
    w.accept();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // On success the typed upper bound is written back into the criterion's limit.
    EXPECT_EQ(c.limit, "6");

    // A lower start than the lower limit starts equal to it; text compares as text.
    QbeCriterion t{MATCHTYPE_INSIDERANGE, "9", "3"};
    ValueWindow w2(q.s, *q.s.currentField(), t);
    EXPECT_EQ(w2.upper()->text(), "9");
}

// A new range on a number field compares its bounds as numbers, whatever the criterion
// started with: 9 to 10 is a range there, and text is no bound; on a string field the bounds
// compare as text.
TEST(QbeWindows, NumberFieldsCompareRangeBoundsAsNumbers)
{
    struct Case {
        int type;
        const char *lower, *upper;
        bool accepted;
    };
    // Number, picture and other fields compare "9" and "10" as numbers and refuse text or an empty
    // bound; a string field compares them as text, so "9" to "10" falls and "10" to "9" rises.
    const Case cases[] = {
        {FIELD_NUMBER, "9", "10", true},   {FIELD_PICTURE, "9", "10", true}, {FIELD_OTHER, "9", "10", true},
        {FIELD_NUMBER, "10", "9", false},  {FIELD_NUMBER, "9", "x", false},  {FIELD_PICTURE, "", "10", false},
        {FIELD_STRING, "9", "10", false},  {FIELD_STRING, "10", "9", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.type << ": " << k.lower << " to " << k.upper);
        Search q(k.type);
        QbeCriterion c{MATCHTYPE_INSIDERANGE, "", ""};
        ValueWindow w(q.s, *q.s.currentField(), c);
        int beeps = 0;
        QObject::connect(&w, &ValueWindow::beep, [&] { ++beeps; });
        w.show();
        w.lower()->setText(k.lower);
        w.upper()->setText(k.upper);
        w.accept();
        EXPECT_EQ(beeps, k.accepted ? 0 : 1);
        EXPECT_EQ(w.result(), k.accepted ? QDialog::Accepted : QDialog::Rejected);
        // A refused range leaves the limit as it started, empty.
        EXPECT_EQ(c.limit, k.accepted ? k.upper : "");
    }
}

// Save closes the window keeping the criteria, and its result says what the field holds.
TEST(QbeWindows, SaveSaysWhatTheFieldHolds)
{
    // Allows load and save, and a SAVE that reports success, so the Save button can close the
    // window.
    struct Saving : SEARCHCLASS {
        bool canLoadSave() const override { return true; }
        int SAVE(int) override { return 0; }
    } s;
    GLOBALCLASS global;
    s.INIT(global, "Test");
    s.ADDFIELD("F", "F", "X", "X", FIELD_STRING);
    s.ADDCRITERION(MATCHTYPE_EQUALS, "Horvat");
    MatchTypeWindow w(s);
    w.show();
    w.button("Save")->click();
    // The result is the match type of the field's one criterion, and Save removes nothing.
    EXPECT_EQ(w.result(), MATCHTYPE_EQUALS);
    EXPECT_EQ(s.currentField()->CRITERIACOUNT(), 1);
}

TEST(QbeWindows, DateValuesTravelAsDayNumbers)
{
    Search q(FIELD_DATE);
    QbeCriterion c{MATCHTYPE_EQUALS, "", ""};
    ValueWindow w(q.s, *q.s.currentField(), c);
    // An equals criterion has no upper-bound entry, only the lower one.
    EXPECT_EQ(w.upper(), nullptr);
    w.lower()->setText("15.3.2024");
    w.accept();
    // The date is stored as the text of its day number from vrt::dayFromDate, not as the typed
    // text.
    EXPECT_EQ(c.value.toInt(), vrt::dayFromDate(QDate(2024, 3, 15)));
}

// The entry shows a date by the field's picture and OK takes it back as it stands, or as
// typed anew the way the picture writes it; day.month.year is understood whatever the picture.
// What is no date beeps and keeps the window open.
TEST(QbeWindows, DateEntriesReadThroughTheFieldsPicture)
{
    const QDate date(2024, 3, 15);
    const int day = vrt::dayFromDate(date);
    // With an empty picture the entry is expected to show "15.03.2024"; each other picture is
    // expected to show what vrt::picture::writeDate produces for it.
    for (const char* picture : {"", "@d6", "@d6.", "@d10", "@d10-", "@d2", "@d5.", "@d12", "@d17"}) {
        SCOPED_TRACE(picture);
        Search q(FIELD_DATE, picture);
        SEARCHCLASS& s = q.s;
        const QString written = *picture ? vrt::picture::writeDate(date, picture) : QStringLiteral("15.03.2024");
        struct Step {
            QString typed; // null: the entry as the window opened it
            bool taken;
        };
        // The steps are: the entry left as opened, the picture's own form typed anew,
        // day.month.year, an impossible date, and text that is no date; the last two must be
        // refused.
        const Step steps[] = {{{}, true}, {written, true}, {"15.3.2024", true}, {"31.2.2024", false}, {"nije datum", false}};
        for (const Step& step : steps) {
            SCOPED_TRACE(step.typed.toStdString());
            QbeCriterion c{MATCHTYPE_EQUALS, QString::number(day), ""};
            ValueWindow w(s, *s.currentField(), c);
            int beeps = 0;
            QObject::connect(&w, &ValueWindow::beep, [&] { ++beeps; });
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            EXPECT_EQ(w.lower()->text(), written);
            if (!step.typed.isNull()) {
                w.lower()->selectAll();
                QTest::keyClicks(w.lower(), step.typed);
            }
            // Clearing the value first means a refused step leaves it empty, which shows that OK
            // wrote nothing.
            c.value.clear();
            QTest::keyClick(w.lower(), Qt::Key_Return);
            EXPECT_EQ(beeps, step.taken ? 0 : 1);
            EXPECT_EQ(w.isVisible(), !step.taken);
            EXPECT_EQ(c.value, step.taken ? QString::number(day) : QString());
        }
    }
}

// A number entry shows and reads the field's picture (its decimal sign and thousands) or the
// plain number, and the criterion holds the number, so the filter compares numbers; a text
// that is no number of the field beeps, alone or in a range.
TEST(QbeWindows, NumberEntriesReadThroughTheFieldsPicture)
{
    struct Case {
        int type;
        const char* picture;
        const char* stored;    // the criterion's value as the window opens
        const char* shown;     // what the entry shows of it
        const char* typed;
        const char* value;     // the criterion afterwards; null: refused
    };
    // Each row is one picture with one typed text; for example, "12,50" on the "1.234,50" picture
    // is taken as "12.50", while "12,5x" is refused.
    const Case cases[] = {
        {FIELD_PICTURE, "@n-14.`2", "1234.5", "1.234,50", "12,50", "12.50"},
        {FIELD_PICTURE, "@n-14.`2", "1234.5", "1.234,50", "1.234,50", "1234.50"},
        {FIELD_PICTURE, "@n-14.`2", "1234.5", "1.234,50", "-1.234,5", "-1234.5"},
        {FIELD_PICTURE, "@n-14.`2", "1234.5", "1.234,50", "12.5", "12.5"},
        {FIELD_PICTURE, "@n-14.`2", "1234.5", "1.234,50", "12,5x", nullptr},
        {FIELD_PICTURE, "@n-14.`2", "1234.5", "1.234,50", "1.23,4", nullptr},
        {FIELD_NUMBER, "@n10.2", "7", "7.00", "1,234.5", "1234.5"},
        {FIELD_NUMBER, "@n(10.2)", "-5", "(5.00)", "(12.25)", "-12.25"},
        {FIELD_NUMBER, "@n10.2-", "-5", "5.00-", "3.10-", "-3.10"},
        {FIELD_OTHER, "@n~kn ~10`2", "3", "kn 3,00", "kn 4,5", "4.5"},
        {FIELD_NUMBER, "@n9", "5", "5", "1.234", nullptr}, // shown back as "1", it would become 1
        {FIELD_NUMBER, "@n9", "5", "5", "1,234", "1234"},
        {FIELD_NUMBER, "@n9", "5", "5", "7.0", "7.0"},
        {FIELD_NUMBER, "@n10.2", "7", "7.00", "12.345", nullptr},
        {FIELD_NUMBER, "@n10.2", "7", "7.00", "12.340", "12.340"},
        {FIELD_PICTURE, "@n-14.`2", "1234.5", "1.234,50", "12,125", nullptr},
        {FIELD_NUMBER, "", "42", "42", "42.25", "42.25"},
        {FIELD_NUMBER, "", "42", "42", "12,50", nullptr},
        {FIELD_OTHER, "", "42", "42", "Horvat", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.picture) + " " + k.typed);
        Search q(k.type, k.picture);
        SEARCHCLASS& s = q.s;
        // Each case also runs as a range whose upper bound "999999" exceeds every accepted value,
        // so only the lower entry decides acceptance.
        for (const int match : {MATCHTYPE_EQUALS, MATCHTYPE_INSIDERANGE}) {
            SCOPED_TRACE(match);
            const bool ranged = match == MATCHTYPE_INSIDERANGE;
            QbeCriterion c{match, k.stored, ranged ? "999999" : ""};
            ValueWindow w(s, *s.currentField(), c);
            int beeps = 0;
            QObject::connect(&w, &ValueWindow::beep, [&] { ++beeps; });
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            EXPECT_EQ(w.lower()->text(), k.shown);
            w.lower()->selectAll();
            QTest::keyClicks(w.lower(), k.typed);
            QTest::keyClick(w.lower(), Qt::Key_Return);
            EXPECT_EQ(beeps, k.value ? 0 : 1);
            EXPECT_EQ(w.isVisible(), !k.value);
            // A refused entry leaves the criterion at its stored value.
            EXPECT_EQ(c.value, k.value ? QString(k.value) : QString(k.stored));
            if (k.value && !ranged) {
                // The equals filter puts the number text straight after "F:X=", for example
                // "F:X=1234.50", so it compares as a number and not as quoted text.
                EXPECT_EQ(criterionFilter(s.currentField()->filterField(), c), QStringLiteral("F:X=") + k.value);
            }
        }
    }
}

TEST(QbeWindows, HelpIsThereWhenTheApplicationNamesIt)
{
    // Supplies a translation only for the help id, so Help appears only because the application
    // names a text for it.
    struct Texts : GLOBALCLASS {
        QString TRANSLATE(const QString& key) override
        {
            return key == QLatin1String("App:MatchHelp") ? QStringLiteral("How to compare") : GLOBALCLASS::TRANSLATE(key);
        }
    } texts;
    SEARCHCLASS s;
    s.INIT(texts, "Test");
    s.ADDFIELD("F", "F", "X", "X", FIELD_STRING);
    s.HELPID_CRITERIA = "App:MatchHelp";
    MatchTypeWindow w(s);
    w.show();
    ASSERT_TRUE(w.button("Help")->isVisibleTo(&w));
    EXPECT_EQ(w.property("helpId").toString(), "App:MatchHelp");
    testsupport::presenter().clear();
    QTest::mouseClick(w.button("Help"), Qt::LeftButton);
    // The Help button and the F1 key each present the translated text once, so two texts are
    // expected.
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_EQ(testsupport::presenter().takeTexts(), QStringList({"How to compare", "How to compare"}));
}

TEST(QbeWindows, AValueTooLongIsRefusedNotCut)
{
    Search q(FIELD_STRING);
    QbeCriterion c{MATCHTYPE_BEGINSWITH, "", ""};
    ValueWindow w(q.s, *q.s.currentField(), c);
    w.show();
    testsupport::presenter().clear();
    // 100 characters comes first; the refusal keeps the window open, so the 99-character accept
    // that follows still applies.
    for (int n : {100, 99}) {
        w.lower()->setText(QString(n, QChar(0x17D))); // "Ž"
        w.accept();
        EXPECT_EQ(w.isVisible(), n > 99) << n;
    }
    // The limit message appears only once, for the 100-character value.
    EXPECT_EQ(testsupport::presenter().takeTexts(), QStringList{"A search value may be at most 99 characters long."});
    EXPECT_EQ(c.value, QString(99, QChar(0x17D)));
    // Nor does the search take one from a program.
    EXPECT_FALSE(q.s.ADDCRITERION(MATCHTYPE_EQUALS, QString(100, QLatin1Char('a'))));
    EXPECT_EQ(q.s.currentField()->CRITERIACOUNT(), 0);
}

TEST(QbeWindows, WizardPages)
{
    Search q(FIELD_STRING);
    q.s.ADDFIELD("F", "F", "Y", "Y", FIELD_NUMBER);
    // The wizard opens on page 5, where Next is disabled; on page 1 Previous is disabled.
    q.s.WIZARDPAGE = 5;
    ScriptedWizard w(q.s);
    w.show();
    EXPECT_EQ(w.page(), 5);
    EXPECT_FALSE(w.button("Next")->isEnabled());
    QTest::mouseClick(w.button("Previous"), Qt::LeftButton);
    EXPECT_EQ(w.page(), 4);
    EXPECT_TRUE(w.button("Next")->isEnabled());
    w.setPage(1);
    EXPECT_FALSE(w.button("Previous")->isEnabled());
    w.setPage(3);
    // Page 3 lists one row per field, here X and Y.
    ASSERT_EQ(w.fieldList()->topLevelItemCount(), 2);
    int opened = 0;
    // Change on the selected field calls this callback, which adds the criterion "7" to the
    // current field and returns 1.
    w.matchType = [&] {
        ++opened;
        q.s.ADDCRITERION(MATCHTYPE_EQUALS, "7");
        return 1;
    };
    w.fieldList()->setCurrentItem(w.fieldList()->topLevelItem(1));
    QTest::mouseClick(w.button("Change"), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    // After Change, column 0 of that field's row shows "1", and the criteria list shows the new
    // value.
    EXPECT_EQ(w.fieldList()->topLevelItem(1)->text(0), "1");
    EXPECT_EQ(w.criteriaList()->topLevelItemCount(), 1);
    EXPECT_EQ(w.criteriaList()->topLevelItem(0)->text(0), "7");
}

// Step 2 offers Load only with a criteria set to load, and says so plainly when there is none.
TEST(QbeWindows, TheWizardsLoadStepOffersLoadOnlyWithASavedSet)
{
    // Allows load and save, lets the test decide whether a saved set exists, and counts the LOAD
    // calls, each of which reports success.
    struct Loading : SEARCHCLASS {
        bool stored = false;
        int loads = 0;
        bool canLoadSave() const override { return true; }
        bool hasSavedCriteria() const override { return stored; }
        int LOAD(int) override { return ++loads, 0; }
    };
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        Loading s;
        s.stored = stored;
        GLOBALCLASS global;
        s.INIT(global, "Test");
        s.ADDFIELD("F", "F", "X", "X", FIELD_STRING);
        s.WIZARDPAGE = 2;
        ScriptedWizard w(s);
        w.show();
        ASSERT_EQ(w.page(), 2);
        auto* text = w.findChild<QLabel*>("pageText2");
        ASSERT_TRUE(text);
        EXPECT_EQ(w.button("Load")->isVisibleTo(&w), stored);
        // The page text starts with "Press [Load]" only when a saved set exists.
        EXPECT_EQ(text->text().startsWith("Press [Load]"), stored) << text->text().toStdString();
        if (!stored)
            continue;
        EXPECT_TRUE(w.button("Load")->isEnabled());
        QTest::mouseClick(w.button("Load"), Qt::LeftButton);
        EXPECT_EQ(s.loads, 1);
        // A successful load moves straight on to page 3.
        EXPECT_EQ(w.page(), 3) << "a loaded set goes on to its criteria";
    }
    // A search that stores nothing has nothing to load either.
    Search q(FIELD_STRING);
    q.s.WIZARDPAGE = 2;
    ScriptedWizard w(q.s);
    w.show();
    EXPECT_FALSE(w.button("Load")->isVisibleTo(&w));
    EXPECT_EQ(w.findChild<QLabel*>("pageText2")->text(), "There is no saved criteria set to load.  Press [Next] to proceed.");
    // Nor does its save step offer a Save that cannot work.
    EXPECT_FALSE(w.button("Save")->isVisibleTo(&w));
    EXPECT_EQ(w.findChild<QLabel*>("pageText4")->text(), "Criteria cannot be saved in this search.  Press [Next] to proceed.");
}

} // namespace
