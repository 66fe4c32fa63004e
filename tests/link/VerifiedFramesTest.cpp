// What the sequencer takes from a received text: only frames whose checksum matches, each with
// one leading '+', so junk before a reply or a damaged byte never reaches a consumer.
#include "link/LinkText.h"

#include <gtest/gtest.h>

namespace {

// The received text goes in as it came off the line. The taken text is what may be passed on, and
// it is empty when nothing in the input qualifies.
struct FramesCase {
    const char* name;
    QByteArray received;
    QByteArray taken;
    // googletest finds this by argument lookup, so a failing case shows its name instead of raw
    // bytes that may not be printable.
    friend void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }
};

class VerifiedFramesTest : public testing::TestWithParam<FramesCase> {};

TEST_P(VerifiedFramesTest, KeepsOnlyWellFormedFrames)
{
    EXPECT_EQ(GetParam().taken, LinkText::VerifiedFrames(GetParam().received));
}

// The two hex digits after '#' are the sum of the payload bytes modulo 256: 'O' 0x4F plus 'K' 0x4B
// gives 0x9A. They match in either case and are passed on as received. A frame without its '+' is
// taken and gets one. In JunkWithADollarBefore the first '$' opens no valid frame, so the search
// must go on to the later '$' instead of giving up.
INSTANTIATE_TEST_SUITE_P(
    Replies, VerifiedFramesTest,
    testing::Values(FramesCase{"Plain", "+$OK#9A", "+$OK#9A"},
                    FramesCase{"EmptyPayload", "+$#00", "+$#00"},
                    FramesCase{"LowerCaseChecksum", "+$009A#da", "+$009A#da"},
                    FramesCase{"NoAcknowledgement", "$OK#9A", "+$OK#9A"},
                    FramesCase{"TwoBackToBack", "+$OK#9A+$T00#B4", "+$OK#9A+$T00#B4"},
                    FramesCase{"JunkBefore", QByteArray("\x07#$\x91+", 5) + "+$009A#DA",
                               "+$009A#DA"},
                    FramesCase{"JunkWithADollarBefore", "x$1#+$009A#DA", "+$009A#DA"},
                    FramesCase{"CorruptedPayload", "+$00BA#DA", ""},
                    FramesCase{"CorruptedChecksum", "+$009A#DB", ""},
                    FramesCase{"CorruptedHash", "+$009A*DA", ""},
                    FramesCase{"SecondCorrupted", "+$OK#9A+$T0O#B4", "+$OK#9A"},
                    FramesCase{"Truncated", "+$009A#D", ""},
                    FramesCase{"ControlByteInPayload",
                               "+$0\x01"
                               "9A#DB",
                               ""},
                    FramesCase{"Nothing", "", ""}),
    [](const testing::TestParamInfo<FramesCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The H/W breakpoint addresses: what parses and fits its area, and what is refused.
TEST(DataAddressTest, DecimalOrHexWithinTheArea)
{
    struct Case {
        const char* text;
        int highest;
        int expected;  // -1: refused
    };
    // The limit itself is taken and one more is refused: with 0xFF, 255 passes and 256 does not.
    // Blanks around the number are ignored, but a sign, a bare 0x or trailing letters refuse the
    // whole text.
    const Case cases[] = {
        {"0x10", 0xFFFF, 0x10}, {"16", 0xFFFF, 16},     {" 0xFFFF ", 0xFFFF, 0xFFFF},
        {"0", 0xFF, 0},         {"255", 0xFF, 255},     {"0xff", 0xFF, 0xFF},
        {"256", 0xFF, -1},      {"0x100", 0xFF, -1},    {"70000", 0xFFFF, -1},
        {"0x10000", 0xFFFF, -1}, {"abc", 0xFFFF, -1},   {"", 0xFFFF, -1},
        {"0x", 0xFFFF, -1},     {"-1", 0xFFFF, -1},     {"+5", 0xFFFF, -1},
        {"12ab", 0xFFFF, -1},   {"0x1g", 0xFFFF, -1},   {"99999999999", 0xFFFF, -1},
    };
    for (const Case& c : cases) {
        // -1 can stand for a refusal because no accepted address is negative: the text "-1" is
        // itself refused.
        const auto parsed = LinkText::ParseDataAddress(QString::fromLatin1(c.text), c.highest);
        EXPECT_EQ(c.expected, parsed.value_or(-1)) << c.text;
    }
}

}  // namespace
