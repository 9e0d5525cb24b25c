// The toolbar layout file: 20-byte little-endian records, whole records only, and matching a
// stored layout against the buttons that exist now.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "chrome/ToolbarState.h"

using namespace tbstate;

namespace {
// Fills every field of a record by hand, so each test states all five values that encode must
// write and decode must give back.
CFC_TBBUTTON button(int32_t image, int32_t id, uint8_t state, uint8_t style, int32_t string)
{
    CFC_TBBUTTON b;
    b.iBitmap = image;
    b.idCommand = id;
    b.fsState = state;
    b.fsStyle = style;
    b.iString = string;
    return b;
}
} // namespace

TEST(ToolbarState, RecordsAreTwentyLittleEndianBytes)
{
    // Three records: a plain button, a separator, and one with a negative image and string, so the
    // sign bytes of the 32-bit fields show up in the encoded bytes.
    const std::vector<CFC_TBBUTTON> three = {button(0, 16001, TBSTATE_ENABLED, BTNS_AUTOSIZE, 0),
                                             button(0, 0, 0, BTNS_SEP, 0),
                                             button(-2, 16003, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK | BTNS_AUTOSIZE, -1)};
    const QByteArray bytes = encode(three);
    // Three records of RecordSize 20 bytes each: 3 × 20 = 60.
    ASSERT_EQ(bytes.size(), 60);
    // 16001 = 0x3E81; -2 = FE FF FF FF.
    EXPECT_EQ(bytes.mid(4, 4), QByteArray::fromHex("813e0000"));
    // The state and style bytes sit at offsets 8 and 9, right after the 32-bit image at 0 and the
    // command id at 4.
    EXPECT_EQ(uint8_t(bytes[8]), TBSTATE_ENABLED);
    EXPECT_EQ(uint8_t(bytes[9]), BTNS_AUTOSIZE);
    // The third record starts at 2 × 20 = 40. Its image -2 is at 40..43 and its string -1 is at
    // offset 16, bytes 56..59.
    EXPECT_EQ(bytes.mid(40, 4), QByteArray::fromHex("feffffff"));
    EXPECT_EQ(bytes.mid(56, 4), QByteArray::fromHex("ffffffff"));
    // Decoding the same bytes gives back the same three records, field for field.
    EXPECT_EQ(decode(bytes), three);
    // Only whole records count.
    EXPECT_EQ(decode(bytes.left(50)).size(), 2u);
    // 19 bytes are one short of a record, so decoding gives nothing at all.
    EXPECT_TRUE(decode(bytes.left(19)).empty());
}

TEST(ToolbarState, FilesKeepTheLayoutAndAFailedWriteKeepsTheOldOne)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("toolbar.tbr"));
    // A file that was never written reads as no value, not as an empty layout.
    EXPECT_FALSE(readFile(file).has_value());
    const std::vector<CFC_TBBUTTON> layout = {button(1, 16001, TBSTATE_ENABLED, 0, 0), button(2, 16002, 0, 0, 1)};
    ASSERT_TRUE(writeFile(file, layout));
    // Two records give 2 × 20 = 40 bytes on disk, with no header.
    EXPECT_EQ(QFile(file).size(), 40);
    EXPECT_EQ(readFile(file), layout);
    // A folder that cannot be written: the error is told, nothing else changes.
    QString error;
    EXPECT_FALSE(writeFile(dir.filePath(QStringLiteral("missing/toolbar.tbr")), layout, &error));
    EXPECT_FALSE(error.isEmpty());
    // The earlier file is read again after the failed write and still holds the layout written
    // first.
    EXPECT_EQ(readFile(file), layout);
    // At most 64 KiB are read: the whole records in them.
    QFile big(dir.filePath(QStringLiteral("big.tbr")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Five records more than the read limit holds; every record gets its own id.
    std::vector<CFC_TBBUTTON> many(size_t(MaxFileBytes / RecordSize + 5));
    for (size_t i = 0; i < many.size(); ++i)
        many[i].idCommand = int32_t(16000 + i);
    big.write(encode(many));
    big.close();
    // readFile stops at MaxFileBytes and keeps only the whole records in them. With 64 KiB that is
    // 65536 / 20 = 3276 records, and the 16 leftover bytes are not read as a record.
    EXPECT_EQ(readFile(big.fileName())->size(), size_t(MaxFileBytes / RecordSize));
}

TEST(ToolbarState, StoredLayoutTakesTheCurrentPicturesAndDropsGoneButtons)
{
    // In order: 16002, a separator, 16099 (which the current callback no longer knows), and 16001
    // with a check style and no state.
    const std::vector<CFC_TBBUTTON> stored = {button(7, 16002, TBSTATE_ENABLED, 0, 9), button(0, 0, 0, BTNS_SEP, 0),
                                              button(5, 16099, TBSTATE_ENABLED, 0, 4), button(3, 16001, 0, BTNS_CHECK, 2)};
    // The current buttons are only 16001 and 16002. Each gets the image id - 16000 and the string
    // id - 15990, and any other id returns false.
    const auto current = [](int32_t id, int32_t& image, int32_t& string) {
        if (id != 16001 && id != 16002)
            return false;
        image = id - 16000;
        string = id - 15990;
        return true;
    };
    // 16099 is dropped and the separator stays, so three records remain in their stored order.
    const auto out = reconcile(stored, current);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].idCommand, 16002);
    EXPECT_EQ(out[0].iBitmap, 2);
    // The string 12 comes from 16002 - 15990. The stored 9 is replaced.
    EXPECT_EQ(out[0].iString, 12);
    EXPECT_TRUE(out[1].fsStyle & BTNS_SEP);
    EXPECT_EQ(out[2].idCommand, 16001);
    EXPECT_EQ(out[2].fsStyle, BTNS_CHECK); // the stored state and style stay
    EXPECT_EQ(out[2].iBitmap, 1);
}

TEST(ToolbarState, ImageKinds)
{
    // Pairs of kind and the image it gives; the kinds 3 and -5 lie outside 0..2.
    const std::pair<int, int32_t> cases[] = {{0, -1}, {1, -2}, {2, -1}, {3, 0}, {-5, 0}};
    for (auto [kind, image] : cases)
        EXPECT_EQ(imageForKind(kind), image) << kind;
}
