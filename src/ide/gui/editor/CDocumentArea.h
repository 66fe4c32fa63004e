#pragma once

#include "ide/gui/IDocumentArea.h"
#include "ide/gui/IWindowCommands.h"
#include "ide/gui/editor/CFindReplaceDialog.h"

#include <QMdiArea>
#include <QStringList>
#include <QPointer>

#include <functional>
#include <vector>

class CBrisoltApp;
class CSourceEditor;
class QMdiSubWindow;

// The questions and file choices of the documents. The defaults are Qt's dialogs; tests put
// scripted answers in their place.
struct DocumentDialogs {
    enum class SaveAnswer { Save, Discard, Cancel };
    // "Save changes to <name>?" before a modified document closes.
    std::function<SaveAnswer(const QString& name)> askSaveChanges;
    // File > Open: the start directory, the filters and the filter index (in and out); empty when
    // cancelled.
    std::function<QString(const QString& directory, const QStringList& filters, int& filterIndex)>
        chooseOpenFile;
    // Save As: the suggested path; empty when cancelled.
    std::function<QString(const QString& suggested)> chooseSaveFile;
};

// Brisolt's source documents in the main window's MDI area: one CSourceEditor per document, kept
// in the order they were opened. Carries out the document and editing commands, keeps the marks
// in step with the workspace and the debugger, and never loses an edit: a modified document
// asks before it closes, a save replaces the file atomically, and a file changed on disk is
// offered for reload (frame timer 3) and never overwritten without asking. User-interface thread.
class CDocumentArea : public QMdiArea, public IDocumentArea, public IWindowCommands {
    Q_OBJECT
public:
    static inline const QString kAskReload = QStringLiteral(
        "This file[%1] has been modified outside of the source editor.Do you want to reload it?");
    static inline const QString kAskOverwrite = QStringLiteral(
        "This file[%1] has been modified outside of the source editor.Do you want to overwrite "
        "it?");
    static inline const QString kCannotOpen = QStringLiteral("Cannot open %1: %2");
    static inline const QString kCannotWrite = QStringLiteral("Cannot write %1: %2");
    static inline const QString kCannotEncode =
        QStringLiteral("Cannot save %1: it holds characters its character set cannot keep.");
    static inline const QString kUntitled = QStringLiteral("Brisol%1");
    // After the title of a document switched to Read Only.
    static inline const QString kReadOnlyMark = QStringLiteral(" [Read Only]");
    static constexpr int kFileCheckMs = 2000;
    static const QStringList kOpenFilters;

    CDocumentArea(CBrisoltApp& app, QWidget* parent = nullptr);
    ~CDocumentArea() override;

    void SetDialogs(DocumentDialogs dialogs);

    // ---- IDocumentArea ----
    QWidget* Widget() override { return this; }
    bool DocumentOpen() const override;
    QString ActiveDocument() const override;
    int ActiveLine() const override;
    QString SelectedText() const override;
    bool ActiveDocumentHasBookmarks() const override;
    void OpenDocument(const QString& path) override;
    void OpenAtLine(const QString& path, int lineIndex) override;
    void ShowExecuteLine(const QString& path, int lineIndex) override;
    void RemoveExecuteMarks() override;
    void BreakpointMarksChanged() override;
    void SaveModifiedDocuments() override;
    bool CloseAllDocuments() override;
    QStringList RecentFileNames() const override;
    bool ActiveOverwrite() const override;
    void ShowBuildDiagnostics(const std::vector<SourceDiagnostic>& diagnostics) override;
    void OpenRecentFile(int index) override;

    // ---- IWindowCommands ----
    bool HandleWindowCommand(int commandId) override;
    std::optional<bool> WindowCommandChecked(int commandId) const override;

    // ---- documents ----
    // The documents in the order they were opened; the active one (or null).
    std::vector<CSourceEditor*> Documents() const;
    CSourceEditor* ActiveEditor() const;
    CSourceEditor* FindDocument(const QString& path) const;
    // Opens or activates; null when the file cannot be read (reported).
    CSourceEditor* Open(const QString& path);
    // Window > New Window: another view of the active document, which shares its text, marks and
    // modified state; null without a document. Closing a view closes only it; closing the
    // document (its first view) closes them all.
    CSourceEditor* NewWindow();
    // The document a view shows (the view itself for a document's first view).
    CSourceEditor* DocumentOf(CSourceEditor* view) const;
    CSourceEditor* NewDocument();
    bool Save(CSourceEditor* editor);
    bool SaveAs(CSourceEditor* editor);
    // Closes one document as the user does (asks when modified; the workspace forgets it).
    bool Close(CSourceEditor* editor);
    // The outside-change check of every document (frame timer 3's work).
    void CheckOutsideChanges();
    CFindReplaceDialog* FindDialog() { return m_find; }

private:
    QMdiSubWindow* WindowOf(const CSourceEditor* editor) const;
    // A document's views, its first view first.
    std::vector<CSourceEditor*> ViewsOf(CSourceEditor* document) const;
    void CloseOtherViews(CSourceEditor* document);
    bool IsExtraView(const CSourceEditor* editor) const;
    void NoteRecentFile(const QString& path);
    void MarkBuildDiagnostics(CSourceEditor* editor) const;
    CSourceEditor* AddEditor(const QString& path);
    void UpdateTitle(CSourceEditor* editor);
    bool AskToSave(CSourceEditor* editor);
    bool WriteDocument(CSourceEditor* editor, const QString& path);
    bool Reload(CSourceEditor* editor);
    void AfterSave(CSourceEditor* editor);
    void Activate(CSourceEditor* editor);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Commands.
    bool HandleFileCommand(int commandId);
    bool HandleEditCommand(int commandId, CSourceEditor* editor);
    void OpenWithDialog();
    void Print(CSourceEditor* editor);
    void ShowSearch(bool replace);
    bool Search(const SearchRequest& request, bool fromDialog);
    void ReplaceOne();
    void ReplaceAll();
    void EditOptions();
    void ApplySettingsToAll();

    CBrisoltApp& m_app;
    DocumentDialogs m_dialogs;
    std::vector<QPointer<CSourceEditor>> m_order;
    // The further views of documents (New Window), with the document each shows.
    std::vector<std::pair<QPointer<CSourceEditor>, QPointer<CSourceEditor>>> m_extraViews;
    std::vector<SourceDiagnostic> m_diagnostics;
    int m_untitledCount = 0;
    int m_openFilterIndex = 0;
    QString m_lastDirectory;
    bool m_closingAll = false;
    CFindReplaceDialog* m_find;
    SearchRequest m_lastSearch;
};
