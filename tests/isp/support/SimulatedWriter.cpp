/*
 * Runs the simulator's serial server on its own thread: the constructor opens the line and builds
 * the server, Start launches Serve, and Stop asks it to end and joins.
 */
#include "SimulatedWriter.h"

#include "server/DeviceProfiles.h"

namespace IspTest {

CSimulatedWriter::CSimulatedWriter() : CSimulatedWriter(COptions())
{}

CSimulatedWriter::CSimulatedWriter(const COptions& options)
{
    std::string error;
    const auto device = Sim::FindDevice(options.device);
    // An unknown device or a line that cannot open leaves m_server null, which Ok() reports and
    // Start() ignores.
    if (!device || !m_line.Open(error)) {
        return;
    }
    Sim::CServerConfig config;
    config.session.device = *device;
    config.session.writerStatus = static_cast<std::uint8_t>(options.writerStatus);
    config.session.eraseMs = options.eraseMs;
    config.pacedBaud = options.pacedBaud;
    config.faults = options.faults;
    config.seed = options.seed;
    m_server = std::make_unique<Sim::CSerialServer>(config, std::move(m_line.Master()));
    // Lets the client read the reply before a deliberate disconnect, as rariro-sim does.
    m_server->SetUnreadProbe([this] { return m_line.UnreadByClient(); });
}

CSimulatedWriter::~CSimulatedWriter()
{
    Stop();
}

void CSimulatedWriter::Start()
{
    if (m_server && !m_thread.joinable()) {
        m_thread = std::thread([this] { m_end = m_server->Serve(); });
    }
}

Sim::EServeEnd CSimulatedWriter::Stop()
{
    // The join makes the thread's write to m_end visible here. A second Stop finds no thread and
    // returns the same value.
    if (m_thread.joinable()) {
        m_server->RequestStop();
        m_thread.join();
    }
    return m_end;
}

}  // namespace IspTest
