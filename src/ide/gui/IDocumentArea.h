#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

// A diagnostic of the last build in a source file: its full path and 0-based line.
struct SourceDiagnostic {
    QString path;
    int lineIndex = 0;
    bool error = true;  // else a warning
};

// The main window's source documents (the MDI area of editors) as the frame and the shell see
// them: what the enabling rules read, where the debugger's execute line and the workspace's
// breakpoints are shown, and the questions asked before documents close. User-interface thread.
class IDocumentArea {
public:
    virtual ~IDocumentArea() = default;

    // The frame's central widget.
    virtual QWidget* Widget() = 0;

    virtual bool DocumentOpen() const = 0;
    // The active source view's file (empty when none), its caret line (0-based), its selection.
    virtual QString ActiveDocument() const = 0;
    virtual int ActiveLine() const = 0;
    virtual QString SelectedText() const = 0;
    // The active source view has at least one bookmark mark.
    virtual bool ActiveDocumentHasBookmarks() const = 0;

    // Opens the file (or activates its view) and puts the caret on the line.
    virtual void OpenDocument(const QString& path) = 0;
    virtual void OpenAtLine(const QString& path, int lineIndex) = 0;

    // The debugger's execute line: one marker at a time, the document opened and scrolled to it.
    virtual void ShowExecuteLine(const QString& path, int lineIndex) = 0;
    virtual void RemoveExecuteMarks() = 0;
    // The workspace's breakpoint lists changed: every open view redraws its breakpoint marks.
    virtual void BreakpointMarksChanged() = 0;

    // Saves every modified document (before a build).
    virtual void SaveModifiedDocuments() = 0;
    // Closes every document; a modified one asks first. False when the user cancelled.
    virtual bool CloseAllDocuments() = 0;

    // File > Recent Files: the menu texts of the list's entries (an empty text for an empty
    // entry), and opening entry `index`.
    virtual QStringList RecentFileNames() const { return {}; }
    // The last build's diagnostics, marked in the margin of their files' views now and when they
    // open later; an empty list removes the marks.
    virtual void ShowBuildDiagnostics(const std::vector<SourceDiagnostic>& /*diagnostics*/) {}
    // The active source view types over the text (Insert switched it): the OVR indicator.
    virtual bool ActiveOverwrite() const { return false; }
    virtual void OpenRecentFile(int /*index*/) {}
};
