/*
 * Tests the serial channel and the target link above it: how a port is chosen and opened, how
 * failures are reported, how text is sent and logged, and what closing or losing the port leaves
 * behind. Settings pass through the link to the channel and on to an in-memory device, which
 * records its path, line settings and writes and can be told to fail. One test opens real devices
 * through a channel without the double. Errors have to end up as messages shown on the
 * user-interface thread, even when the reader finds them.
 */
#include "TestEnvironment.h"
#include "build/BuildState.h"
#include "host/CSerialPseudoTerminal.h"
#include "link/CSerialChannel.h"
#include "link/CTargetLink.h"
#include "link/CTrafficLog.h"
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"
#include "support/link/CMemorySerialDevice.h"
#include "support/link/LinkStandIns.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/fsuid.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A headless user interface that also notes whether each message box was shown on the thread
// that made it (the user-interface thread).
class CThreadCheckingUi : public CHeadlessUi {
public:
    CThreadCheckingUi()
    {
        SetOutputSink({});
        SetErrorSink({});
    }
    void MessageBox(const QString& text) override
    {
        // The box is still passed on after counting, so that tests can check its text as well as
        // its thread.
        if (std::this_thread::get_id() != m_thread) {
            ++m_offThread;
        }
        CHeadlessUi::MessageBox(text);
    }
    // Atomic because the call to be caught would come from another thread than the one reading the
    // count.
    std::atomic<int> m_offThread{0};

private:
    // Taken at construction, so the object has to be made on the thread that counts as the
    // user-interface thread.
    const std::thread::id m_thread = std::this_thread::get_id();
};

class SerialChannelTest : public testing::Test {
protected:
    SerialChannelTest()
    {
        m_settings.m_SystemPath = m_dir.path() + "/";
        m_settings.m_COM = QStringLiteral("COM2");
        m_settings.m_BAUDRATE = QStringLiteral("57600");
        m_link.SetSessionHooks(&m_session);
    }

    QTemporaryDir m_dir;
    CThreadCheckingUi m_ui;
    CSettingsStore m_settings;
    CMemorySerialDevice m_pipe;
    CTrafficLog m_log{m_ui};
    // The channel uses the pipe, and the link further down uses the channel, settings, interface,
    // log and build state, so each is declared after what it refers to.
    CSerialChannel m_channel{m_pipe};
    CBuildState m_buildState;
    CTargetLink m_link{m_channel, m_settings, m_ui, m_log, m_buildState};
    LinkTest::CSession m_session;
};

// One way of failing and what must become of it: message is the text of the first box, and cause
// is the beginning of the detailed line, cut after the errno number so that the text behind it is
// not compared.
struct OpenFailureRow {
    const char* name;
    SerialOpenStatus status;
    int error;
    PortOpenResult::Failure failure;
    QString message;
    QString cause;
};

