/*
 * Creates the debug windows without a Qt parent, hands them out by dock id for the frame to dock,
 * and carries out the commands that belong to them. A docked window belongs to its Qt parent from
 * then on. The QPointer members turn null when such a window is destroyed, so the destructor can
 * tell what is left for it to delete. Dialogs are run modally inside HandleWindowCommand, which
 * returns only once they are closed.
 */
#include "ide/gui/debug/CDebugWindowCommands.h"

#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "ide/gui/debug/CDisassemblyWindow.h"
#include "ide/gui/debug/CHardwareConfigurationSheet.h"
#include "ide/gui/debug/CHwBreakpointDlg.h"
#include "ide/gui/debug/CMemoryWindow.h"
#include "ide/gui/debug/CRegisterWindow.h"
#include "ide/gui/debug/CSfrWindow.h"
#include "ide/gui/debug/CWatchWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>

CDebugWindowCommands::CDebugWindowCommands(CBrisoltApp& app, QWidget* dialogParent)
    : m_app(app),
      m_dialogParent(dialogParent),
      m_watch(new CWatchWindow(app.Views())),
      m_sfr(new CSfrWindow(app.Views(), app.Ui())),
      m_registers(new CRegisterWindow(app.Views())),
      m_disassembly(new CDisassemblyWindow(app.Views(), app.DebugInfo().Disassembly())),
      m_memory(new CMemoryWindow(app.Views(), [&app] { return app.Settings().m_Device; }))
{
    // The window's own delete goes through the command map; DeleteCurrentWatch runs when the id
    // reaches HandleWindowCommand.
    m_watch->SetDeleteCommand([&app] { app.Commands().Execute(CommandId::DeleteWatch); });
    m_chooseSaveFile = [this](const QString& directory, const QString& suggested) {
        return QFileDialog::getSaveFileName(m_dialogParent, QString(),
                                            QDir(directory).filePath(suggested),
                                            QStringLiteral("Text(*.*)"));
    };
}

CDebugWindowCommands::~CDebugWindowCommands()
{
    for (QWidget* window :
         {static_cast<QWidget*>(m_watch), static_cast<QWidget*>(m_sfr),
          static_cast<QWidget*>(m_registers), static_cast<QWidget*>(m_disassembly),
          static_cast<QWidget*>(m_memory)}) {
        // A null entry has already been destroyed, and a window with a parent is left for that
        // parent to delete.
        if (window != nullptr && window->parent() == nullptr) {
            delete window;
        }
    }
}

QWidget* CDebugWindowCommands::Window(int dockId) const
{
    // A known dock id also gives null once its window has been destroyed.
    switch (dockId) {
    case MemoryDock:
        return m_memory;
    case WatchDock:
        return m_watch;
    case DisassemblyDock:
        return m_disassembly;
    case SfrDock:
        return m_sfr;
    case RegistersDock:
        return m_registers;
    default:
        return nullptr;
    }
}

bool CDebugWindowCommands::HandleWindowCommand(int commandId)
{
    // True means that the id belongs here, not that something was done: a cancelled dialog or file
    // choice still counts as handled.
    switch (commandId) {
    case CommandId::HwBreakpoint: {
        CHwBreakpointDlg dialog(m_app.Workspace(), m_app.Settings().m_Device, m_dialogParent);
        dialog.exec();
        return true;
    }
    case CommandId::SaveMemory:
        SaveMemory();
        return true;
    case CommandId::DeleteWatch:
        m_watch->DeleteCurrentWatch();
        return true;
    case CommandId::HardwareConfiguration: {
        CHardwareConfigurationSheet sheet(m_app.Settings(), m_app.Workspace(), m_app.Ui(),
                                          m_dialogParent);
        sheet.exec();
        return true;
    }
    default:
        return false;
    }
}

void CDebugWindowCommands::SaveMemory()
{
    CMemoryModel& memory = m_app.Views().Memory();
    // The area is checked before a file is asked for, so a refused area never opens the chooser.
    if (!memory.CheckSaveArea()) {
        return;
    }
    const QString directory = m_app.Workspace().Main().m_directory;
    const QString path =
        m_chooseSaveFile(directory, memory.SuggestedSaveName(QDateTime::currentDateTime()));
    if (!path.isEmpty()) {
        memory.SaveMemory(path);
    }
}
