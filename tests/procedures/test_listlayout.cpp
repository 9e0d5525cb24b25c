/*
 * Checks how list column widths become text and come back: each width is one five-digit field,
 * decoding yields one optional width per column, and the same text is saved to and restored from
 * Standard.ini. The last test drives a live table through narrowing and widening, checking that
 * only the column given to setDesignWidths shrinks and that the saved layout still holds its own
 * width.
 */
#include <gtest/gtest.h>

#include "procedures/common/ListLayout.h"
#include "procedures/common/ListLayoutView.h"
#include "tests/support/TestSupport.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

using namespace VelmoraDll;

TEST(ListLayout, EncodeTable)
{
    EXPECT_EQ(encodeWidths({80, 45}), QStringLiteral("0008000045"));
    EXPECT_EQ(encodeWidths({}), QString());
    // Widths are clamped to 0..99999 before padding, so 100000 becomes 99999 and -4 becomes 00000.
    EXPECT_EQ(encodeWidths({0, 123, 100000, -4}), QStringLiteral("00000001239999900000"));
    // 300 widths of 7 give 255 fields of five characters each, 1275 in all.
    EXPECT_EQ(encodeWidths(std::vector<int>(300, 7)).size(), 255 * 5) << "column 256 on is not saved";
}

TEST(ListLayout, DecodeTable)
{
    using W = std::vector<std::optional<int>>;
    // A none entry means the column keeps whatever width it already had.
    const auto none = std::nullopt;
    struct Case {
        const char* what;
        QString layout;
        int columns;
        W expected;
    };
    const Case cases[] = {
        {"fewer fields than columns", "0008000045", 4, W{80, 45, none, none}},
        {"more fields than columns", "000800004500010", 2, W{80, 45}},
        {"empty layout", "", 3, W{none, none, none}},
        {"blank field leaves its column", "00080     00030", 3, W{80, none, 30}},
        {"hand-edited field ignored", "00080 12x 00030", 3, W{80, none, 30}},
        {"padded number read", "  80 00045", 2, W{80, 45}},
        {"no columns", "00080", 0, W{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeWidths(c.layout, c.columns), c.expected) << c.what;
    // 300 columns of "11111" decode to at most 255 entries, matching the encoder's limit.
    EXPECT_EQ(decodeWidths(QString(300 * 5, QLatin1Char('1')), 300).size(), 255u);
}

TEST(ListLayout, ViewRoundTripThroughStandardIni)
{
    testsupport::TempFolder dir;
    testsupport::CwdGuard cwd(dir.path());
    QStandardItemModel model(3, 4);
    QTableView first;
    first.setModel(&model);
    const int widths[] = {80, 45, 130, 61};
    for (int i = 0; i < 4; ++i)
        first.horizontalHeader()->resizeSection(i, widths[i]);
    // The four widths 80, 45, 130 and 61 should be stored as "00080000450013000061".
    ASSERT_TRUE(saveListLayout(first.horizontalHeader(), QStringLiteral("W_First"), QStringLiteral("?L:Email")));
    EXPECT_EQ(dir.read("Standard.ini").contains("?L:Email=00080000450013000061"), true)
        << dir.read("Standard.ini").toStdString();

    QTableView second;
    second.setModel(&model);
    // Column 3 starts at 10 pixels, so passing proves the restore overwrote it with 61.
    second.horizontalHeader()->resizeSection(3, 10);
    // The section and key are given in lower case, yet the stored widths are still found.
    restoreListLayout(second.horizontalHeader(), QStringLiteral("w_first"), QStringLiteral("?l:email"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(second.horizontalHeader()->sectionSize(i), widths[i]) << i;

    // A missing key changes nothing.
    restoreListLayout(second.horizontalHeader(), QStringLiteral("W_First"), QStringLiteral("?L:Notes"));
    EXPECT_EQ(second.horizontalHeader()->sectionSize(2), 130);
}

// A list too narrow for its columns narrows the column that gives way, down to its header,
// so that the columns after it keep their widths and the last one ends at the list's edge; as
// the list widens the column has its own width back, and that is the width the layout keeps.
TEST(ListLayout, TheColumnThatGivesWayKeepsTheOthersInView)
{
    QStandardItemModel model(3, 5);
    model.setHorizontalHeaderLabels({"A", "Sender", "Subject", "Time", "Size"});
    QTableView view;
    view.setModel(&model);
    view.show();
    QHeaderView* header = view.horizontalHeader();
    // Widths are in dialog units; column 2, the subject, is the one that gives way.
    setDesignWidths(header, {0, 120, 120, 105, 54}, 2);
    const int sender = dialogUnitsToPixels(header, 120), subject = sender, time = dialogUnitsToPixels(header, 105);
    const auto inView = [&](int section) {
        return header->sectionViewportPosition(section) >= 0
               && header->sectionViewportPosition(section) + header->sectionSize(section) <= header->width();
    };
    struct Case {
        int width;         // of the header
        bool subjectWhole; // the subject has its own width
    };
    // Header widths 200 pixels wider, then narrower by half the subject minus 120, then 400 wider:
    // only the middle case narrows the subject.
    for (const Case& c : {Case{sender + subject + time + 200, true}, Case{sender + subject / 2 + time + 120, false},
                          Case{sender + subject + time + 400, true}}) {
        SCOPED_TRACE(c.width);
        // Adds the frame's extra width so that the header itself ends up at c.width.
        view.resize(c.width + view.width() - header->width(), 200);
        ASSERT_TRUE(testsupport::waitFor([&] { return header->width() == c.width; }));
        EXPECT_EQ(header->sectionSize(1), sender);
        EXPECT_EQ(header->sectionSize(3), time);
        EXPECT_EQ(header->sectionSize(2) == subject, c.subjectWhole) << header->sectionSize(2);
        EXPECT_GE(header->sectionSize(2), header->sectionSizeHint(2));
        for (int s : {1, 2, 3, 4})
            EXPECT_TRUE(inView(s)) << s;
        EXPECT_EQ(header->sectionViewportPosition(4) + header->sectionSize(4), header->width()) << "the last reaches the edge";
        // Even while the subject is narrowed, the saved format keeps its full width.
        EXPECT_EQ(decodeWidths(S_GetListFormat(header), 5).at(2), subject) << "the subject's own width is kept";
    }
}
