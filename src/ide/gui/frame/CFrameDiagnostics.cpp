// The frame's view of the last build: its diagnostics marked in the editor's margins and walked
// with F4 and Shift+F4, and a status-bar message when a build or a debug session ends.
#include "build/DiagnosticLine.h"
#include "debug/CDebuggerState.h"
#include "ide/CBrisoltApp.h"
#include "ide/gui/IDocumentArea.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/COutputPane.h"
#include "ide/gui/frame/CQtUserInterface.h"
#include "workspace/CWorkspace.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>

namespace {

// A line that names both words counts as an error, and so does a line with neither, since
// BuildDiagnostics negates this result to set the error flag.
bool IsWarning(const QString& line)
{
    return line.contains(u"warning", Qt::CaseInsensitive) &&
           !line.contains(u"error", Qt::CaseInsensitive);
}

}  // namespace

void CMainFrame::CreateDiagnosticKeys()
{
    const auto add = [this](const char* name, const QKeySequence& key, int direction) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this,
                [this, direction] { GoToDiagnostic(direction); });
        // A shortcut works once its action belongs to a widget, and these two actions sit in no
        // menu or toolbar, so the window itself takes them.
        addAction(action);
    };
    add("NextDiagnostic", QKeySequence(Qt::Key_F4), +1);
    add("PreviousDiagnostic", QKeySequence(Qt::SHIFT | Qt::Key_F4), -1);
    // The message marks a change, not a state: the first status seen and a repeated exit status
    // show nothing.
    connect(&m_ui, &CQtUserInterface::DebugStatusShown, this, [this](const QString& status) {
        if (status == CDebuggerState::kStatusExit && !m_lastDebugStatus.isEmpty() &&
            m_lastDebugStatus != CDebuggerState::kStatusExit) {
            statusBar()->showMessage(tr("Debug session ended"), kEndMessageMs);
        }
        m_lastDebugStatus = status;
    });
}

// The BUILD tab's text is parsed afresh on each call, so the block numbers fit the text as it
// stands. The result is in ascending block order, which GoToDiagnostic relies on when it takes the
// first match.
std::vector<CMainFrame::BuildDiagnostic> CMainFrame::BuildDiagnostics() const
{
    std::vector<BuildDiagnostic> found;
    if (!m_app.Workspace().IsOpen()) {
        return found;
    }
    const QTextDocument* text = m_output->TabText(IUserInterface::TabBuild)->document();
    const int style = m_app.Settings().m_CompilerStyle;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        const auto location = ParseDiagnosticLine(line, style);
        if (!location) {
            continue;
        }
        const QString path =
            DiagnosticFilePath(m_app.Workspace().Main().m_directory, location->file);
        // A line whose file gives no path is left out of the marks, the counts and the F4 walk
        // alike.
        if (!path.isEmpty()) {
            // The parsed line number is stored one lower, 12 as 11; the block number is kept as Qt
            // counts it, from 0.
            found.push_back({block.blockNumber(), {path, location->line - 1, !IsWarning(line)}});
        }
    }
    return found;
}

// Works by polling: RefreshActions calls it, and it compares the build state with what the last
// call saw. The start counter catches a build that began and ended between two calls.
void CMainFrame::NoteBuildState()
{
    const int state = m_app.BuildState().Value();
    const unsigned starts = m_app.BuildState().Starts();
    const bool begun = starts != m_buildStarts;
    m_buildStarts = starts;
    if (state != 0) {
        if ((m_buildSeen == 0 || begun) && m_documents != nullptr) {
            m_documents->ShowBuildDiagnostics({});  // the last build's marks are stale now
        }
        // The bits of successive looks are gathered, so a build that went past compiling no longer
        // equals Compiling alone at the end.
        m_buildSeen |= state;
        return;
    }
    // Ended since the last look, or begun and ended in between (its bits unseen).
    if (m_buildSeen == 0 && !begun) {
        return;
    }
    // After an unseen start the gathered bits do not describe the last build, so it is reported as
    // a build.
    const bool compileOnly = m_buildSeen == CBuildState::Compiling && !begun;
    m_buildSeen = 0;
    m_ui.Flush();  // the last of the output into the BUILD tab
    std::vector<SourceDiagnostic> marks;
    int errors = 0;
    for (const BuildDiagnostic& d : BuildDiagnostics()) {
        marks.push_back(d.where);
        errors += d.where.error ? 1 : 0;
    }
    // Each mark is either an error or a warning: 5 marks with 2 errors leave 3 warnings.
    const int warnings = static_cast<int>(marks.size()) - errors;
    if (m_documents != nullptr) {
        m_documents->ShowBuildDiagnostics(marks);
    }
    const std::optional<bool> result = m_app.Build().LastBuildResult();
    // A build whose result is false counts as failed even with 0 errors parsed; a compile is
    // judged by its errors alone.
    const bool failed = errors > 0 || (!compileOnly && result.has_value() && !*result);
    const QString what = compileOnly ? tr("Compile") : tr("Build");
    statusBar()->showMessage(tr("%1 %2: %3 error(s), %4 warning(s)")
                                 .arg(what, failed ? tr("failed") : tr("finished"))
                                 .arg(errors)
                                 .arg(warnings),
                             kEndMessageMs);
}

void CMainFrame::GoToDiagnostic(int direction)
{
    const std::vector<BuildDiagnostic> diagnostics = BuildDiagnostics();
    if (diagnostics.empty()) {
        statusBar()->showMessage(tr("No diagnostic in the BUILD tab"), kEndMessageMs);
        return;
    }
    QPlainTextEdit* text = m_output->TabText(IUserInterface::TabBuild);
    const int at = text->textCursor().blockNumber();
    // From the BUILD tab's caret to the next or previous diagnostic, round at the ends.
    const BuildDiagnostic* chosen = nullptr;
    if (direction > 0) {
        for (const BuildDiagnostic& d : diagnostics) {
            // The caret's own line is passed over. With diagnostics in blocks 4, 9 and 15 and the
            // caret in 9, F4 takes 15 and then 4.
            if (d.block > at) {
                chosen = &d;
                break;
            }
        }
        chosen = chosen != nullptr ? chosen : &diagnostics.front();
    } else {
        for (auto it = diagnostics.rbegin(); it != diagnostics.rend(); ++it) {
            if (it->block < at) {
                chosen = &*it;
                break;
            }
        }
        chosen = chosen != nullptr ? chosen : &diagnostics.back();
    }
    m_output->ShowTab(IUserInterface::TabBuild);
    QTextCursor cursor(text->document()->findBlockByNumber(chosen->block));
    // Moving the caret is what advances the walk: the next key press starts from here.
    text->setTextCursor(cursor);
    text->centerCursor();
    m_app.Build().OpenDiagnostic(cursor.block().text());
}
