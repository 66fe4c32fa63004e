/*
 * Holds the output texts, panes, title, hand-over handlers and timer state, and carries work from
 * the calling threads to the thread that owns the object. Text and pane changes take m_mutex,
 * update the model and call the matching hook before the lock is released. Hand-overs block the
 * caller until the owner thread has run them, while arming a timer from another thread is only
 * queued there. Timer state has its own mutex, and a generation number ties each arming to its
 * start and expiry so that outdated ones are dropped. Handlers are copied under a lock but run
 * outside it, so they may call back into the object.
 */
#include "seam/CUserInterfaceCore.h"

#include <QThread>

namespace {

// m_timers is filled from this list alone: ArmTimer, KillTimer and SetTimerHandler ignore an id
// that is not here, and TimerArmed reports false for it.
constexpr int kTimerIds[] = {IUserInterface::TimerStopWatchdog, IUserInterface::TimerFileCheck,
                             IUserInterface::TimerReply, IUserInterface::TimerBuildAndRun,
                             IUserInterface::TimerRebuildAll};

}  // namespace

QString CUserInterfaceCore::TabTitle(int tab)
{
    switch (tab) {
    case TabBuild:
        return kBuildTitle;
    case TabDebug:
        return kDebugTitle;
    default:
        // Find tabs are numbered from 1 for the user: tab 3 minus TabFind1 (2) plus 1 gives "Find
        // in Files 2".
        return QStringLiteral("  Find in Files %1  ").arg(tab - TabFind1 + 1);
    }
}

CUserInterfaceCore::CUserInterfaceCore()
{
    for (int id : kTimerIds) {
        FrameTimer& t = m_timers[id];
        // The QTimer is a child of this object, which deletes it, and it belongs to the creating
        // thread, so it may be started and stopped only there.
        t.timer = new QTimer(this);
        t.timer->setSingleShot(true);
        // Coarse timers may fire up to 5% early; a reply time-out must never be shorter than set.
        t.timer->setTimerType(Qt::PreciseTimer);
        connect(t.timer, &QTimer::timeout, this, [this, id] { OnTimerExpired(id); });
    }
}

CUserInterfaceCore::~CUserInterfaceCore() = default;

bool CUserInterfaceCore::OnUserInterfaceThread() const
{
    return QThread::currentThread() == thread();
}

void CUserInterfaceCore::RunOnUserInterfaceThread(const std::function<void()>& fn)
{
    // The direct call is needed: a blocking queued call to the caller's own thread would deadlock.
    if (OnUserInterfaceThread()) {
        fn();
    } else {
        // The caller waits for the event loop, so it must not hold a lock that fn or a handler run
        // before it needs.
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
    }
}

// ---- output pane ----

void CUserInterfaceCore::MakeCurrent(int tab)
{
    // Needs m_mutex held by the caller. Choosing the tab that is already current does not call the
    // hook.
    if (m_currentTab != tab) {
        m_currentTab = tab;
        OnCurrentTabChanged(tab);
    }
}

void CUserInterfaceCore::Append(int tab, const QString& text, bool switchTab)
{
    std::lock_guard lock(m_mutex);
    if (switchTab) {
        MakeCurrent(tab);
    }
    // The hook gets just the new text, even when trimming has dropped older lines from the model,
    // so a presentation has to bound its own copy.
    m_tabs[tab] += text;
    KeepTabTextBounded(m_tabs[tab]);
    OnAppended(tab, text);
}

void CUserInterfaceCore::KeepTabTextBounded(QString& text)
{
    if (text.size() <= kTabTextLimit) {
        return;
    }
    // A quarter of the limit goes at once, so that a long session does not move the text on
    // every line it prints.
    const qsizetype excess = text.size() - kTabTextLimit + kTabTextLimit / 4;
    // The search starts at the last character of the cut, so a cut that already ends on a line
    // feed takes no further line. Without a later line feed the text is cut in the middle of a
    // line.
    const qsizetype lineEnd = text.indexOf(u'\n', excess - 1);
    text.remove(0, lineEnd < 0 ? excess : lineEnd + 1);
}

void CUserInterfaceCore::AppendBuild(const QString& text)
{
    Append(TabBuild, text, !m_macroRunning);
}

