#pragma once

#include "seam/IUserInterface.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <atomic>
#include <map>
#include <mutex>

// The behaviour of the user-interface surfaces that does not depend on how they are shown: the
// texts of the five output tabs and which one is current, the Find-tab rotation, the macro rule
// for switching tabs, the status panes and title, the hand-over and the frame timers.
// Create it on the user-interface thread; that thread's event loop runs the hand-overs and the
// timer handlers. The presentation (widgets or text sinks) derives from it and overrides the
// On... hooks, which are called on the thread that made the change, after the model changed and
// under its lock (so they see changes in order); a hook must not call back into this object.
class CUserInterfaceCore : public QObject, public IUserInterface {
    Q_OBJECT
public:
    static inline const QString kBuildTitle = QStringLiteral("   BUILD   ");
    static inline const QString kDebugTitle = QStringLiteral("   DEBUG   ");
    static QString TabTitle(int tab);  // "  Find in Files %d  " for the Find tabs
    // The line pane before a source view shows its caret there.
    static inline const QString kLinePaneIdle = QStringLiteral("LINE");

    CUserInterfaceCore();
    ~CUserInterfaceCore() override;

    void AppendBuild(const QString& text) override;
    void AppendDebug(const QString& text) override;
    void AppendFind(const QString& text) override;
    void NextFindTab() override;
    void ClearBuild() override;
    void ClearDebug() override;
    void ClearFind() override;
    QString ActiveText() override;
    int CurrentTab() const override;
    int CurrentFindTab() const override;
    QString TabText(int tab) const override;
    // The user picked a tab of the output pane: it becomes the current tab (and, for a Find
    // tab, the current Find tab at the next ActiveText), as if output had gone there.
    void SelectTab(int tab);

    void SetMacroRunning(bool running) override;
    bool MacroRunning() const override;

    void SetDebugStatus(const QString& text) override;
    void SetLinePane(const QString& text) override;
    QString DebugStatus() const override;
    QString LinePane() const override;
    QString Title() const override;

    void HandOver(int kind, const QString& text) override;
    void RegisterHandOver(const QString& text, std::function<void()> handler) override;

    void ArmTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;
    bool TimerArmed(int id) const override;
    void SetTimerHandler(int id, std::function<void()> handler) override;

    // True on the thread that created this object.
    bool OnUserInterfaceThread() const;

    // What an output tab keeps: a session that prints for days keeps only its latest text.
    static constexpr qsizetype kTabTextLimit = qsizetype(1) << 20;  // characters
    // Drops whole lines from the front of text until it fits kTabTextLimit.
    static void KeepTabTextBounded(QString& text);

protected:
    virtual void OnAppended(int /*tab*/, const QString& /*text*/) {}
    virtual void OnCleared(int /*tab*/) {}
    virtual void OnCurrentTabChanged(int /*tab*/) {}
    virtual void OnDebugStatusChanged(const QString& /*text*/) {}
    virtual void OnLinePaneChanged(const QString& /*text*/) {}
    virtual void OnTitleChanged(const QString& /*text*/) {}

    // Runs fn on the user-interface thread and returns when it has run.
    void RunOnUserInterfaceThread(const std::function<void()>& fn);

private:
    struct FrameTimer {
        QTimer* timer = nullptr;
        bool armed = false;
        quint64 generation = 0;         // bumped by every arm and kill
        quint64 startedGeneration = 0;  // the arming the QTimer runs for (user-interface thread)
        std::function<void()> handler;
    };

    void Append(int tab, const QString& text, bool switchTab);
    void Clear(int tab);
    void MakeCurrent(int tab);
    void SetTitle(const QString& text);
    FrameTimer* Timer(int id);
    const FrameTimer* Timer(int id) const;
    void StartOnUserInterfaceThread(int id, quint64 generation, int milliseconds);
    void OnTimerExpired(int id);

    mutable std::mutex m_mutex;  // guards the texts, panes, title and handler maps
    std::array<QString, TabCount> m_tabs;
    int m_currentTab = TabBuild;
    int m_findTab = 0;
    QString m_debugStatus = QStringLiteral("EXIT");
    QString m_linePane = kLinePaneIdle;
    QString m_title = QStringLiteral("KORVAN");
    std::atomic<bool> m_macroRunning{false};
    std::map<QString, std::function<void()>> m_handOvers;

    mutable std::mutex m_timerMutex;
    std::map<int, FrameTimer> m_timers;
};
