// The watch window's texts: value order by size, the value columns, the reply payload and the
// value the macro checks read back.
#include "debuginfo/WatchText.h"

#include <gtest/gtest.h>

namespace {

// The raw text holds two hex digits per byte in received order, and size counts bytes. Size 3
// swaps only the outer bytes, so 08 00 40 becomes 40 00 08. The KEIL flag keeps the received order
// for sizes 2 and 4, but size 8 gives no value with or without it.
TEST(WatchTextTest, ValueOrderBySize)
{
    const struct {
        const char* name;
        const char* raw;
        int size;
        bool keil;
        const char* ordered;  // nullptr: "??"
    } rows[] = {
        {"one byte as received", "A5", 1, false, "A5"},
        {"two bytes swapped", "3412", 2, false, "1234"},
        {"three: first and last swapped", "080040", 3, false, "400008"},
        {"four reversed", "78563412", 4, false, "12345678"},
        {"KEIL keeps two", "3412", 2, true, "3412"},
        {"KEIL keeps four", "78563412", 4, true, "78563412"},
        {"a short reply", "34", 2, false, "34"},
        {"an empty reply", "", 4, false, ""},
        {"bytes beyond the size stay behind", "341299", 2, false, "123499"},
        {"size 0", "3412", 0, false, nullptr},
        {"size 8", "3412", 8, false, nullptr},
        {"size 8 in KEIL", "3412", 8, true, nullptr},
    };
    for (const auto& row : rows) {
        const auto ordered =
            WatchText::ValueOrder(QString::fromLatin1(row.raw), row.size, row.keil);
        if (row.ordered == nullptr) {
            // No value and an empty text are different results: an unsupported size gives nullopt,
            // while an empty reply gives a present but empty string.
            EXPECT_FALSE(ordered.has_value()) << row.name;
        } else {
            EXPECT_EQ(ordered.value_or("<none>"), row.ordered) << row.name;
        }
    }
}

TEST(WatchTextTest, ValueColumns)
{
    // The binary part covers only the lowest byte: 0x1234 shows the bits of 0x34.
    EXPECT_EQ(WatchText::HexAndBinary(0x1234), "0x1234 (00110100b)");
    EXPECT_EQ(WatchText::HexAndBinary(0), "0x0 (00000000b)");
    EXPECT_EQ(WatchText::HexAndBinary(0xFFFFFFFFu), "0xffffffff (11111111b)");
    EXPECT_EQ(WatchText::Decimal(0x1234), "4660");
    // The decimal column is signed at 32 bits only, so 0xFFFF stays 65535 although a two-byte int
    // would hold -1.
    EXPECT_EQ(WatchText::Decimal(0xFFFFFFFFu), "-1");
    EXPECT_EQ(WatchText::Decimal(0xFFFF), "65535");
    EXPECT_EQ(WatchText::StartAddress(0x1A), "0x1a[]");
    // The trailing b is the hex digit of 0xB padded to four places, not the binary suffix of
    // HexAndBinary().
    EXPECT_EQ(WatchText::ComputedValue(0xB), "000b");
    EXPECT_EQ(WatchText::ComputedValue(0x400008), "400008");
}

TEST(WatchTextTest, RepliesAndTheirBytes)
{
    EXPECT_EQ(WatchText::ReplyPayload(u"+$3412#CA"), "3412");
    EXPECT_EQ(WatchText::ReplyPayload(u"+$#00"), "");
    EXPECT_EQ(WatchText::ReplyPayload(u"+$#0"), "");
    EXPECT_EQ(WatchText::ReplyPayload(u""), "");
    EXPECT_EQ(WatchText::ReverseBytes(u"080040"), "400008");
    EXPECT_EQ(WatchText::ReverseBytes(u"12"), "12");
    // Pairs are taken from the end, so an odd length leaves a single digit last: 45, 23, 1.
    EXPECT_EQ(WatchText::ReverseBytes(u"12345"), "45231");
    EXPECT_EQ(WatchText::ReverseBytes(u""), "");
}

TEST(WatchTextTest, ValueOfCellAsTheMacroChecksReadIt)
{
    // Reading stops at the first character that cannot continue the hex number. Cells without a
    // number give 0, which cannot be told from a real zero.
    const struct {
        const char* cell;
        long long value;
    } rows[] = {
        {"0x1234 (00110100b)", 0x1234},
        {"0x1a[]", 0x1A},
        {"0xffffffff (11111111b)", 0xFFFFFFFF},
        {"0x10.5", 0x10},
        {"??", 0},
        {"", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(WatchText::ValueOfCell(QString::fromLatin1(row.cell)), row.value) << row.cell;
    }
}

}  // namespace
