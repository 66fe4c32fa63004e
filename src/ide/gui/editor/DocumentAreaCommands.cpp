// The document area's commands: File, Edit and the bookmarks, find and replace, printing and
// the editor options.
#include "host/Paths.h"
#include "ide/CBrisoltApp.h"
#include "ide/CommandIds.h"
#include "ide/gui/editor/CDocumentArea.h"
#include "ide/gui/editor/CEditorOptionDialog.h"
#include "ide/gui/editor/CSourceEditor.h"
#include "seam/IUserInterface.h"

#include <Qsci/qsciprinter.h>

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QPrintDialog>

// Turns command ids into work on the documents. An id is offered to the file group, then to the
// two commands handled here, and last to the edit group together with the active editor; true
// means the id was recognised, even when there was nothing to act on, and false lets the caller
// ask elsewhere. Searches from the dialog and from the repeat commands meet in Search, which keeps
// the request in m_lastSearch for the next repeat. The open, print and option dialogs work on
// locals, so cancelling leaves the stored state as it was.
bool CDocumentArea::HandleWindowCommand(int commandId)
{
    if (HandleFileCommand(commandId)) {
        return true;
    }
    switch (commandId) {
    case CommandId::WindowNew:
        NewWindow();
        return true;
    case CommandId::EditorOption:
        EditOptions();
        return true;
    default:
        break;
    }
    return HandleEditCommand(commandId, ActiveEditor());
}

std::optional<bool> CDocumentArea::WindowCommandChecked(int commandId) const
{
    // An empty optional means the id has no check mark here and the caller may ask another part.
    // For ReadOnly the answer is definite even with no editor open: unchecked.
    if (commandId != CommandId::ReadOnly) {
        return std::nullopt;
    }
    const CSourceEditor* editor = ActiveEditor();
    return editor != nullptr && editor->isReadOnly();
}

bool CDocumentArea::HandleFileCommand(int commandId)
{
    switch (commandId) {
    case CommandId::FileNew:
        NewDocument();
        return true;
    case CommandId::FileOpen:
        OpenWithDialog();
        return true;
    case CommandId::FileClose:
        // The earliest opened document still open, not necessarily the active one.
        if (const auto documents = Documents(); !documents.empty()) {
            Close(documents.front());
        }
        return true;
    case CommandId::FileSave:
        // The active editor may be a further view, so DocumentOf leads back to the editor that
        // stands for the document, and saving does not depend on which window is in front.
        Save(DocumentOf(ActiveEditor()));
        return true;
    case CommandId::FileSaveAs:
        SaveAs(DocumentOf(ActiveEditor()));
        return true;
    case CommandId::FilePrint:
        Print(ActiveEditor());
        return true;
    default:
        return false;
    }
}

bool CDocumentArea::HandleEditCommand(int commandId, CSourceEditor* editor)
{
    using namespace CommandId;
    // Decides ownership before the editor is looked at. An id added to the switch below must be
    // listed here too, or it is turned away before it gets there.
    static const std::initializer_list<int> kEditIds = {
        EditUndo, EditRedo,         EditCut,          EditCopy,        EditPaste,
        EditFind, EditFindRepeat,   EditFindPrevious, EditReplace,     ReadOnly,
        Bookmark, BookmarkPrevious, BookmarkNext,     BookmarkClearAll};
    if (std::find(kEditIds.begin(), kEditIds.end(), commandId) == kEditIds.end()) {
        return false;
    }
    if (editor == nullptr) {
        return true;  // ours, with nothing to act on
    }
    switch (commandId) {
    case EditUndo:
        editor->undo();
        break;
    case EditRedo:
        editor->redo();
        break;
    case EditCut:
        editor->cut();
        break;
    case EditCopy:
        editor->copy();
        break;
    case EditPaste:
        editor->paste();
        break;
    case EditFind:
    case EditReplace:
        ShowSearch(commandId == EditReplace);
        break;
    case EditFindRepeat:
    case EditFindPrevious: {
        // Works on a copy because only the direction changes. Both commands set it outright, so a
        // repeat after a backward search goes forward again.
        SearchRequest request = m_lastSearch;
        request.forward = commandId == EditFindRepeat;
        // Nothing has been searched for yet, so the dialog opens to ask for the text.
        if (request.text.isEmpty()) {
            ShowSearch(false);
        } else {
            Search(request, false);
        }
        break;
    }
    case ReadOnly:
        editor->ToggleReadOnly();
        break;
    case Bookmark:
        editor->ToggleBookmark();
        break;
    case BookmarkPrevious:
        editor->PreviousBookmark();
        break;
    case BookmarkNext:
        editor->NextBookmark();
        break;
    case BookmarkClearAll:
        editor->ClearAllBookmarks();
        break;
    default:
        break;
    }
    return true;
}

void CDocumentArea::OpenWithDialog()
{
    // An open workspace overrides m_lastDirectory, even when its own directory is empty; in that
    // case the process's current directory is the starting point.
    QString directory = m_lastDirectory;
    if (m_app.Workspace().IsOpen()) {
        directory = m_app.Workspace().Main().m_directory;
    }
    if (directory.isEmpty()) {
        directory = QDir::currentPath();
    }
    int index = m_openFilterIndex;
    const QString path = m_dialogs.chooseOpenFile(directory, kOpenFilters, index);
    if (path.isEmpty()) {
        return;
    }
    m_openFilterIndex = index;
    Open(path);
}

