#include "server/TargetRunner.h"

#include <chrono>

namespace Sim {
namespace {
// About a millisecond of target time per slice at the usual clocks.
constexpr uint64_t kSliceInstructions = 1000;
// Further behind than this (the host was busy or suspended) the schedule starts again from
// now instead of running flat out to catch up.
constexpr double kMaxLagSeconds = 0.05;
}  // namespace

CTargetRunner::CTargetRunner(CMcs51Core& core) : m_core(core)
{}

CTargetRunner::~CTargetRunner()
{
    Stop();
}

void CTargetRunner::Start(TStopHandler onStop)
{
    Join();
    m_core.ClearStopRequest();
    {
        std::lock_guard lock(m_mutex);
        m_stopWanted = false;
    }
    m_running = true;
    m_thread = std::thread([this, onStop = std::move(onStop)]() { Loop(onStop); });
}

void CTargetRunner::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopWanted = true;
    }
    m_core.RequestStop();
    m_wake.notify_all();
    Join();
}

void CTargetRunner::Join()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CTargetRunner::Loop(TStopHandler onStop)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    uint64_t startCycles = m_core.Cycles();
    CStopInfo info;
    // Only the first instruction after the continue may leave a breakpoint it starts on.
    EStartBreakpoint atStart = EStartBreakpoint::Pass;
    for (;;) {
        info = m_core.Run(kSliceInstructions, atStart);
        atStart = EStartBreakpoint::Stop;
        if (info.reason != EStopReason::CountReached) {
            break;
        }
        double hz = m_clockHz;
        Clock::time_point due = Clock::now();
        if (hz > 0) {
            double seconds = double(m_core.Cycles() - startCycles) * 12.0 / hz;
            due = start + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(seconds));
            Clock::time_point now = Clock::now();
            if (now - due > std::chrono::duration<double>(kMaxLagSeconds)) {
                start += now - due;
                due = now;
            }
        }
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_until(lock, due, [this] { return m_stopWanted; })) {
            info.reason = EStopReason::StopRequest;
            info.pc = m_core.Pc();
            break;
        }
    }
    m_running = false;
    if (onStop) {
        onStop(info);
    }
}

}  // namespace Sim