void CUserInterfaceCore::AppendDebug(const QString& text)
{
    Append(TabDebug, text, !m_macroRunning);
}

void CUserInterfaceCore::AppendFind(const QString& text)
{
    int tab;
    {
        // The lock covers just the choice of tab, because Append takes the same non-recursive
        // mutex. Find output switches tabs even while a macro is running.
        std::lock_guard lock(m_mutex);
        tab = TabFind1 + m_findTab;
    }
    Append(tab, text, true);
}

void CUserInterfaceCore::NextFindTab()
{
    std::lock_guard lock(m_mutex);
    // The rotation goes 0, 1, 2 and back to 0. The tab keeps its old text until ClearFind is
    // called.
    m_findTab = (m_findTab + 1) % 3;
    MakeCurrent(TabFind1 + m_findTab);
}

void CUserInterfaceCore::Clear(int tab)
{
    std::lock_guard lock(m_mutex);
    m_tabs[tab].clear();
    OnCleared(tab);
}

void CUserInterfaceCore::ClearBuild()
{
    Clear(TabBuild);
}

void CUserInterfaceCore::ClearDebug()
{
    Clear(TabDebug);
}

void CUserInterfaceCore::ClearFind()
{
    int tab;
    {
        std::lock_guard lock(m_mutex);
        tab = TabFind1 + m_findTab;
    }
    Clear(tab);
}

QString CUserInterfaceCore::ActiveText()
{
    std::lock_guard lock(m_mutex);
    // Reading has a side effect: with tab 4 current, m_findTab becomes 2, and the next AppendFind
    // or ClearFind works on that tab. The build and debug tabs leave m_findTab alone.
    if (m_currentTab >= TabFind1) {
        m_findTab = m_currentTab - TabFind1;
    }
    return m_tabs[m_currentTab];
}

void CUserInterfaceCore::SelectTab(int tab)
{
    // MakeCurrent does not check its argument, and ActiveText later uses the current tab as an
    // index into m_tabs.
    if (tab < 0 || tab >= TabCount) {
        return;
    }
    std::lock_guard lock(m_mutex);
    MakeCurrent(tab);
}

int CUserInterfaceCore::CurrentTab() const
{
    std::lock_guard lock(m_mutex);
    return m_currentTab;
}

int CUserInterfaceCore::CurrentFindTab() const
{
    std::lock_guard lock(m_mutex);
    return m_findTab;
}

QString CUserInterfaceCore::TabText(int tab) const
{
    std::lock_guard lock(m_mutex);
    return tab >= 0 && tab < TabCount ? m_tabs[tab] : QString();
}

void CUserInterfaceCore::SetMacroRunning(bool running)
{
    m_macroRunning = running;
}

bool CUserInterfaceCore::MacroRunning() const
{
    return m_macroRunning;
}

// ---- status panes and title ----

void CUserInterfaceCore::SetDebugStatus(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_debugStatus = text;
    OnDebugStatusChanged(text);
}

void CUserInterfaceCore::SetLinePane(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_linePane = text;
    OnLinePaneChanged(text);
}

QString CUserInterfaceCore::DebugStatus() const
{
    std::lock_guard lock(m_mutex);
    return m_debugStatus;
}

QString CUserInterfaceCore::LinePane() const
{
    std::lock_guard lock(m_mutex);
    return m_linePane;
}

QString CUserInterfaceCore::Title() const
{
    std::lock_guard lock(m_mutex);
    return m_title;
}

// Reached only through HandOver, so OnTitleChanged runs on the user-interface thread, unlike the
// status pane hooks, which run on the caller's thread.
void CUserInterfaceCore::SetTitle(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_title = text;
    OnTitleChanged(text);
}

// ---- hand-over ----

void CUserInterfaceCore::HandOver(int kind, const QString& text)
{
    // Capturing text by reference works because the call does not return before the lambda has
    // run.
    RunOnUserInterfaceThread([this, kind, &text] {
        if (kind == HandOverTitle) {
            SetTitle(text);
            return;
        }
        if (kind != HandOverCommand) {
            return;
        }
        // The copy lets the handler run without m_mutex, so it can append text or even remove its
        // own registration. A text with no handler does nothing, and the caller still returns
        // normally.
        std::function<void()> handler;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_handOvers.find(text);
            if (it != m_handOvers.end()) {
                handler = it->second;
            }
        }
        if (handler) {
            handler();
        }
    });
}

