/*
 * Tests that a translation refresh runs only when the language or the table file changes, and that
 * it rebuilds the runtime's stock texts, error messages and charset from their source texts each
 * time. SpyTranslator answers substitutions and translations from two maps and records every call.
 * RegionalGuard saves the regional texts and puts them back after each test. The last two tests
 * start a translator from table files, first ones that do not exist and then the shipped ones.
 * They check that a change of language reaches the calendar, the date picker, the error messages
 * and the message-box captions.
 */
#include <gtest/gtest.h>

#include "controls/CalendarControl.h"
#include "controls/OrganiserControls.h"
#include "procedures/common/TranslationRefresh.h"
#include "procedures/common/VelmoraDll.h"
#include "runtime/Dialogs.h"
#include "runtime/ErrorClass.h"
#include "runtime/FileSession.h"
#include "runtime/MessageBox.h"
#include "runtime/RegionalTexts.h"
#include "services/Quilvo.h"
#include "tests/procedures/test_libservices.h"
#include "tests/support/ProgramLanguage.h"
#include "tests/support/WaitFor.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <map>

using namespace VelmoraDll;

namespace {

// Substitution and translation tables as maps; a text without an entry stays as it is.
// Translation wraps every other text in the language's mark so compounding would show.
struct SpyTranslator : QUILVO {
    std::map<QString, QString> sub, str;
    // Every lookup in call order, prefixed SUB: or STR:, so a test can tell which step a text went
    // through.
    mutable QStringList calls;
    bool wrapUnknown = false;
    QString QVSUB(const QString& t) override
    {
        calls << "SUB:" + t;
        const auto it = sub.find(t);
        return it == sub.end() ? t : it->second;
    }
    QString QVSTR(const QString& t) override
    {
        calls << "STR:" + t;
        const auto it = str.find(t);
        if (it != str.end())
            return it->second;
        // With wrapUnknown, a text without an entry comes back as L<language>(text). For example,
        // Greška under language 3 gives L3(Greška), so translating a result a second time would
        // show as L3(L3(...)).
        return wrapUnknown ? QStringLiteral("L%1(%2)").arg(TRANSLANG()).arg(t) : t;
    }
};

// The translator reports its missing table files; those messages go to the test presenter.
struct RegionalGuard {
    RegionalGuard() { libservices_test::freshMessages(); }
    // Member initialisers run before the constructor body, so the texts are saved before the
    // messages are reset. The destructor restores them even when an ASSERT ends the test early.
    vrt::RegionalTexts saved = vrt::regionalTexts();
    ~RegionalGuard() { vrt::setRegionalTexts(saved); }
};

// The English month names, comma-separated, as one text; the refresh looks this text up whole, so
// a table entry for it replaces all twelve names.
const QString kMonths = "January,February,March,April,May,June,July,August,September,October,November,December";

} // namespace

TEST(TranslationRefresh, OnlyWhenLanguageOrFileChanged)
{
    RegionalGuard guard;
    // Fixes the loaded language and file for this test's scope, so the first call below compares
    // against a known pair.
    const testsupport::ScopedValue<int> language(LoadedLanguage, 2);
    const testsupport::ScopedValue<QString> file(LoadedTranslationFile, "Velmora.qvt");
    SpyTranslator t;
    vrt::ErrorClass errors;
    EXPECT_FALSE(refreshTranslationIfChanged(t, errors, "Velmora.qvt", 2));
    // An unchanged pair must not reach the translator at all.
    EXPECT_TRUE(t.calls.isEmpty());
    EXPECT_TRUE(refreshTranslationIfChanged(t, errors, "Drugi.qvt", 2));
    EXPECT_FALSE(refreshTranslationIfChanged(t, errors, "Drugi.qvt", 2));
    // Same file with a new language still counts as a change; the loaded globals and the
    // translator's own file follow the last call.
    EXPECT_TRUE(refreshTranslationIfChanged(t, errors, "Drugi.qvt", 3));
    EXPECT_EQ(LoadedLanguage, 3);
    EXPECT_EQ(LoadedTranslationFile, QString("Drugi.qvt"));
    EXPECT_EQ(t.translationFile(), QString("Drugi.qvt"));
}

