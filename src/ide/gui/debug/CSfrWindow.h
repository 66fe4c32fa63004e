#pragma once

#include "ide/gui/debug/CDebugWindow.h"

class CDebugGrid;
class CSfrModel;

// The "SFR" docking window: the device's special function registers with their values; a value
// typed into a written row is sent to the target and read back.
class CSfrWindow : public CDebugWindow {
public:
    CSfrWindow(CDebugViews& views, QWidget* parent = nullptr);
    CDebugGrid& Grid() { return *m_grid; }

private:
    CSfrModel& m_model;
    CDebugGrid* m_grid;
};
