#include "LinkStandIns.h"
#include "TestEnvironment.h"
#include "link/CMemorySerialDevice.h"
#include "link/CSerialChannel.h"
#include "link/CTargetLink.h"
#include "link/CTrafficLog.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

class SerialChannelTest : public testing::Test {
protected:
    SerialChannelTest()
    {
        m_ui.SetOutputSink({});
        m_ui.SetErrorSink({});
        m_settings.m_SystemPath = m_dir.path() + "/";
        m_settings.m_COM = QStringLiteral("COM2");
        m_settings.m_BAUDRATE = QStringLiteral("57600");
        m_link.SetSessionHooks(&m_session);
    }

    QTemporaryDir m_dir;
    CHeadlessUi m_ui;
    CSettingsStore m_settings;
    CMemorySerialDevice m_pipe;
    CTrafficLog m_log{m_ui};
    CSerialChannel m_channel{m_ui, m_pipe};
    std::atomic<int> m_buildState{0};
    CTargetLink m_link{m_channel, m_settings, m_ui, m_log, m_buildState};
    LinkTest::CSession m_session;
};

TEST_F(SerialChannelTest, OpenFailuresShowTheirMessageThenThePortMessage)
{
    const std::pair<SerialOpenStatus, QString> rows[] = {
        {SerialOpenStatus::EventFailed, "Read Event fail!"},
        {SerialOpenStatus::OpenFailed, "Cannot open port!"},
        {SerialOpenStatus::LineSettingsFailed, "set com state error!"},
    };
    for (const auto& [status, message] : rows) {
        CHeadlessUi ui;
        ui.SetErrorSink({});
        CSerialChannel channel(ui, m_pipe);
        CTargetLink link(channel, m_settings, ui, m_log, m_buildState);
        m_pipe.SetOpenStatus(status);
        EXPECT_FALSE(link.OpenPortFromSettings());
        EXPECT_FALSE(link.PortOpen());
        EXPECT_EQ(ui.Messages(),
                  (QStringList{message, "The initialization of COM port was failed!!!"}));

        // The flash writer's channel fails silently.
        CSerialChannel writer(ui, m_pipe, CSerialChannel::Variant::FlashWriter);
        EXPECT_FALSE(writer.Open("/dev/ttyS1", 115200, 0));
        EXPECT_EQ(ui.Messages().size(), 2);
    }
    m_pipe.SetOpenStatus(SerialOpenStatus::Ok);
    EXPECT_TRUE(m_link.OpenPortFromSettings());  // nothing of a failed open stays in the way
}

TEST_F(SerialChannelTest, PortComesFromTheSettingsThroughTheComMapping)
{
    ASSERT_TRUE(
        KorvanTest::WriteFile(m_settings.OptionIniPath(), "[Ports]\r\nCOM2=/dev/ttyUSB7\r\n"));
    ASSERT_TRUE(m_link.OpenPortFromSettings());
    EXPECT_EQ(m_pipe.LastPath(), "/dev/ttyUSB7");
    EXPECT_EQ(m_pipe.LastSettings().baud, 57600);
    EXPECT_TRUE(m_pipe.LastSettings().raiseModemLines);
    EXPECT_EQ(m_pipe.LastSettings().writeTimeoutPerByteMs, 1000);
    EXPECT_EQ(m_pipe.LastSettings().writeTimeoutConstantMs, 1000);
    EXPECT_EQ(m_channel.PortNumber(), 2);
    EXPECT_TRUE(m_link.OpenPortFromSettings());  // already open: not opened again
    EXPECT_EQ(m_pipe.OpenCount(), 1);

    m_link.ClosePort();
    m_settings.m_COM = QStringLiteral("COM3");
    ASSERT_TRUE(m_link.OpenPortFromSettings());
    EXPECT_EQ(m_pipe.LastPath(), "/dev/ttyS2");
    m_link.ClosePort();
    m_settings.m_COM = QStringLiteral("/dev/ttyACM0");
    ASSERT_TRUE(m_link.OpenPortFromSettings());
    EXPECT_EQ(m_pipe.LastPath(), "/dev/ttyACM0");
    EXPECT_EQ(m_channel.PortNumber(), 0);
}

