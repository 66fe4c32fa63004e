// The document area's multiple-document features: further views of a document (Window > New
// Window), the recent-file list (File > Recent Files), the last build's diagnostics in the
// margins and the active view's typing mode.
#include "host/Paths.h"
#include "ide/CBrisoltApp.h"
#include "ide/gui/editor/CDocumentArea.h"
#include "ide/gui/editor/CSourceEditor.h"
#include "workspace/CRecentWorkspaceList.h"

#include <QMdiSubWindow>
#include <QStyle>

// ---- views ----

CSourceEditor* CDocumentArea::DocumentOf(CSourceEditor* view) const
{
    // Each entry pairs a further view with the editor that stands for its document. A view without
    // an entry is that editor itself, hence the fallback below.
    for (const auto& [extra, document] : m_extraViews) {
        if (extra == view) {
            return document;
        }
    }
    return view;
}

bool CDocumentArea::IsExtraView(const CSourceEditor* editor) const
{
    return std::any_of(m_extraViews.begin(), m_extraViews.end(),
                       [editor](const auto& v) { return v.first == editor; });
}

std::vector<CSourceEditor*> CDocumentArea::ViewsOf(CSourceEditor* document) const
{
    std::vector<CSourceEditor*> views;
    if (document == nullptr) {
        return views;
    }
    // The document's own editor has to come first: CloseOtherViews skips index 0 to leave it open.
    views.push_back(document);
    for (const auto& [extra, shown] : m_extraViews) {
        // An entry can outlast its view, so one whose view is gone is passed over.
        if (extra && shown == document) {
            views.push_back(extra.data());
        }
    }
    return views;
}

CSourceEditor* CDocumentArea::NewWindow()
{
    // A new view is tied to the document's own editor even when the active window is itself a
    // further view, so entries do not chain from view to view.
    CSourceEditor* document = DocumentOf(ActiveEditor());
    if (document == nullptr) {
        return nullptr;
    }
    auto* view = new CSourceEditor(m_app);
    // One text for both: edits, undo, marks, the modified and read-only states are shared.
    view->setDocument(document->document());
    view->SetPath(document->Path());
    view->SetFormat(document->Format());
    view->setEolMode(document->eolMode());
    view->ApplySettings();
    // Entered before the window is added, so code that runs while it is added or activated already
    // finds the view through DocumentOf and IsExtraView.
    m_extraViews.emplace_back(view, document);
    QMdiSubWindow* window = addSubWindow(view);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
    window->installEventFilter(this);
    // The raw pointer can be captured because view is also the sender: the connection ends when
    // the view is destroyed.
    connect(view, &QsciScintilla::modificationChanged, this,
            [this, view](bool) { UpdateTitle(view); });
    connect(view, &CSourceEditor::readOnlyChanged, this, [this, view](bool) { UpdateTitle(view); });
    int line = 0;
    int index = 0;
    // The caret belongs to the view, not to the shared text, so it is copied to open the new
    // window at the same place.
    document->getCursorPosition(&line, &index);
    view->setCursorPosition(line, index);
    if (QMdiSubWindow* shown = WindowOf(document); shown != nullptr && shown->isMaximized()) {
        window->showMaximized();
    } else {
        window->show();
    }
    UpdateTitle(document);
    Activate(view);
    return view;
}

void CDocumentArea::CloseOtherViews(CSourceEditor* document)
{
    // Collected before the entries are erased, because afterwards ViewsOf would find just the
    // document. A null document gives an empty list and the loop does not run.
    std::vector<CSourceEditor*> views = ViewsOf(document);
    std::erase_if(m_extraViews, [document](const auto& v) { return v.second == document; });
    for (std::size_t k = 1; k < views.size(); ++k) {
        views[k]->setProperty("closing", true);
        if (QMdiSubWindow* window = WindowOf(views[k])) {
            window->close();
        }
    }
}

bool CDocumentArea::ActiveOverwrite() const
{
    const CSourceEditor* editor = ActiveEditor();
    return editor != nullptr && editor->overwriteMode();
}

// ---- the last build's diagnostics ----

void CDocumentArea::ShowBuildDiagnostics(const std::vector<SourceDiagnostic>& diagnostics)
{
    // Must be replaced before the loop, since MarkBuildDiagnostics reads the member and not the
    // argument.
    m_diagnostics = diagnostics;
    for (CSourceEditor* editor : Documents()) {
        MarkBuildDiagnostics(editor);
    }
}

void CDocumentArea::MarkBuildDiagnostics(CSourceEditor* editor) const
{
    QList<int> errors;
    QList<int> warnings;
    for (const SourceDiagnostic& d : m_diagnostics) {
        // An untitled document has no path and matches nothing, so it is handed two empty lists.
        if (!editor->Path().isEmpty() && Host::SameNameIgnoringCase(d.path, editor->Path())) {
            (d.error ? errors : warnings) << d.lineIndex;
        }
    }
    editor->MarkBuildDiagnostics(errors, warnings);
}

// ---- recent files ----

void CDocumentArea::NoteRecentFile(const QString& path)
{
    CRecentFileList list(m_app.Workspace().RecentList().ProfilePath());
    // A profile that cannot be read is never replaced by one that lost its other sections.
    if (list.ReadList()) {
        list.Add(path);
        list.WriteList();
    }
}

QStringList CDocumentArea::RecentFileNames() const
{
    CRecentFileList list(m_app.Workspace().RecentList().ProfilePath());
    list.ReadList();
    QStringList names;
    for (int k = 0; k < list.Size(); ++k) {
        // The names keep the order of the list, so a name's position is the index OpenRecentFile
        // takes.
        names << list.DisplayName(k);
    }
    return names;
}

void CDocumentArea::OpenRecentFile(int index)
{
    CRecentFileList list(m_app.Workspace().RecentList().ProfilePath());
    if (!list.ReadList() || list.Entry(index).isEmpty()) {
        return;
    }
    // The local list is written back only after a failed open; on success the profile is left
    // alone here, so a change made by Open is not overwritten.
    if (Open(list.Entry(index)) == nullptr) {
        // Gone or unreadable (reported by Open): the entry goes, as the usual list does.
        list.Remove(index);
        list.WriteList();
    }
}
