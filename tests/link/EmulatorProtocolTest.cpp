#include "LinkStandIns.h"
#include "TestEnvironment.h"
#include "link/CEmulatorProtocol.h"
#include "link/MonitorImages.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace LinkTest;

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

class EmulatorProtocolTest : public testing::Test {
protected:
    EmulatorProtocolTest()
    {
        m_ui.SetOutputSink({});
        m_ui.SetErrorSink({});
        m_settings.m_Device = QStringLiteral("-G DO80Z520");
        m_settings.m_CLOCKFINAL = QStringLiteral("0100E1C5C7");
        m_settings.m_EMULROM = m_settings.m_EMULRAM = QStringLiteral("1");
        m_settings.m_EMULCLOCK = QStringLiteral("1");
        m_settings.m_EMULRESET = QStringLiteral("0");
        m_stand.variables.m_variables = {{"counter", {0x30, 2, 1}},
                                         {"big", {0x200, 4, 3}},
                                         {"flag", {0x40, 1, 2}},
                                         {"odd", {0x40, 3, 1}},
                                         {"nowhere", {0x50, 2, 7}}};
        m_stand.registers.m_sfrs = {{"ACC", 0xE0}, {"PSW", 0xD0}};
        m_stand.registers.m_psw = 0x18;  // register bank 3
        m_protocol.SetViews(m_stand.Views());
    }

    CHeadlessUi m_ui;
    CSettingsStore m_settings;
    CRecordingSink m_sink;
    CStandIns m_stand;
    CEmulatorProtocol m_protocol{m_sink, m_settings, m_ui};
};

TEST(EmulatorFrameTest, ChecksumIsThePayloadSumInUpperCaseHex)
{
    const std::pair<QByteArray, QByteArray> rows[] = {
        {"qC", "+$qC#B4"}, {"Hg-1", "+$Hg-1#0D"}, {"Z0,0101", "+$Z0,0101#78"}, {"", "+$#00"},
        {"c", "+$c#63"},   {"k", "+$k#6B"},       {"RST", "+$RST#F9"},         {"pc", "+$pc#D3"},
    };
    for (const auto& [payload, frame] : rows) {
        EXPECT_EQ(CEmulatorProtocol::Frame(payload), frame) << payload.constData();
    }
}

struct EncoderRow {
    const char* name;
    std::function<void(CEmulatorProtocol&)> encode;
    QByteArray frame;
    QString debugText;
};

