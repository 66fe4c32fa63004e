#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The surfaces through which every subsystem reports to the user: the output pane with its five
// text tabs, the two coloured status panes, the main window title, the synchronous hand-over onto
// the user-interface thread, the numbered frame timers, and message boxes and questions.
// The Qt main window implements it with widgets; CHeadlessUi with text sinks. Every operation
// may be called from any thread unless noted.
class IUserInterface {
public:
    // Output pane tabs, in order.
    enum Tab { TabBuild = 0, TabDebug = 1, TabFind1 = 2, TabFind2 = 3, TabFind3 = 4, TabCount = 5 };

    // The frame timers and their ids.
    enum TimerId {
        TimerStopWatchdog = 0,
        TimerFileCheck = 3,
        TimerReply = 10,
        TimerBuildAndRun = 12,
        TimerRebuildAll = 13
    };

    // Kinds of the synchronous hand-over.
    enum HandOverKind { HandOverTitle = 1, HandOverCommand = 2 };

    virtual ~IUserInterface() = default;

    // Output pane. AppendBuild/AppendDebug make their tab current unless a macro is running.
    virtual void AppendBuild(const QString& text) = 0;
    virtual void AppendDebug(const QString& text) = 0;
    virtual void AppendFind(const QString& text) = 0;
    virtual void NextFindTab() = 0;
    virtual void ClearBuild() = 0;
    virtual void ClearDebug() = 0;
    virtual void ClearFind() = 0;
    // The text of the current tab; when that is a Find tab it also becomes the current Find tab.
    virtual QString ActiveText() = 0;
    virtual int CurrentTab() const = 0;
    virtual int CurrentFindTab() const = 0;  // 0..2
    virtual QString TabText(int tab) const = 0;

    // The macro-running flag: while set, output does not switch tabs.
    virtual void SetMacroRunning(bool running) = 0;
    virtual bool MacroRunning() const = 0;

    // Status panes (debugger status, line) and the window title.
    virtual void SetDebugStatus(const QString& text) = 0;
    virtual void SetLinePane(const QString& text) = 0;
    virtual QString DebugStatus() const = 0;
    virtual QString LinePane() const = 0;
    virtual QString Title() const = 0;

    // Synchronous hand-over: returns once the user-interface thread has handled it.
    // Kind 1 sets the title; kind 2 runs the handler registered for the text, if any.
    virtual void HandOver(int kind, const QString& text) = 0;
    // Registers the handler of a kind-2 text ("SetExecuteLine", "ProcessingEnding"); an empty
    // function removes it. Handlers run on the user-interface thread.
    virtual void RegisterHandOver(const QString& text, std::function<void()> handler) = 0;

    // Frame timers: single-shot; the handler runs on the user-interface thread after the timer
    // has been cancelled (a handler that wants a period arms it again). Kill is effective at
    // once: an expiry already under way for an older arming is dropped.
    virtual void ArmTimer(int id, int milliseconds) = 0;
    virtual void KillTimer(int id) = 0;
    virtual bool TimerArmed(int id) const = 0;
    virtual void SetTimerHandler(int id, std::function<void()> handler) = 0;

    // A modal message with an OK button; blocks the caller until answered.
    virtual void MessageBox(const QString& text) = 0;
    // A yes/no question; blocks the caller until answered.
    virtual bool AskYesNo(const QString& text) = 0;
};
