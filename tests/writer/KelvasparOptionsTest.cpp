#include "writer/KelvasparOptions.h"
#include "TestEnvironment.h"
#include "isp/IspDeviceProfile.h"
#include "writer/CKelvasparProfile.h"
#include "link/CPortTarget.h"
#include "writer/WriterLists.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using EResult = CKelvasparParse::EResult;

struct COptionsRow {
    const char* name;
    QStringList arguments;
    EResult result;
};

TEST(KelvasparOptionsTest, UsageIsCheckedBeforeAnythingRuns)
{
    // Several bad rows also carry --erase, so the fault under test decides the verdict and not the
    // lack of a step. A port alone asks for nothing and gives NoOperation, not BadUsage. The name
    // after --read is the output, so that row runs without an image, while --write without one is
    // refused.
    const COptionsRow rows[] = {
        {"nothing", {}, EResult::NoOperation},
        {"only a port", {"--port", "COM2"}, EResult::NoOperation},
        {"help", {"--help"}, EResult::Help},
        {"erase", {"--port", "COM1", "--erase"}, EResult::Run},
        {"write needs an image", {"--write"}, EResult::BadUsage},
        {"verify with image", {"--verify", "a.hex"}, EResult::Run},
        {"two images", {"--verify", "a.hex", "b.hex"}, EResult::BadUsage},
        {"unknown option", {"--erase", "--fast"}, EResult::BadUsage},
        {"port and ports", {"--port", "a", "--ports", "b,c", "--erase"}, EResult::BadUsage},
        {"empty port in list", {"--ports", "a,,c", "--erase"}, EResult::BadUsage},
        {"port twice", {"--ports", "a,b,a", "--erase"}, EResult::BadUsage},
        {"baud not in the list", {"--baud", "1200", "--erase"}, EResult::BadUsage},
        {"unknown device", {"--device", "ZENVA9", "--erase"}, EResult::BadUsage},
        {"lock level 7", {"--lock", "7"}, EResult::BadUsage},
        {"lock level word", {"--lock", "high"}, EResult::BadUsage},
        {"auto with another step", {"--auto", "--erase", "a.hex"}, EResult::BadUsage},
        {"read with several ports", {"--ports", "a,b", "--read", "out.bin"}, EResult::BadUsage},
        {"read alone", {"--read", "out.bin"}, EResult::Run},
    };
    for (const COptionsRow& row : rows) {
        const CKelvasparParse parse = ParseKelvasparArguments(row.arguments);
        EXPECT_EQ(parse.result, row.result) << row.name << ": " << parse.error.toStdString();
    }
}

TEST(KelvasparOptionsTest, WriteVerifiesUnlessToldNot)
{
    // The lower-case device name still finds index 1, so the match ignores case. The baud option
    // keeps the rate itself, 115200, not a position in a list.
    const auto o = ParseKelvasparArguments({"--write", "--port", "/dev/x", "--device", "zenva2.0",
                                            "--baud", "115200", "a.hex"})
                       .options;
    EXPECT_TRUE(o.write);
    EXPECT_TRUE(o.verify);
    EXPECT_EQ(o.ports, QStringList{"/dev/x"});
    EXPECT_EQ(o.deviceIndex, 1);
    EXPECT_EQ(o.baud, 115200);
    EXPECT_EQ(o.image, "a.hex");
    EXPECT_FALSE(ParseKelvasparArguments({"--write", "--no-verify", "a.hex"}).options.verify);
    // An explicit --verify given after --no-verify turns verification back on.
    EXPECT_TRUE(
        ParseKelvasparArguments({"--write", "--no-verify", "--verify", "a.hex"}).options.verify);
}

