// The dialog's logic against the simulator's programmer role, driven as the dialog drives it
// from the user-interface thread.
#include "HexText.h"
#include "SimulatedWriter.h"
#include "TestEnvironment.h"
#include "isp/CIspSerialPort.h"
#include "isp/IspDeviceProfile.h"
#include "isp/TextDumpFormat.h"
#include "seam/CHeadlessUi.h"
#include "writer/CKelvasparApp.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace IspTest;

namespace {

// Runs the dialog's logic on a simulator, with a profile file in a fresh temporary directory, so
// settings do not carry over from one test to the next.
class KelvasparAppTest : public testing::Test {
protected:
    explicit KelvasparAppTest(CSimulatedWriter::COptions options = {}) : m_sim(options)
    {
        m_ui.SetOutputSink({});
        m_ui.SetErrorSink({});
        m_sim.Start();
        m_app.Initialise();
        m_app.SelectPort(5, m_sim.DevicePath());
    }
    // Lets a running operation end before the members it uses are destroyed, also when an
    // assertion ended the test early.
    ~KelvasparAppTest() override { m_app.WaitIdle(); }

    // Waits for the application to go idle and then polls the busy flag as well, so a test that
    // goes on after true can start the next operation.
    bool Idle()
    {
        m_app.WaitIdle();
        return KorvanTest::WaitUntil([this] { return !m_app.State().busy; });
    }
    QString HexFile(int address, std::vector<std::uint8_t> bytes)
    {
        // The address goes into the name in decimal, so 0x100 gives image256.hex. A second file
        // for the same address would replace the first.
        const QString path = m_dir.filePath(QStringLiteral("image%1.hex").arg(address));
        EXPECT_TRUE(WriteText(path, HexText(address, bytes)));
        return path;
    }

