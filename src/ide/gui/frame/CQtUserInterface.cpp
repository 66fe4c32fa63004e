/*
 * Carries interface changes from whichever thread makes them to the widgets. The On... hooks wrap
 * a change in a record for Queue, which stores it under a mutex; Flush takes the whole batch and
 * Apply touches the widgets, so both belong on the user-interface thread. The setters drain the
 * queue before they swap a widget and fill it from the current state. Message boxes bypass the
 * queue: Ask runs them on the user-interface thread and returns the answer.
 */
#include "ide/gui/frame/CQtUserInterface.h"

#include "ide/gui/frame/COutputPane.h"

#include <QLabel>
#include <QMessageBox>

CQtUserInterface::CQtUserInterface() = default;

CQtUserInterface::~CQtUserInterface() = default;

void CQtUserInterface::SetOutputPane(COutputPane* pane)
{
    // Drains the queue before the swap: an append left in it would land on the new pane after the
    // fill below and show its text twice.
    Flush();
    m_pane = pane;
    if (pane == nullptr) {
        return;
    }
    for (int tab = 0; tab < TabCount; ++tab) {
        pane->Clear(tab);
        pane->Append(tab, TabText(tab));
    }
    pane->ShowTab(CurrentTab());
    connect(pane, &COutputPane::TabPicked, this, [this](int tab) { SelectTab(tab); });
}

void CQtUserInterface::SetStatusPanes(QLabel* debugStatus, QLabel* linePane)
{
    Flush();
    m_debugStatus = debugStatus;
    m_linePane = linePane;
    if (debugStatus != nullptr) {
        debugStatus->setText(DebugStatus());
    }
    if (linePane != nullptr) {
        linePane->setText(LinePane());
    }
}

void CQtUserInterface::SetMainWindow(QWidget* window)
{
    Flush();
    m_window = window;
    if (window != nullptr) {
        window->setWindowTitle(Title());
    }
}

void CQtUserInterface::SetAnswerer(Answerer answerer)
{
    m_answerer = std::move(answerer);
}

// ---- message boxes ----

bool CQtUserInterface::Ask(const QString& text, bool question)
{
    bool answer = false;
    // The lambda writes the local answer by reference, which holds because the worker is blocked
    // until the lambda has run.
    RunOnUserInterfaceThread([&] {
        if (m_answerer) {
            answer = m_answerer(text, question);
            return;
        }
        QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, kMessageTitle,
                        text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                        m_window);
        box.setObjectName(QStringLiteral("MessageBox"));
        // Any result other than Yes gives false, so an information box, which has only OK, always
        // answers false.
        answer = box.exec() == QMessageBox::Yes;
    });
    return answer;
}

void CQtUserInterface::MessageBox(const QString& text)
{
    Ask(text, false);
}

bool CQtUserInterface::AskYesNo(const QString& text)
{
    return Ask(text, true);
}

// ---- changes from the core ----

void CQtUserInterface::OnAppended(int tab, const QString& text)
{
    Queue({Change::Append, tab, text});
}

void CQtUserInterface::OnCleared(int tab)
{
    Queue({Change::Clear, tab, {}});
}

void CQtUserInterface::OnCurrentTabChanged(int tab)
{
    Queue({Change::Current, tab, {}});
}

void CQtUserInterface::OnDebugStatusChanged(const QString& text)
{
    Queue({Change::DebugStatus, 0, text});
}

void CQtUserInterface::OnLinePaneChanged(const QString& text)
{
    Queue({Change::LinePane, 0, text});
}

void CQtUserInterface::OnTitleChanged(const QString& text)
{
    Queue({Change::Title, 0, text});
}

void CQtUserInterface::Queue(Change change)
{
    // Called under the core's lock, so changes arrive here in the order they were made.
    bool post = false;
    {
        std::lock_guard lock(m_queueMutex);
        // Only the last entry may grow: "a" then "b" for tab 1 become "ab", but a Clear between
        // them keeps two entries, since merging across it would move text to the wrong side.
        if (change.kind == Change::Append && !m_queue.empty() &&
            m_queue.back().kind == Change::Append && m_queue.back().tab == change.tab) {
            m_queue.back().text += change.text;
        } else {
            m_queue.push_back(std::move(change));
        }
        // One posted flush serves every change queued before it runs, so further worker changes
        // post nothing.
        if (!m_flushPosted && !OnUserInterfaceThread()) {
            m_flushPosted = true;
            post = true;
        }
    }
    // Outside the locked block because Flush takes the same mutex, which is not recursive.
    if (OnUserInterfaceThread()) {
        Flush();
    } else if (post) {
        QMetaObject::invokeMethod(
            this, [this] { Flush(); }, Qt::QueuedConnection);
    }
}

void CQtUserInterface::Flush()
{
    std::vector<Change> changes;
    {
        std::lock_guard lock(m_queueMutex);
        // Swapping under the lock and applying after it lets workers queue while widgets update.
        // The flag is reset with the swap, so a later worker change posts its own flush.
        changes.swap(m_queue);
        m_flushPosted = false;
    }
    for (const Change& change : changes) {
        Apply(change);
    }
}

void CQtUserInterface::Apply(const Change& change)
{
    switch (change.kind) {
    case Change::Append:
        // A QPointer turns null when its widget is destroyed; the change is then dropped.
        if (m_pane) {
            m_pane->Append(change.tab, change.text);
        }
        break;
    case Change::Clear:
        if (m_pane) {
            m_pane->Clear(change.tab);
        }
        break;
    case Change::Current:
        if (m_pane) {
            m_pane->ShowTab(change.tab);
        }
        break;
    case Change::DebugStatus:
        if (m_debugStatus) {
            m_debugStatus->setText(change.text);
        }
        // Emitted even when no label is set, so listeners do not depend on the status pane.
        emit DebugStatusShown(change.text);
        break;
    case Change::LinePane:
        if (m_linePane) {
            m_linePane->setText(change.text);
        }
        break;
    case Change::Title:
        if (m_window) {
            m_window->setWindowTitle(change.text);
        }
        break;
    }
}
