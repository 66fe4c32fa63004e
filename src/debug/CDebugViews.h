#pragma once

#include "debug/IDebugViews.h"
#include "debuginfo/CMemoryModel.h"
#include "debuginfo/CRegisterModel.h"
#include "debuginfo/CSymbolLookup.h"
#include "debuginfo/CWatchModel.h"
#include "link/ITargetViews.h"

#include <array>
#include <atomic>
#include <functional>

class CDebugInfo;
class CProjectFile;
class ICommandQueue;
class IFrameSink;
class IUserInterface;

// The debug windows' models as one piece: the watch window with its symbol lookup, the SFR and
// register windows, the memory window and the disassembly window, with which of them are shown. The
// debugger drives them through IDebugViews; the link reaches them through the LinkViews they give;
// the Qt windows show them. User-interface thread only.
class CDebugViews : public IDebugViews, private IDisassemblyRefresh {
public:
    // `sessionActive`: a workspace is open and a session runs; `targetStopped`: it is stopped;
    // `programCounter`: where the target last stopped (read by the symbol lookup on any thread).
    // The watch reads go out through `sink`; the watch list is the project's.
    CDebugViews(CDebugInfo& info, CProjectFile& project, ICommandQueue& queue, IFrameSink& sink,
                IUserInterface& ui, std::function<bool()> sessionActive,
                std::function<bool()> targetStopped, CSymbolLookup::ProgramCounter programCounter);

    // The windows for the link (its other members are the caller's to fill).
    LinkViews Views();

    void SetShown(Window window, bool shown) { m_shown[window] = shown; }
    // A workspace is open and a session runs (the windows edit and fill on scroll only then).
    bool SessionActive() const { return m_sessionActive && m_sessionActive(); }
    // The device option decides the SFR rows; the compiler style the symbol lookup.
    void SetDeviceOption(const QString& option);
    void SetCompilerStyle(int style) { m_symbols.SetCompilerStyle(style); }
    // The symbol lookup of the reader of kStyleClassic or kStyleKeil, owned by the caller.
    void SetSymbolSource(int compilerStyle, const ISymbolSource* source)
    {
        m_symbols.SetSource(compilerStyle, source);
    }
    // What redraws the windows at the end of a stop's refresh (the Qt windows' hook).
    void SetRedraw(std::function<void()> redraw) { m_redraw = std::move(redraw); }
    // Rows of the disassembly grid in view.
    void SetDisassemblyRows(int rows) { m_disassemblyRows = rows; }

    CWatchModel& Watches() { return m_watches; }
    const CSymbolLookup& Symbols() const { return m_symbols; }
    // Where the readers of the Classic and KEIL styles plug their lookups in.
    CSymbolLookup& Symbols() { return m_symbols; }
    CRegisterViews& Registers() { return m_registers; }
    CMemoryModel& Memory() { return m_memory; }
    // Empties every window for a new project: nothing of the last program stays in view.
    void Clear();

    // ---- IDebugViews ----
    bool Shown(Window window) const override { return m_shown[window].load(); }
    void StoppedAt(int programCounter) override;
    void SessionStarting(const QString& deviceOption, int compilerStyle) override;
    void QueueWatchReads() override;
    void QueueMemoryRefresh() override;
    void RedrawAfterStop() override;

private:
    void RefreshAroundProgramCounter() override;

    CDebugInfo& m_info;
    CSymbolLookup m_symbols;
    std::atomic<int> m_registerBank{0};
    CWatchModel m_watches;
    CRegisterViews m_registers;
    CMemoryModel m_memory;
    std::array<std::atomic<bool>, 5> m_shown{};
    int m_disassemblyRows = 20;
    int m_programCounter = 0;
    std::function<void()> m_redraw;
    std::function<bool()> m_sessionActive;
};