TEST_F(SerialChannelTest, OpenFailuresKeepTheirCauseAndShowTheirMessageThenThePortMessage)
{
    using F = PortOpenResult::Failure;
    // When the open itself fails, the errno decides the kind of failure; EBUSY and EWOULDBLOCK
    // both mean that the port is in use, and EIO falls through to the general case. Failures of
    // the event and of the line settings are told by the status instead.
    const OpenFailureRow rows[] = {
        {"event", SerialOpenStatus::EventFailed, EMFILE, F::EventFailed, "Read Event fail!",
         "/dev/ttyS1: cannot create the wake-up event of the reader (errno 24"},
        {"no such device", SerialOpenStatus::OpenFailed, ENOENT, F::NoSuchDevice,
         "Cannot open port!", "/dev/ttyS1: no such device (errno 2"},
        {"permission denied", SerialOpenStatus::OpenFailed, EACCES, F::PermissionDenied,
         "Cannot open port!", "/dev/ttyS1: permission denied (errno 13"},
        {"exclusive to another program", SerialOpenStatus::OpenFailed, EBUSY, F::InUse,
         "Cannot open port!", "/dev/ttyS1: in use by another program (errno 16"},
        {"locked by another program", SerialOpenStatus::OpenFailed, EWOULDBLOCK, F::InUse,
         "Cannot open port!", "/dev/ttyS1: in use by another program (errno 11"},
        {"other reason", SerialOpenStatus::OpenFailed, EIO, F::OpenFailed, "Cannot open port!",
         "/dev/ttyS1: cannot be opened (errno 5"},
        {"line settings", SerialOpenStatus::LineSettingsFailed, EINVAL, F::LineSettingsFailed,
         "set com state error!", "/dev/ttyS1: refuses the line settings (errno 22"},
    };
    for (const OpenFailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The log file's path is the same for all logs, so a cause left by the previous row could
        // otherwise satisfy the check on the file.
        CTrafficLog::DeleteFile();
        // A new interface, log, channel and link for each row keep the count of messages at
        // exactly three. The pipe is shared, and its status is set again for each row.
        CThreadCheckingUi ui;
        CTrafficLog log(ui);
        CSerialChannel channel(m_pipe);
        CTargetLink link(channel, m_settings, ui, log, m_buildState);
        m_pipe.SetOpenStatus(row.status, row.error);
        EXPECT_FALSE(link.OpenPortFromSettings());
        EXPECT_FALSE(link.PortOpen());
        // The Part's two messages, then a line naming the port, its device and the cause.
        const QStringList messages = ui.Messages();
        ASSERT_EQ(messages.size(), 3);
        EXPECT_EQ(messages.mid(0, 2), (QStringList{row.message, CTargetLink::kPortInitFailed}));
        EXPECT_TRUE(messages[2].startsWith("COM2 -> " + row.cause)) << messages[2].toStdString();
        EXPECT_TRUE(ui.TabText(IUserInterface::TabDebug).startsWith(row.cause))
            << ui.TabText(IUserInterface::TabDebug).toStdString();
        // The log is off: the failure is written out all the same, with its errno.
        EXPECT_TRUE(KorvanTest::ReadFile(CTrafficLog::Path()).contains(row.cause.toLocal8Bit()));

        // The link reports just success or failure, so the channel is opened directly to see the
        // kind of failure and the errno.
        const PortOpenResult result = channel.Open("/dev/ttyS1", 115200, 0);
        EXPECT_EQ(result.failure, row.failure);
        EXPECT_EQ(result.error, row.error);
    }
    m_pipe.SetOpenStatus(SerialOpenStatus::Ok);
    EXPECT_TRUE(m_link.OpenPortFromSettings());  // nothing of a failed open stays in the way
}

TEST(PortOpenResultTest, ThePortLineNamesPortAndDeviceOrSaysThatNoneIsSet)
{
    // The port and its device are both named when they differ. A port given as a device path is
    // named once, and without any port the line asks for a choice whatever the errno was.
    const PortOpenResult missing = PortOpenResult::FromDevice(SerialOpenStatus::OpenFailed, ENOENT);
    EXPECT_TRUE(missing.PortLine("COM1", "/dev/ttyS0").startsWith("COM1 -> /dev/ttyS0: no such "
                                                                  "device (errno 2"));
    EXPECT_TRUE(missing.PortLine("/dev/ttyUSB3", "/dev/ttyUSB3").startsWith("/dev/ttyUSB3: no such"));
    EXPECT_EQ(missing.PortLine("", ""), "No port is set: choose a COM port, a device path or "
                                        "Simulator (the simulated Rariro52)");
}

TEST(PortOpenResultTest, PermissionDeniedSaysHowToGetAccess)
{
    // The advice on group membership belongs to EACCES alone; for a busy port it would send the
    // user the wrong way.
    const PortOpenResult denied = PortOpenResult::FromDevice(SerialOpenStatus::OpenFailed, EACCES);
    EXPECT_TRUE(denied.Cause("/dev/ttyUSB0")
                    .endsWith("add your user to the dialout group (sudo "
                              "usermod -aG dialout $USER) and log in "
                              "again"));
    EXPECT_FALSE(PortOpenResult::FromDevice(SerialOpenStatus::OpenFailed, EBUSY)
                     .Cause("/dev/ttyUSB0")
                     .contains("dialout"));
}

