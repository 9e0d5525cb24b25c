// The one-key date commands: the arithmetic on day numbers for both week starts, and the keys
// reaching date fields of a window (and only writable ones).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "chrome/AlertKeys.h"
#include "runtime/QuickDate.h"
#include "chrome/QuickDateKeys.h"
#include "runtime/DateTime.h"

using MH::QUICKENDATECALCULATORCLASS;

namespace {
// Turns a calendar date into the day number that the calculator works on, so each case can be
// written as a readable date.
int day(int y, int m, int d) { return vrt::dayFromDate(QDate(y, m, d)); }
// Turns a day number back into ISO text, so a failed comparison prints two dates instead of two
// bare numbers.
QString text(int dayNumber) { return vrt::dateFromDay(dayNumber).toString(Qt::ISODate); }
} // namespace

TEST(QuickDate, DayNumbersGiveTheWeekday)
{
    EXPECT_EQ(day(1801, 1, 1), 4);
    // A day number of 4 gives weekday 4, and the three Sundays below give 0, so weekdays count
    // from Sunday as 0.
    EXPECT_EQ(QUICKENDATECALCULATORCLASS::weekday(4), 4); // 1801-01-01 was a Thursday
    for (int d : {day(2026, 12, 6), day(2010, 1, 3), day(1900, 1, 7)}) // Sundays
        EXPECT_EQ(QUICKENDATECALCULATORCLASS::weekday(d), 0) << text(d).toStdString();
    // Negative day numbers wrap into 0..6 instead of giving a negative remainder: day -1 comes out
    // as 6, the Saturday before the Sunday at 0.
    EXPECT_EQ(QUICKENDATECALCULATORCLASS::weekday(-1), 6);
}

TEST(QuickDate, KeysMoveTheDate)
{
    using K = QUICKENDATECALCULATORCLASS;
    // A week start of 0 means Sunday weeks and 1 means Monday weeks, as the groups of cases below
    // show.
    struct Case {
        int weekStart;
        QDate from;
        int key;
        QDate to;
    };
    // A key pressed on the date it would move to jumps a whole unit. 2026-01-31 is already a month
    // end, so MonthEndKey goes on to 2026-02-28, and in 2024 to 2024-02-29.
    const Case cases[] = {
        {0, {2026, 12, 9}, K::PlusKey, {2026, 12, 10}},
        {0, {2026, 12, 31}, K::PlusKey, {2027, 1, 1}},
        {0, {2024, 3, 1}, K::MinusKey, {2024, 2, 29}},
        // Week start and end, Monday weeks: 2026-12-09 is a Wednesday.
        {1, {2026, 12, 9}, K::WeekStartKey, {2026, 12, 7}},
        {1, {2026, 12, 7}, K::WeekStartKey, {2026, 11, 30}}, // on a Monday: the Monday before
        {1, {2026, 12, 13}, K::WeekStartKey, {2026, 12, 7}}, // Sunday ends the Monday week
        {1, {2026, 12, 9}, K::WeekEndKey, {2026, 12, 13}},
        {1, {2026, 12, 13}, K::WeekEndKey, {2026, 12, 20}}, // on a Sunday: the next Sunday
        {1, {2026, 12, 12}, K::WeekEndKey, {2026, 12, 13}},
        // Sunday weeks.
        {0, {2026, 12, 9}, K::WeekStartKey, {2026, 12, 6}},
        {0, {2026, 12, 6}, K::WeekStartKey, {2026, 11, 29}}, // on a Sunday: the Sunday before
        {0, {2026, 12, 9}, K::WeekEndKey, {2026, 12, 12}},
        {0, {2026, 12, 12}, K::WeekEndKey, {2026, 12, 19}}, // on a Saturday: the next one
        {0, {2026, 12, 6}, K::WeekEndKey, {2026, 12, 12}},
        // Months.
        {0, {2026, 3, 15}, K::MonthStartKey, {2026, 3, 1}},
        {0, {2026, 3, 1}, K::MonthStartKey, {2026, 2, 1}},
        {0, {2026, 1, 1}, K::MonthStartKey, {2025, 12, 1}},
        {0, {2026, 1, 31}, K::MonthEndKey, {2026, 2, 28}},
        {0, {2024, 1, 31}, K::MonthEndKey, {2024, 2, 29}},
        {0, {2026, 1, 15}, K::MonthEndKey, {2026, 1, 31}},
        {0, {2026, 12, 31}, K::MonthEndKey, {2027, 1, 31}},
        {0, {2026, 11, 30}, K::MonthEndKey, {2026, 12, 31}},
        // Years.
        {0, {2010, 1, 1}, K::YearStartKey, {2009, 1, 1}},
        {0, {2010, 6, 30}, K::YearStartKey, {2010, 1, 1}},
        {0, {2010, 12, 31}, K::YearEndKey, {2011, 12, 31}},
        {1, {2010, 6, 30}, K::YearEndKey, {2010, 12, 31}},
        // Other keys leave the date.
        {0, {2010, 6, 30}, 65, {2010, 6, 30}},
        {0, {2010, 6, 30}, K::TodayKey | cfckeys::ShiftBit, {2010, 6, 30}},
    };
    for (const Case& c : cases) {
        // Each case gets its own calculator, so the week start of one case cannot carry into the
        // next.
        QUICKENDATECALCULATORCLASS calc;
        calc.INIT(uint8_t(c.weekStart));
        // CALCNEWDATE takes a day number and a key code and returns the new day number. A key it
        // does not know returns the day it was given.
        const int got = calc.CALCNEWDATE(vrt::dayFromDate(c.from), c.key);
        EXPECT_EQ(text(got), c.to.toString(Qt::ISODate))
            << c.from.toString(Qt::ISODate).toStdString() << " key " << c.key << " week start " << c.weekStart;
    }
}

