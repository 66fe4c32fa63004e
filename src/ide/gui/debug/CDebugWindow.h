#pragma once

#include "debug/IDebugViews.h"

#include <QWidget>

class CDebugViews;
class QHideEvent;
class QShowEvent;

// A debug window's widget: while it is shown, the debugger queues its reads after every stop.
// User-interface thread.
class CDebugWindow : public QWidget {
public:
    CDebugWindow(CDebugViews& views, IDebugViews::Window window, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    CDebugViews& m_views;

private:
    IDebugViews::Window m_window;
};
