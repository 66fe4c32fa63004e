#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace LinkTest {

// rariro-sim serving the emulator on a pseudo-terminal whose link lies in a temporary directory
// of its own, run as a child of the test program. It dies with the test program too, so a
// crashed test leaves no simulator behind.
class CSimulatorProcess {
public:
    CSimulatorProcess() = default;
    ~CSimulatorProcess();
    CSimulatorProcess(const CSimulatorProcess&) = delete;
    CSimulatorProcess& operator=(const CSimulatorProcess&) = delete;

    // Starts `rariro-sim --link <dir>/link` with the extra arguments and waits for its one-line
    // announcement. False when it ends or stays silent instead; Output() then says why.
    bool Start(const QStringList& arguments = {}, int timeoutMs = 10000);
    // Asks it to end (SIGTERM), killing it when it does not within a second.
    void Stop();
    // SIGKILL, as a crash or a pulled cable: nothing is cleaned up on its side.
    void Kill();
    bool Running() const { return m_process.state() != QProcess::NotRunning; }
    bool WaitForExit(int timeoutMs);

    QString LinkPath() const { return m_dir.filePath(QStringLiteral("link")); }
    // Everything it printed so far (standard output and error).
    QString Output();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
};

}  // namespace LinkTest
