#include "ide/gui/debug/CDebugWindow.h"

#include "debug/CDebugViews.h"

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

void CDebugWindow::hideEvent(QHideEvent* event)
{
    m_views.SetShown(m_window, false);
    QWidget::hideEvent(event);
}