TEST(KelvasparProfileTest, DefaultsWrittenKeysAndDamagedValues)
{
    QTemporaryDir dir;
    const CKelvasparProfile profile(dir.filePath("kelvaspar.ini"));
    // Nothing has been written to the new directory yet, so this load must supply every value from
    // defaults.
    const CKelvasparSettings defaults = profile.Load();
    EXPECT_EQ(defaults.codeRadio, 1);
    EXPECT_EQ(defaults.comPortBox, 0);
    EXPECT_EQ(defaults.baudRate, 3);
    EXPECT_EQ(defaults.deviceBox, 2);
    EXPECT_TRUE(defaults.switches.erase && defaults.switches.write);
    EXPECT_FALSE(defaults.switches.blank || defaults.switches.verify || defaults.switches.lock);
    EXPECT_EQ(defaults.lockBitLevel, 0);

    // The first flag is erase: it alone is false here, and the file ends up with Erase=0. The 4 is
    // the lock level.
    ASSERT_TRUE(profile.WriteAutoConfig({false, true, true, true, true}, 4));
    ASSERT_TRUE(profile.WriteInt("DeviceBox", 9));  // damaged: no such device
    ASSERT_TRUE(profile.WriteInt("BaudRate", 4));
    const CKelvasparSettings s = profile.Load();
    EXPECT_FALSE(s.switches.erase);
    EXPECT_TRUE(s.switches.blank && s.switches.verify && s.switches.lock);
    EXPECT_EQ(s.lockBitLevel, 4);
    // The stored 9 falls back to the default 2 on loading, but loading does not repair the file:
    // its text below still holds DeviceBox=9.
    EXPECT_EQ(s.deviceBox, 2);
    EXPECT_EQ(s.baudRate, 4);
    // Exact text, so line ends and key order count too: CRLF throughout, the auto keys first, then
    // DeviceBox and BaudRate in the order they were written.
    EXPECT_EQ(KorvanTest::ReadFile(profile.Path()),
              "[CKelvasparDlg]\r\nBlank=1\r\nErase=0\r\nLock=1\r\nVerify=1\r\nWrite=1\r\n"
              "LockBitLevel=4\r\nDeviceBox=9\r\nBaudRate=4\r\n");
}

TEST(WriterListsTest, InformationBlockDefaultsFollowTheTimingBlock)
{
    EXPECT_EQ(WriterLists::InfoRow0000Default(IspDeviceProfile(1)), "FF FF FF FF FF FF FF FF ");
    EXPECT_EQ(WriterLists::InfoRow0008Default(IspDeviceProfile(1)), "C7 00 3F 09 00 7F 38 01 ");
    // Device 1 is tested apart because its rows differ: there 0000 is all FF and 0008 holds
    // values, while for these devices it is the other way round. The trailing space belongs to the
    // text.
    for (int device : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(WriterLists::InfoRow0000Default(IspDeviceProfile(device)),
                  "FF FF 10 27 00 FF FF FF ");
        EXPECT_EQ(WriterLists::InfoRow0008Default(IspDeviceProfile(device)),
                  "FF FF FF FF FF FF FF FF ");
    }
    const QStringList commands = WriterLists::UserDefineCommands();
    EXPECT_EQ(commands.size(), 26);
    EXPECT_EQ(commands.first(), "$isp_reset#OK");
    EXPECT_EQ(commands.last(), "+$read_mask");
}

TEST(WriterListsTest, ComNamesMapThroughTheSettingsFile)
{
    CPortTarget target;
    QString error;
    EXPECT_EQ(WriterLists::DevicePathForPort(target, "COM5", "ZENVA2.1", &error), "/dev/ttyS4");
    EXPECT_EQ(WriterLists::DevicePathForPort(target, "/dev/ttyUSB0", "ZENVA2.1", &error),
              "/dev/ttyUSB0");
    EXPECT_FALSE(target.Simulated());
    EXPECT_EQ(WriterLists::PortNumberOf("COM3"), 3);
    EXPECT_EQ(WriterLists::PortNumberOf("/dev/ttyUSB0"), 0);
}

}  // namespace
