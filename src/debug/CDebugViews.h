#pragma once

#include "debug/IDebugViews.h"
#include "debuginfo/CMemoryModel.h"
#include "debuginfo/CRegisterModel.h"
#include "link/ITargetViews.h"

#include <array>
#include <atomic>
#include <functional>

class CDebugInfo;
class ICommandQueue;
class IUserInterface;

// The debug windows' models as one piece: the SFR and register windows, the memory window and
// the disassembly window, with which of them are shown. The debugger drives them through
// IDebugViews; the link reaches them through the LinkViews they give; the Qt windows show them.
// User-interface thread only.
class CDebugViews : public IDebugViews, private IDisassemblyRefresh {
public:
    // `sessionActive`: a workspace is open and a session runs; `targetStopped`: it is stopped.
    CDebugViews(CDebugInfo& info, ICommandQueue& queue, IUserInterface& ui,
                std::function<bool()> sessionActive, std::function<bool()> targetStopped);

    // The windows for the link (its other members are the caller's to fill).
    LinkViews Views();

    void SetShown(Window window, bool shown) { m_shown[window] = shown; }
    // The device option decides the SFR rows.
    void SetDeviceOption(const QString& option);
    // What redraws the windows at the end of a stop's refresh (the Qt windows' hook).
    void SetRedraw(std::function<void()> redraw) { m_redraw = std::move(redraw); }
    // Rows of the disassembly grid in view.
    void SetDisassemblyRows(int rows) { m_disassemblyRows = rows; }

    CRegisterViews& Registers() { return m_registers; }
    CMemoryModel& Memory() { return m_memory; }

    // ---- IDebugViews ----
    bool Shown(Window window) const override { return m_shown[window].load(); }
    void StoppedAt(int programCounter) override;
    void ResetWatches() override;
    void QueueWatchReads() override;
    void QueueMemoryRefresh() override;
    void RedrawAfterStop() override;

private:
    void RefreshAroundProgramCounter() override;

    CDebugInfo& m_info;
    CRegisterViews m_registers;
    CMemoryModel m_memory;
    std::array<std::atomic<bool>, 5> m_shown{};
    int m_disassemblyRows = 20;
    int m_programCounter = 0;
    std::function<void()> m_redraw;
};
