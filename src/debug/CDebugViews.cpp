/*
 * Holds the models behind the debug windows and passes session events on to them. The watches
 * resolve names through the symbol lookup kept here, and Views gives the link pointers into this
 * object, which must outlive their use. StoppedAt has to come before the disassembly refresh,
 * which is centred on the program counter it stores. SFR changes feed the register bank back to
 * the symbol lookup.
 */
#include "debug/CDebugViews.h"

#include "debuginfo/CDebugInfo.h"

CDebugViews::CDebugViews(CDebugInfo& info, CProjectFile& project, ICommandQueue& queue,
                         IFrameSink& sink, IUserInterface& ui, std::function<bool()> sessionActive,
                         std::function<bool()> targetStopped,
                         CSymbolLookup::ProgramCounter programCounter)
    : m_info(info),
      m_symbols(info.Cdb(), std::move(programCounter)),
      m_watches(m_symbols, project, queue, sink),
      m_registers(queue, sessionActive),
      m_memory(info.Lines(), queue, ui, sessionActive, std::move(targetStopped)),
      m_sessionActive(sessionActive)
{
    // Moved only here, after the members above have taken their copies.
    m_watches.SetSessionActive(std::move(sessionActive));
    // Register values of the New style read the bank the last SFR read shows; the lookup may run
    // on the sequencer's worker, so it reads a copy.
    m_symbols.SetRegisterBank([this] { return m_registerBank.load(); });
    m_registers.Sfr().Changes().Subscribe([this] {
        const int psw = m_registers.LastPsw();
        // Bits 3 and 4 of PSW select the bank: 0x10 gives 2. A negative value, meaning no PSW,
        // falls back to bank 0.
        m_registerBank.store(psw < 0 ? 0 : (psw >> 3) & 3);
    });
}

LinkViews CDebugViews::Views()
{
    LinkViews views;
    views.disassembly = this;
    views.watches = &m_watches;
    views.variables = &m_symbols;
    views.memory = &m_memory;
    views.registers = &m_registers;
    views.lines = &m_info.Lines();
    return views;
}

void CDebugViews::SetDeviceOption(const QString& option)
{
    m_registers.Sfr().SetDeviceOption(option);
}

void CDebugViews::Clear()
{
    m_watches.Clear();
    m_registers.Sfr().Clear();
    m_registers.Registers().Clear();
    m_memory.Clear();
    // The disassembly belongs to m_info, so it is emptied there.
    m_info.Disassembly().Clear();
}

void CDebugViews::StoppedAt(int programCounter)
{
    m_programCounter = programCounter;
    m_registers.Sfr().SetProgramCounter(programCounter);
}

void CDebugViews::SessionStarting(const QString& deviceOption, int compilerStyle)
{
    SetDeviceOption(deviceOption);
    SetCompilerStyle(compilerStyle);
    m_watches.Clear();
}

void CDebugViews::QueueWatchReads()
{
    m_watches.AddProjectWatches();
}

void CDebugViews::QueueMemoryRefresh()
{
    m_memory.Refresh();
}

void CDebugViews::RedrawAfterStop()
{
    // The hook is optional; without one, nothing is redrawn.
    if (m_redraw) {
        m_redraw();
    }
}

void CDebugViews::RefreshAroundProgramCounter()
{
    m_info.Disassembly().Refresh(m_programCounter, m_disassemblyRows);
}