void CDocumentArea::Print(CSourceEditor* editor)
{
    if (editor == nullptr) {
        return;
    }
    QsciPrinter printer;
    printer.setDocName(editor->Path().isEmpty() ? editor->property("untitled").toString()
                                                : Host::FileNameOf(editor->Path()));
    QPrintDialog dialog(&printer, this);
    // The dialog offers the Selection choice only when text is selected, so the range read from
    // the selection below is a real one.
    if (editor->hasSelectedText()) {
        dialog.setOption(QAbstractPrintDialog::PrintSelection);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Negative lines tell QsciPrinter to go from the first line of the text to the last.
    int fromLine = -1;
    int toLine = -1;
    if (dialog.printRange() == QAbstractPrintDialog::Selection) {
        int fromIndex = 0;
        int toIndex = 0;
        editor->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    }
    printer.printRange(editor, fromLine, toLine);
}

// ---- find and replace ----

void CDocumentArea::ShowSearch(bool replace)
{
    CSourceEditor* editor = ActiveEditor();
    QString initial;
    if (editor != nullptr && editor->hasSelectedText() &&
        !editor->selectedText().contains(QLatin1Char('\n'))) {
        initial = editor->selectedText();
    }
    m_find->ShowFor(replace, initial);
}

bool CDocumentArea::Search(const SearchRequest& request, bool fromDialog)
{
    CSourceEditor* editor = ActiveEditor();
    if (editor == nullptr || request.text.isEmpty()) {
        return false;
    }
    // Stored before the outcome is known, so a search that failed can be repeated as well. An
    // empty text was turned away above and cannot displace the last usable request.
    m_lastSearch = request;
    // Backwards, the search starts before the selection, so a repeat moves on.
    int line = -1;
    int index = -1;
    if (!request.forward && editor->hasSelectedText()) {
        int toLine = 0;
        int toIndex = 0;
        // With a match on columns 10 to 13 the caret sits at 13, and searching back from there
        // would find the same match; the start moves to column 10 instead. Forwards, line and
        // index stay -1, which makes findFirst start at the caret, already past the match.
        editor->getSelection(&line, &index, &toLine, &toIndex);
    }
    const bool found = editor->findFirst(request.text, false, request.matchCase, request.wholeWord,
                                         true, request.forward, line, index, true);
    const QString outcome =
        found ? QString() : tr("Cannot find the string '%1'.").arg(request.text);
    // Also set on success, where the empty text clears the message of an earlier miss.
    m_find->SetOutcome(outcome);
    if (!found && !fromDialog) {
        QApplication::beep();
    }
    return found;
}

void CDocumentArea::ReplaceOne()
{
    CSourceEditor* editor = ActiveEditor();
    const SearchRequest request = m_find->Request();
    if (editor == nullptr || request.text.isEmpty() || editor->isReadOnly()) {
        return;
    }
    const Qt::CaseSensitivity cs = request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The selection is replaced when it is what is searched for; then the next one is found.
    if (editor->hasSelectedText() && editor->selectedText().compare(request.text, cs) == 0) {
        editor->replaceSelectedText(request.replacement);
    }
    // Runs whether or not something was replaced. When the selection was something else, this call
    // only finds a match and the next call replaces it.
    Search(request, true);
}

void CDocumentArea::ReplaceAll()
{
    CSourceEditor* editor = ActiveEditor();
    const SearchRequest request = m_find->Request();
    if (editor == nullptr || request.text.isEmpty() || editor->isReadOnly()) {
        return;
    }
    // ReplaceAll does not go through Search, so it has to leave the request for the repeat
    // commands itself.
    m_lastSearch = request;
    int count = 0;
    // Groups the replacements so that a single undo takes them all back.
    editor->beginUndoAction();
    bool found = editor->findFirst(request.text, false, request.matchCase, request.wholeWord, false,
                                   true, 0, 0, false);
    // The search began at the top without wrapping, and each findNext goes on behind the inserted
    // text, so the loop ends even when the replacement contains the search text: "a" to "aa" turns
    // "aba" into "aabaa" with a count of 2.
    while (found) {
        editor->replace(request.replacement);
        ++count;
        found = editor->findNext();
    }
    editor->endUndoAction();
    m_find->SetOutcome(tr("%n occurrence(s) replaced.", nullptr, count));
}

// ---- editor options ----

void CDocumentArea::EditOptions()
{
    CEditorOptionDialog dialog(m_app.Settings(), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    dialog.Store(m_app.Settings());
    ApplySettingsToAll();
    if (!m_app.Settings().SaveToOptionIni()) {
        // Shown now, gone at the next start: the user should know.
        m_app.Ui().MessageBox(kCannotWrite.arg(
            QDir::toNativeSeparators(m_app.Settings().OptionIniPath()),
            QStringLiteral("the font and colours apply until Brisolt ends")));
    }
}

void CDocumentArea::ApplySettingsToAll()
{
    // Walks the windows rather than Documents(), so further views of a document get the new font
    // and colours too.
    for (QMdiSubWindow* window : subWindowList()) {
        if (auto* editor = qobject_cast<CSourceEditor*>(window->widget())) {
            editor->ApplySettings();
        }
    }
}
