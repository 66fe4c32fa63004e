#pragma once

#include "ide/gui/debug/CDebugWindow.h"

class CDebugGrid;
class CDisassemblyModel;

// The "Disassemble" docking window: one row per line-table entry (Address, Function Offset,
// Disassembly), filled around the program counter after a stop, with its row highlighted, and
// filled as the user scrolls while a session is active.
class CDisassemblyWindow : public CDebugWindow {
public:
    CDisassemblyWindow(CDebugViews& views, CDisassemblyModel& model, QWidget* parent = nullptr);
    ~CDisassemblyWindow() override;
    CDebugGrid& Grid() { return *m_grid; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ScrollToModel();
    void Scrolled(int value);

    CDisassemblyModel& m_model;
    CDebugGrid* m_grid;
    int m_subscription;
    bool m_scrollingToModel = false;
};
