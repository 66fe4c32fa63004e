#include "UnprivilegedThread.h"
#include "host/CSerialDevice.h"
#include "host/CSerialPseudoTerminal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using KorvanTest::RunUnprivileged;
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

// Far side: reads until `size` bytes arrived or nothing comes for two seconds.
QByteArray ReadFromFarSide(CSerialPseudoTerminal& pty, qsizetype size)
{
    QByteArray far;
    while (far.size() < size) {
        const QByteArray piece = pty.Read(2000);
        if (piece.isEmpty()) {
            break;
        }
        far += piece;
    }
    return far;
}

SerialTransfer WriteAll(CSerialDevice& device, const QByteArray& bytes)
{
    return device.Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                        static_cast<std::size_t>(bytes.size()));
}

class SerialDeviceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_pty.Open()); }

    SerialOpenResult OpenDevice(CSerialDevice& device, int baud = 57600)
    {
        SerialLineSettings settings;
        settings.baud = baud;
        return device.Open(m_pty.SlavePath(), settings);
    }
    // Lets an unprivileged user open the terminal, which belongs to the user who made it.
    void ShareTerminal() { ASSERT_EQ(chmod(m_pty.SlavePath().toLocal8Bit().constData(), 0666), 0); }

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

    const SerialTransfer t = WriteAll(device, AllByteValues());
    EXPECT_EQ(t.count, 256u);
    EXPECT_EQ(ReadFromFarSide(m_pty, 256), AllByteValues());
}

// The pseudo-terminal stays open on the far side's end (as the simulator holds it), so the
// terminal outlives each of our opens. Root passes TIOCEXCL, so only flock keeps root out; an
// ordinary user is kept out by TIOCEXCL first, and must find it cleared after a Close.
struct ExclusiveCase {
    const char* name;
    bool unprivileged;
};

void PrintTo(const ExclusiveCase& c, std::ostream* os)
{
    *os << c.name;
}

class SerialDeviceExclusiveTest : public SerialDeviceTest,
                                  public testing::WithParamInterface<ExclusiveCase> {};

TEST_P(SerialDeviceExclusiveTest, PortIsExclusiveUntilClosedAndOpensAgain)
{
    const auto body = [this] {
        CSerialDevice first;
        CSerialDevice second;
        ASSERT_EQ(OpenDevice(first), SerialOpenStatus::Ok);
        const SerialOpenResult busy = OpenDevice(second);
        EXPECT_EQ(busy.status, SerialOpenStatus::OpenFailed);
        EXPECT_EQ(busy.cause, SerialOpenCause::InUse) << busy.text.toStdString();
        first.Close();
        EXPECT_FALSE(first.IsOpen());
        const SerialOpenResult again = OpenDevice(second);
        EXPECT_EQ(again.status, SerialOpenStatus::Ok) << again.text.toStdString();
        second.Close();
        EXPECT_EQ(OpenDevice(first), SerialOpenStatus::Ok);
    };
    if (!GetParam().unprivileged) {
        body();
        return;
    }
    ShareTerminal();
    const std::string failed = RunUnprivileged(body);
    if (!failed.empty()) {
        GTEST_SKIP() << "cannot run as an unprivileged user here: " << failed;
    }
}

