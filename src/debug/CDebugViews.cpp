#include "debug/CDebugViews.h"

#include "debuginfo/CDebugInfo.h"

CDebugViews::CDebugViews(CDebugInfo& info, ICommandQueue& queue, IUserInterface& ui,
                         std::function<bool()> sessionActive, std::function<bool()> targetStopped)
    : m_info(info),
      m_registers(queue, sessionActive),
      m_memory(info.Lines(), queue, ui, sessionActive, std::move(targetStopped))
{}

LinkViews CDebugViews::Views()
{
    LinkViews views;
    views.disassembly = this;
    views.memory = &m_memory;
    views.registers = &m_registers;
    views.lines = &m_info.Lines();
    return views;
}

void CDebugViews::SetDeviceOption(const QString& option)
{
    m_registers.Sfr().SetDeviceOption(option);
}

void CDebugViews::StoppedAt(int programCounter)
{
    m_programCounter = programCounter;
    m_registers.Sfr().SetProgramCounter(programCounter);
}

void CDebugViews::ResetWatches()
{}

void CDebugViews::QueueWatchReads()
{}

void CDebugViews::QueueMemoryRefresh()
{
    m_memory.Refresh();
}

void CDebugViews::RedrawAfterStop()
{
    if (m_redraw) {
        m_redraw();
    }
}

void CDebugViews::RefreshAroundProgramCounter()
{
    m_info.Disassembly().Refresh(m_programCounter, m_disassemblyRows);
}