    // The order of the members matters: the profile path comes from m_dir, the port refers to
    // m_ui, and the application refers to both m_ui and m_port. Destruction runs the other way, so
    // the application goes first.
    QTemporaryDir m_dir;
    CSimulatedWriter m_sim;
    CHeadlessUi m_ui;
    CIspSerialPort m_port{m_ui};
    CKelvasparApp m_app{m_ui, m_port, CKelvasparProfile(m_dir.filePath("kelvaspar.ini")),
                        CFlashTiming::Unpaused()};
};

TEST_F(KelvasparAppTest, StartsWithTheProfileDefaults)
{
    EXPECT_EQ(m_app.Title(), "Kelvaspar for Rariro52");
    EXPECT_EQ(m_app.DeviceIndex(), 2);
    EXPECT_EQ(m_app.BaudIndex(), 3);
    EXPECT_FALSE(m_app.EepromMode());
    EXPECT_TRUE(m_app.PathText().isEmpty());
    EXPECT_EQ(m_app.ShownBase(), 0);
    // Before a file is opened the view shows 0x2000 bytes, all with the erased value.
    EXPECT_EQ(m_app.ShownBytes(), QByteArray(0x2000, '\xFF'));
}

TEST_F(KelvasparAppTest, ZenvaOneOneHasNoEepromMode)
{
    m_app.SelectEeprom();
    EXPECT_TRUE(m_app.EepromMode());
    EXPECT_EQ(m_app.ShownBase(), 0x1C00);
    // Changing to device 0 must leave EEPROM mode by itself, and asking for the mode again must
    // then have no effect.
    m_app.SelectDevice(0);
    EXPECT_FALSE(m_app.EepromMode());
    EXPECT_FALSE(m_app.EepromRadioVisible());
    m_app.SelectEeprom();
    EXPECT_FALSE(m_app.EepromMode());
    m_app.SelectDevice(1);
    EXPECT_TRUE(m_app.EepromRadioVisible());
    EXPECT_EQ(m_app.ShownBytes().size(), 0x10000);
}

// On a line with a real line's timing, so that the write is surely still running when the
// second operation is asked for, however loaded the machine.
class KelvasparPacedAppTest : public KelvasparAppTest {
protected:
    // PacedLine is static because it is called before the base class, and thus the object, is
    // constructed.
    KelvasparPacedAppTest() : KelvasparAppTest(PacedLine()) {}
    static CSimulatedWriter::COptions PacedLine()
    {
        CSimulatedWriter::COptions options;
        options.pacedBaud = 115200;
        return options;
    }
};

TEST_F(KelvasparPacedAppTest, OpenWriteAndReadBackThroughTheWorker)
{
    // Writing without a file is refused with a message. It must stay the only one, as the count at
    // the end of the test checks.
    EXPECT_FALSE(m_app.Write());
    EXPECT_EQ(m_ui.Messages(), QStringList{"Please select a binary file."});

    const QString path = HexFile(0x100, {0x12, 0x34, 0x56});
    m_app.Open(path);
    EXPECT_EQ(m_app.Title(), "Kelvaspar for Rariro52 - " + path);
    ASSERT_TRUE(m_app.Write());
    EXPECT_FALSE(m_app.Verify());  // refused while the write runs
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_EQ(m_app.State().StatusText(), "Write code success !");

    // Clears the shown bytes, so that the three found later can only have come from the chip and
    // not from the opened file.
    m_app.New();
    EXPECT_EQ(m_app.ShownBytes()[0x100], '\xFF');
    ASSERT_TRUE(m_app.Read());
    ASSERT_TRUE(Idle());
    // The bytes are waited for separately, so the test does not depend on their being shown by the
    // time the busy flag clears.
    ASSERT_TRUE(KorvanTest::WaitUntil([this] { return m_app.ShownBytes()[0x100] == '\x12'; }));
    EXPECT_EQ(m_app.ShownBytes().mid(0x100, 3), QByteArray("\x12\x34\x56"));
    EXPECT_EQ(m_ui.Messages().size(), 1);
}

TEST_F(KelvasparAppTest, RangeFailureResetsTheDialog)
{
    // 0x2000 lies above 0x1BFF, the last address allowed, so even a single byte is out of range.
    m_app.Open(HexFile(0x2000, {0x01}));
    EXPECT_EQ(m_ui.Messages(), QStringList{"Adderss Range must fit to 0x0000~0x1BFF."});
    EXPECT_EQ(m_app.Title(), "Kelvaspar for Rariro52");
    EXPECT_TRUE(m_app.PathText().isEmpty());
}

TEST_F(KelvasparAppTest, UserDefinedCommandShowsTheWholeReplyAndClosesThePort)
{
    m_app.UserDefineSend("$get_status#OK");
    EXPECT_EQ(m_app.OperationName(), "UserDefine");
    ASSERT_TRUE(KorvanTest::WaitUntil([this] { return !m_ui.Messages().isEmpty(); }));
    // The reply is shown with its frame characters, not just the status inside it.
    EXPECT_EQ(m_ui.Messages(), QStringList{"$03#OK"});
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_TRUE(m_app.OperationName().isEmpty());
}

TEST_F(KelvasparAppTest, ReadMaskFromTheUserDefinePageWritesMaskBin)
{
    const QString previous = QDir::currentPath();
    // The test expects mask.bin in the current directory, so it moves to the temporary one for the
    // operation and back afterwards.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    m_app.UserDefineSend("+$read_mask");
    ASSERT_TRUE(Idle());
    QDir::setCurrent(previous);
    ASSERT_TRUE(KorvanTest::WaitUntil([this] { return m_app.Mask().size() == 3072; }));
    EXPECT_EQ(KorvanTest::ReadFile(m_dir.filePath("mask.bin")), FormatTextDump(m_app.Mask()));
    EXPECT_TRUE(m_ui.Messages().isEmpty());
    m_sim.Stop();
    // Index 5 matches address 0x3405, so the mask starts at 0x3400, and its 3072 bytes end at
    // 0x3FFF. The simulator is stopped first so that the chip can be read directly.
    EXPECT_EQ(m_app.Mask()[5], m_sim.Chip().MaskByte(0x3405));
}

TEST_F(KelvasparAppTest, SettingDialogAndInformationBlockPage)
{
    CKelvasparApp::CSettingPages pages = m_app.OpenSettings();
    EXPECT_EQ(pages.row0000, "FF FF 10 27 00 FF FF FF ");
    EXPECT_TRUE(pages.switches.erase);
    // The accepted values must show when the settings are opened again, so both the lock level and
    // a switch are read back.
    m_app.AcceptSettings({true, true, true, true, false}, 5);
    EXPECT_EQ(m_app.OpenSettings().lockLevel, 5);
    EXPECT_TRUE(m_app.OpenSettings().switches.verify);

    // A row is eight bytes in hex, each followed by a space, the last one too; the comparison
    // after reading back includes that final space.
    ASSERT_TRUE(m_app.InfoBlockWrite("FF FF 10 27 00 FF FF FF ", "01 02 03 04 05 06 07 08 "));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(m_app.InfoBlockRead());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(m_ui.Messages(), (QStringList{"write finish!", "read finish!"}));
    EXPECT_EQ(m_app.State().InfoRow0008(), "01 02 03 04 05 06 07 08 ");
}

// A typed port is kept as text: the next start offers it again though the list of devices
// present has changed; a listed choice such as Simulator is found by its text.
TEST_F(KelvasparAppTest, ATypedPortIsOfferedAgainAtTheNextStart)
{
    m_app.SelectPort(7, m_dir.filePath("my-writer"));
    CHeadlessUi ui;
    CIspSerialPort port(ui);
    // Reads the same profile file while m_app still exists, so the choice of port must already be
    // stored when SelectPort returns, not just at exit.
    CKelvasparApp next(ui, port, CKelvasparProfile(m_dir.filePath("kelvaspar.ini")));
    const QStringList ports = {"COM1", "COM2", "COM3", "COM4", "COM5", "Simulator"};
    next.Initialise(ports);
    EXPECT_EQ(next.PortText(), m_dir.filePath("my-writer"));
    // The list holds six entries, 0 to 5, so the typed port gets index 6.
    EXPECT_EQ(next.PortIndex(), ports.size());  // the list takes it at its end

    next.SelectPort(5, "Simulator");
    CKelvasparApp third(ui, port, CKelvasparProfile(m_dir.filePath("kelvaspar.ini")));
    // Simulator was chosen at index 5 and now stands at 0, so a search by the stored number would
    // miss it.
    third.Initialise(QStringList{"Simulator", "COM1"});
    EXPECT_EQ(third.PortText(), "Simulator");
    EXPECT_EQ(third.PortIndex(), 0);
}

TEST_F(KelvasparAppTest, PortThatCannotOpen)
{
    m_app.SelectPort(6, m_dir.filePath("no-such-port"));
    EXPECT_FALSE(m_app.Erase());
    // Two messages are expected in this order: the general one, then one with the path and the
    // system's reason.
    EXPECT_EQ(m_ui.Messages(), (QStringList{"The initialization of COM port was failed!!!",
                                            m_dir.filePath("no-such-port") +
                                                ": no such device (errno 2: No such file or "
                                                "directory)"}));
    // The failed start must not leave the application busy, or later operations would be refused.
    EXPECT_FALSE(m_app.State().busy);
}

}  // namespace
