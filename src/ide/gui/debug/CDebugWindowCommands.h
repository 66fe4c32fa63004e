#pragma once

#include "ide/gui/IWindowCommands.h"
#include "ide/gui/debug/CDisassemblyWindow.h"
#include "ide/gui/debug/CMemoryWindow.h"
#include "ide/gui/debug/CRegisterWindow.h"
#include "ide/gui/debug/CSfrWindow.h"
#include "ide/gui/debug/CWatchWindow.h"

#include <QPointer>
#include <QString>

#include <functional>

class CBrisoltApp;

// Brisolt's debug windows and the commands only they carry out: H/W Breakpoint, Save Memory,
// the watch window's Delete and Hardware Configuration. The frame docks the windows it gets
// here by their dock ids; a window the frame has not taken is deleted with this object.
// User-interface thread.
class CDebugWindowCommands : public IWindowCommands {
public:
    enum DockId {
        MemoryDock = 123,
        WatchDock = 124,
        DisassemblyDock = 125,
        SfrDock = 126,
        RegistersDock = 129,
    };
    // Save Memory's file chooser: (directory, suggested name) -> the chosen path, empty when
    // cancelled.
    using SaveFileChooser =
        std::function<QString(const QString& directory, const QString& suggestedName)>;

    // `dialogParent` owns the dialogs (the main window); may be null.
    explicit CDebugWindowCommands(CBrisoltApp& app, QWidget* dialogParent = nullptr);
    ~CDebugWindowCommands() override;
    CDebugWindowCommands(const CDebugWindowCommands&) = delete;
    CDebugWindowCommands& operator=(const CDebugWindowCommands&) = delete;

    // The window of a dock id; null for another id.
    QWidget* Window(int dockId) const;
    CWatchWindow& Watch() const { return *m_watch; }
    CSfrWindow& Sfr() const { return *m_sfr; }
    CRegisterWindow& Registers() const { return *m_registers; }
    CDisassemblyWindow& Disassembly() const { return *m_disassembly; }
    CMemoryWindow& Memory() const { return *m_memory; }

    void SetSaveFileChooser(SaveFileChooser chooser) { m_chooseSaveFile = std::move(chooser); }

    bool HandleWindowCommand(int commandId) override;

private:
    void SaveMemory();

    CBrisoltApp& m_app;
    QWidget* m_dialogParent;
    SaveFileChooser m_chooseSaveFile;
    QPointer<CWatchWindow> m_watch;
    QPointer<CSfrWindow> m_sfr;
    QPointer<CRegisterWindow> m_registers;
    QPointer<CDisassemblyWindow> m_disassembly;
    QPointer<CMemoryWindow> m_memory;
};
