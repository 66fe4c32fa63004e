#pragma once

#include "ide/gui/debug/CDebugWindow.h"

class CRegisterModel;
class QTreeWidget;
class QTreeWidgetItem;

// The "Registers" docking window: a tree "Regs" with R0 to R7 of the current bank, always
// expanded.
class CRegisterWindow : public CDebugWindow {
public:
    CRegisterWindow(CDebugViews& views, QWidget* parent = nullptr);
    ~CRegisterWindow() override;
    QTreeWidget& Tree() { return *m_tree; }

private:
    void ShowModel();

    CRegisterModel& m_model;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_root;
    int m_subscription;
};
