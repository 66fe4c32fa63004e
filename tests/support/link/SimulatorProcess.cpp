/*
 * Runs rariro-sim as a child process, takes the first complete line of its output as the sign that
 * it is ready, and ends it with a request first and by force if that fails.
 */
#include "support/link/SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <csignal>
#include <sys/prctl.h>

namespace LinkTest {

CSimulatorProcess::~CSimulatorProcess()
{
    Stop();
}

bool CSimulatorProcess::Start(const QStringList& arguments, int timeoutMs)
{
    if (!m_dir.isValid()) {
        m_output = "no temporary directory";
        return false;
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // This runs in the child between fork and exec. The signal is tied to the thread that started
    // the child, not to the whole process, so that thread must outlive the simulator.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(QStringLiteral(KORVAN_BIN_DIR "/rariro-sim"),
                    QStringList{QStringLiteral("--link"), LinkPath()} + arguments);
    // One deadline covers the whole wait: output arriving in pieces without a newline does not
    // extend it.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_output.contains('\n')) {
        if (!m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            Output();
            Stop();
            return false;
        }
        m_output += m_process.readAll();
    }
    return Running() && QFileInfo::exists(LinkPath());
}

void CSimulatorProcess::Stop()
{
    if (!Running()) {
        return;
    }
    m_process.terminate();
    if (!m_process.waitForFinished(1000)) {
        Kill();
    }
}

void CSimulatorProcess::Kill()
{
    if (Running()) {
        m_process.kill();
        // Waiting lets Qt reap the process, so that Running() is false afterwards.
        m_process.waitForFinished(5000);
    }
}

bool CSimulatorProcess::WaitForExit(int timeoutMs)
{
    return !Running() || m_process.waitForFinished(timeoutMs);
}

QString CSimulatorProcess::Output()
{
    m_output += m_process.readAll();
    return QString::fromLocal8Bit(m_output);
}

}  // namespace LinkTest
