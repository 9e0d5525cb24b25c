/*
 * Checks the conversions of STR2CLTYPE and STRCLTYPE between single-byte text in the ANSI code
 * page, UTF-8, wide strings and BSTRs, with the page set through ansicp. The fixture puts each
 * test under Windows-1250 and restores the earlier page afterwards. Input buffers are made in task
 * memory by wide and utf8Copy so that the conversions' free routines and free-source arguments can
 * release them. The tests check that every freed or failed output pointer comes back null. Several
 * tests run a table of cases and tag each expectation with the case's name.
 */
#include <gtest/gtest.h>

#include "runtime/Dialogs.h"
#include "services/AnsiCodePage.h"
#include "services/QuilvoCore.h"
#include "services/StringConversion.h"
#include "tests/support/TestSupport.h"

#include <cstring>

namespace {

// The same word as Windows-1250 bytes and as UTF-8. While Windows-1250 is in force, the tests
// expect each form to convert to the other, and the wide form to read as "Šibenik".
const QByteArray kSibenikCp1250("\x8A" "ibenik");
const QByteArray kSibenikUtf8("\xC5\xA0" "ibenik");


// A wide string in task memory, as callers hand them in.
char16_t* wide(const QString& text)
{
    // Room for the characters plus a terminating zero, two bytes each. It is task memory so that
    // WIDESTRFREE and the conversions' free-source arguments can release it.
    auto* w = static_cast<char16_t*>(ourcom::taskMemAlloc(2 * (std::size_t(text.size()) + 1)));
    std::memcpy(w, text.utf16(), 2 * std::size_t(text.size()));
    w[text.size()] = 0;
    return w;
}

char* utf8Copy(const QByteArray& bytes)
{
    auto* p = static_cast<char*>(ourcom::taskMemAlloc(std::size_t(bytes.size()) + 1));
    // Copies size()+1 bytes because QByteArray keeps a zero after its data, so the copy is
    // terminated. FROMUTF8 is asked to free this copy, which is why no test frees it.
    std::memcpy(p, bytes.constData(), std::size_t(bytes.size()) + 1);
    return p;
}

// Every case starts from Windows-1250, whatever the language of an earlier test set; the
// code page found is put back afterwards.
class StringConversion : public ::testing::Test {
protected:
    // Asserting here stops the test before any case runs if the code page cannot be set.
    void SetUp() override { ASSERT_TRUE(ansicp::setCodePage(QStringLiteral("windows-1250"))); }
    void TearDown() override { ansicp::setCodePage(m_saved); }

private:
    // Initialised when the fixture is constructed, before SetUp switches the page, so it holds the
    // page that was in force beforehand.
    QString m_saved = ansicp::codePage();
};

} // namespace

