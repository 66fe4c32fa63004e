// The main window's own commands and the shell hooks it gives the application.
#include "ide/CBrisoltApp.h"
#include "ide/gui/IDocumentArea.h"
#include "ide/gui/IWindowCommands.h"
#include "ide/gui/frame/CAboutDialog.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/COutputPane.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStatusBar>
#include <QToolBar>

// Routes command ids for the main window and packs what the application may ask of it into
// ShellHooks. A command goes to the frame's own handler first, then to the parts in the order they
// were added, and the first to claim it ends the walk; check marks are looked up along the same
// path. The hooks are lambdas that capture the frame, so they must not be called after it is gone.
// They look at m_documents and m_partHooks when called, and while one is unset they give a neutral
// answer or open a plain file dialog.
void CMainFrame::AddWindowCommands(IWindowCommands* part)
{
    if (part != nullptr) {
        m_parts.push_back(part);
    }
}

void CMainFrame::RunWindowCommand(int id)
{
    if (HandleOwnCommand(id)) {
        return;
    }
    // An id that no part claims is dropped without a message.
    for (IWindowCommands* part : m_parts) {
        if (part->HandleWindowCommand(id)) {
            return;
        }
    }
}

bool CMainFrame::WindowChecked(int id) const
{
    // Tests whether there is an answer, not what it is: a hidden tool bar yields an optional
    // holding false, which is final and is not passed on to the parts.
    if (const auto own = OwnCommandChecked(id)) {
        return *own;
    }
    for (IWindowCommands* part : m_parts) {
        if (const auto checked = part->WindowCommandChecked(id)) {
            return *checked;
        }
    }
    return false;
}

std::optional<bool> CMainFrame::OwnCommandChecked(int id) const
{
    if (auto it = m_dockToggles.find(id); it != m_dockToggles.end()) {
        // isVisibleTo tells whether the dock would show if the frame did. isVisible would report
        // false for all of them while the frame itself is hidden.
        return it->second->isVisibleTo(this);
    }
    if (auto it = m_toolBars.find(id); it != m_toolBars.end()) {
        return it->second->isVisibleTo(this);
    }
    if (id == CommandId::ViewStatusBar) {
        return statusBar()->isVisibleTo(this);
    }
    if (id == CommandId::ViewDocumentTabs) {
        const QMdiArea* area = MdiArea();
        return area != nullptr && area->viewMode() == QMdiArea::TabbedView;
    }
    return std::nullopt;
}

namespace {

// Window > Cascade: each window one title bar below and right of the one before, the active one
// last and on top, all as large as the steps leave room for (the toolkit's own cascade shrinks source views
// to their small size hint).
void CascadeDocuments(QMdiArea& area)
{
    QList<QMdiSubWindow*> windows;
    // Creation order keeps the cascade the same from one call to the next, whatever the stacking
    // was. Minimised and hidden windows take no step.
    for (QMdiSubWindow* window : area.subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized() && window->isVisible()) {
            windows << window;
        }
    }
    if (windows.isEmpty()) {
        return;
    }
    // The active window ends on top, at the last step.
    QMdiSubWindow* active = area.activeSubWindow();
    // Fails when there is no active window or it was left out above, and the order then stays as
    // it is.
    if (windows.removeOne(active)) {
        windows << active;
    }
    const QSize room = area.viewport()->size();
    const int step =
        std::max(windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr,
                                                       windows.front()) + 4,
                 16);
    // Steps beyond two fifths of the room start again at the corner.
    const int steps = std::max(1, std::min<int>(windows.size(), 1 + room.height() * 2 / 5 / step));
    // In a room of 1000 by 700 with a step of 28, three windows make three steps and a size of 944
    // by 644, so the last, at 56,56, ends exactly in the far corner. Twenty windows are held to 11
    // steps, and the height is 700 - 280 = 420, just the three-fifths minimum.
    const QSize size(std::max(room.width() - (steps - 1) * step, room.width() * 3 / 5),
                     std::max(room.height() - (steps - 1) * step, room.height() * 3 / 5));
    for (int k = 0; k < windows.size(); ++k) {
        QMdiSubWindow* window = windows[k];
        // Leaves the maximised state first, so that the geometry set next is the one shown.
        window->showNormal();
        // The remainder starts a new run: with 11 steps the twelfth window (k = 11) is back at the
        // corner.
        window->setGeometry(QRect(QPoint((k % steps) * step, (k % steps) * step), size));
        window->raise();
    }
    if (active != nullptr) {
        area.setActiveSubWindow(active);
    }
}

}  // namespace

