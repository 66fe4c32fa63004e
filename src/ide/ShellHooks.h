#pragma once

#include <QString>

#include <functional>

// What Brisolt's shell asks of its windows: the state of the editor and the project tree that
// the enabling rules read, the commands only a window can carry out (documents, editing, views,
// dialogs), and the editor's marks. The Qt main window fills them in; without a window (batch
// runs, tests) an empty hook answers "nothing" and does nothing. User-interface thread.
struct ShellHooks {
    // ---- state ----
    std::function<bool()> documentOpen;
    // The active source view's file (empty when none) and its caret line (0-based).
    std::function<QString()> activeDocument;
    std::function<int()> activeLine;
    // The active source view has a bookmark mark (Next, Previous, Clear All Bookmarks).
    std::function<bool()> activeDocumentHasBookmarks;
    // The active view's selected text (Add to Watch).
    std::function<QString()> selectedText;
    // The project tree's selection is a library sub-project.
    std::function<bool()> librarySelected;
    // A Find in Files search runs.
    std::function<bool()> findRunning;

    // ---- the windows' own commands: documents, editing, views, dialogs, MDI ----
    std::function<void(int commandId)> windowCommand;
    // The checked state of a window's own command (view toggles, Read Only).
    std::function<bool(int commandId)> windowChecked;

    // ---- choices the user makes in a dialog; empty: cancelled ----
    std::function<QString()> chooseHexFile;    // Emulation > Download && Run
    std::function<QString()> chooseMacroFile;  // Ctrl+M

    // ---- the editor ----
    std::function<void()> removeExecuteMarks;
    std::function<void(const QString& path, int lineIndex)> showExecuteLine;
    std::function<void()> breakpointMarksChanged;
    std::function<void()> saveModifiedDocuments;
    std::function<void(const QString& path, int lineIndex)> openAtLine;
    std::function<void(const QString& path)> openDocument;
    // False when the user kept a document open (Cancel on its save question).
    std::function<bool()> closeAllDocuments;
    // The main window's panes are reset before a workspace opens; the project tree changed.
    std::function<void()> resetMainWindow;
    std::function<void()> fileViewChanged;
};
