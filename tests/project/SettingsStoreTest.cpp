#include "TestEnvironment.h"
#include "host/ProfileFile.h"
#include "settings/CSettingsStore.h"
#include "workspace/WorkspaceOption.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using KorvanTest::ReadFile;
using KorvanTest::WriteFile;

namespace {

class SettingsStoreTest : public testing::Test {
protected:
    // A null array leaves option.ini as it is, so the first call in a test sees no file and a call
    // after a save reads the saved one back. An empty but non-null array would write an empty
    // file.
    CSettingsStore Load(const QByteArray& optionIni)
    {
        if (!optionIni.isNull()) {
            EXPECT_TRUE(WriteFile(m_dir.filePath("option.ini"), optionIni));
        }
        CSettingsStore s;
        s.LoadAtStartup(m_dir.path());
        return s;
    }
    // Pins the installation root, so the expected tool paths do not depend on the machine running
    // the tests.
    KorvanTest::ScopedEnv m_root{"KORVAN_ROOT", "/opt/korvan"};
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
    // Loading alone creates the file, but records just the system path, with a trailing slash; the
    // defaults above stay in memory and are not written out.
    EXPECT_EQ(ReadFile(m_dir.filePath("option.ini")),
              "[Option]\r\nSystemPath=" + (m_dir.path() + "/").toUtf8() + "\r\n");
}

struct SoundDefaultCase {
    const char* key;
    const char* absent;  // what a fresh system directory gives
    const char* stored;  // a value a file may hold, used as it stands
};

// The emulator and line keys a user who never opened Hardware Configuration has: the simulated
// Rariro52 at 57600 baud, the emulator's ROM, RAM, clock and reset at 11.0592 MHz with the clock
// table's word. A key the
// file holds keeps its meaning, whether "1", another value or empty.
TEST_F(SettingsStoreTest, AbsentEmulatorKeysReadSoundDefaultsPresentOnesAsStored)
{
    const SoundDefaultCase cases[] = {
        {"EMULROM", "0", "1"},       {"EMULRAM", "0", "1"},
        {"EMULRESET", "0", "1"},     {"EMULCLOCK", "0", "1"},
        {"SERIALRADIO", "0", "1"},   {"CLOCK", "11.0592", "24.576"},
        {"CLOCKFINAL", "0100E1C5C7", "01093243C7"}, {"BAUDRATE", "57600", "9600"},
        {"COM", "Simulator", "COM1"},
    };
    const CSettingsStore fresh = Load(QByteArray());
    QByteArray stored = "[Option]\r\n";
    QByteArray empty = "[Option]\r\n";
    for (const SoundDefaultCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(fresh.Value(c.key), c.absent);
        stored += QByteArray(c.key) + "=" + c.stored + "\r\n";
        empty += QByteArray(c.key) + "=\r\n";
    }
    const CSettingsStore fromFile = Load(stored);
    for (const SoundDefaultCase& c : cases) {
        EXPECT_EQ(fromFile.Value(c.key), c.stored) << c.key;
    }
    const CSettingsStore emptyKeys = Load(empty);
    for (const SoundDefaultCase& c : cases) {
        EXPECT_EQ(emptyKeys.Value(c.key), "") << c.key;
    }
    // The defaults are saved as the values they are, and read back unchanged.
    ASSERT_TRUE(fresh.SaveToOptionIni());
    const CSettingsStore again = Load(QByteArray());
    for (const SoundDefaultCase& c : cases) {
        EXPECT_EQ(again.Value(c.key), c.absent) << c.key;
    }
}

// The two texts go into the file as they stand; the wanted numbers are what remains after the
// range check, 1 to 3 for the style and 4 to 6 for the backup type, with 2 and 4 as the defaults.
struct NumberCase {
    const char* name;
    const char* style;
    const char* backup;
    int wantStyle;
    int wantBackup;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture supplies Load and the directory, and the second base adds the parameter;
// TestWithParam would bring in a second testing::Test base.
class SettingsNumberTest : public SettingsStoreTest,
                           public testing::WithParamInterface<NumberCase> {};

// option.ini and a workspace's Option section read the two numbers the same way.
TEST_P(SettingsNumberTest, ReadAsHexadecimalWithRangeDefaults)
{
    const NumberCase& c = GetParam();
    // Section and key names are deliberately not in the case the store writes, so this also proves
    // that lookups ignore case.
    const QByteArray text =
        QByteArray("[option]\r\ncompilerstyle=") + c.style + "\r\nBACKUPTYPE=" + c.backup + "\r\n";
    const CSettingsStore s = Load(text);
    EXPECT_EQ(s.m_CompilerStyle, c.wantStyle);
    EXPECT_EQ(s.m_BackupType, c.wantBackup);
    // The direct readers go back to option.ini, and must agree with what the startup load put into
    // the fields.
    EXPECT_EQ(s.ReadStyleFromOptionIni(), c.wantStyle);
    EXPECT_EQ(s.ReadBackupTypeFromOptionIni(), c.wantBackup);

    CProfileFile workspace(m_dir.filePath("demo.tvp"));
    // The bytes are parsed from memory, so demo.tvp need not exist on disk.
    workspace.LoadBytes(text);
    EXPECT_EQ(WorkspaceOption::ReadStyle(workspace), c.wantStyle);
    EXPECT_EQ(WorkspaceOption::ReadBackupType(workspace), c.wantBackup);
}

// For the wrapping case, 2^32 - 0xFFFFFFFD = 3 and 2^32 - 0xFFFFFFFA = 6, both in range. In the
// overflow case the style is the telling value: cutting 0x100000003 to 32 bits would give 3,
// whereas saturating puts it out of range and yields the default 2.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsNumberTest,
    testing::Values(NumberCase{"BelowRange", "0", "3", 2, 4},
                    NumberCase{"AboveRange", "7", "7", 2, 4}, NumberCase{"Highest", "3", "6", 3, 6},
                    NumberCase{"Lowest", "1", "5", 1, 5}, NumberCase{"Empty", "", "", 2, 4},
                    NumberCase{"NotANumber", "x", "4", 2, 4},
                    NumberCase{"PrefixAndLeadingZero", "0x3", "05", 3, 5},
                    // hexadecimal 0x11 and 0x10 are out of range
                    NumberCase{"TwoDigitsAreHexadecimal", "11", "10", 2, 4},
                    // the C library's reading: a sign is part of the number, and minus negates
                    // modulo 2^32
                    NumberCase{"PlusSign", "+3", "+5", 3, 5},
                    NumberCase{"MinusOne", "-1", "-4", 2, 4},
                    NumberCase{"MinusWrapsAround", "-FFFFFFFD", "-FFFFFFFA", 3, 6},
                    NumberCase{"OverflowSaturates", "100000003", "100000004", 2, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Every text key gets its own value, so a key written from the wrong field shows.
void FillEveryKey(CSettingsStore& s)
{
    // Both numbers differ from the defaults 2 and 4, so a value that was lost and replaced by its
    // default is noticed.
    s.m_CompilerStyle = 3;
    s.m_BackupType = 5;
    for (const char* key :
         {"CompilerPath", "CompilerOption", "AsmPath",    "AsmOption",    "LinkerPath",
          "LinkerOption", "Device",         "COM",        "BAUDRATE",     "CLOCK",
          "CLOCKFINAL",   "FONTFACENAME",   "FONTSIZE",   "FONTCOLORFOR", "FONTCOLORBACK",
          "EMULROM",      "EMULRAM",        "EMULRESET",  "EMULCLOCK",    "SERIALRADIO",
          "bSubfolder",   "bNextpane",      "bMatchcase", "bWholeword",   "TypeNum",
          "DirInit"}) {
        // The value is the key in lower case plus "-v", for example AsmPath gets asmpath-v. A
        // failed assertion here returns from this helper only; the calling test runs on, though it
        // is marked as failed.
        ASSERT_TRUE(s.SetValue(key, QString(key).toLower() + "-v")) << key;
    }
}

// SystemPath and DirInit are left out: the first depends on the temporary directory, and the
// second sits at a different place in each test that uses this text.
const QByteArray kOptionIniKeysAfterSystemPath = "CompilerStyle=3\r\n"
                                                 "BackupType=5\r\n"
                                                 "CompilerPath=compilerpath-v\r\n"
                                                 "Device=device-v\r\n"
                                                 "AsmPath=asmpath-v\r\n"
                                                 "LinkerPath=linkerpath-v\r\n"
                                                 "LinkerOption=linkeroption-v\r\n"
                                                 "AsmOption=asmoption-v\r\n"
                                                 "CompilerOption=compileroption-v\r\n"
                                                 "COM=com-v\r\n"
                                                 "BAUDRATE=baudrate-v\r\n"
                                                 "CLOCK=clock-v\r\n"
                                                 "CLOCKFINAL=clockfinal-v\r\n"
                                                 "FONTFACENAME=fontfacename-v\r\n"
                                                 "FONTSIZE=fontsize-v\r\n"
                                                 "FONTCOLORFOR=fontcolorfor-v\r\n"
                                                 "FONTCOLORBACK=fontcolorback-v\r\n"
                                                 "EMULROM=emulrom-v\r\n"
                                                 "EMULRAM=emulram-v\r\n"
                                                 "EMULRESET=emulreset-v\r\n"
                                                 "EMULCLOCK=emulclock-v\r\n"
                                                 "SERIALRADIO=serialradio-v\r\n"
                                                 "bSubfolder=bsubfolder-v\r\n"
                                                 "bNextpane=bnextpane-v\r\n"
                                                 "bMatchcase=bmatchcase-v\r\n"
                                                 "bWholeword=bwholeword-v\r\n"
                                                 "TypeNum=typenum-v\r\n";

TEST_F(SettingsStoreTest, SaveWritesEveryKeyInOrderAndReadsBack)
{
    // This load already leaves a file holding SystemPath, which is why that key comes first in the
    // saved section.
    CSettingsStore s = Load(QByteArray());
    FillEveryKey(s);
    ASSERT_TRUE(s.SaveToOptionIni());
    const QByteArray systemPath = (m_dir.path() + "/").toUtf8();
    EXPECT_EQ(ReadFile(m_dir.filePath("option.ini")), "[Option]\r\nSystemPath=" + systemPath +
                                                          "\r\n" + kOptionIniKeysAfterSystemPath +
                                                          "DirInit=dirinit-v\r\n");

    // The null argument keeps the file just saved, so a fresh store reads back what the first one
    // wrote.
    const CSettingsStore back = Load(QByteArray());
    EXPECT_EQ(back.m_CompilerStyle, 3);  // written decimal, read hexadecimal
    EXPECT_EQ(back.m_BackupType, 5);
    for (const char* key : {"CompilerPath", "Device", "COM", "FONTCOLORBACK", "SERIALRADIO",
                            "bWholeword", "TypeNum", "DirInit"}) {
        EXPECT_EQ(back.Value(key), s.Value(key)) << key;
    }
}

TEST_F(SettingsStoreTest, SaveReplacesKeysInPlaceAndAppendsTheMissingOnesInOrder)
{
    // The section holds four keys in an order and spelling of its own, one of them unknown to the
    // store, and stands between two unrelated sections that must come through unchanged.
    CSettingsStore s = Load("[Ports]\r\nCOM1=/dev/ttyUSB0\r\n[option]\r\nDirInit=/old/\r\n"
                            "systempath=/x/\r\ndevice=-G ORDA\r\nUnknown=keep\r\n\r\n"
                            "[Other]\r\nA=1\r\n");
    FillEveryKey(s);
    ASSERT_TRUE(s.SaveToOptionIni());
    QByteArray rest = kOptionIniKeysAfterSystemPath;
    // Device is already in the section and is replaced there, so it must not appear again among
    // the appended keys.
    rest.replace("Device=device-v\r\n", "");
    // Existing keys keep their place and their own spelling, such as systempath, and the old /x/
    // gives way to the current directory. Appended keys go after Unknown but before the blank
    // line, so the gap ahead of the next section survives.
    EXPECT_EQ(ReadFile(m_dir.filePath("option.ini")),
              "[Ports]\r\nCOM1=/dev/ttyUSB0\r\n[option]\r\nDirInit=dirinit-v\r\nsystempath=" +
                  (m_dir.path() + "/").toUtf8() + "\r\ndevice=device-v\r\nUnknown=keep\r\n" + rest +
                  "\r\n[Other]\r\nA=1\r\n");
}

TEST_F(SettingsStoreTest, NewWorkspaceOptionSectionInItsOrder)
{
    CSettingsStore s;
    FillEveryKey(s);
    CProfileFile file(m_dir.filePath("demo.tvp"));
    file.Write("target file", "1", "demo.exe");
    file.Write("source file", "count", "0");
    // The call order fixes the file order. This writes the seven tool keys first; WriteSettings
    // then finds them present, leaves them in place and appends only what is missing after
    // ForLibrary. Without this call the style and backup type would come ahead of the tool paths.
    WorkspaceOption::WriteToolKeys(file, s);
    file.Write("Option", "ForLibrary", "1");
    WorkspaceOption::WriteSettings(file, s);
    EXPECT_EQ(file.ToBytes(), "[target file]\r\n1=demo.exe\r\n[source file]\r\ncount=0\r\n"
                              "[Option]\r\n"
                              "CompilerPath=compilerpath-v\r\n"
                              "Device=device-v\r\n"
                              "CompilerOption=compileroption-v\r\n"
                              "LinkerPath=linkerpath-v\r\n"
                              "LinkerOption=linkeroption-v\r\n"
                              "AsmPath=asmpath-v\r\n"
                              "AsmOption=asmoption-v\r\n"
                              "ForLibrary=1\r\n"
                              "CompilerStyle=3\r\n"
                              "BackupType=5\r\n"
                              "EMULROM=emulrom-v\r\n"
                              "EMULRAM=emulram-v\r\n"
                              "EMULRESET=emulreset-v\r\n"
                              "EMULCLOCK=emulclock-v\r\n"
                              "SERIALRADIO=serialradio-v\r\n");
}

TEST_F(SettingsStoreTest, SavedWorkspaceOptionSectionKeepsItsKeysAndAppendsTheRest)
{
    CSettingsStore s;
    FillEveryKey(s);
    CProfileFile file(m_dir.filePath("demo.tvp"));
    // Two of the keys are already there, one in lower case, and a further section follows, so
    // appended keys have to be inserted ahead of [watch] and not at the end of the file.
    file.LoadBytes("[source file]\r\ncount=0\r\n[Option]\r\nEMULRAM=0\r\nasmpath=/x\r\n"
                   "[watch]\r\ncount=0\r\n");
    // With no tool keys written beforehand, the missing ones follow in this function's own order,
    // starting with CompilerStyle. Store keys that do not belong to a workspace, such as COM or
    // FONTSIZE, are not written.
    WorkspaceOption::WriteSettings(file, s);
    EXPECT_EQ(file.ToBytes(), "[source file]\r\ncount=0\r\n[Option]\r\n"
                              "EMULRAM=emulram-v\r\n"
                              "asmpath=asmpath-v\r\n"
                              "CompilerStyle=3\r\n"
                              "BackupType=5\r\n"
                              "CompilerPath=compilerpath-v\r\n"
                              "Device=device-v\r\n"
                              "CompilerOption=compileroption-v\r\n"
                              "LinkerPath=linkerpath-v\r\n"
                              "LinkerOption=linkeroption-v\r\n"
                              "AsmOption=asmoption-v\r\n"
                              "EMULROM=emulrom-v\r\n"
                              "EMULRESET=emulreset-v\r\n"
                              "EMULCLOCK=emulclock-v\r\n"
                              "SERIALRADIO=serialradio-v\r\n"
                              "[watch]\r\ncount=0\r\n");
}

// A workspace overrides its twelve keys when they have a value, and nothing else of the store.
TEST_F(SettingsStoreTest, WorkspaceOverridesOnlyItsOwnKeys)
{
    CSettingsStore s;
    FillEveryKey(s);
    CProfileFile file(m_dir.filePath("demo.tvp"));
    // Three kinds of entry are mixed here: workspace keys with a value, a workspace key left
    // empty, and keys that belong to option.ini alone (COM, FONTSIZE, DirInit).
    file.LoadBytes("[Option]\r\nCompilerOption=--model-large\r\nAsmPath=\r\nEMULRAM=1\r\n"
                   "Device=-G ORDA\r\nCOM=COM3\r\nFONTSIZE=c\r\nDirInit=/w/\r\n");
    WorkspaceOption::ApplySettings(file, s);
    EXPECT_EQ(s.m_CompilerOption, "--model-large");
    EXPECT_EQ(s.m_EMULRAM, "1");
    EXPECT_EQ(s.m_Device, "-G ORDA");
    // An empty entry counts as absent, so the store's earlier value stays.
    EXPECT_EQ(s.m_AsmPath, "asmpath-v");
    EXPECT_EQ(s.m_COM, "com-v");
    EXPECT_EQ(s.m_FONTSIZE, "fontsize-v");
    EXPECT_EQ(s.m_DirInit, "dirinit-v");
    EXPECT_EQ(s.m_CompilerStyle, 2);  // always set: absent reads as the default
    EXPECT_EQ(s.m_BackupType, 4);
}

TEST_F(SettingsStoreTest, ProfilesMapToInstallationRoot)
{
    CSettingsStore s;
    // The second argument is the Keil tool directory; the Classic and New profiles get a null
    // string and take their paths from KORVAN_ROOT.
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

    // The changed root shows up in the next ApplyProfile, so it must be read on each call and not
    // cached. Its space forces quotes around the two directories, which were written bare for the
    // root without one.
    m_root.Set("/opt/my korvan");
    s.ApplyProfile(kStyleNew, QString());
    EXPECT_EQ(s.m_CompilerOption,
              "--debug -I \"/opt/my korvan/include_new\" -L \"/opt/my korvan/lib/build/small\"");

    // Only the tools come from the given directory, which needs its trailing slash because the
    // tool name is joined straight onto it; the include directory still lies under the
    // installation root.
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
    // A tool counts as present with or without the .exe suffix, so one of each is created.
    ASSERT_TRUE(WriteFile(keil + "c51.exe", "") && WriteFile(keil + "a51", ""));
    // oh51 is missing as well, so this also fixes the order of the check: bl51 is looked for
    // before oh51. The message uses the .exe name even though a plain bl51 would do.
    EXPECT_EQ(MissingKeilTool(keil), "cannot find bl51.exe");
    ASSERT_TRUE(WriteFile(keil + "bl51", "") && WriteFile(keil + "oh51", ""));
    // An empty string means that the whole tool set was found.
    EXPECT_EQ(MissingKeilTool(keil), "");
    // The path returned is that of the file which exists, so the suffix appears here because c51
    // was created as c51.exe.
    EXPECT_EQ(KeilToolPath(keil, "c51"), keil + "c51.exe");
    EXPECT_EQ(MissingKeilTool(m_dir.path() + "/none/"), "cannot find c51.exe");
}

// The option is the complete text expected in m_Device, with the -G prefix that the lookup adds to
// a known name.
struct DeviceNameCase {
    const char* name;
    const char* device;
    const char* option;
};

void PrintTo(const DeviceNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceByNameTest : public testing::TestWithParam<DeviceNameCase> {};

TEST_P(DeviceByNameTest, KnownNameElseTheDefaultDevice)
{
    CSettingsStore s;
    // Starting from a device other than the default shows that an unknown name really resets the
    // field instead of leaving the old value in place.
    s.m_Device = "-G ZENVA21";
    s.SetDeviceByName(GetParam().device);
    EXPECT_EQ(s.m_Device, GetParam().option);
}

// Names must match exactly. A text that already carries the -G prefix is not stripped but treated
// as unknown, so it ends at -G DO80Z520 just like an empty name.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceByNameTest,
    testing::Values(DeviceNameCase{"DefaultFamily", "DO80Z520", "-G DO80Z520"},
                    DeviceNameCase{"OtherFamily", "VO80Z510", "-G VO80Z510"},
                    DeviceNameCase{"FlashOnlyFamily", "DI80V590I", "-G DI80V590I"},
                    DeviceNameCase{"LastFamily", "MANTIVEX10", "-G MANTIVEX10"},
                    DeviceNameCase{"OutsideTheDialog", "PALOMIX10", "-G PALOMIX10"},
                    DeviceNameCase{"Unknown", "XYZ", "-G DO80Z520"},
                    DeviceNameCase{"LetterCaseMatters", "orda", "-G DO80Z520"},
                    DeviceNameCase{"OptionIsNotAName", "-G ORDA", "-G DO80Z520"},
                    DeviceNameCase{"Empty", "", "-G DO80Z520"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, CompilerByName)
{
    CSettingsStore s;
    // With KEIL_ROOT set, the tools are expected directly inside that directory, with no bin level
    // added.
    KorvanTest::ScopedEnv keil("KEIL_ROOT", "/keil");
    s.SetCompilerByName("Classic");
    EXPECT_EQ(s.m_CompilerStyle, 1);
    s.SetCompilerByName("New");
    EXPECT_EQ(s.m_CompilerStyle, 2);
    s.SetCompilerByName("new");  // not "New": the KEIL tools in their default place
    EXPECT_EQ(s.m_CompilerStyle, 3);
    EXPECT_EQ(s.m_CompilerPath, "/keil/c51");
    // Passing nullopt removes the variable, so the next call falls back to the built-in directory,
    // which does include bin.
    keil.Set(std::nullopt);
    s.SetCompilerByName("anything");
    EXPECT_EQ(s.m_CompilerPath, "/opt/keil/c51/bin/c51");
}

TEST_F(SettingsStoreTest, ComPortsMapThroughPortsSection)
{
    // Only COM2 is mapped. COM1 therefore falls back to the system's serial device, numbered one
    // lower (COM1 is ttyS0), and a name that is already a path is passed through unchanged.
    const CSettingsStore s = Load("[Ports]\r\nCOM2=/dev/ttyUSB0\r\n");
    EXPECT_EQ(s.DevicePathForPort("COM1"), "/dev/ttyS0");
    EXPECT_EQ(s.DevicePathForPort("COM2"), "/dev/ttyUSB0");
    EXPECT_EQ(s.DevicePathForPort("/tmp/rariro"), "/tmp/rariro");
    EXPECT_EQ(CSettingsStore::PortNumberOf("COM4"), 4);
    // Zero stands for "not a COM name", so callers can tell a device path from a numbered port.
    EXPECT_EQ(CSettingsStore::PortNumberOf("/dev/ttyACM0"), 0);
}

TEST_F(SettingsStoreTest, ValuesByKeyIgnoreCase)
{
    CSettingsStore s;
    EXPECT_TRUE(s.SetValue("emulrom", "1"));
    EXPECT_EQ(s.m_EMULROM, "1");
    EXPECT_EQ(s.Value("EmulRom"), "1");
    // The false result is what lets FillEveryKey notice a misspelled key. Reading gives no such
    // sign: an unknown key looks the same as an empty value.
    EXPECT_FALSE(s.SetValue("NoSuchKey", "x"));
    EXPECT_EQ(s.Value("NoSuchKey"), "");
}

}  // namespace