bool CMainFrame::HandleOwnCommand(int id)
{
    using namespace CommandId;
    if (auto it = m_dockToggles.find(id); it != m_dockToggles.end()) {
        it->second->setVisible(!it->second->isVisibleTo(this));
        return true;
    }
    if (auto it = m_toolBars.find(id); it != m_toolBars.end()) {
        it->second->setVisible(!it->second->isVisibleTo(this));
        return true;
    }
    switch (id) {
    case ViewStatusBar:
        statusBar()->setVisible(!statusBar()->isVisibleTo(this));
        // Unlike docks and tool bars, a QStatusBar has no signal for a change of visibility, so
        // the toggle is refreshed by hand.
        RefreshToggle(ViewStatusBar);
        return true;
    case ViewDocumentTabs:
        SetDocumentTabs(!OwnCommandChecked(ViewDocumentTabs).value_or(false));
        RefreshToggle(ViewDocumentTabs);
        return true;
    case AppExit:
        // Goes through the close event, which can refuse; the command counts as handled either
        // way.
        close();
        return true;
    case WindowCascade:
        if (QMdiArea* area = MdiArea()) {
            CascadeDocuments(*area);
        }
        return true;
    case WindowTile:
        if (QMdiArea* area = MdiArea()) {
            area->tileSubWindows();
        }
        return true;
    case About:
        ShowAbout();
        return true;
    case FocusOutput:
        m_docks[DockOutput]->show();
        // A dock that shares its place with others can be shown and still lie behind another tab.
        // It is brought to the front before the focus goes to its text.
        m_docks[DockOutput]->raise();
        m_output->FocusCurrentText();
        return true;
    case PreviousPane:
        FocusPreviousPane();
        return true;
    default:
        return false;  // WindowNew and the recent-file list belong to the document area
    }
}

void CMainFrame::ShowAbout()
{
    CAboutDialog about(this);
    about.exec();
}