TEST_F(EmulatorProtocolTest, EveryEncoderSendsItsFrame)
{
    using P = CEmulatorProtocol;
    const EncoderRow rows[] = {
        {"Continue", &P::Continue, "+$c#63", ""},
        {"Stepi", &P::Stepi, "+$s#73", ""},
        {"Stop", &P::Stop, "+$k#6B", ">Stop\n"},
        {"Quit", &P::Quit, "+$k#6B", ""},
        {"ResetAndRun", &P::ResetAndRun, "+$I#49", ">Start\n"},
        {"Test_r", &P::TestR, "+$r#72", ">Reset\n"},
        {"TestRST", &P::TestRst, "+$RST#F9", ""},
        {"Sfr", &P::Sfr, "+$g#67", ""},
        {"pc", &P::Pc, "+$pc#D3", ""},
        {"Regi (bank 3)", &P::Regi, "+$mI,0018,0008#9F", ""},
        {"SetPll", &P::SetPll, "+$pS,0100E1C5C7#18", ""},
        {"SetRom target", &P::SetRom, "+$hROM,03#E5", ""},
        {"SetRam target", &P::SetRam, "+$hRAM,03#D7", ""},
        {"SetClock target", &P::SetClock, "+$hCLK,01#CF", ""},
        {"SetReset emulator", &P::SetReset, "+$hRST,00#ED", ""},
        {"Display internal", [](P& p) { p.Display("counter"); }, "+$mI,0030,0002#93", ""},
        {"Display external", [](P& p) { p.Display("big"); }, "+$mX,0200,0004#A3", ""},
        {"Display unknown", [](P& p) { p.Display("ghost"); }, "+$#00", ""},
        {"Display bad area", [](P& p) { p.Display("nowhere"); }, "+$#00", ""},
        {"SetValue 2 bytes", [](P& p) { p.SetValue("counter", "4660"); }, "+$MI,0030,0002:3412#77",
         ""},
        {"SetValue 4 bytes hex", [](P& p) { p.SetValue("big", "0X12345678"); },
         "+$MX,0200,0004:78563412#61", ""},
        {"SetValue 1 byte cut to width", [](P& p) { p.SetValue("flag", "0X1AB"); },
         "+$MI,0040,0001:AB#30", ""},
        {"SetValue negative", [](P& p) { p.SetValue("counter", "-1"); }, "+$MI,0030,0002:FFFF#C5",
         ""},
        {"SetValue odd size", [](P& p) { p.SetValue("odd", "5"); }, "+$MI,0040,0003:#AF", ""},
        {"SetValue unknown", [](P& p) { p.SetValue("ghost", "5"); }, "+$#00", ""},
        {"MemoryWrite", [](P& p) { p.MemoryWrite(256, 171); }, "+$MI,0100,0001:ab#6D", ""},
        {"SetRegi hex", [](P& p) { EXPECT_TRUE(p.SetRegi("ACC", "0x5A")); }, "+$PE0=5A#78", ""},
        {"SetRegi decimal", [](P& p) { EXPECT_TRUE(p.SetRegi("PSW", "18")); }, "+$PD0=12#64", ""},
        {"SetRegi unknown SFR", [](P& p) { EXPECT_FALSE(p.SetRegi("XYZ", "1")); }, "", ""},
        {"Hwbreaki", [](P& p) { p.HardwareBreak(true, 'I', 0x30); }, "+$Z1I,0030#C3", ""},
        {"CrHwbreakx", [](P& p) { p.HardwareBreak(false, 'X', 0x1234); }, "+$z1X,1234#F9", ""},
        {"protocol third word", [](P& p) { p.Protocol("protocol start mX,0100,0020"); },
         "+$mX,0100,0020#A0", ""},
        {"protocol second word", [](P& p) { p.Protocol("protocol Z0,0100"); }, "+$Z0,0100#77", ""},
        {"protocol with line end", [](P& p) { p.Protocol("protocol z0,0100 \r\n"); },
         "+$z0,0100#97", ""},
    };
    for (const EncoderRow& row : rows) {
        m_ui.ClearDebug();
        row.encode(m_protocol);
        EXPECT_EQ(m_sink.Take(), row.frame) << row.name;
        EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), row.debugText) << row.name;
    }
    EXPECT_EQ(m_sink.m_rawWrites, 0);
}

TEST_F(EmulatorProtocolTest, EmulatorSourcesFollowTheSettingsAndKeilByteOrder)
{
    m_settings.m_EMULROM = m_settings.m_EMULRAM = QStringLiteral("0");
    m_settings.m_EMULCLOCK = QStringLiteral("0");
    m_settings.m_EMULRESET = QStringLiteral("1");
    m_protocol.SetRom();
    m_protocol.SetRam();
    m_protocol.SetClock();
    m_protocol.SetReset();
    EXPECT_EQ(m_sink.Take(), "+$hROM,00#E2+$hRAM,00#D4+$hCLK,00#CE+$hRST,01#EE");

    m_settings.m_CompilerStyle = kStyleKeil;
    m_protocol.SetValue("counter", "4660");
    m_protocol.SetValue("big", "0X12345678");
    EXPECT_EQ(m_sink.Take(), "+$MI,0030,0002:1234#77+$MX,0200,0004:12345678#61");

    m_protocol.ResetAndRun();
    EXPECT_EQ(m_ui.DebugStatus(), "RUN");
}

TEST_F(EmulatorProtocolTest, Vo80z510AlwaysRunsFromEmulatorMemory)
{
    m_settings.m_Device = CEmulatorProtocol::kDeviceVo80z510;
    m_protocol.SetRom();
    m_protocol.SetRam();
    EXPECT_EQ(m_sink.Take(), "+$hROM,00#E2+$hRAM,00#D4");
    EXPECT_EQ(m_settings.m_EMULROM, "0");
    EXPECT_EQ(m_settings.m_EMULRAM, "0");
}

