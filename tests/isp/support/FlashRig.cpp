/*
 * Runs a simulated writer and the real serial port as a pair: Begin starts the server thread
 * before opening its pseudo-terminal, while End and the destructor close the port first and then
 * stop the simulator.
 */
#include "FlashRig.h"

#include "server/DeviceProfiles.h"

namespace IspTest {

CFlashRig::CFlashRig(const CSimulatedWriter::COptions& options)
    : sim(options),
      image(std::make_unique<ProgramImage>())
{
    ClearImage(*image);
    ui.SetOutputSink({});
    ui.SetErrorSink({});
    if (const auto device = Sim::FindDevice(options.device)) {
        m_deviceIndex = device->writerIndex;
    }
}

CFlashRig::~CFlashRig()
{
    port.Close();
    sim.Stop();
}

bool CFlashRig::Begin()
{
    if (!sim.Ok()) {
        return false;
    }
    sim.Start();
    port.SetPort(sim.DevicePath(), 115200, 0);
    return port.Open();
}

void CFlashRig::End()
{
    port.Close();
    sim.Stop();
}

CFlashJob CFlashRig::Job(bool eepromMode) const
{
    CFlashJob job;
    job.profile = &Profile();
    job.image = image.get();
    job.endAddress = endAddress;
    job.eepromMode = eepromMode;
    return job;
}

std::uint8_t PatternByte(int address)
{
    // The high byte sets pages apart: address 0 gives 0, address 256 gives (1792 + 1) % 255 = 8.
    return static_cast<std::uint8_t>((address * 7 + (address >> 8)) % 255);
}

}  // namespace IspTest
