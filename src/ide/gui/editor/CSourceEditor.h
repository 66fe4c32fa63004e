#pragma once

#include "ide/gui/editor/SourceText.h"

#include <Qsci/qsciscintilla.h>

#include <QList>
#include <QSet>

#include <cstdint>

class CBrisoltApp;
class CSourceLexer;
class QMenu;

// One source document and its view: the text with its file's encoding and line ends, the file
// time of the last load or save, the do-not-ask flag of the outside-change check, and the
// breakpoint, bookmark and execute-line marks in the margin. Marks move with the lines they are
// on while the text is edited; the breakpoint marks agree with the workspace's list, which keeps
// the lines of the file as last saved. The caret position goes to the line pane. Loading and
// saving are the document area's. User-interface thread.
class CSourceEditor : public QsciScintilla {
    Q_OBJECT
public:
    enum Marker {
        MarkBreakpoint = 0,
        MarkBookmark = 1,
        MarkExecute = 2,
        MarkExecuteBackground = 3,
        MarkBuildError = 4,
        MarkBuildWarning = 5
    };
    static inline const QString kReadOnlyNotice = QStringLiteral("Document now read-only!");
    static inline const QString kLinePaneFormat = QStringLiteral("Ln %1,Col %2");

    CSourceEditor(CBrisoltApp& app, QWidget* parent = nullptr);
    ~CSourceEditor() override;

    // ---- the document ----
    QString Path() const { return m_path; }
    void SetPath(const QString& path) { m_path = path; }
    // The file's text as read; the undo history starts afresh.
    void SetDocument(const SourceText& source);
    // The file read again: the whole text replaced in one step the user can undo.
    void ReplaceDocument(const SourceText& source);
    // The whole text, NUL characters included (text() stops at the first).
    QString DocumentText() const;
    const SourceText& Format() const { return m_format; }
    void SetFormat(const SourceText& format) { m_format = format; }
    std::int64_t FileTime() const { return m_fileTime; }
    void SetFileTime(std::int64_t time) { m_fileTime = time; }
    bool DoNotAsk() const { return m_doNotAsk; }
    void SetDoNotAsk() { m_doNotAsk = true; }

    // ---- the settings: font and colours ----
    void ApplySettings();

    // ---- marks ----
    // The initial marking: breakpoints and bookmarks of the workspace lists for this file.
    void MarkFromWorkspace();
    // The workspace's breakpoint list changed (a toggle, Clear All, a save).
    void SyncBreakpointMarks();
    QList<int> BreakpointLines() const { return MarkedLines(MarkBreakpoint); }
    QList<int> BookmarkLines() const { return MarkedLines(MarkBookmark); }
    QList<int> ExecuteLines() const { return MarkedLines(MarkExecute); }
    // The last build's diagnostics in this file (0-based lines), replacing earlier ones.
    void MarkBuildDiagnostics(const QList<int>& errorLines, const QList<int>& warningLines);
    QList<int> BuildErrorLines() const { return MarkedLines(MarkBuildError); }
    QList<int> BuildWarningLines() const { return MarkedLines(MarkBuildWarning); }
    void MarkExecuteLine(int line);
    void ClearExecuteLines();
    void GoToLine(int line);
    void ToggleBookmark();
    bool HasBookmarks() const;
    void NextBookmark();
    void PreviousBookmark();
    void ClearAllBookmarks();
    // Toggles the breakpoint of a line through the debugger (which refuses while the target
    // runs and keeps the workspace list).
    void ToggleBreakpointAt(int line);

    // ---- view ----
    int CaretLine() const;
    int LinesOnScreen() const;
    void ShowCaretPosition();
    void ToggleReadOnly();
    // The context menu's items, built for the current state (the caller owns it).
    QMenu* CreateContextMenu();

signals:
    // Read Only was switched (the document's title shows it).
    void readOnlyChanged(bool readOnly);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QList<int> MarkedLines(int marker) const;
    QSet<int> ListedBreakpointLines() const;  // 1-based
    void CentreLine(int line);
    void SetupMargins();
    void FitNumberMargin();
    void SetupShortcuts();

    CBrisoltApp& m_app;
    CSourceLexer* m_lexer;
    QString m_path;
    SourceText m_format;
    std::int64_t m_fileTime = 0;
    bool m_doNotAsk = false;
    // The list's lines for this file when the marks last agreed with it.
    QSet<int> m_listedBreakpoints;
};
