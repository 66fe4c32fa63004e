// Feeds arbitrary bytes to the writer's reply parser, and as the far side's answer to one
// binary flash frame through the flash-writer channel: the parse stays inside the text, the
// strict reading agrees with the lenient one, and a frame counts as written only when the
// answer held a complete reply with code 0x83.
#include "isp/CFlashState.h"
#include "isp/CIspReply.h"
#include "isp/CIspSerialPort.h"
#include "isp/FlashThread.h"
#include "isp/IspDeviceProfile.h"
#include "support/link/CMemorySerialDevice.h"
#include "seam/CHeadlessUi.h"

#include <cstdlib>
#include <memory>

namespace {

void Require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

int Digit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void CheckParser(const QByteArray& text)
{
    const CIspReply reply(text);
    reply.Code();
    for (int count = 0; count <= 20; ++count) {
        if (!reply.HasValues(count)) {
            continue;
        }
        Require(text.size() > 4 + 2 * count && text[4 + 2 * count] == '#');
        for (int k = 0; k < count; ++k) {
            const int high = Digit(text[4 + 2 * k]);
            const int low = Digit(text[5 + 2 * k]);
            Require(high >= 0 && low >= 0 && reply.Value(k) == high * 16 + low);
        }
    }
}

// The first reply the flash-writer assembly cuts from the bytes: everything up to two
// characters after the first '#', read as text up to its first NUL.
bool HoldsFrameConfirmation(const QByteArray& bytes)
{
    const qsizetype hash = bytes.indexOf('#');
    if (hash < 0 || hash + 2 >= bytes.size()) {
        return false;
    }
    const QByteArray text = bytes.left(hash + 3);
    return CIspReply(QByteArray(text.constData())).Code() == 0x83;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckParser(bytes);
    // The channel part only for answers it delivers at once: no time-out to wait through, and
    // short enough that the assembly never overflows.
    const qsizetype hash = bytes.indexOf('#');
    if (size > 250 || hash < 0 || hash + 2 >= bytes.size()) {
        return 0;
    }

    static CHeadlessUi& ui = *[] {
        auto* u = new CHeadlessUi;
        u->SetOutputSink({});
        u->SetErrorSink({});
        return u;
    }();
    CMemorySerialDevice device;
    device.SetOnWrite([&](const QByteArray&) { device.Feed(bytes); });
    CIspSerialPort port(ui, device);
    port.SetPort(QStringLiteral("fuzz"), 115200, 0);
    Require(port.Open());
    CFlashState state;
    FlashThread ops(port, state, ui, CFlashTiming::Unpaused());
    auto image = std::make_unique<ProgramImage>();
    ClearImage(*image);
    (*image)[0] = 0x12;
    CFlashJob job;
    job.profile = &IspDeviceProfile(2);
    job.image = image.get();
    job.endAddress = 0;
    const bool written = ops.WriteCode(job);
    Require(!written || HoldsFrameConfirmation(bytes));
    return 0;
}
