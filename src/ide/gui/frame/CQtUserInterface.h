#pragma once

#include "seam/CUserInterfaceCore.h"

#include <QPointer>

#include <functional>
#include <mutex>
#include <vector>

class COutputPane;
class QLabel;
class QWidget;

// The user-interface surfaces shown with widgets: the output pane's tabs, the debugger status
// and line panes of the status bar, the main window's title, and message boxes. Changes made on
// a worker thread are queued and shown by the user-interface thread in the order they were made;
// consecutive appends to one tab are shown as one piece, so a fast build costs one insertion per
// event-loop turn rather than one per line. A message box asked from a worker blocks that worker
// until the user has answered it on the user-interface thread.
class CQtUserInterface : public CUserInterfaceCore {
    Q_OBJECT
public:
    static inline const QString kMessageTitle = QStringLiteral("Brisolt");

    CQtUserInterface();
    ~CQtUserInterface() override;

    // The widgets that show the surfaces (any may be null); each is filled with the current state.
    void SetOutputPane(COutputPane* pane);
    void SetStatusPanes(QLabel* debugStatus, QLabel* linePane);
    // Gets the title; also the parent of the message boxes.
    void SetMainWindow(QWidget* window);

    // When set, it answers message boxes (question false) and questions (true) instead of a
    // modal box; runs on the user-interface thread. Tests script the user's answers with it.
    using Answerer = std::function<bool(const QString& text, bool question)>;
    void SetAnswerer(Answerer answerer);

    void MessageBox(const QString& text) override;
    bool AskYesNo(const QString& text) override;

    // Shows the queued changes now (user-interface thread).
    void Flush();

signals:
    // The debugger status pane shows a new word (a run started, a stop's refresh ended): the
    // commands' enabling changes with it.
    void DebugStatusShown(const QString& text);

protected:
    void OnAppended(int tab, const QString& text) override;
    void OnCleared(int tab) override;
    void OnCurrentTabChanged(int tab) override;
    void OnDebugStatusChanged(const QString& text) override;
    void OnLinePaneChanged(const QString& text) override;
    void OnTitleChanged(const QString& text) override;

private:
    struct Change {
        enum Kind { Append, Clear, Current, DebugStatus, LinePane, Title } kind;
        int tab = 0;
        QString text;
    };

    void Queue(Change change);
    void Apply(const Change& change);
    bool Ask(const QString& text, bool question);

    std::mutex m_queueMutex;  // guards m_queue and m_flushPosted
    std::vector<Change> m_queue;
    bool m_flushPosted = false;

    QPointer<COutputPane> m_pane;
    QPointer<QLabel> m_debugStatus;
    QPointer<QLabel> m_linePane;
    QPointer<QWidget> m_window;
    Answerer m_answerer;
};
