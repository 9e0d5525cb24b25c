/*
 * Exercises the QUILVO translator's lookups on translators made by the fixture's started(). Each
 * test runs cases through QVSTR, QVSUB, TRANSLATESTRING or QVDLC and checks the text returned,
 * along with side values such as lastRecordPosition, threadOpenCount, STOPTRANSLATE and the
 * messages shown. Tables are the fixture's Velmora files, or ones made here with TableFile::create
 * in the fixture's folder. Several tests run lookups on extra threads to check that each thread
 * opens a table lazily and once, and that results stay stable under load. The last tests read raw
 * error blocks through ADDERRORS and check that a translator's error manager keeps its initial
 * entries.
 */
#include "tests/services/QuilvoFixture.h"
#include "services/AnsiCodePage.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <thread>

using namespace quilvotest;

namespace {

// One case of the first test: the language passed to started(), the value given to setRPTDIFLANG
// (0 in all but one case), the input text, and the text both QVSTR and TRANSLATESTRING must
// return.
struct LookupCase {
    int language;
    int otherColumn; // RPTDIFLANG
    const char* text;
    const char* expected;
};

class QuilvoLookup : public TranslatorTest {};

TEST_F(QuilvoLookup, TranslatesFromTheColumnOfTheLanguage)
{
    // Zatvori maps to Close in column 2, Sulje in 16 and Закрыть in 3. The case {2, 3, ...}
    // expects Закрыть, so an RPTDIFLANG of 3 picks column 3 even though the language is 2.
    const LookupCase cases[] = {
        {2, 0, "Zatvori", "Close"},
        {2, 0, "  Zatvori", "Close"},        // looked up left-aligned
        {2, 0, "zATVORI   ", "Close"},       // keys ignore case
        {16, 0, "Zatvori", "Sulje"},
        {3, 0, "Zatvori", "Закрыть"},
        {2, 3, "Zatvori", "Закрыть"},        // another column wins over the language
        {2, 0, "Nepoznato  ", "Nepoznato"},  // a miss: the text, clipped
        {2, 0, "Spremi", "Spremi"},          // an empty column: the text, not a blank
        {2, 0, "   ", "   "},                // blank texts are returned as they are
        {2, 0, "", ""},
        {1, 0, "Zatvori  ", "Zatvori  "},    // language 1: untouched, not even clipped
    };
    for (const auto& c : cases) {
        // A fresh translator per case, so the RPTDIFLANG set for one case cannot carry over into
        // the next.
        auto t = started(c.language);
        t->setRPTDIFLANG(c.otherColumn);
        EXPECT_EQ(t->QVSTR(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << "language " << c.language << " text '" << c.text << "'";
        // TRANSLATESTRING is held to exactly the same expectations as QVSTR for every case.
        EXPECT_EQ(t->TRANSLATESTRING(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}

// A table of ordinary size is read whole at the first lookup; a larger one is read as far
// as that goes and asked row by row beyond it. Either way every row is found with its
// number, and a text in no row is a miss.
TEST_F(QuilvoLookup, EveryRowIsFoundWhateverTheSizeOfTheTable)
{
    // 5100 rows, numbered from 1, so the cases at 5000, 5099 and 5100 reach the table's far end.
    // Row i maps Tekst i to Text i in column 2.
    std::vector<quilvo::TranslationRow> many;
    for (int i = 1; i <= 5100; ++i)
        many.push_back(row(QStringLiteral("Tekst %1").arg(i), {{2, QStringLiteral("Text %1").arg(i)}}));
    QString error;
    // The table goes into the fixture's folder beside the Velmora files, so started() can open it
    // by name.
    ASSERT_TRUE(quilvo::TableFile::create(folder.file(QStringLiteral("Veliki.qvl")), many, &error)) << error.toStdString();

    struct Case {
        const char* table;
        const char* text;
        const char* expected;
        // Expected lastRecordPosition: the matched row number counting from 1, or 0 on a miss.
        long long row;
    };
    // Tekst 5101 is one past the last row, so it must miss. The lower-case tekst 5100 checks that
    // the last row is still matched regardless of case.
    const Case cases[] = {
        {"Velmora.qvl", "Otvori", "Open", 3},
        {"Velmora.qvl", "Prijavi", "Report", 13},
        {"Velmora.qvl", "Nije tu", "Nije tu", 0},
        {"Veliki.qvl", "Tekst 1", "Text 1", 1},
        {"Veliki.qvl", "Tekst 5000", "Text 5000", 5000},
        {"Veliki.qvl", "Tekst 5099", "Text 5099", 5099},
        {"Veliki.qvl", "tekst 5100", "Text 5100", 5100},
        {"Veliki.qvl", "Tekst 5101", "Tekst 5101", 0},
    };
    for (const auto& c : cases) {
        auto t = started(2, QString::fromLatin1(c.table));
        for (int twice = 0; twice < 2; ++twice) { // the second time from what the first kept
            EXPECT_EQ(t->QVSTR(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.table << " " << c.text;
            // The row position is checked on both passes, so an answer kept from the first pass
            // must still report the row it came from.
            EXPECT_EQ(t->lastRecordPosition(), c.row) << c.table << " " << c.text;
        }
    }
}

TEST_F(QuilvoLookup, LanguageOneNeverOpensTheTablesOnAThread)
{
    auto one = started(1);
    auto two = started(2);
    int opensOne = -1, opensTwo = -1;
    // The lookups run on a new thread, so the counts show only opens made by that thread. Three
    // rounds per translator show that repeated lookups do not reopen the table.
    std::thread([&] {
        for (int i = 0; i < 3; ++i) {
            one->QVSTR(QStringLiteral("Zatvori"));
            two->QVSTR(QStringLiteral("Zatvori"));
        }
        opensOne = one->threadOpenCount();
        opensTwo = two->threadOpenCount();
    }).join();
    // Language 1 returns texts untouched, and the test expects it to do so without ever opening
    // the table.
    EXPECT_EQ(opensOne, 0);
    EXPECT_EQ(opensTwo, 1); // opened lazily, once
}

TEST_F(QuilvoLookup, SubstitutesInEveryLanguage)
{
    // Both languages give the same results. QVSUB matches its key ignoring surrounding spaces and
    // case, clips the text on a miss, and returns blank input unchanged.
    for (int language : {1, 2}) {
        auto t = started(language);
        EXPECT_EQ(t->QVSUB(QStringLiteral("  kontakt ")), QStringLiteral("Osoba"));
        EXPECT_EQ(t->QVSUB(QStringLiteral("Nepoznato  ")), QStringLiteral("Nepoznato"));
        EXPECT_EQ(t->QVSUB(QStringLiteral("  ")), QStringLiteral("  "));
    }
}

TEST_F(QuilvoLookup, QueueModeFindsMixedCaseAndKeepsMissesUntranslated)
{
    // Each pass runs first with file updates allowed and then with them blocked; only the
    // ADDTRANSLATION outcome below differs between the two.
    for (bool noFileUpdate : {false, true}) {
        auto t = started(2);
        // Switched on after QVINIT, as callers do: the queue loads on first use.
        t->setUSEQUEUE(true);
        t->setNOFILEUPDATE(noFileUpdate);
        // In the second round the answers come from what the first round loaded, and misses must
        // still come back clipped and untranslated.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(t->QVSTR(QStringLiteral("zatvori")), QStringLiteral("Close"));
            EXPECT_EQ(t->QVSTR(QStringLiteral("ZATVORI")), QStringLiteral("Close"));
            EXPECT_EQ(t->QVSTR(QStringLiteral("Nema retka ")), QStringLiteral("Nema retka")) << "round " << round;
            EXPECT_EQ(t->QVSTR(QStringLiteral("Spremi")), QStringLiteral("Spremi")) << "round " << round;
        }
        t->ADDTRANSLATION(QStringLiteral("Novo"), QStringLiteral("New"));
        // With NOFILEUPDATE set, the added pair is not used and novo comes back as given;
        // otherwise the lookup finds New regardless of case.
        EXPECT_EQ(t->QVSTR(QStringLiteral("novo")), noFileUpdate ? QStringLiteral("novo") : QStringLiteral("New"));
    }
}

TEST_F(QuilvoLookup, MissingTablesAreCreatedEmptyWithoutAMessage)
{
    // Novo.qvl does not exist before this call; starting on it is expected to create the file.
    auto t = started(2, QStringLiteral("Novo.qvl"));
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("Novo.qvl"))));
    EXPECT_EQ(t->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Zatvori"));
    EXPECT_FALSE(t->STOPTRANSLATE());
    EXPECT_TRUE(messages().empty());
    // Reopening the new file as a translation table must succeed, so what was created is a valid,
    // empty table of that kind.
    quilvo::TableFile reopened(quilvo::TableKind::Translation);
    EXPECT_EQ(reopened.open(folder.file(QStringLiteral("Novo.qvl"))), quilvo::ErrNone);
}

TEST_F(QuilvoLookup, UnusableTableSwitchesTranslationOffWithOneMessage)
{
    // name labels the trace, make writes the unusable file at the given path, and error is the
    // code expected inside the message.
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        int error;
    };
    const Case cases[] = {
        {"not a database", [](const QString& p) {
             // 4096 bytes of 'x' is not a database file, and the test expects this to be reported
             // as ErrFileSystem.
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         }, quilvo::ErrFileSystem},
        {"another program's database", [](const QString& p) {
             // A valid sqlite database holding only an unrelated table, so the file opens but is
             // reported as ErrBadFormat.
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(p).constData(), &db);
             sqlite3_exec(db, "CREATE TABLE customers(id INTEGER)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }, quilvo::ErrBadFormat},
        {"a substitution table", [this](const QString& p) {
             // A real substitution table under a .qvl name must be refused as the wrong kind of
             // table.
             QFile::copy(folder.file(QStringLiteral("Velmora.qvs")), p);
         }, quilvo::ErrBadFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the shown messages so the one-message check counts only this case.
        testsupport::presenter().clear();
        // The case's index in the array gives Bad0.qvl, Bad1.qvl and Bad2.qvl, so each case starts
        // from its own file.
        const QString name = QStringLiteral("Bad%1.qvl").arg(&c - cases);
        c.make(folder.file(name));
        auto t = started(2, name);
        EXPECT_TRUE(t->STOPTRANSLATE());
        EXPECT_EQ(t->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Zatvori"));
        // Translation stays off on another thread and with another column set, and none of these
        // calls may add a second message.
        std::thread([&] { EXPECT_EQ(t->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Zatvori")); }).join();
        t->setRPTDIFLANG(2);
        EXPECT_EQ(t->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Zatvori"));
        const auto shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        // The file name fills both %2 places, and the message names the substitution table after
        // them.
        EXPECT_TRUE(shown[0].text.startsWith(
            QStringLiteral("No Translation Will Be Done |File error (%1) with|%2 : %2 : Velmora.qvs|Translation will be disabled!")
                .arg(c.error)
                .arg(name)))
            << shown[0].text.toStdString();
        EXPECT_EQ(shown[0].caption, QStringLiteral("Info"));
    }
}

TEST_F(QuilvoLookup, EightThreadsGetStableResults)
{
    for (bool queue : {false, true}) {
        auto t = started(2);
        t->setUSEQUEUE(queue);
        t->setNOFILEUPDATE(false);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int n = 0; n < 8; ++n) {
            threads.emplace_back([&, n] {
                for (int i = 0; i < 2500; ++i) {
                    // Threads alternate hits and misses out of phase with each other, so some
                    // threads hit while others miss. Misses cycle through 50 different texts.
                    const bool hit = (i + n) % 2 == 0;
                    const QString got = hit ? t->QVSTR(QStringLiteral("Zatvori")) : t->QVSTR(QStringLiteral("Miss %1").arg(i % 50));
                    if (got != (hit ? QStringLiteral("Close") : QStringLiteral("Miss %1").arg(i % 50)))
                        ++wrong;
                    if (t->QVSUB(QStringLiteral("Kontakt")) != QStringLiteral("Osoba"))
                        ++wrong;
                }
                // In file mode each thread must have opened the table exactly once; queue mode
                // skips this check.
                if (!queue && t->threadOpenCount() != 1)
                    ++wrong;
            });
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(wrong.load(), 0) << (queue ? "queue mode" : "file mode");
    }
}

TEST_F(QuilvoLookup, SetUpTakesLanguageCodePageAndSwitches)
{
    struct Case {
        int language, expected;
        const char* codePage;
    };
    // Languages 0 and 29 are both expected to become language 1 with windows-1250. Language 13
    // keeps its number and also ends with windows-1250.
    const Case cases[] = {{0, 1, "windows-1250"},  {1, 1, "windows-1250"}, {2, 2, "windows-1252"},
                          {3, 3, "windows-1251"},  {8, 8, "GBK"},          {12, 12, "windows-874"},
                          {13, 13, "windows-1250"}, {29, 1, "windows-1250"}};
    for (const auto& c : cases) {
        const size_t shownBefore = messages().size();
        auto t = started(c.language);
        EXPECT_EQ(t->TRANSLANG(), c.expected) << c.language;
        EXPECT_EQ(t->codePage(), QLatin1String(c.codePage)) << c.language;
        // The process-wide ansicp code page must follow the translator's own.
        EXPECT_EQ(ansicp::codePage(), QLatin1String(c.codePage)) << c.language;
        EXPECT_EQ(t->ENTRY2TEXT(), c.expected == 1 || c.expected == 2) << c.language; // qvs row / LANG2 row
        // A language with no character set of its own says so and keeps the one it had.
        const auto shown = messages();
        // Of these cases only language 13 reaches this branch, since 29 becomes 1.
        if (c.expected >= 13) {
            ASSERT_EQ(shown.size(), shownBefore + 1) << c.language;
            EXPECT_EQ(shown.back().text, QStringLiteral("B:Slova not defined - Dudevev2 !"));
        } else {
            EXPECT_EQ(shown.size(), shownBefore) << c.language;
        }
    }
}

TEST_F(QuilvoLookup, RegionalSymbolsBecomePictureSymbols)
{
    struct Case {
        QString decimal, grouping, expectDecimal, expectGrouping;
    };
    // A no-break or narrow no-break space used for grouping becomes _, and a comma decimal becomes
    // `. A full-stop decimal with comma grouping leaves no grouping symbol.
    const Case cases[] = {
        {QStringLiteral(","), QString(QChar(0x00A0)), QStringLiteral("`"), QStringLiteral("_")},
        {QStringLiteral(","), QString(QChar(0x202F)), QStringLiteral("`"), QStringLiteral("_")},
        {QStringLiteral("."), QStringLiteral(","), QStringLiteral("."), QString()},
        {QStringLiteral(","), QStringLiteral("."), QStringLiteral("`"), QStringLiteral(".")},
        // The C and POSIX locales name none: the full stop stays the decimal sign.
        {QString(), QString(), QStringLiteral("."), QString()},
    };
    for (const auto& c : cases) {
        // The lambda copies the case, so the source stays valid once the loop moves on. started()
        // comes after it, so each new translator sees these symbols.
        QUILVO::setRegionalSource([c] { return QuilvoRegional{c.decimal, c.grouping}; });
        auto t = started(1);
        EXPECT_EQ(t->DECIMALSYMBOL(), c.expectDecimal);
        EXPECT_EQ(t->GROUPINGSYMBOL(), c.expectGrouping);
    }
    // The process's own locale, set to C.
    QUILVO::setRegionalSource({});
    // LC_ALL=C for the rest of the scope, with no regional source set, so the symbols come from
    // the process locale.
    testsupport::ScopedEnv c("LC_ALL", QByteArray("C"));
    auto t = started(1);
    EXPECT_EQ(t->DECIMALSYMBOL(), QStringLiteral("."));
}

TEST_F(QuilvoLookup, LanguageChangeReopensOnlyForAnotherTable)
{
    QString error;
    ASSERT_TRUE(quilvo::TableFile::create(folder.file(QStringLiteral("Drugi.qvl")),
                                          {row(QStringLiteral("Zatvori"), {{2, QStringLiteral("Shut")}})}, &error));
    auto t = started(1);
    // QVDLC matches the table name regardless of case. VELMORA.QVL and velmora.qvl name the
    // start's own table.
    t->QVDLC(QStringLiteral("VELMORA.QVL"), 2);
    EXPECT_EQ(t->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Close"));
    EXPECT_TRUE(t->ENTRY2TEXT());
    const int opens = t->threadOpenCount();
    t->QVDLC(QStringLiteral("velmora.qvl"), 3);
    EXPECT_EQ(t->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Закрыть"));
    EXPECT_EQ(t->codePage(), QStringLiteral("windows-1250")); // the start's character set stays
    // Same table, so changing the language must not open it again on this thread.
    EXPECT_EQ(t->threadOpenCount(), opens);
    EXPECT_FALSE(t->ENTRY2TEXT());
    t->QVDLC(QStringLiteral("Drugi.qvl"), 2);
    EXPECT_EQ(t->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Shut"));
    // A different file costs exactly one more open.
    EXPECT_EQ(t->threadOpenCount(), opens + 1);
    t->QVKILL();
    EXPECT_EQ(t->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Shut")); // reopens lazily
}

TEST_F(QuilvoLookup, TranslatorsOfAThreadShareATableOnlyWhileItIsTheSameFile)
{
    // The program's and the libraries' translators read one table on the same thread.
    auto program = started(2);
    // Two translators on one thread, started on the same table.
    auto library = started(2);
    EXPECT_EQ(program->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Close"));
    // One of them ending leaves the table open for the other's first look-up.
    program->QVKILL();
    program.reset();
    // Still works after the other translator was killed and destroyed, so the shared table
    // outlived it.
    EXPECT_EQ(library->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Close"));
    EXPECT_EQ(library->QVSUB(QStringLiteral("Kontakt")), QStringLiteral("Osoba"));

    // A table put in the same place later is read as it now is, by a translator started after.
    QString error;
    const QString next = folder.file(QStringLiteral("Next.qvl"));
    ASSERT_TRUE(quilvo::TableFile::create(next, {row(QStringLiteral("Zatvori"), {{2, QStringLiteral("Shut")}})}, &error));
    // The file is replaced in place under the same name while library still holds the old one
    // open.
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("Velmora.qvl"))));
    ASSERT_TRUE(QFile::rename(next, folder.file(QStringLiteral("Velmora.qvl"))));
    auto later = started(2);
    EXPECT_EQ(later->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Shut"));
    EXPECT_EQ(library->QVSTR(QStringLiteral("Zatvori")), QStringLiteral("Close")); // its own, as it was opened
    // None of these steps may show a message.
    EXPECT_TRUE(messages().empty());
}

TEST_F(QuilvoLookup, ErrorBlocksAreReadEntryByEntry)
{
    QByteArray block;
    // Appends a 16-bit value, low byte first.
    auto u16 = [&](int v) { block.append(char(v & 0xFF)).append(char(v >> 8)); };
    // Appends a one-byte length followed by the bytes.
    auto counted = [&](const QByteArray& s) { block.append(char(s.size())).append(s); };
    // Block layout built here: an entry count, then for each entry a 16-bit id, a one-byte
    // category, a counted title and a counted text.
    u16(2);
    u16(0x0102), block.append(char(2)), counted("Open Error"), counted("Cannot open %File");
    u16(47), block.append(char(3)), counted("Mismatch"), counted("");
    // The count was written as 2. It is raised to 3 before the third entry is appended, so the
    // finished block holds exactly as many entries as its count says.
    block[0] = 3;
    // Texts are in the base language's code page, Windows-1250: 8A is Š, 9E is ž, E8 is č.
    u16(48), block.append(char(1)), counted("\x8A" "ibenik"), counted("Ra\xE8un nije va\x9E" "an");
    QUILVO t;
    ASSERT_TRUE(t.ADDERRORS(block));
    ASSERT_EQ(t.ERRORSQ2().size(), 3u);
    EXPECT_EQ(t.ERRORSQ2()[2].title, QString::fromUtf8("Šibenik"));
    EXPECT_EQ(t.ERRORSQ2()[2].text, QString::fromUtf8("Račun nije važan"));
    // Ids come back as written; 0x0102 was stored low byte first.
    EXPECT_EQ(t.ERRORSQ2()[0].id, 0x0102);
    EXPECT_EQ(t.ERRORSQ2()[0].title, QStringLiteral("Open Error"));
    EXPECT_EQ(t.ERRORSQ2()[0].text, QStringLiteral("Cannot open %File"));
    EXPECT_EQ(int(t.ERRORSQ2()[1].category), 3);
    // Cuts at 1 (half the count), at 5 (just before the first title) and one byte short of the
    // end. Each must fail and leave the list empty.
    for (int cut : {1, 5, int(block.size()) - 1}) {
        QUILVO u;
        EXPECT_FALSE(u.ADDERRORS(block.left(cut))) << cut;
        EXPECT_TRUE(u.ERRORSQ().empty());
    }
    // A byte appended after a complete block is refused as well.
    EXPECT_FALSE(t.ADDERRORS(block + "x")); // trailing bytes: not a block
}

TEST_F(QuilvoLookup, ATranslatorsErrorManagerKeepsTheMessagesItWasMadeWith)
{
    QUILVO t;
    QUILVOERRC errors;
    // The manager is tied to the translator before init.
    errors.QUILVOS = &t;
    errors.init();
    const vrt::ErrorEntry* before = errors.find(vrt::Msg_OpenFailed);
    ASSERT_NE(before, nullptr);
    const QString text = before->text;
    // Replacing an existing id, adding a new one and removing an entry must all leave this
    // manager's entries as init made them, and removeError reports 0.
    errors.addError({vrt::Msg_OpenFailed, vrt::Level(1), QStringLiteral("T"), QStringLiteral("changed")});
    errors.addError({9001, vrt::Level(1), QStringLiteral("T"), QStringLiteral("new")});
    EXPECT_EQ(errors.removeError(vrt::Msg_OpenFailed), 0);
    ASSERT_NE(errors.find(vrt::Msg_OpenFailed), nullptr);
    EXPECT_EQ(errors.find(vrt::Msg_OpenFailed)->text, text);
    EXPECT_EQ(errors.find(9001), nullptr);

    // The runtime's own manager does change, and says when it removed something.
    vrt::ErrorClass plain;
    plain.addError({9001, vrt::Level(1), QStringLiteral("T"), QStringLiteral("new")});
    // The plain runtime manager reports 1 for a removal and 0 once the id is already gone.
    EXPECT_EQ(plain.removeError(9001), 1);
    EXPECT_EQ(plain.removeError(9001), 0);
}

} // namespace