TEST(QuickDate, TodayAndFieldsWithoutADate)
{
    const int today = day(2026, 12, 9);
    // Overriding today() pins "today" to 2026-12-09, so TodayKey and the empty-field cases do not
    // depend on the clock.
    struct OnADay : QUICKENDATECALCULATORCLASS {
        int32_t day = 0;
        int32_t today() const override { return day; }
    } calc;
    calc.day = today;
    // TodayKey ignores the date it is given and returns today.
    EXPECT_EQ(calc.CALCNEWDATE(day(2001, 5, 5), QUICKENDATECALCULATORCLASS::TodayKey), today);
    // An empty field counts from today rather than from the calendar's first day.
    EXPECT_EQ(calc.CALCNEWDATE(vrt::NoDate, QUICKENDATECALCULATORCLASS::PlusKey), today + 1);
    // An empty field counts from today: 2026-12-09 is not the first of its month, so MonthStartKey
    // gives 2026-12-01 rather than the month before.
    EXPECT_EQ(text(calc.CALCNEWDATE(vrt::NoDate, QUICKENDATECALCULATORCLASS::MonthStartKey)), "2026-12-01");
    // Nothing past the last date.
    EXPECT_EQ(calc.CALCNEWDATE(vrt::LastDay, QUICKENDATECALCULATORCLASS::PlusKey), vrt::LastDay);
    EXPECT_EQ(calc.CALCNEWDATE(vrt::LastDay, QUICKENDATECALCULATORCLASS::YearEndKey), vrt::LastDay);
}

// A line edit's date is read and written through its picture; one in the stored form is read
// too, and an empty one counts from today.
TEST(QuickDate, LineEditsKeepTheirPicture)
{
    const QDate today = QDate::currentDate();
    struct Case {
        QString picture, text;
        int key;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("d6."), QStringLiteral("15.03.2026"), Qt::Key_M, QStringLiteral("01.03.2026")},
        {QStringLiteral("d6"), QStringLiteral("15/03/2026"), Qt::Key_R, QStringLiteral("31/12/2026")},
        {QStringLiteral("d2"), QStringLiteral("03/15/2026"), Qt::Key_H, QStringLiteral("03/31/2026")},
        {QStringLiteral("d10-"), QStringLiteral("2026-03-15"), Qt::Key_Y, QStringLiteral("2026-01-01")},
        {QStringLiteral("d12"), QStringLiteral("20260315"), Qt::Key_W, QStringLiteral("20260309")},
        {QStringLiteral("d6."), QStringLiteral("2026-03-15"), Qt::Key_R, QStringLiteral("31.12.2026")},
        {QStringLiteral("d6."), QString(), Qt::Key_T, today.toString(QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("d17"), QLocale().toString(QDate(2026, 3, 15), QLocale::ShortFormat), Qt::Key_R,
         QLocale().toString(QDate(2026, 12, 31), QLocale::ShortFormat)},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* field = new QLineEdit(c.text, &window);
        field->setProperty("picture", c.picture);
        MH::QUICKENDATECLASS keys;
        // With 1 as the second argument, Key_W moves Sunday 2026-03-15 to Monday 2026-03-09, the
        // Monday-week result.
        keys.INIT(&window, 1);
        QTest::keyClick(field, Qt::Key(c.key));
        EXPECT_EQ(field->text(), c.expected) << c.picture.toStdString() << " " << c.text.toStdString();
    }
}

