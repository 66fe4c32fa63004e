#include "TestEnvironment.h"
#include "settings/CSettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using KorvanTest::ReadFile;
using KorvanTest::WriteFile;

namespace {

class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override { qputenv("KORVAN_ROOT", "/opt/korvan"); }
    void TearDown() override { qunsetenv("KORVAN_ROOT"); }

    CSettingsStore Load(const QByteArray& optionIni)
    {
        if (!optionIni.isNull()) {
            EXPECT_TRUE(WriteFile(m_dir.filePath("option.ini"), optionIni));
        }
        CSettingsStore s;
        s.LoadAtStartup(m_dir.path());
        return s;
    }
    QTemporaryDir m_dir;
};

TEST_F(SettingsStoreTest, MissingFileGivesDefaultsAndRecordsSystemPath)
{
    const CSettingsStore s = Load(QByteArray());
    EXPECT_EQ(s.m_CompilerStyle, 2);
    EXPECT_EQ(s.m_BackupType, 4);
    EXPECT_EQ(s.m_CompilerPath, "");
    EXPECT_EQ(s.m_Device, "");
    EXPECT_EQ(s.m_bSubfolder, "0");
    EXPECT_EQ(s.m_TypeNum, "0");
    EXPECT_EQ(s.m_DirInit, CSettingsStore::DefaultDirInit());
    EXPECT_EQ(s.m_SystemPath, m_dir.path() + "/");
    EXPECT_EQ(ReadFile(m_dir.filePath("option.ini")),
              "[Option]\r\nSystemPath=" + (m_dir.path() + "/").toUtf8() + "\r\n");
}

TEST_F(SettingsStoreTest, StyleAndBackupTypeReadAsHexWithRangeDefaults)
{
    const struct {
        const char* style;
        const char* backup;
        int wantStyle;
        int wantBackup;
    } rows[] =
        {
            {"0", "3", 2, 4},    {"7", "7", 2, 4},   {"3", "6", 3, 6},
            {"1", "5", 1, 5},    {"", "", 2, 4},     {"x", "4", 2, 4},
            {"0x3", "05", 3, 5}, {"11", "10", 2, 4},  // hexadecimal 0x11 and 0x10 are out of range
        };
    for (const auto& r : rows) {
        const CSettingsStore s = Load(QByteArray("[option]\r\ncompilerstyle=") + r.style +
                                      "\r\nBACKUPTYPE=" + r.backup + "\r\n");
        EXPECT_EQ(s.m_CompilerStyle, r.wantStyle) << r.style;
        EXPECT_EQ(s.m_BackupType, r.wantBackup) << r.backup;
        EXPECT_EQ(s.ReadStyleFromOptionIni(), r.wantStyle);
        EXPECT_EQ(s.ReadBackupTypeFromOptionIni(), r.wantBackup);
    }
}

TEST_F(SettingsStoreTest, SaveWritesEveryKeyInOrderAndReadsBack)
{
    CSettingsStore s = Load(QByteArray());
    s.ApplyProfile(kStyleKeil, "/k/");
    s.m_BackupType = 6;
    s.m_Device = "-G ORDA";
    s.m_COM = "COM2";
    s.m_DirInit = "/src/";
    ASSERT_TRUE(s.SaveToOptionIni());

    const QString text = QString::fromUtf8(ReadFile(m_dir.filePath("option.ini")));
    const QStringList keys{
        "SystemPath", "CompilerStyle", "BackupType",    "CompilerPath", "Device",
        "AsmPath",    "LinkerPath",    "LinkerOption",  "AsmOption",    "CompilerOption",
        "COM",        "BAUDRATE",      "CLOCK",         "CLOCKFINAL",   "FONTFACENAME",
        "FONTSIZE",   "FONTCOLORFOR",  "FONTCOLORBACK", "EMULROM",      "EMULRAM",
        "EMULRESET",  "EMULCLOCK",     "SERIALRADIO",   "bSubfolder",   "bNextpane",
        "bMatchcase", "bWholeword",    "TypeNum",       "DirInit"};
    QStringList written;
    for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts).mid(1)) {
        written << line.section(u'=', 0, 0);
    }
    EXPECT_EQ(written, keys);
    EXPECT_TRUE(text.contains("CompilerStyle=3\r\nBackupType=6\r\n"));

    const CSettingsStore back = Load(QByteArray());
    EXPECT_EQ(back.m_CompilerStyle, 3);  // written decimal, read hexadecimal
    EXPECT_EQ(back.m_BackupType, 6);
    EXPECT_EQ(back.m_LinkerOption, "RAMSIZE(256)");
    EXPECT_EQ(back.m_Device, "-G ORDA");
    EXPECT_EQ(back.m_COM, "COM2");
    EXPECT_EQ(back.m_DirInit, "/src/");
}