TEST_F(SerialChannelTest, FlashWriterLineSettings)
{
    CSerialChannel writer(m_ui, m_pipe, CSerialChannel::Variant::FlashWriter);
    const std::pair<int, int> rows[] = {{9600, 2}, {19200, 1}, {115200, 0}};
    for (const auto& [baud, perByte] : rows) {
        ASSERT_TRUE(writer.Open("/dev/ttyS0", baud, 1));
        EXPECT_FALSE(m_pipe.LastSettings().raiseModemLines);
        EXPECT_EQ(m_pipe.LastSettings().writeTimeoutPerByteMs, perByte) << baud;
        EXPECT_EQ(m_pipe.LastSettings().writeTimeoutConstantMs, 0);
        writer.Close();
    }
    const QByteArray command = "$isp_erase_chip#OK";
    ASSERT_TRUE(writer.Open("/dev/ttyS0", 9600, 1));
    EXPECT_EQ(writer.Write(reinterpret_cast<const std::uint8_t*>(command.constData()), 18), 18u);
    EXPECT_EQ(m_pipe.WriteSizes(), std::vector<std::size_t>{18});
}

TEST_F(SerialChannelTest, SendTextWritesByteByByteOnlyWhileOpenAndLogsAlways)
{
    m_log.SetEnabled(true);
    CTrafficLog::DeleteFile();
    m_link.SendText("+$c#63");  // port closed: logged, not sent
    EXPECT_EQ(m_pipe.Written(), "");
    EXPECT_TRUE(m_ui.Messages().isEmpty());

    ASSERT_TRUE(m_link.OpenPortFromSettings());
    m_link.SendText("+$s#73");
    EXPECT_EQ(m_pipe.Written(), "+$s#73");
    EXPECT_EQ(m_pipe.WriteSizes(), std::vector<std::size_t>(6, 1));
    EXPECT_EQ(KorvanTest::ReadFile(CTrafficLog::Path()), "+$c#63+$s#73");
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), "+$c#63+$s#73");

    m_log.SetEnabled(false);
    m_link.SendText("+$k#6B");
    EXPECT_EQ(KorvanTest::ReadFile(CTrafficLog::Path()), "+$c#63+$s#73");  // never truncated
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), "+$c#63+$s#73");
}

TEST_F(SerialChannelTest, ClosePortEndsTheSessionState)
{
    ASSERT_TRUE(m_link.OpenPortFromSettings());
    m_buildState = 8 | 4;
    m_ui.SetDebugStatus("STOP");
    m_link.ClosePort();
    EXPECT_FALSE(m_link.PortOpen());
    EXPECT_FALSE(m_pipe.IsOpen());
    EXPECT_EQ(m_buildState, 4);
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");
    EXPECT_TRUE(m_session.Saw("PortClosed"));
    m_link.SendText("+$c#63");
    EXPECT_EQ(m_pipe.Written(), "");
}

TEST_F(SerialChannelTest, UnpluggedDeviceWakesTheConsumer)
{
    m_log.SetEnabled(true);
    ASSERT_TRUE(m_link.OpenPortFromSettings());
    CReplySlot& slot = m_channel.ReplySlot();
    m_pipe.HangUp();
    EXPECT_EQ(slot.Wait({}, 5000ms), CReplySlot::Outcome::Lost);
    EXPECT_TRUE(m_ui.TabText(IUserInterface::TabDebug).contains("<Port lost>"));
    m_channel.ResetReplyState();  // still gone for the next conversation on this open port
    EXPECT_EQ(slot.Wait({}, 0ms), CReplySlot::Outcome::Lost);

    m_link.ClosePort();
    ASSERT_TRUE(m_link.OpenPortFromSettings());  // plugged in again
    EXPECT_EQ(slot.Wait({}, 0ms), CReplySlot::Outcome::Pending);
}

}  // namespace