INSTANTIATE_TEST_SUITE_P(Users, SerialDeviceExclusiveTest,
                         testing::Values(ExclusiveCase{"ThisUser", false},
                                         ExclusiveCase{"Unprivileged", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each failure keeps its cause and errno, and says it in a line for the traffic log. Run as an
// unprivileged user, so that a file without permissions is refused as a device would be.
TEST_F(SerialDeviceTest, OpenFailuresKeepTheirCause)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    const auto makeFile = [&](const char* name, mode_t mode) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        EXPECT_EQ(chmod(f.fileName().toLocal8Bit().constData(), mode), 0);
        return f.fileName();
    };
    const QString plainFile = makeFile("not-a-port", 0666);
    const QString forbidden = makeFile("forbidden", 0);
    ShareTerminal();
    CSerialDevice holder;
    ASSERT_EQ(OpenDevice(holder), SerialOpenStatus::Ok);

    struct Row {
        const char* name;
        QString path;
        SerialOpenStatus status;
        SerialOpenCause cause;
        std::vector<int> errors;  // the one the kernel gives, either where two can
        const char* says;
    };
    const Row rows[] = {
        {"Missing",
         dir.filePath("missing"),
         SerialOpenStatus::OpenFailed,
         SerialOpenCause::NoSuchDevice,
         {ENOENT},
         "no such device"},
        {"NoPermission",
         forbidden,
         SerialOpenStatus::OpenFailed,
         SerialOpenCause::PermissionDenied,
         {EACCES},
         "add your user to the dialout group"},
        // Another program holds it: its TIOCEXCL, or for root its flock.
        {"InUse",
         m_pty.SlavePath(),
         SerialOpenStatus::OpenFailed,
         SerialOpenCause::InUse,
         {EBUSY, EWOULDBLOCK},
         "in use by another program"},
        {"NotATerminal",
         plainFile,
         SerialOpenStatus::LineSettingsFailed,
         SerialOpenCause::Other,
         {ENOTTY},
         "not a serial port"},
    };
    const std::string failed = RunUnprivileged([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            CSerialDevice device;
            const SerialOpenResult r = device.Open(row.path, SerialLineSettings{});
            EXPECT_EQ(r.status, row.status);
            EXPECT_EQ(r.cause, row.cause);
            EXPECT_TRUE(std::find(row.errors.begin(), row.errors.end(), r.error) !=
                        row.errors.end())
                << r.error;
            EXPECT_TRUE(r.text.startsWith(row.path)) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains(row.says)) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains(QStringLiteral("errno %1").arg(r.error)))
                << r.text.toStdString();
            EXPECT_FALSE(device.IsOpen());
        }
    });
    if (!failed.empty()) {
        GTEST_SKIP() << "cannot run as an unprivileged user here: " << failed;
    }
    // A failed open leaves nothing behind: the next one succeeds.
    holder.Close();
    CSerialDevice device;
    EXPECT_EQ(device.Open(plainFile, SerialLineSettings{}), SerialOpenStatus::LineSettingsFailed);
    EXPECT_EQ(OpenDevice(device), SerialOpenStatus::Ok);
}

// One byte per write, as the debugger sends: the writes return only as fast as the line at its
// rate carries the bytes, so the last returns with no more than a transmitter's worth left, and
// not much later. A pseudo-terminal has no line of its own; the device holds to the rate it was
// given, or, when none was, to the rate the port already runs at, as a real port would.
class SerialDeviceWriteTimingTest : public SerialDeviceTest,
                                    public testing::WithParamInterface<int> {};

TEST_P(SerialDeviceWriteTimingTest, WritesReturnOnlyAsTheLineCarriesTheBytes)
{
    constexpr int kBytes = 1000;
    const int givenBaud = GetParam();
    CSerialDevice device;
    ASSERT_EQ(OpenDevice(device, givenBaud), SerialOpenStatus::Ok);
    const int baud = device.CurrentBaud();
    ASSERT_GT(baud, 0);
    if (givenBaud != 0) {
        EXPECT_EQ(baud, givenBaud);
    }
    auto far = std::async(std::launch::async, [&] { return ReadFromFarSide(m_pty, kBytes); });

    QByteArray sent;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kBytes; ++i) {
        const auto byte = static_cast<std::uint8_t>(i * 7);
        const SerialTransfer t = device.Write(&byte, 1);
        ASSERT_EQ(t.count, 1u);
        ASSERT_FALSE(t.lost);
        sent += static_cast<char>(byte);
    }
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_LE(device.UnsentBytes(), CSerialDevice::kTransmitterBytes);
    const qint64 wireMs =
        (kBytes - static_cast<qint64>(CSerialDevice::kTransmitterBytes)) * 10 * 1000 / baud;
    EXPECT_GE(elapsedMs, wireMs - 2);  // the clocks' granularity
    // Far below what a slower assumed rate would take; a loaded machine stays well within.
    EXPECT_LT(elapsedMs, wireMs * 10 + 1000);
    EXPECT_EQ(far.get(), sent);
}