TEST_F(SettingsStoreTest, ProfilesMapToInstallationRoot)
{
    CSettingsStore s;
    s.ApplyProfile(kStyleClassic, QString());
    EXPECT_EQ(s.m_CompilerPath, "/opt/korvan/bin/rozod");
    EXPECT_EQ(s.m_CompilerOption, "--debug");
    EXPECT_EQ(s.m_AsmPath, "/opt/korvan/bin/talasm");
    EXPECT_EQ(s.m_AsmOption, "-gstabs");
    EXPECT_EQ(s.m_LinkerPath, "/opt/korvan/bin/tallnk");
    EXPECT_EQ(s.m_LinkerOption, "");
    EXPECT_EQ(s.m_CompilerStyle, 1);

    s.ApplyProfile(kStyleNew, QString());
    EXPECT_EQ(s.m_CompilerPath, "/opt/korvan/bin/new/rozod");
    EXPECT_EQ(s.m_CompilerOption,
              "--debug -I /opt/korvan/include_new -L /opt/korvan/lib/build/small");
    EXPECT_EQ(s.m_AsmPath, "/opt/korvan/bin/new/asx8051");
    EXPECT_EQ(s.m_AsmOption, "-cjl");
    EXPECT_EQ(s.m_LinkerPath, "/opt/korvan/bin/new/aslink");

    qputenv("KORVAN_ROOT", "/opt/my korvan");
    s.ApplyProfile(kStyleNew, QString());
    EXPECT_EQ(s.m_CompilerOption,
              "--debug -I \"/opt/my korvan/include_new\" -L \"/opt/my korvan/lib/build/small\"");

    s.ApplyProfile(kStyleKeil, "/keil/bin/");
    EXPECT_EQ(s.m_CompilerPath, "/keil/bin/c51");
    EXPECT_EQ(s.m_CompilerOption,
              "ROM(LARGE) DEBUG OBJECTEXTEND CODE INCDIR(\"/opt/my korvan/include_keil\")");
    EXPECT_EQ(s.m_AsmOption,
              "NOMOD51 GENONLY SET (LARGE) DEBUG XREF EP INCDIR(\"/opt/my korvan/include_keil\")");
    EXPECT_EQ(s.m_LinkerPath, "/keil/bin/bl51");
    EXPECT_EQ(s.m_LinkerOption, "RAMSIZE(256)");
}

TEST_F(SettingsStoreTest, KeilDirectoryCheckNamesFirstMissingTool)
{
    const QString keil = m_dir.path() + "/keil/";
    ASSERT_TRUE(WriteFile(keil + "c51.exe", "") && WriteFile(keil + "a51", ""));
    EXPECT_EQ(MissingKeilTool(keil), "cannot find bl51.exe");
    ASSERT_TRUE(WriteFile(keil + "bl51", "") && WriteFile(keil + "oh51", ""));
    EXPECT_EQ(MissingKeilTool(keil), "");
    EXPECT_EQ(KeilToolPath(keil, "c51"), keil + "c51.exe");
    EXPECT_EQ(MissingKeilTool(m_dir.path() + "/none/"), "cannot find c51.exe");
}

TEST_F(SettingsStoreTest, DeviceAndCompilerByName)
{
    CSettingsStore s;
    const struct {
        const char* name;
        const char* option;
    } devices[] = {{"VO80Z510", "-G VO80Z510"}, {"PALOMIX10", "-G PALOMIX10"}, {"ORDA", "-G ORDA"},
                   {"XYZ", "-G DO80Z520"},      {"orda", "-G DO80Z520"},       {"", "-G DO80Z520"}};
    for (const auto& d : devices) {
        s.SetDeviceByName(d.name);
        EXPECT_EQ(s.m_Device, d.option) << d.name;
    }

    qputenv("KEIL_ROOT", "/keil");
    s.SetCompilerByName("Classic");
    EXPECT_EQ(s.m_CompilerStyle, 1);
    s.SetCompilerByName("New");
    EXPECT_EQ(s.m_CompilerStyle, 2);
    s.SetCompilerByName("new");  // not "New": the KEIL tools in their default place
    EXPECT_EQ(s.m_CompilerStyle, 3);
    EXPECT_EQ(s.m_CompilerPath, "/keil/c51");
    qunsetenv("KEIL_ROOT");
    s.SetCompilerByName("anything");
    EXPECT_EQ(s.m_CompilerPath, "/opt/keil/c51/bin/c51");
}

TEST_F(SettingsStoreTest, ComPortsMapThroughPortsSection)
{
    const CSettingsStore s = Load("[Ports]\r\nCOM2=/dev/ttyUSB0\r\n");
    EXPECT_EQ(s.DevicePathForPort("COM1"), "/dev/ttyS0");
    EXPECT_EQ(s.DevicePathForPort("COM2"), "/dev/ttyUSB0");
    EXPECT_EQ(s.DevicePathForPort("/tmp/rariro"), "/tmp/rariro");
    EXPECT_EQ(CSettingsStore::PortNumberOf("COM4"), 4);
    EXPECT_EQ(CSettingsStore::PortNumberOf("/dev/ttyACM0"), 0);
}

TEST_F(SettingsStoreTest, ValuesByKeyIgnoreCase)
{
    CSettingsStore s;
    EXPECT_TRUE(s.SetValue("emulrom", "1"));
    EXPECT_EQ(s.m_EMULROM, "1");
    EXPECT_EQ(s.Value("EmulRom"), "1");
    EXPECT_FALSE(s.SetValue("NoSuchKey", "x"));
    EXPECT_EQ(s.Value("NoSuchKey"), "");
}

}  // namespace
