#include "writer/TextDump.h"
#include "TestEnvironment.h"
#include "isp/TextDumpFormat.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Sixteen values counting up from first and wrapping at a byte: FullLine(0xF8) runs from F8 to FF
// and then 00 to 07. No such line is all zeros, so the parser does not skip it.
QByteArray FullLine(int first)
{
    QByteArray line;
    for (int i = 0; i < 16; ++i) {
        line += QByteArray::number((first + i) & 0xFF, 16).rightJustified(2, '0').toUpper() + ' ';
    }
    return line + '\n';
}

struct CDumpRow {
    const char* name;
    QByteArray text;
    std::vector<std::pair<int, int>> bytes;  // address, value
    bool anyStored;
    int lowest;
    int highest;
    int badLine = 0;
};

TEST(TextDumpTest, ValuesCommentsAndLineEnds)
{
    const QByteArray zeros = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n";
    const CDumpRow rows[] = {
        {"one full line", FullLine(0x10), {{0, 0x10}, {15, 0x1F}}, true, 0, 15},
        {"comments are not values",
         "/ header\n" + FullLine(0x20) + "/ middle\n" + FullLine(0x30),
         {{0, 0x20}, {16, 0x30}},
         true,
         0,
         31},
        {"empty lines are skipped",
         "\n\n" + FullLine(0x40) + "\n" + FullLine(0x50),
         {{16, 0x50}},
         true,
         0,
         31},
        {"an all-zero line is stored", zeros + FullLine(0x60), {{0, 0}, {15, 0}, {16, 0x60}}, true,
         0, 31},
        {"short line continues the numbering",
         "12 34\n56 ",
         {{0, 0x12}, {1, 0x34}, {2, 0x56}},
         true,
         0,
         2},
        {"a short line of zeros is stored", "00 00\n", {{0, 0x00}, {1, 0x00}}, true, 0, 1},
        {"Windows line ends",
         "12 34\r\n/ c\r\n56 78\r\n",
         {{1, 0x34}, {2, 0x56}, {3, 0x78}},
         true,
         0,
         3},
        {"lower case and any separator", "ab;cd,", {{0, 0xAB}, {1, 0xCD}}, true, 0, 1},
        {"comment at the end without a line feed", FullLine(1) + "/ end", {{0, 0x01}}, true, 0, 15},
        {"nothing but comments", "/ a\n/ b", {}, false, 0, 0},
        {"only zero lines", zeros + zeros, {{31, 0}}, true, 0, 31},
        {"plain text", "hello world\n", {}, false, 0, 0, 1},
        {"a field that is not hexadecimal", FullLine(0) + "/ c\n12 3G 45\n", {}, true, 0, 15, 3},
        {"a digit as separator", "0011 22\n", {}, false, 0, 0, 1},
        {"a value cut by the end", "12 3", {}, false, 0, 0, 1},
        {"raw bytes", QByteArray("\x02\x00\x30\xFF", 4), {}, false, 0, 0, 1},
    };
    for (const CDumpRow& row : rows) {
        auto image = std::make_unique<ProgramImage>();
        ClearImage(*image);
        const CTextDumpScan scan = ParseTextDump(row.text, *image);
        EXPECT_EQ(scan.badLine, row.badLine) << row.name;
        EXPECT_EQ(scan.anyStored, row.anyStored) << row.name;
        EXPECT_EQ(scan.lowest, row.lowest) << row.name;
        EXPECT_EQ(scan.highest, row.highest) << row.name;
        for (const auto& [address, value] : row.bytes) {
            EXPECT_EQ((*image)[static_cast<std::size_t>(address)], value)
                << row.name << " at " << address;
        }
    }
}

TEST(TextDumpTest, WhatTheWriterWritesReadsBack)
{
    std::vector<std::uint8_t> bytes(3072);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    std::fill_n(bytes.begin() + 32, 16, 0);  // a line of zeros is data like any other
    const QByteArray text = FormatTextDump(bytes);
    EXPECT_EQ(text.left(52), "01 0E 1B 28 35 42 4F 5C 69 76 83 90 9D AA B7 C4 \nD1 ");
    auto image = std::make_unique<ProgramImage>();
    ClearImage(*image);
    const CTextDumpScan scan = ParseTextDump(text, *image);
    EXPECT_EQ(scan.badLine, 0);
    EXPECT_EQ(scan.highest, 3071);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image->begin()));
}

TEST(TextDumpTest, ValuesPastTheImageCountButAreNotStored)
{
    QByteArray text;
    // 4097 lines of 16 values end at address 0x1000F, one whole line beyond 0xFFFF.
    for (int line = 0; line < 4097; ++line) {
        text += FullLine(line);
    }
    auto image = std::make_unique<ProgramImage>();
    ClearImage(*image);
    const CTextDumpScan scan = ParseTextDump(text, *image);
    EXPECT_EQ(scan.highest, 0x1000F);
    EXPECT_EQ((*image)[0xFFFF], (4095 + 15) & 0xFF);
}

}  // namespace