TEST(QuickDate, KeysReachTheWritableDateFieldsOfAWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* date = new QDateEdit(QDate(2026, 3, 15), &window);
    auto* readOnly = new QDateEdit(QDate(2026, 3, 15), &window);
    readOnly->setReadOnly(true);
    auto* picture = new QLineEdit(QStringLiteral("2026-03-15"), &window);
    picture->setProperty("picture", QStringLiteral("d10-"));
    auto* plain = new QLineEdit(QStringLiteral("abc"), &window);
    for (QWidget* w : std::initializer_list<QWidget*>{date, readOnly, picture, plain})
        layout->addWidget(w);
    MH::QUICKENDATECLASS keys;
    keys.INIT(&window, 1);
    // Two fields are taken: the writable QDateEdit and the line edit that has a picture. The
    // read-only editor and the line edit without a picture are left out.
    EXPECT_EQ(keys.fields(), 2);

    QTest::keyClick(date, Qt::Key_M);
    EXPECT_EQ(date->date(), QDate(2026, 3, 1));
    // A second M on the first of a month goes to the first of the month before.
    QTest::keyClick(date, Qt::Key_M);
    EXPECT_EQ(date->date(), QDate(2026, 2, 1));
    QTest::keyClick(date, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(date->date(), QDate(2026, 2, 2));
    QTest::keyClick(date, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(date, Qt::Key_Minus, Qt::KeypadModifier);
    // The keypad's plus and minus step by a day: 2026-02-01 plus one, then minus two, gives
    // 2026-01-31.
    EXPECT_EQ(date->date(), QDate(2026, 1, 31));
    // A field that a key has changed carries a true "touched" property.
    EXPECT_TRUE(date->property("touched").toBool());

    QTest::keyClick(readOnly, Qt::Key_M);
    EXPECT_EQ(readOnly->date(), QDate(2026, 3, 15));
    EXPECT_FALSE(readOnly->property("touched").toBool());

    QTest::keyClick(picture, Qt::Key_R);
    EXPECT_EQ(picture->text(), QStringLiteral("2026-12-31"));
    QTest::keyClick(plain, Qt::Key_R);
    // A line edit without a picture is not taken, so the letter is typed as usual.
    EXPECT_EQ(plain->text(), QStringLiteral("abcr"));

    // The main keyboard's plus and minus, and the letters in upper case, are the same keys.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        QDate expected;
    } same[] = {
        {Qt::Key_Plus, Qt::ShiftModifier, QDate(2026, 2, 1)},
        {Qt::Key_Plus, Qt::NoModifier, QDate(2026, 2, 2)},
        {Qt::Key_Minus, Qt::NoModifier, QDate(2026, 2, 1)},
        {Qt::Key_M, Qt::ShiftModifier, QDate(2026, 1, 1)},
        {Qt::Key_R, Qt::ShiftModifier, QDate(2026, 12, 31)},
        {Qt::Key_T, Qt::ShiftModifier, QDate::currentDate()},
    };
    date->setDate(QDate(2026, 1, 31));
    // The cases run in a row, each starting from the previous result: from 2026-01-31, shifted
    // plus gives 02-01, plus gives 02-02, minus gives 02-01, and shifted M goes from that first of
    // a month to 2026-01-01.
    for (const auto& c : same) {
        QTest::keyClick(date, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(date->date(), c.expected) << c.key << " " << int(c.modifiers);
    }
    // A field made read-only later takes no more keys.
    date->setDate(QDate(2026, 1, 31));
    // The read-only state is set only after INIT, yet the next key is still refused.
    date->setReadOnly(true);
    QTest::keyClick(date, Qt::Key_Y);
    EXPECT_EQ(date->date(), QDate(2026, 1, 31));
}
