#pragma once

#include "debuginfo/CCdbReader.h"
#include "debuginfo/CDisassemblyModel.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/DebugProject.h"
#include "settings/CompilerStyle.h"

class IDebugReader;
class IUserInterface;

// The debug information of the session: the CDB table, the code image with its line table, and
// the disassembly window's rows. LoadDebugInfo replaces them at each session start.
class CDebugInfo {
public:
    explicit CDebugInfo(IUserInterface& ui);

    // The readers of kStyleClassic and kStyleKeil, owned by the caller; null leaves that style
    // without one.
    void SetReader(int compilerStyle, IDebugReader* reader);

    // Session start: computes the code top from the HEX file, runs the reader of the project's
    // compiler style, then reloads the code image and rebuilds the line table. Returns 1 when the
    // table was rebuilt, 0 when the style has no reader, -1 on a failure the user has been told
    // of (the reader's, or a HEX file that cannot be opened), the previous image and table kept.
    int LoadDebugInfo(const DebugProject& project);

    int CodeTop() const { return m_lines.CodeTop(); }
    CCdbReader& Cdb() { return m_cdb; }
    const CCdbReader& Cdb() const { return m_cdb; }
    CLineTable& Lines() { return m_lines; }
    const CLineTable& Lines() const { return m_lines; }
    CDisassemblyModel& Disassembly() { return m_disassembly; }

private:
    IUserInterface& m_ui;
    CCdbReader m_cdb;
    CLineTable m_lines;
    CDisassemblyModel m_disassembly;
    IDebugReader* m_classic = nullptr;
    IDebugReader* m_keil = nullptr;
};
