/*
 * Checks the decimal and hexadecimal text parsers against tables of input and expected result.
 * Each row becomes a test of its own, named after its first field. The rules are those of strtol
 * and strtoul with a 32-bit long, whatever the width of long on the host: parsing stops at the
 * first unfit character, and text without digits gives 0.
 */
#include "host/NumberText.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct DecimalCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const DecimalCase& c, std::ostream* os) { *os << c.name; }
    // gtest uses this as the test's suffix, so it must be unique within the table and hold no
    // blanks or punctuation.
    const char* name;
    const char* text;
    std::int32_t value;
};

// Values out of range stick to the nearest limit: 2147483648 is one too many and gives 2147483647.
// In "0x1F" only the 0 counts, as x is no decimal digit.
const DecimalCase kDecimalCases[] = {
    {"Plain", "57600", 57600},
    {"LeadingBlanksAndTab", " \t 12", 12},
    {"PlusSign", "+7", 7},
    {"MinusSign", "-42", -42},
    {"StopsAtFirstNonDigit", "12ab", 12},
    {"HexPrefixIsNotDecimal", "0x1F", 0},
    {"Empty", "", 0},
    {"SignAlone", "-", 0},
    {"BlankAfterSign", "- 5", 0},
    {"LargestInt", "2147483647", 2147483647},
    {"OverflowSaturates", "2147483648", 2147483647},
    {"HugeSaturates", "99999999999999999999999", 2147483647},
    {"SmallestInt", "-2147483648", INT32_MIN},
    {"UnderflowSaturates", "-2147483649", INT32_MIN},
    {"LeadingZeros", "000000000000000000000019", 19},
};

class NumberTextDecimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(NumberTextDecimal, ReadsAsStrtolOnA32BitLong)
{
    EXPECT_EQ(NumberText::ParseDecimal(QString::fromLatin1(GetParam().text)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextDecimal, ::testing::ValuesIn(kDecimalCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct HexCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* text;
    std::uint32_t value;
};

// A minus sign negates modulo 2^32, so "-0x10" gives 4294967296 - 16 = 0xFFFFFFF0. Nine digits as
// in "100000000" exceed 32 bits and give the largest value.
const HexCase kHexCases[] = {
    {"Plain", "1f", 0x1F},
    {"UpperCase", "ABCD", 0xABCD},
    {"LowerPrefix", "0x20", 0x20},
    {"UpperPrefix", "0X20", 0x20},
    {"PrefixWithoutDigitIsZero", "0xg", 0},
    {"BlanksThenPrefix", "  0x7", 7},
    {"StopsAtFirstNonDigit", "12g4", 0x12},
    {"Empty", "", 0},
    {"Largest", "FFFFFFFF", 0xFFFFFFFF},
    {"OverflowSaturates", "100000000", 0xFFFFFFFF},
    {"HugeSaturates", "123456789ABCDEF0123", 0xFFFFFFFF},
    {"MinusNegates", "-1", 0xFFFFFFFF},
    {"MinusWithPrefix", "-0x10", 0xFFFFFFF0},
    {"LeadingZeros", "00000000000000000000002", 2},
};

class NumberTextHex : public ::testing::TestWithParam<HexCase> {};

TEST_P(NumberTextHex, ReadsAsStrtoulOnA32BitLong)
{
    EXPECT_EQ(NumberText::ParseHex(QString::fromLatin1(GetParam().text)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTextHex, ::testing::ValuesIn(kHexCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
