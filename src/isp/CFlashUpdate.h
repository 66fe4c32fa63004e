#pragma once

#include <QString>

#include <atomic>
#include <thread>

class IIspPort;
class IUserInterface;

// Receives the outcome of every flash update (the macro engine: 513 written, 514 failed).
class IFlashUpdateResultSink {
public:
    virtual ~IFlashUpdateResultSink() = default;
    // Called on the flash update's worker.
    virtual void OnFlashUpdateResult(int result) = 0;
};

// The IDE's "Update flash": get status (switching the writer to programming mode), erase, the
// timing block, then the project's HEX output in binary flash frames, every frame up to the
// highest address, blank ones too. Progress and errors go to the BUILD tab, the failures of a
// command also to message boxes. Every end closes the port and hands 513 or 514 to the sink.
//
// The port is the IDE's serial channel (opened from the settings, which reports its own
// failures); the debugger's sequencer must not be running, since both read the one reply slot.
class CFlashUpdate {
public:
    static constexpr int kResultWritten = 513;
    static constexpr int kResultFailed = 514;

    // Error numbers; 0 is success.
    enum Error {
        kStatusNotUnderstood = 16,
        kStatusUnstable = 17,
        kNoStatus = 19,
        kNoSetStatus = 20,
        kNoErase = 22,
        kEraseFailed = 23,
        kNoTimingWrite = 24,
        kTimingTimeFailed = 25,
        kNoHexFile = 26,
        kHexUnreadable = 27,
        kNoFrameAnswer = 28,
        kFrameFailed = 29,
    };

    struct CRequest {
        QString hexPath;       // the project's directory plus its HEX file name
        QString deviceOption;  // the `Device` setting, "-G NAME"
    };

    CFlashUpdate(IIspPort& port, IUserInterface& ui, IFlashUpdateResultSink& sink);
    ~CFlashUpdate();
    CFlashUpdate(const CFlashUpdate&) = delete;
    CFlashUpdate& operator=(const CFlashUpdate&) = delete;

    // Runs the sequence on a worker; false when one is still running.
    bool Start(const CRequest& request);
    bool Running() const { return m_running.load(); }
    // Waits for the worker (not from the worker itself).
    void Wait();

    // The sequence on the calling thread; the error number.
    int Run(const CRequest& request);

private:
    int Sequence(const CRequest& request);
    int CheckStatus();
    int Erase(bool smallPage);
    int WriteTimingBlock(bool smallPage);
    int WriteFrames(const QString& hexPath, bool smallPage);
    void Build(const QString& text);

    IIspPort& m_port;
    IUserInterface& m_ui;
    IFlashUpdateResultSink& m_sink;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