TEST_F(EmulatorProtocolTest, MemoryWriteUsesTheWindowsSpaceInLowerCase)
{
    const std::tuple<int, int, int, QByteArray> rows[] = {
        {IMemoryWindow::External, 256, 171, "+$MX,0100,0001:ab#7C"},
        {IMemoryWindow::Code, 0xFFFF, 15, "+$MC,ffff,0001:0f#11"},
        {IMemoryWindow::Internal, 0x80, 255, "+$MI,0080,0001:ff#7D"},
        {5, 1, 1, "+$#00"},
    };
    for (const auto& [space, address, value, frame] : rows) {
        m_stand.memory.m_space = space;
        m_protocol.MemoryWrite(address, value);
        EXPECT_EQ(m_sink.Take(), frame) << space;
    }
}

class BreakpointLookupTest : public EmulatorProtocolTest {
protected:
    void SetUp() override
    {
        // main.c: ten lines; code on lines 3 and 7 only.
        m_source = m_dir.filePath("main.c");
        ASSERT_TRUE(KorvanTest::WriteFile(m_source, QByteArray("l\n").repeated(10)));
        m_stand.lines.m_addresses = {{{"main.c", 3}, 0x0123}, {{"main.c", 7}, 0x0000}};
    }
    QTemporaryDir m_dir;
    QString m_source;
};

TEST_F(BreakpointLookupTest, LineWithoutCodeMovesToTheNextLineWithCode)
{
    EXPECT_TRUE(m_protocol.Break(m_source + ":2"));
    EXPECT_TRUE(m_protocol.Clear(m_source + ":3"));
    EXPECT_EQ(m_sink.Take(), "+$Z0,0123#7C+$z0,0123#9C");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), "");
}

TEST_F(BreakpointLookupTest, CodeAtAddressZeroIsSentWithAWarning)
{
    EXPECT_TRUE(m_protocol.Break(m_source + ":5"));
    EXPECT_EQ(m_sink.Take(), "+$Z0,0000#76");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), ">Cannot Break at 0x0000\n");
    EXPECT_TRUE(m_protocol.Clear(m_source + ":7"));
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug),
              ">Cannot Break at 0x0000\n");  // Clear warns not
}

TEST_F(BreakpointLookupTest, NoCodeToTheEndOfTheFileSendsNothing)
{
    EXPECT_FALSE(m_protocol.Break(m_source + ":8"));
    EXPECT_EQ(m_stand.lines.m_lookups, 3);  // lines 8, 9, 10
    // An unreadable file still tries the given line (and only that one).
    m_stand.lines.m_lookups = 0;
    EXPECT_FALSE(m_protocol.Clear(m_dir.filePath("gone.c") + ":1"));
    EXPECT_EQ(m_stand.lines.m_lookups, 1);
    EXPECT_FALSE(m_protocol.Break("no colon here"));
    EXPECT_EQ(m_sink.Take(), "");
}

TEST_F(BreakpointLookupTest, WindowsPathIsLookedUpByFileName)
{
    m_stand.lines.m_addresses = {{{"Main.C", 4}, 0x0101}};
    EXPECT_TRUE(m_protocol.Break("C:\\work\\proj\\Main.C:4"));
    EXPECT_EQ(m_sink.Take(), "+$Z0,0101#78");
}

// ---- download streams ----

TEST(DownloadStreamTest, OneByteImage)
{
    const auto s =
        DownloadStream::Build(":0100000055AA\r\n:00000001FF\r\n", DownloadStream::Kind::TargetCode);
    EXPECT_EQ(s.header, "+$TC");
    EXPECT_EQ(s.raw, Bytes({0x01, 0x00, 0x00, 0x00, 0x55}));
    EXPECT_EQ(s.trailer, "#11");
}