INSTANTIATE_TEST_SUITE_P(Rates, SerialDeviceWriteTimingTest, testing::Values(9600, 0),
                         [](const auto& info) {
                             return info.param == 0 ? std::string("PortsOwnRate")
                                                    : "At" + std::to_string(info.param);
                         });

struct ReleaseCase {
    const char* name;
    bool farSideReads;  // else the terminal's buffer fills and the write waits for room
};

void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class SerialDeviceReleaseTest : public SerialDeviceTest,
                                public testing::WithParamInterface<ReleaseCase> {};

TEST_P(SerialDeviceReleaseTest, CloseReleasesBlockedReaderAndWriter)
{
    CSerialDevice device;
    SerialLineSettings settings;
    settings.baud = 9600;
    settings.writeTimeoutPerByteMs = 1000;  // far longer than the test may take
    ASSERT_EQ(device.Open(m_pty.SlavePath(), settings), SerialOpenStatus::Ok);
    std::atomic<bool> reading{GetParam().farSideReads};
    auto far = std::async(std::launch::async, [&] {
        while (reading) {
            m_pty.Read(50);
        }
    });
    const std::shared_ptr<void> stopReading(nullptr, [&](void*) { reading = false; });

    auto wait = std::async(std::launch::async, [&] { return device.WaitForInput(); });
    const QByteArray big(1 << 20, 'x');
    auto write = std::async(std::launch::async, [&] { return WriteAll(device, big); });
    EXPECT_EQ(wait.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(write.wait_for(0ms), std::future_status::timeout);

    device.Close();
    ASSERT_EQ(wait.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(wait.get(), SerialWait::Released);
    ASSERT_EQ(write.wait_for(5s), std::future_status::ready);
    const SerialTransfer t = write.get();
    EXPECT_FALSE(t.lost);  // closed on purpose
    if (!GetParam().farSideReads) {
        EXPECT_LT(t.count, static_cast<std::size_t>(big.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, SerialDeviceReleaseTest,
                         testing::Values(ReleaseCase{"ForRoomInTheBuffer", false},
                                         ReleaseCase{"ForTheLine", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A line without flow control that takes nothing for the whole write time-out is broken: the
// write reports the device lost, and so does every later one, at once, until the port is opened
// again, so a caller writing byte by byte cannot send the rest of a stream after a gap.
TEST_F(SerialDeviceTest, WriteThatTimesOutLosesTheDeviceUntilReopened)
{
    CSerialDevice device;
    SerialLineSettings settings;
    settings.writeTimeoutPerByteMs = 0;
    settings.writeTimeoutConstantMs = 50;
    ASSERT_EQ(device.Open(m_pty.SlavePath(), settings), SerialOpenStatus::Ok);
    const QByteArray big(1 << 20, 'x');
    const SerialTransfer t = WriteAll(device, big);
    EXPECT_GT(t.count, 0u);
    EXPECT_LT(t.count, static_cast<std::size_t>(big.size()));
    EXPECT_TRUE(t.lost);

    // The far side takes everything now; the device stays lost all the same.
    while (!m_pty.Read(100).isEmpty()) {
    }
    const std::uint8_t byte = '+';
    const SerialTransfer after = device.Write(&byte, 1);
    EXPECT_EQ(after.count, 0u);
    EXPECT_TRUE(after.lost);
    EXPECT_TRUE(m_pty.Read(100).isEmpty());

    ASSERT_EQ(device.Open(m_pty.SlavePath(), settings), SerialOpenStatus::Ok);
    EXPECT_EQ(device.Write(&byte, 1).count, 1u);
    EXPECT_EQ(m_pty.Read(2000), "+");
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