void CUserInterfaceCore::RegisterHandOver(const QString& text, std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    if (handler) {
        m_handOvers[text] = std::move(handler);
    } else {
        m_handOvers.erase(text);
    }
}

// ---- frame timers ----

CUserInterfaceCore::FrameTimer* CUserInterfaceCore::Timer(int id)
{
    // The caller must hold m_timerMutex. Entries are never added or removed after the constructor,
    // so the pointer stays valid.
    auto it = m_timers.find(id);
    return it == m_timers.end() ? nullptr : &it->second;
}

const CUserInterfaceCore::FrameTimer* CUserInterfaceCore::Timer(int id) const
{
    auto it = m_timers.find(id);
    return it == m_timers.end() ? nullptr : &it->second;
}

void CUserInterfaceCore::ArmTimer(int id, int milliseconds)
{
    quint64 generation;
    {
        std::lock_guard lock(m_timerMutex);
        FrameTimer* t = Timer(id);
        if (t == nullptr) {
            return;  // the frame has no timer of that id
        }
        // Set before the QTimer starts, so TimerArmed is true as soon as ArmTimer returns, even if
        // the start is still queued.
        t->armed = true;
        // If a worker's arming gets generation 1 and KillTimer makes it 2 before the queued start
        // runs, the start sees the mismatch and does nothing.
        generation = ++t->generation;
    }
    // The mutex is released by now, since StartOnUserInterfaceThread locks it again. For a queued
    // start the interval counts from when the event loop reaches it, not from this call.
    if (OnUserInterfaceThread()) {
        StartOnUserInterfaceThread(id, generation, milliseconds);
    } else {
        QMetaObject::invokeMethod(
            this,
            [this, id, generation, milliseconds] {
                StartOnUserInterfaceThread(id, generation, milliseconds);
            },
            Qt::QueuedConnection);
    }
}

void CUserInterfaceCore::StartOnUserInterfaceThread(int id, quint64 generation, int milliseconds)
{
    std::lock_guard lock(m_timerMutex);
    FrameTimer* t = Timer(id);
    // No null check is needed, as ArmTimer has already found the id.
    if (t->generation != generation) {
        return;  // killed or armed again since
    }
    t->startedGeneration = generation;
    // Starting a running QTimer restarts it, so the earlier interval is discarded. A negative time
    // is treated as 0, which fires as soon as the event loop gets to it.
    t->timer->start(std::max(0, milliseconds));
}

void CUserInterfaceCore::KillTimer(int id)
{
    std::lock_guard lock(m_timerMutex);
    FrameTimer* t = Timer(id);
    if (t == nullptr) {
        return;
    }
    t->armed = false;
    // The new generation invalidates both a start still waiting in the queue and an expiry of the
    // running QTimer.
    ++t->generation;
    if (OnUserInterfaceThread()) {
        t->timer->stop();
    }
    // From another thread the QTimer may still fire; OnTimerExpired drops that expiry.
}

bool CUserInterfaceCore::TimerArmed(int id) const
{
    std::lock_guard lock(m_timerMutex);
    const FrameTimer* t = Timer(id);
    return t != nullptr && t->armed;
}

void CUserInterfaceCore::SetTimerHandler(int id, std::function<void()> handler)
{
    std::lock_guard lock(m_timerMutex);
    if (FrameTimer* t = Timer(id)) {
        t->handler = std::move(handler);
    }
}

void CUserInterfaceCore::OnTimerExpired(int id)
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_timerMutex);
        FrameTimer* t = Timer(id);
        // Both tests matter. If the QTimer runs for generation 1 and a worker arms again, armed is
        // true but the generations are 1 and 2, so this expiry is dropped and the queued start
        // begins the new interval.
        if (!t->armed || t->startedGeneration != t->generation) {
            return;
        }
        t->armed = false;  // each handler first cancels its timer
        handler = t->handler;
    }
    // Run without the mutex, because a handler that arms its timer again would otherwise deadlock
    // in ArmTimer.
    if (handler) {
        handler();
    }
}
