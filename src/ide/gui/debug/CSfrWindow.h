#pragma once

#include "ide/gui/debug/CDebugWindow.h"

class CDebugGrid;
class CSfrModel;
class IUserInterface;

// The "SFR" docking window: the device's special function registers with their values; a value
// typed into a written row is sent to the target and read back; a value that is not a number of
// the column's base or does not fit the register is refused with a message and not written.
class CSfrWindow : public CDebugWindow {
public:
    CSfrWindow(CDebugViews& views, IUserInterface& ui, QWidget* parent = nullptr);
    CDebugGrid& Grid() { return *m_grid; }

private:
    CSfrModel& m_model;
    IUserInterface& m_ui;
    CDebugGrid* m_grid;
};