void CMainFrame::FocusPreviousPane()
{
    // The panes in order: the documents, then each shown docking window.
    std::vector<QWidget*> panes;
    if (centralWidget() != nullptr) {
        panes.push_back(centralWidget());
    }
    for (const auto& [childId, dock] : m_docks) {
        if (dock->isVisible()) {
            panes.push_back(dock);
        }
    }
    if (panes.empty()) {
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    // Focus outside all the panes counts as being in the first, so the command then goes to the
    // last pane.
    int current = 0;
    for (int i = 0; i < static_cast<int>(panes.size()); ++i) {
        // The focus usually sits in a widget deep inside the pane, so ancestors count as well as
        // the pane itself.
        if (focus != nullptr && (focus == panes[i] || panes[i]->isAncestorOf(focus))) {
            current = i;
        }
    }
    // Adding the size before taking one away keeps the index from going below zero: from pane 0 of
    // 3, (0 + 3 - 1) % 3 is 2, the last. A single pane leads back to itself.
    QWidget* target = panes[(current + panes.size() - 1) % panes.size()];
    if (auto* dock = qobject_cast<QDockWidget*>(target)) {
        // The focus belongs in the dock's content, not in the dock's own frame. A dock without
        // content ends the command below.
        target = dock->widget();
    }
    if (target == nullptr) {
        return;
    }
    // The pane itself is preferred when it accepts focus; otherwise the loop takes the first
    // visible child that does and stops on its next turn.
    QWidget* focusable = target->focusPolicy() != Qt::NoFocus ? target : nullptr;
    for (QWidget* child : target->findChildren<QWidget*>()) {
        if (focusable != nullptr) {
            break;
        }
        if (child->isVisible() && child->focusPolicy() != Qt::NoFocus) {
            focusable = child;
        }
    }
    (focusable != nullptr ? focusable : target)->setFocus(Qt::ShortcutFocusReason);
}

ShellHooks CMainFrame::BuildShellHooks()
{
    ShellHooks h;
    // The documents: asked through the document area when there is one.
    h.documentOpen = [this] { return m_documents != nullptr && m_documents->DocumentOpen(); };
    h.activeDocument = [this] {
        return m_documents != nullptr ? m_documents->ActiveDocument() : QString();
    };
    h.activeLine = [this] { return m_documents != nullptr ? m_documents->ActiveLine() : 0; };
    h.activeDocumentHasBookmarks = [this] {
        return m_documents != nullptr && m_documents->ActiveDocumentHasBookmarks();
    };
    h.selectedText = [this] {
        return m_documents != nullptr ? m_documents->SelectedText() : QString();
    };
    h.removeExecuteMarks = [this] {
        if (m_documents != nullptr) {
            m_documents->RemoveExecuteMarks();
        }
    };
    h.showExecuteLine = [this](const QString& path, int line) {
        if (m_documents != nullptr) {
            m_documents->ShowExecuteLine(path, line);
        }
    };
    h.breakpointMarksChanged = [this] {
        if (m_documents != nullptr) {
            m_documents->BreakpointMarksChanged();
        }
    };
    h.saveModifiedDocuments = [this] {
        if (m_documents != nullptr) {
            m_documents->SaveModifiedDocuments();
        }
    };
    h.openAtLine = [this](const QString& path, int line) {
        if (m_documents != nullptr) {
            m_documents->OpenAtLine(path, line);
        }
    };
    h.openDocument = [this](const QString& path) {
        if (m_documents != nullptr) {
            m_documents->OpenDocument(path);
        }
    };
    h.closeAllDocuments = [this] {
        // Without a document area there is nothing to close, so the answer is true, where the
        // other yes-or-no document hooks answer false.
        return m_documents == nullptr || m_documents->CloseAllDocuments();
    };

    // The window's own commands, then the parts'.
    h.windowCommand = [this](int id) { RunWindowCommand(id); };
    h.windowChecked = [this](int id) { return WindowChecked(id); };

    // What the parts provide, read when asked (the parts may set them after the frame exists).
    h.librarySelected = [this] {
        // The function is tested before the call because calling an empty std::function throws.
        return m_partHooks.librarySelected && m_partHooks.librarySelected();
    };
    h.findRunning = [this] { return m_partHooks.findRunning && m_partHooks.findRunning(); };
    h.resetMainWindow = [this] {
        if (m_partHooks.resetMainWindow) {
            m_partHooks.resetMainWindow();
        }
    };
    h.fileViewChanged = [this] {
        if (m_partHooks.fileViewChanged) {
            m_partHooks.fileViewChanged();
        }
    };
    h.chooseHexFile = [this] {
        if (m_partHooks.chooseHexFile) {
            // The part's answer is final, even an empty one, so a user who cancels there is not
            // asked a second time by the dialog below.
            return m_partHooks.chooseHexFile();
        }
        return QFileDialog::getOpenFileName(this, tr("Download && Run"), QString(),
                                            tr("HEX Files (*.hex *.HEX);;All Files (*)"));
    };
    h.chooseMacroFile = [this] {
        if (m_partHooks.chooseMacroFile) {
            return m_partHooks.chooseMacroFile();
        }
        return QFileDialog::getOpenFileName(this, tr("Macro"), QString(),
                                            tr("Macro Files (*.mac *.MAC);;All Files (*)"));
    };
    return h;
}
