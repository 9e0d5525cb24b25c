// Long text over several list rows: the cutting rules with a fixed-width measure, and the
// list binding that measures with the view's columns and font.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include "chrome/WrapBrowse.h"
#include "chrome/WrapText.h"

namespace {
// Ten pixels a character.
int tenEach(QStringView s) { return int(s.size()) * 10; }
} // namespace

// Each case runs MH::wrapLines with tenEach, so a row of width w holds w/10 characters; at width
// 80, "one two" (70 px) fits, and adding " three" would reach 130, so "three" starts the second
// row.
TEST(WrapText, CutsLinesToTheColumns)
{
    // widths gives one entry per row, and lines expects exactly one string per row, with empty
    // strings filling the rows the text never reaches.
    struct Case {
        const char* name;
        QString text;
        std::vector<int> widths;
        QStringList lines;
    };
    const Case cases[] = {
        {"short text fills the first row", "short", {100, 100, 100}, {"short", "", ""}},
        {"breaks after the last whole word", "one two three four", {80, 80, 80}, {"one two", "three", "four"}},
        {"a word wider than the column is split", "abcdefghijkl", {50, 50, 50}, {"abcde", "fghij", "kl"}},
        {"CR LF starts a new line, no blank one", "first\r\nsecond", {100, 100, 100}, {"first", "second", ""}},
        {"a lone CR starts a new line too", "a\rb", {100, 100}, {"a", "b"}},
        {"a lone LF starts a new line too", "a\nb\nc", {100, 100, 100}, {"a", "b", "c"}},
        {"LF CR is two breaks, a blank line between", "a\n\rb", {100, 100, 100}, {"a", "", "b"}},
        {"blanks between words are not carried", "aaa     bbb", {40, 40}, {"aaa", "bbb"}},
        {"leading and trailing blanks go", "   word   ", {100, 100}, {"word", ""}},
        {"empty text empties every row", "", {100, 100}, {"", ""}},
        {"blanks only empty every row", "    ", {100}, {""}},
        {"text beyond the last row is not shown", "aa bb cc", {20, 20}, {"aa", "bb"}},
        {"rows of their own widths", "one two three", {30, 200}, {"one", "two three"}},
        // A column narrower than a letter still shows a letter a row, not nothing.
        {"a column narrower than a letter", "abc", {5, 5, 5, 5}, {"a", "b", "c", ""}},
        {"a zero width column", "ab cd", {0, 0, 0}, {"a", "b", "c"}},
        // Characters of more than one code unit (ten pixels each unit) are never cut.
        {"an emoji wider than the column", "😀😀", {5, 5, 5}, {"😀", "😀", ""}},
        {"emoji fill a column as letters do", "😀😀 ab😀cd", {30, 30, 30, 30}, {"😀", "😀", "ab", "😀c"}},
        {"a letter with its combining mark", "c\u030Cc\u030C", {5, 5}, {"c\u030C", "c\u030C"}},
        {"a flag", "🇭🇷🇭🇷", {10, 10, 10}, {"🇭🇷", "🇭🇷", ""}},
        {"a joined emoji sequence", "👩‍👩‍👧x", {10, 10}, {"👩‍👩‍👧", "x"}},
        {"an emoji with its skin tone", "👍🏽👍🏽", {30, 30}, {"👍🏽", "👍🏽"}},
    };
    // The case name goes into the failure message, so a failure names its row of the table.
    for (const Case& c : cases)
        EXPECT_EQ(MH::wrapLines(c.text, c.widths, tenEach), c.lines) << c.name;
}

// Each ADDROW binds a QString to column 1 of the view, and WRAP writes one cut line into each
// bound string, in the order they were added.
TEST(WrapText, TheListBindingMeasuresWithTheColumnAndFont)
{
    QStandardItemModel model(3, 2);
    QTableView view;
    view.setModel(&model);
    const QFontMetrics metrics(view.font());
    // The section is six pixels wider than "alpha beta" in the view's font; with the 6 passed to
    // ADDROW, columnWidth subtracts it and leaves exactly the width of that text.
    view.horizontalHeader()->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("alpha beta")) + 6);
    QString first, second, third;
    MH::WRAPBROWSE wrap;
    wrap.INIT(&view);
    wrap.ADDROW(1, &first, 6);
    wrap.ADDROW(1, &second, 6);
    wrap.ADDROW(1, &third, 6);
    EXPECT_EQ(wrap.columnWidth(1, 6), metrics.horizontalAdvance(QStringLiteral("alpha beta")));
    // "alpha beta" fills the first row to the pixel, so "gamma" moves to the second row and the
    // third is emptied.
    wrap.WRAP(QStringLiteral("alpha beta gamma"));
    EXPECT_EQ(first, QStringLiteral("alpha beta"));
    EXPECT_EQ(second, QStringLiteral("gamma"));
    EXPECT_EQ(third, QString());
    // A bigger font leaves less room.
    QFont big = view.font();
    // Doubling the line height as the pixel size makes the font larger while the column stays as
    // wide, so "alpha beta" no longer fits; the checks expect WRAP to measure with the font
    // current at the call, not the one at INIT.
    big.setPixelSize(metrics.height() * 2);
    view.setFont(big);
    wrap.WRAP(QStringLiteral("alpha beta gamma"));
    EXPECT_NE(first, QStringLiteral("alpha beta"));
    // Whatever fits in the first row is still the beginning of the text.
    EXPECT_TRUE(QStringLiteral("alpha beta gamma").startsWith(first));
    // Empty text clears every bound string.
    wrap.WRAP(QString());
    EXPECT_TRUE(first.isEmpty() && second.isEmpty() && third.isEmpty());
}
