/*
 * Feeds byte streams to the parser one byte at a time and checks the messages it cuts them into:
 * text frames, writer commands, binary downloads and binary flash frames. Summary turns the
 * messages into one line of text, so a whole stream is compared at once, including what must
 * produce no message. Much of the input is made to mislead, with frame characters inside binary
 * data, wrong checksums, cut messages and endless ones. After such input a good message usually
 * follows, to show that the parser has found its place again.
 */
#include "server/FrameParser.h"
#include "SimServerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

using Sim::CFrameParser;
using Sim::CWireMessage;
using Sim::EWireKind;
using SimTest::Frame;

namespace {

// A new parser for each call, so no half-read message leaks from one stream into another. The cast
// matters where char is signed: 0xFF must arrive as 255.
std::vector<CWireMessage> Parse(const std::string& bytes)
{
    CFrameParser parser;
    std::vector<CWireMessage> out;
    for (char c : bytes) {
        parser.Feed(uint8_t(c), out);
    }
    return out;
}

// Appends byte by byte, so zero bytes stay in the string instead of ending it.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) {
        s += char(v);
    }
    return s;
}

// What a stream turns into, one line per message: kind and text.
std::string Summary(const std::vector<CWireMessage>& messages)
{
    // Indexed by the numeric value of EWireKind, so the names must stay in the enum's order; a
    // kind inserted there needs its name at the same place here.
    static const char* const kNames[] = {"frame", "badsum",   "writer",   "download", "baddownload",
                                         "flash", "badflash", "overflow", "stalled"};
    std::string s;
    for (const CWireMessage& m : messages) {
        s += kNames[size_t(m.kind)];
        if (!m.text.empty()) {
            s += " " + m.text;
        }
        // The trailer is the character after "#O", which differs between writer commands: K, % or
        // @.
        if (m.kind == EWireKind::WriterText) {
            s += std::string(" ") + m.trailer;
        }
        s += ";";
    }
    return s;
}

