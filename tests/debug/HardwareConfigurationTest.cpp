// The Hardware Configuration dialog's pages, their initial state, and what OK stores and saves.
#include "debug/CHardwareConfiguration.h"

#include "TestEnvironment.h"
#include "host/ProfileFile.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Page = CHardwareConfiguration::Page;
using OkResult = CHardwareConfiguration::OkResult;

// Drives the hardware dialog without a window: a test puts choices into the settings, opens the
// dialog, changes its page data and presses OK. It then compares the settings in memory,
// option.ini and the messages shown. The dialog, the workspace and the test share one settings
// object, so what Open or OK stores is visible in it at once. Open must come after the settings,
// the device list or frequen.txt are prepared, since it fills the pages from them. In the stored
// source values "0" selects the emulator and "1" the target, and for SERIALRADIO "0" selects
// serial.
class HardwareConfigurationTest : public testing::Test {
protected:
    // The members are already constructed when this body runs, so the dialog and the workspace
    // receive the settings before path and device are set. The device chosen here has all five
    // pages; tests for other devices replace it before Open.
    HardwareConfigurationTest()
    {
        m_settings.m_SystemPath = Dir();
        m_settings.m_Device = "-G DO80Z520";
        m_ui.SetErrorSink([](const QString&) {});
        m_dialog.SetPllDiagnostics(nullptr);
    }
    QString Dir() const { return m_tmp.path() + "/"; }
    QString OptionIni(const QString& key) const
    {
        // The marker default tells a key that is missing from one stored with an empty value.
        return CProfileFile::ReadString(Dir() + "option.ini", "Option", key, "<absent>");
    }
    // Settings a user had before opening the dialog.
    void StoreEarlierChoices()
    {
        m_settings.m_COM = "COM2";
        m_settings.m_BAUDRATE = "19200";
        m_settings.m_CLOCK = "22.1184";
        m_settings.m_CLOCKFINAL = "0100E1C3C7";
        m_settings.m_EMULROM = "1";
        m_settings.m_EMULRAM = "1";
        m_settings.m_EMULRESET = "1";
        m_settings.m_EMULCLOCK = "1";
        m_settings.m_SERIALRADIO = "0";
    }

    QTemporaryDir m_tmp;
    CSettingsStore m_settings;
    CHeadlessUi m_ui;
    CWorkspace m_ws{m_settings, m_ui};
    QStringList m_machineDevices;
    // The lambda reads m_machineDevices when it is called, so a test can assign a new list between
    // two openings of the same dialog.
    CHardwareConfiguration m_dialog{m_settings, m_ws, m_ui, [this] { return m_machineDevices; }};
};

TEST_F(HardwareConfigurationTest, FlashOnlyAndSmallPageDevicesHaveOnlyTheCommunicationPage)
{
    // The lists are compared in order, so this is also the order in which the dialog has to give
    // its pages.
    const QList<Page> all{Page::Communication, Page::Rom, Page::Ram, Page::Clock, Page::Reset};
    const struct {
        const char* device;
        QList<Page> pages;
    } rows[] = {
        {"-G DO80Z520", all},
        {"-G VO80Z510", all},
        {"-G PALOMIX10", all},
        {"", all},
        {"-G VA80D590O", {Page::Communication}},   // flash-only
        {"-G DI80V590I", {Page::Communication}},   // flash-only
        {"-G ZENVA21", {Page::Communication}},     // small-page
        {"-G ZENVA11EVA", {Page::Communication}},  // small-page
    };
    for (const auto& row : rows) {
        m_settings.m_Device = row.device;
        m_dialog.Open();
        EXPECT_EQ(m_dialog.Pages(), row.pages) << row.device;
    }
}