TEST(TranslationRefresh, MessagesAreTranslatedFromTheSourceTextsAndKeptWhole)
{
    RegionalGuard guard;
    SpyTranslator t;
    t.wrapUnknown = true;
    t.ADDERRORS({{9001, vrt::LEVEL_PROGRAM, "Greška", "Datoteka nije pronađena"}});
    vrt::ErrorClass errors;
    S_RefreshTranslation(t, errors, "a.qvt", 2);
    // The second refresh must start from the source texts, not from the language-2 results already
    // stored in errors.
    S_RefreshTranslation(t, errors, "a.qvt", 3);
    const vrt::ErrorEntry* e = errors.find(9001);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->title, QString("L3(Greška)")) << "not L3(L2(...)), and not cut to six letters";
    EXPECT_EQ(e->text, QString("L3(Datoteka nije pronađena)"));
    EXPECT_EQ(e->category, vrt::LEVEL_PROGRAM);
    // ERRORSQ2 still holds the untranslated title, so each refresh can translate from the source
    // again.
    EXPECT_EQ(t.ERRORSQ2()[0].title, QString("Greška"));
}

TEST(TranslationRefresh, StockTextsBySubstitutionThenTranslation)
{
    RegionalGuard guard;
    const QString hr = "Siječanj,Veljača,Ožujak,Travanj,Svibanj,Lipanj,Srpanj,Kolovoz,Rujan,Listopad,Studeni,Prosinac";
    vrt::ErrorClass errors;
    {
        SpyTranslator t;
        t.sub[kMonths] = hr;
        // An entry that would differ, to prove language 1 never asks for a translation.
        t.str[kMonths] = "never used for language 1";
        S_RefreshTranslation(t, errors, "a.qvt", 1);
        EXPECT_EQ(vrt::regionalTexts().monthNames.join(','), hr);
        EXPECT_FALSE(t.calls.join('|').contains("STR:January")) << "language 1 only substitutes";
    }
    {
        SpyTranslator t;
        t.sub["File Not Found"] = "File Missing";
        t.str["File Missing"] = "Datei fehlt";
        // Only three of the eight captions are given, so positions four to eight keep their
        // English.
        t.str["OK,&Yes,&No,&Abort,&Retry,&Ignore,Cancel,&Help"] = "OK,&Ja,&Nein";
        S_RefreshTranslation(t, errors, "a.qvt", 2);
        EXPECT_EQ(vrt::regionalTexts().monthNames.join(','), kMonths) << "no entry: English stays";
        EXPECT_EQ(runtimeErrorTexts().at(2), QString("Datei fehlt")) << "substituted, then translated";
        EXPECT_EQ(runtimeErrorTexts().at(100), QString("Trigger Error"));
        // Keyed by error number rather than by position: both 2 and 100 are present among the 44
        // entries.
        EXPECT_EQ(runtimeErrorTexts().size(), 44u);
        EXPECT_EQ(vrt::regionalTexts().buttonCaptions,
                  (QStringList{"OK", "&Ja", "&Nein", "&Abort", "&Retry", "&Ignore", "Cancel", "&Help"}))
            << "a short translation keeps the English of the rest";
    }

    struct Env {
        int language;
        std::map<QString, QString> sub, str;
        int charset;
    };
    const QString key = "_ENV:SYSTEMCHARSET";
    // Each row gives a language, the substitution and translation tables for the charset key, and
    // the charset expected. Language 1 reads only the substitution. Language 2 prefers the
    // translation's own answer and falls back to the substitution. A key left unanswered, or
    // answered with another _ENV: text, gives 0.
    const Env envs[] = {
        {1, {{key, "238"}}, {{key, "204"}}, 238},
        {1, {}, {{key, "204"}}, 0},
        {2, {{key, "238"}}, {{key, "204"}}, 204},
        {2, {{key, "238"}}, {}, 238},
        {2, {}, {}, 0},
        {2, {{key, "_ENV:still"}}, {{key, "_ENV:x"}}, 0},
    };
    // A fresh translator for each row but the same ErrorClass, so the charset depends only on that
    // row's tables.
    for (const Env& e : envs) {
        SpyTranslator t;
        t.sub = e.sub;
        t.str = e.str;
        S_RefreshTranslation(t, errors, "a.qvt", e.language);
        EXPECT_EQ(runtimeCharset(), e.charset) << e.language;
        EXPECT_EQ(vrt::regionalTexts().charset, e.charset);
    }
}

// A translator that has started holds the runtime's own messages, so the first refresh
// registers them translated.
TEST(TranslationRefresh, TheStartedTranslatorHoldsTheRuntimesMessages)
{
    RegionalGuard guard;
    SpyTranslator t;
    t.str["Open Error"] = "Greška otvaranja";
    // Neither file exists, yet starting still fills ERRORSQ2 with the runtime's standard messages,
    // one per standard entry.
    t.QVINIT("nema.qvl", 2, "nema.qvs", 0, 1);
    ASSERT_EQ(t.ERRORSQ2().size(), vrt::ErrorClass::standardEntries().size());
    vrt::ErrorClass errors;
    S_RefreshTranslation(t, errors, "nema.qvl", 2);
    const vrt::ErrorEntry* e = errors.find(vrt::Msg_OpenFailed);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->title, QString("Greška otvaranja"));
}

