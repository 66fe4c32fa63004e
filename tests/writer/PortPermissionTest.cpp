// A port the user may not open: the dialog keeps its message and then names the device and the
// way to get access on this host.
#include "TestEnvironment.h"
#include "host/ISerialDevice.h"
#include "isp/CIspSerialPort.h"
#include "seam/CHeadlessUi.h"
#include "writer/CKelvasparApp.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A device whose open fails with one errno, as the termios device leaves it.
class CRefusingDevice : public ISerialDevice {
public:
    explicit CRefusingDevice(int error) : m_error(error) {}
    SerialOpenResult Open(const QString&, const SerialLineSettings&) override
    {
        errno = m_error;
        return SerialOpenResult(SerialOpenStatus::OpenFailed);
    }
    void Close() override {}
    bool IsOpen() const override { return false; }
    std::size_t BytesWaiting() override { return 0; }
    SerialTransfer Read(std::uint8_t*, std::size_t) override { return {}; }
    SerialTransfer Write(const std::uint8_t*, std::size_t) override { return {0, true}; }
    SerialWait WaitForInput() override { return SerialWait::Released; }
    void Purge() override {}

private:
    int m_error;
};

struct RefusalCase {
    const char* name;
    int error;
    const char* cause;  // the second message: the device and the cause
    bool hint;          // it also says how to get access
};

void PrintTo(const RefusalCase& row, std::ostream* os)
{
    *os << row.name;
}

class PortPermissionTest : public testing::TestWithParam<RefusalCase> {};

}  // namespace

TEST_P(PortPermissionTest, DialogNamesTheDeviceAndTheCauseAndTheGroupForPermission)
{
    QTemporaryDir dir;
    const QString device = dir.filePath("ttyUSB0");  // absent: the usual group is named
    CRefusingDevice refusing(GetParam().error);
    CHeadlessUi ui;
    ui.SetOutputSink({});
    ui.SetErrorSink({});
    CIspSerialPort port(ui, refusing);
    CKelvasparApp app(ui, port, CKelvasparProfile(dir.filePath("kelvaspar.ini")));
    app.Initialise();
    app.SelectPort(6, device);

    EXPECT_FALSE(app.Erase());
    const QStringList messages = ui.Messages();
    ASSERT_EQ(messages.size(), 2) << messages.join(u'|').toStdString();
    EXPECT_EQ(messages[0], CKelvasparApp::kPortInitFailed);
    EXPECT_TRUE(messages[1].startsWith(device + QStringLiteral(": ") + GetParam().cause +
                                       QStringLiteral(" (errno ")))
        << messages[1].toStdString();
    EXPECT_EQ(messages[1].endsWith(QStringLiteral("add your user to the dialout group (sudo "
                                                  "usermod -aG dialout $USER) and log in again")),
              GetParam().hint)
        << messages[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Refusals, PortPermissionTest,
                         testing::Values(
                             RefusalCase{"NotAllowed", EACCES, "permission denied", true},
                             RefusalCase{"NotPermitted", EPERM, "permission denied", true},
                             RefusalCase{"InUse", EBUSY, "in use by another program", false},
                             RefusalCase{"Missing", ENOENT, "no such device", false}),
                         [](const auto& info) { return std::string(info.param.name); });
