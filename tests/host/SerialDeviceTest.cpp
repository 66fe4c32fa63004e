#include "host/CSerialDevice.h"
#include "host/CSerialPseudoTerminal.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;

QByteArray AllByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) {
        bytes.append(static_cast<char>(i));
    }
    return bytes;
}

// Reads from the device until `size` bytes arrived or the device reports anything but data.
QByteArray ReadFromDevice(CSerialDevice& device, qsizetype size)
{
    QByteArray got;
    while (got.size() < size) {
        if (device.WaitForInput() != SerialWait::DataReady) {
            break;
        }
        std::uint8_t buffer[512];
        const SerialTransfer t = device.Read(buffer, sizeof buffer);
        if (t.lost) {
            break;
        }
        got.append(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(t.count));
    }
    return got;
}

class SerialDeviceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_pty.Open()); }

    SerialOpenStatus OpenDevice(CSerialDevice& device, int baud = 57600)
    {
        SerialLineSettings settings;
        settings.baud = baud;
        return device.Open(m_pty.SlavePath(), settings);
    }

    CSerialPseudoTerminal m_pty;
};

TEST_F(SerialDeviceTest, RawLinePassesEveryByteValueBothWays)
{
    CSerialDevice device;
    ASSERT_EQ(OpenDevice(device), SerialOpenStatus::Ok);
    EXPECT_EQ(device.CurrentBaud(), 57600);

    // Control characters (XON/XOFF, CR, interrupt, erase) must pass untouched in both directions.
    ASSERT_TRUE(m_pty.Write(AllByteValues()));
    EXPECT_EQ(ReadFromDevice(device, 256), AllByteValues());

    const QByteArray out = AllByteValues();
    const SerialTransfer t =
        device.Write(reinterpret_cast<const std::uint8_t*>(out.constData()), 256);
    EXPECT_EQ(t.count, 256u);
    QByteArray far;
    while (far.size() < 256) {
        const QByteArray piece = m_pty.Read(2000);
        if (piece.isEmpty()) {
            break;
        }
        far += piece;
    }
    EXPECT_EQ(far, out);
}

TEST_F(SerialDeviceTest, PortIsExclusiveUntilClosed)
{
    CSerialDevice first;
    CSerialDevice second;
    ASSERT_EQ(OpenDevice(first), SerialOpenStatus::Ok);
    EXPECT_EQ(OpenDevice(second), SerialOpenStatus::OpenFailed);  // even for root (flock)
    first.Close();
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(OpenDevice(second), SerialOpenStatus::Ok);
}

TEST_F(SerialDeviceTest, OpenFailuresAreTold)
{
    QTemporaryDir dir;
    const QString plainFile = dir.filePath("not-a-port");
    QFile f(plainFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    CSerialDevice device;
    const SerialLineSettings settings;
    EXPECT_EQ(device.Open(dir.filePath("missing"), settings), SerialOpenStatus::OpenFailed);
    EXPECT_EQ(device.Open(plainFile, settings), SerialOpenStatus::LineSettingsFailed);
    EXPECT_FALSE(device.IsOpen());
    // A failed open leaves nothing behind: the next one succeeds.
    EXPECT_EQ(OpenDevice(device), SerialOpenStatus::Ok);
}

TEST_F(SerialDeviceTest, CloseReleasesBlockedReaderAndWriter)
{
    CSerialDevice device;
    SerialLineSettings settings;
    settings.baud = 9600;
    settings.writeTimeoutPerByteMs = 1000;  // far longer than the test may take
    ASSERT_EQ(device.Open(m_pty.SlavePath(), settings), SerialOpenStatus::Ok);

    auto wait = std::async(std::launch::async, [&] { return device.WaitForInput(); });
    // Nobody reads the far side: a big write fills the terminal's buffer and blocks.
    const QByteArray big(1 << 20, 'x');
    auto write = std::async(std::launch::async, [&] {
        return device.Write(reinterpret_cast<const std::uint8_t*>(big.constData()),
                            static_cast<std::size_t>(big.size()));
    });
    EXPECT_EQ(wait.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(write.wait_for(0ms), std::future_status::timeout);

    device.Close();
    ASSERT_EQ(wait.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(wait.get(), SerialWait::Released);
    ASSERT_EQ(write.wait_for(5s), std::future_status::ready);
    EXPECT_LT(write.get().count, static_cast<std::size_t>(big.size()));
}

TEST_F(SerialDeviceTest, WriteGivesUpAfterItsTimeOut)
{
    CSerialDevice device;
    SerialLineSettings settings;
    settings.writeTimeoutPerByteMs = 0;
    settings.writeTimeoutConstantMs = 50;
    ASSERT_EQ(device.Open(m_pty.SlavePath(), settings), SerialOpenStatus::Ok);
    const QByteArray big(1 << 20, 'x');
    const SerialTransfer t = device.Write(reinterpret_cast<const std::uint8_t*>(big.constData()),
                                          static_cast<std::size_t>(big.size()));
    EXPECT_GT(t.count, 0u);
    EXPECT_LT(t.count, static_cast<std::size_t>(big.size()));
    EXPECT_FALSE(t.lost);
}

TEST_F(SerialDeviceTest, HangUpIsALostDeviceNotSilence)
{
    CSerialDevice device;
    ASSERT_EQ(OpenDevice(device), SerialOpenStatus::Ok);
    m_pty.HangUp();
    SerialWait wait = device.WaitForInput();
    bool lost = wait == SerialWait::Lost;
    if (wait == SerialWait::DataReady) {
        std::uint8_t byte;
        lost = device.Read(&byte, 1).lost;
    }
    EXPECT_TRUE(lost);
    const std::uint8_t byte = '+';
    EXPECT_TRUE(device.Write(&byte, 1).lost);
}

TEST_F(SerialDeviceTest, BytesWaitingAndPurge)
{
    CSerialDevice device;
    ASSERT_EQ(OpenDevice(device), SerialOpenStatus::Ok);
    ASSERT_TRUE(m_pty.Write("+$OK#9A"));
    ASSERT_EQ(device.WaitForInput(), SerialWait::DataReady);
    for (int i = 0; i < 200 && device.BytesWaiting() < 7; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(device.BytesWaiting(), 7u);
    device.Purge();
    EXPECT_EQ(device.BytesWaiting(), 0u);
    std::uint8_t buffer[16];
    const SerialTransfer t = device.Read(buffer, sizeof buffer);
    EXPECT_EQ(t.count, 0u);
    EXPECT_FALSE(t.lost);
}

}  // namespace
