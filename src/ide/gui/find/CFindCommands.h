#pragma once

#include "ide/CFindInFiles.h"
#include "ide/gui/IWindowCommands.h"

#include <QObject>
#include <QString>

#include <functional>

class CBrisoltApp;
class QWidget;

// The main window's part for Find in files (Ctrl+I): starts a search from the Find In Files
// dialog, or cancels the running one; the command shows checked while a search runs (the frame
// gives FindRunning to ShellHooks::findRunning). Results go to the application's output pane.
// User-interface thread.
class CFindCommands : public QObject, public IWindowCommands {
    Q_OBJECT
public:
    CFindCommands(CBrisoltApp& app, QWidget* parent);
    ~CFindCommands() override;

    bool HandleWindowCommand(int commandId) override;
    std::optional<bool> WindowCommandChecked(int commandId) const override;

    bool FindRunning() const { return m_find.Running(); }
    CFindInFiles& Finder() { return m_find; }
    // brisolt.ini beside option.ini, where the dialog keeps its options and histories.
    QString ProfilePath() const;

    // The text the dialog proposes. By default: the word at the caret when a source view has
    // the focus, the selected text when a text pane (the output pane) has it.
    void SetProposedTextSource(std::function<QString()> source);
    static QString FocusedText();

signals:
    // A search started or ended (toolbar and menu states may change).
    void RunningChanged(bool running);

private:
    void StartFromDialog();

    CBrisoltApp& m_app;
    QWidget* m_parent;
    CFindInFiles m_find;
    std::function<QString()> m_proposedText;
};
