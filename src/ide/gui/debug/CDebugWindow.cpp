#include "ide/gui/debug/CDebugWindow.h"

#include "debug/CDebugViews.h"

#include <QHideEvent>

CDebugWindow::CDebugWindow(CDebugViews& views, IDebugViews::Window window, QWidget* parent)
    : QWidget(parent),
      m_views(views),
      m_window(window)
{}

void CDebugWindow::showEvent(QShowEvent* event)
{
    m_views.SetShown(m_window, true);
    QWidget::showEvent(event);
}

// A minimised main window hides its docks by itself: they still count as shown.
void CDebugWindow::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous()) {
        m_views.SetShown(m_window, false);
    }
    QWidget::hideEvent(event);
}