// The cause of a failed open comes from the termios device itself, not from a double.
TEST(SerialChannelOpenTest, RealDeviceFailuresKeepTheirCause)
{
    CSerialChannel channel;
    const PortOpenResult missing = channel.Open("/dev/korvan-no-such-port", 57600, 0);
    EXPECT_EQ(missing.failure, PortOpenResult::Failure::NoSuchDevice);
    EXPECT_EQ(missing.error, ENOENT);

    CSerialPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    CSerialChannel first;
    // Has to stay open during the second attempt, which is refused although both channels belong
    // to the same process.
    ASSERT_TRUE(first.Open(pty.SlavePath(), 57600, 0).Ok());
    const PortOpenResult busy = channel.Open(pty.SlavePath(), 57600, 0);
    EXPECT_EQ(busy.failure, PortOpenResult::Failure::InUse) << busy.error;
    first.Close();

    // A device the user may not open; root opens it as "nobody" (the file-system user is the
    // calling thread's own, so only this thread gives up root).
    QTemporaryDir dir;
    const QString locked = dir.filePath("ttyLocked");
    QFile file(locked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Without any permission bits even the file's owner is refused.
    ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
    PortOpenResult denied;
    std::thread([&] {
        if (geteuid() == 0) {
            // Root passes over permission bits. Changing the file-system user away from root takes
            // that ability from this thread, so the open fails with EACCES as it does for other
            // users.
            setfsuid(65534);
        }
        // The thread is joined before denied is read, so the two threads do not touch it at the
        // same time.
        denied = channel.Open(locked, 57600, 0);
    }).join();
    EXPECT_EQ(denied.failure, PortOpenResult::Failure::PermissionDenied);
    EXPECT_EQ(denied.error, EACCES);
    EXPECT_TRUE(denied.Cause(locked).contains(locked)) << denied.Cause(locked).toStdString();
}

TEST_F(SerialChannelTest, PortComesFromTheSettingsThroughTheComMapping)
{
    // An entry under Ports in the option file replaces the default mapping, by which COM3 becomes
    // /dev/ttyS2, the number less one. A device path is used as it stands and gives port number 0.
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
    // This variant leaves the modem lines alone and has no constant part in its write time-out,
    // unlike the link's own channel.
    CSerialChannel writer(m_pipe, CSerialChannel::Variant::FlashWriter);
    struct Row {
        const char* name;
        int baud;
        int perByte;
    };
    // The expected values agree with 19200 / baud in whole numbers: 19200 / 9600 = 2, 19200 /
    // 19200 = 1 and 19200 / 115200 = 0.
    const Row rows[] = {{"two ms a byte at 9600", 9600, 2},
                        {"one ms a byte at 19200", 19200, 1},
                        {"none above", 115200, 0}};
    for (const Row& row : rows) {
        ASSERT_TRUE(writer.Open("/dev/ttyS0", row.baud, 1).Ok()) << row.name;
        EXPECT_FALSE(m_pipe.LastSettings().raiseModemLines) << row.name;
        EXPECT_EQ(m_pipe.LastSettings().writeTimeoutPerByteMs, row.perByte) << row.name;
        EXPECT_EQ(m_pipe.LastSettings().writeTimeoutConstantMs, 0) << row.name;
        writer.Close();
    }
    const QByteArray command = "$isp_erase_chip#OK";
    ASSERT_TRUE(writer.Open("/dev/ttyS0", 9600, 1).Ok());
    EXPECT_EQ(writer.Write(reinterpret_cast<const std::uint8_t*>(command.constData()), 18), 18u);
    // The command of 18 characters goes out in a single write, whereas SendText writes its bytes
    // one by one.
    EXPECT_EQ(m_pipe.WriteSizes(), std::vector<std::size_t>{18});
}

TEST_F(SerialChannelTest, SendTextWritesByteByByteOnlyWhileOpenAndLogsAlways)
{
    m_log.SetEnabled(true);
    // The file is only appended to, so it has to be gone before its whole content is compared.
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

    // Switched off, the log adds nothing to the file or the tab; the text is still sent, as the
    // port is open.
    m_log.SetEnabled(false);
    m_link.SendText("+$k#6B");
    EXPECT_EQ(KorvanTest::ReadFile(CTrafficLog::Path()), "+$c#63+$s#73");  // never truncated
    EXPECT_EQ(m_ui.TabText(IUserInterface::TabDebug), "+$c#63+$s#73");
}

TEST_F(SerialChannelTest, LogKeepsTheLastEntriesWhileOff)
{
    CTrafficLog::DeleteFile();
    ASSERT_TRUE(m_link.OpenPortFromSettings());
    // 100 entries go into a ring of 64, so numbers 0 to 35 are pushed out and 36 to 99 remain.
    for (int i = 0; i < 100; ++i) {
        m_link.SendText("+$" + QByteArray::number(i) + "#00");
    }
    const QByteArray ring = m_log.RingText();
    EXPECT_TRUE(ring.startsWith("+$36#00"));  // the last 64
    EXPECT_TRUE(ring.endsWith("+$99#00"));
    EXPECT_FALSE(QFile::exists(CTrafficLog::Path()));

    m_link.ClosePort();
    ASSERT_TRUE(m_link.OpenPortFromSettings());  // a new session starts with an empty ring
    EXPECT_EQ(m_log.RingText(), "");
}

TEST_F(SerialChannelTest, ClosePortEndsTheSessionState)
{
    ASSERT_TRUE(m_link.OpenPortFromSettings());
    // Closing clears the wish to run after the build but not the Linking bit, as the build goes on
    // without the port.
    m_buildState.Set(CBuildState::RunAfterBuild | CBuildState::Linking);
    m_ui.SetDebugStatus("STOP");
    m_link.ClosePort();
    EXPECT_FALSE(m_link.PortOpen());
    EXPECT_FALSE(m_pipe.IsOpen());
    EXPECT_EQ(m_buildState.Value(), CBuildState::Linking);
    EXPECT_EQ(m_ui.DebugStatus(), "EXIT");
    EXPECT_TRUE(m_session.Saw("PortClosed"));
    m_link.SendText("+$c#63");
    EXPECT_EQ(m_pipe.Written(), "");
}

TEST_F(SerialChannelTest, UnpluggedDeviceWakesTheConsumer)
{
    m_log.SetEnabled(true);
    ASSERT_TRUE(m_link.OpenPortFromSettings());
    // The slot belongs to the channel, so the reference can be used across closing and opening the
    // port again.
    CReplySlot& slot = m_channel.ReplySlot();
    m_pipe.HangUp();
    // The long limit is just a safety margin: the lost port ends the wait early, with an outcome
    // of its own.
    EXPECT_EQ(slot.Wait({}, 5000ms), CReplySlot::Outcome::Lost);
    // The reader's note reaches the DEBUG tab through the user-interface thread.
    EXPECT_TRUE(KorvanTest::WaitUntil(
        [&] { return m_ui.TabText(IUserInterface::TabDebug).contains("<Port lost>"); }));
    // Resetting the reply state clears what belongs to one conversation, and a lost port is not
    // part of that. Opening the port again is what returns the slot to Pending.
    m_channel.ResetReplyState();  // still gone for the next conversation on this open port
    EXPECT_EQ(slot.Wait({}, 0ms), CReplySlot::Outcome::Lost);

    m_link.ClosePort();
    ASSERT_TRUE(m_link.OpenPortFromSettings());  // plugged in again
    // A zero time-out asks for the present state without waiting.
    EXPECT_EQ(slot.Wait({}, 0ms), CReplySlot::Outcome::Pending);
}

// The reader never shows anything itself: its fault is reported on the user-interface thread.
TEST_F(SerialChannelTest, ReaderFaultIsReportedOnTheUserInterfaceThread)
{
    m_settings.m_COM = QStringLiteral("/dev/ttyUSB3");
    ASSERT_TRUE(m_link.OpenPortFromSettings());
    // Makes the reader's wait for input fail while the port is open, so the fault arises on the
    // reader's thread and has to be handed over before it is shown.
    m_pipe.FailWait();
    ASSERT_TRUE(KorvanTest::WaitUntil([&] { return !m_ui.Messages().isEmpty(); }));
    EXPECT_EQ(m_ui.Messages(), QStringList{"Error while creating ThreadWatchComm, /dev/ttyUSB3"});
    EXPECT_EQ(m_ui.m_offThread, 0);
}

}  // namespace
