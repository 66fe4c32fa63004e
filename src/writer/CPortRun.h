#pragma once

#include "isp/CFlashState.h"
#include "isp/CIspSerialPort.h"
#include "isp/FlashThread.h"
#include "seam/CHeadlessUi.h"
#include "writer/CImageBuffer.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class CKelvasparConsole;

// The command line's steps.
enum class EWriterStep { Erase, Blank, Write, Verify, Read, Lock, Auto };
QString StepName(EWriterStep step);

// What every port does: the steps in order and what they work on.
struct CPortPlan {
    std::vector<EWriterStep> steps;
    const CIspDeviceProfile* profile = nullptr;
    bool eeprom = false;
    int baud = 57600;
    int lockLevel = 0;
    CAutoSwitches switches;
    CImageBuffer image;
    QString readOut;
    // The pause before each read command of verify and read; the writer was specified with it.
    int readPauseMs = CFlashTiming().readPauseMs;
};

// One writer of the command line: its own channel, state and worker thread. Before the steps
// it asks the writer for its device and refuses one set to another than the plan's. Each step
// opens the port, runs and closes it again; the first step that fails ends the run. Lines go to the
// console, prefixed with the port's name when there are several.
class CPortRun {
public:
    // devicePath: what the port stands for (WriterLists::DevicePathForPort).
    CPortRun(const CPortPlan& plan, const QString& port, const QString& devicePath,
             const QString& prefix, CKelvasparConsole& console);
    ~CPortRun();
    CPortRun(const CPortRun&) = delete;
    CPortRun& operator=(const CPortRun&) = delete;

    void Start();
    void Join();
    void RequestStop();
    bool Done() const { return m_done.load(); }
    bool Ok() const { return m_ok.load(); }
    // After Join: why the run failed (None when it did not), the step it ended in ("device"
    // for the device check) and when it ended.
    EFlashFailure Failure() const { return m_failure; }
    const QString& LastStep() const { return m_lastStep; }
    const QDateTime& EndTime() const { return m_endTime; }

    // The running step for the progress line.
    struct CSnapshot {
        QString step;
        int progress = 0;
        long long bytes = 0;
        double seconds = 0;
    };
    CSnapshot Snapshot() const;
    const QString& Port() const { return m_port; }

private:
    void Run();
    bool CheckDevice();
    bool OpenPort();
    bool RunStep(EWriterStep step);
    bool Perform(EWriterStep step, const CFlashJob& job);
    bool SaveRead(const ProgramImage& image);
    QString Prefixed(const QString& text) const;

    CPortPlan m_plan;
    QString m_port;
    QString m_prefix;
    CKelvasparConsole& m_console;
    CHeadlessUi m_ui;
    CIspSerialPort m_serial;
    CFlashState m_state;
    FlashThread m_ops;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_ok{false};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_stepMutex;
    QString m_stepName;
    std::chrono::steady_clock::time_point m_stepStart;
    EFlashFailure m_failure = EFlashFailure::None;
    QString m_lastStep;
    QDateTime m_endTime;
};

// Formats a step's closing line: "write ok, 61440 bytes in 5.71 s (10760 B/s)".
QString StepLine(const QString& step, bool ok, long long bytes, double seconds);
