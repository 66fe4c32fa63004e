/*
 * Gives a link test one object of each kind that the link calls back. CStandIns owns them all, and
 * Views() hands out plain pointers to them, so it must outlive whatever uses those views. Text and
 * block recorders append under a mutex and return copies, which lets a test poll them while calls
 * arrive on another thread. The answer tables and scripted results have no lock, so fill them
 * before the worker starts.
 */
#pragma once

// Stand-ins for what later parts of the debugger implement (line table, windows, watch
// evaluator, run-state hooks): they record what the link hands them and answer from tables.

#include "debuginfo/ILineAddressLookup.h"
#include "link/CCommandSequencer.h"
#include "link/CTargetLink.h"
#include "link/IFrameSink.h"
#include "link/ISessionHooks.h"
#include "link/ITargetViews.h"
#include "settings/CSettingsStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace LinkTest {

// The settings of a session on a ZENVA1.0 device at 57600 baud with the emulator's own memory,
// clock and reset; the port is the caller's.
void UseSessionSettings(CSettingsStore& settings);

// Opens the port from the settings, queues the commands and starts the worker; false when the
// port does not open.
bool StartSession(CTargetLink& link, CCommandSequencer& sequencer, const QStringList& commands);

// Collects everything the protocol sends: texts as they are, raw bytes one call each.
class CRecordingSink : public IFrameSink {
public:
    void SendText(const QByteArray& text) override { m_bytes += text; }
    void WriteRawByte(std::uint8_t byte) override
    {
        // The cast keeps the bit pattern, so bytes from 0x80 up arrive unchanged in the char
        // buffer.
        m_bytes += static_cast<char>(byte);
        ++m_rawWrites;
    }
    // Empties the buffer but leaves m_rawWrites counting. After SendText("+") and
    // WriteRawByte(0x41) it returns "+A", a second call returns nothing, and m_rawWrites is still
    // 1.
    QByteArray Take()
    {
        QByteArray b = m_bytes;
        m_bytes.clear();
        return b;
    }
    QByteArray m_bytes;
    int m_rawWrites = 0;
};

class CLineTable : public ILineAddressLookup {
public:
    // Matches file name and line exactly; a line without an entry gives -1, not the nearest
    // address.
    int FindAddress(const QString& fileName, int line) const override
    {
        ++m_lookups;
        auto it = m_addresses.find({fileName, line});
        return it == m_addresses.end() ? -1 : it->second;
    }
    std::map<std::pair<QString, int>, int> m_addresses;
    // Counts misses as well as hits; mutable because the lookup is const.
    mutable int m_lookups = 0;
};

class CVariables : public IVariableLocator {
public:
    std::optional<VariableLocation> LocateVariable(const QString& name) const override
    {
        auto it = m_variables.find(name);
        // The explicit optional gives both branches a common type; nullopt and a bare
        // VariableLocation have none.
        return it == m_variables.end() ? std::nullopt : std::optional(it->second);
    }
    std::map<QString, VariableLocation> m_variables;
};

// Both kinds of reply go into one list, so their relative order can be checked; the prefix tells
// them apart.
class CRegisters : public IRegisterViews {
public:
    void ReceiveSfrReply(const QString& reply) override { Record("Sfr:" + reply); }
    void ReceiveRegisterReply(const QString& reply) override { Record("Regi:" + reply); }
    // An unknown name gives -1, which keeps it distinct from address 0.
    int SfrAddress(const QString& name) const override
    {
        auto it = m_sfrs.find(name);
        return it == m_sfrs.end() ? -1 : it->second;
    }
    int LastPsw() const override { return m_psw; }
    QStringList Received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    std::map<QString, int> m_sfrs;
    int m_psw = 0;

private:
    void Record(const QString& text)
    {
        std::lock_guard lock(m_mutex);
        m_received << text;
    }
    mutable std::mutex m_mutex;
    QStringList m_received;
};