TEST_F(HardwareConfigurationTest, TheCommunicationPageShowsTheStoredPortAndRate)
{
    // Port and baudRate are indexes from 0 into the page's lists. The five fixed ports come first,
    // then the machine's devices: "/dev/ttyUSB0" is the second device and so has index 5 + 1 = 6.
    // A stored path that the machine does not list is appended at the end, while "com3" matches
    // nothing, is not appended and falls back to index 0. Only the simulator's name is matched in
    // any case.
    const struct {
        const char* name;
        const char* serialRadio;
        const char* com;
        const char* baud;
        QStringList machine;
        bool serial;
        QStringList ports;
        int port;
        int baudRate;
    } rows[] = {
        {"stored choices", "0", "COM3", "38400", {}, true, {"COM1", "COM2", "COM3", "COM4", "Simulator"}, 2, 2},
        {"nothing stored", "", "", "", {}, false, {"COM1", "COM2", "COM3", "COM4", "Simulator"}, 0, 0},
        {"unknown values",
         "1",
         "com3",
         "115200",
         {},
         false,
         {"COM1", "COM2", "COM3", "COM4", "Simulator"},
         0,
         0},
        {"a listed device",
         "0",
         "/dev/ttyUSB0",
         "57600",
         {"/dev/ttyS0", "/dev/ttyUSB0"},
         true,
         {"COM1", "COM2", "COM3", "COM4", "Simulator", "/dev/ttyS0", "/dev/ttyUSB0"},
         6,
         3},
        {"a device the machine does not list",
         "0",
         "/dev/pts/7",
         "9600",
         {"/dev/ttyS0"},
         true,
         {"COM1", "COM2", "COM3", "COM4", "Simulator", "/dev/ttyS0", "/dev/pts/7"},
         6,
         0},
        {"the simulator, in any case",
         "0",
         "simulator",
         "57600",
         {"/dev/ttyS0"},
         true,
         {"COM1", "COM2", "COM3", "COM4", "Simulator", "/dev/ttyS0"},
         4,
         3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_settings.m_SERIALRADIO = row.serialRadio;
        m_settings.m_COM = row.com;
        m_settings.m_BAUDRATE = row.baud;
        m_machineDevices = row.machine;
        m_dialog.Open();
        const auto& page = m_dialog.CommunicationPage();
        EXPECT_EQ(page.serial, row.serial);
        EXPECT_EQ(page.ports, row.ports);
        EXPECT_EQ(page.port, row.port);
        // The rates are fixed, so a stored "115200" has no entry and the selection falls back to
        // 9600.
        EXPECT_EQ(page.baudRates, (QStringList{"9600", "19200", "38400", "57600"}));
        EXPECT_EQ(page.baudRate, row.baudRate);
    }
}

// The port list is editable: a typed path is stored on OK and offered again when the dialog
// opens in the next run of the program.
TEST_F(HardwareConfigurationTest, ATypedPortIsStoredAndOfferedOnTheNextOpen)
{
    StoreEarlierChoices();
    m_dialog.Open();
    // The typed path takes precedence over the selected list entry and is stored without the
    // surrounding blanks.
    m_dialog.CommunicationPage().typedPort = QStringLiteral(" /tmp/my-sim/rariro52 ");
    ASSERT_EQ(m_dialog.Ok(), OkResult::Saved);
    EXPECT_EQ(OptionIni("COM"), "/tmp/my-sim/rariro52");

    // A second settings object loaded from the system path sees only what reached option.ini,
    // which stands for a restart of the program.
    CSettingsStore restarted;
    restarted.LoadAtStartup(m_settings.m_SystemPath);
    restarted.m_Device = m_settings.m_Device;
    CHardwareConfiguration dialog{restarted, m_ws, m_ui, [] { return QStringList{}; }};
    dialog.SetPllDiagnostics(nullptr);
    dialog.Open();
    const auto& page = dialog.CommunicationPage();
    // The machine lists no devices here, so the path can only be in the list because it was
    // stored. value() gives an empty string for an index out of range, so a wrong index fails the
    // comparison and does not abort.
    EXPECT_EQ(page.ports.value(page.port), "/tmp/my-sim/rariro52");
    // After reopening, the path is an ordinary selected entry; typedPort is filled only by new
    // input.
    EXPECT_TRUE(page.typedPort.isEmpty());
}

TEST_F(HardwareConfigurationTest, TheRadioPagesShowTheStoredSources)
{
    // Just "0" selects the emulator; an empty value, as when nothing was stored, counts as the
    // target.
    const struct {
        const char* value;
        bool emulator;
    } rows[] = {{"0", true}, {"1", false}, {"", false}};
    for (const auto& row : rows) {
        m_settings.m_EMULROM = m_settings.m_EMULRAM = row.value;
        m_settings.m_EMULRESET = m_settings.m_EMULCLOCK = row.value;
        m_dialog.Open();
        EXPECT_EQ(m_dialog.RomPage().emulator, row.emulator) << row.value;
        EXPECT_EQ(m_dialog.RamPage().emulator, row.emulator) << row.value;
        EXPECT_EQ(m_dialog.ResetPage().emulator, row.emulator) << row.value;
        EXPECT_EQ(m_dialog.ClockPage().source.emulator, row.emulator) << row.value;
        // For this device the target can be chosen for both memories, unlike the device in the
        // next test.
        EXPECT_TRUE(m_dialog.RomPage().targetShown && m_dialog.RamPage().targetShown);
        EXPECT_EQ(m_settings.m_EMULROM, row.value);  // opening stores nothing
    }
}

TEST_F(HardwareConfigurationTest, Vo80z510RunsFromTheEmulatorsRomAndRam)
{
    // Starts from "1" for every source, so the "0" found for ROM and RAM after opening can only
    // come from the dialog.
    StoreEarlierChoices();
    m_settings.m_Device = "-G VO80Z510";
    m_dialog.Open();
    // Set when the dialog opens, before any OK.
    EXPECT_EQ(m_settings.m_EMULROM, "0");
    EXPECT_EQ(m_settings.m_EMULRAM, "0");
    EXPECT_EQ(m_settings.m_EMULRESET, "1");
    EXPECT_TRUE(m_dialog.RomPage().emulator);
    EXPECT_FALSE(m_dialog.RomPage().targetShown);
    EXPECT_TRUE(m_dialog.RamPage().emulator);
    EXPECT_FALSE(m_dialog.RamPage().targetShown);
    EXPECT_TRUE(m_dialog.ResetPage().targetShown);
    EXPECT_TRUE(m_dialog.ClockPage().source.targetShown);

    // OK is pressed without touching a page: the forced ROM and RAM sources are saved, and reset
    // keeps the user's target choice.
    ASSERT_EQ(m_dialog.Ok(), OkResult::Saved);
    EXPECT_EQ(OptionIni("EMULROM"), "0");
    EXPECT_EQ(OptionIni("EMULRAM"), "0");
    EXPECT_EQ(OptionIni("EMULRESET"), "1");
}

TEST_F(HardwareConfigurationTest, TheClockPageListsTheTableAndSelectsTheStoredClock)
{
    const struct {
        const char* clock;
        int selected;
    } rows[] = {{"12.288", 16}, {"11.05920", -1}, {"", -1}};
    // The selection counts from 0, unlike the table's positions: 12.288 is the 17th clock and so
    // has index 16. The match is by text, so "11.05920" selects nothing although it is the same
    // number as the listed 11.0592.
    for (const auto& row : rows) {
        m_settings.m_CLOCK = row.clock;
        m_dialog.Open();
        EXPECT_TRUE(QFileInfo::exists(Dir() + "frequen.txt"));
        ASSERT_EQ(m_dialog.ClockPage().clocks.size(), 26);
        EXPECT_EQ(m_dialog.ClockPage().clocks.first(), "1.8432");
        EXPECT_EQ(m_dialog.ClockPage().selected, row.selected) << row.clock;
        EXPECT_EQ(m_dialog.ClockPage().text, row.clock);
    }
    // Selecting and typing keep the text and the index in step: a selection copies the clock into
    // the text, and a typed text that is not listed drops the selection.
    m_dialog.SelectClock(15);
    EXPECT_EQ(m_dialog.ClockPage().text, "11.0592");
    m_dialog.TypeClock("11.05920");
    EXPECT_EQ(m_dialog.ClockPage().selected, -1);
    EXPECT_TRUE(m_ui.Messages().isEmpty());
}

TEST_F(HardwareConfigurationTest, OkFindsThePllWordInTheTableOrBySearch)
{
    // A text found in the table takes the table's word, and another text goes to the search by its
    // number. The two can differ for one frequency: "12.288" gives the listed 01093245C7,
    // "12.2880" the searched 0106350482.
    const struct {
        const char* name;
        const char* clock;
        const char* clockFinal;
    } rows[] = {
        {"listed", "11.0592", "0100E1C5C7"},
        {"not a listed text: searched, same word", "11.05920", "0100E1C5C7"},
        {"listed word differs from the search's", "12.288", "01093245C7"},
        {"searched", "12.2880", "0106350482"},
        {"leading number of the text", " 30MHz", "010A2A8312"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the earlier word back for each row. The first two rows expect the same word, so
        // without this the second could pass on what the first had left.
        StoreEarlierChoices();
        m_dialog.Open();
        m_dialog.TypeClock(row.clock);
        ASSERT_EQ(m_dialog.Ok(), OkResult::Saved);
        EXPECT_EQ(m_settings.m_CLOCKFINAL, row.clockFinal);
        // The clock is stored as typed: " 30MHz" keeps its blank and its unit, though only the 30
        // is used for the search.
        EXPECT_EQ(m_settings.m_CLOCK, row.clock);
        EXPECT_EQ(OptionIni("CLOCKFINAL"), row.clockFinal);
        EXPECT_TRUE(m_ui.Messages().isEmpty());
    }
}

TEST_F(HardwareConfigurationTest, OkStoresEveryPageAndSavesSettingsAndWorkspace)
{
    // With a workspace open, OK has a second file to write, the .tvp checked at the end.
    ASSERT_EQ(m_ws.NewWorkspace("demo", Dir() + "w", false), CWorkspace::CreateResult::Created);
    StoreEarlierChoices();
    m_dialog.Open();
    m_dialog.CommunicationPage().port = 3;
    m_dialog.CommunicationPage().baudRate = 3;
    m_dialog.CommunicationPage().serial = true;
    m_dialog.RomPage().emulator = true;
    m_dialog.RamPage().emulator = false;
    m_dialog.ResetPage().emulator = true;
    m_dialog.ClockPage().source.emulator = true;
    // Index 13 is the 14th clock, 7.3728, whose word in the default table is 0206350487.
    m_dialog.SelectClock(13);
    ASSERT_EQ(m_dialog.Ok(), OkResult::Saved);

    // The RAM source and SERIALRADIO are expected at the values they had before; the other keys
    // differ from the earlier choices, so they show that OK really stored them.
    const struct {
        const char* key;
        const char* value;
    } expected[] = {
        {"COM", "COM4"},      {"BAUDRATE", "57600"},
        {"CLOCK", "7.3728"},  {"CLOCKFINAL", "0206350487"},
        {"EMULROM", "0"},     {"EMULRAM", "1"},
        {"EMULRESET", "0"},   {"EMULCLOCK", "0"},
        {"SERIALRADIO", "0"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(m_settings.Value(e.key), e.value) << e.key;
        EXPECT_EQ(OptionIni(e.key), e.value) << e.key;
    }
    const QString tvp = Dir() + "w/demo.tvp";
    EXPECT_EQ(CProfileFile::ReadString(tvp, "Option", "EMULCLOCK"), "0");
    EXPECT_EQ(CProfileFile::ReadString(tvp, "Option", "EMULRESET"), "0");
}

TEST_F(HardwareConfigurationTest, AClockOutOfRangeKeepsTheDialogOpenWithOnlyThePortStored)
{
    // "3.27680" is not the listed text "3.2768", so it goes to the search, which has no exact
    // result for it. "abc" has no leading number at all.
    const char* clocks[] = {"31", "0.5", "abc", "3.27680" /* in range, no exact setting */};
    for (const char* clock : clocks) {
        SCOPED_TRACE(clock);
        // The previous pass changed port and rate, so the earlier choices are restored for each
        // clock.
        StoreEarlierChoices();
        m_dialog.Open();
        m_dialog.CommunicationPage().port = 0;
        m_dialog.CommunicationPage().baudRate = 3;
        m_dialog.CommunicationPage().serial = false;
        m_dialog.RomPage().emulator = true;
        m_dialog.ClockPage().source.emulator = true;
        m_dialog.TypeClock(clock);
        // Messages pile up over the passes, so only those added from here on are compared.
        const int messagesBefore = static_cast<int>(m_ui.Messages().size());

        EXPECT_EQ(m_dialog.Ok(), OkResult::KeepOpen);
        EXPECT_EQ(m_ui.Messages().mid(messagesBefore), QStringList{"Clock is out of range"});
        // Port and rate are stored before the clock is checked. The radio choices come after it,
        // so SERIALRADIO stays "0" although serial was switched off above.
        EXPECT_EQ(m_settings.m_COM, "COM1");
        EXPECT_EQ(m_settings.m_BAUDRATE, "57600");
        EXPECT_EQ(m_settings.m_CLOCK, "22.1184");
        EXPECT_EQ(m_settings.m_CLOCKFINAL, "0100E1C3C7");
        EXPECT_EQ(m_settings.m_EMULROM, "1");
        EXPECT_EQ(m_settings.m_EMULCLOCK, "1");
        EXPECT_EQ(m_settings.m_SERIALRADIO, "0");
        // Not even the new port reaches the disk: it is changed in memory only until an OK
        // succeeds.
        EXPECT_FALSE(QFileInfo::exists(Dir() + "option.ini"));
    }
}

TEST_F(HardwareConfigurationTest, AListedClockWithoutItsWordKeepsThePreviousWord)
{
    // Must be written before Open, which would otherwise create the default table. It has two
    // clocks but one word, so "13" at position 2 has none.
    ASSERT_TRUE(KorvanTest::WriteFile(Dir() + "frequen.txt", "12 13\nlast\n010A2A85D2\n"));
    StoreEarlierChoices();
    m_dialog.Open();
    EXPECT_EQ(m_dialog.ClockPage().clocks, (QStringList{"12", "13"}));
    m_dialog.SelectClock(1);
    ASSERT_EQ(m_dialog.Ok(), OkResult::Saved);
    EXPECT_EQ(m_settings.m_CLOCK, "13");
    // The search is only for clocks that are not listed. For the listed "13" the word stays the
    // one stored before, that of 22.1184, and OK still succeeds.
    EXPECT_EQ(m_settings.m_CLOCKFINAL, "0100E1C3C7");
}

TEST_F(HardwareConfigurationTest, AnUnusableTableIsReportedAndOkStoresOnlyThePort)
{
    // 600 characters is one more than the loader accepts.
    ASSERT_TRUE(KorvanTest::WriteFile(Dir() + "frequen.txt", QByteArray(600, '1')));
    StoreEarlierChoices();
    m_dialog.Open();
    const QString message = Dir() + "frequen.txt holds 600 characters; at most 599 are allowed";
    EXPECT_EQ(m_ui.Messages(), QStringList{message});
    EXPECT_TRUE(m_dialog.ClockPage().clocks.isEmpty());
    // The stored clock is still shown as text, even though there is no list to select it from.
    EXPECT_EQ(m_dialog.ClockPage().text, "22.1184");

    m_dialog.CommunicationPage().port = 2;
    EXPECT_EQ(m_dialog.Ok(), OkResult::KeepOpen);
    // OK fails on the table again and repeats the message, so it is there twice, once from Open
    // and once from OK.
    EXPECT_EQ(m_ui.Messages(), (QStringList{message, message}));
    EXPECT_EQ(m_settings.m_COM, "COM3");
    EXPECT_EQ(m_settings.m_CLOCKFINAL, "0100E1C3C7");
    EXPECT_EQ(m_settings.m_EMULROM, "1");
    EXPECT_FALSE(QFileInfo::exists(Dir() + "option.ini"));
}

// Without a clock page neither Open nor OK needs the table, so no frequen.txt is created. OK still
// saves the settings of the pages not offered, with their earlier values.
TEST_F(HardwareConfigurationTest, AFlashOnlyDeviceStoresOnlyTheCommunicationPage)
{
    StoreEarlierChoices();
    m_settings.m_Device = "-G VA80D590O";
    m_dialog.Open();
    m_dialog.CommunicationPage().port = 2;
    m_dialog.CommunicationPage().serial = false;
    ASSERT_EQ(m_dialog.Ok(), OkResult::Saved);
    EXPECT_EQ(OptionIni("COM"), "COM3");
    EXPECT_EQ(OptionIni("SERIALRADIO"), "1");
    EXPECT_EQ(OptionIni("CLOCKFINAL"), "0100E1C3C7");
    EXPECT_EQ(OptionIni("EMULROM"), "1");
    EXPECT_FALSE(QFileInfo::exists(Dir() + "frequen.txt"));
}

TEST_F(HardwareConfigurationTest, ASettingsFileThatCannotBeWrittenIsReported)
{
    // A directory with the file's name makes the write fail whatever the user's permissions are.
    ASSERT_TRUE(QDir(Dir()).mkdir("option.ini"));
    m_dialog.Open();
    m_dialog.SelectClock(0);
    EXPECT_EQ(m_dialog.Ok(), OkResult::NotSaved);
    EXPECT_EQ(m_ui.Messages(), QStringList{"Cannot write " + Dir() + "option.ini"});
    // The new word stays in the settings when saving fails: the first clock's word is in memory
    // although nothing was written.
    EXPECT_EQ(m_settings.m_CLOCKFINAL, "0406350487");
}

}  // namespace
