#pragma once

#include "RecordingSerialDevice.h"
#include "SimulatedWriter.h"
#include "isp/CFlashState.h"
#include "isp/CIspSerialPort.h"
#include "isp/FlashThread.h"
#include "isp/IspDeviceProfile.h"
#include "seam/CHeadlessUi.h"

#include <memory>

namespace IspTest {

// One flash writer on the far side of a pseudo-terminal and the programming code on this side:
// the operations run on the test's thread through the real channel and termios device, with a
// record of every write. Message boxes are collected, not printed.
class CFlashRig {
public:
    explicit CFlashRig(const CSimulatedWriter::COptions& options = {});
    ~CFlashRig();

    // Starts the simulator and opens the port.
    bool Begin();
    // Stops the simulator, so its chip can be read.
    void End();

    CFlashJob Job(bool eepromMode = false) const;
    // The profile of the simulated chip.
    const CIspDeviceProfile& Profile() const { return IspDeviceProfile(m_deviceIndex); }

    CSimulatedWriter sim;
    CRecordingSerialDevice device;
    CHeadlessUi ui;
    CIspSerialPort port{ui, device};
    CFlashState state;
    FlashThread ops{port, state, ui, CFlashTiming::Unpaused()};
    std::unique_ptr<ProgramImage> image;
    int endAddress = 0;

private:
    int m_deviceIndex = 0;
};

// A recognisable byte for an address (never 0xFF, so no frame of it is skipped).
std::uint8_t PatternByte(int address);

}  // namespace IspTest