// A change of language through the library's refresh, with the shipped tables, reaches what
// shows the runtime's stock texts without a restart: the calendar's month title, the date
// picker's month, the error texts in the runtime's messages and its message boxes' captions.
TEST(TranslationRefresh, AChangeOfLanguageReachesEveryStockText)
{
    const QString table = testsupport::binDir() + QStringLiteral("/Velmora.qvl");
    if (!QFile::exists(table)) {
        GTEST_SKIP() << "the translation table is not built";
    }
    RegionalGuard guard;
    testsupport::ScopedProgramLanguage qtLanguage;
    // Language 0 with an empty file guarantees that the first refresh below counts as a change and
    // returns true.
    const testsupport::ScopedValue<int> language(LoadedLanguage, 0);
    const testsupport::ScopedValue<QString> file(LoadedTranslationFile, QString());
    QUILVO translator;
    translator.INIT();
    translator.QVINIT(table, 2, testsupport::binDir() + QStringLiteral("/Velmora.qvs"), 0, 1);
    vrt::ErrorClass errors;
    // When message 900 is thrown, its %ErrorText is replaced by the duplicate-key text plus the
    // text set on the next line. This gives, for example, Creates Duplicate Key: UNIQUE constraint
    // failed: PRU.NAZIV.
    errors.addErrors({{900, vrt::LEVEL_PROGRAM, "Greška", "%ErrorText"}});
    errors.setErrorText("UNIQUE constraint failed: PRU.NAZIV", vrt::DupKeyError);
    ASSERT_TRUE(refreshTranslationIfChanged(translator, errors, table, 2));

    controls::CalendarControl calendar;
    calendar.setViewType(controls::MonthView);
    calendar.goToDate(QDate(2026, 12, 7));
    controls::DatePicker picker;
    picker.month()->setCurrentPage(2026, 12);
    const auto pickerMonth = [&picker] {
        auto* b = picker.month()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        return b ? b->text() : QString();
    };
    const auto cancelCaption = [] {
        const auto box = vrt::makeMessageBox({"Spremiti?", "Velmora", vrt::Icon::Question, vrt::BUTTON_OK | vrt::BUTTON_CANCEL, 0, 0});
        return box->button(QMessageBox::Cancel)->text();
    };
    const auto errorShown = [&errors] {
        testsupport::presenter().clear();
        errors.throwMessage(900);
        const auto calls = testsupport::presenter().calls();
        return calls.empty() ? QString() : calls.back().text;
    };

    struct Step {
        int language;
        const char *month, *error, *cancel;
    };
    // In the shipped table, language 2 yields the English texts and language 1 the Croatian ones.
    // The last step returns to 2 to show that the change also works in the other direction.
    const Step steps[] = {
        {2, "December", "Creates Duplicate Key", "Cancel"},
        {1, "Prosinac", "Stvara dvostruki ključ", "&Prekid"},
        {2, "December", "Creates Duplicate Key", "Cancel"},
    };
    bool first = true;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.language);
        // The first step relies on the refresh already done above; repeating the same pair would
        // return false and fail the assert.
        if (!first) {
            ASSERT_TRUE(refreshTranslationIfChanged(translator, errors, table, s.language));
        }
        first = false;
        const QString month = QString::fromUtf8(s.month);
        // The calendar is on December 2026, so its period text starts with the month name followed
        // by the year.
        EXPECT_TRUE(calendar.periodText().startsWith(month + QStringLiteral(" 2026"))) << calendar.periodText().toStdString();
        // The picker's month button text is polled until it matches rather than read once.
        WAIT_EQ(pickerMonth(), month);
        EXPECT_EQ(errorShown(), QString::fromUtf8(s.error) + QStringLiteral(": UNIQUE constraint failed: PRU.NAZIV"));
        EXPECT_EQ(cancelCaption(), QString::fromUtf8(s.cancel));
        // The date picker's month menu names every month the same way.
        auto* button = picker.month()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->menu(), nullptr);
        // Action 11 of the menu is the twelfth month, December, the page the picker shows.
        EXPECT_EQ(button->menu()->actions().value(11)->text(), month);
    }
    // Drops what the last throwMessage left with the test presenter, so it does not carry into
    // later tests.
    testsupport::presenter().clear();
}
