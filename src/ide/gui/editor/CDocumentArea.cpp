// The documents of the MDI area: opening, saving, closing, the outside-change check and the
// marks the debugger and the workspace keep. The commands are in DocumentAreaCommands.cpp.
#include "ide/gui/editor/CDocumentArea.h"

#include "host/AtomicFile.h"
#include "host/FileTime.h"
#include "host/Paths.h"
#include "ide/CBrisoltApp.h"
#include "ide/gui/editor/CSourceEditor.h"
#include "seam/IUserInterface.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStyle>

namespace {

// Supplies the Qt message box and file dialogs used when the caller has set none. The callbacks
// keep the parent pointer, so they must not be used after the parent is gone.
DocumentDialogs DefaultDialogs(QWidget* parent)
{
    DocumentDialogs dialogs;
    dialogs.askSaveChanges = [parent](const QString& name) {
        const auto answer = QMessageBox::question(
            parent, QStringLiteral("KORVAN"), QObject::tr("Save changes to %1?").arg(name),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        // An answer other than Yes or No counts as Cancel, so dismissing the box with Escape does
        // not discard anything.
        return answer == QMessageBox::Yes  ? DocumentDialogs::SaveAnswer::Save
               : answer == QMessageBox::No ? DocumentDialogs::SaveAnswer::Discard
                                           : DocumentDialogs::SaveAnswer::Cancel;
    };
    dialogs.chooseOpenFile = [parent](const QString& directory, const QStringList& filters,
                                      int& filterIndex) {
        // value() checks the range: an index outside the list falls back to the first filter.
        QString selected = filters.value(filterIndex, filters.value(0));
        const QString path = QFileDialog::getOpenFileName(
            parent, QObject::tr("Open"), directory, filters.join(QStringLiteral(";;")), &selected);
        if (!path.isEmpty()) {
            // The filter is remembered only when a file was chosen. indexOf() gives -1 for an
            // unknown filter, which max() turns into 0.
            filterIndex = std::max<qsizetype>(0, filters.indexOf(selected));
        }
        return path;
    };
    dialogs.chooseSaveFile = [parent](const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, QObject::tr("Save As"), suggested);
    };
    return dialogs;
}

// 0 stands both for no path and for a time that cannot be read. The callers ask whether the disk
// time is greater than the known one, so a missing file does not look newer.
std::int64_t ModificationTime(const QString& path)
{
    return path.isEmpty() ? 0 : Host::FileModificationTime(path).value_or(0);
}

}  // namespace

// The source filter, with the lower-case spelling beside the upper-case one for a file system
// that tells them apart.
const QStringList CDocumentArea::kOpenFilters = {QStringLiteral("C Files(*.C *.c)"),
                                                 QStringLiteral("ASM Files(*.ASM *.asm)"),
                                                 QStringLiteral("All Files(*.*)")};

CDocumentArea::CDocumentArea(CBrisoltApp& app, QWidget* parent)
    : QMdiArea(parent),
      m_app(app),
      m_dialogs(DefaultDialogs(this)),
      m_find(new CFindReplaceDialog(this))
{
    setObjectName(QStringLiteral("documentArea"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_find, &CFindReplaceDialog::FindNext, this,
            [this] { Search(m_find->Request(), true); });
    connect(m_find, &CFindReplaceDialog::ReplaceOne, this, &CDocumentArea::ReplaceOne);
    connect(m_find, &CFindReplaceDialog::ReplaceAll, this, &CDocumentArea::ReplaceAll);
    connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        // Qt sends a null window when no subwindow is active any more.
        if (auto* editor = window ? qobject_cast<CSourceEditor*>(window->widget()) : nullptr) {
            editor->ShowCaretPosition();
        }
    });
    IUserInterface& ui = m_app.Ui();
    // The check re-arms only when it has finished, so a question left open stops further checks.
    ui.SetTimerHandler(IUserInterface::TimerFileCheck, [this] {
        CheckOutsideChanges();
        m_app.Ui().ArmTimer(IUserInterface::TimerFileCheck, kFileCheckMs);
    });
    ui.ArmTimer(IUserInterface::TimerFileCheck, kFileCheckMs);
}

// The timer handler captures this and is held by the application's user interface, so the timer is
// stopped and the handler cleared before the area goes away.
CDocumentArea::~CDocumentArea()
{
    m_app.Ui().KillTimer(IUserInterface::TimerFileCheck);
    m_app.Ui().SetTimerHandler(IUserInterface::TimerFileCheck, {});
}

