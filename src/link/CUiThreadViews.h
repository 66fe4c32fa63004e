#pragma once

#include "link/ITargetViews.h"

class CUiThread;

// The debug windows as the sequencer's worker reaches them: each call is handed over to the
// user-interface thread and returns when it has run there (a direct call on that thread), so
// the windows and their models are only ever touched by the thread they belong to.
class CUiThreadViews : private IDisassemblyRefresh,
                       private IWatchEvaluator,
                       private IMemoryWindow,
                       private IRegisterViews {
public:
    explicit CUiThreadViews(const CUiThread& uiThread);

    // The views with each window replaced by its hand-over (a missing window stays missing);
    // the symbol table, the line table and the controller's hooks are passed as they are.
    // Set on the user-interface thread while no worker runs.
    LinkViews Wrap(const LinkViews& views);

private:
    void RefreshAroundProgramCounter() override;

    void StoreValue(const QString& expression, const QString& payload) override;
    Pass StartEvaluation(Kind kind, const QString& expression) override;
    Pass ContinueEvaluation(Kind kind) override;
    void ResumeWithReply(Kind kind, const QString& reply) override;
    void FinishRefresh() override;

    int SelectedSpace() const override;
    void ReceiveBlock(const std::array<std::uint8_t, 512>& block) override;

    void ReceiveSfrReply(const QString& reply) override;
    void ReceiveRegisterReply(const QString& reply) override;
    int SfrAddress(const QString& name) const override;
    int LastPsw() const override;

    const CUiThread& m_uiThread;
    LinkViews m_views;
};
