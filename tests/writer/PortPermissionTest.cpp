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
    bool hint;  // a second message with the device and the group
};

void PrintTo(const RefusalCase& row, std::ostream* os)
{
    *os << row.name;
}

class PortPermissionTest : public testing::TestWithParam<RefusalCase> {};

}  // namespace

TEST_P(PortPermissionTest, DialogNamesTheDeviceAndTheGroupOnlyForPermission)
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
    ASSERT_EQ(messages.size(), GetParam().hint ? 2 : 1) << messages.join(u'|').toStdString();
    EXPECT_EQ(messages[0], CKelvasparApp::kPortInitFailed);
    if (GetParam().hint) {
        EXPECT_TRUE(messages[1].startsWith(device + QStringLiteral(": permission denied (errno ")))
            << messages[1].toStdString();
        EXPECT_TRUE(
            messages[1].endsWith(QStringLiteral("add your user to the dialout group (sudo usermod "
                                                "-aG dialout $USER) and log in again")))
            << messages[1].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, PortPermissionTest,
                         testing::Values(RefusalCase{"NotAllowed", EACCES, true},
                                         RefusalCase{"NotPermitted", EPERM, true},
                                         RefusalCase{"InUse", EBUSY, false},
                                         RefusalCase{"Missing", ENOENT, false}),
                         [](const auto& info) { return std::string(info.param.name); });
