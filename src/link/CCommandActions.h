#pragma once

#include "link/ITargetViews.h"
#include "link/NamedCommand.h"
#include "link/SessionSettings.h"

#include <QString>

#include <mutex>

class CCommandSequencer;
class CEmulatorProtocol;
class IUserInterface;

// What each named command does when dispatched, and where its reply goes: the actions and
// receivers that the rows of NamedCommand point at. Arguments are read from the command text
// here; the frames are the encoder's; the DEBUG-tab lines and the status word that go with some
// commands are written here.
//
// Threads: performs run on the thread that dispatches (the sequencer worker or the
// user-interface thread); routes on the worker. The windows it is given are called through the
// hand-over to the user-interface thread; the settings are the session's copy.
class CCommandActions {
public:
    static inline const QString kBreakpointNotSet =
        QStringLiteral(">Breakpoint not set: no code at %1 or below it\n");
    static constexpr int kMemoryBlockBytes = 512;

    CCommandActions(CCommandSequencer& sequencer, CEmulatorProtocol& protocol, IUserInterface& ui);

    // The views, with the windows already handed over to the user-interface thread. Set on the
    // user-interface thread while no worker runs.
    void SetViews(const LinkViews& views) { m_views = views; }
    // The session's settings (user-interface thread, any time).
    void UseSettings(const SessionSettings& settings);
    SessionSettings Settings() const;
    QString MemoryReadBuffer() const;

    // ---- performs: true when a frame went out ----
    bool Pc(const CommandText&);
    bool DownloadTarget(const CommandText&);
    bool DownloadMonitor(const CommandText&);
    bool Disassemble(const CommandText&);
    bool Sfr(const CommandText&);
    bool Regi(const CommandText&);
    bool Protocol(const CommandText& command);
    bool Display(const CommandText& command);
    bool ContinuePointerWatch(const CommandText&);
    bool ContinueArrayWatch(const CommandText&);
    bool StartPointerWatch(const CommandText& command);
    bool StartArrayWatch(const CommandText& command);
    bool Break(const CommandText& command);
    bool Clear(const CommandText& command);
    bool SetValue(const CommandText& command);
    bool WriteBytes(const CommandText& command);
    bool SetRegi(const CommandText& command);
    bool SetInternalDataBreak(const CommandText& command);
    bool ClearInternalDataBreak(const CommandText& command);
    bool SetExternalDataBreak(const CommandText& command);
    bool ClearExternalDataBreak(const CommandText& command);
    bool Stop(const CommandText&);
    bool SetPll(const CommandText&);
    bool SetRom(const CommandText&);
    bool SetRam(const CommandText&);
    bool SetClock(const CommandText&);
    bool SetReset(const CommandText&);
    bool ResetAndRun(const CommandText&);
    bool TestRst(const CommandText&);
    bool Continue(const CommandText&);
    bool TestR(const CommandText&);
    bool Quit(const CommandText&);
    bool Stepi(const CommandText&);
    bool MemoryWrite(const CommandText& command);
    bool StepStack(const CommandText& command);
    bool ProcessingEnding(const CommandText&);

    // ---- receivers of complete replies ----
    void RouteProgramCounter(const CommandText&, const QString& reply);
    void RouteStepFrame(const CommandText&, const QString& reply);
    void RouteStepStack(const CommandText&, const QString& reply);
    void RouteProgramCounterMoved(const CommandText&, const QString& reply);
    void RouteRunning(const CommandText&, const QString& reply);
    void RouteSfr(const CommandText&, const QString& reply);
    void RouteRegisters(const CommandText&, const QString& reply);
    void RouteWatchValue(const CommandText& command, const QString& reply);
    void RouteMemoryRead(const CommandText& command, const QString& reply);
    void RoutePointerWatch(const CommandText&, const QString& reply);
    void RouteArrayWatch(const CommandText&, const QString& reply);

private:
    bool StartWatch(IWatchEvaluator::Kind kind, const CommandText& command);
    bool ContinueWatch(IWatchEvaluator::Kind kind);
    bool SendBreakpoint(const CommandText& command, bool set);
    bool SendDataBreak(bool set, char area, const CommandText& command);

    CCommandSequencer& m_sequencer;
    CEmulatorProtocol& m_protocol;
    IUserInterface& m_ui;
    LinkViews m_views;

    mutable std::mutex m_mutex;  // the settings and the memory read buffer
    SessionSettings m_settings;
    QString m_memoryReadBuffer;
};
