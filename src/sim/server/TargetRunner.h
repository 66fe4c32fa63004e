#pragma once

#include "mcs51/Mcs51Core.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Runs the target program on a thread of its own while the server keeps reading the line, so
// that a stop request (`k`) is heard while the program runs.
//
// The core is run in slices and paced to the oscillator clock (12 clocks a machine cycle), as
// the real chip would run; a clock of 0 runs it as fast as the host allows. Between Start() and
// the stop handler's call the core belongs to the runner thread: nothing else may touch it.
namespace Sim {

class CTargetRunner {
public:
    using TStopHandler = std::function<void(const CStopInfo&)>;

    explicit CTargetRunner(CMcs51Core& core);
    ~CTargetRunner();
    CTargetRunner(const CTargetRunner&) = delete;
    CTargetRunner& operator=(const CTargetRunner&) = delete;

    void SetClockHz(double hz) { m_clockHz = hz; }
    double ClockHz() const { return m_clockHz; }

    // Starts the program at the core's PC. When it stops by itself (breakpoint, halt) or by
    // Stop(), Running() turns false and then onStop runs on the runner thread.
    void Start(TStopHandler onStop);
    // Stops a running program and waits until its stop handler has run.
    void Stop();
    bool Running() const { return m_running; }

private:
    void Loop(TStopHandler onStop);
    void Join();

    CMcs51Core& m_core;
    std::atomic<double> m_clockHz{11059200.0};
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopWanted = false;  // guarded by m_mutex
};

}  // namespace Sim
