#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The debug windows and the watch evaluator as the command sequencer and the emulator protocol
// see them. Their implementations belong to the debug-information views; a null pointer in
// LinkViews stands for a window that is not there.

// Refills the disassembly window around the last program counter (command "Disassemble").
class IDisassemblyRefresh {
public:
    virtual ~IDisassemblyRefresh() = default;
    virtual void RefreshAroundProgramCounter() = 0;
};

// Where a variable lives: memory area 1 internal direct, 2 internal indirect, 3 external.
struct VariableLocation {
    int address = 0;
    int size = 0;
    int area = 0;
};

class IVariableLocator {
public:
    virtual ~IVariableLocator() = default;
    virtual std::optional<VariableLocation> LocateVariable(const QString& name) const = 0;
};

// The watch window's evaluator. A pass returns failed, done, or waiting for the reply to a read
// it has sent.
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
    // On the user-interface thread when a stop's refresh cycle ends.
    virtual void FinishRefresh() = 0;
};

class IMemoryWindow {
public:
    enum Space { Code = 0, Internal = 1, External = 2 };
    virtual ~IMemoryWindow() = default;
    // The space chosen in the window's selector (for single-byte writes).
    virtual int SelectedSpace() const = 0;
    // The 512 bytes of a chunked read.
    virtual void ReceiveBlock(const std::array<std::uint8_t, 512>& block) = 0;
};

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

// Everything outside the link that the sequencer and the protocol talk to.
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