// Callbacks left unset are filled with the defaults, so a caller may replace just one. Other
// methods call all three without testing them and rely on this.
void CDocumentArea::SetDialogs(DocumentDialogs dialogs)
{
    const DocumentDialogs defaults = DefaultDialogs(this);
    m_dialogs = std::move(dialogs);
    if (!m_dialogs.askSaveChanges) {
        m_dialogs.askSaveChanges = defaults.askSaveChanges;
    }
    if (!m_dialogs.chooseOpenFile) {
        m_dialogs.chooseOpenFile = defaults.chooseOpenFile;
    }
    if (!m_dialogs.chooseSaveFile) {
        m_dialogs.chooseSaveFile = defaults.chooseSaveFile;
    }
}

// ---- the documents ----

std::vector<CSourceEditor*> CDocumentArea::Documents() const
{
    // m_order holds QPointers, which turn null when an editor is deleted, and those are skipped.
    // The result is a separate list, so a loop over it stays valid when closing a document changes
    // m_order.
    std::vector<CSourceEditor*> documents;
    for (const auto& editor : m_order) {
        if (editor) {
            documents.push_back(editor.data());
        }
    }
    return documents;
}

CSourceEditor* CDocumentArea::ActiveEditor() const
{
    // The current subwindow is still known while the application itself is inactive, so it is
    // asked before the active one.
    QMdiSubWindow* window = currentSubWindow();
    if (window == nullptr) {
        window = activeSubWindow();
    }
    return window ? qobject_cast<CSourceEditor*>(window->widget()) : nullptr;
}

QMdiSubWindow* CDocumentArea::WindowOf(const CSourceEditor* editor) const
{
    for (QMdiSubWindow* window : subWindowList()) {
        if (window->widget() == editor) {
            return window;
        }
    }
    return nullptr;
}

CSourceEditor* CDocumentArea::FindDocument(const QString& path) const
{
    for (CSourceEditor* editor : Documents()) {
        // Untitled documents have an empty path and are passed over. Names that differ only in
        // case count as the same file.
        if (!editor->Path().isEmpty() && Host::SameNameIgnoringCase(editor->Path(), path)) {
            return editor;
        }
    }
    return nullptr;
}

void CDocumentArea::Activate(CSourceEditor* editor)
{
    if (QMdiSubWindow* window = WindowOf(editor)) {
        setActiveSubWindow(window);
        editor->setFocus();
    }
}

void CDocumentArea::UpdateTitle(CSourceEditor* editor)
{
    CSourceEditor* document = DocumentOf(editor);
    const QString name = document->Path().isEmpty() ? document->property("untitled").toString()
                                                    : QFileInfo(document->Path()).fileName();
    // Several views of one document are told apart as "main.c:1", "main.c:2".
    const std::vector<CSourceEditor*> views = ViewsOf(document);
    for (std::size_t k = 0; k < views.size(); ++k) {
        QMdiSubWindow* window = WindowOf(views[k]);
        if (window == nullptr) {
            continue;
        }
        views[k]->SetPath(document->Path());
        const QString number = views.size() > 1 ? QStringLiteral(":%1").arg(k + 1) : QString();
        const QString readOnly = document->isReadOnly() ? kReadOnlyMark : QString();
        window->setWindowTitle(name + number + QStringLiteral("[*]") + readOnly);
        window->setWindowModified(document->isModified());
        window->setToolTip(document->Path());
    }
}

CSourceEditor* CDocumentArea::AddEditor(const QString& path)
{
    auto* editor = new CSourceEditor(m_app);
    editor->SetPath(path);
    const bool maximised = currentSubWindow() == nullptr || currentSubWindow()->isMaximized();
    QMdiSubWindow* window = addSubWindow(editor);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
    window->installEventFilter(this);
    m_order.emplace_back(editor);
    connect(editor, &QsciScintilla::modificationChanged, this,
            [this, editor](bool) { UpdateTitle(editor); });
    connect(editor, &CSourceEditor::readOnlyChanged, this,
            [this, editor](bool) { UpdateTitle(editor); });
    if (maximised) {
        window->showMaximized();
    } else {
        window->show();
    }
    return editor;
}

