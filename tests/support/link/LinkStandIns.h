/*
 * Records what the target link hands to its surroundings and answers its questions from tables
 * that a test fills in. A test sets the public members, gives the link the pointers from
 * CStandIns::Views(), lets it run and then reads the records back. Lists guarded by a mutex are
 * returned as copies, so they can be read while another thread still records. The tables and plain
 * fields have no lock, so fill them before another thread uses them. The window classes also count
 * calls from foreign threads, measured against the thread that constructed them, so build
 * CStandIns on the thread that plays the user interface.
 */
#pragma once

#include "host/Paths.h"

// Stand-ins for what later parts of the debugger implement (line table, windows, watch
// evaluator, run-state hooks): they record what the link hands them and answer from tables.

#include "link/IFrameSink.h"
#include "link/ILineAddressLookup.h"
#include "link/ISessionHooks.h"
#include "link/ITargetViews.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace LinkTest {

// Collects everything the protocol sends: texts as they are, raw bytes one call each.
class CRecordingSink : public IFrameSink {
public:
    void SendText(const QByteArray& text) override { m_bytes += text; }
    void WriteRawByte(std::uint8_t byte) override
    {
        m_bytes += static_cast<char>(byte);
        ++m_rawWrites;
    }
    // Empties the buffer as it hands it over, so each call returns just what was sent since the
    // one before. The count m_rawWrites is not reset and runs over the whole life of the sink.
    QByteArray Take()
    {
        QByteArray b = m_bytes;
        m_bytes.clear();
        return b;
    }
    QByteArray m_bytes;
    int m_rawWrites = 0;
};

// Answers from m_addresses, whose keys pair a bare file name with a line. An entry stored under a
// name with directories would not be matched by the stripped name.
class CLineAddresses : public ILineAddressLookup {
public:
    int FindAddress(const QString& fileName, int line) const override
    {
        ++m_lookups;
        // Sources known by their file names, as a table of bare names finds them.
        auto it = m_addresses.find({Host::FileNameOf(fileName), line});
        return it == m_addresses.end() ? -1 : it->second;
    }
    std::map<std::pair<QString, int>, int> m_addresses;
    // Counts misses as well as hits. It is mutable because the lookup is const.
    mutable std::atomic<int> m_lookups{0};
};

class CVariables : public IVariableLocator {
public:
    // The name must match a key exactly, including upper and lower case; an unknown name gives an
    // empty optional.
    std::optional<VariableLocation> LocateVariable(const QString& name) const override
    {
        auto it = m_variables.find(name);
        return it == m_variables.end() ? std::nullopt : std::optional(it->second);
    }
    std::map<QString, VariableLocation> m_variables;
};

// Counts the calls that arrive on another thread than the one that made the window: the
// windows belong to the user-interface thread, and the link must hand its calls over.
class CThreadWitness {
public:
    int CallsOffItsThread() const { return m_callsOffItsThread.load(); }

protected:
    // Counts instead of asserting, so a call on the wrong thread still gets its answer and the
    // test judges the total at the end. The counter is atomic because the calls it counts come
    // from other threads.
    void Witness() const
    {
        if (std::this_thread::get_id() != m_thread) {
            ++m_callsOffItsThread;
        }
    }

private:
    // Taken while the object is constructed, so the constructing thread is the one that owns the
    // window.
    const std::thread::id m_thread = std::this_thread::get_id();
    mutable std::atomic<int> m_callsOffItsThread{0};
};

// Both kinds of reply go into one list in order of arrival, told apart by the prefixes "Sfr:" and
// "Regi:".
class CRegisters : public IRegisterViews, public CThreadWitness {
public:
    void ReceiveSfrReply(const QString& reply) override { Record("Sfr:" + reply); }
    void ReceiveRegisterReply(const QString& reply) override { Record("Regi:" + reply); }
    // An unknown name gives -1, which keeps it distinct from an entry with address 0.
    int SfrAddress(const QString& name) const override
    {
        Witness();
        auto it = m_sfrs.find(name);
        return it == m_sfrs.end() ? -1 : it->second;
    }
    int LastPsw() const override
    {
        Witness();
        return m_psw;
    }
    QStringList Received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    std::map<QString, int> m_sfrs;
    int m_psw = 0;

protected:
    void Record(const QString& text)
    {
        Witness();
        std::lock_guard lock(m_mutex);
        m_received << text;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_received;
};

// Reports the space the test put in m_space and keeps a full copy of each 512-byte block, oldest
// first.
class CMemoryWindow : public IMemoryWindow, public CThreadWitness {
public:
    int SelectedSpace() const override
    {
        Witness();
        return m_space;
    }
    void ReceiveBlock(const std::array<std::uint8_t, 512>& block) override
    {
        Witness();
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

class CDisassembly : public IDisassemblyRefresh, public CThreadWitness {
public:
    void RefreshAroundProgramCounter() override
    {
        Witness();
        ++m_refreshes;
    }
    std::atomic<int> m_refreshes{0};
};

// A watch evaluator whose passes answer from a script.
class CWatches : public IWatchEvaluator, public CThreadWitness {
public:
    void StoreValue(const QString& expression, const QString& payload) override
    {
        Record("Store:" + expression + "=" + payload);
    }
    // Both kinds of pass share m_startResult. It stays as set until the test changes it, and the
    // default Done ends a pass at its start.
    Pass StartEvaluation(Kind kind, const QString& expression) override
    {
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
    std::atomic<Pass> m_startResult{Pass::Done};
    std::atomic<Pass> m_continueResult{Pass::Done};

protected:
    // The thread is checked before the lock is taken, since the witness counter is atomic and
    // needs none.
    void Record(const QString& text)
    {
        Witness();
        std::lock_guard lock(m_mutex);
        m_calls << text;
    }

private:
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
    // The event is recorded before the script runs, so "pc:" comes ahead of whatever the script
    // causes. Record has released the mutex by then, so the script may call Events() or Saw()
    // without a deadlock.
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
    // Compares whole entries, so a program counter event is found only with its reply, as "pc:"
    // followed by the exact text.
    bool Saw(const QString& event) const { return Events().contains(event); }

    std::atomic<bool> m_workspaceOpen{true};
    std::function<void(const QString&)> m_onProgramCounter;

protected:
    void Record(const QString& text)
    {
        std::lock_guard lock(m_mutex);
        m_events << text;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// All stand-ins wired into a LinkViews.
struct CStandIns {
    // The pointers lead into this struct, so it must stay in place and outlive their use. The
    // session fills two roles, the hooks and the program counter handler, which puts both kinds of
    // event in one ordered list.
    LinkViews Views()
    {
        LinkViews v;
        v.disassembly = &disassembly;
        v.watches = &watches;
        v.memory = &memory;
        v.registers = &registers;
        v.variables = &variables;
        v.lines = &lines;
        v.programCounter = &session;
        v.session = &session;
        return v;
    }
    // Calls that reached a window on another thread than the user-interface thread.
    int WindowCallsOffTheirThread() const
    {
        // Only these four derive from CThreadWitness; calls to the session, the variables and the
        // line table are not counted by thread.
        return disassembly.CallsOffItsThread() + watches.CallsOffItsThread() +
               memory.CallsOffItsThread() + registers.CallsOffItsThread();
    }
    CDisassembly disassembly;
    CWatches watches;
    CMemoryWindow memory;
    CRegisters registers;
    CVariables variables;
    CLineAddresses lines;
    CSession session;
};

}  // namespace LinkTest
