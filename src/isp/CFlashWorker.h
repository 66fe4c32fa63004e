#pragma once

#include <functional>
#include <thread>

class CFlashState;
class IIspPort;

// Runs one programming operation at a time on a thread of its own: busy flag set (already by
// Start, on the caller's thread, so two quick clicks cannot both start), the body, the port
// closed, `done` with the body's result, the busy flag cleared.
class CFlashWorker {
public:
    CFlashWorker(IIspPort& port, CFlashState& state);
    ~CFlashWorker();
    CFlashWorker(const CFlashWorker&) = delete;
    CFlashWorker& operator=(const CFlashWorker&) = delete;

    // False, and nothing started, while an operation runs.
    bool Start(std::function<bool()> body, std::function<void(bool ok)> done = {});
    // Waits for the running operation, if any (not from the worker itself).
    void Join();
    bool Busy() const;

private:
    IIspPort& m_port;
    CFlashState& m_state;
    std::thread m_thread;
};
