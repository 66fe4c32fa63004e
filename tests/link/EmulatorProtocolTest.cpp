// The encoder (bytes of every frame and download stream) and what the commands give it: the
// session's settings, a breakpoint's line address and the download images.
#include "TestEnvironment.h"
#include "devices/DeviceTable.h"
#include "link/BreakpointLine.h"
#include "link/CEmulatorProtocol.h"
#include "link/DownloadImages.h"
#include "link/SessionSettings.h"
#include "settings/CSettingsStore.h"
#include "support/link/LinkStandIns.h"
#include "support/link/ScopedEnv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace LinkTest;

namespace {

// Takes ints because a braced list of char would reject values above 0x7F as narrowing; each value
// is cut to one byte.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

struct FrameRow {
    const char* name;
    QByteArray payload;
    QByteArray frame;
};

// Frame puts +$ before the payload and # plus two hex digits after it. The digits are the low byte
// of the payload's character sum, with + and $ left out: Hg-1 adds 0x48 + 0x67 + 0x2D + 0x31 =
// 0x10D, which is sent as 0D with its leading zero.
TEST(EmulatorFrameTest, ChecksumIsThePayloadSumInUpperCaseHex)
{
    const FrameRow rows[] = {
        {"two letters", "qC", "+$qC#B4"},
        {"sum of one digit", "Hg-1", "+$Hg-1#0D"},
        {"breakpoint", "Z0,0101", "+$Z0,0101#78"},
        {"empty payload", "", "+$#00"},
        {"continue", "c", "+$c#63"},
        {"kill", "k", "+$k#6B"},
        {"upper-case letters", "RST", "+$RST#F9"},
        {"program counter", "pc", "+$pc#D3"},
    };
    for (const FrameRow& row : rows) {
        EXPECT_EQ(CEmulatorProtocol::Frame(row.payload), row.frame) << row.name;
    }
}

// One row of the encoder table. A plain member such as &P::Continue and a lambda that fills in
// arguments both fit encode, so one loop can run them all.
struct EncoderRow {
    const char* name;
    std::function<void(CEmulatorProtocol&)> encode;
    QByteArray frame;
};

TEST(EmulatorProtocolTest, EveryEncoderSendsItsFrame)
{
    using P = CEmulatorProtocol;
    const VariableLocation counter{0x30, 2, 1};
    const VariableLocation big{0x200, 4, 3};
    const VariableLocation flag{0x40, 1, 2};
    // Several rows pin how arguments are reduced. Regi keeps the bits 0x18 of its argument, so
    // 0x18 asks for eight bytes at 0018 and 0xE7 for those at 0000. Both byte orders of 4660
    // (0x1234) have the checksum 77, because a sum ignores order, so only the data text tells them
    // apart. MemoryWrite uses lower-case hex digits where SetValue and SetRegi use upper case, and
    // the checksum covers the characters as sent.
    const EncoderRow rows[] = {
        {"Continue", &P::Continue, "+$c#63"},
        {"Stepi", &P::Stepi, "+$s#73"},
        {"Stop", &P::Stop, "+$k#6B"},
        {"Quit", &P::Quit, "+$k#6B"},
        {"ResetAndRun", &P::ResetAndRun, "+$I#49"},
        {"Test_r", &P::TestR, "+$r#72"},
        {"TestRST", &P::TestRst, "+$RST#F9"},
        {"Sfr", &P::Sfr, "+$g#67"},
        {"pc", &P::Pc, "+$pc#D3"},
        {"Regi bank 3", [](P& p) { p.Regi(0x18); }, "+$mI,0018,0008#9F"},
        {"Regi bank 0 of a full PSW", [](P& p) { p.Regi(0xE7); }, "+$mI,0000,0008#96"},
        {"SetPll", [](P& p) { p.SetPll("0100E1C5C7"); }, "+$pS,0100E1C5C7#18"},
        {"SetRom target", [](P& p) { p.SetRom(false); }, "+$hROM,03#E5"},
        {"SetRom emulator", [](P& p) { p.SetRom(true); }, "+$hROM,00#E2"},
        {"SetRam target", [](P& p) { p.SetRam(false); }, "+$hRAM,03#D7"},
        {"SetRam emulator", [](P& p) { p.SetRam(true); }, "+$hRAM,00#D4"},
        {"SetClock target", [](P& p) { p.SetClock(false); }, "+$hCLK,01#CF"},
        {"SetClock emulator", [](P& p) { p.SetClock(true); }, "+$hCLK,00#CE"},
        {"SetReset target", [](P& p) { p.SetReset(false); }, "+$hRST,01#EE"},
        {"SetReset emulator", [](P& p) { p.SetReset(true); }, "+$hRST,00#ED"},
        {"Display internal", [&](P& p) { p.Display(counter); }, "+$mI,0030,0002#93"},
        {"Display external", [&](P& p) { p.Display(big); }, "+$mX,0200,0004#A3"},
        {"Display unknown", [](P& p) { p.Display(std::nullopt); }, "+$#00"},
        {"Display bad area",
         [](P& p) {
             p.Display(VariableLocation{0x50, 2, 7});
         },
         "+$#00"},
        {"SetValue 2 bytes", [&](P& p) { p.SetValue(counter, 4660, false); },
         "+$MI,0030,0002:3412#77"},
        {"SetValue 2 bytes KEIL order", [&](P& p) { p.SetValue(counter, 4660, true); },
         "+$MI,0030,0002:1234#77"},
        {"SetValue 4 bytes", [&](P& p) { p.SetValue(big, 0x12345678, false); },
         "+$MX,0200,0004:78563412#61"},
        {"SetValue 4 bytes KEIL order", [&](P& p) { p.SetValue(big, 0x12345678, true); },
         "+$MX,0200,0004:12345678#61"},
        {"SetValue 1 byte cut to width", [&](P& p) { p.SetValue(flag, 0x1AB, false); },
         "+$MI,0040,0001:AB#30"},
        {"SetValue all bits set", [&](P& p) { p.SetValue(counter, 0xFFFFFFFF, false); },
         "+$MI,0030,0002:FFFF#C5"},
        {"SetValue odd size",
         [](P& p) {
             // With a size of 3 the header still carries 0003, but no data follows the colon.
             p.SetValue(VariableLocation{0x40, 3, 1}, 5, false);
         },
         "+$MI,0040,0003:#AF"},
        {"SetValue unknown", [](P& p) { p.SetValue(std::nullopt, 5, false); }, "+$#00"},
        {"MemoryWrite internal", [](P& p) { p.MemoryWrite(IMemoryWindow::Internal, 256, 171); },
         "+$MI,0100,0001:ab#6D"},
        {"MemoryWrite external", [](P& p) { p.MemoryWrite(IMemoryWindow::External, 256, 171); },
         "+$MX,0100,0001:ab#7C"},
        {"MemoryWrite code", [](P& p) { p.MemoryWrite(IMemoryWindow::Code, 0xFFFF, 15); },
         "+$MC,ffff,0001:0f#11"},
        {"MemoryWrite unknown space", [](P& p) { p.MemoryWrite(5, 1, 1); }, "+$#00"},
        {"SetRegi", [](P& p) { p.SetRegi(0xE0, 0x5A); }, "+$PE0=5A#78"},
        {"SetRegi value cut to a byte", [](P& p) { p.SetRegi(0xD0, 0x112); }, "+$PD0=12#64"},
        {"Break", [](P& p) { p.Breakpoint(true, 0x0123); }, "+$Z0,0123#7C"},
        {"Clear", [](P& p) { p.Breakpoint(false, 0x0123); }, "+$z0,0123#9C"},
        {"Hwbreaki", [](P& p) { p.HardwareBreak(true, 'I', 0x30); }, "+$Z1I,0030#C3"},
        {"CrHwbreakx", [](P& p) { p.HardwareBreak(false, 'X', 0x1234); }, "+$z1X,1234#F9"},
        {"protocol third word", [](P& p) { p.Protocol("protocol start mX,0100,0020"); },
         "+$mX,0100,0020#A0"},
        {"protocol second word", [](P& p) { p.Protocol("protocol Z0,0100"); }, "+$Z0,0100#77"},
        {"protocol with line end", [](P& p) { p.Protocol("protocol z0,0100 \r\n"); },
         "+$z0,0100#97"},
    };
    // One sink serves all rows, so Take must hand back just the bytes written since the last call,
    // or a row would see the frames before its own.
    CRecordingSink sink;
    CEmulatorProtocol protocol(sink);
    for (const EncoderRow& row : rows) {
        row.encode(protocol);
        EXPECT_EQ(sink.Take(), row.frame) << row.name;
    }
    EXPECT_EQ(sink.m_rawWrites, 0);
}

// ---- the session's settings ----

TEST(SessionSettingsTest, CopiesWhatTheCommandsRead)
{
    CSettingsStore settings;
    settings.m_CLOCKFINAL = QStringLiteral("0100E1C5C7");
    settings.m_EMULROM = QStringLiteral("0");
    settings.m_EMULRAM = QStringLiteral("1");
    settings.m_EMULCLOCK = QStringLiteral("0");
    settings.m_EMULRESET = QStringLiteral("2");
    settings.m_CompilerStyle = kStyleKeil;
    settings.m_Device = kDo80z520DeviceOption;
    const SessionSettings s = SessionSettings::Take(settings, "/p/app.hex");
    EXPECT_EQ(s.clockFinal, "0100E1C5C7");
    EXPECT_TRUE(s.emulatorRom);
    EXPECT_FALSE(s.emulatorRam);
    EXPECT_TRUE(s.emulatorClock);
    EXPECT_FALSE(s.emulatorReset);  // only "0" selects the emulator
    EXPECT_TRUE(s.keilByteOrder);
    EXPECT_EQ(s.deviceOption, kDo80z520DeviceOption);
    EXPECT_EQ(s.targetImagePath, "/p/app.hex");
    EXPECT_EQ(settings.m_EMULRAM, "1");  // other devices keep their settings
}

// For this device Take overrides the stored choice and writes the override back: both settings go
// in as "1", both flags come out true and the store then reads "0". The settings object is thus an
// output as well as an input.
TEST(SessionSettingsTest, Vo80z510AlwaysRunsFromEmulatorMemory)
{
    CSettingsStore settings;
    settings.m_Device = kVo80z510DeviceOption + " ";
    settings.m_EMULROM = settings.m_EMULRAM = QStringLiteral("1");
    const SessionSettings s = SessionSettings::Take(settings, {});
    EXPECT_TRUE(s.emulatorRom);
    EXPECT_TRUE(s.emulatorRam);
    EXPECT_EQ(settings.m_EMULROM, "0");  // the store says what is used
    EXPECT_EQ(settings.m_EMULRAM, "0");
}

// ---- breakpoints by source line ----

class BreakpointLineTest : public testing::Test {
protected:
    // The source file needs its real number of lines, because the search for code stops at its
    // last line.
    void SetUp() override
    {
        // main.c: ten lines; code on lines 3 and 7 only.
        m_source = m_dir.filePath("main.c");
        ASSERT_TRUE(KorvanTest::WriteFile(m_source, QByteArray("l\n").repeated(10)));
        // Keys pair the bare file name with a line number. Address 0x0000 is a valid entry, which
        // is why a failed search returns -1 and not zero.
        m_lines.m_addresses = {{{"main.c", 3}, 0x0123}, {{"main.c", 7}, 0x0000}};
    }
    QTemporaryDir m_dir;
    QString m_source;
    CLineAddresses m_lines;
};

// The search walks down from the given line: 2 reaches 3, 3 matches at once, and 5 passes 6 to
// reach 7, whose address is zero.
TEST_F(BreakpointLineTest, LineWithoutCodeMovesToTheNextLineWithCode)
{
    EXPECT_EQ(BreakpointAddress(m_source + ":2", m_lines), 0x0123);
    EXPECT_EQ(BreakpointAddress(m_source + ":3", m_lines), 0x0123);
    EXPECT_EQ(BreakpointAddress(m_source + ":5", m_lines), 0x0000);
}

// Three ways to fail give the same -1: no code down to the last line, a file that cannot be read,
// and text without a colon and line number. The lookup counter shows how far the first two
// searches went.
TEST_F(BreakpointLineTest, NoCodeToTheEndOfTheFileGivesNone)
{
    EXPECT_EQ(BreakpointAddress(m_source + ":8", m_lines), -1);
    EXPECT_EQ(m_lines.m_lookups, 3);  // lines 8, 9, 10
    // An unreadable file still tries the given line (and only that one).
    m_lines.m_lookups = 0;
    EXPECT_EQ(BreakpointAddress(m_dir.filePath("gone.c") + ":1", m_lines), -1);
    EXPECT_EQ(m_lines.m_lookups, 1);
    EXPECT_EQ(BreakpointAddress("no colon here", m_lines), -1);
}

// The path is split at backslashes, and the drive colon must not be taken for the one before the
// line number. The file name keeps its upper and lower case in the lookup.
TEST_F(BreakpointLineTest, WindowsPathIsLookedUpByFileName)
{
    m_lines.m_addresses = {{{"Main.C", 4}, 0x0101}};
    EXPECT_EQ(BreakpointAddress("C:\\work\\proj\\Main.C:4", m_lines), 0x0101);
}

// ---- download streams ----

TEST(DownloadStreamTest, OneByteImage)
{
    // A record loses its colon, its own checksum and its line end, and the rest is sent as bytes,
    // not as hex text. Here length 01, address 0000, type 00 and the data byte 55 remain, and AA
    // is dropped.
    const auto s =
        DownloadStream::Build(":0100000055AA\r\n:00000001FF\r\n", DownloadStream::Kind::TargetCode);
    EXPECT_EQ(s.header, "+$TC");
    EXPECT_EQ(s.raw, Bytes({0x01, 0x00, 0x00, 0x00, 0x55}));
    // Unlike a command frame, a download counts the $ in its sum: 0x24 + 0x54 + 0x43 for $TC is
    // 0xBB, and the raw bytes 0x01 and 0x55 make it 0x111, so the trailer is 11.
    EXPECT_EQ(s.trailer, "#11");
}

TEST(DownloadStreamTest, OnlyDataRecordsAreSentAndABrokenRecordEndsTheStream)
{
    const QByteArray hex =
        KorvanTest::ReadFile(QStringLiteral(KORVAN_FIXTURES "/link/mixed_records.hex"));
    ASSERT_FALSE(hex.isEmpty());
    const auto s = DownloadStream::Build(hex, DownloadStream::Kind::TargetCode);
    // Two records are kept: two bytes for address 0010 and one for address 0100. Their bytes add
    // up to 0x159, which with 0xBB for $TC makes 0x214 and the trailer 14.
    EXPECT_EQ(s.raw, Bytes({0x02, 0x00, 0x10, 0x00, 0x12, 0x34, 0x01, 0x01, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(s.trailer, "#14");

    // Without an end record the text's end ends the stream; an empty text sends just the frame.
    const auto open = DownloadStream::Build(":0100000055AA", DownloadStream::Kind::Monitor);
    // $TD adds up to 0xBC, so the one-byte record ends in 12 here, and a stream with no record
    // leaves BC itself.
    EXPECT_EQ(open.header, "+$TD");
    EXPECT_EQ(open.raw, Bytes({0x01, 0x00, 0x00, 0x00, 0x55}));
    EXPECT_EQ(open.trailer, "#12");
    EXPECT_EQ(DownloadStream::Build("", DownloadStream::Kind::Monitor).trailer, "#BC");
}

// Only the record bytes count as raw writes: four bytes of length, address and type plus two of
// data make 6. The header and trailer go out as text.
TEST(DownloadStreamTest, RawBytesGoOutOneWriteEach)
{
    CRecordingSink sink;
    CEmulatorProtocol protocol(sink);
    protocol.Download(":0200000055AAFF\n:00000001FF\n", DownloadStream::Kind::TargetCode);
    EXPECT_EQ(sink.Take(), QByteArray("+$TC") + Bytes({2, 0, 0, 0, 0x55, 0xAA}) + "#BC");
    EXPECT_EQ(sink.m_rawWrites, 6);
}

// The file's content comes back unchanged, since parsing is left to DownloadStream. A missing file
// and an empty path both give std::nullopt.
TEST(DownloadImagesTest, TargetImageIsTheSessionsHexFile)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("blink.hex");
    ASSERT_TRUE(KorvanTest::WriteFile(image, ":0100000055AA\n:00000001FF\n"));
    EXPECT_EQ(DownloadImages::TargetImage(image), ":0100000055AA\n:00000001FF\n");
    EXPECT_EQ(DownloadImages::TargetImage(dir.filePath("missing.hex")), std::nullopt);
    EXPECT_EQ(DownloadImages::TargetImage({}), std::nullopt);
}

// The images are compared after Build, so the check is on the bytes that are sent and not on the
// layout of the hex text.
TEST(DownloadImagesTest, MonitorImageFollowsTheDevice)
{
    const auto zenva10 = DownloadImages::MonitorImage(kDo80z520DeviceOption);
    ASSERT_TRUE(zenva10);
    EXPECT_EQ(DownloadStream::Build(*zenva10, DownloadStream::Kind::Monitor).raw,
              Bytes({3, 0, 0, 0, 0x02, 0x00, 0x30, 7, 0, 0x30, 0, 0x75, 0x81, 0x5F, 0xC2, 0xAF,
                     0x80, 0xFE}));
    const auto zenva11 = DownloadImages::MonitorImage(kVo80z510DeviceOption);
    ASSERT_TRUE(zenva11);
    // One record: the same seven data bytes as in the image above, now at address 007B, and
    // nothing at 0000.
    EXPECT_EQ(DownloadStream::Build(*zenva11, DownloadStream::Kind::Monitor).raw,
              Bytes({7, 0, 0x7B, 0, 0x75, 0x81, 0x5F, 0xC2, 0xAF, 0x80, 0xFE}));
    EXPECT_EQ(DownloadImages::MonitorImage("-G MA80Z100"), std::nullopt);
}

// The first call finds no file, and once the file is written the next call returns its content, so
// a miss must not be remembered.
TEST(DownloadImagesTest, PalomixMonitorComesFromTheInstallationRoot)
{
    QTemporaryDir root;
    const ScopedEnv installRoot("KORVAN_ROOT", root.path().toLocal8Bit());
    EXPECT_EQ(DownloadImages::MonitorImage(kPalomixDeviceOption), std::nullopt);  // not installed

    ASSERT_TRUE(KorvanTest::WriteFile(root.filePath("bin/mds_code_palomix.ihex"),
                                      ":0100000055AA\r\n:00000001FF\r\n"));
    EXPECT_EQ(DownloadImages::PalomixFilePath(), root.path() + "/bin/mds_code_palomix.ihex");
    EXPECT_EQ(DownloadImages::MonitorImage(kPalomixDeviceOption),
              ":0100000055AA\r\n:00000001FF\r\n");
}

// The two blocks cover both states to restore: a variable that had a value gets it back, and one
// that was unset is removed again. The last check asks whether it exists, because qgetenv returns
// an empty array for unset and empty alike.
TEST(ScopedEnvTest, PutsBackWhatWasThere)
{
    qputenv("KORVAN_SCOPED_ENV_TEST", "before");
    {
        const ScopedEnv changed("KORVAN_SCOPED_ENV_TEST", "during");
        EXPECT_EQ(qgetenv("KORVAN_SCOPED_ENV_TEST"), "during");
    }
    EXPECT_EQ(qgetenv("KORVAN_SCOPED_ENV_TEST"), "before");
    qunsetenv("KORVAN_SCOPED_ENV_TEST");
    {
        const ScopedEnv added("KORVAN_SCOPED_ENV_TEST", "during");
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("KORVAN_SCOPED_ENV_TEST"));
}

}  // namespace
