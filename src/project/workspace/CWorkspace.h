#pragma once

#include "workspace/CFileView.h"
#include "workspace/CProjectFile.h"
#include "workspace/CProjectRecord.h"
#include "workspace/CRecentWorkspaceList.h"
#include "workspace/WorkspaceHooks.h"

#include <QString>
#include <QStringList>

class CSettingsStore;
class IUserInterface;

// The one workspace of the IDE: a main project plus up to 100 attached library sub-projects,
// each described by its workspace file. Owns the project records, the hardware-breakpoint list
// the debugger edits, the file view and the recent workspace list; applies the open project's
// `Option` section to the settings store it is given. Commands report to the user through the
// IUserInterface; a workspace file that cannot be written is reported as "Cannot write <path>"
// and the previous file stays whole, one that cannot be read as "Cannot open <path>: <reason>".
// Call from the user-interface thread.
class CWorkspace {
public:
    static inline const QString kInsertProjectName = QStringLiteral("Insert Project Name");
    static inline const QString kAskNewProject =
        QStringLiteral("Aleady exist project.Do you create new project?");
    static inline const QString kAskNewFile =
        QStringLiteral("Aleady Exist file.Do you create new file?");
    static inline const QString kNotLibraryProject = QStringLiteral("not library project");
    static inline const QString kAskStopDebugger =
        QStringLiteral("This command will stop debugger.");
    static inline const QString kTooManySources =
        QStringLiteral("Cannot add more than 100 source files!");
    static inline const QString kTooManyLibraries =
        QStringLiteral("Cannot add more than 100 library projects!");
    static inline const QString kCannotWrite = QStringLiteral("Cannot write %1");
    // The file and the reason it cannot be read.
    static inline const QString kCannotOpen = QStringLiteral("Cannot open %1: %2");
    static inline const QString kUserProfileName = QStringLiteral("brisolt.ini");

    // The outcome of the "Create Project" dialog's OK: NameMissing keeps the dialog open.
    enum class CreateResult { Created, NameMissing, Abandoned, Failed };

    // The recent list lives in brisolt.ini beside option.ini (the store's SystemPath, else the
    // system directory).
    CWorkspace(CSettingsStore& settings, IUserInterface& ui);
    CWorkspace(const CWorkspace&) = delete;
    CWorkspace& operator=(const CWorkspace&) = delete;

    void SetHooks(WorkspaceHooks hooks) { m_hooks = std::move(hooks); }

    // --- state ---
    bool IsOpen() const { return m_open; }
    bool IsLibraryProject() const;
    const CProjectRecord& Main() const { return m_main; }
    int LibraryCount() const { return static_cast<int>(m_main.m_libraries.size()); }
    const CProjectRecord& Library(int index) const;
    // The section operations on the main project's file.
    CProjectFile& Project() { return m_project; }
    const CProjectFile& Project() const { return m_project; }
    // The debugger's hardware breakpoints: loaded on open, saved by SaveWorkspace and
    // SaveHwBreakpoints, emptied on close.
    QStringList& HwBreakpoints() { return m_hwBreakpoints; }
    CFileView& FileView() { return m_fileView; }
    const CFileView& FileView() const { return m_fileView; }
    CRecentWorkspaceList& RecentList() { return m_recent; }
    // Off for a stand-in workspace made for a session (it lives in a temporary directory and
    // must not appear among the user's recent workspaces).
    void SetRecordsRecentWorkspaces(bool record) { m_recordsRecent = record; }
    bool RestoringOpenFiles() const { return m_restoringOpenFiles; }

    // --- workspace commands ---
    // Where the "Create Project" dialog's location starts.
    QString DefaultNewLocation() const;
    // The dialog's OK. An open workspace is closed first (after the questions).
    CreateResult NewWorkspace(const QString& name, const QString& location, bool makeLibrary);
    // Opens <directory><name>.tvp; an open workspace is closed first. A missing file in an
    // existing directory opens as an empty project (and is created). A file that cannot be read
    // (a directory, a FIFO or a device, no permission) or a missing directory is refused with
    // "Cannot open <path>: <reason>", leaving the open workspace, the settings and the recent
    // list as they were. False when nothing was opened.
    bool OpenWorkspace(const QString& directory, const QString& name);
    // The Open Workspace command once its file dialog returned a path (the open workspace is
    // closed by OpenWorkspace).
    bool OpenWorkspaceFile(const QString& path);
    // Recent entry 0..4: nothing for an empty entry; an unreadable file is ignored silently.
    bool OpenRecent(int index);
    // A program argument containing ".tvp" opens that workspace (true); anything else is left
    // to the caller (false).
    bool OpenFromCommandLine(const QString& argument);
    // The `Option` section from the settings store and section `HwBreakpoints`, in one write.
    bool SaveWorkspace();
    // 1 when the user refused to stop the debugger, else 0.
    int CloseWorkspace();

    // Directory and name of a workspace file path ("/w/demo.tvp" gives "/w/" and "demo").
    struct PathParts {
        QString directory;
        QString name;
    };
    static PathParts SplitWorkspacePath(const QString& path);

    // --- file commands (target project from the file view's selection) ---
    bool AddFiles(const QStringList& paths);
    bool AddNewFile(const QString& fileName);
    bool RemoveSelectedFiles();

    // --- library sub-projects ---
    CreateResult NewLibrary(const QString& name, const QString& location);
    bool AddExistingLibrary(const QString& path);
    bool RemoveSelectedLibrary();

    // --- section operations that involve workspace state ---
    bool SaveHwBreakpoints();
    void LoadHwBreakpoints();
    // The editor's documents: ignored while the saved ones are being reopened.
    void NoteOpenFile(const QString& path);
    void NoteClosedFile(const QString& path);
    void RestoreOpenFiles();
    // Style and backup type of the main project's file, read as hexadecimal into the store;
    // written from the store as decimal.
    int ReadStyle();
    int ReadBackupType();
    bool WriteStyle();
    bool WriteBackupType();

private:
    void ReportWriteFailure(const QString& path);
    CProjectFile::FailureReport Reporter();
    void ResetMainWindow();
    void RebuildFileView();
    void AddToRecentList();
    // Why a workspace file cannot be opened, or empty when it can (or can be created).
    static QString OpenFailure(const QString& path);
    bool CloseIfOpen();
    CProjectRecord* ProjectAt(int index);
    void ReloadProject(int index);
    bool WriteNewProjectFile(const QString& path, const QString& name, bool library,
                             bool withSettings);
    void ClearAllBreakpoints();
    bool WriteLibrarySection();
    bool AtSourceLimit(const CProjectFile& project, const QString& path);

    CSettingsStore& m_settings;
    IUserInterface& m_ui;
    WorkspaceHooks m_hooks;
    bool m_open = false;
    bool m_restoringOpenFiles = false;
    bool m_recordsRecent = true;
    CProjectRecord m_main;
    CProjectFile m_project;
    QStringList m_hwBreakpoints;
    CFileView m_fileView;
    CRecentWorkspaceList m_recent;
};
