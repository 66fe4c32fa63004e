#pragma once

#include "server/SerialLine.h"
#include "server/SerialServer.h"

#include <QString>

#include <memory>
#include <string>
#include <thread>

namespace IspTest {

// The simulator's serving code (what rariro-sim --link runs) on a thread of the test over a
// pseudo-terminal pair: the code under test opens DevicePath() like any serial port. After
// Stop() the chip the writer role programmed can be read directly.
class CSimulatedWriter {
public:
    struct COptions {
        std::string device = "ZENVA2.1";  // a writer name or an IDE device option
        int writerStatus = 3;             // emulation mode, as the hardware starts
        int eraseMs = 0;
        int pacedBaud = 0;  // the timing of a real line at this rate; 0 as fast as the pty goes
        Sim::CFaultSettings faults{};
        std::uint64_t seed = 1;
    };

    CSimulatedWriter();
    explicit CSimulatedWriter(const COptions& options);
    ~CSimulatedWriter();
    CSimulatedWriter(const CSimulatedWriter&) = delete;
    CSimulatedWriter& operator=(const CSimulatedWriter&) = delete;

    bool Ok() const { return m_server != nullptr; }
    QString DevicePath() const { return QString::fromStdString(m_line.DevicePath()); }

    // Before Start or after Stop only: the server thread owns the chip while it serves.
    Sim::CFlashChip& Chip() { return m_server->Session().Programmer().Chip(); }
    Sim::CProgrammerRole& Programmer() { return m_server->Session().Programmer(); }

    void Start();
    Sim::EServeEnd Stop();

private:
    Sim::CPtyPair m_line;
    std::unique_ptr<Sim::CSerialServer> m_server;
    std::thread m_thread;
    Sim::EServeEnd m_end = Sim::EServeEnd::Stopped;
};

}  // namespace IspTest
