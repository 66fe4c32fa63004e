#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The debug windows and the watch evaluator as the command sequencer sees them. Their
// implementations belong to the debug-information views; a null pointer in LinkViews stands for
// a window that is not there.
//
// Threads: the windows are the user interface's. The sequencer calls every operation of
// IDisassemblyRefresh, IWatchEvaluator, IMemoryWindow and IRegisterViews on the user-interface
// thread: when its worker dispatches a command or routes a reply it hands the call over
// (synchronously) and waits until it has run. An implementation therefore needs no lock against
// the sequencer, and must not wait for the sequencer's worker.

// Refills the disassembly window around the last program counter (command "Disassemble").
// User-interface thread.
class IDisassemblyRefresh {
public:
    virtual ~IDisassemblyRefresh() = default;
    virtual void RefreshAroundProgramCounter() = 0;
};

// Where a variable lives: memory area 1 internal direct, 2 internal indirect, 3 external, 4 code.
struct VariableLocation {
    int address = 0;
    int size = 0;
    int area = 0;
};

// The letter of an area in the emulator's memory commands ("mI", "MX", "mC"); '\0' for none.
inline char AreaLetterOf(int area)
{
    switch (area) {
    case 1:
    case 2:
        return 'I';
    case 3:
        return 'X';
    case 4:
        return 'C';  // code: constants and tables in program memory
    default:
        return '\0';
    }
}

// The symbol table's answer for "Display" and "SetValue". Called by whichever thread dispatches
// the command (the sequencer worker or the user-interface thread): the symbols are loaded at
// session start and only read while a session runs.
class IVariableLocator {
public:
    virtual ~IVariableLocator() = default;
    virtual std::optional<VariableLocation> LocateVariable(const QString& name) const = 0;
};

// The watch window's evaluator. A pass returns failed, done, or waiting for the reply to a read
// it has sent. User-interface thread, every operation.
class IWatchEvaluator {
public:
    enum class Pass { Failed = 0, Done = 1, Waiting = 2 };
    enum class Kind { Pointer, Array };
    virtual ~IWatchEvaluator() = default;
    // The payload of the reply to "Display" + expression.
    virtual void StoreValue(const QString& expression, const QString& payload) = 0;
    // "WatchPointer"/"WatchArray" + expression: a new evaluation with an empty read cache.
    virtual Pass StartEvaluation(Kind kind, const QString& expression) = 0;
    // "WatchPointerContinue"/"WatchArrayContinue": a pass over the replies gathered so far.
    virtual Pass ContinueEvaluation(Kind kind) = 0;
    // A reply to the evaluation's read: appended to its replies, then a pass in reply mode.
    virtual void ResumeWithReply(Kind kind, const QString& reply) = 0;
    // When a stop's refresh cycle ends ("ProcessingEnding").
    virtual void FinishRefresh() = 0;
};

// User-interface thread, every operation.
class IMemoryWindow {
public:
    enum Space { Code = 0, Internal = 1, External = 2 };
    virtual ~IMemoryWindow() = default;
    // The space chosen in the window's selector (for single-byte writes).
    virtual int SelectedSpace() const = 0;
    // The 512 bytes of a chunked read.
    virtual void ReceiveBlock(const std::array<std::uint8_t, 512>& block) = 0;
};

// User-interface thread, every operation.
class IRegisterViews {
public:
    virtual ~IRegisterViews() = default;
    // The whole reply text to "Sfr" (for the SFR and register windows).
    virtual void ReceiveSfrReply(const QString& reply) = 0;
    // The whole reply text to "Regi" (the register bank).
    virtual void ReceiveRegisterReply(const QString& reply) = 0;
    // Address of a writable SFR of the device, -1 when it has none.
    virtual int SfrAddress(const QString& name) const = 0;
    // The PSW value last read from the target.
    virtual int LastPsw() const = 0;
};

class ILineAddressLookup;
class IProgramCounterHandler;
class ISessionHooks;

// Everything outside the link that the sequencer talks to. Set on the user-interface thread
// while no worker runs.
struct LinkViews {
    IDisassemblyRefresh* disassembly = nullptr;
    IWatchEvaluator* watches = nullptr;
    IMemoryWindow* memory = nullptr;
    IRegisterViews* registers = nullptr;
    IVariableLocator* variables = nullptr;
    ILineAddressLookup* lines = nullptr;
    IProgramCounterHandler* programCounter = nullptr;
    ISessionHooks* session = nullptr;
};