// Keeps a full copy of each block in order of arrival, so a repeated block shows up twice.
class CMemoryWindow : public IMemoryWindow {
public:
    int SelectedSpace() const override { return m_space; }
    void ReceiveBlock(const std::array<std::uint8_t, 512>& block) override
    {
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(block);
    }
    std::vector<std::array<std::uint8_t, 512>> Blocks() const
    {
        std::lock_guard lock(m_mutex);
        return m_blocks;
    }
    int m_space = IMemoryWindow::Internal;

private:
    mutable std::mutex m_mutex;
    std::vector<std::array<std::uint8_t, 512>> m_blocks;
};

class CDisassembly : public IDisassemblyRefresh {
public:
    void RefreshAroundProgramCounter() override { ++m_refreshes; }
    // Atomic, so a test can wait on the count without a lock.
    std::atomic<int> m_refreshes{0};
};

// A watch evaluator whose passes answer from a script.
class CWatches : public IWatchEvaluator {
public:
    void StoreValue(const QString& expression, const QString& payload) override
    {
        Record("Store:" + expression + "=" + payload);
    }
    // Gives the same answer on each call until the test changes m_startResult; the default Done
    // ends a pass at its start.
    Pass StartEvaluation(Kind kind, const QString& expression) override
    {
        // The QString wrapper is needed because the choice yields a plain char pointer, which
        // cannot be joined to the expression with a '+' otherwise.
        Record(QString(kind == Kind::Pointer ? "StartPointer:" : "StartArray:") + expression);
        return m_startResult;
    }
    Pass ContinueEvaluation(Kind kind) override
    {
        Record(kind == Kind::Pointer ? "ContinuePointer" : "ContinueArray");
        return m_continueResult;
    }
    void ResumeWithReply(Kind kind, const QString& reply) override
    {
        Record(QString(kind == Kind::Pointer ? "ResumePointer:" : "ResumeArray:") + reply);
    }
    void FinishRefresh() override { Record("FinishRefresh"); }
    QStringList Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    Pass m_startResult = Pass::Done;
    Pass m_continueResult = Pass::Done;

private:
    void Record(const QString& text)
    {
        std::lock_guard lock(m_mutex);
        m_calls << text;
    }
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

// The debugger controller's side: records the hooks; the pc handler runs a script.
class CSession : public ISessionHooks, public IProgramCounterHandler {
public:
    bool IsWorkspaceOpen() const override { return m_workspaceOpen; }
    void OnTargetRunning() override { Record("Running"); }
    void ShowExecuteLine() override { Record("ShowExecuteLine"); }
    void OnProcessingEnding() override { Record("ProcessingEnding"); }
    void OnPortClosed() override { Record("PortClosed"); }
    // Records first, so the event is already in the list when the script runs. Record has released
    // the mutex by then, so the script may call Events() or Saw() without a deadlock. The check
    // matters because calling an empty std::function throws.
    void HandleProgramCounter(const QString& reply) override
    {
        Record("pc:" + reply);
        if (m_onProgramCounter) {
            m_onProgramCounter(reply);
        }
    }
    QStringList Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // Compares whole entries: Saw("pc:") does not find "pc:" followed by a reply.
    bool Saw(const QString& event) const { return Events().contains(event); }

    std::atomic<bool> m_workspaceOpen{true};
    std::function<void(const QString&)> m_onProgramCounter;

private:
    void Record(const QString& text)
    {
        std::lock_guard lock(m_mutex);
        m_events << text;
    }
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// All stand-ins wired into a LinkViews.
struct CStandIns {
    LinkViews Views()
    {
        LinkViews v;
        v.disassembly = &disassembly;
        v.watches = &watches;
        v.memory = &memory;
        v.registers = &registers;
        v.variables = &variables;
        v.lines = &lines;
        // The same object takes both roles, which puts program counter replies and session hooks
        // into one ordered list.
        v.programCounter = &session;
        v.session = &session;
        return v;
    }
    CDisassembly disassembly;
    CWatches watches;
    CMemoryWindow memory;
    CRegisters registers;
    CVariables variables;
    CLineTable lines;
    CSession session;
};

}  // namespace LinkTest