TEST_F(StringConversion, ToUtf8Cases)
{
    // forced is a forced length, with 0 meaning none; result is the expected return and error the
    // expected GETERRORSTR text.
    struct Case {
        const char* what;
        QByteArray text;
        int forced;
        int result;
        const char* utf8; // null: out stays null
        const char* error;
    };
    // Blank input gives an empty string, not null. Without a forced length trailing blanks are
    // clipped, while forced 3 takes the first three bytes of "ab  " as they stand. A forced 10 on
    // five bytes fails with 3.
    const Case cases[] = {
        {"Croatian letter", kSibenikCp1250, 0, 0, "\xC5\xA0ibenik", ""},
        {"blank", QByteArray("     "), 0, 0, "", ""},
        {"trailing blanks clipped", QByteArray("ab  "), 0, 0, "ab", ""},
        {"forced keeps blanks", QByteArray("ab  "), 3, 0, "ab ", ""},
        {"forced longer than text", QByteArray("abcde"), 10, 3, nullptr, "String to short for the forced length."},
        {"all of Croatian", QByteArray("\x9A\x9E\xE8\xE6\xF0\x8A\x8E\xC8\xC6\xD0"), 0, 0,
         "\xC5\xA1\xC5\xBE\xC4\x8D\xC4\x87\xC4\x91\xC5\xA0\xC5\xBD\xC4\x8C\xC4\x86\xC4\x90", ""},
    };
    for (const Case& c : cases) {
        STR2CLTYPE conv;
        // INIT(0) keeps debug mode off, so no dialog is raised. The 77 shows that neither success
        // nor failure overwrites the error code.
        conv.INIT(0);
        conv.SETERRORCODE(77);
        // A non-null sentinel: the checks below show that TOUTF8 writes out on every path, with
        // either a buffer or null.
        char* out = reinterpret_cast<char*>(1);
        EXPECT_EQ(conv.TOUTF8(c.text, out, c.forced), c.result) << c.what;
        if (c.utf8) {
            ASSERT_NE(out, nullptr) << c.what;
            EXPECT_EQ(QByteArray(out), QByteArray(c.utf8)) << c.what;
            // UTF8LEN counts bytes as strlen does, so in the first case the seven letters give 8.
            EXPECT_EQ(STR2CLTYPE::UTF8LEN(out), std::int64_t(std::strlen(c.utf8))) << c.what;
        } else {
            EXPECT_EQ(out, nullptr) << c.what;
        }
        EXPECT_EQ(conv.GETERRORSTR(), QString::fromLatin1(c.error)) << c.what;
        EXPECT_EQ(conv.GETERRORCODE(), 77) << c.what; // failures leave the code alone
        // WIDESTRFREE is also called on null outputs, and in both cases it leaves the pointer
        // null.
        conv.WIDESTRFREE(out);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(StringConversion, UnicodeToUtf8KeepsWhatNoCodePageHolds)
{
    STR2CLTYPE conv;
    char* out = nullptr;
    // The QString overload skips the code page, so characters Windows-1250 lacks, such as Ш, come
    // through as UTF-8.
    ASSERT_EQ(conv.TOUTF8(QStringLiteral("Ш č €"), out, 0), 0);
    EXPECT_EQ(QByteArray(out), QByteArray("\xD0\xA8 \xC4\x8D \xE2\x82\xAC"));
    conv.WIDESTRFREE(out);

    // A lone surrogate has no UTF-8 form: a failure, not a substitute.
    EXPECT_EQ(conv.TOUTF8(QString(QChar(0xD800)), out, 0), 3);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(conv.GETERRORSTR(), QStringLiteral("Wide to UTF8 conversion failed."));
}

TEST_F(StringConversion, FromUtf8Cases)
{
    struct Case {
        const char* what;
        const char* source; // null: a null reference
        int length;
        QByteArray text;
        int error;
        const char* message;
    };
    // A length of -1 reads up to the terminating zero; any other positive length counts bytes, so
    // 4 takes the two-byte letter and "ib". Empty, null, zero-length and -5 inputs all give a
    // single blank with no error. Undecodable input gives 3, and unmappable input gives 3 with ?
    // in place of the character.
    const Case cases[] = {
        {"zero-terminated", "\xC5\xA0ibenik", -1, kSibenikCp1250, 0, ""},
        {"given length", "\xC5\xA0ibenik", 4, QByteArray("\x8A" "ib"), 0, ""},
        {"one character is kept", "A", -1, QByteArray("A"), 0, ""},
        {"empty", "", -1, QByteArray(" "), 0, ""},
        {"null source", nullptr, -1, QByteArray(" "), 0, ""},
        {"zero length", "abc", 0, QByteArray(" "), 0, ""},
        {"negative length", "abc", -5, QByteArray(" "), 0, ""},
        {"invalid UTF-8", "a\xC5", -1, QByteArray(" "), 3,
         "Error preparing to convert a UTF8 string to a wide string."},
        {"no form in the code page is reported", "a\xD0\xA8", -1, QByteArray("a?"), 3, "Wide to UTF8 conversion failed."},
    };
    for (const Case& c : cases) {
        STR2CLTYPE conv;
        // The third argument 1 makes FROMUTF8 free the source and null the pointer, which is
        // checked below.
        char* source = c.source ? utf8Copy(c.source) : nullptr;
        // 99 shows that error is written on every path, success included.
        std::uint8_t error = 99;
        EXPECT_EQ(conv.FROMUTF8(source, c.length, 1, error), c.text) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(source, nullptr) << c.what;
        EXPECT_EQ(conv.GETERRORSTR(), QString::fromLatin1(c.message)) << c.what;
    }
}

TEST_F(StringConversion, RoundTripFollowsTheCodePage)
{
    struct Case {
        const char* codePage;
        QByteArray ansi;
        QString text;
    };
    const Case cases[] = {
        {"windows-1250", QByteArray("\xE8\xE6\x9E"), QStringLiteral("čćž")},
        {"windows-1252", QByteArray("\xE9\x80"), QStringLiteral("é€")},
        {"windows-1251", QByteArray("\xC4\xE0"), QStringLiteral("Да")},
    };
    for (const Case& c : cases) {
        // Each case switches the page; the fixture's TearDown restores the original one.
        ASSERT_TRUE(ansicp::setCodePage(QString::fromLatin1(c.codePage))) << c.codePage;
        STR2CLTYPE conv;
        char* utf8 = nullptr;
        ASSERT_EQ(conv.TOUTF8(c.ansi, utf8, 0), 0) << c.codePage;
        EXPECT_EQ(QString::fromUtf8(utf8), c.text) << c.codePage;
        std::uint8_t error = 9;
        // The UTF-8 made from the ANSI bytes converts back to the same bytes, and the 1 frees
        // utf8.
        EXPECT_EQ(conv.FROMUTF8(utf8, -1, 1, error), c.ansi) << c.codePage;
        EXPECT_EQ(error, 0) << c.codePage;
    }
    // A failed switch leaves the last page set, windows-1251 from the final case.
    EXPECT_FALSE(ansicp::setCodePage(QStringLiteral("no-such-code-page")));
    EXPECT_EQ(ansicp::codePage(), QStringLiteral("windows-1251"));
}

// A language's code page is taken unchecked at the start: each must convert.
TEST_F(StringConversion, EveryLanguagesCodePageConverts)
{
    // Languages 1 to 12 each map to a charset and then to a code page name, and plain ASCII must
    // survive both directions under each page.
    for (int language = 1; language <= 12; ++language) {
        const QString name = QuilvoCore::codePageOfCharset(QuilvoCore::charsetOfLanguage(language));
        ASSERT_TRUE(ansicp::setCodePage(name)) << language;
        EXPECT_EQ(ansicp::codePage(), name);
        EXPECT_EQ(ansicp::toUnicode(QByteArrayView("Abc", 3)), std::optional<QString>(QStringLiteral("Abc"))) << qPrintable(name);
        EXPECT_EQ(ansicp::fromUnicode(QStringLiteral("Abc")), std::optional<QByteArray>(QByteArray("Abc"))) << qPrintable(name);
    }
}

TEST_F(StringConversion, WideAndBstrOperations)
{
    STR2CLTYPE conv;
    char16_t* w = nullptr;
    // The two trailing blanks are clipped before the conversion.
    ASSERT_EQ(conv.TOWIDESTR(kSibenikCp1250 + "  ", w, 0), 0);
    EXPECT_EQ(QString::fromUtf16(w), QStringLiteral("Šibenik"));
    conv.WIDESTRFREE(w);

    // A failure leaves no buffer behind.
    w = reinterpret_cast<char16_t*>(1);
    // A forced length of 5 on two bytes fails with 3 and nulls the sentinel.
    EXPECT_EQ(conv.TOWIDESTR(QByteArray("ab"), w, 5), 3);
    EXPECT_EQ(w, nullptr);

    // All blanks give an allocated empty string, not null, so it is both read and freed.
    ASSERT_EQ(conv.TOWIDESTR(QByteArray("   "), w, 0), 0);
    EXPECT_EQ(w[0], 0);
    conv.WIDESTRFREE(w);

    ourcom::BSTR b = nullptr;
    ASSERT_EQ(conv.TOBSTR(QByteArray("ab"), b, 0), 0);
    // sysStringLen counts characters and sysStringByteLen counts bytes: 2 and 4 for "ab".
    EXPECT_EQ(ourcom::sysStringLen(b), 2u);
    EXPECT_EQ(ourcom::sysStringByteLen(b), 4u);
    EXPECT_EQ(QString::fromUtf16(b), QStringLiteral("ab"));
    conv.BSTRFREE(b);
    EXPECT_EQ(b, nullptr);

    ourcom::BSTR both = nullptr;
    // This overload fills a wide string and a BSTR together and keeps the trailing blank, giving
    // four characters.
    ASSERT_EQ(conv.TOWIDESTR(QByteArray("x y "), w, both), 0);
    EXPECT_EQ(QString::fromUtf16(w), QStringLiteral("x y "));
    EXPECT_EQ(ourcom::sysStringLen(both), 4u);
    conv.WIDESTRFREE(w);
    conv.BSTRFREE(both);

    char16_t* a = wide(QStringLiteral("Ša"));
    char16_t* c = wide(QStringLiteral("rg"));
    // The result is a new string; a and c stay owned by the test and are freed at the end.
    ASSERT_EQ(conv.CONCATWIDESTRTONEWSTR(a, c, w), 0);
    EXPECT_EQ(QString::fromUtf16(w), QStringLiteral("Šarg"));
    conv.WIDESTRFREE(w);
    EXPECT_EQ(conv.CONCATWIDESTRTONEWSTR(a, nullptr, w), 3);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(conv.GETERRORSTR(), QStringLiteral("Null string passed to concatwidestrtoNewStr."));

    void* copy = nullptr;
    // The length 4 counts bytes and gives the two characters of "Ša". A length of 0 returns 0 with
    // no buffer, and a null source returns 3.
    ASSERT_EQ(conv.COPYTOWIDESTR(a, 4, copy, 1), 0);
    EXPECT_EQ(QString::fromUtf16(static_cast<char16_t*>(copy)), QStringLiteral("Ša"));
    conv.WIDESTRFREE(copy);
    EXPECT_EQ(conv.COPYTOWIDESTR(a, 0, copy, 0), 0);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(conv.COPYTOWIDESTR(nullptr, 4, copy, 1), 3);
    conv.WIDESTRFREE(a);
    conv.WIDESTRFREE(c);
}

TEST_F(StringConversion, WideToSingleByteAlloc)
{
    // cstr and cstrError are expected from FROMWIDESTRTOCSTRALLOC and WIDESTRTOCWALLOC; alloc and
    // allocError are expected from FROMWIDESTRALLOC.
    struct Case {
        const char* what;
        QString source; // null QString: a null reference
        bool null;
        QByteArray cstr;
        int cstrError;
        QByteArray alloc;
        int allocError;
    };
    // Null and empty both give a single blank, and only FROMWIDESTRALLOC reports them with 3. A
    // character outside the page becomes ? with 3 from every form.
    const Case cases[] = {
        {"null", {}, true, " ", 0, " ", 3},
        {"empty", QStringLiteral(""), false, " ", 0, " ", 3},
        {"Croatian", QStringLiteral("Šibenik"), false, kSibenikCp1250, 0, kSibenikCp1250, 0},
        {"one character", QStringLiteral("A"), false, "A", 0, "A", 0},
        {"lossy is reported", QStringLiteral("aШ"), false, "a?", 3, "a?", 3},
    };
    for (const Case& c : cases) {
        STR2CLTYPE conv;
        std::uint8_t error = 99;
        char16_t* w = c.null ? nullptr : wide(c.source);
        EXPECT_EQ(conv.FROMWIDESTRTOCSTRALLOC(w, 0, error), c.cstr) << c.what;
        EXPECT_EQ(error, c.cstrError) << c.what;
        // Its 1 frees w and nulls it, which the next check relies on; the first call passed 0 and
        // left w alone.
        EXPECT_EQ(conv.FROMWIDESTRALLOC(w, 1, error), c.alloc) << c.what;
        EXPECT_EQ(error, c.allocError) << c.what;
        EXPECT_EQ(w, nullptr) << c.what;

        // A fresh copy, since w has been freed; WIDESTRFREE also accepts the null case.
        char16_t* w2 = c.null ? nullptr : wide(c.source);
        EXPECT_EQ(STRCLTYPE::WIDESTRTOCWALLOC(w2, error), c.cstr) << c.what;
        EXPECT_EQ(error, c.cstrError) << c.what;
        STR2CLTYPE::WIDESTRFREE(w2);
    }
    char16_t* w = wide(QStringLiteral("abcdef"));
    std::uint8_t error = 0;
    // A count of 6 gives three characters of two bytes each. WIDESTRTOCWALLOC's count pads with
    // blanks up to 8 or cuts down to 2.
    EXPECT_EQ(STR2CLTYPE().FROMWIDESTRALLOC(w, 0, error, 6), QByteArray("abc"));
    EXPECT_EQ(STRCLTYPE::WIDESTRTOCWALLOC(w, error, 8), QByteArray("abcdef  "));
    EXPECT_EQ(STRCLTYPE::WIDESTRTOCWALLOC(w, error, 2), QByteArray("ab"));
    STR2CLTYPE::WIDESTRFREE(w);
}

TEST_F(StringConversion, CallerBufferSizes)
{
    // With five characters, a CString of 5 fails and 6 succeeds, so one extra place is needed. A
    // FixedString of 4 fails, while 7 is padded with blanks.
    char16_t* five = wide(QStringLiteral("Šiben"));
    CString c5(5);
    c5.text = "old";
    // The failure returns 5 and empties the old text instead of leaving it.
    EXPECT_EQ(STRCLTYPE::WIDETOCSTR(five, c5), 5);
    EXPECT_TRUE(c5.text.isEmpty());
    CString c6(6);
    EXPECT_EQ(STRCLTYPE::WIDETOCSTR(five, c6), 0);
    EXPECT_EQ(c6.text, QByteArray("\x8A" "iben"));

    FixedString s4(4), s7(7);
    EXPECT_EQ(STRCLTYPE::WIDETOCWSTR(five, s4), 5);
    EXPECT_EQ(STRCLTYPE::WIDETOCWSTR(five, s7), 0);
    EXPECT_EQ(s7.bytes, QByteArray("\x8A" "iben  "));

    // A null BSTR returns 3, empties the CString and fills the FixedString with blanks.
    EXPECT_EQ(STRCLTYPE::BSTRTOCSTR(nullptr, c6), 3);
    EXPECT_TRUE(c6.text.isEmpty());
    EXPECT_EQ(STRCLTYPE::BSTRTOCWSTR(nullptr, s7), 3);
    EXPECT_EQ(s7.bytes, QByteArray(7, ' '));
    STR2CLTYPE::WIDESTRFREE(five);

    struct Case {
        const char* what;
        bool bstr;
        QByteArray text;
        int size;
        int result;
        QByteArray bytes;
    };
    // Sizes are in bytes. A BSTR needs a 4-byte length prefix, two bytes per character and a
    // two-byte terminator, so "ab" needs 4+4+2 = 10 and a size of 8 fails with 5, leaving blanks.
    // The wide form drops the prefix and needs 6. Spare bytes are blanks.
    const Case cases[] = {
        {"BSTR too small", true, "ab", 8, 5, QByteArray(8, ' ')},
        {"BSTR fits", true, "ab", 10, 0, QByteArray("\x04\x00\x00\x00\x61\x00\x62\x00\x00\x00", 10)},
        {"BSTR of a Croatian letter", true, "\x8A", 9, 0, QByteArray("\x02\x00\x00\x00\x60\x01\x00\x00 ", 9)},
        {"wide too small", false, "ab", 5, 5, QByteArray(5, ' ')},
        {"wide fits", false, "ab", 7, 0, QByteArray("\x61\x00\x62\x00\x00\x00 ", 7)},
        {"wide of nothing", false, "", 3, 0, QByteArray("\x00\x00 ", 3)},
    };
    for (const Case& c : cases) {
        FixedString out(c.size);
        EXPECT_EQ(c.bstr ? STRCLTYPE::CTOBSTR(c.text, out) : STRCLTYPE::CTOWIDESTR(c.text, out), c.result) << c.what;
        EXPECT_EQ(out.bytes, c.bytes) << c.what;
        // The STRING forms clip their text first.
        FixedString clipped(c.size);
        EXPECT_EQ(c.bstr ? STRCLTYPE::CWTOBSTR(c.text + "    ", clipped) : STRCLTYPE::CWTOWIDESTR(c.text + "    ", clipped),
                  c.result)
            << c.what;
        EXPECT_EQ(clipped.bytes, c.bytes) << c.what;
    }

    // The ALLOC forms return the wide bytes with their terminator and no prefix, and the CW form
    // clips first.
    EXPECT_EQ(STRCLTYPE::CTOWIDESTRALLOC("ab"), QByteArray("\x61\x00\x62\x00\x00\x00", 6));
    EXPECT_EQ(STRCLTYPE::CWTOWIDESTRALLOC("ab  "), QByteArray("\x61\x00\x62\x00\x00\x00", 6));

    ourcom::BSTR b = nullptr;
    ASSERT_EQ(STRCLTYPE::CWTOBSTRALLOC(kSibenikCp1250 + "  ", b), 0);
    EXPECT_EQ(QString::fromUtf16(b), QStringLiteral("Šibenik"));
    // The 1 frees the BSTR and nulls b. The text returns as the Windows-1250 bytes without the two
    // blanks clipped on the way in.
    EXPECT_EQ(STRCLTYPE::BSTRTOCWALLOC(b, 1), kSibenikCp1250);
    EXPECT_EQ(b, nullptr);
}

TEST_F(StringConversion, DebugModeShowsTheError)
{
    // Hooks are reset and the presenter cleared so that only this test's dialogs are counted.
    vrt::resetHooks();
    testsupport::presenter().clear();
    STR2CLTYPE conv;
    // INIT(7) reads back as debug mode 1.
    conv.INIT(7);
    EXPECT_EQ(conv.GETDEBUGMODE(), 1);
    char* out = nullptr;
    // A forced length of 9 on two bytes fails and, in debug mode, shows its message as the first
    // dialog.
    conv.TOUTF8(QByteArray("ab"), out, 9);
    // TAKEERROR keeps at most 128 of the 200 characters, sets the code and shows the second
    // dialog.
    conv.TAKEERROR(QString(200, QLatin1Char('x')), 42);
    EXPECT_EQ(conv.GETERRORSTR().size(), 128);
    EXPECT_EQ(conv.GETERRORCODE(), 42);
    const auto calls = testsupport::presenter().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, QStringLiteral("String to short for the forced length."));
    // KILL clears the debug mode, the error text and the code.
    conv.KILL();
    EXPECT_EQ(conv.GETDEBUGMODE(), 0);
    EXPECT_TRUE(conv.GETERRORSTR().isEmpty());
    EXPECT_EQ(conv.GETERRORCODE(), 0);
}