CSourceEditor* CDocumentArea::NewDocument()
{
    CSourceEditor* editor = AddEditor(QString());
    // The counter is raised before use and is not lowered when a document closes, so the first
    // document is number 1 and numbers do not repeat within this area.
    editor->setProperty("untitled", kUntitled.arg(++m_untitledCount));
    editor->SetDocument(SourceText::Decode(QByteArray()));
    UpdateTitle(editor);
    Activate(editor);
    return editor;
}

CSourceEditor* CDocumentArea::Open(const QString& given)
{
    const QString path =
        Host::ResolveCaseInsensitive(QDir::cleanPath(QFileInfo(given).absoluteFilePath()));
    if (CSourceEditor* open = FindDocument(path)) {
        Activate(open);
        return open;
    }
    QByteArray bytes;
    QString error;
    if (Host::ReadRegularFile(path, &bytes, &error) != Host::ReadOutcome::Read) {
        m_app.Ui().MessageBox(kCannotOpen.arg(QDir::toNativeSeparators(path),
                                              error.isEmpty() ? tr("No such file") : error));
        return nullptr;
    }
    if (m_app.Workspace().IsOpen()) {
        m_app.Workspace().NoteOpenFile(path);
    }
    CSourceEditor* editor = AddEditor(path);
    editor->SetFileTime(ModificationTime(path));
    editor->SetDocument(SourceText::Decode(bytes));
    // The view's initial marking: the workspace's lists, the last build's diagnostics, then the
    // execute line of a stop here.
    editor->MarkFromWorkspace();
    MarkBuildDiagnostics(editor);
    const CDebuggerState& state = m_app.Debugger().State();
    if (state.debugging) {
        const CDebuggerState::Location at = state.ExecutionLocation();
        const QString stopped = QFileInfo(at.file).isAbsolute() ? at.file : at.directory + at.file;
        if (!at.file.isEmpty() && Host::SameNameIgnoringCase(stopped, path)) {
            editor->MarkExecuteLine(at.lineIndex);
        }
    }
    UpdateTitle(editor);
    Activate(editor);
    m_lastDirectory = QFileInfo(path).absolutePath();
    NoteRecentFile(path);
    return editor;
}

// ---- saving ----

