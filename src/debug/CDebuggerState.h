#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// The debugger's run state, shared by the user-interface thread (commands, enabling) and the
// sequencer worker (stop handling). Each flag is a single atomic value written one change at a
// time; the texts (last debug command, execution location) are guarded by one mutex.
class CDebuggerState {
public:
    // The words of the debugger status pane.
    static inline const QString kStatusInit = QStringLiteral("INIT");
    static inline const QString kStatusRun = QStringLiteral("RUN");
    static inline const QString kStatusStop = QStringLiteral("STOP");
    static inline const QString kStatusReset = QStringLiteral("RESET");
    static inline const QString kStatusExit = QStringLiteral("EXIT");
    static inline const QString kTitleDebugging = QStringLiteral("KORVAN - Debugging");
    static inline const QString kTitle = QStringLiteral("KORVAN");

    // The last debug command.
    static inline const QString kStep = QStringLiteral("Step");
    static inline const QString kNext = QStringLiteral("Next");
    static inline const QString kStepiStop = QStringLiteral("Stepi_Stop");

    enum StepMode { StepNone = 0, StepInstruction = 1, StepLine = 2 };

    // Where the target last stopped: file as the line table gives it, 0-based line index.
    struct Location {
        int programCounter = 0;
        QString file;
        int lineIndex = 0;
        QString directory;
    };

    std::atomic<bool> busy{false};
    std::atomic<bool> running{false};
    std::atomic<bool> debugging{false};
    std::atomic<int> stepMode{StepNone};
    // Set while a session started by Emulation > Download && Run runs.
    std::atomic<bool> emulationMode{false};
    // "Don't Clear Bp": breakpoints stay in the emulator between runs.
    std::atomic<bool> dontClearBreakpoints{false};
    // Off: an interrupt taken during a step runs to its return without stopping. On: the step
    // may end on a line of the interrupt routine.
    std::atomic<bool> stepIntoInterrupts{false};
    // The program counter of the last stop, also read by the watch lookup of locals.
    std::atomic<int> programCounter{0};

    bool Idle() const { return !busy.load() && !running.load(); }

    QString LastCommand() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastCommand;
    }
    void SetLastCommand(const QString& text)
    {
        std::lock_guard lock(m_mutex);
        m_lastCommand = text;
    }
    Location ExecutionLocation() const
    {
        std::lock_guard lock(m_mutex);
        Location location = m_location;
        location.programCounter = programCounter.load();
        return location;
    }
    void SetExecutionLocation(const Location& location)
    {
        std::lock_guard lock(m_mutex);
        m_location = location;
        programCounter.store(location.programCounter);
    }

private:
    mutable std::mutex m_mutex;
    QString m_lastCommand;
    Location m_location;
};
