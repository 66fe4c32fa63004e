/*
 * Stands in for the disassembly, watch, memory and register windows so that a worker thread can
 * call them. Wrap stores the real views and returns a copy whose window pointers lead here; each
 * call is then passed to the stored view through CUiThread::Run. As Run blocks until the work is
 * done, the lambdas may capture arguments and result variables by reference.
 */
#include "link/CUiThreadViews.h"

#include "link/CUiThread.h"

CUiThreadViews::CUiThreadViews(const CUiThread& uiThread) : m_uiThread(uiThread)
{}

LinkViews CUiThreadViews::Wrap(const LinkViews& views)
{
    m_views = views;
    LinkViews wrapped = views;
    // A null pointer stays null, so callers can still test for a missing window and the forwarding
    // methods need no null check of their own.
    wrapped.disassembly = views.disassembly != nullptr ? this : nullptr;
    wrapped.watches = views.watches != nullptr ? this : nullptr;
    wrapped.memory = views.memory != nullptr ? this : nullptr;
    wrapped.registers = views.registers != nullptr ? this : nullptr;
    return wrapped;
}

void CUiThreadViews::RefreshAroundProgramCounter()
{
    m_uiThread.Run([this] { m_views.disassembly->RefreshAroundProgramCounter(); });
}

void CUiThreadViews::StoreValue(const QString& expression, const QString& payload)
{
    m_uiThread.Run([&] { m_views.watches->StoreValue(expression, payload); });
}

IWatchEvaluator::Pass CUiThreadViews::StartEvaluation(Kind kind, const QString& expression)
{
    // Overwritten by the work before Run returns; the value only gives the variable a defined
    // start.
    Pass pass = Pass::Failed;
    m_uiThread.Run([&] { pass = m_views.watches->StartEvaluation(kind, expression); });
    return pass;
}

IWatchEvaluator::Pass CUiThreadViews::ContinueEvaluation(Kind kind)
{
    Pass pass = Pass::Failed;
    m_uiThread.Run([&] { pass = m_views.watches->ContinueEvaluation(kind); });
    return pass;
}

void CUiThreadViews::ResumeWithReply(Kind kind, const QString& reply)
{
    m_uiThread.Run([&] { m_views.watches->ResumeWithReply(kind, reply); });
}

void CUiThreadViews::FinishRefresh()
{
    m_uiThread.Run([this] { m_views.watches->FinishRefresh(); });
}

int CUiThreadViews::SelectedSpace() const
{
    int space = -1;
    m_uiThread.Run([&] { space = m_views.memory->SelectedSpace(); });
    return space;
}

void CUiThreadViews::ReceiveBlock(const std::array<std::uint8_t, 512>& block)
{
    // Captured by reference, so the 512 bytes are not copied for the hand-over.
    m_uiThread.Run([&] { m_views.memory->ReceiveBlock(block); });
}

void CUiThreadViews::ReceiveSfrReply(const QString& reply)
{
    m_uiThread.Run([&] { m_views.registers->ReceiveSfrReply(reply); });
}

void CUiThreadViews::ReceiveRegisterReply(const QString& reply)
{
    m_uiThread.Run([&] { m_views.registers->ReceiveRegisterReply(reply); });
}

int CUiThreadViews::SfrAddress(const QString& name) const
{
    int address = -1;
    m_uiThread.Run([&] { address = m_views.registers->SfrAddress(name); });
    return address;
}

int CUiThreadViews::LastPsw() const
{
    int psw = 0;
    m_uiThread.Run([&] { psw = m_views.registers->LastPsw(); });
    return psw;
}
