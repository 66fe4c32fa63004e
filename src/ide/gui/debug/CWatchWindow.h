#pragma once

#include "ide/gui/debug/CDebugWindow.h"

#include <functional>

class CDebugGrid;
class CWatchModel;

// The "Watch" docking window: a grid of the watched expressions (Name, "Value(Hex && Binary)",
// "Value(Dec)"); typing into a Name cell adds or replaces a watch, typing into a value cell
// writes a plain variable. Its context menu's "Delete" removes the watch of the current row.
class CWatchWindow : public CDebugWindow {
public:
    CWatchWindow(CDebugViews& views, QWidget* parent = nullptr);

    CDebugGrid& Grid() { return *m_grid; }
    // Removes the watch of the grid's current row (nothing when the row has none).
    void DeleteCurrentWatch();
    // What the context menu's "Delete" runs (the command map's DeleteWatch); unset: the
    // deletion itself.
    void SetDeleteCommand(std::function<void()> command) { m_deleteCommand = std::move(command); }

private:
    void ShowContextMenu(const QPoint& position);

    CWatchModel& m_model;
    CDebugGrid* m_grid;
    std::function<void()> m_deleteCommand;
};