struct CStreamCase {
    // The row's name in test output, not a dump of its bytes.
    friend void PrintTo(const CStreamCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::string bytes;
    std::string expected;
};

class FrameStream : public testing::TestWithParam<CStreamCase> {};

TEST_P(FrameStream, CutsIntoMessages)
{
    EXPECT_EQ(Summary(Parse(GetParam().bytes)), GetParam().expected);
}

// Sums are taken modulo 256: "Hg-1" adds up to 10D, sent as 0D, and the empty payload has 00.
// Frames broken off by a new '$' or lacking hex digits after '#' vanish without a message, whereas
// a wrong checksum is reported. In "TC000000" the fourth character is '0', not a zero byte, so it
// is no binary record and falls back to a text frame.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameStream,
    testing::Values(
        CStreamCase{"SpecExamples", "+$qC#B4+$Hg-1#0D+$Z0,0101#78+$#00+$c#63+$k#6B",
                    "frame qC;frame Hg-1;frame Z0,0101;frame;frame c;frame k;"},
        CStreamCase{"LowerCaseChecksum", "+$Hg-1#0d", "frame Hg-1;"},
        CStreamCase{"BadChecksumIsMarked", "+$pc#D4+$pc#D3", "badsum pc;frame pc;"},
        CStreamCase{"NoiseBeforeFrameIsSkipped", Bytes({0x00, 0xFF, '#', 'x'}) + "++$pc#D3",
                    "frame pc;"},
        CStreamCase{"DollarRestartsFrame", "+$mI,00$pc#D3", "frame pc;"},
        CStreamCase{"HashWithoutChecksumIsDropped", "+$pc#Zq+$g#67", "frame g;"},
        CStreamCase{"WriterTrailers", "$isp_erase_chip#OK$SD,0082#O%$GD#O@+$get_status#OK",
                    "writer isp_erase_chip K;writer SD,0082 %;writer GD @;writer get_status K;"},
        CStreamCase{"DownloadLookalikeIsAFrame", "+$TC000000#4B+$TD000000#4B",
                    "badsum TC000000;badsum TD000000;"},
        CStreamCase{"DownloadLookalikeWithItsChecksum", Frame("TC000000"), "frame TC000000;"},
        CStreamCase{"FlashTextFormIsWriterText", "$pf,f000,0001:55#OK",
                    "writer pf,f000,0001:55 K;"},
        CStreamCase{"OverlongPayloadIsDropped",
                    "+$" + std::string(CFrameParser::kMaxPayload + 10, 'a') + "#00+$g#67",
                    "overflow " + std::string(CFrameParser::kMaxPayload, 'a') + ";frame g;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDownload, OneByteExampleIsAccepted)
{
    // A record is a count, two address bytes, a zero byte and the data, with no checksum of its
    // own; the one after '#' covers the stream from the '$' on.
    auto messages = Parse("+$TC" + Bytes({0x01, 0x00, 0x00, 0x00, 0x55}) + "#11");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, EWireKind::Download);
    EXPECT_EQ(messages[0].downloadKind, 'C');
    ASSERT_EQ(messages[0].records.size(), 1u);
    EXPECT_EQ(messages[0].records[0].address, 0x0000);
    EXPECT_EQ(messages[0].records[0].data, std::vector<uint8_t>({0x55}));
}

TEST(FrameDownload, RecordsWithFrameCharactersAndMonitorKind)
{
    // Data holding '$', '#' and a record of 0x23 bytes (its count is '#') must not end the stream.
    std::vector<SimTest::CHexRecord> records = {
        {0x0100, {'$', '#', 0x00, 0x41}},
        {0x3030, std::vector<uint8_t>(0x23, '#')},
        {0xFFF0, {0x01}},
    };
    // The second record begins with '#', '0', '0', exactly like a checksum of 00 at the end of a
    // stream, so the parser must not stop there. The frame behind it shows that the stream ended
    // at the right byte.
    auto messages = Parse(SimTest::DownloadStream('D', records) + Frame("pc"));
    ASSERT_EQ(Summary(messages), "download;frame pc;");
    EXPECT_EQ(messages[0].downloadKind, 'D');
    ASSERT_EQ(messages[0].records.size(), 3u);
    EXPECT_EQ(messages[0].records[1].address, 0x3030);
    EXPECT_EQ(messages[0].records[1].data.size(), 0x23u);
    EXPECT_EQ(messages[0].records[2].data, std::vector<uint8_t>({0x01}));
}

TEST(FrameDownload, WrongStreamChecksumIsIgnoredAndNextFrameStillParses)
{
    std::string stream = "+$TC" + Bytes({0x01, 0x00, 0x00, 0x00, 0x55}) + "#12";
    EXPECT_EQ(Summary(Parse(stream + Frame("pc"))), "baddownload;frame pc;");
    // A broken record header (fourth byte not 0) after a good record.
    std::string broken = "+$TC" + Bytes({0x01, 0x00, 0x00, 0x00, 0x55, 0x02, 0x00, 0x10, 0x07});
    EXPECT_EQ(Summary(Parse(broken + Frame("pc"))), "baddownload;frame pc;");
}

TEST(FrameDownload, EmptyDownload)
{
    // With no records the checksum covers "$TC" alone: 24 + 54 + 43 = BB.
    auto messages = Parse("+$TC#BB");
    ASSERT_EQ(Summary(messages), "download;");
    EXPECT_TRUE(messages[0].records.empty());
}

TEST(FrameFlash, BinaryFrameWithAnyDataBytes)
{
    // The data starts with the very trailer that ends a frame, so the announced length must decide
    // where the data stops.
    std::vector<uint8_t> data = {'#', 'O', 'K', '$', 0x00, 0xFF, ','};
    auto messages = Parse(SimTest::FlashFrame(0x1200, data) + "$GD#O@");
    ASSERT_EQ(Summary(messages), "flash;writer GD @;");
    EXPECT_EQ(messages[0].address, 0x1200);
    EXPECT_EQ(messages[0].data, data);
}

TEST(FrameFlash, FrameOfTwoHundredFortyAtCommaAddress)
{
    // 0x2C is ',', but the count's high byte is not a hex digit: still a binary frame.
    std::vector<uint8_t> data(240, 0x5A);
    // In the text form "$pf,f000" hex digits follow the comma. Here the bytes after "$pf" are 2C
    // and 30, which look like that form until the count's zero high byte arrives.
    auto messages = Parse(SimTest::FlashFrame(0x2C30, data));
    ASSERT_EQ(Summary(messages), "flash;");
    EXPECT_EQ(messages[0].address, 0x2C30);
    EXPECT_EQ(messages[0].data.size(), 240u);
}

TEST(FrameFlash, BadTrailerIsIgnoredAndResynchronises)
{
    std::string frame = SimTest::FlashFrame(0x0000, {0x12});
    frame.back() = 'X';  // "#OX"
    EXPECT_EQ(Summary(Parse(frame + "$GD#O@")), "badflash;writer GD @;");
}

using namespace std::chrono_literals;

struct CSilenceCase {
    const char* name;
    std::string before;  // bytes, then the line is quiet
    // Handed to the parser as a number, so the tests do not really wait.
    std::chrono::milliseconds quiet;
    std::string after;
    std::string expected;
};

void PrintTo(const CSilenceCase& row, std::ostream* os)
{
    *os << row.name;
}

class FrameSilence : public testing::TestWithParam<CSilenceCase> {};

// A message cut short must not swallow what the PC sends once it has given up on it: after a
// silence past the stall time-out the message is dropped.
TEST_P(FrameSilence, DropsOnlyAMessageThatStalled)
{
    CFrameParser parser(100ms);
    std::vector<CWireMessage> out;
    for (char c : GetParam().before) {
        parser.Feed(uint8_t(c), out);
    }
    // The limit itself is still allowed: with a time-out of 100 ms, a silence of 100 ms keeps the
    // message and 101 ms drops it.
    parser.NoteSilence(GetParam().quiet, out);
    for (char c : GetParam().after) {
        parser.Feed(uint8_t(c), out);
    }
    EXPECT_EQ(Summary(out), GetParam().expected);
}

// A frame of 15 bytes of which 4 came: 11 are missing, as many as "$get_status" has.
const std::string kCutFlashFrame =
    SimTest::FlashFrame(0x0000, std::vector<uint8_t>(15, 'x')).substr(0, 12);

// A long silence between complete messages reports nothing, because no message is pending. In the
// cut text frame the late rest has no '$' in front and is skipped as noise.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameSilence,
    testing::Values(
        // Without the time-out, "$get_status" would fill the frame and "#OK" program it.
        CSilenceCase{"CutFlashFrame", kCutFlashFrame, 101ms, "$get_status#OK",
                     "stalled pf;writer get_status K;"},
        CSilenceCase{"CutDownload", "+$TC" + Bytes({0x10, 0x00, 0x00, 0x00, 0x55}), 101ms,
                     Frame("pc"), "stalled TC;frame pc;"},
        CSilenceCase{"CutTextFrame", "+$mI,00", 101ms, "30,0001#00+$g#67",
                     "stalled mI,00;frame g;"},
        CSilenceCase{"PauseWithinTheTimeOut", kCutFlashFrame, 100ms, "abcdefghijk#OK", "flash;"},
        CSilenceCase{"SilenceBetweenMessages", Frame("pc"), 10s, Frame("g"), "frame pc;frame g;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameParserBounds, EndlessDownloadIsCutOff)
{
    CFrameParser parser;
    std::vector<CWireMessage> out;
    std::string start = "+$TC";
    for (char c : start) {
        parser.Feed(uint8_t(c), out);
    }
    // Records of 255 bytes for ever: the parser gives up and stays usable.
    for (int i = 0; i < 2000 && out.empty(); ++i) {
        for (uint8_t b : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x00), uint8_t(0x00)}) {
            parser.Feed(b, out);
        }
        for (int k = 0; k < 255; ++k) {
            parser.Feed(0x01, out);
        }
    }
    // The record under way is fed to its end after the parser has given up, so this also checks
    // that the leftover bytes raise no second message.
    ASSERT_EQ(Summary(out), "overflow TC;");
    out.clear();
    for (char c : Frame("pc")) {
        parser.Feed(uint8_t(c), out);
    }
    EXPECT_EQ(Summary(out), "frame pc;");
}

}  // namespace