TEST(DownloadStreamTest, OnlyDataRecordsAreSentAndABrokenRecordEndsTheStream)
{
    const QByteArray hex =
        KorvanTest::ReadFile(QStringLiteral(KORVAN_FIXTURES "/link/mixed_records.hex"));
    ASSERT_FALSE(hex.isEmpty());
    const auto s = DownloadStream::Build(hex, DownloadStream::Kind::TargetCode);
    EXPECT_EQ(s.raw, Bytes({0x02, 0x00, 0x10, 0x00, 0x12, 0x34, 0x01, 0x01, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(s.trailer, "#14");

    // Without an end record the text's end ends the stream; an empty text sends just the frame.
    const auto open = DownloadStream::Build(":0100000055AA", DownloadStream::Kind::Monitor);
    EXPECT_EQ(open.header, "+$TD");
    EXPECT_EQ(open.raw, Bytes({0x01, 0x00, 0x00, 0x00, 0x55}));
    EXPECT_EQ(open.trailer, "#12");
    EXPECT_EQ(DownloadStream::Build("", DownloadStream::Kind::Monitor).trailer, "#BC");
}

TEST_F(EmulatorProtocolTest, TargetDownloadReadsTheSessionImageRawBytesOneWriteEach)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("blink.hex");
    ASSERT_TRUE(KorvanTest::WriteFile(image, ":0100000055AA\n:00000001FF\n"));
    m_protocol.SetTargetImagePath(image);
    EXPECT_TRUE(m_protocol.DownloadTarget());
    EXPECT_EQ(m_sink.Take(), QByteArray("+$TC") + Bytes({1, 0, 0, 0, 0x55}) + "#11");
    EXPECT_EQ(m_sink.m_rawWrites, 5);

    m_protocol.SetTargetImagePath(dir.filePath("missing.hex"));
    EXPECT_FALSE(m_protocol.DownloadTarget());
    EXPECT_EQ(m_sink.Take(), "");
}

TEST_F(EmulatorProtocolTest, MonitorImageFollowsTheDevice)
{
    m_protocol.DownloadMonitor();
    EXPECT_EQ(m_sink.Take(), QByteArray("+$TD") +
                                 Bytes({3, 0, 0, 0, 0x02, 0x00, 0x30, 7, 0, 0x30, 0, 0x75, 0x81,
                                        0x5F, 0xC2, 0xAF, 0x80, 0xFE}) +
                                 "#6C");
    m_settings.m_Device = CEmulatorProtocol::kDeviceVo80z510;
    m_protocol.DownloadMonitor();
    EXPECT_EQ(m_sink.Take(), QByteArray("+$TD") +
                                 Bytes({7, 0, 0x7B, 0, 0x75, 0x81, 0x5F, 0xC2, 0xAF, 0x80, 0xFE}) +
                                 "#82");

    m_settings.m_Device = QStringLiteral("-G MA80Z100");
    EXPECT_FALSE(m_protocol.DownloadMonitor());
    EXPECT_EQ(m_sink.Take(), "");
}

TEST_F(EmulatorProtocolTest, PalomixMonitorComesFromTheInstallationRoot)
{
    QTemporaryDir root;
    qputenv("KORVAN_ROOT", root.path().toLocal8Bit());
    m_settings.m_Device = QStringLiteral("-G PALOMIX10");
    EXPECT_FALSE(m_protocol.DownloadMonitor());  // file not installed: nothing is sent
    EXPECT_EQ(m_sink.Take(), "");

    ASSERT_TRUE(KorvanTest::WriteFile(root.filePath("bin/mds_code_palomix.ihex"),
                                      ":0100000055AA\r\n:00000001FF\r\n"));
    EXPECT_EQ(MonitorImages::PalomixFilePath(), root.path() + "/bin/mds_code_palomix.ihex");
    EXPECT_TRUE(m_protocol.DownloadMonitor());
    EXPECT_EQ(m_sink.Take(), QByteArray("+$TD") + Bytes({1, 0, 0, 0, 0x55}) + "#12");
    qunsetenv("KORVAN_ROOT");
}

}  // namespace