bool CDocumentArea::WriteDocument(CSourceEditor* editor, const QString& path)
{
    // The text is tested for encoding before the file is touched, and the editor's path, modified
    // flag and time change only after the write succeeded. A failure therefore leaves the document
    // still marked as unsaved.
    const QString text = editor->DocumentText();
    if (!editor->Format().CanEncode(text)) {
        m_app.Ui().MessageBox(kCannotEncode.arg(QDir::toNativeSeparators(path)));
        return false;
    }
    QString error;
    if (!Host::WriteFileAtomically(path, editor->Format().Encode(text), &error)) {
        m_app.Ui().MessageBox(kCannotWrite.arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    editor->SetPath(path);
    editor->setModified(false);
    // The new time is taken over so that the next check does not mistake this save for an outside
    // change.
    editor->SetFileTime(ModificationTime(path));
    UpdateTitle(editor);
    return true;
}

void CDocumentArea::AfterSave(CSourceEditor* editor)
{
    if (!m_app.Workspace().IsOpen()) {
        return;
    }
    // The breakpoints follow the marks, which have moved with the edits.
    editor->ClearExecuteLines();
    // The lines are read off the editor's marks before those marks are synced.
    m_app.Debugger().ReRegisterBreakpoints(editor->Path(), editor->BreakpointLines());
    editor->SyncBreakpointMarks();
}

// Returns true only when the file was written. A refused overwrite, a cancelled Save As and a
// failed write all give false, which AskToSave() takes as a reason to keep the document open.
bool CDocumentArea::Save(CSourceEditor* editor)
{
    if (editor == nullptr) {
        return false;
    }
    if (editor->Path().isEmpty()) {
        return SaveAs(editor);
    }
    const QString path = editor->Path();
    // Someone else's edit on disk is never replaced without the user's word.
    const std::int64_t onDisk = ModificationTime(path);
    // Equal times raise no question: with 100 remembered, 100 on disk is saved at once and 101
    // asks first. A file deleted meanwhile has time 0 and is written again without asking.
    if (onDisk > editor->FileTime() &&
        !m_app.Ui().AskYesNo(kAskOverwrite.arg(QDir::toNativeSeparators(path)))) {
        return false;
    }
    if (!WriteDocument(editor, path)) {
        return false;
    }
    AfterSave(editor);
    return true;
}

bool CDocumentArea::SaveAs(CSourceEditor* editor)
{
    if (editor == nullptr) {
        return false;
    }
    QString suggested = editor->Path();
    if (suggested.isEmpty()) {
        const QString directory = m_app.Workspace().IsOpen()  ? m_app.Workspace().Main().m_directory
                                  : m_lastDirectory.isEmpty() ? QDir::currentPath()
                                                              : m_lastDirectory;
        suggested = QDir(directory).filePath(editor->property("untitled").toString());
    }
    const QString chosen = m_dialogs.chooseSaveFile(suggested);
    if (chosen.isEmpty()) {
        return false;
    }
    const QString path = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    CSourceEditor* other = FindDocument(path);
    if (other != nullptr && other != editor) {
        m_app.Ui().MessageBox(kCannotWrite.arg(QDir::toNativeSeparators(path),
                                               tr("the file is open in another window")));
        return false;
    }
    const QString previous = editor->Path();
    if (!WriteDocument(editor, path)) {
        return false;
    }
    if (m_app.Workspace().IsOpen() && previous != path) {
        if (!previous.isEmpty()) {
            m_app.Workspace().NoteClosedFile(previous);
        }
        m_app.Workspace().NoteOpenFile(path);
    }
    m_lastDirectory = QFileInfo(path).absolutePath();
    NoteRecentFile(path);
    AfterSave(editor);
    return true;
}

// Untitled documents are skipped, since saving them would open the Save As dialog. The result of
// each save is ignored, so one refused or failed save does not stop the rest.
void CDocumentArea::SaveModifiedDocuments()
{
    for (CSourceEditor* editor : Documents()) {
        if (editor->isModified() && !editor->Path().isEmpty()) {
            Save(editor);
        }
    }
}

// ---- closing ----

bool CDocumentArea::AskToSave(CSourceEditor* editor)
{
    // The result tells whether the document may close, not whether it was saved: unmodified and
    // discarded documents also give true.
    if (!editor->isModified()) {
        return true;
    }
    const QString name = editor->Path().isEmpty() ? editor->property("untitled").toString()
                                                  : QDir::toNativeSeparators(editor->Path());
    switch (m_dialogs.askSaveChanges(name)) {
    case DocumentDialogs::SaveAnswer::Save:
        // If the save fails or is cancelled, the document stays open with its edits.
        return Save(editor);
    case DocumentDialogs::SaveAnswer::Discard:
        return true;
    case DocumentDialogs::SaveAnswer::Cancel:
        break;
    }
    return false;
}

// Closing goes through the window, so eventFilter() still asks its question. The result is false
// when the user cancels or the editor has no window.
bool CDocumentArea::Close(CSourceEditor* editor)
{
    QMdiSubWindow* window = WindowOf(editor);
    return window != nullptr && window->close();
}

bool CDocumentArea::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QMdiSubWindow*>(watched);
    if (window == nullptr || event->type() != QEvent::Close || m_closingAll) {
        return QMdiArea::eventFilter(watched, event);
    }
    auto* editor = qobject_cast<CSourceEditor*>(window->widget());
    if (editor != nullptr && IsExtraView(editor)) {
        // One of several views: the document stays open in the others.
        CSourceEditor* document = DocumentOf(editor);
        editor->setProperty("closing", true);  // a later close event asks nothing either
        std::erase_if(m_extraViews, [editor](const auto& v) { return v.first == editor; });
        if (document != nullptr) {
            UpdateTitle(document);
        }
        return QMdiArea::eventFilter(watched, event);
    }
    // The window may see its close more than once; the question is asked the first time.
    if (editor != nullptr && !editor->property("closing").toBool()) {
        if (!AskToSave(editor)) {
            event->ignore();
            return true;
        }
        // A document the user closes leaves the workspace's open files.
        if (m_app.Workspace().IsOpen() && !editor->Path().isEmpty()) {
            m_app.Workspace().NoteClosedFile(editor->Path());
        }
        editor->setProperty("closing", true);
        CloseOtherViews(editor);
        // Gone from the list at once, though the window is deleted later.
        std::erase_if(m_order, [editor](const QPointer<CSourceEditor>& e) { return e == editor; });
    }
    return QMdiArea::eventFilter(watched, event);
}

bool CDocumentArea::CloseAllDocuments()
{
    // Every question first: a cancel keeps all the documents open.
    for (CSourceEditor* editor : Documents()) {
        if (!AskToSave(editor)) {
            return false;
        }
    }
    // The workspace keeps its open files, to reopen them next time.
    m_closingAll = true;
    for (CSourceEditor* editor : Documents()) {
        CloseOtherViews(editor);
        if (QMdiSubWindow* window = WindowOf(editor)) {
            window->close();
            delete window;
        }
    }
    m_closingAll = false;
    m_order.clear();
    m_extraViews.clear();
    return true;
}

// ---- the outside-change check ----

bool CDocumentArea::Reload(CSourceEditor* editor)
{
    QByteArray bytes;
    QString error;
    // The read comes first, so a failure leaves the text, the marks and the remembered time as
    // they were.
    if (Host::ReadRegularFile(editor->Path(), &bytes, &error) != Host::ReadOutcome::Read) {
        m_app.Ui().MessageBox(kCannotOpen.arg(QDir::toNativeSeparators(editor->Path()), error));
        return false;
    }
    editor->ReplaceDocument(SourceText::Decode(bytes));
    editor->SetFileTime(ModificationTime(editor->Path()));
    // The marks are set again from the workspace's lists because the whole text has just been
    // replaced.
    editor->MarkFromWorkspace();
    UpdateTitle(editor);
    return true;
}

void CDocumentArea::CheckOutsideChanges()
{
    // Documents() returns a copy of the list, so the loop does not walk m_order itself while a
    // question is open.
    for (CSourceEditor* editor : Documents()) {
        if (editor->Path().isEmpty()) {
            editor->SetFileTime(0);
            continue;
        }
        const std::int64_t onDisk = ModificationTime(editor->Path());
        // A document is skipped when the disk copy is no newer than the remembered time, or when
        // the user has already declined a reload.
        if (editor->FileTime() >= onDisk || editor->DoNotAsk()) {
            continue;
        }
        if (m_app.Ui().AskYesNo(kAskReload.arg(QDir::toNativeSeparators(editor->Path())))) {
            Reload(editor);
        } else {
            // The remembered time is not brought up to date here, so Save() can still ask before
            // overwriting the newer file.
            editor->SetDoNotAsk();
        }
    }
}

// ---- the state the shell reads, and the debugger's marks ----

bool CDocumentArea::DocumentOpen() const
{
    return !Documents().empty();
}

bool CDocumentArea::ActiveDocumentHasBookmarks() const
{
    const CSourceEditor* editor = ActiveEditor();
    return editor != nullptr && editor->HasBookmarks();
}

QString CDocumentArea::ActiveDocument() const
{
    const CSourceEditor* editor = DocumentOf(ActiveEditor());
    return editor ? editor->Path() : QString();
}

int CDocumentArea::ActiveLine() const
{
    const CSourceEditor* editor = ActiveEditor();
    return editor ? editor->CaretLine() : 0;
}

QString CDocumentArea::SelectedText() const
{
    const CSourceEditor* editor = ActiveEditor();
    return editor && editor->hasSelectedText() ? editor->selectedText() : QString();
}

void CDocumentArea::OpenDocument(const QString& path)
{
    // The result can be dropped because Open() reports a failure to the user itself.
    Open(path);
}

void CDocumentArea::OpenAtLine(const QString& path, int lineIndex)
{
    // Nothing is moved or focused when the file cannot be opened.
    if (CSourceEditor* editor = Open(path)) {
        editor->GoToLine(lineIndex);
        editor->setFocus();
    }
}

void CDocumentArea::ShowExecuteLine(const QString& path, int lineIndex)
{
    // Old marks are cleared in all documents first, since the previous stop may have been in
    // another file. If the file then fails to open, no execute mark is left.
    RemoveExecuteMarks();
    if (CSourceEditor* editor = Open(path)) {
        editor->MarkExecuteLine(lineIndex);
    }
}

void CDocumentArea::RemoveExecuteMarks()
{
    for (CSourceEditor* editor : Documents()) {
        editor->ClearExecuteLines();
    }
}

void CDocumentArea::BreakpointMarksChanged()
{
    // All open documents are synced, as the call does not say which file changed.
    for (CSourceEditor* editor : Documents()) {
        editor->SyncBreakpointMarks();
    }
}
